/*
 * Checks the per-organization cache on disk: an index file that maps ids to paths, and folders of
 * audio, photo and giphy files named after their ids. Each test builds a DataCache on an
 * Organization with a fixed id, works below a storage root in a new temporary folder, and compares
 * results, files and log lines. Expected index files are put together byte by byte with the
 * helpers, so reading and writing are checked against the format and not just against each other.
 * Later tests cover failing writes, writes in the background and cleanup while such writes are
 * pending.
 */
#include <QtTest>

#include "app/core/applog.h"
#include "app/core/organizationcontext.h"
#include "config/datacache.h"
#include "config/globalconfig.h"
#include "settingsfile.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/unprivileged.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThreadPool>

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>

using crv::AppLog;
using crv::DataCache;
namespace sf = settingsfile;

namespace {

// Gives DataCache nothing but an id. The cache gets its address, so the tests declare the
// organization first and it is destroyed after the cache.
class Organization : public crv::base::IOrganizationContext {
public:
    explicit Organization(int id) : id_(id) {}
    int organizationId() const override { return id_; }

private:
    int id_;
};

// The array is sized beforehand because qToBigEndian() writes eight bytes straight into it; 9
// becomes seven zero bytes and 09.
QByteArray be64(quint64 v)
{
    QByteArray out(8, '\0');
    qToBigEndian(v, out.data());
    return out;
}

// Writes each 16-bit unit with its high byte first, without a mark or terminator: "bc" becomes 00
// 62 00 63. A character outside the basic plane takes two units.
QByteArray utf16(const QString& text)
{
    QByteArray out;
    for (QChar c : text) {
        out.append(char(c.unicode() >> 8));
        out.append(char(c.unicode() & 0xFF));
    }
    return out;
}

// The length is given because the text holds zero bytes, at the first of which a plain conversion
// would stop. Four bytes of magic number come first, then four of version.
const QByteArray kHeader("\x55\xAD\x03\xFF\x01\0\0\0", 8);

// One index record: the id, the path length in bytes rather than characters, then the path. For
// entry(3, "bc") that is 8 + 4 + 4 = 16 bytes with a length field of 4.
QByteArray entry(quint64 id, const QString& path)
{
    return be64(id) + sf::be32(quint32(path.size() * 2)) + utf16(path);
}

QString logText()
{
    return QString::fromUtf8(AppLog::instance()->logContent());
}

}  // namespace

class TestDataCache : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // The folder is only named here, not made, so a test can tell whether the cache created
        // it.
        root_ = dir_->path() + QStringLiteral("/data");
        crv::config::setStorageRootPath(root_);
        // The extended level is needed because the cleanup lines are not written at the normal
        // one.
        QVERIFY(
            AppLog::instance()->init(crv::LogExtended, dir_->path() + QStringLiteral("/t.log")));
    }
    void cleanup()
    {
        AppLog::instance()->init(crv::LogNormal, QString());
        // The storage root is shared by the whole process, so it must stop pointing into the
        // folder before that is deleted.
        crv::config::setStorageRootPath(QString());
        dir_.reset();
    }
    void cleanupTestCase() { AppLog::deleteInstance(); }

    void initializeMakesTheOrganizationRoot()
    {
        Organization org(5);
        DataCache cache(&org);
        QVERIFY(cache.initialize());
        QVERIFY(QFileInfo(orgRoot(5)).isDir());
        // Access for the owner alone.
        QCOMPARE(sf::mode(root_ + "/cache"), 0700);
        // Nothing else yet: no index, no sub-caches.
        QVERIFY(QDir(orgRoot(5)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        QVERIFY(cache.location(1).isNull());
        QVERIFY(logText().isEmpty());
    }

    // The sign stays in the folder name, so -12 and 12 get different folders.
    void negativeOrganizationId()
    {
        Organization org(-12);
        DataCache cache(&org);
        QVERIFY(cache.initialize());
        QVERIFY(QFileInfo(orgRoot(-12)).isDir());
        QVERIFY(orgRoot(-12).endsWith("/cache/-12"));
    }

    // With id 0 nothing can be stored: saves and puts fail, reads come back empty and not even the
    // storage root is made. initialize() fails without a log line, while each put logs its own
    // error.
    void organizationZero()
    {
        Organization org(0);
        DataCache cache(&org);
        QVERIFY(!cache.initialize());
        cache.setLocation(1, "/x");
        QVERIFY(!cache.save());
        QVERIFY(!cache.putAudio(1, "a"));
        QVERIFY(!cache.putImage(1, "a"));
        QVERIFY(!cache.putGiphy(1, "a"));
        QVERIFY(cache.readAudio(1).isEmpty());
        QVERIFY(!cache.hasAudio(1));
        QVERIFY(!cache.hasGiphy(1));
        QVERIFY(!cache.updateCachedAudioId(1, 2));
        QVERIFY(!QFileInfo::exists(root_));
        const QString log = logText();
        QVERIFY(!log.contains("initialize()"));
        QVERIFY(log.contains("ERROR - datacache - putAudio() failed to create audio cache\n"));
        QVERIFY(log.contains("ERROR - datacache - putImage() failed to create photos cache\n"));
        QVERIFY(log.contains("ERROR - datacache - putGiphy() failed to create giphy cache\n"));
    }

    void noStorageRoot()
    {
        crv::config::setStorageRootPath(QString());
        // Joining an empty root with "/cache" would give a folder at the top of the file system. A
        // machine may have one already, so the test compares before and after instead of demanding
        // that there is none.
        const bool rootCacheBefore = QFileInfo::exists("/cache");
        Organization org(5);
        DataCache cache(&org);
        QVERIFY(!cache.initialize());
        QVERIFY(!cache.save());
        // Even without a storage root this call must return normally and log its line.
        DataCache::cleanupAll();
        QCOMPARE(QFileInfo::exists("/cache"), rootCacheBefore);
        const QString log = logText();
        QVERIFY(log.contains(
            "ERROR - datacache - initialize() failed to create organization cache root\n"));
        QVERIFY(log.contains("INFO - datacache - cleanup all cached data\n"));
    }

    void indexBytes()
    {
        Organization org(7);
        DataCache cache(&org);
        QVERIFY(cache.initialize());
        cache.setLocation(5, "a");
        cache.setLocation(3, "bc");
        cache.setLocation(0xFFFFFFFFFFFFFFFFull, "z");
        // An entry with an empty path is still an entry: it is written to the index with length 0.
        cache.setLocation(1, "");
        // setLocation() changes memory only; the file first appears with save().
        QVERIFY(!QFileInfo::exists(orgRoot(7) + "/files.db"));
        QVERIFY(cache.save());
        // Ascending unsigned ids: the all-ones id comes last.
        QCOMPARE(sf::readAll(orgRoot(7) + "/files.db"), kHeader + sf::be32(4) + entry(1, "") +
                                                            entry(3, "bc") + entry(5, "a") +
                                                            entry(0xFFFFFFFFFFFFFFFFull, "z"));

        // A second object must get its entries from the file, not from the memory of the first.
        DataCache again(&org);
        QVERIFY(again.initialize());
        QCOMPARE(again.location(3), QStringLiteral("bc"));
        QCOMPARE(again.location(0xFFFFFFFFFFFFFFFFull), QStringLiteral("z"));
        QVERIFY(again.location(1).isEmpty());
        QVERIFY(again.location(2).isNull());
    }

    // "loaded" is the result of both initialize() and load(), and "entries" counts which of the
    // ids 3, 5 and 9 are known afterwards. A wrong header counts as a failed load, while damaged
    // entries behind a good header count as loaded but empty.
    void loadIndex_data()
    {
        QTest::addColumn<QByteArray>("db");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("logged");
        QTest::newRow("two entries")
            << kHeader + sf::be32(2) + entry(3, "bc") + entry(5, "a") << true << 2 << QString();
        QTest::newRow("empty path")
            << kHeader + sf::be32(1) + be64(9) + sf::be32(0) << true << 1 << QString();
        QTest::newRow("no entries") << kHeader + sf::be32(0) << true << 0 << QString();
        QTest::newRow("version 2")
            << QByteArray("\x55\xAD\x03\xFF\x02\0\0\0", 8) + sf::be32(1) + entry(3, "bc") << false
            << 0 << "INFO - datacache - load() db version changed";
        // The magic number is complete but just two of the four version bytes are there, so the
        // version is what fails.
        QTest::newRow("6 bytes") << QByteArray("\x55\xAD\x03\xFF\x01\0", 6) << false << 0
                                 << "ERROR - datacache - failed to read version";
        // Too short even for the magic number, which is reported as a wrong one.
        QTest::newRow("3 bytes") << QByteArray("\x55\xAD\x03", 3) << false << 0
                                 << "ERROR - datacache - load() bad magic number";
        QTest::newRow("other magic") << QByteArray("\x56\xAD\x03\xFF\x01\0\0\0", 8) + sf::be32(0)
                                     << false << 0 << "ERROR - datacache - load() bad magic number";
        // The second record announces two path bytes that are not there. The complete record for
        // id 3 is dropped as well: the entries are taken all or not at all.
        QTest::newRow("entries cut")
            << kHeader + sf::be32(2) + entry(3, "bc") + be64(5) + sf::be32(2) << true << 0
            << QString();
        // The count is not to be relied on: about four billion entries are announced and one is
        // present, and the load must still end normally with none.
        QTest::newRow("count beyond the file")
            << kHeader + sf::be32(0xFFFFFFFF) + entry(3, "bc") << true << 0 << QString();
        // Three bytes cannot hold a whole number of 16-bit units, so the record does not count.
        QTest::newRow("odd path length")
            << kHeader + sf::be32(1) + be64(3) + sf::be32(3) + "abc" << true << 0 << QString();
    }
    void loadIndex()
    {
        QFETCH(QByteArray, db);
        QFETCH(bool, loaded);
        QFETCH(int, entries);
        QFETCH(QString, logged);
        // The files are laid out before the cache exists, so initialize() meets an index that is
        // already there.
        QVERIFY(QDir().mkpath(orgRoot(4) + "/photos"));
        QVERIFY(sf::writeAll(orgRoot(4) + "/files.db", db));
        QVERIFY(sf::writeAll(orgRoot(4) + "/photos/2a", "photo"));
        Organization org(4);
        DataCache cache(&org);
        QCOMPARE(cache.initialize(), loaded);
        // Loading again after initialize() must give the same answer and, as counted below, the
        // same entries.
        QCOMPARE(cache.load(), loaded);
        int found = 0;
        // isNull() and not isEmpty(), since the row "empty path" stores an empty text for id 9
        // that has to count as an entry.
        for (quint64 id : {3, 5, 9})
            found += cache.location(id).isNull() ? 0 : 1;
        QCOMPARE(found, entries);
        if (entries == 2)
            QCOMPARE(cache.location(3), QStringLiteral("bc"));
        const QString log = logText();
        if (logged.isEmpty())
            QVERIFY2(!log.contains("datacache"), qPrintable(log));
        else
            QVERIFY2(log.contains(logged + "\n"), qPrintable(log));
        // The cached files stay whatever the index held.
        QCOMPARE(cache.readImage(0x2a), QByteArray("photo"));
        // The next save writes a current index again.
        cache.setLocation(8, "p");
        QVERIFY(cache.save());
        QVERIFY(sf::readAll(orgRoot(4) + "/files.db").startsWith(kHeader));
    }

    void putsAndReads()
    {
        Organization org(3);
        DataCache cache(&org);
        QVERIFY(cache.initialize());
        QVERIFY(cache.putAudio(0x1F2E, "audio bytes"));
        QVERIFY(cache.putImage(0xABC, "photo bytes"));
        QVERIFY(cache.putGiphy(0xFFFFFFFFFFFFFFFFull, "gif bytes"));
        // File names are the id in lower-case hexadecimal without leading zeros: 0x1F2E is stored
        // as "1f2e", and the largest id as sixteen f's.
        QCOMPARE(sf::readAll(orgRoot(3) + "/audio/1f2e"), QByteArray("audio bytes"));
        QCOMPARE(sf::readAll(orgRoot(3) + "/photos/abc"), QByteArray("photo bytes"));
        QCOMPARE(sf::readAll(orgRoot(3) + "/giphy/ffffffffffffffff"), QByteArray("gif bytes"));
        QCOMPARE(cache.readAudio(0x1F2E), QByteArray("audio bytes"));
        QCOMPARE(cache.readImage(0xABC), QByteArray("photo bytes"));
        QCOMPARE(cache.readGiphy(0xFFFFFFFFFFFFFFFFull), QByteArray("gif bytes"));
        QVERIFY(cache.hasAudio(0x1F2E));
        QVERIFY(!cache.hasAudio(0x1F2F));
        QVERIFY(cache.hasGiphy(0xFFFFFFFFFFFFFFFFull));
        // A missing file reads as empty, just as an empty file does; the has functions tell the
        // two apart, as id 7 shows below.
        QVERIFY(cache.readAudio(0x1F2F).isEmpty());

        // A second put replaces the content; an empty put leaves an empty file.
        QVERIFY(cache.putAudio(0x1F2E, "new"));
        QCOMPARE(cache.readAudio(0x1F2E), QByteArray("new"));
        QVERIFY(cache.putGiphy(7, QByteArray()));
        QVERIFY(cache.hasGiphy(7));

        // Id 0: refused for photos only.
        QVERIFY(!cache.putImage(0, "zero"));
        QVERIFY(!QFileInfo::exists(orgRoot(3) + "/photos/0"));
        QVERIFY(logText().contains("ERROR - datacache - putImage() null photo id\n"));
        QVERIFY(cache.putAudio(0, "zero"));
        QVERIFY(cache.putGiphy(0, "zero"));
        QCOMPARE(sf::readAll(orgRoot(3) + "/audio/0"), QByteArray("zero"));

        // Puts do not touch the index; no temporary files are left.
        QVERIFY(!QFileInfo::exists(orgRoot(3) + "/files.db"));
        // Hidden files are listed too, so that a leftover temporary file with a leading dot would
        // be noticed.
        QCOMPARE(QDir(orgRoot(3) + "/audio").entryList(QDir::Files | QDir::Hidden),
                 QStringList({"0", "1f2e"}));
    }

    void putIntoBlockedFolder()
    {
        Organization org(3);
        DataCache cache(&org);
        QVERIFY(cache.initialize());
        // A plain file with the folder's name keeps the folder from being made. Unlike file modes,
        // this also works when the tests run as root.
        QVERIFY(sf::writeAll(orgRoot(3) + "/photos", "not a folder"));
        QVERIFY(!cache.putImage(5, "bytes"));
        QVERIFY(
            logText().contains("ERROR - datacache - putImage() failed to create photos cache\n"));
        QVERIFY(cache.readImage(5).isEmpty());
    }

    // Moving onto an entry replaces it. The three refused rows differ in what is left: the same id
    // keeps its entry, whereas an entry with an empty path is removed although the move reports
    // false.
    void moveLocation_data()
    {
        QTest::addColumn<quint64>("from");
        QTest::addColumn<quint64>("to");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("moved");
        QTest::newRow("to a new id") << quint64(1) << quint64(2) << "/docs/a.pdf" << true;
        QTest::newRow("onto an entry") << quint64(1) << quint64(9) << "/docs/a.pdf" << true;
        QTest::newRow("same id") << quint64(1) << quint64(1) << "/docs/a.pdf" << false;
        QTest::newRow("empty path") << quint64(1) << quint64(2) << "" << false;
        QTest::newRow("no entry") << quint64(4) << quint64(2) << "/docs/a.pdf" << false;
    }
    void moveLocation()
    {
        QFETCH(quint64, from);
        QFETCH(quint64, to);
        QFETCH(QString, path);
        QFETCH(bool, moved);
        Organization org(3);
        DataCache cache(&org);
        // There is no initialize() here: the index lives in memory, so entries can be set and
        // moved without touching the disk.
        cache.setLocation(1, path);
        cache.setLocation(9, "/docs/old.pdf");
        QCOMPARE(cache.moveLocation(from, to), moved);
        if (moved) {
            QVERIFY(cache.location(from).isNull());
            QCOMPARE(cache.location(to), path);
        } else if (from == to) {
            QCOMPARE(cache.location(1), path);
        } else {
            // The old entry is gone in any case; nothing arrives.
            QVERIFY(cache.location(from).isNull());
            QVERIFY(cache.location(to).isNull());
        }
    }

    void updateCachedAudioId()
    {
        Organization org(3);
        DataCache cache(&org);
        QVERIFY(cache.initialize());
        // No audio has been put yet, so the audio folder itself is missing, and that is logged.
        // The call for id 5 further down finds the folder but not the file.
        QVERIFY(!cache.updateCachedAudioId(1, 2));
        QVERIFY(logText().contains(
            "ERROR - datacache - updateCachedAudioId() audio cache not found\n"));

        QVERIFY(cache.putAudio(1, "one"));
        QVERIFY(cache.putAudio(3, "three"));
        QVERIFY(!cache.updateCachedAudioId(5, 6));
        // Onto an existing file: refused, both kept.
        QVERIFY(!cache.updateCachedAudioId(1, 3));
        QCOMPARE(cache.readAudio(1), QByteArray("one"));
        QCOMPARE(cache.readAudio(3), QByteArray("three"));
        // The id 0x10 is free, so the file moves: the old id has no file any more and the new one
        // has the content.
        QVERIFY(cache.updateCachedAudioId(1, 0x10));
        QVERIFY(!cache.hasAudio(1));
        QCOMPARE(cache.readAudio(0x10), QByteArray("one"));
    }

    // readFile() follows the path in the index, which may lie outside the cache folder, as doc.bin
    // does. Ids 2, 3 and 4 stand for an empty path, a missing file and no entry; all three read as
    // empty.
    void readFile()
    {
        Organization org(3);
        DataCache cache(&org);
        const QString doc = dir_->path() + "/doc.bin";
        QVERIFY(sf::writeAll(doc, "document"));
        cache.setLocation(1, doc);
        cache.setLocation(2, "");
        cache.setLocation(3, dir_->path() + "/missing.bin");
        QCOMPARE(cache.readFile(1), QByteArray("document"));
        QVERIFY(cache.readFile(2).isEmpty());
        QVERIFY(cache.readFile(3).isEmpty());
        QVERIFY(cache.readFile(4).isEmpty());
    }

    void cleanupRemovesOneOrganization()
    {
        Organization a(1), b(2);
        // Both caches share one storage root, so removing more than the organization's own folder
        // would take the other's audio file along.
        DataCache first(&a), second(&b);
        QVERIFY(first.initialize());
        QVERIFY(second.initialize());
        QVERIFY(first.putAudio(1, "x"));
        QVERIFY(second.putAudio(1, "y"));
        first.setLocation(4, "/doc");
        QVERIFY(first.save());
        first.cleanup();
        QVERIFY(!QFileInfo::exists(orgRoot(1)));
        QVERIFY(second.hasAudio(1));
        // The index in memory is kept.
        QCOMPARE(first.location(4), QStringLiteral("/doc"));
        QVERIFY(logText().contains("INFO - datacache - cleanup cached data\n"));

        // The cleanup line is verbose.
        QVERIFY(AppLog::instance()->init(crv::LogNormal, dir_->path() + "/quiet.log"));
        second.cleanup();
        QVERIFY(!QFileInfo::exists(orgRoot(2)));
        QVERIFY(AppLog::instance()->logContent().isEmpty());
    }

    void cleanupAll()
    {
        Organization a(1);
        DataCache cache(&a);
        QVERIFY(cache.initialize());
        QVERIFY(cache.putImage(1, "x"));
        // A file beside the cache folder shows that cleanupAll() removes root_/cache and not the
        // storage root.
        QVERIFY(sf::writeAll(root_ + "/settings", "kept"));
        DataCache::cleanupAll();
        QVERIFY(!QFileInfo::exists(root_ + "/cache"));
        QCOMPARE(sf::readAll(root_ + "/settings"), QByteArray("kept"));
        QVERIFY(logText().contains("INFO - datacache - cleanup all cached data\n"));
        // Works again afterwards: the next put makes the folders anew.
        QVERIFY(cache.putImage(2, "y"));
        QCOMPARE(cache.readImage(2), QByteArray("y"));
        QCOMPARE(sf::mode(root_ + "/cache"), 0700);
        QVERIFY(cache.save());
    }

    void saveIntoBlockedRoot()
    {
        Organization org(3);
        DataCache cache(&org);
        QVERIFY(cache.initialize());
        // The root becomes a plain file only after initialize() succeeded, so save() has to check
        // or make the folder again by itself.
        QVERIFY(QDir(orgRoot(3)).removeRecursively());
        QVERIFY(sf::writeAll(orgRoot(3), "not a folder"));
        QVERIFY(!cache.save());
        QVERIFY(logText().contains(
            "ERROR - datacache - save() failed to create organization cache root\n"));
    }

    // File modes do not bind the superuser: as root this runs as nobody.
    void saveIntoReadOnlyRootKeepsOldIndex()
    {
        // The function hands back a text that is empty when its checks passed; QVERIFY2 at the end
        // turns that text into the test result.
        const QByteArray failure = testsupport::runUnprivileged(dir_->path(), [this] {
            Organization org(3);
            DataCache cache(&org);
            CHILD_CHECK(cache.initialize());
            cache.setLocation(1, "/a");
            CHILD_CHECK(cache.save());
            const QByteArray before = sf::readAll(orgRoot(3) + "/files.db");
            // Without the write right no file can be created in the folder, but existing ones can
            // still be read. files.db itself keeps its rights, so the expected failure depends on
            // save() having to create a file instead of overwriting the old one.
            CHILD_CHECK(QFile::setPermissions(orgRoot(3), QFile::ReadOwner | QFile::ExeOwner));
            cache.setLocation(2, "/b");
            const bool saved = cache.save();
            const bool put = cache.putAudio(1, "x");
            // The right is given back before the checks, so that the temporary folder can be
            // removed whatever they find.
            QFile::setPermissions(orgRoot(3),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            CHILD_CHECK(!saved);
            CHILD_CHECK(!put);
            CHILD_CHECK(
                logText().contains("ERROR - datacache - save() failed to create locations db\n"));
            CHILD_CHECK(sf::readAll(orgRoot(3) + "/files.db") == before);
            return QByteArray();
        });
        QVERIFY2(failure.isEmpty(), failure.constData());
    }

    // A full disk, as a file size limit: neither a cached file nor the index
    // is replaced by a cut-off copy.
    void fullDiskKeepsOldFiles()
    {
        Organization org(3);
        DataCache cache(&org);
        QVERIFY(cache.initialize());
        const QByteArray old(200, 'o');
        QVERIFY(cache.putImage(5, old));
        cache.setLocation(1, QString(100, QLatin1Char('a')));
        QVERIFY(cache.save());
        const QByteArray index = sf::readAll(orgRoot(3) + "/files.db");
        // Here the index has 8 + 4 + 8 + 4 + 200 = 224 bytes: header, count, id, length and 100
        // characters of two bytes. It must exceed the limit of 64, or the save below would
        // succeed.
        QVERIFY(index.size() > 64);

        cache.setLocation(2, "/b");
        // Both start as true, so a refusal is seen only if the call itself reported it.
        bool put = true;
        bool saved = true;
        {
            // The limit covers just this block. The results are checked after it, so that the
            // limit does not apply to the reporting of a failure.
            const testsupport::FileSizeLimit full(64);
            QVERIFY(full.isSet());
            put = cache.putImage(5, QByteArray(200, 'n'));
            saved = cache.save();
        }
        QVERIFY(!put);
        QVERIFY(!saved);
        // The log is a file too: only its first line under the limit is kept.
        QVERIFY(logText().contains("ERROR - datacache - putImage() failed to write photo file\n"));
        QCOMPARE(cache.readImage(5), old);
        QCOMPARE(sf::readAll(orgRoot(3) + "/files.db"), index);
        // The lists must match exactly: a partly written temporary file, hidden or not, would show
        // up as an extra name.
        QCOMPARE(QDir(orgRoot(3)).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("files.db")});
        QCOMPARE(QDir(orgRoot(3) + "/photos").entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("5")});
    }

    // A background write lands; the newest index wins, also when save()
    // comes while older writes are still asked for.
    void saveInBackground()
    {
        Organization org(3);
        DataCache cache(&org);
        QVERIFY(cache.initialize());
        cache.setLocation(1, "/a");
        cache.saveInBackground();
        // The background write runs in the global thread pool; waiting up to 20 seconds makes sure
        // that it has ended before the file is read.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
        {
            DataCache reloaded(&org);
            QVERIFY(reloaded.initialize());
            QCOMPARE(reloaded.location(1), QStringLiteral("/a"));
        }
        // Large enough that a background write is still on its way when
        // save() comes; each round is a fresh chance for it to land last.
        const QString longPath(300, QLatin1Char('p'));
        // Ids 2 to 1999 are 1998 records of 8 + 4 + 600 = 612 bytes, which makes an index of about
        // 1.2 MB.
        for (quint64 id = 2; id < 2000; ++id)
            cache.setLocation(id, longPath);
        for (int round = 0; round < 10; ++round) {
            cache.saveInBackground();
            // The path changes after the background write was asked for, so that write may carry
            // the older text. If it landed after save(), the reload would find "/a" in round 0 and
            // "/b0" in round 1.
            cache.setLocation(1, QStringLiteral("/b%1").arg(round));
            QVERIFY(cache.save());
            // Waiting before the reload gives a late background write its chance to do damage
            // while it can still be noticed.
            QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
            DataCache reloaded(&org);
            QVERIFY(reloaded.initialize());
            QCOMPARE(reloaded.location(1), QStringLiteral("/b%1").arg(round));
            // The entry with the highest id is the last in the file, so reading it back shows that
            // the large index is complete.
            QCOMPARE(reloaded.location(1999), longPath);
        }
        QCOMPARE(QDir(orgRoot(3)).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("files.db")});
    }

    // A write still asked for does not bring back a removed folder.
    void cleanupAfterBackgroundSave()
    {
        Organization org(3);
        DataCache cache(&org);
        QVERIFY(cache.initialize());
        // Asks for 49 writes in a row without waiting, so that some may still be pending when
        // cleanup() removes the folder.
        for (quint64 id = 1; id < 50; ++id) {
            cache.setLocation(id, QString(300, QLatin1Char('c')));
            cache.saveInBackground();
        }
        cache.cleanup();
        // The folder is checked only after the pool is idle; earlier, a write that makes the
        // folder again could be missed.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
        QVERIFY(!QFileInfo::exists(orgRoot(3)));
    }

private:
    // Repeats the layout the cache must follow, with the id in decimal here, while file names use
    // hexadecimal.
    QString orgRoot(int id) const { return root_ + "/cache/" + QString::number(id); }

    std::unique_ptr<QTemporaryDir> dir_;
    QString root_;
};

// A QCoreApplication is enough, as the cache and its background writes need no window.
QTEST_GUILESS_MAIN(TestDataCache)
#include "tst_datacache.moc"
