/*
 * Shows a row of equal tabs with an underline that slides to the selected one, and reports the
 * choice without waiting for the slide. A click and setCurrentItem() both end in selectItem(),
 * which moves the checked state, starts the indicator and emits itemSelected(). Tabs get their
 * places in resizeEvent(), which updateSize() brings about when it changes the bar's size; a
 * selection reads the tab's x(), so it needs them laid out.
 */
#include "gui/widgets/tabbar.h"

#include "gui/theme/style.h"

#include <QFontMetrics>
#include <QPainter>

namespace crv::gui {

TabBarItem::TabBarItem(TabBar* bar, int id, const QString& text)
    : AbstractButton(bar), id_(id), text_(text.toUpper()), textColor_([this] { update(); })
{
    textColor_.setColor(gui::style.secondaryText);
    connect(this, &AbstractButton::clicked, bar, &TabBar::onItemClicked);
}

TabBarItem::~TabBarItem() = default;

void TabBarItem::setLast(bool last)
{
    isLast_ = last;
    update();
}

void TabBarItem::stateChanged(int)
{
    // The checked state has no part in the colour; the underline alone marks the current tab.
    const Color target = isHovered() ? gui::style.accent : gui::style.secondaryText;
    textColor_.start(Color(textColor_.color()), target, 200);
}

void TabBarItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const int p = isPressed() ? 1 : 0;
    painter.fillRect(rect(), Qt::white);
    if (!text_.isEmpty()) {
        const QFont& font = gui::style.fontSemibold13H->font;
        painter.setFont(font);
        painter.setPen(textColor_.color());
        // Leaves a margin on both sides: a tab 100 wide with px5 at 5 gives the text 90.
        const QString shown =
            QFontMetrics(font).elidedText(text_, Qt::ElideRight, w - 2 * gui::style.px5);
        painter.drawText(QRect(QPoint(gui::style.px5, p), QPoint(w - 1, h - 1)), Qt::AlignCenter,
                         shown);
    }
    if (!isLast_) {
        painter.setPen(gui::style.separator->color);
        painter.drawLine(w - 1, 0, w - 1, h - 1);
    }
}

TabBar::TabBar(QWidget* parent, const QSize& itemSize)
    : RVWidget(parent),
      itemSize_(itemSize),
      indicator_(easeLinear, [this] { update(); }),
      indicatorHeight_(gui::style.px3)
{
    indicator_.setValue(0);
}

TabBar::~TabBar() = default;

void TabBar::addItem(int id, const QString& text)
{
    // The former last tab gives up its flag so that it draws the separator towards the new one.
    if (!items_.isEmpty())
        items_.last()->setLast(false);
    auto* item = new TabBarItem(this, id, text);
    item->resize(itemSize_);
    item->setLast(true);
    items_.append(item);
}

int TabBar::contentWidth() const
{
    return itemSize_.width() * int(items_.size());
}

int TabBar::contentHeight() const
{
    // With tabs 40 high, px3 at 3 and px1 at 1 this is 44: tabs in rows 0 to 39, underline in rows
    // 40 to 42, separator in row 43.
    return indicatorHeight_ + itemSize_.height() + gui::style.px1;
}

void TabBar::updateSize()
{
    resize(contentWidth(), contentHeight());
}

void TabBar::clear()
{
    // Deferred, so a slot reached from a tab's own click can clear the bar while that tab is still
    // in use.
    for (TabBarItem* item : std::as_const(items_))
        item->deleteLater();
    items_.clear();
    currentItem_ = nullptr;
}

void TabBar::setCurrentItem(int id)
{
    for (TabBarItem* item : std::as_const(items_)) {
        if (item->id() == id) {
            selectItem(item);
            return;
        }
    }
}

void TabBar::selectItem(TabBarItem* item)
{
    if (!item)
        return;
    // Uncheck before check, or selecting the current tab again would leave it unchecked.
    if (currentItem_)
        currentItem_->setChecked(false);
    item->setChecked(true);
    // Starts at the present position, so a new choice during a slide turns the underline from
    // where it is.
    indicator_.start(indicator_.value(), item->x(), 120);
    currentItem_ = item;
    // Comes last, so a slot that asks for currentItem() already gets the new tab.
    emit itemSelected(item->id());
}

void TabBar::onItemClicked()
{
    selectItem(qobject_cast<TabBarItem*>(sender()));
}

void TabBar::resizeEvent(QResizeEvent*)
{
    int x = 0;
    for (TabBarItem* item : std::as_const(items_)) {
        item->move(x, 0);
        item->raise();
        x += item->width();
    }
}

void TabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const int v = indicator_.value();
    const int line = gui::style.px3;
    painter.setPen(Qt::NoPen);
    painter.setBrush(gui::style.accent->color);
    painter.drawRect(QRect(QPoint(v, h - 1 - line), QPoint(v + itemSize_.width() - 1, h - 2)));
    painter.setPen(gui::style.separator->color);
    painter.drawLine(0, h - 1, w - 1, h - 1);
}

}  // namespace crv::gui
