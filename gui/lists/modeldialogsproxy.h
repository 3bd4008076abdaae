#pragma once

#include <QSortFilterProxyModel>

namespace crv {

namespace base {
class Context;
}
class ModelDialogs;

// What a chat list shows: the listed histories of one conversation list,
// most recently active first. In pick mode the bookmarks conversation is
// shown too, on top.
class ModelDialogsProxy : public QSortFilterProxyModel {
public:
    ModelDialogsProxy(base::Context* context, int listIndex, QObject* parent);
    ~ModelDialogsProxy() override;

    void setMode(bool pickMode);
    bool pickMode() const { return pickMode_; }
    // The source index of a history's list row.
    QModelIndex sourceIndexAt(int row) const;
    ModelDialogs* dialogs() const { return model_; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    bool pickMode_ = false;
    ModelDialogs* model_;
};

}  // namespace crv
