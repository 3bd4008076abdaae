/*
 * Keeps the list of live call watchers and the hooks through which lower layers reach the call
 * manager. Watchers enter the list in their constructor and leave it in their destructor, and
 * notifyAll walks a copy of it, checking each entry against the live list before calling. The
 * hooks and the id reader are set separately, so the queries cope with either being absent.
 */
#include "base/callwatcher.h"

#include <algorithm>

namespace crv::calls {

namespace {

struct Entry {
    CallWatcher* watcher;
    // Tells a watcher from a later one made at the same address.
    quint64 serial;
};

std::vector<Entry>& watcherList()
{
    static std::vector<Entry> list;
    return list;
}

quint64 nextSerial()
{
    // Starts at 0 and is raised before use, so the first watcher gets 1 and no number is given out
    // twice.
    static quint64 serial = 0;
    return ++serial;
}

bool isRegistered(const Entry& entry)
{
    const std::vector<Entry>& list = watcherList();
    return std::any_of(list.begin(), list.end(), [&entry](const Entry& other) {
        // Both parts must match. If the watcher with serial 3 is destroyed and a new one at the
        // same address gets 7, the snapshot entry with 3 no longer matches and the newcomer is not
        // called.
        return other.watcher == entry.watcher && other.serial == entry.serial;
    });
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
    watcherList().push_back({this, nextSerial()});
}

CallWatcher::~CallWatcher()
{
    std::vector<Entry>& list = watcherList();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const Entry& entry) { return entry.watcher == this; }),
               list.end());
}

void CallWatcher::callStateChanged(CallStates) {}

CallEntity* CallWatcher::callEntity()
{
    return hooks().callEntity ? hooks().callEntity() : nullptr;
}

qint64 CallWatcher::currentCallId()
{
    CallEntity* call = callEntity();
    // Needs both a call record and a reader; without either the id is 0.
    return call && callIdReader() ? callIdReader()(call) : 0;
}

void CallWatcher::setCallIdReader(CallIdReader reader)
{
    callIdReader() = reader;
}

std::vector<CallWatcher*> CallWatcher::watchers()
{
    std::vector<CallWatcher*> result;
    result.reserve(watcherList().size());
    for (const Entry& entry : watcherList())
        result.push_back(entry.watcher);
    return result;
}

void CallWatcher::notifyAll(CallStates state)
{
    // A watcher may destroy others (a window and its widgets) while it is told.
    const std::vector<Entry> snapshot = watcherList();
    for (const Entry& entry : snapshot) {
        if (isRegistered(entry))
            entry.watcher->callStateChanged(state);
    }
}

void CallWatcher::setHooks(Hooks value)
{
    hooks() = std::move(value);
}

void CallWatcher::clearHooks()
{
    // Empty functions make callEntity() return null and deactivateCall() do nothing. The id reader
    // stays registered.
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
