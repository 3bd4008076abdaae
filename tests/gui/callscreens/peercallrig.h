#pragma once

// A real one-to-one call for the dialog rig: the call peer program signed in
// as account 43 in organisation 7 of the rig's loopback server, calls
// signalled through the server's call relay, the media over loopback. Both
// programs use the test's sound server; the peer's devices are named by the
// test. Started once per test program after the rig, stopped before it:
//
//     QVERIFY2(call_.start(rig_, pulse_, monitorName, "Sink C", &reason), ...);
//     QVERIFY(call_.connect(rig_));   // ACTIVE at both ends
//     call_.peer.command("drop");     // the peer hangs up

#include "tests/calls/callpeer/callpeerrig.h"
#include "tests/gui/callmeetingdialogs/dialogrig.h"
#include "tests/server/callrelay.h"

#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "calls/managersignalling.h"
#include "config/callsconfig.h"

namespace peercalltest {

constexpr qint32 kPeerAccount = 43;
constexpr int kCallWait = 30000;

class PeerCall {
public:
    std::unique_ptr<testserver::CallRelay> relay;
    callpeertest::PeerProcess peer;

    bool start(dialogtest::DialogRig& rig, testsupport::PulseRig& pulse, const QString& microphone,
               const QString& speaker, QString* reason)
    {
        const qint32 org = dialogtest::kOrganization;
        rig.signIn->addAccount(QStringLiteral("+15550143"), kPeerAccount, {{org, 3}});
        const QByteArray token = rig.signIn->organizationToken(kPeerAccount, org);
        rig.updates->addToken(org, token);
        QByteArray key(crv::base::AuthKey::kSize, Qt::Uninitialized);
        crv::base::randomBytes(key.data(), int(key.size()));
        rig.signIn->signIn(rig.service.server.registerKey(key), kPeerAccount);
        relay = std::make_unique<testserver::CallRelay>(*rig.service.sessions, *rig.signIn,
                                                        *rig.updates);
        crv::calls::registerCallSignalling();
        peerUser_ = rig.signIn->userOf(kPeerAccount, org);
        if (!rig.model()->user(peerUser_) &&
            !rig.model()->addUser(profiletest::personRecord(peerUser_, 0x0a0b), false)) {
            *reason = QStringLiteral("the peer's user is not in the model");
            return false;
        }

        const QJsonObject setUp =
            callpeertest::peerSetUpFor(rig.service, key, org, QString::fromLatin1(token),
                                       rig.model()->selfUserId(), microphone, speaker);
        if (!peer.start(QStringLiteral(BRIVOLA_CALLPEER), pulse.environment(), setUp)) {
            *reason = QStringLiteral("the call peer program is not ready");
            return false;
        }
        return true;
    }
    // The call's sound on the test's sound server: this side records the
    // tone monitor of sink A and plays into sink B, the peer started by
    // `startOnSound` the other way round. Empty, or what failed.
    static QString setUpSound(testsupport::PulseRig& pulse)
    {
        if (!pulse.start() || !pulse.addToneMicrophone("sink_a", "Sink A", 1000, 0.5) ||
            pulse.addSpeaker("sink_b", "Sink B") < 0)
            return pulse.error().isEmpty() ? QStringLiteral("sound server set-up failed")
                                           : pulse.error();
        crv::config::CallsConfig sound;
        sound.setAudioInputDevice(testsupport::PulseRig::microphoneName("Sink A"));
        sound.setAudioPlaybackDevice(QStringLiteral("Sink B"));
        crv::config::setCallsConfig(sound);
        return {};
    }
    bool startOnSound(dialogtest::DialogRig& rig, testsupport::PulseRig& pulse, QString* reason)
    {
        return start(rig, pulse, testsupport::PulseRig::microphoneName("Sink B"),
                     QStringLiteral("Sink A"), reason);
    }
    void stop()
    {
        peer.stop();
        crv::calls::unregisterCallSignalling();
        relay.reset();
    }

    qint32 peerUser() const { return peerUser_; }

    // Calls the peer, which accepts; true once both ends are ACTIVE.
    bool connect(dialogtest::DialogRig& rig)
    {
        crv::base::RVPeerData* other = rig.model()->findPeer(PeerId::User, peerUser_);
        if (!other)
            return false;
        peer.clearLines();
        manager()->startCallP2P(other, crv::Audio);
        return QTest::qWaitFor(
            [this] { return call()->state() == crv::ACTIVE && peer.state() == crv::ACTIVE; },
            kCallWait);
    }
    // The peer calls this side, "audio" or "screen"; true once it rings here.
    bool ring(dialogtest::DialogRig& rig, const QByteArray& kind)
    {
        peer.clearLines();
        peer.command("call " + QByteArray::number(rig.model()->selfUserId()) + " " + kind);
        return QTest::qWaitFor(
            [this] { return call()->state() == crv::CONNECTING && call()->isIncoming(); },
            kCallWait);
    }
    // The call over at both ends, whoever ends it.
    bool end()
    {
        if (call()->state() != crv::INACTIVE)
            manager()->dropCall();
        return QTest::qWaitFor(
            [this] { return call()->state() == crv::INACTIVE && peer.state() <= 0; }, kCallWait);
    }

    static crv::calls::CallsManager* manager() { return crv::calls::CallsManager::instance(); }
    static crv::CallEntity* call() { return manager()->callEntity(); }

private:
    qint32 peerUser_ = 0;
};

}  // namespace peercalltest
