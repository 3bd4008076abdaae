#include "base/model/photo.h"

#include "app/core/applog.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "config/datacache.h"
#include "gui/core/images.h"
#include "net/filesloader.h"
#include "tl/schema/root/photos.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSaveFile>

#include <utility>

namespace crv {

namespace {

quint64 g_decodedBytes = 0;

// Four bytes a pixel, formed as a signed 32-bit product and then widened.
quint64 pixelBytes(qint32 width, qint32 height)
{
    return quint64(qint64(qint32(quint32(width) * quint32(height) * 4u)));
}

// The context of an organisation, which holds its media cache and hears of
// loaded photos; null when the organisation has none.
base::Context* contextOf(qint32 organizationId)
{
    return base::Context::find(organizationId);
}

void logError(const QString& text)
{
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal, text);
}

}  // namespace

PhotoLocation PhotoLocation::fromTL(const tl::TL_fileLocation& location)
{
    return PhotoLocation{location.organizationId.value, qint64(location.fileId.value),
                         qint64(location.accessHash.value)};
}

QString PhotoLocation::toString() const
{
    return QStringLiteral("%1:0x%2:0x%3")
        .arg(organizationId)
        .arg(quint64(fileId), 0, 16)
        .arg(quint64(accessHash), 0, 16);
}

AbstractPhoto::AbstractPhoto(const PhotoLocation& location, qint32 width, qint32 height,
                             const QByteArray& bytes)
    : location_(location), width_(width), height_(height), bytes_(bytes)
{
}

AbstractPhoto::~AbstractPhoto()
{
    dropPixels();
}

quint32 AbstractPhoto::totalBytes() const
{
    return quint32(bytes_.size());
}

void AbstractPhoto::setLoadedCallback(std::function<void(quint64)>) {}

bool AbstractPhoto::ensureLoaded()
{
    if (error_)
        return false;
    if (isLoaded())
        return true;
    return load(false, QString());
}

const QPixmap& AbstractPhoto::pixmap(qint32 width, qint32 height, quint16 options, qreal ratio)
{
    if (width == 0)
        width = width_;
    if (height == 0)
        height = height_;
    if (ratio <= 0.0)
        ratio = 1.0;
    const quint64 key = (quint64(options) & 0xFFFF) << 48 | (quint64(width) & 0xFFFFFF) << 24 |
                        (quint64(height) & 0xFFFFFF);
    if (lastServed_ && lastKey_ == key && lastServed_->ratio == ratio)
        return lastServed_->pixmap;
    const auto found = scaledCache_.constFind(key);
    if (found != scaledCache_.constEnd() && found->counted && found->ratio == ratio) {
        lastServed_ = &*found;
        lastKey_ = key;
        return found->pixmap;
    }
    // The same pixels for another ratio differ in their corners: made anew.
    if (found != scaledCache_.constEnd() && found->counted)
        uncountPixels(found->width, found->height);

    QPixmap built = build(width, height, options, ratio);
    const bool counted = !built.isNull() && width && height;
    lastServed_ = nullptr;
    const auto entry =
        scaledCache_.insert(key, CacheEntry{std::move(built), width, height, ratio, counted});
    if (counted) {
        countPixels(width, height);
        lastServed_ = &*entry;
        lastKey_ = key;
    }
    return entry->pixmap;
}

const QPixmap& AbstractPhoto::circlePixmap(qint32 size, qreal ratio)
{
    if (size == 0)
        size = qMin(width_, height_);
    return pixmap(size, size, Circle, ratio);
}

const QPixmap& AbstractPhoto::roundedPixmap(qint32 width, qint32 height, unsigned cornerKind,
                                            unsigned exactSize, qreal ratio)
{
    return pixmap(width, height, quint16(1 + cornerKind + 16 * exactSize), ratio);
}

QPixmap AbstractPhoto::build(qint32 width, qint32 height, quint16 options, qreal ratio)
{
    if (width <= 0 || height <= 0)
        return QPixmap();
    const Qt::AspectRatioMode mode =
        (options & ExactSize) ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio;
    QPixmap source;
    if (decode()) {
        source = decoded_;
        if (width != width_ || height != height_) {
            if (width == height && width_ != height_) {
                const qint32 side = qMin(width_, height_);
                source = source.copy((width_ - side) / 2, (height_ - side) / 2, side, side);
            }
            source = source.scaled(width, height, mode, Qt::SmoothTransformation);
        }
    } else {
        // White at the size the picture would get: the stored size comes
        // from the server, and a pixmap of it may not fit into memory.
        QSize size(width_, height_);
        if (width != width_ || height != height_) {
            if (width == height && width_ != height_)
                size = QSize(qMin(width_, height_), qMin(width_, height_));
            // As a scaled pixmap: at least a pixel each way.
            size = size.scaled(width, height, mode).expandedTo(QSize(1, 1));
        }
        if (!size.isEmpty()) {
            source = QPixmap(size);
            source.fill(Qt::white);
        }
    }
    if (options) {
        QImage image = source.toImage();
        if (options & Blur)
            image = gui::blurImage(image);
        if (options & Circle)
            gui::cropImageToCircle(image);
        else if (options & RoundedCorners)
            gui::roundImageCorners(image, 0, ratio);
        else if (options & RoundedCornersSmall)
            gui::roundImageCorners(image, 1, ratio);
        source = QPixmap::fromImage(image);
    }
    // A copy shared with the decoded pixmap is detached by this.
    if (ratio != 1.0)
        source.setDevicePixelRatio(ratio);
    return source;
}

bool AbstractPhoto::decode()
{
    if (decoded_.isNull()) {
        QPixmap decoded;
        if (bytes_.isEmpty() || !decoded.loadFromData(bytes_))
            return false;
        decoded_ = decoded;
        countPixels(decoded_.width(), decoded_.height());
    }
    return true;
}

QPixmap AbstractPhoto::decodedPixmap()
{
    if (!decode()) {
        QPixmap white(width_, height_);
        white.fill(Qt::white);
        return white;
    }
    return decoded_;
}

void AbstractPhoto::releasePixmap()
{
    if (bytes_.isEmpty() && !decoded_.isNull()) {
        QBuffer buffer(&bytes_);
        buffer.open(QIODevice::WriteOnly);
        decoded_.save(&buffer, "JPG", 84);
    }
    dropPixels();
}

void AbstractPhoto::dropPixels()
{
    if (!decoded_.isNull()) {
        uncountPixels(decoded_.width(), decoded_.height());
        decoded_ = QPixmap();
    }
    for (const CacheEntry& entry : std::as_const(scaledCache_)) {
        if (entry.counted)
            uncountPixels(entry.width, entry.height);
    }
    lastServed_ = nullptr;
    scaledCache_.clear();
}

quint64 AbstractPhoto::decodedBytes()
{
    return g_decodedBytes;
}

bool AbstractPhoto::checkMemoryLimit()
{
    if (g_decodedBytes <= kMemoryLimit)
        return false;
    if (base::RVAppManager* manager = base::RVAppManager::instance())
        manager->trimMedia();
    return true;
}

void AbstractPhoto::countPixels(qint32 width, qint32 height)
{
    g_decodedBytes += pixelBytes(width, height);
}

void AbstractPhoto::uncountPixels(qint32 width, qint32 height)
{
    g_decodedBytes -= pixelBytes(width, height);
}

PhotoLocal::PhotoLocal(qint32 organizationId, const QPixmap& pixmap)
    : AbstractPhoto(PhotoLocation{organizationId, -1, 0}, pixmap.width(), pixmap.height())
{
    decoded_ = pixmap;
    if (!decoded_.isNull())
        countPixels(decoded_.width(), decoded_.height());
}

PhotoLocal::PhotoLocal(qint32 organizationId, const QByteArray& bytes, qint32 width, qint32 height)
    : AbstractPhoto(PhotoLocation{organizationId, -1, 0}, width, height, bytes)
{
}

PhotoLocal::PhotoLocal(qint32 organizationId, const QString& path, qint32 width, qint32 height)
    : AbstractPhoto(PhotoLocation{organizationId, -1, 0}, width, height), path_(path)
{
}

PhotoLocal::~PhotoLocal() = default;

bool PhotoLocal::load(bool, const QString&)
{
    if (error_ || (bytes_.isEmpty() && decoded_.isNull())) {
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly)) {
            error_ = true;
            return false;
        }
        bytes_ = file.readAll();
        file.close();
    }
    return true;
}

bool PhotoLocal::isLoaded() const
{
    return !error_ && (!bytes_.isEmpty() || !decoded_.isNull());
}

PhotoRemote::PhotoRemote(const PhotoLocation& location, qint32 width, qint32 height, qint32 size,
                         LoadedCallback callback)
    : AbstractPhoto(location, width, height),
      // A declared size below 0 says as little as 0: unknown.
      size_(size > 0 ? size : 0),
      loadedCallback_(std::move(callback))
{
}

PhotoRemote::PhotoRemote(const PhotoLocation& location, qint32 width, qint32 height,
                         const QByteArray& bytes, LoadedCallback callback)
    : AbstractPhoto(location, width, height, bytes),
      size_(qint32(bytes.size())),
      loadedCallback_(std::move(callback))
{
}

PhotoRemote::~PhotoRemote()
{
    if (loader_)
        loader_->cancel();
    loader_.reset();
}

bool PhotoRemote::load(bool localOnly, const QString& cachePath)
{
    if (!bytes_.isEmpty())
        return true;
    if (!loader_) {
        base::Context* context = contextOf(location_.organizationId);
        const tl::TL_fileLocation location(quint64(location_.fileId), location_.organizationId,
                                           quint64(location_.accessHash));
        loader_ = std::make_unique<net::FilesLoader>(location, size_, cachePath,
                                                     context ? context->dataCache() : nullptr);
        loader_->setCallbacks(
            {}, [this](bool error, const QString& errorText) { onLoadFinished(error, errorText); });
    } else if (!cachePath.isEmpty() && cachePath != loader_->path() &&
               !savePaths_.contains(cachePath)) {
        savePaths_.append(cachePath);
    }
    const qint32 status = loader_->status();
    if (status == net::FilesLoader::Idle || status == net::FilesLoader::Stopped)
        loader_->start(localOnly);
    return !bytes_.isEmpty();
}

void PhotoRemote::cancel()
{
    if (loader_ && loader_->status() == net::FilesLoader::Loading)
        loader_->stop();
}

bool PhotoRemote::isLoading() const
{
    return loader_ && loader_->status() == net::FilesLoader::Loading;
}

quint32 PhotoRemote::loadedBytes() const
{
    return loader_ ? quint32(loader_->loadedBytes()) : quint32(bytes_.size());
}

quint32 PhotoRemote::totalBytes() const
{
    return size_ ? quint32(size_) : quint32(bytes_.size());
}

void PhotoRemote::setLoadedCallback(LoadedCallback callback)
{
    loadedCallback_ = std::move(callback);
}

void PhotoRemote::onLoadFinished(bool error, const QString& errorText)
{
    if (!loader_) {
        logError(QStringLiteral("PhotoRemote::onLoadFinished() loader is null"));
        return;
    }
    if (loader_->status() == net::FilesLoader::Done && !error) {
        bytes_ = loader_->data();
        // Nothing came over the network: the bytes are the stored copy.
        const bool stored = loader_->loadedBytes() == 0 && !bytes_.isEmpty();
        if (width_ == 0 || height_ == 0) {
            QPixmap probe;
            if (probe.loadFromData(bytes_)) {
                width_ = probe.width();
                height_ = probe.height();
            } else {
                bytes_.clear();
            }
        } else if (stored && decoded_.isNull()) {
            // A stored copy damaged on disk would show blank for good; it is
            // dropped so that the next load fetches the photo again. The
            // decoded pixels are kept for painting.
            QPixmap probe;
            if (probe.loadFromData(bytes_)) {
                decoded_ = probe;
                countPixels(decoded_.width(), decoded_.height());
            } else {
                bytes_.clear();
                base::Context* context = contextOf(location_.organizationId);
                if (context && context->dataCache())
                    context->dataCache()->putImage(quint64(location_.fileId), QByteArray());
            }
        }
        const QString path = loader_->path();
        QStringList targets = std::exchange(savePaths_, {});
        if (!path.isEmpty())
            targets.prepend(path);
        for (const QString& target : targets) {
            // Written beside the target and put in its place only when
            // complete: a failed or cut-off write leaves no short file.
            QSaveFile file(target);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes_) != bytes_.size() ||
                !file.flush() || !file.commit())
                file.cancelWriting();
        }
        if (path.isEmpty()) {
            const quint64 fileId = quint64(location_.fileId);
            if (loadedCallback_)
                loadedCallback_(fileId);
            if (base::Context* context = contextOf(location_.organizationId))
                context->notifyAvatarPhotoLoaded(fileId);
        }
    } else if (error) {
        error_ = true;
        logError(QStringLiteral("RVRemotePhoto::onLoadFinished() location(%1) error(%2)")
                     .arg(location_.toString(), errorText));
    }
    // A failed or cancelled download writes none of the files asked for.
    savePaths_.clear();
    // The loader touches nothing of itself after its finished function.
    loader_->cancel();
    loader_.reset();
}

}  // namespace crv
