/*
 * Builds and drives the profile card of one business user. prepare() fills the labels from what
 * the user object already holds, then starts the requests; later changes come in through the
 * availability callback, onPeerUpdated() and the gallery's changed signal. Each of these ends in
 * updateLayout() followed by adjustSize(), in that order, because the size hint is computed from
 * the positions just set. Cover, avatar and bands are not widgets but are painted at coordinates
 * the layout stores. A context reset clears the user pointer in both the dialog and its content,
 * and painting tests it for null.
 */
#include "gui/profiles/businessprofiledialog.h"

#include "app/core/textutils.h"
#include "app/core/uifacade.h"
#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "base/model/businessprofile.h"
#include "base/model/photo.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "gui/painting/painting.h"
#include "gui/profiles/businessavailabilitydialog.h"
#include "gui/profiles/businesshourseditdialog.h"
#include "gui/profiles/businessprivacydialog.h"
#include "gui/profiles/businessprofileeditdialog.h"
#include "gui/profiles/businessprofilephotoseditdialog.h"
#include "gui/profiles/ownbusiness.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"
#include "gui/widgets/photogallery.h"
#include "gui/widgets/textbutton.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace crv::gui {

namespace {

constexpr int kLeftAligned = Qt::AlignLeft | Qt::AlignVCenter;

int rounded(int value)
{
    return scaled(value, gui::style.scale);
}

int coverHeight()
{
    return rounded(160);
}

int avatarSide()
{
    return rounded(120);
}

Color bandColor()
{
    return Color(242, 242, 242, 255);
}

Color lightGreen()
{
    return Color(220, 239, 230, 255);
}

IconButton* photoButton(QWidget* parent, unsigned slot)
{
    return new IconButton(parent, gui::style.pixmapCopy(slot), rounded(42), bandColor(),
                          IconButton::Round, bandColor().darker(110));
}

IconButton* smallEditButton(QWidget* parent)
{
    return new IconButton(parent, gui::style.pixmapCopy(icons::kBusinessHoursEdit), gui::style.px24,
                          Color(255, 255, 255, 255), 0, lightGreen());
}

// The row starts without text; refresh() fills it, and updateLayout() gives no space to a profile
// row that is still empty.
Label* iconRow(QWidget* parent, const Font& font, unsigned slot, int flags)
{
    auto* label = new Label(parent, QString(), font, kLeftAligned, -1, QString(), flags);
    label->setIcon(gui::style.pixmapCopy(slot), gui::style.px10, lightGreen());
    return label;
}

// Each day takes as many lines as it has ranges, at least one.
QString daysText(const base::RVBusinessSchedule& schedule)
{
    QString text;
    const QLocale locale;
    for (const qint32 day : base::weekDays()) {
        text += locale.dayName(day, QLocale::ShortFormat) + QLatin1Char('\n');
        // A day without ranges gives -1, so the loop does not run and the day keeps its single
        // line. Three ranges give 2 extra breaks, three lines in all. The hours stand in a
        // separate label beside this one, so the line count per day has to match that of the
        // schedule's toString().
        const qsizetype extra = schedule.intervalsForDay(Qt::DayOfWeek(day)).size() - 1;
        for (qsizetype i = 0; i < extra; ++i)
            text += QLatin1Char('\n');
    }
    return text;
}

}  // namespace

BusinessProfileDialog::BusinessProfileDialog(base::RVUser* user)
    : ContextDialog(QString(), QString(), DialogMetrics(gui::style.scale, 500, -1, 0, 0)),
      user_(user),
      content_(new Content(this, user))
{
    setContentWidget(content_);
}

BusinessProfileDialog::~BusinessProfileDialog()
{
    // This runs before the QWidget base destroys the children, so the request is dropped while the
    // content its callback writes to still exists.
    availabilityRequest_.cancel();
}

void BusinessProfileDialog::prepare()
{
    // The card shows the data at hand first; the requests below only bring it up to date.
    content_->refresh();
    base::Context* ctx = context();
    if (!ctx || !user_)
        return;
    // For the own user refresh() takes the availability from the profile, so only other users need
    // the request. Until its answer comes they see the "..." set in the content's constructor.
    if (!user_->isSelf()) {
        // The callback holds a bare pointer to the content, which is why both the destructor and
        // onContextReset() cancel the request.
        Content* content = content_;
        availabilityRequest_ = ctx->apiWrapper()->requestBusinessCurrentAvalability(
            user_, [content](const base::RVBusinessAvailability& availability) {
                content->setAvailability(availability.text(), availability.color());
            });
    }
    ctx->apiWrapper()->requestBusinessPhotoGallery(user_);
}

bool BusinessProfileDialog::canAccept()
{
    return true;
}

bool BusinessProfileDialog::onAccept()
{
    return true;
}

int BusinessProfileDialog::contentHeight()
{
    // The height is the one the last adjustSize() gave the content, so it is only as fresh as the
    // last layout pass.
    return content_->height();
}

void BusinessProfileDialog::layoutContent()
{
    // Positions come first: adjustSize() asks sizeHint(), which reads where updateLayout() put the
    // day and hour columns.
    content_->updateLayout();
    content_->adjustSize();
}

void BusinessProfileDialog::onContextReset()
{
    // The answer is cancelled before the card closes, so that it cannot change a card whose user
    // is gone.
    availabilityRequest_.cancel();
    user_ = nullptr;
    close();
}

BusinessProfileDialog::Content::Content(BusinessProfileDialog* dialog, base::RVUser* user)
    : RVWidget(dialog),
      ContextMember(dialog->context()),
      dialog_(dialog),
      user_(user),
      font_(gui::style.fontRegular14)
{
    // Ownership is read once here and decides which buttons show and which clicks are connected.
    // Another user's card has the same widgets, hidden or inactive, so the layout code can use
    // them without null checks.
    const bool own = isSelf();
    const Color black(0, 0, 0, 255);

    coverPhotoButton_ = photoButton(this, icons::kBusinessPhoto);
    avatarPhotoButton_ = photoButton(this, icons::kBusinessPhoto);
    editButton_ = photoButton(this, icons::kBusinessProfileEdit);
    photosButton_ = photoButton(this, icons::kBusinessPhotos);
    privacyButton_ = photoButton(this, icons::kBusinessPrivacy);
    editButton_->setText(tr("Edit Profile"), black, gui::style.fontRegular14, gui::style.px30);
    photosButton_->setText(tr("Photos"), black, gui::style.fontRegular14, gui::style.px30);
    privacyButton_->setText(tr("Privacy"), black, gui::style.fontRegular14, gui::style.px30);
    for (IconButton* button :
         {coverPhotoButton_, avatarPhotoButton_, editButton_, photosButton_, privacyButton_}) {
        button->adjustSize();
        button->setVisible(own);
    }

    nameButton_ = new TextButton(this, tr("Unknown"), TextButton::LinkStyle, black, black,
                                 Font(rounded(16), 0, 1), 0xffffff);
    nameButton_->setActive(own);
    subtitleLabel_ = new Label(this, QString(), gui::style.fontRegular14, kLeftAligned);
    subtitleLabel_->setColors(black);

    categoryLabel_ = iconRow(this, font_, icons::kBusinessCategory, Label::SingleLine);
    aboutLabel_ = iconRow(this, font_, icons::kBusinessAbout, 0);
    locationLabel_ = iconRow(this, font_, icons::kBusinessLocation, Label::SingleLine);
    contactLabel_ = iconRow(this, font_, icons::kBusinessPhone, 0);
    websiteLabel_ =
        iconRow(this, font_, icons::kBusinessWebsite, Label::SingleLine | Label::Interactive);
    emailLabel_ =
        iconRow(this, font_, icons::kBusinessEmail, Label::SingleLine | Label::Interactive);
    availabilityLabel_ = iconRow(this, font_, icons::kBusinessHours, Label::SingleLine);
    hoursTitleLabel_ = iconRow(this, font_, icons::kBusinessHours, Label::SingleLine);
    hoursTitleLabel_->setText(tr("Hours:"));
    daysLabel_ = new Label(this, QString(), font_, kLeftAligned);
    daysLabel_->setColors(Color(130, 130, 130, 255));
    hoursLabel_ = new Label(this, QString(), font_, kLeftAligned);

    availabilityEditButton_ = smallEditButton(this);
    hoursEditButton_ = smallEditButton(this);
    availabilityEditButton_->setVisible(own);
    hoursEditButton_->setVisible(own);
    connect(availabilityEditButton_, &AbstractButton::clicked, this, [] {
        UiFacade::instance()->showDialog(new BusinessAvailabilityDialog(), true, false);
    });
    // The editor gets the context's own user, looked up at the click, not the pointer this card
    // was opened with; without one nothing opens.
    connect(hoursEditButton_, &AbstractButton::clicked, this, [this] {
        if (base::RVUser* owner = ownUser(context()))
            UiFacade::instance()->showDialog(new BusinessHoursEditDialog(owner), true, false);
    });

    gallery_ = new PhotoGallery(this);
    // The gallery's height is part of bottom(), so a change in its photos has to move the children
    // and resize the card.
    connect(gallery_, &PhotoGallery::changed, this, [this] {
        updateLayout();
        adjustSize();
    });

    if (own) {
        // The user pointer is tested at the click because a context reset may have cleared it
        // since the connection was made.
        connect(avatarPhotoButton_, &AbstractButton::clicked, this, [this] {
            if (base::Context* ctx = user_ ? context() : nullptr)
                ctx->selectPeerPhoto(user_->peerId());
        });
        connect(coverPhotoButton_, &AbstractButton::clicked, this, [this] {
            if (base::Context* ctx = context())
                ctx->selectBusinessProfilePhoto();
        });
        connect(editButton_, &AbstractButton::clicked, this, &Content::editProfile);
        connect(nameButton_, &AbstractButton::clicked, this, &Content::editProfile);
        connect(photosButton_, &AbstractButton::clicked, this, [] {
            UiFacade::instance()->showDialog(new BusinessProfilePhotosEditDialog(), true, false);
        });
        connect(privacyButton_, &AbstractButton::clicked, this, [this] {
            if (user_)
                UiFacade::instance()->showDialog(new BusinessPrivacyDialog(user_), true, false);
        });
    }

    // This has to stay after the creation of the children: setAvailability() runs updateLayout(),
    // which touches the labels, the buttons and the gallery. The colour has alpha 0, so no dot
    // shows beside the "..." placeholder.
    setAvailability(QStringLiteral("..."), Color(0, 0, 0, 0));
    // Without tracking Qt sends move events only while a button is held, and the hand cursor over
    // the avatar would not appear on hovering.
    setMouseTracking(true);
}

BusinessProfileDialog::Content::~Content() = default;

bool BusinessProfileDialog::Content::isSelf() const
{
    return user_ && user_->isSelf();
}

void BusinessProfileDialog::Content::editProfile()
{
    // Editing needs a persistent account; with no manager, no account or another kind of account
    // the click does nothing.
    base::AccountManager* manager = base::AccountManager::instance();
    base::Account* account = manager ? manager->account() : nullptr;
    if (base::PersistentAccount* persistent = account ? account->asPersistent() : nullptr)
        UiFacade::instance()->showDialog(new BusinessProfileEditDialog(persistent), true, false);
}

// Reloads the whole card from the user object and may run any number of times. With no user or no
// profile the texts stay as they were, at first "Unknown" and empty rows, but layout and repaint
// still run.
void BusinessProfileDialog::Content::refresh()
{
    setBusinessProfileOwner(user_);
    // The gallery is handed a bare pointer to the user's collection, so onContextReset() has to
    // take it away again.
    gallery_->setCollection(user_ ? user_->photoGallery().data() : nullptr);

    const QSharedPointer<base::RVBusinessProfile> profile =
        user_ ? user_->businessProfile() : nullptr;
    if (profile) {
        const base::RVBusinessInfo& info = profile->info();
        nameButton_->setText(info.name());
        subtitleLabel_->setText(Label::plainText(info.address()));
        // An id that is not among the known categories leaves this empty, and the row then takes
        // no space.
        QString category;
        if (base::Context* ctx = context()) {
            if (auto found = ctx->model()->businessCategories()->category(info.categoryId()))
                category = found->name();
        }
        categoryLabel_->setText(Label::plainText(category));
        aboutLabel_->setText(Label::plainText(info.description()));
        locationLabel_->setText(Label::plainText(info.address()));
        contactLabel_->setText(Label::plainText(info.contactInfo()));
        emailLabel_->setText(Label::plainText(info.email()));
        websiteLabel_->setText(Label::plainText(info.site()));
        daysLabel_->setText(daysText(profile->schedule()));
        hoursLabel_->setText(profile->schedule().toString());
        availabilityEditButton_->setVisible(isSelf());
        hoursEditButton_->setVisible(isSelf());
        // Another user's availability is left alone here, so a later profile update does not
        // overwrite the answer to the request.
        if (isSelf())
            setAvailability(profile->availability().text(), profile->availability().color());
    }
    updateLayout();
    adjustSize();
    // The cover and avatar are painted, not held in labels, so a new photo needs a repaint even
    // when the size stays the same.
    update();
}

// Draws the status dot as the row's icon, then lays the card out again, since the new text may
// change the row's size. The constructor, refresh() and the request's callback all come through
// here.
void BusinessProfileDialog::Content::setAvailability(const QString& text, const Color& color)
{
    const int side = rounded(20);
    const int inset = rounded(2);
    QPixmap dot(side, side);
    // A new QPixmap has undefined contents; without the fill the area around the dot would show
    // them.
    dot.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is passed on as an icon. With a side
        // of 20 and an inset of 2 the circle is 20 - 4 = 16 pixels wide.
        QPainter p(&dot);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color->color);
        p.drawEllipse(QRect(inset, inset, side - 2 * inset, side - 2 * inset));
    }
    availabilityLabel_->setText(text);
    availabilityLabel_->setIcon(RVPixmap(dot, false, 1.0f), gui::style.px10, lightGreen());
    updateLayout();
    adjustSize();
}

// Places the children from top to bottom with a running y and stores the coordinates that
// paintEvent() and bottom() need. It changes no size of the card itself; callers that need that
// run adjustSize() afterwards.
void BusinessProfileDialog::Content::updateLayout()
{
    const int w = width();
    const int side = avatarSide();
    const int textWidth = w - 2 * gui::style.px30;
    const int left = rounded(20);
    const int gap = gui::style.px12;

    // Centred on the previous size, so the first pass starts at the centre.
    const QPoint centre(w / 2, coverHeight());
    // With a width of 500, a cover of 160 and a side of 120, the first pass sees an empty
    // rectangle and puts the corner at (250, 160). The next one sees 120 and puts it at (190,
    // 100). The constructor already makes the first pass.
    avatarRect_ = QRect(centre.x() - avatarRect_.width() / 2, centre.y() - avatarRect_.height() / 2,
                        side, side);

    nameButton_->setMaxWidth(textWidth);
    nameButton_->adjustSize();
    // This uses the side and not avatarRect_, so the name stands right from the first pass on: 160
    // + 120 / 2 = 220, plus the gap.
    const int nameTop = coverHeight() + side / 2 + gui::style.px16;
    nameButton_->move((w - nameButton_->width()) / 2, nameTop);
    subtitleLabel_->setMaxWidth(textWidth);
    subtitleLabel_->updateGeometry();
    subtitleLabel_->move((w - subtitleLabel_->width()) / 2,
                         nameTop + nameButton_->height() + gui::style.px8);

    avatarPhotoButton_->move(avatarRect_.right() - avatarPhotoButton_->width(),
                             avatarRect_.bottom() - avatarPhotoButton_->width());
    coverPhotoButton_->move(w - coverPhotoButton_->width() - gui::style.px16, gui::style.px16);

    int y = subtitleLabel_->y() + subtitleLabel_->height() + gui::style.px8 + gui::style.px16;
    // Only the owner's card has the button row; for others the band moves up into its place.
    if (isSelf()) {
        editButton_->move(left, y);
        photosButton_->move(editButton_->x() + editButton_->width() + gui::style.px24, y);
        privacyButton_->move(photosButton_->x() + photosButton_->width() + gui::style.px24, y);
        y += editButton_->height() + gui::style.px16;
    }
    bandY_ = y;
    y += gui::style.px16 + gui::style.px8;

    // These are the two rows built without SingleLine, so they get a width limit; the limit must
    // be set before updateGeometry() measures them.
    aboutLabel_->setMaxWidth(textWidth);
    contactLabel_->setMaxWidth(textWidth);
    for (Label* row :
         {categoryLabel_, aboutLabel_, locationLabel_, contactLabel_, emailLabel_, websiteLabel_}) {
        row->updateGeometry();
        // An empty row keeps its old position and adds neither height nor gap, so the rows below
        // close up.
        if (row->isEmpty())
            continue;
        row->move(left, y);
        y += row->height() + gap;
    }

    availabilityLabel_->updateGeometry();
    availabilityLabel_->move(left, y);
    // The button is centred on the row. The difference may be negative: a row of 20 and a button
    // of 24 give -2, and the button stands out equally above and below.
    availabilityEditButton_->move(
        rounded(160), y + (availabilityLabel_->height() - availabilityEditButton_->height()) / 2);
    y += availabilityLabel_->height() + gap;

    hoursTitleLabel_->updateGeometry();
    hoursTitleLabel_->move(left, y);
    hoursEditButton_->move(rounded(160),
                           y + (hoursTitleLabel_->height() - hoursEditButton_->height()) / 2);
    daysLabel_->updateGeometry();
    hoursLabel_->updateGeometry();
    // Both columns share this top, so that line n of the days stands beside line n of the hours.
    const int columnsTop = y + hoursTitleLabel_->height() + gap / 2;
    daysLabel_->move(rounded(70), columnsTop);
    hoursLabel_->move(rounded(140), columnsTop);

    if (!gallery_->isEmpty()) {
        // The sum is the same as columnsBottom + 2 * gap in bottom(). The px64 below leaves room
        // for the heading painted in paintEvent() and is counted in bottom() too, so the three
        // places must change together.
        galleryBandY_ =
            columnsTop + std::max(daysLabel_->height(), hoursLabel_->height()) + 2 * gap;
        gallery_->setWidth(w - 2 * left, false);
        gallery_->move(left, galleryBandY_ + gui::style.px64);
    }
    gallery_->setVisible(!gallery_->isEmpty());
}

// Reads the positions of the last updateLayout(), so it is valid only after one. Columns at 600
// with heights 140 and 160 and a gap of 12 end at 600 + 160 + 24 = 784; a gallery 300 high with a
// px64 of 64 makes it 784 + 64 + 300 + 24 = 1172.
int BusinessProfileDialog::Content::bottom() const
{
    const int gap = gui::style.px12;
    const int columnsBottom =
        daysLabel_->y() + std::max(daysLabel_->height(), hoursLabel_->height());
    int result = columnsBottom + 2 * gap;
    if (!gallery_->isEmpty())
        result += gui::style.px64 + gallery_->height() + 2 * gap;
    return result;
}

QSize BusinessProfileDialog::Content::sizeHint() const
{
    return QSize(dialog_->width(), bottom());
}

void BusinessProfileDialog::Content::onPeerUpdated(base::RVPeerData* peer, int flags)
{
    // The flags are a bit set, and updates without the business profile bit are ignored. The null
    // test keeps a null peer from matching a user_ that a reset has cleared.
    if ((flags & base::RVPeerData::BusinessProfile) && peer && peer == user_)
        refresh();
}

// Repaints only when the loaded photo is the user's avatar or belongs to the cover; loads for
// other peers cost no painting here.
void BusinessProfileDialog::Content::onAvatarPhotoLoaded(quint64 photoId)
{
    if (!user_)
        return;
    bool ours = false;
    if (const QSharedPointer<AbstractPhoto> avatar = user_->avatarPhoto(0))
        ours = quint64(avatar->location().fileId) == photoId;
    const QSharedPointer<base::RVBusinessProfile> profile = user_->businessProfile();
    if (!ours && profile && profile->photo())
        ours = profile->photo()->containsPhoto(qint64(photoId));
    if (ours)
        update();
}

void BusinessProfileDialog::Content::onBusinessProfileChanged()
{
    // A repaint only: texts and layout follow through refresh(), not from here.
    update();
}

void BusinessProfileDialog::Content::onContextReset()
{
    // The pointer is cleared first, so that whatever the next calls set off already finds no user.
    user_ = nullptr;
    setBusinessProfileOwner(nullptr);
    gallery_->setCollection(nullptr);
    update();
}

// Compares squared distances, so no root is needed. A rectangle from 190 to 309 gives a centre of
// 249 and a radius of 60: a point 59 to the right is inside, one 60 away is not. Before the first
// layout the radius is 0 and no point is inside.
bool BusinessProfileDialog::Content::insideAvatar(const QPoint& point) const
{
    const int cx = (avatarRect_.left() + avatarRect_.right()) / 2;
    const int cy = (avatarRect_.top() + avatarRect_.bottom()) / 2;
    const int r = (avatarRect_.right() - avatarRect_.left() + 1) / 2;
    const int dx = point.x() - cx;
    const int dy = point.y() - cy;
    return dx * dx + dy * dy < r * r;
}

void BusinessProfileDialog::Content::mousePressEvent(QMouseEvent* event)
{
    if (isSelf() || !user_)
        return;
    if (insideAvatar(event->position().toPoint())) {
        // Both members are copied beforehand, so nothing is read from this widget after
        // showPeerInfo() has run.
        base::RVUser* user = user_;
        BusinessProfileDialog* dialog = dialog_;
        UiFacade::instance()->showPeerInfo(user, false);
        dialog->close();
    }
}

void BusinessProfileDialog::Content::mouseMoveEvent(QMouseEvent* event)
{
    // The avatar is a link only on another user's card, so the owner keeps the normal cursor
    // there.
    if (isSelf())
        return;
    setCursor(insideAvatar(event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// The fill covers px8 rows from y; the second line lies on the row just below them, so the band
// takes px8 + 1 rows.
void BusinessProfileDialog::Content::paintBand(QPainter& painter, int y) const
{
    const int w = width();
    painter.fillRect(QRect(0, y, w, gui::style.px8), bandColor()->color);
    painter.setPen(QColor(240, 240, 240));
    painter.drawLine(0, y, w, y);
    painter.drawLine(0, y + gui::style.px8, w, y + gui::style.px8);
}

// The caller must have checked that the user and the profile exist; both are used here without a
// test.
void BusinessProfileDialog::Content::paintCover(QPainter& painter) const
{
    const QSharedPointer<base::RVBusinessProfile> profile = user_->businessProfile();
    base::RVPhotoMedia* media = profile->photo();
    if (!media)
        return;
    const int w = width();
    QSharedPointer<AbstractPhoto> photo = media->photoForSize(w, 0);
    // While the photo of the wanted size is not loaded, the cached one stands in. With neither
    // ready the cover stays blank, and onAvatarPhotoLoaded() repaints once a photo of this profile
    // arrives.
    if (!photo || !photo->ensureLoaded())
        photo = media->cachedPhoto();
    if (!photo || !photo->ensureLoaded())
        return;
    const QPixmap& pixmap = photo->pixmap(0, 0, 0);
    if (pixmap.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    const int radius = rounded(5);
    // The content scrolls inside the dialog, so the visible part starts at the scroll position in
    // the content's coordinates. Rounding that part, not the whole content, keeps the corners at
    // the dialog's edge: scrolled by 40, the clip starts at y = 40.
    clip.addRoundedRect(QRectF(0, dialog_->scrollPosition(), w, dialog_->height()), radius, radius);
    painter.setClipPath(clip);
    // The middle of the photo at its own proportions fills the band: a photo
    // taller than the band loses rows at the top and bottom, a wider one
    // columns at the sides.
    const qint64 pw = pixmap.width();
    const qint64 ph = pixmap.height();
    const qint64 band = coverHeight();
    QRect source(0, 0, int(pw), int(ph));
    // Compares pw / ph with w / band by cross products, in 64 bits and without rounding. For w =
    // 500, band = 160 and a photo of 1000 x 800, 160000 <= 400000 holds: m = 160 * 1000 / 500 =
    // 320 rows, taken from row 240. A width of 0 skips both branches and so avoids the division.
    if (w > 0 && pw * band <= ph * w) {
        const int m = int(qMax<qint64>(1, band * pw / w));
        source = QRect(0, int(ph - m) / 2, int(pw), m);
    } else if (w > 0) {
        // A photo of 2000 x 400 comes here: n = 500 * 400 / 160 = 1250 columns, starting at (2000
        // - 1250) / 2 = 375. The minimum of 1 keeps the source rectangle from becoming empty.
        const int n = int(qMax<qint64>(1, qint64(w) * ph / band));
        source = QRect(int(pw - n) / 2, 0, n, int(ph));
    }
    painter.drawPixmap(QRect(0, 0, w, int(band)), pixmap, source);
    painter.restore();
}

void BusinessProfileDialog::Content::paintEvent(QPaintEvent*)
{
    // The order matters: the avatar overlaps the lower part of the cover and so is painted last.
    // Without a profile the first band and the avatar remain; without a user, only the band.
    QPainter painter(this);
    paintBand(painter, bandY_);
    const QSharedPointer<base::RVBusinessProfile> profile =
        user_ ? user_->businessProfile() : nullptr;
    if (profile) {
        paintCover(painter);
        // galleryBandY_ is set only while the gallery has photos, so this test must match the one
        // in updateLayout().
        if (!gallery_->isEmpty()) {
            paintBand(painter, galleryBandY_);
            painter.setFont(font_->font);
            painter.setPen(Qt::black);
            painter.drawText(rounded(20), galleryBandY_ + gui::style.px48,
                             tr("Photos by ") + profile->info().name());
        }
    }
    if (user_)
        paintPeerAvatar(painter, user_, avatarRect_, gui::style.fontSemibold35, gui::style.px3, 0);
}

void BusinessProfileDialog::Content::resizeEvent(QResizeEvent*)
{
    // Moves the children only; an adjustSize() here would start another resize from within this
    // one.
    updateLayout();
}

}  // namespace crv::gui
