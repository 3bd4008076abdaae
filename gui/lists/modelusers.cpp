/*
 * Turns the context's users into list rows, and in the derived model puts a separator and the
 * server search's hits after them. Users, sort keys and settled flags lie in parallel lists
 * indexed by row, and a hash leads from a peer id to its row, so they must grow and empty
 * together. Context notifications renew the stored key first and signal the views second, since a
 * sorting proxy reads the key while it handles the signal. Two timers cover what changes with the
 * clock alone: online times running out and last-seen texts growing older.
 */
#include "gui/lists/modelusers.h"

#include "app/core/applog.h"
#include "base/context/context.h"
#include "base/context/contextmodels.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "gui/lists/composedtext.h"
#include "gui/lists/modellistedchannels.h"
#include "gui/lists/userscomparator.h"

#include <QVarLengthArray>

#include <algorithm>
#include <limits>
#include <memory>

namespace crv {

using base::RVUser;

namespace {

// Between name and alias in the filter text.
const QString kAliasMark = QStringLiteral(" @");

// A status of 0 means there is no last-seen time to show. Also used as the predicate over the
// whole list, so it has to accept null.
bool showsLastSeen(const RVUser* user)
{
    return user && user->status() != 0 && !user->isOnline();
}

}  // namespace

ModelUsers::ModelUsers(base::Context* context, QObject* parent)
    : QAbstractListModel(parent), base::ContextMember(context), runOut_([this](qint32 since) {
          onlineRanOut(since);
      })
{
    UsersComparator::registerMetaType();
    connect(&lastSeenTimer_, &QTimer::timeout, this, &ModelUsers::onLastSeenTimer);
    if (!context)
        return;
    // No view can be attached during construction, so rows go in without insert signals. These
    // users were already in the context's model, so their keys count as settled at once, unlike
    // those from onUserAdded().
    for (const RVUser* user : context->model()->users()) {
        rowOfPeer_.insert(user->peerId(), int(users_.size()));
        users_.append(user);
        appendKey(user, true);
        runOut_.watch(user);
        watchLastSeen(user);
    }
}

void ModelUsers::watchLastSeen(const RVUser* user)
{
    // One timer serves all rows. While it runs, further users are ignored, and the delay of the
    // user that started it stays in force until onLastSeenTimer() or reset() stops it.
    if (lastSeenTimer_.isActive() || !showsLastSeen(user))
        return;
    const qint64 delay = user->statusText().refreshDelay();
    // QTimer takes an int of milliseconds, so a longer 64-bit delay is cut to 2147483647, about
    // 24.8 days, instead of wrapping to a negative number.
    if (delay > 0)
        lastSeenTimer_.start(int(std::min<qint64>(delay, std::numeric_limits<int>::max())));
}

void ModelUsers::onLastSeenTimer()
{
    // The timer repeats by itself, so it has to be stopped once no listed user shows a last-seen
    // text; watchLastSeen() starts it again when one does.
    if (std::none_of(users_.cbegin(), users_.cend(), showsLastSeen)) {
        lastSeenTimer_.stop();
        return;
    }
    // Only the status line changed: neither the order nor the filter.
    const int count = rowCount();
    // An empty model has no last row to build an index from. rowCount() is virtual, so in the
    // search model the range also takes in the separator and the found rows.
    if (count > 0)
        emit dataChanged(index(0, 0), index(count - 1, 0), {UserPointerRole});
}

bool ModelUsers::ranOut(const RVUser* user, qint32 since)
{
    // With since = 1000, an offline user with status 1200 has just run out, while one with status
    // 900 was already offline before and needs no redraw.
    return user && !user->isOnline() && user->status() >= since;
}

void ModelUsers::onlineRanOut(qint32 since)
{
    for (int row = 0; row < users_.size(); ++row) {
        const RVUser* user = users_.at(row);
        if (ranOut(user, since)) {
            // The empty role list tells views that any role may have changed. The user now shows a
            // last-seen text, so the row may need the other timer from here on.
            const QModelIndex at = index(row, 0);
            emit dataChanged(at, at, {});
            watchLastSeen(user);
        } else {
            // Rows that did not run out are handed to runOut_ again, so that it can wait for the
            // next one.
            runOut_.watch(user);
        }
    }
}

ModelUsers::~ModelUsers() = default;

int ModelUsers::rowCount(const QModelIndex&) const
{
    return int(users_.size());
}

QVariant ModelUsers::userData(const RVUser* user, int role, int found)
{
    if (!user)
        return QVariant();
    // The sign of `found` decides the kind of row: negative for a listed user, otherwise the
    // position among the server's hits.
    const bool listed = found < 0;
    switch (role) {
        case PeerIdRole:
            return QVariant::fromValue(user->peerId());
        case UserPointerRole:
            // A void pointer in a QVariant cannot carry const, so it is cast away here; whoever
            // reads the role must cast back to RVUser.
            return QVariant::fromValue(static_cast<void*>(const_cast<RVUser*>(user)));
        case CheckedRole:
            // Found rows give an invalid variant rather than false, which lets a reader tell "no
            // check box" from "unchecked".
            return listed ? QVariant(false) : QVariant();
        case SortRole:
            return QVariant::fromValue(sortKey(user, found));
        case FilterRole:
            // Name "Ann" with alias "ann1" gives "Ann @ann1"; the mark stays even when the alias
            // is empty. filterTextContains() builds the same text by hand, so change both
            // together.
            return composedText(user->name() + kAliasMark + user->alias());
        case SearchResultRole:
            return !listed;
        case SeparatorRole:
            return false;
        case HasActionRole:
            return listed ? QVariant(true) : QVariant();
        case UserIdRole:
            return QVariant::fromValue(user->id());
        case AliasRole:
            if (!listed)
                return QVariant();
            return user->alias().isEmpty() ? QString() : QStringLiteral("@") + user->alias();
        default:
            return QVariant();
    }
}

UsersComparator ModelUsers::sortKey(const RVUser* user, int found)
{
    // A listed key carries the user's status, a found key its position in the server's answer. The
    // separator's key carries -1 in that place, one below the first hit's 0.
    return found < 0 ? UsersComparator(user->id(), user->status(), user->name(), false)
                     : UsersComparator(user->id(), found, user->name(), true);
}

const UsersComparator& ModelUsers::noKey()
{
    // rowSortKey() returns a reference, so the default key needs an object that outlives the call.
    static const UsersComparator none;
    return none;
}

const UsersComparator& ModelUsers::rowSortKey(int row) const
{
    if (row < 0 || row >= keys_.size())
        return noKey();
    // An unsettled key is rebuilt before it is handed out. The reference points into keys_, so
    // don't hold it across a change to the model.
    freshen(row);
    return keys_.at(row);
}

void ModelUsers::appendKey(const RVUser* user, bool settled)
{
    keys_.append(user ? sortKey(user, -1) : UsersComparator());
    settled_.append(settled);
    // unsettled_ must equal the number of false entries in settled_, because freshen() skips the
    // flags when it is 0.
    if (!settled)
        ++unsettled_;
}

void ModelUsers::renewKey(int row) const
{
    // Const because rowSortKey() reaches it through freshen(); keys_ is mutable for this. The row
    // must be in range.
    const RVUser* user = users_.at(row);
    keys_[row] = user ? sortKey(user, -1) : UsersComparator();
}

void ModelUsers::settleKey(int row)
{
    renewKey(row);
    // Checking the flag first keeps a second update of the same user from lowering the count
    // twice.
    if (!settled_.at(row)) {
        settled_[row] = true;
        --unsettled_;
    }
}

void ModelUsers::freshen(int row) const
{
    if (unsettled_ > 0 && !settled_.at(row))
        renewKey(row);
}

const RVUser* ModelUsers::rowUser(int row, bool* searchRow) const
{
    *searchRow = false;
    return row >= 0 && row < users_.size() ? users_.at(row) : nullptr;
}

bool ModelUsers::filterTextContains(const RVUser* user, QStringView text,
                                    Qt::CaseSensitivity sensitivity)
{
    // Without a user the text counts as empty, and an empty text contains only an empty search.
    if (!user)
        return text.isEmpty();
    // The FilterRole text, put together without a heap allocation unless a
    // name holds a letter and its mark as two characters.
    const QString name = composedText(user->name());
    const QString alias = composedText(user->alias());
    // Up to 160 characters stay on the stack; a longer line moves to the heap and still works.
    QVarLengthArray<QChar, 160> line;
    line.append(name.constData(), name.size());
    line.append(kAliasMark.constData(), kAliasMark.size());
    line.append(alias.constData(), alias.size());
    return QStringView(line.constData(), line.size()).contains(text, sensitivity);
}

QVariant ModelUsers::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() != 0 || index.row() < 0 || index.row() >= users_.size())
        return QVariant();
    return userData(users_.at(index.row()), role, -1);
}

void ModelUsers::reset()
{
    // The timers stop before the rows go, so neither fires for users that are no longer listed.
    runOut_.stop();
    lastSeenTimer_.stop();
    beginResetModel();
    rowOfPeer_.clear();
    users_.clear();
    keys_.clear();
    settled_.clear();
    unsettled_ = 0;
    endResetModel();
}

void ModelUsers::onPeerUpdated(base::RVPeerData* peer, int)
{
    // A null peer means that any user may have changed: every key is renewed, one signal covers
    // all rows and each user is watched afresh.
    if (!peer) {
        for (int row = 0; row < users_.size(); ++row)
            settleKey(row);
        const int count = rowCount();
        if (count > 0)
            emit dataChanged(index(0, 0), index(count - 1, 0), {});
        for (const RVUser* user : std::as_const(users_)) {
            runOut_.watch(user);
            watchLastSeen(user);
        }
        return;
    }
    if (!peer->toUser())
        return;
    const auto found = rowOfPeer_.constFind(peer->peerId());
    if (found == rowOfPeer_.constEnd()) {
        AppLog::instance()->msgv(nullptr, AppLog::Warn, true, LogNormal,
                                 "ModelUsers::onPeerUpdated() user not found");
        return;
    }
    // Settle the key before the signal, or a proxy would sort the row by its old name or status.
    settleKey(*found);
    const QModelIndex at = index(*found, 0);
    emit dataChanged(at, at, {});
    runOut_.watch(peer);
    watchLastSeen(users_.at(*found));
}

void ModelUsers::onUserAdded(RVUser* user)
{
    // A peer id has one row at most; a second announcement of the same user is dropped, which
    // keeps rowOfPeer_ unambiguous.
    if (!user || rowOfPeer_.contains(user->peerId()))
        return;
    const int row = int(users_.size());
    beginInsertRows(QModelIndex(), row, row);
    rowOfPeer_.insert(user->peerId(), row);
    users_.append(user);
    // Left unsettled, as the user's fields may still be blank; the first onPeerUpdated() settles
    // it.
    appendKey(user, false);
    endInsertRows();
    runOut_.watch(user);
    watchLastSeen(user);
}

void ModelUsers::onContextReset()
{
    // A virtual call, so the search model resets its searcher as well.
    reset();
}

ModelUsersSearch::ModelUsersSearch(base::Context* context, QObject* parent)
    : ModelUsers(context, parent),
      searcher_(
          context,
          [this](QList<const RVUser*> users, bool more) { onUsersFound(std::move(users), more); },
          [this] { clearResults(); }, false)
{
}

ModelUsersSearch::~ModelUsersSearch() = default;

int ModelUsersSearch::rowCount(const QModelIndex&) const
{
    const int found = int(foundUsers_.size());
    // The separator exists only along with hits: 10 listed and 3 found users make 14 rows, with
    // the separator at row 10 and the hits at 11 to 13.
    return found == 0 ? listedCount() : listedCount() + found + 1;
}

QVariant ModelUsersSearch::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() != 0 || index.row() < 0 || index.row() >= rowCount())
        return QVariant();
    const int row = index.row();
    const int listed = listedCount();
    if (row < listed)
        return ModelUsers::data(index, role);
    if (row == listed) {
        switch (role) {
            case SortRole:
                return QVariant::fromValue(separatorKey());
            case SearchResultRole:
            case SeparatorRole:
                return true;
            default:
                return QVariant();
        }
    }
    // With 10 listed users, row 12 is hit 12 - 10 - 1 = 1, the second one.
    const int found = row - listed - 1;
    return userData(foundUsers_.at(found), role, found);
}

const RVUser* ModelUsersSearch::rowUser(int row, bool* searchRow) const
{
    const int listed = listedCount();
    if (row < listed)
        return ModelUsers::rowUser(row, searchRow);
    *searchRow = row < rowCount();
    const int found = row - listed - 1;
    return found >= 0 && found < foundUsers_.size() ? foundUsers_.at(found) : nullptr;
}

const UsersComparator& ModelUsersSearch::rowSortKey(int row) const
{
    static const UsersComparator separator = separatorKey();
    const int listed = listedCount();
    if (row < listed)
        return ModelUsers::rowSortKey(row);
    if (row == listed && !foundUsers_.isEmpty())
        return separator;
    const int found = row - listed - 1;
    const bool inRange = found >= 0 && found < foundUsers_.size();
    return inRange && foundUsers_.at(found) ? foundKeys_.at(found) : noKey();
}

Qt::ItemFlags ModelUsersSearch::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags base = ModelUsers::flags(index);
    // The separator can be neither selected nor clicked. Without hits the row after the listed
    // users does not exist, hence the check.
    if (index.isValid() && !foundUsers_.isEmpty() && index.row() == listedCount())
        return base & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return base;
}

bool ModelUsersSearch::canFetchMore(const QModelIndex&) const
{
    return searcher_.hasMore();
}

void ModelUsersSearch::fetchMore(const QModelIndex&)
{
    searcher_.fetch();
}

void ModelUsersSearch::reset()
{
    searcher_.reset();
    ModelUsers::reset();
}

void ModelUsersSearch::search(const QString& text)
{
    searcher_.search(text);
}

void ModelUsersSearch::onPeerUpdated(base::RVPeerData* peer, int flags)
{
    if (!peer) {
        // Found keys are renewed before the base call, because its signal already spans the found
        // rows.
        for (int i = 0; i < foundUsers_.size(); ++i) {
            if (foundUsers_.at(i))
                foundKeys_[i] = sortKey(foundUsers_.at(i), i);
        }
    }
    ModelUsers::onPeerUpdated(peer, flags);
    if (!peer || !peer->toUser())
        return;
    // The listed row of the same user may be filtered out of a view that
    // shows the found one.
    const int first = listedCount() + 1;
    for (int i = 0; i < foundUsers_.size(); ++i) {
        if (foundUsers_.at(i) && foundUsers_.at(i)->peerId() == peer->peerId()) {
            foundKeys_[i] = sortKey(foundUsers_.at(i), i);
            const QModelIndex at = index(first + i, 0);
            emit dataChanged(at, at, {});
        }
    }
}

void ModelUsersSearch::onlineRanOut(qint32 since)
{
    ModelUsers::onlineRanOut(since);
    const int first = listedCount() + 1;
    for (int i = 0; i < foundUsers_.size(); ++i) {
        if (ranOut(foundUsers_.at(i), since)) {
            const QModelIndex at = index(first + i, 0);
            emit dataChanged(at, at, {});
        }
    }
}

void ModelUsersSearch::onUsersFound(QList<const RVUser*> users, bool more)
{
    if (users.isEmpty()) {
        // An empty page is not the end when more is promised. No row is inserted then, so the next
        // page is requested here instead of waiting for a view to ask.
        if (more)
            searcher_.fetch();
        return;
    }
    const int listed = listedCount();
    const int found = int(foundUsers_.size());
    const int count = int(users.size());
    // The first hits bring the separator along, so one row more is inserted. With 10 listed users,
    // 3 hits take rows 10 to 13, and 2 later ones take 14 to 15.
    if (found == 0)
        beginInsertRows(QModelIndex(), listed, listed + count);
    else
        beginInsertRows(QModelIndex(), listed + found + 1, listed + found + count);
    // Positions run on across pages, so later hits sort after earlier ones.
    for (int i = 0; i < count; ++i)
        foundKeys_.append(users.at(i) ? sortKey(users.at(i), found + i) : UsersComparator());
    foundUsers_.append(users);
    endInsertRows();
}

void ModelUsersSearch::clearResults()
{
    beginResetModel();
    foundUsers_.clear();
    foundKeys_.clear();
    endResetModel();
}

namespace {

// Creates and deletes the models on behalf of the base code. They get no QObject parent, so each
// one lives until it is passed to the matching destroy call.
class ContextModelsMaker : public base::ContextModels::Maker {
public:
    ModelUsers* makeUsers(base::Context* context) override
    {
        return new ModelUsers(context, nullptr);
    }
    ModelUsersSearch* makeUsersSearch(base::Context* context) override
    {
        return new ModelUsersSearch(context, nullptr);
    }
    void destroy(ModelUsers* model) override { delete model; }
    void destroy(ModelUsersSearch* model) override { delete model; }
    ModelListedChannels* makeListedChannels(base::Context* context) override
    {
        return new ModelListedChannels(context);
    }
    void destroyListedChannels(ModelListedChannels* model) override { delete model; }
};

}  // namespace

void registerContextModels()
{
    base::ContextModels::setMaker(std::make_shared<ContextModelsMaker>());
}

void unregisterContextModels()
{
    base::ContextModels::setMaker(nullptr);
}

}  // namespace crv
