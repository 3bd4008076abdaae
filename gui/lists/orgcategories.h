#pragma once

#include "gui/lists/recordlistmodel.h"

#include <QAbstractItemDelegate>
#include <QList>
#include <QSharedPointer>

namespace crv {

namespace base {
class BaseOrgCategory;
}

// A fixed list of organisation categories or subcategories, in the order
// given.
class ModelOrganizationCategories : public RecordListModel<base::BaseOrgCategory> {
    Q_OBJECT

public:
    enum Role : int {
        IdRole = 256,  // unsigned 64-bit
        NameRole = 257,
        PriorityRole = 258,
    };

    ModelOrganizationCategories(const QList<QSharedPointer<base::BaseOrgCategory>>& categories,
                                QObject* parent);

    QVariant data(const QModelIndex& index, int role) const override;
};

namespace gui {

// The name of a category row, accent-coloured under the mouse, on the
// selection background when selected. No state.
class OrgCategoryDelegate : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit OrgCategoryDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace gui
}  // namespace crv
