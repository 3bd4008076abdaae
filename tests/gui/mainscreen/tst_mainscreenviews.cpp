// The main screen's page and view machinery and the page bases, on the real
// facade's main window after a sign-in.

#include "tests/gui/mainscreen/mainscreenrig.h"

#include "app/core/appservices.h"
#include "app/rvapp.h"
#include "base/context/context.h"
#include "base/model/organization.h"
#include "base/model/rvmodel.h"
#include "config/globalconfig.h"
#include "config/settingsfiles.h"
#include "gui/mainscreen/abstractview.h"
#include "gui/mainscreen/mainmenu.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/mainscreen/mainscreenpage.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/buttontooltip.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/searchfield.h"
#include "gui/widgets/splitter.h"
#include "tests/support/logrecorder.h"
#include "tests/support/windowmanager.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>

using crv::gui::AbstractView;
using crv::gui::MainScreen;
using crv::gui::MainScreenPage;
using crv::gui::MainScreenPageWithSearch;
using crv::gui::MainWindow;
using mainscreentest::SearchPage;
using mainscreentest::WholePage;
using testsupport::LogRecorder;
using windowstest::kWait;

namespace {

// Stands in for views 2 to 5. It writes its activations and deactivations, with its id, into a
// list it does not own, so a case can check both which calls came and in what order.
class NotingView : public AbstractView {
public:
    NotingView(MainScreen* screen, int id, QStringList* notes)
        : AbstractView(screen), id_(id), notes_(notes)
    {
    }
    int viewId() override { return id_; }
    void activate() override { notes_->append(QStringLiteral("activate %1").arg(id_)); }
    void deactivate() override { notes_->append(QStringLiteral("deactivate %1").arg(id_)); }
    // As the media overview: kept off the back list and dropped when left.
    bool isInHistory() override { return id_ != 4; }
    bool isDisposable() override { return id_ == 4; }
    // Only the pointer is kept. peerOverPageWithoutViews compares it with the user it passed,
    // which shows that the peer reached the view and not just that the view became visible.
    void setPeer(crv::base::RVPeerData* peer) override { peer_ = peer; }
    crv::base::RVPeerData* peer() const { return peer_; }

private:
    const int id_;
    QStringList* notes_;
    crv::base::RVPeerData* peer_ = nullptr;
};

// Read from the style at each call, so the expected header positions follow the style instead of a
// pixel number fixed here.
int headerMargin()
{
    return crv::gui::style.mainScreenPages.marginX;
}

// An object released with deleteLater() lives until its DeferredDelete event is handled, which
// normally takes a return to the event loop. The null receiver delivers these events for all
// objects at once, so a case can check the deletion straight after.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Returns the first top-level context menu that is visible, or null. The visibility test matters
// because a closed menu can stay among the top-level widgets. The caller does not own the result
// and should ask again after a menu has closed.
crv::gui::ContextMenu* openMenu()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* menu = dynamic_cast<crv::gui::ContextMenu*>(widget); menu && menu->isVisible())
            return menu;
    }
    return nullptr;
}

}  // namespace

class TestMainScreenViews : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        // Views 2 to 5 become NotingViews. View 1 gets no maker here; it is the placeholder that
        // firstPage checks, and its switches leave nothing in notes_.
        for (int id = 2; id <= 5; ++id) {
            MainScreen::setViewMaker(
                id, [this, id](MainScreen* screen) { return new NotingView(screen, id, &notes_); });
        }
        // Pages 0 and 5 have a search header, which lockButton needs twice to see both react. Page
        // 6 is the one that shows no views.
        for (int id : {0, 5})
            MainScreen::setPageMaker(id, [id](MainScreen* s) { return new SearchPage(s, id); });
        MainScreen::setPageMaker(6, [](MainScreen* s) { return new WholePage(s, 6); });
        QVERIFY(rig_.showWindow());
        QVERIFY(rig_.startConnected());
        QVERIFY(rig_.signInByPhone());
        rig_.appManager->activateContext(7, ::PeerId(), false);
        // Context 7 has to be current before the screen is shown: firstPage expects the page and
        // the view to report the current context as their own.
        QCOMPARE(crv::base::Context::current(), rig_.appManager->findContext(7));
        rig_.facade()->showScreen(4);
        QCOMPARE(rig_.window()->currentScreenId(), 4);
        QVERIFY(screen());
        // The first case starts from a screen at rest, since positions read during an animation
        // would not be the final ones.
        QTRY_VERIFY_WITH_TIMEOUT(screen()->isAnimationStopped(), kWait);
    }
    void cleanupTestCase()
    {
        // The view makers capture this object and are static, so they are emptied here while it
        // still exists.
        for (int id = 2; id <= 5; ++id)
            MainScreen::setViewMaker(id, {});
        for (int id : {0, 5, 6})
            MainScreen::setPageMaker(id, {});
        rig_.stop();
    }
    // Qt Test runs this before each case and each data row. It brings back page 0, view 1 and the
    // window's own layout mode, because the screen is shared and the cases leave it on other pages
    // and views.
    void init()
    {
        screen()->setCurrentPage(0);
        // Cases such as sameView expect exactly one entry on the back list after their first
        // switch, so they depend on this return to view 1 leaving no older entries behind.
        screen()->showView(1, false, false);
        screen()->setLayoutMode(rig_.window()->layoutMode());
        // Cleared last, because leaving a NotingView for view 1 above can itself add a
        // "deactivate" note.
        notes_.clear();
    }

    // The first activation selects page 0; page and view share the screen
    // at the stored ratio, with the view column right of the page.
    void firstPage()
    {
        MainScreen* s = screen();
        QCOMPARE(s->currentPageId(), 0);
        MainScreenPage* page = s->currentPage();
        QVERIFY(page && page->isVisible());
        AbstractView* placeholder = s->existingView(1);
        QVERIFY(placeholder && placeholder->isVisible());
        QCOMPARE(placeholder->viewId(), 1);
        QVERIFY(placeholder->isCurrentView());
        QCOMPARE(placeholder->parentMainScreen(), s);
        QCOMPARE(placeholder->context(), crv::base::Context::current());
        QCOMPARE(page->context(), crv::base::Context::current());
        const int menuWidth = crv::gui::scaled(88, crv::gui::style.scale);
        QCOMPARE(s->mainMenu()->geometry(), QRect(0, 0, menuWidth, s->height()));
        QCOMPARE(page->geometry().left(), menuWidth);
        // The ratio divides only what the menu leaves, and the result is cut to whole pixels. With
        // a screen of 1000, a menu of 88 and a ratio of 0.5 the page is 456 wide, covers 88 to
        // 543, and the view starts at 544.
        QCOMPARE(page->width(), int((s->width() - menuWidth) * crv::config::mainSplitterRatio()));
        QCOMPARE(placeholder->geometry().left(), page->geometry().right() + 1);
        QCOMPARE(placeholder->geometry().right(), s->width() - 1);
        QVERIFY(s->splitter()->isVisible());
        QVERIFY(!s->isExclusive());
        QCOMPARE(rig_.facade()->mainWindow()->currentScreen()->currentView(), 1);
        s->grab().save(guitest::artifactsDir() + QStringLiteral("/mainscreen-page0.png"));
    }

    // The organisation square, then the page buttons without Visits (kind
    // 13 off) and without Home (kind 9 off).
    void menuButtons()
    {
        crv::gui::MainMenu* menu = screen()->mainMenu();
        const int w = menu->width();
        // The inset is 15 percent of the menu width, cut to an integer. For a width of 88 it is
        // 13, which gives a square of 62 by 62 at (13, 13).
        const int x = int(w * 0.15);
        QCOMPARE(menu->organizationButton()->geometry(), QRect(x, x, w - 2 * x, w - 2 * x));
        QVERIFY(menu->homeButton()->isHidden());
        QList<int> ids;
        QStringList texts;
        // The organisation takes a square as high as the menu is wide, so the first page button
        // starts at y = w. Adding each height in turn checks that the buttons follow each other
        // without gaps or overlaps.
        int y = w;
        for (crv::gui::MainMenuButton* button : menu->pageButtons()) {
            ids.append(button->pageId());
            QCOMPARE(button->id(), button->pageId());
            QCOMPARE(button->geometry().top(), y);
            // The buttons stop one pixel short of the menu's right edge: 87 wide in a menu of 88.
            QCOMPARE(button->width(), w - 1);
            y += button->height();
        }
        // Page 1 is missing, so from the second button on position and page id differ: at(1) is
        // page 2 and at(2) is page 3. The other cases index the list on this basis.
        QCOMPARE(ids, (QList<int>{0, 2, 3, 4, 5, 6, 7}));
        QVERIFY(menu->pageButtons().at(0)->isChecked());
    }

    // Clicking Calls selects page 3 and moves the check; Chats returns.
    void menuClick()
    {
        crv::gui::MainMenu* menu = screen()->mainMenu();
        crv::gui::MainMenuButton* chats = menu->pageButtons().at(0);
        crv::gui::MainMenuButton* calls = menu->pageButtons().at(2);
        QCOMPARE(calls->pageId(), 3);
        QTest::mouseClick(calls, Qt::LeftButton, {}, calls->rect().center());
        // initTestCase registers no maker for page 3, so this case looks only at the current id
        // and the checked buttons, and asks for a visible page only after returning to page 0.
        QCOMPARE(screen()->currentPageId(), 3);
        QVERIFY(calls->isChecked());
        QVERIFY(!chats->isChecked());
        QTest::mouseClick(chats, Qt::LeftButton, {}, chats->rect().center());
        QCOMPARE(screen()->currentPageId(), 0);
        QVERIFY(chats->isChecked());
        QVERIFY(!calls->isChecked());
        QVERIFY(screen()->currentPage()->isVisible());
    }

    // Each page icon shows its glyph in the button's colour (the accent when
    // checked) on the menu's white, not a filled square.
    void menuIcons()
    {
        crv::gui::MainMenu* menu = screen()->mainMenu();
        for (crv::gui::MainMenuButton* button : menu->pageButtons()) {
            // The expected colour depends on the checked state. After init the button of page 0 is
            // the checked one, so the loop covers both colours.
            const QColor colour = button->isChecked() ? crv::gui::style.accent->color
                                                      : crv::gui::style.mainMenuIcon->color;
            const QRect icon = button->iconRect();
            // These three are declared outside the lambda because the checks after the wait use
            // the image and counts of its last attempt.
            QImage image;
            int glyph = 0;
            int white = 0;
            // The background colour animates in at the start.
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    // Format_RGB32 makes the pixels opaque, so they can be compared directly with
                    // QColor::rgb() and qRgb(), which carry full alpha too.
                    image = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
                    // The macro runs the lambda again until it succeeds, so both counts restart on
                    // each attempt; otherwise pixels from earlier grabs would add up and break the
                    // area limits below.
                    glyph = 0;
                    white = 0;
                    for (int y = icon.top(); y <= icon.bottom(); ++y) {
                        for (int x = icon.left(); x <= icon.right(); ++x) {
                            const QRgb pixel = image.pixel(x, y);
                            // Only exact matches count. Blended pixels at the edge of a glyph fall
                            // in neither total, so glyph and white need not add up to the area.
                            glyph += pixel == colour.rgb() ? 1 : 0;
                            white += pixel == qRgb(255, 255, 255) ? 1 : 0;
                        }
                    }
                    return glyph > 0;
                }(),
                kWait);
            // For an icon of 24 by 24 the area is 576, so more than 288 pixels must be white and
            // fewer than 192 in the glyph colour. A filled square would have 576 glyph pixels and
            // no white, and fail both.
            const int area = icon.width() * icon.height();
            QVERIFY2(white > area / 2, qPrintable(QStringLiteral("page %1: %2 of %3 white")
                                                      .arg(button->pageId())
                                                      .arg(white)
                                                      .arg(area)));
            QVERIFY2(glyph < area / 3, qPrintable(QStringLiteral("page %1: %2 of %3 glyph")
                                                      .arg(button->pageId())
                                                      .arg(glyph)
                                                      .arg(area)));
            // A corner of the icon has to be background, which also catches a shape that fills the
            // rectangle's edge but stays within the area limits.
            QCOMPARE(QColor(image.pixel(icon.topLeft())), QColor(Qt::white));
        }
    }

    // The rows sit on both sides of the caps: 99 and 999 are the last numbers shown as they are,
    // and one more turns them into "99+" and "999+". Zero gives an empty text, not "0".
    void counters_data()
    {
        QTest::addColumn<int>("own");
        QTest::addColumn<int>("other");
        QTest::addColumn<QString>("ownText");
        QTest::addColumn<QString>("otherText");
        QTest::newRow("below the limits") << 99 << 999 << "99"
                                          << "999";
        QTest::newRow("at the limits") << 100 << 1000 << "99+"
                                       << "999+";
        QTest::newRow("none") << 0 << 0 << ""
                              << "";
    }
    // The window's one pass per change hands the counts to the menu: the
    // current context's chats, and all other contexts together.
    void counters()
    {
        QFETCH(int, own);
        QFETCH(int, other);
        QFETCH(QString, ownText);
        QFETCH(QString, otherText);
        // Both contexts are used without a null check, so the case depends on the phone sign-in
        // providing context 3 as well as context 7.
        crv::base::RVModel* current = rig_.appManager->findContext(7)->model();
        crv::base::RVModel* others = rig_.appManager->findContext(3)->model();
        // The models live on between data rows, so all three kinds are zeroed first. A count left
        // from the row before would be added to the totals.
        for (int kind = 0; kind < 3; ++kind) {
            current->setUnreadCount(kind, 0);
            others->setUnreadCount(kind, 0);
        }
        current->setUnreadCount(0, own);
        // The other context's count goes in under kind 1, while the current one uses kind 0, so
        // the organisation's total has to include more than the first kind.
        others->setUnreadCount(1, other);
        crv::gui::MainMenu* menu = screen()->mainMenu();
        // The window's counting pass, as its queued call runs it.
        rig_.window()->handleUnreadCounterUpdated();
        QCOMPARE(menu->pageButtons().at(0)->counterText(), ownText);
        QCOMPARE(menu->organizationButton()->counterText(), otherText);
        // The second button, page 2, must stay empty: the current context's count belongs to the
        // chats button alone.
        QVERIFY(menu->pageButtons().at(1)->counterText().isEmpty());
        // Only the first row has this count, so the screenshot is written once and not replaced by
        // later rows.
        if (own == 99)
            screen()->grab().save(guitest::artifactsDir() +
                                  QStringLiteral("/mainscreen-counters.png"));
    }

    // Hovering the organisation shows its name; leaving fades it out.
    void organizationTooltip()
    {
        crv::gui::MainMenu* menu = screen()->mainMenu();
        crv::base::RVOrganization* organization = crv::base::Context::current()->organization();
        QVERIFY(organization);
        crv::gui::OrganizationButton* button = menu->organizationButton();
        // The pointer goes to the middle of the button, and the tooltip is waited for because it
        // need not appear within this call.
        QTest::mouseMove(button, button->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(menu->tooltip()->isVisible(), kWait);
        QCOMPARE(menu->tooltip()->text(), organization->name());
        // Checked as soon as the tooltip is visible, while it should still be fading in; waiting
        // for the animation first would make this comparison meaningless.
        QCOMPARE(menu->tooltip()->animationState(), int(AbstractView::Showing));
        QTRY_VERIFY_WITH_TIMEOUT(menu->tooltip()->isAnimationStopped(), kWait);
        // Moving onto the view is what makes the pointer leave the button. The fade-in has
        // finished by then, so the wait below covers a fade-out that starts from a fully shown
        // tooltip.
        QTest::mouseMove(screen()->existingView(1), screen()->existingView(1)->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(!menu->tooltip()->isVisible(), kWait);
    }

    // Five forward switches keep the four newest ids; going back walks them
    // newest first without pushing, then falls back to view 1.
    void backList()
    {
        MainScreen* s = screen();
        // Starting from view 1, the switches push 1, 2, 3, 5 and 2 in that order. Newest first
        // that is 2, 5, 3, 2, 1, and the limit of four drops the 1.
        for (int id : {2, 3, 5, 2, 3})
            s->showView(id, false, true);
        QCOMPARE(s->currentView(), 3);
        QCOMPARE(s->backList(), (QList<int>{2, 5, 3, 2}));
        QVERIFY(s->existingView(3)->isVisible());
        QVERIFY(!s->existingView(2)->isVisible());
        // Each step takes the front entry: from view 3 the first goes to 2 and leaves {5, 3, 2}.
        // After four steps view 2 is current and the list is empty, which shows that the views
        // left on the way were not pushed.
        for (int expected : {2, 5, 3, 2}) {
            s->undoView();
            QCOMPARE(s->currentView(), expected);
            QVERIFY(s->existingView(expected)->isVisible());
        }
        QVERIFY(s->backList().isEmpty());
        // With nothing left on the list the step still leaves view 2, for view 1, and again pushes
        // nothing.
        s->undoView();
        QCOMPARE(s->currentView(), 1);
        QVERIFY(s->backList().isEmpty());
    }

    // The current view only takes the focus; nothing is pushed or called.
    void sameView()
    {
        MainScreen* s = screen();
        s->showView(2, false, false);
        // The first switch has noted "activate 2". Clearing it means that whatever is in the list
        // afterwards came from the repeated call.
        notes_.clear();
        s->showView(2, false, false);
        // The 1 was pushed by the first switch. Had the repeated call been treated as a switch, a
        // 2 would stand in front of it.
        QCOMPARE(s->backList(), QList<int>{1});
        QVERIFY(notes_.isEmpty());
        QCOMPARE(s->currentView(), 2);
    }

    // A disposable view is deleted when left and never goes on the list.
    void disposableView()
    {
        MainScreen* s = screen();
        s->showView(4, false, false);
        // The QPointer turns null when the object is destroyed, so the case can tell a view the
        // screen no longer lists from one that is really gone.
        QPointer<AbstractView> overview = s->existingView(4);
        QVERIFY(overview && overview->isVisible());
        QCOMPARE(notes_, (QStringList{QStringLiteral("activate 4")}));
        s->showView(2, false, false);
        // The order is part of the check: the old view is deactivated before the new one is
        // activated.
        QCOMPARE(notes_, (QStringList{QStringLiteral("activate 4"), QStringLiteral("deactivate 4"),
                                      QStringLiteral("activate 2")}));
        // The screen forgets the view at once, but the object may live until its deferred deletion
        // runs, so the QPointer is checked only after the flush.
        QVERIFY(!s->existingView(4));
        flushDeletes();
        QVERIFY(!overview);
        // The list holds the 1 pushed on the way to view 4 and nothing for view 4 itself, so going
        // back from view 2 skips it and lands on view 1.
        QCOMPARE(s->backList(), QList<int>{1});
        s->undoView();
        QCOMPARE(s->currentView(), 1);
    }

    // An empty line means that no warning is expected. Pages -1 and 8 are the ends of the silent
    // range and -2 and 9 the first ids beyond it. View 6 follows the last registered view and is
    // silent, as only view ids below 1 are logged.
    void unknownIds_data()
    {
        QTest::addColumn<bool>("isView");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("line");
        const QString view = QStringLiteral("mainscreen: unknown view id");
        const QString page = QStringLiteral("mainscreen: unknown page id");
        QTest::newRow("view 0") << true << 0 << view;
        QTest::newRow("view -3") << true << -3 << view;
        QTest::newRow("view 6") << true << 6 << QString();
        QTest::newRow("page -1") << false << -1 << QString();
        QTest::newRow("page 8") << false << 8 << QString();
        QTest::newRow("page 9") << false << 9 << page;
        QTest::newRow("page -2") << false << -2 << page;
    }
    // Unknown ids give no widget; below 1 and outside -1..8 they are logged.
    void unknownIds()
    {
        QFETCH(bool, isView);
        QFETCH(int, id);
        QFETCH(QString, line);
        // The recorder has to exist before the lookup, or the warning would be written before it
        // is listening.
        LogRecorder log;
        if (isView)
            QVERIFY(!screen()->view(id));
        else
            QVERIFY(!screen()->page(id));
        // Counts the view and the page message alike. Together with the count of the exact line
        // below, this catches a second warning as well as one of the wrong kind.
        int warnings = 0;
        for (const QString& written : log.lines()) {
            if (written.contains(QStringLiteral("mainscreen: unknown")))
                ++warnings;
        }
        QCOMPARE(warnings, line.isEmpty() ? 0 : 1);
        if (!line.isEmpty())
            QCOMPARE(log.count(line), 1);
        // A failed lookup must not disturb the selection that init made.
        QCOMPARE(screen()->currentPageId(), 0);
    }

    // A page without views takes the whole area; views and the splitter
    // hide, and come back with a page that shows them.
    void pageWithoutViews()
    {
        MainScreen* s = screen();
        s->showView(2, false, false);
        s->setCurrentPage(6);
        MainScreenPage* whole = s->currentPage();
        QVERIFY(whole && whole->isVisible());
        // The page gets everything right of the menu, and its content rectangle equals its own
        // rectangle because it has no header to subtract.
        QCOMPARE(whole->geometry(), contentArea());
        QCOMPARE(whole->contentRect(), whole->rect());
        QVERIFY(!s->existingView(2)->isVisible());
        QVERIFY(!s->splitter()->isVisible());
        QVERIFY(!s->existingPage(0)->isVisible());
        s->setCurrentPage(0);
        // Nothing calls showView again: view 2 stayed the current view while it was hidden, and
        // returning to page 0 alone brings it back.
        QVERIFY(s->existingView(2)->isVisible());
        QVERIFY(!whole->isVisible());
        QVERIFY(s->splitter()->isVisible());
    }

    // The view column holds the view that must end up on screen: 2 for a conversation, 3 for a
    // profile. Each is run in both layout modes.
    void peerOverPageWithoutViews_data()
    {
        QTest::addColumn<bool>("profile");
        QTest::addColumn<int>("view");
        QTest::addColumn<bool>("compact");
        QTest::newRow("conversation") << false << 2 << false;
        QTest::newRow("profile") << true << 3 << false;
        QTest::newRow("conversation, layout mode 1") << false << 2 << true;
        QTest::newRow("profile, layout mode 1") << true << 3 << true;
    }
    // A conversation or profile opened while a page without views is shown
    // (the blocked users list of the settings page) brings back page 0, so
    // the view is on screen with its peer, in layout mode 1 too.
    void peerOverPageWithoutViews()
    {
        QFETCH(bool, profile);
        QFETCH(int, view);
        QFETCH(bool, compact);
        MainWindow* window = rig_.window();
        MainScreen* s = screen();
        const int width = window->width();
        // Runs on every way out, including the early return of a failed check, so the window gets
        // its width back and reaches layout mode 0 again before the next row or case.
        const auto restore = qScopeGuard([&] {
            window->resize(width, window->height());
            QTRY_COMPARE_WITH_TIMEOUT(window->layoutMode(), 0, kWait);
            QTRY_VERIFY_WITH_TIMEOUT(s->isAnimationStopped(), kWait);
        });
        if (compact) {
            // A width of 699 puts the window in layout mode 1. The mode and the animation are
            // waited for separately, since neither has to be finished when resize() returns.
            window->resize(699, window->height());
            QTRY_COMPARE_WITH_TIMEOUT(window->layoutMode(), 1, kWait);
            QTRY_VERIFY_WITH_TIMEOUT(s->isAnimationStopped(), kWait);
            // A conversation was open before the page without views.
            s->showView(2, false, false);
        }
        crv::base::RVPeerData* peer = crv::base::Context::current()->model()->selfUser();
        QVERIFY(peer);
        // Page 6 is selected after view 2 was opened, so in the compact rows a view is already
        // current but hidden when the peer is opened.
        s->setCurrentPage(6);
        QCOMPARE(s->currentPageId(), 6);
        if (profile)
            s->showPeerInfo(peer, false);
        else
            s->showPeerHistory(peer);
        QCOMPARE(s->currentView(), view);
        QCOMPARE(s->currentPageId(), 0);
        QVERIFY(s->existingView(view)->isVisible());
        // The cast is valid because initTestCase registered NotingView for both view ids used
        // here.
        QCOMPARE(static_cast<NotingView*>(s->existingView(view))->peer(), peer);
        QVERIFY(!s->existingPage(6)->isVisible());
        // Page 0 is current in all rows, but only the compact ones require it to be hidden, as the
        // view covers its area there. In the wide rows the second half is true and the check
        // passes.
        QVERIFY(!s->existingPage(0)->isVisible() || !compact);
        QTRY_VERIFY_WITH_TIMEOUT(s->isAnimationStopped(), kWait);
        // The row's tag becomes the file name: "profile, layout mode 1" turns into
        // "profile-layout-mode-1", so the four rows write four different files.
        s->grab().save(guitest::artifactsDir() +
                       QStringLiteral("/mainscreen-peer-over-settings-%1.png")
                           .arg(QString::fromLatin1(QTest::currentDataTag())
                                    .replace(QLatin1Char(' '), QLatin1Char('-'))
                                    .remove(QLatin1Char(','))));
    }

    // Over a page without views the keys never reach the hidden view's
    // editor, not even after Tab; back on a page with views the view has
    // the keyboard again.
    void pageWithoutViewsTakesTheKeys()
    {
        MainScreen* s = screen();
        rig_.facade()->activateMainWindow();
        // Qt reports a focus widget only while one of the application's windows is active, so the
        // focus checks below would fail without this wait.
        QVERIFY(QTest::qWaitForWindowActive(rig_.window()));
        s->showView(2, false, false);
        AbstractView* conversation = s->existingView(2);
        auto* editor = new QLineEdit(conversation);
        editor->setFocusPolicy(Qt::StrongFocus);
        editor->show();
        // Giving the view the focus now puts it into the editor, the way a real conversation would
        // hand it to its input field.
        conversation->setFocusProxy(editor);
        // View 2 outlives this case, so the guard removes the editor even when a check fails, and
        // takes it out of the proxy first.
        const auto cleanup = qScopeGuard([&] {
            conversation->setFocusProxy(nullptr);
            delete editor;
        });
        conversation->setFocus(Qt::OtherFocusReason);
        QCOMPARE(QApplication::focusWidget(), editor);

        // Keys go where the application sends them: to its focus widget.
        const auto type = [this](const QString& keys) {
            // There may be no focus widget, and QTest needs a target, so the keys then go to the
            // window as a fallback.
            QWidget* target = QApplication::focusWidget();
            QTest::keyClicks(target ? target : rig_.window(), keys);
        };
        s->setCurrentPage(6);
        QVERIFY(!editor->isVisible());
        type(QStringLiteral("ab"));
        // Tab moves the focus along the window's chain, which could bring it to the hidden editor
        // even if the page change had taken it away. Typing again afterwards tests that.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : rig_.window(),
                        Qt::Key_Tab);
        type(QStringLiteral("cd"));
        // Neither "ab" nor "cd" may have arrived. Checking the text as well as the focus widget
        // also catches keys that were forwarded.
        QVERIFY(editor->text().isEmpty());
        QVERIFY(QApplication::focusWidget() != editor);

        s->setCurrentPage(0);
        QVERIFY(editor->isVisible());
        // No setFocus() call comes before this: selecting the page must hand the keyboard back to
        // the view by itself.
        QCOMPARE(QApplication::focusWidget(), editor);
        type(QStringLiteral("ef"));
        QCOMPARE(editor->text(), QStringLiteral("ef"));
    }

    // In layout mode 1 the way back to the page list (closing the
    // conversation, or going back from a view) takes the keyboard from the
    // hidden view: what is typed next goes into the list's search field,
    // not into the hidden view's editor.
    void compactListTakesTheKeys_data()
    {
        // Chooses between the two ways back. The case opens view 2 from view 1, so undoView()
        // finds a 1 on the list and both rows end on the same view.
        QTest::addColumn<bool>("undo");
        QTest::newRow("view 1") << false;
        QTest::newRow("back") << true;
    }
    void compactListTakesTheKeys()
    {
        QFETCH(bool, undo);
        MainWindow* window = rig_.window();
        MainScreen* s = screen();
        rig_.facade()->activateMainWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        const int width = window->width();
        auto* chats = static_cast<MainScreenPageWithSearch*>(s->existingPage(0));
        QVERIFY(chats);
        // Both start as null because the guard captures them by reference and can run before they
        // are set. It tests the view before using it, and deleting a null editor does nothing.
        AbstractView* conversation = nullptr;
        QLineEdit* editor = nullptr;
        const auto restore = qScopeGuard([&] {
            // The case ends with "ab" in the search field of a page that later cases use, so the
            // text is removed here.
            chats->clearSearch();
            if (conversation)
                conversation->setFocusProxy(nullptr);
            delete editor;
            window->resize(width, window->height());
            QTRY_COMPARE_WITH_TIMEOUT(window->layoutMode(), 0, kWait);
            QTRY_VERIFY_WITH_TIMEOUT(s->isAnimationStopped(), kWait);
        });
        window->resize(699, window->height());
        QTRY_COMPARE_WITH_TIMEOUT(window->layoutMode(), 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(s->isAnimationStopped(), kWait);
        // The view is opened only after the window has settled in layout mode 1, where it hides
        // the page and the list has no focus to start with.
        s->showView(2, false, false);
        conversation = s->existingView(2);
        editor = new QLineEdit(conversation);
        editor->setFocusPolicy(Qt::StrongFocus);
        editor->show();
        conversation->setFocusProxy(editor);
        conversation->setFocus(Qt::OtherFocusReason);
        QCOMPARE(QApplication::focusWidget(), editor);

        if (undo)
            s->undoView();
        else
            s->showView(1, false, true);
        QCOMPARE(s->currentView(), 1);
        QVERIFY(chats->isVisible());
        QVERIFY(!editor->isVisible());
        QWidget* target = QApplication::focusWidget();
        // The focus is not set by hand before typing, so the text reaches the search field only if
        // the switch back moved the keyboard there.
        QTest::keyClicks(target ? target : window, QStringLiteral("ab"));
        QVERIFY(editor->text().isEmpty());
        QCOMPARE(chats->searchText(), QStringLiteral("ab"));
    }

    // In layout mode 1 page and view never share the screen: view 1 leaves
    // the page column, and another page returns to view 1.
    void compactLayout()
    {
        MainWindow* window = rig_.window();
        MainScreen* s = screen();
        window->resize(699, window->height());
        QTRY_COMPARE_WITH_TIMEOUT(window->layoutMode(), 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(s->isAnimationStopped(), kWait);
        MainScreenPage* chats = s->existingPage(0);
        QVERIFY(chats->isVisible());
        QVERIFY(!s->splitter()->isVisible());
        // Without a view beside it the page takes the same full area as a page without views, and
        // there is no splitter to drag.
        QCOMPARE(chats->geometry(), contentArea());
        s->showView(2, false, false);
        QVERIFY(s->existingView(2)->isVisible());
        QVERIFY(!chats->isVisible());
        s->grab().save(guitest::artifactsDir() + QStringLiteral("/mainscreen-compact.png"));
        s->showView(1, false, false);
        // View 1 is current and yet not visible: in this mode it means that the page column is
        // shown instead of a view.
        QCOMPARE(s->currentView(), 1);
        QVERIFY(!s->existingView(2)->isVisible());
        QVERIFY(!s->existingView(1)->isVisible());
        QVERIFY(chats->isVisible());
        s->showView(3, false, false);
        QVERIFY(!chats->isVisible());
        // Selecting page 5 while view 3 covers the column has to give up the view as well, or the
        // new page would stay hidden behind it.
        s->setCurrentPage(5);
        QCOMPARE(s->currentView(), 1);
        QVERIFY(s->existingPage(5)->isVisible());
        QVERIFY(!s->existingView(3)->isVisible());
        // A width of 1000 brings the window back to layout mode 0, where page and view stand side
        // by side and the splitter returns.
        window->resize(1000, window->height());
        QTRY_COMPARE_WITH_TIMEOUT(window->layoutMode(), 0, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(s->isAnimationStopped(), kWait);
        s->setCurrentPage(0);
        QVERIFY(s->splitter()->isVisible());
    }

    // A stored ratio below 0.2 starts at 0.2; a drag stores the new ratio
    // in the saved settings file.
    void splitterRatio()
    {
        const float stored = crv::config::mainSplitterRatio();
        // Below the smallest ratio, so a screen built now has to raise it. The screen in use keeps
        // its own splitter, which is why a fresh one is made in a scope of its own and destroyed
        // before the stored value is put back.
        crv::config::setMainSplitterRatio(0.1f);
        {
            MainScreen fresh(rig_.window(), crv::base::Context::current());
            QCOMPARE(fresh.splitter()->ratio(), 0.2f);
        }
        crv::config::setMainSplitterRatio(stored);

        MainScreen* s = screen();
        crv::gui::Splitter* splitter = s->splitter();
        QVERIFY(splitter->isVisible());
        const int before = s->currentPage()->width();
        const QPoint start = splitter->rect().center();
        QTest::mousePress(splitter, Qt::LeftButton, {}, start);
        // Dragging to the right widens the page. With 912 pixels to divide, 60 more raise the
        // ratio by about 0.066.
        QTest::mouseMove(splitter, start + QPoint(60, 0));
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, start + QPoint(60, 0));
        QVERIFY(s->currentPage()->width() > before);
        const float dragged = splitter->ratio();
        QVERIFY(dragged > stored);
        QCOMPARE(crv::config::mainSplitterRatio(), dragged);
        QCOMPARE(s->existingView(1)->geometry().left(), s->currentPage()->geometry().right() + 1);
        // Overwrites the value in memory only to prove the point: if load() then gives the dragged
        // ratio, it can only have come from the file.
        crv::config::setMainSplitterRatio(0.5f);
        QCOMPARE(crv::config::UnsecureSettingsStorage().load(),
                 crv::config::SettingsLoadResult::Loaded);
        QCOMPARE(crv::config::mainSplitterRatio(), dragged);
    }

    // The header: the field reaches to h from the right edge; page actions
    // show the actions button and narrow it; an empty list shows nothing.
    void pageActions()
    {
        auto* page = static_cast<MainScreenPageWithSearch*>(screen()->existingPage(0));
        const int h = headerMargin();
        QCOMPARE(page->headerRect(),
                 QRect(0, 0, page->width(), crv::gui::scaled(55, crv::gui::style.scale)));
        // At scale 1 the header covers rows 0 to 54 and the content starts at 55, directly below
        // it.
        QCOMPARE(page->contentRect().top(), page->headerRect().bottom() + 1);
        QCOMPARE(page->searchField()->geometry().left(), h);
        // With a page 456 wide and h = 16 the field ends at 439, which leaves columns 440 to 455
        // free: exactly h.
        QCOMPARE(page->searchField()->geometry().right(), page->width() - h - 1);
        QVERIFY(!page->actionsButton()->isVisible());
        QCOMPARE(page->focusProxy(), page->searchField());

        // With no actions the call must be harmless and open nothing.
        page->showActionsMenu();
        QVERIFY(!openMenu());

        int runs = 0;
        // The action holds a reference to the local counter, so it must not outlive this case;
        // clearPageActions() at the end removes it.
        page->addPageAction(QStringLiteral("New Group"), crv::gui::RVPixmap(), 0,
                            [&runs] { ++runs; });
        page->addPageAction(QStringLiteral("Nothing"), crv::gui::RVPixmap(), 0, {});
        QVERIFY(page->actionsButton()->isVisible());
        // Half of h stays free between field and button. With the button at 400 and h = 16 the
        // field ends at 391, leaving columns 392 to 399.
        QCOMPARE(page->searchField()->geometry().right(),
                 page->actionsButton()->geometry().left() - h / 2 - 1);
        QTest::mouseClick(page->actionsButton(), Qt::LeftButton, {},
                          page->actionsButton()->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(openMenu(), kWait);
        crv::gui::ContextMenu* menu = openMenu();
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("New Group"));
        // The rows are clicked only after the menu has finished opening, so rowRect() is read from
        // a menu at rest.
        QTRY_VERIFY_WITH_TIMEOUT(menu->isAnimationStopped(), kWait);
        // The entry without an action runs nothing; the other runs once.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rowRect(1).center());
        // An entry without an action still closes the menu, and the counter is read only after
        // that.
        QTRY_VERIFY_WITH_TIMEOUT(!openMenu(), kWait);
        QCOMPARE(runs, 0);
        page->showActionsMenu();
        QTRY_VERIFY_WITH_TIMEOUT(openMenu(), kWait);
        // The first menu has been closed, so its pointer is replaced with the one now open before
        // it is used again.
        menu = openMenu();
        QTRY_VERIFY_WITH_TIMEOUT(menu->isAnimationStopped(), kWait);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rowRect(0).center());
        // Waited for rather than compared at once, as the action need not run inside the click. A
        // value of 1 also shows that the earlier click left nothing pending.
        QTRY_COMPARE_WITH_TIMEOUT(runs, 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!openMenu(), kWait);

        page->clearPageActions();
        QVERIFY(!page->actionsButton()->isVisible());
        // With the button gone the field must take back the full width checked at the start.
        QCOMPARE(page->searchField()->geometry().right(), page->width() - h - 1);
    }

    // The search operations reach the field.
    void searchOperations()
    {
        auto* page = static_cast<MainScreenPageWithSearch*>(screen()->existingPage(0));
        // Writes straight into the inner line edit, so that searchText() is compared with
        // something the page did not set itself.
        page->searchField()->input()->setText(QStringLiteral("abc"));
        QCOMPARE(page->searchText(), QStringLiteral("abc"));
        page->clearSearch();
        QVERIFY(page->searchText().isEmpty());
        page->setSearchEnabled(false);
        QVERIFY(!page->searchField()->isEnabled());
        // The page is shared with other cases, so the field is enabled again here and shown again
        // below.
        page->setSearchEnabled(true);
        page->setSearchVisible(false);
        QVERIFY(!page->searchField()->isVisible());
        page->setSearchVisible(true);
        QVERIFY(page->searchField()->isVisible());
    }

    // Setting a passcode shows the lock button on every search page and
    // narrows the field by its width and h / 2; the button locks at once.
    void lockButton()
    {
        MainScreen* s = screen();
        auto* chats = static_cast<MainScreenPageWithSearch*>(s->page(0));
        auto* contacts = static_cast<MainScreenPageWithSearch*>(s->page(5));
        const int h = headerMargin();
        QVERIFY(!chats->lockButton()->isVisible());
        // Measured before there is a passcode, as the reference for both the narrowing and the
        // return to full width.
        const int wide = chats->searchField()->width();
        crv::rvApp()->setPasscode(QStringLiteral("1357"));
        QVERIFY(crv::AppServices::instance()->hasPasscode());
        // The contacts page is not the current one, so its children are not visible whatever their
        // state. isHidden() looks at the button's own state and works for both pages.
        for (MainScreenPageWithSearch* page : {chats, contacts})
            QVERIFY(!page->lockButton()->isHidden());
        QVERIFY(chats->lockButton()->isVisible());
        // With a button of 32 and h = 16 the field loses 40 pixels: the button and a gap of 8.
        QCOMPARE(chats->searchField()->width(), wide - chats->lockButton()->width() - h / 2);
        QCOMPARE(chats->lockButton()->geometry().right(), chats->width() - h - 1);
        QTest::mouseClick(chats->lockButton(), Qt::LeftButton, {},
                          chats->lockButton()->rect().center());
        QVERIFY(crv::AppServices::instance()->isLocked());
        // Locking replaces the main screen with screen 2, so the window has to be unlocked before
        // the passcode is removed and the layout is checked again.
        QCOMPARE(rig_.window()->currentScreenId(), 2);
        QVERIFY(crv::AppServices::instance()->unlock(QStringLiteral("1357")));
        crv::rvApp()->removePasscode();
        QVERIFY(!crv::AppServices::instance()->hasPasscode());
        // Asks for the button's own state again, since isVisible() would also be false if only the
        // page around it were not showing.
        QVERIFY(chats->lockButton()->isHidden());
        QCOMPARE(chats->searchField()->width(), wide);
    }

private:
    // Right of the menu column, over the full height.
    QRect contentArea() const
    {
        // Only the left edge moves. A screen of 1000 by 600 with a menu of 88 gives a rectangle at
        // (88, 0) of 912 by 600.
        const QRect all = screen()->rect();
        return all.adjusted(screen()->mainMenu()->width(), 0, 0, 0);
    }
    MainScreen* screen() const
    {
        // Looked up on each call instead of being stored. The result is null until screen 4
        // exists, so initTestCase checks it once before the cases use it freely.
        return qobject_cast<MainScreen*>(rig_.window()->existingScreen(4));
    }

    mainscreentest::MainScreenRig rig_;
    // The NotingViews write through a pointer to this list, so it must outlive them.
    // cleanupTestCase stops the rig while both members still exist.
    QStringList notes_;
};

// Its own X server with the test display's two screens: the hover cases
// move the pointer, which a window of another test could take.
int main(int argc, char** argv)
{
    // Created before the tests run and kept until main returns, so the display is there for the
    // whole life of the application that uses it.
    testsupport::WindowManagerScope display(QStringLiteral("1920x1080x24"), false,
                                            QStringLiteral("640x480x24"));
    // Without the display no case is run. The reason is printed and the exit code 1 marks the test
    // as failed instead of skipped.
    if (!display.isReady()) {
        qCritical("FAIL: X server fixture: %s", qPrintable(display.error()));
        return 1;
    }
    return windowstest::runTests<TestMainScreenViews>(argc, argv);
}

#include "tst_mainscreenviews.moc"
