// Profile, business, gallery and organisation photos and call snapshots
// uploaded by a context on loopback, and the request that follows each.

#include "filesrig.h"

#include "base/api/apiwrapper.h"
#include "base/values/callsnapshotparams.h"
#include "tests/support/runtimeconfigscope.h"
#include "tl/schema/audit/audit.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/photos/requests.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/photos.h"

#include <QTest>

// Makes CallParticipantId known to QVariant, so that snapshotRequest can carry it as a column of
// its data table.
Q_DECLARE_METATYPE(crv::base::CallParticipantId)

#include "tests/support/logrecorder.h"

using crv::base::CallParticipantId;
using crv::base::CallSnapshotParams;
using filesrig::Reader;
using testsupport::RuntimeConfigScope;

namespace {

// Upper bound in milliseconds for the polling waits. A wait ends as soon as its condition holds,
// so a high value costs time only when a test is about to fail.
constexpr int kWait = 20000;
constexpr qint64 kChat = 360;
// 2^40 + 9 = 1099511627785 does not fit in 32 bits. An id cut to 32 bits on the way would come out
// as 9 and fail the comparison in snapshotRequest.
constexpr qint64 kAnonymousChat = (qint64(1) << 40) + 9;

constexpr quint32 kEditProfilePhoto = tl::photos::TLPEditProfilePhoto::kTypeId;
constexpr quint32 kEditConversationPhoto = tl::conversation::TLPEditConversationPhoto::kTypeId;
constexpr quint32 kEditBusinessPhoto = tl::business::TLPEditBusinessProfilePhoto::kTypeId;
constexpr quint32 kAddGalleryPhoto = tl::business::TLPAddBusinessProfileGalleryPhoto::kTypeId;
constexpr quint32 kSaveSnapshot = tl::audit::TLPSaveCallSnapshot::kTypeId;
// init gives each of these a default answer and photoRequestCount adds them up, so a further photo
// request has to be listed here to be counted. kSaveSnapshot is left out: the snapshot tests
// choose its answer themselves, as some need it to fail.
const QList<quint32> kPhotoRequests{kEditProfilePhoto, kEditConversationPhoto, kEditBusinessPhoto,
                                    kAddGalleryPhoto};

QString text(const tl::core::TLstring& s)
{
    return QString::fromStdString(s.cdata(tl::core::TLstring::kTypeId)->value);
}

// The file id and caption of an uploaded photo object.
std::pair<quint64, QString> uploadedPhoto(const QSharedPointer<tl::TLInputPhoto>& photo)
{
    // A null photo, another kind of photo or another kind of file all end up as a null file. The
    // caller then gets id 0 and the marker text, so its comparison fails instead of the test
    // crashing on a null pointer.
    auto* uploaded = photo ? photo->asInputPhotoUploaded() : nullptr;
    auto* file = uploaded && uploaded->file ? uploaded->file->asInputFile() : nullptr;
    if (!file)
        return {0, QStringLiteral("<not uploaded>")};
    return {file->id.value, text(uploaded->caption)};
}

}  // namespace

class TestPhotoUploads : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void tooLarge_data();
    void tooLarge();
    void notAPhotoDoesNothing();
    void finishedUpload_data();
    void finishedUpload();
    void otherInputMediaSendsNothing();
    void failedPhotoUploadShowsTheBox();
    void snapshotRequest_data();
    void snapshotRequest();
    void snapshotOutcome_data();
    void snapshotOutcome();
    void snapshotPeerUnknown();
    void snapshotPeerNotAConference();
    void snapshotWithoutFunctionsStillSends();

private:
    // Starts the upload of `kind` ("peer", "business", "gallery",
    // "organization") for the reader.
    void upload(const QString& kind, const PeerId& peer, const Reader& reader);
    // Waits until the server holds the whole file, then a little more.
    bool waitForUploaded(const Reader& reader);
    int photoRequestCount();

    filesrig::FilesRig rig_;
};

void TestPhotoUploads::initTestCase()
{
    QString reason;
    // QFAIL in initTestCase makes Qt Test skip the test functions, so none of them runs on a rig
    // that did not start.
    if (!rig_.start(&reason))
        QFAIL(qPrintable(reason));
}

void TestPhotoUploads::cleanupTestCase()
{
    rig_.finish();
}

void TestPhotoUploads::init()
{
    // Qt Test calls init before each data row as well as each plain test, so the answers and peers
    // below are set up anew for every row.
    rig_.begin();
    for (quint32 method : kPhotoRequests)
        rig_.context.answerDefault(method);
    // Only these two chats are added here. The tests use user 777 and chat 999 as peers the model
    // does not know, so those ids must not be created in this place.
    rig_.model()->findOrCreateChat(kChat);
    rig_.model()->findOrCreatePeer(PeerId::AnonymousChat, kAnonymousChat);
}

void TestPhotoUploads::cleanup()
{
    // cleanup also runs after a row that failed, so faults gathered by the rig are reported
    // against the row that caused them.
    const QString faults = rig_.end();
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
}

void TestPhotoUploads::upload(const QString& kind, const PeerId& peer, const Reader& reader)
{
    // The peer counts only for "peer"; the other kinds ignore it. Any name not tested for goes to
    // the organisation upload, so a new kind needs its own branch before the final else.
    if (kind == QLatin1String("peer"))
        rig_.ctx()->uploadPeerPhoto(peer, reader);
    else if (kind == QLatin1String("business"))
        rig_.ctx()->uploadBusinessProfilePhoto(reader);
    else if (kind == QLatin1String("gallery"))
        rig_.ctx()->uploadBusinessGalleryPhoto(reader);
    else
        rig_.ctx()->uploadOrganizationPhoto(reader);
}

bool TestPhotoUploads::waitForUploaded(const Reader& reader)
{
    const bool done = QTest::qWaitFor(
        [&] { return !rig_.context.server().uploadedFile(reader->fileId().value).isEmpty(); },
        kWait);
    // The request that follows an upload may reach the server after the file itself. Tests that
    // expect no request count straight after this function, so without the pause they could pass
    // before a stray request had arrived.
    QTest::qWait(300);
    return done;
}

int TestPhotoUploads::photoRequestCount()
{
    // Adds up the four kinds, so a request of the wrong kind is counted too. finishedUpload relies
    // on this: one request in total and one of the expected kind leave no room for another.
    int count = 0;
    for (quint32 method : kPhotoRequests)
        count += int(rig_.arrivals(method).size());
    return count;
}

void TestPhotoUploads::tooLarge_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("shown");
    // tooLarge sets the limit to 20000 bytes, and 20000 / 1024 = 19.5 appears in the text as the
    // whole number 19.
    const QString send =
        QStringLiteral("showInfo:Couldn't send a file, because it is too large (max size = 19 Kb)");
    QTest::newRow("peer") << "peer" << send;
    QTest::newRow("business") << "business" << send;
    QTest::newRow("gallery") << "gallery" << send;
    QTest::newRow("organization") << "organization" << send;
    // The snapshot row has its own text, "upload" in place of "send", and goes through a branch of
    // its own in tooLarge.
    QTest::newRow("snapshot")
        << "snapshot"
        << "showInfo:Couldn't upload a file, because it is too large (max size = 19 Kb)";
}

void TestPhotoUploads::tooLarge()
{
    QFETCH(QString, kind);
    QFETCH(QString, shown);
    Reader reader = rig_.photo(QStringLiteral("large.png"), true);
    // The file has to reach the limit set below, or the row would test an ordinary upload. The
    // null check comes first because the size is read through the reader.
    QVERIFY(reader && reader->size() >= 20000);
    // The reader is made before the limit is lowered, so it is the upload call that meets the
    // lower limit.
    const RuntimeConfigScope scope(
        [](crv::config::RuntimeConfig& config) { config.fileSizeLimit = 20000; });
    if (kind == QLatin1String("snapshot"))
        rig_.ctx()->uploadCallSnapshot(CallSnapshotParams{{PeerId::Chat, kChat}, 1, {}, {}},
                                       reader);
    else
        upload(kind, filesrig::kSelfPeer, reader);
    // There is no wait before this check: the message has to be shown by the time the upload call
    // returns, and exactly once.
    QCOMPARE(rig_.shownTexts(), QStringList{shown});
    QVERIFY(!rig_.ctx()->isUploading(reader->fileId().value));
}

void TestPhotoUploads::notAPhotoDoesNothing()
{
    for (const QString kind : {"peer", "business", "gallery", "organization"}) {
        Reader reader = rig_.document(kind + QStringLiteral(".txt"), "not a photo");
        upload(kind, filesrig::kSelfPeer, reader);
        // An accepted upload counts as uploading as soon as the call returns, as finishedUpload
        // checks, so false at this point means that none was started.
        QVERIFY(!rig_.ctx()->isUploading(reader->fileId().value));
    }
    QVERIFY(rig_.context.facade.shown.isEmpty());
}

void TestPhotoUploads::finishedUpload_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<PeerId>("peer");
    QTest::addColumn<quint32>("method");
    QTest::newRow("own user") << "peer" << filesrig::kSelfPeer << kEditProfilePhoto;
    QTest::newRow("chat") << "peer" << PeerId{PeerId::Chat, kChat} << kEditConversationPhoto;
    // Method 0 stands for "no photo request expected". The file is still uploaded in such rows,
    // but nothing may follow it: the context does not set the photo of another user or of a peer
    // it does not know.
    QTest::newRow("another user") << "peer" << filesrig::kFriendPeer << quint32(0);
    QTest::newRow("unknown peer") << "peer" << PeerId{PeerId::User, 777} << quint32(0);
    QTest::newRow("business") << "business" << PeerId{} << kEditBusinessPhoto;
    QTest::newRow("business gallery") << "gallery" << PeerId{} << kAddGalleryPhoto;
    // The organisation upload likewise ends without any of the four requests.
    QTest::newRow("organization") << "organization" << PeerId{} << quint32(0);
}

void TestPhotoUploads::finishedUpload()
{
    QFETCH(QString, kind);
    QFETCH(PeerId, peer);
    QFETCH(quint32, method);
    // The reader is given the text "at sea", while the comparison at the end expects an empty
    // caption. This shows that the text does not slip into the photo request.
    Reader reader = rig_.photo(QStringLiteral("photo.png"), false, QStringLiteral("at sea"));
    upload(kind, peer, reader);
    QVERIFY(rig_.ctx()->isUploading(reader->fileId().value));
    QVERIFY(waitForUploaded(reader));
    // waitForUploaded has already allowed time for a late request, so the count can be checked at
    // once.
    if (method == 0) {
        QCOMPARE(photoRequestCount(), 0);
        return;
    }
    // Polls for one request of any of the four kinds; the check of the arrivals then tells whether
    // it was the expected one. A wrong kind thus fails quickly rather than by timeout.
    QTRY_COMPARE_WITH_TIMEOUT(photoRequestCount(), 1, kWait);
    const auto items = rig_.arrivals(method);
    QCOMPARE(items.size(), 1);
    QSharedPointer<tl::TLInputPhoto> photo;
    // Each request type has its own photo field, so the arrival must be read as the type it was
    // sent as. The last branch can only be the gallery request: the table holds no other method,
    // and 0 has returned above.
    if (method == kEditProfilePhoto)
        photo = ctxtest::requestOf<tl::photos::TLPEditProfilePhoto>(items[0])->photo;
    else if (method == kEditConversationPhoto)
        photo = ctxtest::requestOf<tl::conversation::TLPEditConversationPhoto>(items[0])->photo;
    else if (method == kEditBusinessPhoto)
        photo = ctxtest::requestOf<tl::business::TLPEditBusinessProfilePhoto>(items[0])->photo;
    else
        photo =
            ctxtest::requestOf<tl::business::TLPAddBusinessProfileGalleryPhoto>(items[0])->photo;
    QCOMPARE(uploadedPhoto(photo), std::make_pair(quint64(reader->fileId().value), QString()));
    QVERIFY(rig_.context.facade.shown.isEmpty());
}

void TestPhotoUploads::otherInputMediaSendsNothing()
{
    Reader reader = rig_.document(QStringLiteral("doc.txt"), "document");
    // Built by hand from a text document, because the upload functions turn such a reader away
    // before any progress handler is called, as notAPhotoDoesNothing shows.
    crv::net::Upload upload(reader, {}, {});
    QVERIFY(upload.prepare());
    // Reading the parts directly brings readCount up to partsCount without the network, which
    // leaves the upload finished. The handlers below then see a finished upload whose media is not
    // a photo.
    for (const auto& file : upload.files())
        while (file->readCount < file->partsCount)
            file->readNextPart();
    QVERIFY(upload.isFinished());
    rig_.ctx()->onPeerPhotoUploadProgress(&upload, filesrig::kSelfPeer);
    rig_.ctx()->onBusinessProfilePhotoUploadProgress(&upload);
    rig_.ctx()->onBusinessGalleryPhotoUploadProgress(&upload);
    QTest::qWait(300);
    QCOMPARE(photoRequestCount(), 0);
}

void TestPhotoUploads::failedPhotoUploadShowsTheBox()
{
    // The queue's first file is refused, so the second waits in the queue.
    Reader refused = rig_.document(QStringLiteral("refused.bin"), "x");
    // Grows the file on disk to 2^30 bytes, 1 GiB, after its reader was made, which is what gets
    // it refused.
    QVERIFY(QFile(refused->filePath()).resize(qint64(1) << 30));
    Reader queued = rig_.document(QStringLiteral("queued.txt"), "queued");
    rig_.ctx()->sendFileQueue(filesrig::kFriendPeer, {refused, queued});
    // The refused file has left the queue and the second one is still in it, not yet uploading.
    // This is the starting point that the photo's failure has to change.
    QCOMPARE(rig_.ctx()->fileQueueSize(), qsizetype(1));
    QVERIFY(!rig_.ctx()->isUploading(queued->fileId().value));

    Reader photo = rig_.photo(QStringLiteral("me.png"));
    // The failure is tied to this file's id and set before the upload starts, so the queued
    // document can still go through.
    rig_.failInitsOf({photo->fileId().value});
    rig_.ctx()->uploadPeerPhoto(filesrig::kSelfPeer, photo);
    // Two messages are expected: one for the refused file and one for the failed photo, which
    // comes last.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.context.facade.shown.size(), qsizetype(2), kWait);
    QCOMPARE(rig_.shownTexts().last(), QStringLiteral("showError:Upload failed"));
    // The failure moved the queue on.
    QCOMPARE(rig_.ctx()->fileQueueSize(), qsizetype(0));
    // The queued document now belongs to one message in the model, and the next check waits until
    // it has been sent.
    QCOMPARE(rig_.messagesOf(rig_.model()->document(qint64(queued->fileId().value))).size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.sentMessages().size(), 1, kWait);
    QCOMPARE(photoRequestCount(), 0);
}

void TestPhotoUploads::snapshotRequest_data()
{
    QTest::addColumn<PeerId>("peer");
    QTest::addColumn<CallParticipantId>("participant");
    QTest::addColumn<QString>("peerForm");
    QTest::addColumn<QString>("participantForm");
    // The first argument of CallParticipantId picks the form sent: 0 gives a user, 1 an anonymous
    // user and 2 the anonymous self.
    QTest::newRow("chat, user") << PeerId{PeerId::Chat, kChat} << CallParticipantId(0, 55)
                                << "chat 360"
                                << "user 55";
    // Both ids lie beyond 32 bits: 2^40 + 9 for the chat and 2^41 + 3 = 2199023255555 for the
    // participant.
    QTest::newRow("anonymous chat, anonymous")
        << PeerId{PeerId::AnonymousChat, kAnonymousChat}
        << CallParticipantId(1, (qint64(1) << 41) + 3) << "anonymous 1099511627785"
        << "anonymous 2199023255555";
    // The self form carries no id, so the 8 does not show up in the expected text.
    QTest::newRow("chat, anonymous self")
        << PeerId{PeerId::Chat, kChat} << CallParticipantId(2, 8) << "chat 360"
        << "self";
}

void TestPhotoUploads::snapshotRequest()
{
    QFETCH(PeerId, peer);
    QFETCH(CallParticipantId, participant);
    QFETCH(QString, peerForm);
    QFETCH(QString, participantForm);
    // The answer has to be in place before the upload, because the request goes out by itself once
    // the file is up.
    rig_.context.answerDefault(kSaveSnapshot);
    Reader reader = rig_.photo(QStringLiteral("shot.png"));
    // The call id is above 2^32; cut to 32 bits it would arrive as 705032704.
    rig_.ctx()->uploadCallSnapshot(
        CallSnapshotParams{peer, qint64(5000000000LL), QStringLiteral("whiteboard"), participant},
        reader);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(kSaveSnapshot).size(), qsizetype(1), kWait);
    auto request =
        ctxtest::requestOf<tl::audit::TLPSaveCallSnapshot>(rig_.arrivals(kSaveSnapshot)[0]);
    QVERIFY(request);
    QVERIFY(rig_.arrivals(kSaveSnapshot)[0].inOrganization);
    // Turns whichever peer form arrived into text. The as... calls give null for another form, so
    // an unexpected one leaves the string empty and the comparison shows it.
    QString seenPeer;
    if (auto* chat = request->peer->asInputConferencePeerChat())
        seenPeer = QStringLiteral("chat %1").arg(chat->chatId.value);
    else if (auto* anonymous = request->peer->asInputConferencePeerAnonymousChat())
        seenPeer = QStringLiteral("anonymous %1").arg(anonymous->anonChatId.value);
    QCOMPARE(seenPeer, peerForm);
    QString seenParticipant;
    if (auto* user = request->participant->asInputConferenceParticipant())
        seenParticipant = QStringLiteral("user %1").arg(user->userId.value);
    else if (auto* anonymous = request->participant->asInputConferenceParticipantAnonymous())
        seenParticipant = QStringLiteral("anonymous %1").arg(anonymous->anonUserId.value);
    else if (request->participant->asInputConferenceParticipantAnonymousSelf())
        seenParticipant = QStringLiteral("self");
    QCOMPARE(seenParticipant, participantForm);
    QCOMPARE(request->callId.value, quint64(5000000000LL));
    QCOMPARE(text(request->description), QStringLiteral("whiteboard"));
    auto* file = request->file->asInputFile();
    QVERIFY(file);
    QCOMPARE(file->id.value, reader->fileId().value);
    // Compares the content too, so parts lost or put in the wrong order would be noticed even with
    // the right file id.
    QCOMPARE(rig_.context.server().uploadedFile(file->id.value), reader->data());
}

void TestPhotoUploads::snapshotOutcome_data()
{
    QTest::addColumn<bool>("current");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QStringList>("shown");
    // The outcome is shown only for the current context; the other two rows send the same request
    // but expect silence.
    QTest::newRow("saved, current") << true << true << QStringList{"showInfo:Snapshot saved."};
    QTest::newRow("failed, current")
        << true << false << QStringList{"showInfo:Unable to save snapshot."};
    QTest::newRow("saved, not current") << false << true << QStringList{};
    QTest::newRow("failed, not current") << false << false << QStringList{};
}

void TestPhotoUploads::snapshotOutcome()
{
    QFETCH(bool, current);
    QFETCH(bool, succeeds);
    QFETCH(QStringList, shown);
    rig_.context.makeCurrent(current);
    if (succeeds)
        rig_.context.answerDefault(kSaveSnapshot);
    else
        rig_.context.fail(kSaveSnapshot, tl::TL_errorInternalServerError());
    rig_.ctx()->uploadCallSnapshot(CallSnapshotParams{{PeerId::Chat, kChat}, 7, {}, {}},
                                   rig_.photo(QStringLiteral("shot.png")));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(kSaveSnapshot).size(), qsizetype(1), kWait);
    // The arrival of the request comes before its reply is handled. A fixed wait is used because
    // the silent rows have no event to poll for.
    QTest::qWait(600);
    QCOMPARE(rig_.shownTexts(), shown);
}

void TestPhotoUploads::snapshotPeerUnknown()
{
    // A context that is not current shows no outcome in any case, so without this the check for no
    // message would prove nothing.
    rig_.context.makeCurrent(true);
    rig_.context.answerDefault(kSaveSnapshot);
    Reader reader = rig_.photo(QStringLiteral("shot.png"));
    rig_.ctx()->uploadCallSnapshot(CallSnapshotParams{{PeerId::Chat, 999}, 7, {}, {}}, reader);
    // The file is uploaded even though chat 999 is unknown; what must not follow is the save
    // request.
    QVERIFY(waitForUploaded(reader));
    QVERIFY(rig_.arrivals(kSaveSnapshot).isEmpty());
    QVERIFY(rig_.context.facade.shown.isEmpty());
}

void TestPhotoUploads::snapshotPeerNotAConference()
{
    rig_.context.answerDefault(kSaveSnapshot);
    int saved = 0;
    int failed = 0;
    // A hand-made file lets the test call saveCallSnapshot directly, without an upload, and count
    // its two functions.
    auto file = QSharedPointer<tl::TL_inputFile>::create(
        tl::core::TLlong(1), tl::core::TLint(1), tl::core::TLstring(), tl::core::TLstring());
    rig_.ctx()->apiWrapper()->saveCallSnapshot(
        file, CallSnapshotParams{filesrig::kFriendPeer, 7, {}, {}}, [&] { ++saved; },
        [&] { ++failed; });
    // Checked without a wait: for a peer that is not a conference the failure function runs before
    // saveCallSnapshot returns.
    QCOMPARE(failed, 1);
    // Unknown peers call nothing; empty functions are fine.
    rig_.ctx()->apiWrapper()->saveCallSnapshot(
        file, CallSnapshotParams{{PeerId::Chat, 999}, 7, {}, {}}, [&] { ++saved; },
        [&] { ++failed; });
    rig_.ctx()->apiWrapper()->saveCallSnapshot(
        file, CallSnapshotParams{filesrig::kFriendPeer, 7, {}, {}}, {}, {});
    // Leaves time for a late request or call; the counts must stay at 0 and 1 after it.
    QTest::qWait(300);
    QCOMPARE(saved, 0);
    QCOMPARE(failed, 1);
    QVERIFY(rig_.arrivals(kSaveSnapshot).isEmpty());
}

void TestPhotoUploads::snapshotWithoutFunctionsStillSends()
{
    // The failing answer leads the reply down the error path, where the empty failure function
    // must do no harm.
    rig_.context.fail(kSaveSnapshot, tl::TL_errorInternalServerError());
    auto file = QSharedPointer<tl::TL_inputFile>::create(
        tl::core::TLlong(3), tl::core::TLint(1), tl::core::TLstring(), tl::core::TLstring());
    // Has to exist before the request is sent in order to catch the error line.
    testsupport::LogRecorder log;
    rig_.ctx()->apiWrapper()->saveCallSnapshot(
        file, CallSnapshotParams{{PeerId::Chat, kChat}, 7, QStringLiteral("d"), {}}, {}, {});
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(kSaveSnapshot).size(), qsizetype(1), kWait);
    // The log line shows that the error reply was handled. Ending at the arrival of the request
    // would leave that path untested.
    QTRY_COMPARE_WITH_TIMEOUT(log.count("TLPSaveCallSnapshot Error::"), 1, kWait);
}

QTEST_MAIN(TestPhotoUploads)
#include "tst_photouploads.moc"
