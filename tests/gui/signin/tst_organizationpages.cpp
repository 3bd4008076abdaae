// The community choice and the community sign-up pages on the real facade,
// signed in against the loopback test server with its lists of communities.

#include "tests/gui/signin/startuprig.h"

#include "tests/gui/lists/orgrig.h"

#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "gui/callmeetingdialogs/invitationdialog.h"
#include "gui/lists/modelorganizations.h"
#include "gui/profiles/organizationsgrid.h"
#include "gui/signin/startuporganizationpage.h"
#include "gui/signin/startuporganizationsignuppage.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/lineinput.h"
#include "gui/windows/overlaylayer.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/auth/phone.h"
#include "tl/schema/invites/invites.h"
#include "tl/schema/root/errors.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>

using crv::gui::StartupOrganizationPage;
using crv::gui::StartupOrganizationSignupPage;
using crv::gui::StartupScreen;
using startuptest::StartupRig;
using testserver::AccountOrganization;
using testsupport::LogRecorder;
using windowstest::kWait;

namespace {

// Type id of the sign-up request. The tests use it to count the requests that reached the server
// and to make the server answer that request with an error.
const quint32 kRegister = tl::auth::TLPRegisterUser::kTypeId;

}  // namespace

// Each test signs in through openPage with a list of pairs, a community id and a number that picks
// the case. As the tests show, 3 is a community the account already belongs to, 1 one it may sign
// up for, 2 one that has invited it, and 0 one that is closed to it. The checks then look at the
// current page, the current box, the requests counted by the server and activeId.
class TestOrganizationPages : public QObject {
    Q_OBJECT

private slots:
    // The rig and its window are started once and shared by all tests. What belongs to a single
    // test is built in init and taken down in cleanup.
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        QVERIFY(rig_.showWindow());
    }
    void cleanupTestCase() { rig_.stop(); }
    void init()
    {
        // The page makers are set before every test because cleanup ends with clearRows. They have
        // to be in place before openPage moves the screen to one of these pages.
        StartupScreen::setPageMaker(StartupScreen::Organization, &StartupOrganizationPage::create);
        StartupScreen::setPageMaker(StartupScreen::OrganizationSignup, [](StartupScreen* screen) {
            return new StartupOrganizationSignupPage(screen);
        });
        QVERIFY(rig_.setUp());
    }
    void cleanup()
    {
        // The order goes from the outside in: boxes first, then the screens below them, and only
        // then the rig that served both.
        rig_.clearOverlay();
        rig_.window()->resetScreens();
        // Objects released with deleteLater normally wait for the event loop. Delivering their
        // deletion here destroys them before tearDown, while what they may still refer to exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        rig_.tearDown();
        StartupRig::clearRows();
    }

    // One registered community is entered at once, without the grid.
    void oneRegisteredActivates()
    {
        // openPage returns null both when the sign-in fails and when the screen has gone away. The
        // two checks after it tell these apart: community 3 must be active and no sign-in screen
        // may be left. Community 9 is only open for sign-up, so it does not count as a second
        // registered one.
        QVERIFY(!openPage({{3, 3}, {9, 1}}));
        QCOMPARE(activeId(), 3);
        QVERIFY(!rig_.startupScreen());
    }

    // Two registered ones show the grid; a click enters the one clicked.
    void twoRegisteredShowGrid_data()
    {
        QTest::addColumn<int>("clicked");
        QTest::newRow("first") << 3;
        QTest::newRow("second") << 7;
    }
    void twoRegisteredShowGrid()
    {
        QFETCH(int, clicked);
        StartupOrganizationPage* page = openPage({{3, 3}, {7, 3}});
        QVERIFY(page);
        // Both the visibility and the end of the animation are awaited, so the widths and the
        // screenshot below show the page at rest.
        QTRY_VERIFY_WITH_TIMEOUT(page->isVisible() && page->isAnimationStopped(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(page->proxy()->rowCount(), 2, kWait);
        QVERIFY(page->grid()->isVisible());
        QVERIFY(page->grid()->listView()->width() > 0);
        page->repaint();
        guitest::saveScreenshot(rig_.window(), QStringLiteral("organizationpage_grid"));
        // Checked before the click, so that the comparison after it can only succeed because of
        // the click.
        QVERIFY(activeId() != clicked);
        QVERIFY(clickTile(page, clicked));
        QTRY_COMPARE_WITH_TIMEOUT(activeId(), clicked, kWait);
    }

    // The sign-up page for an open community: its avatar, the title and the
    // name in quotes; Done needs a first name; the request carries what was
    // typed; success enters, an error keeps the inputs.
    void signUp_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("registered") << false;
        QTest::newRow("error") << true;
    }
    void signUp()
    {
        QFETCH(bool, fails);
        // Two registered communities keep the page from entering one at once, and 9 with the
        // number 1 is the open one that the test clicks.
        StartupOrganizationPage* page = openPage({{3, 3}, {7, 3}, {9, 1}});
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(page->proxy()->rowCount(), 3, kWait);
        QVERIFY(clickTile(page, 9));
        StartupOrganizationSignupPage* signup = signupPage();
        QVERIFY(signup);
        QCOMPARE(rig_.startupScreen()->organizationId(), 9);
        QCOMPARE(signup->titleLabel()->text(), QStringLiteral("Registration"));
        QCOMPARE(signup->subtitleLabel()->text(), QStringLiteral("\"Org 9\""));
        QVERIFY(!signup->logoRect().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(signup->isVisible() && signup->isAnimationStopped(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isVisible(), kWait);
        guitest::saveScreenshot(rig_.window(), QStringLiteral("organizationpage_signup"));
        // The community's avatar stands where the logo would.
        const QImage avatar = signup->grab(signup->logoRect()).toImage();
        // Without a community the same rectangle is drawn differently, so two unequal grabs prove
        // that the first one showed the avatar. The request checked further down must still name
        // community 9, although the page has been given none here.
        signup->setOrganization(nullptr);
        const QImage logo = signup->grab(signup->logoRect()).toImage();
        QVERIFY(avatar != logo);

        // A last name alone is not enough.
        QTest::keyClicks(signup->lastNameInput(), QStringLiteral(" Lee "));
        QVERIFY(!signup->doneButton()->isActive());
        // Return with an empty first name must send nothing. A request sent here would be the
        // first one recorded and would fail the byte comparison below, since it would lack the
        // first name.
        QTest::keyClick(signup->lastNameInput(), Qt::Key_Return);
        QTest::keyClicks(signup->firstNameInput(), QStringLiteral("  Ann "));
        QVERIFY(signup->doneButton()->isActive());
        QCOMPARE(rig_.arrivals(kRegister), 0);

        // The error is set before the Return key sends the request, so it is ready when the
        // request arrives.
        if (fails)
            rig_.signIn->setError(kRegister, nettest::serializedBytes(tl::TL_errorForbidden()), 3);
        LogRecorder log;
        QTest::keyClick(signup->firstNameInput(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(kRegister), 1, kWait);
        // The expected request is written with the same schema type and compared byte for byte.
        // This covers the community id and the exact texts, spaces included: "  Ann " keeps its
        // two leading spaces and the trailing one.
        tl::core::TLstream sent;
        tl::auth::TLPRegisterUser(tl::core::TLint(9), tl::core::TLstring(QStringLiteral("  Ann ")),
                                  tl::core::TLstring(QStringLiteral(" Lee ")))
            .write(sent);
        QCOMPARE(rig_.service.sessions->arrivals(kRegister).first().method, sent.toByteArray());

        if (!fails) {
            QTRY_COMPARE_WITH_TIMEOUT(activeId(), 9, kWait);
            // 42 is the account that openPage sets up. A user other than 0 shows that the server
            // itself now has this account in community 9, not only that the client switched to it.
            QCOMPARE(rig_.signIn->userOf(42, 9) != 0, true);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), QStringLiteral("Failed to register user."),
                                  kWait);
        QCOMPARE(log.count(QStringLiteral("TLPRegisterUser ")), 1);
        // After the error the page must be ready for another attempt: same texts, inputs and
        // button enabled, same page, and community 9 not entered.
        QCOMPARE(signup->firstNameInput()->text(), QStringLiteral("  Ann "));
        QCOMPARE(signup->lastNameInput()->text(), QStringLiteral(" Lee "));
        QVERIFY(signup->firstNameInput()->isEnabled());
        QVERIFY(signup->doneButton()->isEnabled());
        QCOMPARE(rig_.startupScreen()->currentPageId(), int(StartupScreen::OrganizationSignup));
        QVERIFY(activeId() != 9);
    }

    // An invitation: Accept leads to the sign-up page of that community.
    void invitationAccepted()
    {
        StartupOrganizationPage* page = openPage({{3, 3}, {7, 3}, {9, 2}});
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(page->proxy()->rowCount(), 3, kWait);
        QVERIFY(clickTile(page, 9));
        crv::gui::InvitationDialog* dialog = nullptr;
        // The assignment sits inside the condition, so each retry asks for the current box anew.
        // With no box, or with a box holding another kind of dialog, the result is null and the
        // wait goes on.
        QTRY_VERIFY_WITH_TIMEOUT(
            (dialog = rig_.currentHolder() ? qobject_cast<crv::gui::InvitationDialog*>(
                                                 rig_.currentHolder()->dialog())
                                           : nullptr),
            kWait);
        QCOMPARE(dialog->organizationId(), 9);
        QCOMPARE(dialog->nameLabel()->text(), QStringLiteral("Org 9"));
        // The invitation lies over the community page. The screen has not moved yet and does so
        // only after Accept.
        QCOMPARE(rig_.startupScreen()->currentPageId(), int(StartupScreen::Organization));
        QVERIFY(rig_.settleBox());
        guitest::saveScreenshot(rig_.window(), QStringLiteral("organizationpage_invitation"));
        crv::gui::FlatButton* accept = dialog->acceptButton();
        QTest::mouseClick(accept, Qt::LeftButton, {}, accept->rect().center());
        StartupOrganizationSignupPage* signup = signupPage();
        QVERIFY(signup);
        QCOMPARE(signup->subtitleLabel()->text(), QStringLiteral("\"Org 9\""));
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentHolder(), kWait);
        // Accept only changes the page. The sign-up request has to wait for the name typed there.
        QCOMPARE(rig_.arrivals(kRegister), 0);
    }

    // A click beside the invitation closes it, as for every modal box: no
    // answer is sent and the page stays.
    void invitationClickOutside()
    {
        StartupOrganizationPage* page = openPage({{3, 3}, {7, 3}, {9, 2}});
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(page->proxy()->rowCount(), 3, kWait);
        QVERIFY(clickTile(page, 9));
        // The click below closes the box, which may destroy it, so the pointer has to turn null by
        // itself.
        QPointer<crv::gui::DialogHolder> holder;
        QTRY_VERIFY_WITH_TIMEOUT((holder = rig_.currentHolder()) &&
                                     qobject_cast<crv::gui::InvitationDialog*>(holder->dialog()),
                                 kWait);
        QVERIFY(rig_.settleBox());
        crv::gui::OverlayLayer* overlay = rig_.window()->overlay();
        QVERIFY(overlay);
        // A point halfway between the left edge and the box, at the height of its middle: a box
        // whose left side is at 300 is clicked beside at x = 150.
        const QPoint beside(holder->geometry().left() / 2, holder->geometry().center().y());
        // If the box reached the left edge, its left side would be 0 and the point would lie
        // within the box. The test then stops here instead of clicking the box itself.
        QVERIFY(!holder->geometry().contains(beside));
        // The spy has to exist before the click, because the signal is expected while the click is
        // being handled. The count is therefore compared at once, without waiting, and must be
        // exactly 1.
        QSignalSpy finished(holder.data(), &crv::gui::DialogHolder::finished);
        QTest::mouseClick(overlay, Qt::LeftButton, {}, beside);
        QCOMPARE(finished.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentHolder(), kWait);
        QCOMPARE(rig_.arrivals(tl::invites::TLPDeclineInvitation::kTypeId), 0);
        QCOMPARE(rig_.startupScreen()->currentPageId(), int(StartupScreen::Organization));
    }

    // Decline tells the server; it closes on success, and after an error the
    // box shows and both buttons are active again.
    void invitationDeclined_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("declined") << false;
        QTest::newRow("error") << true;
    }
    void invitationDeclined()
    {
        QFETCH(bool, fails);
        StartupOrganizationPage* page = openPage({{3, 3}, {7, 3}, {9, 2}});
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(page->proxy()->rowCount(), 3, kWait);
        QVERIFY(clickTile(page, 9));
        // On success the dialog goes away while the test still holds this pointer. It then becomes
        // null, which the wait for the closing box accepts as closed.
        QPointer<crv::gui::InvitationDialog> dialog;
        QTRY_VERIFY_WITH_TIMEOUT(
            (dialog = rig_.currentHolder() ? qobject_cast<crv::gui::InvitationDialog*>(
                                                 rig_.currentHolder()->dialog())
                                           : nullptr),
            kWait);
        QVERIFY(rig_.settleBox());
        const quint32 decline = tl::invites::TLPDeclineInvitation::kTypeId;
        if (fails)
            rig_.signIn->setError(decline, nettest::serializedBytes(tl::TL_errorForbidden()), 2);
        LogRecorder log;
        crv::gui::FlatButton* button = dialog->declineButton();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        // Both buttons must be inactive as soon as the click returns, before the server has
        // answered, so that no second answer to the invitation can be given meanwhile.
        QVERIFY(!dialog->acceptButton()->isActive());
        QVERIFY(!button->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(decline), 1, kWait);
        // The expected bytes hold the community id 9 and the flag false, written with the same
        // schema type that the client sends.
        tl::core::TLstream sent;
        tl::invites::TLPDeclineInvitation(tl::core::TLint(9), tl::core::TLBool(false)).write(sent);
        QCOMPARE(rig_.service.sessions->arrivals(decline).first().method, sent.toByteArray());
        if (!fails) {
            QTRY_VERIFY_WITH_TIMEOUT(!dialog || !rig_.currentHolder(), kWait);
            QCOMPARE(log.count(QStringLiteral("invitation to organization(9) declined")), 1);
            QCOMPARE(rig_.startupScreen()->currentPageId(), int(StartupScreen::Organization));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), QStringLiteral("Error happened"), kWait);
        // The text searched for stops after "error(", so the line is matched whatever error
        // details follow.
        QCOMPARE(log.count(QStringLiteral("TLPDeclineInvitation organization(9), error(")), 1);
        // The error box must not have replaced the invitation for good: the dialog still exists,
        // and its buttons work again. The single request counted last shows that nothing was sent
        // again on its own.
        QVERIFY(dialog);
        QVERIFY(dialog->acceptButton()->isActive());
        QVERIFY(dialog->declineButton()->isActive());
        QCOMPARE(rig_.arrivals(decline), 1);
    }

    // A community closed to the account: a box, and the page stays.
    void notAllowed()
    {
        StartupOrganizationPage* page = openPage({{3, 3}, {7, 3}, {9, 0}});
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(page->proxy()->rowCount(), 3, kWait);
        QVERIFY(clickTile(page, 9));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(),
                                  QStringLiteral("Registration in this community not allowed."),
                                  kWait);
        QCOMPARE(rig_.startupScreen()->currentPageId(), int(StartupScreen::Organization));
        QVERIFY(activeId() != 9);
    }

    // A query typed in the grid's field also searches the server: the
    // communities found join the grid, the account's own filtered by name.
    void searchFindsMore()
    {
        // The answer is queued before the page opens, so it is waiting when the typed query
        // reaches the server.
        orgrig::SearchAnswers answers(*rig_.service.sessions);
        answers.queue(tl::organization::TLPSearchOrganizations::kTypeId,
                      orgrig::organizationsPage({20}, false));
        StartupOrganizationPage* page = openPage({{3, 3}, {7, 3}});
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->isVisible() && page->isAnimationStopped(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(page->proxy()->rowCount(), 2, kWait);
        auto* field = page->grid()->findChild<QLineEdit*>();
        QVERIFY(field);
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Found"));
        QTRY_COMPARE_WITH_TIMEOUT(
            answers.requestsText(tl::organization::TLPSearchOrganizations::kTypeId),
            QStringLiteral("Found 0/5"), kWait);
        // The two rows of the account do not match "Found" and drop out, and community 20 from the
        // server's answer comes in. That leaves one row, and its id tells that it is the right
        // one.
        QTRY_COMPARE_WITH_TIMEOUT(page->proxy()->rowCount(), 1, kWait);
        QCOMPARE(page->proxy()->index(0, 0).data(crv::ModelOrganizations::IdRole).toInt(), 20);
        QVERIFY(page->grid()->listView()->height() > 0);
    }

    // The keyboard alone: Tab goes from the page to the search field and on
    // to the tiles, the arrows move between tiles, the current one shows as
    // hovered, and Return enters it.
    void keyboardEnters()
    {
        StartupOrganizationPage* page = openPage({{3, 3}, {7, 3}});
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->isVisible() && page->isAnimationStopped(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(page->proxy()->rowCount(), 2, kWait);
        // Keyboard focus belongs to the active window, so the window is activated, and that is
        // awaited, before the focused widget is asked for.
        rig_.window()->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == rig_.window(), kWait);
        QWidget* start = QApplication::focusWidget();
        QVERIFY(start);
        QLineEdit* field = page->grid()->searchField()->input();
        QTest::keyClick(start, Qt::Key_Tab);
        QVERIFY(field->hasFocus());
        crv::gui::ListView* view = page->grid()->listView();
        QTest::keyClick(field, Qt::Key_Tab);
        QVERIFY(view->hasFocus());
        // Reaching the tiles with Tab must already make the first one current. The Right key then
        // moves from row 0 to row 1.
        QCOMPARE(view->currentIndex().row(), 0);
        QTest::keyClick(view, Qt::Key_Right);
        QCOMPARE(view->currentIndex().row(), 1);
        // The id is read from the current row instead of being assumed, so the test does not
        // depend on the order in which the grid sorts the communities.
        const int second = view->currentIndex().data(crv::ModelOrganizations::IdRole).toInt();

        view->viewport()->repaint();
        const QImage shot = view->viewport()->grab().toImage();
        guitest::saveScreenshot(rig_.window(), QStringLiteral("organizationpage_keyboard"));
        // Picks a point in the middle of the tile's width and just below its top edge, where the
        // background is expected. With a tile top of 100 and px2 equal to 2, y is 104. The
        // rectangle is in the viewport's coordinates, the same as those of the grabbed picture.
        const auto topOf = [view, page](int row) {
            const QRect tile = view->visualRect(page->proxy()->index(row, 0));
            return QPoint(tile.center().x(), tile.top() + crv::gui::style.px2 + 2);
        };
        // The picture is measured in device pixels, the tiles in logical ones. At a ratio of 2 the
        // point (50, 4) is read at (100, 8).
        const qreal ratio = shot.devicePixelRatio();
        QCOMPARE(shot.pixelColor(topOf(1) * ratio), crv::gui::style.listHighlight->color);
        // Row 0 must have lost the highlight, which shows that it follows the current tile and
        // does not colour the whole list.
        QVERIFY(shot.pixelColor(topOf(0) * ratio) != crv::gui::style.listHighlight->color);

        QVERIFY(activeId() != second);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(activeId(), second, kWait);
    }

    // Back asks before logging out; No keeps the page and the sign-in.
    void backAsks()
    {
        StartupOrganizationPage* page = openPage({{3, 3}, {7, 3}});
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->isVisible() && page->isAnimationStopped(), kWait);
        crv::gui::IconButton* back = page->backButton();
        QVERIFY(back->isVisible());
        QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(),
                                  QStringLiteral("Do you really want to logout?"), kWait);
        QVERIFY(rig_.clickBox(false));
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentHolder(), kWait);
        QCOMPARE(rig_.startupScreen()->currentPageId(), int(StartupScreen::Organization));
        QVERIFY(page->isVisible());
        // The server must still count the key as signed in, so answering No has not logged out
        // behind the unchanged page.
        QVERIFY(rig_.signIn->isSignedIn(rig_.keyId()));
    }

private:
    // Signed in as an account with these communities, then on the community
    // page; null when that fails.
    StartupOrganizationPage* openPage(const QList<AccountOrganization>& organizations)
    {
        // The account and its communities have to be known to the server before the connection and
        // the sign-in, which fetch them from it.
        rig_.setAccount(42, organizations);
        if (!rig_.startConnected() || !rig_.signintest::SignInRig::signInByPhone())
            return nullptr;
        // The screen's own fade-in shows all its children when it ends.
        if (!QTest::qWaitFor(
                [this] {
                    return rig_.startupScreen() && rig_.startupScreen()->isAnimationStopped();
                },
                kWait))
            return nullptr;
        StartupScreen* screen = rig_.startupScreen();
        // With a single registered community this call enters it and the screen may be destroyed
        // meanwhile. The pointer is therefore only compared afterwards, and used again only when
        // the same screen is still there.
        screen->moveToPage(StartupScreen::Organization);
        // Entering a community takes the screen away.
        if (rig_.startupScreen() != screen)
            return nullptr;
        // The cast also gives null when the screen has no such page or one of another type, so
        // callers need a single check.
        return qobject_cast<StartupOrganizationPage*>(
            screen->existingPage(StartupScreen::Organization));
    }
    // Waits until the screen has moved to the sign-up page and returns it, or null when there is
    // no screen or the wait runs out. The screen has to live through the wait, as the condition
    // uses it directly.
    StartupOrganizationSignupPage* signupPage()
    {
        StartupScreen* screen = rig_.startupScreen();
        if (!screen ||
            !QTest::qWaitFor(
                [screen] { return screen->currentPageId() == StartupScreen::OrganizationSignup; },
                kWait))
            return nullptr;
        return qobject_cast<StartupOrganizationSignupPage*>(
            screen->existingPage(StartupScreen::OrganizationSignup));
    }
    // Clicks the tile of the community; false when it is not shown.
    bool clickTile(StartupOrganizationPage* page, int organizationId)
    {
        // While the page is animated its tiles may not be where they will end up, so a position
        // taken now could miss.
        if (!QTest::qWaitFor([page] { return page->isVisible() && page->isAnimationStopped(); },
                             kWait))
            return false;
        crv::gui::ListView* view = page->grid()->listView();
        for (int row = 0; row < page->proxy()->rowCount(); ++row) {
            const QModelIndex index = page->proxy()->index(row, 0);
            if (index.data(crv::ModelOrganizations::IdRole).toInt() != organizationId)
                continue;
            const QRect tile = view->visualRect(index);
            // An empty rectangle means that the tile has no place in the view, and a middle
            // outside the viewport means that it is out of sight. The helper does not scroll, so
            // it gives up rather than click on nothing.
            if (tile.isEmpty() || !view->viewport()->rect().contains(tile.center()))
                return false;
            // The click goes to the viewport and not to the view, since the tile's rectangle is
            // given in the viewport's coordinates.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, tile.center());
            return true;
        }
        return false;
    }
    // The id of the community entered, or 0 when none is active. A check such as activeId() != 9
    // thus holds both before any community is entered and while another one is active.
    int activeId() const
    {
        crv::base::Context* context = rig_.appManager->activeContext();
        return context ? context->organizationId() : 0;
    }

    StartupRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestOrganizationPages>(argc, argv);
}

#include "tst_organizationpages.moc"
