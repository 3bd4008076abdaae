#include "base/model/filemedia.h"

#include "app/core/applog.h"
#include "base/context/context.h"
#include "config/datacache.h"
#include "filetasks/uploads.h"
#include "net/filesloader.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/messagemedia.h"

#include <QFileInfo>

namespace crv::base {

RVMedia::~RVMedia() = default;

QSharedPointer<tl::TLInputMedia> RVMedia::toInputMedia() const
{
    return {};
}

QSharedPointer<tl::TLMessageMedia> RVMedia::toMessageMedia() const
{
    return QSharedPointer<tl::TL_messageMediaEmpty>::create();
}

bool RVMedia::isMediaData() const
{
    return false;
}

RVMediaData::RVMediaData(RVModel* model) : RVModelObject(model) {}

RVMediaData::~RVMediaData() = default;

bool RVMediaData::isMediaData() const
{
    return true;
}

void RVMediaData::download(const QString&) {}

bool RVMediaData::isFailed() const
{
    return failed_;
}

bool RVMediaData::containsPhoto(qint64) const
{
    return false;
}

QByteArray RVMediaData::fileData()
{
    return {};
}

bool RVMediaData::isUploading() const
{
    Context* owner = context();
    return owner && owner->isUploading(quint64(id_));
}

void RVMediaData::cancelUpload()
{
    if (Context* owner = context())
        owner->cancelUpload(quint64(id_));
    model()->deleteMediaMessages(this);
}

void RVMediaData::retryUpload()
{
    if (failed_) {
        failed_ = false;
        model()->updateMessages(this, false);
    }
    if (Context* owner = context())
        owner->uploadsManager()->retryUpload(quint64(id_));
}

RVFileMedia::RVFileMedia(RVModel* model) : RVMediaData(model) {}

RVFileMedia::~RVFileMedia()
{
    releaseLoader();
}

void RVFileMedia::download(const QString& path)
{
    if (loader_)
        return;
    Context* owner = context();
    DataCache* cache = owner ? owner->dataCache() : nullptr;
    setLoader(std::make_unique<net::FilesLoader>(organizationId(), id(), accessHash(), size(), path,
                                                 cache, net::FilesLoader::File));
    loader_->setCallbacks(
        [this] { onLoadProgress(); },
        [this](bool failed, const QString& error) { onLoadFinished(failed, error); });
    // The loader may finish, and be released, before start returns.
    loader_->start(false);
}

bool RVFileMedia::isDownloading() const
{
    return loader_ && loader_->status() == net::FilesLoader::Loading;
}

void RVFileMedia::cancelDownload()
{
    if (isDownloading())
        loader_->stop();
}

bool RVFileMedia::isDownloaded() const
{
    Context* owner = context();
    if (!owner || !owner->dataCache())
        return false;
    const QString path = owner->dataCache()->location(quint64(id()));
    return !path.isEmpty() && QFileInfo::exists(path);
}

qint32 RVFileMedia::size() const
{
    return size_;
}

qint32 RVFileMedia::downloadedBytes() const
{
    return loader_ ? loader_->loadedBytes() : uploadedBytes();
}

QSharedPointer<AbstractPhoto> RVFileMedia::thumbnail() const
{
    return {};
}

void RVFileMedia::onLoaded() {}

void RVFileMedia::onLoadProgress()
{
    model()->updateMessages(this, false);
}

void RVFileMedia::onLoadFinished(bool failed, const QString& error)
{
    Context* owner = context();
    if (failed) {
        AppLog::instance()->msgv("filemedia", AppLog::Error, true, LogNormal,
                                 "file media download failed:", error);
        if (owner)
            owner->notifyFileMediaLoadFailed(this);
    } else if (loader_ && loader_->status() == net::FilesLoader::Done) {
        if (!loader_->path().isEmpty() && owner && owner->dataCache()) {
            owner->dataCache()->setLocation(quint64(id()), loader_->path());
            // Kept on disk at once, off this thread: after a crash the file
            // still counts as downloaded and is not fetched again under
            // another name.
            owner->dataCache()->saveInBackground();
        }
        onLoaded();
        if (owner)
            owner->notifyFileMediaLoaded(this);
    }
    setFailed(failed);
    // Inside the loader's own finished callback: it touches nothing of itself
    // afterwards.
    releaseLoader();
    model()->updateMessages(this, false);
}

void RVFileMedia::releaseLoader()
{
    if (!loader_)
        return;
    // Taken out first, so that the medium never sees a loader on its way out.
    std::unique_ptr<net::FilesLoader> loader = std::move(loader_);
    loader->cancel();
}

void RVFileMedia::setLoader(std::unique_ptr<net::FilesLoader> loader)
{
    loader_ = std::move(loader);
}

}  // namespace crv::base
