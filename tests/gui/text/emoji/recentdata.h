#pragma once

// Stored recent-emoji lists, written the way the settings keep them.

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QList>
#include <QPair>

namespace recentdata {

// (emoji index, use count) pairs under a stored count.
inline QByteArray write(qint64 count, const QList<QPair<qint32, qint16>>& entries)
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream.setVersion(19);
    stream << count;
    for (const auto& entry : entries)
        stream << entry.first << entry.second;
    return data;
}

inline QList<QPair<qint32, qint16>> run(qint32 first, int n, qint16 count)
{
    QList<QPair<qint32, qint16>> entries;
    for (int i = 0; i < n; ++i)
        entries.append({first + i, count});
    return entries;
}

}  // namespace recentdata
