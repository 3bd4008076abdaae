#include "app/core/hashing.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>

#include <openssl/sha.h>

#include <array>

namespace crv::base {

namespace {

constexpr std::array<quint32, 256> makeCrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<quint32, 256> kCrcTable = makeCrcTable();

constexpr qint64 kMd5ChunkSize = 4 * 1024 * 1024;

}  // namespace

quint32 crc32(const void* data, qint32 length)
{
    if (length <= 0)
        return 0;
    const auto* p = static_cast<const unsigned char*>(data);
    quint32 crc = 0xFFFFFFFFu;
    qint32 pairs = length / 2;
    while (pairs-- > 0) {
        crc = (crc >> 8) ^ kCrcTable[(crc ^ p[0]) & 0xFF];
        crc = (crc >> 8) ^ kCrcTable[(crc ^ p[1]) & 0xFF];
        p += 2;
    }
    if (length & 1)
        crc = (crc >> 8) ^ kCrcTable[(crc ^ *p) & 0xFF];
    return ~crc;
}

void sha1(const void* data, qint64 length, void* out)
{
    SHA1(static_cast<const unsigned char*>(data), size_t(length), static_cast<unsigned char*>(out));
}

QString fileMd5(const QString& path)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        while (!file.atEnd() && file.isReadable()) {
            const QByteArray chunk = file.read(kMd5ChunkSize);
            if (chunk.isEmpty())
                break;
            hash.addData(chunk);
        }
    }
    return QString::fromLatin1(hash.result().toHex());
}

QByteArray md5(qint64 value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    return QCryptographicHash::hash(QByteArrayView(bytes, 8), QCryptographicHash::Md5);
}

}  // namespace crv::base
