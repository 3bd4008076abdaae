// The model's scheduled calls, meetings, recent calls, calendar range and
// running conference calls.

#include "base/appmanager/meetinginvitationinfo.h"
#include "base/context/context.h"
#include "base/model/conferencecall.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/scheduledevent.h"
#include "base/model/scheduledmeeting.h"
#include "tl/schema/calls/calendar/calendar.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/recent/recent.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/calls/scheduled/scheduled.h"
#include "tl/schema/root/peers.h"

#include <QDateTime>

#include <limits>

namespace crv::base {
namespace {

// Start value of the running minimums. No qint64 is larger, so the first smaller start or id
// replaces it, and reading it back means nothing has been recorded.
constexpr qint64 kNoEarliest = std::numeric_limits<qint64>::max();

// For the maps whose values the model owns. The member is already empty when the first destructor
// runs, so a lookup made from there finds nothing instead of an object being deleted.
template <typename Map>
void deleteCalls(Map& map)
{
    // Taken out first: an object going away may still reach the model.
    const Map taken = std::exchange(map, {});
    qDeleteAll(taken);
}

}  // namespace

// Maximums restart at 0 and minimums at the largest value, so the next raise or lower call takes
// effect in either direction. The stored calls and meetings are left alone.
void RVModel::resetCallPaging()
{
    scheduledCallsLatestStart_.fill(0);
    recentCallsOffset_ = kNoEarliest;
    meetingsEarliestStart_.fill(kNoEarliest);
    meetingsLatestStart_.fill(0);
    // addCalendarEvents reads a range with both ends at 0 as nothing loaded yet.
    calendarRange_ = TimeRange{};
}

// Empties the four tables but leaves the paging values, which resetCallPaging handles. Unlike
// removeConferenceCall, it sends no peer update for the conference calls it deletes.
void RVModel::clearCalls()
{
    deleteCalls(conferenceCalls_);
    deleteCalls(scheduledCalls_);
    deleteCalls(scheduledMeetings_);
    deleteCalls(recentCalls_);
}

ScheduledEvent* RVModel::addScheduledCall(const tl::calls::scheduled::TL_scheduledCall& call,
                                          int index)
{
    // Built from the record alone, so a call that is already stored is found without constructing
    // an object.
    const ScheduledCallKey lookup{toPeerId(call.peer), quint64(call.id.value)};
    if (ScheduledEvent* stored = scheduledCalls_.value(lookup))
        return stored;
    auto* created = new ScheduledCall(this, call, index == 0);
    // The key falls back to {255, 0} when the peer is not in the model.
    if (ScheduledEvent* stored = scheduledCalls_.value(created->key())) {
        // Inserting here would overwrite the stored pointer and lose its object. The new one is
        // not in the table and has not been announced, so it can go without a notification.
        delete created;
        return stored;
    }
    // Filed under the object's own key, which may differ from the lookup key, and before the
    // notifications, so a listener can already find the call.
    scheduledCalls_.insert(created->key(), created);
    if (context_) {
        context_->notifyScheduledCallAdded(created);
        if (created->isOpenRequest())
            context_->notifyScheduledCallsChanged();
    }
    return created;
}

void RVModel::addScheduledCalls(
    const tl::core::TLptrVector<tl::calls::scheduled::TLScheduledCall>& calls, uint index)
{
    // Index 0 and 1 have a slot; a larger one drops the whole list before any call is stored.
    if (index >= scheduledCallsLatestStart_.size())
        return;
    for (const QSharedPointer<tl::calls::scheduled::TLScheduledCall>& item : calls) {
        tl::calls::scheduled::TL_scheduledCall* call = item ? item->asScheduledCall() : nullptr;
        if (!call)
            continue;
        // Not null: the result is either the stored call or the new one. For a known call the
        // start used below is therefore the stored object's, not the record's.
        ScheduledEvent* event = addScheduledCall(*call, int(index));
        raiseScheduledCallsLatestStart(event->startAt(), index);
    }
}

ScheduledEvent* RVModel::scheduledCall(const ScheduledCallKey& key) const
{
    return scheduledCalls_.value(key);
}

QList<ScheduledEvent*> RVModel::scheduledCalls() const
{
    return scheduledCalls_.values();
}

uint RVModel::openScheduledCallsCount(int status) const
{
    uint count = 0;
    for (ScheduledEvent* event : scheduledCalls_) {
        const ScheduledCall* call = event->toScheduledCall();
        // The conditional takes the whole && chain as its test, so an event adds 1 only when it is
        // a scheduled call, is not closed and has the status.
        count += call && !call->isClosed() && call->status() == status ? 1 : 0;
    }
    return count;
}

qint64 RVModel::scheduledCallsLatestStart(uint index) const
{
    return index < scheduledCallsLatestStart_.size() ? scheduledCallsLatestStart_[index] : 0;
}

void RVModel::raiseScheduledCallsLatestStart(qint64 value, uint index)
{
    // The bounds test comes first because it guards the array access. Starts of 100, 300 and 200
    // leave 300.
    if (index < scheduledCallsLatestStart_.size() && value > scheduledCallsLatestStart_[index])
        scheduledCallsLatestStart_[index] = value;
}

RecentCall* RVModel::addRecentCall(const tl::calls::recent::TL_recentCall& call)
{
    const qint64 id = qint64(call.callId.value);
    // A known id returns before the offset is touched; it was counted when the call was first
    // stored.
    if (RecentCall* stored = recentCalls_.value(id))
        return stored;
    auto* created = new RecentCall(this, call);
    recentCalls_.insert(id, created);
    if (context_)
        context_->notifyRecentCallAdded(created);
    // Runs after the notification, so a listener that reads recentCallsOffset() there still sees
    // the value without this call. Ids 50, 40 and 60 leave 40.
    lowerRecentCallsOffset(id);
    return created;
}

RecentCall* RVModel::recentCall(qint64 callId) const
{
    return recentCalls_.value(callId);
}

QList<RecentCall*> RVModel::recentCalls() const
{
    return recentCalls_.values();
}

void RVModel::lowerRecentCallsOffset(qint64 value)
{
    recentCallsOffset_ = std::min(recentCallsOffset_, value);
}

meetings::ScheduledMeeting* RVModel::addScheduledMeeting(
    const tl::calls::scheduled::meeting::TL_scheduledMeeting& meeting, bool request)
{
    const quint64 id = quint64(meeting.id.value);
    // For a known id both the record and `request` are ignored, so a meeting first stored as a
    // request is not changed by a later listing.
    if (meetings::ScheduledMeeting* stored = scheduledMeetings_.value(id))
        return stored;
    auto* created = new meetings::ScheduledMeeting(this, meeting, request);
    scheduledMeetings_.insert(id, created);
    if (context_) {
        context_->notifyScheduledMeetingAdded(created);
        if (request)
            context_->notifyScheduledMeetingsChanged();
    }
    return created;
}

void RVModel::addScheduledMeetings(
    const tl::core::TLptrVector<tl::calls::scheduled::meeting::TLScheduledMeeting>& meetings,
    uint index)
{
    // One check covers both arrays, as they share the size kListCount.
    if (index >= meetingsEarliestStart_.size())
        return;
    for (const QSharedPointer<tl::calls::scheduled::meeting::TLScheduledMeeting>& item : meetings) {
        tl::calls::scheduled::meeting::TL_scheduledMeeting* meeting =
            item ? item->asScheduledMeeting() : nullptr;
        if (!meeting)
            continue;
        const meetings::ScheduledMeeting* event = addScheduledMeeting(*meeting, index == 0);
        // Both ends are tracked per list: starts of 500, 200 and 900 leave 200 as the earliest and
        // 900 as the latest.
        lowerMeetingsEarliestStart(event->startAt(), index);
        raiseMeetingsLatestStart(event->startAt(), index);
    }
}

ScheduledEvent* RVModel::scheduledMeeting(quint64 id) const
{
    return scheduledMeetings_.value(id);
}

QList<meetings::ScheduledMeeting*> RVModel::scheduledMeetings() const
{
    return scheduledMeetings_.values();
}

// Marks follow the tables, calls in key order and then meetings in id order, not the time of day.
// Several events on one day give several marks.
QList<int> RVModel::dayMarks(const QDate& date) const
{
    const auto startsOn = [&date](const ScheduledEvent* event) {
        // fromSecsSinceEpoch yields local time, so the same start can fall on different dates in
        // different time zones.
        return !event->isClosed() && QDateTime::fromSecsSinceEpoch(event->startAt()).date() == date;
    };
    QList<int> marks;
    for (const ScheduledEvent* call : scheduledCalls_) {
        if (startsOn(call))
            marks.append(call->isOpenRequest() ? 0 : 2);
    }
    for (const meetings::ScheduledMeeting* meeting : scheduledMeetings_) {
        if (!startsOn(meeting))
            continue;
        const int status = meeting->status();
        // Reads as status 0 to mark 0, status 2 to mark 1, and any other status to mark 2.
        marks.append(status == 0 ? 0 : status == 2 ? 1 : 2);
    }
    return marks;
}

uint RVModel::openScheduledMeetingsCount(int status) const
{
    uint count = 0;
    for (const meetings::ScheduledMeeting* meeting : scheduledMeetings_)
        count += !meeting->isClosed() && meeting->status() == status ? 1 : 0;
    return count;
}

// An index without a slot gives the same answer as a list with nothing recorded, so callers need
// no separate check.
qint64 RVModel::meetingsEarliestStart(uint index) const
{
    return index < meetingsEarliestStart_.size() ? meetingsEarliestStart_[index] : kNoEarliest;
}

qint64 RVModel::meetingsLatestStart(uint index) const
{
    return index < meetingsLatestStart_.size() ? meetingsLatestStart_[index] : 0;
}

void RVModel::lowerMeetingsEarliestStart(qint64 value, uint index)
{
    if (index < meetingsEarliestStart_.size() && value < meetingsEarliestStart_[index])
        meetingsEarliestStart_[index] = value;
}

void RVModel::raiseMeetingsLatestStart(qint64 value, uint index)
{
    if (index < meetingsLatestStart_.size() && value > meetingsLatestStart_[index])
        meetingsLatestStart_[index] = value;
}

// Events pass through the same add methods as the lists, so known ones stay unchanged. The
// per-list earliest and latest starts do not move here; only the calendar range does.
void RVModel::addCalendarEvents(const tl::core::TLptrVector<tl::calendar::TLCalendarEvent>& events,
                                qint64 from, qint64 to)
{
    for (const QSharedPointer<tl::calendar::TLCalendarEvent>& event : events) {
        if (!event)
            continue;
        if (tl::calendar::TL_calendarEventScheduledMeeting* item =
                event->asCalendarEventScheduledMeeting()) {
            tl::calls::scheduled::meeting::TL_scheduledMeeting* meeting =
                item->scheduledMeeting ? item->scheduledMeeting->asScheduledMeeting() : nullptr;
            if (meeting)
                addScheduledMeeting(*meeting, item->isRequest_.value);
        } else if (tl::calendar::TL_calendarEventScheduledCall* item =
                       event->asCalendarEventScheduledCall()) {
            tl::calls::scheduled::TL_scheduledCall* call =
                item->scheduledCall ? item->scheduledCall->asScheduledCall() : nullptr;
            if (call)
                addScheduledCall(*call, item->isRequest_.value ? 0 : 1);
        }
    }
    // Both ends move, so the range stays what was loaded.
    if (calendarRange_.from == 0 && calendarRange_.to == 0) {
        // The first period is taken as it is. Merging it with the unset range would keep `from` at
        // 0, since min(0, 1000) is 0.
        calendarRange_ = TimeRange{from, to};
        return;
    }
    // A loaded range of 1000 to 2000 merged with 1500 to 3000 becomes 1000 to 3000.
    calendarRange_.from = std::min(calendarRange_.from, from);
    calendarRange_.to = std::max(calendarRange_.to, to);
}

// Differs from dayMarks in how a call is judged: by status 0 here, by isOpenRequest() there.
// Meetings are marked the same way in both.
QList<int> RVModel::calendarDayMarks(const QDate& date) const
{
    const auto onDate = [&date](qint64 startAt) {
        return QDateTime::fromSecsSinceEpoch(startAt).date() == date;
    };
    QList<int> marks;
    for (ScheduledEvent* event : scheduledCalls_) {
        const ScheduledCall* call = event->toScheduledCall();
        if (call && !call->isClosed() && onDate(call->startAt()))
            marks.append(call->status() == 0 ? 0 : 2);
    }
    for (const meetings::ScheduledMeeting* meeting : scheduledMeetings_) {
        if (meeting->isClosed() || !onDate(meeting->startAt()))
            continue;
        const int status = meeting->status();
        marks.append(status == 0 ? 0 : status == 2 ? 1 : 2);
    }
    return marks;
}

ConferenceCall* RVModel::conferenceCall(const PeerId& peer) const
{
    return conferenceCalls_.value(peer);
}

// Keeps at most one call per peer. When the id matches, `creator` and `type` are not applied to
// the stored call.
ConferenceCall* RVModel::addConferenceCall(const PeerId& peer, qint64 callId,
                                           const CallParticipantId& creator,
                                           const ConferenceCallType& type)
{
    if (ConferenceCall* stored = conferenceCalls_.value(peer)) {
        if (stored->id() == callId)
            return stored;
        // Deletes the old call and reports the peer without one, so a replacement sends two peer
        // updates when the peer is in the model.
        removeConferenceCall(peer);
    }
    auto* created = new ConferenceCall(this, type, callId, peer, creator, 0);
    // Stored before the update below, so a listener that asks for the peer's call gets the new
    // one. A peer the model does not know still gets its call, but no update is sent.
    conferenceCalls_.insert(peer, created);
    if (RVPeerData* record = context_ ? findPeer(peer.type, peer.id) : nullptr)
        context_->peerUpdated(record, RVPeerData::AllUpdateFlags);
    return created;
}

// `peer` is read again after the call is deleted, so it must not refer to something the call or
// its table entry owns.
void RVModel::removeConferenceCall(const PeerId& peer)
{
    // Taken out before the delete, so conferenceCall(peer) is already null during the destructor
    // and the update.
    ConferenceCall* stored = conferenceCalls_.take(peer);
    if (!stored)
        return;
    delete stored;
    if (RVPeerData* record = context_ ? findPeer(peer.type, peer.id) : nullptr)
        context_->peerUpdated(record, RVPeerData::AllUpdateFlags);
}

// With calls stored for A and B, a list naming A and C keeps A if its id is the same, adds C and
// removes B. An empty list removes every call.
void RVModel::setConferenceCalls(
    const tl::core::TLptrVector<tl::calls::conference::TLConferenceCall>& calls)
{
    QSet<PeerId> listed;
    for (const QSharedPointer<tl::calls::conference::TLConferenceCall>& call : calls) {
        if (!call)
            continue;
        const PeerId peer = conferencePeerId(call->peer);
        addConferenceCall(peer, qint64(call->callId.value), CallParticipantId(call->createdBy),
                          ConferenceCallType(call->type));
        listed.insert(peer);
    }
    // A copy of the keys, because removeConferenceCall changes the map while the loop runs. It
    // also keeps each `peer` valid through the removal.
    const QList<PeerId> stored = conferenceCalls_.keys();
    for (const PeerId& peer : stored) {
        if (!listed.contains(peer))
            removeConferenceCall(peer);
    }
}

// Finds the call by its conversation's peer and does not create one: info for a conversation
// without a stored call is dropped.
void RVModel::updateConferenceCall(const tl::calls::conference::TL_conferenceCallFullInfo& info)
{
    const PeerId peer = info.basicInfo ? conferencePeerId(info.basicInfo->peer) : PeerId{};
    if (ConferenceCall* call = conferenceCalls_.value(peer))
        call->applyFullInfo(info, info.version.value);
}

}  // namespace crv::base
