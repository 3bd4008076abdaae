/*
 * Checks the call settings held in memory: their defaults, the two tables looked up by name, the
 * value ranges, the TURN address check, the conversion to a TL object and the process-wide copies.
 * Each test function, and each row of a table-driven one, runs between init() and cleanup().
 * init() opens a log in a new temporary folder, because an unknown name shows up as a log line
 * that the tests compare. cleanup() puts the process-wide settings back, so that no test sees what
 * an earlier one stored.
 */
#include <QtTest>

#include "app/core/applog.h"
#include "config/callsconfig.h"
#include "config/globalconfig.h"
#include "tl/schema/calls/ringpolicy.h"

#include <QTemporaryDir>

#include <memory>

using crv::AppLog;
using crv::config::CallsConfig;
using crv::config::TurnConfig;

namespace {

// The result of cdata() is dereferenced at once, so s must hold the constructor that kTypeId
// names.
QString text(const tl::core::TLstring& s)
{
    return QString::fromStdString(s.cdata(tl::core::TLstring::kTypeId)->value);
}

}  // namespace

class TestCallsConfig : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // A log file of its own for each run lets the tests demand an empty log, or a given last
        // line, without lines from earlier rows.
        QVERIFY(AppLog::instance()->init(crv::LogNormal, dir_->path() + QStringLiteral("/t.log")));
    }
    void cleanup()
    {
        // The order matters: the log is given another path before dir_.reset() deletes the folder
        // that holds t.log.
        AppLog::instance()->init(crv::LogNormal, QString());
        crv::config::resetConfiguration();
        // resetConfiguration() leaves the custom TURN settings alone, as globalRecords() shows, so
        // they are cleared separately.
        crv::config::setCustomTurnConfig(TurnConfig());
        dir_.reset();
    }
    // Runs once, after the last cleanup(), which still uses the log instance.
    void cleanupTestCase() { AppLog::deleteInstance(); }

    void defaults()
    {
        const CallsConfig c;
        QCOMPARE(c.tcpEnabled(), true);
        QCOMPARE(c.udpEnabled(), true);
        QCOMPARE(c.h264Enabled(), false);
        QCOMPARE(c.extendedLogs(), false);
        // isNull() is stricter than isEmpty(): a default of "" would fail here.
        QVERIFY(c.videoCaptureDevice().isNull());
        QVERIFY(c.audioInputDevice().isNull());
        QVERIFY(c.audioPlaybackDevice().isNull());
        // The cast gives both arguments of QCOMPARE the same type, which the macro needs.
        QCOMPARE(int(c.cameraResolution()), 0);
        QCOMPARE(int(c.videoLayering()), 0);
        QCOMPARE(c.micProblemNotifyInterval(), 15);
        QCOMPARE(c.micProblemSound(), true);
        QCOMPARE(c.showMicProblemDialog(), true);
        QVERIFY(c.isValid());

        // The features that start switched off; the other sixteen of the nineteen names below
        // start switched on.
        const QStringList off{"enableEncryptedRtpHeader", "desktopPeerVP9CodecPreference",
                              "videoStatsVisible"};
        const QStringList names{"continualIceGathering",
                                "echoCancellation",
                                "googEchoCancellation",
                                "extendedFilterEchoCancellation",
                                "daEchoCancellation",
                                "autoGainControl",
                                "noiseSuppression",
                                "intelligibilityEnhancer",
                                "levelControl",
                                "highpassFilter",
                                "audioMirroring",
                                "noiseReduction",
                                "enableEncryptedRtpHeader",
                                "enableGCMCryptoSuitesForSrtp",
                                "sdpRemoveExperimentalExtensions",
                                "sdpOfferAddRtpHdrextEncrypt",
                                "desktopPeerVP9CodecPreference",
                                "screencastMouseCursorCapturing",
                                "videoStatsVisible"};
        // Nineteen entries that include all nineteen distinct names leave no room for an extra
        // one.
        QCOMPARE(c.features().size(), 19);
        for (const QString& name : names) {
            // The presence check comes first because value() also gives false for a missing key,
            // so a missing "videoStatsVisible" would otherwise pass as being off.
            QVERIFY2(c.features().contains(name), qPrintable(name));
            QCOMPARE(c.features().value(name), !off.contains(name));
        }
        // The extra parentheses keep the preprocessor from splitting the braced list at its
        // commas.
        QCOMPARE(c.iceCandidateTypes(), (QMap<QString, bool>{
                                            {"host", true},
                                            {"srflx", true},
                                            {"prflx", true},
                                            {"relay", true},
                                        }));
        QVERIFY(AppLog::instance()->logContent().isEmpty());
    }

    // For operations 0 and 2 "result" is what the call returns; for 1 and 3 it is what the table
    // holds afterwards, where a missing name reads as false.
    void lookups_data()
    {
        QTest::addColumn<int>("operation");  // 0 getFeature, 1 setFeature, 2 isIce..., 3 setIce...
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("logged");
        QTest::newRow("get known off") << 0 << "videoStatsVisible" << false << QString();
        QTest::newRow("get known on") << 0 << "highpassFilter" << true << QString();
        QTest::newRow("get unknown")
            << 0 << "teleport" << false << "getFeature() unknown feature => teleport";
        QTest::newRow("get wrong case") << 0 << "EchoCancellation" << false
                                        << "getFeature() unknown feature => EchoCancellation";
        // This feature starts off, so reading true afterwards proves that the set took effect.
        QTest::newRow("set known") << 1 << "videoStatsVisible" << true << QString();
        QTest::newRow("set unknown")
            << 1 << "teleport" << false << "setFeature() unknown feature => teleport";
        QTest::newRow("ice known") << 2 << "srflx" << true << QString();
        QTest::newRow("ice unknown")
            << 2 << "mdns" << false << "isIceCandidateEnabled() unknown type => mdns";
        // "relay" starts on. False is also what an unknown type reads as, so lookups() checks
        // contains() as well.
        QTest::newRow("set ice known") << 3 << "relay" << false << QString();
        QTest::newRow("set ice unknown")
            << 3 << "mdns" << false << "setIceCandidateEnabled() unknown type => mdns";
    }
    void lookups()
    {
        QFETCH(int, operation);
        QFETCH(QString, name);
        QFETCH(bool, result);
        QFETCH(QString, logged);
        CallsConfig c;
        switch (operation) {
            case 0:
                QCOMPARE(c.getFeature(name), result);
                break;
            case 1:
                c.setFeature(name, true);
                QCOMPARE(c.features().size(), 19);
                // An empty "logged" column doubles as the mark of a known name. Setting "teleport"
                // must log an error and leave the table at 19 entries without it.
                QCOMPARE(c.features().contains(name), logged.isEmpty());
                QCOMPARE(c.features().value(name), result);
                break;
            case 2:
                QCOMPARE(c.isIceCandidateEnabled(name), result);
                break;
            case 3:
                c.setIceCandidateEnabled(name, false);
                QCOMPARE(c.iceCandidateTypes().size(), 4);
                QCOMPARE(c.iceCandidateTypes().contains(name), logged.isEmpty());
                QCOMPARE(c.iceCandidateTypes().value(name), result);
                break;
        }
        // The comparison below uses endsWith(), so whatever stands before "ERROR" on the line is
        // ignored, but nothing may be logged after it.
        const QByteArray log = AppLog::instance()->logContent();
        if (logged.isEmpty())
            QVERIFY(log.isEmpty());
        else
            QVERIFY2(log.endsWith("ERROR - calls::config - " + logged.toUtf8() + "\n"), log);
    }

    void mergeAndReplace()
    {
        CallsConfig c;
        // Merging overwrites known names and, unlike setFeature(), also adds unknown ones: 19
        // entries and one new name make 20, and names not mentioned keep their value.
        c.mergeFeatures({{"echoCancellation", false}, {"laterFeature", true}});
        QCOMPARE(c.features().size(), 20);
        QCOMPARE(c.getFeature("echoCancellation"), false);
        QCOMPARE(c.getFeature("laterFeature"), true);
        QCOMPARE(c.getFeature("autoGainControl"), true);

        // This setter replaces the whole table instead of merging: of the four types just "relay"
        // is left.
        c.setIceCandidateTypes({{"relay", false}});
        QCOMPARE(c.iceCandidateTypes().size(), 1);
        QCOMPARE(c.isIceCandidateEnabled("relay"), false);
    }

    // The rows pin the upper limits: 3 for the resolution and 4 for the layering pass, one more
    // fails. Each failing row breaks a single field, so neither check can hide behind the other.
    void isValid_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("layering");
        QTest::addColumn<bool>("valid");
        QTest::newRow("defaults") << 0 << 0 << true;
        QTest::newRow("highest") << 3 << 4 << true;
        QTest::newRow("resolution 4") << 4 << 0 << false;
        QTest::newRow("layering 5") << 0 << 5 << false;
    }
    void isValid()
    {
        QFETCH(int, resolution);
        QFETCH(int, layering);
        CallsConfig c;
        c.setCameraResolution(quint8(resolution));
        c.setVideoLayering(quint8(layering));
        // Setters store without checks.
        QCOMPARE(int(c.cameraResolution()), resolution);
        QTEST(c.isValid(), "valid");
    }

    // Accepted are the lower-case schemes turn, turns and stun, followed by a colon without
    // slashes and a host with a dot that is not its first character. Blanks and line breaks are
    // refused wherever they stand.
    void turnServerUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("turn") << "turn:turn.example.com" << true;
        QTest::newRow("turns with port") << "turns:turn.example.com:5349" << true;
        QTest::newRow("stun with port") << "stun:stun.example.org:3478" << true;
        QTest::newRow("ip address") << "turn:192.0.2.7:3478" << true;
        QTest::newRow("with transport") << "turn:a.example?transport=tcp" << true;
        QTest::newRow("no dot") << "turn:localhost" << false;
        QTest::newRow("dot first") << "turn:.example" << false;
        QTest::newRow("other scheme") << "http:example.com" << false;
        QTest::newRow("capitals") << "TURN:example.com" << false;
        QTest::newRow("blank inside") << "turn:exa mple.com" << false;
        QTest::newRow("blank at end") << "turn:example.com " << false;
        // A regular expression that ends in $ would accept this row, since $ also matches just
        // before a final line break.
        QTest::newRow("line break at end") << "turn:example.com\n" << false;
        QTest::newRow("slashes") << "turn://example.com" << false;
        QTest::newRow("empty") << "" << false;
    }
    void turnServerUrls()
    {
        QFETCH(QString, url);
        QTEST(crv::config::isTurnServerUrl(url), "accepted");
    }

    void turnConfig()
    {
        const TurnConfig empty;
        QVERIFY(empty.url().isNull());
        QVERIFY(empty.username().isNull());
        QVERIFY(empty.credential().isNull());

        const TurnConfig t("turn:t.example:3478", "user", "pw");
        QCOMPARE(t.url(), QStringLiteral("turn:t.example:3478"));
        QCOMPARE(t.username(), QStringLiteral("user"));
        QCOMPARE(t.credential(), QStringLiteral("pw"));
        const QSharedPointer<tl::calls::TL_turnConfig> tl = t.toTL();
        // QVERIFY leaves the function on failure, so the null check also guards the dereferences
        // that follow.
        QVERIFY(tl);
        // The type id is compared with a literal, so that a change of the TL type shows up here.
        QCOMPARE(tl->typeId(), 0xbf06ccd0u);
        QCOMPARE(text(tl->url), t.url());
        QCOMPARE(text(tl->username), t.username());
        QCOMPARE(text(tl->credential), t.credential());
    }

    void globalRecords()
    {
        CallsConfig c;
        c.setH264Enabled(true);
        crv::config::setCallsConfig(c);
        // Changing the local object after the store must have no effect on the stored record, so
        // setCallsConfig() has to keep a copy.
        c.setH264Enabled(false);
        QCOMPARE(crv::config::callsConfig().h264Enabled(), true);
        crv::config::setCustomTurnConfig(TurnConfig("stun:s.example", {}, {}));

        crv::config::resetConfiguration();
        QCOMPARE(crv::config::callsConfig().h264Enabled(), false);
        // Not reset at start.
        QCOMPARE(crv::config::customTurnConfig().url(), QStringLiteral("stun:s.example"));
    }

private:
    // Destroying the object deletes the folder; the pointer lets init() and cleanup() do this for
    // each run.
    std::unique_ptr<QTemporaryDir> dir_;
};

// Runs the tests on a QCoreApplication, without a display. The moc file is included below because
// the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestCallsConfig)
#include "tst_callsconfig.moc"
