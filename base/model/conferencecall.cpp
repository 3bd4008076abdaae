/*
 * Tracks a conference call and its participants and turns state changes into subscriber callbacks.
 * A participant's protocol state is packed into one flag word; setState finds the differing flags,
 * updateState applies them one by one, and notifyFlag chooses the callbacks. The call keeps
 * participants in a map by id, changed singly by addParticipant and removeParticipant or
 * reconciled as a whole by applyFullInfo, which keeps the objects of those who stay. acceptVersion
 * checks whether a numbered update follows the known state, and requestFullInfo asks the context's
 * call controls for a complete one. Subscribers join and leave through setConferenceCall, which
 * keeps both sides of the link in step.
 */
#include "base/model/conferencecall.h"

#include "app/core/applog.h"
#include "base/context/callscontrol.h"
#include "base/context/context.h"
#include "base/model/anonymoususer.h"
#include "base/model/rvuser.h"
#include "base/model/scheduledmeeting.h"
#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/conference/participants.h"

#include <QHash>

namespace crv::base {
namespace {

namespace conf = tl::calls::conference;

constexpr char kCategory[] = "calls::conference";
// The order in which setState applies and announces flags: the connection comes first, so a
// participant arriving with video is reported connected before its video. A flag left out of this
// list is never applied by setState.
constexpr qint32 kFlagOrder[] = {
    ConferenceCallParticipant::IsConnected,        ConferenceCallParticipant::IsVideoPublished,
    ConferenceCallParticipant::IsCameraMuted,      ConferenceCallParticipant::IsScreenMuted,
    ConferenceCallParticipant::IsSvcEnabled,       ConferenceCallParticipant::IsAudioMuted,
    ConferenceCallParticipant::IsRequestedToSpeak, ConferenceCallParticipant::IsAllowedToSpeak,
    ConferenceCallParticipant::IsSpeaking,         ConferenceCallParticipant::IsLeaving,
};

// Built on first use and then shared, so the reference stays valid for later calls.
const QHash<qint32, QString>& flagNames()
{
    static const QHash<qint32, QString> names{
        {ConferenceCallParticipant::IsConnected, QStringLiteral("IsConnected")},
        {ConferenceCallParticipant::IsVideoPublished, QStringLiteral("IsVideoPublished")},
        {ConferenceCallParticipant::IsCameraMuted, QStringLiteral("IsCameraMuted")},
        {ConferenceCallParticipant::IsScreenMuted, QStringLiteral("IsScreenMuted")},
        {ConferenceCallParticipant::IsSvcEnabled, QStringLiteral("IsSvcEnabled")},
        {ConferenceCallParticipant::IsAudioMuted, QStringLiteral("IsAudioMuted")},
        {ConferenceCallParticipant::IsRequestedToSpeak, QStringLiteral("IsRequestedToSpeak")},
        {ConferenceCallParticipant::IsAllowedToSpeak, QStringLiteral("IsAllowedToSpeak")},
        {ConferenceCallParticipant::IsSpeaking, QStringLiteral("IsSpeaking")},
        {ConferenceCallParticipant::IsLeaving, QStringLiteral("IsLeaving")},
    };
    return names;
}

// A user id is compared with the model's own user and is never self without a model. Among the
// other id types only AnonymousSelf is self, and that needs no model.
bool isSelfId(const CallParticipantId& id, const RVModel* model)
{
    if (id.type() == CallParticipantId::User)
        return model && id.id() == model->selfUserId();
    return id.type() == CallParticipantId::AnonymousSelf;
}

// Ids of every type but User are looked up among the anonymous users. The result is null without a
// model.
CallerUser* recordOf(const CallParticipantId& id, const RVModel* model)
{
    if (!model)
        return nullptr;
    if (id.type() == CallParticipantId::User)
        return model->user(id.id());
    return model->anonymousUser(id.id());
}

}  // namespace

// Takes id and state from one protocol object and passes them down the constructor chain, which
// ends in the one taking a flag word. A null participant gives a null state and so no flags.
ConferenceCallParticipant::ConferenceCallParticipant(
    ConferenceCall* call, const QSharedPointer<conf::TLConferenceCallParticipant>& participant)
    : ConferenceCallParticipant(call, CallParticipantId(participant),
                                participant ? participant->state : nullptr)
{
}

ConferenceCallParticipant::ConferenceCallParticipant(
    ConferenceCall* call, const CallParticipantId& id,
    const QSharedPointer<conf::TLCallParticipantState>& state)
    : ConferenceCallParticipant(call, id, stateFromTL(state))
{
}

// The placeholder caller is made up front so that callerUser() has something to return when the
// model has no record. The initial word is stored without any callback.
ConferenceCallParticipant::ConferenceCallParticipant(ConferenceCall* call,
                                                     const CallParticipantId& id, qint32 state)
    : call_(call), unknownCaller_(std::make_unique<CallerUserUnknown>(id)), id_(id), state_(state)
{
}

ConferenceCallParticipant::~ConferenceCallParticipant() = default;

// Packs the protocol's booleans into one word: a connected participant with muted audio gives
// IsConnected | IsAudioMuted. A missing state gives 0, which also means not connected.
qint32 ConferenceCallParticipant::stateFromTL(
    const QSharedPointer<conf::TLCallParticipantState>& state)
{
    if (!state)
        return 0;
    qint32 word = 0;
    // Only adds bits, so the order of the calls does not matter. The protocol's videoMuted becomes
    // IsCameraMuted, not isVideoMuted(), which takes the screen into account as well.
    const auto set = [&word](bool on, qint32 flag) { word |= on ? flag : 0; };
    set(state->isConnected.value, IsConnected);
    set(state->videoPublished.value, IsVideoPublished);
    set(state->videoMuted.value, IsCameraMuted);
    set(state->screenMuted.value, IsScreenMuted);
    set(state->svcEnabled.value, IsSvcEnabled);
    set(state->audioMuted.value, IsAudioMuted);
    set(state->isRequestedToSpeak.value, IsRequestedToSpeak);
    set(state->isAllowedToSpeak.value, IsAllowedToSpeak);
    set(state->isSpeaking.value, IsSpeaking);
    set(state->isLeaving.value, IsLeaving);
    return word;
}

QString ConferenceCallParticipant::flagName(qint32 flag)
{
    // A value without a name, such as a combination of flags, is shown as its number.
    return flagNames().value(flag, QString::number(flag));
}

qint64 ConferenceCallParticipant::callId() const
{
    return call_ ? call_->id() : 0;
}

bool ConferenceCallParticipant::hasActiveVideo() const
{
    return isVideoPublished() && !isVideoMuted();
}

bool ConferenceCallParticipant::isVideoMuted() const
{
    // Video counts as muted only when camera and screen both are: with the camera muted and the
    // screen shared, hasActiveVideo() can still be true.
    return isCameraMuted() && isScreenMuted();
}

bool ConferenceCallParticipant::isSelf() const
{
    return isSelfId(id_, call_ ? call_->model() : nullptr);
}

bool ConferenceCallParticipant::isInitiator() const
{
    // Compared on each call, because applyFullInfo may replace the initiator.
    return call_ && id_ == call_->initiator();
}

CallerUser* ConferenceCallParticipant::callerUser()
{
    // Only a record that was found is cached. While there is none, each call looks again, so the
    // placeholder gives way once the model learns of the user. The result is never null.
    if (caller_)
        return caller_;
    caller_ = recordOf(id_, call_ ? call_->model() : nullptr);
    return caller_ ? caller_ : unknownCaller_.get();
}

QSharedPointer<conf::TLInputConferenceParticipant> ConferenceCallParticipant::inputParticipant()
    const
{
    return id_.toTL();
}

bool ConferenceCallParticipant::updateState(qint32 flag, bool on, bool notify)
{
    // Returns false when nothing would change. A flag of several bits counts as on only when all
    // of them are set; 0 is refused because that test would always find it on.
    if (flag == 0 || ((state_ & flag) == flag) == on)
        return false;
    // Stored before the callbacks, so handlers read the new word.
    state_ = on ? (state_ | flag) : (state_ & ~flag);
    // The text is only built when the extended log is on.
    if (logChanges_ && AppLog::instance()->logLevel() >= LogExtended) {
        AppLog::instance()->msgv(
            kCategory, AppLog::Info, true, LogExtended,
            QStringLiteral("Participant state flag changed: %1 = %2 [ uid = %3 ]")
                .arg(flagName(flag))
                .arg(on ? 1 : 0)
                .arg(id_.id()));
    }
    notifyFlag(flag, on);
    // The flag's own callbacks have gone out regardless of notify, which governs only the general
    // one. setState passes false here and sends that one itself after the last flag.
    if (notify && call_) {
        call_->notifyParticipant(id_, [](ConferenceCallSubscriber* s, const auto& p) {
            s->onParticipantStateChanged(p);
        });
    }
    return true;
}

void ConferenceCallParticipant::notifyFlag(qint32 flag, bool on)
{
    if (!call_)
        return;
    using P = const ConferenceCallParticipantPtr&;
    // Local copies let the connection case send its second notification without reading members
    // after subscriber code has run.
    ConferenceCall* call = call_;
    const CallParticipantId id = id_;
    // Matches single flags only; a combination falls through to the default.
    switch (flag) {
        case IsConnected:
            call->notifySubscribers(
                [](ConferenceCallSubscriber* s) { s->onParticipantsChanged(); });
            call->notifyParticipant(id, [on](ConferenceCallSubscriber* s, P p) {
                if (on)
                    s->onParticipantConnected(p);
                else
                    s->onParticipantDisconnected(p);
            });
            break;
        case IsVideoPublished:
            call->notifyParticipant(id, [](ConferenceCallSubscriber* s, P p) {
                s->onParticipantVideoPublishedChanged(p);
            });
            break;
        // The video callback follows every camera change, even when isVideoMuted() stays the same:
        // muting the camera while the screen is unmuted leaves it false. Handlers should read the
        // value rather than assume it flipped. The screen case works alike.
        case IsCameraMuted:
            call->notifyParticipant(id, [](ConferenceCallSubscriber* s, P p) {
                s->onParticipantCameraMuteChanged(p);
                s->onParticipantVideoMuteChanged(p);
            });
            break;
        case IsScreenMuted:
            call->notifyParticipant(id, [](ConferenceCallSubscriber* s, P p) {
                s->onParticipantScreenMuteChanged(p);
                s->onParticipantVideoMuteChanged(p);
            });
            break;
        case IsAudioMuted:
            call->notifyParticipant(
                id, [](ConferenceCallSubscriber* s, P p) { s->onParticipantAudioMuteChanged(p); });
            break;
        case IsRequestedToSpeak:
            call->notifyParticipant(id, [](ConferenceCallSubscriber* s, P p) {
                s->onParticipantRequestToSpeakChanged(p);
            });
            break;
        case IsAllowedToSpeak:
            call->notifyParticipant(id, [](ConferenceCallSubscriber* s, P p) {
                s->onParticipantAllowedToSpeakChanged(p);
            });
            break;
        case IsSpeaking:
            call->notifyParticipant(
                id, [](ConferenceCallSubscriber* s, P p) { s->onParticipantSpeakingChanged(p); });
            break;
        case IsLeaving:
            // Only the start of leaving is announced; clearing the flag calls no handler of its
            // own.
            if (on) {
                call->notifyParticipant(
                    id, [](ConferenceCallSubscriber* s, P p) { s->onParticipantLeaving(p); });
            }
            break;
        // IsSvcEnabled ends here, as it has no callback of its own; subscribers learn of it
        // through onParticipantStateChanged.
        default:
            break;
    }
}

// Moves to a new word flag by flag. Going from IsConnected to IsConnected | IsAudioMuted |
// IsSpeaking calls the audio handler, then the speaking handler, then onParticipantStateChanged
// once. During the audio call the word does not yet contain IsSpeaking.
void ConferenceCallParticipant::setState(qint32 state)
{
    const qint32 old = state_;
    if (state == old) {
        logChanges_ = true;
        return;
    }
    // Flags that keep their value would change nothing.
    const qint32 differing = old ^ state;
    for (qint32 flag : kFlagOrder) {
        if (differing & flag)
            updateState(flag, (state & flag) != 0, false);
    }
    // Compares the word actually reached, not the one requested: if only bits outside kFlagOrder
    // differ, nothing was applied and nothing is announced.
    if (state_ != old && call_) {
        call_->notifyParticipant(id_, [](ConferenceCallSubscriber* s, const auto& p) {
            s->onParticipantStateChanged(p);
        });
    }
    // Set last, so the flags applied above were still logged or not by the earlier setting.
    logChanges_ = true;
}

void ConferenceCallParticipant::applyTLState(
    const QSharedPointer<conf::TLCallParticipantState>& state)
{
    // A missing state becomes 0 and so clears every known flag, including the connection. The
    // participant stays in the call's map; removeParticipant takes it out.
    setState(stateFromTL(state));
}

ConferenceCall::ConferenceCall(RVModel* model, const ConferenceCallType& type, qint64 id,
                               const PeerId& chat, const CallParticipantId& initiator,
                               qint32 version)
    : RVModelObject(model),
      type_(type),
      id_(id),
      chat_(chat),
      initiator_(initiator),
      version_(version)
{
}

ConferenceCall::~ConferenceCall()
{
    // setConferenceCall(nullptr) removes the subscriber from subscribers_, hence the copy. The
    // check below skips those that an earlier handler has detached or deleted.
    const QSet<ConferenceCallSubscriber*> copy = subscribers_;
    for (ConferenceCallSubscriber* subscriber : copy) {
        if (!subscribers_.contains(subscriber))
            continue;
        // Called while the subscriber still points to this call, so it can read it one last time.
        // The subscriber must survive its handler, as the next line uses it again and also
        // triggers onConferenceCallChanged.
        subscriber->onConferenceCallDestroyed();
        subscriber->setConferenceCall(nullptr);
    }
    subscribers_.clear();
    participants_.reset();
}

void ConferenceCall::setCallType(const ConferenceCallType& type)
{
    type_ = type;
    // Sent even when the type is the same as before.
    notifySubscribers([](ConferenceCallSubscriber* s) { s->onParticipantsChanged(); });
}

RVPeerData* ConferenceCall::peer() const
{
    return model() ? model()->findPeer(chat_.type, chat_.id) : nullptr;
}

ConferenceCallPeerKey ConferenceCall::peerKey() const
{
    return {organizationId(), chat_};
}

bool ConferenceCall::isMeetingCall() const
{
    if (!model())
        return false;
    // Searched afresh on each call, so the answer follows meetings added to or removed from the
    // model.
    for (const meetings::ScheduledMeeting* meeting : model()->scheduledMeetings()) {
        if (meeting->chatId() == chat_.id)
            return true;
    }
    return false;
}

ConferenceCallParticipantPtr ConferenceCall::initiatorParticipant() const
{
    return participant(initiator_);
}

// Looks in the model rather than among the participants, so it can find an initiator who is not in
// the call. Unlike callerUser() it has no placeholder and may return null.
CallerUser* ConferenceCall::initiatorCaller() const
{
    return recordOf(initiator_, model());
}

bool ConferenceCall::isOwn() const
{
    return isSelfId(initiator_, model());
}

ConferenceCallParticipantPtr ConferenceCall::participant(const CallParticipantId& id) const
{
    // Null for an unknown id as well as before any participants are known.
    return participants_ ? participants_->value(id) : ConferenceCallParticipantPtr();
}

ConferenceCallParticipantPtr ConferenceCall::selfParticipant() const
{
    if (!participants_)
        return {};
    // Scanned rather than looked up, since self may be a user or an anonymous id.
    for (const ConferenceCallParticipantPtr& p : std::as_const(*participants_)) {
        if (p && p->isSelf())
            return p;
    }
    return {};
}

CallParticipantId ConferenceCall::selfParticipantId() const
{
    const ConferenceCallParticipantPtr self = selfParticipant();
    // The id (0, 0) reports that self is not among the participants.
    return self ? self->id() : CallParticipantId(0, 0);
}

int ConferenceCall::videoPublishedCount() const
{
    int count = 0;
    if (participants_) {
        for (const ConferenceCallParticipantPtr& p : std::as_const(*participants_))
            count += p && p->isVideoPublished() ? 1 : 0;
    }
    return count;
}

int ConferenceCall::activeVideoCount() const
{
    int count = 0;
    if (!participants_)
        return 0;
    bool selfActive = false;
    for (const ConferenceCallParticipantPtr& p : std::as_const(*participants_)) {
        if (!p || !p->hasActiveVideo())
            continue;
        ++count;
        selfActive = selfActive || p->isSelf();
    }
    // Leaves self out: three active videos, one of them one's own, give 2. videoPublishedCount()
    // does count self.
    return selfActive ? count - 1 : count;
}

bool ConferenceCall::hasUnmutedParticipants() const
{
    if (!participants_)
        return false;
    // Alone in the call, self counts as unmuted whatever its flags say; in larger calls it is
    // skipped below.
    if (participants_->size() == 1) {
        const ConferenceCallParticipantPtr& only = participants_->first();
        if (only && only->isSelf())
            return true;
    }
    const bool moderated = isModerated();
    for (const ConferenceCallParticipantPtr& p : std::as_const(*participants_)) {
        if (!p || p->isSelf())
            continue;
        // In a moderated call the permission to speak decides, not the mute flags. Otherwise
        // unmuted audio, camera or screen is enough.
        if (moderated ? p->isAllowedToSpeak() : (!p->isAudioMuted() || !p->isVideoMuted()))
            return true;
    }
    return false;
}

// Accepts the known version or its direct successor. With version_ at 7, 7 passes unchanged, 8
// passes and is stored, while 6 and 9 are refused and leave 7 in place.
bool ConferenceCall::acceptVersion(qint32 version)
{
    if (version == version_)
        return true;
    if (version == version_ + 1) {
        version_ = version;
        return true;
    }
    return false;
}

// The map is created on first need; the readers above treat a missing map like an empty one.
ConferenceCallParticipants& ConferenceCall::ensureParticipants()
{
    if (!participants_)
        participants_ = std::make_unique<ConferenceCallParticipants>();
    return *participants_;
}

ConferenceCallParticipantPtr ConferenceCall::addParticipant(
    const QSharedPointer<conf::TLConferenceCallParticipant>& participant)
{
    // Only connected participants are added. A disconnected entry returns null and does not remove
    // one already in the map.
    if (!participant || !participant->state || !participant->state->isConnected.value)
        return {};
    const CallParticipantId id(participant);
    ConferenceCallParticipants& map = ensureParticipants();
    // A known participant is returned as it is: the state passed in is not applied and nobody is
    // told. Use applyTLState for that.
    if (const ConferenceCallParticipantPtr existing = map.value(id))
        return existing;
    const auto created = ConferenceCallParticipantPtr::create(this, participant);
    // Inserted before the callbacks, so handlers can already find it by id.
    map.insert(id, created);
    notifySubscribers([](ConferenceCallSubscriber* s) { s->onParticipantsChanged(); });
    notifySubscribers(
        [&created](ConferenceCallSubscriber* s) { s->onParticipantConnected(created); });
    return created;
}

void ConferenceCall::removeParticipant(const CallParticipantId& id)
{
    if (!participants_)
        return;
    const auto it = participants_->find(id);
    if (it == participants_->end())
        return;
    // This reference keeps the object alive after the erase, so handlers can still read it
    // although participant(id) no longer finds it. Its flags are left alone, so isConnected() may
    // still be true there.
    const ConferenceCallParticipantPtr removed = it.value();
    participants_->erase(it);
    notifySubscribers([](ConferenceCallSubscriber* s) { s->onParticipantsChanged(); });
    notifySubscribers(
        [&removed](ConferenceCallSubscriber* s) { s->onParticipantDisconnected(removed); });
}

// Reconciles the call with a complete state in two stages: first compare the maps without calling
// anyone, then apply the differences and notify.
void ConferenceCall::applyFullInfo(const conf::TL_conferenceCallFullInfo& info, qint32 version)
{
    // Without basic information the known initiator stays.
    if (info.basicInfo)
        initiator_ = CallParticipantId(info.basicInfo->createdBy);

    // Objects built here join the call only for new ids; for known ids just their flag word is
    // used. If an id is listed twice, the later entry wins.
    ConferenceCallParticipants fresh;
    for (const QSharedPointer<conf::TLConferenceCallParticipant>& tl : info.participants) {
        // Entries not connected are left out, so a known participant listed that way ends up among
        // the removed.
        if (!tl || !tl->state || !tl->state->isConnected.value)
            continue;
        fresh.insert(CallParticipantId(tl), ConferenceCallParticipantPtr::create(this, tl));
    }

    // Both maps are in id order: one walk sorts every id into removed,
    // added or kept.
    ConferenceCallParticipants& map = ensureParticipants();
    // The differences are collected first because callbacks may change the map, which would upset
    // the iterators of the walk. The shared pointers keep the participants alive until their turn.
    QList<QPair<CallParticipantId, ConferenceCallParticipantPtr>> removed;
    QList<ConferenceCallParticipantPtr> added;
    QList<QPair<ConferenceCallParticipantPtr, qint32>> kept;
    kept.reserve(std::min(map.size(), fresh.size()));
    auto old = map.cbegin();
    auto next = fresh.cbegin();
    while (old != map.cend() || next != fresh.cend()) {
        // With known ids sorting as 1, 2, 4 and new ones as 2, 3, 4, the walk removes 1, keeps 2,
        // adds 3 and keeps 4. A side that has run out sends the rest of the other to its list.
        if (next == fresh.cend() || (old != map.cend() && old.key() < next.key())) {
            removed.append({old.key(), old.value()});
            ++old;
        } else if (old == map.cend() || next.key() < old.key()) {
            added.append(next.value());
            ++next;
        } else {
            // A null entry under a known id has no object to update, so the new participant takes
            // its place.
            if (old.value())
                kept.append({old.value(), next.value()->state()});
            else
                added.append(next.value());
            ++old;
            ++next;
        }
    }
    // Updating the old objects keeps pointers held elsewhere valid and reports only the flags that
    // differ.
    for (const auto& [participant, state] : std::as_const(kept))
        participant->setState(state);
    for (const ConferenceCallParticipantPtr& participant : std::as_const(added)) {
        // Participants enter one at a time: the handler for the first does not yet find the second
        // in the map.
        ensureParticipants().insert(participant->id(), participant);
        // They were connected when read, so this skips only one whose flag a handler has cleared
        // since.
        if (participant->isConnected()) {
            notifySubscribers([&participant](ConferenceCallSubscriber* s) {
                s->onParticipantConnected(participant);
            });
        }
    }
    for (const auto& [id, participant] : std::as_const(removed)) {
        if (participants_)
            participants_->remove(id);
        if (participant) {
            notifySubscribers([&participant](ConferenceCallSubscriber* s) {
                s->onParticipantDisconnected(participant);
            });
        }
    }
    // Taken over without acceptVersion's check, since a complete state does not build on the
    // previous one. Handlers called above still saw the old version.
    version_ = version;
    // Sent once at the end, even when the participants turned out the same.
    notifySubscribers([](ConferenceCallSubscriber* s) { s->onParticipantsChanged(); });
}

void ConferenceCall::requestFullInfo()
{
    Context* context = this->context();
    const QList<CallsControl*> controls =
        context ? context->callsControls() : QList<CallsControl*>();
    // A missing context and a context without controls are treated alike: a warning is logged and
    // nothing is requested.
    if (controls.isEmpty()) {
        AppLog::instance()->msgv(kCategory, AppLog::Warn, true, LogNormal,
                                 "ConferenceCall::requestFullInfo: no calls controller, call",
                                 QString::number(id_));
        return;
    }
    for (CallsControl* control : controls)
        control->requestConferenceCallFullInfo(this);
}

void ConferenceCall::addSubscriber(ConferenceCallSubscriber* subscriber)
{
    // The set makes a repeated subscription harmless. The subscriber's own pointer is not changed
    // here; setConferenceCall does both.
    subscribers_.insert(subscriber);
}

void ConferenceCall::removeSubscriber(ConferenceCallSubscriber* subscriber)
{
    subscribers_.remove(subscriber);
}

ConferenceCallSubscriber::~ConferenceCallSubscriber()
{
    // The call's destructor has reset this pointer if the call went first. No handler runs here,
    // as the derived part of the subscriber is already gone.
    if (call_)
        call_->removeSubscriber(this);
}

// The defaults do nothing, so a subscriber overrides only the events it needs.
void ConferenceCallSubscriber::onParticipantConnected(const ConferenceCallParticipantPtr&) {}
void ConferenceCallSubscriber::onParticipantLeaving(const ConferenceCallParticipantPtr&) {}
void ConferenceCallSubscriber::onParticipantDisconnected(const ConferenceCallParticipantPtr&) {}
void ConferenceCallSubscriber::onParticipantVideoPublishedChanged(
    const ConferenceCallParticipantPtr&)
{
}
void ConferenceCallSubscriber::onParticipantVideoMuteChanged(const ConferenceCallParticipantPtr&) {}
void ConferenceCallSubscriber::onParticipantAudioMuteChanged(const ConferenceCallParticipantPtr&) {}
void ConferenceCallSubscriber::onParticipantCameraMuteChanged(const ConferenceCallParticipantPtr&)
{
}
void ConferenceCallSubscriber::onParticipantScreenMuteChanged(const ConferenceCallParticipantPtr&)
{
}
void ConferenceCallSubscriber::onParticipantRequestToSpeakChanged(
    const ConferenceCallParticipantPtr&)
{
}
void ConferenceCallSubscriber::onParticipantAllowedToSpeakChanged(
    const ConferenceCallParticipantPtr&)
{
}
void ConferenceCallSubscriber::onParticipantSpeakingChanged(const ConferenceCallParticipantPtr&) {}
void ConferenceCallSubscriber::onParticipantStateChanged(const ConferenceCallParticipantPtr&) {}
void ConferenceCallSubscriber::onParticipantsChanged() {}
void ConferenceCallSubscriber::onConferenceCallDestroyed() {}
void ConferenceCallSubscriber::onConferenceCallChanged() {}

void ConferenceCallSubscriber::setConferenceCall(ConferenceCall* call)
{
    // Setting the same call again neither resubscribes nor calls the handler.
    if (call == call_)
        return;
    if (call_)
        call_->removeSubscriber(this);
    call_ = call;
    if (call_)
        call_->addSubscriber(this);
    // Runs after both sides are linked, so the handler may use the new call; it also runs when the
    // call becomes null.
    onConferenceCallChanged();
}

}  // namespace crv::base
