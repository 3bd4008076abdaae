// The file tasks end to end: real files in a temporary folder, the worker
// thread, the organisation context's real sending and uploads against the
// loopback server, and a recording interface for dialogs and error boxes.

#include "filetasks/filetasksmanager.h"
#include "filetasks/uploadtasks.h"

#include "taskrig.h"
#include "tests/base/files/filesrig.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/logrecorder.h"
#include "tests/support/runtimeconfigscope.h"

#include "app/core/clock.h"
#include "base/model/filesize.h"
#include "config/runtimeconfig.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QRandomGenerator>
#include <QTest>

#include <ctime>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using crv::FileReader;
using crv::FileTask;
using crv::FileTaskPtr;
using crv::FileTasksManager;
using filesrig::kFriendPeer;
using testsupport::LogRecorder;
using testsupport::RuntimeConfigScope;

namespace {

// Comes back after every task queued before it.
class Probe : public FileTask {
public:
    // The context is null because this task builds nothing and sends nothing; it needs just the
    // flag.
    explicit Probe(bool* done) : FileTask(nullptr), done_(done) {}
    void process() override { setStatus(Processed); }
    // Sets the flag in the step a task gets after its processing, so a set flag means the queue
    // has reached and returned this task.
    void onProcessed() override { *done_ = true; }

private:
    // Not owned: it points at the local flag in run().
    bool* done_;
};

// One flat colour, so the encoded file is tiny. Tests tell pictures apart by their size, which is
// why width and height are parameters.
QPixmap picture(int width = 40, int height = 30)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    return QPixmap::fromImage(image);
}

// Narrows the record to the "filetasks" category, so that the tests can compare the whole list of
// lines for equality without tripping over what networking or other parts log meanwhile.
QStringList filetaskLines(const LogRecorder& log)
{
    return ctxtest::logLines(log, {QStringLiteral("filetasks")});
}

}  // namespace

// QtTest calls init() and cleanup() around each test function, and around each data row too, so
// every row starts with an empty facade and a new tasks manager. The rig itself is started once
// for the whole class.
class TestUploadTasks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The expected file names hold a wall clock time, so the zone must be fixed before
        // anything formats a date. tzset() makes the C library take up the changed variable.
        qputenv("TZ", "UTC");
        tzset();
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        // Registered once by address. The facade is a member, so it lives through all tests, and
        // init() empties what it has recorded.
        crv::UiFacade::registerImplementation(&facade_);
    }
    void cleanupTestCase() { rig_.finish(); }
    void init()
    {
        rig_.begin();
        facade_.clear();
    }
    void cleanup()
    {
        // The manager goes before rig_.end(), since the tasks given to it were built on the rig's
        // context.
        FileTasksManager::deleteInstance();
        // Two tests move the server time to a day in 2024. Setting it back to the local time keeps
        // that shift out of the tests that follow.
        crv::appClock()->setServerTime(qint32(crv::appClock()->localTime()));
        rig_.end();
    }

    void threeFilesSecondUnreadable();
    void pipeAmongDroppedFilesIsLeftOut();
    void droppedImagesGoAsDocumentsWithThumbnails();
    void picturesSentAsDocumentsKeepOnlyThumbnails_data();
    void picturesSentAsDocumentsKeepOnlyThumbnails();
    void photoModeOpensTheDialogForTheFirstOnly();
    void documentsGoInOrder();
    void tooLargeFileIsTold_data();
    void tooLargeFileIsTold();
    void tooLargePhotoIsTold_data();
    void tooLargePhotoIsTold();
    void failures_data();
    void failures();
    void galleryFailureUploadsNothing();
    void galleryUploadsEveryPhoto();
    void screenshotNamedByServerTime();
    void screenshotsOfOneSecondKeepTheirFiles();
    void pictureCutShortByFullDiskFails_data();
    void pictureCutShortByFullDiskFails();
    void photoDialogs_data();
    void photoDialogs();
    void callSnapshotGoesAsDocument();
    void voiceMessageIsSent();

private:
    // Queues the task and returns once it has come back.
    bool run(const FileTaskPtr& task)
    {
        // Written by the probe and polled below. The task under test is not asked for its state
        // until the probe is back.
        bool done = false;
        FileTasksManager::instance()->addTask(task);
        // The probe stands behind the task in the queue, so its return means the task has been
        // processed and has returned as well. It also means that anything queued before this call
        // is finished, which screenshotsOfOneSecondKeepTheirFiles() relies on.
        FileTasksManager::instance()->addTask(FileTaskPtr(new Probe(&done)));
        // qWaitFor() runs the event loop while it polls, so results posted to this thread are
        // delivered. After 20 seconds without the probe it gives false, and the caller's QVERIFY
        // fails.
        return QTest::qWaitFor([&] { return done; }, 20000);
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        return rig_.writeFile(name, bytes);
    }
    QString writeImage(const QString& name, int width = 40, int height = 30)
    {
        const QString path = rig_.dir->filePath(name);
        // PNG keeps the exact size and pixels. A failed save gives an empty path instead of
        // stopping the test here.
        return picture(width, height).toImage().save(path, "PNG") ? path : QString();
    }
    // Nothing creates this file, so the path stands for a file that cannot be opened.
    QString missing() const { return rig_.dir->filePath(QStringLiteral("missing.bin")); }
    QString tmpFolder() const { return crv::temporaryFilesFolder(); }

    filesrig::FilesRig rig_;
    taskrig::RecordingFacade facade_;
};

void TestUploadTasks::threeFilesSecondUnreadable()
{
    // The two files differ in length and content, so bytes uploaded under the wrong id would be
    // noticed.
    const QByteArray first = filesrig::randomBytes(5000);
    const QByteArray third = filesrig::randomBytes(7000);
    const QStringList paths{write("a.bin", first), missing(), write("c.bin", third)};
    // The recorder must exist before the task runs, or the lines written on the way would be
    // missed.
    LogRecorder log;
    auto task = QSharedPointer<crv::FilesUploadTask>::create(rig_.ctx(), kFriendPeer, paths,
                                                             crv::FilesUploadTask::Files);
    QVERIFY(run(task));
    // One bad path does not fail the whole task: it still ends as Processed, with two readers for
    // three paths. The loss shows up in the log and not in an error box.
    QCOMPARE(task->status(), FileTask::Processed);
    QCOMPARE(task->readers().size(), 2);
    QCOMPARE(filetaskLines(log),
             QStringList{"ERROR filetasks FilesUploadTask::process() file failed => " + paths[1]});
    QVERIFY(facade_.errors.isEmpty());

    // The readers close up over the failed path, so index 1 here belongs to paths[2], not to
    // paths[1].
    const quint64 a = task->readers()[0]->fileId().value;
    const quint64 c = task->readers()[1]->fileId().value;
    // Sending goes on after run() has returned, so the ids are waited for. The list is compared as
    // a whole, which checks the order and that nothing else was announced.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.announced(), QList<quint64>({a, c}), ctxtest::kWait);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.context.server().uploadedFile(c), third, ctxtest::kWait);
    // Compared without waiting: the check relies on the first upload being complete once the later
    // one is.
    QCOMPARE(rig_.context.server().uploadedFile(a), first);
    for (const auto& reader : task->readers())
        QCOMPARE(reader->type(), qint32(FileReader::Document));
}

// A named pipe dropped or pasted with files is not a file to send: reading it
// would wait for a writer. The test keeps both ends open so that nothing waits
// even when the pipe is taken.
void TestUploadTasks::pipeAmongDroppedFilesIsLeftOut()
{
    const QString pipe = rig_.dir->filePath(QStringLiteral("pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // On Linux, opening a pipe with O_RDWR returns at once and makes this process reader and
    // writer together. An open for reading elsewhere then finds a writer and does not block.
    const int holder = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_NONBLOCK);
    QVERIFY(holder >= 0);
    const QByteArray first = filesrig::randomBytes(3000);
    const QByteArray third = filesrig::randomBytes(4000);
    const QStringList paths{write("a.bin", first), pipe, write("c.bin", third)};
    LogRecorder log;
    auto task = QSharedPointer<crv::FilesUploadTask>::create(rig_.ctx(), kFriendPeer, paths,
                                                             crv::FilesUploadTask::Files);
    // The result is kept so that the descriptor can be closed first. QVERIFY returns from the
    // function when it fails, and would skip the close.
    const bool ran = run(task);
    ::close(holder);
    QVERIFY(ran);
    QCOMPARE(task->status(), FileTask::Processed);
    QCOMPARE(task->readers().size(), 2);
    // The pipe is reported with the same line as a file that cannot be opened, and the files on
    // both sides of it still go.
    QCOMPARE(filetaskLines(log),
             QStringList{"ERROR filetasks FilesUploadTask::process() file failed => " + pipe});
    const quint64 a = task->readers()[0]->fileId().value;
    const quint64 c = task->readers()[1]->fileId().value;
    QTRY_COMPARE_WITH_TIMEOUT(rig_.announced(), QList<quint64>({a, c}), ctxtest::kWait);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.context.server().uploadedFile(c), third, ctxtest::kWait);
    QCOMPARE(rig_.context.server().uploadedFile(a), first);
}

void TestUploadTasks::droppedImagesGoAsDocumentsWithThumbnails()
{
    // In Files mode a picture is not treated as a photo: it becomes a Document with thumbnail
    // bytes, and no photo dialog opens.
    auto task = QSharedPointer<crv::FilesUploadTask>::create(
        rig_.ctx(), kFriendPeer, QStringList{writeImage("drop.png", 400, 300)},
        crv::FilesUploadTask::Files);
    QVERIFY(run(task));
    QCOMPARE(task->readers().size(), 1);
    const auto reader = task->readers()[0];
    QCOMPARE(reader->type(), qint32(FileReader::Document));
    QVERIFY(!reader->thumbData().isEmpty());
    // Looks for the id in the list instead of comparing the list, because the thumbnail is
    // announced under an id of its own.
    QTRY_VERIFY_WITH_TIMEOUT(rig_.announced().contains(reader->fileId().value), ctxtest::kWait);
    QVERIFY(facade_.photoDialogs.isEmpty());
}

// Dropped images in photo mode: one dialog, for the first; nothing uploaded.
void TestUploadTasks::photoModeOpensTheDialogForTheFirstOnly()
{
    // Both files are valid pictures, so a second dialog would appear if the task went on after the
    // first.
    const QStringList paths{writeImage("one.png"), writeImage("two.png")};
    auto task = QSharedPointer<crv::FilesUploadTask>::create(rig_.ctx(), kFriendPeer, paths,
                                                             crv::FilesUploadTask::Photo);
    QVERIFY(run(task));
    QCOMPARE(facade_.photoDialogs.size(), 1);
    const taskrig::PhotoDialog dialog = facade_.photoDialogs[0];
    // The same purpose that photoDialogs_data() expects for a pasted picture.
    QCOMPARE(dialog.purpose, 0);
    QCOMPARE(dialog.reader->filePath(), paths[0]);
    QCOMPARE(dialog.peerType, kFriendPeer.type);
    QCOMPARE(dialog.peerId, kFriendPeer.id);
    // That nothing is sent cannot be waited for, so the event loop runs for a while to give a
    // wrong upload time to show up.
    QTest::qWait(200);
    QVERIFY(rig_.announced().isEmpty());
}

void TestUploadTasks::documentsGoInOrder()
{
    const QStringList paths{write("x.txt", "first file"), write("y.txt", "second file")};
    auto task = QSharedPointer<crv::DocumentsUploadTask>::create(rig_.ctx(), kFriendPeer, paths, 4);
    QVERIFY(run(task));
    QCOMPARE(task->readers().size(), 2);
    // The ids are listed in reader order, so the announcements must come in that same order and
    // without extras.
    QTRY_COMPARE_WITH_TIMEOUT(
        rig_.announced(),
        QList<quint64>({task->readers()[0]->fileId().value, task->readers()[1]->fileId().value}),
        ctxtest::kWait);
}

using TaskMaker = std::function<FileTaskPtr(crv::base::Context*, const QString& bad)>;
using ListTaskMaker = std::function<FileTaskPtr(crv::base::Context*, const QStringList& paths)>;

// Many photos dropped at once go as documents, each from its file: none of
// them holds its decoded picture or its re-encoded bytes while it waits.
void TestUploadTasks::picturesSentAsDocumentsKeepOnlyThumbnails_data()
{
    // QtTest runs the data function before init(), so a row carries a function that builds its
    // task and not the task itself. The test body calls it once the context is ready for that row.
    QTest::addColumn<ListTaskMaker>("make");
    QTest::newRow("dropped files")
        << ListTaskMaker([](crv::base::Context* ctx, const QStringList& paths) {
               return FileTaskPtr(
                   new crv::FilesUploadTask(ctx, kFriendPeer, paths, crv::FilesUploadTask::Files));
           });
    QTest::newRow("documents") << ListTaskMaker(
        [](crv::base::Context* ctx, const QStringList& paths) {
            return FileTaskPtr(new crv::DocumentsUploadTask(ctx, kFriendPeer, paths, 2));
        });
}

void TestUploadTasks::picturesSentAsDocumentsKeepOnlyThumbnails()
{
    QFETCH(ListTaskMaker, make);
    QStringList paths;
    // Much larger than a thumbnail and of the same 4:3 shape: 2000 / 320 = 6.25 and 1500 / 6.25 =
    // 240, which gives the 320 by 240 expected below.
    for (int i = 0; i < 3; ++i)
        paths.append(writeImage(QStringLiteral("many%1.png").arg(i), 2000, 1500));
    const FileTaskPtr task = make(rig_.ctx(), paths);
    QVERIFY(run(task));
    QList<crv::FileReaderPtr> readers;
    // The two task types are told apart at run time. The static_cast in the other branch holds
    // just because the rows make these two types; a row with a third type needs a branch of its
    // own.
    if (auto* files = dynamic_cast<crv::FilesUploadTask*>(task.data()))
        readers = files->readers();
    else
        readers = static_cast<crv::DocumentsUploadTask*>(task.data())->readers();
    QCOMPARE(readers.size(), 3);
    QList<quint64> ids;
    for (const auto& reader : readers) {
        QCOMPARE(reader->type(), qint32(FileReader::Document));
        // The memory rule itself: after processing, neither the decoded picture nor a copy of the
        // file's bytes stays in the reader, while the small thumbnail does.
        QVERIFY(reader->image().isNull());
        QVERIFY(reader->data().isEmpty());
        QCOMPARE(reader->thumbnail().size(), QSize(320, 240));
        QVERIFY(!reader->thumbData().isEmpty());
        ids.append(reader->fileId().value);
    }
    // The upload announces each document and then its thumbnail.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.announced().size(), 6, ctxtest::kWait);
    const QList<quint64> announced = rig_.announced();
    // Three documents with a thumbnail each make six ids. The documents sit at positions 0, 2 and
    // 4, in the order of the paths.
    QCOMPARE((QList<quint64>{announced[0], announced[2], announced[4]}), ids);
    for (int i = 0; i < 3; ++i) {
        QFile file(paths[i]);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Without this check, a file that read as empty could match an upload that has not
        // arrived.
        QVERIFY(!bytes.isEmpty());
        // The upload must equal the file byte for byte, so a picture that was decoded and encoded
        // again would fail here.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.context.server().uploadedFile(ids[i]), bytes,
                                  ctxtest::kWait);
    }
}

void TestUploadTasks::tooLargeFileIsTold_data()
{
    // The maker lets the same rows and checks cover both task types, since both must treat a large
    // file alike.
    QTest::addColumn<ListTaskMaker>("make");
    QTest::addColumn<qint64>("size");
    // The server's limit; 0 keeps the default.
    QTest::addColumn<qint64>("limit");
    const ListTaskMaker files = [](auto* c, const QStringList& p) {
        return FileTaskPtr(new crv::FilesUploadTask(c, kFriendPeer, p, 0));
    };
    const ListTaskMaker documents = [](auto* c, const QStringList& p) {
        return FileTaskPtr(new crv::DocumentsUploadTask(c, kFriendPeer, p, 4));
    };
    // 2^31 is 2147483648 bytes, or 2 GiB. The cast comes before the shift because the value does
    // not fit a 32-bit int.
    const qint64 fieldEnd = qint64(1) << 31;
    // 3 GiB is 3221225472 bytes. Read as a signed 32-bit number it would be -1073741824, which no
    // "larger than" check would catch.
    QTest::newRow("files, over what a size field holds") << files << (qint64(3) << 30) << qint64(0);
    QTest::newRow("documents, over what a size field holds")
        << documents << (qint64(3) << 30) << qint64(0);
    // Size 0 tells the test to make the file exactly as long as the limit, so the limit itself
    // already counts as too large.
    QTest::newRow("files, at the limit") << files << qint64(0) << qint64(0);
    // 5 GiB cut to 32 bits leaves 1 GiB, which would pass as small. The row fails if the size is
    // narrowed before it is checked.
    QTest::newRow("files, over 4 GiB under a larger server limit")
        << files << (qint64(5) << 30) << (qint64(20) << 30);
    // The server would allow 3 GiB here, so it is the 2 GiB cap that must refuse the file.
    QTest::newRow("documents, over 2 GiB under a larger server limit")
        << documents << (qint64(3) << 30) << (qint64(20) << 30);
    // The first size past the largest signed 32-bit value, 2147483647. It must be refused although
    // the server allows 20 GiB.
    QTest::newRow("files, where a size field ends under a larger server limit")
        << files << fieldEnd << (qint64(20) << 30);
}

// A file too large to send is named as such, whatever its size, and the
// files beside it still go.
void TestUploadTasks::tooLargeFileIsTold()
{
    QFETCH(ListTaskMaker, make);
    QFETCH(qint64, size);
    QFETCH(qint64, limit);
    // The lambda copies the row's limit, so the new value given to the variable below does not
    // reach it. A limit of 0 leaves the configuration as it is.
    const RuntimeConfigScope scope([limit](crv::config::RuntimeConfig& config) {
        if (limit > 0)
            config.fileSizeLimit = limit;
    });
    // What a size field holds caps a larger limit of the server.
    limit = qMin(crv::config::runtimeConfig().fileSizeLimit, qint64(1) << 31);
    QFile large(rig_.dir->filePath(QStringLiteral("large.bin")));
    QVERIFY(large.open(QIODevice::WriteOnly));
    // Sets the length without writing data, so on a file system with sparse files even 5 GiB takes
    // next to no disk space or time.
    QVERIFY(large.resize(size > 0 ? size : limit));
    large.close();
    const QByteArray small = filesrig::randomBytes(2000);
    // The large file comes first, so the small one is sent just if the task carries on after a
    // refusal.
    const FileTaskPtr task = make(rig_.ctx(), {large.fileName(), write("small.bin", small)});
    QVERIFY(run(task));
    QCOMPARE(task->status(), FileTask::Processed);
    QVERIFY(facade_.errors.isEmpty());
    // One notice and no error box. The size in the text is the capped limit, so a server limit of
    // 20 GiB is still told as 2 GiB.
    QCOMPARE(facade_.infos,
             QStringList{
                 QStringLiteral("Couldn't upload a file, because it is too large (max size = %1)")
                     .arg(crv::base::formatFileSize(limit))});
    // The single id can be the small file's alone. Waiting for it first also ensures that index 0
    // exists in the next check.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.announced().size(), 1, ctxtest::kWait);
    QTRY_VERIFY_WITH_TIMEOUT(rig_.context.server().uploadedFile(rig_.announced()[0]) == small,
                             ctxtest::kWait);
}

void TestUploadTasks::tooLargePhotoIsTold_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("limit");
    // The same three kinds of size as for plain files: past 2^31, exactly at the limit, and past
    // 2^32.
    QTest::newRow("over what a size field holds") << (qint64(3) << 30) << qint64(0);
    QTest::newRow("at the limit") << qint64(0) << qint64(0);
    QTest::newRow("over 4 GiB under a larger server limit")
        << (qint64(5) << 30) << (qint64(20) << 30);
}

// A picture in photo mode too large to send is refused as too large, not as
// a file that could not be read.
void TestUploadTasks::tooLargePhotoIsTold()
{
    QFETCH(qint64, size);
    QFETCH(qint64, limit);
    const RuntimeConfigScope scope([limit](crv::config::RuntimeConfig& config) {
        if (limit > 0)
            config.fileSizeLimit = limit;
    });
    // The effective limit, used both for the file's length and for the expected text: with 20 GiB
    // from the server it is min(20 GiB, 2 GiB) = 2 GiB.
    limit = qMin(crv::config::runtimeConfig().fileSizeLimit, qint64(1) << 31);
    // Named like a picture but filled with zero bytes, so decoding it would fail. The expected
    // notice therefore requires the size to be judged before the content.
    QFile large(rig_.dir->filePath(QStringLiteral("large.jpg")));
    QVERIFY(large.open(QIODevice::WriteOnly));
    QVERIFY(large.resize(size > 0 ? size : limit));
    large.close();
    auto task = QSharedPointer<crv::FilesUploadTask>::create(
        rig_.ctx(), kFriendPeer, QStringList{large.fileName()}, crv::FilesUploadTask::Photo);
    QVERIFY(run(task));
    QCOMPARE(task->status(), FileTask::Processed);
    QCOMPARE(facade_.errors, QStringList());
    // The notice is the same as for files and documents.
    QCOMPARE(facade_.infos,
             QStringList{
                 QStringLiteral("Couldn't upload a file, because it is too large (max size = %1)")
                     .arg(crv::base::formatFileSize(limit))});
    QVERIFY(facade_.photoDialogs.isEmpty());
    QVERIFY(rig_.announced().isEmpty());
}

void TestUploadTasks::failures_data()
{
    QTest::addColumn<TaskMaker>("make");
    // The text expected in the error box. An empty one means that the task must succeed without
    // showing anything.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("lines");

    // A placeholder for the path of the missing file, which failures() fills in. The rows can then
    // spell out their log lines in full.
    const QString bad = QStringLiteral("%BAD%");
    // An empty list fails as a whole but logs nothing, because the lines are written per file and
    // there is none.
    QTest::newRow("files, empty list") << TaskMaker([](auto* c, const QString&) {
        return FileTaskPtr(new crv::FilesUploadTask(c, kFriendPeer, {}, 0));
    }) << "Failed to process files." << QStringList();
    QTest::newRow("files, all unreadable")
        << TaskMaker([](auto* c, const QString& b) {
               return FileTaskPtr(new crv::FilesUploadTask(c, kFriendPeer, {b}, 0));
           })
        << "Failed to process files."
        << QStringList{"ERROR filetasks FilesUploadTask::process() file failed => " + bad};
    QTest::newRow("documents, empty list") << TaskMaker([](auto* c, const QString&) {
        return FileTaskPtr(new crv::DocumentsUploadTask(c, kFriendPeer, {}, 4));
    }) << "Failed to process files." << QStringList();
    QTest::newRow("documents, unreadable")
        << TaskMaker([](auto* c, const QString& b) {
               return FileTaskPtr(new crv::DocumentsUploadTask(c, kFriendPeer, {b}, 4));
           })
        << "Failed to process files."
        << QStringList{"ERROR filetasks DocumentsUploadTask::process() file failed => " + bad};
    // Unlike the two kinds above, a gallery with no photos counts as done, so the expected text is
    // empty.
    QTest::newRow("gallery, empty list succeeds") << TaskMaker([](auto* c, const QString&) {
        return FileTaskPtr(new crv::BusinessGalleryPhotosUploadTask(c, {}));
    }) << QString() << QStringList();
    QTest::newRow("long text, empty")
        << TaskMaker([](auto* c, const QString&) {
               return FileTaskPtr(new crv::LongTextUploadTask(c, kFriendPeer, QString()));
           })
        << "Failed to process long text."
        << QStringList{"ERROR filetasks LongTextUploadTask::process() failed"};
    QTest::newRow("audio, no data")
        << TaskMaker([](auto* c, const QString&) {
               return FileTaskPtr(new crv::AudioUploadTask(c, kFriendPeer, QByteArray(), 1000));
           })
        << "Failed to process audio."
        << QStringList{"ERROR filetasks AudioUploadTask::process() failed"};
    // A null picture already fails when it is written to its file, while the unknown mode in the
    // next row fails later and logs a different line.
    QTest::newRow("picture, null")
        << TaskMaker([](auto* c, const QString&) {
               return FileTaskPtr(new crv::PixmapUploadTask(c, kFriendPeer, QPixmap(), 1));
           })
        << "Failed to process image."
        << QStringList{"ERROR filetasks PixmapUploadTask::process() save to file failed"};
    QTest::newRow("picture, unknown mode")
        << TaskMaker([](auto* c, const QString&) {
               return FileTaskPtr(new crv::PixmapUploadTask(c, kFriendPeer, picture(), 7));
           })
        << "Failed to process image."
        << QStringList{"ERROR filetasks PixmapUploadTask::process() failed"};
    // This kind shows its error box without a log line.
    QTest::newRow("call snapshot, null") << TaskMaker([](auto* c, const QString&) {
        return FileTaskPtr(
            new crv::CallSnapshotUploadTask(c, QPixmap(), crv::base::CallSnapshotParams()));
    }) << "Failed to process call snapshot."
                                         << QStringList();
    // The path given is that of the missing file. This row and the next expect the same log line,
    // under the name PhotoUploadTask, for two different task classes.
    QTest::newRow("peer photo, not a picture")
        << TaskMaker([](auto* c, const QString& b) {
               return FileTaskPtr(new crv::PeerPhotoUploadTask(c, kFriendPeer, b, 1));
           })
        << "Failed to process photo."
        << QStringList{"ERROR filetasks PhotoUploadTask::process() failed"};
    QTest::newRow("organisation photo, not a picture")
        << TaskMaker([](auto* c, const QString& b) {
               return FileTaskPtr(new crv::OrganizationPhotoUploadTask(c, b));
           })
        << "Failed to process photo."
        << QStringList{"ERROR filetasks PhotoUploadTask::process() failed"};
}

// Each kind's failure text, shown once with no dialog name, after its lines.
void TestUploadTasks::failures()
{
    QFETCH(TaskMaker, make);
    QFETCH(QString, shown);
    QFETCH(QStringList, lines);
    const QString bad = missing();
    // Changes the list in place; lines without the placeholder stay as they are.
    lines.replaceInStrings(QStringLiteral("%BAD%"), bad);
    LogRecorder log;
    FileTaskPtr task = make(rig_.ctx(), bad);
    QVERIFY(run(task));
    // The expected status follows from the text: no text means Processed, any text means Failed.
    QCOMPARE(task->status(), shown.isEmpty() ? FileTask::Processed : FileTask::Failed);
    QCOMPARE(facade_.errors, shown.isEmpty() ? QStringList() : QStringList{shown});
    if (!shown.isEmpty())
        QCOMPARE(facade_.errorNames, QStringList{QString()});
    // The whole list is compared, so a row with no expected lines also fails if something is
    // logged.
    QCOMPARE(filetaskLines(log), lines);
    QVERIFY(facade_.photoDialogs.isEmpty());
    QTest::qWait(100);
    QVERIFY(rig_.announced().isEmpty());
}

void TestUploadTasks::galleryFailureUploadsNothing()
{
    // The bad file stands between two good ones, so the test covers both a photo read before the
    // failure and one that comes after it.
    const QStringList paths{writeImage("g1.png"), write("g2.png", "not a picture"),
                            writeImage("g3.png")};
    LogRecorder log;
    auto task = QSharedPointer<crv::BusinessGalleryPhotosUploadTask>::create(rig_.ctx(), paths);
    QVERIFY(run(task));
    // A gallery goes in full or not at all, whereas FilesUploadTask skips a bad file and sends the
    // rest.
    QCOMPARE(task->status(), FileTask::Failed);
    QCOMPARE(facade_.errors, QStringList{"Failed to process photos."});
    QCOMPARE(
        filetaskLines(log),
        QStringList{"ERROR filetasks BusinessGalleryPhotosUploadTask::process() file failed => " +
                    paths[1]});
    QTest::qWait(300);
    QVERIFY(rig_.announced().isEmpty());
}

void TestUploadTasks::galleryUploadsEveryPhoto()
{
    const QStringList paths{writeImage("h1.png"), writeImage("h2.png")};
    auto task = QSharedPointer<crv::BusinessGalleryPhotosUploadTask>::create(rig_.ctx(), paths);
    QVERIFY(run(task));
    QCOMPARE(task->status(), FileTask::Processed);
    QCOMPARE(task->readers().size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.announced().size(), 2, ctxtest::kWait);
    // value(0) gives 0 for an empty list where an index would assert, so a missing id fails as a
    // plain comparison.
    QCOMPARE(rig_.announced().value(0), task->readers()[0]->fileId().value);
    QVERIFY(facade_.errors.isEmpty());
}

void TestUploadTasks::screenshotNamedByServerTime()
{
    // Built from UTC fields, so that with the zone set in initTestCase() the name must show
    // exactly 14-07-09.
    const qint32 at =
        qint32(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC).toSecsSinceEpoch());
    // The clock counts whole seconds: a run that crosses into the next one
    // is tried again.
    QSharedPointer<crv::PixmapUploadTask> task;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const qint64 before = crv::appClock()->localTime();
        crv::appClock()->setServerTime(at);
        task = QSharedPointer<crv::PixmapUploadTask>::create(rig_.ctx(), kFriendPeer, picture(),
                                                             crv::PixmapUploadTask::ScreenshotMode);
        QVERIFY(run(task));
        // The same local second before and after means that the server time was still the chosen
        // one when the name was made.
        if (crv::appClock()->localTime() == before)
            break;
        // The discarded run has recorded a dialog as well. Without clearing it, the count of one
        // below would fail after a retry.
        facade_.clear();
    }
    QCOMPARE(task->status(), FileTask::Processed);
    const QFileInfo file(task->reader()->filePath());
    // The date is that of the server clock set above, not of the machine running the test.
    QCOMPARE(file.fileName(), QStringLiteral("screenshot_2024-03-05_14-07-09.png"));
    QVERIFY(file.exists());
    // In a folder of its own inside "tmp".
    QCOMPARE(QFileInfo(file.absolutePath()).absolutePath(),
             QFileInfo(tmpFolder()).absoluteFilePath());
    QCOMPARE(facade_.photoDialogs.size(), 1);
    QCOMPARE(facade_.photoDialogs[0].purpose, 0);
    QCOMPARE(facade_.photoDialogs[0].peerId, kFriendPeer.id);
    // In this mode the picture is offered as a Photo in a dialog, while
    // callSnapshotGoesAsDocument() expects a Document.
    QCOMPARE(facade_.photoDialogs[0].reader->type(), qint32(FileReader::Photo));
}

// Two pictures named alike keep two files: a photo sent uncompressed is
// uploaded from its path later.
void TestUploadTasks::screenshotsOfOneSecondKeepTheirFiles()
{
    QSharedPointer<crv::PixmapUploadTask> one;
    QSharedPointer<crv::PixmapUploadTask> two;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const qint64 before = crv::appClock()->localTime();
        // The same moment as in the test before, 2024-03-05 14:07:09 UTC. Both tasks are made
        // within it, so their names must collide.
        crv::appClock()->setServerTime(1709647629);
        one = QSharedPointer<crv::PixmapUploadTask>::create(rig_.ctx(), kFriendPeer,
                                                            picture(40, 30), 1);
        two = QSharedPointer<crv::PixmapUploadTask>::create(rig_.ctx(), kFriendPeer,
                                                            picture(50, 20), 1);
        // Queued without waiting. The probe that run() adds comes after both tasks, so one wait
        // covers the two.
        FileTasksManager::instance()->addTask(one);
        QVERIFY(run(two));
        if (crv::appClock()->localTime() == before)
            break;
    }
    const QString first = one->reader()->filePath();
    const QString second = two->reader()->filePath();
    // The names are equal and the paths differ, so the files are kept apart by their folders.
    QCOMPARE(QFileInfo(first).fileName(), QFileInfo(second).fileName());
    QVERIFY(first != second);
    // The sizes differ on purpose: had the second picture overwritten the first, both files would
    // read as 50 by 20.
    QCOMPARE(QImage(first).size(), QSize(40, 30));
    QCOMPARE(QImage(second).size(), QSize(50, 20));
}

void TestUploadTasks::pictureCutShortByFullDiskFails_data()
{
    QTest::addColumn<qint32>("mode");
    QTest::addColumn<QByteArray>("format");
    // The format is the one the task is taken to write in that mode. The test encodes the picture
    // with it to learn how long the file will be.
    QTest::newRow("photo") << qint32(crv::PixmapUploadTask::PhotoMode) << QByteArray("JPG");
    QTest::newRow("screenshot") << qint32(crv::PixmapUploadTask::ScreenshotMode)
                                << QByteArray("PNG");
}

// A picture whose file the disk cannot hold in full is never offered for
// sending, and no cut file is left behind.
void TestUploadTasks::pictureCutShortByFullDiskFails()
{
    QFETCH(qint32, mode);
    QFETCH(QByteArray, format);
    // Noise: a file of a few KiB, small enough to stay in the write buffer
    // until the file is closed.
    QImage image(48, 48, QImage::Format_RGB32);
    // A fixed seed gives the same noise, and so the same encoded length, on each run. Noise
    // compresses badly, which keeps 48 by 48 pixels at a few KiB.
    QRandomGenerator noise(7);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, noise.generate());
    }
    const QPixmap pixmap = QPixmap::fromImage(image);
    // Encoded in memory first, because the limit below has to be shorter than the file the task
    // will write.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(pixmap.toImage().save(&buffer, format.constData()));
    // Guards the set-up: a very short encoding would leave too little to cut. The length is
    // printed if the check fails.
    QVERIFY2(encoded.size() > 2000, QByteArray::number(encoded.size()).constData());

    // Files of earlier tests go first.
    QDir(tmpFolder()).removeRecursively();
    LogRecorder log;
    auto task =
        QSharedPointer<crv::PixmapUploadTask>::create(rig_.ctx(), kFriendPeer, pixmap, mode);
    {
        // Half the encoded length: a picture of 6000 bytes, for example, would meet a limit of
        // 3000 and could not be written in full. The inner block ends the limit before the checks,
        // so it covers nothing but the run.
        const testsupport::FileSizeLimit full(rlim_t(encoded.size() / 2));
        QVERIFY(full.isSet());
        QVERIFY(run(task));
    }
    QCOMPARE(task->status(), FileTask::Failed);
    QCOMPARE(facade_.errors, QStringList{"Failed to process image."});
    QVERIFY(facade_.photoDialogs.isEmpty());
    // The same line as for a null picture: a write that fails at closing must be noticed as a
    // failed save.
    QCOMPARE(filetaskLines(log),
             QStringList{"ERROR filetasks PixmapUploadTask::process() save to file failed"});
    // Subfolders are searched because each picture gets a folder of its own, and hidden files
    // because a leftover may have a dot name. Empty folders do not count.
    QDirIterator files(tmpFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QVERIFY2(!files.hasNext(), qPrintable(files.next()));
}

void TestUploadTasks::photoDialogs_data()
{
    QTest::addColumn<TaskMaker>("make");
    QTest::addColumn<int>("purpose");
    QTest::addColumn<PeerId>("peer");
    QTest::addColumn<QString>("namePattern");

    // Matches names such as Photo-20240305_140709.jpg. The anchors keep a longer name from
    // passing.
    const QString stamp = QStringLiteral("^Photo-\\d{8}_\\d{6}\\.jpg$");
    // A pasted picture follows another pattern, with a small first letter and dashes, such as
    // photo_2024-03-05_14-07-09.jpg.
    QTest::newRow("pasted picture")
        << TaskMaker([](auto* c, const QString&) {
               return FileTaskPtr(new crv::PixmapUploadTask(c, kFriendPeer, picture(), 0));
           })
        << 0 << kFriendPeer
        << QStringLiteral("^photo_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.jpg$");
    QTest::newRow("peer photo from a picture") << TaskMaker([](auto* c, const QString&) {
        return FileTaskPtr(new crv::PeerPhotoUploadTask(c, kFriendPeer, picture(), 1));
    }) << 1 << kFriendPeer << stamp;
    // Made from a file on disk, so the dialog must show that file under its own name and not a
    // copy with a time stamp.
    QTest::newRow("business photo from a file") << TaskMaker([](auto* c, const QString& file) {
        return FileTaskPtr(new crv::PeerPhotoUploadTask(c, kFriendPeer, file, 2));
    }) << 2 << kFriendPeer << QStringLiteral("^given\\.png$");
    // This task is given no peer, so the dialog must carry the empty one.
    QTest::newRow("organisation photo") << TaskMaker([](auto* c, const QString&) {
        return FileTaskPtr(new crv::OrganizationPhotoUploadTask(c, picture()));
    }) << 3 << PeerId{PeerId::None, 0} << stamp;
}

void TestUploadTasks::photoDialogs()
{
    QFETCH(TaskMaker, make);
    QFETCH(int, purpose);
    QFETCH(PeerId, peer);
    QFETCH(QString, namePattern);
    // The picture is written for every row, though just the row that works from a file uses the
    // path.
    FileTaskPtr task = make(rig_.ctx(), writeImage(QStringLiteral("given.png")));
    QVERIFY(run(task));
    QCOMPARE(task->status(), FileTask::Processed);
    QCOMPARE(facade_.photoDialogs.size(), 1);
    const taskrig::PhotoDialog dialog = facade_.photoDialogs[0];
    QCOMPARE(dialog.purpose, purpose);
    QCOMPARE(dialog.peerType, peer.type);
    QCOMPARE(dialog.peerId, peer.id);
    QCOMPARE(dialog.reader->type(), qint32(FileReader::Photo));
    const QString name = QFileInfo(dialog.reader->filePath()).fileName();
    // The pattern cannot show which name was made, so the name is printed on failure.
    QVERIFY2(QRegularExpression(namePattern).match(name).hasMatch(), qPrintable(name));
    QVERIFY(facade_.errors.isEmpty());
}

void TestUploadTasks::callSnapshotGoesAsDocument()
{
    // The peer reaches this task through the parameters and not as an argument of its own.
    crv::base::CallSnapshotParams params;
    params.peerId = PeerId{PeerId::Chat, 9};
    params.callId = 77;
    auto task = QSharedPointer<crv::CallSnapshotUploadTask>::create(rig_.ctx(), picture(), params);
    QVERIFY(run(task));
    QCOMPARE(task->status(), FileTask::Processed);
    QCOMPARE(task->reader()->type(), qint32(FileReader::Document));
    QVERIFY(QFileInfo(task->reader()->filePath()).fileName().startsWith("call-snapshot_"));
    QVERIFY(task->reader()->filePath().endsWith(".png"));
    // The list may still be empty on the first tries. value(0) then gives 0, and the wait goes on
    // until the id arrives.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.announced().value(0), task->reader()->fileId().value,
                              ctxtest::kWait);
}

void TestUploadTasks::voiceMessageIsSent()
{
    // Random bytes stand in for a recording, so the test covers the handling and sending of the
    // data and not its sound format.
    auto task = QSharedPointer<crv::AudioUploadTask>::create(rig_.ctx(), kFriendPeer,
                                                             filesrig::randomBytes(4000), 3000);
    QVERIFY(run(task));
    QCOMPARE(task->status(), FileTask::Processed);
    QCOMPARE(task->reader()->type(), qint32(FileReader::Voice));
    // The upload is compared with what the reader holds, which is what the task passed on for
    // sending.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.context.server().uploadedFile(task->reader()->fileId().value),
                              task->reader()->data(), ctxtest::kWait);
}

// Pictures need a GUI application object, which this macro creates before it runs the tests. The
// class is declared in a source file, so its moc output has to be included after it.
QTEST_MAIN(TestUploadTasks)
#include "tst_uploadtasks.moc"
