/*
 * Builds the profile panel's content for the different kinds of peer on top of ProfileContent,
 * deciding which sections appear, what the two header buttons do and what the actions menu offers.
 * A constructor creates the sections once and adds them in a fixed order. setConcretePeer then
 * narrows the generic peer to its concrete type and keeps it in a member pointer, which
 * concretePeerUpdated reads to refresh the sections and choose the buttons again. That pointer is
 * null while there is no matching peer, so handlers test it before use. Clicks look up the context
 * at the moment they run and send their requests through its ApiWrapper.
 */
#include "gui/profiles/panel/profilecontents.h"

#include "app/core/uifacade.h"
#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/api/apiwrapper.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/context/contextcontroller.h"
#include "base/model/anonymouschat.h"
#include "base/model/businessprofile.h"
#include "base/model/externaluser.h"
#include "base/model/peerclickcallback.h"
#include "base/model/rvchannel.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/userinfo.h"
#include "config/defaults.h"
#include "gui/accountdialogs/chatlinkdialogs.h"
#include "gui/accountdialogs/conversationadminsdialog.h"
#include "gui/accountdialogs/conversationeditors.h"
#include "gui/profiles/infosections.h"
#include "gui/profiles/membersections.h"
#include "gui/profiles/panel/profileview.h"
#include "gui/profiles/peerbuttonssection.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"
#include "gui/widgets/contextmenu.h"
#include "gui/windows/uifacadeimpl.h"
#include "tl/schema/account/account.h"

#include <memory>

namespace crv::gui {

namespace {

// Shows a dialog of the actions menu on the overlay, closed by a click
// outside it.
void showMenuDialog(QWidget* dialog)
{
    UiFacade::instance()->showDialog(dialog, true, false);
}

}  // namespace
namespace {

// Kind 4: the business profile view instead of the dialog.
constexpr quint32 kBusinessViewFeature = 4;
// Compared with role() of chats and channels. In the channel menu a role outside these three gets
// neither the delete entry nor the leave entry.
constexpr qint32 kRoleRegular = 1;
constexpr qint32 kRoleAdmin = 2;
constexpr qint32 kRoleCreator = 6;

int sectionLeft()
{
    return gui::style.profileSections.avatarMargin;
}

// Returns the same style value as sectionLeft, so the two left offsets handed to ProfileContent
// are equal. Change one of them to indent the contents against their section.
int profileMargin()
{
    return gui::style.profileSections.avatarMargin;
}

void stackTitled(BaseSection* section)
{
    section->setFlags(BaseSection::TopMargin | BaseSection::TitleShown);
}

// Opens the conversation with the peer in its context.
ProfileContent::Action sendMessageAction(base::Context* context, const PeerId& peer)
{
    // The action keeps the organization number and a copy of the peer id instead of the context
    // pointer, so it does not depend on the context still existing when the button is clicked. A
    // null context gives organization 0.
    const int organization = context ? context->organizationId() : 0;
    return [organization, peer] {
        if (base::RVAppManager* manager = base::RVAppManager::instance())
            manager->activateContext(organization, peer, true);
    };
}

// Asks about the account that is logged in, not about the user whose profile is shown. A missing
// account manager or a missing account counts as no.
bool canUseBusiness()
{
    base::AccountManager* accounts = base::AccountManager::instance();
    base::Account* account = accounts ? accounts->account() : nullptr;
    return account && account->isBusinessFeatureAvailable();
}

}  // namespace

UserProfileContent::UserProfileContent(ProfileView* view)
    : ProfileContent(view, sectionLeft(), profileMargin()),
      userInfoSection_(new UserInfoSection(tr("INFO"), profileMargin(), this)),
      businessSection_(
          new PeerButtonsSection(tr("BUSINESS PROFILE"), sectionLeft(), profileMargin(), this))
{
    stackTitled(userInfoSection_);
    stackTitled(businessSection_);
    const RVPixmap* icon = gui::style.pixmap(icons::kSvgBusinessProfile);
    // The padding grows with the icon: a 24 pixel high pixmap with px10 at 10 gives 34, and a
    // missing pixmap leaves just the 10.
    const int padding = (icon ? icon->height() : 0) + gui::style.px10;
    businessSection_->addIconButton(
        [this] {
            base::Context* ctx = context();
            if (!ctx || !user_)
                return;
            // The reply can arrive after the panel has moved to another peer, and ProfileView
            // deletes this content when that happens. The QPointer then reads null and the reply
            // is dropped; a captured `this` would dangle.
            const QPointer<UserProfileContent> self(this);
            ctx->apiWrapper()->requestBusinessProfile(user_, [self](bool ok) {
                if (ok && self && self->user_)
                    UiFacade::instance()->showBusinessProfile(self->user_);
            });
        },
        [](const base::RVPeerData* peer) {
            // The predicate works on the peer it is handed and captures nothing, so it does not
            // depend on user_ being set yet.
            const base::RVUser* user = peer ? peer->toUser() : nullptr;
            if (!canUseBusiness() || !user)
                return false;
            // With the feature on, the account type alone decides. Otherwise a business profile
            // with a non-empty name must be present. A user of account type 1 without such a
            // profile therefore passes the first test but would fail the second.
            if (config::isFeatureAvailable(kBusinessViewFeature))
                return user->accountType() == 1;
            const auto profile = user->businessProfile();
            return profile && !profile->info().name().isEmpty();
        },
        icon, tr("Business Profile"), padding, Color(Qt::white), 0, gui::style.listActive);
    addSection(businessSection_);
    addSection(userInfoSection_);
    addSection(settingsSection());
    addSection(mediaSection());
}

UserProfileContent::~UserProfileContent() = default;

void UserProfileContent::setConcretePeer(base::RVPeerData* peer)
{
    user_ = peer ? peer->toUser() : nullptr;
}

// Asks for the details that the update handlers later show, and does nothing without a context or
// a user. ProfileView calls it when the panel is activated, or straight after setPeer if the panel
// is already visible.
void UserProfileContent::requestFullInfo()
{
    base::Context* ctx = context();
    if (!ctx || !user_)
        return;
    base::ApiWrapper* api = ctx->apiWrapper();
    // Blocked, deleted and deactivated users are left out of the three detail requests, but the
    // navigation state below is still sent for them.
    if (!user_->isBlocked() && !user_->isDeleted() && !user_->isDeactivated()) {
        api->requestFullUserInfo(user_);
        // The empty callbacks mean that nothing special happens on reply here, unlike the business
        // button, which opens a view when its own request succeeds.
        api->requestBusinessProfile(user_, {});
        api->requestExtendedUserProfile(user_, {});
    }
    api->updateNavigationState(
        QSharedPointer<tl::account::TL_navigationStateUserInfo>::create(user_->inputUser()));
}

// Ignores the flags and redoes everything, so it must stay cheap and repeatable. Both buttons are
// set in both branches because the same content lives through many updates: a user who becomes
// read-only must lose the "Send Message" button set by an earlier call.
void UserProfileContent::concretePeerUpdated(UpdatesFlags)
{
    businessSection_->setPeer(user_);
    userInfoSection_->setUser(user_);
    if (user_ && !user_->isReadOnly())
        setPrimaryButton(sendMessageAction(context(), user_->peerId()), tr("Send Message"));
    else
        setPrimaryButton({}, QString());
    if (user_ && user_->hasContactInfo()) {
        // Copied by value so that the click carries the id and does not read user_ again.
        const PeerId contact = user_->peerId();
        setSecondaryButton(
            [this, contact] {
                // The click sends nothing by itself. It installs a callback on the context that
                // holds the contact's id, and the context takes ownership of it through the
                // unique_ptr.
                if (base::Context* ctx = context())
                    ctx->setPeerClickCallback(
                        std::make_unique<base::ShareContactCallback>(contact, ctx));
            },
            tr("Share Contact"));
    } else {
        setSecondaryButton({}, QString());
    }
}

void UserProfileContent::fillActionsMenu(ContextMenu* menu)
{
    if (!user_)
        return;
    // Passing `this` as the receiver ties the connection to this content: Qt drops it when the
    // content is destroyed, so entries that capture `this` cannot run afterwards.
    const auto add = [this, menu](const QString& text, auto run) {
        connect(menu->addAction(text), &QAction::toggled, this, run);
    };
    // The bot and block entries send this id, fixed when the menu is filled, rather than reading
    // user_ at the click.
    const qint64 id = user_->id();
    base::RVUser* user = user_;
    // A contact gets the edit entry. Others get the add entry unless contactLinkFlag2 is set, the
    // user is deleted, or it is the account's own user. Both entries open the same dialog.
    if (user->isContact()) {
        add(tr("Edit contact"), [user] { UiFacade::instance()->showContactInfoDialog(user); });
    } else if (!user->contactLinkFlag2() && !user->isDeleted() && !user->isSelf()) {
        add(tr("Add to contacts"), [user] { UiFacade::instance()->showContactInfoDialog(user); });
    }
    // Looks the context up again at each click and gives null when there is none, which is why the
    // entries below test the result. They copy this helper, and through it `this`.
    const auto api = [this] {
        base::Context* ctx = context();
        return ctx ? ctx->apiWrapper() : nullptr;
    };
    if (!user_->isReadOnly()) {
        add(tr("Share your contact info"), [this] {
            confirm(tr("Are you sure, you want to share your contact info with %0?"),
                    [this] { onShareYourInfoConfirmed(); });
        });
    }
    if (user_->isBot()) {
        // Missing bot info is treated like a bot that is not started, so the menu then offers
        // "Start bot".
        const base::RVBotInfo* bot = user_->botInfo();
        if (bot && bot->isStarted()) {
            add(tr("Stop bot"), [api, id] {
                if (base::ApiWrapper* wrapper = api())
                    wrapper->stopBot(id);
            });
        } else {
            add(tr("Start bot"), [api, id] {
                if (base::ApiWrapper* wrapper = api())
                    wrapper->startBot(id);
            });
        }
    }
    if (user_->canBeBlocked()) {
        // Chosen when the menu is filled, so a menu that is already open does not follow a later
        // change of the blocked state.
        if (user_->isBlocked()) {
            add(tr("Unblock user"), [api, id] {
                if (base::ApiWrapper* wrapper = api())
                    wrapper->unblockUser(id);
            });
        } else {
            add(tr("Block user"), [api, id] {
                if (base::ApiWrapper* wrapper = api())
                    wrapper->blockUser(id);
            });
        }
    }
    if (user_->isContact()) {
        add(tr("Remove from contacts"), [this] {
            confirm(tr("Are you sure, you want to remove %0 from contacts?"),
                    [this] { onDeleteContactConfirmed(); });
        });
    }
}

// Sends the account's own user as a contact to the profile's user, then switches to the current
// history. It runs after a message box, so the context, the own user and user_ are read again
// here; if one is missing, nothing is sent and the view stays.
void UserProfileContent::onShareYourInfoConfirmed()
{
    base::Context* ctx = context();
    base::RVPeerData* self = ctx ? ctx->model()->selfUser() : nullptr;
    if (!self || !user_)
        return;
    ctx->controller()->sendContact(user_->peerId(), self->peerId());
    UiFacadeImpl::instance()->showCurrentHistory();
}

// Reached through the confirmation of "Remove from contacts". The context and user_ are tested
// again because they may have changed while the question was open.
void UserProfileContent::onDeleteContactConfirmed()
{
    if (base::Context* ctx = context(); ctx && user_)
        ctx->apiWrapper()->deleteContact(user_->id());
}

// context() can be used in the initializer list because the ProfileContent base, which is also the
// ContextMember, is constructed before these members.
ChatProfileContent::ChatProfileContent(ProfileView* view)
    : ProfileContent(view, sectionLeft(), profileMargin()),
      infoSection_(new ChatInfoSection(ProfileContent::tr("INFO"), this)),
      membersSection_(new ChatMembersSection(this, context()))
{
    stackTitled(infoSection_);
    settingsSection()->addCheckbox(
        ProfileContent::tr("Show history to new members"),
        [this] {
            // Requests the opposite of what the chat currently says, not of what the checkbox
            // displays. With history visible, the click asks for false, and the check mark, read
            // from the chat by the last lambda, follows once the chat itself changes.
            if (base::Context* ctx = context(); ctx && chat_)
                ctx->apiWrapper()->editChatHistoryVisibility(chat_->inputPeer(),
                                                             !chat_->isHistoryVisible());
        },
        [](const base::RVPeerData* peer) {
            // The row is meant for the creator of a group that is not public; other roles and
            // public groups fail this test.
            const base::RVChat* chat = peer ? peer->toChat() : nullptr;
            return chat && !chat->isPublic() && chat->role() == kRoleCreator;
        },
        [](const base::RVPeerData* peer) {
            const base::RVChat* chat = peer ? peer->toChat() : nullptr;
            return chat && chat->isHistoryVisible();
        });
    addSection(infoSection_);
    addSection(settingsSection());
    addSection(mediaSection());
    addSection(membersSection_);
}

ChatProfileContent::~ChatProfileContent() = default;

void ChatProfileContent::setConcretePeer(base::RVPeerData* peer)
{
    chat_ = peer ? peer->toChat() : nullptr;
    // The members section learns its chat here, as soon as the peer is set, and receives it again
    // as a plain peer on each update.
    membersSection_->setChat(chat_);
}

void ChatProfileContent::requestFullInfo()
{
    base::Context* ctx = context();
    if (!ctx || !chat_)
        return;
    ctx->apiWrapper()->requestFullConversationInfo(chat_);
    ctx->apiWrapper()->updateNavigationState(
        QSharedPointer<tl::account::TL_navigationStateChatInfo>::create(
            tl::core::TLint(qint32(chat_->id()))));
}

void ChatProfileContent::concretePeerUpdated(UpdatesFlags)
{
    infoSection_->setChat(chat_);
    membersSection_->setPeer(chat_);
    // Members are shown for a public group even to someone outside it, and for a private group
    // just while joined. Public and not joined gives true; private and not joined gives false; no
    // chat gives false.
    membersSection_->setVisible(chat_ && (chat_->isPublic() || !chat_->isNotJoined()));
    if (!chat_) {
        setPrimaryButton({}, QString());
        setSecondaryButton({}, QString());
        return;
    }
    base::RVChat* chat = chat_;
    // Joining takes precedence: if both tests are true, the button offers to join and adding
    // members has to wait for a later update. When neither holds, the button is cleared so that an
    // old action does not remain.
    if (chat->canJoin()) {
        setPrimaryButton(
            [this, chat] {
                if (base::Context* ctx = context())
                    ctx->apiWrapper()->joinConversation(chat);
            },
            ProfileContent::tr("Join Group"));
    } else if (chat->canAddMembers()) {
        setPrimaryButton(
            [chat] { UiFacade::instance()->showConversationMembersDialog(chat, 1, true, false); },
            ProfileContent::tr("Add Members"));
    } else {
        setPrimaryButton({}, QString());
    }
    if (chat->canEditInfo()) {
        setSecondaryButton(
            [this, chat] {
                if (base::Context* ctx = context())
                    ctx->selectPeerPhoto(chat->peerId());
            },
            ProfileContent::tr("Set Photo"));
    } else {
        setSecondaryButton({}, QString());
    }
}

// ProfileView forwards changes of the shown peer itself, so this handles the other case: a
// member's online status, which the group's status line depends on. Changes of users outside the
// group, or without the Status flag, are ignored.
void ChatProfileContent::onPeerUpdated(base::RVPeerData* peer, int flags)
{
    // Read once the whole batch is in: a large group's members arrive
    // thousands at a time, and each read walks all of them.
    if (chat_ && peer && peer->isUser() && chat_->isParticipant(peer->id()) &&
        (flags & base::RVPeerData::Status))
        updateStatusSoon();
}

ChannelProfileContent::ChannelProfileContent(ProfileView* view)
    : ProfileContent(view, sectionLeft(), profileMargin()),
      infoSection_(new ChannelInfoSection(tr("INFO"), this))
{
    stackTitled(infoSection_);
    settingsSection()->addCheckbox(
        tr("Sign Messages"),
        [this] {
            // As with the group's history setting, the new value is the negation of what the
            // channel holds, and the check mark is read back from the channel.
            if (base::Context* ctx = context(); ctx && channel_)
                ctx->apiWrapper()->editChannelSignatures(channel_, !channel_->hasSignatures());
        },
        [](const base::RVPeerData* peer) {
            const base::RVChannel* channel = peer ? peer->toChannel() : nullptr;
            // Offered to admins, and withheld while the channel is read-only, even from an admin.
            return channel && !channel->isReadOnly() && channel->isAdmin();
        },
        [](const base::RVPeerData* peer) {
            const base::RVChannel* channel = peer ? peer->toChannel() : nullptr;
            return channel && channel->hasSignatures();
        });
    addSection(infoSection_);
    addSection(settingsSection());
    addSection(mediaSection());
}

ChannelProfileContent::~ChannelProfileContent() = default;

void ChannelProfileContent::setConcretePeer(base::RVPeerData* peer)
{
    channel_ = peer ? peer->toChannel() : nullptr;
}

void ChannelProfileContent::requestFullInfo()
{
    if (base::Context* ctx = context(); ctx && channel_)
        ctx->apiWrapper()->requestFullConversationInfo(channel_);
}

void ChannelProfileContent::concretePeerUpdated(UpdatesFlags)
{
    // Without a channel the buttons and the status action are cleared, because their lambdas hold
    // the channel pointer from an earlier update.
    if (!channel_) {
        setPrimaryButton({}, QString());
        setSecondaryButton({}, QString());
        setStatusAction({});
        return;
    }
    base::RVChannel* channel = channel_;
    // Makes an action for a given dialog mode: 1 for "Add Members", 0 for the status line. The
    // action first asks for fresh conversation info, then opens the dialog without waiting for the
    // reply. A missing context skips the request but not the dialog.
    const auto membersDialog = [this, channel](int mode) {
        return [this, channel, mode] {
            if (base::Context* ctx = context())
                ctx->apiWrapper()->requestFullConversationInfo(channel);
            UiFacade::instance()->showConversationMembersDialog(channel, mode, true, false);
        };
    };
    if (channel->canJoin()) {
        setPrimaryButton(
            [this, channel] {
                if (base::Context* ctx = context())
                    ctx->apiWrapper()->joinConversation(channel);
            },
            tr("Join Channel"));
    } else if (channel->canAddMembers()) {
        setPrimaryButton(membersDialog(1), tr("Add Members"));
    } else {
        setPrimaryButton({}, QString());
    }
    if (channel->canEditInfo()) {
        setSecondaryButton(
            [this, channel] {
                if (base::Context* ctx = context())
                    ctx->selectPeerPhoto(channel->peerId());
            },
            tr("Set Photo"));
    } else {
        setSecondaryButton({}, QString());
    }
    // For someone who is not an admin the empty Action replaces the earlier one, so losing admin
    // rights also takes the members dialog off the status line.
    setStatusAction(channel->isAdmin() ? membersDialog(0) : Action());
    infoSection_->setChannel(channel);
}

void ChatProfileContent::fillActionsMenu(ContextMenu* menu)
{
    if (!chat_)
        return;
    base::RVChat* chat = chat_;
    if (chat->canEditInfo()) {
        connect(menu->addAction(ProfileContent::tr("Edit")), &QAction::toggled, this,
                [chat] { showMenuDialog(new EditConversationTitleDialog(chat)); });
    }
    if (chat->canManageAdmins()) {
        connect(menu->addAction(ProfileContent::tr("Manage Administrators")), &QAction::toggled,
                this, [chat] { showMenuDialog(new ConversationAdminsDialog(chat)); });
    }
    // The same condition as for the history checkbox: a group that is not public, seen by its
    // creator.
    if (!chat->isPublic() && chat->role() == kRoleCreator) {
        connect(menu->addAction(ProfileContent::tr("Invite to Group via Link")), &QAction::toggled,
                this, [chat] { showMenuDialog(new ChatInviteLinkDialog(chat)); });
    }
}

void AnonymousChatProfileContent::fillActionsMenu(ContextMenu* menu)
{
    // Editing is the sole entry here, so without that right the menu gets nothing from this
    // method.
    if (!chat_ || !chat_->canEditInfo())
        return;
    base::RVPeerData* chat = chat_;
    connect(menu->addAction(ProfileContent::tr("Edit")), &QAction::toggled, this,
            [chat] { showMenuDialog(new EditConversationTitleDialog(chat)); });
}

void ChannelProfileContent::fillActionsMenu(ContextMenu* menu)
{
    if (!channel_)
        return;
    base::RVChannel* channel = channel_;
    if (channel->canEditInfo()) {
        connect(menu->addAction(tr("Edit")), &QAction::toggled, this,
                [channel] { showMenuDialog(new EditChannelDialog(channel)); });
    }
    if (channel->canManageAdmins()) {
        connect(menu->addAction(tr("Manage Administrators")), &QAction::toggled, this,
                [channel] { showMenuDialog(new ConversationAdminsDialog(channel)); });
    }
    // The role picks the entry and its question, but both entries end in
    // onDeleteConversationConfirmed, which reads the role again. Role 6 asks about deleting; roles
    // 1 and 2 ask about leaving.
    const qint32 role = channel_->role();
    if (role == kRoleCreator) {
        connect(menu->addAction(tr("Delete and exit")), &QAction::toggled, this, [this] {
            confirm(tr("Are you sure, you want to delete channel \"%0\"?"),
                    [this] { onDeleteConversationConfirmed(); });
        });
    } else if (role == kRoleAdmin || role == kRoleRegular) {
        connect(menu->addAction(tr("Leave channel")), &QAction::toggled, this, [this] {
            confirm(tr("Are you sure, you want to leave channel \"%0\"?"),
                    [this] { onDeleteConversationConfirmed(); });
        });
    }
}

// Deletes the channel for its creator and leaves other roles to the base class. The role at the
// time of confirmation counts, so a change made while the question was open decides which path is
// taken.
void ChannelProfileContent::onDeleteConversationConfirmed()
{
    if (channel_ && channel_->role() == kRoleCreator) {
        if (base::Context* ctx = context())
            ctx->apiWrapper()->deleteChannel(channel_);
        return;
    }
    ProfileContent::onDeleteConversationConfirmed();
}

AnonymousChatProfileContent::AnonymousChatProfileContent(ProfileView* view)
    : ProfileContent(view, sectionLeft(), profileMargin()),
      infoSection_(new AnonymousChatInfoSection(ProfileContent::tr("INFO"), this)),
      membersSection_(new AnonymousChatMembersSection(this, context()))
{
    stackTitled(infoSection_);
    addSection(infoSection_);
    addSection(settingsSection());
    addSection(mediaSection());
    addSection(membersSection_);
}

AnonymousChatProfileContent::~AnonymousChatProfileContent() = default;

void AnonymousChatProfileContent::setConcretePeer(base::RVPeerData* peer)
{
    chat_ = peer ? peer->toAnonymousChat() : nullptr;
    membersSection_->setChat(chat_);
}

void AnonymousChatProfileContent::requestFullInfo()
{
    // Nothing is requested for an anonymous chat that has not been joined, whereas the ordinary
    // group asks in either case.
    if (base::Context* ctx = context(); ctx && chat_ && !chat_->isNotJoined())
        ctx->apiWrapper()->requestFullConversationInfo(chat_);
}

// Sets no header buttons. A null chat returns early and leaves the sections as they were, so the
// visibility test below can read chat_ directly.
void AnonymousChatProfileContent::concretePeerUpdated(UpdatesFlags)
{
    if (!chat_)
        return;
    infoSection_->setChat(chat_);
    membersSection_->setPeer(chat_);
    membersSection_->setVisible(chat_->isPublic() || !chat_->isNotJoined());
}

// Has no information section of its own: the shared settings and media sections are the whole
// stack.
ExternalUserProfileContent::ExternalUserProfileContent(ProfileView* view)
    : ProfileContent(view, sectionLeft(), profileMargin())
{
    addSection(settingsSection());
    addSection(mediaSection());
}

ExternalUserProfileContent::~ExternalUserProfileContent() = default;

void ExternalUserProfileContent::setConcretePeer(base::RVPeerData* peer)
{
    externalUser_ = peer ? peer->toExternalUser() : nullptr;
}

void ExternalUserProfileContent::concretePeerUpdated(UpdatesFlags)
{
    // A read-only or missing user clears the button instead of keeping an action from an earlier
    // update.
    if (externalUser_ && !externalUser_->isReadOnly())
        setPrimaryButton(sendMessageAction(context(), externalUser_->peerId()),
                         ProfileContent::tr("Send Message"));
    else
        setPrimaryButton({}, QString());
}

BookmarksProfileContent::BookmarksProfileContent(ProfileView* view)
    : ProfileContent(view, sectionLeft(), profileMargin())
{
    addSection(settingsSection());
    addSection(mediaSection());
}

BookmarksProfileContent::~BookmarksProfileContent() = default;

void BookmarksProfileContent::setConcretePeer(base::RVPeerData* peer)
{
    bookmarks_ = peer ? peer->toBookmarks() : nullptr;
}

QWidget* makeConversationLinkDialog(base::RVPeerData* peer, bool inviteLink)
{
    if (!peer)
        return nullptr;
    if (inviteLink) {
        // The two links need different base types: an invite link needs an RVChatPeer, a public
        // link an RVConversationPeer. A failed cast gives null, so callers must test the result
        // before showing it.
        auto* chat = dynamic_cast<base::RVChatPeer*>(peer);
        return chat ? new ChatInviteLinkDialog(chat) : nullptr;
    }
    auto* conversation = dynamic_cast<base::RVConversationPeer*>(peer);
    return conversation ? new ConversationPublicLinkDialog(conversation) : nullptr;
}

}  // namespace crv::gui
