// File media downloading from the loopback test server's file store: to a
// path, into memory, cancelled, failed; documents picking their own name in
// the download folder; audio messages kept in the audio store.

#include "app/core/textutils.h"
#include "app/platform/system.h"
#include "base/model/audiomedia.h"
#include "base/model/documentmedia.h"
#include "base/model/filemedia.h"
#include "base/model/rvmodel.h"
#include "config/datacache.h"
#include "config/globalconfig.h"
#include "net/filesloader.h"
#include "tests/base/api/apirig.h"
#include "tests/support/mediafiles.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/storage/storage.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

using crv::base::RVAudioMedia;
using crv::base::RVDocumentMedia;
using crv::base::RVFileMedia;
using crv::base::RVModel;
using testserver::PartFault;
using testserver::Reply;
using testserver::RequestRule;
using testsupport::LogRecorder;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace {

// Upper bound in milliseconds for one wait. The waits end as soon as their condition holds, so a
// large value costs time only when a test fails.
constexpr int kWait = 30000;
// Given both to the server's file and to the media object that asks for it, so that the two match.
constexpr quint64 kAccessHash = 0x1122334455667788ull;

// The buffer may start uninitialized because the loop overwrites each byte; bounded(256) yields 0
// to 255. Random content makes swapped or missing parts show up when whole files are compared.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// A file that cannot be opened reads as empty. Comparing the result with non-empty bytes therefore
// also proves that the file exists.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts what the file media base calls back.
class CountingFile : public RVFileMedia {
public:
    // Sets what a download needs to know about the file, as there is no protocol object here to
    // take it from.
    CountingFile(RVModel* model, quint64 fileId, qint32 size) : RVFileMedia(model)
    {
        setId(qint64(fileId));
        setAccessHash(qint64(kAccessHash));
        setSize(size);
    }
    // Counts completed downloads only. Failures and cancellations must leave the counter alone,
    // which the tests below rely on.
    void onLoaded() override { ++loaded; }
    int loaded = 0;
};

// A null file name leaves the name attribute out altogether, while an empty but non-null one would
// still add it. The "no name" row depends on this difference.
QSharedPointer<tl::TL_document> documentOf(quint64 id, const QString& mime, qint32 size,
                                           const QString& fileName)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>> attributes;
    if (!fileName.isNull())
        attributes.append(
            QSharedPointer<tl::TL_documentAttributeFilename>::create(TLstring(fileName)));
    return QSharedPointer<tl::TL_document>::create(
        TLlong(id), TLlong(kAccessHash), TLint(1700), TLstring(mime), TLint(size),
        QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("s")), TLint(2), attributes,
        QSharedPointer<tl::TL_documentTypeFile>::create());
}

QSharedPointer<tl::TL_audio> audioOf(quint64 id, qint32 duration, qint32 size)
{
    return QSharedPointer<tl::TL_audio>::create(TLlong(id), TLlong(kAccessHash), TLint(1700),
                                                TLint(duration), TLstring("audio/wav"), TLint(size),
                                                TLint(2));
}

}  // namespace

// The server rig starts once, and each test gets a context of its own between init() and
// cleanup(). Outcomes are seen in three places: the state of the media object, the calls recorded
// by member_, and the messages recorded by facade_. Downloads run on the event loop, so a test
// starts one and then waits with the QTRY macros, which keep that loop turning.
class TestFileMedia : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void downloadToPath();
    void downloadIntoMemoryRecordsNoLocation();
    void secondDownloadIgnored();
    void cancelLeavesNothing();
    void serverErrorFails();
    void uploadBookkeeping();

    void safeFileName_data();
    void safeFileName();
    void documentPicksFreeNames_data();
    void documentPicksFreeNames();
    void documentWithAllNamesTaken();
    void sameNameDocumentsAtOnce();

    void audioInStoreCompletesAtOnce();
    void audioDurationFromBytes();
    void audioKeptWhenStoreRefuses();
    void audioCutShortInStoreFetchedAgain();

private:
    int partsOf(quint64 fileId) const;
    QString downloads() const { return downloads_.filePath(QStringLiteral("Downloads/Brivola")); }
    RVModel* model() const { return rig_.context->model(); }

    // Declared before rig_ and member_, so destroyed after them: the folders still exist while
    // anything that might use them is torn down.
    QTemporaryDir dir_;
    QTemporaryDir downloads_;
    apitest::ApiRig rig_;
    rig::RecordingFacade facade_;
    std::unique_ptr<rig::RecordingMember> member_;
    // Qt Test runs all the tests on one object, so this counter never hands out an id twice in a
    // run. The storage root is shared as well, and a repeated id could meet the location or audio
    // left by an earlier test.
    quint64 nextFile_ = 0x7100;
};

void TestFileMedia::initTestCase()
{
    QVERIFY(dir_.isValid() && downloads_.isValid());
    // Has to come before the rig starts, so that no cache is made outside the temporary folder.
    crv::config::setStorageRootPath(dir_.filePath(QStringLiteral("data")));
    // The user's download folder, as the desktop names it.
    const QString config = downloads_.filePath(QStringLiteral("config"));
    QVERIFY(QDir().mkpath(config));
    QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOWNLOAD_DIR=\"" + downloads_.filePath(QStringLiteral("Downloads")).toUtf8() +
               "\"\n");
    // Closing flushes the text to disk; downloadFolder() reads the folder through this file a
    // moment later.
    dirs.close();
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    // When initTestCase() fails, Qt Test runs none of the tests, so a wrong folder here stops
    // documents from being written to the user's real download folder.
    QCOMPARE(crv::system::downloadFolder(), downloads());

    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
    crv::UiFacade::registerImplementation(&facade_);
}

void TestFileMedia::cleanupTestCase()
{
    // The facade is registered by plain pointer and is a member of this object, so it is taken
    // back before the object goes away.
    crv::UiFacade::registerImplementation(nullptr);
}

void TestFileMedia::init()
{
    rig_.begin();
    QVERIFY(rig_.context->dataCache()->initialize());
    // The recorder attaches to the context that begin() has just made, which fixes the order here
    // and the reverse order in cleanup().
    member_ = std::make_unique<rig::RecordingMember>(rig_.context.get());
    // Unlike the context and the recorder, the facade lives through the whole run, so messages of
    // the previous test are dropped.
    facade_.shown.clear();
}

void TestFileMedia::cleanup()
{
    // The recorder refers to the rig's context and must go before end() does away with it.
    member_.reset();
    rig_.end();
}

// Counts the part requests the server has seen for one file. Zero proves that a result came
// without the network, which the state of the media alone cannot show.
int TestFileMedia::partsOf(quint64 fileId) const
{
    int n = 0;
    for (const testserver::FilePartRecord& part : rig_.service.sessions->fileParts())
        n += part.fileId == fileId ? 1 : 0;
    return n;
}

void TestFileMedia::downloadToPath()
{
    const quint64 fileId = ++nextFile_;
    const QByteArray bytes = randomBytes(150000);
    rig_.server().addFile(fileId, kAccessHash, bytes);
    const QString path = dir_.filePath(QStringLiteral("to-path.bin"));

    CountingFile media(model(), fileId, qint32(bytes.size()));
    QVERIFY(!media.isDownloaded());
    media.download(path);
    // Already true before the event loop has run: download() marks the state itself and does not
    // wait for a reply.
    QVERIFY(media.isDownloading());
    QTRY_VERIFY_WITH_TIMEOUT(!media.isDownloading(), kWait);

    QCOMPARE(media.loaded, 1);
    QVERIFY(!media.isFailed());
    QCOMPARE(readAll(path), bytes);
    QCOMPARE(rig_.context->dataCache()->location(fileId), path);
    QVERIFY(media.isDownloaded());
    // Also in the index on disk, as a new start after a crash reads it.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kWait));
    // A second cache on the same storage sees only what reached the disk. The wait for the thread
    // pool before it matters, since an index write still queued there would be missed.
    crv::DataCache reread(rig_.context.get());
    QVERIFY(reread.initialize());
    QCOMPARE(reread.location(fileId), path);
    // Comparing the whole list also rules out a second or a different callback. The extra
    // parentheses keep the commas in the braces away from the macro.
    QCOMPARE(member_->calls, (QList<rig::Call>{{"onFileMediaLoaded", &media, 0}}));
    QCOMPARE(media.downloadedBytes(), 0);
    QVERIFY(facade_.shown.isEmpty());
}

void TestFileMedia::downloadIntoMemoryRecordsNoLocation()
{
    const quint64 fileId = ++nextFile_;
    const QByteArray bytes = randomBytes(5000);
    rig_.server().addFile(fileId, kAccessHash, bytes);
    CountingFile media(model(), fileId, qint32(bytes.size()));
    // For this plain file media a null path means no file at all: the bytes stay in memory.
    media.download(QString());
    QTRY_VERIFY_WITH_TIMEOUT(media.loaded == 1, kWait);
    QVERIFY(!media.isDownloading());
    QVERIFY(rig_.context->dataCache()->location(fileId).isEmpty());
    // onLoaded() has run, yet isDownloaded() is false, because for this class it depends on a
    // recorded location and not on a finished transfer.
    QVERIFY(!media.isDownloaded());
    QCOMPARE(member_->names(), QStringList{"onFileMediaLoaded"});
}

void TestFileMedia::secondDownloadIgnored()
{
    const quint64 fileId = ++nextFile_;
    const QByteArray bytes = randomBytes(70000);
    rig_.server().addFile(fileId, kAccessHash, bytes);
    const QString first = dir_.filePath(QStringLiteral("first.bin"));
    const QString second = dir_.filePath(QStringLiteral("second.bin"));

    CountingFile media(model(), fileId, qint32(bytes.size()));
    media.download(first);
    // While a download runs, a further call is dropped, neither queued nor allowed to redirect the
    // first. The first path gets the file and the second is never created.
    media.download(second);
    QTRY_VERIFY_WITH_TIMEOUT(!media.isDownloading(), kWait);
    QCOMPARE(media.loaded, 1);
    QVERIFY(QFile::exists(first));
    QVERIFY(!QFile::exists(second));

    // Once the first has ended a new one starts.
    media.download(second);
    QVERIFY(media.isDownloading());
    QTRY_VERIFY_WITH_TIMEOUT(!media.isDownloading(), kWait);
    QCOMPARE(media.loaded, 2);
    QCOMPARE(readAll(second), bytes);
    // The newer download replaces the recorded location, though the first file is still on disk.
    QCOMPARE(rig_.context->dataCache()->location(fileId), second);
}

void TestFileMedia::cancelLeavesNothing()
{
    const quint64 fileId = ++nextFile_;
    const QByteArray bytes = randomBytes(200000);
    rig_.server().addFile(fileId, kAccessHash, bytes);
    // The server holds back its answers to file requests, so the download is sure to be still
    // running when it is cancelled, however fast the machine.
    rig_.server().setRule(tl::storage::TLPGetFile::kTypeId, RequestRule(Reply::Hold));
    const QString path = dir_.filePath(QStringLiteral("cancelled.bin"));

    CountingFile media(model(), fileId, qint32(bytes.size()));
    media.cancelDownload();  // nothing to cancel
    media.download(path);
    QVERIFY(media.isDownloading());
    QTRY_VERIFY_WITH_TIMEOUT(rig_.server().heldCount() > 0, kWait);
    // Written under a partial name until complete.
    const QString partial = crv::base::partialFilePath(path);
    QVERIFY(QFile::exists(partial));
    QVERIFY(!QFile::exists(path));
    media.cancelDownload();
    QVERIFY(!media.isDownloading());
    QVERIFY(!media.isFailed());
    QVERIFY(!QFile::exists(path));
    QVERIFY(!QFile::exists(partial));
    QCOMPARE(media.loaded, 0);
    // Cancelling is silent: neither the loaded nor the failed callback is made, and the failed
    // flag stays clear.
    QVERIFY(member_->calls.isEmpty());

    rig_.server().clearRules();
    // The held answers now arrive for a download that no longer exists. They must not bring the
    // file back or count as loaded.
    rig_.server().releaseHeld();
    // That something does not happen cannot be polled for, so the event loop simply runs for a
    // fixed time before the checks.
    QTest::qWait(200);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(media.loaded, 0);
}

void TestFileMedia::serverErrorFails()
{
    const quint64 fileId = ++nextFile_;
    const QByteArray bytes = randomBytes(30000);
    rig_.server().addFile(fileId, kAccessHash, bytes);
    // The fault wears off by itself: the second download at the end of this test succeeds with no
    // change to the server.
    rig_.server().setPartFault(fileId, 0, PartFault::Fail, 2);
    const QString path = dir_.filePath(QStringLiteral("failed.bin"));
    LogRecorder log;

    CountingFile media(model(), fileId, qint32(bytes.size()));
    media.download(path);
    QTRY_VERIFY_WITH_TIMEOUT(media.isFailed(), kWait);
    QVERIFY(!media.isDownloading());
    QCOMPARE(media.loaded, 0);
    QCOMPARE(log.count(QStringLiteral(
                 "ERROR - filemedia - file media download failed: Error::InternalServerError")),
             1);
    QCOMPARE(member_->calls, (QList<rig::Call>{{"onFileMediaLoadFailed", &media, 0}}));
    // The context is the active one.
    QCOMPARE(facade_.shown, (QList<QStringList>{{"showError", "Download failed", QString()}}));
    QVERIFY(!QFile::exists(path));
    QVERIFY(rig_.context->dataCache()->location(fileId).isEmpty());

    // A later download starts afresh and clears the flag.
    media.download(path);
    // Waits on the counter because the failed flag was set by the first attempt; loaded reaches 1
    // only when this second one completes.
    QTRY_VERIFY_WITH_TIMEOUT(media.loaded == 1, kWait);
    QVERIFY(!media.isFailed());
    QCOMPARE(readAll(path), bytes);
}

void TestFileMedia::uploadBookkeeping()
{
    CountingFile media(model(), ++nextFile_, 1000);
    // Uploaded bytes are read back through downloadedBytes(), so one counter serves both
    // directions. Setting it does not mark the file as uploading, neither in the media nor in the
    // context.
    media.setUploadedBytes(400);
    QCOMPARE(media.downloadedBytes(), 400);
    QVERIFY(!media.isUploading());
    QVERIFY(!rig_.context->isUploading(quint64(media.id())));

    LogRecorder log;
    media.retryUpload();
    QCOMPARE(log.count(QStringLiteral("retryUpload()")), 1);
    media.setFailed(true);
    // The retry is logged whether or not the media had failed, hence a count of 2 by now; the
    // failed flag is cleared on the way.
    media.retryUpload();
    QVERIFY(!media.isFailed());
    QCOMPARE(log.count(QStringLiteral("retryUpload()")), 2);
    media.cancelUpload();
    QVERIFY(!rig_.context->isUploading(quint64(media.id())));
}

// The safe name is what follows the last slash or back slash, without control and direction
// characters. If that leaves nothing, or only "." or "..", the name becomes "document". So "a/b"
// gives "b", and "folder/" has an empty last part and gives "document".
void TestFileMedia::safeFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("plain") << "report.pdf"
                           << "report.pdf";
    QTest::newRow("up and out") << "../../x"
                                << "x";
    QTest::newRow("sub folder") << "a/b"
                                << "b";
    QTest::newRow("back slashes") << "c:\\temp\\d.txt"
                                  << "d.txt";
    QTest::newRow("trailing slash") << "folder/"
                                    << "document";
    QTest::newRow("dot") << "."
                         << "document";
    QTest::newRow("dot dot") << "x/.."
                             << "document";
    QTest::newRow("control") << QStringLiteral("re\nport\x01.txt") << "report.txt";
    QTest::newRow("only control") << QStringLiteral("\t\r") << "document";
    QTest::newRow("empty") << ""
                           << "document";
    // A leading dot is kept; only names consisting of one or two dots are replaced.
    QTest::newRow("dot file") << ".profile"
                              << ".profile";
    // U+202E makes the rest of the name display backwards, so "gnp.exe" would read "exe.png" and
    // the program would pass for a picture. With the character gone the true ending shows.
    QTest::newRow("right-to-left override")
        << QStringLiteral("photo\u202Egnp.exe") << "photognp.exe";
    QTest::newRow("isolates and marks")
        << QStringLiteral("\u2067a\u2069\u200Eb\u200F\u061C\u202Ac\u202C.txt") << "abc.txt";
    QTest::newRow("only direction controls") << QStringLiteral("\u202E\u202D") << "document";
    // U+200C and U+200D affect how neighbouring letters join, not the direction of the text, and
    // some scripts need them for correct spelling.
    QTest::newRow("joiners stay") << QStringLiteral("a\u200Cb\u200D.txt")
                                  << QStringLiteral("a\u200Cb\u200D.txt");
}

void TestFileMedia::safeFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(RVDocumentMedia::safeFileName(name), safe);
}

// The targets are the names that repeated downloads of one document must take, in order. In the
// last row 251 letters plus ".txt" make 255 characters, the usual limit for a file name. Adding "
// (1)" would make 259, so the stem is cut to 247: 247 + 4 + 4 = 255.
void TestFileMedia::documentPicksFreeNames_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("targets");
    QTest::newRow("report.pdf") << "report.pdf" << QStringList{"report.pdf", "report (1).pdf"};
    // A dot at the very start does not begin an extension, so the counter goes to the end of the
    // name and not in front of the dot.
    QTest::newRow(".profile") << ".profile" << QStringList{".profile", ".profile (1)"};
    QTest::newRow("no name") << QString() << QStringList{"document", "document (1)"};
    // Nothing follows the dot, so there is no extension to keep last, and the counter comes after
    // the dot.
    QTest::newRow("dot at the end") << "notes." << QStringList{"notes.", "notes. (1)"};
    QTest::newRow("escaping name")
        << "../../escape.txt" << QStringList{"escape.txt", "escape (1).txt"};
    // The counter does not make a name too long to be created.
    QTest::newRow("longest name") << QString(251, QLatin1Char('M')) + ".txt"
                                  << QStringList{QString(251, QLatin1Char('M')) + ".txt",
                                                 QString(247, QLatin1Char('M')) + " (1).txt"};
}

void TestFileMedia::documentPicksFreeNames()
{
    QFETCH(QString, fileName);
    QFETCH(QStringList, targets);
    // Files left by the previous row would take names and spoil the count at the end.
    QDir(downloads()).removeRecursively();
    const quint64 fileId = ++nextFile_;
    const QByteArray bytes = randomBytes(2000);
    rig_.server().addFile(fileId, kAccessHash, bytes);

    std::unique_ptr<RVDocumentMedia> media(RVDocumentMedia::create(
        *documentOf(fileId, QStringLiteral("application/pdf"), qint32(bytes.size()), fileName),
        model()));
    for (const QString& target : targets) {
        // For a document a null path means a free name in the download folder, not a download into
        // memory as in the base class. The file of the previous pass is still there, which forces
        // the next name in the list.
        media->download(QString());
        QTRY_VERIFY_WITH_TIMEOUT(!media->isDownloading(), kWait);
        const QString path = downloads() + QLatin1Char('/') + target;
        QCOMPARE(rig_.context->dataCache()->location(fileId), path);
        QCOMPARE(readAll(path), bytes);
    }
    // Hidden files are counted so that ".profile" is included. An equal count also shows that no
    // partial file is left behind.
    QCOMPARE(QDir(downloads()).entryList(QDir::Files | QDir::Hidden).size(), targets.size());
}

void TestFileMedia::documentWithAllNamesTaken()
{
    QDir(downloads()).removeRecursively();
    QVERIFY(QDir().mkpath(downloads()));
    // Takes "full.txt" and then "full (1).txt" to "full (199).txt", 200 names in all, after which
    // the search for a free name gives up.
    for (int i = 0; i < 200; ++i) {
        QFile file(downloads() + (i == 0 ? QStringLiteral("/full.txt")
                                         : QStringLiteral("/full (%1).txt").arg(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const quint64 fileId = ++nextFile_;
    rig_.server().addFile(fileId, kAccessHash, randomBytes(100));
    std::unique_ptr<RVDocumentMedia> media(RVDocumentMedia::create(
        *documentOf(fileId, QStringLiteral("text/plain"), 100, QStringLiteral("full.txt")),
        model()));
    LogRecorder log;
    media->download(QString());
    // No waiting here: with no name to be had, the failure is reported inside download() itself,
    // before the event loop runs.
    QVERIFY(!media->isDownloading());
    QVERIFY(media->isFailed());
    QCOMPARE(log.count(QStringLiteral("ERROR - filemedia - file media download failed:")), 1);
    QCOMPARE(member_->calls, (QList<rig::Call>{{"onFileMediaLoadFailed", media.get(), 0}}));
    QTest::qWait(200);
    // The name is sought before anything is asked of the server, so not one part is requested for
    // a file that has nowhere to go.
    QCOMPARE(partsOf(fileId), 0);
    QCOMPARE(QDir(downloads()).entryList(QDir::Files).size(), 200);
}

// Two documents of one name downloading at once get two names, and neither
// shows in the download folder before it is complete.
void TestFileMedia::sameNameDocumentsAtOnce()
{
    QDir(downloads()).removeRecursively();
    const QByteArray first = randomBytes(150000);
    const QByteArray second = randomBytes(140000);
    std::vector<std::unique_ptr<RVDocumentMedia>> media;
    for (const QByteArray& bytes : {first, second}) {
        const quint64 fileId = ++nextFile_;
        rig_.server().addFile(fileId, kAccessHash, bytes);
        media.emplace_back(
            RVDocumentMedia::create(*documentOf(fileId, QStringLiteral("application/pdf"),
                                                qint32(bytes.size()), QStringLiteral("report.pdf")),
                                    model()));
    }
    // Holding the answers keeps the first document unfinished while the second picks its name.
    // Otherwise the first file might be complete by then, and the clash between two running
    // downloads would go untested.
    rig_.server().setRule(tl::storage::TLPGetFile::kTypeId, RequestRule(Reply::Hold));
    for (const auto& document : media) {
        document->download(QString());
        QVERIFY(document->isDownloading());
    }
    QTRY_VERIFY_WITH_TIMEOUT(rig_.server().heldCount() >= 2, kWait);
    // Hidden files are left out of this listing, as the check is about what the user sees in the
    // folder. The count at the end of the test does include them.
    QVERIFY(QDir(downloads()).entryList(QDir::Files).isEmpty());

    // The rule goes before the held answers are released, so that requests for further parts are
    // not held in their turn.
    rig_.server().clearRules();
    rig_.server().releaseHeld();
    QTRY_VERIFY_WITH_TIMEOUT(!media[0]->isDownloading() && !media[1]->isDownloading(), kWait);
    const QString one = downloads() + QStringLiteral("/report.pdf");
    const QString two = downloads() + QStringLiteral("/report (1).pdf");
    // Names follow the order in which the downloads were started, not the order in which they
    // finish: the first document owns "report.pdf" even if the second completes earlier.
    QCOMPARE(rig_.context->dataCache()->location(quint64(media[0]->id())), one);
    QCOMPARE(rig_.context->dataCache()->location(quint64(media[1]->id())), two);
    QCOMPARE(readAll(one), first);
    QCOMPARE(readAll(two), second);
    QCOMPARE(QDir(downloads()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    QVERIFY(!media[0]->isFailed() && !media[1]->isFailed());
}

void TestFileMedia::audioInStoreCompletesAtOnce()
{
    const quint64 fileId = ++nextFile_;
    const QByteArray bytes = randomBytes(3000);
    QVERIFY(rig_.context->dataCache()->putAudio(fileId, bytes));
    RVAudioMedia media(*audioOf(fileId, 7, qint32(bytes.size())), model());
    // The stored copy has the size the protocol object states, so it counts as complete;
    // audioCutShortInStoreFetchedAgain() covers a shorter one.
    QVERIFY(media.isDownloaded());
    media.download(QString());
    // Done before download returned.
    QVERIFY(!media.isDownloading());
    // The callback has already come, with no wait in between, so callers of download() must be
    // ready for it before the call returns.
    QCOMPARE(member_->names(), QStringList{"onFileMediaLoaded"});
    QCOMPARE(media.duration(), 7);
    QCOMPARE(media.fileData(), bytes);
    // Audio is found through the store by its file id; no path is recorded for it, even when it is
    // complete.
    QVERIFY(rig_.context->dataCache()->location(fileId).isEmpty());
    QTest::qWait(100);
    QCOMPARE(partsOf(fileId), 0);
}

void TestFileMedia::audioDurationFromBytes()
{
    const QString wav = dir_.filePath(QStringLiteral("tone.wav"));
    // Just under three seconds, to tell cutting off from rounding: the duration read from the
    // bytes must be 2, where rounding would give 3.
    QVERIFY(testsupport::makeMedia(testsupport::testTone(2.999), wav));
    const QByteArray bytes = readAll(wav);
    const quint64 fileId = ++nextFile_;
    rig_.server().addFile(fileId, kAccessHash, bytes);

    // A duration of 0 from the protocol is what lets the value be taken from the bytes. With 7, as
    // in audioInStoreCompletesAtOnce(), the protocol's value stays.
    RVAudioMedia media(*audioOf(fileId, 0, qint32(bytes.size())), model());
    QVERIFY(!media.isDownloaded());
    QVERIFY(media.fileData().isEmpty());
    media.download(QString());
    QTRY_VERIFY_WITH_TIMEOUT(!member_->calls.isEmpty(), kWait);
    QCOMPARE(member_->names(), QStringList{"onFileMediaLoaded"});
    QCOMPARE(media.duration(), 2);
    QVERIFY(media.isDownloaded());
    QVERIFY(rig_.context->dataCache()->hasAudio(fileId));
    QVERIFY(rig_.context->dataCache()->location(fileId).isEmpty());
    QCOMPARE(media.fileData(), bytes);

    // The protocol's value wins again at the next update.
    media.update(*audioOf(fileId, 5, qint32(bytes.size())));
    QCOMPARE(media.duration(), 5);
    const auto message = media.toMessageMedia();
    QCOMPARE(message->asMessageMediaAudio()->audio->asAudio()->duration.value, 5);
    QCOMPARE(media.toInputMedia()->asInputMediaAudio()->id.value, fileId);
}

void TestFileMedia::audioKeptWhenStoreRefuses()
{
    // A context of its own whose audio store cannot be made: a file stands
    // where its folder would go.
    rig::TestContext context(8);
    // The cache is initialized before the blocking file is created, since that file can only be
    // opened once its parent folder exists. The 8 in its path is the number given to the context.
    QVERIFY(context.dataCache()->initialize());
    QFile blocker(dir_.filePath(QStringLiteral("data/cache/8/audio")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const quint64 fileId = ++nextFile_;
    const QByteArray bytes = randomBytes(4000);
    rig_.server().addFile(fileId, kAccessHash, bytes);
    // member_ listens to the rig's context and would not hear of this download, so this context
    // gets a recorder of its own.
    rig::RecordingMember member(&context);
    LogRecorder log;
    RVAudioMedia media(*audioOf(fileId, 3, qint32(bytes.size())), context.model());
    media.download(QString());
    QTRY_VERIFY_WITH_TIMEOUT(!member.calls.isEmpty(), kWait);
    QCOMPARE(member.names(), QStringList{"onFileMediaLoaded"});
    QVERIFY(log.count(QStringLiteral("putAudio() failed to create audio cache")) >= 1);
    QVERIFY(!context.dataCache()->hasAudio(fileId));
    // The store has nothing, yet the media counts as downloaded, because the object keeps the
    // bytes itself. A refused store thus does not turn a finished download into a failure.
    QVERIFY(media.isDownloaded());
    QCOMPARE(media.fileData(), bytes);
}

void TestFileMedia::audioCutShortInStoreFetchedAgain()
{
    const quint64 fileId = ++nextFile_;
    const QByteArray bytes = randomBytes(90000);
    rig_.server().addFile(fileId, kAccessHash, bytes);
    // A stored copy cut short, as a full disk or a crash leaves one.
    QVERIFY(rig_.context->dataCache()->putAudio(fileId, bytes.left(20000)));
    RVAudioMedia media(*audioOf(fileId, 3, qint32(bytes.size())), model());
    // 20000 stored bytes against a stated size of 90000: the mere presence of a stored copy is not
    // enough, its length has to match.
    QVERIFY(!media.isDownloaded());

    media.download(QString());
    QTRY_VERIFY_WITH_TIMEOUT(!member_->calls.isEmpty(), kWait);
    QCOMPARE(member_->names(), QStringList{"onFileMediaLoaded"});
    QVERIFY(!media.isFailed());
    // Proves that the bytes came from the server and that the short copy was not handed out as the
    // result.
    QVERIFY(partsOf(fileId) > 0);
    QVERIFY(media.isDownloaded());
    QCOMPARE(media.fileData(), bytes);
    // The new bytes replace the short copy rather than being added to it, which would leave 110000
    // bytes in the store.
    QCOMPARE(rig_.context->dataCache()->readAudio(fileId), bytes);
}

QTEST_MAIN(TestFileMedia)
#include "tst_filemedia.moc"
