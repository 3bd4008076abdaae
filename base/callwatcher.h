#pragma once

#include <QtGlobal>

#include <functional>
#include <vector>

namespace crv {

class CallEntity;

// States of the current call.
enum CallStates : qint32 {
    INACTIVE = 0,
    CONNECTING = 1,
    PREACTIVE = 2,
    ACTIVE = 3,
    RECONNECTING = 4,
    UPGRADING = 5,
    ERROR = 6,
    // Leaving an own moderated conference: it is switched to the regular kind
    // before the call is dropped.
    SWITCHING_TO_REGULAR = 7,
    // A conference join retried after the server found the user in a call.
    REJOINING = 8,
    DISCONNECTING = 9,
};

}  // namespace crv

namespace crv::calls {

// An object told of every change of the call state. The call manager lives
// above this library: it fills the hooks below when it is made and clears
// them when it goes, and reads the watcher list on every change.
class CallWatcher {
public:
    CallWatcher();
    virtual ~CallWatcher();

    CallWatcher(const CallWatcher&) = delete;
    CallWatcher& operator=(const CallWatcher&) = delete;

    virtual void callStateChanged(CallStates state);

    // The manager's call record; null while there is no manager.
    static CallEntity* callEntity();
    // The id of the manager's current call; 0 without a call. The record's
    // type lives in the call layer, which registers how to read the id.
    using CallIdReader = qint64 (*)(const CallEntity* call);
    static qint64 currentCallId();
    static void setCallIdReader(CallIdReader reader);

    // The watchers of this moment, in registration order.
    static std::vector<CallWatcher*> watchers();
    // Tells every watcher of the state; a watcher destroyed by an earlier
    // one is skipped.
    static void notifyAll(CallStates state);

    // What the manager offers to the layers below it.
    struct Hooks {
        std::function<CallEntity*()> callEntity;
        // Drops the current call and sets the state to INACTIVE.
        std::function<void()> deactivate;
    };
    static void setHooks(Hooks hooks);
    static void clearHooks();

    // Sets the call state to INACTIVE through the manager; nothing while
    // there is no manager (and so no call).
    static void deactivateCall();
};

}  // namespace crv::calls
