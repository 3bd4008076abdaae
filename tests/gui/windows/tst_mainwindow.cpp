// The interface facade and the main window on the test command's X server,
// with the real application object, its settings files and the loopback test
// server: the window at start, the connecting screen, screen switches and
// their animations, the lock, message and confirmation boxes, the update
// prompts, the saved placement, the layout modes, the keyboard switches, the
// tray badge and the unread count.
#include "tests/gui/windows/facaderig.h"

#include "app/appupdater.h"
#include "app/core/applog.h"
#include "app/core/appservices.h"
#include "app/core/textutils.h"
#include "app/platform/system.h"
#include "base/model/rvmodel.h"
#include "base/updates/userupdateshandler.h"
#include "config/defaults.h"
#include "config/globalconfig.h"
#include "config/settingsfiles.h"
#include "gui/theme/style.h"
#include "gui/windows/abstractscreen.h"
#include "gui/windows/dummyscreen.h"
#include "gui/windows/lockscreen.h"
#include "gui/windows/titlebar.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/auth/sessions.h"
#include "tl/schema/organization/requests.h"

#include <QElapsedTimer>
#include <QScreen>
#include <QSignalSpy>
#include <QWindow>

#include <cmath>
#include <limits>

using crv::UiFacadeImpl;
using crv::gui::AbstractScreen;
using crv::gui::MainWindow;
using crv::gui::MessageBox;
using crv::gui::RVAnimatedWidget;
using testsupport::LogRecorder;
using windowstest::kWait;

namespace {

// A screen that notes the calls it gets, for the ids whose screens other
// folders build.
class NotingScreen : public AbstractScreen {
public:
    // The list is borrowed, not owned: each screen made by these makers writes into the test
    // object's one notes_, so the list must outlive the screens. The id goes in front of each
    // note, which lets one list show the order of calls across several screens.
    NotingScreen(QWidget* window, QStringList* notes, int id)
        : AbstractScreen(window), notes_(notes), id_(id)
    {
    }
    void activate() override { note("activate"); }
    void cleanup() override { note("cleanup"); }
    bool isExclusive() override { return false; }
    void afterActivate() override { note("afterActivate"); }
    void aboutToHide() override { note("aboutToHide"); }
    void setLayoutMode(int mode) override { note(QStringLiteral("layout%1").arg(mode)); }
    // The counters are kept as values and not noted, so a refresh of the unread counts cannot
    // disturb the tests that compare the whole list of notes.
    void setCounters(int chats, int visits, int channels, int otherOrganizations) override
    {
        counters = {chats, visits, channels, otherOrganizations};
    }
    QList<int> counters;  // the last counters given

private:
    void note(const QString& what) { notes_->append(QStringLiteral("%1:%2").arg(id_).arg(what)); }
    QStringList* notes_;
    int id_;
};

// Reads the saved placement back from the settings file without lasting effect on the settings in
// memory. The caller can therefore compare what was written with what the window currently holds.
crv::config::WindowPlacement placementOnDisk()
{
    const crv::config::WindowPlacement kept = crv::config::windowPlacement();
    // The impossible values overwrite the copy in memory before the load, so a placement that was
    // set but not yet written cannot pass for one read from the file.
    crv::config::setWindowPlacement(crv::config::WindowPlacement{-5, -5, -5, -5, false});
    crv::config::UnsecureSettingsStorage().load();
    const crv::config::WindowPlacement read = crv::config::windowPlacement();
    // The window goes on using the placement in memory, so it gets back the value it had before
    // the probe.
    crv::config::setWindowPlacement(kept);
    return read;
}

// Compares channel by channel with an inclusive tolerance and ignores alpha. With tolerance 60
// around (46, 125, 106), red may be 0 to 106, green 65 to 185 and blue 46 to 166; one channel
// outside its range is enough to fail.
bool sameColor(const QColor& a, const QColor& b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// Looks for at least one matching pixel, not for a filled area. QRect's right() and bottom() name
// the last column and row inside the rectangle, hence the <= in both loops; an empty rectangle
// gives false without reading a pixel. The area is in the image's own pixels and has to lie inside
// the image.
bool containsColor(const QImage& image, const QRect& area, const QColor& color, int tolerance)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (sameColor(image.pixelColor(x, y), color, tolerance))
                return true;
        }
    }
    return false;
}

// Objects given to deleteLater() normally go when control returns to the event loop. Sending the
// deferred deletions at once, for all receivers, lets a test check a QPointer on the next line
// without waiting.
void flushDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and they share one window, one
// facade and one application object. The order matters: startupWindow() needs a window nobody has
// moved or resized, and signedIn() ends with a log-out, so it stands last. A test that changes
// global settings or the window's size has to put them back for the next one.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // The servers come up first, then the application object, then the screen makers, and the
    // window last. A failure at any step ends the set-up, and Qt Test then skips the test
    // functions.
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
        QVERIFY(rig_.setUp());
        // Ids 1 and 3 get noting screens before the window is shown, so no other screen for these
        // ids can be built first. The maker leaves the context unused; whether id 3 may be built
        // without one is decided before the maker is called, as unknownScreens() checks.
        for (int id : {1, 3}) {
            MainWindow::setScreenMaker(id, [this, id](MainWindow* window, crv::base::Context*) {
                return new NotingScreen(window, &notes_, id);
            });
        }
        QVERIFY(rig_.showWindow());
    }
    // The makers capture this test object and are held statically by MainWindow, so they are
    // replaced by empty ones before the rig goes down. Id 4 is included because signedIn() sets a
    // maker for it and does not reach its own reset when one of its checks fails.
    void cleanupTestCase()
    {
        MainWindow::setScreenMaker(1, {});
        MainWindow::setScreenMaker(3, {});
        MainWindow::setScreenMaker(4, {});
        rig_.tearDown();
        rig_.finish();
    }
    // Runs before each data row too, so the notes a test compares come from that row alone.
    void init() { notes_.clear(); }
    // Closes whatever box a row left open. boxes() and updaterPrompts() rely on this, as they end
    // with a box on the screen.
    void cleanup() { QVERIFY(rig_.clearOverlay()); }

    // The window as the start-up made and the manager's start showed it.
    void startupWindow()
    {
        MainWindow* window = rig_.window();
        QVERIFY(window);
        QCOMPARE(crv::UiFacade::instance(), rig_.facade());
        QCOMPARE(window->windowTitle(), QStringLiteral("Brivola"));
        QCOMPARE(window->size(), QSize(1000, 700));
        const QRect primary = QGuiApplication::primaryScreen()->geometry();
        // The expected position depends on this screen size, so it is checked first: (1920 - 1000)
        // / 2 = 460 and (1080 - 700) / 2 = 190. On a display of another size this line fails
        // instead of the less telling position.
        QCOMPARE(primary.size(), QSize(1920, 1080));
        QCOMPARE(window->pos(), QPoint(460, 190));
        QCOMPARE(window->minimumSize(), QSize(450, 650));
        QCOMPARE(rig_.facade()->mainWindowHandle(), window->windowHandle());
        QCOMPARE(rig_.facade()->screen(), window->windowHandle()->screen());
        QCOMPARE(rig_.facade()->mainWindowNumber(), qint64(window->winId()));
        // Zero is what the facade answers when it has no window, as withoutWindow() checks, so a
        // real window must give another number.
        QVERIFY(rig_.facade()->mainWindowNumber() != 0);
        QVERIFY(!rig_.facade()->isMainWindowMinimized());
        QVERIFY(!window->titleBar()->isVisible());
    }

    // Every operation that needs a window does nothing without one; a dialog
    // given then is deleted unseen.
    void withoutWindow()
    {
        // A second facade that never gets a window, next to the rig's facade that has one. The
        // last check of this test makes sure that nothing asked of the first turned up in the
        // window of the second.
        UiFacadeImpl bare;
        // QPointer turns null when the box is destroyed, which is how the deletion is seen. The
        // deletion may be deferred, so the pointer is read only after flushDeletions().
        QPointer<MessageBox> box = new MessageBox(QStringLiteral("x"), MessageBox::Ok, 0);
        bare.showDialog(box, true, false);
        bare.showInfo(QStringLiteral("info"), QString());
        bare.showScreen(0);
        bare.activateMainWindow();
        bare.animateTrayBadge();
        bare.requestUnreadCounterRefresh();
        bare.resetWindows();
        QVERIFY(!bare.mainWindowHandle());
        QVERIFY(!bare.screen());
        QCOMPARE(bare.mainWindowNumber(), qint64(0));
        QVERIFY(!bare.isMainWindowMinimized());
        QCOMPARE(bare.mainWindowLayoutMode(), 0);
        flushDeletions();
        QVERIFY(box.isNull());
        QVERIFY(!rig_.window()->overlay());
    }

    // Screen 0: the logo and "Connecting..." in the grey text colour.
    void connectingScreen()
    {
        rig_.facade()->showScreen(0);
        MainWindow* window = rig_.window();
        QCOMPARE(window->currentScreenId(), 0);
        auto* screen = qobject_cast<crv::gui::DummyScreen*>(window->currentScreen());
        QVERIFY(screen);
        // Geometry and pixels are compared only after the switch has come to rest; during a slide
        // the picture would not be the final one.
        QTRY_VERIFY_WITH_TIMEOUT(screen->isAnimationStopped() && screen->isVisible(), kWait);
        QCOMPARE(screen->geometry(), window->rect());
        guitest::saveScreenshot(window, QStringLiteral("connecting"));
        const QImage image = screen->grab().toImage();
        const QRect logo = screen->logoRect();
        QVERIFY(logo.isValid());
        // Only the horizontal centre has to agree, to within one pixel: QRect::center() rounds, so
        // an odd and an even width can differ by one.
        QVERIFY(logo.center() == screen->rect().center() ||
                qAbs(logo.center().x() - screen->rect().center().x()) <= 1);
        // With tolerance 200 around black this asks that no pixel of the corner has all three
        // channels at 200 or less, in other words that the corner is light.
        QVERIFY(!containsColor(image, QRect(0, 0, 20, 20), QColor(0, 0, 0), 200));
        // Passes when some pixel of the logo area lies within 60 of the green in each channel, or
        // when the area has no pure white pixel at all.
        QVERIFY(containsColor(image, logo, QColor(46, 125, 106), 60) ||
                !containsColor(image, logo, QColor(255, 255, 255), 0));
        const QRect text = screen->textRect();
        // QRect::bottom() is the last row of the logo, so 1 leads to the first row below it and 16
        // is the gap. A logo on rows 100 to 199 puts the top of the text at 216.
        QCOMPARE(text.top(), logo.bottom() + 1 + 16);
        // Tolerance 0 needs a pixel fully covered by a letter; the blended pixels at the edges of
        // the glyphs do not count.
        QVERIFY(containsColor(image, text, QColor(153, 153, 153), 0));
        QCOMPARE(image.pixelColor(5, 5), QColor(255, 255, 255));
    }

    // The second column tells the two kinds of refusal apart. An id the window does not know is
    // logged, while -1, the id for no screen, and ids that merely lack a current context are
    // turned down silently.
    void unknownScreens_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("logged");
        QTest::newRow("7") << 7 << true;
        QTest::newRow("-2") << -2 << true;
        QTest::newRow("100") << 100 << true;
        QTest::newRow("none") << -1 << false;
        // Rows built by later folders, or needing a current context.
        QTest::newRow("main without context") << 4 << false;
        QTest::newRow("call without context") << 5 << false;
        QTest::newRow("waiting room without context") << 6 << false;
        QTest::newRow("home without context") << 3 << false;
    }
    void unknownScreens()
    {
        QFETCH(int, id);
        QFETCH(bool, logged);
        // Starts from a screen that can be shown without a context, so that a refused switch has a
        // definite id to stay on.
        rig_.facade()->showScreen(0);
        LogRecorder log;
        rig_.facade()->showScreen(id);
        QCOMPARE(rig_.window()->currentScreenId(), 0);
        QVERIFY(!rig_.window()->screen(id));
        // Checks both directions: a logged row needs at least one line with this text, the other
        // rows must have none.
        QCOMPARE(log.count(QStringLiteral("MainWindow::screen() unknown screen id")) > 0, logged);
        // Id 3 has a noting maker, so a home screen activated without a context would have left
        // notes.
        QVERIFY(notes_.isEmpty());
    }

    // The first switch shows at once; into and out of the lock screen fades,
    // others slide from the right; the current id only raises the overlay;
    // screen 0 deletes the others after their cleanup.
    void screenSwitches()
    {
        MainWindow* window = rig_.window();
        // The reset brings the current id back to -1, which makes the next showScreen() a first
        // switch again whatever the earlier tests left on display.
        rig_.facade()->resetWindows();
        flushDeletions();
        QCOMPARE(window->currentScreenId(), -1);

        rig_.facade()->showScreen(1);
        auto* first = window->existingScreen(1);
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->animationState(), int(RVAnimatedWidget::NoAnimation));
        // The list is compared whole, so the order is fixed and no extra call may slip in. A
        // switch without animation gives all three calls before showScreen() returns.
        QCOMPARE(notes_, QStringList({"1:activate", "1:afterActivate", "1:layout0"}));
        QCOMPARE(window->focusProxy(), first);

        notes_.clear();
        rig_.facade()->showScreen(2);
        auto* lock = qobject_cast<crv::gui::LockScreen*>(window->currentScreen());
        QVERIFY(lock);
        QCOMPARE(lock->animationState(), int(RVAnimatedWidget::Showing));
        // Read while the fade has only just begun: the old screen has been told that it will be
        // hidden and is already invisible, but it is not cleaned up. It stays alive for the switch
        // back further down.
        QCOMPARE(notes_, QStringList({"1:aboutToHide"}));
        QVERIFY(!first->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(lock->isAnimationStopped(), kWait);

        rig_.facade()->showScreen(1);
        QCOMPARE(first->animationState(), int(RVAnimatedWidget::Showing));
        QTRY_VERIFY_WITH_TIMEOUT(first->isAnimationStopped(), kWait);

        // The current id: nothing but the overlay raised above it.
        notes_.clear();
        rig_.facade()->showInfo(QStringLiteral("over"), QString());
        QVERIFY(window->overlay());
        // Puts the screen above the overlay on purpose; otherwise the overlay would already be on
        // top and the next call would have nothing to prove.
        first->raise();
        rig_.facade()->showScreen(1);
        QVERIFY(notes_.isEmpty());
        // Qt keeps child widgets in stacking order, with raise() moving a widget to the end of the
        // list. A higher index therefore means nearer to the viewer.
        QCOMPARE(window->children().indexOf(window->overlay()) > window->children().indexOf(first),
                 true);
        QVERIFY(rig_.clearOverlay());

        // Into screen 0: a slide from the right, every other screen cleaned
        // up and deleted.
        const QPointer<AbstractScreen> gone1 = first;
        // The switch to screen 0 deletes both screens, so they are watched through QPointers, and
        // the plain pointers must not be used after it.
        const QPointer<AbstractScreen> goneLock = lock;
        rig_.facade()->showScreen(0);
        AbstractScreen* connecting = window->currentScreen();
        QCOMPARE(connecting->animationState(), int(RVAnimatedWidget::SlidingHorizontally));
        // The starting offset tells the direction of a slide: 0 comes in from the right, minus the
        // screen's width from the left, as on the way out of the home screen in signedIn().
        QCOMPARE(connecting->offset(), 0);
        QVERIFY(notes_.contains("1:cleanup"));
        QCOMPARE(notes_.indexOf("1:aboutToHide") < notes_.indexOf("1:cleanup"), true);
        flushDeletions();
        QVERIFY(gone1.isNull());
        QVERIFY(goneLock.isNull());
        QVERIFY(!window->existingScreen(1));
        QTRY_VERIFY_WITH_TIMEOUT(connecting->isAnimationStopped(), kWait);
    }

    // While locked only the lock screen is shown; turning the passcode off
    // through its question removes it from "settings1".
    void lockAndPasscode()
    {
        const QString passcode = QStringLiteral("2468");
        // Starts recording before the passcode is set, so the search at the end covers setting,
        // locking, turning off and unlocking.
        LogRecorder log;
        crv::rvApp()->setPasscode(passcode);
        QVERIFY(crv::rvApp()->hasPasscode());
        rig_.facade()->showScreen(1);
        crv::rvApp()->lock();
        QVERIFY(crv::rvApp()->isLocked());
        QCOMPARE(rig_.window()->currentScreenId(), 2);
        // Covers the connecting screen, an ordinary screen and one that also needs a context: the
        // lock has to win over all three.
        for (int id : {0, 1, 4}) {
            rig_.facade()->showScreen(id);
            QCOMPARE(rig_.window()->currentScreenId(), 2);
        }
        rig_.facade()->showScreen(2);
        QCOMPARE(rig_.window()->currentScreenId(), 2);

        rig_.facade()->confirmDisablePasscode();
        QCOMPARE(rig_.currentText(), QStringLiteral("Do you really want to turn off passcode?"));
        // The question is answered while the application is still locked, so "Yes" has to remove
        // the passcode and end the lock together.
        QVERIFY(rig_.clickBox(true));
        QVERIFY(!crv::rvApp()->hasPasscode());
        QVERIFY(!crv::rvApp()->isLocked());
        // The file opens without a passcode again.
        QVERIFY(crv::rvApp()->unlock(QString()));
        QVERIFY(!crv::rvApp()->hasPasscode());
        for (const QString& line : log.lines())
            QVERIFY2(!line.contains(passcode), qPrintable(line));
        // Id 1 was refused a few steps earlier; that it is shown now proves that the lock no
        // longer holds back switches.
        rig_.facade()->showScreen(1);
        QCOMPARE(rig_.window()->currentScreenId(), 1);
    }

    // "ran" names the one callback the click has to call, and "earlierKept" tells whether a box
    // that was already open comes back afterwards. The two go with replaceAll: only the error box
    // row replaces what is open, so only there is the earlier box gone.
    void requestConfirmation_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("colorIndex");
        QTest::addColumn<bool>("cancelDisabled");
        QTest::addColumn<bool>("replaceAll");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("ran");
        QTest::addColumn<bool>("earlierKept");
        // The crash question: "Yes" sends the log.
        QTest::newRow("crash question yes")
            << 1 << 1 << false << false << true << "confirm" << true;
        // The environment's error boxes replace every box and only "OK" ends
        // them.
        QTest::newRow("error box") << 2 << 0 << true << true << true << "confirm" << false;
        // The long-text question: "No" sends the text as it is.
        QTest::newRow("long text no") << 1 << 0 << false << false << false << "cancel" << true;
    }
    void requestConfirmation()
    {
        QFETCH(int, buttons);
        QFETCH(int, colorIndex);
        QFETCH(bool, cancelDisabled);
        QFETCH(bool, replaceAll);
        QFETCH(bool, accept);
        QFETCH(QString, ran);
        QFETCH(bool, earlierKept);

        // Opens a box and lets it settle first, so that the request meets one in place and
        // replaceAll makes a visible difference.
        rig_.facade()->showInfo(QStringLiteral("earlier"), QString());
        QVERIFY(rig_.settleBox());
        // Watches the holder around the box, since that is what becomes current again or is
        // destroyed.
        QPointer<crv::gui::DialogHolder> earlier = rig_.currentHolder();

        QStringList calls;
        crv::ConfirmationRequest request;
        request.text = QStringLiteral("Question?");
        request.buttons = buttons;
        request.colorIndex = colorIndex;
        request.cancelDisabled = cancelDisabled;
        request.replaceAll = replaceAll;
        request.onConfirm = [&calls] { calls.append(QStringLiteral("confirm")); };
        request.onCancel = [&calls] { calls.append(QStringLiteral("cancel")); };
        rig_.facade()->requestConfirmation(request);
        MessageBox* box = rig_.currentBox();
        QVERIFY(box);
        QCOMPARE(box->text().text, request.text);
        QCOMPARE(box->buttons(), buttons);
        QCOMPARE(int(box->colorIndex()), colorIndex);
        QCOMPARE(box->testFlags(crv::gui::Dialog::NoCancel), cancelDisabled);
        QVERIFY(rig_.settleBox());
        // The row's tag becomes part of the file name, with hyphens for spaces: "long text no"
        // gives "confirmation-long-text-no".
        guitest::saveScreenshot(rig_.window(), QStringLiteral("confirmation-%1")
                                                   .arg(QTest::currentDataTag())
                                                   .replace(QLatin1Char(' '), QLatin1Char('-')));
        if (cancelDisabled) {
            // A left click outside leaves it open.
            QTest::mouseClick(rig_.window()->overlay(), Qt::LeftButton, {}, QPoint(3, 3));
            QCOMPARE(rig_.currentBox(), box);
        }
        QVERIFY(rig_.clickBox(accept));
        // Compares the whole list, so the callback that was not chosen, or a second call of the
        // chosen one, fails the row as well.
        QCOMPARE(calls, ran.isEmpty() ? QStringList() : QStringList{ran});
        // A replaced box may only be marked for deletion, so the deferred deletions run before the
        // pointer to its holder is read.
        flushDeletions();
        if (earlierKept)
            QTRY_COMPARE_WITH_TIMEOUT(rig_.currentHolder(), earlier.data(), kWait);
        else
            QVERIFY(earlier.isNull());
    }

    // A box closed without an answer tells so once; an answer does not.
    void confirmationDismissed_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("ran");
        QTest::newRow("escape") << 0 << "dismiss";
        QTest::newRow("click outside") << 1 << "dismiss";
        QTest::newRow("yes") << 2 << "confirm";
        QTest::newRow("no") << 3 << "cancel";
    }
    // The column "how" picks the way out: 0 is Escape, 1 a click outside, 2 "Yes" and 3 "No". All
    // three callbacks are set in each row, so a wrong one would show up in the list.
    void confirmationDismissed()
    {
        QFETCH(int, how);
        QFETCH(QString, ran);
        QStringList calls;
        crv::ConfirmationRequest request;
        request.text = QStringLiteral("Question?");
        request.buttons = 1;
        request.onConfirm = [&calls] { calls.append(QStringLiteral("confirm")); };
        request.onCancel = [&calls] { calls.append(QStringLiteral("cancel")); };
        request.onDismiss = [&calls] { calls.append(QStringLiteral("dismiss")); };
        rig_.facade()->requestConfirmation(request);
        QPointer<MessageBox> box = rig_.currentBox();
        QVERIFY(box);
        QVERIFY(rig_.settleBox());
        if (how == 0)
            QTest::keyClick(rig_.currentHolder(), Qt::Key_Escape);
        else if (how == 1)
            QTest::mouseClick(rig_.window()->overlay(), Qt::LeftButton, {}, QPoint(3, 3));
        else
            QVERIFY(rig_.clickBox(how == 2));
        // The comma expression runs the deferred deletions at each poll before it looks at the
        // box. Waiting for the box to be gone matters for the answered rows: a dismissal told at
        // its destruction would be in the list by then.
        QTRY_VERIFY_WITH_TIMEOUT((flushDeletions(), box.isNull()), kWait);
        QCOMPARE(calls, QStringList{ran});
    }

    // Rows 2 and 3, and rows 5 and 6, ask through the same call and differ only in the flag for
    // the creator of chats, which selects the wording.
    void confirmationTexts_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("text");
        QTest::newRow("send log") << 0
                                  << "Do you really want to send application log to Brivola team?";
        QTest::newRow("logout") << 1 << "Do you really want to logout?";
        QTest::newRow("leave, creator") << 2
                                        << "You're creator of some chats in this community. Do you "
                                           "want to leave the community anyway?";
        QTest::newRow("leave") << 3
                               << "Warning! Leaving community will delete your chats and profile "
                                  "in this community. This action can't be undone. Are you sure "
                                  "you want to continue?";
        QTest::newRow("passcode") << 4 << "Do you really want to turn off passcode?";
        QTest::newRow("delete, creator")
            << 5 << "You're creator of some chats. Do you want to delete account anyway?";
        QTest::newRow("delete") << 6
                                << "Warning! All account information (including messages, photos, "
                                   "groups and channels) will be permanently deleted from our "
                                   "system and cannot be undone or recovered. Please make sure you "
                                   "want to do this before confirming this action. Are you sure "
                                   "you want to continue?";
    }
    // The five questions, answered "No": nothing happens.
    void confirmationTexts()
    {
        QFETCH(int, which);
        QFETCH(QString, text);
        UiFacadeImpl* facade = rig_.facade();
        switch (which) {
            case 0:
                facade->confirmSendAppLog();
                break;
            case 1:
                facade->confirmLogout();
                break;
            case 2:
            case 3:
                facade->confirmLeaveOrganization(which == 2, QString());
                break;
            case 4:
                facade->confirmDisablePasscode();
                break;
            default:
                // Serves rows 5 and 6: row 5 passes true and gets the short question about the
                // creator's chats, row 6 passes false and gets the long warning.
                facade->confirmDeleteAccount(which == 5, QString());
                break;
        }
        MessageBox* box = rig_.currentBox();
        QVERIFY(box);
        QCOMPARE(box->text().text, text);
        QCOMPARE(box->buttons(), int(MessageBox::YesNo));
        QCOMPARE(int(box->colorIndex()), 0);
        QVERIFY(box->name().isEmpty());
        QVERIFY(rig_.window()->overlay()->closesOnClickOutside());
        // Only "No" is safe to repeat for all rows without upsetting the tests that follow. "Yes"
        // is tried elsewhere: for the passcode in lockAndPasscode(), for leaving and logging out
        // in signedIn().
        QVERIFY(rig_.clickBox(false));
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.window()->overlay(), kWait);
    }

    // Message boxes, and the update prompts with their names and buttons.
    void boxes_data()
    {
        // "outside" and "noCancel" are separate columns because they vary separately. The new
        // version box ignores a click outside yet does not carry NoCancel, while the mandatory
        // update has both restrictions and the optional one has neither.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("colorIndex");
        QTest::addColumn<bool>("outside");
        QTest::addColumn<bool>("noCancel");
        QTest::addColumn<QString>("cancelText");
        QTest::newRow("info") << 0 << "Note"
                              << "dlg_note" << 0 << true << false << "";
        QTest::newRow("error") << 1 << "Broken"
                               << "" << 1 << true << false << "";
        QTest::newRow("new version")
            << 2 << "A new version 1.2.3 (45) is available.\nPlease download and install it."
            << "dlg_autoupdate_download" << 0 << false << false << "";
        QTest::newRow("mandatory update")
            << 3 << "A new version 1.2.3 (45) is available.\nThis is mandatory update."
            << "dlg_autoupdate_install" << 0 << false << true << "";
        QTest::newRow("update") << 4
                                << "A new version 1.2.3 (45) is available.\nDo you want to install "
                                   "now?"
                                << "dlg_autoupdate_install" << 0 << true << false
                                << "Remind me later";
        QTest::newRow("close") << 5 << "Do you really want to close application?"
                               << "" << 0 << true << false << "No";
    }
    void boxes()
    {
        QFETCH(int, which);
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(int, colorIndex);
        QFETCH(bool, outside);
        QFETCH(bool, noCancel);
        QFETCH(QString, cancelText);
        MainWindow* window = rig_.window();
        const QString version = QStringLiteral("1.2.3 (45)");
        switch (which) {
            case 0:
                rig_.facade()->showInfo(text, name);
                break;
            case 1:
                rig_.facade()->showError(text, name);
                break;
            case 2:
                window->showNewVersionNotification(version);
                break;
            case 3:
            case 4:
                // Rows 3 and 4 share the box name and the call; only the flag differs, and it
                // decides both the wording and whether the box can be put off.
                window->askAboutUpdate(version, which == 3);
                break;
            default:
                window->askAboutClose();
                break;
        }
        MessageBox* box = rig_.currentBox();
        QVERIFY(box);
        QCOMPARE(box->text().text, text);
        QCOMPARE(box->name(), name);
        QCOMPARE(int(box->colorIndex()), colorIndex);
        QCOMPARE(window->overlay()->closesOnClickOutside(), outside);
        QCOMPARE(box->testFlags(crv::gui::Dialog::NoCancel), noCancel);
        // An empty column means that the row makes no claim about the cancel button's text, not
        // that the text must be empty.
        if (!cancelText.isEmpty())
            QCOMPARE(box->cancelText(), cancelText);
        QVERIFY(rig_.settleBox());
        guitest::saveScreenshot(window, QStringLiteral("box-%1").arg(which));
        // A second box of a non-empty name is dropped.
        if (!name.isEmpty()) {
            // The second box has the same name as the one on display, so showDialog() must delete
            // it and leave the first in place. The rows "error" and "close" have no name and skip
            // this part.
            QPointer<MessageBox> again = new MessageBox(text, MessageBox::Ok, 0);
            again->setName(name);
            rig_.facade()->showDialog(again, true, false);
            flushDeletions();
            QVERIFY(again.isNull());
            QCOMPARE(rig_.currentBox(), box);
        }
    }

    // The updater's signals reach the window: a check the user asked for
    // (this build has no feed, so the updater is idle at once) tells the
    // result; a failure nobody asked about shows nothing; a new version and
    // a downloaded update are offered.
    void updaterPrompts()
    {
        crv::autoupdate::AppUpdater* updater = crv::autoupdate::AppUpdater::instance();
        MainWindow* window = rig_.window();
        // The same idle state is reported twice: first with nobody asking, which must stay silent,
        // then through onUpdateAction(), which must answer.
        emit updater->stateChanged(crv::autoupdate::Idle);
        QVERIFY(!window->overlay());
        window->onUpdateAction();
        QCOMPARE(rig_.currentText(), QStringLiteral("Latest version installed."));
        QCOMPARE(int(rig_.currentBox()->colorIndex()), 0);
        QVERIFY(rig_.clearOverlay());
        // The user's request was answered by the box just cleared, so this failure counts as one
        // nobody asked about. A window that still remembered the request would show a box.
        emit updater->stateChanged(crv::autoupdate::Failed);
        QVERIFY(!window->overlay());

        emit updater->notifyNewVersion(QStringLiteral("2.0.0 (7)"));
        QCOMPARE(rig_.currentBox()->name(), QStringLiteral("dlg_autoupdate_download"));
        QVERIFY(rig_.currentText().startsWith(QStringLiteral("A new version 2.0.0 (7)")));
        QVERIFY(rig_.clearOverlay());
        // The flag marks the update as mandatory, so the box must refuse both ways out, as in the
        // "mandatory update" row of boxes().
        emit updater->readyToUpdate(QStringLiteral("2.0.0 (7)"), true);
        QCOMPARE(rig_.currentBox()->name(), QStringLiteral("dlg_autoupdate_install"));
        QVERIFY(rig_.currentBox()->testFlags(crv::gui::Dialog::NoCancel));
        QVERIFY(!window->overlay()->closesOnClickOutside());
    }

    // Moves within the delay save the placement once, after the last; a
    // maximised window keeps the normal rectangle; a minimised one is never
    // saved; a record off every screen falls back to the centred default.
    void placement()
    {
        // The normal delay is checked before it is shortened, so the faster run does not hide a
        // changed default.
        QCOMPARE(MainWindow::timings().placementSaveDelayMs, 2000);
        MainWindow::timings().placementSaveDelayMs = 300;
        MainWindow* window = rig_.window();
        const crv::config::WindowPlacement before = placementOnDisk();

        QElapsedTimer sinceLast;
        // The stopwatch restarts after each move, so in the end it measures from the last one. The
        // X server carries out a move asynchronously, hence the wait for the position before the
        // next move.
        for (const QPoint& to : {QPoint(100, 110), QPoint(120, 130), QPoint(140, 150)}) {
            window->move(to);
            QTRY_COMPARE_WITH_TIMEOUT(window->pos(), to, kWait);
            sinceLast.start();
            QVERIFY(window->isPlacementSavePending());
        }
        // Three moves have been made and a save is still pending, so the file must hold what it
        // held before the first of them.
        QCOMPARE(placementOnDisk(), before);
        QTRY_VERIFY_WITH_TIMEOUT(!window->isPlacementSavePending(), kWait);
        // Slightly less than the 300 ms delay, to allow for the rounding of timers. A delay still
        // counting from an earlier move would end sooner.
        QVERIFY(sinceLast.elapsed() >= 290);
        const crv::config::WindowPlacement saved = placementOnDisk();
        // The fields are x, y, width, height and the maximised flag: the position of the last move
        // with the size left unchanged.
        QCOMPARE(saved, (crv::config::WindowPlacement{140, 150, 1000, 700, false}));

        window->setWindowState(Qt::WindowMaximized);
        window->savePlacement();
        QCOMPARE(placementOnDisk(), (crv::config::WindowPlacement{140, 150, 1000, 700, true}));
        window->setWindowState(Qt::WindowNoState);
        // Saves the normal state again so that the file is back at "saved", the value the
        // minimised and full-screen steps compare with.
        window->savePlacement();

        window->setWindowState(Qt::WindowMinimized);
        QVERIFY(rig_.facade()->isMainWindowMinimized());
        QVERIFY(rig_.facade()->isMainWindowIconified());
        QVERIFY(!crv::AppServices::instance()->isInForeground());
        // Moves the window while it is minimised, so that a save made by mistake would have a
        // different position to write.
        window->move(30, 30);
        window->savePlacement();
        QCOMPARE(placementOnDisk(), saved);
        window->setWindowState(Qt::WindowFullScreen);
        window->savePlacement();
        QCOMPARE(placementOnDisk(), saved);
        window->setWindowState(Qt::WindowNoState);
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.facade()->isMainWindowMinimized(), kWait);

        // Off every screen: the default size centred on the primary screen.
        crv::config::setWindowPlacement({5000, 5000, 800, 700, false});
        window->restorePlacement();
        QTRY_COMPARE_WITH_TIMEOUT(window->geometry(), QRect(460, 190, 1000, 700), kWait);
        crv::config::setWindowPlacement({200, 100, 300, 300, false});
        window->restorePlacement();
        // A saved size below the minimum grows to it, 300 x 300 to 450 x 650, while the top-left
        // corner stays where it was saved.
        QTRY_COMPARE_WITH_TIMEOUT(window->geometry(), QRect(200, 100, 450, 650), kWait);
        crv::config::setWindowPlacement({0, 0, 0, 0, false});
        // A record without a size counts as nothing saved and leads to the centred default,
        // although its position (0, 0) lies on the screen.
        window->restorePlacement();
        QTRY_COMPARE_WITH_TIMEOUT(window->geometry(), QRect(460, 190, 1000, 700), kWait);
        // The restores above move the window and so can start the delayed save. It has to run out
        // here, or it would write during a later test.
        QTRY_VERIFY_WITH_TIMEOUT(!window->isPlacementSavePending(), kWait);
        MainWindow::timings() = MainWindow::Timings();
    }

    // At 200 % the theme's default (2000 x 1400) and minimum (900 x 1300)
    // sizes exceed the 1920 x 1080 screen: the window keeps to the screen's
    // free area, whether nothing or a placement of a smaller scale was saved.
    void placementLargerThanScreen_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::newRow("nothing saved") << QRect(0, 0, 0, 0);
        QTest::newRow("saved at 100 %") << QRect(140, 150, 1000, 700);
        QTest::newRow("off every screen") << QRect(5000, 5000, 800, 700);
    }
    void placementLargerThanScreen()
    {
        QFETCH(QRect, saved);
        MainWindow* window = rig_.window();
        // The theme is a global object, so its window metrics and the placement in memory are both
        // copied for the way back. Only the metrics of the main window are scaled; the rest of the
        // theme keeps its size.
        const crv::gui::MainWindowMetrics kept = crv::gui::style.mainWindow;
        const crv::config::WindowPlacement keptPlacement = crv::config::windowPlacement();
        crv::gui::style.mainWindow = crv::gui::Style(2.0f).mainWindow;
        QCOMPARE(crv::gui::style.mainWindow.defaultHeight, 1400);
        QCOMPARE(crv::gui::style.mainWindow.minHeight, 1300);
        const QRect freeArea = QGuiApplication::primaryScreen()->availableGeometry();
        // The condition the test rests on: if the screen could hold the minimum height of 1300,
        // nothing would have to be cut down.
        QVERIFY(freeArea.height() < 1300);

        crv::config::setWindowPlacement(
            {saved.x(), saved.y(), saved.width(), saved.height(), false});
        window->restorePlacement();
        // boundedTo() takes the smaller value for width and height separately. With the whole 1920
        // x 1080 screen free, the minimum 900 x 1300 becomes 900 x 1080 and the default 2000 x
        // 1400 becomes 1920 x 1080. All three rows expect these same sizes.
        QCOMPARE(window->minimumSize(), QSize(900, 1300).boundedTo(freeArea.size()));
        QTRY_COMPARE_WITH_TIMEOUT(window->size(), QSize(2000, 1400).boundedTo(freeArea.size()),
                                  kWait);
        QTRY_VERIFY_WITH_TIMEOUT(freeArea.contains(window->geometry()), kWait);

        crv::gui::style.mainWindow = kept;
        // The minimum size is lowered before the placement is restored; with the enlarged minimum
        // still in force the window could not shrink back to a height of 700.
        window->setMinimumSize(kept.minWidth, kept.minHeight);
        crv::config::setWindowPlacement({460, 190, 1000, 700, false});
        window->restorePlacement();
        QTRY_COMPARE_WITH_TIMEOUT(window->geometry(), QRect(460, 190, 1000, 700), kWait);
        crv::config::setWindowPlacement(keptPlacement);
    }

    // 699 px is the compact mode, 700 the normal one; the layout button
    // narrows over 300 ms and widens back, not while maximised.
    void layoutModes()
    {
        MainWindow* window = rig_.window();
        // Shows a noting screen, so that the change of mode can be seen to reach the current
        // screen and not only the window.
        rig_.facade()->showScreen(1);
        AbstractScreen* screen = window->currentScreen();
        window->resize(699, 700);
        QTRY_COMPARE_WITH_TIMEOUT(window->width(), 699, kWait);
        QCOMPARE(window->layoutMode(), 1);
        QCOMPARE(rig_.facade()->mainWindowLayoutMode(), 1);
        QVERIFY(notes_.contains("1:layout1"));
        QCOMPARE(screen->layoutMode(), 1);
        window->resize(700, 700);
        QTRY_COMPARE_WITH_TIMEOUT(window->width(), 700, kWait);
        QCOMPARE(window->layoutMode(), 0);
        window->resize(1000, 700);
        // The full width has to be known as the normal one before the animation starts, because
        // that is the width the second press returns to.
        QTRY_COMPARE_WITH_TIMEOUT(window->normalWidth(), 1000, kWait);

        {
            // Animation time moves only when the clock is advanced: 150 ms is halfway, and 150 +
            // 160 = 310 ms is past the end at 300. The X server still answers in real time, so the
            // widths are awaited. The block ends the fake clock before the final wait.
            guitest::FakeAnimationClock clock;
            window->changeLayoutMode();
            QVERIFY(window->isWidthAnimating());
            clock.advance(150);
            QVERIFY(window->isWidthAnimating());
            clock.advance(160);
            QVERIFY(!window->isWidthAnimating());
            QTRY_COMPARE_WITH_TIMEOUT(window->width(), 450, kWait);
            QCOMPARE(window->layoutMode(), 1);
            // The window is 450 wide now, but narrowing through the button must not replace the
            // remembered width, or the next press would have nothing to widen to.
            QCOMPARE(window->normalWidth(), 1000);
            window->changeLayoutMode();
            clock.advance(310);
            QTRY_COMPARE_WITH_TIMEOUT(window->width(), 1000, kWait);
            QCOMPARE(window->layoutMode(), 0);

            window->setWindowState(Qt::WindowMaximized);
            window->changeLayoutMode();
            QVERIFY(!window->isWidthAnimating());
            window->setWindowState(Qt::WindowNoState);
        }
        QTRY_COMPARE_WITH_TIMEOUT(window->size(), QSize(1000, 700), kWait);
    }

    // A key press records the input time.
    void inputTime()
    {
        guitest::FakeAnimationClock clock;
        // Sets the moment the idle time counts from. The fake clock then stands still except for
        // the 5000 ms skipped, so both idle times can be compared exactly.
        crv::system::touchInputTime();
        clock.skip(5000);
        QCOMPARE(crv::system::idleTime(), qint64(5000));
        QTest::keyClick(rig_.window(), Qt::Key_A);
        QCOMPARE(crv::system::idleTime(), qint64(0));
    }

    // The window's show and hide are told to the core.
    void stateChangesSignalled()
    {
        QSignalSpy changes(rig_.facade(), &crv::UiFacade::mainWndStateChanged);
        rig_.facade()->hideMainWindow();
        // Asks for at least one signal and no exact number, since a single hide or show may be
        // reported as several changes of state.
        QVERIFY(!changes.isEmpty());
        QVERIFY(rig_.facade()->isMainWindowMinimized());
        // Forgets the signals of the hide, so the next check can be satisfied only by the
        // activation.
        changes.clear();
        rig_.facade()->activateMainWindow();
        QVERIFY(!changes.isEmpty());
        QVERIFY(QTest::qWaitForWindowExposed(rig_.window()));
        QVERIFY(!rig_.facade()->isMainWindowMinimized());
    }

    void trayBadge_data()
    {
        // 99 is the last count shown as a number; from 100 on the text stays "99+", so the badge
        // does not grow with the count.
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "";
        QTest::newRow("99") << 99 << "99";
        QTest::newRow("100") << 100 << "99+";
        QTest::newRow("1000") << 1000 << "99+";
    }
    // The badge in the badge red at the tray image's bottom-right corner.
    void trayBadge()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        MainWindow* window = rig_.window();
        window->setUnreadBadge(count);
        QCOMPARE(crv::base::counterText(window->unreadCount(), 100), text);
        const QPixmap pixmap = window->trayPixmap(false);
        const QImage image = pixmap.toImage();
        // A patch of 7 x 4 pixels that leaves the outermost column and row free. In an image of 24
        // x 24 it would cover x 16 to 22 and y 19 to 22.
        const QRect corner(image.width() - 8, image.height() - 5, 7, 4);
        // The comparison works both ways: a count above zero needs the exact red in the corner,
        // and a count of zero must leave none there.
        QCOMPARE(containsColor(image, corner, QColor(239, 65, 65), 0), count != 0);
        QCOMPARE(containsColor(window->trayPixmap(true).toImage(), corner, QColor(239, 65, 65), 0),
                 count != 0);
        pixmap.save(guitest::artifactsDir() + QStringLiteral("/tray-%1.png").arg(count));
        window->setUnreadBadge(0);
    }

    void trayPixelRatio_data()
    {
        QTest::addColumn<bool>("hiDpi");
        QTest::addColumn<float>("ratio");
        QTest::newRow("1") << false << 1.0f;
        QTest::newRow("1.25") << true << 1.25f;
        QTest::newRow("1.75") << true << 1.75f;
        QTest::newRow("2") << true << 2.0f;
    }
    // The tray image is made at the display's ratio, a fractional one too,
    // with the badge still at its bottom-right corner.
    void trayPixelRatio()
    {
        QFETCH(bool, hiDpi);
        QFETCH(float, ratio);
        MainWindow* window = rig_.window();
        const bool wasHiDpi = crv::config::isHiDpi();
        const float wasRatio = crv::config::devicePixelRatio();
        const qint32 wasInteger = crv::config::integerDevicePixelRatio();
        // Taken before the settings change, as the base that the expected sizes are multiplied
        // from.
        const QSize logical = window->trayPixmap(false).size();
        crv::config::setHiDpi(hiDpi);
        crv::config::setDevicePixelRatio(ratio);
        // The conversion cuts off the fraction, so 1.25 and 1.75 both give 1 here and only the
        // fractional setting tells them apart.
        crv::config::setIntegerDevicePixelRatio(qint32(ratio));
        window->setUnreadBadge(5);
        const QPixmap pixmap = window->trayPixmap(false);
        const QImage image = pixmap.toImage();
        window->setUnreadBadge(0);
        // The three settings are global and are put back before the first comparison, because a
        // failing QCOMPARE leaves the function at once and would carry the changed ratio into the
        // tests that follow.
        crv::config::setHiDpi(wasHiDpi);
        crv::config::setDevicePixelRatio(wasRatio);
        crv::config::setIntegerDevicePixelRatio(wasInteger);

        QCOMPARE(pixmap.devicePixelRatio(), qreal(ratio));
        // Fractions round up so that no part of the image is cut off: a logical width of 22 at
        // 1.25 is 27.5 and needs 28 pixels.
        QCOMPARE(pixmap.width(), int(std::ceil(logical.width() * ratio)));
        QCOMPARE(pixmap.height(), int(std::ceil(logical.height() * ratio)));
        // The patch of trayBadge() scaled to the image's physical pixels, with fractions cut off.
        // At 1.75 it starts 14 pixels from the right and 8 from the bottom and measures 12 x 7.
        const QRect corner(image.width() - int(8 * ratio), image.height() - int(5 * ratio),
                           int(7 * ratio), int(4 * ratio));
        QVERIFY(containsColor(image, corner, QColor(239, 65, 65), 0));
    }

    // Signed in: the unread counts of every context, counted once per pass;
    // the two questions that reach the server; the screens that need a
    // context; the reset.
    void signedIn()
    {
        QVERIFY(rig_.startConnected());
        QVERIFY(rig_.signInByPhone());
        rig_.appManager->activateContext(7, ::PeerId(), false);
        QCOMPARE(crv::base::Context::current(), rig_.appManager->findContext(7));
        MainWindow* window = rig_.window();
        // The counts the server's update state gives each context come
        // first; the ones set here must not be overwritten by them.
        for (qint32 organization : {3, 7}) {
            crv::base::Context* context = rig_.appManager->findContext(organization);
            QVERIFY(context);
            QTRY_VERIFY_WITH_TIMEOUT(context->userUpdatesHandler()->hasState(), kWait);
        }
        // Counts at once instead of waiting for the next pass, so "start" already includes what
        // the server reported for both contexts.
        window->handleUnreadCounterUpdated();
        const int start = window->unreadCount();

        rig_.appManager->findContext(3)->model()->setUnreadCount(0, 5);
        rig_.appManager->findContext(7)->model()->setUnreadCount(1, 3);
        rig_.appManager->findContext(7)->model()->setUnreadCount(2, 2);
        // Control has not returned to the event loop since the three changes, so the total must
        // still be the old one. The pass that follows adds 5 + 3 + 2 = 10 over both contexts.
        QCOMPARE(window->unreadCount(), start);
        QTRY_COMPARE_WITH_TIMEOUT(window->unreadCount(), start + 10, kWait);

        // The home and the main screen get the current context's chats,
        // visits and channels apart, and the other contexts' sum.
        MainWindow::setScreenMaker(4, [this](MainWindow* made, crv::base::Context*) {
            return new NotingScreen(made, &notes_, 4);
        });
        const crv::base::RVModel* own = rig_.appManager->findContext(7)->model();
        // The order differs between the two sides: the model keeps channels under 1 and visits
        // under 2, while setCounters() takes chats, visits, channels. Hence 2 stands before 3. The
        // last entry is the total less the current context's own chats and its 5 visits and
        // channels.
        const QList<int> expected = {own->unreadCount(0), 2, 3,
                                     window->unreadCount() - own->unreadCount(0) - 5};
        // screen() builds a missing screen without showing it, whereas existingScreen() only looks
        // it up. Both screens therefore exist, though neither is current, when the next count
        // hands out its numbers.
        for (int id : {3, 4})
            QVERIFY(dynamic_cast<NotingScreen*>(window->screen(id)));
        window->handleUnreadCounterUpdated();
        for (int id : {3, 4})
            QCOMPARE(dynamic_cast<NotingScreen*>(window->existingScreen(id))->counters, expected);

        // Counts near the largest add up to the largest, not to a negative
        // total.
        const qint32 largest = std::numeric_limits<qint32>::max();
        // Two counts of 2147483647 add up to 4294967294, which would wrap to -2 in 32 bits. The
        // total has to stop at 2147483647 instead. One count is in each context, so the sum across
        // contexts is covered.
        rig_.appManager->findContext(3)->model()->setUnreadCount(0, largest);
        rig_.appManager->findContext(7)->model()->setUnreadCount(1, largest);
        QTRY_COMPARE_WITH_TIMEOUT(window->unreadCount(), largest, kWait);

        // The home screen: into it slides from the right, out of it from the
        // left.
        rig_.facade()->showScreen(1);
        QTRY_VERIFY_WITH_TIMEOUT(window->currentScreen()->isAnimationStopped(), kWait);
        rig_.facade()->showScreen(3);
        AbstractScreen* home = window->currentScreen();
        QVERIFY(home);
        QCOMPARE(window->currentScreenId(), 3);
        QCOMPARE(home->offset(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(home->isAnimationStopped(), kWait);
        rig_.facade()->showScreen(1);
        AbstractScreen* back = window->currentScreen();
        QCOMPARE(back->animationState(), int(RVAnimatedWidget::SlidingHorizontally));
        // The offset is read right after the switch, at the start of the slide: with a width of
        // 1000 the screen begins at -1000 and moves right to 0.
        QCOMPARE(back->offset(), -back->width());
        QTRY_VERIFY_WITH_TIMEOUT(back->isAnimationStopped(), kWait);

        // "Yes" to leaving sends the request in the current context.
        rig_.facade()->confirmLeaveOrganization(false, QString());
        QVERIFY(rig_.clickBox(true));
        // Arrivals are counted at the test server for organization 7, the current context. The
        // request travels over the loopback connection, so the count is awaited, and it must be
        // exactly one.
        QTRY_VERIFY_WITH_TIMEOUT(
            rig_.arrivals(tl::organization::TLPLeaveOrganization::kTypeId, 7) == 1, kWait);

        // The reset: no screens, no badge.
        rig_.facade()->resetWindows();
        flushDeletions();
        QCOMPARE(window->currentScreenId(), -1);
        QVERIFY(!window->existingScreen(1));
        QVERIFY(!window->existingScreen(3));
        // The models still hold the large counts set above, so zero here shows that the reset
        // clears the window's own total.
        QCOMPARE(window->unreadCount(), 0);
        MainWindow::setScreenMaker(4, {});

        // "Yes" to the log-out question logs out at the server.
        rig_.facade()->confirmLogout();
        QVERIFY(rig_.clickBox(true));
        QTRY_VERIFY_WITH_TIMEOUT(rig_.arrivals(tl::auth::TLPLogOut::kTypeId) == 1, kWait);
    }

private:
    windowstest::FacadeRig rig_;
    // Filled by the noting screens through a plain pointer. Members are destroyed in reverse
    // order, so this list goes before the rig; screens that write to it have to be gone by the
    // time cleanupTestCase() ends.
    QStringList notes_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestMainWindow>(argc, argv);
}

#include "tst_mainwindow.moc"
