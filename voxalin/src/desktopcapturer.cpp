#include "voxalin/src/desktopcapturer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "modules/desktop_capture/desktop_and_cursor_composer.h"
#include "modules/desktop_capture/desktop_capture_options.h"
#include "rtc_base/checks.h"
#include "rtc_base/null_socket_server.h"
#include "rtc_base/time_utils.h"
#include "third_party/libyuv/include/libyuv/convert.h"
#include "voxalin/src/log.h"
#include "voxalin/src/x11_errors.h"
#include "voxalin/src/x11_records.h"

namespace crv::voxalin {

namespace {

using Result = webrtc::DesktopCapturer::Result;

int32_t resultCode(Result result)
{
    switch (result) {
        case Result::SUCCESS:
            return 0;
        case Result::ERROR_TEMPORARY:
            return 1;
        default:
            return 2;
    }
}

std::unique_ptr<webrtc::DesktopCapturer> makeCapturer(int kind,
                                                      const webrtc::DesktopCaptureOptions& options)
{
    return kind == 0 ? webrtc::DesktopCapturer::CreateScreenCapturer(options)
                     : webrtc::DesktopCapturer::CreateWindowCapturer(options);
}

}  // namespace

std::vector<DesktopCaptureSource> DesktopCapturerFactory::GetDesktopCaptureSources()
{
    static const char kWhere[] = "DesktopCapturerFactory::GetDesktopCaptureSources()";
    installNonFatalXErrorHandler();
    holdXExtensionRecords();
    std::vector<DesktopCaptureSource> out;
    const webrtc::DesktopCaptureOptions options = webrtc::DesktopCaptureOptions::CreateDefault();
    for (int kind : {0, 1}) {
        std::unique_ptr<webrtc::DesktopCapturer> capturer = makeCapturer(kind, options);
        if (!capturer) {
            logError(kWhere, "failed to create capturer");
            continue;
        }
        webrtc::DesktopCapturer::SourceList list;
        if (!capturer->GetSourceList(&list)) {
            logError(kWhere, "failed to get source list");
            continue;
        }
        DesktopSnapshotCapturer snapshot;
        capturer->Start(&snapshot);
        for (size_t i = 0; i < list.size(); ++i) {
            const webrtc::DesktopCapturer::Source& source = list[i];
            std::string title = source.title;
            if (kind == 0 && title.empty())
                title = "Screen " + std::to_string(out.size() + 1);
            capturer->SelectSource(source.id);
            capturer->CaptureFrame();
            if (snapshot.result == 1) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                capturer->CaptureFrame();
            }
            if (snapshot.result != 0 || !snapshot.frame) {
                logError(kWhere, "failed to get snapshot from source", source.id);
                continue;
            }
            const webrtc::DesktopFrame& frame = *snapshot.frame;
            const size_t bytes = size_t(frame.stride()) * size_t(frame.size().height());
            DesktopCaptureSource record;
            record.id.type = kind;
            record.id.id = source.id;
            record.id.index = int32_t(i);
            record.title = title;
            record.thumbnail = new uint32_t[(bytes + 3) / 4];
            std::memcpy(record.thumbnail, frame.data(), bytes);
            record.thumbnailStride = frame.stride();
            record.thumbnailWidth = frame.size().width();
            record.thumbnailHeight = frame.size().height();
            out.push_back(std::move(record));
        }
    }
    return out;
}

void DesktopSnapshotCapturer::OnCaptureResult(Result result,
                                              std::unique_ptr<webrtc::DesktopFrame> captured)
{
    static const char kWhere[] = "DesktopSnapshotCapturer::OnCaptureResult()";
    frame.reset();
    const int32_t code = resultCode(result);
    if (code == 2) {
        logError(kWhere, "result == ERROR_PERMANENT");
    } else if (code == 1) {
        if (this->result == 1)
            logError(kWhere, "result == ERROR_TEMPORARY");
    } else {
        frame = std::move(captured);
        if (!frame)
            logError(kWhere, " desktopFrame is null");
    }
    this->result = code;
}

rtc::scoped_refptr<DesktopI420Buffer> DesktopI420Buffer::create(int32_t width, int32_t height,
                                                                int32_t stride)
{
    if (width <= 0 || height <= 0 || stride < width * 4)
        return nullptr;
    const size_t size = size_t(stride) * size_t(height) * 3 / 2;
    const size_t rounded = (size + 63) / 64 * 64;
    auto* block = static_cast<uint8_t*>(std::aligned_alloc(64, rounded));
    if (!block)
        return nullptr;
    return rtc::scoped_refptr<DesktopI420Buffer>(
        new DesktopI420Buffer(width, height, stride, block));
}

DesktopI420Buffer::DesktopI420Buffer(int32_t width, int32_t height, int32_t stride, uint8_t* block)
    : _width(width),
      _height(height),
      _stride(stride),
      size(int64_t(stride) * height * 3 / 2),
      _dataY(block),
      _dataU(block + int64_t(stride) * height),
      _dataV(_dataU + int64_t(stride) * height / 4),
      block(block)
{
}

DesktopI420Buffer::~DesktopI420Buffer()
{
    std::free(block);
}

void DesktopI420Buffer::AddRef() const
{
    refs.fetch_add(1, std::memory_order_relaxed);
}

rtc::RefCountReleaseStatus DesktopI420Buffer::Release() const
{
    if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
        return rtc::RefCountReleaseStatus::kDroppedLastRef;
    }
    return rtc::RefCountReleaseStatus::kOtherRefsRemained;
}

AdaptingVideoCapturer::~AdaptingVideoCapturer() = default;

void AdaptingVideoCapturer::AddOrUpdateSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink,
                                            const rtc::VideoSinkWants& wants)
{
    rtc::VideoSinkWants kept;
    kept.rotation_applied = wants.rotation_applied;
    kept.black_frames = wants.black_frames;
    kept.max_framerate_fps = wants.max_framerate_fps;
    kept.target_pixel_count = kDesktopTargetPixels;
    {
        std::lock_guard lock(sinksMutex_);
        broadcaster_.AddOrUpdateSink(sink, kept);
        adapter_.OnSinkWants(broadcaster_.wants());
    }
    onSinksChanged();
}

void AdaptingVideoCapturer::RemoveSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink)
{
    {
        std::lock_guard lock(sinksMutex_);
        broadcaster_.RemoveSink(sink);
        adapter_.OnSinkWants(broadcaster_.wants());
    }
    onSinksChanged();
}

bool AdaptingVideoCapturer::hasSinks()
{
    return broadcaster_.frame_wanted();
}

void AdaptingVideoCapturer::deliver(const webrtc::VideoFrame& frame)
{
    const int w = frame.width();
    const int h = frame.height();
    int cropWidth = 0;
    int cropHeight = 0;
    int outWidth = 0;
    int outHeight = 0;
    if (!adapter_.AdaptFrameResolution(w, h, frame.timestamp_us() * rtc::kNumNanosecsPerMicrosec,
                                       &cropWidth, &cropHeight, &outWidth, &outHeight))
        return;
    if (outWidth == w && outHeight == h) {
        broadcaster_.OnFrame(frame);
        return;
    }
    rtc::scoped_refptr<webrtc::I420Buffer> scaled = webrtc::I420Buffer::Create(outWidth, outHeight);
    rtc::scoped_refptr<webrtc::I420BufferInterface> input = frame.video_frame_buffer()->ToI420();
    scaled->CropAndScaleFrom(*input, (w - cropWidth) / 2, (h - cropHeight) / 2, cropWidth,
                             cropHeight);
    broadcaster_.OnFrame(webrtc::VideoFrame::Builder()
                             .set_video_frame_buffer(scaled)
                             .set_rotation(webrtc::kVideoRotation_0)
                             .set_timestamp_us(frame.timestamp_us())
                             .set_id(frame.id())
                             .build());
}

DesktopCaptureThread::DesktopCaptureThread(DesktopCapturer* owner)
    : rtc::Thread(std::make_unique<rtc::NullSocketServer>()), owner_(owner)
{
}

DesktopCaptureThread::~DesktopCaptureThread()
{
    Stop();
}

bool DesktopCaptureThread::finished()
{
    std::lock_guard lock(mutex_);
    return finished_;
}

void DesktopCaptureThread::Run()
{
    owner_->setUpCapturers(this);
    PostTask([this] { owner_->captureStep(this); });
    ProcessMessages(kForever);
    // The capturers go on the thread that made them.
    owner_->destroyCapturers();
    std::lock_guard lock(mutex_);
    finished_ = true;
}

DesktopCapturer::DesktopCapturer(int32_t fps, bool captureCursor)
    : fps_(std::max(1, fps)), captureCursor_(captureCursor)
{
}

DesktopCapturer::~DesktopCapturer()
{
    stop();
}

void DesktopCapturer::setRequestedSource(int64_t id)
{
    requestedId_ = id;
}

void DesktopCapturer::setExcludedWindow(int64_t window)
{
    excludedWindow_ = window;
    std::lock_guard lock(threadMutex_);
    if (captureThread_ && screenCapturer_ && !captureThread_->finished()) {
        webrtc::DesktopCapturer* screen = screenCapturer_.get();
        captureThread_->PostTask([screen, window] { screen->SetExcludedWindow(window); });
    }
}

void DesktopCapturer::onSinksChanged()
{
    if (hasSinks()) {
        {
            std::lock_guard lock(threadMutex_);
            if (running_ && captureThread_ && !captureThread_->finished())
                return;
        }
        start();
        return;
    }
    stop();
}

bool DesktopCapturer::start()
{
    if (running_) {
        logError("DesktopCapturer::start()", "already running");
        return false;
    }
    installNonFatalXErrorHandler();
    holdXExtensionRecords();
    std::unique_ptr<DesktopCaptureThread> previous;
    {
        std::lock_guard lock(threadMutex_);
        previous = std::move(captureThread_);
    }
    previous.reset();
    auto thread = std::make_unique<DesktopCaptureThread>(this);
    DesktopCaptureThread* raw = thread.get();
    {
        std::lock_guard lock(threadMutex_);
        captureThread_ = std::move(thread);
    }
    running_ = true;
    if (!raw->Start()) {
        running_ = false;
        logError("DesktopCapturer::start()", "failed to start");
        return false;
    }
    logInfo("DesktopCapturer::start()", "started");
    return true;
}

void DesktopCapturer::stop()
{
    std::unique_ptr<DesktopCaptureThread> thread;
    {
        std::lock_guard lock(threadMutex_);
        thread = std::move(captureThread_);
    }
    if (thread) {
        thread->Stop();
        thread.reset();
        logInfo("DesktopCapturer stopped");
    }
    running_ = false;
}

void DesktopCapturer::setUpCapturers(DesktopCaptureThread* thread)
{
    if (thread->finished())
        return;
    webrtc::DesktopCaptureOptions options = webrtc::DesktopCaptureOptions::CreateDefault();
    std::unique_ptr<webrtc::DesktopCapturer> screen = makeCapturer(0, options);
    std::unique_ptr<webrtc::DesktopCapturer> window = makeCapturer(1, options);
    if (captureCursor_) {
        if (screen)
            screen = std::make_unique<webrtc::DesktopAndCursorComposer>(std::move(screen), options);
        if (window)
            window = std::make_unique<webrtc::DesktopAndCursorComposer>(std::move(window), options);
    }
    if (screen)
        screen->SetExcludedWindow(webrtc::WindowId(excludedWindow_.load()));
    {
        std::lock_guard lock(threadMutex_);
        screenCapturer_ = std::move(screen);
        windowCapturer_ = std::move(window);
    }
    int64_t id = requestedId_;
    if (id == -1)
        id = 0;
    if (setSource(id))
        currentId_ = id;
    if (screenCapturer_)
        screenCapturer_->Start(this);
    if (windowCapturer_)
        windowCapturer_->Start(this);
}

void DesktopCapturer::destroyCapturers()
{
    std::unique_ptr<webrtc::DesktopCapturer> screen;
    std::unique_ptr<webrtc::DesktopCapturer> window;
    {
        std::lock_guard lock(threadMutex_);
        screen = std::move(screenCapturer_);
        window = std::move(windowCapturer_);
    }
}

void DesktopCapturer::captureStep(DesktopCaptureThread* thread)
{
    const int delay = captureOnce();
    thread->PostDelayedTask([this, thread] { captureStep(thread); },
                            webrtc::TimeDelta::Millis(delay));
}

int DesktopCapturer::captureOnce()
{
    // Without a usable source the step is retried at the frame rate, not in
    // a busy loop.
    const int period = 1000 / fps_;
    const int64_t requested = requestedId_;
    if (requested != currentId_) {
        if (requested == -1) {
            currentId_ = -1;
        } else if (setSource(requested)) {
            currentId_ = requested;
        } else {
            return period;
        }
    }
    const int32_t kind = kind_;
    if (currentId_ == -1 || kind == -1)
        return period;
    captureTime_ = rtc::TimeMicros();
    webrtc::DesktopCapturer* capturer = kind == 0 ? screenCapturer_.get() : windowCapturer_.get();
    if (capturer)
        capturer->CaptureFrame();
    return period;
}

bool DesktopCapturer::setSource(int64_t id)
{
    webrtc::DesktopCapturer::SourceList screens;
    if (screenCapturer_ && screenCapturer_->GetSourceList(&screens) && !screens.empty()) {
        const webrtc::DesktopCapturer::Source* found = nullptr;
        if (id == 0) {
            found = &screens.front();
        } else {
            for (const auto& s : screens)
                if (s.id == id) {
                    found = &s;
                    break;
                }
        }
        if (found) {
            const bool ok = screenCapturer_->SelectSource(found->id);
            if (ok) {
                logInfo("DesktopCapturer::SetSource()", "screen source '", id, "' selected");
                kind_ = 0;
            } else {
                logError("DesktopCapturer::SetSource()", "selecting screen source failed (id=", id,
                         ")");
                kind_ = -1;
            }
            return ok;
        }
    }
    if (id == 0) {
        logError("DesktopCapturer::SetSource()", "id is null and cannot get screen source list");
        kind_ = -1;
        return false;
    }
    webrtc::DesktopCapturer::SourceList windows;
    if (windowCapturer_ && windowCapturer_->GetSourceList(&windows)) {
        for (const auto& w : windows) {
            if (w.id != id)
                continue;
            const bool ok = windowCapturer_->SelectSource(w.id);
            if (ok) {
                logInfo("DesktopCapturer::setSource()", "window source '", id, "' selected");
                kind_ = 1;
            } else {
                logError("DesktopCapturer::setSource()", "selecting window source failed (id=", id,
                         ")");
                kind_ = -1;
            }
            return ok;
        }
    }
    logError("DesktopCapturer::setSource() id", id, "is not found");
    kind_ = -1;
    return false;
}

void DesktopCapturer::OnCaptureResult(Result result,
                                      std::unique_ptr<webrtc::DesktopFrame> desktopFrame)
{
    static const char kWhere[] = "DesktopCapturer::OnCaptureResult()";
    const int32_t code = resultCode(result);
    if (code != 0) {
        if (code != lastResult_)
            logError(kWhere, code == 2 ? "result == ERROR_PERMANENT" : "result == ERROR_TEMPORARY");
        lastResult_ = code;
        return;
    }
    if (!running_ || !desktopFrame) {
        logError(kWhere, "unexpected error");
        lastResult_ = 0;
        return;
    }
    const int32_t w = desktopFrame->size().width();
    const int32_t h = desktopFrame->size().height();
    const int32_t stride = desktopFrame->stride();
    // A buffer still held downstream (an encoder queue) is not overwritten.
    const bool reusable = buffer_ && frame_ && w == lastWidth_ && h == lastHeight_ &&
                          stride == buffer_->stride() && buffer_->HasOneRefBesidesFrame();
    if (!reusable) {
        if (w < kDesktopMinimumSide || h < kDesktopMinimumSide) {
            if (w != lastWidth_ || h != lastHeight_) {
                logError(kWhere, "desktop frame size too small");
                lastWidth_ = w;
                lastHeight_ = h;
                frame_.reset();
            }
            return;
        }
        frame_.reset();
        buffer_ = DesktopI420Buffer::create(w, h, stride);
        if (!buffer_)
            return;
        lastWidth_ = w;
        lastHeight_ = h;
        frame_ = std::make_unique<webrtc::VideoFrame>(webrtc::VideoFrame::Builder()
                                                          .set_video_frame_buffer(buffer_)
                                                          .set_rotation(webrtc::kVideoRotation_0)
                                                          .build());
    }
    const int converted =
        libyuv::ARGBToI420(desktopFrame->data(), stride, buffer_->mutableY(), stride,
                           buffer_->mutableU(), stride / 2, buffer_->mutableV(), stride / 2, w, h);
    RTC_CHECK_EQ(converted, 0);
    frame_->set_timestamp_us(captureTime_);
    deliver(*frame_);
    lastResult_ = 0;
}

}  // namespace crv::voxalin
