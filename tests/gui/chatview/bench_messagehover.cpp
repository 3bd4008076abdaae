// The hover refresh of the message list on every mouse move: its time over a
// 100-message and over a 10,000-message history in the same run, on the X
// server of the test command at GUI scale 1 with a 1000x700 main window.

#include "tests/gui/chatview/chatviewrig.h"

#include "tests/gui/chatview/benchapp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>
#include <vector>

using chatviewtest::Rig;
using crv::base::History;

namespace {

constexpr int kMoves = 3000;
constexpr int kPageSize = 50;

double medianOf(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// A conversation of `count` messages, all in the model and laid out, shown
// scrolled to its middle.
bool showHistory(Rig& rig, int count)
{
    crv::base::RVPeerData* peer = rig.friendWith(0);
    History* history = rig.historyOf(peer);
    const qint32 user = qint32(peer->peerId().id);
    for (int newest = count; newest > 0; newest -= kPageSize) {
        QList<QSharedPointer<tl::TLMessage>> page;
        for (int id = newest; id > std::max(0, newest - kPageSize); --id)
            page.append(chatviewtest::mixRecord(user, id));
        history->prependTlMessages(page);
    }
    history->setTopLoaded(1);
    history->setBottomLoaded(1);
    history->setLoaded();
    rig.open(peer);
    const bool shown = QTest::qWaitFor(
        [&rig, history] {
            return rig.view()->history() == history && rig.view()->isAnimationStopped() &&
                   rig.mainScreen()->isAnimationStopped();
        },
        10000);
    if (!shown)
        return false;
    history->resizeToWidth(rig.view()->messageList()->viewport()->width());
    rig.content()->updateSize();
    QTest::qWait(200);
    rig.bar()->setValue(rig.bar()->maximum() / 2);
    QTest::qWait(100);
    return true;
}

// Milliseconds per mouse move across the viewport, the median of kMoves.
double hoverRun(Rig& rig, int count)
{
    if (!showHistory(rig, count)) {
        std::fprintf(stderr, "the %d-message history did not show\n", count);
        return 0;
    }
    crv::gui::HistoryContent* content = rig.content();
    const int top = rig.bar()->value();
    const int height = rig.viewportHeight();
    const int width = content->width();
    std::vector<double> samples;
    samples.reserve(kMoves);
    for (int i = 0; i < kMoves; ++i) {
        // A zigzag over the visible part, crossing items, text and margins.
        const QPoint point((i * 37) % std::max(1, width), top + (i * 53) % std::max(1, height));
        QMouseEvent event(QEvent::MouseMove, QPointF(point), QPointF(content->mapToGlobal(point)),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QElapsedTimer timer;
        timer.start();
        QApplication::sendEvent(content, &event);
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return medianOf(samples);
}

int run()
{
    Rig rig;
    QString reason;
    if (!rig.startAll(&reason)) {
        std::fprintf(stderr, "rig: %s\n", qPrintable(reason));
        return 1;
    }
    rig.window()->resize(1000, 700);
    QTest::qWait(300);
    const double small = hoverRun(rig, 100);
    const double large = hoverRun(rig, 10000);
    std::printf("hover refresh per mouse move at 100: median %.4f ms\n", small);
    std::printf("hover refresh per mouse move at 10000: median %.4f ms\n", large);
    std::printf("ratio %.3f (limit 1.2)\n", small > 0 ? large / small : 0.0);
    rig.stopAll();
    return 0;
}

}  // namespace

int main(int, char** argv)
{
    return chatviewbench::runInApp(argv[0], run);
}
