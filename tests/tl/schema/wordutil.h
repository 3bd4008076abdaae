#pragma once

// Word helpers shared by the schema tests.

#include <QList>

#include "tl/core/tlstream.h"

namespace schematest {

// Every word of the stream, whatever its cursors.
inline QList<quint32> words(const tl::core::TLstream& stream)
{
    QList<quint32> out;
    for (int i = 0; i < stream.size(); ++i)
        out.append(static_cast<quint32>(stream[i]));
    return out;
}

// A stream holding the given words.
inline tl::core::TLstream streamOf(const QList<quint32>& list)
{
    tl::core::TLstream stream;
    for (quint32 w : list)
        stream << static_cast<int>(w);
    return stream;
}

}  // namespace schematest
