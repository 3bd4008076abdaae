#pragma once

#include "base/context/contextmember.h"
#include "gui/lists/actiondelegate.h"

#include <QAbstractListModel>
#include <QList>

namespace crv {

namespace base {
class RVChatPeer;
namespace anonymous {
class RVAnonymousUser;
}
}  // namespace base

// The anonymous members of one anonymous chat, in the order of its
// participant map; rebuilt when its participants change.
class ModelAnonymousChatParticipants : public QAbstractListModel, public base::ContextMember {
    Q_OBJECT

public:
    enum Role : int {
        AnonymousUserRole = 261,
        NameRole = 264,
        FilterTextRole = 265,
        NotSelfRole = 286,
        AdminRole = 287,
    };

    explicit ModelAnonymousChatParticipants(QObject* parent);

    // Binds to the chat's context; null empties the list.
    void setChat(base::RVChatPeer* chat);
    base::RVChatPeer* chat() const { return chat_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    virtual void onPeerUpdated(base::RVPeerData* peer, int flags) override;

private:
    void reload();

    base::RVChatPeer* chat_ = nullptr;
    QList<base::anonymous::RVAnonymousUser*> members_;
};

namespace gui {

// An anonymous member: avatar, name, optional admin badge and the row action
// on the hovered row.
class AnonymousUserDelegate : public AbstractActionDelegate {
    Q_OBJECT

public:
    AnonymousUserDelegate(bool showAdminBadge, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool hasAction(const QModelIndex& index) const override;
    QRect actionRect(const QStyleOptionViewItem& option) const override;

private:
    bool showAdminBadge_;
};

}  // namespace gui
}  // namespace crv
