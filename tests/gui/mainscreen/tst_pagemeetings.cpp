// The meetings page on the real facade's main screen after a sign-in: the
// three tabs with their empty texts, the server search in place of the tabs,
// and the row actions that reach the loopback server or the facade.

#include "tests/gui/lists/meetingrig.h"
#include "tests/gui/mainscreen/pagerig.h"

#include "base/context/context.h"
#include "base/model/scheduledmeeting.h"
#include "calls/callscontroller.h"
#include "gui/callmeetingdialogs/meetingactionsmenu.h"
#include "gui/lists/meetingdelegate.h"
#include "gui/lists/modelmeetings.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/mainscreen/pagemeetings.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/segmentedbutton.h"
#include "tests/gui/support/guitest.h"

#include <QDateTime>
#include <QSignalSpy>

using crv::gui::PageMeetings;
using windowstest::kWait;
namespace mt = tl::calls::scheduled::meeting;

namespace {

// Each id stands for a meeting that belongs on exactly one tab: 1 on the upcoming, 2 on the
// invitations and 3 on the previous one.
constexpr qint64 kOwn = 1;
constexpr qint64 kInvitation = 2;
constexpr qint64 kWithChat = 3;

// Records the waiting rooms and conversations the page opens.
class OpenRecorder : public crv::UiFacade {
public:
    void activateMainWindow() override {}
    // Keeps the pointers in call order, so a test can check both which model object was opened and
    // when.
    void showWaitingRoom(crv::base::ScheduledEvent* meeting) override { rooms.append(meeting); }
    void showPeerHistory(crv::base::RVPeerData* peer) override { chats.append(peer); }
    QList<crv::base::ScheduledEvent*> rooms;
    QList<crv::base::RVPeerData*> chats;
};

}  // namespace

// All tests work on one signed-in page and the three meetings added in initTestCase. They drive it
// through the tab bar, from code, by query or by the row painter's signals, and check the shown
// list, the requests that reached the loopback server and the facade calls. cleanup() ends any
// search and goes back to the upcoming tab.
class TestPageMeetings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Registered before the rig starts and unregistered after it has stopped, so the members
        // are there for the rig's whole run.
        crv::calls::registerContextMembers();
        QString reason;
        QVERIFY2(rig_.startSignedIn(&reason), qPrintable(reason));
        page_ = rig_.showPage();
        QVERIFY(page_);
        QCOMPARE(page_->pageId(), 4);
        QCOMPARE(page_->listView()->emptyText(), QStringLiteral("No meetings found"));
        guitest::saveScreenshot(rig_.window(), QStringLiteral("pagemeetings_empty"));
        QCOMPARE(page_->pageActions().size(), 2);
        QCOMPARE(page_->pageActions().at(0).text, QStringLiteral("Meet Now"));
        QCOMPARE(page_->pageActions().at(1).text, QStringLiteral("Schedule"));

        // One time base for the three meetings: one hour ahead, two hours ahead and two hours ago.
        // The wide margins keep a meeting from changing tabs while the tests run.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        crv::base::RVModel* model = crv::base::Context::current()->model();
        // The signed-in user's own meeting.
        auto own = meetingrig::meetingRecord(kOwn, now + 3600);
        // The model is given the record itself, so the flag must be set before
        // addScheduledMeeting.
        own->isOwn = tl::core::TLBool(true);
        model->addScheduledMeeting(*own, false);
        // The final true marks this one off from the other two, which pass false. It starts in the
        // future as well, yet is expected among the invitations and not the upcoming meetings.
        model->addScheduledMeeting(
            *meetingrig::meetingRecord(kInvitation, now + 7200, 0, "Invite", 501), true);
        model->addScheduledMeeting(*meetingrig::meetingRecord(kWithChat, now - 7200, 900, "Old"),
                                   false);
        // Only meeting 1 may remain here: 2 lies ahead but is an invitation, and 3 started two
        // hours ago.
        QTRY_COMPARE_WITH_TIMEOUT(ids(), QList<quint64>{kOwn}, kWait);
        guitest::saveScreenshot(rig_.window(), QStringLiteral("pagemeetings"));
    }
    void cleanupTestCase()
    {
        rig_.stopAll();
        crv::calls::unregisterContextMembers();
    }
    void cleanup()
    {
        // The query goes first, since a running search shows its own results in place of the tab's
        // list.
        page_->onSearchQueryChanged(QString());
        page_->setCurrentTab(PageMeetings::Upcoming);
    }

    void tabs_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QList<quint64>>("expected");
        QTest::addColumn<QString>("emptyText");
        // Qt Test stores a string literal as a QString, so these fit the QString column without a
        // wrapper.
        QTest::newRow("upcoming") << 0 << QList<quint64>{kOwn} << "No meetings found";
        QTest::newRow("previous") << 1 << QList<quint64>{kWithChat} << "No meetings found";
        QTest::newRow("invitations") << 2 << QList<quint64>{kInvitation} << "No invitations found";
    }
    void tabs()
    {
        QFETCH(int, tab);
        QFETCH(QList<quint64>, expected);
        QFETCH(QString, emptyText);
        // Goes through the bar as a user would, while tabsFromCode covers the other way in. The
        // current tab must follow at once; the rows are given time to arrive.
        QVERIFY(pagetest::selectSegment(page_->tabBar(), tab));
        QCOMPARE(page_->currentTab(), tab);
        QTRY_COMPARE_WITH_TIMEOUT(ids(), expected, kWait);
        // Each tab has a row at this point, so the text must be set by the tab change and not by
        // the list running empty.
        QCOMPARE(page_->listView()->emptyText(), emptyText);
    }

    // A tab set from code marks its segment without the bar's signal; a tab
    // outside the bar changes nothing.
    void tabsFromCode()
    {
        QSignalSpy selected(page_->tabBar(), &crv::gui::SegmentedButton::segmentSelected);
        page_->setCurrentTab(PageMeetings::Invitations);
        QCOMPARE(page_->tabBar()->currentIndex(), 2);
        // The invitations tab is index 2 but its model kind is 0, so a tab index must not be taken
        // for a kind.
        QCOMPARE(page_->meetings()->kind(), 0);
        // The bar's indexes run from 0 to 2, so -1 and 3 are the nearest values outside it.
        // Starting from the invitations tab makes a fallback to the first tab noticeable.
        for (const int outside : {-1, 3}) {
            page_->setCurrentTab(outside);
            QCOMPARE(page_->currentTab(), 2);
            QCOMPARE(page_->tabBar()->currentIndex(), 2);
            QCOMPARE(page_->meetings()->kind(), 0);
            QCOMPARE(page_->listView()->emptyText(), QStringLiteral("No invitations found"));
        }
        // Covers the valid change as well as the two refused ones.
        QCOMPARE(selected.size(), 0);
    }

    // A query shows the server's results in place of the tabs; the facade's
    // invitations tab meanwhile changes the kind, not the shown list.
    void searchReplacesTabs()
    {
        meetingrig::MeetingSearchServer server(*rig_.service.sessions);
        // The answer is prepared before the query goes out, so the server has it ready when the
        // request arrives.
        server.setFound({kOwn}, QDateTime::currentSecsSinceEpoch());
        page_->onSearchQueryChanged(QStringLiteral("wee"));
        // The switch to search mode, the hidden bar and the results model are expected at once;
        // only the request to the server is waited for.
        QVERIFY(page_->isSearchMode());
        // isHidden() reports the bar's own hidden state, whereas isVisible() would also be false
        // whenever a parent is not shown.
        QVERIFY(page_->tabBar()->isHidden());
        QCOMPARE(page_->listView()->model(), page_->searchResults());
        QTRY_VERIFY_WITH_TIMEOUT(!server.requests().isEmpty(), kWait);
        QCOMPARE(server.requests().first().query, QStringLiteral("wee"));
        // With the bar gone the list must move up to the top of the content area and leave no gap.
        QCOMPARE(page_->listView()->geometry().top(), page_->contentRect().top());

        // The tab chosen during the search moves the bar to 2 and the kind to 0, but the results
        // stay on screen until the query is emptied.
        rig_.screen->showMeetingsPage(2);
        QCOMPARE(page_->tabBar()->currentIndex(), 2);
        QCOMPARE(page_->meetings()->kind(), 0);
        QCOMPARE(page_->listView()->model(), page_->searchResults());

        page_->onSearchQueryChanged(QString());
        QVERIFY(!page_->isSearchMode());
        QVERIFY(!page_->tabBar()->isHidden());
        QCOMPARE(page_->listView()->model(), page_->meetings());
        // Meeting 2 shows that the tab picked during the search was kept: the upcoming tab would
        // list meeting 1.
        QTRY_COMPARE_WITH_TIMEOUT(ids(), QList<quint64>{kInvitation}, kWait);
    }

    void rowActions()
    {
        OpenRecorder recorder;
        crv::UiFacade::registerImplementation(&recorder);
        page_->setCurrentTab(PageMeetings::Invitations);
        QTRY_COMPARE_WITH_TIMEOUT(ids(), QList<quint64>{kInvitation}, kWait);
        // Taken only after the wait, when row 0 is sure to be the invitation.
        const QModelIndex invitation = page_->listView()->model()->index(0, 0);
        // A click on an invitation not yet accepted opens no waiting room, unlike the click on the
        // own meeting further down.
        emit page_->rowPainter()->clicked(invitation);
        QVERIFY(recorder.rooms.isEmpty());
        // The server may already hold such requests, so the test remembers the count and waits for
        // exactly one more.
        const int accepts = arrivals(mt::TLPAcceptScheduledMeetingRequest::kTypeId);
        emit page_->rowPainter()->accepted(invitation);
        QTRY_COMPARE_WITH_TIMEOUT(arrivals(mt::TLPAcceptScheduledMeetingRequest::kTypeId),
                                  accepts + 1, kWait);
        // The accepted invitation has no chat: the controller opens its
        // waiting room once the server's answer is in.
        crv::base::RVModel* model = crv::base::Context::current()->model();
        QTRY_COMPARE_WITH_TIMEOUT(
            recorder.rooms,
            (QList<crv::base::ScheduledEvent*>{model->scheduledMeeting(kInvitation)}), kWait);

        page_->setCurrentTab(PageMeetings::Upcoming);
        QTRY_COMPARE_WITH_TIMEOUT(ids(), QList<quint64>{kOwn}, kWait);
        // A new index is needed after the tab change, because the old one was taken for the
        // invitations list.
        const QModelIndex own = page_->listView()->model()->index(0, 0);
        // The same accepted signal sends a start request for an own meeting, where the invitation
        // sent an accept request.
        const int starts = arrivals(mt::TLPStartScheduledMeeting::kTypeId);
        emit page_->rowPainter()->accepted(own);
        QTRY_COMPARE_WITH_TIMEOUT(arrivals(mt::TLPStartScheduledMeeting::kTypeId), starts + 1,
                                  kWait);
        // The click on the own meeting opens that one's.
        emit page_->rowPainter()->clicked(own);
        // The invitation's room from before stays first and the own meeting's is added after it.
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QTRY_COMPARE_WITH_TIMEOUT(
            recorder.rooms,
            (QList<crv::base::ScheduledEvent*>{model->scheduledMeeting(kInvitation),
                                               model->scheduledMeeting(kOwn)}),
            kWait);
        crv::UiFacade::registerImplementation(rig_.facade());
        // None of the steps above may open a conversation; they lead to waiting rooms alone.
        QVERIFY(recorder.chats.isEmpty());

        // The own meeting's actions menu opens at the more button.
        emit page_->rowPainter()->more(own);
        // The menu object must exist as soon as the signal returns, while its appearance on screen
        // is waited for.
        auto* actions = page_->findChild<crv::gui::MeetingActionsMenu*>();
        QVERIFY(actions);
        QVERIFY(!actions->isEmpty());
        QVERIFY(actions->menu());
        QTRY_VERIFY_WITH_TIMEOUT(actions->menu()->isVisible(), kWait);
        guitest::saveScreenshot(rig_.window(), QStringLiteral("pagemeetings_actions"));
    }

private:
    int arrivals(quint32 method) const
    {
        // Counts the requests of one type that have arrived so far, so callers compare it with an
        // earlier value.
        return int(rig_.service.sessions->arrivals(method).size());
    }
    QList<quint64> ids() const
    {
        QList<quint64> out;
        // Reads the model the view shows at the moment, which is the search results during a
        // search. Rows keep their order, and without a model the list is empty.
        const QAbstractItemModel* model = page_->listView()->model();
        for (int row = 0; model && row < model->rowCount(); ++row)
            out.append(model->index(row, 0).data(287).value<quint64>());
        return out;
    }

    pagetest::PageRig<PageMeetings> rig_;
    PageMeetings* page_ = nullptr;
};

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestPageMeetings>(argc, argv);
}

#include "tst_pagemeetings.moc"
