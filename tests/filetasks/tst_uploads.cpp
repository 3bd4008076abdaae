/*
 * Runs the uploads manager against a local test server and compares what the server received with
 * what was sent. Each test makes a FileReader, hands it to the manager with the callbacks of an
 * Events and then waits on those counters. Rules on the server hold, refuse or swallow chosen
 * requests, which brings about the failures, retries and queueing. init() builds the service,
 * folder and manager anew for each test and cleanup() takes them down, restoring the process-wide
 * timings and ports that a test may have changed. The last two tests build Upload objects directly
 * and need no answers from the server.
 */
#include "config/deployment.h"
#include "filetasks/filereader.h"
#include "filetasks/filetasksmanager.h"
#include "filetasks/qexifmetadata.h"
#include "filetasks/uploads.h"
#include "net/session.h"
#include "tests/net/servicerig.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/photos.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <vector>

using crv::FileReader;
using crv::net::Upload;
using crv::net::UploadFile;
using crv::net::UploadsManager;
using testserver::Reply;
using testserver::RequestRule;

namespace {

// Milliseconds, and an upper bound only: the QTRY macros return as soon as their condition holds.
constexpr int kWait = 30000;
constexpr quint32 kInitUpload = testserver::UploadStore::kInitUpload;
constexpr quint32 kSaveFilePart = testserver::UploadStore::kSaveFilePart;
constexpr quint32 kUploadTypeDocument = 0x54465b99;
constexpr quint32 kErrorInternal = 0x5f966896;
constexpr quint32 kErrorAlreadyInitialized = 0x4a98cfb2;

class Organization : public crv::base::IOrganizationContext {
public:
    int organizationId() const override { return 7; }
};

// Random content makes a lost, doubled or swapped part show up when the whole file is compared.
// The array may start uninitialized because the loop writes each byte.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

QString text(const tl::core::TLstring& s)
{
    return QString::fromStdString(s.cdata(tl::core::TLstring::kTypeId)->value);
}

// Unlike text() this does not decode the bytes as UTF-8. An MD5 digest is binary and may hold zero
// bytes, hence the explicit length.
QByteArray raw(const tl::core::TLstring& s)
{
    const std::string& v = s.cdata(tl::core::TLstring::kTypeId)->value;
    return QByteArray(v.data(), qsizetype(v.size()));
}

QByteArray md5(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

// What an upload reported.
struct Events {
    int progress = 0;
    int failures = 0;
    int finished = 0;
    int maxInFlight = 0;
    Upload::Callback onProgress()
    {
        return [this](Upload* u) {
            ++progress;
            // Sampled when progress is reported, so the maximum covers those moments and not the
            // time between them.
            maxInFlight = qMax(maxInFlight, int(u->requests.size()));
            // There is no separate callback for success. The end is a progress report for which
            // isFinished() holds, so a finished upload raises both counters.
            if (u->isFinished())
                ++finished;
        };
    }
    Upload::Callback onFailure()
    {
        return [this](Upload*) { ++failures; };
    }
};

// Files under `folder` that the process holds open.
int openFiles(const QString& folder)
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    int count = 0;
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        // The added slash keeps out a sibling whose name merely begins alike: for "/tmp/a" the
        // file "/tmp/ab/x" must not match.
        if (QFile::symLinkTarget(fds.filePath(fd)).startsWith(folder + '/'))
            ++count;
    }
    return count;
}

// Reads every part of a prepared upload, as a finished upload holds them.
void readAll(Upload& upload)
{
    for (const auto& file : upload.files()) {
        while (file->readCount < file->partsCount)
            file->readNextPart();
    }
}

}  // namespace

class TestUploads : public QObject {
    Q_OBJECT

private:
    QString pathOf(const QString& name) const { return dir_->filePath(name); }
    // Gives the full path, or an empty string when the file cannot be opened. The data is flushed
    // and the file closed as f goes out of scope, so the caller's reader finds all of it.
    QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile f(pathOf(name));
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(bytes);
        return f.fileName();
    }
    // Null when the reader refuses the file, which most callers check. An empty file is accepted
    // at this stage and fails later, as initFailed() shows.
    QSharedPointer<FileReader> documentReader(const QString& name, const QByteArray& bytes) const
    {
        auto reader = QSharedPointer<FileReader>::create(writeFile(name, bytes));
        return reader->initialize(FileReader::AsDocument) ? reader : nullptr;
    }
    // A voice message lives in memory, so no file is involved. Its parts are 32768 bytes, which
    // keeps multi-part tests small. The 3000 comes out as a duration of 3 in inputMediaKinds().
    QSharedPointer<FileReader> voiceReader(qsizetype size) const
    {
        auto reader = QSharedPointer<FileReader>::create();
        reader->initVoice(randomBytes(size), 3000);
        return reader;
    }
    // Kind 0 is the session that carries the announcements. The parts go over the kinds from 10
    // upwards.
    quint64 sessionIdOf(qint32 kind) const { return rig_.service->session(kind)->sessionId(); }
    // In order of arrival, without the records the server marked as repeats. A part that the
    // upload itself sends again after an error is no such repeat and is listed twice.
    QList<testserver::UploadPartRecord> partsOf(quint64 fileId) const
    {
        QList<testserver::UploadPartRecord> out;
        for (const auto& part : rig_.sessions->uploadParts()) {
            if (part.fileId == fileId && !part.repeat)
                out.append(part);
        }
        return out;
    }
    // The same, by index (parts on different sessions may arrive in any order).
    QList<testserver::UploadPartRecord> partsByIndex(quint64 fileId) const
    {
        auto out = partsOf(fileId);
        // The sort is stable, so two sends of the same part keep their order of arrival.
        std::stable_sort(out.begin(), out.end(),
                         [](const auto& a, const auto& b) { return a.index < b.index; });
        return out;
    }

    nettest::ServiceRig rig_;
    // Copies of process-wide settings, taken once before any test changes them. cleanup() writes
    // them back, so the short times of one test do not leak into the next.
    crv::net::ConnectionTimings savedTimings_;
    QList<qint32> savedPorts_;
    std::unique_ptr<QTemporaryDir> dir_;
    Organization organization_;
    // Declared after organization_, whose address it is given, so it would also be destroyed
    // first.
    std::unique_ptr<UploadsManager> manager_;

private slots:
    void initTestCase()
    {
        QString reason;
        // The servers are started once for the whole class, while setUp() and tearDown() of the
        // rig run around each test.
        QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
        savedTimings_ = crv::net::connectionTimings();
        savedPorts_ = crv::config::deployment().defaultServerPorts;
    }

    void init()
    {
        crv::net::ConnectionTimings& t = crv::net::connectionTimings();
        // A short check interval for all tests, so that the 300 ms request timeout of
        // partTimesOutOnce() is noticed soon after it has passed.
        t.timeoutCheck = 50;
        // Read when a connection is made, so before the service makes them.
        const QByteArray test = QTest::currentTestFunction();
        // Chosen by the name of the test function. Whoever renames one of the three must change it
        // here too, or the test silently runs with the normal reconnect times.
        if (test == "connectionDropCompletes" || test == "serverGoneFails" ||
            test == "manyDocumentsAtOnce") {
            // Quick reconnects, and the test server as the only endpoint.
            t.reconnect = test == "serverGoneFails" ? 100 : 300;
            t.endpointSwitch = 100;
            t.socketConnect = 1000;
            crv::config::deployment().defaultServerPorts.clear();
        }
        // Comes after the changes above, since the connections made from here on read those
        // timings.
        QVERIFY(rig_.setUp(true));
        QVERIFY(rig_.startConnected(kWait));
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // Each test gets a new manager, so its parts begin at session 10 again. Several tests
        // compare session ids and rely on that.
        manager_ = std::make_unique<UploadsManager>(&organization_);
    }

    void cleanup()
    {
        // Undone in the reverse order of init(): the manager goes while the service is still up,
        // and the folder goes last.
        manager_.reset();
        rig_.tearDown();
        dir_.reset();
        crv::net::connectionTimings() = savedTimings_;
        crv::config::deployment().defaultServerPorts = savedPorts_;
        // Brings back the default times for the tests that follow partTimesOutOnce(), which
        // shortens the request timeout.
        crv::fileTasksTimings() = crv::FileTasksTimings();
    }

    // Three parts on sessions 10, 11 and 12 of a fresh manager.
    void threeParts()
    {
        // 300000 bytes are two full parts of 131072 and a rest of 37856, the size expected of the
        // last part below.
        const QByteArray bytes = randomBytes(300000);
        auto reader = documentReader("three.bin", bytes);
        QVERIFY(reader);
        Events events;
        manager_->upload(reader, events.onProgress(), events.onFailure());
        // True as soon as upload() returns, before the server has answered anything.
        QVERIFY(manager_->isUploading(reader->fileId().value));
        QTRY_COMPARE_WITH_TIMEOUT(events.finished, 1, kWait);
        QCOMPARE(events.failures, 0);
        QVERIFY(!manager_->isUploading(reader->fileId().value));

        const auto inits = rig_.sessions->uploadInits();
        QCOMPARE(inits.size(), 1);
        QCOMPARE(inits[0].fileId, reader->fileId().value);
        QCOMPARE(inits[0].size, 300000);
        QCOMPARE(inits[0].partSize, 131072);
        QCOMPARE(inits[0].uploadType, kUploadTypeDocument);
        // The announcement goes over session 0, while part i goes over session 10 + i.
        QCOMPARE(inits[0].sessionId, sessionIdOf(0));

        const auto parts = partsByIndex(reader->fileId().value);
        QCOMPARE(parts.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(parts[i].index, i);
            QCOMPARE(parts[i].sessionId, sessionIdOf(10 + i));
        }
        QCOMPARE(parts[2].bytes.size(), 37856);
        QCOMPARE(rig_.sessions->uploadedFile(reader->fileId().value), bytes);
        QVERIFY(rig_.sessions->uploadFaults().isEmpty());
        // One report once the announcement is answered and one for each of the three parts.
        QCOMPARE(events.progress, 4);
    }

    void photoFromMemory()
    {
        // Noise compresses badly, so the encoded picture stays large. Each run draws a new one.
        QImage image(900, 700, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, QRandomGenerator::global()->generate());
        const QString path = pathOf("noise.png");
        QVERIFY(image.save(path, "PNG"));
        auto reader = QSharedPointer<FileReader>::create(path);
        QVERIFY(reader->initialize(FileReader::Automatic));
        QCOMPARE(reader->type(), int(FileReader::Photo));
        reader->setCaption(QStringLiteral("at sea"), true);

        Events events;
        QSharedPointer<tl::TLInputMedia> media;
        manager_->upload(
            reader,
            [&](Upload* u) {
                // The input media is taken at the finishing report, when all parts have been read
                // and answered.
                if (u->isFinished())
                    media = u->inputMedia();
            },
            events.onFailure());
        QTRY_VERIFY_WITH_TIMEOUT(media, kWait);
        // The server must hold the bytes of data(), the picture as the reader prepared it. The
        // name still comes from the file on disk.
        const QByteArray data = reader->data();
        QCOMPARE(rig_.sessions->uploadedFile(reader->fileId().value), data);
        QCOMPARE(rig_.sessions->uploadInits().value(0).partSize, 131072);
        auto* photo = media->asInputMediaUploadedPhotoExt();
        QVERIFY(photo);
        QCOMPARE(text(photo->caption), QStringLiteral("at sea"));
        QVERIFY(photo->geoPoint->asInputGeoPointEmpty());
        auto* file = photo->file->asInputFile();
        QCOMPARE(file->id.value, reader->fileId().value);
        // Rounded up: 131072 bytes make one part and 131073 make two.
        QCOMPARE(file->parts.value, qint32((data.size() + 131071) / 131072));
        QCOMPARE(raw(file->md5Checksum), md5(data));
        QCOMPARE(text(file->name), QStringLiteral("noise.png"));
    }

    // The document's eight parts, then the thumbnail's init and its one part.
    void documentWithThumbnail()
    {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray bytes;
        {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(image.save(&buffer, "JPG"));
        }
        // Bytes after the end of the picture are ignored by decoders.
        bytes += randomBytes(1048576 - bytes.size());
        auto reader = QSharedPointer<FileReader>::create(writeFile("doc.jpg", bytes));
        QVERIFY(reader->initDocument(4));
        QVERIFY(!reader->thumbData().isEmpty());

        Events events;
        QSharedPointer<tl::TLInputMedia> media;
        bool thumbnailBeforeDocumentRead = false;
        manager_->upload(
            reader,
            [&](Upload* u) {
                // Looks at the parts in flight at each report. A thumbnail part among them while
                // the document still has unread parts means that the order was broken, and the
                // flag keeps this for the check after the upload.
                for (const auto& part : u->requests) {
                    if (part->file->fileId == reader->thumbFileId().value &&
                        u->files().first()->readCount != u->files().first()->partsCount)
                        thumbnailBeforeDocumentRead = true;
                }
                if (u->isFinished())
                    media = u->inputMedia();
            },
            events.onFailure());
        QTRY_VERIFY_WITH_TIMEOUT(media, kWait);
        QVERIFY(!thumbnailBeforeDocumentRead);

        const auto inits = rig_.sessions->uploadInits();
        QCOMPARE(inits.size(), 2);
        // The second announcement belongs to the thumbnail. It has an id of its own and the small
        // part size of 32768, while the document goes in large parts.
        QCOMPARE(inits[1].fileId, reader->thumbFileId().value);
        QCOMPARE(inits[1].partSize, 32768);
        QCOMPARE(inits[1].uploadType, kUploadTypeDocument);
        QCOMPARE(partsOf(reader->fileId().value).size(), 8);
        QCOMPARE(rig_.sessions->uploadedFile(reader->fileId().value), bytes);
        QCOMPARE(rig_.sessions->uploadedFile(reader->thumbFileId().value), reader->thumbData());
        QCOMPARE(partsOf(reader->thumbFileId().value).size(), 1);

        auto* doc = media->asInputMediaUploadedThumbDocument();
        QVERIFY(doc);
        auto* file = doc->file->asInputFile();
        auto* thumb = doc->thumb->asInputFile();
        QVERIFY(file->id.value != thumb->id.value);
        QCOMPARE(text(file->name), QStringLiteral("doc.jpg"));
        // Only the document carries a name. The thumbnail is told apart by its id and checksum.
        QVERIFY(text(thumb->name).isEmpty());
        QCOMPARE(raw(file->md5Checksum), md5(bytes));
        QCOMPARE(raw(thumb->md5Checksum), md5(reader->thumbData()));
        QCOMPARE(text(doc->mimeType), QStringLiteral("image/jpeg"));
        QVERIFY(rig_.sessions->uploadFaults().isEmpty());
    }

    // The thumbnail is announced while the document's last part is still in
    // flight. When that announcement is refused, or is answered only after
    // the upload failed, the retry announces the thumbnail again, and its
    // first answer, should it come after the retry, starts nothing twice.
    void retryAnnouncesThumbnailAgain_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::newRow("refused") << "refused";
        QTest::newRow("answered after the failure") << "lost";
        QTest::newRow("answered after the retry") << "late";
    }

    // All three cases share one course: hold four parts, release them so that the fifth part and
    // the thumbnail's announcement go out, make one of these two fail, then retry. They differ in
    // when the held answers are let go.
    void retryAnnouncesThumbnailAgain()
    {
        QFETCH(QString, cause);
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(image.save(&buffer, "JPG"));
        }
        // Five parts: four go at once, the fifth with the first answer.
        bytes += randomBytes(600000 - bytes.size());
        auto reader = QSharedPointer<FileReader>::create(writeFile("shot.jpg", bytes));
        QVERIFY(reader->initDocument(4));
        QVERIFY(!reader->thumbData().isEmpty());
        const quint64 thumbId = reader->thumbFileId().value;

        const QByteArray internal = testserver::wordBytes({kErrorInternal});
        // Set before the upload starts, so that four parts pile up unanswered and the fifth cannot
        // leave yet.
        rig_.sessions->setRule(kSaveFilePart, RequestRule(Reply::Hold));
        testsupport::LogRecorder log;
        Events events;
        manager_->upload(reader, events.onProgress(), events.onFailure());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.sessions->heldCount(), 4, kWait);
        if (cause == "refused") {
            // The fifth part stays in flight while the thumbnail is refused.
            rig_.sessions->setRule(kInitUpload, RequestRule(Reply::Error, internal, 0, 1));
        } else {
            // The thumbnail's announcement waits while the fifth part fails.
            rig_.sessions->setRule(kInitUpload, RequestRule(Reply::Hold));
            rig_.sessions->setRule(kSaveFilePart, RequestRule(Reply::Error, internal));
        }
        rig_.sessions->releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(events.failures, 1, kWait);
        rig_.sessions->clearRules();
        if (cause == "lost") {
            // The announcement is answered while the upload is no longer running. The log line
            // shows that the answer arrived and found no upload to belong to.
            rig_.sessions->releaseHeld();
            QTRY_COMPARE_WITH_TIMEOUT(log.count("handleInitUpload() upload not found"), 1, kWait);
        } else if (cause == "late") {
            // Parts are held again, so that the retried upload cannot finish before the old answer
            // is released.
            rig_.sessions->setRule(kSaveFilePart, RequestRule(Reply::Hold));
        } else {
            // Lets go of the fifth part, whose answer now comes for an upload that has already
            // failed.
            rig_.sessions->releaseHeld();
        }

        manager_->retryUpload(reader->fileId().value);
        if (cause == "late") {
            // The first answer, the fifth part and the thumbnail's part.
            QTRY_COMPARE_WITH_TIMEOUT(rig_.sessions->heldCount(), 3, kWait);
            rig_.sessions->clearRules();
            rig_.sessions->releaseHeld();
        }
        QTRY_COMPARE_WITH_TIMEOUT(events.finished, 1, kWait);
        QCOMPARE(events.failures, 1);
        QCOMPARE(rig_.sessions->uploadedFile(reader->fileId().value), bytes);
        QCOMPARE(rig_.sessions->uploadedFile(thumbId), reader->thumbData());
        qsizetype thumbInits = 0;
        for (const auto& init : rig_.sessions->uploadInits())
            thumbInits += init.fileId == thumbId ? 1 : 0;
        // One announcement from the first try and one from the retry. The single part checked next
        // shows that the two answers did not send the thumbnail twice.
        QCOMPARE(thumbInits, 2);
        QCOMPARE(partsOf(thumbId).size(), 1);
    }

    void voiceParts_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("parts");
        // The sizes lie on both sides of the part boundary: 32768 bytes fill one part exactly, and
        // one byte more needs a second part.
        QTest::newRow("32768") << 32768 << 1;
        QTest::newRow("32769") << 32769 << 2;
    }

    void voiceParts()
    {
        QFETCH(int, size);
        QFETCH(int, parts);
        auto reader = voiceReader(size);
        Events events;
        manager_->upload(reader, events.onProgress(), events.onFailure());
        QTRY_COMPARE_WITH_TIMEOUT(events.finished, 1, kWait);
        const auto sent = partsByIndex(reader->fileId().value);
        QCOMPARE(sent.size(), parts);
        // The rest for the last part: 32769 - 1 * 32768 = 1 byte, or the full 32768 when there is
        // one part.
        QCOMPARE(sent.last().bytes.size(), size - (parts - 1) * 32768);
        QCOMPARE(rig_.sessions->uploadInits().value(0).partSize, 32768);
        QCOMPARE(rig_.sessions->uploadedFile(reader->fileId().value), reader->data());
    }

    void initFailed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("empty file") << "empty";
        QTest::newRow("removed file") << "removed";
        QTest::newRow("grown past 2 GiB") << "grown";
    }

    // The reader accepts the file first, and then the file is removed or grown behind its back.
    // The upload must notice this when it prepares itself and not rely on what the reader saw.
    void initFailed()
    {
        QFETCH(QString, how);
        auto reader =
            documentReader("gone.bin", how == "empty" ? QByteArray() : QByteArray(100, 'x'));
        QVERIFY(reader);
        if (how == "removed")
            QVERIFY(QFile::remove(reader->filePath()));
        if (how == "grown")
            QVERIFY(QFile(reader->filePath()).resize(Q_INT64_C(2147483648)));
        testsupport::LogRecorder log;
        Events events;
        manager_->upload(reader, events.onProgress(), events.onFailure());
        // Compared without waiting: the failure callback runs inside upload(), before anything is
        // sent.
        QCOMPARE(events.failures, 1);
        QCOMPARE(log.count("process() init failed"), 1);
        QVERIFY(!manager_->isUploading(reader->fileId().value));

        // A retry prepares it again.
        if (how == "removed") {
            // The file comes back under the same path, which is enough for the retry to go
            // through.
            writeFile("gone.bin", QByteArray(100, 'y'));
            manager_->retryUpload(reader->fileId().value);
            QTRY_COMPARE_WITH_TIMEOUT(events.finished, 1, kWait);
        }
    }

    void largestFileAnnounced()
    {
        const QString path = pathOf("sparse.bin");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The largest signed 32-bit value. The file is extended without writing its content,
            // so the test need not produce 2 GiB of data.
            QVERIFY(f.resize(Q_INT64_C(2147483647)));
        }
        auto reader = QSharedPointer<FileReader>::create(path);
        QVERIFY(reader->initialize(FileReader::Automatic));
        Events events;
        manager_->upload(reader, events.onProgress(), events.onFailure());
        // One part on the server is enough to know that the announcement was accepted. The upload
        // is cancelled after that instead of being sent whole.
        QTRY_COMPARE_WITH_TIMEOUT(partsOf(reader->fileId().value).size() >= 1, true, kWait);
        const auto init = rig_.sessions->uploadInits().value(0);
        QCOMPARE(init.size, 2147483647);
        // Worked in 64 bits, since the sum would overflow 32. (2147483647 + 131071) / 131072 gives
        // 16384 parts, the last one a byte short.
        QCOMPARE((qint64(init.size) + init.partSize - 1) / init.partSize, 16384);
        manager_->cancelUpload(reader->fileId().value);
        QVERIFY(!manager_->isUploading(reader->fileId().value));
        QCOMPARE(events.failures, 0);
    }

    // The first failure of a part is not reported. The same part goes out again with the same
    // bytes, but over the next session, 11 instead of 10.
    void partErrorOnceIsResent()
    {
        rig_.sessions->setRule(
            kSaveFilePart,
            RequestRule(Reply::Error, testserver::wordBytes({kErrorInternal}), 0, 1));
        auto reader = voiceReader(1000);
        testsupport::LogRecorder log;
        Events events;
        manager_->upload(reader, events.onProgress(), events.onFailure());
        QTRY_COMPARE_WITH_TIMEOUT(events.finished, 1, kWait);
        QCOMPARE(events.failures, 0);
        const auto parts = partsOf(reader->fileId().value);
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[1].index, parts[0].index);
        QCOMPARE(parts[1].bytes, parts[0].bytes);
        QCOMPARE(parts[0].sessionId, sessionIdOf(10));
        QCOMPARE(parts[1].sessionId, sessionIdOf(11));
        // The answered announcement, the part sent again after the error, and the answer to it:
        // three reports.
        QCOMPARE(events.progress, 3);
        QCOMPARE(log.count("TLPSaveFilePart"), 1);
    }

    void partTimesOutOnce()
    {
        // Shortened before the upload starts, so that the silent server costs 300 ms. cleanup()
        // restores the default.
        crv::fileTasksTimings().request = 300;
        rig_.sessions->setRule(kSaveFilePart, RequestRule(Reply::Silence));
        auto reader = voiceReader(1000);
        testsupport::LogRecorder log;
        Events events;
        manager_->upload(reader, events.onProgress(), events.onFailure());
        QTRY_COMPARE_WITH_TIMEOUT(log.count("TLPSaveFilePart Error::RequestTimeout"), 1, kWait);
        // The first try has timed out, so the server may answer again. The second try then
        // succeeds over session 11.
        rig_.sessions->clearRules();
        QTRY_COMPARE_WITH_TIMEOUT(events.finished, 1, kWait);
        QCOMPARE(events.failures, 0);
        QCOMPARE(log.count("TLPSaveFilePart Error::RequestTimeout"), 1);
        const auto parts = partsOf(reader->fileId().value);
        QCOMPARE(parts.last().sessionId, sessionIdOf(11));
        QCOMPARE(parts.last().bytes, reader->data());
    }

    // A part may fail once without harm, and its second failure ends the upload. The log has one
    // onPartError() line for two sends, so that line marks giving up and not each error.
    void partFailsTwiceThenRetry()
    {
        // Every part fails until the retry: a request the transport sends
        // again on a loaded machine is not taken for the second try.
        rig_.sessions->setRule(kSaveFilePart,
                               RequestRule(Reply::Error, testserver::wordBytes({kErrorInternal})));
        const QByteArray bytes = randomBytes(1000);
        auto reader = documentReader("twice.bin", bytes);
        testsupport::LogRecorder log;
        Events events;
        manager_->upload(reader, events.onProgress(), events.onFailure());
        QTRY_COMPARE_WITH_TIMEOUT(events.failures, 1, kWait);
        QVERIFY(!manager_->isUploading(reader->fileId().value));
        QCOMPARE(log.count("onPartError()"), 1);
        QCOMPARE(partsOf(reader->fileId().value).size(), 2);

        rig_.sessions->clearRules();
        manager_->retryUpload(reader->fileId().value);
        QTRY_COMPARE_WITH_TIMEOUT(events.finished, 1, kWait);
        const auto parts = partsOf(reader->fileId().value);
        QCOMPARE(parts.size(), 3);
        // The retry goes on from the part that failed. The server had accepted the file, so the
        // number of announcements stays at one.
        QCOMPARE(parts[2].index, 0);
        QCOMPARE(parts[2].bytes, bytes);
        QCOMPARE(rig_.sessions->uploadedFile(reader->fileId().value), bytes);
        QCOMPARE(rig_.sessions->uploadInits().size(), 1);
    }

    // An announcement refused because the server already knows the file counts as accepted, and
    // the parts follow. 40000 bytes give two of them.
    void initAlreadyInitializedGoesOn()
    {
        rig_.sessions->setRule(
            kInitUpload,
            RequestRule(Reply::Error, testserver::wordBytes({kErrorAlreadyInitialized}), 0, 1));
        auto reader = voiceReader(40000);
        testsupport::LogRecorder log;
        Events events;
        manager_->upload(reader, events.onProgress(), events.onFailure());
        QTRY_COMPARE_WITH_TIMEOUT(events.finished, 1, kWait);
        QCOMPARE(log.count("TLPInitUpload Error::BadRequestUploadAlreadyInitialized"), 1);
        QCOMPARE(rig_.sessions->uploadedFile(reader->fileId().value), reader->data());
    }

    // An announcement gets no second try of its own: one refusal fails the upload before any part
    // is sent.
    void initErrorFails()
    {
        rig_.sessions->setRule(
            kInitUpload, RequestRule(Reply::Error, testserver::wordBytes({kErrorInternal}), 0, 1));
        auto reader = voiceReader(100);
        Events events;
        manager_->upload(reader, events.onProgress(), events.onFailure());
        QTRY_COMPARE_WITH_TIMEOUT(events.failures, 1, kWait);
        QVERIFY(partsOf(reader->fileId().value).isEmpty());
        // The file was never accepted, so a retry announces it again.
        manager_->retryUpload(reader->fileId().value);
        QTRY_COMPARE_WITH_TIMEOUT(events.finished, 1, kWait);
    }

    void queueCancelAndFail()
    {
        // Held parts keep the first upload running, so the others stay in the queue for as long as
        // the test needs.
        rig_.sessions->setRule(kSaveFilePart, RequestRule(Reply::Hold));
        auto first = voiceReader(100);
        auto second = voiceReader(100);
        auto third = voiceReader(100);
        Events a, b, c;
        manager_->upload(first, a.onProgress(), a.onFailure());
        manager_->upload(second, b.onProgress(), b.onFailure());
        manager_->upload(third, c.onProgress(), c.onFailure());
        // Queued uploads count as uploading too, not just the one that runs.
        QVERIFY(manager_->isUploading(first->fileId().value));
        QVERIFY(manager_->isUploading(second->fileId().value));
        // The one report is the answered announcement. The second upload has reported nothing, so
        // it has not begun.
        QTRY_COMPARE_WITH_TIMEOUT(a.progress, 1, kWait);
        QCOMPARE(b.progress, 0);

        // Cancelling the running one starts the next; no callback runs.
        manager_->cancelUpload(first->fileId().value);
        QVERIFY(!manager_->isUploading(first->fileId().value));
        QTRY_COMPARE_WITH_TIMEOUT(b.progress, 1, kWait);
        QCOMPARE(a.failures, 0);

        // Cancelling a queued one drops it.
        manager_->cancelUpload(third->fileId().value);
        QVERIFY(!manager_->isUploading(third->fileId().value));

        // Completing the running one: with nothing queued, nothing else starts.
        rig_.sessions->clearRules();
        rig_.sessions->releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(b.finished, 1, kWait);
        // Time for a cancelled upload to start by mistake. The first one's held part was answered
        // as well, and that must not finish it.
        QTest::qWait(200);
        QCOMPARE(c.progress, 0);
        QCOMPARE(a.finished, 0);
    }

    // A failure does not move the queue on, whereas finishing or cancelling does. The waiting
    // upload stays put until something else starts it.
    void failLeavesQueueWaiting()
    {
        rig_.sessions->setRule(
            kSaveFilePart,
            RequestRule(Reply::Error, testserver::wordBytes({kErrorInternal}), 0, 2));
        auto first = voiceReader(100);
        auto second = voiceReader(100);
        Events a, b;
        manager_->upload(first, a.onProgress(), a.onFailure());
        manager_->upload(second, b.onProgress(), b.onFailure());
        QTRY_COMPARE_WITH_TIMEOUT(a.failures, 1, kWait);
        QTest::qWait(300);
        QCOMPARE(b.progress, 0);
        QVERIFY(manager_->isUploading(second->fileId().value));
        // Cancelling an id held nowhere starts the waiting upload.
        manager_->cancelUpload(12345);
        QTRY_COMPARE_WITH_TIMEOUT(b.finished, 1, kWait);
        // The failed one is still there for a retry.
        manager_->retryUpload(first->fileId().value);
        QTRY_COMPARE_WITH_TIMEOUT(a.finished, 1, kWait);
    }

    void notFinishedWhileInFlight()
    {
        rig_.sessions->setRule(kSaveFilePart, RequestRule(Reply::Hold));
        // Three parts: two of 32768 and a rest of 4464. Up to four may be in flight, so all are
        // sent while none is answered.
        auto reader = voiceReader(70000);
        bool sawAllReadInFlight = false;
        Events events;
        manager_->upload(
            reader,
            [&](Upload* u) {
                // The state under test: all parts read, none left to send, but answers still
                // missing. Sending the last part must not be taken for the end.
                if (!u->hasUnsentParts() && !u->requests.isEmpty()) {
                    sawAllReadInFlight = true;
                    // A failing QVERIFY returns from the lambda and not from the test, though it
                    // still marks the test as failed.
                    QVERIFY(!u->isFinished());
                }
            },
            events.onFailure());
        QTRY_VERIFY_WITH_TIMEOUT(sawAllReadInFlight, kWait);
        rig_.sessions->clearRules();
        rig_.sessions->releaseHeld();
    }

    void fourPartsInFlightAtMost()
    {
        const QString path = pathOf("big.bin");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 64 MiB in parts of 131072 make 512 parts, enough for the limit to be reached again
            // and again.
            QVERIFY(f.resize(64 * 1024 * 1024));
        }
        auto reader = QSharedPointer<FileReader>::create(path);
        QVERIFY(reader->initialize(FileReader::Automatic));
        Events events;
        manager_->upload(reader, events.onProgress(), events.onFailure());
        QTRY_COMPARE_WITH_TIMEOUT(events.finished, 1, 240000);
        // Compared for equality, so the test also fails when fewer than four parts are ever seen
        // in flight.
        QCOMPARE(events.maxInFlight, 4);
        QCOMPARE(partsOf(reader->fileId().value).size(), 512);
    }

    // A dropped connection ends every part session with its parts in flight;
    // they are sent again once the connection is back, without counting as
    // failed sends, and the file arrives whole. So too when the server is
    // away for a while.
    void connectionDropCompletes_data()
    {
        QTest::addColumn<bool>("serverAway");
        QTest::newRow("drop") << false;
        QTest::newRow("server away a while") << true;
    }

    void connectionDropCompletes()
    {
        QFETCH(bool, serverAway);
        // The first four parts stay unanswered until the drop.
        rig_.sessions->setRule(kSaveFilePart, RequestRule(Reply::Hold, {}, 0, 4));
        // Seven parts, six full and one of 777 bytes. With four in flight at the drop, three have
        // not been sent yet.
        const QByteArray bytes = randomBytes(6 * UploadFile::kLargePart + 777);
        auto reader = documentReader("dropped.bin", bytes);
        QVERIFY(reader);
        nettest::Reconnector reconnector(rig_.service);
        testsupport::LogRecorder log;
        Events events;
        manager_->upload(reader, events.onProgress(), events.onFailure());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.sessions->heldCount(), 4, kWait);
        if (serverAway) {
            // Remembered before the stop, because the server has to come back on the same port for
            // the client to find it.
            const quint16 port = rig_.server.port();
            rig_.server.stop();
            // Back once the service has given up on it at least once.
            QTRY_VERIFY_WITH_TIMEOUT(reconnector.disconnects >= 2, kWait);
            // One for each part in flight. While the server is away nothing is sent again, so the
            // number does not grow.
            QCOMPARE(log.count("TLPSaveFilePart Error::SessionCleanup"), 4);
            QVERIFY(manager_->isUploading(reader->fileId().value));
            QVERIFY(rig_.server.start(QHostAddress(rig_.servers.resolvedAddress()), port));
        } else {
            rig_.server.closeAllConnections();
        }
        QTRY_COMPARE_WITH_TIMEOUT(events.finished, 1, kWait);
        QCOMPARE(events.failures, 0);
        // Parts lost with their session do not use up the second try. Otherwise a long outage
        // would fail the upload.
        QCOMPARE(log.count("onPartError()"), 0);
        // At least four, since a further drop during the recovery may end some parts again.
        QVERIFY(log.count("TLPSaveFilePart Error::SessionCleanup") >= 4);
        QCOMPARE(rig_.sessions->uploadedFile(reader->fileId().value), bytes);
        QVERIFY(!manager_->isUploading(reader->fileId().value));
    }

    // When the connection does not come back, the upload still fails, and a
    // retry once it is back sends the parts that were in flight.
    void serverGoneFails()
    {
        rig_.sessions->setRule(kSaveFilePart, RequestRule(Reply::Hold));
        // Exactly three full parts, fewer than the four allowed at once, so the whole file is in
        // flight when the server goes.
        const QByteArray bytes = randomBytes(3 * UploadFile::kLargePart);
        auto reader = documentReader("gone.bin", bytes);
        QVERIFY(reader);
        nettest::Reconnector reconnector(rig_.service);
        testsupport::LogRecorder log;
        Events events;
        manager_->upload(reader, events.onProgress(), events.onFailure());
        // A reconnect under load sends the held parts again: at least the three.
        QTRY_VERIFY_WITH_TIMEOUT(rig_.sessions->heldCount() >= 3, kWait);
        const quint16 port = rig_.server.port();
        rig_.server.stop();
        QTRY_COMPARE_WITH_TIMEOUT(events.failures, 1, kWait);
        QCOMPARE(events.finished, 0);
        QVERIFY(!manager_->isUploading(reader->fileId().value));
        // The failure names the lost session as its cause, and it is reported once although three
        // parts were lost.
        QCOMPARE(log.count("onPartError() Error::SessionCleanup"), 1);

        rig_.sessions->clearRules();
        QVERIFY(rig_.server.start(QHostAddress(rig_.servers.resolvedAddress()), port));
        // The retry waits for the service to be connected again, so that it does not run into the
        // same outage.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.service->state(), qint32(crv::net::ServiceConnected), kWait);
        manager_->retryUpload(reader->fileId().value);
        QTRY_COMPARE_WITH_TIMEOUT(events.finished, 1, kWait);
        QCOMPARE(events.failures, 1);
        QCOMPARE(rig_.sessions->uploadedFile(reader->fileId().value), bytes);
    }

    // Many documents chosen at once (mixed sizes, one path twice) queue
    // without holding a file open each, and go one after another in order,
    // each once and whole. The cancelled ones never reach the server; a
    // dropped connection on the way loses and repeats none.
    void manyDocumentsAtOnce_data()
    {
        QTest::addColumn<bool>("cancelHalf");
        QTest::addColumn<bool>("drop");
        QTest::newRow("all") << false << false;
        QTest::newRow("half cancelled") << true << false;
        QTest::newRow("connection dropped") << false << true;
    }

    void manyDocumentsAtOnce()
    {
        QFETCH(bool, cancelHalf);
        QFETCH(bool, drop);
        constexpr int kCount = 200;
        QList<QSharedPointer<FileReader>> readers;
        QList<QByteArray> contents;
        for (int i = 0; i < kCount; ++i) {
            QSharedPointer<FileReader> reader;
            // True for 5, 15, 25 and so on, 20 of the 200. The list is not empty by then, so
            // last() is valid, and it is the reader made just before. Both share a path, but each
            // is uploaded under its own id.
            if (i % 10 == 5) {
                // The same file chosen twice.
                reader = QSharedPointer<FileReader>::create(readers.last()->filePath());
                QVERIFY(reader->initialize(FileReader::AsDocument));
                contents.append(contents.last());
            } else {
                // Sizes from 1 to 263143 bytes, spread by the factor: i = 0 gives 1, i = 1 gives
                // 7920, and i = 34 wraps round to 6104. The 1 added keeps a file from being empty,
                // which would fail at the start.
                contents.append(randomBytes(1 + (i * 7919) % (2 * UploadFile::kLargePart + 999)));
                reader = documentReader(QStringLiteral("many-%1.bin").arg(i), contents.last());
                QVERIFY(reader);
            }
            readers.append(reader);
        }
        std::unique_ptr<nettest::Reconnector> reconnector;
        if (drop)
            reconnector = std::make_unique<nettest::Reconnector>(rig_.service);
        // The first part waits, so that every upload is handed over at once.
        rig_.sessions->setRule(kSaveFilePart, RequestRule(Reply::Hold, {}, 0, 1));
        // Given its full size at once. The callbacks hold the addresses of the elements, and a
        // vector that grew would move them.
        std::vector<Events> events(kCount);
        for (int i = 0; i < kCount; ++i)
            manager_->upload(readers[i], events[i].onProgress(), events[i].onFailure());
        // The running upload holds its file open, the queued ones none.
        QVERIFY2(openFiles(dir_->path()) <= 1,
                 qPrintable(QString::number(openFiles(dir_->path()))));
        QList<bool> cancelled(kCount, false);
        if (cancelHalf) {
            // The odd ones, which leaves 100 to be sent. Number 0 is running already, so each
            // cancelled upload is still in the queue.
            for (int i = 1; i < kCount; i += 2) {
                manager_->cancelUpload(readers[i]->fileId().value);
                cancelled[i] = true;
            }
        }
        // The held part must have arrived before it is released. A release with nothing held would
        // leave it waiting.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.sessions->heldCount(), 1, kWait);
        rig_.sessions->releaseHeld();
        if (drop) {
            // Drops the connection once upload 100 is through, with uploads finished before it and
            // others still queued behind it.
            QTRY_COMPARE_WITH_TIMEOUT(events[kCount / 2].finished, 1, kWait);
            rig_.server.closeAllConnections();
        }
        for (int i = 0; i < kCount; ++i) {
            if (cancelled[i])
                continue;
            QTRY_COMPARE_WITH_TIMEOUT(events[i].finished, 1, 120000);
        }

        // Announced in the order handed over, each once.
        QList<quint64> announced;
        for (const auto& init : rig_.sessions->uploadInits()) {
            // Keeps the first announcement of each id. A dropped connection can make the server
            // see one again, which does not change the order.
            if (!announced.contains(init.fileId))
                announced.append(init.fileId);
        }
        QList<quint64> expected;
        for (int i = 0; i < kCount; ++i) {
            if (!cancelled[i])
                expected.append(readers[i]->fileId().value);
        }
        QCOMPARE(announced, expected);
        for (int i = 0; i < kCount; ++i) {
            const quint64 id = readers[i]->fileId().value;
            QCOMPARE(events[i].failures, 0);
            QVERIFY(!manager_->isUploading(id));
            if (cancelled[i]) {
                // A cancelled upload reports neither progress nor failure, and the server holds
                // nothing under its id.
                QCOMPARE(events[i].progress, 0);
                QVERIFY(rig_.sessions->uploadedFile(id).isEmpty());
                continue;
            }
            QCOMPARE(events[i].finished, 1);
            QCOMPARE(rig_.sessions->uploadedFile(id), contents[i]);
            // Each part once; after a drop a part whose session went away
            // unanswered may have gone twice.
            const auto parts = partsByIndex(id);
            // Rounded up: a file of 131073 bytes needs two parts.
            const qint64 partsCount =
                (contents[i].size() + UploadFile::kLargePart - 1) / UploadFile::kLargePart;
            if (!drop)
                QCOMPARE(parts.size(), partsCount);
            // After a drop the exact count is not known, so it is checked that each index arrived
            // at least once.
            for (int p = 0; p < partsCount; ++p)
                QVERIFY(std::any_of(parts.begin(), parts.end(),
                                    [p](const auto& part) { return part.index == p; }));
        }
        QVERIFY(rig_.sessions->uploadFaults().isEmpty());
        // Nothing is left open once they are through.
        QCOMPARE(openFiles(dir_->path()), 0);
    }

    // clear() drops the running upload and the queue without calling back.
    void clearDropsEverything()
    {
        rig_.sessions->setRule(kSaveFilePart, RequestRule(Reply::Hold));
        auto first = voiceReader(100);
        auto second = voiceReader(100);
        Events a, b;
        manager_->upload(first, a.onProgress(), a.onFailure());
        manager_->upload(second, b.onProgress(), b.onFailure());
        QTRY_COMPARE_WITH_TIMEOUT(a.progress, 1, kWait);
        manager_->clear();
        QVERIFY(!manager_->isUploading(first->fileId().value));
        QVERIFY(!manager_->isUploading(second->fileId().value));
        rig_.sessions->clearRules();
        // Answers the part of an upload that is gone by now. The wait afterwards gives a stray
        // callback time to show.
        rig_.sessions->releaseHeld();
        QTest::qWait(300);
        // The first upload's progress is left out of the sum: it was 1 before clear() was called.
        QCOMPARE(a.finished + a.failures + b.progress, 0);
    }

    // Input media of finished uploads, read without the network.
    void inputMediaKinds()
    {
        // This variable hides the helper function of the same name, hence ::text() further down.
        auto text = QSharedPointer<FileReader>::create();
        QVERIFY(text->initLongText(QStringLiteral("a long text")));
        Upload textUpload(text, {}, {});
        // prepare() comes first, as it sets up the files that readAll() goes through. The checksum
        // is compared after all parts have been read.
        QVERIFY(textUpload.prepare());
        readAll(textUpload);
        const auto textMedia = textUpload.inputMedia();
        auto* doc = textMedia->asInputMediaUploadedDocument();
        QVERIFY(doc);
        QCOMPARE(::text(doc->mimeType), QStringLiteral("text/plain"));
        QCOMPARE(raw(doc->file->asInputFile()->md5Checksum), md5(text->data()));
        QVERIFY(textUpload.caption().isEmpty());

        auto voice = voiceReader(100);
        Upload voiceUpload(voice, {}, {});
        QVERIFY(voiceUpload.prepare());
        readAll(voiceUpload);
        const auto voiceMedia = voiceUpload.inputMedia();
        auto* audio = voiceMedia->asInputMediaUploadedAudio();
        QVERIFY(audio);
        QCOMPARE(audio->duration.value, 3);
        QCOMPARE(::text(audio->mimeType), QStringLiteral("audio/ogg; codecs=opus"));
        QVERIFY(voiceUpload.caption().isEmpty());

        auto plain = documentReader("plain.bin", randomBytes(10));
        Upload plainUpload(plain, {}, {});
        QVERIFY(plainUpload.prepare());
        // One file, so no thumbnail goes along, and the media is the plain document kind.
        QCOMPARE(plainUpload.files().size(), 1);
        readAll(plainUpload);
        QVERIFY(plainUpload.inputMedia()->asInputMediaUploadedDocument());
    }

    void inputMediaGeoPoint()
    {
        QImage image(100, 80, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = pathOf("geo.jpg");
        QVERIFY(image.save(path, "JPG"));
        crv::QExifMetadata meta;
        meta.setValue(crv::QExifMetadata::GpsLatitudeRef, crv::QExifValue(QStringLiteral("N")));
        meta.setValue(crv::QExifMetadata::GpsLatitude,
                      crv::QExifValue(QVector<crv::QExifRational>{{10, 1}, {30, 1}, {0, 1}}));
        meta.setValue(crv::QExifMetadata::GpsLongitudeRef, crv::QExifValue(QStringLiteral("W")));
        meta.setValue(crv::QExifMetadata::GpsLongitude,
                      crv::QExifValue(QVector<crv::QExifRational>{{20, 1}, {15, 1}, {0, 1}}));
        // The position is written into the finished JPEG before a reader opens it, since the
        // reader takes it from the file.
        QVERIFY(meta.saveToJpeg(path));
        auto reader = QSharedPointer<FileReader>::create(path);
        QVERIFY(reader->initialize(FileReader::Automatic));
        reader->setCaption(QStringLiteral("here"), true);
        Upload upload(reader, {}, {});
        QVERIFY(upload.prepare());
        readAll(upload);
        const auto media = upload.inputMedia();
        auto* photo = media->asInputMediaUploadedPhotoExt();
        QVERIFY(photo);
        auto* geo = photo->geoPoint->asInputGeoPoint();
        QVERIFY(geo);
        QCOMPARE(geo->latitude.value, 10.5);
        // 20 + 15/60 = 20.25, negative because the reference is "W". Without the reference the
        // point would lie in the east.
        QCOMPARE(geo->longitude.value, -20.25);
        QCOMPARE(upload.caption(), QStringLiteral("here"));
        const auto file = upload.inputFile();
        // The checksum covers the picture as the reader prepared it for sending, not the file on
        // disk.
        QCOMPARE(raw(file->asInputFile()->md5Checksum), md5(reader->data()));
    }
};

QTEST_MAIN(TestUploads)
#include "tst_uploads.moc"
