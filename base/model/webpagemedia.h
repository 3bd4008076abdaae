#pragma once

#include "base/model/filemedia.h"

#include <QString>

namespace tl::opengraph {
class TLWebPage;
}

namespace crv::base {

class RVPhotoMedia;

// The link preview of a page: title, address, description and picture, or a
// placeholder while the server has none. Loading goes through the context's
// web pages manager.
class RVWebpageMedia : public RVMediaData {
public:
    enum State : qint32 { Empty = 0, Unavailable = 1, Pending = 2, Loaded = 3 };

    RVWebpageMedia(const tl::opengraph::TLWebPage& page, RVModel* model);
    // The picture is the model's.
    ~RVWebpageMedia() override;

    QSharedPointer<tl::TLInputMedia> toInputMedia() const override;
    // Placeholders never go out: a page without its information goes with its
    // address only.
    QSharedPointer<tl::TLMessageMedia> toMessageMedia() const override;
    // The path is not used: the manager is asked for the page's id.
    void download(const QString& path) override;
    bool isDownloading() const override;
    void cancelDownload() override;
    bool isDownloaded() const override;
    qint32 size() const override;
    qint32 downloadedBytes() const override;

    // Every text and the picture are rewritten together.
    void update(const tl::opengraph::TLWebPage& page);

    State state() const { return state_; }
    QString title() const { return title_; }
    RVPhotoMedia* photo() const { return photo_; }
    bool hasPhoto() const { return photo_ != nullptr; }
    QString url() const { return url_; }
    QString description() const { return description_; }

private:
    State state_ = Empty;
    QString title_;
    RVPhotoMedia* photo_ = nullptr;
    QString url_;
    QString description_;
};

}  // namespace crv::base
