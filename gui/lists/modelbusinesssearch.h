#pragma once

#include "base/context/contextmember.h"
#include "base/context/searchers.h"
#include "gui/lists/commondelegate.h"
#include "gui/lists/recordlistmodel.h"

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QList>
#include <QSharedPointer>
#include <QString>

namespace crv {

namespace base {
class RVBusinessCard;
class RVBusinessCategory;
}  // namespace base

// A fixed list of business categories, for the specialisation picker.
class ModelBusinessCategories : public RecordListModel<base::RVBusinessCategory> {
    Q_OBJECT

public:
    enum Role : int {
        IdRole = 256,  // unsigned 64-bit
        NameRole = 257,
    };

    explicit ModelBusinessCategories(
        const QList<QSharedPointer<base::RVBusinessCategory>>& categories);

    QVariant data(const QModelIndex& index, int role) const override;
};

// Places suggested by the server while the user types, page by page.
class ModelLocationsSuggestion : public QAbstractListModel, public search::ISearchable {
    Q_OBJECT

public:
    enum Role : int {
        CityRole = 256,
        CountryRole = 257,
    };

    ModelLocationsSuggestion(base::Context* context, QObject* parent);
    ~ModelLocationsSuggestion() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The display role reads "<city>, <country>".
    QVariant data(const QModelIndex& index, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    void search(const QString& text) override;

    void onSearchResults(QList<search::Location> page, bool more);
    void onSearchReset();

    search::LocationSearcher& searcher() { return searcher_; }

private:
    search::LocationSearcher searcher_;
    QList<search::Location> locations_;
};

// The business cards the server finds for the query and the filter, with
// the text the empty list shows meanwhile.
class ModelBusinessSearch : public QAbstractListModel,
                            public base::ContextMember,
                            public search::ISearchable {
    Q_OBJECT

public:
    enum Role : int {
        CardRole = 272,
        CardCategoryRole = 273,
    };

    ModelBusinessSearch(base::Context* context, QObject* parent);
    ~ModelBusinessSearch() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    void search(const QString& text) override;
    // An equal filter changes nothing; another one empties the list and
    // lets the same query search again.
    void setFilter(const search::BusinessSearchFilter& filter);

    void onSearchResults(QList<QSharedPointer<base::RVBusinessCard>> page, bool more);
    void onSearchReset();
    // The cards point into the context's model, which a reset empties.
    void onContextReset() override;

    search::BusinessesSearcher& searcher() { return searcher_; }

signals:
    void newEmptyText(const QString& text);

private:
    search::BusinessesSearcher searcher_;
    QList<QSharedPointer<base::RVBusinessCard>> cards_;
};

namespace gui {

// A business card row of the search: the common delegate's card row.
class BusinessCardDelegate : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit BusinessCardDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CommonDelegate rows_{nullptr};
};

}  // namespace gui
}  // namespace crv
