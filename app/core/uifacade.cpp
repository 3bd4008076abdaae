#include "app/core/uifacade.h"

#include "app/core/applog.h"
#include "app/core/appservices.h"

#include <QWidget>

namespace crv {
namespace {

UiFacade* registered = nullptr;

// Overrides just the one pure virtual method; everything else comes from the base class, so a new
// operation with a base body needs no change here.
class UnregisteredUiFacade final : public UiFacade {
public:
    void activateMainWindow() override { logMissing("activateMainWindow"); }
};

}  // namespace

// The name is passed by hand as a Latin-1 literal, so it must be changed together with the method
// it stands for.
void UiFacade::logMissing(const char* operation)
{
    AppLog::instance()->msgv(
        "ui", AppLog::Warn, true, LogNormal,
        QStringLiteral("UiFacade::%1: no interface registered").arg(QLatin1String(operation)));
}

void UiFacade::showInfo(const QString&, const QString&)
{
    logMissing("showInfo");
}

void UiFacade::showError(const QString&, const QString&)
{
    logMissing("showError");
}

// Callers must be ready for null here, as with the other methods that return a window, screen or
// widget.
QWindow* UiFacade::mainWindowHandle()
{
    logMissing("mainWindowHandle");
    return nullptr;
}

QScreen* UiFacade::screen()
{
    logMissing("screen");
    return nullptr;
}

// False means "not minimised", so without an interface a caller sees the window as if it were
// open.
bool UiFacade::isMainWindowMinimized()
{
    logMissing("isMainWindowMinimized");
    return false;
}

qint64 UiFacade::mainWindowNumber()
{
    logMissing("mainWindowNumber");
    return 0;
}

bool UiFacade::isHistoryViewActive()
{
    logMissing("isHistoryViewActive");
    return false;
}

void UiFacade::animateTrayBadge()
{
    logMissing("animateTrayBadge");
}

// With no popup there is nothing to report an answer, so the notifier gets no onPopupResult from
// here.
QObject* UiFacade::createNotificationPopup(DesktopNotifier*)
{
    logMissing("createNotificationPopup");
    return nullptr;
}

void UiFacade::setNotification(QObject*, const DesktopNotification&)
{
    logMissing("setNotification");
}

void UiFacade::showScreen(int)
{
    logMissing("showScreen");
}

void UiFacade::showMainWindow()
{
    logMissing("showMainWindow");
}

void UiFacade::resetWindows()
{
    logMissing("resetWindows");
}

void UiFacade::keepDrafts(std::function<void()> then)
{
    // Calling an empty std::function throws, hence the test. A caller that continues its shutdown
    // in the callback must get it even without an interface, or it would wait forever.
    if (then)
        then();
}

void UiFacade::runWhenUnlocked(std::function<void()> handOver)
{
    // The lock state is read once, at the call. Nothing is stored, so a hand-over refused while
    // locked does not run after the unlock.
    if (handOver && !AppServices::instance()->isLocked())
        handOver();
}

void UiFacade::showConnectionStateDialog()
{
    logMissing("showConnectionStateDialog");
}

void UiFacade::showAboutDialog(bool)
{
    logMissing("showAboutDialog");
}

void UiFacade::updateCallGuiMode()
{
    logMissing("updateCallGuiMode");
}

// The callback is destroyed uncalled, so a caller must not depend on getting a rating.
void UiFacade::showCallRatingDialog(QObject*, std::function<void(float)>)
{
    logMissing("showCallRatingDialog");
}

void UiFacade::showWhiteboard(bool)
{
    logMissing("showWhiteboard");
}

qint64 UiFacade::whiteboardWindowNumber()
{
    logMissing("whiteboardWindowNumber");
    return 0;
}

void UiFacade::hideWhiteboard()
{
    logMissing("hideWhiteboard");
}

bool UiFacade::isWhiteboardVisible()
{
    logMissing("isWhiteboardVisible");
    return false;
}

void UiFacade::showPeerInfo(base::RVPeerData*, bool)
{
    logMissing("showPeerInfo");
}

void UiFacade::showPeerHistory(base::RVPeerData*)
{
    logMissing("showPeerHistory");
}

void UiFacade::showWaitingRoom(const base::MeetingInvitationInfo&)
{
    logMissing("showWaitingRoom");
}

// Logs the same name as the overload for invitations; the line does not tell them apart.
void UiFacade::showWaitingRoom(base::ScheduledEvent*)
{
    logMissing("showWaitingRoom");
}

void UiFacade::showScheduledCallRequest(base::ScheduledCall*)
{
    logMissing("showScheduledCallRequest");
}

void UiFacade::showScheduledMeetingRequest(base::ScheduledEvent*)
{
    logMissing("showScheduledMeetingRequest");
}

void UiFacade::showConferenceCallJoin(const base::JoinableConferenceCall&)
{
    logMissing("showConferenceCallJoin");
}

void UiFacade::showConferenceCallInvitation(base::ConferenceCall*, bool)
{
    logMissing("showConferenceCallInvitation");
}

void UiFacade::hideConferenceCallInvitation()
{
    logMissing("hideConferenceCallInvitation");
}

bool UiFacade::hasConferenceCallInvitation()
{
    // Derived from the virtual getter, so an implementation that overrides only
    // conferenceCallInvitation gets a matching answer here.
    return conferenceCallInvitation() != nullptr;
}

base::ConferenceCall* UiFacade::conferenceCallInvitation()
{
    // Silent, which also keeps hasConferenceCallInvitation from writing a line.
    return nullptr;
}

QWidget* UiFacade::createJoinMeetingCallDialog(base::Context*)
{
    logMissing("createJoinMeetingCallDialog");
    return nullptr;
}

// Stores nothing and emits no callGuiModeChanged; callGuiMode goes on returning 0 after this call.
void UiFacade::setCallGuiMode(int)
{
    logMissing("setCallGuiMode");
}

int UiFacade::callGuiMode() const
{
    return 0;
}

int UiFacade::previousCallGuiMode() const
{
    return 0;
}

void UiFacade::closeMainWindow()
{
    logMissing("closeMainWindow");
}

void UiFacade::showCallsSettingsDialog(std::function<void()> onClosed)
{
    logMissing("showCallsSettingsDialog");
    // As when the dialog was cancelled.
    if (onClosed)
        onClosed();
}

void UiFacade::showPhoneDevicesDialog(int, const QList<calls::PhoneDevice>&)
{
    logMissing("showPhoneDevicesDialog");
}

void UiFacade::showMainPage(int)
{
    logMissing("showMainPage");
}

void UiFacade::showJoinAnonymousChatDialog(base::anonymous::RVAnonymousChat*)
{
    logMissing("showJoinAnonymousChatDialog");
}

void UiFacade::requestUnreadCounterRefresh()
{
    logMissing("requestUnreadCounterRefresh");
}

// Without an interface no password can be typed. The callback is dropped, and whatever the caller
// meant to do with the password does not happen.
void UiFacade::askAccountPassword(std::function<void(const QString&)>)
{
    logMissing("askAccountPassword");
}

// Nothing is asked, so nothing is confirmed and the account stays; the same holds for leaving an
// organisation below.
void UiFacade::confirmDeleteAccount(bool, const QString&)
{
    logMissing("confirmDeleteAccount");
}

void UiFacade::confirmLeaveOrganization(bool, const QString&)
{
    logMissing("confirmLeaveOrganization");
}

void UiFacade::requestConfirmation(const ConfirmationRequest& request)
{
    logMissing("requestConfirmation");
    // Neither onConfirm nor onCancel runs, because the user gave no answer. Callers that must
    // clean up in every case need to set onDismiss as well as the other two.
    if (request.onDismiss)
        request.onDismiss();
}

// Does not forward to the longer form: an implementation has to override both, or this one only
// logs.
void UiFacade::showMediaPreview(base::RVMediaData*)
{
    logMissing("showMediaPreview");
}

void UiFacade::showMediaPreview(int, base::RVMediaData*, base::HistoryMessage*, int)
{
    logMissing("showMediaPreview");
}

bool UiFacade::isMediaPreviewVisible()
{
    logMissing("isMediaPreviewVisible");
    return false;
}

void UiFacade::showMediaOverview(int, base::RVPeerData*)
{
    logMissing("showMediaOverview");
}

void UiFacade::showMessage(const PeerId&, qint32)
{
    logMissing("showMessage");
}

void UiFacade::showAnonymousUserProfile(base::anonymous::RVAnonymousUser*)
{
    logMissing("showAnonymousUserProfile");
}

void UiFacade::showDialog(QWidget* dialog, bool, bool)
{
    logMissing("showDialog");
    // Ownership came with the call, so the dialog would leak otherwise. It is deleted at once, and
    // the caller must not touch the pointer afterwards. Deleting null does nothing.
    delete dialog;
}

void UiFacade::showConversationMembersDialog(base::RVConversationPeer*, int, bool, bool)
{
    logMissing("showConversationMembersDialog");
}

// The callback is dropped, so the invitation counts as not accepted.
void UiFacade::showOrganizationInvitation(int, const QString&, std::function<void()>)
{
    logMissing("showOrganizationInvitation");
}

void UiFacade::showOrganizationRegistration(int, const QString&)
{
    logMissing("showOrganizationRegistration");
}

void UiFacade::showOrganizationsDialog()
{
    logMissing("showOrganizationsDialog");
}

void UiFacade::showBusinessProfile(base::RVUser*)
{
    logMissing("showBusinessProfile");
}

void UiFacade::showCreateChatDialog()
{
    logMissing("showCreateChatDialog");
}

void UiFacade::showCreateAnonymousChatDialog()
{
    logMissing("showCreateAnonymousChatDialog");
}

void UiFacade::showCreateChannelDialog()
{
    logMissing("showCreateChannelDialog");
}

void UiFacade::showContactsDialog()
{
    logMissing("showContactsDialog");
}

void UiFacade::showAddContactDialog()
{
    logMissing("showAddContactDialog");
}

void UiFacade::showContactInfoDialog(base::RVUser*)
{
    logMissing("showContactInfoDialog");
}

void UiFacade::showListedChannelsDialog()
{
    logMissing("showListedChannelsDialog");
}

void UiFacade::showEditUserInfoDialog()
{
    logMissing("showEditUserInfoDialog");
}

void UiFacade::showEditUsernameDialog()
{
    logMissing("showEditUsernameDialog");
}

void UiFacade::showActiveSessionsDialog()
{
    logMissing("showActiveSessionsDialog");
}

void UiFacade::showUserStatusPrivacyDialog()
{
    logMissing("showUserStatusPrivacyDialog");
}

void UiFacade::showBlockedUsersDialog()
{
    logMissing("showBlockedUsersDialog");
}

void UiFacade::showNotificationsSettingsDialog(bool)
{
    logMissing("showNotificationsSettingsDialog");
}

void UiFacade::showPhotoUploadDialog(int, const QSharedPointer<FileReader>&, qint8, qint64)
{
    logMissing("showPhotoUploadDialog");
}

bool UiFacade::showPeerPhotoSource(qint8, qint64, int)
{
    logMissing("showPeerPhotoSource");
    // Tells the caller that no choice of source was offered.
    return false;
}

QWidget* UiFacade::createScreenshotEditWindow(QObject*)
{
    logMissing("createScreenshotEditWindow");
    return nullptr;
}

void UiFacade::setScreenshotBackground(QWidget*, const QPixmap&)
{
    logMissing("setScreenshotBackground");
}

QPixmap UiFacade::screenshotImage(QWidget*)
{
    logMissing("screenshotImage");
    // A null pixmap; callers can recognise it with isNull().
    return QPixmap();
}

void UiFacade::showStartQuickMeetingDialog()
{
    logMissing("showStartQuickMeetingDialog");
}

void UiFacade::showQuickCallInfo(qint64, const QString&)
{
    logMissing("showQuickCallInfo");
}

void UiFacade::showJoinQuickCallDialog(const base::MeetingInvitationInfo&, base::Context*)
{
    logMissing("showJoinQuickCallDialog");
}

UiFacade::~UiFacade()
{
    // Only the current registration is cleared. If B was registered in place of A, destroying A
    // later must leave B in place, and destroying B must not leave a dangling pointer.
    if (registered == this)
        registered = nullptr;
}

UiFacade* UiFacade::instance()
{
    if (registered)
        return registered;
    // Built on the first call that finds no registration, and kept until the program ends.
    static UnregisteredUiFacade standIn;
    return &standIn;
}

bool UiFacade::isRegistered()
{
    return registered != nullptr;
}

void UiFacade::registerImplementation(UiFacade* facade)
{
    // Replaces an earlier registration without deleting it or telling anyone; its owner still has
    // to destroy it.
    registered = facade;
}

void UiFacade::showJoinAnonymousCallDialog(const base::MeetingInvitationInfo&, base::Context*)
{
    logMissing("showJoinAnonymousCallDialog");
}

void UiFacade::showCreateScheduledMeetingDialog()
{
    logMissing("showCreateScheduledMeetingDialog");
}

void UiFacade::showMeetingInfo(base::ScheduledEvent*)
{
    logMissing("showMeetingInfo");
}

void UiFacade::showMeetingShareDialog(base::meetings::ScheduledMeeting*)
{
    logMissing("showMeetingShareDialog");
}

}  // namespace crv
