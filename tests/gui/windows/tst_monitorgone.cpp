// Windows on a private X server whose one screen is split into two
// monitors: when the right monitor goes away while they are up, the
// notification popup, the media preview, a floating window and the main
// window come back on the monitor that is left.

#include "tests/gui/windows/facaderig.h"

#include "base/context/context.h"
#include "base/history/desktopnotifier.h"
#include "base/model/photomedia.h"
#include "config/appsettings.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/floatingwindow.h"
#include "gui/windows/mediapreviewwindow.h"
#include "gui/windows/notificationpopup.h"
#include "tl/schema/root/photos.h"

#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QWindow>

#include <memory>
#include <tuple>

using crv::DesktopNotification;
using crv::DesktopNotifier;
using crv::gui::NotificationPopup;

namespace {

const QRect kLeft(0, 0, 1280, 1000);
const QRect kRight(1280, 0, 1280, 1000);

// xrandr on the private server; empty on success, else its error.
QString xrandr(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("xrandr"), args);
    if (!process.waitForFinished(10000))
        return QStringLiteral("xrandr did not finish");
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("xrandr %1: %2")
            .arg(args.join(QLatin1Char(' ')),
                 QString::fromLocal8Bit(process.readAllStandardError()));
    return QString();
}

QString addMonitor(const QString& name, const QRect& rect, const QString& output)
{
    const QString geometry = QStringLiteral("%1/340x%2/270+%3+%4")
                                 .arg(rect.width())
                                 .arg(rect.height())
                                 .arg(rect.x())
                                 .arg(rect.y());
    return xrandr({QStringLiteral("--setmonitor"), name, geometry, output});
}

class FloatingTestWindow : public crv::gui::RVFloatingWindow {
public:
    FloatingTestWindow() : RVFloatingWindow(0, Qt::Window) {}

    void layoutContent(const QRect&) override {}
    void paintContent(QPainter& painter, const QRect& rect) override
    {
        painter.fillRect(rect, QColor(200, 220, 240));
    }
};

QString frameText(const QWindow* window)
{
    const QRect r = window->frameGeometry();
    return QStringLiteral("frame %1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

QScreen* screenWith(const QRect& geometry)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry() == geometry)
            return screen;
    }
    return nullptr;
}

QString seenScreens()
{
    QString text = QStringLiteral("screens:");
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect r = screen->geometry();
        text += QStringLiteral(" %1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    }
    return text;
}

}  // namespace

class TestMonitorGone : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(screenWith(kLeft) && screenWith(kRight), qPrintable(seenScreens()));
        QString reason;
        QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
        QVERIFY(rig_.setUp());
        QVERIFY(rig_.showWindow());
        QVERIFY(rig_.startConnected());
        QVERIFY(rig_.signInByPhone());
        crv::config::appSettings().setPlaySound(false);
    }
    void cleanupTestCase()
    {
        DesktopNotifier::deleteInstance();
        rig_.finish();
    }
    void init()
    {
        // Both monitors, the main window on the right one.
        if (!screenWith(kRight)) {
            const QString error =
                addMonitor(QStringLiteral("right"), kRight, QStringLiteral("none"));
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QTRY_VERIFY_WITH_TIMEOUT(screenWith(kRight), 5000);
        }
        crv::gui::MainWindow* window = rig_.window();
        if (window->windowState() & Qt::WindowMinimized) {
            window->showNormal();
            QVERIFY(QTest::qWaitForWindowExposed(window));
        }
        window->windowHandle()->setScreen(screenWith(kRight));
        // Two moves: the window manager may have moved the window where the
        // toolkit still has it.
        window->move(kRight.topLeft() + QPoint(120, 100));
        window->move(kRight.topLeft() + QPoint(100, 100));
        QTRY_VERIFY2_WITH_TIMEOUT(kRight.contains(window->windowHandle()->frameGeometry()),
                                  qPrintable(frameText(window->windowHandle())), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.facade()->screen(), screenWith(kRight), 5000);
    }
    void cleanup()
    {
        DesktopNotifier::instance()->clear();
        QTRY_VERIFY_WITH_TIMEOUT(!DesktopNotifier::instance()->popup(), 2000);
        if (crv::gui::MediaPreviewWindow* preview = rig_.facade()->mediaPreviewWindow())
            preview->closePreview();
        media_.reset();
    }

    // A popup that waits for an answer moves to the corner of the left
    // monitor, and still takes its answer there.
    void waitingPopupComesBack()
    {
        DesktopNotification content;
        content.title = QStringLiteral("Invitation");
        content.text = QStringLiteral("Join the community?");
        content.acceptLabel = QStringLiteral("Accept");
        content.rejectLabel = QStringLiteral("Cancel");
        content.persistent = true;
        QList<int> results;
        DesktopNotifier::instance()->notify(
            content, true, [&results](int result) { results.append(result); }, QString());
        QPointer<NotificationPopup> popup =
            qobject_cast<NotificationPopup*>(DesktopNotifier::instance()->popup());
        QVERIFY(popup);
        QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), 2000);
        QVERIFY(kRight.contains(popup->geometry()));

        removeRight();
        QTRY_VERIFY2_WITH_TIMEOUT(
            kLeft.contains(popup->geometry()),
            qPrintable(QStringLiteral("popup at %1,%2").arg(popup->x()).arg(popup->y())), 5000);
        const QRect area = screenWith(kLeft)->geometry();
        const float scale = crv::gui::style.scale;
        QCOMPARE(popup->pos(),
                 QPoint(area.right() - popup->width() - crv::gui::scaled(12, scale),
                        area.bottom() - popup->height() - crv::gui::scaled(72, scale)));
        QVERIFY(popup->isPending());
        QVERIFY(results.isEmpty());
        guitest::saveScreenshot(popup, QStringLiteral("monitorgone_popup"));
    }

    // The preview covers the left monitor in place of the gone one.
    void previewComesBack()
    {
        crv::base::Context* context = rig_.appManager->findContext(3);
        QVERIFY(context && context->model());
        media_ = std::make_unique<crv::base::RVPhotoMedia>(tl::TL_photo(), context->model());
        rig_.facade()->showMediaPreview(media_.get());
        crv::gui::MediaPreviewWindow* preview = rig_.facade()->mediaPreviewWindow();
        QVERIFY(preview);
        QTRY_VERIFY_WITH_TIMEOUT(preview->isVisible(), 2000);
        QCOMPARE(preview->geometry(), kRight);

        removeRight();
        QTRY_COMPARE_WITH_TIMEOUT(preview->geometry(), kLeft, 5000);
        QVERIFY(preview->isVisible());
    }

    // A floating window, such as the call window, comes back inside the left
    // monitor; in full screen it covers it.
    void floatingWindowComesBack_data()
    {
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("windowed") << false;
        QTest::newRow("full screen") << true;
    }
    void floatingWindowComesBack()
    {
        QFETCH(bool, fullScreen);
        FloatingTestWindow window;
        window.showWindow(fullScreen);
        QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(kRight.contains(window.geometry()), 2000);
        if (fullScreen)
            QCOMPARE(window.geometry(), kRight);

        removeRight();
        if (fullScreen)
            QTRY_COMPARE_WITH_TIMEOUT(window.geometry(), kLeft, 5000);
        else
            QTRY_VERIFY2_WITH_TIMEOUT(
                kLeft.contains(window.geometry()),
                qPrintable(QStringLiteral("window at %1,%2").arg(window.x()).arg(window.y())),
                5000);
        QVERIFY(window.isVisible());
    }

    // The main window comes back inside the left monitor with its frame, at
    // once or when it is shown again after a minimise.
    void mainWindowComesBack_data()
    {
        QTest::addColumn<bool>("minimised");
        QTest::newRow("shown") << false;
        QTest::newRow("minimised") << true;
    }
    void mainWindowComesBack()
    {
        QFETCH(bool, minimised);
        crv::gui::MainWindow* window = rig_.window();
        QWindow* handle = window->windowHandle();
        if (minimised) {
            window->showMinimized();
            QTRY_VERIFY_WITH_TIMEOUT(window->windowState() & Qt::WindowMinimized, 5000);
        }

        removeRight();
        if (minimised) {
            window->showNormal();
            window->activateWindow();
        }
        QTRY_VERIFY2_WITH_TIMEOUT(kLeft.contains(handle->frameGeometry()),
                                  qPrintable(frameText(handle)), 5000);
        QVERIFY(window->isVisible());
    }

private:
    void removeRight()
    {
        const QString error = xrandr({QStringLiteral("--delmonitor"), QStringLiteral("right")});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(!screenWith(kRight), 5000);
    }

    windowstest::FacadeRig rig_;
    std::unique_ptr<crv::base::RVPhotoMedia> media_;
};

int main(int argc, char** argv)
{
    // One screen with a window manager that keeps only a part of a window on
    // a monitor that is left. The monitors are set once the application holds its
    // connection: the server forgets them when its last client leaves.
    guitest::WindowManagerScope server(QStringLiteral("2560x1000x24"));
    if (!server.isReady()) {
        qCritical("FAIL: X server fixture: %s", qPrintable(server.error()));
        return 1;
    }
    QApplication app(argc, argv);
    for (const auto& [name, rect, output] :
         {std::tuple(QStringLiteral("left"), kLeft, QStringLiteral("screen")),
          std::tuple(QStringLiteral("right"), kRight, QStringLiteral("none"))}) {
        const QString error = addMonitor(name, rect, output);
        if (!error.isEmpty()) {
            qCritical("FAIL: monitors: %s", qPrintable(error));
            return 1;
        }
    }
    if (!QTest::qWaitFor([] { return screenWith(kLeft) && screenWith(kRight); }, 5000)) {
        qCritical("FAIL: monitors not seen, %s", qPrintable(seenScreens()));
        return 1;
    }
    guitest::GuiTestSetup setup;
    TestMonitorGone test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_monitorgone.moc"
