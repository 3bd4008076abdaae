/*
 * Keeps the recent and the scheduled calls of a context as two list models, each wrapped in a
 * proxy that filters, sorts and pages it. The source models hold unowned record pointers plus two
 * lookups, from a call to its row and from a peer to its calls, so that a changed name or photo
 * repaints just the rows concerned. Context callbacks append rows, repaint them or empty the
 * model, and the proxies follow through the source's signals. Since rows are never moved or
 * removed singly, stored row numbers stay valid until clear.
 */
#include "gui/lists/callmodels.h"

#include "app/core/applog.h"
#include "base/context/callscontrol.h"
#include "base/context/context.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/scheduledevent.h"
#include "calls/callscontroller.h"
#include "gui/lists/composedtext.h"

#include <QDateTime>

namespace crv {

using base::RecentCall;
using base::RVPeerData;
using base::ScheduledCall;

namespace {

// Updates that carry neither flag are ignored by repaintUserRows.
constexpr int kRepaintFlags = RVPeerData::Name | RVPeerData::Photo;

void warn(const char* text)
{
    AppLog::instance()->msgv(nullptr, AppLog::Warn, true, LogNormal, text);
}

// A null peer gives a valid variant that holds a null pointer, so readers must test the pointer
// and not the variant. They have to cast it back to RVPeerData before any other type.
QVariant peerPointer(RVPeerData* peer)
{
    return QVariant::fromValue(static_cast<void*>(peer));
}

QString peerName(const RVPeerData* peer)
{
    return peer ? peer->name() : QString();
}

// Every row of a model, repainted as a whole.
void repaintAll(QAbstractItemModel& model)
{
    // An empty model has no last row to name, hence the test. The empty role list in the signal
    // stands for all roles.
    const int count = model.rowCount();
    if (count > 0)
        emit model.dataChanged(model.index(0, 0), model.index(count - 1, 0), {});
}

// Repaints the rows of a user's calls after a name or avatar change;
// `rowOf` gives -1 for an id without a row, which is logged and skipped.
template <typename RowOf>
void repaintUserRows(QAbstractItemModel& model, const RVPeerData* peer, int flags,
                     const QMultiMap<PeerId, quint64>& idsByPeer, RowOf rowOf, const char* warning)
{
    if (!peer->isUser() || !(flags & kRepaintFlags))
        return;
    const PeerId key = peer->peerId();
    // Entries with equal keys are adjacent in a QMultiMap. With two calls stored for peer A and
    // one for B, a search for A visits two entries and stops on reaching B.
    for (auto it = idsByPeer.constFind(key); it != idsByPeer.cend() && it.key() == key; ++it) {
        const int row = rowOf(key, it.value());
        if (row < 0) {
            warn(warning);
            continue;
        }
        const QModelIndex at = model.index(row, 0);
        emit model.dataChanged(at, at, {});
    }
}

// The common set-up of the two call proxies.
void setUpProxy(QSortFilterProxyModel& proxy, QAbstractItemModel* source, Qt::SortOrder order)
{
    // Both proxies call this from their constructor body, when source_ is set and their own
    // lessThan and filterAcceptsRow are already in effect.
    proxy.setSourceModel(source);
    proxy.setDynamicSortFilter(true);
    // One constant serves both proxies because NameRole is 265 in either source model; the two
    // values must stay equal.
    proxy.setFilterRole(ModelRecentCalls::NameRole);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Without this call the proxy would keep the source order. With the dynamic filter on, later
    // inserts and changes are sorted in as well.
    proxy.sort(0, order);
}

calls::CallsController* controllerOf(const base::ContextMember& member)
{
    return calls::CallsController::of(member.context());
}

// The controller pages the two scheduled-call lists only.
bool isListKind(int kind)
{
    return kind == int(base::ScheduledCallType::Requests) ||
           kind == int(base::ScheduledCallType::Scheduled);
}

// A time role of a row: read from the owned model's record directly, since a
// variant per comparison would dominate a sort, else through the role.
template <typename Model, typename Time>
qint64 timeOf(const Model* owned, const QModelIndex& index, int role, Time time)
{
    // An index of another model, or a row without a record, falls through to the role; an invalid
    // value there counts as 0.
    if (index.model() == owned)
        if (const auto* call = owned->callAt(index.row()))
            return time(call);
    return index.data(role).toLongLong();
}

}  // namespace

// ModelRecentCalls

ModelRecentCalls::ModelRecentCalls(base::Context* context, QObject* parent)
    : QAbstractListModel(parent), base::ContextMember(context)
{
    // Without a context the model starts out empty.
    if (!context)
        return;
    for (RecentCall* call : context->model()->recentCalls()) {
        const int row = int(rows_.size());
        rows_.append(call);
        rowById_.insert(quint64(call->callId()), row);
        // A call without a peer still gets its row, with an empty name, but updates of a single
        // user do not reach it.
        if (const RVPeerData* peer = call->peer())
            idsByPeer_.insert(peer->peerId(), quint64(call->callId()));
    }
}

ModelRecentCalls::~ModelRecentCalls() = default;

int ModelRecentCalls::rowCount(const QModelIndex&) const
{
    return int(rows_.size());
}

const RecentCall* ModelRecentCalls::callAt(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_.at(row) : nullptr;
}

QVariant ModelRecentCalls::data(const QModelIndex& index, int role) const
{
    const RecentCall* call = index.isValid() ? callAt(index.row()) : nullptr;
    if (!call)
        return QVariant();
    RVPeerData* peer = call->peer();
    switch (role) {
        case PeerIdRole:
            return QVariant::fromValue(peer ? peer->peerId() : PeerId{});
        case PeerRole:
            return peerPointer(peer);
        case NameRole:
            return peerName(peer);
        case RecentRole:
            return true;
        case CallIdRole:
            return QVariant::fromValue(quint64(call->callId()));
        case TitleRole:
            return call->title();
        case OutgoingRole:
            return call->isOutgoing();
        case StartedRole:
            return call->isStarted();
        case CreatedAtRole:
            return QVariant::fromValue(call->createdAt());
        case DurationRole:
            // The length travels as a point in time: 75 seconds become 00:01:15 UTC on 1 January
            // 1970. Taking the seconds since the epoch gives the length back.
            return QDateTime::fromSecsSinceEpoch(call->duration());
        default:
            return QVariant();
    }
}

void ModelRecentCalls::onPeerUpdated(RVPeerData* peer, int flags)
{
    // A null peer means that any name may have changed, so every row is repainted.
    if (!peer) {
        repaintAll(*this);
        return;
    }
    repaintUserRows(
        *this, peer, flags, idsByPeer_,
        [this](const PeerId&, quint64 id) { return rowById_.value(id, -1); },
        "ModelRecentCalls::onPeerUpdated() call not found");
}

void ModelRecentCalls::onRecentCallAdded(RecentCall* call)
{
    // An unknown id looks up row -1, for which callAt gives null, and the call goes on to be
    // added. A record already listed under its id is skipped, so announcing it twice makes one
    // row.
    if (!call || callAt(rowById_.value(quint64(call->callId()), -1)) == call)
        return;
    const int row = int(rows_.size());
    // The lookups and the list are filled between the two signals, because views and the proxy may
    // read the new row as soon as endInsertRows runs.
    beginInsertRows(QModelIndex(), row, row);
    rowById_.insert(quint64(call->callId()), row);
    rows_.append(call);
    if (const RVPeerData* peer = call->peer())
        idsByPeer_.insert(peer->peerId(), quint64(call->callId()));
    endInsertRows();
}

void ModelRecentCalls::onContextReset()
{
    clear();
}

// The lookups go together with the rows, so no old row number survives. The records are not
// deleted, as they are not owned here.
void ModelRecentCalls::clear()
{
    beginResetModel();
    rowById_.clear();
    idsByPeer_.clear();
    rows_.clear();
    endResetModel();
}

// ModelRecentCallsProxy

ModelRecentCallsProxy::ModelRecentCallsProxy(base::Context* context, QObject* parent)
    : QSortFilterProxyModel(parent),
      base::ContextMember(context),
      source_(new ModelRecentCalls(context, nullptr))
{
    // The order is ascending, yet the newest call comes first, since lessThan puts the later time
    // in front.
    setUpProxy(*this, source_, Qt::AscendingOrder);
}

ModelRecentCallsProxy::~ModelRecentCallsProxy()
{
    // The source has no parent and is deleted by hand. It is detached first so that the proxy does
    // not refer to it while it goes away.
    setSourceModel(nullptr);
    delete source_;
}

bool ModelRecentCallsProxy::canFetchMore(const QModelIndex&) const
{
    const calls::CallsController* controller = controllerOf(*this);
    return controller && controller->recentCallsState() == calls::CallsController::MoreAvailable;
}

void ModelRecentCallsProxy::fetchMore(const QModelIndex&)
{
    // No row is inserted here; the source model gets new calls through onRecentCallAdded.
    if (calls::CallsController* controller = controllerOf(*this))
        controller->loadRecentCalls();
}

// The row counts in the source model's order, not in the sorted and filtered one.
QModelIndex ModelRecentCallsProxy::sourceIndex(int row) const
{
    return source_->index(row, 0);
}

// The base method is not virtual, so this one hides it; a call through a QSortFilterProxyModel
// pointer would bypass the composed form.
void ModelRecentCallsProxy::setFilterFixedString(const QString& text)
{
    setComposedFilter(*this, text);
}

bool ModelRecentCallsProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    return composedFilterAccepts(*this, sourceRow, sourceParent);
}

bool ModelRecentCallsProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    auto createdAt = [this](const QModelIndex& index) {
        return timeOf(source_, index, ModelRecentCalls::CreatedAtRole,
                      [](const RecentCall* call) { return call->createdAt(); });
    };
    // Reversed on purpose: a call created at 200 sorts before one created at 100. Equal times give
    // false both ways.
    return createdAt(left) > createdAt(right);
}

// ModelScheduledCalls

ModelScheduledCalls::ModelScheduledCalls(base::Context* context, QObject* parent)
    : QAbstractListModel(parent), base::ContextMember(context)
{
    if (!context)
        return;
    for (base::ScheduledEvent* event : context->model()->scheduledCalls()) {
        // Events that do not convert to a scheduled call get no row.
        if (ScheduledCall* call = event->toScheduledCall())
            append(call);
    }
}

ModelScheduledCalls::~ModelScheduledCalls() = default;

// Sends no signals, so once views may be attached the caller must wrap it in an insert. The row
// number is the size before the record is appended.
void ModelScheduledCalls::append(ScheduledCall* call)
{
    rowByKey_.insert(call->key(), int(rows_.size()));
    rows_.append(call);
    if (const RVPeerData* peer = call->peer())
        idsByPeer_.insert(peer->peerId(), call->key().callId);
}

int ModelScheduledCalls::rowCount(const QModelIndex&) const
{
    return int(rows_.size());
}

const ScheduledCall* ModelScheduledCalls::callAt(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_.at(row) : nullptr;
}

QVariant ModelScheduledCalls::data(const QModelIndex& index, int role) const
{
    const ScheduledCall* call = index.isValid() ? callAt(index.row()) : nullptr;
    if (!call)
        return QVariant();
    RVPeerData* peer = call->peer();
    switch (role) {
        case PeerIdRole:
            // Taken from the key rather than the peer, so the id is there even when the peer is
            // null.
            return QVariant::fromValue(call->key().peer);
        case PeerRole:
            return peerPointer(peer);
        case NameRole:
            return peerName(peer);
        case ScheduledRole:
            return true;
        case CallIdRole:
            return QVariant::fromValue(call->key().callId);
        case OpenRequestRole:
            return call->isOpenRequest();
        case ClosedRole:
            return call->isClosed();
        case TitleRole:
            return call->copyTitle();
        case StartAtRole:
            return QVariant::fromValue(call->startAt());
        default:
            return QVariant();
    }
}

void ModelScheduledCalls::onPeerUpdated(RVPeerData* peer, int flags)
{
    if (!peer) {
        repaintAll(*this);
        return;
    }
    repaintUserRows(
        *this, peer, flags, idsByPeer_,
        [this](const PeerId& key, quint64 id) {
            // The peer lookup stores bare call ids, while rows are found by peer and id together,
            // so the key is put together again here.
            return rowByKey_.value(base::ScheduledCallKey{key, id}, -1);
        },
        "ModelScheduledCalls::onPeerUpdated() call not found");
}

void ModelScheduledCalls::onScheduledCallAdded(base::ScheduledEvent* event)
{
    ScheduledCall* call = event ? event->toScheduledCall() : nullptr;
    if (!call || callAt(rowByKey_.value(call->key(), -1)) == call)
        return;
    const int row = int(rows_.size());
    beginInsertRows(QModelIndex(), row, row);
    append(call);
    endInsertRows();
}

void ModelScheduledCalls::onScheduledCallUpdated(base::ScheduledEvent* event)
{
    ScheduledCall* call = event ? event->toScheduledCall() : nullptr;
    const int row = call ? rowByKey_.value(call->key(), -1) : -1;
    // An update for an unlisted call is logged and does not add it; a null event ends here as
    // well.
    if (row < 0) {
        warn("ModelScheduledCalls::onScheduledCallUpdated() call not found");
        return;
    }
    // The signal also makes the proxy filter and sort the row again, so a call that has just been
    // closed leaves its tab.
    const QModelIndex at = index(row, 0);
    emit dataChanged(at, at, {});
}

void ModelScheduledCalls::onContextReset()
{
    clear();
}

void ModelScheduledCalls::clear()
{
    beginResetModel();
    rowByKey_.clear();
    idsByPeer_.clear();
    rows_.clear();
    endResetModel();
}

// ModelScheduledCallsProxy

ModelScheduledCallsProxy::ModelScheduledCallsProxy(base::Context* context, QObject* parent)
    : QSortFilterProxyModel(parent),
      base::ContextMember(context),
      source_(new ModelScheduledCalls(context, nullptr))
{
    // lessThan puts later starts first and the descending order turns that round: starts of 100
    // and 200 are shown as 100, 200.
    setUpProxy(*this, source_, Qt::DescendingOrder);
}

ModelScheduledCallsProxy::~ModelScheduledCallsProxy()
{
    setSourceModel(nullptr);
    delete source_;
}

void ModelScheduledCallsProxy::setFilterKind(int kind)
{
    filterKind_ = kind;
    // The filter has to run again for the new kind. The empty reset after it changes no data but
    // makes views start afresh, as canFetchMore now answers for another list.
    invalidateFilter();
    beginResetModel();
    endResetModel();
}

bool ModelScheduledCallsProxy::canFetchMore(const QModelIndex&) const
{
    const calls::CallsController* controller = controllerOf(*this);
    // The kind is checked before the cast, so the controller is asked about the two list kinds and
    // no other number.
    return controller && isListKind(filterKind_) &&
           controller->scheduledCallsState(base::ScheduledCallType(filterKind_)) ==
               calls::CallsController::MoreAvailable;
}

void ModelScheduledCallsProxy::fetchMore(const QModelIndex&)
{
    calls::CallsController* controller = controllerOf(*this);
    if (controller && isListKind(filterKind_))
        controller->loadScheduledCalls(base::ScheduledCallType(filterKind_));
}

QModelIndex ModelScheduledCallsProxy::sourceIndex(int row) const
{
    return source_->index(row, 0);
}

void ModelScheduledCallsProxy::setFilterFixedString(const QString& text)
{
    setComposedFilter(*this, text);
}

bool ModelScheduledCallsProxy::filterAcceptsRow(int sourceRow,
                                                const QModelIndex& sourceParent) const
{
    const QModelIndex at = sourceModel()->index(sourceRow, 0, sourceParent);
    if (at.data(ModelScheduledCalls::ClosedRole).toBool())
        return false;
    // An open request passes under Requests alone, any other unclosed call under Scheduled alone;
    // a different kind shows no rows. The name filter is applied last.
    const bool open = at.data(ModelScheduledCalls::OpenRequestRole).toBool();
    const bool tab = open ? filterKind_ == int(base::ScheduledCallType::Requests)
                          : filterKind_ == int(base::ScheduledCallType::Scheduled);
    if (!tab)
        return false;
    return composedFilterAccepts(*this, sourceRow, sourceParent);
}

bool ModelScheduledCallsProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    auto startAt = [this](const QModelIndex& index) {
        return timeOf(source_, index, ModelScheduledCalls::StartAtRole,
                      [](const ScheduledCall* call) { return call->startAt(); });
    };
    // Later starts count as less here; this must be changed together with the sort order set in
    // the constructor.
    return startAt(left) > startAt(right);
}

}  // namespace crv
