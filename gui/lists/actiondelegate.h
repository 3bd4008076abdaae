#pragma once

#include "gui/theme/color.h"

#include <QAbstractItemDelegate>
#include <QModelIndex>
#include <QRect>
#include <QString>

namespace crv::gui {

// The one clickable text of a row, at its right.
struct RowAction {
    QString text;
    Color color;
};

// Base of the delegates whose rows carry a row action: measures and draws
// the text, follows the mouse over it (the view needs mouse tracking), shows
// the pointing hand and reports clicks. Subclasses say where the action lies
// and which rows have it.
class AbstractActionDelegate : public QAbstractItemDelegate {
    Q_OBJECT

public:
    // Watches the parent for Leave events.
    AbstractActionDelegate(QObject* parent, bool hoverOnly);

    void setAction(const RowAction& action);
    QRect actionTextRect() const { return textRect_; }
    bool isActionHovered() const { return hoveredIndex_.isValid(); }

    virtual bool hasAction(const QModelIndex& index) const = 0;
    virtual QRect actionRect(const QStyleOptionViewItem& option) const = 0;

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void actionClicked(const QModelIndex& index);

protected:
    // Draws the row's action; false when it drew nothing.
    bool paintAction(QPainter* painter, const QStyleOptionViewItem& option,
                     const QModelIndex& index) const;

private:
    void setHoveredIndex(const QModelIndex& index);

    bool hoverOnly_;
    QString text_;
    Color color_;
    QRect textRect_;
    QPersistentModelIndex hoveredIndex_;
    QPersistentModelIndex pressedIndex_;
};

}  // namespace crv::gui
