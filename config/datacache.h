#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace crv::base {
class IOrganizationContext;
}

class QIODevice;

namespace crv {

// Reads a media cache index from `device` (the magic and version words, then
// the list) into `locations`. False for a bad header, leaving `locations` as
// it was; a list cut short or broken leaves it empty.
bool readDataCacheIndex(QIODevice* device, QMap<quint64, QString>* locations);

// One organisation's media cache under <storage root>/cache/<organisation id>:
// the index "files.db" (media id -> local file path) and the sub-caches
// "audio", "photos" and "giphy" holding bare bytes in files named by the id
// in lower-case hex. GUI thread only; the index may be written on a pool
// thread (saveInBackground).
class DataCache {
public:
    explicit DataCache(base::IOrganizationContext* owner);

    DataCache(const DataCache&) = delete;
    DataCache& operator=(const DataCache&) = delete;

    // Sets the paths, makes the organisation folder and loads the index;
    // false for organisation 0.
    bool initialize();
    bool load();
    // Writes the index now; a background write on its way ends first.
    bool save();
    // Writes the index as it is now on a pool thread; calls made while a
    // write is on its way are merged into one write after it. An older
    // index never replaces a newer one.
    void saveInBackground();
    // Removes this organisation's folder, after a background write on its
    // way; the index in memory is kept.
    void cleanup();
    // Removes the whole cache of every organisation.
    static void cleanupAll();

    // In memory until the next save.
    void setLocation(quint64 id, const QString& path);
    QString location(quint64 id) const;
    QByteArray readFile(quint64 id) const;
    bool moveLocation(quint64 from, quint64 to);

    bool putAudio(quint64 id, const QByteArray& bytes);
    QByteArray readAudio(quint64 id) const;
    bool hasAudio(quint64 id) const;
    // Bytes in the audio file; -1 when there is none.
    qint64 audioSize(quint64 id) const;
    bool updateCachedAudioId(quint64 oldId, quint64 newId);

    // Refuses id 0.
    bool putImage(quint64 id, const QByteArray& bytes);
    QByteArray readImage(quint64 id) const;

    bool putGiphy(quint64 id, const QByteArray& bytes);
    QByteArray readGiphy(quint64 id) const;
    bool hasGiphy(quint64 id) const;

    static constexpr quint32 kDbMagic = 0xFF03AD55;
    static constexpr quint32 kDbVersion = 1;

private:
    struct Writer;

    bool put(const QString& folder, quint64 id, const QByteArray& bytes, const char* makeError,
             const char* writeError);

    base::IOrganizationContext* owner_;
    QString rootPath_;
    QString dbPath_;
    QString audioPath_;
    QString photosPath_;
    QString giphyPath_;
    QMap<quint64, QString> locations_;
    std::shared_ptr<Writer> writer_;
};

}  // namespace crv
