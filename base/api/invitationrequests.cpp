// What a chat invitation stands for, and opening the conversation it names.

#include "app/core/uifacade.h"
#include "base/api/apiframe.h"
#include "base/appmanager/meetinginvitationinfo.h"
#include "base/context/context.h"
#include "base/model/anonymouschat.h"
#include "base/model/peerdata.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/conversation/creation.h"
#include "tl/schema/conversation/lookups.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/root/chats.h"

#include <QCoreApplication>

namespace crv::base {

namespace {

void showChatDeleted()
{
    UiFacade::instance()->showInfo(
        QCoreApplication::translate("ApiWrapper", "Chat has been deleted"), QString());
}

}  // namespace

void ApiWrapper::getInvitationInfo(const QString& token)
{
    using Request = tl::conversation::TLPGetInvitationInfo;
    using Answer = Request::Answer;
    send(make<Request>(tl::core::TLstring(token)),
         rpc::makeCallback<Answer>(
             [this, token](QSharedPointer<Answer> answer) {
                 if (!context_ || !context_->isCurrent() || !answer)
                     return;
                 RVModel* model = context_->model();
                 RVChatPeer* peer = nullptr;
                 if (tl::conversation::TL_invitationInfoChat* info =
                         answer->asInvitationInfoChat()) {
                     if (!info->chat || info->chat->asChatEmpty()) {
                         showChatDeleted();
                         return;
                     }
                     peer = model->addChat(info->chat);
                 } else if (tl::conversation::TL_invitationInfoAnonymousChat* info =
                                answer->asInvitationInfoAnonymousChat()) {
                     if (!info->anonChat || info->anonChat->asAnonymousChatEmpty()) {
                         showChatDeleted();
                         return;
                     }
                     peer = model->addAnonymousChat(info->anonChat);
                 }
                 if (!peer)
                     return;
                 peer->setInviteHash(token);
                 context_->setCurrentPeer(peer->peerId(), false);
                 if (!peer->isNotJoined())
                     UiFacade::instance()->showPeerHistory(peer);
                 else if (peer->isAnonymousChat())
                     UiFacade::instance()->showJoinAnonymousChatDialog(peer->toAnonymousChat());
                 else
                     UiFacade::instance()->showPeerInfo(peer, false);
             },
             [](const Error& error) {
                 if (error.code() == kNotFoundCode)
                     UiFacade::instance()->showInfo(
                         QCoreApplication::translate(
                             "ApiWrapper",
                             "Link isn't available or access to this group has been revoked"),
                         QString());
                 logError(QLatin1String(Request::kClassName), error);
             }));
}

namespace {

// The answer's information, or a default record for another constructor.
template <typename Answer>
MeetingInvitationInfo infoOf(const QString& token, Answer& answer);

template <>
MeetingInvitationInfo infoOf(const QString& token,
                             tl::calls::scheduled::meeting::TLInvitationInfo& answer)
{
    if (auto* info = answer.asInvitationInfo())
        return MeetingInvitationInfo(token, *info);
    return MeetingInvitationInfo();
}

template <>
MeetingInvitationInfo infoOf(const QString& token,
                             tl::conversation::TLConferenceCallInvitationTokenInfo& answer)
{
    if (auto* info = answer.asConferenceCallInvitationTokenInfo())
        return MeetingInvitationInfo(token, *info);
    return MeetingInvitationInfo();
}

}  // namespace

template <typename Request>
AbstractAsyncOp ApiWrapper::sendMeetingInvitationRequest(
    const QString& token, std::function<void(const MeetingInvitationInfo&)> onResult,
    Failed onError)
{
    using Answer = typename Request::Answer;
    return send(make<Request>(tl::core::TLstring(token)),
                rpc::makeCallback<Answer>(
                    [token, onResult](QSharedPointer<Answer> answer) {
                        if (answer)
                            onResult(infoOf(token, *answer));
                    },
                    [onError](const Error& error) {
                        logError(QLatin1String(Request::kClassName), error);
                        onError(error);
                    }));
}

AbstractAsyncOp ApiWrapper::getMeetingInvitationInfo(
    bool isScheduledMeeting, const QString& token,
    std::function<void(const MeetingInvitationInfo&)> onResult, Failed onError)
{
    if (isScheduledMeeting)
        return sendMeetingInvitationRequest<tl::calls::scheduled::meeting::TLPGetInvitationInfo>(
            token, std::move(onResult), std::move(onError));
    return sendMeetingInvitationRequest<tl::conversation::TLPGetConferenceCallInvitationTokenInfo>(
        token, std::move(onResult), std::move(onError));
}

}  // namespace crv::base
