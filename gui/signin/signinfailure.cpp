#include "gui/signin/signinfailure.h"

#include "base/appmanager/rvappmanager.h"
#include "net/error.h"

namespace crv::gui {
namespace {

// Error::BadRequestAlreadyAuthorized
constexpr int kAlreadyAuthorized = 16;

}  // namespace

bool logoutIfAlreadyAuthorized(const Error& error)
{
    if (error.code() != kAlreadyAuthorized)
        return false;
    if (base::RVAppManager* manager = base::RVAppManager::instance())
        manager->logout();
    return true;
}

}  // namespace crv::gui
