/*
 * Sits between WebRTC and its built-in video codecs and passes encoded frames to RtcManagerImpl
 * for recording. The factories wrap each codec they create: the encoder wrapper puts its own
 * callback in front of WebRTC's, the decoder wrapper taps an image before decoding it. VP9
 * pictures in several spatial layers are first joined in a SuperFrameBuffer. Both sides start a
 * recording at a key frame and ask for one, the encoder by forcing the frame type, the decoder
 * through the manager. The taps return nothing, so a failed recording does not hold a frame back
 * from the call.
 */
#include "voxalin/src/codec_wrappers.h"

#include "media/engine/internal_decoder_factory.h"
#include "media/engine/internal_encoder_factory.h"
#include "voxalin/src/log.h"
#include "voxalin/src/rtc_manager.h"

namespace crv::voxalin {

// 0 stands for a codec without a number here, such as AV1; both taps log it and still pass the
// frame on.
int32_t recordedCodec(webrtc::VideoCodecType type)
{
    switch (type) {
        case webrtc::kVideoCodecVP8:
            return 1;
        case webrtc::kVideoCodecVP9:
            return 2;
        case webrtc::kVideoCodecH264:
            return 3;
        default:
            return 0;
    }
}

// Encoder side.

EncodedImageCallbackWrapper::EncodedImageCallbackWrapper(RtcManagerImpl* manager,
                                                         webrtc::EncodedImageCallback* callback,
                                                         const webrtc::VideoCodec* codecSettings)
    : manager_(manager), callback_(callback), codecSettings_(codecSettings)
{
}

// Back to the state before the first frame: the next image sets a new time origin, and the
// recording waits for a key frame.
void EncodedImageCallbackWrapper::reset()
{
    needKeyFrame_ = true;
    firstTimeMs_ = 0;
    clock_.reset();
    if (buffer_)
        buffer_->reset();
    droppingPicture_ = false;
}

webrtc::EncodedImageCallback::Result EncodedImageCallbackWrapper::OnEncodedImage(
    const webrtc::EncodedImage& image, const webrtc::CodecSpecificInfo* info)
{
    const int64_t timeMs = clock_.timeMs(image.Timestamp());
    // 0 means that no image has come yet. The origin is taken even while nothing is recorded, so
    // recorded times count from the first encoded image: with an origin of 5000, an image at 5033
    // is recorded at 33 ms.
    if (firstTimeMs_ == 0)
        firstTimeMs_ = timeMs;
    else if (firstTimeMs_ > timeMs)
        logError("EncodedImageCallbackWrapper: renderTimeMs =", timeMs, "out of order");
    tap(image, info, timeMs);
    // Only WebRTC's own callback decides what the encoder is told.
    return callback_->OnEncodedImage(image, info);
}

void EncodedImageCallbackWrapper::OnDroppedFrame(DropReason reason)
{
    callback_->OnDroppedFrame(reason);
}

void EncodedImageCallbackWrapper::tap(const webrtc::EncodedImage& image,
                                      const webrtc::CodecSpecificInfo* info, int64_t timeMs)
{
    // A recording that starts later starts with a key frame too.
    if (!manager_->encodedRecording() || !manager_->localVideoRecording()) {
        needKeyFrame_ = true;
        if (buffer_)
            buffer_->reset();
        droppingPicture_ = false;
        return;
    }
    // Without codec details the image counts as a whole picture.
    const bool end = info ? info->end_of_picture : true;
    // Skips the remaining layers of a picture that did not fit, including the one that ends it;
    // the next picture is looked at again.
    if (droppingPicture_) {
        droppingPicture_ = !end;
        return;
    }
    const bool key = image._frameType == webrtc::VideoFrameType::kVideoFrameKey;
    // A non-empty buffer means that lower layers of this picture were already taken. The picture
    // then goes on even if this layer is not itself marked as a key frame, since the first layer
    // passed the check.
    const bool inPicture = buffer_ && buffer_->size() > 0;
    if (needKeyFrame_ && !key && !inPicture)
        return;
    const int32_t codec = info ? recordedCodec(info->codecType) : 0;
    if (codec == 0)
        logError("EncodedImageCallbackWrapper: unsupported codec type");

    // While no layered picture has come, a single image goes out straight from the encoder's
    // memory without a copy. The first image that does not end its picture creates the buffer, and
    // later pictures pass through it.
    if (!buffer_) {
        if (end) {
            deliver(image, codec, image.data(), image.size(), key, timeMs);
            return;
        }
        buffer_ = std::make_unique<SuperFrameBuffer>("EncodedImageCallbackWrapper");
    }
    // The first layer decides whether the whole picture counts as a key frame.
    if (!inPicture)
        pictureKey_ = key;
    // Every layer below the one that ends the picture is marked as not shown.
    const bool layered = codec == 2 && codecSettings_ &&
                         codecSettings_->codecType == webrtc::kVideoCodecVP9 &&
                         codecSettings_->VP9().numberOfSpatialLayers >= 2;
    // With three spatial layers, 0 and 1 are hidden and 2, which ends the picture, is shown.
    const bool hidden = layered && image.SpatialIndex().has_value() && !end;
    switch (buffer_->addLayer(image.data(), image.size(), hidden)) {
        case SuperFrameBuffer::Result::Ok:
            break;
        case SuperFrameBuffer::Result::Failed:
            logError("EncodedImageCallbackWrapper: failed to set frame hidden");
            return;
        // The picture is lost to the recording, and later pictures may build on it, so a new key
        // frame is needed. If more layers are to come, they are skipped as well.
        case SuperFrameBuffer::Result::NoSpace:
            needKeyFrame_ = true;
            droppingPicture_ = !end;
            return;
    }
    if (!end)
        return;
    // Only a VP9 picture of several layers needs finishing; a single layer is complete as it
    // stands.
    if (codec == 2 && buffer_->layerSizes().size() > 1 &&
        buffer_->finish() == SuperFrameBuffer::Result::NoSpace) {
        needKeyFrame_ = true;
        return;
    }
    // The image passed here is the one that ended the picture, so the recorded width and height
    // are those of its last layer.
    deliver(image, codec, buffer_->data(), buffer_->size(), pictureKey_, timeMs);
    buffer_->reset();
}

// The frame only borrows the data: it points into the encoder's image or into buffer_, which is
// reset right after the call, so the pointer must not be kept beyond it.
void EncodedImageCallbackWrapper::deliver(const webrtc::EncodedImage& image, int32_t codec,
                                          const uint8_t* data, size_t size, bool keyFrame,
                                          int64_t timeMs)
{
    EncodedVideoFrame frame;
    frame.direction = 0;
    frame.codec = codec;
    frame.width = image._encodedWidth;
    frame.height = image._encodedHeight;
    frame.data = data;
    frame.size = size;
    frame.keyFrame = keyFrame;
    frame.timeMs = timeMs - firstTimeMs_;
    frame.rotation = 0;
    frame.ssrc = 0;
    // An accepted frame ends the wait for a key frame; a refused one leaves a gap in the
    // recording, so the wait begins again.
    if (manager_->handleEncodedVideoFrame(frame)) {
        needKeyFrame_ = false;
        return;
    }
    needKeyFrame_ = true;
    logError(
        "EncodedImageCallbackWrapper: RtcManagerImpl::handleEncodedVideoFrame() returned false");
}

namespace {

// The codec type is tested first because VP9() may only be read on a VP9 configuration.
bool layeredScreenContent(const webrtc::VideoCodec& codec)
{
    return codec.codecType == webrtc::kVideoCodecVP9 &&
           codec.mode == webrtc::VideoCodecMode::kScreensharing &&
           codec.VP9().numberOfSpatialLayers > 1;
}

// libvpx's VP9 encoder takes screen content in several spatial layers only in
// flexible mode and with one temporal layer per spatial layer.
webrtc::VideoCodec screenLayering(const webrtc::VideoCodec& codec)
{
    // Works on a copy, as the caller's settings are const and stay as they were.
    webrtc::VideoCodec screen = codec;
    screen.VP9()->flexibleMode = true;
    screen.VP9()->numberOfTemporalLayers = 1;
    for (webrtc::SpatialLayer& layer : screen.spatialLayers)
        layer.numberOfTemporalLayers = 1;
    // The named mode has to agree with the layer counts set above, so L2T3 becomes L2T1 and L3T2
    // becomes L3T1. Other modes are left alone.
    if (const absl::optional<webrtc::ScalabilityMode> mode = codec.GetScalabilityMode()) {
        switch (*mode) {
            case webrtc::ScalabilityMode::kL2T2:
            case webrtc::ScalabilityMode::kL2T3:
                screen.SetScalabilityMode(webrtc::ScalabilityMode::kL2T1);
                break;
            case webrtc::ScalabilityMode::kL3T2:
            case webrtc::ScalabilityMode::kL3T3:
                screen.SetScalabilityMode(webrtc::ScalabilityMode::kL3T1);
                break;
            default:
                break;
        }
    }
    return screen;
}

}  // namespace

VideoEncoderWrapper::VideoEncoderWrapper(RtcManagerImpl* manager,
                                         std::unique_ptr<webrtc::VideoEncoder> inner)
    : manager_(manager), inner_(std::move(inner))
{
}

VideoEncoderWrapper::~VideoEncoderWrapper()
{
    callbackWrapper_.reset();
    inner_.reset();
}

void VideoEncoderWrapper::SetFecControllerOverride(webrtc::FecControllerOverride* override)
{
    inner_->SetFecControllerOverride(override);
}

int32_t VideoEncoderWrapper::InitEncode(const webrtc::VideoCodec* codecSettings,
                                        int32_t numberOfCores, size_t maxPayloadSize)
{
    // The older signature has no capabilities to pass on; false says that loss notifications are
    // not supported.
    const webrtc::VideoEncoder::Capabilities capabilities(false);
    return InitEncode(codecSettings,
                      webrtc::VideoEncoder::Settings(capabilities, numberOfCores, maxPayloadSize));
}

int VideoEncoderWrapper::InitEncode(const webrtc::VideoCodec* codecSettings,
                                    const webrtc::VideoEncoder::Settings& settings)
{
    // Keeps the settings as WebRTC gave them, without the screen changes below. The callback
    // wrapper holds the address of this member, so it sees new settings without being registered
    // again.
    if (codecSettings)
        codecSettings_ = *codecSettings;
    encoderSettings_ = settings;
    // Null settings skip this and go to the inner encoder, which reports the error itself.
    if (codecSettings && layeredScreenContent(*codecSettings)) {
        const webrtc::VideoCodec screen = screenLayering(*codecSettings);
        return inner_->InitEncode(&screen, settings);
    }
    return inner_->InitEncode(codecSettings, settings);
}

int32_t VideoEncoderWrapper::RegisterEncodeCompleteCallback(webrtc::EncodedImageCallback* callback)
{
    // The encoder lets go of the wrapper before the wrapper is destroyed, so it holds no dangling
    // pointer in between.
    if (!callback) {
        const int32_t result = inner_->RegisterEncodeCompleteCallback(nullptr);
        callbackWrapper_.reset();
        callbackActive_ = false;
        return result;
    }
    // The old wrapper goes once the encoder holds the new one.
    auto wrapper =
        std::make_unique<EncodedImageCallbackWrapper>(manager_, callback, &codecSettings_);
    const int32_t result = inner_->RegisterEncodeCompleteCallback(wrapper.get());
    callbackWrapper_ = std::move(wrapper);
    callbackActive_ = true;
    return result;
}

int32_t VideoEncoderWrapper::Release()
{
    // The callback wrapper stays alive: the encoder may still hold it.
    if (callbackWrapper_)
        callbackWrapper_->reset();
    // Until a callback is registered again, Encode() forces no key frame.
    callbackActive_ = false;
    return inner_->Release();
}

int32_t VideoEncoderWrapper::Encode(const webrtc::VideoFrame& frame,
                                    const std::vector<webrtc::VideoFrameType>* frameTypes)
{
    // callbackActive_ is tested before callbackWrapper_ is used, since there may be no wrapper.
    // keyFrameRequested_ limits forcing to every second frame at most: the first is forced, the
    // second passes as asked and clears the flag, the third is forced again if the recording still
    // waits.
    if (manager_->encodedRecording() && manager_->localVideoRecording() && frameTypes &&
        callbackActive_ && callbackWrapper_->needKeyFrame() && !keyFrameRequested_) {
        // One entry for each entry the caller gave, so a key frame is asked for in all of them.
        forcedTypes_.assign(frameTypes->size(), webrtc::VideoFrameType::kVideoFrameKey);
        keyFrameRequested_ = true;
        logInfo("VideoEncoderWrapper: key frame is requested");
        return inner_->Encode(frame, &forcedTypes_);
    }
    keyFrameRequested_ = false;
    return inner_->Encode(frame, frameTypes);
}

void VideoEncoderWrapper::SetRates(const RateControlParameters& parameters)
{
    inner_->SetRates(parameters);
}

void VideoEncoderWrapper::OnPacketLossRateUpdate(float packetLossRate)
{
    inner_->OnPacketLossRateUpdate(packetLossRate);
}

void VideoEncoderWrapper::OnRttUpdate(int64_t rttMs)
{
    inner_->OnRttUpdate(rttMs);
}

void VideoEncoderWrapper::OnLossNotification(const LossNotification& lossNotification)
{
    inner_->OnLossNotification(lossNotification);
}

webrtc::VideoEncoder::EncoderInfo VideoEncoderWrapper::GetEncoderInfo() const
{
    return inner_->GetEncoderInfo();
}

// Decoder side.

VideoDecoderWrapper::VideoDecoderWrapper(RtcManagerImpl* manager,
                                         std::unique_ptr<webrtc::VideoDecoder> inner)
    : manager_(manager), inner_(std::move(inner))
{
}

VideoDecoderWrapper::~VideoDecoderWrapper()
{
    layerSizes_.clear();
    buffer_.reset();
    inner_.reset();
}

bool VideoDecoderWrapper::Configure(const Settings& settings)
{
    // Kept because tap() needs the codec type and takes it from these settings, not from the
    // image.
    settings_ = settings;
    return inner_->Configure(settings);
}

int32_t VideoDecoderWrapper::Decode(const webrtc::EncodedImage& image, bool missingFrames,
                                    int64_t renderTimeMs)
{
    // 0 means not set yet; recorded times count from the first image decoded since the last
    // Release().
    if (firstRenderTimeMs_ == 0)
        firstRenderTimeMs_ = renderTimeMs;
    // Tapped before decoding, so the recording gets the image whatever the decoder makes of it.
    tap(image, missingFrames, renderTimeMs - firstRenderTimeMs_);
    return inner_->Decode(image, missingFrames, renderTimeMs);
}

int32_t VideoDecoderWrapper::RegisterDecodeCompleteCallback(webrtc::DecodedImageCallback* callback)
{
    return inner_->RegisterDecodeCompleteCallback(callback);
}

int32_t VideoDecoderWrapper::Release()
{
    // A decoder configured again starts with a new time origin, waits for a key frame and may ask
    // for one at once.
    settings_ = Settings();
    waitingForKeyFrame_ = true;
    keyFrameRequested_ = false;
    firstRenderTimeMs_ = 0;
    return inner_->Release();
}

webrtc::VideoDecoder::DecoderInfo VideoDecoderWrapper::GetDecoderInfo() const
{
    return inner_->GetDecoderInfo();
}

const char* VideoDecoderWrapper::ImplementationName() const
{
    return inner_->ImplementationName();
}

void VideoDecoderWrapper::tap(const webrtc::EncodedImage& image, bool missingFrames, int64_t timeMs)
{
    if (!manager_->encodedRecording())
        return;
    // The stream's SSRC comes from the packet details; without them the image can't be matched to
    // a recorded track.
    if (image.PacketInfos().empty()) {
        logError("VideoDecoderWrapper: no RTP packets info");
        return;
    }
    const uint32_t ssrc = image.PacketInfos().front().ssrc();
    // If this stream is recorded later, it has to begin with a key frame.
    if (!manager_->isRemoteVideoRecorded(ssrc)) {
        waitingForKeyFrame_ = true;
        return;
    }
    const int32_t rotation = static_cast<int32_t>(image.rotation_);
    const bool key = image._frameType == webrtc::VideoFrameType::kVideoFrameKey;
    // A delta frame builds on earlier ones, so it is useless at the start or after a gap. One gap
    // therefore stops the recording of this stream until a key frame arrives; a key frame passes
    // even when frames before it are missing.
    if (!key && (waitingForKeyFrame_ || missingFrames)) {
        waitingForKeyFrame_ = true;
        requestKeyFrame(ssrc, rotation);
        return;
    }

    int32_t codec = recordedCodec(settings_.codec_type());
    if (codec == 0)
        logError("VideoDecoderWrapper: unsupported codec type");
    const uint8_t* data = image.data();
    size_t size = image.size();
    uint32_t width = image._encodedWidth;
    uint32_t height = image._encodedHeight;
    if (settings_.codec_type() == webrtc::kVideoCodecVP9) {
        // A size for layer 0 tells that the image may hold several layers back to back; otherwise
        // it is recorded as it is.
        const absl::optional<size_t> first = image.SpatialLayerFrameSize(0);
        if (first && *first != 0) {
            // The spatial index names the highest layer, so index 2 means 3 layers. Without an
            // index the count is 0 and the image is not recorded.
            const int n = image.SpatialIndex() ? *image.SpatialIndex() + 1 : 0;
            if (n < 1) {
                logError("VideoDecoderWrapper: unexpected spatial layers count =", n);
                return;
            }
            if (n >= 2) {
                if (!assembleVP9(image, n, &width, &height))
                    return;
                // Valid until the next layered picture resets the buffer, which is long enough for
                // the call below.
                data = buffer_->data();
                size = buffer_->size();
            }
        }
    }

    EncodedVideoFrame frame;
    frame.direction = 1;
    frame.codec = codec;
    frame.width = width;
    frame.height = height;
    frame.data = data;
    frame.size = size;
    frame.keyFrame = key;
    frame.timeMs = timeMs;
    frame.rotation = rotation;
    frame.ssrc = ssrc;
    if (manager_->handleEncodedVideoFrame(frame)) {
        waitingForKeyFrame_ = false;
        keyFrameRequested_ = false;
    } else {
        waitingForKeyFrame_ = true;
        logError("VideoDecoderWrapper: failed");
    }
    // A recorded frame normally ends here. If its rotation differs from the one noted at the last
    // request, a key frame is asked for: on a turn from 0 to 90 degrees the first frame at 90
    // sends the request and notes 90, and the following ones return here.
    if (!waitingForKeyFrame_ && rotation == requestRotation_)
        return;
    requestKeyFrame(ssrc, rotation);
}

bool VideoDecoderWrapper::assembleVP9(const webrtc::EncodedImage& image, int layers,
                                      uint32_t* width, uint32_t* height)
{
    if (!buffer_)
        buffer_ = std::make_unique<SuperFrameBuffer>("VideoDecoderWrapper");
    // Whatever an earlier picture left behind, complete or not, is cleared before the new one.
    buffer_->reset();
    layerSizes_.clear();
    // All sizes are collected and checked before any layer is copied.
    for (int i = 0; i < layers; ++i) {
        const absl::optional<size_t> s = image.SpatialLayerFrameSize(i);
        if (!s || *s == 0) {
            logError("VideoDecoderWrapper: unexpected frame size =", s ? *s : 0,
                     "for spatial layer", i);
            return false;
        }
        layerSizes_.push_back(*s);
    }
    // The sizes come from the other peer: they must lie within the image.
    if (!spatialLayersFit(image.size(), layerSizes_)) {
        logError("VideoDecoderWrapper: spatial layers do not fit the frame ( [size] =",
                 image.size(), ")");
        waitingForKeyFrame_ = true;
        return false;
    }
    // The layers lie one after another: sizes 100, 200 and 300 start at offsets 0, 100 and 300.
    const uint8_t* layer = image.data();
    for (int i = 0; i < layers; ++i) {
        const size_t s = layerSizes_[size_t(i)];
        const bool top = i == layers - 1;
        if (top) {
            // A received key picture tells its lowest layer's size; the
            // record takes the top layer's, which its own header states.
            int32_t topWidth = 0;
            int32_t topHeight = 0;
            // If the header can't be read, the picture is still recorded with the image's own
            // size. A width or height of 0 is not replaced either.
            if (!buffer_->parser().frameSize(layer, s, &topWidth, &topHeight)) {
                logError("VideoDecoderWrapper: failed to get frame size");
            } else if (*width != 0 && *height != 0 && topWidth > 0 && topHeight > 0) {
                *width = uint32_t(topWidth);
                *height = uint32_t(topHeight);
            }
        }
        // Only the top layer stays visible, so a player shows one frame for each picture.
        switch (buffer_->addLayer(layer, s, !top)) {
            case SuperFrameBuffer::Result::Ok:
                break;
            case SuperFrameBuffer::Result::Failed:
                logError("VideoDecoderWrapper: failed to set frame hidden");
                return false;
            // The picture is missing from the recording, so the following delta frames are refused
            // until a key frame comes.
            case SuperFrameBuffer::Result::NoSpace:
                waitingForKeyFrame_ = true;
                return false;
        }
        layer += s;
    }
    // Needed once all layers are in; the buffer's data counts as a complete picture only after
    // this succeeds.
    if (buffer_->finish() == SuperFrameBuffer::Result::NoSpace) {
        waitingForKeyFrame_ = true;
        return false;
    }
    return true;
}

// Sends one request at a time: further calls do nothing until a frame is accepted for recording or
// the decoder is released. This keeps a run of unusable delta frames from sending a request each.
void VideoDecoderWrapper::requestKeyFrame(uint32_t ssrc, int32_t rotation)
{
    if (keyFrameRequested_)
        return;
    manager_->requestRemoteKeyFrame(ssrc);
    keyFrameRequested_ = true;
    requestRotation_ = rotation;
    logInfo("VideoDecoderWrapper: key frame is requested");
}

// Factories.

VideoEncoderFactoryWrapper::VideoEncoderFactoryWrapper(RtcManagerImpl* manager)
    : manager_(manager), inner_(std::make_unique<webrtc::InternalEncoderFactory>())
{
}

VideoEncoderFactoryWrapper::~VideoEncoderFactoryWrapper() = default;

std::vector<webrtc::SdpVideoFormat> VideoEncoderFactoryWrapper::GetSupportedFormats() const
{
    return inner_->GetSupportedFormats();
}

// The built-in factory's supported formats serve as the list of implementations too.
std::vector<webrtc::SdpVideoFormat> VideoEncoderFactoryWrapper::GetImplementations() const
{
    return inner_->GetSupportedFormats();
}

webrtc::VideoEncoderFactory::CodecSupport VideoEncoderFactoryWrapper::QueryCodecSupport(
    const webrtc::SdpVideoFormat& format, absl::optional<std::string> scalabilityMode) const
{
    return inner_->QueryCodecSupport(format, std::move(scalabilityMode));
}

std::unique_ptr<webrtc::VideoEncoder> VideoEncoderFactoryWrapper::CreateVideoEncoder(
    const webrtc::SdpVideoFormat& format)
{
    std::unique_ptr<webrtc::VideoEncoder> encoder = inner_->CreateVideoEncoder(format);
    // The wrapper calls its inner encoder without a null check, so a missing one must be reported
    // here and not wrapped.
    if (!encoder)
        return nullptr;
    // The manager is passed on as a raw pointer and has to outlive every encoder made here.
    return std::make_unique<VideoEncoderWrapper>(manager_, std::move(encoder));
}

VideoDecoderFactoryWrapper::VideoDecoderFactoryWrapper(RtcManagerImpl* manager)
    : manager_(manager), inner_(std::make_unique<webrtc::InternalDecoderFactory>())
{
}

VideoDecoderFactoryWrapper::~VideoDecoderFactoryWrapper() = default;

std::vector<webrtc::SdpVideoFormat> VideoDecoderFactoryWrapper::GetSupportedFormats() const
{
    return inner_->GetSupportedFormats();
}

webrtc::VideoDecoderFactory::CodecSupport VideoDecoderFactoryWrapper::QueryCodecSupport(
    const webrtc::SdpVideoFormat& format, bool referenceScaling) const
{
    return inner_->QueryCodecSupport(format, referenceScaling);
}

std::unique_ptr<webrtc::VideoDecoder> VideoDecoderFactoryWrapper::CreateVideoDecoder(
    const webrtc::SdpVideoFormat& format)
{
    std::unique_ptr<webrtc::VideoDecoder> decoder = inner_->CreateVideoDecoder(format);
    // As with encoders, null goes back to WebRTC unwrapped, because VideoDecoderWrapper relies on
    // having an inner decoder.
    if (!decoder)
        return nullptr;
    return std::make_unique<VideoDecoderWrapper>(manager_, std::move(decoder));
}

}  // namespace crv::voxalin
