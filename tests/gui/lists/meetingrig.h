#pragma once

// The meetings and calendar lists' fixture: the list rig's context with its
// calls controller, meeting and scheduled-call records of the server, and a
// server side of the meeting search that pages a stored result list by the
// request's offset and limit.

#include "listrig.h"

#include "base/context/searchers.h"
#include "base/model/rvchat.h"
#include "base/model/scheduledevent.h"
#include "base/model/scheduledmeeting.h"
#include "base/model/tltext.h"
#include "calls/callscontroller.h"
#include "net/timings.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/calls/scheduled/scheduled.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/peers.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>

#include <ctime>
#include <memory>

namespace meetingrig {

using namespace listrig;
namespace mt = tl::calls::scheduled::meeting;
namespace sc = tl::calls::scheduled;

inline QSharedPointer<tl::TL_realDateTime> at(qint64 seconds)
{
    return QSharedPointer<tl::TL_realDateTime>::create(TLlong(quint64(seconds)));
}

// A meeting scheduled by `by` (the own user unless given).
inline QSharedPointer<mt::TL_scheduledMeeting> meetingRecord(qint64 id, qint64 startAt,
                                                             qint32 chatId = 0,
                                                             const QString& title = "Weekly",
                                                             qint32 by = ctxtest::kSelfId)
{
    return QSharedPointer<mt::TL_scheduledMeeting>::create(
        TLlong(quint64(id)), TLint(by), TLstring(title), at(startAt),
        TLstring(QStringLiteral("tok-%1").arg(id)), TLint(chatId), TLBool(false), TLBool(false));
}

inline QSharedPointer<sc::TL_scheduledCall> callRecord(qint64 id, qint32 userId, qint64 startAt,
                                                       const QString& title = "Sync",
                                                       qint32 by = ctxtest::kSelfId)
{
    return QSharedPointer<sc::TL_scheduledCall>::create(
        TLlong(quint64(id)), QSharedPointer<tl::TL_peerUser>::create(TLint(userId)), TLint(by),
        TLstring(title), at(startAt), TLBool(false));
}

// The ids 1 to n.
inline QList<qint64> idsUpTo(qint64 n)
{
    QList<qint64> out;
    for (qint64 id = 1; id <= n; ++id)
        out.append(id);
    return out;
}

// The local time of a day and clock time, as Unix seconds.
inline qint64 localSeconds(const QDate& day, int h, int m, int s = 0)
{
    return QDateTime(day, QTime(h, m, s)).toSecsSinceEpoch();
}

// One meeting search request as the server read it.
struct SearchRequest {
    QString query;
    qint32 limit = 0;
    qint32 offset = 0;
    qint64 msecs = 0;
};

// The server's meeting search: pages of `found` with `total` hits (its
// size unless set).
class MeetingSearchServer {
public:
    explicit MeetingSearchServer(testserver::SessionServer& sessions) : sessions_(sessions)
    {
        std::weak_ptr<State> weak = state_;
        sessions_.setResponder(kMethod, [weak](const testserver::ClientItem& item) {
            testserver::Response response;
            const auto state = weak.lock();
            tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
            const auto request = tl::testsupport::readRequest(in)
                                     .dynamicCast<tl::search::TLPSearchScheduledMeetings>();
            if (!state || !request) {
                response.silence = true;
                return response;
            }
            QMutexLocker lock(&state->mutex);
            const SearchRequest asked{crv::base::fromTLstring(request->query), request->limit.value,
                                      request->offset.value, item.msecs};
            state->requests.append(asked);
            if (!state->faults.isEmpty())
                return state->faults.takeFirst();
            Vector<mt::TLScheduledMeeting> page;
            for (qint32 i = qMax(asked.offset, 0);
                 i < state->found.size() && page.size() < asked.limit; ++i)
                page.append(state->found.at(i));
            response.body = ctxtest::bytesOf(tl::search::TL_searchScheduledMeetingsResponse(
                page, noEntities(),
                TLint(state->total < 0 ? qint32(state->found.size()) : state->total)));
            return response;
        });
    }
    ~MeetingSearchServer() { sessions_.setResponder(kMethod, {}); }
    MeetingSearchServer(const MeetingSearchServer&) = delete;
    MeetingSearchServer& operator=(const MeetingSearchServer&) = delete;

    void setFound(const QList<qint64>& ids, qint64 startAt, qint32 total = -1)
    {
        QMutexLocker lock(&state_->mutex);
        state_->found.clear();
        for (qint64 id : ids)
            state_->found.append(meetingRecord(id, startAt + id));
        state_->total = total;
    }
    // The next request gets the error object, or no answer, instead of its
    // page (it is still recorded).
    void failNext(const tl::core::RVLObject& error)
    {
        testserver::Response fault;
        fault.error = true;
        fault.body = ctxtest::bytesOf(error);
        QMutexLocker lock(&state_->mutex);
        state_->faults.append(fault);
    }
    void silenceNext()
    {
        testserver::Response fault;
        fault.silence = true;
        QMutexLocker lock(&state_->mutex);
        state_->faults.append(fault);
    }
    QList<SearchRequest> requests() const
    {
        QMutexLocker lock(&state_->mutex);
        return state_->requests;
    }

    static constexpr quint32 kMethod = tl::search::TLPSearchScheduledMeetings::kTypeId;

private:
    struct State {
        QMutex mutex;
        QList<QSharedPointer<mt::TLScheduledMeeting>> found;
        qint32 total = -1;
        QList<SearchRequest> requests;
        QList<testserver::Response> faults;
    };

    testserver::SessionServer& sessions_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The list rig with the calls controller in every context it makes.
class MeetingRig : public ListRig {
public:
    bool start(QString* reason)
    {
        crv::calls::registerContextMembers();
        // Flood errors are answered here on purpose: no long pause after them.
        crv::net::connectionTimings().floodPause = 50;
        return ListRig::start(reason);
    }
    void finish()
    {
        ListRig::finish();
        crv::net::connectionTimings() = crv::net::ConnectionTimings();
        crv::calls::unregisterContextMembers();
    }
    void end()
    {
        crv::search::searcherTimings() = crv::search::SearcherTimings();
        ListRig::end();
    }

    crv::base::meetings::ScheduledMeeting* addMeeting(qint64 id, qint64 startAt, qint32 chatId = 0,
                                                      bool request = false,
                                                      const QString& title = "Weekly")
    {
        return model()->addScheduledMeeting(*meetingRecord(id, startAt, chatId, title), request);
    }
    crv::base::ScheduledEvent* addCall(qint64 id, qint32 userId, qint64 startAt,
                                       bool request = false)
    {
        return model()->addScheduledCall(*callRecord(id, userId, startAt), request ? 0 : 1);
    }
    crv::calls::CallsController* calls() const
    {
        return crv::calls::CallsController::of(context.get());
    }
};

// The ids of a meetings or calendar model's rows, in row order.
inline QList<quint64> rowIds(const QAbstractItemModel& model)
{
    QList<quint64> out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.index(row, 0).data(287).toULongLong());
    return out;
}

}  // namespace meetingrig

// The main of a list test: local dates in a zone away from UTC unless the
// test command set one.
#define MEETINGRIG_TEST_MAIN(TestClass)         \
    int main(int argc, char** argv)             \
    {                                           \
        if (qEnvironmentVariableIsEmpty("TZ"))  \
            qputenv("TZ", "Europe/Berlin");     \
        tzset();                                \
        QApplication app(argc, argv);           \
        TestClass test;                         \
        return QTest::qExec(&test, argc, argv); \
    }
