#include "base/context/context.h"

#include "config/runtimeconfig.h"

namespace crv::base {

Context* Context::findDefault()
{
    return find(config::runtimeConfig().defaultOrganizationId);
}

}  // namespace crv::base
