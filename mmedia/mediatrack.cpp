/*
 * Passes a track's questions about its media on to the one registered MediaTrackModel, together
 * with both media pointers. When the track has no media or no model is registered, the answers are
 * neutral: false, 0 or empty. Type and flags are the exception, being asked for once in the
 * constructor and then stored.
 */
#include "mmedia/mediatrack.h"

namespace crv::mmedia {

namespace {

MediaTrackModel* trackModel = nullptr;
// One counter for both kinds of track; the first track gets 1.
quint64 lastTrackId = 0;

qint64 nextTrackId()
{
    // Incremented before use, which keeps 0 free: isPlayable() and GifPlayWorker::play() turn down
    // a track with id 0. The counter is not atomic, so tracks have to be created on one thread.
    return qint64(++lastTrackId);
}

}  // namespace

void setMediaTrackModel(MediaTrackModel* model)
{
    trackModel = model;
}

MediaTrackModel* mediaTrackModel()
{
    return trackModel;
}

MediaTrack::MediaTrack(base::HistoryMedia* media, qint32 durationSeconds, const QString& name)
    : MediaTrackBase(nextTrackId(), durationSeconds, name), historyMedia_(media)
{
    // Asked only here, so a model registered later does not give existing tracks a type.
    if (trackModel)
        apply(trackModel->chatTrackKind(media));
}

MediaTrack::MediaTrack(base::RVMediaData* gifMedia)
    : MediaTrackBase(nextTrackId(), 0, QString()), gifMedia_(gifMedia)
{
    if (gifMedia && trackModel)
        apply(trackModel->gifTrackKind(gifMedia));
}

MediaTrack::~MediaTrack() = default;

void MediaTrack::apply(const MediaTrackModel::Kind& kind)
{
    type_ = kind.type;
    hasVideo_ = kind.hasVideo;
    hasAudio_ = kind.hasAudio;
}

qint64 MediaTrack::mediaId() const
{
    return bound() && trackModel ? trackModel->mediaId(historyMedia_, gifMedia_) : 0;
}

bool MediaTrack::isDownloading() const
{
    return bound() && trackModel && trackModel->isDownloading(historyMedia_, gifMedia_);
}

bool MediaTrack::isUploading() const
{
    return bound() && trackModel && trackModel->isUploading(historyMedia_, gifMedia_);
}

bool MediaTrack::isDownloaded() const
{
    return bound() && trackModel && trackModel->isDownloaded(historyMedia_, gifMedia_);
}

bool MediaTrack::isUploadingFlag() const
{
    return bound() && trackModel && trackModel->isUploadingFlag(historyMedia_, gifMedia_);
}

bool MediaTrack::isPlayable() const
{
    if (!bound() || id() == 0)
        return false;
    // A chat item with a known length can be played whatever its kind. Tracks of the GIF service
    // are built with duration 0 and depend on isAnimation() alone.
    if (historyMedia_ && duration() > 0)
        return true;
    return isAnimation();
}

QByteArray MediaTrack::mediaData() const
{
    return bound() && trackModel ? trackModel->data(historyMedia_, gifMedia_) : QByteArray();
}

QString MediaTrack::mediaFilePath() const
{
    return bound() && trackModel ? trackModel->filePath(historyMedia_, gifMedia_) : QString();
}

void MediaTrack::cancelDownload()
{
    if (bound() && trackModel)
        trackModel->cancelDownload(historyMedia_, gifMedia_);
}

void MediaTrack::onStateChanging(qint32 oldState, qint32 newState)
{
    // State changes are reported for chat items only; a GIF service track passes nothing on.
    if (historyMedia_ && trackModel)
        trackModel->stateChanged(historyMedia_, oldState, newState);
}

void MediaTrack::repaint()
{
    if (bound() && trackModel)
        trackModel->repaint(historyMedia_, gifMedia_);
}

bool MediaTrack::isDocument() const
{
    return historyMedia_ && trackModel && trackModel->isDocument(historyMedia_);
}

void MediaTrack::detachMedia()
{
    // Both pointers are cleared before the owner is told, so an owner that calls back finds an
    // unbound track: mediaId() gives 0 and the model is not asked about the media that went away.
    historyMedia_ = nullptr;
    gifMedia_ = nullptr;
    if (owner_)
        owner_->onMediaDetached(this);
}

}  // namespace crv::mmedia
