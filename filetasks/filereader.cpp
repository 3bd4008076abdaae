#include "filetasks/filereader.h"

#include "app/core/applog.h"
#include "app/core/clock.h"
#include "app/core/mimetypes.h"
#include "app/core/numbers.h"
#include "config/appsettings.h"
#include "config/runtimeconfig.h"
#include "filetasks/qexifmetadata.h"
#include "mmedia/player.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/photos.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPdfDocument>

#include <cmath>
#include <limits>
#include <optional>

namespace crv {

namespace {

constexpr const char* kCategory = "filereader";
constexpr int kPhotoLimit = 1280;
constexpr int kThumbLimit = 320;
constexpr int kJpegQuality = 84;
// A picture too large to decode whole is decoded at most this size, where
// its format allows, and then fitted as any other.
constexpr int kReducedDecodeLimit = 2 * kPhotoLimit;

template <typename... Args>
void logError(const Args&... args)
{
    AppLog::instance()->msgv(kCategory, AppLog::Error, true, LogNormal, args...);
}

qint32 serverNow()
{
    return appClock()->serverTime();
}

QSharedPointer<tl::TLFileLocation> emptyLocation()
{
    return QSharedPointer<tl::TL_fileLocation>::create(tl::core::TLlong(0), 0, tl::core::TLlong(0));
}

QSharedPointer<tl::TLPhotoSize> emptySize(const char* type)
{
    return QSharedPointer<tl::TL_photoSizeEmpty>::create(tl::core::TLstring(type));
}

bool encodeJpeg(const QImage& image, QByteArray* out)
{
    QBuffer buffer(out);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "JPG", kJpegQuality);
}

QSharedPointer<tl::TLPhotoSize> cachedSize(const char* type, const QImage& image,
                                           const QByteArray& jpeg)
{
    return QSharedPointer<tl::TL_photoSizeCached>::create(tl::core::TLstring(type), emptyLocation(),
                                                          image.width(), image.height(),
                                                          tl::core::TLstring(jpeg.toStdString()));
}

// Whether decoding a picture of this size whole would pass the image
// reader's allocation limit (32 bits a pixel).
bool tooLargeToDecode(const QSize& size)
{
    const qint64 limitMb = QImageReader::allocationLimit();
    if (limitMb <= 0 || !size.isValid())
        return false;
    if (size.width() <= kReducedDecodeLimit && size.height() <= kReducedDecodeLimit)
        return false;
    return qint64(size.width()) * size.height() * 4 > limitMb * 1024 * 1024;
}

QImage fitted(const QImage& image, int limit)
{
    if (image.width() > limit || image.height() > limit)
        return image.scaled(limit, limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// Degrees, minutes and seconds as three rationals; any other count is 0.
// A zero denominator gives no value.
std::optional<double> coordinate(const QExifValue& value)
{
    const QVector<QExifRational> parts = value.toRationalVector();
    if (parts.size() != 3)
        return 0.0;
    for (const QExifRational& r : parts) {
        if (r.second == 0)
            return std::nullopt;
    }
    auto part = [](const QExifRational& r) { return double(r.first) / double(r.second); };
    const double degrees = part(parts[0]) + part(parts[1]) / 60.0 + part(parts[2]) / 3600.0;
    if (!std::isfinite(degrees))
        return std::nullopt;
    return degrees;
}

QSharedPointer<tl::TLDocumentType> documentTypeObject(qint32 code)
{
    switch (code) {
        case 0:
            return QSharedPointer<tl::TL_documentTypeMeetingMinutes>::create();
        case 1:
            return QSharedPointer<tl::TL_documentTypeMeetingPresentation>::create();
        case 2:
            return QSharedPointer<tl::TL_documentTypeMeetingReport>::create();
        case 3:
            return QSharedPointer<tl::TL_documentTypeMeetingKPI>::create();
        default:
            return QSharedPointer<tl::TL_documentTypeFile>::create();
    }
}

qint64 drawn(qint64& id)
{
    if (id == 0)
        id = base::nextLocalFileId();
    return id;
}

// The first `count` UTF-16 units of the text, one fewer when the cut would
// split a surrogate pair (its half would travel as a replacement character).
QString wholeHead(const QString& text, qsizetype count)
{
    if (count > 0 && count < text.size() && text.at(count).isLowSurrogate() &&
        text.at(count - 1).isHighSurrogate())
        --count;
    return text.left(count);
}

}  // namespace

QSharedPointer<tl::TLGeoPoint> exifGeoPoint(const QExifMetadata& exif)
{
    const QExifMetadata::GpsTag tags[] = {QExifMetadata::GpsLatitudeRef, QExifMetadata::GpsLatitude,
                                          QExifMetadata::GpsLongitudeRef,
                                          QExifMetadata::GpsLongitude};
    for (QExifMetadata::GpsTag tag : tags) {
        if (!exif.contains(tag) || exif.value(tag).isNull())
            return {};
    }
    const std::optional<double> latitude = coordinate(exif.value(QExifMetadata::GpsLatitude));
    const std::optional<double> longitude = coordinate(exif.value(QExifMetadata::GpsLongitude));
    // A point off the globe is left out, as if the photo had none.
    if (!latitude || !longitude || *latitude > 90.0 || *longitude > 180.0)
        return {};
    const bool north = exif.value(QExifMetadata::GpsLatitudeRef).toString() == QLatin1String("N");
    const bool east = exif.value(QExifMetadata::GpsLongitudeRef).toString() == QLatin1String("E");
    return QSharedPointer<tl::TL_geoPoint>::create(north ? *latitude : -*latitude,
                                                   east ? *longitude : -*longitude);
}

QSharedPointer<tl::TLDocumentType> base::createDocumentType(qint32 code)
{
    return documentTypeObject(code);
}

FileReader::FileReader(const QString& path)
{
    s_.path = path;
    s_.photo = QSharedPointer<tl::TL_photoEmpty>::create();
    s_.geoPoint = QSharedPointer<tl::TL_geoPointEmpty>::create();
}

tl::core::TLlong FileReader::fileId() const
{
    return quint64(drawn(s_.fileId));
}

tl::core::TLlong FileReader::thumbFileId() const
{
    return quint64(drawn(s_.thumbFileId));
}

QSharedPointer<tl::TLDocumentType> FileReader::documentType() const
{
    return documentTypeObject(s_.documentType);
}

bool FileReader::initialize(qint32 mode)
{
    const QFileInfo info(s_.path);
    // Regular files only: opening a pipe waits for a writer, and uploads open
    // their files on the GUI thread.
    if (!info.isFile())
        return false;
    // Sizes travel as 32-bit fields; a larger file cannot be announced.
    if (info.size() > std::numeric_limits<qint32>::max()) {
        logError("FileReader::initialize() file too large", info.size());
        return false;
    }

    // Prepared on a copy, so a failure leaves the reader as it was.
    State next = s_;
    next.mimeType = base::mimeTypeName(s_.path);
    next.fileName = info.fileName();
    next.thumbSize = emptySize("m");
    next.fullSize = emptySize("full");
    next.attributes.append(QSharedPointer<tl::TL_documentAttributeFilename>::create(next.fileName));

    auto makeThumbnail = [&next](const QImage& picture, int limit) {
        const QImage thumb = fitted(picture, limit > 0 ? limit : kThumbLimit);
        next.thumbnail = QPixmap::fromImage(thumb);
        QByteArray jpeg;
        if (encodeJpeg(thumb, &jpeg)) {
            next.thumbData = jpeg;
            next.thumbSize = cachedSize("m", thumb, jpeg);
        }
    };

    const QString suffix = info.suffix().toLower();
    const QString& mime = next.mimeType;
    if (mime.startsWith(QLatin1String("video"), Qt::CaseInsensitive) ||
        mime == QLatin1String("image/gif")) {
        const bool isVideo = mime.startsWith(QLatin1String("video"), Qt::CaseInsensitive);
        const mmedia::VideoAttributes video = mmedia::Player::getVideoAttributes(s_.path);
        if (isVideo && video.duration == 0) {
            next.mimeType = QStringLiteral("application/octet-stream");
        } else if (!video.preview.isNull()) {
            next.attributes.append(QSharedPointer<tl::TL_documentAttributeVideo>::create(
                qint32(video.duration / 1000), video.width, video.height));
            if (!isVideo || video.isAnimation)
                next.attributes.append(QSharedPointer<tl::TL_documentAttributeAnimated>::create());
        }
        if (!video.preview.isNull())
            makeThumbnail(video.preview, kThumbLimit);
    } else if (mime.startsWith(QLatin1String("audio"), Qt::CaseInsensitive)) {
        const qint64 duration = mmedia::Player::measureDuration(s_.path);
        if (duration == 0)
            next.mimeType = QStringLiteral("application/octet-stream");
        else
            next.attributes.append(
                QSharedPointer<tl::TL_documentAttributeAudio>::create(qint32(duration / 1000)));
    } else if (mime.startsWith(QLatin1String("image")) &&
               (suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpg") ||
                suffix == QLatin1String("png") || suffix == QLatin1String("bmp"))) {
        // Turned upright as the camera's orientation tag says: the data sent
        // is re-encoded without the tag.
        QImageReader imageReader(s_.path);
        imageReader.setAutoTransform(true);
        // A camera picture of tens of megapixels is decoded reduced; the
        // size announced stays the stored one, turned as shown.
        QSize stored = imageReader.size();
        const bool reduced = tooLargeToDecode(stored);
        if (reduced) {
            imageReader.setScaledSize(
                stored.scaled(kReducedDecodeLimit, kReducedDecodeLimit, Qt::KeepAspectRatio));
            if (imageReader.transformation() & QImageIOHandler::TransformationRotate90)
                stored.transpose();
        }
        QImage picture = imageReader.read();
        if (!picture.isNull() && picture.hasAlphaChannel()) {
            QImage opaque(picture.size(), QImage::Format_RGB32);
            opaque.fill(Qt::white);
            QPainter painter(&opaque);
            painter.drawImage(0, 0, picture);
            painter.end();
            picture = opaque;
        } else if (!picture.isNull() && picture.colorCount() > 0) {
            // Smooth scaling of a one-bit picture drops its colour table
            // (a blue and white logo turns black and white).
            picture = picture.convertToFormat(QImage::Format_RGB32);
        }
        if (picture.isNull() && mode == PhotoOnly) {
            logError("FileReader::initialize() photo load error");
            return false;
        }
        if (!picture.isNull()) {
            const QSize original = reduced ? stored : picture.size();
            next.attributes.append(QSharedPointer<tl::TL_documentAttributeImageSize>::create(
                original.width(), original.height()));
            const QImage full = fitted(picture, kPhotoLimit);
            next.image = QPixmap::fromImage(full);
            QByteArray jpeg;
            if (!encodeJpeg(full, &jpeg)) {
                logError("FileReader::initialize() pixmap save error");
                return false;
            }
            next.data = jpeg;
            next.fullSize = cachedSize("full", full, jpeg);
            makeThumbnail(full, kThumbLimit);

            if (config::appSettings().geotagging() &&
                (suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpg"))) {
                QExifMetadata exif;
                if (exif.loadFromJpeg(s_.path)) {
                    if (const QSharedPointer<tl::TLGeoPoint> point = exifGeoPoint(exif))
                        next.geoPoint = point;
                }
            }

            tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>> sizes;
            sizes.append(next.thumbSize);
            sizes.append(next.fullSize);
            next.photo = QSharedPointer<tl::TL_photo>::create(
                tl::core::TLlong(quint64(drawn(next.fileId))), tl::core::TLlong(0), serverNow(),
                tl::core::TLstring(), next.geoPoint, sizes);
            if (mode == Automatic || mode == PhotoOnly)
                next.type = Photo;
        }
    } else if (mime == QLatin1String("application/pdf")) {
        QPdfDocument pdf;
        if (pdf.load(s_.path) == QPdfDocument::Error::None && pdf.pageCount() > 0) {
            const QSizeF page = pdf.pagePointSize(0);
            // A page without area has nothing to show.
            if (page.width() > 0 && page.height() > 0) {
                const int height = int(page.height() / page.width() * 1280.0);
                if (height > 0) {
                    const QSize size(kPhotoLimit, height);
                    QImage picture(size, QImage::Format_RGB32);
                    picture.fill(Qt::white);
                    QPainter painter(&picture);
                    painter.drawImage(0, 0, pdf.render(0, size));
                    painter.end();
                    makeThumbnail(picture, kPhotoLimit);
                }
            }
        }
    }

    next.document = QSharedPointer<tl::TL_document>::create(
        tl::core::TLlong(quint64(drawn(next.fileId))), tl::core::TLlong(0), serverNow(),
        next.mimeType, qint32(info.size()), next.thumbSize, config::runtimeConfig().thisDc,
        next.attributes, documentTypeObject(next.documentType));
    if (next.type == None)
        next.type = Document;
    s_ = next;
    return true;
}

bool FileReader::initDocument(qint32 documentType)
{
    s_.documentType = documentType;
    return initialize(AsDocument);
}

bool FileReader::initVoice(const QByteArray& data, qint64 durationMs)
{
    if (data.isEmpty())
        return false;
    s_.type = Voice;
    s_.mimeType = QStringLiteral("audio/ogg; codecs=opus");
    s_.fileName = QCoreApplication::translate("crv::FileReader", "Voice message");
    drawn(s_.fileId);
    s_.audio = QSharedPointer<tl::TL_audio>::create(
        tl::core::TLlong(quint64(s_.fileId)), tl::core::TLlong(0), serverNow(),
        qint32(durationMs / 1000), s_.mimeType, qint32(data.size()), 2);
    s_.data = data;
    return true;
}

bool FileReader::initLongText(const QString& text)
{
    if (text.isEmpty())
        return false;
    s_.type = LongText;
    s_.mimeType = QStringLiteral("text/plain");
    s_.data = text.toUtf8();
    const qint32 limit = config::runtimeConfig().maxTextFilePreviewLength;
    const QString preview = text.size() < limit ? text : wholeHead(text, limit).trimmed();
    s_.attributes.append(QSharedPointer<tl::TL_documentAttributeTextPreview>::create(preview));
    drawn(s_.fileId);
    s_.document = QSharedPointer<tl::TL_document>::create(
        tl::core::TLlong(quint64(s_.fileId)), tl::core::TLlong(0), serverNow(), s_.mimeType,
        qint32(s_.data.size()), emptySize("full"), config::runtimeConfig().thisDc, s_.attributes,
        documentTypeObject(s_.documentType));
    return true;
}

void FileReader::setCaption(const QString& text, bool keepPhoto)
{
    tl::TL_photo* old = s_.photo ? s_.photo->asPhoto() : nullptr;
    if (!old)
        return;
    s_.type = keepPhoto || !text.isEmpty() ? Photo : Document;
    s_.caption = text;
    s_.photo = QSharedPointer<tl::TL_photo>::create(old->id, old->accessHash, old->date, text,
                                                    old->geo, old->sizes);
}

void FileReader::setAsDocument(qint32 documentType)
{
    s_.documentType = documentType;
    s_.type = Document;
}

void FileReader::releasePicture()
{
    if (s_.type != Document)
        return;
    s_.image = QPixmap();
    s_.data.clear();
}

void FileReader::releaseImage()
{
    s_.image = QPixmap();
}

qint64 FileReader::sizeLimit()
{
    constexpr qint64 kFieldEnd = qint64(std::numeric_limits<qint32>::max()) + 1;
    return qMin(config::runtimeConfig().fileSizeLimit, kFieldEnd);
}

qint64 FileReader::size() const
{
    if (s_.type == None || s_.type == Document)
        return QFileInfo(s_.path).size();
    return s_.data.size();
}

QSharedPointer<tl::TLMessageMedia> FileReader::messageMedia() const
{
    if (s_.type == Voice && s_.audio)
        return QSharedPointer<tl::TL_messageMediaAudio>::create(s_.audio);
    if (s_.type == Photo)
        return QSharedPointer<tl::TL_messageMediaPhoto>::create(s_.photo);
    if (s_.document)
        return QSharedPointer<tl::TL_messageMediaDocument>::create(s_.document);
    return QSharedPointer<tl::TL_messageMediaEmpty>::create();
}

}  // namespace crv
