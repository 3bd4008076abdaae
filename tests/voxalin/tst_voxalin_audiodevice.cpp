// The OpenAL Soft audio device module and its wrapper over a private sound
// server: device lists, capture and playout timing, levels and test mode.
#include <QTest>

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/pulserig.h"
#include "tests/voxalin/audiotestkit.h"
#include "tests/voxalin/voxalinfixture.h"
#include "voxalin/src/audio_device_wrapper.h"
#include "voxalin/src/audio_level_monitor.h"
#include "voxalin/src/log.h"
#include "voxalin/src/openal_audio_device.h"

using namespace crv::voxalin;
using namespace voxtest;
using testsupport::PulseRig;
using testsupport::tonePower;

namespace {

// Runs the audio device module against a sound server that one rig starts for the whole run, with
// a silent speaker and a 440 Hz microphone as the standing devices. The transport supplies playout
// blocks and receives captured ones, while a monitor recording shows what really reached the
// speaker and the level monitor shows what passed through the wrapper. Tests of device lists and
// device loss use the platform module directly; those of levels and test mode go through the
// wrapper. Playout and capture run in real time, so results are awaited with timeouts and compared
// within tolerances. Devices that a test adds are unloaded again by that test.
constexpr int kRate = 48000;

// Returns the first match or -1. Callers test for -1 before casting to uint16_t, because the cast
// would turn it into index 65535.
int indexOf(const std::vector<std::string>& names, const QString& name)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name.toStdString())
            return int(i);
    return -1;
}

// The last `frames` frames of channel 0 have `frequency` well above the
// other probed frequencies.
bool dominant(const std::vector<int16_t>& samples, int channels, double frequency, qsizetype frames,
              QByteArray* why)
{
    // Counts whole frames: 96000 stereo samples are 48000 frames.
    const qsizetype total = qsizetype(samples.size()) / channels;
    // Without this check a short recording would put the tail pointer before the start of the
    // buffer.
    if (total < frames) {
        *why = "too few frames: " + QByteArray::number(total);
        return false;
    }
    // Only the end is judged, which leaves out start-up silence or an earlier tone. With 48000
    // stereo frames and 24000 wanted, the tail starts at sample 48000.
    const int16_t* tail = samples.data() + (total - frames) * channels;
    const double wanted = tonePower(tail, frames, channels, 0, frequency, kRate);
    // The list holds the tones used by the tests here (440, 700, 1000 and 1500 Hz), so a recording
    // from the wrong source fails against its own frequency.
    for (double other : {250.0, 440.0, 700.0, 1000.0, 1500.0, 3000.0}) {
        if (other == frequency)
            continue;
        const double power = tonePower(tail, frames, channels, 0, other, kRate);
        // The comparison is strict and negated so that silence fails too: 0 > 100 * 0 is false,
        // and so is any comparison with NaN.
        if (!(wanted > 100 * power)) {
            *why = QByteArray("power at ") + QByteArray::number(frequency) + " " +
                   QByteArray::number(wanted) + " vs " + QByteArray::number(other) + " " +
                   QByteArray::number(power);
            return false;
        }
    }
    return true;
}

// Counts the blocks of each kind, and what the speaker blocks carried.
class CountingSink : public AudioDataSink {
public:
    void onAudioData(int kind, const void* data, size_t samplesPerChannel, size_t bytesPerSample,
                     size_t channels, uint32_t sampleRate) override
    {
        std::lock_guard lock(mutex_);
        // The kind indexes two-element arrays, so any other value has to be dropped before it is
        // used.
        if (kind != 0 && kind != 1)
            return;
        ++blocks_[kind];
        // Keeps the format of the latest block only. Until a kind has arrived its entry is an
        // empty vector, which equals no expected format.
        format_[kind] = {int(samplesPerChannel), int(bytesPerSample), int(channels),
                         int(sampleRate)};
        // The peak covers all channels, 480 * 2 = 960 values for a stereo block, and is never
        // reset. The cast relies on 16-bit samples, which the test confirms through the stored
        // format.
        if (kind == 1)
            peak_ = std::max(peak_, testsupport::peakOf(static_cast<const int16_t*>(data),
                                                        qsizetype(samplesPerChannel * channels)));
    }
    int blocks(int kind)
    {
        std::lock_guard lock(mutex_);
        return blocks_[kind];
    }
    std::vector<int> format(int kind)
    {
        std::lock_guard lock(mutex_);
        return format_[kind];
    }
    int speakerPeak()
    {
        std::lock_guard lock(mutex_);
        return peak_;
    }

private:
    std::mutex mutex_;
    int blocks_[2] = {0, 0};
    std::vector<int> format_[2];
    int peak_ = 0;
};

}  // namespace

// Qt Test runs these slots in the order of declaration, and a slot with a _data partner once per
// row. initTestCase and cleanupTestCase frame the whole run, so all tests share one sound server.
class TestVoxalinAudioDevice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void listsAreReadAfresh();
    void namesAreTruncated_data();
    void namesAreTruncated();
    void controlsNotAvailable();
    void selectsOnlyWhileStopped();
    void recordsAndPlaysInRealTime();
    void playerBlocks_data();
    void playerBlocks();
    void playerRestartsAndStops();
    void testModePlaysSoundOnce();
    void testModeSilenceWhileMicrophoneMeasured();
    void leavingTestModeDropsSound();
    void lostDeviceStopsItsDirection();
    void lostDefaultDeviceGivesWayToTheNewDefault_data();
    void lostDefaultDeviceGivesWayToTheNewDefault();
    void processContextUntouched();

private:
    // The wrapper holds a plain pointer to the level monitor. Members are destroyed in reverse
    // order, so levels has to stay declared before adm in order to outlive it.
    struct Module {
        std::unique_ptr<AudioLevelMonitor> levels = std::make_unique<AudioLevelMonitor>();
        rtc::scoped_refptr<AudioDeviceModuleWrapper> adm;
        ~Module()
        {
            // Runs before the members are destroyed, also when a failed check leaves the test
            // early, so the devices are shut down while the level monitor still exists.
            if (adm)
                adm->Terminate();
        }
    };
    // A wrapper over a new platform module, on Speaker A and Mic A.
    bool makeModule(Module& m);

    // One server for all tests. Its device list changes as tests add and unload devices, so an
    // index must be looked up by name and not kept from one test to the next.
    PulseRig rig_;
};

void TestVoxalinAudioDevice::initTestCase()
{
    // The device loss tests count lines in this log, so recording has to be on before they run.
    setLogCallback(&recordLog);
    QVERIFY2(rig_.start(), qPrintable(rig_.error()));
    QVERIFY2(rig_.addSpeaker("spk_a", "Speaker A") >= 0, qPrintable(rig_.error()));
    // The tests rely on both numbers: 440 Hz is the tone expected in the capture, and the
    // amplitude of 0.5 is the recording level they compare with.
    QVERIFY2(rig_.addToneMicrophone("mic_a", "Mic A", 440, 0.5), qPrintable(rig_.error()));
}

void TestVoxalinAudioDevice::cleanupTestCase()
{
    rig_.stop();
    setLogCallback(nullptr);
}

// Creates and initializes the pair, then looks up both devices by name and selects them by index.
// On false, m.adm may already be set; the destructor of Module then terminates it.
bool TestVoxalinAudioDevice::makeModule(Module& m)
{
    m.adm = AudioDeviceModuleWrapper::create(OpenAlAudioDevice::create(), m.levels.get());
    if (!m.adm || m.adm->Init() != 0)
        return false;
    const int speaker = indexOf(OpenAlAudioDevice::playoutDeviceNames(), "Speaker A");
    const int mic =
        indexOf(OpenAlAudioDevice::recordingDeviceNames(), PulseRig::microphoneName("Mic A"));
    // The checks for -1 come first, so a device that was not found is never cast to an index and
    // selected.
    return speaker >= 0 && mic >= 0 && m.adm->SetPlayoutDevice(uint16_t(speaker)) == 0 &&
           m.adm->SetRecordingDevice(uint16_t(mic)) == 0;
}

// A speaker is added and removed while one module stays initialized. The count, the static name
// lists and the lookup by index must follow each change without another Init.
void TestVoxalinAudioDevice::listsAreReadAfresh()
{
    rtc::scoped_refptr<OpenAlAudioDevice> adm = OpenAlAudioDevice::create();
    QCOMPARE(adm->Init(), 0);
    const int16_t before = adm->PlayoutDevices();
    QVERIFY(indexOf(OpenAlAudioDevice::playoutDeviceNames(), "Speaker A") >= 0);
    QVERIFY(indexOf(OpenAlAudioDevice::recordingDeviceNames(), PulseRig::microphoneName("Mic A")) >=
            0);

    const int module = rig_.addSpeaker("spk_late", "Speaker Late");
    QVERIFY2(module >= 0, qPrintable(rig_.error()));
    // The expectation is relative, since the number of speakers the server had before does not
    // matter here.
    QCOMPARE(adm->PlayoutDevices(), int16_t(before + 1));
    const int late = indexOf(OpenAlAudioDevice::playoutDeviceNames(), "Speaker Late");
    QVERIFY(late >= 0);
    char name[webrtc::kAdmMaxDeviceNameSize];
    char guid[webrtc::kAdmMaxGuidSize];
    QCOMPARE(adm->PlayoutDeviceName(uint16_t(late), name, guid), 0);
    QCOMPARE(QByteArray(name), QByteArray("Speaker Late"));
    // The device name doubles as its guid.
    QCOMPARE(QByteArray(guid), QByteArray("Speaker Late"));
    // Its monitor is a capture device now, too.
    QVERIFY(indexOf(OpenAlAudioDevice::recordingDeviceNames(),
                    PulseRig::microphoneName("Speaker Late")) >= 0);

    QVERIFY(rig_.unloadModule(module));
    QCOMPARE(adm->PlayoutDevices(), before);
    QCOMPARE(indexOf(OpenAlAudioDevice::playoutDeviceNames(), "Speaker Late"), -1);
    // Valid indexes run from 0 to before - 1, so the count itself is the first one that must be
    // refused.
    QCOMPARE(adm->PlayoutDeviceName(uint16_t(before), name, guid), -1);
    QCOMPARE(adm->RecordingDeviceName(uint16_t(adm->RecordingDevices()), name, guid), -1);
}

// The name buffer of WebRTC holds 128 bytes including the terminating zero. A name of 127 bytes
// just fits, and one of 128 already loses its last byte.
void TestVoxalinAudioDevice::namesAreTruncated_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("expected");
    QTest::newRow("short") << 9 << 9;
    QTest::newRow("127 bytes") << 127 << 127;
    QTest::newRow("128 bytes") << 128 << 127;
    QTest::newRow("200 bytes") << 200 << 127;
}

void TestVoxalinAudioDevice::namesAreTruncated()
{
    QFETCH(int, length);
    QFETCH(int, expected);
    // The closing Z marks the end of the name: the row of 127 must keep it, while that of 128 must
    // come back as 127 times n.
    const QString description = QString(length - 1, 'n') + "Z";
    const int module = rig_.addSpeaker(QString("spk_len%1").arg(length), description);
    QVERIFY2(module >= 0, qPrintable(rig_.error()));
    rtc::scoped_refptr<OpenAlAudioDevice> adm = OpenAlAudioDevice::create();
    // The static list is searched for the full text, so it must not shorten names; only the copy
    // into the fixed buffers does.
    const int index = indexOf(OpenAlAudioDevice::playoutDeviceNames(), description);
    char name[webrtc::kAdmMaxDeviceNameSize];
    char guid[webrtc::kAdmMaxGuidSize];
    // Filling both buffers with a letter exposes a missing terminator, since strnlen would then
    // run on to the full buffer size.
    std::memset(name, 'x', sizeof name);
    std::memset(guid, 'x', sizeof guid);
    const int32_t result = index >= 0 ? adm->PlayoutDeviceName(uint16_t(index), name, guid) : -1;
    // The speaker is unloaded before the checks because a failing check returns at once and would
    // leave it to the following rows.
    QVERIFY(rig_.unloadModule(module));
    QVERIFY(index >= 0);
    QCOMPARE(result, 0);
    QCOMPARE(int(::strnlen(name, sizeof name)), expected);
    QCOMPARE(QByteArray(guid), QByteArray(name));
    QCOMPARE(QString::fromUtf8(name), description.left(expected));
}

// A query for a control succeeds with 0 and gives its answer through the pointer, whereas a setter
// for a missing control returns -1.
void TestVoxalinAudioDevice::controlsNotAvailable()
{
    rtc::scoped_refptr<OpenAlAudioDevice> adm = OpenAlAudioDevice::create();
    QCOMPARE(adm->Init(), 0);
    // Set to the opposite of the expected answer before each query, so a call that leaves the
    // output alone is caught.
    bool available = true;
    QCOMPARE(adm->SpeakerVolumeIsAvailable(&available), 0);
    QVERIFY(!available);
    available = true;
    QCOMPARE(adm->MicrophoneVolumeIsAvailable(&available), 0);
    QVERIFY(!available);
    available = true;
    QCOMPARE(adm->SpeakerMuteIsAvailable(&available), 0);
    QVERIFY(!available);
    available = true;
    QCOMPARE(adm->MicrophoneMuteIsAvailable(&available), 0);
    QVERIFY(!available);
    available = true;
    QCOMPARE(adm->StereoRecordingIsAvailable(&available), 0);
    QVERIFY(!available);
    QCOMPARE(adm->SetStereoRecording(true), -1);
    QCOMPARE(adm->SetSpeakerVolume(10), -1);
    QCOMPARE(adm->SetMicrophoneMute(true), -1);
    QVERIFY(!adm->BuiltInAECIsAvailable());
    QVERIFY(!adm->BuiltInAGCIsAvailable());
    QVERIFY(!adm->BuiltInNSIsAvailable());
    QCOMPARE(adm->EnableBuiltInAEC(true), -1);
    // Stereo playout is the one feature expected to be present, so here the flag starts as false.
    available = false;
    QCOMPARE(adm->StereoPlayoutIsAvailable(&available), 0);
    QVERIFY(available);
    // The value 99 must be replaced: with no playout running the delay is 0.
    uint16_t delay = 99;
    QCOMPARE(adm->PlayoutDelay(&delay), 0);
    QCOMPARE(delay, uint16_t(0));

    Module m;
    QVERIFY(makeModule(m));
    QVERIFY(!m.adm->GetStats().has_value());
}

void TestVoxalinAudioDevice::selectsOnlyWhileStopped()
{
    rtc::scoped_refptr<OpenAlAudioDevice> adm = OpenAlAudioDevice::create();
    QCOMPARE(adm->Init(), 0);
    const int speaker = indexOf(OpenAlAudioDevice::playoutDeviceNames(), "Speaker A");
    QVERIFY(speaker >= 0);
    // The device count is one past the last index, the smallest value that is out of range.
    QCOMPARE(adm->SetPlayoutDevice(uint16_t(adm->PlayoutDevices())), -1);
    QCOMPARE(adm->SetRecordingDevice(uint16_t(adm->RecordingDevices())), -1);
    QCOMPARE(adm->SetPlayoutDevice(uint16_t(speaker)), 0);
    QCOMPARE(adm->InitPlayout(), 0);
    QVERIFY(adm->PlayoutIsInitialized());
    // InitPlayout alone locks the choice, before any StartPlayout, and even choosing the same
    // device again is refused.
    QCOMPARE(adm->SetPlayoutDevice(uint16_t(speaker)), -1);
    // StopPlayout also undoes an InitPlayout that was never followed by a start, which frees the
    // choice again.
    QCOMPARE(adm->StopPlayout(), 0);
    QVERIFY(!adm->PlayoutIsInitialized());
    QCOMPARE(adm->SetPlayoutDevice(uint16_t(speaker)), 0);
}

// Follows both directions at once: the microphone's 440 Hz tone to the transport, and the
// transport's 1000 Hz tone to the speaker. Format, levels, pace and the sink are checked on the
// same running module.
void TestVoxalinAudioDevice::recordsAndPlaysInRealTime()
{
    RecordingTransport transport(1000, 0.25);  // outlives the module
    Module m;
    QVERIFY(makeModule(m));
    QCOMPARE(m.adm->RegisterAudioCallback(&transport), 0);
    // Recording starts before playout, so the monitor first holds silence; the later check
    // therefore looks at the tail only.
    auto monitor = rig_.recordMonitor("spk_a");
    QVERIFY(monitor->started());
    CountingSink sink;
    // The sink is registered by address and has to be removed before it goes out of scope.
    m.levels->addSink(&sink);

    QCOMPARE(m.adm->InitPlayout(), 0);
    QCOMPARE(m.adm->StartPlayout(), 0);
    QCOMPARE(m.adm->InitRecording(), 0);
    QCOMPARE(m.adm->StartRecording(), 0);
    QVERIFY(m.adm->Playing());
    QVERIFY(m.adm->Recording());

    // One second of capture, mono 48 kHz.
    QTRY_VERIFY_WITH_TIMEOUT(transport.recordedSamples() >= size_t(kRate), 5000);
    QCOMPARE(transport.recordChannels(), size_t(1));
    QCOMPARE(transport.recordRate(), uint32_t(kRate));
    QByteArray why;
    // Half a second, 24000 frames, is taken from the end of the capture.
    QVERIFY2(dominant(transport.recorded(), 1, 440, kRate / 2, &why), why.constData());
    QVERIFY2(std::abs(m.levels->recordingLevel() - 0.5f) < 0.05f,
             QByteArray::number(m.levels->recordingLevel()).constData());
    QVERIFY(m.levels->playoutLevel() > 0.2f);

    uint16_t delay = 0;
    QCOMPARE(m.adm->PlayoutDelay(&delay), 0);
    // The delay is in milliseconds and each playout buffer holds 10 ms, so a full queue is the
    // upper limit.
    QVERIFY2(delay > 0 && delay <= OpenAlAudioDevice::kPlayoutBuffers * 10,
             QByteArray::number(delay).constData());

    // Once running, neither direction runs faster (or much slower) than the
    // device: 100 blocks of capture take about one second, and playout
    // pulls about as many blocks meanwhile.
    const int played0 = transport.playCalls();
    const int recorded0 = transport.recordCalls();
    const Clock::time_point start = Clock::now();
    // 100 blocks of 10 ms should take 1000 ms; the limits below accept 850 to 1300 ms.
    QTRY_VERIFY_WITH_TIMEOUT(transport.recordCalls() >= recorded0 + 100, 3000);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const int played = transport.playCalls() - played0;
    QVERIFY2(ms >= 850 && ms <= 1300, qPrintable(QString("100 blocks in %1 ms").arg(ms)));
    // One block is expected per 10 ms, give or take 15: after 1000 ms between 85 and 115 blocks.
    QVERIFY2(played >= ms / 10 - 15 && played <= ms / 10 + 15,
             qPrintable(QString("%1 blocks played in %2 ms").arg(played).arg(ms)));

    // What the transport played arrived at the speaker.
    QVERIFY(monitor->waitForFrames(kRate / 2, 5000));
    QVERIFY2(dominant(monitor->samples(), 2, 1000, kRate / 4, &why), why.constData());

    // The sink got both directions as 10 ms blocks, the played one with the
    // call's sound; after its removal it gets nothing.
    QCOMPARE(sink.format(0), (std::vector<int>{480, 2, 1, kRate}));
    QCOMPARE(sink.format(1), (std::vector<int>{480, 2, 2, kRate}));
    // An amplitude of 0.25 on the 16-bit scale is 0.25 * 32768 = 8192.
    QVERIFY(std::abs(sink.speakerPeak() - 8192) < 100);
    m.levels->removeSink(&sink);
    // Read after the removal, so from here on the counts must stand still.
    const int microphoneBlocks = sink.blocks(0);
    const int speakerBlocks = sink.blocks(1);
    const int calls = transport.recordCalls();
    // Waits for more than five further capture blocks. Only because audio keeps flowing do
    // unchanged sink counts prove the removal.
    QTRY_VERIFY_WITH_TIMEOUT(transport.recordCalls() > calls + 5, 3000);
    QCOMPARE(sink.blocks(0), microphoneBlocks);
    QCOMPARE(sink.blocks(1), speakerBlocks);

    QCOMPARE(m.adm->StopRecording(), 0);
    QCOMPARE(m.adm->StopPlayout(), 0);
    QVERIFY(!m.adm->Playing());
    QVERIFY(!m.adm->Recording());
    // Stopping also withdraws the initialization, so a new start needs InitRecording again.
    QVERIFY(!m.adm->RecordingIsInitialized());
    const int after = transport.recordCalls();
    QCOMPARE(transport.recordCalls(), after);
    QCOMPARE(m.adm->RegisterAudioCallback(nullptr), 0);
}

// At 44.1 kHz a 10 ms block takes 441 frames, so 44100 frames give exactly 100 blocks. With 44320
// frames, 220 are left over, too few for another block, and the player still counts as loaded.
void TestVoxalinAudioDevice::playerBlocks_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("soundBlocks");
    QTest::addColumn<bool>("released");
    // A tail shorter than a block is never played; it stays loaded, silent.
    QTest::newRow("one second") << 44100 << 100 << true;
    QTest::newRow("one second and 5 ms") << 44100 + 220 << 100 << false;
    QTest::newRow("half a block") << 220 << 0 << false;
    QTest::newRow("empty") << 0 << 0 << true;
}

// Pulls 48 kHz blocks from a 44.1 kHz sound by hand, without a device, and counts the loud ones.
void TestVoxalinAudioDevice::playerBlocks()
{
    QFETCH(int, frames);
    QFETCH(int, soundBlocks);
    QFETCH(bool, released);
    TestSoundPlayer player;
    const std::vector<int16_t> sound = stereoTone(frames, 1000, 44100, 0.5);
    // The size is passed in bytes, two for each 16-bit sample.
    player.load(sound.data(), int(sound.size() * 2), 2, 44100);
    int loud = 0;
    int firstQuiet = -1;
    std::vector<int16_t> out(480 * 2);
    // 110 blocks go ten past the longest sound, so a repeat or a late remainder would show up.
    for (int block = 0; block < 110; ++block) {
        size_t n = 0;
        // The filler makes sure that silence is really written: an untouched buffer would have a
        // peak of 123 instead of 0.
        std::fill(out.begin(), out.end(), int16_t(123));
        // The 4 is the size of a whole stereo frame, two channels of two bytes.
        QCOMPARE(player.NeedMorePlayData(480, 4, 2, 48000, out.data(), n, nullptr, nullptr), 0);
        // The count covers both channels, 480 * 2 = 960.
        QCOMPARE(n, size_t(960));
        // The tone peaks near 16384, so 1000 separates sound from silence clearly.
        if (testsupport::peakOf(out.data(), qsizetype(out.size())) > 1000) {
            ++loud;
            QCOMPARE(firstQuiet, -1);  // no sound after the first silent block
        } else if (firstQuiet < 0) {
            firstQuiet = block;
            QCOMPARE(testsupport::peakOf(out.data(), qsizetype(out.size())), 0);
        }
    }
    QCOMPARE(loud, soundBlocks);
    QCOMPARE(!player.loaded(), released);
}

// Loading during playback must replace the sound at once, and clear must drop it.
void TestVoxalinAudioDevice::playerRestartsAndStops()
{
    TestSoundPlayer player;
    // 4800 frames at 48 kHz make ten blocks. The value is constant, so one sample of a block tells
    // which sound it came from, and with equal rates it can be compared exactly.
    const std::vector<int16_t> first(4800 * 2, 1000);
    const std::vector<int16_t> second(4800 * 2, -2000);
    std::vector<int16_t> out(480 * 2);
    size_t n = 0;
    player.load(first.data(), int(first.size() * 2), 2, 48000);
    for (int i = 0; i < 3; ++i) {
        player.NeedMorePlayData(480, 4, 2, 48000, out.data(), n, nullptr, nullptr);
        QCOMPARE(out[100], int16_t(1000));
    }
    // Only three of ten blocks have been played. If the rest were finished first, the loop below
    // would end with a count of 0.
    player.load(second.data(), int(second.size() * 2), 2, 48000);
    int blocks = 0;
    for (;; ++blocks) {
        player.NeedMorePlayData(480, 4, 2, 48000, out.data(), n, nullptr, nullptr);
        if (out[100] != -2000)
            break;
    }
    // Ten blocks rule out both a start at the old position, which would give seven, and a repeat.
    QCOMPARE(blocks, 10);  // the second sound from its start, to its end
    QCOMPARE(out[100], int16_t(0));

    player.load(first.data(), int(first.size() * 2), 2, 48000);
    player.clear();
    player.NeedMorePlayData(480, 4, 2, 48000, out.data(), n, nullptr, nullptr);
    QCOMPARE(testsupport::peakOf(out.data(), qsizetype(out.size())), 0);
    QCOMPARE(n, size_t(960));
    // A request without channels writes and reports nothing.
    player.load(first.data(), int(first.size() * 2), 2, 48000);
    // The 7 must be overwritten with 0; otherwise an untouched counter would go unnoticed.
    n = 7;
    player.NeedMorePlayData(480, 4, 0, 48000, out.data(), n, nullptr, nullptr);
    QCOMPARE(n, size_t(0));
}

// Test mode starts both directions by itself, with no Init or Start call from the test and no
// transport registered.
void TestVoxalinAudioDevice::testModePlaysSoundOnce()
{
    Module m;
    QVERIFY(makeModule(m));
    auto monitor = rig_.recordMonitor("spk_a");
    QVERIFY(monitor->started());
    m.adm->setTestMode(true);
    QVERIFY(m.adm->Playing());
    QVERIFY(m.adm->Recording());
    const std::vector<int16_t> sound = stereoTone(44100, 1000, 44100, 0.5);
    m.adm->playTestSound(sound.data(), int(sound.size() * 2), 2, 44100);
    // The order of the two waits matters: the level is also 0 before the sound begins, so its rise
    // has to be seen before its end is awaited.
    QTRY_VERIFY_WITH_TIMEOUT(m.levels->playoutLevel() > 0.4f, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(m.levels->playoutLevel(), 0.0f, 3000);
    // The end has reached the monitor once a few more blocks are in.
    QVERIFY(monitor->waitForFrames(monitor->frames() + kRate / 5, 3000));
    const LoudSpan span = loudWindows(monitor->samples(), 2, kRate, 2000);
    // One second of sound should fill about 100 windows, with some room for partly filled ones at
    // the edges. A sound played twice would give about 200.
    QVERIFY2(span.windows >= 97 && span.windows <= 102,
             QByteArray::number(span.windows).constData());
    // Loud windows 5 to 104 give 104 - 5 + 1 = 100. A gap would make the span longer than the
    // number of loud windows.
    QCOMPARE(span.last - span.first + 1, span.windows);  // one piece, then silence
    QVERIFY(std::abs(m.levels->recordingLevel() - 0.5f) < 0.05f);

    // A second sound plays again.
    m.adm->playTestSound(sound.data(), int(sound.size() * 2), 2, 44100);
    // Waits until the sound is audible, so that test mode is switched off in the middle of it.
    QTRY_VERIFY_WITH_TIMEOUT(m.levels->playoutLevel() > 0.4f, 3000);
    m.adm->setTestMode(false);
    QVERIFY(!m.adm->Playing());
    QVERIFY(!m.adm->Recording());
}

void TestVoxalinAudioDevice::testModeSilenceWhileMicrophoneMeasured()
{
    Module m;
    QVERIFY(makeModule(m));
    auto monitor = rig_.recordMonitor("spk_a");
    QVERIFY(monitor->started());
    m.adm->setTestMode(true);
    // The repeated call must leave test mode running, and the single switch-off at the end matches
    // both.
    m.adm->setTestMode(true);
    QVERIFY(m.adm->Playing());
    QTRY_VERIFY_WITH_TIMEOUT(m.levels->recordingLevel() > 0.4f, 3000);
    QVERIFY(monitor->waitForFrames(kRate / 2, 3000));
    QCOMPARE(m.levels->playoutLevel(), 0.0f);
    // The monitor was started before test mode, so the whole start-up is covered and not a single
    // nonzero sample is allowed.
    QCOMPARE(testsupport::peakOf(monitor->samples().data(), qsizetype(monitor->samples().size())),
             0);
    m.adm->setTestMode(false);
}

// Leaves test mode in the middle of a one-second sound and enters it again; the unplayed rest must
// not come out.
void TestVoxalinAudioDevice::leavingTestModeDropsSound()
{
    Module m;
    QVERIFY(makeModule(m));
    m.adm->setTestMode(true);
    const std::vector<int16_t> sound = stereoTone(44100, 1000, 44100, 0.5);
    m.adm->playTestSound(sound.data(), int(sound.size() * 2), 2, 44100);
    QTRY_VERIFY_WITH_TIMEOUT(m.levels->playoutLevel() > 0.4f, 3000);
    m.adm->setTestMode(false);
    QVERIFY(!m.adm->Playing());

    // Opened only after playout has stopped, so that the part of the sound already played does not
    // count against the silence.
    auto monitor = rig_.recordMonitor("spk_a");
    QVERIFY(monitor->started());
    m.adm->setTestMode(true);
    QVERIFY(monitor->waitForFrames(kRate / 2, 3000));
    QCOMPARE(testsupport::peakOf(monitor->samples().data(), qsizetype(monitor->samples().size())),
             0);
    QTRY_COMPARE_WITH_TIMEOUT(m.levels->playoutLevel(), 0.0f, 3000);
    m.adm->setTestMode(false);
}

void TestVoxalinAudioDevice::lostDeviceStopsItsDirection()
{
    const int speakerModule = rig_.addSpeaker("spk_gone", "Speaker Gone");
    QVERIFY2(speakerModule >= 0, qPrintable(rig_.error()));
    // The monitor of a second speaker serves as the microphone, so each direction has its own
    // module and can be taken away alone.
    const int micModule = rig_.addSpeaker("mic_gone", "Mic Gone");
    QVERIFY2(micModule >= 0, qPrintable(rig_.error()));
    RecordingTransport transport;
    rtc::scoped_refptr<OpenAlAudioDevice> adm = OpenAlAudioDevice::create();
    QCOMPARE(adm->Init(), 0);
    QCOMPARE(adm->RegisterAudioCallback(&transport), 0);
    const int speaker = indexOf(OpenAlAudioDevice::playoutDeviceNames(), "Speaker Gone");
    const int mic =
        indexOf(OpenAlAudioDevice::recordingDeviceNames(), PulseRig::microphoneName("Mic Gone"));
    QVERIFY(speaker >= 0 && mic >= 0);
    QCOMPARE(adm->SetPlayoutDevice(uint16_t(speaker)), 0);
    QCOMPARE(adm->SetRecordingDevice(uint16_t(mic)), 0);
    QCOMPARE(adm->InitPlayout(), 0);
    QCOMPARE(adm->StartPlayout(), 0);
    QCOMPARE(adm->InitRecording(), 0);
    QCOMPARE(adm->StartRecording(), 0);
    // Both directions must be seen running first, or a device that never started would look like a
    // lost one.
    QTRY_VERIFY_WITH_TIMEOUT(transport.recordCalls() > 10 && transport.playCalls() > 10, 5000);

    // Marks the place in the log so that lines from earlier tests are not counted.
    const size_t from = logSize();
    QVERIFY(rig_.unloadModule(speakerModule));
    QTRY_VERIFY_WITH_TIMEOUT(!adm->Playing(), 5000);
    // Losing the speaker must leave capture alone, since its device still exists.
    QVERIFY(adm->Recording());
    // The log line is awaited separately, as it need not be there at the moment Playing turns
    // false.
    QTRY_COMPARE_WITH_TIMEOUT(countLogSince(from, "playout device lost"), 1, 5000);
    QVERIFY(rig_.unloadModule(micModule));
    QTRY_VERIFY_WITH_TIMEOUT(!adm->Recording(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(countLogSince(from, "recording device lost"), 1, 5000);
    for (const LogLine& line : logSnapshot())
        if (line.text.find("device lost") != std::string::npos)
            QCOMPARE(line.level, 2);
    adm->Terminate();
    QVERIFY(!adm->PlayoutIsInitialized());
    QVERIFY(!adm->RecordingIsInitialized());
}

void TestVoxalinAudioDevice::lostDefaultDeviceGivesWayToTheNewDefault_data()
{
    QTest::addColumn<bool>("selectFirst");
    QTest::newRow("no device chosen") << false;
    // As the voice engine does at its start.
    QTest::newRow("first listed chosen") << true;
}

// Here the lost device was the server's default, so the direction must go on with the next default
// instead of stopping. Choosing index 0 explicitly has to behave like choosing nothing.
void TestVoxalinAudioDevice::lostDefaultDeviceGivesWayToTheNewDefault()
{
    QFETCH(bool, selectFirst);
    // Gives the devices of each row their own names on the shared server.
    const QString tag = selectFirst ? "_chosen" : "_unchosen";
    // Sound sources, which the server prefers to sink monitors as its default.
    const int firstMic = rig_.loadModule(
        {"module-sine-source", "source_name=mic_first" + tag, "rate=48000", "frequency=700"});
    QVERIFY2(firstMic >= 0, qPrintable(rig_.error()));
    // The tones differ, 700 Hz here before and 1500 Hz now, so the captured sound itself shows
    // which source is in use.
    const int nextMic = rig_.loadModule(
        {"module-sine-source", "source_name=mic_next" + tag, "rate=48000", "frequency=1500"});
    QVERIFY2(nextMic >= 0, qPrintable(rig_.error()));
    const int firstSpeaker = rig_.addSpeaker("spk_first" + tag, "Speaker First" + tag);
    QVERIFY2(firstSpeaker >= 0, qPrintable(rig_.error()));
    QVERIFY2(rig_.pactl({"set-default-source", "mic_first" + tag}), qPrintable(rig_.error()));
    QVERIFY2(rig_.pactl({"set-default-sink", "spk_first" + tag}), qPrintable(rig_.error()));

    RecordingTransport transport(1000, 0.25);
    rtc::scoped_refptr<OpenAlAudioDevice> adm = OpenAlAudioDevice::create();
    QCOMPARE(adm->Init(), 0);
    QCOMPARE(adm->RegisterAudioCallback(&transport), 0);
    // The default device comes first in the list, which is why index 0 stands for it below.
    QCOMPARE(indexOf(OpenAlAudioDevice::playoutDeviceNames(), "Speaker First" + tag), 0);
    if (selectFirst) {
        QCOMPARE(adm->SetPlayoutDevice(uint16_t(0)), 0);
        QCOMPARE(adm->SetRecordingDevice(uint16_t(0)), 0);
    }
    QCOMPARE(adm->InitPlayout(), 0);
    QCOMPARE(adm->StartPlayout(), 0);
    QCOMPARE(adm->InitRecording(), 0);
    QCOMPARE(adm->StartRecording(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(transport.recordedSamples() >= size_t(kRate / 2), 5000);
    QByteArray why;
    QVERIFY2(dominant(transport.recorded(), 1, 700, kRate / 4, &why), why.constData());

    const size_t from = logSize();
    QVERIFY(rig_.unloadModule(firstMic));
    QTRY_COMPARE_WITH_TIMEOUT(countLogSince(from, "recording device lost"), 1, 5000);
    QByteArray source;
    QVERIFY2(rig_.pactl({"get-default-source"}, &source), qPrintable(rig_.error()));
    QCOMPARE(QString::fromUtf8(source.trimmed()), "mic_next" + tag);
    // Counted after the loss. With 24000 more samples required, the last 12000 examined below come
    // entirely from the new source.
    const size_t recorded = transport.recordedSamples();
    QTRY_VERIFY_WITH_TIMEOUT(transport.recordedSamples() >= recorded + size_t(kRate / 2), 5000);
    QVERIFY(adm->Recording());
    QVERIFY2(dominant(transport.recorded(), 1, 1500, kRate / 4, &why), why.constData());

    QVERIFY(rig_.unloadModule(firstSpeaker));
    QTRY_COMPARE_WITH_TIMEOUT(countLogSince(from, "playout device lost"), 1, 5000);
    QByteArray sink;
    QVERIFY2(rig_.pactl({"get-default-sink"}, &sink), qPrintable(rig_.error()));
    // Which sink takes over is left to the server, so its name is asked for and that sink is the
    // one recorded.
    auto monitor = rig_.recordMonitor(QString::fromUtf8(sink.trimmed()));
    QVERIFY(monitor->started());
    QVERIFY(monitor->waitForFrames(kRate / 2, 5000));
    QVERIFY(adm->Playing());
    QVERIFY2(dominant(monitor->samples(), 2, 1000, kRate / 4, &why), why.constData());

    QCOMPARE(adm->StopRecording(), 0);
    QCOMPARE(adm->StopPlayout(), 0);
    QVERIFY(!adm->RecordingIsInitialized());
    QVERIFY(!adm->PlayoutIsInitialized());
    QCOMPARE(adm->RegisterAudioCallback(nullptr), 0);
    QVERIFY(rig_.unloadModule(nextMic));
}

// OpenAL has one current context per process. The module must play without replacing a context
// that other code has made current.
void TestVoxalinAudioDevice::processContextUntouched()
{
    // The context another part of the program made current for the process.
    ALCdevice* device = alcOpenDevice("Speaker A");
    QVERIFY(device);
    ALCcontext* context = alcCreateContext(device, nullptr);
    QVERIFY(context);
    QVERIFY(alcMakeContextCurrent(context));
    ALuint source = 0;
    alGenSources(1, &source);
    // A gain other than the default of 1 marks this source, so it can be recognized in this
    // context afterwards.
    alSourcef(source, AL_GAIN, 0.25f);

    RecordingTransport transport;
    {
        // The inner scope destroys the module before the second check, so its shutdown is covered
        // as well as its playout.
        Module m;
        QVERIFY(makeModule(m));
        m.adm->RegisterAudioCallback(&transport);
        QCOMPARE(m.adm->InitPlayout(), 0);
        QCOMPARE(m.adm->StartPlayout(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(transport.playCalls() > 20, 5000);
        QCOMPARE(alcGetCurrentContext(), context);
        QCOMPARE(m.adm->StopPlayout(), 0);
        m.adm->RegisterAudioCallback(nullptr);
    }
    QCOMPARE(alcGetCurrentContext(), context);
    // Starts at 0 so that a failed query cannot pass for the expected gain.
    ALfloat gain = 0;
    alGetSourcef(source, AL_GAIN, &gain);
    QCOMPARE(alGetError(), ALenum(AL_NO_ERROR));
    QCOMPARE(gain, 0.25f);
    // OpenAL needs this order: the source is deleted while its context is current, and the device
    // can be closed only after its context is gone.
    alDeleteSources(1, &source);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}

QTEST_GUILESS_MAIN(TestVoxalinAudioDevice)
#include "tst_voxalin_audiodevice.moc"
