// The facade's main-screen operations, the recipient choice and the menu's
// invitation counters and organisation button, on the real facade's main
// window with account 42 signed in to organisations 3 and 7.

#include "tests/gui/mainscreen/mainscreenrig.h"

#include "app/core/appservices.h"
#include "app/rvapp.h"
#include "base/account/account.h"
#include "base/context/context.h"
#include "base/model/peerclickcallback.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/scheduledevent.h"
#include "base/model/scheduledmeeting.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "gui/accountdialogs/organizationsdialog.h"
#include "gui/chatview/historyview.h"
#include "gui/lists/modelusers.h"
#include "gui/mainscreen/abstractview.h"
#include "gui/mainscreen/mainmenu.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/mainscreen/mainscreenpage.h"
#include "gui/windows/overlaylayer.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/calls/scheduled/scheduled.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/peers.h"

#include <QPointer>

#include <memory>

using crv::base::Context;
using crv::calls::CallsManager;
using crv::gui::AbstractView;
using crv::gui::MainScreen;
using crv::gui::MainWindow;
using mainscreentest::SearchPage;
using mainscreentest::WholePage;
using testsupport::LogRecorder;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;
using windowstest::kWait;

namespace {

// Views 3 to 5 until their own classes register: they keep the peer given.
class PeerView : public AbstractView {
public:
    // The id is passed in by the maker, so this one class serves views 3, 4 and 5 and viewId()
    // answers with whichever it was made for.
    PeerView(MainScreen* screen, int id) : AbstractView(screen), id_(id) {}
    int viewId() override { return id_; }
    // Keeps the bare pointer without taking ownership or reading through it; the tests only
    // compare it with the peer they expect.
    void setPeer(crv::base::RVPeerData* peer) override { peer_ = peer; }
    // Views 3 and 5 count as part of the history and are not disposable; view 4 is the reverse on
    // both. The two answers have to stay opposite for each id.
    bool isInHistory() override { return id_ != 4; }
    bool isDisposable() override { return id_ == 4; }
    crv::base::RVPeerData* peer() const { return peer_; }

private:
    const int id_;
    // Null until the screen hands a peer over, so a test comparing it with a peer must first know
    // that its own peer is not null.
    crv::base::RVPeerData* peer_ = nullptr;
};

// The call screen's place in the main window.
class CallScreenStandIn : public crv::gui::AbstractScreen {
public:
    explicit CallScreenStandIn(QWidget* window) : AbstractScreen(window) {}
    void activate() override {}
    void cleanup() override {}
    bool isExclusive() override { return false; }
};

// One user per organisation, with different ids: initTestCase() creates 501 in the model of
// organisation 3 and 701 in that of 7, so a peer taken from the wrong organisation cannot pass for
// the right one.
constexpr qint64 kUserOf3 = 501;
constexpr qint64 kUserOf7 = 701;

// The same instant for every record, so call and meeting records differ only in what the caller
// passes. Each call makes a new object, so no two records share one.
QSharedPointer<tl::TL_realDateTime> startTime()
{
    const TLlong seconds(quint64(1800000000));
    return QSharedPointer<tl::TL_realDateTime>::create(seconds);
}

// The user is written twice, as the peer and as a plain id. Both are narrowed to 32 bits, so
// userId has to fit a qint32, as 501 and 701 do.
tl::calls::scheduled::TL_scheduledCall callRecord(qint64 id, qint64 userId)
{
    return tl::calls::scheduled::TL_scheduledCall(
        TLlong(quint64(id)), QSharedPointer<tl::TL_peerUser>::create(TLint(qint32(userId))),
        TLint(qint32(userId)), TLstring(QStringLiteral("Sync")), startTime(), TLBool(false));
}

// The user is fixed to the one of organisation 7, so these records belong in that organisation's
// model. The token is built from the id, 73 giving "tok-73", which keeps it distinct as long as
// the ids are.
tl::calls::scheduled::meeting::TL_scheduledMeeting meetingRecord(qint64 id, qint32 chatId)
{
    return tl::calls::scheduled::meeting::TL_scheduledMeeting(
        TLlong(quint64(id)), TLint(qint32(kUserOf7)), TLstring(QStringLiteral("Weekly")),
        startTime(), TLstring(QStringLiteral("tok-%1").arg(id)), TLint(chatId), TLBool(false),
        TLBool(false));
}

// Searches by page id because a button's position is not its id: the menu has no page 1, so ids
// and list indexes part after the first button.
crv::gui::MainMenuButton* menuButton(MainScreen* screen, int pageId)
{
    for (crv::gui::MainMenuButton* button : screen->mainMenu()->pageButtons()) {
        if (button->pageId() == pageId)
            return button;
    }
    // Callers use the result without a check, so they must ask for an id that has a button.
    // mainPage() skips its button check for the unknown id 9 for this reason.
    return nullptr;
}

// An empty path from saveScreenshot() counts as failure, so callers can wrap this in QVERIFY. The
// name gets a prefix: "seam-recipient" is saved as "mainscreen-seam-recipient".
bool save(QWidget* widget, const QString& name)
{
    return !guitest::saveScreenshot(widget, QStringLiteral("mainscreen-") + name).isEmpty();
}

// Facade operations, by number, for the data tables.
enum Operation {
    // The tables store these as int and the tests compare the fetched int with the names, so the
    // enum needs no registration with the meta-type system. Numbering starts at 0, which leaves -1
    // free for the extra row of meetingsPage_data().
    ShowMainPage,
    ShowCurrentHistory,
    ShowPeerHistory,
    ShowPeerInfo,
    ShowMediaOverview,
    ShowUpcomingMeetings,
    ShowMeetingInvitations,
    ShowScheduledCallRequest,
};

}  // namespace

// One rig serves all the tests, and init() brings back only the organisation, peer, page and view.
// A test that changes the window's width, the passcode or the call screen's maker has to put it
// back itself, and one that adds open invitations has to close them, because the models live on
// between tests.
class TestMainScreenSeam : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // As the program does at start: each context gets its list models.
        crv::registerContextModels();
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        // View 2 is the real conversation view, which conversationPeer() relies on. View 1 gets no
        // maker here although the tests show it and ask for it.
        MainScreen::setViewMaker(crv::gui::HistoryView::kViewId,
                                 [](MainScreen* s) { return new crv::gui::HistoryView(s); });
        // The id is captured by value: the maker runs long after the loop variable is gone, and
        // each maker must keep its own number.
        for (int id = 3; id <= 5; ++id)
            MainScreen::setViewMaker(id, [id](MainScreen* s) { return new PeerView(s, id); });
        // Page id 1 is left out here as it is in pages(). The lists here and below must cover
        // every id that a test opens with showMainPage() or setCurrentPage(), except the unknown
        // one in mainPage().
        for (int id : {0, 2, 3, 4, 5})
            MainScreen::setPageMaker(id, [id](MainScreen* s) { return new SearchPage(s, id); });
        for (int id : {6, 7})
            MainScreen::setPageMaker(id, [id](MainScreen* s) { return new WholePage(s, id); });
        // The makers are in place before the window is shown and the sign-in leads to a main
        // screen, so that screen is built from the test's own views and pages.
        QVERIFY(rig_.showWindow());
        QVERIFY(rig_.startConnected());
        QVERIFY(rig_.signInByPhone());
        QVERIFY(rig_.waitForUpdateStates());
        // findContext() is used unchecked from here on, so both organisations have to be signed in
        // by now. The users made here are the ones that the tests later fetch with
        // model()->user(), mostly without a null check.
        QVERIFY(rig_.appManager->findContext(3)->model()->findOrCreateUser(kUserOf3));
        QVERIFY(rig_.appManager->findContext(7)->model()->findOrCreateUser(kUserOf7));
    }
    void cleanupTestCase()
    {
        // Makers are static and outlive the rig, so each is replaced with an empty one. The range
        // starts at 2 to take in the conversation view as well as views 3 to 5.
        for (int id = 2; id <= 5; ++id)
            MainScreen::setViewMaker(id, {});
        for (int id = 0; id < MainScreen::kPageCount; ++id)
            MainScreen::setPageMaker(id, {});
        // The reverse of the start: the rig stops first, and only then are the list models
        // unregistered that its contexts were given.
        rig_.stop();
        crv::unregisterContextModels();
    }
    // Organisation 7 on the main screen, page 0, no peer.
    void init()
    {
        // Runs before every test and every data row. The previous one may have ended in
        // organisation 3, as scheduledCallRequest() does, so the organisation is settled before
        // anything is asked of its context or screen.
        rig_.appManager->activateContext(7, ::PeerId(), false);
        QCOMPARE(Context::current(), context(7));
        // The tests that expect an empty current peer, such as mediaOverviewNullPeer(), depend on
        // this line; an earlier test may have left user 701 current.
        context(7)->setCurrentPeer(::PeerId(), false);
        QCOMPARE(rig_.window()->currentScreenId(), 4);
        QVERIFY(screen());
        screen()->setCurrentPage(0);
        screen()->showView(1, false, false);
    }

    // The activation of an organisation shows its main screen.
    void activateShowsMainScreen()
    {
        // init() leaves 7 current, so going to 3 and back makes both activations real switches.
        // Activating 7 alone would change nothing that the checks could see.
        rig_.appManager->activateContext(3, ::PeerId(), false);
        QCOMPARE(rig_.window()->currentScreenId(), 4);
        QVERIFY(screen());
        QCOMPARE(screen()->context(), context(3));
        rig_.appManager->activateContext(7, ::PeerId(), false);
        QCOMPARE(rig_.window()->currentScreenId(), 4);
        QCOMPARE(screen()->context(), context(7));
        QTRY_VERIFY_WITH_TIMEOUT(screen()->isAnimationStopped(), kWait);
        QCOMPARE(screen()->currentPageId(), 0);
    }

    void nullPeer_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("line");
        // The expected text starts with the level and goes straight on to the message. A category
        // would stand between them, as in "WARN mainscreen: unknown page id", and the count would
        // then be 0.
        QTest::newRow("history") << int(ShowPeerHistory)
                                 << QStringLiteral("WARN showPeerHistory() null peer");
        QTest::newRow("profile") << int(ShowPeerInfo)
                                 << QStringLiteral("WARN showPeerInfo() null peer");
    }
    // Logged at level WARN without a category; nothing else happens.
    void nullPeer()
    {
        QFETCH(int, operation);
        QFETCH(QString, line);
        LogRecorder log;
        if (operation == ShowPeerHistory)
            rig_.facade()->showPeerHistory(nullptr);
        else
            rig_.facade()->showPeerInfo(nullptr, true);
        QCOMPARE(log.count(line), 1);
        // The shorter text also matches the line counted above, so a total of 1 means that no
        // other message about a null peer was logged, for instance by the main screen.
        QCOMPARE(log.count(QStringLiteral("null peer")), 1);
        QCOMPARE(Context::current(), context(7));
        QCOMPARE(screen()->currentView(), 1);
    }

    void peerOfOtherOrganization_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("view");
        // View 2 is the conversation; view 1 is the one a main screen is on when nothing has been
        // opened, so it shows that the profile request stopped after the activation.
        QTest::newRow("history opens after") << int(ShowPeerHistory) << 2;
        QTest::newRow("profile only activates") << int(ShowPeerInfo) << 1;
    }
    // A peer of organisation 7 while 3 is current activates 7 with the peer;
    // only the history is opened once the activation has happened.
    void peerOfOtherOrganization()
    {
        QFETCH(int, operation);
        QFETCH(int, view);
        rig_.appManager->activateContext(3, ::PeerId(), false);
        QCOMPARE(screen()->context(), context(3));
        // The switch replaces the main screen. A QPointer turns null if the old one is destroyed,
        // whereas a raw pointer could equal a new screen allocated at the same address and make
        // the comparison below fail by chance.
        QPointer<MainScreen> before = screen();
        // The user comes from the model of 7 while 3 is current: a context's model can be used
        // without its organisation being the active one.
        crv::base::RVUser* user = context(7)->model()->user(kUserOf7);
        QVERIFY(user);
        if (operation == ShowPeerHistory)
            rig_.facade()->showPeerHistory(user);
        else
            rig_.facade()->showPeerInfo(user, false);
        QCOMPARE(Context::current(), context(7));
        QCOMPARE(context(7)->currentPeer(), user->peerId());
        QCOMPARE(rig_.window()->currentScreenId(), 4);
        QVERIFY(screen() && screen() != before);
        QCOMPARE(screen()->context(), context(7));
        QCOMPARE(screen()->currentView(), view);
        QCOMPARE(rig_.facade()->isHistoryViewActive(), view == 2);
        if (view == 2)
            QCOMPARE(conversationPeer(), user);
    }

    // A peer of the current organisation opens at once as the current peer.
    void peerOfCurrentOrganization()
    {
        crv::base::RVUser* user = context(7)->model()->user(kUserOf7);
        rig_.facade()->showPeerHistory(user);
        QCOMPARE(context(7)->currentPeer(), user->peerId());
        QCOMPARE(screen()->currentView(), 2);
        QCOMPARE(conversationPeer(), user);
        // The profile opens over the conversation just shown, so the back list has to lead to view
        // 2. The order of the two requests is what makes that entry appear.
        rig_.facade()->showPeerInfo(user, true);
        QCOMPARE(screen()->currentView(), 3);
        // PeerView has no Q_OBJECT, so qobject_cast is not available for it. The static cast rests
        // on the maker set for id 3 and on the check above that view 3 is current.
        QCOMPARE(static_cast<PeerView*>(screen()->existingView(3))->peer(), user);
        // value(0) gives 0 for an empty list, so a missing entry fails the comparison instead of
        // reading past the end.
        QCOMPARE(screen()->backList().value(0), 2);
    }

    void historyViewActive_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<bool>("active");
        QTest::newRow("placeholder") << 1 << false;
        QTest::newRow("conversation") << 2 << true;
        QTest::newRow("profile") << 3 << false;
        QTest::newRow("business profile") << 5 << false;
    }
    // True only on screen 4 with view 2 current.
    void historyViewActive()
    {
        QFETCH(int, view);
        QFETCH(bool, active);
        // Screen 4 is current in every row, so only the view decides the answer here. locked()
        // covers the other half, where another screen is current.
        screen()->showView(view, false, false);
        QCOMPARE(rig_.facade()->isHistoryViewActive(), active);
    }

    void mainPage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("warnings");
        QTest::newRow("contacts") << 5 << 5 << 0;
        QTest::newRow("settings") << 6 << 6 << 0;
        // For id 9 the screen still reports 9 as its current page and logs one warning, so the
        // shown column repeats the id asked for and not the page that was open before.
        QTest::newRow("unknown") << 9 << 9 << 1;
    }
    // The page on screen 4; an unknown id is logged and shows no page.
    void mainPage()
    {
        QFETCH(int, page);
        QFETCH(int, shown);
        QFETCH(int, warnings);
        LogRecorder log;
        rig_.facade()->showMainPage(page);
        QCOMPARE(rig_.window()->currentScreenId(), 4);
        QCOMPARE(screen()->currentPageId(), shown);
        QCOMPARE(log.count(QStringLiteral("WARN mainscreen: unknown page id")), warnings);
        // An unknown id has neither a page nor a button, so currentPage() and menuButton() may be
        // used only in the rows without a warning.
        if (warnings == 0) {
            QVERIFY(screen()->currentPage()->isVisible());
            QVERIFY(menuButton(screen(), page)->isChecked());
        }
    }

    // Views 2 and 4 through the facade: the current history, the media
    // overview of a peer (which becomes current) and a message.
    void viewOperations()
    {
        crv::base::RVUser* user = context(7)->model()->user(kUserOf7);
        // init() has cleared the peer, so this also shows that view 2 opens with no current peer.
        rig_.facade()->showCurrentHistory();
        QCOMPARE(screen()->currentView(), 2);
        // Back to view 1, so that the next check sees a real change and not a view left over from
        // the step before.
        screen()->showView(1, false, false);

        rig_.facade()->showMediaOverview(3, user);
        QCOMPARE(context(7)->currentPeer(), user->peerId());
        QCOMPARE(screen()->currentView(), 4);
        // PeerView keeps no filter, and the expected answer is 0 even though 3 was passed above.
        QCOMPARE(rig_.facade()->mediaOverviewFilter(), 0);
        // A null peer is accepted here because the call before has made the user current. Without
        // a current peer the same call is an error, which mediaOverviewNullPeer() checks.
        rig_.facade()->showMediaOverview(3, nullptr);
        QCOMPARE(screen()->currentView(), 4);
        screen()->showView(1, false, false);

        // With the peer cleared, only showMessage() can be what makes the user current again.
        context(7)->setCurrentPeer(::PeerId(), false);
        rig_.facade()->showMessage(user->peerId(), 5);
        QCOMPARE(context(7)->currentPeer(), user->peerId());
        QCOMPARE(screen()->currentView(), 2);
        QVERIFY(rig_.facade()->isHistoryViewActive());
    }

    // The current media overview without a current peer is logged.
    void mediaOverviewNullPeer()
    {
        LogRecorder log;
        rig_.facade()->showMediaOverview(1, nullptr);
        QCOMPARE(log.count(QStringLiteral("ERROR mainscreen: null peer")), 1);
        QCOMPARE(screen()->currentView(), 1);
        QVERIFY(context(7)->currentPeer().isEmpty());
    }

    // The call's organisation (3) is activated without a peer, the call's
    // peer's profile shown and the Calls page selected.
    void scheduledCallRequest()
    {
        crv::base::RVModel* model = context(3)->model();
        // The call goes into the model of 3 while 7 is still current, so the facade has to find
        // the organisation from the call itself.
        crv::base::ScheduledEvent* event = model->addScheduledCall(callRecord(31, kUserOf3), 0);
        crv::base::ScheduledCall* call = event->toScheduledCall();
        // The peer must not be null: PeerView starts with a null peer, so the comparison further
        // down would otherwise pass without any peer having been handed over.
        QVERIFY(call && call->peer());
        rig_.facade()->showScheduledCallRequest(call);
        QCOMPARE(Context::current(), context(3));
        QVERIFY(context(3)->currentPeer().isEmpty());
        QCOMPARE(rig_.window()->currentScreenId(), 4);
        QCOMPARE(screen()->context(), context(3));
        QCOMPARE(screen()->currentPageId(), 3);
        QVERIFY(menuButton(screen(), 3)->isChecked());
        QVERIFY(screen()->currentPage()->isVisible());
        QCOMPARE(screen()->currentView(), 3);
        QCOMPARE(static_cast<PeerView*>(screen()->existingView(3))->peer(), call->peer());
        // Organisation 3's own open invitation is on its Calls button.
        QCOMPARE(menuButton(screen(), 3)->counterText(), QStringLiteral("1"));
        // Closing takes the 1 off the button again and leaves organisation 3 without an open
        // invitation for later tests.
        event->setClosed(true);
        QVERIFY(menuButton(screen(), 3)->counterText().isEmpty());
    }

    void meetingsPage_data()
    {
        QTest::addColumn<int>("operation");
        QTest::newRow("upcoming") << int(ShowUpcomingMeetings);
        QTest::newRow("invitations") << int(ShowMeetingInvitations);
        // The request needs a meeting to be made first, so it has no number in Operation; -1 sends
        // it to the last branch of the test.
        QTest::newRow("request") << -1;
    }
    // With the account in the default organisation: page 4 on screen 4.
    void meetingsPage()
    {
        QFETCH(int, operation);
        QVERIFY(rig_.accounts->account()->isRegisteredInDefaultOrganization());
        if (operation == ShowUpcomingMeetings) {
            rig_.facade()->showUpcomingMeetings();
        } else if (operation == ShowMeetingInvitations) {
            rig_.facade()->showMeetingInvitations();
        } else {
            crv::base::meetings::ScheduledMeeting* meeting =
                context(7)->model()->addScheduledMeeting(meetingRecord(41, 0), true);
            rig_.facade()->showScheduledMeetingRequest(meeting);
            // Left open, the meeting would stay counted on the Meetings button and
            // invitationCounters() would not find it empty at its start. The page is checked after
            // the closing, so closing must not leave page 4.
            meeting->setClosed(true);
        }
        QCOMPARE(rig_.window()->currentScreenId(), 4);
        QCOMPARE(screen()->currentPageId(), 4);
        QVERIFY(menuButton(screen(), 4)->isChecked());
    }

    // Open invitations count on Calls and Meetings; closing one takes it
    // off, and a new menu starts from the model's counts.
    void invitationCounters()
    {
        crv::base::RVModel* model = context(7)->model();
        // Both pointers are read to the end of the test, which works because the organisation is
        // never switched here and the main screen stays the same.
        crv::gui::MainMenuButton* calls = menuButton(screen(), 3);
        crv::gui::MainMenuButton* meetings = menuButton(screen(), 4);
        QVERIFY(calls->counterText().isEmpty());
        QVERIFY(meetings->counterText().isEmpty());
        crv::base::ScheduledEvent* call = model->addScheduledCall(callRecord(71, kUserOf7), 0);
        // The second argument decides whether a call counts: 71 added with 0 is an open
        // invitation, 72 added with 1 is not, so two calls give "1".
        model->addScheduledCall(callRecord(72, kUserOf7), 1);
        QCOMPARE(calls->counterText(), QStringLiteral("1"));
        crv::base::meetings::ScheduledMeeting* first =
            model->addScheduledMeeting(meetingRecord(73, 0), true);
        model->addScheduledMeeting(meetingRecord(74, 0), true);
        // Meetings 73 and 74, added with true, count and 75, added with false, does not, hence "2"
        // for three meetings.
        model->addScheduledMeeting(meetingRecord(75, 0), false);
        QCOMPARE(meetings->counterText(), QStringLiteral("2"));
        {
            // A second main screen on the same context, made after the records were added, so its
            // counters cannot come from change signals. It is a local object with the window given
            // to it, and the block ends its life well before the window's.
            MainScreen fresh(rig_.window(), context(7));
            QCOMPARE(menuButton(&fresh, 3)->counterText(), QStringLiteral("1"));
            QCOMPARE(menuButton(&fresh, 4)->counterText(), QStringLiteral("2"));
        }
        QVERIFY(save(screen(), QStringLiteral("seam-invitations")));
        first->setClosed(true);
        QCOMPARE(meetings->counterText(), QStringLiteral("1"));
        call->setClosed(true);
        QVERIFY(calls->counterText().isEmpty());
        // Meeting 74 is still open at this point; the loop closes whatever the model holds, so
        // that the counter reaches empty and nothing carries over.
        for (crv::base::meetings::ScheduledMeeting* meeting : model->scheduledMeetings())
            meeting->setClosed(true);
        QVERIFY(meetings->counterText().isEmpty());
    }

    // A click on the organisation opens the organisations dialog.
    void organizationClick()
    {
        crv::gui::OrganizationButton* button = screen()->mainMenu()->organizationButton();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QVERIFY(rig_.waitFor<crv::gui::OrganizationsDialog>());
        // The dialog is taken away again, as it would otherwise lie over the window in the tests
        // that follow.
        QVERIFY(rig_.clearOverlay());
    }

    // A pending peer-click callback shows the caption over the view column
    // on the chats page; a click on it closes it and drops the callback.
    void recipientChoice()
    {
        Context* ctx = context(7);
        // Starts on page 5, so that page 0 below can only come from the choice.
        screen()->setCurrentPage(5);
        // The context takes ownership of the callback. The overlay is there as soon as this
        // returns: the checks that follow do not wait for it.
        ctx->setPeerClickCallback(std::make_unique<crv::base::ShareContactCallback>(
            ::PeerId{::PeerId::User, kUserOf7}, ctx));
        QPointer<crv::gui::OverlayLayer> overlay = screen()->recipientOverlay();
        QVERIFY(overlay);
        QCOMPARE(overlay->caption(), QStringLiteral("Choose recipient.."));
        QCOMPARE(screen()->currentPageId(), 0);
        QVERIFY(menuButton(screen(), 0)->isChecked());
        // Compared with view 1, the current one since init(): the caption covers exactly the view
        // column and leaves the page column free for picking a recipient.
        QCOMPARE(overlay->geometry(), screen()->existingView(1)->geometry());
        // Dimming in takes time; the click is sent only once the overlay is steady.
        QTRY_VERIFY_WITH_TIMEOUT(
            overlay->isVisible() && overlay->dimState() == crv::gui::OverlayLayer::Steady, kWait);
        QVERIFY(save(screen(), QStringLiteral("seam-recipient")));
        QTest::mouseClick(overlay, Qt::LeftButton, {}, overlay->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(!ctx->peerClickCallback(), kWait);
        QVERIFY(!screen()->recipientOverlay());
        // The screen drops its reference first and the overlay object is deleted later, so this
        // has to wait. A null QPointer shows that it is destroyed and not merely hidden.
        QTRY_VERIFY_WITH_TIMEOUT(!overlay, kWait);

        // The screen's clean-up closes the choice and drops the callback.
        ctx->setPeerClickCallback(std::make_unique<crv::base::ShareContactCallback>(
            ::PeerId{::PeerId::User, kUserOf7}, ctx));
        overlay = screen()->recipientOverlay();
        QVERIFY(overlay);
        // The callback and the screen's reference must be gone when cleanup() returns, hence the
        // plain checks; only the deletion of the overlay object is waited for.
        screen()->cleanup();
        QVERIFY(!ctx->peerClickCallback());
        QVERIFY(!screen()->recipientOverlay());
        QTRY_VERIFY_WITH_TIMEOUT(!overlay, kWait);
    }

    // While the call screen is shown, the choice returns to the main screen
    // of the call's organisation; the call's end dims the choice out.
    void recipientChoiceDuringCall()
    {
        MainWindow::setScreenMaker(MainWindow::ScreenCall, [](MainWindow* window, Context*) {
            return new CallScreenStandIn(window);
        });
        crv::CallEntity* call = CallsManager::instance()->callEntity();
        // The call belongs to organisation 7, the one that is already current, so the choice
        // changes the screen but not the organisation.
        call->setIdentity(crv::CallId(7, ::PeerId{::PeerId::User, kUserOf7}, 5));
        call->setCallType(crv::Audio);
        call->setMediaRole(crv::Participant);
        call->setState(crv::CONNECTING);
        call->setState(crv::ACTIVE);
        // Remembered to show below that the choice goes back to this very main screen and does not
        // build another.
        QPointer<MainScreen> main = screen();
        rig_.window()->setCurrentScreen(MainWindow::ScreenCall);
        QCOMPARE(rig_.window()->currentScreenId(), int(MainWindow::ScreenCall));

        Context* ctx = context(7);
        ctx->setPeerClickCallback(std::make_unique<crv::base::ShareContactCallback>(
            ::PeerId{::PeerId::User, kUserOf7}, ctx));
        QCOMPARE(Context::current(), ctx);
        QCOMPARE(rig_.window()->currentScreenId(), 4);
        QCOMPARE(screen(), main.data());
        QPointer<crv::gui::OverlayLayer> overlay = screen()->recipientOverlay();
        QVERIFY(overlay);
        QCOMPARE(overlay->caption(), QStringLiteral("Choose recipient.."));
        QTRY_VERIFY_WITH_TIMEOUT(
            overlay->isVisible() && overlay->dimState() == crv::gui::OverlayLayer::Steady, kWait);

        // Dimming out begins within this call: the next line checks it with no event processing
        // between. The callback, by contrast, stays until the dimming has finished.
        call->setState(crv::DISCONNECTING);
        QCOMPARE(overlay->dimState(), int(crv::gui::OverlayLayer::DimmingOut));
        // Once dimmed out it is gone and the choice ends.
        QTRY_VERIFY_WITH_TIMEOUT(!ctx->peerClickCallback(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!overlay, kWait);
        QVERIFY(!screen()->recipientOverlay());

        // Removes the manager with this test's call before the maker goes, so that later tests
        // start without either.
        CallsManager::deleteInstance();
        MainWindow::setScreenMaker(MainWindow::ScreenCall, {});
    }

    // In layout mode 1 the choice returns to the chat list and the caption
    // takes no room; dropping the callback closes it.
    void recipientChoiceCompact()
    {
        MainWindow* window = rig_.window();
        // A width of 699 gives layout mode 1 and 1000 gives mode 0. The mode follows the resize
        // with a delay, and the switch is animated, so both are waited for before the screen is
        // used.
        window->resize(699, window->height());
        QTRY_COMPARE_WITH_TIMEOUT(window->layoutMode(), 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(screen()->isAnimationStopped(), kWait);
        // Opens a view other than 1, so that the return to view 1 below is the work of the choice.
        screen()->showView(3, false, false);
        Context* ctx = context(7);
        ctx->setPeerClickCallback(std::make_unique<crv::base::ShareContactCallback>(
            ::PeerId{::PeerId::User, kUserOf7}, ctx));
        QVERIFY(screen()->recipientOverlay());
        QCOMPARE(screen()->currentView(), 1);
        QVERIFY(screen()->existingPage(0)->isVisible());
        // An empty rectangle: the overlay exists and keeps the choice pending, yet covers nothing
        // of the chat list.
        QCOMPARE(screen()->recipientOverlay()->geometry(), QRect());
        QVERIFY(save(screen(), QStringLiteral("seam-compact")));
        ctx->resetPeerClickCallback();
        QVERIFY(!screen()->recipientOverlay());
        // init() does not touch the window's size, so the wide layout is restored here for the
        // next test.
        window->resize(1000, window->height());
        QTRY_COMPARE_WITH_TIMEOUT(window->layoutMode(), 0, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(screen()->isAnimationStopped(), kWait);
    }

    // A choice begun wide over an open view and then narrowed shows the
    // chat list to pick from, not the view with the choice hidden; widened
    // again, the caption covers the view column.
    void recipientChoiceNarrowed_data()
    {
        QTest::addColumn<int>("viewId");
        QTest::addColumn<int>("pageId");
        QTest::newRow("profile") << 3 << 0;
        // The hardest case: the view is 3 and the page 6 when the window narrows, and both have to
        // change, to view 1 and page 0.
        QTest::newRow("profile, other page") << 3 << 6;
        QTest::newRow("chat list") << 1 << 0;
    }

    void recipientChoiceNarrowed()
    {
        QFETCH(int, viewId);
        QFETCH(int, pageId);
        MainWindow* window = rig_.window();
        window->resize(1000, window->height());
        QTRY_COMPARE_WITH_TIMEOUT(window->layoutMode(), 0, kWait);
        screen()->showView(viewId, false, false);
        Context* ctx = context(7);
        ctx->setPeerClickCallback(std::make_unique<crv::base::ShareContactCallback>(
            ::PeerId{::PeerId::User, kUserOf7}, ctx));
        QVERIFY(screen()->recipientOverlay());
        // In the wide layout the choice leaves the open view in place under the caption, unlike
        // recipientChoiceCompact(), where it goes to view 1 at once.
        QCOMPARE(screen()->currentView(), viewId);
        // The page column stays usable beside the caption.
        screen()->setCurrentPage(pageId);

        window->resize(699, window->height());
        QTRY_COMPARE_WITH_TIMEOUT(window->layoutMode(), 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(screen()->isAnimationStopped(), kWait);
        // Narrowing must only rearrange the screen; the pending choice has to survive it.
        QVERIFY(ctx->peerClickCallback());
        QCOMPARE(screen()->currentView(), 1);
        QCOMPARE(screen()->currentPageId(), 0);
        QVERIFY(screen()->existingPage(0)->isVisible());
        // The view may no longer exist, which is fine too. The chat list row is left out because
        // view 1 is itself the current view then.
        if (AbstractView* left = screen()->existingView(viewId); left && viewId != 1)
            QVERIFY(!left->isVisible());
        QCOMPARE(screen()->recipientOverlay()->geometry(), QRect());

        window->resize(1000, window->height());
        QTRY_COMPARE_WITH_TIMEOUT(window->layoutMode(), 0, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(screen()->isAnimationStopped(), kWait);
        QVERIFY(screen()->recipientOverlay());
        // Narrowing has moved the screen to view 1, so the caption is measured against that view
        // in all rows, including those that began on the profile.
        QCOMPARE(screen()->recipientOverlay()->geometry(), screen()->existingView(1)->geometry());
        ctx->resetPeerClickCallback();
        QVERIFY(!screen()->recipientOverlay());
    }

    // One picture per page.
    void pages()
    {
        for (int id : {0, 2, 3, 4, 5, 6, 7}) {
            rig_.facade()->showMainPage(id);
            QCOMPARE(screen()->currentPageId(), id);
            QVERIFY(screen()->currentPage()->isVisible());
            // The id is part of the name, so page 5 becomes "mainscreen-seam-page5" and no picture
            // overwrites another.
            QVERIFY(save(screen(), QStringLiteral("seam-page%1").arg(id)));
        }
    }

    void locked_data()
    {
        QTest::addColumn<int>("operation");
        QTest::newRow("main page") << int(ShowMainPage);
        QTest::newRow("current history") << int(ShowCurrentHistory);
        QTest::newRow("peer history") << int(ShowPeerHistory);
        QTest::newRow("peer profile") << int(ShowPeerInfo);
        QTest::newRow("media overview") << int(ShowMediaOverview);
        QTest::newRow("upcoming meetings") << int(ShowUpcomingMeetings);
        QTest::newRow("meeting invitations") << int(ShowMeetingInvitations);
        QTest::newRow("scheduled call request") << int(ShowScheduledCallRequest);
    }
    // While locked the lock screen stays; the main page is not changed.
    void locked()
    {
        QFETCH(int, operation);
        // The passcode is set before locking, and the same text unlocks at the end of the test.
        crv::rvApp()->setPasscode(QStringLiteral("1357"));
        crv::rvApp()->lock();
        QVERIFY(crv::AppServices::instance()->isLocked());
        QCOMPARE(rig_.window()->currentScreenId(), 2);
        crv::base::RVUser* user = context(7)->model()->user(kUserOf7);
        switch (operation) {
            case ShowMainPage:
                // Page 5 differs from the page 0 that init() sets, so the check below can tell
                // whether the request got through.
                rig_.facade()->showMainPage(5);
                break;
            case ShowCurrentHistory:
                rig_.facade()->showCurrentHistory();
                break;
            case ShowPeerHistory:
                rig_.facade()->showPeerHistory(user);
                break;
            case ShowPeerInfo:
                rig_.facade()->showPeerInfo(user, false);
                break;
            case ShowMediaOverview:
                rig_.facade()->showMediaOverview(0, user);
                break;
            case ShowUpcomingMeetings:
                rig_.facade()->showUpcomingMeetings();
                break;
            case ShowMeetingInvitations:
                rig_.facade()->showMeetingInvitations();
                break;
            case ShowScheduledCallRequest:
                // Added with 1, so the call does not count as an open invitation and the Calls
                // counter stays as it was.
                rig_.facade()->showScheduledCallRequest(
                    context(7)
                        ->model()
                        ->addScheduledCall(callRecord(79, kUserOf7), 1)
                        ->toScheduledCall());
                break;
        }
        QCOMPARE(rig_.window()->currentScreenId(), 2);
        // Screen 2 alone makes this false, whichever view the main screen behind it is on.
        QVERIFY(!rig_.facade()->isHistoryViewActive());
        if (operation == ShowMainPage)
            QCOMPARE(screen()->currentPageId(), 0);
        // Unlocking and removing the passcode belong to the test, since init() expects to find
        // screen 4 and does nothing about a lock.
        QVERIFY(crv::AppServices::instance()->unlock(QStringLiteral("1357")));
        crv::rvApp()->removePasscode();
        QVERIFY(!crv::AppServices::instance()->isLocked());
    }

private:
    // The real conversation view's peer.
    crv::base::RVPeerData* conversationPeer() const
    {
        // Null if view 2 has not been made or is not the real class, so a test comparing the
        // result with its user fails cleanly instead of crashing.
        auto* view = qobject_cast<crv::gui::HistoryView*>(screen()->existingView(2));
        return view ? view->peer() : nullptr;
    }
    Context* context(int organizationId) const
    {
        return rig_.appManager->findContext(organizationId);
    }
    MainScreen* screen() const
    {
        // Looked up anew on each use because activating another organisation replaces the main
        // screen. Keep the result across such a switch only in a QPointer, and expect null when
        // there is no main screen.
        return qobject_cast<MainScreen*>(rig_.window()->existingScreen(4));
    }

    mainscreentest::MainScreenRig rig_;
};

// The test class is declared in this source file, so the moc output included below has to supply
// its meta-object, through which QTest finds the private slots to run.
int main(int argc, char** argv)
{
    return windowstest::runTests<TestMainScreenSeam>(argc, argv);
}

#include "tst_mainscreenseam.moc"
