#include "gui/profiles/userslist.h"

#include "base/context/context.h"
#include "base/context/contextmodels.h"
#include "base/model/rvuser.h"
#include "gui/lists/modelusers.h"
#include "gui/lists/userdelegate.h"
#include "gui/theme/style.h"

namespace crv::gui {
namespace {

search::ISearchable* usersSearchOf(base::Context* context)
{
    base::ContextModels* models = context ? context->models() : nullptr;
    ModelUsersSearch* search = models ? models->usersSearch() : nullptr;
    return search;
}

}  // namespace

UsersList::UsersList(QAbstractItemModel* model, int mode, QWidget* parent, base::Context* context)
    : SearchableList(usersSearchOf(context), gui::style.userList.rowHeight, parent),
      mode_(mode),
      selectionEnabled_((mode & Checkable) != 0),
      delegate_(new UserDelegate((mode & Checkable) != 0, (mode & Marks) != 0, listView()))
{
    delegate_->setToggledIds(&selection_);
    connect(delegate_, &UserDelegate::actionClicked, this, [this](const QModelIndex& index) {
        actionRow_ = index;
        emit actionClicked(index);
    });
    setModel(model);
    setItemDelegate(delegate_);
    setSearchVisible((mode & Searchable) != 0);
    setEmptyText(tr("No users found"));
}

UsersList::~UsersList()
{
    delegate_->setToggledIds(nullptr);
}

void UsersList::setAction(const RowAction& action)
{
    delegate_->setAction(action);
}

void UsersList::select(qint64 id)
{
    selection_.insert(id);
}

void UsersList::deselect(qint64 id)
{
    selection_.remove(id);
}

void UsersList::clearSelection()
{
    selection_.clear();
    updateList();
    emit selectionChanged();
}

void UsersList::onItemClicked(QModelIndex index)
{
    const bool onAction = actionRow_.isValid() && QModelIndex(actionRow_) == index;
    actionRow_ = QPersistentModelIndex();
    if (!underMouse() || !index.isValid() || !index.model() || onAction)
        return;
    if (mode_ & Checkable) {
        if (!selectionEnabled_ || !(index.flags() & Qt::ItemIsSelectable))
            return;
        const qint64 id = index.data(ModelUsers::UserIdRole).toLongLong();
        if (!selection_.remove(id))
            selection_.insert(id);
        emit selectionChanged();
        updateList();
        return;
    }
    const auto* user =
        static_cast<const base::RVUser*>(index.data(ModelUsers::UserPointerRole).value<void*>());
    if (user)
        emit peerClicked(user->peerId());
}

}  // namespace crv::gui
