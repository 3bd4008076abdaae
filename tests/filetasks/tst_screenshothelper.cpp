// The screenshot helper on a real X server: one edit window per screen at
// the screen's place with that screen's picture, and how accepting,
// cancelling and the tool bar end it.

#include "filetasks/screenshothelper.h"

#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "config/globalconfig.h"
#include "filetasks/filetasksmanager.h"
#include "filetasks/uploadtasks.h"
#include "taskrig.h"
#include "tests/support/windowmanager.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

using crv::ScreenshotHelper;

namespace {

// Two different peers, so that a test can tell whether the helper reads the current peer at its
// start or when the picture is accepted.
const PeerId kPeer{PeerId::Chat, 21};
const PeerId kLaterPeer{PeerId::Chat, 22};
// The two screens of the test's X server, in pixels.
const QList<QSize> kScreenPixels{QSize(1920, 1080), QSize(640, 480)};

// An edit window with the real one's two signals; it "edits" nothing.
class EditWindow : public QWidget {
    Q_OBJECT

public:
    QPixmap background;

    // Both methods only emit. The window stays open afterwards, so a test that sees it go knows
    // that the helper closed it.
    void accept() { emit accepted(); }
    void cancel() { emit canceled(); }

signals:
    void accepted();
    void canceled();
};

class ToolBar : public QObject {
    Q_OBJECT

public:
    void hide() { emit hidden(); }

signals:
    void hidden();
};

// Hands out EditWindows in place of the real ones and records each with the tool bar it was given.
// The two lists grow together, so one index means the same window in both.
class Facade : public taskrig::RecordingFacade {
public:
    QWidget* createScreenshotEditWindow(QObject* toolBar) override
    {
        auto* window = new EditWindow();
        // Without a frame a window manager has no title bar or border to add, so the window's
        // geometry can match the screen's exactly.
        window->setWindowFlags(Qt::FramelessWindowHint);
        windows.append(window);
        toolBars.append(toolBar);
        return window;
    }
    void setScreenshotBackground(QWidget* window, const QPixmap& picture) override
    {
        // Any other widget fails the cast and is passed over. screenshotImage() answers such a
        // widget with a null pixmap.
        if (auto* edit = qobject_cast<EditWindow*>(window))
            edit->background = picture;
    }
    QPixmap screenshotImage(QWidget* window) override
    {
        auto* edit = qobject_cast<EditWindow*>(window);
        return edit ? edit->background : QPixmap();
    }

    // A QPointer turns null when its window is deleted, but its entry stays. So size() still
    // counts the windows opened, while allClosed() can see which are gone.
    QList<QPointer<EditWindow>> windows;
    QList<QObject*> toolBars;
};

QString artifactsFolder()
{
    // A set variable wins over the folder built into the test. mkpath() also succeeds when the
    // folder is already there.
    const QString dir = qEnvironmentVariableIsSet("BRIVOLA_TEST_ARTIFACTS")
                            ? qEnvironmentVariable("BRIVOLA_TEST_ARTIFACTS")
                            : QStringLiteral(BRIVOLA_TEST_ARTIFACTS_DEFAULT);
    QDir().mkpath(dir);
    return dir;
}

}  // namespace

class TestScreenshotHelper : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(sandbox_.isValid());
        crv::config::setStorageRootPath(sandbox_.path());
        crv::UiFacade::registerImplementation(&facade_);
    }
    // facade_ is a member of the test object, so it is unregistered before it is destroyed and no
    // registered pointer outlives it.
    void cleanupTestCase() { crv::UiFacade::registerImplementation(nullptr); }
    void init()
    {
        // The inherited clear() knows nothing of the two lists that Facade adds, so they are
        // emptied separately. Otherwise the window counts and indices of one test would run on
        // into the next.
        facade_.clear();
        facade_.windows.clear();
        facade_.toolBars.clear();
        manager_ = std::make_unique<crv::base::RVAppManager>(nullptr, nullptr);
        manager_->createTempContext(3, QStringLiteral("t3"));
        manager_->activateContext(3, kPeer, false);
        QCOMPARE(crv::base::Context::current()->currentPeer(), kPeer);
    }
    void cleanup()
    {
        crv::FileTasksManager::deleteInstance();
        // Windows the helper has already deleted are null here, and deleting null does nothing.
        // Those left by a failed test go now, so they cannot cover a screen in the next one.
        for (const auto& window : facade_.windows)
            delete window.data();
        manager_.reset();
    }

    void everyScreenGetsItsWindow();
    void twoScreensAcceptInTheSecond();
    void cancelClosesEverything();
    void outOfRangeOpensNothing_data();
    void outOfRangeOpensNothing();
    void withoutCurrentPeerNothingOpens();
    void toolBarEndsIt();

private:
    // Covers every screen with a window of its own colour, so a grab shows
    // which screen it came from.
    QList<QWidget*> paintScreens(const QList<QColor>& colours)
    {
        // On a cover that does not appear in time the list returned is shorter than the list of
        // screens. The caller compares the two sizes to notice it.
        QList<QWidget*> out;
        const QList<QScreen*> screens = QGuiApplication::screens();
        for (int i = 0; i < screens.size(); ++i) {
            auto* cover = new QWidget();
            cover->setWindowFlags(Qt::FramelessWindowHint);
            QPalette palette = cover->palette();
            palette.setColor(QPalette::Window, colours.value(i, Qt::black));
            cover->setPalette(palette);
            cover->setAutoFillBackground(true);
            cover->setScreen(screens[i]);
            cover->setGeometry(screens[i]->geometry());
            cover->show();
            if (!QTest::qWaitForWindowExposed(cover))
                return out;
            out.append(cover);
        }
        // An exposed window may not have its pixels on the X server yet, and a grab taken too
        // early would show the old content.
        QTest::qWait(200);
        return out;
    }
    QPointer<ScreenshotHelper> startHelper(int screen, QObject* toolBar = nullptr)
    {
        auto* helper = new ScreenshotHelper(toolBar);
        // The guard is set before start(), because a helper with nothing to open releases itself.
        // The tests then wait for the guard to turn null instead of touching a pointer that may
        // dangle.
        QPointer<ScreenshotHelper> guard(helper);
        helper->start(screen);
        return guard;
    }
    // Closed means deleted here: a window that is merely hidden still counts as open. With no
    // windows at all the answer is true.
    bool allClosed() const
    {
        for (const auto& window : facade_.windows)
            if (window)
                return false;
        return true;
    }

    QTemporaryDir sandbox_;
    Facade facade_;
    std::unique_ptr<crv::base::RVAppManager> manager_;
};

void TestScreenshotHelper::everyScreenGetsItsWindow()
{
    const QList<QColor> colours{QColor(220, 30, 30), QColor(30, 30, 220), QColor(30, 200, 30)};
    const QList<QWidget*> covers = paintScreens(colours);
    const QList<QScreen*> screens = QGuiApplication::screens();
    QCOMPARE(covers.size(), screens.size());

    // The index -1 asks for all screens, while 0 or more picks a single one, as toolBarEndsIt()
    // does.
    QPointer<ScreenshotHelper> helper = startHelper(-1);
    QCOMPARE(facade_.windows.size(), screens.size());
    for (int i = 0; i < screens.size(); ++i) {
        EditWindow* window = facade_.windows[i];
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->geometry(), screens[i]->geometry());
        QCOMPARE(window->screen(), screens[i]);
        QCOMPARE(facade_.toolBars[i], nullptr);
        const QImage grabbed = window->background.toImage();
        QVERIFY(!grabbed.isNull());
        // The screen's own pixels, also where a fractional scale rounds its
        // size in points up.
        QCOMPARE(grabbed.size(), kScreenPixels.value(i));
        // The picture carries the screen's scale, so its pixel size divided by this ratio gives
        // its size in points.
        QCOMPARE(window->background.devicePixelRatio(), screens[i]->devicePixelRatio());
        // The last pixel, at (1919, 1079) on the first screen, shows that the grab is filled to
        // its corner. A grab that fell short would have another colour there.
        QCOMPARE(grabbed.pixelColor(grabbed.width() - 1, grabbed.height() - 1).rgb(),
                 colours.value(i).rgb());
        // Saved ahead of the centre check, so that a picture of the wrong screen can still be
        // looked at after the failure.
        grabbed.save(artifactsFolder() + QStringLiteral("/screenshothelper-screen%1.png").arg(i));
        // The picture of this screen, not of another one.
        QCOMPARE(grabbed.pixelColor(grabbed.rect().center()).rgb(), colours.value(i).rgb());
    }
    // Showing the windows must not end the helper. It lives until one of them is accepted or
    // cancelled.
    QVERIFY(helper);
    facade_.windows[0]->cancel();
    QTRY_VERIFY(helper.isNull());
    qDeleteAll(covers);
}

// Accepting sends for the peer current then, and closes both windows.
void TestScreenshotHelper::twoScreensAcceptInTheSecond()
{
    // The test command's Xvfb has two screens; fewer is a broken fixture.
    QVERIFY2(QGuiApplication::screens().size() >= 2, "the X server has one screen only");
    QPointer<ScreenshotHelper> helper = startHelper(-1);
    QCOMPARE(facade_.windows.size(), QGuiApplication::screens().size());
    // Changed while the windows are open. The dialog must name this peer and not the one that
    // init() made current.
    crv::base::Context::current()->setCurrentPeer(kLaterPeer, false);
    facade_.windows[1]->accept();
    QTRY_VERIFY(allClosed());
    QTRY_VERIFY(helper.isNull());
    // One activation for the whole helper, although two windows were closed.
    QCOMPARE(facade_.activations, 1);
    QTRY_COMPARE_WITH_TIMEOUT(facade_.photoDialogs.size(), 1, 20000);
    QCOMPARE(facade_.photoDialogs[0].purpose, 0);
    QCOMPARE(facade_.photoDialogs[0].peerType, kLaterPeer.type);
    QCOMPARE(facade_.photoDialogs[0].peerId, kLaterPeer.id);
    QVERIFY(facade_.photoDialogs[0].reader->filePath().endsWith(".png"));
    QVERIFY(facade_.errors.isEmpty());
}

void TestScreenshotHelper::cancelClosesEverything()
{
    QPointer<ScreenshotHelper> helper = startHelper(-1);
    QVERIFY(!facade_.windows.isEmpty());
    facade_.windows.last()->cancel();
    QTRY_VERIFY(allClosed());
    QTRY_VERIFY(helper.isNull());
    QCOMPARE(facade_.activations, 1);
    // Cancelling must not even create the manager. The check can tell, because cleanup() deletes
    // the instance after each test.
    QVERIFY(!crv::FileTasksManager::exists());
    // Leaves time for a dialog that would arrive late. An immediate check would pass without
    // having seen it.
    QTest::qWait(100);
    QVERIFY(facade_.photoDialogs.isEmpty());
}

void TestScreenshotHelper::outOfRangeOpensNothing_data()
{
    QTest::addColumn<int>("offset");
    QTest::newRow("the number of screens") << 0;
    QTest::newRow("beyond") << 1;
    QTest::newRow("below -1") << -1000;
}

// A helper that opened nothing releases itself.
void TestScreenshotHelper::outOfRangeOpensNothing()
{
    QFETCH(int, offset);
    // With two screens the offsets 0 and 1 give the indices 2 and 3, both past the last valid one,
    // 1. The offset -1000 stands for -2, the first value below the "all screens" index.
    const int screen = offset < -1 ? -2 : int(QGuiApplication::screens().size()) + offset;
    QPointer<ScreenshotHelper> helper = startHelper(screen);
    QVERIFY(facade_.windows.isEmpty());
    QTRY_VERIFY(helper.isNull());
    QCOMPARE(facade_.activations, 0);
}

void TestScreenshotHelper::withoutCurrentPeerNothingOpens()
{
    crv::base::Context::current()->clearCurrentPeer();
    QPointer<ScreenshotHelper> helper = startHelper(-1);
    QVERIFY(facade_.windows.isEmpty());
    QTRY_VERIFY(helper.isNull());
    // The second round activates context 0 with a default peer, and asks for a single screen
    // instead of all.
    manager_->activateContext(0, ::PeerId(), false);
    helper = startHelper(0);
    QVERIFY(facade_.windows.isEmpty());
    QTRY_VERIFY(helper.isNull());
}

// With a tool bar the windows get it and the tool bar's hiding ends all.
void TestScreenshotHelper::toolBarEndsIt()
{
    ToolBar toolBar;
    QPointer<ScreenshotHelper> helper = startHelper(0, &toolBar);
    QCOMPARE(facade_.windows.size(), 1);
    QCOMPARE(facade_.toolBars[0], &toolBar);
    // Accepting in the window is the tool bar's business here.
    facade_.windows[0]->accept();
    // A deletion queued by accept() would be carried out during this wait, and the next check
    // would find the window gone.
    QTest::qWait(50);
    QVERIFY(facade_.windows[0]);
    toolBar.hide();
    QTRY_VERIFY(allClosed());
    QTRY_VERIFY(helper.isNull());
    QCOMPARE(facade_.activations, 1);
    // A second hidden signal after the end must change nothing, so the count of activations stays
    // at 1.
    toolBar.hide();
    QCOMPARE(facade_.activations, 1);
}

int main(int argc, char** argv)
{
    // An X server of its own with two screens: another test's window on the
    // shared one could cover a screen whose grab this test reads.
    const auto spec = [](const QSize& size) {
        return QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height());
    };
    // The display has to exist before QApplication, which connects to it when constructed. Being
    // declared first, it is also destroyed last, after the application has let go of it. The specs
    // read "1920x1080x24" and "640x480x24".
    testsupport::WindowManagerScope display(spec(kScreenPixels[0]), false, spec(kScreenPixels[1]));
    if (!display.isReady()) {
        qCritical("FAIL: X server fixture: %s", qPrintable(display.error()));
        return 1;
    }
    QApplication app(argc, argv);
    TestScreenshotHelper test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_screenshothelper.moc"
