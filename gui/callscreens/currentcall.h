#pragma once

#include "app/core/uifacade.h"
#include "base/callwatcher.h"
#include "calls/callsmanager.h"
#include "gui/callscreens/callguimode.h"

namespace crv::gui::currentcall {

// The call manager's record of the current call; null without a manager.
inline CallEntity* call()
{
    return calls::CallWatcher::callEntity();
}

// The call manager when it exists; the call views never make it.
inline calls::CallsManager* manager()
{
    return calls::CallsManager::exists() ? calls::CallsManager::instance() : nullptr;
}

// How the facade shows the call now.
inline int facadeMode()
{
    UiFacade* ui = UiFacade::instance();
    return ui ? ui->callGuiMode() : NoCallGui;
}

}  // namespace crv::gui::currentcall
