// Painting an active 1280 x 720 tile from a real renderer buffer, against
// baselines measured in the same run: unscaled against QPixmap::fromImage +
// drawPixmap, smooth-scaled to 640 x 360 against QImage::scaled + drawImage.
// Prints the medians and the ratios; exits non-zero over budget.

#include "gui/callscreens/videowidget.h"
#include "gui/theme/color.h"
#include "tests/gui/callscreens/videofeed.h"
#include "tests/gui/support/guitest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using callscreenstest::FrameFeed;
using callscreenstest::Picture;
using crv::gui::Color;
using crv::gui::VideoWidget;

namespace {

// Samples taken for each median. It must stay above zero, since medianMs indexes into the sorted
// samples without checking for an empty list.
constexpr int kRounds = 200;

// Times each call on its own and sorts the results, so a few slow rounds do not shift the outcome.
// With 200 samples it returns index 100, the upper of the two middle values, without averaging
// them.
double medianMs(const std::function<void()>& work)
{
    std::vector<double> samples;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// One tile case: the tile painted into `target`, and the baseline.
bool measure(const char* name, const QSize& tileSize, double budget,
             const std::function<void(QPainter&, const QImage&)>& baseline)
{
    FrameFeed feed(Picture{1280, 720, 0xFF0000, 0x0000FF}, 0);
    feed.sendFrame();
    VideoWidget tile(nullptr, VideoWidget::Local, Color(16, 16, 16, 255), Color(Qt::white));
    tile.setMaximumVideoSize(tileSize, false);
    tile.setIgnoreRendererSize(false);
    tile.setVideoDisabled(false);
    tile.setRenderer(feed.renderer());
    feed.sendFrame();
    // Events are processed while waiting, up to ten seconds. Both conditions matter: timing an
    // inactive tile, or one not yet at the size of the target pixmap, would compare different work
    // with the baseline.
    if (!QTest::qWaitFor(
            [&] { return tile.state() == VideoWidget::Active && tile.size() == tileSize; },
            10000)) {
        std::fprintf(stderr, "%s: the tile did not become active\n", name);
        return false;
    }
    QPixmap target(tileSize);
    const double painted =
        medianMs([&] { tile.render(&target, QPoint(), QRegion(), QWidget::DrawChildren); });

    const crv::voxalin::VideoRendererPtr renderer = feed.renderer();
    const double base = medianMs([&] {
        // The QImage below wraps the renderer's pixels without copying them, so the lock is held
        // until the painter has ended. Each row takes width * 4 bytes, 5120 for 1280 pixels.
        renderer->lock();
        const crv::voxalin::RendererFrameBuffer b = renderer->frameBuffer();
        const QImage image(b.pixels, b.width, b.height, b.width * 4, QImage::Format_RGB32);
        QPainter p(&target);
        baseline(p, image);
        p.end();
        renderer->unlock();
    });
    // Below 1 the tile is faster than the baseline: 1.5 ms against 2.0 ms gives 0.75, which passes
    // a budget of 0.80. A ratio equal to the budget passes too.
    const double ratio = painted / base;
    std::printf("%s: tile %.3f ms, baseline %.3f ms, ratio %.2f (budget %.2f)\n", name, painted,
                base, ratio, budget);
    return ratio <= budget;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    guitest::GuiTestSetup setup;
    guitest::initStyle();
    if (!callscreenstest::initializeLibrary())
        return 2;
    bool ok = measure(
        "unscaled 1280x720", QSize(1280, 720), 0.8,
        [](QPainter& p, const QImage& image) { p.drawPixmap(0, 0, QPixmap::fromImage(image)); });
    // The call stands left of && so that the second case is measured and printed even when the
    // first failed.
    ok = measure("scaled to 640x360", QSize(640, 360), 1.2,
                 [](QPainter& p, const QImage& image) {
                     p.drawImage(0, 0,
                                 image.scaled(QSize(640, 360), Qt::KeepAspectRatio,
                                              Qt::SmoothTransformation));
                 }) &&
         ok;
    callscreenstest::cleanupLibrary();
    // 1 covers a tile that never became active as well as a missed budget; 2 above means the
    // library did not start.
    return ok ? 0 : 1;
}
