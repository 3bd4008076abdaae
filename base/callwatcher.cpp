#include "base/callwatcher.h"

#include <algorithm>

namespace crv::calls {

namespace {

std::vector<CallWatcher*>& watcherList()
{
    static std::vector<CallWatcher*> list;
    return list;
}

CallWatcher::Hooks& hooks()
{
    static CallWatcher::Hooks current;
    return current;
}

CallWatcher::CallIdReader& callIdReader()
{
    static CallWatcher::CallIdReader reader = nullptr;
    return reader;
}

}  // namespace

CallWatcher::CallWatcher()
{
    watcherList().push_back(this);
}

CallWatcher::~CallWatcher()
{
    std::vector<CallWatcher*>& list = watcherList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void CallWatcher::callStateChanged(CallStates) {}

CallEntity* CallWatcher::callEntity()
{
    return hooks().callEntity ? hooks().callEntity() : nullptr;
}

qint64 CallWatcher::currentCallId()
{
    CallEntity* call = callEntity();
    return call && callIdReader() ? callIdReader()(call) : 0;
}

void CallWatcher::setCallIdReader(CallIdReader reader)
{
    callIdReader() = reader;
}

std::vector<CallWatcher*> CallWatcher::watchers()
{
    return watcherList();
}

void CallWatcher::setHooks(Hooks value)
{
    hooks() = std::move(value);
}

void CallWatcher::clearHooks()
{
    hooks() = Hooks();
}

void CallWatcher::deactivateCall()
{
    // Copied: the call may end the manager's life.
    const std::function<void()> deactivate = hooks().deactivate;
    if (deactivate)
        deactivate();
}

}  // namespace crv::calls
