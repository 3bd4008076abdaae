// Remote photos downloaded through the files loader from the loopback test
// server's file store.

#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/model/organization.h"
#include "base/model/photo.h"
#include "config/datacache.h"
#include "config/globalconfig.h"
#include "net/filesloader.h"
#include "tests/net/servicerig.h"
#include "tests/support/logrecorder.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using crv::AbstractPhoto;
using crv::PhotoLocation;
using crv::PhotoRemote;
using testserver::PartFault;
using testsupport::LogRecorder;

namespace {

// Milliseconds. This is an upper limit: the QTRY checks run the event loop and return as soon as
// their condition holds.
constexpr int kWait = 30000;
// The same number goes into each photo's location and into the organisation whose context is
// looked up in damagedStoredCopyFetchedAgain(); the two must match for the stored copy to be
// found.
constexpr qint32 kOrganization = 7;
// The top bit is set, so the value is negative once cast to qint64. It must come back unsigned in
// the log line that failureMarksThePhoto() expects.
constexpr quint64 kAccessHash = 0x99aabbccddeeff00ull;

// PNG loses nothing, so a decoded pixel is exactly magenta again; the last test depends on that.
// The bytes serve both as the file's content and as its expected size.
QByteArray picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

PhotoLocation locationOf(quint64 fileId)
{
    // The casts keep all 64 bits and change only how the top bit is read.
    return PhotoLocation{kOrganization, qint64(fileId), qint64(kAccessHash)};
}

}  // namespace

// Each test puts a file on the test server, builds a PhotoRemote for it, starts the load and lets
// the event loop run until the state changes. The server rig is shared, so tests compare counts of
// requested parts before and after instead of expecting fixed totals.
class TestPhotoDownloads : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void downloadIntoMemory();
    void unknownSizeTakesItFromThePicture();
    void undecodableWithUnknownSizeLoadsAgain();
    void downloadWithCachePathWritesTheFile();
    void failureMarksThePhoto();
    void cancelledLeavesItEmpty();
    void destroyedWhileLoading();
    void finishWithoutLoader();
    void bytesFromTheProtocolNeedNoDownload();
    void damagedStoredCopyFetchedAgain();

private:
    // Declared before the rig, so it is destroyed after it, and the directory is removed last.
    QTemporaryDir dir_;
    nettest::ServiceRig rig_;
    // Raised before each use, so every test that adds a file has an id of its own, starting at
    // 0x5101. Reusing one could let an earlier test's copy or fault answer for it.
    quint64 nextFile_ = 0x5100;
};

// The storage root is moved into the temporary directory before any server or client part starts.
// If a check fails here, Qt Test runs none of the test functions.
void TestPhotoDownloads::initTestCase()
{
    QVERIFY(dir_.isValid());
    crv::config::setStorageRootPath(dir_.filePath(QStringLiteral("data")));
    QString reason;
    QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
    QVERIFY(rig_.setUp(true));
    QVERIFY(rig_.startConnected(kWait));
}

void TestPhotoDownloads::cleanupTestCase()
{
    rig_.tearDown();
}

void TestPhotoDownloads::downloadIntoMemory()
{
    const quint64 fileId = ++nextFile_;
    const QByteArray bytes = picture(40, 30);
    rig_.sessions->addFile(fileId, kAccessHash, bytes);

    QList<quint64> loaded;
    PhotoRemote photo(locationOf(fileId), 40, 30, qint32(bytes.size()),
                      [&loaded](quint64 id) { loaded.append(id); });
    QCOMPARE(photo.totalBytes(), quint32(bytes.size()));
    // False means "not there yet": the call has started a download, and the same call returns true
    // once the bytes have arrived.
    QVERIFY(!photo.ensureLoaded());
    QVERIFY(photo.isLoading());
    QTRY_VERIFY_WITH_TIMEOUT(photo.isLoaded(), kWait);
    QVERIFY(!photo.isLoading());
    QCOMPARE(photo.data(), bytes);
    // The callback ran exactly once and was given the file id.
    QCOMPARE(loaded, QList<quint64>{fileId});
    QCOMPARE(photo.loadedBytes(), quint32(bytes.size()));
    QCOMPARE(photo.pixmap(20, 15, 0).size(), QSize(20, 15));
    QVERIFY(photo.ensureLoaded());
}

void TestPhotoDownloads::unknownSizeTakesItFromThePicture()
{
    const quint64 fileId = ++nextFile_;
    rig_.sessions->addFile(fileId, kAccessHash, picture(33, 21));
    // Width, height and byte count are all 0, meaning unknown, so the photo has to read its
    // dimensions from the downloaded picture.
    PhotoRemote photo(locationOf(fileId), 0, 0, 0);
    QVERIFY(!photo.ensureLoaded());
    QTRY_VERIFY_WITH_TIMEOUT(photo.isLoaded(), kWait);
    QCOMPARE(photo.width(), 33);
    QCOMPARE(photo.height(), 21);
    // Only the probe decoded it, and the probe is not counted.
    QCOMPARE(AbstractPhoto::decodedBytes(), quint64(0));
}

void TestPhotoDownloads::undecodableWithUnknownSizeLoadsAgain()
{
    const quint64 fileId = ++nextFile_;
    rig_.sessions->addFile(fileId, kAccessHash, QByteArray("no picture here"));
    int loaded = 0;
    PhotoRemote photo(locationOf(fileId), 0, 0, 0, [&loaded](quint64) { ++loaded; });
    photo.ensureLoaded();
    // Waits for the end of loading, not for isLoaded(), which would never become true with these
    // bytes.
    QTRY_VERIFY_WITH_TIMEOUT(!photo.isLoading(), kWait);
    QVERIFY(photo.data().isEmpty());
    QVERIFY(!photo.hasError());
    // The callback tells that a load has ended, not that there is a picture: it runs although the
    // data was dropped.
    QCOMPARE(loaded, 1);
    const int partsBefore = int(rig_.sessions->fileParts().size());
    QVERIFY(!photo.ensureLoaded());
    QVERIFY(photo.isLoading());
    QTRY_VERIFY_WITH_TIMEOUT(!photo.isLoading(), kWait);
    // More parts were requested, so the second attempt really went to the server. Bytes that can't
    // be decoded are not an error and don't block another try, unlike a failed download.
    QVERIFY(rig_.sessions->fileParts().size() > partsBefore);
}

void TestPhotoDownloads::downloadWithCachePathWritesTheFile()
{
    const quint64 fileId = ++nextFile_;
    const QByteArray bytes = picture(50, 40);
    rig_.sessions->addFile(fileId, kAccessHash, bytes);
    const QString path = dir_.filePath(QStringLiteral("photo-%1.png").arg(fileId));

    int loaded = 0;
    PhotoRemote photo(locationOf(fileId), 50, 40, qint32(bytes.size()),
                      [&loaded](quint64) { ++loaded; });
    // With a path the result goes to a file. The file must be complete by the time isLoaded()
    // turns true, since it is read right after, and the callback is not used in this mode.
    QVERIFY(!photo.load(false, path));
    QTRY_VERIFY_WITH_TIMEOUT(photo.isLoaded(), kWait);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    QCOMPARE(loaded, 0);
    // Loaded: nothing more is asked for.
    QVERIFY(photo.load(false, path));
}

void TestPhotoDownloads::failureMarksThePhoto()
{
    const quint64 fileId = ++nextFile_;
    const QByteArray bytes = picture(20, 20);
    rig_.sessions->addFile(fileId, kAccessHash, bytes);
    // The fault is set before the photo asks for anything, so the first request already meets it.
    rig_.sessions->setPartFault(fileId, 0, PartFault::Fail, 2);
    LogRecorder log;
    int loaded = 0;
    PhotoRemote photo(locationOf(fileId), 20, 20, qint32(bytes.size()),
                      [&loaded](quint64) { ++loaded; });
    photo.ensureLoaded();
    QTRY_VERIFY_WITH_TIMEOUT(photo.hasError(), kWait);
    QVERIFY(!photo.isLoading());
    QVERIFY(!photo.isLoaded());
    QCOMPARE(loaded, 0);
    // The file id is printed in hex without padding. In a full run this is the fifth file, 0x5105,
    // so the line has location(7:0x5105:0x99aabbccddeeff00).
    const QString line =
        QStringLiteral(
            "ERROR RVRemotePhoto::onLoadFinished() location(7:0x%1:0x99aabbccddeeff00) "
            "error(Error::InternalServerError)")
            .arg(fileId, 0, 16);
    QCOMPARE(log.count(line), 1);

    // A failed photo is not asked for again.
    const int parts = int(rig_.sessions->fileParts().size());
    QVERIFY(!photo.ensureLoaded());
    QVERIFY(!photo.isLoading());
    // Gives a request that was wrongly started time to reach the server before the parts are
    // counted again.
    QTest::qWait(100);
    QCOMPARE(int(rig_.sessions->fileParts().size()), parts);
}

void TestPhotoDownloads::cancelledLeavesItEmpty()
{
    const quint64 fileId = ++nextFile_;
    const QByteArray bytes = picture(60, 45);
    rig_.sessions->addFile(fileId, kAccessHash, bytes);
    int loaded = 0;
    PhotoRemote photo(locationOf(fileId), 60, 45, qint32(bytes.size()),
                      [&loaded](quint64) { ++loaded; });
    QVERIFY(!photo.ensureLoaded());
    QVERIFY(photo.isLoading());
    // Cancelling puts the photo back to its untouched state, with no error mark, so it can be
    // asked for again further down.
    photo.cancel();
    QVERIFY(!photo.isLoading());
    QVERIFY(!photo.isLoaded());
    QVERIFY(!photo.hasError());
    QCOMPARE(photo.loadedBytes(), quint32(0));
    // Runs the event loop, so a late answer to the cancelled request would show up as data or as a
    // callback.
    QTest::qWait(200);
    QVERIFY(photo.data().isEmpty());
    QCOMPARE(loaded, 0);

    QVERIFY(!photo.ensureLoaded());
    QVERIFY(photo.isLoading());
    QTRY_VERIFY_WITH_TIMEOUT(photo.isLoaded(), kWait);
    QCOMPARE(photo.data(), bytes);
    // Only the second attempt counts; the cancelled one never reported.
    QCOMPARE(loaded, 1);
}

void TestPhotoDownloads::destroyedWhileLoading()
{
    const quint64 fileId = ++nextFile_;
    const QByteArray bytes = picture(60, 45);
    rig_.sessions->addFile(fileId, kAccessHash, bytes);
    const QString path = dir_.filePath(QStringLiteral("destroyed.png"));
    int loaded = 0;
    auto photo = std::make_unique<PhotoRemote>(locationOf(fileId), 60, 45, qint32(bytes.size()),
                                               [&loaded](quint64) { ++loaded; });
    QVERIFY(!photo->load(false, path));
    QVERIFY(photo->isLoading());
    // Destroyed in mid-load. The wait that follows lets leftover network work run: it must neither
    // call back nor write the file.
    photo.reset();
    QTest::qWait(300);
    QCOMPARE(loaded, 0);
    QVERIFY(!QFile::exists(path));
}

void TestPhotoDownloads::finishWithoutLoader()
{
    LogRecorder log;
    PhotoRemote photo(locationOf(1), 10, 10, 100);
    // Called with no load started, so there is nothing to finish: it logs one line and leaves the
    // state unchanged.
    photo.onLoadFinished(false, QString());
    QCOMPARE(log.count(QStringLiteral("ERROR PhotoRemote::onLoadFinished() loader is null")), 1);
    QVERIFY(!photo.hasError());
    QVERIFY(!photo.isLoaded());
}

void TestPhotoDownloads::bytesFromTheProtocolNeedNoDownload()
{
    const QByteArray bytes = picture(8, 6);
    // Passing the bytes instead of a size makes the photo complete from the start. The id 0x7777
    // was never added to the server, so nothing could be fetched for it.
    PhotoRemote photo(locationOf(0x7777), 8, 6, bytes);
    QCOMPARE(photo.totalBytes(), quint32(bytes.size()));
    QVERIFY(photo.isLoaded());
    const int parts = int(rig_.sessions->fileParts().size());
    QVERIFY(photo.ensureLoaded());
    QVERIFY(photo.load(true, QString()));
    QVERIFY(!photo.isLoading());
    QCOMPARE(int(rig_.sessions->fileParts().size()), parts);
    // A wanted size of 0 by 0 gives the picture in its own size.
    QCOMPARE(photo.pixmap(0, 0, 0).size(), QSize(8, 6));
}

void TestPhotoDownloads::damagedStoredCopyFetchedAgain()
{
    // The organisation's context, whose media cache the loads look into.
    crv::base::RVAppManager manager(nullptr, nullptr);
    crv::base::RVOrganization organization(nullptr, kOrganization, QStringLiteral("Org"), QString(),
                                           QString(), QString(), false, nullptr, nullptr, nullptr,
                                           crv::base::RVOrganization::Registered);
    // The context is found by organisation number, so this step must come before the photo's first
    // load.
    manager.createContext(&organization);
    crv::base::Context* context = manager.findContext(kOrganization);
    QVERIFY(context && context->dataCache());

    const quint64 fileId = ++nextFile_;
    const QByteArray bytes = picture(40, 30);
    rig_.sessions->addFile(fileId, kAccessHash, bytes);
    // A stored copy of the right size whose content was damaged on disk.
    QVERIFY(context->dataCache()->putImage(fileId, QByteArray(bytes.size(), '\0')));

    int loaded = 0;
    PhotoRemote photo(locationOf(fileId), 40, 30, qint32(bytes.size()),
                      [&loaded](quint64) { ++loaded; });
    photo.ensureLoaded();
    // The damaged copy ends the first load: the callback runs, but there is neither a picture nor
    // an error, which leaves the way open for another load.
    QTRY_VERIFY_WITH_TIMEOUT(!photo.isLoading() && loaded == 1, kWait);
    QVERIFY(!photo.hasError());
    QVERIFY(!photo.isLoaded());
    // The next look loads it from the service and keeps the good copy.
    photo.ensureLoaded();
    QTRY_VERIFY_WITH_TIMEOUT(photo.isLoaded(), kWait);
    QCOMPARE(photo.data(), bytes);
    // The download has also replaced the damaged copy in the cache, which the second photo below
    // then uses.
    QCOMPARE(context->dataCache()->readImage(fileId), bytes);
    QCOMPARE(photo.pixmap(40, 30, 0).toImage().pixelColor(5, 5), QColor(Qt::magenta));

    // A sound stored copy is shown as it is, without a request.
    const int parts = int(rig_.sessions->fileParts().size());
    PhotoRemote again(locationOf(fileId), 40, 30, qint32(bytes.size()));
    // True on the very first call, with no wait: the stored copy is enough, and the unchanged part
    // count shows that the server wasn't asked.
    QVERIFY(again.ensureLoaded());
    QCOMPARE(again.data(), bytes);
    QCOMPARE(again.pixmap(40, 30, 0).toImage().pixelColor(5, 5), QColor(Qt::magenta));
    QCOMPARE(int(rig_.sessions->fileParts().size()), parts);
}

// The full macro is needed because pixmaps require a GUI application object.
QTEST_MAIN(TestPhotoDownloads)
#include "tst_photodownloads.moc"
