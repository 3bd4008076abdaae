// File downloads in parts end to end: the real network service on loopback,
// the download sessions 20-23 to the test server's file store, real files
// in a temporary folder and a real media cache over a temporary root.

#include "app/core/textutils.h"
#include "config/datacache.h"
#include "config/deployment.h"
#include "config/globalconfig.h"
#include "net/filesloader.h"
#include "net/timings.h"
#include "tests/net/servicerig.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/storage/storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <limits>
#include <memory>

#include <unistd.h>

using crv::net::FilesLoader;
using testserver::PartFault;
using testsupport::LogRecorder;

namespace {

// Upper limit, in milliseconds, for the waits on network progress. The QTRY macros return as soon
// as their condition holds, so a passing test does not spend this time. The plain qWait calls of
// 100 to 300 ms serve the opposite purpose: they give something unwanted, such as a second
// finished report, the time to show up.
constexpr int kWait = 30000;
// kGetFile and kDestroySession select requests in the test server: kGetFile is the key for rules
// and for counting file requests, kDestroySession for counting the sessions that end.
// kSessionTypeFile is compared with the session type the server recorded for parts and session
// openings.
constexpr quint32 kGetFile = 0xfb2e764b;
constexpr quint32 kDestroySession = 0xe976c5e1;
constexpr quint32 kSessionTypeFile = 0x31a71faa;
constexpr qint32 kOrganization = 7;
// Both ids need more than 32 bits, and the hash has its top bit set, so it turns negative when
// cast to qint64 for the loader. The comparison with the server's records in
// firstPartsThenTheFifth therefore also shows that the value crosses the wire without loss.
constexpr quint64 kFileId = 0x1122334455667788ull;
constexpr quint64 kAccessHash = 0x99aabbccddeeff00ull;
// The part tables below hold only for a value of 65536: a file of 65536 bytes is expected to take
// one part and one of 65537 bytes two. 300000 bytes then make four full parts, 262144 bytes, and a
// fifth of 37856.
constexpr qint32 kPart = FilesLoader::kPartSize;

// Ties the media cache to the same organization id that the loaders are given.
class Organization : public crv::base::IOrganizationContext {
public:
    int organizationId() const override { return kOrganization; }
};

QByteArray randomBytes(qsizetype size)
{
    // The buffer starts uninitialized because the loop overwrites each byte. Random content makes
    // a part written at the wrong offset show up as a difference, which a constant fill would
    // hide.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// What the loader reported, in order.
struct Events {
    // Progress calls are counted apart from the finished reports, which keep their arguments.
    // `order` holds both kinds in one list, for a test that cares which came first.
    int progress = 0;
    QList<QPair<bool, QString>> finished;
    QStringList order;

    // The callbacks hold a pointer to this object, so it must stay in place and alive for as long
    // as the loader may report. Attach before start(): a cache hit or a failed start reports from
    // inside that call.
    void attach(FilesLoader& loader)
    {
        loader.setCallbacks(
            [this] {
                ++progress;
                order << QStringLiteral("progress");
            },
            [this](bool failed, const QString& text) {
                finished.append({failed, text});
                order << QStringLiteral("finished");
            });
    }
};

using Finished = QList<QPair<bool, QString>>;

QByteArray fileBytes(const QString& path)
{
    // A file that cannot be opened gives a marker text instead of an empty array, so a missing
    // file is not mistaken for an empty one when the bytes are compared.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A helper run of this program downloads to the path in this variable and is
// killed midway.
constexpr const char* kCutTarget = "BRIVOLA_TEST_CUT_DOWNLOAD";
// 10 * 65536 + 777 = 656137 bytes, eleven parts. Since the helper cuts the download after two or
// more parts, several are still outstanding at that moment.
constexpr qint32 kCutSize = 10 * kPart + 777;

// The same bytes in the helper and in the test.
QByteArray cutBytes()
{
    // The fixed seed gives the same sequence in both processes, so the content need not be passed
    // between them.
    QRandomGenerator generator(4242);
    QByteArray bytes(kCutSize, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

// The helper: a download to `target` that stops getting parts once some are
// written, then waits to be killed.
int runCutDownload(const QString& target)
{
    // The helper runs its own servers and service in its own process. It shares nothing with the
    // parent test but the target path and the fixed content. The distinct return codes tell apart
    // a missing connection (2), a download that ended too early (3) and a cut that did not come in
    // time (4).
    nettest::ServiceRig rig;
    QString reason;
    if (!rig.startServers(&reason) || !rig.setUp(true) || !rig.startConnected(kWait)) {
        qCritical("helper not connected: %s", qPrintable(reason));
        return 2;
    }
    rig.sessions->addFile(kFileId, kAccessHash, cutBytes());
    FilesLoader loader(kOrganization, qint64(kFileId), qint64(kAccessHash), kCutSize, target,
                       nullptr, FilesLoader::File);
    bool held = false;
    // The cut is made from the progress callback, once at least two parts, 131072 of 656137 bytes,
    // are counted as loaded. From then on the server holds new part requests unanswered, so the
    // download can neither complete nor fail by an error answer. `held` keeps the rule from being
    // set twice.
    loader.setCallbacks(
        [&] {
            if (!held && loader.loadedBytes() >= 2 * kPart) {
                held = true;
                rig.sessions->setRule(kGetFile, testserver::RequestRule(testserver::Reply::Hold));
            }
        },
        [](bool, const QString& text) {
            qCritical("helper download ended: %s", qPrintable(text));
            QCoreApplication::exit(3);
        });
    loader.start(false);
    if (!QTest::qWaitFor([&] { return held; }, kWait))
        return 4;
    // The parent waits for this word before it kills the process. The flush is needed because
    // stdout into a pipe is buffered, and the text would otherwise stay in this process while the
    // parent waits.
    std::fputs("cut\n", stdout);
    std::fflush(stdout);
    // Keeps the event loop, and with it the loader and its open partial file, alive until the
    // kill.
    return QCoreApplication::exec();
}

}  // namespace

// The test servers start once for the run; init() gives each test a fresh service, folder and
// cache, and cleanup() takes them down. A typical test registers content with serve(), sets rules
// or faults on the server, builds a download with loader(), attaches Events and calls start(). The
// waiting macros then run the event loop, in which the answers arrive. The checks compare three
// sides: what the loader reports, what the server recorded, and what ended up in the file or the
// cache.
class TestFilesLoader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstPartsThenTheFifth();
    void firstPartsOfTheLargestSize();
    void largestSizeInMemoryTakesLittleAhead_data();
    void largestSizeInMemoryTakesLittleAhead();
    void pacedLargeFiles_data();
    void pacedLargeFiles();
    void knownSizeToFile_data();
    void knownSizeToFile();
    void unknownSizeInMemory_data();
    void unknownSizeInMemory();
    void cachedPhotoFinishesInStart();
    void localOnlyMiss_data();
    void localOnlyMiss();
    void sizeMismatch_data();
    void sizeMismatch();
    void partFailures_data();
    void partFailures();
    void failureKeepsOtherParts();
    void badParts_data();
    void badParts();
    void unopenablePath();
    void ownerDeletesInFinished();
    void writeFails();
    void unknownPart_data();
    void unknownPart();
    void cancel_data();
    void cancel();
    void existingTargetKeptUntilDone();
    void runningTargetNotHandedOut();
    void killedDownloadRestarts();
    void stopReportsStopped();
    void idleSessionsDestroyAndRestart();
    void connectionDropCompletes_data();
    void connectionDropCompletes();
    void serverGoneFails();

private:
    QString pathOf(const QString& name) const { return dir_->path() + QLatin1Char('/') + name; }
    // Serves `bytes` as the test file.
    QByteArray serve(qsizetype size)
    {
        // The content is always registered under kFileId and kAccessHash, the ids loader() uses by
        // default. A test that passes another hash therefore asks for something the server does
        // not know.
        const QByteArray bytes = randomBytes(size);
        rig_.sessions->addFile(kFileId, kAccessHash, bytes);
        return bytes;
    }
    // Builds a download for the served file but does not start it. An empty path keeps the bytes
    // in memory, and size 0 means the size is not known. The loader gets a plain pointer to the
    // cache, so it must be gone before cleanup() resets the cache; as a local of the test function
    // it is.
    std::unique_ptr<FilesLoader> loader(qint32 size, const QString& path, qint32 kind,
                                        quint64 accessHash = kAccessHash)
    {
        return std::make_unique<FilesLoader>(kOrganization, qint64(kFileId), qint64(accessHash),
                                             size, path, cache_.get(), kind);
    }
    // The unfiltered number of file requests. The tests that use it expect 0, where a resend would
    // be as wrong as a first request.
    int getFileCount() const { return int(rig_.sessions->items(kGetFile).size()); }
    // The parts asked for, without the resends of a session.
    QList<testserver::FilePartRecord> requests() const
    {
        // A session may send a request again when no acknowledgement comes, which depends on
        // timing. Records marked as repeats are dropped so that exact counts hold on a slow
        // machine. A part the loader itself asks for again after an error is still counted, as
        // partFailures relies on.
        QList<testserver::FilePartRecord> out;
        for (const testserver::FilePartRecord& part : rig_.sessions->fileParts()) {
            if (!part.repeat)
                out.append(part);
        }
        return out;
    }
    QSet<qint32> requestedOffsets() const
    {
        // A set, because parts travel over several sessions and may reach the server in any order.
        QSet<qint32> offsets;
        for (const testserver::FilePartRecord& part : requests())
            offsets.insert(part.offset);
        return offsets;
    }

    nettest::ServiceRig rig_;
    crv::net::ConnectionTimings savedTimings_;
    QList<qint32> savedPorts_;
    std::unique_ptr<QTemporaryDir> dir_;
    // Declared before the cache, which is given a pointer to it. Members are destroyed in reverse
    // order, so the context outlives the cache.
    Organization organization_;
    std::unique_ptr<crv::DataCache> cache_;
};

void TestFilesLoader::initTestCase()
{
    QString reason;
    QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
    // The timings and the port list are process-wide settings that init() changes for some tests.
    // The copies taken here are what init() and cleanup() return to.
    savedTimings_ = crv::net::connectionTimings();
    savedPorts_ = crv::config::deployment().defaultServerPorts;
}

void TestFilesLoader::init()
{
    crv::net::ConnectionTimings& t = crv::net::connectionTimings();
    // Starts from the saved values, so that nothing a former test changed carries over. `t` is a
    // reference to the global settings, and the assignments below take effect there.
    t = savedTimings_;
    t.timeoutCheck = 50;
    // Read when a session is made, so before the service makes them.
    const QByteArray test = QTest::currentTestFunction();
    // These tests are picked by name. If one is renamed, the string here must follow, or the test
    // runs with the ordinary timings and may wait in vain for sessions to go idle.
    if (test == "idleSessionsDestroyAndRestart") {
        t.sessionIdle = 1500;
        t.destroyWait = 300;
    }
    // Both tests lose the server on purpose. With the default ports cleared, the service has no
    // other endpoint to fall back on, and the short intervals let reconnects, or the final
    // failure, happen well within kWait.
    if (test == "connectionDropCompletes" || test == "serverGoneFails") {
        // Quick reconnects, and the test server as the only endpoint.
        t.reconnect = test == "serverGoneFails" ? 100 : 300;
        t.endpointSwitch = 100;
        t.socketConnect = 1000;
        crv::config::deployment().defaultServerPorts.clear();
    }
    // The service is set up and connected only after the timings are in place, since its sessions
    // read them when they are made.
    QVERIFY(rig_.setUp(true));
    QVERIFY(rig_.startConnected(kWait));

    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // The storage root must point into the temporary folder before the cache is made and
    // initialized, so that the cache's files land there. They go to a subfolder, which keeps them
    // out of the file listings some tests take of the folder itself.
    crv::config::setStorageRootPath(dir_->path() + QStringLiteral("/data"));
    cache_ = std::make_unique<crv::DataCache>(&organization_);
    QVERIFY(cache_->initialize());
}

void TestFilesLoader::cleanup()
{
    // Taken down in dependency order: the cache goes while its folder still exists, the service
    // stops before its settings are restored, and the folder is removed last, once the storage
    // root no longer points into it.
    cache_.reset();
    rig_.tearDown();
    crv::config::setStorageRootPath(QString());
    dir_.reset();
    crv::net::connectionTimings() = savedTimings_;
    crv::config::deployment().defaultServerPorts = savedPorts_;
}

// Four parts go out at once; the fifth only after an answer. The parts
// travel over four download sessions, each opened as a file session.
void TestFilesLoader::firstPartsThenTheFifth()
{
    const QByteArray bytes = serve(300000);
    // With the answers held back, the state after the first round can be examined without racing
    // against arriving parts.
    rig_.sessions->setRule(kGetFile, testserver::RequestRule(testserver::Reply::Hold));
    const QString path = pathOf(QStringLiteral("big.bin"));
    auto l = loader(300000, path, FilesLoader::File);
    Events events;
    events.attach(*l);

    QCOMPARE(l->start(false), qint32(FilesLoader::Loading));
    // The offsets are pending as soon as start() returns, before the server has seen a request: 0,
    // 65536, 131072 and 196608. The fifth, 262144, is not among them although the size is known.
    QCOMPARE(l->pendingOffsets(), (QList<qint32>{0, kPart, 2 * kPart, 3 * kPart}));
    QCOMPARE(events.progress, 1);
    // Resized before the first part, under its partial name.
    QCOMPARE(l->partialPath(), crv::base::partialFilePath(path));
    QCOMPARE(QFileInfo(l->partialPath()).size(), 300000);
    QVERIFY(!QFileInfo::exists(path));
    const QSet<qint32> first{0, kPart, 2 * kPart, 3 * kPart};
    QTRY_COMPARE_WITH_TIMEOUT(requestedOffsets(), first, kWait);
    // Gives a fifth request the time to arrive, if one had been sent too early.
    QTest::qWait(300);
    QCOMPARE(requests().size(), 4);

    // The rule goes first and the held answers after it. In the other order the fifth part, asked
    // for as soon as an answer arrives, could be caught by the rule and left waiting.
    rig_.sessions->clearRules();
    rig_.sessions->releaseHeld();
    QTRY_COMPARE_WITH_TIMEOUT(events.finished.size(), 1, kWait);
    QCOMPARE(events.finished, (Finished{{false, QString()}}));
    QCOMPARE(l->status(), qint32(FilesLoader::Done));
    QCOMPARE(l->loadedBytes(), 300000);
    QVERIFY(fileBytes(path) == bytes);

    const QList<testserver::FilePartRecord> parts = requests();
    QCOMPARE(parts.size(), 5);
    QCOMPARE(parts.last().offset, 4 * kPart);
    QSet<quint64> sessionIds;
    for (const auto& part : parts) {
        QCOMPARE(part.organizationId, kOrganization);
        QCOMPARE(part.fileId, kFileId);
        QCOMPARE(part.accessHash, kAccessHash);
        // The limit is a full part for the last one too, although only 37856 bytes remain there.
        // It is the server that answers with less.
        QCOMPARE(part.limit, kPart);
        QCOMPARE(part.sessionType, kSessionTypeFile);
        sessionIds.insert(part.sessionId);
    }
    // Five parts but four sessions: the fifth reuses one that has become free. None of them is
    // session 0, so file traffic stays off the main session.
    QCOMPARE(sessionIds.size(), 4);
    QVERIFY(!sessionIds.contains(rig_.service->session(0)->sessionId()));
    int fileInits = 0;
    // Each of the four sessions must have opened exactly once and as a file session. Openings of
    // other sessions are skipped by the id check.
    for (const testserver::InitRecord& init : rig_.sessions->inits()) {
        if (sessionIds.contains(init.sessionId)) {
            QCOMPARE(init.sessionType, kSessionTypeFile);
            ++fileInits;
        }
    }
    QCOMPARE(fileInits, 4);
    QTest::qWait(200);
    QCOMPARE(events.finished.size(), 1);
}

// A file of the largest size a size field holds still starts with four
// parts, into a partial file of its full size.
void TestFilesLoader::firstPartsOfTheLargestSize()
{
    // 2147483647 bytes make 32768 parts, the last at offset 2147418112. Adding one more part size
    // gives 2147483648, which no longer fits in a qint32, so offset arithmetic in 32 bits is at
    // its limit here.
    constexpr qint32 kLargest = std::numeric_limits<qint32>::max();
    rig_.sessions->setRule(kGetFile, testserver::RequestRule(testserver::Reply::Hold));
    const QString path = pathOf(QStringLiteral("largest.bin"));
    auto l = loader(kLargest, path, FilesLoader::File);
    Events events;
    events.attach(*l);

    QCOMPARE(l->start(false), qint32(FilesLoader::Loading));
    QCOMPARE(l->pendingOffsets(), (QList<qint32>{0, kPart, 2 * kPart, 3 * kPart}));
    // The full size is there before a byte has arrived, so the file system must allow a file of 2
    // GiB less one byte in the temporary folder.
    QCOMPARE(QFileInfo(l->partialPath()).size(), qint64(kLargest));
    QTRY_COMPARE_WITH_TIMEOUT(requestedOffsets(), (QSet<qint32>{0, kPart, 2 * kPart, 3 * kPart}),
                              kWait);
    // Cancelling removes the huge partial file at once and reports nothing; the owner who cancels
    // already knows.
    l->cancel();
    QVERIFY(!QFileInfo::exists(l->partialPath()));
    QVERIFY(events.finished.isEmpty());
}

// A download kept in memory takes no memory ahead for a declared size as
// large as a size field holds.
void TestFilesLoader::largestSizeInMemoryTakesLittleAhead_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("file") << int(FilesLoader::File);
    QTest::newRow("photo") << int(FilesLoader::Photo);
}

void TestFilesLoader::largestSizeInMemoryTakesLittleAhead()
{
    QFETCH(int, kind);
    constexpr qint32 kLargest = std::numeric_limits<qint32>::max();
    rig_.sessions->setRule(kGetFile, testserver::RequestRule(testserver::Reply::Hold));
    auto l = loader(kLargest, QString(), kind);
    Events events;
    events.attach(*l);

    QCOMPARE(l->start(false), qint32(FilesLoader::Loading));
    QCOMPARE(l->pendingOffsets(), (QList<qint32>{0, kPart, 2 * kPart, 3 * kPart}));
    // The declared size comes from outside and may be far larger than what is ever received. The
    // buffer may be reserved up to kMaxReserve and must grow with the data beyond that. On failure
    // the message shows the actual capacity.
    QVERIFY2(l->data().capacity() <= FilesLoader::kMaxReserve,
             qPrintable(QString::number(l->data().capacity())));
    l->cancel();
}

// A server pace for large files answers each of their parts late, so the
// loader is seen part-way; smaller files come at once.
void TestFilesLoader::pacedLargeFiles_data()
{
    QTest::addColumn<qint32>("size");
    QTest::addColumn<qint32>("delay");
    QTest::newRow("large") << 300000 << 400;
    QTest::newRow("below the pace") << 100000 << 0;
}

void TestFilesLoader::pacedLargeFiles()
{
    QFETCH(qint32, size);
    QFETCH(qint32, delay);
    const QByteArray bytes = serve(size);
    // Files from about 200000 bytes on get each part 400 ms late. Of the two rows, 300000 is above
    // this mark and 100000 below it, so `delay` is 400 in one and 0 in the other.
    rig_.sessions->setFilePace(200000, 400);
    const QString path = pathOf(QStringLiteral("paced.bin"));
    auto l = loader(size, path, FilesLoader::File);
    Events events;
    events.attach(*l);

    // Started before start(), so the measured time covers the whole round trip and the lower
    // bounds below cannot fail through a late clock.
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(l->start(false), qint32(FilesLoader::Loading));
    QTRY_VERIFY_WITH_TIMEOUT(l->loadedBytes() > 0, kWait);
    QVERIFY(clock.elapsed() >= delay);
    if (delay > 0) {
        // The first four parts arrive together; the fifth is still on its way.
        QCOMPARE(l->status(), qint32(FilesLoader::Loading));
        // After the first round 4 * 65536 = 262144 of 300000 bytes can be there. The missing 37856
        // are requested only then and take another 400 ms, so the whole download needs at least
        // 800.
        QVERIFY(l->loadedBytes() < size);
    }
    QTRY_COMPARE_WITH_TIMEOUT(events.finished.size(), 1, kWait);
    QCOMPARE(events.finished, (Finished{{false, QString()}}));
    // Five parts in two rounds, or two parts in one.
    QVERIFY(clock.elapsed() >= (delay > 0 ? 2 * delay : 0));
    QVERIFY(fileBytes(path) == bytes);
    const QList<testserver::FilePartRecord> parts = requests();
    QVERIFY(!parts.isEmpty());
    for (const testserver::FilePartRecord& part : parts)
        QCOMPARE(part.delayMs, delay);
}

void TestFilesLoader::knownSizeToFile_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("parts");
    // The rows sit around the part boundary: exactly one part must not lead to a second, empty
    // request, while a single byte more must. Nine parts take more than two rounds of four.
    QTest::newRow("one part") << 65536 << 1;
    QTest::newRow("one byte") << 1 << 1;
    QTest::newRow("two parts") << 65537 << 2;
    QTest::newRow("five parts") << 300000 << 5;
    QTest::newRow("nine parts") << 9 * 65536 << 9;
}

void TestFilesLoader::knownSizeToFile()
{
    QFETCH(int, size);
    QFETCH(int, parts);
    const QByteArray bytes = serve(size);
    const QString path = pathOf(QStringLiteral("file.bin"));
    auto l = loader(size, path, FilesLoader::File);
    Events events;
    events.attach(*l);
    QCOMPARE(l->start(false), qint32(FilesLoader::Loading));
    QTRY_COMPARE_WITH_TIMEOUT(events.finished.size(), 1, kWait);
    QCOMPARE(events.finished, (Finished{{false, QString()}}));
    QVERIFY(fileBytes(path) == bytes);
    // On completion the partial file takes the final name, so nothing remains under the partial
    // one, and a download to a path leaves data() empty.
    QVERIFY(!QFileInfo::exists(crv::base::partialFilePath(path)));
    QVERIFY(l->data().isEmpty());
    QCOMPARE(int(requests().size()), parts);
    // A file written to a path is not cached.
    QVERIFY(cache_->readAudio(kFileId).isEmpty());
    QTest::qWait(100);
    QCOMPARE(events.finished.size(), 1);
}

// With size 0 the parts follow one another until one is not a multiple of
// 1024 bytes (an empty one ends it too); the bytes go to the cache of the
// loader's kind.
void TestFilesLoader::unknownSizeInMemory_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("parts");
    QTest::addColumn<qint64>("cacheKey");
    // 200000 bytes are three full parts, 196608, and 3392 more. 3392 is not a multiple of 1024, so
    // the fourth part is known to be the last.
    QTest::newRow("file, short last part") << int(FilesLoader::File) << 200000 << 4 << qint64(0);
    // Two full parts are both multiples of 1024 and do not reveal the end. It takes a third
    // request, answered empty. The row with 1024 bytes needs a second request for the same reason.
    QTest::newRow("file, empty last part") << int(FilesLoader::File) << 131072 << 3 << qint64(0);
    QTest::newRow("file, one small part") << int(FilesLoader::File) << 1000 << 1 << qint64(0);
    QTest::newRow("file, 1024 bytes") << int(FilesLoader::File) << 1024 << 2 << qint64(0);
    QTest::newRow("photo") << int(FilesLoader::Photo) << 70000 << 2 << qint64(0);
    QTest::newRow("gif with key") << int(FilesLoader::Gif) << 70000 << 2 << qint64(0x4242);
    QTest::newRow("file with key") << int(FilesLoader::File) << 5000 << 1 << qint64(0x77);
}

void TestFilesLoader::unknownSizeInMemory()
{
    QFETCH(int, kind);
    QFETCH(int, size);
    QFETCH(int, parts);
    QFETCH(qint64, cacheKey);
    const QByteArray bytes = serve(size);
    auto l = loader(0, QString(), kind);
    l->setCacheKey(cacheKey);
    Events events;
    events.attach(*l);
    QCOMPARE(l->start(false), qint32(FilesLoader::Loading));
    // Without a size the loader cannot tell whether a second part exists, so it asks for one at a
    // time instead of four. The offsets checked below then come in strict order.
    QCOMPARE(l->pendingOffsets(), QList<qint32>{0});
    QTRY_COMPARE_WITH_TIMEOUT(events.finished.size(), 1, kWait);
    QCOMPARE(events.finished, (Finished{{false, QString()}}));
    QCOMPARE(l->status(), qint32(FilesLoader::Done));
    QVERIFY(l->data() == bytes);
    QCOMPARE(l->loadedBytes(), size);

    const QList<testserver::FilePartRecord> records = requests();
    QCOMPARE(int(records.size()), parts);
    for (int i = 0; i < parts; ++i)
        QCOMPARE(records.at(i).offset, i * kPart);

    // A cache key other than 0 replaces the file id as the key. With 0x4242, for example, the gif
    // is found under 0x4242 and, as the last check shows, not under kFileId.
    const quint64 key = cacheKey != 0 ? quint64(cacheKey) : kFileId;
    const QByteArray audio = cache_->readAudio(key);
    const QByteArray image = cache_->readImage(key);
    const QByteArray giphy = cache_->readGiphy(key);
    // The three caches are separate although they share the key. Each kind must fill its own and
    // leave the other two empty.
    switch (kind) {
        case FilesLoader::File:
            QVERIFY(audio == bytes);
            QVERIFY(image.isEmpty() && giphy.isEmpty());
            break;
        case FilesLoader::Photo:
            QVERIFY(image == bytes);
            QVERIFY(audio.isEmpty() && giphy.isEmpty());
            break;
        default:
            QVERIFY(giphy == bytes);
            QVERIFY(audio.isEmpty() && image.isEmpty());
            break;
    }
    if (cacheKey != 0)
        QVERIFY(cache_->readAudio(kFileId).isEmpty() && cache_->readGiphy(kFileId).isEmpty());
}

void TestFilesLoader::cachedPhotoFinishesInStart()
{
    const QByteArray bytes = randomBytes(5000);
    // The cached bytes must have the size given to the loader below, 5000. With another size the
    // entry would not be used, see sizeMismatch.
    QVERIFY(cache_->putImage(kFileId, bytes));
    const tl::TL_fileLocation location{tl::core::TLlong(kFileId), tl::core::TLint(kOrganization),
                                       tl::core::TLlong(kAccessHash)};
    FilesLoader l(location, 5000, QString(), cache_.get());
    QCOMPARE(l.kind(), qint32(FilesLoader::Photo));
    QCOMPARE(l.fileId(), qint64(kFileId));
    Events events;
    events.attach(l);
    // A cache hit completes inside start(): the status is already Done and the finished callback
    // has run when the call returns. There is no progress report, as no part was requested.
    QCOMPARE(l.start(false), qint32(FilesLoader::Done));
    QCOMPARE(events.finished, (Finished{{false, QString()}}));
    QCOMPARE(events.progress, 0);
    QVERIFY(l.data() == bytes);
    QTest::qWait(300);
    QCOMPARE(getFileCount(), 0);
}

void TestFilesLoader::localOnlyMiss_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("status");
    QTest::addColumn<Finished>("finished");
    // The kinds differ on a miss when only local data may be used. A gif fails and reports it,
    // while a photo or a file stays Idle without a report, so the owner can still start it later.
    QTest::newRow("gif") << int(FilesLoader::Gif) << 0 << int(FilesLoader::Failed)
                         << Finished{{true, QStringLiteral("LOADER_START_FAILED")}};
    QTest::newRow("photo") << int(FilesLoader::Photo) << 100 << int(FilesLoader::Idle)
                           << Finished{};
    QTest::newRow("file") << int(FilesLoader::File) << 100 << int(FilesLoader::Idle) << Finished{};
}

void TestFilesLoader::localOnlyMiss()
{
    QFETCH(int, kind);
    QFETCH(int, size);
    QFETCH(int, status);
    QFETCH(Finished, finished);
    // The server does hold the file, so the count of 0 requests at the end comes from the loader
    // holding back and not from a lack of anything to fetch.
    serve(100);
    auto l = loader(size, QString(), kind);
    Events events;
    events.attach(*l);
    QCOMPARE(l->start(true), qint32(status));
    QCOMPARE(events.finished, finished);
    QCOMPARE(events.progress, 0);
    QTest::qWait(300);
    QCOMPARE(getFileCount(), 0);
}

// Cached bytes of another size: downloaded again, or a failed start when
// only the cache may be used.
void TestFilesLoader::sizeMismatch_data()
{
    QTest::addColumn<bool>("localOnly");
    QTest::newRow("download") << false;
    QTest::newRow("local only") << true;
}

void TestFilesLoader::sizeMismatch()
{
    QFETCH(bool, localOnly);
    const QByteArray bytes = serve(3000);
    QVERIFY(cache_->putAudio(kFileId, randomBytes(2000)));
    auto l = loader(3000, QString(), FilesLoader::File);
    Events events;
    events.attach(*l);
    // Recording begins before start(), because the mismatch is found and logged inside that call.
    LogRecorder log;
    const qint32 status = l->start(localOnly);
    QCOMPARE(log.count(QStringLiteral("ERROR - net::loader - tryLocalLoad() files sizes mismatch")),
             1);
    // With local data only there is no second source, so the mismatch ends in a failed start, and
    // the request count confirms that the server was not asked.
    if (localOnly) {
        QCOMPARE(status, qint32(FilesLoader::Failed));
        QCOMPARE(events.finished, (Finished{{true, QStringLiteral("LOADER_START_FAILED")}}));
        QTest::qWait(300);
        QCOMPARE(getFileCount(), 0);
        return;
    }
    QCOMPARE(status, qint32(FilesLoader::Loading));
    QTRY_COMPARE_WITH_TIMEOUT(events.finished.size(), 1, kWait);
    QCOMPARE(events.finished, (Finished{{false, QString()}}));
    QVERIFY(l->data() == bytes);
    // The new 3000 bytes have replaced the 2000 that did not fit, so the next download of this
    // file would find a matching entry.
    QVERIFY(cache_->readAudio(kFileId) == bytes);
}

// A part that fails once is asked for again; twice ends the download with
// the error's name. An unknown file or hash is answered errorNotFoundFile.
void TestFilesLoader::partFailures_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<bool>("wrongHash");
    QTest::addColumn<QString>("finished");
    QTest::addColumn<int>("requestsOfPart");
    // A part has two tries in total. One failure leads to a second request that succeeds, and two
    // failures use both up. An unknown hash is refused both times without any fault set, since the
    // error is not treated as final at the first answer.
    QTest::newRow("once") << 1 << false << QString() << 2;
    QTest::newRow("twice") << 2 << false << QStringLiteral("Error::InternalServerError") << 2;
    QTest::newRow("unknown hash") << 0 << true << QStringLiteral("Error::NotFoundFile") << 2;
}

void TestFilesLoader::partFailures()
{
    QFETCH(int, failures);
    QFETCH(bool, wrongHash);
    QFETCH(QString, finished);
    QFETCH(int, requestsOfPart);
    const QByteArray bytes = serve(65536);
    if (failures > 0)
        rig_.sessions->setPartFault(kFileId, 0, PartFault::Fail, failures);
    LogRecorder log;
    auto l = loader(65536, QString(), FilesLoader::File, wrongHash ? 1 : kAccessHash);
    Events events;
    events.attach(*l);
    l->start(false);
    QTRY_COMPARE_WITH_TIMEOUT(events.finished.size(), 1, kWait);
    QTest::qWait(200);
    QCOMPARE(events.finished.size(), 1);
    QCOMPARE(int(requests().size()), requestsOfPart);
    const QString errorName = wrongHash ? QStringLiteral("Error::NotFoundFile")
                                        : QStringLiteral("Error::InternalServerError");
    // Each failed try is logged, also the one that is then repaired by the second request. So
    // "once" gives one line and a finished download without an error.
    QCOMPARE(log.count(QStringLiteral("ERROR - net::loader - TLPGetFile ") + errorName),
             wrongHash ? 2 : failures);
    if (finished.isEmpty()) {
        QCOMPARE(events.finished.first(), qMakePair(false, QString()));
        QVERIFY(l->data() == bytes);
        QCOMPARE(l->status(), qint32(FilesLoader::Done));
    } else {
        QCOMPARE(events.finished.first(), qMakePair(true, finished));
        QCOMPARE(l->status(), qint32(FilesLoader::Failed));
        // A failed download must leave no entry in the cache, or a later start would take it for
        // the file.
        QVERIFY(cache_->readAudio(kFileId).isEmpty());
    }
}

// A part failing for good leaves the parts in flight running; their bytes
// are still written and counted, and nothing is reported again.
void TestFilesLoader::failureKeepsOtherParts()
{
    const QByteArray bytes = serve(4 * kPart);
    // The second of four parts fails on both tries, which makes the failure final while the other
    // three are unaffected.
    rig_.sessions->setPartFault(kFileId, kPart, PartFault::Fail, 2);
    const QString path = pathOf(QStringLiteral("partial.bin"));
    auto l = loader(4 * kPart, path, FilesLoader::File);
    Events events;
    events.attach(*l);
    l->start(false);
    QTRY_COMPARE_WITH_TIMEOUT(events.finished.size(), 1, kWait);
    QCOMPARE(events.finished.first(),
             qMakePair(true, QStringLiteral("Error::InternalServerError")));
    // The failure may be reported before the other parts have arrived, hence the further wait.
    // Three parts, 196608 bytes, are counted in the end, and the failed one is not.
    QTRY_COMPARE_WITH_TIMEOUT(l->loadedBytes(), 3 * kPart, kWait);
    QTest::qWait(200);
    QCOMPARE(events.finished.size(), 1);
    QCOMPARE(l->status(), qint32(FilesLoader::Failed));
    // Never under the file's name.
    QVERIFY(!QFileInfo::exists(path));
    const QByteArray written = fileBytes(l->partialPath());
    QVERIFY(written.left(kPart) == bytes.left(kPart));
    QVERIFY(written.mid(2 * kPart) == bytes.mid(2 * kPart));
    // The gap reads as zeros because the partial file was brought to its full size before the
    // first part was written.
    QVERIFY(written.mid(kPart, kPart) == QByteArray(kPart, '\0'));
    // Nothing beyond the four parts was asked for.
    for (const auto& part : rig_.sessions->fileParts())
        QVERIFY(part.offset < 4 * kPart);
    // Four parts and the one repeat of the failing part.
    QCOMPARE(requests().size(), 5);
    // The failure itself leaves the partial file in place. It takes the owner's cancel to remove
    // it.
    l->cancel();
    QVERIFY(!QFileInfo::exists(crv::base::partialFilePath(path)));
}

// Parts that cannot be placed end the download as a local error; nothing at
// or past a known size is ever asked for.
void TestFilesLoader::badParts_data()
{
    QTest::addColumn<int>("served");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("faultOffset");
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("toFile");
    // The fault rows cover a part that is too long, one that is too short at the end and in the
    // middle, and an empty one. The flag at the end sends some to a file and the others to memory,
    // as both ways of storing need the length check.
    QTest::newRow("oversized") << 65536 << 65536 << 0 << int(PartFault::Oversized) << true;
    QTest::newRow("oversized, size 0") << 65536 << 0 << 0 << int(PartFault::Oversized) << false;
    QTest::newRow("short last part")
        << 300000 << 300000 << 4 * kPart << int(PartFault::Short) << true;
    QTest::newRow("short middle part")
        << 300000 << 300000 << kPart << int(PartFault::Short) << false;
    QTest::newRow("empty last part")
        << 300000 << 300000 << 4 * kPart << int(PartFault::Empty) << true;
    // No fault is set here, as the offset is -1. The server simply has more than was declared: the
    // second part should hold 100000 - 65536 = 34464 bytes, but the answer holds a full 65536.
    QTest::newRow("past the size") << 131072 << 100000 << -1 << -1 << true;
}

void TestFilesLoader::badParts()
{
    QFETCH(int, served);
    QFETCH(int, expected);
    QFETCH(int, faultOffset);
    QFETCH(int, fault);
    QFETCH(bool, toFile);
    serve(served);
    if (faultOffset >= 0)
        rig_.sessions->setPartFault(kFileId, faultOffset, PartFault(fault));
    LogRecorder log;
    auto l =
        loader(expected, toFile ? pathOf(QStringLiteral("bad.bin")) : QString(), FilesLoader::File);
    Events events;
    events.attach(*l);
    l->start(false);
    QTRY_VERIFY_WITH_TIMEOUT(!events.finished.isEmpty(), kWait);
    QTest::qWait(300);
    // Exactly one report, although other parts are still in flight when the first bad one is met.
    // The wait before it leaves time for a second.
    QCOMPARE(events.finished, (Finished{{true, QStringLiteral("LOADER_LOCAL_ERROR")}}));
    QCOMPARE(l->status(), qint32(FilesLoader::Failed));
    QVERIFY(log.count(QStringLiteral("ERROR - net::loader - unknown error")) >= 1);
    // With size 0 there is no bound to check against, so that row is left out.
    if (expected > 0) {
        for (const auto& part : rig_.sessions->fileParts())
            QVERIFY2(part.offset < expected, qPrintable(QString::number(part.offset)));
    }
    QVERIFY(cache_->readAudio(kFileId).isEmpty());
}

// The owner may delete the loader in its finished function, also when that
// runs inside start(); start() then still gives the status.
void TestFilesLoader::ownerDeletesInFinished()
{
    QVERIFY(cache_->putImage(kFileId, randomBytes(5000)));
    const tl::TL_fileLocation location{tl::core::TLlong(kFileId), tl::core::TLint(kOrganization),
                                       tl::core::TLlong(kAccessHash)};
    // Created with plain new because the callback deletes it. The lambda captures the local
    // pointer by reference, which is fine as it runs while this function is still active.
    auto* cached = new FilesLoader(location, 5000, QString(), cache_.get());
    int calls = 0;
    cached->setCallbacks({}, [&](bool, const QString&) {
        ++calls;
        delete cached;
    });
    // By the time start() returns, the object is gone. The returned status must therefore not be
    // read from the loader's members after the callback.
    QCOMPARE(cached->start(false), qint32(FilesLoader::Done));
    QCOMPARE(calls, 1);

    // release() hands the ownership to the callback. If the unique_ptr kept it, the loader would
    // be deleted twice.
    auto* unopenable =
        loader(1000, pathOf(QStringLiteral("missing/folder/file.bin")), FilesLoader::File)
            .release();
    unopenable->setCallbacks({}, [&](bool, const QString&) {
        ++calls;
        delete unopenable;
    });
    QCOMPARE(unopenable->start(false), qint32(FilesLoader::Failed));
    QCOMPARE(calls, 2);
}

void TestFilesLoader::unopenablePath()
{
    serve(1000);
    auto l = loader(1000, pathOf(QStringLiteral("missing/folder/file.bin")), FilesLoader::File);
    Events events;
    events.attach(*l);
    // The folder does not exist, so opening fails inside start(). The failure is reported from
    // there, and no part is requested.
    QCOMPARE(l->start(false), qint32(FilesLoader::Failed));
    QCOMPARE(events.finished, (Finished{{true, QStringLiteral("LOADER_START_FAILED")}}));
    QTest::qWait(300);
    QCOMPARE(getFileCount(), 0);

    // A file that exists but cannot be opened survives the owner's cancel.
    if (geteuid() == 0)
        return;  // root opens it all the same
    const QString readOnly = pathOf(QStringLiteral("readonly.bin"));
    QFile existing(readOnly);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("keep");
    existing.close();
    QVERIFY(existing.setPermissions(QFileDevice::ReadOwner));
    auto other = loader(1000, readOnly, FilesLoader::File);
    QCOMPARE(other->start(false), qint32(FilesLoader::Failed));
    // This loader did not create the file, so its cancel must leave it alone. Otherwise a failed
    // start followed by the usual cancel would destroy the user's data.
    other->cancel();
    QVERIFY(fileBytes(readOnly) == "keep");
}

// A write that fails ends the download as a local error. /dev/full refuses
// every write; the loader is never cancelled here, which would remove it.
void TestFilesLoader::writeFails()
{
    const QString full = QStringLiteral("/dev/full");
    // Checked first, so that a system without this device gives a clear message instead of a
    // puzzling failure further down.
    QVERIFY2(QFileInfo(full).isWritable(), "/dev/full is missing or not writable");
    serve(2 * kPart);
    LogRecorder log;
    FilesLoader l(kOrganization, qint64(kFileId), qint64(kAccessHash), 2 * kPart, full,
                  cache_.get(), FilesLoader::File);
    Events events;
    // One expected warning for each of the two parts. QTest fails the test if an announced message
    // does not come, so the number of these calls must match the number of parts served.
    events.attach(l);
    // A character device cannot seek: each part's write fails there.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Cannot call seek")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Cannot call seek")));
    QCOMPARE(l.start(false), qint32(FilesLoader::Loading));
    QTRY_VERIFY_WITH_TIMEOUT(!events.finished.isEmpty(), kWait);
    QTest::qWait(300);
    QCOMPARE(events.finished, (Finished{{true, QStringLiteral("LOADER_LOCAL_ERROR")}}));
    QCOMPARE(l.status(), qint32(FilesLoader::Failed));
    // Both parts fail to be written and both are logged, but the download is reported as failed
    // once. Bytes that could not be written do not count as loaded.
    QCOMPARE(log.count(QStringLiteral("ERROR - net::loader - write failed")), 2);
    QCOMPARE(l.loadedBytes(), 0);
}

// An answer whose part is not in flight fails the download.
void TestFilesLoader::unknownPart_data()
{
    QTest::addColumn<bool>("asError");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("finished");
    QTest::newRow("result") << false
                            << QStringLiteral("ERROR - net::loader - part request not found")
                            << QStringLiteral("LOADER_LOCAL_ERROR");
    QTest::newRow("error") << true
                           << QStringLiteral(
                                  "ERROR - net::loader - TLPGetFile Error::RequestTimeout")
                           << QStringLiteral("LOCAL_UNKNOWN_PART");
}

void TestFilesLoader::unknownPart()
{
    QFETCH(bool, asError);
    QFETCH(QString, line);
    QFETCH(QString, finished);
    serve(2 * kPart);
    // Holding the answers keeps both real parts in flight, so the made-up answer below is the only
    // one the loader gets.
    rig_.sessions->setRule(kGetFile, testserver::RequestRule(testserver::Reply::Hold));
    auto l = loader(2 * kPart, QString(), FilesLoader::File);
    Events events;
    events.attach(*l);
    l->start(false);
    LogRecorder log;
    // The handlers are called directly with 12345, which matches neither of the two parts in
    // flight, at 0 and 65536. No event loop runs in between, so the effects can be checked right
    // after the call.
    if (asError) {
        l->onPartError(crv::Error(crv::Error::RequestTimeout), 12345);
    } else {
        l->onPartResult(QSharedPointer<tl::storage::TL_file>::create(
                            QSharedPointer<tl::storage::TL_fileTypeJpeg>::create(),
                            tl::core::TLint(0), tl::core::TLstring(std::string(100, 'x'))),
                        12345);
    }
    QCOMPARE(events.finished, (Finished{{true, finished}}));
    QCOMPARE(l->status(), qint32(FilesLoader::Failed));
    QCOMPARE(log.count(line), 1);
    QCOMPARE(l->loadedBytes(), 0);
    // The unrelated answer must not remove a real part from the list, even though the download has
    // failed.
    QCOMPARE(l->pendingOffsets(), (QList<qint32>{0, kPart}));
}

// cancel removes a file not yet complete and keeps a finished one.
void TestFilesLoader::cancel_data()
{
    QTest::addColumn<bool>("partial");
    QTest::newRow("partial") << true;
    QTest::newRow("done") << false;
}

void TestFilesLoader::cancel()
{
    QFETCH(bool, partial);
    const QByteArray bytes = serve(300000);
    const QString path = pathOf(QStringLiteral("cancel.bin"));
    auto l = loader(300000, path, FilesLoader::File);
    int finishedCount = 0;
    FilesLoader* raw = l.get();
    bool cancelled = false;
    // The flag is set before cancel() is called, so a progress report coming out of that call
    // could not cancel a second time. The very first progress report comes from start() with
    // nothing loaded and is passed over.
    l->setCallbacks(
        [raw, partial, &cancelled] {
            // The first part has arrived when the next one is asked for.
            if (partial && raw->loadedBytes() > 0 && !cancelled) {
                cancelled = true;
                raw->cancel();
            }
        },
        [&finishedCount](bool, const QString&) { ++finishedCount; });
    l->start(false);
    if (partial) {
        QTRY_VERIFY_WITH_TIMEOUT(cancelled, kWait);
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(crv::base::partialFilePath(path)));
        QVERIFY(l->pendingOffsets().isEmpty());
        // Answers to the other first parts may still arrive after the cancel. They must neither
        // bring the file back nor lead to a finished report.
        QTest::qWait(300);
        QCOMPARE(finishedCount, 0);
        QVERIFY(!QFile::exists(path));
        QVERIFY(l->loadedBytes() < 300000);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(finishedCount, 1, kWait);
        // After completion cancel() has nothing left to undo. The check that follows reads the
        // whole file, not just its presence.
        l->cancel();
        QVERIFY(fileBytes(path) == bytes);
    }
}

// A file already at the path keeps its bytes until the download is complete,
// and is then replaced whole.
void TestFilesLoader::existingTargetKeptUntilDone()
{
    const QByteArray bytes = serve(300000);
    const QString path = pathOf(QStringLiteral("replaced.bin"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old bytes");
    old.close();
    rig_.sessions->setRule(kGetFile, testserver::RequestRule(testserver::Reply::Hold));
    auto l = loader(300000, path, FilesLoader::File);
    Events events;
    events.attach(*l);
    QCOMPARE(l->start(false), qint32(FilesLoader::Loading));
    // Held parts go unacknowledged: a stall under load sends them again.
    QTRY_VERIFY_WITH_TIMEOUT(rig_.sessions->heldCount() >= 4, kWait);
    // The requests have reached the server, so the download is under way, yet the old file is
    // untouched because new bytes go to the partial name.
    QCOMPARE(fileBytes(path), QByteArray("old bytes"));
    rig_.sessions->clearRules();
    rig_.sessions->releaseHeld();
    QTRY_COMPARE_WITH_TIMEOUT(events.finished.size(), 1, kWait);
    QCOMPARE(events.finished, (Finished{{false, QString()}}));
    QVERIFY(fileBytes(path) == bytes);
    // Hidden files are listed too, so a left-over partial file would show up whatever its name.
    // The cache's subfolder is not in the way, as only files are listed.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("replaced.bin")});
}

// While a download writes a path, the name chooser passes it by and a second
// download to it does not start; once it is cancelled the name is free again.
void TestFilesLoader::runningTargetNotHandedOut()
{
    serve(300000);
    rig_.sessions->setRule(kGetFile, testserver::RequestRule(testserver::Reply::Hold));
    const QString path = pathOf(QStringLiteral("same.bin"));
    auto first = loader(300000, path, FilesLoader::File);
    QCOMPARE(first->start(false), qint32(FilesLoader::Loading));
    // Nothing exists yet under same.bin itself; the name is taken merely because a download to it
    // is running. The chooser therefore gives the next numbered name.
    QCOMPARE(crv::base::uniqueFileName(dir_->path(), QStringLiteral("same"), QStringLiteral("bin")),
             pathOf(QStringLiteral("same (1).bin")));

    auto second = loader(300000, path, FilesLoader::File);
    Events events;
    events.attach(*second);
    QCOMPARE(second->start(false), qint32(FilesLoader::Failed));
    QCOMPARE(events.finished, (Finished{{true, QStringLiteral("LOADER_START_FAILED")}}));
    // The second loader was refused, so the partial file is not its own. Its cancel must leave the
    // first download's file in place.
    second->cancel();
    QVERIFY(QFileInfo::exists(first->partialPath()));

    first->cancel();
    QVERIFY(!QFileInfo::exists(first->partialPath()));
    QCOMPARE(crv::base::uniqueFileName(dir_->path(), QStringLiteral("same"), QStringLiteral("bin")),
             path);
}

// A download killed midway leaves nothing under the file's name, only its
// partial file, which the name chooser does not count; the next run of that
// download writes it afresh and gives the complete file its name.
void TestFilesLoader::killedDownloadRestarts()
{
    const QString path = pathOf(QStringLiteral("killed.bin"));
    // The killed helper cannot remove its own temporary folders: they go
    // inside this one, which outlives it.
    QTemporaryDir helperTemp;
    QVERIFY(helperTemp.isValid());
    // A separate process is needed because a kill runs no destructors. Dropping a loader inside
    // this process would not leave the same state behind.
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kCutTarget), path);
    environment.insert(QStringLiteral("TMPDIR"), helperTemp.path());
    helper.setProcessEnvironment(environment);
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Starts this same executable. The variable set above makes main() take the helper's path
    // instead of running the tests.
    helper.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY2(helper.waitForStarted(kWait), qPrintable(helper.errorString()));
    QByteArray said;
    // The output may come in pieces, so it is collected until the word is complete. The wait also
    // ends when the helper exits by itself, and the check after it then fails at once instead of
    // after the full time.
    QTRY_VERIFY_WITH_TIMEOUT((said += helper.readAllStandardOutput()).contains("cut\n") ||
                                 helper.state() == QProcess::NotRunning,
                             kWait);
    QVERIFY2(said.contains("cut\n"), said.constData());
    helper.kill();
    QVERIFY(helper.waitForFinished(kWait));
    // Shows that the helper was still running and died from the kill, rather than having ended on
    // its own.
    QCOMPARE(helper.exitStatus(), QProcess::CrashExit);

    QVERIFY(!QFileInfo::exists(path));
    const QString partial = crv::base::partialFilePath(path);
    // The partial file has its full 656137 bytes although only some parts were written. Its size
    // therefore says nothing about how far the download came, and this is why the next run writes
    // it afresh.
    QCOMPARE(QFileInfo(partial).size(), kCutSize);
    QCOMPARE(
        crv::base::uniqueFileName(dir_->path(), QStringLiteral("killed"), QStringLiteral("bin")),
        path);

    const QByteArray bytes = cutBytes();
    // The helper's server is gone with it, so the same bytes are registered with this test's
    // server.
    rig_.sessions->addFile(kFileId, kAccessHash, bytes);
    auto l = loader(kCutSize, path, FilesLoader::File);
    Events events;
    events.attach(*l);
    QCOMPARE(l->start(false), qint32(FilesLoader::Loading));
    // The new download uses the very name the killed one left behind, so the old partial file is
    // taken over instead of lying around beside a second one.
    QCOMPARE(l->partialPath(), partial);
    QTRY_COMPARE_WITH_TIMEOUT(events.finished.size(), 1, kWait);
    QCOMPARE(events.finished, (Finished{{false, QString()}}));
    QVERIFY(fileBytes(path) == bytes);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("killed.bin")});
}

void TestFilesLoader::stopReportsStopped()
{
    serve(300000);
    rig_.sessions->setRule(kGetFile, testserver::RequestRule(testserver::Reply::Hold));
    auto l = loader(300000, QString(), FilesLoader::File);
    Events events;
    events.attach(*l);
    l->start(false);
    QTRY_COMPARE_WITH_TIMEOUT(requestedOffsets().size(), 4, kWait);
    // Drops the progress report from start(), so that the list shows only what stop() causes.
    events.order.clear();
    l->stop();
    QCOMPARE(l->status(), qint32(FilesLoader::Stopped));
    // Both reports come from inside stop(), progress first. A stop is not a failure: finished
    // gives false with an empty text, and the status is what tells it from a completed download.
    QCOMPARE(events.order, (QStringList{QStringLiteral("progress"), QStringLiteral("finished")}));
    QCOMPARE(events.finished, (Finished{{false, QString()}}));
    QVERIFY(l->pendingOffsets().isEmpty());
    // The late answers now arrive for parts that are no longer pending. They must be ignored,
    // without counting bytes and without the local error that unknownPart sees on a running
    // download.
    rig_.sessions->releaseHeld();
    QTest::qWait(300);
    QCOMPARE(l->loadedBytes(), 0);
    QCOMPARE(events.finished.size(), 1);
}

// Download sessions without work destroy themselves; the next download
// opens them again.
void TestFilesLoader::idleSessionsDestroyAndRestart()
{
    // Exactly four parts, so that each of the four download sessions gets one and all of them have
    // to go idle afterwards.
    const QByteArray bytes = serve(4 * kPart);
    auto first = loader(4 * kPart, QString(), FilesLoader::File);
    Events events;
    events.attach(*first);
    first->start(false);
    QTRY_COMPARE_WITH_TIMEOUT(events.finished.size(), 1, kWait);
    QSet<quint64> firstIds;
    for (const auto& part : requests())
        firstIds.insert(part.sessionId);
    QCOMPARE(firstIds.size(), 4);

    QTRY_COMPARE_WITH_TIMEOUT(rig_.sessions->items(kDestroySession).size(), 4, kWait);
    // The destroy request reaches the server before the client's session is fully stopped, so the
    // state is awaited separately. The main session, 0, has to stay up throughout.
    for (qint32 kind = 20; kind <= 23; ++kind)
        QTRY_COMPARE_WITH_TIMEOUT(rig_.service->session(kind)->state(),
                                  qint32(crv::net::Session::Stopped), kWait);
    QCOMPARE(rig_.service->session(0)->state(), qint32(crv::net::Session::Started));

    // Without this the parts and session openings of the first download would be counted again
    // below.
    rig_.sessions->clearRecords();
    // Another kind on purpose: the first download put its bytes in the cache for files, and a
    // second one of that kind would finish from there without opening a session. The gif cache is
    // still empty.
    auto second = loader(4 * kPart, QString(), FilesLoader::Gif);
    Events again;
    again.attach(*second);
    second->start(false);
    QTRY_COMPARE_WITH_TIMEOUT(again.finished.size(), 1, kWait);
    QCOMPARE(again.finished, (Finished{{false, QString()}}));
    QVERIFY(second->data() == bytes);
    QSet<quint64> secondIds;
    for (const auto& part : requests())
        secondIds.insert(part.sessionId);
    QCOMPARE(secondIds.size(), 4);
    // New session ids show that the sessions were really made again and not merely resumed.
    QVERIFY(!secondIds.intersects(firstIds));
    int fileInits = 0;
    for (const testserver::InitRecord& init : rig_.sessions->inits())
        fileInits += init.sessionType == kSessionTypeFile ? 1 : 0;
    QCOMPARE(fileInits, 4);
}

// A dropped connection ends every download session with its parts in
// flight; those parts are asked for again once the connection is back, and
// the download completes as if nothing had happened. So too when the server
// is away for a while.
void TestFilesLoader::connectionDropCompletes_data()
{
    QTest::addColumn<bool>("toFile");
    QTest::addColumn<bool>("serverAway");
    QTest::newRow("drop, to a file") << true << false;
    QTest::newRow("drop, in memory") << false << false;
    QTest::newRow("server away a while") << true << true;
}

void TestFilesLoader::connectionDropCompletes()
{
    QFETCH(bool, toFile);
    QFETCH(bool, serverAway);
    // 656594 bytes, eleven parts. The drop hits the first four, and seven more have to follow over
    // the new connection.
    const qint32 size = 10 * kPart + 1234;
    const QByteArray bytes = serve(size);
    // The first four parts stay unanswered until the drop.
    rig_.sessions->setRule(kGetFile, testserver::RequestRule(testserver::Reply::Hold, {}, 0, 4));
    const QString path = toFile ? pathOf(QStringLiteral("dropped.bin")) : QString();
    nettest::Reconnector reconnector(rig_.service);
    auto l = loader(size, path, FilesLoader::File);
    Events events;
    events.attach(*l);
    LogRecorder log;
    const QString cleanedUp =
        QStringLiteral("ERROR - net::loader - TLPGetFile Error::SessionCleanup");
    l->start(false);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.sessions->heldCount(), 4, kWait);
    if (serverAway) {
        // The port has to be noted before the stop. The test server is the client's only endpoint,
        // so it must come back at the same address and port to be found again.
        const quint16 port = rig_.server.port();
        rig_.server.stop();
        // Back once the service has given up on it at least once.
        QTRY_VERIFY_WITH_TIMEOUT(reconnector.disconnects >= 2, kWait);
        // Exactly one line for each of the four parts in flight. While the server is away the
        // parts wait for the connection instead of being sent and failed over and over, so their
        // second try is not used up and nothing is reported.
        QCOMPARE(log.count(cleanedUp), 4);
        QCOMPARE(events.finished.size(), 0);
        QVERIFY(rig_.server.start(QHostAddress(rig_.servers.resolvedAddress()), port));
    } else {
        rig_.server.closeAllConnections();
    }
    QTRY_COMPARE_WITH_TIMEOUT(events.finished.size(), 1, kWait);
    QCOMPARE(events.finished, (Finished{{false, QString()}}));
    QCOMPARE(l->status(), qint32(FilesLoader::Done));
    QVERIFY(toFile ? fileBytes(path) == bytes : l->data() == bytes);
    // At least four, since a further drop during the recovery could add lines. In both cases these
    // errors stay internal and the download ends without one.
    QVERIFY(log.count(cleanedUp) >= 4);
    QVERIFY(l->pendingOffsets().isEmpty());
}

// When the connection does not come back, the download still ends, failed.
void TestFilesLoader::serverGoneFails()
{
    serve(4 * kPart);
    // With no limit on the rule, no part can be answered before the server stops, so the download
    // cannot finish early.
    rig_.sessions->setRule(kGetFile, testserver::RequestRule(testserver::Reply::Hold));
    nettest::Reconnector reconnector(rig_.service);
    auto l = loader(4 * kPart, QString(), FilesLoader::File);
    Events events;
    events.attach(*l);
    l->start(false);
    // A reconnect under load sends the held parts again: at least the four.
    QTRY_VERIFY_WITH_TIMEOUT(rig_.sessions->heldCount() >= 4, kWait);
    rig_.server.stop();
    QTRY_COMPARE_WITH_TIMEOUT(events.finished.size(), 1, kWait);
    // The owner gets the name of the error that ended the parts. Besides the status, the empty
    // list of pending parts shows that the download no longer waits for a connection.
    QCOMPARE(events.finished.first(), qMakePair(true, QStringLiteral("Error::SessionCleanup")));
    QCOMPARE(l->status(), qint32(FilesLoader::Failed));
    QVERIFY(l->pendingOffsets().isEmpty());
}

int main(int argc, char** argv)
{
    // Made before the branch, because both ways need the application object for their event loops.
    QCoreApplication app(argc, argv);
    // The variable turns this run into the helper of killedDownloadRestarts. It must be looked at
    // before any test starts, or the helper would run the whole suite and start helpers of its
    // own.
    if (qEnvironmentVariableIsSet(kCutTarget))
        return runCutDownload(qEnvironmentVariable(kCutTarget));
    TestFilesLoader test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filesloader.moc"
