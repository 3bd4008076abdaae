/*
 * Checks that settings survive a trip through the two storage files, down to the exact bytes.
 * Round-trip and layout tests fill the process-wide configuration, save it, then either reset and
 * load it back or walk the decrypted bytes with a cursor. Correction tests go the other way: they
 * craft a file from hand-built records, load it and look at what out-of-range, old or cut-short
 * values became. The configuration and the log are global, so init() and cleanup() reset them
 * around every test, and a test that proves a load must first make the state differ from what the
 * file holds.
 */
#include <QtTest>

#include "app/core/applog.h"
#include "config/appsettings.h"
#include "config/globalconfig.h"
#include "config/settingsfiles.h"
#include "settingsfile.h"

#include <QDataStream>
#include <QDir>
#include <QTemporaryDir>

#include <limits>
#include <memory>

using crv::AppLog;
using crv::config::SecureSettingsStorage;
using crv::config::SettingsLoadResult;
using crv::config::UnsecureSettingsStorage;
namespace cfg = crv::config;
namespace sf = settingsfile;

Q_DECLARE_METATYPE(SettingsLoadResult)

namespace {

// Value bytes as the storage's records hold them.
template <typename... T>
QByteArray value(const T&... parts)
{
    // The C++ type of each argument decides how many bytes it takes: bool and qint8 give one,
    // qint32 four, big-endian. Callers therefore cast their literals, since a plain int where a
    // record has one byte would shift every field after it.
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    // Pins the encoding of strings, byte arrays and maps, so the bytes don't follow the default of
    // the Qt the test is built with.
    s.setVersion(QDataStream::Qt_5_6);
    (s << ... << parts);
    return out;
}

QByteArray prefsValue(qint8 newLineKey, qint8 guiScale, qint32 language)
{
    // Fields in stored order: desktop notifications, play sound, geotagging, new line key,
    // anonymous forwarding, audio download, photo download, GUI scale, language, recent emoji.
    // preferenceCorrections() relies on the fixed false, true and "emoji" to see that the
    // neighbours of a corrected field stay as stored.
    return value(false, true, false, newLineKey, true, false, true, guiScale, language,
                 QByteArray("emoji"));
}

QByteArray callsValue(qint8 resolution, const QMap<QString, bool>& features,
                      const QMap<QString, bool>& ice, qint32 interval)
{
    // After the resolution come extended logs, the feature map, TCP, UDP, the ICE map, H.264, the
    // microphone interval and the microphone sound. Each map is a 32-bit count followed by key and
    // value pairs.
    return value(QStringLiteral("cam"), QStringLiteral("mic"), QStringLiteral("spk"), resolution,
                 true, features, false, true, ice, true, interval, false);
}

QMap<QString, bool> allIce()
{
    // A stored ICE map replaces the default one instead of merging with it, so tests that aren't
    // about ICE pass all four names to keep the types known.
    return {{"host", true}, {"srflx", true}, {"prflx", true}, {"relay", true}};
}

QString logText()
{
    return QString::fromUtf8(AppLog::instance()->logContent());
}

}  // namespace

// QtTest finds the private slots by name. init() and cleanup() run around each test and, where a
// matching _data() slot supplies rows, around each row, so no row sees what the previous one
// loaded.
class TestSettingsFiles : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // Only the name is chosen here; the directory isn't created. bothFilesAreOwnerOnly()
        // depends on that, because it checks the mode of a directory made by save().
        root_ = dir_->path() + QStringLiteral("/data");
        // Needs root_ to be set already, as it hands it to the configuration. It also sets the
        // normal log level, so the extended level has to be asked for afterwards.
        resetAll();
        QVERIFY(
            AppLog::instance()->init(crv::LogExtended, dir_->path() + QStringLiteral("/t.log")));
    }
    void cleanup()
    {
        // The log and the storage root both point into the temporary directory, so both are moved
        // off it before dir_ is reset, which deletes the directory.
        AppLog::instance()->init(crv::LogNormal, QString());
        resetAll();
        // Has to follow resetAll(), which sets the root to root_ again.
        cfg::setStorageRootPath(QString());
        dir_.reset();
    }
    // Runs once, after the last cleanup(), which still uses the log instance.
    void cleanupTestCase() { AppLog::deleteInstance(); }

    void settingsRoundTrip()
    {
        setAllSettings();
        UnsecureSettingsStorage storage;
        QCOMPARE(storage.fileName(), QStringLiteral("settings"));
        QVERIFY(storage.save());

        // Without this reset the checks below would pass on the values still in memory, even if
        // load() did nothing. A second storage object does the loading, so nothing can be carried
        // over in the first one either.
        resetAll();
        QCOMPARE(UnsecureSettingsStorage().load(), SettingsLoadResult::Loaded);

        QCOMPARE(int(cfg::exitReason()), 3);
        const cfg::AppSettings& a = cfg::appSettings();
        QCOMPARE(a.desktopNotifications(), false);
        QCOMPARE(a.playSound(), false);
        QCOMPARE(a.geotagging(), false);
        QCOMPARE(int(a.newLineKey()), 2);
        QCOMPARE(a.anonymousForwarding(), true);
        QCOMPARE(a.autoAudioDownload(), false);
        QCOMPARE(a.autoPhotoDownload(), true);
        QCOMPARE(int(a.guiScale()), 4);
        QCOMPARE(a.language(), QLocale::Arabic);
        QCOMPARE(a.recentEmoji(), QByteArray("\x01\xF0\x9F", 3));
        QCOMPARE(cfg::windowPlacement(), (cfg::WindowPlacement{10, -20, 800, 600, true}));

        const cfg::CallsConfig& c = cfg::callsConfig();
        QCOMPARE(c.videoCaptureDevice(), QStringLiteral("Camera A"));
        QCOMPARE(c.audioInputDevice(), QStringLiteral("Mic B"));
        QCOMPARE(c.audioPlaybackDevice(), QString(""));
        QCOMPARE(int(c.cameraResolution()), 2);
        QCOMPARE(c.extendedLogs(), true);
        // 19 default features plus "laterFeature", which setAllSettings() merges in.
        QCOMPARE(c.features().size(), 20);
        // The fallback given to value() is the opposite of the expected result, so a missing key
        // fails the check instead of passing by chance. The "relay" check below does the same.
        QCOMPARE(c.features().value("echoCancellation", true), false);
        QCOMPARE(c.features().value("laterFeature"), true);
        QCOMPARE(c.tcpEnabled(), false);
        QCOMPARE(c.udpEnabled(), true);
        QCOMPARE(c.iceCandidateTypes().size(), 4);
        QCOMPARE(c.iceCandidateTypes().value("relay", true), false);
        QCOMPARE(c.h264Enabled(), true);
        QCOMPARE(c.micProblemNotifyInterval(), 7);
        QCOMPARE(c.micProblemSound(), false);
        // Not stored: back at their defaults.
        QCOMPARE(int(c.videoLayering()), 0);
        QCOMPARE(c.showMicProblemDialog(), true);

        QCOMPARE(int(AppLog::instance()->logLevel()), 2);
        QCOMPARE(cfg::dcEndpoints(), endpoints());
        QCOMPARE(cfg::savedEndpoint(), cfg::DcEndpoint("10.0.0.2", 443, 2));
        QCOMPARE(cfg::failedPasscodeAttempts(), 3);
        QCOMPARE(cfg::mainSplitterRatio(), 0.1f);
    }

    // Takes a saved "settings" apart by the byte layout alone.
    void settingsLayout()
    {
        setAllSettings();
        UnsecureSettingsStorage storage;
        QVERIFY(storage.save());
        // Layout in order: four fixed bytes, a one-byte count n, n filler bytes, a salt with a
        // 32-bit length in front, then the body.
        const QByteArray bytes = sf::readAll(storage.filePath());
        QCOMPARE(bytes.left(4), QByteArray("\xFB\x75\x82\x81", 4));
        // Without quint8 a count above 127 could come out negative where char is signed: 149 would
        // read as -107 and fail the range check.
        const int n = quint8(bytes.at(4));
        QVERIFY(n >= 50 && n <= 149);
        // The salt length starts after the 4 fixed bytes, the count byte and the n filler bytes.
        // 0x30 is 48, big-endian, the salt size that settingAPasscodeChangesTheSalt() also
        // expects.
        QCOMPARE(bytes.mid(5 + n, 4), QByteArray("\0\0\0\x30", 4));
        const sf::Parsed file = sf::parse(bytes, QByteArray());
        QCOMPARE(file.error, QString());
        QCOMPARE(file.body.size() % 16, 0);
        // The decrypted data starts with its own size, which counts these four bytes too. It is
        // little-endian, unlike the big-endian numbers inside the records, and the cursor below
        // starts at 4 to step over it.
        QCOMPARE(qFromLittleEndian<quint32>(file.plain.constData()), quint32(file.plain.size()));

        sf::Cursor r(file.plain, 4);
        QList<int> numbers;
        QList<int> versions;
        // A record is a 16-bit number, a 16-bit version and the value, with no length. A reader
        // finds the next record only by consuming the value exactly, so one misread field would
        // put every later header out of place.
        const auto header = [&] {
            numbers << r.u16();
            versions << r.u16();
        };
        header();
        QCOMPARE(int(r.u8()), 3);
        header();
        // Elements of a braced list are evaluated from left to right, so the reads happen in file
        // order. As ordinary function arguments their order would be unspecified.
        QCOMPARE(QList<int>({r.u8(), r.u8(), r.u8(), r.u8(), r.u8(), r.u8(), r.u8(), r.u8()}),
                 QList<int>({0, 0, 0, 2, 1, 0, 1, 4}));
        QCOMPARE(r.u32(), 14u);
        QCOMPARE(r.bytes(), QByteArray("\x01\xF0\x9F", 3));
        header();
        // The cursor reads unsigned numbers, so the y position of -20 is compared as its 32-bit
        // pattern, 4294967276.
        QCOMPARE(QList<quint32>({r.u32(), r.u32(), r.u32(), r.u32()}),
                 QList<quint32>({10, quint32(-20), 800, 600}));
        QCOMPARE(int(r.u8()), 1);
        header();
        QCOMPARE(r.string(), QStringLiteral("Camera A"));
        QCOMPARE(r.string(), QStringLiteral("Mic B"));
        QCOMPARE(r.string(), QString(""));
        QCOMPARE(int(r.u8()), 2);
        QCOMPARE(int(r.u8()), 1);
        QStringList names;
        // The ok() test ends the loop once the cursor has run past the data, so a wrong count
        // can't keep it going for billions of rounds.
        for (quint32 i = 0, count = r.u32(); i < count && r.ok(); ++i) {
            names << r.string();
            r.u8();
        }
        QCOMPARE(names.size(), 20);
        // Feature names must be written in ascending order, which makes the bytes the same for the
        // same set of features.
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(names, sorted);
        QCOMPARE(int(r.u8()), 0);
        QCOMPARE(int(r.u8()), 1);
        QCOMPARE(r.u32(), 4u);
        QCOMPARE(r.string(), QStringLiteral("host"));
        // In name order the keys are host, prflx, relay, srflx. With "host" already read, each
        // round takes the value of the current key and the name of the next, so the cursor stops
        // in front of the value of srflx.
        for (int i = 0; i < 3; ++i) {
            r.u8();
            r.string();
        }
        QCOMPARE(int(r.u8()), 1);  // relay, last by name
        QCOMPARE(int(r.u8()), 1);
        QCOMPARE(r.u32(), 7u);
        QCOMPARE(int(r.u8()), 0);
        header();
        QCOMPARE(int(r.u8()), 2);
        header();
        QCOMPARE(r.u32(), 2u);
        QCOMPARE(r.string(), QStringLiteral("10.0.0.1"));
        QCOMPARE(r.u32(), 8085u);
        QCOMPARE(int(r.u8()), 0);
        QCOMPARE(r.string(), QStringLiteral("h.example"));
        QCOMPARE(r.u32(), 995u);
        QCOMPARE(int(r.u8()), 1);
        QCOMPARE(r.string(), QStringLiteral("10.0.0.2"));
        QCOMPARE(r.u32(), 443u);
        QCOMPARE(int(r.u8()), 2);
        header();
        QCOMPARE(r.u32(), 3u);
        header();
        // The ratio is a float in memory but takes eight bytes in the file. The position is
        // checked as well as the value, so a change to a four-byte field would show.
        const qsizetype splitterStart = r.pos;
        QCOMPARE(r.f64(), double(0.1f));
        QCOMPARE(r.pos - splitterStart, 8);
        QVERIFY(r.atEnd());
        // Records are written in ascending number order, and 6 isn't among them. The second list
        // gives the version of each in the same order: number 2 has version 6, number 7 has
        // version 3.
        QCOMPARE(numbers, QList<int>({1, 2, 3, 4, 5, 7, 8, 9}));
        QCOMPARE(versions, QList<int>({1, 6, 1, 4, 1, 3, 1, 1}));
    }

    void preferenceCorrections_data()
    {
        QTest::addColumn<int>("newLineKey");
        QTest::addColumn<int>("guiScale");
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("expectedNewLineKey");
        QTest::addColumn<int>("expectedGuiScale");
        QTest::addColumn<int>("expectedLanguage");
        // A language from 1 to 339 is kept, as the rows for 14 and 339 show at the middle and the
        // top. 0, -3 and 340 fall outside and become 75.
        QTest::newRow("language 0") << 0 << 0 << 0 << 0 << 0 << 75;
        QTest::newRow("language 14") << 0 << 0 << 14 << 0 << 0 << 14;
        QTest::newRow("language -3") << 0 << 0 << -3 << 0 << 0 << 75;
        QTest::newRow("language 339") << 0 << 0 << 339 << 0 << 0 << 339;
        QTest::newRow("language 340") << 0 << 0 << 340 << 0 << 0 << 75;
        QTest::newRow("newLineKey 2") << 2 << 0 << 75 << 2 << 0 << 75;
        QTest::newRow("newLineKey 3") << 3 << 0 << 75 << 0 << 0 << 75;
        // The byte 255 is passed as -1, since the field is built as a qint8 and both have the bits
        // 0xFF. Like 3, it is replaced by 0.
        QTest::newRow("newLineKey 255") << -1 << 0 << 75 << 0 << 0 << 75;
        QTest::newRow("guiScale 4") << 0 << 4 << 75 << 0 << 4 << 75;
        QTest::newRow("guiScale 5") << 0 << 5 << 75 << 0 << 0 << 75;
    }
    void preferenceCorrections()
    {
        QFETCH(int, newLineKey);
        QFETCH(int, guiScale);
        QFETCH(int, language);
        // A value out of range doesn't fail the load: the result is still Loaded, and only the
        // field concerned changes.
        QVERIFY(loadSettings(
            sf::record(2, 6, prefsValue(qint8(newLineKey), qint8(guiScale), language))));
        const cfg::AppSettings& a = cfg::appSettings();
        QTEST(int(a.newLineKey()), "expectedNewLineKey");
        QTEST(int(a.guiScale()), "expectedGuiScale");
        QTEST(int(a.language()), "expectedLanguage");
        // These fields sit around the corrected ones in the record. Their stored values show that
        // a correction neither shifts the reading nor resets the whole group.
        QCOMPARE(a.playSound(), true);
        QCOMPARE(a.desktopNotifications(), false);
        QCOMPARE(a.recentEmoji(), QByteArray("emoji"));
        // A correction is silent: nothing from the settings code may appear in the log.
        QVERIFY(!logText().contains(" - settings - "));
    }

    void callCorrections_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("expectedResolution");
        QTest::addColumn<int>("expectedInterval");
        QTest::newRow("resolution 3") << 3 << 15 << 3 << 15;
        QTest::newRow("resolution 4") << 4 << 15 << 0 << 15;
        QTest::newRow("resolution 7") << 7 << 15 << 0 << 15;
        // The two ends of the interval are treated differently: 60 is too large and falls back to
        // 15, while -5 is raised to 0, which is itself a valid value.
        QTest::newRow("interval 60") << 1 << 60 << 1 << 15;
        QTest::newRow("interval -5") << 1 << -5 << 1 << 0;
        QTest::newRow("interval 0") << 1 << 0 << 1 << 0;
        // -128 and the smallest 32-bit number are the furthest a stored field can go below zero;
        // both must end at 0.
        QTest::newRow("every value at its worst") << int(std::numeric_limits<qint8>::min())
                                                  << std::numeric_limits<qint32>::min() << 0 << 0;
    }
    void callCorrections()
    {
        QFETCH(int, resolution);
        QFETCH(int, interval);
        QVERIFY(
            loadSettings(sf::record(4, 4, callsValue(qint8(resolution), {}, allIce(), interval))));
        const cfg::CallsConfig& c = cfg::callsConfig();
        QTEST(int(c.cameraResolution()), "expectedResolution");
        QTEST(c.micProblemNotifyInterval(), "expectedInterval");
        QCOMPARE(c.videoCaptureDevice(), QStringLiteral("cam"));
        QCOMPARE(c.tcpEnabled(), false);
        QCOMPARE(c.h264Enabled(), true);
        // The stored feature map is empty here, and merging an empty map leaves the defaults as
        // they were.
        QCOMPARE(c.features(), cfg::CallsConfig().features());
        QVERIFY(c.isValid());
        QVERIFY(!logText().contains(" - settings - "));
        QVERIFY(!logText().contains("calls::config"));
    }

    void storedFeaturesMergeIntoDefaults_data()
    {
        QTest::addColumn<bool>("withUnknown");
        QTest::newRow("known only") << false;
        QTest::newRow("with a later name") << true;
    }
    void storedFeaturesMergeIntoDefaults()
    {
        QFETCH(bool, withUnknown);
        // Holds one known name with its default reversed. Known names override, names absent from
        // the file keep their default, and unknown names are added, which makes 20 out of 19.
        QMap<QString, bool> stored{{"echoCancellation", false}};
        if (withUnknown)
            stored.insert("laterFeature", false);
        QVERIFY(loadSettings(sf::record(4, 4, callsValue(0, stored, allIce(), 15))));
        const cfg::CallsConfig& c = cfg::callsConfig();
        QCOMPARE(c.features().size(), withUnknown ? 20 : 19);
        QCOMPARE(c.getFeature("echoCancellation"), false);
        QCOMPARE(c.getFeature("noiseSuppression"), true);
        QCOMPARE(c.features().contains("laterFeature"), withUnknown);
    }

    void storedIceTypesReplaceDefaults()
    {
        // Unlike features, ICE types aren't merged: a file naming only "relay" leaves one entry,
        // and "host" is then unknown, not disabled.
        QVERIFY(loadSettings(sf::record(4, 4, callsValue(0, {}, {{"relay", true}}, 15))));
        const cfg::CallsConfig& c = cfg::callsConfig();
        QCOMPARE(c.iceCandidateTypes().size(), 1);
        QCOMPARE(c.isIceCandidateEnabled("relay"), true);
        // Asking for an unknown type returns false and also writes the error that the next check
        // looks for, so this call has to come first.
        QCOMPARE(c.isIceCandidateEnabled("host"), false);
        QVERIFY(logText().contains(
            "ERROR - calls::config - isIceCandidateEnabled() unknown type => host\n"));
    }

    void scalarCorrections_data()
    {
        QTest::addColumn<QByteArray>("records");
        QTest::addColumn<int>("exitReason");
        QTest::addColumn<int>("logLevel");
        // A row concerns one record, and scalarCorrections() compares only the column that belongs
        // to it; the 0 in the other column is a filler.
        QTest::newRow("exit reason 4") << sf::record(1, 1, value(qint8(4))) << 4 << 0;
        QTest::newRow("exit reason 5") << sf::record(1, 1, value(qint8(5))) << 0 << 0;
        QTest::newRow("exit reason 7") << sf::record(1, 1, value(qint8(7))) << 0 << 0;
        QTest::newRow("log level 2") << sf::record(5, 1, value(qint8(2))) << 0 << 2;
        QTest::newRow("log level 3") << sf::record(5, 1, value(qint8(3))) << 0 << 0;
    }
    void scalarCorrections()
    {
        QFETCH(QByteArray, records);
        // Starts from 1, which no row expects, so an exit reason of 0 or 4 can only come from the
        // load.
        cfg::setExitReason(1);
        AppLog::instance()->setLogLevel(crv::LogExtended);
        // Record numbers are big-endian, so the low byte is the second one: record 1 starts 00 01
        // and record 5 starts 00 05. This tells which of the two settings the row is about.
        const bool exitRecord = records.at(1) == 1;
        QVERIFY(loadSettings(records));
        if (exitRecord)
            QTEST(int(cfg::exitReason()), "exitReason");
        else
            QTEST(int(AppLog::instance()->logLevel()), "logLevel");
    }

    void endpointTypeCorrection()
    {
        // One endpoint in the list, then the saved endpoint. Types 3 and 9 are both out of range
        // and become 0, while host and port are kept, so the rule covers both places.
        QVERIFY(loadSettings(
            sf::record(7, 3,
                       value(qint32(1), QStringLiteral("a.example"), qint32(80), qint8(3),
                             QStringLiteral("b.example"), qint32(81), qint8(9)))));
        QCOMPARE(cfg::dcEndpoints(), cfg::DcEndpoints() << cfg::DcEndpoint("a.example", 80, 0));
        QCOMPARE(cfg::savedEndpoint(), cfg::DcEndpoint("b.example", 81, 0));
    }

    void endpointListCutShortIsDropped()
    {
        // Fills the list first, so that the empty list below shows the load cleared it. The
        // complete a.example entry is dropped with the broken one, and yet the load as a whole
        // succeeds.
        cfg::setDcEndpoints(endpoints());
        // Count 3, but only one endpoint and half of the next follow.
        QVERIFY(loadSettings(sf::record(7, 3,
                                        value(qint32(3), QStringLiteral("a.example"), qint32(80),
                                              qint8(0), QStringLiteral("b")))));
        QVERIFY(cfg::dcEndpoints().isEmpty());
        QCOMPARE(cfg::savedEndpoint(), cfg::DcEndpoint());
    }

    void splitterRatioKeepsItsValue()
    {
        // 0.1f isn't exactly 0.1, but widening a float to double loses nothing, so narrowing it
        // again gives the same float. It also differs from the 0.35 that resetAll() sets.
        QVERIFY(loadSettings(sf::record(9, 1, value(double(0.1f)))));
        QCOMPARE(cfg::mainSplitterRatio(), 0.1f);
    }

    void secureRoundTrip()
    {
        setAllSecure();
        // A copy, as authKeyRecord() gives access to the live record that resetAll() replaces
        // below. The key is random, so it must be kept here to be compared later.
        const cfg::AuthKeyRecord saved = cfg::authKeyRecord();
        SecureSettingsStorage storage;
        QCOMPARE(storage.fileName(), QStringLiteral("settings1"));
        QVERIFY(storage.save());

        const sf::Parsed file = sf::parse(sf::readAll(storage.filePath()), QByteArray());
        QCOMPARE(file.error, QString());
        // The counter is stored as a signed number: 0xFFFFFFF0 goes out as -16 and must come back
        // as the same unsigned value. The key record holds id, key bytes, expiry and kind.
        const QByteArray expected = sf::record(0x1001, 1, value(QStringLiteral("+15550100"))) +
                                    sf::record(0x1002, 1, value(qint32(-16))) +
                                    sf::record(0x1003, 3,
                                               value(qint64(saved.key->keyId()), saved.key->key(),
                                                     qint32(1700000000), qint32(2)));
        // Past the four size bytes the data must equal these three records exactly, so an extra or
        // reordered record fails too.
        QCOMPARE(file.plain.mid(4), expected);

        resetAll();
        QCOMPARE(SecureSettingsStorage().load(), SettingsLoadResult::Loaded);
        QCOMPARE(cfg::signInPhone(), QStringLiteral("+15550100"));
        QCOMPARE(cfg::messageIdCounter(), 0xFFFFFFF0u);
        QCOMPARE(cfg::authKeyRecord().key->key(), saved.key->key());
        QCOMPARE(cfg::authKeyRecord().key->keyId(), saved.key->keyId());
        // Compares the pointers, not the bytes: equal contents in a different object show that the
        // load built its own key.
        QVERIFY(cfg::authKeyRecord().key != saved.key);
        QCOMPARE(cfg::authKeyRecord().expiry, 1700000000);
        QCOMPARE(cfg::authKeyRecord().kind, 2);
    }

    void passcodeFile()
    {
        setAllSecure();
        const QByteArray keyBytes = cfg::authKeyRecord().key->key();
        SecureSettingsStorage writer;
        writer.setPassword("1234");
        QVERIFY(writer.save());
        const QString path = writer.filePath();
        // Bytes and modification time are taken before the failed attempts, to show that a wrong
        // password neither rewrites nor touches the file.
        const QByteArray before = sf::readAll(path);
        const QDateTime modified = QFileInfo(path).lastModified();

        resetAll();
        SecureSettingsStorage unlock;
        // A file saved with a password and opened with none gives the same result as one opened
        // with the wrong password.
        QCOMPARE(unlock.load(), SettingsLoadResult::BadPassword);
        unlock.setPassword("4321");
        QCOMPARE(unlock.load(), SettingsLoadResult::BadPassword);
        QCOMPARE(sf::readAll(path), before);
        QCOMPARE(QFileInfo(path).lastModified(), modified);
        // After a refused load the configuration is still as resetAll() left it: nothing is
        // applied before the password is accepted. The key pointer is usable even then and leads
        // to an empty key.
        QVERIFY(cfg::authKeyRecord().key->isEmpty());
        QVERIFY(cfg::signInPhone().isNull());

        // The same object is used again, so a failed load must leave it able to load once the
        // right password is set.
        unlock.setPassword("1234");
        QCOMPARE(unlock.load(), SettingsLoadResult::Loaded);
        QCOMPARE(cfg::authKeyRecord().key->key(), keyBytes);
        QCOMPARE(cfg::signInPhone(), QStringLiteral("+15550100"));
    }

    void settingAPasscodeChangesTheSalt()
    {
        SecureSettingsStorage storage;
        QVERIFY(storage.save());
        const QByteArray first = sf::parse(sf::readAll(storage.filePath()), {}).salt;
        // The same object saves twice, so the salt from the first save must not be reused once the
        // password has changed.
        storage.setPassword("9999");
        QVERIFY(storage.save());
        const sf::Parsed second = sf::parse(sf::readAll(storage.filePath()), "9999");
        QCOMPARE(second.error, QString());
        QCOMPARE(second.salt.size(), 48);
        QVERIFY(second.salt != first);
    }

    void oldKeyRecordIsReadAndSavedAsNew()
    {
        QByteArray keyBytes(256, '\0');
        for (int i = 0; i < 256; ++i)
            keyBytes[i] = char(i * 7 + 1);
        // The stored id is taken as it is, not computed again.
        const qint64 storedId = 0x1122334455667788;
        // Guards the test itself: if the two ids were equal, a recomputed id couldn't be told from
        // the stored one.
        QVERIFY(quint64(storedId) != crv::base::authKeyId(keyBytes.constData()));
        // A version 1 record ends after the expiry and has no kind, so loading it must leave the 2
        // set here alone.
        cfg::authKeyRecord().kind = 2;
        QVERIFY(writeSecure(sf::record(0x1003, 1, value(storedId, keyBytes, qint32(1234)))));
        SecureSettingsStorage storage;
        QCOMPARE(storage.load(), SettingsLoadResult::Loaded);
        QCOMPARE(cfg::authKeyRecord().key->key(), keyBytes);
        QCOMPARE(cfg::authKeyRecord().key->keyId(), quint64(storedId));
        QCOMPARE(cfg::authKeyRecord().expiry, 1234);
        QCOMPARE(cfg::authKeyRecord().kind, 2);

        QVERIFY(storage.save());
        const sf::Parsed file = sf::parse(sf::readAll(storage.filePath()), QByteArray());
        sf::Cursor r(file.plain, 4);
        // The loaded file held only the key record, but save() writes the full set. The phone and
        // counter are read just to move past them, and the key record now has version 3, with the
        // kind after the expiry.
        QCOMPARE(QList<int>({r.u16(), r.u16()}), QList<int>({0x1001, 1}));
        r.string();
        QCOMPARE(QList<int>({r.u16(), r.u16()}), QList<int>({0x1002, 1}));
        r.u32();
        QCOMPARE(QList<int>({r.u16(), r.u16()}), QList<int>({0x1003, 3}));
        QCOMPARE(r.u64(), quint64(storedId));
        QCOMPARE(r.bytes(), keyBytes);
        QCOMPARE(r.u32(), 1234u);
        QCOMPARE(r.u32(), 2u);
        QVERIFY(r.atEnd());
    }

    void keyRecordCorrections_data()
    {
        QTest::addColumn<int>("keySize");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("expectedKind");
        // The kind is limited only at the top: 3 stays, 4 becomes 0, and -1 passes through
        // unchanged.
        QTest::newRow("kind 3") << 256 << 3 << 3;
        QTest::newRow("kind 4") << 256 << 4 << 0;
        QTest::newRow("kind -1") << 256 << -1 << -1;
        // Only a key of exactly 256 bytes is accepted. The kind is still taken from a record whose
        // key is refused, hence the expected 1.
        QTest::newRow("255-byte key") << 255 << 1 << 1;
        QTest::newRow("257-byte key") << 257 << 1 << 1;
        QTest::newRow("null key") << -1 << 1 << 1;
    }
    void keyRecordCorrections()
    {
        QFETCH(int, keySize);
        QFETCH(int, kind);
        // A negative size stands for a null array, which the stream writes with a special length
        // marker instead of a length of 0.
        const QByteArray keyBytes = keySize < 0 ? QByteArray() : QByteArray(keySize, 'k');
        QVERIFY(writeSecure(
            sf::record(0x1003, 3, value(qint64(77), keyBytes, qint32(-1), qint32(kind)))));
        QCOMPARE(SecureSettingsStorage().load(), SettingsLoadResult::Loaded);
        QTEST(cfg::authKeyRecord().kind, "expectedKind");
        if (keySize == 256) {
            QCOMPARE(cfg::authKeyRecord().key->key(), keyBytes);
            QCOMPARE(cfg::authKeyRecord().key->keyId(), 77u);
        } else {
            // With a refused key the stored id of 77 is dropped as well, so an id never stays
            // behind without its key. The load still counts as Loaded and logs nothing.
            QCOMPARE(cfg::authKeyRecord().key->key(), QByteArray(256, '\0'));
            QCOMPARE(cfg::authKeyRecord().key->keyId(), 0u);
        }
        QVERIFY(!logText().contains(" - settings - "));
    }

    void bothFilesAreOwnerOnly()
    {
        // The directory must not exist yet, otherwise its mode would come from whoever made it and
        // not from save().
        QVERIFY(!QFileInfo::exists(root_));
        UnsecureSettingsStorage settings;
        SecureSettingsStorage secure;
        QVERIFY(settings.save());
        QVERIFY(secure.save());
        QCOMPARE(sf::mode(root_), 0700);
        QCOMPARE(sf::mode(settings.filePath()), 0600);
        QCOMPARE(sf::mode(secure.filePath()), 0600);
    }

private:
    void resetAll()
    {
        // The values set one by one below are brought back here as well, so a setting added to the
        // tests may need its own line too.
        cfg::resetConfiguration();
        cfg::setStorageRootPath(root_);
        cfg::setFailedPasscodeAttempts(0);
        cfg::setMainSplitterRatio(0.35f);
        cfg::setSavedEndpoint(cfg::DcEndpoint());
        // Assigns a whole new record instead of clearing the key in place, so a copy taken
        // earlier, such as the one in secureRoundTrip(), keeps its key.
        cfg::authKeyRecord() = cfg::AuthKeyRecord();
        AppLog::instance()->setLogLevel(crv::LogNormal);
    }

    static cfg::DcEndpoints endpoints()
    {
        cfg::DcEndpoints list;
        list << cfg::DcEndpoint("10.0.0.1", 8085, 0) << cfg::DcEndpoint("h.example", 995, 1);
        return list;
    }

    void setAllSettings()
    {
        // settingsRoundTrip() and settingsLayout() compare against these values as literals, so a
        // change here has to be made in both.
        cfg::setExitReason(3);
        cfg::AppSettings a;
        a.setDesktopNotifications(false);
        a.setPlaySound(false);
        a.setGeotagging(false);
        a.setNewLineKey(2);
        a.setAnonymousForwarding(true);
        a.setAutoAudioDownload(false);
        a.setAutoPhotoDownload(true);
        a.setGuiScale(4);
        a.setLanguage(QLocale::Arabic);
        // The length is given explicitly. The bytes are the start of an unfinished UTF-8 sequence,
        // so they would not survive being passed through text and must be stored raw.
        a.setRecentEmoji(QByteArray("\x01\xF0\x9F", 3));
        cfg::setAppSettings(a);
        cfg::setWindowPlacement({10, -20, 800, 600, true});
        cfg::CallsConfig c;
        c.setVideoCaptureDevice("Camera A");
        c.setAudioInputDevice("Mic B");
        c.setAudioPlaybackDevice("");
        c.setCameraResolution(2);
        c.setExtendedLogs(true);
        c.setFeature("echoCancellation", false);
        c.mergeFeatures({{"laterFeature", true}});
        c.setTcpEnabled(false);
        c.setIceCandidateEnabled("relay", false);
        c.setH264Enabled(true);
        c.setMicProblemNotifyInterval(7);
        c.setMicProblemSound(false);
        // This and the dialog flag below are set away from their defaults although neither is
        // stored; settingsRoundTrip() checks that they come back as 0 and true.
        c.setVideoLayering(3);
        c.setShowMicProblemDialog(false);
        cfg::setCallsConfig(c);
        AppLog::instance()->setLogLevel(crv::LogLevel(2));
        cfg::setDcEndpoints(endpoints());
        cfg::setSavedEndpoint(cfg::DcEndpoint("10.0.0.2", 443, 2));
        cfg::setFailedPasscodeAttempts(3);
        cfg::setMainSplitterRatio(0.1f);
    }

    void setAllSecure()
    {
        cfg::setSignInPhone("+15550100");
        cfg::setMessageIdCounter(0xFFFFFFF0u);
        const QByteArray bytes = sf::random(256);
        // Only a pointer is passed, with no length, so the buffer has to hold the full 256 bytes
        // of a key.
        cfg::authKeyRecord().key = crv::base::makeAuthKey(bytes.constData());
        cfg::authKeyRecord().expiry = 1700000000;
        cfg::authKeyRecord().kind = 2;
    }

    bool writeFile(const QString& name, const QByteArray& records)
    {
        // Builds the file with the test helpers and not with save(), so that it can hold records
        // save() would never write. It is crafted with an empty password, as the storages here
        // have none set.
        return QDir().mkpath(root_) &&
               sf::writeAll(root_ + '/' + name, sf::craft(QByteArray(), records));
    }
    bool writeSecure(const QByteArray& records) { return writeFile("settings1", records); }

    // Loads a "settings" file that holds just these records.
    bool loadSettings(const QByteArray& records)
    {
        // False means either that the file couldn't be written or that the load gave something
        // other than Loaded.
        return writeFile("settings", records) &&
               UnsecureSettingsStorage().load() == SettingsLoadResult::Loaded;
    }

    // Owns the directory on disk, which is deleted with the object. It is renewed for every test,
    // so files never carry over.
    std::unique_ptr<QTemporaryDir> dir_;
    QString root_;
};

// Runs with a QCoreApplication, so no display is needed. The moc file is included after it because
// the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSettingsFiles)
#include "tst_settingsfiles.moc"
