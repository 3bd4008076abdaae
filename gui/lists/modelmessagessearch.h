#pragma once

#include "base/context/contextmember.h"
#include "base/context/searchers.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace crv {

namespace base {
class HistoryBaseMessage;
class RVPeerData;
}  // namespace base

// Messages found across the conversations of one scope: a header row, then
// one row per message; no rows at all without results.
class ModelMessagesSearch : public QAbstractListModel,
                            public base::ContextMember,
                            public search::ISearchable {
    Q_OBJECT

public:
    ModelMessagesSearch(base::Context* context, int scope, QObject* parent);
    ~ModelMessagesSearch() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    void search(const QString& text) override;
    bool isHistoriesSubscriber() const override;
    void reset();
    void onContextReset() override;

    void onSearchResults(QList<const base::HistoryBaseMessage*> messages, bool more);
    void onSearchReset();

    search::GlobalMessagesSearcher& searcher() { return searcher_; }

private:
    search::GlobalMessagesSearcher searcher_;
    QList<const base::HistoryBaseMessage*> results_;
};

// Messages found in one conversation: the conversation header, a status row
// once results arrived or the search finished, then one row per message.
class ModelPeerMessagesSearch : public QAbstractListModel,
                                public base::ContextMember,
                                public search::ISearchable {
    Q_OBJECT

public:
    // Item roles of this model.
    enum Role : int {
        HeaderRole = 256,
        StatusRole = 257,
        PeerIdRole = 258,
        PeerRole = 259,
        MessageRole = 260,
        TotalCountRole = 261,
        MessageIdRole = 262,
    };

    ModelPeerMessagesSearch(base::Context* context, QObject* parent);
    ~ModelPeerMessagesSearch() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    void search(const QString& text) override;
    // The found messages and the conversation go with the context's model,
    // which deletes its peers.
    void onContextReset() override;

    void setPeer(const base::RVPeerData* peer);
    const base::RVPeerData* peer() const { return peer_; }
    void reset();

    void onSearchResults(QList<const base::HistoryBaseMessage*> messages, bool more);
    void onSearchReset();

    search::PeerMessagesSearcher& searcher() { return searcher_; }

private:
    void showStatusRow();

    const base::RVPeerData* peer_ = nullptr;
    // The peer the next searcher reset takes over.
    const base::RVPeerData* nextPeer_ = nullptr;
    search::PeerMessagesSearcher searcher_;
    QList<const base::HistoryBaseMessage*> results_;
    bool statusShown_ = false;
};

}  // namespace crv
