// Frames scaled and copied in bands: averaged pixels against an area average
// worked out in doubles, and against QImage's own smooth scale.
#include <QtTest>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

#include "gui/painting/framebands.h"

using crv::gui::averageInto;
using crv::gui::canAverage;
using crv::gui::DeviceRows;
using crv::gui::FrameScale;
using crv::gui::smoothScaled;

namespace {

// Smooth gradients with noise; premultiplied frames get varying alpha.
QImage makeFrame(const QSize& size, QImage::Format format)
{
    QImage frame(size, format);
    QRandomGenerator random(size.width() * 7919 + size.height());
    const bool alpha = format == QImage::Format_ARGB32_Premultiplied;
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int noise = int(random.bounded(64));
            const int a = alpha ? int(random.bounded(256)) : 255;
            const int r = (x * 255 / std::max(1, size.width() - 1) + noise) % 256;
            const int g = (y * 255 / std::max(1, size.height() - 1) + noise / 2) % 256;
            const int b = ((x + y) * 3 + noise) % 256;
            line[x] = qRgba(r * a / 255, g * a / 255, b * a / 255, a);
        }
    }
    return frame;
}

// Overlap of source pixel i with target pixel j, in source pixels.
double overlap(int i, int j, int from, int to)
{
    const double scale = double(from) / to;
    return std::max(0.0, std::min(i + 1.0, (j + 1) * scale) - std::max(double(i), j * scale));
}

// The area average, channel by channel, in doubles.
QImage referenceAverage(const QImage& frame, const QSize& size)
{
    QImage out(size, frame.format());
    const int fw = frame.width();
    const int fh = frame.height();
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            double sum[4] = {};
            double total = 0;
            for (int sy = int(y * double(fh) / size.height());
                 sy < fh && sy < (y + 1) * double(fh) / size.height(); ++sy) {
                const double wy = overlap(sy, y, fh, size.height());
                const auto* line = reinterpret_cast<const QRgb*>(frame.constScanLine(sy));
                for (int sx = int(x * double(fw) / size.width());
                     sx < fw && sx < (x + 1) * double(fw) / size.width(); ++sx) {
                    const double w = wy * overlap(sx, x, fw, size.width());
                    const QRgb p = line[sx];
                    sum[0] += w * qRed(p);
                    sum[1] += w * qGreen(p);
                    sum[2] += w * qBlue(p);
                    sum[3] += w * qAlpha(p);
                    total += w;
                }
            }
            out.setPixel(x, y,
                         qRgba(int(std::lround(sum[0] / total)), int(std::lround(sum[1] / total)),
                               int(std::lround(sum[2] / total)), int(std::lround(sum[3] / total))));
        }
    }
    return out;
}

struct Difference {
    int most = 0;
    double mean = 0;
};

Difference difference(const QImage& a, const QImage& b)
{
    Difference d;
    qint64 total = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int channels[4] = {qRed(la[x]) - qRed(lb[x]), qGreen(la[x]) - qGreen(lb[x]),
                                     qBlue(la[x]) - qBlue(lb[x]), qAlpha(la[x]) - qAlpha(lb[x])};
            for (int c : channels) {
                d.most = std::max(d.most, std::abs(c));
                total += std::abs(c);
            }
        }
    }
    d.mean = double(total) / (qint64(a.width()) * a.height() * 4);
    return d;
}

// Every pixel's alpha byte is 255, read from the bytes themselves (image
// comparisons leave RGB32's alpha out).
bool allOpaque(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] >> 24 != 0xFF)
                return false;
    }
    return true;
}

}  // namespace

class TestFrameBands : public QObject {
    Q_OBJECT

private slots:
    void whenAveraged_data();
    void whenAveraged();
    void averagedPixels_data();
    void averagedPixels();
    void averageIntoDeviceRows();
    void enginesAgree_data();
    void enginesAgree();
    void weightsKeptPerSize();
    void frameScaleAverages_data();
    void frameScaleAverages();
    void frameScaleDrawsGrowingFrame();
};

void TestFrameBands::whenAveraged_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("averaged");
    QTest::newRow("both sides shrink") << QImage::Format_RGB32 << QSize(64, 36) << true;
    QTest::newRow("one side kept") << QImage::Format_RGB32 << QSize(128, 36) << true;
    QTest::newRow("same size") << QImage::Format_RGB32 << QSize(128, 72) << true;
    QTest::newRow("premultiplied") << QImage::Format_ARGB32_Premultiplied << QSize(64, 36) << true;
    QTest::newRow("one side grows") << QImage::Format_RGB32 << QSize(64, 73) << false;
    QTest::newRow("empty") << QImage::Format_RGB32 << QSize(0, 36) << false;
    QTest::newRow("straight alpha") << QImage::Format_ARGB32 << QSize(64, 36) << false;
    QTest::newRow("24 bits") << QImage::Format_RGB888 << QSize(64, 36) << false;
}

void TestFrameBands::whenAveraged()
{
    QFETCH(QImage::Format, format);
    QFETCH(QSize, size);
    QFETCH(bool, averaged);
    QImage frame(128, 72, format);
    frame.fill(Qt::gray);
    QCOMPARE(canAverage(frame, size), averaged);
    // Either way the result has the size asked for.
    if (!size.isEmpty())
        QCOMPARE(smoothScaled(frame, size).size(), size);
}

void TestFrameBands::averagedPixels_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("half, in bands") << QSize(1280, 720) << QSize(640, 360) << QImage::Format_RGB32;
    QTest::newRow("slight shrink") << QSize(1280, 720) << QSize(1181, 664) << QImage::Format_RGB32;
    QTest::newRow("odd sizes") << QSize(37, 23) << QSize(11, 7) << QImage::Format_RGB32;
    QTest::newRow("height only") << QSize(64, 48) << QSize(64, 20) << QImage::Format_RGB32;
    QTest::newRow("to one pixel") << QSize(300, 200) << QSize(1, 1) << QImage::Format_RGB32;
    QTest::newRow("premultiplied")
        << QSize(320, 240) << QSize(213, 97) << QImage::Format_ARGB32_Premultiplied;
}

void TestFrameBands::averagedPixels()
{
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    QFETCH(QImage::Format, format);
    const QImage frame = makeFrame(from, format);
    const QImage averaged = smoothScaled(frame, to);
    QCOMPARE(averaged.size(), to);
    QCOMPARE(averaged.format(), format);

    const Difference exact = difference(averaged, referenceAverage(frame, to));
    QVERIFY2(exact.most <= 1, qPrintable(QString::number(exact.most)));

    // Close to QImage's own smooth downscale, which works in fixed point.
    const Difference smooth =
        difference(averaged, frame.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    QVERIFY2(smooth.mean < 1.5, qPrintable(QString::number(smooth.mean)));
}

void TestFrameBands::averageIntoDeviceRows()
{
    // Rows of a larger painted image: only the rectangle is written.
    const QImage frame = makeFrame(QSize(1280, 720), QImage::Format_RGB32);
    QImage device(QSize(900, 600), QImage::Format_RGB32);
    device.fill(QColor(1, 2, 3));
    const QRect place(100, 50, 640, 360);
    const DeviceRows rows{device.bits() + place.top() * device.bytesPerLine() + place.left() * 4,
                          device.bytesPerLine()};
    averageInto(frame, place.size(), rows);
    QCOMPARE(device.copy(place), smoothScaled(frame, place.size()));
    QCOMPARE(device.pixel(place.left() - 1, place.top()), QColor(1, 2, 3).rgb());
    QCOMPARE(device.pixel(place.right() + 1, place.bottom()), QColor(1, 2, 3).rgb());
    QCOMPARE(device.pixel(place.left(), place.bottom() + 1), QColor(1, 2, 3).rgb());
    QCOMPARE(device.pixel(place.left(), place.top() - 1), QColor(1, 2, 3).rgb());
}

void TestFrameBands::enginesAgree_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::addColumn<QImage::Format>("format");
    // Two column taps, one, and more than two.
    QTest::newRow("slight shrink") << QSize(1280, 720) << QSize(1076, 605) << QImage::Format_RGB32;
    QTest::newRow("half") << QSize(1280, 720) << QSize(640, 360) << QImage::Format_RGB32;
    QTest::newRow("width kept") << QSize(67, 48) << QSize(67, 20) << QImage::Format_RGB32;
    QTest::newRow("strong shrink") << QSize(1280, 720) << QSize(301, 170) << QImage::Format_RGB32;
    QTest::newRow("odd sizes") << QSize(37, 23) << QSize(11, 7) << QImage::Format_RGB32;
    QTest::newRow("narrow") << QSize(9, 5) << QSize(5, 3) << QImage::Format_RGB32;
    QTest::newRow("premultiplied, odd width")
        << QSize(320, 240) << QSize(213, 97) << QImage::Format_ARGB32_Premultiplied;
}

void TestFrameBands::enginesAgree()
{
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    QFETCH(QImage::Format, format);
    using crv::gui::AverageEngine;
    const QImage frame = makeFrame(from, format);
    QImage narrow(to, format);
    narrow.fill(QColor(1, 2, 3));
    averageInto(AverageEngine::Narrow, frame, to, DeviceRows{narrow.bits(), narrow.bytesPerLine()});
    QCOMPARE(narrow, smoothScaled(frame, to));

    QImage wide(to, format);
    wide.fill(QColor(1, 2, 3));
    const QImage untouched = wide.copy();
    averageInto(AverageEngine::Wide, frame, to, DeviceRows{wide.bits(), wide.bytesPerLine()});
    if (!crv::gui::averageEngineAvailable(AverageEngine::Wide)) {
        // The processor has no wide instructions: nothing is written, and
        // every scale takes the other engine.
        QCOMPARE(wide, untouched);
        QCOMPARE(crv::gui::averageEngine(), AverageEngine::Narrow);
        return;
    }
    QCOMPARE(crv::gui::averageEngine(), AverageEngine::Wide);
    QCOMPARE(wide, narrow);
}

void TestFrameBands::weightsKeptPerSize()
{
    using crv::gui::AverageWeights;
    const auto first = AverageWeights::of(QSize(1280, 720), QSize(640, 360));
    QCOMPARE(AverageWeights::of(QSize(1280, 720), QSize(640, 360)), first);
    // Another frame size for the same target size: weights of their own.
    const auto other = AverageWeights::of(QSize(1920, 1080), QSize(640, 360));
    QVERIFY(other != first);
    const AverageWeights fresh(QSize(1920, 1080), QSize(640, 360));
    QCOMPARE(other->size, QSize(640, 360));
    QCOMPARE(other->columns.first, fresh.columns.first);
    QCOMPARE(other->columns.weights, fresh.columns.weights);
    QCOMPARE(other->rows.weights, fresh.rows.weights);
}

void TestFrameBands::frameScaleAverages_data()
{
    QTest::addColumn<QImage::Format>("frameFormat");
    QTest::addColumn<QImage::Format>("targetFormat");
    QTest::newRow("opaque") << QImage::Format_RGB32 << QImage::Format_RGB32;
    // A decoded frame into an opaque image: as if drawn over black.
    QTest::newRow("premultiplied into opaque")
        << QImage::Format_ARGB32_Premultiplied << QImage::Format_RGB32;
    QTest::newRow("premultiplied")
        << QImage::Format_ARGB32_Premultiplied << QImage::Format_ARGB32_Premultiplied;
}

void TestFrameBands::frameScaleAverages()
{
    QFETCH(QImage::Format, frameFormat);
    QFETCH(QImage::Format, targetFormat);
    // A shrinking frame scaled while the caller goes on, also copied into
    // device rows by the bands.
    const QImage frame = makeFrame(QSize(1280, 720), frameFormat);
    QImage target(QSize(1000, 563), targetFormat);
    QImage device(QSize(1100, 600), targetFormat);
    device.fill(Qt::black);
    {
        FrameScale scale;
        scale.start(
            target, frame,
            DeviceRows{device.bits() + 10 * device.bytesPerLine() + 20 * 4, device.bytesPerLine()});
        scale.finish();
        QVERIFY(scale.copied());
    }
    QImage drawn(target.size(), targetFormat);
    drawn.fill(targetFormat == QImage::Format_RGB32 ? Qt::black : Qt::transparent);
    {
        QPainter painter(&drawn);
        painter.drawImage(0, 0, smoothScaled(frame, target.size()));
    }
    QCOMPARE(target, drawn);
    QCOMPARE(device.copy(QRect(QPoint(20, 10), target.size())), drawn);
    if (targetFormat == QImage::Format_RGB32)
        QVERIFY(allOpaque(device));
}

void TestFrameBands::frameScaleDrawsGrowingFrame()
{
    QImage target(QSize(1000, 563), QImage::Format_RGB32);
    const QImage small = makeFrame(QSize(160, 90), QImage::Format_RGB32);
    {
        FrameScale scale;
        scale.start(target, small, DeviceRows());
        scale.finish();
        QVERIFY(!scale.copied());
    }
    QImage drawn(target.size(), QImage::Format_RGB32);
    {
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(drawn.rect(), small);
    }
    QVERIFY(difference(target, drawn).most <= 1);
}

QTEST_MAIN(TestFrameBands)
#include "tst_framebands.moc"
