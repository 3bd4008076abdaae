#pragma once

#include "mmedia/mediatrack.h"

namespace crv::base {

// The media model's side of the player's tracks: decides what a chat item or
// a GIF of the GIF service plays as, and forwards the tracks' questions and
// notices to the media and the history.
class HistoryMediaTrackModel : public mmedia::MediaTrackModel {
public:
    Kind chatTrackKind(HistoryMedia* item) override;
    Kind gifTrackKind(RVMediaData* gif) override;
    qint64 mediaId(HistoryMedia* item, RVMediaData* gif) override;
    bool isDownloading(HistoryMedia* item, RVMediaData* gif) override;
    bool isUploading(HistoryMedia* item, RVMediaData* gif) override;
    bool isDownloaded(HistoryMedia* item, RVMediaData* gif) override;
    bool isUploadingFlag(HistoryMedia* item, RVMediaData* gif) override;
    QByteArray data(HistoryMedia* item, RVMediaData* gif) override;
    // A document's cached file.
    QString filePath(HistoryMedia* item, RVMediaData* gif) override;
    void cancelDownload(HistoryMedia* item, RVMediaData* gif) override;
    void stateChanged(HistoryMedia* item, qint32 oldState, qint32 newState) override;
    void repaint(HistoryMedia* item, RVMediaData* gif) override;
    bool isDocument(HistoryMedia* item) override;
};

// Registers the one model with the media library (start-up, tests).
void installMediaTrackModel();

}  // namespace crv::base
