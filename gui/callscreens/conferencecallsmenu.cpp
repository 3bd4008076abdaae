/*
 * Fills a menu with the three ways to start a conference call and enables each according to the
 * rights in the given chat.
 */
#include "gui/callscreens/conferencecallsmenu.h"

#include "base/model/peerdata.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

namespace crv::gui {
namespace {

// The own role that may broadcast.
constexpr qint32 kRoleCreator = 6;

}  // namespace

ConferenceCallsMenu::ConferenceCallsMenu(QWidget* parent)
    : MenuToolBox(parent, QSize(scaled(220, gui::style.scale), gui::style.px50))
{
    const int iconBox = scaled(32, gui::style.scale);
    addItem(VideoConference, tr("Video Conference"), RVPixmap(), iconBox, true);
    addItem(AudioConference, tr("Audio Conference"), RVPixmap(), iconBox, true);
    addItem(Broadcasting, tr("Broadcasting"), RVPixmap(), iconBox, true);
}

ConferenceCallsMenu::~ConferenceCallsMenu() = default;

// The peer is not kept, so this has to be called again when the chat or its rights change. A null
// peer disables all three rows.
void ConferenceCallsMenu::setPeer(base::RVPeerData* peer)
{
    const bool canStart = peer && peer->canStartConferenceCall();
    const base::RVConversationPeer* conversation = peer ? peer->toConversationPeer() : nullptr;
    // The conversation is tested before its role is read, since a peer need not be one.
    setItemActive(Broadcasting, canStart && conversation && conversation->role() == kRoleCreator);
    setItemActive(AudioConference, canStart);
    setItemActive(VideoConference, canStart);
}

}  // namespace crv::gui
