/*
 * Sets the paused flag before running the matching virtual operation, so that operation already
 * sees the new state.
 */
#include "base/updates/updateshandlerbase.h"

namespace crv::base {

UpdatesHandlerBase::~UpdatesHandlerBase() = default;

void UpdatesHandlerBase::start()
{
    paused_ = false;
    onStart();
}

void UpdatesHandlerBase::pause()
{
    paused_ = true;
    onPause();
}

void UpdatesHandlerBase::reset()
{
    paused_ = true;
    onReset();
}

}  // namespace crv::base
