/*
 * Shows equal text segments and slides an indicator to the selected one. A click and
 * setCurrentItem() both reach selectItem(), which moves the checked state and then starts the
 * indicator or sets it directly. The indicator's callback, onIndicatorChanged(), repaints and,
 * once the movement has finished, emits itemSelected() unless silent_ is set, then clears that
 * flag. Call updateSize() after adding segments and before selecting one: it places and shows
 * them, and the selection reads the segment's x().
 */
#include "gui/widgets/switchbar.h"

#include "gui/theme/style.h"

#include <QFontMetrics>
#include <QPainter>

namespace crv::gui {

SwitchBarItem::SwitchBarItem(SwitchBar* bar, int id, const QString& text, const Font& font,
                             const Color& textColor, bool uppercase)
    : AbstractButton(bar),
      id_(id),
      text_(uppercase ? text.toUpper() : text),
      color_([this] { update(); }),
      font_(font),
      textColor_(textColor)
{
    color_.setColor(textColor_);
    connect(this, &AbstractButton::clicked, bar, &SwitchBar::onItemClicked);
}

SwitchBarItem::~SwitchBarItem() = default;

void SwitchBarItem::stateChanged(int)
{
    Color target = textColor_;
    // Being checked wins over being hovered, so the current segment keeps the accent under the
    // pointer.
    if (isChecked())
        target = gui::style.accent;
    else if (isHovered())
        target = textColor_.darker(150);
    // Starts from the colour now shown, so a change in mid-transition doesn't jump.
    color_.start(Color(color_.color()), target, 200);
}

void SwitchBarItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const int p = isPressed() ? 1 : 0;
    painter.fillRect(rect(), Qt::white);
    if (text_.isEmpty() || font_.isNull())
        return;
    painter.setFont(font_->font);
    painter.setPen(color_.color());
    const QString shown = QFontMetrics(font_->font).elidedText(text_, Qt::ElideRight, w);
    painter.drawText(QRect(QPoint(0, p), QPoint(w - 1, h - 1)), Qt::AlignCenter, shown);
}

SwitchBar::SwitchBar(QWidget* parent, const QSize& itemSize, int indicatorHeight, const Font& font,
                     const Color& textColor, bool uppercase)
    : RVWidget(parent),
      itemSize_(itemSize),
      indicator_(easeLinear, [this] { onIndicatorChanged(); }),
      indicatorHeight_(indicatorHeight),
      font_(font),
      textColor_(textColor),
      uppercase_(uppercase)
{
    indicator_.setValue(0);
}

SwitchBar::~SwitchBar() = default;

void SwitchBar::addItem(int id, const QString& text)
{
    auto* item = new SwitchBarItem(this, id, text, font_, textColor_, uppercase_);
    item->resize(itemSize_);
    items_.append(item);
}

void SwitchBar::setItemWidth(int width)
{
    if (width == itemSize_.width())
        return;
    itemSize_.setWidth(width);
    for (SwitchBarItem* item : std::as_const(items_))
        item->resize(itemSize_);
    // Must come before the reads of x() below, as it moves the segments to their new places.
    updateSize();
    if (!currentItem_)
        return;
    if (!indicator_.isFinished()) {
        // A slide under way goes on to the segment's new place.
        indicator_.start(indicator_.value(), currentItem_->x(), 150);
        return;
    }
    // The flag mutes a callback that setValue() may cause, and is put back afterwards because
    // onIndicatorChanged() clears it.
    const bool silent = silent_;
    silent_ = true;
    indicator_.setValue(currentItem_->x());
    silent_ = silent;
}

int SwitchBar::contentWidth() const
{
    return itemSize_.width() * int(items_.size());
}

int SwitchBar::contentHeight() const
{
    return indicatorHeight_ + itemSize_.height() + gui::style.px1;
}

void SwitchBar::updateSize()
{
    resize(contentWidth(), contentHeight());
    layoutItems();
}

void SwitchBar::layoutItems()
{
    int x = 0;
    for (SwitchBarItem* item : std::as_const(items_)) {
        item->move(x, 0);
        item->show();
        item->raise();
        x += item->width();
    }
}

void SwitchBar::clear()
{
    // Deferred deletion keeps a segment alive until control is back in the event loop, so clear()
    // can run from a slot that the segment's own click set off.
    for (SwitchBarItem* item : std::as_const(items_))
        item->deleteLater();
    items_.clear();
    currentItem_ = nullptr;
    previousItem_ = nullptr;
}

void SwitchBar::setCurrentItem(int id, bool silent)
{
    for (SwitchBarItem* item : std::as_const(items_)) {
        if (item->id() == id) {
            silent_ = silent;
            selectItem(item);
            return;
        }
    }
}

void SwitchBar::restorePreviousItem()
{
    // selectItem() stores the segment it leaves as the previous one, so a second call goes back
    // again.
    if (!previousItem_)
        return;
    silent_ = true;
    selectItem(previousItem_);
}

void SwitchBar::selectItem(SwitchBarItem* item)
{
    // Also catches the null that the cast in onItemClicked() gives for a sender of another type.
    if (!item)
        return;
    // Unchecking comes first: when the current segment is selected again, the reverse order would
    // leave it unchecked.
    if (currentItem_)
        currentItem_->setChecked(false);
    item->setChecked(true);
    previousItem_ = currentItem_;
    currentItem_ = item;
    if (silent_)
        indicator_.setValue(item->x());
    else
        indicator_.start(indicator_.value(), item->x(), 150);
}

void SwitchBar::onItemClicked()
{
    selectItem(qobject_cast<SwitchBarItem*>(sender()));
}

void SwitchBar::onIndicatorChanged()
{
    update();
    // Intermediate steps only repaint; the last one gets past this and reports.
    if (!indicator_.isFinished())
        return;
    // clear() may have removed the current segment while the indicator was still moving.
    if (currentItem_ && !silent_)
        emit itemSelected(currentItem_->id());
    silent_ = false;
}

void SwitchBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const int e = indicatorHeight_;
    const int v = indicator_.value();
    const int iw = itemSize_.width();
    painter.setPen(Qt::NoPen);
    painter.setBrush(gui::style.separator->color);
    // With segments 30 high, an indicator height of 3 and px1 at 1, the bar is 34 high: segments
    // fill rows 0 to 29, this track rows 31 to 33 and the indicator rows 30 to 32.
    painter.drawRect(QRect(QPoint(e, h - e), QPoint(w - 1 - e, h - 1)));
    painter.setBrush(gui::style.accent->color);
    // Inset by e at both ends: at v 100 with segments 100 wide and e 3, it covers columns 103 to
    // 196.
    painter.drawRect(QRect(QPoint(v + e, h - 1 - e), QPoint(v + iw - e - 1, h - 2)));
    painter.setBrush(QBrush(Qt::white, Qt::SolidPattern));
    // White blocks cut the track at each joint, columns 97 to 102 for the first in that example.
    // They are painted last, so they also cover the indicator as it slides across.
    for (int i = 1; i < items_.size(); ++i)
        painter.drawRect(
            QRect(QPoint(iw * i - e, h - 1 - e), QPoint(iw * i + e - 1, h - 2 + gui::style.px1)));
}

}  // namespace crv::gui
