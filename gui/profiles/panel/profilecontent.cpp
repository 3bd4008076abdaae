/*
 * Shows the profile of one peer: a round avatar, name, status line, QR and action buttons, and a
 * column of sections below. setPeer stores the peer and runs updatePeer, which refreshes the texts
 * and sections and then has updateLayout place everything. The peer may be null, so handlers and
 * menu actions test it when they run instead of relying on an earlier check. Header buttons work
 * through stored actions: an empty action hides its button, and the layout measures just the
 * active ones. Changes to the peer are requested through the context's API wrapper, with the
 * destructive menu entries behind a confirmation box.
 */
#include "gui/profiles/panel/profilecontent.h"

#include "app/core/clock.h"
#include "app/core/uifacade.h"
#include "base/account/accountmanager.h"
#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "base/history/history.h"
#include "base/model/photo.h"
#include "base/model/photomedia.h"
#include "base/model/rvuser.h"
#include "config/defaults.h"
#include "gui/callmeetingdialogs/scanscheduledmeetingqrdialog.h"
#include "gui/lists/modeldialogs.h"
#include "gui/painting/painting.h"
#include "gui/profiles/panel/profileview.h"
#include "gui/profiles/peerbuttonssection.h"
#include "gui/text/textcommand.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/scrollarea.h"
#include "gui/widgets/textbutton.h"
#include "gui/windows/uifacadeimpl.h"
#include "tl/schema/root/notify.h"
#include "tl/schema/root/photos.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <limits>
#include <utility>

namespace crv::gui {
namespace {

// Kind 0: the meeting-document media kinds.
constexpr quint32 kMeetingDocumentsFeature = 0;

// One button of the shared-media section: its untranslated text and the kind handed to the media
// overview.
struct MediaRow {
    const char* text;
    int kind;
    // Rows with this set are left out when the meeting-documents feature is unavailable.
    bool meetingDocument;
};

// The order here is the order on screen and is unrelated to the kind: "Photos" stands sixth but
// has kind 0. The texts are only marked for translation; tr() looks them up in the constructor, so
// the context written here has to match the class name.
constexpr MediaRow kMediaRows[] = {
    {QT_TRANSLATE_NOOP("crv::gui::ProfileContent", "Files"), 1, false},
    {QT_TRANSLATE_NOOP("crv::gui::ProfileContent", "Meetings minutes"), 2, true},
    {QT_TRANSLATE_NOOP("crv::gui::ProfileContent", "Meeting presentation"), 3, true},
    {QT_TRANSLATE_NOOP("crv::gui::ProfileContent", "Report"), 4, true},
    {QT_TRANSLATE_NOOP("crv::gui::ProfileContent", "KPI"), 5, true},
    {QT_TRANSLATE_NOOP("crv::gui::ProfileContent", "Photos"), 0, false},
    {QT_TRANSLATE_NOOP("crv::gui::ProfileContent", "Voice messages"), 6, false},
    {QT_TRANSLATE_NOOP("crv::gui::ProfileContent", "Web links"), 7, false},
    {QT_TRANSLATE_NOOP("crv::gui::ProfileContent", "Contacts"), 8, false},
    {QT_TRANSLATE_NOOP("crv::gui::ProfileContent", "Giphy GIFs"), 9, false},
    {QT_TRANSLATE_NOOP("crv::gui::ProfileContent", "Geo points"), 10, false},
};

const ProfileSectionsMetrics& metrics()
{
    return gui::style.profileSections;
}

// Mute state is both judged and toggled by the server's time, so that a wrong local clock can't
// make the two disagree.
qint32 serverNow()
{
    return appClock()->serverTime();
}

}  // namespace

ProfileContent::ProfileContent(ProfileView* view, int sectionLeft, int sectionContentLeft)
    : RVWidget(view),
      base::ContextMember(view->context()),
      view_(view),
      sectionLeft_(sectionLeft),
      sectionContentLeft_(sectionContentLeft),
      nameLabel_(new Label(this, QString(), gui::style.fontSemibold18,
                           Qt::AlignLeft | Qt::AlignVCenter, -1)),
      qrButton_(new IconButton(this, gui::style.pixmapCopy(icons::kSvgQrCode),
                               scaled(32, gui::style.scale), Color(Qt::transparent),
                               IconButton::NoHoverEffect)),
      statusButton_(new TextButton(this, QString(), TextButton::LinkStyle, gui::style.link,
                                   gui::style.secondaryText, gui::style.fontRegular14,
                                   QWIDGETSIZE_MAX)),
      primaryButton_(new FlatButton(this, QString(), gui::style.accent,
                                    gui::style.common.buttonPaddingX,
                                    gui::style.common.buttonPaddingY, gui::style.fontSemibold13)),
      secondaryButton_(new FlatButton(this, QString(), gui::style.accentLight,
                                      gui::style.common.buttonPaddingX,
                                      gui::style.common.buttonPaddingY, gui::style.fontSemibold13)),
      settingsSection_(
          new PeerButtonsSection(tr("SETTINGS"), sectionLeft, sectionContentLeft, this)),
      mediaSection_(new PeerButtonsSection(tr("SHARED FILES AND MEDIA"), sectionLeft,
                                           sectionContentLeft, this))
{
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change over the avatar.
    setMouseTracking(true);
    // Header buttons start hidden and inactive, both at once: updateLayout reads isActive(), not
    // visibility, to decide which buttons take up room.
    for (AbstractButton* button :
         {static_cast<AbstractButton*>(qrButton_), static_cast<AbstractButton*>(statusButton_),
          static_cast<AbstractButton*>(primaryButton_),
          static_cast<AbstractButton*>(secondaryButton_)}) {
        button->hide();
        button->setActive(false);
    }
    // The slot looks up the stored action at each click, so setHeaderButton can swap or empty it
    // without reconnecting.
    connect(primaryButton_, &AbstractButton::clicked, this, [this] {
        if (primaryAction_)
            primaryAction_();
    });
    connect(secondaryButton_, &AbstractButton::clicked, this, [this] {
        if (secondaryAction_)
            secondaryAction_();
    });
    connect(qrButton_, &AbstractButton::clicked, this, [this] {
        if (peer_ && !peer_->link().isEmpty())
            UiFacade::instance()->showDialog(new ScanPeerLinkQrDialog(peer_), true, false);
    });
    connect(statusButton_, &AbstractButton::clicked, this, [this] {
        if (statusAction_)
            statusAction_();
    });
    // Single shot because the delay changes with the status: each updateStatus() call works out
    // the next one and starts the timer again.
    statusTimer_.setSingleShot(true);
    connect(&statusTimer_, &QTimer::timeout, this, [this] {
        updateStatus();
        // updateStatus() has just put the button in the plain status colour; a status that can be
        // clicked needs its link colour back.
        if (statusAction_)
            statusButton_->setTextColor(gui::style.link);
    });

    for (PeerButtonsSection* section : {settingsSection_, mediaSection_})
        section->setFlags(BaseSection::TopMargin | BaseSection::TitleShown);

    // A temporary account gets no notification switch, just as showActionsMenu() gives it no clear
    // or delete entries.
    if (!base::isTempAccount()) {
        settingsSection_->addCheckbox(
            tr("Notifications"),
            [this] {
                base::Context* ctx = context();
                if (!peer_ || !ctx)
                    return;
                ctx->apiWrapper()->updateNotifySettings(
                    QSharedPointer<tl::TL_notifyPeer>::create(makeTLPeer(peer_->peerId())),
                    peer_->notifySettings().toggled(serverNow()));
            },
            [](const base::RVPeerData* peer) {
                if (!peer)
                    return false;
                // A read-only peer passes only if it is a channel the user has joined. For a
                // read-only peer of another sort the pointer stays null and the answer is false.
                // Peers that are not read-only pass unless they are the bookmarks.
                if (peer->isReadOnly()) {
                    const base::RVConversationPeer* channel =
                        peer->isChannel() ? peer->toConversationPeer() : nullptr;
                    return channel && !channel->isNotJoined();
                }
                return !peer->isBookmarks();
            },
            [](const base::RVPeerData* peer) {
                return peer && peer->notifySettings().isEnabled(serverNow());
            });
    }

    const bool meetingDocuments = config::isFeatureAvailable(kMeetingDocumentsFeature);
    for (const MediaRow& row : kMediaRows) {
        if (row.meetingDocument && !meetingDocuments)
            continue;
        // Copied to a local so that the callback, which outlives the loop, holds its own value.
        const int kind = row.kind;
        mediaSection_->addButton(
            tr(row.text),
            [this, kind] {
                if (peer_)
                    UiFacadeImpl::instance()->showMediaOverview(kind, peer_);
            },
            [](const base::RVPeerData* peer) { return peer && peer->hasUsableHistory(); },
            gui::style.link);
    }
}

ProfileContent::~ProfileContent() = default;

// Called with the id of a photo that has finished loading; repaints only if it is this peer's
// current avatar, so that other photos cost nothing.
void ProfileContent::onAvatarPhotoLoaded(quint64 photoId)
{
    if (!peer_)
        return;
    const QSharedPointer<AbstractPhoto> avatar = peer_->avatarPhoto(0);
    if (avatar && quint64(avatar->location().fileId) == photoId)
        update();
}

// Takes null to show no peer. The pointer is stored before setConcretePeer() and updatePeer() run,
// since the refresh reads peer_ and not an argument.
void ProfileContent::setPeer(base::RVPeerData* peer)
{
    peer_ = peer;
    setConcretePeer(peer);
    updatePeer(base::RVPeerData::AllUpdateFlags);
}

void ProfileContent::updatePeer(int flags)
{
    // Comes first because it sets statusText_, which is used below and again by updateLayout().
    updateStatus();
    settingsSection_->setPeer(peer_);
    mediaSection_->setPeer(peer_);
    nameLabel_->setText(peer_ ? Label::plainText(peer_->name()) : QString());
    statusButton_->setText(statusText_, true);
    const bool hasLink = peer_ && !peer_->link().isEmpty();
    qrButton_->setVisible(hasLink);
    qrButton_->setActive(hasLink);
    // Runs before the layout, so that any change it makes to header buttons or texts is measured
    // in the same pass.
    concretePeerUpdated(UpdatesFlags::fromInt(flags));
    // Zeros stand for the parent's size.
    updateLayout(0, 0);
}

// Rebuilds the status text and colour and sets up the next refresh. Without a peer a default
// status is used. The button is shown only when there is text, whether or not it has an action.
void ProfileContent::updateStatus()
{
    const base::PeerStatus status = peer_ ? peer_->statusText() : base::PeerStatus();
    statusText_ = status.text();
    statusColor_ = status.color().isNull() ? gui::style.secondaryText : status.color();
    statusButton_->setText(statusText_, true);
    statusButton_->setTextColor(statusColor_);
    statusButton_->setInactiveTextColor(statusColor_);
    statusButton_->setVisible(!statusText_.isEmpty());
    // A status with no refresh time of its own falls back to the one for the members' online
    // count; if both are 0 the timer stays stopped.
    qint64 refreshMs = status.refreshDelay();
    if (refreshMs == 0)
        refreshMs = membersOnlineRefreshMs(peer_);
    statusTimer_.stop();
    // QTimer takes an int, so a longer delay is cut: 3,000,000,000 ms becomes 2,147,483,647, about
    // 24.8 days. Firing early does no harm, as the handler computes the delay again. A negative
    // delay becomes 0 and fires on the next pass of the event loop.
    if (refreshMs != 0)
        statusTimer_.start(int(std::clamp<qint64>(refreshMs, 0, std::numeric_limits<int>::max())));
}

// Stores the action in the given member and lets it decide whether the button is there at all.
// Positions are not touched, so a call outside updatePeer() needs an updateLayout() after it.
void ProfileContent::setHeaderButton(FlatButton* button, Action& slot, Action action,
                                     const QString& text)
{
    slot = std::move(action);
    const bool set = bool(slot);
    button->setActive(set);
    button->setVisible(set);
    button->setText(text.toUpper(), true);
}

void ProfileContent::setPrimaryButton(Action action, const QString& text)
{
    setHeaderButton(primaryButton_, primaryAction_, std::move(action), text);
}

void ProfileContent::setSecondaryButton(Action action, const QString& text)
{
    setHeaderButton(secondaryButton_, secondaryAction_, std::move(action), text);
}

// Makes the status line a link, or plain text again when the action is empty. Visibility is left
// alone: with an empty status text the button stays hidden even if it has an action.
void ProfileContent::setStatusAction(Action action)
{
    statusAction_ = std::move(action);
    const bool set = bool(statusAction_);
    statusButton_->setActive(set);
    statusButton_->setTextColor(set ? gui::style.link : statusColor_);
}

// The order of calls is the order from top to bottom. The constructor makes the settings and media
// sections but does not add them, so they are placed only once they are passed in here.
void ProfileContent::addSection(BaseSection* section)
{
    sections_.append(section);
}

// Places everything for the given size, 0 meaning the parent's. The order matters: button sizes
// choose the row or stack form, width limits settle the text heights, those heights give the
// vertical start, and the sections follow below the header.
void ProfileContent::updateLayout(int width, int height)
{
    QWidget* parent = parentWidget();
    const int w = width ? width : (parent ? parent->width() : 0);
    const int h = height ? height : (parent ? parent->height() : 0);
    // With no parent, or one not yet sized, there is nothing to fit into; the widget shrinks to
    // nothing until a later call.
    if (w == 0 || h == 0) {
        resize(0, 0);
        return;
    }
    const int a = metrics().avatarSize;
    const int m = metrics().avatarMargin;
    const int p = metrics().spacing;
    // The second button at its own size: an earlier narrow layout may have
    // stretched it to the first one's.
    if (secondaryButton_->isActive())
        secondaryButton_->updateSize();
    const int b1 = primaryButton_->isActive() ? primaryButton_->width() : 0;
    const int b2 = secondaryButton_->isActive() ? p + secondaryButton_->width() : 0;
    // Both buttons fit in one row if margins, avatar and buttons stay within the width. With m =
    // 24, a = 100, p = 8 and buttons of 120 and 90, the sum is 72 + 100 + 120 + 98 = 390: a width
    // of 400 gives a row, 380 a stack.
    const bool wide = 3 * m + a + b1 + b2 <= w;
    const int q = m / 4;
    avatarRect_ = QRect(m, q, a, a);

    // The text width limit first: the heights below are those at this width,
    // not at an earlier, narrower one (where the name wraps to many lines).
    const bool hasLink = peer_ && !peer_->link().isEmpty();
    int textWidth = w - 3 * m - a;
    if (hasLink)
        textWidth -= qrButton_->width() - p;
    nameLabel_->setMaxWidth(textWidth);
    statusButton_->setMaxWidth(textWidth);

    // Adds up the height of the text and button block, which is then centred against the avatar.
    int t = nameLabel_->height();
    if (!statusText_.isEmpty())
        t += p / 2 + statusButton_->height();
    if (wide) {
        t += p / 2 + primaryButton_->height();
    } else {
        if (primaryButton_->isActive())
            t += p / 2 + primaryButton_->height();
        if (secondaryButton_->isActive())
            t += p / 2 + secondaryButton_->height();
    }
    // A block taller than the avatar's band (a name of many lines) starts
    // at the top rather than above it, and pushes the sections down.
    const int band = a + 2 * q;
    const bool tall = t > band;
    // With a = 100 and q = 6 the band is 112; a block of 60 starts at 26, so its middle, 56, is
    // also the avatar's. A block of 130 is tall and starts at 0.
    const int y0 = tall ? 0 : (band - t) / 2;
    const int x = m + avatarRect_.right();
    nameLabel_->move(x, y0);
    int y = y0 + nameLabel_->height();
    if (!statusText_.isEmpty()) {
        statusButton_->move(x + gui::style.px4, y + p / 2);
        y += p / 2 + statusButton_->height();
    }
    y += p;
    primaryButton_->move(x, y);
    // A hidden first button leaves no gap: the second takes its place.
    const bool first = primaryButton_->isActive();
    if (wide) {
        secondaryButton_->updateSize();
        secondaryButton_->move(first ? primaryButton_->geometry().right() + p : x, y);
    } else if (first) {
        secondaryButton_->move(x, primaryButton_->geometry().bottom() + p);
        // Stacked buttons look uneven at different widths, so the second grows to at least the
        // size of the first: 90 beside 120 becomes 120.
        secondaryButton_->resizeAtLeast(primaryButton_->width(), primaryButton_->height());
    } else {
        secondaryButton_->updateSize();
        secondaryButton_->move(x, y);
    }

    // QRect::bottom() is the last row inside the rectangle, hence the + 1 for the first free row
    // below a button.
    int headerBottom = y;
    if (primaryButton_->isActive())
        headerBottom = qMax(headerBottom, primaryButton_->geometry().bottom() + 1);
    if (secondaryButton_->isActive())
        headerBottom = qMax(headerBottom, secondaryButton_->geometry().bottom() + 1);
    y = q + a + m;
    if (tall)
        y = qMax(y, headerBottom + m);
    for (BaseSection* section : sections_) {
        // An empty section takes neither height nor the spacing after it, so hidden sections leave
        // no double gap.
        if (section->isEmpty()) {
            section->resize(0, 0);
            continue;
        }
        // Must come before height() is read below, as the section's height may depend on its
        // width.
        section->updateLayout(w);
        section->move(0, y);
        y += section->height() + p;
    }
    y += m;
    // At least the height asked for, so that short content still fills the view.
    const int contentHeight = qMax(y, h);

    if (hasLink)
        qrButton_->move(nameLabel_->geometry().right() + p, nameLabel_->y());
    resize(w, contentHeight);
    update();
}

// Tests the circle, not its square, by comparing squared distances. With a radius of 50, an offset
// of (30, 40) gives 2500, which is not below 2500, so the rim counts as outside. Before the first
// layout the rectangle is empty, the radius 0, and no point matches.
bool ProfileContent::isOnAvatar(const QPoint& point) const
{
    const QPoint centre((avatarRect_.left() + avatarRect_.right()) / 2,
                        (avatarRect_.top() + avatarRect_.bottom()) / 2);
    const int dx = point.x() - centre.x();
    const int dy = point.y() - centre.y();
    const int r = avatarRect_.width() / 2;
    return dx * dx + dy * dy < r * r;
}

// For a conversation the peer's own rights decide; among users only the account's own profile can
// be edited. False without a peer.
bool ProfileContent::isAvatarEditable() const
{
    if (!peer_)
        return false;
    if (const base::RVConversationPeer* conversation = peer_->toConversationPeer())
        return conversation->canEditInfo();
    const base::RVUser* user = peer_->toUser();
    return user && user->isSelf();
}

void ProfileContent::mousePressEvent(QMouseEvent* event)
{
    if (!peer_ || event->button() != Qt::LeftButton || !isOnAvatar(event->position().toPoint()))
        return;
    base::Context* ctx = context();
    if (!ctx)
        return;
    // An existing photo wins: the click opens it even where it could be edited. The cast also
    // gives null when there is no photo, and only then, or for media of another type, does the
    // click offer to choose one.
    if (auto* photo = dynamic_cast<base::RVPhotoMedia*>(peer_->photoMedia())) {
        ctx->openPhoto(photo->largestPhoto(0));
        return;
    }
    if (isAvatarEditable())
        ctx->selectPeerPhoto(peer_->peerId());
}

void ProfileContent::mouseMoveEvent(QMouseEvent* event)
{
    if (!peer_)
        return;
    // The hand appears where a press may do something: there is a photo to open or the avatar can
    // be changed.
    const bool hand =
        isOnAvatar(event->position().toPoint()) && (peer_->photoMedia() || isAvatarEditable());
    setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Draws only the avatar; the labels, buttons and sections are child widgets and paint themselves.
void ProfileContent::paintEvent(QPaintEvent*)
{
    if (!peer_)
        return;
    QPainter painter(this);
    paintPeerAvatar(painter, peer_, avatarRect_, gui::style.fontSemibold35, 0, 0);
}

void ProfileContent::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu has a single entry, so it opens only where that entry applies: on the avatar, with
    // a photo present and the right to change it.
    if (!peer_ || !isOnAvatar(event->pos()) || !isAvatarEditable() || !peer_->photoMedia())
        return;
    auto* menu = new ContextMenu(scaled(160, gui::style.scale), Color(Qt::white), Color(Qt::black),
                                 gui::style.fontRegular13E, true);
    // The menu has no parent to delete it, so it frees itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    ContextMenuAction* remove = menu->addAction(tr("Delete Photo"));
    connect(remove, &QAction::toggled, this, [this] { deletePhoto(); });
    menu->popup(event->globalPos());
}

void ProfileContent::deletePhoto()
{
    base::Context* ctx = context();
    if (!peer_ || !ctx)
        return;
    // A photo is removed by setting an empty one in its place; conversations and the user's own
    // profile have separate calls for it.
    const auto empty = QSharedPointer<tl::TL_inputPhotoEmpty>::create();
    if (const base::RVConversationPeer* conversation = peer_->toConversationPeer())
        ctx->apiWrapper()->editConversationPhoto(conversation, empty);
    else if (peer_->toUser() && peer_->toUser()->isSelf())
        ctx->apiWrapper()->updateProfilePhoto(empty);
}

// Adds nothing here. showActionsMenu() calls it before adding its own entries, so whatever it adds
// stands above "Clear history".
void ProfileContent::fillActionsMenu(ContextMenu*) {}

// Asks before running the action. Every "%0" in the text becomes the peer's name without text
// commands, or nothing if there is no peer. The action is called unchecked and so must not be
// empty.
void ProfileContent::confirm(const QString& text, Action onConfirmed)
{
    QString shown = text;
    shown.replace(QLatin1String("%0"), peer_ ? withoutTextCommands(peer_->name()) : QString());
    auto* box = new MessageBox(shown, 1, 0);
    // With this as the receiver, the connection ends if the profile is destroyed while the box is
    // open, and the action no longer runs.
    connect(box, &MessageBox::confirmed, this, [run = std::move(onConfirmed)] { run(); });
    UiFacade::instance()->showDialog(box, true, false);
}

void ProfileContent::showActionsMenu()
{
    auto* menu = new ContextMenu(scaled(220, gui::style.scale), Color(Qt::white), Color(Qt::black),
                                 gui::style.fontRegular13E, true);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillActionsMenu(menu);
    // Non-null only when there is a peer, which is why peer_ is used without a check inside the
    // block below.
    base::History* history = peer_ ? peer_->history() : nullptr;
    if (!base::isTempAccount() && history) {
        if (!history->isEmpty()) {
            connect(menu->addAction(tr("Clear history")), &QAction::toggled, this, [this] {
                confirm(tr("Are you sure, you want to clear history?"),
                        [this] { onClearHistoryConfirmed(); });
            });
        }
        // Channels get no delete entry, so a channel with an empty history adds nothing from this
        // block.
        if (!peer_->isChannel()) {
            connect(menu->addAction(tr("Delete conversation")), &QAction::toggled, this, [this] {
                confirm(tr("Are you sure, you want to delete all message history and leave "
                           "conversation?"),
                        [this] { deleteConversation(); });
            });
        }
    }
    if (menu->isEmpty()) {
        // Never shown, so it would never close and delete itself; it has to be deleted by hand.
        delete menu;
        return;
    }
    actionsMenu_ = menu;
    // At the cursor, shifted left and up so that it stays inside the window.
    QPoint at = QCursor::pos();
    // The window's geometry is in screen coordinates, like the cursor position.
    const QRect area = window()->geometry();
    if (area.contains(at)) {
        // With a window from 0 to 999 and a menu 220 wide, a cursor at 900 moves to 779. If the
        // menu is wider than the window, max() picks the left edge, so the menu's start stays
        // visible. A cursor outside the window is left where it is.
        at.setX(std::min(at.x(), std::max(area.left(), area.right() - menu->width())));
        at.setY(std::min(at.y(), std::max(area.top(), area.bottom() - menu->height())));
    }
    menu->popup(at);
}

ContextMenu* ProfileContent::actionsMenu() const
{
    // showActionsMenu() stores a ContextMenu here, which makes the static cast valid.
    return static_cast<ContextMenu*>(actionsMenu_.data());
}

void ProfileContent::onClearHistoryConfirmed()
{
    // Checked again because time passes while the box is open, and the peer or context may be gone
    // by then.
    if (base::Context* ctx = context(); ctx && peer_)
        ctx->apiWrapper()->clearPeerHistory(peer_);
}

// Sends the id of the history's newest message along with the peer, so without a history nothing
// is sent.
void ProfileContent::deleteConversation()
{
    base::Context* ctx = context();
    base::History* history = peer_ ? peer_->history() : nullptr;
    if (ctx && history)
        ctx->apiWrapper()->deleteConversation(peer_, history->topMessageId(), false);
}

// Does nothing until the history is loaded, unlike the entry in showActionsMenu(), whose
// confirmation calls deleteConversation() directly.
void ProfileContent::onDeleteConversationConfirmed()
{
    base::History* history = peer_ ? peer_->history() : nullptr;
    if (history && history->isLoaded())
        deleteConversation();
}

}  // namespace crv::gui
