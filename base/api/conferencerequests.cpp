// Conference call guests and participants, and the participants of a
// scheduled meeting.

#include "app/core/applog.h"
#include "base/api/apiframe.h"
#include "base/api/conferencepeer.h"
#include "base/context/context.h"
#include "base/model/conferencecall.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/root/inputusers.h"

namespace crv::base {

namespace {

// The conversation of the call, or an ERROR line naming `method` when the
// model lacks it or it cannot hold conference calls.
QSharedPointer<tl::calls::conference::TLInputConferencePeer> conferencePeerOf(
    const ConferenceCall* call, const char* method)
{
    const RVPeerData* peer = call->peer();
    QSharedPointer<tl::calls::conference::TLInputConferencePeer> input;
    if (peer)
        input = inputConferencePeer(peer->peerId());
    if (!input)
        AppLog::instance()->msgv("api", AppLog::Error, true, LogNormal,
                                 QLatin1String(method) + QLatin1String("() no conference peer"));
    return input;
}

tl::core::TLvector<tl::core::TLstring> protocolStrings(const QStringList& texts)
{
    tl::core::TLvector<tl::core::TLstring> out;
    for (const QString& text : texts)
        out.append(tl::core::TLstring(text));
    return out;
}

}  // namespace

void ApiWrapper::sendConferenceCallInvitation(const ConferenceCall* call, const QStringList& phones,
                                              const QStringList& emails)
{
    tl::core::TLvector<tl::core::TLstring> phoneList = protocolStrings(phones);
    tl::core::TLvector<tl::core::TLstring> emailList = protocolStrings(emails);
    QSharedPointer<tl::calls::conference::TLInputConferencePeer> peer =
        conferencePeerOf(call, "sendConferenceCallInvitation");
    if (!peer)
        return;
    sendAnswerIgnored<tl::conversation::TLPSendConferenceCallInvitation>(
        std::move(peer), std::move(phoneList), std::move(emailList));
}

void ApiWrapper::deleteConferenceCallParticipant(
    const ConferenceCall* call, QSharedPointer<ConferenceCallParticipant> participant)
{
    QSharedPointer<tl::calls::conference::TLInputConferencePeer> peer =
        conferencePeerOf(call, "deleteConferenceCallParticipant");
    if (!peer)
        return;
    sendAnswerIgnored<tl::calls::conference::TLPDeleteParticipant>(
        std::move(peer), tl::core::TLlong(quint64(call->id())), participant->inputParticipant());
}

void ApiWrapper::addParticipantToScheduledMeeting(quint64 meetingId, const QSet<qint64>& userIds)
{
    tl::core::TLptrVector<tl::TLInputUser> users;
    for (qint64 id : userIds) {
        if (const RVUser* user = context_ ? context_->model()->user(id) : nullptr)
            users.append(QSharedPointer<tl::TL_inputUser>::create(
                low32(id), tl::core::TLlong(quint64(user->accessHash()))));
    }
    fireAndForget<tl::calls::scheduled::meeting::TLPAddParticipantToScheduledMeeting>(
        tl::core::TLlong(meetingId), std::move(users));
}

}  // namespace crv::base
