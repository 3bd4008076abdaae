/*
 * Builds key objects and derives their ids from the key bytes; the shared-pointer type is
 * registered with Qt's meta-type system during static initialisation.
 */
#include "app/core/authkey.h"

#include "app/core/hashing.h"

#include <QtEndian>

namespace crv::base {

namespace {

void registerAuthKeyPtr()
{
    // Qt adds the conversion to QObject* for shared pointers to QObjects.
    qRegisterMetaType<AuthKeyPtr>("base::AuthKeyPtr");
}

}  // namespace

Q_CONSTRUCTOR_FUNCTION(registerAuthKeyPtr)

AuthKey::AuthKey(QObject* parent) : QObject(parent), key_(kSize, '\0') {}

// Both initialisers test the size, so a 255-byte key passed with id 7 ends as zeros with id 0 and
// isEmpty() true.
AuthKey::AuthKey(const QByteArray& key, quint64 keyId)
    : key_(key.size() == kSize ? key : QByteArray(kSize, '\0')),
      keyId_(key.size() == kSize ? keyId : 0)
{
}

AuthKeyPtr createAuthKey()
{
    return AuthKeyPtr::create();
}

quint64 authKeyId(const void* bytes)
{
    uchar digest[20];
    sha1(bytes, AuthKey::kSize, digest);
    return qFromLittleEndian<quint64>(digest + 12);
}

AuthKeyPtr makeAuthKey(const void* bytes)
{
    // A deep copy, so the caller may free or overwrite its buffer afterwards.
    const QByteArray key(static_cast<const char*>(bytes), AuthKey::kSize);
    return AuthKeyPtr::create(key, authKeyId(bytes));
}

}  // namespace crv::base
