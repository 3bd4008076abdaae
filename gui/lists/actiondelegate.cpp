/*
 * Turns mouse events on a row's action text into hover and click state, and paints the text from
 * that state. A press and a release on the same row's action make one actionClicked(); moves set
 * the hovered index, which paintAction() reads to choose the underlined font. The filter on the
 * parent resets both indexes on Leave, since no further move arrives to do it.
 */
#include "gui/lists/actiondelegate.h"

#include "gui/theme/style.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace crv::gui {

AbstractActionDelegate::AbstractActionDelegate(QObject* parent, bool hoverOnly)
    : QAbstractItemDelegate(parent), hoverOnly_(hoverOnly)
{
    if (parent)
        parent->installEventFilter(this);
}

void AbstractActionDelegate::setAction(const RowAction& action)
{
    text_ = action.text;
    color_ = action.color;
    textRect_ = style.fontRegular13->metrics.boundingRect(text_);
}

bool AbstractActionDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                         const QStyleOptionViewItem& option,
                                         const QModelIndex& index)
{
    if (text_.isEmpty() || !hasAction(index))
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseMove)
        return false;
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    const bool inside = actionRect(option).contains(at);
    if (type == QEvent::MouseButtonPress) {
        if (!inside)
            return false;
        // A persistent index follows its row: pressed as row 2, it still matches on release after
        // an insertion above has made it row 3.
        pressedIndex_ = index;
        return true;
    }
    if (type == QEvent::MouseButtonRelease) {
        // Compared before the reset below, which ends the press wherever the release falls.
        const bool same = inside && index == QModelIndex(pressedIndex_);
        pressedIndex_ = QPersistentModelIndex();
        if (!same)
            return false;
        emit actionClicked(index);
        return true;
    }
    setHoveredIndex(inside ? index : QModelIndex());
    // Moves are reported as unhandled even over the action, leaving them to the view.
    return false;
}

bool AbstractActionDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Leave && watched == parent()) {
        pressedIndex_ = QPersistentModelIndex();
        setHoveredIndex(QModelIndex());
    }
    return false;
}

void AbstractActionDelegate::setHoveredIndex(const QModelIndex& index)
{
    // Moves within one action stop here, without a repaint for each.
    if (QModelIndex(hoveredIndex_) == index)
        return;
    hoveredIndex_ = index;
    if (auto* view = qobject_cast<QAbstractItemView*>(parent())) {
        view->setCursor(hoveredIndex_.isValid() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // The whole viewport is repainted because the underline may leave one row and appear on
        // another.
        view->viewport()->update();
    }
}

bool AbstractActionDelegate::paintAction(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    if (text_.isEmpty() || !hasAction(index) ||
        (hoverOnly_ && !(option.state & QStyle::State_MouseOver)))
        return false;
    painter->setPen(static_cast<const QPen&>(color_));
    const Font font =
        index == QModelIndex(hoveredIndex_) ? style.fontRegular13.underline() : style.fontRegular13;
    painter->setFont(font->font);
    painter->drawText(QRectF(actionRect(option)), text_, QTextOption());
    return true;
}

}  // namespace crv::gui
