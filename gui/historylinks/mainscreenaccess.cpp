/*
 * Keeps one process-wide pointer to the main screen, null until something registers, with no
 * locking around it.
 */
#include "gui/historylinks/mainscreenaccess.h"

namespace crv::gui {

namespace {

MainScreenAccess* registered = nullptr;

}  // namespace

MainScreenAccess* MainScreenAccess::current()
{
    return registered;
}

void MainScreenAccess::registerImplementation(MainScreenAccess* access)
{
    registered = access;
}

}  // namespace crv::gui
