#include "gui/widgets/contextmenu.h"

#include "gui/theme/style.h"
#include "gui/widgets/popuplist.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace crv::gui {

ContextMenuAction::ContextMenuAction(const QString& text, QObject* parent, const RVPixmap& icon,
                                     const Color& textColor)
    : QAction(text, parent), icon_(icon), textColor_(textColor)
{
}

ContextMenu::ContextMenu(int contentWidth, const Color& background, const Color& textColor,
                         const Font& font, bool shadow)
    : RVAnimatedWidget(nullptr),
      RVWidgetShadowImpl(1),
      background_(background),
      textColor_(textColor),
      font_(font),
      rowHeight_(gui::style.contextMenu.itemPadding + (font.isNull() ? 0 : font->height)),
      contentWidth_(contentWidth),
      shadow_(shadow)
{
    setShadowEnabled(shadow);
    setWindowFlags(Qt::Popup | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint |
                   Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_MouseTracking);
    setFocusPolicy(Qt::NoFocus);
    updateSize();
}

ContextMenu::~ContextMenu()
{
    qDeleteAll(actions_);
    actions_.clear();
}

int ContextMenu::border() const
{
    return shadow_ ? shadowMargin() : 1;
}

void ContextMenu::updateSize()
{
    const int b = border();
    resize(contentWidth_ + 2 * b, 2 * b + 2 * gui::style.px3 + int(actions_.size()) * rowHeight_);
}

ContextMenuAction* ContextMenu::addAction(const QString& text, const RVPixmap& icon,
                                          const Color& textColor)
{
    auto* action = new ContextMenuAction(text, this, icon, textColor);
    actions_.append(action);
    if (!icon.isNull())
        iconWidth_ = qMax(iconWidth_, icon.width());
    updateSize();
    return action;
}

void ContextMenu::popup(const QPoint& global)
{
    move(popupPosition(global, size()));
    showAnimated(QPixmap(), 120);
}

int ContextMenu::rowAt(const QPoint& point) const
{
    const int b = border();
    const int inset = b + gui::style.px5;
    const QRect hit(QPoint(b, inset), QPoint(width() - 1 - b, height() - 1 - inset));
    if (!hit.contains(point) || rowHeight_ <= 0)
        return -1;
    const int row = (point.y() - inset) / rowHeight_;
    return row < actions_.size() ? row : -1;
}

QRect ContextMenu::rowRect(int row) const
{
    const int b = border();
    return QRect(QPoint(b, b + gui::style.px3 + row * rowHeight_),
                 QPoint(width() - 1 - b, b + gui::style.px3 + (row + 1) * rowHeight_ - 1));
}

void ContextMenu::mouseMoveEvent(QMouseEvent* event)
{
    const int row = rowAt(event->position().toPoint());
    if (row != hovered_) {
        hovered_ = row;
        update();
    }
}

void ContextMenu::mousePressEvent(QMouseEvent* event)
{
    const int row = rowAt(event->position().toPoint());
    if (row < 0) {
        hideAnimated(50);
    } else if (event->button() == Qt::LeftButton) {
        hideAnimated(120);
        emit actions_.at(row)->toggled(true);
    }
}

void ContextMenu::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    if (paintAnimation(p))
        return;
    p.setClipRect(event->rect());
    if (shadow_) {
        drawShadow(p);
    } else {
        p.setPen(static_cast<const QPen&>(background_.darker(110)));
        p.setBrush(static_cast<const QBrush&>(background_));
        p.drawRect(QRect(QPoint(0, 0), QPoint(width() - 2, height() - 2)));
    }
    if (!font_.isNull())
        p.setFont(font_->font);
    const int b = border();
    const int padding = gui::style.contextMenu.itemPadding;
    p.translate(0, gui::style.px3);
    for (int i = 0; i < actions_.size(); ++i) {
        const ContextMenuAction* action = actions_.at(i);
        const QRect r(QPoint(b, b), QPoint(width() - 1 - b, b + rowHeight_ - 1));
        if (i == hovered_)
            p.fillRect(r, static_cast<const QBrush&>(gui::style.cardBackground));
        int x = padding;
        const RVPixmap& icon = action->rowIcon();
        if (!icon.isNull()) {
            p.drawPixmap(
                QRect(x + (iconWidth_ - icon.width()) / 2,
                      (r.top() + r.bottom()) / 2 - icon.height() / 2, icon.width(), icon.height()),
                icon.pixmap());
        }
        if (iconWidth_ > 0)
            x += iconWidth_ + gui::style.px4;
        const Color& color = action->textColor().isNull() ? textColor_ : action->textColor();
        p.setPen(static_cast<const QPen&>(color));
        p.drawText(QRect(QPoint(r.left() + x, r.top()), QPoint(r.right(), r.bottom())),
                   Qt::AlignLeft | Qt::AlignVCenter, action->text());
        p.translate(0, rowHeight_);
    }
}

void ContextMenu::resizeEvent(QResizeEvent*)
{
    if (shadow_)
        updateShadow(QRect(0, 0, width(), height()), gui::style.common.radius);
}

void ContextMenu::hideEvent(QHideEvent* event)
{
    RVAnimatedWidget::hideEvent(event);
    deleteLater();
}

}  // namespace crv::gui
