/*
 * Lays out, draws, places and times a desktop notification shown in a frameless popup window.
 * setNotification measures the record, sizes the window, renders frame, avatar and text once into
 * picture_, then arms the hide timer and shows the popup; paintEvent copies that picture or lets
 * the base class draw its animation. A click or a button ends in finish(), while a fade that runs
 * out unanswered ends in animationFinished(). Both clear pending_ before they call the owner, so
 * the fade that follows an answer does not add a second result.
 */
#include "gui/windows/notificationpopup.h"

#include "app/core/uifacade.h"
#include "base/history/desktopnotifier.h"
#include "config/globalconfig.h"
#include "gui/core/images.h"
#include "gui/painting/painting.h"
#include "gui/text/richtext.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/iconbutton.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace crv::gui {
namespace {

constexpr int kWidth = 360;
constexpr int kMargin = 8;
constexpr int kAvatarSide = 32;
constexpr int kAvatarLeft = 10;
// 52 before scaling: 10 up to the avatar, its 32, and a gap of 10.
constexpr int kTextLeft = kAvatarLeft + kAvatarSide + 10;
constexpr int kScreenRight = 12;
constexpr int kScreenBottom = 72;

int px(int base)
{
    return scaled(base, gui::style.scale);
}

// One line through the rich-text engine, cut with "..." when too long and
// centred on its line box.
void drawLine(QPainter& painter, const Font& font, const Color& color, const QString& line, int x,
              int y, int width)
{
    RichText text(font, line, TextParseOptions{});
    painter.setPen(color);
    painter.setFont(font->font);
    text.drawElided(painter, x, y, width, 1, Qt::AlignLeft | Qt::AlignVCenter);
}

}  // namespace

// One mutable instance serves all popups. It is read at each timer start and fade, so a change
// applies from the next one on.
NotificationPopup::Timings& NotificationPopup::timings()
{
    static Timings value;
    return value;
}

NotificationPopup::NotificationPopup(DesktopNotifier* owner)
    : RVAnimatedWidget(nullptr),
      owner_(owner),
      closeButton_(new IconButton(this, gui::style.pixmapCopy(icons::kCloseSmall), px(22),
                                  gui::style.white, 0, gui::style.white)),
      acceptButton_(new FlatButton(this, tr("Accept"), gui::style.accent, px(24), px(6),
                                   Font(px(11), 0, 1), true)),
      cancelButton_(new FlatButton(this, tr("Cancel"), Color(222, 90, 74, 255), px(24), px(6),
                                   Font(px(11), 0, 1), true))
{
    // Stays above other windows and takes no focus; no task bar entry.
    setWindowFlags(Qt::Tool | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint |
                   Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    // close() destroys the popup, so a pointer to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Only a starting height: setNotification computes it anew for each record.
    resize(px(kWidth), 2 * px(kMargin) + px(kAvatarSide));

    closeButton_->setHighlight(true, gui::style.accent, 0.85f);
    closeButton_->adjustSize();
    closeButton_->hide();
    acceptButton_->hide();
    cancelButton_->hide();

    hideTimer_.setSingleShot(true);
    // A timeout only starts the fade. pending_ stays true, and the owner hears of it when the fade
    // has ended.
    connect(&hideTimer_, &QTimer::timeout, this, [this] { hideAnimated(timings().fadeMs); });
    connect(closeButton_, &AbstractButton::clicked, this, [this] { finish(PopupClosed); });
    connect(acceptButton_, &AbstractButton::clicked, this, [this] { finish(PopupAccepted); });
    connect(cancelButton_, &AbstractButton::clicked, this, [this] { finish(PopupRejected); });
    // A monitor that goes away while the popup is up would leave it where no
    // one sees it (the window manager does not place it): it goes to the
    // corner of a screen that exists, once the toolkit has moved its windows.
    connect(
        qApp, &QGuiApplication::screenRemoved, this,
        [this] {
            // screenAt() gives null when the popup's centre lies on none of the remaining screens;
            // a popup still in view elsewhere is left alone.
            if (isVisible() && !QGuiApplication::screenAt(geometry().center()))
                placeOnScreen();
        },
        Qt::QueuedConnection);
}

NotificationPopup::~NotificationPopup() = default;

// The order matters: labels are set before the buttons are measured, and the window has its final
// size before paintPicture and placeOnScreen read it.
void NotificationPopup::setNotification(const DesktopNotification& record)
{
    const Font& titleFont = gui::style.fontSemibold13;
    const Font& textFont = gui::style.fontRegular13;
    const Font& thirdFont = gui::style.fontRegular13B;

    // This sum has to agree with the steps of y in paintPicture, which centres the text block by
    // it. A line that is empty adds nothing in either place.
    int textHeight = 0;
    if (!record.title.isEmpty())
        textHeight += px(2) + titleFont->height;
    if (!record.subtitle.isEmpty())
        textHeight += textFont->height + px(2);
    if (!record.text.isEmpty())
        textHeight += thirdFont->height;

    const bool withAccept = !record.acceptLabel.isEmpty();
    const bool withCancel = !record.rejectLabel.isEmpty();
    const bool withButtons = withAccept || withCancel;
    if (withAccept)
        acceptButton_->setText(record.acceptLabel, true, true);
    if (withCancel)
        cancelButton_->setText(record.rejectLabel, true, true);
    // The accept button is measured even if only cancel is shown; both are built with the same
    // height argument.
    const int buttonRow = withButtons ? px(8) + acceptButton_->height() : 0;

    // A fade left from the previous record must not carry on over the new content.
    stopAnimation();
    // Before scaling, text 20 high gives max(32, 20) + 16 = 48, and text 50 high gives 66, plus
    // the button row if there is one.
    resize(px(kWidth), std::max(px(kAvatarSide), textHeight) + 2 * px(kMargin) + buttonRow);
    paintPicture(record, textHeight);

    const int w = width();
    closeButton_->move(w - closeButton_->width() - px(5), px(4));
    // Without accept or cancel there is no cross either; a press anywhere on the popup then ends
    // it.
    closeButton_->setVisible(withButtons);
    acceptButton_->setVisible(withAccept);
    cancelButton_->setVisible(withCancel);
    const int buttonTop = height() - acceptButton_->height() - px(9);
    if (withAccept && withCancel) {
        const int left = (w - acceptButton_->width() - cancelButton_->width() - px(20)) / 2;
        acceptButton_->move(left, buttonTop);
        // right() is the last column inside the button, hence the + 1: an accept button 80 wide at
        // 95 has right() 174, so with an unscaled gap of 10 cancel starts at 185.
        cancelButton_->move(acceptButton_->geometry().right() + 1 + px(10), buttonTop);
    } else if (withAccept) {
        acceptButton_->move((w - acceptButton_->width()) / 2, buttonTop);
    } else if (withCancel) {
        cancelButton_->move((w - cancelButton_->width()) / 2, buttonTop);
    }

    pending_ = true;
    // Stopped even for a persistent record, which starts no timer of its own: the previous
    // record's timer would otherwise hide it.
    hideTimer_.stop();
    if (!record.persistent)
        hideTimer_.start(timings().hideDelayMs);

    placeOnScreen();
    // The previous record may have been caught halfway through its fade.
    setOpacity(1.0f);
    show();
    update();
}

void NotificationPopup::paintPicture(const DesktopNotification& record, int textHeight)
{
    // At the display's ratio, or the popup's text and avatar come out soft.
    const qreal ratio = config::isHiDpi() ? std::max(1.0, qreal(config::devicePixelRatio())) : 1.0;
    // Rounded up so that a fractional last row or column still has a pixel: a height of 49 at
    // ratio 1.25 is 61.25, so the pixmap gets 62.
    picture_ = QPixmap(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    picture_.setDevicePixelRatio(ratio);
    picture_.fill(Qt::transparent);
    QPainter painter(&picture_);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(153, 153, 153));
    // A one-pixel outline reaches one pixel past its rectangle on the right and at the bottom, so
    // the rectangle is shrunk to keep these edges inside the picture.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    const int side = px(kAvatarSide);
    const QRect avatar(px(kAvatarLeft), px(kMargin), side, side);
    if (record.peer) {
        paintPeerAvatar(painter, record.peer, avatar, gui::style.fontBold16, 0,
                        AvatarShape::Ellipse);
    } else {
        // The logo's width is logical; it is scaled in the picture's pixels.
        const RVPixmap* logo = gui::style.pixmap(icons::kLogoMain);
        if (logo && !logo->isNull()) {
            QPixmap scaled =
                logo->pixmap().scaledToWidth(devicePixels(side, ratio), Qt::SmoothTransformation);
            // Tells the painter that these are physical pixels; untagged, the logo would be drawn
            // larger than the avatar square by the ratio.
            scaled.setDevicePixelRatio(ratio);
            painter.drawPixmap(avatar.topLeft(), scaled);
        }
    }

    const int left = px(kTextLeft);
    // Before scaling 360 - (52 + 10) = 298, which leaves 10 free on the right.
    const int textWidth = width() - px(kTextLeft + 10);
    // Text lower than the avatar is centred beside it: 20 against 32 starts at 8 + 6 = 14. Taller
    // text gives a negative difference, which max() turns into a start at the margin.
    int y = px(kMargin) + std::max(0, (side - textHeight) / 2);
    if (!record.title.isEmpty()) {
        drawLine(painter, gui::style.fontSemibold13, gui::style.accent, record.title, left, y,
                 textWidth);
        y += px(2) + gui::style.fontSemibold13->height;
    }
    // The subtitle (a group message's sender) is the second line, the text
    // the third.
    if (!record.subtitle.isEmpty()) {
        drawLine(painter, gui::style.fontRegular13, gui::style.mediaInfoText, record.subtitle, left,
                 y, textWidth);
        y += px(2) + gui::style.fontRegular13->height;
    }
    if (!record.text.isEmpty())
        drawLine(painter, gui::style.fontRegular13B, gui::style.mediaInfoText, record.text, left, y,
                 textWidth);
}

// Prefers the main window's screen unless that window is minimized, then the popup's own screen,
// and the primary one while the popup has no native window yet. Needs the final size of the popup.
void NotificationPopup::placeOnScreen()
{
    QScreen* screen = nullptr;
    UiFacade* facade = UiFacade::instance();
    if (facade->mainWindowHandle() && !facade->isMainWindowMinimized())
        screen = facade->screen();
    if (!screen)
        screen = windowHandle() ? windowHandle()->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        move(0, 0);
        return;
    }
    const QRect area = screen->geometry();
    // On a 1920 by 1080 screen at the origin, a popup of 360 by 48 with unscaled margins lands at
    // 1919 - 360 - 12 = 1547 and 1079 - 48 - 72 = 959.
    move(area.right() - width() - px(kScreenRight), area.bottom() - height() - px(kScreenBottom));
}

// The flag and the timer are settled before the owner is called, since setNotification may run
// inside that call and set both again; resetting them afterwards would undo the new notification's
// state.
void NotificationPopup::finish(int result)
{
    pending_ = false;
    hideTimer_.stop();
    // The fade starts first: the owner may hand over its next notification
    // from the result handler, which replaces the fade.
    hideAnimated(timings().fadeMs);
    if (owner_)
        owner_->onPopupResult(result);
}

void NotificationPopup::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // During a fade started by the timer pending_ is still true, so a press then counts as a
    // click; after an answer it is ignored.
    if (pending_)
        finish(PopupClicked);
}

void NotificationPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (paintAnimation(painter))
        return;
    painter.drawPixmap(0, 0, picture_);
}

void NotificationPopup::animationFinished(int state)
{
    // Hiding with pending_ still set means that nobody answered. The flag is cleared first, so a
    // notification the owner shows from its handler stays pending.
    if (state == Hiding && pending_) {
        pending_ = false;
        if (owner_)
            owner_->onPopupResult(PopupIgnored);
    }
}

}  // namespace crv::gui
