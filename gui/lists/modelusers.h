#pragma once

#include "base/context/contextmember.h"
#include "base/context/searchers.h"
#include "base/values/peerid.h"
#include "gui/lists/modeldialogs.h"
#include "gui/lists/userscomparator.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimer>

namespace crv {

namespace base {
class RVUser;
}

// One row per user the context's model knows, in the order they became
// known (by ascending id at construction); rows are only appended.
class ModelUsers : public QAbstractListModel, public base::ContextMember {
    Q_OBJECT

public:
    // Item roles of the users models.
    enum Role : int {
        PeerIdRole = 256,
        UserPointerRole = 259,
        CheckedRole = 262,
        SortRole = 264,
        FilterRole = 265,
        SearchResultRole = 274,
        SeparatorRole = 278,
        HasActionRole = 286,
        UserIdRole = 287,
        AliasRole = 288,
    };

    ModelUsers(base::Context* context, QObject* parent);
    ~ModelUsers() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The user of a row (null for none) and whether the row is in the
    // server search section, without going through the item data.
    virtual const base::RVUser* rowUser(int row, bool* searchRow) const;
    // The sort key of a row, as kept since its user last changed; the
    // default key for a row out of range.
    virtual const UsersComparator& rowSortKey(int row) const;
    // Whether the text of FilterRole contains `text` (in composed form).
    static bool filterTextContains(const base::RVUser* user, QStringView text,
                                   Qt::CaseSensitivity sensitivity);

    virtual void reset();
    void onPeerUpdated(base::RVPeerData* peer, int flags) override;
    void onUserAdded(base::RVUser* user) override;
    void onContextReset() override;
    const OnlineRunOut& onlineRunOut() const { return runOut_; }
    // Runs while a listed user shows a last-seen text, which ages with the
    // clock: each timeout draws every row again.
    const QTimer& lastSeenTimer() const { return lastSeenTimer_; }

protected:
    int listedCount() const { return int(users_.size()); }
    // Draws the rows again whose user's online time ran out since `since`.
    virtual void onlineRanOut(qint32 since);
    // The user was online until `since` or later and no longer is.
    static bool ranOut(const base::RVUser* user, qint32 since);
    OnlineRunOut runOut_;
    // The roles of a user row; `found` is its position in the server
    // section, -1 for a listed row.
    static QVariant userData(const base::RVUser* user, int role, int found);
    static UsersComparator sortKey(const base::RVUser* user, int found);
    static UsersComparator separatorKey() { return UsersComparator(0, -1, QString(), true); }
    static const UsersComparator& noKey();

private:
    void appendKey(const base::RVUser* user, bool settled);
    void renewKey(int row) const;
    // Keeps the row's key from now on, until the user's next change.
    void settleKey(int row);
    // Builds the key of a row again while it is not settled.
    void freshen(int row) const;
    // Starts the last-seen timer when the user shows a last-seen text.
    void watchLastSeen(const base::RVUser* user);
    void onLastSeenTimer();

    QHash<PeerId, int> rowOfPeer_;
    QList<const base::RVUser*> users_;
    // The sort key of each row: the name is put together once per change of
    // the user, not at each comparison. The context's model announces a new
    // user before it fills in its fields, so a new row's key is built at
    // each use until the first change of its user settles it.
    mutable QList<UsersComparator> keys_;
    QList<bool> settled_;
    int unsettled_ = 0;
    QTimer lastSeenTimer_;
};

// The listed users, then, once the server search found some, a separator
// row and the found users in the server's order.
class ModelUsersSearch : public ModelUsers, public search::ISearchable {
    Q_OBJECT

public:
    ModelUsersSearch(base::Context* context, QObject* parent);
    ~ModelUsersSearch() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    const base::RVUser* rowUser(int row, bool* searchRow) const override;
    const UsersComparator& rowSortKey(int row) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    void reset() override;
    void search(const QString& text) override;
    // Also draws the found rows of the user again.
    void onPeerUpdated(base::RVPeerData* peer, int flags) override;

    void onUsersFound(QList<const base::RVUser*> users, bool more);
    void clearResults();

    search::UsersSearcher& searcher() { return searcher_; }

protected:
    void onlineRanOut(qint32 since) override;

private:
    search::UsersSearcher searcher_;
    QList<const base::RVUser*> foundUsers_;
    // The sort keys of the found rows, in the same order.
    QList<UsersComparator> foundKeys_;
};

// Registers the maker of the context's shared list models.
void registerContextModels();
void unregisterContextModels();

}  // namespace crv
