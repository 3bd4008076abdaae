// The audio device module and the device manager on a machine without
// microphones (OpenAL Soft's null backend: one output, no capture).
#include <QTest>

#include "tests/voxalin/voxalinfixture.h"
#include "voxalin/src/audio_device_wrapper.h"
#include "voxalin/src/audio_level_monitor.h"
#include "voxalin/src/device_manager.h"
#include "voxalin/src/log.h"
#include "voxalin/src/openal_audio_device.h"
#include "voxalin/src/rtc_manager.h"

using namespace crv::voxalin;
using namespace voxtest;

// Checks what the audio code answers when it can play but has nothing to record from. The null
// driver is chosen before both tests run, because OpenAL Soft reads that variable when it first
// loads its drivers. The first test drives a device module of its own, the second asks the
// process-wide device manager.
class TestVoxalinNoMic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Before the first OpenAL call of the process.
        qputenv("ALSOFT_DRIVERS", "null");
        setLogCallback(&recordLog);
    }
    void cleanupTestCase()
    {
        destroyDeviceManager();
        // Neither test creates this manager itself, so it may not exist here; asking for the
        // existing one avoids creating it just to shut it down.
        if (RtcManagerImpl* manager = existingRtcManager())
            manager->shutdown();
        destroyRtcManager();
        setLogCallback(nullptr);
    }
    void testModeWithoutMicrophone();
    void managerReportsNoMicrophone();
};

void TestVoxalinNoMic::testModeWithoutMicrophone()
{
    // Declared before the module that gets its address, so it is destroyed after it.
    AudioLevelMonitor levels;
    rtc::scoped_refptr<AudioDeviceModuleWrapper> adm =
        AudioDeviceModuleWrapper::create(OpenAlAudioDevice::create(), &levels);
    QVERIFY(adm);
    QCOMPARE(adm->Init(), 0);
    QCOMPARE(adm->RecordingDevices(), int16_t(0));
    QVERIFY(adm->PlayoutDevices() > 0);
    // Starts as true, so the check below proves that the call wrote false.
    bool available = true;
    QCOMPARE(adm->RecordingIsAvailable(&available), 0);
    QVERIFY(!available);
    QCOMPARE(adm->InitRecording(), -1);
    QCOMPARE(adm->SetRecordingDevice(uint16_t(0)), -1);

    // Playout runs; recording is skipped.
    adm->setTestMode(true);
    QVERIFY(adm->Playing());
    QVERIFY(!adm->Recording());
    QVERIFY(!adm->RecordingIsInitialized());
    QCOMPARE(levels.recordingLevel(), 0.0f);
    adm->setTestMode(false);
    QVERIFY(!adm->Playing());
    adm->Terminate();
}

void TestVoxalinNoMic::managerReportsNoMicrophone()
{
    DeviceManagerImpl* devices = deviceManager();
    QVERIFY(!devices->hasAudioRecordingDevices());
    QVERIFY(devices->audioRecordingDevices()->empty());
    QVERIFY(devices->hasAudioPlayoutDevices());
    QVERIFY(!devices->setAudioRecordingDevice("Some Mic"));
    // The refused name is still kept as the chosen device.
    QCOMPARE(devices->recordingDevice(), std::string("Some Mic"));
    QCOMPARE(devices->recordingLevel(), 0.0f);
}

QTEST_GUILESS_MAIN(TestVoxalinNoMic)
#include "tst_voxalin_nomic.moc"
