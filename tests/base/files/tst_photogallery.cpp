// Photos grouped into gallery messages on loopback: the grouping by the
// configured size, one gallery uploading at a time, the send once every photo
// is up, failed photos held for a resend, the size stop, resets, repeated
// calls, and galleries cancelled or deleted before they went out.

#include "filesrig.h"

#include "tests/support/runtimeconfigscope.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/photos.h"

#include <QTest>

#include <algorithm>

using crv::base::HistoryMessage;
using filesrig::kFriendPeer;
using filesrig::Reader;
using testsupport::RuntimeConfigScope;

namespace {

constexpr int kWait = 30000;

// The file ids of a sent gallery, in their order.
QList<quint64> galleryFileIds(const QSharedPointer<tl::TLInputMedia>& media)
{
    QList<quint64> out;
    auto* gallery = media ? media->asInputMediaUploadedPhotoGallery() : nullptr;
    if (!gallery)
        return {quint64(-1)};
    for (const auto& file : gallery->files) {
        auto* input = file ? file->asInputFile() : nullptr;
        out.append(input ? input->id.value : 0);
    }
    return out;
}

QList<quint64> idsOf(const QList<Reader>& readers)
{
    QList<quint64> out;
    for (const Reader& reader : readers)
        out.append(reader->fileId().value);
    return out;
}

}  // namespace

class TestPhotoGallery : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void groups_data();
    void groups();
    void failedPhotoHoldsTheGallery();
    void lastPhotoFailingLetsTheNextGo();
    void everyPhotoFailing_data();
    void everyPhotoFailing();
    void deletedFailedGalleryDropsItsUploads();
    void tooLargePhotoStopsTheWalk();
    void otherFilesArePassedOver();
    void nothingFiled_data();
    void nothingFiled();
    void resetDropsPendingGalleries();
    void secondCallDoesNotUploadAgain();
    void cancelledPhotoDropsItsGallery();
    void deletedPendingGalleryIsNotSent();
    void deletedQueuedGalleryLeavesTheRunningOne();

private:
    QList<Reader> photos(int count, const QString& prefix = QStringLiteral("p"));
    // The pending message that shows a photo; null without one.
    HistoryMessage* messageOf(const Reader& reader);
    QList<QList<quint64>> sentGalleries();

    filesrig::FilesRig rig_;
};

void TestPhotoGallery::initTestCase()
{
    QString reason;
    if (!rig_.start(&reason))
        QFAIL(qPrintable(reason));
}

void TestPhotoGallery::cleanupTestCase()
{
    rig_.finish();
}

void TestPhotoGallery::init()
{
    rig_.begin();
}

void TestPhotoGallery::cleanup()
{
    const QString faults = rig_.end();
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
}

QList<Reader> TestPhotoGallery::photos(int count, const QString& prefix)
{
    QList<Reader> out;
    for (int i = 0; i < count; ++i)
        out.append(rig_.photo(QStringLiteral("%1%2.png").arg(prefix).arg(i), false,
                              QStringLiteral("caption %1").arg(i)));
    return out;
}

HistoryMessage* TestPhotoGallery::messageOf(const Reader& reader)
{
    return rig_.messagesOf(rig_.model()->photo(qint64(reader->fileId().value))).value(0);
}

QList<QList<quint64>> TestPhotoGallery::sentGalleries()
{
    QList<QList<quint64>> out;
    for (const auto& request : rig_.sentMessages())
        out.append(galleryFileIds(rig_.mediaOf(*request)));
    return out;
}

void TestPhotoGallery::groups_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("gallerySize");
    QTest::addColumn<QList<int>>("groups");
    QTest::newRow("25 by 10") << 25 << 10 << QList<int>{10, 10, 5};
    QTest::newRow("one photo") << 1 << 10 << QList<int>{1};
    QTest::newRow("5 by 2") << 5 << 2 << QList<int>{2, 2, 1};
    // A size below 1 is the built-in 10.
    QTest::newRow("12 by 0") << 12 << 0 << QList<int>{10, 2};
    QTest::newRow("3 by -4") << 3 << -4 << QList<int>{3};
}

void TestPhotoGallery::groups()
{
    QFETCH(int, count);
    QFETCH(int, gallerySize);
    QFETCH(QList<int>, groups);
    const RuntimeConfigScope scope(
        [&](crv::config::RuntimeConfig& config) { config.maxImageGallerySize = gallerySize; });
    const QList<Reader> files = photos(count);
    rig_.ctx()->sendPhotoGallery(kFriendPeer, files);
    QCOMPARE(rig_.ctx()->photoGalleryCount(), qsizetype(groups.size()));

    // One pending message per group, showing its photos, each with the
    // caption of the first photo; only the first group is uploading.
    QList<QList<Reader>> expected;
    int at = 0;
    for (int size : groups) {
        expected.append(files.mid(at, size));
        at += size;
    }
    for (int g = 0; g < expected.size(); ++g) {
        HistoryMessage* message = messageOf(expected[g].first());
        QVERIFY(message);
        QVERIFY(message->id() < 0);
        QCOMPARE(message->text(), QStringLiteral("caption 0"));
        for (const Reader& reader : expected[g]) {
            QCOMPARE(messageOf(reader), message);
            QCOMPARE(rig_.ctx()->isUploading(reader->fileId().value), g == 0);
        }
    }

    QTRY_COMPARE_WITH_TIMEOUT(rig_.sentMessages().size(), groups.size(), kWait);
    QList<QList<quint64>> sent;
    QList<quint64> announcedInOrder;
    for (const auto& group : expected) {
        sent.append(idsOf(group));
        announcedInOrder += idsOf(group);
    }
    QCOMPARE(sentGalleries(), sent);
    // Every photo of a gallery was announced before the next gallery's.
    QCOMPARE(rig_.announced(), announcedInOrder);
    QCOMPARE(rig_.ctx()->photoGalleryCount(), qsizetype(0));
    QVERIFY(rig_.context.facade.shown.isEmpty());
}

// A failed photo is not left out: the gallery shows the failure and waits;
// resending it uploads that photo and sends the whole gallery in its order.
void TestPhotoGallery::failedPhotoHoldsTheGallery()
{
    const QList<Reader> files = photos(3);
    rig_.failInitsOf({files[1]->fileId().value});
    rig_.ctx()->sendPhotoGallery(kFriendPeer, files);
    HistoryMessage* message = messageOf(files[0]);
    QVERIFY(message);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.ctx()->failedPhotoGalleryCount(), qsizetype(1), kWait);
    QCOMPARE(rig_.ctx()->photoGalleryCount(), qsizetype(0));
    QVERIFY(rig_.model()->photo(qint64(files[1]->fileId().value))->failed());
    QVERIFY(!rig_.model()->photo(qint64(files[0]->fileId().value))->failed());
    QVERIFY(message->isFailed());
    QVERIFY(message->isPending());
    QTest::qWait(300);
    QVERIFY(rig_.sentMessages().isEmpty());
    // A gallery photo reports no failure box.
    QVERIFY(rig_.context.facade.shown.isEmpty());

    rig_.failInitsOf({});
    QVERIFY(rig_.ctx()->controller()->resendMessage(message));
    QVERIFY(!message->isFailed());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.sentMessages().size(), 1, kWait);
    QCOMPARE(sentGalleries().first(), idsOf(files));
    QCOMPARE(rig_.ctx()->failedPhotoGalleryCount(), qsizetype(0));
    // Each photo went up once; the failed one was announced again.
    QCOMPARE(rig_.announced().count(files[0]->fileId().value), 1);
    QCOMPARE(rig_.announced().count(files[2]->fileId().value), 1);
    QVERIFY(rig_.context.facade.shown.isEmpty());
}

// The gallery whose last photo failed hands over to the next one, which
// goes out; a retry of the failed photo then sends the first one too.
void TestPhotoGallery::lastPhotoFailingLetsTheNextGo()
{
    const RuntimeConfigScope scope(
        [](crv::config::RuntimeConfig& config) { config.maxImageGallerySize = 2; });
    const QList<Reader> files = photos(3);
    rig_.failInitsOf({files[1]->fileId().value});
    rig_.ctx()->sendPhotoGallery(kFriendPeer, files);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.sentMessages().size(), 1, kWait);
    QCOMPARE(sentGalleries().first(), QList<quint64>{files[2]->fileId().value});
    QCOMPARE(rig_.ctx()->photoGalleryCount(), qsizetype(0));
    QCOMPARE(rig_.ctx()->failedPhotoGalleryCount(), qsizetype(1));
    HistoryMessage* held = messageOf(files[0]);
    QVERIFY(held);
    QVERIFY(held->isFailed());

    rig_.failInitsOf({});
    crv::base::RVMediaData* media = rig_.model()->photo(qint64(files[1]->fileId().value));
    media->retryUpload();
    QTRY_COMPARE_WITH_TIMEOUT(rig_.sentMessages().size(), 2, kWait);
    QCOMPARE(sentGalleries().last(), idsOf(files.mid(0, 2)));
    QCOMPARE(rig_.ctx()->failedPhotoGalleryCount(), qsizetype(0));
    QVERIFY(!held->isFailed());
    QVERIFY(rig_.context.facade.shown.isEmpty());
}

void TestPhotoGallery::everyPhotoFailing_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("one photo") << 1;
    QTest::newRow("three photos") << 3;
}

// An album none of whose photos went up is marked failed, not left on the
// clock; a resend that fails again keeps it so, one that works sends it.
void TestPhotoGallery::everyPhotoFailing()
{
    QFETCH(int, count);
    const QList<Reader> files = photos(count);
    const QList<quint64> ids = idsOf(files);
    rig_.failInitsOf(QSet<quint64>(ids.begin(), ids.end()));
    rig_.ctx()->sendPhotoGallery(kFriendPeer, files);
    HistoryMessage* message = messageOf(files[0]);
    QVERIFY(message);
    QVERIFY(!message->isFailed());
    QTRY_VERIFY_WITH_TIMEOUT(message->isFailed(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.ctx()->failedPhotoGalleryCount(), qsizetype(1), kWait);
    QCOMPARE(rig_.announced().size(), count);

    QVERIFY(rig_.ctx()->controller()->resendMessage(message));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.announced().size(), 2 * count, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(message->isFailed(), kWait);
    QCOMPARE(rig_.ctx()->failedPhotoGalleryCount(), qsizetype(1));
    QVERIFY(rig_.sentMessages().isEmpty());

    rig_.failInitsOf({});
    QVERIFY(rig_.ctx()->controller()->resendMessage(message));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.sentMessages().size(), 1, kWait);
    QCOMPARE(sentGalleries().first(), ids);
    QCOMPARE(rig_.ctx()->failedPhotoGalleryCount(), qsizetype(0));
    QVERIFY(!message->isFailed());
    QVERIFY(rig_.context.facade.shown.isEmpty());
}

// Deleting a failed album forgets its failed uploads: nothing of it is
// uploaded or sent afterwards.
void TestPhotoGallery::deletedFailedGalleryDropsItsUploads()
{
    const QList<Reader> files = photos(2);
    rig_.failInitsOf({files[0]->fileId().value});
    rig_.ctx()->sendPhotoGallery(kFriendPeer, files);
    HistoryMessage* message = messageOf(files[0]);
    QVERIFY(message);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.ctx()->failedPhotoGalleryCount(), qsizetype(1), kWait);
    QVERIFY(rig_.ctx()->isUploadFailed(files[0]->fileId().value));

    rig_.model()->markMessageDeleted(message);
    QCOMPARE(rig_.ctx()->failedPhotoGalleryCount(), qsizetype(0));
    QVERIFY(!rig_.ctx()->isUploadFailed(files[0]->fileId().value));
    rig_.failInitsOf({});
    rig_.model()->photo(qint64(files[0]->fileId().value))->retryUpload();
    Reader later = rig_.document(QStringLiteral("after.txt"), "after");
    rig_.ctx()->sendFile(kFriendPeer, later);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.sentMessages().size(), 1, kWait);
    QCOMPARE(rig_.announced().count(files[0]->fileId().value), 1);
    QVERIFY(!rig_.mediaOf(*rig_.sentMessages().first())->asInputMediaUploadedPhotoGallery());
}

void TestPhotoGallery::tooLargePhotoStopsTheWalk()
{
    QList<Reader> files = photos(25);
    files[12] = rig_.photo(QStringLiteral("large.png"), true);
    QVERIFY(files[12]);
    const qint64 limit = 20000;
    QVERIFY(files[12]->size() >= limit);
    QVERIFY(files[11]->size() < limit);
    const RuntimeConfigScope scope(
        [&](crv::config::RuntimeConfig& config) { config.fileSizeLimit = limit; });
    rig_.ctx()->sendPhotoGallery(kFriendPeer, files);
    QCOMPARE(rig_.shownTexts(),
             QStringList{"showInfo:Couldn't upload \"large.png\" image, because it is too large "
                         "(max size = 19 Kb)"});
    QCOMPARE(rig_.ctx()->photoGalleryCount(), qsizetype(2));
    // The second message shows positions 10 to 19; only 10 and 11 go up.
    HistoryMessage* second = messageOf(files[10]);
    QVERIFY(second);
    QCOMPARE(messageOf(files[19]), second);
    QVERIFY(messageOf(files[20]) == nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.sentMessages().size(), 2, kWait);
    QCOMPARE(sentGalleries().last(), idsOf(files.mid(10, 2)));
    QVERIFY(!rig_.announced().contains(files[12]->fileId().value));
    QVERIFY(!rig_.announced().contains(files[13]->fileId().value));
}

void TestPhotoGallery::otherFilesArePassedOver()
{
    const RuntimeConfigScope scope(
        [](crv::config::RuntimeConfig& config) { config.maxImageGallerySize = 2; });
    const QList<Reader> pictures = photos(3);
    Reader document = rig_.document(QStringLiteral("notes.txt"), "notes");
    // Positions: photo, document | photo, photo. A group whose first place
    // holds no photo opens no gallery, so its photos are left out too.
    Reader opening = rig_.document(QStringLiteral("first.txt"), "first");
    rig_.ctx()->sendPhotoGallery(kFriendPeer,
                                 {pictures[0], document, opening, pictures[1], pictures[2]});
    QCOMPARE(rig_.ctx()->photoGalleryCount(), qsizetype(2));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.sentMessages().size(), 2, kWait);
    QCOMPARE(sentGalleries(), (QList<QList<quint64>>{idsOf({pictures[0]}), idsOf({pictures[2]})}));
    QVERIFY(!rig_.announced().contains(document->fileId().value));
    QVERIFY(!rig_.announced().contains(pictures[1]->fileId().value));
}

void TestPhotoGallery::nothingFiled_data()
{
    QTest::addColumn<qint64>("peerId");
    QTest::addColumn<int>("count");
    QTest::newRow("empty list") << qint64(filesrig::kFriend) << 0;
    QTest::newRow("missing peer") << qint64(777) << 2;
    QTest::newRow("read-only peer") << qint64(ctxtest::kSelfId) << 2;
}

void TestPhotoGallery::nothingFiled()
{
    QFETCH(qint64, peerId);
    QFETCH(int, count);
    const QList<Reader> files = photos(count);
    rig_.ctx()->sendPhotoGallery(PeerId{PeerId::User, peerId}, files);
    QCOMPARE(rig_.ctx()->photoGalleryCount(), qsizetype(0));
    for (const Reader& reader : files) {
        QVERIFY(!messageOf(reader));
        QVERIFY(!rig_.ctx()->isUploading(reader->fileId().value));
    }
    QVERIFY(rig_.context.facade.shown.isEmpty());
}

void TestPhotoGallery::resetDropsPendingGalleries()
{
    rig_.context.silence(filesrig::kInitUpload);
    rig_.ctx()->sendPhotoGallery(kFriendPeer, photos(2, QStringLiteral("old")));
    QCOMPARE(rig_.ctx()->photoGalleryCount(), qsizetype(1));
    rig_.ctx()->reset();
    QCOMPARE(rig_.ctx()->photoGalleryCount(), qsizetype(0));

    // A later gallery is not held up by the one the reset dropped.
    rig_.context.addUser(filesrig::kFriend);
    const QList<Reader> fresh = photos(1, QStringLiteral("new"));
    rig_.ctx()->sendPhotoGallery(kFriendPeer, fresh);
    QCOMPARE(rig_.ctx()->photoGalleryCount(), qsizetype(1));
    QVERIFY(rig_.ctx()->isUploading(fresh.first()->fileId().value));
    // Announced at the server, and so not left to arrive during the next test.
    QTRY_VERIFY_WITH_TIMEOUT(rig_.announced().contains(fresh.first()->fileId().value), kWait);
}

void TestPhotoGallery::secondCallDoesNotUploadAgain()
{
    rig_.context.answerDefault(filesrig::kInitUpload, 300);
    const QList<Reader> first = photos(2, QStringLiteral("a"));
    const QList<Reader> second = photos(1, QStringLiteral("b"));
    rig_.ctx()->sendPhotoGallery(kFriendPeer, first);
    rig_.ctx()->sendPhotoGallery(kFriendPeer, second);
    QCOMPARE(rig_.ctx()->photoGalleryCount(), qsizetype(2));
    QVERIFY(!rig_.ctx()->isUploading(second.first()->fileId().value));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.sentMessages().size(), 2, kWait);
    QCOMPARE(sentGalleries(), (QList<QList<quint64>>{idsOf(first), idsOf(second)}));
    QTest::qWait(700);
    QCOMPARE(rig_.announced(), idsOf(first) + idsOf(second));
}

// A click on an uploading tile cancels that photo and deletes the message:
// the rest of its gallery is dropped and the next gallery goes out.
void TestPhotoGallery::cancelledPhotoDropsItsGallery()
{
    const RuntimeConfigScope scope(
        [](crv::config::RuntimeConfig& config) { config.maxImageGallerySize = 2; });
    rig_.context.silence(filesrig::kInitUpload);
    const QList<Reader> files = photos(3);
    rig_.ctx()->sendPhotoGallery(kFriendPeer, files);
    QVERIFY(rig_.ctx()->isUploading(files[0]->fileId().value));
    HistoryMessage* cancelled = messageOf(files[0]);
    QVERIFY(cancelled);

    rig_.context.answerDefault(filesrig::kInitUpload);
    rig_.model()->photo(qint64(files[0]->fileId().value))->cancelUpload();
    QVERIFY(cancelled->isDeleted());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.sentMessages().size(), 1, kWait);
    QCOMPARE(sentGalleries().first(), QList<quint64>{files[2]->fileId().value});
    QCOMPARE(rig_.ctx()->photoGalleryCount(), qsizetype(0));
    QVERIFY(!rig_.ctx()->isUploading(files[1]->fileId().value));
    QVERIFY(rig_.context.facade.shown.isEmpty());
}

// A pending gallery deleted as the conversation view does it (the deleted
// mark alone) is never sent; the next gallery still goes out.
void TestPhotoGallery::deletedPendingGalleryIsNotSent()
{
    const RuntimeConfigScope scope(
        [](crv::config::RuntimeConfig& config) { config.maxImageGallerySize = 2; });
    const QList<Reader> files = photos(3);
    rig_.ctx()->sendPhotoGallery(kFriendPeer, files);
    HistoryMessage* deleted = messageOf(files[0]);
    QVERIFY(deleted);
    deleted->setDeleted(true);
    QTRY_VERIFY_WITH_TIMEOUT(rig_.announced().contains(files[2]->fileId().value), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.ctx()->photoGalleryCount(), qsizetype(0), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.sentMessages().isEmpty(), kWait);
    QCOMPARE(sentGalleries(), QList<QList<quint64>>{QList<quint64>{files[2]->fileId().value}});
    QVERIFY(deleted->isDeleted());
}

// Deleting a gallery that waits behind a running one drops only it: the
// running gallery's photos are uploaded once and it goes out alone.
void TestPhotoGallery::deletedQueuedGalleryLeavesTheRunningOne()
{
    const RuntimeConfigScope scope(
        [](crv::config::RuntimeConfig& config) { config.maxImageGallerySize = 2; });
    rig_.context.answerDefault(filesrig::kInitUpload, 300);
    const QList<Reader> files = photos(3);
    rig_.ctx()->sendPhotoGallery(kFriendPeer, files);
    HistoryMessage* queued = messageOf(files[2]);
    QVERIFY(queued && queued != messageOf(files[0]));
    rig_.model()->markMessageDeleted(queued);
    QCOMPARE(rig_.ctx()->photoGalleryCount(), qsizetype(1));

    QTRY_COMPARE_WITH_TIMEOUT(rig_.sentMessages().size(), 1, kWait);
    QCOMPARE(sentGalleries().first(),
             (QList<quint64>{files[0]->fileId().value, files[1]->fileId().value}));
    // Uploads go one after another: a later file is announced after any
    // upload of the gallery's photos still queued.
    Reader later = rig_.document(QStringLiteral("after.txt"), "after");
    rig_.ctx()->sendFile(kFriendPeer, later);
    QTRY_VERIFY_WITH_TIMEOUT(rig_.announced().contains(later->fileId().value), kWait);
    QCOMPARE(rig_.announced().count(files[0]->fileId().value), 1);
    QCOMPARE(rig_.announced().count(files[1]->fileId().value), 1);
    QVERIFY(!rig_.announced().contains(files[2]->fileId().value));
}

QTEST_MAIN(TestPhotoGallery)
#include "tst_photogallery.moc"
