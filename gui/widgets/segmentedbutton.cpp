#include "gui/widgets/segmentedbutton.h"

#include "gui/theme/rvpixmap.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/textbutton.h"

#include <QPainter>

#include <cmath>

namespace crv::gui {
namespace {

Font regularFont(int size)
{
    return Font(scaled(size, gui::style.scale), 0, 0);
}

}  // namespace

SegmentedButton::SegmentedButton(QWidget* parent, const QStringList& labels,
                                 const Color& selectedColor, const Color& normalColor, int margin,
                                 int verticalPadding, int kind, const QList<IconPair>& icons)
    : RVWidget(parent), kind_(kind), normalColor_(normalColor), margin_(margin)
{
    const Color transparent(0, 0, 0, 0);
    const int count = int(labels.size());
    for (int i = 0; i < count; ++i) {
        const QString& label = labels.at(i);
        const IconPair pair = i < icons.size() ? icons.at(i) : IconPair(nullptr, nullptr);
        const RVPixmap first = pair.first ? *pair.first : RVPixmap();
        const RVPixmap second = pair.second ? *pair.second : RVPixmap();
        AbstractButton* button = nullptr;
        switch (kind) {
            case 0: {
                auto* flat = new FlatButton(this, label, selectedColor, margin, verticalPadding,
                                            gui::style.fontSemibold13, false);
                flat->setLightBackgroundTextColor(gui::style.segmentedButton);
                flat->setBackgroundColors(selectedColor, normalColor);
                int corners = 3;
                if (i == 0)
                    corners = 2;
                else if (i == count - 1)
                    corners = 1;
                flat->setSquareCorners(corners);
                button = flat;
                break;
            }
            case 3:
            case 4:
            case 5: {
                const bool below = kind != 3;
                const int padding = first.height() + (below ? 0 : gui::style.px10);
                const int flags = IconButton::NoHoverEffect | (below ? IconButton::TextBelow : 0);
                IconButton* icon = nullptr;
                if (kind == 5) {
                    auto* counted = new IconButtonWithCounter(this, first, padding, 0, transparent,
                                                              flags, transparent);
                    counted->setCounter(1);
                    icon = counted;
                } else {
                    icon = new IconButton(this, first, padding, transparent, flags, transparent);
                }
                icon->setPixmaps(second, first);
                icon->setText(label, normalColor, regularFont(below ? 12 : 13),
                              below ? gui::style.px4 : gui::style.px8);
                icon->setCheckedTextColor(selectedColor);
                button = icon;
                break;
            }
            default: {
                TextButton* text = nullptr;
                if (kind == 2)
                    text =
                        new TextButtonWithCounter(this, label, TextButton::NoHover, selectedColor,
                                                  selectedColor, regularFont(14), 0xFFFFFF);
                else
                    text = new TextButton(this, label, TextButton::NoHover, selectedColor,
                                          selectedColor, regularFont(14), 0xFFFFFF);
                text->setTextColor(normalColor);
                text->setCheckedTextColor(selectedColor);
                text->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
                button = text;
                break;
            }
        }
        button->setCheckable(true);
        connect(button, &AbstractButton::toggled, this,
                [this, i](bool checked) { onToggled(i, checked); });
        segments_.append(button);
    }
    int widest = 0;
    int tallest = 0;
    for (const AbstractButton* button : std::as_const(segments_)) {
        widest = qMax(widest, button->width());
        tallest = qMax(tallest, button->height());
    }
    resize(count * widest, tallest);
    if (!segments_.isEmpty())
        setCurrentIndex(0);
}

SegmentedButton::~SegmentedButton() = default;

void SegmentedButton::setCurrentIndex(int index)
{
    if (index < 0 || index >= segments_.size())
        return;
    AbstractButton* next = segments_.at(index);
    if (current_) {
        const bool blocked = current_->blockSignals(true);
        current_->setChecked(false);
        current_->setActive(true);
        current_->blockSignals(blocked);
    }
    const bool blocked = next->blockSignals(true);
    next->setChecked(true);
    next->setActive(false);
    next->blockSignals(blocked);
    current_ = next;
}

int SegmentedButton::currentIndex() const
{
    return current_ ? int(segments_.indexOf(current_)) : -1;
}

AbstractButton* SegmentedButton::segment(int index) const
{
    if (index < 0 || index >= segments_.size())
        return nullptr;
    return segments_.at(index);
}

void SegmentedButton::setSegmentVisible(int index, bool visible)
{
    AbstractButton* button = segment(index);
    if (!button)
        return;
    const bool blocked = button->blockSignals(true);
    button->setVisible(visible);
    button->setEnabled(visible);
    button->blockSignals(blocked);
    layoutSegments();
}

void SegmentedButton::onToggled(int index, bool checked)
{
    if (!checked)
        return;
    AbstractButton* toggled = segments_.at(index);
    if (current_ && current_ != toggled) {
        const bool blocked = current_->blockSignals(true);
        current_->setChecked(false);
        current_->setActive(true);
        current_->blockSignals(blocked);
    }
    current_ = toggled;
    toggled->setActive(false);
    emit segmentSelected(index);
}

void SegmentedButton::resizeEvent(QResizeEvent*)
{
    layoutSegments();
}

void SegmentedButton::layoutSegments()
{
    QList<AbstractButton*> enabled;
    for (AbstractButton* button : std::as_const(segments_)) {
        if (button->isEnabled())
            enabled.append(button);
    }
    const int n = int(enabled.size());
    if (n == 0)
        return;
    const int w = width();
    const int h = height();
    int x = 0;
    if (kind_ == 1 || kind_ == 3) {
        const int sw = qMax(0, (w - (n - 1) * gui::style.px1) / n - 2 * margin_);
        for (AbstractButton* button : std::as_const(enabled)) {
            button->resize(sw, h);
            button->move(x + margin_, 0);
            x += sw + 2 * margin_ + gui::style.px1;
        }
        return;
    }
    const int sw = w / n;
    for (AbstractButton* button : std::as_const(enabled)) {
        button->resize(sw, h);
        button->move(x, 0);
        x += sw;
    }
}

void SegmentedButton::paintEvent(QPaintEvent*)
{
    if (kind_ != 1 && kind_ != 2 && kind_ != 3)
        return;
    const int count = int(segments_.size());
    if (count < 2)
        return;
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const int cell = (w - (count - 1) * gui::style.px1) / count;
    painter.setPen(QPen(gui::style.listHighlight->color, gui::style.px1, Qt::SolidLine,
                        Qt::SquareCap, Qt::BevelJoin));
    const int inset = int(std::lround(h * 0.4)) / 2;
    for (int i = 1; i < count; ++i) {
        const int x = cell + (i - 1) * (cell + gui::style.px1);
        painter.drawLine(x, inset, x, h - inset);
    }
}

}  // namespace crv::gui
