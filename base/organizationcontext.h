#pragma once

namespace crv::base {

// The organisation a context's work belongs to.
class IOrganizationContext {
public:
    virtual ~IOrganizationContext();

    // The organisation's id; 0 means no organisation.
    virtual int organizationId() const = 0;
};

}  // namespace crv::base
