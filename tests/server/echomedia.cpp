#include "tests/server/echomedia.h"

#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/photos.h"

namespace testserver {

using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace {

constexpr qint32 kDataCenter = 1;

quint32 bigEndian16(const QByteArray& bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) << 8 | quint8(bytes[at + 1]);
}

}  // namespace

PictureSize jpegSize(const QByteArray& bytes)
{
    if (bytes.size() < 4 || quint8(bytes[0]) != 0xff || quint8(bytes[1]) != 0xd8)
        return {};
    qsizetype at = 2;
    while (at + 4 <= bytes.size()) {
        if (quint8(bytes[at]) != 0xff)
            return {};
        const quint8 marker = quint8(bytes[at + 1]);
        if (marker == 0xff) {
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            at += 2;
            continue;
        }
        if (marker == 0xd9 || marker == 0xda)
            return {};
        const qsizetype length = bigEndian16(bytes, at + 2);
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            if (length < 7 || at + 9 > bytes.size())
                return {};
            return {qint32(bigEndian16(bytes, at + 7)), qint32(bigEndian16(bytes, at + 5))};
        }
        if (length < 2)
            return {};
        at += 2 + length;
    }
    return {};
}

namespace {

struct Stored {
    qint64 id = 0;
    qint32 size = 0;
    PictureSize picture;
};

class Filer {
public:
    Filer(qint32 date, const std::function<qint64(quint64)>& uploadedSize)
        : date_(date), uploadedSize_(uploadedSize), files_(uploadedSize.target<UploadedFiles>())
    {
    }

    Stored stored(const QSharedPointer<tl::TLInputFile>& file, bool picture = false) const
    {
        const tl::TL_inputFile* input = file ? file->asInputFile() : nullptr;
        if (!input)
            return {};
        const quint64 id = quint64(input->id.value);
        Stored out{qint64(id), uploadedSize_ ? qint32(uploadedSize_(id)) : 0, {}};
        if (picture && files_ && files_->bytes)
            out.picture = jpegSize(files_->bytes(id));
        return out;
    }

    // The picture of an upload as one stored size; none when nothing was
    // stored under the file.
    QSharedPointer<tl::TLPhotoSize> size(const QString& type, const Stored& stored) const
    {
        if (stored.id == 0 || stored.size == 0)
            return QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring(type));
        return QSharedPointer<tl::TL_photoSize>::create(
            TLstring(type),
            QSharedPointer<tl::TL_fileLocation>::create(TLlong(stored.id),
                                                        TLint(files_ ? files_->organizationId : 0),
                                                        TLlong(kEchoedAccessHash)),
            TLint(stored.picture.width), TLint(stored.picture.height), TLint(stored.size));
    }

    QSharedPointer<tl::TLPhoto> photo(const QSharedPointer<tl::TLInputFile>& file,
                                      const TLstring& caption,
                                      const QSharedPointer<tl::TLGeoPoint>& geo) const
    {
        const Stored picture = stored(file, true);
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>> sizes;
        sizes.append(size(QStringLiteral("full"), picture));
        return QSharedPointer<tl::TL_photo>::create(TLlong(picture.id), TLlong(kEchoedAccessHash),
                                                    TLint(date_), caption, geo, sizes);
    }

    QSharedPointer<tl::TLMessageMedia> document(
        const Stored& stored, const TLstring& mimeType,
        const tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>>& attributes,
        const QSharedPointer<tl::TLDocumentType>& doctype,
        const QSharedPointer<tl::TLPhotoSize>& thumb = {}) const
    {
        return QSharedPointer<tl::TL_messageMediaDocument>::create(
            QSharedPointer<tl::TL_document>::create(
                TLlong(stored.id), TLlong(kEchoedAccessHash), TLint(date_), mimeType,
                TLint(stored.size),
                thumb ? thumb
                      : QSharedPointer<tl::TLPhotoSize>(
                            QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("s"))),
                TLint(kDataCenter), attributes,
                doctype ? doctype
                        : QSharedPointer<tl::TLDocumentType>(
                              QSharedPointer<tl::TL_documentTypeFile>::create())));
    }

private:
    qint32 date_;
    const std::function<qint64(quint64)>& uploadedSize_;
    const UploadedFiles* files_;
};

QSharedPointer<tl::TLGeoPoint> geoOf(const QSharedPointer<tl::TLInputGeoPoint>& input)
{
    const tl::TL_inputGeoPoint* point = input ? input->asInputGeoPoint() : nullptr;
    if (!point)
        return QSharedPointer<tl::TL_geoPointEmpty>::create();
    return QSharedPointer<tl::TL_geoPoint>::create(point->latitude, point->longitude);
}

}  // namespace

QSharedPointer<tl::TLMessageMedia> echoedMedia(
    const QSharedPointer<tl::messages::TLInputMessageContent>& content, qint32 date,
    const std::function<qint64(quint64)>& uploadedSize,
    const std::function<qint32(const QString&)>& userOfPhone)
{
    const auto* withMedia = content ? content->asInputMessageContentMedia() : nullptr;
    tl::TLInputMedia* media = withMedia ? withMedia->media.data() : nullptr;
    const Filer filer(date, uploadedSize);
    if (media) {
        if (auto* m = media->asInputMediaUploadedDocument())
            return filer.document(filer.stored(m->file), m->mimeType, m->attributes, m->doctype);
        if (auto* m = media->asInputMediaUploadedThumbDocument())
            return filer.document(filer.stored(m->file), m->mimeType, m->attributes, m->doctype,
                                  filer.size(QStringLiteral("m"), filer.stored(m->thumb, true)));
        if (auto* m = media->asInputMediaUploadedAudio()) {
            const Stored stored = filer.stored(m->file);
            return QSharedPointer<tl::TL_messageMediaAudio>::create(
                QSharedPointer<tl::TL_audio>::create(TLlong(stored.id), TLlong(kEchoedAccessHash),
                                                     TLint(date), m->duration, m->mimeType,
                                                     TLint(stored.size), TLint(kDataCenter)));
        }
        if (auto* m = media->asInputMediaUploadedPhotoExt())
            return QSharedPointer<tl::TL_messageMediaPhoto>::create(
                filer.photo(m->file, m->caption, geoOf(m->geoPoint)));
        if (auto* m = media->asInputMediaUploadedPhotoGallery()) {
            tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhoto>> photos;
            for (const QSharedPointer<tl::TLInputFile>& file : m->files)
                photos.append(filer.photo(file, TLstring(""), geoOf({})));
            return QSharedPointer<tl::TL_messageMediaPhotoGallery>::create(photos);
        }
        if (auto* m = media->asInputMediaGeoPoint())
            return QSharedPointer<tl::TL_messageMediaGeo>::create(geoOf(m->geoPoint));
        if (auto* m = media->asInputMediaContact()) {
            const QString phone =
                QString::fromStdString(m->phoneNumber.cdata(TLstring::kTypeId)->value);
            return QSharedPointer<tl::TL_messageMediaContact>::create(
                m->phoneNumber, m->email, m->firstName, m->lastName,
                TLint(userOfPhone ? userOfPhone(phone) : 0));
        }
    }
    return QSharedPointer<tl::TL_messageMediaEmpty>::create();
}

}  // namespace testserver
