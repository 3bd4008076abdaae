#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QSharedPointer>

namespace crv {

// A list model over a fixed list of shared records, one row each in the
// given order; the records are shared with whoever made the list.
template <class Record>
class RecordListModel : public QAbstractListModel {
public:
    RecordListModel(const QList<QSharedPointer<Record>>& records, QObject* parent)
        : QAbstractListModel(parent), records_(records)
    {
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(records_.size());
    }

protected:
    // The record of a row of the list; null for any other index.
    const Record* recordAt(const QModelIndex& index) const
    {
        if (!index.isValid() || index.column() != 0 || index.row() < 0 ||
            index.row() >= records_.size())
            return nullptr;
        return records_.at(index.row()).data();
    }

private:
    const QList<QSharedPointer<Record>> records_;
};

}  // namespace crv
