// Scrolling the conversation view: frames at 100 and at 10,000 messages, and
// the frame after an older slice arrives. Run on the X server of the test
// command at GUI scale 1 with a 1000x700 main window.

#include "tests/gui/chatview/chatviewrig.h"

#include "base/history/historiesmanager.h"
#include "base/history/historybase.h"
#include "net/timings.h"
#include "tests/gui/chatview/benchapp.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using chatviewtest::Rig;
using crv::base::History;

namespace {

// Each frame moves a third of a viewport, so 300 of them cover up to 100 viewport heights in one
// run.
constexpr int kFrames = 300;

struct Figures {
    double median = 0;
    double p95 = 0;
};

// Takes the samples by value, so sorting leaves the caller's order alone. No samples give zeros,
// which the ratios below test for before dividing.
Figures figuresOf(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    Figures f;
    if (samples.empty())
        return f;
    f.median = samples[samples.size() / 2];
    // The index is rounded down: five samples give 4.75, so index 4, the largest; 300 samples give
    // index 285.
    f.p95 = samples[std::min(samples.size() - 1, size_t(samples.size() * 0.95))];
    return f;
}

// A timeout is only reported on stderr and the run goes on, so figures printed after such a line
// may come from a view that was not ready.
template <typename Condition>
void waitFor(const char* what, Condition condition)
{
    if (!QTest::qWaitFor(condition, 10000))
        std::fprintf(stderr, "timed out waiting for %s\n", what);
}

// One frame: a third of a viewport upwards, then a synchronous repaint.
double frame(Rig& rig)
{
    QWidget* viewport = rig.view()->messageList()->viewport();
    QElapsedTimer timer;
    timer.start();
    // The scroll bar stops at its minimum, so the last step before the top can be shorter than a
    // third of a viewport.
    rig.bar()->setValue(rig.bar()->value() - rig.viewportHeight() / 3);
    viewport->repaint();
    return double(timer.nsecsElapsed()) / 1e6;
}

// All `count` messages in the model and laid out, the list at the bottom.
History* openFull(Rig& rig, int count)
{
    // The server holds nothing for this new user; the whole history is built here.
    crv::base::RVPeerData* peer = rig.friendWith(0);
    History* history = rig.historyOf(peer);
    const qint32 peerId = qint32(peer->peerId().id);
    // Pages go in newest first, because each one is put in front of those already there. For 100
    // messages they are 100 to 61, 60 to 21 and 20 to 1.
    for (int top = count; top >= 1; top -= 40) {
        QList<QSharedPointer<tl::TLMessage>> page;
        for (int id = top; id > std::max(0, top - 40); --id)
            page.append(chatviewtest::mixRecord(peerId, id));
        history->prependTlMessages(page);
    }
    history->setTopLoaded(1);
    history->setBottomLoaded(1);
    history->setLoaded();
    rig.open(peer);
    waitFor("open", [&rig, history] { return rig.view()->history() == history; });
    waitFor("animation", [&rig] {
        return rig.view()->isAnimationStopped() && rig.mainScreen()->isAnimationStopped();
    });
    // The viewport's width is read once the view is at rest, and the content takes its size from
    // the new layout before the bar's maximum is used.
    history->resizeToWidth(rig.view()->messageList()->viewport()->width());
    rig.content()->updateSize();
    QTest::qWait(200);
    rig.bar()->setValue(rig.bar()->maximum());
    return history;
}

Figures scrollRun(Rig& rig, int count)
{
    openFull(rig, count);
    std::vector<double> samples;
    for (int i = 0; i < kFrames; ++i) {
        // The jump back to the bottom happens outside the timer in frame().
        if (rig.bar()->value() == 0)
            rig.bar()->setValue(rig.bar()->maximum());
        samples.push_back(frame(rig));
    }
    return figuresOf(samples);
}

// The limits are only printed: the exit code is 1 when the rig does not start and 0 otherwise.
int run()
{
    crv::net::connectionTimings().floodPause = 20;
    Rig rig;
    QString reason;
    if (!rig.startAll(&reason)) {
        std::fprintf(stderr, "rig: %s\n", qPrintable(reason));
        return 1;
    }
    rig.window()->resize(1000, 700);
    QTest::qWait(300);
    const Figures small = scrollRun(rig, 100);
    const Figures large = scrollRun(rig, 10000);
    std::printf("frames at 100: median %.3f ms, p95 %.3f ms\n", small.median, small.p95);
    std::printf("frames at 10000: median %.3f ms, p95 %.3f ms\n", large.median, large.p95);
    std::printf("ratio median %.3f (limit 1.2), ratio p95 %.3f (limit 1.2)\n",
                small.median > 0 ? large.median / small.median : 0.0,
                small.p95 > 0 ? large.p95 / small.p95 : 0.0);

    // 40 loaded, the server holds the rest: the frame right after the first
    // older slice, in five conversations; each figure is the median.
    std::vector<double> afters;
    std::vector<double> layouts;
    std::vector<double> medians;
    std::vector<double> ratios;
    // Each pass takes a new user, so the older slice really has to be fetched again.
    for (int run = 0; run < 5; ++run) {
        crv::base::RVPeerData* peer = rig.friendWith(400);
        History* history = rig.historyOf(peer);
        rig.open(peer);
        waitFor("settle", [&rig, history] { return rig.settle(history); });
        std::vector<double> idle;
        // Stops near the top, leaving the jump to 0 below to reach it.
        for (int i = 0; i < 30 && rig.bar()->value() > rig.viewportHeight(); ++i)
            idle.push_back(frame(rig));
        const double median = figuresOf(idle).median;
        // Read before the jump, since a lower minimum id is the sign that older messages came in.
        const qint32 first = history->minLoadedId();
        rig.bar()->setValue(0);
        waitFor("slice", [history, first] { return history->minLoadedId() < first; });
        QElapsedTimer timer;
        timer.start();
        // Work still posted when the slice is in counts towards this frame.
        QCoreApplication::sendPostedEvents();
        const double after = double(timer.nsecsElapsed()) / 1e6 + frame(rig);
        QElapsedTimer layout;
        layout.start();
        // Measured after the frame, so this extra layout does not add to it.
        history->blocks().first()->layout(history->width());
        const double layoutMs = double(layout.nsecsElapsed()) / 1e6;
        afters.push_back(after);
        layouts.push_back(layoutMs);
        medians.push_back(median);
        // With a frame of 9 ms, a layout of 4 ms and a median of 3 ms the ratio is 9 / 7, about
        // 1.286.
        ratios.push_back((layoutMs + median) > 0 ? after / (layoutMs + median) : 0.0);
    }
    // The ratio is the median of the five ratios, so it can differ from the quotient of the
    // medians printed beside it.
    std::printf(
        "frame after a 40-message slice %.3f ms; layout %.3f ms + median %.3f ms; "
        "ratio %.3f (limit 1.5), medians of 5 conversations\n",
        figuresOf(afters).median, figuresOf(layouts).median, figuresOf(medians).median,
        figuresOf(ratios).median);
    std::printf("note: under 16 ms per frame at 10000: %s\n", large.p95 < 16.0 ? "yes" : "no");
    rig.stopAll();
    return 0;
}

}  // namespace

// The rig needs the application object, so it is created inside run, which runInApp calls once
// that object exists.
int main(int, char** argv)
{
    return chatviewbench::runInApp(argv[0], run);
}
