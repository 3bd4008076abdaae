#pragma once

#include <QByteArray>

#include <limits>

namespace gzip {

// No bound on the output beyond what a QByteArray can hold.
inline constexpr qsizetype kNoLimit = std::numeric_limits<qsizetype>::max();

// Inflates a zlib or gzip stream (detected from its header). An empty result
// means failure; a stream cut short gives what was decoded. Output longer
// than maxSize bytes is a failure, found before more than maxSize + 1 bytes
// are held.
QByteArray uncompress(const QByteArray& data, qsizetype maxSize);

}  // namespace gzip
