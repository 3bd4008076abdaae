/*
 * Turns a protocol document into a media object whose class follows the MIME type, and refreshes
 * it when another copy arrives. Constructors and later refreshes both go through update, which
 * fills the shared fields first; video and audio then add their measures, from the protocol or
 * from the downloaded file. The file on disk is found through the context's data cache under the
 * document id. Received file names are cleaned separately for display and for saving.
 */
#include "base/model/documentmedia.h"

#include "app/core/applog.h"
#include "app/core/textutils.h"
#include "app/platform/system.h"
#include "base/context/context.h"
#include "base/model/photo.h"
#include "base/model/photomedia.h"
#include "base/model/tltext.h"
#include "config/datacache.h"
#include "filetasks/filereader.h"
#include "mmedia/player.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/photos.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPixmap>

namespace crv::base {

namespace {

constexpr qint32 kThumbnailSide = 320;

// Marks, embeddings, overrides and isolates that change the order in which a
// name is shown, so that "x\u202Egnp.exe" looks like "xexe.png".
bool isDirectionControl(QChar c)
{
    // The three single marks are tested here: Arabic letter mark, left-to-right mark and
    // right-to-left mark.
    const char16_t u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || isDirectionalFormatting(c);
}

QString withoutDirectionControls(QString name)
{
    name.removeIf(isDirectionControl);
    return name;
}

// A null or unlisted type becomes 4. toMessageMedia hands the number to createDocumentType, so
// both mappings have to agree.
qint32 documentTypeCode(const QSharedPointer<tl::TLDocumentType>& type)
{
    if (!type)
        return 4;
    if (type->asDocumentTypeMeetingMinutes())
        return 0;
    if (type->asDocumentTypeMeetingPresentation())
        return 1;
    if (type->asDocumentTypeMeetingReport())
        return 2;
    if (type->asDocumentTypeMeetingKPI())
        return 3;
    return 4;
}

}  // namespace

RVDocumentMedia* RVDocumentMedia::create(const tl::TL_document& document, RVModel* model)
{
    const QString mime = fromTLstring(document.mimeType);
    // This test has to precede the image one: image/gif also starts with "image", but is to be
    // handled as a video.
    if (mime.startsWith(QLatin1String("video"), Qt::CaseInsensitive) ||
        mime == QLatin1String("image/gif"))
        return new RVDocumentMediaVideo(document, model);
    if (mime.startsWith(QLatin1String("image"), Qt::CaseInsensitive))
        return new RVDocumentMediaImage(document, model);
    if (mime.startsWith(QLatin1String("audio"), Qt::CaseInsensitive) ||
        mime == QLatin1String("application/ogg"))
        return new RVDocumentMediaAudio(document, model);
    return new RVDocumentMediaOther(document, model);
}

// The document is not applied here, because a virtual call from this constructor would stop at
// this class's update. Each derived constructor calls update itself, once its own members exist.
RVDocumentMedia::RVDocumentMedia(RVModel* model) : RVFileMedia(model) {}

RVDocumentMedia::~RVDocumentMedia() = default;

QSharedPointer<tl::TLInputMedia> RVDocumentMedia::toInputMedia() const
{
    // Ids are held signed and sent unsigned. The cast keeps the bits, so -1 goes out as
    // 18446744073709551615, and update casts it back.
    return QSharedPointer<tl::TL_inputMediaDocument>::create(
        tl::core::TLlong(quint64(id())), tl::core::TLlong(quint64(accessHash())));
}

QSharedPointer<tl::TLMessageMedia> RVDocumentMedia::toMessageMedia() const
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>> attributes;
    if (!fileName_.isEmpty())
        attributes.append(QSharedPointer<tl::TL_documentAttributeFilename>::create(
            tl::core::TLstring(fileName_)));
    // The thumbnail is sent as an empty size, so an object built from this result starts without
    // the picture held here.
    return QSharedPointer<tl::TL_messageMediaDocument>::create(
        QSharedPointer<tl::TL_document>::create(
            tl::core::TLlong(quint64(id())), tl::core::TLlong(quint64(accessHash())),
            tl::core::TLint(date()), tl::core::TLstring(mimeType()), tl::core::TLint(size()),
            QSharedPointer<tl::TL_photoSizeEmpty>::create(tl::core::TLstring("full")),
            tl::core::TLint(dcId()), attributes, createDocumentType(documentType_)));
}

void RVDocumentMedia::download(const QString& path)
{
    // A name is chosen only when no path is given and no loader exists; with a loader present, a
    // second free name would not belong to the download it is handling.
    if (!path.isEmpty() || loader()) {
        RVFileMedia::download(path);
        return;
    }
    // Cleaning comes before splitting, so neither part can carry a folder from the received name
    // into the target path.
    const auto [base, extension] = splitFileName(safeFileName(fileName_));
    const QString target = uniqueFileName(system::downloadFolder(), base, extension);
    if (target.isEmpty()) {
        // Every name is taken: nothing is started.
        AppLog::instance()->msgv("filemedia", AppLog::Error, true, LogNormal,
                                 "file media download failed:", "no free file name for", base);
        // The failed state is set before anyone is told, so a listener that looks at this object
        // already finds it.
        setFailed(true);
        if (Context* owner = context())
            owner->notifyFileMediaLoadFailed(this);
        model()->updateMessages(this, false);
        return;
    }
    RVFileMedia::download(target);
}

bool RVDocumentMedia::containsPhoto(qint64 fileId) const
{
    return thumbnail_ && thumbnail_->location().fileId == fileId;
}

// Empty when there is no context or no data cache.
QByteArray RVDocumentMedia::fileData()
{
    Context* owner = context();
    return owner && owner->dataCache() ? owner->dataCache()->readFile(quint64(id())) : QByteArray();
}

QSharedPointer<AbstractPhoto> RVDocumentMedia::thumbnail() const
{
    return thumbnail_;
}

void RVDocumentMedia::update(const tl::TL_document& document)
{
    setId(qint64(document.id.value));
    setMimeType(fromTLstring(document.mimeType));
    setAccessHash(qint64(document.accessHash.value));
    setDate(document.date.value);
    setDcId(document.dcId.value);
    setSize(document.size.value);
    documentType_ = documentTypeCode(document.doctype);
    // Attributes only add or replace: a copy that lacks the file name, text preview or animated
    // mark leaves the earlier value in place, whereas the fields above are overwritten each time.
    for (const QSharedPointer<tl::TLDocumentAttribute>& attribute : document.attributes) {
        if (!attribute)
            continue;
        if (attribute->asDocumentAttributeAnimated())
            animated_ = true;
        else if (const auto* preview = attribute->asDocumentAttributeTextPreview())
            textPreview_ = fromTLstring(preview->text);
        else if (const auto* name = attribute->asDocumentAttributeFilename())
            fileName_ = fromTLstring(name->fileName);
    }
    // A thumbnail already loaded stays; one still to load gives way.
    if (!thumbnail_ || !thumbnail_->isLoaded())
        thumbnail_ = RVPhotoMedia::photoFromSize(document.thumb).photo;
}

QString RVDocumentMedia::displayName() const
{
    // A name is shown in the order of its characters, as it is saved.
    const QString shown = withoutDirectionControls(fileName_);
    if (!shown.isEmpty())
        return shown;
    // Reached also when the name consists of nothing but direction controls. Images share the
    // general caption.
    switch (kind()) {
        case Video:
            return QCoreApplication::translate("QApplication", "Video document");
        case Audio:
            return QCoreApplication::translate("QApplication", "Audio document");
        default:
            return QCoreApplication::translate("QApplication", "Document");
    }
}

QString RVDocumentMedia::safeFileName(const QString& name)
{
    // Both separators count on every platform: in "a/b\c.txt" they stand at 1 and 3, so the cut is
    // 3 and "c.txt" remains. Without a separator the cut is -1 and the whole name is kept.
    const qsizetype cut =
        qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    QString last = name.mid(cut + 1);
    last.removeIf(
        [](QChar c) { return c.category() == QChar::Other_Control || isDirectionControl(c); });
    // Tested after the removal, since dots with a control character between them become ".." only
    // then. A name ending in a separator is empty here.
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        return QStringLiteral("document");
    return last;
}

QString RVDocumentMedia::localPath() const
{
    Context* owner = context();
    if (!owner || !owner->dataCache())
        return {};
    const QString path = owner->dataCache()->location(quint64(id()));
    // The cache may still record a location whose file has since been moved or deleted, hence the
    // look at the disk.
    return !path.isEmpty() && QFileInfo::exists(path) ? path : QString();
}

RVDocumentMediaImage::RVDocumentMediaImage(const tl::TL_document& document, RVModel* model)
    : RVDocumentMedia(model)
{
    update(document);
}

RVDocumentMediaOther::RVDocumentMediaOther(const tl::TL_document& document, RVModel* model)
    : RVDocumentMedia(model)
{
    update(document);
}

RVDocumentMediaVideo::RVDocumentMediaVideo(const tl::TL_document& document, RVModel* model)
    : RVDocumentMedia(model)
{
    update(document);
}

void RVDocumentMediaVideo::onLoaded()
{
    readLocalAttributes();
}

void RVDocumentMediaVideo::update(const tl::TL_document& document)
{
    // The base goes first because it sets the id under which localPath looks for the file.
    RVDocumentMedia::update(document);
    // Once the file is here its measured values win, and the protocol's numbers no longer
    // overwrite them.
    if (isDownloaded()) {
        readLocalAttributes();
        return;
    }
    for (const QSharedPointer<tl::TLDocumentAttribute>& attribute : document.attributes) {
        if (const auto* video = attribute ? attribute->asDocumentAttributeVideo() : nullptr) {
            duration_ = video->duration.value;
            width_ = video->w.value;
            height_ = video->h.value;
        }
    }
}

void RVDocumentMediaVideo::readLocalAttributes()
{
    const QString path = localPath();
    if (path.isEmpty())
        return;
    const mmedia::VideoAttributes attributes = mmedia::Player::getVideoAttributes(path);
    width_ = attributes.width;
    height_ = attributes.height;
    // Milliseconds to the nearest second: 1499 gives 1, 1500 gives 2.
    duration_ = qint32(double(attributes.duration) / 1000.0 + 0.5);
    // A file without pictures (sound only) keeps the row face.
    if (attributes.preview.isNull())
        return;
    // QPixmap belongs to the GUI thread, so this method does too. A 1920 x 1080 frame becomes 320
    // x 180; a smaller one is not enlarged.
    QPixmap frame = QPixmap::fromImage(attributes.preview);
    if (frame.width() > kThumbnailSide || frame.height() > kThumbnailSide)
        frame = frame.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    // Takes the place of the server's thumbnail, even one already loaded.
    setThumbnail(QSharedPointer<PhotoLocal>::create(organizationId(), frame));
}

RVDocumentMediaAudio::RVDocumentMediaAudio(const tl::TL_document& document, RVModel* model)
    : RVDocumentMedia(model)
{
    update(document);
}

void RVDocumentMediaAudio::onLoaded()
{
    // Unlike for video, a duration given by the protocol is kept, and the file is measured only
    // when there is none.
    if (duration_ == 0)
        readLocalDuration();
}

void RVDocumentMediaAudio::update(const tl::TL_document& document)
{
    RVDocumentMedia::update(document);
    for (const QSharedPointer<tl::TLDocumentAttribute>& attribute : document.attributes) {
        if (const auto* audio = attribute ? attribute->asDocumentAttributeAudio() : nullptr)
            duration_ = audio->duration.value;
    }
    // Covers a document that arrives without a duration while its file is already on disk;
    // otherwise localPath is empty and the value stays 0 until onLoaded.
    if (duration_ == 0)
        readLocalDuration();
}

void RVDocumentMediaAudio::readLocalDuration()
{
    const QString path = localPath();
    // Whole seconds by integer division: 2999 ms gives 2, and 999 ms gives 0, which still counts
    // as missing.
    if (!path.isEmpty())
        duration_ = qint32(mmedia::Player::getDuration(path) / 1000);
}

}  // namespace crv::base
