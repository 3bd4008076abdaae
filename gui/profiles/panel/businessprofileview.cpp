/*
 * Shows the business profile of either a user or an anonymous user, in a title bar above a
 * scrolled content widget. Setting the subject calls loaded(), which starts the requests through
 * initialize(); their answers, like later changes of the peer, end in refresh(). That method
 * copies the model's data into the widgets, decides which of them are visible and then runs
 * updateLayout(), which places them by hand. Visibility has to be settled before the final layout,
 * since hidden sections get no space.
 */
#include "gui/profiles/panel/businessprofileview.h"

#include "app/core/clock.h"
#include "app/core/uifacade.h"
#include "base/account/accountmanager.h"
#include "base/api/apiwrapper.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/model/anonymoususer.h"
#include "base/model/businessextendedprofile.h"
#include "base/model/peerclickcallback.h"
#include "base/model/rvuser.h"
#include "calls/callsmanager.h"
#include "config/defaults.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/painting/painting.h"
#include "gui/profiles/availabilitycombobox.h"
#include "gui/profiles/businessprofilephotoseditdialog.h"
#include "gui/profiles/businesssections.h"
#include "gui/profiles/panel/profileview.h"
#include "gui/profiles/peerbuttonssection.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"
#include "gui/widgets/rating.h"
#include "gui/widgets/scrollarea.h"
#include "tl/schema/account/account.h"
#include "tl/schema/root/notify.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QPainter>
#include <QPointer>
#include <QStringListModel>

#include <algorithm>
#include <memory>

namespace crv::gui {
namespace {

// Kind 0: the meeting-document media kinds.
constexpr quint32 kMeetingDocumentsFeature = 0;

constexpr int kLeftAligned = Qt::AlignLeft | Qt::AlignVCenter;

// One button of the shared media section. The text is kept untranslated and goes through tr() when
// the button is made; the kind is what showMediaOverview() receives.
struct SharedMediaRow {
    const char* text;
    int kind;
    bool meetingDocument;
};

// The context given here must be the one Content::tr() looks in, or the English text stays.
// Buttons are added in this order, which is not that of the kinds: "Photos" has kind 0 but comes
// sixth.
constexpr SharedMediaRow kSharedMedia[] = {
    {QT_TRANSLATE_NOOP("crv::gui::BusinessProfileView::Content", "Files"), 1, false},
    {QT_TRANSLATE_NOOP("crv::gui::BusinessProfileView::Content", "Meetings minutes"), 2, true},
    {QT_TRANSLATE_NOOP("crv::gui::BusinessProfileView::Content", "Meeting presentation"), 3, true},
    {QT_TRANSLATE_NOOP("crv::gui::BusinessProfileView::Content", "Report"), 4, true},
    {QT_TRANSLATE_NOOP("crv::gui::BusinessProfileView::Content", "KPI"), 5, true},
    {QT_TRANSLATE_NOOP("crv::gui::BusinessProfileView::Content", "Photos"), 0, false},
    {QT_TRANSLATE_NOOP("crv::gui::BusinessProfileView::Content", "Voice messages"), 6, false},
    {QT_TRANSLATE_NOOP("crv::gui::BusinessProfileView::Content", "Web links"), 7, false},
    {QT_TRANSLATE_NOOP("crv::gui::BusinessProfileView::Content", "Contacts"), 8, false},
    {QT_TRANSLATE_NOOP("crv::gui::BusinessProfileView::Content", "Giphy GIFs"), 9, false},
    {QT_TRANSLATE_NOOP("crv::gui::BusinessProfileView::Content", "Geo points"), 10, false},
};

int rounded(int value)
{
    return scaled(value, gui::style.scale);
}

int titleBarHeight()
{
    return rounded(56);
}

int sectionSpacing()
{
    return gui::style.px8;
}

qint32 serverNow()
{
    return appClock()->serverTime();
}

// The size is fixed here, after the text is set, because updateLayout() only moves the buttons and
// reads their width and height.
IconButton* actionButton(QWidget* parent, unsigned icon, const QString& text)
{
    auto* button = new IconButton(parent, gui::style.pixmapCopy(icon), -1, Color(Qt::transparent),
                                  IconButton::LightenOnHover | IconButton::TextBelow);
    button->setText(text, gui::style.text, Font(rounded(12), 0, 1), gui::style.px4);
    button->adjustSize();
    return button;
}

// The first line below the widget, one more than QRect::bottom() gives: y 10 and height 20 make
// 30, not 29.
int bottomOf(const QWidget* widget)
{
    return widget->y() + widget->height();
}

}  // namespace

BusinessProfileView::BusinessProfileView(MainScreen* parent)
    : AbstractView(parent),
      titleBar_(new ProfileTitlebar(this)),
      scrollArea_(
          new ScrollArea(this, ScrollArea::ScrollBarOnHoverOnly | ScrollArea::TopLineWhenScrolled)),
      content_(new Content(this))
{
    scrollArea_->setWidget(content_);
    connect(titleBar_, &ProfileTitlebar::backClicked, this, &BusinessProfileView::backClicked);
    connect(titleBar_, &ProfileTitlebar::actionsClicked, content_, &Content::showActionsMenu);
    // Without a main screen the view still emits backClicked(), but nothing here answers it.
    if (parent)
        connect(this, &BusinessProfileView::backClicked, parent, &MainScreen::undoView);
}

BusinessProfileView::~BusinessProfileView() = default;

void BusinessProfileView::setUser(base::RVUser* user)
{
    content_->setUser(user);
    loaded();
}

void BusinessProfileView::setAnonymousUser(base::anonymous::RVAnonymousUser* user)
{
    content_->setAnonymousUser(user);
    loaded();
}

// Needs the subject to be set already. The requests go out first, then the content is fitted to
// the scroll area's present size.
void BusinessProfileView::loaded()
{
    content_->initialize();
    content_->updateLayout(scrollArea_->width(), scrollArea_->height());
    titleBar_->setTitle(tr("Professional Profile"));
}

int BusinessProfileView::viewId()
{
    return kViewId;
}

// Nothing to do on showing or hiding: loading is started by setting the user.
void BusinessProfileView::activate() {}

void BusinessProfileView::deactivate() {}

// Setting a null user clears the anonymous one too. The gallery needs its own call, because
// initialize() gives it a collection only when there is an owner.
void BusinessProfileView::reset()
{
    content_->setUser(nullptr);
    content_->gallerySection()->setCollection(nullptr);
}

// Ignored: the subject comes in through setUser() or setAnonymousUser().
void BusinessProfileView::setPeer(base::RVPeerData*) {}

void BusinessProfileView::setLayoutMode(bool) {}

bool BusinessProfileView::isInHistory()
{
    return true;
}

bool BusinessProfileView::isDisposable()
{
    return false;
}

void BusinessProfileView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // While an animation paints the view, the normal background must not be drawn over it.
    if (paintAnimation(painter))
        return;
    painter.fillRect(rect(), gui::style.panelBackground->color);
    // The separator takes the leftmost pixel column; resizeEvent() starts the children at x = 1 to
    // keep it visible.
    painter.fillRect(QRect(0, 0, 1, height()), gui::style.separator->color);
}

void BusinessProfileView::resizeEvent(QResizeEvent*)
{
    titleBar_->setGeometry(1, 0, width(), titleBarHeight());
    // A QRect built from two points includes both. In a view of 401 x 656 with a title bar of 56,
    // the area runs from (1, 56) to (400, 655), which is 400 x 600, the size passed to
    // updateLayout() below.
    scrollArea_->setGeometry(QRect(QPoint(1, titleBarHeight()), rect().bottomRight()));
    content_->updateLayout(width() - 1, height() - titleBarHeight());
}

// The sections take both indents as arguments, so the indents must be declared ahead of them in
// the class.
BusinessProfileView::Content::Content(BusinessProfileView* view)
    : RVWidget(view),
      ContextMember(view->context()),
      titleIndent_(gui::style.profileSections.avatarMargin),
      contentIndent_(gui::style.profileSections.avatarMargin),
      nameLabel_(new Label(this, QString(), gui::style.fontSemibold18, kLeftAligned, -1, tr("Name"),
                           Label::SingleLine | Label::CopyMenu)),
      specializationLabel_(new Label(this, QString(), gui::style.fontRegular14, kLeftAligned, -1,
                                     tr("Specialization"), Label::SingleLine | Label::CopyMenu)),
      availabilityBox_(new AvailabilityComboBox(this)),
      availabilityRows_(
          new QStringListModel({base::RVBusinessExtendedAvailability(0).text(),
                                QCoreApplication::translate("QApplication", "Available for"),
                                base::RVBusinessExtendedAvailability(2).text(),
                                base::RVBusinessExtendedAvailability(3).text()},
                               this)),
      rating_(new Rating(this, 5, gui::style.pixmapCopy(icons::kSvgStar18), gui::style.rating,
                         gui::style.white, gui::style.fontRegular12, gui::style.px4, 0,
                         Rating::ShowVotes | Rating::ShowValue)),
      chatButton_(actionButton(this, icons::kSvgBusinessChat, tr("Chat"))),
      callButton_(actionButton(this, icons::kSvgBusinessAudiocall, tr("Call"))),
      videoButton_(actionButton(this, icons::kSvgBusinessVideocall, tr("Video"))),
      shareButton_(actionButton(this, icons::kSvgBusinessShare, tr("Share"))),
      settingsSection_(new PeerButtonsSection(tr("SETTINGS"), titleIndent_, contentIndent_, this)),
      sharedMediaSection_(
          new PeerButtonsSection(tr("Shared media"), titleIndent_, contentIndent_, this)),
      infoSection_(new BusinessInfoSection(QString(), titleIndent_, contentIndent_, this)),
      socialNetworksSection_(new BusinessSocialNetworksSection(tr("Social Networks"), titleIndent_,
                                                               contentIndent_, this)),
      hoursSection_(
          new BusinessHoursSection(tr("Availability hours:"), titleIndent_, contentIndent_, this)),
      extendedInfoSection_(
          new BusinessExtendedInfoSection(QString(), titleIndent_, contentIndent_, this)),
      gallerySection_(new BusinessGallerySection(tr("Gallery"), titleIndent_, contentIndent_, this))
{
    specializationLabel_->setColors(gui::style.secondaryText);
    // The row number doubles as the availability status: onAvailabilityChosen() builds the status
    // straight from it, so rows must not be reordered or inserted without regard to that.
    availabilityBox_->setModel(availabilityRows_);
    for (BaseSection* section : sections())
        section->setTopMargin(gui::style.px6);
    sharedMediaSection_->setFlags(BaseSection::TopMargin | BaseSection::TitleShown);
    setBusinessTitleStyle(sharedMediaSection_);
    addSettings();
    addSharedMedia();

    // The gallery fills independently of the profile, and refresh() decides anew whether it is
    // empty and must stay hidden.
    connect(gallerySection_, &BusinessGallerySection::contentChanged, this, &Content::refresh);
    connect(availabilityBox_, &ComboBox::selectionChanged, this, &Content::onAvailabilityChosen);
    connect(availabilityBox_, &AvailabilityComboBox::hoursClicked, this, &Content::onHoursChosen);
    connect(chatButton_, &AbstractButton::clicked, this, [this] {
        base::RVAppManager* manager = base::RVAppManager::instance();
        base::Context* ctx = context();
        if (manager && ctx)
            manager->activateContext(ctx->organizationId(), user_ ? user_->peerId() : PeerId(),
                                     true);
    });
    connect(callButton_, &AbstractButton::clicked, this, [this] { startCall(CallTypes::Audio); });
    connect(videoButton_, &AbstractButton::clicked, this, [this] { startCall(CallTypes::Video); });
    // Nothing is shared at the click itself. A callback with the user's peer id is handed to the
    // context.
    connect(shareButton_, &AbstractButton::clicked, this, [this] {
        base::Context* ctx = context();
        if (user_ && ctx)
            ctx->setPeerClickCallback(
                std::make_unique<base::ShareContactCallback>(user_->peerId(), ctx));
    });
    // Choosing an item can change the section's height, so the sections below it have to be placed
    // again.
    connect(extendedInfoSection_, &BusinessExtendedInfoSection::itemSelected, this,
            [this] { updateLayout(width(), height()); });
    // Everything but the name label stays hidden until refresh() finds an extended profile.
    hideAll();
}

// The requests are cancelled while the widgets their callbacks would touch still exist, and then
// the owner is let go.
BusinessProfileView::Content::~Content()
{
    profileRequest_.cancel();
    extendedProfileRequest_.cancel();
    setBusinessProfileOwner(nullptr);
}

// Temporary accounts get no settings at all. For others, the first function acts on a click, the
// second tells for which peers the box applies and the third gives its state.
void BusinessProfileView::Content::addSettings()
{
    if (base::isTempAccount())
        return;
    settingsSection_->addCheckbox(
        tr("Notifications"),
        [this] {
            base::Context* ctx = context();
            if (!user_ || !ctx)
                return;
            // The switch is worked out from the server's time, as is the state shown by the box,
            // so both agree on whether a mute has run out.
            ctx->apiWrapper()->updateNotifySettings(
                QSharedPointer<tl::TL_notifyPeer>::create(makeTLPeer(user_->peerId())),
                user_->notifySettings().toggled(serverNow()));
        },
        [](const base::RVPeerData* peer) {
            return peer && !peer->isReadOnly() && !peer->isBookmarks();
        },
        [](const base::RVPeerData* peer) {
            return peer && peer->notifySettings().isEnabled(serverNow());
        });
}

void BusinessProfileView::Content::addSharedMedia()
{
    const bool meetingDocuments = config::isFeatureAvailable(kMeetingDocumentsFeature);
    for (const SharedMediaRow& row : kSharedMedia) {
        if (row.meetingDocument && !meetingDocuments)
            continue;
        // The lambda takes the kind by value but reads user_ at the click, so buttons made once in
        // the constructor serve whichever user is shown later.
        const int kind = row.kind;
        sharedMediaSection_->addButton(
            tr(row.text),
            [this, kind] {
                if (user_)
                    UiFacade::instance()->showMediaOverview(kind, user_);
            },
            [](const base::RVPeerData* peer) {
                return peer && peer->hasUsableHistory() && !base::isTempAccount();
            },
            gui::style.accent);
    }
}

// The order from top to bottom in updateLayout(). hideAll() walks the same list, so a section
// missing from it would be neither placed nor hidden.
QList<BaseSection*> BusinessProfileView::Content::sections() const
{
    return {infoSection_,    socialNetworksSection_, hoursSection_,   extendedInfoSection_,
            gallerySection_, sharedMediaSection_,    settingsSection_};
}

// The order from left to right. Placing and hiding both go through this list.
QList<IconButton*> BusinessProfileView::Content::actionButtons() const
{
    return {chatButton_, callButton_, videoButton_, shareButton_};
}

// At most one of user_ and anonymousUser_ is set: each setter clears the other. The business
// profile owner is whichever was given, so code that treats both alike goes through
// businessProfileOwner().
void BusinessProfileView::Content::setUser(base::RVUser* user)
{
    user_ = user;
    anonymousUser_ = nullptr;
    infoSection_->setUser(user);
    setBusinessProfileOwner(user);
}

void BusinessProfileView::Content::setAnonymousUser(base::anonymous::RVAnonymousUser* user)
{
    anonymousUser_ = user;
    user_ = nullptr;
    infoSection_->setUser(nullptr);
    setBusinessProfileOwner(user);
}

// Call it after one of the setters, as it picks the requests by which pointer is set. An earlier
// failure is forgotten first, so the name label can return to "Loading..." while new answers are
// awaited.
void BusinessProfileView::Content::initialize()
{
    loadFailed_ = false;
    base::Context* ctx = context();
    base::ApiWrapper* api = ctx ? ctx->apiWrapper() : nullptr;
    // The callbacks hold a guarded pointer, which becomes null when the content is destroyed, so a
    // late answer does nothing.
    const QPointer<Content> self(this);
    if (api && user_) {
        // For a blocked, deleted or deactivated user no profile or gallery is requested.
        if (!user_->isBlocked() && !user_->isDeleted() && !user_->isDeactivated()) {
            api->requestFullUserInfo(user_);
            profileRequest_ = api->requestBusinessProfile(user_, [self](bool) {
                if (self)
                    self->refresh();
            });
            // Remembers whom the request was for. If another user is shown when the answer comes,
            // user_ differs from it and the availability is not asked for.
            base::RVUser* asked = user_;
            extendedProfileRequest_ =
                api->requestExtendedUserProfile(user_, [self, asked](bool ok) {
                    if (!self)
                        return;
                    self->loadFailed_ = !ok;
                    base::Context* current = self->context();
                    if (ok && current && self->user_ == asked) {
                        // Availability is requested only after the extended profile arrived. When
                        // it is answered, the box becomes active on the own profile and stays
                        // inactive on others.
                        current->apiWrapper()->requestExtendedUserAvailablity(
                            asked, [self, asked](bool answered) {
                                // The content may be gone or show someone else.
                                if (answered && self && self->user_ == asked)
                                    self->availabilityBox_->setActive(asked->isSelf());
                            });
                    }
                    self->refresh();
                });
            api->requestBusinessPhotoGallery(user_);
        }
        api->updateNavigationState(
            QSharedPointer<tl::account::TL_navigationStateUserInfo>::create(user_->inputUser()));
    } else if (api && anonymousUser_) {
        profileRequest_ = api->requestBusinessProfile(anonymousUser_, [self](bool) {
            if (self)
                self->refresh();
        });
        extendedProfileRequest_ = api->requestExtendedUserProfile(anonymousUser_, [self](bool ok) {
            if (!self)
                return;
            self->loadFailed_ = !ok;
            self->refresh();
        });
        api->requestBusinessPhotoGallery(anonymousUser_);
    }
    // The gallery gets the owner's collection before refresh() asks whether the section is empty.
    if (base::RVBusinessProfileOwner* owner = businessProfileOwner())
        gallerySection_->setCollection(owner->photoGallery());
    refresh();
    updateLayout(width(), height());
    // After refresh() has set the name label, the rest is hidden again; the next refresh(), from
    // an answer or a change, brings it back.
    hideAll();
}

// Brings the widgets in line with the model and may be called at any time. It has two outcomes: a
// full profile, or just the name label with a loading or failure text.
void BusinessProfileView::Content::refresh()
{
    base::RVBusinessProfileOwner* owner = businessProfileOwner();
    // A failed request wins over a profile the owner already has: with loadFailed_ set, the
    // failure text is shown and the old data is hidden.
    if (owner && owner->hasExtendedProfile() && !loadFailed_) {
        const QSharedPointer<base::RVBusinessExtendedProfile> profile = owner->extendedProfile();
        nameLabel_->setText(Label::plainText(profile->fullName()));
        specializationLabel_->setText(
            Label::plainText(profile->specializations().join(QStringLiteral(", "))));
        // The labels must have their final size before the layout, which stacks each widget below
        // the bottom of the one above.
        nameLabel_->adjustSize();
        specializationLabel_->adjustSize();
        specializationLabel_->show();
        rating_->setValue(profile->averageRating());
        rating_->setVotes(profile->totalRatings());
        rating_->show();
        availabilityBox_->show();
        availabilityBox_->setAvailability(profile->availability());
        availabilityBox_->resize(availabilityBox_->sizeHint());
        updateLayout(width(), height());

        infoSection_->setOwner(owner, false);
        socialNetworksSection_->setNetworks(profile->socialLinks());
        hoursSection_->setWorkingHours(profile->workingHours());
        extendedInfoSection_->setProfile(profile);
        // The casts give the list's entries one common type, without which the loop could not
        // deduce it. Visibility is set only after the sections have received their new data, since
        // isEmpty() depends on it.
        for (BaseSection* section : {static_cast<BaseSection*>(infoSection_),
                                     static_cast<BaseSection*>(socialNetworksSection_),
                                     static_cast<BaseSection*>(hoursSection_),
                                     static_cast<BaseSection*>(extendedInfoSection_),
                                     static_cast<BaseSection*>(gallerySection_)})
            section->setVisible(!section->isEmpty());

        // For an anonymous user user_ is null, so none of the four buttons appears. On the own
        // profile the chat button is hidden as well.
        chatButton_->setVisible(user_ && !user_->isSelf());
        const bool callable = user_ && user_->canCall();
        callButton_->setVisible(callable);
        videoButton_->setVisible(callable);
        shareButton_->setVisible(user_ && user_->hasContactInfo());

        for (PeerButtonsSection* section : {sharedMediaSection_, settingsSection_}) {
            if (!user_ || user_->isSelf()) {
                section->hide();
                continue;
            }
            // The peer is set first so that isEmpty() answers for this user: which buttons apply
            // is decided by the functions given with them, and these take the peer.
            section->setPeer(user_);
            section->setVisible(!section->isEmpty());
        }
    } else {
        nameLabel_->setText(loadFailed_ ? tr("Failed to get profile") : tr("Loading..."));
        nameLabel_->adjustSize();
        hideAll();
    }
    // The parent's size is used and not the content's own. updateLayout() never goes below the
    // height it is given, so passing the present height would keep the content from getting
    // shorter.
    if (QWidget* parent = parentWidget())
        updateLayout(parent->width(), parent->height());
    else
        resize(0, 0);
    update();
}

// Places everything from the top down and sets the content's height. It relies on the visibility
// and the label texts being up to date, and it also sets avatarRect_ for paintEvent().
void BusinessProfileView::Content::updateLayout(int width, int height)
{
    if (width == 0 || height == 0) {
        resize(width, height);
        return;
    }
    const int m = contentIndent_;
    const int side = rounded(150);
    // Below 400 px, scaled, the avatar is centred with the texts under it; otherwise they stand to
    // its right.
    const bool narrow = width < rounded(400);
    const base::RVBusinessProfileOwner* owner = businessProfileOwner();
    const bool extended = owner && owner->hasExtendedProfile();

    avatarRect_ = QRect(narrow ? (width - side) / 2 : m, m / 4, side, side);
    // With an indent of 20 and scale 1, a width of 600 leaves 600 - 40 - 170 = 390 px for text
    // beside the avatar, starting at x = 190. A width of 350 is narrow: the avatar starts at x =
    // 100 and the text gets 310 px.
    const int textWidth = width - 2 * m - (narrow ? 0 : side + m);
    nameLabel_->setMaxWidth(textWidth);
    specializationLabel_->setMaxWidth(textWidth);
    const int x0 = avatarRect_.x() + side + m;
    // Centres the widget in the narrow layout and ignores the shift there; in the wide one it
    // starts at x0 plus the shift. The calls below must keep their order, as each reads the
    // position of the widget placed before.
    const auto place = [narrow, width, x0](QWidget* widget, int y, int shift) {
        widget->move(narrow ? (width - widget->width()) / 2 : x0 + shift, y);
    };
    place(nameLabel_, narrow ? avatarRect_.y() + side + m : avatarRect_.y() + gui::style.px4, 0);
    place(specializationLabel_, bottomOf(nameLabel_) + gui::style.px2, 0);
    place(availabilityBox_, bottomOf(specializationLabel_) + gui::style.px8, -gui::style.px5);
    if (extended)
        place(rating_, bottomOf(availabilityBox_) + gui::style.px16, 0);

    // Hidden buttons keep their places in the row.
    const int gap = scaled(gui::style.px30, gui::style.scale);
    // The rating has a place only with an extended profile; without one the buttons follow the
    // availability box directly.
    const int buttonsTop =
        (extended ? bottomOf(rating_) : bottomOf(availabilityBox_)) + gui::style.px16;
    int visibleWidth = 0;
    int visibleCount = 0;
    int tallest = 0;
    for (const IconButton* button : actionButtons()) {
        // isVisibleTo() tells whether a button would show along with the content, so the result is
        // right even while the view itself is not on screen, when isVisible() would be false.
        if (!button->isVisibleTo(this))
            continue;
        visibleWidth += button->width();
        ++visibleCount;
        tallest = std::max(tallest, button->height());
    }
    // Four visible buttons of 50 px with gaps of 30 take 200 + 90 = 290, so in a width of 350 the
    // row starts at 30. The lower bound of 0 avoids a negative gap when no button is visible.
    int x = narrow ? (width - visibleWidth - std::max(0, visibleCount - 1) * gap) / 2
                   : avatarRect_.x() + side + gap;
    for (IconButton* button : actionButtons()) {
        button->move(x, buttonsTop);
        x += button->width() + gap;
    }

    // In the wide layout the header is as high as the avatar with its margins: an indent of 20
    // gives 5 + 150 + 20 = 175. In the narrow one the stacked texts are added to that.
    int y = m / 4 + side + m;
    if (narrow) {
        y += nameLabel_->height() + m + specializationLabel_->height() + gui::style.px8 +
             availabilityBox_->height() + gui::style.px12;
        if (extended)
            y += rating_->height() + m;
    }
    y += tallest + sectionSpacing();
    for (BaseSection* section : sections()) {
        if (section->isEmpty() || !section->isVisibleTo(this))
            continue;
        // The section is laid out for the width first, because its height, which moves the next
        // one down, is settled there.
        section->updateLayout(width);
        section->move(0, y);
        y += section->height() + sectionSpacing();
    }
    // The content fills at least the given height; when the sections need more, it grows and the
    // scroll area scrolls it.
    resize(width, std::max(height, y + m));
}

// Leaves the name label alone, as it carries the loading or failure text. The availability box is
// made inactive too and stays so until an answer for the own profile activates it.
void BusinessProfileView::Content::hideAll()
{
    specializationLabel_->hide();
    availabilityBox_->hide();
    availabilityBox_->setActive(false);
    rating_->hide();
    for (IconButton* button : actionButtons())
        button->hide();
    for (BaseSection* section : sections())
        section->hide();
}

void BusinessProfileView::Content::showActionsMenu()
{
    // The menu offers only editing, so it opens on the own profile alone.
    if (!user_ || !user_->isSelf())
        return;
    auto* menu = new ContextMenu(rounded(220), Color(Qt::white), Color(Qt::black),
                                 gui::style.fontRegular13E, true);
    // The menu has no other owner here and deletes itself on closing. The queued connection opens
    // the dialog from the event loop, after the menu has finished handling the click.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(
        menu->addAction(tr("Edit Photos")), &QAction::toggled, this,
        [] {
            UiFacade::instance()->showDialog(new BusinessProfilePhotosEditDialog(), true, false);
        },
        Qt::QueuedConnection);
    menu->popup(QCursor::pos());
}

void BusinessProfileView::Content::onAvailabilityChosen(const QModelIndex& index)
{
    availabilityBox_->resize(availabilityBox_->sizeHint());
    const int row = index.row();
    // This status needs an end time, so nothing is sent yet: the popup opens again for the hours,
    // and onHoursChosen() completes the choice.
    if (row == base::RVBusinessExtendedAvailability::AvailableUntil) {
        availabilityBox_->setText(tr("Available till ..."), true);
        availabilityBox_->resize(availabilityBox_->sizeHint());
        availabilityBox_->showPopup();
        return;
    }
    base::Context* ctx = context();
    // An invalid index has row -1, which is no status.
    if (!ctx || row < 0)
        return;
    ctx->apiWrapper()->setExtendedUserAvailablity(base::RVBusinessExtendedAvailability(row));
}

// Two hours give an end 2 * 3600 = 7200 seconds after the server's present time. The sum is done
// in 64 bits, so it cannot overflow the 32-bit time.
void BusinessProfileView::Content::onHoursChosen(tint32 hours)
{
    base::RVBusinessExtendedAvailability availability(
        base::RVBusinessExtendedAvailability::AvailableUntil);
    // Counted from the server's present, as the server reads the end.
    availability.setExpiresAt(
        QDateTime::fromSecsSinceEpoch(qint64(appClock()->serverTime()) + qint64(hours) * 3600));
    // The box shows the new status at once, without waiting for the server's answer.
    availabilityBox_->setAvailability(availability);
    availabilityBox_->hidePopup(false);
    if (base::Context* ctx = context())
        ctx->apiWrapper()->setExtendedUserAvailablity(availability);
}

void BusinessProfileView::Content::startCall(qint32 type)
{
    // Checked again at the click, since the buttons reflect canCall() only as of the last
    // refresh().
    if (user_ && user_->canCall())
        calls::CallsManager::instance()->startCallP2P(user_, CallTypes(type),
                                                      voxalin::DesktopCaptureSourceId{0, -1, 0});
}

void BusinessProfileView::Content::refreshAll()
{
    refresh();
}

// Compares by pointer, so news about other peers causes no work. While an anonymous user is shown,
// user_ is null and nothing matches.
void BusinessProfileView::Content::refreshPeer(const base::RVPeerData* peer)
{
    if (peer && peer == user_)
        refresh();
}

void BusinessProfileView::Content::refreshAnonymous(base::anonymous::RVAnonymousUser* user)
{
    if (user && user == anonymousUser_)
        refresh();
}

void BusinessProfileView::Content::onPeerUpdated(base::RVPeerData* peer, int)
{
    if (peer && peer == user_)
        refresh();
}

// The anonymous counterpart of onPeerUpdated(): a profile loaded for somebody else is ignored.
void BusinessProfileView::Content::onBusinessProfileLoaded(base::anonymous::RVAnonymousUser* user)
{
    if (user && user == anonymousUser_)
        refresh();
}

// There is no argument to compare with the current subject, so it refreshes each time.
void BusinessProfileView::Content::onBusinessProfileChanged()
{
    refresh();
}

// The avatar is painted straight onto the content, not held by a child widget. Its place comes
// from the last updateLayout(), which is why refresh() lays out before it calls update().
void BusinessProfileView::Content::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (user_)
        paintPeerAvatar(painter, user_, avatarRect_, gui::style.fontSemibold35, 0, 0);
    else if (anonymousUser_)
        paintAvatar(painter, anonymousUser_->avatarProvider(), avatarRect_,
                    gui::style.fontSemibold35, 0, 0);
}

}  // namespace crv::gui
