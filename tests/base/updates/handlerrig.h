#pragma once

// A started Context for the update handler tests: the stream Context of the
// stream rig with its model, a member that records what it hears, and the
// peers of the protocol by type.
//
// Built with HANDLERRIG_OVER_WIRE, the same tables run over the network: the
// Context talks to the test server's update service through the real network
// service, and every update a test applies is pushed in a short container
// (transient ones under the next useq) and has been applied by its stream
// when the call returns.

#include "base/history/desktopnotifier.h"
#include "base/model/rvmodel.h"
#include "base/updates/transientupdateshandler.h"
#include "base/updates/userupdateshandler.h"
#include "config/globalconfig.h"
#include "tests/base/updates/streamrig.h"
#include "tests/net/servicerig.h"
#include "tests/server/updateservice.h"
#include "tl/core/rvexception.h"
#include "tl/schema/root/peers.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace handlerrig {

using namespace streamrig;

#ifdef HANDLERRIG_OVER_WIRE
inline constexpr bool kOverWire = true;
#else
inline constexpr bool kOverWire = false;
#endif

// How long a pushed update may take to be applied.
inline constexpr int kWireWait = 20000;

// Type 1 chat, 2 channel, 5 anonymous chat, anything else a user.
inline QSharedPointer<tl::TLPeer> peerOf(int type, qint32 id)
{
    switch (type) {
        case 1:
            return QSharedPointer<tl::TL_peerChat>::create(TLint(id));
        case 2:
            return QSharedPointer<tl::TL_peerChannel>::create(TLint(id));
        case 5:
            return QSharedPointer<tl::TL_peerAnonymousChat>::create(TLlong(quint64(id)));
        default:
            return QSharedPointer<tl::TL_peerUser>::create(TLint(id));
    }
}

class HandlerRig {
public:
    HandlerRig() = default;
    HandlerRig(const HandlerRig&) = delete;
    HandlerRig& operator=(const HandlerRig&) = delete;
    ~HandlerRig()
    {
        if (kOverWire && wire_.service)
            stop();
    }

    // Once per test program.
    bool prepareStorage()
    {
        if (!storage_.isValid())
            return false;
        crv::config::setStorageRootPath(storage_.path());
        if (!kOverWire)
            return true;
        QString reason;
        if (!wire_.startServers(&reason)) {
            qWarning("%s", qPrintable(reason));
            return false;
        }
        return true;
    }

    // A fresh Context, initialized and active, with the own user 1.
    void start()
    {
        if (kOverWire) {
            startOverWire();
            return;
        }
        context = std::make_unique<StreamContext>(kOrganization);
        environment_.active = context.get();
        rig::installEnvironment(&environment_);
        context->initialize();
        model = context->model();
        model->addUser(msgrig::selfRecord(1, kOrganization), true);
    }

    // Made once the peers are in place, so that their set-up is not heard.
    void listen()
    {
        member = std::make_unique<rig::RecordingMember>(context.get());
        delivered(nullptr);
    }

    void stop()
    {
        member.reset();
        if (kOverWire)
            crv::DesktopNotifier::instance()->clear();
        if (context)
            context->model()->clear();
        context.reset();
        if (kOverWire) {
            updates_.reset();
            wire_.environment.context = nullptr;
            wire_.tearDown();
            router_.reset();
            useq_ = 0;
            return;
        }
        rig::installEnvironment(nullptr);
    }

    // The flags merged for the peer since the last call.
    int delivered(crv::base::RVPeerData* peer)
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        int flags = 0;
        for (const rig::Call& call : member->calls) {
            if (call.name == QLatin1String("onPeerUpdated") && call.object == peer)
                flags |= int(call.value);
        }
        member->calls.clear();
        return flags;
    }

    template <class U>
    void applyUser(const QSharedPointer<U>& update)
    {
        update->organizationId_ = TLint(kOrganization);
        if (kOverWire) {
            qint32 seq = -1;
            try {
                seq = updates_->appendUser(kOrganization, update);
            } catch (const RVException& error) {
                QFAIL(error.what());
            }
            QVERIFY2(QTest::qWaitFor(
                         [this, seq] { return context->userUpdatesHandler()->localSeq() >= seq; },
                         kWireWait),
                     "pushed update not applied");
            return;
        }
        context->userUpdatesHandler()->applyUpdate(update);
    }

    template <class U>
    void applyTransient(const QSharedPointer<U>& update)
    {
        update->organizationId_ = TLint(kOrganization);
        applyTransientAsIs(update);
    }

    // The update with the organisation id it carries, still in this
    // Context's stream.
    template <class U>
    void applyTransientAsIs(const QSharedPointer<U>& update)
    {
        if (kOverWire) {
            // A fresh stream expects 0 first.
            const qint32 useq = useq_++;
            try {
                updates_->pushTransient(kOrganization, useq, update);
            } catch (const RVException& error) {
                QFAIL(error.what());
            }
            QVERIFY2(
                QTest::qWaitFor(
                    [this, useq] { return context->transientUpdatesHandler()->localSeq() >= useq; },
                    kWireWait),
                "pushed transient update not applied");
            return;
        }
        context->transientUpdatesHandler()->applyUpdate(update);
    }

    // Over the wire: the session server the Context talks to.
    testserver::SessionServer& server() { return *wire_.sessions; }
    // Over the wire: the update service answering the Context's streams.
    testserver::UpdateService& updates() { return *updates_; }

    std::unique_ptr<StreamContext> context;
    std::unique_ptr<rig::RecordingMember> member;
    crv::base::RVModel* model = nullptr;

private:
    // The Context connected to the update service, its streams through
    // their first run (state 10, an empty difference).
    void startOverWire()
    {
        // What a failed start left behind (its test's clean-up does not run).
        if (wire_.service)
            stop();
        QVERIFY(wire_.setUp(true));
        router_ = QSharedPointer<Router>::create();
        wire_.service->setGlobalCallback(router_);
        QVERIFY(wire_.startConnected(kWireWait));
        updates_ = std::make_unique<testserver::UpdateService>(*wire_.sessions);
        // The own user's record brings the token the Context then sends.
        const QByteArray token = QByteArrayLiteral("token");
        updates_->addOrganization(kOrganization, token, 10);
        context = std::make_unique<StreamContext>(kOrganization);
        context->setOrganizationToken(QString::fromLatin1(token));
        wire_.environment.context = context.get();
        router_->context = context.get();
        context->initialize();
        model = context->model();
        model->addUser(msgrig::selfRecord(1, kOrganization), true);
        context->start();
        crv::base::UserUpdatesHandler* stream = context->userUpdatesHandler();
        QVERIFY(QTest::qWaitFor([stream] { return stream->hasState() && !stream->isUpdating(); },
                                kWireWait));
    }

    QTemporaryDir storage_;
    rig::TestEnvironment environment_;
    nettest::ServiceRig wire_;
    QSharedPointer<Router> router_;
    std::unique_ptr<testserver::UpdateService> updates_;
    qint32 useq_ = 0;
};

}  // namespace handlerrig
