#pragma once

#include <QImage>
#include <QSize>

#include <memory>
#include <vector>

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

// Which source pixels each target pixel of a scale covers, and by how much.
struct AverageWeights {
    // For target pixel j: weights[j * taps ..] of the `taps` source pixels
    // from first[j] on, in 65536ths; unused taps at the end weigh 0. An odd number of columns has
    // one more `first` entry, the last one's again.
    struct Axis {
        std::vector<int> first;
        std::vector<quint16> weights;
        int taps = 0;
    };

    AverageWeights() = default;
    AverageWeights(const QSize& from, const QSize& to);
    // The same, kept from the last call on this thread with the same sizes.
    static std::shared_ptr<const AverageWeights> of(const QSize& from, const QSize& to);

    // The target's size.
    QSize size;
    Axis columns;
    Axis rows;
    // Added to every value before it is weighted.
    short bias = 128;
    // The columns' weights for two target pixels at a time, four lanes each.
    std::vector<quint16> pairs;
};

// The instructions an averaging scale blends its source rows with: AVX2
// where the processor has it (decided once), SSE2 otherwise. Both give the
// same pixels.
enum class AverageEngine { Wide, Narrow };
AverageEngine averageEngine();
bool averageEngineAvailable(AverageEngine engine);

// True when `frame` (RGB32 or premultiplied ARGB32) shrinks to `size`, or
// keeps a side, so that each pixel there is the average of the frame's pixels
// it covers: the pixels of a smooth downscale.
bool canAverage(const QImage& frame, const QSize& size);

// Scales `frame` to `size` by averaging, straight into `rows` (rows of the
// frame's format: device rows, or an image's own), in bands on the helper
// threads, and returns when all rows are there. Needs canAverage().
void averageInto(const QImage& frame, const QSize& size, const DeviceRows& rows);
// The same on one engine (tests and benchmarks); nothing written where the
// engine is not available.
void averageInto(AverageEngine engine, const QImage& frame, const QSize& size,
                 const DeviceRows& rows);

// The frame scaled to `size` ignoring its aspect ratio: averaged where
// canAverage(), else QImage's smooth scale.
QImage smoothScaled(const QImage& frame, const QSize& size);

// Scales a frame into an image in bands of rows on helper threads, from
// start() on, while the calling thread paints the rest; finish() scales the
// bands no helper has taken yet and returns when all are there. A
// frame that shrinks is averaged; otherwise every band draws the whole frame
// clipped to its rows. Either way the pixels are those of one smooth scale.
// With device rows, each band also copies its rows there.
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
    bool average_ = false;
    std::shared_ptr<const AverageWeights> weights_;
};

}  // namespace crv::gui
