#pragma once

// Call upgrades served end to end at the test server: when the call relay
// answers an upgrade, the conference bridge opens a conference in the new
// chat, and once its room exists the conversation's service messages go to
// both sides in one container that carries the chat: the call's upgrade in
// each side's one-to-one conversation, then the conference's creation in the
// chat (by the asking user, started by the system). The messages enter the
// organisation's user log:
//
//     testserver::CallUpgrades upgrades(relay, bridge, updates);
//     QTRY_COMPARE(relay.requests(tl::calls::TLPUpgradeCall::kTypeId).size(), 1);
//
// It must go before the relay, the bridge and the update service.

#include <QtGlobal>

#include <functional>
#include <memory>

namespace testserver {

class CallRelay;
class ConferenceBridge;
struct CallUpgrade;
class UpdateService;
struct CallUpgradesState;

class CallUpgrades {
public:
    CallUpgrades(CallRelay& relay, ConferenceBridge& bridge, UpdateService& updates);
    // Takes the relay's listener away.
    ~CallUpgrades();
    // With an announcer, an upgrade whose conference `callId` is ready goes
    // to it, on the server thread outside every lock, instead of the update
    // service's log; an empty one restores the log.
    void setAnnouncer(std::function<void(const CallUpgrade&, qint64 callId)> announcer);
    CallUpgrades(const CallUpgrades&) = delete;
    CallUpgrades& operator=(const CallUpgrades&) = delete;

private:
    CallRelay& relay_;
    std::shared_ptr<CallUpgradesState> state_;
};

}  // namespace testserver
