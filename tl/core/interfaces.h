#pragma once

#include "tl/core/rvlobject.h"

#include <QSharedPointer>

// Result and marker interfaces. A model type that implements one derives from
// it as well (virtually). The static `create` functions read any implementing
// constructor; they are defined with the factories.

namespace tl {

class RVL_void;

// Every server error.
class RVLError : public virtual core::RVLModel {
public:
    bool isError() const override;
    static QSharedPointer<RVLError> create(core::TLstream& stream);
};

// Abstract base of the server's error families.
class TLError : public virtual RVLError {
public:
    static QSharedPointer<TLError> create(core::TLstream& stream);
};

class RVLAuthorizationResponse : public virtual core::RVLModel {
public:
    bool isAuthorizationResponse() const override;
    static QSharedPointer<RVLAuthorizationResponse> create(core::TLstream& stream);
};

class RVLTempAuthorizationResponse : public virtual core::RVLModel {
public:
    bool isTempAuthorizationResponse() const override;
    static QSharedPointer<RVLTempAuthorizationResponse> create(core::TLstream& stream);
};

class RVLLogoutResponse : public virtual core::RVLModel {
public:
    bool isLogoutResponse() const override;
    static QSharedPointer<RVLLogoutResponse> create(core::TLstream& stream);
};

class RVLTempPermission : public virtual core::RVLModel {
public:
    bool isTempPermission() const override;
    static QSharedPointer<RVLTempPermission> create(core::TLstream& stream);
};

class RVLTempPermissionSet : public virtual core::RVLModel {
public:
    bool isTempPermissionSet() const override;
    static QSharedPointer<RVLTempPermissionSet> create(core::TLstream& stream);
};

class RVLTempUserAuthorizationResponse : public virtual core::RVLModel {
public:
    bool isTempUserAuthorizationResponse() const override;
    static QSharedPointer<RVLTempUserAuthorizationResponse> create(core::TLstream& stream);
};

// The result of every request that returns nothing.
class RVLVoid : public virtual core::RVLModel {
public:
    // The object itself when it is tl::RVL_void, else null.
    virtual RVL_void* asVoid();
    static QSharedPointer<RVLVoid> create(core::TLstream& stream);
};

// Marker interfaces: no state, no operations.
class RVLAccount {
public:
    virtual ~RVLAccount();
    static QSharedPointer<RVLAccount> create(core::TLstream& stream);
};

class RVLUser {
public:
    virtual ~RVLUser();
    static QSharedPointer<RVLUser> create(core::TLstream& stream);
};

class RVLInstantUpdate {
public:
    virtual ~RVLInstantUpdate();
    static QSharedPointer<RVLInstantUpdate> create(core::TLstream& stream);
};

// Interfaces that no constructor implements: their factories read nothing and
// throw RVException("<Class>::create", "not implemented").
class RVLEvent {
public:
    virtual ~RVLEvent();
    static QSharedPointer<RVLEvent> create(core::TLstream& stream);
};

class RVLPluginTransientUpdate {
public:
    virtual ~RVLPluginTransientUpdate();
    static QSharedPointer<RVLPluginTransientUpdate> create(core::TLstream& stream);
};

}  // namespace tl
