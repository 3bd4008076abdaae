// Local recording of a one-to-one video call between this program (account
// 42) and the call peer program (account 43) at the loopback server's call
// relay, one sound server for both. Each side sends a generated camera of its
// own colour and its own microphone tone. The recorders' files are read back
// with FFmpeg.

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "app/appservicesimpl.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/model/organization.h"
#include "base/model/rvmodel.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "calls/callsrpcsender.h"
#include "calls/callstimings.h"
#include "calls/managersignalling.h"
#include "calls/rtcproxy.h"
#include "config/callsconfig.h"
#include "mmedia/callsrecorder.h"
#include "tests/base/appmanager/managertestbase.h"
#include "tests/calls/callpeer/callpeerrig.h"
#include "tests/calls/callsfacade.h"
#include "tests/gui/callscreens/videofeed.h"
#include "tests/server/callrelay.h"
#include "tests/support/logrecorder.h"
#include "tests/support/pulserig.h"
#include "voxalin/voxalin.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

using crv::CallEntity;
using crv::calls::CallsManager;
using crv::calls::CallsRecorder;
using crv::calls::RtcProxy;
using testsupport::LogRecorder;
using testsupport::PulseRig;

namespace {

using callpeertest::kOrg;
using callpeertest::kUserB;
// init() hands this id to the relay before each test, so the call of a test always runs under a
// known number.
constexpr qint64 kCallId = 78;
// Upper limit in milliseconds for the polling checks. They go on as soon as their condition holds,
// so a generous value costs time only when a test fails.
constexpr int kWait = 20000;
// The two cameras: this side red, the peer blue.
constexpr uint32_t kOwnColour = 0xd02828;
constexpr uint32_t kPeerColour = 0x2828d0;
// Frames each renderer shows while a recording runs: about two seconds.
constexpr int kRecordedFrames = 50;

CallsManager* manager()
{
    return CallsManager::instance();
}

CallEntity* call()
{
    return manager()->callEntity();
}

RtcProxy* p2p()
{
    return manager()->proxy(crv::P2P);
}

CallsRecorder* recorder(int index)
{
    // The result can be null, which is why isInitialised() and cleanup() test it before use.
    return CallsRecorder::existing(index);
}

bool isInitialised(int index)
{
    // A recorder that does not exist counts as not initialised, so the loops over all recorder
    // slots need no check of their own.
    return recorder(index) && recorder(index)->isInitialised();
}

// Counts the frames a renderer shows.
class FrameCounter : public crv::voxalin::IVideoRendererEvents {
public:
    void OnFrameSizeChanged(int32_t, int32_t) override {}
    // The counter is atomic, so the renderer may count on a thread of its own while the test polls
    // frames().
    void OnFrameReady() override { ++frames_; }
    void OnError(const std::string&) override {}

    void attach(crv::voxalin::VideoRendererPtr renderer)
    {
        // Leaving the old renderer first keeps this listener registered with at most one renderer.
        // Attaching null therefore just detaches.
        detach();
        renderer_ = std::move(renderer);
        if (renderer_)
            renderer_->addListener(this);
    }
    void detach()
    {
        // The listener is removed while the renderer is still held. A second detach() finds a null
        // pointer and does nothing.
        if (renderer_)
            renderer_->removeListener(this);
        renderer_.reset();
    }
    int frames() const { return frames_.load(); }
    void clear() { frames_.store(0); }

private:
    crv::voxalin::VideoRendererPtr renderer_;
    std::atomic<int> frames_{0};
};

// What FFmpeg reads back from one recorded file.
struct FileContents {
    // Empty when the file could be opened and decoders were found. On failure the other fields
    // keep whatever had been gathered by then.
    QString error;
    int audioStreams = 0;
    int videoStreams = 0;
    // Counted as packets are read, whether or not the decoder accepts them.
    int audioPackets = 0;
    int videoPictures = 0;
    // Pictures whose middle has the colour asked for.
    int pictures = 0;
    // The first channel of the decoded audio.
    std::vector<float> samples;
    // Stays 0 for a file without audio, and tonePower() then reports no power at all.
    int sampleRate = 0;
};

// The power of one frequency in the samples (Goertzel), per sample.
double tonePower(const std::vector<float>& samples, double frequency, int rate)
{
    // Guards the division by the rate and by the squared sample count below.
    if (samples.empty() || rate <= 0)
        return 0;
    // The filter's resonance at the wanted frequency. For 440 Hz at 48000 samples a second the
    // angle is about 0.0576 radians and k about 1.9967.
    const double k = 2 * std::cos(2 * M_PI * frequency / rate);
    double s1 = 0;
    double s2 = 0;
    for (float x : samples) {
        const double s0 = x + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // Dividing by the squared count makes recordings of different length comparable. A pure sine
    // of amplitude 0.5 at this frequency gives about 0.5 * 0.5 / 4 = 0.0625, however long it
    // lasts.
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / double(samples.size() * samples.size());
}

// Appends the first channel of a decoded audio frame.
void appendChannel(const AVFrame* frame, std::vector<float>& out)
{
    for (int i = 0; i < frame->nb_samples; ++i) {
        // Planar formats keep the first channel contiguous in plane 0, so sample i is at index i.
        // Interleaved ones mix the channels, so the index is multiplied by their number: sample 3
        // of a stereo frame is at index 6.
        switch (frame->format) {
            case AV_SAMPLE_FMT_FLTP:
                out.push_back(reinterpret_cast<const float*>(frame->data[0])[i]);
                break;
            case AV_SAMPLE_FMT_FLT:
                out.push_back(reinterpret_cast<const float*>(
                    frame->data[0])[i * frame->ch_layout.nb_channels]);
                break;
            case AV_SAMPLE_FMT_S16P:
                // Scales 16-bit samples to the range of the float formats, for example 16384 to
                // 0.5.
                out.push_back(reinterpret_cast<const int16_t*>(frame->data[0])[i] / 32768.f);
                break;
            case AV_SAMPLE_FMT_S16:
                out.push_back(reinterpret_cast<const int16_t*>(
                                  frame->data[0])[i * frame->ch_layout.nb_channels] /
                              32768.f);
                break;
            default:
                // A frame in another format adds no samples. If that leaves the list empty, the
                // tone check in checkFiles() fails because its comparison is strict.
                return;
        }
    }
}

struct FormatCloser {
    // FFmpeg's free functions take the address of a pointer and null it. Here that is the local
    // parameter, which is enough because the unique_ptr gives up its own copy.
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// The middle pixel of a decoded 4:2:0 picture, as 0xRRGGBB (limited range).
bool middleIs(const AVFrame* picture, uint32_t rgb)
{
    // Only planes laid out as 8-bit 4:2:0 can be read by the arithmetic below, so a picture in
    // another format counts as not matching.
    if (picture->format != AV_PIX_FMT_YUV420P && picture->format != AV_PIX_FMT_YUVJ420P)
        return false;
    // The chroma planes have half the width and height, so the coordinates are halved again for
    // them. In a 640x480 picture luma is read at (320, 240) and chroma at (160, 120). Rows are
    // stepped by linesize, which may be larger than the width.
    const int x = picture->width / 2;
    const int y = picture->height / 2;
    // Maps limited-range luma to full range: 16 becomes 0 and 235 becomes about 255.
    const double luma = 1.164 * (picture->data[0][y * picture->linesize[0] + x] - 16);
    const double u = picture->data[1][(y / 2) * picture->linesize[1] + x / 2] - 128;
    const double v = picture->data[2][(y / 2) * picture->linesize[2] + x / 2] - 128;
    const double r = luma + 1.596 * v;
    const double g = luma - 0.813 * v - 0.391 * u;
    const double b = luma + 2.018 * u;
    // The mask keeps the lowest byte, so the shift in the caller selects the channel. For 0xd02828
    // red is wanted at 208 and accepted from 168 to 248, green and blue at 40 and accepted from 0
    // to 80. That leaves room for lossy encoding and still tells the two cameras apart.
    auto near = [](double value, uint32_t wanted) {
        return std::abs(value - double(wanted & 0xff)) <= 40;
    };
    return near(r, rgb >> 16) && near(g, rgb >> 8) && near(b, rgb);
}

// Reads every packet of the file, decoding the video.
FileContents readBack(const QString& path, uint32_t colour)
{
    FileContents out;
    AVFormatContext* opened = nullptr;
    // Opened through a raw pointer because FFmpeg allocates the context itself. A failed open
    // leaves nothing to close, so ownership is taken only after success.
    if (avformat_open_input(&opened, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) {
        out.error = QStringLiteral("cannot open ") + path;
        return out;
    }
    std::unique_ptr<AVFormatContext, FormatCloser> input(opened);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) {
        out.error = QStringLiteral("no stream information in ") + path;
        return out;
    }
    int videoIndex = -1;
    int audioIndex = -1;
    // The indexes keep the last stream of a kind while the counters see all of them, which lets
    // checkFiles() insist on exactly one.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters* parameters = input->streams[i]->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) {
            ++out.audioStreams;
            audioIndex = int(i);
        }
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
            ++out.videoStreams;
            videoIndex = int(i);
        }
    }
    // Stays null for a file without video. The index is then -1, which no packet carries, and the
    // final flush checks the pointer.
    std::unique_ptr<AVCodecContext, CodecCloser> decoder;
    if (videoIndex >= 0) {
        const AVCodecParameters* parameters = input->streams[videoIndex]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        // An unknown codec leads to a null context, so it ends in the same error branch as a
        // failed open.
        decoder.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
        if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0 ||
            avcodec_open2(decoder.get(), codec, nullptr) < 0) {
            out.error = QStringLiteral("no video decoder for ") + path;
            return out;
        }
    }
    std::unique_ptr<AVCodecContext, CodecCloser> audioDecoder;
    if (audioIndex >= 0) {
        const AVCodecParameters* parameters = input->streams[audioIndex]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        audioDecoder.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
        if (!audioDecoder || avcodec_parameters_to_context(audioDecoder.get(), parameters) < 0 ||
            avcodec_open2(audioDecoder.get(), codec, nullptr) < 0) {
            out.error = QStringLiteral("no audio decoder for ") + path;
            return out;
        }
        // Read from the opened decoder, because these are the samples that tonePower() is given.
        out.sampleRate = audioDecoder->sample_rate;
    }
    // One packet and one frame are reused for the whole file, so their buffers are released after
    // each use.
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> picture(av_frame_alloc());
    auto receive = [&] {
        // A packet can yield no picture or several. The loop ends when the decoder wants more
        // input or has been drained.
        while (avcodec_receive_frame(decoder.get(), picture.get()) == 0) {
            ++out.videoPictures;
            out.pictures += middleIs(picture.get(), colour) ? 1 : 0;
            av_frame_unref(picture.get());
        }
    };
    // End of file and a read error both end the loop; what was read up to then is still reported.
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        const AVMediaType type = input->streams[packet->stream_index]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_AUDIO)
            ++out.audioPackets;
        if (packet->stream_index == audioIndex &&
            avcodec_send_packet(audioDecoder.get(), packet.get()) >= 0) {
            while (avcodec_receive_frame(audioDecoder.get(), picture.get()) == 0) {
                appendChannel(picture.get(), out.samples);
                av_frame_unref(picture.get());
            }
        }
        if (packet->stream_index == videoIndex &&
            avcodec_send_packet(decoder.get(), packet.get()) >= 0)
            receive();
        // Runs for packets of all streams, including those that no decoder took.
        av_packet_unref(packet.get());
    }
    if (decoder) {
        // A null packet starts draining, which brings out pictures the decoder still holds back,
        // for example for reordering.
        avcodec_send_packet(decoder.get(), nullptr);
        receive();
    }
    return out;
}

// The one file of a recorder kind in the folder ("Audio only", "Video
// local", "Video remote"); empty unless there is exactly one.
QString recordedFile(const QString& folder, const QString& kind)
{
    // The star stands for the varying middle of the name, so "Audio only" finds "Call Record ...
    // (Audio only).mkv" and not the files of the video recorders.
    const QStringList found =
        QDir(folder).entryList({QStringLiteral("Call Record * (") + kind + ").mkv"}, QDir::Files);
    // Two matches count as a failure as well, so a recording that was started twice does not pass
    // unnoticed.
    return found.size() == 1 ? QDir(folder).filePath(found.first()) : QString();
}

}  // namespace

// All tests share one peer process, one relay and one signed-in account. They differ only in the
// call they make, which cleanup() ends at both sides before the next test begins.
class TestCallRecordingE2E : public appmanagertest::ManagerTestBase {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void outsideActive_data();
    void outsideActive();
    void recordWholeCall();
    void failingRecorder();
    void callEndsWhileRecording();

private:
    // A's video call to B, up to ACTIVE at both ends with both cameras on
    // the renderers.
    void connectVideoCall();
    // Both renderers showed `kRecordedFrames` more frames.
    void waitForFrames();
    // The three files in the folder, read back: this side's picture in the
    // local video, the peer's in the remote video, audio in the audio file.
    void checkFiles(const QString& folder);

    callstest::CallsFacade facade_;
    PulseRig pulse_;
    callpeertest::TwoAccounts accounts_;
    // Built from the rig's sessions and the services in accounts_, and therefore released before
    // them in cleanupTestCase().
    std::unique_ptr<testserver::CallRelay> relay_;
    std::unique_ptr<crv::base::RVOrganization> organization_;
    callpeertest::PeerProcess peer_;
    // These two are attached by the rendererChanged handler and start from zero when
    // connectVideoCall() or waitForFrames() clears them.
    FrameCounter local_;
    FrameCounter remote_;
    // Since the audio of the current call began to be recorded.
    QElapsedTimer recording_;
};

void TestCallRecordingE2E::initTestCase()
{
    // The result is an error text, empty on success. The sound server comes up before the call
    // library is initialised.
    const QString sound = callpeertest::startSound(pulse_);
    QVERIFY2(sound.isEmpty(), qPrintable(sound));
    // The generated camera stands for this machine's.
    callscreenstest::Picture picture;
    // Both sides of the picture get one colour, so the middle pixel read by middleIs() does not
    // depend on where they meet.
    picture.left = kOwnColour;
    picture.right = kOwnColour;
    callscreenstest::setCameraPicture(picture);
    QVERIFY(callscreenstest::initializeLibrary());

    startCase(&facade_);
    QVERIFY(crv::calls::initializeCallLibrary());
    // Fails here with a clear cause when no camera is found, not later in a wait for local frames.
    QVERIFY(crv::calls::hasVideoCaptureDevices());
    startTest();

    accounts_.setUp(rig_);
    relay_ = std::make_unique<testserver::CallRelay>(*rig_.sessions, *accounts_.signIn,
                                                     *accounts_.updates);
    // Registered before startUpdates(), so the handlers are in place when the first signalling
    // update arrives.
    crv::calls::registerCallSignalling();
    crv::base::Context* context =
        callpeertest::openContext(*manager_, rig_, accounts_, organization_);
    QVERIFY(context);
    context->startUpdates();

    // Connected once for all tests. When a later call announces a new renderer, attach() lets go
    // of the previous one.
    connect(manager(), &CallsManager::rendererChanged, this,
            [this](crv::voxalin::VideoRendererPtr renderer, crv::voxalin::VideoRendererType type) {
                if (type == crv::voxalin::LocalVideo)
                    local_.attach(renderer);
                else if (type == crv::voxalin::RemoteVideo)
                    remote_.attach(renderer);
            });
    QJsonObject setUp = callpeertest::peerSetUp(rig_, accounts_);
    // Sends six hexadecimal digits, here "2828d0". The padding matters for colours that begin with
    // zeros: 0x0000d0 would otherwise shrink to "d0".
    setUp.insert("camera", QString::number(kPeerColour, 16).rightJustified(6, QLatin1Char('0')));
    QVERIFY2(peer_.start(QStringLiteral(BRIVOLA_CALLPEER), pulse_.environment(), setUp),
             peer_.lines().join(", ").constData());
}

void TestCallRecordingE2E::cleanupTestCase()
{
    // The peer goes first, so it sends nothing more while this side is taken down. Listeners and
    // recorders follow while the manager still exists, then the manager, the relay and the
    // accounts. The libraries are cleaned up after the objects that use them.
    peer_.stop();
    local_.detach();
    remote_.detach();
    for (int i = 0; i < CallsRecorder::kCount; ++i)
        CallsRecorder::deleteInstance(i);
    crv::calls::unregisterCallSignalling();
    crv::calls::CallsRpcSender::deleteInstance();
    CallsManager::deleteInstance();
    manager_.reset();
    relay_.reset();
    accounts_.reset();
    organization_.reset();
    endTest();
    endCase();
    crv::calls::cleanupCallLibrary();
    callscreenstest::cleanupLibrary();
    pulse_.stop();
}

void TestCallRecordingE2E::init()
{
    facade_.clear();
    // The timings are shared by the whole process, so assigning a fresh object undoes what an
    // earlier test may have changed.
    crv::calls::callsTimings() = crv::calls::CallsTimings();
    relay_->clearRecords();
    relay_->clearRules();
    relay_->setNextCallId(kCallId);
    peer_.clearLines();
}

void TestCallRecordingE2E::cleanup()
{
    // Runs after failed tests too, so the call can be in any state here.
    if (call()->state() != crv::INACTIVE)
        manager()->dropCall();
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::INACTIVE), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(peer_.state() <= 0, kWait);
    for (int i = 0; i < CallsRecorder::kCount; ++i) {
        // Stops a recorder that a failed test left running, so the next test finds them all
        // uninitialised.
        if (recorder(i))
            recorder(i)->reset();
    }
}

// A failed check returns from this helper alone. The tests therefore ask currentTestFailed() right
// after calling it, and would otherwise go on without a call.
void TestCallRecordingE2E::connectVideoCall()
{
    crv::base::RVPeerData* b = manager_->findContext(kOrg)->model()->findPeer(PeerId::User, kUserB);
    QVERIFY(b);
    manager()->startCallP2P(b, crv::Video);
    // Each side reaches ACTIVE by itself, so both are awaited before anything is recorded.
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ACTIVE), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(peer_.state(), int(crv::ACTIVE), kWait);
    QVERIFY(!call()->testFlags(crv::CameraMuted));
    QCOMPARE(p2p()->state(), qint32(RtcProxy::Connected));
    // Drops frames counted before this point, so the wait below proves that both pictures are
    // running now.
    local_.clear();
    remote_.clear();
    QTRY_VERIFY_WITH_TIMEOUT(local_.frames() > 0 && remote_.frames() > 0, kWait);
    recording_.start();
}

void TestCallRecordingE2E::waitForFrames()
{
    local_.clear();
    remote_.clear();
    // Two seconds of the call's audio, too.
    const qint64 from = recording_.elapsed();
    // The clock is a condition of its own because frame counts alone do not fix a duration: 50
    // frames shown at 50 a second would leave just one second of audio.
    QTRY_VERIFY_WITH_TIMEOUT(local_.frames() >= kRecordedFrames &&
                                 remote_.frames() >= kRecordedFrames &&
                                 recording_.elapsed() >= from + 2000,
                             kWait);
}

void TestCallRecordingE2E::checkFiles(const QString& folder)
{
    // The colour is irrelevant for the audio file, since readBack() compares colours only for
    // decoded pictures.
    struct Expected {
        const char* kind;
        uint32_t colour;
        bool video;
    };
    const Expected files[] = {{"Audio only", 0, false},
                              {"Video local", kOwnColour, true},
                              {"Video remote", kPeerColour, true}};
    for (const Expected& e : files) {
        const QString file = recordedFile(folder, QString::fromLatin1(e.kind));
        // On failure the message lists what the folder does hold, which separates a missing file
        // from an unexpected name.
        QVERIFY2(!file.isEmpty(),
                 qPrintable(QLatin1String(e.kind) + QStringLiteral(" among: ") +
                            QDir(folder).entryList(QDir::Files).join(QStringLiteral(", "))));
        const FileContents contents = readBack(file, e.colour);
        QVERIFY2(contents.error.isEmpty(), qPrintable(contents.error));
        // Well over a second of 20 ms packets; the video files share the
        // audio recorder's.
        QCOMPARE(contents.audioStreams, 1);
        QVERIFY2(contents.audioPackets >= 50, qPrintable(QString::number(contents.audioPackets)));
        if (!e.video) {
            QCOMPARE(contents.videoStreams, 0);
            // Both directions, mixed.
            const double a = tonePower(contents.samples, callpeertest::kToneA, contents.sampleRate);
            const double b = tonePower(contents.samples, callpeertest::kToneB, contents.sampleRate);
            // 550 Hz serves as the background level. Each microphone tone needs more than 100
            // times its power, which is 20 dB. With no samples all three values are 0 and the
            // check fails.
            const double none = tonePower(contents.samples, 550, contents.sampleRate);
            QVERIFY2(a > 100 * none && b > 100 * none,
                     qPrintable(QStringLiteral("tones %1 %2 against %3").arg(a).arg(b).arg(none)));
            continue;
        }
        QCOMPARE(contents.videoStreams, 1);
        // The minimum also gives the ratio check below a meaning, since 0 of 0 pictures would pass
        // it. Nine tenths are needed: of 60 pictures at least 54 have to match, as 53 * 10 is less
        // than 60 * 9.
        QVERIFY2(contents.videoPictures >= 10, qPrintable(QString::number(contents.videoPictures)));
        // Nearly every picture is this direction's camera.
        QVERIFY2(contents.pictures * 10 >= contents.videoPictures * 9,
                 qPrintable(QStringLiteral("%1: %2 of %3 pictures in colour")
                                .arg(QLatin1String(e.kind))
                                .arg(contents.pictures)
                                .arg(contents.videoPictures)));
    }
}

void TestCallRecordingE2E::outsideActive_data()
{
    QTest::addColumn<bool>("connecting");
    QTest::newRow("no call") << false;
    QTest::newRow("connecting") << true;
}

// A request to record while the call is not ACTIVE has no effect, and it is not remembered until
// the call becomes ACTIVE.
void TestCallRecordingE2E::outsideActive()
{
    QFETCH(bool, connecting);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    LogRecorder log;
    if (connecting) {
        crv::base::RVPeerData* b =
            manager_->findContext(kOrg)->model()->findPeer(PeerId::User, kUserB);
        QVERIFY(b);
        manager()->startCallP2P(b, crv::Video);
        // Checked without waiting, so the request below is certain to fall into the connecting
        // phase.
        QCOMPARE(call()->state(), qint32(crv::CONNECTING));
    }
    manager()->setRecordingEnabled(true, folder.path());
    // A successful change writes this log line, as recordWholeCall() shows, so a count of zero
    // means that no change took place.
    QCOMPARE(log.count("Set record mode"), 0);
    for (int i = 0; i < CallsRecorder::kCount; ++i)
        QVERIFY(!isInitialised(i));
    QCOMPARE(p2p()->recordMode(), qint32(crv::voxalin::Off));
    if (connecting) {
        // Nothing was kept for later.
        QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ACTIVE), kWait);
        QCOMPARE(p2p()->recordMode(), qint32(crv::voxalin::Off));
        // Switching off what was not on is no change either and logs nothing.
        manager()->setRecordingEnabled(false, folder.path());
        QCOMPARE(log.count("Set record mode"), 0);
    }
    // Not even an empty file may be left behind.
    QVERIFY(QDir(folder.path()).isEmpty());
}

void TestCallRecordingE2E::recordWholeCall()
{
    connectVideoCall();
    if (QTest::currentTestFailed())
        return;
    QTemporaryDir folder;
    QTemporaryDir other;
    QVERIFY(folder.isValid() && other.isValid());
    LogRecorder log;
    manager()->setRecordingEnabled(true, folder.path());
    // For this video call, switching on selects the mode that records both pictures. It appears as
    // 3 in the log line below.
    QCOMPARE(p2p()->recordMode(), qint32(crv::voxalin::VideoLocalRemote));
    QVERIFY(!p2p()->isRecordEncoded());
    QCOMPARE(p2p()->recordLocationPath(), folder.path());
    QCOMPARE(log.count("INFO - calls::rtcproxy - Set record mode = 3 , encoded = 0"), 1);
    for (int i = 0; i < 3; ++i) {
        QVERIFY2(isInitialised(i), qPrintable(QString::number(i)));
        QCOMPARE(recorder(i)->proxy(), p2p());
        // Recorder 0 encodes the audio itself, while 1 and 2 take it from outside. The expected
        // values are false, true, true.
        QCOMPARE(recorder(i)->isExternalAudio(), i != 0);
        QCOMPARE(recorder(i)->locationPath(), folder.path());
    }
    // The fourth recorder has no part in this mode.
    QVERIFY(!isInitialised(3));

    // Refused while recording: nothing changes.
    struct Refusal {
        const char* name;
        qint32 kind;
        qint32 mode;
        const QString path;
    };
    // The first two rows ask the running connection for its current mode, which is refused even
    // with a new folder. The last two use proxies whose connections are not up.
    const Refusal refusals[] = {
        {"the same mode", crv::P2P, crv::voxalin::VideoLocalRemote, folder.path()},
        {"the same mode in another folder", crv::P2P, crv::voxalin::VideoLocalRemote, other.path()},
        {"audio room not connected", crv::AudioRoom, crv::voxalin::AudioOnly, other.path()},
        {"publisher not connected", crv::VideoPublish, crv::voxalin::VideoLocal, other.path()},
    };
    for (const Refusal& r : refusals) {
        RtcProxy* proxy = manager()->proxy(r.kind);
        QVERIFY2(proxy, r.name);
        QVERIFY2(!proxy->setRecordMode(r.mode, false, r.path), r.name);
        QVERIFY2(p2p()->recordMode() == crv::voxalin::VideoLocalRemote, r.name);
        QVERIFY2(p2p()->recordLocationPath() == folder.path(), r.name);
        // Looked at after each row, so a refusal that disturbed the running recorders is reported
        // under its own name.
        for (int i = 0; i < 3; ++i)
            QVERIFY2(isInitialised(i) && recorder(i)->proxy() == p2p(), r.name);
    }
    QCOMPARE(log.count("Set record mode"), 1);
    QVERIFY(QDir(other.path()).isEmpty());

    waitForFrames();
    if (QTest::currentTestFailed())
        return;
    // Each recorder took only what is its own.
    QCOMPARE(log.count("incorrect record mode"), 0);
    QCOMPARE(log.count("failed since recorder is in external audio encoding mode"), 0);
    // Switching off needs no folder. It clears the stored path and releases the recorders, and
    // only then are the files read back.
    manager()->setRecordingEnabled(false);
    QCOMPARE(p2p()->recordMode(), qint32(crv::voxalin::Off));
    QVERIFY(p2p()->recordLocationPath().isEmpty());
    QCOMPARE(log.count("INFO - calls::rtcproxy - Set record mode = -1 , encoded = 0"), 1);
    for (int i = 0; i < CallsRecorder::kCount; ++i)
        QVERIFY2(!isInitialised(i), qPrintable(QString::number(i)));
    checkFiles(folder.path());
    if (QTest::currentTestFailed())
        return;
    // Off again is the current mode.
    QVERIFY(!p2p()->setRecordMode(crv::voxalin::Off, false, QString()));
    // Stopping the recording leaves the call itself running.
    QCOMPARE(call()->state(), qint32(crv::ACTIVE));
}

// A start that fails part way undoes its own work but spares a recorder that belongs to another
// connection.
void TestCallRecordingE2E::failingRecorder()
{
    connectVideoCall();
    if (QTest::currentTestFailed())
        return;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A folder that cannot be made: its parent is a file.
    QFile blocker(folder.filePath(QStringLiteral("file")));
    // Opening for writing creates the file. A path beneath a regular file cannot become a folder
    // whatever rights the user has, so the failure does not depend on permissions.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unusable = blocker.fileName() + QStringLiteral("/records");
    LogRecorder log;

    // The audio recorder busy for another connection is left alone; the
    // local video recorder cannot start in the folder.
    RtcProxy* audioRoom = manager()->proxy(crv::AudioRoom);
    // Recorder 0 is started directly for the audio room, so the P2P connection finds it taken.
    QVERIFY(CallsRecorder::instance(0)->init(folder.path(), audioRoom, false));
    QVERIFY(!p2p()->setRecordMode(crv::voxalin::VideoLocalRemote, false, unusable));
    QVERIFY(isInitialised(0));
    QCOMPARE(recorder(0)->proxy(), audioRoom);
    QVERIFY(!isInitialised(1));
    QVERIFY(!isInitialised(2));
    QCOMPARE(p2p()->recordMode(), qint32(crv::voxalin::Off));
    QVERIFY(p2p()->recordLocationPath().isEmpty());
    QCOMPARE(log.count("Set record mode"), 0);
    // One failure is logged, although two recorders of this mode would write into that folder.
    QCOMPARE(log.count("failed to init location path"), 1);
    // Frees the recorder for the P2P connection, which needs it for the next start.
    recorder(0)->reset();

    // Recording, then another mode in that folder: the running recorders
    // stop, the mode and folder stay, and switching off still works.
    manager()->setRecordingEnabled(true, folder.path());
    QCOMPARE(p2p()->recordMode(), qint32(crv::voxalin::VideoLocalRemote));
    // The mode differs from the running one, so this is not refused as a repetition and gets as
    // far as stopping the old recorders.
    QVERIFY(!p2p()->setRecordMode(crv::voxalin::VideoLocal, false, unusable));
    for (int i = 0; i < CallsRecorder::kCount; ++i)
        QVERIFY2(!isInitialised(i), qPrintable(QString::number(i)));
    // The proxy keeps reporting the old mode although no recorder runs. Switching off below is
    // therefore still a change and gets logged, whereas Off after Off would be refused.
    QCOMPARE(p2p()->recordMode(), qint32(crv::voxalin::VideoLocalRemote));
    QCOMPARE(p2p()->recordLocationPath(), folder.path());
    QCOMPARE(log.count("Set record mode"), 1);
    manager()->setRecordingEnabled(false);
    QCOMPARE(p2p()->recordMode(), qint32(crv::voxalin::Off));
    QCOMPARE(log.count("INFO - calls::rtcproxy - Set record mode = -1 , encoded = 0"), 1);
    QCOMPARE(call()->state(), qint32(crv::ACTIVE));
}

void TestCallRecordingE2E::callEndsWhileRecording()
{
    connectVideoCall();
    if (QTest::currentTestFailed())
        return;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    manager()->setRecordingEnabled(true, folder.path());
    QCOMPARE(p2p()->recordMode(), qint32(crv::voxalin::VideoLocalRemote));
    waitForFrames();
    if (QTest::currentTestFailed())
        return;

    // The peer hangs up: the connection closes and takes the recorders.
    peer_.command("drop");
    // Waits for ACTIVE to end and not for one particular state, because the call passes through
    // others on its way to INACTIVE.
    QTRY_VERIFY_WITH_TIMEOUT(call()->state() != crv::ACTIVE, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!isInitialised(0) && !isInitialised(1) && !isInitialised(2), kWait);
    // The recorder objects still exist after the call; what they lose is their link to the
    // connection.
    for (int i = 0; i < 3; ++i)
        QVERIFY(!recorder(i)->proxy());
    QCOMPARE(p2p()->recordMode(), qint32(crv::voxalin::Off));
    // Nobody switched recording off here, so this shows that the closing connection also completes
    // the files.
    checkFiles(folder.path());
    if (QTest::currentTestFailed())
        return;

    // Nothing starts once the call is over.
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::INACTIVE), kWait);
    // Created after the recording, so the log lines of its start and stop are not counted.
    LogRecorder log;
    // Tried directly on the proxy and then through the manager, since either could start a
    // recording.
    QVERIFY(!p2p()->setRecordMode(crv::voxalin::VideoLocalRemote, false, folder.path()));
    manager()->setRecordingEnabled(true, folder.path());
    QCOMPARE(log.count("Set record mode"), 0);
    for (int i = 0; i < CallsRecorder::kCount; ++i)
        QVERIFY(!isInitialised(i));
}

int main(int argc, char** argv)
{
    // Set before QApplication is constructed, because Qt chooses its platform plugin there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared first and so destroyed last: the folder stays until the test, the services and the
    // application are gone. The variable below keeps application data out of the user's own
    // folder.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    // Registered by address, so the object has to outlive the test that is declared after it.
    crv::RVAppServices services;
    crv::AppServices::registerImplementation(&services);
    TestCallRecordingE2E test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_callrecordinge2e.moc"
