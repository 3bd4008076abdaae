#pragma once

// Two-client call tests: this test program signed in as account 42 and the
// call peer program (callpeer.cpp) as account 43, both in organisation 3 of
// one loopback server. TwoAccounts signs both keys in at the server and
// stores this program's; PeerProcess runs the peer program, hands it its
// set-up and collects its output lines:
//
//     callpeertest::TwoAccounts accounts;
//     accounts.setUp(rig_);
//     QVERIFY(peer_.start(BRIVOLA_CALLPEER, pulse.environment(),
//                         callpeertest::peerSetUp(rig_, accounts, mic, speaker)));
//     QTRY_COMPARE(peer_.state(), int(crv::ACTIVE));

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <memory>

#include <signal.h>
#include <sys/prctl.h>

#include "app/core/authkey.h"
#include "app/core/numbers.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/model/organization.h"
#include "base/model/rvmodel.h"
#include "config/authkeyrecord.h"
#include "config/callsconfig.h"
#include "tests/base/api/profilerig.h"
#include "tests/net/servicerig.h"
#include "tests/net/sessionrig.h"
#include "tests/server/signinservice.h"
#include "tests/server/updateservice.h"
#include "tests/support/discoveryservers.h"
#include "tests/support/pulserig.h"
#include "tl/schema/config/network.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/users.h"
#include "tl/schema/root/userstatus.h"

namespace callpeertest {

constexpr qint32 kOrg = 3;
constexpr qint32 kAccountA = 42;
constexpr qint32 kAccountB = 43;
// The own users of the two accounts in the organisation.
constexpr qint32 kUserA = 45;
constexpr qint32 kUserB = 46;

// Audio processing both sides switch off, so that a tone passes unchanged.
inline const QStringList kProcessingOff{QStringLiteral("echoCancellation"),
                                        QStringLiteral("googEchoCancellation"),
                                        QStringLiteral("extendedFilterEchoCancellation"),
                                        QStringLiteral("daEchoCancellation"),
                                        QStringLiteral("autoGainControl"),
                                        QStringLiteral("noiseSuppression"),
                                        QStringLiteral("intelligibilityEnhancer"),
                                        QStringLiteral("levelControl"),
                                        QStringLiteral("highpassFilter"),
                                        QStringLiteral("noiseReduction")};

// The tones of the two sides' microphones.
constexpr double kToneA = 440;
constexpr double kToneB = 660;

// One sound server for both sides, each with its speaker sink ("spk_a",
// "spk_b") and tone microphone; this side's devices chosen and its audio
// processing off. The error, empty when all went well.
inline QString startSound(testsupport::PulseRig& pulse)
{
    if (!pulse.start() || pulse.addSpeaker("spk_a", "Speaker A") < 0 ||
        pulse.addSpeaker("spk_b", "Speaker B") < 0 ||
        !pulse.addToneMicrophone("mic_a", "Mic A", kToneA, 0.5) ||
        !pulse.addToneMicrophone("mic_b", "Mic B", kToneB, 0.5))
        return pulse.error().isEmpty() ? QStringLiteral("sound server set-up failed")
                                       : pulse.error();
    crv::config::CallsConfig settings = crv::config::callsConfig();
    settings.setAudioInputDevice(testsupport::PulseRig::microphoneName(QStringLiteral("Mic A")));
    settings.setAudioPlaybackDevice(QStringLiteral("Speaker A"));
    for (const QString& feature : kProcessingOff)
        settings.setFeature(feature, false);
    crv::config::setCallsConfig(settings);
    return QString();
}

// The power of a tone over the last half second at a 48 kHz stereo sink;
// -1 before there is that much.
inline double toneLevel(testsupport::MonitorRecording& monitor, double frequency)
{
    constexpr int rate = 48000;
    const qsizetype frames = rate / 2;
    const std::vector<int16_t>& s = monitor.samples();
    const qsizetype total = qsizetype(s.size()) / 2;
    if (total < frames)
        return -1;
    return testsupport::tonePower(s.data() + (total - frames) * 2, frames, 2, 0, frequency, rate);
}

// Both accounts at the server, both keys signed in. Reset before the
// session server goes.
struct TwoAccounts {
    std::unique_ptr<testserver::SignInService> signIn;
    std::unique_ptr<testserver::UpdateService> updates;
    QByteArray peerKey;
    quint64 peerKeyId = 0;
    quint64 keyId = 0;

    void setUp(nettest::ServiceRig& rig)
    {
        signIn = std::make_unique<testserver::SignInService>(*rig.sessions);
        signIn->setAccount(kAccountA, {{kOrg, 3}});
        signIn->addAccount(QStringLiteral("+15550143"), kAccountB, {{kOrg, 3}});
        updates = std::make_unique<testserver::UpdateService>(*rig.sessions);
        updates->addOrganization(kOrg, signIn->organizationToken(kAccountA, kOrg));
        updates->addToken(kOrg, signIn->organizationToken(kAccountB, kOrg));

        QByteArray key(crv::base::AuthKey::kSize, Qt::Uninitialized);
        crv::base::randomBytes(key.data(), int(key.size()));
        keyId = rig.server.registerKey(key);
        signIn->signIn(keyId, kAccountA);
        crv::config::authKeyRecord().key = crv::base::makeAuthKey(key.constData());
        // Signed in already: the configuration is not needed and refused.
        rig.sessions->setRule(
            tl::config::TLPGetConfig::kTypeId,
            {testserver::Reply::Error, nettest::serializedBytes(tl::TL_errorUnauthorizedUser())});
        peerKey = QByteArray(crv::base::AuthKey::kSize, Qt::Uninitialized);
        crv::base::randomBytes(peerKey.data(), int(peerKey.size()));
        peerKeyId = rig.server.registerKey(peerKey);
        signIn->signIn(peerKeyId, kAccountB);
    }
    void reset()
    {
        updates.reset();
        signIn.reset();
    }
    QString tokenOf(qint32 account) const
    {
        return QString::fromLatin1(signIn->organizationToken(account, kOrg));
    }
};

// This side's organisation, once the manager's service has connected: its
// context with account 42's token and B's user in the model, updates not
// started yet. Null when the service does not connect within 30 s.
inline crv::base::Context* openContext(crv::base::RVAppManager& manager, nettest::ServiceRig& rig,
                                       const TwoAccounts& accounts,
                                       std::unique_ptr<crv::base::RVOrganization>& organization)
{
    if (!manager.start() ||
        !QTest::qWaitFor(
            [&rig] { return rig.service->state() == qint32(crv::net::ServiceConnected); }, 30000))
        return nullptr;
    organization = std::make_unique<crv::base::RVOrganization>(
        nullptr, kOrg, QStringLiteral("Org"), QString(), QString(), QString(), false, nullptr,
        nullptr, nullptr, crv::base::RVOrganization::Registered);
    manager.createContext(organization.get());
    crv::base::Context* context = manager.findContext(kOrg);
    if (!context)
        return nullptr;
    context->setOrganizationToken(accounts.tokenOf(kAccountA));
    if (!context->model()->addUser(profiletest::personRecord(kUserB, 0x0a0b), false))
        return nullptr;
    return context;
}

// The own user's record of an account, with its organisation token.
inline QSharedPointer<tl::TL_userSelf> selfRecordOf(qint32 userId, const QString& token)
{
    using tl::core::TLstring;
    return QSharedPointer<tl::TL_userSelf>::create(
        tl::core::TLint(userId), tl::core::TLint(kOrg), TLstring(QStringLiteral("Own")),
        TLstring(QStringLiteral("User")), TLstring(QString()), TLstring(QString()),
        TLstring(QString()), QSharedPointer<tl::TL_photoEmpty>::create(),
        QSharedPointer<tl::TL_userStatusEmpty>::create(), tl::core::TLBool(false), TLstring(token),
        QSharedPointer<tl::TL_userStatusPrivacyForAll>::create());
}

// The peer program's set-up line: the loopback servers of `rig`, the peer's
// auth key, organisation and token, the user it calls or answers, and its
// sound devices.
inline QJsonObject peerSetUpFor(nettest::ServiceRig& rig, const QByteArray& key,
                                qint32 organization, const QString& token, qint32 peerUser,
                                const QString& microphone, const QString& speaker)
{
    QJsonArray resolvers;
    for (const crv::config::DnsResolver& resolver : rig.servers.resolvers())
        resolvers.append(QJsonArray{resolver.address, resolver.kind});
    QJsonArray featuresOff;
    for (const QString& feature : kProcessingOff)
        featuresOff.append(feature);
    return QJsonObject{{"ca", QString::fromLatin1(rig.servers.tls.ca.toPem())},
                       {"modulus", rig.server.rsaModulusHex()},
                       {"exponent", rig.server.rsaExponentHex()},
                       {"fingerprint", rig.server.keyFingerprintText()},
                       {"apiHost", testsupport::DiscoveryServers::apiHost()},
                       {"defaultAddress", rig.servers.defaultAddress()},
                       {"resolvers", resolvers},
                       {"archive", rig.servers.archive.baseUrl()},
                       {"snapshot", rig.servers.snapshot.baseUrl() + "/"},
                       {"dnsPort", int(rig.servers.dns.port())},
                       {"key", QString::fromLatin1(key.toHex())},
                       {"organization", organization},
                       {"token", token},
                       {"peerUser", peerUser},
                       {"microphone", microphone},
                       {"speaker", speaker},
                       {"featuresOff", featuresOff}};
}

// The same for account B of `accounts`, calling A, with B's devices of
// startSound().
inline QJsonObject peerSetUp(nettest::ServiceRig& rig, const TwoAccounts& accounts)
{
    return peerSetUpFor(rig, accounts.peerKey, kOrg, accounts.tokenOf(kAccountB), kUserA,
                        testsupport::PulseRig::microphoneName(QStringLiteral("Mic B")),
                        QStringLiteral("Speaker B"));
}

// The peer program, ended with the test's process at the latest.
class PeerProcess : public QObject {
public:
    PeerProcess()
    {
        connect(&process_, &QProcess::readyReadStandardOutput, this, &PeerProcess::read);
    }
    ~PeerProcess() override { stop(); }

    // Starts it and waits up to a minute for its "ready".
    bool start(const QString& program, QProcessEnvironment env, const QJsonObject& setUp)
    {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process_.start(program, {});
        if (!process_.waitForStarted(10000))
            return false;
        process_.write(QJsonDocument(setUp).toJson(QJsonDocument::Compact) + "\n");
        return QTest::qWaitFor([this] { return lines_.contains("ready"); }, 60000);
    }
    // Asks it to quit; kills it when it does not within 10 s.
    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.write("quit\n");
        if (!process_.waitForFinished(10000)) {
            ::kill(pid_t(process_.processId()), SIGKILL);
            process_.waitForFinished(5000);
        }
    }
    void command(const QByteArray& line) { process_.write(line + "\n"); }
    qint64 processId() const { return process_.processId(); }

    const QList<QByteArray>& lines() const { return lines_; }
    void clearLines() { lines_.clear(); }
    // Its "state <n>" lines, as numbers, in order.
    QList<int> states() const
    {
        QList<int> out;
        for (const QByteArray& line : lines_) {
            if (line.startsWith("state "))
                out.append(line.mid(6).toInt());
        }
        return out;
    }
    // The last state; -1 before any.
    int state() const
    {
        const QList<int> all = states();
        return all.isEmpty() ? -1 : all.last();
    }

private:
    void read()
    {
        pending_.append(process_.readAllStandardOutput());
        qsizetype end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            lines_.append(pending_.left(end));
            pending_.remove(0, end + 1);
        }
    }

    QProcess process_;
    QByteArray pending_;
    QList<QByteArray> lines_;
};

}  // namespace callpeertest
