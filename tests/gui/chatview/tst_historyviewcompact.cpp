// The conversation view in a narrow main window (layout mode 1): the view
// and its message list are created hidden, and the list stays hidden while
// the view fades or slides in, yet the history is laid out for the list's
// real width.

#include "tests/gui/chatview/chatviewrig.h"

#include "app/core/appservices.h"
#include "base/history/historymessage.h"
#include "gui/chatview/historytitlebar.h"
#include "gui/lists/modelusers.h"
#include "tests/gui/support/guitest.h"

using chatviewtest::kWait;
using chatviewtest::Rig;
using crv::base::History;
using crv::base::HistoryBaseMessage;
using crv::gui::HistoryView;

class TestHistoryViewCompact : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        crv::registerContextModels();
        QString reason;
        QVERIFY2(rig_.startAll(&reason), qPrintable(reason));
        rig_.window()->showNormal();
        rig_.window()->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(crv::AppServices::instance()->isInForeground(), kWait);
    }
    void cleanupTestCase()
    {
        rig_.stopAll();
        crv::unregisterContextModels();
    }

    void firstOpenFillsTheView();
    void backThenPushedGetsUnreadBar_data();
    void backThenPushedGetsUnreadBar();

private:
    Rig rig_;
};

namespace {

// Records, when the view's message list is first shown with a history, the
// width the history is laid out for and the list's own width: what the
// first frame of the list paints.
class ShowProbe : public QObject {
public:
    int historyWidth = -1;
    int listWidth = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || historyWidth != -1)
            return false;
        auto* list = qobject_cast<crv::gui::ScrollArea*>(watched);
        auto* view = list ? qobject_cast<HistoryView*>(list->parentWidget()) : nullptr;
        if (view && view->messageList() == list && view->history()) {
            historyWidth = view->history()->width();
            listWidth = list->width();
        }
        return false;
    }
};

}  // namespace

// A window made narrow before any conversation is opened: the first
// conversation is laid out for the full width of its message list from its
// first frame on, and its bubbles are not cut at the width the hidden list
// had.
void TestHistoryViewCompact::firstOpenFillsTheView()
{
    QVERIFY2(!rig_.mainScreen()->existingView(HistoryView::kViewId),
             "the view must not exist before the first open");
    rig_.window()->resize(640, 700);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->layoutMode(), 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(rig_.mainScreen()->isAnimationStopped(), kWait);

    // The whole conversation is in the model already, as for the chats a
    // session starts with.
    crv::base::RVPeerData* peer = rig_.friendWith(40);
    History* history = rig_.historyOf(peer);
    QList<QSharedPointer<tl::TLMessage>> older;
    for (qint32 id = 39; id >= 1; --id)
        older.append(chatviewtest::mixRecord(qint32(peer->peerId().id), id));
    history->prependTlMessages(older);
    history->setTopLoaded(1);

    ShowProbe probe;
    qApp->installEventFilter(&probe);
    rig_.open(peer);
    QTRY_VERIFY_WITH_TIMEOUT(probe.historyWidth != -1, kWait);
    qApp->removeEventFilter(&probe);
    // Wider than the list ever is before it is shown.
    QVERIFY(probe.listWidth > 400);
    QCOMPARE(probe.historyWidth, probe.listWidth);

    QVERIFY(rig_.settle(history));
    HistoryView* view = rig_.view();
    crv::gui::ScrollArea* list = view->messageList();
    QVERIFY(list->isVisible());
    QCOMPARE(list->viewport()->width(), list->width());
    QCOMPARE(history->width(), list->viewport()->width());
    QCOMPARE(rig_.content()->width(), list->viewport()->width());
    // The newest outgoing message sits at the list's right edge, not in a
    // strip at its left.
    HistoryBaseMessage* newest =
        rig_.model()->message(crv::base::MessageKey{history->peerId(), 39});
    QVERIFY(newest && newest->block() && newest->isOwnSide());
    QVERIFY2(newest->bubbleRect().right() > list->width() / 2,
             qPrintable(QString::number(newest->bubbleRect().right())));
    QVERIFY(!guitest::saveScreenshot(rig_.window(), QStringLiteral("historyview-compact-first"))
                 .isEmpty());

    // The list is hidden while the view fades or slides in; a resize then
    // lays the history out for the list's new width, not for the width its
    // hidden viewport still has.
    const int before = list->width();
    list->hide();
    rig_.window()->resize(680, 700);
    QTRY_COMPARE_WITH_TIMEOUT(list->width(), before + 40, kWait);
    QCOMPARE(history->width(), list->width());
    list->show();
    QCOMPARE(history->width(), list->viewport()->width());
}

void TestHistoryViewCompact::backThenPushedGetsUnreadBar_data()
{
    QTest::addColumn<qint32>("pushed");
    QTest::newRow("one") << 1;
    QTest::newRow("more than a viewport") << 30;
}

// A long conversation read to its bottom, the back arrow to the list, then
// messages arrive in another conversation listed as read: opening it from
// the list shows the hidden view again, and the unread bar stays on the
// first new message; nothing below the viewport counts as read.
void TestHistoryViewCompact::backThenPushedGetsUnreadBar()
{
    QFETCH(qint32, pushed);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->layoutMode(), 1, kWait);
    QVERIFY(rig_.openAndSettle(rig_.friendWith(200)));
    QVERIFY(rig_.bar()->value() > 0);
    QCOMPARE(rig_.bar()->value(), rig_.bar()->maximum());
    emit rig_.view()->titleBar()->backClicked();
    QTRY_COMPARE_WITH_TIMEOUT(rig_.mainScreen()->currentView(), 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(rig_.mainScreen()->isAnimationStopped(), kWait);
    QVERIFY(!rig_.view()->isVisible());

    crv::base::RVPeerData* peer = rig_.friendWith(5);
    History* history = rig_.historyOf(peer);
    for (qint32 id = 6; id <= 5 + pushed; ++id)
        rig_.push(peer, id);
    QTRY_COMPARE_WITH_TIMEOUT(history->unreadCount(), pushed, kWait);
    QVERIFY(rig_.openAndSettle(peer));
    QCOMPARE(rig_.mainScreen()->currentView(), 2);
    rig_.checkUnreadBarKept(history, pushed);
}

int main(int argc, char** argv)
{
    return chatviewtest::runWithWindowManager<TestHistoryViewCompact>(argc, argv);
}

#include "tst_historyviewcompact.moc"
