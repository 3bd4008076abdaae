#pragma once

#include <QByteArray>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace tl {
class TL_fileLocation;
}

namespace crv {

namespace net {
class FilesLoader;
}

// Where a stored file lives. A local photo has file id -1 and access hash 0.
struct PhotoLocation {
    qint32 organizationId = 0;
    qint64 fileId = -1;
    qint64 accessHash = 0;

    static PhotoLocation fromTL(const tl::TL_fileLocation& location);
    // "<organisation>:0x<file id>:0x<access hash>", the two in unsigned hex.
    QString toString() const;
};

// The source behind a picture: its encoded bytes once they are here, the
// decoded pixmap while it is painted, and scaled and decorated copies cached
// per size and options. Decoded pixels are counted process-wide at four bytes
// each. GUI thread only.
class AbstractPhoto {
public:
    enum Option : quint16 {
        RoundedCorners = 0x1,
        RoundedCornersSmall = 0x2,  // ignored with 0x1 or 0x4
        Circle = 0x4,               // wins over the corners
        Blur = 0x8,                 // before corners or circle
        ExactSize = 0x10,           // no aspect ratio kept
    };
    // Above this many decoded bytes the painters ask for a trim.
    static constexpr quint64 kMemoryLimit = 0x4800000;

    AbstractPhoto(const AbstractPhoto&) = delete;
    AbstractPhoto& operator=(const AbstractPhoto&) = delete;
    // Gives back the count of what it still holds.
    virtual ~AbstractPhoto();

    virtual bool load(bool localOnly, const QString& cachePath) = 0;
    virtual void cancel() = 0;
    virtual bool isLoading() const = 0;
    virtual bool isLoaded() const = 0;
    virtual quint32 loadedBytes() const = 0;
    virtual quint32 totalBytes() const;
    virtual void setLoadedCallback(std::function<void(quint64)> callback);

    const PhotoLocation& location() const { return location_; }
    qint32 width() const { return width_; }
    qint32 height() const { return height_; }
    QByteArray data() const { return bytes_; }
    bool hasError() const { return error_; }

    // False for a failed photo; otherwise loads it from anywhere when needed.
    bool ensureLoaded();
    // 0 for width or height stands for the photo's own. The cached copy is
    // returned: it stays valid until the pixels are dropped or the photo is
    // destroyed. Width and height are in pixels; for a ratio other than 1 the
    // corners are scaled by it and the pixmap carries it as its device pixel
    // ratio.
    const QPixmap& pixmap(qint32 width, qint32 height, quint16 options, qreal ratio = 1.0);
    // 0: the smaller of width and height. Sizes and ratio as for pixmap().
    const QPixmap& circlePixmap(qint32 size, qreal ratio = 1.0);
    const QPixmap& roundedPixmap(qint32 width, qint32 height, unsigned cornerKind,
                                 unsigned exactSize, qreal ratio = 1.0);
    // Drops the decoded and cached pixels; a photo that came as a pixmap keeps
    // them as JPG bytes to decode again.
    void releasePixmap();
    // The full-size picture; white of the stored size while it cannot be
    // decoded.
    QPixmap decodedPixmap();

    static quint64 decodedBytes();
    // Above the limit: asks the application manager to trim every context's
    // media and answers true.
    static bool checkMemoryLimit();

protected:
    AbstractPhoto(const PhotoLocation& location, qint32 width, qint32 height,
                  const QByteArray& bytes = QByteArray());

    struct CacheEntry {
        QPixmap pixmap;
        qint32 width = 0;
        qint32 height = 0;
        qreal ratio = 1.0;
        // A pixmap of a real size, counted in the decoded bytes: served from
        // the cache.
        bool counted = false;
    };

    static void countPixels(qint32 width, qint32 height);
    static void uncountPixels(qint32 width, qint32 height);

    PhotoLocation location_;
    qint32 width_;
    qint32 height_;
    QByteArray bytes_;
    bool error_ = false;
    QPixmap decoded_;
    QMap<quint64, CacheEntry> scaledCache_;
    // The counted entry served last, looked at before the cache: a list
    // paints the same picture at the same size again and again. Null once
    // the cache changes.
    const CacheEntry* lastServed_ = nullptr;
    quint64 lastKey_ = 0;

private:
    QPixmap build(qint32 width, qint32 height, quint16 options, qreal ratio);
    // Decodes the bytes once into the decoded pixmap; false while they do
    // not decode.
    bool decode();
    // Uncounts and drops the decoded pixmap and the cache.
    void dropPixels();
};

// A picture already on this machine: a pixmap, bytes or a file.
class PhotoLocal : public AbstractPhoto {
public:
    PhotoLocal(qint32 organizationId, const QPixmap& pixmap);
    PhotoLocal(qint32 organizationId, const QByteArray& bytes, qint32 width, qint32 height);
    PhotoLocal(qint32 organizationId, const QString& path, qint32 width, qint32 height);
    ~PhotoLocal() override;

    // Reads the file when nothing is here yet; an unreadable file marks the
    // photo failed.
    bool load(bool localOnly, const QString& cachePath) override;
    void cancel() override {}
    bool isLoading() const override { return false; }
    bool isLoaded() const override;
    quint32 loadedBytes() const override { return quint32(bytes_.size()); }

private:
    QString path_;
};

// A picture stored on the server, downloaded through a files loader (from the
// organisation's media cache when it is there).
class PhotoRemote : public AbstractPhoto {
public:
    using LoadedCallback = std::function<void(quint64)>;

    PhotoRemote(const PhotoLocation& location, qint32 width, qint32 height, qint32 size,
                LoadedCallback callback = {});
    // Bytes that came inside a protocol object.
    PhotoRemote(const PhotoLocation& location, qint32 width, qint32 height, const QByteArray& bytes,
                LoadedCallback callback = {});
    // Stops a running download without any callback.
    ~PhotoRemote() override;

    // Starts or resumes the download; a non-empty cachePath also gets the
    // file written there. True when the bytes are here.
    bool load(bool localOnly, const QString& cachePath) override;
    void cancel() override;
    bool isLoading() const override;
    bool isLoaded() const override { return !error_ && !bytes_.isEmpty(); }
    quint32 loadedBytes() const override;
    quint32 totalBytes() const override;
    void setLoadedCallback(LoadedCallback callback) override;

    // The loader's finished callback.
    void onLoadFinished(bool error, const QString& errorText);

private:
    qint32 size_;
    std::unique_ptr<net::FilesLoader> loader_;
    LoadedCallback loadedCallback_;
    // Files asked for while the running download already had its own
    // target, or none: written too when it completes.
    QStringList savePaths_;
};

}  // namespace crv
