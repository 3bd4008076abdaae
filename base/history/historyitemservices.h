#pragma once

#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

#include "base/history/mediatiles.h"
#include "base/values/peerid.h"

class QPainter;
class QPoint;
class QRect;

namespace crv::emoji {
struct One;
}  // namespace crv::emoji

namespace crv::gui {
class Color;
class CornerImages;
class Font;
}  // namespace crv::gui

namespace crv::mmedia {
class MediaTrack;
}  // namespace crv::mmedia

namespace crv::base {

class AvatarProvider;
class Context;
class HistoryMedia;
class Link;
class RVMediaData;
class RVPeerData;

// The play button, seekable progress and sound part of a track, painted in
// a rectangle of a media item that forwards its pointer to it.
class MediaTrackBar {
public:
    virtual ~MediaTrackBar() = default;

    // The room kept for the sound part of a track with audio.
    virtual void setVolumeWidth(int width) = 0;
    virtual void paint(QPainter& painter, const QRect& rect, int radius,
                       const QSharedPointer<mmedia::MediaTrack>& track) = 0;
    virtual void mouseMove(const QPoint& point) = 0;
    virtual void mousePress(const QPoint& point) = 0;
    virtual void mouseRelease(const QPoint& point) = 0;
    // Forgets its rectangle, position and sound setting.
    virtual void reset() = 0;
};

// What history items need from the interface above the core: the click
// targets they hand out and the shared painting helpers. The interface
// registers its implementation at start-up; until then items paint no boxes
// or avatars and hand out no targets.
class HistoryItemServices {
public:
    virtual ~HistoryItemServices() = default;

    // Rounded box of corner images and fill, with a shadow when not null.
    virtual void paintRoundedBox(QPainter& painter, const QRect& rect, const gui::Color& fill,
                                 const gui::Color& shadow, const gui::CornerImages* corners) = 0;
    // A round avatar of the provider in the rectangle.
    virtual void paintAvatar(QPainter& painter, AvatarProvider* provider, const QRect& rect) = 0;

    virtual QSharedPointer<Link> peerLink(RVPeerData* peer) = 0;
    virtual QSharedPointer<Link> photoLink(RVMediaData* photo) = 0;
    virtual QSharedPointer<Link> messageLink(const PeerId& peer, qint32 messageId) = 0;
    virtual QSharedPointer<Link> reactionLink(RVPeerData* peer, qint32 messageId,
                                              const emoji::One* emoji) = 0;

    // The media items' targets and avatars; by default none.
    virtual QSharedPointer<Link> longMessageLink(HistoryMedia*) { return {}; }
    virtual QSharedPointer<Link> sharedContactLink(Context*, qint64, const QString&, const QString&)
    {
        return {};
    }
    // A peer's avatar with the bookmarks and service icons, initials in `font`.
    virtual void paintPeerAvatar(QPainter&, RVPeerData*, const QRect&, const gui::Font&) {}
    // The placeholder circle with a "?".
    virtual void paintUnknownAvatar(QPainter&, const QRect&, const gui::Font&) {}

    // The photo and gallery items' targets; a gallery target points at one
    // photo by index.
    virtual QSharedPointer<Link> historyPhotoLink(HistoryMedia*) { return {}; }
    virtual QSharedPointer<Link> photoGalleryLink(HistoryMedia*) { return {}; }
    virtual void setPhotoGalleryIndex(const QSharedPointer<Link>&, int) {}
    // A keyboard button's click (its id as text) and a submitted choice.
    virtual QSharedPointer<Link> keyboardButtonLink(RVPeerData*, qint64, qint32, const QString&)
    {
        return {};
    }
    virtual QSharedPointer<Link> multiChoiceLink(RVPeerData*, qint64, qint32, const QStringList&)
    {
        return {};
    }
    // The progress ring of a transfer; rotation in degrees.
    virtual void paintLoadingProgress(QPainter&, const QRect&, const gui::Color&, const gui::Color&,
                                      int, float, float)
    {
    }
    // A tile layout for a media item's tiles; none by default.
    virtual std::unique_ptr<MediaTiles> createMediaTiles(MediaTilesHost*, const MediaTilesOptions&)
    {
        return nullptr;
    }
    // The document item's target, and a track bar of a mode (1: compact
    // bars); none by default.
    virtual QSharedPointer<Link> historyDocumentLink(HistoryMedia*) { return {}; }
    virtual std::unique_ptr<MediaTrackBar> createMediaTrackBar(int) { return nullptr; }

    // The voice message and GIF items' targets; none by default.
    virtual QSharedPointer<Link> historyAudioLink(HistoryMedia*) { return {}; }
    virtual QSharedPointer<Link> historyGiphyLink(HistoryMedia*) { return {}; }

    // Null unregisters.
    static void registerImplementation(HistoryItemServices* services);
    // Null while none is registered.
    static HistoryItemServices* instance();
};

}  // namespace crv::base
