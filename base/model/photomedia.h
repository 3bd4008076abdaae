#pragma once

#include "base/model/filemedia.h"

#include <QSharedPointer>
#include <QString>

#include <array>

namespace tl {
class TLGeoPoint;
class TLPhotoSize;
class TL_inputPhoto;
class TL_photo;
}  // namespace tl

namespace crv::base {

// All sizes of one photo, each a picture of its own that loads itself, in
// fixed slots by size letter: family 0 "s" "m" "x" "y" "w" "full" (slots 0-5),
// family 1 "a" "b" "c" "d" (slots 6-9), smallest first. Message, profile,
// gallery and link-preview photos alike. Every query of a missing slot
// answers null, false or 0.
class RVPhotoMedia : public RVMediaData {
public:
    static constexpr int kSlotCount = 10;
    static constexpr int kFullSlot = 5;

    // One protocol photo size as a picture.
    struct SizeEntry {
        QSharedPointer<AbstractPhoto> photo;
        qint32 sizeIndex = -1;
        bool cached = false;
    };

    RVPhotoMedia(const tl::TL_photo& photo, RVModel* model);
    ~RVPhotoMedia() override;

    QSharedPointer<tl::TLInputMedia> toInputMedia() const override;
    QSharedPointer<tl::TLMessageMedia> toMessageMedia() const override;
    // Nothing: the sizes load themselves.
    void download(const QString& path) override;
    bool isDownloading() const override;
    void cancelDownload() override;
    // The "full" size is loaded.
    bool isDownloaded() const override;
    // Bytes of the loaded "full" size.
    qint32 size() const override;
    qint32 downloadedBytes() const override;
    bool containsPhoto(qint64 fileId) const override;

    // Identity, date, caption and place; the sizes stay as created, their
    // decoded pixels are dropped.
    void updateFields(const tl::TL_photo& photo);

    // family 0 or 1.
    QSharedPointer<AbstractPhoto> largestPhoto(int family) const;
    QSharedPointer<AbstractPhoto> smallestPhoto(int family) const;
    // The first size at least `width` wide (the largest when none is); a
    // larger size already loaded wins over a fitting one still to load.
    QSharedPointer<AbstractPhoto> photoForSize(qint32 width, int family) const;
    // The size that came with its bytes.
    QSharedPointer<AbstractPhoto> cachedPhoto() const;
    // slot 0-9.
    QSharedPointer<AbstractPhoto> photoAt(int slot) const;
    QSharedPointer<tl::TLGeoPoint> geo() const { return geo_; }

    QSharedPointer<tl::TL_inputPhoto> toInputPhoto() const;
    // Loaded sizes carry their bytes inline.
    QSharedPointer<tl::TL_photo> toTLPhoto() const;
    void releasePixmaps();

    // The slot of a size letter (exact, case-sensitive); -1 for any other.
    static int sizeIndex(const QString& letter);
    static QString sizeLetter(int slot);
    // Null photo and index -1 for an empty or unknown kind of size.
    static SizeEntry photoFromSize(const QSharedPointer<tl::TLPhotoSize>& size);
    static QSharedPointer<tl::TLPhotoSize> makeTLPhotoSize(const QString& letter,
                                                           const AbstractPhoto& photo);

private:
    std::array<QSharedPointer<AbstractPhoto>, kSlotCount> sizes_;
    QSharedPointer<tl::TLGeoPoint> geo_;
    qint32 cachedIndex_ = -1;
};

}  // namespace crv::base
