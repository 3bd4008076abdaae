/*
 * Reads the Exif block of a JPEG into tag maps and writes those maps back as a newly laid out
 * block. Loading finds the Exif segment, then read() parses its TIFF directories through
 * BlockReader. Saving runs the other way: write() computes every directory's offset before
 * BlockWriter emits anything, and saveToJpeg() splices the result in behind the JPEG start marker.
 * Reader and writer share the same size rules, so both agree on which values sit inside an entry
 * and which follow the directory. The cached size is reset by each change to the tags or
 * thumbnail.
 */
#include "filetasks/qexifmetadata.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QImageReader>
#include <QTransform>
#include <QtDebug>
#include <QtEndian>

namespace crv {

namespace {

// Tag (2 bytes), type (2), count (4) and a value or offset field (4).
const int kEntrySize = 12;
const quint16 kTiffMagic = 42;
// The header takes 2 bytes of byte order mark, 2 of magic and 4 for this offset, so the first
// directory starts right behind it.
const quint32 kImageIfdOffset = 8;
// A segment's 16-bit length counts its own two bytes: 65533 + 2 = 65535, the largest value it can
// hold.
const int kApp1PayloadLimit = 65533;

const quint16 kThumbCompression = 259;
const quint16 kThumbXResolution = 282;
const quint16 kThumbYResolution = 283;
const quint16 kThumbResolutionUnit = 296;
const quint16 kThumbOrientation = 274;
const quint16 kThumbOffset = 513;
const quint16 kThumbLength = 514;

QByteArray exifPrefix()
{
    // The explicit length keeps the two zero bytes; without it the array would end after "Exif".
    return QByteArray("Exif\0\0", 6);
}

// Bytes of one element of a type, 0 for an unknown type.
qint64 elementSize(int type)
{
    switch (type) {
        case QExifValue::Byte:
        case QExifValue::Ascii:
        case QExifValue::Undefined:
            return 1;
        case QExifValue::Short:
            return 2;
        case QExifValue::Long:
        case QExifValue::SignedLong:
            return 4;
        case QExifValue::Rational:
        case QExifValue::SignedRational:
            return 8;
        default:
            return 0;
    }
}

// Whether the value fits the entry's 4-byte field. Two Shorts do (4 bytes), three do not (6
// bytes). Rationals take 8 bytes each and go to the default, as do unknown types, so callers check
// elementSize() to tell those two apart.
bool fitsInline(int type, quint32 count)
{
    switch (type) {
        case QExifValue::Byte:
        case QExifValue::Ascii:
        case QExifValue::Undefined:
            return count <= 4;
        case QExifValue::Short:
            return count <= 2;
        case QExifValue::Long:
        case QExifValue::SignedLong:
            return count <= 1;
        default:
            return false;
    }
}

// Bytes a value takes outside its entry when written.
qint64 dataSize(const QExifValue& v)
{
    if (elementSize(v.type()) == 0 || fitsInline(v.type(), quint32(v.count())))
        return 0;
    return elementSize(v.type()) * v.count();
}

using Entries = QList<QPair<quint16, QExifValue>>;

// Bytes one directory takes with its outside data: a 2-byte entry count, the entries, a 4-byte
// link to the next directory, then the data. Two entries of which one is a single Rational give 2
// + 24 + 4 + 8 = 38. It must match what BlockWriter::directory() emits, since write() places the
// following directory by this sum.
qint64 directorySize(const Entries& entries)
{
    qint64 total = 2 + kEntrySize * qint64(entries.size()) + 4;
    for (const auto& e : entries)
        total += dataSize(e.second);
    return total;
}

// QMap iterates in ascending key order, so the entries come out sorted by tag, as TIFF expects.
Entries entriesOf(const QMap<quint16, QExifValue>& map)
{
    Entries entries;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        entries.append({it.key(), it.value()});
    return entries;
}

// Moves past the rest of a segment; false when the data ends first. Never
// seeks beyond the device's data.
bool skip(QIODevice* device, qint64 length)
{
    if (device->isSequential())
        return device->skip(length) == length;
    // A file may accept a seek past its end, so the target is compared with the size first.
    const qint64 target = device->pos() + length;
    return target <= device->size() && device->seek(target);
}

// Bounds-checked reader over one TIFF block held in memory.
class BlockReader {
public:
    BlockReader(const QByteArray& block, bool littleEndian) : block_(block), little_(littleEndian)
    {
    }

    // Subtracts instead of adding offset and length, so large values cannot overflow. An empty
    // range right at the end of the block is accepted.
    bool has(qint64 offset, qint64 length) const
    {
        return offset >= 0 && length >= 0 && offset <= block_.size() &&
               length <= block_.size() - offset;
    }
    // Does no bounds check, and neither does u32(): callers must have checked the range with has()
    // or by the entry count.
    quint16 u16(qint64 offset) const
    {
        const auto* p = reinterpret_cast<const uchar*>(block_.constData() + offset);
        return little_ ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
    }
    quint32 u32(qint64 offset) const
    {
        const auto* p = reinterpret_cast<const uchar*>(block_.constData() + offset);
        return little_ ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
    }
    QByteArray bytes(qint64 offset, qint64 length) const { return block_.mid(offset, length); }

    struct Directory {
        QMap<quint16, QExifValue> values;
        // Offset of the following directory; 0 when there is none or the link could not be read.
        quint32 next = 0;
    };

    // Reads the directory at offset; entries that lie (or whose data lies)
    // outside the block are dropped.
    Directory directory(quint32 offset) const
    {
        Directory dir;
        if (!has(offset, 2))
            return dir;
        const quint16 declared = u16(offset);
        const qint64 first = qint64(offset) + 2;
        const qint64 available = (block_.size() - first) / kEntrySize;
        // A declared count larger than the block can hold is cut to the whole entries present.
        // With 30 bytes and offset 8, first is 10 and (30 - 10) / 12 leaves one entry, even if
        // three are declared.
        const qint64 count = qMin<qint64>(declared, available);
        for (qint64 i = 0; i < count; ++i) {
            const qint64 entry = first + i * kEntrySize;
            bool ok = true;
            QExifValue v = value(entry, &ok);
            // When a tag occurs twice, the later entry replaces the earlier one.
            if (ok)
                dir.values.insert(u16(entry), v);
        }
        // The link follows the declared entries, not the ones that were read, so it is taken only
        // when none were cut off.
        const qint64 nextField = first + qint64(declared) * kEntrySize;
        if (count == declared && has(nextField, 4))
            dir.next = u32(nextField);
        return dir;
    }

private:
    // Reads count elements, step bytes apart. The range must already be checked: that also bounds
    // count by the block size, which keeps the reserve() below small.
    template <typename T, typename Read>
    QVector<T> elements(qint64 at, quint32 count, qint64 step, Read read) const
    {
        QVector<T> list;
        list.reserve(int(count));
        for (quint32 i = 0; i < count; ++i)
            list.append(read(at + i * step));
        return list;
    }

    // Decodes the entry at the given offset, which must lie wholly inside the block. Clears ok
    // only when the value's outside data does not fit the block; an unknown type yields a null
    // value that directory() still stores.
    QExifValue value(qint64 entry, bool* ok) const
    {
        const quint16 type = u16(entry + 2);
        const quint32 count = u32(entry + 4);
        const qint64 field = entry + 8;
        // Computed in 64 bits: a 32-bit count times 8 would overflow 32 bits.
        const qint64 size = elementSize(type) * qint64(count);
        qint64 at = field;
        // Values that do not fit the field hold an offset there instead. With a count of zero
        // there is nothing to fetch, so the field is not taken as an offset.
        if (elementSize(type) != 0 && !fitsInline(type, count) && size > 0) {
            at = u32(field);
            if (!has(at, size)) {
                *ok = false;
                return QExifValue();
            }
        }
        switch (type) {
            case QExifValue::Byte:
                return QExifValue(elements<quint8>(
                    at, count, 1, [this](qint64 o) { return quint8(block_.at(o)); }));
            case QExifValue::Ascii: {
                // The count includes the terminating zero, which is left out of the string; a
                // count of 0 must not become -1, which mid() takes as "to the end".
                const QByteArray raw = bytes(at, count > 0 ? count - 1 : 0);
                return QExifValue(QString::fromUtf8(raw));
            }
            case QExifValue::Short:
                return QExifValue(
                    elements<quint16>(at, count, 2, [this](qint64 o) { return u16(o); }));
            case QExifValue::Long:
                return QExifValue(
                    elements<quint32>(at, count, 4, [this](qint64 o) { return u32(o); }));
            case QExifValue::SignedLong:
                return QExifValue(
                    elements<qint32>(at, count, 4, [this](qint64 o) { return qint32(u32(o)); }));
            case QExifValue::Rational:
                return QExifValue(elements<QExifRational>(
                    at, count, 8, [this](qint64 o) { return QExifRational(u32(o), u32(o + 4)); }));
            case QExifValue::SignedRational:
                return QExifValue(elements<QExifSignedRational>(at, count, 8, [this](qint64 o) {
                    return QExifSignedRational(qint32(u32(o)), qint32(u32(o + 4)));
                }));
            case QExifValue::Undefined:
                return QExifValue(bytes(at, count));
            default:
                // Once per block: a crafted block can hold thousands of these.
                if (!warned_) {
                    warned_ = true;
                    qWarning() << "Invalid Ifd Type" << type;
                }
                return QExifValue();
        }
    }

    // A reference, so the block must outlive the reader.
    const QByteArray& block_;
    bool little_;
    // Mutable because parsing is const; one reader serves all directories of a block, so the
    // warning is shared among them.
    mutable bool warned_ = false;
};

// Writes directories laid out from a known offset.
class BlockWriter {
public:
    explicit BlockWriter(QDataStream& stream) : s_(stream) {}

    // Writes the entries, the link to the next directory, then the outside data. The offset must
    // be the stream's real position within the block, since data offsets are derived from it and
    // not from the device.
    void directory(const Entries& entries, quint32 offset, quint32 next)
    {
        s_ << quint16(entries.size());
        // First byte behind the entries and the link. At offset 8 with two entries that is 8 + 2 +
        // 24 + 4 = 38.
        quint32 dataAt = offset + 2 + kEntrySize * quint32(entries.size()) + 4;
        for (const auto& e : entries) {
            const QExifValue& v = e.second;
            s_ << e.first << quint16(v.type()) << quint32(v.count());
            // The entry is still written with a zero field, because the entry count is already out
            // and the sizes include it. dataSize() is 0 for it, so the second pass skips it.
            if (elementSize(v.type()) == 0) {
                qWarning() << "Invalid Ifd Type" << v.type();
                s_ << quint32(0);
            } else if (fitsInline(v.type(), quint32(v.count()))) {
                // The field is always 4 bytes and short values sit at its start: one Short writes
                // 2 bytes and gets 2 zero bytes behind it.
                const qint64 written = data(v);
                for (qint64 i = written; i < 4; ++i)
                    s_ << quint8(0);
            } else {
                s_ << dataAt;
                dataAt += quint32(dataSize(v));
            }
        }
        s_ << next;
        // Must visit the entries in the same order as the loop above, which handed out the offsets
        // in that order.
        for (const auto& e : entries) {
            if (dataSize(e.second) > 0)
                data(e.second);
        }
    }

private:
    // Writes a value's elements in the stream's byte order and returns the bytes written, which
    // the inline case needs for its padding. The result has to agree with dataSize(), or every
    // later offset would be off.
    qint64 data(const QExifValue& v)
    {
        switch (v.type()) {
            case QExifValue::Byte:
                for (quint8 b : v.toByteVector())
                    s_ << b;
                return v.count();
            case QExifValue::Ascii: {
                const QByteArray text = v.toByteArray();
                s_.writeRawData(text.constData(), int(text.size()));
                // The terminator is part of the stored value, so count() has to include it for the
                // layout to hold.
                s_ << quint8(0);
                return text.size() + 1;
            }
            case QExifValue::Short:
                for (quint16 x : v.toShortVector())
                    s_ << x;
                return 2 * qint64(v.count());
            case QExifValue::Long:
                for (quint32 x : v.toLongVector())
                    s_ << x;
                return 4 * qint64(v.count());
            case QExifValue::SignedLong:
                for (qint32 x : v.toSignedLongVector())
                    s_ << x;
                return 4 * qint64(v.count());
            case QExifValue::Rational:
                for (const auto& r : v.toRationalVector())
                    s_ << r.first << r.second;
                return 8 * qint64(v.count());
            case QExifValue::SignedRational:
                for (const auto& r : v.toSignedRationalVector())
                    s_ << r.first << r.second;
                return 8 * qint64(v.count());
            case QExifValue::Undefined: {
                const QByteArray raw = v.toByteArray();
                s_.writeRawData(raw.constData(), int(raw.size()));
                return raw.size();
            }
            default:
                return 0;
        }
    }

    QDataStream& s_;
};

template <typename Tag>
QList<Tag> keysAs(const QMap<quint16, QExifValue>& map)
{
    QList<Tag> tags;
    for (quint16 key : map.keys())
        tags.append(Tag(key));
    return tags;
}

QExifValue orDefault(const QExifValue& v, const QExifValue& fallback)
{
    return v.isNull() ? fallback : v;
}

}  // namespace

QExifMetadata::QExifMetadata() = default;

// The result of loading is dropped: an unreadable file and one without Exif data both give an
// object without tags.
QExifMetadata::QExifMetadata(const QString& fileName)
{
    loadFromJpeg(fileName);
}

bool QExifMetadata::loadFromJpeg(const QString& fileName)
{
    QFile file(fileName);
    // A failed open returns before anything is cleared, so tags loaded earlier stay.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return loadFromJpeg(&file);
}

bool QExifMetadata::loadFromJpeg(QIODevice* device)
{
    // Cleared before the search, so a JPEG without an Exif block does not leave the tags of the
    // previous one.
    clear();
    QByteArray block = extractExifBlock(device);
    if (block.isEmpty())
        return false;
    QBuffer buffer(&block);
    buffer.open(QIODevice::ReadOnly);
    return read(&buffer);
}

// Walks the JPEG segments from the start marker and returns the TIFF block behind the Exif prefix,
// or an empty array when there is none. The first segment marked FF E1 settles the search: if it
// does not start with "Exif", nothing is returned.
QByteArray QExifMetadata::extractExifBlock(QIODevice* device)
{
    QDataStream stream(device);
    stream.setByteOrder(QDataStream::BigEndian);
    quint8 a = 0, b = 0;
    stream >> a >> b;
    if (stream.status() != QDataStream::Ok || a != 0xFF || b != 0xD8)
        return QByteArray();
    while (true) {
        stream >> a >> b;
        if (stream.status() != QDataStream::Ok)
            return QByteArray();
        quint16 length = 0;
        if (a == 0xFF && b == 0xE1) {
            stream >> length;
            // The length covers its own 2 bytes and the 6-byte prefix. Anything below 8 would make
            // the length - 8 passed to read() negative.
            if (stream.status() != QDataStream::Ok || length < 8)
                return QByteArray();
            if (device->read(4) != "Exif")
                return QByteArray();
            if (device->read(2).size() != 2)
                return QByteArray();
            // May return fewer bytes than declared when the data is cut short; the bounds checks
            // in BlockReader then drop what is missing.
            return device->read(length - 8);
        }
        if (device->atEnd())
            return QByteArray();
        stream >> length;
        // The length includes its own two bytes, already consumed here, so a segment of length 16
        // has 14 bytes left to pass over.
        if (stream.status() != QDataStream::Ok || length < 2 || !skip(device, length - 2))
            return QByteArray();
    }
}

// Parses a bare TIFF block, without the Exif prefix. Fails only on a bad header; a damaged
// directory just yields fewer tags and still returns true.
bool QExifMetadata::read(QIODevice* device)
{
    clear();
    const QByteArray block = device->readAll();
    if (block.size() < 2)
        return false;
    const QByteArray mark = block.left(2);
    if (mark == "II")
        byteOrder_ = 1;
    else if (mark == "MM")
        byteOrder_ = 0;
    else
        return false;
    BlockReader reader(block, byteOrder_ == 1);
    // Guards the fixed reads of the magic at byte 2 and of the first directory's offset at byte 4.
    if (!reader.has(0, 8) || reader.u16(2) != kTiffMagic)
        return false;

    const auto image = reader.directory(reader.u32(4));
    imageTags_ = image.values;
    // The pointers are taken out of the tags because their offsets hold only for the block being
    // read; write() adds new ones.
    const QExifValue exifPointer = imageTags_.take(ExifIfdPointer);
    const QExifValue gpsPointer = imageTags_.take(GpsInfoIfdPointer);
    if (exifPointer.type() == QExifValue::Long && exifPointer.count() == 1)
        exifTags_ = reader.directory(exifPointer.toLong()).values;
    if (gpsPointer.type() == QExifValue::Long && gpsPointer.count() == 1)
        gpsTags_ = reader.directory(gpsPointer.toLong()).values;
    // The directory it points to is not loaded, so the offset would lead nowhere after a rewrite.
    exifTags_.remove(InteroperabilityIfdPointer);

    // A second directory linked from the first describes the thumbnail. Its tags are kept only
    // when its data lies fully inside the block.
    if (image.next != 0) {
        const auto thumb = reader.directory(image.next).values;
        const QExifValue offset = thumb.value(kThumbOffset);
        const QExifValue length = thumb.value(kThumbLength);
        if (offset.type() == QExifValue::Long && offset.count() == 1 &&
            length.type() == QExifValue::Long && length.count() == 1 &&
            reader.has(offset.toLong(), length.toLong())) {
            thumbnailData_ = reader.bytes(offset.toLong(), length.toLong());
            thumbnailXResolution_ = thumb.value(kThumbXResolution);
            thumbnailYResolution_ = thumb.value(kThumbYResolution);
            thumbnailResolutionUnit_ = thumb.value(kThumbResolutionUnit);
            thumbnailOrientation_ = thumb.value(kThumbOrientation);
        }
    }
    return true;
}

bool QExifMetadata::saveToJpeg(const QString& fileName) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    return saveToJpeg(&file);
}

// Replaces or inserts the Exif segment in place. The accepted starts are an Exif segment, a JFIF
// segment with or without Exif behind it, or another segment. The checks of the existing segments
// come before the first write, so a rejected file is left unchanged.
bool QExifMetadata::saveToJpeg(QIODevice* device) const
{
    // The rewrite has to seek back to the start.
    if (device->isSequential())
        return false;
    QByteArray payload = exifPrefix();
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        write(&buffer);
        payload += buffer.data();
    }
    if (payload.size() > kApp1PayloadLimit)
        return false;

    QDataStream stream(device);
    stream.setByteOrder(QDataStream::BigEndian);
    // The device is not truncated after writing, so a smaller segment would leave old bytes at the
    // end. Zeros fill the gap: a 1200-byte payload replacing 2000 bytes gets 800. The offsets
    // inside the block are unaffected, and the old size is at most 65533, so the limit still
    // holds.
    auto padTo = [&payload](qint64 oldSize) {
        if (oldSize > payload.size())
            payload.append(QByteArray(oldSize - payload.size(), '\0'));
    };
    // Adds 2 to the length for the length field itself.
    auto writeSegment = [&stream](quint16 marker, const QByteArray& body) {
        stream << marker << quint16(body.size() + 2);
        stream.writeRawData(body.constData(), int(body.size()));
    };

    quint16 soi = 0;
    stream >> soi;
    if (stream.status() != QDataStream::Ok || soi != 0xFFD8)
        return false;
    quint16 marker = 0, length = 0;
    stream >> marker >> length;
    if (stream.status() != QDataStream::Ok)
        return false;

    if (marker == 0xFFE1) {
        if (length < 2)
            return false;
        const QByteArray old = device->read(length - 2);
        if (old.size() != length - 2 || !old.startsWith("Exif"))
            return false;
        padTo(old.size());
        // The remainder must be in memory before the seek, since the writes below go over it.
        const QByteArray rest = device->readAll();
        device->seek(0);
        stream << quint16(0xFFD8);
        writeSegment(0xFFE1, payload);
        stream.writeRawData(rest.constData(), int(rest.size()));
        return true;
    }
    // A JFIF segment has to stay directly behind the start marker, so Exif goes after it.
    if (marker == 0xFFE0) {
        if (length < 2)
            return false;
        const QByteArray app0 = device->read(length - 2);
        if (app0.size() != length - 2 || !app0.startsWith("JFIF"))
            return false;
        quint16 marker2 = 0, length2 = 0;
        stream >> marker2 >> length2;
        if (stream.status() != QDataStream::Ok)
            return false;
        if (marker2 == 0xFFE1) {
            if (length2 < 2)
                return false;
            const QByteArray old = device->read(length2 - 2);
            if (old.size() != length2 - 2 || !old.startsWith("Exif"))
                return false;
            padTo(old.size());
            const QByteArray rest = device->readAll();
            device->seek(0);
            stream << quint16(0xFFD8);
            writeSegment(0xFFE0, app0);
            writeSegment(0xFFE1, payload);
            stream.writeRawData(rest.constData(), int(rest.size()));
            return true;
        }
        // No Exif follows the JFIF segment, so a new one is inserted. The four bytes read into
        // marker2 and length2 are already consumed and must be written back ahead of the rest.
        const QByteArray rest = device->readAll();
        device->seek(0);
        stream << quint16(0xFFD8);
        writeSegment(0xFFE0, app0);
        writeSegment(0xFFE1, payload);
        stream << marker2 << length2;
        stream.writeRawData(rest.constData(), int(rest.size()));
        return true;
    }
    // Any other first segment: Exif goes right behind the start marker, and the marker and length
    // already read are put back after it.
    const QByteArray rest = device->readAll();
    device->seek(0);
    stream << quint16(0xFFD8);
    writeSegment(0xFFE1, payload);
    stream << marker << length;
    stream.writeRawData(rest.constData(), int(rest.size()));
    return true;
}

// Lays the block out as header, image directory, Exif directory, optional GPS directory, then the
// optional thumbnail directory and its JPEG data. The Exif directory is written even when empty.
void QExifMetadata::write(QIODevice* device) const
{
    QDataStream stream(device);
    stream.setByteOrder(byteOrder_ == 1 ? QDataStream::LittleEndian : QDataStream::BigEndian);
    stream.writeRawData(byteOrder_ == 1 ? "II" : "MM", 2);
    stream << kTiffMagic << kImageIfdOffset;

    Entries image = entriesOf(imageTags_);
    const Entries exif = entriesOf(exifTags_);
    const Entries gps = entriesOf(gpsTags_);
    // Pointer entries take their final offsets below; sizes do not depend on them.
    image.append({quint16(ExifIfdPointer), QExifValue(quint32(0))});
    if (!gps.isEmpty())
        image.append({quint16(GpsInfoIfdPointer), QExifValue(quint32(0))});

    // Each offset is the previous one plus that directory's full size. With no tags at all, the
    // image directory holds just the Exif pointer: 2 + 12 + 4 = 18 bytes, so Exif starts at 8 + 18
    // = 26 and, taking 6 bytes itself, ends at 32.
    const quint32 exifOffset = kImageIfdOffset + quint32(directorySize(image));
    const quint32 gpsOffset = exifOffset + quint32(directorySize(exif));
    const quint32 thumbOffset = gpsOffset + (gps.isEmpty() ? 0 : quint32(directorySize(gps)));

    // The pointers were appended behind the image tags, so the Exif pointer sits at index
    // imageTags_.size() and the GPS pointer, if present, one further.
    image[imageTags_.size()].second = QExifValue(exifOffset);
    if (!gps.isEmpty())
        image[imageTags_.size() + 1].second = QExifValue(gpsOffset);

    BlockWriter writer(stream);
    writer.directory(image, kImageIfdOffset, thumbnailData_.isEmpty() ? 0 : thumbOffset);
    writer.directory(exif, exifOffset, 0);
    if (!gps.isEmpty())
        writer.directory(gps, gpsOffset, 0);
    if (!thumbnailData_.isEmpty()) {
        Entries thumb{
            {kThumbCompression, QExifValue(quint16(6))},
            {kThumbXResolution, orDefault(thumbnailXResolution_, QExifValue(QExifRational(72, 1)))},
            {kThumbYResolution, orDefault(thumbnailYResolution_, QExifValue(QExifRational(72, 1)))},
            {kThumbResolutionUnit, orDefault(thumbnailResolutionUnit_, QExifValue(quint16(2)))},
            {kThumbOrientation, orDefault(thumbnailOrientation_, QExifValue(quint16(0)))},
            {kThumbOffset, QExifValue(quint32(0))},
            {kThumbLength, QExifValue(quint32(thumbnailData_.size()))},
        };
        // Index 5 is the offset entry; the JPEG data follows this directory directly. With the
        // default resolutions the directory takes 2 + 7 * 12 + 4 + 16 = 106 bytes, so at offset 32
        // the data starts at 138.
        thumb[5].second = QExifValue(thumbOffset + quint32(directorySize(thumb)));
        writer.directory(thumb, thumbOffset, 0);
        stream.writeRawData(thumbnailData_.constData(), int(thumbnailData_.size()));
    }
}

// Measures the block by writing it to memory once; -1 marks the cached result as outdated. Neither
// the Exif prefix nor any padding added on saving is counted.
qint64 QExifMetadata::size() const
{
    if (size_ == -1) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        write(&buffer);
        size_ = buffer.size();
    }
    return size_;
}

void QExifMetadata::clear()
{
    imageTags_.clear();
    exifTags_.clear();
    gpsTags_.clear();
    thumbnailData_.clear();
    size_ = -1;
}

QList<QExifMetadata::ImageTag> QExifMetadata::imageTags() const
{
    return keysAs<ImageTag>(imageTags_);
}
QList<QExifMetadata::ExifExtendedTag> QExifMetadata::exifTags() const
{
    return keysAs<ExifExtendedTag>(exifTags_);
}
QList<QExifMetadata::GpsTag> QExifMetadata::gpsTags() const
{
    return keysAs<GpsTag>(gpsTags_);
}

bool QExifMetadata::contains(ImageTag tag) const
{
    return imageTags_.contains(tag);
}
bool QExifMetadata::contains(ExifExtendedTag tag) const
{
    return exifTags_.contains(tag);
}
bool QExifMetadata::contains(GpsTag tag) const
{
    return gpsTags_.contains(tag);
}

// A tag that is not present gives a default-constructed value; contains() tells it from a stored
// one.
QExifValue QExifMetadata::value(ImageTag tag) const
{
    return imageTags_.value(tag);
}
QExifValue QExifMetadata::value(ExifExtendedTag tag) const
{
    return exifTags_.value(tag);
}
QExifValue QExifMetadata::value(GpsTag tag) const
{
    return gpsTags_.value(tag);
}

// Replaces a value already stored under the tag. Like the other setters and removers, it must
// reset the cached size, or size() would report the old layout.
void QExifMetadata::setValue(ImageTag tag, const QExifValue& value)
{
    imageTags_.insert(tag, value);
    size_ = -1;
}
void QExifMetadata::setValue(ExifExtendedTag tag, const QExifValue& value)
{
    exifTags_.insert(tag, value);
    size_ = -1;
}
void QExifMetadata::setValue(GpsTag tag, const QExifValue& value)
{
    gpsTags_.insert(tag, value);
    size_ = -1;
}

void QExifMetadata::remove(ImageTag tag)
{
    imageTags_.remove(tag);
    size_ = -1;
}
void QExifMetadata::remove(ExifExtendedTag tag)
{
    exifTags_.remove(tag);
    size_ = -1;
}
void QExifMetadata::remove(GpsTag tag)
{
    gpsTags_.remove(tag);
    size_ = -1;
}

// Decodes the stored JPEG and turns it upright by the stored orientation. Without a single Short
// or Byte orientation, or with a value outside 2 to 8, the image is returned as decoded.
QImage QExifMetadata::thumbnail() const
{
    QImage image = QImage::fromData(thumbnailData_, "JPG");
    const QExifValue& o = thumbnailOrientation_;
    if (image.isNull() || o.isNull() || o.count() != 1 ||
        (o.type() != QExifValue::Short && o.type() != QExifValue::Byte))
        return image;
    QTransform t;
    // A half turn about the Y axis mirrors left to right, one about the X axis top to bottom.
    // QTransform applies the last rotate() first, so 5 makes a quarter turn and then mirrors: (x,
    // y) becomes (-y, x), then (y, x). Swapping the two calls would give the result of 7.
    switch (o.toShort()) {
        case 2:
            t.rotate(180, Qt::YAxis);
            break;
        case 3:
            t.rotate(180, Qt::ZAxis);
            break;
        case 4:
            t.rotate(180, Qt::XAxis);
            break;
        case 5:
            t.rotate(180, Qt::YAxis);
            t.rotate(90, Qt::ZAxis);
            break;
        case 6:
            t.rotate(90, Qt::ZAxis);
            break;
        case 7:
            t.rotate(180, Qt::XAxis);
            t.rotate(90, Qt::ZAxis);
            break;
        case 8:
            t.rotate(270, Qt::ZAxis);
            break;
        default:
            return image;
    }
    return image.transformed(t, Qt::FastTransformation);
}

// A null image removes the thumbnail. If encoding fails, the previous thumbnail and its
// orientation stay.
void QExifMetadata::setThumbnail(const QImage& image)
{
    size_ = -1;
    if (image.isNull()) {
        thumbnailData_.clear();
        return;
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (image.save(&buffer, "JPG")) {
        thumbnailData_ = buffer.data();
        // The orientation belonged to the old picture; kept, it would make thumbnail() turn the
        // new one.
        thumbnailOrientation_ = QExifValue();
    }
}

}  // namespace crv
