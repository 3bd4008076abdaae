// The frame around the shared screen, driven by the real call manager on the
// test command's X server with its two screens: what is shared, mute and
// unmute, screen geometry changes, and a real X click that goes through it.

#include "tests/gui/support/guitest.h"
#include "tests/gui/widgets/testscreens.h"

#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "gui/theme/style.h"
#include "gui/widgets/screensharinghighlightwindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QWindow>

#include <memory>

using crv::CallEntity;
using crv::calls::CallsManager;
using crv::gui::ScreensharingHighlightWindow;
using crv::voxalin::DesktopCaptureSourceId;

using testscreens::screenAt;

namespace {

// Asked of the manager on each use and never kept, since init() and cleanup() delete the manager
// and a stored pointer would outlast its call.
CallEntity* call()
{
    return CallsManager::instance()->callEntity();
}

// A call in `state` sharing screen (type 0) or window (type 1) `index`, with
// screen sharing muted or not.
void share(qint32 type, qint32 index, bool muted = false, qint32 state = crv::ACTIVE)
{
    DesktopCaptureSourceId source;
    source.type = type;
    // For a screen the id repeats the index. For a window the two differ, so code that mixes them
    // up does not pass by chance.
    source.id = type == 0 ? index : 0x2a00007;
    source.index = index;
    call()->setDesktopCaptureSourceId(source);
    call()->setFlags(crv::DesktopMuted, muted);
    // Set last, so that whatever reacts to the new state finds the source and the mute flag
    // already in place.
    call()->setState(state);
}

// Counts the presses that reach it.
class Below : public QWidget {
public:
    int presses = 0;
    // In this widget's own coordinates, rounded to whole pixels.
    QPoint lastPress;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        lastPress = event->position().toPoint();
    }
};

// Runs the tool and blocks for up to 10 seconds. A tool that cannot start, a timeout, a crash and
// a non-zero exit code all return false with `error` filled in; on success `error` is left
// untouched.
bool xdotool(const QStringList& arguments, QString* error)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // The order matters: the exit code means something only after the process has finished, and
    // finished normally.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = QStringLiteral("xdotool %1: %2 %3")
                     .arg(arguments.join(QLatin1Char(' ')), process.errorString(),
                          QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    }
    return true;
}

}  // namespace

class TestScreensharingHighlight : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // An empty text means that the screens are as the tests expect. A failure here makes Qt
        // Test skip all the tests, which would otherwise fail one by one on wrong geometry.
        const QString screens = testscreens::mismatch();
        QVERIFY2(screens.isEmpty(), qPrintable(screens));
    }
    void init()
    {
        // The old manager goes before the frame is made, so each test and each data row starts
        // with a frame built against a new manager and call.
        CallsManager::deleteInstance();
        frame_ = std::make_unique<ScreensharingHighlightWindow>();
    }
    void cleanup()
    {
        // The frame goes first, so it neither reacts to the state change below nor outlives the
        // manager it follows. The call is ended before its manager is deleted.
        frame_.reset();
        call()->setState(crv::INACTIVE);
        CallsManager::deleteInstance();
    }
    void cleanupTestCase() { crv::calls::cleanupCallLibrary(); }

    void windowFlags();
    void windowSharingNeverShows();
    void sharedScreen_data();
    void sharedScreen();
    void callStates_data();
    void callStates();
    void muteHidesUnmuteShows();
    void geometryChangeReplaces();
    void setHighlightVisible();
    void painting();
    void realClickGoesThrough();

private:
    // Made anew by init() and destroyed by cleanup(), so it is valid only within a test.
    std::unique_ptr<ScreensharingHighlightWindow> frame_;
};

void TestScreensharingHighlight::windowFlags()
{
    const Qt::WindowFlags flags = frame_->windowFlags();
    // The whole type field is compared, because Qt::ToolTip shares bits with other window types:
    // testing its bits alone would not be exact.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::ToolTip);
    QVERIFY(flags & Qt::FramelessWindowHint);
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    QVERIFY(flags & Qt::WindowTransparentForInput);
    QVERIFY(frame_->testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(frame_->borderWidth(), crv::gui::style.px3);
    QVERIFY(!frame_->isVisible());
    QVERIFY(!frame_->isHighlightShown());
}

void TestScreensharingHighlight::windowSharingNeverShows()
{
    // Index 0 is also a valid screen, so only the source's type can keep the frame hidden here.
    share(1, 0);
    QVERIFY(!frame_->isVisible());
    QVERIFY(!frame_->isHighlightShown());
    emit CallsManager::instance()->videoMuteChanged(crv::voxalin::LocalDesktopVideo, false);
    QVERIFY(!frame_->isVisible());
    // Even a direct request does not show it while a window is shared, unlike in
    // setHighlightVisible(), where the source is a screen.
    frame_->setHighlightVisible(true);
    QVERIFY(!frame_->isVisible());
}

void TestScreensharingHighlight::sharedScreen_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("shown");
    QTest::newRow("first screen") << 0 << true;
    QTest::newRow("second screen") << 1 << true;
    // One past the last screen, as index 1 on a machine with one screen.
    QTest::newRow("past the last screen") << 2 << false;
    // An index below zero must be turned down like one past the end, before it is used to look up
    // a screen.
    QTest::newRow("negative") << -1 << false;
}

void TestScreensharingHighlight::sharedScreen()
{
    QFETCH(int, index);
    QFETCH(bool, shown);
    share(0, index);
    QCOMPARE(frame_->isHighlightShown(), shown);
    QCOMPARE(frame_->isVisible(), shown);
    if (!shown)
        return;
    QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
    QCOMPARE(frame_->screen(), screenAt(index));
    // The widget and its native window each have a screen, and both have to be the shared one.
    QCOMPARE(frame_->windowHandle()->screen(), screenAt(index));
    QCOMPARE(frame_->geometry(), screenAt(index)->geometry());
    // The widget's geometry is set at once, but the native window's follows when the X server
    // reports back, so this one is retried.
    QTRY_COMPARE(frame_->windowHandle()->geometry(), screenAt(index)->geometry());
}

void TestScreensharingHighlight::callStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("shown");
    QTest::newRow("connecting") << int(crv::CONNECTING) << true;
    QTest::newRow("active") << int(crv::ACTIVE) << true;
    QTest::newRow("reconnecting") << int(crv::RECONNECTING) << true;
    // Not every running call shows the frame: while the call is upgrading it stays hidden even
    // though sharing is not muted.
    QTest::newRow("upgrading") << int(crv::UPGRADING) << false;
    QTest::newRow("disconnecting") << int(crv::DISCONNECTING) << false;
}

void TestScreensharingHighlight::callStates()
{
    QFETCH(int, state);
    QFETCH(bool, shown);
    share(0, 1, false, state);
    QCOMPARE(frame_->isVisible(), shown);
    // Sharing muted: hidden in every state.
    call()->setFlags(crv::DesktopMuted, true);
    // No data row uses PREACTIVE, so this is a real change of state in every row, and the frame
    // gets to see the muted flag.
    call()->setState(crv::PREACTIVE);
    QVERIFY(!frame_->isVisible());
    // The end of the call hides it.
    call()->setFlags(crv::DesktopMuted, false);
    call()->setState(crv::ACTIVE);
    // Makes sure the frame is up again, also in the rows where it began hidden. Otherwise the last
    // check would prove nothing.
    QVERIFY(frame_->isVisible());
    call()->setState(crv::INACTIVE);
    QVERIFY(!frame_->isVisible());
}

void TestScreensharingHighlight::muteHidesUnmuteShows()
{
    share(0, 1);
    QVERIFY(frame_->isVisible());
    CallsManager* manager = CallsManager::instance();
    // Only the signal is sent and the call's own mute flag stays clear, so the frame has to act on
    // the signal's arguments.
    emit manager->videoMuteChanged(crv::voxalin::LocalDesktopVideo, true);
    QVERIFY(!frame_->isVisible());
    QVERIFY(!frame_->isHighlightShown());
    // Other videos change nothing.
    for (auto type :
         {crv::voxalin::LocalVideo, crv::voxalin::RemoteVideo, crv::voxalin::RemoteDesktopVideo}) {
        // Each of these says "not muted", which would show the frame if the video type were
        // ignored.
        emit manager->videoMuteChanged(type, false);
        QVERIFY(!frame_->isVisible());
    }
    emit manager->videoMuteChanged(crv::voxalin::LocalDesktopVideo, false);
    QVERIFY(frame_->isVisible());
    QCOMPARE(frame_->screen(), screenAt(1));
    QCOMPARE(frame_->geometry(), screenAt(1)->geometry());
    // The opposite case: muting the other side's desktop must not hide a frame that is showing.
    emit manager->videoMuteChanged(crv::voxalin::RemoteDesktopVideo, true);
    QVERIFY(frame_->isVisible());
}

void TestScreensharingHighlight::geometryChangeReplaces()
{
    share(0, 1);
    QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
    // Moves the frame off its place by hand. The signal below carries the screen's unchanged
    // geometry, so only a frame that places itself again gets back there.
    frame_->setGeometry(40, 30, 200, 100);
    QCOMPARE(frame_->geometry(), QRect(40, 30, 200, 100));
    // What the screen tells when its resolution changes.
    emit screenAt(1)->geometryChanged(screenAt(1)->geometry());
    QCOMPARE(frame_->geometry(), screenAt(1)->geometry());

    // Hidden, it stays where it is.
    emit CallsManager::instance()->videoMuteChanged(crv::voxalin::LocalDesktopVideo, true);
    frame_->setGeometry(40, 30, 200, 100);
    // Calls the handler directly, as a hidden frame must ignore the change even when the handler
    // does run.
    frame_->onScreenGeometryChanged(screenAt(1)->geometry());
    QCOMPARE(frame_->geometry(), QRect(40, 30, 200, 100));
    QVERIFY(!frame_->isVisible());
}

void TestScreensharingHighlight::setHighlightVisible()
{
    // No call: a screen is still named by the call record.
    share(0, 1, true, crv::INACTIVE);
    QVERIFY(!frame_->isVisible());
    // A direct request needs neither a running call nor unmuted sharing; a shared screen is
    // enough.
    frame_->setHighlightVisible(true);
    QVERIFY(frame_->isVisible());
    QVERIFY(frame_->isHighlightShown());
    QCOMPARE(frame_->geometry(), screenAt(1)->geometry());
    frame_->setHighlightVisible(false);
    QVERIFY(!frame_->isVisible());
    QVERIFY(!frame_->isHighlightShown());
}

void TestScreensharingHighlight::painting()
{
    share(0, 1);
    QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
    const QImage image = frame_->grab().toImage();
    const int w = image.width();
    const int h = image.height();
    // One image pixel per widget unit. The pixel positions below hold only at a device pixel ratio
    // of 1.
    QCOMPARE(QSize(w, h), screenAt(1)->size());
    const QColor red(Qt::red);
    // A 3 px frame from (1, 1) to (w - 3, h - 3), the pen centred on it.
    for (const QPoint& p :
         {QPoint(0, h / 2), QPoint(2, h / 2), QPoint(w / 2, 0), QPoint(w / 2, 2),
          QPoint(w - 4, h / 2), QPoint(w - 2, h / 2), QPoint(w / 2, h - 4), QPoint(w / 2, h - 2)}) {
        // A 3 px pen centred on column 1 paints columns 0 to 2, and one centred on w - 3 paints w
        // - 4 to w - 2. The points are the outer and inner pixel of each side.
        QVERIFY2(image.pixelColor(p) == red,
                 qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
    }
    for (const QPoint& p :
         {QPoint(3, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, h - 1), QPoint(w / 2, h / 2)}) {
        // Column 3 is the first one inside the left edge. The last column and the last row, w - 1
        // and h - 1, lie outside the pen and stay clear as well.
        QVERIFY2(image.pixelColor(p).alpha() == 0,
                 qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
    }
    guitest::saveScreenshot(frame_.get(), QStringLiteral("screensharing-frame"));
}

void TestScreensharingHighlight::realClickGoesThrough()
{
    // A window on the second screen under the frame's left edge.
    Below below;
    // Without decorations and placed at the screen's origin, a point on the screen has the same
    // coordinates in the widget. The checks of lastPress rely on that.
    below.setWindowFlags(Qt::FramelessWindowHint);
    below.setAutoFillBackground(true);
    QPalette palette = below.palette();
    // A colour far from the frame's red, so a pixel read from the screen tells which window is on
    // top there.
    palette.setColor(QPalette::Window, QColor(20, 200, 40));
    below.setPalette(palette);
    // The screen is chosen before the window is first shown, so that its native window is created
    // there.
    below.setScreen(screenAt(1));
    below.setGeometry(0, 0, 300, 200);
    QVERIFY(guitest::showAndExpose(&below));
    QCOMPARE(below.windowHandle()->screen(), screenAt(1));

    share(0, 1);
    QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
    // Both windows cover the same corner, so the stacking is forced before the screen's pixels are
    // read.
    frame_->raise();
    // The frame is drawn over the window.
    QTRY_COMPARE_WITH_TIMEOUT(screenAt(1)->grabWindow(0, 1, 100, 1, 1).toImage().pixelColor(0, 0),
                              QColor(Qt::red), 5000);
    // Inside the frame the window below shows: the frame's shape is its
    // border alone (there is no compositor here to blend a transparent
    // inside).
    QCOMPARE(screenAt(1)->grabWindow(0, 150, 80, 1, 1).toImage().pixelColor(0, 0),
             QColor(20, 200, 40));
    const QRegion shape = frame_->mask();
    // x 1 is in the border's columns 0 to 2, while (150, 80) is in the open inside. The same two
    // points are clicked below.
    QVERIFY(shape.contains(QPoint(1, 100)));
    QVERIFY(!shape.contains(QPoint(150, 80)));

    // On the frame's red edge, and inside it.
    QString error;
    // A real click through the X server, as an event sent by Qt would bypass the server's choice
    // of the window under the pointer. At x 1 the frame is in the way, so the press arrives below
    // only if the frame takes no input.
    QVERIFY2(xdotool({QStringLiteral("mousemove"), QStringLiteral("--screen"), QStringLiteral("1"),
                      QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("click"),
                      QStringLiteral("1")},
                     &error),
             qPrintable(error));
    // The press comes back through the X connection some time after the tool has ended, hence the
    // wait.
    QTRY_COMPARE_WITH_TIMEOUT(below.presses, 1, 5000);
    QCOMPARE(below.lastPress, QPoint(1, 100));
    // Here the frame's shape is open, so this click passes for another reason than the first one
    // did.
    QVERIFY2(xdotool({QStringLiteral("mousemove"), QStringLiteral("--screen"), QStringLiteral("1"),
                      QStringLiteral("150"), QStringLiteral("80"), QStringLiteral("click"),
                      QStringLiteral("1")},
                     &error),
             qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(below.presses, 2, 5000);
    QCOMPARE(below.lastPress, QPoint(150, 80));
    // Neither click hid the frame.
    QVERIFY(frame_->isVisible());
}

BRIVOLA_GUI_TEST_MAIN(TestScreensharingHighlight)
#include "tst_screensharinghighlight.moc"
