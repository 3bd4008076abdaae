// The device manager over the real audio device module and a private sound
// server with two speakers and two tone microphones.
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "modules/audio_device/include/fake_audio_device.h"
#include "rtc_base/logging.h"
#include "rtc_base/ssl_adapter.h"
#include "tests/support/pulserig.h"
#include "tests/voxalin/audiotestkit.h"
#include "tests/voxalin/voxalinfixture.h"
#include "voxalin/src/device_manager.h"
#include "voxalin/src/log.h"
#include "voxalin/src/rtc_manager.h"

using namespace crv::voxalin;
using namespace voxtest;
using testsupport::PulseRig;
using testsupport::tonePower;

namespace {

// Sample counts in the tests are fractions of this rate: kRate / 2 is 24000 frames or half a
// second, kRate / 4 is 12000, and kRate / 10 is 4800 or 100 ms.
constexpr int kRate = 48000;
// Built during static initialisation, before the rig is started, so the name has to follow from
// the label alone.
const std::string kMicA = PulseRig::microphoneName("Mic A").toStdString();
const std::string kMicB = PulseRig::microphoneName("Mic B").toStdString();

// Both halves of a pair must match exactly; the id comes first and the display name second.
bool listed(const DeviceList& list, const std::string& id, const std::string& name)
{
    return std::find(list->begin(), list->end(), std::make_pair(id, name)) != list->end();
}

// Keeps the microphone blocks that reach the level monitor.
class MicrophoneSink : public AudioDataSink {
public:
    void onAudioData(int kind, const void* data, size_t samplesPerChannel, size_t, size_t channels,
                     uint32_t) override
    {
        // Other kinds and multi-channel blocks are dropped, so samples_ stays one mono stream and
        // samplesPerChannel is also the number of values to copy.
        if (kind != 0 || channels != 1)
            return;
        // The block is copied under the lock because the test polls size() and power() while audio
        // keeps arriving.
        std::lock_guard lock(mutex_);
        const auto* p = static_cast<const int16_t*>(data);
        samples_.insert(samples_.end(), p, p + samplesPerChannel);
    }
    size_t size()
    {
        std::lock_guard lock(mutex_);
        return samples_.size();
    }
    // Power at `frequency` of the last `frames` samples.
    double power(double frequency, qsizetype frames)
    {
        std::lock_guard lock(mutex_);
        // Too few samples give 0, which fails a "greater than" check but would satisfy a "less
        // than" one. Wait for enough samples before testing that a tone is absent.
        if (qsizetype(samples_.size()) < frames)
            return 0;
        // Only the newest samples count: with 60000 stored and 12000 asked for, reading starts at
        // sample 48000.
        return tonePower(samples_.data() + samples_.size() - size_t(frames), frames, 1, 0,
                         frequency, kRate);
    }

private:
    std::mutex mutex_;
    std::vector<int16_t> samples_;
};

struct TableDevice {
    std::string name;
    std::string guid;
    // Defaults to false so that a table row needs only a name and a guid.
    bool fails = false;
};

// WebRTC's fake module answering its device queries from a table.
class TableModule : public webrtc::FakeAudioDeviceModule {
public:
    explicit TableModule(std::vector<TableDevice> devices) : devices_(std::move(devices)) {}
    // Failing entries are counted too, so a caller is led to query their index and has to cope
    // with the -1.
    int16_t PlayoutDevices() override { return int16_t(devices_.size()); }
    int32_t PlayoutDeviceName(uint16_t index, char name[webrtc::kAdmMaxDeviceNameSize],
                              char guid[webrtc::kAdmMaxGuidSize]) override
    {
        if (index >= devices_.size() || devices_[index].fails)
            return -1;
        // snprintf cuts a long name to the buffer and still ends it with a zero byte.
        std::snprintf(name, webrtc::kAdmMaxDeviceNameSize, "%s", devices_[index].name.c_str());
        std::snprintf(guid, webrtc::kAdmMaxGuidSize, "%s", devices_[index].guid.c_str());
        return 0;
    }

private:
    std::vector<TableDevice> devices_;
};

// The recording is interleaved stereo, so a frame is two values. With 19200 values there are 9600
// frames, and asking for the last 4800 starts at value 9600. Returns 0 until that many frames
// exist, which lets callers poll it.
double monitorPower(testsupport::MonitorRecording& monitor, double frequency, qsizetype frames)
{
    const std::vector<int16_t>& s = monitor.samples();
    const qsizetype total = qsizetype(s.size()) / 2;
    if (total < frames)
        return 0;
    return tonePower(s.data() + (total - frames) * 2, frames, 2, 0, frequency, kRate);
}

}  // namespace

// Qt Test runs the slots in the order declared here, and they share one device manager, so stored
// ids and the module carry over. nothingBeforeTheModule() must stay ahead of the first slot that
// creates the module, and a new slot should leave test mode off.
class TestVoxalinDevices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void listAndFind_data();
    void listAndFind();
    void nothingBeforeTheModule();
    void listsDevicesByName();
    void sameMicrophoneTwice();
    void switchWhilePlayingAndRecording();
    void unknownAndEmptyIds();
    void stoppedModuleStaysStopped();
    void nextConnectionAppliesStoredId();
    void lostDevicesFallBack();

private:
    // Looks the module up afresh on each call and does not create one, so the result is null until
    // a device query has made it.
    rtc::scoped_refptr<AudioDeviceModuleWrapper> module()
    {
        return rtcManager()->currentAudioDeviceModule();
    }
    // Plays one second of `frequency` and checks it reaches `sink` only.
    void checkSpeaker(const QString& sink, const QString& silent);

    PulseRig rig_;
};

void TestVoxalinDevices::initTestCase()
{
    setLogCallback(&recordLog);
    QVERIFY(rtc::InitializeSSL());
    rtc::LogMessage::LogToDebug(rtc::LS_NONE);
    // The private server and its devices come up before any test asks the device manager for a
    // module, since the module has to find them there.
    QVERIFY2(rig_.start(), qPrintable(rig_.error()));
    QVERIFY2(rig_.addSpeaker("spk_a", "Speaker A") >= 0, qPrintable(rig_.error()));
    QVERIFY2(rig_.addSpeaker("spk_b", "Speaker B") >= 0, qPrintable(rig_.error()));
    // The two frequencies tell from the samples alone which microphone is recorded. Mic B has half
    // the amplitude and so a quarter of the power, hence the lower threshold for 880 Hz later on.
    QVERIFY2(rig_.addToneMicrophone("mic_a", "Mic A", 440, 0.5), qPrintable(rig_.error()));
    QVERIFY2(rig_.addToneMicrophone("mic_b", "Mic B", 880, 0.25), qPrintable(rig_.error()));
}

void TestVoxalinDevices::cleanupTestCase()
{
    destroyDeviceManager();
    // The pointer may be null, so shutdown() runs only on a manager that was really made.
    if (RtcManagerImpl* manager = existingRtcManager())
        manager->shutdown();
    destroyRtcManager();
    rtc::CleanupSSL();
    // The server stops only after both managers are gone, so they never lose it while still in
    // use. The log callback goes last and still receives what the teardown logs.
    rig_.stop();
    setLogCallback(nullptr);
}

using IdList = std::vector<std::string>;

// Each row gives the module's table, the ids expected in list order, the id to search for and the
// index expected, with -1 for not found.
void TestVoxalinDevices::listAndFind_data()
{
    QTest::addColumn<std::vector<TableDevice>>("devices");
    QTest::addColumn<IdList>("ids");
    QTest::addColumn<std::string>("wanted");
    QTest::addColumn<int>("index");
    // "Plain" has no guid, so its name stands in as the id; it is second in the table and is found
    // at index 1.
    QTest::newRow("guid-less device: its name is its id")
        << std::vector<TableDevice>{{"Desk", "guid-1"}, {"Plain", ""}} << IdList{"guid-1", "Plain"}
        << std::string("Plain") << 1;
    QTest::newRow("by guid, not by name") << std::vector<TableDevice>{{"Desk", "guid-1"}}
                                          << IdList{"guid-1"} << std::string("Desk") << -1;
    QTest::newRow("duplicates: the lower index wins")
        << std::vector<TableDevice>{{"One", "same"}, {"Two", "same"}} << IdList{"same", "same"}
        << std::string("same") << 0;
    // The third value sets `fails`, so index 0 answers -1. Only "here" is listed, and the search
    // for "gone" gives -1 although the table contains that guid.
    QTest::newRow("failed name query left out")
        << std::vector<TableDevice>{{"Gone", "gone", true}, {"Here", "here"}} << IdList{"here"}
        << std::string("gone") << -1;
    QTest::newRow("empty name and guid kept")
        << std::vector<TableDevice>{{"", ""}} << IdList{""} << std::string("x") << -1;
    QTest::newRow("no devices") << std::vector<TableDevice>{} << IdList{} << std::string("x") << -1;
}

void TestVoxalinDevices::listAndFind()
{
    QFETCH(std::vector<TableDevice>, devices);
    QFETCH(IdList, ids);
    QFETCH(std::string, wanted);
    QFETCH(int, index);
    TableModule module(devices);
    // `false` selects the playout side, the one the table answers for.
    const DeviceList list = listAudioDevices(&module, false);
    IdList listed;
    for (const auto& entry : *list)
        listed.push_back(entry.first);
    QCOMPARE(listed, ids);
    QCOMPARE(findAudioDevice(&module, false, wanted), index);
    // Without a module the list is empty but still a valid pointer, so callers may dereference it
    // unchecked.
    QVERIFY(listAudioDevices(nullptr, false)->empty());
}

void TestVoxalinDevices::nothingBeforeTheModule()
{
    DeviceManagerImpl* devices = deviceManager();
    QCOMPARE(devices->recordingLevel(), 0.0f);
    QCOMPARE(devices->playoutLevel(), 0.0f);
    devices->setAudioTestMode(true);
    const std::vector<int16_t> sound = stereoTone(4410, 1000, 44100, 0.5);
    // The size is passed in bytes: 4410 stereo frames are 8820 values of two bytes, so 17640.
    devices->playTestSound(sound.data(), int32_t(sound.size() * 2));
    QVERIFY(!module());
    QVERIFY(!rtcManager()->currentLevelMonitor());
    // An empty id needs no module either.
    QVERIFY(!devices->applyPlayoutDevice(""));
    // Checked again because the call above must fail without creating a module on the way.
    QVERIFY(!module());
}

void TestVoxalinDevices::listsDevicesByName()
{
    DeviceManagerImpl* devices = deviceManager();
    // These queries bring the module into being: it was null at the end of the previous slot and
    // is there two lines below.
    QVERIFY(devices->hasAudioPlayoutDevices());
    QVERIFY(devices->hasAudioRecordingDevices());
    QVERIFY(module());
    const DeviceList speakers = devices->audioPlayoutDevices();
    QVERIFY(listed(speakers, "Speaker A", "Speaker A"));
    QVERIFY(listed(speakers, "Speaker B", "Speaker B"));
    const DeviceList mics = devices->audioRecordingDevices();
    QVERIFY(listed(mics, kMicA, kMicA));
    QVERIFY(listed(mics, kMicB, kMicB));
    // The speakers' monitors are capture devices too; no speaker is a mic.
    QVERIFY(!listed(mics, "Speaker A", "Speaker A"));

    QVERIFY(devices->setAudioPlayoutDevice("Speaker B"));
    QCOMPARE(devices->playoutDevice(), std::string("Speaker B"));
    QVERIFY(devices->setAudioRecordingDevice(kMicB));
    QCOMPARE(devices->recordingDevice(), kMicB);
}

void TestVoxalinDevices::sameMicrophoneTwice()
{
    DeviceManagerImpl* devices = deviceManager();
    QVERIFY(devices->setAudioRecordingDevice(kMicA));
    devices->setAudioTestMode(true);
    QVERIFY(module()->Recording());
    // Meters fill only as blocks arrive, so the level is awaited. The tone's amplitude of 0.5 lies
    // above the 0.4 limit.
    QTRY_VERIFY_WITH_TIMEOUT(devices->recordingLevel() > 0.4f, 5000);
    // Nothing is done: the module keeps recording and the meter is not reset.
    QVERIFY(devices->setAudioRecordingDevice(kMicA));
    QVERIFY(module()->Recording());
    QVERIFY(devices->recordingLevel() > 0.4f);
    // A switch attempt resets the meters.
    QVERIFY(devices->applyRecordingDevice(kMicA));
    // Unlike the setter, applyRecordingDevice() does not skip an id that is already stored. The
    // zero is read at once, since new blocks raise the meter again.
    QCOMPARE(devices->recordingLevel(), 0.0f);
    QVERIFY(module()->Recording());
    QTRY_VERIFY_WITH_TIMEOUT(devices->recordingLevel() > 0.4f, 5000);
    devices->setAudioTestMode(false);
}

// Needs test mode on and `sink` already chosen as the playout device. Both monitors record before
// the sound starts, so the silent one also covers the moment playback begins.
void TestVoxalinDevices::checkSpeaker(const QString& sink, const QString& silent)
{
    DeviceManagerImpl* devices = deviceManager();
    auto heard = rig_.recordMonitor(sink);
    auto quiet = rig_.recordMonitor(silent);
    QVERIFY(heard->started() && quiet->started());
    const std::vector<int16_t> sound = stereoTone(44100, 1000, 44100, 0.5);
    devices->playTestSound(sound.data(), int32_t(sound.size() * 2));
    QTRY_VERIFY_WITH_TIMEOUT(devices->playoutLevel() > 0.4f, 5000);
    QVERIFY(heard->waitForFrames(kRate / 2, 5000));
    // Looks at the newest 4800 frames, so it passes once the tone fills the last 100 ms, whatever
    // silence was recorded earlier.
    QTRY_VERIFY_WITH_TIMEOUT(monitorPower(*heard, 1000, kRate / 10) > 0.03, 5000);
    // The quiet recording has to catch up to within 100 ms of the other before it is judged: if
    // 48000 frames were heard, at least 43200 are needed. Otherwise an empty recording would pass
    // as silence.
    QVERIFY(quiet->waitForFrames(heard->frames() - kRate / 10, 5000));
    QCOMPARE(testsupport::peakOf(quiet->samples().data(), qsizetype(quiet->samples().size())), 0);
}

void TestVoxalinDevices::switchWhilePlayingAndRecording()
{
    DeviceManagerImpl* devices = deviceManager();
    QVERIFY(devices->setAudioPlayoutDevice("Speaker A"));
    QVERIFY(devices->setAudioRecordingDevice(kMicA));
    devices->setAudioTestMode(true);
    MicrophoneSink sink;
    AudioLevelMonitor* levels = rtcManager()->currentLevelMonitor();
    // The monitor is given a pointer to a local object, so the sink has to be removed before this
    // function returns.
    levels->addSink(&sink);
    checkSpeaker("spk_a", "spk_b");

    QVERIFY(devices->setAudioPlayoutDevice("Speaker B"));
    // Both directions are checked straight after the call, with no wait: the switch itself must
    // have restarted playout and left recording running.
    QVERIFY(module()->Playing());
    QVERIFY(module()->Recording());
    checkSpeaker("spk_b", "spk_a");

    // The microphone switches too, and both directions keep running.
    QVERIFY(sink.power(440, kRate / 4) > 0.03);
    QVERIFY(devices->setAudioRecordingDevice(kMicB));
    QVERIFY(module()->Playing());
    QVERIFY(module()->Recording());
    // Taken after the switch so that old blocks cannot count. If it is 100000, the wait ends at
    // 124000 or more, and the last 12000 samples examined come from well after the switch.
    const size_t from = sink.size();
    QTRY_VERIFY_WITH_TIMEOUT(sink.size() >= from + kRate / 2, 5000);
    QVERIFY(sink.power(880, kRate / 4) > 0.01);
    QVERIFY(sink.power(440, kRate / 4) < 0.0001);
    levels->removeSink(&sink);
    devices->setAudioTestMode(false);
    QVERIFY(!module()->Playing());
}

void TestVoxalinDevices::unknownAndEmptyIds()
{
    DeviceManagerImpl* devices = deviceManager();
    QVERIFY(devices->setAudioRecordingDevice(kMicA));
    devices->setAudioTestMode(true);
    QTRY_VERIFY_WITH_TIMEOUT(devices->recordingLevel() > 0.4f, 5000);
    // Not found: stored, false, the meters reset, the module keeps its device.
    QVERIFY(!devices->setAudioRecordingDevice("No Such Mic"));
    QCOMPARE(devices->recordingDevice(), std::string("No Such Mic"));
    QCOMPARE(devices->recordingLevel(), 0.0f);
    QVERIFY(module()->Recording());
    QTRY_VERIFY_WITH_TIMEOUT(devices->recordingLevel() > 0.4f, 5000);
    // Names are matched byte for byte.
    QVERIFY(!devices->setAudioPlayoutDevice("speaker a"));
    // An empty id names no device, so applying it fails, yet it is stored like any other id.
    QVERIFY(!devices->setAudioPlayoutDevice(""));
    QCOMPARE(devices->playoutDevice(), std::string());
    // Now the empty id equals the stored one, so the call returns true without trying to switch.
    QVERIFY(devices->setAudioPlayoutDevice(""));
    devices->setAudioTestMode(false);
}

// Both ids differ from those the previous slot stored, so neither call ends early as unchanged.
// Choosing a device while idle must not even initialise a direction.
void TestVoxalinDevices::stoppedModuleStaysStopped()
{
    DeviceManagerImpl* devices = deviceManager();
    QVERIFY(!module()->Playing());
    QVERIFY(devices->setAudioPlayoutDevice("Speaker A"));
    QVERIFY(devices->setAudioRecordingDevice(kMicB));
    QVERIFY(!module()->Playing());
    QVERIFY(!module()->PlayoutIsInitialized());
    QVERIFY(!module()->Recording());
    QVERIFY(!module()->RecordingIsInitialized());
}

void TestVoxalinDevices::nextConnectionAppliesStoredId()
{
    DeviceManagerImpl* devices = deviceManager();
    // The speaker does not exist yet, so the id is only stored. Nothing selects it again after it
    // is added; a later step has to apply the stored id.
    QVERIFY(!devices->setAudioPlayoutDevice("Speaker Late"));
    QVERIFY2(rig_.addSpeaker("spk_late", "Speaker Late") >= 0, qPrintable(rig_.error()));

    RecordingEvents events;
    RtcConnectionOptions options;
    IRtcConnection* connection = rtcManager()->createConnection(&events, options);
    connection->createPeerConnection(SendAudio);
    // The empty task returns only after the tasks queued before it on the signalling thread have
    // run.
    rtcManager()->signalingThread()->BlockingCall([] {});

    devices->setAudioTestMode(true);
    checkSpeaker("spk_late", "spk_a");
    devices->setAudioTestMode(false);
    rtcManager()->releaseConnection(connection);
    // Lets work already queued on that thread finish while `events` still exists.
    rtcManager()->signalingThread()->BlockingCall([] {});
}

void TestVoxalinDevices::lostDevicesFallBack()
{
    DeviceManagerImpl* devices = deviceManager();
    const int gone = rig_.addSpeaker("spk_gone", "Speaker Gone");
    QVERIFY2(gone >= 0, qPrintable(rig_.error()));
    const std::string goneMonitor = PulseRig::microphoneName("Speaker Gone").toStdString();
    QVERIFY(devices->setAudioPlayoutDevice("Speaker Gone"));
    // Recording from the speaker's own monitor ties both directions to one server module, so a
    // single unload takes both devices away.
    QVERIFY(devices->setAudioRecordingDevice(goneMonitor));
    devices->setAudioTestMode(true);
    QVERIFY(module()->Playing());
    QVERIFY(module()->Recording());
    MicrophoneSink sink;
    AudioLevelMonitor* levels = rtcManager()->currentLevelMonitor();
    levels->addSink(&sink);
    // Taken off again however the test ends.
    struct Unhook {
        AudioLevelMonitor* levels;
        AudioDataSink* sink;
        // `unhook` is declared after `sink` and so is destroyed before it, also when a failed
        // QVERIFY returns early.
        ~Unhook() { levels->removeSink(sink); }
    } unhook{levels, &sink};

    // Both directions stop with their device.
    QVERIFY(rig_.unloadModule(gone));
    QTRY_VERIFY_WITH_TIMEOUT(!module()->Playing() && !module()->Recording(), 5000);

    // Choosing other devices runs them again there.
    QVERIFY(devices->setAudioPlayoutDevice("Speaker A"));
    // Test mode is still on, so choosing a device starts playout again although the module had
    // stopped. In stoppedModuleStaysStopped() the same call leaves it idle.
    QVERIFY(module()->Playing());
    checkSpeaker("spk_a", "spk_b");
    QVERIFY(devices->setAudioRecordingDevice(kMicA));
    QVERIFY(module()->Recording());
    QVERIFY(module()->Playing());
    const size_t from = sink.size();
    QTRY_VERIFY_WITH_TIMEOUT(sink.size() >= from + kRate / 2, 5000);
    QVERIFY(sink.power(440, kRate / 4) > 0.03);
    devices->setAudioTestMode(false);
    QVERIFY(!module()->Playing());
    QVERIFY(!module()->Recording());
}

QTEST_GUILESS_MAIN(TestVoxalinDevices)
#include "tst_voxalin_devices.moc"
