/*
 * Keeps the chat list of one category: a row per history, appended as histories appear and dropped
 * together on a context reset. Rows are never reordered here; the order comes from a comparator,
 * whose message time is cached per row in seconds_, parallel to rows_. Some rows go stale without
 * any notification, when a user's online time or a mute ends or the local day changes, so timers
 * watch for those moments and send dataChanged. Each one-shot timer aims at the nearest end, and
 * its sweep over the rows redraws what ended and arms the timer for the next.
 */
#include "gui/lists/modeldialogs.h"

#include "app/core/applog.h"
#include "app/core/clock.h"
#include "base/context/context.h"
#include "base/context/contextcontroller.h"
#include "base/history/draft.h"
#include "base/history/history.h"
#include "base/model/notificationsettings.h"
#include "base/model/participants.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "gui/lists/currentcall.h"

#include <QDateTime>

#include <algorithm>
#include <optional>

namespace crv {

using base::History;
using base::RVPeerData;

namespace {

// Past the second the online time names, as the title bar waits for it.
constexpr qint64 kRunOutMarginMs = 1500;
// How often the chat list looks whether the local day changed.
constexpr int kDayCheckMs = 60000;

// The local day of the server's clock, which the row times go by.
QDate localToday()
{
    return serverDateTime().date();
}

}  // namespace

OnlineRunOut::OnlineRunOut(std::function<void(qint32)> ranOut)
    : ranOut_(std::move(ranOut)), since_(appClock()->serverTime())
{
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // The start of the elapsed period is kept for the callback, and until_ is cleared before
        // it runs; otherwise watch(), called from the callback, would turn down the later ends.
        const qint32 since = since_;
        since_ = appClock()->serverTime();
        until_ = 0;
        ranOut_(since);
    });
}

void OnlineRunOut::watch(const RVPeerData* peer)
{
    const base::RVUser* user = peer ? peer->toUser() : nullptr;
    if (!user || !user->isOnline())
        return;
    const qint32 until = user->status();
    // Only an earlier end moves the timer. With one set for second 1000, a user online until 1200
    // is passed over and found by the sweep at 1000.
    if (until_ != 0 && until >= until_)
        return;
    until_ = until;
    const qint64 ms = (qint64(until) - appClock()->serverTime()) * 1000 + kRunOutMarginMs;
    // QTimer takes int milliseconds, about 24.8 days at most, and an end already past gives at
    // least 0.
    timer_.start(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
}

void OnlineRunOut::stop()
{
    timer_.stop();
    until_ = 0;
    // Ends before this moment belong to rows that are no longer of interest.
    since_ = appClock()->serverTime();
}

// Finds the group member whose online time ends first and returns the wait until then. 0 means
// there is nothing to wait for: no chat, or nobody online but oneself. With members having 40 and
// 15 seconds left it returns 15 * 1000 + 1500 = 16500.
qint64 membersOnlineRefreshMs(const RVPeerData* peer)
{
    const base::RVConversationPeer* chat =
        peer && peer->isChat() ? peer->toConversationPeer() : nullptr;
    if (!chat)
        return 0;
    const qint64 now = appClock()->serverTime();
    std::optional<qint64> first;
    for (const QSharedPointer<base::RVChatParticipant>& participant : chat->participants()) {
        base::RVChatParticipantUser* member = participant ? participant->toUser() : nullptr;
        const base::RVUser* user = member ? member->user() : nullptr;
        if (!user || user->isSelf() || !user->isOnline())
            continue;
        const qint64 left = qint64(user->status()) - now;
        first = first ? std::min(*first, left) : left;
    }
    // An end already past counts as 0 seconds left and still gives 1500, so it cannot be mistaken
    // for the 0 that means no wait.
    return first ? std::max<qint64>(0, *first) * 1000 + kRunOutMarginMs : 0;
}

ModelDialogs::ModelDialogs(base::Context* context, int listIndex)
    : QAbstractListModel(nullptr),
      base::ContextMember(context),
      listIndex_(listIndex),
      runOut_([this](qint32 since) { onlineRanOut(since); })
{
    DialogsComparator::registerMetaType();
    // A null context or an index out of range leaves the list empty.
    if (context && listIndex >= 0 && listIndex < base::RVModel::kListCount) {
        for (const History* history : context->model()->historyList(uint(listIndex))) {
            rows_.append(history);
            runOut_.watch(history->peer());
        }
    }
    // One slot for each row; the times are read when a sort first asks for them.
    seconds_.assign(size_t(rows_.size()), kUnknown);
    shownDay_ = localToday();
    dayTimer_.setInterval(kDayCheckMs);
    QObject::connect(&dayTimer_, &QTimer::timeout, this, [this] {
        checkDay(localToday());
        // The mute ends are swept each minute too, by the server's clock, besides the one-shot
        // timer.
        checkMuteEnds(appClock()->serverTime());
    });
    dayTimer_.start();
    muteSince_ = appClock()->serverTime();
    muteTimer_.setSingleShot(true);
    QObject::connect(&muteTimer_, &QTimer::timeout, this,
                     [this] { checkMuteEnds(appClock()->serverTime()); });
    // Comes after muteSince_ is set, so the first sweep covers the time from here on.
    for (const History* history : std::as_const(rows_))
        watchMute(history->peer());
}

void ModelDialogs::watchMute(const RVPeerData* peer)
{
    if (!peer)
        return;
    // Muted up to and including that second; for good never ends.
    const qint32 until = peer->notifySettings().muteUntil();
    const qint32 now = appClock()->serverTime();
    // A mute for good, no mute and one that is already over have no end to wait for.
    if (until == base::NotificationsState::kEnabled ||
        until == base::NotificationsState::kDisabled || until < now)
        return;
    if (muteUntil_ != 0 && until >= muteUntil_)
        return;
    muteUntil_ = until;
    // The margin carries the timer past the last muted second: until 1000 seen at 990 waits 11500
    // ms and fires in second 1001.
    const qint64 ms = (qint64(until) - now) * 1000 + kRunOutMarginMs;
    muteTimer_.start(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
}

void ModelDialogs::checkMuteEnds(qint32 now)
{
    // Each sweep begins where the last one stopped, so no end is skipped or handled twice.
    const qint32 since = muteSince_;
    muteSince_ = now;
    muteTimer_.stop();
    muteUntil_ = 0;
    for (int row = 0; row < rows_.size(); ++row) {
        const RVPeerData* peer = rows_.at(row)->peer();
        if (!peer)
            continue;
        const qint32 until = peer->notifySettings().muteUntil();
        // The end second itself is still muted, so now is left out: with since 900 and now 1001 an
        // end at 1000 is redrawn, one at 1001 waits for the next sweep.
        if (until >= since && until < now) {
            const QModelIndex at = index(row, 0);
            emit dataChanged(at, at, {});
        } else {
            // muteUntil_ was cleared above, so these calls settle on the earliest end still ahead,
            // also when the timer was cut short by its int limit.
            watchMute(peer);
        }
    }
}

void ModelDialogs::checkDay(const QDate& today)
{
    if (today == shownDay_)
        return;
    shownDay_ = today;
    // Only the time column changed: neither the order nor the filter.
    if (!rows_.isEmpty())
        emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, 0), {PeerRole});
}

// Sorts the rows after a run-out: users still online are watched again, and those whose online
// time ended at or after since are redrawn. Users who went offline earlier are left alone, as
// their rows already show it.
void redrawRanOut(const QList<const History*>& histories, qint32 since, OnlineRunOut& runOut,
                  const std::function<void(int row)>& redraw)
{
    for (int row = 0; row < histories.size(); ++row) {
        const RVPeerData* peer = histories.at(row)->peer();
        const base::RVUser* user = peer ? peer->toUser() : nullptr;
        if (!user)
            continue;
        if (user->isOnline())
            runOut.watch(peer);
        else if (user->status() >= since)
            redraw(row);
    }
}

void ModelDialogs::onlineRanOut(qint32 since)
{
    redrawRanOut(rows_, since, runOut_, [this](int row) {
        const QModelIndex at = index(row, 0);
        emit dataChanged(at, at, {});
    });
}

ModelDialogs::~ModelDialogs() = default;

int ModelDialogs::rowCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent);
    return int(rows_.size());
}

const History* ModelDialogs::historyAt(int row) const
{
    // Takes any row number, so callers may pass a history's listRow() unchecked and compare the
    // result.
    if (row < 0 || row >= rows_.size())
        return nullptr;
    return rows_.at(row);
}

QVariant ModelDialogs::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() != 0)
        return QVariant();
    const History* history = historyAt(index.row());
    // Answered here and not in historyData(), which knows no row and so cannot use the cached
    // time.
    if (role == ComparatorRole && history && history->peer())
        return QVariant::fromValue(rowComparator(index.row()));
    return historyData(history, role);
}

qint64 ModelDialogs::activitySeconds(int row) const
{
    // The slot is filled on the first read and kept until forgetActivity(), so sorting does not
    // ask the history on each comparison.
    qint64& seconds = seconds_[size_t(row)];
    if (seconds == kUnknown)
        seconds = rows_.at(row)->lastMessageSecs();
    return seconds;
}

void ModelDialogs::forgetActivity(int row)
{
    if (row >= 0 && size_t(row) < seconds_.size())
        seconds_[size_t(row)] = kUnknown;
}

int ModelDialogs::activityTime(int row) const
{
    // A server draft's date takes the place of the message time. It is read each time and not
    // cached, so a changed draft needs no forgetActivity().
    if (const base::Draft* draft = rows_.at(row)->serverDraft())
        return int(draft->date());
    return int(activitySeconds(row));
}

// Needs a row in range whose history has a peer; data() checks both before calling.
DialogsComparator ModelDialogs::rowComparator(int row) const
{
    const RVPeerData* peer = rows_.at(row)->peer();
    DialogsComparator key;
    key.peerType = peer->type();
    key.peerId = peer->id();
    key.time = activityTime(row);
    key.name = peer->name();
    key.group = 0;
    return key;
}

bool ModelDialogs::rowLess(int a, int b) const
{
    // Newest first: a row with time 2000 goes before one with 1500. The full keys, which carry the
    // names, are built only for equal times.
    const int first = activityTime(a);
    const int second = activityTime(b);
    if (first != second)
        return first > second;
    return rowComparator(a) < rowComparator(b);
}

DialogsComparator ModelDialogs::historyComparator(const History* history)
{
    const RVPeerData* peer = history->peer();
    DialogsComparator key;
    key.peerType = peer->type();
    key.peerId = peer->id();
    key.time = int(history->lastActivitySecs());
    key.name = peer->name();
    key.group = 0;
    return key;
}

// Works from the history alone, so it can serve a history that has no row in this model.
QVariant ModelDialogs::historyData(const History* history, int role)
{
    if (!history || !history->peer())
        return QVariant();
    RVPeerData* peer = history->peer();
    switch (role) {
        case PeerIdRole:
            return QVariant::fromValue(peer->peerId());
        case PeerRole:
            return QVariant::fromValue(static_cast<void*>(peer));
        case IsActiveRole:
            return peer->isActive();
        case PeerTypeRole:
            return int(peer->type());
        case ComparatorRole:
            return QVariant::fromValue(historyComparator(history));
        case FilterTextRole:
            if (const base::RVUser* user = peer->toUser())
                return user->name() + QStringLiteral(" @") + user->alias();
            return peer->name();
        case ListedRole:
            return history->isLoaded();
        case CallDurationRole:
            return lists::currentCallDuration(peer);
        case OngoingCallRole:
            return peer->canJoinConferenceCall() || lists::hasCurrentCallWith(peer);
        case OngoingBroadcastRole:
            return peer->canJoinBroadcast() || lists::hasCurrentCallWith(peer);
        case InPeopleRole:
        case InMessagesRole:
        case PeopleHeaderRole:
        case MessagesHeaderRole:
            // These rows belong to no section and are no headers, so the four roles are plainly
            // false.
            return false;
        default:
            return QVariant();
    }
}

bool ModelDialogs::canFetchMore(const QModelIndex& parent) const
{
    Q_UNUSED(parent);
    const base::Context* owner = context();
    if (!owner || !owner->controller())
        return false;
    // Asks about this list's category only; a load state of 1 ends the fetching.
    return owner->controller()->conversationsLoadState(base::ConversationCategories(listIndex_)) !=
           1;
}

void ModelDialogs::fetchMore(const QModelIndex& parent)
{
    Q_UNUSED(parent);
    base::Context* owner = context();
    if (!owner || !owner->controller())
        return;
    owner->controller()->loadConversations(base::ConversationCategories(listIndex_));
}

void ModelDialogs::onContextReset()
{
    reset();
}

bool ModelDialogs::isHistoriesSubscriber() const
{
    return true;
}

void ModelDialogs::onHistoryCreated(const History* history)
{
    if (!history || RVPeerData::historyListIndex(history->peer()) != listIndex_)
        return;
    // A history that already has its row is not added again.
    if (historyAt(history->listRow()) == history)
        return;
    const int row = int(rows_.size());
    beginInsertRows(QModelIndex(), row, row);
    rows_.append(history);
    // seconds_ must grow with rows_ before endInsertRows(), since a sort reacting to that signal
    // reads the new row's time.
    seconds_.push_back(kUnknown);
    endInsertRows();
    runOut_.watch(history->peer());
    watchMute(history->peer());
}

void ModelDialogs::onHistoryUpdated(History* history, int flags)
{
    // The second line of a row shows the draft being typed.
    if (!history || !(flags & (History::LocalDraftChanged | History::ServerDraftChanged)) ||
        RVPeerData::historyListIndex(history->peer()) != listIndex_)
        return;
    // The history knows its own row, which spares a search; the row is trusted only if it holds
    // this same history.
    const int row = history->listRow();
    if (historyAt(row) != history) {
        AppLog::instance()->msgv(nullptr, AppLog::Warn, true, LogNormal,
                                 "ModelDialogs::onHistoryUpdated() history not found");
        return;
    }
    const QModelIndex at = index(row, 0);
    emit dataChanged(at, at, {});
}

void ModelDialogs::onPeerUpdated(RVPeerData* peer, int flags)
{
    // Whatever changed, the row's last activity is read afresh next time.
    if (!peer)
        seconds_.assign(seconds_.size(), kUnknown);
    else if (const History* history = peer->history();
             history && historyAt(history->listRow()) == history)
        forgetActivity(history->listRow());
    // The cached time was dropped before this test, so an update that redraws nothing here still
    // leads to a fresh time at the next sort.
    if (!(flags & kPeerFlags) || RVPeerData::historyListIndex(peer) != listIndex_)
        return;
    if (!peer) {
        if (!rows_.isEmpty())
            emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, 0), {});
        for (const History* history : std::as_const(rows_)) {
            runOut_.watch(history->peer());
            watchMute(history->peer());
        }
        return;
    }
    const History* history = peer->history();
    if (!history)
        return;
    const int row = history->listRow();
    if (historyAt(row) != history) {
        AppLog::instance()->msgv(nullptr, AppLog::Warn, true, LogNormal,
                                 "ModelDialogs::onPeerUpdated() history not found");
        return;
    }
    const QModelIndex at = index(row, 0);
    emit dataChanged(at, at, {});
    // The update may have brought a new online time or mute end, possibly earlier than the one the
    // timers wait for.
    runOut_.watch(peer);
    watchMute(peer);
}

void ModelDialogs::reset()
{
    // The timers stop first, as their sweeps walk the rows. Clearing muteUntil_ lets the next
    // watchMute() arm its timer again.
    runOut_.stop();
    muteTimer_.stop();
    muteUntil_ = 0;
    muteSince_ = appClock()->serverTime();
    beginResetModel();
    // Both lists are emptied inside the reset, so that no view sees one without the other.
    rows_.clear();
    seconds_.clear();
    endResetModel();
}

}  // namespace crv
