#pragma once

#include "base/model/rvmodel.h"

#include <QByteArray>
#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace tl {
class TLInputMedia;
class TLMessageMedia;
}  // namespace tl

namespace crv {
class AbstractPhoto;
namespace net {
class FilesLoader;
}
}  // namespace crv

namespace crv::base {

// What a message can carry, as the protocol objects that a request sends or
// that a locally built message holds.
class RVMedia {
public:
    virtual ~RVMedia();

    // Null here.
    virtual QSharedPointer<tl::TLInputMedia> toInputMedia() const;
    // The empty medium here.
    virtual QSharedPointer<tl::TLMessageMedia> toMessageMedia() const;
    virtual bool isMediaData() const;
};

// A medium known to the server: its identity, caption or MIME type, and the
// state of its upload. The model owns every one.
class RVMediaData : public RVModelObject, public RVMedia {
public:
    explicit RVMediaData(RVModel* model);
    ~RVMediaData() override;

    RVMediaData(const RVMediaData&) = delete;
    RVMediaData& operator=(const RVMediaData&) = delete;

    bool isMediaData() const override;
    // Nothing here.
    virtual void download(const QString& path);
    virtual bool isDownloading() const = 0;
    virtual void cancelDownload() = 0;
    virtual bool isDownloaded() const = 0;
    virtual bool isFailed() const;
    virtual qint32 size() const = 0;
    virtual qint32 downloadedBytes() const = 0;
    // Whether one of the medium's pictures is the file of this id.
    virtual bool containsPhoto(qint64 fileId) const;
    // The medium's bytes from the media cache; empty here.
    virtual QByteArray fileData();

    qint64 id() const { return id_; }
    void setId(qint64 id) { id_ = id; }
    qint64 accessHash() const { return accessHash_; }
    void setAccessHash(qint64 accessHash) { accessHash_ = accessHash; }
    qint32 date() const { return date_; }
    void setDate(qint32 date) { date_ = date; }
    QString caption() const { return caption_; }
    void setCaption(const QString& caption) { caption_ = caption; }
    QString mimeType() const { return mimeType_; }
    void setMimeType(const QString& mimeType) { mimeType_ = mimeType; }
    qint32 uploadedBytes() const { return uploadedBytes_; }
    void setUploadedBytes(qint32 bytes) { uploadedBytes_ = bytes; }
    bool failed() const { return failed_; }
    void setFailed(bool failed) { failed_ = failed; }
    // Set when the medium's preview gave up loading, so that its messages
    // show it as loaded.
    bool loaded() const { return loaded_; }
    void setLoaded(bool loaded) { loaded_ = loaded; }

    // Whether the context's uploads hold one of this id.
    bool isUploading() const;
    // Drops the upload of this id, then every message carrying the medium is
    // marked deleted.
    void cancelUpload();
    // A failed medium is cleared and its messages refreshed; the upload of
    // this id is asked to retry in any case.
    void retryUpload();

private:
    qint64 id_ = 0;
    qint64 accessHash_ = 0;
    qint32 date_ = 0;
    QString caption_;
    QString mimeType_;
    qint32 uploadedBytes_ = 0;
    bool failed_ = false;
    bool loaded_ = false;
};

// A medium backed by one server file, downloaded in parts into the media
// cache or to a chosen path. At most one download runs at a time; its
// finished callback may come before download() returns.
class RVFileMedia : public RVMediaData {
public:
    explicit RVFileMedia(RVModel* model);
    // Stops a running download, removing its partial file.
    ~RVFileMedia() override;

    // Ignored while a download runs. An empty path keeps the bytes in memory.
    void download(const QString& path) override;
    bool isDownloading() const override;
    // The download reports its end at once: no failure, no partial file.
    void cancelDownload() override;
    // A file exists at the location recorded for the id.
    bool isDownloaded() const override;
    qint32 size() const override;
    // The running download's bytes, otherwise the uploaded ones.
    qint32 downloadedBytes() const override;
    // Null here.
    virtual QSharedPointer<AbstractPhoto> thumbnail() const;
    // After a successful download, before the context is told; nothing here.
    virtual void onLoaded();

    qint32 dcId() const { return dcId_; }
    void setDcId(qint32 dcId) { dcId_ = dcId; }
    // A declared size below 0 says as little as 0: unknown.
    void setSize(qint32 size) { size_ = size > 0 ? size : 0; }

    // The loader's two callbacks.
    void onLoadProgress();
    void onLoadFinished(bool failed, const QString& error);
    // Stops and deletes the loader, if any.
    void releaseLoader();

protected:
    // Makes `loader` the medium's loader; its callbacks are the caller's.
    void setLoader(std::unique_ptr<net::FilesLoader> loader);
    net::FilesLoader* loader() const { return loader_.get(); }

private:
    std::unique_ptr<net::FilesLoader> loader_;
    qint32 dcId_ = 0;
    qint32 size_ = 0;
};

}  // namespace crv::base
