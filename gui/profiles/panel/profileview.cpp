/*
 * Shows one peer's profile as a title bar above a scroll area and replaces the content whenever
 * another peer is set. setPeer picks the title, creates the matching ProfileContent, places it in
 * the scroll area and lays it out; later updates of that peer are passed on to it. Full info is
 * requested when the view is activated, or by setPeer if the view is already visible. The title
 * bar reports clicks by signals, which the view connects to the main screen's undoView and to the
 * content's actions menu. Two helpers turn a peer id into its schema object and an availability
 * number into text.
 */
#include "gui/profiles/panel/profileview.h"

#include "base/model/peerdata.h"
#include "base/model/rvuser.h"
#include "base/values/peerid.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/profiles/panel/profilecontents.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/scrollarea.h"
#include "tl/schema/root/peers.h"

#include <QMouseEvent>
#include <QPainter>

namespace crv::gui {
namespace {

int titleBarHeight()
{
    return scaled(56, gui::style.scale);
}

int titleBarMargin()
{
    return gui::style.px10;
}

int borderOffset()
{
    return gui::style.px1;
}

}  // namespace

// Does not return null: an unknown type becomes a peerUser with id 0. An external user is
// identified by its email address instead of a number, and an anonymous chat keeps a 64-bit id
// where users, chats and channels use 32 bits.
QSharedPointer<tl::TLPeer> makeTLPeer(const PeerId& peer)
{
    using tl::core::TLint;
    switch (peer.type) {
        case PeerId::User:
            return QSharedPointer<tl::TL_peerUser>::create(TLint(qint32(peer.id)));
        case PeerId::Chat:
            return QSharedPointer<tl::TL_peerChat>::create(TLint(qint32(peer.id)));
        case PeerId::Channel:
            return QSharedPointer<tl::TL_peerChannel>::create(TLint(qint32(peer.id)));
        case PeerId::ExternalUser:
            return QSharedPointer<tl::TL_peerEmail>::create(
                tl::core::TLstring(base::externalUserEmail(peer)));
        case PeerId::AnonymousChat:
            return QSharedPointer<tl::TL_peerAnonymousChat>::create(
                tl::core::TLlong(quint64(peer.id)));
        default:
            return QSharedPointer<tl::TL_peerUser>::create(TLint(0));
    }
}

QString availabilityText(int kind)
{
    switch (kind) {
        case 0:
            return ProfileView::tr("Available");
        case 1:
            return ProfileView::tr("Available for");
        case 2:
            return ProfileView::tr("Available as backup");
        case 3:
            return ProfileView::tr("Unavailable");
        // Numbers outside 0 to 3 end here, so an unexpected value still gives a readable text.
        default:
            return ProfileView::tr("Undefined");
    }
}

ProfileTitlebar::ProfileTitlebar(AbstractView* parent)
    : RVWidget(parent),
      base::ContextMember(parent->context()),
      backButton_(new IconButton(this, gui::style.pixmapCopy(icons::kSvgTitlebarBack),
                                 gui::style.px10 * 4, gui::style.panelBackground)),
      actionsButton_(new IconButton(this, gui::style.pixmapCopy(icons::kSvgThreeDots),
                                    gui::style.px10 * 4, gui::style.panelBackground))
{
    connect(backButton_, &AbstractButton::clicked, this, &ProfileTitlebar::backClicked);
    connect(actionsButton_, &AbstractButton::clicked, this, &ProfileTitlebar::actionsClicked);
    // The whole bar works as a back button, not just the arrow, so the hand cursor covers all of
    // it.
    setCursor(Qt::PointingHandCursor);
}

ProfileTitlebar::~ProfileTitlebar() = default;

void ProfileTitlebar::setTitle(const QString& title)
{
    title_ = title;
    // Called directly to place the buttons again without a size change. The null event is fine
    // because the handler does not read its argument; keep it that way if the handler grows.
    resizeEvent(nullptr);
    update();
}

void ProfileTitlebar::resizeEvent(QResizeEvent*)
{
    const int margin = titleBarMargin();
    // Centred vertically: a 40 pixel high button in a 56 pixel high bar lands at y = 8.
    backButton_->move(margin, (height() - backButton_->height()) / 2);
    actionsButton_->move(width() - margin - actionsButton_->width(),
                         (height() - actionsButton_->height()) / 2);
}

void ProfileTitlebar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), gui::style.panelBackground->color);
    if (title_.isEmpty())
        return;
    const int margin = titleBarMargin();
    QFont font = gui::style.fontRegular20->font;
    font.setPixelSize(scaled(20, gui::style.scale));
    painter.setFont(font);
    painter.setPen(gui::style.text->color);
    // The text starts one margin to the right of the back button: with a margin of 10 and a button
    // 40 wide, that is x = 60.
    const QRect box(QPoint(2 * margin + backButton_->width(), 0),
                    QPoint(width() + margin - actionsButton_->width(), height() - gui::style.px4));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, title_);
}

void ProfileTitlebar::mousePressEvent(QMouseEvent*)
{
    pressed_ = true;
}

void ProfileTitlebar::mouseReleaseEvent(QMouseEvent* event)
{
    // The flag is cleared before the signal goes out, so no old press survives it. A click counts
    // when both press and release fall on the bar; dragging off it before the release cancels the
    // click.
    const bool wasPressed = pressed_;
    pressed_ = false;
    if (wasPressed && rect().contains(event->position().toPoint()))
        emit backClicked();
}

ProfileView::ProfileView(MainScreen* parent)
    : AbstractView(parent),
      scrollArea_(
          new ScrollArea(this, ScrollArea::ScrollBarOnHoverOnly | ScrollArea::TopLineWhenScrolled)),
      titleBar_(new ProfileTitlebar(this))
{
    connect(titleBar_, &ProfileTitlebar::backClicked, this, &ProfileView::backClicked);
    // The content changes with the peer, so content_ is read at the click; without a profile the
    // button does nothing.
    connect(titleBar_, &ProfileTitlebar::actionsClicked, this, [this] {
        if (content_)
            content_->showActionsMenu();
    });
    if (parent)
        connect(this, &ProfileView::backClicked, parent, &MainScreen::undoView);
}

ProfileView::~ProfileView() = default;

int ProfileView::viewId()
{
    return kViewId;
}

// Makes up for the request that setPeer skips while the view is hidden.
void ProfileView::activate()
{
    if (content_)
        content_->requestFullInfo();
}

void ProfileView::reset()
{
    // Forgetting the peer also lets a later setPeer with the same peer pass its equality test and
    // build the content again.
    peer_ = nullptr;
    titleBar_->setTitle(QString());
    delete content_;
    content_ = nullptr;
}

ProfileContent* ProfileView::createContent(int type)
{
    switch (type) {
        case base::RVPeerData::UserType:
            return new UserProfileContent(this);
        case base::RVPeerData::ChatType:
            return new ChatProfileContent(this);
        case base::RVPeerData::ChannelType:
            return new ChannelProfileContent(this);
        case base::RVPeerData::ExternalUserType:
            return new ExternalUserProfileContent(this);
        case base::RVPeerData::BookmarksType:
            return new BookmarksProfileContent(this);
        case base::RVPeerData::AnonymousChatType:
            return new AnonymousChatProfileContent(this);
        // setPeer handles the null by leaving the scroll area without a content.
        default:
            return nullptr;
    }
}

void ProfileView::setPeer(base::RVPeerData* peer)
{
    // Setting the same peer again keeps the existing content and sends no new request.
    if (peer == peer_)
        return;
    peer_ = peer;
    if (content_) {
        // The scroll area hands the widget back before it goes.
        scrollArea_->takeWidget();
        delete content_;
        content_ = nullptr;
    }
    if (!peer)
        return;
    if (peer->isChat()) {
        titleBar_->setTitle(tr("Group Info"));
    } else if (peer->isAnonymousChat()) {
        titleBar_->setTitle(tr("Anonymous Group Info"));
    } else if (peer->isChannel()) {
        titleBar_->setTitle(tr("Channel Info"));
    } else if (peer->isUser()) {
        titleBar_->setTitle(peer->isBot() ? tr("Bot Info") : tr("User Info"));
    } else if (peer->isExternalUser()) {
        titleBar_->setTitle(tr("External User Info"));
    }
    content_ = createContent(peer->type());
    if (!content_)
        return;
    // The content enters the scroll area first, then gets its peer, and is laid out last, when its
    // sections already know what they show.
    scrollArea_->setWidget(content_);
    content_->setPeer(peer);
    layoutContent();
    // A hidden view does not ask for details yet; activate does it when the view comes up.
    if (isVisible())
        content_->requestFullInfo();
}

void ProfileView::onPeerUpdated(base::RVPeerData* peer, int flags)
{
    if (!peer || peer != peer_ || !content_)
        return;
    content_->updatePeer(flags);
    // An update can show, hide or resize sections, so the layout is computed again after the
    // content has taken it in.
    layoutContent();
}

void ProfileView::layoutContent()
{
    if (content_)
        content_->updateLayout(scrollArea_->width(), scrollArea_->height());
}

// Geometry flows from here downwards: the bar and the scroll area are placed first, because
// layoutContent takes the content's size from the scroll area.
void ProfileView::resizeEvent(QResizeEvent*)
{
    const int border = borderOffset();
    titleBar_->setGeometry(border, 0, width(), titleBarHeight());
    scrollArea_->setGeometry(QRect(QPoint(border, titleBarHeight()), rect().bottomRight()));
    layoutContent();
}

void ProfileView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // While an animation paints the view, the normal background and the separator on the left edge
    // are skipped.
    if (paintAnimation(painter))
        return;
    painter.fillRect(rect(), gui::style.panelBackground->color);
    painter.fillRect(QRect(0, 0, 1, height()), gui::style.separator->color);
}

}  // namespace crv::gui
