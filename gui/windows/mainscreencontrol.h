#pragma once

#include <QtGlobal>

struct PeerId;

namespace crv::base {
class RVPeerData;
class RVUser;
namespace anonymous {
class RVAnonymousUser;
}
}  // namespace crv::base

namespace crv::gui {

// What the interface facade asks of the main window's screen 4. The main
// screen, built in a folder above this one, implements it.
class MainScreenControl {
public:
    virtual ~MainScreenControl() = default;

    virtual void setCurrentPage(int id) = 0;
    virtual void showView(int id, bool back, bool animate) = 0;
    virtual void showPeerHistory(base::RVPeerData* peer) = 0;
    virtual void showPeerInfo(base::RVPeerData* peer, bool reload) = 0;
    // The business profile view on the user.
    virtual void showBusinessProfile(base::RVUser* user) = 0;
    virtual void showAnonymousUserProfile(base::anonymous::RVAnonymousUser* user) = 0;
    virtual void showMediaOverview(base::RVPeerData* peer, int filter) = 0;
    virtual void showCurrentMediaOverview(int filter) = 0;
    virtual void showMessage(const PeerId& peer, qint32 messageId) = 0;
    // The shown media overview's filter; 0 while it is not shown.
    virtual int mediaOverviewFilter() = 0;
    virtual void refreshMediaOverview() = 0;
    virtual void showCallsPage(int tab) = 0;
    virtual void showMeetingsPage(int tab) = 0;
    // The conversation view, when it exists, offers or hides its join-call
    // button again.
    virtual void updateJoinCallButton() {}
    // The conversation view, when it exists, gives way to the call screen:
    // its join-call button is refreshed, its input kept as the draft and it
    // shows no peer.
    virtual void releaseHistoryForCall() {}
};

}  // namespace crv::gui
