/*
 * Keeps a picture's metadata as three maps from tag number to QExifValue, one for each directory,
 * with the thumbnail's bytes and its own four values held apart from them. Each directory has its
 * own enum type, so the overloads of contains(), value(), setValue() and remove() tell by the
 * argument's type which directory is meant. Copying is ruled out, so an object is passed by
 * reference or pointer.
 */
#pragma once

#include "filetasks/qexifvalue.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMap>

class QIODevice;

namespace crv {

// The EXIF metadata of one JPEG image: image, Exif and GPS directories and
// the embedded thumbnail. Reads the "Exif" APP1 segment and writes it back.
class QExifMetadata {
public:
    // The two pointer tags are TIFF entries that hold the offset of another directory, so their
    // values depend on where the directories are placed.
    enum ImageTag : quint16 {
        Orientation = 0x0112,
        ExifIfdPointer = 0x8769,
        GpsInfoIfdPointer = 0x8825
    };
    enum ExifExtendedTag : quint16 { InteroperabilityIfdPointer = 0xA005 };
    enum GpsTag : quint16 {
        GpsLatitudeRef = 1,
        GpsLatitude = 2,
        GpsLongitudeRef = 3,
        GpsLongitude = 4
    };

    QExifMetadata();
    explicit QExifMetadata(const QString& fileName);
    QExifMetadata(const QExifMetadata&) = delete;
    QExifMetadata& operator=(const QExifMetadata&) = delete;

    bool loadFromJpeg(const QString& fileName);
    bool loadFromJpeg(QIODevice* device);
    static QByteArray extractExifBlock(QIODevice* device);
    bool read(QIODevice* device);

    bool saveToJpeg(const QString& fileName) const;
    bool saveToJpeg(QIODevice* device) const;
    void write(QIODevice* device) const;
    qint64 size() const;

    void clear();
    int byteOrder() const { return byteOrder_; }

    QList<ImageTag> imageTags() const;
    QList<ExifExtendedTag> exifTags() const;
    QList<GpsTag> gpsTags() const;

    bool contains(ImageTag tag) const;
    bool contains(ExifExtendedTag tag) const;
    bool contains(GpsTag tag) const;

    QExifValue value(ImageTag tag) const;
    QExifValue value(ExifExtendedTag tag) const;
    QExifValue value(GpsTag tag) const;

    void setValue(ImageTag tag, const QExifValue& value);
    void setValue(ExifExtendedTag tag, const QExifValue& value);
    void setValue(GpsTag tag, const QExifValue& value);

    void remove(ImageTag tag);
    void remove(ExifExtendedTag tag);
    void remove(GpsTag tag);

    QImage thumbnail() const;
    void setThumbnail(const QImage& image);

private:
    using TagMap = QMap<quint16, QExifValue>;

    int byteOrder_ = 1;
    // Mutable so that const members can update it; it starts at -1, which cannot be a real size.
    mutable qint64 size_ = -1;
    // QMap iterates in ascending key order, the order TIFF asks of the entries in a directory.
    TagMap imageTags_;
    TagMap exifTags_;
    TagMap gpsTags_;
    QByteArray thumbnailData_;
    QExifValue thumbnailXResolution_;
    QExifValue thumbnailYResolution_;
    QExifValue thumbnailResolutionUnit_;
    QExifValue thumbnailOrientation_;
};

}  // namespace crv
