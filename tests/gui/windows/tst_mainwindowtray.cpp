// The main window under a window manager with a system tray (trayer): the
// tray menu, its update item by the updater's state, the tool tip and the
// pulse, the notifications switch, the tray click and the close to the tray.
#include "tests/gui/windows/facaderig.h"

#include "app/core/appservices.h"
#include "config/appsettings.h"

#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>

using crv::gui::MainWindow;
using windowstest::kWait;

namespace {

// The updater's side of the application seam, with the state a case sets;
// the rest answers as the built-in services.
class UpdaterServices : public crv::AppServices {
public:
    // The cases set the state and the byte counts here and the overrides below hand them back, so
    // the window sees exactly what the running case has written.
    int state = 0;
    qint64 loaded = 0;
    qint64 total = 0;
    // Calls are counted and not carried out. The counts run on through the whole class, so a case
    // compares them with the values it read beforehand.
    int installs = 0;
    int checks = 0;

    int updaterState() const override { return state; }
    qint64 updateBytesLoaded() const override { return loaded; }
    qint64 updateBytesTotal() const override { return total; }
    // This text turns up unchanged in the tool tip that the "ready" row of updaterStates expects;
    // change both together.
    QString availableUpdateVersion() const override { return QStringLiteral("2.0.0 (7)"); }
    void installUpdate() override { ++installs; }
    void checkUpdates() override { ++checks; }
};

// Gives the texts in menu order. The tray must have a context menu, as the pointer is not checked.
// A separator would come in as an empty string, so the comparison in trayMenu also shows that
// there is none.
QStringList menuTexts(const QSystemTrayIcon* tray)
{
    QStringList texts;
    for (const QAction* action : tray->contextMenu()->actions())
        texts.append(action->text());
    return texts;
}

}  // namespace

class TestMainWindowTray : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // main() has seen trayer start as a process, which is not yet a tray on the screen, so the
        // tray is waited for before the window is made.
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), kWait);
        QString reason;
        QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
        QVERIFY(rig_.setUp());
        QVERIFY(rig_.showWindow());
        // The services in use until now are kept and put back at the end. The counting ones take
        // over after the window is shown, so its start still runs on the previous ones.
        previous_ = crv::AppServices::instance();
        crv::AppServices::registerImplementation(&services_);
    }
    void cleanupTestCase()
    {
        // Put back before the rig goes down, so that the teardown does not call into the services
        // of this class.
        crv::AppServices::registerImplementation(previous_);
        rig_.tearDown();
        rig_.finish();
    }

    void trayMenu()
    {
        QSystemTrayIcon* tray = rig_.window()->trayIcon();
        QVERIFY(tray);
        QVERIFY(tray->isVisible());
        QCOMPARE(menuTexts(tray), QStringList({"Check Updates", "Open Brivola",
                                               "Disable Notifications", "Quit Brivola"}));
        QCOMPARE(tray->toolTip(), QStringLiteral("Brivola"));
        // The item's text names what a click would do, not the present state: with the
        // notifications off it reads "Enable Notifications".
        rig_.window()->switchNotifications();
        QVERIFY(!crv::config::appSettings().desktopNotifications());
        QCOMPARE(rig_.window()->notificationsAction()->text(),
                 QStringLiteral("Enable Notifications"));
        // The action takes the same way back and leaves the setting on for the cases that follow.
        rig_.window()->notificationsAction()->trigger();
        QVERIFY(crv::config::appSettings().desktopNotifications());
        QCOMPARE(rig_.window()->notificationsAction()->text(),
                 QStringLiteral("Disable Notifications"));
    }

    void updaterStates_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<bool>("pulse");
        QTest::newRow("idle") << 0 << "Check Updates" << true << "Brivola" << false;
        QTest::newRow("checking") << 1 << "Checking Updates..." << false << "Brivola" << false;
        // The 40 % comes from the 40 of 100 bytes that updaterStates sets for each row.
        QTest::newRow("downloading")
            << 2 << "Updates 40%" << false << "Brivola\nDownloading Updates..." << true;
        QTest::newRow("ready") << 3 << "Install Updates" << true
                               << "Brivola\nA new version 2.0.0 (7) is available" << true;
        // States 4 to 6 are expected to look just like state 0, with an enabled item and no pulse.
        QTest::newRow("installing") << 4 << "Check Updates" << true << "Brivola" << false;
        QTest::newRow("restarting") << 5 << "Check Updates" << true << "Brivola" << false;
        QTest::newRow("failed") << 6 << "Check Updates" << true << "Brivola" << false;
    }
    void updaterStates()
    {
        QFETCH(int, state);
        QFETCH(QString, item);
        QFETCH(bool, enabled);
        QFETCH(QString, toolTip);
        QFETCH(bool, pulse);
        MainWindow* window = rig_.window();
        // The state goes both into the services and into the call, so the window gets the same
        // answer whichever of the two it uses.
        services_.state = state;
        services_.loaded = 40;
        services_.total = 100;
        window->onUpdaterStateChanged(state);
        QCOMPARE(window->updateAction()->text(), item);
        QCOMPARE(window->updateAction()->isEnabled(), enabled);
        QCOMPARE(window->trayIcon()->toolTip(), toolTip);
        QCOMPARE(window->isTrayPulsing(), pulse);

        // The item starts the install only when an update is ready.
        const int installs = services_.installs;
        const int checks = services_.checks;
        // The slot is called directly and not through the action, so it also runs in the rows
        // whose item is disabled. State 3 adds one install and no check, the other states one
        // check and no install.
        window->onUpdateAction();
        QCOMPARE(services_.installs - installs, state == 3 ? 1 : 0);
        QCOMPARE(services_.checks - checks, state == 3 ? 0 : 1);
        QVERIFY(rig_.clearOverlay());
        // Back to state 0, which must end the pulse and bring its value to 0, so that the next row
        // starts from rest.
        services_.state = 0;
        window->onUpdaterStateChanged(0);
        QVERIFY(rig_.clearOverlay());
        QVERIFY(!window->isTrayPulsing());
        QCOMPARE(window->trayPulse(), 0);
    }

    void downloadProgress_data()
    {
        QTest::addColumn<qint64>("loaded");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("item");
        QTest::newRow("40%") << qint64(400) << qint64(1000) << "Downloading Updates 40%";
        QTest::newRow("no total") << qint64(400) << qint64(0) << "Downloading Updates...";
    }
    void downloadProgress()
    {
        QFETCH(qint64, loaded);
        QFETCH(qint64, total);
        QFETCH(QString, item);
        // The progress call writes its own longer text: 400 of 1000 gives "Downloading Updates
        // 40%", and a total of 0 gives the text without a share.
        rig_.window()->onUpdaterDownloadProgress(loaded, total);
        QCOMPARE(rig_.window()->updateAction()->text(), item);
        // The menu with the download state and no total does not divide.
        services_.state = 2;
        services_.loaded = loaded;
        services_.total = total;
        // Rebuilding the menu takes the numbers from the services and the shorter text "Updates
        // 40%". With a total of 0 the share is 0 %.
        rig_.window()->updateTrayMenu();
        QCOMPARE(rig_.window()->updateAction()->text(),
                 total ? QStringLiteral("Updates 40%") : QStringLiteral("Updates 0%"));
        services_.state = 0;
        rig_.window()->updateTrayMenu();
    }

    // The unread count goes into the tool tip with the badge.
    void badgeToolTip()
    {
        // A count of 12 adds a second line to the tool tip, and 0 takes the line away again.
        rig_.window()->setUnreadBadge(12);
        QCOMPARE(rig_.window()->trayIcon()->toolTip(), QStringLiteral("Brivola\n12"));
        rig_.window()->setUnreadBadge(0);
        QCOMPARE(rig_.window()->trayIcon()->toolTip(), QStringLiteral("Brivola"));
    }

    // A click on the tray icon hides the active window and brings a hidden
    // one back, the menu's request does neither; closing off the connecting
    // screen hides to the tray.
    void trayClickAndClose()
    {
        MainWindow* window = rig_.window();
        // The window has to be active first, since the click below is expected to hide an active
        // window.
        rig_.facade()->activateMainWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        window->onTrayIconActivated(QSystemTrayIcon::Context);
        QVERIFY(window->isVisible());
        window->onTrayIconActivated(QSystemTrayIcon::Trigger);
        QVERIFY(!window->isVisible());
        window->onTrayIconActivated(QSystemTrayIcon::Context);
        QVERIFY(!window->isVisible());
        window->onTrayIconActivated(QSystemTrayIcon::Trigger);
        QVERIFY(window->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(window));

        rig_.facade()->activateMainWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QCOMPARE(window->currentScreenId(), -1);
        // The exit reason is set here so that the close is checked with a known value, whatever
        // was stored before.
        crv::config::setExitReason(crv::ExitReasonRunning);
        rig_.facade()->closeMainWindow();
        QVERIFY(!window->isVisible());
        QVERIFY(!window->overlay());
        rig_.facade()->activateMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

private:
    windowstest::FacadeRig rig_;
    // Destroyed before rig_, as members go in reverse order; cleanupTestCase has registered the
    // previous services again by then.
    UpdaterServices services_;
    crv::AppServices* previous_ = nullptr;
};

int main(int argc, char** argv)
{
    // Declared before the tray process, so the window manager outlives it on each way out of
    // main().
    guitest::WindowManagerScope windowManager;
    if (!windowManager.isReady()) {
        qCritical("FAIL: window manager fixture: %s", qPrintable(windowManager.error()));
        return 1;
    }
    QProcess tray;
    tray.setProgram(QStringLiteral("trayer"));
    tray.setArguments({QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                       QStringLiteral("right"), QStringLiteral("--height"), QStringLiteral("24")});
    tray.start();
    if (!tray.waitForStarted(5000)) {
        qCritical("FAIL: trayer did not start: %s", qPrintable(tray.errorString()));
        return 1;
    }
    const int result = windowstest::runTests<TestMainWindowTray>(argc, argv);
    // First a request to end, and after five seconds a kill, so that the process has had both
    // chances to finish before its QProcess object is destroyed.
    tray.terminate();
    if (!tray.waitForFinished(5000)) {
        tray.kill();
        tray.waitForFinished(5000);
    }
    return result;
}

#include "tst_mainwindowtray.moc"
