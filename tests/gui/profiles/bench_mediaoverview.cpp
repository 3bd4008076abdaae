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

// The median of one scroll step and a synchronous repaint over `count` tiles.
double scrollRun(paneltest::Rig& rig, int count)
{
    static qint64 nextPhoto = 900000;
    crv::base::RVUser* user = rig.person();
    crv::base::History* history = rig.historyOf(user);
    QList<QSharedPointer<tl::TLMessage>> messages;
    for (int id = 1; id <= count; ++id)
        messages.append(photoMessage(qint32(user->id()), id, nextPhoto++));
    history->prependTlMessages(messages);
    history->setMediaLoaded(0, true);
    crv::gui::ScrollArea area(nullptr, crv::gui::ScrollArea::ScrollBarOnHoverOnly);
    area.resize(800, 600);
    area.show();
    if (!QTest::qWaitForWindowExposed(&area))
        std::fprintf(stderr, "the scroll area was not exposed\n");
    auto* content = new crv::gui::MediaOverviewContent(nullptr, &area, rig.context());
    area.setWidget(content);
    content->show();
    content->load(history, 0);
    QScrollBar* bar = area.verticalScrollBar();
    const int step = area.height() / 3;
    // The same stretch of the list in both runs, so that only the tiles out
    // of view differ; a first untimed pass loads its pictures.
    const int range = std::min(bar->maximum(), 20 * step);
    const auto next = [bar, step, range] {
        bar->setValue(bar->value() + step > range ? 0 : bar->value() + step);
    };
    for (int i = 0; i <= range / step; ++i) {
        next();
        area.viewport()->repaint();
    }
    std::vector<double> samples;
    for (int i = 0; i < kFrames; ++i) {
        QElapsedTimer timer;
        timer.start();
        next();
        area.viewport()->repaint();
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(samples);
}

int run()
{
    paneltest::Rig rig;
    QString reason;
    if (!rig.startPanel(&reason)) {
        std::fprintf(stderr, "rig: %s\n", qPrintable(reason));
        return 1;
    }
    const double small = scrollRun(rig, 50);
    const double large = scrollRun(rig, 1000);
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
