#include "gui/accountdialogs/conversationadminsdialog.h"

#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "base/model/rvchat.h"
#include "gui/lists/modelusers.h"
#include "gui/profiles/userslist.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"

namespace crv::gui {
namespace {

constexpr qint32 kCreatorRole = 6;

qint64 rowUserId(const QModelIndex& index)
{
    const QVariant peer = index.data(ModelUsers::PeerIdRole);
    return peer.isValid() ? peer.value<PeerId>().id : 0;
}

}  // namespace

ConversationAdminsDialog::ConversationAdminsDialog(base::RVConversationPeer* conversation)
    : ContextDialog(tr("Administrators"), tr("Save"), tr("Close"), gui::style.dialog),
      conversation_(conversation),
      admins_(conversation, this),
      democracyBox_(new Checkbox(this, tr("All members are admins"), gui::style.fontRegular14,
                                 gui::style.common.checkboxSize)),
      usersList_(new UsersList(&admins_, UsersList::Checkable, this, context()))
{
    usersList_->setEmptyText(tr("no members"));
    connect(usersList_, &UsersList::selectionChanged, this, &Dialog::updateAcceptButton);
    if (isPrivateChat()) {
        democracyBox_->setCheckable(true);
        democracyBox_->setEnabled(conversation_->role() == kCreatorRole);
        democracyBox_->setChecked(chatDemocracy());
        connect(democracyBox_, &AbstractButton::toggled, this,
                &ConversationAdminsDialog::onCheckboxDemocracyToggled);
        usersList_->clearSelection();
        usersList_->setSelectionEnabled(!chatDemocracy());
    }
    democracyBox_->setVisible(isPrivateChat());
}

ConversationAdminsDialog::~ConversationAdminsDialog() = default;

bool ConversationAdminsDialog::isPrivateChat() const
{
    return conversation_ && conversation_->isChat() && !conversation_->isPublic();
}

bool ConversationAdminsDialog::chatDemocracy() const
{
    const base::RVChat* chat = conversation_ ? conversation_->toChat() : nullptr;
    return chat && chat->isDemocracy();
}

void ConversationAdminsDialog::onCheckboxDemocracyToggled(bool checked)
{
    usersList_->clearSelection();
    for (int row = 0; row < admins_.rowCount(); ++row) {
        const QModelIndex index = admins_.index(row, 0);
        const qint64 id = rowUserId(index);
        if (conversation_->participantRole(id) == kCreatorRole)
            continue;
        const bool admin = index.data(ModelUsers::CheckedRole).toBool();
        if (admin == checked)
            usersList_->select(id);
    }
    usersList_->update();
    usersList_->listView()->viewport()->update();
    usersList_->setSelectionEnabled(!checked);
    updateAcceptButton();
}

void ConversationAdminsDialog::prepare()
{
    // A channel's staff changes reach the model only with its full
    // information, so the rows would keep the roles of the last fetch.
    base::Context* own = context();
    if (own && conversation_ && conversation_->isChannel())
        own->apiWrapper()->requestFullConversationInfo(conversation_);
}

bool ConversationAdminsDialog::canAccept()
{
    if (!usersList_->selection().isEmpty())
        return true;
    return isPrivateChat() && democracyBox_->isChecked() != chatDemocracy();
}

bool ConversationAdminsDialog::onAccept()
{
    base::Context* own = context();
    if (!own || !conversation_)
        return true;
    base::ApiWrapper* api = own->apiWrapper();
    QSet<qint64> grant;
    QSet<qint64> revoke;
    const QSet<qint64>& selection = usersList_->selection();
    if (isPrivateChat() && democracyBox_->isChecked() != chatDemocracy()) {
        api->editChatDemocracy(conversation_->toChat(), democracyBox_->isChecked());
        if (!democracyBox_->isChecked()) {
            // The rows that show a check mark: the administrator flag
            // differs from the row's membership in the selection.
            for (int row = 0; row < admins_.rowCount(); ++row) {
                const QModelIndex index = admins_.index(row, 0);
                const qint64 id = rowUserId(index);
                if (conversation_->participantRole(id) == kCreatorRole)
                    continue;
                if (index.data(ModelUsers::CheckedRole).toBool() != selection.contains(id))
                    grant.insert(id);
            }
        }
    } else {
        for (const qint64 id : selection) {
            if (conversation_->participantRole(id) == kCreatorRole)
                continue;
            if (conversation_->isParticipantAdmin(id))
                revoke.insert(id);
            else
                grant.insert(id);
        }
    }
    if (!grant.isEmpty())
        api->editConversationAdmins(conversation_, grant, true);
    if (!revoke.isEmpty())
        api->editConversationAdmins(conversation_, revoke, false);
    return true;
}

int ConversationAdminsDialog::listTop() const
{
    return isPrivateChat() ? democracyBox_->sizeHint().height() + gui::style.px16 : 0;
}

void ConversationAdminsDialog::onContextReset()
{
    conversation_ = nullptr;
    close();
}

int ConversationAdminsDialog::contentHeight()
{
    return listTop() + usersList_->heightForRows(6);
}

void ConversationAdminsDialog::layoutContent()
{
    if (isPrivateChat()) {
        democracyBox_->resize(democracyBox_->sizeHint());
        democracyBox_->move(0, 0);
    }
    const int top = listTop();
    usersList_->setGeometry(0, top, width(), height() - top);
}

}  // namespace crv::gui
