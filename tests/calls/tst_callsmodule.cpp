/*
 * Runs the calls module against a PulseAudio rig with two speakers and two tone microphones,
 * checking device selection, log lines, connection options and ICE candidate filtering. Much of
 * the checking goes through the log: a LogRecorder is created, a module call is made, and the
 * recorded lines are counted or compared. The tests share the rig, the process-wide calls settings
 * and the log level, and Qt Test runs the slots in declaration order. Startup must therefore come
 * before the microphone test, which relies on the device selected there. The table-driven tests
 * take their rows from the matching _data slot.
 */
#include <QMetaType>
#include <QTest>
#include <QThread>

#include <functional>

#include "calls/callsmodule.h"
#include "calls/callstimings.h"
#include "config/callsconfig.h"
#include "config/globalconfig.h"
#include "tests/support/logrecorder.h"
#include "tests/support/pulserig.h"

using namespace crv;
using testsupport::LogRecorder;
using testsupport::PulseRig;

namespace {

// Microphones are listed under the name the rig derives, not the plain one given to
// addToneMicrophone(), so settings and expected log lines must use this form. Speakers keep their
// plain names.
const QString kMicA = PulseRig::microphoneName(QStringLiteral("Mic A"));
const QString kMicB = PulseRig::microphoneName(QStringLiteral("Mic B"));

// Serves two purposes in connectionOptions(): the set of features to flip, and the exact order in
// which rtcConnectionOptions() is expected to read them. Reordering the entries breaks the second
// check even though the option values stay right.
const QStringList kFeatureOrder = {"screencastMouseCursorCapturing",
                                   "continualIceGathering",
                                   "echoCancellation",
                                   "autoGainControl",
                                   "noiseSuppression",
                                   "highpassFilter",
                                   "audioMirroring",
                                   "enableEncryptedRtpHeader",
                                   "enableGCMCryptoSuitesForSrtp",
                                   "sdpRemoveExperimentalExtensions",
                                   "sdpOfferAddRtpHdrextEncrypt",
                                   "desktopPeerVP9CodecPreference"};

// Runs `f` on a thread of its own and gives its answer.
bool onOtherThread(const std::function<bool()>& f)
{
    bool result = false;
    // The lambda captures locals by reference, which holds only because this function waits for
    // the thread before it returns.
    QThread* thread = QThread::create([&] { result = f(); });
    thread->start();
    // Blocks the caller until `f` is done, so `result` is complete when read and the thread object
    // is no longer running when deleted. `f` must not need the calling thread's event loop, or
    // this would never return.
    thread->wait();
    delete thread;
    return result;
}

// Changes some settings and keeps the rest: the current settings are copied, edited by `change`
// and stored back as a whole. Nothing is restored here, so a test that must not affect later ones
// saves the settings itself.
void applySettings(const std::function<void(config::CallsConfig&)>& change)
{
    config::CallsConfig settings = config::callsConfig();
    change(settings);
    config::setCallsConfig(settings);
}

}  // namespace

class TestCallsModule : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void timingDefaults();
    void startupSelectsConfiguredDevices();
    void absentAndRefusedMicrophone();
    void libraryLines_data();
    void libraryLines();
    void connectionOptions_data();
    void connectionOptions();
    void cameraPreset_data();
    void cameraPreset();
    void candidateFilter_data();
    void candidateFilter();
    void filterOffTheGuiThreadReadsASnapshot();
    void connectionsComeAndGo();

private:
    // One rig for the whole run: it is started in initTestCase() and its devices stay in place for
    // every test.
    PulseRig rig_;
};

// Sets up the devices before anything touches the call library, so that they can be found at
// startup. A failed check here makes Qt Test skip the test functions. addSpeaker() reports failure
// with a negative number, addToneMicrophone() with false.
void TestCallsModule::initTestCase()
{
    QVERIFY2(rig_.start(), qPrintable(rig_.error()));
    QVERIFY2(rig_.addSpeaker("spk_a", "Speaker A") >= 0, qPrintable(rig_.error()));
    QVERIFY2(rig_.addSpeaker("spk_b", "Speaker B") >= 0, qPrintable(rig_.error()));
    QVERIFY2(rig_.addToneMicrophone("mic_a", "Mic A", 440, 0.5), qPrintable(rig_.error()));
    QVERIFY2(rig_.addToneMicrophone("mic_b", "Mic B", 880, 0.25), qPrintable(rig_.error()));
}

void TestCallsModule::cleanupTestCase()
{
    // The library goes down first, while the audio server it was using is still running.
    calls::cleanupCallLibrary();
    rig_.stop();
}

// Checks a freshly built struct and the one callsTimings() hands out separately, so a change to
// either alone is noticed.
void TestCallsModule::timingDefaults()
{
    const calls::CallsTimings defaults;
    QCOMPARE(defaults.renegotiation, 5000);
    QCOMPARE(defaults.audioDetectorTick, 50);
    QCOMPARE(defaults.endFollowUp, 1000);
    QCOMPARE(defaults.durationTick, 500);
    QCOMPARE(defaults.ratingThreshold, 60000);
    QCOMPARE(calls::callsTimings().renegotiation, 5000);
    QCOMPARE(calls::callsTimings().audioDetectorTick, 50);
    QCOMPARE(calls::callsTimings().endFollowUp, 1000);
    QCOMPARE(calls::callsTimings().durationTick, 500);
    QCOMPARE(calls::callsTimings().ratingThreshold, 60000);
}

void TestCallsModule::startupSelectsConfiguredDevices()
{
    // The settings must be in place before initializeCallLibrary(), because the log lines checked
    // below are written as startup applies them.
    applySettings([](config::CallsConfig& s) {
        s.setAudioInputDevice(kMicB);
        s.setAudioPlaybackDevice(QStringLiteral("Speaker B"));
        s.setVideoCaptureDevice(QStringLiteral("Camera Gone"));
    });
    LogRecorder log;
    QVERIFY(calls::initializeCallLibrary());
    QCOMPARE(log.count("INFO - calls::module - calls:updateConfig() set audio input device: " +
                       kMicB + "\n"),
             1);
    QCOMPARE(log.count("INFO - calls::module - calls:updateConfig() set audio playback device: "
                       "Speaker B\n"),
             1);
    // No camera here: a configured one that is absent selects the default.
    QCOMPARE(log.count("INFO - calls::module - calls:updateConfig() set video capture device: "
                       "default\n"),
             1);
    // fromName() finds only types already registered under that name, so this shows that the
    // registration has happened by the end of startup.
    QVERIFY(QMetaType::fromName("crv::voxalin::DesktopCaptureSourceId").isValid());

    QVERIFY(!calls::hasVideoCaptureDevices());
    QVERIFY(calls::videoCaptureDevices().isEmpty());
    const QList<calls::PhoneDevice> mics = calls::audioInputDevices();
    // The extra parentheses are needed because the preprocessor would otherwise split the braced
    // list at its commas into several macro arguments.
    QVERIFY(mics.contains((calls::PhoneDevice{calls::AudioInput, kMicA, kMicA})));
    QVERIFY(mics.contains((calls::PhoneDevice{calls::AudioInput, kMicB, kMicB})));
    const QList<calls::PhoneDevice> speakers = calls::audioPlaybackDevices();
    QVERIFY(
        speakers.contains((calls::PhoneDevice{calls::AudioPlayback, "Speaker A", "Speaker A"})));
    // The same id and name with the other device type must not match, which shows that the type
    // takes part in the comparison.
    QVERIFY(!speakers.contains((calls::PhoneDevice{calls::AudioInput, "Speaker A", "Speaker A"})));
    QCOMPARE(calls::PhoneDevice().type, 0);
}

// Continues from the state startupSelectsConfiguredDevices() leaves behind, with Mic B in use.
// Going from a named microphone to the default fails once, and repeating the same request then
// succeeds.
void TestCallsModule::absentAndRefusedMicrophone()
{
    LogRecorder log;
    // An id that is not listed asks for the default; the library refuses to
    // switch from the microphone it has to an unnamed one.
    applySettings([](config::CallsConfig& s) { s.setAudioInputDevice(QStringLiteral("No Mic")); });
    calls::updateAudioInputDevice();
    QCOMPARE(log.count("ERROR - calls::module - calls:updateConfig() failed to set audio input "
                       "device: default\n"),
             1);
    // The default is now what the library holds: accepted.
    calls::updateAudioInputDevice();
    QCOMPARE(log.count("INFO - calls::module - calls:updateConfig() set audio input device: "
                       "default\n"),
             1);
    // At the normal level only the failure is written.
    applySettings([](config::CallsConfig& s) { s.setAudioInputDevice(kMicA); });
    AppLog::instance()->setLogLevel(LogNormal);
    log.clear();
    // Besides showing that success is silent at this level, this puts a named microphone back in
    // use. Without it the library would still hold the default, and the request for the empty id
    // below would be accepted instead of refused.
    calls::updateConfig();
    QCOMPARE(log.lines(), QStringList());
    applySettings([](config::CallsConfig& s) { s.setAudioInputDevice(QString()); });
    calls::updateAudioInputDevice();
    QCOMPARE(log.count("ERROR - calls::module - calls:updateConfig() failed to set audio input "
                       "device: default\n"),
             1);
    QCOMPARE(log.lines().size(), 1);
    // Later tests expect INFO lines, which are written only at the extended level.
    AppLog::instance()->setLogLevel(LogExtended);
}

void TestCallsModule::libraryLines_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("information") << 0 << QByteArray("  one two \n") << "INFO - voxalin - one two\n";
    QTest::newRow("warning") << 1 << QByteArray("w") << "WARN - voxalin - w\n";
    QTest::newRow("error") << 2 << QByteArray("e") << "ERROR - voxalin - e\n";
    QTest::newRow("other level") << 3 << QByteArray("c") << "CRITICAL - voxalin - c\n";
    // Anything outside 0 to 2, below as well as above, is written as CRITICAL.
    QTest::newRow("negative level") << -1 << QByteArray("n") << "CRITICAL - voxalin - n\n";
    QTest::newRow("null text") << 0 << QByteArray() << "INFO - voxalin - \n";
}

void TestCallsModule::libraryLines()
{
    QFETCH(int, level);
    QFETCH(QByteArray, text);
    QFETCH(QString, line);
    // constData() of a null QByteArray still points to an empty string, so the null pointer has to
    // be passed explicitly to exercise that case.
    const char* raw = text.isNull() ? nullptr : text.constData();
    LogRecorder log;
    calls::voxalinLogCallback(level, raw);
    QCOMPARE(log.lines().size(), 1);
    // Only the end of the line is compared, leaving out whatever the log puts before the level. In
    // the "information" row the blanks and newline around the text are trimmed, and the log adds
    // its own single newline.
    QVERIFY2(log.lines().first().endsWith(line), qPrintable(log.lines().first()));
    // Dropped at the normal level.
    AppLog::instance()->setLogLevel(LogNormal);
    // Holds for every row, errors included: unlike the module's own failures, library lines do not
    // appear at the normal level.
    calls::voxalinLogCallback(level, raw);
    // Restored before the last check, so that a failure there cannot leave the level lowered for
    // the following rows.
    AppLog::instance()->setLogLevel(LogExtended);
    QCOMPARE(log.lines().size(), 1);
}

void TestCallsModule::connectionOptions_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("layeringSetting");
    QTest::addColumn<bool>("flipped");
    // Expected layering by setting, for settings 0 to 5 and then 200. Setting 0 gives 3, settings
    // 1 to 4 give one less than themselves, and 5 and 200 fall back to 0.
    const int layeringResult[] = {3, 0, 1, 2, 3, 0, 0};
    QTest::addColumn<int>("layering");
    // Builds 8 x 7 x 2 = 112 rows. Flag values 0 to 7 cover each combination of the three lowest
    // bits.
    for (int flags = 0; flags < 8; ++flags) {
        for (int setting = 0; setting < 7; ++setting) {
            for (bool flipped : {false, true}) {
                // Without the Layering flag the setting is ignored: setting 3 gives 2 with the
                // flag and 0 without it.
                const int expected = (flags & calls::Layering) ? layeringResult[setting] : 0;
                QTest::addRow("flags %d layering %d%s", flags, setting == 6 ? 200 : setting,
                              flipped ? " flipped" : "")
                    << flags << (setting == 6 ? 200 : setting) << flipped << expected;
            }
        }
    }
}

void TestCallsModule::connectionOptions()
{
    QFETCH(int, flags);
    QFETCH(int, layeringSetting);
    QFETCH(bool, flipped);
    QFETCH(int, layering);
    // A local settings object passed in directly, so the shared settings are neither read nor
    // changed by this test.
    config::CallsConfig settings;
    settings.setVideoLayering(quint8(layeringSetting));
    if (flipped) {
        for (const QString& key : kFeatureOrder)
            settings.setFeature(key, !settings.getFeature(key));
    }
    QStringList read;
    const voxalin::RtcConnectionOptions o = calls::rtcConnectionOptions(flags, settings, &read);
    // In an unflipped row a feature has its default value. Ten of the twelve are on by default and
    // are compared with `on`; desktopPeerVP9CodecPreference and enableEncryptedRtpHeader are off
    // by default and are compared with `!on`.
    const bool on = !flipped;
    QCOMPARE(o.cameraPreset, 0);
    QCOMPARE(o.videoLayering, layering);
    QCOMPARE(o.cameraFps, 25);
    QCOMPARE(o.desktopFps, 5);
    QCOMPARE(o.multiStream, (flags & calls::Conference) != 0);
    QCOMPARE(o.screencastMouseCursorCapturing, on);
    QCOMPARE(o.desktopPeerVP9CodecPreference, !on);
    QCOMPARE(o.continualIceGathering, on);
    // Broadcast forces this off whatever the feature says. In flipped rows the value would be
    // false anyway, so there only the list of features read shows that the switch was forced.
    QCOMPARE(o.echoCancellation, (flags & calls::Broadcast) ? false : on);
    QCOMPARE(o.autoGainControl, on);
    QCOMPARE(o.noiseSuppression, on);
    QCOMPARE(o.highpassFilter, on);
    QCOMPARE(o.audioMirroring, on);
    QCOMPARE(o.enableEncryptedRtpHeader, !on);
    QCOMPARE(o.enableGCMCryptoSuitesForSrtp, on);
    QCOMPARE(o.sdpRemoveExperimentalExtensions, on);
    QCOMPARE(o.sdpOfferAddRtpHdrextEncrypt, (flags & calls::Conference) ? false : on);

    // The features are read in their fixed order; a forced switch does not
    // read its own.
    QStringList expected = kFeatureOrder;
    if (flags & calls::Broadcast)
        expected.removeOne("echoCancellation");
    if (flags & calls::Conference)
        expected.removeOne("sdpOfferAddRtpHdrextEncrypt");
    QCOMPARE(read, expected);
}

void TestCallsModule::cameraPreset_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("preset");
    QTest::newRow("auto") << 0 << 0;
    QTest::newRow("VGA") << 1 << 1;
    QTest::newRow("HD") << 2 << 2;
    QTest::newRow("Full HD") << 3 << 3;
    QTest::newRow("unknown") << 4 << 0;
}

void TestCallsModule::cameraPreset()
{
    QFETCH(int, resolution);
    QFETCH(int, preset);
    config::CallsConfig settings;
    settings.setCameraResolution(quint8(resolution));
    // Flags 0 and no list for the features read, as the third argument is optional. An unknown
    // resolution such as 4 gives the automatic preset 0.
    QCOMPARE(calls::rtcConnectionOptions(0, settings).cameraPreset, preset);
}

void TestCallsModule::candidateFilter_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<bool>("udp");
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<bool>("relay");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QString>("line");
    const QString host = QStringLiteral("candidate:1 1 udp 2122260223 10.0.0.1 5000 typ host");
    QTest::newRow("host") << host << true << true << true << true << QString();
    // Too few parts: the candidate is reported but let through, even with UDP, TCP and relay all
    // off.
    QTest::newRow("seven parts")
        << "candidate:1 1 udp 2122260223 10.0.0.1 5000 typ" << false << false << false << true
        << "ERROR - calls::module - filterIceCandidate() unknown format: candidate:1 1 udp "
           "2122260223 10.0.0.1 5000 typ\n";
    // Eight parts, but nothing follows "typ", so there is no type to check; it is logged and
    // passes. With no "typ" at all, as in the next row, it passes silently.
    QTest::newRow("typ last")
        << "candidate:1 1 udp 2122260223 10.0.0.1 5000 x typ" << true << true << true << true
        << "ERROR - calls::module - filterIceCandidate() unable to find 'typ' token: "
           "candidate:1 1 udp 2122260223 10.0.0.1 5000 x typ\n";
    QTest::newRow("no typ") << "candidate:1 1 udp 2122260223 10.0.0.1 5000 a b" << true << true
                            << true << true << QString();
    QTest::newRow("udp off") << host << false << true << true << false << QString();
    // The protocol is matched by case: "UDP" counts as neither udp nor tcp, so the disabled
    // switches do not stop it.
    QTest::newRow("udp off, capitals") << "candidate:1 1 UDP 2122260223 10.0.0.1 5000 typ host"
                                       << false << false << true << true << QString();
    QTest::newRow("tcp off") << "candidate:1 1 tcp 1518280447 10.0.0.1 9 typ host tcptype active"
                             << true << false << true << false << QString();
    QTest::newRow("tcp off, udp candidate") << host << true << false << true << true << QString();
    // The empty part between the blanks counts, making eight parts, and the UDP switch then
    // rejects the candidate. Were it skipped, seven parts would remain and the candidate would
    // pass with an "unknown format" line.
    QTest::newRow("two blanks make an empty part")
        << "candidate:1 1 udp 2122260223 10.0.0.1  typ host" << false << true << true << false
        << QString();
    QTest::newRow("relay off") << "candidate:2 1 udp 41885439 10.0.0.9 3478 typ relay raddr x"
                               << true << true << false << false << QString();
    // In contrast to a malformed candidate, a well-formed one with an unknown type is rejected,
    // and the line comes from the config code rather than the module.
    QTest::newRow("unknown type")
        << "candidate:1 1 udp 2122260223 10.0.0.1 5000 typ weird" << true << true << true << false
        << "ERROR - calls::config - isIceCandidateEnabled() unknown type => weird\n";
}

void TestCallsModule::candidateFilter()
{
    QFETCH(QString, candidate);
    QFETCH(bool, udp);
    QFETCH(bool, tcp);
    QFETCH(bool, relay);
    QFETCH(bool, passes);
    QFETCH(QString, line);
    const config::CallsConfig saved = config::callsConfig();
    // Each row sets all three switches, so its result does not depend on the row before it.
    applySettings([&](config::CallsConfig& s) {
        s.setUdpEnabled(udp);
        s.setTcpEnabled(tcp);
        s.setIceCandidateEnabled(QStringLiteral("relay"), relay);
    });
    LogRecorder log;
    QCOMPARE(calls::filterIceCandidate(candidate), passes);
    config::setCallsConfig(saved);
    if (line.isEmpty()) {
        QCOMPARE(log.lines(), QStringList());
    } else {
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(log.lines().first().endsWith(line), qPrintable(log.lines().first()));
    }
}

void TestCallsModule::filterOffTheGuiThreadReadsASnapshot()
{
    const config::CallsConfig saved = config::callsConfig();
    const QString host = QStringLiteral("candidate:1 1 udp 2122260223 10.0.0.1 5000 typ host");
    applySettings([](config::CallsConfig& s) { s.setUdpEnabled(false); });
    // Also refreshes the snapshot: the call on the main thread reads the current settings, and the
    // other thread then answers from what was read. Without this call the next check would see
    // older settings.
    QVERIFY(!calls::filterIceCandidate(host));
    QVERIFY(!onOtherThread([&] { return calls::filterIceCandidate(host); }));
    // A change is seen off the GUI thread once the GUI thread has read it.
    applySettings([](config::CallsConfig& s) { s.setUdpEnabled(true); });
    // Still rejected, although UDP is already enabled: storing the settings does not update the
    // snapshot, and a call from another thread does not either.
    QVERIFY(!onOtherThread([&] { return calls::filterIceCandidate(host); }));
    QVERIFY(calls::filterIceCandidate(host));
    QVERIFY(onOtherThread([&] { return calls::filterIceCandidate(host); }));
    config::setCallsConfig(saved);
}

void TestCallsModule::connectionsComeAndGo()
{
    // A receiver that ignores every event, needed only because a connection takes one. Both
    // connections share the single object, which lives on the stack and therefore has to outlast
    // them; they are released before the function ends.
    class NoEvents : public voxalin::IRtcConnectionEvents {
    public:
        void OnOfferReady(const std::string&) override {}
        void OnAnswerReady(const std::string&) override {}
        void OnIceCandidateReady(int32_t, const std::string&, const std::string&) override {}
        void OnRendererChanged(voxalin::VideoRendererPtr, voxalin::VideoRendererType) override {}
        void OnConnected() override {}
        void OnDisconnected() override {}
        void OnError(const std::string&) override {}
        void OnIceFailed() override {}
        void OnRenegotiationNeeded() override {}
        void OnClosed() override {}
        void OnStatsReport(const std::string&) override {}
        void OnVideoFrame(const voxalin::VideoFrameData&) override {}
        void OnEncodedVideoFrame(const voxalin::EncodedVideoFrame&) override {}
        void OnEncodedAudioData(const voxalin::EncodedAudioData&) override {}
    } events;
    voxalin::IRtcConnection* first = calls::rtcCreateConnection(&events, calls::Conference);
    voxalin::IRtcConnection* second = calls::rtcCreateConnection(&events, 0);
    QVERIFY(first);
    QVERIFY(second);
    QVERIFY(first != second);
    calls::rtcReleaseConnection(first);
    calls::rtcReleaseConnection(second);
    // Releasing a null connection must be accepted and do no harm.
    calls::rtcReleaseConnection(nullptr);
}

// Runs with a QCoreApplication, so no display is needed, and the main thread plays the part of the
// GUI thread. The .moc include has to follow because the Q_OBJECT class is declared in a source
// file, not a header.
QTEST_GUILESS_MAIN(TestCallsModule)
#include "tst_callsmodule.moc"
