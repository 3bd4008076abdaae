// The local tracks of a connection (checked in the offer and the senders)
// and switching between them on one connection.
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "rtc_base/ssl_adapter.h"
#include "tests/voxalin/fakecamera.h"
#include "tests/voxalin/trackevents.h"
#include "voxalin/src/camera_backend.h"
#include "voxalin/src/device_manager.h"
#include "voxalin/src/log.h"
#include "voxalin/src/peer_connection_manager.h"
#include "voxalin/src/rtc_connection.h"
#include "voxalin/src/rtc_manager.h"

using namespace crv::voxalin;
using namespace voxtest;

using Labels = std::vector<std::string>;
using Types = std::vector<int>;

namespace {

// Returns an empty backend. tracks() installs it for the rows whose camera column is false.
CameraBackend noCameraBackend()
{
    return {};
}

// Runs f on the signaling thread and blocks until it has finished, so the lambdas below can
// capture locals by reference. The result comes back by value.
template <typename F>
auto onSignalingThread(F&& f)
{
    return rtcManager()->signalingThread()->BlockingCall(std::forward<F>(f));
}

// A connection of the inner manager, released at the end of its scope.
struct Connection {
    // The events member is already built when this body runs, so its address can be handed over.
    // The cast gives the tests access to peerConnectionManager(), which they use to look behind
    // the public interface.
    explicit Connection(RtcConnectionOptions options)
    {
        connection =
            static_cast<RtcConnectionImpl*>(rtcManager()->createConnection(&events, options));
    }
    // The connection is released while events still exists, because members are destroyed only
    // after this body. The released flag is set once releaseConnection() has returned.
    ~Connection()
    {
        if (connection)
            rtcManager()->releaseConnection(connection);
        events.released = true;
    }
    rtc::scoped_refptr<PeerConnectionManager> manager() const
    {
        return connection->peerConnectionManager();
    }
    // Tests poll this after createPeerConnection(), since the peer connection need not exist when
    // that call returns. senderLabels() and senderTracksEnabled() use the peer connection without
    // a null check, so call them only once this is true or an offer has arrived.
    bool hasPeerConnection() const
    {
        // Taken before the hop to the other thread, so the manager stays alive for the whole call.
        rtc::scoped_refptr<PeerConnectionManager> pcm = manager();
        return onSignalingThread([&] { return pcm->peerConnection() != nullptr; });
    }
    // Track ids in the order of GetSenders(). The tests compare whole lists, so the order of the
    // senders counts too.
    Labels senderLabels() const
    {
        rtc::scoped_refptr<PeerConnectionManager> pcm = manager();
        return onSignalingThread([&] {
            Labels labels;
            // Receive-only sections of the offer have senders without a track.
            for (const auto& sender : pcm->peerConnection()->GetSenders())
                if (sender->track())
                    labels.push_back(sender->track()->id());
            return labels;
        });
    }
    // Skips senders without a track just as senderLabels() does, so entry i here belongs to label
    // i there.
    std::vector<bool> senderTracksEnabled() const
    {
        rtc::scoped_refptr<PeerConnectionManager> pcm = manager();
        return onSignalingThread([&] {
            std::vector<bool> enabled;
            for (const auto& sender : pcm->peerConnection()->GetSenders())
                if (sender->track())
                    enabled.push_back(sender->track()->enabled());
            return enabled;
        });
    }
    int activeVideoType() const
    {
        rtc::scoped_refptr<PeerConnectionManager> pcm = manager();
        return onSignalingThread([&] { return pcm->activeVideoType(); });
    }
    bool hasHolder(int type) const
    {
        rtc::scoped_refptr<PeerConnectionManager> pcm = manager();
        return onSignalingThread([&] { return pcm->videoTrackHolder(type) != nullptr; });
    }
    // Gives null when there is no holder of that type. The pointer takes no reference, so it is
    // valid only while something else keeps the track; the tests use it to check identity and the
    // enabled flag.
    webrtc::VideoTrackInterface* holderTrack(int type) const
    {
        rtc::scoped_refptr<PeerConnectionManager> pcm = manager();
        return onSignalingThread([&]() -> webrtc::VideoTrackInterface* {
            VideoTrackHolder* holder = pcm->videoTrackHolder(type);
            return holder ? holder->track().get() : nullptr;
        });
    }
    // Waits for the commands queued so far to run.
    void sync() const
    {
        rtc::scoped_refptr<PeerConnectionManager> pcm = manager();
        // The thread runs its tasks in the order they were posted, so an empty blocking call
        // returns only after the earlier ones are done.
        onSignalingThread([] {});
    }

    TrackEvents events;
    RtcConnectionImpl* connection = nullptr;
};

// A plain substring search, so a short part such as "fake" rules out every label that contains it.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

// Each test sends commands through the connection and then reads the result from inside: labels
// and enabled flags of the senders, the active video type, the track holders, the announced
// renderers and the log. Commands take effect on the signaling thread, so a test waits for an
// offer, polls or calls sync() before it reads. init() puts the fake camera back before each test
// function and data row, and cleanupTestCase() takes the shared objects down in order.
class TestVoxalinTracks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void tracks_data();
    void tracks();
    void simulcastEncodings();
    void singleSenderSwitching_data();
    void singleSenderSwitching();
    void twoSenderSwaps();
    void unknownTrackType();

private:
    // One connection shared by all rows of singleSenderSwitching(). The first row creates it and
    // cleanupTestCase() releases it.
    std::unique_ptr<Connection> single_;
};

void TestVoxalinTracks::initTestCase()
{
    // countLogSince() and logSnapshot() can only find what this callback records, so it is
    // installed before anything else runs.
    setLogCallback(&recordLog);
    QVERIFY(rtc::InitializeSSL());
    rtc::LogMessage::LogToDebug(rtc::LS_NONE);
}

void TestVoxalinTracks::cleanupTestCase()
{
    // Goes first because the destructor of Connection still calls rtcManager() to release itself.
    single_.reset();
    cameraBackendFactory = &platformCameraBackend;
    // The manager is shut down before it and the device manager are destroyed. The null check
    // covers a run in which no manager exists.
    if (RtcManagerImpl* manager = existingRtcManager())
        manager->shutdown();
    destroyDeviceManager();
    destroyRtcManager();
    rtc::CleanupSSL();
    setLogCallback(nullptr);
}

void TestVoxalinTracks::init()
{
    // Runs before every data row too, so a row of tracks() that chose the empty backend does not
    // affect the next one.
    cameraBackendFactory = &fakeBackend;
}

void TestVoxalinTracks::tracks_data()
{
    QTest::addColumn<uint32_t>("flags");
    QTest::addColumn<bool>("multiStream");
    QTest::addColumn<bool>("camera");
    // senders and enabled run in parallel, in sender order. notInOffer holds substrings that must
    // not occur anywhere in the offer, and renderers lists the announced types in order.
    QTest::addColumn<Labels>("senders");
    QTest::addColumn<std::vector<bool>>("enabled");
    QTest::addColumn<Labels>("notInOffer");
    QTest::addColumn<int>("activeType");
    QTest::addColumn<Types>("renderers");
    QTest::addColumn<bool>("cameraFrames");

    QTest::newRow("audio and screen")
        << uint32_t(0x1 | 0x4 | 0x20) << false << true
        << Labels{"CRVSK-screencast-track", "CRVSK-audio-track"} << std::vector<bool>{true, true}
        << Labels{"CRVSK-camera-track"} << 3 << Types{LocalDesktopVideo} << false;
    QTest::newRow("camera") << uint32_t(0x2) << false << true << Labels{"CRVSK-camera-track"}
                            << std::vector<bool>{true} << Labels{"CRVSK-audio-track"} << 1
                            << Types{LocalVideo} << true;
    // Same flags as the row above, but without a device. The placeholder takes the sender,
    // enabled, and a renderer is still announced, so the missing camera shows only in the label
    // and in the absence of frames.
    QTest::newRow("camera asked, none there")
        << uint32_t(0x2) << false << false << Labels{"CRVSK-fake-camera-track"}
        << std::vector<bool>{true} << Labels{"CRVSK-camera-track"} << 1 << Types{LocalVideo}
        << false;
    // Here the placeholder is disabled and no renderer is announced, unlike in the row above,
    // which has the same sender label.
    QTest::newRow("camera placeholder and screen, one sender")
        << uint32_t(0x2 | 0x4 | 0x10) << false << true << Labels{"CRVSK-fake-camera-track"}
        << std::vector<bool>{false} << Labels{"screencast"} << 0 << Types{} << false;
    // With multiStream both tracks get a sender of their own, the screen first. Both renderers are
    // announced in that order.
    QTest::newRow("screen first, then camera, two senders")
        << uint32_t(0x2 | 0x4 | 0x20) << true << true
        << Labels{"CRVSK-screencast-track", "CRVSK-camera-track"} << std::vector<bool>{true, true}
        << Labels{"fake"} << 1 << Types{LocalDesktopVideo, LocalVideo} << true;
    // "CRVSK-" is the start of every label and of the stream id, so its absence shows that the
    // offer names no local track at all.
    QTest::newRow("nothing sent") << uint32_t(0) << false << true << Labels{} << std::vector<bool>{}
                                  << Labels{"CRVSK-"} << 0 << Types{} << false;
}

void TestVoxalinTracks::tracks()
{
    QFETCH(uint32_t, flags);
    QFETCH(bool, multiStream);
    QFETCH(bool, camera);
    QFETCH(Labels, senders);
    QFETCH(std::vector<bool>, enabled);
    QFETCH(Labels, notInOffer);
    QFETCH(int, activeType);
    QFETCH(Types, renderers);
    QFETCH(bool, cameraFrames);
    // Set before the connection exists, so the row's backend is in place whenever the camera is
    // opened.
    cameraBackendFactory = camera ? &fakeBackend : &noCameraBackend;

    RtcConnectionOptions options;
    options.multiStream = multiStream;
    Connection c(options);
    c.connection->createPeerConnection(flags);
    c.connection->createOffer();
    // The offer arrives asynchronously. Once it is there, the peer connection and its senders
    // exist and can be read.
    QTRY_COMPARE_WITH_TIMEOUT(c.events.count("offer"), 1, 10000);
    QVERIFY(c.hasPeerConnection());
    const std::string offer = c.events.last("offer");

    QCOMPARE(c.senderLabels(), senders);
    QCOMPARE(c.senderTracksEnabled(), enabled);
    for (const std::string& label : senders) {
        // An msid attribute names the stream and then the track, so this ties each label to the
        // common stream.
        QVERIFY2(contains(offer, "a=msid:CRVSK-media-stream " + label), label.c_str());
    }
    for (const std::string& absent : notInOffer)
        QVERIFY2(!contains(offer, absent), absent.c_str());
    QCOMPARE(c.activeVideoType(), activeType);

    Types announced;
    for (const auto& change : c.events.changes())
        if (change.second)
            announced.push_back(change.first);
    QCOMPARE(announced, renderers);

    if (cameraFrames) {
        QTRY_VERIFY_WITH_TIMEOUT(c.events.counters[LocalVideo].frames >= 3, 10000);
        VideoRendererPtr local = c.events.renderer(LocalVideo);
        // The frame is read under the renderer's lock. The width is copied and the lock released
        // before the comparison, because a failing QCOMPARE returns at once and would leave the
        // renderer locked.
        local->lock();
        const int width = local->frameWidth();
        local->unlock();
        QCOMPARE(width, 1280);
        QTRY_VERIFY_WITH_TIMEOUT(c.events.videoFrames(0) >= 3, 10000);
    } else if (VideoRendererPtr local = c.events.renderer(LocalVideo)) {
        // The camera-labelled placeholder: announced, but its source never
        // delivers. The offer above was made after the track existed.
        QVERIFY(!local->hasFrame());
        QCOMPARE(c.events.counters[LocalVideo].frames.load(), 0);
    }
}

// Checks the two layers twice: as rid and simulcast lines in the offer, and as encoding parameters
// on the sender.
void TestVoxalinTracks::simulcastEncodings()
{
    RtcConnectionOptions options;
    options.videoLayering = 1;
    Connection c(options);
    c.connection->createPeerConnection(0x2);
    c.connection->createOffer();
    QTRY_COMPARE_WITH_TIMEOUT(c.events.count("offer"), 1, 10000);
    const std::string offer = c.events.last("offer");
    QVERIFY2(contains(offer, "a=simulcast:send h;m"), offer.c_str());
    QVERIFY(contains(offer, "a=rid:h send"));
    QVERIFY(contains(offer, "a=rid:m send"));
    QVERIFY(contains(offer, "CRVSK-camera-track"));

    rtc::scoped_refptr<PeerConnectionManager> pcm = c.manager();
    // Only video is asked for, so the first sender is the camera's. The parameters are copied out
    // on the signaling thread and can then be inspected here.
    const std::vector<webrtc::RtpEncodingParameters> encodings = onSignalingThread(
        [&] { return pcm->peerConnection()->GetSenders().front()->GetParameters().encodings; });
    QCOMPARE(encodings.size(), size_t(2));
    QCOMPARE(encodings[0].rid, std::string("h"));
    // An unset limit reads as -1 through value_or() and fails the comparison with a clear value.
    // Layer h has a frame rate limit but no bitrate limit.
    QCOMPARE(encodings[0].max_framerate.value_or(-1), 25.0);
    QVERIFY(!encodings[0].max_bitrate_bps);
    QCOMPARE(encodings[1].rid, std::string("m"));
    QCOMPARE(encodings[1].max_bitrate_bps.value_or(-1), 700000);
    // Half the size in each direction: a frame 1280 wide goes out 640 wide on layer m, at no more
    // than 12 frames per second and 700000 bits per second.
    QCOMPARE(encodings[1].scale_resolution_down_by.value_or(-1), 2.0);
    QCOMPARE(encodings[1].max_framerate.value_or(-1), 12.0);
    QVERIFY(encodings[0].active && encodings[1].active);
}

// The rows form one sequence on a shared connection. Each expects the state that its operation
// leaves after all the rows before it, so adding, moving or removing a row changes what the later
// ones start from.
void TestVoxalinTracks::singleSenderSwitching_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<std::string>("logLine");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("activeType");
    QTest::addColumn<std::string>("senderLabel");
    QTest::addColumn<bool>("cameraHeld");
    QTest::addColumn<bool>("localRenderer");

    const std::string pcm = "PeerConnectionManager::";
    // An empty logLine skips the log check, so this row only looks at the starting state.
    QTest::newRow("starts on the camera")
        << "none" << std::string() << 0 << 1 << std::string("CRVSK-camera-track") << true << true;
    // Muting does more than disable the track: the camera holder and the local renderer are gone,
    // and the placeholder sits on the sender.
    QTest::newRow("camera muted: placeholder, capture stops")
        << "muteVideo" << pcm + "muteLocalVideo( 1 )" << 0 << 0
        << std::string("CRVSK-fake-camera-track") << false << false;
    QTest::newRow("camera unmuted: captured again")
        << "unmuteVideo" << pcm + "muteLocalVideo( 0 )" << 0 << 1
        << std::string("CRVSK-camera-track") << true << true;
    // There is one video sender, so the screen pushes the camera out and its holder and renderer
    // go as well.
    QTest::newRow("screen instead of the camera")
        << "desktopActive" << pcm + "setDesktopVideoTrackActive() ok" << 0 << 3
        << std::string("CRVSK-screencast-track") << false << false;
    // A refused command must leave everything as it was, hence the same expected state as in the
    // row above.
    QTest::newRow("muting the camera while the screen is sent fails")
        << "muteVideo" << pcm + "muteLocalVideo( 1 ) failed" << 2 << 3
        << std::string("CRVSK-screencast-track") << false << false;
    QTest::newRow("camera unmuted replaces the screen")
        << "unmuteVideo" << pcm + "muteLocalVideo( 0 )" << 0 << 1
        << std::string("CRVSK-camera-track") << true << true;
    // setVideoTrackActive() logs two lines here. This row checks the warning, and the next one,
    // which calls nothing, looks back for the closing "ok".
    QTest::newRow("camera active again: already active")
        << "videoActive" << pcm + "replaceLocalVideoTrack() track already active" << 1 << 1
        << std::string("CRVSK-camera-track") << true << true;
    QTest::newRow("camera active again: still ok")
        << "none" << pcm + "setVideoTrackActive() ok" << 0 << 1 << std::string("CRVSK-camera-track")
        << true << true;
    QTest::newRow("screen unmuted") << "unmuteDesktop" << pcm + "muteLocalDesktopVideo( 0 )" << 0
                                    << 3 << std::string("CRVSK-screencast-track") << false << false;
    // Muting the screen does not bring the camera back. The sender gets the camera placeholder and
    // the type goes to 0.
    QTest::newRow("screen muted: the camera placeholder")
        << "muteDesktop" << pcm + "muteLocalDesktopVideo( 1 )" << 0 << 0
        << std::string("CRVSK-fake-camera-track") << false << false;
    QTest::newRow("screen muted again fails")
        << "muteDesktop" << pcm + "muteLocalDesktopVideo( 1 ) failed" << 2 << 0
        << std::string("CRVSK-fake-camera-track") << false << false;
    QTest::newRow("bitrate: minimum above the maximum")
        << "bitrate 0 0 50" << pcm + "setStreamBitrateKbps() incorrect maxBitrateKbps" << 2 << 0
        << std::string("CRVSK-fake-camera-track") << false << false;
    // Fails with a different message from the maximum check: the minimum of 200 is above the start
    // of 100. The tracks are untouched.
    QTest::newRow("bitrate: minimum above the start")
        << "bitrate 100 200 0" << pcm + "setStreamBitrateKbps() incorrect bitrate" << 2 << 0
        << std::string("CRVSK-fake-camera-track") << false << false;
    QTest::newRow("bitrate: start below the maximum check")
        << "bitrate 500 100 300" << pcm + "setStreamBitrateKbps() incorrect maxBitrateKbps" << 2
        << 0 << std::string("CRVSK-fake-camera-track") << false << false;
    // A zero in the third place passes, where 50 and 300 were refused above.
    QTest::newRow("bitrate: start and minimum applied")
        << "bitrate 300 100 0" << pcm + "setStreamBitrateKbps():  300 100 0" << 0 << 0
        << std::string("CRVSK-fake-camera-track") << false << false;
}

void TestVoxalinTracks::singleSenderSwitching()
{
    QFETCH(QString, operation);
    QFETCH(std::string, logLine);
    QFETCH(int, level);
    QFETCH(int, activeType);
    QFETCH(std::string, senderLabel);
    QFETCH(bool, cameraHeld);
    QFETCH(bool, localRenderer);
    // Created by whichever row runs first and then kept. The wait is needed because senders are
    // read further down without a null check.
    if (!single_) {
        single_ = std::make_unique<Connection>(RtcConnectionOptions{});
        single_->connection->createPeerConnection(0x1 | 0x2 | 0x4);
        QTRY_VERIFY_WITH_TIMEOUT(single_->hasPeerConnection(), 10000);
    }
    Connection& c = *single_;
    IRtcConnection* connection = c.connection;
    // Marks the end of the log before the operation, so equal lines from earlier rows are not
    // counted.
    const size_t from = logSize();
    // "bitrate 300 100 0" gives four parts, the last three being the arguments. "none" matches no
    // branch, so nothing is called.
    const QStringList parts = operation.split(' ');
    if (operation == "muteVideo")
        connection->muteLocalVideo(true);
    else if (operation == "unmuteVideo")
        connection->muteLocalVideo(false);
    else if (operation == "muteDesktop")
        connection->muteLocalDesktopVideo(true);
    else if (operation == "unmuteDesktop")
        connection->muteLocalDesktopVideo(false);
    else if (operation == "videoActive")
        connection->setVideoTrackActive();
    else if (operation == "desktopActive")
        connection->setDesktopVideoTrackActive();
    else if (parts.front() == "bitrate")
        connection->setStreamBitrateKbps(parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
    // The operation must have run before the log and the state are read.
    c.sync();

    if (!logLine.empty()) {
        // A "none" row expects a line written by the row before it, so the search starts up to
        // four lines earlier. The std::min keeps the unsigned subtraction from wrapping: 10 gives
        // 6, and 2 gives 0.
        QVERIFY2(countLogSince(operation == "none" ? from - std::min<size_t>(from, 4) : from,
                               logLine) >= 1,
                 logLine.c_str());
        bool levelSeen = false;
        // Text and level must match on the same line.
        for (const LogLine& line : logSnapshot())
            levelSeen |= line.text.find(logLine) != std::string::npos && line.level == level;
        QVERIFY(levelSeen);
    }
    QCOMPARE(c.activeVideoType(), activeType);
    const Labels senders = c.senderLabels();
    // Video stays on the first sender and audio on the last. Switching changes the track on the
    // sender, not the list of senders.
    QCOMPARE(senders.front(), senderLabel);
    QCOMPARE(senders.back(), std::string("CRVSK-audio-track"));
    QCOMPARE(c.hasHolder(CameraTrack), cameraHeld);
    QCOMPARE(c.events.renderer(LocalVideo) != nullptr, localRenderer);
    // Only the track on the sender is enabled, the camera placeholder never.
    QCOMPARE(c.senderTracksEnabled().front(), activeType != CameraPlaceholderTrack);
    // A screen track can outlive its time on the sender, so it is checked whenever a holder
    // exists. It may be enabled only while it is the active type.
    if (webrtc::VideoTrackInterface* screen = c.holderTrack(ScreencastTrack))
        QCOMPARE(screen->enabled(), activeType == ScreencastTrack);
    if (cameraHeld)
        QTRY_VERIFY_WITH_TIMEOUT(c.events.counters[LocalVideo].frames >= 1, 10000);
}

// With multiStream the camera and the screen each have a sender, so muting one puts in its own
// placeholder and leaves the other alone.
void TestVoxalinTracks::twoSenderSwaps()
{
    RtcConnectionOptions options;
    options.multiStream = true;
    Connection c(options);
    c.connection->createPeerConnection(0x2 | 0x4);
    QTRY_VERIFY_WITH_TIMEOUT(c.hasPeerConnection(), 10000);
    // The extra parentheses keep the commas inside the braces from being read as macro arguments.
    QCOMPARE(c.senderLabels(), (Labels{"CRVSK-camera-track", "CRVSK-fake-screencast-track"}));
    QCOMPARE(c.activeVideoType(), ScreencastPlaceholderTrack);
    // The real screen track does not exist until the screen is first unmuted.
    QVERIFY(!c.hasHolder(ScreencastTrack));

    c.connection->muteLocalDesktopVideo(false);
    c.sync();
    QCOMPARE(c.senderLabels(), (Labels{"CRVSK-camera-track", "CRVSK-screencast-track"}));
    // Kept over the mute and unmute below to show that the same track comes back.
    webrtc::VideoTrackInterface* screen = c.holderTrack(ScreencastTrack);
    QVERIFY(screen && screen->enabled());

    c.connection->muteLocalDesktopVideo(true);
    c.connection->muteLocalVideo(true);
    c.sync();
    QCOMPARE(c.senderLabels(), (Labels{"CRVSK-fake-camera-track", "CRVSK-fake-screencast-track"}));
    // The two kinds differ when muted: the screen track is kept and disabled, while the camera
    // holder is dropped along with its renderer.
    QVERIFY(!screen->enabled());
    QVERIFY(!c.hasHolder(CameraTrack));
    QVERIFY(!c.events.renderer(LocalVideo));

    c.connection->muteLocalDesktopVideo(false);
    c.connection->muteLocalVideo(false);
    c.sync();
    QCOMPARE(c.senderLabels(), (Labels{"CRVSK-camera-track", "CRVSK-screencast-track"}));
    // The same pointer as before the mute, so unmuting reused the screen track and did not create
    // a second one.
    QCOMPARE(c.holderTrack(ScreencastTrack), screen);
    QVERIFY(screen->enabled());
    QVERIFY(c.events.renderer(LocalVideo));
    QCOMPARE(c.activeVideoType(), ScreencastPlaceholderTrack);

    // Unmuted twice: the placeholder no longer holds the sender.
    const size_t from = logSize();
    c.connection->muteLocalDesktopVideo(false);
    c.connection->setVideoTrackActive();
    c.sync();
    // One line for both calls: the second unmute finds no sender to change, and
    // setVideoTrackActive() is refused before it gets that far.
    QCOMPARE(countLogSince(from, "replaceLocalVideoTrack rtpSender null"), 1);
    QCOMPARE(c.senderLabels(), (Labels{"CRVSK-camera-track", "CRVSK-screencast-track"}));
    QCOMPARE(countLogSince(from,
                           "PeerConnectionManager::setVideoTrackActive() failed due setting "
                           "multiple video-tracks allowed"),
             1);
}

void TestVoxalinTracks::unknownTrackType()
{
    Connection c(RtcConnectionOptions{});
    c.connection->createPeerConnection(0x2);
    QTRY_VERIFY_WITH_TIMEOUT(c.hasPeerConnection(), 10000);
    rtc::scoped_refptr<PeerConnectionManager> pcm = c.manager();
    const size_t from = logSize();
    // The result is compared inside the lambda, so the returned reference is dropped on the
    // signaling thread and only a bool comes back.
    const bool created =
        onSignalingThread([&] { return pcm->createLocalVideoTrack(7) != nullptr; });
    QVERIFY(!created);
    QCOMPARE(countLogSince(from, "PeerConnectionManager::createLocalVideoTrack( type = 7 ) failed"),
             1);
    // The existing camera track is handed out again, attachments unchanged.
    webrtc::VideoTrackInterface* camera = c.holderTrack(CameraTrack);
    QVERIFY(camera);
    const bool same =
        onSignalingThread([&] { return pcm->createLocalVideoTrack(CameraTrack).get() == camera; });
    QVERIFY(same);
    // Still just the one change from creating the camera track, so asking for it again announced
    // nothing.
    QCOMPARE(c.events.changes().size(), size_t(1));
}

QTEST_GUILESS_MAIN(TestVoxalinTracks)
#include "tst_voxalin_tracks.moc"
