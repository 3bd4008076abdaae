/*
 * Wraps one call body in a frameless window and keeps its flags, size limits and edge resizing in
 * step with the call. Whether the current call is accepted is read afresh on each update, so the
 * constructor and callStateChanged run the same two routines, and activate refreshes the limits
 * before showing. An event filter on the native window sees mouse events ahead of the widgets and
 * turns presses near an edge into a resize. The panel handlers act only in the full-screen mode,
 * where they hand the call over to the main window.
 */
#include "gui/callscreens/callwindow.h"

#include "app/core/uifacade.h"
#include "base/appmanager/rvappmanager.h"
#include "calls/callentity.h"
#include "gui/callscreens/callcontrolpanel.h"
#include "gui/callscreens/callguimode.h"
#include "gui/callscreens/callwidget.h"
#include "gui/callscreens/currentcall.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace crv::gui {

namespace {

// Equals Qt's QWIDGETSIZE_MAX, so a side given this maximum has no upper limit.
constexpr int kMaxSize = 16777215;

int px(int n)
{
    return scaled(n, gui::style.scale);
}

}  // namespace

// The full-screen mode is an ordinary window, the others are tool windows that stay on top. The
// body is created in the initializer list because the size limits computed below ask it for its
// panel's measures.
CallWindow::CallWindow(int mode)
    : RVFloatingWindow(NoMinMaxButtons, mode == FullScreen
                                            ? Qt::WindowFlags(Qt::Window)
                                            : Qt::WindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint)),
      mode_(mode),
      body_(new CallWidget(this, mode, QSize(px(64), px(64))))
{
    setBackgroundColor(Color(Qt::transparent));
    body_->setOpacity(0.9);
    setShadowOpacity(1.0);
    // Queued, because the handler can end in the deletion of this window: the body's own signal
    // code must have returned by then. The two connections below are queued for the same reason.
    connect(body_, &CallWidget::chatToggled, this, &CallWindow::onChatClicked,
            Qt::QueuedConnection);
    connect(body_, &CallWidget::participantsToggled, this, &CallWindow::onParticipantsClicked,
            Qt::QueuedConnection);
    connect(body_, &CallWidget::webViewToggled, this, &CallWindow::onWebViewClicked,
            Qt::QueuedConnection);
    // Before acceptance the window's height follows the aspect ratio of the local picture, so a
    // new frame size means new limits. The limits of an accepted call do not depend on the frame.
    connect(body_, &CallWidget::localVideoSizeChanged, this, [this] {
        CallEntity* call = currentcall::call();
        if (!call || !call->isAccepted())
            updateSizeLimits();
    });
    updateHeaderFlags();
    updateSizeLimits();
    setWindowTitle(QCoreApplication::applicationName());
    updateSizeLimits();
    hide();
    // The native window may not exist yet, in which case nothing is watched until showEvent calls
    // this again.
    watchNativeWindow();
}

CallWindow::~CallWindow() = default;

void CallWindow::activate()
{
    body_->setChatChecked(false);
    body_->activate();
    // The call may have changed while the window was hidden, so the limits are renewed before it
    // appears.
    updateSizeLimits();
    showWindow(mode_ == FullScreen);
}

void CallWindow::deactivate()
{
    body_->deactivate();
    hide();
}

void CallWindow::updateHeaderFlags()
{
    CallEntity* call = currentcall::call();
    const bool accepted = call && call->isAccepted();
    // The low two bits hold one of two values, 2 for an accepted call and 1 otherwise. They are
    // cleared first, so the addition cannot carry: 5 becomes 4 and then 6 once the call is
    // accepted.
    setFlags((flags() & ~0x3) + (accepted ? 2 : 1));
    keepFrameless();
}

// The window has no frame of the window system in any mode: the body brings
// its own bar. Qt drops the frameless hint whenever the close hint is set, so
// it goes back in after every change of the kit's flags, without the hide
// that setWindowFlags does.
void CallWindow::keepFrameless()
{
    const Qt::WindowFlags wanted = windowFlags() | Qt::FramelessWindowHint;
    QWindow* handle = windowHandle();
    // Both the widget's flags and the native window's must already match, since either can lose
    // the hint without the other.
    if (wanted == windowFlags() && (!handle || handle->flags() == wanted))
        return;
    // overrideWindowFlags changes only what the widget remembers, so an existing native window has
    // to be told separately.
    overrideWindowFlags(wanted);
    if (handle)
        handle->setFlags(wanted);
}

// Chooses between three sets of limits. The accepted sharing strip has a fixed height and a free
// width, any other accepted call has only a minimum, and a call not yet accepted, or no call, gets
// one fixed size built around the camera tile.
void CallWindow::updateSizeLimits()
{
    CallEntity* call = currentcall::call();
    const int m16 = gui::style.px16;
    const int m = body_->controlPanelMinimumWidth();
    if (call && call->isAccepted()) {
        if (mode_ == ScreenSharing) {
            const int h = body_->controlPanelHeight();
            setMinimumSize(m + px(120), h);
            setMaximumSize(kMaxSize, h);
        } else {
            setMinimumSize(m, body_->controlPanelMinimumHeight() + m16 + px(260));
            setMaximumSize(kMaxSize, kMaxSize);
        }
        setNormalSize(minimumSize());
        return;
    }
    double ratio = 4.0 / 3.0;
    const QSize frame = body_->localVideoFrameSize();
    // Without a usable frame the 4:3 ratio stays, which also keeps a zero height out of the
    // division.
    if (body_->localHasVideo() && frame.width() > 0 && frame.height() > 0)
        ratio = double(frame.width()) / frame.height();
    // The tile is 2 * m wide. With m = 300 and a 1280x720 frame the height is 600 / 1.78, cut to
    // 337. If m16 is 16 and the panel 60 high, rest is 124 and the window 632x461.
    int v = int(2.0 * m / ratio);
    // A screen lower than the window would hide the bar's buttons: the camera
    // tile gives up the height the screen lacks.
    const int rest = body_->controlPanelHeight() + 4 * m16;
    // The lower bound of 0 covers a screen smaller than the rest alone. In the example above, a
    // screen with 400 available rows leaves the tile 276.
    if (const QScreen* screen = placementScreen())
        v = std::clamp(screen->availableGeometry().height() - rest, 0, v);
    const QSize fixed((m + m16) * 2, rest + v);
    setMinimumSize(fixed);
    setMaximumSize(fixed);
    // The kit centres the window at this size; a stale one would leave the
    // fixed window off centre, grown to the right and down.
    setNormalSize(fixed);
    body_->setLocalVideoBoundingSize(QSize(2 * m, v), true);
}

// The state passed in is not used: both updates ask the current call themselves.
void CallWindow::callStateChanged(CallStates)
{
    updateHeaderFlags();
    updateSizeLimits();
}

void CallWindow::fullScreenChanged()
{
    body_->setOpacity(isFullScreen() ? 0.95 : 0.9);
}

bool CallWindow::isDragArea(const QPoint& point)
{
    return body_->isDragArea(point);
}

void CallWindow::layoutContent(const QRect& rect)
{
    body_->setGeometry(rect);
}

void CallWindow::paintContent(QPainter&, const QRect&) {}

// Tests the mode the window was created with, not whether it fills the screen now. After a true
// result no member may be used, as the window can be gone.
bool CallWindow::leaveFullScreen()
{
    UiFacade* ui = UiFacade::instance();
    if (mode_ != FullScreen || !ui)
        return false;
    ui->setCallGuiMode(InMainWindow);
    return true;
}

// Leaving full screen deletes this window: only the main window's body is
// touched afterwards.
void CallWindow::onChatClicked()
{
    // openMainWindowPanel is static, so the call needs neither this window nor its body.
    if (leaveFullScreen())
        CallWidget::openMainWindowPanel(CallControlPanel::ChatButton);
}

void CallWindow::onParticipantsClicked()
{
    if (leaveFullScreen())
        CallWidget::openMainWindowPanel(CallControlPanel::ParticipantsButton);
}

void CallWindow::onWebViewClicked()
{
    if (leaveFullScreen())
        CallWidget::openMainWindowPanel(CallControlPanel::WebPanelButton);
}

// Moves the event filter to the current native window, which Qt can create late or replace. Does
// nothing if that window is already watched.
void CallWindow::watchNativeWindow()
{
    QWindow* handle = windowHandle();
    if (handle == watched_)
        return;
    if (watched_)
        watched_->removeEventFilter(this);
    watched_ = handle;
    // A drag or an edge cursor belonged to the previous native window and must not carry over.
    resizing_ = false;
    edgeCursor_ = false;
    if (handle)
        handle->installEventFilter(this);
}

Qt::Edges CallWindow::resizeEdgesAt(const QPoint& point) const
{
    if (mode_ == FullScreen || isFullScreen() || !rect().contains(point))
        return {};
    const int band = px(6);
    Qt::Edges edges;
    // Equal limits mean a fixed width, so neither side can be dragged. With a band of 6 and a
    // width of 800, x from 0 to 5 is the left edge and 794 to 799 the right. A corner yields one
    // edge from each block.
    if (minimumWidth() < maximumWidth()) {
        if (point.x() < band)
            edges |= Qt::LeftEdge;
        else if (point.x() >= width() - band)
            edges |= Qt::RightEdge;
    }
    if (minimumHeight() < maximumHeight()) {
        if (point.y() < band)
            edges |= Qt::TopEdge;
        else if (point.y() >= height() - band)
            edges |= Qt::BottomEdge;
    }
    return edges;
}

void CallWindow::updateEdgeCursor(const QPoint& point)
{
    const Qt::Edges edges = resizeEdgesAt(point);
    if (!edges) {
        // The cursor is put back only if an edge shape was set here, so ordinary moves leave the
        // widgets' cursors alone. The native window then takes the cursor of the widget under the
        // point.
        if (edgeCursor_) {
            edgeCursor_ = false;
            const QWidget* under = childAt(point);
            watched_->setCursor((under ? under : this)->cursor());
        }
        return;
    }
    // This shape remains for the top-left and bottom-right corners; the tests below pick out the
    // single sides and the other two corners.
    Qt::CursorShape shape = Qt::SizeFDiagCursor;
    if (!(edges & (Qt::TopEdge | Qt::BottomEdge)))
        shape = Qt::SizeHorCursor;
    else if (!(edges & (Qt::LeftEdge | Qt::RightEdge)))
        shape = Qt::SizeVerCursor;
    else if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge))
        shape = Qt::SizeBDiagCursor;
    edgeCursor_ = true;
    watched_->setCursor(shape);
}

// Returns true to keep an event from the widgets. It uses watched_ without a check, so the caller
// has to make sure that it is set.
bool CallWindow::edgeEvent(QEvent* event)
{
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton)
                return false;
            const Qt::Edges edges = resizeEdgesAt(mouse->position().toPoint());
            if (!edges)
                return false;
            // A double click in the band is swallowed without effect. For a press, the window
            // system is asked to resize first, and the manual drag below starts only if it
            // declines.
            if (event->type() == QEvent::MouseButtonDblClick || watched_->startSystemResize(edges))
                return true;
            resizing_ = true;
            resizeEdges_ = edges;
            resizeStart_ = mouse->globalPosition().toPoint();
            resizeFrom_ = geometry();
            return true;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!resizing_) {
                // With a button held, the move may belong to a drag inside a widget, so the cursor
                // stays as it is. The move is passed on either way.
                if (mouse->buttons() == Qt::NoButton)
                    updateEdgeCursor(mouse->position().toPoint());
                return false;
            }
            // The release was not seen here, so the drag ends at the first move without the left
            // button.
            if (!(mouse->buttons() & Qt::LeftButton)) {
                resizing_ = false;
                return true;
            }
            // The opposite edges stay; the moved ones keep within the limits.
            const QPoint d = mouse->globalPosition().toPoint() - resizeStart_;
            const QSize low = minimumSize();
            const QSize high = maximumSize();
            // Each move is measured from the geometry at the press, not from the last one, so
            // travel beyond a limit does not shift the edge relative to the pointer.
            const QRect from = resizeFrom_;
            QRect to = from;
            // QRect's right is left + width - 1, hence the + 1. For a window from 100 to 599 with
            // widths of 400 to 800 allowed, left may run from -200 to 200; a travel of 150 stops
            // at 200, which leaves a width of 400.
            if (resizeEdges_ & Qt::LeftEdge)
                to.setLeft(std::clamp(from.left() + d.x(), from.right() + 1 - high.width(),
                                      from.right() + 1 - low.width()));
            if (resizeEdges_ & Qt::RightEdge)
                to.setRight(std::clamp(from.right() + d.x(), from.left() + low.width() - 1,
                                       from.left() + high.width() - 1));
            if (resizeEdges_ & Qt::TopEdge)
                to.setTop(std::clamp(from.top() + d.y(), from.bottom() + 1 - high.height(),
                                     from.bottom() + 1 - low.height()));
            if (resizeEdges_ & Qt::BottomEdge)
                to.setBottom(std::clamp(from.bottom() + d.y(), from.top() + low.height() - 1,
                                        from.top() + high.height() - 1));
            setGeometry(to);
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (!resizing_ || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
                return false;
            resizing_ = false;
            return true;
        default:
            return false;
    }
}

bool CallWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The null test guards edgeEvent, which uses the pointer.
    if (watched == watched_ && watched_ && edgeEvent(event))
        return true;
    return RVFloatingWindow::eventFilter(watched, event);
}

void CallWindow::showEvent(QShowEvent* event)
{
    // By the show event the native window exists, so the filter can be installed even if the
    // constructor found none.
    watchNativeWindow();
    RVFloatingWindow::showEvent(event);
    body_->show();
    update();
}

void CallWindow::hideEvent(QHideEvent* event)
{
    RVFloatingWindow::hideEvent(event);
    body_->hide();
    update();
}

void CallWindow::focusInEvent(QFocusEvent* event)
{
    RVFloatingWindow::focusInEvent(event);
    UiFacade* ui = UiFacade::instance();
    // Only in full screen does taking the focus put a visible whiteboard away.
    if (ui && isFullScreen() && ui->isWhiteboardVisible())
        ui->showWhiteboard(false);
}

// Closing does not hang up here. The call's chat is made the active context first; then a
// minimized main window is brought back, or else an accepted or conference call moves into the
// main window. A call still ringing one to one changes no mode.
void CallWindow::closeEvent(QCloseEvent* event)
{
    body_->hide();
    update();
    CallEntity* call = currentcall::call();
    if (call && call->isValid() && base::RVAppManager::instance())
        base::RVAppManager::instance()->activateContext(call->accountId(), call->peerId(), false);
    if (UiFacade* ui = UiFacade::instance()) {
        if (ui->isMainWindowMinimized())
            ui->activateMainWindow();
        else if (call && (call->isAccepted() || call->isConference()))
            ui->setCallGuiMode(InMainWindow);
    }
    event->accept();
}

}  // namespace crv::gui
