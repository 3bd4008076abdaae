#pragma once

#include <QString>

namespace crv::base {

// The organisation a context's work belongs to.
class IOrganizationContext {
public:
    virtual ~IOrganizationContext();

    // The organisation's id; 0 means no organisation.
    virtual int organizationId() const = 0;
    // The token that authorises requests within the organisation; empty by
    // default.
    virtual QString organizationToken() const;
};

}  // namespace crv::base
