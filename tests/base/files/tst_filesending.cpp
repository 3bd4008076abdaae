// Files sent as chat messages through a context on loopback: the size limit
// and the chat check, the pending message, the media cache, the upload with
// its own action at the server, the send when finished, failures and the
// file queue.

#include "filesrig.h"

#include "base/context/contextcontroller.h"
#include "base/model/filesize.h"
#include "base/model/useraction.h"
#include "config/datacache.h"
#include "tests/support/logrecorder.h"
#include "tests/support/runtimeconfigscope.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/photos.h"

#include <QTest>
#include <QThreadPool>

using crv::base::HistoryMessage;
using crv::base::RVUserAction;
using filesrig::kFriendPeer;
using filesrig::Reader;
using testsupport::LogRecorder;

namespace {

// An upper bound in milliseconds: the waits return as soon as their condition holds.
constexpr int kWait = 20000;

// The file sits in a different class for each kind of uploaded media, so each is tried in turn.
// Null media, any other kind and a file that is not a plain input file all give 0, so comparing
// with a reader's id checks the kind of media as well as the id.
quint64 uploadedFileId(const QSharedPointer<tl::TLInputMedia>& media)
{
    if (!media)
        return 0;
    QSharedPointer<tl::TLInputFile> file;
    if (auto* document = media->asInputMediaUploadedDocument())
        file = document->file;
    else if (auto* audio = media->asInputMediaUploadedAudio())
        file = audio->file;
    else if (auto* photo = media->asInputMediaUploadedPhotoExt())
        file = photo->file;
    else if (auto* thumbed = media->asInputMediaUploadedThumbDocument())
        file = thumbed->file;
    auto* input = file ? file->asInputFile() : nullptr;
    return input ? input->id.value : 0;
}

}  // namespace

// Qt Test calls init() and cleanup() around each test and each data row, so every one gets a fresh
// context from the one shared rig, while the temporary folder and the server carry on.
class TestFileSending : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void formatFileSize_data();
    void formatFileSize();
    void sizeLimit_data();
    void sizeLimit();
    void chatRefused_data();
    void chatRefused();
    void documentIsUploadedThenSent();
    void sentDocumentIsIndexedOnDisk();
    void resetClearsTheUploads();
    void voiceGoesToTheAudioCache();
    void refusedSendMarksTheMessageFailed();
    void failedUploadKeepsTheMessagePending();
    void resendAfterFailedUploadUploadsFirst();
    void resendAfterFailedSendSendsTheUpload();
    void queueSendsOneAfterAnother();
    void emptyQueueSendsNothing();
    void failedUploadMovesTheQueueOn();
    void failedUploadLetsTheWaitingOnesGo();
    void anySentFileMovesTheQueueOn();
    void progressWithoutMediaMovesOnlyTheQueue();
    void cancelledUploadMovesTheQueueOn();

private:
    // The friend's messages that show the reader's medium.
    QList<HistoryMessage*> messagesOf(const Reader& reader, int kind);
    // Waits until `count` messages reached the server.
    bool waitForSends(int count);
    QList<qint32> typingKinds();

    filesrig::FilesRig rig_;
};

void TestFileSending::initTestCase()
{
    QString reason;
    // A failure here makes Qt Test skip all the tests, so none of them runs on a rig that did not
    // start.
    if (!rig_.start(&reason))
        QFAIL(qPrintable(reason));
}

void TestFileSending::cleanupTestCase()
{
    rig_.finish();
}

void TestFileSending::init()
{
    rig_.begin();
}

void TestFileSending::cleanup()
{
    // The context is closed before the check, so it ends even when the check fails. A request the
    // server refused as faulty fails the test although all its own checks passed.
    const QString faults = rig_.end();
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
}

// The model files a medium under the reader's own file id, in a separate collection for each kind;
// a kind other than photo or voice is looked up among the documents. The cast gives the branches
// of the conditional a common type.
QList<HistoryMessage*> TestFileSending::messagesOf(const Reader& reader, int kind)
{
    const qint64 id = qint64(reader->fileId().value);
    crv::base::RVMediaData* media =
        kind == crv::FileReader::Photo ? rig_.model()->photo(id)
        : kind == crv::FileReader::Voice
            ? static_cast<crv::base::RVMediaData*>(rig_.model()->audio(id))
            : rig_.model()->document(id);
    return rig_.messagesOf(media);
}

bool TestFileSending::waitForSends(int count)
{
    // The count covers the whole test, not just what is new since the last wait: after waiting for
    // 1, a resend is awaited with 2. The wait runs the event loop, which the network needs to make
    // progress.
    return QTest::qWaitFor([&] { return rig_.sentMessages().size() >= count; }, kWait);
}

QList<qint32> TestFileSending::typingKinds()
{
    QList<qint32> kinds;
    for (const auto& item : rig_.arrivals(tl::messages::TLPSetTyping::kTypeId)) {
        auto request = ctxtest::requestOf<tl::messages::TLPSetTyping>(item);
        // A request that cannot be read keeps its place as -1, so it cannot pass for a real
        // action.
        kinds.append(request ? RVUserAction(request->action, 0).kind() : -1);
    }
    return kinds;
}

void TestFileSending::formatFileSize_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    // Each change of unit is tested on both sides. Kilobytes are cut, not rounded: 1048575 / 1024
    // is just under 1024 and shows as 1023. Megabytes have one decimal and are the largest unit,
    // so 20 GiB stays 20480.0 MB.
    QTest::newRow("0") << qint64(0) << "0 bytes";
    QTest::newRow("1023") << qint64(1023) << "1023 bytes";
    QTest::newRow("1024") << qint64(1024) << "1 Kb";
    QTest::newRow("1048575") << qint64(1048575) << "1023 Kb";
    QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
    QTest::newRow("1572864") << qint64(1572864) << "1.5 MB";
    QTest::newRow("2^30") << qint64(1073741824) << "1024.0 MB";
    QTest::newRow("20 GiB") << (qint64(20) << 30) << "20480.0 MB";
    QTest::newRow("2^40") << (qint64(1) << 40) << "1048576.0 MB";
}

void TestFileSending::formatFileSize()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(crv::base::formatFileSize(bytes), text);
}

// The size is checked first: a file below the default limit reaches the
// chat check (here refused for the read-only own user), one at the limit
// does not.
void TestFileSending::sizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    // The server's limit; 0 keeps the default.
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("shown");
    // Above every size in the rows, so where this limit is set, only the range of a size field can
    // still refuse a file.
    const qint64 larger = qint64(20) << 30;
    // One byte under the default limit of 2^30, so the refusal has to come from the chat check.
    QTest::newRow("below") << qint64(1073741823) << qint64(0)
                           << "showInfo:Couldn't upload a file to this chat";
    QTest::newRow("at the limit")
        << qint64(1073741824) << qint64(0)
        << "showInfo:Couldn't upload a file, because it is too large (max size = 1024.0 MB)";
    QTest::newRow("larger limit, the largest a size field holds")
        << qint64(2147483647) << larger << "showInfo:Couldn't upload a file to this chat";
    // One byte more than the row before. The text names 2048.0 MB and not the 20480.0 MB of the
    // configured limit, as the smaller of the two bounds counts.
    QTest::newRow("larger limit, where a size field ends")
        << qint64(2147483648) << larger
        << "showInfo:Couldn't upload a file, because it is too large (max size = 2048.0 MB)";
    // Cut to 32 bits, 5 GiB would turn into 1 GiB and pass the larger limit, so this row shows
    // that the size is compared in 64 bits.
    QTest::newRow("larger limit, over 4 GiB")
        << (qint64(5) << 30) << larger
        << "showInfo:Couldn't upload a file, because it is too large (max size = 2048.0 MB)";
}

void TestFileSending::sizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(qint64, limit);
    QFETCH(QString, shown);
    // The scope has a name so that it lives until the end of the test; an unnamed one would be
    // gone before sendFile() runs.
    const testsupport::RuntimeConfigScope scope([limit](crv::config::RuntimeConfig& config) {
        if (limit > 0)
            config.fileSizeLimit = limit;
    });
    // The reader is made while the file has 100 bytes and the file is grown afterwards, so no
    // gigabytes have to be written. The size comparison below shows that the reader reports the
    // size on disk now, not the one it was opened with.
    Reader reader = rig_.document(QStringLiteral("big.bin"), QByteArray(100, 'b'));
    QVERIFY(reader);
    QFile file(reader->filePath());
    QVERIFY(file.resize(size));
    QCOMPARE(reader->size(), size);
    // The own user refuses files in any case, so even a size that is allowed starts no upload of
    // gigabytes.
    rig_.ctx()->sendFile(filesrig::kSelfPeer, reader);
    QCOMPARE(rig_.shownTexts(), QStringList{shown});
    QVERIFY(!rig_.ctx()->isUploading(reader->fileId().value));
    QVERIFY(rig_.model()->document(qint64(reader->fileId().value)) == nullptr);
}

void TestFileSending::chatRefused_data()
{
    QTest::addColumn<qint64>("peerId");
    // begin() adds only the own user and the friend, so no peer has this id.
    QTest::newRow("missing peer") << qint64(777);
    QTest::newRow("read-only peer") << qint64(ctxtest::kSelfId);
}

void TestFileSending::chatRefused()
{
    QFETCH(qint64, peerId);
    Reader reader = rig_.document(QStringLiteral("a.txt"), "hello");
    rig_.ctx()->sendFile(PeerId{PeerId::User, peerId}, reader);
    QCOMPARE(rig_.shownTexts(), QStringList{"showInfo:Couldn't upload a file to this chat"});
    QVERIFY(!rig_.ctx()->isUploading(reader->fileId().value));
    // The location is recorded only for a file that is accepted, so a refusal leaves no entry
    // behind.
    QVERIFY(rig_.ctx()->dataCache()->location(reader->fileId().value).isEmpty());
}

void TestFileSending::documentIsUploadedThenSent()
{
    // With random content, a part that is lost, repeated or out of place shows up in the
    // comparison with the server's copy.
    const QByteArray bytes = filesrig::randomBytes(300000);
    Reader reader = rig_.document(QStringLiteral("report.bin"), bytes);
    QVERIFY(reader);
    rig_.ctx()->sendFile(kFriendPeer, reader);

    const QList<HistoryMessage*> messages = messagesOf(reader, crv::FileReader::Document);
    QCOMPARE(messages.size(), 1);
    HistoryMessage* message = messages.first();
    // The message is in the history as soon as sendFile() returns, under a negative local id.
    QVERIFY(message->id() < 0);
    // The cache points at the user's own file; the document is not copied.
    QCOMPARE(rig_.ctx()->dataCache()->location(reader->fileId().value), reader->filePath());
    QVERIFY(rig_.ctx()->isUploading(reader->fileId().value));
    // Nothing is sent before the upload has finished.
    QVERIFY(rig_.sentMessages().isEmpty());

    QVERIFY(waitForSends(1));
    QCOMPARE(rig_.context.server().uploadedFile(reader->fileId().value), bytes);
    const auto sent = rig_.sentMessages();
    // The message refers to the upload by the reader's id, which is how the server matches it with
    // the parts it received.
    QCOMPARE(uploadedFileId(rig_.mediaOf(*sent.first())), reader->fileId().value);
    crv::base::RVMediaData* media = rig_.model()->document(qint64(reader->fileId().value));
    QCOMPARE(media->uploadedBytes(), 300000);
    QVERIFY(!message->isFailed());

    // The other side saw the upload, then its end.
    QTRY_VERIFY_WITH_TIMEOUT(typingKinds().size() >= 2, kWait);
    // Only the first and last actions are compared, since the upload may report itself more than
    // once in between. They travel as requests of their own and can arrive after the message,
    // hence the wait above.
    const QList<qint32> kinds = typingKinds();
    QCOMPARE(kinds.first(), qint32(RVUserAction::UploadDocument));
    QCOMPARE(kinds.last(), qint32(RVUserAction::Cancel));
    QCOMPARE(message->history()->ownLastAction().kind(), qint32(RVUserAction::Cancel));
    QVERIFY(message->history()->ownLastAction().time() > 0);
}

// Where a sent document lives is on disk at once, not only at the next
// deactivation: a run after a crash still finds the file.
void TestFileSending::sentDocumentIsIndexedOnDisk()
{
    Reader reader = rig_.document(QStringLiteral("kept.bin"), filesrig::randomBytes(1000));
    QVERIFY(reader);
    rig_.ctx()->sendFile(kFriendPeer, reader);
    // The index is written on the global thread pool, so it has to be idle before the disk is
    // read.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kWait));
    // A second cache on the same storage knows only what it loads from disk, so it stands in for
    // the next run.
    crv::DataCache reloaded(rig_.ctx());
    QVERIFY(reloaded.initialize());
    QCOMPARE(reloaded.location(reader->fileId().value), reader->filePath());
    // Lets the upload end within this test instead of leaving requests under way when the context
    // closes.
    QVERIFY(waitForSends(1));
}

// A reset drops the running upload without calling its handlers; the
// manager object stays.
void TestFileSending::resetClearsTheUploads()
{
    // Large enough to be still uploading when the reset comes.
    Reader reader = rig_.document(QStringLiteral("big.bin"), filesrig::randomBytes(900000));
    QVERIFY(reader);
    rig_.ctx()->sendFile(kFriendPeer, reader);
    QVERIFY(rig_.ctx()->isUploading(reader->fileId().value));
    crv::net::UploadsManager* uploads = rig_.ctx()->uploadsManager();

    rig_.ctx()->reset();
    QVERIFY(!rig_.ctx()->isUploading(reader->fileId().value));
    QCOMPARE(rig_.ctx()->uploadsManager(), uploads);
    // That nothing is sent can only be shown by giving a late message time to arrive.
    QTest::qWait(1000);
    QVERIFY(rig_.sentMessages().isEmpty());
}

void TestFileSending::voiceGoesToTheAudioCache()
{
    Reader reader = filesrig::FilesRig::voice(5000);
    rig_.ctx()->sendFile(kFriendPeer, reader);
    QCOMPARE(messagesOf(reader, crv::FileReader::Voice).size(), 1);
    // A voice recording comes from memory and has no file to point at, so its bytes go into the
    // audio cache and its location stays empty.
    QVERIFY(rig_.ctx()->dataCache()->location(reader->fileId().value).isEmpty());
    QCOMPARE(rig_.ctx()->dataCache()->readAudio(reader->fileId().value), reader->data());
    QVERIFY(waitForSends(1));
    auto media = rig_.mediaOf(*rig_.sentMessages().first());
    QVERIFY(media && media->asInputMediaUploadedAudio());
    // The action is a request of its own and may come in after the message, so it needs its own
    // wait.
    QTRY_VERIFY_WITH_TIMEOUT(!typingKinds().isEmpty(), kWait);
    QCOMPARE(typingKinds().first(), qint32(RVUserAction::UploadAudio));
}

void TestFileSending::refusedSendMarksTheMessageFailed()
{
    // The announcement waits, so the peer can turn read-only meanwhile.
    rig_.context.answerDefault(filesrig::kInitUpload, 500);
    Reader reader = rig_.document(QStringLiteral("b.txt"), "contents");
    rig_.ctx()->sendFile(kFriendPeer, reader);
    HistoryMessage* message = messagesOf(reader, crv::FileReader::Document).value(0);
    QVERIFY(message);
    // Recording starts after sendFile(), so the one expected line comes from the end of the
    // upload.
    LogRecorder log;
    // The friend accepted files when the upload began and refuses them by the time it ends. The
    // send then fails inside the client, which is why no message request reaches the server.
    rig_.friendUser->setBlocked(true);
    QTRY_VERIFY_WITH_TIMEOUT(message->isFailed(), kWait);
    QCOMPARE(ctxtest::logLines(log, {QStringLiteral("context")}),
             QStringList{"ERROR context onUploadProgress() sendMessage failed"});
    QVERIFY(rig_.sentMessages().isEmpty());
}

void TestFileSending::failedUploadKeepsTheMessagePending()
{
    // Only the announcement is refused; messages would still be answered, so one sent in spite of
    // the failed upload would be seen.
    rig_.context.server().setRule(
        filesrig::kInitUpload,
        testserver::RequestRule(testserver::Reply::Error,
                                testserver::wordBytes({filesrig::kErrorInternal}), 0, 1));
    Reader reader = rig_.photo(QStringLiteral("p.png"), false, QStringLiteral("at sea"));
    QVERIFY(reader);
    rig_.ctx()->sendFile(kFriendPeer, reader);
    HistoryMessage* message = messagesOf(reader, crv::FileReader::Photo).value(0);
    QVERIFY(message);
    // The caption of a photo becomes the text of its message.
    QCOMPARE(message->text(), QStringLiteral("at sea"));
    crv::base::RVMediaData* media = rig_.model()->photo(qint64(reader->fileId().value));
    QTRY_VERIFY_WITH_TIMEOUT(media->failed(), kWait);
    QCOMPARE(rig_.shownTexts(), QStringList{"showError:Upload failed"});
    // The medium shows the failure; the message itself is not marked.
    QVERIFY(!message->HistoryBaseMessage::isFailed());
    QCOMPARE(message->history()->ownLastAction(), RVUserAction(RVUserAction::Cancel, 0));
    QTest::qWait(200);
    QVERIFY(rig_.sentMessages().isEmpty());

    // The retry reports to the same handlers and sends the message.
    rig_.context.answerDefault(filesrig::kInitUpload);
    media->retryUpload();
    QVERIFY(waitForSends(1));
    QCOMPARE(uploadedFileId(rig_.mediaOf(*rig_.sentMessages().first())), reader->fileId().value);
}

void TestFileSending::resendAfterFailedUploadUploadsFirst()
{
    rig_.context.server().setRule(
        filesrig::kInitUpload,
        testserver::RequestRule(testserver::Reply::Error,
                                testserver::wordBytes({filesrig::kErrorInternal}), 0, 1));
    Reader reader = rig_.document(QStringLiteral("r.txt"), "resent contents");
    rig_.ctx()->sendFile(kFriendPeer, reader);
    HistoryMessage* message = messagesOf(reader, crv::FileReader::Document).value(0);
    QVERIFY(message);
    crv::base::RVMediaData* media = rig_.model()->document(qint64(reader->fileId().value));
    QTRY_VERIFY_WITH_TIMEOUT(media->failed(), kWait);
    // The plain call takes the failed medium into account. The message's own mark, which
    // failedUploadKeepsTheMessagePending reads through the base class, is a separate thing.
    QVERIFY(message->isFailed());

    // Resending the message uploads the file and then sends it, never the
    // message with a file the server does not have.
    rig_.context.answerDefault(filesrig::kInitUpload);
    // True says only that the resend was taken on; the upload and the message follow later, so
    // both are waited for.
    QVERIFY(rig_.ctx()->controller()->resendMessage(message));
    QVERIFY(waitForSends(1));
    QCOMPARE(rig_.context.server().uploadedFile(reader->fileId().value),
             QByteArray("resent contents"));
    QCOMPARE(uploadedFileId(rig_.mediaOf(*rig_.sentMessages().first())), reader->fileId().value);
    QVERIFY(!message->isFailed());
}

// The upload finished but the server refused the message: the resend sends
// the uploaded file again, not the message's own media with its local id.
void TestFileSending::resendAfterFailedSendSendsTheUpload()
{
    // The upload is left to succeed and just the message is refused, which is the opposite of the
    // test before.
    rig_.context.server().setRule(
        tl::messages::TLPSendMessage::kTypeId,
        testserver::RequestRule(testserver::Reply::Error,
                                testserver::wordBytes({filesrig::kErrorInternal}), 0, 1));
    Reader reader = rig_.document(QStringLiteral("s.txt"), "sent twice");
    rig_.ctx()->sendFile(kFriendPeer, reader);
    HistoryMessage* message = messagesOf(reader, crv::FileReader::Document).value(0);
    QVERIFY(message);
    // A refused message still counts as arrived, so this wait ends before the error is back at the
    // client; the failed mark needs the second wait.
    QVERIFY(waitForSends(1));
    QTRY_VERIFY_WITH_TIMEOUT(message->isFailed(), kWait);

    rig_.context.answerDefault(tl::messages::TLPSendMessage::kTypeId);
    QVERIFY(rig_.ctx()->controller()->resendMessage(message));
    QVERIFY(waitForSends(2));
    const auto sent = rig_.sentMessages();
    // Index 0 is the refused request and index 1 the resend; both are in the list.
    QCOMPARE(uploadedFileId(rig_.mediaOf(*sent[1])), reader->fileId().value);
    // A single announcement proves that the resend used the file already on the server and did not
    // upload it again.
    QCOMPARE(rig_.announced(), QList<quint64>{reader->fileId().value});
    QVERIFY(!message->isFailed());
}

void TestFileSending::queueSendsOneAfterAnother()
{
    QList<Reader> files;
    for (int i = 0; i < 3; ++i)
        files.append(rig_.document(QStringLiteral("q%1.txt").arg(i), filesrig::randomBytes(1000)));
    rig_.ctx()->sendFileQueue(kFriendPeer, files);
    QCOMPARE(rig_.ctx()->fileQueuePeer(), kFriendPeer);
    // The first file leaves the queue at once, so 2 of the 3 are still waiting.
    QCOMPARE(rig_.ctx()->fileQueueSize(), qsizetype(2));
    // Only the first is filed yet.
    QCOMPARE(messagesOf(files[0], crv::FileReader::Document).size(), 1);
    QVERIFY(messagesOf(files[1], crv::FileReader::Document).isEmpty());

    QVERIFY(waitForSends(3));
    const auto sent = rig_.sentMessages();
    // Each file starts only after the one before it is done, so the messages arrive in the order
    // of the list.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(uploadedFileId(rig_.mediaOf(*sent[i])), files[i]->fileId().value);
    QCOMPARE(rig_.ctx()->fileQueueSize(), qsizetype(0));
}

void TestFileSending::emptyQueueSendsNothing()
{
    Reader first = rig_.document(QStringLiteral("x.txt"), "x");
    // Without an answer x.txt stays in its upload, so the queue cannot reach y.txt by itself
    // before it is replaced.
    rig_.context.silence(filesrig::kInitUpload);
    rig_.ctx()->sendFileQueue(kFriendPeer, {first, rig_.document(QStringLiteral("y.txt"), "y")});
    const PeerId other{PeerId::User, 43};
    // A new queue replaces the old one even when it is empty: y.txt is dropped and the peer
    // changes, while x.txt, which has already left the queue, goes on uploading.
    rig_.ctx()->sendFileQueue(other, {});
    QCOMPARE(rig_.ctx()->fileQueuePeer(), other);
    QCOMPARE(rig_.ctx()->fileQueueSize(), qsizetype(0));
    QTest::qWait(200);
    QCOMPARE(rig_.announced(), QList<quint64>{first->fileId().value});
}

void TestFileSending::failedUploadMovesTheQueueOn()
{
    Reader failing = rig_.document(QStringLiteral("f.txt"), "fails");
    Reader queued = rig_.document(QStringLiteral("g.txt"), "goes");
    // The failure is tied to one file id, so the announcement of the queued file still succeeds.
    // The reader has to exist first, as the id comes from it.
    rig_.failInitsOf({failing->fileId().value});
    rig_.ctx()->sendFileQueue(kFriendPeer, {failing, queued});
    QVERIFY(waitForSends(1));
    QCOMPARE(uploadedFileId(rig_.mediaOf(*rig_.sentMessages().first())), queued->fileId().value);
    QCOMPARE(rig_.shownTexts(), QStringList{"showError:Upload failed"});
}

// Files sent one by one wait in the uploads behind each other: a failed one
// does not hold up those behind it.
void TestFileSending::failedUploadLetsTheWaitingOnesGo()
{
    Reader failing = rig_.document(QStringLiteral("first.txt"), "fails");
    Reader second = rig_.document(QStringLiteral("second.txt"), "second");
    Reader third = rig_.document(QStringLiteral("third.txt"), "third");
    rig_.failInitsOf({failing->fileId().value});
    for (const Reader& reader : {failing, second, third})
        rig_.ctx()->sendFile(kFriendPeer, reader);
    // Two messages, not three: the failing file never gets that far.
    QVERIFY(waitForSends(2));
    const auto sent = rig_.sentMessages();
    QCOMPARE(uploadedFileId(rig_.mediaOf(*sent[0])), second->fileId().value);
    QCOMPARE(uploadedFileId(rig_.mediaOf(*sent[1])), third->fileId().value);
    // The failed upload stays known under its id after the others have passed it.
    QVERIFY(rig_.ctx()->isUploadFailed(failing->fileId().value));
    QCOMPARE(rig_.shownTexts(), QStringList{"showError:Upload failed"});
}

void TestFileSending::anySentFileMovesTheQueueOn()
{
    // A refused first file starts nothing, so the second waits.
    Reader refused = rig_.document(QStringLiteral("huge.bin"), "x");
    // Exactly the default limit of 2^30 bytes, which sendFile() already refuses, as in the row "at
    // the limit".
    QVERIFY(QFile(refused->filePath()).resize(qint64(1) << 30));
    Reader queued = rig_.document(QStringLiteral("waits.txt"), "waits");
    rig_.ctx()->sendFileQueue(kFriendPeer, {refused, queued});
    // The refused file has left the queue, but with no upload running nothing reports back to
    // fetch the next one.
    QCOMPARE(rig_.ctx()->fileQueueSize(), qsizetype(1));
    QTest::qWait(200);
    QVERIFY(rig_.announced().isEmpty());

    Reader single = rig_.document(QStringLiteral("single.txt"), "single");
    // Sent outside the queue, yet the end of its upload takes the next file from the queue, so its
    // message comes first and the queued one second.
    rig_.ctx()->sendFile(kFriendPeer, single);
    QVERIFY(waitForSends(2));
    const auto sent = rig_.sentMessages();
    QCOMPARE(uploadedFileId(rig_.mediaOf(*sent[0])), single->fileId().value);
    QCOMPARE(uploadedFileId(rig_.mediaOf(*sent[1])), queued->fileId().value);
}

void TestFileSending::progressWithoutMediaMovesOnlyTheQueue()
{
    Reader first = rig_.document(QStringLiteral("h.txt"), "first");
    Reader queued = rig_.document(QStringLiteral("i.txt"), "queued");
    Reader unknown = rig_.document(QStringLiteral("u.txt"), "unknown");
    // Held, not silenced: an announcement left unanswered would be sent
    // again into the next test.
    rig_.context.server().setRule(filesrig::kInitUpload,
                                  testserver::RequestRule(testserver::Reply::Hold));
    rig_.ctx()->sendFileQueue(kFriendPeer, {first, queued});
    QCOMPARE(rig_.ctx()->fileQueueSize(), qsizetype(1));

    // A finished upload the model holds no medium for.
    crv::net::Upload upload(unknown, {}, {});
    QVERIFY(upload.prepare());
    // Reading every part by hand brings the upload to its finished state without any network; each
    // read moves readCount one closer to partsCount.
    for (const auto& file : upload.files())
        while (file->readCount < file->partsCount)
            file->readNextPart();
    QVERIFY(upload.isFinished());
    // Called directly, as the uploads manager does not know this upload. The queue still moves
    // from 1 to 0 and files the queued message, while the unknown file gets no medium and no error
    // is shown.
    rig_.ctx()->onUploadProgress(&upload);
    QCOMPARE(rig_.ctx()->fileQueueSize(), qsizetype(0));
    QCOMPARE(messagesOf(queued, crv::FileReader::Document).size(), 1);
    QCOMPARE(rig_.model()->document(qint64(unknown->fileId().value)), nullptr);
    QVERIFY(rig_.context.facade.shown.isEmpty());

    rig_.context.answerDefault(filesrig::kInitUpload);
    // Released only once the normal answer is back, so that an announcement set off by the release
    // is not held in its turn.
    rig_.context.server().releaseHeld();
    QVERIFY(waitForSends(2));
}

// Files sent one after another (the gallery dialog without grouping):
// cancelling the one that uploads lets the next go, the rest follow in order.
void TestFileSending::cancelledUploadMovesTheQueueOn()
{
    Reader first = rig_.document(QStringLiteral("one.txt"), "first");
    Reader second = rig_.document(QStringLiteral("two.txt"), "second");
    Reader third = rig_.document(QStringLiteral("three.txt"), "third");
    // The announcement is answered and the parts are not, so the first upload halts at a known
    // point with the other two behind it.
    rig_.context.silence(filesrig::kSaveFilePart);
    rig_.ctx()->sendFileQueue(kFriendPeer, {first, second, third});
    QTRY_COMPARE_WITH_TIMEOUT(rig_.announced(), QList<quint64>{first->fileId().value},
                              ctxtest::kWait);
    crv::base::RVMediaData* media = rig_.model()->document(qint64(first->fileId().value));
    QVERIFY(media);
    media->cancelUpload();
    // No event loop runs between the cancel and these checks: the cancelled message is gone and
    // the second is filed within the call itself. Of the 3 files, one is cancelled and one is
    // uploading, so 1 is left in the queue.
    QVERIFY(messagesOf(first, crv::FileReader::Document).isEmpty());
    QCOMPARE(messagesOf(second, crv::FileReader::Document).size(), 1);
    QCOMPARE(rig_.ctx()->fileQueueSize(), qsizetype(1));

    // The second file needs its parts answered to finish; the third can only follow after that.
    rig_.context.answerDefault(filesrig::kSaveFilePart);
    QVERIFY(waitForSends(2));
    const auto sent = rig_.sentMessages();
    QCOMPARE(uploadedFileId(rig_.mediaOf(*sent[0])), second->fileId().value);
    QCOMPARE(uploadedFileId(rig_.mediaOf(*sent[1])), third->fileId().value);
    // The parentheses around the braces keep the commas from splitting the list into further macro
    // arguments. The cancelled file appears here, as it was announced before the cancel, but not
    // among the messages.
    QCOMPARE(rig_.announced(), QList<quint64>({first->fileId().value, second->fileId().value,
                                               third->fileId().value}));
    // Cancelling is the user's own choice, so no "Upload failed" is shown.
    QVERIFY(rig_.context.facade.shown.isEmpty());
}

// The class with Q_OBJECT is declared in this source file, so the generated code has to be
// included below it; without that its meta object is missing when linking.
QTEST_MAIN(TestFileSending)
#include "tst_filesending.moc"
