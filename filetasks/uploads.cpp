/*
 * Sends files to the server piece by piece. An Upload turns a FileReader into one or two
 * UploadFiles; UploadsManager announces the current file, sends a few of its parts at once and
 * lets each answered part pull the next, moving on to the thumbnail once the document is read.
 * running_, queue_ and failed_ hold uploads by their state, and answers find theirs again by the
 * reader's file id. A failed upload keeps its unanswered parts for retryUpload(); a finished one
 * leaves through cancelUpload(), which also starts the next in the queue.
 */
#include "filetasks/uploads.h"

#include "app/core/applog.h"
#include "filetasks/filereader.h"
#include "filetasks/filetasksmanager.h"
#include "net/connectionwait.h"
#include "net/rpccallbacks.h"
#include "net/timings.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/storage/storage.h"

#include <limits>

namespace crv::net {

namespace {

constexpr const char* kCategory = "net::uploads";
// The number of parts startParts() sends off at first; afterwards each answered part makes room
// for one more.
constexpr qint32 kPartsInFlight = 4;
constexpr qint32 kFirstPartSession = 10;
constexpr qint32 kPartSessions = 4;
constexpr int kAlreadyInitialized = 70;

template <typename... Args>
void logError(const Args&... args)
{
    AppLog::instance()->msgv(kCategory, AppLog::Error, true, LogNormal, args...);
}

rpc::RequestOptions requestOptions()
{
    rpc::RequestOptions options;
    options.timeout = quint32(fileTasksTimings().request);
    options.maxSends = 3;
    return options;
}

// Parts of a file of `size` bytes; 0 when it is empty or too large to announce.
qint32 partsFor(qint64 size, qint32 partSize)
{
    // The upper bound is that of the qint32 in which sendInit() passes the size.
    if (size <= 0 || size > std::numeric_limits<qint32>::max())
        return 0;
    // Rounds up, with the sum taken in 64 bits so that it cannot overflow: 1000 bytes in parts of
    // 512 give 1511 / 512 = 2.
    return qint32((size + partSize - 1) / partSize);
}

// The length is passed so that zero bytes inside the data do not end the string.
tl::core::TLstring bytesString(const QByteArray& bytes)
{
    return tl::core::TLstring(std::string(bytes.constData(), size_t(bytes.size())));
}

// The digest grows with each readNextPart(), so it describes the whole file only once the last
// part has been read.
QSharedPointer<tl::TLInputFile> inputFileOf(const UploadFile& file, const QString& name)
{
    return QSharedPointer<tl::TL_inputFile>::create(tl::core::TLlong(file.fileId), file.partsCount,
                                                    name, bytesString(file.md5Result()));
}

}  // namespace

UploadFile::UploadFile(quint64 id, qint32 part, const QByteArray& data, const QString& fileName)
    : fileId(id), partSize(part), size(data.size()), name(fileName)
{
    partsCount = partsFor(size, partSize);
    // mid() shortens the last part: 1000 bytes with a part size of 512 are cut into 512 and 488.
    for (qint32 i = 0; i < partsCount; ++i)
        parts.append(data.mid(qsizetype(i) * partSize, partSize));
}

// Opens the file just to measure it and closes it again, so that a queued upload does not hold it
// open. If it cannot be opened, onDisk is not set and prepare() turns the file down.
UploadFile::UploadFile(quint64 id, qint32 part, const QString& path, const QString& fileName)
    : fileId(id), partSize(part), name(fileName), file(path)
{
    if (file.open(QIODevice::ReadOnly)) {
        size = file.size();
        partsCount = partsFor(size, partSize);
        onDisk = true;
        file.close();
    }
}

// Hands out the next part and adds it to the digest. Parts must be read once each and in sequence,
// so a resend uses the bytes kept in its PartRequest and not this method. An empty result means
// that nothing is left or that reading failed; the counters then stay as they were.
QByteArray UploadFile::readNextPart()
{
    if (readCount >= partsCount)
        return QByteArray();
    QByteArray bytes;
    if (onDisk) {
        // After failUpload() has closed the file, reading goes on at readOffset in the reopened
        // one.
        if (!file.isOpen() && (!file.open(QIODevice::ReadOnly) || !file.seek(readOffset))) {
            file.close();
            return bytes;
        }
        bytes = file.read(partSize);
        if (bytes.isEmpty())
            return bytes;
        readOffset += bytes.size();
    } else {
        bytes = parts.value(readCount);
    }
    ++readCount;
    md5.addData(bytes);
    if (readCount >= partsCount)
        closeFile();
    return bytes;
}

void UploadFile::closeFile()
{
    if (file.isOpen())
        file.close();
}

// Keeps the part's bytes, so that it can be sent again without reading the file. uploadId is the
// id of the whole upload, whereas file->fileId is the thumbnail's own id for a thumbnail's parts.
Upload::PartRequest::PartRequest(const Upload& upload, const UploadFilePtr& f, qint32 i,
                                 const QByteArray& bytes)
    : uploadId(upload.fileId()), file(f), index(i), size(qint32(bytes.size())), data(bytes)
{
}

Upload::Upload(const QSharedPointer<FileReader>& reader, Callback progress, Callback failure)
    : reader_(reader), progressCallback_(std::move(progress)), failureCallback_(std::move(failure))
{
}

quint64 Upload::fileId() const
{
    return reader_->fileId().value;
}

qint64 Upload::totalSize() const
{
    qint64 total = 0;
    for (const auto& file : files_)
        total += file->size;
    return total;
}

// A part in flight already counts as read, so a file read to its end is not enough: the requests
// must be empty too.
bool Upload::isFinished() const
{
    if (!requests.isEmpty())
        return false;
    return !hasUnsentParts();
}

bool Upload::hasUnsentParts() const
{
    for (const auto& file : files_) {
        if (file->readCount != file->partsCount)
            return true;
    }
    return false;
}

bool Upload::nextFile()
{
    if (currentIndex_ + 1 >= files_.size())
        return false;
    ++currentIndex_;
    return true;
}

// Builds the files anew, the main file first and a thumbnail last; inputFile() and inputMedia()
// rely on that order. If one file cannot be sent, for instance because it is empty, the whole list
// is dropped, so an upload is prepared completely or not at all.
bool Upload::prepare()
{
    currentIndex_ = 0;
    files_.clear();
    const FileReader& r = *reader_;
    switch (r.type()) {
        case FileReader::Photo:
            files_.append(
                UploadFilePtr::create(fileId(), UploadFile::kLargePart, r.data(), r.fileName()));
            break;
        case FileReader::Voice:
        case FileReader::LongText:
            files_.append(
                UploadFilePtr::create(fileId(), UploadFile::kSmallPart, r.data(), r.fileName()));
            break;
        default:
            files_.append(UploadFilePtr::create(fileId(), UploadFile::kLargePart, r.filePath(),
                                                r.fileName()));
            if (!r.thumbData().isEmpty())
                files_.append(UploadFilePtr::create(r.thumbFileId().value, UploadFile::kSmallPart,
                                                    r.thumbData(), QString()));
            break;
    }
    for (const auto& file : files_) {
        if (file->partsCount < 1 || (file->parts.isEmpty() && !file->onDisk)) {
            files_.clear();
            break;
        }
    }
    return !files_.isEmpty();
}

// Needs a prepared upload, since first() must not be called on an empty list.
QSharedPointer<tl::TLInputFile> Upload::inputFile() const
{
    return inputFileOf(*files_.first(), reader_->fileName());
}

// A photo whose reader holds no TL_photo is not turned away: it falls through to the plain
// document at the end.
QSharedPointer<tl::TLInputMedia> Upload::inputMedia() const
{
    const FileReader& r = *reader_;
    if (r.type() == FileReader::Photo) {
        if (tl::TL_photo* photo = r.photo() ? r.photo()->asPhoto() : nullptr) {
            QSharedPointer<tl::TLInputGeoPoint> geo;
            if (tl::TL_geoPoint* point = r.geoPoint() ? r.geoPoint()->asGeoPoint() : nullptr)
                geo =
                    QSharedPointer<tl::TL_inputGeoPoint>::create(point->latitude, point->longitude);
            else
                geo = QSharedPointer<tl::TL_inputGeoPointEmpty>::create();
            return QSharedPointer<tl::TL_inputMediaUploadedPhotoExt>::create(inputFile(),
                                                                             photo->caption, geo);
        }
    } else if (r.type() == FileReader::Voice) {
        const tl::TL_audio* audio = r.audio() ? r.audio()->asAudio() : nullptr;
        return QSharedPointer<tl::TL_inputMediaUploadedAudio>::create(
            inputFile(), audio ? audio->duration.value : 0, r.mimeType());
    } else if (!r.thumbData().isEmpty() && files_.size() >= 2) {
        return QSharedPointer<tl::TL_inputMediaUploadedThumbDocument>::create(
            inputFile(), inputFileOf(*files_.last(), QString()), r.mimeType(),
            r.documentAttributes(), r.documentType());
    }
    return QSharedPointer<tl::TL_inputMediaUploadedDocument>::create(
        inputFile(), r.mimeType(), r.documentType(), r.documentAttributes());
}

QString Upload::caption() const
{
    if (reader_->type() != FileReader::Photo || !reader_->photo())
        return QString();
    const tl::TL_photo* photo = reader_->photo()->asPhoto();
    if (!photo)
        return QString();
    return QString::fromStdString(photo->caption.cdata(tl::core::TLstring::kTypeId)->value);
}

UploadsManager::UploadsManager(base::IOrganizationContext* context) : context_(context)
{
    resendTimer_.setSingleShot(true);
    // The timer is a member and goes away with the manager, so the captured this outlives the
    // connection.
    QObject::connect(&resendTimer_, &QTimer::timeout, [this] { resendWaiting(); });
}

UploadsManager::~UploadsManager() = default;

void UploadsManager::upload(const QSharedPointer<FileReader>& reader, Upload::Callback progress,
                            Upload::Callback failure)
{
    process(UploadPtr::create(reader, std::move(progress), std::move(failure)));
}

// The way in for new and retried uploads alike. prepare() runs just for an upload without files,
// so a retried one keeps its read positions and digests. One upload runs at a time; the others
// wait in queue_.
void UploadsManager::process(const UploadPtr& upload)
{
    if (upload->isEmpty() && !upload->prepare()) {
        logError("process() init failed");
        failUpload(upload);
        return;
    }
    if (!running_.isEmpty()) {
        queue_.append(upload);
        return;
    }
    startUpload(upload);
}

// Begins a new upload or goes on with a failed one. A retry first resends the parts that had no
// answer; their answers then pull the parts not yet read.
void UploadsManager::startUpload(const UploadPtr& upload)
{
    if (running_.contains(upload->fileId())) {
        logError("startUpload() upload already started");
        return;
    }
    running_.insert(upload->fileId(), upload);
    const UploadFilePtr file = upload->currentFile();
    if (!upload->failedParts.isEmpty()) {
        // Works on a copy, because sendPart() runs the progress callback inside the loop.
        const auto parts = upload->failedParts;
        for (const auto& part : parts)
            sendPart(upload, part);
        upload->failedParts.clear();
        // A thumbnail announced while the last parts of its document were in
        // flight may never have been accepted: without it its parts never go.
        if (!file->initialized)
            sendInit(upload);
        return;
    }
    if (file->initialized) {
        failUpload(upload);
        return;
    }
    sendInit(upload);
}

// The request names the current file, which may be the thumbnail, while the callback carries the
// id of the upload, under which running_ knows it.
void UploadsManager::sendInit(const UploadPtr& upload)
{
    const UploadFilePtr file = upload->currentFile();
    auto request = QSharedPointer<tl::storage::TLPInitUpload>::create(
        tl::core::TLlong(file->fileId), qint32(file->size),
        QSharedPointer<tl::storage::TL_uploadTypeDocument>::create(), file->partSize);
    send(request,
         rpc::RpcResultCallbackWithParam<UploadsManager, tl::RVLVoid, quint64>::create(
             this, &UploadsManager::handleInitUpload, &UploadsManager::onInitUploadError,
             upload->fileId()),
         requestOptions(), 0);
}

void UploadsManager::handleInitUpload(QSharedPointer<tl::RVLVoid>, quint64 uploadId)
{
    startParts(uploadId);
}

// Also reached when the server reports the file as already announced, which counts as success. The
// answer names only the upload, so the current file is taken to be the announced one; moving to
// another file and announcing it therefore belong together.
void UploadsManager::startParts(quint64 uploadId)
{
    const UploadPtr upload = running_.value(uploadId);
    if (!upload) {
        logError("handleInitUpload()", "upload not found");
        return;
    }
    const UploadFilePtr file = upload->currentFile();
    // A second answer for the same file (an announcement sent again by a
    // retry) must not start its parts twice.
    if (file->initialized)
        return;
    file->initialized = true;
    const qint32 count = qMin(file->partsCount, kPartsInFlight);
    for (qint32 i = 0; i < count; ++i)
        uploadNextPart(upload);
}

void UploadsManager::onInitUploadError(Error error, quint64 uploadId)
{
    logError("TLPInitUpload", error.toString());
    if (error.code() == kAlreadyInitialized) {
        startParts(uploadId);
        return;
    }
    const UploadPtr upload = running_.value(uploadId);
    if (!upload) {
        logError("onInitUploadError()", "upload not found");
        return;
    }
    failUpload(upload);
}

// Sends one part of the current file or, when that file is read through, moves to the next and
// announces it. Answers to a document's last parts can arrive while its thumbnail is being
// announced; they stop at the initialized check, as startParts() will start the thumbnail's parts.
void UploadsManager::uploadNextPart(const UploadPtr& upload)
{
    const UploadFilePtr file = upload->currentFile();
    if (file->readCount == file->partsCount) {
        if (upload->nextFile()) {
            sendInit(upload);
            return;
        }
        logError("uploadNextPart()", "failed to start next file");
        failUpload(upload);
        return;
    }
    if (!file->initialized)
        return;
    const QByteArray bytes = file->readNextPart();
    if (bytes.isEmpty()) {
        logError("uploadNextPart()", "no more data");
        failUpload(upload);
        return;
    }
    // readNextPart() has already moved the counter on, so the index is one less: 0 for the first
    // part.
    sendPart(upload, Upload::PartRequestPtr::create(*upload, file, file->readCount - 1, bytes));
}

void UploadsManager::sendPart(const UploadPtr& upload, const Upload::PartRequestPtr& part)
{
    // Spreads the parts over the sessions in turn: counters 0 to 5 give 10, 11, 12, 13, 10 and 11.
    const qint32 kind = kFirstPartSession + partCounter_ % kPartSessions;
    ++partCounter_;
    auto request = QSharedPointer<tl::storage::TLPSaveFilePart>::create(
        tl::core::TLlong(part->file->fileId), part->index, bytesString(part->data));
    part->op =
        send(request,
             rpc::RpcResultCallbackWithParam<UploadsManager, tl::RVLVoid, Upload::PartRequestPtr>::
                 create(this, &UploadsManager::onPartFinished, &UploadsManager::onPartError, part),
             requestOptions(), kind);
    ++part->sendCount;
    upload->requests.append(part);
    upload->notifyProgress();
}

void UploadsManager::onPartFinished(QSharedPointer<tl::RVLVoid>, Upload::PartRequestPtr part)
{
    const UploadPtr upload = running_.value(part->uploadId);
    if (!upload) {
        logError("onPartFinished()", "upload not found");
        return;
    }
    if (!upload->requests.removeOne(part)) {
        logError("onPartFinished()", "part not found");
        failUpload(upload);
        return;
    }
    upload->addUploadedBytes(part->size);
    if (upload->hasUnsentParts()) {
        uploadNextPart(upload);
        return;
    }
    // This was the last answer. Progress is reported while the upload is still in running_, with
    // isFinished() already true; cancelUpload() then takes it out and starts the next one.
    if (upload->requests.isEmpty()) {
        upload->notifyProgress();
        cancelUpload(upload->fileId());
    }
}

// Dropped sessions aside, a part is sent twice before its upload fails: after the first send
// sendCount is 1 and an error sends it again, after the second it is 2. Dropped sessions are
// counted in cleanups; past kMaxCleanups they are handled like any other error.
void UploadsManager::onPartError(Error error, Upload::PartRequestPtr part)
{
    logError("TLPSaveFilePart", error.toString());
    const UploadPtr upload = running_.value(part->uploadId);
    if (!upload) {
        logError("TLPSaveFilePart", "upload not found");
        return;
    }
    if (!upload->requests.removeOne(part)) {
        logError("TLPSaveFilePart", "part not found");
        failUpload(upload);
        return;
    }
    if (error.code() == Error::SessionCleanup && part->cleanups < kMaxCleanups) {
        // The session went away unanswered (a dropped connection): not a
        // failed send. Sent again once the connection is back, and not at
        // once, where the same drop would end the next session too. It stays
        // in flight meanwhile.
        ++part->cleanups;
        // Takes back the increment made by sendPart(), so the resend leaves the count where it
        // was: 1 becomes 0 and then 1 again.
        if (part->sendCount > 0)
            --part->sendCount;
        // Listed again so that the answers to other parts do not find requests empty and end the
        // upload while this one waits.
        upload->requests.append(part);
        waiting_.append(part);
        // One timer serves all waiting parts. A running one is left alone, or further dropped
        // parts would keep putting the resend off.
        if (!resendTimer_.isActive()) {
            waitRounds_ = 0;
            resendTimer_.start(connectionTimings().reconnect);
        }
        return;
    }
    if (part->sendCount <= 1) {
        sendPart(upload, part);
        return;
    }
    logError("onPartError()", error.toString());
    part->sendCount = 0;
    part->cleanups = 0;
    upload->failedParts.append(part);
    failUpload(upload);
}

void UploadsManager::resendWaiting()
{
    if (waiting_.isEmpty())
        return;
    const ConnectionLook look = lookAtConnection(waitRounds_, kMaxWaitRounds);
    if (look == ConnectionLook::Waiting) {
        resendTimer_.start(connectionTimings().reconnect);
        return;
    }
    // Emptied before the loop, since failUpload() removes entries from waiting_ while the loop
    // runs.
    const QList<Upload::PartRequestPtr> waiting = std::exchange(waiting_, {});
    for (const auto& part : waiting) {
        const UploadPtr upload = running_.value(part->uploadId);
        // Skips parts whose upload was failed by an earlier turn of this loop or cancelled from a
        // callback.
        if (!upload || !upload->requests.contains(part))
            continue;
        if (look == ConnectionLook::Gone) {
            // The connection did not come back.
            logError("onPartError()", Error::codeName(Error::SessionCleanup));
            failUpload(upload);
            continue;
        }
        // sendPart() lists the part again; left in place it would be there twice, and one answer
        // would not clear it.
        upload->requests.removeOne(part);
        sendPart(upload, part);
    }
}

void UploadsManager::forgetWaiting(quint64 uploadId)
{
    waiting_.removeIf([uploadId](const auto& part) { return part->uploadId == uploadId; });
}

// Moves the upload to failed_ and turns its parts in flight into failed parts with fresh counts,
// so that a retry can go on from there. The callback comes last, when failed_ already holds the
// upload, so it can call retryUpload() or cancelUpload() itself.
void UploadsManager::failUpload(const UploadPtr& upload)
{
    forgetWaiting(upload->fileId());
    for (const auto& part : upload->requests) {
        part->op.cancel();
        part->sendCount = 0;
        part->cleanups = 0;
        upload->failedParts.append(part);
    }
    upload->requests.clear();
    // A failed upload waits for a retry without holding its file open.
    for (const auto& file : upload->files())
        file->closeFile();
    running_.remove(upload->fileId());
    failed_.insert(upload->fileId(), upload);
    upload->notifyFailed();
}

void UploadsManager::retryUpload(quint64 fileId)
{
    const UploadPtr upload = failed_.take(fileId);
    if (!upload) {
        logError("retryUpload()", "upload not found");
        return;
    }
    process(upload);
}

// Serves both a cancelled upload and one that has just finished, and runs neither callback. The id
// is looked for among failed, running and queued uploads; an unknown one removes nothing, though
// the queue may still move on.
void UploadsManager::cancelUpload(quint64 fileId)
{
    failed_.remove(fileId);
    if (const UploadPtr upload = running_.value(fileId)) {
        forgetWaiting(fileId);
        for (const auto& part : upload->requests)
            part->op.cancel();
        upload->requests.clear();
        running_.remove(fileId);
    } else {
        for (qsizetype i = 0; i < queue_.size(); ++i) {
            if (queue_[i]->fileId() == fileId) {
                queue_.removeAt(i);
                break;
            }
        }
    }
    if (!queue_.isEmpty() && running_.isEmpty())
        startUpload(queue_.takeFirst());
}

bool UploadsManager::isFailed(quint64 fileId) const
{
    return failed_.contains(fileId);
}

// Queued uploads count as uploading even before their turn comes.
bool UploadsManager::isUploading(quint64 fileId) const
{
    if (running_.contains(fileId))
        return true;
    for (const auto& upload : queue_) {
        if (upload->fileId() == fileId)
            return true;
    }
    return false;
}

// Drops all uploads without telling their callbacks. Answers look their upload up by id, so one
// arriving after this finds nothing and is just logged.
void UploadsManager::clear()
{
    running_.clear();
    queue_.clear();
    failed_.clear();
    waiting_.clear();
    resendTimer_.stop();
    cancelAllRequests();
    partCounter_ = 0;
}

}  // namespace crv::net
