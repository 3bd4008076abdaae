/*
 * Receives frames from a video track, converts them to packed 32-bit pixels and tells listeners
 * about them. OnFrame runs on the delivering thread and does the conversion while holding the
 * frame mutex; the host takes the same mutex through lock() and unlock() to read the picture.
 * Where both mutexes are needed, the frame mutex is taken first.
 */
#include "voxalin/src/video_renderer.h"

#include "api/video/i420_buffer.h"
#include "third_party/libyuv/include/libyuv/convert_argb.h"
#include "third_party/libyuv/include/libyuv/planar_functions.h"

namespace crv::voxalin {

VideoRendererImpl::VideoRendererImpl(rtc::scoped_refptr<webrtc::VideoTrackInterface> track,
                                     bool mirror)
    : mirror_(mirror), track_(std::move(track))
{
    if (track_)
        track_->AddOrUpdateSink(this, rtc::VideoSinkWants());
}

VideoRendererImpl::~VideoRendererImpl()
{
    {
        std::lock_guard lock(listenerMutex_);
        listeners_.clear();
    }
    {
        // OnFrame merely tries this mutex, so a delivery running at this moment gives up its frame
        // instead of waiting, and RemoveSink cannot deadlock with it.
        std::lock_guard lock(frameMutex_);
        if (track_)
            track_->RemoveSink(this);
    }
    pixels_.clear();
    track_ = nullptr;
}

void VideoRendererImpl::lock()
{
    frameMutex_.lock();
}

void VideoRendererImpl::unlock()
{
    frameMutex_.unlock();
}

void VideoRendererImpl::addListener(IVideoRendererEvents* listener)
{
    if (!listener)
        return;
    std::lock_guard lock(listenerMutex_);
    listeners_.insert(listener);
}

void VideoRendererImpl::removeListener(IVideoRendererEvents* listener)
{
    std::lock_guard lock(listenerMutex_);
    listeners_.erase(listener);
}

void VideoRendererImpl::removeAllListeners()
{
    std::lock_guard lock(listenerMutex_);
    listeners_.clear();
}

// Takes no lock itself: call it between lock() and unlock(), and drop the pointer before
// unlocking, since the next frame may overwrite or reallocate the pixels.
RendererFrameBuffer VideoRendererImpl::frameBuffer()
{
    RendererFrameBuffer buffer;
    buffer.width = width_;
    buffer.height = height_;
    buffer.pixels = pixels_.empty() ? nullptr : pixels_.data();
    buffer.size = static_cast<uint64_t>(pixelsSize_);
    return buffer;
}

void VideoRendererImpl::OnFrame(const webrtc::VideoFrame& frame)
{
    // While the host holds the picture the new frame is dropped, so a slow reader never stalls the
    // delivering thread.
    std::unique_lock lock(frameMutex_, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    convert(frame);
    // Listeners run with both mutexes held. They may call frameBuffer(), but calling lock() or
    // changing the listeners from the callback would block on a mutex this thread already owns.
    std::lock_guard listenerLock(listenerMutex_);
    for (IVideoRendererEvents* listener : listeners_)
        listener->OnFrameReady();
}

void VideoRendererImpl::convert(const webrtc::VideoFrame& frame)
{
    rtc::scoped_refptr<webrtc::I420BufferInterface> source = frame.video_frame_buffer()->ToI420();
    if (!source)
        return;
    rtc::scoped_refptr<webrtc::I420BufferInterface> upright = source;
    if (frame.rotation() != webrtc::kVideoRotation_0)
        upright = webrtc::I420Buffer::Rotate(*source, frame.rotation());
    // Measured after rotation: a 640x480 frame turned by 90 degrees counts as 480x640.
    const int32_t w = upright->width();
    const int32_t h = upright->height();
    if (!hasFrame_ || w != width_ || h != height_) {
        width_ = w;
        height_ = h;
        const int64_t size = int64_t(w) * h * 4;
        // Compares bytes, not dimensions, so going from 640x480 to 480x640 reuses the same 1228800
        // bytes.
        if (size != pixelsSize_) {
            pixelsSize_ = size;
            pixels_.assign(static_cast<size_t>(size), 0);
        }
        hasFrame_ = true;
        // Listeners hear of the new size before the picture is written, and before OnFrameReady.
        std::lock_guard listenerLock(listenerMutex_);
        for (IVideoRendererEvents* listener : listeners_)
            listener->OnFrameSizeChanged(w, h);
    }
    if (pixels_.empty())
        return;
    // Mirroring needs its own buffer because the source may be shared with other sinks. Coming
    // after rotation, it flips left and right as the viewer sees them.
    if (mirror_) {
        rtc::scoped_refptr<webrtc::I420Buffer> mirrored = webrtc::I420Buffer::Create(
            w, h, upright->StrideY(), upright->StrideU(), upright->StrideV());
        libyuv::I420Mirror(upright->DataY(), upright->StrideY(), upright->DataU(),
                           upright->StrideU(), upright->DataV(), upright->StrideV(),
                           mirrored->MutableDataY(), mirrored->StrideY(), mirrored->MutableDataU(),
                           mirrored->StrideU(), mirrored->MutableDataV(), mirrored->StrideV(), w,
                           h);
        upright = mirrored;
    }
    libyuv::I420ToARGB(upright->DataY(), upright->StrideY(), upright->DataU(), upright->StrideU(),
                       upright->DataV(), upright->StrideV(), pixels_.data(), w * 4, w, h);
}

}  // namespace crv::voxalin
