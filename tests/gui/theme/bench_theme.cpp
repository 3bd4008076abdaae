// Colours and fonts are made inside paint events: a cached colour or font
// variant must cost at most half of building the Qt objects it stands for.
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPen>

#include <cstdio>
#include <functional>
#include <vector>

#include "gui/theme/color.h"
#include "gui/theme/font.h"
#include "gui/theme/style.h"
#include "tests/tl/core/benchutil.h"

namespace {

constexpr int kRepetitions = 9;
constexpr int kIterations = 200000;

volatile quintptr sink = 0;

// The median time of one iteration over several repetitions, in nanoseconds.
double medianNs(const std::function<void(int)>& body)
{
    std::vector<double> times;
    for (int r = 0; r < kRepetitions; ++r) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kIterations; ++i)
            body(i);
        times.push_back(double(timer.nsecsElapsed()) / kIterations);
    }
    return bench::median(times);
}

bool report(const char* what, double fast, double slow, double target)
{
    const double ratio = fast / slow;
    const bool ok = ratio <= target;
    std::printf("%-58s %8.1f ns vs %8.1f ns  ratio %.3f  target <= %.2f  %s\n", what, fast, slow,
                ratio, target, ok ? "ok" : "MISSED");
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    crv::gui::style.load();  // a palette's worth of colours in the cache

    // Colours of the palette, cycled so that the look-ups walk the cache.
    const int colors[][4] = {{46, 125, 106, 255},  {220, 239, 230, 255}, {242, 242, 242, 255},
                             {0, 0, 0, 48},        {53, 140, 212, 64},   {255, 110, 110, 255},
                             {119, 133, 144, 255}, {48, 54, 62, 200}};
    const auto pick = [&colors](int i) -> const int* { return colors[i & 7]; };

    const double cached = medianNs([&](int i) {
        const int* c = pick(i);
        const crv::gui::Color color(c[0], c[1], c[2], c[3]);
        const QPen& pen = color;
        sink = sink + quintptr(&pen);
    });
    const double built = medianNs([&](int i) {
        const int* c = pick(i);
        const QColor color(c[0], c[1], c[2], c[3]);
        const QPen pen(color);
        const QBrush brush(color, Qt::SolidPattern);
        sink = sink + quintptr(pen.style()) + quintptr(brush.style());
    });

    const crv::gui::Font base(13, 0, 0);
    (void)base.bold();
    const double variant = medianNs([&](int i) {
        const crv::gui::Font f = (i & 1) ? base.bold() : base.bold(false);
        sink = sink + quintptr(f.data());
    });
    const double lookup = medianNs([&](int i) {
        const crv::gui::Font f(13, (i & 1) ? crv::gui::Font::Bold : 0, 0);
        sink = sink + quintptr(f.data());
    });
    const double qtFont = medianNs([&](int i) {
        QFont font(QStringLiteral("Open Sans"));
        font.setPixelSize(13);
        font.setWeight((i & 1) ? QFont::Bold : QFont::Normal);
        const QFontMetrics metrics(font);
        sink = sink + quintptr(metrics.fontDpi());
    });

    bool ok = true;
    ok &= report("Color(r, g, b, a) cached vs QColor + QPen + QBrush", cached, built, 0.5);
    ok &= report("Font variant (bold) vs QFont + QFontMetrics", variant, qtFont, 0.5);
    ok &= report("Font(size, flags, family) cached vs QFont + QFontMetrics", lookup, qtFont, 0.5);
    return ok ? 0 : 1;
}
