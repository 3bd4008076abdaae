#pragma once

// The cost of re-placing one changed row in a bare QSortFilterProxyModel with
// dynamic sorting over plain integer rows: what the proxy's own handling of a
// changed row costs, whatever the rows hold, for the list benchmarks to print
// beside their own re-place figures.

#include "tests/tl/core/benchutil.h"

#include <QAbstractListModel>
#include <QSortFilterProxyModel>

#include <cstdio>
#include <utility>
#include <vector>

namespace bench {

// Plain integer keys, one row each, for the bare proxy.
class KeysModel : public QAbstractListModel {
public:
    explicit KeysModel(std::vector<int> keys) : keys_(std::move(keys)) {}
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : int(keys_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(keys_.at(size_t(index.row()))) : QVariant();
    }
    int key(int row) const { return keys_.at(size_t(row)); }
    void setKey(int row, int key)
    {
        keys_.at(size_t(row)) = key;
        const QModelIndex at = index(row, 0);
        emit dataChanged(at, at, {});
    }

private:
    std::vector<int> keys_;
};

// Compares the keys directly, as the chat list proxy compares its rows.
class KeysProxy : public QSortFilterProxyModel {
public:
    explicit KeysProxy(KeysModel* model) : model_(model)
    {
        setSourceModel(model);
        setDynamicSortFilter(true);
        sort(0, Qt::AscendingOrder);
    }

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override
    {
        return model_->key(left.row()) > model_->key(right.row());
    }

private:
    KeysModel* model_;
};

// Gives one row at a time a key above all others, `reps` times, each timed
// against the baseline.
template <class Baseline>
Result bareReplace(std::vector<int> keys, int reps, Baseline&& baseline)
{
    const int rows = int(keys.size());
    KeysModel model(std::move(keys));
    KeysProxy proxy(&model);
    int highest = 0;
    for (int row = 0; row < rows; ++row)
        highest = std::max(highest, model.key(row));
    int turn = 0;
    const Result result = compare(
        reps,
        [&] {
            const int row = turn++ * 997 % rows;
            const int key = ++highest;
            return timed([&] { model.setKey(row, key); });
        },
        std::forward<Baseline>(baseline));
    keep(proxy);
    return result;
}

inline void printBareReplace(const Result& r)
{
    std::printf(
        "(context) re-placing one row of a bare sort proxy over the same number of "
        "integer rows vs full sort: subject %.1f us, baseline %.1f us, ratio %.3g\n",
        r.subjectNs / 1000.0, r.baselineNs / 1000.0, r.ratio());
}

}  // namespace bench
