/*
 * Feeds CallsAudioDetector from a simulated microphone and checks at which timer tick it reports
 * speech or silence. initTestCase() starts the rig, stores the tone microphone in the settings,
 * initialises the call library and switches the device test on, in that order; cleanupTestCase()
 * undoes this and stops the rig last. Each test builds its own detector and a TickLog, which
 * numbers the ticks and notes when each signal came.
 */
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "calls/callsaudiodetector.h"
#include "calls/callsmodule.h"
#include "calls/callstimings.h"
#include "config/callsconfig.h"
#include "config/globalconfig.h"
#include "tests/support/pulserig.h"

using namespace crv;
using calls::CallsAudioDetector;
using testsupport::PulseRig;

namespace {

// Storing the setting isn't enough while the library runs: updateAudioInputDevice() applies it.
// initTestCase() needs no such call, as it stores the device before the library starts.
void selectMicrophone(const QString& id)
{
    config::CallsConfig settings = config::callsConfig();
    settings.setAudioInputDevice(id);
    config::setCallsConfig(settings);
    calls::updateAudioInputDevice();
}

// Counts the detector's ticks and remembers at which tick each signal came.
struct TickLog {
    // The lambdas capture this, so the log must stay alive while the detector can tick. The tests
    // stop the detector before either goes out of scope.
    explicit TickLog(CallsAudioDetector& detector)
    {
        QTimer* timer = detector.findChild<QTimer*>();
        QVERIFY(timer);
        // Runs after the detector's own tick.
        QObject::connect(timer, &QTimer::timeout, &detector, [this] { ++ticks; });
        QObject::connect(&detector, &CallsAudioDetector::audioDetected, &detector,
                         [this](float level) {
                             // The signal comes from inside the detector's tick, before ticks is
                             // raised, hence the 1: a signal in the very first tick is noted as 1.
                             speech.append(ticks + 1);
                             levels.append(level);
                         });
        QObject::connect(&detector, &CallsAudioDetector::totalSilenceDetected, &detector,
                         [this] { silence.append(ticks + 1); });
    }
    int ticks = 0;
    QList<int> speech;
    QList<float> levels;
    QList<int> silence;
};

}  // namespace

// The detector over the library's device manager while the device test
// records a tone microphone or a silent one, at the real 50 ms tick.
class TestCallsAudioDetector : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void speechFromTheTwentyFirstTick();
    void stopStartsAnEmptyWindow();
    void silentMicrophone();

private:
    PulseRig rig_;
};

void TestCallsAudioDetector::initTestCase()
{
    QVERIFY2(rig_.start(), qPrintable(rig_.error()));
    QVERIFY2(rig_.addSpeaker("spk", "Speaker") >= 0, qPrintable(rig_.error()));
    QVERIFY2(rig_.addSpeaker("quiet", "Quiet Sink") >= 0, qPrintable(rig_.error()));
    QVERIFY2(rig_.addToneMicrophone("mic_a", "Mic A", 440, 0.5), qPrintable(rig_.error()));
    config::CallsConfig settings = config::callsConfig();
    settings.setAudioInputDevice(PulseRig::microphoneName("Mic A"));
    config::setCallsConfig(settings);
    QVERIFY(calls::initializeCallLibrary());
    voxalin::GetDeviceManager()->setAudioTestMode(true);
    // Waits until the tone really arrives, or the first windows would average silence.
    QTRY_VERIFY_WITH_TIMEOUT(voxalin::GetDeviceManager()->recordingLevel() > 0.3f, 10000);
    QCOMPARE(calls::callsTimings().audioDetectorTick, 50);
}

void TestCallsAudioDetector::cleanupTestCase()
{
    if (voxalin::IDeviceManager* devices = voxalin::GetDeviceManager())
        devices->setAudioTestMode(false);
    calls::cleanupCallLibrary();
    rig_.stop();
}

void TestCallsAudioDetector::speechFromTheTwentyFirstTick()
{
    CallsAudioDetector detector(nullptr, 1000, 20);
    TickLog log(detector);
    detector.start();
    // Runs past tick 22, so that more than one full window is seen.
    QTRY_VERIFY_WITH_TIMEOUT(log.ticks >= 24, 10000);
    detector.stop();
    QVERIFY(!log.speech.isEmpty());
    // 21 samples fill the 1000 ms window (21 x 50 > 1000): the tick after
    // them averages the 20 before its own sample.
    QCOMPARE(log.speech.first(), 22);
    QVERIFY2(log.levels.first() > 0.2f && log.levels.first() <= 1.0f,
             qPrintable(QString::number(log.levels.first())));
    // Every full window above the threshold reports.
    QCOMPARE(log.speech.size(), log.ticks - 21);
    QVERIFY(log.silence.isEmpty());
    // stop() also clears the average.
    QCOMPARE(detector.averageLevel(), 0.0f);
}

void TestCallsAudioDetector::stopStartsAnEmptyWindow()
{
    CallsAudioDetector detector(nullptr, 1000, 20);
    TickLog log(detector);
    detector.start();
    QTRY_VERIFY_WITH_TIMEOUT(!log.speech.isEmpty(), 10000);
    detector.stop();
    // The second run is numbered from 1 again. Samples left over from the first run would fill the
    // window early and report before tick 22.
    log.ticks = 0;
    log.speech.clear();
    detector.start();
    QTRY_VERIFY_WITH_TIMEOUT(!log.speech.isEmpty(), 10000);
    detector.stop();
    QCOMPARE(log.speech.first(), 22);
}

void TestCallsAudioDetector::silentMicrophone()
{
    // The monitor of a sink nobody plays to delivers digital silence.
    selectMicrophone(PulseRig::microphoneName("Quiet Sink"));
    CallsAudioDetector detector(nullptr, 1000, 20);
    TickLog log(detector);
    detector.start();
    QTRY_VERIFY_WITH_TIMEOUT(log.ticks >= 23, 10000);
    detector.stop();
    // Put back before the checks, since a failing check returns at once and would leave the silent
    // device selected.
    selectMicrophone(PulseRig::microphoneName("Mic A"));
    QVERIFY(log.speech.isEmpty());
    QVERIFY(!log.silence.isEmpty());
    QCOMPARE(log.silence.first(), 22);
    // Silence follows the same count as speech: one report for each tick from 22 on.
    QCOMPARE(log.silence.size(), log.ticks - 21);
}

QTEST_GUILESS_MAIN(TestCallsAudioDetector)
#include "tst_callsaudiodetector.moc"
