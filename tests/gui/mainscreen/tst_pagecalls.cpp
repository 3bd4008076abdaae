// The calls page on the real facade's main screen after a sign-in: the three
// tabs over the scheduled and recent calls the loopback server pages in, the
// search over both lists, the row menu's decline and cancel with its
// question, the accept button and the row press.

#include "tests/gui/lists/callpagerig.h"
#include "tests/gui/mainscreen/pagerig.h"

#include "base/context/context.h"
#include "base/model/peerdata.h"
#include "calls/callscontroller.h"
#include "gui/callmeetingdialogs/calluserpickers.h"
#include "gui/callmeetingdialogs/createscheduledcalldialog.h"
#include "gui/lists/callmodels.h"
#include "gui/lists/scheduledcalldelegate.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/mainscreen/pagecalls.h"
#include "gui/profiles/userslist.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/segmentedbutton.h"
#include "tests/gui/support/guitest.h"

#include <memory>

using crv::gui::PageCalls;
using windowstest::kWait;
namespace sc = tl::calls::scheduled;
namespace rc = tl::calls::recent;

namespace {

// The server hands out kInvitation as a scheduled call request and the other two as scheduled
// calls. The Invitations tab is therefore expected to list 11, and Upcoming 12 then 13, which is
// also the order of their times.
constexpr qint64 kInvitation = 11;
constexpr qint64 kAgreed = 12;
constexpr qint64 kOther = 13;

// Records the conversations the page opens, while registered.
class HistoryRecorder : public crv::UiFacade {
public:
    void activateMainWindow() override {}
    void showPeerHistory(crv::base::RVPeerData* peer) override { opened.append(peer); }
    // The peers are kept as bare pointers and not owned, so read them while the signed-in rig is
    // still running.
    QList<crv::base::RVPeerData*> opened;
};

}  // namespace

// All tests share one signed-in session and one page, and run in the order they are declared. The
// server's answers are fixed once in initTestCase(), while its record of requests grows over the
// whole run, so a test compares counts with one it took itself instead of with a fixed number.
class TestPageCalls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The members are registered before the rig signs in and unregistered only after it has
        // stopped; cleanupTestCase() mirrors this order.
        crv::calls::registerContextMembers();
        QString reason;
        QVERIFY2(rig_.startSignedIn(&reason), qPrintable(reason));
        // The answers are set before showPage(), so whatever the page requests when it opens
        // already finds them.
        answer(
            sc::TLPGetScheduledCallsRequests::kTypeId,
            callpage::scheduledPage({{kInvitation, callpage::kAlice, "Review", 1800000300}}, true));
        answer(sc::TLPGetScheduledCalls::kTypeId,
               callpage::scheduledPage({{kAgreed, callpage::kBob, "Planning", 1800000100},
                                        {kOther, callpage::kCarol, "Retro", 1800000200}},
                                       true));
        callpage::RecentEntry recent;
        recent.id = 21;
        recent.user = callpage::kCarol;
        answer(rc::TLPGetRecentCalls::kTypeId, callpage::recentPage({recent}, true));
        page_ = rig_.showPage();
        QVERIFY(page_);
        QCOMPARE(page_->pageId(), 3);
        QCOMPARE(page_->listView()->emptyText(), QStringLiteral("No calls found"));
        QCOMPARE(page_->pageActions().first().text, QStringLiteral("Schedule a call"));
        QTRY_COMPARE_WITH_TIMEOUT(ids(), (QList<quint64>{kAgreed, kOther}), kWait);
        guitest::saveScreenshot(rig_.window(), QStringLiteral("pagecalls"));
    }
    void cleanupTestCase()
    {
        rig_.stopAll();
        crv::calls::unregisterContextMembers();
    }
    // Runs after every test and every data row. It closes what a test left open and goes back to
    // an unfiltered Upcoming tab, which cancelAsksFirst() relies on because it selects no tab
    // itself. The overlay check comes first: if it fails, the function returns and the other two
    // resets are skipped.
    void cleanup()
    {
        QVERIFY(rig_.clearOverlay());
        page_->onSearchCleared();
        page_->setCurrentTab(PageCalls::Upcoming);
    }

    void tabs_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<quint64>>("expected");
        QTest::newRow("upcoming") << 0 << QString() << QList<quint64>{kAgreed, kOther};
        QTest::newRow("previous") << 1 << QString() << QList<quint64>{21};
        QTest::newRow("invitations") << 2 << QString() << QList<quint64>{kInvitation};
        // "car" occurs in neither "Planning" nor "Retro", so the hit on 13 has to come from the
        // call's user, kCarol. Call 21 has the same user, and the only invitation is from kAlice,
        // so that tab ends up empty.
        QTest::newRow("upcoming, query") << 0 << QStringLiteral("car") << QList<quint64>{kOther};
        QTest::newRow("previous, query") << 1 << QStringLiteral("car") << QList<quint64>{21};
        QTest::newRow("invitations, query") << 2 << QStringLiteral("car") << QList<quint64>{};
    }
    void tabs()
    {
        QFETCH(int, tab);
        QFETCH(QString, query);
        QFETCH(QList<quint64>, expected);
        // The tab is chosen through the tab bar, so the next check proves that the bar drives the
        // page.
        QVERIFY(pagetest::selectSegment(page_->tabBar(), tab));
        QCOMPARE(page_->currentTab(), tab);
        page_->onSearchQueryChanged(query);
        QTRY_COMPARE_WITH_TIMEOUT(ids(), expected, kWait);
        // Recent calls offer no row menu.
        const std::unique_ptr<crv::gui::ContextMenu> menu(
            page_->makeRowMenu(page_->listView()->model()->index(0, 0)));
        // For "invitations, query" the list is empty, index(0, 0) is invalid and no menu may come
        // back. For "upcoming" the list has rows and the tab is not 1, so there must be one.
        QCOMPARE(menu != nullptr, !expected.isEmpty() && tab != 1);
        page_->onSearchCleared();
        // Each tab has at least one row without a query, so a list that stays empty here means the
        // search was not undone.
        QTRY_VERIFY_WITH_TIMEOUT(!ids().isEmpty(), kWait);
    }

    void callsPageOpensOnItsTab()
    {
        // Opening the page on a tab has to move both the page's own tab and the tab bar, so the
        // two are checked separately.
        rig_.screen->showCallsPage(2);
        QCOMPARE(rig_.screen->currentPageId(), 3);
        QCOMPARE(page_->currentTab(), 2);
        QCOMPARE(page_->tabBar()->currentIndex(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(ids(), QList<quint64>{kInvitation}, kWait);
        rig_.screen->showCallsPage(0);
        QCOMPARE(page_->currentTab(), 0);
    }

    void invitationDeclinesAtOnce()
    {
        page_->setCurrentTab(PageCalls::Invitations);
        QTRY_COMPARE_WITH_TIMEOUT(ids(), QList<quint64>{kInvitation}, kWait);
        crv::gui::ContextMenu* menu = page_->makeRowMenu(page_->listView()->model()->index(0, 0));
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Decline"));
        const int before = arrivals(sc::TLPDeclineScheduledCallRequest::kTypeId);
        // The action's signal is emitted directly, with no menu shown on screen. The menu belongs
        // to the caller and is deleted once the signal has been handled.
        emit menu->actions().first()->toggled(true);
        delete menu;
        QVERIFY(!rig_.currentBox());
        QTRY_COMPARE_WITH_TIMEOUT(arrivals(sc::TLPDeclineScheduledCallRequest::kTypeId), before + 1,
                                  kWait);
    }

    void cancelAsksFirst()
    {
        const auto menuOf = [this] {
            crv::gui::ContextMenu* menu =
                page_->makeRowMenu(page_->listView()->model()->index(0, 0));
            return menu;
        };
        QTRY_COMPARE_WITH_TIMEOUT(ids(), (QList<quint64>{kAgreed, kOther}), kWait);
        crv::gui::ContextMenu* menu = menuOf();
        // Row 0 is kAgreed, titled "Planning", which is why the question below names that call.
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Cancel"));
        emit menu->actions().first()->toggled(true);
        delete menu;
        QVERIFY(rig_.settleBox());
        QCOMPARE(rig_.currentText(),
                 QStringLiteral("Are you sure want to cancel call \"Planning\"?"));
        guitest::saveScreenshot(rig_.window(), QStringLiteral("pagecalls_cancel"));
        const int before = arrivals(sc::TLPCancelScheduledCall::kTypeId);
        QVERIFY(rig_.clickBox(false));
        // The first box must be gone before the second round, or clickBox(true) could meet the
        // refused question.
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentBox(), kWait);
        QCOMPARE(arrivals(sc::TLPCancelScheduledCall::kTypeId), before);

        menu = menuOf();
        emit menu->actions().first()->toggled(true);
        delete menu;
        QVERIFY(rig_.clickBox(true));
        // The count is still the one taken before the refusal, so before + 1 means that both
        // rounds together sent a single request.
        QTRY_COMPARE_WITH_TIMEOUT(arrivals(sc::TLPCancelScheduledCall::kTypeId), before + 1, kWait);
    }

    void acceptAndPress()
    {
        page_->setCurrentTab(PageCalls::Invitations);
        // Rows arrive asynchronously, and an index taken from an empty list would be invalid.
        QTRY_COMPARE_WITH_TIMEOUT(ids().size(), 1, kWait);
        const QModelIndex row = page_->listView()->model()->index(0, 0);
        // The press opens the row's conversation.
        HistoryRecorder recorder;
        crv::UiFacade::registerImplementation(&recorder);
        page_->onListItemPressed(row);
        // The facade is put back before any check, because a failing check returns at once and
        // would leave the destroyed local recorder registered.
        crv::UiFacade::registerImplementation(rig_.facade());
        QCOMPARE(recorder.opened.size(), 1);
        QVERIFY(recorder.opened.first());
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(recorder.opened.first()->peerId(), (::PeerId{::PeerId::User, callpage::kAlice}));

        // Accepting sends the acceptance.
        const int before = arrivals(sc::TLPAcceptScheduledCallRequest::kTypeId);
        emit page_->rowPainter()->accepted(row);
        QTRY_COMPARE_WITH_TIMEOUT(arrivals(sc::TLPAcceptScheduledCallRequest::kTypeId), before + 1,
                                  kWait);
    }

    // "Schedule a call": the user picker, then the scheduling dialog for the
    // picked user.
    void scheduleCallPicksAUser()
    {
        page_->pageActions().first().action();
        auto* picker = rig_.waitFor<crv::gui::ContactsPickerDialog>();
        // On failure the message names the class of the dialog that is open instead; both pointers
        // are tested first, as there may be none.
        QVERIFY2(picker, rig_.currentHolder() && rig_.currentHolder()->dialog()
                             ? rig_.currentHolder()->dialog()->metaObject()->className()
                             : "no dialog");
        guitest::saveScreenshot(rig_.window(), QStringLiteral("pagecalls_picker"));
        emit picker->usersList()->peerClicked(::PeerId{::PeerId::User, callpage::kAlice});
        // The dialog stays open at the end, and cleanup() clears it.
        QVERIFY(rig_.waitFor<crv::gui::CreateScheduledCallDialog>());
    }

private:
    void answer(quint32 method, const QByteArray& body)
    {
        rig_.service.sessions->setRule(method,
                                       testserver::RequestRule(testserver::Reply::Answer, body));
    }
    int arrivals(quint32 method) const
    {
        return int(rig_.service.sessions->arrivals(method).size());
    }
    // Reads the ids in row order from the model the list shows at that moment, so a search or tab
    // change is seen on the next call. With no model the result is empty, which lets the waiting
    // checks simply try again.
    QList<quint64> ids() const
    {
        QList<quint64> out;
        const QAbstractItemModel* model = page_->listView()->model();
        for (int row = 0; model && row < model->rowCount(); ++row)
            out.append(model->index(row, 0).data(287).value<quint64>());
        return out;
    }

    pagetest::PageRig<PageCalls> rig_;
    PageCalls* page_ = nullptr;
};

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestPageCalls>(argc, argv);
}

#include "tst_pagecalls.moc"
