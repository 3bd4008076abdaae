#pragma once

namespace crv {
class Error;
}

namespace crv::gui {

// A sign-in request that fails because the key is already authorized logs
// the account out; true when it did.
bool logoutIfAlreadyAuthorized(const Error& error);

}  // namespace crv::gui
