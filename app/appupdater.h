#pragma once

#include <QByteArray>
#include <QFile>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <compare>
#include <functional>

#include "app/core/rvtypes.h"

class QNetworkReply;

namespace crv::autoupdate {

// Numbers travel in stateChanged and are compared by the interface.
enum States {
    Idle = 0,
    Checking = 1,
    Downloading = 2,
    ReadyToInstall = 3,
    Installing = 4,
    Restarting = 5,
    Failed = 6,
};

// major.minor.patch.build; all -1 while unset.
struct AppVersion {
    qint32 major = -1;
    qint32 minor = -1;
    qint32 patch = -1;
    qint32 build = -1;

    // The program's own version.
    static AppVersion current();

    // "1.32.1 (4833)": what the interface shows and the signals carry.
    QString toString() const;
    // "1.32.1.4833": names the downloads folder and is part of file addresses.
    QString folderName() const;

    // Field by field in declaration order, as signed numbers.
    auto operator<=>(const AppVersion&) const = default;
};

// One file of the feed or of the installed bundle.
struct UpdateFile {
    QString name;      // file name without folder
    QString path;      // folder relative to the install root, "/" at both ends
    QString checksum;  // MD5, 32 lower-case hex digits
    qint64 size = 0;
    qint32 permissions = 0;  // QFileDevice::Permissions bits; 0 = none given

    bool operator==(const UpdateFile&) const = default;
};

// The largest bodies the updater reads, in bytes; tests may shrink them. A
// downloaded file is bounded by its size in the feed.
struct UpdaterLimits {
    qint64 feedMaxBytes = 1024 * 1024;  // "version.json"
    // A check whose feed has not arrived whole, or a download that received
    // nothing, for this long fails, in milliseconds.
    int feedTimeoutMs = 60000;
    int stallTimeoutMs = 60000;
};

// The process-wide record, read when a request starts.
UpdaterLimits& updaterLimits();

// The parsed "version.json".
struct UpdateInfo {
    AppVersion version;
    AppVersion backCompatibility;  // oldest version that may update automatically
    QList<UpdateFile> files;
    bool isMandatory = false;

    // Parses the feed document; false when it is malformed or names a file
    // outside its folder.
    bool fromJson(const QByteArray& body);
    void clear();
};

// True when every file of the feed, its path and name appended to the install
// root and to the downloads folder, stays inside both.
bool feedFilesInside(const UpdateInfo& info, const QString& installRoot, const QString& downloads);

// Keeps the installed program at the version published on the update feed:
// checks the feed periodically, downloads the files that differ into the
// storage folder and, on the user's consent, moves them into the install root
// with backup copies and a rollback. Main thread only; the file work (scan,
// checks, installation) runs on a pool thread and reports back to it.
class AppUpdater : public QObject {
    Q_OBJECT

public:
    // The process-wide updater, created on first use with the application as
    // its parent.
    static AppUpdater* instance();
    static bool exists();
    static void deleteInstance();

    // Feed address from the deployment table, storage and install roots from
    // the configuration.
    explicit AppUpdater(QObject* parent = nullptr);
    AppUpdater(const QString& feedUrl, const QString& storageRoot, const QString& installRoot,
               QObject* parent = nullptr);
    ~AppUpdater() override;

    States state() const { return state_; }
    QString availableVersion() const { return info_.version.toString(); }
    tint64 bytesTotal() const { return bytesTotal_; }
    tint64 bytesLoaded() const { return bytesLoaded_; }

    QString updatesFolder() const { return updatesFolder_; }
    QString installRoot() const { return installRoot_; }

public slots:
    void checkUpdates();
    void installUpdate();
    void onReplyFinished();
    void onReplyReadyRead();
    void onReplyTimeout();

signals:
    void stateChanged(crv::autoupdate::States state);
    void notifyDownloadProgress(tint64 bytesLoaded, tint64 bytesTotal);
    void notifyNewVersion(QString version);
    void readyToUpdate(QString version, bool isMandatoryUpdate);

private:
    void reset();
    void setState(States state);
    // The reply's body is read up to maxBytes (net::ReplyBody).
    void takeReply(QNetworkReply* reply, qint64 maxBytes);
    void dropReply();
    bool hasUsableFeedUrl() const;

    // Runs work on a pool thread and then done on this one. A reset cancels
    // the work and drops its result; at most one runs at a time.
    void runFileWork(std::function<void(const QPromise<void>&)> work, std::function<void()> done);
    void dropFileWork();

    void processUpdateInfo(const QByteArray& body);
    // Starts the scan; false when the install root is missing.
    bool scanLocalFiles();
    void onLocalFilesScanned(const QList<UpdateFile>& files);
    void planDownloads(const QList<bool>& downloaded);
    bool downloadNextFile();
    bool writeReceived();
    void finishDownload();
    // Safe on any thread; a bad copy is deleted.
    static bool checkDownloadedFile(const QString& path, const UpdateFile& file);
    // Moves the downloaded files into the install root, keeping backup
    // copies, and rolls back on a failure. Safe on any thread.
    static bool installFiles(const QList<UpdateFile>& files, const QString& installRoot,
                             const QString& downloadsFolder, const QString& updatesFolder,
                             const QString& program);
    QUrl fileUrl(const UpdateFile& file) const;

    QString downloadedPath(const UpdateFile& file) const;

    QString feedUrl_;
    QString updatesFolder_;
    QString installRoot_;
    States state_ = Idle;
    QPointer<QNetworkReply> reply_;
    UpdateInfo info_;
    QString downloadsFolder_;
    QList<UpdateFile> localFiles_;
    QList<UpdateFile> updateFiles_;
    QList<UpdateFile> downloadQueue_;
    UpdateFile downloading_;  // the file of the current download
    tint64 bytesTotal_ = 0;
    tint64 bytesLoaded_ = 0;
    QFile file_;
    QTimer checkTimer_;
    QTimer replyTimer_;
    QFutureWatcher<void>* fileWork_ = nullptr;
};

}  // namespace crv::autoupdate
