#pragma once

#include "tl/core/tlobject.h"

// Request kinds. The RVL kinds say how a request is authorised; the TL bases
// are what generated requests derive from. The request sender recognises
// requests made within an organisation by a dynamic cast to
// TLOrganizationRequest, TLAnyAuthOrganizationRequest or
// TLTempAuthOrganizationRequest.

namespace tl {

class RVLAuthorizedRequest : public virtual core::RVLRequest {};
class RVLUnauthorizedRequest : public virtual core::RVLRequest {};
class RVLAuthorizationRequest : public virtual core::RVLRequest {};
class RVLTempAuthorizationRequest : public virtual core::RVLRequest {};
class RVLSomehowAuthorizedRequest : public virtual core::RVLRequest {};
class RVLTempAuthorizedRequest : public virtual core::RVLRequest {};

class RVLOrganizationRequest : public virtual RVLAuthorizedRequest {};
class RVLLogoutRequest : public virtual RVLAuthorizedRequest {};
class RVLAnyAuthOrganizationRequest : public virtual RVLSomehowAuthorizedRequest {};
class RVLTempAuthOrganizationRequest : public virtual RVLTempAuthorizedRequest {};

class TLAuthorizedRequest : public virtual RVLAuthorizedRequest, public virtual TLRequest {};
class TLOrganizationRequest : public virtual RVLOrganizationRequest,
                              public virtual TLAuthorizedRequest {};
class TLUnauthorizedRequest : public virtual RVLUnauthorizedRequest, public virtual TLRequest {};
class TLLogoutRequest : public virtual RVLLogoutRequest, public virtual TLAuthorizedRequest {};
class TLAuthorizationRequest : public virtual RVLAuthorizationRequest, public virtual TLRequest {};
class TLTempAuthorizationRequest : public virtual RVLTempAuthorizationRequest,
                                   public virtual TLRequest {};
class TLSomehowAuthorizedRequest : public virtual RVLSomehowAuthorizedRequest,
                                   public virtual TLRequest {};
class TLAnyAuthOrganizationRequest : public virtual RVLAnyAuthOrganizationRequest,
                                     public virtual TLSomehowAuthorizedRequest {};
class TLTempAuthorizedRequest : public virtual RVLTempAuthorizedRequest,
                                public virtual TLRequest {};
class TLTempAuthOrganizationRequest : public virtual RVLTempAuthOrganizationRequest,
                                      public virtual TLTempAuthorizedRequest {};

}  // namespace tl
