/*
 * Shows one conversation list through a ModelDialogs that the proxy creates and owns, dropping
 * unlisted histories and ordering the rest. Both the filter and the comparison fetch histories
 * straight from that model by row, and both depend on the pick mode, so a change of mode has to
 * redo the two together.
 */
#include "gui/lists/modeldialogsproxy.h"

#include "base/history/history.h"
#include "base/model/peerdata.h"
#include "gui/lists/modeldialogs.h"

namespace crv {

ModelDialogsProxy::ModelDialogsProxy(base::Context* context, int listIndex, QObject* parent)
    : QSortFilterProxyModel(parent), model_(new ModelDialogs(context, listIndex))
{
    setSourceModel(model_);
    setDynamicSortFilter(true);
    setSortRole(ComparatorRole);
    // Qt sorts nothing, dynamically or not, until a sort column is chosen, so this call is what
    // turns the ordering on.
    sort(0, Qt::AscendingOrder);
}

ModelDialogsProxy::~ModelDialogsProxy()
{
    delete model_;
}

void ModelDialogsProxy::setMode(bool pickMode)
{
    pickMode_ = pickMode;
    invalidate();
}

QModelIndex ModelDialogsProxy::sourceIndexAt(int row) const
{
    return model_->index(row, 0);
}

namespace {

// The owned model's history of an index; rows are read directly rather than
// through their role values, which would make a QVariant per comparison.
const base::History* historyOf(const ModelDialogs* model, const QModelIndex& index)
{
    if (index.model() != model || index.column() != 0)
        return nullptr;
    const base::History* history = model->historyAt(index.row());
    // A history without a peer counts as none, which lets the callers use peer() unchecked.
    return history && history->peer() ? history : nullptr;
}

bool isBookmarks(const base::History* history)
{
    return history && history->peer()->type() == base::RVPeerData::BookmarksType;
}

}  // namespace

bool ModelDialogsProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const base::History* history = historyOf(model_, model_->index(sourceRow, 0, sourceParent));
    if (!history)
        return false;
    if (history->isLoaded())
        return true;
    // Pick mode lets in the bookmarks conversation even while its history is not loaded.
    return pickMode_ && isBookmarks(history);
}

bool ModelDialogsProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const base::History* a = historyOf(model_, left);
    const base::History* b = historyOf(model_, right);
    if (pickMode_) {
        if (isBookmarks(a))
            return true;
        if (isBookmarks(b))
            return false;
    }
    if (a && b)
        return model_->rowLess(left.row(), right.row());
    // A side without a usable history gets a default key, as rowComparator() needs a history with
    // a peer.
    const DialogsComparator first = a ? model_->rowComparator(left.row()) : DialogsComparator();
    const DialogsComparator second = b ? model_->rowComparator(right.row()) : DialogsComparator();
    return first < second;
}

}  // namespace crv
