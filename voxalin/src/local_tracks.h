// The local video track holders and the factory of local tracks.
#pragma once

#include <cstdint>
#include <memory>

#include "api/media_stream_interface.h"
#include "api/rtp_sender_interface.h"
#include "api/scoped_refptr.h"
#include "voxalin/src/cameracapturer.h"
#include "voxalin/voxalin.h"

namespace crv::voxalin {

// Local video track types.
enum LocalVideoTrackType : int32_t {
    CameraPlaceholderTrack = 0,
    CameraTrack = 1,
    ScreencastPlaceholderTrack = 2,
    ScreencastTrack = 3,
};

inline constexpr char kMediaStreamId[] = "CRVSK-media-stream";
inline constexpr char kAudioTrackLabel[] = "CRVSK-audio-track";
inline constexpr char kCameraTrackLabel[] = "CRVSK-camera-track";
inline constexpr char kFakeCameraTrackLabel[] = "CRVSK-fake-camera-track";
inline constexpr char kScreencastTrackLabel[] = "CRVSK-screencast-track";
inline constexpr char kFakeScreencastTrackLabel[] = "CRVSK-fake-screencast-track";

class VideoTrackHolder {
public:
    explicit VideoTrackHolder(rtc::scoped_refptr<webrtc::VideoTrackInterface> track)
        : track_(std::move(track))
    {
    }
    virtual ~VideoTrackHolder()
    {
        track_ = nullptr;
        sender_ = nullptr;
    }
    rtc::scoped_refptr<webrtc::VideoTrackInterface> track() const { return track_; }
    rtc::scoped_refptr<webrtc::RtpSenderInterface> sender() const { return sender_; }
    void setSender(rtc::scoped_refptr<webrtc::RtpSenderInterface> sender)
    {
        sender_ = std::move(sender);
    }

private:
    rtc::scoped_refptr<webrtc::VideoTrackInterface> track_;
    rtc::scoped_refptr<webrtc::RtpSenderInterface> sender_;
};

// Also owns the camera source; the capture stops before the track goes.
class CameraTrackHolder final : public VideoTrackHolder {
public:
    CameraTrackHolder(rtc::scoped_refptr<webrtc::VideoTrackInterface> track,
                      std::unique_ptr<CameraSource> camera)
        : VideoTrackHolder(std::move(track)), camera_(std::move(camera))
    {
    }
    ~CameraTrackHolder() override { camera_.reset(); }

private:
    std::unique_ptr<CameraSource> camera_;
};

class PeerConnectionFactoryManager {
public:
    // A holder for a local video track type, or none.
    static std::unique_ptr<VideoTrackHolder> createVideoTrack(int32_t type,
                                                              const RtcConnectionOptions& options);
    static rtc::scoped_refptr<webrtc::AudioTrackInterface> createAudioTrack(
        const cricket::AudioOptions& options);
};

// The audio options of a connection, each set explicitly.
cricket::AudioOptions localAudioOptions(const RtcConnectionOptions& options);

}  // namespace crv::voxalin
