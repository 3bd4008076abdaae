#include "tl/core/interfaces.h"

#include "tl/core/rvexception.h"

namespace tl {

RVL_void* RVLVoid::asVoid()
{
    return nullptr;
}

bool RVLError::isError() const
{
    return true;
}

bool RVLAuthorizationResponse::isAuthorizationResponse() const
{
    return true;
}

bool RVLTempAuthorizationResponse::isTempAuthorizationResponse() const
{
    return true;
}

bool RVLLogoutResponse::isLogoutResponse() const
{
    return true;
}

bool RVLTempPermission::isTempPermission() const
{
    return true;
}

bool RVLTempPermissionSet::isTempPermissionSet() const
{
    return true;
}

bool RVLTempUserAuthorizationResponse::isTempUserAuthorizationResponse() const
{
    return true;
}

RVLAccount::~RVLAccount() = default;

RVLUser::~RVLUser() = default;

RVLInstantUpdate::~RVLInstantUpdate() = default;

RVLEvent::~RVLEvent() = default;

QSharedPointer<RVLEvent> RVLEvent::create(core::TLstream&)
{
    throw RVException("RVLEvent::create", "not implemented");
}

RVLPluginTransientUpdate::~RVLPluginTransientUpdate() = default;

QSharedPointer<RVLPluginTransientUpdate> RVLPluginTransientUpdate::create(core::TLstream&)
{
    throw RVException("RVLPluginTransientUpdate::create", "not implemented");
}

}  // namespace tl
