#include "base/model/calleruser.h"

namespace crv::base {

CallerUser::~CallerUser() = default;

}  // namespace crv::base
