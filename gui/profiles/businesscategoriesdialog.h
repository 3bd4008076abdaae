#pragma once

#include "app/core/rvtypes.h"
#include "base/context/searchers.h"
#include "gui/widgets/dialog.h"

#include <QAbstractItemDelegate>
#include <QModelIndex>
#include <QSortFilterProxyModel>

namespace crv {
class ModelBusinessCategories;
}

namespace crv::gui {

class SearchableList;

// The categories sorted by name and filtered by a case-insensitive
// "contains" on the names; the list's own search hook does nothing.
class BusinessCategoriesProxyModel : public QSortFilterProxyModel, public search::ISearchable {
    Q_OBJECT

public:
    BusinessCategoriesProxyModel(QAbstractItemModel* source, QObject* parent);

    void search(const QString& text) override;
    // Names are matched in composed form, so the text is too.
    void setFilterFixedString(const QString& text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};

class BusinessCategoriesDelegate : public QAbstractItemDelegate {
    Q_OBJECT

public:
    using QAbstractItemDelegate::QAbstractItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Picks one of the model's business categories.
class BusinessCategoriesDialog : public ContextDialog {
    Q_OBJECT

public:
    BusinessCategoriesDialog();
    ~BusinessCategoriesDialog() override;

    void prepare() override;
    bool onAccept() override;
    void layoutContent() override;

    SearchableList* list() const { return list_; }
    BusinessCategoriesProxyModel* proxy() const { return proxy_; }

signals:
    void categorySelected(tuint64 id);

public slots:
    void onCategoryItemClicked(QModelIndex index);

private:
    ModelBusinessCategories* model_;
    BusinessCategoriesProxyModel* proxy_;
    SearchableList* list_;
};

}  // namespace crv::gui
