/*
 * Ranks two user rows by a chain of tie-breaks and reads the key back out of a QVariant.
 */
#include "gui/lists/userscomparator.h"

namespace crv {

bool operator<(const UsersComparator& a, const UsersComparator& b)
{
    if (a.isSearchResult != b.isSearchResult)
        return !a.isSearchResult;
    // Ascending here, so the separator's -1 comes before 0.
    if (a.isSearchResult)
        return a.weight < b.weight;
    if (a.weight != b.weight)
        return a.weight > b.weight;
    const int byName = QString::compare(a.name, b.name, Qt::CaseInsensitive);
    if (byName != 0)
        return byName < 0;
    // Users with the same name still get a fixed order.
    return a.id < b.id;
}

UsersComparator UsersComparator::fromVariant(const QVariant& value)
{
    // constData() is untyped, so the type must match exactly before the cast.
    if (value.metaType() == QMetaType::fromType<UsersComparator>())
        return *static_cast<const UsersComparator*>(value.constData());
    return UsersComparator();
}

void UsersComparator::registerMetaType()
{
    static const int id = qRegisterMetaType<UsersComparator>("crv::UsersComparator");
    Q_UNUSED(id);
}

}  // namespace crv
