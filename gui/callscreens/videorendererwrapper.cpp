/*
 * Listens to one renderer at a time and turns its callbacks into Qt signals, while a packed atomic
 * keeps the last frame size within the limits. setRenderer() detaches the old renderer, resets the
 * size and then seeds it from the new one. hasFrame() adds the mute flag to the validity check, so
 * a muted bridge still tracks sizes and emits signals.
 */
#include "gui/callscreens/videorendererwrapper.h"

#include <QImage>

namespace crv::gui {

namespace {

constexpr int kMinSide = 32;
constexpr int kMaxWidth = 4096;
constexpr int kMaxHeight = 3072;

}  // namespace

VideoRendererWrapper::VideoRendererWrapper(QObject* parent)
    : QObject(parent), frameSize_(pack(-1, -1))
{
}

VideoRendererWrapper::~VideoRendererWrapper()
{
    setRenderer(nullptr);
}

uint64_t VideoRendererWrapper::pack(int width, int height)
{
    // Going through uint32_t stops a negative height from sign-extending over the width: 640 x 480
    // becomes 0x00000280000001E0, and -1 x -1 sets every bit.
    return (uint64_t(uint32_t(width)) << 32) | uint64_t(uint32_t(height));
}

void VideoRendererWrapper::storeSize(int width, int height)
{
    frameSize_.store(pack(width, height), std::memory_order_release);
}

bool VideoRendererWrapper::isAcceptedSize(int width, int height)
{
    // Both limits are inclusive and not interchangeable: 4096 x 3072 passes, a portrait 3072 x
    // 4096 is refused for its height.
    return width >= kMinSide && width <= kMaxWidth && height >= kMinSide && height <= kMaxHeight;
}

void VideoRendererWrapper::setRenderer(const voxalin::VideoRendererPtr& renderer)
{
    if (renderer_) {
        renderer_->removeListener(this);
        storeSize(-1, -1);
        renderer_.reset();
    }
    renderer_ = renderer;
    if (!renderer_)
        return;
    renderer_->addListener(this);
    const int width = renderer_->frameWidth();
    const int height = renderer_->frameHeight();
    if (isAcceptedSize(width, height))
        storeSize(width, height);
}

QSize VideoRendererWrapper::frameSize() const
{
    const uint64_t v = frameSize_.load(std::memory_order_acquire);
    return QSize(int(int32_t(uint32_t(v >> 32))), int(int32_t(uint32_t(v))));
}

bool VideoRendererWrapper::hasValidFrameSize() const
{
    const QSize size = frameSize();
    return renderer_ && renderer_->hasFrame() && isAcceptedSize(size.width(), size.height());
}

bool VideoRendererWrapper::hasFrame() const
{
    return !muted_ && hasValidFrameSize();
}

voxalin::RendererFrameBuffer VideoRendererWrapper::frameBuffer() const
{
    return renderer_->frameBuffer();
}

QPixmap VideoRendererWrapper::grabFrame() const
{
    if (!hasFrame())
        return QPixmap();
    const voxalin::VideoRendererPtr held = renderer_;
    held->lock();
    const voxalin::RendererFrameBuffer buffer = held->frameBuffer();
    QPixmap pixmap;
    if (buffer.width > 0 && buffer.height > 0 && buffer.size != 0 && buffer.pixels) {
        // The image only wraps the renderer's memory, so the pixmap has to be made before
        // unlock().
        const QImage image(buffer.pixels, buffer.width, buffer.height, buffer.width * 4,
                           QImage::Format_RGB32);
        pixmap = QPixmap::fromImage(image);
    }
    held->unlock();
    return pixmap;
}

void VideoRendererWrapper::OnFrameSizeChanged(int32_t width, int32_t height)
{
    // A refused size leaves the stored one alone, yet the signal still goes out with the raw
    // values.
    if (renderer_ && renderer_->hasFrame() && isAcceptedSize(width, height))
        storeSize(width, height);
    emit frameSizeChanged(width, height);
}

void VideoRendererWrapper::OnFrameReady()
{
    if (renderer_ && renderer_->hasFrame())
        emit frameReady();
}

void VideoRendererWrapper::OnError(const std::string& text)
{
    emit error(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

}  // namespace crv::gui
