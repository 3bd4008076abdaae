// One animation tick over 1,000 running values of each kind, against a plain
// loop that computes the same linear easing and calls the same callbacks.
// Prints both times per tick and their ratio; exits with 1 when the tick
// takes more than twice the loop's time.

#include "tests/gui/support/guitest.h"

#include "gui/core/animation.h"
#include "gui/theme/color.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kValues = 1000;
constexpr int kTicks = 2000;
constexpr int kRounds = 20;

volatile qint64 sink = 0;

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    guitest::FakeAnimationClock clock;

    std::vector<std::unique_ptr<crv::AnimatedValue<int>>> numbers;
    std::vector<std::unique_ptr<crv::AnimatedColor>> colors;
    qint64 seen = 0;
    for (int i = 0; i < kValues; ++i) {
        numbers.push_back(std::make_unique<crv::AnimatedValue<int>>(crv::easeLinear, [] {}));
        auto* n = numbers.back().get();
        n->setCallback([&seen, n] { seen += n->value(); });
        colors.push_back(std::make_unique<crv::AnimatedColor>(crv::easeLinear));
        auto* c = colors.back().get();
        c->setCallback([&seen, c] { seen += c->channels()[0]; });
    }

    double best = 1e300;
    double bestBase = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        // Long animations that change on every 1 ms tick.
        for (int i = 0; i < kValues; ++i) {
            numbers[i]->start(0, 10000000, 100000000);
            colors[i]->start(crv::gui::Color(0, 0, 0, 255), crv::gui::Color(255, 255, 255, 255),
                             10000);
        }
        clock.advance(0);

        QElapsedTimer timer;
        timer.start();
        for (int t = 0; t < kTicks; ++t) {
            clock.skip(1);
            crv::AnimationManager::instance()->onTimer();
        }
        best = std::min(best, double(timer.nsecsElapsed()) / kTicks);

        // The same work without the framework: easing and callbacks only.
        std::vector<int> values(kValues, 0);
        std::vector<std::array<qint16, 4>> channels(kValues, {0, 0, 0, 255});
        std::vector<std::function<void()>> callbacks;
        callbacks.reserve(2 * kValues);
        for (int i = 0; i < kValues; ++i) {
            callbacks.emplace_back([&seen, &values, i] { seen += values[i]; });
            callbacks.emplace_back([&seen, &channels, i] { seen += channels[i][0]; });
        }
        // Each value keeps its own start and duration, as the framework's do.
        std::vector<qint64> starts(2 * kValues, 0);
        std::vector<qint64> durations(2 * kValues, 0);
        for (int i = 0; i < kValues; ++i) {
            durations[2 * i] = 100000000;
            durations[2 * i + 1] = 10000;
        }
        timer.restart();
        for (int t = 0; t < kTicks; ++t) {
            const qint64 now = t + 1;
            for (int i = 0; i < kValues; ++i) {
                const float progressInt =
                    std::min(1.0f, float(now - starts[2 * i]) / float(durations[2 * i]));
                const float progressColor =
                    std::min(1.0f, float(now - starts[2 * i + 1]) / float(durations[2 * i + 1]));
                const int next = int(crv::easeLinear(0.0f, 10000000.0f, progressInt));
                if (next != values[i]) {
                    values[i] = next;
                    callbacks[2 * i]();
                }
                std::array<qint16, 4> c;
                for (int k = 0; k < 3; ++k)
                    c[k] = qint16(crv::easeLinear(0.0f, 255.0f, progressColor));
                c[3] = qint16(crv::easeLinear(255.0f, 0.0f, progressColor));
                if (c != channels[i]) {
                    channels[i] = c;
                    callbacks[2 * i + 1]();
                }
            }
        }
        bestBase = std::min(bestBase, double(timer.nsecsElapsed()) / kTicks);
        crv::AnimationManager::instance()->shutdown();
    }
    sink = seen;

    const double ratio = best / bestBase;
    std::printf("tick over %d + %d values: %.0f ns; direct loop: %.0f ns; ratio %.2f (limit 2)\n",
                kValues, kValues, best, bestBase, ratio);
    crv::AnimationManager::deleteInstance();
    return ratio <= 2.0 ? 0 : 1;
}
