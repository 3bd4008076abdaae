#pragma once

#include "gui/core/animation.h"

#include <QSet>
#include <QString>
#include <QTimer>

namespace crv::base {

class Context;
class RVPeerData;
class RVUser;
class RVUserAction;

// The conversations of one Context in which another user is acting (typing,
// uploading, recording): records each action in the conversation's history,
// animates the dots that follow the acting text and drops actions the server
// stopped refreshing. Idle (nothing acting, timer stopped, dots finished) or
// acting. GUI thread only.
class ActingPeersManager {
public:
    static constexpr int kCheckIntervalMs = 1000;
    static constexpr int kDotsLoopMs = 600;

    explicit ActingPeersManager(Context* context);
    ~ActingPeersManager();

    ActingPeersManager(const ActingPeersManager&) = delete;
    ActingPeersManager& operator=(const ActingPeersManager&) = delete;

    // A typing update of `user` in the conversation `peer`; ignored for a
    // conversation without a history.
    void setUserAction(RVUser* user, const RVUserAction& action, RVPeerData* peer);
    // "", ".", ".." or "..." by the animation's value.
    QString dots() const;
    // Back to idle without a report.
    void reset();
    // The periodic check: rebuilds every acting text for the server time and
    // forgets the conversations nobody acts in any more.
    void checkActions();

    bool isActing(RVPeerData* peer) const { return actingPeers_.contains(peer); }
    int actingCount() const { return int(actingPeers_.size()); }
    bool isChecking() const { return timer_.isActive(); }
    const AnimatedValue<int>& dotsAnimation() const { return dotsAnimation_; }

private:
    void onDotsChanged();
    void stopIfIdle();

    Context* context_;
    AnimatedValue<int> dotsAnimation_;
    QTimer timer_;
    QSet<RVPeerData*> actingPeers_;
};

}  // namespace crv::base
