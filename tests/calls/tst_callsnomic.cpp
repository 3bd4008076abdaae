/*
 * Runs the call library on an audio backend with an output but no input, and checks what device
 * selection and the audio detector do there. The setup fixes the backend and a configured
 * microphone name before the library starts. The first test initialises the library, which then
 * stays up for the second until the cleanup shuts it down, so the order of the tests matters.
 */
#include <QMetaObject>
#include <QSignalSpy>
#include <QTest>

#include "calls/callsaudiodetector.h"
#include "calls/callsmodule.h"
#include "calls/callstimings.h"
#include "config/callsconfig.h"
#include "config/globalconfig.h"
#include "tests/support/logrecorder.h"

using namespace crv;
using calls::CallsAudioDetector;
using testsupport::LogRecorder;

// A machine without any capture device (OpenAL Soft's null backend: one
// output, no input).
class TestCallsNoMicrophone : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Before the first OpenAL call of the process.
        qputenv("ALSOFT_DRIVERS", "null");
        config::CallsConfig settings = config::callsConfig();
        // With a name configured, an empty log for input devices shows that the missing device
        // list decides, not an empty setting.
        settings.setAudioInputDevice(QStringLiteral("Mic B"));
        config::setCallsConfig(settings);
    }
    void cleanupTestCase() { calls::cleanupCallLibrary(); }
    void emptyListSelectsNothing();
    void silenceOnEveryTick();
};

void TestCallsNoMicrophone::emptyListSelectsNothing()
{
    LogRecorder log;
    QVERIFY(calls::initializeCallLibrary());
    QVERIFY(calls::audioInputDevices().isEmpty());
    QVERIFY(!calls::audioPlaybackDevices().isEmpty());
    QCOMPARE(log.count("audio input device"), 0);
    QCOMPARE(log.count("INFO - calls::module - calls:updateConfig() set audio playback device: "
                       "default\n"),
             1);
    // An explicit refresh takes the same path as the start: with no device listed it selects
    // nothing and logs nothing.
    calls::updateAudioInputDevice();
    QCOMPARE(log.count("audio input device"), 0);
}

void TestCallsNoMicrophone::silenceOnEveryTick()
{
    const qint32 saved = calls::callsTimings().audioDetectorTick;
    calls::callsTimings().audioDetectorTick = 5;
    CallsAudioDetector detector(nullptr, 1000, 20);
    QSignalSpy silence(&detector, &CallsAudioDetector::totalSilenceDetected);
    QSignalSpy speech(&detector, &CallsAudioDetector::audioDetected);
    detector.start();
    // The short tick has to last through start(); after that the shared record gets its old value
    // back for other users.
    calls::callsTimings().audioDetectorTick = saved;
    // Long before a 1000 ms window could fill.
    QTRY_VERIFY_WITH_TIMEOUT(silence.size() >= 5, 10000);
    detector.stop();
    QCOMPARE(speech.size(), 0);
    QCOMPARE(detector.averageLevel(), 0.0f);
    // Every tick reports, none takes a sample.
    silence.clear();
    // A direct invocation runs the slot before it returns, and no event loop runs in between, so
    // three calls must give exactly three signals.
    for (int i = 0; i < 3; ++i)
        QVERIFY(QMetaObject::invokeMethod(&detector, "tick", Qt::DirectConnection));
    QCOMPARE(silence.size(), 3);
}

QTEST_GUILESS_MAIN(TestCallsNoMicrophone)
#include "tst_callsnomic.moc"
