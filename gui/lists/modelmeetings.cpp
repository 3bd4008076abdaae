/*
 * Feeds meeting lists from three sides: the meetings known to the context's model, the results of
 * a search, and a proxy that narrows the first to one kind, day and title. The shared base model
 * keeps the meetings in order of arrival, with a map from meeting id to row for finding the row of
 * an update. It does not own the meetings; it holds pointers to them and reads their values
 * whenever a view asks. More search results come through the searcher, while the proxy asks the
 * calls controller to load more of its kind.
 */
#include "gui/lists/modelmeetings.h"

#include "app/core/applog.h"
#include "app/core/clock.h"
#include "base/context/callscontrol.h"
#include "base/context/context.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/scheduledmeeting.h"
#include "calls/callscontroller.h"
#include "gui/lists/composedtext.h"

#include <QCoreApplication>
#include <QDateTime>

namespace crv {

using base::meetings::ScheduledMeeting;

namespace {

// The pointer roles carry a plain void*, so constness is dropped here to fit the object into a
// QVariant.
void* pointer(const void* object)
{
    return const_cast<void*>(object);
}

}  // namespace

QString meetingCountdownText(qint64 startAt)
{
    // The start is the server's time: so is the present it is counted from.
    const qint64 now = appClock()->serverTime();
    // A meeting that has begun has no countdown, and CountdownRole turns the empty text into an
    // invalid value.
    if (startAt <= now)
        return QString();
    // Unsigned, so that a start at either end of the range does not overflow.
    const quint64 seconds = quint64(startAt) - quint64(now);
    // Up to 60 seconds reads as a minute; above that the minutes are rounded down, so 150 seconds
    // gives 2.
    if (seconds <= 60)
        return QCoreApplication::translate("crv::ModelMeetings", "Starts in a minute");
    return QCoreApplication::translate("crv::ModelMeetings", "Starts in %0 mins").arg(seconds / 60);
}

BaseMeetingsModel::BaseMeetingsModel(base::Context* context, QObject* parent)
    : QAbstractListModel(parent), base::ContextMember(context)
{
}

BaseMeetingsModel::~BaseMeetingsModel() = default;

int BaseMeetingsModel::rowCount(const QModelIndex&) const
{
    return int(rows_.size());
}

QVariant BaseMeetingsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size())
        return QVariant();
    const ScheduledMeeting* meeting = rows_.at(index.row());
    base::RVModel* model = context() ? context()->model() : nullptr;
    // The chat is looked up just for the two roles that return it, sparing the other roles the
    // search.
    const base::RVChat* chat =
        (role == PeerIdRole || role == PeerRole) && model && meeting->hasChat()
            ? model->chat(meeting->chatId())
            : nullptr;
    // HostRole has to stay between ScheduledByRole and OwnRole in the enum, or it would find no
    // scheduler here.
    const base::RVUser* scheduler = (role >= ScheduledByRole && role <= OwnRole) && model
                                        ? model->user(meeting->scheduledBy())
                                        : nullptr;
    switch (role) {
        case PeerIdRole:
            return chat ? QVariant::fromValue(chat->peerId()) : QVariant();
        case PeerRole:
            return chat ? QVariant::fromValue(pointer(chat)) : QVariant();
        case MeetingRowRole:
            return true;
        case MeetingIdRole:
            return QVariant::fromValue(meeting->id());
        case EventRole:
            // Cast to the event base before the type is lost, so a reader must cast the pointer
            // back to ScheduledEvent and not to ScheduledMeeting.
            return QVariant::fromValue(pointer(static_cast<const base::ScheduledEvent*>(meeting)));
        case OpenRequestRole:
            return meeting->isOpenRequest();
        case ClosedRole:
            return meeting->isClosed();
        case HasChatRole:
            return meeting->hasChat();
        case TitleRole:
            return meeting->copyTitle();
        case ScheduledByRole:
            return scheduler ? QVariant(tr("By %0").arg(scheduler->name())) : QVariant();
        case HostRole:
            if (!scheduler)
                return QVariant();
            return tr("Host: %0").arg(scheduler->isSelf() ? tr("me") : scheduler->name());
        case OwnRole:
            // Answers false, not an invalid value, when the scheduler is unknown.
            return scheduler && scheduler->isSelf();
        case StartTimeRole:
            return QVariant::fromValue(meeting->startAt());
        case CountdownRole: {
            const QString text = meetingCountdownText(meeting->startAt());
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        default:
            return QVariant();
    }
}

void BaseMeetingsModel::addMeeting(const ScheduledMeeting* meeting)
{
    // A known id is ignored and the pointer already held stays.
    if (!meeting || rowOfId_.contains(meeting->id()))
        return;
    const int row = int(rows_.size());
    beginInsertRows(QModelIndex(), row, row);
    rowOfId_.insert(meeting->id(), row);
    rows_.append(meeting);
    endInsertRows();
}

void BaseMeetingsModel::setMeetings(const QList<const ScheduledMeeting*>& meetings)
{
    beginResetModel();
    rows_.clear();
    rowOfId_.clear();
    for (const ScheduledMeeting* meeting : meetings) {
        if (!meeting || rowOfId_.contains(meeting->id()))
            continue;
        // The row is taken from the list's size, not from the position in the input, so skipped
        // entries leave no gaps: ids 5, 5, 8 get rows 0 and 1.
        rowOfId_.insert(meeting->id(), int(rows_.size()));
        rows_.append(meeting);
    }
    endResetModel();
}

void BaseMeetingsModel::clear()
{
    beginResetModel();
    rowOfId_.clear();
    rows_.clear();
    endResetModel();
}

void BaseMeetingsModel::onScheduledMeetingUpdated(base::ScheduledEvent* event)
{
    const ScheduledMeeting* meeting = event ? event->toScheduledMeeting() : nullptr;
    // A null event, an event that is no meeting and a meeting without a row all end in the same
    // warning.
    const auto found = meeting ? rowOfId_.constFind(meeting->id()) : rowOfId_.constEnd();
    if (found == rowOfId_.constEnd()) {
        AppLog::instance()->msgv(
            nullptr, AppLog::Warn, true, LogNormal,
            "BaseMeetingsModel::onScheduledMeetingUpdated() meeting not found");
        return;
    }
    const QModelIndex at = index(*found, 0);
    // The change carries no roles, meaning all of them; a sorting proxy on top then filters and
    // places the row anew, so a meeting that has closed leaves the list.
    emit dataChanged(at, at, {});
}

void BaseMeetingsModel::onContextReset()
{
    clear();
}

ModelMeetings::ModelMeetings(base::Context* context, QObject* parent)
    : BaseMeetingsModel(context, parent)
{
    // Starts with the meetings the context already has; later ones arrive through
    // onScheduledMeetingAdded(). Without a context the list starts empty.
    QList<const ScheduledMeeting*> meetings;
    if (context) {
        for (const ScheduledMeeting* meeting : context->model()->scheduledMeetings())
            meetings.append(meeting);
    }
    setMeetings(meetings);
}

void ModelMeetings::onScheduledMeetingAdded(ScheduledMeeting* meeting)
{
    addMeeting(meeting);
}

ModelMeetingsSearch::ModelMeetingsSearch(base::Context* context, QObject* parent)
    : BaseMeetingsModel(context, parent),
      searcher_(
          context,
          [this](const QList<const ScheduledMeeting*>& meetings, bool more) {
              onSearchResult(meetings, more);
          },
          [this] { onSearchReset(); })
{
}

ModelMeetingsSearch::~ModelMeetingsSearch() = default;

bool ModelMeetingsSearch::canFetchMore(const QModelIndex&) const
{
    return searcher_.hasMore();
}

void ModelMeetingsSearch::fetchMore(const QModelIndex&)
{
    searcher_.fetch();
}

void ModelMeetingsSearch::clear()
{
    // The searcher's reset empties the rows.
    searcher_.reset();
}

void ModelMeetingsSearch::search(const QString& text)
{
    searcher_.search(text);
}

void ModelMeetingsSearch::onSearchResult(const QList<const ScheduledMeeting*>& meetings, bool more)
{
    for (const ScheduledMeeting* meeting : meetings)
        addMeeting(meeting);
    // An empty page adds no rows, so a view may have no reason to ask again. The next page is
    // therefore fetched here, until one brings meetings or nothing more is left.
    if (meetings.isEmpty() && more)
        searcher_.fetch();
}

void ModelMeetingsSearch::onSearchReset()
{
    // The base version is named on purpose: this class's clear() resets the searcher, which would
    // lead back here.
    BaseMeetingsModel::clear();
}

ModelMeetingsProxy::ModelMeetingsProxy(base::Context* context, int kind, QObject* parent)
    : QSortFilterProxyModel(parent),
      base::ContextMember(context),
      kind_(kind),
      source_(new ModelMeetings(context, nullptr))
{
    setSourceModel(source_);
    setDynamicSortFilter(true);
    // The filter and the sort stay idle in their ordering until a column is chosen; with it, rows
    // are placed as meetings arrive or change.
    sort(0, Qt::AscendingOrder);
}

ModelMeetingsProxy::~ModelMeetingsProxy()
{
    // The source is detached first, so the proxy is no longer connected to it when it is deleted.
    setSourceModel(nullptr);
    delete source_;
}

// An open meeting belongs to exactly one kind, so a new kind swaps out the rows, and the reset
// makes attached views start over.
void ModelMeetingsProxy::setKind(int kind)
{
    kind_ = kind;
    invalidateFilter();
    beginResetModel();
    endResetModel();
}

void ModelMeetingsProxy::setDate(const QDate& day)
{
    // An invalid date switches the day filter off.
    day_ = day;
    invalidateFilter();
}

void ModelMeetingsProxy::setFilterText(const QString& text)
{
    // Titles are matched in composed form, so the text is too.
    titleFilter_ = composedText(text);
    invalidateFilter();
}

QModelIndex ModelMeetingsProxy::sourceIndex(int row) const
{
    return source_->index(row, 0);
}

bool ModelMeetingsProxy::canFetchMore(const QModelIndex&) const
{
    // Asks about the loading state of this kind alone, since the source mixes all kinds and cannot
    // tell. Without a controller there is nothing more to fetch.
    const calls::CallsController* controller = calls::CallsController::of(context());
    return controller && controller->meetingsState(base::ScheduledMeetingType(kind_)) ==
                             calls::CallsController::MoreAvailable;
}

void ModelMeetingsProxy::fetchMore(const QModelIndex&)
{
    if (calls::CallsController* controller = calls::CallsController::of(context()))
        controller->loadMeetings(base::ScheduledMeetingType(kind_));
}

bool ModelMeetingsProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    const ScheduledMeeting* meeting = source_->meetingAt(sourceRow);
    if (meeting->isClosed())
        return false;
    if (meeting->isOpenRequest()) {
        // Kind 0 holds the open requests, whether or not they have a chat. Of the others, kind 2
        // takes those with a chat and kind 1 those without.
        if (kind_ != 0)
            return false;
    } else if (kind_ != (meeting->hasChat() ? 2 : 1)) {
        return false;
    }
    // The day is taken in local time: a start at 23:30 UTC counts for the next day where the clock
    // is two hours ahead.
    if (day_.isValid() && QDateTime::fromSecsSinceEpoch(meeting->startAt()).date() != day_)
        return false;
    return titleFilter_.isEmpty() ||
           composedText(meeting->copyTitle()).contains(titleFilter_, Qt::CaseInsensitive);
}

bool ModelMeetingsProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // The sort may ask about indexes that are no rows of the list.
    if (!left.isValid() || !right.isValid())
        return false;
    const qint64 a = source_->meetingAt(left.row())->startAt();
    const qint64 b = source_->meetingAt(right.row())->startAt();
    // Kind 2 shows the latest start first, the other kinds the earliest: starts 100 and 200 appear
    // as 200, 100 in kind 2 and as 100, 200 elsewhere.
    return kind_ == 2 ? a > b : a < b;
}

}  // namespace crv
