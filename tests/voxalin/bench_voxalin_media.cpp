// Costs of the call library's frame paths against the plain libyuv calls
// they are built on, measured in one run.
#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "api/video/i420_buffer.h"
#include "modules/desktop_capture/desktop_frame.h"
#include "tests/tl/core/benchutil.h"
#include "third_party/libyuv/include/libyuv/convert.h"
#include "third_party/libyuv/include/libyuv/convert_argb.h"
#include "voxalin/src/desktopcapturer.h"
#include "voxalin/src/frame_tap.h"
#include "voxalin/src/video_renderer.h"

using namespace crv::voxalin;

namespace {

class NullConnection : public PeerConnectionManagerObserver {
public:
    void OnIceCandidateReady(int32_t, const std::string&, const std::string&) override {}
    void OnAnswerReady(const std::string&) override {}
    void OnOfferReady(const std::string&) override {}
    void addRenderer(webrtc::VideoTrackInterface*, VideoRendererType) override {}
    void removeRenderer(VideoRendererType) override {}
    bool isMediaRecordEncoded() override { return false; }
    void OnConnected() override {}
    void OnDisconnected() override {}
    void OnError(const std::string&) override {}
    void OnIceFailed() override {}
    void OnRenegotiationNeeded() override {}
    void OnClosed() override {}
    void OnStatsReport(const std::string&) override {}
    void OnVideoFrame(const VideoFrameData& frame) override { bench::keep(frame.data); }
    void OnEncodedVideoFrame(const EncodedVideoFrame&) override {}
    void OnEncodedAudioData(const EncodedAudioData&) override {}
};

class NullSink : public rtc::VideoSinkInterface<webrtc::VideoFrame> {
public:
    void OnFrame(const webrtc::VideoFrame& frame) override { bench::keep(frame); }
};

webrtc::VideoFrame testFrame(int width, int height)
{
    rtc::scoped_refptr<webrtc::I420Buffer> buffer = webrtc::I420Buffer::Create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            buffer->MutableDataY()[y * buffer->StrideY() + x] = uint8_t(x + y);
    std::memset(buffer->MutableDataU(), 90, size_t(buffer->StrideU() * ((height + 1) / 2)));
    std::memset(buffer->MutableDataV(), 200, size_t(buffer->StrideV() * ((height + 1) / 2)));
    return webrtc::VideoFrame::Builder().set_video_frame_buffer(buffer).build();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int reps = 60;
    int failures = 0;

    const webrtc::VideoFrame frame = testFrame(1280, 720);
    rtc::scoped_refptr<webrtc::I420BufferInterface> i420 = frame.video_frame_buffer()->ToI420();
    std::vector<uint8_t> argb(size_t(1280) * 720 * 4);
    auto plainArgb = [&] {
        return bench::timed([&] {
            libyuv::I420ToARGB(i420->DataY(), i420->StrideY(), i420->DataU(), i420->StrideU(),
                               i420->DataV(), i420->StrideV(), argb.data(), 1280 * 4, 1280, 720);
        });
    };
    for (bool mirror : {false, true}) {
        VideoRendererImpl renderer(nullptr, mirror);
        renderer.OnFrame(frame);
        const bench::Result r = bench::compare(
            reps, [&] { return bench::timed([&] { renderer.OnFrame(frame); }); }, plainArgb);
        failures += bench::report(mirror ? "renderer 1280x720, mirrored" : "renderer 1280x720", r,
                                  mirror ? 2.5 : 1.3);
    }

    NullConnection connection;
    VideoFrameTap tap(&connection, 0, nullptr);
    const bench::Result tapResult = bench::compare(
        reps, [&] { return bench::timed([&] { tap.OnFrame(frame); }); },
        [&] {
            return bench::timed([&] {
                rtc::scoped_refptr<webrtc::I420Buffer> copy = webrtc::I420Buffer::Copy(*i420);
                bench::keep(copy);
            });
        });
    failures += bench::report("frame tap 1280x720 vs I420 copy", tapResult, 1.5);

    // The desktop path: a running capturer fed frames directly.
    auto capturer = std::make_unique<DesktopCapturer>(30, false);
    NullSink sink;
    capturer->AddOrUpdateSink(&sink, rtc::VideoSinkWants());
    webrtc::BasicDesktopFrame desktop(webrtc::DesktopSize(1920, 1080));
    for (int i = 0; i < desktop.stride() * 1080; ++i)
        desktop.data()[i] = uint8_t(i * 7);
    std::vector<uint8_t> y(size_t(1920) * 1080), u(size_t(960) * 540), v(size_t(960) * 540);
    const bench::Result desktopResult = bench::compare(
        reps,
        [&] {
            auto copy = std::make_unique<webrtc::BasicDesktopFrame>(desktop.size());
            std::memcpy(copy->data(), desktop.data(), size_t(desktop.stride()) * 1080);
            return bench::timed([&] {
                capturer->OnCaptureResult(webrtc::DesktopCapturer::Result::SUCCESS,
                                          std::move(copy));
            });
        },
        [&] {
            return bench::timed([&] {
                libyuv::ARGBToI420(desktop.data(), desktop.stride(), y.data(), 1920, u.data(), 960,
                                   v.data(), 960, 1920, 1080);
            });
        });
    failures += bench::report("desktop 1920x1080 vs ARGBToI420", desktopResult, 1.2);
    capturer->RemoveSink(&sink);
    return failures == 0 ? 0 : 1;
}
