#include "net/filesloader.h"

#include "app/core/applog.h"
#include "app/core/textutils.h"
#include "config/datacache.h"
#include "net/connectionwait.h"
#include "net/rpccallbacks.h"
#include "net/timings.h"
#include "tl/schema/root/files.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/storage/storage.h"

#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <limits>

namespace crv::net {

namespace {

constexpr const char* kCategory = "net::loader";

// Shared by every loader, so the parts of all downloads take the four
// download sessions in turn. GUI thread only.
quint64 g_partCounter = 0;

void logError(const char* text)
{
    AppLog::instance()->msgv(kCategory, AppLog::Error, true, LogNormal, text);
}

const QString& startFailed()
{
    static const QString text = QStringLiteral("LOADER_START_FAILED");
    return text;
}

}  // namespace

FilesLoader::FilesLoader(qint32 organizationId, qint64 fileId, qint64 accessHash, qint32 size,
                         const QString& path, DataCache* cache, qint32 kind)
    : organizationId_(organizationId),
      fileId_(fileId),
      accessHash_(accessHash),
      size_(size),
      path_(path),
      kind_(kind),
      cache_(cache)
{
    resendTimer_.setSingleShot(true);
    QObject::connect(&resendTimer_, &QTimer::timeout, [this] { resendWaiting(); });
}

FilesLoader::FilesLoader(const tl::TL_fileLocation& location, qint32 size, const QString& path,
                         DataCache* cache)
    : FilesLoader(location.organizationId.value, qint64(location.fileId.value),
                  qint64(location.accessHash.value), size, path, cache, Photo)
{
}

FilesLoader::~FilesLoader()
{
    dropPartial();
}

void FilesLoader::setCallbacks(ProgressFn progress, FinishedFn finished)
{
    progress_ = std::move(progress);
    finished_ = std::move(finished);
}

QList<qint32> FilesLoader::pendingOffsets() const
{
    QList<qint32> offsets;
    for (const PartRequestPtr& part : parts_)
        offsets.append(part->offset);
    return offsets;
}

qint32 FilesLoader::start(bool localOnly)
{
    loadedBytes_ = 0;
    status_ = Idle;
    reported_ = false;
    writeToFile_ = !path_.isEmpty() && kind_ == File;
    if (writeToFile_ && !openTarget()) {
        status_ = Failed;
        finish(true, startFailed());  // the owner may delete this loader here
        return Failed;
    }

    if (!tryLocalLoad() && !localOnly) {
        status_ = Loading;
        requestFirstParts();
        if (progress_)
            progress_();
    }

    // A part refused at once may have ended the load already. The owner may
    // delete this loader in its finished function, so nothing of it is read
    // after that.
    const qint32 status = status_;
    if (!reported_) {
        if (status == Failed)
            finish(true, startFailed());
        else if (status == Done)
            finish(false, QString());
    }
    return status;
}

bool FilesLoader::openTarget()
{
    if (file_.isOpen())
        file_.close();
    const QFileInfo target(path_);
    // A file that is there but may not be written is left as it is.
    if (target.exists() && !target.isWritable())
        return false;
    if (target.exists() && (!target.isFile() || target.isSymLink())) {
        dropPartial();
        partialPath_.clear();
        file_.setFileName(path_);
        return file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    if (!claimed_) {
        // Another running download writes there.
        if (!base::claimDownloadTarget(path_))
            return false;
        claimed_ = true;
        partialPath_ = base::partialFilePath(path_);
    }
    // A partial file left by a run that was cut off starts afresh.
    file_.setFileName(partialPath_);
    if (file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return true;
    base::releaseDownloadTarget(path_);
    claimed_ = false;
    return false;
}

bool FilesLoader::commitFile()
{
    if (partialPath_.isEmpty()) {
        file_.close();
        return true;
    }
    // Every byte is written before the file appears under its name. No fsync
    // here: on the GUI thread it could stall for seconds on a slow disk.
    bool ok = file_.flush() && file_.size() == loadedBytes_;
    file_.close();
    ok = ok && std::rename(QFile::encodeName(partialPath_).constData(),
                           QFile::encodeName(path_).constData()) == 0;
    if (!ok) {
        logError("write failed");
        QFile::remove(partialPath_);
    }
    base::releaseDownloadTarget(path_);
    claimed_ = false;
    return ok;
}

void FilesLoader::dropPartial()
{
    if (!claimed_)
        return;
    file_.close();
    QFile::remove(partialPath_);
    base::releaseDownloadTarget(path_);
    claimed_ = false;
}

bool FilesLoader::tryLocalLoad()
{
    if (!cache_)
        return false;
    QByteArray bytes;
    bool looked = false;
    if (kind_ == Photo && size_ > 0) {
        bytes = cache_->readImage(quint64(fileId_));
        looked = true;
    } else if (kind_ == Gif) {
        if (path_.isEmpty()) {
            bytes = cache_->readGiphy(quint64(fileId_));
            looked = true;
        }
    } else if (path_.isEmpty()) {
        bytes = cache_->readAudio(quint64(fileId_));
        looked = true;
    }

    if (kind_ == Gif) {
        if (looked && !bytes.isEmpty()) {
            data_ = bytes;
            status_ = Done;
        } else {
            status_ = Failed;
        }
    } else if (looked && !bytes.isEmpty()) {
        if (bytes.size() == size_) {
            data_ = bytes;
            status_ = Done;
        } else {
            status_ = Failed;
            logError("tryLocalLoad() files sizes mismatch");
        }
    }
    return status_ == Done;
}

void FilesLoader::requestFirstParts()
{
    qint32 count = 1;
    if (size_ > 0) {
        if (writeToFile_)
            file_.resize(size_);
        else
            data_.reserve(qMin(size_, kMaxReserve));
        count = qint32(qMin((qint64(size_) + kPartSize - 1) / kPartSize, qint64(kMaxParts)));
    }
    nextOffset_ = 0;
    for (qint32 i = 0; i < count; ++i) {
        auto part = PartRequestPtr::create();
        part->offset = qint32(nextOffset_);
        nextOffset_ += kPartSize;
        requestPart(part);
    }
}

void FilesLoader::requestPart(const PartRequestPtr& part)
{
    const qint32 kind = kFirstSessionKind + qint32(g_partCounter++ % 4);
    auto request = QSharedPointer<tl::storage::TLPGetFile>::create(
        tl::core::TLint(organizationId_),
        QSharedPointer<tl::TL_inputFileLocation>::create(tl::core::TLlong(quint64(fileId_)),
                                                         tl::core::TLlong(quint64(accessHash_))),
        tl::core::TLint(part->offset), tl::core::TLint(kPartSize));
    auto callback =
        rpc::RpcResultCallbackWithParam<FilesLoader, tl::storage::TLFile, qint32>::create(
            this, &FilesLoader::onPartResult, &FilesLoader::onPartError, part->offset);
    // Listed before sending: a send refused at once reports its error
    // inside send, and that error must find its part.
    parts_.append(part);
    send(request, callback, rpc::RequestOptions{5000, 3}, kind, nullptr);
}

FilesLoader::PartRequestPtr FilesLoader::takePart(qint32 offset)
{
    for (qsizetype i = 0; i < parts_.size(); ++i) {
        if (parts_.at(i)->offset == offset)
            return parts_.takeAt(i);
    }
    return {};
}

bool FilesLoader::storeBytes(const char* bytes, qint32 count, qint32 offset)
{
    if (writeToFile_ && file_.isOpen() && file_.isWritable()) {
        if (!file_.seek(offset) || file_.write(bytes, count) != count) {
            logError("write failed");
            return false;
        }
        return true;
    }
    const qsizetype end = qsizetype(offset) + count;
    if (data_.size() < end)
        data_.resize(end);
    if (count > 0)
        std::memcpy(data_.data() + offset, bytes, size_t(count));
    return true;
}

void FilesLoader::onPartResult(QSharedPointer<tl::storage::TLFile> file, qint32 offset)
{
    const PartRequestPtr part = takePart(offset);
    if (!part) {
        logError("part request not found");
        status_ = Failed;
    } else {
        const std::string& bytes = file->bytes.cdata(tl::core::TLstring::kTypeId)->value;
        const qint64 count = qint64(bytes.size());
        // A part longer than asked for, or one running past the known size
        // or past what a byte count holds, cannot be placed.
        if (count > kPartSize || (size_ > 0 && offset + count > size_) ||
            loadedBytes_ + count > std::numeric_limits<qint32>::max()) {
            logError("unknown error");
            status_ = Failed;
        } else if (count > 0 && !storeBytes(bytes.data(), qint32(count), offset)) {
            // An empty part stores nothing: at the end of a download of
            // unknown size it must not grow the buffer to its offset.
            status_ = Failed;
        } else {
            loadedBytes_ += qint32(count);
            // Only a running load goes on; after a failure the bytes are
            // still kept and counted.
            if (status_ == Loading) {
                // An empty part ends a download of unknown size.
                const bool complete =
                    size_ > 0 ? loadedBytes_ == size_ : (count == 0 || count % 1024 != 0);
                const qint64 inFlight = qint64(parts_.size()) * kPartSize + loadedBytes_;
                if (complete) {
                    if (cache_ && path_.isEmpty()) {
                        const quint64 key = quint64(cacheKey_ != 0 ? cacheKey_ : fileId_);
                        if (kind_ == Gif)
                            cache_->putGiphy(key, data_);
                        else if (kind_ == Photo)
                            cache_->putImage(key, data_);
                        else
                            cache_->putAudio(key, data_);
                    }
                    status_ = Done;
                } else if (size_ == 0 && nextOffset_ > std::numeric_limits<qint32>::max()) {
                    // No offset field reaches further.
                    logError("unknown error");
                    status_ = Failed;
                } else if (size_ == 0 || (inFlight < size_ && nextOffset_ < size_)) {
                    // Never past a known size.
                    auto next = PartRequestPtr::create();
                    next->offset = qint32(nextOffset_);
                    nextOffset_ += kPartSize;
                    requestPart(next);
                    if (progress_)
                        progress_();
                } else if (!parts_.isEmpty() && loadedBytes_ <= size_) {
                    // The parts in flight bring the rest.
                } else {
                    logError("unknown error");
                    status_ = Failed;
                }
            }
        }
    }

    if (reported_)
        return;
    if (status_ == Failed) {
        finish(true, QStringLiteral("LOADER_LOCAL_ERROR"));
    } else if (status_ == Done) {
        if (writeToFile_ && !commitFile()) {
            status_ = Failed;
            finish(true, QStringLiteral("LOADER_LOCAL_ERROR"));
            return;
        }
        finish(false, QString());
    }
}

void FilesLoader::onPartError(Error error, qint32 offset)
{
    AppLog::instance()->msgv(kCategory, AppLog::Error, true, LogNormal, "TLPGetFile",
                             error.toString());
    const PartRequestPtr part = takePart(offset);
    if (!part) {
        fail(QStringLiteral("LOCAL_UNKNOWN_PART"));
        return;
    }
    if (error.code() == Error::SessionCleanup && part->cleanups < kMaxCleanups) {
        // The session went away unanswered (a dropped connection): not a
        // failed attempt. Asked again once the connection is back, and not
        // at once, where the same drop would end the next session too.
        ++part->cleanups;
        parts_.append(part);
        waiting_.append(part);
        if (!resendTimer_.isActive()) {
            waitRounds_ = 0;
            resendTimer_.start(connectionTimings().reconnect);
        }
        return;
    }
    if (++part->attempts >= 2) {
        fail(error.toString());
        return;
    }
    requestPart(part);
}

void FilesLoader::resendWaiting()
{
    if (waiting_.isEmpty())
        return;
    const ConnectionLook look = lookAtConnection(waitRounds_, kMaxWaitRounds);
    if (look == ConnectionLook::Waiting) {
        resendTimer_.start(connectionTimings().reconnect);
        return;
    }
    const QList<PartRequestPtr> waiting = std::exchange(waiting_, {});
    if (look == ConnectionLook::Gone) {
        // The connection did not come back. The owner may delete this
        // loader in its finished function.
        for (const PartRequestPtr& part : waiting)
            parts_.removeOne(part);
        fail(Error::codeName(Error::SessionCleanup));
        return;
    }
    // A send refused at once may end the load, and the owner may delete this
    // loader then.
    const std::weak_ptr<int> alive = alive_;
    for (const PartRequestPtr& part : waiting) {
        if (parts_.removeOne(part))
            requestPart(part);
        if (alive.expired())
            return;
    }
}

void FilesLoader::fail(const QString& errorText)
{
    status_ = Failed;
    if (!reported_)
        finish(true, errorText);
}

void FilesLoader::stop()
{
    cancelAllRequests();
    resendTimer_.stop();
    waiting_.clear();
    parts_.clear();
    status_ = Stopped;
    if (progress_)
        progress_();
    finish(false, QString());
}

void FilesLoader::cancel()
{
    cancelAllRequests();
    resendTimer_.stop();
    waiting_.clear();
    parts_.clear();
    if (writeToFile_ && !partialPath_.isEmpty()) {
        // The file under the real name is never touched here.
        dropPartial();
    } else if (writeToFile_) {
        // Only a file this load opened (and truncated) is ours to remove; one
        // that could not be opened is left as it is.
        const bool opened = file_.isOpen();
        file_.close();
        if (opened && status_ != Done)
            file_.remove();
    }
}

void FilesLoader::finish(bool failed, const QString& errorText)
{
    reported_ = true;
    if (finished_)
        finished_(failed, errorText);
}

}  // namespace crv::net
