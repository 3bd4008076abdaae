/*
 * Turns the participant kinds of the conference call schema into one type and id pair, and back
 * into the input form that requests take. The constructors try each known kind in turn and leave
 * the default null id when none fits; toTL() chooses the input kind by type_ alone.
 */
#include "base/values/callparticipantid.h"

#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/conference/participants.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"

namespace crv::base {
namespace {

// The id is read from the common base, so both kinds carry it, and only the type tells the current
// user apart. A null pointer gives the null id, which has type User.
CallParticipantId anonymousId(const QSharedPointer<tl::TLAnonymousParticipantId>& id)
{
    if (!id)
        return {};
    const qint64 value = qint64(id->anonUserId.value);
    if (id->asAnonymousParticipantIdSelf())
        return {CallParticipantId::AnonymousSelf, value};
    return {CallParticipantId::Anonymous, value};
}

// Plain and temporary ids come out alike. Null or another kind gives 0, which isNull() reports as
// no participant.
qint64 userIdOf(const QSharedPointer<tl::TLCorvantoUserId>& id)
{
    if (tl::TL_corvantoUserId* plain = id ? id->asCorvantoUserId() : nullptr)
        return qint64(plain->id.value);
    if (tl::TL_corvantoUserIdTemp* temp = id ? id->asCorvantoUserIdTemp() : nullptr)
        return qint64(temp->id.value);
    return 0;
}

}  // namespace

CallParticipantId::CallParticipantId(
    const QSharedPointer<tl::calls::conference::TLConferenceCallParticipant>& participant)
{
    if (!participant)
        return;
    if (tl::calls::conference::TL_conferenceCallParticipant* user =
            participant->asConferenceCallParticipant()) {
        // type_ keeps its default, User; the anonymous branches below replace type and id
        // together.
        id_ = userIdOf(user->userId);
        return;
    }
    if (tl::calls::conference::TL_conferenceCallParticipantAnonymous* anonymous =
            participant->asConferenceCallParticipantAnonymous()) {
        *this = anonymousId(anonymous->participantId);
        return;
    }
    if (tl::calls::conference::TL_conferenceCallParticipantTemp* temp =
            participant->asConferenceCallParticipantTemp())
        *this = anonymousId(temp->participantId);
}

CallParticipantId::CallParticipantId(
    const QSharedPointer<tl::calls::conference::TLConferenceParticipantId>& participantId)
{
    if (!participantId)
        return;
    if (tl::calls::conference::TL_conferenceParticipantId* user =
            participantId->asConferenceParticipantId()) {
        id_ = qint64(user->userId.value);
        return;
    }
    if (tl::calls::conference::TL_conferenceParticipantIdAnonymous* anonymous =
            participantId->asConferenceParticipantIdAnonymous())
        *this = anonymousId(anonymous->participantId);
}

QSharedPointer<tl::calls::conference::TLInputConferenceParticipant> CallParticipantId::toTL() const
{
    using namespace tl::calls::conference;
    switch (type_) {
        case Anonymous:
            // The cast restores the unsigned 64-bit form: an id held as -1 goes out as
            // 18446744073709551615.
            return QSharedPointer<TL_inputConferenceParticipantAnonymous>::create(
                tl::core::TLlong(quint64(id_)));
        case AnonymousSelf:
            // The id is not sent for this type, so two such values with different ids give the
            // same input.
            return QSharedPointer<TL_inputConferenceParticipantAnonymousSelf>::create();
        // Also takes type numbers outside the enum, which the two-argument constructor accepts.
        // The id is narrowed to 32 bits, so it has to fit there.
        default:
            return QSharedPointer<TL_inputConferenceParticipant>::create(
                tl::core::TLint(qint32(id_)));
    }
}

}  // namespace crv::base
