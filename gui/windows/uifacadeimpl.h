#pragma once

#include "app/core/rvsingleton.h"
#include "app/core/uifacade.h"
#include "base/callwatcher.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace crv {

namespace gui {
class CallWindow;
class MainScreenControl;
class MainWindow;
class ScreensharingHighlightWindow;
class MediaPreviewWindow;
class WhiteboardWindow;
}  // namespace gui

// The interface's side of the core's facade: it owns the main window, shows
// message and confirmation boxes and dialogs on its overlay and switches its
// screens. One instance, made on first use at the GUI start-up.
class UiFacadeImpl : public UiFacade, public RVSingleton<UiFacadeImpl>, public calls::CallWatcher {
    Q_OBJECT

public:
    // Delay before the reconnecting sound is stopped; tests shrink it.
    struct Timings {
        int reconnectingSoundStopMs = 3000;
        // How long keepDrafts waits for the saves, and how often it looks.
        int draftSaveBoundMs = 2000;
        int draftSavePollMs = 20;
    };
    static Timings& timings();

    UiFacadeImpl();
    ~UiFacadeImpl() override;

    static UiFacadeImpl* instance() { return RVSingleton<UiFacadeImpl>::instance(); }
    // The GUI start-up's step: registers the instance as the core's facade,
    // then makes the main window.
    static bool install();
    // The clean-up's step: unregisters the instance, then deletes it.
    static void uninstall();

    // Makes the main window with its native window, icon and sizes, and
    // connects the self-updater to it. Once, at the GUI start-up.
    bool createMainWindow();
    // Deletes every window this object owns; the main window last.
    void destroyWindows();
    gui::MainWindow* mainWindow() const;

    void hideMainWindow();
    void minimizeMainWindow();
    // The main window's close, with its closing rules.
    void closeMainWindow();
    void updateMainWindow();
    WId mainWindowId();
    // True only while the main window is minimised.
    bool isMainWindowIconified();
    int mainWindowLayoutMode();
    void updateTrayMenu();
    void notifyMainWndStateChanged();

    // How a running call is shown (0: no call interface) and the mode before.
    int callGuiMode() const override { return callGuiMode_; }
    int previousCallGuiMode() const override { return previousCallGuiMode_; }
    // Nothing while locked; mode 1 only for a call of the active context,
    // else 3. Every change rebuilds the call window and is signalled.
    void setCallGuiMode(int mode) override;
    // The mode the call state and the main window's state give.
    void updateCallGuiMode() override;
    // The floating or separate call window of modes 3, 4 and 5, else null.
    gui::CallWindow* callWindow() const { return callWindow_; }
    // The invitation to a conference: the dialog on the overlay (mode 2),
    // or the floating window (mode 3) while the main window is hidden.
    void showConferenceCallInvitation(base::ConferenceCall* call, bool ring) override;
    void hideConferenceCallInvitation() override;
    bool hasConferenceCallInvitation() override { return invitation_ != nullptr; }
    base::ConferenceCall* conferenceCallInvitation() override { return invitation_; }
    // The call screen's pre-join view; needs a current context.
    void showConferenceCallJoin(const base::JoinableConferenceCall& call) override;
    void showCallsSettingsDialog(std::function<void()> onClosed) override;
    void showPhoneDevicesDialog(int kind, const QList<calls::PhoneDevice>& devices) override;
    // Sounds and call modes of each call state.
    void callStateChanged(CallStates state) override;

    // "Yes"/"No" questions; "Yes" sends the log, logs out or removes the
    // local passcode.
    void confirmSendAppLog();
    void confirmLogout();
    void confirmDisablePasscode();

    void activateMainWindow() override;
    void showInfo(const QString& text, const QString& dialogName) override;
    void showError(const QString& text, const QString& dialogName) override;
    QWindow* mainWindowHandle() override;
    QScreen* screen() override;
    bool isMainWindowMinimized() override;
    qint64 mainWindowNumber() override;
    void animateTrayBadge() override;
    // The notifier's popup: a new NotificationPopup it owns and feeds.
    QObject* createNotificationPopup(DesktopNotifier* notifier) override;
    void setNotification(QObject* popup, const DesktopNotification& record) override;
    // While locked only the lock screen (2) is shown.
    void showScreen(int screenId) override;
    void showMainWindow() override;
    void resetWindows() override;
    void keepDrafts(std::function<void()> then) override;
    void runWhenUnlocked(std::function<void()> handOver) override;
    void requestConfirmation(const ConfirmationRequest& request) override;
    void requestUnreadCounterRefresh() override;
    void confirmLeaveOrganization(bool creator, const QString& password) override;
    void confirmDeleteAccount(bool force, const QString& password) override;
    // Fetches the password settings, then the password prompt with the
    // callback; an account without a password gets "Error happened".
    void askAccountPassword(std::function<void(const QString&)> onPassword) override;
    // The dialog that sets the local passcode.
    void showPasscodeDialog();
    // Without a main window the dialog is deleted unseen.
    void showDialog(QWidget* dialog, bool closeOnClickOutside, bool replaceAll) override;

    // The main screen (screen 4). While locked no screen is switched and
    // showMainPage does nothing.
    void showMainPage(int pageId) override;
    void showCurrentHistory();
    // True on screen 4 with the conversation (view 2) current.
    bool isHistoryViewActive() override;
    // A null peer is logged; a peer of another organisation only activates
    // its context, which opens the conversation (not the profile) after.
    void showPeerHistory(base::RVPeerData* peer) override;
    void showPeerInfo(base::RVPeerData* peer, bool reload) override;
    void showBusinessProfile(base::RVUser* user) override;
    void showAnonymousUserProfile(base::anonymous::RVAnonymousUser* user) override;
    // Without a peer: the current peer's media.
    void showMediaOverview(int filter, base::RVPeerData* peer) override;
    // The preview window, made on first use, at the main window's screen.
    void showMediaPreview(base::RVMediaData* media) override;
    void showMediaPreview(int kind, base::RVMediaData* media, base::HistoryMessage* message,
                          int index) override;
    bool isMediaPreviewVisible() override;
    gui::MediaPreviewWindow* mediaPreviewWindow() const { return mediaPreview_; }
    void showMessage(const PeerId& peer, qint32 messageId) override;
    int mediaOverviewFilter();
    void refreshMediaOverview();
    // Calls and meetings pages; the meetings need the account registered in
    // the default organisation.
    void showScheduledCallRequest(base::ScheduledCall* call) override;
    void showUpcomingMeetings();
    void showMeetingInvitations();
    void showScheduledMeetingRequest(base::ScheduledEvent* meeting) override;
    // The quick meeting dialogs on the current context.
    void showStartQuickMeetingDialog() override;
    void showQuickCallInfo(qint64 chatId, const QString& token) override;
    void showJoinQuickCallDialog(const base::MeetingInvitationInfo& invitation,
                                 base::Context* context) override;
    // The sharing of a meeting just scheduled, for an account of the default
    // organisation.
    void showMeetingShareDialog(base::meetings::ScheduledMeeting* meeting) override;
    // The meeting dialogs: scheduling on the current context, the details of
    // a meeting for an account of the default organisation, the guest's name
    // question and the join of an anonymous chat.
    void showCreateScheduledMeetingDialog() override;
    void showMeetingInfo(base::ScheduledEvent* meeting) override;
    QWidget* createJoinMeetingCallDialog(base::Context* context) override;
    void showJoinAnonymousCallDialog(const base::MeetingInvitationInfo& invitation,
                                     base::Context* context) override;
    // The waiting room (screen 6), needing a current context; the screen is
    // switched to unless locked.
    void showWaitingRoom(const base::MeetingInvitationInfo& invitation) override;
    void showWaitingRoom(base::ScheduledEvent* meeting) override;
    void showWaitingRoom(const base::JoinableConferenceCall& meeting);
    // The group, members and contacts dialogs on the current context.
    void showConversationMembersDialog(base::RVConversationPeer* conversation, int mode,
                                       bool closeOnClickOutside, bool replaceAll) override;
    void showCreateChatDialog() override;
    void showCreateAnonymousChatDialog() override;
    // Only while a context is current.
    void showJoinAnonymousChatDialog(base::anonymous::RVAnonymousChat* chat) override;
    void showCreateChannelDialog() override;
    void showContactsDialog() override;
    void showAddContactDialog() override;
    // Mode 0 for a contact, else 1 with a phone or an e-mail, else 2.
    void showContactInfoDialog(base::RVUser* user) override;
    void showListedChannelsDialog() override;
    void showEditUserInfoDialog() override;
    void showEditUsernameDialog() override;
    void showActiveSessionsDialog() override;
    void showUserStatusPrivacyDialog() override;
    void showBlockedUsersDialog() override;
    void showNotificationsSettingsDialog(bool accountWide) override;
    // The invitation and the registration of an organisation, shown modal
    // beside the dialogs already shown; the organisations of a persistent
    // account only.
    void showOrganizationInvitation(int organizationId, const QString& name,
                                    std::function<void()> onAccept) override;
    void showOrganizationRegistration(int organizationId, const QString& name) override;
    void showOrganizationsDialog() override;
    // The preview of a prepared picture, modal, on the current context.
    void showPhotoUploadDialog(int purpose, const QSharedPointer<FileReader>& reader,
                               qint8 peerType, qint64 peerId) override;
    // The source choice only when a camera is listed.
    bool showPeerPhotoSource(qint8 peerType, qint64 peerId, int purpose) override;
    // The lost-connection dialog over the process-wide network service.
    void showConnectionStateDialog() override;
    void showAboutDialog(bool closeOnClickOutside) override;
    // The whiteboard window, made on first show and kept until the clean-up.
    // The rating dialog; the callback gets the rating, or 0 when declined,
    // and runs only while the receiver lives.
    void showCallRatingDialog(QObject* receiver, std::function<void(float)> onRating) override;
    void showWhiteboard(bool place) override;
    qint64 whiteboardWindowNumber() override;
    void hideWhiteboard() override;
    bool isWhiteboardVisible() override;
    gui::WhiteboardWindow* whiteboardWindow() const { return whiteboard_; }
    // Where a placed whiteboard goes on a screen of this geometry: 70 % of
    // it, centred; 400 x 300 at the origin for an invalid geometry.
    static QRect whiteboardPlacement(const QRect& screen);
    // A new ScreenshotEditWindow; the tool bar, when given, is a
    // DrawToolsWidget.
    QWidget* createScreenshotEditWindow(QObject* toolBar) override;
    void setScreenshotBackground(QWidget* window, const QPixmap& picture) override;
    QPixmap screenshotImage(QWidget* window) override;

private:
    // Screen 4 as it exists now, or null.
    gui::MainScreenControl* mainScreen() const;
    // Switches to screen 4 unless locked; then the main screen, or null.
    gui::MainScreenControl* switchToMainScreen();
    // The meetings page on a tab, for an account of the default organisation.
    void showMeetingsTab(int tab);

    // A "Yes"/"No" box in the text colour; "Yes" runs `onYes`.
    void confirm(const QString& text, std::function<void()> onYes);

    // Deactivates and deletes the call window, if any.
    void dropCallWindow();
    // The floating window's place near the top-right corner of the screen.
    void placeCallWindow();

    // Runs the continuations of keepDrafts once no save is pending.
    void checkDraftSaves(bool timedOut);

    // While locked, keeps `open` (a question or dialog that acts for the
    // account) for the first screen shown after the unlock; true when kept.
    bool holdWhileLocked(std::function<void()> open);
    // Opens what was kept while locked.
    void openHeldDialogs();

    // Drops the pending invitation when the model lets its conference go.
    class InvitationWatch;

    QPointer<gui::MainWindow> mainWindow_;
    std::vector<std::function<void()>> afterDrafts_;
    std::vector<std::function<void()>> heldWhileLocked_;
    QTimer draftPoll_;
    QTimer draftBound_;
    // Installed on the application while keepDrafts waits.
    std::unique_ptr<QObject> inputHold_;
    gui::ScreensharingHighlightWindow* screensharing_ = nullptr;
    gui::CallWindow* callWindow_ = nullptr;
    base::ConferenceCall* invitation_ = nullptr;
    std::unique_ptr<InvitationWatch> invitationWatch_;
    gui::WhiteboardWindow* whiteboard_ = nullptr;
    gui::MediaPreviewWindow* mediaPreview_ = nullptr;
    int callGuiMode_ = 0;
    int previousCallGuiMode_ = 0;
};

}  // namespace crv
