/*
 * Lists the connected participants of the current conference call, with proxies that sort them and
 * keep those with an active camera. reload rebuilds rows_ and the id-to-row map rowById_ together,
 * while state, speaking and peer events only repaint rows found through that map. One pulse_
 * animation is shared by all speakers: speaking_ holds who speaks now, pulsing_ who still takes
 * part in the swing. The proxies order rows by the UsersComparator that data builds for SortRole,
 * so a repaint can also move a row.
 */
#include "gui/lists/conferenceparticipants.h"

#include "base/model/calleruser.h"
#include "base/model/peerdata.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "gui/lists/composedtext.h"
#include "gui/lists/userscomparator.h"

namespace crv {

using base::CallParticipantId;
using base::ConferenceCall;
using base::ConferenceCallParticipant;
using base::ConferenceCallParticipantPtr;

namespace {

// The pulse runs between 0 and this value, and the delegate reads it as a percentage.
constexpr int kPulseTop = 100;

QString callerName(ConferenceCallParticipant* participant)
{
    // Without a participant or caller the name is empty, so it never matches a filter.
    base::CallerUser* caller = participant ? participant->callerUser() : nullptr;
    return caller ? caller->name() : QString();
}

// The current call shows this participant's video.
bool isVideoSubscribed(const CallParticipantId& id)
{
    if (!calls::CallsManager::exists())
        return false;
    const CallEntity* call = calls::CallsManager::instance()->callEntity();
    return call && call->subscriptionIdOf(id) != 0;
}

}  // namespace

// The model starts without a context; onConferenceCallChanged sets it later. The animation calls
// pulseStep on each step through the captured this.
ModelConferenceParticipants::ModelConferenceParticipants(QObject* parent)
    : QAbstractListModel(parent), base::ContextMember(nullptr), pulse_(easeLinear, [this] {
          pulseStep();
      })
{
}

ModelConferenceParticipants::~ModelConferenceParticipants() = default;

void ModelConferenceParticipants::setFilterText(const QString& text)
{
    // Names are matched in composed form, so the text is too.
    filterText_ = composedText(text);
    // The filter text removes no rows here. It changes the match flag and the sort weight of those
    // present, so everything is announced anew.
    reload();
}

void ModelConferenceParticipants::setHideSelf(bool hide)
{
    hideSelf_ = hide;
    if (conferenceCall() && !rows_.isEmpty())
        reload();
}

int ModelConferenceParticipants::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ModelConferenceParticipants::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() != 0 || index.row() < 0 || index.row() >= rows_.size())
        return QVariant();
    ConferenceCallParticipant* participant = rows_.at(index.row()).get();
    if (!participant)
        return QVariant();
    const ConferenceCall* call = conferenceCall();
    switch (role) {
        case ParticipantRole:
            return QVariant::fromValue(static_cast<void*>(participant));
        case CameraActiveRole:
            // Camera and screen both need published video and differ only in which mute flag is
            // checked, so both can be active at once.
            return participant->isVideoPublished() && !participant->isCameraMuted();
        case ScreenSharingRole:
            return participant->isVideoPublished() && !participant->isScreenMuted();
        case VideoSubscribedRole:
            return call && !call->isBroadcast() && isVideoSubscribed(participant->id());
        case InitiatorRole:
            return call && participant->id() == call->initiator();
        case AudioMutedRole:
            return participant->isAudioMuted();
        case RequestedToSpeakRole:
            return participant->isRequestedToSpeak();
        case AllowedToSpeakRole:
            return participant->isAllowedToSpeak();
        case SpeakingRole:
            return participant->isSpeaking();
        case FilterMatchRole:
            return matchesFilter(participant);
        case SortRole:
            return QVariant::fromValue(UsersComparator(
                participant->id().id(), weightOf(participant), callerName(participant), false));
        case SpeakingPulseRole:
            // Rows all report the same value; the delegate uses it only where SpeakingRole is
            // true.
            return pulse_.value();
        default:
            return QVariant();
    }
}

bool ModelConferenceParticipants::matchesFilter(ConferenceCallParticipant* participant) const
{
    return !filterText_.isEmpty() &&
           composedText(callerName(participant)).contains(filterText_, Qt::CaseInsensitive);
}

// Weights count down from kMaxWeight, and the first condition that holds decides. A filter match
// is tested first, so it outweighs even the initiator.
qint64 ModelConferenceParticipants::weightOf(ConferenceCallParticipant* participant) const
{
    const ConferenceCall* call = conferenceCall();
    if (!call)
        return 0;
    if (matchesFilter(participant))
        return kMaxWeight;
    const bool initiator = participant->isInitiator();
    if (call->isBroadcast())
        return initiator ? kMaxWeight - 1 : 0;
    // The ranks follow the right to speak: initiator, speaking, allowed, requested, then the rest
    // at 0. Someone allowed who is also speaking gets kMaxWeight - 2, not - 3.
    if (call->isModerated()) {
        if (initiator)
            return kMaxWeight - 1;
        if (participant->isSpeaking())
            return kMaxWeight - 2;
        if (participant->isAllowedToSpeak())
            return kMaxWeight - 3;
        if (participant->isRequestedToSpeak())
            return kMaxWeight - 4;
        return 0;
    }
    if (initiator)
        return kMaxWeight - 1;
    if (participant->isSpeaking())
        return kMaxWeight - 3;
    // Active video counts only in calls that are neither broadcast nor moderated, and below
    // speaking.
    if (participant->hasActiveVideo())
        return kMaxWeight - 5;
    return 0;
}

// Rebuilds everything inside one model reset. The map and both speaker sets are cleared with the
// rows, since old row numbers would point at the wrong participants.
void ModelConferenceParticipants::reload()
{
    beginResetModel();
    rowById_.clear();
    rows_.clear();
    speaking_.clear();
    pulsing_.clear();
    if (const ConferenceCall* call = conferenceCall()) {
        if (const base::ConferenceCallParticipants* all = call->participants()) {
            for (const ConferenceCallParticipantPtr& participant : *all) {
                if (!participant || !participant->isConnected())
                    continue;
                if (hideSelf_ && participant->isSelf())
                    continue;
                // Must precede the append: the size before it is the new row's number, so the
                // third participant kept gets 2. Skipped ones use up no number.
                rowById_.insert(participant->id(), int(rows_.size()));
                rows_.append(participant);
                if (participant->isSpeaking() && !participant->isAudioMuted())
                    addSpeaker(participant->id());
            }
        }
    }
    endResetModel();
}

void ModelConferenceParticipants::addSpeaker(const CallParticipantId& id)
{
    // Only the first speaker starts the swing. Later ones join it where it stands, so the rings
    // move in step; restarting would make those already pulsing jump back to 0.
    if (pulsing_.empty())
        pulse_.start(0, kPulseTop, pulseDuration_, false);
    speaking_.insert(id);
    pulsing_.insert(id);
}

void ModelConferenceParticipants::repaintRow(int row)
{
    const QModelIndex at = index(row, 0);
    // No roles are named, so views and proxies treat all of them as changed, the sort weight
    // included.
    emit dataChanged(at, at);
}

void ModelConferenceParticipants::pulseStep()
{
    // Repainting comes before the pruning below, so a row about to leave is still repainted with
    // the final value 0.
    for (const CallParticipantId& id : pulsing_) {
        const auto row = rowById_.constFind(id);
        if (row != rowById_.cend())
            repaintRow(row.value());
    }
    // In mid-swing there is nothing more to do; with nobody pulsing the animation is left to end.
    if (!pulse_.isFinished() || pulsing_.empty())
        return;
    // Someone who falls silent at 60 on the rise stays in the set up to 100 and back down to 0.
    // Speaking again before that puts the id back into speaking_, and the row stays.
    if (pulse_.value() == 0) {
        // A falling swing has ended: who stopped speaking leaves now.
        std::erase_if(pulsing_,
                      [this](const CallParticipantId& id) { return speaking_.count(id) == 0; });
        if (pulsing_.empty())
            return;
    }
    // Turns the swing round at either end, which keeps it going for as long as somebody is in
    // pulsing_.
    if (pulse_.value() == kPulseTop)
        pulse_.start(kPulseTop, 0, pulseDuration_, false);
    else
        pulse_.start(0, kPulseTop, pulseDuration_, false);
}

void ModelConferenceParticipants::onParticipantsChanged()
{
    reload();
}

void ModelConferenceParticipants::onParticipantStateChanged(
    const ConferenceCallParticipantPtr& participant)
{
    if (!participant)
        return;
    // Participants left out of the list, such as oneself when hidden, have no row and are passed
    // over.
    const auto row = rowById_.constFind(participant->id());
    if (row != rowById_.cend())
        repaintRow(row.value());
}

void ModelConferenceParticipants::onParticipantSpeakingChanged(
    const ConferenceCallParticipantPtr& participant)
{
    // Only listed participants take part in the pulse.
    if (!participant || !rowById_.contains(participant->id()))
        return;
    // Falling silent removes the id from speaking_ only. pulsing_ keeps it until pulseStep finds
    // the falling swing at its end, so the row goes on being repainted until then.
    if (participant->isSpeaking())
        addSpeaker(participant->id());
    else
        speaking_.erase(participant->id());
}

void ModelConferenceParticipants::onConferenceCallChanged()
{
    ConferenceCall* call = conferenceCall();
    // Without a call the context becomes null and the reload leaves an empty list.
    setContext(call ? call->context() : nullptr);
    reload();
}

void ModelConferenceParticipants::onPeerUpdated(base::RVPeerData* peer, int)
{
    // A null peer stands for a change to any of them, so all rows are announced. The check for an
    // empty list avoids a range that ends at row -1.
    if (!peer) {
        if (!rows_.isEmpty())
            emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, 0));
        return;
    }
    if (!peer->isUser())
        return;
    const auto row = rowById_.constFind(CallParticipantId(peer->id()));
    if (row != rowById_.cend())
        repaintRow(row.value());
}

ModelOrderedConferenceParticipants::ModelOrderedConferenceParticipants(
    ModelConferenceParticipants* source, QObject* parent)
    : QSortFilterProxyModel(parent)
{
    // The sort settings are made before the source is set, so its rows are ordered as they come
    // in. With dynamic sorting on, a dataChanged from the source also re-sorts and re-filters the
    // row.
    UsersComparator::registerMetaType();
    setDynamicSortFilter(true);
    setSortRole(ModelConferenceParticipants::SortRole);
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    sort(0, Qt::AscendingOrder);
    setSourceModel(source);
}

// The sort role holds a UsersComparator, which the base class cannot compare as such, so both
// sides are unpacked and compared with its own operator.
bool ModelOrderedConferenceParticipants::lessThan(const QModelIndex& left,
                                                  const QModelIndex& right) const
{
    return UsersComparator::fromVariant(left.data(ModelConferenceParticipants::SortRole)) <
           UsersComparator::fromVariant(right.data(ModelConferenceParticipants::SortRole));
}

ModelVideoActiveConferenceParticipants::ModelVideoActiveConferenceParticipants(
    ModelConferenceParticipants* source, QObject* parent)
    : ModelOrderedConferenceParticipants(source, parent)
{
    setFilterRole(ModelConferenceParticipants::CameraActiveRole);
}

// Tests the flag directly, so a text filter set on this proxy has no effect. Sharing a screen
// alone does not let a participant through.
bool ModelVideoActiveConferenceParticipants::filterAcceptsRow(int sourceRow,
                                                              const QModelIndex& sourceParent) const
{
    return sourceModel()
        ->index(sourceRow, 0, sourceParent)
        .data(ModelConferenceParticipants::CameraActiveRole)
        .toBool();
}

}  // namespace crv
