/*
 * Supplies the history items with click links, painting, media tiles and track bars through one
 * object that they reach by a registered interface. Most methods are thin: they either build a
 * link from historylinks.h around the arguments or pass a paint call on to the gui helpers, adding
 * fixed choices such as the avatar shape. The links do their work later, when clicked, so building
 * one starts nothing by itself. installHistoryItemServices has to run before the items can get
 * this implementation from HistoryItemServices.
 */
#include "gui/historylinks/historyitemlinks.h"

#include "gui/historylinks/historylinks.h"
#include "gui/historylinks/mediatileslayout.h"
#include "gui/painting/painting.h"
#include "gui/theme/style.h"
#include "gui/widgets/mediatrackcontrol.h"

#include <QPoint>
#include <QRect>

namespace crv::base {

namespace {

// The widget kit's track control behind the items' seam.
class TrackControlBar final : public MediaTrackBar {
public:
    // Each bar holds a control of its own by value, so the control lives exactly as long as the
    // bar and the mode is set once, here.
    explicit TrackControlBar(int mode) : control_(mode) {}

    void setVolumeWidth(int width) override { control_.setVolumeBarWidth(width); }
    void paint(QPainter& painter, const QRect& rect, int radius,
               const QSharedPointer<mmedia::MediaTrack>& track) override
    {
        // The control takes the painter third, after the rectangle and the radius, so the
        // arguments are reordered rather than passed straight through.
        control_.paintAt(rect, radius, &painter, track);
    }
    void mouseMove(const QPoint& point) override { control_.mouseMove(point); }
    void mousePress(const QPoint& point) override { control_.mousePress(point); }
    // The control ends a press without needing to know where, so the release point is dropped.
    void mouseRelease(const QPoint&) override { control_.mouseRelease(); }
    void reset() override { control_.reset(); }

private:
    gui::MediaTrackControl control_;
};

}  // namespace

void HistoryItemServicesImpl::paintRoundedBox(QPainter& painter, const QRect& rect,
                                              const gui::Color& fill, const gui::Color& shadow,
                                              const gui::CornerImages* corners)
{
    // The gui:: prefix is needed here and in the other paint methods: without it the name would
    // find this member first and not the free function.
    gui::paintRoundedBox(painter, rect.x(), rect.y(), rect.width(), rect.height(), fill, shadow,
                         corners);
}

void HistoryItemServicesImpl::paintAvatar(QPainter& painter, AvatarProvider* provider,
                                          const QRect& rect)
{
    // The interface offers no choice of font or shape for these avatars, so both are fixed here;
    // paintPeerAvatar below leaves the font to its caller.
    gui::paintAvatar(painter, provider, rect, gui::style.fontSemibold13, 0,
                     gui::AvatarShape::Ellipse);
}

QSharedPointer<Link> HistoryItemServicesImpl::peerLink(RVPeerData* peer)
{
    return peer ? QSharedPointer<Link>(new PeerLink(peer)) : QSharedPointer<Link>();
}

QSharedPointer<Link> HistoryItemServicesImpl::photoLink(RVMediaData* photo)
{
    return photo ? QSharedPointer<Link>(new PhotoLink(photo)) : QSharedPointer<Link>();
}

QSharedPointer<Link> HistoryItemServicesImpl::messageLink(const PeerId& peer, qint32 messageId)
{
    return QSharedPointer<Link>(new HistoryMessageLink(peer, messageId));
}

QSharedPointer<Link> HistoryItemServicesImpl::reactionLink(RVPeerData* peer, qint32 messageId,
                                                           const emoji::One* emoji)
{
    return QSharedPointer<Link>(new MessageReactionLink(peer, messageId, emoji));
}

QSharedPointer<Link> HistoryItemServicesImpl::longMessageLink(HistoryMedia* item)
{
    return QSharedPointer<Link>(new HistoryLongMessageLink(item));
}

QSharedPointer<Link> HistoryItemServicesImpl::sharedContactLink(Context* context, qint64 userId,
                                                                const QString& phone,
                                                                const QString& email)
{
    return QSharedPointer<Link>(new SharedContactLink(context, userId, phone, email));
}

void HistoryItemServicesImpl::paintPeerAvatar(QPainter& painter, RVPeerData* peer,
                                              const QRect& rect, const gui::Font& font)
{
    gui::paintPeerAvatar(painter, peer, rect, font, 0, gui::AvatarShape::Ellipse);
}

void HistoryItemServicesImpl::paintUnknownAvatar(QPainter& painter, const QRect& rect,
                                                 const gui::Font& font)
{
    gui::paintUnknownAvatar(painter, rect, font);
}

QSharedPointer<Link> HistoryItemServicesImpl::historyPhotoLink(HistoryMedia* item)
{
    return QSharedPointer<Link>(new HistoryPhotoLink(item));
}

QSharedPointer<Link> HistoryItemServicesImpl::photoGalleryLink(HistoryMedia* item)
{
    return QSharedPointer<Link>(new HistoryPhotoGalleryLink(item));
}

void HistoryItemServicesImpl::setPhotoGalleryIndex(const QSharedPointer<Link>& link, int index)
{
    // static_cast checks nothing at run time, so the type is compared first. Without that test a
    // link of another class would be written to as if it were a gallery link.
    if (link && link->type() == PhotoGalleryLinkType)
        static_cast<HistoryPhotoGalleryLink*>(link.data())->setIndex(index);
}

QSharedPointer<Link> HistoryItemServicesImpl::keyboardButtonLink(RVPeerData* peer, qint64 senderId,
                                                                 qint32 messageId,
                                                                 const QString& buttonId)
{
    // The text becomes a number before the link is built, so links compare by number: "7" and "07"
    // give equal links for the same message.
    return QSharedPointer<Link>(new KeyboardButtonLink(peer, senderId, messageId,
                                                       KeyboardButtonLink::buttonIdOf(buttonId)));
}

QSharedPointer<Link> HistoryItemServicesImpl::multiChoiceLink(RVPeerData* peer, qint64 senderId,
                                                              qint32 messageId,
                                                              const QStringList& choices)
{
    return QSharedPointer<Link>(new MultiChoiceItemLink(peer, senderId, messageId, choices));
}

void HistoryItemServicesImpl::paintLoadingProgress(QPainter& painter, const QRect& rect,
                                                   const gui::Color& ring,
                                                   const gui::Color& background, int penWidth,
                                                   float progress, float rotation)
{
    gui::paintLoadingProgress(painter, rect, ring, background, penWidth, progress, rotation);
}

std::unique_ptr<MediaTiles> HistoryItemServicesImpl::createMediaTiles(
    MediaTilesHost* host, const MediaTilesOptions& options)
{
    return createTileLayoutTiles(host, options);
}

QSharedPointer<Link> HistoryItemServicesImpl::historyDocumentLink(HistoryMedia* item)
{
    return QSharedPointer<Link>(new HistoryDocumentLink(item));
}

std::unique_ptr<MediaTrackBar> HistoryItemServicesImpl::createMediaTrackBar(int mode)
{
    // The concrete class stays private to this source file; callers hold it as a MediaTrackBar and
    // own it.
    return std::make_unique<TrackControlBar>(mode);
}

QSharedPointer<Link> HistoryItemServicesImpl::historyAudioLink(HistoryMedia* item)
{
    return QSharedPointer<Link>(new HistoryAudioLink(item));
}

QSharedPointer<Link> HistoryItemServicesImpl::historyGiphyLink(HistoryMedia* item)
{
    return QSharedPointer<Link>(new HistoryGiphyLink(item));
}

void installHistoryItemServices()
{
    // The static object is built on the first call and lasts until the program ends, so the
    // registered pointer does not dangle while items are in use. A second call registers the same
    // object again.
    static HistoryItemServicesImpl services;
    HistoryItemServices::registerImplementation(&services);
}

}  // namespace crv::base
