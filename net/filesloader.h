#pragma once

#include "net/error.h"
#include "net/rpcsender.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace tl {
class TL_fileLocation;
}
namespace tl::storage {
class TLFile;
}

namespace crv {

class DataCache;

namespace net {

// Downloads one file over the protocol in parts of 64 KiB, at most four in
// flight, spread over the four download sessions. The bytes go to a local
// file or stay in memory; a download may be served from the organisation's
// media cache, and what is downloaded into memory is stored there. GUI
// thread only; destruction cancels the parts in flight.
class FilesLoader : public rpc::RpcSender {
public:
    enum Kind : qint32 { File = 0, Photo = 1, Gif = 2 };
    enum Status : qint32 { Idle = 0, Failed = 1, Stopped = 2, Loading = 3, Done = 4 };

    static constexpr qint32 kPartSize = 65536;
    static constexpr qint32 kMaxParts = 4;
    // The most memory taken ahead for a download held in memory: the size
    // comes from the server, the bytes grow as the parts come.
    static constexpr qint32 kMaxReserve = 16 * 1024 * 1024;
    static constexpr qint32 kFirstSessionKind = 20;
    // A part whose session went away more often than this counts it as a
    // failed attempt.
    static constexpr qint16 kMaxCleanups = 8;
    // Parts whose session went away wait this many reconnect intervals at
    // most for the connection to come back; then the load fails.
    static constexpr qint32 kMaxWaitRounds = 24;

    struct PartRequest {
        qint32 offset = 0;
        qint16 attempts = 0;
        // Times its session went away before an answer came.
        qint16 cleanups = 0;
    };
    using PartRequestPtr = QSharedPointer<PartRequest>;

    using ProgressFn = std::function<void()>;
    using FinishedFn = std::function<void(bool failed, const QString& errorText)>;

    // size 0: unknown. An empty path keeps the bytes in memory; cache may be
    // null and is not owned.
    FilesLoader(qint32 organizationId, qint64 fileId, qint64 accessHash, qint32 size,
                const QString& path, DataCache* cache, qint32 kind);
    // A photo, by its stored location.
    FilesLoader(const tl::TL_fileLocation& location, qint32 size, const QString& path,
                DataCache* cache);
    ~FilesLoader() override;

    void setCallbacks(ProgressFn progress, FinishedFn finished);
    // 0: the file id.
    void setCacheKey(qint64 key) { cacheKey_ = key; }

    // Begins a load and returns the status; localOnly forbids network
    // traffic. A cache hit or a start failure is reported before it returns.
    qint32 start(bool localOnly);
    // Cancels the parts in flight and reports Stopped.
    void stop();
    // Cancels the parts in flight and removes an unfinished local file.
    void cancel();

    // A regular file is written under this name beside its path and takes
    // the path's name only once every byte is in; empty when the file is
    // written in place (a device, a pipe, a link) or not at all.
    const QString& partialPath() const { return partialPath_; }

    qint32 status() const { return status_; }
    qint32 loadedBytes() const { return loadedBytes_; }
    qint32 size() const { return size_; }
    const QString& path() const { return path_; }
    const QByteArray& data() const { return data_; }
    qint32 kind() const { return kind_; }
    qint64 fileId() const { return fileId_; }
    // Offsets of the parts in flight, in request order.
    QList<qint32> pendingOffsets() const;

    // The reply handlers of a part request.
    void onPartResult(QSharedPointer<tl::storage::TLFile> file, qint32 offset);
    void onPartError(Error error, qint32 offset);

private:
    bool tryLocalLoad();
    void requestFirstParts();
    void requestPart(const PartRequestPtr& part);
    // The part at `offset`, taken out of the list; null when none.
    PartRequestPtr takePart(qint32 offset);
    bool storeBytes(const char* bytes, qint32 count, qint32 offset);
    // Opens the file that the parts are written to; false when it cannot be.
    bool openTarget();
    // Gives a complete partial file its real name; false when it is short or
    // cannot be renamed, and then it is removed.
    bool commitFile();
    // Closes the file and removes an unfinished partial file.
    void dropPartial();
    void fail(const QString& errorText);
    void finish(bool failed, const QString& errorText);
    // Asks again for the parts whose session went away.
    void resendWaiting();

    qint32 organizationId_;
    qint64 fileId_;
    qint64 accessHash_;
    qint32 size_;
    QString path_;
    qint32 kind_;
    DataCache* cache_;
    bool writeToFile_ = false;
    qint64 cacheKey_ = 0;
    qint32 loadedBytes_ = 0;
    qint32 status_ = Idle;
    QByteArray data_;
    QFile file_;
    QString partialPath_;
    // partialPath_ is claimed against other downloads and the name chooser.
    bool claimed_ = false;
    // 64 bits, so that the step past the last part of a file of the largest
    // size does not overflow.
    qint64 nextOffset_ = 0;
    QList<PartRequestPtr> parts_;
    // Parts of parts_ whose session went away, asked again once the
    // connection is back; resendTimer_ looks every reconnect interval.
    QList<PartRequestPtr> waiting_;
    QTimer resendTimer_;
    qint32 waitRounds_ = 0;
    // Expires with this loader.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    ProgressFn progress_;
    FinishedFn finished_;
    // Set once the end of this load was reported; later part results are
    // still written and counted but report nothing.
    bool reported_ = false;
};

}  // namespace net
}  // namespace crv
