/*
 * Shows one chat's media of one kind as tiles under day headers, newest first, with a title bar
 * and a filter menu around the scrolled content. A new peer or filter makes the view reload the
 * content, which drops its tiles, walks the history's media index from the highest id down and
 * asks the histories manager for a page when the scroll bar nears its end. The answer arrives as a
 * callback that appends older tiles. Two ids bound the stretch already walked, and they decide
 * whether a later change is appended, triggers a rebuild or is ignored.
 */
#include "gui/profiles/panel/mediaoverview.h"

#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/history/history.h"
#include "base/history/historymedia.h"
#include "base/history/historymessage.h"
#include "base/model/giphymedia.h"
#include "base/model/peerdata.h"
#include "base/model/photo.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "config/defaults.h"
#include "gui/core/images.h"
#include "gui/historylinks/historylinks.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/scrollarea.h"
#include "gui/widgets/textbutton.h"
#include "mmedia/player.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace crv::gui {
namespace {

// Has to match the table below: a missing entry there would compile and leave a null text.
constexpr int kKindCount = 11;
constexpr int kPhotos = 0;
constexpr int kGifs = 9;
// Kind 0: the meeting-document media kinds.
constexpr quint32 kMeetingDocumentsFeature = 0;
// The cat's sound among the built-in ones.
constexpr qint32 kCatSound = 4;
// QPainter-free fast scaling of the photo cache.
constexpr quint16 kFastScaling = 16;

// The position is the kind number, which the filter menu also uses as its item id, so the order
// must not change. The macro only marks the texts; mediaKindText() translates them at each call.
constexpr const char* kKindTexts[kKindCount] = {
    QT_TRANSLATE_NOOP("RVApp", "Photos"),
    QT_TRANSLATE_NOOP("RVApp", "Files"),
    QT_TRANSLATE_NOOP("RVApp", "Meetings minutes"),
    QT_TRANSLATE_NOOP("RVApp", "Meeting presentation"),
    QT_TRANSLATE_NOOP("RVApp", "Report"),
    QT_TRANSLATE_NOOP("RVApp", "KPI"),
    QT_TRANSLATE_NOOP("RVApp", "Voice messages"),
    QT_TRANSLATE_NOOP("RVApp", "Web links"),
    QT_TRANSLATE_NOOP("RVApp", "Contacts"),
    QT_TRANSLATE_NOOP("RVApp", "Giphy GIFs"),
    QT_TRANSLATE_NOOP("RVApp", "Geo points"),
};

bool isKind(int kind)
{
    return kind >= 0 && kind < kKindCount;
}

// Justified kinds lay several pictures in a row, scaled from their natural sizes; the other kinds
// get a single column in load().
bool isJustified(int kind)
{
    return kind == kPhotos || kind == kGifs;
}

int headerHeight()
{
    return scaled(40, gui::style.scale);
}

int horizontalMargin()
{
    return gui::style.px16;
}

int titleBarHeight()
{
    return scaled(56, gui::style.scale);
}

// Without a photo the result is the invalid QSize, -1 by -1, which differs from the 0 by 0 that
// appendItems() gives media of other kinds.
QSize largestSize(const base::RVPhotoMedia* photo)
{
    const QSharedPointer<AbstractPhoto> largest = photo ? photo->largestPhoto(0) : nullptr;
    return largest ? QSize(largest->width(), largest->height()) : QSize();
}

// Made in the device's pixels at a fractional ratio, as the chat's photos.
void drawPhoto(QPainter& painter, const QSharedPointer<AbstractPhoto>& photo, const QRect& rect)
{
    // Taken from the device being painted on, with 1.0 for a painter that has none.
    const qreal ratio =
        gui::pictureRatio(painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    painter.drawPixmap(rect.topLeft(),
                       photo->pixmap(gui::devicePixels(rect.width(), ratio),
                                     gui::devicePixels(rect.height(), ratio), kFastScaling, ratio));
}

}  // namespace

QString mediaKindText(int kind)
{
    return isKind(kind) ? QCoreApplication::translate("RVApp", kKindTexts[kind])
                        : QCoreApplication::translate("RVApp", "Unknown media");
}

// Null media makes the item a day header, which paints the date alone. A gallery index of -1 marks
// a tile that stands for the whole media and not for one photo of a gallery.
MediaOverviewItem::MediaOverviewItem(TileLayout* layout, base::HistoryMedia* media,
                                     int galleryIndex, const QDateTime& date, int naturalWidth,
                                     int naturalHeight, bool hasFooter)
    : TileLayoutItem(layout, naturalWidth, naturalHeight, hasFooter),
      media_(media),
      galleryIndex_(galleryIndex),
      date_(date)
{
}

MediaOverviewItem::~MediaOverviewItem() = default;

// Compares the pointers without reading media_, since an edit may have replaced that object. Day
// headers get no message and so are never stale.
bool MediaOverviewItem::isStale() const
{
    return message_ && message_->media() != media_;
}

void MediaOverviewItem::draw(QPainter& painter)
{
    ++drawCount_;
    const QRect rect(left(), top(), width(), height());
    if (!media_) {
        if (!date_.isValid())
            return;
        painter.setFont(gui::style.fontSemibold13->font);
        painter.setPen(gui::style.sectionLabel->color);
        // The C locale keeps the month in English whatever the user's language: 5 March 2024
        // becomes "5 MAR. 2024".
        const QString text = QLocale::c().toString(date_, QStringLiteral("d MMM. yyyy")).toUpper();
        painter.drawText(rect.adjusted(horizontalMargin(), 0, -horizontalMargin(), 0),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        return;
    }
    // Until the tiles are made anew.
    if (isStale())
        return;
    // Media other than a gallery paints its own preview inside the tile; a gallery needs the code
    // below because each of its photos has a tile of its own.
    if (media_->type() != base::HistoryMedia::PhotoGallery) {
        media_->paintPreview(&painter, rect.x(), rect.y(), rect.width(), rect.height(),
                             isHovered());
        return;
    }
    const auto* gallery = static_cast<base::HistoryPhotoGallery*>(media_);
    const base::RVPhotoMedia* photo = gallery->photoAt(galleryIndex_);
    if (!photo)
        return;
    // Tried in order: the size that fits the tile, then the thumbnail if it is already loaded,
    // then plain white. The tile thus keeps its place while the better picture is on its way.
    const QSharedPointer<AbstractPhoto> fitting = photo->photoForSize(rect.width(), 0);
    if (fitting && fitting->ensureLoaded() && fitting->isLoaded()) {
        drawPhoto(painter, fitting, rect);
        return;
    }
    const QSharedPointer<AbstractPhoto> thumbnail = photo->photoAt(0);
    if (thumbnail && thumbnail->isLoaded())
        drawPhoto(painter, thumbnail, rect);
    else
        painter.fillRect(rect, Qt::white);
}

MediaOverviewContent::MediaOverviewContent(QWidget* parent, QAbstractScrollArea* scrollArea,
                                           base::Context* context)
    : TileLayoutWidget(parent, gui::style.mediaOverview.tileSize),
      base::ContextMember(context),
      scrollArea_(scrollArea)
{
    // Only the size is set here; resizeEvent() centres it. Without the picture the rectangle stays
    // empty and no click can hit it.
    if (const RVPixmap* cat = gui::style.pixmap(icons::kCat))
        placeholderRect_ = QRect(0, 0, cat->width(), cat->height());
    QScrollBar* bar = scrollArea_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &MediaOverviewContent::onScroll);
    connect(bar, &QScrollBar::rangeChanged, this, &MediaOverviewContent::onScrollRangeChanged);
    connect(this, &TileLayoutWidget::itemSelected, this, &MediaOverviewContent::onItemSelected);
    if (context)
        context->historiesManager()->addSubscriber(this);
    // Without tracking, Qt sends move events only while a button is held, and tiles could not
    // react to hovering.
    setMouseTracking(true);
}

MediaOverviewContent::~MediaOverviewContent()
{
    // Called by its qualified name because this class's own clear() also forgets the history and
    // asks for a repaint. The message map goes along with the tiles it points to.
    TileLayout::clear();
    messages_.clear();
    // Undoes the subscription made in the constructor; the context may be null at either end.
    if (base::Context* ctx = context())
        ctx->historiesManager()->removeSubscriber(this);
}

void MediaOverviewContent::clear()
{
    TileLayout::clear();
    messages_ = {};
    history_ = nullptr;
    // -1 means that nothing has been walked, so the next appendItems() starts from the newest id.
    newestWalked_ = oldestWalked_ = -1;
    update();
}

// Starts over for a history and kind. A null history is allowed: appendItems() and
// loadMoreIfNeeded() then return at once and the placeholder shows. The layout settings come
// before the tiles, so that these are placed by the new kind's rules.
void MediaOverviewContent::load(base::History* history, int kind)
{
    TileLayout::clear();
    messages_ = {};
    history_ = history;
    kind_ = kind;
    newestWalked_ = oldestWalked_ = -1;
    const bool justified = isJustified(kind);
    setMinRowHeight(justified ? gui::style.mediaOverview.minTileWidth
                              : gui::style.mediaOverview.tileSize);
    setSpacing(justified ? gui::style.mediaOverview.spacing : 0);
    setFooterMargin(kind == kPhotos ? 1 : 0);
    setColumns(justified ? 0 : 1);
    // With the old tiles gone, the content takes the viewport's size, which also gives the
    // placeholder an area to be centred in.
    const QSize area = scrollArea_->viewport()->size();
    resize(area);
    setWidth(area.width(), true);
    // What the history already knows is shown first; a page is requested only if that leaves the
    // view short.
    appendItems();
    loadMoreIfNeeded();
}

void MediaOverviewContent::appendItems()
{
    if (!history_)
        return;
    base::Context* ctx = context();
    const QMap<qint32, qint32>& index = history_->mediaIndex(kind_);
    // QMap keeps its keys ascending, so the last id is the newest and the walk runs backwards.
    const QList<qint32> ids = index.keys();
    // The walk goes on below the oldest id walked before: the count of tiles
    // says nothing once an id was skipped or a newer one arrived.
    qsizetype start = ids.size() - 1;
    // With ids 10, 20, 30, 40 and 30 walked last, lower_bound gives position 2 and the walk
    // resumes at 1, which is id 20. Had 30 left the index meanwhile, position 2 would hold 40 and
    // the walk would still resume at 20.
    if (oldestWalked_ != -1)
        start = std::lower_bound(ids.cbegin(), ids.cend(), oldestWalked_) - ids.cbegin() - 1;
    // A negative start means an empty index or nothing older than the last walk.
    if (!ctx || start < 0) {
        update();
        return;
    }
    // Set on the first walk only, as later walks go to older ids. The list cannot be empty here,
    // because start is at least 0.
    if (newestWalked_ == -1)
        newestWalked_ = ids.last();
    // A null day differs from any real date, so the very first message gets a header. A later page
    // takes over the day of the last tile, so a day split between two pages is not headed twice.
    QDate lastDay;
    if (count() > 0) {
        if (auto* last = static_cast<MediaOverviewItem*>(itemAt(count() - 1)))
            lastDay = last->date().date();
    }
    const PeerId peer = history_->peer()->peerId();
    // Each tile resizes the widget; the scroll range it passes through on the
    // way must not ask for pages.
    appending_ = true;
    for (qsizetype at = start; at >= 0; --at) {
        // Recorded before the message is looked up, so that an id skipped below is not walked
        // again with the next page.
        oldestWalked_ = ids.at(at);
        base::HistoryBaseMessage* found = ctx->model()->message(base::MessageKey{peer, ids.at(at)});
        auto* message = dynamic_cast<base::HistoryMessage*>(found);
        if (!message || !message->hasMedia() || !message->media())
            continue;
        base::HistoryMedia* media = message->media();
        const QDateTime date = QDateTime::fromSecsSinceEpoch(message->date());
        if (date.date() != lastDay) {
            auto* header =
                new MediaOverviewItem(this, nullptr, -1, date, -1, headerHeight(), false);
            // An item the layout refuses stays with the caller, who has to delete it; the same
            // holds for the tiles below.
            if (!addItem(header))
                delete header;
            lastDay = date.date();
        }
        // No footer: a footer would start a row per tile, not justified rows.
        const auto addTile = [&](quint64 id, int galleryIndex, const QSize& natural) {
            // The tile is keyed by its media id, which is how onItemSelected() and bringsNewTile()
            // find it again. It is linked to its message only once the layout has accepted it.
            auto* tile = new MediaOverviewItem(this, media, galleryIndex, date, natural.width(),
                                               natural.height(), false);
            if (!addItem(id, tile)) {
                delete tile;
                return;
            }
            tile->setMessage(message);
            messages_.insert(message, tile);
        };
        if (base::RVMediaData* data = media->mediaData()) {
            // Stays 0 by 0 for the single-column kinds and for a GIF without a current resource.
            QSize natural(0, 0);
            if (kind_ == kGifs) {
                auto* giphy = dynamic_cast<base::RVGiphyMedia*>(data);
                const base::RVGiphyMedia::Resource* resource =
                    giphy ? giphy->currentResource() : nullptr;
                if (resource)
                    natural = QSize(resource->width, resource->height);
            } else if (kind_ == kPhotos) {
                natural = largestSize(dynamic_cast<base::RVPhotoMedia*>(data));
            }
            addTile(quint64(data->id()), -1, natural);
        } else if (media->type() == base::HistoryMedia::PhotoGallery) {
            const auto* gallery = static_cast<base::HistoryPhotoGallery*>(media);
            const int photos = int(media->mediaDataList().size());
            for (int i = 0; i < photos; ++i) {
                // A missing photo is skipped but still counts, so that the stored index keeps
                // matching photoAt().
                base::RVPhotoMedia* photo = gallery->photoAt(i);
                if (photo)
                    addTile(quint64(photo->id()), i, largestSize(photo));
            }
        } else {
            // A contact card or a place has no media object to key its tile:
            // one tile under a random id.
            auto* tile = new MediaOverviewItem(this, media, -1, date, 0, 0, false);
            if (addItem(tile)) {
                tile->setMessage(message);
                messages_.insert(message, tile);
            } else {
                delete tile;
            }
        }
    }
    // Has to be reset before returning: load() and onHistoryMediaLoaded() call loadMoreIfNeeded()
    // right afterwards, and it does nothing while this is set.
    appending_ = false;
    update();
}

void MediaOverviewContent::loadMoreIfNeeded()
{
    base::Context* ctx = context();
    if (appending_ || !history_ || !ctx || ctx->isTemporary() || !isKind(kind_) ||
        history_->isMediaLoaded(kind_))
        return;
    const QScrollBar* bar = scrollArea_->verticalScrollBar();
    // With a maximum of 1000 and an area 400 high, a page is requested once the value passes 600.
    // A maximum of 0 means the tiles do not fill the view, so there is nothing to scroll and the
    // request goes out at once.
    if (bar->maximum() != 0 && bar->value() <= bar->maximum() - scrollArea_->height())
        return;
    // The answer comes back through onHistoryMediaLoaded(), which appends the tiles and checks
    // again, until the view is filled or the kind is fully loaded.
    ctx->historiesManager()->loadMedia(history_, kind_);
}

void MediaOverviewContent::onScroll(int value)
{
    // Moves the viewport into content coordinates: scrolled by 300, a viewport 400 high covers
    // rows 300 to 699.
    setVisibleRect(scrollArea_->viewport()->rect().translated(0, value));
    loadMoreIfNeeded();
}

void MediaOverviewContent::onScrollRangeChanged(int, int)
{
    loadMoreIfNeeded();
}

void MediaOverviewContent::onItemSelected(tuint64 id)
{
    auto* tile = static_cast<MediaOverviewItem*>(item(id));
    // Day headers have no media and open nothing.
    if (!tile || !tile->media())
        return;
    const QSharedPointer<base::Link> link = tile->media()->link();
    if (!link)
        return;
    // The link belongs to the whole gallery, so it has to be told which photo was clicked before
    // it opens.
    if (link->type() == base::PhotoGalleryLinkType)
        static_cast<base::HistoryPhotoGalleryLink*>(link.data())->setIndex(tile->galleryIndex());
    link->onClick();
}

void MediaOverviewContent::onPeerUpdated(base::RVPeerData* peer, int flags)
{
    // The flags are a bit set, and other changes of the peer do not affect the tiles.
    if (history_ && peer == history_->peer() && (flags & base::History::HistoryChanged))
        catchUp();
}

void MediaOverviewContent::onHistoryItemUpdated(base::HistoryItem* item)
{
    auto* message = dynamic_cast<base::HistoryMessage*>(item);
    // A null message, from an item of another type, finds no tile and leaves at the next test.
    MediaOverviewItem* tile = messages_.value(message, nullptr);
    if (!tile) {
        if (!message || !history_ || message->history() != history_)
            return;
        // An edit that gave an already walked message media of the kind: it
        // goes at its place among the tiles. Older ones come with the pages.
        const qint32 id = message->id();
        // With ids 20 to 80 walked, an edit of 50 rebuilds the tiles. An edit of 10 falls through
        // to catchUp(), which finds nothing newer, and 10 waits for its page.
        if (oldestWalked_ != -1 && id >= oldestWalked_ && id <= newestWalked_ &&
            history_->mediaIndex(kind_).contains(id) && bringsNewTile(message)) {
            rebuild();
            return;
        }
        // A sent message that has just got its id.
        catchUp();
        return;
    }
    // An edit may have replaced or dropped the media the tile paints.
    if (tile->isStale()) {
        // The rebuild clears the tiles, so the pointer held here must not be used after it.
        rebuild();
        return;
    }
    if (!UiFacade::instance()->isMediaPreviewVisible())
        tile->update();
}

// Keeps onHistoryItemUpdated() from rebuilding at every update of a message whose media is already
// tiled under another message.
bool MediaOverviewContent::bringsNewTile(base::HistoryMessage* message) const
{
    base::HistoryMedia* media = message->media();
    if (!media)
        return false;
    // A media object another message shows already has its tile.
    if (base::RVMediaData* data = media->mediaData())
        return !item(quint64(data->id()));
    if (media->type() == base::HistoryMedia::PhotoGallery) {
        const auto* gallery = static_cast<base::HistoryPhotoGallery*>(media);
        const int photos = int(media->mediaDataList().size());
        // One photo without a tile is enough to need a rebuild.
        for (int i = 0; i < photos; ++i) {
            const base::RVPhotoMedia* photo = gallery->photoAt(i);
            if (photo && !item(quint64(photo->id())))
                return true;
        }
        return false;
    }
    // A contact or place is tiled under a random id that cannot be looked up. The caller has
    // already found no tile for this message, so a new one is due.
    return true;
}

// Messages without a tile need no work. For the others the rebuild drops both the tile and the map
// entry that refer to the message.
void MediaOverviewContent::onMessageDeleted(base::HistoryBaseMessage* message)
{
    // Its media went with it.
    if (history_ && messages_.contains(message))
        rebuild();
}

void MediaOverviewContent::rebuild()
{
    // The tiles are made anew where the user is.
    QScrollBar* bar = scrollArea_->verticalScrollBar();
    // Read before load(), because emptying the content shrinks the scroll range and pulls the bar
    // back. On restoring, Qt limits the value to the new range: 900 becomes 700 if the maximum is
    // now 700.
    const int value = bar->value();
    load(history_, kind_);
    bar->setValue(value);
}

void MediaOverviewContent::catchUp()
{
    if (!history_)
        return;
    const QMap<qint32, qint32>& index = history_->mediaIndex(kind_);
    // The empty test comes first because lastKey() needs at least one entry. If the newest id is
    // no higher than the one walked, there is nothing to add on top.
    if (index.isEmpty() || index.lastKey() <= newestWalked_)
        return;
    // Newer than every tile: it goes on top, so the tiles are made anew
    // unless there were none.
    if (newestWalked_ == -1)
        appendItems();
    else
        rebuild();
}

void MediaOverviewContent::onHistoryMediaLoaded(base::History* history, base::MediaPreview kind)
{
    // Drops answers to requests made before the peer or the filter changed.
    if (history != history_ || kind != kind_)
        return;
    appendItems();
    loadMoreIfNeeded();
}

void MediaOverviewContent::paintEvent(QPaintEvent* event)
{
    if (!isEmpty()) {
        TileLayoutWidget::paintEvent(event);
        return;
    }
    if (const RVPixmap* cat = gui::style.pixmap(icons::kCat)) {
        QPainter painter(this);
        painter.drawPixmap(placeholderRect_, cat->pixmap());
    }
}

void MediaOverviewContent::mousePressEvent(QMouseEvent* event)
{
    // The picture reacts only while it is shown, that is, while there are no tiles.
    if (isEmpty() && placeholderRect_.contains(event->position().toPoint())) {
        if (mmedia::Player* player = mmedia::Player::instance())
            player->play(kCatSound, false);
    }
}

void MediaOverviewContent::leaveEvent(QEvent* event)
{
    TileLayoutWidget::leaveEvent(event);
    setCursor(Qt::ArrowCursor);
    update();
}

void MediaOverviewContent::resizeEvent(QResizeEvent* event)
{
    TileLayoutWidget::resizeEvent(event);
    const int w = placeholderRect_.width();
    const int h = placeholderRect_.height();
    // Centres the picture: 400 wide with a picture of 100 gives 199 - 49 = 150. In an area smaller
    // than the picture the offset turns negative and both sides are cut about evenly.
    placeholderRect_.moveTopLeft(
        QPoint((width() - 1) / 2 - (w - 1) / 2, (height() - 1) / 2 - (h - 1) / 2));
}

MediaOverviewTitleBar::MediaOverviewTitleBar(MediaOverviewView* parent)
    : RVWidget(parent),
      backButton_(new IconButton(this, gui::style.pixmapCopy(icons::kSvgTitlebarBack),
                                 gui::style.px10 * 4, gui::style.panelBackground)),
      typeButton_(new TextButton(this, tr("MEDIA TYPE"), TextButton::LinkStyle, gui::style.link,
                                 gui::style.link, gui::style.fontSemibold13, QWIDGETSIZE_MAX))
{
    // The menu opens on hovering, not on a click, and the view, which owns the menu, handles both
    // signals.
    connect(typeButton_, &AbstractButton::mouseEnter, parent, &MediaOverviewView::showFilterMenu);
    connect(typeButton_, &AbstractButton::mouseLeave, parent, &MediaOverviewView::hideFilterMenu);
    connect(backButton_, &AbstractButton::clicked, this, &MediaOverviewTitleBar::backClicked);
}

MediaOverviewTitleBar::~MediaOverviewTitleBar() = default;

void MediaOverviewTitleBar::setTitle(const QString& title)
{
    title_ = title;
    update();
}

void MediaOverviewTitleBar::resizeEvent(QResizeEvent*)
{
    const int m = gui::style.px8;
    backButton_->move(m, (height() - backButton_->height()) / 2);
    // The natural size without the padding of the last layout.
    typeButton_->setPadding(QMargins());
    // Spreads the button over the bar's height, so that all of it reacts to the pointer: a bar of
    // 56 and a button of 16 give 20 above and below. The move follows because the padding also
    // changes the width it uses.
    const int e = (height() - typeButton_->height()) / 2;
    typeButton_->setPadding(QMargins(0, e, gui::style.px16, e));
    typeButton_->move(width() - typeButton_->width(), 0);
}

void MediaOverviewTitleBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), gui::style.panelBackground->color);
    if (title_.isEmpty())
        return;
    const int h = horizontalMargin();
    // A copy, so that setting the pixel size leaves the shared style font as it is.
    QFont font = gui::style.fontRegular20->font;
    font.setPixelSize(scaled(20, gui::style.scale));
    painter.setFont(font);
    painter.setPen(gui::style.text->color);
    // The two-point QRect includes its lower right corner, hence the - 1. The text starts after
    // the back button with a margin on either side: 72 for a margin of 16 and a button of 40.
    painter.drawText(QRect(QPoint(2 * h + backButton_->width(), 0),
                           QPoint(width() - 1 - h, height() - 1 - gui::style.px4)),
                     Qt::AlignLeft | Qt::AlignVCenter, title_);
}

// A left press that reaches the bar itself goes back just as the button does.
void MediaOverviewTitleBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit backClicked();
}

MediaOverviewFilterMenu::MediaOverviewFilterMenu(MediaOverviewView* parent)
    : MenuToolBox(parent,
                  QSize(gui::style.mediaFilterMenu.width, gui::style.mediaFilterMenu.rowHeight))
{
    // Item ids are the kind numbers, so a choice can go straight to setFilter(). Files come first
    // and the meeting kinds appear only with their feature, so rows do not follow the numbers.
    addItem(1, mediaKindText(1), RVPixmap(), -1, true);
    if (config::isFeatureAvailable(kMeetingDocumentsFeature)) {
        for (int kind : {2, 3, 4, 5})
            addItem(kind, mediaKindText(kind), RVPixmap(), -1, true);
    }
    for (int kind : {0, 6, 7, 8, 9, 10})
        addItem(kind, mediaKindText(kind), RVPixmap(), -1, true);
}

MediaOverviewFilterMenu::~MediaOverviewFilterMenu() = default;

// The content's constructor connects to the scroll bar, so scrollArea_ has to be declared before
// content_ in the class: members are initialised in that order, whatever this list says.
MediaOverviewView::MediaOverviewView(MainScreen* parent)
    : AbstractView(parent),
      titleBar_(new MediaOverviewTitleBar(this)),
      filterMenu_(new MediaOverviewFilterMenu(this)),
      scrollArea_(new ScrollArea(this, ScrollArea::ScrollBarOnHoverOnly)),
      content_(new MediaOverviewContent(nullptr, scrollArea_, context()))
{
    filterMenu_->hide();
    connect(filterMenu_, &MenuToolBox::itemSelected, this,
            &MediaOverviewView::onFilterMenuItemSelected);
    connect(titleBar_, &MediaOverviewTitleBar::backClicked, this, &MediaOverviewView::backClicked);
    if (parent)
        connect(this, &MediaOverviewView::backClicked, parent, &MainScreen::undoView);
    // Gives the content, created without a parent, its place in the widget tree.
    scrollArea_->setWidget(content_);
    scrollArea_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scrollArea_->setFocusPolicy(Qt::NoFocus);
}

MediaOverviewView::~MediaOverviewView() = default;

int MediaOverviewView::viewId()
{
    return kViewId;
}

void MediaOverviewView::setPeer(base::RVPeerData* peer)
{
    base::Context* ctx = context();
    // Without a peer or context the history is null, and the reload then just empties the content.
    history_ = peer && ctx ? ctx->model()->history(peer->peerId(), false) : nullptr;
    reload();
}

// The kind is kept, so the next peer opens under the same filter.
void MediaOverviewView::reset()
{
    history_ = nullptr;
    content_->clear();
}

bool MediaOverviewView::isInHistory()
{
    return false;
}

bool MediaOverviewView::isDisposable()
{
    return true;
}

void MediaOverviewView::onHistoryCleared(base::History* history)
{
    // Only the tiles go; history_ stays for the next reload().
    if (history && history == history_)
        content_->clear();
}

void MediaOverviewView::reload()
{
    content_->load(history_, kind_);
}

void MediaOverviewView::setFilter(qint32 kind)
{
    kind_ = kind;
    titleBar_->setTitle(mediaKindText(kind).toUpper());
    reload();
}

void MediaOverviewView::showFilterMenu()
{
    // The menu overlaps the scroll area, a sibling widget, and has to lie above it.
    filterMenu_->raise();
    filterMenu_->popup(0);
}

void MediaOverviewView::hideFilterMenu()
{
    // Not hidden at once, since the menu starts a small gap below the bar that the pointer has to
    // cross.
    filterMenu_->hideDelayed(100);
}

void MediaOverviewView::onFilterMenuItemSelected(tint32 id)
{
    // An id outside the known kinds falls back to photos.
    setFilter(isKind(id) ? id : kPhotos);
}

void MediaOverviewView::showChildren()
{
    titleBar_->show();
    scrollArea_->show();
    content_->show();
    // The tiles are made anew at each showing, from what the history holds by then.
    reload();
}

void MediaOverviewView::resizeEvent(QResizeEvent*)
{
    const int border = gui::style.px1;
    const int h = titleBarHeight();
    const int m = gui::style.px8;
    titleRect_ = QRect(border, 0, width() - border, h);
    titleBar_->setGeometry(titleRect_);
    filterMenu_->move(width() - filterMenu_->width() - m, h - 1 + m);
    // The content shrinks to the view before the layout grows it again: the
    // user stays where they were.
    QScrollBar* bar = scrollArea_->verticalScrollBar();
    const int value = bar->value();
    // Leaves room for the lines paintEvent() draws: with a border of 1, a bar of 56 and a height
    // of 600, the area covers rows 57 to 598. Row 56 is left for the separator and column 0 for
    // the line on the left.
    scrollArea_->setGeometry(border, border + h, width() - border, height() - 2 * border - h);
    content_->resize(scrollArea_->size());
    content_->setWidth(scrollArea_->width(), true);
    bar->setValue(value);
}

void MediaOverviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // While an animation paints the view, the normal background and lines are skipped.
    if (paintAnimation(painter))
        return;
    painter.fillRect(rect(), gui::style.panelBackground->color);
    if (mainScreen() && mainScreen()->layoutMode() == 0)
        painter.fillRect(QRect(0, 0, 1, height()), gui::style.separator->color);
    painter.fillRect(QRect(0, titleBarHeight(), width(), 1), gui::style.separator->color);
}

}  // namespace crv::gui
