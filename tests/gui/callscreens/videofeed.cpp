// Built with the library's inner objects and WebRTC's headers (keywords of Qt
// off): the generated camera replaces the platform's devices here.
#include "tests/gui/callscreens/videofeed.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/make_ref_counted.h"
#include "api/video/i420_buffer.h"
#include "modules/video_capture/video_capture.h"
#include "rtc_base/logging.h"
#include "rtc_base/ssl_adapter.h"
#include "rtc_base/time_utils.h"
#include "tests/voxalin/fakecamera.h"
#include "voxalin/src/camera_backend.h"
#include "voxalin/src/device_manager.h"
#include "voxalin/src/log.h"
#include "voxalin/src/rtc_manager.h"
#include "voxalin/src/video_renderer.h"

namespace callscreenstest {

namespace {

using namespace crv::voxalin;

// BT.601 limited range.
void toYuv(uint32_t rgb, uint8_t& y, uint8_t& u, uint8_t& v)
{
    // The colour is 0xRRGGBB, and adding 0.5 before the cast rounds to the nearest value. Red,
    // 0xFF0000, becomes y = 82, u = 90, v = 240.
    const double r = (rgb >> 16) & 0xFF;
    const double g = (rgb >> 8) & 0xFF;
    const double b = rgb & 0xFF;
    auto clamp = [](double x) { return uint8_t(std::clamp(x + 0.5, 0.0, 255.0)); };
    y = clamp(16 + 0.257 * r + 0.504 * g + 0.098 * b);
    u = clamp(128 - 0.148 * r - 0.291 * g + 0.439 * b);
    v = clamp(128 + 0.439 * r - 0.368 * g - 0.071 * b);
}

webrtc::VideoFrame makeFrame(const Picture& picture)
{
    const int w = picture.width;
    const int h = picture.height;
    rtc::scoped_refptr<webrtc::I420Buffer> buffer = webrtc::I420Buffer::Create(w, h);
    uint8_t y[2], u[2], v[2];
    toYuv(picture.left, y[0], u[0], v[0]);
    toYuv(picture.right, y[1], u[1], v[1]);
    // The right part takes the rest of the row, so odd widths are filled completely; a frame 1 px
    // wide has no left part at all.
    const size_t half = size_t(w / 2);
    // Rows are addressed through the stride, which may be larger than the width.
    for (int row = 0; row < h; ++row) {
        uint8_t* line = buffer->MutableDataY() + row * buffer->StrideY();
        std::memset(line, y[0], half);
        std::memset(line + half, y[1], size_t(w) - half);
    }
    // I420 chroma has half the resolution, rounded up: 5 px of luma need 3 chroma samples. The
    // colours change at w / 4, which matches the luma seam when the width is a multiple of 4.
    const size_t chromaWidth = size_t((w + 1) / 2);
    const size_t chromaHalf = size_t(w / 4);
    for (int row = 0; row < (h + 1) / 2; ++row) {
        uint8_t* lineU = buffer->MutableDataU() + row * buffer->StrideU();
        uint8_t* lineV = buffer->MutableDataV() + row * buffer->StrideV();
        std::memset(lineU, u[0], chromaHalf);
        std::memset(lineU + chromaHalf, u[1], chromaWidth - chromaHalf);
        std::memset(lineV, v[0], chromaHalf);
        std::memset(lineV + chromaHalf, v[1], chromaWidth - chromaHalf);
    }
    // The rotation, in degrees, is only noted on the frame; the pixels stay as drawn and the
    // receiver has to turn them.
    return webrtc::VideoFrame::Builder()
        .set_video_frame_buffer(buffer)
        .set_timestamp_us(rtc::TimeMicros())
        .set_rotation(webrtc::VideoRotation(picture.rotation))
        .build();
}

// Calls `deliver` at a steady rate on its own thread until stopped.
class Ticker {
public:
    template <typename F>
    void start(int fps, F deliver)
    {
        // Resetting the flag lets a stopped ticker start again. It must not be running here, since
        // assigning to a joinable std::thread ends the program.
        stop_ = false;
        thread_ = std::thread([this, fps, deliver] {
            const auto period = std::chrono::microseconds(1000000 / std::max(1, fps));
            // The first deadline is now, so the first call comes at once; whatever `deliver` uses
            // must be ready before start().
            auto next = std::chrono::steady_clock::now();
            for (;;) {
                std::unique_lock lock(mutex_);
                if (wake_.wait_until(lock, next, [this] { return stop_; }))
                    return;
                // The next deadline counts from the last one and not from the present time, so a
                // slow delivery does not lower the rate; late calls follow directly until they
                // have caught up.
                next += period;
                // Delivering without the lock lets stop() set its flag meanwhile.
                lock.unlock();
                deliver();
            }
        });
    }
    // The flag is set under the lock so that the wake-up cannot fall between the thread's check
    // and its wait. After the join no delivery is running. Calling it twice does no harm, but
    // `deliver` must not call it, as the thread would join itself.
    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    bool running() const { return thread_.joinable(); }
    ~Ticker() { stop(); }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

// The generated camera: the test camera's device with its 640 x 480 format
// only, and a module that sends the set picture.
std::mutex gCameraMutex;
// Shared by all generated cameras and read on their threads; this and gCameraLive are guarded by
// gCameraMutex.
Picture gCameraPicture;
// Set by setCameraFrames: running cameras send gCameraPicture as it is.
bool gCameraLive = false;

class CameraInfo : public voxtest::FakeDeviceInfo {
public:
    int32_t NumberOfCapabilities(const char* uniqueId) override
    {
        // Offers the first format alone; a count of zero or below is passed on unchanged.
        return std::min(1, FakeDeviceInfo::NumberOfCapabilities(uniqueId));
    }
};

class CameraModule : public webrtc::VideoCaptureModule {
public:
    using Sink = rtc::VideoSinkInterface<webrtc::VideoFrame>;
    void RegisterCaptureDataCallback(Sink* sink) override { setSink(sink); }
    void DeRegisterCaptureDataCallback() override { setSink(nullptr); }
    int32_t StartCapture(const webrtc::VideoCaptureCapability& capability) override
    {
        // A second start is refused, which also keeps the ticker from being started while its
        // thread exists.
        if (ticker_.running())
            return -1;
        capability_ = capability;
        // The picture is copied at the start, so setCameraPicture() affects only cameras started
        // later and two pairs can send different pictures. The copy takes the size of the chosen
        // format; a live picture keeps its own size and rotation.
        Picture picture;
        {
            std::lock_guard lock(gCameraMutex);
            picture = gCameraPicture;
        }
        picture.width = capability.width;
        picture.height = capability.height;
        ticker_.start(std::max(1, capability.maxFPS), [this, picture] {
            Picture sent = picture;
            {
                std::lock_guard lock(gCameraMutex);
                if (gCameraLive)
                    sent = gCameraPicture;
            }
            if (sent.width <= 0 || sent.height <= 0)
                return;
            const webrtc::VideoFrame frame = makeFrame(sent);
            // The sink is called under the lock, so once setSink() returns the former sink gets no
            // more frames. The sink must not register or deregister from inside OnFrame(), because
            // the mutex is not recursive.
            std::lock_guard lock(mutex_);
            if (sink_)
                sink_->OnFrame(frame);
        });
        return 0;
    }
    bool SetApplyRotation(bool) override { return true; }
    bool GetApplyRotation() override { return true; }
    int32_t SetCaptureRotation(webrtc::VideoRotation) override { return 0; }
    int32_t CaptureSettings(webrtc::VideoCaptureCapability& settings) override
    {
        settings = capability_;
        return 0;
    }
    bool CaptureStarted() override { return ticker_.running(); }
    const char* CurrentDeviceName() const override { return voxtest::kFakeId; }
    int32_t StopCapture() override
    {
        ticker_.stop();
        return 0;
    }

protected:
    ~CameraModule() override { StopCapture(); }

private:
    void setSink(Sink* sink)
    {
        std::lock_guard lock(mutex_);
        sink_ = sink;
    }

    std::mutex mutex_;
    Sink* sink_ = nullptr;
    webrtc::VideoCaptureCapability capability_;
    // Declared last and so destroyed first, while the mutex and the sink used by its thread still
    // exist.
    Ticker ticker_;
};

CameraBackend generatedCameraBackend()
{
    CameraBackend backend;
    backend.deviceInfo = std::make_unique<CameraInfo>();
    backend.createModule =
        [](const std::string& id) -> rtc::scoped_refptr<webrtc::VideoCaptureModule> {
        if (id != voxtest::kFakeId)
            return nullptr;
        return rtc::make_ref_counted<CameraModule>();
    };
    return backend;
}

void ignoreLog(int, const char*) {}

bool isLoopback(const std::string& candidate)
{
    return candidate.find(" 127.0.0.1 ") != std::string::npos;
}

// Keeps what one side of the pair reports.
class PairEvents : public IRtcConnectionEvents {
public:
    void OnOfferReady(const std::string& sdp) override { set(offer, sdp); }
    void OnAnswerReady(const std::string& sdp) override { set(answer, sdp); }
    void OnIceCandidateReady(int32_t mlineIndex, const std::string&,
                             const std::string& candidate) override
    {
        std::lock_guard lock(mutex);
        candidates.emplace_back(mlineIndex, candidate);
    }
    void OnRendererChanged(VideoRendererPtr renderer, VideoRendererType type) override
    {
        std::lock_guard lock(mutex);
        renderers[size_t(type)] = renderer;
    }
    // Stays set after a disconnect, so it tells that the side has been connected at some time.
    void OnConnected() override { isConnected = true; }
    void OnDisconnected() override {}
    void OnError(const std::string&) override {}
    void OnIceFailed() override {}
    void OnRenegotiationNeeded() override {}
    void OnClosed() override {}
    void OnStatsReport(const std::string&) override {}
    void OnVideoFrame(const VideoFrameData&) override {}
    void OnEncodedVideoFrame(const EncodedVideoFrame&) override {}
    void OnEncodedAudioData(const EncodedAudioData&) override {}

    void set(std::string& field, const std::string& value)
    {
        std::lock_guard lock(mutex);
        field = value;
    }
    // Takes the field by reference and copies it only under the lock, so callers may name a field
    // that a callback is just writing.
    std::string get(const std::string& field)
    {
        std::lock_guard lock(mutex);
        return field;
    }
    VideoRendererPtr renderer(VideoRendererType type)
    {
        std::lock_guard lock(mutex);
        return renderers[size_t(type)];
    }
    void forward(size_t& seen, IRtcConnection* to)
    {
        // `seen` counts the candidates handled so far: with 5 stored and 2 seen, the last 3 are
        // taken. They are copied so that the other connection is called without this lock, which
        // its callbacks may need. Candidates that are not loopback count as seen and are dropped.
        std::vector<std::pair<int32_t, std::string>> fresh;
        {
            std::lock_guard lock(mutex);
            fresh.assign(candidates.begin() + std::ptrdiff_t(seen), candidates.end());
            seen = candidates.size();
        }
        for (const auto& c : fresh)
            if (isLoopback(c.second))
                to->setIceCandidate(c.second, c.first);
    }

    std::mutex mutex;
    std::string offer;
    std::string answer;
    std::vector<std::pair<int32_t, std::string>> candidates;
    VideoRendererPtr renderers[4];
    std::atomic<bool> isConnected{false};
};

}  // namespace

bool initializeLibrary()
{
    setLogCallback(&ignoreLog);
    rtc::LogMessage::LogToDebug(rtc::LS_NONE);
    // Set before any connection is made, so that the cameras come from here and not from the
    // platform.
    cameraBackendFactory = &generatedCameraBackend;
    return rtc::InitializeSSL();
}

void setCameraPicture(const Picture& picture)
{
    std::lock_guard lock(gCameraMutex);
    gCameraPicture = picture;
    // Running cameras fall back to the copy they took at their start.
    gCameraLive = false;
}

void setCameraFrames(const Picture& picture)
{
    std::lock_guard lock(gCameraMutex);
    gCameraPicture = picture;
    gCameraLive = true;
}

void cleanupLibrary()
{
    // Connections must have been released before. The manager is shut down first, then the devices
    // and the manager itself are destroyed, and the log callback goes last, so messages from the
    // teardown are still swallowed.
    if (RtcManagerImpl* manager = existingRtcManager())
        manager->shutdown();
    destroyDeviceManager();
    destroyRtcManager();
    cameraBackendFactory = &platformCameraBackend;
    {
        std::lock_guard lock(gCameraMutex);
        gCameraLive = false;
    }
    rtc::CleanupSSL();
    setLogCallback(nullptr);
}

struct FrameFeed::Impl {
    std::mutex mutex;
    Picture picture;
    std::shared_ptr<VideoRendererImpl> renderer;
    Ticker ticker;
};

FrameFeed::FrameFeed(const Picture& picture, int fps, bool mirror) : d(std::make_unique<Impl>())
{
    d->picture = picture;
    d->renderer = std::make_shared<VideoRendererImpl>(nullptr, mirror);
    // The ticker starts after picture and renderer are set, because its first call comes
    // immediately. At a rate of 0 there is no thread.
    if (fps > 0)
        d->ticker.start(fps, [this] { sendFrame(); });
}

FrameFeed::~FrameFeed()
{
    stop();
}

VideoRendererPtr FrameFeed::renderer() const
{
    return d->renderer;
}

void FrameFeed::sendFrame()
{
    // The lock covers only the copy, so setPicture() does not wait for a frame to be built and
    // delivered. Delivery runs on the calling thread, which is the ticker's when a rate is set.
    Picture picture;
    {
        std::lock_guard lock(d->mutex);
        picture = d->picture;
    }
    d->renderer->OnFrame(makeFrame(picture));
}

void FrameFeed::setPicture(const Picture& picture)
{
    std::lock_guard lock(d->mutex);
    d->picture = picture;
}

void FrameFeed::stop()
{
    d->ticker.stop();
}

struct CameraPair::Impl {
    PairEvents eventsA;
    PairEvents eventsB;
    IRtcConnection* a = nullptr;
    IRtcConnection* b = nullptr;
    bool answered = false;
    bool done = false;
    size_t seenA = 0;
    size_t seenB = 0;
    int fps = 30;
};

CameraPair::CameraPair(const Picture& picture, int fps) : d(std::make_unique<Impl>())
{
    // The picture is global: start a pair before creating the next, or its camera will send the
    // later picture.
    std::lock_guard lock(gCameraMutex);
    gCameraPicture = picture;
    gCameraLive = false;
    d->fps = fps;
}

CameraPair::~CameraPair()
{
    // The connections report into eventsA and eventsB, so they are released here, before `d` and
    // the events in it are destroyed.
    if (d->a)
        rtcManager()->releaseConnection(d->a);
    if (d->b)
        rtcManager()->releaseConnection(d->b);
}

void CameraPair::start()
{
    RtcConnectionOptions options;
    options.cameraFps = d->fps;
    d->a = rtcManager()->createConnection(&d->eventsA, options);
    d->b = rtcManager()->createConnection(&d->eventsB, options);
    // Only the first side sends video; the second just receives. The offer arrives later through
    // eventsA and is picked up by step().
    d->a->createPeerConnection(SendVideo);
    d->b->createPeerConnection(0);
    d->a->createOffer();
}

bool CameraPair::step()
{
    // Meant to be polled: a call goes as far as the events allow and returns false until both
    // sides are connected. The two flags keep the offer and the answer from being applied twice.
    if (!d->a)
        return false;
    if (!d->answered) {
        const std::string offer = d->eventsA.get(d->eventsA.offer);
        if (offer.empty())
            return false;
        d->b->setRemoteDescription(offer, true);
        d->b->createAnswer();
        d->answered = true;
    }
    if (!d->done) {
        const std::string answer = d->eventsB.get(d->eventsB.answer);
        if (answer.empty())
            return false;
        d->a->setRemoteDescription(answer, false);
        d->done = true;
    }
    // Candidates are passed on only after both descriptions are set; earlier ones wait in the
    // event lists, and the counters keep them from being sent again.
    d->eventsA.forward(d->seenA, d->b);
    d->eventsB.forward(d->seenB, d->a);
    return connected();
}

bool CameraPair::connected() const
{
    return d->eventsA.isConnected && d->eventsB.isConnected;
}

bool CameraPair::flowing() const
{
    // Needs a frame on both ends, so it also proves that video has crossed the connection; a
    // renderer not yet reported is null and gives false.
    const VideoRendererPtr a = local();
    const VideoRendererPtr b = remote();
    return a && b && a->hasFrame() && b->hasFrame();
}

VideoRendererPtr CameraPair::local() const
{
    return d->eventsA.renderer(LocalVideo);
}

VideoRendererPtr CameraPair::remote() const
{
    return d->eventsB.renderer(RemoteVideo);
}

std::string CameraPair::offer() const
{
    return d->eventsA.get(d->eventsA.offer);
}

}  // namespace callscreenstest
