/*
 * Declares the contents of the profile panel, one ProfileContent subclass per kind of peer, and a
 * factory for link dialogs. ProfileView creates the subclass that matches the peer's type and
 * drives it through the ProfileContent interface. The subclasses keep a typed pointer to the peer
 * next to the generic one in the base, and they override the hooks that set the peer, react to
 * updates and fill the menu.
 */
#pragma once

#include "gui/profiles/panel/profilecontent.h"

namespace crv::base {
class RVBookmarks;
class RVChannel;
class RVChat;
class RVExternalUser;
class RVUser;
namespace anonymous {
class RVAnonymousChat;
}
}  // namespace crv::base

namespace crv::gui {

class AnonymousChatInfoSection;
class AnonymousChatMembersSection;
class ChannelInfoSection;
class ChatInfoSection;
class ChatMembersSection;
class UserInfoSection;

class UserProfileContent : public ProfileContent {
    Q_OBJECT

public:
    explicit UserProfileContent(ProfileView* view);
    ~UserProfileContent() override;

    void requestFullInfo() override;
    UserInfoSection* userInfoSection() const { return userInfoSection_; }
    PeerButtonsSection* businessSection() const { return businessSection_; }

public slots:
    // Both slots run after a confirmation from the actions menu and check the context and the user
    // again themselves.
    void onShareYourInfoConfirmed();
    void onDeleteContactConfirmed();

protected:
    void setConcretePeer(base::RVPeerData* peer) override;
    void concretePeerUpdated(UpdatesFlags flags) override;
    void fillActionsMenu(ContextMenu* menu) override;

private:
    // The peer narrowed to a user, set by setConcretePeer; null without a peer. The class does not
    // delete it.
    base::RVUser* user_ = nullptr;
    UserInfoSection* userInfoSection_;
    PeerButtonsSection* businessSection_;
};

// Has no Q_OBJECT, so it shares the meta-object of ProfileContent. Its texts are therefore looked
// up in the translation context of ProfileContent, and adding the macro would give it a context of
// its own.
class ChatProfileContent : public ProfileContent {
public:
    explicit ChatProfileContent(ProfileView* view);
    ~ChatProfileContent() override;

    void requestFullInfo() override;
    // Watches the group's members, not the group: a member's status change schedules a new read of
    // the status line.
    void onPeerUpdated(base::RVPeerData* peer, int flags) override;
    ChatInfoSection* infoSection() const { return infoSection_; }
    ChatMembersSection* membersSection() const { return membersSection_; }

protected:
    void setConcretePeer(base::RVPeerData* peer) override;
    void concretePeerUpdated(UpdatesFlags flags) override;
    void fillActionsMenu(ContextMenu* menu) override;

private:
    base::RVChat* chat_ = nullptr;
    ChatInfoSection* infoSection_;
    ChatMembersSection* membersSection_;
};

class ChannelProfileContent : public ProfileContent {
    Q_OBJECT

public:
    explicit ChannelProfileContent(ProfileView* view);
    ~ChannelProfileContent() override;

    void requestFullInfo() override;
    ChannelInfoSection* infoSection() const { return infoSection_; }

public slots:
    // Overridden because a channel's creator deletes it, while other roles take the base
    // behaviour.
    void onDeleteConversationConfirmed() override;

protected:
    void setConcretePeer(base::RVPeerData* peer) override;
    void concretePeerUpdated(UpdatesFlags flags) override;
    void fillActionsMenu(ContextMenu* menu) override;

private:
    base::RVChannel* channel_ = nullptr;
    ChannelInfoSection* infoSection_;
};

// Like the ordinary group, but with its own section types and without header buttons; its full
// info is requested just for a joined chat.
class AnonymousChatProfileContent : public ProfileContent {
public:
    explicit AnonymousChatProfileContent(ProfileView* view);
    ~AnonymousChatProfileContent() override;

    void requestFullInfo() override;
    AnonymousChatInfoSection* infoSection() const { return infoSection_; }
    AnonymousChatMembersSection* membersSection() const { return membersSection_; }

protected:
    void setConcretePeer(base::RVPeerData* peer) override;
    void concretePeerUpdated(UpdatesFlags flags) override;
    void fillActionsMenu(ContextMenu* menu) override;

private:
    base::anonymous::RVAnonymousChat* chat_ = nullptr;
    AnonymousChatInfoSection* infoSection_;
    AnonymousChatMembersSection* membersSection_;
};

class ExternalUserProfileContent : public ProfileContent {
public:
    explicit ExternalUserProfileContent(ProfileView* view);
    ~ExternalUserProfileContent() override;

    // Empty on purpose of the interface: the base declares it pure, and this profile has no
    // further details to request.
    void requestFullInfo() override {}

protected:
    void setConcretePeer(base::RVPeerData* peer) override;
    void concretePeerUpdated(UpdatesFlags flags) override;

private:
    base::RVExternalUser* externalUser_ = nullptr;
};

class BookmarksProfileContent : public ProfileContent {
public:
    explicit BookmarksProfileContent(ProfileView* view);
    ~BookmarksProfileContent() override;

    void requestFullInfo() override {}

protected:
    void setConcretePeer(base::RVPeerData* peer) override;
    // Nothing here depends on the peer's updates, since the two sections come from the base class.
    void concretePeerUpdated(UpdatesFlags) override {}

private:
    base::RVBookmarks* bookmarks_ = nullptr;
};

// The dialog of a conversation's "Link:" row (InfoSection's maker): the
// invite link dialog of a chat when `inviteLink`, else its public link
// dialog; null for a peer that is neither.
QWidget* makeConversationLinkDialog(base::RVPeerData* peer, bool inviteLink);

}  // namespace crv::gui
