/*
 * Checks how a settings storage writes its registered fields to one encrypted file and reads them
 * back. The fields stream to and from one global `values`, so a test sets it, saves, clears it and
 * loads, and what returns can only come from the file. The `settingsfile` helpers look at files
 * from outside: they parse what the storage saved and craft good and damaged files for it to load.
 * `init` gives each test function and data row a new folder, storage root path and log, and
 * `cleanup` takes them away again.
 */
#include <QtTest>

#include "app/core/applog.h"
#include "config/globalconfig.h"
#include "config/settingsstorage.h"
#include "settingsfile.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/unprivileged.h"

#include <QDataStream>
#include <QDir>
#include <QTemporaryDir>

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>

using crv::AppLog;
using crv::config::SettingsFieldId;
using crv::config::SettingsLoadResult;
using crv::config::SettingsStorage;
namespace sf = settingsfile;

Q_DECLARE_METATYPE(SettingsLoadResult)

namespace {

// What the test storage's fields move in and out.
struct Values {
    qint32 first = 0;     // number 1, version 2
    QString second;       // number 2, version 1
    qint32 oldFirst = 0;  // number 1, version 1: read only
};
// Global because the field functions capture nothing: every TestStorage reads and writes this one
// copy. Tests assign `Values()` between a save and a load, or the old values would pass for loaded
// ones.
Values values;

// Objects with the default name share one file, which lets a test save with one storage and load
// with another.
class TestStorage : public SettingsStorage {
public:
    explicit TestStorage(const QString& name = QStringLiteral("teststore")) : SettingsStorage(name)
    {
        // Registered out of order: 0x10002 < 0x20001 as numbers, yet number 1
        // comes first.
        registerField(
            0x10002, [](QDataStream& s) { s >> values.second; },
            [](QDataStream& s) { s << values.second; });
        registerField(
            0x20001, [](QDataStream& s) { s >> values.first; },
            [](QDataStream& s) { s << values.first; });
        // Without a write function the field is understood on load but left out on save. It is
        // number 1 like the field above, in version 1 instead of 2, so files with the older form
        // stay readable.
        registerField(0x10001, [](QDataStream& s) { s >> values.oldFirst; });
    }
};

QByteArray qint32Value(qint32 v)
{
    return sf::be32(quint32(v));
}

// QDataStream writes a QString as a 4-byte count of bytes and then UTF-16. "zwei" takes 4 + 8 = 12
// bytes, "ab" 4 + 4 = 8; the sizes in the tests rest on this.
QByteArray stringValue(const QString& text)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_5_6);
    s << text;
    return out;
}

}  // namespace

class TestSettingsStorage : public QObject {
    Q_OBJECT

private slots:
    // `root_` is only a path inside the new folder and is not created here. Tests that save or
    // load let the storage make it; those that place a crafted file call `mkpath` first.
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        root_ = dir_->path() + QStringLiteral("/data");
        crv::config::setStorageRootPath(root_);
        QVERIFY(
            AppLog::instance()->init(crv::LogExtended, dir_->path() + QStringLiteral("/t.log")));
        values = Values();
    }
    // Runs after a failed test as well. The log is initialised again with an empty path before
    // `dir_` goes, because its file lies in that folder.
    void cleanup()
    {
        AppLog::instance()->init(crv::LogNormal, QString());
        crv::config::resetConfiguration();
        dir_.reset();
    }
    void cleanupTestCase() { AppLog::deleteInstance(); }

    // An id holds the number in its low 16 bits and the version above them: 0x60002 is version 6
    // of number 2. Order goes by number first and version second, so 0x20001 (number 1) precedes
    // 0x10002 (number 2).
    void fieldIds()
    {
        const SettingsFieldId prefs(0x60002);
        QCOMPARE(int(prefs.number), 2);
        QCOMPARE(int(prefs.version), 6);
        const SettingsFieldId key(0x31003);
        QCOMPARE(int(key.number), 0x1003);
        QCOMPARE(int(key.version), 3);
        QCOMPARE(key.value(), 0x31003u);
        QVERIFY(SettingsFieldId(0x20001) < SettingsFieldId(0x10002));
        QVERIFY(SettingsFieldId(0x11003) < SettingsFieldId(0x31003));
        QVERIFY(!(SettingsFieldId(0x31003) < SettingsFieldId(0x31003)));
    }

    void saveAndLoadInNumberOrder()
    {
        values.first = -7;
        values.second = QStringLiteral("zwei");
        values.oldFirst = 99;
        TestStorage storage;
        QVERIFY(storage.save());

        const sf::Parsed file = sf::parse(sf::readAll(storage.filePath()), QByteArray());
        QCOMPARE(file.error, QString());
        QCOMPARE(file.salt, storage.salt());
        // Number 1 version 2, then number 2 version 1; the read-only field is
        // never written.
        QByteArray expected(4, '\0');
        // The length word counts itself and the records but not the tail: 4 + (4 + 4) + (4 + 4 +
        // 8) = 28. A record is a 4-byte header and its value, with no length of its own. The word
        // is little-endian, the values are big-endian.
        qToLittleEndian(quint32(4 + 4 + 4 + 4 + 4 + 8), expected.data());
        expected += sf::record(1, 2, qint32Value(-7)) + sf::record(2, 1, stringValue("zwei"));
        QCOMPARE(file.plain, expected);
        // 28 bytes are filled up with 4 zeros to 32, two cipher blocks of 16.
        QCOMPARE(file.tail, QByteArray(4, '\0'));

        values = Values();
        TestStorage other;
        QCOMPARE(other.load(), SettingsLoadResult::Loaded);
        QCOMPARE(values.first, -7);
        QCOMPARE(values.second, QStringLiteral("zwei"));
        QCOMPARE(values.oldFirst, 0);
    }

    void readOnlyFieldIsReadFromOldFiles()
    {
        TestStorage storage;
        QDir().mkpath(root_);
        QVERIFY(sf::writeAll(storage.filePath(),
                             sf::craft(QByteArray(), sf::record(1, 1, qint32Value(41)))));
        QCOMPARE(storage.load(), SettingsLoadResult::Loaded);
        QCOMPARE(values.oldFirst, 41);
    }

    // With no field registered the plain text is the length word alone, which says 4 for its own
    // bytes. A tail of 12 makes up one block, so even an empty storage has a body; a file with no
    // body at all fails to load, as `readFailures` shows.
    void fileWithoutFields()
    {
        SettingsStorage storage(QStringLiteral("empty"));
        QVERIFY(storage.save());
        const sf::Parsed file = sf::parse(sf::readAll(storage.filePath()), QByteArray());
        QCOMPARE(file.error, QString());
        QCOMPARE(file.plain, QByteArray("\x04\0\0\0", 4));
        QCOMPARE(file.tail.size(), 12);
        QCOMPARE(file.body.size(), 16);
    }

    void layoutOverManySaves()
    {
        TestStorage storage;
        values.second = QStringLiteral("x");
        // Lengths from 50 to 149 are 100 choices, so 40 random draws that all agree are
        // practically out of the question.
        QSet<int> paddings;
        for (int i = 0; i < 40; ++i) {
            QVERIFY(storage.save());
            const QByteArray bytes = sf::readAll(storage.filePath());
            const sf::Parsed file = sf::parse(bytes, QByteArray());
            QCOMPARE(file.error, QString());
            QVERIFY2(file.padding >= 50 && file.padding <= 149,
                     qPrintable(QString::number(file.padding)));
            // Magic and padding length (5), padding, salt size (4), salt (48), message key (16),
            // body size (4), body. The plain text here is 4 + 8 + 10 = 22 bytes, so the body has
            // 32, and a padding of 50 gives a file of 159.
            QCOMPARE(bytes.size(), 5 + file.padding + 4 + 48 + 16 + 4 + file.body.size());
            paddings.insert(file.padding);
        }
        // Random lengths, not one fixed value.
        QVERIFY(paddings.size() > 1);
    }

    // The empty passcode counts as one of its own: a file saved under it does not open with
    // "1234", nor the other way round. A mismatch is reported as BadPassword, not as Failed.
    void passcodes_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<SettingsLoadResult>("result");
        QTest::newRow("empty, empty") << QByteArray() << QByteArray() << SettingsLoadResult::Loaded;
        QTest::newRow("set, same")
            << QByteArray("1234") << QByteArray("1234") << SettingsLoadResult::Loaded;
        QTest::newRow("set, empty")
            << QByteArray("1234") << QByteArray() << SettingsLoadResult::BadPassword;
        QTest::newRow("empty, set")
            << QByteArray() << QByteArray("1234") << SettingsLoadResult::BadPassword;
        QTest::newRow("set, other")
            << QByteArray("1234") << QByteArray("4321") << SettingsLoadResult::BadPassword;
    }
    void passcodes()
    {
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, read);
        QFETCH(SettingsLoadResult, result);
        values.first = 5;
        TestStorage writer;
        writer.setPassword(written);
        QVERIFY(writer.save());
        const QByteArray before = sf::readAll(writer.filePath());
        // The file really is under that passcode.
        QCOMPARE(sf::parse(before, written).error, QString());

        values = Values();
        TestStorage reader;
        reader.setPassword(read);
        QCOMPARE(reader.load(), result);
        // After a wrong passcode the field still has the 0 of the fresh `Values`.
        QCOMPARE(values.first, result == SettingsLoadResult::Loaded ? 5 : 0);
        // Loading never writes.
        QCOMPARE(sf::readAll(writer.filePath()), before);
    }

    // A storage has a salt of its own from construction. Loading works with the salt in the file
    // but does not adopt it: the reader opens the writer's file, keeps its own salt and puts that
    // into the file at its next save.
    void saltOfLoadAndSave()
    {
        TestStorage writer;
        QVERIFY(writer.save());
        const QByteArray writerSalt = sf::parse(sf::readAll(writer.filePath()), {}).salt;
        QCOMPARE(writerSalt, writer.salt());

        TestStorage reader;
        const QByteArray readerSalt = reader.salt();
        QCOMPARE(readerSalt.size(), 48);
        QVERIFY(readerSalt != writerSalt);
        QCOMPARE(reader.load(), SettingsLoadResult::Loaded);
        QCOMPARE(reader.salt(), readerSalt);
        QVERIFY(reader.save());
        QCOMPARE(sf::parse(sf::readAll(reader.filePath()), {}).salt, readerSalt);
    }

    void setPasswordMakesNewSalt()
    {
        TestStorage storage;
        QVERIFY(storage.password().isEmpty());
        const QByteArray before = storage.salt();
        storage.setPassword("secret");
        QCOMPARE(storage.password(), QByteArray("secret"));
        QCOMPARE(storage.salt().size(), 48);
        QVERIFY(storage.salt() != before);
    }

    // The salt is both input and output: an empty one is replaced by 48 new bytes, which the
    // caller must keep to derive the same key again.
    void deriveKey()
    {
        QByteArray salt;
        const crv::base::AuthKeyPtr key = SettingsStorage::deriveKey("pass", salt);
        QCOMPARE(salt.size(), 48);
        QCOMPARE(key->key(), sf::deriveKey("pass", salt));
        QCOMPARE(key->keyId(), crv::base::authKeyId(key->data()));
        // A 48-byte salt is kept; the empty passcode uses 8 rounds.
        const QByteArray kept = salt;
        QCOMPARE(SettingsStorage::deriveKey(QByteArray(), salt)->key(),
                 sf::deriveKey(QByteArray(), kept));
        QCOMPARE(salt, kept);
    }

    // Each row is a file, the result of loading it and the log text after "ERROR - settings - ",
    // where an empty text means no settings line at all. Damage to the outer layout gives Failed.
    // A length word or message key that does not fit gives BadPassword, since decrypting with a
    // wrong key leaves just such content.
    void readFailures_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<SettingsLoadResult>("result");
        QTest::addColumn<QString>("logged");

        const QByteArray good = sf::record(1, 2, qint32Value(3));
        const QByteArray wider = good + sf::record(2, 1, stringValue("abcdefgh"));
        const QByteArray twoBlocks = good + sf::record(2, 1, stringValue("ab"));  // P = 24
        const auto crafted = [&](const sf::Craft& c, const QByteArray& records) {
            return sf::craft(QByteArray(), records, c);
        };
        sf::Craft c;

        QTest::newRow("empty file")
            << QByteArray() << SettingsLoadResult::Failed << "bad magic number";
        QTest::newRow("3 bytes") << QByteArray("\xFB\x75\x82", 3) << SettingsLoadResult::Failed
                                 << "bad magic number";
        QByteArray wrongMagic = crafted(c, good);
        wrongMagic[3] = '\x80';
        QTest::newRow("wrong magic")
            << wrongMagic << SettingsLoadResult::Failed << "bad magic number";
        QTest::newRow("padding cut") << QByteArray("\xFB\x75\x82\x81\xC8", 5) + QByteArray(100, 'p')
                                     << SettingsLoadResult::Failed << QString();
        c = sf::Craft();
        c.saltSize = 47;
        QTest::newRow("salt 47") << crafted(c, good) << SettingsLoadResult::Failed << QString();
        c = sf::Craft();
        // The body claims 64 bytes and has 16. Status 1 in the log is QDataStream::ReadPastEnd.
        c.bodyDeclared = 64;
        QTest::newRow("body cut short")
            << crafted(c, good) << SettingsLoadResult::Failed << "bad data s status (1)";
        QTest::newRow("message key cut") << crafted(sf::Craft(), good).left(5 + 64 + 52 + 10)
                                         << SettingsLoadResult::Failed << "bad data s status (1)";
        c = sf::Craft();
        c.bodyCut = 16;
        QTest::newRow("empty body")
            << crafted(c, QByteArray()) << SettingsLoadResult::Failed << QString();
        c = sf::Craft();
        c.lengthWord = 0;
        QTest::newRow("length word 0") << crafted(c, good) << SettingsLoadResult::BadPassword
                                       << "bad data size, seems bad pass";
        c.lengthWord = 17;
        QTest::newRow("length word beyond body")
            << crafted(c, good) << SettingsLoadResult::BadPassword
            << "bad data size, seems bad pass";
        c.lengthWord = 0xFFFFFFFF;
        QTest::newRow("negative length word") << crafted(c, good) << SettingsLoadResult::BadPassword
                                              << "bad data size, seems bad pass";
        c = sf::Craft();
        c.badMsgKey = true;
        QTest::newRow("message key mismatch")
            << crafted(c, good) << SettingsLoadResult::BadPassword << QString();
        // Records carry no length, so an unknown one cannot be stepped over and ends the load,
        // even after good ones.
        QTest::newRow("unknown id") << crafted(sf::Craft(), sf::record(0x0a, 1, qint32Value(1)))
                                    << SettingsLoadResult::Failed << "bad hdr [0x0a:1]";
        QTest::newRow("unknown id after good ones")
            << crafted(sf::Craft(), wider + sf::record(0x1234, 7, QByteArray()))
            << SettingsLoadResult::Failed << "bad hdr [0x1234:7]";
        c = sf::Craft();
        // The largest value the one-byte padding length can hold. Loading takes 0 and 255 although
        // saving keeps to 50 to 149.
        c.padding = 255;
        QTest::newRow("padding 255") << crafted(c, good) << SettingsLoadResult::Loaded << QString();
        c.padding = 0;
        QTest::newRow("padding 0") << crafted(c, good) << SettingsLoadResult::Loaded << QString();
        // Bodies that are not whole blocks: only whole blocks are decrypted,
        // the rest reads as zero.
        c = sf::Craft();
        // 32 - 1 = 31 bytes hold one whole block, so bytes 16 to 30 read as zero. The length word
        // 24 still fits into 31, hence no log line, but the string of number 2 is lost and the
        // message key no longer matches.
        c.bodyCut = 1;
        c.bodyDeclared = 31;
        QTest::newRow("body of 31 bytes")
            << crafted(c, twoBlocks) << SettingsLoadResult::BadPassword << QString();
        // 16 - 11 = 5 bytes hold no whole block, so the length word itself reads as zero and is
        // refused like the 0 above.
        c.bodyCut = 11;
        c.bodyDeclared = 5;
        QTest::newRow("body of 5 bytes")
            << crafted(c, QByteArray()) << SettingsLoadResult::BadPassword
            << "bad data size, seems bad pass";
        QByteArray longer = crafted(sf::Craft(), good) + "xyz";
        // Offset 137 of the body size, behind a padding of 64. The size is raised from 16 to 19 to
        // take in the three bytes; the length word still says 12, so they lie beyond the records
        // and change nothing.
        const qsizetype bodyLength = 5 + 64 + 4 + 48 + 16;
        qToBigEndian(quint32(16 + 3), longer.data() + bodyLength);
        QTest::newRow("3 bytes after the blocks")
            << longer << SettingsLoadResult::Loaded << QString();
    }
    void readFailures()
    {
        QFETCH(QByteArray, file);
        QFETCH(SettingsLoadResult, result);
        QFETCH(QString, logged);
        TestStorage storage;
        QDir().mkpath(root_);
        QVERIFY(sf::writeAll(storage.filePath(), file));
        QCOMPARE(storage.load(), result);
        const QString log = QString::fromUtf8(AppLog::instance()->logContent());
        if (logged.isEmpty())
            QVERIFY2(!log.contains(QStringLiteral(" - settings - ")), qPrintable(log));
        else
            QVERIFY2(log.contains(QStringLiteral("ERROR - settings - ") + logged + "\n"),
                     qPrintable(log));
        if (result == SettingsLoadResult::Loaded)
            QCOMPARE(values.first, 3);
    }

    void readerPastTheEndStillLoads()
    {
        // The value of number 1 is cut to 2 bytes: the reader gets 0 and the
        // loop stops on the stream's status.
        TestStorage storage;
        QDir().mkpath(root_);
        // Differs from 0, so a 0 afterwards proves that the reader ran and that QDataStream set it
        // on the failed read.
        values.first = 8;
        QVERIFY(sf::writeAll(storage.filePath(),
                             sf::craft(QByteArray(), sf::record(1, 2, QByteArray("\0\1", 2)))));
        QCOMPARE(storage.load(), SettingsLoadResult::Loaded);
        QCOMPARE(values.first, 0);
    }

    void missingRootIsMadeOnLoad()
    {
        TestStorage storage;
        QVERIFY(!QFileInfo::exists(root_));
        QCOMPARE(storage.load(), SettingsLoadResult::NotFound);
        QVERIFY(QFileInfo(root_).isDir());
        QCOMPARE(sf::mode(root_), 0700);
        QCOMPARE(storage.load(), SettingsLoadResult::NotFound);
    }

    void savedFilesAreOwnerOnly()
    {
        crv::config::setStorageRootPath(root_ + QStringLiteral("/deeper"));
        TestStorage storage;
        QVERIFY(storage.save());
        QCOMPARE(sf::mode(root_ + QStringLiteral("/deeper")), 0700);
        QCOMPARE(sf::mode(root_), 0700);
        QCOMPARE(sf::mode(storage.filePath()), 0600);
        // An existing file of wider mode is replaced by an owner-only one.
        QVERIFY(QFile::setPermissions(storage.filePath(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        QCOMPARE(sf::mode(storage.filePath()), 0604);
        QVERIFY(storage.save());
        QCOMPARE(sf::mode(storage.filePath()), 0600);
        // Only the file itself is left in the folder.
        QCOMPARE(QDir(root_ + QStringLiteral("/deeper")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("teststore")});
    }

    // File modes do not bind the superuser: as root this runs as nobody.
    void saveIntoReadOnlyRootKeepsOldFile()
    {
        // The lambda returns its outcome as bytes, empty when every check held, and the QVERIFY2
        // at the end reports them.
        const QByteArray failure = testsupport::runUnprivileged(dir_->path(), [this] {
            values.first = 11;
            TestStorage storage;
            CHILD_CHECK(storage.save());
            const QByteArray before = sf::readAll(storage.filePath());
            // Without the write right no file can be created in the folder, while the existing one
            // stays writable. The failing save thus shows that a new file is made instead of the
            // old one being overwritten in place.
            CHILD_CHECK(QFile::setPermissions(root_, QFile::ReadOwner | QFile::ExeOwner));

            values.first = 12;
            const bool saved = storage.save();
            // The rights come back before `saved` is checked, so a failed check does not leave a
            // folder that cannot be cleaned up.
            QFile::setPermissions(root_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            CHILD_CHECK(!saved);
            const QString log = QString::fromUtf8(AppLog::instance()->logContent());
            CHILD_CHECK(log.contains("ERROR - settings - failed to open storage file\n"));
            CHILD_CHECK(log.contains("WARN - settings - failed to save settings storage\n"));
            CHILD_CHECK(sf::readAll(storage.filePath()) == before);
            values = Values();
            CHILD_CHECK(storage.load() == SettingsLoadResult::Loaded);
            CHILD_CHECK(values.first == 11);
            return QByteArray();
        });
        QVERIFY2(failure.isEmpty(), failure.constData());
    }

    // A full disk, as a file size limit: the bytes of the new file cannot all
    // be written, so the save fails and the old file stays whole.
    void saveOntoFullDiskKeepsOldFile()
    {
        values.first = 21;
        values.second = QString(400, QLatin1Char('x'));
        TestStorage storage;
        QVERIFY(storage.save());
        const QByteArray before = sf::readAll(storage.filePath());
        QVERIFY(before.size() > 64);

        values.first = 22;
        bool saved = true;
        {
            // The limit holds only within these braces; the results are checked outside, where
            // files can grow again.
            const testsupport::FileSizeLimit full(64);
            QVERIFY(full.isSet());
            saved = storage.save();
        }

        QVERIFY(!saved);
        QVERIFY(AppLog::instance()->logContent().contains(
            "WARN - settings - failed to save settings storage\n"));
        QCOMPARE(sf::readAll(storage.filePath()), before);
        values = Values();
        QCOMPARE(storage.load(), SettingsLoadResult::Loaded);
        QCOMPARE(values.first, 21);
        QCOMPARE(QDir(root_).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("teststore")});
    }

    // An empty root gives an empty file path; loading then reports NotFound rather than Failed.
    void noStorageRoot()
    {
        crv::config::setStorageRootPath(QString());
        TestStorage storage;
        QVERIFY(storage.filePath().isEmpty());
        QVERIFY(!storage.save());
        QVERIFY(AppLog::instance()->logContent().contains(
            "ERROR - settings - failed to make root path\n"));
        QCOMPARE(storage.load(), SettingsLoadResult::NotFound);
    }

    void removeDeletesTheFile()
    {
        TestStorage storage;
        QVERIFY(storage.save());
        QVERIFY(QFile::exists(storage.filePath()));
        storage.remove();
        QVERIFY(!QFile::exists(storage.filePath()));
        storage.remove();
        QCOMPARE(storage.load(), SettingsLoadResult::NotFound);
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString root_;
};

QTEST_GUILESS_MAIN(TestSettingsStorage)
#include "tst_settingsstorage.moc"
