#include "base/context/context.h"

#include "app/core/applog.h"
#include "app/core/clock.h"
#include "app/core/uifacade.h"
#include "base/context/contextcontroller.h"
#include "base/history/historymessage.h"
#include "base/model/filemedia.h"
#include "base/model/filesize.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "base/model/useraction.h"
#include "config/runtimeconfig.h"
#include "filetasks/filereader.h"
#include "filetasks/uploads.h"
#include "gui/text/textcommand.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/photos.h"

#include <QFileInfo>

#include <utility>

namespace crv::base {

namespace {

constexpr const char kLog[] = "context";
constexpr qint32 kDefaultGallerySize = 10;

qint32 gallerySize()
{
    const qint32 size = config::runtimeConfig().maxImageGallerySize;
    return size < 1 ? kDefaultGallerySize : size;
}

}  // namespace

void Context::sendPhotoGallery(const PeerId& peer, const QList<QSharedPointer<FileReader>>& files)
{
    RVPeerData* target = model_->findPeer(peer.type, peer.id);
    if (!target || target->isReadOnly())
        return;
    // Galleries of an earlier call are uploading already; the new ones wait
    // for them.
    const bool wasPending = !photoGalleryMessages_.isEmpty();
    const qint64 limit = FileReader::sizeLimit();
    const qint32 size = gallerySize();
    const qsizetype count = files.size();
    QSharedPointer<PhotoGalleryMessage> current;
    for (qsizetype i = 0; i < count; ++i) {
        // Each group has its own gallery: a photo never joins the one before.
        if (i % size == 0)
            current.reset();
        const QSharedPointer<FileReader>& file = files[i];
        if (!file || file->type() != FileReader::Photo)
            continue;
        if (file->size() >= limit) {
            UiFacade::instance()->showInfo(
                QStringLiteral(
                    "Couldn't upload \"%1\" image, because it is too large (max size = %2)")
                    .arg(gui::withoutTextCommands(QFileInfo(file->filePath()).fileName()),
                         formatFileSize(limit)),
                QString());
            break;
        }
        if (i % size == 0) {
            auto media = QSharedPointer<tl::TL_messageMediaPhotoGallery>::create();
            QList<QSharedPointer<tl::TLPhoto>> photos;
            const qsizetype end = i + qMin(count - i, qsizetype(size));
            for (qsizetype j = i; j < end; ++j) {
                if (files[j] && files[j]->photo()) {
                    photos.append(files[j]->photo());
                    media->photos.append(files[j]->photo());
                }
            }
            const QString caption = files.first() ? files.first()->caption() : QString();
            HistoryBaseMessage* message = controller_->createPendingMessage(target, caption, media);
            if (!message) {
                UiFacade::instance()->showInfo(tr("Couldn't upload images to this chat"),
                                               QString());
                break;
            }
            current = QSharedPointer<PhotoGalleryMessage>::create();
            current->messageId = message->id();
            current->photos = photos;
            photoGalleryMessages_.insert(current->messageId, current);
        }
        // A group that opened on another kind of file has no gallery (its
        // message would not show the photo, so the upload could never end it).
        if (!current)
            continue;
        photoGalleryFiles_.insert(file->fileId().value, current->messageId);
        current->files.append(file);
        current->fileIds.append(file->fileId().value);
    }
    if (!wasPending && !photoGalleryMessages_.isEmpty())
        startPhotoGalleryMessageUploading(photoGalleryMessages_.first());
}

void Context::startPhotoGalleryMessageUploading(const QSharedPointer<PhotoGalleryMessage>& gallery)
{
    if (!gallery)
        return;
    for (const QSharedPointer<FileReader>& file : std::as_const(gallery->files)) {
        uploadsManager()->upload(
            file, [this](net::Upload* upload) { onPhotoGalleryUploadProgress(upload); },
            [this](net::Upload* upload) { onPhotoGalleryUploadFailed(upload); });
    }
}

void Context::finishPhotoGallery(qint32 messageId)
{
    const QSharedPointer<PhotoGalleryMessage> gallery = photoGalleryMessages_.take(messageId);
    // Its failed photos wait for a retry; the next gallery goes on meanwhile.
    if (gallery && !gallery->failedFiles.isEmpty())
        failedPhotoGalleries_.insert(messageId, gallery);
    if (!photoGalleryMessages_.isEmpty())
        startPhotoGalleryMessageUploading(photoGalleryMessages_.first());
}

QSharedPointer<Context::PhotoGalleryMessage> Context::photoGallery(qint32 messageId) const
{
    if (QSharedPointer<PhotoGalleryMessage> gallery = photoGalleryMessages_.value(messageId))
        return gallery;
    return failedPhotoGalleries_.value(messageId);
}

void Context::dropPhotoGallery(const HistoryBaseMessage* message)
{
    // Most deletions happen with no album on its way.
    if (!message || (photoGalleryMessages_.isEmpty() && failedPhotoGalleries_.isEmpty()))
        return;
    const qint32 messageId = message->id();
    const QSharedPointer<PhotoGalleryMessage> gallery = photoGallery(messageId);
    if (!gallery)
        return;
    QList<QSharedPointer<FileReader>> files = std::exchange(gallery->files, {});
    files += std::exchange(gallery->failedFiles, {});
    for (const QSharedPointer<FileReader>& file : std::as_const(files)) {
        photoGalleryFiles_.remove(file->fileId().value);
        uploadsManager()->cancelUpload(file->fileId().value);
    }
    if (failedPhotoGalleries_.remove(messageId) > 0)
        return;
    // Only the running gallery hands over to the next; one still waiting
    // leaves the running one as it is.
    if (photoGalleryMessages_.firstKey() == messageId)
        finishPhotoGallery(messageId);
    else
        photoGalleryMessages_.remove(messageId);
}

void Context::onPhotoGalleryUploadProgress(net::Upload* upload)
{
    const quint64 fileId = upload->fileId();
    const qint32 messageId = photoGalleryFiles_.value(fileId, 0);
    if (messageId == 0)
        return;
    const QSharedPointer<PhotoGalleryMessage> gallery = photoGallery(messageId);
    if (!gallery)
        return;
    RVPhotoMedia* media = model_->photo(qint64(fileId));
    if (!media)
        return;
    media->setUploadedBytes(qint32(upload->uploadedBytes()));
    const bool finished = upload->isFinished();
    if (finished) {
        photoGalleryFiles_.remove(fileId);
        // In list order: a retried photo finishes after the ones behind it.
        // The photos before it that are no longer in photoGalleryFiles_ are
        // the finished ones.
        const qsizetype place = gallery->fileIds.indexOf(fileId);
        qsizetype at = 0;
        for (qsizetype i = 0; i < place; ++i) {
            if (!photoGalleryFiles_.contains(gallery->fileIds[i]))
                ++at;
        }
        gallery->inputFiles.insert(qMin(at, gallery->inputFiles.size()), upload->inputFile());
        const QSharedPointer<FileReader> reader = upload->reader();
        const auto same = [&](const QSharedPointer<FileReader>& file) { return file == reader; };
        gallery->files.removeIf(same);
        gallery->failedFiles.removeIf(same);
    }
    const bool complete = gallery->files.isEmpty() && gallery->failedFiles.isEmpty();
    const RVUserAction action(
        finished ? qint32(RVUserAction::Cancel) : qint32(RVUserAction::UploadPhoto),
        appClock()->serverTime());
    model_->forEachMediaMessage(media, [&](HistoryMessage* message) {
        if (finished && complete) {
            auto inputMedia = QSharedPointer<tl::TL_inputMediaUploadedPhotoGallery>::create();
            for (const QSharedPointer<tl::TLInputFile>& file : std::as_const(gallery->inputFiles))
                inputMedia->files.append(file);
            sendUploadedMessage(message, inputMedia);
        }
        setOwnUploadAction(message, action);
    });
    if (finished) {
        AppLog::instance()->msgv(kLog, AppLog::Info, true, LogNormal,
                                 "onPhotoGalleryUploadProgress() -> upload->finished()");
        if (!photoGalleryMessages_.contains(messageId)) {
            // A retried photo of a gallery whose turn is over.
            if (complete)
                failedPhotoGalleries_.remove(messageId);
        } else if (gallery->files.isEmpty()) {
            finishPhotoGallery(messageId);
        }
    }
}

void Context::onPhotoGalleryUploadFailed(net::Upload* upload)
{
    const quint64 fileId = upload->fileId();
    const qint32 messageId = photoGalleryFiles_.value(fileId, 0);
    if (messageId == 0)
        return;
    RVPhotoMedia* media = model_->photo(qint64(fileId));
    if (!media)
        return;
    AppLog::instance()->msgv(kLog, AppLog::Info, true, LogNormal, "onPhotoGalleryUploadFailed()");
    media->setFailed(true);
    model_->forEachMediaMessage(media, [&](HistoryMessage* message) {
        setOwnUploadAction(message, RVUserAction(RVUserAction::Cancel, 0));
    });
    const QSharedPointer<PhotoGalleryMessage> gallery = photoGallery(messageId);
    if (!gallery) {
        photoGalleryFiles_.remove(fileId);
        return;
    }
    // The photo stays the gallery's: the message is not sent without it, and
    // a retry of its upload (resending the message) lets it go out whole.
    const QSharedPointer<FileReader> reader = upload->reader();
    const auto same = [&](const QSharedPointer<FileReader>& file) { return file == reader; };
    const bool outstanding = gallery->files.removeIf(same) > 0;
    if (!gallery->failedFiles.contains(reader))
        gallery->failedFiles.append(reader);
    if (outstanding && gallery->files.isEmpty() && photoGalleryMessages_.contains(messageId))
        finishPhotoGallery(messageId);
    // A failed upload leaves the ones behind it waiting; the others go on
    // (cancelling an id held nowhere starts the next waiting upload and
    // keeps the failed one for a retry).
    uploadsManager()->cancelUpload(0);
}

}  // namespace crv::base
