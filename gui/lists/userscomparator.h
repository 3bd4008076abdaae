#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QtGlobal>

namespace crv {

// The sort key of user rows. Listed users come first, the most recent status
// first, then by name ignoring case and by id; the server search section
// follows in the server's order, its separator (weight -1) on top.
struct UsersComparator {
    UsersComparator() = default;
    UsersComparator(qint64 id, qint64 weight, const QString& name, bool isSearchResult)
        : id(id), weight(weight), name(name), isSearchResult(isSearchResult)
    {
    }

    qint64 id = 0;
    qint64 weight = 0;
    QString name;
    bool isSearchResult = false;

    friend bool operator<(const UsersComparator& a, const UsersComparator& b);

    // The comparator a role value holds; the default one when it holds none.
    static UsersComparator fromVariant(const QVariant& value);
    // Registers the meta type and its order once.
    static void registerMetaType();
};

}  // namespace crv

Q_DECLARE_METATYPE(crv::UsersComparator)
