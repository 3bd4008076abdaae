/*
 * Encrypts and decrypts runs of 16-byte blocks with AES-256 in IGE mode, and derives a message's
 * key and IV from SHA-1 digests. The public cipher functions check their arguments first and then
 * pass the work to loops built on the processor's AES instructions or to OpenSSL. The flag
 * kCpuAes, set during static initialisation, makes that choice when the caller names no engine,
 * and guards the instruction path when one is named. Both paths write the last ciphertext and
 * plaintext blocks back to the IV. Round keys and digests are wiped before the functions that made
 * them return.
 */
#include "app/core/aesige.h"

#include "app/core/authkey.h"
#include "app/core/hashing.h"

#include <cstring>

// AES_ige_encrypt is deprecated in OpenSSL 3 but still shipped; no EVP cipher
// offers IGE. It serves CPUs without the AES instructions.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/aes.h>
#include <openssl/crypto.h>

#if defined(__x86_64__) || defined(__i386__)
#define CRV_AESIGE_X86 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace crv::base {

namespace {

// An __m128i has the same size, so one pointer step in the loops below is one block.
constexpr qint64 kBlock = 16;

// Runs before anything is written: a length of 32 passes, while 0, 20 and negative lengths are
// refused. There is no padding here, so the caller must fill up the last block.
bool acceptable(const void* src, void* dst, qint64 length, const void* key32, void* iv32)
{
    return length > 0 && length % kBlock == 0 && src && dst && key32 && iv32;
}

// Expects arguments that acceptable() has passed. The direction matters twice, because OpenSSL
// prepares a different key schedule for decryption than for encryption. AES_ige_encrypt advances
// the IV itself.
bool portableIge(const void* src, void* dst, qint64 length, const void* key32, void* iv32,
                 bool encrypt)
{
    AES_KEY schedule;
    const auto* key = static_cast<const unsigned char*>(key32);
    if (encrypt)
        AES_set_encrypt_key(key, 256, &schedule);
    else
        AES_set_decrypt_key(key, 256, &schedule);
    AES_ige_encrypt(static_cast<const unsigned char*>(src), static_cast<unsigned char*>(dst),
                    size_t(length), &schedule, static_cast<unsigned char*>(iv32),
                    encrypt ? AES_ENCRYPT : AES_DECRYPT);
    // A plain memset of a local that is about to go out of scope may be optimised away;
    // OPENSSL_cleanse is not.
    OPENSSL_cleanse(&schedule, sizeof schedule);
    return true;
}

#ifdef CRV_AESIGE_X86

// CPUID leaf 1 reports AES in ECX and SSE2 in EDX. Where the leaf does not exist the answer is
// false.
bool cpuHasAes()
{
    unsigned int a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return false;
    return (c & bit_AES) != 0 && (d & bit_SSE2) != 0;
}

// Lets the compiler use AES instructions in the marked functions while the rest of the program
// keeps its baseline target. Such a function may therefore run only after cpuHasAes() has returned
// true.
#define CRV_AES_TARGET __attribute__((target("aes,sse2")))

// An even round key of the AES-256 schedule: the running XOR of the words of
// the key two steps back (w0, w0^w1, ...), each XORed with
// RotWord(SubWord(w3 of the previous key)) ^ rcon, which the assist
// instruction leaves in its top word.
CRV_AES_TARGET inline __m128i foldEven(__m128i prev, __m128i assist)
{
    // Copies the top word into all four lanes, so that one XOR applies it to every word.
    assist = _mm_shuffle_epi32(assist, 0xff);
    // Two shifts give the running XOR without a loop: (w0, w1, w2, w3) first becomes (w0, w0^w1,
    // w1^w2, w2^w3), and shifting that by two words completes the last two lanes.
    prev = _mm_xor_si128(prev, _mm_slli_si128(prev, 4));
    prev = _mm_xor_si128(prev, _mm_slli_si128(prev, 8));
    return _mm_xor_si128(prev, assist);
}

// The odd round key: the previous odd key folded with SubWord of the new even
// key's last word (no rotation, no round constant).
CRV_AES_TARGET inline __m128i foldOdd(__m128i even, __m128i prev)
{
    // With a round constant of 0 the third word of the result is the plain SubWord of the last
    // word, and 0xaa spreads that word over all lanes.
    const __m128i sub = _mm_shuffle_epi32(_mm_aeskeygenassist_si128(even, 0x00), 0xaa);
    prev = _mm_xor_si128(prev, _mm_slli_si128(prev, 4));
    prev = _mm_xor_si128(prev, _mm_slli_si128(prev, 8));
    return _mm_xor_si128(prev, sub);
}

// The 15 encryption round keys of a 256-bit key.
CRV_AES_TARGET void expandKey(const void* key32, __m128i rk[15])
{
    const auto* key = static_cast<const __m128i*>(key32);
    // The first two round keys are the key's own halves. The loads are unaligned because callers
    // may pass any address.
    rk[0] = _mm_loadu_si128(key);
    rk[1] = _mm_loadu_si128(key + 1);
    // The round constant must be an immediate, hence the unrolled steps.
#define CRV_AES_STEP(i, rcon)                                                \
    rk[i] = foldEven(rk[i - 2], _mm_aeskeygenassist_si128(rk[i - 1], rcon)); \
    rk[i + 1] = foldOdd(rk[i], rk[i - 1]);
    // Each step makes two keys from the two before it, so the order is fixed. Two raw keys, six
    // steps of two and the single last key make 15.
    CRV_AES_STEP(2, 0x01)
    CRV_AES_STEP(4, 0x02)
    CRV_AES_STEP(6, 0x04)
    CRV_AES_STEP(8, 0x08)
    CRV_AES_STEP(10, 0x10)
    CRV_AES_STEP(12, 0x20)
    rk[14] = foldEven(rk[12], _mm_aeskeygenassist_si128(rk[13], 0x40));
#undef CRV_AES_STEP
}

// The size is spelled out because rk is a pointer here, and sizeof rk would give the size of that
// pointer.
CRV_AES_TARGET void cleanse(__m128i rk[15])
{
    OPENSSL_cleanse(rk, 15 * sizeof(__m128i));
}

// c[i] = E(p[i] ^ c[i-1]) ^ p[i-1], the IV holding c[-1] then p[-1].
CRV_AES_TARGET bool cpuIgeEncrypt(const void* src, void* dst, qint64 length, const void* key32,
                                  void* iv32)
{
    __m128i rk[15];
    expandKey(key32, rk);
    auto* iv = static_cast<__m128i*>(iv32);
    __m128i prevC = _mm_loadu_si128(iv);
    __m128i prevP = _mm_loadu_si128(iv + 1);
    const auto* in = static_cast<const __m128i*>(src);
    auto* out = static_cast<__m128i*>(dst);
    for (qint64 n = length / kBlock; n > 0; --n, ++in, ++out) {
        // The block is held in a register before the output is stored, which is what allows src
        // and dst to be the same buffer.
        const __m128i p = _mm_loadu_si128(in);
        __m128i x = _mm_xor_si128(_mm_xor_si128(p, prevC), rk[0]);
        // Thirteen full rounds and the final one make the 14 rounds of AES-256; rk[0] was already
        // mixed in above.
        for (int r = 1; r < 14; ++r)
            x = _mm_aesenc_si128(x, rk[r]);
        x = _mm_aesenclast_si128(x, rk[14]);
        // prevP must still be the previous block's plaintext here, so it is replaced only
        // afterwards.
        prevC = _mm_xor_si128(x, prevP);
        prevP = p;
        _mm_storeu_si128(out, prevC);
    }
    // Stored in the order in which they were loaded, so the next call carries on from this block.
    _mm_storeu_si128(iv, prevC);
    _mm_storeu_si128(iv + 1, prevP);
    cleanse(rk);
    return true;
}

// p[i] = D(c[i] ^ p[i-1]) ^ c[i-1], with the same IV layout.
CRV_AES_TARGET bool cpuIgeDecrypt(const void* src, void* dst, qint64 length, const void* key32,
                                  void* iv32)
{
    __m128i rk[15];
    expandKey(key32, rk);
    // The equivalent inverse cipher: round keys in reverse order, the inner
    // ones through InvMixColumns.
    __m128i dk[15];
    // For example, dk[1] comes from rk[13] and dk[13] from rk[1]; the two outer keys are used
    // unchanged.
    dk[0] = rk[14];
    for (int r = 1; r < 14; ++r)
        dk[r] = _mm_aesimc_si128(rk[14 - r]);
    dk[14] = rk[0];
    cleanse(rk);

    auto* iv = static_cast<__m128i*>(iv32);
    __m128i prevC = _mm_loadu_si128(iv);
    __m128i prevP = _mm_loadu_si128(iv + 1);
    const auto* in = static_cast<const __m128i*>(src);
    auto* out = static_cast<__m128i*>(dst);
    for (qint64 n = length / kBlock; n > 0; --n, ++in, ++out) {
        const __m128i c = _mm_loadu_si128(in);
        __m128i x = _mm_xor_si128(_mm_xor_si128(c, prevP), dk[0]);
        for (int r = 1; r < 14; ++r)
            x = _mm_aesdec_si128(x, dk[r]);
        x = _mm_aesdeclast_si128(x, dk[14]);
        // Mirrors the encryption: prevC is still the previous ciphertext here and takes the
        // current one only on the next line.
        prevP = _mm_xor_si128(x, prevC);
        prevC = c;
        _mm_storeu_si128(out, prevP);
    }
    _mm_storeu_si128(iv, prevC);
    _mm_storeu_si128(iv + 1, prevP);
    cleanse(dk);
    return true;
}

#undef CRV_AES_TARGET

#else

bool cpuHasAes()
{
    return false;
}

bool cpuIgeEncrypt(const void*, void*, qint64, const void*, void*)
{
    return false;
}

bool cpuIgeDecrypt(const void*, void*, qint64, const void*, void*)
{
    return false;
}

#endif

// Decided once, before main().
const bool kCpuAes = cpuHasAes();

}  // namespace

AesIgeEngine aesIgeEngine()
{
    return kCpuAes ? AesIgeEngine::CpuInstructions : AesIgeEngine::Portable;
}

bool aesIgeEngineAvailable(AesIgeEngine engine)
{
    return engine == AesIgeEngine::Portable || kCpuAes;
}

// The availability test must come before the dispatch, since an AES instruction on a processor
// without it would stop the program.
bool aesIgeEncrypt(AesIgeEngine engine, const void* src, void* dst, qint64 length,
                   const void* key32, void* iv32)
{
    if (!acceptable(src, dst, length, key32, iv32) || !aesIgeEngineAvailable(engine))
        return false;
    if (engine == AesIgeEngine::CpuInstructions)
        return cpuIgeEncrypt(src, dst, length, key32, iv32);
    return portableIge(src, dst, length, key32, iv32, true);
}

bool aesIgeDecrypt(AesIgeEngine engine, const void* src, void* dst, qint64 length,
                   const void* key32, void* iv32)
{
    if (!acceptable(src, dst, length, key32, iv32) || !aesIgeEngineAvailable(engine))
        return false;
    if (engine == AesIgeEngine::CpuInstructions)
        return cpuIgeDecrypt(src, dst, length, key32, iv32);
    return portableIge(src, dst, length, key32, iv32, false);
}

bool aesIgeEncrypt(const void* src, void* dst, qint64 length, const void* key32, void* iv32)
{
    if (!acceptable(src, dst, length, key32, iv32))
        return false;
    return kCpuAes ? cpuIgeEncrypt(src, dst, length, key32, iv32)
                   : portableIge(src, dst, length, key32, iv32, true);
}

bool aesIgeDecrypt(const void* src, void* dst, qint64 length, const void* key32, void* iv32)
{
    if (!acceptable(src, dst, length, key32, iv32))
        return false;
    return kCpuAes ? cpuIgeDecrypt(src, dst, length, key32, iv32)
                   : portableIge(src, dst, length, key32, iv32, false);
}

// Reads authKey256 from offset x up to x + 128, so with x = 8 at least 136 bytes must be there.
// Each of the four digests covers 48 bytes: the 16-byte message key and 32 bytes of the
// authorisation key, the window moving on by 32 each time.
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

    // Here the message key sits between two 16-byte pieces; with x = 8 these are bytes 40-55 and
    // 56-71 of the authorisation key.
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

    // The key takes 8 + 12 + 12 bytes and the IV 12 + 8 + 4 + 8, 32 each. No digest byte goes into
    // both: a, for instance, gives its first 8 to the key and its last 12 to the IV.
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
