#pragma once

#include <QByteArray>

namespace gzip {

// Inflates a zlib or gzip stream (detected from its header). An empty result
// means failure; a stream cut short gives what was decoded.
QByteArray uncompress(const QByteArray& data);

}  // namespace gzip
