/*
 * Puts scheduled meetings and calls into one flat list and shows it through a sorting and
 * filtering proxy. The source model fills itself from the context's model once, then follows the
 * context's notifications: additions append a row, updates find their row by the event's pointer.
 * Since no row is removed singly, the stored row numbers hold until clear() drops everything. The
 * proxy owns its source, hides closed events and those of other days, and orders the rest by start
 * time, so a dataChanged from the source can also hide or move a row.
 */
#include "gui/lists/modelcalendar.h"

#include "app/core/applog.h"
#include "base/context/context.h"
#include "base/model/peerdata.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/scheduledevent.h"
#include "base/model/scheduledmeeting.h"
#include "gui/lists/modelmeetings.h"

#include <QDateTime>
#include <QVariantList>

namespace crv {

using base::ScheduledCall;
using base::ScheduledEvent;
using base::meetings::ScheduledMeeting;

namespace {

// Null becomes an invalid QVariant, so a reader can test the value itself. The reader must cast
// the void* back to the type that was passed in.
QVariant pointer(const void* object)
{
    return object ? QVariant::fromValue(const_cast<void*>(object)) : QVariant();
}

}  // namespace

ModelCalendar::ModelCalendar(base::Context* context, QObject* parent)
    : QAbstractListModel(parent), base::ContextMember(context)
{
    if (!context)
        return;
    base::RVModel* model = context->model();
    for (ScheduledMeeting* meeting : model->scheduledMeetings())
        addEvent(meeting);
    for (ScheduledEvent* call : model->scheduledCalls()) {
        // Must come before addEvent(): indexCall() skips a call that already has a row, so in the
        // other order no call would be indexed.
        indexCall(call);
        addEvent(call);
    }
}

ModelCalendar::~ModelCalendar() = default;

int ModelCalendar::rowCount(const QModelIndex&) const
{
    return int(rows_.size());
}

QVariant ModelCalendar::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size())
        return QVariant();
    ScheduledEvent* event = rows_.at(index.row());
    // An event is taken to be either a meeting or a call; the branches below use the one pointer
    // when the other is null.
    ScheduledMeeting* meeting = event->toScheduledMeeting();
    ScheduledCall* call = event->toScheduledCall();
    base::RVModel* model = context() ? context()->model() : nullptr;
    // The peer and the scheduler are looked up just for the roles that need them, as data() runs
    // for each role of each row.
    const base::RVPeerData* peer = nullptr;
    if (role == CalendarPeerIdRole || role == CalendarPeerRole || role == CalendarPeerNameRole) {
        if (call)
            peer = call->peer();
        else if (model && meeting->hasChat())
            peer = model->chat(meeting->chatId());
    }
    const base::RVUser* scheduler = nullptr;
    if ((role == CalendarScheduledByRole || role == CalendarHostRole) && model)
        scheduler = model->user(meeting ? meeting->scheduledBy() : call->scheduledBy());
    switch (role) {
        case CalendarPeerIdRole:
            // A call without a peer still answers with a default PeerId, while a meeting without a
            // chat gives an invalid value.
            if (call)
                return QVariant::fromValue(peer ? peer->peerId() : PeerId{});
            return peer ? QVariant::fromValue(peer->peerId()) : QVariant();
        case CalendarPeerRole:
            return pointer(peer);
        case CalendarPeerNameRole:
            return peer ? peer->name() : QString();
        case CalendarIsCallRole:
            return call != nullptr;
        case CalendarIsMeetingRole:
            return meeting != nullptr;
        case CalendarEventIdRole:
            return QVariant::fromValue(meeting ? meeting->id() : call->key().callId);
        case CalendarStartTimeRole:
            return QVariant::fromValue(event->startAt());
        case CalendarTitleRole:
            return event->copyTitle();
        case CalendarOpenRequestRole:
            return event->isOpenRequest();
        case CalendarClosedRole:
            return event->isClosed();
        case CalendarHasChatRole:
            return meeting ? QVariant(meeting->hasChat()) : QVariant();
        case CalendarMeetingRole:
            return pointer(meeting);
        case CalendarScheduledByRole:
            return scheduler ? QVariant(tr("By %0").arg(scheduler->name())) : QVariant();
        case CalendarHostRole:
            if (!scheduler)
                return QVariant();
            return tr("Host: %0").arg(scheduler->isSelf() ? tr("me") : scheduler->name());
        case CalendarOwnMeetingRole: {
            if (!meeting)
                return QVariant();
            // Looked up here because scheduler above is filled for two other roles only. An
            // unknown user counts as not the own one.
            const base::RVUser* user = model ? model->user(meeting->scheduledBy()) : nullptr;
            return user && user->isSelf();
        }
        case CalendarCountdownRole: {
            const QString text = meetingCountdownText(event->startAt());
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        case CalendarParticipantsRole: {
            if (!meeting)
                return QVariant();
            QVariantList ids;
            for (const base::meetings::MeetingParticipant& participant : meeting->participants())
                ids.append(QVariant::fromValue(participant.userId()));
            return ids;
        }
        default:
            return QVariant();
    }
}

void ModelCalendar::addEvent(ScheduledEvent* event)
{
    if (!event || rowOfEvent_.contains(event))
        return;
    // The new row is the old size: with 3 events listed the next one gets row 3, and rowOfEvent_
    // keeps that number for updateEvent().
    const int row = int(rows_.size());
    beginInsertRows(QModelIndex(), row, row);
    rowOfEvent_.insert(event, row);
    rows_.append(event);
    endInsertRows();
}

void ModelCalendar::updateEvent(ScheduledEvent* event)
{
    const auto found = rowOfEvent_.constFind(event);
    if (found == rowOfEvent_.constEnd()) {
        AppLog::instance()->msgv(nullptr, AppLog::Warn, true, LogNormal,
                                 "ModelCalendar::updateEvent() event not found");
        return;
    }
    const QModelIndex at = index(*found, 0);
    // An empty role list means that any role may have changed, so the proxy also checks filter and
    // order again.
    emit dataChanged(at, at, {});
}

void ModelCalendar::clear()
{
    beginResetModel();
    // All three containers hold bare pointers to the same events and must be emptied together,
    // within the reset.
    rowOfEvent_.clear();
    rows_.clear();
    callsOfPeer_.clear();
    endResetModel();
}

void ModelCalendar::indexCall(ScheduledEvent* event)
{
    ScheduledCall* call = event ? event->toScheduledCall() : nullptr;
    // A multi-hash would take the same call twice, and each peer update would then redraw its row
    // twice.
    if (call && call->peer() && !rowOfEvent_.contains(call))
        callsOfPeer_.insert(call->peer()->peerId(), call);
}

void ModelCalendar::onPeerUpdated(base::RVPeerData* peer, int flags)
{
    // A null peer stands for all of them, so the whole list is redrawn.
    if (!peer) {
        if (!rows_.isEmpty())
            emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, 0), {});
        return;
    }
    // Calls are indexed by peer so that a new name or photo redraws only the calls with that user.
    if (peer->peerId().type != PeerId::User ||
        !(flags & (base::RVPeerData::Name | base::RVPeerData::Photo)))
        return;
    for (ScheduledCall* call : callsOfPeer_.values(peer->peerId()))
        updateEvent(call);
}

void ModelCalendar::onScheduledCallAdded(ScheduledEvent* call)
{
    indexCall(call);
    // Follows indexCall() for the same reason as in the constructor.
    addEvent(call);
}

void ModelCalendar::onScheduledCallUpdated(ScheduledEvent* call)
{
    updateEvent(call);
}

void ModelCalendar::onScheduledMeetingAdded(ScheduledMeeting* meeting)
{
    addEvent(meeting);
}

void ModelCalendar::onScheduledMeetingUpdated(ScheduledEvent* meeting)
{
    updateEvent(meeting);
}

void ModelCalendar::onContextReset()
{
    clear();
}

ModelCalendarProxy::ModelCalendarProxy(base::Context* context, QObject* parent)
    : QSortFilterProxyModel(parent),
      base::ContextMember(context),
      source_(new ModelCalendar(context, nullptr))
{
    // source_ is already set at this point, which matters because filtering reads the events from
    // it directly.
    setSourceModel(source_);
    setDynamicSortFilter(true);
    // Without this call the proxy would keep the source's order; the dynamic setting only keeps up
    // a sort that was asked for.
    sort(0, Qt::AscendingOrder);
}

ModelCalendarProxy::~ModelCalendarProxy()
{
    // The proxy lets go of the model before it is deleted, so it never refers to a destroyed
    // source.
    setSourceModel(nullptr);
    delete source_;
}

void ModelCalendarProxy::setDate(const QDate& day)
{
    day_ = day;
    invalidateFilter();
}

QModelIndex ModelCalendarProxy::sourceIndex(int row) const
{
    // Takes a row of the source model, not one of the sorted and filtered list.
    return source_->index(row, 0);
}

bool ModelCalendarProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    const ScheduledEvent* event = source_->eventAt(sourceRow);
    if (event->isClosed())
        return false;
    // The start alone decides the day, in local time: an event from 23:30 on the 5th to 00:30 on
    // the 6th is listed on the 5th.
    return !day_.isValid() || QDateTime::fromSecsSinceEpoch(event->startAt()).date() == day_;
}

bool ModelCalendarProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // The sort may ask about indexes that are no rows of the list.
    if (!left.isValid() || !right.isValid())
        return false;
    // Equal start times make neither event less than the other.
    return source_->eventAt(left.row())->startAt() < source_->eventAt(right.row())->startAt();
}

}  // namespace crv
