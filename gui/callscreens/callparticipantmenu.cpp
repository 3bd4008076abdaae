/*
 * Decides which actions apply to one participant of a call and keeps that choice current while the
 * menu is up. The items are created once and afterwards only switched on or off by updateItems().
 * The menu remembers the participant by id, and the call's notifications are compared with that
 * id, so news about others is ignored. Setting a participant does not show the menu; the caller
 * pops it up when an item is active.
 */
#include "gui/callscreens/callparticipantmenu.h"

#include "base/model/peerdata.h"
#include "config/defaults.h"
#include "gui/callscreens/callscreenaccess.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

namespace crv::gui {
namespace {

// The feature that offers participant snapshots.
constexpr quint32 kFeatureSnapshots = 12;
// Compared with the conversation's role(); Snapshot is offered only when they are equal.
constexpr qint32 kRoleCreator = 6;

}  // namespace

CallParticipantMenu::CallParticipantMenu(QWidget* parent, CallScreenAccess* screen)
    : MenuToolBox(parent, QSize(scaled(150, gui::style.scale), scaled(30, gui::style.scale))),
      screen_(screen)
{
    setFont(gui::style.fontRegular13);
    setTextColor(Color(Qt::black));
    const int box = scaled(36, gui::style.scale);
    addItem(AllowToSpeak, tr("Allow to speak"), gui::style.pixmapCopy(icons::kCallSpeakerSmBlack),
            box, false);
    addItem(DeclineRequest, tr("Decline request"),
            gui::style.pixmapCopy(icons::kCallAudioOffSmBlack), box, false);
    addItem(Mute, tr("Mute"), gui::style.pixmapCopy(icons::kCallAudioOffSmBlack), box, false);
    addItem(Snapshot, tr("Snapshot"), gui::style.pixmapCopy(icons::kSvgCallSnapshotTake2), box,
            false);
    addItem(Remove, tr("Remove from call"), gui::style.pixmapCopy(icons::kCallKickSmBlack), box,
            false);
    // The id outlives the choice to hide and is dropped when the fade ends. From then on isShown()
    // is false and later notifications do nothing.
    connect(this, &ToolBox::fadedOut, this, [this] { participantId_ = base::CallParticipantId(); });
    hide();
}

CallParticipantMenu::~CallParticipantMenu() = default;

void CallParticipantMenu::setParticipant(base::ConferenceCallParticipant* participant)
{
    if (!participant) {
        participantId_ = base::CallParticipantId();
        // Any running fade is stopped first, so that it cannot go on acting on a menu that is
        // already hidden.
        stopAnimation();
        hide();
        return;
    }
    participantId_ = participant->id();
    updateItems(participant);
}

// Accepts null: each condition then comes out false, all five items are switched off and the menu
// is told to hide.
void CallParticipantMenu::updateItems(base::ConferenceCallParticipant* participant)
{
    base::ConferenceCall* call = participant ? participant->call() : nullptr;
    base::RVPeerData* peer = call ? call->peer() : nullptr;
    const bool moderated = call && call->isModerated();
    // Allow and Decline both hang on this flag, so they appear and vanish together. Outside a
    // moderated call neither they nor Mute are offered.
    const bool requesting = moderated && participant->isRequestedToSpeak();
    const bool allowed = moderated && participant->isAllowedToSpeak();
    const auto* conversation =
        peer && peer->isConversation() ? static_cast<base::RVConversationPeer*>(peer) : nullptr;
    // Needs the feature, a published video, the matching role and a non-zero subscription to this
    // participant on the call screen. The null tests stand before the uses they guard, so their
    // order matters.
    const bool snapshot = config::isFeatureAvailable(kFeatureSnapshots) && participant &&
                          participant->isVideoPublished() && conversation &&
                          conversation->role() == kRoleCreator && screen_ &&
                          screen_->subscriptionForParticipant(participant->id()) != 0;
    // Does not depend on moderation, so Remove can be the only active item in an ordinary call.
    const bool remove = conversation && conversation->canRemoveMembers();
    setItemActive(AllowToSpeak, requesting);
    setItemActive(DeclineRequest, requesting);
    setItemActive(Mute, allowed);
    setItemActive(Snapshot, snapshot);
    setItemActive(Remove, remove);
    if (hasNoActiveItem())
        hideDelayed(0);
}

QList<int> CallParticipantMenu::activeItems() const
{
    QList<int> out;
    for (const MenuToolBoxItem* item : items()) {
        if (item->isActive())
            out.append(item->id());
    }
    return out;
}

bool CallParticipantMenu::isShown(const base::ConferenceCallParticipantPtr& participant) const
{
    // A default id means that no participant is set. Without this test a participant whose own id
    // is still the default would match an idle menu.
    return participant && !(participantId_ == base::CallParticipantId()) &&
           participant->id() == participantId_;
}

void CallParticipantMenu::onParticipantLeaving(
    const base::ConferenceCallParticipantPtr& participant)
{
    if (isShown(participant))
        hideDelayed(0);
}

void CallParticipantMenu::onParticipantDisconnected(
    const base::ConferenceCallParticipantPtr& participant)
{
    if (isShown(participant))
        hideDelayed(0);
}

void CallParticipantMenu::onParticipantVideoPublishedChanged(
    const base::ConferenceCallParticipantPtr& participant)
{
    // The menu may be open, so the items are worked out again at once; if publishing has stopped,
    // Snapshot goes, and the menu with it when nothing else is active.
    if (isShown(participant))
        updateItems(participant.data());
}

void CallParticipantMenu::onParticipantVideoMuteChanged(
    const base::ConferenceCallParticipantPtr& participant)
{
    if (isShown(participant))
        updateItems(participant.data());
}

void CallParticipantMenu::onParticipantAllowedToSpeakChanged(
    const base::ConferenceCallParticipantPtr& participant)
{
    // A granted request, for example, can replace Allow and Decline with Mute in the open menu.
    if (isShown(participant))
        updateItems(participant.data());
}

}  // namespace crv::gui
