#pragma once

#include <QAbstractItemDelegate>

namespace crv::gui {

// A row of a multiple-choice list: a check mark on the selected (turned on)
// rows, then the display text, which keeps its place either way.
class CheckboxDelegate : public QAbstractItemDelegate {
public:
    explicit CheckboxDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace crv::gui
