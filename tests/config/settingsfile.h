/*
 * Builds encrypted settings files byte by byte, takes them apart again, and reads typed values
 * from the decrypted records. Writing and reading share one key path: password and salt give a
 * long key, and that key with the message key gives the AES key and IV. The message key is a hash
 * of the plain bytes, so it selects the cipher key and also proves the decrypted result. Crafting
 * can bend single parts of the layout, while parsing stops at the first part that does not fit.
 * Sizes in the file are big-endian, but the length word inside the encrypted body is
 * little-endian.
 */
#pragma once

// Test-side reader and writer of the encrypted settings file layout, built on
// OpenSSL directly so that a mistake in the storage code cannot hide itself.

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/aes.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <sys/stat.h>

#include <cstring>

namespace settingsfile {

inline QByteArray sha1(const QByteArray& data)
{
    QByteArray out(SHA_DIGEST_LENGTH, '\0');
    SHA1(reinterpret_cast<const uchar*>(data.constData()), size_t(data.size()),
         reinterpret_cast<uchar*>(out.data()));
    return out;
}

// Stretches the password to 256 bytes with PBKDF2. An empty password takes 8 rounds and any other
// takes 2000, so both sides must agree on which case applies.
inline QByteArray deriveKey(const QByteArray& password, const QByteArray& salt)
{
    QByteArray key(256, '\0');
    PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                      reinterpret_cast<const uchar*>(salt.constData()), int(salt.size()),
                      password.isEmpty() ? 8 : 2000, EVP_sha1(), 256,
                      reinterpret_cast<uchar*>(key.data()));
    return key;
}

// AES key and IV of a body, from offset 8 of the key.
inline void aesKeyIv(const QByteArray& k, const QByteArray& m, QByteArray& key, QByteArray& iv)
{
    // The four hashes mix the message key with different slices of the long key, up to byte 136.
    // The pieces add up to 8 + 12 + 12 = 32 bytes of key for AES-256 and 12 + 8 + 4 + 8 = 32 bytes
    // of IV, the two blocks that IGE needs.
    const QByteArray a = sha1(m + k.mid(8, 32));
    const QByteArray b = sha1(k.mid(40, 16) + m + k.mid(56, 16));
    const QByteArray c = sha1(k.mid(72, 32) + m);
    const QByteArray d = sha1(m + k.mid(104, 32));
    key = a.left(8) + b.mid(8, 12) + c.mid(4, 12);
    iv = a.mid(8, 12) + b.left(8) + c.mid(16, 4) + d.left(8);
}

// The input length must be a multiple of 16. The IV is taken by value because OpenSSL overwrites
// it while chaining, and the caller's copy has to stay as it was.
inline QByteArray ige(const QByteArray& in, const QByteArray& key, QByteArray iv, bool encrypt)
{
    AES_KEY schedule;
    if (encrypt)
        AES_set_encrypt_key(reinterpret_cast<const uchar*>(key.constData()), 256, &schedule);
    else
        AES_set_decrypt_key(reinterpret_cast<const uchar*>(key.constData()), 256, &schedule);
    QByteArray out(in.size(), '\0');
    AES_ige_encrypt(reinterpret_cast<const uchar*>(in.constData()),
                    reinterpret_cast<uchar*>(out.data()), size_t(in.size()), &schedule,
                    reinterpret_cast<uchar*>(iv.data()), encrypt ? AES_ENCRYPT : AES_DECRYPT);
    return out;
}

inline QByteArray be32(quint32 v)
{
    QByteArray out(4, '\0');
    qToBigEndian(v, out.data());
    return out;
}

inline QByteArray random(int n)
{
    QByteArray out(n, '\0');
    if (n > 0)
        RAND_bytes(reinterpret_cast<uchar*>(out.data()), n);
    return out;
}

// How a crafted file departs from a good one.
struct Craft {
    // Written to the file as one byte, so only 0 to 255 can be represented.
    int padding = 64;
    int saltSize = 48;
    qint64 lengthWord = -1;  // -1: the true length
    bool badMsgKey = false;
    int bodyCut = 0;        // bytes removed from the end of the body
    int bodyDeclared = -1;  // body length word when not the true one
};

// A file holding `records` (field records as the storage writes them).
inline QByteArray craft(const QByteArray& password, const QByteArray& records,
                        const Craft& c = Craft())
{
    // Reserves room for the length word, which counts itself: 10 bytes of records give 14, and
    // zero filling then brings the plain text to 16.
    QByteArray plain(4, '\0');
    plain += records;
    const quint32 p = c.lengthWord < 0 ? quint32(plain.size()) : quint32(c.lengthWord);
    qToLittleEndian(p, plain.data());
    // Hashed before the zero filling, so the key covers the length word and the records but not
    // the filler. Parsing has to cut at the same point to get the same hash.
    QByteArray msgKey = sha1(plain).left(16);
    if (c.badMsgKey)
        msgKey[0] = char(msgKey[0] ^ 1);
    while (plain.size() % 16 != 0)
        plain.append('\0');
    const QByteArray salt = random(c.saltSize);
    QByteArray key, iv;
    // Only a 48-byte salt takes part in the key; one of another size is still written to the file.
    aesKeyIv(deriveKey(password, salt.size() == 48 ? salt : QByteArray(48, '\0')), msgKey, key, iv);
    QByteArray body = ige(plain, key, iv, true);
    // Cut before the size word is worked out, so a cut alone leaves a size that matches the
    // shortened body. Setting bodyDeclared as well makes the two disagree.
    body.chop(c.bodyCut);

    QByteArray file("\xFB\x75\x82\x81", 4);
    file.append(char(quint8(c.padding)));
    file += random(c.padding);
    file += be32(quint32(salt.size())) + salt + msgKey;
    file += be32(c.bodyDeclared < 0 ? quint32(body.size()) : quint32(c.bodyDeclared)) + body;
    return file;
}

// One record: number, version (big-endian 16-bit each) and the value bytes.
inline QByteArray record(quint16 number, quint16 version, const QByteArray& value)
{
    // The value follows the 4-byte header with no length of its own, so a reader must know its
    // form from the number and version.
    QByteArray out(4, '\0');
    qToBigEndian(number, out.data());
    qToBigEndian(version, out.data() + 2);
    return out + value;
}

// A file taken apart by the layout; `error` says what did not fit.
struct Parsed {
    // Empty on success. After an error, the fields filled before the failed check keep their
    // values; a message key error leaves them all filled.
    QString error;
    int padding = -1;
    QByteArray salt;
    QByteArray msgKey;
    QByteArray body;
    QByteArray plain;  // the P meaningful bytes, length word included
    QByteArray tail;   // the padding after them
};

inline Parsed parse(const QByteArray& file, const QByteArray& password)
{
    Parsed r;
    if (file.left(4) != QByteArray("\xFB\x75\x82\x81", 4)) {
        r.error = QStringLiteral("magic");
        return r;
    }
    r.padding = quint8(file.at(4));
    // Start of the salt size, after magic, padding count and padding. With 64 bytes of padding
    // this is 69, so the salt starts at 73, the message key at 121, the body size at 137 and the
    // body at 141.
    qsizetype at = 5 + r.padding;
    const quint32 saltSize = qFromBigEndian<quint32>(file.constData() + at);
    if (saltSize != 48) {
        r.error = QStringLiteral("salt size");
        return r;
    }
    r.salt = file.mid(at + 4, 48);
    r.msgKey = file.mid(at + 52, 16);
    const quint32 bodySize = qFromBigEndian<quint32>(file.constData() + at + 68);
    r.body = file.mid(at + 72);
    // The body is everything left in the file, so extra bytes at the end fail here just as missing
    // ones do.
    if (qsizetype(bodySize) != r.body.size() || bodySize == 0 || bodySize % 16 != 0) {
        r.error = QStringLiteral("body size");
        return r;
    }
    QByteArray key, iv;
    aesKeyIv(deriveKey(password, r.salt), r.msgKey, key, iv);
    const QByteArray plain = ige(r.body, key, iv, false);
    const quint32 p = qFromLittleEndian<quint32>(plain.constData());
    // The word counts its own 4 bytes and cannot pass the decrypted size. A wrong password yields
    // noise, which fails here or at the hash check below.
    if (p < 4 || p > quint32(plain.size())) {
        r.error = QStringLiteral("length word");
        return r;
    }
    r.plain = plain.left(p);
    r.tail = plain.mid(p);
    if (sha1(r.plain).left(16) != r.msgKey)
        r.error = QStringLiteral("message key");
    return r;
}

// A file that cannot be opened and an empty one both give an empty array.
inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The permission bits of a path, -1 when it is missing.
inline int mode(const QString& path)
{
    struct stat st;
    // Follows symbolic links, so the bits are those of the target.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// Big-endian cursor over decrypted records.
struct Cursor {
    // A read past the end moves the position to one beyond the size. From there even a zero-length
    // read fails, so callers can read a whole run of fields and check ok() once at the end.
    explicit Cursor(const QByteArray& bytes, qsizetype at = 0) : data(bytes), pos(at) {}
    bool has(qsizetype n) const { return pos + n <= data.size(); }
    quint8 u8() { return has(1) ? quint8(data.at(pos++)) : (pos = data.size() + 1, 0); }
    quint16 u16()
    {
        if (!has(2))
            return pos = data.size() + 1, 0;
        const quint16 v = qFromBigEndian<quint16>(data.constData() + pos);
        pos += 2;
        return v;
    }
    quint32 u32()
    {
        if (!has(4))
            return pos = data.size() + 1, 0;
        const quint32 v = qFromBigEndian<quint32>(data.constData() + pos);
        pos += 4;
        return v;
    }
    quint64 u64()
    {
        // Read in its own statement, since two reads within one expression would have no fixed
        // order.
        const quint64 high = u32();
        return high << 32 | u32();
    }
    double f64()
    {
        const quint64 bits = u64();
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    // A length of 0xFFFFFFFF means a null array and leaves the cursor good. If the length itself
    // is cut off, u32() gives 0 and the next check still fails.
    QByteArray bytes()
    {
        const quint32 n = u32();
        if (n == 0xFFFFFFFF)
            return QByteArray();
        if (!has(n))
            return pos = data.size() + 1, QByteArray();
        const QByteArray v = data.mid(pos, n);
        pos += n;
        return v;
    }
    // The length counts bytes, not characters: 00 00 00 04 00 48 00 69 reads as "Hi". An odd
    // length cannot hold UTF-16 units and spoils the cursor.
    QString string()
    {
        const quint32 n = u32();
        if (n == 0xFFFFFFFF)
            return QString();
        if (!has(n) || n % 2)
            return pos = data.size() + 1, QString();
        QString v(n / 2, Qt::Uninitialized);
        for (quint32 i = 0; i < n / 2; ++i)
            v[i] = QChar(qFromBigEndian<quint16>(data.constData() + pos + 2 * i));
        pos += n;
        return v;
    }
    bool ok() const { return pos <= data.size(); }
    // True only when the data was used up exactly; a failed read leaves the position one too far.
    bool atEnd() const { return pos == data.size(); }

    QByteArray data;
    qsizetype pos;
};

}  // namespace settingsfile
