// The main window under a window manager without a system tray: the keyboard
// switches of the active window; closing asks before it quits, except on the
// connecting screen, where it stops the application; a minimised window is not
// in the foreground; a tray that comes up later takes the closed window.
#include "tests/gui/windows/facaderig.h"

#include "app/core/applog.h"
#include "app/core/appservices.h"
#include "config/defaults.h"
#include "config/globalconfig.h"

#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>

using crv::base::RVAppManager;
using crv::gui::MainWindow;
using windowstest::kWait;

class TestMainWindowClose : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
        QVERIFY(rig_.setUp());
        QVERIFY(rig_.startConnected());
        QVERIFY(rig_.showWindow());
    }
    void cleanupTestCase()
    {
        rig_.tearDown();
        rig_.finish();
    }

    // No tray: no tray icon or menu, and the tray operations do nothing.
    void noTray()
    {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        crv::gui::MainWindow* window = rig_.window();
        QVERIFY(!window->trayIcon());
        QVERIFY(!window->updateAction());
        window->updateTrayMenu();
        window->onUpdaterStateChanged(3);
        QVERIFY(!window->isTrayPulsing());
    }

    // A minimised window is not in the foreground; the tray's restore brings
    // it back.
    void minimisedNotInForeground()
    {
        crv::gui::MainWindow* window = rig_.window();
        rig_.facade()->activateMainWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTRY_VERIFY_WITH_TIMEOUT(crv::AppServices::instance()->isInForeground(), kWait);
        rig_.facade()->minimizeMainWindow();
        QTRY_VERIFY_WITH_TIMEOUT(rig_.facade()->isMainWindowIconified(), kWait);
        QVERIFY(!crv::AppServices::instance()->isInForeground());
        rig_.facade()->activateMainWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QVERIFY(!rig_.facade()->isMainWindowMinimized());
    }

    // CTRL+SHIFT+X switches the extended log with a notice; CTRL+SHIFT+E
    // switches feature kind 14.
    void keyboardSwitches()
    {
        MainWindow* window = rig_.window();
        rig_.facade()->activateMainWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        crv::AppLog::instance()->setLogLevel(crv::LogNormal);
        QTest::keyClick(window, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(rig_.currentText(), QStringLiteral("Extended log enabled."));
        QCOMPARE(crv::AppLog::instance()->logLevel(), crv::LogExtended);
        QVERIFY(rig_.clearOverlay());
        QTest::keyClick(window, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(rig_.currentText(), QStringLiteral("Extended log disabled."));
        QCOMPARE(crv::AppLog::instance()->logLevel(), crv::LogNormal);
        QVERIFY(rig_.clearOverlay());

        QVERIFY(!crv::config::isFeatureAvailable(14));
        QTest::keyClick(window, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(crv::config::isFeatureAvailable(14));
        QTest::keyClick(window, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!crv::config::isFeatureAvailable(14));
    }

    // Without a tray, closing asks; "No" keeps the window.
    void closeAsks()
    {
        crv::gui::MainWindow* window = rig_.window();
        rig_.facade()->showScreen(0);
        rig_.facade()->showInfo(QStringLiteral("earlier"), QString());
        QVERIFY(rig_.clearOverlay());
        // Screen 1 is not built here: the close on no screen at all.
        rig_.facade()->resetWindows();
        QCOMPARE(window->currentScreenId(), -1);
        rig_.facade()->closeMainWindow();
        QCOMPARE(rig_.currentText(), QStringLiteral("Do you really want to close application?"));
        QVERIFY(window->isVisible());
        QVERIFY(rig_.clickBox(false));
        QVERIFY(window->isVisible());
        QCOMPARE(rig_.appManager->runState(), qint32(RVAppManager::Running));
    }

    // A second close while the question waits, on top or covered by another
    // box: one question, on top; its "No" leaves none behind and keeps the
    // application running.
    void closeTwiceAsksOnce_data()
    {
        QTest::addColumn<bool>("covered");
        QTest::newRow("on top") << false;
        QTest::newRow("covered") << true;
    }
    void closeTwiceAsksOnce()
    {
        QFETCH(bool, covered);
        const QString question = QStringLiteral("Do you really want to close application?");
        MainWindow* window = rig_.window();
        QVERIFY(rig_.clearOverlay());
        rig_.facade()->resetWindows();
        crv::config::setExitReason(crv::ExitReasonRunning);
        rig_.facade()->closeMainWindow();
        QVERIFY(rig_.settleBox());
        QCOMPARE(rig_.currentText(), question);
        if (covered) {
            rig_.facade()->showInfo(QStringLiteral("covering"), QString());
            QVERIFY(rig_.settleBox());
            QCOMPARE(rig_.currentText(), QStringLiteral("covering"));
        }
        rig_.facade()->closeMainWindow();
        QVERIFY(rig_.settleBox());
        QCOMPARE(rig_.currentText(), question);
        QCOMPARE(waitingQuestions(question), 1);

        QVERIFY(rig_.clickBox(false));
        QTRY_COMPARE_WITH_TIMEOUT(waitingQuestions(question), 0, kWait);
        if (covered) {
            QVERIFY(rig_.settleBox());
            QCOMPARE(rig_.currentText(), QStringLiteral("covering"));
        }
        QVERIFY(rig_.clearOverlay());
        QVERIFY(window->isVisible());
        QCOMPARE(rig_.appManager->runState(), qint32(RVAppManager::Running));
    }

    // A tray that comes up after the window was first shown: the close
    // builds the tray icon and hides the window to it, and the icon's menu
    // brings the window back.
    void trayAfterFirstShow()
    {
        MainWindow* window = rig_.window();
        QVERIFY(rig_.clearOverlay());
        QVERIFY(!window->trayIcon());
        QProcess tray;
        tray.setProgram(QStringLiteral("trayer"));
        tray.setArguments({QStringLiteral("--edge"), QStringLiteral("top"),
                           QStringLiteral("--align"), QStringLiteral("right"),
                           QStringLiteral("--height"), QStringLiteral("24")});
        tray.start();
        QVERIFY2(tray.waitForStarted(5000), qPrintable(tray.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), kWait);
        rig_.facade()->activateMainWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QCOMPARE(window->currentScreenId(), -1);
        crv::config::setExitReason(crv::ExitReasonRunning);
        rig_.facade()->closeMainWindow();
        QVERIFY(!window->overlay());
        QVERIFY(!window->isVisible());
        QSystemTrayIcon* icon = window->trayIcon();
        QVERIFY(icon);
        QVERIFY(icon->isVisible());
        QVERIFY(icon->contextMenu());
        QCOMPARE(icon->contextMenu()->actions().value(1)->text(), QStringLiteral("Open Brivola"));
        icon->contextMenu()->actions().value(1)->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(rig_.appManager->runState(), qint32(RVAppManager::Running));
        tray.terminate();
        if (!tray.waitForFinished(5000)) {
            tray.kill();
            tray.waitForFinished(5000);
        }
    }

    // On the connecting screen the close stops the application.
    void closeOnConnectingStops()
    {
        rig_.facade()->showScreen(0);
        crv::config::setExitReason(crv::ExitReasonRunning);
        rig_.facade()->closeMainWindow();
        QVERIFY(!rig_.window()->overlay());
        QCOMPARE(rig_.appManager->runState(), qint32(RVAppManager::Stopped));
        QCOMPARE(int(crv::config::exitReason()), int(crv::ExitReasonQuit));
        // The application's own quit then closes the window.
        rig_.facade()->closeMainWindow();
        QVERIFY(!rig_.window()->isVisible());
    }

private:
    // Unfinished boxes with that text on the overlay, shown or suspended.
    int waitingQuestions(const QString& text) const
    {
        crv::gui::OverlayLayer* overlay = rig_.window()->overlay();
        if (!overlay)
            return 0;
        QList<crv::gui::DialogHolder*> holders = overlay->suspendedHolders();
        if (crv::gui::DialogHolder* holder = overlay->currentHolder())
            holders.prepend(holder);
        int count = 0;
        for (crv::gui::DialogHolder* holder : holders) {
            auto* box = qobject_cast<crv::gui::MessageBox*>(holder->dialog());
            if (box && !holder->isFinished() && box->text().text == text)
                ++count;
        }
        return count;
    }

    windowstest::FacadeRig rig_;
};

int main(int argc, char** argv)
{
    guitest::WindowManagerScope windowManager;
    if (!windowManager.isReady()) {
        qCritical("FAIL: window manager fixture: %s", qPrintable(windowManager.error()));
        return 1;
    }
    return windowstest::runTests<TestMainWindowClose>(argc, argv);
}

#include "tst_mainwindowclose.moc"
