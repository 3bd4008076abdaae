#pragma once

#include "tl/core/tlobject.h"

// Request kinds. The RVL kinds say how a request is authorised; the TL bases
// are what generated requests derive from. The request sender recognises
// requests made within an organisation by a dynamic cast to
// TLOrganizationRequest, TLAnyAuthOrganizationRequest or
// TLTempAuthOrganizationRequest.
//
// Requests are written, never read: each `create` throws
// RVException("<Class>::create", "not implemented") with the stream untouched.

namespace tl {

class RVLAuthorizedRequest : public virtual core::RVLRequest {
public:
    static QSharedPointer<RVLAuthorizedRequest> create(core::TLstream& stream);
};

class RVLUnauthorizedRequest : public virtual core::RVLRequest {
public:
    static QSharedPointer<RVLUnauthorizedRequest> create(core::TLstream& stream);
};

class RVLAuthorizationRequest : public virtual core::RVLRequest {
public:
    static QSharedPointer<RVLAuthorizationRequest> create(core::TLstream& stream);
};

class RVLTempAuthorizationRequest : public virtual core::RVLRequest {
public:
    static QSharedPointer<RVLTempAuthorizationRequest> create(core::TLstream& stream);
};

class RVLSomehowAuthorizedRequest : public virtual core::RVLRequest {
public:
    static QSharedPointer<RVLSomehowAuthorizedRequest> create(core::TLstream& stream);
};

class RVLTempAuthorizedRequest : public virtual core::RVLRequest {
public:
    static QSharedPointer<RVLTempAuthorizedRequest> create(core::TLstream& stream);
};

class RVLOrganizationRequest : public virtual RVLAuthorizedRequest {
public:
    static QSharedPointer<RVLOrganizationRequest> create(core::TLstream& stream);
};

class RVLLogoutRequest : public virtual RVLAuthorizedRequest {
public:
    static QSharedPointer<RVLLogoutRequest> create(core::TLstream& stream);
};

class RVLAnyAuthOrganizationRequest : public virtual RVLSomehowAuthorizedRequest {
public:
    static QSharedPointer<RVLAnyAuthOrganizationRequest> create(core::TLstream& stream);
};

class RVLTempAuthOrganizationRequest : public virtual RVLTempAuthorizedRequest {
public:
    static QSharedPointer<RVLTempAuthOrganizationRequest> create(core::TLstream& stream);
};

class TLAuthorizedRequest : public virtual RVLAuthorizedRequest, public virtual TLRequest {
public:
    static QSharedPointer<TLAuthorizedRequest> create(core::TLstream& stream);
};

class TLOrganizationRequest : public virtual RVLOrganizationRequest,
                              public virtual TLAuthorizedRequest {
public:
    static QSharedPointer<TLOrganizationRequest> create(core::TLstream& stream);
};

class TLUnauthorizedRequest : public virtual RVLUnauthorizedRequest, public virtual TLRequest {
public:
    static QSharedPointer<TLUnauthorizedRequest> create(core::TLstream& stream);
};

class TLLogoutRequest : public virtual RVLLogoutRequest, public virtual TLAuthorizedRequest {
public:
    static QSharedPointer<TLLogoutRequest> create(core::TLstream& stream);
};

class TLAuthorizationRequest : public virtual RVLAuthorizationRequest, public virtual TLRequest {
public:
    static QSharedPointer<TLAuthorizationRequest> create(core::TLstream& stream);
};

class TLTempAuthorizationRequest : public virtual RVLTempAuthorizationRequest,
                                   public virtual TLRequest {
public:
    static QSharedPointer<TLTempAuthorizationRequest> create(core::TLstream& stream);
};

class TLSomehowAuthorizedRequest : public virtual RVLSomehowAuthorizedRequest,
                                   public virtual TLRequest {
public:
    static QSharedPointer<TLSomehowAuthorizedRequest> create(core::TLstream& stream);
};

class TLAnyAuthOrganizationRequest : public virtual RVLAnyAuthOrganizationRequest,
                                     public virtual TLSomehowAuthorizedRequest {
public:
    static QSharedPointer<TLAnyAuthOrganizationRequest> create(core::TLstream& stream);
};

class TLTempAuthorizedRequest : public virtual RVLTempAuthorizedRequest, public virtual TLRequest {
public:
    static QSharedPointer<TLTempAuthorizedRequest> create(core::TLstream& stream);
};

class TLTempAuthOrganizationRequest : public virtual RVLTempAuthOrganizationRequest,
                                      public virtual TLTempAuthorizedRequest {
public:
    static QSharedPointer<TLTempAuthOrganizationRequest> create(core::TLstream& stream);
};

}  // namespace tl
