/*
 * Holds the data of the current call and answers questions derived from it, such as who may speak
 * or whether video is allowed. Setters store first and then emit, so a slot that reads the entity
 * back sees the new value. Connection texts are reached through info for reading and ensureInfo
 * for writing: the four fixed connections sit in an array, single video subscriptions in a map by
 * id. Peer and conference objects are not held here but looked up through the account's Context on
 * each call, and can be null. reset brings the entity back to its starting values for the next
 * call.
 */
#include "calls/callentity.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/core/clock.h"
#include "base/context/context.h"
#include "base/model/conferencecall.h"
#include "base/model/rvmodel.h"
#include "calls/callsmodule.h"
#include "calls/callstimings.h"

namespace crv {

namespace {

// The starting value of the conference parameters, used by both the constructor and reset so that
// a fresh and a reset entity agree.
const base::ConferenceCallParams kResetParams{
    base::ConferenceCallType(base::ConferenceCallType::Democracy, false, true), false};

// A stored text as a JSON object when it is one, otherwise as a string.
QJsonValue jsonOrString(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Valid JSON that is not an object, such as [1], stays a string, as do plain SDP text and an
    // empty text, which fail to parse.
    if (error.error == QJsonParseError::NoError && doc.isObject())
        return doc.object();
    return text;
}

QJsonArray jsonList(const QStringList& texts)
{
    QJsonArray list;
    for (const QString& text : texts)
        list.append(jsonOrString(text));
    return list;
}

// %1 is the title and %2 the report. Both must be filled by one arg call with two arguments:
// chained calls would also replace a %2 that happens to stand in the text inserted first.
const QString kBanner = QStringLiteral("=============\n%1\n=============\n%2\n");

// One source for the whole process, shared by all entities; reset leaves it alone.
CallEntity::LocalTimeSource localTimeSource = nullptr;

qint32 now()
{
    return qint32(localTimeSource ? localTimeSource() : appClock()->localTime());
}

// Milliseconds that durations count: the set source, or else the
// application's clock with sleeps, which a change of the machine's date does
// not move.
qint64 durationMs()
{
    // A set source counts whole seconds, so durations then move in steps of 1000 ms.
    return localTimeSource ? localTimeSource() * 1000 : appClock()->elapsedWithSleepMs();
}

// The layers below read the current call's id through the watcher seam.
[[maybe_unused]] const bool callIdReaderSet = [] {
    // Runs during static initialisation, and the constant exists only to trigger it. The reader
    // dereferences the call, so it must not be given null.
    calls::CallWatcher::setCallIdReader([](const CallEntity* call) { return call->callId(); });
    return true;
}();

}  // namespace

QString CallId::toString() const
{
    // Call 77 with peer 5 in account 3 gives "77<rid:5,orgid:3>". The id prints as unsigned, so a
    // negative one shows as a large number: -1 becomes 18446744073709551615.
    return QStringLiteral("%1<rid:%2,orgid:%3>")
        .arg(quint64(callId_))
        .arg(peer_.id)
        .arg(accountId_);
}

bool isActiveCallState(qint32 state)
{
    switch (state) {
        case INACTIVE:
        case UPGRADING:
        case ERROR:
        case DISCONNECTING:
            return false;
        // A state not listed above counts as active, so a new state that means the call is over or
        // idle has to be added to the list.
        default:
            return true;
    }
}

CallEntity::CallEntity() : params_(kResetParams)
{
    // Registered under the short name that the stateChanged signal uses, since Qt can look up
    // argument types by name for queued connections. The static makes it happen once, with the
    // first entity.
    static const int registered = qRegisterMetaType<CallStates>("CallStates");
    Q_UNUSED(registered);
}

CallEntity::~CallEntity() = default;

base::RVPeerData* CallEntity::peer() const
{
    // The account may have no Context, or one without a model; both give null, as does a call that
    // has no identity yet if no Context has account id 0.
    base::Context* context = base::Context::find(accountId());
    if (!context || !context->model())
        return nullptr;
    return context->model()->findPeer(peerId().type, peerId().id);
}

base::ConferenceCall* CallEntity::conferenceCall() const
{
    // The conference flag is checked first, so a one-to-one call does not pick up a conference of
    // the same conversation.
    if (!conference_)
        return nullptr;
    base::Context* context = base::Context::find(accountId());
    if (!context || !context->model())
        return nullptr;
    return context->model()->conferenceCall(peerId());
}

void CallEntity::setState(qint32 state)
{
    // Setting the current state again is silent, so listeners see real changes only.
    if (state_ == state)
        return;
    state_ = state;
    emit stateChanged(CallStates(state));
}

void CallEntity::setFlags(qint32 bits, bool on)
{
    // Other bits keep their value. Unlike setState, this signals even when nothing changed.
    flags_ = on ? (flags_ | bits) : (flags_ & ~bits);
    emit dataChanged();
}

bool CallEntity::isAwaitingOffer() const
{
    // Holds from the moment the RemoteOffers flag is set until a P2P offer is stored by setOffer.
    return testFlags(RemoteOffers) && texts_[P2P].offer.isEmpty();
}

void CallEntity::setConnectionFlags(qint32 bits, bool on)
{
    connectionFlags_ = on ? (connectionFlags_ | bits) : (connectionFlags_ & ~bits);
    emit dataChanged();
}

bool CallEntity::isModerated() const
{
    return conference_ && params_.type().type() == base::ConferenceCallType::Moderated;
}

bool CallEntity::isBroadcast() const
{
    return conference_ && params_.type().type() == base::ConferenceCallType::Broadcast;
}

bool CallEntity::isOwn() const
{
    if (conference_) {
        // The model's conference object decides when there is one. Until it is known, the
        // direction of the call stands in: an outgoing call counts as own. The answer can
        // therefore change once the model has the conference.
        if (base::ConferenceCall* call = conferenceCall())
            return call->isOwn();
    }
    return !isIncoming();
}

bool CallEntity::canSpeak() const
{
    return testFlags(AllowedToSpeak) || isOwn();
}

bool CallEntity::isRequestingToSpeak() const
{
    // The owner may speak without asking, so a request flag on an own call has no effect.
    return testFlags(RequestedToSpeak) && !isOwn();
}

bool CallEntity::isVideoAllowed() const
{
    // One-to-one calls allow video whatever their type. In a conference both an Audio call type
    // and the Viewer role rule it out.
    return !conference_ || (callType_ != Audio && mediaRole_ != Viewer);
}

bool CallEntity::isCameraAllowed() const
{
    return calls::hasVideoCaptureDevices() && isVideoAllowed();
}

void CallEntity::setDesktopCaptureSourceId(const voxalin::DesktopCaptureSourceId& id)
{
    desktop_ = id;
    emit dataChanged();
}

void CallEntity::setTurnConfigs(const QList<config::TurnConfig>& configs, bool relayOnly)
{
    turnConfigs_ = configs;
    // Two dataChanged signals go out: at this one the RelayOnly bit still has its old value, and
    // setConnectionFlags sends the second once the bit is updated.
    emit dataChanged();
    setConnectionFlags(RelayOnly, relayOnly);
}

void CallEntity::activate()
{
    // Two readings are taken: the local time tells when the call started, the millisecond count is
    // the base that duration subtracts. They come from different clocks unless a source is set.
    activationTime_ = now();
    activationMs_ = durationMs();
    emit dataChanged();
}

qint32 CallEntity::duration() const
{
    if (activationTime_ == 0)
        return 0;
    // Rounded down to whole seconds: 1999 ms after activation is still 1.
    return qint32((durationMs() - activationMs_) / 1000);
}

void CallEntity::setJoinToken(const QString& token)
{
    joinToken_ = token;
    emit dataChanged();
}

const CallEntity::RtcInfo* CallEntity::info(qint32 kind, qint32 subscriptionId) const
{
    if (kind < P2P || kind > VideoSub)
        return nullptr;
    // Subscription id 0 means the shared VideoSub entry in the array. Any other id is looked up
    // without creating it, so reading an unknown subscription gives null and leaves the map as it
    // was.
    if (kind == VideoSub && subscriptionId != 0) {
        auto it = subscriptions_.constFind(subscriptionId);
        return it == subscriptions_.cend() ? nullptr : &it->texts;
    }
    return &texts_[kind];
}

// The writing counterpart of info: an unknown subscription id gets a new entry with default
// fields, which then counts in subscriptionCount. Null is returned only for a kind out of range,
// and the setters ignore that quietly. The pointer goes into the map, so use it before the map
// changes again.
CallEntity::RtcInfo* CallEntity::ensureInfo(qint32 kind, qint32 subscriptionId)
{
    if (kind < P2P || kind > VideoSub)
        return nullptr;
    if (kind == VideoSub && subscriptionId != 0)
        return &subscriptions_[subscriptionId].texts;
    return &texts_[kind];
}

QString CallEntity::offer(qint32 kind, qint32 subscriptionId) const
{
    const RtcInfo* texts = info(kind, subscriptionId);
    return texts ? texts->offer : QString();
}

void CallEntity::setOffer(qint32 kind, const QString& text, qint32 subscriptionId)
{
    if (RtcInfo* texts = ensureInfo(kind, subscriptionId)) {
        texts->offer = text;
        emit dataChanged();
    }
}

QString CallEntity::answer(qint32 kind, qint32 subscriptionId) const
{
    const RtcInfo* texts = info(kind, subscriptionId);
    return texts ? texts->answer : QString();
}

void CallEntity::setAnswer(qint32 kind, const QString& text, qint32 subscriptionId)
{
    if (RtcInfo* texts = ensureInfo(kind, subscriptionId)) {
        texts->answer = text;
        emit dataChanged();
    }
}

QStringList CallEntity::localCandidates(qint32 kind, qint32 subscriptionId) const
{
    const RtcInfo* texts = info(kind, subscriptionId);
    return texts ? texts->localCandidates : QStringList();
}

void CallEntity::addLocalCandidate(qint32 kind, const QString& text, qint32 subscriptionId)
{
    if (RtcInfo* texts = ensureInfo(kind, subscriptionId)) {
        // Candidates are kept in order of arrival, and a repeated one is stored again.
        texts->localCandidates.append(text);
        emit dataChanged();
    }
}

QStringList CallEntity::remoteCandidates(qint32 kind, qint32 subscriptionId) const
{
    const RtcInfo* texts = info(kind, subscriptionId);
    return texts ? texts->remoteCandidates : QStringList();
}

void CallEntity::addRemoteCandidate(qint32 kind, const QString& text, qint32 subscriptionId)
{
    if (RtcInfo* texts = ensureInfo(kind, subscriptionId)) {
        texts->remoteCandidates.append(text);
        emit dataChanged();
    }
}

void CallEntity::setStatistics(qint32 kind, const QString& text, qint32 subscriptionId)
{
    if (RtcInfo* texts = ensureInfo(kind, subscriptionId)) {
        texts->statistics = text;
        emit dataChanged();
    }
}

void CallEntity::clearRtcInfo(qint32 kind, qint32 subscriptionId)
{
    // Clears the texts of the subscription but keeps its participant, substream and mute state;
    // removeSubscription drops the whole entry. An unknown id creates nothing, and no dataChanged
    // is sent.
    if (kind == VideoSub && subscriptionId != 0) {
        auto it = subscriptions_.find(subscriptionId);
        if (it != subscriptions_.end())
            it->texts = RtcInfo();
        return;
    }
    if (kind >= P2P && kind <= VideoSub)
        texts_[kind] = RtcInfo();
}

base::CallParticipantId CallEntity::subscriptionParticipant(qint32 subscriptionId) const
{
    auto it = subscriptions_.constFind(subscriptionId);
    return it == subscriptions_.cend() ? base::CallParticipantId() : it->participant;
}

void CallEntity::setSubscriptionParticipant(qint32 subscriptionId,
                                            const base::CallParticipantId& participant)
{
    // A null participant cannot erase a known one.
    if (participant.isNull())
        return;
    auto it = subscriptions_.find(subscriptionId);
    if (it != subscriptions_.end() && it->participant == participant)
        return;
    subscriptions_[subscriptionId].participant = participant;
    emit dataChanged();
}

qint32 CallEntity::subscriptionSubstream(qint32 subscriptionId) const
{
    auto it = subscriptions_.constFind(subscriptionId);
    // -1 stands both for an unknown subscription and for one whose substream has not been set.
    return it == subscriptions_.cend() ? -1 : it->substream;
}

void CallEntity::setSubscriptionSubstream(qint32 subscriptionId, qint32 substream)
{
    // Values above 1 are ignored; -1 passes and puts the entry back to unset.
    if (substream > 1)
        return;
    auto it = subscriptions_.find(subscriptionId);
    if (it != subscriptions_.end() && it->substream == substream)
        return;
    subscriptions_[subscriptionId].substream = substream;
    emit dataChanged();
}

bool CallEntity::isSubscriptionVideoMuted(qint32 subscriptionId) const
{
    auto it = subscriptions_.constFind(subscriptionId);
    return it != subscriptions_.cend() && it->videoMuted;
}

void CallEntity::setSubscriptionVideoMuted(qint32 subscriptionId, bool muted)
{
    auto it = subscriptions_.find(subscriptionId);
    // Only an existing entry with the same value is skipped. For an unknown id even false creates
    // the entry and signals.
    if (it != subscriptions_.end() && it->videoMuted == muted)
        return;
    subscriptions_[subscriptionId].videoMuted = muted;
    emit dataChanged();
}

qint32 CallEntity::subscriptionIdOf(const base::CallParticipantId& participant) const
{
    // The map goes through ids in ascending order, so the lowest id wins if two entries carry the
    // same participant.
    for (auto it = subscriptions_.cbegin(); it != subscriptions_.cend(); ++it) {
        if (it->participant == participant)
            return it.key();
    }
    return 0;
}

void CallEntity::removeSubscription(qint32 subscriptionId)
{
    if (subscriptions_.remove(subscriptionId) > 0)
        emit dataChanged();
}

QString CallEntity::report(qint32 kind, bool asJson, qint32 subscriptionId) const
{
    static const RtcInfo kEmpty;
    const RtcInfo* found = info(kind, subscriptionId);
    // A kind or subscription that is not there gives the full report layout with empty fields, not
    // an empty string.
    const RtcInfo& texts = found ? *found : kEmpty;
    if (asJson) {
        QJsonObject object;
        object.insert(QStringLiteral("sdpOffer"), jsonOrString(texts.offer));
        object.insert(QStringLiteral("sdpAnswer"), jsonOrString(texts.answer));
        object.insert(QStringLiteral("iceCandidatesLocal"), jsonList(texts.localCandidates));
        object.insert(QStringLiteral("iceCandidatesRemote"), jsonList(texts.remoteCandidates));
        object.insert(QStringLiteral("statictics"), jsonOrString(texts.statistics));
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
    }
    QString text = QStringLiteral("\nOffer SDP:\n%1\n").arg(texts.offer);
    text += QStringLiteral("\nAnswer SDP:\n%1\n").arg(texts.answer);
    text += QStringLiteral("\nLocal ICE candidates:\n");
    for (const QString& candidate : texts.localCandidates)
        text += candidate + QLatin1Char('\n');
    text += QStringLiteral("\nRemote ICE candidates:\n");
    for (const QString& candidate : texts.remoteCandidates)
        text += candidate + QLatin1Char('\n');
    text += QStringLiteral("\nStatistics:\n") + texts.statistics;
    return text;
}

// Joins the reports of the connections that have an offer; the others are left out, so a call that
// exchanged nothing gives an empty text. Conferences list the room connections and then the
// subscriptions by ascending id, one-to-one calls just the P2P connection.
QString CallEntity::diagnosticsText() const
{
    QString text;
    if (conference_) {
        if (!texts_[AudioRoom].offer.isEmpty())
            text += kBanner.arg(QStringLiteral("AudioRoom"), report(AudioRoom, false));
        if (!texts_[VideoPublish].offer.isEmpty())
            text += kBanner.arg(QStringLiteral("VideoPublish"), report(VideoPublish, false));
        if (!texts_[VideoSub].offer.isEmpty())
            text += kBanner.arg(QStringLiteral("VideoSub"), report(VideoSub, false));
        for (auto it = subscriptions_.cbegin(); it != subscriptions_.cend(); ++it) {
            if (it->texts.offer.isEmpty())
                continue;
            // Subscription 5 of participant 42 is titled VideoSub_5_rid_42.
            const QString name =
                QStringLiteral("VideoSub_%1_rid_%2").arg(it.key()).arg(it->participant.id());
            text += kBanner.arg(name, report(VideoSub, false, it.key()));
        }
    } else if (!texts_[P2P].offer.isEmpty()) {
        text += kBanner.arg(QStringLiteral("Common"), report(P2P, false));
    }
    return text;
}

bool CallEntity::isRatingDue() const
{
    // The duration is widened before it becomes milliseconds, since 32 bits would overflow after
    // 2147483 seconds, about 24 days. Because it counts whole seconds, a threshold of 2500 would
    // be reached at 3 seconds.
    return disconnections_ >= 2 && activationTime_ != 0 &&
           qint64(duration()) * 1000 >= calls::callsTimings().ratingThreshold;
}

bool CallEntity::isValid() const
{
    // Either the call id or the peer is enough, as an outgoing call may not have its id yet, but
    // type and media role must both have been set.
    return (callId() != 0 || !peerId().isEmpty()) && callType_ != -1 && mediaRole_ != -1;
}

void CallEntity::setLocalTimeSource(LocalTimeSource source)
{
    localTimeSource = source;
}

// Puts the fields back to the values their initialisers in the class give, so a new field needs a
// line here too. The state returns to INACTIVE without stateChanged; the single dataChanged at the
// end is sent when all fields are consistent again.
void CallEntity::reset()
{
    identity_ = CallId();
    callType_ = -1;
    mediaRole_ = -1;
    state_ = INACTIVE;
    flags_ = 0;
    connectionFlags_ = SeparateDesktopTrack;
    conference_ = false;
    params_ = kResetParams;
    desktop_ = voxalin::DesktopCaptureSourceId();
    activationTime_ = 0;
    activationMs_ = 0;
    turnConfigs_.clear();
    joinToken_.clear();
    for (RtcInfo& texts : texts_)
        texts = RtcInfo();
    // A map shared with a copy is let go, not emptied in place.
    subscriptions_ = QMap<qint32, Subscription>();
    disconnections_ = 0;
    emit dataChanged();
}

}  // namespace crv
