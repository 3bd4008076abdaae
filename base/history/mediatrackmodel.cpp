/*
 * Answers the player's questions about a track that is backed either by a chat item or by a GIF
 * given without one. Most answers go through mediaOf(), where the item takes precedence;
 * chatTrackKind() and gifTrackKind() work out what to play from the declared type and the content.
 * Notices travel the other way, from the track through the item's message to its history. The
 * model holds no state, so one shared instance serves all tracks.
 */
#include "base/history/mediatrackmodel.h"

#include "app/core/applog.h"
#include "app/core/mimetypes.h"
#include "base/context/context.h"
#include "base/history/history.h"
#include "base/history/historymedia.h"
#include "base/history/historymessage.h"
#include "base/model/documentmedia.h"
#include "base/model/giphymedia.h"
#include "config/datacache.h"
#include "mmedia/player.h"

#include <QFileInfo>

namespace crv::base {

namespace {

template <typename... Args>
void logError(const Args&... args)
{
    AppLog::instance()->msgv("mediatrack", AppLog::Error, true, LogNormal, args...);
}

// The recorded file of a document when it exists; empty otherwise.
QString localFileOf(const RVDocumentMedia* document)
{
    // A null document is accepted, so callers can pass the result of a dynamic_cast unchecked.
    Context* owner = document ? document->context() : nullptr;
    if (!owner || !owner->dataCache())
        return QString();
    const QString path = owner->dataCache()->location(quint64(document->id()));
    // The recorded path can outlast the file, so the file is looked for as well.
    return !path.isEmpty() && QFileInfo::exists(path) ? path : QString();
}

// The item's media, or the GIF-service media.
RVMediaData* mediaOf(HistoryMedia* item, RVMediaData* gif)
{
    // An item without media gives null even when a gif was passed; the gif is no fallback for it.
    return item ? item->mediaData() : gif;
}

}  // namespace

// The early returns hand back a default Kind, so callers get a value even for an item that cannot
// be played.
mmedia::MediaTrackModel::Kind HistoryMediaTrackModel::chatTrackKind(HistoryMedia* item)
{
    Kind kind;
    if (!item) {
        logError("MediaTrack() historyMedia is null");
        return kind;
    }
    RVMediaData* media = item->mediaData();
    if (!media) {
        logError("MediaTrack() historyMedia data is null");
        return kind;
    }
    switch (item->type()) {
        case HistoryMedia::Document: {
            auto* document = dynamic_cast<RVDocumentMedia*>(media);
            if (!document)
                return kind;
            // This follows the document's own kind and not its mime type, so the branches below
            // leave it alone.
            kind.hasVideo = document->kind() == RVDocumentMedia::Video;
            const QString mime = document->mimeType();
            if (mime.startsWith(QLatin1String("video"), Qt::CaseInsensitive)) {
                // A file on disk is probed where it lies, not read whole.
                const QString path = localFileOf(document);
                const bool mp4 = mime.endsWith(QLatin1String("mp4"), Qt::CaseInsensitive);
                if (!path.isEmpty()) {
                    // Only mp4 is probed for being an animation, and a file found to be one is not
                    // probed for sound: hasAudio keeps its default.
                    if (mp4 && mmedia::Player::isAnimationFile(path)) {
                        kind.type = 3;
                    } else {
                        kind.type = 0;
                        kind.hasAudio = mmedia::Player::hasAudioFile(path);
                    }
                    break;
                }
                // With no file on disk the same decisions are made on the bytes. Both branches
                // must stay in step, or a document would play differently once it is cached.
                const QByteArray bytes = document->fileData();
                if (mp4 && mmedia::Player::isAnimationData(bytes)) {
                    kind.type = 3;
                } else {
                    kind.type = 0;
                    kind.hasAudio = mmedia::Player::hasAudioData(bytes);
                }
            } else if (mime.startsWith(QLatin1String("audio"), Qt::CaseInsensitive)) {
                kind.type = 1;
                kind.hasAudio = true;
            } else if (mime == QLatin1String("image/gif")) {
                // This type is matched exactly, while the video and audio prefixes ignore case. A
                // document of another mime type keeps the default type.
                kind.type = 2;
            }
            break;
        }
        case HistoryMedia::Audio:
            kind.type = 1;
            kind.hasAudio = true;
            break;
        case HistoryMedia::Giphy: {
            // The type is read from the content below, so nothing can be decided before the
            // download is complete.
            if (!media->isDownloaded()) {
                logError("MediaTrack() giphy historyMedia data is not loaded");
                break;
            }
            kind.hasVideo = true;
            const QString mime = mimeTypeName(media->fileData());
            if (mime == QLatin1String("image/gif"))
                kind.type = 2;
            else if (mime == QLatin1String("video/mp4") || mime == QLatin1String("video/quicktime"))
                kind.type = 3;
            break;
        }
        default:
            logError("MediaTrack() invalid type =", int(item->type()));
            break;
    }
    return kind;
}

mmedia::MediaTrackModel::Kind HistoryMediaTrackModel::gifTrackKind(RVMediaData* gif)
{
    Kind kind;
    if (!gif)
        return kind;
    kind.hasVideo = true;
    // Whatever is not recognised as an animation file counts as 2; no mime type is looked at,
    // unlike for chat items.
    kind.type = mmedia::Player::isAnimationData(gif->fileData()) ? 3 : 2;
    return kind;
}

qint64 HistoryMediaTrackModel::mediaId(HistoryMedia* item, RVMediaData* gif)
{
    RVMediaData* media = mediaOf(item, gif);
    // 0 stands for a track without media.
    return media ? media->id() : 0;
}

bool HistoryMediaTrackModel::isDownloading(HistoryMedia* item, RVMediaData* gif)
{
    RVMediaData* media = mediaOf(item, gif);
    return media && media->isDownloading();
}

bool HistoryMediaTrackModel::isUploading(HistoryMedia* item, RVMediaData*)
{
    // The gif is left out here: a track with no item is never uploading by this answer, whereas
    // isUploadingFlag() does ask the gif.
    RVMediaData* media = item ? item->mediaData() : nullptr;
    return media && media->isUploading();
}

bool HistoryMediaTrackModel::isDownloaded(HistoryMedia* item, RVMediaData* gif)
{
    RVMediaData* media = mediaOf(item, gif);
    return media && media->isDownloaded();
}

// The media keep no uploading flag of their own yet; the context's uploads
// answer for it.
bool HistoryMediaTrackModel::isUploadingFlag(HistoryMedia* item, RVMediaData* gif)
{
    RVMediaData* media = mediaOf(item, gif);
    return media && media->isUploading();
}

QByteArray HistoryMediaTrackModel::data(HistoryMedia* item, RVMediaData* gif)
{
    RVMediaData* media = mediaOf(item, gif);
    return media ? media->fileData() : QByteArray();
}

QString HistoryMediaTrackModel::filePath(HistoryMedia* item, RVMediaData*)
{
    if (!item || item->type() != HistoryMedia::Document)
        return QString();
    auto* document = dynamic_cast<RVDocumentMedia*>(item->mediaData());
    return localFileOf(document);
}

void HistoryMediaTrackModel::cancelDownload(HistoryMedia* item, RVMediaData* gif)
{
    if (RVMediaData* media = mediaOf(item, gif))
        media->cancelDownload();
}

void HistoryMediaTrackModel::stateChanged(HistoryMedia* item, qint32 oldState, qint32 newState)
{
    // Only some changes reach the history: any change to 2, and a change to 0 unless it comes from
    // 1. So 1 to 2 and 3 to 0 pass, while 1 to 0 and 0 to 1 are dropped.
    if (!item || !((newState == 0 && oldState != 1) || newState == 2))
        return;
    HistoryBaseMessage* message = item->message();
    if (message && message->history())
        message->history()->itemsChanged();
}

void HistoryMediaTrackModel::repaint(HistoryMedia* item, RVMediaData* gif)
{
    if (item) {
        HistoryBaseMessage* message = item->message();
        if (message && message->history())
            message->history()->itemResized(message, true);
        // An item settles the call even when its message has no history; the gif is then not
        // repainted.
        return;
    }
    if (auto* giphy = dynamic_cast<RVGiphyMedia*>(gif))
        giphy->repaint();
}

bool HistoryMediaTrackModel::isDocument(HistoryMedia* item)
{
    return item && item->type() == HistoryMedia::Document;
}

void installMediaTrackModel()
{
    // The static object lives until the program ends, so the pointer given to the library stays
    // valid, and a second call registers the same object again.
    static HistoryMediaTrackModel model;
    mmedia::setMediaTrackModel(&model);
}

}  // namespace crv::base
