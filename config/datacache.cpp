/*
 * Caches files on disk in one folder per organization, and keeps an index from ids to file paths.
 * initialize() comes first: it derives the folders from the organization id and loads the index.
 * Audio, photo and giphy files are named by id in their own folders and bypass the index, which
 * serves setLocation(), location(), moveLocation() and readFile(). Index changes stay in memory
 * until save() writes them on the calling thread or saveInBackground() hands a snapshot to a pool
 * task. Both go through one Writer, which keeps an older snapshot from overwriting a newer one.
 */
#include "config/datacache.h"

#include "app/core/applog.h"
#include "app/core/organizationcontext.h"
#include "config/globalconfig.h"
#include "config/privatefiles.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QThreadPool>
#include <QtEndian>

#include <optional>

namespace crv {
namespace {

const char* const kCategory = "datacache";
// Pinned for writing and reading alike, so the index encoding does not follow the Qt version in
// use.
constexpr int kStreamVersion = QDataStream::Qt_5_6;

template <typename... Args>
void logLine(AppLog::MessageType type, LogLevel level, const Args&... args)
{
    AppLog::instance()->msgv(kCategory, type, true, level, args...);
}

// An empty storage root gives an empty path, which callers test for.
QString cacheRoot()
{
    const QString root = config::storageRootPath();
    return root.isEmpty() ? QString() : root + QStringLiteral("/cache");
}

// File names are the id in lower-case hexadecimal without padding: id 255 becomes "ff".
QString fileIn(const QString& folder, quint64 id)
{
    return folder + QLatin1Char('/') + QString::number(id, 16);
}

// The whole file, or empty bytes; an empty folder path names no file.
QByteArray readIn(const QString& folder, quint64 id)
{
    if (folder.isEmpty())
        return QByteArray();
    QFile file(fileIn(folder, id));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool existsIn(const QString& folder, quint64 id)
{
    return !folder.isEmpty() && QFile::exists(fileIn(folder, id));
}

// The magic number and version are little-endian, unlike the big-endian stream after them;
// readDataCacheIndex() depends on the same split.
bool writeWord(QIODevice& device, quint32 value)
{
    uchar bytes[4];
    qToLittleEndian(value, bytes);
    return device.write(reinterpret_cast<const char*>(bytes), 4) == 4;
}

// Writes `locations` to the index file of `rootPath` under `cacheRoot`.
bool writeIndex(const QString& cacheRootPath, const QString& rootPath, const QString& dbPath,
                const QMap<quint64, QString>& locations)
{
    if (!config::makePrivateFolder(cacheRootPath) || !config::makePrivateFolder(rootPath)) {
        logLine(AppLog::Error, LogNormal, "save() failed to create organization cache root");
        return false;
    }
    // Replaced as a whole once complete; a failed save keeps the old index.
    QSaveFile file(dbPath);
    if (!file.open(QIODevice::WriteOnly)) {
        logLine(AppLog::Error, LogNormal, "save() failed to create locations db");
        return false;
    }
    if (!writeWord(file, DataCache::kDbMagic)) {
        logLine(AppLog::Error, LogNormal, "save() failed to write magic number");
        return false;
    }
    if (!writeWord(file, DataCache::kDbVersion)) {
        logLine(AppLog::Error, LogNormal, "save() failed to write version");
        return false;
    }
    // The stream continues after the eight header bytes. One entry with id 5 and path "/a" makes a
    // 28-byte file: 8 of header, 4 of count, 8 of id, 4 of text length and 4 of UTF-16 text.
    QDataStream stream(&file);
    stream.setVersion(kStreamVersion);
    stream.setByteOrder(QDataStream::BigEndian);
    stream << quint32(locations.size());
    for (auto it = locations.cbegin(); it != locations.cend(); ++it)
        stream << it.key() << it.value();
    // flush() reports a failed write of the buffered tail, which commit() misses.
    if (stream.status() != QDataStream::Ok || !file.flush() || !file.commit()) {
        logLine(AppLog::Error, LogNormal, "save() failed to write locations db");
        return false;
    }
    return true;
}

}  // namespace

// State shared by the cache and its pool task, which holds its own reference and so may outlive
// the cache. There is one pending slot, and a newer snapshot replaces a waiting one: if A is being
// written while B and then C are queued, only A and C reach the disk.
struct DataCache::Writer {
    struct Job {
        QString cacheRoot;
        QString rootPath;
        QString dbPath;
        QMap<quint64, QString> locations;
    };

    // Guards pending and busy.
    QMutex mutex;
    std::optional<Job> pending;
    // A pool task is writing or about to.
    bool busy = false;
    // Held while the index file is written or removed. Taken while holding
    // mutex, never the other way round.
    QMutex writing;

    // Drops a write not yet begun; the caller then takes `writing`, which
    // waits for one on its way.
    void dropPending()
    {
        QMutexLocker lock(&mutex);
        pending.reset();
    }

    static void run(const std::shared_ptr<Writer>& writer)
    {
        for (;;) {
            QMutexLocker lock(&writer->mutex);
            if (!writer->pending) {
                // Cleared under the same lock that found no job, so saveInBackground() either sees
                // a task that will still look at `pending` or starts a new one.
                writer->busy = false;
                return;
            }
            // Moving the job out leaves the optional engaged; without the reset the loop would run
            // again on an emptied job.
            const Job job = std::move(*writer->pending);
            writer->pending.reset();
            // Taken before the job can be dropped as outdated by save().
            QMutexLocker writing(&writer->writing);
            // Released before the slow disk work, so a newer snapshot can be queued meanwhile.
            lock.unlock();
            writeIndex(job.cacheRoot, job.rootPath, job.dbPath, job.locations);
        }
    }
};

DataCache::DataCache(base::IOrganizationContext* owner)
    : owner_(owner), writer_(std::make_shared<Writer>())
{
}

bool DataCache::save()
{
    if (rootPath_.isEmpty())
        return false;
    // A waiting snapshot is older than the current map and would overwrite it if written later. It
    // is dropped before `writing` is taken, because run() waits for `writing` while holding
    // `mutex`, and the opposite order could deadlock.
    writer_->dropPending();
    QMutexLocker writing(&writer_->writing);
    return writeIndex(cacheRoot(), rootPath_, dbPath_, locations_);
}

void DataCache::saveInBackground()
{
    if (rootPath_.isEmpty())
        return;
    QMutexLocker lock(&writer_->mutex);
    // The map is shared, not copied, until this thread changes it.
    writer_->pending = Writer::Job{cacheRoot(), rootPath_, dbPath_, locations_};
    // The running task looks at `pending` again before it ends, so it picks this job up.
    if (writer_->busy)
        return;
    writer_->busy = true;
    QThreadPool::globalInstance()->start([writer = writer_] { Writer::run(writer); });
}

bool DataCache::initialize()
{
    const int organizationId = owner_ ? owner_->organizationId() : 0;
    // Cleared before the organization is checked, so that without one the reads find nothing and
    // save() returns false instead of using the previous organization's folders.
    rootPath_.clear();
    dbPath_.clear();
    audioPath_.clear();
    photosPath_.clear();
    giphyPath_.clear();
    if (organizationId == 0)
        return false;

    const QString cache = cacheRoot();
    const QString root =
        cache.isEmpty() ? QString() : cache + QLatin1Char('/') + QString::number(organizationId);
    // Without a storage root no folder is made (it would land at "/cache").
    rootPath_ = root;
    if (root.isEmpty() || !config::makePrivateFolder(cache) || !config::makePrivateFolder(root)) {
        logLine(AppLog::Error, LogNormal, "initialize() failed to create organization cache root");
        return false;
    }
    dbPath_ = root + QStringLiteral("/files.db");
    audioPath_ = root + QStringLiteral("/audio");
    photosPath_ = root + QStringLiteral("/photos");
    giphyPath_ = root + QStringLiteral("/giphy");
    return load();
}

// A bad header returns false and leaves `locations` as it was. A damaged entry list returns true
// with an empty map, so a partial index is never handed out.
bool readDataCacheIndex(QIODevice* device, QMap<quint64, QString>* locations)
{
    const QByteArray magic = device->read(4);
    if (magic.size() != 4 || qFromLittleEndian<quint32>(magic.constData()) != DataCache::kDbMagic) {
        logLine(AppLog::Error, LogNormal, "load() bad magic number");
        return false;
    }
    const QByteArray version = device->read(4);
    if (version.size() != 4) {
        logLine(AppLog::Error, LogNormal, "failed to read version");
        return false;
    }
    if (qFromLittleEndian<quint32>(version.constData()) != DataCache::kDbVersion) {
        logLine(AppLog::Info, LogNormal, "load() db version changed");
        return false;
    }

    QDataStream stream(device);
    stream.setVersion(kStreamVersion);
    stream.setByteOrder(QDataStream::BigEndian);
    locations->clear();
    quint32 count = 0;
    stream >> count;
    // The count is not relied on alone: with a count of 3 and two entries present, the third read
    // fails, the loop stops and the two entries read are cleared below.
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        quint64 id = 0;
        QString path;
        stream >> id >> path;
        if (stream.status() != QDataStream::Ok)
            break;
        locations->insert(id, path);
    }
    if (stream.status() != QDataStream::Ok)
        locations->clear();
    return true;
}

bool DataCache::load()
{
    // No index file yet is a normal start, not a failure.
    if (dbPath_.isEmpty() || !QFile::exists(dbPath_))
        return true;
    QFile file(dbPath_);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return readDataCacheIndex(&file, &locations_);
}

void DataCache::cleanup()
{
    logLine(AppLog::Info, LogExtended, "cleanup cached data");
    if (rootPath_.isEmpty())
        return;
    // A snapshot written after the removal would create the folder again, so a waiting one is
    // dropped and one under way is waited for.
    writer_->dropPending();
    QMutexLocker writing(&writer_->writing);
    QDir root(rootPath_);
    if (root.exists())
        root.removeRecursively();
}

void DataCache::cleanupAll()
{
    logLine(AppLog::Info, LogExtended, "cleanup all cached data");
    // Without a storage root there is nothing of ours to remove.
    const QString cache = cacheRoot();
    if (cache.isEmpty())
        return;
    // Each organization's folder lies inside this one, so they go together.
    QDir folder(cache);
    if (folder.exists())
        folder.removeRecursively();
}

void DataCache::setLocation(quint64 id, const QString& path)
{
    locations_.insert(id, path);
}

QString DataCache::location(quint64 id) const
{
    return locations_.value(id);
}

QByteArray DataCache::readFile(quint64 id) const
{
    const QString path = location(id);
    // An unknown id, an unreadable file and an empty file all give empty bytes.
    if (path.isEmpty())
        return QByteArray();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool DataCache::moveLocation(quint64 from, quint64 to)
{
    if (from == to)
        return false;
    // Only the map changes: the file stays where it is, and the index on disk keeps the old id
    // until the next save. A path already held under `to` is replaced.
    const QString path = locations_.take(from);
    if (path.isEmpty())
        return false;
    locations_.insert(to, path);
    return true;
}

bool DataCache::put(const QString& folder, quint64 id, const QByteArray& bytes,
                    const char* makeError, const char* writeError)
{
    if (!config::makePrivateFolder(folder)) {
        logLine(AppLog::Error, LogNormal, makeError);
        return false;
    }
    // Written in full or not at all: a cut file would later be served whole.
    QSaveFile file(fileIn(folder, id));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Until commit() succeeds, an earlier file with this id stays in place.
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        file.cancelWriting();
        logLine(AppLog::Error, LogNormal, writeError);
        return false;
    }
    return true;
}

bool DataCache::putAudio(quint64 id, const QByteArray& bytes)
{
    return put(audioPath_, id, bytes, "putAudio() failed to create audio cache",
               "putAudio() failed to write audio file");
}

QByteArray DataCache::readAudio(quint64 id) const
{
    return readIn(audioPath_, id);
}

bool DataCache::hasAudio(quint64 id) const
{
    return existsIn(audioPath_, id);
}

// A missing file gives -1, which keeps it apart from an empty one with size 0.
qint64 DataCache::audioSize(quint64 id) const
{
    if (audioPath_.isEmpty())
        return -1;
    const QFileInfo info(fileIn(audioPath_, id));
    return info.isFile() ? info.size() : -1;
}

bool DataCache::updateCachedAudioId(quint64 oldId, quint64 newId)
{
    if (audioPath_.isEmpty() || !QFileInfo(audioPath_).isDir()) {
        logLine(AppLog::Error, LogNormal, "updateCachedAudioId() audio cache not found");
        return false;
    }
    const QString from = fileIn(audioPath_, oldId);
    if (!QFile::exists(from))
        return false;
    // QFile::rename() does not overwrite, so this returns false when the new id already has a
    // file.
    return QFile::rename(from, fileIn(audioPath_, newId));
}

bool DataCache::putImage(quint64 id, const QByteArray& bytes)
{
    // Id 0 is refused for photos only; audio and giphy files accept it.
    if (id == 0) {
        logLine(AppLog::Error, LogNormal, "putImage() null photo id");
        return false;
    }
    return put(photosPath_, id, bytes, "putImage() failed to create photos cache",
               "putImage() failed to write photo file");
}

QByteArray DataCache::readImage(quint64 id) const
{
    return readIn(photosPath_, id);
}

bool DataCache::putGiphy(quint64 id, const QByteArray& bytes)
{
    return put(giphyPath_, id, bytes, "putGiphy() failed to create giphy cache",
               "putGiphy() failed to write giphy file");
}

QByteArray DataCache::readGiphy(quint64 id) const
{
    return readIn(giphyPath_, id);
}

bool DataCache::hasGiphy(quint64 id) const
{
    return existsIn(giphyPath_, id);
}

}  // namespace crv
