// Public interface of the call library. Only standard library types cross it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#if defined(VOXALIN_BUILDING)
// Marks a symbol as visible outside the shared library even when the rest is built with hidden
// visibility. A client that does not define VOXALIN_BUILDING gets an empty macro and plain
// declarations.
#define VOXALIN_EXPORT __attribute__((visibility("default")))
#else
#define VOXALIN_EXPORT
#endif

namespace crv::voxalin {

// Declared early so the shared pointer alias can be named in the callbacks below, ahead of the
// class itself.
class IVideoRenderer;
using VideoRendererPtr = std::shared_ptr<IVideoRenderer>;

enum VideoRendererType : int32_t {
    LocalVideo = 0,
    LocalDesktopVideo = 1,
    RemoteVideo = 2,
    RemoteDesktopVideo = 3,
};

// From 0 up the values work as bits: VideoLocalRemote (3) is VideoLocal (1) | VideoRemote (2), and
// AudioOnly has no video bit. Off is -1, which has every bit set, so Off & VideoLocal gives 1:
// compare with Off before testing bits.
enum RecordMode : int32_t {
    Off = -1,
    AudioOnly = 0,
    VideoLocal = 1,
    VideoRemote = 2,
    VideoLocalRemote = 3,
};

// level 0 information, 1 warning, 2 error
using LogCallback = void (*)(int level, const char* text);

// Flags of IRtcConnection::createPeerConnection.
enum PeerConnectionFlags : uint32_t {
    // Each flag is a bit of its own, so they combine with |: SendAudio | SendVideo |
    // SendDesktopVideo is 0x007. The result is an integer, which is why createPeerConnection takes
    // uint32_t and not this enum.
    SendAudio = 0x001,
    SendVideo = 0x002,
    SendDesktopVideo = 0x004,
    VideoPlaceholder = 0x010,
    DesktopCapture = 0x020,
    NoReceiveVideo = 0x040,
    NoReceiveAudio = 0x080,
    ConferenceServer = 0x100,
};

// createConnection takes this by non-const reference, so the caller needs a named object, not a
// temporary, and must allow for its fields being changed.
struct RtcConnectionOptions {
    int32_t cameraPreset = 0;
    int32_t videoLayering = 0;
    int32_t cameraFps = 0;
    int32_t desktopFps = 0;
    bool screencastMouseCursorCapturing = true;
    bool desktopPeerVP9CodecPreference = false;
    bool multiStream = false;
    bool continualIceGathering = true;
    bool echoCancellation = true;
    bool autoGainControl = true;
    bool noiseSuppression = true;
    bool highpassFilter = true;
    bool audioMirroring = true;
    bool enableEncryptedRtpHeader = false;
    bool enableGCMCryptoSuitesForSrtp = true;
    bool sdpRemoveExperimentalExtensions = true;
    bool sdpOfferAddRtpHdrextEncrypt = true;
};

struct TurnServer {
    std::string url;
    std::string username;
    std::string password;
};

struct TurnConfiguration {
    std::vector<TurnServer> servers;
    bool relayOnly = false;
};

struct DesktopCaptureSourceId {
    int32_t type = 0;   // 0 screen, 1 window
    // A default object has type 0, the value for a screen, so only this id tells that nothing is
    // chosen.
    int64_t id = -1;    // platform id; -1 none
    int32_t index = 0;  // position among the sources of its kind

    // Compares type, id and index together. The same window listed at index 2 and later at index 3
    // is therefore unequal; compare type and id to recognise it again.
    bool operator==(const DesktopCaptureSourceId& other) const = default;
};

struct DesktopCaptureSource {
    DesktopCaptureSource() = default;
    // The destructor frees thumbnail, so a memberwise copy would free the same pixels twice. Lists
    // of sources must be walked by reference or moved from.
    DesktopCaptureSource(const DesktopCaptureSource&) = delete;
    DesktopCaptureSource& operator=(const DesktopCaptureSource&) = delete;
    // The member initializers run before this body, so thumbnail is already null when the
    // assignment calls delete[] on it.
    DesktopCaptureSource(DesktopCaptureSource&& other) noexcept { *this = std::move(other); }
    DesktopCaptureSource& operator=(DesktopCaptureSource&& other) noexcept
    {
        // Without this test a self-move would free the pixels and then store the dangling pointer
        // back.
        if (this != &other) {
            delete[] thumbnail;
            id = other.id;
            title = std::move(other.title);
            // Nulling the source's pointer leaves its destructor nothing to free. Its stride,
            // width and height keep their old values, so test the pointer, not the sizes, for a
            // picture.
            thumbnail = std::exchange(other.thumbnail, nullptr);
            thumbnailStride = other.thumbnailStride;
            thumbnailWidth = other.thumbnailWidth;
            thumbnailHeight = other.thumbnailHeight;
        }
        return *this;
    }
    ~DesktopCaptureSource() { delete[] thumbnail; }

    DesktopCaptureSourceId id;
    std::string title;
    // Must come from new uint32_t[], since it is released with delete[]; null when there is no
    // picture.
    uint32_t* thumbnail = nullptr;  // BGRA pixels, owned
    int32_t thumbnailStride = 0;
    int32_t thumbnailWidth = 0;
    int32_t thumbnailHeight = 0;
};

// first: device id, second: human-readable name
using DeviceList = std::shared_ptr<std::vector<std::pair<std::string, std::string>>>;
using DesktopCaptureSourceList = std::shared_ptr<std::vector<DesktopCaptureSource>>;

struct RendererFrameBuffer {
    int32_t width = 0;
    int32_t height = 0;
    // Not freed by this struct; copying the struct copies the pointer, not the pixels.
    uint8_t* pixels = nullptr;
    uint64_t size = 0;
};

struct VideoFrameData {
    int32_t direction = 0;
    int32_t width = 0;
    int32_t height = 0;
    // One pointer goes with three strides: the struct carries no separate address for the U and V
    // planes.
    const uint8_t* data = nullptr;
    int32_t strideY = 0;
    int32_t strideU = 0;
    int32_t strideV = 0;
    int64_t renderTimeMs = 0;
    uint64_t size = 0;
};

struct EncodedVideoFrame {
    int32_t direction = 0;
    int32_t codec = 0;  // 1 VP8, 2 VP9, 3 H.264
    uint32_t width = 0;
    uint32_t height = 0;
    // Borrowed bytes: a receiver that needs them after its callback returns must copy size bytes,
    // not just the struct.
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    bool keyFrame = false;
    int64_t timeMs = 0;
    int32_t rotation = 0;
    uint32_t ssrc = 0;
};

struct EncodedAudioData {
    int32_t direction = 0;
    const void* data = nullptr;
    uint64_t size = 0;
    uint64_t samplesPerChannel = 0;
    int32_t bytesPerSample = 0;
    uint64_t channels = 0;
    int32_t sampleRate = 0;
};

class IVideoRendererEvents {
public:
    virtual ~IVideoRendererEvents() = default;
    virtual void OnFrameSizeChanged(int32_t width, int32_t height) = 0;
    virtual void OnFrameReady() = 0;
    virtual void OnError(const std::string& text) = 0;
};

class IVideoRenderer {
public:
    virtual ~IVideoRenderer() = default;
    // No guard object pairs these two calls, so a caller that returns early or throws in between
    // must unlock on that path too.
    virtual void lock() = 0;
    virtual void unlock() = 0;
    // A raw pointer says nothing about lifetime, so a listener has to be removed before it is
    // destroyed.
    virtual void addListener(IVideoRendererEvents* listener) = 0;
    virtual void removeListener(IVideoRendererEvents* listener) = 0;
    virtual void removeAllListeners() = 0;
    virtual bool hasFrame() = 0;
    virtual int32_t frameWidth() = 0;
    virtual int32_t frameHeight() = 0;
    virtual RendererFrameBuffer frameBuffer() = 0;
};

class IRtcConnectionEvents {
public:
    virtual ~IRtcConnectionEvents() = default;
    virtual void OnOfferReady(const std::string& sdp) = 0;
    virtual void OnAnswerReady(const std::string& sdp) = 0;
    virtual void OnIceCandidateReady(int32_t mlineIndex, const std::string& mid,
                                     const std::string& candidate) = 0;
    // The pointer is passed by value, so storing it keeps the renderer alive after the callback.
    virtual void OnRendererChanged(VideoRendererPtr renderer, VideoRendererType type) = 0;
    virtual void OnConnected() = 0;
    virtual void OnDisconnected() = 0;
    virtual void OnError(const std::string& text) = 0;
    virtual void OnIceFailed() = 0;
    virtual void OnRenegotiationNeeded() = 0;
    virtual void OnClosed() = 0;
    virtual void OnStatsReport(const std::string& json) = 0;
    virtual void OnVideoFrame(const VideoFrameData& frame) = 0;
    virtual void OnEncodedVideoFrame(const EncodedVideoFrame& frame) = 0;
    virtual void OnEncodedAudioData(const EncodedAudioData& data) = 0;
};

class IRtcConnection {
public:
    virtual ~IRtcConnection() = default;
    virtual void createPeerConnection(uint32_t flags) = 0;
    virtual void setTurnConfiguration(std::shared_ptr<TurnConfiguration> configuration) = 0;
    virtual void close() = 0;
    // Returns nothing: the SDP comes through OnOfferReady, and that of createAnswer through
    // OnAnswerReady.
    virtual void createOffer() = 0;
    virtual void createAnswer() = 0;
    virtual void setRemoteDescription(const std::string& sdp, bool isOffer) = 0;
    // The argument order differs from OnIceCandidateReady, which gives the index first and also a
    // mid that has no place here.
    virtual void setIceCandidate(const std::string& candidate, int32_t mlineIndex) = 0;
    virtual void restartIce() = 0;
    virtual void muteLocalMic(bool mute) = 0;
    virtual void muteLocalVideo(bool mute) = 0;
    virtual void muteLocalDesktopVideo(bool mute) = 0;
    virtual VideoRendererPtr getRenderer(VideoRendererType type) = 0;
    virtual void setDesktopCaptureSource(const DesktopCaptureSourceId& source,
                                         int64_t excludedWindow) = 0;
    virtual void setDesktopVideoTrackActive() = 0;
    virtual void setVideoTrackActive() = 0;
    // The start rate comes first, not the minimum. All three are plain integers, so swapped
    // arguments still compile; 300, 100, 2000 means start 300, minimum 100, maximum 2000.
    virtual void setStreamBitrateKbps(int32_t startKbps, int32_t minKbps, int32_t maxKbps) = 0;
    virtual void setMediaRecordMode(RecordMode mode, bool encoded) = 0;
    virtual bool isMediaRecordEncoded() = 0;
};

class IRtcManager {
public:
    virtual ~IRtcManager() = default;
    virtual void shutdown() = 0;
    // The connection is handed back with releaseConnection, not with delete. The events object is
    // passed as a raw pointer and must outlive its use by the connection.
    virtual IRtcConnection* createConnection(IRtcConnectionEvents* events,
                                             RtcConnectionOptions& options) = 0;
    virtual void releaseConnection(IRtcConnection* connection) = 0;
    virtual void setStatsEnabled(bool enabled) = 0;
};

class IDeviceManager {
public:
    virtual ~IDeviceManager() = default;
    virtual bool hasVideoCaptureDevices() = 0;
    virtual bool hasAudioPlayoutDevices() = 0;
    virtual bool hasAudioRecordingDevices() = 0;
    virtual DeviceList videoCaptureDevices() = 0;
    virtual DeviceList audioRecordingDevices() = 0;
    virtual DeviceList audioPlayoutDevices() = 0;
    virtual DesktopCaptureSourceList desktopCaptureSources() = 0;
    // Unlike the two audio setters, this one has no return value to show whether the device was
    // accepted.
    virtual void setVideoCaptureDevice(const std::string& id) = 0;
    virtual bool setAudioRecordingDevice(const std::string& id) = 0;
    virtual bool setAudioPlayoutDevice(const std::string& id) = 0;
    virtual void setAudioTestMode(bool enabled) = 0;
    virtual void playTestSound(const void* data, int32_t size) = 0;
    virtual float recordingLevel() = 0;
    virtual float playoutLevel() = 0;
};

// The callback is a plain function pointer without a context argument, so a capturing lambda does
// not convert to it and any state it needs must be reachable globally.
VOXALIN_EXPORT bool Initialize(LogCallback callback, bool h264Enabled, bool forceAlsa);
VOXALIN_EXPORT void EnableLog(bool enable);
VOXALIN_EXPORT IRtcManager* GetRtcManager();
VOXALIN_EXPORT IDeviceManager* GetDeviceManager();
VOXALIN_EXPORT void Cleanup();

}  // namespace crv::voxalin
