// The lock screen over the application's real settings files in a temporary XDG_DATA_HOME: the
// passcode is set and the application locked through the application object, the failures are
// counted in "settings" and the fifth one logs out through the application manager.

#include "tests/gui/support/guitest.h"
#include "tests/support/logrecorder.h"

#include "app/core/appservices.h"
#include "app/core/authkey.h"
#include "app/rvapp.h"
#include "base/appmanager/rvappmanager.h"
#include "config/authkeyrecord.h"
#include "config/globalconfig.h"
#include "config/settingsfiles.h"
#include "gui/core/animation.h"
#include "gui/theme/style.h"
#include "gui/widgets/dialogholder.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/label.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/textbutton.h"
#include "gui/windows/lockscreen.h"
#include "gui/windows/mainwindow.h"
#include "gui/windows/overlaylayer.h"
#include "gui/windows/uifacadeimpl.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using crv::gui::LockScreen;
namespace config = crv::config;

namespace {

// Six characters, as many as the input accepts, so the text reaches the check whole and a search
// of the log for it looks for exactly what was typed. The wrong one has the same length for the
// same reason.
const QString kPasscode = QStringLiteral("p4ss2x");
const QString kWrong = QStringLiteral("w4rn9q");
// Milliseconds. This is only the limit for an event loop that fails to end, so a passing run does
// not wait for it.
constexpr int kWait = 20000;

// Usable only after initStorageRoot() has run, because the root path is read on each call.
QString settingsPath(const QString& name)
{
    return config::storageRootPath() + QLatin1Char('/') + name;
}

// The window that hosts the screen.
struct Host {
    Host() : screen(new LockScreen(&window))
    {
        window.resize(1000, 700);
        screen->setGeometry(window.rect());
        screen->activate();
    }

    // With returnKey false the text stays in the input unsubmitted, which lets a test look at the
    // button or the length limit, or submit by a click instead.
    void type(const QString& text, bool returnKey = true)
    {
        QTest::keyClicks(screen->input(), text);
        if (returnKey)
            QTest::keyClick(screen->input(), Qt::Key_Return);
    }

    // Declared before the screen because members are built in this order and the screen's
    // constructor is given the window's address. Host has no delete for the screen and relies on
    // the window as its parent.
    QWidget window;
    LockScreen* screen;
};

// The failure count as "settings" holds it on disk.
qint32 storedAttempts()
{
    // The count in memory is overwritten first, so the result must come from the file: -1 means
    // the load left the count alone, -2 that the load failed. Since the loaded value then stays in
    // memory, callers check the in-memory count before calling this.
    config::setFailedPasscodeAttempts(-1);
    config::UnsecureSettingsStorage reader;
    if (reader.load() != config::SettingsLoadResult::Loaded)
        return -2;
    // Set after the load, so that this level is in force whatever the load did to it.
    crv::AppLog::instance()->setLogLevel(crv::LogExtended);
    return config::failedPasscodeAttempts();
}

}  // namespace

// Each test starts locked, with a known key record and no failures counted, as init() leaves it.
// Most tests type into a bare Host window and read the facade's recorded calls; the last two
// install the real facade and its main window. The failure count, the key record and the exit
// reason are global, so a test that changes them relies on init() or its own guard to put them
// back.
class TestLockScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        crv::rvApp()->initStorageRoot();
        QVERIFY(!config::storageRootPath().isEmpty());
        QVERIFY(crv::AppServices::isRegistered());
    }

    void init()
    {
        // The previous test may have ended locked or with failures stored. Both files go before
        // the unlock with an empty passcode, so nothing kept under the old passcode is left on
        // disk when the new state is built.
        QFile::remove(settingsPath(QStringLiteral("settings")));
        QFile::remove(settingsPath(QStringLiteral("settings1")));
        crv::rvApp()->unlock(QString());
        config::setFailedPasscodeAttempts(0);
        QVERIFY(crv::rvApp()->saveSettings(0));

        // A signed-in account's key record, kept under the passcode.
        const QByteArray bytes(crv::base::AuthKey::kSize, 'k');
        // This is a reference to the shared record, so filling it changes what is stored. It has
        // to be complete before setPasscode() and lock() below, since rightPasscode() expects this
        // same key back after the unlock.
        config::AuthKeyRecord& record = config::authKeyRecord();
        record.key = crv::base::makeAuthKey(bytes.constData());
        record.expiry = 2000000000;
        record.kind = config::AuthKeyRecord::ByEmail;
        keyId_ = record.key->keyId();
        QVERIFY(keyId_ != 0);
        crv::rvApp()->setPasscode(kPasscode);
        crv::rvApp()->lock();
        QVERIFY(crv::rvApp()->isLocked());

        // Built only after the lock, so the tests meet a manager that has not been started. The
        // facade's call list is emptied last to keep the calls of this setup out of the tests'
        // checks.
        manager_ = std::make_unique<crv::base::RVAppManager>(crv::AppServices::instance(), nullptr);
        guitest::facade()->clear();
    }

    void cleanup()
    {
        manager_.reset();
        crv::AnimationManager::instance()->shutdown();
    }

    void freshScreen()
    {
        Host host;
        QVERIFY(guitest::showAndExpose(&host.window));
        LockScreen* screen = host.screen;
        QVERIFY(!screen->isExclusive());
        QCOMPARE(screen->titleLabel()->text(), QStringLiteral("Enter passcode"));
        QCOMPARE(screen->nextButton()->text(), QStringLiteral("START MESSAGING"));
        QCOMPARE(screen->input()->caption(), QStringLiteral("Your Code"));
        QCOMPARE(screen->input()->echoMode(), QLineEdit::Password);
        QVERIFY(screen->attemptsLabel()->isHidden());
        QVERIFY(!screen->nextButton()->isActive());

        // The input sits just above the middle, the button below it.
        const QRect input = screen->input()->geometry();
        // The width follows the style's scale with rounding: at scale 1.25, 150 gives 187.5 and so
        // 188 pixels.
        QCOMPARE(input.width(), qRound(150 * crv::gui::style.scale));
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. With a height of
        // 700, (700 - 1) / 2 is 349, so the input's last row is 348.
        QCOMPARE(input.bottom() + 1, (host.window.height() - 1) / 2);
        QCOMPARE(screen->nextButton()->x(), input.x());
        QVERIFY(screen->nextButton()->y() > input.bottom());
        guitest::saveScreenshot(&host.window, QStringLiteral("lockscreen"));
    }

    void nextButtonFollowsInput()
    {
        // The window stays unshown here, as the keys are sent straight to the input widget.
        Host host;
        LockScreen* screen = host.screen;
        host.type(QStringLiteral("1"), false);
        QVERIFY(screen->nextButton()->isActive());
        QTest::keyClick(screen->input(), Qt::Key_Backspace);
        QVERIFY(!screen->nextButton()->isActive());

        // Return in an empty input counts nothing.
        QTest::keyClick(screen->input(), Qt::Key_Return);
        QCOMPARE(config::failedPasscodeAttempts(), 0);
        QVERIFY(crv::rvApp()->isLocked());
    }

    void atMostSixCharacters()
    {
        Host host;
        // Eight digits are typed and the first six stay: further keys are dropped and do not
        // replace earlier ones.
        host.type(QStringLiteral("12345678"), false);
        QCOMPARE(host.screen->input()->text(), QStringLiteral("123456"));
    }

    void wrongPasscode_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("byButton");
        QTest::addColumn<QString>("shown");
        // The text shows five minus the failures including this one: 0 before gives 5 - 1 = 4, and
        // 3 before gives 5 - 4 = 1. The wording stays plural for 1. Four before would be the fifth
        // failure, which fifthLogsOut() covers.
        QTest::newRow("first, Return") << 0 << false << QStringLiteral("4 attempts left");
        QTest::newRow("first, button") << 0 << true << QStringLiteral("4 attempts left");
        QTest::newRow("fourth") << 3 << false << QStringLiteral("1 attempts left");
    }

    void wrongPasscode()
    {
        QFETCH(int, before);
        QFETCH(bool, byButton);
        QFETCH(QString, shown);
        // Set before the Host is built, because a new screen shows the attempts label from the
        // start when failures are already counted.
        config::setFailedPasscodeAttempts(before);
        Host host;
        QVERIFY(guitest::showAndExpose(&host.window));
        LockScreen* screen = host.screen;
        QCOMPARE(screen->attemptsLabel()->isVisible(), before != 0);

        testsupport::LogRecorder log;
        // Return is left out when the button submits, so that one entry is counted once.
        host.type(kWrong, !byButton);
        if (byButton)
            QTest::mouseClick(screen->nextButton(), Qt::LeftButton);

        QVERIFY(crv::rvApp()->isLocked());
        QCOMPARE(config::failedPasscodeAttempts(), before + 1);
        QCOMPARE(screen->attemptsLabel()->text(), shown);
        QVERIFY(screen->attemptsLabel()->isVisible());
        QVERIFY(screen->input()->text().isEmpty());
        QVERIFY(!screen->nextButton()->isActive());
        QCOMPARE(manager_->runState(), qint32(crv::base::RVAppManager::Stopped));
        QVERIFY(log.lines().filter(kWrong).isEmpty());
        // Comes after the in-memory check because it replaces that count with the one on disk. It
        // shows that a failure is saved at once, not at exit.
        QCOMPARE(storedAttempts(), before + 1);
        guitest::saveScreenshot(&host.window, QStringLiteral("lockscreen_attempts_%1").arg(before));
    }

    void countSurvivesRestart()
    {
        {
            Host host;
            host.type(kWrong);
            host.type(kWrong);
            QCOMPARE(host.screen->attemptsLabel()->text(), QStringLiteral("3 attempts left"));
        }
        // A new run reads "settings" again and builds a new screen.
        config::setFailedPasscodeAttempts(0);
        // The count was set to 0 just before, so the 2 can only have come from the file. The new
        // screen then shows 5 - 2 = 3 without any key typed.
        crv::rvApp()->loadSettings();
        QCOMPARE(config::failedPasscodeAttempts(), 2);
        Host host;
        QVERIFY(guitest::showAndExpose(&host.window));
        QVERIFY(host.screen->attemptsLabel()->isVisible());
        QCOMPARE(host.screen->attemptsLabel()->text(), QStringLiteral("3 attempts left"));
    }

    void fifthLogsOut()
    {
        // Four failures are put in memory only, so the single wrong entry below is the fifth.
        config::setFailedPasscodeAttempts(4);
        Host host;
        testsupport::LogRecorder log;
        host.type(kWrong);

        QCOMPARE(config::failedPasscodeAttempts(), 0);
        QCOMPARE(storedAttempts(), 0);
        QVERIFY(!crv::rvApp()->isLocked());
        QVERIFY(!crv::rvApp()->hasPasscode());
        QVERIFY(guitest::facade()->calls.contains(QStringLiteral("resetWindows")));
        QVERIFY(guitest::facade()->calls.contains(QStringLiteral("showScreen 0")));
        QVERIFY(log.lines().filter(kWrong).isEmpty());

        // The key record on disk is the reset one, under the empty passcode.
        config::authKeyRecord().key = crv::base::makeAuthKey(QByteArray(256, 'x').constData());
        // The key in memory was just replaced by a non-empty one, so an empty key after this load
        // must have been read from disk.
        config::SecureSettingsStorage reader;
        QCOMPARE(reader.load(), config::SettingsLoadResult::Loaded);
        QVERIFY(config::authKeyRecord().key->isEmpty());
        QCOMPARE(config::authKeyRecord().expiry, -1);
    }

    void rightPasscode_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("running");
        QTest::newRow("at start") << 0 << false;
        QTest::newRow("after failures, running") << 3 << true;
    }

    void rightPasscode()
    {
        QFETCH(int, before);
        QFETCH(bool, running);
        config::setFailedPasscodeAttempts(before);
        // Started while still locked. The call list is cleared afterwards, so a screen shown by
        // the start itself cannot pass for the one shown by the unlock.
        if (running)
            QVERIFY(manager_->start());
        guitest::facade()->clear();
        Host host;
        testsupport::LogRecorder log;
        host.type(kPasscode);

        QVERIFY(!crv::rvApp()->isLocked());
        QVERIFY(crv::rvApp()->hasPasscode());
        QCOMPARE(config::failedPasscodeAttempts(), 0);
        QCOMPARE(storedAttempts(), 0);
        // The manager goes on: it starts, or shows the account's screen.
        QCOMPARE(manager_->runState(), qint32(crv::base::RVAppManager::Running));
        // Only a manager that was already running shows this screen on unlock; in the other row
        // the unlock starts the manager, and the call must be absent.
        QCOMPARE(guitest::facade()->calls.contains(QStringLiteral("showScreen 4")), running);
        QCOMPARE(config::authKeyRecord().key->keyId(), keyId_);
        QVERIFY(log.lines().filter(kPasscode).isEmpty());
    }

    // Screen 2 of the real window: the log-out button asks on the window's
    // overlay, and "Yes" logs out.
    void logOutThroughTheWindow()
    {
        guitest::FakeAnimationClock clock;
        QVERIFY(crv::UiFacadeImpl::install());
        // A failed QVERIFY returns from the test at once, so the recording facade is put back by a
        // guard. Otherwise later tests would run without it.
        const auto restore = qScopeGuard([] {
            crv::UiFacadeImpl::uninstall();
            crv::UiFacade::registerImplementation(guitest::facade());
        });
        crv::UiFacadeImpl* facade = crv::UiFacadeImpl::instance();
        crv::gui::MainWindow* window = facade->mainWindow();
        QVERIFY(window);
        facade->showScreen(crv::gui::MainWindow::ScreenLock);
        auto* screen = qobject_cast<LockScreen*>(window->currentScreen());
        QVERIFY(screen);
        QVERIFY(guitest::showAndExpose(window));

        QTest::mouseClick(screen->logoutButton(), Qt::LeftButton);
        crv::gui::OverlayLayer* overlay = window->overlay();
        QVERIFY(overlay && overlay->currentHolder());
        auto* box = qobject_cast<crv::gui::MessageBox*>(overlay->currentHolder()->dialog());
        QVERIFY(box);
        QCOMPARE(box->text().text, QStringLiteral("Do you really want to logout?"));
        clock.advance(250);
        guitest::saveScreenshot(window, QStringLiteral("lockscreen_logout"));
        // Opening the question changes nothing yet: the log-out happens with the click on the
        // accept button below.
        QVERIFY(crv::rvApp()->isLocked());

        QTest::mouseClick(overlay->currentHolder()->acceptButton(), Qt::LeftButton);
        QVERIFY(!crv::rvApp()->isLocked());
        QVERIFY(!crv::rvApp()->hasPasscode());
        QCOMPARE(window->currentScreenId(), int(crv::gui::MainWindow::ScreenConnecting));
    }

    // Locked at start-up, before the manager's first start: closing the
    // window asks, and "Yes" ends the program as a quit.
    void quitThroughTheWindow()
    {
        guitest::FakeAnimationClock clock;
        QVERIFY(crv::UiFacadeImpl::install());
        const auto restore = qScopeGuard([] {
            crv::UiFacadeImpl::uninstall();
            crv::UiFacade::registerImplementation(guitest::facade());
            // The exit reason is global and this test leaves it at quit, so it is reset for
            // whatever runs next.
            config::setExitReason(crv::ExitReasonRunning);
        });
        crv::UiFacadeImpl* facade = crv::UiFacadeImpl::instance();
        crv::gui::MainWindow* window = facade->mainWindow();
        QVERIFY(window);
        facade->showScreen(crv::gui::MainWindow::ScreenLock);
        QVERIFY(qobject_cast<LockScreen*>(window->currentScreen()));
        QVERIFY(guitest::showAndExpose(window));
        QCOMPARE(manager_->runState(), qint32(crv::base::RVAppManager::Stopped));
        QCOMPARE(int(config::exitReason()), int(crv::ExitReasonRunning));

        facade->closeMainWindow();
        crv::gui::OverlayLayer* overlay = window->overlay();
        QVERIFY(overlay && overlay->currentHolder());
        auto* box = qobject_cast<crv::gui::MessageBox*>(overlay->currentHolder()->dialog());
        QVERIFY(box);
        QCOMPARE(box->text().text, QStringLiteral("Do you really want to close application?"));
        clock.advance(250);
        // "Yes" inside the application's event loop, as in a run: the loop
        // ends with it; a loop that goes on ends with code 1 instead.
        QWidget* accept = overlay->currentHolder()->acceptButton();
        // exec() blocks, so the click is queued beforehand and runs once the loop is turning. With
        // the button as the context object, the click is dropped if the button is destroyed first.
        QTimer::singleShot(0, accept, [accept] { QTest::mouseClick(accept, Qt::LeftButton); });
        QTimer fallback;
        fallback.setSingleShot(true);
        connect(&fallback, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        fallback.start(kWait);
        const int code = QCoreApplication::exec();
        fallback.stop();
        QCOMPARE(code, 0);
        QCOMPARE(int(config::exitReason()), int(crv::ExitReasonQuit));
        // Nothing was started, so nothing is stopped; the passcode stays.
        QCOMPARE(manager_->runState(), qint32(crv::base::RVAppManager::Stopped));
        QVERIFY(crv::rvApp()->isLocked());

        // The window's own close on the way out asks no more: it closes.
        facade->closeMainWindow();
        // A second question would have left the window visible.
        QVERIFY(!window->isVisible());
    }

private:
    std::unique_ptr<crv::base::RVAppManager> manager_;
    quint64 keyId_ = 0;
};

int main(int argc, char** argv)
{
    // Declared first and therefore destroyed last, so the directory is removed after the
    // application object is gone. The variable is set before the application is built, and so
    // before initStorageRoot() looks for the storage root.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    // The application gets the program name alone, leaving the test options to qExec(). Qt keeps
    // using argc and argv after construction, so both are locals that outlive the application.
    int appArgc = 1;
    char* appArgv[] = {argv[0], nullptr};
    crv::RVApp app(appArgc, appArgv);
    guitest::GuiTestSetup setup;
    TestLockScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lockscreen.moc"
