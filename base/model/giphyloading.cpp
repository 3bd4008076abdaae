// The loading chain of a GIF: its queue of sources, the three kinds of step,
// the bytes and the thumbnail made from them.

#include "app/core/applog.h"
#include "base/context/context.h"
#include "base/model/giphymedia.h"
#include "base/model/photo.h"
#include "config/datacache.h"
#include "mmedia/player.h"
#include "net/filesloader.h"
#include "net/httploadmanager.h"

#include <QPixmap>

#include <memory>

namespace crv::base {

namespace {

void logError(const QString& text)
{
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal, text);
}

}  // namespace

void RVGiphyMedia::download(const QString&)
{
    if (!queue_.isEmpty()) {
        // The first step is the one that ran last.
        queue_.removeFirst();
        if (!queue_.isEmpty())
            runLoadAction(GiphyLoadAction(queue_.first()));
        return;
    }
    // Every source has been tried.
    if (failed())
        return;

    auto step = [this](qint32 kind, qint32 sizeIndex, const QString& url) {
        queue_.append(GiphyLoadAction{kind, sizeIndex, url, this});
    };
    auto urlOf = [this](qint32 sizeIndex, bool gif) {
        const Resource* resource = this->resource(sizeIndex);
        if (!resource)
            return QString();
        return gif ? resource->gifUrl : resource->url;
    };
    if (browser_) {
        const bool smaller = chosenSize_ == 0 || chosenSize_ == 1;
        if (smaller)
            step(GiphyLoadAction::FromHttpUrl, chosenSize_, urlOf(chosenSize_, false));
        step(GiphyLoadAction::FromHttpUrl, 2, urlOf(2, false));
        if (smaller)
            step(GiphyLoadAction::FromHttpUrl, chosenSize_, urlOf(chosenSize_, true));
        step(GiphyLoadAction::FromHttpUrl, 2, urlOf(2, true));
    } else {
        const QString url = urlOf(chosenSize_, sticker_);
        step(GiphyLoadAction::FromCache, chosenSize_, QString());
        step(GiphyLoadAction::FromHttpUrl, chosenSize_, url);
        step(GiphyLoadAction::FromServer, chosenSize_, url);
    }
    runLoadAction(GiphyLoadAction(queue_.first()));
}

bool RVGiphyMedia::isDownloading() const
{
    switch (currentAction_) {
        case GiphyLoadAction::FromCache:
        case GiphyLoadAction::FromServer:
            return RVFileMedia::isDownloading();
        case GiphyLoadAction::FromHttpUrl:
            return httpLoader_ && httpLoader_->isLoading();
        default:
            return false;
    }
}

void RVGiphyMedia::cancelDownload()
{
    switch (currentAction_) {
        case GiphyLoadAction::FromCache:
        case GiphyLoadAction::FromServer:
            RVFileMedia::cancelDownload();
            break;
        case GiphyLoadAction::FromHttpUrl:
            if (httpLoader_) {
                httpLoader_->abort();
                httpLoader_.reset();
            }
            break;
        default:
            break;
    }
}

bool RVGiphyMedia::isDownloaded() const
{
    if (failed())
        return false;
    const Resource* resource = currentResource();
    return resource && !resource->data.isEmpty();
}

qint32 RVGiphyMedia::size() const
{
    switch (currentAction_) {
        case GiphyLoadAction::FromHttpUrl:
            return httpLoader_ ? httpLoader_->bytesTotal() : 0;
        case GiphyLoadAction::FromServer: {
            const Resource* resource = currentResource();
            return resource ? qint32(resource->fileSize) : 0;
        }
        case GiphyLoadAction::FromCache:
            return RVFileMedia::size();
        default:
            return 0;
    }
}

qint32 RVGiphyMedia::downloadedBytes() const
{
    switch (currentAction_) {
        case GiphyLoadAction::FromCache:
        case GiphyLoadAction::FromServer:
            return RVFileMedia::downloadedBytes();
        case GiphyLoadAction::FromHttpUrl:
            return httpLoader_ ? httpLoader_->bytesReceived() : 0;
        default:
            return 0;
    }
}

QByteArray RVGiphyMedia::fileData()
{
    Resource* resource = currentResource();
    if (!resource)
        return {};
    if (resource->data.isEmpty()) {
        if (currentAction_ == GiphyLoadAction::FromCache ||
            currentAction_ == GiphyLoadAction::FromServer) {
            Context* owner = context();
            if (owner && owner->dataCache())
                resource->data = owner->dataCache()->readGiphy(quint64(id()));
            // A store that could not keep them: the bytes the loader holds.
            if (resource->data.isEmpty() && loader() &&
                loader()->status() == net::FilesLoader::Done)
                resource->data = loader()->data();
        } else if (currentAction_ == GiphyLoadAction::FromHttpUrl && httpLoader_) {
            resource->data = httpLoader_->data();
        }
    }
    return resource->data;
}

void RVGiphyMedia::onLoaded()
{
    const QByteArray data = fileData();
    if (!data.isEmpty()) {
        const mmedia::VideoAttributes attributes = mmedia::Player::getVideoAttributes(data);
        if (attributes.width != 0 && attributes.height != 0 && !attributes.preview.isNull()) {
            thumbnail_ = QSharedPointer<PhotoLocal>::create(organizationId(),
                                                            QPixmap::fromImage(attributes.preview));
            repaint();
            return;
        }
        if (Resource* resource = currentResource()) {
            AppLog::instance()->msgv(
                nullptr, AppLog::Warn, true, LogNormal,
                "RVGiphyMedia::onLoaded() getting gif video attributes is failed ( url:",
                ruleUrl(*resource), ")");
            // Kept, they would stand for every later source of this size.
            resource->data.clear();
        }
    } else {
        logError(QStringLiteral("RVGiphyMedia::onLoaded() giphyData is null"));
    }
    setFailed(true);
    repaint();
}

void RVGiphyMedia::runLoadAction(const GiphyLoadAction& action)
{
    currentAction_ = action.kind;
    chosenSize_ = action.sizeIndex;
    setFailed(false);
    repaint();
    switch (action.kind) {
        case GiphyLoadAction::FromCache:
            actionLoadFromCache(action);
            break;
        case GiphyLoadAction::FromServer:
            actionLoadFromServer(action);
            break;
        case GiphyLoadAction::FromHttpUrl:
            actionLoadFromHttpUrl(action);
            break;
        default:
            break;
    }
}

RVGiphyMedia::Resource* RVGiphyMedia::stepResource(const GiphyLoadAction& action)
{
    Resource* resource = this->resource(action.sizeIndex);
    if (!resource)
        failStep();
    return resource;
}

void RVGiphyMedia::failStep()
{
    setFailed(true);
    repaint();
}

bool RVGiphyMedia::makeGifLoader(const GiphyLoadAction& action, bool fromStore)
{
    const Resource* resource = stepResource(action);
    if (!resource)
        return false;
    setAccessHash(resource->accessHash);
    Context* owner = context();
    // The store keeps a GIF under its media id; the service under its file.
    setLoader(std::make_unique<net::FilesLoader>(
        organizationId(), fromStore ? id() : resource->fileId, accessHash(),
        fromStore ? 0 : qint32(resource->fileSize), QString(), owner ? owner->dataCache() : nullptr,
        net::FilesLoader::Gif));
    return true;
}

void RVGiphyMedia::actionLoadFromCache(const GiphyLoadAction& action)
{
    if (!makeGifLoader(action, true))
        return;
    loader()->setCallbacks([this] { onLoadProgress(); },
                           [this](bool, const QString&) { onCacheLoadFinished(); });
    // Only the GIF store is looked into; it ends before start returns.
    loader()->start(true);
}

void RVGiphyMedia::onCacheLoadFinished()
{
    setFailed(!loader() || loader()->status() != net::FilesLoader::Done);
    if (failed())
        repaint();
    else
        onLoaded();
    releaseLoader();
}

void RVGiphyMedia::actionLoadFromServer(const GiphyLoadAction& action)
{
    if (!makeGifLoader(action, false))
        return;
    // The bytes land in the GIF store under the media id.
    loader()->setCacheKey(id());
    loader()->setCallbacks(
        [this] { onLoadProgress(); },
        [this](bool failed, const QString& error) { onServerLoadFinished(failed, error); });
    loader()->start(false);
}

void RVGiphyMedia::onServerLoadFinished(bool failed, const QString& error)
{
    const bool done = !failed && loader() && loader()->status() == net::FilesLoader::Done;
    onLoadFinished(failed, error);
    // The transfer's outcome clears the flag; bytes that did not decode still
    // fail the step.
    if (done && !isDownloaded())
        failStep();
}

void RVGiphyMedia::actionLoadFromHttpUrl(const GiphyLoadAction& action)
{
    if (action.url.isEmpty()) {
        logError(QStringLiteral("RVGiphyMedia::actionLoadFromHttpUrl() url is empty"));
        failStep();
        return;
    }
    if (httpLoader_) {
        httpLoader_->abort();
        retiredHttpLoaders_.append(httpLoader_);
        httpLoader_.reset();
    }
    // Names the loader its finished report belongs to.
    auto issued = std::make_shared<const net::HttpLoader*>(nullptr);
    const std::shared_ptr<RVGiphyMedia*> self = self_;
    httpLoader_ = net::HttpLoadManager::instance()->load(
        action.url,
        [self] {
            if (*self)
                (*self)->repaint();
        },
        [self, issued] {
            if (*self)
                (*self)->onHttpLoadFinished(*issued);
        },
        browser_ ? giphyTimings().pickerHttp : giphyTimings().messageHttp);
    *issued = httpLoader_.data();
}

void RVGiphyMedia::onHttpLoadFinished(const net::HttpLoader* loader)
{
    // A loader that is no longer the running step's leaves everything alone.
    if (!httpLoader_ || httpLoader_.data() != loader ||
        currentAction_ != GiphyLoadAction::FromHttpUrl)
        return;
    if (httpLoader_->state() == net::HttpLoader::Done) {
        if (!browser_) {
            const QByteArray data = fileData();
            Context* owner = context();
            if (!data.isEmpty() && owner && owner->dataCache())
                owner->dataCache()->putGiphy(quint64(id()), data);
        }
        onLoaded();
        return;
    }
    setFailed(httpLoader_->state() == net::HttpLoader::Failed);
    if (failed()) {
        AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal,
                                 "giphy url download failed:", httpLoader_->url(),
                                 ", error:", httpLoader_->errorText());
    }
    repaint();
}

void RVGiphyMedia::repaint()
{
    if (browser_)
        browser_->updateItem(quint64(id()));
    else
        model()->updateMessages(this, false);
}

void RVGiphyMedia::unload()
{
    cancelDownload();
    releaseLoader();
    if (Resource* resource = currentResource())
        resource->data.clear();
    thumbnail_.reset();
    queue_.clear();
}

}  // namespace crv::base
