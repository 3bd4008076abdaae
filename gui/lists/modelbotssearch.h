#pragma once

#include "base/context/contextmember.h"
#include "base/context/searchers.h"

#include <QAbstractListModel>
#include <QList>

namespace crv {

namespace base {
class RVUser;
}

// The bots a server-side bot search finds, in the order of the answers.
class ModelBotsSearch : public QAbstractListModel,
                        public base::ContextMember,
                        public search::ISearchable {
    Q_OBJECT

public:
    ModelBotsSearch(base::Context* context, QObject* parent);
    ~ModelBotsSearch() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    void search(const QString& text) override;
    // The found bots go with the context's model, which deletes its users.
    void onContextReset() override;

    void onSearchResults(QList<const base::RVUser*> bots, bool more);
    void onSearchReset();

    search::BotsSearcher& searcher() { return searcher_; }

private:
    search::BotsSearcher searcher_;
    QList<const base::RVUser*> bots_;
};

}  // namespace crv
