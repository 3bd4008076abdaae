// Painting the visible 600 px of a tile layout of 10,000 tiles against the
// same rectangle of a layout of 100 tiles. Prints both times per paint and
// their ratio; exits with 1 when the large layout takes more than 1.2 times
// as long.

#include "tests/gui/support/guitest.h"

#include "gui/widgets/tilelayout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int kWidth = 600;
constexpr int kVisibleHeight = 600;
constexpr int kPaints = 400;
constexpr int kRounds = 9;

class BenchTile : public crv::gui::TileLayoutItem {
public:
    BenchTile(crv::gui::TileLayout* layout, int w, int h) : TileLayoutItem(layout, w, h, false) {}
    void draw(QPainter& painter) override { painter.fillRect(rect(), QColor(40, 90, 160)); }
};

std::unique_ptr<crv::gui::TileLayout> makeLayout(int tiles)
{
    auto layout = std::make_unique<crv::gui::TileLayout>(100);
    layout->setWidth(kWidth, false);
    for (int i = 0; i < tiles; ++i) {
        // Landscape and portrait tiles in turn, so rows hold two to four.
        const bool wide = i % 3 != 1;
        layout->addItem(quint64(i + 1),
                        new BenchTile(layout.get(), wide ? 400 : 300, wide ? 300 : 400));
    }
    layout->relayout();
    return layout;
}

// Median time of one paint of the visible rectangle at the layout's top.
double paintTime(crv::gui::TileLayout& layout, QImage& target)
{
    layout.setVisibleRect(QRect(0, 0, kWidth, kVisibleHeight));
    double best[kRounds];
    for (double& round : best) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kPaints; ++i) {
            QPainter painter(&target);
            painter.setClipRect(layout.visibleRect());
            layout.paint(painter);
        }
        round = double(timer.nsecsElapsed()) / kPaints;
    }
    std::sort(best, best + kRounds);
    return best[kRounds / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    guitest::initStyle();
    QImage target(kWidth, kVisibleHeight, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);

    auto small = makeLayout(100);
    auto large = makeLayout(10000);
    // Warm up both.
    paintTime(*small, target);
    paintTime(*large, target);
    const double smallNs = paintTime(*small, target);
    const double largeNs = paintTime(*large, target);
    const double ratio = largeNs / smallNs;
    std::printf("100 tiles: %.1f us per paint\n", smallNs / 1000.0);
    std::printf("10000 tiles: %.1f us per paint\n", largeNs / 1000.0);
    std::printf("ratio: %.3f (limit 1.2)\n", ratio);
    small->clear();
    large->clear();
    return ratio <= 1.2 ? 0 : 1;
}
