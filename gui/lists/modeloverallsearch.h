#pragma once

#include "base/context/contextmember.h"
#include "base/context/searchers.h"
#include "gui/lists/modeldialogs.h"

#include <QAbstractListModel>
#include <QList>
#include <QSharedPointer>
#include <QSortFilterProxyModel>
#include <QString>

#include <array>

namespace crv {

namespace base {
class HistoryBaseMessage;
class RVBusinessCard;
class RVUser;
}  // namespace base

// The chat list's histories (list 0) followed by four server result
// sections: people, messages, business cards and bots. A section shows at
// most three results under a header row, and a "See more.." row when the
// server has more.
class ModelOverallSearch : public QAbstractListModel,
                           public base::ContextMember,
                           public search::ISearchable {
    Q_OBJECT

public:
    enum Section { NoSection = 0, People = 1, Messages = 2, Businesses = 3, Bots = 4 };
    static constexpr int kSectionLimit = 3;

    explicit ModelOverallSearch(base::Context* context);
    ~ModelOverallSearch() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void fetchMore(const QModelIndex& parent) override;
    bool canFetchMore(const QModelIndex& parent) const override;

    void search(const QString& text) override;
    bool isHistoriesSubscriber() const override;
    void onContextReset() override;
    void onHistoryCreated(const base::History* history) override;
    void onPeerUpdated(base::RVPeerData* peer, int flags) override;

    void onUsersFound(QList<const base::RVUser*> users, bool more);
    void onMessagesFound(QList<const base::HistoryBaseMessage*> messages, bool more);
    void onBusinessCardsFound(QList<QSharedPointer<base::RVBusinessCard>> cards, bool more);
    void onBotsFound(QList<const base::RVUser*> bots, bool more);
    void clearResults();
    void reset();

    int historyCount() const { return int(histories_.size()); }
    const base::History* historyAt(int row) const;
    // The section a row lies in (NoSection for history rows and rows out of
    // range).
    Section sectionOf(int row) const;
    // Whether a history stands as a row for the query: listed, or a
    // contact's, and its name (or " @" and alias) contains the query.
    static bool showsHistory(const base::History* history, const QString& query);
    // The header or the "See more.." row of a section.
    bool isSectionFrame(int row) const;
    // A section still shows a result: for people and bots one whose chat
    // is not already listed.
    bool showsResults(Section section) const;

    search::UsersSearcher& usersSearcher() { return users_; }
    search::GlobalMessagesSearcher& messagesSearcher() { return messages_; }
    search::BusinessesSearcher& businessesSearcher() { return businesses_; }
    search::BotsSearcher& botsSearcher() { return bots_; }
    const OnlineRunOut& onlineRunOut() const { return runOut_; }

private:
    struct Place {
        Section section = NoSection;
        int offset = 0;  // 0 header, 1..count results, count + 1 "See more.."
    };

    int count(int section) const;
    int sectionRows(int section) const;
    int sectionStart(int section) const;
    Place placeOf(int row) const;
    search::AbstractSearcher* searcher(int section);
    const search::AbstractSearcher* searcher(int section) const;
    // The results of the people or the bots section.
    const QList<const base::RVUser*>& foundUsers(int section) const;
    // Takes up to the free places of a section; `append` adds the first n.
    template <typename Append>
    void addResults(int section, int available, bool more, Append append);
    QVariant sectionData(const Place& place, int role) const;
    QVariant userData(const base::RVUser* user, int position, int group, int role) const;
    // The person's own history already stands as a row for the query.
    bool shownAsHistory(const base::RVUser* user) const;
    bool listedAsChat(const base::RVUser* user) const;
    // Every row of a section is to be filtered again.
    void sectionChanged(int section);
    // Draws the history rows again whose user's online time ran out since
    // `since`.
    void onlineRanOut(qint32 since);

    QList<const base::History*> histories_;
    QString query_;
    search::UsersSearcher users_;
    QList<const base::RVUser*> people_;
    search::GlobalMessagesSearcher messages_;
    QList<const base::HistoryBaseMessage*> foundMessages_;
    search::BusinessesSearcher businesses_;
    QList<QSharedPointer<base::RVBusinessCard>> cards_;
    search::BotsSearcher bots_;
    QList<const base::RVUser*> foundBots_;
    // Per section (index 1 to 4): the "See more.." row, decided when the
    // section filled up.
    std::array<bool, 5> seeMore_{};
    OnlineRunOut runOut_;
};

// The global search as shown: matching histories first, then the sections.
class ModelOverallSearchProxy : public QSortFilterProxyModel {
public:
    ModelOverallSearchProxy(base::Context* context, QObject* parent);
    ~ModelOverallSearchProxy() override;

    void setQuery(const QString& query);
    QString query() const { return query_; }
    ModelOverallSearch* searchModel() const { return model_; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    ModelOverallSearch* model_;
    QString query_;
};

}  // namespace crv
