#include "gui/lists/modelorganizations.h"

#include "base/context/context.h"
#include "base/model/organization.h"
#include "base/model/rvmodel.h"
#include "gui/lists/composedtext.h"

#include <utility>

namespace crv {

using base::RVOrganization;

bool operator<(const OrganizationsComparator& a, const OrganizationsComparator& b)
{
    if (a.isSearchResult != b.isSearchResult)
        return !a.isSearchResult;
    if (a.isSearchResult && (a.id == 0) != (b.id == 0))
        return a.id == 0;
    if (a.weight != b.weight)
        return a.weight > b.weight;
    const int byName = QString::compare(a.name, b.name, Qt::CaseInsensitive);
    if (byName != 0)
        return byName < 0;
    return a.id > b.id;
}

OrganizationsComparator OrganizationsComparator::fromVariant(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<OrganizationsComparator>())
        return *static_cast<const OrganizationsComparator*>(value.constData());
    return OrganizationsComparator();
}

void OrganizationsComparator::registerMetaType()
{
    static const int id =
        qRegisterMetaType<OrganizationsComparator>("crv::OrganizationsComparator");
    Q_UNUSED(id);
}

ModelOrganizations::ModelOrganizations(base::PersistentAccount* account, QObject* parent)
    : QAbstractListModel(parent), base::PersistentAccountSubscriber(account)
{
    OrganizationsComparator::registerMetaType();
    if (!account)
        return;
    for (const QSharedPointer<RVOrganization>& organization : account->organizations())
        onOrganizationAdded(organization.data());
}

ModelOrganizations::~ModelOrganizations() = default;

int ModelOrganizations::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(organizations_.size());
}

QVariant ModelOrganizations::organizationData(const RVOrganization* organization, int role,
                                              bool searchResult)
{
    if (!organization)
        return QVariant();
    switch (role) {
        case IdRole:
            return organization->id();
        case OrganizationRole:
            return QVariant::fromValue(
                static_cast<void*>(const_cast<RVOrganization*>(organization)));
        case UnreadCountRole: {
            if (searchResult)
                return QVariant();
            base::Context* context = base::Context::find(organization->id());
            return context ? context->model()->totalUnreadCount() : 0;
        }
        case SortRole:
            return QVariant::fromValue(
                OrganizationsComparator(organization->id(), organization->name(),
                                        organization->registrationState(), searchResult));
        case NameRole:
            return organization->name();
        case CurrentRole: {
            base::Context* current = base::Context::current();
            return current != nullptr && current->organizationId() == organization->id();
        }
        case SeparatorRole:
            return false;
        case SearchResultRole:
            return searchResult;
        default:
            return QVariant();
    }
}

QVariant ModelOrganizations::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() != 0 || index.row() < 0 ||
        index.row() >= organizations_.size())
        return QVariant();
    return organizationData(organizations_.at(index.row()), role, false);
}

void ModelOrganizations::clear()
{
    beginResetModel();
    organizations_.clear();
    endResetModel();
}

int ModelOrganizations::rowOf(const RVOrganization* organization) const
{
    if (!organization)
        return -1;
    for (int row = 0; row < organizations_.size(); ++row) {
        if (organizations_.at(row)->id() == organization->id())
            return row;
    }
    return -1;
}

void ModelOrganizations::onOrganizationAdded(RVOrganization* organization)
{
    if (!organization)
        return;
    const int row = int(organizations_.size());
    beginInsertRows(QModelIndex(), row, row);
    organizations_.append(organization);
    endInsertRows();
}

void ModelOrganizations::onOrganizationUpdated(RVOrganization* organization)
{
    const int row = rowOf(organization);
    if (row < 0)
        return;
    const QModelIndex at = index(row, 0);
    emit dataChanged(at, at, {});
}

void ModelOrganizations::onOrganizationRemoved(RVOrganization* organization)
{
    const int row = rowOf(organization);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    organizations_.removeAt(row);
    endRemoveRows();
}

ModelOrganizationsSearch::ModelOrganizationsSearch(base::PersistentAccount* account,
                                                   QObject* parent)
    : ModelOrganizations(account, parent),
      searcher_([this](QList<QSharedPointer<RVOrganization>> page,
                       bool more) { onSearchResults(std::move(page), more); },
                [this] { onSearchReset(); })
{
}

ModelOrganizationsSearch::~ModelOrganizationsSearch() = default;

int ModelOrganizationsSearch::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    const int found = int(results_.size());
    return found == 0 ? organizationCount() : organizationCount() + found + 1;
}

QVariant ModelOrganizationsSearch::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() != 0 || index.row() < 0 || index.row() >= rowCount())
        return QVariant();
    const int row = index.row();
    const int listed = organizationCount();
    if (row < listed)
        return ModelOrganizations::data(index, role);
    if (row == listed) {
        switch (role) {
            case SortRole:
                return QVariant::fromValue(OrganizationsComparator(0, QString(), 0, true));
            case SeparatorRole:
            case SearchResultRole:
                return true;
            default:
                return QVariant();
        }
    }
    return organizationData(results_.at(row - listed - 1).data(), role, true);
}

Qt::ItemFlags ModelOrganizationsSearch::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags base = ModelOrganizations::flags(index);
    if (index.isValid() && !results_.isEmpty() && index.row() == organizationCount())
        return base & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return base;
}

bool ModelOrganizationsSearch::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && searcher_.hasMore();
}

void ModelOrganizationsSearch::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        searcher_.fetch();
}

void ModelOrganizationsSearch::search(const QString& text)
{
    searcher_.search(text);
}

void ModelOrganizationsSearch::clear()
{
    searcher_.reset();
    ModelOrganizations::clear();
}

void ModelOrganizationsSearch::onSearchResults(QList<QSharedPointer<RVOrganization>> page,
                                               bool more)
{
    if (page.isEmpty()) {
        if (more)
            searcher_.fetch();
        return;
    }
    const int listed = organizationCount();
    const int found = int(results_.size());
    const int count = int(page.size());
    if (found == 0)
        beginInsertRows(QModelIndex(), listed, listed + count);
    else
        beginInsertRows(QModelIndex(), listed + found + 1, listed + found + count);
    results_.append(page);
    endInsertRows();
}

void ModelOrganizationsSearch::onSearchReset()
{
    beginResetModel();
    results_.clear();
    endResetModel();
}

ModelProxyOganizations::ModelProxyOganizations(QAbstractItemModel* source, bool showSeparator,
                                               QObject* parent)
    : QSortFilterProxyModel(parent), showSeparator_(showSeparator)
{
    OrganizationsComparator::registerMetaType();
    setSourceModel(source);
    setDynamicSortFilter(true);
    setSortRole(ModelOrganizations::SortRole);
    setFilterRole(ModelOrganizations::NameRole);
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    sort(0, Qt::AscendingOrder);
}

void ModelProxyOganizations::setFilterFixedString(const QString& text)
{
    setComposedFilter(*this, text);
}

bool ModelProxyOganizations::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex at = sourceModel()->index(sourceRow, 0, sourceParent);
    if (at.data(ModelOrganizations::SeparatorRole).toBool())
        return showSeparator_;
    if (at.data(ModelOrganizations::SearchResultRole).toBool())
        return true;
    return composedFilterAccepts(*this, sourceRow, sourceParent);
}

bool ModelProxyOganizations::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    return OrganizationsComparator::fromVariant(left.data(ModelOrganizations::SortRole)) <
           OrganizationsComparator::fromVariant(right.data(ModelOrganizations::SortRole));
}

}  // namespace crv
