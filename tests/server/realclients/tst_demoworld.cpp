// The demo world at a test server, asked by two real sessions of the
// client's network layer, one per account: each account's own list and
// histories of the same chats, history pages down to the first message, a
// sent message echoed to its sender and pushed to the other account's key,
// each account's own update stream, and the call relay's updates beside it.

#include "app/core/applog.h"
#include "tests/server/callrelay.h"
#include "tests/server/demoworld.h"
#include "tests/server/realclients/accountsrig.h"

#include "tl/schema/calls/participants.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/conversation/conversations.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/messages/drafts.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/messagelists.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/files.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"
#include "tl/schema/storage/storage.h"
#include "tl/schema/transport/void.h"
#include "tl/schema/updates/difference.h"
#include "tl/schema/updates/transientupdates.h"
#include "tl/schema/updates/userupdates.h"

#include <QTest>

using accountstest::AccountClient;
using accountstest::AccountsRig;
using accountstest::kAccountA;
using accountstest::kAccountB;
using accountstest::kOrganization;
using accountstest::kWait;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace up = tl::updates;

namespace {

constexpr qint32 kUserA = kAccountA + kOrganization;
constexpr qint32 kUserB = kAccountB + kOrganization;

// The user updates of every short container pushed to one session, and the
// transient ones with their useq.
class UpdateRecorder : public crv::rpc::RpcAbstractCallback {
public:
    void onResult(tl::core::TLstream& stream) override
    {
        const quint32 id = quint32(stream[stream.readCursor()]);
        if (id == up::TL_transientUpdatesShort::kTypeId) {
            const auto container = up::TLTransientUpdates::create(stream);
            if (const auto* one = container->asTransientUpdatesShort())
                transients.append({one->useq.value, one->update});
            return;
        }
        if (id != up::TL_userUpdatesShort::kTypeId)
            return;
        const auto container = up::TLUserUpdates::create(stream);
        if (const auto* one = container->asUserUpdatesShort())
            updates.append(one->update);
    }
    void onError(const crv::Error&) override {}

    // The message of the n-th update, when it is a new message.
    const tl::TL_message* message(int n) const
    {
        auto* update = updates.value(n) ? updates.value(n)->asUserUpdateNewMessage() : nullptr;
        return update && update->message ? update->message->asMessage() : nullptr;
    }

    QList<QSharedPointer<up::TLUserUpdate>> updates;
    QList<QPair<qint32, QSharedPointer<up::TLTransientUpdate>>> transients;
};

QString textOf(const TLstring& value)
{
    return QString::fromStdString(value.cdata(TLstring::kTypeId)->value);
}

qint32 userOf(const QSharedPointer<tl::TLPeer>& peer)
{
    const auto* user = peer ? peer->asPeerUser() : nullptr;
    return user ? user->userId.value : 0;
}

QSharedPointer<tl::TLInputPeer> inputUser(qint32 userId)
{
    return QSharedPointer<tl::TL_inputPeerUser>::create(TLint(userId), TLlong(0));
}

QList<const tl::TL_message*> messagesOf(const tl::messages::TLMessages& answer)
{
    QList<const tl::TL_message*> out;
    for (const auto& message : answer.messages) {
        if (const auto* m = message->asMessage())
            out.append(m);
    }
    return out;
}

}  // namespace

class TestDemoWorld : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { crv::AppLog::instance(); }
    void cleanupTestCase() { crv::AppLog::deleteInstance(); }
    void init();
    void cleanup();

    void ownViewOfEachChat_data();
    void ownViewOfEachChat();
    void historyPagesToTheFirst();
    void sentMessageReachesTheOther();
    void sentDocumentKeepsItsFile();
    void historyHoldsTheBuiltMedia();
    void unknownTokenRefused();
    void callBesideTheUserStream();

private:
    QByteArray token(qint32 account) const { return rig_->token(account); }
    QList<testserver::DemoAccount> accounts() const
    {
        return {{kAccountA, kUserA, QStringLiteral("Anna"), QStringLiteral("Berg"),
                 token(kAccountA), QStringLiteral("Blue Fox")},
                {kAccountB, kUserB, QStringLiteral("Ben"), QStringLiteral("Kaya"), token(kAccountB),
                 QStringLiteral("Green Owl")}};
    }
    AccountClient& client(qint32 account) { return account == kAccountA ? rig_->a : rig_->b; }
    QSharedPointer<tl::messages::TLMessages> history(qint32 account, qint32 peerUser, qint32 offset,
                                                     qint32 limit)
    {
        auto answer = client(account).call<tl::messages::TLMessages>(
            QSharedPointer<tl::messages::TLPGetHistory>::create(inputUser(peerUser), TLint(offset),
                                                                TLint(limit)),
            token(account));
        return answer->answer;
    }

    // The world takes over the update service's user stream and sending.
    std::unique_ptr<AccountsRig> rig_;
    std::unique_ptr<testserver::DemoWorld> world_;
    QSharedPointer<UpdateRecorder> pushesA_;
    QSharedPointer<UpdateRecorder> pushesB_;
};

void TestDemoWorld::init()
{
    rig_ = std::make_unique<AccountsRig>();
    QVERIFY(rig_->start());
    world_ = std::make_unique<testserver::DemoWorld>(*rig_->sessions, *rig_->signIn, kOrganization,
                                                     accounts(), 1800000000);
    pushesA_ = QSharedPointer<UpdateRecorder>::create();
    pushesB_ = QSharedPointer<UpdateRecorder>::create();
    rig_->a.session->setGlobalCallback(pushesA_);
    rig_->b.session->setGlobalCallback(pushesB_);
    // Both keys signed in, each with a session for pushes.
    QVERIFY(rig_->a.ready());
    QVERIFY(rig_->b.ready());
    rig_->signIn->signIn(rig_->a.keyId, kAccountA);
    rig_->signIn->signIn(rig_->b.keyId, kAccountB);
}

void TestDemoWorld::cleanup()
{
    world_.reset();
    rig_.reset();
}

void TestDemoWorld::ownViewOfEachChat_data()
{
    QTest::addColumn<qint32>("account");
    QTest::addColumn<qint32>("self");
    QTest::addColumn<qint32>("other");
    QTest::newRow("first") << kAccountA << kUserA << kUserB;
    QTest::newRow("second") << kAccountB << kUserB << kUserA;
}

void TestDemoWorld::ownViewOfEachChat()
{
    QFETCH(qint32, account);
    QFETCH(qint32, self);
    QFETCH(qint32, other);

    // The list: the other account first, then the group, the business, the
    // anonymous group and the channel, each with its top message.
    auto list = client(account).call<tl::conversation::TLConversations>(
        QSharedPointer<tl::conversation::TLPGetConversations>::create(
            TLint(0), TLint(50),
            tl::core::TLTypeBoxed<
                tl::core::TLptrVector<tl::conversation::TLConversationsFilter>>()),
        token(account));
    QVERIFY(list->answer);
    const auto* all = list->answer->asConversations();
    QVERIFY(all);
    QList<quint32> peerTypes;
    for (const auto& item : all->conversations)
        peerTypes.append(item->peer->typeId());
    QCOMPARE(peerTypes, (QList<quint32>{tl::TL_peerUser::kTypeId, tl::TL_peerChat::kTypeId,
                                        tl::TL_peerUser::kTypeId, tl::TL_peerAnonymousChat::kTypeId,
                                        tl::TL_peerChannel::kTypeId}));
    QCOMPARE(userOf(all->conversations.at(0)->peer), other);
    QCOMPARE(userOf(all->conversations.at(2)->peer), 60);
    QCOMPARE(all->messages.size(), all->conversations.size());

    // The one-to-one history as this account sees it: its own messages
    // outgoing, the other's addressed to it.
    const auto page = history(account, other, 0, 100);
    QVERIFY(page);
    const QList<const tl::TL_message*> messages = messagesOf(*page);
    QCOMPARE(messages.size(), 90);
    bool sawOwn = false;
    bool sawOther = false;
    for (const tl::TL_message* m : messages) {
        const auto* from = m->fromId->asSenderIdUser();
        QVERIFY(from);
        const qint32 sender =
            from->userId->asCompositeUserIdCorvanto()->id->asCorvantoUserId()->id.value;
        QCOMPARE(m->isOutgoing.value, sender == self);
        QCOMPARE(userOf(m->toId), sender == self ? other : self);
        sawOwn = sawOwn || sender == self;
        sawOther = sawOther || sender == other;
    }
    QVERIFY(sawOwn);
    QVERIFY(sawOther);
}

void TestDemoWorld::historyPagesToTheFirst()
{
    // Newest first, 40 at a time below the last id seen, until the first.
    QList<qint32> ids;
    qint32 offset = 0;
    for (int pages = 0; pages < 10; ++pages) {
        const auto page = history(kAccountA, kUserB, offset, 40);
        QVERIFY(page);
        const QList<const tl::TL_message*> messages = messagesOf(*page);
        for (const tl::TL_message* m : messages)
            ids.append(m->id.value);
        if (page->asMessages())
            break;
        QVERIFY(page->asMessagesSlice());
        QCOMPARE(page->asMessagesSlice()->count.value, 90);
        QCOMPARE(messages.size(), 40);
        offset = ids.constLast();
    }
    QList<qint32> expected;
    for (qint32 id = 90; id >= 1; --id)
        expected.append(id);
    QCOMPARE(ids, expected);

    // The same text for both accounts, generated alike each start.
    const auto firstPage = history(kAccountA, kUserB, 2, 1);
    const auto mirrorPage = history(kAccountB, kUserA, 2, 1);
    QVERIFY(firstPage);
    QVERIFY(mirrorPage);
    const auto first = messagesOf(*firstPage);
    const auto mirror = messagesOf(*mirrorPage);
    QCOMPARE(first.size(), 1);
    QCOMPARE(mirror.size(), 1);
    QCOMPARE(first[0]->id.value, 1);
    QCOMPARE(textOf(first[0]->message->text), textOf(mirror[0]->message->text));
    QCOMPARE(first[0]->isOutgoing.value, !mirror[0]->isOutgoing.value);
}

void TestDemoWorld::sentMessageReachesTheOther()
{
    auto sent = rig_->a.call<tl::RVLVoid>(
        QSharedPointer<tl::messages::TLPSendMessage>::create(
            inputUser(kUserB),
            QSharedPointer<tl::messages::TL_inputMessageContentText>::create(
                QSharedPointer<tl::messages::TL_richText>::create(
                    TLstring("See you at six"),
                    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLTextStyle>>())),
            TLlong(777), tl::core::TLBool(false)),
        token(kAccountA));
    QVERIFY(sent->answer);

    // The sender's echo carries its random id and is outgoing; the other
    // account gets it incoming, addressed to itself.
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 1, kWait);
    const tl::TL_message* echo = pushesA_->message(0);
    const tl::TL_message* incoming = pushesB_->message(0);
    QVERIFY(echo);
    QVERIFY(incoming);
    QCOMPARE(pushesA_->updates[0]->asUserUpdateNewMessage()->randomId.value, quint64(777));
    QCOMPARE(echo->id.value, 91);
    QCOMPARE(incoming->id.value, 91);
    QVERIFY(echo->isOutgoing.value);
    QVERIFY(!incoming->isOutgoing.value);
    QVERIFY(incoming->isUnread.value);
    QCOMPARE(userOf(incoming->toId), kUserB);
    QCOMPARE(textOf(incoming->message->text), QStringLiteral("See you at six"));

    // Stored: the newest of the other's history, and in each account's own
    // stream at its seq 1.
    const auto newestPage = history(kAccountB, kUserA, 0, 1);
    QVERIFY(newestPage);
    const auto newest = messagesOf(*newestPage);
    QCOMPARE(newest.size(), 1);
    QCOMPARE(textOf(newest[0]->message->text), QStringLiteral("See you at six"));
    for (qint32 account : {kAccountA, kAccountB}) {
        auto state = client(account).call<up::TLUserState>(
            QSharedPointer<up::TLPGetUserState>::create(), token(account));
        QVERIFY(state->answer);
        QCOMPARE(state->answer->asUserState()->seq.value, 1);
        auto difference = client(account).call<up::TLUserDifference>(
            QSharedPointer<up::TLPGetUserDifference>::create(TLint(0)), token(account));
        QVERIFY(difference->answer);
        const auto* full = difference->answer->asUserDifference();
        QVERIFY(full);
        QCOMPARE(full->updates.size(), 1);
        const auto* message = full->updates.at(0)->asUserUpdateNewMessage()->message->asMessage();
        QCOMPARE(message->isOutgoing.value, account == kAccountA);
    }
}

// A sent document reaches the other account as the document its upload
// described: the file's id, type and name.
void TestDemoWorld::sentDocumentKeepsItsFile()
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>> attributes;
    attributes.append(
        QSharedPointer<tl::TL_documentAttributeFilename>::create(TLstring("notes.txt")));
    auto sent = rig_->a.call<tl::RVLVoid>(
        QSharedPointer<tl::messages::TLPSendMessage>::create(
            inputUser(kUserB),
            QSharedPointer<tl::messages::TL_inputMessageContentMedia>::create(
                QSharedPointer<tl::messages::TL_richText>::create(
                    TLstring(""),
                    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLTextStyle>>()),
                QSharedPointer<tl::TL_inputMediaUploadedDocument>::create(
                    QSharedPointer<tl::TL_inputFile>::create(TLlong(4242), TLint(1),
                                                             TLstring("notes.txt"), TLstring("")),
                    TLstring("text/plain"), QSharedPointer<tl::TL_documentTypeFile>::create(),
                    attributes)),
            TLlong(778), tl::core::TLBool(false)),
        token(kAccountA));
    QVERIFY(sent->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 1, kWait);
    const tl::TL_message* incoming = pushesB_->message(0);
    QVERIFY(incoming && incoming->media);
    const auto* media = incoming->media->asMessageMediaDocument();
    QVERIFY(media && media->document);
    const auto* document = media->document->asDocument();
    QVERIFY(document);
    QCOMPARE(document->id.value, quint64(4242));
    QCOMPARE(textOf(document->mimeType), QStringLiteral("text/plain"));
    QCOMPARE(document->attributes.size(), 1);
    const auto* name = document->attributes.at(0)->asDocumentAttributeFilename();
    QVERIFY(name);
    QCOMPARE(textOf(name->fileName), QStringLiteral("notes.txt"));
    // Stored with it: the history page carries the same document.
    const auto page = history(kAccountB, kUserA, 0, 1);
    QVERIFY(page);
    const auto newest = messagesOf(*page);
    QCOMPARE(newest.size(), 1);
    QVERIFY(newest[0]->media && newest[0]->media->asMessageMediaDocument());
}

// With the media the build makes: a photo, a document and a voice message
// near the end of the one-to-one chat, each file served whole by getFile.
void TestDemoWorld::historyHoldsTheBuiltMedia()
{
    const testserver::DemoMedia media =
        testserver::DemoMedia::fromFolder(QStringLiteral(BRIVOLA_DEMO_MEDIA));
    QVERIFY2(!media.photo.isEmpty() && !media.voice.isEmpty(), "the build made no demo media");
    QCOMPARE(media.photoWidth, 640);
    QCOMPARE(media.photoHeight, 400);
    QCOMPARE(media.voiceSeconds, 4);
    world_.reset();
    world_ = std::make_unique<testserver::DemoWorld>(*rig_->sessions, *rig_->signIn, kOrganization,
                                                     accounts(), 1800000000, media);

    const auto page = history(kAccountB, kUserA, 89, 3);
    QVERIFY(page);
    const QList<const tl::TL_message*> messages = messagesOf(*page);
    QCOMPARE(messages.size(), 3);
    QHash<qint32, const tl::TL_message*> byId;
    for (const tl::TL_message* m : messages) {
        byId.insert(m->id.value, m);
        QVERIFY(m->media);
        QCOMPARE(textOf(m->message->text), QString());
    }
    QVERIFY(byId.contains(86) && byId.contains(87) && byId.contains(88));
    const auto* photo = byId[86]->media->asMessageMediaPhoto();
    QVERIFY(photo && photo->photo && photo->photo->asPhoto());
    QCOMPARE(photo->photo->asPhoto()->sizes.size(), 1);
    const auto* size = photo->photo->asPhoto()->sizes.at(0)->asPhotoSize();
    QVERIFY(size);
    QCOMPARE(size->width.value, 640);
    QCOMPARE(size->height.value, 400);
    const auto* location = size->location->asFileLocation();
    QVERIFY(location);
    const auto* document = byId[87]->media->asMessageMediaDocument();
    QVERIFY(document && document->document->asDocument());
    QCOMPARE(textOf(document->document->asDocument()
                        ->attributes.at(0)
                        ->asDocumentAttributeFilename()
                        ->fileName),
             testserver::DemoWorld::documentName());
    const auto* voice = byId[88]->media->asMessageMediaAudio();
    QVERIFY(voice && voice->audio->asAudio());
    QCOMPARE(voice->audio->asAudio()->duration.value, 4);
    QCOMPARE(textOf(voice->audio->asAudio()->mimeType), QStringLiteral("audio/ogg"));

    // Each file whole, under the id and hash its record names.
    const QList<QPair<quint64, QByteArray>> files = {
        {location->fileId.value, media.photo},
        {document->document->asDocument()->id.value, testserver::DemoWorld::documentText()},
        {voice->audio->asAudio()->id.value, media.voice}};
    for (const auto& [id, bytes] : files) {
        auto answer = client(kAccountB).call<tl::storage::TLFile>(
            QSharedPointer<tl::storage::TLPGetFile>::create(
                TLint(kOrganization),
                QSharedPointer<tl::TL_inputFileLocation>::create(
                    TLlong(id), TLlong(testserver::DemoWorld::kMediaAccessHash)),
                TLint(0), TLint(512 * 1024)));
        QVERIFY(answer->answer && answer->answer->asFile());
        QCOMPARE(QByteArray::fromStdString(
                     answer->answer->asFile()->bytes.cdata(TLstring::kTypeId)->value),
                 bytes);
    }
}

void TestDemoWorld::unknownTokenRefused()
{
    auto answer = rig_->a.call<tl::messages::TLMessages>(
        QSharedPointer<tl::messages::TLPGetHistory>::create(inputUser(kUserB), TLint(0), TLint(10)),
        QByteArray("not-a-token"));
    QVERIFY(answer->failed);
    QVERIFY(answer->error.tlError());
    QCOMPARE(answer->error.tlError()->typeId(), tl::TL_errorUnauthorizedUser::kTypeId);
}

QTEST_GUILESS_MAIN(TestDemoWorld)
// A call between the two accounts through the call relay next to the world:
// the offer and the answer reach the other account's key under that key's
// own useq, and the world's user stream goes on untouched beside them.
void TestDemoWorld::callBesideTheUserStream()
{
    namespace tc = tl::calls;
    testserver::CallRelay relay(*rig_->sessions, *rig_->signIn, *rig_->updates);
    relay.setNextCallId(77);
    const QString offerSdp = QStringLiteral("{\"sdpMessage\":\"v=0 offer\"}");
    auto offered = rig_->a.call<tc::TLSendOfferResponse>(
        QSharedPointer<tc::TLPSendOffer>::create(
            inputUser(kUserB), QSharedPointer<tc::TL_offerContextRegularCall>::create(),
            QSharedPointer<tc::TL_offer>::create(
                tl::core::TLBool(true), TLstring(offerSdp),
                QSharedPointer<tc::TL_turnConfigs>::create(
                    tl::core::TLBool(false),
                    tl::core::TLTypeBoxed<tl::core::TLptrVector<tc::TLTurnConfig>>()))),
        token(kAccountA));
    QVERIFY(offered->answer);
    QCOMPARE(offered->answer->callId.value, quint64(77));
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->transients.size(), 1, kWait);
    QCOMPARE(pushesB_->transients[0].first, 1);
    const auto* offer = pushesB_->transients[0].second->asTransientUpdateOffer();
    QVERIFY(offer);
    QCOMPARE(offer->callParticipant->asCallParticipantUser()->userId.value, kUserA);
    QCOMPARE(textOf(offer->offer->asOffer()->payload_), offerSdp);

    auto answered = rig_->b.call<tl::RVLVoid>(
        QSharedPointer<tc::TLPSendAnswer>::create(
            inputUser(kUserA), TLlong(77),
            QSharedPointer<tc::TL_answer>::create(tl::core::TLBool(true), TLstring("answer"))),
        token(kAccountB));
    QVERIFY(answered->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->transients.size(), 1, kWait);
    QCOMPARE(pushesA_->transients[0].first, 1);
    const auto* answer = pushesA_->transients[0].second->asTransientUpdateAnswer();
    QVERIFY(answer);
    QCOMPARE(answer->callParticipant->asCallParticipantUser()->userId.value, kUserB);
    QCOMPARE(answer->callId.value, quint64(77));

    // The call left nothing in either user stream; a message still comes
    // under seq 1.
    QVERIFY(pushesA_->updates.isEmpty());
    QVERIFY(pushesB_->updates.isEmpty());
    for (qint32 account : {kAccountA, kAccountB}) {
        auto state = client(account).call<up::TLUserState>(
            QSharedPointer<up::TLPGetUserState>::create(), token(account));
        QVERIFY(state->answer);
        QCOMPARE(state->answer->asUserState()->seq.value, 0);
    }
    auto sent = rig_->b.call<tl::RVLVoid>(
        QSharedPointer<tl::messages::TLPSendMessage>::create(
            inputUser(kUserA),
            QSharedPointer<tl::messages::TL_inputMessageContentText>::create(
                QSharedPointer<tl::messages::TL_richText>::create(
                    TLstring("Call you back"),
                    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLTextStyle>>())),
            TLlong(778), tl::core::TLBool(false)),
        token(kAccountB));
    QVERIFY(sent->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 1, kWait);
    QCOMPARE(pushesA_->updates[0]->asUserUpdateNewMessage()->seq_.value, 1);
    QCOMPARE(textOf(pushesA_->message(0)->message->text), QStringLiteral("Call you back"));
    QCOMPARE(pushesA_->transients.size(), 1);
}

#include "tst_demoworld.moc"
