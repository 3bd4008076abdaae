#pragma once

#include <QtGlobal>

namespace crv::base {

class AuthKey;

// AES-256 in IGE mode. `length` must be a positive multiple of 16 (false and
// nothing written otherwise). `iv` holds 32 bytes and is advanced in place, so
// consecutive calls continue one stream. `src` and `dst` may be the same.
bool aesIgeEncrypt(const void* src, void* dst, qint64 length, const void* key32, void* iv32);
bool aesIgeDecrypt(const void* src, void* dst, qint64 length, const void* key32, void* iv32);

// The two implementations behind the functions above; they give the same
// bytes. The CPU's AES instructions are used where the processor has them
// (decided once at start-up), OpenSSL's portable AES otherwise.
enum class AesIgeEngine { CpuInstructions, Portable };
AesIgeEngine aesIgeEngine();
bool aesIgeEngineAvailable(AesIgeEngine engine);
// One implementation directly (tests and benchmarks); false, with nothing
// written, where the engine is not available or the arguments are refused.
bool aesIgeEncrypt(AesIgeEngine engine, const void* src, void* dst, qint64 length,
                   const void* key32, void* iv32);
bool aesIgeDecrypt(AesIgeEngine engine, const void* src, void* dst, qint64 length,
                   const void* key32, void* iv32);

// Key and IV for one message from the authorisation key and the 16-byte
// message key: x = 0 for what the client sends, x = 8 for what it receives
// (the settings files use x = 8 too).
void aesKeyIvFromMsgKey(const AuthKey& authKey, const void* msgKey16, int x, void* key32,
                        void* iv32);
void aesKeyIvFromMsgKey(const void* authKey256, const void* msgKey16, int x, void* key32,
                        void* iv32);

}  // namespace crv::base
