/*
 * Shows, places and frames a secondary top-level window whose content comes from the derived class
 * through layoutContent() and paintContent(). showWindow() picks a screen, centres normalSize_ on
 * the main window or the screen, fits it with keptInside() and applies it through
 * setWindowGeometry(), which also starts a timer for one later check. resizeEvent() feeds windowed
 * sizes back into normalSize_, so fullScreen_ has to be right before the geometry changes. The
 * option bits in flags_ become window hints, and event() and changeEvent() enforce them again when
 * the window system sends a request they exclude.
 */
#include "gui/widgets/floatingwindow.h"

#include "app/core/uifacade.h"
#include "app/platform/system.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QTransform>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace crv::gui {

namespace {

// The wide shadow band of the theme.
constexpr int kShadowBand = 20;

// The header buttons' icon size: 22 px at scale 1.
int headerButtonSize()
{
    // The 0.01 lifts a product that float arithmetic leaves just below a half. At scale 1.25 the
    // sum is 27.51, which rounds to 28.
    return int(std::round(22 * gui::style.scale + 0.01f));
}

}  // namespace

// ---- header

RVFloatingWindowHeader::RVFloatingWindowHeader(QWidget* window, bool closeHidden,
                                               bool closeOnDoubleClick)
    : RVWidget(window), closeHidden_(closeHidden), closeOnDoubleClick_(closeOnDoubleClick)
{
    auto makeButton = [this](unsigned icon) {
        auto* button = new IconButton(this, gui::style.pixmapCopy(icon), headerButtonSize(),
                                      gui::style.windowButton, 0, gui::style.accent);
        button->setHighlight(true, gui::style.windowButtonHover, 0.85f);
        return button;
    };
    closeButton_ = makeButton(icons::kCloseWindow);
    // The button exists even when hidden, so setCloseHidden() can switch it later by visibility
    // alone.
    closeButton_->setVisible(!closeHidden_);
    fullScreenButton_ = makeButton(icons::kFullScreen);
    connect(closeButton_, &IconButton::clicked, this, [this] {
        if (QWidget* w = parentWidget())
            w->close();
    });
    connect(fullScreenButton_, &IconButton::clicked, this, [this] {
        // The exclusive or flips the maximised bit and leaves the other state bits as they are.
        if (QWidget* w = parentWidget())
            w->setWindowState(w->windowState() ^ Qt::WindowMaximized);
    });
    placeButtons();
}

RVFloatingWindowHeader::~RVFloatingWindowHeader() = default;

// Places from the right edge inwards. With a header 400 wide, 22 px buttons and px6 at 6, the
// close button is at 372 and the full-screen button at 344; with the close button hidden, the
// full-screen button moves to 372.
void RVFloatingWindowHeader::placeButtons()
{
    const int y = (height() - closeButton_->height()) / 2;
    int x = width() - headerButtonSize() - gui::style.px6;
    if (!closeHidden_) {
        closeButton_->move(x, y);
        x -= headerButtonSize() + gui::style.px6;
    }
    fullScreenButton_->move(x, y);
}

void RVFloatingWindowHeader::setCloseHidden(bool hidden)
{
    if (hidden == closeHidden_)
        return;
    closeHidden_ = hidden;
    closeButton_->setVisible(!hidden);
    placeButtons();
}

void RVFloatingWindowHeader::setFullScreenHidden(bool hidden)
{
    // No new placement is needed: this is the leftmost button, and the close button's position
    // does not depend on it.
    fullScreenButton_->setVisible(!hidden);
}

bool RVFloatingWindowHeader::isFreeAt(const QPoint& point) const
{
    // childAt() skips hidden children, so the place of a hidden button counts as free. The point
    // is in header coordinates.
    return childAt(point) == nullptr;
}

void RVFloatingWindowHeader::updateWindowState(Qt::WindowStates state)
{
    const unsigned slot = (state & Qt::WindowMaximized) ? icons::kDoubleWindow : icons::kFullScreen;
    fullScreenButton_->setPixmaps(gui::style.pixmapCopy(slot), RVPixmap());
}

void RVFloatingWindowHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), gui::style.windowButtonHover->color);
    const RVPixmap logo = gui::style.pixmapCopy(icons::kLogoTitlebar);
    if (!logo.isNull())
        painter.drawPixmap(
            QRect(gui::style.px8, (height() - logo.height()) / 2, logo.width(), logo.height()),
            logo.pixmap());
}

void RVFloatingWindowHeader::resizeEvent(QResizeEvent* event)
{
    RVWidget::resizeEvent(event);
    placeButtons();
}

void RVFloatingWindowHeader::mouseDoubleClickEvent(QMouseEvent*)
{
    if (closeOnDoubleClick_ && parentWidget())
        parentWidget()->close();
}

// ---- window

RVFloatingWindow::RVFloatingWindow(int flags, Qt::WindowFlags windowType, QWidget* parent)
    : QWidget(parent, windowType),
      flags_(flags),
      normalSize_(int(std::round(400 * gui::style.scale + 0.01f)),
                  int(std::round(400 * gui::style.scale + 0.01f))),
      backgroundColor_(Qt::white)
{
    hide();
    // changeEvent() uses header_ without a null check, so the header must exist before the window
    // can change state.
    header_ = new RVFloatingWindowHeader(this, flags & NoCloseButton, flags & CloseOnDoubleClick);
    header_->setVisible(false);
    // CustomizeWindowHint turns off the default title bar hints, so the buttons wanted have to be
    // added one by one.
    Qt::WindowFlags windowFlags = Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (!(flags & NoMinMaxButtons))
        windowFlags |= Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
    if (!(flags & NoCloseButton))
        windowFlags |= Qt::WindowCloseButtonHint;
    setWindowFlags(windowFlags | windowType);
    // Creates the native window before the first show, so that windowHandle() can be given a
    // screen and asked for its frame margins. It comes after the flags so that it is created with
    // them.
    createWinId();
    buildShadow();
    // The monitor under the window went away: the toolkit gives it another
    // screen but may leave it where no one sees it. It comes back inside that
    // screen, or over all of it in full screen.
    connect(
        qGuiApp, &QGuiApplication::screenRemoved, this,
        [this] {
            // The connection is queued, so this runs from the event loop after the signal has been
            // delivered. A hidden window needs no rescue, as showWindow() places it afresh.
            QScreen* screen = windowHandle() ? windowHandle()->screen() : nullptr;
            if (!isVisible() || !screen)
                return;
            // In windowed mode the centre decides: a window that merely hangs over a screen edge
            // stays where it is.
            if (fullScreen_)
                setWindowGeometry(screen->geometry());
            else if (!QGuiApplication::screenAt(geometry().center()))
                setWindowGeometry(keptInside(geometry(), screen));
        },
        Qt::QueuedConnection);
}

RVFloatingWindow::~RVFloatingWindow() = default;

void RVFloatingWindow::setFlags(int flags)
{
    flags_ = flags;
    header_->setVisible(false);
    header_->setCloseOnDoubleClick(flags & CloseOnDoubleClick);
    header_->setCloseHidden(flags & NoCloseButton);
    Qt::WindowFlags current = windowFlags();
    const bool hasClose = current & Qt::WindowCloseButtonHint;
    if ((flags & NoCloseButton) && hasClose)
        changeWindowFlags(current & ~Qt::WindowCloseButtonHint);
    else if (!(flags & NoCloseButton) && !hasClose)
        changeWindowFlags(current | Qt::WindowCloseButtonHint);
    // Read again because the close hint may just have changed; with the earlier value the next
    // call would undo that change.
    current = windowFlags();
    const Qt::WindowFlags minMax = Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
    if ((flags & NoMinMaxButtons) && (current & minMax))
        changeWindowFlags(current & ~minMax);
    else if (!(flags & NoMinMaxButtons) && !(current & minMax))
        changeWindowFlags(current | minMax);
}

// setWindowFlags hides a shown window until it is shown again; a shown
// window gets the new hints on its native window instead and stays up.
void RVFloatingWindow::changeWindowFlags(Qt::WindowFlags windowFlags)
{
    QWindow* handle = windowHandle();
    if (!isVisible() || !handle) {
        setWindowFlags(windowFlags);
        return;
    }
    // This updates the widget's own record without touching the native window. Both calls are
    // needed, or windowFlags() and the title bar would disagree.
    overrideWindowFlags(windowFlags);
    handle->setFlags(windowFlags);
}

void RVFloatingWindow::showWindow(bool fullScreen)
{
    // Already up in the wanted mode, the window is just raised, so a place the user gave it is
    // kept.
    if (fullScreen == fullScreen_ && isVisible()) {
        raise();
        return;
    }
    QScreen* screen = placementScreen();
    if (!screen)
        return;
    UiFacade* facade = UiFacade::instance();
    const bool mainShown = facade && !facade->isMainWindowMinimized();
    QWindow* mainWindow = facade ? facade->mainWindowHandle() : nullptr;
    const QRect around = mainWindow && mainShown ? mainWindow->geometry() : screen->geometry();
    // QRect::right() is left + width - 1: a main window at x 100 and 800 wide gives (100 + 899) /
    // 2 = 499.
    const QPoint centre((around.left() + around.right()) / 2, (around.top() + around.bottom()) / 2);

    const bool wasFullScreen = fullScreen_;
    // Set before the geometry changes, because resizeEvent() checks it: otherwise the full-screen
    // size would be stored as normalSize_.
    fullScreen_ = fullScreen;
    if (windowHandle() && windowHandle()->screen() != screen)
        windowHandle()->setScreen(screen);
    hide();
    if (fullScreen) {
        showFullScreen();
        setWindowGeometry(screen->geometry());
    } else {
        // Leaving full screen: the normal state, or show() keeps it.
        if (windowState() & Qt::WindowFullScreen)
            setWindowState(windowState() & ~Qt::WindowFullScreen);
        setWindowGeometry(keptInside(
            QRect(centre.x() - normalSize_.width() / 2, centre.y() - normalSize_.height() / 2,
                  normalSize_.width(), normalSize_.height()),
            screen));
    }
    // The hook runs after the new geometry has been requested, and isFullScreen() already gives
    // the new mode. Showing the window again in the same mode does not call it.
    if (wasFullScreen != fullScreen_)
        fullScreenChanged();
    show();
    system::makeOverlayWindow(this, true);
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

QScreen* RVFloatingWindow::placementScreen() const
{
    UiFacade* facade = UiFacade::instance();
    QScreen* screen = facade && !facade->isMainWindowMinimized() ? facade->screen() : nullptr;
    // Reached without a facade, with a minimised main window, or when the facade has no screen.
    // The result can still be null if there is no primary screen, which is why showWindow() checks
    // it.
    if (!screen)
        screen = windowHandle() && windowHandle()->screen() ? windowHandle()->screen()
                                                            : QGuiApplication::primaryScreen();
    return screen;
}

// Centred over a main window near an edge, or larger than a small screen, the
// window would reach past the screen's free area with its controls: it is
// moved in and shrunk to the room its frame leaves.
QRect RVFloatingWindow::keptInside(const QRect& rect, const QScreen* screen) const
{
    // The rectangle is the client area, without the title bar and borders, so the frame's margins
    // are taken off the free area first.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QRect room = screen->availableGeometry().marginsRemoved(frame);
    if (room.isEmpty() || room.contains(rect))
        return rect;
    // Shrinking first keeps the upper bound of each clamp at or above the lower one, as std::clamp
    // requires. In a room from x 0 to 1919, a 400 wide window at 1700 moves to 1920 - 400 = 1520.
    const QSize size = rect.size().boundedTo(room.size());
    return QRect(QPoint(std::clamp(rect.x(), room.left(), room.right() + 1 - size.width()),
                        std::clamp(rect.y(), room.top(), room.bottom() + 1 - size.height())),
                 size);
}

void RVFloatingWindow::setWindowGeometry(const QRect& rect)
{
    // An unchanged geometry starts no timer and leaves requestedGeometry_ alone.
    if (geometry() == rect)
        return;
    setGeometry(rect);
    requestedGeometry_ = rect;
    // With this as context, the timer is dropped if the window is destroyed first. After several
    // quick calls, each timer compares with the latest request.
    QTimer::singleShot(geometryRetryMs_, this, [this] { retryGeometry(); });
}

void RVFloatingWindow::retryGeometry()
{
    ++geometryChecks_;
    if (geometry() == requestedGeometry_)
        return;
    ++geometryRetries_;
    // Calls setGeometry() directly, not setWindowGeometry(), so no further check is scheduled and
    // the window does not keep contending with a window system that insists.
    setGeometry(requestedGeometry_);
}

void RVFloatingWindow::setBackgroundColor(const Color& color)
{
    backgroundColor_ = color;
    update();
}

bool RVFloatingWindow::isDragArea(const QPoint&)
{
    // By default the whole window can be dragged; an override can exclude its controls. The point
    // is in window coordinates.
    return true;
}

void RVFloatingWindow::fullScreenChanged() {}

// A left press where isDragArea allows it moves the window: through the
// window system where it can, else by the mouse's travel.
void RVFloatingWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isDragArea(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    QWindow* handle = windowHandle();
    // Once the window system has taken over the move, dragging_ stays false and mouseMoveEvent()
    // does not move the window as well.
    if (handle && handle->startSystemMove())
        return;
    dragging_ = true;
    // pos() includes the frame, as move() expects. A press at (500, 300) on a window at (400, 250)
    // stores (100, 50); with the mouse at (520, 310) the window goes to (420, 260).
    dragOffset_ = event->globalPosition().toPoint() - pos();
}

void RVFloatingWindow::mouseMoveEvent(QMouseEvent* event)
{
    // A move without the left button held means the release was missed, so the drag ends here too.
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) {
        dragging_ = false;
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    move(event->globalPosition().toPoint() - dragOffset_);
}

void RVFloatingWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}

void RVFloatingWindow::buildShadow()
{
    const RVPixmap* source = gui::style.pixmap(icons::kShadow20);
    // Without the theme image the eight pixmaps stay null, and paintFrame() draws no shadow.
    if (!source || source->isNull())
        return;
    QImage image = source->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            // Clears the denser part of the shadow: a pixel with alpha 95 stays, one with 96
            // becomes fully transparent.
            if (qAlpha(image.pixel(x, y)) >= 96)
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
        }
    }
    const QPixmap c = QPixmap::fromImage(image);
    const int s = kShadowBand;
    // Entries 0 to 3 are the corners, clockwise from the top left, each 40 by 40. Entries 4 to 7
    // are the edge tiles, clockwise from the top, each 20 by 20.
    shadow_[0] = c.scaled(2 * s, 2 * s, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    shadow_[4] = c.copy(c.width() - 1, 0, 10, 20)
                     .scaled(s, s, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    for (int i = 1; i < 4; ++i) {
        const QTransform turn = QTransform().rotate(90);
        // Each piece is the previous one turned by 90 degrees, so the first corner and the first
        // edge must be ready before the loop.
        shadow_[i] = shadow_[i - 1].transformed(turn);
        shadow_[4 + i] = shadow_[4 + i - 1].transformed(turn);
    }
}

void RVFloatingWindow::paintFrame(QPainter& painter)
{
    const int w = width();
    const int h = height();
    const int s = kShadowBand;
    painter.setOpacity(shadowOpacity_);
    painter.drawPixmap(0, 0, shadow_[0]);
    // The edges fill the gap between the corners. At 400 by 300 the top strip starts at x 40 and
    // is 320 wide, and the side strips are 220 high.
    painter.drawTiledPixmap(QRect(2 * s, 0, w - 4 * s, s), shadow_[4]);
    painter.drawPixmap(w - 2 * s, 0, shadow_[1]);
    painter.drawTiledPixmap(QRect(w - s, 2 * s, s, h - 4 * s), shadow_[5]);
    painter.drawPixmap(w - 2 * s, h - 2 * s, shadow_[2]);
    painter.drawTiledPixmap(QRect(2 * s, h - s, w - 4 * s, s), shadow_[6]);
    painter.drawPixmap(0, h - 2 * s, shadow_[3]);
    painter.drawTiledPixmap(QRect(0, 2 * s, s, h - 4 * s), shadow_[7]);
    // Back to full opacity, or the background would be drawn as faint as the shadow.
    painter.setOpacity(1.0);
    // A null or transparent colour leaves the middle unpainted. Otherwise the background is inset
    // by the shadow band: 360 by 260 in a window of 400 by 300.
    if (!backgroundColor_.isNull() && backgroundColor_->color != QColor(Qt::transparent)) {
        painter.setPen(Qt::transparent);
        painter.setBrush(backgroundColor_->brush);
        painter.drawRoundedRect(QRect(s, s, w - 2 * s, h - 2 * s), gui::style.px5, gui::style.px5,
                                Qt::AbsoluteSize);
    }
}

void RVFloatingWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutContent(QRect(0, 0, width(), height()));
    // A size the user drags the window to is remembered as well, and showWindow() uses it next
    // time.
    if (!fullScreen_)
        normalSize_ = size();
}

void RVFloatingWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintContent(painter, QRect(0, 0, width(), height()));
}

// Some window managers (openbox) keep their close, minimise and maximise
// buttons whatever the hints say; what they send for a button the flags
// leave out is refused here.
bool RVFloatingWindow::event(QEvent* event)
{
    // A spontaneous event comes from the window system. Returning true marks it as handled, so
    // QWidget does not get to close the window.
    if (event->type() == QEvent::Close && event->spontaneous() && (flags_ & NoCloseButton)) {
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void RVFloatingWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    header_->updateWindowState(windowState());
    const Qt::WindowStates minMax = Qt::WindowMinimized | Qt::WindowMaximized;
    if (event->spontaneous() && (flags_ & NoMinMaxButtons) && (windowState() & minMax)) {
        // The zero timer lets the current state change finish before it is reversed. The state is
        // tested again because it may have changed by then.
        QTimer::singleShot(0, this, [this, minMax] {
            if (windowState() & minMax)
                setWindowState(windowState() & ~minMax);
        });
    }
}

bool RVFloatingWindow::nativeEvent(const QByteArray&, void*, qintptr*)
{
    // False leaves the native message to the toolkit's normal handling.
    return false;
}

}  // namespace crv::gui
