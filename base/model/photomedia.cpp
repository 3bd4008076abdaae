/*
 * Spreads one protocol photo over ten fixed picture slots, answers questions about them and builds
 * protocol objects from them again. The constructor passes each protocol size through
 * photoFromSize(), which yields a picture and its slot, and files the result in sizes_. The size
 * queries, the download state and toTLPhoto() all read that array, which is filled in the
 * constructor alone. updateFields() refreshes only the data around the sizes, so a later record of
 * the same photo adds no new size.
 */
#include "base/model/photomedia.h"

#include "app/core/applog.h"
#include "base/model/photo.h"
#include "base/model/tltext.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/photos.h"

namespace crv::base {

namespace {

// The position in this table is the slot number, so the order carries meaning: "full" has to stay
// at kFullSlot (5), and firstSlot() and lastSlot() rely on the family 1 letters filling 6 to 9.
const char* const kLetters[RVPhotoMedia::kSlotCount] = {"s",    "m", "x", "y", "w",
                                                        "full", "a", "b", "c", "d"};

// Both bounds are inclusive, and a family other than 1 is treated as family 0.
int firstSlot(int family)
{
    return family == 1 ? 6 : 0;
}

int lastSlot(int family)
{
    return family == 1 ? 9 : 5;
}

QByteArray bytesOf(const tl::core::TLstring& text)
{
    // The conversion goes by length, so picture bytes that contain zeros survive it whole.
    return QByteArray::fromStdString(text.cdata(tl::core::TLstring::kTypeId)->value);
}

PhotoLocation locationOf(const QSharedPointer<tl::TLFileLocation>& location)
{
    // A null location or one of another kind becomes the all-zero location; the picture is still
    // created and takes its slot.
    const tl::TL_fileLocation* file = location ? location->asFileLocation() : nullptr;
    return file ? PhotoLocation::fromTL(*file) : PhotoLocation{0, 0, 0};
}

}  // namespace

RVPhotoMedia::RVPhotoMedia(const tl::TL_photo& photo, RVModel* model) : RVMediaData(model)
{
    // The slots are still null here, so the releasePixmaps() inside updateFields() has nothing to
    // drop yet.
    updateFields(photo);
    for (const QSharedPointer<tl::TLPhotoSize>& size : photo.sizes) {
        SizeEntry entry = photoFromSize(size);
        // Index -1 has to be caught before it is used: cast to size_t it would point far outside
        // the array. An unknown letter costs only that one size, the rest of the photo is kept.
        if (!entry.photo || entry.sizeIndex < 0) {
            AppLog::instance()->msgv("photomedia", AppLog::Warn, true, LogNormal,
                                     "unknown photo size");
            continue;
        }
        // A size that came with its bytes is never replaced by a later entry
        // of the same letter.
        const QSharedPointer<AbstractPhoto>& held = sizes_[size_t(entry.sizeIndex)];
        // With a plain "m" followed by an "m" with bytes, the second replaces the first; in the
        // opposite order the plain one is skipped here.
        if (held && !held->data().isEmpty())
            continue;
        sizes_[size_t(entry.sizeIndex)] = entry.photo;
        // When several sizes bring their bytes, the last one accepted becomes the cached one.
        if (entry.cached)
            cachedIndex_ = entry.sizeIndex;
    }
}

RVPhotoMedia::~RVPhotoMedia() = default;

QSharedPointer<tl::TLInputMedia> RVPhotoMedia::toInputMedia() const
{
    // Only the id and access hash travel in this form; the sizes are left out.
    return QSharedPointer<tl::TL_inputMediaPhoto>::create(toInputPhoto());
}

QSharedPointer<tl::TLMessageMedia> RVPhotoMedia::toMessageMedia() const
{
    return QSharedPointer<tl::TL_messageMediaPhoto>::create(toTLPhoto());
}

void RVPhotoMedia::download(const QString&) {}

bool RVPhotoMedia::isDownloading() const
{
    // One loading size of either family is enough, while isDownloaded() looks at the "full" slot
    // alone.
    for (const QSharedPointer<AbstractPhoto>& photo : sizes_) {
        if (photo && photo->isLoading())
            return true;
    }
    return false;
}

void RVPhotoMedia::cancelDownload()
{
    for (const QSharedPointer<AbstractPhoto>& photo : sizes_) {
        if (photo && photo->isLoading())
            photo->cancel();
    }
}

bool RVPhotoMedia::isDownloaded() const
{
    // A photo without a "full" slot therefore never counts as downloaded, even when its other
    // sizes are loaded.
    const QSharedPointer<AbstractPhoto>& full = sizes_[kFullSlot];
    return full && full->isLoaded();
}

qint32 RVPhotoMedia::size() const
{
    const QSharedPointer<AbstractPhoto>& full = sizes_[kFullSlot];
    return full ? qint32(full->data().size()) : 0;
}

qint32 RVPhotoMedia::downloadedBytes() const
{
    // During an upload the progress comes from the upload counter, and the slots are not asked.
    if (isUploading())
        return uploadedBytes();
    const QSharedPointer<AbstractPhoto>& full = sizes_[kFullSlot];
    return full ? qint32(full->loadedBytes()) : 0;
}

bool RVPhotoMedia::containsPhoto(qint64 fileId) const
{
    for (const QSharedPointer<AbstractPhoto>& photo : sizes_) {
        if (photo && photo->location().fileId == fileId)
            return true;
    }
    return false;
}

void RVPhotoMedia::updateFields(const tl::TL_photo& photo)
{
    setId(qint64(photo.id.value));
    setAccessHash(qint64(photo.accessHash.value));
    setDate(photo.date.value);
    setCaption(fromTLstring(photo.caption));
    // The place may be null; toTLPhoto() then puts the empty one in.
    geo_ = photo.geo;
    releasePixmaps();
}

QSharedPointer<AbstractPhoto> RVPhotoMedia::largestPhoto(int family) const
{
    // Size is judged by slot order, not by width: in family 0 "full" is tried first, then "w",
    // down to "s".
    for (int slot = lastSlot(family); slot >= firstSlot(family); --slot) {
        if (sizes_[size_t(slot)])
            return sizes_[size_t(slot)];
    }
    return {};
}

QSharedPointer<AbstractPhoto> RVPhotoMedia::smallestPhoto(int family) const
{
    for (int slot = firstSlot(family); slot <= lastSlot(family); ++slot) {
        if (sizes_[size_t(slot)])
            return sizes_[size_t(slot)];
    }
    return {};
}

// Relies on widths growing with the slot. Say family 0 holds "s" 90, "x" 600 and "w" 1200 wide: a
// width of 500 stops at "x", but returns "w" if only that one is loaded. A width of 2000 never
// stops and returns "w", the last size seen.
QSharedPointer<AbstractPhoto> RVPhotoMedia::photoForSize(qint32 width, int family) const
{
    const int last = lastSlot(family);
    QSharedPointer<AbstractPhoto> candidate;
    // Stays -1 when no size is wide enough. The candidate is then the largest size, or null for an
    // empty family, and the test of this value keeps that null from being dereferenced.
    int stopped = -1;
    for (int slot = firstSlot(family); slot <= last; ++slot) {
        const QSharedPointer<AbstractPhoto>& photo = sizes_[size_t(slot)];
        if (!photo)
            continue;
        candidate = photo;
        if (photo->width() >= width) {
            stopped = slot;
            break;
        }
    }
    // A larger size already here is better than a fitting one still to load.
    if (stopped >= 0 && stopped < last && !candidate->isLoaded()) {
        // Going upwards picks the smallest loaded size above the fitting one. With none loaded,
        // the fitting size is returned unloaded.
        for (int slot = stopped + 1; slot <= last; ++slot) {
            const QSharedPointer<AbstractPhoto>& photo = sizes_[size_t(slot)];
            if (photo && photo->isLoaded())
                return photo;
        }
    }
    return candidate;
}

QSharedPointer<AbstractPhoto> RVPhotoMedia::cachedPhoto() const
{
    // Without a cached size the index is -1, which the range check in photoAt() turns into null.
    return photoAt(cachedIndex_);
}

QSharedPointer<AbstractPhoto> RVPhotoMedia::photoAt(int slot) const
{
    if (slot < 0 || slot >= kSlotCount)
        return {};
    return sizes_[size_t(slot)];
}

QSharedPointer<tl::TL_inputPhoto> RVPhotoMedia::toInputPhoto() const
{
    // The model keeps both numbers signed and the protocol unsigned; the casts keep the bits, so
    // negative values survive the round trip.
    return QSharedPointer<tl::TL_inputPhoto>::create(tl::core::TLlong(quint64(id())),
                                                     tl::core::TLlong(quint64(accessHash())));
}

QSharedPointer<tl::TL_photo> RVPhotoMedia::toTLPhoto() const
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>> sizes;
    // Sizes go out in slot order, whatever order they arrived in.
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (const QSharedPointer<AbstractPhoto>& photo = sizes_[size_t(slot)])
            sizes.append(makeTLPhotoSize(sizeLetter(slot), *photo));
    }
    // An absent place goes out as the empty one.
    QSharedPointer<tl::TLGeoPoint> geo = geo_;
    if (!geo)
        geo = QSharedPointer<tl::TL_geoPointEmpty>::create();
    return QSharedPointer<tl::TL_photo>::create(
        tl::core::TLlong(quint64(id())), tl::core::TLlong(quint64(accessHash())),
        tl::core::TLint(date()), tl::core::TLstring(caption()), geo, sizes);
}

void RVPhotoMedia::releasePixmaps()
{
    // The pictures keep their slots and their other data; only the pixmaps are released.
    for (const QSharedPointer<AbstractPhoto>& photo : sizes_) {
        if (photo)
            photo->releasePixmap();
    }
}

int RVPhotoMedia::sizeIndex(const QString& letter)
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (letter == QLatin1String(kLetters[slot]))
            return slot;
    }
    return -1;
}

QString RVPhotoMedia::sizeLetter(int slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return {};
    return QLatin1String(kLetters[slot]);
}

RVPhotoMedia::SizeEntry RVPhotoMedia::photoFromSize(const QSharedPointer<tl::TLPhotoSize>& size)
{
    SizeEntry entry;
    if (!size)
        return entry;
    // An unknown letter gives a picture together with index -1, which is why the constructor tests
    // both members.
    if (const tl::TL_photoSize* remote = size->asPhotoSize()) {
        entry.sizeIndex = sizeIndex(fromTLstring(remote->type));
        entry.photo =
            QSharedPointer<PhotoRemote>::create(locationOf(remote->location), remote->width.value,
                                                remote->height.value, remote->size.value);
    } else if (const tl::TL_photoSizeCached* cached = size->asPhotoSizeCached()) {
        entry.sizeIndex = sizeIndex(fromTLstring(cached->type));
        entry.photo =
            QSharedPointer<PhotoRemote>::create(locationOf(cached->location), cached->width.value,
                                                cached->height.value, bytesOf(cached->bytes));
        entry.cached = true;
    }
    return entry;
}

QSharedPointer<tl::TLPhotoSize> RVPhotoMedia::makeTLPhotoSize(const QString& letter,
                                                              const AbstractPhoto& photo)
{
    const PhotoLocation& key = photo.location();
    auto location = QSharedPointer<tl::TL_fileLocation>::create(
        tl::core::TLlong(quint64(key.fileId)), tl::core::TLint(key.organizationId),
        tl::core::TLlong(quint64(key.accessHash)));
    // The bytes held now decide the form, not the way the size arrived: one received without bytes
    // goes out as a cached size once it has them.
    const QByteArray bytes = photo.data();
    if (bytes.isEmpty()) {
        // With no bytes to send, the total byte count is announced in their place.
        return QSharedPointer<tl::TL_photoSize>::create(
            tl::core::TLstring(letter), location, tl::core::TLint(photo.width()),
            tl::core::TLint(photo.height()), tl::core::TLint(qint32(photo.totalBytes())));
    }
    return QSharedPointer<tl::TL_photoSizeCached>::create(
        tl::core::TLstring(letter), location, tl::core::TLint(photo.width()),
        tl::core::TLint(photo.height()), tl::core::TLstring(bytes.toStdString()));
}

}  // namespace crv::base
