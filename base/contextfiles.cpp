#include "base/context/context.h"

#include "app/core/applog.h"
#include "app/core/clock.h"
#include "app/core/uifacade.h"
#include "base/context/contextcontroller.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/audiomedia.h"
#include "base/model/filemedia.h"
#include "base/model/filesize.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/useraction.h"
#include "config/datacache.h"
#include "filetasks/filereader.h"
#include "filetasks/uploads.h"

namespace crv::base {

namespace {

constexpr const char kLog[] = "context";

}  // namespace

QString formatFileSize(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1048576)
        return QStringLiteral("%1 Kb").arg(bytes / 1024);
    const float megabytes = float(bytes) / 1048576.0f;
    return QStringLiteral("%1 MB").arg(double(megabytes), 0, 'f', 1);
}

bool Context::checkFileSize(const FileReader& file, const char* text, bool translated)
{
    const qint64 limit = FileReader::sizeLimit();
    if (file.size() < limit)
        return true;
    const QString shown = translated ? tr(text) : QString::fromLatin1(text);
    UiFacade::instance()->showInfo(shown.arg(formatFileSize(limit)), QString());
    return false;
}

// The medium a message-file upload fills, and the own action it shows.
RVMediaData* Context::uploadMedia(net::Upload* upload, qint32* actionKind) const
{
    const qint64 id = qint64(upload->fileId());
    switch (upload->reader()->type()) {
        case FileReader::Photo:
            *actionKind = RVUserAction::UploadPhoto;
            return model_->photo(id);
        case FileReader::Voice:
            *actionKind = RVUserAction::UploadAudio;
            return model_->audio(id);
        default:
            *actionKind = RVUserAction::UploadDocument;
            return model_->document(id);
    }
}

void Context::setOwnUploadAction(HistoryMessage* message, const RVUserAction& action)
{
    if (History* history = message->history()) {
        RVPeerData* self = model_->selfUser();
        history->setUserAction(self ? self->toUser() : nullptr, action);
    }
    message->repaint(true);
}

void Context::sendFile(const PeerId& peer, const QSharedPointer<FileReader>& file)
{
    if (!file ||
        !checkFileSize(*file, "Couldn't upload a file, because it is too large (max size = %1)",
                       false))
        return;
    RVPeerData* target = model_->findPeer(peer.type, peer.id);
    if (!target || target->isReadOnly()) {
        UiFacade::instance()->showInfo(tr("Couldn't upload a file to this chat"), QString());
        return;
    }
    if (!controller_->createPendingMessage(target, file->caption(), file->messageMedia()))
        return;
    if (file->type() == FileReader::Voice)
        dataCache_->putAudio(file->fileId().value, file->data());
    else if (file->type() == FileReader::Document) {
        dataCache_->setLocation(file->fileId().value, file->filePath());
        // On disk before a crash can lose where the sent file lives.
        dataCache_->saveInBackground();
    }
    uploadsManager()->upload(
        file, [this](net::Upload* upload) { onUploadProgress(upload); },
        [this](net::Upload* upload) { onUploadFailed(upload); });
}

void Context::sendFileQueue(const PeerId& peer, const QList<QSharedPointer<FileReader>>& files)
{
    fileQueuePeer_ = peer;
    fileQueue_ = files;
    if (!fileQueue_.isEmpty())
        sendFile(peer, fileQueue_.takeFirst());
}

void Context::cancelUpload(quint64 fileId)
{
    const bool ended = isUploading(fileId);
    uploadsManager()->cancelUpload(fileId);
    // Gallery photos never move the file queue.
    if (ended && !photoGalleryFiles_.contains(fileId))
        sendNextQueuedFile();
}

void Context::sendNextQueuedFile()
{
    if (!fileQueue_.isEmpty())
        sendFile(fileQueuePeer_, fileQueue_.takeFirst());
}

void Context::onUploadProgress(net::Upload* upload)
{
    qint32 kind = RVUserAction::Cancel;
    const bool finished = upload->isFinished();
    if (RVMediaData* media = uploadMedia(upload, &kind)) {
        media->setUploadedBytes(qint32(upload->uploadedBytes()));
        const RVUserAction action(finished ? qint32(RVUserAction::Cancel) : kind,
                                  appClock()->serverTime());
        QSharedPointer<tl::TLInputMedia> inputMedia;
        if (finished)
            inputMedia = upload->inputMedia();
        model_->forEachMediaMessage(media, [&](HistoryMessage* message) {
            if (finished)
                sendUploadedMessage(message, inputMedia);
            setOwnUploadAction(message, action);
        });
    }
    if (finished)
        sendNextQueuedFile();
}

void Context::sendUploadedMessage(HistoryMessage* message,
                                  const QSharedPointer<tl::TLInputMedia>& inputMedia)
{
    // Deleted while its files were uploading: nothing goes out.
    if (message->isDeleted())
        return;
    if (controller_->sendMediaMessage(message, inputMedia))
        return;
    AppLog::instance()->msgv(kLog, AppLog::Error, true, LogNormal,
                             "onUploadProgress() sendMessage failed");
    message->setFailed(true);
}

void Context::onUploadFailed(net::Upload* upload)
{
    qint32 kind = RVUserAction::Cancel;
    if (RVMediaData* media = uploadMedia(upload, &kind)) {
        media->setFailed(true);
        model_->forEachMediaMessage(media, [&](HistoryMessage* message) {
            setOwnUploadAction(message, RVUserAction(RVUserAction::Cancel, 0));
        });
    }
    // The uploads waiting behind the failed one go on (cancelling an id held
    // nowhere starts the next and keeps the failed one for a retry).
    uploadsManager()->cancelUpload(0);
    sendNextQueuedFile();
    UiFacade::instance()->showError(tr("Upload failed"), QString());
}

}  // namespace crv::base
