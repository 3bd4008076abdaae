/*
 * Declares the one class through which history items obtain links, painting and media widgets
 * without including the gui headers that implement them. Items call it through the
 * HistoryItemServices interface, once installHistoryItemServices has registered the shared
 * instance. It declares no data of its own; what a link or a bar needs is kept in the object
 * returned.
 */
#pragma once

#include "base/history/historyitemservices.h"

namespace crv::base {

// The interface's side of the history items' services: the click targets of
// historylinks.h and the painting helpers.
class HistoryItemServicesImpl final : public HistoryItemServices {
public:
    void paintRoundedBox(QPainter& painter, const QRect& rect, const gui::Color& fill,
                         const gui::Color& shadow, const gui::CornerImages* corners) override;
    void paintAvatar(QPainter& painter, AvatarProvider* provider, const QRect& rect) override;

    // This method and photoLink return a null pointer for a null argument. The other link methods
    // build an object without checking; a null item, peer or context is then caught in the link's
    // onClick.
    QSharedPointer<Link> peerLink(RVPeerData* peer) override;
    QSharedPointer<Link> photoLink(RVMediaData* photo) override;
    QSharedPointer<Link> messageLink(const PeerId& peer, qint32 messageId) override;
    QSharedPointer<Link> reactionLink(RVPeerData* peer, qint32 messageId,
                                      const emoji::One* emoji) override;

    QSharedPointer<Link> longMessageLink(HistoryMedia* item) override;
    QSharedPointer<Link> sharedContactLink(Context* context, qint64 userId, const QString& phone,
                                           const QString& email) override;
    void paintPeerAvatar(QPainter& painter, RVPeerData* peer, const QRect& rect,
                         const gui::Font& font) override;
    void paintUnknownAvatar(QPainter& painter, const QRect& rect, const gui::Font& font) override;

    QSharedPointer<Link> historyPhotoLink(HistoryMedia* item) override;
    QSharedPointer<Link> photoGalleryLink(HistoryMedia* item) override;
    // A null link, or one that is not a gallery link, is left as it is.
    void setPhotoGalleryIndex(const QSharedPointer<Link>& link, int index) override;
    // The button id is expected as decimal text; text that is no qint32 number counts as 0.
    QSharedPointer<Link> keyboardButtonLink(RVPeerData* peer, qint64 senderId, qint32 messageId,
                                            const QString& buttonId) override;
    QSharedPointer<Link> multiChoiceLink(RVPeerData* peer, qint64 senderId, qint32 messageId,
                                         const QStringList& choices) override;
    void paintLoadingProgress(QPainter& painter, const QRect& rect, const gui::Color& ring,
                              const gui::Color& background, int penWidth, float progress,
                              float rotation) override;
    // The caller owns the tiles, while the host is passed as a plain pointer.
    std::unique_ptr<MediaTiles> createMediaTiles(MediaTilesHost* host,
                                                 const MediaTilesOptions& options) override;
    QSharedPointer<Link> historyDocumentLink(HistoryMedia* item) override;
    // Every call makes a new bar, so two items do not share one bar's mouse state.
    std::unique_ptr<MediaTrackBar> createMediaTrackBar(int mode) override;
    QSharedPointer<Link> historyAudioLink(HistoryMedia* item) override;
    QSharedPointer<Link> historyGiphyLink(HistoryMedia* item) override;
};

// Registers one process-wide instance with the history items.
void installHistoryItemServices();

}  // namespace crv::base
