#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include "app/core/singlequeuedcall.h"
#include "app/core/uifacade.h"
#include "base/appmanager/meetinginvitationinfo.h"

namespace appmanagertest {

// Records what the core asks of the interface. The unread refresh goes through
// a real queued call, as the main window's does, and counts its runs.
class RecordingUi : public crv::UiFacade {
    Q_OBJECT

public:
    RecordingUi() : unreadRefresh_(this, "handleUnreadCounterUpdated") {}

    void activateMainWindow() override {}
    void showScreen(int screen) override { screens.append(screen); }
    void showMainWindow() override { ++mainWindowShown; }
    void resetWindows() override { ++windowResets; }
    void showConnectionStateDialog() override { ++connectionDialogs; }
    void updateCallGuiMode() override { ++callModeUpdates; }
    void showInfo(const QString& text, const QString& name) override { infos.append({text, name}); }
    void showError(const QString& text, const QString& name) override
    {
        errors.append({text, name});
    }
    void showPeerHistory(crv::base::RVPeerData* peer) override { histories.append(peer); }
    void showPeerInfo(crv::base::RVPeerData*, bool) override { ++profiles; }
    void showMainPage(int page) override { mainPages.append(page); }
    void showWaitingRoom(const crv::base::MeetingInvitationInfo& invitation) override
    {
        waitingRooms.append(invitation);
    }
    void showConferenceCallJoin(const crv::base::JoinableConferenceCall& call) override
    {
        conferenceJoins.append(call.call);
    }
    void showJoinAnonymousChatDialog(crv::base::anonymous::RVAnonymousChat*) override
    {
        ++joinDialogs;
    }
    void requestUnreadCounterRefresh() override { unreadRefresh_.schedule(); }
    void requestConfirmation(const crv::ConfirmationRequest& request) override
    {
        confirmations.append(request);
    }

    void clear()
    {
        screens.clear();
        infos.clear();
        errors.clear();
        histories.clear();
        confirmations.clear();
        mainPages.clear();
        waitingRooms.clear();
        conferenceJoins.clear();
        mainWindowShown = windowResets = connectionDialogs = callModeUpdates = unreadRefreshes =
            profiles = joinDialogs = 0;
    }

    QList<int> screens;
    QList<QPair<QString, QString>> infos;
    QList<QPair<QString, QString>> errors;
    QList<crv::base::RVPeerData*> histories;
    QList<crv::ConfirmationRequest> confirmations;
    QList<int> mainPages;
    QList<crv::base::MeetingInvitationInfo> waitingRooms;
    QList<crv::base::ConferenceCall*> conferenceJoins;
    int mainWindowShown = 0;
    int windowResets = 0;
    int connectionDialogs = 0;
    int callModeUpdates = 0;
    int unreadRefreshes = 0;
    int profiles = 0;
    int joinDialogs = 0;

public slots:
    void handleUnreadCounterUpdated() { ++unreadRefreshes; }

private:
    crv::SingleQueuedCall unreadRefresh_;
};

}  // namespace appmanagertest
