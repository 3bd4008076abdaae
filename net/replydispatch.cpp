// The session's reply dispatch: answers to their callbacks, unsolicited
// objects to the global callback, on the GUI thread.

#include "app/core/applog.h"
#include "net/error.h"
#include "net/session.h"
#include "tl/core/interfaces.h"
#include "tl/core/rvexception.h"
#include "tl/core/tlstream.h"

#include <QReadLocker>
#include <QWriteLocker>

namespace crv::net {

namespace {

constexpr const char* kCategory = "net::session";

struct WorkEntry {
    quint64 requestId;
    tl::core::TLstream stream;
    bool isError;
};

}  // namespace

void Session::responseReceived()
{
    // Each table is swapped out under its own lock only.
    QMap<quint64, Response> answers;
    QList<Response> unsolicited;
    {
        QWriteLocker lock(&data_.answersLock);
        answers.swap(data_.answers);
    }
    {
        QWriteLocker lock(&data_.unsolicitedLock);
        unsolicited.swap(data_.unsolicited);
    }
    QList<WorkEntry> work;
    work.reserve(answers.size() + unsolicited.size());
    {
        for (auto it = answers.cbegin(); it != answers.cend(); ++it)
            work.append({it.key(), it.value().stream, it.value().isError});
    }
    {
        for (const Response& response : std::as_const(unsolicited)) {
            work.append({0, response.stream, response.isError});
            work.last().stream.moveReadCursor(0);
        }
    }
    if (!hasRequests())
        timeoutTimer_.stop();

    for (WorkEntry& entry : work) {
        const rpc::RpcAbstractCallbackPtr receiver =
            entry.requestId != 0 ? takeCallback(entry.requestId) : globalCallback_;
        try {
            if (entry.isError) {
                const QSharedPointer<tl::TLError> object = tl::TLError::create(entry.stream);
                const crv::Error error(object);
                AppLog::instance()->msgv(kCategory, AppLog::Error, true, LogNormal,
                                         error.toString(), object ? object->toString() : QString());
                if (receiver)
                    receiver->onError(error);
            } else if (receiver) {
                receiver->onResult(entry.stream);
            }
        } catch (const RVException& e) {
            AppLog::instance()->msgv(kCategory, AppLog::Critical, true, LogNormal, e.what());
            emit streamError();
        }
    }
}

}  // namespace crv::net
