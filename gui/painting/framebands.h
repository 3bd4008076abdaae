#pragma once

#include <QImage>
#include <QSize>

class QPainter;
class QRect;

namespace crv::gui {

// Where a paint's opaque picture can be written straight into the painted
// image: the first pixel of the picture's rectangle there and the image's row
// stride. Null where the painter would do more than copy the pixels.
struct DeviceRows {
    uchar* first = nullptr;
    qsizetype stride = 0;
};

// The device rows of `rect` (logical coordinates of the painter) when the
// painter would only copy an opaque RGB32 picture there: the raster engine on
// an RGB32 or premultiplied ARGB32 image at ratio 1, a whole-pixel
// translation, full opacity, source-over, and the paint's own clip and the
// system clip covering the whole rectangle.
DeviceRows deviceRows(QPainter& painter, const QRect& rect);

// Copies an opaque picture's rows into device rows, in bands on the helper
// threads for a large picture, and returns when all rows are there.
void copyRows(const QImage& picture, const DeviceRows& device);

// Scales a frame into an image in bands of rows on helper threads, from
// start() on, while the calling thread paints the rest; finish() waits. Every
// band draws the whole frame clipped to its rows, so the pixels are those of
// one smooth draw. With device rows, each band also copies its rows there.
class FrameScale {
public:
    FrameScale() = default;
    FrameScale(const FrameScale&) = delete;
    FrameScale& operator=(const FrameScale&) = delete;
    ~FrameScale() { finish(); }

    void start(QImage& target, const QImage& frame, const DeviceRows& device);
    void finish();

    // True when the last scale also wrote the frame into the device.
    bool copied() const { return device_.first != nullptr; }

private:
    void draw(int band) const;

    uchar* target_ = nullptr;
    QSize size_;
    qsizetype stride_ = 0;
    QImage::Format format_ = QImage::Format_Invalid;
    QImage frame_;
    DeviceRows device_;
    int bands_ = 0;
};

}  // namespace crv::gui
