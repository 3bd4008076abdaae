/*
 * Gives the interface's virtual destructor its single out-of-line definition.
 */
#include "base/organizationcontext.h"

namespace crv::base {

IOrganizationContext::~IOrganizationContext() = default;

}  // namespace crv::base
