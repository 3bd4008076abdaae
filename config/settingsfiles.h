#pragma once

#include "config/settingsstorage.h"

namespace crv::config {

// "settings": preferences, window placement, call settings, log level,
// endpoints, lock-screen failures and the splitter ratio; always under the
// empty passcode.
class UnsecureSettingsStorage : public SettingsStorage {
public:
    UnsecureSettingsStorage();
};

// "settings1": the sign-in phone, the message-id counter and the
// authorisation key record, under the local passcode.
class SecureSettingsStorage : public SettingsStorage {
public:
    SecureSettingsStorage();
};

}  // namespace crv::config
