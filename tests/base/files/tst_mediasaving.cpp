// Photos and documents saved to a file the user picks (the save dialog
// driven from a timer), and photos opened with the desktop's viewer (caught
// by a URL handler), on loopback.

#include "filesrig.h"
#include "tests/support/filesizelimit.h"

#include "app/appservicesimpl.h"
#include "app/platform/system.h"

#include "base/model/documentmedia.h"
#include "base/model/photo.h"
#include "config/globalconfig.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/photos.h"

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <functional>

using crv::AbstractPhoto;
using crv::PhotoLocal;
using crv::PhotoRemote;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace {

// Upper bound in milliseconds for the QTRY macros. They poll and go on as soon as the condition
// holds, so a large value costs time only when a test fails.
constexpr int kWait = 20000;
// Given both to the loopback server with each file and to the photo or document that refers to it,
// so the two sides agree. The top bit is clear, so the casts to qint64 keep the value.
constexpr quint64 kAccessHash = 0x1122334455667788ull;

// Encodes a plain red 24x16 image in memory. The format matters to the callers: the open tests
// expect a .png or .jpg file name to follow from these bytes. The photos built from it state the
// same 24 and 16.
QByteArray picture(const char* format)
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A file that can't be opened reads as "<missing>", which keeps it apart from an empty one and
// lets a QTRY macro poll a path before the file exists there.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Stands in for the desktop's viewer. QDesktopServices calls the handler by method name, so it has
// to be a QObject with an invokable slot.
class UrlCatcher : public QObject {
    Q_OBJECT

public slots:
    void open(const QUrl& url) { urls.append(url); }

public:
    QList<QUrl> urls;
};

}  // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each data row; a slot
// ending in _data supplies the rows for its namesake. The rig, the services and the URL handler
// are set up once and shared by all tests, so per-test state has to be reset in init().
class TestMediaSaving : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void savePhotoSuggestion_data();
    void savePhotoSuggestion();
    void saveLoadedPhotoWritesItsBytes();
    void saveUnloadedPhotoDownloadsIntoTheFile();
    void saveWhilePhotoLoadsWritesTheFile();
    void cancelledSaveWritesNothing();
    void fullDiskKeepsTheSavedPhoto_data();
    void fullDiskKeepsTheSavedPhoto();
    void openLoadedPhoto();
    void openNonImageFails();
    void openOnFullDiskFails();
    void openWhileDownloading();
    void saveDocumentOntoItsCachedFile();
    void saveDocumentReplacesAnotherFile();
    void saveUncachedDocumentDownloads();
    void savedDocumentIsNeverExecutable_data();
    void savedDocumentIsNeverExecutable();
    void failedCopyKeepsTheTarget();
    void fullDiskKeepsTheTarget();

private:
    // On the next save dialog: notes the proposed name, then saves as
    // `name` in the sandbox (or cancels for an empty name).
    void onSaveDialog(const QString& name);
    QString tmpFolder() const;
    crv::base::RVDocumentMedia* document(quint64 id, qint32 size);

    filesrig::FilesRig rig_;
    // The application's real file dialogs.
    crv::RVAppServices services_;
    // Collects the file URLs the application asks the desktop to open; emptied before each test so
    // that sizes can be compared with exact numbers.
    UrlCatcher catcher_;
    // What the last save dialog showed before the timer changed anything in it: name, folder and
    // name filters.
    QString proposed_;
    QString proposedFolder_;
    QStringList filters_;
    // Incremented before use, so the first id is 0x7101 and no two tests or rows share one. A
    // cached location or served file from an earlier test therefore can't be taken for the current
    // one.
    quint64 nextFile_ = 0x7100;
    // Set from the result of saving the screenshot, so a failed attempt is repeated at the next
    // dialog and a successful one is not.
    bool shotSaved_ = false;
};

void TestMediaSaving::initTestCase()
{
    crv::AppServices::registerImplementation(&services_);
    QString reason;
    if (!rig_.start(&reason))
        QFAIL(qPrintable(reason));
    // From here on file URLs reach catcher_.open() and no viewer is started. The slot is looked up
    // by this string, so renaming it breaks the link without a compile error.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher_, "open");
}

// The handler is removed while catcher_ still exists, so QDesktopServices is not left pointing at
// a destroyed object.
void TestMediaSaving::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    rig_.finish();
}

void TestMediaSaving::init()
{
    rig_.begin();
    catcher_.urls.clear();
    proposed_.clear();
    filters_.clear();
    // Opened photos are written here, and some tests expect the folder to hold no files
    // afterwards. Removing the folder itself also means that opening a photo has to create it
    // again.
    QDir(tmpFolder()).removeRecursively();
}

void TestMediaSaving::cleanup()
{
    rig_.end();
}

QString TestMediaSaving::tmpFolder() const
{
    return crv::config::storageRootPath() + QStringLiteral("/tmp");
}

// Call this before savePhoto(), not after. The tests read proposed_ as soon as savePhoto()
// returns, so the dialog must be answered while that call is still running, by a timer that fires
// in the dialog's own event loop.
void TestMediaSaving::onSaveDialog(const QString& name)
{
    auto* timer = new QTimer(this);
    timer->setInterval(20);
    connect(timer, &QTimer::timeout, this, [this, timer, name] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // No dialog yet, or one still hidden: the timer keeps running and looks again 20 ms later.
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the dialog is touched, so no later tick can handle it twice. The timer is
        // the sender of the running lambda, hence deleteLater() and not a direct delete.
        timer->stop();
        timer->deleteLater();
        // Found by the object name of the line edit in Qt's own widget dialog; a native dialog
        // would have no such child.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        proposed_ = edit ? edit->text() : QString();
        // Read before setDirectory() below, which would otherwise replace the proposed folder with
        // the sandbox.
        proposedFolder_ = dialog->directory().absolutePath();
        filters_ = dialog->nameFilters();
        if (!shotSaved_) {
            const QString dir = qEnvironmentVariable(
                "BRIVOLA_TEST_ARTIFACTS", QStringLiteral(BRIVOLA_TEST_ARTIFACTS_DEFAULT));
            QDir().mkpath(dir);
            shotSaved_ = dialog->grab().save(dir + QStringLiteral("/files_save_photo.png"));
        }
        if (name.isEmpty()) {
            dialog->reject();
            return;
        }
        // The user's own answer to "replace?" is not what is tested.
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        // The bare file name typed next is resolved against this folder, which keeps the saved
        // file inside the sandbox.
        dialog->setDirectory(rig_.dir->path());
        edit->setText(name);
        // QFileDialog declares accept() protected, while it is public in QDialog. The cast gets
        // past the access check, and the virtual call still runs QFileDialog's version.
        static_cast<QDialog*>(dialog)->accept();
    });
    timer->start();
}

// Adds a document record to the model and returns its media object, or null if the model yields
// another type. The size has to match the served bytes when the document is downloaded; tests that
// copy a cached file compare contents and pass a nominal size.
crv::base::RVDocumentMedia* TestMediaSaving::document(quint64 id, qint32 size)
{
    auto record = tl::TL_document(TLlong(id), TLlong(kAccessHash), TLint(1700),
                                  TLstring(QStringLiteral("application/pdf")), TLint(size),
                                  QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("s")),
                                  TLint(7), {}, QSharedPointer<tl::TL_documentTypeFile>::create());
    return dynamic_cast<crv::base::RVDocumentMedia*>(rig_.model()->addDocument(record));
}

// Each row maps a requested name to the whole name the dialog should propose. The last suffix
// gives way to .jpg, so "report.final.png" becomes "report.final.jpg". A leading dot starts no
// suffix and a trailing dot has nothing after it, so ".hidden" and "name." are kept whole and
// extended, the latter to "name..jpg". With no file name left, a time stamp is used.
void TestMediaSaving::savePhotoSuggestion_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("two dots") << "report.final.png"
                              << "^report\\.final\\.jpg$";
    QTest::newRow("leading dot") << ".hidden"
                                 << "^\\.hidden\\.jpg$";
    QTest::newRow("trailing dot") << "name."
                                  << "^name\\.\\.jpg$";
    QTest::newRow("empty") << ""
                           << "^photo_\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}\\.jpg$";
    // A caption's folders are dropped, up or absolute.
    QTest::newRow("folder up") << "../report.png"
                               << "^report\\.jpg$";
    QTest::newRow("absolute") << "/tmp/shots/day.png"
                              << "^day\\.jpg$";
    QTest::newRow("folder only") << "shots/"
                                 << "^photo_\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}\\.jpg$";
}

// Cancels the dialog, since the proposal is all that matters here. The photo holds PNG bytes, yet
// both the proposed name and the filter say .jpg: neither depends on the format.
void TestMediaSaving::savePhotoSuggestion()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    auto photo = QSharedPointer<PhotoLocal>::create(7, picture("PNG"), 24, 16);
    onSaveDialog(QString());
    rig_.ctx()->savePhoto(photo, name);
    // match() also accepts a hit inside a longer string; the ^ and $ in the patterns make it cover
    // the whole name, so a leftover folder would fail.
    QVERIFY2(QRegularExpression(pattern).match(proposed_).hasMatch(), qPrintable(proposed_));
    QCOMPARE(filters_, QStringList{"Photo (*.jpg)"});
    // In the save folder, whatever folders the name holds.
    const QString last = crv::config::lastSaveFolder();
    // The remembered folder counts only while it still exists; if it is unset or gone, the
    // download folder is expected.
    const QString folder =
        !last.isEmpty() && QFileInfo(last).isDir() ? last : crv::system::downloadFolder();
    QCOMPARE(proposedFolder_, QDir(folder).absolutePath());
}

void TestMediaSaving::saveLoadedPhotoWritesItsBytes()
{
    // The bytes are written as they are, whatever their format.
    const QByteArray bytes = picture("PNG");
    auto photo = QSharedPointer<PhotoLocal>::create(7, bytes, 24, 16);
    // The old file is longer than the picture, whose raw pixels come to just 24 x 16 x 3 = 1152
    // bytes. If saving did not cut the file down, a tail of 'o' bytes would remain and the
    // comparison would fail.
    rig_.writeFile(QStringLiteral("saved.jpg"), QByteArray(5000, 'o'));
    onSaveDialog(QStringLiteral("saved.jpg"));
    rig_.ctx()->savePhoto(photo, QStringLiteral("x.png"));
    // Compared without waiting: for a photo already in memory the file must be complete when
    // savePhoto() returns.
    QCOMPARE(readAll(rig_.dir->filePath(QStringLiteral("saved.jpg"))), bytes);
}

// The photo knows its location and size but has no bytes, so saving it has to start the download
// and write the file at its end.
void TestMediaSaving::saveUnloadedPhotoDownloadsIntoTheFile()
{
    const quint64 fileId = ++nextFile_;
    const QByteArray bytes = picture("JPG");
    rig_.context.server().addFile(fileId, kAccessHash, bytes);
    auto photo = QSharedPointer<PhotoRemote>::create(
        crv::PhotoLocation{7, qint64(fileId), qint64(kAccessHash)}, 24, 16, qint32(bytes.size()));
    const QString path = rig_.dir->filePath(QStringLiteral("remote.jpg"));
    onSaveDialog(QStringLiteral("remote.jpg"));
    rig_.ctx()->savePhoto(photo, QStringLiteral("remote"));
    // Choosing the file creates nothing by itself: until the bytes arrive, no empty placeholder
    // stands at the path.
    QVERIFY(!QFile::exists(path));
    QTRY_COMPARE_WITH_TIMEOUT(readAll(path), bytes, kWait);
}

// A save asked for while the photo downloads for the screen (a preview
// opened on it) is written when that download completes; the photo shows.
void TestMediaSaving::saveWhilePhotoLoadsWritesTheFile()
{
    const quint64 fileId = ++nextFile_;
    const QByteArray bytes = picture("JPG");
    rig_.context.server().addFile(fileId, kAccessHash, bytes);
    // Slows the server down so that the download outlasts the dialog; the second isLoading() check
    // depends on it.
    rig_.context.server().setFilePace(1, 300);
    // Runs on every way out, including the early return of a failed QVERIFY, so later tests get
    // the normal pace back.
    const auto unpace = qScopeGuard([this] { rig_.context.server().setFilePace(0, 0); });
    auto photo = QSharedPointer<PhotoRemote>::create(
        crv::PhotoLocation{7, qint64(fileId), qint64(kAccessHash)}, 24, 16, qint32(bytes.size()));
    QVERIFY(!photo->load(false, QString()));
    QVERIFY(photo->isLoading());
    const QString path = rig_.dir->filePath(QStringLiteral("shown.jpg"));
    onSaveDialog(QStringLiteral("shown.jpg"));
    rig_.ctx()->savePhoto(photo, QStringLiteral("shown"));
    // Proves that the save was requested in the middle of the download; had it finished already,
    // the test would cover the plain in-memory save instead.
    QVERIFY(photo->isLoading());
    QTRY_VERIFY_WITH_TIMEOUT(photo->isLoaded(), kWait);
    // Not polled: the file must already be written by the time the photo reports itself loaded.
    QCOMPARE(readAll(path), bytes);
    QCOMPARE(photo->data(), bytes);
}

void TestMediaSaving::cancelledSaveWritesNothing()
{
    auto photo = QSharedPointer<PhotoLocal>::create(7, picture("PNG"), 24, 16);
    // Files are counted, not looked up by name, so one written under any visible name in the
    // sandbox would show.
    const int before = int(QDir(rig_.dir->path()).entryList(QDir::Files).size());
    onSaveDialog(QString());
    rig_.ctx()->savePhoto(photo, QStringLiteral("never.png"));
    QCOMPARE(int(QDir(rig_.dir->path()).entryList(QDir::Files).size()), before);
}

// A full disk, as a file size limit: a photo saved over a file, from memory
// or from its download, leaves that file as it was and nothing beside it.
void TestMediaSaving::fullDiskKeepsTheSavedPhoto_data()
{
    QTest::addColumn<bool>("loaded");
    QTest::newRow("loaded") << true;
    QTest::newRow("downloaded") << false;
}

void TestMediaSaving::fullDiskKeepsTheSavedPhoto()
{
    QFETCH(bool, loaded);
    // Far above the 4096-byte limit set below, so the write can't complete. The bytes are no
    // image, which does not matter to a save that writes them unchanged.
    const QByteArray bytes = filesrig::randomBytes(20000);
    const quint64 fileId = ++nextFile_;
    QSharedPointer<AbstractPhoto> photo;
    if (loaded) {
        photo = QSharedPointer<PhotoLocal>::create(7, bytes, 24, 16);
    } else {
        rig_.context.server().addFile(fileId, kAccessHash, bytes);
        photo = QSharedPointer<PhotoRemote>::create(
            crv::PhotoLocation{7, qint64(fileId), qint64(kAccessHash)}, 24, 16,
            qint32(bytes.size()));
    }
    const QString target = rig_.writeFile(QStringLiteral("full.jpg"), "old photo");
    // Hidden files are listed too, so a temporary file with a leading dot left beside the target
    // is noticed.
    const QStringList before = QDir(rig_.dir->path()).entryList(QDir::Files | QDir::Hidden);
    {
        const testsupport::FileSizeLimit full(4096);
        QVERIFY(full.isSet());
        onSaveDialog(QStringLiteral("full.jpg"));
        rig_.ctx()->savePhoto(photo, QStringLiteral("full"));
        // Waits inside the block, because the downloaded photo is written when its bytes arrive
        // and the limit must still hold then. The loaded photo passes at once.
        QTRY_VERIFY_WITH_TIMEOUT(photo->isLoaded(), kWait);
    }
    QCOMPARE(readAll(target), QByteArray("old photo"));
    QCOMPARE(QDir(rig_.dir->path()).entryList(QDir::Files | QDir::Hidden), before);
}

void TestMediaSaving::openLoadedPhoto()
{
    const QByteArray bytes = picture("PNG");
    auto photo = QSharedPointer<PhotoLocal>::create(7, bytes, 24, 16);
    rig_.ctx()->openPhoto(photo);
    QCOMPARE(catcher_.urls.size(), 1);
    const QString path = catcher_.urls.first().toLocalFile();
    QCOMPARE(QFileInfo(path).absolutePath(), tmpFolder());
    // The extension comes from the bytes: PhotoLocal is given no name here, and PNG data yields
    // .png. The rest is a date and time stamp.
    QVERIFY2(QRegularExpression(QStringLiteral("^photo-\\d{8}_\\d{6}\\.png$"))
                 .match(QFileInfo(path).fileName())
                 .hasMatch(),
             qPrintable(path));
    QCOMPARE(readAll(path), bytes);
    QVERIFY(rig_.context.facade.shown.isEmpty());
}

// Bytes that are not an image are refused before anything reaches the temporary folder: the user
// gets a message, and neither a file nor a URL results.
void TestMediaSaving::openNonImageFails()
{
    auto photo = QSharedPointer<PhotoLocal>::create(7, QByteArray("just some text"), 24, 16);
    rig_.ctx()->openPhoto(photo);
    QCOMPARE(rig_.shownTexts(), QStringList{"showInfo:Failed to open photo."});
    QVERIFY(catcher_.urls.isEmpty());
    QVERIFY(QDir(tmpFolder()).entryList(QDir::Files).isEmpty());
}

// A photo that cannot be written whole is not handed to the viewer.
void TestMediaSaving::openOnFullDiskFails()
{
    // A real PNG at the front keeps the data recognizable as an image, and the random tail pushes
    // it past 4096 bytes. The failure thus comes from the write and not from the format check
    // tested above.
    auto photo = QSharedPointer<PhotoLocal>::create(
        7, picture("PNG") + filesrig::randomBytes(20000), 24, 16);
    {
        const testsupport::FileSizeLimit full(4096);
        QVERIFY(full.isSet());
        rig_.ctx()->openPhoto(photo);
    }
    QCOMPARE(rig_.shownTexts(), QStringList{"showInfo:Failed to open photo."});
    QVERIFY(catcher_.urls.isEmpty());
    QVERIFY(QDir(tmpFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// One call has two effects: it reports at once that the photo isn't there yet, and the viewer is
// opened later, when the download completes, without a second call.
void TestMediaSaving::openWhileDownloading()
{
    const quint64 fileId = ++nextFile_;
    const QByteArray bytes = picture("JPG");
    rig_.context.server().addFile(fileId, kAccessHash, bytes);
    auto photo = QSharedPointer<PhotoRemote>::create(
        crv::PhotoLocation{7, qint64(fileId), qint64(kAccessHash)}, 24, 16, qint32(bytes.size()));
    rig_.ctx()->openPhoto(photo);
    QCOMPARE(rig_.shownTexts(), QStringList{"showInfo:Failed to load photo."});
    QVERIFY(catcher_.urls.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(catcher_.urls.size(), 1, kWait);
    const QString path = catcher_.urls.first().toLocalFile();
    QVERIFY(path.endsWith(QLatin1String(".jpg")));
    QCOMPARE(readAll(path), bytes);
    // Still the one message from the first attempt; the delayed opening adds none.
    QCOMPARE(rig_.context.facade.shown.size(), qsizetype(1));
}

void TestMediaSaving::saveDocumentOntoItsCachedFile()
{
    crv::base::RVDocumentMedia* media = document(++nextFile_, 10);
    QVERIFY(media);
    const QString cached = rig_.writeFile(QStringLiteral("cached.pdf"), "cached pdf");
    rig_.ctx()->dataCache()->setLocation(quint64(media->id()), cached);
    // The same file under another spelling of its path.
    const QString spelled = rig_.dir->path() + QStringLiteral("/./cached.pdf");
    rig_.ctx()->saveDocument(media, spelled);
    QCOMPARE(rig_.shownTexts(), QStringList{"showInfo:File already exists."});
    // Copying a file onto itself could truncate the source before it is read, so the contents are
    // checked as well as the message.
    QCOMPARE(readAll(cached), QByteArray("cached pdf"));
}

void TestMediaSaving::saveDocumentReplacesAnotherFile()
{
    crv::base::RVDocumentMedia* media = document(++nextFile_, 10);
    const QString cached = rig_.writeFile(QStringLiteral("c2.pdf"), "new contents");
    rig_.ctx()->dataCache()->setLocation(quint64(media->id()), cached);
    // 20 bytes against the 12 of "new contents": an overwrite that did not shorten the file would
    // leave the last 8 behind.
    const QString target = rig_.writeFile(QStringLiteral("target.pdf"), "old contents, longer");
    rig_.ctx()->saveDocument(media, target);
    QTRY_COMPARE_WITH_TIMEOUT(readAll(target), QByteArray("new contents"), kWait);
    QCOMPARE(readAll(cached), QByteArray("new contents"));
    QVERIFY(rig_.context.facade.shown.isEmpty());
    // An empty target does nothing.
    rig_.ctx()->saveDocument(media, QString());
    QVERIFY(rig_.context.facade.shown.isEmpty());
}

// With no cached location, the document is downloaded straight to the chosen path, and that path
// then becomes its cached location.
void TestMediaSaving::saveUncachedDocumentDownloads()
{
    const quint64 fileId = ++nextFile_;
    const QByteArray bytes = filesrig::randomBytes(70000);
    rig_.context.server().addFile(fileId, kAccessHash, bytes);
    crv::base::RVDocumentMedia* media = document(fileId, qint32(bytes.size()));
    const QString target = rig_.dir->filePath(QStringLiteral("downloaded.pdf"));
    rig_.ctx()->saveDocument(media, target);
    QVERIFY(media->isDownloading());
    QTRY_VERIFY_WITH_TIMEOUT(!media->isDownloading(), kWait);
    QCOMPARE(readAll(target), bytes);
    QCOMPARE(rig_.ctx()->dataCache()->location(fileId), target);
}

// "cached" selects the copy or the download path; "existing" puts an executable file at the target
// first. In the first row the execute bits could come from the source, in the last from the
// replaced file, in the middle one from either.
void TestMediaSaving::savedDocumentIsNeverExecutable_data()
{
    QTest::addColumn<bool>("cached");
    QTest::addColumn<bool>("existing");
    QTest::newRow("copied from an executable file") << true << false;
    QTest::newRow("copied over an executable file") << true << true;
    QTest::newRow("downloaded over an executable file") << false << true;
}

// However the source or a replaced file was marked, a saved document carries
// no execute permission.
void TestMediaSaving::savedDocumentIsNeverExecutable()
{
    QFETCH(bool, cached);
    QFETCH(bool, existing);
    // QFileDevice keeps separate flags for the file's owner and the current user, so both are
    // listed with group and others; a bit left in any of the four fails the check.
    constexpr QFileDevice::Permissions kExecutable = QFileDevice::ExeOwner | QFileDevice::ExeUser |
                                                     QFileDevice::ExeGroup | QFileDevice::ExeOther;
    constexpr QFileDevice::Permissions kScript = kExecutable | QFileDevice::ReadOwner |
                                                 QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                                 QFileDevice::WriteUser;
    const quint64 fileId = ++nextFile_;
    const QByteArray bytes("#!/bin/sh\necho saved\n");
    crv::base::RVDocumentMedia* media = document(fileId, qint32(bytes.size()));
    QVERIFY(media);
    if (cached) {
        // The id in the name keeps the rows from meeting each other's files and permissions in the
        // shared sandbox.
        const QString source = rig_.writeFile(QStringLiteral("own-%1.sh").arg(fileId), bytes);
        QVERIFY(QFile::setPermissions(source, kScript));
        rig_.ctx()->dataCache()->setLocation(fileId, source);
    } else {
        rig_.context.server().addFile(fileId, kAccessHash, bytes);
    }
    const QString target = rig_.dir->filePath(QStringLiteral("saved-%1.sh").arg(fileId));
    if (existing) {
        // writeFile() takes a name inside the sandbox, not a full path, hence the file name alone.
        rig_.writeFile(QFileInfo(target).fileName(), "old");
        QVERIFY(QFile::setPermissions(target, kScript));
    }
    rig_.ctx()->saveDocument(media, target);
    QTRY_COMPARE_WITH_TIMEOUT(readAll(target), bytes, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!media->isDownloading(), kWait);
    QCOMPARE(QFile::permissions(target) & kExecutable, QFileDevice::Permissions());
    // Guards against a save that passes the check above by clearing the permissions altogether.
    QVERIFY(QFile::permissions(target) & QFileDevice::ReadOwner);
}

void TestMediaSaving::failedCopyKeepsTheTarget()
{
    crv::base::RVDocumentMedia* media = document(++nextFile_, 10);
    const QString cached = rig_.writeFile(QStringLiteral("c3.pdf"), "contents");
    rig_.ctx()->dataCache()->setLocation(quint64(media->id()), cached);
    // A folder cannot be written as a file: the copy fails and the folder
    // and what it holds stay.
    const QString target = rig_.dir->filePath(QStringLiteral("folder.pdf"));
    QVERIFY(QDir().mkpath(target));
    rig_.writeFile(QStringLiteral("folder.pdf/inside.txt"), "kept");
    testsupport::LogRecorder log;
    rig_.ctx()->saveDocument(media, target);
    // This failure is observed through the log, so the recorder is created before the save.
    // Polling covers a copy that finishes after saveDocument() returns.
    QTRY_COMPARE_WITH_TIMEOUT(log.count("saveDocument() copy failed:"), 1, kWait);
    QVERIFY(QFileInfo(target).isDir());
    QCOMPARE(readAll(target + QStringLiteral("/inside.txt")), QByteArray("kept"));
}

void TestMediaSaving::fullDiskKeepsTheTarget()
{
    crv::base::RVDocumentMedia* media = document(++nextFile_, 10000);
    // 10000 bytes, above the 4096-byte limit set below, while the old target is only 12 bytes long
    // and so unaffected by it.
    const QString cached = rig_.writeFile(QStringLiteral("c4.pdf"), QByteArray(10000, 'n'));
    rig_.ctx()->dataCache()->setLocation(quint64(media->id()), cached);
    const QString target = rig_.writeFile(QStringLiteral("kept.pdf"), "old contents");
    const QStringList before = QDir(rig_.dir->path()).entryList(QDir::Files | QDir::Hidden);
    testsupport::LogRecorder log;
    {
        // A full disk, as a file size limit: the copy fits the write buffer,
        // so only its last flush fails.
        const testsupport::FileSizeLimit full(4096);
        QVERIFY(full.isSet());
        rig_.ctx()->saveDocument(media, target);
        // Has to stay inside the block: leaving it lifts the limit, and a copy still running could
        // then succeed.
        QTRY_COMPARE_WITH_TIMEOUT(log.count("saveDocument() copy failed:"), 1, kWait);
    }
    QCOMPARE(readAll(target), QByteArray("old contents"));
    QCOMPARE(QDir(rig_.dir->path()).entryList(QDir::Files | QDir::Hidden), before);
}

// Creates the QApplication that the file dialogs need and runs the tests in its thread.
QTEST_MAIN(TestMediaSaving)
#include "tst_mediasaving.moc"
