#pragma once

#include "app/core/authkey.h"

#include <QByteArray>
#include <QtGlobal>

namespace crv::config {

// The stored authorisation.
struct AuthKeyRecord {
    // How the account signed in.
    enum Kind : qint32 { NotSignedIn = 0, ByPhone = 1, ByEmail = 2, Temporary = 3 };

    // Empty key, expiry -1, kind 1.
    void reset();

    // Id 0: no key.
    base::AuthKeyPtr key = base::createAuthKey();
    // Server Unix time until which the sign-in holds; -1 for none.
    qint32 expiry = -1;
    qint32 kind = NotSignedIn;
};

// A saved key: exactly 256 bytes are taken with the saved id as it is; any
// other length gives the all-zero key with id 0.
base::AuthKeyPtr restoreAuthKey(const QByteArray& key, quint64 keyId);

}  // namespace crv::config
