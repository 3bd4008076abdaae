#pragma once

#include <QAbstractItemDelegate>

namespace crv::gui {

// A row of the country code picker: the flag, the country name and the
// dialling code at the right.
class CountryCodeDelegate : public QAbstractItemDelegate {
public:
    // Roles of the countries list.
    enum Role : int {
        NameRole = 257,
        IsoCodeRole = 258,
        DialCodeRole = 259,
    };

    explicit CountryCodeDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace crv::gui
