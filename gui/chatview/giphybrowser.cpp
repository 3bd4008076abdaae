/*
 * Shows GIFs or stickers as a grid of tiles that load and play as they are painted. A search or a
 * scroll near the end leads to loadMoreItems, which sends a request; the answer arrives in onFound
 * and becomes tiles through addMedia. With an empty query the grid starts with media from the
 * current chat's history, followed by the trending list. Each tile owns its media and drives
 * download and playback from its draw method. The content widget can sit in another scroll area or
 * in the tool box at the end, and the host must keep its visible rectangle up to date.
 */
#include "gui/chatview/giphybrowser.h"

#include "app/core/applog.h"
#include "base/context/context.h"
#include "base/history/history.h"
#include "base/history/historymedia.h"
#include "base/history/historymessage.h"
#include "base/model/photo.h"
#include "base/model/rvmodel.h"
#include "base/model/tltext.h"
#include "gui/core/images.h"
#include "gui/painting/painting.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/scrollarea.h"
#include "mmedia/mediatrack.h"
#include "mmedia/player.h"
#include "net/error.h"
#include "net/httploadmanager.h"
#include "net/rpccallbacks.h"
#include "tl/schema/gif/gif.h"

#include <QLocale>
#include <QPainter>
#include <QScrollBar>

namespace crv::gui {

namespace {

using TrackPtr = QSharedPointer<mmedia::MediaTrack>;

// Used in place of the caller's count whenever the grid is empty.
constexpr int kFirstPage = 20;
constexpr quint32 kRequestTimeoutMs = 2000;
// The search timer in loadMoreItems runs for a literal 3 times the request timeout, 6000 ms, which
// equals the timeout times this number. A change to one calls for a look at the other.
constexpr qint32 kRequestSends = 3;

// The shared media kind of GIF messages.
constexpr int kGiphyMediaKind = 9;

void logError(const QString& request, const crv::Error& error)
{
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal, request, error.toString());
}

const RVPixmap* logo()
{
    return gui::style.pixmap(icons::kLogoGiphy);
}

// The progress ring of a tile that loads.
int loadingSize()
{
    return scaled(40, gui::style.scale);
}

int logoHeight()
{
    const RVPixmap* pixmap = logo();
    return pixmap ? pixmap->height() : 0;
}

}  // namespace

// ---- GiphyItem

GiphyItem::GiphyItem(GiphyBrowserContent* content, base::RVGiphyMedia* media)
    : TileLayoutItem(
          content, media && media->currentResource() ? media->currentResource()->width : 0,
          media && media->currentResource() ? media->currentResource()->height : 0, false),
      media_(media)
{
    // The tile counts as not visible until its first draw with downloaded media.
    setVisible(false);
}

// The player may hold the track longer than the tile lives, so the track is detached from the
// media before the media is deleted. The exists() check avoids creating a player just to stop
// something.
GiphyItem::~GiphyItem()
{
    if (const TrackPtr track = track_.toStrongRef()) {
        track->detachMedia();
        if (mmedia::Player::exists())
            mmedia::Player::instance()->stop(track);
    }
    delete media_;
}

// The tile keeps a weak reference. A track lives as long as someone else holds it, such as the
// player, and once it is gone the next call creates a new one for the same media.
TrackPtr GiphyItem::mediaTrack()
{
    TrackPtr track = track_.toStrongRef();
    if (!track && media_) {
        track = TrackPtr::create(media_);
        track_ = track;
    }
    return track;
}

void GiphyItem::startPlayback()
{
    const TrackPtr track = mediaTrack();
    if (!track || !track->isPlayable() || track->isPlaying() || !track->isAnimation())
        return;
    // Packs the tile size into one number, width in the low 32 bits and height in the high ones:
    // 200 by 100 becomes 100 * 2^32 + 200 = 429496729800. The casts to quint32 keep a sign bit of
    // the width from spilling into the height.
    track->setUserData(qint64(quint64(quint32(width())) | (quint64(quint32(height())) << 32)));
    mmedia::Player::instance()->play(track, false);
}

void GiphyItem::stopPlayback()
{
    // Reads the weak reference directly, because mediaTrack() would create a track just to find
    // that it is not playing.
    const TrackPtr track = track_.toStrongRef();
    if (track && track->isPlayable() && track->isPlaying() && track->isAnimation())
        mmedia::Player::instance()->stop(track);
}

void GiphyItem::download()
{
    // Draw may come here on every repaint, so a second request goes out only after the first one
    // failed.
    if (!media_ || (downloadAsked_ && !media_->isFailed()))
        return;
    downloadAsked_ = true;
    media_->download(QString());
}

// Works as a small state machine over repaints. Without a file it paints a grey tile and starts
// the download, while loading it adds the progress ring, and with the file it starts playback once
// and paints the current frame.
void GiphyItem::draw(QPainter& painter)
{
    const QRect r = rect();
    const int ring = loadingSize();
    const QRect progress(r.left() + (r.width() - ring) / 2, r.top() + (r.height() - ring) / 2, ring,
                         ring);
    const QSharedPointer<AbstractPhoto> thumbnail =
        media_ ? media_->thumbnail() : QSharedPointer<AbstractPhoto>();
    if (media_ && media_->isDownloaded() && thumbnail) {
        const TrackPtr track = mediaTrack();
        QImage image;
        if (track) {
            if (!isVisible())
                setVisible(true);
            if (!started_) {
                // Set before playback is tried, so a track that cannot play yet is not tried again
                // on every repaint. hiddenFromView clears it.
                started_ = true;
                startPlayback();
            }
            image = track->currentFrame();
        }
        // In the device's pixels at a fractional ratio, as the chat's photos.
        const qreal ratio =
            pictureRatio(painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
        const QSize device(devicePixels(r.width(), ratio), devicePixels(r.height(), ratio));
        // No frame is decoded yet or the track has none, so the still thumbnail fills the tile.
        if (image.isNull()) {
            painter.drawPixmap(r.topLeft(), thumbnail->pixmap(device.width(), device.height(),
                                                              AbstractPhoto::ExactSize, ratio));
            return;
        }
        if (image.size() != device)
            image = image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // With a ratio of 1.5 a tile 200 wide has an image 300 pixels wide; tagged with the ratio,
        // it is drawn across 200 logical pixels again.
        if (ratio != 1.0)
            image.setDevicePixelRatio(ratio);
        painter.drawImage(r.topLeft(), image);
        return;
    }
    const QColor grey(208, 208, 208);
    painter.fillRect(r, grey);
    const bool downloaded = media_ && media_->isDownloaded();
    // The middle condition covers the time between asking for the download and the media reporting
    // that it runs. A failed download matches none of these and reaches the else branch, which
    // asks again.
    if (downloaded || (downloadAsked_ && media_ && !media_->isFailed()) ||
        (media_ && media_->isDownloading())) {
        const qint32 size = media_->size();
        // While the size is unknown the ring stands at zero, which also avoids a division by zero.
        const float done = size > 0 ? float(media_->downloadedBytes()) / float(size) : 0.0f;
        paintLoadingProgress(painter, progress, Color(grey.darker(105)), Color(Qt::white),
                             scaled(3, gui::style.scale), done, 0.0f);
    } else {
        download();
    }
}

void GiphyItem::hiddenFromView()
{
    if (!started_)
        return;
    stopPlayback();
    // Lets the next draw start playback again when the tile scrolls back into view.
    started_ = false;
}

void GiphyItem::farFromView()
{
    if (media_)
        media_->unload();
    // After the unload the file has to be fetched again. If the flag stayed set, draw would take
    // the download for running and show the ring without asking for anything.
    downloadAsked_ = false;
}

// ---- GiphyBrowserContent

GiphyBrowserContent::GiphyBrowserContent(QWidget* parent, base::Context* context)
    : TileLayoutWidget(parent, gui::style.giphyBrowser.tileHeight), context_(context)
{
    setAttribute(Qt::WA_MouseTracking);
    setFocusPolicy(Qt::NoFocus);
    setSpacing(gui::style.giphyBrowser.spacing);
    setFooterMargin(logoHeight());
    setWidth(gui::style.giphyBrowser.width, true);
    timeoutTimer_.setSingleShot(true);
    connect(&timeoutTimer_, &QTimer::timeout, this, &GiphyBrowserContent::onSearchTimeout);
}

GiphyBrowserContent::~GiphyBrowserContent()
{
    reset();
    request_ = AbstractAsyncOp();
}

base::IOrganizationContext* GiphyBrowserContent::organizationContext()
{
    return context_.data();
}

void GiphyBrowserContent::updateItem(quint64 id)
{
    scheduleItemUpdate(id);
}

// Cuts a locale down to its language, so "en_US" becomes "en". Chinese keeps the whole name,
// "zh_CN" or "zh_TW", since the region tells the two scripts apart.
QString GiphyBrowserContent::searchLanguage(const QString& localeName)
{
    const QString language = localeName.left(2);
    return language == QLatin1String("zh") ? localeName : language;
}

QString GiphyBrowserContent::statusText(int status)
{
    switch (status) {
        case StatusSearching:
            return tr("Searching...");
        case StatusNothingFound:
            return tr("No GIFs found.");
        case StatusError:
            return tr("Giphy service error.");
        // No status yet and a status of results both come here, and both mean no text.
        default:
            return QString();
    }
}

void GiphyBrowserContent::setHistory(base::History* history)
{
    history_ = history;
}

base::RVGiphyMedia* GiphyBrowserContent::itemMedia(tuint64 id) const
{
    // The cast is valid because addMedia is where this class fills the grid, and it adds nothing
    // but GiphyItem. A null result of item() stays null through the cast.
    const auto* tile = static_cast<const GiphyItem*>(item(id));
    return tile ? tile->media() : nullptr;
}

void GiphyBrowserContent::search(int type, const QString& query)
{
    // The type is not part of the comparison, so a caller that changes the type with the same text
    // has to call reset() first. With an empty grid the same query is sent again.
    if (!isEmpty() && query == query_)
        return;
    reset();
    searchType_ = type;
    query_ = query;
    loadMoreItems(10);
}

// Empties the grid and sets paging back to the start. The query, type, status and history stay as
// they are.
void GiphyBrowserContent::reset()
{
    // The exists() checks keep a reset, which also runs from the destructor, from creating these
    // shared objects.
    if (net::HttpLoadManager::exists())
        net::HttpLoadManager::instance()->stop();
    if (mmedia::Player::exists())
        mmedia::Player::instance()->stopGif();
    clear();
    // The placeholder goes with the tiles; the status stays and shows again.
    setEmptyText(statusText(status_));
    timeoutTimer_.stop();
    offset_ = 0;
    relayout();
    update();
}

void GiphyBrowserContent::setStatus(int status)
{
    if (status == status_)
        return;
    status_ = status;
    setEmptyText(statusText(status));
    // The text shows only without tiles. Rebuilding the rows would justify
    // the open last row now, and the tiles of the answer that follows would
    // join it at that height, past the right edge.
    updateSize();
    update();
}

void GiphyBrowserContent::onSearchTimeout()
{
    setStatus(StatusNothingFound);
}

// The offset moves on when a request is sent and not when it is answered. On an empty grid a count
// of 10 becomes 20: the first request asks for 20 from 0, the next for 10 from 20, the one after
// for 10 from 30.
void GiphyBrowserContent::loadMoreItems(int count)
{
    // A page of this list is still on its way; asking the next one now
    // would cancel it and leave its GIFs out of the grid.
    if (!isEmpty() && query_ == lastQuery_ && !request_.isFinished())
        return;
    // Settled before addHistoryItems may fill the grid below, so tiles from the history do not
    // shrink the first page.
    if (isEmpty())
        count = kFirstPage;
    rpc::RequestOptions options;
    options.timeout = kRequestTimeoutMs;
    options.maxSends = kRequestSends;
    if (!request_.isNull() && query_ != lastQuery_) {
        // The old query's timer must not report that nothing was found for the new one.
        timeoutTimer_.stop();
        if (!request_.isFinished()) {
            request_.cancel();
            AppLog::instance()->msgv(
                nullptr, AppLog::Error, true, LogNormal,
                "GiphyBrowserContent::loadMoreItems failed cancel previous search request");
        }
    }
    // The answer can arrive after the widget is gone. QPointer turns null then, and the callbacks
    // return without touching it.
    QPointer<GiphyBrowserContent> self(this);
    const auto onResult = [self](QSharedPointer<tl::gif::TLFoundGifs> found) {
        if (self)
            self->onFound(found);
    };
    QSharedPointer<tl::core::RVLRequest> request;
    rpc::RpcAbstractCallbackPtr callback;
    const tl::core::TLint limit(count);
    const tl::core::TLint from(offset_);
    if (!query_.isEmpty()) {
        const tl::core::TLstring language(searchLanguage(QLocale::system().name()));
        const tl::core::TLstring text(query_);
        // Later pages of a search skip this, so scrolling on shows no status and starts no timer.
        if (isEmpty()) {
            setStatus(StatusSearching);
            timeoutTimer_.start(int(3 * kRequestTimeoutMs));
        }
        if (searchType_ == GiphySearchStickers)
            request =
                QSharedPointer<tl::gif::TLPSearchStickers>::create(text, language, limit, from);
        else if (searchType_ == GiphySearchGifs)
            request = QSharedPointer<tl::gif::TLPSearchGifs>::create(text, language, limit, from);
        callback = rpc::makeCallback<tl::gif::TLFoundGifs>(onResult, [self](crv::Error error) {
            if (!self)
                return;
            // Otherwise the timer could fire later and replace the error with the text for an
            // empty result.
            self->timeoutTimer_.stop();
            self->setStatus(StatusError);
            logError(QStringLiteral("TLPSearchGifs"), error);
        });
    } else {
        // These tiles go in before the request is sent, so what was used in the chat stands ahead
        // of the trending items.
        if (isEmpty() && history_)
            addHistoryItems();
        if (searchType_ == GiphySearchStickers)
            request = QSharedPointer<tl::gif::TLPSearchTrendingStickers>::create(limit, from);
        else if (searchType_ == GiphySearchGifs)
            request = QSharedPointer<tl::gif::TLPSearchTrendingGifs>::create(limit, from);
        // The timer is started only for searches with text, so there is none to stop here.
        callback = rpc::makeCallback<tl::gif::TLFoundGifs>(onResult, [self](crv::Error error) {
            if (!self)
                return;
            self->setStatus(StatusError);
            logError(QStringLiteral("TLPSearchTrendingGifs"), error);
        });
    }
    // A type that is neither GIFs nor stickers leaves the request null, and nothing is sent.
    if (request)
        request_ = send(request, callback, options);
    offset_ += count;
    lastQuery_ = query_;
}

void GiphyBrowserContent::onFound(const QSharedPointer<tl::gif::TLFoundGifs>& found)
{
    timeoutTimer_.stop();
    if (!found || found->totalCount.value <= 0) {
        setStatus(StatusNothingFound);
        return;
    }
    // Set while the grid may still be empty, so that the status text is gone before the first tile
    // is added.
    setStatus(StatusResults);
    base::RVModel* model = context_ ? context_->model() : nullptr;
    for (const QSharedPointer<tl::gif::TLFoundGif>& gif : found->gifs) {
        if (gif)
            addMedia(new base::RVGiphyMedia(gif, searchType_ == GiphySearchStickers, this, model));
    }
    update();
}

// Takes ownership of the media. A tile needs a width and a height to be laid out, so media without
// a usable size is deleted at once.
void GiphyBrowserContent::addMedia(base::RVGiphyMedia* media)
{
    const base::RVGiphyMedia::Resource* shown = media->currentResource();
    if (!shown || shown->width <= 0 || shown->height <= 0) {
        delete media;
        return;
    }
    auto* tile = new GiphyItem(this, media);
    // Deleting a tile that the grid did not accept deletes its media with it.
    if (!addItem(quint64(media->id()), tile))
        delete tile;
}

// Walks the chat's index of GIF messages in ascending order of message id. A message that is not
// loaded, has no such media or is of the other kind is passed over.
void GiphyBrowserContent::addHistoryItems()
{
    base::RVModel* model = context_ ? context_->model() : nullptr;
    if (!model || !history_)
        return;
    const bool stickers = searchType_ == GiphySearchStickers;
    const QMap<qint32, qint32>& ids = history_->mediaIndex(kGiphyMediaKind);
    for (auto it = ids.constBegin(); it != ids.constEnd(); ++it) {
        base::HistoryBaseMessage* found =
            model->message(base::MessageKey{history_->peerId(), it.key()});
        const base::HistoryMessage* message = found ? found->toHistoryMessage() : nullptr;
        const base::HistoryMedia* media = message ? message->media() : nullptr;
        if (!media || media->type() != base::HistoryMedia::Giphy)
            continue;
        const auto* giphy = dynamic_cast<const base::RVGiphyMedia*>(media->mediaData());
        if (!giphy || giphy->isSticker() != stickers)
            continue;
        // The message keeps its own media, while a tile deletes what it holds, so the tile gets a
        // copy.
        addMedia(new base::RVGiphyMedia(*giphy, this, model));
    }
}

void GiphyBrowserContent::paintEvent(QPaintEvent* event)
{
    if (!isEmpty() || status_ != StatusNone) {
        if (const RVPixmap* pixmap = logo(); pixmap && !pixmap->isNull()) {
            // The inner scope ends this painter before the base class paints; two painters must
            // not be active on one widget at the same time. The tiles are painted after the logo
            // and so lie over it.
            QPainter painter(this);
            painter.drawPixmap(width() - pixmap->width() - 2 * gui::style.giphyBrowser.spacing, 0,
                               pixmap->pixmap());
        }
    }
    TileLayoutWidget::paintEvent(event);
}

// ---- GiphyBrowser

GiphyBrowser::GiphyBrowser(QWidget* parent, base::Context* context) : ToolBox(parent)
{
    scrollArea_ = new ScrollArea(this, ScrollArea::NarrowScrollBar);
    content_ = new GiphyBrowserContent(scrollArea_, context);
    scrollArea_->setWidget(content_);
    connect(scrollArea_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &GiphyBrowser::onContentScroll);
    connect(content_, &GiphyBrowserContent::itemSelected, this, &GiphyBrowser::itemSelected);
    // Queued, so the grid is emptied once control is back in the event loop and not in the middle
    // of the emitting call.
    connect(this, &ToolBox::fadedOut, content_, &GiphyBrowserContent::reset, Qt::QueuedConnection);
}

GiphyBrowser::~GiphyBrowser() = default;

void GiphyBrowser::updateVisibleRect()
{
    content_->setVisibleRect(QRect(0, scrollArea_->verticalScrollBar()->value(),
                                   scrollArea_->width(), scrollArea_->height()));
}

void GiphyBrowser::search(int type, const QString& query)
{
    // The view goes back to the top and the visible rectangle is renewed first, so that the new
    // tiles are not judged by the old scroll position.
    scrollArea_->verticalScrollBar()->setValue(0);
    updateVisibleRect();
    content_->search(type, query);
}

base::RVGiphyMedia* GiphyBrowser::itemMedia(tuint64 id) const
{
    return content_->itemMedia(id);
}

void GiphyBrowser::reset()
{
    content_->reset();
}

void GiphyBrowser::onContentScroll(int value)
{
    updateVisibleRect();
    // Playback and downloads start from drawing, so tiles that scroll into view need this repaint
    // to come to life.
    content_->update();
    const QScrollBar* bar = scrollArea_->verticalScrollBar();
    if (value >= bar->maximum() - gui::style.giphyBrowser.tileHeight)
        content_->loadMoreItems(10);
}

void GiphyBrowser::aboutToShow()
{
    scrollArea_->verticalScrollBar()->setValue(0);
    content_->reset();
    updateVisibleRect();
}

int GiphyBrowser::contentWidth() const
{
    return gui::style.giphyBrowser.width;
}

int GiphyBrowser::contentHeight() const
{
    return gui::style.giphyBrowser.height;
}

void GiphyBrowser::layoutContent()
{
    // One grid spacing is added to the frame, so the tiles keep the same distance from the edge as
    // from each other.
    const int inset =
        shadowMargin() + gui::style.common.radius / 2 + gui::style.giphyBrowser.spacing;
    scrollArea_->setGeometry(contentRect().adjusted(inset, inset, -inset, -inset));
    // The status text stands in the middle of the empty grid.
    content_->setEmptyHeight(scrollArea_->height());
    // Taken from the scroll area after it has its geometry; the visible rectangle comes last
    // because it depends on the same size.
    content_->setWidth(scrollArea_->width(), true);
    content_->updateSize();
    updateVisibleRect();
}

}  // namespace crv::gui
