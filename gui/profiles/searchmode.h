#pragma once

#include <QDataStream>
#include <QMetaType>
#include <QtGlobal>

namespace crv::gui {

// What the chats page's list shows: the conversations, or the results of
// one kind of search.
enum class SearchMode : qint32 {
    None = 0,
    All = 1,
    Chats = 2,
    People = 3,
    Business = 4,
    Bots = 5,
    PeerMessages = 6,
};

inline QDataStream& operator<<(QDataStream& out, SearchMode mode)
{
    return out << qint32(mode);
}

inline QDataStream& operator>>(QDataStream& in, SearchMode& mode)
{
    qint32 value = 0;
    in >> value;
    mode = SearchMode(value);
    return in;
}

// Registers the type for queued connections and variants; idempotent.
void registerSearchModeType();

}  // namespace crv::gui

Q_DECLARE_METATYPE(crv::gui::SearchMode)
