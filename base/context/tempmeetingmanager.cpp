/*
 * Leads a guest from a link to a call. The invitation is requested first; while it has no call,
 * the waiting room is shown and a timer repeats the request, and once it has one, a dialog asks
 * for a name. That name goes to join(), which registers the chat and the call in the model and
 * opens the join screen. The last answer stays in invitation_, which join() and callStateChanged()
 * need. When the call is destroyed, the cycle begins again.
 */
#include "base/context/tempmeetingmanager.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "app/core/applog.h"
#include "app/core/uifacade.h"
#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/api/apiwrapper.h"
#include "base/appmanager/meetinginvitationinfo.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/history/history.h"
#include "base/model/organization.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "net/error.h"

namespace crv::base {

namespace {

constexpr int kScreenEmpty = 0;
constexpr int kCallInMainWindow = 1;
constexpr int kNotFoundMeeting = 129;

// The manager's texts have a translation context of their own.
struct ManagerTexts {
    Q_DECLARE_TR_FUNCTIONS(TempMeetingManager)
};

}  // namespace

// Lives exactly as long as its manager: answers and dialog signals reach the
// manager only through it.
class TempMeetingGuard : public QObject {
    Q_OBJECT

public:
    explicit TempMeetingGuard(TempMeetingManager* manager) : manager_(manager) {}

public slots:
    void onDialogFinished(const QString& name) { manager_->join(name); }

private:
    TempMeetingManager* manager_;
};

TempMeetingTimings& tempMeetingTimings()
{
    static TempMeetingTimings timings;
    return timings;
}

TempMeetingManager::TempMeetingManager(bool isMeeting, const QString& token, Context* context)
    : ContextMember(context),
      isMeeting_(isMeeting),
      token_(token),
      pollTimer_(std::make_unique<QTimer>()),
      guard_(std::make_unique<TempMeetingGuard>(this))
{
    // Single shot, so the next poll is scheduled only by an answer that still has no call; slow
    // answers can't pile up requests.
    pollTimer_->setSingleShot(true);
    QObject::connect(pollTimer_.get(), &QTimer::timeout, guard_.get(),
                     [this] { getInvitationInfo(); });
}

TempMeetingManager::~TempMeetingManager()
{
    pollTimer_->stop();
    pollTimer_.reset();
    // From here on the QPointers held by pending requests are null and the dialog's connection is
    // cut, so neither can reach the manager while its remaining members go.
    guard_.reset();
    invitation_.reset();
    setConferenceCall(nullptr);
}

void TempMeetingManager::start()
{
    UiFacade::instance()->showScreen(kScreenEmpty);
    getInvitationInfo();
}

bool TempMeetingManager::isPolling() const
{
    return pollTimer_->isActive();
}

void TempMeetingManager::getInvitationInfo()
{
    if (!context())
        return;
    // The lambdas capture a raw `this`, which tells nothing about its lifetime; they must test the
    // guard before touching any member.
    const QPointer<QObject> guard = guard_.get();
    context()->apiWrapper()->getMeetingInvitationInfo(
        isMeeting_, token_,
        [this, guard](const MeetingInvitationInfo& info) {
            if (guard)
                onInvitationInfo(info);
        },
        [this, guard](const Error& error) {
            if (guard)
                onInvitationFailed(error);
        });
}

bool TempMeetingManager::isPermitted() const
{
    AccountManager* accounts = AccountManager::instance();
    Account* account = accounts ? accounts->account() : nullptr;
    TempAccount* temp = account ? account->asTemp() : nullptr;
    // Only a temporary account is restricted. For one, an organisation it doesn't know means
    // refusal.
    if (!temp)
        return true;
    const QSharedPointer<RVTempOrganization> organization =
        temp->organization(context()->organizationId());
    if (!organization)
        return false;
    return isMeeting_ ? organization->canJoinMeeting(quint64(invitation_->meetingId()))
                      : organization->canJoinConferenceCall(invitation_->chatId());
}

void TempMeetingManager::onInvitationInfo(const MeetingInvitationInfo& info)
{
    if (!context())
        return;
    // Stored before isPermitted(), which reads the ids from it. Each poll's answer replaces the
    // previous one.
    invitation_ = std::make_unique<MeetingInvitationInfo>(info);
    UiFacade* ui = UiFacade::instance();

    if (!isPermitted()) {
        ui->showInfo(isMeeting_
                         ? ManagerTexts::tr("You don't have permissions to join this meeting")
                         : ManagerTexts::tr("You don't have permissions to join this call"),
                     QString());
        // Returning without starting the timer ends the polling; a refused guest has to open the
        // link again.
        return;
    }

    if (Context::current() != context()) {
        if (RVAppManager* manager = RVAppManager::instance())
            manager->activateContext(context()->organizationId(), PeerId(), false);
    }

    if (info.isMeeting() && info.isJoined()) {
        ui->showInfo(ManagerTexts::tr("You already joined this meeting"), QString());
        return;
    }
    // No call yet: for example, a first answer without a call shows the waiting room and starts
    // the timer, its timeout asks again, and a second answer with a call goes on to the dialog
    // below.
    if (info.call().isNull()) {
        ui->showWaitingRoom(*invitation_);
        pollTimer_->start(tempMeetingTimings().poll);
        return;
    }
    // A repeated answer for the call already held doesn't ask for the name again. With call 7 held
    // and 7 in the answer, a user named "Ann" stops here, while one with an empty name still gets
    // the dialog.
    const RVPeerData* self = context()->model()->selfUser();
    if (conferenceCall() && conferenceCall()->id() == info.call().callId() && self &&
        !self->name().isEmpty())
        return;

    QWidget* dialog = ui->createJoinMeetingCallDialog(context());
    if (!dialog)
        return;
    // The dialog is known here only as a QWidget, so the connection goes by signature text. It is
    // checked at run time: renaming the signal or the slot still compiles but leaves the name
    // undelivered.
    QObject::connect(dialog, SIGNAL(finished(QString)), guard_.get(),
                     SLOT(onDialogFinished(QString)));
    ui->showDialog(dialog, true, false);
}

// The timer isn't restarted, so one failed request also ends the polling.
void TempMeetingManager::onInvitationFailed(const Error& error)
{
    UiFacade::instance()->showInfo(
        error.code() == kNotFoundMeeting
            ? ManagerTexts::tr(
                  "Meeting link isn't available or access to this meeting has been revoked")
            : ManagerTexts::tr("Failed to open meeting link"),
        QString());
}

void TempMeetingManager::join(const QString& name)
{
    if (!context() || !invitation_)
        return;
    RVModel* model = context()->model();
    const PeerId peer = invitation_->peerId();
    // The chat enters the model first, since the history and the call below are requested by its
    // peer id. Any other peer type leaves the model untouched.
    if (peer.type == PeerId::Chat) {
        model->addChat(invitationChat(*invitation_));
    } else if (peer.type == PeerId::AnonymousChat) {
        model->addAnonymousChat(invitationAnonymousChat(*invitation_));
    } else {
        AppLog::instance()->msgv(nullptr, AppLog::Info, true, LogExtended,
                                 "TempMeetingManager::join() failed, pid is null");
        return;
    }

    if (RVUser* self = model->user(model->selfUserId()))
        self->setFirstName(name);

    // Nothing is fetched here: both ends and every media kind are marked loaded, so the history
    // counts as complete as it stands.
    if (History* history = model->history(peer, true)) {
        history->setTopLoaded(1);
        history->setBottomLoaded(1);
        for (int kind = 0; kind < History::kMediaKindCount; ++kind)
            history->setMediaLoaded(kind, true);
        history->setLoaded();
    }

    ConferenceCall* call = model->addConferenceCall(
        peer, invitation_->call().callId(), CallParticipantId(), invitation_->call().type());
    setConferenceCall(call);
    UiFacade::instance()->showConferenceCallJoin(JoinableConferenceCall{call, *invitation_});
}

// The state comes without a call id, so the watcher's current call is compared with the
// invitation's: with 7 in the invitation and 9 current, the change is ignored.
void TempMeetingManager::callStateChanged(CallStates state)
{
    // A call that has not started has no id to match.
    if (!context() || !invitation_ || invitation_->call().isNull() ||
        calls::CallWatcher::currentCallId() != invitation_->call().callId())
        return;
    UiFacade* ui = UiFacade::instance();
    if (state == PREACTIVE) {
        if (conferenceCall())
            conferenceCall()->requestFullInfo();
        // The context is activated on the chat only if the model has it; the switch of the call's
        // window mode below happens either way.
        if (RVChat* chat = context()->model()->chat(invitation_->chatId())) {
            if (isMeeting_)
                context()->apiWrapper()->requestFullConversationInfo(chat);
            if (RVAppManager* manager = RVAppManager::instance())
                manager->activateContext(context()->organizationId(), chat->peerId(), false);
        }
        ui->setCallGuiMode(kCallInMainWindow);
    } else if (state == DISCONNECTING) {
        if (conferenceCall() && conferenceCall()->peer())
            ui->showPeerHistory(conferenceCall()->peer());
    }
}

void TempMeetingManager::onConferenceCallDestroyed()
{
    // The same steps as start(), so a call begun anew under this link is found by the usual
    // polling.
    UiFacade::instance()->showScreen(kScreenEmpty);
    getInvitationInfo();
}

}  // namespace crv::base

#include "tempmeetingmanager.moc"
