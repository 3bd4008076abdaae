#pragma once

#include "mmedia/mediatrackbase.h"

#include <QByteArray>
#include <QString>

namespace crv::base {
class HistoryMedia;
class RVMediaData;
}  // namespace crv::base

namespace crv::mmedia {

class MediaTrack;

// Told when a track's media goes away (the audio player bar).
class MediaTrackOwner {
public:
    virtual ~MediaTrackOwner() = default;
    virtual void onMediaDetached(MediaTrack* track) = 0;
};

// What a track asks of the media model its media belongs to. The model lives
// above this library and registers its implementation at start-up; each
// operation gets the track's chat item or GIF-service media, one of them set.
class MediaTrackModel {
public:
    struct Kind {
        qint32 type = -1;
        bool hasVideo = false;
        bool hasAudio = false;
    };

    virtual ~MediaTrackModel() = default;

    // The type and the two flags of a track on this item or GIF media; the
    // reasons for an untyped track are logged here.
    virtual Kind chatTrackKind(base::HistoryMedia* item) = 0;
    virtual Kind gifTrackKind(base::RVMediaData* gif) = 0;
    virtual qint64 mediaId(base::HistoryMedia* item, base::RVMediaData* gif) = 0;
    virtual bool isDownloading(base::HistoryMedia* item, base::RVMediaData* gif) = 0;
    virtual bool isUploading(base::HistoryMedia* item, base::RVMediaData* gif) = 0;
    virtual bool isDownloaded(base::HistoryMedia* item, base::RVMediaData* gif) = 0;
    virtual bool isUploadingFlag(base::HistoryMedia* item, base::RVMediaData* gif) = 0;
    virtual QByteArray data(base::HistoryMedia* item, base::RVMediaData* gif) = 0;
    // The local file of the media when it is kept as one; the player then
    // reads it from there instead of taking the bytes.
    virtual QString filePath(base::HistoryMedia*, base::RVMediaData*) { return QString(); }
    virtual void cancelDownload(base::HistoryMedia* item, base::RVMediaData* gif) = 0;
    virtual void stateChanged(base::HistoryMedia* item, qint32 oldState, qint32 newState) = 0;
    virtual void repaint(base::HistoryMedia* item, base::RVMediaData* gif) = 0;
    virtual bool isDocument(base::HistoryMedia* item) = 0;
};

// Not owned; null until the model registers, and then tracks stay untyped.
void setMediaTrackModel(MediaTrackModel* model);
MediaTrackModel* mediaTrackModel();

// A track the client plays from its own data: a chat item (voice message,
// audio or video document, GIF) or a GIF of the GIF service.
class MediaTrack : public MediaTrackBase {
public:
    MediaTrack(base::HistoryMedia* media, qint32 durationSeconds, const QString& name);
    explicit MediaTrack(base::RVMediaData* gifMedia);
    ~MediaTrack() override;

    qint64 mediaId() const override;
    bool isDownloading() const override;
    bool isUploading() const override;
    bool isDownloaded() const override;
    bool isUploadingFlag() const override;
    bool isPlayable() const override;
    QByteArray mediaData() const override;
    // Empty when the media is not kept as a local file.
    QString mediaFilePath() const;
    void cancelDownload() override;
    void onStateChanging(qint32 oldState, qint32 newState) override;
    void repaint() override;

    base::HistoryMedia* historyMedia() const { return historyMedia_; }
    base::RVMediaData* gifMedia() const { return gifMedia_; }
    void setOwner(MediaTrackOwner* owner) { owner_ = owner; }
    bool isDocument() const;
    // The media goes away: the track forgets it and tells its owner.
    void detachMedia();

private:
    void apply(const MediaTrackModel::Kind& kind);
    bool bound() const { return historyMedia_ || gifMedia_; }

    base::HistoryMedia* historyMedia_ = nullptr;
    base::RVMediaData* gifMedia_ = nullptr;
    MediaTrackOwner* owner_ = nullptr;
};

}  // namespace crv::mmedia
