#pragma once

#include "gui/theme/font.h"

#include <QAbstractItemDelegate>

namespace crv::gui {

// A call device row: the name, with a check mark in front on the selected
// row; every row keeps the mark's space.
class PhoneDeviceDelegate : public QAbstractItemDelegate {
public:
    explicit PhoneDeviceDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Font font_;
};

}  // namespace crv::gui
