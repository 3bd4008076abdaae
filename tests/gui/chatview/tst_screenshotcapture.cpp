// The screenshot from the conversation view on the test command's X server
// with its two screens: the countdown, then one editor per screen through
// the capture helper and the real facade, and the accepted picture queued
// as the conversation's screenshot.

#include "app/rvapp.h"
#include "filetasks/filetasksmanager.h"
#include "filetasks/uploadtasks.h"
#include "gui/chatview/attachmentsmenu.h"
#include "gui/chatview/buttongrids.h"
#include "gui/chatview/drawtoolswidget.h"
#include "gui/chatview/painterwidget.h"
#include "gui/chatview/screenshoteditwindow.h"
#include "gui/chatview/screenshottimerpopup.h"
#include "gui/lists/modelusers.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/label.h"
#include "gui/widgets/lineinput.h"
#include "tests/gui/chatview/chatviewrig.h"
#include "tests/gui/chatview/drawingevents.h"

#include <qpa/qwindowsysteminterface.h>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QWindow>

using chatviewtest::Rig;
using crv::gui::PainterWidget;
using crv::gui::ScreenshotEditWindow;
using crv::gui::ScreenshotTimerPopup;
using drawingtest::drag;
using windowstest::kWait;

namespace {

// Entry i belongs to screen i of QGuiApplication::screens(). The two colours differ, so a picture
// taken from the wrong screen fails the pixel checks.
const QList<QColor> kScreenColors{QColor(210, 40, 40), QColor(40, 60, 210)};

void click(QWidget* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// The editors open now, in screen order.
QList<ScreenshotEditWindow*> editors()
{
    // Hidden editors are left out, so an editor that was closed but not yet deleted no longer
    // counts here.
    QList<ScreenshotEditWindow*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* editor = qobject_cast<ScreenshotEditWindow*>(widget))
            if (editor->isVisible())
                found.append(editor);
    // topLevelWidgets() promises no order. Sorted by screen index, found[i] can be compared with
    // screens()[i] and kScreenColors[i].
    std::sort(found.begin(), found.end(), [](QWidget* a, QWidget* b) {
        return QGuiApplication::screens().indexOf(a->screen()) <
               QGuiApplication::screens().indexOf(b->screen());
    });
    return found;
}

}  // namespace

// One rig, with its main window and open conversation, serves all tests here. Timings, window
// visibility, the passcode and the current peer therefore carry over unless init(), cleanup() or
// the test itself puts them back.
class TestScreenshotCapture : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Done before the rig starts and undone after it has stopped, so the models are registered
        // for the rig's whole life.
        crv::registerContextModels();
        QString reason;
        QVERIFY2(rig_.startAll(&reason), qPrintable(reason));
        rig_.window()->resize(1000, 700);
        // The file worker stops soon after its last task.
        crv::fileTasksTimings().idle = 50;
        // The tests rely on exactly two screens: they index found[1] and kScreenColors[1] and
        // expect two editors.
        QCOMPARE(QGuiApplication::screens().size(), 2);
        coverScreens();
        rig_.openAndSettle(rig_.friendWith(3));
        QVERIFY(rig_.view()->history());
    }
    void cleanupTestCase()
    {
        // The covers have no parent, so this list owns them and they are deleted by hand.
        qDeleteAll(covers_);
        covers_.clear();
        ScreenshotTimerPopup::timing() = {};
        crv::fileTasksTimings() = {};
        rig_.stopAll();
        crv::unregisterContextModels();
    }
    // Runs before each test. A default-constructed timing brings back the 1000 ms tick and the 200
    // ms capture delay after a test that changed them, and the main window is shown again because
    // opening the countdown hides it.
    void init()
    {
        ScreenshotTimerPopup::timing() = {};
        rig_.window()->showNormal();
        rig_.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(rig_.window()));
    }
    // Runs after each test, also one that failed midway, so no editor is left for the next. The
    // button at index 6 is Cancel; pressing it in one editor closes those on both screens.
    void cleanup()
    {
        // Cancelled, so that the capture helper ends too.
        if (!editors().isEmpty())
            click(editors().first()->surface()->buttons()[6]);
        QTRY_VERIFY_WITH_TIMEOUT(editors().isEmpty(), kWait);
    }

    void countdown();
    void cancelLeavesMainWindowHidden();
    void captureNowGrabsLater();
    void acceptWithoutSelection();
    void acceptWithSelection();
    void barSlidesWithThePointer();
    void nullPictureIsNotUploaded();
    void windowSystemCloseCancels();
    void escapeStepsBack();
    void toolsOpenOnTheEditorsScreen();
    void withoutConversationNothingOpens();
    void lockEndsTheCountdown();

private:
    // Each screen under a window of its own colour, so each grab shows
    // which screen it came from.
    void coverScreens()
    {
        const QList<QScreen*> screens = QGuiApplication::screens();
        for (int i = 0; i < screens.size(); ++i) {
            auto* cover = new QWidget();
            // Without a frame the colour reaches the screen's edges, and the bottom hint keeps the
            // cover beneath the main window and the editors.
            cover->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
            QPalette palette = cover->palette();
            palette.setColor(QPalette::Window, kScreenColors.value(i));
            cover->setPalette(palette);
            cover->setAutoFillBackground(true);
            cover->setScreen(screens[i]);
            // Screen geometry is in desktop coordinates, so the second cover lands on the second
            // screen and not at the origin of the first.
            cover->setGeometry(screens[i]->geometry());
            cover->show();
            QVERIFY(QTest::qWaitForWindowExposed(cover));
            covers_.append(cover);
        }
    }
    // Emits the menu's signal directly instead of opening the menu, then looks the popup up among
    // the top-level widgets. There is no visibility check, so a hidden popup would be returned
    // too; null means there is none.
    ScreenshotTimerPopup* openPopup()
    {
        emit rig_.view()->attachmentsMenu()->itemSelected(crv::gui::AttachmentsMenu::Screenshot);
        ScreenshotTimerPopup* popup = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<ScreenshotTimerPopup*>(widget))
                popup = found;
        return popup;
    }
    // Opens the countdown and takes the screens at once; the editors.
    QList<ScreenshotEditWindow*> capture()
    {
        ScreenshotTimerPopup* popup = openPopup();
        if (!popup)
            return {};
        click(popup->captureNowButton());
        const int screens = int(QGuiApplication::screens().size());
        // The editors appear only after the capture delay, so their number is polled while the
        // event loop runs.
        if (!QTest::qWaitFor([screens] { return editors().size() == screens; }, kWait))
            return {};
        const QList<ScreenshotEditWindow*> found = editors();
        // Waits until both are exposed, so that the clicks and drags that follow reach windows
        // already on screen.
        for (ScreenshotEditWindow* editor : found)
            if (!QTest::qWaitForWindowExposed(editor))
                return {};
        return found;
    }
    // The screenshots the file tasks have written so far.
    static QStringList screenshotFiles()
    {
        // Tests take this list before an action and compare it afterwards; files from earlier
        // tests may still be there, so only the difference matters.
        QStringList found;
        QDirIterator it(crv::temporaryFilesFolder(), {QStringLiteral("screenshot*.png")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(it.next());
        return found;
    }
    // The next screenshot queued for the conversation, decoded; null when
    // none is written in time. It goes on to the photo dialog of the facade.
    QImage nextScreenshot(const QStringList& before) const
    {
        QString path;
        const bool written = QTest::qWaitFor(
            [&] {
                // A file that does not decode yet gives an image of width 0 and is tried again on
                // the next poll, so a picture still being written is not taken.
                for (const QString& file : screenshotFiles())
                    if (!before.contains(file) && QImage(file).width() > 0)
                        path = file;
                return !path.isEmpty();
            },
            kWait);
        return written ? QImage(path) : QImage();
    }

    Rig rig_;
    QList<QWidget*> covers_;
};

// Checks the default timings first, then the counting by hand, and at last a full run down to the
// grab with a short tick.
void TestScreenshotCapture::countdown()
{
    QCOMPARE(ScreenshotTimerPopup::timing().tickMs, 1000);
    QCOMPARE(ScreenshotTimerPopup::timing().captureDelayMs, 200);
    ScreenshotTimerPopup* popup = openPopup();
    QVERIFY(popup);
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    QCOMPARE(popup->countdown().interval(), 1000);
    QVERIFY(popup->countdown().isActive());
    QCOMPARE(popup->secondsLeft(), 10);
    QVERIFY(popup->label()->text().contains(QStringLiteral("10")));
    // The main window goes away during the countdown, so that it is not in the picture.
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.window()->isVisible(), kWait);
    // Ticks by hand from here, so that the clock cannot step in between.
    popup->hide();
    // An hour per tick. It is set while the popup is hidden, so the reopened countdown runs with
    // it and only the direct onTimerTick() calls below change the seconds.
    ScreenshotTimerPopup::timing().tickMs = 3600000;
    // Reopening reuses the same popup and starts again from 10 seconds.
    QCOMPARE(openPopup(), popup);
    QCOMPARE(popup->secondsLeft(), 10);
    popup->onTimerTick();
    popup->onTimerTick();
    QCOMPARE(popup->secondsLeft(), 8);
    // Each click adds 5 seconds: 10 less two ticks is 8, two clicks make 18, and one more tick
    // leaves 17.
    click(popup->addTimeButton());
    click(popup->addTimeButton());
    QCOMPARE(popup->secondsLeft(), 18);
    QVERIFY(popup->label()->text().contains(QStringLiteral("18")));
    popup->onTimerTick();
    QCOMPARE(popup->secondsLeft(), 17);
    QCOMPARE(popup->size(), QSize(crv::gui::scaled(360, crv::gui::style.scale),
                                  crv::gui::scaled(200, crv::gui::style.scale)));
    // Cancel ends at the same right edge as the add-time button and shares its row with
    // capture-now.
    QCOMPARE(popup->cancelButton()->geometry().right(), popup->addTimeButton()->geometry().right());
    QCOMPARE(popup->cancelButton()->y(), popup->captureNowButton()->y());
    QVERIFY(!guitest::saveScreenshot(popup, QStringLiteral("screenshot-countdown")).isEmpty());
    // The last tick hides it and grabs.
    ScreenshotTimerPopup::timing().tickMs = 20;
    // Reopened to take up the new tick: ten ticks of 20 ms bring the count from 10 to 0 in about
    // 200 ms.
    popup->hide();
    openPopup();
    QTRY_VERIFY_WITH_TIMEOUT(!popup->isVisible(), kWait);
    QCOMPARE(popup->secondsLeft(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(editors().size(), 2, kWait);
}

// Cancelling stops the timer and opens no editor, but does not bring the main window back; init()
// shows it for the next test.
void TestScreenshotCapture::cancelLeavesMainWindowHidden()
{
    ScreenshotTimerPopup* popup = openPopup();
    QVERIFY(popup);
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.window()->isVisible(), kWait);
    click(popup->cancelButton());
    QVERIFY(!popup->isVisible());
    QVERIFY(!popup->countdown().isActive());
    QVERIFY(!rig_.window()->isVisible());
    QVERIFY(editors().isEmpty());
}

void TestScreenshotCapture::captureNowGrabsLater()
{
    ScreenshotTimerPopup* popup = openPopup();
    QVERIFY(popup);
    QElapsedTimer clock;
    // Started before the click, so the measured time includes the whole capture delay. Only the
    // lower bound of 200 ms is checked, since a busy machine may take longer.
    clock.start();
    click(popup->captureNowButton());
    QVERIFY(!popup->isVisible());
    // Checked straight after the click, before the event loop runs again: the popup is already
    // hidden but nothing is grabbed yet.
    QVERIFY(editors().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(editors().size(), 2, kWait);
    QVERIFY(clock.elapsed() >= 200);
    // One editor per screen, each with its own screen's picture.
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QList<ScreenshotEditWindow*> found = editors();
    for (int i = 0; i < found.size(); ++i) {
        QCOMPARE(found[i]->screen(), screens[i]);
        QCOMPARE(found[i]->geometry(), screens[i]->geometry());
        const QPixmap picture = found[i]->image();
        QCOMPARE(picture.size(), screens[i]->geometry().size());
        // The centre pixel shows the cover's colour, which also proves that neither the popup nor
        // the main window was grabbed there.
        QCOMPARE(picture.toImage().pixelColor(picture.rect().center()).rgb(),
                 kScreenColors[i].rgb());
        QVERIFY(found[i]->surface()->tools());
        QCOMPARE(found[i]->surface()->buttons().size(), 7);
    }
}

// Draws on the second screen's editor and accepts there; the whole screen with the stroke is sent,
// and the first editor closes without sending its own picture.
void TestScreenshotCapture::acceptWithoutSelection()
{
    QList<ScreenshotEditWindow*> found = capture();
    QCOMPARE(found.size(), 2);
    // These turn null when the editors are destroyed, so the wait below proves deletion and not
    // merely hiding.
    QPointer<ScreenshotEditWindow> first = found[0];
    QPointer<ScreenshotEditWindow> second = found[1];
    PainterWidget* surface = second->surface();
    click(surface->buttons()[1]);
    QCOMPARE(surface->mode(), int(PainterWidget::Draw));
    crv::gui::DrawToolsWidget* tools = surface->tools();
    // Cell 3 of the colour grid is yellow, as the pixel check below expects.
    drawingtest::clickCell(tools->colorGrid(), 3);
    drawingtest::clickCell(tools->penGrid(), 3);
    // The stroke runs along y = 200 from x = 100 to 500, so (300, 200) lies on it while (300, 400)
    // keeps the screen's own colour.
    drag(surface, {QPoint(100, 200), QPoint(300, 200), QPoint(500, 200)});
    const QStringList before = screenshotFiles();
    click(surface->buttons()[5]);
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull() && second.isNull(), kWait);
    const QImage sent = nextScreenshot(before);
    QVERIFY(!sent.isNull());
    QCOMPARE(sent.size(), QSize(640, 480));
    QCOMPARE(sent.pixelColor(300, 200).rgb(), QColor(Qt::yellow).rgb());
    QCOMPARE(sent.pixelColor(300, 400).rgb(), kScreenColors[1].rgb());
    // Exactly one new file: accepting in one editor sends that editor's picture alone.
    QCOMPARE(screenshotFiles().size(), before.size() + 1);
    QTRY_VERIFY_WITH_TIMEOUT(rig_.window()->isVisible(), kWait);
}

void TestScreenshotCapture::acceptWithSelection()
{
    QList<ScreenshotEditWindow*> found = capture();
    QCOMPARE(found.size(), 2);
    PainterWidget* surface = found[0]->surface();
    click(surface->buttons()[0]);
    QCOMPARE(surface->mode(), int(PainterWidget::SelectArea));
    drag(surface, {QPoint(100, 120), QPoint(250, 200), QPoint(400, 320)});
    // Finishing the drag ends the selection mode but keeps the selected area for accept.
    QCOMPARE(surface->mode(), int(PainterWidget::Idle));
    QCOMPARE(surface->selection(), QRect(QPoint(100, 120), QPoint(400, 320)));
    const QStringList before = screenshotFiles();
    click(surface->buttons()[5]);
    QTRY_VERIFY_WITH_TIMEOUT(editors().isEmpty(), kWait);
    const QImage sent = nextScreenshot(before);
    // Both corners belong to the selection: 400 - 100 + 1 = 301 wide and 320 - 120 + 1 = 201 high.
    QCOMPARE(sent.size(), QSize(301, 201));
    // Pixel (150, 100) of the cropped picture is (250, 220) on the screen.
    QCOMPARE(sent.pixelColor(150, 100).rgb(), kScreenColors[0].rgb());
}

void TestScreenshotCapture::barSlidesWithThePointer()
{
    QList<ScreenshotEditWindow*> found = capture();
    QCOMPARE(found.size(), 2);
    PainterWidget* surface = found[0]->surface();
    QVERIFY(surface->isBarShown());
    // The offset is 0 when the bar is fully shown and negative while it is slid up; it is polled
    // because the slide takes time.
    QTRY_COMPARE_WITH_TIMEOUT(surface->barOffset(), 0, kWait);
    click(surface->buttons()[1]);
    QVERIFY(!surface->isBarShown());
    QVERIFY(surface->toolsPopup()->isVisible());
    // A strip of px8 stays visible when the bar is away. With a bar 48 high and px8 at 8, the
    // offset would be -40.
    const int hidden = -(surface->barHeight() - crv::gui::style.px8);
    QTRY_COMPARE_WITH_TIMEOUT(surface->barOffset(), hidden, kWait);
    // Into the top strip: the bar comes back; below it: away again.
    drawingtest::move(surface, QPoint(300, 1), Qt::NoButton);
    QVERIFY(surface->isBarShown());
    QTRY_COMPARE_WITH_TIMEOUT(surface->barOffset(), 0, kWait);
    QVERIFY(!guitest::saveScreenshot(found[0], QStringLiteral("screenshot-editor")).isEmpty());
    QVERIFY(
        !guitest::saveScreenshot(surface->toolsPopup(), QStringLiteral("screenshot-editor-tools"))
             .isEmpty());
    // No button is held, so although the editor is in Draw mode this is a plain hover and draws
    // nothing.
    drawingtest::move(surface, QPoint(300, surface->barHeight() + 40), Qt::NoButton);
    QVERIFY(!surface->isBarShown());
    QTRY_COMPARE_WITH_TIMEOUT(surface->barOffset(), hidden, kWait);
    // Cancel closes both and sends nothing.
    const QStringList before = screenshotFiles();
    click(surface->buttons()[6]);
    QTRY_VERIFY_WITH_TIMEOUT(editors().isEmpty(), kWait);
    QCOMPARE(screenshotFiles(), before);
}

void TestScreenshotCapture::nullPictureIsNotUploaded()
{
    QList<ScreenshotEditWindow*> found = capture();
    QCOMPARE(found.size(), 2);
    // Only the second editor loses its picture, and it is the one accepted below.
    rig_.facade()->setScreenshotBackground(found[1], QPixmap());
    QVERIFY(rig_.facade()->screenshotImage(found[1]).isNull());
    // No task starts the file worker.
    crv::FileTasksManager* tasks = crv::FileTasksManager::instance();
    // The worker may still run from an earlier test. It has to stop first, after the 50 ms idle
    // time set in initTestCase(), or isRunning() below would say nothing about this click.
    QTRY_VERIFY_WITH_TIMEOUT(!tasks->isRunning(), kWait);
    click(found[1]->surface()->buttons()[5]);
    QVERIFY(!tasks->isRunning());
    // With nothing to upload, accept still closes both editors.
    QTRY_VERIFY_WITH_TIMEOUT(editors().isEmpty(), kWait);
}

void TestScreenshotCapture::windowSystemCloseCancels()
{
    QList<ScreenshotEditWindow*> found = capture();
    QCOMPARE(found.size(), 2);
    QVERIFY(!rig_.window()->isVisible());
    const QStringList before = screenshotFiles();
    // As the window manager's close (Alt+F4) arrives.
    QVERIFY(found[1]->windowHandle());
    // Synchronous delivery handles the close before the call returns, on the native window whose
    // existence is checked just above.
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
        found[1]->windowHandle());
    QTRY_VERIFY_WITH_TIMEOUT(editors().isEmpty(), kWait);
    // Unlike Cancel in the countdown, ending the capture from an editor brings the main window
    // back.
    QTRY_VERIFY_WITH_TIMEOUT(rig_.window()->isVisible(), kWait);
    QCOMPARE(screenshotFiles(), before);
}

// Escape first drops the text being typed, then ends the capture as
// Cancel does: every editor closes, nothing is sent, the main window is back.
void TestScreenshotCapture::escapeStepsBack()
{
    QList<ScreenshotEditWindow*> found = capture();
    QCOMPARE(found.size(), 2);
    const QStringList before = screenshotFiles();
    PainterWidget* surface = found[0]->surface();
    click(surface->buttons()[2]);
    QCOMPARE(surface->mode(), int(PainterWidget::AddText));
    // A press and release at one point in AddText mode opens the text input there.
    drawingtest::press(surface, QPoint(300, 300));
    drawingtest::release(surface, QPoint(300, 300));
    crv::gui::LineInput* input = surface->textInput();
    QVERIFY(input->isVisible());
    QTest::keyClicks(input, QStringLiteral("note"));
    QCOMPARE(input->text(), QStringLiteral("note"));
    QTest::keyClick(input, Qt::Key_Escape);
    QVERIFY(!input->isVisible());
    QVERIFY(input->text().isEmpty());
    // The first Escape reaches only the input: both editors stay open and the unfinished text has
    // not become a layer.
    QCOMPARE(editors().size(), 2);
    QVERIFY(surface->layers().isEmpty());
    // Sent to the surface, since the input is hidden by now.
    QTest::keyClick(surface, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(editors().isEmpty(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(rig_.window()->isVisible(), kWait);
    QCOMPARE(screenshotFiles(), before);
}

// The tools popup of the editor on the second screen opens on that screen.
void TestScreenshotCapture::toolsOpenOnTheEditorsScreen()
{
    QList<ScreenshotEditWindow*> found = capture();
    QCOMPARE(found.size(), 2);
    for (ScreenshotEditWindow* editor : found) {
        PainterWidget* surface = editor->surface();
        click(surface->buttons()[1]);
        QCOMPARE(surface->mode(), int(PainterWidget::Draw));
        QWidget* popup = surface->toolsPopup();
        QVERIFY(popup->isVisible());
        // Button 1 opens the tools popup. Its screen and its top left corner are both checked, so
        // a popup merely assigned to the right screen but placed on the other one fails.
        QCOMPARE(popup->screen(), editor->screen());
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        QVERIFY(editor->screen()->geometry().contains(popup->geometry().topLeft()));
    }
    // Without this the loop would also pass if both editors were on the same screen.
    QVERIFY(found[0]->screen() != found[1]->screen());
}

void TestScreenshotCapture::withoutConversationNothingOpens()
{
    ScreenshotTimerPopup* popup = openPopup();
    QVERIFY(popup);
    popup->hide();
    const PeerId open = rig_.context()->currentPeer();
    // A default PeerId means no open conversation. The open one is kept and set again at the end,
    // because the next test captures for it.
    rig_.context()->setCurrentPeer(PeerId(), false);
    // Called directly, capture() grabs at once without the delay, so the empty list can be checked
    // without waiting.
    popup->capture();
    QVERIFY(editors().isEmpty());
    rig_.context()->setCurrentPeer(open, false);
}

// Locked during the countdown: its next tick ends it, and a grab that was
// already due opens no editor over the lock screen.
void TestScreenshotCapture::lockEndsTheCountdown()
{
    // With an hour between ticks, the tick after locking is the one made by hand.
    ScreenshotTimerPopup::timing().tickMs = 3600000;
    ScreenshotTimerPopup* popup = openPopup();
    QVERIFY(popup);
    QVERIFY(popup->countdown().isActive());
    crv::rvApp()->setPasscode(QStringLiteral("1357"));
    crv::rvApp()->lock();
    QVERIFY(crv::rvApp()->isLocked());
    popup->onTimerTick();
    QVERIFY(!popup->isVisible());
    QVERIFY(!popup->countdown().isActive());
    // The tick that finds the app locked ends the countdown without taking a second off: the count
    // stays at 10.
    QCOMPARE(popup->secondsLeft(), 10);
    // Stands for the grab that was already due when the app was locked.
    popup->capture();
    QVERIFY(editors().isEmpty());
    // The passcode is removed after unlocking and the main screen shown again, so the lock leaves
    // no trace in the shared rig.
    QVERIFY(crv::rvApp()->unlock(QStringLiteral("1357")));
    crv::rvApp()->removePasscode();
    QVERIFY(!crv::rvApp()->isLocked());
    rig_.facade()->showScreen(crv::gui::MainWindow::ScreenMain);
    // Unlocked, the same grab opens the editors again.
    popup->capture();
    QCOMPARE(editors().size(), 2);
}

int main(int argc, char** argv)
{
    return chatviewtest::runWithWindowManager<TestScreenshotCapture>(argc, argv);
}

#include "tst_screenshotcapture.moc"
