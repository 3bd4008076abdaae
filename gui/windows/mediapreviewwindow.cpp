/*
 * Runs a full-screen overlay that shows one photo, gallery picture, video document or GIF of a
 * chat and steps through its neighbours. showMedia() picks the context and chat, loadItem() fills
 * the current item from a message id and gallery index, and updateLayout() followed by
 * adjustContentSize() turns it into rectangles and a prepared pixmap for paintEvent(). Either the
 * photo pointers or one of document_ and gif_ describe the item, and preparedPixmap_ decides which
 * painting branch runs. Model notifications come back to loadItem(), followListChange() or a plain
 * update(). Playback has to be stopped before the item's pointers are cleared, since the track is
 * reached through them.
 */
#include "gui/windows/mediapreviewwindow.h"

#include "app/core/uifacade.h"
#include "app/platform/system.h"
#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "base/history/history.h"
#include "base/history/historymedia.h"
#include "base/history/historymessage.h"
#include "base/model/documentmedia.h"
#include "base/model/filemedia.h"
#include "base/model/filesize.h"
#include "base/model/giphymedia.h"
#include "base/model/participants.h"
#include "base/model/peerdata.h"
#include "base/model/photo.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "base/values/link.h"
#include "config/datacache.h"
#include "gui/core/durationtext.h"
#include "gui/core/images.h"
#include "gui/painting/framebands.h"
#include "gui/painting/painting.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/textbutton.h"
#include "mmedia/mediatrack.h"
#include "mmedia/player.h"
#include "tl/schema/root/photos.h"

#include <QApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QStaticText>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace crv::gui {
namespace {

int s(int n)
{
    return scaled(n, gui::style.scale);
}

int indicatorSize()
{
    return gui::style.documentRow.iconSize;
}

// Transparent black, so a fade to shadeOn() changes the alpha alone, from 0 to 64, and passes
// through no other colour.
const Color& shadeOff()
{
    static const Color color(0, 0, 0, 0);
    return color;
}

const Color& shadeOn()
{
    static const Color color(0, 0, 0, 64);
    return color;
}

// Centres by the logical size and draws into a rectangle of that size, so a high-density pixmap is
// not shown enlarged. A rectangle with left 0 and right 99 and an icon 20 wide give x = 49 - 10 =
// 39, before shiftX is added.
void drawCentered(QPainter& painter, const QRect& rect, const QPixmap& pixmap, QSize logical,
                  int shiftX)
{
    if (pixmap.isNull())
        return;
    const int x = (rect.left() + rect.right()) / 2 - logical.width() / 2 + shiftX;
    const int y = (rect.top() + rect.bottom()) / 2 - logical.height() / 2;
    painter.drawPixmap(QRect(QPoint(x, y), logical), pixmap);
}

void drawCentered(QPainter& painter, const QRect& rect, const QPixmap& pixmap)
{
    drawCentered(painter, rect, pixmap, pixmap.deviceIndependentSize().toSize(), 0);
}

void drawCentered(QPainter& painter, const QRect& rect, const RVPixmap& icon, int shiftX = 0)
{
    drawCentered(painter, rect, icon.pixmap(), QSize(icon.width(), icon.height()), shiftX);
}

// A photo's picture of the logical size, in device pixels at the ratio.
QPixmap pictureAt(AbstractPhoto& photo, const QSize& size, quint16 options, qreal ratio)
{
    // At ratio 1.0 the logical and device sizes are equal and the plain call is enough. Otherwise
    // both sides are rounded to whole device pixels: 333 x 200 at 1.5 asks for 500 x 300.
    if (ratio == 1.0)
        return photo.pixmap(size.width(), size.height(), options);
    return photo.pixmap(int(std::lround(size.width() * ratio)),
                        int(std::lround(size.height() * ratio)), options, ratio);
}

// Subtracting one before halving matches how QRect finds its centre from inclusive edges. A width
// of 100 in 1920 gives 959 - 49 = 910, which leaves 910 free on both sides. Content larger than
// the window gets a negative origin and overhangs on both sides.
QRect centredIn(const QSize& size, int width, int height)
{
    return QRect((width - 1) / 2 - (size.width() - 1) / 2,
                 (height - 1) / 2 - (size.height() - 1) / 2, size.width(), size.height());
}

// A GIF loads from one source after the other, and each download() call
// moves on to the next: it starts the chain when nothing runs, and goes on
// only after a failed step, so that a step still under way is not skipped.
void downloadGif(base::RVMediaData* media)
{
    if (!media || media->isDownloaded() || media->isDownloading())
        return;
    auto* gif = dynamic_cast<base::RVGiphyMedia*>(media);
    if (gif && gif->queuedActions() > 0 && !gif->failed())
        return;
    media->download(QString());
}

// Raises each side on its own, so the proportions may change: at scale 1, 40 x 300 becomes 100 x
// 300. Callers that shrink the result afterwards keep these new proportions.
QSize atLeast100(QSize size)
{
    return QSize(std::max(size.width(), s(100)), std::max(size.height(), s(100)));
}

RVPixmap mirroredArrow()
{
    const RVPixmap arrow = gui::style.pixmapCopy(icons::kSvgArrowDown);
    if (arrow.isNull())
        return arrow;
    QPixmap flipped = QPixmap::fromImage(arrow.pixmap().toImage().mirrored(false, true));
    // The ratio is set on the flipped copy by hand, so that it keeps the logical size of the arrow
    // it was made from.
    flipped.setDevicePixelRatio(arrow.pixmap().devicePixelRatio());
    return RVPixmap(flipped, arrow.isHiDpi(), arrow.ratio());
}

}  // namespace

// ---- action areas

MediaPreviewActionArea::MediaPreviewActionArea(QWidget* window, const RVPixmap& pixmap)
    : icon(pixmap), background(easeLinear, [window] { window->update(); })
{
    // The first hover fades from the current colour, so a valid one has to be there from the
    // start.
    background.setColor(shadeOff());
}

// Follows the pointer and tells whether the area should react to it. hovered is tracked for a
// hidden area too, while active also needs visible, so a hidden arrow does not ask for the hand
// cursor.
bool MediaPreviewActionArea::updateHover(const QPoint& point)
{
    const bool inside = rect.contains(point);
    // The fade starts on a change alone; starting it on every mouse move would keep setting it
    // back.
    if (inside != hovered) {
        hovered = inside;
        // Starting from the colour shown now lets a fade that is turned round half-way continue
        // without a jump.
        const QColor now = background.color();
        background.start(Color(now), inside ? shadeOn() : shadeOff(), 200);
    }
    active = visible && hovered;
    return active;
}

void MediaPreviewActionArea::leave()
{
    pressed = false;
    active = false;
    // The window's corner lies in none of the three areas: the close area sits at the right edge
    // and the arrows start below the top band. This fades the shade out the same way as a real
    // move would.
    updateHover(QPoint(0, 0));
}

void MediaPreviewActionArea::paint(QPainter& painter) const
{
    if (!visible)
        return;
    const QColor shade = background.color();
    // A transparent shade leaves the pixels as they are.
    if (shade.isValid() && shade.alpha() > 0)
        painter.fillRect(rect, shade);
    drawCentered(painter, rect, icon);
}

// ---- the window

MediaPreviewWindow::Timings& MediaPreviewWindow::timings()
{
    // One set of values for the process. The delay is read again each time paintMedia() starts the
    // timer, so a change takes effect without a new window.
    static Timings values;
    return values;
}

MediaPreviewWindow::MediaPreviewWindow()
    : RVWidget(nullptr),
      base::ContextMember(nullptr),
      closeArea_(this, gui::style.pixmapCopy(icons::kMediapreviewClose)),
      previousArea_(this, gui::style.pixmapCopy(icons::kMediapreviewPrev)),
      nextArea_(this, gui::style.pixmapCopy(icons::kMediapreviewNext)),
      photoProgress_(easeLinear, [this] { update(); }),
      spinnerAngle_(
          easeLinear, [this] { update(); }, 0),
      slideOffset_(easeOutCubicRoot, [this] { updateLayout(); }),
      trackControl_(MediaTrackControl::Full)
{
    // A window that bypasses the window manager gets no keyboard focus on its own, which is why
    // adjustAndShow(), saveAs() and reclaimFocus() call activateWindow() themselves.
    setWindowFlags(Qt::Tool | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint |
                   Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_NoSystemBackground);
    // Lets the partly transparent backdrop show what lies behind the window.
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
    // Forces the native window to exist now, so windowHandle() is there when adjustAndShow()
    // chooses the screen before the first show.
    winId();
    // Without tracking, moves would arrive only while a button is held, and neither the hover
    // shades nor the return of hidden controls would work.
    setAttribute(Qt::WA_MouseTracking);

    const Color grey(176, 176, 176, 255);
    senderButton_ = new TextButton(this, QString(), TextButton::NoFlags, grey, grey,
                                   gui::style.fontRegular14.bold(), QWIDGETSIZE_MAX);
    dateButton_ = new TextButton(this, QString(), TextButton::NoFlags, grey, grey,
                                 gui::style.fontRegular14, QWIDGETSIZE_MAX);
    senderButton_->setHoverBackground(Color());
    dateButton_->setHoverBackground(Color());
    dateButton_->setActive(false);

    mouseUnmovedTimer_.setSingleShot(true);
    mouseUnmovedTimer_.setInterval(timings().controlsHideMs);
    connect(&mouseUnmovedTimer_, &QTimer::timeout, this,
            &MediaPreviewWindow::onMouseUnmovedTimeout);
    connect(senderButton_, &AbstractButton::clicked, this,
            &MediaPreviewWindow::onButtonSenderClicked);
    // Keyboard focus can move to another of the application's windows while the preview covers it;
    // reclaimFocus() decides whether to take it back.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &MediaPreviewWindow::reclaimFocus);
    // The monitor under the preview went away: the toolkit gives the window
    // another screen but leaves it where no one sees it, still holding the
    // keys; it covers the screen it now has.
    connect(
        qGuiApp, &QGuiApplication::screenRemoved, this,
        [this] {
            // Runs queued, after the toolkit has dealt with the removed screen, so the handle
            // names the screen the window has now.
            QScreen* screen = windowHandle() ? windowHandle()->screen() : nullptr;
            // A hidden preview needs nothing here, since adjustAndShow() sets its geometry at the
            // next opening.
            if (!isVisible() || !screen || geometry() == screen->geometry())
                return;
            setGeometry(screen->geometry());
            adjustContentSize();
            update();
        },
        Qt::QueuedConnection);
}

MediaPreviewWindow::~MediaPreviewWindow()
{
    // The histories manager belongs to the context and outlives this window, so it must not keep a
    // pointer to it.
    if (base::Context* ctx = context())
        ctx->historiesManager()->removeSubscriber(this);
    // The menu was created without this window as its parent, so it is deleted here. If it went
    // earlier, popupMenuDestroyed() has cleared the pointer.
    if (contextMenu_)
        delete contextMenu_.data();
}

// False for a GIF and for no document at all. Code that has seen true may therefore use document_
// and cast its data to RVDocumentMedia without another check.
bool MediaPreviewWindow::isVideo() const
{
    auto* file = document_ ? dynamic_cast<base::RVDocumentMedia*>(document_->mediaData()) : nullptr;
    return file && file->kind() == base::RVDocumentMedia::Video;
}

// The share of the ring to draw. It uses the animated byte count, so the arc grows smoothly
// between two reports. With an unknown size it is a fixed 0.2, and at least 0.05 otherwise: 20000
// of 1000000 bytes would be 0.02 and is drawn as 0.05.
float MediaPreviewWindow::photoProgressShare() const
{
    const qint64 total = fullPhoto_ ? qint64(fullPhoto_->totalBytes()) : 0;
    if (total <= 0)
        return 0.2f;
    return std::max(0.05f, float(photoProgress_.value()) / float(total));
}

void MediaPreviewWindow::showMedia(int kind, base::RVMediaData* media,
                                   base::HistoryMessage* message, int galleryIndex)
{
    // Any other kind, or no media, leaves the window exactly as it was.
    if ((kind != 0 && kind != 9) || !media)
        return;
    // The context goes first: a change of context leads to onContextChanged(), whose reset()
    // clears kind_, history_ and the pictures that are filled in below.
    setContext(media->context());
    kind_ = kind;
    if (message) {
        history_ = message->history();
        loadItem(message->id(), galleryIndex);
    } else {
        history_ = nullptr;
        // Without a message there is no list to step through: this clears the previous item, the
        // sender, the date and both arrows, and the pictures are then taken straight from the
        // media.
        loadItem(-1, -1);
        if (kind == 9) {
            if (auto* file = dynamic_cast<base::RVFileMedia*>(media)) {
                thumbnail_ = file->thumbnail();
                if (thumbnail_)
                    thumbnail_->load(false, QString());
            }
        } else if (auto* photo = dynamic_cast<base::RVPhotoMedia*>(media)) {
            photoMedia_ = photo;
            thumbnail_ = photo->smallestPhoto(0);
            // The callback is set before load() is called, so a picture that arrives quickly is
            // not missed.
            watchPhoto(thumbnail_);
            if (thumbnail_)
                thumbnail_->load(false, QString());
            fullPhoto_ = photo->largestPhoto(0);
            if (!fullPhoto_)
                fullPhoto_ = photo->largestPhoto(1);
            watchPhoto(fullPhoto_);
            if (fullPhoto_) {
                // Starts the ring at the bytes already there instead of letting it run up from
                // zero.
                photoProgress_.setValue(int(fullPhoto_->loadedBytes()));
                photoProgressTarget_ = photoProgress_.value();
                fullPhoto_->load(false, QString());
            }
        }
    }
    adjustAndShow();
}

void MediaPreviewWindow::adjustAndShow()
{
    // Taken before anything changes. A preview that is already open swaps its content in place and
    // is neither moved to another screen nor activated again.
    const bool wasVisible = isVisible();
    if (!wasVisible) {
        QScreen* screen = UiFacade::instance()->screen();
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            if (QWindow* handle = windowHandle())
                handle->setScreen(screen);
            setGeometry(screen->geometry());
        }
    }
    adjustContentSize();
    // A delta of 0 makes the counter look the message up, which a newly opened item needs because
    // no earlier position applies to it.
    updateCounter(0);
    if (!wasVisible) {
        show();
        system::makeOverlayWindow(this, true);
        activateWindow();
        setFocus(Qt::OtherFocusReason);
    }
}

// Empties the state first and paints it at once with repaint(); an update() would only be queued
// and the window would be hidden before it ran.
void MediaPreviewWindow::closePreview()
{
    reset();
    repaint();
    close();
}

// Reads document_ and gif_ to find what is playing, so it has to run before either is cleared. A
// document's track is stopped through the player, a GIF through its own media object.
void MediaPreviewWindow::stopPlayback()
{
    mmedia::Player* player = mmedia::Player::instance();
    if (isVideo()) {
        if (const TrackPtr track = currentTrack())
            player->stop(track);
    } else if (gif_) {
        gif_->stopPlayback();
    }
}

// Brings the window back to showing nothing. The sender, the date and the arrows are not touched
// here; loadItem() writes them for the next item.
void MediaPreviewWindow::reset()
{
    if (document_ || gif_)
        stopPlayback();
    // The pictures are shared and may live on in the model, so their pixmaps are released
    // explicitly before the pointers are dropped.
    if (fullPhoto_)
        fullPhoto_->releasePixmap();
    if (thumbnail_)
        thumbnail_->releasePixmap();
    fullPhoto_.reset();
    thumbnail_.reset();
    photoProgress_.finish();
    spinnerAngle_.finish();
    slideTarget_ = 0;
    slideOffset_.setValue(0);
    preparedPixmap_ = QPixmap();
    kind_ = 0;
    photoMedia_ = nullptr;
    document_ = nullptr;
    gif_ = nullptr;
    history_ = nullptr;
    messageId_ = -1;
    hoveredLink_.reset();
    pressedOnMedia_ = false;
    documentDownloaded_ = false;
    title_.clear();
    trackControl_.reset();
    // A null image makes isFrameStale() true, so the next track's first frame is fetched whatever
    // its count is.
    frameStamp_ = 0;
    frameImage_ = QImage();
}

// A temporary context or a missing chat means there are no neighbours, no counter and no message
// lookup.
bool MediaPreviewWindow::inLiveHistory() const
{
    base::Context* ctx = context();
    return history_ && ctx && !ctx->isTemporary();
}

// The way from an id to a message for the whole window. The id is looked up afresh each time
// instead of keeping a message pointer that a deletion would leave dangling. The result is null
// for -1 and for entries that are not ordinary messages.
base::HistoryMessage* MediaPreviewWindow::findMessage(int id) const
{
    // inLiveHistory() comes first because it proves both history_ and context() to be set before
    // they are used.
    if (!inLiveHistory() || id == -1 || !history_->peer())
        return nullptr;
    base::HistoryBaseMessage* found =
        context()->model()->message(base::MessageKey{history_->peer()->peerId(), id});
    return found ? found->toHistoryMessage() : nullptr;
}

void MediaPreviewWindow::watchPhoto(const QSharedPointer<AbstractPhoto>& photo)
{
    // The model's photos tell no context when they arrive: the window asks
    // the picture itself.
    if (!photo || photo->isLoaded())
        return;
    // The picture may outlive the window, so the callback holds a guarded pointer and does nothing
    // once the window is gone.
    photo->setLoadedCallback([window = QPointer<MediaPreviewWindow>(this)](quint64 fileId) {
        if (window)
            window->onAvatarPhotoLoaded(fileId);
    });
}

// Expects loadItem() to have cleared the old pictures. A null photo, such as a gallery index out
// of range, therefore shows nothing.
void MediaPreviewWindow::usePhoto(base::RVPhotoMedia* photo)
{
    photoMedia_ = photo;
    if (!photo)
        return;
    thumbnail_ = photo->smallestPhoto(0);
    fullPhoto_ = photo->largestPhoto(0);
    watchPhoto(thumbnail_);
    watchPhoto(fullPhoto_);
    if (thumbnail_)
        thumbnail_->load(false, QString());
    if (fullPhoto_) {
        photoProgress_.setValue(int(fullPhoto_->loadedBytes()));
        photoProgressTarget_ = photoProgress_.value();
        fullPhoto_->load(false, QString());
    }
    AbstractPhoto::checkMemoryLimit();
}

// Replaces the shown item. Everything of the old one is dropped first, then the message's media
// type selects the photo, document or GIF path. It does not stop a running track: showPrevious()
// and showNext() do that before they step to another message. With no live history or with id -1
// the result is an empty view without sender, date or arrows.
void MediaPreviewWindow::loadItem(int messageId, int galleryIndex)
{
    photoProgress_.setValue(0);
    photoProgressTarget_ = 0;
    spinnerAngle_.setValue(0);
    // Brings back controls that had slid away for the previous video.
    slideTarget_ = 0;
    slideOffset_.setValue(0);

    photoMedia_ = nullptr;
    document_ = nullptr;
    gif_ = nullptr;
    fullPhoto_.reset();
    thumbnail_.reset();
    // paintEvent() prefers this pixmap to a document or GIF, so a leftover photo would hide the
    // new item.
    preparedPixmap_ = QPixmap();
    trackControl_.reset();
    documentDownloaded_ = false;

    if (!inLiveHistory() || messageId == -1) {
        messageId_ = messageId;
        senderButton_->setText(QString());
        dateButton_->setText(QString());
        previousArea_.visible = false;
        nextArea_.visible = false;
        updateLayout();
        update();
        return;
    }
    // An id that finds no message leaves messageId_ as it was; only the layout and the picture are
    // refreshed.
    base::HistoryMessage* message = findMessage(messageId);
    if (!message) {
        updateLayout();
        update();
        return;
    }
    base::HistoryMedia* media = message->media();
    const int type = media ? int(media->type()) : -1;
    // -1 marks an item that is no gallery, so the arrow tests on the index apply to galleries
    // alone.
    galleryIndex_ = type == base::HistoryMedia::PhotoGallery ? galleryIndex : -1;
    switch (type) {
        case base::HistoryMedia::Document: {
            // Set before isVideo() and loadDocumentThumbnail(), which both look at document_.
            document_ = media;
            if (isVideo()) {
                frameStamp_ = 0;
                frameImage_ = QImage();
                loadDocumentThumbnail(media->mediaData());
                const TrackPtr track = media->mediaTrack();
                // A looping clip starts by itself once its file is here, and is fetched if it is
                // not. An ordinary video waits for the user.
                if (isAnimated(track)) {
                    // isVideo() has already proved the type, so a static cast is enough.
                    auto* file = static_cast<base::RVDocumentMedia*>(media->mediaData());
                    if (file->isDownloaded()) {
                        if (track && !track->isPlaying())
                            mmedia::Player::instance()->play(track, false);
                    } else if (base::Context* ctx = file->context()) {
                        ctx->saveDocument(file, QString());
                    }
                }
            }
            break;
        }
        case base::HistoryMedia::Photo:
            usePhoto(dynamic_cast<base::RVPhotoMedia*>(media->mediaData()));
            break;
        case base::HistoryMedia::PhotoGallery: {
            const QList<base::RVMediaData*>& photos = media->mediaDataList();
            // The list may be shorter than the index expects, for instance after an edit of the
            // message.
            usePhoto(galleryIndex >= 0 && galleryIndex < photos.size()
                         ? dynamic_cast<base::RVPhotoMedia*>(photos.at(galleryIndex))
                         : nullptr);
            break;
        }
        case base::HistoryMedia::Giphy:
            gif_ = media;
            frameStamp_ = 0;
            frameImage_ = QImage();
            loadDocumentThumbnail(media->mediaData());
            downloadGif(media->mediaData());
            break;
        default:
            break;
    }
    // updateArrows() compares this id and galleryIndex_ with the ends of the list, so both must
    // already name the new item.
    messageId_ = messageId;
    updateArrows(media);
    base::RVSender* sender = message->sender();
    senderButton_->setText(sender ? sender->name() : tr("Unknown"));
    // The quotes keep "at" as plain text; without them the format would read the "a" as the am/pm
    // mark.
    dateButton_->setText(QLocale::system().toString(QDateTime::fromSecsSinceEpoch(message->date()),
                                                    QStringLiteral("dd.MM.yy 'at' hh:mm:ss")));
    updateLayout();
    update();
}

// Needs history_ to be set, which its callers have checked through findMessage(). The two sides
// differ: the previous arrow goes only when the list is known to be complete at its start, because
// older entries may still be loading.
void MediaPreviewWindow::updateArrows(base::HistoryMedia* media)
{
    const bool gallery = media && media->type() == base::HistoryMedia::PhotoGallery;
    // The highest gallery index: four pictures give 3. At index 2 of the last message the next
    // arrow therefore stays.
    const int last = media ? int(media->mediaDataList().size()) - 1 : 0;
    previousArea_.visible =
        !(history_->isMediaLoaded(kind_) && history_->firstMediaId(kind_) == messageId_ &&
          !(gallery && galleryIndex_ > 0));
    nextArea_.visible =
        !(history_->lastMediaId(kind_) == messageId_ && !(gallery && galleryIndex_ < last));
}

void MediaPreviewWindow::showPrevious()
{
    base::HistoryMessage* message = findMessage(messageId_);
    base::HistoryMedia* media = message ? message->media() : nullptr;
    if (!media)
        return;
    // A step inside a gallery keeps the message, so the counter, which counts messages, does not
    // move.
    if (media->type() == base::HistoryMedia::PhotoGallery && galleryIndex_ > 0) {
        loadItem(messageId_, galleryIndex_ - 1);
        preloadItem();
        return;
    }
    const int target = history_->previousMediaId(kind_, messageId_);
    base::HistoryMessage* next = findMessage(target);
    // This check stands before stopPlayback(), so at the end of the list the shown item just goes
    // on playing.
    if (!next || !next->media())
        return;
    stopPlayback();
    const bool gallery = next->media()->type() == base::HistoryMedia::PhotoGallery;
    // Going backwards enters a gallery at its last picture, so the steps stay in order: four
    // pictures start at index 3.
    loadItem(target, gallery ? int(next->media()->mediaDataList().size()) - 1 : -1);
    updateCounter(-1);
    preloadItem();
}

// The mirror of showPrevious(). For an item that is no gallery galleryIndex_ is -1, but the type
// test comes first, so the index is not looked at.
void MediaPreviewWindow::showNext()
{
    base::HistoryMessage* message = findMessage(messageId_);
    base::HistoryMedia* media = message ? message->media() : nullptr;
    if (!media)
        return;
    if (media->type() == base::HistoryMedia::PhotoGallery &&
        galleryIndex_ < int(media->mediaDataList().size()) - 1) {
        loadItem(messageId_, galleryIndex_ + 1);
        preloadItem();
        return;
    }
    const int target = history_->nextMediaId(kind_, messageId_);
    base::HistoryMessage* next = findMessage(target);
    if (!next || !next->media())
        return;
    stopPlayback();
    const bool gallery = next->media()->type() == base::HistoryMedia::PhotoGallery;
    // Going forwards enters a gallery at its first picture.
    loadItem(target, gallery ? 0 : -1);
    updateCounter(1);
    preloadItem();
}

// Works on the item that loadItem() has just set, not on a neighbour, and requests whatever of it
// is still absent.
void MediaPreviewWindow::preloadItem()
{
    if (photoMedia_) {
        if (const QSharedPointer<AbstractPhoto> largest = photoMedia_->largestPhoto(0))
            largest->load(false, QString());
        if (const QSharedPointer<AbstractPhoto> smallest = photoMedia_->smallestPhoto(0))
            smallest->load(false, QString());
    }
    // downloadGif() ignores the call while a step is running, so the repeated request does not
    // skip a source.
    if (gif_)
        downloadGif(gif_->mediaData());
    if (document_) {
        auto* file = dynamic_cast<base::RVDocumentMedia*>(document_->mediaData());
        if (file && file->isAnimated() && !file->isDownloaded() && file->context())
            file->context()->saveDocument(file, QString());
    }
}

// Rebuilds the title and position_, which counts from 0. A delta of 1 or -1 moves the known
// position by one step; with 0, or with no known position, the message is looked up in the chat's
// media index. Position 4 of 20 entries is shown as "5 of 20".
void MediaPreviewWindow::updateCounter(int delta)
{
    if (!inLiveHistory()) {
        title_.clear();
        position_ = -1;
        return;
    }
    const QMap<qint32, qint32>& index = history_->mediaIndex(kind_);
    const int count = int(index.size());
    if (position_ >= 0 && delta != 0) {
        // The last entry is the furthest a step can go.
        position_ = std::clamp(position_ + delta, 0, std::max(0, count - 1));
    } else {
        // The keys of a QMap are in ascending order, so the place of the id among them is its
        // position in the list. If the id is absent, the old position stays.
        const int found = int(index.keys().indexOf(messageId_));
        if (found >= 0)
            position_ = found;
    }
    QString text;
    if (isVideo())
        text = static_cast<base::RVDocumentMedia*>(document_->mediaData())->displayName() +
               tr(" (Video %0 of %1)");
    else if (gif_)
        text = tr("Giphy GIF %0 of %1");
    else
        text = tr("Photo %0 of %1");
    // A message that shows nothing here (an edit took its media away, or
    // the message went) has no counter.
    const bool nothingShown =
        !photoMedia_ && !document_ && !gif_ && (messageId_ == -1 || findMessage(messageId_));
    title_ = nothingShown ? QString()
                          : text.replace(QStringLiteral("%0"), QString::number(position_ + 1))
                                .replace(QStringLiteral("%1"), QString::number(count));
    // Near the start of the list, or with no position, more entries are requested ahead of need.
    // When they arrive, onHistoryMediaLoaded() looks the position up again, because entries added
    // in front shift it. inLiveHistory() above has made sure of the context.
    if (position_ <= 5)
        context()->historiesManager()->loadMedia(history_, kind_);
    update();
}

// The side of the close area and the width of the arrows: a tenth of the smaller window side, 108
// for 1920 x 1080. It is also the distance the controls slide when they hide.
int MediaPreviewWindow::areaSize() const
{
    return std::min(width() / 10, height() / 10);
}

// Places the controls for the current slide offset and runs on each step of that animation. The
// close and next areas move right, the previous area left and the two buttons down. At 1920 x 1080
// the previous area spans x 0 to 107; with an offset of 108 it spans -108 to -1, just outside the
// window.
void MediaPreviewWindow::updateLayout()
{
    const int w = width();
    const int h = height();
    const int m = areaSize();
    const int a = slideOffset_.value();
    closeArea_.rect = QRect(QPoint(w - m + a, 0), QPoint(w - 1 + a, m - 1));
    previousArea_.rect = QRect(QPoint(-a, m), QPoint(m - 1 - a, h - m - 1));
    nextArea_.rect = QRect(QPoint(w - m + a, m), QPoint(w - 1 + a, h - m - 1));
    // Both buttons take the size of their new text first, since the positions below depend on
    // their height and right edge.
    senderButton_->adjustSize();
    dateButton_->adjustSize();
    const int y = h - senderButton_->height() - s(11) + a;
    senderButton_->move(s(12), y);
    dateButton_->move(senderButton_->geometry().right() + 1 + s(10), y);
    // Comes last because the space for the content is measured between the two arrow areas.
    adjustContentSize();
}

// Works out where the item is drawn and, for a photo, prepares the pixmap in that size. It is run
// again after a resize, a slide step or a picture's arrival.
void MediaPreviewWindow::adjustContentSize()
{
    const int w = width();
    const int h = height();
    const int m = areaSize();
    // The space between the arrows. For 1920 x 1080 it is 1812 - 107 - 1 = 1704 wide and 1080 -
    // 216 = 864 high. With the controls slid away it is the full 1920 wide.
    const QSize box(nextArea_.rect.left() - previousArea_.rect.right() - 1, h - 2 * m);
    photoRect_ = QRect();
    mediaRect_ = QRect();
    preparedPixmap_ = QPixmap();
    if (document_ || gif_) {
        QSize size;
        if (document_ && !thumbnail_) {
            auto* file = static_cast<base::RVFileMedia*>(document_->mediaData());
            auto* named = dynamic_cast<base::RVDocumentMedia*>(file);
            const QFontMetrics& metrics = gui::style.fontRegular13->metrics;
            // The sample text reserves room for the progress line, so a short file name does not
            // make the card too narrow for it. The card's width is capped at 400 before scaling.
            const int text =
                std::max(metrics.horizontalAdvance(QStringLiteral("9999 / 9999 bytes")),
                         metrics.horizontalAdvance(named ? named->displayName() : QString()));
            size =
                QSize(std::min(s(8) + text + indicatorSize() + 2 * gui::style.documentRow.paddingX,
                               s(400)),
                      indicatorSize() + 2 * gui::style.documentRow.paddingY);
        } else if (thumbnail_) {
            size = atLeast100(QSize(thumbnail_->width(), thumbnail_->height()));
            auto* file =
                document_ ? dynamic_cast<base::RVDocumentMedia*>(document_->mediaData()) : nullptr;
            // A downloaded video is enlarged to the window. Other previews keep their own size
            // unless they do not fit the box.
            const bool stillDocument = file && !file->isAnimated() && file->isDownloaded();
            const bool fits = size.width() <= box.width() && size.height() <= box.height();
            if (stillDocument || !fits) {
                // The whole window is tried first, and the box between the arrows is used when the
                // result is at least two thirds of the window wide. At 1920 x 1080, a 480 x 640
                // video becomes 810 x 1080 and stays so; a 1280 x 720 one would fill the window
                // and becomes 1536 x 864 instead.
                QSize fitted = size.scaled(QSize(w, h), Qt::KeepAspectRatio);
                if (fitted.width() >= 2 * w / 3)
                    fitted = size.scaled(box, Qt::KeepAspectRatio);
                size = fitted;
            }
        }
        mediaRect_ = centredIn(size, w, h);
        if (thumbnail_) {
            // The control bar is at most half the window wide, stays 24 inside the picture at
            // either side, and leaves ten rows free below it, all at scale 1.
            const int controlWidth = std::min(w / 2, mediaRect_.width() - s(48));
            const QRect control(mediaRect_.center().x() - controlWidth / 2,
                                mediaRect_.bottom() - s(10) - s(40) + 1, controlWidth, s(40));
            trackControl_.setRect(control, s(9));
        }
    } else if (fullPhoto_) {
        QSize size = atLeast100(QSize(fullPhoto_->width(), fullPhoto_->height()));
        // A photo is reduced only when it exceeds the window itself. One of 1800 x 900 in 1920 x
        // 1080 keeps its size although the box is 1704 x 864.
        if (size.width() > w || size.height() > h)
            size = size.scaled(box, Qt::KeepAspectRatio);
        photoRect_ = centredIn(size, w, h);
        const qreal ratio = pictureRatio(devicePixelRatioF());
        // Until the full photo is here, the small one is stretched to the same rectangle, so the
        // picture does not jump when onAvatarPhotoLoaded() leads to its replacement. With neither
        // loaded the pixmap stays null.
        if (fullPhoto_->isLoaded())
            preparedPixmap_ = pictureAt(*fullPhoto_, size, 0, ratio);
        else if (thumbnail_ && thumbnail_->isLoaded())
            preparedPixmap_ = pictureAt(*thumbnail_, size, 0, ratio);
    }
    update();
}

void MediaPreviewWindow::loadDocumentThumbnail(base::RVMediaData* media)
{
    auto* file = dynamic_cast<base::RVFileMedia*>(media);
    if (!file)
        return;
    // Remembers which state the preview was made for. paintMedia() sees from it that the file has
    // arrived since and calls this method again.
    documentDownloaded_ = file->isDownloaded();
    if (documentDownloaded_) {
        thumbnail_.reset();
        mmedia::VideoAttributes attributes;
        base::Context* ctx = file->context();
        // A video is opened from its place in the data cache; other files are read from the bytes
        // they hold.
        if (isVideo()) {
            if (ctx && ctx->dataCache())
                attributes = mmedia::Player::getVideoAttributes(
                    ctx->dataCache()->location(quint64(file->id())));
        } else {
            attributes = mmedia::Player::getVideoAttributes(file->fileData());
        }
        // A preview taken from the file itself is already in memory and needs no load(). If the
        // file yields none, the thumbnail that came with the media is used.
        if (!attributes.preview.isNull()) {
            thumbnail_ = QSharedPointer<AbstractPhoto>(
                new PhotoLocal(file->organizationId(), QPixmap::fromImage(attributes.preview)));
            return;
        }
    }
    thumbnail_ = file->thumbnail();
    if (thumbnail_)
        thumbnail_->load(false, QString());
}

base::RVMediaData* MediaPreviewWindow::shownFile() const
{
    if (document_)
        return document_->mediaData();
    return gif_ ? gif_->mediaData() : nullptr;
}

MediaPreviewWindow::TrackPtr MediaPreviewWindow::currentTrack() const
{
    if (document_)
        return document_->mediaTrack();
    return gif_ ? gif_->mediaTrack() : TrackPtr();
}

// Animated items start by themselves and get no control bar. A GIF counts as one without a track;
// for a document either the file or its track may say so.
bool MediaPreviewWindow::isAnimated(const TrackPtr& track) const
{
    if (gif_)
        return true;
    auto* file = document_ ? dynamic_cast<base::RVDocumentMedia*>(document_->mediaData()) : nullptr;
    return (file && file->isAnimated()) || (track && track->isAnimation());
}

// ---- notifications

void MediaPreviewWindow::onContextReset()
{
    closePreview();
}

void MediaPreviewWindow::onContextChanged(base::Context* previous)
{
    // context() is already the new one here, so the old manager is reached through the argument.
    // Staying subscribed there would bring notifications of a chat that is no longer shown.
    if (previous)
        previous->historiesManager()->removeSubscriber(this);
    if (base::Context* ctx = context())
        ctx->historiesManager()->addSubscriber(this);
    reset();
}

void MediaPreviewWindow::onAvatarPhotoLoaded(quint64 photoId)
{
    // Pictures are compared by file id, so a late arrival for an item the user has left changes
    // nothing.
    const auto matches = [photoId](const QSharedPointer<AbstractPhoto>& photo) {
        return photo && quint64(photo->location().fileId) == photoId;
    };
    if (matches(fullPhoto_) || matches(thumbnail_))
        adjustContentSize();
}

void MediaPreviewWindow::onHistoryItemUpdated(base::HistoryItem*)
{
    update();
}

// The shown item went with its message's media: it is forgotten without
// being touched, and its video no longer plays.
void MediaPreviewWindow::forgetShownItem()
{
    // Remembered before the pointer is cleared, because only a document's video has to be stopped
    // below.
    const bool hadDocument = document_ != nullptr;
    document_ = nullptr;
    gif_ = nullptr;
    // An empty track is passed because the item's own track can no longer be asked for.
    if (hadDocument && mmedia::Player::instance()->isPlayingVideo())
        mmedia::Player::instance()->stop(TrackPtr());
}

void MediaPreviewWindow::onMessageDeleted(base::HistoryBaseMessage* message)
{
    if (!message || !history_ || message->history() != history_)
        return;
    if (message->id() != messageId_) {
        // Another entry may have left the list: the counter and the arrows
        // follow what is left.
        followListChange();
        return;
    }
    // The model has already dropped the message's media.
    forgetShownItem();
    // Nothing is shown any more: no counter, sender, date or arrows of the
    // message that went.
    loadItem(-1, -1);
    title_.clear();
    position_ = -1;
    update();
}

void MediaPreviewWindow::onMessageMediaReplaced(base::HistoryMessage* message)
{
    if (!message || !history_ || message->history() != history_ || message->id() != messageId_)
        return;
    // The shown item is gone: what the message holds now is shown, and the
    // counter names it.
    forgetShownItem();
    // The same gallery index is tried on the new media; if the new gallery is shorter, loadItem()
    // shows no picture.
    loadItem(messageId_, galleryIndex_);
    updateCounter(0);
    update();
}

void MediaPreviewWindow::onHistoryUpdated(base::History* history, int flags)
{
    // A message placed in the chat may have joined the list.
    if (history && history == history_ && (flags & base::History::ItemsChanged))
        followListChange();
}

void MediaPreviewWindow::onPeerUpdated(base::RVPeerData* peer, int flags)
{
    // A live message reports its chat, also one that joins a block already
    // shown or that is not placed at all.
    if (peer && history_ && peer == history_->peer() && (flags & base::History::HistoryChanged))
        followListChange();
}

// Refreshes the arrows and the counter without loadItem(), so a playing video or a running
// download is not disturbed by other messages.
void MediaPreviewWindow::followListChange()
{
    if (base::HistoryMessage* shown = findMessage(messageId_)) {
        updateArrows(shown->media());
        updateCounter(0);
    }
}

void MediaPreviewWindow::onFileMediaLoaded(base::RVMediaData* media)
{
    // A repaint is enough: paintMedia() notices that the file is now downloaded and renews the
    // preview and the layout.
    if (media && media == shownFile())
        update();
}

void MediaPreviewWindow::onHistoryMediaLoaded(base::History* history, base::MediaPreview kind)
{
    // history_ is tested as well, because two null pointers would pass the first comparison.
    if (history != history_ || kind != kind_ || !history_)
        return;
    loadItem(messageId_, galleryIndex_);
    updateCounter(0);
}

// ---- input

void MediaPreviewWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Escape:
            closePreview();
            break;
        case Qt::Key_Left:
            showPrevious();
            break;
        case Qt::Key_Right:
            showNext();
            break;
        default:
            event->ignore();
            break;
    }
}

// Only notes where the button went down; the areas and the media act on release. The exceptions
// are the photo's context menu and the track control, which get the press at once.
void MediaPreviewWindow::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (closeArea_.rect.contains(p)) {
        closeArea_.pressed = true;
    } else if (previousArea_.visible && previousArea_.rect.contains(p)) {
        previousArea_.pressed = true;
    } else if (nextArea_.visible && nextArea_.rect.contains(p)) {
        nextArea_.pressed = true;
    } else {
        const bool onControl = trackControl_.contains(p);
        if (!hoveredLink_ || !mediaRect_.contains(p) || onControl) {
            if (event->button() == Qt::RightButton && photoRect_.contains(p))
                showContextMenu(event->globalPosition().toPoint());
        } else if (event->button() == Qt::LeftButton) {
            // The release follows the link only with this set, so a press elsewhere that is
            // dragged onto the media does not count as a click.
            pressedOnMedia_ = true;
        }
    }
    const TrackPtr track = document_ ? currentTrack() : TrackPtr();
    if (track && track->hasVideo()) {
        trackControl_.mousePress(p);
        update();
    }
}

// An offset of 0 shows the controls and areaSize() hides them. slideTarget_ keeps the goal, since
// slideOffset_ passes through the values between. Starting from the current offset lets a slide
// turn round without a jump.
void MediaPreviewWindow::slideControls(int to)
{
    slideTarget_ = to;
    slideOffset_.start(slideOffset_.value(), to, 500);
}

void MediaPreviewWindow::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // The single | is needed: with || the first hit would end the evaluation, and the other areas
    // would keep a stale hover shade.
    const bool overArea =
        closeArea_.updateHover(p) | previousArea_.updateHover(p) | nextArea_.updateHover(p);
    if (!overArea)
        hoveredLink_ = document_ && mediaRect_.contains(p) ? document_->link() : nullptr;
    // A move over a video brings the controls back and stops the hide timer. The next paint of a
    // playing video starts the delay afresh.
    if (isVideo()) {
        if (slideTarget_ != 0)
            slideControls(0);
        mouseUnmovedTimer_.stop();
    }
    const Qt::CursorShape shape =
        overArea || hoveredLink_ ? Qt::PointingHandCursor : Qt::ArrowCursor;
    if (cursor().shape() != shape)
        setCursor(shape);
    trackControl_.mouseMove(p);
    update(trackControl_.rect());
}

void MediaPreviewWindow::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // A press on the close area counts for that area alone: released elsewhere, it does nothing.
    if (!closeArea_.pressed) {
        // Both flags are needed, so the user can cancel by moving off the arrow before letting go.
        if (previousArea_.hovered && previousArea_.pressed) {
            showPrevious();
        } else if (nextArea_.hovered && nextArea_.pressed) {
            showNext();
        } else if (!trackControl_.contains(p)) {
            if (hoveredLink_ && mediaRect_.contains(p)) {
                if (isVideo()) {
                    mouseUnmovedTimer_.stop();
                    slideControls(0);
                }
                mmedia::Player* player = mmedia::Player::instance();
                if (event->button() == Qt::RightButton) {
                    if (isVideo())
                        if (const TrackPtr track = currentTrack())
                            player->stop(track);
                } else if (event->button() == Qt::LeftButton && pressedOnMedia_) {
                    // A copy keeps the link alive during onClick(), which may lead to reset() or
                    // another change of hoveredLink_.
                    const QSharedPointer<base::Link> link = hoveredLink_;
                    link->onClick();
                    if (isVideo() && player->isPlayingVideo())
                        trackControl_.applyVolume();
                }
            } else if (!previousArea_.isActive() && !nextArea_.isActive()) {
                // A click that meets no area, no control bar and no linked media closes the
                // preview. This includes a click on a photo, since hoveredLink_ is set for
                // documents only.
                closePreview();
                return;
            }
        }
    } else if (closeArea_.hovered) {
        closePreview();
        return;
    }
    const TrackPtr track = document_ ? currentTrack() : TrackPtr();
    if (track && track->hasVideo()) {
        trackControl_.mouseRelease();
        update();
    }
    // Reached when the preview stays open: an unfinished press must not combine with a later
    // release.
    closeArea_.pressed = previousArea_.pressed = nextArea_.pressed = false;
    pressedOnMedia_ = false;
}

void MediaPreviewWindow::leaveEvent(QEvent* event)
{
    closeArea_.leave();
    previousArea_.leave();
    nextArea_.leave();
    RVWidget::leaveEvent(event);
}

void MediaPreviewWindow::resizeEvent(QResizeEvent* event)
{
    RVWidget::resizeEvent(event);
    updateLayout();
}

void MediaPreviewWindow::showContextMenu(const QPoint& global)
{
    // The old menu is deleted later, when menuObject_ already names the new one, so its destroyed
    // signal does not clear the new menu's pointers.
    if (contextMenu_)
        contextMenu_->deleteLater();
    auto* menu =
        new ContextMenu(s(190), Color(Qt::white), Color(Qt::black), gui::style.fontRegular13, true);
    contextMenu_ = menu;
    // A separate plain address is kept because a QPointer is already null by the time the
    // destroyed signal is sent.
    menuObject_ = menu;
    connect(menu, &QObject::destroyed, this, &MediaPreviewWindow::popupMenuDestroyed);
    ContextMenuAction* save = menu->addAction(tr("Save Image As.."));
    ContextMenuAction* profile = menu->addAction(tr("Set As Profile Photo.."));
    // Queued, so the menu has finished handling the click before saveAs() runs.
    connect(save, &QAction::toggled, this, &MediaPreviewWindow::saveAs, Qt::QueuedConnection);
    connect(profile, &QAction::toggled, this, &MediaPreviewWindow::setAsProfilePhoto,
            Qt::QueuedConnection);
    menu->popup(global);
}

// ---- slots

void MediaPreviewWindow::popupMenuDestroyed(QObject* object)
{
    // Called from the menu's destructor, when it is no longer a menu: only
    // the addresses are compared.
    if (menuObject_ == object) {
        menuObject_ = nullptr;
        contextMenu_.clear();
    }
}

void MediaPreviewWindow::saveAs()
{
    system::setModalPanelLevel(this);
    // A window manager stacks the dialog only among the windows it manages,
    // below one that bypasses it: the preview steps under them meanwhile.
    lower();
    // Saving may run an event loop of its own for a dialog, and the window can be destroyed in it.
    // The members are touched again only if it is still there.
    const QPointer<MediaPreviewWindow> self(this);
    if (base::Context* ctx = context())
        ctx->savePhoto(fullPhoto_, QString());
    if (!self)
        return;
    // Takes back the lower level set above and claims the keyboard again; this also happens when
    // there was no context to save with.
    system::makeOverlayWindow(this, true);
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void MediaPreviewWindow::reclaimFocus(QWindow* focus)
{
    QWindow* own = windowHandle();
    // No focus window means the keyboard went to another application, which may keep it. The test
    // for its own window also ends the round that activateWindow() starts below.
    if (!focus || !own || focus == own || !isVisible())
        return;
    // Its own dialogs and menus, and windows on other screens, keep it.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    if (focus->transientParent() == own || focus->type() == Qt::Popup ||
        focus->type() == Qt::ToolTip || focus->screen() != own->screen())
        return;
    // Nor do windows kept above it, like the floating call window.
    if (focus->flags() & (Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint))
        return;
    // A window under the preview cannot be seen: the keys stay here.
    activateWindow();
}

void MediaPreviewWindow::setAsProfilePhoto()
{
    base::Context* ctx = context();
    // The call arrives queued, so the preview may have been closed or emptied since the menu was
    // used.
    if (!photoMedia_ || !ctx)
        return;
    ctx->apiWrapper()->updateProfilePhoto(photoMedia_->toInputPhoto());
}

void MediaPreviewWindow::onButtonSenderClicked()
{
    base::HistoryMessage* message = findMessage(messageId_);
    base::RVSender* sender = message ? message->sender() : nullptr;
    // The peer is fetched before closePreview(), which clears the chat and the message id needed
    // to find it. The information is shown afterwards, so the preview does not cover it.
    base::RVPeerData* peer = sender ? sender->peer() : nullptr;
    if (!peer)
        return;
    closePreview();
    UiFacade::instance()->showPeerInfo(peer, false);
}

void MediaPreviewWindow::onMouseUnmovedTimeout()
{
    // The target is now non-zero, which also stops paintMedia() from starting the timer again
    // until a mouse move brings the controls back.
    slideControls(areaSize());
    mouseUnmovedTimer_.stop();
}

// ---- painting

void MediaPreviewWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A prepared photo takes precedence; the media state is gathered only when a document or GIF
    // will be drawn.
    const bool media = preparedPixmap_.isNull() && (document_ || gif_);
    MediaState state;
    FrameScale scale;
    if (media) {
        // Taken once per paint, so the scaling, the backdrop and paintMedia() work from the same
        // answers even if the track moves on meanwhile.
        state = mediaState();
        // A new frame is scaled on the helper threads while the backdrop is
        // painted.
        if (!state.frame.isNull() && thumbnail_ && state.playing && state.downloaded &&
            !state.loading)
            beginFrame(painter, state, scale);
    }
    paintBackdrop(painter, media ? opaqueFrameRect(state) : QRect());
    if (!preparedPixmap_.isNull()) {
        paintPhoto(painter);
    } else if (media && !paintMedia(painter, state, scale)) {
        // The preview and layout have just changed under this paint, and updateLayout() has asked
        // for another one that will draw the rest.
        return;
    }
    paintTitleAndAreas(painter);
}

MediaPreviewWindow::MediaState MediaPreviewWindow::mediaState() const
{
    MediaState state;
    state.file = shownFile();
    state.track = currentTrack();
    // A paused track still has a frame to show, so it counts as playing here.
    state.playing = state.track && (state.track->isPlaying() || state.track->isPaused());
    if (state.file) {
        state.uploading = state.file->isUploading();
        state.loading = state.file->isDownloading() || state.uploading;
        state.downloaded = state.file->isDownloaded();
    }
    // The track hands out a copy of its frame: it is taken only when
    // frameImage no longer shows it, and only where paintMedia looks at it.
    const bool framed = thumbnail_ || !(document_ || (gif_ && state.file && state.downloaded));
    if (state.playing && framed) {
        // A frame is copied out only when it is new. Otherwise frameImage_ still holds it, and
        // hasFrame merely keeps the thumbnail from being drawn first.
        if (isFrameStale(state.track)) {
            state.frame = state.track->currentFrame();
            state.hasFrame = !state.frame.isNull();
        } else {
            state.hasFrame = true;
        }
    }
    return state;
}

QRect MediaPreviewWindow::opaqueFrameRect(const MediaState& state) const
{
    // The cases in which paintMedia copies frameImage over mediaRect.
    if (!document_ || gif_ || !thumbnail_ || !state.playing || !state.downloaded || state.loading)
        return QRect();
    // beginFrame() has to run before this is asked for the backdrop, as it gives frameImage_ its
    // size and format. With a mismatch the backdrop covers the whole window.
    if (frameImage_.format() != QImage::Format_RGB32 || frameImage_.size() != mediaRect_.size())
        return QRect();
    return mediaRect_;
}

void MediaPreviewWindow::paintBackdrop(QPainter& painter, const QRect& covered)
{
    // The window is translucent and its surface is cleared before a paint:
    // writing the colour gives the same pixels as blending it, without
    // reading them. The part an opaque video frame covers is left to the
    // frame's copy.
    const QColor backdrop(16, 16, 16, 192);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (covered.isEmpty()) {
        painter.fillRect(rect(), backdrop);
    } else {
        // Subtracting one rectangle leaves at most four bands around the frame.
        for (const QRect& part : QRegion(rect()).subtracted(QRegion(covered)))
            painter.fillRect(part, backdrop);
    }
    // Everything after the backdrop, such as icons, shades and text, has to blend again.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void MediaPreviewWindow::paintPhoto(QPainter& painter)
{
    drawCentered(painter, photoRect_, preparedPixmap_);
    if (!fullPhoto_)
        return;
    const int loaded = int(fullPhoto_->loadedBytes());
    // The ring stays until the animation has caught up with the final byte count, not just until
    // loading ends.
    if (!fullPhoto_->isLoading() && loaded == photoProgress_.value()) {
        if (!spinnerAngle_.isFinished())
            spinnerAngle_.finish();
        return;
    }
    // The animation is started again only for a new byte count; doing so on each paint would keep
    // it from getting there.
    if (loaded != photoProgressTarget_) {
        photoProgressTarget_ = loaded;
        photoProgress_.start(photoProgress_.value(), loaded, 200);
    }
    const int side = 2 * indicatorSize();
    const QRect ring(photoRect_.center().x() - side / 2 + 1, photoRect_.center().y() - side / 2 + 1,
                     side, side);
    // The angle runs from 0 to 120 and is tripled, so 40 becomes 120 and one run covers the full
    // 360.
    paintLoadingProgress(painter, ring, Color(248, 248, 248, 255), Color(0, 0, 0, 64), s(5),
                         photoProgressShare(), float(spinnerAngle_.value()) * 3.0f);
    if (spinnerAngle_.isFinished())
        spinnerAngle_.start(0, 120, 4000, true);
}

// Draws the document or GIF by its state: a file card without a preview, a progress ring while
// loading, the current frame while playing, or the preview with an icon. It returns false when it
// had to rebuild the preview and the layout, in which case nothing more should be drawn in this
// paint.
bool MediaPreviewWindow::paintMedia(QPainter& painter, const MediaState& state, FrameScale& scale)
{
    base::RVMediaData* file = state.file;
    if (!thumbnail_) {
        // A GIF that has arrived without a thumbnail gets its preview from the file now.
        if (gif_ && file && state.downloaded) {
            loadDocumentThumbnail(file);
            updateLayout();
            return false;
        }
        if (document_) {
            paintFileCard(painter);
            return true;
        }
    }
    const TrackPtr& track = state.track;
    const bool playing = state.playing;
    const bool hasFrame = state.hasFrame;
    const bool animated = isAnimated(track);
    const bool loading = state.loading;
    const bool downloaded = state.downloaded;
    const bool uploading = state.uploading;
    // A size of zero or an absent file gives 0, which avoids a division by zero.
    const float fraction =
        file && file->size() > 0 ? float(file->downloadedBytes()) / float(file->size()) : 0.0f;

    // The preview stands in until the track delivers its first frame, so starting a video does not
    // flash the bare backdrop.
    if (!hasFrame && thumbnail_ && thumbnail_->isLoaded()) {
        const quint16 options = downloaded ? 0 : AbstractPhoto::RoundedCorners;
        const qreal ratio = pictureRatio(painter.device()->devicePixelRatioF());
        painter.drawPixmap(
            mediaRect_.topLeft(),
            pictureAt(*thumbnail_, mediaRect_.size(), options | AbstractPhoto::ExactSize, ratio));
    }
    const int diameter = indicatorSize() + s(10);
    const QRect circle(mediaRect_.center().x() - diameter / 2 + 1,
                       mediaRect_.center().y() - diameter / 2 + 1, diameter, diameter);
    RVPixmap icon;
    int shift = 0;
    if (loading) {
        paintLoadingProgress(painter, circle, Color(Qt::white), Color(0, 0, 0, 128), s(3), fraction,
                             0.0f);
        icon = gui::style.pixmapCopy(icons::kCloseWhite);
    } else if (uploading) {
        icon = mirroredArrow();
    } else if (downloaded && playing) {
        paintFrame(painter, scale);
        if (!animated) {
            // Starts the delay once. While it runs, repaints for new frames leave it alone; a
            // paused video keeps its controls.
            if (track->isPlaying() && slideTarget_ == 0 && !mouseUnmovedTimer_.isActive()) {
                mouseUnmovedTimer_.setInterval(timings().controlsHideMs);
                mouseUnmovedTimer_.start();
            }
            // The control bar is still drawn during the slide and is left out once the controls
            // are fully away.
            if (!(slideTarget_ != 0 && slideOffset_.isFinished()))
                trackControl_.paint(&painter, track);
        }
    } else if (downloaded) {
        // The first paint after the download: the preview dates from before the file was here.
        if (!documentDownloaded_) {
            loadDocumentThumbnail(file);
            updateLayout();
            return false;
        }
        if (gif_) {
            // A downloaded GIF that is not playing is started from here, so it needs no click.
            if (track) {
                track->setUserData(-1);
                mmedia::Player::instance()->play(track, false);
            }
        } else if (isVideo()) {
            icon = gui::style.pixmapCopy(icons::kPlayWhite);
            if (!animated) {
                shift = s(2);
                if (!(slideTarget_ != 0 && slideOffset_.isFinished()))
                    trackControl_.paint(&painter, track);
            }
        }
    } else {
        icon = gui::style.pixmapCopy(icons::kSvgArrowDown);
        // Called from each paint of a GIF that has not arrived, which carries the chain on after a
        // failed source. While a step is running the call does nothing.
        if (gif_)
            downloadGif(file);
    }
    if (document_ && !downloaded)
        paintSizeBadge(painter, file);
    if (!loading && !icon.isNull()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 128));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawEllipse(circle);
        painter.setRenderHint(QPainter::Antialiasing, false);
        drawCentered(painter, circle, icon, shift);
    }
    return true;
}

bool MediaPreviewWindow::isFrameStale(const TrackPtr& track) const
{
    // While the controls slide, the free box and with it the size of the media can change, so the
    // frame is fetched and scaled anew at each step.
    return frameImage_.isNull() || frameStamp_ != track->frameCount() || !slideOffset_.isFinished();
}

void MediaPreviewWindow::beginFrame(QPainter& painter, const MediaState& state, FrameScale& scale)
{
    frameStamp_ = state.track->frameCount();
    // The image is kept from frame to frame and made anew only when the layout changes the size. A
    // GIF needs an alpha channel, a video does not.
    if (frameImage_.size() != mediaRect_.size()) {
        // Video frames are opaque: drawing them is then a plain copy.
        frameImage_ = QImage(mediaRect_.size(),
                             gif_ ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        frameImage_.fill(Qt::transparent);
        mmedia::Player::instance()->setVideoScalingHint(QSize(-1, -1));
        ++scalingHints_;
    }
    auto* giphy = gif_ ? dynamic_cast<base::RVGiphyMedia*>(gif_->mediaData()) : nullptr;
    // A sticker has transparent parts, so the previous frame is wiped first or it would show
    // through.
    if (giphy && giphy->isSticker())
        frameImage_.fill(Qt::transparent);
    // Nothing else is painted where an opaque frame lies before it is drawn,
    // so the scale may write it there itself.
    const QRect covered = opaqueFrameRect(state);
    scale.start(frameImage_, state.frame,
                covered.isEmpty() ? DeviceRows() : deviceRows(painter, covered));
}

void MediaPreviewWindow::paintFrame(QPainter& painter, FrameScale& scale)
{
    // Waits for the scaling begun in beginFrame(); frameImage_ must not be read before. For a
    // frame that was not stale no scaling was started, and the kept image is drawn again.
    scale.finish();
    if (!frameImage_.isNull() && !scale.copied())
        painter.drawImage(mediaRect_.topLeft(), frameImage_);
}

void MediaPreviewWindow::paintSizeBadge(QPainter& painter, base::RVMediaData* file)
{
    if (!file)
        return;
    const QString text = file->isDownloading()
                             ? formatBytesProgress(file->downloadedBytes(), file->size())
                             : base::formatFileSize(file->size());
    const FontData* font = gui::style.fontRegular13.data();
    const int textWidth = font->metrics.horizontalAdvance(text);
    // Right-aligned in the picture's top corner. At scale 1, a text 60 wide gives a badge 70 wide
    // whose last column lies 5 left of the picture's.
    const QRect badge(mediaRect_.right() - s(5) - (textWidth + s(10)) + 1, mediaRect_.top() + s(5),
                      textWidth + s(10), font->ascent + s(10));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 128));
    painter.drawRoundedRect(badge, s(5), s(5));
    painter.setFont(font->font);
    painter.setPen(Qt::white);
    painter.drawText(badge.left() + s(5), mediaRect_.top() + s(8) + font->ascent, text);
    painter.restore();
}

void MediaPreviewWindow::paintFileCard(QPainter& painter)
{
    auto* file = dynamic_cast<base::RVDocumentMedia*>(shownFile());
    painter.save();
    painter.fillRect(mediaRect_, Qt::white);
    const int size = indicatorSize();
    const QRect circle(mediaRect_.left() + gui::style.documentRow.paddingX,
                       mediaRect_.top() + gui::style.documentRow.paddingY, size, size);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(static_cast<const QBrush&>(gui::style.accent));
    painter.drawEllipse(circle);
    const bool downloading = file && file->isDownloading();
    if (downloading && file->size() > 0) {
        QPen pen(Qt::white, s(3), Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // drawArc() counts in sixteenths of a degree, so a circle is 5760, and a negative span
        // runs clockwise. With 250 of 500 bytes the span is -2879, about half the ring.
        const int span = int(-5759.0 * double(file->downloadedBytes()) / double(file->size()));
        painter.drawArc(circle.adjusted(s(3), s(3), -s(3), -s(3)), 0, span);
    }
    RVPixmap icon;
    if (downloading)
        icon = gui::style.pixmapCopy(icons::kCloseWhite);
    else if (file && file->isDownloaded())
        icon = gui::style.pixmapCopy(icons::kDoc);
    else
        icon = gui::style.pixmapCopy(icons::kSvgArrowDown);
    drawCentered(painter, circle, icon);
    const FontData* font = gui::style.fontRegular13.data();
    // right() is the last column inside the circle, so one is added to reach the first column
    // after it.
    const int left = circle.right() + 1 + s(8);
    const int available = mediaRect_.right() + 1 - gui::style.documentRow.paddingX - left;
    painter.setFont(font->font);
    painter.setPen(Qt::black);
    const QString name = file ? file->displayName() : QString();
    // drawText() places text by its baseline; adding the ascent lines the top of the name up with
    // the top of the circle.
    const int baseline = circle.top() + font->ascent;
    painter.drawText(left, baseline, font->metrics.elidedText(name, Qt::ElideRight, available));
    const QString info = downloading ? formatBytesProgress(file->downloadedBytes(), file->size())
                                     : base::formatFileSize(file ? file->size() : 0);
    painter.setPen(QColor(160, 160, 160));
    painter.drawText(left, baseline + font->height,
                     font->metrics.elidedText(info, Qt::ElideRight, available));
    painter.restore();
}

void MediaPreviewWindow::paintTitleAndAreas(QPainter& painter)
{
    if (!title_.isEmpty()) {
        painter.setFont(gui::style.fontRegular14->font);
        painter.setPen(QColor(0x99, 0x99, 0x99));
        // Laid out once per text.
        if (titleText_.text() != title_) {
            // Plain text keeps a file name that contains markup characters from being read as
            // formatting.
            titleText_.setTextFormat(Qt::PlainText);
            titleText_.setText(title_);
        }
        const QFontMetricsF metrics(painter.font());
        // drawStaticText() takes the top of the text, not its baseline. Subtracting the ascent
        // puts the baseline 6, before scaling, above the sender button, and the title slides along
        // with that button.
        painter.drawStaticText(
            QPointF(senderButton_->x(), senderButton_->y() - s(6) - metrics.ascent()), titleText_);
    }
    closeArea_.paint(painter);
    previousArea_.paint(painter);
    nextArea_.paint(painter);
}

}  // namespace crv::gui
