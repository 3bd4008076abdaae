#pragma once

#include "base/context/contextmember.h"
#include "base/context/searchers.h"
#include "base/values/peerid.h"
#include "gui/lists/modeldialogs.h"
#include "gui/lists/userscomparator.h"

#include <QAbstractListModel>
#include <QList>
#include <QMap>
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
    // The SortRole value of a row, without going through the item data.
    virtual UsersComparator rowSortKey(int row) const;
    // Whether the text of FilterRole contains `text`.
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

private:
    // Starts the last-seen timer when the user shows a last-seen text.
    void watchLastSeen(const base::RVUser* user);
    void onLastSeenTimer();

    QMap<PeerId, int> rowOfPeer_;
    QList<const base::RVUser*> users_;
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
    UsersComparator rowSortKey(int row) const override;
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
};

// Registers the maker of the context's shared list models.
void registerContextModels();
void unregisterContextModels();

}  // namespace crv
