/*
 * Holds both ends of one session: the test server with its session layer, and the client's service
 * and Session. startServer() must succeed before startSession(), because it creates the random
 * key, gives it to both sides and publishes the endpoint. A signal spy then records the session's
 * state changes for connectionState() and reached(), while the remaining helpers read the
 * session's internal tables under their locks and need a started session.
 */
#pragma once

// A real session against the loopback test server and its session layer,
// for the session tests: the server knows the client's key beforehand, so a
// session goes straight to initialisation.

#include "app/core/clock.h"
#include "app/core/numbers.h"
#include "app/platform/environment.h"
#include "net/rpccallback.h"
#include "net/session.h"
#include "net/timings.h"
#include "tests/net/netrig.h"
#include "tests/server/sessions.h"
#include "tl/core/tlstream.h"
#include "tl/schema/root/connection.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <memory>

namespace nettest {

// Records what reaches it.
class RecordingCallback : public crv::rpc::RpcAbstractCallback {
public:
    // The clock starts with the object, so errorAt is the time in milliseconds from construction
    // to the latest error, or -1 if there was none.
    RecordingCallback() { clock.start(); }
    void onResult(tl::core::TLstream&) override { ++results; }
    void onError(const crv::Error& error) override
    {
        errors.append(error.code());
        errorAt = clock.elapsed();
    }

    int results = 0;
    QList<int> errors;
    qint64 errorAt = -1;
    QElapsedTimer clock;
};

inline QSharedPointer<tl::core::RVLObject> testPing(quint64 value)
{
    return QSharedPointer<tl::TLPTestPingRequest>::create(tl::core::TLlong(value));
}

inline QByteArray serializedBytes(const tl::core::RVLObject& object)
{
    tl::core::TLstream s;
    object.write(s);
    return s.toByteArray();
}

struct SessionRig {
    ~SessionRig()
    {
        // The client side goes first: the spy before the session it watches, and the session
        // before the server it is connected to.
        states.reset();
        session.reset();
        sessions.reset();
        server.stop();
    }

    // The server and its session layer; false when it cannot listen.
    bool startServer()
    {
        if (!server.start())
            return false;
        sessions = std::make_unique<testserver::SessionServer>(server);
        // The buffer is left uninitialised because the next line fills all of it with random
        // bytes. Server and service then receive the same key.
        key = QByteArray(crv::base::AuthKey::kSize, Qt::Uninitialized);
        crv::base::randomBytes(key.data(), int(key.size()));
        server.registerKey(key);
        service.setKey(crv::base::makeAuthKey(key.constData()));
        useServer(server, service);
        return true;
    }
    // A started session of `kind`.
    void startSession(qint32 kind = 0)
    {
        session = std::make_unique<crv::net::Session>(kind, 9010, &service);
        // The spy is attached before start(), so that the first state change is not missed.
        states =
            std::make_unique<QSignalSpy>(session.get(), &crv::net::Session::connectionStateChanged);
        session->start();
    }
    // The last connection state the session reported; -1 none.
    int connectionState() const
    {
        if (!states || states->isEmpty())
            return -1;
        return states->last().at(0).value<crv::net::ConnectionState>();
    }
    bool reached(int state) const
    {
        if (!states)
            return false;
        // Looks through all recorded changes, so a state the session has already left still
        // counts.
        for (const QList<QVariant>& args : std::as_const(*states)) {
            if (int(args.at(0).value<crv::net::ConnectionState>()) == state)
                return true;
        }
        return false;
    }
    quint64 messageIdOf(quint64 requestId)
    {
        crv::net::SessionData& data = session->data();
        QReadLocker lock(&data.messageIdsLock);
        // A request id without an entry gives 0.
        return data.messageIds.value(requestId);
    }
    bool hasAnswer(quint64 requestId)
    {
        crv::net::SessionData& data = session->data();
        QReadLocker lock(&data.answersLock);
        return data.answers.contains(requestId);
    }
    int unsolicitedCount()
    {
        crv::net::SessionData& data = session->data();
        QReadLocker lock(&data.unsolicitedLock);
        return int(data.unsolicited.size());
    }
    int droppedCount()
    {
        crv::net::SessionData& data = session->data();
        QReadLocker lock(&data.droppedLock);
        return int(data.droppedRequests.size());
    }

    testserver::TestServer server;
    std::unique_ptr<testserver::SessionServer> sessions;
    TestService service;
    QByteArray key;
    std::unique_ptr<crv::net::Session> session;
    std::unique_ptr<QSignalSpy> states;
};

// Puts the application clock back on local time.
inline void resetClock()
{
    crv::appClock()->setServerTime(qint32(QDateTime::currentSecsSinceEpoch()));
}

}  // namespace nettest
