// The private X server with a window manager, for the tests that need one.

#include "tests/gui/support/guitest.h"

#include <QGuiApplication>
#include <QWidget>

class TestWindowManagerScope : public QObject {
    Q_OBJECT

private slots:
    void runsOnItsOwnDisplay()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        const QString display = qEnvironmentVariable("DISPLAY");
        QVERIFY(display.startsWith(QLatin1Char(':')));
        QVERIFY(QGuiApplication::primaryScreen());
        QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1280, 1024));
    }

    void managerFramesWindows()
    {
        QWidget window;
        window.resize(200, 100);
        QVERIFY(guitest::showAndExpose(&window));
        // Only a window manager gives a top-level window a frame.
        QTRY_VERIFY_WITH_TIMEOUT(window.frameGeometry().height() > window.height(), 5000);
        guitest::saveScreenshot(&window, QStringLiteral("framed"));
    }
};

BRIVOLA_GUI_TEST_MAIN_WM(TestWindowManagerScope)

#include "tst_windowmanagerscope.moc"
