/*
 * Lists the bots a search finds by passing queries to the searcher and appending each page it
 * hands back. A view scrolling to the end goes through canFetchMore() and fetchMore() to the
 * searcher, whose answer arrives in onSearchResults(). The list is emptied only in
 * onSearchReset(), the searcher's other callback.
 */
#include "gui/lists/modelbotssearch.h"

#include "base/model/rvuser.h"

namespace crv {

using base::RVUser;

// Both callbacks use bots_, which is declared after searcher_, so they may run only once
// construction is over.
ModelBotsSearch::ModelBotsSearch(base::Context* context, QObject* parent)
    : QAbstractListModel(parent),
      base::ContextMember(context),
      searcher_(
          context,
          [this](QList<const RVUser*> bots, bool more) { onSearchResults(std::move(bots), more); },
          [this] { onSearchReset(); }, false)
{
}

ModelBotsSearch::~ModelBotsSearch() = default;

int ModelBotsSearch::rowCount(const QModelIndex&) const
{
    return int(bots_.size());
}

QVariant ModelBotsSearch::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() != 0 || index.row() < 0 || index.row() >= bots_.size())
        return QVariant();
    const RVUser* bot = bots_.at(index.row());
    switch (role) {
        case 256:
            return QVariant::fromValue(bot->peerId());
        case 259:
            // Stored as RVUser*, so a reader must cast the void* back to that type.
            return QVariant::fromValue(static_cast<void*>(const_cast<RVUser*>(bot)));
        case 277:
            return true;
        case 281:
            return false;
        default:
            return QVariant();
    }
}

bool ModelBotsSearch::canFetchMore(const QModelIndex&) const
{
    return searcher_.hasMore();
}

void ModelBotsSearch::fetchMore(const QModelIndex&)
{
    if (searcher_.hasMore())
        searcher_.fetch();
}

void ModelBotsSearch::search(const QString& text)
{
    searcher_.search(text);
}

void ModelBotsSearch::onContextReset()
{
    searcher_.reset();
}

void ModelBotsSearch::onSearchResults(QList<const RVUser*> bots, bool more)
{
    // An empty page inserts no row that could prompt the view, so the next page is requested here.
    if (bots.isEmpty()) {
        if (more)
            searcher_.fetch();
        return;
    }
    const int first = int(bots_.size());
    // The last row is inclusive: 20 bots and a page of 10 insert rows 20 to 29.
    beginInsertRows(QModelIndex(), first, first + int(bots.size()) - 1);
    bots_.append(bots);
    endInsertRows();
}

void ModelBotsSearch::onSearchReset()
{
    beginResetModel();
    bots_.clear();
    endResetModel();
}

}  // namespace crv
