#include "base/model/giphymedia.h"

#include "base/model/photo.h"
#include "base/model/tltext.h"
#include "net/filesloader.h"
#include "net/httploadmanager.h"
#include "tl/schema/gif/gif.h"
#include "tl/schema/root/giphy.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/photos.h"

#include <QHash>
#include <QUrl>

#include <limits>

namespace crv::base {

GiphyBrowser::~GiphyBrowser() = default;

GiphyTimings& giphyTimings()
{
    static GiphyTimings timings;
    return timings;
}

RVGiphyMedia::RVGiphyMedia(const QSharedPointer<tl::gif::TLFoundGif>& gif, bool isSticker,
                           GiphyBrowser* browser, RVModel* model)
    : RVFileMedia(model), browser_(browser), sticker_(isSticker), chosenSize_(1)
{
    if (gif) {
        giphyId_ = fromTLstring(gif->id);
        foundSizes_ = gif->sizes;
    }
    // The search result's sizes become resource sizes without a stored file.
    for (const QSharedPointer<tl::gif::TLFoundGifSize>& found : foundSizes_) {
        if (!found)
            continue;
        resourceSizes_.append(QSharedPointer<tl::TL_giphyResourceSize>::create(
            found->type, found->url, found->gifUrl,
            QSharedPointer<tl::TL_fileLocation>::create(tl::core::TLlong(0), tl::core::TLint(0),
                                                        tl::core::TLlong(0)),
            tl::core::TLlong(0), found->width, found->height));
    }
    setId(mediaIdOf(giphyId_));
    buildResources();
}

RVGiphyMedia::RVGiphyMedia(const tl::TL_messageMediaGiphy& media, RVModel* model)
    : RVFileMedia(model)
{
    update(media);
}

RVGiphyMedia::RVGiphyMedia(const RVGiphyMedia& other, GiphyBrowser* browser, RVModel* model)
    : RVFileMedia(model),
      browser_(browser),
      giphyId_(other.giphyId_),
      sticker_(other.sticker_),
      resourceSizes_(other.resourceSizes_),
      chosenSize_(1)
{
    setId(mediaIdOf(giphyId_));
    buildResources();
}

RVGiphyMedia::~RVGiphyMedia()
{
    *self_ = nullptr;
    cancelDownload();
    releaseLoader();
}

QSharedPointer<tl::TLInputMedia> RVGiphyMedia::toInputMedia() const
{
    if (giphyId_.isEmpty())
        return {};
    return QSharedPointer<tl::TL_inputMediaGiphy>::create(tl::core::TLstring(giphyId_),
                                                          tl::core::TLBool(sticker_));
}

QSharedPointer<tl::TLMessageMedia> RVGiphyMedia::toMessageMedia() const
{
    if (resourceSizes_.isEmpty())
        return QSharedPointer<tl::TL_messageMediaEmpty>::create();
    return QSharedPointer<tl::TL_messageMediaGiphy>::create(
        tl::core::TLstring(giphyId_), tl::core::TLBool(sticker_), resourceSizes_);
}

QSharedPointer<AbstractPhoto> RVGiphyMedia::thumbnail() const
{
    return thumbnail_;
}

void RVGiphyMedia::update(const tl::TL_messageMediaGiphy& media)
{
    const QString giphyId = fromTLstring(media.id);
    if (giphyId != giphyId_)
        setGiphyId(giphyId);
    sticker_ = media.isSticker.value;
    resourceSizes_ = media.sizes;
    buildResources();
}

void RVGiphyMedia::setGiphyId(const QString& giphyId)
{
    giphyId_ = giphyId;
    setId(mediaIdOf(giphyId_));
}

void RVGiphyMedia::buildResources()
{
    bool lowerSeen = false;
    for (const QSharedPointer<tl::TLGiphyResourceSize>& size : resourceSizes_) {
        if (!size)
            continue;
        const QString type = fromTLstring(size->type);
        if (!type.isEmpty() && type.at(0).isLower()) {
            setResource(size);
            lowerSeen = true;
        }
    }
    if (lowerSeen)
        return;
    for (const QSharedPointer<tl::TLGiphyResourceSize>& size : resourceSizes_) {
        if (!size)
            continue;
        const QString type = fromTLstring(size->type);
        if (!type.isEmpty() && type.at(0).isUpper())
            setResource(size);
    }
}

void RVGiphyMedia::setResource(const QSharedPointer<tl::TLGiphyResourceSize>& size)
{
    if (!size)
        return;
    auto resource = std::make_unique<Resource>();
    resource->type = fromTLstring(size->type);
    resource->sizeKind = sizeKindOf(resource->type);
    if (resource->sizeKind < 0)
        return;
    resource->url = fromTLstring(size->url);
    resource->gifUrl = fromTLstring(size->gifUrl);
    resource->width = size->width.value;
    resource->height = size->height.value;
    // The loaders count in 32 bits: a size no such count holds is unknown.
    const qint64 fileSize = qint64(size->fileSize.value);
    resource->fileSize =
        fileSize > 0 && fileSize <= std::numeric_limits<qint32>::max() ? fileSize : 0;
    if (const tl::TL_fileLocation* file = size->file ? size->file->asFileLocation() : nullptr) {
        resource->fileId = qint64(file->fileId.value);
        resource->accessHash = qint64(file->accessHash.value);
    }

    // An equal variant keeps the bytes already loaded, whatever its query.
    std::unique_ptr<Resource>& slot = resources_[size_t(resource->sizeKind)];
    if (slot && !slot->data.isEmpty()) {
        const QString oldPath = QUrl(ruleUrl(*slot)).path(QUrl::FullyDecoded);
        const QString newPath = QUrl(ruleUrl(*resource)).path(QUrl::FullyDecoded);
        if (oldPath == newPath && slot->width == resource->width &&
            slot->height == resource->height)
            resource->data = slot->data;
    }
    slot = std::move(resource);
}

RVGiphyMedia::Resource* RVGiphyMedia::currentResource() const
{
    return resource(chosenSize_);
}

RVGiphyMedia::Resource* RVGiphyMedia::resource(qint32 sizeKind) const
{
    if (sizeKind < 0 || sizeKind > 2)
        return nullptr;
    return resources_[size_t(sizeKind)].get();
}

QString RVGiphyMedia::ruleUrl(const Resource& resource) const
{
    return sticker_ ? resource.gifUrl : resource.url;
}

qint32 RVGiphyMedia::sizeKindOf(const QString& type)
{
    if (type == QLatin1String("s") || type == QLatin1String("S"))
        return 0;
    if (type == QLatin1String("m") || type == QLatin1String("M"))
        return 1;
    if (type == QLatin1String("x") || type == QLatin1String("X"))
        return 2;
    return -1;
}

QString RVGiphyMedia::sizeLetter(qint32 sizeKind)
{
    switch (sizeKind) {
        case 0:
            return QStringLiteral("s");
        case 1:
            return QStringLiteral("m");
        case 2:
            return QStringLiteral("x");
        default:
            return {};
    }
}

qint64 RVGiphyMedia::mediaIdOf(const QString& giphyId)
{
    if (giphyId.isEmpty())
        return 0;
    const quint64 high = quint64(qHash(giphyId, size_t(0)));
    const quint64 low = quint64(qHash(giphyId, size_t(0x12ABCDEF)));
    return qint64((high << 32) | low);
}

}  // namespace crv::base
