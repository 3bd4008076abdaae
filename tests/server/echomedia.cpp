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
// Any value: the test server does not check access hashes.
constexpr qint64 kAccessHash = 0x5eed;

struct Stored {
    qint64 id = 0;
    qint32 size = 0;
};

Stored storedOf(const QSharedPointer<tl::TLInputFile>& file,
                const std::function<qint64(quint64)>& uploadedSize)
{
    const tl::TL_inputFile* input = file ? file->asInputFile() : nullptr;
    if (!input)
        return {};
    const quint64 id = quint64(input->id.value);
    return {qint64(id), uploadedSize ? qint32(uploadedSize(id)) : 0};
}

QSharedPointer<tl::TLMessageMedia> document(
    const Stored& stored, qint32 date, const TLstring& mimeType,
    const tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>>& attributes,
    const QSharedPointer<tl::TLDocumentType>& doctype)
{
    return QSharedPointer<tl::TL_messageMediaDocument>::create(
        QSharedPointer<tl::TL_document>::create(
            TLlong(stored.id), TLlong(kAccessHash), TLint(date), mimeType, TLint(stored.size),
            QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring(QStringLiteral("s"))),
            TLint(kDataCenter), attributes,
            doctype ? doctype
                    : QSharedPointer<tl::TLDocumentType>(
                          QSharedPointer<tl::TL_documentTypeFile>::create())));
}

}  // namespace

QSharedPointer<tl::TLMessageMedia> echoedMedia(
    const QSharedPointer<tl::messages::TLInputMessageContent>& content, qint32 date,
    const std::function<qint64(quint64)>& uploadedSize)
{
    const auto* withMedia = content ? content->asInputMessageContentMedia() : nullptr;
    tl::TLInputMedia* media = withMedia ? withMedia->media.data() : nullptr;
    if (media) {
        if (auto* m = media->asInputMediaUploadedDocument())
            return document(storedOf(m->file, uploadedSize), date, m->mimeType, m->attributes,
                            m->doctype);
        if (auto* m = media->asInputMediaUploadedThumbDocument())
            return document(storedOf(m->file, uploadedSize), date, m->mimeType, m->attributes,
                            m->doctype);
        if (auto* m = media->asInputMediaUploadedAudio()) {
            const Stored stored = storedOf(m->file, uploadedSize);
            return QSharedPointer<tl::TL_messageMediaAudio>::create(
                QSharedPointer<tl::TL_audio>::create(TLlong(stored.id), TLlong(kAccessHash),
                                                     TLint(date), m->duration, m->mimeType,
                                                     TLint(stored.size), TLint(kDataCenter)));
        }
    }
    return QSharedPointer<tl::TL_messageMediaEmpty>::create();
}

}  // namespace testserver
