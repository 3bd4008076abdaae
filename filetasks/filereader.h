#pragma once

#include "tl/core/containers.h"
#include "tl/core/values.h"
#include "tl/schema/root/documents.h"

#include <QByteArray>
#include <QPixmap>
#include <QSharedPointer>
#include <QString>

namespace tl {
class TLPhoto;
class TLPhotoSize;
class TLGeoPoint;
class TLAudio;
class TLDocument;
class TLDocumentType;
class TLMessageMedia;
}  // namespace tl

namespace crv {

class QExifMetadata;

// The geo point of a photo's GPS tags: null when one of the four is missing
// or a value is no point on the globe.
QSharedPointer<tl::TLGeoPoint> exifGeoPoint(const QExifMetadata& exif);

namespace base {
// A new document type of a code: 0 meeting minutes, 1 presentation, 2 report,
// 3 KPI, any other a plain file.
QSharedPointer<tl::TLDocumentType> createDocumentType(qint32 code);
}  // namespace base

// One thing to send (a local file, a voice message or a long text) prepared
// for upload: its kind, bytes, thumbnail, local file ids and protocol objects.
class FileReader {
public:
    enum Type : qint32 { None = 0, Photo = 1, Document = 2, Voice = 3, LongText = 4 };
    enum Mode : qint32 { Automatic = 0, PhotoOnly = 1, AsDocument = 2 };
    using Attributes = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>>;

    explicit FileReader(const QString& path = QString());

    bool initialize(qint32 mode);
    bool initDocument(qint32 documentType);
    bool initVoice(const QByteArray& data, qint64 durationMs);
    bool initLongText(const QString& text);
    void setCaption(const QString& text, bool keepPhoto);
    void setAsDocument(qint32 documentType);
    // Drops the full picture and its JPEG bytes of a document reader: a
    // document is uploaded from its file and shown by its thumbnail.
    void releasePicture();
    // Drops the full picture of a prepared photo; its JPEG bytes and
    // thumbnail stay for the upload and the preview.
    void releaseImage();

    qint32 type() const { return s_.type; }
    QString filePath() const { return s_.path; }
    QString mimeType() const { return s_.mimeType; }
    QString fileName() const { return s_.fileName; }
    QString caption() const { return s_.caption; }
    QByteArray data() const { return s_.data; }
    QByteArray thumbData() const { return s_.thumbData; }
    tl::core::TLlong fileId() const;
    tl::core::TLlong thumbFileId() const;
    QSharedPointer<tl::TLPhoto> photo() const { return s_.photo; }
    QSharedPointer<tl::TLGeoPoint> geoPoint() const { return s_.geoPoint; }
    QSharedPointer<tl::TLAudio> audio() const { return s_.audio; }
    QSharedPointer<tl::TLDocument> document() const { return s_.document; }
    Attributes documentAttributes() const { return s_.attributes; }
    QSharedPointer<tl::TLDocumentType> documentType() const;
    QPixmap thumbnail() const { return s_.thumbnail; }
    QPixmap image() const { return s_.image; }
    qint64 size() const;
    QSharedPointer<tl::TLMessageMedia> messageMedia() const;

    // Files of this size or more are not sent: the server's limit, capped
    // where the protocol's 32-bit size fields end.
    static qint64 sizeLimit();

private:
    struct State {
        qint32 type = None;
        qint32 documentType = 4;
        QString path;
        QString mimeType;
        QString fileName;
        QString caption;
        QByteArray data;
        QByteArray thumbData;
        mutable qint64 fileId = 0;
        mutable qint64 thumbFileId = 0;
        QSharedPointer<tl::TLPhoto> photo;
        QSharedPointer<tl::TLPhotoSize> thumbSize;
        QSharedPointer<tl::TLPhotoSize> fullSize;
        QSharedPointer<tl::TLGeoPoint> geoPoint;
        QSharedPointer<tl::TLAudio> audio;
        QSharedPointer<tl::TLDocument> document;
        Attributes attributes;
        QPixmap thumbnail;
        QPixmap image;
    };

    State s_;
};

}  // namespace crv
