/*
 * Shows a chat's members in a popup sized to their number. setConversation binds the chat's
 * context, feeds the model and requests the full member information; onPeerUpdated then refreshes
 * rows and size when the participants change. The chat pointer is not owned, and a context reset
 * drops it.
 */
#include "gui/chatview/chatmembersselector.h"

#include "app/core/uifacade.h"
#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "gui/lists/userproxies.h"
#include "gui/profiles/userslist.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

#include <QCoreApplication>

#include <algorithm>

namespace crv::gui {
namespace {

// Longer member lists scroll inside this height.
constexpr int kMaxRows = 5;

// The selector's texts, in its class's translation context.
struct SelectorTexts {
    Q_DECLARE_TR_FUNCTIONS(crv::gui::ChatMembersSelector)
};

}  // namespace

ChatMembersSelector::ChatMembersSelector(QWidget* parent, base::Context* context)
    : ToolBox(parent),
      base::ContextMember(context),
      members_(new ModelConversationMembers(nullptr, this)),
      list_(new UsersList(nullptr, 0, this, context))
{
    list_->setModel(members_);
    connect(list_, &UsersList::peerClicked, this, [this](PeerId peer) {
        base::Context* owner = this->context();
        // The row delivers only an id, so the user is looked up at click time; without a context
        // or a known user the click does nothing.
        base::RVUser* user = owner ? owner->model()->user(peer.id) : nullptr;
        if (user)
            UiFacade::instance()->showPeerInfo(user, false);
    });
}

ChatMembersSelector::~ChatMembersSelector() = default;

void ChatMembersSelector::setConversation(base::RVConversationPeer* conversation)
{
    conversation_ = conversation;
    // A chat after none: the member was unbound, so it takes the chat's
    // context before it sends anything.
    if (conversation)
        setContext(conversation->context());
    members_->setConversation(conversation);
    // The context is tested after binding, so a chat that has none takes the unbinding path below,
    // as null does.
    if (conversation && context()) {
        context()->apiWrapper()->requestFullConversationInfo(conversation);
        list_->setEmptyText(SelectorTexts::tr("Loading..."));
        updateSize();
        return;
    }
    setContext(nullptr);
    list_->setEmptyText(SelectorTexts::tr("No results found"));
}

void ChatMembersSelector::onPeerUpdated(base::RVPeerData* peer, int flags)
{
    // Flags is a bit mask: an update that carries other changes too still passes if its
    // Participants bit is set.
    if (!conversation_ || peer != conversation_ || !(flags & base::RVPeerData::Participants))
        return;
    members_->invalidate();
    // The height depends on the member count, so new rows need a new size as well.
    updateSize();
}

void ChatMembersSelector::onContextReset()
{
    // Cleared before hiding: later peer updates are then ignored and contentHeight returns 0
    // without touching the chat.
    conversation_ = nullptr;
    hide();
}

void ChatMembersSelector::aboutToShow()
{
    list_->scrollToTop();
}

int ChatMembersSelector::contentWidth() const
{
    return scaled(250, gui::style.scale);
}

int ChatMembersSelector::contentHeight() const
{
    if (!conversation_)
        return 0;
    // Three members give three rows, twelve give five.
    return std::min(conversation_->membersCount(), kMaxRows) * gui::style.userList.rowHeight;
}

void ChatMembersSelector::layoutContent()
{
    const int offset = shadowMargin() + gui::style.common.radius / 2;
    list_->setGeometry(offset, offset, contentWidth(), contentHeight());
}

}  // namespace crv::gui
