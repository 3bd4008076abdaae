#pragma once

// An organisation context against the loopback test server: the real
// network service, a ContextImpl of organisation 7 with its real model, an
// interface that records what it shows, and helpers that read back what the
// server received. The server is strict: every method a test sends needs a
// rule, requests must carry the organisation's id and token.

#include "base/context/contextcontroller.h"
#include "base/context/contextimpl.h"
#include "base/model/organization.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "tests/base/contextrig.h"
#include "tests/base/history/messagerig.h"
#include "tests/net/rpcrig.h"
#include "tests/net/servicerig.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/testsupport.h"

#include <QStringList>
#include <QTest>

#include <atomic>
#include <memory>

namespace ctxtest {

constexpr qint32 kOrganization = 7;
constexpr int kWait = 20000;
constexpr qint32 kSelfId = 100;

inline QByteArray organizationToken()
{
    return QByteArrayLiteral("org-token-7");
}

inline QByteArray bytesOf(const tl::core::RVLObject& object)
{
    return nettest::serializedBytes(object);
}

// A user as the server sends it: phone and contact flag as given.
inline QSharedPointer<tl::TLUser> userRecord(qint32 id, const QString& first, const QString& phone,
                                             bool contact)
{
    using namespace msgrig;
    return decoded<tl::TLUser>(
        tl::TL_user(TLint(id), TLint(kOrganization), TLstring(first), TLstring("Last"),
                    TLstring("alias"), TLlong(5), TLstring(phone), TLstring("mail@example.org"),
                    QSharedPointer<tl::TL_photoEmpty>::create(),
                    QSharedPointer<tl::TL_userStatusEmpty>::create(),
                    QSharedPointer<tl::contacts::TL_link>::create(TLBool(contact), TLBool(false),
                                                                  TLBool(false)),
                    TLBool(false), QSharedPointer<tl::TL_accountTypeRegular>::create()));
}

// The own user, carrying the organisation's token as the server gives it.
inline QSharedPointer<tl::TLUser> selfRecord()
{
    using namespace msgrig;
    return decoded<tl::TLUser>(tl::TL_userSelf(
        TLint(kSelfId), TLint(kOrganization), TLstring("Me"), TLstring("Myself"), TLstring("me"),
        TLstring(""), TLstring(""), QSharedPointer<tl::TL_photoEmpty>::create(),
        QSharedPointer<tl::TL_userStatusEmpty>::create(), TLBool(false),
        TLstring(QString::fromLatin1(organizationToken())),
        QSharedPointer<tl::TL_userStatusPrivacyForAll>::create()));
}

// The request a server record carries, read back by the generated reader.
template <typename Request>
QSharedPointer<Request> requestOf(const testserver::ClientItem& item)
{
    tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
    return tl::testsupport::readRequest(in).template dynamicCast<Request>();
}

// "LEVEL category text" of the log lines with a category in `categories`
// ("" for lines without one).
inline QStringList logLines(const testsupport::LogRecorder& log, const QStringList& categories)
{
    QStringList out;
    for (const QString& line : log.lines()) {
        QStringList parts = line.split(QStringLiteral(" - "));
        if (parts.size() < 4 || !categories.contains(parts[2].trimmed()))
            continue;
        const QString level = parts[1].trimmed();
        const QString category = parts[2].trimmed();
        parts.erase(parts.begin(), parts.begin() + 3);
        out.append(level + QLatin1Char(' ') + category + QLatin1Char(' ') +
                   parts.join(QStringLiteral(" - ")).trimmed());
    }
    return out;
}

// Answers the first request of a method with silence (a time-out once the
// timings are shrunk) and every later one with `body`; `seen` counts them.
inline testserver::Responder silenceOnce(const QByteArray& body,
                                         std::shared_ptr<std::atomic<int>> seen)
{
    return [body, seen](const testserver::ClientItem&) {
        testserver::Response response;
        if (seen->fetch_add(1) == 0)
            response.silence = true;
        else
            response.body = body;
        return response;
    };
}

class ContextRig {
public:
    bool start(QString* reason)
    {
        if (!service.startServers(reason))
            return false;
        if (!service.setUp(true) || !service.startConnected(kWait)) {
            *reason = QStringLiteral("the service did not connect");
            return false;
        }
        service.sessions->setStrict(kOrganization, organizationToken());
        crv::UiFacade::registerImplementation(&facade);
        return true;
    }

    void finish()
    {
        crv::UiFacade::registerImplementation(nullptr);
        service.tearDown();
    }

    // A new organisation context with a fresh model and no rules.
    void begin()
    {
        server().clearRules();
        server().clearRecords();
        facade.shown.clear();
        organization = std::make_unique<crv::base::RVOrganization>(
            nullptr, kOrganization, QStringLiteral("Org"), QStringLiteral("About"),
            QStringLiteral("org@example.org"), QStringLiteral("org"), true, nullptr, nullptr,
            nullptr, 3);
        context = std::make_unique<crv::base::ContextImpl>(organization.get());
        context->setOrganizationToken(QString::fromLatin1(organizationToken()));
        context->model()->init();
        service.environment.context = nullptr;
        service.environment.clear();
    }

    // Ends the context once the server has read every request it sent: a
    // request still on its way (a typing cancel goes out after the message it
    // ends) would otherwise meet the next test's rules while they are set.
    void end()
    {
        service.environment.context = nullptr;
        context.reset();
        organization.reset();
        crv::base::contextRequestTimings() = crv::base::ContextRequestTimings();
        // Sent after them on the same session, a ping is answered after them.
        nettest::Outcome outcome;
        nettest::TestSender sender;
        sender.send(nettest::ping(0), outcome.callback(), crv::rpc::RequestOptions{});
        if (!QTest::qWaitFor([&] { return !outcome.pongs.isEmpty() || !outcome.errors.isEmpty(); },
                             kWait))
            qWarning("the server did not answer the closing ping");
    }

    void makeCurrent(bool current)
    {
        service.environment.context = current ? context.get() : nullptr;
    }

    crv::base::ContextController* controller() const { return context->controller(); }
    crv::base::RVModel* model() const { return context->model(); }
    testserver::SessionServer& server() { return *service.sessions; }

    void answer(quint32 methodId, const tl::core::RVLObject& result, int delayMs = 0)
    {
        server().setRule(
            methodId, testserver::RequestRule(testserver::Reply::Answer, bytesOf(result), delayMs));
    }
    // The default result (empty for void answers).
    void answerDefault(quint32 methodId, int delayMs = 0)
    {
        server().setRule(methodId, testserver::RequestRule(testserver::Reply::Answer, {}, delayMs));
    }
    // Errors come a little later, so a test can look at what was filed.
    void fail(quint32 methodId, const tl::core::RVLObject& error, int times = -1, int delayMs = 300)
    {
        server().setRule(methodId, testserver::RequestRule(testserver::Reply::Error, bytesOf(error),
                                                           delayMs, times));
    }
    void silence(quint32 methodId)
    {
        server().setRule(methodId, testserver::RequestRule(testserver::Reply::Silence));
    }

    QList<testserver::ClientItem> arrivals(quint32 methodId) { return server().arrivals(methodId); }

    // The message ids the client asked the server to drop answers for.
    QList<quint64> dropAnswers()
    {
        QList<quint64> out;
        for (const testserver::ClientItem& item : server().items(0xf886c4fau))
            out.append(quint64(nettest::word(item.body, 1)) | quint64(nettest::word(item.body, 2))
                                                                  << 32);
        return out;
    }

    // A user of the model, made from a server record.
    crv::base::RVUser* addUser(qint32 id, const QString& phone = QString(), bool contact = false)
    {
        return model()->addUser(userRecord(id, QStringLiteral("User%1").arg(id), phone, contact),
                                true);
    }

    // Requests fail after one send of this length.
    void shrinkTimeouts(quint32 ms = 300)
    {
        crv::base::contextRequestTimings().request = crv::rpc::RequestOptions{ms, 1};
        crv::base::contextRequestTimings().status = crv::rpc::RequestOptions{ms, 1};
    }

    nettest::ServiceRig service;
    rig::RecordingFacade facade;
    std::unique_ptr<crv::base::RVOrganization> organization;
    std::unique_ptr<crv::base::ContextImpl> context;
};

}  // namespace ctxtest
