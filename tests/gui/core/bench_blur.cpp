// Same-run cost ratio of blurImage on a 1920x1080 RGB32 picture against the
// direct per-channel weighted sums (target: at most 0.5x).
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRandomGenerator>

#include <cstdio>
#include <cstring>
#include <vector>

#include "blurreference.h"
#include "gui/core/images.h"
#include "tests/tl/core/benchutil.h"

namespace {

QImage randomPicture(int w, int h)
{
    // The fixed seed gives the same picture in every run. Each pixel's top byte is set to 255, and
    // the reference blur keeps it, as 255 * 16 / 16 = 255.
    QRandomGenerator generator(7);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = generator.generate() | 0xff000000u;
    }
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QImage picture = randomPicture(1920, 1080);
    const QImage fast = crv::gui::blurImage(picture);
    const QImage direct = referenceBlur(picture);
    // Equal output is required before any timing, as a fast but different blur would be no result.
    // The row length is written out as 1920 * 4 bytes and must follow the picture's width.
    for (int y = 0; y < picture.height(); ++y)
        if (std::memcmp(fast.constScanLine(y), direct.constScanLine(y), 1920 * 4) != 0) {
            std::printf("blurImage differs from the direct sums in row %d\n", y);
            return 2;
        }

    std::vector<double> measured, baseline;
    volatile quint32 sink = 0;
    // Both blurs run in each round, so a change in machine load touches both, and the medians drop
    // single slow rounds.
    for (int r = 0; r < 7; ++r) {
        QElapsedTimer timer;
        timer.start();
        const QImage b = referenceBlur(picture);
        baseline.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.start();
        const QImage a = crv::gui::blurImage(picture);
        measured.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Reading pixels into a volatile keeps both results in use, so the work can't be optimised
        // away.
        sink = sink + (a.pixel(5, 5) ^ b.pixel(6, 6));
    }
    const double a = bench::median(measured);
    const double b = bench::median(baseline);
    const double ratio = a / b;
    std::printf("blurImage 1920x1080: %.2f ms, direct sums: %.2f ms, ratio %.3f (target <= 0.5)\n",
                a, b, ratio);
    // The exit code tells the failures apart: 1 is too slow, 2 is a wrong picture.
    return ratio <= 0.5 ? 0 : 1;
}
