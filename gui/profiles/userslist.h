#pragma once

#include "base/values/peerid.h"
#include "gui/lists/actiondelegate.h"
#include "gui/widgets/searchablelist.h"

#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QSet>
#include <QtGlobal>

class QAbstractItemModel;

namespace crv::base {
class Context;
}

namespace crv::gui {

class UserDelegate;

// A searchable list of users. A click reports the row's peer or, in
// check-box mode, toggles the row's id in the selection the owner reads.
// Rows may carry an action, reported apart from row clicks.
class UsersList : public SearchableList {
    Q_OBJECT

public:
    enum Mode : int {
        Searchable = 1,  // the search field is shown
        Marks = 2,       // member marks in the rows
        Checkable = 4,   // a click toggles the selection
    };

    // The model may be null and set later. Queries go to the context's
    // server-side user search; without a context to nothing.
    UsersList(QAbstractItemModel* model, int mode, QWidget* parent, base::Context* context);
    ~UsersList() override;

    int mode() const { return mode_; }
    UserDelegate* delegate() const { return delegate_; }

    void setAction(const RowAction& action);
    // Neither emits nor repaints.
    void select(qint64 id);
    void deselect(qint64 id);
    // Repaints, then emits selectionChanged().
    void clearSelection();
    // The check boxes stay drawn; only click toggling stops.
    void setSelectionEnabled(bool enabled) { selectionEnabled_ = enabled; }
    bool isSelectionEnabled() const { return selectionEnabled_; }
    const QSet<qint64>& selection() const { return selection_; }

signals:
    void selectionChanged();
    void actionClicked(QModelIndex index);
    void peerClicked(PeerId peer);

public slots:
    void onItemClicked(QModelIndex index) override;

private:
    int mode_;
    bool selectionEnabled_;
    UserDelegate* delegate_;
    QSet<qint64> selection_;
    // The row whose action the delegate has just reported; its row click
    // follows and is dropped.
    QPersistentModelIndex actionRow_;
};

}  // namespace crv::gui
