#include "app/appupdater.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMetaType>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QThreadPool>

#include <memory>

#include "app/core/applog.h"
#include "app/core/hashing.h"
#include "app/core/numbers.h"
#include "app/core/textutils.h"
#include "app/rvapp.h"
#include "base/appmanager/rvappmanager.h"
#include "config/deployment.h"
#include "config/globalconfig.h"
#include "net/replybody.h"

namespace crv::autoupdate {
namespace {

const char* const kCategory = "app::updater";
const QString kBackupExtension = QStringLiteral("rvbak");

constexpr int kCheckIntervalMs = 1800000;
constexpr int kCheckSpreadMs = 300000;
QPointer<AppUpdater> theUpdater;

template <typename... Args>
void logLine(AppLog::MessageType type, LogLevel level, const Args&... args)
{
    AppLog::instance()->msgv(kCategory, type, true, level, args...);
}

// A backup copy's name ends in ".rvbak" and nine digits.
const QRegularExpression& backupPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\.%1\\d{9}$").arg(QRegularExpression::escape(kBackupExtension)));
    return pattern;
}

QString joinedPath(const QString& root, const UpdateFile& file)
{
    return QDir::toNativeSeparators(root + file.path + file.name);
}

// True when the installed folder of a feed path resolves inside the install
// root as far as it exists: a link on the way must not lead out of it.
bool folderStaysInside(const QString& installRoot, const QString& path)
{
    const QString root = QFileInfo(installRoot).canonicalFilePath();
    if (root.isEmpty())
        return false;
    QFileInfo info(QDir::cleanPath(installRoot + path));
    // A dangling link counts as existing: its target is never made.
    while (!info.exists() && !info.isSymLink())
        info = QFileInfo(info.absolutePath());
    const QString resolved = info.canonicalFilePath();
    return !resolved.isEmpty() &&
           (resolved == root || resolved.startsWith(root + QLatin1Char('/')));
}

// The bits an installed file gets: the feed's, or those of its download when
// the feed gives none. A move across file systems is a copy that takes the
// umask's bits instead, and group and others never get write access.
QFileDevice::Permissions installedPermissions(const UpdateFile& file,
                                              QFileDevice::Permissions downloaded)
{
    const QFileDevice::Permissions bits =
        file.permissions != 0 ? QFileDevice::Permissions::fromInt(file.permissions) : downloaded;
    return bits & ~(QFileDevice::WriteGroup | QFileDevice::WriteOther);
}

// Makes the missing folders of a feed path under the install root, none of
// them writable by group or others whatever the umask.
bool makeInstalledFolders(const QString& installRoot, const QString& path)
{
    const QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther;
    QString folder = installRoot;
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& segment : segments) {
        folder += QLatin1Char('/') + segment;
        if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder, mode))
            return false;
    }
    return true;
}

// A link counts even when it leads nowhere: writing through it would put the
// file wherever it points.
bool isPresent(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Lists the files under the install root with their checksums, deleting old
// backup copies on the way; stops early when cancelled.
QList<UpdateFile> scanInstalled(const QString& installRoot, const QPromise<void>& promise)
{
    // Cut against the resolved root, since file paths are resolved too.
    const QString root = QFileInfo(installRoot).canonicalFilePath();
    // Its own copy: an abandoned scan may still be running beside this one.
    const QRegularExpression backup(backupPattern().pattern());
    QList<UpdateFile> files;
    QDirIterator it(installRoot, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext() && !promise.isCanceled()) {
        const QFileInfo info(it.next());
        if (backup.match(info.fileName()).hasMatch()) {
            QFile::remove(info.filePath());
            continue;
        }
        const QString canonical = info.canonicalFilePath();
        const QString folder = canonical.left(canonical.size() - info.fileName().size());
        UpdateFile file;
        file.name = info.fileName();
        file.path = folder.mid(root.size());
        file.checksum = base::fileMd5(info.filePath());
        file.size = info.size();
        file.permissions = qint32(info.permissions().toInt());
        files.append(file);
    }
    return files;
}

}  // namespace

UpdaterLimits& updaterLimits()
{
    static UpdaterLimits limits;
    return limits;
}

AppVersion AppVersion::current()
{
    return AppVersion{1, 32, 1, 4833};
}

AppUpdater* AppUpdater::instance()
{
    if (!theUpdater)
        theUpdater = new AppUpdater(QCoreApplication::instance());
    return theUpdater;
}

bool AppUpdater::exists()
{
    return !theUpdater.isNull();
}

void AppUpdater::deleteInstance()
{
    delete theUpdater.data();
}

AppUpdater::AppUpdater(QObject* parent)
    : AppUpdater(config::autoUpdateUrl(), config::storageRootPath(), config::contentsPath(), parent)
{
}

AppUpdater::AppUpdater(const QString& feedUrl, const QString& storageRoot,
                       const QString& installRoot, QObject* parent)
    : QObject(parent),
      feedUrl_(feedUrl),
      updatesFolder_(storageRoot + QStringLiteral("/updates")),
      installRoot_(installRoot)
{
    qRegisterMetaType<States>("autoupdate::States");
    qRegisterMetaType<tint64>("tint64");

    checkTimer_.setParent(this);
    checkTimer_.setSingleShot(true);
    // randomInt can return the smallest int, which stays negative: take the
    // remainder of its unsigned form.
    checkTimer_.setInterval(kCheckIntervalMs +
                            int(quint32(base::randomInt()) % quint32(kCheckSpreadMs)));
    connect(&checkTimer_, &QTimer::timeout, this, &AppUpdater::checkUpdates);

    replyTimer_.setParent(this);
    replyTimer_.setSingleShot(true);
    connect(&replyTimer_, &QTimer::timeout, this, &AppUpdater::onReplyTimeout);
}

AppUpdater::~AppUpdater()
{
    reset();
}

bool AppUpdater::hasUsableFeedUrl() const
{
    // Installed code is only as trustworthy as the channel it came over.
    if (feedUrl_.isEmpty())
        return false;
    const QUrl url(feedUrl_, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

void AppUpdater::checkUpdates()
{
    checkTimer_.start();

    if (!hasUsableFeedUrl()) {
        logLine(AppLog::Warn, LogNormal, "autoupdate url not found (seems dev version)");
        setState(Idle);
        return;
    }

    switch (state_) {
        case Checking:
            reset();
            state_ = Idle;
            reset();
            emit stateChanged(Idle);
            [[fallthrough]];
        case Idle:
        case Failed:
            reset();
            if (!scanLocalFiles()) {
                setState(Failed);
                return;
            }
            // The feed is asked for once the scan has ended.
            state_ = Checking;
            emit stateChanged(Checking);
            break;
        case ReadyToInstall:
            emit readyToUpdate(info_.version.toString(), info_.isMandatory);
            break;
        case Downloading:
        case Installing:
        case Restarting:
            logLine(AppLog::Error, LogNormal,
                    QStringLiteral("failed to check, incorrect state (%1)").arg(int(state_)));
            break;
    }
}

void AppUpdater::reset()
{
    bytesTotal_ = 0;
    bytesLoaded_ = 0;
    localFiles_.clear();
    updateFiles_.clear();
    downloadQueue_.clear();
    info_.clear();
    if (file_.isOpen())
        file_.close();
    dropReply();
    dropFileWork();
}

void AppUpdater::runFileWork(std::function<void(const QPromise<void>&)> work,
                             std::function<void()> done)
{
    dropFileWork();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFutureWatcher<void>* watcher = new QFutureWatcher<void>(this);
    fileWork_ = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, done = std::move(done)]() {
                if (watcher != fileWork_)
                    return;
                fileWork_ = nullptr;
                watcher->deleteLater();
                done();
            });
    watcher->setFuture(promise->future());
    // The work holds nothing of the updater, which may be gone when it ends.
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() {
        if (!promise->isCanceled())
            work(*promise);
        promise->finish();
    });
}

void AppUpdater::dropFileWork()
{
    if (!fileWork_)
        return;
    QFutureWatcher<void>* watcher = fileWork_;
    fileWork_ = nullptr;
    disconnect(watcher, nullptr, this, nullptr);
    watcher->future().cancel();
    watcher->deleteLater();
}

void AppUpdater::dropReply()
{
    replyTimer_.stop();
    if (!reply_)
        return;
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
}

void AppUpdater::takeReply(QNetworkReply* reply, qint64 maxBytes)
{
    dropReply();
    reply_ = reply;
    if (!reply)
        return;
    // Reads first on every readyRead: the updater takes what it collected.
    new net::ReplyBody(reply, maxBytes);
    connect(reply, &QNetworkReply::finished, this, &AppUpdater::onReplyFinished);
    connect(reply, &QNetworkReply::readyRead, this, &AppUpdater::onReplyReadyRead);
    // The feed must arrive whole in time; a file only has to keep coming.
    replyTimer_.start(state_ == Downloading ? updaterLimits().stallTimeoutMs
                                            : updaterLimits().feedTimeoutMs);
}

void AppUpdater::onReplyTimeout()
{
    if (!reply_)
        return;
    logLine(AppLog::Error, LogNormal, "network error:", int(QNetworkReply::TimeoutError));
    setState(Failed);
}

void AppUpdater::setState(States state)
{
    state_ = state;
    if (state == Idle || state == Restarting || state == Failed)
        reset();
    if (state == ReadyToInstall)
        emit readyToUpdate(info_.version.toString(), info_.isMandatory);
    emit stateChanged(state);
}

void AppUpdater::onReplyFinished()
{
    if (!reply_) {
        logLine(AppLog::Error, LogNormal, "unknown reply finished");
        setState(Failed);
        return;
    }

    net::ReplyBody* received = net::ReplyBody::of(reply_);
    // Bytes that arrived with the end of the reply still belong to the file.
    if (state_ == Downloading && received->error() == QNetworkReply::NoError && !writeReceived())
        return;

    replyTimer_.stop();
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    const QByteArray body = received->take();
    const QNetworkReply::NetworkError error = received->error();
    disconnect(reply, nullptr, this, nullptr);
    reply->deleteLater();

    // A file longer than the feed says, announced or sent.
    if (state_ == Downloading && received->exceeded()) {
        logLine(AppLog::Error, LogNormal, "loaded more bytes than needed");
        setState(Failed);
        return;
    }
    if (error != QNetworkReply::NoError) {
        logLine(AppLog::Error, LogNormal, "network error:", int(error));
        setState(Failed);
        return;
    }

    switch (state_) {
        case Downloading:
            finishDownload();
            break;
        case Checking:
            processUpdateInfo(body);
            break;
        default:
            setState(Failed);
            break;
    }
}

void AppUpdater::processUpdateInfo(const QByteArray& body)
{
    const bool parsed = info_.fromJson(body);
    const QString downloads = updatesFolder_ + QLatin1Char('/') + info_.version.folderName();
    if (!parsed || !feedFilesInside(info_, installRoot_, downloads)) {
        logLine(AppLog::Error, LogNormal, "bad format of update info");
        setState(Failed);
        return;
    }

    const AppVersion own = AppVersion::current();
    if (!(info_.version > own)) {
        logLine(AppLog::Info, LogExtended, "no updates available");
        setState(Idle);
        return;
    }
    if (info_.backCompatibility > own) {
        logLine(AppLog::Warn, LogNormal, "new version isn't back compatible");
        emit notifyNewVersion(info_.version.toString());
        setState(Idle);
        return;
    }

    bytesTotal_ = 0;
    bytesLoaded_ = 0;
    downloadQueue_.clear();
    updateFiles_.clear();
    downloadsFolder_ = downloads;
    for (const UpdateFile& file : std::as_const(info_.files)) {
        if (!localFiles_.contains(file))
            updateFiles_.append(file);
    }
    if (updateFiles_.isEmpty()) {
        logLine(AppLog::Warn, LogNormal, "nothing to update");
        setState(Idle);
        return;
    }

    // Copies left by an earlier run are checked off this thread.
    QList<std::pair<QString, UpdateFile>> copies;
    for (const UpdateFile& file : std::as_const(updateFiles_))
        copies.append({downloadedPath(file), file});
    auto downloaded = std::make_shared<QList<bool>>();
    runFileWork(
        [copies, downloaded](const QPromise<void>& promise) {
            for (const auto& [path, file] : copies) {
                if (promise.isCanceled())
                    return;
                downloaded->append(QFileInfo::exists(path) && checkDownloadedFile(path, file));
            }
        },
        [this, downloaded]() { planDownloads(*downloaded); });
}

void AppUpdater::planDownloads(const QList<bool>& downloaded)
{
    for (qsizetype i = 0; i < updateFiles_.size(); ++i) {
        if (!downloaded.value(i)) {
            downloadQueue_.append(updateFiles_.at(i));
            bytesTotal_ += updateFiles_.at(i).size;
        }
    }
    if (downloadQueue_.isEmpty()) {
        setState(ReadyToInstall);
    } else {
        state_ = Downloading;
        emit stateChanged(Downloading);
        downloadNextFile();
    }
}

bool AppUpdater::scanLocalFiles()
{
    if (!QFileInfo(installRoot_).isDir()) {
        logLine(AppLog::Error, LogNormal, "root path not exists");
        return false;
    }
    // An installed program may be hundreds of files: hashed off this thread.
    auto files = std::make_shared<QList<UpdateFile>>();
    runFileWork([root = installRoot_,
                 files](const QPromise<void>& promise) { *files = scanInstalled(root, promise); },
                [this, files]() { onLocalFilesScanned(*files); });
    return true;
}

void AppUpdater::onLocalFilesScanned(const QList<UpdateFile>& files)
{
    localFiles_ = files;
    // An install root without files fails the check.
    if (localFiles_.isEmpty()) {
        setState(Failed);
        return;
    }
    takeReply(RVApp::httpGet(QUrl(feedUrl_ + QStringLiteral("/version.json"))),
              updaterLimits().feedMaxBytes);
}

bool AppUpdater::downloadNextFile()
{
    const UpdateFile file = downloadQueue_.takeFirst();
    downloading_ = file;
    const QString path = downloadedPath(file);

    const QString folder = downloadsFolder_ + file.path;
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        logLine(AppLog::Error, LogNormal, "failed to create local file:", path);
        setState(Failed);
        return false;
    }
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        logLine(AppLog::Error, LogNormal, "failed to create local file:", path);
        setState(Failed);
        return false;
    }
    if (file.permissions != 0 &&
        !file_.setPermissions(QFileDevice::Permissions::fromInt(file.permissions))) {
        logLine(AppLog::Error, LogNormal, "failed to set file permissions:", path);
        setState(Failed);
        return false;
    }

    takeReply(RVApp::httpGet(fileUrl(file)), file.size);
    return true;
}

void AppUpdater::onReplyReadyRead()
{
    if (state_ != Downloading)
        return;
    if (!reply_ || sender() != reply_) {
        logLine(AppLog::Error, LogNormal, "unknown data were received");
        setState(Failed);
        return;
    }
    if (writeReceived())
        replyTimer_.start(updaterLimits().stallTimeoutMs);
}

bool AppUpdater::writeReceived()
{
    // Never more than the file's size from the feed.
    const QByteArray data = net::ReplyBody::of(reply_)->take();
    if (data.isEmpty())
        return true;
    const qint64 written = file_.write(data);
    if (written < data.size() || !file_.flush()) {
        file_.remove();
        logLine(AppLog::Error, LogNormal, "file write failed");
        setState(Failed);
        return false;
    }
    bytesLoaded_ += data.size();
    if (bytesLoaded_ > bytesTotal_) {
        logLine(AppLog::Error, LogNormal, "loaded more bytes than needed");
        setState(Failed);
        return false;
    }
    emit notifyDownloadProgress(bytesLoaded_, bytesTotal_);
    return true;
}

void AppUpdater::finishDownload()
{
    file_.close();
    // Each file is checked as it completes, so that only an update whose
    // every file matches the feed is offered; a bad copy is deleted.
    auto passed = std::make_shared<bool>(false);
    runFileWork([path = downloadedPath(downloading_), file = downloading_,
                 passed](const QPromise<void>&) { *passed = checkDownloadedFile(path, file); },
                [this, passed]() {
                    if (!*passed)
                        setState(Failed);
                    else if (!downloadQueue_.isEmpty())
                        downloadNextFile();
                    else
                        setState(ReadyToInstall);
                });
}

bool AppUpdater::checkDownloadedFile(const QString& path, const UpdateFile& file)
{
    const auto discard = [&path]() {
        if (!QFile::remove(path))
            logLine(AppLog::Error, LogNormal, "failed to remove:", path);
    };

    const QFileInfo info(path);
    if (!info.exists()) {
        logLine(AppLog::Error, LogNormal, "file not exists:", path);
        return false;
    }
    if (info.size() != file.size) {
        logLine(AppLog::Error, LogNormal, "bad size:", path);
        discard();
        return false;
    }
    // 0 gives no bits to compare with; the file keeps those it has.
    if (file.permissions != 0 && qint32(info.permissions().toInt()) != file.permissions &&
        !QFile::setPermissions(path, QFileDevice::Permissions::fromInt(file.permissions))) {
        logLine(AppLog::Error, LogNormal, "bad permissions:", path);
        discard();
        return false;
    }
    if (base::fileMd5(path) != file.checksum) {
        logLine(AppLog::Error, LogNormal, "bad checksum:", path);
        discard();
        return false;
    }
    return true;
}

void AppUpdater::installUpdate()
{
    if (state_ != ReadyToInstall) {
        logLine(AppLog::Error, LogNormal,
                QStringLiteral("incorrect state for update installation (%1)").arg(int(state_)));
        // An installation that has begun runs to its end or its rollback, and
        // a finished one to its restart (a second "Install" box, say).
        if (state_ != Installing && state_ != Restarting)
            setState(Failed);
        return;
    }

    state_ = Installing;
    emit stateChanged(Installing);

    // Checking and moving the files takes a while: done off this thread, and
    // never cancelled half-way.
    auto installed = std::make_shared<bool>(false);
    runFileWork(
        [files = updateFiles_, root = installRoot_, downloads = downloadsFolder_,
         updates = updatesFolder_,
         // Fixed before anything moves: the name the restart starts.
         program = QCoreApplication::applicationFilePath(), installed](const QPromise<void>&) {
            *installed = installFiles(files, root, downloads, updates, program);
        },
        [this, installed]() {
            if (*installed) {
                logLine(AppLog::Info, LogNormal, "restarting app...");
                setState(Restarting);
                // The program starts its new copy once its event loop has ended.
                base::RVAppManager::stopKeepingDrafts(ExitReasonUpdateRestart);
            } else {
                logLine(AppLog::Error, LogNormal, "updates installation failed");
                setState(Failed);
            }
        });
}

bool AppUpdater::installFiles(const QList<UpdateFile>& files, const QString& installRoot,
                              const QString& downloadsFolder, const QString& updatesFolder,
                              const QString& program)
{
    bool allGood = true;
    for (const UpdateFile& file : files) {
        if (!folderStaysInside(installRoot, file.path)) {
            logLine(AppLog::Error, LogNormal, "folder leads outside the install root:",
                    QDir::toNativeSeparators(installRoot + file.path));
            logLine(AppLog::Error, LogNormal, "bad update file:", file.path + file.name);
            allGood = false;
        } else if (!checkDownloadedFile(joinedPath(downloadsFolder, file), file)) {
            logLine(AppLog::Error, LogNormal, "bad update file:", file.path + file.name);
            allGood = false;
        }
    }
    if (!allGood)
        return false;

    const QString suffix = QStringLiteral(".%1%2").arg(
        kBackupExtension,
        base::formatDateTimeEnglish(QDateTime::currentDateTime(), QStringLiteral("hhmmsszzz")));

    bool installed = true;
    for (const UpdateFile& file : files) {
        const QString folder = QDir::toNativeSeparators(installRoot + file.path);
        if (!QFileInfo(folder).isDir() && !makeInstalledFolders(installRoot, file.path)) {
            logLine(AppLog::Error, LogNormal, "failed to create folder:", folder);
            installed = false;
            break;
        }
        const QString target = joinedPath(installRoot, file);
        const QString backup = target + suffix;
        // Moved as it is, a link too: never followed.
        if (isPresent(target) && !QDir().rename(target, backup)) {
            logLine(AppLog::Error, LogNormal,
                    QStringLiteral("unable to rename %1 => %2").arg(target, backup));
            installed = false;
            break;
        }
        const QString source = joinedPath(downloadsFolder, file);
        const QFileDevice::Permissions bits =
            installedPermissions(file, QFileInfo(source).permissions());
        if (!QFile::rename(source, target)) {
            logLine(AppLog::Error, LogNormal,
                    QStringLiteral("unable to rename %1 => %2").arg(source, target));
            installed = false;
            break;
        }
        if (!QFile::setPermissions(target, bits)) {
            logLine(AppLog::Error, LogNormal, "failed to set file permissions:", target);
            installed = false;
            break;
        }
    }

    // The restart starts the program under its name; when that cannot work
    // the old files go back and the running copy stays.
    if (installed) {
        const QFileInfo info(program);
        if (!info.isFile() || !info.isExecutable()) {
            logLine(AppLog::Error, LogNormal, "new version cannot be started:", program);
            installed = false;
        }
    }

    if (installed) {
        if (!QDir(updatesFolder).removeRecursively())
            logLine(AppLog::Warn, LogNormal, "failed to remove downloads folder");
        return true;
    }

    logLine(AppLog::Warn, LogNormal, "rollback...");
    for (const UpdateFile& file : files) {
        const QString target = joinedPath(installRoot, file);
        const QString backup = target + suffix;
        if (isPresent(backup)) {
            QFile::remove(target);
            QDir().rename(backup, target);
        }
    }
    return false;
}

QUrl AppUpdater::fileUrl(const UpdateFile& file) const
{
    // Every folder and the name are percent-encoded, so nothing in them can
    // change the structure of the address.
    QByteArray tail = "/version/" + info_.version.folderName().toLatin1() + '/';
    const QStringList segments = file.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& segment : segments)
        tail += QUrl::toPercentEncoding(segment) + '/';
    tail += QUrl::toPercentEncoding(file.name);
    const QByteArray base = QUrl(feedUrl_).toEncoded(QUrl::StripTrailingSlash);
    return QUrl::fromEncoded(base + tail, QUrl::StrictMode);
}

QString AppUpdater::downloadedPath(const UpdateFile& file) const
{
    return joinedPath(downloadsFolder_, file);
}

}  // namespace crv::autoupdate
