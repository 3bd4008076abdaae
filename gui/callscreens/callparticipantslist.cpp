/*
 * Shows who is in a conference call, with a search field, invitation buttons, Mute All and a menu
 * for each participant. The call feeds a participants model, an ordering model sits on top of it,
 * and the view displays the result through a delegate. setConferenceCall() passes the call to the
 * base subscriber, the model and the menu, after which notifications refresh the buttons and the
 * title. updateLayout() decides, from the height, the peer's rights and the call's kind, which
 * controls are visible and where they stand. A pressed row leads either to the menu or to that
 * participant's video.
 */
#include "gui/callscreens/callparticipantslist.h"

#include "app/core/uifacade.h"
#include "base/api/apiwrapper.h"
#include "base/appmanager/applink.h"
#include "base/context/context.h"
#include "base/model/peerdata.h"
#include "base/model/rvchat.h"
#include "calls/callsmanager.h"
#include "gui/callscreens/callinvitationdialog.h"
#include "gui/callscreens/callparticipantmenu.h"
#include "gui/callscreens/callscreenaccess.h"
#include "gui/lists/callparticipantdelegate.h"
#include "gui/lists/conferenceparticipants.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/searchfield.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QScrollBar>

namespace crv::gui {
namespace {

int px(int base)
{
    return scaled(base, gui::style.scale);
}

const Color kPanel(0x29, 0x29, 0x29, 255);
const Color kGrey(0xB7, 0xB7, 0xB7, 255);

// Returned hidden, because whether a button may be seen depends on the call and is settled in
// updateLayout().
FlatButton* makeButton(QWidget* parent, const QString& text, unsigned icon)
{
    auto* button =
        new FlatButton(parent, text, kPanel, px(9), px(6), gui::style.fontRegular11, true);
    button->setIcon(gui::style.pixmapCopy(icon));
    button->setBorderColor(kGrey);
    button->hide();
    return button;
}

// The call token of a chat or an anonymous chat; other peers have none.
QString callTokenOf(const base::RVPeerData* peer)
{
    if (!peer || (!peer->isChat() && !peer->isAnonymousChat()))
        return QString();
    return static_cast<const base::RVChatPeer*>(peer)->callInvitationToken();
}

}  // namespace

CallParticipantsList::CallParticipantsList(QWidget* parent, CallScreenAccess* screen)
    : RVWidget(parent),
      ContextMember(screen ? screen->callScreenContext() : nullptr),
      headerHeight_(px(40)),
      screen_(screen),
      model_(new ModelConferenceParticipants(this)),
      title_(tr("Participants"))
{
    listView_ = new ListView(this, 3);
    delegate_ = new CallParticipantDelegate(listView_);
    ordered_ = new ModelOrderedConferenceParticipants(model_, this);
    listView_->setModel(ordered_);
    listView_->setItemDelegate(delegate_);
    // Resets and re-sorts would otherwise shift the rows under the user. The position is noted
    // before each such change and put back after it, so the two connections of a pair belong
    // together.
    connect(ordered_, &QAbstractItemModel::modelAboutToBeReset, this,
            &CallParticipantsList::rememberTopRow);
    connect(ordered_, &QAbstractItemModel::modelReset, this, &CallParticipantsList::restoreTopRow);
    connect(ordered_, &QAbstractItemModel::layoutAboutToBeChanged, this,
            &CallParticipantsList::rememberTopRow);
    connect(ordered_, &QAbstractItemModel::layoutChanged, this,
            &CallParticipantsList::restoreTopRow);
    const RVPixmap closeIcon = gui::style.pixmapCopy(icons::kSvgCallParticipantslistclose);
    closeButton_ = new IconButton(this, closeIcon, closeIcon.width(), Color(Qt::transparent),
                                  IconButton::LightenOnHover, Color(0x2E, 0x7D, 0x6A, 255));
    inviteButton_ = makeButton(this, tr("Invite"), icons::kSvgCallInvite);
    shareInviteButton_ = makeButton(this, tr("Share Invite"), icons::kSvgCallShareinvite);
    guestInviteButton_ = makeButton(this, tr("Guest Invite"), icons::kSvgCallInvite);
    muteAllButton_ = makeButton(this, tr("Mute All"), icons::kSvgCallMuteallSmall);
    searchField_ = new SearchField(this, gui::style.pixmap(icons::kSvgCallParticipantssearch),
                                   Color(Qt::white), kGrey, kGrey);
    const Color field(0x34, 0x34, 0x34, 255);
    searchField_->setBackgroundColors(field.lighter(120), field.lighter(130));
    searchField_->setBorderColors(field.lighter(120), field.lighter(140));
    searchField_->setIconVisible(true);
    searchField_->hide();

    // Reacts to the press, not to a completed click, so the menu comes up as the mouse button goes
    // down.
    connect(listView_, &QAbstractItemView::pressed, this,
            &CallParticipantsList::onParticipantClicked);
    connect(inviteButton_, &AbstractButton::clicked, this, &CallParticipantsList::onInviteClicked);
    connect(shareInviteButton_, &AbstractButton::clicked, this,
            &CallParticipantsList::onShareInviteClicked);
    connect(guestInviteButton_, &AbstractButton::clicked, this,
            &CallParticipantsList::onGuestInviteClicked);
    connect(muteAllButton_, &AbstractButton::clicked, this,
            &CallParticipantsList::onMuteAllParticipantsClicked);
    connect(closeButton_, &AbstractButton::clicked, this, &CallParticipantsList::closeClicked);
    // The matches sort first: show them, however far the list was scrolled.
    connect(searchField_, &SearchField::queryChanged, this, [this](const QString& query) {
        model_->setFilterText(query);
        // Must follow the filter: if the filter re-sorts the rows, restoreTopRow() has by then
        // moved back to the old anchor, and this overrides it.
        listView_->scrollToTop();
    });
}

CallParticipantsList::~CallParticipantsList()
{
    // Calls the base version directly, since the override would also rebuild buttons and layout
    // during destruction. The model and the menu are released from the call separately, as each
    // holds a subscription of its own.
    ConferenceCallSubscriber::setConferenceCall(nullptr);
    model_->setConferenceCall(nullptr);
    // The menu is a child of the call screen's widget, not of this list, so it is not destroyed
    // along with the list's children and must stop watching the call here.
    if (menu_)
        menu_->setConferenceCall(nullptr);
}

base::RVConversationPeer* CallParticipantsList::conversation() const
{
    base::ConferenceCall* call = conferenceCall();
    base::RVPeerData* peer = call ? call->peer() : nullptr;
    // The cast is valid only after isConversation(); callers get null for no call, no peer or
    // another kind of peer.
    return peer && peer->isConversation() ? static_cast<base::RVConversationPeer*>(peer) : nullptr;
}

void CallParticipantsList::setConferenceCall(base::ConferenceCall* call)
{
    if (call == conferenceCall())
        return;
    // Comes before the rest because conversation(), updateMuteAllButton() and updateLayout() all
    // read the call back through conferenceCall().
    ConferenceCallSubscriber::setConferenceCall(call);
    model_->setConferenceCall(call);
    // Created with the first call for which the screen has a widget, then reused for later calls.
    // Until then menu_ is null, and the code that uses it tests for that.
    if (!menu_ && screen_ && screen_->callScreenWidget()) {
        menu_ = new CallParticipantMenu(screen_->callScreenWidget(), screen_);
        menu_->hide();
        connect(menu_, &MenuToolBox::itemSelected, this,
                &CallParticipantsList::onParticipantMenuItemSelected);
    }
    if (menu_)
        menu_->setConferenceCall(call);
    delegate_->setModerated(call && call->isModerated());
    base::RVConversationPeer* peer = conversation();
    inviteButton_->setVisible(peer && peer->canAddMembers());
    // The label is set before the layout, because the row wrapping there works with the buttons'
    // current widths.
    updateMuteAllButton();
    updateLayout();
}

void CallParticipantsList::updateLayout()
{
    const int W = width();
    const int H = height();
    const int M = px(10);
    // The close button is placed even without a call, so it stands ahead of the early return.
    closeButton_->resize(closeButton_->sizeHint());
    closeButton_->move(W - M - closeButton_->width(), (headerHeight_ - closeButton_->height()) / 2);
    base::ConferenceCall* call = conferenceCall();
    if (!call)
        return;
    base::RVPeerData* peer = call->peer();
    const bool big = H > px(kSmallHeight);
    const bool canAdd = peer && peer->isConversation() &&
                        static_cast<base::RVConversationPeer*>(peer)->canAddMembers();
    if (delegate_->isListLayout() != big) {
        // Qt ignores a delegate that is already set. Taking it off and putting it back makes the
        // view measure its rows again for the new layout.
        listView_->setItemDelegate(nullptr);
        delegate_->setListLayout(big);
        listView_->setItemDelegate(delegate_);
    }
    const QString token = callTokenOf(peer);
    // canAdd is true only with a peer, so the peer can be used after it without another null test.
    const bool showInvite = big && canAdd && !peer->isAnonymousChat();
    const bool showShare = big && canAdd && !token.isEmpty();
    // Mute All needs room, a moderated call and that the call is the user's own.
    const bool showMuteAll = big && call->isModerated() && call->isOwn();

    int y = headerHeight_;
    if (big) {
        searchField_->setGeometry(M, px(43), W - px(20), px(34));
        searchField_->layoutChildren();
        y = px(85);
    }
    // The order of appending is the order on screen, and hidden buttons take no space in the rows.
    QList<FlatButton*> shown;
    if (showInvite)
        shown.append(inviteButton_);
    if (showShare) {
        shown.append(shareInviteButton_);
        shown.append(guestInviteButton_);
    }
    if (showMuteAll)
        shown.append(muteAllButton_);
    int rowY = y;
    FlatButton* previous = nullptr;
    for (FlatButton* button : shown) {
        if (!previous) {
            button->move(M, rowY);
        } else {
            const int right = previous->x() + previous->width();
            // The test asks for 9 units although the gap is 4, which keeps at least 5 free at the
            // right edge. Unscaled, with W 300 and widths 80, 100 and 100: the first button ends
            // at 90, the second stands at 94 and ends at 194, and the third would need 194 + 9 +
            // 100 = 303, so it wraps.
            if (right + px(9) + button->width() <= W) {
                button->move(right + px(4), rowY);
            } else {
                // The next row starts below the last button placed: from 85, with a height of 26,
                // it is at 85 + 26 + 5 = 116.
                rowY = rowY + previous->height() + px(5);
                button->move(M, rowY);
            }
        }
        previous = button;
    }
    // Leaves room for the last row of buttons: with that row at 116 the list begins at 161.
    // Without buttons it begins right under the search field, at 85.
    if (!shown.isEmpty())
        y = rowY + px(45);
    // In the small layout the list starts at the very top and takes the header's space too;
    // paintEvent() draws no title then. The height is held at zero or more for a window shorter
    // than the controls.
    const int top = big ? y : 0;
    listView_->setGeometry(0, top, W, std::max(H - top, 0));
    searchField_->setVisible(big);
    inviteButton_->setVisible(showInvite);
    shareInviteButton_->setVisible(showShare);
    guestInviteButton_->setVisible(showShare);
    muteAllButton_->setVisible(showMuteAll);
    update();
}

namespace {

// An invalid index yields an empty variant and so a null pointer, which callers must test for.
base::ConferenceCallParticipant* participantAt(const QModelIndex& index)
{
    return static_cast<base::ConferenceCallParticipant*>(
        index.data(ModelConferenceParticipants::ParticipantRole).value<void*>());
}

}  // namespace

// First half of the pair with restoreTopRow(). It clears the old anchor first, so an early return
// leaves nothing for the second half to act on.
void CallParticipantsList::rememberTopRow()
{
    anchored_ = false;
    // At the top the list keeps showing its top.
    if (listView_->verticalScrollBar()->value() <= 0)
        return;
    const QModelIndex top = listView_->indexAt(QPoint(0, 0));
    const base::ConferenceCallParticipant* participant = participantAt(top);
    if (!participant)
        return;
    anchored_ = true;
    // The id is kept rather than the index or the pointer, since a reset invalidates indexes and
    // the participant may be gone afterwards.
    anchor_ = participant->id();
    // Zero or negative when the row is partly scrolled out; keeping it restores the exact offset
    // and not just the row.
    anchorTop_ = listView_->visualRect(top).top();
}

void CallParticipantsList::restoreTopRow()
{
    if (!anchored_)
        return;
    // An anchor serves one change only. If its participant is no longer listed, the loop ends and
    // the scroll position is left as it is.
    anchored_ = false;
    for (int row = 0; row < ordered_->rowCount(); ++row) {
        const QModelIndex index = ordered_->index(row, 0);
        const base::ConferenceCallParticipant* participant = participantAt(index);
        if (participant && participant->id() == anchor_) {
            QScrollBar* bar = listView_->verticalScrollBar();
            // Moves the bar by as much as the row has shifted, counting the bar's value in pixels.
            // With the bar at 200, the row formerly at -10 and now at 50, it becomes 200 + 50 + 10
            // = 260, and the row is at -10 again.
            bar->setValue(bar->value() + listView_->visualRect(index).top() - anchorTop_);
            return;
        }
    }
}

void CallParticipantsList::updateMuteAllButton()
{
    base::ConferenceCall* call = conferenceCall();
    if (!call)
        return;
    // One unmuted participant is enough for the button to offer muting; it offers unmuting only
    // when none is left.
    const bool unmuted = call->hasUnmutedParticipants();
    muteAllButton_->setText(unmuted ? tr("Mute All") : tr("Unmute All"), true, true);
    muteAllButton_->setIcon(gui::style.pixmapCopy(unmuted ? icons::kSvgCallMuteallSmall
                                                          : icons::kSvgCallUnmuteallSmall));
}

void CallParticipantsList::onMuteAllParticipantsClicked()
{
    base::ConferenceCall* call = conferenceCall();
    if (!call || !calls::CallsManager::exists())
        return;
    // Passes the same test that chose the label: true mutes everyone while somebody is unmuted,
    // false lifts the mute. It is read anew at the click, so the action follows the call's present
    // state.
    calls::CallsManager::instance()->setAllParticipantsMuted(call->hasUnmutedParticipants());
}

QString CallParticipantsList::titleText() const
{
    base::ConferenceCall* call = conferenceCall();
    const int count = call ? call->participantCount() : 0;
    // With no participants the bare title is shown; with three it reads "Participants (3)" in the
    // untranslated text.
    if (count == 0)
        return title_;
    return title_ + QStringLiteral(" (%0)").replace(QLatin1String("%0"), QString::number(count));
}

void CallParticipantsList::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kPanel->color);
    if (!delegate_->isListLayout())
        return;
    const Font font(px(15), Font::Bold, 1);
    p.setPen(Qt::white);
    p.setFont(font->font);
    p.drawText(QRect(px(10), 0, width() - px(10), headerHeight_), Qt::AlignLeft | Qt::AlignVCenter,
               titleText());
}

void CallParticipantsList::resizeEvent(QResizeEvent*)
{
    updateLayout();
}

void CallParticipantsList::onParticipantClicked(QModelIndex index)
{
    auto* participant = static_cast<base::ConferenceCallParticipant*>(
        index.data(ModelConferenceParticipants::ParticipantRole).value<void*>());
    if (!participant || participant->isSelf() || !menu_)
        return;
    // For the participant already set, the items are kept current by the menu's own notifications,
    // so they are not built again.
    if (!(menu_->participantId() == participant->id()))
        menu_->setParticipant(participant);
    if (!menu_->hasNoActiveItem()) {
        const QRect r = listView_->visualRect(index);
        const QPoint v = listView_->pos();
        // Puts the menu left of the row, overlapping it by 3 units, and centres it on the row's
        // height. With a row at 100, 40 high, a list at 85 and a menu 100 high, y is 185 - 30 =
        // 155, so both centres are at 205.
        const QPoint local(r.left() + v.x() - menu_->width() + px(3),
                           r.top() + v.y() - (menu_->height() - r.height()) / 2);
        menu_->move(mapTo(menu_->parentWidget(), local));
        menu_->popup(1500);
        return;
    }
    // Reached only when the menu has nothing to offer. The video is then shown if the
    // participant's camera is active and the screen already has a central subscription.
    if (index.data(ModelConferenceParticipants::CameraActiveRole).toBool() && screen_ &&
        screen_->centralSubscriptionId() != 0)
        screen_->showParticipantVideo(participant->id());
}

void CallParticipantsList::onParticipantMenuItemSelected(tint32 id)
{
    base::ConferenceCall* call = conferenceCall();
    // Looked up again by id, because the participant may have left while the menu was open; the
    // result is then null and no action is taken.
    base::ConferenceCallParticipantPtr participant =
        call && menu_ ? call->participant(menu_->participantId()) : nullptr;
    if (participant && calls::CallsManager::exists()) {
        calls::CallsManager* manager = calls::CallsManager::instance();
        switch (id) {
            case CallParticipantMenu::AllowToSpeak:
                // The state is tested again in each branch, since the request may have been
                // answered between opening the menu and choosing.
                if (participant->isRequestedToSpeak())
                    manager->setAllowedToSpeak(participant->id(), true);
                break;
            case CallParticipantMenu::DeclineRequest:
                if (participant->isRequestedToSpeak())
                    manager->setAllowedToSpeak(participant->id(), false);
                break;
            case CallParticipantMenu::Mute:
                // Mute and Decline send the same command; what differs is the state they require,
                // speaking allowed or a request pending.
                if (participant->isAllowedToSpeak())
                    manager->setAllowedToSpeak(participant->id(), false);
                break;
            case CallParticipantMenu::Remove: {
                base::RVConversationPeer* peer = conversation();
                base::Context* owner = call->peer() ? call->peer()->context() : nullptr;
                // Removal goes through the API of the context that owns the peer, unlike the
                // speaking rights, which go through the calls manager. The right to remove is
                // checked again at this point.
                if (peer && peer->canRemoveMembers() && owner)
                    owner->apiWrapper()->deleteConferenceCallParticipant(call, participant);
                break;
            }
            default:
                break;
        }
    }
    if (menu_)
        menu_->setParticipant(nullptr);
}

void CallParticipantsList::onInviteClicked()
{
    base::RVConversationPeer* peer = conversation();
    if (peer && UiFacade::instance())
        UiFacade::instance()->showConversationMembersDialog(peer, 1, false, false);
}

void CallParticipantsList::onShareInviteClicked()
{
    base::ConferenceCall* call = conferenceCall();
    base::RVPeerData* peer = call ? call->peer() : nullptr;
    if (!peer || !peer->context())
        return;
    // Read at the click and not kept from the layout, as the token can change in between; an empty
    // one leaves the clipboard untouched.
    const QString token = callTokenOf(peer);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (token.isEmpty() || !clipboard)
        return;
    const int organization = peer->context()->organizationId();
    // A meeting and an ordinary call use different link forms built from the same organization id
    // and token.
    clipboard->setText(call->isMeetingCall() ? AppLink::joinMeetingLink(organization, token)
                                             : AppLink::callLink(organization, token));
    if (UiFacade::instance())
        UiFacade::instance()->showInfo(tr("Call invite link has been copied to clipboard"),
                                       QString());
}

void CallParticipantsList::onGuestInviteClicked()
{
    base::ConferenceCall* call = conferenceCall();
    if (!call || !conversation() || !UiFacade::instance())
        return;
    UiFacade::instance()->showDialog(new CallInvitationDialog(call), false, false);
}

void CallParticipantsList::onPeerUpdated(base::RVPeerData* peer, int flags)
{
    base::ConferenceCall* call = conferenceCall();
    // Only a change of this call's token matters here: the two share buttons are visible only with
    // a token, and showing or hiding them moves the list.
    if (call && peer && call->peer() == peer && (flags & base::RVPeerData::CallToken))
        updateLayout();
}

void CallParticipantsList::onParticipantConnected(const base::ConferenceCallParticipantPtr&)
{
    updateMuteAllButton();
    // The title carries the participant count and is painted by this widget, so it needs a repaint
    // besides the button's update.
    update();
}

void CallParticipantsList::onParticipantDisconnected(const base::ConferenceCallParticipantPtr&)
{
    updateMuteAllButton();
    update();
}

void CallParticipantsList::onParticipantAllowedToSpeakChanged(
    const base::ConferenceCallParticipantPtr&)
{
    // Speaking rights change no count, so the title needs no repaint here, only the button's
    // label.
    updateMuteAllButton();
}

void CallParticipantsList::onParticipantStateChanged(const base::ConferenceCallParticipantPtr&)
{
    updateMuteAllButton();
}

void CallParticipantsList::onParticipantsChanged()
{
    base::ConferenceCall* call = conferenceCall();
    // Most of the work is skipped unless the call has switched between moderated and ordinary; the
    // delegate's flag holds the last kind seen.
    if (!call || delegate_->isModerated() == call->isModerated())
        return;
    // The rows' icons and Mute All follow the new kind.
    delegate_->setModerated(call->isModerated());
    // The rows are painted on the view's viewport, so updating this widget alone would not redraw
    // their icons.
    listView_->viewport()->update();
    updateMuteAllButton();
    // Mute All depends on moderation, so its visibility and the list's top edge are worked out
    // again, after the label has been set.
    updateLayout();
}

}  // namespace crv::gui
