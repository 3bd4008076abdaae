// Scrolling the shared-media overview: one frame over 50 and over 1,000
// photo tiles in the same run. Tiles out of view are not touched, so the
// larger list should take at most 1.2 times as long per frame. Run on the X
// server of the test command at GUI scale 1.

#include "tests/gui/chatview/benchapp.h"
#include "tests/gui/profiles/panelrig.h"

#include "base/history/history.h"
#include "gui/widgets/scrollarea.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"

#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kFrames = 300;
constexpr qint32 kStart = 1700035200;

QSharedPointer<tl::TLMessage> photoMessage(qint32 peer, qint32 id, qint64 photo)
{
    using msgrig::TLBool;
    using msgrig::TLint;
    const tl::TL_message message(
        TLBool(false), TLBool(false), TLBool(false), TLBool(false), TLint(id),
        msgrig::senderOf(peer), msgrig::userPeer(chatviewtest::selfId), TLint(kStart + id * 600),
        msgrig::richText(QString()),
        QSharedPointer<tl::TL_messageMediaPhoto>::create(msgrig::photoOf(photo)), TLint(0),
        QSharedPointer<tl::reactions::TL_messageReactions>::create());
    return msgrig::decoded<tl::TLMessage>(message);
}

double median(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// One overview of `count` photo tiles in its own scroll area.
struct Overview {
    Overview(paneltest::Rig& rig, int count, const QPoint& at)
        : area(nullptr, crv::gui::ScrollArea::ScrollBarOnHoverOnly)
    {
        static qint64 nextPhoto = 900000;
        crv::base::RVUser* user = rig.person();
        crv::base::History* history = rig.historyOf(user);
        QList<QSharedPointer<tl::TLMessage>> messages;
        for (int id = 1; id <= count; ++id)
            messages.append(photoMessage(qint32(user->id()), id, nextPhoto++));
        history->prependTlMessages(messages);
        history->setMediaLoaded(0, true);
        area.setGeometry(QRect(at, QSize(800, 600)));
        area.show();
        if (!QTest::qWaitForWindowExposed(&area))
            std::fprintf(stderr, "the scroll area was not exposed\n");
        auto* content = new crv::gui::MediaOverviewContent(nullptr, &area, rig.context());
        area.setWidget(content);
        content->show();
        content->load(history, 0);
    }
    QScrollBar* bar() const { return area.verticalScrollBar(); }
    // One scroll step within `range`, back to the top past its end, and a
    // synchronous repaint.
    void frame(int step, int range)
    {
        bar()->setValue(bar()->value() + step > range ? 0 : bar()->value() + step);
        area.viewport()->repaint();
    }

    crv::gui::ScrollArea area;
};

int run()
{
    paneltest::Rig rig;
    QString reason;
    if (!rig.startPanel(&reason)) {
        std::fprintf(stderr, "rig: %s\n", qPrintable(reason));
        return 1;
    }
    double small = 0;
    double large = 0;
    {
        Overview fifty(rig, 50, QPoint(0, 0));
        // Side by side, neither covering the other.
        Overview thousand(rig, 1000, QPoint(900, 0));
        const int step = fifty.area.height() / 3;
        // The same stretch of both lists, so that only the tiles out of view
        // differ; a first untimed pass loads its pictures.
        const int range = std::min({fifty.bar()->maximum(), thousand.bar()->maximum(), 20 * step});
        for (int i = 0; i <= range / step; ++i) {
            fifty.frame(step, range);
            thousand.frame(step, range);
        }
        // The frames of the two lists alternate, so that both see the same
        // load of the machine.
        std::vector<double> fiftySamples;
        std::vector<double> thousandSamples;
        QElapsedTimer timer;
        for (int i = 0; i < kFrames; ++i) {
            timer.start();
            fifty.frame(step, range);
            fiftySamples.push_back(double(timer.nsecsElapsed()) / 1e6);
            timer.start();
            thousand.frame(step, range);
            thousandSamples.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        small = median(fiftySamples);
        large = median(thousandSamples);
        std::printf("scrolled range %d px in steps of %d px\n", range, step);
    }
    std::printf("frames over 50 tiles: median %.3f ms\n", small);
    std::printf("frames over 1000 tiles: median %.3f ms\n", large);
    std::printf("ratio %.3f (limit 1.2)\n", small > 0 ? large / small : 0.0);
    rig.stopPanel();
    return 0;
}

}  // namespace

int main(int, char** argv)
{
    return chatviewbench::runInApp(argv[0], run);
}
