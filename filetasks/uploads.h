#pragma once

#include "app/core/asyncop.h"
#include "net/error.h"
#include "net/rpcsender.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QTimer>

#include <functional>

namespace tl {
class RVLVoid;
class TLInputFile;
class TLInputMedia;
}  // namespace tl

namespace crv {
class FileReader;
}

namespace crv::net {

// One file of an upload cut into parts, from memory or read from disk.
class UploadFile {
public:
    static constexpr qint32 kLargePart = 0x20000;
    static constexpr qint32 kSmallPart = 0x8000;

    UploadFile(quint64 fileId, qint32 partSize, const QByteArray& data, const QString& name);
    UploadFile(quint64 fileId, qint32 partSize, const QString& path, const QString& name);

    // The next part's bytes; empty when every part was read, or when a read
    // from disk gave nothing (that part is then read again next time).
    QByteArray readNextPart();
    // Closes a file read from disk; the next read opens it again where the
    // last one ended.
    void closeFile();
    QByteArray md5Result() const { return md5.result(); }

    quint64 fileId = 0;
    qint32 partSize = 0;
    qint32 partsCount = 0;
    // 64 bits inside; announced only when it fits the protocol's 32 bits.
    qint64 size = 0;
    QString name;
    qint32 readCount = 0;
    bool initialized = false;
    QList<QByteArray> parts;
    // Read from disk: the file opened when it was measured. It is open only
    // while its parts are read, so that a long queue holds no file open.
    bool onDisk = false;
    qint64 readOffset = 0;
    QFile file;
    QCryptographicHash md5{QCryptographicHash::Md5};
};

using UploadFilePtr = QSharedPointer<UploadFile>;

class Upload;
using UploadPtr = QSharedPointer<Upload>;

// One file upload of an account context: the prepared reader and the one or
// two files made from it.
class Upload {
public:
    using Callback = std::function<void(Upload*)>;

    struct PartRequest {
        PartRequest(const Upload& upload, const UploadFilePtr& file, qint32 index,
                    const QByteArray& data);

        quint64 uploadId = 0;
        UploadFilePtr file;
        qint32 index = 0;
        AbstractAsyncOp op;
        qint32 size = 0;
        quint8 sendCount = 0;
        // Times its session went away before an answer came.
        quint8 cleanups = 0;
        QByteArray data;
    };
    using PartRequestPtr = QSharedPointer<PartRequest>;

    Upload(const QSharedPointer<FileReader>& reader, Callback progress, Callback failure);

    QSharedPointer<FileReader> reader() const { return reader_; }
    quint64 fileId() const;
    qint64 uploadedBytes() const { return uploadedBytes_; }
    void addUploadedBytes(qint32 bytes) { uploadedBytes_ += bytes; }
    qint64 totalSize() const;
    bool isFinished() const;
    bool hasUnsentParts() const;
    bool isEmpty() const { return files_.isEmpty(); }
    UploadFilePtr currentFile() const { return files_.value(currentIndex_); }
    bool nextFile();
    bool prepare();
    void notifyProgress()
    {
        if (progressCallback_)
            progressCallback_(this);
    }
    void notifyFailed()
    {
        if (failureCallback_)
            failureCallback_(this);
    }
    const QList<UploadFilePtr>& files() const { return files_; }

    QSharedPointer<tl::TLInputFile> inputFile() const;
    QSharedPointer<tl::TLInputMedia> inputMedia() const;
    QString caption() const;

    QList<PartRequestPtr> requests;
    QList<PartRequestPtr> failedParts;

private:
    QSharedPointer<FileReader> reader_;
    Callback progressCallback_;
    Callback failureCallback_;
    qint32 currentIndex_ = 0;
    QList<UploadFilePtr> files_;
    qint64 uploadedBytes_ = 0;
};

// The uploads of one account context: one runs at a time, the others wait;
// failed ones are kept for a retry.
class UploadsManager : public rpc::RpcSenderInContext {
public:
    // A part whose session went away more often than this counts it as a
    // failed send.
    static constexpr quint8 kMaxCleanups = 8;
    // Parts whose session went away wait this many reconnect intervals at
    // most for the connection to come back; then the upload fails.
    static constexpr qint32 kMaxWaitRounds = 24;

    explicit UploadsManager(base::IOrganizationContext* context);
    ~UploadsManager() override;

    base::IOrganizationContext* organizationContext() override { return context_; }

    void upload(const QSharedPointer<FileReader>& reader, Upload::Callback progress,
                Upload::Callback failure);
    void process(const UploadPtr& upload);
    void retryUpload(quint64 fileId);
    void cancelUpload(quint64 fileId);
    bool isUploading(quint64 fileId) const;
    // The upload of that file failed and is kept for a retry.
    bool isFailed(quint64 fileId) const;
    void clear();

    void handleInitUpload(QSharedPointer<tl::RVLVoid> result, quint64 uploadId);
    void onInitUploadError(Error error, quint64 uploadId);
    void onPartFinished(QSharedPointer<tl::RVLVoid> result, Upload::PartRequestPtr part);
    void onPartError(Error error, Upload::PartRequestPtr part);

private:
    void startUpload(const UploadPtr& upload);
    void uploadNextPart(const UploadPtr& upload);
    void sendPart(const UploadPtr& upload, const Upload::PartRequestPtr& part);
    void failUpload(const UploadPtr& upload);
    void sendInit(const UploadPtr& upload);
    void startParts(quint64 uploadId);
    // Sends again the parts whose session went away.
    void resendWaiting();
    void forgetWaiting(quint64 uploadId);

    base::IOrganizationContext* context_;
    qint32 partCounter_ = 0;
    QMap<quint64, UploadPtr> running_;
    QMap<quint64, UploadPtr> failed_;
    QList<UploadPtr> queue_;
    // Parts still in their upload's requests whose session went away, sent
    // again once the connection is back; resendTimer_ looks every reconnect
    // interval.
    QList<Upload::PartRequestPtr> waiting_;
    QTimer resendTimer_;
    qint32 waitRounds_ = 0;
};

}  // namespace crv::net
