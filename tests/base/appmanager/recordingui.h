/*
 * Stands in for the application's interface in tests and notes each request instead of opening
 * real windows. Calls with arguments worth checking are appended to lists, others only raise a
 * counter, and activateMainWindow() leaves no trace. Tests read these public fields directly and
 * call clear() to start afresh. The unread refresh is the exception to immediate recording: its
 * counter moves only when the queued call runs.
 */
#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/core/singlequeuedcall.h"
#include "app/core/uifacade.h"
#include "base/appmanager/meetinginvitationinfo.h"

namespace appmanagertest {

// The display-name dialog of a guest joining a meeting; tests emit its answer.
class NameDialog : public QWidget {
    Q_OBJECT

signals:
    void finished(QString name);
};

// Records what the core asks of the interface. The unread refresh goes through
// a real queued call, as the main window's does, and counts its runs.
class RecordingUi : public crv::UiFacade {
    Q_OBJECT

public:
    // The slot is given by name as text, so renaming handleUnreadCounterUpdated() means changing
    // this string too; the compiler will not notice a mismatch.
    RecordingUi() : unreadRefresh_(this, "handleUnreadCounterUpdated") {}
    // Dialogs still shown at the end are deleted here, so the recorder must go before the
    // application object does.
    ~RecordingUi() override { clear(); }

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
    QWidget* createJoinMeetingCallDialog(crv::base::Context* context) override
    {
        // The dialog has no parent, and recording it here does not make the recorder its owner.
        // clear() deletes it only if it was also handed to showDialog().
        auto* dialog = new NameDialog;
        nameDialogs.append(dialog);
        nameDialogContexts.append(context);
        return dialog;
    }
    void setCallGuiMode(int mode) override { callGuiModes.append(mode); }
    // Keeps the dialog as the main window would, until clear().
    void showDialog(QWidget* dialog, bool closeOnClickOutside, bool replaceAll) override
    {
        // Both lists grow together, so the flags of a dialog are found at the same index.
        shownDialogs.append(dialog);
        dialogFlags.append({closeOnClickOutside, replaceAll});
    }

    // A refresh that is already queued is not withdrawn, so it can still raise unreadRefreshes
    // after the reset.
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
        // A dialog that was closed and deleted earlier has left a null QPointer, and deleting null
        // does nothing, so no dialog is deleted twice.
        for (const QPointer<QWidget>& dialog : std::as_const(shownDialogs))
            delete dialog.data();
        shownDialogs.clear();
        dialogFlags.clear();
        nameDialogs.clear();
        nameDialogContexts.clear();
        callGuiModes.clear();
        mainWindowShown = windowResets = connectionDialogs = callModeUpdates = unreadRefreshes =
            profiles = joinDialogs = 0;
    }

    QList<int> screens;
    QList<QPair<QString, QString>> infos;
    QList<QPair<QString, QString>> errors;
    // Bare pointers into the model, of use only while the peers they name exist.
    QList<crv::base::RVPeerData*> histories;
    QList<crv::ConfirmationRequest> confirmations;
    QList<int> mainPages;
    QList<crv::base::MeetingInvitationInfo> waitingRooms;
    QList<crv::base::ConferenceCall*> conferenceJoins;
    QList<QPointer<QWidget>> shownDialogs;
    QList<QPair<bool, bool>> dialogFlags;
    QList<QPointer<NameDialog>> nameDialogs;
    QList<crv::base::Context*> nameDialogContexts;
    QList<int> callGuiModes;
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
