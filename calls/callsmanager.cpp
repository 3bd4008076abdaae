#include "calls/callsmanager.h"

#include "calls/callentity.h"

namespace crv::calls {

namespace {
CallsManager* theManager = nullptr;
}

CallsManager::CallsManager() : call_(std::make_unique<CallEntity>()) {}

CallsManager::~CallsManager()
{
    if (theManager == this)
        theManager = nullptr;
}

CallsManager* CallsManager::instance()
{
    if (!theManager)
        theManager = new CallsManager();
    return theManager;
}

bool CallsManager::exists()
{
    return theManager != nullptr;
}

void CallsManager::deleteInstance()
{
    CallsManager* manager = theManager;
    theManager = nullptr;
    delete manager;
}

}  // namespace crv::calls
