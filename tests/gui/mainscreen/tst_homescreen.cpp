// The home screen (screen 3) and its upcoming meetings panel over the real
// facade and main window with organisation 7 signed in: the tiles' actions,
// the badges, the narrow and wide layouts, the lock button and the list of
// today's meetings, on the test command's X server with a window manager.

#include "tests/gui/callscreens/callviewrig.h"

#include "app/core/appservices.h"
#include "app/core/clock.h"
#include "gui/accountdialogs/organizationsdialog.h"
#include "gui/callmeetingdialogs/meetingactionsmenu.h"
#include "gui/lists/meetingdelegate.h"
#include "gui/lists/modelmeetings.h"
#include "gui/mainscreen/homescreen.h"
#include "gui/mainscreen/pagemeetings.h"
#include "gui/mainscreen/upcomingmeetingspanel.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/textbutton.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/root/datetime.h"

#include <QCursor>
#include <QDateTime>
#include <QPointer>
#include <QScopeGuard>

using callviewtest::CallViewRig;
using crv::gui::CounterBadge;
using crv::gui::HomeScreen;
using crv::gui::HomeScreenMenu;
using crv::gui::MainWindow;
using crv::gui::PageMeetings;
using crv::gui::UpcomingMeetingsPanel;
using dialogtest::kWait;
namespace mt = tl::calls::scheduled::meeting;

namespace {

// Scales with the same function and factor as the widgets. Expected geometry is built from
// separately scaled parts, such as px(375) and px(30), because scaling a sum in one go can round
// to a different pixel.
int px(int n)
{
    return crv::gui::scaled(n, crv::gui::style.scale);
}

// The day the home screen takes for today. It is read through today() on each call, so assigning
// it is enough to move the day; the screen notices at its next activation. A test that changes it
// has to put it back.
QDate fakeDay;

QDate today()
{
    return fakeDay;
}

}  // namespace

// The test functions share one rig, window and model, and Qt Test runs them in the order of their
// declaration. That order matters: meetings that are added stay for later functions, so the checks
// for no invitations and for an empty panel come before the tests that add some, and the test that
// resets the model comes last.
class TestHomeScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Read once, so a run that passes midnight keeps one and the same day.
        fakeDay = QDate::currentDate();
        // The day source and the screen maker are in place before the rig starts, so no home
        // screen can be made without them.
        HomeScreen::setDaySource(&today);
        MainWindow::setScreenMaker(MainWindow::ScreenHome,
                                   [](MainWindow* window, crv::base::Context* context) {
                                       return new HomeScreen(window, context);
                                   });
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        // The tile tests only compare the id of the page that opens, so plain test pages do for 2,
        // 3, 5 and 6. The lambda captures id by value, since it runs after the loop variable is
        // gone.
        for (int id : {2, 3, 5})
            crv::gui::MainScreen::setPageMaker(id, [id](crv::gui::MainScreen* screen) {
                return new mainscreentest::SearchPage(screen, id);
            });
        // The meetings page is the real one because two tests read which of its tabs is current.
        crv::gui::MainScreen::setPageMaker(PageMeetings::kPageId, [](crv::gui::MainScreen* screen) {
            return new PageMeetings(screen);
        });
        crv::gui::MainScreen::setPageMaker(6, [](crv::gui::MainScreen* screen) {
            return new mainscreentest::WholePage(screen, 6);
        });
    }
    void cleanupTestCase()
    {
        // The rig stops first, while the maker and the day source it was started with are still
        // set. Both are static settings that outlive this object, so they are taken back here.
        rig_.stop();
        MainWindow::setScreenMaker(MainWindow::ScreenHome, {});
        HomeScreen::setDaySource(nullptr);
        crv::calls::cleanupCallLibrary();
    }
    void init()
    {
        // Tests may end on the main screen, so each one starts by returning home. The screen has
        // to exist as soon as showScreen returns; being visible with its animation over may take
        // longer, and clicks and geometry checks need that settled state. The window keeps the
        // size the previous test gave it.
        rig_.facade()->showScreen(MainWindow::ScreenHome);
        QVERIFY(home());
        QTRY_VERIFY_WITH_TIMEOUT(home()->isVisible() && home()->isAnimationStopped(), kWait);
    }
    // Some tests, such as communitiesDialog, end with their dialog still open. It is cleared here,
    // and a failure to do so counts against the test that left it.
    void cleanup() { QVERIFY(rig_.clearOverlay()); }

    void tilesOpenPages_data();
    void tilesOpenPages();
    void communitiesDialog_data();
    void communitiesDialog();
    void meetingsTileOpensMeetings();
    void badges_data();
    void badges();
    void unreadCounters();
    void layoutWidth_data();
    void layoutWidth();
    void lockButtonFollowsPasscode();
    void upcomingEmpty();
    void upcomingToday();
    void dayByServerClock_data();
    void dayByServerClock();
    void meetingsTileOpensInvitations();
    void upcomingMoreMenu_data();
    void upcomingMoreMenu();
    void upcomingMoreMenuOfAnotherOrganiser();
    void upcomingMoreMenuStaysInWindow_data();
    void upcomingMoreMenuStaysInWindow();
    void upcomingEmptyAgainAfterReset();

private:
    // Looked up on each use instead of being kept, and null while the window has no home screen.
    // Waits that span a screen change therefore test home() before using it.
    HomeScreen* home() const
    {
        return qobject_cast<HomeScreen*>(rig_.window()->existingScreen(MainWindow::ScreenHome));
    }
    // Sends the events straight to the widget and leaves the real pointer where it is. Where the
    // position of the pointer matters, pointAt() has to come first.
    static void click(QWidget* widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    // A meeting of the own user, or an invitation to one from user 501 (in
    // the default community, whose invitations the Meetings tile counts).
    crv::base::meetings::ScheduledMeeting* addMeeting(qint64 id, const QDateTime& start,
                                                      bool invitation = false)
    {
        using namespace tl::core;
        // The start is stored as seconds since the epoch. The token is derived from the id, so
        // meeting 901 gets tok-901.
        const mt::TL_scheduledMeeting record(
            TLlong(quint64(id)), TLint(invitation ? 501 : qint32(rig_.selfId())),
            TLstring("Standup"),
            QSharedPointer<tl::TL_realDateTime>::create(TLlong(quint64(start.toSecsSinceEpoch()))),
            TLstring(QStringLiteral("tok-%1").arg(id)), TLint(0), TLBool(false), TLBool(false));
        // An invitation goes into the default community's model, any other meeting into that of
        // the rig's organisation. findDefault() is dereferenced unchecked, so a caller that adds
        // an invitation must make sure first that a default context exists.
        crv::base::RVModel* model =
            invitation ? crv::base::Context::findDefault()->model() : rig_.model();
        return model->addScheduledMeeting(record, invitation);
    }

    // A meeting without chat late today in organisation 7, scheduled by
    // `organiser`.
    crv::base::meetings::ScheduledMeeting* addTodaysMeeting(qint64 id, qint32 organiser,
                                                            const QString& title, bool own)
    {
        using namespace tl::core;
        // The date comes from the home screen and not from the machine's clock, so the panel lists
        // the meeting under whatever day it shows; home() must exist. Meetings added this way on
        // one day share the same start, so their order in the list cannot be told from the time.
        const QDateTime start(home()->currentDay(), QTime(23, 59));
        const mt::TL_scheduledMeeting record(
            TLlong(quint64(id)), TLint(organiser), TLstring(title),
            QSharedPointer<tl::TL_realDateTime>::create(TLlong(quint64(start.toSecsSinceEpoch()))),
            TLstring(QStringLiteral("tok-%1").arg(id)), TLint(0), TLBool(own), TLBool(false));
        // Added as no invitation even when the organiser is someone else, so the Meetings tile's
        // count of invitations is not what these meetings test.
        return rig_.model()->addScheduledMeeting(record, false);
    }
    // Shows the main window normal at that size and waits for the home
    // screen to take it.
    bool resizeWindow(const QSize& size)
    {
        // A maximised window would not take the size, hence showNormal() first.
        MainWindow* window = rig_.window();
        window->showNormal();
        window->resize(size);
        // Two conditions: the home screen has caught up with the window, and the window really has
        // the size asked for. A minimum size or the window manager can impose another, and the
        // result is then false.
        return QTest::qWaitFor([&] { return home() && home()->size() == window->size(); }, kWait) &&
               window->size() == size;
    }
    // Moves the pointer to the widget's point and waits until it is there.
    static bool pointAt(QWidget* widget, const QPoint& point)
    {
        // Moves the real pointer, because the actions menu opens at the cursor and a synthetic
        // click does not move it. The move reaches the X server asynchronously, hence the wait;
        // false means the pointer never arrived.
        const QPoint global = widget->mapToGlobal(point);
        QCursor::setPos(global);
        return QTest::qWaitFor([global] { return QCursor::pos() == global; }, kWait);
    }
    // The panel's row of the meeting; invalid when it is not listed.
    static QModelIndex rowOf(UpcomingMeetingsPanel* panel, qint64 id)
    {
        // Searches by meeting id because row numbers shift as meetings are added. A missing model
        // ends the loop at once and gives an invalid index, the same as a meeting that is not
        // listed.
        QAbstractItemModel* rows = panel->listView()->model();
        for (int row = 0; rows && row < rows->rowCount(); ++row) {
            const QModelIndex index = rows->index(row, 0);
            if (index.data(crv::BaseMeetingsModel::MeetingIdRole).toLongLong() == id)
                return index;
        }
        return {};
    }
    // Clicks the row's more control with the pointer on it; the actions
    // menu that opens, or null.
    crv::gui::ContextMenu* openMoreMenu(UpcomingMeetingsPanel* panel, qint64 id,
                                        QPoint* pointer = nullptr)
    {
        // The row may appear only after the model has changed, so it is awaited. The index is then
        // fetched afresh, as a QModelIndex should not be held while the model can change.
        if (!QTest::qWaitFor([&] { return rowOf(panel, id).isValid(); }, kWait))
            return nullptr;
        const QModelIndex index = rowOf(panel, id);
        crv::gui::ListView* list = panel->listView();
        // Scrolling comes before visualRect(), which would otherwise describe a place outside the
        // viewport where no click could land.
        list->scrollTo(index);
        auto* painter = qobject_cast<crv::gui::MeetingDelegate*>(list->itemDelegate());
        if (!painter)
            return nullptr;
        const QRect row = list->visualRect(index);
        // moreRect() is measured from the row's right edge, so it is shifted by the row's x plus
        // its width, and down by the row's y. In a row at x 0 and 375 wide, for instance, a
        // control starting at -40 is found at 335 in the viewport.
        const QPoint at =
            painter->moreRect(index).translated(row.x() + row.width(), row.y()).center();
        QWidget* viewport = list->viewport();
        if (!pointAt(viewport, at))
            return nullptr;
        if (pointer)
            *pointer = viewport->mapToGlobal(at);
        // Menus opened earlier can still be children of the panel. Remembering them before the
        // click means only a menu created by this click is accepted below.
        const QList<crv::gui::MeetingActionsMenu*> before =
            panel->findChildren<crv::gui::MeetingActionsMenu*>();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        crv::gui::ContextMenu* menu = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                // The wrapper may exist before its menu does, so both the null check and the
                // visibility check are needed before the menu is handed back.
                for (crv::gui::MeetingActionsMenu* m :
                     panel->findChildren<crv::gui::MeetingActionsMenu*>()) {
                    if (!before.contains(m) && m->menu() && m->menu()->isVisible())
                        menu = m->menu();
                }
                return menu != nullptr;
            },
            kWait);
        if (!shown)
            return nullptr;
        return menu;
    }
    // The texts come in the order of the actions, and choose() relies on that by using a text's
    // position as the menu row.
    static QStringList entries(const crv::gui::ContextMenu* menu)
    {
        QStringList out;
        for (const crv::gui::ContextMenuAction* action : menu->actions())
            out.append(action->text());
        return out;
    }
    // Clicks the menu's entry with the pointer on it.
    static bool choose(crv::gui::ContextMenu* menu, const QString& entry)
    {
        // indexOf() gives -1 for an entry the menu lacks, and choose() then fails before anything
        // is clicked. The menu must also be exposed, or the click could come before its window is
        // on the screen.
        const int row = int(entries(menu).indexOf(entry));
        if (row < 0 || !QTest::qWaitForWindowExposed(menu))
            return false;
        const QPoint at = menu->rowRect(row).center();
        if (!pointAt(menu, at))
            return false;
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        return true;
    }

    CallViewRig rig_;
};

void TestHomeScreen::tilesOpenPages_data()
{
    // A tile of -1 stands for the settings button, which is not part of the tile menu but leads to
    // a page in the same way.
    QTest::addColumn<int>("tile");
    QTest::addColumn<int>("page");
    QTest::newRow("chats") << int(HomeScreenMenu::Chats) << 0;
    QTest::newRow("calls") << int(HomeScreenMenu::Calls) << 3;
    QTest::newRow("channels") << int(HomeScreenMenu::Channels) << 2;
    QTest::newRow("contacts") << int(HomeScreenMenu::Contacts) << 5;
    QTest::newRow("settings button") << -1 << 6;
}

// Each tile opens its page of the main screen through the facade.
void TestHomeScreen::tilesOpenPages()
{
    QFETCH(int, tile);
    QFETCH(int, page);
    // The casts give both branches of the conditional the one type QWidget*.
    QWidget* button = tile >= 0 ? static_cast<QWidget*>(home()->menu()->tile(tile)->iconButton())
                                : static_cast<QWidget*>(home()->settingsButton());
    click(button);
    // Compared without waiting: the screen and the page have to change within the click itself.
    QCOMPARE(rig_.window()->currentScreenId(), int(MainWindow::ScreenMain));
    QVERIFY(rig_.mainScreen());
    QCOMPARE(rig_.mainScreen()->currentPageId(), page);
}

void TestHomeScreen::communitiesDialog_data()
{
    // Both rows lead to the same dialog, once through the tile and once through the button in the
    // organisation bar.
    QTest::addColumn<bool>("tile");
    QTest::newRow("communities tile") << true;
    QTest::newRow("click to change") << false;
}

void TestHomeScreen::communitiesDialog()
{
    QFETCH(bool, tile);
    QWidget* button =
        tile
            ? static_cast<QWidget*>(home()->menu()->tile(HomeScreenMenu::Communities)->iconButton())
            : static_cast<QWidget*>(home()->organizationBar()->changeButton());
    QCOMPARE(home()->organizationBar()->changeButton()->text(), QStringLiteral("click to change"));
    click(button);
    QVERIFY(rig_.waitFor<crv::gui::OrganizationsDialog>());
    // The dialog opens over the home screen, so the current screen must not have changed.
    QCOMPARE(rig_.window()->currentScreenId(), int(MainWindow::ScreenHome));
}

// Without open invitations the Meetings tile opens the meetings page; its
// drop-down lists the two meeting actions.
void TestHomeScreen::meetingsTileOpensMeetings()
{
    // Needs a model without invitations, since a single open one would send the click to the other
    // tab; see meetingsTileOpensInvitations().
    crv::gui::HomeScreenMenuItem* meetings = home()->menu()->tile(HomeScreenMenu::Meetings);
    QVERIFY(home()->menu()->invitationsObserver());
    QCOMPARE(home()->menu()->invitationsObserver()->openInvitations(), 0);
    QVERIFY(!meetings->dropDownButton()->isHidden());
    QCOMPARE(meetings->subItems().size(), 2);
    QCOMPARE(meetings->subItems().at(0).text, QStringLiteral("Meet Now"));
    QCOMPARE(meetings->subItems().at(1).text, QStringLiteral("Schedule"));
    // The Meetings tile is number 0, so the loop from 1 covers the rest. isHidden() reports only
    // the button's own state, whereas isVisible() would also depend on its parents being shown.
    for (int i = 1; i < HomeScreenMenu::kTileCount; ++i)
        QVERIFY(home()->menu()->tile(i)->dropDownButton()->isHidden());
    click(meetings->iconButton());
    QCOMPARE(rig_.window()->currentScreenId(), int(MainWindow::ScreenMain));
    QCOMPARE(rig_.mainScreen()->currentPageId(), 4);
    auto* page = qobject_cast<PageMeetings*>(rig_.mainScreen()->page(PageMeetings::kPageId));
    QVERIFY(page);
    QCOMPARE(page->currentTab(), int(PageMeetings::Upcoming));
}

void TestHomeScreen::badges_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size");
    // With a count of 0 the badge has neither text nor size. One digit gives a square of px(24);
    // four digits at scale 1 give 18 + 24 = 42 by 24. The 18 is scaled as a fraction and the sum
    // is cut to whole pixels once.
    QTest::newRow("none") << 0 << QString() << QSize(0, 0);
    QTest::newRow("one digit") << 7 << QStringLiteral("7") << QSize(px(24), px(24));
    QTest::newRow("four digits") << 1234 << QStringLiteral("1234")
                                 << QSize(int(18 * crv::gui::style.scale + px(24)), px(24));
}

void TestHomeScreen::badges()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    QFETCH(QSize, size);
    crv::gui::HomeScreenMenuItem* tile = home()->menu()->tile(HomeScreenMenu::Chats);
    home()->menu()->setCounter(HomeScreenMenu::Chats, count);
    CounterBadge* badge = tile->badge();
    QCOMPARE(badge->text(), text);
    QCOMPARE(badge->size(), size);
    QCOMPARE(badge->isVisible(), count > 0);
    // topRight() names the last column inside the badge. In a tile 100 wide that is 98, while the
    // tile's own last column is 99, so one pixel stays free on the right.
    if (count > 0)
        QCOMPARE(badge->geometry().topRight(), QPoint(tile->width() - 2, 0));
    // The tile is shared with later tests, so its counter goes back to 0.
    home()->menu()->setCounter(HomeScreenMenu::Chats, 0);
}

// The main window's unread counts reach the Chats, Channels and Communities
// tiles.
void TestHomeScreen::unreadCounters()
{
    // The arguments are the counts for Chats, Channels and Communities in that order; the 0 for
    // the last must leave its badge hidden.
    home()->setUnreadCounters(3, 12, 0);
    QCOMPARE(home()->menu()->tile(HomeScreenMenu::Chats)->badge()->text(), QStringLiteral("3"));
    QCOMPARE(home()->menu()->tile(HomeScreenMenu::Channels)->badge()->text(), QStringLiteral("12"));
    QVERIFY(!home()->menu()->tile(HomeScreenMenu::Communities)->badge()->isVisible());
    home()->setUnreadCounters(0, 0, 0);
}

void TestHomeScreen::layoutWidth_data()
{
    QTest::addColumn<int>("extra");
    QTest::addColumn<bool>("narrow");
    // The two rows sit on either side of the limit: at scale 1, 799 is still narrow and 800 is
    // already wide.
    QTest::newRow("one pixel short") << -1 << true;
    QTest::newRow("wide enough") << 0 << false;
}

// Below 800 px (at scale 1) the panel goes under the grid.
void TestHomeScreen::layoutWidth()
{
    QFETCH(int, extra);
    QFETCH(bool, narrow);
    // Two blocks of 375, the gap of 30 between them and a margin of 10 on each side: 750 + 30 + 20
    // = 800 at scale 1.
    QCOMPARE(HomeScreen::wideLayoutWidth(), 2 * px(375) + px(30) + 2 * px(10));
    if (crv::gui::style.scale == 1.0f)
        QCOMPARE(HomeScreen::wideLayoutWidth(), 800);
    rig_.window()->showNormal();
    rig_.window()->resize(HomeScreen::wideLayoutWidth() + extra, px(760));
    // The window manager applies the new size later, so the layout is checked only once the home
    // screen has the exact width.
    QTRY_COMPARE_WITH_TIMEOUT(home()->width(), HomeScreen::wideLayoutWidth() + extra, kWait);
    QCOMPARE(home()->isNarrow(), narrow);
    UpcomingMeetingsPanel* panel = home()->upcomingPanel();
    QVERIFY(panel);
    const QRect grid = home()->menu()->geometry();
    QCOMPARE(grid.size(), QSize(px(375), px(305)));
    if (narrow) {
        QCOMPARE(panel->x(), grid.x());
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. A grid at y 100 and
        // 305 high ends at 404, which puts the panel at 435 at scale 1. The wide case does the
        // same with right().
        QCOMPARE(panel->y(), grid.bottom() + 1 + px(30));
        QCOMPARE(panel->width(), px(375));
    } else {
        QCOMPARE(panel->x(), grid.right() + 1 + px(30));
        QCOMPARE(panel->y(), grid.y());
        QCOMPARE(panel->size(), QSize(px(375), px(305)));
    }
    QVERIFY(dialogtest::DialogRig::save(rig_.window(),
                                        narrow ? "homescreen_narrow" : "homescreen_wide"));
}

// The lock button shows only with a passcode, and the organisation bar
// moves left of it.
void TestHomeScreen::lockButtonFollowsPasscode()
{
    crv::AppServices* services = crv::AppServices::instance();
    // The passcode belongs to the one AppServices instance and not to the screen, so the test has
    // to start without one and remove its own before it ends.
    QVERIFY(!services->hasPasscode());
    QVERIFY(!home()->lockButton()->isVisible());
    const int m = px(10);
    QCOMPARE(home()->organizationBar()->geometry().right() + 1, home()->settingsButton()->x() - m);
    services->setPasscode(QStringLiteral("1357"));
    QVERIFY(home()->lockButton()->isVisible());
    // Two distances apply once the button shows: 5 between it and the settings button, 10 between
    // it and the organisation bar. The bar's gap is the same as before, only measured from the
    // lock button.
    QCOMPARE(home()->lockButton()->geometry().right() + 1 + px(5), home()->settingsButton()->x());
    QCOMPARE(home()->organizationBar()->geometry().right() + 1, home()->lockButton()->x() - m);

    click(home()->lockButton());
    // The lock takes effect within the click, while the change to the lock screen may follow later
    // and is awaited.
    QVERIFY(services->isLocked());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->currentScreenId(), int(MainWindow::ScreenLock), kWait);
    QVERIFY(services->unlock(QStringLiteral("1357")));
    // Unlocking alone keeps the passcode, and the lock button would stay visible; removing it is
    // what hides the button again.
    services->removePasscode();
    rig_.facade()->showScreen(MainWindow::ScreenHome);
    QTRY_VERIFY_WITH_TIMEOUT(home() && home()->isVisible(), kWait);
    QVERIFY(!home()->lockButton()->isVisible());
}

// Without a day source the panel's day is the server's local day, however
// far the machine's clock is off.
void TestHomeScreen::dayByServerClock_data()
{
    QTest::addColumn<int>("machineAhead");

    // Offsets in seconds, where 86400 is one day. A full day either way makes the server's date
    // differ from the machine's at any hour.
    QTest::newRow("a day ahead") << 86400;
    QTest::newRow("a day behind") << -86400;
}

void TestHomeScreen::dayByServerClock()
{
    QFETCH(int, machineAhead);
    crv::Clock* clock = crv::appClock();
    const qint32 offset = clock->serverTimeOffset();
    // The guard runs on every way out, including the early return of a failed check. The server
    // time is rebuilt from the present local time plus the saved offset, so seconds spent in the
    // test are not lost. The clock and the day source come first, then the home screen is
    // activated again to read them.
    auto restore = qScopeGuard([this, clock, offset] {
        clock->setServerTime(qint32(clock->localTime()) + offset);
        HomeScreen::setDaySource(&today);
        rig_.facade()->showMainPage(0);
        rig_.facade()->showScreen(MainWindow::ScreenHome);
    });
    // A machine that is a day ahead means a server time of local time minus 86400, which is
    // yesterday; with -86400 the sign turns and the server is at tomorrow.
    clock->setServerTime(qint32(clock->localTime()) - machineAhead);
    HomeScreen::setDaySource(nullptr);
    // The screen reads its day when it is activated, so it has to be left for the main screen and
    // shown again.
    rig_.facade()->showMainPage(0);
    rig_.facade()->showScreen(MainWindow::ScreenHome);
    QTRY_VERIFY_WITH_TIMEOUT(home() && home()->isVisible(), kWait);
    QCOMPARE(home()->currentDay(), QDateTime::fromSecsSinceEpoch(clock->serverTime()).date());
}

// No meeting today: the empty state, and no repaint timer.
void TestHomeScreen::upcomingEmpty()
{
    // Holds only while no meeting of the fixed day is in the model, so this runs before
    // upcomingToday() adds one.
    UpcomingMeetingsPanel* panel = home()->upcomingPanel();
    QVERIFY(panel);
    QCOMPARE(home()->currentDay(), fakeDay);
    QCOMPARE(panel->meetings()->rowCount(), 0);
    QVERIFY(panel->emptyLabel()->isVisible());
    QCOMPARE(panel->emptyLabel()->text(), QStringLiteral("No upcoming meetings today"));
    QVERIFY(panel->scheduleButton()->isVisible());
    QCOMPARE(panel->scheduleButton()->text(), QStringLiteral("Click to schedule"));
    QVERIFY(!panel->listView()->isVisible());
    QVERIFY(!panel->repaintTimer().isActive());
    // The interval, in milliseconds, is set even while the timer rests, so starting it is all a
    // first meeting has to cause.
    QCOMPARE(panel->repaintTimer().interval(), 10000);
}

// A meeting of today replaces the empty state; one of tomorrow waits for
// an activation on that day.
void TestHomeScreen::upcomingToday()
{
    UpcomingMeetingsPanel* panel = home()->upcomingPanel();
    QVERIFY(panel);
    const QDate day = home()->currentDay();
    // The model takes tomorrow's meeting, but the panel's list filters it out and keeps its empty
    // state.
    addMeeting(901, QDateTime(day.addDays(1), QTime(10, 0)));
    QCOMPARE(panel->meetings()->rowCount(), 0);
    QVERIFY(panel->emptyLabel()->isVisible());

    addMeeting(902, QDateTime(day, QTime(23, 59)));
    // No wait here: adding the meeting must update the list, the empty state and the timer before
    // the call returns.
    QCOMPARE(panel->meetings()->rowCount(), 1);
    QVERIFY(panel->listView()->isVisible());
    QVERIFY(!panel->emptyLabel()->isVisible());
    QVERIFY(!panel->scheduleButton()->isVisible());
    QVERIFY(panel->repaintTimer().isActive());
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), "homescreen_upcoming"));

    // Activated again the same day: nothing changes.
    rig_.facade()->showMainPage(0);
    rig_.facade()->showScreen(MainWindow::ScreenHome);
    QCOMPARE(panel->meetings()->rowCount(), 1);

    // The next day's activation lists tomorrow's meeting.
    fakeDay = day.addDays(1);
    rig_.facade()->showMainPage(0);
    rig_.facade()->showScreen(MainWindow::ScreenHome);
    QCOMPARE(home()->currentDay(), fakeDay);
    // Still one row, but another one: 902 has dropped out with its day and 901 has come in, which
    // is why the id is compared as well.
    QCOMPARE(panel->meetings()->rowCount(), 1);
    QCOMPARE(
        panel->meetings()->index(0, 0).data(crv::BaseMeetingsModel::MeetingIdRole).toLongLong(),
        901);
    // Puts back only the source. Meetings 901 and 902 stay in the model, so later tests find their
    // own rows by id and not by a fixed row number.
    fakeDay = day;
}

// With an open invitation the Meetings tile counts it and ends on the
// meetings page's Invitations tab.
void TestHomeScreen::meetingsTileOpensInvitations()
{
    crv::gui::HomeScreenMenuItem* meetings = home()->menu()->tile(HomeScreenMenu::Meetings);
    QVERIFY(meetings->badge()->text().isEmpty());
    // addMeeting() uses the default context unchecked for an invitation, so its existence is
    // confirmed first.
    QVERIFY(crv::base::Context::findDefault());
    addMeeting(903, QDateTime::currentDateTime().addDays(2), true);
    // The observer counts the invitation at once; the badge may follow a little later and is
    // therefore awaited.
    QCOMPARE(home()->menu()->invitationsObserver()->openInvitations(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(meetings->badge()->text(), QStringLiteral("1"), kWait);
    click(meetings->iconButton());
    QCOMPARE(rig_.window()->currentScreenId(), int(MainWindow::ScreenMain));
    QCOMPARE(rig_.mainScreen()->currentPageId(), int(PageMeetings::kPageId));
    auto* page = qobject_cast<PageMeetings*>(rig_.mainScreen()->page(PageMeetings::kPageId));
    QVERIFY(page);
    QCOMPARE(page->currentTab(), int(PageMeetings::Invitations));
}

void TestHomeScreen::upcomingMoreMenu_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("question");
    // The type id of the request that confirming the box must send. 0 marks the entry that sends
    // none, and for it the question column holds the notice shown after copying.
    QTest::addColumn<quint32>("method");
    QTest::newRow("cancel") << "Cancel meeting"
                            << "Are you sure want to cancel meeting \"Standup\"?"
                            << mt::TLPCancelScheduledMeeting::kTypeId;
    QTest::newRow("revoke link")
        << "Revoke Link"
        << "Current link will be deactivated, and a new one will be generated"
        << mt::TLPUpdateScheduledMeetingInvitationToken::kTypeId;
    QTest::newRow("copy link") << "Copy Invitation Link"
                               << "Meeting invite link has been copied to clipboard" << 0u;
}

// The more control of an own meeting's row opens its actions menu at the
// pointer; a chosen entry acts on that meeting at the server.
void TestHomeScreen::upcomingMoreMenu()
{
    QFETCH(QString, entry);
    QFETCH(QString, question);
    QFETCH(quint32, method);
    // Static, so that each data row works on a meeting of its own: 921, 922 and 923. The ids also
    // keep the expected requests and links apart.
    static qint64 id = 920;
    ++id;
    UpcomingMeetingsPanel* panel = home()->upcomingPanel();
    QVERIFY(panel);
    QVERIFY(addTodaysMeeting(id, qint32(rig_.selfId()), QStringLiteral("Standup"), true));
    // Emptied so that the copied link cannot be mistaken for text left from before.
    QGuiApplication::clipboard()->clear();
    const int before = method ? rig_.count(method) : 0;
    // Wide enough for the menu to fit right of and below the pointer.
    QVERIFY(resizeWindow(QSize(px(1200), px(760))));
    QPoint pointer;
    crv::gui::ContextMenu* menu = openMoreMenu(panel, id, &pointer);
    QVERIFY(menu);
    const QRect area = rig_.window()->geometry();
    // Shows first that the menu fits at the pointer without being moved; only then does the next
    // check, that it opens exactly there, hold.
    QVERIFY(area.contains(QRect(pointer, menu->size())));
    QCOMPARE(menu->pos(), pointer);
    QVERIFY(entries(menu).contains(QStringLiteral("Cancel meeting")));
    QVERIFY(entries(menu).contains(QStringLiteral("Revoke Link")));
    QVERIFY(dialogtest::DialogRig::save(menu, "homescreen_upcoming_menu"));
    QVERIFY(choose(menu, entry));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), question, kWait);
    if (!method) {
        QCOMPARE(dialogtest::DialogRig::clipboardText(),
                 QStringLiteral("https://links.example.test/7/joinmeeting/tok-%1").arg(id));
        return;
    }
    // Choosing the entry must only ask. The request may go out once the box is answered with yes,
    // so the count is compared on both sides of that click.
    QCOMPARE(rig_.count(method), before);
    QVERIFY(rig_.clickBox(true));
    tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLlong>> ids;
    ids.append(tl::core::TLlong(quint64(id)));
    // The whole request is compared byte by byte, so a wrong meeting id fails too. Cancelling
    // takes a list of ids, here with one element, while renewing the link takes a single id.
    const QByteArray expected =
        method == mt::TLPCancelScheduledMeeting::kTypeId
            ? nettest::serializedBytes(mt::TLPCancelScheduledMeeting(ids))
            : nettest::serializedBytes(
                  mt::TLPUpdateScheduledMeetingInvitationToken(tl::core::TLlong(quint64(id))));
    QCOMPARE(rig_.waitForRequest(method, before + 1), expected);
}

// Another organiser's meeting offers only to cancel it; the box's No sends
// nothing.
void TestHomeScreen::upcomingMoreMenuOfAnotherOrganiser()
{
    UpcomingMeetingsPanel* panel = home()->upcomingPanel();
    QVERIFY(panel);
    constexpr qint64 kId = 940;
    // Organiser 501 is not the signed-in user, and the record is marked as not own; the menu is
    // then left with a single entry.
    QVERIFY(addTodaysMeeting(kId, 501, QStringLiteral("Review"), false));
    crv::gui::ContextMenu* menu = openMoreMenu(panel, kId);
    QVERIFY(menu);
    QCOMPARE(entries(menu), QStringList{QStringLiteral("Cancel meeting")});
    QVERIFY(dialogtest::DialogRig::save(menu, "homescreen_upcoming_menu_other"));
    const int before = rig_.count(mt::TLPCancelScheduledMeeting::kTypeId);
    QVERIFY(choose(menu, QStringLiteral("Cancel meeting")));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(),
                              QStringLiteral("Are you sure want to cancel meeting \"Review\"?"),
                              kWait);
    QVERIFY(rig_.clickBox(false));
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentHolder(), kWait);
    // A later request of the same controller arrives after anything the box
    // might have sent.
    const int loads = rig_.count(mt::TLPGetScheduledMeetingParticipants::kTypeId);
    crv::calls::CallsController::of(rig_.context())->loadParticipants(kId, {});
    QVERIFY(
        !rig_.waitForRequest(mt::TLPGetScheduledMeetingParticipants::kTypeId, loads + 1).isEmpty());
    QCOMPARE(rig_.count(mt::TLPCancelScheduledMeeting::kTypeId), before);
}

void TestHomeScreen::upcomingMoreMenuStaysInWindow_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("shiftX");
    QTest::addColumn<bool>("shiftY");
    QTest::addColumn<int>("others");  // meetings listed before it
    // The wide layout's panel ends a margin before the right edge; the
    // narrow one puts it under the grid, its last row near the bottom of a
    // window of the least height (0).
    QTest::newRow("right edge") << QSize(px(800), px(760)) << true << false << 0;
    // One pixel below the wide limit selects the narrow layout. The six meetings before it push
    // the row down until the menu no longer fits below the pointer.
    QTest::newRow("bottom edge") << QSize(px(799), 0) << false << true << 6;
}

// Near the window's right or bottom edge the actions menu is shifted left or
// up so that it lies inside the window.
void TestHomeScreen::upcomingMoreMenuStaysInWindow()
{
    QFETCH(QSize, window);
    QFETCH(bool, shiftX);
    QFETCH(bool, shiftY);
    QFETCH(int, others);
    // Static, so ids go on across the data rows: the first adds 961, the second 962 to 968.
    static qint64 next = 960;
    UpcomingMeetingsPanel* panel = home()->upcomingPanel();
    QVERIFY(panel);
    // Runs to others inclusive, which adds the meeting under test as well as those before it.
    for (int i = 0; i <= others; ++i)
        QVERIFY(addTodaysMeeting(++next, qint32(rig_.selfId()), QStringLiteral("Standup"), true));
    // The last row's meeting.
    QAbstractItemModel* rows = panel->listView()->model();
    QVERIFY(rows && rows->rowCount() > others);
    // The meetings share one start time and earlier tests may have left more, so the id is read
    // from the last row and not presumed to be the one added last.
    const qint64 id = rows->index(rows->rowCount() - 1, 0)
                          .data(crv::BaseMeetingsModel::MeetingIdRole)
                          .toLongLong();
    if (window.height() == 0)
        window.setHeight(rig_.window()->minimumHeight());
    QVERIFY(resizeWindow(window));
    QPoint pointer;
    crv::gui::ContextMenu* menu = openMoreMenu(panel, id, &pointer);
    QVERIFY(menu);
    const QRect area = rig_.window()->geometry();
    QVERIFY(area.contains(pointer));
    // A menu larger than the window could not be brought inside by any shift, so the checks below
    // depend on this.
    QVERIFY(menu->width() < area.width() && menu->height() < area.height());
    // At the pointer the menu would run out of the window on that side.
    QCOMPARE(pointer.x() + menu->width() - 1 > area.right(), shiftX);
    // These two checks confirm that the data row really causes an overflow on the intended side
    // and on no other.
    QCOMPARE(pointer.y() + menu->height() - 1 > area.bottom(), shiftY);
    // right() and bottom() are the last pixels inside. In a window from x 0 to 799, a menu 200
    // wide moves to 599 and covers up to 798, one pixel short of the edge; bottom works alike.
    const QPoint expected(shiftX ? area.right() - menu->width() : pointer.x(),
                          shiftY ? area.bottom() - menu->height() : pointer.y());
    QCOMPARE(menu->pos(), expected);
    QVERIFY(area.contains(menu->geometry()));
    // The QPointer turns null when the menu is deleted, so the wait lasts until it is really gone
    // and not merely hidden.
    const QPointer<crv::gui::ContextMenu> shown(menu);
    menu->close();
    QTRY_VERIFY_WITH_TIMEOUT(!shown, kWait);
}

// A reset of the community's data empties the list at once: the empty state
// comes back and the repaint timer stops.
void TestHomeScreen::upcomingEmptyAgainAfterReset()
{
    UpcomingMeetingsPanel* panel = home()->upcomingPanel();
    QVERIFY(panel);
    // Adds its own meeting so that the list is filled whatever ran before; otherwise the reset
    // would have nothing to empty.
    QVERIFY(addTodaysMeeting(990, qint32(rig_.selfId()), QStringLiteral("Standup"), true));
    QVERIFY(panel->meetings()->rowCount() > 0);
    QVERIFY(panel->listView()->isVisible());
    QVERIFY(panel->repaintTimer().isActive());

    rig_.context()->reset();
    // Checked straight after the reset with no wait, since the panel must not show rows of
    // meetings the model has already dropped.
    QCOMPARE(panel->meetings()->rowCount(), 0);
    QVERIFY(panel->emptyLabel()->isVisible());
    QVERIFY(panel->scheduleButton()->isVisible());
    QVERIFY(!panel->listView()->isVisible());
    QVERIFY(!panel->repaintTimer().isActive());
}

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestHomeScreen>(argc, argv);
}

#include "tst_homescreen.moc"
