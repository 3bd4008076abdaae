/*
 * Runs the application's top-level window: it builds full-window screens on demand and swaps them,
 * lays dialogs over them, remembers its place on the desktop and keeps the tray icon, tray menu
 * and unread badge current. Screens live in one array indexed by id, whose entries go null when a
 * screen dies; activating an exclusive screen discards the others. Each resize passes through
 * layoutWindow, which places the children and derives the layout mode from the width. An
 * application-wide event filter feeds input time, focus repair and the frame check. Makers have to
 * be registered before their screens are asked for, and geometry is saved only after
 * restorePlacement has run.
 */
#include "gui/windows/mainwindow.h"

#include "app/core/applog.h"
#include "app/core/appservices.h"
#include "app/core/singlequeuedcall.h"
#include "app/core/textutils.h"
#include "app/platform/system.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/model/rvmodel.h"
#include "config/appsettings.h"
#include "config/defaults.h"
#include "config/deployment.h"
#include "config/globalconfig.h"
#include "gui/callscreens/callwindow.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/rvpixmap.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/counterbadge.h"
#include "gui/widgets/dialogholder.h"
#include "gui/widgets/messagebox.h"
#include "gui/windows/abstractscreen.h"
#include "gui/windows/dummyscreen.h"
#include "gui/windows/lockscreen.h"
#include "gui/windows/overlaylayer.h"
#include "gui/windows/titlebar.h"
#include "gui/windows/uifacadeimpl.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace crv::gui {
namespace {

// Width before interface scaling; layoutWindow scales it and takes layout mode 1 below it, mode 0
// from it upwards.
constexpr int kLayoutThreshold = 700;
constexpr int kLayoutAnimationMs = 300;
constexpr int kLockFadeMs = 250;
constexpr int kSlideMs = 300;
constexpr int kPulseMs = 2000;
constexpr int kBadgeFadeMs = 200;

// The table is built on first use, so a maker can be registered during static initialisation
// whatever the order of the translation units. An entry nobody set tests false in screen().
std::array<MainWindow::ScreenMaker, MainWindow::ScreenCount>& screenMakers()
{
    static std::array<MainWindow::ScreenMaker, MainWindow::ScreenCount> makers;
    return makers;
}

QString productName()
{
    return QStringLiteral("Brivola");
}

void logWarning(const char* text)
{
    AppLog::instance()->msgv(nullptr, AppLog::Warn, true, LogNormal, text);
}

// Null while the facade implementation does not exist, so callers test the result before using it.
UiFacadeImpl* facadeImpl()
{
    return UiFacadeImpl::exists() ? UiFacadeImpl::instance() : nullptr;
}

// Has two ways out: a manager that is not stopped is stopped through its own path, which keeps the
// drafts; otherwise the event loop is ended directly.
void stopApplication()
{
    base::RVAppManager* manager = base::RVAppManager::instance();
    if (manager && manager->runState() != base::RVAppManager::Stopped) {
        base::RVAppManager::stopKeepingDrafts(ExitReasonQuit);
        return;
    }
    // Locked at start-up the manager has not started and its stop does
    // nothing: the quit ends the program here, once.
    if (config::exitReason() != ExitReasonRunning)
        return;
    // The reason is set before quit(): closeEvent accepts a close once the reason is no longer
    // ExitReasonRunning, and a repeated call of this function returns at the test above.
    config::setExitReason(ExitReasonQuit);
    QCoreApplication::quit();
}

}  // namespace

// A later maker replaces an earlier one but does not touch a screen already built; an id out of
// range is ignored. Makers set for the connecting and lock screens are not consulted, as screen()
// builds those two itself.
void MainWindow::setScreenMaker(int id, ScreenMaker maker)
{
    if (id >= 0 && id < ScreenCount)
        screenMakers()[size_t(id)] = std::move(maker);
}

// One shared, writable set of values. onGeometryChanged reads the save delay afresh at each
// change, so a new value takes effect with the next move or resize.
MainWindow::Timings& MainWindow::timings()
{
    static Timings value;
    return value;
}

// normalWidth_ starts at the theme's default so that changeLayoutMode has a wide size to return to
// even if the window has been narrow from the start.
MainWindow::MainWindow()
    : normalWidth_(gui::style.mainWindow.defaultWidth),
      widthAnimation_(&easeOutCubicRoot, [this] { animateWidthStep(); }),
      trayPulse_(&easeLinear, [this] { updateTrayIcon(); }),
      badgeFade_(
          &easeLinear, [this] { updateTrayIcon(); }, 30)
{
    // Single shot and restarted by each geometry change: while the user drags the window the delay
    // keeps starting over, and one save follows when it comes to rest.
    placementTimer_.setSingleShot(true);
    placementTimer_.setInterval(timings().placementSaveDelayMs);
    connect(&placementTimer_, &QTimer::timeout, this, &MainWindow::savePlacement);

    // The method is handed over by name as text, so the compiler does not notice if
    // handleUnreadCounterUpdated is renamed; this string has to change with it.
    unreadRefresh_ = new SingleQueuedCall(this, "handleUnreadCounterUpdated");
    // Built before anything can resize the window or change its state: layoutWindow,
    // setLayoutMode, changeEvent and isTitleBarArea use the title bar without a null test.
    titleBar_ = new TitleBar(this);

    // With these two attributes Qt does not clear the window before painting, which avoids
    // flicker; the title bar and the screens have to cover its whole area themselves.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(QGuiApplication::applicationName());

    auto* reactions = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+E")), this);
    // Application context lets the shortcut work also while another window of the program, such as
    // the call window, has the focus.
    reactions->setContext(Qt::ApplicationShortcut);
    connect(reactions, &QShortcut::activated, this,
            [] { config::setReactionsEnabled(!config::isFeatureAvailable(14)); });
    auto* extendedLog = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+X")), this);
    extendedLog->setContext(Qt::ApplicationShortcut);
    connect(extendedLog, &QShortcut::activated, this, &MainWindow::switchExtendedLog);

    // Installed on the application object, the filter sees the events of the GUI thread's objects,
    // not just this window's, so eventFilter has to stay cheap. The destructor takes it off again.
    qApp->installEventFilter(this);
    // A monitor that went away may leave the window where no one sees it:
    // once the toolkit has given it another screen, the frame check moves it
    // in, at once or when the minimised window shows again.
    connect(
        qApp, &QGuiApplication::screenRemoved, this,
        [this] {
            // Qt counts a minimised window as visible, so one passes this test; its check then
            // stays pending until the expose that follows its return.
            if (!isVisible() || QGuiApplication::screenAt(geometry().center()))
                return;
            frameCheckPending_ = true;
            if (!(windowState() & Qt::WindowMinimized))
                fitFrameToScreen();
        },
        Qt::QueuedConnection);
}

// Members and child widgets are destroyed after this body and can still cause events; without the
// filter, none of them is handled by a half-destroyed window.
MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
}

// Returns the screen for the id, building it on first use or again after it was destroyed. The
// result is null for NoScreen, an unknown id, a missing maker, a maker that returns null, and a
// screen that needs a context while there is none.
QWidget* MainWindow::screen(int id)
{
    if (id == NoScreen)
        return nullptr;
    if (id < 0 || id >= ScreenCount) {
        logWarning("MainWindow::screen() unknown screen id");
        return nullptr;
    }
    if (AbstractScreen* existing = screens_[size_t(id)])
        return existing;
    base::Context* context = nullptr;
    // The order of the screen ids matters: those from ScreenHome upwards belong to a logged-in
    // context and are not built without one, while the ones below get a null context.
    if (id >= ScreenHome) {
        context = base::Context::current();
        if (!context)
            return nullptr;
    }
    AbstractScreen* made = nullptr;
    if (id == ScreenConnecting)
        made = new DummyScreen(this);
    else if (id == ScreenLock)
        made = new LockScreen(this);
    else if (const ScreenMaker& maker = screenMakers()[size_t(id)])
        made = maker(this, context);
    if (!made)
        return nullptr;
    // Hidden explicitly, since Qt would otherwise show a new child together with its parent's next
    // show. The geometry is set here because layoutWindow reaches only screens that already exist.
    made->hide();
    made->setGeometry(contentRect());
    screens_[size_t(id)] = made;
    return made;
}

// Unlike screen(), this builds nothing and logs nothing; an id out of range, NoScreen included,
// simply gives null.
AbstractScreen* MainWindow::existingScreen(int id) const
{
    return id >= 0 && id < ScreenCount ? screens_[size_t(id)].data() : nullptr;
}

AbstractScreen* MainWindow::currentScreen() const
{
    return existingScreen(currentScreenId_);
}

// Swaps the visible screen in a fixed order: build the new one, picture and hide the old one,
// discard the others if the new one is exclusive, then activate and animate. If the new screen
// cannot be built, the old one stays untouched; NoScreen changes nothing either, as resetScreens
// is the way to empty the window.
void MainWindow::setCurrentScreen(int id)
{
    if (id == currentScreenId_ && id != NoScreen) {
        if (overlay_)
            overlay_->raise();
        return;
    }
    auto* target = static_cast<AbstractScreen*>(screen(id));
    if (!target)
        return;

    QPixmap picture;
    const int oldId = currentScreenId_;
    if (AbstractScreen* old = currentScreen()) {
        // Grabbed before aboutToHide, which may change what the screen shows: the transition
        // starts from what the user saw last. Without an old screen the picture stays null and the
        // new one appears without animation.
        picture = old->grab();
        old->aboutToHide();
        old->hide();
    }
    currentScreenId_ = id;
    // A call taken since the question was asked: quitting is no longer what
    // the user is about to do.
    if (id == ScreenCall && closeQuestion_)
        closeQuestion_->close();

    // An exclusive screen leaves no other alive. Each one first saves its drafts, then cleans up,
    // and its entry is nulled at once so that the next screen() call builds a fresh one.
    if (target->isExclusive()) {
        for (size_t i = 0; i < screens_.size(); ++i) {
            AbstractScreen* other = screens_[i];
            if (!other || other == target)
                continue;
            // Text typed in its chat since the last save goes with it.
            other->keepDrafts();
            other->cleanup();
            // The proxy is dropped while the widget still exists, so that focus given to the
            // window is not passed on to a screen about to be deleted.
            if (focusProxy() == other)
                setFocusProxy(nullptr);
            // Deleted later rather than here, because the switch may have been started by a signal
            // or event of that very screen.
            other->deleteLater();
            screens_[i] = nullptr;
        }
    }

    // The layout mode is passed on here because a screen built just now has missed earlier
    // setLayoutMode calls, and setLayoutMode itself returns early while the mode is unchanged.
    target->activate();
    target->afterActivate();
    target->setLayoutMode(layoutMode_);
    target->raise();
    target->setFocus(Qt::OtherFocusReason);
    setFocusProxy(target);

    // Picks the transition: to or from the lock screen it is the short lock animation; leaving the
    // home screen slides from the left, and other changes slide from the right. Home to main thus
    // comes from the left, main to home from the right.
    if (picture.isNull())
        target->show();
    else if (id == ScreenLock || oldId == ScreenLock)
        target->showAnimated(picture, kLockFadeMs);
    else
        target->slideAnimated(
            picture, oldId == ScreenHome ? RVAnimatedWidget::FromLeft : RVAnimatedWidget::FromRight,
            kSlideMs);

    // The new screen may have been built in this call, after the last counter update, so the
    // counters are handed out again.
    handleUnreadCounterUpdated();
    // target->raise() has put the screen above an open dialog layer; this brings the dialogs back
    // on top.
    if (overlay_)
        overlay_->raise();
}

// Empties the window completely, the current screen included, and leaves NoScreen behind. It does
// not ask the screens for their drafts, so a caller who wants those kept calls keepDrafts() first.
void MainWindow::resetScreens()
{
    setUnreadBadge(0);
    if (overlay_)
        overlay_->close();
    setFocusProxy(nullptr);
    for (QPointer<AbstractScreen>& screen : screens_) {
        if (!screen)
            continue;
        screen->close();
        screen->deleteLater();
        screen = nullptr;
    }
    currentScreenId_ = NoScreen;
}

void MainWindow::keepDrafts()
{
    for (const QPointer<AbstractScreen>& screen : screens_) {
        if (screen)
            screen->keepDrafts();
    }
}

// The area below the custom title bar, in window coordinates. With a bar 30 high, a window of 1000
// by 700 gives (0, 30) and 1000 by 670; a window lower than the bar gives height 0, not a negative
// one.
QRect MainWindow::contentRect() const
{
    const int top = hasCustomTitleBar() ? gui::style.titleBar.height : 0;
    return QRect(0, top, width(), std::max(0, height() - top));
}

// Hidden screens are told as well, so that one shown again already has the right layout.
void MainWindow::setLayoutMode(int mode)
{
    if (mode == layoutMode_)
        return;
    layoutMode_ = mode;
    titleBar_->setLayoutMode(mode);
    for (AbstractScreen* screen : screens_) {
        if (screen)
            screen->setLayoutMode(mode);
    }
}

// Changes the width, not the mode: the mode follows in layoutWindow when the animated width
// crosses the threshold. A narrow window returns to the last wide width, a wide one shrinks to the
// minimum, and a maximised one is left alone.
void MainWindow::changeLayoutMode()
{
    if (isMaximized())
        return;
    const int target = layoutMode_ == 1 ? normalWidth_ : gui::style.mainWindow.minWidth;
    // Marks the coming resizes as the program's own, so that layoutWindow does not take them for a
    // width chosen by the user.
    widthTarget_ = target;
    widthAnimation_.start(width(), target, kLayoutAnimationMs);
}

// Sets one width of the animation while keeping the window on its screen. On a screen spanning x 0
// to 1919, a window at x 1500 growing to 700 would end at 2199, which is 280 too far, so its left
// edge moves to 1220. The left edge stops at the screen's own left.
void MainWindow::animateWidthStep()
{
    const QRect frame = geometry();
    // The right edge is the one that moves, so the screen under the bottom right corner sets the
    // limit; if that corner is on no screen, the widget's own screen does. The qualified call
    // below is needed because screen(int) hides QWidget::screen().
    QScreen* screen = QGuiApplication::screenAt(frame.bottomRight());
    if (!screen)
        screen = this->QWidget::screen();
    const QRect area = screen ? screen->geometry() : QRect();
    const int newWidth =
        area.isValid() ? std::min(area.width(), widthAnimation_.value()) : widthAnimation_.value();
    QRect next(frame.topLeft(), QSize(newWidth, frame.height()));
    if (area.isValid() && next.right() > area.right())
        next.moveLeft(std::max(area.left(), next.left() - (next.right() - area.right())));
    setGeometry(next);
    // The target becomes the width really requested after limiting it to the screen. layoutWindow
    // waits for width() to equal the target, and an unreachable one would keep it from recording
    // widths again.
    if (widthAnimation_.isFinished()) {
        widthTarget_ = newWidth;
        layoutWindow();
    }
}

// Brings title bar, screens and overlay to the window's current size, then updates the mode and
// the remembered wide width. It runs on each resize and once more at the end of the width
// animation.
void MainWindow::layoutWindow()
{
    if (hasCustomTitleBar()) {
        titleBar_->setGeometry(0, 0, width(), gui::style.titleBar.height);
        titleBar_->show();
    } else {
        titleBar_->resize(0, 0);
        titleBar_->hide();
    }
    const QRect content = contentRect();
    for (AbstractScreen* screen : screens_) {
        if (screen)
            screen->setGeometry(content);
    }
    if (overlay_)
        overlay_->setGeometry(content);
    setLayoutMode(width() < scaled(kLayoutThreshold, gui::style.scale) ? 1 : 0);
    // The window system reports the animation's steps after it has ended;
    // they are not the user's width.
    if (widthAnimation_.isFinished() && width() == widthTarget_)
        widthTarget_ = -1;
    // Records a width only if the user chose it: wide layout, not maximised, no animation running
    // and no animated width awaited (-1). A window 900 wide that is toggled narrow passes through
    // 850 without recording it, and toggling back returns to 900.
    if (layoutMode_ == 0 && !isMaximized() && widthAnimation_.isFinished() && widthTarget_ < 0)
        normalWidth_ = width();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    layoutWindow();
    SysMainWindow::resizeEvent(event);
}

// Creates the dialog layer with the first dialog and reuses it for later ones until it reports
// closed. A null dialog is ignored.
void MainWindow::showDialog(Dialog* dialog, bool closeOnClickOutside, bool replaceAll)
{
    if (!dialog)
        return;
    if (!overlay_) {
        overlay_ = new OverlayLayer(this, true);
        overlay_->setGeometry(contentRect());
        // The handler remembers the layer it was made for. By the time it runs, overlay_ may hold
        // a newer layer, which must be neither cleared nor lose its lowered call window. The layer
        // is deleted later because it is still emitting the signal.
        OverlayLayer* made = overlay_;
        connect(made, &OverlayLayer::closed, this, [this, made] {
            made->deleteLater();
            if (overlay_ == made) {
                overlay_ = nullptr;
                restoreLoweredWindows();
            }
        });
    }
    overlay_->showDialog(dialog, closeOnClickOutside, replaceAll);
    // Has to follow showDialog, since it does nothing until the layer has a current dialog holder.
    keepDialogsInSight();
}

// The floating call window stays on top of every window: a dialog here under
// it could be answered from the keyboard unseen. While the user works in the
// application it leaves that level and this window comes up above it.
void MainWindow::keepDialogsInSight()
{
    // Without an active window the user is working in another program: the call window then stays
    // on top and this window is not pushed forward. changeEvent repeats the check on activation.
    if (!overlay_ || !overlay_->currentHolder() || !isVisible() || isMinimized() ||
        !QApplication::activeWindow())
        return;
    UiFacadeImpl* facade = facadeImpl();
    QWidget* call = facade ? facade->callWindow() : nullptr;
    if (call && call->isVisible() && (call->windowFlags() & Qt::WindowStaysOnTopHint) &&
        call->frameGeometry().intersects(frameGeometry())) {
        // Lowered only if it is shown, stays on top and overlaps this window; elsewhere on the
        // desktop it covers no dialog and keeps its level.
        system::setModalPanelLevel(call);
        loweredCallWindow_ = call;
    }
    // Comes after the lowering, because raising alone does not lift a normal window above one that
    // stays on top.
    raise();
}

// Undoes keepDialogsInSight once the dialog layer has closed. Clearing the pointer at the end
// makes a second call harmless, as does a layer during which nothing was lowered.
void MainWindow::restoreLoweredWindows()
{
    if (QWidget* call = loweredCallWindow_) {
        system::makeOverlayWindow(call, true);
        call->raise();
    }
    loweredCallWindow_ = nullptr;
}

// The box goes on top of dialogs already open instead of replacing them, and a click outside
// closes it. showError differs only in the box's last argument.
void MainWindow::showInfo(const QString& text, const QString& dialogName)
{
    auto* box = new MessageBox(text, MessageBox::CustomButtons, 0);
    box->setName(dialogName);
    showDialog(box, true, false);
}

void MainWindow::showError(const QString& text, const QString& dialogName)
{
    auto* box = new MessageBox(text, MessageBox::CustomButtons, 1);
    box->setName(dialogName);
    showDialog(box, true, false);
}

// Also true for a window hidden to the tray. This hides QWidget's function of the same name, which
// is not virtual, so a call through a QWidget pointer gets Qt's narrower answer.
bool MainWindow::isMinimized() const
{
    return isHidden() || (windowState() & Qt::WindowMinimized);
}

void MainWindow::showFromTray()
{
    if (isHidden() || (windowState() & Qt::WindowMinimized) || !QApplication::activeWindow()) {
        // Clears just the minimised bit, so a window that was maximised before comes back
        // maximised.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        setVisible(true);
        system::activateMainWindow(this);
    }
    activateWindow();
    raise();
    setFocus(Qt::OtherFocusReason);
}

// Uses the saved rectangle if one screen contains it whole; otherwise the default size is centred
// on the primary screen. The frame check after the show corrects what cannot be known before the
// window is framed.
void MainWindow::restorePlacement()
{
    const config::WindowPlacement& saved = config::windowPlacement();
    const MainWindowMetrics& metrics = gui::style.mainWindow;
    QScreen* primary = QGuiApplication::primaryScreen();
    const QRect primaryArea = primary ? primary->geometry() : QRect();
    // At a large interface scale the theme's sizes can exceed the screen: the
    // window with its frame then takes at most the screen's free area, so
    // that it can still be moved, resized and closed. The frame is the one
    // of the last show; before the first, the check after the show fits it.
    const QRect freeArea = primary ? primary->availableGeometry() : QRect();
    // The room for the window's contents: a free area of 1920 by 1040 with a frame of 30 at the
    // top and 1 on the other sides leaves 1918 by 1009. Before the first show the frame is still
    // empty and the room is the whole free area.
    const QRect room = freeArea.marginsRemoved(knownFrame_);
    QSize defaultSize(metrics.defaultWidth, metrics.defaultHeight);
    QSize minSize(metrics.minWidth, metrics.minHeight);
    if (!room.isEmpty()) {
        defaultSize = defaultSize.boundedTo(room.size());
        minSize = minSize.boundedTo(room.size());
        setMinimumSize(minSize);
    }

    // Saved sizes are raised to the minimum: a saved width of 300 with a minimum of 380 gives 380.
    QRect rect;
    if (saved.x < 0 || saved.y < 0 || saved.width <= 0 || saved.height <= 0)
        rect = QRect((primaryArea.width() - defaultSize.width()) / 2,
                     (primaryArea.height() - defaultSize.height()) / 2, defaultSize.width(),
                     defaultSize.height());
    else
        rect = QRect(saved.x, saved.y, std::max(saved.width, minSize.width()),
                     std::max(saved.height, minSize.height()));

    const QList<QScreen*> screens = QGuiApplication::screens();
    // The whole rectangle must lie on a single screen. With two screens 1920 wide side by side, a
    // window saved at x 1800 and 400 wide spans both, is contained in neither and is centred at
    // the default size.
    const bool fits = std::any_of(screens.begin(), screens.end(),
                                  [&](QScreen* s) { return s->geometry().contains(rect); });
    if (fits) {
        setGeometry(rect);
    } else {
        QRect centred(
            primaryArea.topLeft() + QPoint((primaryArea.width() - defaultSize.width()) / 2,
                                           (primaryArea.height() - defaultSize.height()) / 2),
            defaultSize);
        // right() + 1 - width is the last left edge at which the window still ends inside: a room
        // from 0 to 999 and a window of 800 give 200. std::clamp needs its lower bound not above
        // the upper, which holds because defaultSize was bounded to the room.
        if (!room.isEmpty() && !room.contains(centred))
            centred.moveTopLeft(
                QPoint(std::clamp(centred.x(), room.left(), room.right() + 1 - centred.width()),
                       std::clamp(centred.y(), room.top(), room.bottom() + 1 - centred.height())));
        resize(defaultSize);
        move(centred.topLeft());
    }
    // Maximised after the normal geometry is set, so that leaving the maximised state has that
    // rectangle to return to.
    if (saved.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    // From here on moves and resizes may be saved; earlier ones are ignored, so that start-up
    // geometry does not overwrite the stored placement.
    placementRestored_ = true;
    frameCheckPending_ = true;
}

// Runs once per request, when the window is shown and its frame is known. Until then the pending
// flag stays set and a later expose tries again.
void MainWindow::fitFrameToScreen()
{
    QWindow* handle = windowHandle();
    if (!frameCheckPending_ || !handle || !isVisible())
        return;
    const QMargins frame = handle->frameMargins();
    // Not framed yet: the manager's frame comes with a later expose.
    if (frame.isNull())
        return;
    // The flag is cleared and the frame remembered even for a maximised window, whose geometry is
    // then left alone; the next restorePlacement uses the remembered frame.
    frameCheckPending_ = false;
    knownFrame_ = frame;
    if ((windowState() & ~Qt::WindowActive) != Qt::WindowNoState)
        return;
    QScreen* screen = handle->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QRect room = area.marginsRemoved(frame);
    if (room.isEmpty() || area.contains(handle->frameGeometry()))
        return;
    // The title bar or an edge lies off the free area: the window shrinks to
    // the room left by its frame and moves in, so that the title bar can be
    // reached.
    setMinimumSize(minimumSize().boundedTo(room.size()));
    // The minimum is lowered first because Qt would otherwise hold the window at the old one.
    // Bounding the size to the room also keeps the clamp ranges below valid.
    const QSize size = this->size().boundedTo(room.size());
    const QPoint at = geometry().topLeft();
    const QPoint inside(std::clamp(at.x(), room.left(), room.right() + 1 - size.width()),
                        std::clamp(at.y(), room.top(), room.bottom() + 1 - size.height()));
    setGeometry(QRect(inside, size));
}

// Minimised and full-screen geometry is not worth restoring, so only the normal and maximised
// states start the save delay. The active bit is masked out because Qt reports it together with
// the state.
void MainWindow::onGeometryChanged()
{
    const Qt::WindowStates state = windowState() & ~Qt::WindowActive;
    if (isVisible() && placementRestored_ &&
        (state == Qt::WindowNoState || state == Qt::WindowMaximized)) {
        placementTimer_.setInterval(timings().placementSaveDelayMs);
        placementTimer_.start();
    }
}

void MainWindow::savePlacement()
{
    // Tested again because the window may have been minimised or made full screen while the delay
    // ran.
    const Qt::WindowStates state = windowState() & ~Qt::WindowActive;
    if (state != Qt::WindowNoState && state != Qt::WindowMaximized)
        return;
    config::WindowPlacement record = config::windowPlacement();
    record.maximized = isMaximized();
    // For a maximised window only the flag changes; the record keeps the last normal rectangle, so
    // the next start can still restore it.
    if (!record.maximized) {
        const QRect rect = geometry();
        record.x = rect.x();
        record.y = rect.y();
        record.width = rect.width();
        record.height = rect.height();
    }
    config::setWindowPlacement(record);
    AppServices::instance()->saveSettings(AppServices::Settings);
}

// Adds up the unread counts of all contexts for the badge and splits them for the screens: the
// current context's counts by kind, the others as one sum. With no manager everything is 0, which
// also clears the badge.
void MainWindow::handleUnreadCounterUpdated()
{
    // The sums stop at the largest count.
    const auto add = [](qint32 a, qint32 b) {
        // Added in 64 bits so that the sum itself cannot overflow: 2147483640 plus 10 gives
        // 2147483647.
        return qint32(std::min<qint64>(qint64(a) + b, std::numeric_limits<qint32>::max()));
    };
    qint32 total = 0;
    qint32 own[3] = {0, 0, 0};
    qint32 others = 0;
    const base::Context* current = base::Context::current();
    if (base::RVAppManager* manager = base::RVAppManager::instance()) {
        for (const auto& entry : manager->contexts()) {
            const base::RVModel* model = entry.second ? entry.second->model() : nullptr;
            if (!model)
                continue;
            const qint32 sum = model->totalUnreadCount();
            total = add(total, sum);
            // While there is no current context, each model's count goes into others.
            if (entry.second.get() == current) {
                for (int kind = 0; kind < 3; ++kind)
                    own[kind] = model->unreadCount(kind);
            } else {
                others = add(others, sum);
            }
        }
    }
    setUnreadBadge(total);
    // The model's lists are chats, channels and visits; the screens take
    // chats, visits and channels. The main and the home screen take their
    // counters here once they are built.
    for (int id : {int(ScreenHome), int(ScreenMain)}) {
        // Reads the array instead of calling screen(), which would build a missing screen just to
        // give it counters. With 3 chats, 2 channels and 1 visit here and 5 unread elsewhere, the
        // call passes 3, 1, 2, 5.
        if (AbstractScreen* screen = screens_[size_t(id)])
            screen->setCounters(own[0], own[2], own[1], others);
    }
}

// Without a system tray nothing is created and the tray pointers stay null, which is why the
// functions below test them. closeEvent calls this again if a tray turns up later.
void MainWindow::initTrayIcon()
{
    if (!isSystemTrayAvailable())
        return;
    auto* menu = new QMenu(this);
    updateAction_ = menu->addAction(tr("Check Updates"));
    connect(updateAction_, &QAction::triggered, this, &MainWindow::onUpdateAction);
    QAction* open = menu->addAction(tr("Open %1").arg(productName()));
    connect(open, &QAction::triggered, this, &MainWindow::showFromTray);
    // Created without text; updateTrayMenu below fills it in from the setting.
    notificationsAction_ = menu->addAction(QString());
    connect(notificationsAction_, &QAction::triggered, this, &MainWindow::switchNotifications);
    QAction* quit = menu->addAction(tr("Quit %1").arg(productName()));
    connect(quit, &QAction::triggered, this, [] { stopApplication(); });

    trayIcon_ = new QSystemTrayIcon(this);
    trayToolTip_ = QGuiApplication::applicationName();
    trayIcon_->setToolTip(trayToolTip_);
    trayIcon_->setContextMenu(menu);
    connect(trayIcon_, &QSystemTrayIcon::activated, this, &MainWindow::onTrayIconActivated);
    updateTrayIcon();
    updateTrayMenu();
    trayIcon_->setVisible(true);
}

// Paints the logo at the display's pixel ratio and the unread badge over it. If the theme has no
// logo, the pixmap takes the size of a 24-pixel icon and carries at most the badge.
QPixmap MainWindow::trayPixmap(bool selected) const
{
    const RVPixmap* image =
        gui::style.pixmap(selected ? icons::kLogoTrayMacSelected : icons::kLogoTray);
    const QSize size = image && !image->isNull() ? QSize(image->width(), image->height())
                                                 : QSize(gui::style.px24, gui::style.px24);
    // The display's own ratio, also a fractional one: at a whole ratio of 1
    // the tray would scale the image up and blur it.
    const qreal ratio = config::isHiDpi() ? std::max(1.0, qreal(config::devicePixelRatio())) : 1.0;
    // Rounded up so that a fractional ratio cuts nothing off: 22 at 1.25 is 27.5 and becomes 28.
    // Once the ratio is set on the pixmap, the painter works in unscaled units.
    QPixmap pixmap(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);

    QPainter painter(&pixmap);
    const int pulse = trayPulse_.value();
    // The pulse runs from -30 to 30. At either end the opacity is 1.4 - 1.0 = 0.4, at 21 it is
    // 0.7, and from -12 to 12 it stays at 1.0, so the logo rests at full strength in mid-sweep.
    painter.setOpacity(pulse == 0 ? 1.0 : 1.4 - std::max(std::abs(pulse) / 30.0, 0.4));
    if (image && !image->isNull())
        painter.drawPixmap(0, 0, image->pixmap());
    if (unreadCount() != 0) {
        // The fade value runs from 0 to 30, so 15 draws the badge half transparent and 30 draws it
        // solid.
        painter.setOpacity(badgeFade_.value() / 30.0);
        const int radius = scaled(5, gui::style.scale);
        const int height = scaled(10, gui::style.scale);
        paintCounterBadge(painter, QPoint(size.width() - 1, size.height() - 1), radius, height,
                          height, gui::style.fontRegular9, base::counterText(unreadCount(), 100),
                          AnchorBottomRight, gui::style.alert, gui::style.white, Color());
    }
    return pixmap;
}

// Called by both tray animations at their steps as well as on state changes, so it rebuilds the
// icon from their current values.
void MainWindow::updateTrayIcon()
{
    if (!trayIcon_)
        return;
    QIcon icon;
    icon.addPixmap(trayPixmap(false), QIcon::Normal);
    icon.addPixmap(trayPixmap(true), QIcon::Selected);
    trayIcon_->setIcon(icon);
    // This desktop has no dock: the badge text goes into the tool tip.
    const QString badge = system::dockBadgeText();
    // trayToolTip_ itself stays without the badge text; otherwise each repaint would append
    // another line.
    trayIcon_->setToolTip(badge.isEmpty() ? trayToolTip_
                                          : trayToolTip_ + QStringLiteral("\n") + badge);
}

// A fade already running is not started over, so a burst of calls does not make the badge flicker.
void MainWindow::animateTrayBadge()
{
    if (badgeFade_.isFinished())
        badgeFade_.start(0, 30, kBadgeFadeMs);
}

// Switching on again leaves a running pulse in its phase. Switching off sets the value to 0, at
// which trayPixmap draws the logo fully opaque.
void MainWindow::setTrayPulse(bool on)
{
    if (on) {
        if (trayPulse_.isFinished())
            trayPulse_.start(-30, 30, kPulseMs, true);
        return;
    }
    if (!trayPulse_.isFinished() || trayPulse_.value() != 0)
        trayPulse_.setValue(0);
}

void MainWindow::updateTrayMenu()
{
    if (notificationsAction_)
        notificationsAction_->setText(config::appSettings().desktopNotifications()
                                          ? tr("Disable Notifications")
                                          : tr("Enable Notifications"));
    if (!updateAction_)
        return;
    AppServices* services = AppServices::instance();
    switch (services->updaterState()) {
        case 1:
            updateAction_->setText(tr("Checking Updates..."));
            updateAction_->setEnabled(false);
            break;
        case 2: {
            const qint64 total = services->updateBytesTotal();
            // Multiplied before dividing, since whole-number division of loaded by total would
            // stay at 0 until the end: 15 of 60 gives 25. A total of 0 shows 0 percent instead of
            // dividing by it.
            const qint64 percent = total > 0 ? services->updateBytesLoaded() * 100 / total : 0;
            updateAction_->setText(tr("Updates %1%").arg(percent));
            updateAction_->setEnabled(false);
            break;
        }
        case 3:
            updateAction_->setText(tr("Install Updates"));
            updateAction_->setEnabled(true);
            break;
        // The remaining states, a failed update among them, offer the check again.
        default:
            updateAction_->setText(tr("Check Updates"));
            updateAction_->setEnabled(true);
            break;
    }
}

void MainWindow::onUpdaterDownloadProgress(tint64 bytesLoaded, tint64 bytesTotal)
{
    if (!updateAction_)
        return;
    // With a total of 0 there is no percentage to compute, so the text goes without one.
    if (bytesTotal == 0)
        updateAction_->setText(tr("Downloading Updates..."));
    else
        updateAction_->setText(tr("Downloading Updates %1%").arg(bytesLoaded * 100 / bytesTotal));
}

void MainWindow::onUpdateAction()
{
    AppServices* services = AppServices::instance();
    if (services->updaterState() == 3) {
        services->installUpdate();
        return;
    }
    // Set before the check starts, so that the answer finds the flag even if it arrives during the
    // call. onUpdaterStateChanged announces "latest version" and "failed" only to a user who
    // asked.
    userAsked_ = true;
    services->checkUpdates();
}

// Turns the updater's state into a dialog, the tray's pulse and tool tip, and the menu text.
// States 1, 2 and 3 leave userAsked_ standing, because the check is still under way or has led to
// an update; the others end the request and clear it.
void MainWindow::onUpdaterStateChanged(int state)
{
    const QString name = QGuiApplication::applicationName();
    QString toolTip = name;
    bool pulse = false;
    switch (state) {
        case 0:
            if (userAsked_) {
                // The window is brought up first, since a dialog inside a hidden window would not
                // be seen.
                showFromTray();
                showInfo(tr("Latest version installed."), QString());
            }
            userAsked_ = false;
            break;
        case 1:
            break;
        case 2:
            UiFacade::instance()->showAboutDialog(false);
            pulse = true;
            toolTip = name + tr("\nDownloading Updates...");
            break;
        case 3:
            pulse = true;
            toolTip = name + tr("\nA new version %1 is available")
                                 .arg(AppServices::instance()->availableUpdateVersion());
            break;
        case 6:
            if (userAsked_) {
                showFromTray();
                showError(tr("Auto update failed."), QString());
            }
            userAsked_ = false;
            break;
        default:
            userAsked_ = false;
            break;
    }
    // The pulse and the base tool tip are set before updateTrayIcon, which composes both into the
    // icon shown.
    if (trayIcon_) {
        setTrayPulse(pulse);
        trayToolTip_ = toolTip;
        updateTrayIcon();
    }
    updateTrayMenu();
}

void MainWindow::showNewVersionNotification(QString version)
{
    auto* box = new MessageBox(
        tr("A new version %1 is available.\nPlease download and install it.").arg(version),
        MessageBox::Ok, 0);
    box->setName(QStringLiteral("dlg_autoupdate_download"));
    connect(box, &MessageBox::confirmed, this,
            [] { QDesktopServices::openUrl(QUrl(config::webSiteUrl())); });
    showDialog(box, false, false);
}

// While a call mode is active the question is dropped, not postponed, so a caller who still wants
// it asked has to call again.
void MainWindow::askAboutUpdate(QString version, bool isMandatoryUpdate)
{
    const UiFacadeImpl* facade = facadeImpl();
    if (facade && facade->callGuiMode() != 0)
        return;
    showFromTray();
    MessageBox* box = nullptr;
    if (isMandatoryUpdate) {
        box = new MessageBox(
            tr("A new version %1 is available.\nThis is mandatory update.").arg(version),
            tr("Install"), QString(), 0);
        // A mandatory update has one button and the NoCancel flag, and the last line below also
        // keeps a click outside from closing it.
        box->setFlag(Dialog::NoCancel, true);
    } else {
        box = new MessageBox(
            tr("A new version %1 is available.\nDo you want to install now?").arg(version),
            tr("Install"), tr("Remind me later"), 0);
    }
    box->setName(QStringLiteral("dlg_autoupdate_install"));
    connect(box, &MessageBox::confirmed, this, [] { AppServices::instance()->installUpdate(); });
    showDialog(box, !isMandatoryUpdate, false);
}

void MainWindow::askAboutClose()
{
    showFromTray();
    // One question at a time: a repeated close keeps the question on top, and
    // one that another dialog covers makes way for a new one on top, so that
    // no answered "No" leaves another question behind.
    if (closeQuestion_) {
        // A question whose holder is gone or finished is already closing: it is left to do so and
        // a new one opens.
        DialogHolder* holder = closeQuestion_->holder();
        if (holder && !holder->isFinished()) {
            if (overlay_ && overlay_->currentHolder() == holder) {
                overlay_->raise();
                return;
            }
            closeQuestion_->close();
        }
    }
    auto* box =
        new MessageBox(tr("Do you really want to close application?"), MessageBox::YesNo, 0);
    connect(box, &MessageBox::confirmed, this, [] { stopApplication(); });
    // Remembered so that a repeated close finds the open question and setCurrentScreen can
    // withdraw it when the call screen comes up.
    closeQuestion_ = box;
    showDialog(box, true, false);
}

void MainWindow::showAppLog() {}

void MainWindow::showNetDiagnostic() {}

void MainWindow::showCallDiagnostic() {}

// A click toggles: it hides the window if that is active and on view, and otherwise brings it
// forward.
void MainWindow::onTrayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Qt opens the menu given to setContextMenu by itself; going on would also show or hide the
    // window.
    if (reason == QSystemTrayIcon::Context)
        return;
    if (isActiveWindow() && isVisible() && !(windowState() & Qt::WindowMinimized)) {
        hideWindow();
        return;
    }
    // This desktop opens the tray menu only on the context click: the plain
    // click is the way back to a hidden or covered window.
    showFromTray();
}

void MainWindow::switchNotifications()
{
    config::AppSettings& settings = config::appSettings();
    // Changed before the menu update and the signal, as updateTrayMenu reads the setting back for
    // its text.
    settings.setDesktopNotifications(!settings.desktopNotifications());
    updateTrayMenu();
    emit notificationsSwitched();
}

void MainWindow::switchExtendedLog()
{
    AppLog* log = AppLog::instance();
    // Any level other than the extended one counts as off, so the first press from such a level
    // turns the extended log on.
    if (log->logLevel() == LogExtended) {
        log->setLogLevel(LogNormal);
        showInfo(tr("Extended log disabled."), QString());
    } else {
        log->setLogLevel(LogExtended);
        showInfo(tr("Extended log enabled."), QString());
    }
}

// Decides between ending and hiding. A session being saved stops the program without a question; a
// quit already under way lets the window close; otherwise the connecting screen quits, a desktop
// without a tray asks, and the normal case hides the window to the tray.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (qApp->isSavingSession()) {
        event->accept();
        stopApplication();
        return;
    }
    // The application's own quit closes every window on its way out.
    if (config::exitReason() != ExitReasonRunning) {
        event->accept();
        return;
    }
    // Ignored up front because none of the ways below closes the window directly: it is hidden,
    // stays behind the question, or closes later with the application's quit.
    event->ignore();
    if (currentScreenId_ == ScreenConnecting) {
        stopApplication();
        return;
    }
    if (!isSystemTrayAvailable()) {
        askAboutClose();
        return;
    }
    // A tray that came up after the first show gets its icon now: without
    // it the hidden window could not be brought back.
    if (!trayIcon_)
        initTrayIcon();
    hideWindow();
}

void MainWindow::showEvent(QShowEvent* event)
{
    SysMainWindow::showEvent(event);
    // The call mode is updated before the change is announced, as in hideEvent and changeEvent, so
    // that a listener who asks for the mode gets the new one.
    UiFacade::instance()->updateCallGuiMode();
    if (UiFacadeImpl* facade = facadeImpl())
        facade->notifyMainWndStateChanged();
}

void MainWindow::hideEvent(QHideEvent* event)
{
    SysMainWindow::hideEvent(event);
    UiFacade::instance()->updateCallGuiMode();
    if (UiFacadeImpl* facade = facadeImpl())
        facade->notifyMainWndStateChanged();
}

void MainWindow::changeEvent(QEvent* event)
{
    SysMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        // Sent before the activation places the keyboard: on a hidden
        // widget it would go to the first one of the tab chain instead.
        QWidget* focused = isActiveWindow() ? focusWidget() : nullptr;
        // Set only when the window becomes active while its focus widget is hidden, as during a
        // screen transition. In the other cases it is cleared, which switches
        // watchFocusOnActivation off.
        awaitedFocus_ = focused && focused != this && !focused->isVisible() ? focused : nullptr;
        stopgapFocus_ = nullptr;
        if (isActiveWindow())
            keepDialogsInSight();
        if (UiFacadeImpl* facade = facadeImpl())
            facade->notifyMainWndStateChanged();
    } else if (event->type() == QEvent::WindowStateChange) {
        AppLog::instance()->msgv(nullptr, AppLog::Info, true, LogNormal, "ChangeEvent",
                                 windowState().toInt());
        titleBar_->onWindowStateChanged(windowState());
        UiFacade::instance()->updateCallGuiMode();
        if (UiFacadeImpl* facade = facadeImpl())
            facade->notifyMainWndStateChanged();
    }
}

// Runs for each key, wheel step and mouse move, so the status timer is triggered only if the last
// status is not 1 or an online status is due, not at every event.
void MainWindow::onInput()
{
    system::touchInputTime();
    base::RVAppManager* manager = base::RVAppManager::instance();
    if (manager && (manager->lastStatus() != 1 || manager->isOnlineStatusDue()))
        manager->onStatusTimer();
}

// Gives the keyboard back to a widget that was hidden when the window became active. Qt first
// focuses a substitute, which is noted as the stopgap; when the awaited widget has become visible,
// it gets the focus if the stopgap still has it. Any Show event triggers the test, since the
// widget may appear together with its parent.
void MainWindow::watchFocusOnActivation(QObject* watched, QEvent* event)
{
    if (!awaitedFocus_)
        return;
    if (event->type() == QEvent::FocusIn) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != this)
            return;
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Only the first focus change caused by the activation is taken for Qt's substitute.
        // Another reason, a second such change, or focus reaching the awaited widget itself ends
        // the watch.
        if (widget != awaitedFocus_ && reason == Qt::ActiveWindowFocusReason && !stopgapFocus_) {
            stopgapFocus_ = widget;
            return;
        }
        // Put elsewhere by the user or the program.
        awaitedFocus_ = nullptr;
        stopgapFocus_ = nullptr;
        return;
    }
    // Shown at the end of the animation that hid it.
    if (event->type() != QEvent::Show || !awaitedFocus_->isVisible())
        return;
    // Both pointers are cleared before setFocus, whose FocusIn event passes through this function
    // again. A null stopgap matches the case in which no widget has the focus.
    const QPointer<QWidget> awaited = std::exchange(awaitedFocus_, nullptr);
    const QWidget* stopgap = std::exchange(stopgapFocus_, nullptr);
    if (isActiveWindow() && awaited->window() == this && QApplication::focusWidget() == stopgap)
        awaited->setFocus(Qt::ActiveWindowFocusReason);
}

// Observes only: no event is consumed here, and the result is the base class's.
bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    watchFocusOnActivation(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
            if (watched->isWidgetType() || watched->isWindowType())
                onInput();
            break;
        // Queued so that the window is not moved from inside its own expose. Several exposes may
        // queue several calls; the first that finds the frame clears the flag and the rest return
        // at once.
        case QEvent::Expose:
            // The manager has framed and mapped the window: its frame is known.
            if (frameCheckPending_ && watched == windowHandle())
                QMetaObject::invokeMethod(this, &MainWindow::fitFrameToScreen,
                                          Qt::QueuedConnection);
            break;
        case QEvent::ApplicationStateChange:
            // Coming to the front counts as input even before a key or the mouse is used, and here
            // the status timer runs without onInput's test.
            if (watched == qApp && QGuiApplication::applicationState() == Qt::ApplicationActive) {
                system::touchInputTime();
                if (base::RVAppManager* manager = base::RVAppManager::instance())
                    manager->onStatusTimer();
            }
            break;
        default:
            break;
    }
    return SysMainWindow::eventFilter(watched, event);
}

// Takes a point in window coordinates and is false while the custom title bar is hidden. Within
// the bar the title bar decides which parts are free, so the point is first translated into its
// coordinates.
bool MainWindow::isTitleBarArea(const QPoint& point)
{
    if (!titleBar_->isVisible() || !titleBar_->geometry().contains(point))
        return false;
    return titleBar_->isFreeArea(titleBar_->mapFrom(this, point));
}

}  // namespace crv::gui
