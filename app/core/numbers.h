#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace crv::base {

// Splits n into two primes 1 < p < q with p * q = n. False, with p = q = 0,
// for an even n and for any n that is not such a product.
bool factorizePq(quint64 n, quint64& p, quint64& q);
// The value of 1 to 8 bytes read most significant first; 0 otherwise.
quint64 bigEndianToUInt64(const QByteArray& bytes);
// The 4 bytes of the value, most significant first.
QByteArray uint32ToBigEndian(qint32 value);

// Fills the buffer with cryptographically strong bytes; 1 on success.
int randomBytes(void* buffer, qint32 length);
// Absolute value of a random 32-bit number (the minimum stays as it is).
qint32 randomInt();
// Next identifier for locally built objects: negative and decreasing.
qint64 nextLocalId();
// The first local file id made from a drawn 32-bit number: from -2048 to -1.
qint64 firstLocalFileId(qint32 drawn);
// Next local file id for uploads: process-wide, negative and decreasing,
// safe to call from several threads.
qint64 nextLocalFileId();

}  // namespace crv::base
