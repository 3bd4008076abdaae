// The call window on a screen lower than its usual size: a 1280 x 720
// screen at an interface scale of 175 %, under a window manager, on the real
// main window with organisation 7 signed in.

#include "tests/gui/callscreens/callviewrig.h"

#include "app/core/uifacade.h"
#include "gui/callscreens/callwindow.h"
#include "gui/mainscreen/callscreen.h"
#include "gui/theme/style.h"
#include "tests/support/windowmanager.h"

#include <QScreen>
#include <QWindow>

using callviewtest::CallViewRig;
using callviewtest::Situation;
using crv::gui::CallScreen;
using crv::gui::CallWindow;
using crv::gui::MainWindow;
using B = crv::gui::CallControlPanel;
namespace gm = crv::gui;
using dialogtest::kWait;

class TestCallWindowSmallScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        MainWindow::setScreenMaker(MainWindow::ScreenCall,
                                   [](MainWindow* window, crv::base::Context* context) {
                                       return new CallScreen(window, context);
                                   });
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        rig_.manager();
        // The ringing window's usual height does not fit this screen.
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(731, 411));
    }
    void cleanupTestCase()
    {
        rig_.stop();
        MainWindow::setScreenMaker(MainWindow::ScreenCall, {});
        crv::calls::cleanupCallLibrary();
    }
    void cleanup()
    {
        QVERIFY(rig_.leave());
        rig_.facade()->setCallGuiMode(gm::NoCallGui);
    }

    // Ringing: still a fixed size, as high as the screen's free area, inside
    // it, with the bar and its buttons on the screen.
    void ringingWindowFitsTheScreen()
    {
        rig_.enter(Situation{-1, false, false, crv::Participant, false, true, crv::CONNECTING});
        CallWindow window(gm::Floating);
        window.activate();
        QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), kWait);
        const QRect area = window.placementScreen()->availableGeometry();
        const int m = window.body()->controlPanelMinimumWidth();
        const QSize fixed((m + crv::gui::style.px16) * 2, area.height());
        QCOMPARE(window.minimumSize(), fixed);
        QCOMPARE(window.maximumSize(), fixed);
        QTRY_VERIFY_WITH_TIMEOUT(window.windowHandle()->isExposed(), kWait);
        QTRY_VERIFY2_WITH_TIMEOUT(area.contains(window.windowHandle()->frameGeometry()),
                                  qPrintable(describe(window.windowHandle()->frameGeometry())),
                                  kWait);
        B* panel = window.body()->controlPanel();
        const QRect bar(panel->mapToGlobal(QPoint(0, 0)), panel->size());
        QVERIFY2(area.contains(bar), qPrintable(describe(bar)));
        QVERIFY(panel->isButtonShown(B::EndCallButton));
        window.deactivate();
    }

private:
    static QString describe(const QRect& r)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }

    CallViewRig rig_;
};

int main(int argc, char** argv)
{
    qputenv("QT_SCALE_FACTOR", "1.75");
    qputenv("QT_SCALE_FACTOR_ROUNDING_POLICY", "PassThrough");
    testsupport::WindowManagerScope display(QStringLiteral("1280x720x24"), true);
    if (!display.isReady()) {
        qCritical("FAIL: X server fixture: %s", qPrintable(display.error()));
        return 1;
    }
    return windowstest::runTests<TestCallWindowSmallScreen>(argc, argv);
}

#include "tst_callwindowsmallscreen.moc"
