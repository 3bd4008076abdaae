#include "gui/painting/framebands.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <QThread>
#include <QTransform>

#include <immintrin.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace crv::gui {

namespace {

// Helper threads that share a job's parts with the thread that gives it:
// each part goes to whichever thread takes it first, so a helper that wakes
// late finds the parts done and a job never waits for the slowest wake-up.
// One job at a time, from the GUI thread.
class Crew {
public:
    static Crew& instance()
    {
        static Crew* crew = new Crew(std::clamp(QThread::idealThreadCount() - 1, 1, 14));
        return *crew;
    }

    int size() const { return int(threads_.size()); }

    // Hands part(0) .. part(parts - 1) to the helpers, from now on.
    void start(int parts, std::function<void(int)> part)
    {
        finish();
        std::unique_lock lock(mutex_);
        // Helpers still leaving the last job read its count.
        idle_.wait(lock, [this] { return busy_ == 0; });
        part_ = std::move(part);
        parts_ = parts;
        next_.store(0, std::memory_order_relaxed);
        done_.store(0, std::memory_order_relaxed);
        open_ = true;
        // Sequentially consistent with awake_: a helper that goes to sleep
        // after the check below sees the new generation first. (A wake-up
        // missed anyway would only leave the parts to the caller.)
        generation_.fetch_add(1);
        lock.unlock();
        // A helper still awake from the last job takes this one at once.
        // Otherwise one wake-up here, and each helper that wakes wakes the
        // next, so the caller starts on the parts instead of waking them all.
        if (awake_.load() == 0)
            generation_.notify_one();
    }

    // Takes the parts left on the calling thread and returns when every part
    // is done.
    void finish()
    {
        if (!open_)
            return;
        work();
        // The parts still running are short: spin a while before sleeping.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
        int done = done_.load(std::memory_order_acquire);
        while (done != parts_ && std::chrono::steady_clock::now() < until) {
            _mm_pause();
            done = done_.load(std::memory_order_acquire);
        }
        for (; done != parts_; done = done_.load(std::memory_order_acquire))
            done_.wait(done, std::memory_order_acquire);
        std::lock_guard lock(mutex_);
        open_ = false;
    }

    void run(int parts, std::function<void(int)> part)
    {
        start(parts, std::move(part));
        finish();
    }

private:
    explicit Crew(int count)
    {
        awake_.store(count);
        for (int helper = 0; helper < count; ++helper)
            threads_.emplace_back([this] { serve(); });
    }

    void serve()
    {
        unsigned seen = 0;
        bool awake = false;
        for (;;) {
            const bool spun = awake && spin(seen);
            if (!spun) {
                awake_.fetch_sub(1);
                generation_.wait(seen);
                awake_.fetch_add(1);
            }
            {
                std::lock_guard lock(mutex_);
                seen = generation_.load(std::memory_order_acquire);
                // A spinner that came too late stays a spinner.
                awake = open_ || spun;
                if (!open_)
                    continue;
                ++busy_;
            }
            // A woken helper wakes the next; a spinner wakes one when fewer
            // than kSpinning helpers are awake, which refills the spinners.
            if (next_.load(std::memory_order_relaxed) < parts_ &&
                (!spun || awake_.load() < kSpinning))
                generation_.notify_one();
            work();
            std::lock_guard lock(mutex_);
            if (--busy_ == 0)
                idle_.notify_all();
        }
    }

    // Right after a job, a few helpers stay awake a moment, as the tiles of
    // one repaint come one after another. True when a new job came.
    bool spin(unsigned seen)
    {
        if (spinning_.fetch_add(1) >= kSpinning) {
            spinning_.fetch_sub(1);
            return false;
        }
        const auto until = std::chrono::steady_clock::now() + kSpin;
        bool next = false;
        for (int round = 0; !next; ++round) {
            if (round % 64 == 63 && std::chrono::steady_clock::now() >= until)
                break;
            _mm_pause();
            next = generation_.load(std::memory_order_acquire) != seen;
        }
        spinning_.fetch_sub(1);
        return next;
    }

    void work()
    {
        for (;;) {
            const int part = next_.fetch_add(1, std::memory_order_acq_rel);
            if (part >= parts_)
                return;
            part_(part);
            if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == parts_)
                done_.notify_all();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable idle_;
    // Set under the mutex while no helper is busy; read by the busy ones.
    std::function<void(int)> part_;
    int parts_ = 0;
    bool open_ = false;
    int busy_ = 0;
    std::atomic<int> next_{0};
    std::atomic<int> done_{0};
    std::atomic<unsigned> generation_{0};
    std::atomic<int> spinning_{0};
    // Helpers not asleep: working, spinning or on their way to either.
    std::atomic<int> awake_{0};
    static constexpr int kSpinning = 4;
    static constexpr std::chrono::microseconds kSpin{100};
};

// Parts of about `rows` rows each, at least one.
int partsOf(int height, int rows)
{
    return std::max(1, (height + rows - 1) / rows);
}

// Rows of one part: a drawn part sets up a painter of its own.
constexpr int kDrawnRows = 32;
constexpr int kAveragedRows = 8;
// Bytes of one copied part.
constexpr qsizetype kCopiedBytes = 128 * 1024;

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

// Channels are blended as 16-bit fixed point: a byte value v is v * 256 +
// the weights' bias, a weight w is w * 65536, and a weighted value is their
// product's high half. Weights sum to 65536, so a blend never exceeds the
// largest value, and the bias rounds the result.
__m128i loadPixels(const uchar* at, bool high, __m128i half)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i zero = _mm_setzero_si128();
    return _mm_or_si128(high ? _mm_unpackhi_epi8(zero, bytes) : _mm_unpacklo_epi8(zero, bytes),
                        half);
}

// row (+)= weight * the source row, `width` pixels of four channels.
template <bool Add>
void blendRow(quint16* row, const uchar* source, int width, quint16 weight, short bias)
{
    const __m128i w = _mm_set1_epi16(short(weight));
    const __m128i half = _mm_set1_epi16(bias);
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        auto* out = reinterpret_cast<__m128i*>(row + 4 * x);
        __m128i low = _mm_mulhi_epu16(loadPixels(source + 4 * x, false, half), w);
        __m128i high = _mm_mulhi_epu16(loadPixels(source + 4 * x, true, half), w);
        if constexpr (Add) {
            low = _mm_add_epi16(_mm_loadu_si128(out), low);
            high = _mm_add_epi16(_mm_loadu_si128(out + 1), high);
        }
        _mm_storeu_si128(out, low);
        _mm_storeu_si128(out + 1, high);
    }
    for (; x < width; ++x) {
        int word;
        std::memcpy(&word, source + 4 * x, 4);
        auto* out = reinterpret_cast<__m128i*>(row + 4 * x);
        __m128i pixel = _mm_mulhi_epu16(
            _mm_or_si128(_mm_unpacklo_epi8(zero, _mm_cvtsi32_si128(word)), half), w);
        if constexpr (Add)
            pixel = _mm_add_epi16(_mm_loadl_epi64(out), pixel);
        _mm_storel_epi64(out, pixel);
    }
}

// The same with eight pixels a step, on CPUs with AVX2.
template <bool Add>
[[gnu::target("avx2")]] void blendRowWide(quint16* row, const uchar* source, int width,
                                          quint16 weight, short bias)
{
    const __m256i w = _mm256_set1_epi16(short(weight));
    const __m256i half = _mm256_set1_epi16(bias);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        auto* out = reinterpret_cast<__m256i*>(row + 4 * x);
        const __m256i first =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * x)));
        const __m256i second = _mm256_cvtepu8_epi16(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * x + 16)));
        __m256i low = _mm256_mulhi_epu16(_mm256_or_si256(_mm256_slli_epi16(first, 8), half), w);
        __m256i high = _mm256_mulhi_epu16(_mm256_or_si256(_mm256_slli_epi16(second, 8), half), w);
        if constexpr (Add) {
            low = _mm256_add_epi16(_mm256_loadu_si256(out), low);
            high = _mm256_add_epi16(_mm256_loadu_si256(out + 1), high);
        }
        _mm256_storeu_si256(out, low);
        _mm256_storeu_si256(out + 1, high);
    }
    if (x < width)
        blendRow<Add>(row + 4 * x, source + 4 * x, width - x, weight, bias);
}

AverageWeights::Axis axisWeights(int from, int to)
{
    // A source pixel is `to` units long and a target pixel `from` units, so
    // every overlap is a whole number of units.
    AverageWeights::Axis axis;
    const auto span = [from, to](int j) {
        const qint64 low = qint64(j) * from;
        return std::pair(int(low / to), int((low + from - 1) / to));
    };
    for (int j = 0; j < to; ++j) {
        const auto [first, last] = span(j);
        axis.taps = std::max(axis.taps, last - first + 1);
    }
    axis.first.resize(size_t(to));
    axis.weights.assign(size_t(to) * size_t(axis.taps), 0);
    for (int j = 0; j < to; ++j) {
        const qint64 low = qint64(j) * from;
        const qint64 high = low + from;
        const auto [first, last] = span(j);
        axis.first[size_t(j)] = first;
        // Rounded running sums: the weights add up to 65536 exactly (a lone
        // weight of 65536 keeps 65535).
        quint16* w = axis.weights.data() + size_t(j) * size_t(axis.taps);
        qint64 covered = 0;
        for (int i = first; i <= last; ++i) {
            const qint64 overlap =
                std::min(high, qint64(i + 1) * to) - std::max(low, qint64(i) * to);
            const qint64 before = (covered * 65536 + from / 2) / from;
            covered += overlap;
            const qint64 after = (covered * 65536 + from / 2) / from;
            w[i - first] = quint16(std::min<qint64>(65535, after - before));
        }
    }
    return axis;
}

// Two target pixels x and x + 1 of a blended row: their taps side by side,
// with the weights laid out in pairs (AverageWeights::pairs).
template <int Taps>
[[gnu::always_inline]] inline __m128i blendPair(const quint16* row, const AverageWeights& weights,
                                                int x, int taps)
{
    const quint16* a = row + 4 * weights.columns.first[size_t(x)];
    const quint16* b = row + 4 * weights.columns.first[size_t(x) + 1];
    const auto* w =
        reinterpret_cast<const __m128i*>(weights.pairs.data()) + size_t(x / 2) * size_t(taps);
    __m128i sum = _mm_setzero_si128();
    for (int k = 0; k < (Taps > 0 ? Taps : taps); ++k) {
        const __m128i both =
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + 4 * k)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + 4 * k)));
        sum = _mm_add_epi16(sum, _mm_mulhi_epu16(both, _mm_loadu_si128(w + k)));
    }
    return _mm_srli_epi16(sum, 8);
}

// A blended row into `count` target pixels, four at a time, with the `alpha`
// bits set.
template <int Taps>
void blendColumns(const quint16* row, const AverageWeights& weights, int count, uchar* out,
                  __m128i alpha)
{
    const int taps = weights.columns.taps;
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        const __m128i bytes = _mm_packus_epi16(blendPair<Taps>(row, weights, x, taps),
                                               blendPair<Taps>(row, weights, x + 2, taps));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_or_si128(bytes, alpha));
    }
    // The weights hold a last odd pixel's partner with weight 0.
    for (; x < count; x += 2) {
        const __m128i pair = blendPair<Taps>(row, weights, x, taps);
        const __m128i bytes = _mm_or_si128(_mm_packus_epi16(pair, pair), alpha);
        if (x + 1 < count)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * x), bytes);
        else
            *reinterpret_cast<int*>(out + 4 * x) = _mm_cvtsi128_si32(bytes);
    }
}

// Target rows [top, end) of an averaging scale of `frame`, written from
// `first` on with `stride`: each row blends its source rows into one row of
// channels, which its pixels then blend along. Opaque rows (RGB32) get full
// alpha, as a premultiplied frame drawn over black would.
void averageBand(const QImage& frame, const AverageWeights& weights, int top, int end, uchar* first,
                 qsizetype stride, bool opaque, AverageEngine engine)
{
    const bool wide = engine == AverageEngine::Wide;
    const __m128i alpha = opaque ? _mm_set1_epi32(int(0xFF000000u)) : _mm_setzero_si128();
    const int width = frame.width();
    const int height = frame.height();
    const AverageWeights::Axis& rows = weights.rows;
    const int targetWidth = weights.size.width();
    // The taps past the last column read zeros with weight 0.
    thread_local std::vector<quint16> blended;
    blended.assign((size_t(width) + size_t(weights.columns.taps) + 1) * 4, 0);
    quint16* row = blended.data();
    const uchar* bits = frame.constBits();
    const qsizetype frameStride = frame.bytesPerLine();
    for (int y = top; y < end; ++y) {
        const quint16* w = rows.weights.data() + size_t(y) * size_t(rows.taps);
        const int from = rows.first[size_t(y)];
        const uchar* source = bits + qsizetype(from) * frameStride;
        if (wide)
            blendRowWide<false>(row, source, width, w[0], weights.bias);
        else
            blendRow<false>(row, source, width, w[0], weights.bias);
        for (int k = 1; k < rows.taps && from + k < height; ++k) {
            source += frameStride;
            if (wide)
                blendRowWide<true>(row, source, width, w[k], weights.bias);
            else
                blendRow<true>(row, source, width, w[k], weights.bias);
        }
        uchar* out = first + qsizetype(y - top) * stride;
        switch (weights.columns.taps) {
            case 1:
                blendColumns<1>(row, weights, targetWidth, out, alpha);
                break;
            case 2:
                blendColumns<2>(row, weights, targetWidth, out, alpha);
                break;
            case 3:
                blendColumns<3>(row, weights, targetWidth, out, alpha);
                break;
            default:
                blendColumns<0>(row, weights, targetWidth, out, alpha);
                break;
        }
    }
}

}  // namespace

AverageWeights::AverageWeights(const QSize& from, const QSize& to)
    : size(to),
      columns(axisWeights(from.width(), to.width())),
      rows(axisWeights(from.height(), to.height())),
      // Half a unit for the rounding, and half a unit for each product's
      // dropped low half, as far as the largest value leaves room.
      bias(short(128 + std::min(127, (columns.taps + rows.taps) / 2)))
{
    // For target pixels 2p and 2p + 1 and tap k: the first pixel's weight
    // four times, then the second's (0 past the last pixel).
    const int count = int(columns.first.size());
    const int taps = columns.taps;
    pairs.assign(size_t((count + 1) / 2) * size_t(taps) * 8, 0);
    for (int x = 0; x < count; ++x) {
        for (int k = 0; k < taps; ++k) {
            quint16* lanes =
                pairs.data() + (size_t(x / 2) * size_t(taps) + size_t(k)) * 8 + size_t(x % 2) * 4;
            std::fill(lanes, lanes + 4, columns.weights[size_t(x) * size_t(taps) + size_t(k)]);
        }
    }
    // A last odd pixel's partner reads the same source pixels.
    if (count % 2 == 1)
        columns.first.push_back(columns.first.back());
}

AverageEngine averageEngine()
{
    static const AverageEngine engine =
        averageEngineAvailable(AverageEngine::Wide) ? AverageEngine::Wide : AverageEngine::Narrow;
    return engine;
}

bool averageEngineAvailable(AverageEngine engine)
{
    return engine == AverageEngine::Narrow || __builtin_cpu_supports("avx2");
}

std::shared_ptr<const AverageWeights> AverageWeights::of(const QSize& from, const QSize& to)
{
    // Frames of a stream keep their size: the weights of the last scale on
    // this thread are usually the next one's too.
    thread_local std::shared_ptr<const AverageWeights> last;
    thread_local QSize lastFrom;
    if (!last || lastFrom != from || last->size != to) {
        last = std::make_shared<const AverageWeights>(from, to);
        lastFrom = from;
    }
    return last;
}

bool canAverage(const QImage& frame, const QSize& size)
{
    const QImage::Format format = frame.format();
    return (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied) &&
           !size.isEmpty() && size.width() <= frame.width() && size.height() <= frame.height();
}

void averageInto(const QImage& frame, const QSize& size, const DeviceRows& rows)
{
    averageInto(averageEngine(), frame, size, rows);
}

void averageInto(AverageEngine engine, const QImage& frame, const QSize& size,
                 const DeviceRows& rows)
{
    if (!rows.first || !canAverage(frame, size) || !averageEngineAvailable(engine))
        return;
    const std::shared_ptr<const AverageWeights> weights = AverageWeights::of(frame.size(), size);
    const int parts = partsOf(size.height(), kAveragedRows);
    Crew::instance().run(parts, [&](int part) {
        const int top = size.height() * part / parts;
        averageBand(frame, *weights, top, size.height() * (part + 1) / parts,
                    rows.first + qsizetype(top) * rows.stride, rows.stride, false, engine);
    });
}

QImage smoothScaled(const QImage& frame, const QSize& size)
{
    if (frame.size() == size)
        return frame;
    if (!canAverage(frame, size))
        return frame.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage scaled(size, frame.format());
    if (scaled.isNull())
        return scaled;
    averageInto(frame, size, DeviceRows{scaled.bits(), scaled.bytesPerLine()});
    return scaled;
}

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
    const qsizetype bytes = qsizetype(picture.width()) * 4 * picture.height();
    const int parts = int(std::clamp<qsizetype>(bytes / kCopiedBytes, 1, picture.height()));
    if (parts == 1) {
        copyBand(picture, device, 0, 1);
        return;
    }
    Crew::instance().run(parts, [&](int part) { copyBand(picture, device, part, parts); });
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
    average_ = frame.size() != size_ && canAverage(frame, size_) &&
               (format_ == QImage::Format_RGB32 || format_ == QImage::Format_ARGB32_Premultiplied);
    if (average_)
        weights_ = AverageWeights::of(frame.size(), size_);
    bands_ = partsOf(size_.height(), average_ ? kAveragedRows : kDrawnRows);
    Crew::instance().start(bands_, [this](int band) { draw(band); });
}

void FrameScale::finish()
{
    if (bands_ == 0)
        return;
    Crew::instance().finish();
    bands_ = 0;
    frame_ = QImage();
}

void FrameScale::draw(int band) const
{
    const int top = size_.height() * band / bands_;
    const int rows = size_.height() * (band + 1) / bands_ - top;
    uchar* first = target_ + qsizetype(top) * stride_;
    if (average_) {
        averageBand(frame_, *weights_, top, top + rows, first, stride_,
                    format_ == QImage::Format_RGB32, averageEngine());
    } else {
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
