/*
 * Shows the peer of the view's current history with its status line, and the buttons for calls,
 * search and anonymous chats. refresh() takes over a new peer by running a full peer update; later
 * updates, role changes and call state changes recompute only the parts they concern. Button
 * visibility is kept in a bit array, which the row layout and the title area are both worked out
 * from. Two single-shot timers drive the delayed peer details and the renewal of the status text.
 * Inside a call screen the bar shows a plain title and ignores the pointer.
 */
#include "gui/chatview/historytitlebar.h"

#include "app/core/clock.h"
#include "app/core/uifacade.h"
#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "base/history/history.h"
#include "base/model/anonymouschat.h"
#include "base/model/organization.h"
#include "base/model/participants.h"
#include "base/model/peerdata.h"
#include "base/model/rvuser.h"
#include "calls/callentity.h"
#include "calls/callsmodule.h"
#include "config/defaults.h"
#include "gui/chatview/historyview.h"
#include "gui/lists/modeldialogs.h"
#include "gui/mainscreen/callscreen.h"
#include "gui/painting/painting.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"

#include <QByteArray>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <limits>

namespace crv::gui {
namespace {

constexpr int kPeerDetailsDelayMs = 250;
constexpr qint32 kCreatorRole = 6;
constexpr qint32 kCallPermission = 8;
constexpr qint32 kConferencePermission = 10;
constexpr quint32 kScheduledCallFeature = 5;
// A peer update carrying any of these bits makes onPeerUpdated recompute the call buttons.
constexpr int kCallButtonFlags = 0x101d10;
constexpr int kTitleFlags = TitleTwoLines;

int px(int value)
{
    return scaled(value, gui::style.scale);
}

const Font& nameFont()
{
    return gui::style.fontSemibold13D;
}

const Font& statusFont()
{
    return gui::style.fontRegular13B;
}

// Right to left, after the screen-sharing button.
constexpr HistoryTitleBar::ButtonIndex kRightButtons[] = {
    HistoryTitleBar::AudioCallButton,      HistoryTitleBar::VideoCallButton,
    HistoryTitleBar::ConferenceCallButton, HistoryTitleBar::ScheduledCallButton,
    HistoryTitleBar::SearchButton,         HistoryTitleBar::AnonymousChatButton,
};

}  // namespace

HistoryTitleBar::HistoryTitleBar(HistoryView* view)
    : RVWidget(view),
      base::ContextMember(view->context()),
      view_(view),
      buttonVisible_(ButtonCount, true)
{
    const Color transparent(Qt::transparent);
    const int padding = gui::style.titleBar.height + px(2);
    // Stores the button under its index, where the rest of the class looks it up; as a child
    // widget it is deleted with the bar.
    const auto make = [&](int index, unsigned icon, int size, const Color& background) {
        auto* button = new IconButton(this, gui::style.pixmapCopy(icon), size, background);
        buttons_[size_t(index)] = button;
        return button;
    };
    make(BackButton, icons::kSvgArrowBack, px(32), gui::style.white);
    IconButton* anonymous =
        make(AnonymousChatButton, icons::kSvgAnonchatResume, padding, transparent);
    anonymous->setCheckable(true);
    anonymous->setPixmaps(gui::style.pixmapCopy(icons::kSvgAnonchatResume),
                          gui::style.pixmapCopy(icons::kSvgAnonchatSuspend));
    IconButton* search = make(SearchButton, icons::kSearch, padding, transparent);
    search->setCheckable(true);
    make(ScheduledCallButton, icons::kSvgScheduledCall, padding, transparent);
    make(VideoCallButton, icons::kSvgVideoCall, padding, transparent);
    make(AudioCallButton, icons::kSvgAudioCall, padding, transparent);
    make(ScreenCallButton, icons::kSvgScreensharingCall, padding, transparent)->setCheckable(true);
    make(ConferenceCallButton, icons::kSvgConferenceCall, padding, transparent);
    // The cross is cut out of a square in the bar's white: the button's
    // background shows through it, grey and the accent colour on hover.
    IconButton* close = new IconButton(this, gui::style.pixmapCopy(icons::kCloseSmallCutout),
                                       padding, gui::style.controlIcon, 0, gui::style.accent);
    buttons_[size_t(CloseButton)] = close;
    close->setHighlight(true, gui::style.white, 0.85f);

    // buttonVisible_ starts with all bits set, so these calls get past the early return in
    // setButtonVisible and really hide the buttons.
    for (int index : {BackButton, ScheduledCallButton, VideoCallButton, AudioCallButton,
                      ScreenCallButton, ConferenceCallButton})
        setButtonVisible(index, false);
    // Outside a call screen: search, no close button.
    setButtonVisible(CloseButton, false);

    connect(button(BackButton), &AbstractButton::clicked, this, &HistoryTitleBar::backClicked);
    connect(anonymous, &AbstractButton::clicked, this, [this] { onAnonymousChatClicked(); });
    connect(search, &AbstractButton::clicked, this, &HistoryTitleBar::searchClicked);
    connect(button(ScheduledCallButton), &AbstractButton::clicked, this,
            &HistoryTitleBar::scheduledCallClicked);
    connect(button(VideoCallButton), &AbstractButton::clicked, this,
            &HistoryTitleBar::videoCallClicked);
    connect(button(AudioCallButton), &AbstractButton::clicked, this,
            &HistoryTitleBar::audioCallClicked);
    connect(button(ScreenCallButton), &AbstractButton::clicked, this,
            &HistoryTitleBar::screenCallClicked);
    IconButton* conference = button(ConferenceCallButton);
    connect(conference, &AbstractButton::clicked, this, &HistoryTitleBar::conferenceCallClicked);
    connect(conference, &AbstractButton::mouseEnter, this, &HistoryTitleBar::conferenceCallEntered);
    connect(conference, &AbstractButton::mouseLeave, this, &HistoryTitleBar::conferenceCallLeaved);
    connect(close, &AbstractButton::clicked, this, &HistoryTitleBar::closeClicked);

    peerDetailsTimer_.setSingleShot(true);
    peerDetailsTimer_.setInterval(kPeerDetailsDelayMs);
    connect(&peerDetailsTimer_, &QTimer::timeout, this, [this] { askView("showPeerDetails"); });
    // Single shot because the delay differs each time: updateStatus() starts it again with
    // whatever the peer asks for.
    statusTimer_.setSingleShot(true);
    connect(&statusTimer_, &QTimer::timeout, this, [this] { updateStatus(); });

    // Outside a call screen a press on the bar opens the peer's info, which the hand cursor
    // announces. The parent chain is looked at once, as it stands during construction.
    if (!isInCallScreen())
        setCursor(Qt::PointingHandCursor);
    // The peer details appear on hover, and without tracking Qt sends moves only while a button is
    // held.
    setMouseTracking(true);
}

HistoryTitleBar::~HistoryTitleBar() = default;

base::History* HistoryTitleBar::history() const
{
    return view_->history();
}

base::RVPeerData* HistoryTitleBar::peer() const
{
    base::History* shown = history();
    return shown ? shown->peer() : nullptr;
}

// Without a context or an organization the answer is no, so the buttons that depend on it stay
// hidden.
bool HistoryTitleBar::hasPermission(qint32 code) const
{
    base::Context* owner = context();
    base::RVOrganization* organization = owner ? owner->organization() : nullptr;
    return organization && organization->hasPermission(code);
}

void HistoryTitleBar::askView(const char* slot)
{
    // By name: the view's slots, when it has them.
    const QByteArray signature = QByteArray(slot) + "()";
    if (view_->metaObject()->indexOfSlot(signature.constData()) >= 0)
        QMetaObject::invokeMethod(view_, slot);
}

void HistoryTitleBar::refresh()
{
    // Both timers may still be running for the previous peer. Stopped here, they cannot show its
    // details or refresh its status; updateStatus() starts the status timer again when the new
    // peer needs it.
    peerDetailsTimer_.stop();
    statusTimer_.stop();
    if (!peer()) {
        hide();
        return;
    }
    // With all flags set each flag-dependent step in onPeerUpdated runs, as nothing of the
    // previous peer's state may remain.
    onPeerUpdated(peer(), base::RVPeerData::AllUpdateFlags);
    show();
}

void HistoryTitleBar::setBackVisible(bool visible)
{
    setButtonVisible(BackButton, visible);
}

void HistoryTitleBar::setCompact(bool compact)
{
    if (compact == compact_)
        return;
    compact_ = compact;
    update();
}

void HistoryTitleBar::setSearchChecked(bool checked)
{
    button(SearchButton)->setChecked(checked);
}

void HistoryTitleBar::setButtonVisible(int index, bool visible)
{
    // The bit holds what was asked for, even while the bar itself is hidden and
    // QWidget::isVisible() would say false. Positions are not changed here; that is left to
    // layoutButtons().
    if (buttonVisible_.testBit(index) == visible)
        return;
    button(index)->setVisible(visible);
    buttonVisible_.setBit(index, visible);
    update();
}

// Takes text, colour and refresh delay from the peer, then plans its own next run. It also serves
// as the timer's handler, so a status that changes with time keeps renewing itself.
void HistoryTitleBar::updateStatus()
{
    base::RVPeerData* shown = peer();
    if (!shown)
        return;
    const base::PeerStatus status = shown->statusText();
    statusText_ = status.text();
    statusColor_ = status.color();
    statusRefreshMs_ = status.refreshDelay();
    // A delay of 0 means the peer's own status needs no renewal; the online members may still call
    // for one. If that is 0 too, the timer stays off until the next update.
    if (statusRefreshMs_ == 0)
        statusRefreshMs_ = membersOnlineRefreshMs(shown);
    statusTimer_.stop();
    // QTimer takes an int: a delay of 3,000,000,000 ms is cut to 2,147,483,647 instead of
    // overflowing, and a negative one fires at once.
    if (statusRefreshMs_ != 0)
        statusTimer_.start(
            int(std::clamp<qint64>(statusRefreshMs_, 0, std::numeric_limits<int>::max())));
    update();
}

// Handles two kinds of update: one for the peer shown, and one for a user who is a member of the
// chat shown, whose status can change the chat's status line.
void HistoryTitleBar::onPeerUpdated(base::RVPeerData* updated, int flags)
{
    base::RVPeerData* shown = peer();
    if (!shown || !updated)
        return;
    if (updated == shown) {
        updateStatus();
        const base::RVConversationPeer* conversation = shown->toConversationPeer();
        // Needs both an anonymous chat and the creator's role in it; others get no button.
        setButtonVisible(AnonymousChatButton, shown->isAnonymousChat() && conversation &&
                                                  conversation->role() == kCreatorRole);
        // Checked stands for a running chat, unchecked for a suspended one.
        if ((flags & base::RVPeerData::AnonymousChatState) && shown->isAnonymousChat())
            button(AnonymousChatButton)->setChecked(!shown->toAnonymousChat()->isSuspended());
        updateScheduledCallButton();
        if (flags & kCallButtonFlags)
            updateCallButtons();
        return;
    }
    // Starting the timer again with 0 ms replaces the pending run, so any number of member updates
    // handled before control returns to the event loop ends in one updateStatus(). That run also
    // sets the regular delay again.
    const base::RVConversationPeer* chat = shown->isChat() ? shown->toConversationPeer() : nullptr;
    // Read once the whole batch is in: a large group's members arrive
    // thousands at a time, and each read walks all of them.
    if (chat && updated->isUser() && chat->isParticipant(updated->peerId().id) &&
        (flags & base::RVPeerData::Status))
        statusTimer_.start(0);
}

void HistoryTitleBar::onRolesChanged()
{
    // The scheduled call needs the call permission as the call buttons do.
    updateScheduledCallButton();
    updateCallButtons();
}

// Depends on the peer, the feature and the permission but not on a running call, so
// callStateChanged() leaves it out.
void HistoryTitleBar::updateScheduledCallButton()
{
    base::RVPeerData* shown = peer();
    if (!shown)
        return;
    // The call's chat in a call screen offers no call buttons.
    setButtonVisible(ScheduledCallButton,
                     !isInCallScreen() && config::isFeatureAvailable(kScheduledCallFeature) &&
                         shown->isUser() && shown->canCall() && hasPermission(kCallPermission));
}

// The state passed in is not used, since updateCallButtons() reads it from callEntity().
void HistoryTitleBar::callStateChanged(CallStates)
{
    updateCallButtons();
}

void HistoryTitleBar::updateCallButtons()
{
    base::RVPeerData* shown = peer();
    if (!shown)
        return;
    const CallEntity* call = callEntity();
    // A call object that exists but is inactive counts the same as no call.
    const bool idle = !call || call->state() == INACTIVE;
    const bool canCall = shown->canCall() && hasPermission(kCallPermission);
    const bool canConference =
        shown->canStartConferenceCall() && hasPermission(kConferencePermission);
    setButtonVisible(AudioCallButton, idle && canCall);
    // Video also needs a capture device. Screen sharing is unchecked when it is offered again, so
    // it does not come back looking active after a call.
    if (idle && canCall) {
        setButtonVisible(VideoCallButton, calls::hasVideoCaptureDevices());
        setButtonVisible(ScreenCallButton, true);
        button(ScreenCallButton)->setChecked(false);
    } else {
        setButtonVisible(VideoCallButton, false);
        setButtonVisible(ScreenCallButton, false);
    }
    // Remembered before the change so that the menu is closed only when the button goes from shown
    // to hidden.
    const bool conferenceWasShown = isButtonVisible(ConferenceCallButton);
    setButtonVisible(ConferenceCallButton, idle && canConference);
    // The conference menu goes with its button.
    if (conferenceWasShown && !isButtonVisible(ConferenceCallButton))
        askView("hideConferenceCallsMenu");
    // Each button's place depends on which ones to its right are shown, so the row is laid out
    // after the last change.
    layoutButtons();
}

// Walks the visible buttons from right to left and returns the left edge of the last one. With
// `move` false it only measures, so titleArea() and the real layout share one calculation. At
// scale 1 in a bar 600 wide without the cross, 36 px buttons put screen sharing at 600 - 16 - 36 =
// 548 and the audio call at 548 - 5 - 36 = 507.
int HistoryTitleBar::placeRow(bool move) const
{
    const int h = height();
    const auto place = [h, move](IconButton* b, int left) {
        if (move)
            b->move(left, (h - b->height()) / 2);
    };
    // The row ends 16 px from the bar's right edge or, beside the close
    // cross, with the gap the buttons keep between each other.
    const bool closeShown = isButtonVisible(CloseButton);
    int x = closeShown ? width() - px(8) - button(CloseButton)->width() : width() - px(16);
    if (isButtonVisible(ScreenCallButton)) {
        IconButton* screen = button(ScreenCallButton);
        x -= (closeShown ? px(5) : 0) + screen->width();
        place(screen, x);
    }
    for (ButtonIndex index : kRightButtons) {
        if (!isButtonVisible(index))
            continue;
        IconButton* b = button(index);
        x -= px(5) + b->width();
        place(b, x);
    }
    return x;
}

void HistoryTitleBar::layoutButtons()
{
    const int h = height();
    const auto centred = [h](IconButton* b, int left) { b->move(left, (h - b->height()) / 2); };
    // The back button and the cross are placed even while hidden, as their positions do not depend
    // on the other buttons; they are then right when shown.
    centred(button(BackButton), px(5));
    IconButton* close = button(CloseButton);
    centred(close, width() - px(8) - close->width());
    placeRow(true);
}

// The space left for the name and status. At scale 1 it starts at 16, or at 5 + 32 + 10 = 47
// beside a back button 32 wide. In a narrow bar the right end can fall left of the start, so users
// of the width must allow for a negative one.
QRect HistoryTitleBar::titleArea() const
{
    const int left =
        isButtonVisible(BackButton) ? px(5) + button(BackButton)->width() + px(10) : px(16);
    // 16 px left of the buttons.
    const int right = placeRow(false) - px(16);
    return QRect(QPoint(left, px(4)), QPoint(right, height() - px(4)));
}

// What users are doing right now takes precedence over the stored status. Painting and hit testing
// both call this, so they work with the same text.
QString HistoryTitleBar::subtext() const
{
    base::History* shown = history();
    if (shown && shown->hasUserActions())
        return shown->actingText();
    return statusText_;
}

// Climbs the whole parent chain, since the call screen need not be the direct parent.
bool HistoryTitleBar::isInCallScreen() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<CallScreen*>(w))
            return true;
    }
    return false;
}

// Empty outside a call screen; inside, a group gives the general word and a single user the name.
QString HistoryTitleBar::callScreenTitle() const
{
    const base::RVPeerData* shown = peer();
    if (!shown || !isInCallScreen())
        return QString();
    return shown->isChat() ? tr("Chats") : shown->name();
}

void HistoryTitleBar::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setClipRect(event->rect());
    p.fillRect(rect(), gui::style.white->color);
    base::RVPeerData* shown = peer();
    if (!shown)
        return;
    if (isInCallScreen()) {
        const QRect area = titleArea();
        p.setFont(nameFont()->font);
        p.setPen(gui::style.black->color);
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                   nameFont()->metrics.elidedText(callScreenTitle(), Qt::ElideRight,
                                                  std::max(0, area.width())));
        return;
    }
    // history() needs no check here: peer() returned non-null above, which it does only with a
    // history.
    const bool acting = history()->hasUserActions();
    TitleSubtext line;
    line.text = subtext();
    line.font = statusFont();
    line.color = acting ? gui::style.accent : statusColor_;
    paintPeerTitle(p, shown, titleArea(), nameFont(), gui::style.black, line,
                   compact_ ? kTitleFlags | TitleAvatar : kTitleFlags);
}

void HistoryTitleBar::resizeEvent(QResizeEvent*)
{
    layoutButtons();
}

// Opens the peer's info at once on the press, except in the 16 px left margin when there is no
// back button: there the press is only noted and mouseReleaseEvent decides.
void HistoryTitleBar::mousePressEvent(QMouseEvent* event)
{
    base::RVPeerData* shown = peer();
    if (!shown || event->button() != Qt::LeftButton || isInCallScreen())
        return;
    if (!isButtonVisible(BackButton) && event->position().x() < px(16)) {
        pressedInLeftMargin_ = true;
        return;
    }
    pressedInLeftMargin_ = false;
    UiFacade::instance()->showPeerInfo(shown, false);
}

void HistoryTitleBar::mouseReleaseEvent(QMouseEvent* event)
{
    // Leaves the conversation only if press and release both fell in the left margin; moving out
    // before letting go cancels. This is worked out before the flag is cleared below.
    const bool closing = peer() && event->button() == Qt::LeftButton && !isInCallScreen() &&
                         !isButtonVisible(BackButton) && pressedInLeftMargin_ &&
                         event->position().x() < px(16);
    pressedInLeftMargin_ = false;
    if (closing && context())
        context()->setCurrentPeer(PeerId{PeerId::None, 0}, false);
}

void HistoryTitleBar::mouseMoveEvent(QMouseEvent* event)
{
    base::RVPeerData* shown = peer();
    if (!shown || isInCallScreen())
        return;
    // Gets the same area and subtext that paintEvent draws with, so the parts it reports match
    // what is on screen.
    const int part =
        hitTestPeerTitle(event->position().toPoint(), titleArea(), shown, subtext(), compact_);
    if (part == 3) {
        // Each move starts the 250 ms over, so the details open only once the pointer has come to
        // rest.
        peerDetailsTimer_.start();
        return;
    }
    peerDetailsTimer_.stop();
    askView("hidePeerDetails");
}

void HistoryTitleBar::leaveEvent(QEvent*)
{
    if (!peer() || isInCallScreen())
        return;
    // No moves arrive after the pointer has left, so a pending timer would otherwise still open
    // the details.
    peerDetailsTimer_.stop();
    askView("hidePeerDetails");
}

// Only sends the request; the button's checked state is set from the chat itself when
// onPeerUpdated receives the new state.
void HistoryTitleBar::onAnonymousChatClicked()
{
    base::RVPeerData* shown = peer();
    base::anonymous::RVAnonymousChat* chat = shown ? shown->toAnonymousChat() : nullptr;
    if (!chat || !context())
        return;
    if (chat->isSuspended())
        context()->apiWrapper()->resumeAnonymousChat(chat);
    else
        context()->apiWrapper()->suspendAnonymousChat(chat);
}

}  // namespace crv::gui
