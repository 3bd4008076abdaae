/*
 * Draws the title strip by hand and turns mouse input on it into window actions. The constructor
 * makes the buttons and connects them; the resize handler lays out the logo and the layout button,
 * and the logo's rectangle it stores serves both painting and hit tests. Pointer moves over the
 * logo start an animated value whose updates repaint the strip. The window tells the bar of its
 * layout mode and state through the two setters, which change icons and visibility and leave the
 * window as it is.
 */
#include "gui/windows/titlebar.h"

#include "app/core/uifacade.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTransform>

namespace crv::gui {

namespace {

constexpr qint64 kSpinMs = 800;
// The animated value counts quarter turns, and painting takes it modulo 4, so a value of 5 draws
// the logo turned by 90 degrees.
constexpr short kSpinQuarterTurns = 7;

}  // namespace

TitleBar::TitleBar(QWidget* window)
    : RVWidget(window),
      window_(window),
      rotation_(
          easeLinear, [this] { update(); }, 0),
      minimizeButton_(makeButton(icons::kMinimizeWindow)),
      layoutButton_(makeButton(icons::kCompactMode)),
      maximizeButton_(makeButton(icons::kFullScreen)),
      closeButton_(makeButton(icons::kCloseWindow))
{
    // Without tracking, Qt sends moves only while a button is held, and hovering could not start
    // the spin.
    setMouseTracking(true);
    minimizeButton_->hide();
    maximizeButton_->hide();
    closeButton_->hide();

    connect(minimizeButton_, &AbstractButton::clicked, this, &TitleBar::onMinimized);
    connect(maximizeButton_, &AbstractButton::clicked, this, &TitleBar::onMaximized);
    connect(closeButton_, &AbstractButton::clicked, this, &TitleBar::onClose);
    // The window is reached by its slot's name, so the bar needs no more of
    // it than a widget.
    if (window_ && window_->metaObject()->indexOfSlot("changeLayoutMode()") >= 0)
        connect(layoutButton_, SIGNAL(clicked()), window_, SLOT(changeLayoutMode()));
}

TitleBar::~TitleBar() = default;

IconButton* TitleBar::makeButton(unsigned icon)
{
    const Color& light = gui::style.windowButton;
    auto* button = new IconButton(this, gui::style.pixmapCopy(icon), gui::style.titleBar.buttonSize,
                                  light, 0, light.lighter(150));
    button->setHighlight(true, gui::style.accent, 0.85f);
    return button;
}

void TitleBar::setLayoutMode(int mode)
{
    layoutButton_->setPixmaps(
        gui::style.pixmapCopy(mode == 1 ? icons::kCompactMode2 : icons::kCompactMode), RVPixmap());
}

void TitleBar::onWindowStateChanged(Qt::WindowStates state)
{
    const bool maximized = state.testFlag(Qt::WindowMaximized);
    layoutButton_->setVisible(!maximized);
    maximizeButton_->setPixmaps(
        gui::style.pixmapCopy(maximized ? icons::kDoubleWindow : icons::kFullScreen), RVPixmap());
}

// The point is in the bar's own coordinates. childAt() passes over hidden children, so the place
// of a hidden button counts as free.
bool TitleBar::isFreeArea(const QPoint& point) const
{
    return !childAt(point) && !logoRect_.contains(point);
}

void TitleBar::onMinimized()
{
    if (window_)
        window_->showMinimized();
}

void TitleBar::onMaximized()
{
    if (!window_)
        return;
    if (window_->isMaximized())
        window_->showNormal();
    else
        window_->showMaximized();
}

void TitleBar::onClose()
{
    if (window_)
        window_->close();
}

void TitleBar::mousePressEvent(QMouseEvent* event)
{
    if (logoRect_.contains(event->position().toPoint()))
        logoPressed_ = true;
}

void TitleBar::mouseReleaseEvent(QMouseEvent* event)
{
    // Worked out before the flag is cleared: a click needs both press and release on the logo, so
    // dragging onto it or off it opens nothing.
    const bool open = logoPressed_ && logoRect_.contains(event->position().toPoint());
    logoPressed_ = false;
    if (open)
        UiFacade::instance()->showAboutDialog(false);
}

void TitleBar::mouseMoveEvent(QMouseEvent* event)
{
    // Moves during a running spin do not restart it, else the logo would hang near its first
    // position while the pointer moves.
    if (logoRect_.contains(event->position().toPoint()) && rotation_.isFinished())
        rotation_.start(0, kSpinQuarterTurns, kSpinMs, true);
    // An ignored move goes on to the parent widget, so the window also sees the pointer while it
    // is over the bar.
    event->ignore();
    update();
}

void TitleBar::leaveEvent(QEvent*)
{
    rotation_.setValue(0);
    update();
}

void TitleBar::resizeEvent(QResizeEvent*)
{
    const RVPixmap logo = gui::style.pixmapCopy(icons::kLogoTitlebar);
    const int left = gui::style.px8;
    // Centred vertically: a logo 16 high in a bar 32 high starts at 8. Before the first resize the
    // rectangle is empty and holds no point.
    logoRect_ = QRect(left, (height() - logo.height()) / 2, logo.width(), logo.height());
    const int size = gui::style.titleBar.buttonSize;
    layoutButton_->move(width() - size - gui::style.px6, (height() - layoutButton_->height()) / 2);
}

void TitleBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), gui::style.accent->color);

    const Font& font = gui::style.fontRegular10;
    p.setFont(font->font);
    p.setPen(gui::style.windowButton->color);
    // QRect::right() is the last column inside, hence the 1: a logo at 8 with width 20 ends at 27,
    // and with px8 at 8 the text starts at 36.
    const int textLeft = logoRect_.right() + 1 + gui::style.px8;
    p.drawText(QRect(textLeft, 0, qMax(0, width() - textLeft), height()),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Brivola").toUpper());

    const RVPixmap* logo = gui::style.pixmap(icons::kLogoTitlebar);
    if (!logo || logo->isNull())
        return;
    const int turns = rotation_.value() % 4;
    if (turns == 0) {
        p.drawPixmap(logoRect_.topLeft(), logo->pixmap());
        return;
    }
    QTransform rotation;
    rotation.rotate(90.0 * turns);
    QPixmap rotated = logo->pixmap().transformed(rotation);
    // The turned copy takes over the pixel ratio, so that it is drawn at the same logical size as
    // the upright logo on a high-density screen.
    rotated.setDevicePixelRatio(logo->pixmap().devicePixelRatio());
    p.drawPixmap(logoRect_.topLeft(), rotated);
}

}  // namespace crv::gui
