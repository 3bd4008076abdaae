#include "tl/core/requests.h"

#include "tl/core/rvexception.h"

namespace tl {

QSharedPointer<RVLAuthorizedRequest> RVLAuthorizedRequest::create(core::TLstream&)
{
    throw RVException("RVLAuthorizedRequest::create", "not implemented");
}

QSharedPointer<RVLUnauthorizedRequest> RVLUnauthorizedRequest::create(core::TLstream&)
{
    throw RVException("RVLUnauthorizedRequest::create", "not implemented");
}

QSharedPointer<RVLAuthorizationRequest> RVLAuthorizationRequest::create(core::TLstream&)
{
    throw RVException("RVLAuthorizationRequest::create", "not implemented");
}

QSharedPointer<RVLTempAuthorizationRequest> RVLTempAuthorizationRequest::create(core::TLstream&)
{
    throw RVException("RVLTempAuthorizationRequest::create", "not implemented");
}

QSharedPointer<RVLSomehowAuthorizedRequest> RVLSomehowAuthorizedRequest::create(core::TLstream&)
{
    throw RVException("RVLSomehowAuthorizedRequest::create", "not implemented");
}

QSharedPointer<RVLTempAuthorizedRequest> RVLTempAuthorizedRequest::create(core::TLstream&)
{
    throw RVException("RVLTempAuthorizedRequest::create", "not implemented");
}

QSharedPointer<RVLOrganizationRequest> RVLOrganizationRequest::create(core::TLstream&)
{
    throw RVException("RVLOrganizationRequest::create", "not implemented");
}

QSharedPointer<RVLLogoutRequest> RVLLogoutRequest::create(core::TLstream&)
{
    throw RVException("RVLLogoutRequest::create", "not implemented");
}

QSharedPointer<RVLAnyAuthOrganizationRequest> RVLAnyAuthOrganizationRequest::create(core::TLstream&)
{
    throw RVException("RVLAnyAuthOrganizationRequest::create", "not implemented");
}

QSharedPointer<RVLTempAuthOrganizationRequest> RVLTempAuthOrganizationRequest::create(
    core::TLstream&)
{
    throw RVException("RVLTempAuthOrganizationRequest::create", "not implemented");
}

QSharedPointer<TLAuthorizedRequest> TLAuthorizedRequest::create(core::TLstream&)
{
    throw RVException("TLAuthorizedRequest::create", "not implemented");
}

QSharedPointer<TLOrganizationRequest> TLOrganizationRequest::create(core::TLstream&)
{
    throw RVException("TLOrganizationRequest::create", "not implemented");
}

QSharedPointer<TLUnauthorizedRequest> TLUnauthorizedRequest::create(core::TLstream&)
{
    throw RVException("TLUnauthorizedRequest::create", "not implemented");
}

QSharedPointer<TLLogoutRequest> TLLogoutRequest::create(core::TLstream&)
{
    throw RVException("TLLogoutRequest::create", "not implemented");
}

QSharedPointer<TLAuthorizationRequest> TLAuthorizationRequest::create(core::TLstream&)
{
    throw RVException("TLAuthorizationRequest::create", "not implemented");
}

QSharedPointer<TLTempAuthorizationRequest> TLTempAuthorizationRequest::create(core::TLstream&)
{
    throw RVException("TLTempAuthorizationRequest::create", "not implemented");
}

QSharedPointer<TLSomehowAuthorizedRequest> TLSomehowAuthorizedRequest::create(core::TLstream&)
{
    throw RVException("TLSomehowAuthorizedRequest::create", "not implemented");
}

QSharedPointer<TLAnyAuthOrganizationRequest> TLAnyAuthOrganizationRequest::create(core::TLstream&)
{
    throw RVException("TLAnyAuthOrganizationRequest::create", "not implemented");
}

QSharedPointer<TLTempAuthorizedRequest> TLTempAuthorizedRequest::create(core::TLstream&)
{
    throw RVException("TLTempAuthorizedRequest::create", "not implemented");
}

QSharedPointer<TLTempAuthOrganizationRequest> TLTempAuthOrganizationRequest::create(core::TLstream&)
{
    throw RVException("TLTempAuthOrganizationRequest::create", "not implemented");
}

}  // namespace tl
