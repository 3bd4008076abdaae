#pragma once

#include <QByteArray>
#include <QString>

namespace crv::base {

// CRC-32 of IEEE 802.3; 0 for a zero length.
quint32 crc32(const void* data, qint32 length);
// SHA-1 of the data into the 20 bytes at `out`.
void sha1(const void* data, qint64 length, void* out);
// MD5 of a file's contents as 32 lower-case hex digits; an unreadable file
// counts as empty.
QString fileMd5(const QString& path);
// MD5 digest (16 bytes) of the number's 8 little-endian bytes.
QByteArray md5(qint64 value);

}  // namespace crv::base
