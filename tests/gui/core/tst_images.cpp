/*
 * Exercises the image helpers (blur, circle mask, circle crop, corner rounding and the
 * notification image) and compares their pixels with values worked out independently here or by
 * the reference blur. Data functions supply rows, and the slot of the same name fetches a row,
 * runs the helper and compares stored bytes, mostly exactly. Corner rounding reads its masks from
 * the global style, which tests reload or overwrite; it is saved before a test and assigned back
 * afterwards. Some results are also written as enlarged pictures for a person to look at, which
 * has no part in passing or failing.
 */
#include <QtTest>

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>

#include <cmath>
#include <cstring>

#include "blurreference.h"
#include "gui/core/images.h"
#include "gui/theme/style.h"

namespace {

// The environment variable, when set, replaces the folder compiled in as the default. mkpath also
// creates missing parents and succeeds if the folder exists, so this can be called again for each
// picture.
QString artifactsDir()
{
    const QString dir = qEnvironmentVariable("BRIVOLA_TEST_ARTIFACTS",
                                             QStringLiteral(BRIVOLA_TEST_ARTIFACTS_DEFAULT));
    QDir().mkpath(dir);
    return dir;
}

// scaled() without further arguments does no smoothing, so a source pixel becomes a plain block of
// 4x4 pixels.
void saveArtifact(const QImage& image, const QString& name)
{
    // Four times enlarged, so that single pixels can be seen.
    image.scaled(image.size() * 4)
        .save(artifactsDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The same seed gives the same picture on each run, so a failure can be repeated. Tests also call
// this twice with one seed to get related content at another size.
QImage randomImage(int w, int h, QImage::Format format, quint32 seed, bool opaque = true)
{
    QRandomGenerator generator(seed);
    // The random values are written as plain ARGB32 first, because any 32 bits are a valid pixel
    // there. In a premultiplied format a colour channel must not exceed the alpha, and the
    // conversion at the end takes care of that.
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = generator.generate() | (opaque ? 0xff000000u : 0u);
    }
    return image.convertToFormat(format);
}

// A smooth picture to look at: a gradient with a few shapes.
QImage samplePicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, w, h);
    gradient.setColorAt(0, QColor(46, 125, 106));
    gradient.setColorAt(1, QColor(53, 140, 212));
    p.fillRect(image.rect(), gradient);
    p.setPen(QPen(Qt::white, 3));
    p.drawLine(0, h / 2, w, h / 2);
    p.setBrush(QColor(192, 47, 29));
    p.drawRect(w / 4, h / 4, w / 4, h / 4);
    return image;
}

// Compares row by row instead of the whole buffer, because rows are padded to four bytes and the
// padding has no defined content. A 7 wide RGB888 row uses 21 bytes of 24.
bool sameBytes(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    // Holds for both images, since their format and size were found equal above. A 37 wide RGB32
    // row gives 37 * 32 / 8 = 148 bytes, which includes the fourth byte of each pixel.
    const qsizetype rowBytes = qsizetype(a.width()) * a.depth() / 8;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(rowBytes)) != 0)
            return false;
    return true;
}

// Returns the stored 32 bits. QImage::pixel would undo the premultiplication, and a difference in
// the stored value could be lost. The image must have a 32 bit format.
quint32 rawPixel(const QImage& image, int x, int y)
{
    return reinterpret_cast<const quint32*>(image.constScanLine(y))[x];
}

// The expected result of putting one mask alpha on a premultiplied pixel. The four bytes are each
// multiplied by alpha + 1 and divided by 256, rounding down: 255 keeps a byte, 0 turns it into 0,
// and a byte of 200 under alpha 128 becomes 200 * 129 / 256 = 100.
quint32 maskedPixel(quint32 p, int alpha)
{
    quint32 out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= ((((p >> shift) & 0xff) * quint32(alpha + 1)) >> 8) << shift;
    return out;
}

// Fills the mask row by row and starts the list again when it runs out. The list must not be
// empty. A 3x2 mask from 255, 0, 128, 1, 254, 64, 200 has the rows 255, 0, 128 and 1, 254, 64.
QImage alphaMask(int w, int h, const QList<int>& alphas)
{
    QImage mask(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < w * h; ++i)
        reinterpret_cast<quint32*>(mask.scanLine(i / w))[i % w] =
            qPremultiply(qRgba(255, 255, 255, alphas[i % alphas.size()]));
    return mask;
}

}  // namespace

class TestImages : public QObject {
    Q_OBJECT

private slots:
    // init and cleanup run around each data row, so a style that one row loads or changes is
    // replaced before the next row starts.
    void init() { saved_ = crv::gui::style; }
    void cleanup() { crv::gui::style = saved_; }

    void blurMatchesDirectSums_data()
    {
        QTest::addColumn<QImage>("source");
        QTest::newRow("random 37x23") << randomImage(37, 23, QImage::Format_RGB32, 1);
        QTest::newRow("random 64x64") << randomImage(64, 64, QImage::Format_RGB32, 2);
        // Neighbours at opposite extremes, on sides just one pixel longer than the 7 that
        // blurLeavesNarrowImages expects to come back unblurred.
        QImage checker(8, 8, QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                checker.setPixel(x, y, (x + y) % 2 ? 0xffffffffu : 0xff000000u);
        QTest::newRow("checker 8x8") << checker;
        QTest::newRow("random 8x9 RGB888") << randomImage(8, 9, QImage::Format_RGB888, 3);
        QTest::newRow("picture 120x80") << samplePicture(120, 80);
    }
    void blurMatchesDirectSums()
    {
        QFETCH(QImage, source);
        const QImage blurred = crv::gui::blurImage(source);
        // Checked separately so that a wrong format is reported as such; sameBytes would just
        // answer false.
        QCOMPARE(blurred.format(), QImage::Format_RGB32);
        QVERIFY(sameBytes(blurred, referenceBlur(source)));
        // The width picks out the sample picture, the one row here that is 120 wide, so the two
        // files are written once.
        if (source.width() == 120) {
            saveArtifact(source, QStringLiteral("blur-source"));
            saveArtifact(blurred, QStringLiteral("blur-result"));
        }
    }

    // One short side is enough to skip the blur: 7x100 is too narrow and 100x7 too low. The result
    // must still be RGB32, with the colours of the source.
    void blurLeavesNarrowImages_data()
    {
        QTest::addColumn<QImage>("source");
        QTest::newRow("7x100 ARGB32") << randomImage(7, 100, QImage::Format_ARGB32, 4);
        QTest::newRow("100x7 RGB888") << randomImage(100, 7, QImage::Format_RGB888, 5);
        QTest::newRow("1x1 RGB32") << randomImage(1, 1, QImage::Format_RGB32, 6);
    }
    void blurLeavesNarrowImages()
    {
        QFETCH(QImage, source);
        const QImage blurred = crv::gui::blurImage(source);
        QCOMPARE(blurred.format(), QImage::Format_RGB32);
        QVERIFY(sameBytes(blurred, source.convertToFormat(QImage::Format_RGB32)));
    }

    // Averaging equal values must give the same value back, so a weight sum that doesn't match its
    // divisor or a rounding loss shows up at once. The channels 1, 254 and 127 differ so that
    // swapped channels are noticed too.
    void blurKeepsUniformImages_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("color");
        QTest::newRow("black 8x8") << QSize(8, 8) << QColor(0, 0, 0);
        QTest::newRow("white 37x23") << QSize(37, 23) << QColor(255, 255, 255);
        QTest::newRow("accent 64x9") << QSize(64, 9) << QColor(46, 125, 106);
        QTest::newRow("odd 9x50") << QSize(9, 50) << QColor(1, 254, 127);
    }
    void blurKeepsUniformImages()
    {
        QFETCH(QSize, size);
        QFETCH(QColor, color);
        QImage source(size, QImage::Format_RGB32);
        source.fill(color);
        const QImage blurred = crv::gui::blurImage(source);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                QCOMPARE(rawPixel(blurred, x, y), color.rgba());
    }

    void blurMakesAlphaOpaque()
    {
        QImage source = randomImage(20, 12, QImage::Format_ARGB32, 7, false);
        // Replaces the random alpha with 0x64, which is 100 of 255, in the whole picture. At 20x12
        // it is large enough to be blurred and not merely converted.
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                source.setPixel(x, y, (source.pixel(x, y) & 0x00ffffffu) | 0x64000000u);
        const QImage blurred = crv::gui::blurImage(source);
        QCOMPARE(blurred.format(), QImage::Format_RGB32);
        QVERIFY(!blurred.hasAlphaChannel());
        // hasAlphaChannel speaks for the format alone. The top byte of an RGB32 pixel is stored
        // all the same, so it is checked by itself to be 0xff.
        for (int y = 0; y < blurred.height(); ++y)
            for (int x = 0; x < blurred.width(); ++x)
                QCOMPARE(rawPixel(blurred, x, y) >> 24, 0xffu);
    }

    void blurFirstValueOfRow_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("width");
        // Streams two values, seed 11 and width 8; it is not a shift. The suffix u makes the first
        // value match the quint32 column.
        QTest::newRow("8 wide") << 11u << 8;
        QTest::newRow("31 wide") << 12u << 31;
    }
    // Checks both ends of a row against written-out sums. The weights 10, 3, 2 and 1 add up to 16,
    // as when a kernel 1 2 3 4 3 2 1 takes the end pixel for the three places outside the row: 4 +
    // 3 + 2 + 1 = 10. End values of 160, 0, 0, 0 would give 1600 / 16 = 100.
    void blurFirstValueOfRow()
    {
        QFETCH(quint32, seed);
        QFETCH(int, width);
        // Equal rows, so the vertical pass keeps the row values.
        const QImage row = randomImage(width, 1, QImage::Format_RGB32, seed);
        // Ten rows keep the height above the limit under which the image isn't blurred.
        QImage source(width, 10, QImage::Format_RGB32);
        for (int y = 0; y < source.height(); ++y)
            std::memcpy(source.scanLine(y), row.constScanLine(0), size_t(width) * 4);
        const QImage blurred = crv::gui::blurImage(source);
        const uchar* p = row.constScanLine(0);
        // Points at the fourth pixel from the end, so q[12 + c] is the last one. For a width of 8
        // that is pixel 4, and the last is pixel 7.
        const uchar* q = p + 4 * (width - 4);
        for (int y = 0; y < blurred.height(); ++y) {
            const uchar* out = blurred.constScanLine(y);
            for (int c = 0; c < 3; ++c) {
                QCOMPARE(int(out[c]), (10 * p[c] + 3 * p[4 + c] + 2 * p[8 + c] + p[12 + c]) / 16);
                QCOMPARE(int(out[4 * (width - 1) + c]),
                         (10 * q[12 + c] + 3 * q[8 + c] + 2 * q[4 + c] + q[c]) / 16);
            }
        }
    }

    void circleMaskShape_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("40x40") << QSize(40, 40);
        QTest::newRow("80x40") << QSize(80, 40);
        QTest::newRow("13x31") << QSize(13, 31);
    }
    // The corners must be fully clear and the middle fully white. Some pixel must also lie in
    // between, which a hard, unsmoothed edge would not provide.
    void circleMaskShape()
    {
        QFETCH(QSize, size);
        const QPixmap mask = crv::gui::circleMask(size.width(), size.height());
        QCOMPARE(mask.size(), size);
        const QImage image = mask.toImage();
        QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
        const int w = size.width();
        const int h = size.height();
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
            QCOMPARE(rawPixel(image, corner.x(), corner.y()), 0u);
        QCOMPARE(rawPixel(image, w / 2, h / 2), 0xffffffffu);
        bool between = false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const quint32 p = rawPixel(image, x, y);
                // White premultiplied: every channel equals the alpha.
                QCOMPARE(p & 0xff, p >> 24);
                between = between || (qAlpha(p) > 0 && qAlpha(p) < 255);
            }
        QVERIFY(between);
        saveArtifact(image, QStringLiteral("circle-mask-%1x%2").arg(w).arg(h));
    }

    void cropImageToCircleKeepsTheEllipse_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("RGB32") << QImage::Format_RGB32;
        QTest::newRow("RGB888") << QImage::Format_RGB888;
        QTest::newRow("ARGB32") << QImage::Format_ARGB32;
        QTest::newRow("ARGB32 premultiplied") << QImage::Format_ARGB32_Premultiplied;
    }
    void cropImageToCircleKeepsTheEllipse()
    {
        QFETCH(QImage::Format, format);
        const QImage source = samplePicture(80, 40).convertToFormat(format);
        // The two images share their pixels until one is written to, so cropping in place leaves
        // the source as it was for the comparison below.
        QImage image = source;
        crv::gui::cropImageToCircle(image);
        QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(image.size(), QSize(80, 40));
        const QImage original = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // These pixels lie inside the ellipse with half axes 40 and 20. For (40, 1) the pixel
        // centre gives (0.5 / 40)² + (18.5 / 20)² = 0.86, below 1. A circle of radius 20 in the
        // middle would lose (1, 20) and (78, 20).
        for (const QPoint kept :
             {QPoint(40, 1), QPoint(40, 20), QPoint(1, 20), QPoint(78, 20), QPoint(40, 38)})
            QCOMPARE(rawPixel(image, kept.x(), kept.y()), rawPixel(original, kept.x(), kept.y()));
        // Pixels outside the ellipse, which must be zero in all channels. (10, 1) is the closest
        // case: (29.5 / 40)² + (18.5 / 20)² = 1.40.
        for (const QPoint cleared :
             {QPoint(2, 2), QPoint(77, 2), QPoint(2, 37), QPoint(77, 37), QPoint(10, 1)})
            QCOMPARE(rawPixel(image, cleared.x(), cleared.y()), 0u);
        // The file name doesn't hold the format, so the other rows would overwrite this picture.
        if (format == QImage::Format_RGB32)
            saveArtifact(image, QStringLiteral("crop-to-circle-80x40"));
    }

    // The sizes stay one pixel below two corners side by side. With the radii that
    // roundImageCornersRadius expects, the limits are 18 and 8 at scale 1, and 36 and 16 at scale
    // 2, against sides of 17, 7, 35 and 15 here.
    void roundImageCornersOnlyConvertsSmallImages_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<float>("scale");
        QTest::addColumn<QSize>("size");
        QTest::newRow("kind 0, 17 wide") << 0 << 1.0f << QSize(17, 40);
        QTest::newRow("kind 0, 17 high") << 0 << 1.0f << QSize(40, 17);
        QTest::newRow("kind 1, 7 wide") << 1 << 1.0f << QSize(7, 30);
        QTest::newRow("kind 0 at 2.0, 35 high") << 0 << 2.0f << QSize(100, 35);
        QTest::newRow("kind 1 at 2.0, 15 wide") << 1 << 2.0f << QSize(15, 15);
    }
    void roundImageCornersOnlyConvertsSmallImages()
    {
        QFETCH(int, kind);
        QFETCH(float, scale);
        QFETCH(QSize, size);
        loadStyle(scale);
        const QImage source = randomImage(size.width(), size.height(), QImage::Format_RGB32, 8);
        QImage image = source;
        crv::gui::roundImageCorners(image, kind);
        QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
        QVERIFY(sameBytes(image, source.convertToFormat(QImage::Format_ARGB32_Premultiplied)));

        // Grown to twice the corner size, the image has its corners cut.
        const crv::gui::CornerImages& set =
            kind == 0 ? crv::gui::style.whiteCorners : crv::gui::style.smallWhiteCorners;
        // Taken from the loaded mask, so this half of the test follows the real corner size. Sides
        // that are long enough already stay: with masks of 9, 17x40 grows to 18x40.
        const int minimum = 2 * set.image(0)->width();
        QImage grown = randomImage(std::max(minimum, size.width()),
                                   std::max(minimum, size.height()), QImage::Format_RGB32, 8);
        crv::gui::roundImageCorners(grown, kind);
        QCOMPARE(rawPixel(grown, 0, 0), 0u);
    }

    void roundImageCornersMasksEachPlace_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QSize>("maskSize");
        QTest::newRow("kind 0, 3x2 masks") << 0 << QSize(3, 2);
        QTest::newRow("kind 1, 4x5 masks") << 1 << QSize(4, 5);
        // Two masks of 15x10 fill the 30x20 image exactly. This is the largest mask size that must
        // still be applied.
        QTest::newRow("kind 0, 15x10 masks") << 0 << QSize(15, 10);
    }
    void roundImageCornersMasksEachPlace()
    {
        QFETCH(int, kind);
        QFETCH(QSize, maskSize);
        // Not const, because the loop below writes its own masks into the global style. cleanup
        // puts the style back.
        crv::gui::CornerImages& set =
            kind == 0 ? crv::gui::style.whiteCorners : crv::gui::style.smallWhiteCorners;
        // A different alpha pattern in each corner, with 255 and 0 in all of them.
        const QList<QList<int>> patterns = {{255, 0, 128, 1, 254, 64, 200},
                                            {0, 255, 17, 99, 3, 255, 0, 128},
                                            {128, 255, 0, 250},
                                            {7, 0, 255, 33, 180}};
        for (int i = 0; i < 4; ++i)
            *set.image(i) = alphaMask(maskSize.width(), maskSize.height(), patterns[i]);

        // Random alpha as well as random colour, so the masking of the alpha channel is tested
        // along with the others.
        const QImage source = randomImage(30, 20, QImage::Format_ARGB32_Premultiplied, 9, false);
        QImage image = source;
        crv::gui::roundImageCorners(image, kind);
        QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);

        const int w = maskSize.width();
        const int h = maskSize.height();
        // Gives the order of the masks: top left, top right, bottom left, bottom right. Masks of
        // 3x2 start at (0, 0), (27, 0), (0, 18) and (27, 18). They may touch but don't overlap, so
        // no pixel is masked twice.
        const QPoint origins[4] = {{0, 0}, {30 - w, 0}, {0, 20 - h}, {30 - w, 20 - h}};
        QImage expected = source;
        for (int i = 0; i < 4; ++i)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int alpha = qAlpha(rawPixel(*set.image(i), x, y));
                    auto* line = reinterpret_cast<quint32*>(expected.scanLine(origins[i].y() + y));
                    line[origins[i].x() + x] = maskedPixel(line[origins[i].x() + x], alpha);
                }
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                QCOMPARE(rawPixel(image, x, y), rawPixel(expected, x, y));

        // Alpha 255 keeps the pixel, alpha 0 clears it.
        QCOMPARE(rawPixel(image, 0, 0), rawPixel(source, 0, 0));
        QCOMPARE(rawPixel(image, 1, 0), 0u);
        // The second pattern starts with 0, 255 where the first starts with 255, 0, so masks
        // swapped between left and right would fail here.
        QCOMPARE(rawPixel(image, 30 - w, 0), 0u);
        QCOMPARE(rawPixel(image, 30 - w + 1, 0), rawPixel(source, 30 - w + 1, 0));
    }

    void roundImageCornersRadius_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<float>("scale");
        QTest::addColumn<int>("radius");
        QTest::newRow("kind 0 at 1.0") << 0 << 1.0f << 9;
        QTest::newRow("kind 1 at 1.0") << 1 << 1.0f << 4;
        QTest::newRow("kind 0 at 2.0") << 0 << 2.0f << 18;
        QTest::newRow("kind 1 at 2.0") << 1 << 2.0f << 8;
    }
    // Compares each corner with an ideal quarter circle and leaves a band of 0.75 pixels on both
    // sides of the arc unchecked, where smoothing decides the value. Pixels outside the corner
    // squares must be untouched.
    void roundImageCornersRadius()
    {
        QFETCH(int, kind);
        QFETCH(float, scale);
        QFETCH(int, radius);
        loadStyle(scale);
        const QImage source = samplePicture(60, 50);
        QImage image = source;
        crv::gui::roundImageCorners(image, kind);
        const QImage original = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const int w = image.width();
        const int h = image.height();
        const int r = radius;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Distance of the pixel's centre from the centre of its corner's arc.
                const double cx = x < r ? r : (x >= w - r ? w - r : x + 0.5);
                // Outside the corner rows the centre is put on the pixel itself, so that direction
                // adds no distance. With r = 9, pixel (0, 0) is hypot(8.5, 8.5) = 12.02 away,
                // beyond 9.75, and must be cleared.
                const double cy = y < r ? r : (y >= h - r ? h - r : y + 0.5);
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                const quint32 p = rawPixel(image, x, y);
                const bool inCorner = (x < r || x >= w - r) && (y < r || y >= h - r);
                if (!inCorner || d <= r - 0.75)
                    QCOMPARE(p, rawPixel(original, x, y));
                else if (d >= r + 0.75)
                    QCOMPARE(p, 0u);
            }
        // The masks reach the last column and row of each corner square.
        QVERIFY(qAlpha(rawPixel(image, r - 1, 0)) < 255);
        // The loop doesn't decide these pixels: with r = 9, (0, 8) is 8.51 away, between 8.25 and
        // 9.75. A mask one pixel too small would leave them opaque.
        QVERIFY(qAlpha(rawPixel(image, 0, r - 1)) < 255);
        QVERIFY(qAlpha(rawPixel(image, w - r, h - 1)) < 255);
        saveArtifact(image, QStringLiteral("rounded-kind%1-scale%2").arg(kind).arg(double(scale)));
    }

    void badInputComesBackConverted()
    {
        QVERIFY(crv::gui::blurImage(QImage()).isNull());
        QVERIFY(crv::gui::circleMask(0, 0).isNull());
        QVERIFY(crv::gui::circleMask(-3, 5).isNull());
        QImage empty;
        crv::gui::cropImageToCircle(empty);
        QVERIFY(empty.isNull());
        // Rounding is tried with the style as init found it and, further down, with a loaded one,
        // because a null image must come back null in both cases.
        crv::gui::roundImageCorners(empty, 0);
        QVERIFY(empty.isNull());
        loadStyle(1.0f);
        crv::gui::roundImageCorners(empty, 1);
        QVERIFY(empty.isNull());
        const crv::gui::NotificationImage none = crv::gui::toNotificationImage(QPixmap());
        QCOMPARE(none.width, 0);
        QCOMPARE(none.height, 0);
        QVERIFY(none.data.isEmpty());
    }

    // A style that was constructed but not loaded must lead to a plain conversion with square
    // corners. At 40x40 the size is no reason to skip the rounding.
    void roundImageCornersWithoutLoadedTheme()
    {
        crv::gui::style = crv::gui::Style(1.0f);
        const QImage source = randomImage(40, 40, QImage::Format_RGB32, 10);
        for (int kind : {0, 1}) {
            QImage image = source;
            crv::gui::roundImageCorners(image, kind);
            QVERIFY(sameBytes(image, source.convertToFormat(QImage::Format_ARGB32_Premultiplied)));
        }
    }

    void notificationImage_data()
    {
        QTest::addColumn<QImage>("source");
        QTest::addColumn<int>("rowstride");
        QTest::addColumn<QByteArray>("bytes");
        QImage two(2, 1, QImage::Format_ARGB32);
        two.setPixel(0, 0, qRgba(255, 0, 0, 255));
        two.setPixel(1, 0, qRgba(0, 0, 255, 128));
        // The bytes are red, green, blue, alpha with the colour not premultiplied: half
        // transparent blue is 0000ff80, where a premultiplied pixel would have 80 for the blue.
        // Two pixels of four bytes give the row length 8.
        QTest::newRow("red and half blue") << two << 8 << QByteArray::fromHex("ff0000ff0000ff80");
        QImage three(3, 2, QImage::Format_RGB32);
        three.fill(QColor(1, 2, 3));
        three.setPixel(2, 1, qRgb(200, 100, 50));
        QTest::newRow("opaque 3x2") << three << 12
                                    << QByteArray::fromHex(
                                           "010203ff010203ff010203ff"
                                           "010203ff010203ffc86432ff");
    }
    void notificationImage()
    {
        QFETCH(QImage, source);
        QFETCH(int, rowstride);
        QFETCH(QByteArray, bytes);
        const crv::gui::NotificationImage n =
            crv::gui::toNotificationImage(QPixmap::fromImage(source));
        QCOMPARE(n.width, source.width());
        QCOMPARE(n.height, source.height());
        QCOMPARE(n.rowstride, rowstride);
        // Expected for the opaque picture as well: four channels are delivered whatever the source
        // format.
        QCOMPARE(n.hasAlpha, true);
        QCOMPARE(n.bitsPerSample, 8);
        QCOMPARE(n.channels, 4);
        QCOMPARE(n.data.toHex(), bytes.toHex());
    }

private:
    // Loads the masks for a scale and then replaces the global style as a whole. Tests call it
    // before the rounding, which takes its masks from there.
    static void loadStyle(float scale)
    {
        crv::gui::Style s(scale);
        s.load();
        crv::gui::style = s;
    }

    crv::gui::Style saved_;
};

int main(int argc, char** argv)
{
    // Pixmaps need a running QGuiApplication, so it is created before the test object and
    // destroyed after it.
    QGuiApplication app(argc, argv);
    TestImages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_images.moc"
