/*
 * Implements a timed floating panel and, on top of it, a menu of rows. popup() and hideDelayed()
 * share one single-shot timer whose timeout calls fadeOut(); the pointer stops it on entering and
 * can start it on leaving. A size goes from the subclass's content size through updateSize(),
 * which adds shadow, radius and margins, to layoutContent(), which places the content inside them.
 * The menu sizes itself from its active rows, so adding a row or switching one on or off runs
 * markLast() and then updateSize().
 */
#include "gui/widgets/toolbox.h"

#include "gui/theme/style.h"

#include <QFontMetrics>
#include <QPainter>

namespace crv::gui {

ToolBox::ToolBox(QWidget* parent) : RVAnimatedWidget(parent), RVWidgetShadowImpl(1)
{
    autoHideTimer_.setSingleShot(true);
    connect(&autoHideTimer_, &QTimer::timeout, this, &ToolBox::fadeOut);
    setAttribute(Qt::WA_MouseTracking);
    setFocusPolicy(Qt::NoFocus);
}

ToolBox::~ToolBox() = default;

QRect ToolBox::contentRect() const
{
    return rect().marginsRemoved(contentMargins_);
}

void ToolBox::updateSize()
{
    const int shadow = shadowMargin();
    const int radius = gui::style.common.radius;
    const QMargins& m = contentMargins_;
    // A content width of 100 with a shadow of 5, a radius of 4 and no margins gives 100 + 10 + 4 =
    // 114.
    resize(contentWidth() + 2 * shadow + radius + m.left() + m.right(),
           contentHeight() + 2 * shadow + radius + m.top() + m.bottom());
    // resize() to the current size sends no resize event, and a hidden box gets its event only
    // when shown, so the content is laid out here as well.
    layoutContent();
}

void ToolBox::popup(int delay)
{
    // Stops a hide that is still pending, so that popup(0) leaves no timer running.
    autoHideTimer_.stop();
    if (delay != 0)
        autoHideTimer_.start(delay);
    if (!isVisible()) {
        aboutToShow();
        raise();
        showAnimated(QPixmap(), 250);
    }
}

void ToolBox::hideDelayed(int delay)
{
    if (delay != 0)
        autoHideTimer_.start(delay);
    else
        fadeOut();
}

void ToolBox::fadeOut()
{
    hideAnimated(200);
    emit fadedOut();
}

void ToolBox::paintContent(QPainter&) {}

void ToolBox::resizeEvent(QResizeEvent*)
{
    updateShadow(contentRect(), gui::style.common.radius);
    layoutContent();
}

void ToolBox::showEvent(QShowEvent*) {}

void ToolBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (paintAnimation(painter))
        return;
    drawShadow(painter);
    paintContent(painter);
}

void ToolBox::enterEvent(QEnterEvent*)
{
    autoHideTimer_.stop();
}

void ToolBox::leaveEvent(QEvent*)
{
    // Applies even to a box opened with popup(0), which fades out 250 ms after the pointer leaves
    // unless it returns.
    if (hideOnLeave_ && isVisible())
        autoHideTimer_.start(250);
}

// ---- MenuToolBoxItem

MenuToolBoxItem::MenuToolBoxItem(MenuToolBox* box, int id, const QString& text, const Font& font,
                                 const Color& textColor, const RVPixmap& icon, int iconBox,
                                 bool colorize)
    : AbstractButton(box),
      id_(id),
      text_(text),
      font_(font),
      textColor_(textColor),
      iconBox_(iconBox),
      colorize_(colorize),
      background_([this] { update(); })
{
    background_.setColor(gui::style.controlIcon);
    // The two tinted copies are made once, and painting picks one by hover; without colorize the
    // hover copy stays null and the icon is drawn as given.
    if (colorize && !icon.isNull()) {
        icon_ = icon.colorized(Color(Qt::white));
        hoverIcon_ = icon.colorized(gui::style.listHighlight);
    } else {
        icon_ = icon;
    }
    setCursor(Qt::PointingHandCursor);
    connect(this, &AbstractButton::clicked, box, &MenuToolBox::onItemClicked);
}

MenuToolBoxItem::~MenuToolBoxItem() = default;

void MenuToolBoxItem::setLast(bool last)
{
    isLast_ = last;
    update();
}

void MenuToolBoxItem::stateChanged(int)
{
    if (!colorize_)
        return;
    const Color target = isHovered() ? gui::style.accent : gui::style.controlIcon;
    // Starts from the colour now shown, so a hover that ends midway turns back without a jump.
    background_.start(Color(background_.color()), target, 250);
}

void MenuToolBoxItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const int p = isPressed() ? 1 : 0;
    painter.fillRect(rect(), isHovered() ? gui::style.listHighlight->color : QColor(Qt::white));

    int textX = gui::style.px16;
    if (!icon_.isNull()) {
        const int iw = icon_.width();
        const int ih = icon_.height();
        int x = 0;
        int y = 0;
        int inset = 0;
        int box = 0;
        // With a row height of 40 and a 16 px icon, a box of 24 gives inset 8, icon x 8 + 4 = 12
        // and text x 8 + 24 + 4 = 36. Without a box the inset is 12 and the text starts at 12 + 16
        // + 6 = 34.
        if (iconBox_ != -1) {
            inset = (h - iconBox_) / 2;
            box = iconBox_;
            x = inset + (iconBox_ - iw) / 2;
            y = inset + (iconBox_ - ih) / 2 + p;
            textX = inset + box + (h - iconBox_) / 4;
        } else {
            inset = (h - ih) / 2;
            x = inset;
            y = inset + p;
            textX = inset + iw + (h - ih) / 4;
        }
        if (colorize_)
            painter.fillRect(QRect(x, y, iw, ih), background_.color());
        const RVPixmap& drawn = isHovered() && !hoverIcon_.isNull() ? hoverIcon_ : icon_;
        painter.drawPixmap(x, y, drawn.pixmap());
    }

    if (!font_.isNull()) {
        painter.setFont(font_->font);
        painter.setPen(textColor_.isNull() ? QColor(Qt::black) : textColor_->color);
        const QString shown =
            QFontMetrics(font_->font).elidedText(text_, Qt::ElideRight, w - textX);
        painter.drawText(QRect(QPoint(textX, p), QPoint(w - 1, h - 1)),
                         Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
    if (!isLast_) {
        painter.setPen(gui::style.separator->color);
        painter.drawLine(0, h - 1, w - 1, h - 1);
    }
}

// ---- MenuToolBox

MenuToolBox::MenuToolBox(QWidget* parent, const QSize& itemSize)
    : ToolBox(parent),
      itemSize_(itemSize),
      font_(gui::style.fontRegular14),
      textColor_(gui::style.accent)
{
}

MenuToolBox::~MenuToolBox() = default;

void MenuToolBox::addItem(int id, const QString& text, const RVPixmap& icon, int iconBox,
                          bool colorize)
{
    if (!items_.isEmpty())
        items_.last()->setLast(false);
    // The row takes the font and colour of this moment; a later setFont() or setTextColor()
    // reaches only rows added after it.
    auto* item = new MenuToolBoxItem(this, id, text, font_, textColor_, icon, iconBox, colorize);
    item->resize(itemSize_);
    items_.append(item);
    markLast();
    updateSize();
}

void MenuToolBox::markLast()
{
    MenuToolBoxItem* last = nullptr;
    for (MenuToolBoxItem* item : std::as_const(items_)) {
        item->setLast(false);
        if (item->isActive())
            last = item;
    }
    if (last)
        last->setLast(true);
}

void MenuToolBox::setItemActive(int index, bool active)
{
    MenuToolBoxItem* item = items_.value(index, nullptr);
    if (!item || item->isActive() == active)
        return;
    item->setActive(active);
    item->setVisible(active);
    markLast();
    updateSize();
}

bool MenuToolBox::hasNoActiveItem() const
{
    for (const MenuToolBoxItem* item : items_) {
        if (item->isActive())
            return false;
    }
    return true;
}

void MenuToolBox::clear()
{
    // Deferred deletion lets a row's own click handler lead here: the row lives until control is
    // back in the event loop.
    for (MenuToolBoxItem* item : std::as_const(items_))
        item->deleteLater();
    items_.clear();
}

int MenuToolBox::contentWidth() const
{
    return itemSize_.width();
}

int MenuToolBox::contentHeight() const
{
    int active = 0;
    for (const MenuToolBoxItem* item : items_) {
        if (item->isActive())
            ++active;
    }
    return active * itemSize_.height();
}

void MenuToolBox::layoutContent()
{
    const bool shadow = isShadowEnabled();
    const int margin = shadowMargin();
    const int radius = gui::style.common.radius;
    // Half the radius on each side undoes what updateSize() added: at width 114, shadow 5 and
    // radius 4 a row starts at 7 and is 114 - 4 - 10 = 100 wide.
    const int inset = shadow ? margin + radius / 2 : 0;
    const int w = width();
    int y = contentMargins().top() + inset;
    for (MenuToolBoxItem* item : std::as_const(items_)) {
        item->move(inset, y);
        // An inactive row is placed but takes no height, so the next one closes the gap.
        if (!item->isActive())
            continue;
        item->resize(shadow ? w - radius - 2 * margin : w, item->height());
        y += item->height();
    }
}

void MenuToolBox::showChildren()
{
    for (MenuToolBoxItem* item : std::as_const(items_))
        item->setVisible(item->isActive());
}

void MenuToolBox::onItemClicked()
{
    auto* item = qobject_cast<MenuToolBoxItem*>(sender());
    // Goes round fadeOut(), so a click does not emit fadedOut().
    hideAnimated(50);
    if (item)
        emit itemSelected(item->id());
}

}  // namespace crv::gui
