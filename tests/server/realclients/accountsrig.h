#pragma once

// Two real protocol sessions of the client's network layer, each under its
// own key, at one loopback test server with its account and update services:
// the two accounts 42 and 43 registered in organisation 3. Requests go out
// through the sessions as the client's senders put them (within an
// organisation in its envelope); each session's pushes are recorded. A
// request no service answers is refused as not supported.

#include "net/rpccallback.h"
#include "net/session.h"
#include "tests/net/sessionrig.h"
#include "tests/server/signinservice.h"
#include "tests/server/updateservice.h"
#include "tl/core/tlstream.h"
#include "tl/schema/root/connection.h"
#include "tl/schema/updates/transientupdates.h"

#include <QTest>

#include <memory>

namespace accountstest {

constexpr int kWait = 20000;
constexpr qint32 kOrganization = 3;
constexpr qint32 kAccountA = 42;
constexpr qint32 kAccountB = 43;
const QString kPhoneA = QStringLiteral("+15550142");
const QString kPhoneB = QStringLiteral("+15550143");
const QString kCode = QStringLiteral("24680");

// The answer of one request, or its error.
template <class Answer>
class AnswerCallback : public crv::rpc::RpcAbstractCallback {
public:
    void onResult(tl::core::TLstream& stream) override
    {
        answer = Answer::create(stream);
        done = true;
    }
    void onError(const crv::Error& failure) override
    {
        error = failure;
        failed = true;
        done = true;
    }

    QSharedPointer<Answer> answer;
    crv::Error error;
    bool failed = false;
    bool done = false;
};

// Everything the server pushed to one session, in order.
class PushRecorder : public crv::rpc::RpcAbstractCallback {
public:
    void onResult(tl::core::TLstream& stream) override
    {
        const quint32 id = quint32(stream[stream.readCursor()]);
        ids.append(id);
        if (id == tl::updates::TL_transientUpdatesShort::kTypeId ||
            id == tl::updates::TL_transientUpdates::kTypeId)
            transients.append(tl::updates::TLTransientUpdates::create(stream));
    }
    void onError(const crv::Error&) override {}

    // The updates of the short containers, with their useq.
    QList<QPair<qint32, QSharedPointer<tl::updates::TLTransientUpdate>>> updates() const
    {
        QList<QPair<qint32, QSharedPointer<tl::updates::TLTransientUpdate>>> out;
        for (const auto& container : transients) {
            if (const auto* one = container->asTransientUpdatesShort())
                out.append({one->useq.value, one->update});
        }
        return out;
    }

    QList<quint32> ids;
    QList<QSharedPointer<tl::updates::TLTransientUpdates>> transients;
};

// One client: its key, known to the server, and its main session.
struct AccountClient {
    bool start(testserver::TestServer& server)
    {
        key = QByteArray(crv::base::AuthKey::kSize, Qt::Uninitialized);
        crv::base::randomBytes(key.data(), int(key.size()));
        keyId = server.registerKey(key);
        service.setKey(crv::base::makeAuthKey(key.constData()));
        nettest::useServer(server, service);
        pushes = QSharedPointer<PushRecorder>::create();
        session = std::make_unique<crv::net::Session>(0, 9010, &service);
        session->setGlobalCallback(pushes);
        session->start();
        return true;
    }

    // Connected, with its session known to the server.
    bool ready()
    {
        auto pong = call<tl::TLTestPingResponse>(
            QSharedPointer<tl::TLPTestPingRequest>::create(tl::core::TLlong(keyId)));
        return pong->answer != nullptr;
    }

    // Sends `request` (within the organisation when `token` is set) and waits
    // for its answer or error.
    template <class Answer>
    QSharedPointer<AnswerCallback<Answer>> call(const QSharedPointer<tl::TLRequest>& request,
                                                const QByteArray& token = {},
                                                quint32 timeoutMs = 5000, qint32 maxSends = 3)
    {
        auto callback = QSharedPointer<AnswerCallback<Answer>>::create();
        QSharedPointer<tl::core::RVLObject> message = request;
        if (!token.isEmpty())
            message = QSharedPointer<tl::TL_invokeInOrganization>::create(
                tl::core::TLint(kOrganization), tl::core::TLstring(QString::fromLatin1(token)),
                request);
        const quint64 requestId = session->sendRequest(message, callback, timeoutMs, maxSends);
        if (!QTest::qWaitFor([&] { return callback->done; }, kWait))
            session->cancel(requestId);
        return callback;
    }

    nettest::TestService service;
    QByteArray key;
    quint64 keyId = 0;
    QSharedPointer<PushRecorder> pushes;
    std::unique_ptr<crv::net::Session> session;
};

// The server with both accounts, and the two clients.
struct AccountsRig {
    ~AccountsRig()
    {
        a.session.reset();
        b.session.reset();
        updates.reset();
        signIn.reset();
        sessions.reset();
        server.stop();
        nettest::resetClock();
    }

    bool start()
    {
        if (!server.start())
            return false;
        sessions = std::make_unique<testserver::SessionServer>(server);
        sessions->setRefuseUnserved(true);
        signIn = std::make_unique<testserver::SignInService>(*sessions);
        signIn->setCredentials(kPhoneA, kCode);
        signIn->setAccount(kAccountA, {{kOrganization, 3}});
        signIn->addAccount(kPhoneB, kAccountB, {{kOrganization, 3}});
        updates = std::make_unique<testserver::UpdateService>(*sessions);
        updates->addOrganization(kOrganization,
                                 signIn->organizationToken(kAccountA, kOrganization));
        updates->addToken(kOrganization, signIn->organizationToken(kAccountB, kOrganization));
        return a.start(server) && b.start(server);
    }

    QByteArray token(qint32 account) const
    {
        return signIn->organizationToken(account, kOrganization);
    }

    testserver::TestServer server;
    std::unique_ptr<testserver::SessionServer> sessions;
    std::unique_ptr<testserver::SignInService> signIn;
    std::unique_ptr<testserver::UpdateService> updates;
    AccountClient a;
    AccountClient b;
};

}  // namespace accountstest
