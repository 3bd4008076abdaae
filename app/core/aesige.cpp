#include "app/core/aesige.h"

#include "app/core/authkey.h"
#include "app/core/hashing.h"

#include <cstring>

// AES_ige_encrypt is deprecated in OpenSSL 3 but still shipped; no EVP cipher
// offers IGE.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/aes.h>
#include <openssl/crypto.h>

namespace crv::base {

namespace {

bool ige(const void* src, void* dst, qint64 length, const void* key32, void* iv32, bool encrypt)
{
    if (length <= 0 || length % AES_BLOCK_SIZE != 0 || !src || !dst || !key32 || !iv32)
        return false;
    AES_KEY schedule;
    const auto* key = static_cast<const unsigned char*>(key32);
    if (encrypt)
        AES_set_encrypt_key(key, 256, &schedule);
    else
        AES_set_decrypt_key(key, 256, &schedule);
    AES_ige_encrypt(static_cast<const unsigned char*>(src), static_cast<unsigned char*>(dst),
                    size_t(length), &schedule, static_cast<unsigned char*>(iv32),
                    encrypt ? AES_ENCRYPT : AES_DECRYPT);
    OPENSSL_cleanse(&schedule, sizeof schedule);
    return true;
}

}  // namespace

bool aesIgeEncrypt(const void* src, void* dst, qint64 length, const void* key32, void* iv32)
{
    return ige(src, dst, length, key32, iv32, true);
}

bool aesIgeDecrypt(const void* src, void* dst, qint64 length, const void* key32, void* iv32)
{
    return ige(src, dst, length, key32, iv32, false);
}

void aesKeyIvFromMsgKey(const void* authKey256, const void* msgKey16, int x, void* key32,
                        void* iv32)
{
    const auto* k = static_cast<const uchar*>(authKey256);
    const auto* m = static_cast<const uchar*>(msgKey16);
    auto* key = static_cast<uchar*>(key32);
    auto* iv = static_cast<uchar*>(iv32);

    uchar buf[16 + 32 + 16];
    uchar a[20], b[20], c[20], d[20];

    std::memcpy(buf, m, 16);
    std::memcpy(buf + 16, k + x, 32);
    sha1(buf, 48, a);

    std::memcpy(buf, k + 32 + x, 16);
    std::memcpy(buf + 16, m, 16);
    std::memcpy(buf + 32, k + 48 + x, 16);
    sha1(buf, 48, b);

    std::memcpy(buf, k + 64 + x, 32);
    std::memcpy(buf + 32, m, 16);
    sha1(buf, 48, c);

    std::memcpy(buf, m, 16);
    std::memcpy(buf + 16, k + 96 + x, 32);
    sha1(buf, 48, d);

    std::memcpy(key, a, 8);
    std::memcpy(key + 8, b + 8, 12);
    std::memcpy(key + 20, c + 4, 12);

    std::memcpy(iv, a + 8, 12);
    std::memcpy(iv + 12, b, 8);
    std::memcpy(iv + 20, c + 16, 4);
    std::memcpy(iv + 24, d, 8);

    OPENSSL_cleanse(buf, sizeof buf);
    OPENSSL_cleanse(a, sizeof a);
    OPENSSL_cleanse(b, sizeof b);
    OPENSSL_cleanse(c, sizeof c);
    OPENSSL_cleanse(d, sizeof d);
}

void aesKeyIvFromMsgKey(const AuthKey& authKey, const void* msgKey16, int x, void* key32,
                        void* iv32)
{
    aesKeyIvFromMsgKey(authKey.data(), msgKey16, x, key32, iv32);
}

}  // namespace crv::base
