/*
 * Computes checksums and digests for memory blocks, files and numbers. CRC-32 runs on a table
 * built at compile time, SHA-1 on OpenSSL with a context kept per thread, and MD5 on Qt's hash
 * class.
 */
#include "app/core/hashing.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <array>

namespace crv::base {

namespace {

constexpr std::array<quint32, 256> makeCrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 i = 0; i < 256; ++i) {
        // Each entry is the effect of shifting one byte value through the CRC bit by bit, low bit
        // first, so crc32() needs one look-up per byte.
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<quint32, 256> kCrcTable = makeCrcTable();

constexpr qint64 kMd5ChunkSize = 4 * 1024 * 1024;

// The one-shot SHA1() looks its digest up in the provider on every call; the
// digest is fetched once here and each thread reuses its own context.
const EVP_MD* sha1Digest()
{
    static const EVP_MD* const digest = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    return digest;
}

// Owns its OpenSSL context; copying is deleted because two owners would free it twice.
struct DigestContext {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    DigestContext() = default;
    DigestContext(const DigestContext&) = delete;
    DigestContext& operator=(const DigestContext&) = delete;
    ~DigestContext() { EVP_MD_CTX_free(ctx); }
};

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
    // The loop takes two bytes a pass: a length of 5 makes two passes and leaves the fifth byte
    // for this step.
    if (length & 1)
        crc = (crc >> 8) ^ kCrcTable[(crc ^ *p) & 0xFF];
    return ~crc;
}

void sha1(const void* data, qint64 length, void* out)
{
    // Created on a thread's first call and freed when the thread ends. Initialising it again below
    // discards the previous digest's state, and no lock is needed.
    thread_local DigestContext context;
    const EVP_MD* digest = sha1Digest();
    auto* bytes = static_cast<unsigned char*>(out);
    if (digest && context.ctx && EVP_DigestInit_ex2(context.ctx, digest, nullptr) == 1 &&
        EVP_DigestUpdate(context.ctx, data, size_t(length)) == 1 &&
        EVP_DigestFinal_ex(context.ctx, bytes, nullptr) == 1)
        return;
    // Reached when the fetch, the context or a digest step failed; it hashes the whole input again
    // from the start.
    SHA1(static_cast<const unsigned char*>(data), size_t(length), bytes);
}

QString fileMd5(const QString& path)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        while (!file.atEnd() && file.isReadable()) {
            const QByteArray chunk = file.read(kMd5ChunkSize);
            // A failed read also returns an empty chunk, and atEnd() might stay false then, so
            // this ends the loop.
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
    // Fixes the byte order, so the digest of a number is the same on big-endian machines.
    qToLittleEndian(value, bytes);
    return QCryptographicHash::hash(QByteArrayView(bytes, 8), QCryptographicHash::Md5);
}

}  // namespace crv::base
