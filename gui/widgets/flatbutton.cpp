/*
 * Sizes, colours and paints a filled button. Setters store a value, then resize, repaint or work
 * out the text colour again. A state change arrives in stateChanged(), which derives a target fill
 * from the background in use and hands it to animation_; the animation's callback calls update(),
 * and paintEvent() reads the running colour back. The target depends on lightStyle_, so
 * updateTextColor() has to run before it is chosen.
 */
#include "gui/widgets/flatbutton.h"

#include "gui/theme/style.h"

#include <QFontMetrics>
#include <QPainter>

namespace crv::gui {

FlatButton::FlatButton(QWidget* parent, const QString& text, const Color& background, int paddingX,
                       int paddingY, const Font& font, bool uppercase)
    : AbstractButton(parent),
      background_(background),
      uncheckedBackground_(background),
      animation_([this] { update(); }),
      paddingX_(paddingX),
      paddingY_(paddingY),
      font_(font),
      radius_(gui::style.common.radius)
{
    Q_ASSERT(!background.isNull());
    Q_ASSERT(!font.isNull());
    // This resizes through updateSize(), which reads the font and paddings, so they must be
    // initialised by now. An empty text equals the initial text_ and returns early without a
    // resize.
    setText(text, true, uppercase);
    updateTextColor();
    animation_.setColor(background_);
}

FlatButton::~FlatButton() = default;

int FlatButton::textAdvance() const
{
    if (text_.isEmpty() || font_.isNull())
        return 0;
    return font_->metrics.horizontalAdvance(text_);
}

void FlatButton::setText(const QString& text, bool resize, bool uppercase)
{
    // The stored text is the one after upper-casing: "ok" with uppercase set does not match a
    // stored "OK" and is sized again.
    if (text == text_)
        return;
    text_ = uppercase ? text.toUpper() : text;
    if (resize)
        updateSize();
    else
        update();
}

void FlatButton::setIcon(const RVPixmap& icon)
{
    icon_ = icon;
    updateSize();
    update();
}

// The height comes from font and padding alone; an icon adds to the width. With a text advance of
// 60, padding of 12, a 16 wide icon and px6 at 6, the width is 60 + 24 + 16 + 6 = 106.
void FlatButton::updateSize()
{
    int w = textAdvance() + 2 * paddingX_;
    if (!icon_.isNull()) {
        w += icon_.width();
        if (!text_.isEmpty())
            w += gui::style.px6;
    }
    const int h = (font_.isNull() ? 0 : font_->height) + 2 * paddingY_;
    resize(w, h);
    update();
}

void FlatButton::resizeAtLeast(int width, int height)
{
    resize(qMax(width, textAdvance() + gui::style.px10),
           qMax(height, font_.isNull() ? 0 : font_->height));
    update();
}

void FlatButton::setBackgroundColors(const Color& background, const Color& uncheckedBackground)
{
    background_ = background;
    uncheckedBackground_ = uncheckedBackground;
    // Passing the current state as the old one leaves no changed bits, so stateChanged() works out
    // just the fill; the text colour must be updated here.
    updateTextColor();
    stateChanged(state());
}

void FlatButton::setTextColor(const Color& color)
{
    // Holds until updateTextColor() next runs, for example when a checkable button is toggled.
    textColor_ = color;
    update();
}

void FlatButton::setLightBackgroundTextColor(const Color& color)
{
    lightBackgroundTextColor_ = color;
    updateTextColor();
}

void FlatButton::setLightStyle(bool light)
{
    lightStyle_ = light;
    updateTextColor();
    update();
}

void FlatButton::setBorderColor(const Color& color)
{
    borderColor_ = color;
    update();
}

void FlatButton::setTextCentered(bool centered)
{
    textCentered_ = centered;
    update();
}

void FlatButton::setSquareCorners(int corners)
{
    squareCorners_ = corners;
    update();
}

void FlatButton::setRadius(int radius)
{
    radius_ = radius;
    update();
}

void FlatButton::setHoverFactor(int factor)
{
    // stateChanged() reads the factor when it picks the hover fill, so a new value shows after the
    // next state change.
    hoverLighten_ = factor;
    update();
}

const Color& FlatButton::backgroundInUse() const
{
    if (isCheckable() && !isChecked() && !uncheckedBackground_.isNull())
        return uncheckedBackground_;
    return background_;
}

void FlatButton::updateTextColor()
{
    const Color& in = backgroundInUse();
    const int lightness = in.isNull() ? 0 : in->color.lightness();
    // A lightness of 150 still gets white text, 151 does not. A null background counts as 0, so it
    // gets white too.
    if (lightness > 150) {
        textColor_ = lightBackgroundTextColor_.isNull() ? gui::style.controlAccent
                                                        : lightBackgroundTextColor_;
        lightStyle_ = true;
    } else {
        textColor_ = gui::style.white;
    }
    update();
}

void FlatButton::stateChanged(int oldState)
{
    if (isCheckable() && ((oldState ^ state()) & Checked))
        updateTextColor();
    const Color& base = backgroundInUse();
    Color target;
    if (isActive()) {
        if (isHovered())
            target = lightStyle_ ? base.darker(hoverDarken_) : base.lighter(hoverLighten_);
        else
            target = base;
    } else {
        target = lightStyle_ ? base : base.lighter(150);
    }
    // Starting from the colour now on screen lets an interrupted fade continue without a jump. A
    // hidden button takes the target at once.
    if (isVisible())
        animation_.start(Color(animation_.color()), target, 150);
    else
        animation_.setColor(target);
}

void FlatButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor fill = animation_.color();
    // Opacity replaces the alpha of the fill alone: 0.5 gives 128. Border and text keep theirs.
    if (opacity_ < 1.0f)
        fill.setAlpha(qRound(opacity_ * 255.0f));
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setBrush(fill);
    p.setPen(borderColor_.isNull() ? QPen(QColor(0, 0, 0, 0)) : QPen(borderColor_));
    p.drawRoundedRect(QRectF(0, 0, width(), height()), radius_, radius_);
    // Paints over the rounded corners on one side: at width 100 and radius 4 the rectangle spans x
    // 96 to 99.
    if (squareCorners_ & SquareRight)
        p.drawRect(QRect(QPoint(width() - radius_, 0), QPoint(width() - 1, height() - 1)));
    if (squareCorners_ & SquareLeft)
        p.drawRect(QRect(QPoint(0, 0), QPoint(radius_ - 1, height() - 1)));

    p.setPen(static_cast<const QPen&>(textColor_));
    if (!font_.isNull())
        p.setFont(font_->font);
    QRect textRect;
    const int shift = isPressed() ? gui::style.px1 : 0;
    if (icon_.isNull()) {
        textRect = QRect(QPoint(textCentered_ ? 0 : gui::style.px16, 0),
                         QPoint(width() - 1, height() - 1));
    } else {
        const int advance = textAdvance();
        const int textPart = text_.isEmpty() ? 0 : gui::style.px6 + advance;
        // Centres icon and text as one block: width 100, icon 16 and a text part of 46 give 50 -
        // 31 = 19.
        const int iconX =
            textCentered_ ? width() / 2 - (icon_.width() + textPart) / 2 : gui::style.px16;
        const int iconY = (height() - 1) / 2 - icon_.height() / 2 + shift;
        p.drawPixmap(QRect(iconX, iconY, icon_.width(), icon_.height()), icon_.pixmap());
        const int x = iconX + icon_.width() + gui::style.px8;
        textRect = QRect(QPoint(x, 0), QPoint(x + advance - 1, height() - 1));
    }
    textRect.adjust(0, shift, 0, shift);
    if (!text_.isEmpty())
        p.drawText(textRect,
                   textCentered_ ? (Qt::AlignHCenter | Qt::AlignVCenter)
                                 : (Qt::AlignLeft | Qt::AlignVCenter),
                   text_);
}

}  // namespace crv::gui
