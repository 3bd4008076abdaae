// The photo, photo gallery and inline choice items of a message.

#include "base/history/history.h"
#include "base/history/historyitemservices.h"
#include "base/history/historymedia.h"
#include "base/history/historymediadraw.h"
#include "base/history/historymessage.h"
#include "base/model/participants.h"
#include "base/model/photo.h"
#include "base/model/photomedia.h"
#include "base/model/tltext.h"
#include "config/appsettings.h"
#include "config/deployment.h"
#include "gui/core/animation.h"
#include "gui/text/textcommand.h"
#include "gui/text/textlink.h"
#include "gui/theme/cornerimages.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/rvpixmap.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/ui/inline.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace crv::base {

using namespace mediadraw;

namespace {

using gui::style;

// Read anew at each call, so a changed setting takes effect with the next paint.
bool autoDownload()
{
    return config::appSettings().autoPhotoDownload();
}

// With automatic download the size fitting the width, loaded from anywhere;
// without it the largest size, read from the local cache only.
QSharedPointer<AbstractPhoto> chosenPhoto(const RVPhotoMedia* media, int width)
{
    if (!media)
        return {};
    return autoDownload() ? media->photoForSize(width, 0) : media->largestPhoto(0);
}

// Tells whether the picture can be drawn now. Without automatic download a size that has failed is
// not tried again, which matters because this runs on every paint.
bool loadPhoto(AbstractPhoto* photo)
{
    if (!photo)
        return false;
    if (autoDownload())
        return photo->ensureLoaded();
    return !photo->hasError() && photo->load(true, QString());
}

// The chosen size, else the smallest one blurred; null when neither is here.
// A picture smaller than the box in both directions keeps its own size
// unless it is to fill the box exactly. Sizes are logical; the picture is
// made in the device pixels of the ratio.
QPixmap pictureOf(const RVPhotoMedia* media, int width, int height, quint16 options,
                  quint16 blurredOptions, qreal ratio)
{
    // An item not laid out yet has no size, and there is nothing to make a picture for.
    if (!media || width <= 0 || height <= 0)
        return {};
    const int w = devicePixels(width, ratio);
    const int h = devicePixels(height, ratio);
    if (const auto chosen = chosenPhoto(media, width); chosen && loadPhoto(chosen.data())) {
        // Compared in logical pixels. In a box of 400 x 300 at ratio 1.5, a picture of 200 x 150
        // is made 300 x 225 device pixels and still shows as 200 x 150; with ExactSize it is made
        // 600 x 450 and fills the box.
        const bool fits = chosen->width() <= width && chosen->height() <= height;
        if (fits && !(options & AbstractPhoto::ExactSize))
            return chosen->pixmap(devicePixels(chosen->width(), ratio),
                                  devicePixels(chosen->height(), ratio), options, ratio);
        return chosen->pixmap(w, h, options, ratio);
    }
    if (const auto smallest = media->smallestPhoto(0); smallest && loadPhoto(smallest.data()))
        return smallest->pixmap(w, h, blurredOptions, ratio);
    return {};
}

void drawCentered(QPainter* painter, const QRect& rect, const gui::RVPixmap* icon)
{
    if (!icon || icon->isNull())
        return;
    const int right = rect.left() + rect.width() - 1;
    const int bottom = rect.top() + rect.height() - 1;
    // The terms reduce to the left edge plus half the spare width: a rectangle of 40 at 10 with an
    // icon of 24 puts the icon at 18. The vertical position is found the same way.
    painter->drawPixmap(((right - (icon->width() + rect.left())) + 1) / 2 + rect.left(),
                        ((bottom - (icon->height() + rect.top())) + 1) / 2 + rect.top(),
                        icon->pixmap());
}

bool hasGeoPoint(const RVPhotoMedia* media)
{
    // Location data can also be of a kind without coordinates, so the presence of the object alone
    // is not enough.
    const auto geo = media ? media->geo() : QSharedPointer<tl::TLGeoPoint>();
    return geo && geo->asGeoPoint();
}

QRect badgeRect(int x, int y, int width)
{
    // Used by paint with the item's position and by linkAt with 0, 0, so the badge is hit exactly
    // where it is drawn. With s(n) equal to n and a width of 300 it covers the columns 277 to 296.
    return QRect(x + width - s(3) - s(20), y + s(3), s(20), s(20));
}

}  // namespace

// A picture's progress circle: the shown byte count moving toward the real
// one, and the arc's turn in thirds of a degree.
struct TransferMarks {
    // Both values ask for a repaint through the same callback while they run. The photo item gives
    // a real one here; the gallery starts with an empty one and replaces it.
    explicit TransferMarks(const std::function<void()>& repaint)
        : progress(easeLinear, repaint), rotation(easeLinear, repaint, 0)
    {
    }

    // Jumps to the bytes at once.
    void reset(qint64 bytes)
    {
        // The target has to move along with the shown value. Otherwise the next paint would see a
        // difference and animate toward bytes that were already here.
        target = bytes;
        progress.setValue(bytes);
    }

    // The circle, the cancel mark or the download button in the square.
    void paint(QPainter* painter, const QRect& square, const RVPhotoMedia* media,
               const QSharedPointer<AbstractPhoto>& chosen)
    {
        const bool uploading = media && media->isUploading();
        const bool busy = (chosen && chosen->isLoading()) || uploading;
        // During an upload the sent bytes are shown, even when the chosen size is also loading.
        const qint64 transferred = uploading ? qint64(media->uploadedBytes())
                                             : (chosen ? qint64(chosen->loadedBytes()) : 0);
        const qint64 total = chosen ? qint64(chosen->totalBytes()) : 0;
        // The animation starts only when the count has changed; starting it at each paint would
        // keep it from ever arriving. A count that fell, such as after a restarted transfer, is
        // shown at once instead of running backwards.
        if (transferred != target) {
            target = transferred;
            if (progress.value() > transferred)
                progress.setValue(transferred);
            else
                progress.start(progress.value(), transferred, 200);
        }
        // The circle stays after the transfer has ended until the shown count has caught up, so
        // that it does not vanish half full.
        if (busy || !progress.isFinished()) {
            if (HistoryItemServices* services = HistoryItemServices::instance()) {
                static const gui::Color ring(248, 248, 248, 255);
                static const gui::Color background(0, 0, 0, 64);
                // The rotation runs from 0 to 120 and is multiplied by 3 to cover the full 360
                // degrees; a value of 40 turns the arc by 120 degrees.
                services->paintLoadingProgress(*painter, square, ring, background, s(3),
                                               HistoryPhoto::progressShare(progress.value(), total),
                                               3.0f * float(rotation.value()));
            }
            if (!autoDownload())
                drawCentered(painter, square, style.pixmap(gui::icons::kCloseWhite));
            // A new turn begins only when the last one is over. Since the running animation causes
            // repaints and each repaint comes back here, the circle keeps turning for as long as
            // the transfer lasts.
            if (rotation.isFinished())
                rotation.start(0, 120, 4000);
            return;
        }
        // Nothing is moving any more, so the turn is ended and stops asking for repaints.
        rotation.finish();
        // The button appears only when the user has to start the download, which is the case with
        // the automatic one switched off.
        if (chosen && !chosen->isLoaded() && !autoDownload()) {
            fillEllipse(painter, square, QColor(0, 0, 0, 64));
            drawCentered(painter, square, style.pixmap(gui::icons::kSvgArrowDown));
        }
    }

    // The byte count as drawn at the moment, which trails behind the target.
    AnimatedValue<long long> progress;
    AnimatedValue<unsigned short> rotation;
    // The byte count seen by the last paint or reset, kept to notice a change.
    qint64 target = 0;
};

namespace {

QRect progressSquare(const QRect& area)
{
    // With s(n) equal to n, an area of 300 x 200 at 0, 0 puts the square at 130, 80.
    return QRect(area.left() + (area.width() - s(40)) / 2, area.top() + (area.height() - s(40)) / 2,
                 s(40), s(40));
}

}  // namespace

// Photos.

HistoryPhoto::HistoryPhoto(RVPhotoMedia* photo)
    : HistoryMedia(photo), marks_(std::make_unique<TransferMarks>([this] { requestRepaint(); }))
{
    // The link belongs to this item, so a clone gets its own when it runs through this
    // constructor.
    if (HistoryItemServices* services = HistoryItemServices::instance())
        setLink(services->historyPhotoLink(this));
    const auto geo = photo ? photo->geo() : QSharedPointer<tl::TLGeoPoint>();
    if (const tl::TL_geoPoint* point = geo ? geo->asGeoPoint() : nullptr) {
        const double latitude = point->latitude.value;
        const double longitude = point->longitude.value;
        // Coordinates out of range or NaN give no location link, and linkAt then treats the
        // badge's area like the rest of the photo.
        if (latitude >= -90.0 && latitude <= 90.0 && longitude >= -180.0 && longitude <= 180.0) {
            const QString url = mapLink({latitude, longitude});
            if (!url.isEmpty())
                locationLink_ = QSharedPointer<Link>(new TextLink(url, true));
        }
    }
}

// Defined here because unique_ptr can destroy only a complete type, and TransferMarks is defined
// in this file.
HistoryPhoto::~HistoryPhoto() = default;

HistoryMedia* HistoryPhoto::clone() const
{
    return new HistoryPhoto(photo());
}

QString HistoryPhoto::typeText() const
{
    return HistoryTexts::tr("Photo");
}

bool HistoryPhoto::hasError() const
{
    const RVPhotoMedia* media = photo();
    // Without a largest size there is nothing to show at all, which counts as an error as well.
    if (HistoryMedia::hasError() || !media || !media->largestPhoto(0))
        return true;
    // The size that paint would choose for the laid-out width decides, so an error of another size
    // does not show here.
    const auto chosen = chosenPhoto(media, width());
    return !chosen || chosen->hasError();
}

RVPhotoMedia* HistoryPhoto::photo() const
{
    return static_cast<RVPhotoMedia*>(mediaData());
}

// Turns byte counts into the filled part of the circle. With an unknown total of 0 it is a fixed
// fifth; otherwise at least 0.05, so an arc is visible from the start: 10 of 1000 gives 0.05, 500
// of 1000 gives 0.5.
float HistoryPhoto::progressShare(qint64 shown, qint64 total)
{
    if (total == 0)
        return 0.2f;
    return std::max(float(double(shown) / double(total)), 0.05f);
}

bool HistoryPhoto::linkAt(int x, int y, QSharedPointer<Link>& link) const
{
    // The badge lies on top of the photo, so it is tested first. The position is relative to the
    // item.
    if (locationLink_ && badgeRect(0, 0, width()).contains(x, y)) {
        link = locationLink_;
        return true;
    }
    const RVPhotoMedia* media = photo();
    if (media && media->largestPhoto(0)) {
        link = this->link();
        return true;
    }
    // Clears the caller's link, so that one found earlier is not taken for this item's.
    link.clear();
    return false;
}

// Finds a box for the photo that keeps its shape within s(420) x s(340) and the available width.
// Neither side gets below s(100), even where less is available.
int HistoryPhoto::layout(int available)
{
    const int m = s(100);
    const RVPhotoMedia* media = photo();
    const auto fitting =
        media ? media->photoForSize(available, 0) : QSharedPointer<AbstractPhoto>();
    int w = fitting ? std::max(fitting->width(), m) : m;
    int h = fitting ? std::max(fitting->height(), m) : m;
    const int maxW = std::min(s(420), available);
    const int maxH = s(340);
    if (w > maxW || h > maxH) {
        // With s(n) equal to n and 600 available, 1600 x 1200 becomes 420 x 315. A narrow 200 x
        // 2000 shrinks to 34 x 340 and is then widened to 100 x 340; the picture no longer fills
        // that box, and paint puts a plate behind it.
        const QSize scaled = QSize(w, h).scaled(maxW, std::min(maxH, h), Qt::KeepAspectRatio);
        w = std::max(m, scaled.width());
        h = std::max(m, scaled.height());
    }
    // The circle starts from the bytes already here instead of running up from zero at the first
    // paint.
    if (const auto chosen = media ? media->photoForSize(w, 0) : QSharedPointer<AbstractPhoto>())
        marks_->reset(chosen->loadedBytes());
    setSize(w, h);
    return h;
}

void HistoryPhoto::paint(QPainter* painter, int x, int y)
{
    const int w = width();
    const int h = height();
    const RVPhotoMedia* media = photo();
    // The rounded corners are part of the picture itself, so the painter needs no clip. When
    // neither size is here the result is null and only the circle is drawn.
    const QPixmap picture =
        pictureOf(media, w, h, AbstractPhoto::RoundedCorners,
                  AbstractPhoto::RoundedCorners | AbstractPhoto::Blur, pictureRatio(painter));
    if (!picture.isNull())
        drawPictureInBox(painter, QRect(x, y, w, h), picture, QColor(249, 249, 249, 255));
    // Painted after the picture, since the circle and the badge lie on top of it.
    marks_->paint(painter, progressSquare(QRect(x, y, w, h)), media, chosenPhoto(media, w));
    if (hasGeoPoint(media)) {
        const QRect badge = badgeRect(x, y, w);
        fillRounded(painter, badge, s(4), QColor(0, 0, 0, 128));
        drawCentered(painter, badge, style.pixmap(gui::icons::kGeoLocationPhoto));
    }
}

// Fills the given cell exactly and does not depend on layout or on the automatic download setting.
// It tries the fitting size, then the first slot if that is already loaded, then plain white; no
// progress is shown.
void HistoryPhoto::paintPreview(QPainter* painter, int x, int y, int width, int height, bool)
{
    const RVPhotoMedia* media = photo();
    const QRect rect(x, y, width, height);
    const qreal ratio = pictureRatio(painter);
    const int w = devicePixels(width, ratio);
    const int h = devicePixels(height, ratio);
    if (const auto fitting =
            media ? media->photoForSize(width, 0) : QSharedPointer<AbstractPhoto>();
        fitting && fitting->ensureLoaded()) {
        painter->drawPixmap(rect, fitting->pixmap(w, h, AbstractPhoto::ExactSize, ratio));
        return;
    }
    if (const auto first = media ? media->photoAt(0) : QSharedPointer<AbstractPhoto>();
        first && first->isLoaded()) {
        painter->drawPixmap(rect, first->pixmap(w, h, AbstractPhoto::ExactSize, ratio));
        return;
    }
    painter->fillRect(rect, Qt::white);
}

// Galleries.

struct HistoryPhotoGallery::Tile {
    // The state of one photo in the gallery. The media pointer may be null, and the tile then
    // keeps its place in the list without a picture.
    Tile(RVPhotoMedia* photo, const std::function<void()>& repaint) : media(photo), marks(repaint)
    {
    }

    RVPhotoMedia* media;
    // The largest photo's size in logical pixels, 0 x 0 without one. The tile layout gets it
    // through tileNaturalWidth and tileNaturalHeight.
    QSize natural;
    // The media's id, by which the tile layout knows this tile.
    quint64 key = 0;
    // Whether the layout accepted the tile. One that was not placed has no rectangle, so it is
    // neither hit nor updated.
    bool placed = false;
    TransferMarks marks;
};

HistoryPhotoGallery::HistoryPhotoGallery(const QList<RVMediaData*>& photos) : HistoryMedia(photos)
{
    HistoryItemServices* services = HistoryItemServices::instance();
    if (services) {
        MediaTilesOptions options;
        options.minRowHeight = s(100);
        options.spacing = s(3);
        options.balanceLastRows = true;
        options.breakBeforeLandscape = true;
        // The layout gets this item to work with: it asks it for natural sizes and has it draw the
        // tiles.
        layout_ = services->createMediaTiles(this, options);
    }
    for (int i = 0; i < photos.size(); ++i) {
        auto* media = static_cast<RVPhotoMedia*>(photos.at(i));
        // The real callbacks need the tile's address, so it is created with an empty one and they
        // are set right after.
        auto tile = std::make_unique<Tile>(media, [] {});
        Tile* raw = tile.get();
        // Redraws one tile instead of the whole gallery. The raw pointer stays valid because
        // moving the unique_ptr into the list, or growing the list, does not move the tile itself.
        tile->marks.progress.setCallback([this, raw] {
            if (layout_ && raw->placed)
                layout_->updateTile(raw->key);
        });
        tile->marks.rotation.setCallback([this, raw] {
            if (layout_ && raw->placed)
                layout_->updateTile(raw->key);
        });
        const auto largest = media ? media->largestPhoto(0) : QSharedPointer<AbstractPhoto>();
        tile->natural = largest ? QSize(largest->width(), largest->height()) : QSize(0, 0);
        tile->key = media ? quint64(media->id()) : 0;
        // The tile must be in the list, with its natural size set, before the layout hears of it,
        // because the size methods look it up there by the index passed to addTile.
        tiles_.push_back(std::move(tile));
        if (layout_)
            raw->placed = layout_->addTile(raw->key, i, false);
    }
    if (services)
        setLink(services->photoGalleryLink(this));
}

HistoryPhotoGallery::~HistoryPhotoGallery()
{
    // The layout refers to this item and its tiles, so it goes first. The callbacks of the tiles
    // test layout_ and do nothing once it is null.
    layout_.reset();
    tiles_.clear();
}

HistoryMedia* HistoryPhotoGallery::clone() const
{
    return new HistoryPhotoGallery(mediaDataList());
}

void HistoryPhotoGallery::mediaUpdated()
{
    requestRepaint();
}

QString HistoryPhotoGallery::typeText() const
{
    return HistoryTexts::tr("Photo gallery");
}

bool HistoryPhotoGallery::hasError() const
{
    // One failed photo is enough to mark the whole gallery.
    return std::any_of(tiles_.begin(), tiles_.end(), [](const std::unique_ptr<Tile>& tile) {
        return tile->media && tile->media->failed();
    });
}

RVPhotoMedia* HistoryPhotoGallery::photoAt(int index) const
{
    if (index < 0 || index >= int(tiles_.size()))
        return nullptr;
    return tiles_.at(size_t(index))->media;
}

int HistoryPhotoGallery::rowHeight() const
{
    return layout_ ? layout_->minRowHeight() : 0;
}

// Gives an empty rectangle for an index out of range or a tile that was not placed. An empty
// rectangle contains no point, so linkAt needs no test of its own.
QRect HistoryPhotoGallery::tileRect(int index) const
{
    if (!layout_ || index < 0 || index >= int(tiles_.size()) || !tiles_.at(size_t(index))->placed)
        return {};
    return layout_->tileRect(tiles_.at(size_t(index))->key);
}

bool HistoryPhotoGallery::linkAt(int x, int y, QSharedPointer<Link>& link) const
{
    if (!layout_)
        return false;
    for (int i = 0; i < int(tiles_.size()); ++i) {
        if (!tileRect(i).contains(x, y))
            continue;
        // All tiles share one link, so the index of the hit tile is written into it before it is
        // handed out. Looking up another position changes that same link.
        const QSharedPointer<Link> gallery = this->link();
        if (HistoryItemServices* services = HistoryItemServices::instance())
            services->setPhotoGalleryIndex(gallery, i);
        link = gallery;
        return true;
    }
    return false;
}

// Sets the row heights and the width of the tile layout, then takes over the size it arrives at.
// Without a layout the gallery has no extent.
int HistoryPhotoGallery::layout(int available)
{
    if (!layout_) {
        setSize(0, 0);
        return 0;
    }
    const int count = int(tiles_.size());
    // More photos mean lower rows: 1 photo gives 110, 3 give 90, and from 6 on it stays at 60.
    const int base = std::max(60, 120 - 10 * count);
    const int hs = s(base);
    const int ws = s(420);
    const int w = std::min(ws, available);
    // The row height shrinks in step with the width. With s(n) equal to n, three photos on half
    // the full width, 210 of 420, get 45 instead of 90.
    layout_->setMinRowHeight(int(std::lround(double(w) * double(hs) / double(ws))));
    // A very tall photo alone in its row would make the row many screens
    // high; such a row stops at twice the width and keeps the photo's shape.
    layout_->setMaxRowHeight(2 * w);
    // Moves the layout to the item's origin and keeps its size; the width set next then decides
    // the arrangement.
    layout_->setGeometry(QRect(QPoint(0, 0), layout_->geometry().size()));
    layout_->setWidth(w);
    // As for a single photo, the circles start from the bytes already here.
    for (int i = 0; i < int(tiles_.size()); ++i) {
        Tile& tile = *tiles_.at(size_t(i));
        // Must come after setWidth, because the tile's new width decides which photo size is
        // chosen.
        const auto chosen = tile.placed ? chosenPhoto(tile.media, tileRect(i).width())
                                        : QSharedPointer<AbstractPhoto>();
        if (chosen)
            tile.marks.reset(chosen->loadedBytes());
    }
    const QRect rect = layout_->geometry();
    setSize(rect.width(), rect.height());
    return rect.height();
}

void HistoryPhotoGallery::paint(QPainter* painter, int x, int y)
{
    // A gallery that belongs to no message paints nothing.
    if (!message() || !layout_)
        return;
    const QRect rect(0, 0, width(), height());
    layout_->setGeometry(rect);
    painter->save();
    // Tile rectangles are relative to the item, so the painter is moved there instead of shifting
    // each tile.
    painter->translate(x, y);
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect), s(9), s(9));
    // Rounds the outer corners of the gallery as a whole; the tiles inside keep square corners.
    // The restore below lifts both the clip and the shift.
    painter->setClipPath(clip);
    layout_->paint(*painter);
    painter->restore();
}

void HistoryPhotoGallery::setCursorPosition(const QPoint& point)
{
    if (layout_)
        layout_->mouseMove(point);
}

int HistoryPhotoGallery::tileNaturalWidth(int index) const
{
    return tiles_.at(size_t(index))->natural.width();
}

int HistoryPhotoGallery::tileNaturalHeight(int index) const
{
    return tiles_.at(size_t(index))->natural.height();
}

void HistoryPhotoGallery::drawTile(QPainter& painter, int index, const QRect& rect, bool)
{
    Tile& tile = *tiles_.at(size_t(index));
    // ExactSize makes even a small photo fill its tile, so no gap shows between the picture and
    // its neighbours.
    const QPixmap picture =
        pictureOf(tile.media, rect.width(), rect.height(), AbstractPhoto::ExactSize,
                  AbstractPhoto::RoundedCorners | AbstractPhoto::Blur | AbstractPhoto::ExactSize,
                  pictureRatio(&painter));
    if (!picture.isNull())
        painter.drawPixmap(rect.left(), rect.top(), picture);
    // Chooses the size by the same tile width as the picture above, so the circle reports on the
    // photo that is being waited for.
    tile.marks.paint(&painter, progressSquare(rect), tile.media,
                     chosenPhoto(tile.media, rect.width()));
}

// Inline choices.

namespace {

const gui::Color& tileColor()
{
    static const gui::Color color(0, 0, 0, 32);
    return color;
}

const gui::Color& submitColor()
{
    static const gui::Color color(46, 125, 106, 255);
    return color;
}

// Both sets are made at the first call, with the scale of that moment, and shared by all items
// from then on.
const gui::CornerImages* tileCorners(bool selected)
{
    static gui::CornerImages plain;
    static gui::CornerImages chosen;
    static bool made = false;
    if (!made) {
        style.makeCorners(s(4), tileColor(), gui::Color(), plain);
        style.makeCorners(s(4), submitColor(), gui::Color(), chosen);
        made = true;
    }
    return selected ? &chosen : &plain;
}

gui::TextParseOptions tileOptions()
{
    gui::TextParseOptions options;
    options.flags = gui::TextParseFlag::Multiline | gui::TextParseFlag::RichText;
    options.direction = Qt::LayoutDirectionAuto;
    return options;
}

}  // namespace

// Flattens the rows of buttons into one list and marks where each row starts: the rows A, B and C
// become A with a mark, B without, C with one. Null rows and buttons are skipped.
HistoryInlineChoice::HistoryInlineChoice(const QSharedPointer<tl::ui::TLKeyboard>& keyboard)
    : HistoryMedia(static_cast<RVMediaData*>(nullptr)), kind_(InlineKeyboard)
{
    tl::ui::TL_keyboardInline* inlineKeyboard = keyboard ? keyboard->asKeyboardInline() : nullptr;
    if (inlineKeyboard) {
        for (const auto& row : std::as_const(inlineKeyboard->buttonsRows)) {
            tl::ui::TL_buttonsRow* buttons = row ? row->asButtonsRow() : nullptr;
            if (!buttons)
                continue;
            // Stays true until a button is really added, so a skipped one at the front does not
            // lose the row break.
            bool first = true;
            for (const auto& button : std::as_const(buttons->buttons)) {
                if (!button)
                    continue;
                ChoiceItem item;
                item.title = fromTLstring(button->label);
                // Only buttons with a numeric id can be clicked back.
                if (tl::ui::TL_buttonOrdinary* ordinary = button->asButtonOrdinary())
                    item.id = QString::number(ordinary->id.value);
                else if (tl::ui::TL_buttonCreateAnonymousChatInPrivate* anonymous =
                             button->asButtonCreateAnonymousChatInPrivate())
                    item.id = QString::number(anonymous->id.value);
                item.rowStart = first;
                first = false;
                items_.append(item);
            }
        }
    }
    // Comes last because the texts and tiles are made from the finished list.
    buildTiles();
}

// The options form one plain list without row marks, so the tile layout decides where rows break.
// Their ids are kept as text and sent back by the submit bar.
HistoryInlineChoice::HistoryInlineChoice(const QSharedPointer<tl::ui::TLMultiChoice>& choice)
    : HistoryMedia(static_cast<RVMediaData*>(nullptr)), kind_(MultiChoice)
{
    tl::ui::TL_multiChoiceInline* multi = choice ? choice->asMultiChoiceInline() : nullptr;
    if (multi) {
        for (const auto& option : std::as_const(multi->items)) {
            tl::ui::TL_choiceItem* record = option ? option->asChoiceItem() : nullptr;
            if (!record)
                continue;
            ChoiceItem item;
            item.id = fromTLstring(record->id);
            item.title = fromTLstring(record->title);
            items_.append(item);
        }
    }
    buildTiles();
}

HistoryInlineChoice::~HistoryInlineChoice()
{
    // The tile layout refers to this item and its texts, so it goes before they do.
    tiles_.reset();
}

void HistoryInlineChoice::buildTiles()
{
    // Texts and items run in parallel: the same index names a tile's label, its data and its place
    // in the layout.
    texts_.resize(size_t(items_.size()));
    // A label is the bot's text: no unit of it may run as a text command.
    for (int i = 0; i < items_.size(); ++i)
        texts_[size_t(i)].setText(style.fontRegular13, gui::withoutTextCommands(items_.at(i).title),
                                  tileOptions());
    HistoryItemServices* services = HistoryItemServices::instance();
    if (!services)
        return;
    MediaTilesOptions options;
    // One line of text with its padding, less s(1): with s(n) equal to n and a font height of 16
    // this is 31.
    options.minRowHeight = 2 * s(8) + style.fontRegular13->height - s(1);
    options.spacing = s(4);
    options.footerMargin = s(2);
    options.uniformHeights = true;
    tiles_ = services->createMediaTiles(this, options);
    if (!tiles_)
        return;
    // Keys are the index plus one, so 0 is never used. tileRect and tileClicked rely on the same
    // rule. Only a keyboard forces a new row at its marked buttons.
    for (int i = 0; i < items_.size(); ++i)
        tiles_->addTile(quint64(i) + 1, i, kind_ == InlineKeyboard && items_.at(i).rowStart);
}

void HistoryInlineChoice::mediaUpdated()
{
    if (tiles_)
        tiles_->relayout();
}

QRect HistoryInlineChoice::tileRect(int index) const
{
    return tiles_ ? tiles_->tileRect(quint64(index) + 1) : QRect();
}

// Only the submit bar hands out a link here; clicks on tiles are worked out in mouseRelease. The
// bar's rectangle is set by paint and only for a multiple choice.
bool HistoryInlineChoice::linkAt(int x, int y, QSharedPointer<Link>& link) const
{
    if (!submitRect_.contains(x, y))
        return false;
    link = this->link();
    return true;
}

int HistoryInlineChoice::layout(int width)
{
    int contentWidth = 0;
    int contentHeight = 0;
    if (tiles_) {
        // Placed as paint places them, so that hits work before a paint.
        tiles_->setGeometry(QRect(QPoint(s(10), s(7)), tiles_->geometry().size()));
        // The tiles get the offered width without the side margins, while the item itself takes
        // only what they turn out to need.
        tiles_->setWidth(width - 2 * s(10));
        contentWidth = tiles_->contentWidth();
        contentHeight = tiles_->geometry().height();
    }
    const int w = contentWidth + 2 * s(10);
    // With s(n) equal to n, tiles 100 high give 7 + 100 + 24 = 131. The submit bar and its gap add
    // 32, which makes 163.
    int h = s(7) + contentHeight + s(24);
    if (kind_ == MultiChoice)
        h += s(4) + s(28);
    setSize(w, h);
    return h;
}

void HistoryInlineChoice::paint(QPainter* painter, int x, int y)
{
    const int w = width();
    const int h = height();
    painter->save();
    painter->translate(x, y);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(255, 255, 255));
    painter->drawRoundedRect(QRect(0, 0, w, h), s(4), s(4));
    if (tiles_) {
        // A QRect built from two points includes both corners, which explains the - 1 on the right
        // and bottom.
        tiles_->setGeometry(QRect(QPoint(s(10), s(7)), QPoint(w - 1 - s(10), h - 1 - s(7))));
        tiles_->paint(*painter);
    }
    if (kind_ == MultiChoice) {
        const HistoryItem* owner = message();
        // A message not laid out yet has no width: the bar spans the item.
        const int barWidth = owner && owner->width() > 0 ? owner->width() : w;
        // Places the bar so that it ends on the item's last row. With a height of 163 and s(n)
        // equal to n, the top is 162 - 28 - 4 + 1 = 131 and the last row 162.
        const int top = (h - 1) - s(28) - s(4) + s(1);
        // Kept in the item's own coordinates for linkAt, targetAt and the hover test, so the bar
        // can be hit only after it has been painted once.
        submitRect_ = QRect(QPoint(0, top), QPoint(barWidth - 1, top + s(28) + s(4) - 1));
        // Lighter under the cursor, but back to the normal colour while pressed, so that a press
        // is visible.
        const gui::Color bar = hovered_ && !pressed_ ? submitColor().lighter(120) : submitColor();
        painter->setPen(Qt::NoPen);
        painter->setBrush(bar->brush);
        // Rounded at the bottom only; its first s(4) rows stay the item's
        // white, without painting over an antialiased edge.
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(submitRect_), s(4), s(4));
        QPainterPath visible;
        visible.addRect(QRectF(submitRect_.left(), top + s(4), submitRect_.width(),
                               submitRect_.height() - s(4)));
        painter->drawPath(rounded.intersected(visible));
        painter->setPen(Qt::white);
        painter->setFont(style.fontRegular14->font);
        painter->drawText(QRect(QPoint(submitRect_.left(), top + s(4)), submitRect_.bottomRight()),
                          Qt::AlignCenter, QCoreApplication::translate("QApplication", "Submit"));
    }
    painter->restore();
}

// Gives the tile's index, the number of items for the submit bar, or -1 for neither. With three
// options the tiles are 0 to 2 and the bar is 3, so one number is enough to compare two positions.
int HistoryInlineChoice::targetAt(const QPoint& point) const
{
    if (kind_ == MultiChoice && submitRect_.contains(point))
        return int(items_.size());
    for (int i = 0; i < items_.size(); ++i) {
        if (tileRect(i).contains(point))
            return i;
    }
    return -1;
}

void HistoryInlineChoice::setCursorPosition(const QPoint& point)
{
    // Remembered for mouseRelease, which accepts a click only if the cursor was last seen over the
    // same target.
    cursor_ = point;
    if (tiles_)
        tiles_->mouseMove(point);
    if (kind_ == MultiChoice)
        hovered_ = submitRect_.contains(point);
    requestRepaint();
}

void HistoryInlineChoice::mousePress(const QPoint& point)
{
    // A release counts only after a press that this item has seen.
    pressSeen_ = true;
    if (kind_ == MultiChoice)
        pressed_ = submitRect_.contains(point);
    requestRepaint();
}

void HistoryInlineChoice::mouseRelease(const QPoint& point)
{
    const int target = targetAt(point);
    // Every release ends the bar's pressed look, also one that clicks nothing.
    pressed_ = false;
    // The exchange stands first, so it runs every time and a press is used up by one release,
    // whatever the other tests say. A release that is no click drops the link and the noted
    // button, so nothing from an earlier click is opened.
    if (!std::exchange(pressSeen_, false) || target < 0 || targetAt(cursor_) != target) {
        setLink({});
        pendingButton_ = ChoiceItem();
        requestRepaint();
        return;
    }
    // The tiles must handle the release first: pendingButton_ and the selection, which are read
    // below, change in tileClicked.
    if (tiles_) {
        tiles_->mouseMove(point);
        tiles_->mouseRelease();
    }
    // From here on the link is set only if this click leads to one; the result of the click before
    // must not remain.
    setLink({});
    HistoryItemServices* services = HistoryItemServices::instance();
    const HistoryBaseMessage* owner = message();
    History* history = owner ? owner->history() : nullptr;
    RVPeerData* peer = history ? history->peer() : nullptr;
    // A missing message or sender is passed on as 0.
    const qint64 senderId = owner && owner->sender() ? owner->sender()->id() : 0;
    const qint32 messageId = owner ? owner->id() : 0;
    if (kind_ == InlineKeyboard) {
        // A button whose kind carries no numeric id has an empty one and therefore gives no link.
        if (!pendingButton_.id.isEmpty() && !pendingButton_.title.isEmpty() && services)
            setLink(services->keyboardButtonLink(peer, senderId, messageId, pendingButton_.id));
        // The noted button serves one click only.
        pendingButton_ = ChoiceItem();
        return;
    }
    // A click on an option has just toggled it and needs no link; only the submit bar goes on.
    if (!submitRect_.contains(point))
        return;
    // Collected at the moment of the click, in the order of the options. The list may be empty,
    // and a link is made for it all the same.
    QStringList chosen;
    for (const ChoiceItem& item : std::as_const(items_)) {
        if (item.selected)
            chosen.append(item.id);
    }
    if (services)
        setLink(services->multiChoiceLink(peer, senderId, messageId, chosen));
}

int HistoryInlineChoice::tileNaturalWidth(int index) const
{
    const int padding = s(8);
    const int n = ((texts_.at(size_t(index)).naturalWidth + 63) >> 6) + 2 * padding;
    const int available = tiles_ ? tiles_->availableWidth() : 0;
    // Before a width is known there are no thirds to round to, so the label's own width has to do.
    if (available <= 0)
        return n;
    // Thirds leave room for the gaps between the tiles of a row, so that
    // three thirds, or a third and two thirds, are no wider than a whole.
    const int spacing = s(4);
    // With 308 available and a spacing of 4, a third is 100 and two thirds are 204. A label
    // needing 90 gets 100, one needing 150 gets 204, and one needing 210 gets the full 308. Three
    // thirds with two gaps make 308 again.
    const int third = std::max(1, (available - 2 * spacing) / 3);
    const int twoThirds = std::max(1, available - spacing - third);
    if (n < third)
        return third;
    if (n < twoThirds)
        return twoThirds;
    return available;
}

int HistoryInlineChoice::tileNaturalHeight(int index) const
{
    const int padding = s(8);
    // Measured at the rounded width and without the padding, so a label in a tile of 204 wraps at
    // 188.
    const int textWidth = std::max(1, tileNaturalWidth(index) - 2 * padding);
    return texts_.at(size_t(index)).heightForWidth(textWidth) + 2 * padding;
}

void HistoryInlineChoice::drawTile(QPainter& painter, int index, const QRect& rect, bool)
{
    // Buttons of a keyboard are never drawn as selected, since they act at once and keep no state.
    const bool selected = kind_ == MultiChoice && items_.at(index).selected;
    if (HistoryItemServices* services = HistoryItemServices::instance())
        services->paintRoundedBox(painter, rect, selected ? submitColor() : tileColor(),
                                  gui::Color(), tileCorners(selected));
    const int padding = s(8);
    const gui::RichText& text = texts_.at(size_t(index));
    const int textWidth = std::max(0, rect.width() - 2 * padding);
    // Measured at the width really drawn, which may differ from the natural one, and with at least
    // 1 so the text can be wrapped at all.
    const int textHeight = text.heightForWidth(std::max(1, textWidth));
    painter.setPen(selected ? QColor(Qt::white) : QColor(Qt::black));
    // Centres the label in the padded height: a tile 40 high with a padding of 8 and a text of 16
    // starts it at 8 + (40 - 16 - 16) / 2 = 12.
    text.draw(painter, rect.left() + padding,
              rect.top() + padding + (rect.height() - 2 * padding - textHeight) / 2, textWidth,
              Qt::AlignCenter);
}

// Only records the click. For a keyboard the button is noted and mouseRelease turns it into a
// link; for a multiple choice the option is switched on or off until the bar is used.
void HistoryInlineChoice::tileClicked(int index)
{
    if (index < 0 || index >= items_.size())
        return;
    ChoiceItem& item = items_[index];
    if (kind_ == InlineKeyboard)
        pendingButton_ = item;
    else
        item.selected = !item.selected;
    // Redraws the one tile whose look may have changed.
    if (tiles_)
        tiles_->updateTile(quint64(index) + 1);
}

// A new arrangement of the tiles changes the item's height, so the history has to lay out its
// messages again. A detached item has no history to tell.
void HistoryInlineChoice::tilesResized()
{
    const HistoryBaseMessage* owner = message();
    if (History* history = owner ? owner->history() : nullptr)
        history->markLayoutDirty();
}

}  // namespace crv::base
