#pragma once

#include "mmedia/mediatrack.h"

#include <QByteArray>

namespace mmediatest {

// Every file downloaded and nothing uploading, a media id per item: the
// answers the player's tests share. A test says what its items are and hold.
class DownloadedModel : public crv::mmedia::MediaTrackModel {
public:
    Kind gifTrackKind(crv::base::RVMediaData*) override { return {}; }
    qint64 mediaId(crv::base::HistoryMedia* item, crv::base::RVMediaData*) override
    {
        return qint64(quintptr(item));
    }
    bool isDownloading(crv::base::HistoryMedia*, crv::base::RVMediaData*) override { return false; }
    bool isUploading(crv::base::HistoryMedia*, crv::base::RVMediaData*) override { return false; }
    bool isDownloaded(crv::base::HistoryMedia*, crv::base::RVMediaData*) override { return true; }
    bool isUploadingFlag(crv::base::HistoryMedia*, crv::base::RVMediaData*) override
    {
        return false;
    }
    void cancelDownload(crv::base::HistoryMedia*, crv::base::RVMediaData*) override {}
    void stateChanged(crv::base::HistoryMedia*, qint32, qint32) override {}
    void repaint(crv::base::HistoryMedia*, crv::base::RVMediaData*) override {}
    bool isDocument(crv::base::HistoryMedia*) override { return true; }
};

// One downloaded file stands for every chat item of a test: its bytes, and
// the kind of track it makes (an audio document by default).
class OneFileModel : public DownloadedModel {
public:
    QByteArray bytes;
    Kind kind{1, false, true};
    bool document = true;

    Kind chatTrackKind(crv::base::HistoryMedia*) override { return kind; }
    QByteArray data(crv::base::HistoryMedia*, crv::base::RVMediaData*) override { return bytes; }
    bool isDocument(crv::base::HistoryMedia*) override { return document; }
};

}  // namespace mmediatest
