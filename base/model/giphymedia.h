#pragma once

#include "base/model/filemedia.h"
#include "tl/core/containers.h"

#include <QByteArray>
#include <QList>
#include <QSharedPointer>
#include <QString>

#include <array>
#include <memory>

namespace tl {
class TLGiphyResourceSize;
class TL_messageMediaGiphy;
}  // namespace tl
namespace tl::gif {
class TLFoundGif;
class TLFoundGifSize;
}  // namespace tl::gif

namespace crv::net {
class HttpLoader;
}

namespace crv::base {

// The GIF picker a picker GIF is shown in: it repaints the GIF's tile.
class GiphyBrowser {
public:
    virtual ~GiphyBrowser();

    // Merged by the picker into one repaint.
    virtual void updateItem(quint64 id) = 0;
};

// The inactivity limits of a GIF's web download, in milliseconds; tests may
// shrink them.
struct GiphyTimings {
    qint32 pickerHttp = 8000;
    qint32 messageHttp = 5000;
};

GiphyTimings& giphyTimings();

// An animated GIF or sticker of the service's GIF search, in up to three size
// variants ("s", "m", "x"), each reachable through two web addresses and, for
// the GIF of a message, a file of the service. A message GIF lives in the
// model; a picker GIF belongs to its picker.
//
// Loading tries one source after the other: the organisation's GIF store,
// the web, the service's storage (a picker GIF: four web addresses). A failed
// step sets the failed flag and repaints; the next download() call moves on
// to the next step.
class RVGiphyMedia : public RVFileMedia {
public:
    // One size variant.
    struct Resource {
        qint32 sizeKind = -1;  // 0 small, 1 medium, 2 large
        QString type;
        QString url;
        QString gifUrl;
        qint32 width = 0;
        qint32 height = 0;
        qint64 fileSize = 0;
        qint64 fileId = 0;
        qint64 accessHash = 0;
        // Empty until loaded.
        QByteArray data;
    };

    // One queued source.
    struct GiphyLoadAction {
        enum Kind : qint32 { FromCache = 0, FromServer = 1, FromHttpUrl = 2 };

        qint32 kind = FromCache;
        qint32 sizeIndex = 0;
        QString url;
        RVGiphyMedia* media = nullptr;
    };

    using ResourceSizes = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLGiphyResourceSize>>;

    // A search result for the picker.
    RVGiphyMedia(const QSharedPointer<tl::gif::TLFoundGif>& gif, bool isSticker,
                 GiphyBrowser* browser, RVModel* model);
    // The GIF of a history message.
    RVGiphyMedia(const tl::TL_messageMediaGiphy& media, RVModel* model);
    // A message GIF copied for the picker; bytes, thumbnail and loads stay.
    RVGiphyMedia(const RVGiphyMedia& other, GiphyBrowser* browser, RVModel* model);
    ~RVGiphyMedia() override;

    // Null without a GIF id.
    QSharedPointer<tl::TLInputMedia> toInputMedia() const override;
    // The empty medium without sizes.
    QSharedPointer<tl::TLMessageMedia> toMessageMedia() const override;
    // Moves on to the next source, or starts the chain when none was queued
    // and the last one did not fail. The path is not used.
    void download(const QString& path) override;
    bool isDownloading() const override;
    void cancelDownload() override;
    // The chosen size's bytes are here and the failed flag is clear.
    bool isDownloaded() const override;
    qint32 size() const override;
    qint32 downloadedBytes() const override;
    // The chosen size's bytes, fetched once from the step that brought them.
    QByteArray fileData() override;
    // The first frame of the loaded GIF.
    QSharedPointer<AbstractPhoto> thumbnail() const override;
    // Makes the thumbnail from the loaded bytes; failed when there is none.
    void onLoaded() override;

    void update(const tl::TL_messageMediaGiphy& media);
    // Fills the size slots from the resource sizes: the lower-case types, or
    // the upper-case ones when there is no lower-case type.
    void buildResources();
    void setResource(const QSharedPointer<tl::TLGiphyResourceSize>& size);
    // The chosen size's resource; null when it has none.
    Resource* currentResource() const;
    Resource* resource(qint32 sizeKind) const;

    QString giphyId() const { return giphyId_; }
    bool isSticker() const { return sticker_; }
    qint32 chosenSize() const { return chosenSize_; }
    qint32 currentAction() const { return currentAction_; }
    qsizetype queuedActions() const { return queue_.size(); }
    GiphyBrowser* browser() const { return browser_; }

    void runLoadAction(const GiphyLoadAction& action);
    void actionLoadFromCache(const GiphyLoadAction& action);
    void actionLoadFromServer(const GiphyLoadAction& action);
    void actionLoadFromHttpUrl(const GiphyLoadAction& action);
    // The picker's tile, or the messages showing the GIF.
    void repaint();
    // Lets go of the bytes, the thumbnail and the queue; the failed flag
    // stays.
    void unload();

    // 0, 1, 2 for "s"/"S", "m"/"M", "x"/"X"; -1 for any other type.
    static qint32 sizeKindOf(const QString& type);
    static QString sizeLetter(qint32 sizeKind);
    // Equal GIF ids give equal media ids; 0 for an empty id.
    static qint64 mediaIdOf(const QString& giphyId);

private:
    void setGiphyId(const QString& giphyId);
    // The address of the sticker rule: the GIF address of a sticker, else
    // the other one.
    QString ruleUrl(const Resource& resource) const;
    // A step of a size without a resource fails at once.
    Resource* stepResource(const GiphyLoadAction& action);
    // The file loader of a store or service step; false (the step failed)
    // without a resource.
    bool makeGifLoader(const GiphyLoadAction& action, bool fromStore);
    void failStep();
    void onCacheLoadFinished();
    void onServerLoadFinished(bool failed, const QString& error);
    void onHttpLoadFinished(const net::HttpLoader* loader);

    GiphyBrowser* browser_ = nullptr;
    QString giphyId_;
    bool sticker_ = false;
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::gif::TLFoundGifSize>> foundSizes_;
    ResourceSizes resourceSizes_;
    qint32 chosenSize_ = 2;
    std::array<std::unique_ptr<Resource>, 3> resources_;
    QList<GiphyLoadAction> queue_;
    qint32 currentAction_ = -1;
    QSharedPointer<net::HttpLoader> httpLoader_;
    // Cancelled ones, kept until the GIF goes.
    QList<QSharedPointer<net::HttpLoader>> retiredHttpLoaders_;
    QSharedPointer<AbstractPhoto> thumbnail_;
    // What the web loaders' callbacks reach; cleared when the GIF goes, as a
    // loader may outlive it in the download queue.
    std::shared_ptr<RVGiphyMedia*> self_ = std::make_shared<RVGiphyMedia*>(this);
};

}  // namespace crv::base
