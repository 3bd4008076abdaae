#include "gui/painting/framebands.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <QThread>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace crv::gui {

namespace {

// Helper threads woken all at once for each job, each running it with its own
// number from 1 on. One job at a time, from the GUI thread.
class Crew {
public:
    static Crew& instance()
    {
        static Crew* crew = new Crew(std::clamp(QThread::idealThreadCount() - 1, 1, 14));
        return *crew;
    }

    int size() const { return int(threads_.size()); }

    void start(std::function<void(int)> job)
    {
        wait();
        job_ = std::move(job);
        left_.store(size(), std::memory_order_relaxed);
        generation_.fetch_add(1, std::memory_order_release);
        generation_.notify_all();
    }

    void wait()
    {
        for (int left = left_.load(std::memory_order_acquire); left != 0;
             left = left_.load(std::memory_order_acquire))
            left_.wait(left, std::memory_order_acquire);
    }

private:
    explicit Crew(int count)
    {
        for (int helper = 1; helper <= count; ++helper)
            threads_.emplace_back([this, helper] { run(helper); });
    }

    void run(int helper)
    {
        unsigned seen = 0;
        for (;;) {
            generation_.wait(seen, std::memory_order_acquire);
            seen = generation_.load(std::memory_order_acquire);
            job_(helper);
            if (left_.fetch_sub(1, std::memory_order_acq_rel) == 1)
                left_.notify_one();
        }
    }

    std::vector<std::thread> threads_;
    std::function<void(int)> job_;
    std::atomic<unsigned> generation_{0};
    std::atomic<int> left_{0};
};

constexpr int kMinBandRows = 40;
// Below this a band's copy costs less than waking a helper for it.
constexpr qsizetype kMinBandBytes = 128 * 1024;

void copyBand(const QImage& picture, const DeviceRows& device, int band, int bands)
{
    const int height = picture.height();
    const int top = height * band / bands;
    const int end = height * (band + 1) / bands;
    const size_t bytes = size_t(picture.width()) * 4;
    const uchar* from = picture.constBits();
    const qsizetype stride = picture.bytesPerLine();
    for (int row = top; row < end; ++row)
        std::memcpy(device.first + qsizetype(row) * device.stride, from + qsizetype(row) * stride,
                    bytes);
}

}  // namespace

DeviceRows deviceRows(QPainter& painter, const QRect& rect)
{
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return {};
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return {};
    auto* image = static_cast<QImage*>(device);
    if ((image->format() != QImage::Format_RGB32 &&
         image->format() != QImage::Format_ARGB32_Premultiplied) ||
        image->devicePixelRatio() != 1.0)
        return {};
    if (painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return {};
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate)
        return {};
    const QPoint offset(int(transform.dx()), int(transform.dy()));
    if (offset.x() != transform.dx() || offset.y() != transform.dy())
        return {};
    const QRect onDevice = rect.translated(offset);
    if (!image->rect().contains(onDevice))
        return {};
    // Only where this paint may write every pixel of the rectangle.
    const QRegion system = engine->systemClip();
    if (!system.isEmpty() && !QRegion(onDevice).subtracted(system).isEmpty())
        return {};
    if (painter.hasClipping() && !QRegion(rect).subtracted(painter.clipRegion()).isEmpty())
        return {};
    // The engine writes through the pointer it took at the start; bits()
    // could detach the image from it.
    auto* bits = const_cast<uchar*>(image->constBits());
    if (!bits)
        return {};
    return {
        bits + qsizetype(onDevice.top()) * image->bytesPerLine() + qsizetype(onDevice.left()) * 4,
        image->bytesPerLine()};
}

void copyRows(const QImage& picture, const DeviceRows& device)
{
    if (!device.first || picture.isNull() || picture.depth() != 32)
        return;
    Crew& crew = Crew::instance();
    const qsizetype bytes = qsizetype(picture.width()) * 4 * picture.height();
    const int bands = int(std::clamp<qsizetype>(
        std::min<qsizetype>(bytes / kMinBandBytes, picture.height() / kMinBandRows), 1,
        crew.size() + 1));
    if (bands == 1) {
        copyBand(picture, device, 0, 1);
        return;
    }
    // The calling thread copies the first band itself.
    crew.start([&](int helper) {
        if (helper < bands)
            copyBand(picture, device, helper, bands);
    });
    copyBand(picture, device, 0, bands);
    crew.wait();
}

void FrameScale::start(QImage& target, const QImage& frame, const DeviceRows& device)
{
    finish();
    target_ = target.bits();
    size_ = target.size();
    stride_ = target.bytesPerLine();
    format_ = target.format();
    frame_ = frame;
    device_ = device;
    Crew& crew = Crew::instance();
    bands_ = std::clamp(size_.height() / kMinBandRows, 1, crew.size());
    crew.start([this](int helper) {
        if (helper <= bands_)
            draw(helper - 1);
    });
}

void FrameScale::finish()
{
    if (bands_ == 0)
        return;
    Crew::instance().wait();
    bands_ = 0;
    frame_ = QImage();
}

void FrameScale::draw(int band) const
{
    const int top = size_.height() * band / bands_;
    const int rows = size_.height() * (band + 1) / bands_ - top;
    uchar* first = target_ + qsizetype(top) * stride_;
    {
        QImage rowsImage(first, size_.width(), rows, stride_, format_);
        QPainter painter(&rowsImage);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, -top, size_.width(), size_.height()), frame_);
    }
    // The rows are still in this thread's cache: copying them from here is
    // cheaper than one copy of the whole frame afterwards.
    if (!device_.first)
        return;
    const size_t bytes = size_t(size_.width()) * 4;
    for (int row = 0; row < rows; ++row)
        std::memcpy(device_.first + qsizetype(top + row) * device_.stride,
                    first + qsizetype(row) * stride_, bytes);
}

}  // namespace crv::gui
