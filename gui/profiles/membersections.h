#pragma once

#include "base/context/contextmember.h"
#include "base/values/peerid.h"
#include "gui/profiles/basesection.h"

#include <QModelIndex>

class QSortFilterProxyModel;

namespace crv {
class ModelAnonymousChatParticipants;
class ModelConversationMembers;
}  // namespace crv

namespace crv::base {
class RVConversationPeer;
namespace anonymous {
class RVAnonymousChat;
}
}  // namespace crv::base

namespace crv::gui {

class AnonymousUserDelegate;
class ListView;
class UsersList;

// The members of a group under a "Members" title. Members who may remove
// others get "Remove" on the rows; a click on a member opens its profile.
class ChatMembersSection : public PeerSection, public base::ContextMember {
    Q_OBJECT

public:
    ChatMembersSection(QWidget* parent, base::Context* context);
    ~ChatMembersSection() override;

    void setChat(base::RVConversationPeer* chat);
    base::RVConversationPeer* chat() const { return chat_; }
    ModelConversationMembers* membersModel() const { return members_; }
    UsersList* usersList() const { return list_; }

    bool isEmpty() const override;
    QSize layoutSection(int width, int contentLeft, int top) override;

public slots:
    void onUserRemoveClicked(QModelIndex index);
    void onUserClicked(PeerId pid);
    // The confirmation of the sending box: removes the user it carries.
    void deleteMember();

protected:
    void onPeerChanged(base::RVPeerData* peer) override;

private:
    base::RVConversationPeer* chat_ = nullptr;
    ModelConversationMembers* members_;
    UsersList* list_;
};

// The members of an anonymous group, by name. Admins get "Remove" on the
// rows of the others.
class AnonymousChatMembersSection : public PeerSection, public base::ContextMember {
    Q_OBJECT

public:
    AnonymousChatMembersSection(QWidget* parent, base::Context* context);
    ~AnonymousChatMembersSection() override;

    void setChat(base::anonymous::RVAnonymousChat* chat);
    base::anonymous::RVAnonymousChat* chat() const { return chat_; }
    ModelAnonymousChatParticipants* participantsModel() const { return participants_; }
    QSortFilterProxyModel* proxy() const { return proxy_; }
    ListView* listView() const { return list_; }
    AnonymousUserDelegate* delegate() const { return delegate_; }

    bool isEmpty() const override;
    QSize layoutSection(int width, int contentLeft, int top) override;

public slots:
    void onUserClicked(QModelIndex index);
    void onUserRemoveClicked(QModelIndex index);

protected:
    void onPeerChanged(base::RVPeerData* peer) override;

private:
    base::anonymous::RVAnonymousChat* chat_ = nullptr;
    ModelAnonymousChatParticipants* participants_;
    QSortFilterProxyModel* proxy_;
    ListView* list_;
    AnonymousUserDelegate* delegate_;
};

}  // namespace crv::gui
