#include "gui/core/images.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "gui/theme/style.h"

namespace crv::gui {

namespace {

constexpr quint64 LaneMask = 0x00ff00ff00ff00ffULL;

// The four bytes of a pixel in the four 16-bit lanes of a word.
inline quint64 unpack(quint32 pixel)
{
    quint64 x = pixel;
    x = (x | (x << 16)) & 0x0000ffff0000ffffULL;
    return (x | (x << 8)) & LaneMask;
}

inline quint32 pack(quint64 lanes)
{
    lanes |= lanes >> 8;
    return quint32((lanes & 0xffff) | ((lanes >> 16) & 0xffff0000));
}

// Each lane of the running sum is at most 16 * 255, so a lane divided by 16
// fits into its low byte.
inline quint64 divide16(quint64 sum)
{
    return (sum >> 4) & LaneMask;
}

// The weighted sums 1 2 3 4 3 2 1 of a sequence are kept as a running sum s
// and its first difference d: s(x + 1) = s(x) + d(x + 1) and
// d(x + 2) = d(x + 1) + p(x + 5) + p(x - 3) - 2 p(x + 1). Every lane of s stays
// in range; d may go negative, which the packed words carry exactly.
inline quint64 firstSum(quint64 p0, quint64 p1, quint64 p2, quint64 p3)
{
    return 10 * p0 + 3 * p1 + 2 * p2 + p3;
}

inline quint64 firstDifference(quint64 p0, quint64 p1, quint64 p2, quint64 p3, quint64 p4)
{
    return p1 + p2 + p3 + p4 - 4 * p0;
}

void blurRows(const QImage& image, std::vector<quint64>& buffer)
{
    const int w = image.width();
    const int h = image.height();
    // The row with four replicated pixels before it and five after it.
    std::vector<quint64> row(static_cast<size_t>(w) + 9);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            row[size_t(x) + 4] = unpack(line[x]);
        std::fill(row.begin(), row.begin() + 4, row[4]);
        std::fill(row.end() - 5, row.end(), row[size_t(w) + 3]);
        const quint64* p = row.data() + 4;
        quint64* out = buffer.data() + size_t(y) * size_t(w);
        quint64 sum = firstSum(p[0], p[1], p[2], p[3]);
        quint64 difference = firstDifference(p[0], p[1], p[2], p[3], p[4]);
        for (int x = 0; x < w; ++x) {
            out[x] = divide16(sum);
            sum += difference;
            difference += p[x + 5] + p[x - 3] - 2 * p[x + 1];
        }
    }
}

// The columns are walked all at once, a row at a time, which gives the same
// sums as one column after another.
void blurColumns(const std::vector<quint64>& buffer, QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    const auto rowOf = [&](int y) {
        return buffer.data() + size_t(std::clamp(y, 0, h - 1)) * size_t(w);
    };
    std::vector<quint64> sums(static_cast<size_t>(w));
    std::vector<quint64> differences(static_cast<size_t>(w));
    {
        const quint64 *r0 = rowOf(0), *r1 = rowOf(1), *r2 = rowOf(2), *r3 = rowOf(3),
                      *r4 = rowOf(4);
        for (int x = 0; x < w; ++x) {
            sums[size_t(x)] = firstSum(r0[x], r1[x], r2[x], r3[x]);
            differences[size_t(x)] = firstDifference(r0[x], r1[x], r2[x], r3[x], r4[x]);
        }
    }
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        const quint64* ahead = rowOf(y + 5);
        const quint64* behind = rowOf(y - 3);
        const quint64* next = rowOf(y + 1);
        quint64* s = sums.data();
        quint64* d = differences.data();
        for (int x = 0; x < w; ++x) {
            line[x] = pack(divide16(s[x]));
            s[x] += d[x];
            d[x] += ahead[x] + behind[x] - 2 * next[x];
        }
    }
}

// Scales each byte of every pixel under the mask by (alpha + 1) / 256.
void applyCornerMask(QImage& image, const QImage& corner, int left, int top, int w, int h)
{
    const QImage mask = corner.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int cw = std::min(w, mask.width());
    const int ch = std::min(h, mask.height());
    for (int y = 0; y < ch; ++y) {
        const auto* m = reinterpret_cast<const quint32*>(mask.constScanLine(y));
        auto* line = reinterpret_cast<quint32*>(image.scanLine(top + y)) + left;
        for (int x = 0; x < cw; ++x) {
            const quint32 factor = qAlpha(m[x]) + 1;
            const quint32 p = line[x];
            line[x] = ((((p & 0x00ff00ff) * factor) >> 8) & 0x00ff00ff) |
                      ((((p >> 8) & 0x00ff00ff) * factor) & 0xff00ff00);
        }
    }
}

// The style's white corners of that kind, or, for another ratio, white
// corners of the scaled radius, made once per radius.
const CornerImages& cornersFor(int kind, qreal ratio)
{
    const CornerImages& own = kind == 1 ? style.smallWhiteCorners : style.whiteCorners;
    const int radius = own.image(0)->width();
    if (ratio == 1.0 || ratio <= 0.0 || radius == 0)
        return own;
    const int scaled = int(std::lround(double(radius) * ratio));
    static std::map<int, CornerImages> made;
    auto found = made.find(scaled);
    if (found == made.end()) {
        found = made.emplace(scaled, CornerImages()).first;
        style.makeCorners(scaled, Color(Qt::white), Color(), found->second);
    }
    return found->second;
}

}  // namespace

QImage blurImage(QImage image)
{
    if (image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    if (image.width() < 8 || image.height() < 8)
        return image;
    std::vector<quint64> buffer(size_t(image.width()) * size_t(image.height()));
    blurRows(image, buffer);
    blurColumns(buffer, image);
    return image;
}

QPixmap circleMask(int width, int height)
{
    if (width <= 0 || height <= 0)
        return QPixmap();
    QImage mask(width, height, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&mask);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(mask.rect(), Qt::transparent);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(0, 0, width, height));
    }
    return QPixmap::fromImage(mask);
}

void cropImageToCircle(QImage& image)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return;
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawPixmap(0, 0, circleMask(image.width(), image.height()));
}

void roundImageCorners(QImage& image, int kind, qreal ratio)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const CornerImages& corners = cornersFor(kind, ratio);
    const int w = corners.image(0)->width();
    const int h = corners.image(0)->height();
    if (w == 0 || h == 0 || image.width() < 2 * w || image.height() < 2 * h)
        return;
    const int right = image.width() - w;
    const int bottom = image.height() - h;
    applyCornerMask(image, *corners.image(0), 0, 0, w, h);
    applyCornerMask(image, *corners.image(1), right, 0, w, h);
    applyCornerMask(image, *corners.image(2), 0, bottom, w, h);
    applyCornerMask(image, *corners.image(3), right, bottom, w, h);
}

NotificationImage toNotificationImage(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGBA8888);
    NotificationImage result;
    if (image.isNull())
        return result;
    result.width = image.width();
    result.height = image.height();
    result.rowstride = int(image.bytesPerLine());
    result.data = QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    return result;
}

qreal pictureRatio(qreal deviceRatio)
{
    return deviceRatio > 1.0 && deviceRatio != std::floor(deviceRatio) ? deviceRatio : 1.0;
}

int devicePixels(int logical, qreal ratio)
{
    return ratio == 1.0 ? logical : int(std::lround(double(logical) * ratio));
}

}  // namespace crv::gui
