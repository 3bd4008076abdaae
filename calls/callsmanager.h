#pragma once

#include <QList>
#include <QObject>
#include <QTimer>

#include <map>
#include <memory>
#include <set>

#include "app/core/rvtypes.h"
#include "base/callwatcher.h"
#include "base/values/callparticipantid.h"
#include "calls/callentity.h"

namespace crv {

// How a call is ended: for everybody, or by leaving it.
enum CallDropType : qint32 { DropForAll = 0, DropLeave = 1 };

}  // namespace crv

namespace crv::calls {

class RtcProxy;

// Runs the calls of the application: at most one at a time, held in its call
// record, moved through the call states with the work of each state, its
// timers and the connections of the call. Process-wide; GUI thread only.
class CallsManager : public QObject {
    Q_OBJECT
public:
    CallsManager();
    ~CallsManager() override;

    // Created without a parent on first use.
    static CallsManager* instance();
    // Deletes the instance, if any; a later instance() makes a fresh one.
    static void deleteInstance();
    // Whether the instance exists; makes none.
    static bool exists();

    CallEntity* callEntity() const { return call_.get(); }

    // The server ended or moved the call `callId`; a `newPeer` naming a peer
    // moves the call into that conversation (an upgrade to a conference).
    void stopCall(const CallId& callId, const base::OrganizationPeerId& newPeer);

    // The connection of `kind`: the three fixed ones, or the subscription of
    // `subscriptionId` (null when there is none).
    RtcProxy* proxy(qint32 kind, tsubscriptionid subscriptionId = 0) const;

    bool isDroppedByPeer() const { return droppedByPeer_; }
    void setDroppedByPeer(bool dropped) { droppedByPeer_ = dropped; }

    // The three timers, for those who watch the call's schedule.
    const QTimer& durationTimer() const { return durationTimer_; }
    const QTimer& pingTimer() const { return pingTimer_; }
    const QTimer& callTimeoutTimer() const { return callTimeoutTimer_; }

    QList<tsubscriptionid> subscriptions() const;

signals:
    void subscriptionRemoved(tsubscriptionid subscriptionId);

public slots:
    void dropCall(CallDropType dropType);
    void dropCall();
    // Drops the call for everybody, then sets the state to INACTIVE.
    void deactivate();
    // For an active call: the drop request first when `dropCall` and the call
    // has an id, then ERROR. Nothing for a call that is not active.
    void setErrorState(bool dropCall);
    void setErrorState();

    void onCallStateChanged(CallStates state);

private:
    struct ProxyDeleter {
        void operator()(RtcProxy* proxy) const;
    };
    using ProxyPtr = std::unique_ptr<RtcProxy, ProxyDeleter>;

    void reportCallPeer();
    void startFollowUp();
    void writeSummary();
    void offerRating();
    void resetManager();
    void stopTimers();

    std::unique_ptr<CallEntity> call_;
    std::unique_ptr<RtcProxy> p2p_;
    std::unique_ptr<RtcProxy> audioRoom_;
    std::unique_ptr<RtcProxy> publisher_;
    std::map<tsubscriptionid, ProxyPtr> subscriptions_;
    std::set<base::CallParticipantId> pendingSubscriptions_;
    base::CallParticipantId recordedParticipant_;
    QTimer durationTimer_;
    QTimer pingTimer_;
    QTimer callTimeoutTimer_;
    bool droppedByPeer_ = false;
    // Counts the state changes, so a follow-up knows whether the state it
    // was started for is still the current one.
    quint64 stateSerial_ = 0;
};

}  // namespace crv::calls
