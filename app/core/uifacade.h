#pragma once

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QSharedPointer>
#include <QString>

#include <functional>

class QScreen;
class QWidget;
class QWindow;
struct PeerId;

namespace crv {

class DesktopNotifier;
class FileReader;
namespace base {
namespace anonymous {
class RVAnonymousChat;
class RVAnonymousUser;
}  // namespace anonymous
class ConferenceCall;
class Context;
class HistoryMessage;
struct JoinableConferenceCall;
class MeetingInvitationInfo;
class RVMediaData;
class RVPeerData;
class RVConversationPeer;
class ScheduledCall;
class ScheduledEvent;
class RVUser;
namespace meetings {
class ScheduledMeeting;
}  // namespace meetings
}  // namespace base
namespace calls {
struct PhoneDevice;
}  // namespace calls
struct DesktopNotification;

// A message box that asks the user to confirm: its text, button set, text
// colour, whether only its buttons close it, whether it replaces every dialog
// shown so far, and what runs on confirmation.
struct ConfirmationRequest {
    QString text;
    int buttons = 0;
    int colorIndex = 0;
    bool cancelDisabled = false;
    bool replaceAll = false;
    std::function<void()> onConfirm;
    // Runs when the box is answered with its second button ("No").
    std::function<void()> onCancel;
    // Runs when the box closes with neither answer (Escape, a click outside,
    // another box in its place).
    std::function<void()> onDismiss;
};

// The one way the core asks the interface to show things. The GUI registers
// its implementation at start-up; until then (and in programs without a GUI)
// every call writes one WARN line naming the operation and does what a
// dismissed dialog would.
class UiFacade : public QObject {
    Q_OBJECT

public:
    ~UiFacade() override;

    // The registered implementation, or the stand-in that only logs.
    static UiFacade* instance();
    static bool isRegistered();
    // Takes no ownership; pass null to unregister.
    static void registerImplementation(UiFacade* facade);

    // Restores, raises and focuses the main window.
    virtual void activateMainWindow() = 0;

    // A message box without buttons in the normal or the error text colour. A
    // non-empty dialog name keeps a second box of that name from appearing.
    // Not pure yet: implementations written before these existed still build;
    // the base writes the stand-in's WARN line.
    virtual void showInfo(const QString& text, const QString& dialogName);
    virtual void showError(const QString& text, const QString& dialogName);

    // The main window's native window; null without a main window.
    virtual QWindow* mainWindowHandle();
    // The screen of the main window; null without a main window.
    virtual QScreen* screen();
    // True when the main window is minimised or hidden.
    virtual bool isMainWindowMinimized();
    // The main window's native window number; 0 without a main window.
    virtual qint64 mainWindowNumber();

    // True when the main window shows its main screen with the history view.
    virtual bool isHistoryViewActive();
    // Starts the tray icon's animation again once it has finished.
    virtual void animateTrayBadge();
    // The desktop notifier's popup window: a new top-level window that
    // reports every answer to the notifier's onPopupResult (null without an
    // interface), and the record it is to show.
    virtual QObject* createNotificationPopup(DesktopNotifier* notifier);
    virtual void setNotification(QObject* popup, const DesktopNotification& record);

    // Screens of the main window: 0 empty, 1 sign-in, 2 lock, 3 home, 4 main.
    virtual void showScreen(int screen);
    virtual void showMainWindow();
    virtual void resetWindows();
    // The text typed in every open chat becomes its draft and is sent to the
    // server; `then` runs once the saves are answered or a short time has
    // passed. A stop calls it while the network still runs. The stand-in
    // runs `then` at once.
    virtual void keepDrafts(std::function<void()> then);
    // Runs `handOver`, which gives something to another application (a file
    // to its viewer), at once while unlocked. While locked it waits for the
    // first screen after the unlock and is dropped when the windows reset;
    // the stand-in drops it while locked.
    virtual void runWhenUnlocked(std::function<void()> handOver);
    virtual void showConnectionStateDialog();
    virtual void showAboutDialog(bool checkUpdates);
    virtual void updateCallGuiMode();
    // The rating dialog of a call that has ended; the chosen rating goes to
    // `onRating` while `receiver` lives. The stand-in never calls it.
    virtual void showCallRatingDialog(QObject* receiver, std::function<void(float)> onRating);
    // Shows the whiteboard window; `place` sizes and centres it.
    virtual void showWhiteboard(bool place);
    // The whiteboard window's native window number; 0 without the window.
    virtual qint64 whiteboardWindowNumber();
    // Closes the whiteboard window, if shown.
    virtual void hideWhiteboard();
    // True while the whiteboard window exists and is shown.
    virtual bool isWhiteboardVisible();
    // A confirmation box; the stand-in never confirms.
    virtual void requestConfirmation(const ConfirmationRequest& request);

    // The photo dialog of a prepared photo, shown modal: purpose 0 sends it
    // to the peer, 1 sets the peer's photo, 2 the business profile photo, 3
    // the organisation photo (peer type 255). The stand-in shows nothing.
    virtual void showPhotoUploadDialog(int purpose, const QSharedPointer<FileReader>& reader,
                                       qint8 peerType, qint64 peerId);
    // Where a peer's new photo comes from, a file or the camera, when the
    // machine has a camera; false when nothing was shown (the stand-in).
    virtual bool showPeerPhotoSource(qint8 peerType, qint64 peerId, int purpose);
    // A new full-screen screenshot edit window without a parent, holding the
    // drawing tool bar (may be null); it has the signals accepted() and
    // canceled(). The stand-in makes none.
    virtual QWidget* createScreenshotEditWindow(QObject* toolBar);
    // The grabbed picture the window shows, and the picture as edited.
    virtual void setScreenshotBackground(QWidget* window, const QPixmap& picture);
    virtual QPixmap screenshotImage(QWidget* window);

    // The meeting waiting room (screen 6) for a meeting known by its
    // invitation; nothing while locked.
    virtual void showWaitingRoom(const base::MeetingInvitationInfo& invitation);
    // The waiting room of a scheduled meeting of the model.
    virtual void showWaitingRoom(base::ScheduledEvent* meeting);
    // Activates the account of a scheduled call or meeting request, shows the
    // main window and the request.
    virtual void showScheduledCallRequest(base::ScheduledCall* call);
    virtual void showScheduledMeetingRequest(base::ScheduledEvent* meeting);
    // The call screen's pre-join view of a running conference call.
    virtual void showConferenceCallJoin(const base::JoinableConferenceCall& call);
    // The invitation to a conference call of the model, with or without the
    // ring sound; the user's answer goes to the call manager. The stand-in
    // shows nothing.
    virtual void showConferenceCallInvitation(base::ConferenceCall* call, bool ring);
    // Drops a pending conference call invitation, if one is shown.
    virtual void hideConferenceCallInvitation();
    // The conference call whose invitation waits for an answer; none while
    // no invitation is shown.
    virtual bool hasConferenceCallInvitation();
    virtual base::ConferenceCall* conferenceCallInvitation();
    // A new dialog asking a guest for the display name to join a meeting of
    // `context` with; it has the signal finished(QString name). The stand-in
    // makes none.
    virtual QWidget* createJoinMeetingCallDialog(base::Context* context);
    // Where the call is shown: 1 in the main window.
    virtual void setCallGuiMode(int mode);
    // How the call is shown (0: no call view) and the mode before it.
    virtual int callGuiMode() const;
    virtual int previousCallGuiMode() const;
    virtual void closeMainWindow();
    // The callback runs when the settings dialog is accepted or cancelled.
    virtual void showCallsSettingsDialog(std::function<void()> onClosed);
    // Offers devices of one kind (2 microphones, 3 speakers) that appeared
    // during a call.
    virtual void showPhoneDevicesDialog(int kind, const QList<calls::PhoneDevice>& devices);
    // A page of the main screen: 0 the chats.
    virtual void showMainPage(int page);
    // The join dialog of an anonymous chat the user is not a member of.
    virtual void showJoinAnonymousChatDialog(base::anonymous::RVAnonymousChat* chat);
    // Opens a peer's conversation (a model peer; null is ignored).
    virtual void showPeerHistory(base::RVPeerData* peer);
    // Asks the main window to count its unread conversations again; repeated
    // requests before control returns to the event loop give one count.
    virtual void requestUnreadCounterRefresh();
    // Opens a peer's profile (a model peer; null is ignored).
    virtual void showPeerInfo(base::RVPeerData* peer, bool reload);
    // Asks for the account's password; the typed one goes to `onPassword`.
    // The stand-in never calls it.
    virtual void askAccountPassword(std::function<void(const QString&)> onPassword);
    // Asks whether to leave the organisation; yes leaves it through the
    // current Context's request object with `creator` and `password`.
    virtual void confirmLeaveOrganization(bool creator, const QString& password);
    // Asks whether to delete the account (`force`: the question for a creator
    // of chats); yes deletes it through the account manager with both values.
    virtual void confirmDeleteAccount(bool force, const QString& password);

    // The media preview window on one item: kind 0 photos, 9 GIFs; the
    // message it belongs to (may be null) and its position in a gallery, or
    // -1. The one-argument form is kind 0, no message, index -1.
    virtual void showMediaPreview(base::RVMediaData* media);
    virtual void showMediaPreview(int kind, base::RVMediaData* media, base::HistoryMessage* message,
                                  int index);
    // True while the media preview window exists and is shown.
    virtual bool isMediaPreviewVisible();
    // The shared media of a peer on a filter (6: voice messages); without a
    // peer, the current one's.
    virtual void showMediaOverview(int filter, base::RVPeerData* peer);
    // Opens a peer's history scrolled to one of its messages.
    virtual void showMessage(const PeerId& peer, qint32 messageId);
    // The business profile of an anonymous user.
    virtual void showAnonymousUserProfile(base::anonymous::RVAnonymousUser* user);

    // Hosts an in-window dialog, taking ownership; the stand-in deletes it.
    virtual void showDialog(QWidget* dialog, bool closeOnClickOutside, bool replaceAll);
    // Opens the members dialog of a conversation in `mode` (1: adding
    // members) through showDialog with the two flags.
    virtual void showConversationMembersDialog(base::RVConversationPeer* conversation, int mode,
                                               bool closeOnClickOutside, bool replaceAll);
    // The invitation to an organisation, shown modally without a nested
    // event loop; accepting it runs `onAccept`. The stand-in shows nothing
    // and never accepts.
    virtual void showOrganizationInvitation(int organizationId, const QString& name,
                                            std::function<void()> onAccept);
    // The registration in an organisation, shown modally.
    virtual void showOrganizationRegistration(int organizationId, const QString& name);
    // The dialog of the signed-in account's organisations.
    virtual void showOrganizationsDialog();
    // A business user's profile.
    virtual void showBusinessProfile(base::RVUser* user);
    // The dialogs that create a group and an anonymous group.
    virtual void showCreateChatDialog();
    virtual void showCreateAnonymousChatDialog();
    // The channel, contacts and listed channels dialogs on the current
    // context; the contact editor opens empty to add a contact, or for a
    // user in the mode that the user's contact state gives.
    virtual void showCreateChannelDialog();
    virtual void showContactsDialog();
    virtual void showAddContactDialog();
    virtual void showContactInfoDialog(base::RVUser* user);
    virtual void showListedChannelsDialog();
    // The own account's dialogs on the current context: profile, user name,
    // sessions, last-seen privacy and blocked users; the notification
    // settings account-wide or of the current organisation.
    virtual void showEditUserInfoDialog();
    virtual void showEditUsernameDialog();
    virtual void showActiveSessionsDialog();
    virtual void showUserStatusPrivacyDialog();
    virtual void showBlockedUsersDialog();
    virtual void showNotificationsSettingsDialog(bool accountWide);
    // The quick meeting dialogs: the start, shown modally on the current
    // context, and the invitation details of the meeting chat just made.
    virtual void showStartQuickMeetingDialog();
    virtual void showQuickCallInfo(qint64 chatId, const QString& token);
    // The question before joining the conversation of a call link, modal,
    // beside the dialogs already shown.
    virtual void showJoinQuickCallDialog(const base::MeetingInvitationInfo& invitation,
                                         base::Context* context);
    // The name question before joining an anonymous chat of a meeting link,
    // modal, beside the dialogs already shown.
    virtual void showJoinAnonymousCallDialog(const base::MeetingInvitationInfo& invitation,
                                             base::Context* context);
    // The scheduling of a meeting on the current context, modal.
    virtual void showCreateScheduledMeetingDialog();
    // The details of a scheduled meeting, and the sharing of a meeting just
    // scheduled; both for an account of the default organisation.
    virtual void showMeetingInfo(base::ScheduledEvent* meeting);
    virtual void showMeetingShareDialog(base::meetings::ScheduledMeeting* meeting);

signals:
    void mainWndStateChanged();
    void callGuiModeChanged(int mode);

protected:
    UiFacade() = default;

    // The stand-in's line: one WARN naming the operation.
    static void logMissing(const char* operation);
};

}  // namespace crv
