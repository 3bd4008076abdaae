#pragma once

#include "base/account/account.h"
#include "base/context/searchers.h"

#include <QAbstractListModel>
#include <QList>
#include <QMetaType>
#include <QSharedPointer>
#include <QSortFilterProxyModel>
#include <QString>
#include <QVariant>
#include <QtGlobal>

namespace crv {

// The sort key of organisation rows: the account's organisations first, then
// the search section headed by its separator (id 0); within each, the
// registered before the invited, the open and the rest, then by name
// ignoring case, then the larger id first.
struct OrganizationsComparator {
    OrganizationsComparator() = default;
    OrganizationsComparator(qint32 id, const QString& name, qint32 weight, bool isSearchResult)
        : id(id), name(name), weight(weight), isSearchResult(isSearchResult)
    {
    }

    qint32 id = 0;
    QString name;
    qint32 weight = 0;
    bool isSearchResult = false;

    friend bool operator<(const OrganizationsComparator& a, const OrganizationsComparator& b);
    friend bool operator==(const OrganizationsComparator& a, const OrganizationsComparator& b)
    {
        return a.id == b.id && a.name == b.name && a.weight == b.weight &&
               a.isSearchResult == b.isSearchResult;
    }

    // The comparator a role value holds; the default one when it holds none.
    static OrganizationsComparator fromVariant(const QVariant& value);
    // Registers the meta type and its order once.
    static void registerMetaType();
};

// The organisations of the signed-in account, one row each in the order the
// account gave them and then as they are added. Follows the account, not a
// context. GUI thread only.
class ModelOrganizations : public QAbstractListModel, public base::PersistentAccountSubscriber {
    Q_OBJECT

public:
    // Item roles of the organisation models.
    enum Role : int {
        IdRole = 256,
        OrganizationRole = 257,
        UnreadCountRole = 258,
        SortRole = 259,
        NameRole = 260,
        CurrentRole = 261,
        SeparatorRole = 262,
        SearchResultRole = 263,
    };

    ModelOrganizations(base::PersistentAccount* account, QObject* parent);
    ~ModelOrganizations() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Empties the model.
    virtual void clear();
    // Appends the record; the account adds an id only once.
    void onOrganizationAdded(base::RVOrganization* organization) override;
    // Repaints, or removes, the first row of the record's id; an id not
    // listed changes nothing.
    void onOrganizationUpdated(base::RVOrganization* organization) override;
    void onOrganizationRemoved(base::RVOrganization* organization) override;

protected:
    int organizationCount() const { return int(organizations_.size()); }
    // The roles of an organisation row of either section.
    static QVariant organizationData(const base::RVOrganization* organization, int role,
                                     bool searchResult);

private:
    int rowOf(const base::RVOrganization* organization) const;

    QList<base::RVOrganization*> organizations_;
};

// The account's organisations, then, once the server search found some, a
// separator row and the organisations found, in the server's order.
class ModelOrganizationsSearch : public ModelOrganizations, public search::ISearchable {
    Q_OBJECT

public:
    ModelOrganizationsSearch(base::PersistentAccount* account, QObject* parent);
    ~ModelOrganizationsSearch() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    void search(const QString& text) override;
    // Resets the search, then empties the model.
    void clear() override;

    void onSearchResults(QList<QSharedPointer<base::RVOrganization>> page, bool more);
    void onSearchReset();

    search::OrganizationsSearcher& searcher() { return searcher_; }

private:
    search::OrganizationsSearcher searcher_;
    QList<QSharedPointer<base::RVOrganization>> results_;
};

// Sorts organisation rows by their comparator and filters the account's
// ones by name, ignoring case; search results always pass, the separator
// only with `showSeparator`.
class ModelProxyOganizations : public QSortFilterProxyModel {
    Q_OBJECT

public:
    ModelProxyOganizations(QAbstractItemModel* source, bool showSeparator, QObject* parent);

    // Names are matched in composed form, so the text is too.
    void setFilterFixedString(const QString& text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    bool showSeparator_;
};

}  // namespace crv

Q_DECLARE_METATYPE(crv::OrganizationsComparator)
