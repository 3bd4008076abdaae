/*
 * Returns a stored sign-in to its starting values and rebuilds keys from saved bytes.
 */
#include "config/authkeyrecord.h"

namespace crv::config {

void AuthKeyRecord::reset()
{
    expiry = -1;
    key = base::createAuthKey();
    kind = ByPhone;
}

base::AuthKeyPtr restoreAuthKey(const QByteArray& key, quint64 keyId)
{
    return base::AuthKeyPtr::create(key, keyId);
}

}  // namespace crv::config
