/*
 * Draws a checkbox and a radio button with animated colours, and keeps a group of buttons
 * exclusive. In both controls stateChanged() picks a colour from the button's state and moves the
 * animation towards it; each animation step calls update(), and paintEvent() draws with the colour
 * reached so far. ButtonsGroup listens to the toggled signals of its buttons and keeps the
 * selected one in current_. Its own corrections are made with signals blocked, so they do not come
 * back to it as new toggles.
 */
#include "gui/widgets/checkbox.h"

#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"

#include <QPainter>

namespace crv::gui {

namespace {

constexpr qint64 kColorMs = 150;

// The colour the state asks for.
Color targetColor(const AbstractButton& button, const Color& off, const Color& on)
{
    // The order decides. An inactive or disabled button looks the same checked or not, and a press
    // outranks hovering.
    if (!(button.state() & AbstractButton::Active) || !button.isEnabled())
        return off.lighter(120);
    if (button.isPressed())
        return gui::style.controlAccent.lighter(120);
    // Hovering an unchecked button already shows the checked colour; a checked one gets a lighter
    // shade, so that it still reacts.
    if (button.isHovered())
        return button.isChecked() ? on.lighter(120) : on;
    return button.isChecked() ? on : off;
}

void moveColor(AnimatedColor& animation, const AbstractButton& button, const Color& target)
{
    // Starting from the colour now on screen lets a change in mid-animation go on without a jump.
    // A hidden button takes the target at once, so no old transition plays when it is shown.
    if (button.isVisible())
        animation.start(Color(animation.color()), target, kColorMs);
    else
        animation.setColor(target);
}

int textAdvance(const Font& font, const QString& text)
{
    return font.isNull() ? 0 : font->metrics.horizontalAdvance(text);
}

int fontHeight(const Font& font)
{
    return font.isNull() ? 0 : font->height;
}

}  // namespace

Checkbox::Checkbox(QWidget* parent, const QString& text, const Font& font, int boxSize)
    : AbstractButton(parent),
      boxSize_(boxSize),
      text_(text),
      font_(font),
      offColor_(gui::style.controlIcon),
      onColor_(gui::style.controlAccent),
      animation_([this] { update(); })
{
    animation_.setColor(offColor_);
    setCheckable(true);
    // Needs text_ and font_ to be set, as it sizes the widget from sizeHint().
    adjustSize();
}

Checkbox::~Checkbox() = default;

void Checkbox::setVertical(bool vertical)
{
    vertical_ = vertical;
    adjustSize();
}

void Checkbox::setMaxWidth(int width)
{
    // The base call goes first because sizeHint() cuts the width at maximumWidth().
    AbstractButton::setMaxWidth(width);
    adjustSize();
}

QSize Checkbox::sizeHint() const
{
    const int s = gui::style.common.checkboxSize;
    const int advance = textAdvance(font_, text_);
    int width = 0;
    int height = 0;
    if (vertical_) {
        // Stacked layout: as wide as the wider of box and text, with the text height and a px4 gap
        // added only if there is text.
        width = qMax(2 * gui::style.px2 + s, advance);
        height = 2 * gui::style.px1 + s;
        if (!text_.isEmpty())
            height += fontHeight(font_) + gui::style.px4;
    } else {
        // Side by side the widths add up: a box of 18, text of 60, px2 at 2 and px16 at 16 give
        // 96.
        width = text_.isEmpty() ? 0 : s + gui::style.px2 + gui::style.px16 + advance;
        height = qMax(2 * gui::style.px1 + s, fontHeight(font_));
    }
    return QSize(qMin(width, maximumWidth()), height);
}

void Checkbox::stateChanged(int)
{
    // The argument is not needed, since the target is worked out from the button's current flags.
    moveColor(animation_, *this, targetColor(*this, offColor_, onColor_));
}

void Checkbox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int b = boxSize_;
    const int x = gui::style.px2;
    const int y = vertical_ ? gui::style.px2 : (height() - b) / 2;
    const QColor c = animation_.color();
    p.setPen(QPen(QBrush(c), 1.5 * gui::style.scale, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // A default QBrush paints nothing, so an unchecked box is only an outline. A checked one is
    // filled, and stays recognisable if the mark's pixmap is missing.
    p.setBrush(isChecked() ? QBrush(c) : QBrush());
    p.drawRoundedRect(QRectF(x, y, b, b), gui::style.scale, gui::style.scale);
    if (isChecked()) {
        if (const RVPixmap* mark = gui::style.pixmap(icons::kCheckboxMark); mark && !mark->isNull())
            p.drawPixmap(QRect(x + (b - mark->width()) / 2, y + (b - mark->height()) / 2,
                               mark->width(), mark->height()),
                         mark->pixmap());
    }
    // The font test also guards font_-> below. textAdvance() and fontHeight() count a null font as
    // 0, so no space was reserved for the text either.
    if (text_.isEmpty() || font_.isNull())
        return;
    p.setPen(gui::style.controlText->color);
    p.setFont(font_->font);
    if (vertical_)
        p.drawText(rect(), Qt::AlignHCenter | Qt::AlignBottom, text_);
    else
        p.drawText(QRect(QPoint(gui::style.px2 + b + gui::style.px10, 0),
                         QPoint(width() - 1, height() - 1)),
                   Qt::AlignLeft | Qt::AlignVCenter, text_);
}

RadioButton::RadioButton(QWidget* parent, int id, const QString& text, const Font& font)
    : AbstractButton(parent),
      font_(font),
      id_(id),
      text_(text),
      offColor_(gui::style.controlIcon),
      onColor_(gui::style.controlAccent),
      animation_([this] { update(); })
{
    animation_.setColor(offColor_);
    setCheckable(true);
    const int d = gui::style.common.radioButtonSize;
    resize(d + gui::style.px2 + gui::style.px16 + textAdvance(font_, text_),
           qMax(gui::style.px2 + d, fontHeight(font_)));
}

RadioButton::~RadioButton() = default;

void RadioButton::setOnColor(const Color& color)
{
    onColor_ = color;
    update();
}

void RadioButton::stateChanged(int)
{
    moveColor(animation_, *this, targetColor(*this, offColor_, onColor_));
}

void RadioButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int d = gui::style.common.radioButtonSize;
    const int y = (height() - d) / 2;
    // Inclusive corners, hence the - 1: with d at 20 and px2 at 2 it runs from 2 to 21, which is
    // 20 pixels.
    const QRect circle(QPoint(gui::style.px2, y), QPoint(gui::style.px2 + d - 1, y + d - 1));
    const QColor c = animation_.color();
    p.setPen(QPen(QBrush(c), 2 * gui::style.scale, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    if (!isChecked()) {
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle);
    } else {
        p.setBrush(c);
        p.drawEllipse(circle);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 255));
        const int inset = gui::style.px5;
        // The white disc over the coloured one leaves a thick ring: a circle of 20 with an inset
        // of 5 keeps a white centre of 10.
        p.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
    }
    if (text_.isEmpty() || font_.isNull())
        return;
    p.setPen(gui::style.controlText->color);
    p.setFont(font_->font);
    p.drawText(
        QRect(QPoint(gui::style.px2 + d + gui::style.px10, 0), QPoint(width() - 1, height() - 1)),
        Qt::AlignLeft | Qt::AlignVCenter, text_);
}

ButtonsGroup::ButtonsGroup(QObject* parent) : QObject(parent) {}

ButtonsGroup::~ButtonsGroup() = default;

void ButtonsGroup::setCheckedSilently(AbstractButton* button, bool checked)
{
    // Restores the earlier blocking state instead of just unblocking, so a block set by the caller
    // survives. While blocked, other listeners of the button miss the change too.
    const bool blocked = button->blockSignals(true);
    button->setChecked(checked);
    button->blockSignals(blocked);
}

void ButtonsGroup::addButton(AbstractButton* button)
{
    // A second connect for the same button would run onButtonToggled() twice per toggle.
    if (!button || buttons_.contains(button))
        return;
    // The checked button added last wins. This happens without a buttonToggled signal.
    if (button->isChecked()) {
        if (current_ && current_ != button)
            setCheckedSilently(current_, false);
        current_ = button;
    }
    buttons_.insert(button);
    connect(button, &AbstractButton::toggled, this, &ButtonsGroup::onButtonToggled);
}

void ButtonsGroup::onButtonToggled(bool checked)
{
    // The button is known only through sender(), so this has to be reached by a signal; otherwise
    // it does nothing.
    auto* sender = qobject_cast<AbstractButton*>(QObject::sender());
    if (!sender)
        return;
    if (checked) {
        // With A selected and B clicked, A is unchecked silently, current_ becomes B, and
        // buttonToggled goes out once, for B.
        if (current_ && current_ != sender)
            setCheckedSilently(current_, false);
        current_ = sender;
        emit buttonToggled(sender);
    } else if (sender == current_) {
        // The selected button cannot be switched off by itself: it is checked again and no
        // buttonToggled is sent.
        setCheckedSilently(sender, true);
    } else {
        emit buttonToggled(sender);
    }
}

void ButtonsGroup::setCheckedId(int id)
{
    for (AbstractButton* button : std::as_const(buttons_)) {
        if (button->id() != id)
            continue;
        // Goes through the normal toggle, so listeners hear of it as they do of a click. An
        // unknown id changes nothing, and with repeated ids only the first match counts.
        if (!button->isChecked())
            button->setChecked(true);
        return;
    }
}

int ButtonsGroup::checkedId() const
{
    // -1 means that nothing is selected, so a button should not use it as its id.
    return current_ ? current_->id() : -1;
}

}  // namespace crv::gui
