#pragma once

namespace crv::base {
class RVUser;
namespace anonymous {
class RVAnonymousUser;
}
}  // namespace crv::base

namespace crv::gui {

// What the main screen hands its business profile view (view 5), which is
// built above this library.
class BusinessProfileControl {
public:
    virtual ~BusinessProfileControl() = default;

    virtual void setUser(base::RVUser* user) = 0;
    virtual void setAnonymousUser(base::anonymous::RVAnonymousUser* user) = 0;
};

}  // namespace crv::gui
