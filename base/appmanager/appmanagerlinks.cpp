// The application manager as a receiver of app links: organisation aliases,
// chat invitations, call and meeting links, and the temporary sign-in a call
// or meeting link starts when there is no usable account.
#include "base/appmanager/rvappmanager.h"

#include "app/core/applog.h"
#include "app/core/appservices.h"
#include "app/core/uifacade.h"
#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/api/apiwrapper.h"
#include "base/appmanager/applink.h"
#include "base/appmanager/meetinginvitationinfo.h"
#include "base/context/callscontrol.h"
#include "base/context/context.h"
#include "base/context/tempcontextimpl.h"
#include "base/model/anonymouschat.h"
#include "base/model/organization.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "config/authkeyrecord.h"
#include "config/defaults.h"
#include "gui/text/textcommand.h"
#include "net/error.h"

namespace crv::base {
namespace {

const char* const kLinkLog = "app::manager";
constexpr quint32 kFeatureMeetingLinks = 8;

template <typename... Args>
void linkLog(AppLog::MessageType type, LogLevel level, const Args&... args)
{
    AppLog::instance()->msgv(kLinkLog, type, true, level, args...);
}

// The current account when it has been loaded (its id is not 0).
Account* loadedAccount()
{
    // No manager, no account and an account with id 0 all come back as nullptr, so callers have a
    // single case to test.
    AccountManager* accounts = AccountManager::instance();
    Account* account = accounts ? accounts->account() : nullptr;
    return account && !account->isNull() ? account : nullptr;
}

// Error codes of an invitation that is gone.
constexpr int kNotFoundMeeting = 129;
constexpr int kTokenExpired = 62;

// The conversation of a call or meeting invitation; a chat or anonymous chat
// the model does not know is added as a placeholder first, so that the link
// can still be joined.
RVChatPeer* invitedConversation(RVModel* model, const MeetingInvitationInfo& info)
{
    if (!info.isAnonymousChat()) {
        if (RVChat* known = model->chat(info.chatId()))
            return known;
        // A placeholder needs a real chat id. For an empty peer or id 0 the result is nullptr, and
        // openInvitation() then stops after activating the context.
        if (info.peerId().type != PeerId::Chat || info.chatId() == 0)
            return nullptr;
        return model->addChat(invitationChat(info));
    }
    if (anonymous::RVAnonymousChat* known = model->anonymousChat(info.chatId()))
        return known;
    return model->addAnonymousChat(invitationAnonymousChat(info));
}

// The answer about a call or meeting link opened in `context`.
void openInvitation(RVAppManager* manager, Context* context, const MeetingInvitationInfo& info)
{
    manager->activateContext(context->organizationId(), PeerId(), false);
    // A meeting that is already joined but has no chat offers no conversation to show, so the
    // waiting room takes over. This test has to come before the lookup below, which would return
    // nullptr for chat id 0 and end without showing anything.
    if (info.isMeeting() && info.isJoined() && info.chatId() == 0) {
        UiFacade::instance()->showWaitingRoom(info);
        return;
    }
    if (info.isMeeting() && !info.isJoined()) {
        bool joined = false;
        // The call stands to the left of the ||, so each control is given the invitation even
        // after one has accepted it. With the operands swapped, the first success would keep the
        // link from the remaining controls.
        for (CallsControl* control : context->callsControls())
            joined = control->joinMeetingFromLink(info) || joined;
        if (!joined)
            linkLog(AppLog::Warn, LogNormal, "joinScheduledMeeting not handled");
        return;
    }
    // What gets here is either a call link, for which isMeeting() is false, or a joined meeting
    // that has a chat.
    RVChatPeer* conversation = invitedConversation(context->model(), info);
    if (!conversation)
        return;
    // For a conversation the user has not joined, the matching dialog is shown and nothing else
    // happens: neither the history nor the running call is opened.
    if (conversation->isNotJoined()) {
        if (conversation->isAnonymousChat())
            UiFacade::instance()->showJoinAnonymousCallDialog(info, context);
        else
            UiFacade::instance()->showJoinQuickCallDialog(info, context);
        return;
    }
    UiFacade::instance()->showPeerHistory(conversation);
    UiFacade::instance()->showMainPage(0);
    if (!conversation->hasConferenceCall())
        return;
    const QList<CallsControl*> controls = context->callsControls();
    // One active call on any control is enough to leave, so the offer to join is not shown on top
    // of a call in progress.
    for (CallsControl* control : controls) {
        if (control->isCallActive())
            return;
    }
    if (ConferenceCall* running = context->model()->conferenceCall(conversation->peerId())) {
        JoinableConferenceCall joinable;
        joinable.call = running;
        UiFacade::instance()->showConferenceCallJoin(joinable);
    }
}

// Error callback of the invitation request. openAppLink() answers Handled without waiting for the
// result, so an error that arrives here only informs the user and does not put the link back into
// the pending slot.
void invitationFailed(const Error& error)
{
    if (error.code() == kNotFoundMeeting || error.code() == kTokenExpired)
        UiFacade::instance()->showInfo(
            RVAppManager::tr(
                "Meeting link isn't available or access to this meeting has been revoked"),
            QString());
    else
        UiFacade::instance()->showInfo(RVAppManager::tr("Failed to open meeting link"), QString());
}

// An organisation the account does not know counts as not registered. The account pointer must not
// be null.
bool isRegistered(const PersistentAccount* account, qint32 organizationId)
{
    const QSharedPointer<RVOrganization> organization = account->organization(organizationId);
    return organization && organization->registrationState() == RVOrganization::Registered;
}

// Returns Failed so that callers can pass it straight on; AppLink::open() then drops the link
// instead of showing the same error at each later attempt.
int contextNotFound()
{
    linkLog(AppLog::Error, LogNormal, "context for community not found");
    UiFacade::instance()->showError(RVAppManager::tr("Error happened"), QString());
    return AppLinksListener::Failed;
}

}  // namespace

// Call and meeting links can start a temporary sign-in when the account is not usable, while alias
// and chat links require a persistent account registered in the organisation. The result decides
// what becomes of the link, so Later is returned wherever a change of state, such as a finished
// sign-in, can still let it succeed.
int RVAppManager::openAppLink(const AppLink& link)
{
    NetworkService* service = networkService();
    // Both kinds of link need a connected service and an unlocked application, so until then the
    // link is left pending untouched.
    if (!service || service->state() != net::ServiceConnected || (app_ && app_->isLocked()))
        return Later;

    const qint32 type = link.type();
    const qint32 organizationId = link.organizationId();
    // The token is an invitation secret: only its length is logged.
    linkLog(AppLog::Info, LogExtended,
            QStringLiteral("Open app link [ type=%1, org=%2, token length=%3")
                .arg(type)
                .arg(organizationId)
                .arg(link.token().size()));

    Account* account = loadedAccount();
    // With the feature off, a JoinMeeting link skips this block and the alias block as well and
    // ends as NotMine.
    if (type == AppLink::Call ||
        (type == AppLink::JoinMeeting && config::isFeatureAvailable(kFeatureMeetingLinks))) {
        if (!account) {
            // The result is ignored on purpose of the return below: whether or not a sign-in
            // starts, the link has to stay pending, because joining happens only when it is
            // offered again with a context present.
            tryAuthorizationByLink(link);
            return Later;
        }
        Context* context = findContext(organizationId);
        const bool temporary = context && context->isTemporary();
        if (PersistentAccount* persistent = account->asPersistent()) {
            // A temporary context is enough, whatever the persistent account's registration says.
            // Without that exception the link would never be joined: tryAuthorizationByLink()
            // refuses when the context exists, and Later would be returned each time.
            if (!temporary && !isRegistered(persistent, organizationId)) {
                tryAuthorizationByLink(link);
                return Later;
            }
        }
        // The temporary context joins by the token itself, with no request for the invitation's
        // details first.
        if (temporary) {
            if (auto* temp = qobject_cast<TempContextImpl*>(context))
                temp->joinByInvitation(type == AppLink::JoinMeeting, link.token());
            return Handled;
        }
        if (context) {
            context->apiWrapper()->getMeetingInvitationInfo(
                type == AppLink::JoinMeeting, link.token(),
                [this, context](const MeetingInvitationInfo& info) {
                    openInvitation(this, context, info);
                },
                invitationFailed);
            return Handled;
        }
        return contextNotFound();
    }

    if (type == AppLink::PeerAlias || type == AppLink::JoinChat) {
        // Unlike a call link, this kind starts no sign-in; it waits until an account is loaded.
        if (!account)
            return Later;
        PersistentAccount* persistent = account->asPersistent();
        if (!persistent) {
            linkLog(AppLog::Error, LogNormal, "account not authorized");
            UiFacade::instance()->showError(tr("Error happened. Account not authorized."),
                                            QString());
            return Failed;
        }
        const QSharedPointer<RVOrganization> organization =
            persistent->organization(organizationId);
        // An unknown organisation drops the link, whereas one the user has yet to register in
        // answers Later below, so the link can still be opened after registration.
        if (!organization) {
            UiFacade::instance()->showInfo(tr("Community not found."), QString());
            return Failed;
        }
        if (organization->registrationState() != RVOrganization::Registered) {
            UiFacade::instance()->showInfo(tr("Please register in the community '%1'")
                                               .arg(gui::withoutTextCommands(organization->name())),
                                           QString());
            return Later;
        }
        Context* context = findContext(organizationId);
        if (!context)
            return contextNotFound();
        activateContext(organizationId, PeerId(), false);
        if (type == AppLink::PeerAlias)
            context->apiWrapper()->resolveAlias(link.token());
        else
            context->apiWrapper()->getInvitationInfo(link.token());
        return Handled;
    }
    return NotMine;
}

// Returns true only if a sign-in was started. A null account signs in by the token alone; a loaded
// account gets a temporary user in the link's organisation, provided it has no context there.
bool RVAppManager::tryAuthorizationByLink(const AppLink& link)
{
    const qint32 organizationId = link.organizationId();
    if (link.type() != AppLink::Call && link.type() != AppLink::JoinMeeting)
        return false;
    // With a positive expiry an existing context stops the sign-in even for a null account. With
    // expiry 0 only a loaded account is stopped by its context, at the later test.
    if (config::authKeyRecord().expiry > 0 && findContext(organizationId))
        return false;

    AccountManager* accounts = AccountManager::instance();
    if (!accounts)
        return false;
    // The link is captured by value because the callback can run after the caller's reference has
    // ended.
    auto onError = [link](const Error&) {
        // The user is told once: the failed link is not offered again at
        // the next connect or unlock. A newer link stays.
        const AppLink waiting = AppLink::pending();
        // The type alone would not do: two meeting links share it and differ only in their parts,
        // and clearing on type would discard a newer invitation.
        if (waiting.type() == link.type() && waiting.parts() == link.parts())
            AppLink::setPending(AppLink());
        UiFacade::instance()->showScreen(ScreenStartup);
        UiFacade::instance()->showInfo(tr("Please login or register to join meeting"), QString());
    };
    if (accounts->account()->isNull()) {
        accounts->authorizeTempAccount(link.token(), onError);
        return true;
    }
    if (findContext(organizationId))
        return false;
    accounts->authorizeTempUser(organizationId, link.token(), onError);
    return true;
}

}  // namespace crv::base
