/*
 * Lists the anonymous members of a chat as model rows and paints them. setChat() takes over the
 * chat's context and calls reload(), which copies the member pointers out of the participant list;
 * a participants update for the same chat runs reload() again. The delegate gets the member, the
 * admin mark and the right to an action through the model's roles, then reads name and avatar from
 * the member itself.
 */
#include "gui/lists/anonymousparticipants.h"

#include "base/model/anonymoususer.h"
#include "base/model/participants.h"
#include "base/model/rvchat.h"
#include "gui/lists/rowpainting.h"
#include "gui/lists/userdelegate.h"
#include "gui/painting/painting.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/rvpixmap.h"
#include "gui/theme/style.h"

#include <QPainter>
#include <QStyleOptionViewItem>

namespace crv {

using base::anonymous::RVAnonymousUser;

namespace {

constexpr int kUpdateParticipants = 0x800;

}  // namespace

ModelAnonymousChatParticipants::ModelAnonymousChatParticipants(QObject* parent)
    : QAbstractListModel(parent), base::ContextMember(nullptr)
{
}

void ModelAnonymousChatParticipants::setChat(base::RVChatPeer* chat)
{
    chat_ = chat;
    // A null chat drops the context too, and the reload then leaves the list empty.
    setContext(chat ? chat->context() : nullptr);
    reload();
}

void ModelAnonymousChatParticipants::reload()
{
    // The reset invalidates the persistent indexes held on this model, so views start afresh after
    // each reload.
    beginResetModel();
    members_.clear();
    if (chat_) {
        // Null entries and other kinds of participant are skipped, so a row is not a position in
        // participants(): with an anonymous, a plain and an anonymous one, row 1 is the third.
        for (const QSharedPointer<base::RVChatParticipant>& entry : chat_->participants()) {
            if (base::RVChatParticipantAnonymousUser* anonymous =
                    entry ? entry->toAnonymousUser() : nullptr)
                members_.append(anonymous->anonymousUser());
        }
    }
    endResetModel();
}

void ModelAnonymousChatParticipants::onPeerUpdated(base::RVPeerData* peer, int flags)
{
    // The flags are a bit mask: 0x801 passes, 0x400 does not. Testing chat_ first keeps a null
    // peer from matching an unset chat.
    if (chat_ && peer == chat_ && (flags & kUpdateParticipants))
        reload();
}

int ModelAnonymousChatParticipants::rowCount(const QModelIndex&) const
{
    return int(members_.size());
}

QVariant ModelAnonymousChatParticipants::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() != 0 || index.row() < 0 ||
        index.row() >= members_.size())
        return QVariant();
    RVAnonymousUser* member = members_.at(index.row());
    // A null member keeps its row but answers no role.
    if (!member)
        return QVariant();
    switch (role) {
        case AnonymousUserRole:
            // Wrapped as void*, so a reader has to ask for value<void*>() and cast back, as the
            // delegate's paint() does.
            return QVariant::fromValue(static_cast<void*>(member));
        case NameRole:
        case FilterTextRole:
            return member->name();
        case NotSelfRole:
            return !member->isSelf();
        case AdminRole:
            // Asked of the chat on each call, not stored at reload.
            return chat_ && chat_->isParticipantAdmin(member->id());
        default:
            return QVariant();
    }
}

namespace gui {

AnonymousUserDelegate::AnonymousUserDelegate(bool showAdminBadge, QObject* parent)
    : AbstractActionDelegate(parent, true), showAdminBadge_(showAdminBadge)
{
}

QSize AnonymousUserDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(-1, style.userList.rowHeight);
}

bool AnonymousUserDelegate::hasAction(const QModelIndex& index) const
{
    // A row without data gives an invalid variant, which reads as false and so has no action.
    return index.data(ModelAnonymousChatParticipants::NotSelfRole).toBool();
}

QRect AnonymousUserDelegate::actionRect(const QStyleOptionViewItem& option) const
{
    // Both the hit test and the drawing use this rectangle, so the clickable area stays on the
    // text.
    return userRowActionRect(option.rect, actionTextRect());
}

void AnonymousUserDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    auto* member = static_cast<RVAnonymousUser*>(
        index.data(ModelAnonymousChatParticipants::AnonymousUserRole).value<void*>());
    if (!member)
        return;
    QPainter& p = *painter;
    const QRect& row = option.rect;
    const UserRowGeometry g(row);

    const RVPixmap* badge =
        showAdminBadge_ && index.data(ModelAnonymousChatParticipants::AdminRole).toBool()
            ? loadedPixmap(icons::kBadgeAdmin)
            : nullptr;

    // Filled before the avatar, name and action, which it would otherwise cover.
    if (option.state & QStyle::State_MouseOver)
        p.fillRect(g.background, static_cast<const QBrush&>(style.userListHighlight));
    paintAvatar(p, member->avatarProvider(), g.avatar, style.fontBold16, 0, 0);

    paintUserName(p, g, member->name(), badge);
    paintAction(painter, option, index);
}

}  // namespace gui
}  // namespace crv
