/*
 * Defaults for implementations of the interface: one that overrides no token reports an empty
 * string.
 */
#include "app/core/organizationcontext.h"

namespace crv::base {

IOrganizationContext::~IOrganizationContext() = default;

QString IOrganizationContext::organizationToken() const
{
    return QString();
}

}  // namespace crv::base
