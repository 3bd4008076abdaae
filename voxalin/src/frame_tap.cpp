/*
 * Turns the frames of a track into upright I420 records and passes them to the connection.
 * attach() registers the tap with the track, OnFrame() converts, rotates and describes a frame,
 * and the destructor unregisters it, so the track must still exist then.
 */
#include "voxalin/src/frame_tap.h"

namespace crv::voxalin {

// The record borrows the buffer's memory and is valid only while the buffer lives. For a 5 x 3
// picture with zero strides, the strides become 5, 3 and 3, and the size 5 * 3 + 6 * 2 = 27.
VideoFrameData videoFrameData(const webrtc::I420BufferInterface& buffer, int32_t side,
                              int64_t timestampUs)
{
    VideoFrameData data;
    data.direction = side;
    data.width = buffer.width();
    data.height = buffer.height();
    data.data = buffer.DataY();
    data.strideY = buffer.StrideY() != 0 ? buffer.StrideY() : data.width;
    data.strideU = buffer.StrideU() != 0 ? buffer.StrideU() : (data.width + 1) / 2;
    data.strideV = buffer.StrideV() != 0 ? buffer.StrideV() : (data.width + 1) / 2;
    data.renderTimeMs = timestampUs / 1000;
    data.size = uint64_t(int64_t(data.strideY) * data.height +
                         int64_t(data.strideU + data.strideV) * ((data.height + 1) / 2));
    return data;
}

VideoFrameTap::VideoFrameTap(PeerConnectionManagerObserver* connection, int32_t side,
                             webrtc::VideoTrackInterface* track)
    : connection_(connection), side_(side), track_(track)
{
}

VideoFrameTap::~VideoFrameTap()
{
    if (attached_ && track_)
        track_->RemoveSink(this);
}

void VideoFrameTap::attach()
{
    if (attached_ || !track_)
        return;
    track_->AddOrUpdateSink(this, rtc::VideoSinkWants());
    attached_ = true;
}

void VideoFrameTap::OnFrame(const webrtc::VideoFrame& frame)
{
    // Checked before the conversion, so unwanted frames cost little.
    if (!enabled_ || connection_->isMediaRecordEncoded())
        return;
    rtc::scoped_refptr<webrtc::I420BufferInterface> i420 = frame.video_frame_buffer()->ToI420();
    if (!i420)
        return;
    rtc::scoped_refptr<webrtc::I420BufferInterface> upright = i420;
    // A quarter turn swaps width and height, so the record must be built from the rotated buffer.
    if (frame.rotation() != webrtc::kVideoRotation_0)
        upright = webrtc::I420Buffer::Rotate(*i420, frame.rotation());
    const webrtc::VideoFrame out = webrtc::VideoFrame::Builder()
                                       .set_video_frame_buffer(upright)
                                       .set_rotation(webrtc::kVideoRotation_0)
                                       .set_timestamp_us(frame.timestamp_us())
                                       .build();
    const VideoFrameData data = videoFrameData(*upright, side_, out.timestamp_us());
    connection_->OnVideoFrame(data);
}

}  // namespace crv::voxalin
