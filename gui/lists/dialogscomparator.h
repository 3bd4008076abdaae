#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QtGlobal>

namespace crv {

// The sort key of chat list and search rows. Group 0 holds history rows,
// ordered by last activity (newest first), then name ignoring case, peer
// type and peer id; groups 1 to 4 are result sections, ordered by group and
// then by position. No equality.
struct DialogsComparator {
    qint8 peerType = static_cast<qint8>(255);
    qint64 peerId = 0;
    int time = 0;
    QString name;
    int group = 0;

    friend bool operator<(const DialogsComparator& a, const DialogsComparator& b);

    // The comparator a role value holds; the default one for an invalid
    // value or one that does not convert.
    static DialogsComparator fromVariant(const QVariant& value);
    // Registers the meta type and its order once.
    static void registerMetaType();
};

}  // namespace crv

Q_DECLARE_METATYPE(crv::DialogsComparator)
