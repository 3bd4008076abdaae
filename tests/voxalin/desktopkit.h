// Helpers of the desktop capture tests: a sink keeping the last frame as an
// image, colour checks and the artifacts folder.
#pragma once

#include <QDir>
#include <QImage>
#include <QString>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "api/video/video_frame.h"
#include "api/video/video_sink_interface.h"
#include "third_party/libyuv/include/libyuv/convert_argb.h"

namespace voxtest {

// The window colour of the capture tests.
constexpr uint32_t kWindowRgb = 0x2080e0;
inline const char kWindowTitle[] = "Brivola capture test window";

// The environment variable wins, then the compiled-in default, then a test-artifacts folder under
// the current directory.
inline QString artifactsDir()
{
    QString dir = qEnvironmentVariable("BRIVOLA_TEST_ARTIFACTS");
#ifdef BRIVOLA_TEST_ARTIFACTS_DEFAULT
    if (dir.isEmpty())
        dir = QStringLiteral(BRIVOLA_TEST_ARTIFACTS_DEFAULT);
#endif
    if (dir.isEmpty())
        dir = QDir::currentPath() + "/test-artifacts";
    // Creates missing parent folders too and accepts a folder that already exists, so repeated
    // calls are harmless.
    QDir().mkpath(dir);
    return dir;
}

// Compares each channel by itself, limits included, and ignores alpha. For 0x2080e0 and the
// default 16, red may be 16 to 48, green 112 to 144 and blue 208 to 240.
inline bool nearColour(QRgb pixel, uint32_t rgb, int tolerance = 16)
{
    return std::abs(qRed(pixel) - int((rgb >> 16) & 0xff)) <= tolerance &&
           std::abs(qGreen(pixel) - int((rgb >> 8) & 0xff)) <= tolerance &&
           std::abs(qBlue(pixel) - int(rgb & 0xff)) <= tolerance;
}

inline QImage imageOf(const webrtc::VideoFrame& frame)
{
    rtc::scoped_refptr<webrtc::I420BufferInterface> i420 = frame.video_frame_buffer()->ToI420();
    // RGB32 keeps blue in the lowest byte of each word, which on little-endian machines is the
    // byte order that libyuv calls ARGB.
    QImage image(i420->width(), i420->height(), QImage::Format_RGB32);
    libyuv::I420ToARGB(i420->DataY(), i420->StrideY(), i420->DataU(), i420->StrideU(),
                       i420->DataV(), i420->StrideV(), image.bits(), int(image.bytesPerLine()),
                       i420->width(), i420->height());
    return image;
}

class ImageSink : public rtc::VideoSinkInterface<webrtc::VideoFrame> {
public:
    void OnFrame(const webrtc::VideoFrame& frame) override
    {
        // Converted before locking, so last() waits for no more than the move.
        QImage image = imageOf(frame);
        std::lock_guard lock(mutex_);
        last_ = std::move(image);
        // Raised after the image is stored, so a test that sees the count change finds a picture
        // in last().
        ++frames;
    }
    QImage last()
    {
        std::lock_guard lock(mutex_);
        return last_;
    }
    std::atomic<int> frames{0};

private:
    std::mutex mutex_;
    QImage last_;
};

}  // namespace voxtest
