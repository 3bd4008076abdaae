// Video codec factories whose encoders and decoders pass every image through
// unchanged and hand encoded frames to the recording connection.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/video_codecs/video_decoder.h"
#include "api/video_codecs/video_decoder_factory.h"
#include "api/video_codecs/video_encoder.h"
#include "api/video_codecs/video_encoder_factory.h"
#include "modules/video_coding/include/video_codec_interface.h"
#include "voxalin/src/vp9_superframe.h"
#include "voxalin/voxalin.h"

namespace crv::voxalin {

class RtcManagerImpl;

// The codec number of a recorded frame: VP8 1, VP9 2, H.264 3, else 0.
int32_t recordedCodec(webrtc::VideoCodecType type);

class EncodedImageCallbackWrapper final : public webrtc::EncodedImageCallback {
public:
    EncodedImageCallbackWrapper(RtcManagerImpl* manager, webrtc::EncodedImageCallback* callback,
                                const webrtc::VideoCodec* codecSettings);

    Result OnEncodedImage(const webrtc::EncodedImage& image,
                          const webrtc::CodecSpecificInfo* info) override;
    void OnDroppedFrame(DropReason reason) override;

    bool needKeyFrame() const { return needKeyFrame_; }
    void reset();

private:
    void tap(const webrtc::EncodedImage& image, const webrtc::CodecSpecificInfo* info,
             int64_t timeMs);
    void deliver(const webrtc::EncodedImage& image, int32_t codec, const uint8_t* data, size_t size,
                 bool keyFrame, int64_t timeMs);

    RtcManagerImpl* manager_;
    webrtc::EncodedImageCallback* callback_;
    const webrtc::VideoCodec* codecSettings_;
    bool needKeyFrame_ = true;
    int64_t firstTimeMs_ = 0;
    RtpVideoClock clock_;
    std::unique_ptr<SuperFrameBuffer> buffer_;
    bool pictureKey_ = false;       // the first layer of the picture held is a key frame
    bool droppingPicture_ = false;  // the rest of a picture that did not fit
};

class VideoEncoderWrapper final : public webrtc::VideoEncoder {
public:
    VideoEncoderWrapper(RtcManagerImpl* manager, std::unique_ptr<webrtc::VideoEncoder> inner);
    ~VideoEncoderWrapper() override;

    void SetFecControllerOverride(webrtc::FecControllerOverride* override) override;
    int32_t InitEncode(const webrtc::VideoCodec* codecSettings, int32_t numberOfCores,
                       size_t maxPayloadSize) override;
    int InitEncode(const webrtc::VideoCodec* codecSettings,
                   const webrtc::VideoEncoder::Settings& settings) override;
    int32_t RegisterEncodeCompleteCallback(webrtc::EncodedImageCallback* callback) override;
    int32_t Release() override;
    int32_t Encode(const webrtc::VideoFrame& frame,
                   const std::vector<webrtc::VideoFrameType>* frameTypes) override;
    void SetRates(const RateControlParameters& parameters) override;
    void OnPacketLossRateUpdate(float packetLossRate) override;
    void OnRttUpdate(int64_t rttMs) override;
    void OnLossNotification(const LossNotification& lossNotification) override;
    EncoderInfo GetEncoderInfo() const override;

private:
    RtcManagerImpl* manager_;
    std::unique_ptr<webrtc::VideoEncoder> inner_;
    std::unique_ptr<EncodedImageCallbackWrapper> callbackWrapper_;
    bool callbackActive_ = false;  // false after a release until a new registration
    webrtc::VideoCodec codecSettings_;
    std::optional<webrtc::VideoEncoder::Settings> encoderSettings_;
    bool keyFrameRequested_ = false;
    std::vector<webrtc::VideoFrameType> forcedTypes_;
};

class VideoDecoderWrapper final : public webrtc::VideoDecoder {
public:
    VideoDecoderWrapper(RtcManagerImpl* manager, std::unique_ptr<webrtc::VideoDecoder> inner);
    ~VideoDecoderWrapper() override;

    bool Configure(const Settings& settings) override;
    int32_t Decode(const webrtc::EncodedImage& image, bool missingFrames,
                   int64_t renderTimeMs) override;
    int32_t RegisterDecodeCompleteCallback(webrtc::DecodedImageCallback* callback) override;
    int32_t Release() override;
    DecoderInfo GetDecoderInfo() const override;
    const char* ImplementationName() const override;

private:
    void tap(const webrtc::EncodedImage& image, bool missingFrames, int64_t timeMs);
    // Joins the spatial layers of a VP9 picture into buffer_ and gives the
    // top layer's size when its header tells it; false when the picture is
    // not recorded.
    bool assembleVP9(const webrtc::EncodedImage& image, int layers, uint32_t* width,
                     uint32_t* height);
    void requestKeyFrame(uint32_t ssrc, int32_t rotation);

    RtcManagerImpl* manager_;
    std::unique_ptr<webrtc::VideoDecoder> inner_;
    Settings settings_;
    bool waitingForKeyFrame_ = true;
    bool keyFrameRequested_ = false;
    int64_t firstRenderTimeMs_ = 0;
    int32_t requestRotation_ = 0;
    std::unique_ptr<SuperFrameBuffer> buffer_;
    std::vector<uint64_t> layerSizes_;
};

class VideoEncoderFactoryWrapper final : public webrtc::VideoEncoderFactory {
public:
    explicit VideoEncoderFactoryWrapper(RtcManagerImpl* manager);
    ~VideoEncoderFactoryWrapper() override;

    std::vector<webrtc::SdpVideoFormat> GetSupportedFormats() const override;
    std::vector<webrtc::SdpVideoFormat> GetImplementations() const override;
    CodecSupport QueryCodecSupport(const webrtc::SdpVideoFormat& format,
                                   absl::optional<std::string> scalabilityMode) const override;
    std::unique_ptr<webrtc::VideoEncoder> CreateVideoEncoder(
        const webrtc::SdpVideoFormat& format) override;

private:
    RtcManagerImpl* manager_;
    std::unique_ptr<webrtc::VideoEncoderFactory> inner_;
};

class VideoDecoderFactoryWrapper final : public webrtc::VideoDecoderFactory {
public:
    explicit VideoDecoderFactoryWrapper(RtcManagerImpl* manager);
    ~VideoDecoderFactoryWrapper() override;

    std::vector<webrtc::SdpVideoFormat> GetSupportedFormats() const override;
    CodecSupport QueryCodecSupport(const webrtc::SdpVideoFormat& format,
                                   bool referenceScaling) const override;
    std::unique_ptr<webrtc::VideoDecoder> CreateVideoDecoder(
        const webrtc::SdpVideoFormat& format) override;

private:
    RtcManagerImpl* manager_;
    std::unique_ptr<webrtc::VideoDecoderFactory> inner_;
};

}  // namespace crv::voxalin
