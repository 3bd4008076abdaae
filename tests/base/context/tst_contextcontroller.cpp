// Outgoing messages of a context end to end on loopback: local and random
// ids, what the server receives for sends, contact cards, forwards and
// resends, the error table and the cancelling reset.

#include "filetasks/uploads.h"

#include "contextimplrig.h"

#include "base/history/historymedia.h"
#include "base/model/filemedia.h"

#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/anonymouschat.h"
#include "base/model/documentmedia.h"
#include "base/model/randommessageid.h"
#include "base/model/rvchannel.h"
#include "base/model/tltext.h"
#include "config/appsettings.h"
#include "config/globalconfig.h"
#include "filetasks/filereader.h"
#include "tests/server/uploadstore.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"

#include <QTemporaryDir>
#include <QTest>

using crv::base::ContextController;
using crv::base::HistoryMessage;

using crv::base::RandomMessageIdGenerator;
using ctxtest::ContextRig;
using ctxtest::kWait;
using ctxtest::requestOf;
using testsupport::LogRecorder;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace {

// This id stands for the friend in the records built here, in the peers passed to the controller
// and in the user ids read back from requests. A test that sends to it calls friendUser() first,
// because a send to a user the model does not know is refused.
constexpr qint32 kFriend = 42;
// The value needs more than 32 bits: the high word is 5 and the low word 7. If the id were
// narrowed to 32 bits on its way into a request, 7 would arrive and the comparison in forward()
// would fail.
constexpr quint64 kAnonymousChat = 0x500000007;
const PeerId kFriendPeer{PeerId::User, kFriend};

QString textOf(const QSharedPointer<tl::messages::TLRichText>& text)
{
    auto* rich = dynamic_cast<tl::messages::TL_richText*>(text.data());
    return rich ? crv::base::fromTLstring(rich->text) : QStringLiteral("<none>");
}

// The medium as a request carries it. contactMedia() is its counterpart for the message kept
// locally; the controller takes the two separately, and sendContent() checks what each one
// decides.
QSharedPointer<tl::TLInputMedia> inputContact(const QString& phone)
{
    return QSharedPointer<tl::TL_inputMediaContact>::create(TLstring(phone), TLstring(""),
                                                            TLstring("A"), TLstring("B"));
}

// The medium as a filed message holds it. Passing it to a send does not by itself put a medium
// into the request, as the "local media only" row of sendContent_data() shows.
QSharedPointer<tl::TLMessageMedia> contactMedia()
{
    return QSharedPointer<tl::TL_messageMediaContact>::create(
        TLstring("+1"), TLstring(""), TLstring("A"), TLstring("B"), TLint(9));
}

// An incoming message of the friend's conversation, as the server sends it.
HistoryMessage* incoming(crv::base::RVModel* model, qint32 id, const QString& text)
{
    using namespace msgrig;
    // The friend is the sender and the own user the receiver, so the message is filed under the
    // friend's conversation. Tests use it as a source to forward, with a positive id such as 12,
    // in contrast to the negative ids of nextLocalMessageId().
    auto record = decoded<tl::TLMessage>(
        tl::TL_message(TLBool(false), TLBool(false), TLBool(false), TLBool(false), TLint(id),
                       senderOf(kFriend), userPeer(ctxtest::kSelfId), TLint(1700000000),
                       richText(text), QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
                       QSharedPointer<tl::reactions::TL_messageReactions>::create()));
    // The model may file nothing, or something other than a plain message. Both end as a null
    // result, which callers check before they use the pointer.
    crv::base::HistoryBaseMessage* filed = model->addMessage(record, false);
    return filed ? filed->toHistoryMessage() : nullptr;
}

// An own message to the friend that the server holds, with a document whose
// file the server does not have.
HistoryMessage* sentDocument(crv::base::RVModel* model, qint32 id, quint64 fileId)
{
    using namespace msgrig;
    // The file name travels as an attribute of the document and not as a field of its own, so the
    // list has to be filled before the document is created from it.
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>> attributes;
    attributes.append(
        QSharedPointer<tl::TL_documentAttributeFilename>::create(TLstring("notes.pdf")));
    auto media =
        QSharedPointer<tl::TL_messageMediaDocument>::create(QSharedPointer<tl::TL_document>::create(
            TLlong(fileId), TLlong(5), TLint(1700000000), TLstring("application/pdf"), TLint(4),
            QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("s")), TLint(1), attributes,
            QSharedPointer<tl::TL_documentTypeFile>::create()));
    // Compared with incoming(), sender and receiver are swapped and the second flag is set.
    // sentMessageWithFailedDownloadIsNotResent() relies on the result being outgoing.
    auto record = decoded<tl::TLMessage>(tl::TL_message(
        TLBool(false), TLBool(true), TLBool(false), TLBool(false), TLint(id),
        senderOf(ctxtest::kSelfId), userPeer(kFriend), TLint(1700000000), richText(QString()),
        media, TLint(0), QSharedPointer<tl::reactions::TL_messageReactions>::create()));
    crv::base::HistoryBaseMessage* filed = model->addMessage(record, false);
    return filed ? filed->toHistoryMessage() : nullptr;
}

// The ids a forward request names, in order; empty for another request.
QList<qint32> forwardedIds(const testserver::ClientItem& item)
{
    // An entry of an unexpected type is left out, not reported. A caller that compares with the
    // full expected list still notices, because the result is then shorter.
    QList<qint32> ids;
    auto request = requestOf<tl::messages::TLPForwardMessages>(item);
    if (!request)
        return ids;
    for (const auto& message : request->messages) {
        if (auto* entry = dynamic_cast<tl::messages::TL_inputMessageForwarded*>(message.data()))
            ids.append(entry->id.value);
    }
    return ids;
}

}  // namespace

// Qt Test calls init() before and cleanup() after each test, and once per row for a test with a
// _data() function. The tests share one rig, so whatever a test changes outside the rig, such as a
// global setting or the id generator, has to be put back by the test itself or by init() and
// cleanup().
class TestContextController : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void localIdsStayNegativeAndWrap();
    void generatorWords();
    void consecutiveSendsDifferInTheHighWord();
    void refusedSends_data();
    void refusedSends();
    void sendContent_data();
    void sendContent();
    void mediaMessageAlwaysSendsMedia();
    void replyCarriesItsTarget();
    void contactCard_data();
    void contactCard();
    void contactCardToReadOnlyLogsFailure();
    void timeoutKeepsTheRecordForResend();
    void resentContactCardKeepsTheCard();
    void lastingErrorDropsTheRecord();
    void failedMarkReachesTheChatRow();
    void messageTooLargeForAPacketFails();
    void failedMessageComesBackWithItsHistory();
    void alreadyProcessedReseeds();
    void imageFormatShownOnSendOnly();
    void editErrors_data();
    void editErrors();
    void forward_data();
    void forward();
    void forwardEmptyListStillSends();
    void forwardSkipsDeletedMessages();
    void resendOfForwardedCopy();
    void resendOfForwardedCopyAfterLastingError();
    void resendWhileUploadingRestartsTheUpload();
    void sentMessageWithFailedDownloadIsNotResent();
    void resetDropsAnswersAndRunsNoHandler();

private:
    // Makes the friend known to the model. Tests that only need the peer to exist ignore the
    // result; those that call createPendingMessage() pass the returned user on.
    crv::base::RVUser* friendUser() { return rig_.addUser(kFriend, "15550001", true); }
    // Sends one text to the friend and returns the random id the server saw.
    quint64 sendOne(const QString& text);
    // The friend's newest message: what sendOne filed, even when a refusal
    // that re-registers it under a fresh id has come back already.
    HistoryMessage* friendsLast();
    // The one copy the second forward request named, once it came (null
    // before); `request` keeps it.
    tl::messages::TL_inputMessageForwarded* secondForward(
        QSharedPointer<tl::messages::TLPForwardMessages>& request);

    // Started once in initTestCase() and finished in cleanupTestCase(), with begin() and end()
    // around each test. Pointers taken from its model or controller are kept in local variables
    // and not carried from one test to the next.
    ContextRig rig_;
};

// The returned pointer refers to an entry owned by the request, so the caller must keep `request`
// alive for as long as it reads the entry. Null stands for a time-out, for another number of
// copies than one, and for an entry of another type.
tl::messages::TL_inputMessageForwarded* TestContextController::secondForward(
    QSharedPointer<tl::messages::TLPForwardMessages>& request)
{
    const quint32 type = tl::messages::TLPForwardMessages::kTypeId;
    // The count has to be exactly 2: the first forward, which failed, and its resend. With two
    // arrivals, last() below is the resend.
    if (!QTest::qWaitFor([this, type] { return rig_.arrivals(type).size() == 2; }, kWait))
        return nullptr;
    request = requestOf<tl::messages::TLPForwardMessages>(rig_.arrivals(type).last());
    if (!request || request->messages.size() != 1)
        return nullptr;
    return dynamic_cast<tl::messages::TL_inputMessageForwarded*>(request->messages[0].data());
}

void TestContextController::initTestCase()
{
    QString reason;
    // A QFAIL here makes Qt Test skip the test functions, so none of them runs against a rig that
    // did not start. The reason text is filled in by start().
    if (!rig_.start(&reason))
        QFAIL(qPrintable(reason));
}

void TestContextController::cleanupTestCase()
{
    rig_.finish();
}

void TestContextController::init()
{
    // The rig has to begin the test first, because the own user is then added to the model that
    // this test works with. The own id also appears as receiver or sender in the records made by
    // incoming() and sentDocument().
    rig_.begin();
    rig_.model()->addUser(ctxtest::selfRecord(), true);
    // The preference belongs to the application's settings and not to the rig, so a new test does
    // not clear it. forward() switches it on for one of its rows.
    crv::config::appSettings().setAnonymousForwarding(false);
}

void TestContextController::cleanup()
{
    rig_.end();
    // Qt Test calls cleanup() after a failed test too, so the preference goes back to off even
    // when forward() stops at a failed check halfway.
    crv::config::appSettings().setAnonymousForwarding(false);
}

// Failure is reported as 0, because QVERIFY leaves a function with a bare return and cannot be
// used in one that returns a value. Callers therefore check the result. A non-zero result also
// means that the server has the request, though not that the answer has been handled.
quint64 TestContextController::sendOne(const QString& text)
{
    // The count taken before the send tells this request from earlier ones. When a test calls
    // sendOne() twice, the second call starts from 1 and waits for 2; a wait for "at least one"
    // would end at once with the first message's id.
    const int before = int(rig_.arrivals(tl::messages::TLPSendMessage::kTypeId).size());
    if (!rig_.controller()->sendMessage(kFriendPeer, text, nullptr, nullptr))
        return 0;
    if (!QTest::qWaitFor(
            [&] { return rig_.arrivals(tl::messages::TLPSendMessage::kTypeId).size() > before; },
            kWait))
        return 0;
    auto request = requestOf<tl::messages::TLPSendMessage>(
        rig_.arrivals(tl::messages::TLPSendMessage::kTypeId).last());
    return request ? request->randomId.value : 0;
}

HistoryMessage* TestContextController::friendsLast()
{
    // The conversation may not exist and may have no last message; both give null. Looking a
    // message up by its random id would be less reliable after a refusal, since the record under
    // that id may already be gone.
    crv::base::History* history = rig_.model()->history(kFriendPeer.type, kFriendPeer.id, false);
    return history && history->lastMessage() ? history->lastMessage()->toHistoryMessage() : nullptr;
}

void TestContextController::localIdsStayNegativeAndWrap()
{
    ContextController* controller = rig_.controller();
    // The first id is one above the bottom of the range. The bottom value, -2147483647, is seen
    // only after the wrap further down. The numbers hold only if nothing has taken an id from this
    // controller before.
    QCOMPARE(controller->nextLocalMessageId(), qint32(-2147483646));
    QCOMPARE(controller->nextLocalMessageId(), qint32(-2147483645));
    // Walk up to -1: the next id starts again at the bottom, never 0.
    qint32 id = 0;
    // Two ids are taken already, so 2147483644 more calls lead from -2147483645 to -1. Each step
    // is a real call, which makes this by far the longest loop in the tests.
    for (qint64 i = 0; i < 2147483645LL - 1; ++i)
        id = controller->nextLocalMessageId();
    QCOMPARE(id, qint32(-1));
    // After -1 comes -2147483647, not 0 and not a positive number. Messages held by the server
    // have positive ids here, such as 7 and 12, so a local id must not stray into that range.
    QCOMPARE(controller->nextLocalMessageId(), qint32(-2147483647));
    QCOMPARE(controller->nextLocalMessageId(), qint32(-2147483646));
}

void TestContextController::generatorWords()
{
    // The generator is a singleton that outlives a test. Deleting it makes the following call
    // build a new one, whose first id has 1 in the high word and 0 in the low word.
    RandomMessageIdGenerator::deleteInstance();
    RandomMessageIdGenerator* generator = RandomMessageIdGenerator::instance();
    QCOMPARE(generator->next(), quint64(1) << 32);

    QByteArray key(crv::base::AuthKey::kSize, 'k');
    crv::config::authKeyRecord().key = crv::base::makeAuthKey(key.constData());
    const quint64 keyId = crv::config::authKeyRecord().key->keyId();
    // The stored counter is the last one used, not the next: after reset(false) has read 41, the
    // first id carries 42 and the second 43.
    crv::config::setMessageIdCounter(41);
    generator->reset(false);
    // The low word of an id is the upper half of the 64-bit key id. It stays the same from one id
    // to the next, while the counter in the high word moves.
    QCOMPARE(generator->keyPart(), quint32(keyId >> 32));
    QCOMPARE(generator->next(), (quint64(42) << 32) | (keyId >> 32));
    QCOMPARE(generator->next(), (quint64(43) << 32) | (keyId >> 32));
    // Both the key record and the generator are global. Left in place, they would give the tests
    // that follow a key and a counter they did not ask for.
    crv::config::authKeyRecord().reset();
    RandomMessageIdGenerator::deleteInstance();
}

void TestContextController::consecutiveSendsDifferInTheHighWord()
{
    friendUser();
    rig_.answerDefault(tl::messages::TLPSendMessage::kTypeId);
    const quint64 first = sendOne("one");
    const quint64 second = sendOne("two");
    // sendOne() gives 0 on failure. Without this check two failed sends would reach the
    // comparisons below and be reported as wrong words instead of as missing requests.
    QVERIFY(first != 0 && second != 0);
    // The shift leaves the counter and the plain cast to 32 bits leaves the key part. With a first
    // id of (5 << 32) | k the second has to be (6 << 32) | k.
    QCOMPARE(quint32(second >> 32), quint32(first >> 32) + 1);
    QCOMPARE(quint32(second), quint32(first));
}

void TestContextController::refusedSends_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("unknown peer") << false;
    QTest::newRow("read-only channel") << true;
}

void TestContextController::refusedSends()
{
    QFETCH(bool, readOnly);
    // No user 777 is added in this test, so the first row sends to a peer that the model cannot
    // find.
    PeerId target{PeerId::User, 777};
    if (readOnly) {
        // A channel created from its id alone counts as read-only, which the next check confirms
        // before the refusal is put down to it.
        crv::base::RVChannel* channel = rig_.model()->findOrCreateChannel(55);
        QVERIFY(channel->isReadOnly());
        target = channel->peerId();
    }
    // Read before the attempt, because a refused send must not use up a random id. The refusal has
    // to come before the generator is asked, or the counter would have moved on by one.
    const quint32 counter = RandomMessageIdGenerator::instance()->counter();
    QVERIFY(!rig_.controller()->sendMessage(target, "hi", nullptr, nullptr));
    QCOMPARE(RandomMessageIdGenerator::instance()->counter(), counter);
    QVERIFY(rig_.model()->sentMessages(target).isEmpty());
    crv::base::History* history = rig_.model()->history(target, false);
    // Either result is right: the refused send may leave no conversation at all, or one with
    // nothing in it.
    QVERIFY(!history || history->isEmpty());
    // A request that was never sent gives no event to wait for, so the test lets the event loop
    // run for a while and then checks that nothing came.
    QTest::qWait(200);
    QVERIFY(rig_.arrivals(tl::messages::TLPSendMessage::kTypeId).isEmpty());
}

// What goes out depends on the input medium alone. In the second row the message shown locally has
// a contact card while the request carries plain text; only the third row, which has both, expects
// media content.
void TestContextController::sendContent_data()
{
    QTest::addColumn<bool>("localMedia");
    QTest::addColumn<bool>("inputMedia");
    QTest::addColumn<bool>("mediaContent");
    QTest::newRow("text") << false << false << false;
    QTest::newRow("local media only") << true << false << false;
    QTest::newRow("input media") << true << true << true;
}

void TestContextController::sendContent()
{
    QFETCH(bool, localMedia);
    QFETCH(bool, inputMedia);
    QFETCH(bool, mediaContent);
    friendUser();
    // Registered before the send, because the notice is expected as soon as sendMessage() returns
    // and a later member would miss it.
    rig::RecordingMember member(rig_.context.get());
    rig_.answerDefault(tl::messages::TLPSendMessage::kTypeId);

    QVERIFY(rig_.controller()->sendMessage(kFriendPeer, "hello",
                                           localMedia ? contactMedia() : nullptr,
                                           inputMedia ? inputContact("+1") : nullptr));
    // Filed and recorded before anything comes back.
    const QList<crv::base::SentMessage> records = rig_.model()->sentMessages(kFriendPeer);
    // These checks come before the first wait in the test. They hold the order that sendMessage()
    // keeps: the message is filed, recorded under its random id and announced without depending on
    // the answer.
    QCOMPARE(records.size(), 1);
    QVERIFY(records[0].message->isPending());
    QCOMPARE(records[0].message->text(), QStringLiteral("hello"));
    QCOMPARE(records[0].message->history(), rig_.model()->history(kFriendPeer, false));
    QCOMPARE(member.names(), QStringList{"onMessageSent"});

    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::messages::TLPSendMessage::kTypeId).size(), 1,
                              kWait);
    const auto item = rig_.arrivals(tl::messages::TLPSendMessage::kTypeId).first();
    QVERIFY(item.inOrganization);
    auto request = requestOf<tl::messages::TLPSendMessage>(item);
    QVERIFY(request);
    // The model keeps random ids signed and the request holds them unsigned. The cast keeps the 64
    // bits, so an id whose top bit is set appears negative on both sides and still compares equal.
    QCOMPARE(qint64(request->randomId.value), records[0].randomId);
    QVERIFY(request->flag.value);
    auto* peer = dynamic_cast<tl::TL_inputPeerUser*>(request->peer.data());
    QVERIFY(peer);
    QCOMPARE(peer->userId.value, kFriend);
    // The two content types are separate classes, so the cast itself tells whether the text went
    // out alone or together with a medium. The text has to survive in both.
    if (mediaContent) {
        auto* content =
            dynamic_cast<tl::messages::TL_inputMessageContentMedia*>(request->content.data());
        QVERIFY(content);
        QCOMPARE(textOf(content->text), QStringLiteral("hello"));
        QVERIFY(dynamic_cast<tl::TL_inputMediaContact*>(content->media.data()));
    } else {
        auto* content =
            dynamic_cast<tl::messages::TL_inputMessageContentText*>(request->content.data());
        QVERIFY(content);
        QCOMPARE(textOf(content->text), QStringLiteral("hello"));
    }
    QVERIFY(rig_.server().faults().isEmpty());
}

void TestContextController::mediaMessageAlwaysSendsMedia()
{
    crv::base::RVUser* user = friendUser();
    rig_.answerDefault(tl::messages::TLPSendMessage::kTypeId);
    // Sending a medium takes two steps: createPendingMessage() files the message without a record,
    // and sendMediaMessage() later registers it and sends the request. In between, an upload can
    // run while the message is already visible.
    crv::base::HistoryBaseMessage* filed =
        rig_.controller()->createPendingMessage(user, "caption", contactMedia());
    QVERIFY(filed);
    QVERIFY(filed->isPending());
    // There is no record yet, because no request exists that an answer or an error could belong
    // to. After sendMediaMessage() the same list holds one.
    QVERIFY(rig_.model()->sentMessages(kFriendPeer).isEmpty());
    QVERIFY(rig_.controller()->sendMediaMessage(filed, inputContact("+1")));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::messages::TLPSendMessage::kTypeId).size(), 1,
                              kWait);
    auto request = requestOf<tl::messages::TLPSendMessage>(
        rig_.arrivals(tl::messages::TLPSendMessage::kTypeId).first());
    auto* content =
        dynamic_cast<tl::messages::TL_inputMessageContentMedia*>(request->content.data());
    QVERIFY(content);
    QCOMPARE(textOf(content->text), QStringLiteral("caption"));
    QCOMPARE(rig_.model()->sentMessages(kFriendPeer).size(), 1);
}

void TestContextController::replyCarriesItsTarget()
{
    friendUser();
    rig_.answerDefault(tl::messages::TLPSendMessageReply::kTypeId);
    // Message 31 is not in the model. The reply goes out all the same and keeps the number, so the
    // target does not have to be loaded.
    rig_.controller()->sendMessageReply(kFriendPeer, 31, "re", nullptr, nullptr);
    const QList<crv::base::SentMessage> records = rig_.model()->sentMessages(kFriendPeer);
    QCOMPARE(records.size(), 1);
    QVERIFY(records[0].message->isReply());
    QCOMPARE(records[0].message->replyToId(), 31);
    // A reply uses a request type of its own. It would not show up among the arrivals of
    // TLPSendMessage, so the count and the answer rule both name the reply type.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::messages::TLPSendMessageReply::kTypeId).size(), 1,
                              kWait);
    auto request = requestOf<tl::messages::TLPSendMessageReply>(
        rig_.arrivals(tl::messages::TLPSendMessageReply::kTypeId).first());
    QCOMPARE(request->replyToMessageId.value, 31);
    QCOMPARE(qint64(request->randomId.value), records[0].randomId);
}

// The phone number gets a leading plus when it has none, an existing plus is not doubled, and an
// empty number stays empty instead of becoming a lone plus. The last row leaves the expected
// number null, which stands for "no card is sent".
void TestContextController::contactCard_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<bool>("contact");
    QTest::addColumn<QString>("sent");
    QTest::newRow("digits") << "15550001" << true << "+15550001";
    QTest::newRow("plus kept") << "+15550001" << true << "+15550001";
    QTest::newRow("empty") << "" << true << "";
    QTest::newRow("not a contact") << "15550001" << false << QString();
}

void TestContextController::contactCard()
{
    QFETCH(QString, phone);
    QFETCH(bool, contact);
    QFETCH(QString, sent);
    friendUser();
    crv::base::RVUser* card = rig_.addUser(43, phone, contact);
    QCOMPARE(card->isContact(), contact);
    rig_.answerDefault(tl::messages::TLPSendMessage::kTypeId);
    rig_.controller()->sendContact(kFriendPeer, card->peerId());
    // The test is for null and not for empty, because a contact without a number is still sent.
    // Only a user who is not a contact stops the card, and then neither a request nor a record may
    // appear.
    if (sent.isNull()) {
        QTest::qWait(300);
        QVERIFY(rig_.arrivals(tl::messages::TLPSendMessage::kTypeId).isEmpty());
        QVERIFY(rig_.model()->sentMessages(kFriendPeer).isEmpty());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::messages::TLPSendMessage::kTypeId).size(), 1,
                              kWait);
    auto request = requestOf<tl::messages::TLPSendMessage>(
        rig_.arrivals(tl::messages::TLPSendMessage::kTypeId).first());
    auto* content =
        dynamic_cast<tl::messages::TL_inputMessageContentMedia*>(request->content.data());
    QVERIFY(content);
    // The card's message has no text of its own; the details travel only in the medium. For this
    // reason a resend has to rebuild the medium, which resentContactCardKeepsTheCard() checks.
    QCOMPARE(textOf(content->text), QString());
    auto* media = dynamic_cast<tl::TL_inputMediaContact*>(content->media.data());
    QVERIFY(media);
    QCOMPARE(crv::base::fromTLstring(media->phoneNumber), sent);
    QCOMPARE(crv::base::fromTLstring(media->firstName), QStringLiteral("User43"));
}

void TestContextController::contactCardToReadOnlyLogsFailure()
{
    crv::base::RVUser* card = rig_.addUser(43, "1", true);
    crv::base::RVChannel* channel = rig_.model()->findOrCreateChannel(55);
    // The recorder has to exist before the call, since the failure is logged while sendContact()
    // runs. sendContact() hands back nothing that is checked here, so the log line is the evidence
    // of the refusal.
    LogRecorder log;
    rig_.controller()->sendContact(channel->peerId(), card->peerId());
    QCOMPARE(log.count("ERROR - context::controller - sendContact() sendMessage failed"), 1);
}

void TestContextController::timeoutKeepsTheRecordForResend()
{
    friendUser();
    // Shortened before the send, so that the unanswered request runs out well within kWait.
    rig_.shrinkTimeouts();
    rig_.silence(tl::messages::TLPSendMessage::kTypeId);
    LogRecorder log;
    const quint64 randomId = sendOne("lost");
    QVERIFY(randomId);
    HistoryMessage* message = rig_.model()->sentMessage(qint64(randomId)).message;
    QVERIFY(message);
    QVERIFY(message);
    QTRY_VERIFY_WITH_TIMEOUT(message->isFailed(), kWait);
    QCOMPARE(log.count("ERROR - context::controller - TLPSendMessage Error::RequestTimeout"), 1);
    // A time-out says nothing about whether the server handled the message; here the server did
    // receive it. The record therefore stays, and the message keeps its random id for another
    // attempt.
    QCOMPARE(rig_.model()->sentMessage(qint64(randomId)).message, message);

    rig_.answerDefault(tl::messages::TLPSendMessage::kTypeId);
    QVERIFY(rig_.controller()->resendMessage(message));
    // The failed state is cleared by the call itself and not by the answer, so this is checked
    // without waiting.
    QVERIFY(!message->isFailed());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::messages::TLPSendMessage::kTypeId).size(), 2,
                              kWait);
    auto again = requestOf<tl::messages::TLPSendMessage>(
        rig_.arrivals(tl::messages::TLPSendMessage::kTypeId).last());
    // The same random id marks the second request as a repeat of the first. A fresh id would make
    // it a new message, and the friend could get the text twice if the first one had gone through.
    QCOMPARE(again->randomId.value, randomId);
    QVERIFY(rig_.facade.shown.isEmpty());
}

// A contact card whose send failed goes again as the card, not as its
// empty text.
void TestContextController::resentContactCardKeepsTheCard()
{
    friendUser();
    crv::base::RVUser* card = rig_.addUser(43, "15550043", true);
    rig_.shrinkTimeouts();
    rig_.silence(tl::messages::TLPSendMessage::kTypeId);
    rig_.controller()->sendContact(kFriendPeer, card->peerId());
    const auto sent = rig_.model()->sentMessages(kFriendPeer);
    QCOMPARE(sent.size(), 1);
    HistoryMessage* message = sent.first().message;
    QVERIFY(message);
    // The send must have failed before the resend, because resendMessage() turns down a message
    // that has not failed.
    QTRY_VERIFY_WITH_TIMEOUT(message->isFailed(), kWait);

    rig_.answerDefault(tl::messages::TLPSendMessage::kTypeId);
    QVERIFY(rig_.controller()->resendMessage(message));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::messages::TLPSendMessage::kTypeId).size(), 2,
                              kWait);
    auto again = requestOf<tl::messages::TLPSendMessage>(
        rig_.arrivals(tl::messages::TLPSendMessage::kTypeId).last());
    // A resend built from the message's text alone would arrive as text content with an empty
    // text, and this cast would give null.
    auto* content = dynamic_cast<tl::messages::TL_inputMessageContentMedia*>(again->content.data());
    QVERIFY(content);
    auto* media = dynamic_cast<tl::TL_inputMediaContact*>(content->media.data());
    QVERIFY(media);
    QCOMPARE(crv::base::fromTLstring(media->phoneNumber), QStringLiteral("+15550043"));
}

void TestContextController::lastingErrorDropsTheRecord()
{
    friendUser();
    rig_.fail(tl::messages::TLPSendMessage::kTypeId, tl::TL_errorNotFound(), 1);
    const quint64 randomId = sendOne("gone");
    QVERIFY(randomId);
    // Taken from the conversation and not by random id: the refusal may have been handled while
    // sendOne() was still waiting, and the record under the first id would then be missing.
    HistoryMessage* message = friendsLast();
    QVERIFY(message);
    QCOMPARE(message->text(), QStringLiteral("gone"));
    QTRY_VERIFY_WITH_TIMEOUT(message->isFailed(), kWait);
    // Once the server has refused the message for good, the record under its id has to go. This is
    // waited for separately, so the test does not depend on whether the mark or the removal comes
    // first.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.model()->sentMessage(qint64(randomId)).message,
                              static_cast<HistoryMessage*>(nullptr), kWait);

    rig_.answerDefault(tl::messages::TLPSendMessage::kTypeId);
    QVERIFY(rig_.controller()->resendMessage(message));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::messages::TLPSendMessage::kTypeId).size(), 2,
                              kWait);
    auto again = requestOf<tl::messages::TLPSendMessage>(
        rig_.arrivals(tl::messages::TLPSendMessage::kTypeId).last());
    // Here the id has to change, unlike after a time-out: the server has already answered the old
    // one. The same message object is then registered under the new id, so no second message
    // appears in the conversation.
    QVERIFY(again->randomId.value != randomId);
    QCOMPARE(rig_.model()->sentMessage(qint64(again->randomId.value)).message, message);
    // A message that has not failed is not sent again.
    QVERIFY(!rig_.controller()->resendMessage(message));
}

// The chat row shows its last message's send state: the failed mark when the
// send fails, the clock again when it is resent.
void TestContextController::failedMarkReachesTheChatRow()
{
    friendUser();
    rig_.shrinkTimeouts();
    rig_.silence(tl::messages::TLPSendMessage::kTypeId);
    rig::RecordingMember member(rig_.context.get());
    const quint64 randomId = sendOne("late");
    QVERIFY(randomId);
    HistoryMessage* message = rig_.model()->sentMessage(qint64(randomId)).message;
    QVERIFY(message && message->history());
    QCOMPARE(message->history()->lastMessage(), message);
    crv::base::RVPeerData* peer = message->history()->peer();
    // Counts the updates that concern this peer and have the History bit set. The value is a set
    // of flags, so the bit is tested with a mask and other flags in the same update do no harm.
    const auto rowUpdates = [&] {
        int count = 0;
        for (const rig::Call& call : member.calls)
            count += call.name == QLatin1String("onPeerUpdated") && call.object == peer &&
                             (int(call.value) & crv::base::RVPeerData::History)
                         ? 1
                         : 0;
        return count;
    };
    // Updates caused by the send itself may still be queued. They are delivered first and then
    // cleared, so that the counts below start from zero.
    QCoreApplication::sendPostedEvents();
    member.calls.clear();
    // A change of the message shown already (as an upload's progress is):
    // the chat row was told of it once.
    message->history()->itemResized(message, false);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(rowUpdates(), 1);
    member.calls.clear();

    QTRY_VERIFY_WITH_TIMEOUT(message->isFailed(), kWait);
    // The earlier change has already produced an update. The failure has to produce one of its
    // own, or the row would go on showing the clock for a message that did not go out.
    QTRY_COMPARE_WITH_TIMEOUT(rowUpdates(), 1, kWait);

    member.calls.clear();
    rig_.answerDefault(tl::messages::TLPSendMessage::kTypeId);
    QVERIFY(rig_.controller()->resendMessage(message));
    QVERIFY(!message->isFailed());
    // At least one and not exactly one: the resend changes the row, and the answer to it may bring
    // further updates before the count is read.
    QTRY_VERIFY_WITH_TIMEOUT(rowUpdates() >= 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::messages::TLPSendMessage::kTypeId).size(), 2,
                              kWait);
}

// A message that no packet can carry (here a contact card; a photo's caption
// has no limit either) is not sent: it is marked failed at once, and again
// when it is resent; the connection carries on.
void TestContextController::messageTooLargeForAPacketFails()
{
    crv::base::RVUser* user = friendUser();
    // An ordinary send first makes sure that the connection is up, so the count taken next is that
    // of a working connection.
    QVERIFY(sendOne("before"));
    const int connections = rig_.service.server.connectionCount();
    LogRecorder log;
    crv::base::HistoryBaseMessage* filed =
        rig_.controller()->createPendingMessage(user, "card", contactMedia());
    QVERIFY(filed);
    // The phone number alone has 1100000 characters. The call still returns true: the result tells
    // that the send was taken on, and the failure shows only in the message's state.
    QVERIFY(rig_.controller()->sendMediaMessage(filed,
                                                inputContact(QString(1100000, QLatin1Char('1')))));
    HistoryMessage* message = filed->toHistoryMessage();
    QVERIFY(message);
    // No wait is needed, because the failure is found before the request leaves and is handled
    // inside the call.
    QVERIFY(message->isFailed());
    QCOMPARE(log.count("ERROR - context::controller - TLPSendMessage Error::RpcCallFailed"), 1);

    // The resend meets the same limit, so it too returns true and leaves the message failed, with
    // a second log line.
    QVERIFY(rig_.controller()->resendMessage(message));
    QVERIFY(message->isFailed());
    QCOMPARE(log.count("ERROR - context::controller - TLPSendMessage Error::RpcCallFailed"), 2);

    QVERIFY(sendOne("after"));
    // Two arrivals are "before" and "after"; neither attempt at the large card reached the server.
    // The unchanged connection count then shows that the attempts did not cost a reconnect either.
    QCOMPARE(rig_.arrivals(tl::messages::TLPSendMessage::kTypeId).size(), 2);
    QCOMPARE(rig_.service.server.connectionCount(), connections);
    QVERIFY(rig_.facade.shown.isEmpty());
}

// A message refused for good stays in its conversation: when the list is
// dropped (a jump to a far message) and its newest messages come again, the
// failed message is among them, still failed, for a resend or a delete.
void TestContextController::failedMessageComesBackWithItsHistory()
{
    friendUser();
    crv::base::History* history = rig_.model()->history(kFriendPeer.type, kFriendPeer.id, true);
    QVERIFY(history);
    // Marks the newest end of the conversation as loaded before the send. The message is then
    // placed in a block of the list, which is checked below and is what the later steps take away
    // and restore.
    history->setBottomLoaded(1);
    rig_.fail(tl::messages::TLPSendMessage::kTypeId, tl::TL_errorNotFound(), 1);
    const quint64 randomId = sendOne("refused");
    QVERIFY(randomId);
    HistoryMessage* message = friendsLast();
    QVERIFY(message);
    QCOMPARE(message->history(), history);
    QVERIFY(message->block());
    QTRY_VERIFY_WITH_TIMEOUT(message->isFailed(), kWait);

    // Drops the loaded list in favour of the surroundings of message 1. The message object itself
    // lives on outside a block, so the pointer may still be used.
    history->setAroundMessageId(1);
    QVERIFY(!message->block());
    // Loading the newest end again has to bring the failed message back from what the conversation
    // kept. The server refused it, so no reload from there could return it.
    history->setBottomLoaded(1);
    QVERIFY(message->block());
    QVERIFY(message->isFailed());
    QCOMPARE(history->lastMessage(), static_cast<crv::base::HistoryBaseMessage*>(message));
}

void TestContextController::alreadyProcessedReseeds()
{
    friendUser();
    rig_.fail(tl::messages::TLPSendMessage::kTypeId, tl::TL_errorAlreadyProcessed());
    const quint64 randomId = sendOne("dup");
    QVERIFY(randomId);
    HistoryMessage* message = friendsLast();
    QVERIFY(message);
    // The wait also makes sure that the refusal has been handled before the counter is read. The
    // high word of a random id is the counter it was made with, which is what the next check
    // compares against.
    QTRY_VERIFY_WITH_TIMEOUT(message->isFailed(), kWait);
    // The counter is no longer the one that follows the failed id.
    QVERIFY(RandomMessageIdGenerator::instance()->counter() != quint32(randomId >> 32));
    QVERIFY(rig_.facade.shown.isEmpty());
}

void TestContextController::imageFormatShownOnSendOnly()
{
    friendUser();
    HistoryMessage* source = incoming(rig_.model(), 12, "picture");
    QVERIFY(source);
    // Send and forward get the same error on purpose, so that a difference in what the user sees
    // can only come from the kind of request.
    rig_.fail(tl::messages::TLPSendMessage::kTypeId,
              tl::TL_errorBadRequestImageFormatNotSupported());
    rig_.fail(tl::messages::TLPForwardMessages::kTypeId,
              tl::TL_errorBadRequestImageFormatNotSupported());
    QVERIFY(sendOne("img"));
    HistoryMessage* message = friendsLast();
    QVERIFY(message);
    QCOMPARE(message->text(), QStringLiteral("img"));
    QTRY_VERIFY_WITH_TIMEOUT(message->isFailed(), kWait);
    QCOMPARE(rig_.facade.shown,
             (QList<QStringList>{{"showInfo", "Image format is not supported.", QString()}}));

    rig_.controller()->forwardMessages(kFriendPeer, kFriendPeer, {source});
    const QList<crv::base::SentMessage> records = rig_.model()->sentMessages(kFriendPeer);
    HistoryMessage* copy = nullptr;
    // The plain message from before may still have a record in this conversation, since the
    // forward goes to the same friend. Only the copy's record names a source, so that field picks
    // it out.
    for (const auto& record : records)
        if (record.forwardedFrom)
            copy = record.message;
    QVERIFY(copy);
    QTRY_VERIFY_WITH_TIMEOUT(copy->isFailed(), kWait);
    // Still the one notice from the send: the failed forward marks its copy and shows nothing.
    QCOMPARE(rig_.facade.shown.size(), 1);
}

// Whether a notice appears depends on the context being current, and which one appears depends on
// the error. The first row uses the error that would have a text of its own, to show that a
// context in the background stays silent.
void TestContextController::editErrors_data()
{
    QTest::addColumn<bool>("current");
    QTest::addColumn<bool>("forbidden");
    QTest::addColumn<QList<QStringList>>("shown");
    QTest::newRow("not current") << false << true << QList<QStringList>{};
    QTest::newRow("current, limitation")
        << true << true
        << QList<QStringList>{{"showInfo", "Message wasn't changed due to a limitation", ""}};
    QTest::newRow("current, other")
        << true << false
        << QList<QStringList>{{"showError", "An error occured. Please try again.", ""}};
}

void TestContextController::editErrors()
{
    QFETCH(bool, current);
    QFETCH(bool, forbidden);
    QFETCH(QList<QStringList>, shown);
    friendUser();
    rig_.makeCurrent(current);
    if (forbidden)
        rig_.fail(tl::messages::TLPEditMessage::kTypeId, tl::TL_errorForbiddenActionForMessages());
    else
        rig_.fail(tl::messages::TLPEditMessage::kTypeId, tl::TL_errorNotFound());
    LogRecorder log;
    // Message 12 is not in the model. The edit is sent to the server without it, and the only
    // local effects checked here are the log line and the notice.
    rig_.controller()->editMessage(kFriendPeer, 12, "changed", nullptr);
    // The log line is the one sign that the three rows share. Waiting for a notice would not work
    // for the first row, which must not show one.
    QTRY_COMPARE_WITH_TIMEOUT(log.count("ERROR - context::controller - TLPEditMessage"), 1, kWait);
    auto request = requestOf<tl::messages::TLPEditMessage>(
        rig_.arrivals(tl::messages::TLPEditMessage::kTypeId).first());
    QCOMPARE(request->messageId.value, 12);
    // The flag is clear in an edit, whereas sendContent() expects it to be set in a send.
    QVERIFY(!request->flag.value);
    for (QStringList& entry : shown)
        entry[2] = QString();
    QCOMPARE(rig_.facade.shown, shown);
    // Nothing changes locally.
    QVERIFY(rig_.model()->sentMessages(kFriendPeer).isEmpty());
}

// The source can be hidden in two ways: by the user's preference, or because the messages come
// from an anonymous chat. Only the preference sets the request's anonymous field, so the third row
// expects it to be false although the copies do not show a source.
void TestContextController::forward_data()
{
    QTest::addColumn<bool>("anonymous");
    QTest::addColumn<bool>("fromAnonymousChat");
    QTest::newRow("source shown") << false << false;
    QTest::newRow("anonymous preference") << true << false;
    QTest::newRow("from an anonymous chat") << false << true;
}

void TestContextController::forward()
{
    QFETCH(bool, anonymous);
    QFETCH(bool, fromAnonymousChat);
    friendUser();
    crv::base::RVUser* other = rig_.addUser(44);
    HistoryMessage* first = incoming(rig_.model(), 12, "first");
    HistoryMessage* second = incoming(rig_.model(), 13, "second");
    QVERIFY(first && second);
    crv::base::RVPeerData* source = rig_.model()->user(kFriend);
    if (fromAnonymousChat) {
        // Only the peer passed as the source changes. The messages are still those filed in the
        // friend's conversation, which shows that the controller takes the source from its
        // argument and not from the messages.
        source = rig_.model()->addAnonymousChat(
            QSharedPointer<tl::anonymous::TL_anonymousChatInPrivate>::create(
                TLlong(kAnonymousChat), TLstring("Guests"),
                QSharedPointer<tl::TL_photoEmpty>::create(),
                QSharedPointer<tl::TL_roleRegular>::create(),
                QSharedPointer<tl::anonymous::TL_anonymousChatStateNormal>::create(), TLint(2),
                TLint(1)));
        QVERIFY(source);
    }
    crv::config::appSettings().setAnonymousForwarding(anonymous);
    rig::RecordingMember member(rig_.context.get());
    rig_.answerDefault(tl::messages::TLPForwardMessages::kTypeId);

    rig_.controller()->forwardMessages(source->peerId(), other->peerId(), {first, second});
    const QList<crv::base::SentMessage> records = rig_.model()->sentMessages(other->peerId());
    QCOMPARE(records.size(), 2);
    for (const auto& record : records) {
        // The record names the source even when the copy hides it. A resend needs it to fill in
        // the request's source peer, as resendOfForwardedCopy() shows.
        QCOMPARE(record.forwardedFrom, source);
        QVERIFY(record.message->isPending());
        // A copy shows its source only when neither hides it.
        QCOMPARE(record.message->isForwarded(), !anonymous && !fromAnonymousChat);
    }
    // One notice covers the whole forward: two messages give two records but a single call.
    QCOMPARE(member.calls.size(), 1);
    // The recorder keeps a bare address. The user is turned into its RVPeerData base first,
    // because a base part can lie at another address than the object, and comparing the bare
    // addresses could then fail.
    QCOMPARE(member.calls[0].object,
             static_cast<const void*>(static_cast<crv::base::RVPeerData*>(other)));

    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::messages::TLPForwardMessages::kTypeId).size(), 1,
                              kWait);
    auto request = requestOf<tl::messages::TLPForwardMessages>(
        rig_.arrivals(tl::messages::TLPForwardMessages::kTypeId).first());
    QCOMPARE(request->anonymous.value, anonymous);
    QVERIFY(request->flag.value);
    QCOMPARE(request->messages.size(), 2);
    QList<qint32> ids;
    QList<qint64> randomIds;
    for (const auto& item : request->messages) {
        auto* entry = dynamic_cast<tl::messages::TL_inputMessageForwarded*>(item.data());
        ids.append(entry->id.value);
        randomIds.append(qint64(entry->randomId.value));
    }
    // The request keeps the order in which the messages were passed in, so the recipient gets them
    // in that order.
    QCOMPARE(ids, (QList<qint32>{12, 13}));
    // The order of the model's records is not relied on. With the two record ids both found among
    // the two entries, each copy can be matched to its entry.
    QVERIFY(randomIds.contains(records[0].randomId) && randomIds.contains(records[1].randomId));
    if (fromAnonymousChat)
        QCOMPARE(dynamic_cast<tl::TL_inputPeerAnonymousChat*>(request->fromPeer.data())
                     ->anonChatId.value,
                 kAnonymousChat);
    else
        QCOMPARE(dynamic_cast<tl::TL_inputPeerUser*>(request->fromPeer.data())->userId.value,
                 kFriend);
    QCOMPARE(dynamic_cast<tl::TL_inputPeerUser*>(request->toPeer.data())->userId.value, 44);
}

void TestContextController::forwardEmptyListStillSends()
{
    friendUser();
    crv::base::RVUser* other = rig_.addUser(44);
    rig::RecordingMember member(rig_.context.get());
    rig_.answerDefault(tl::messages::TLPForwardMessages::kTypeId);
    // An empty list is not treated as an error: one request without entries goes out and the
    // notice is given. A list that becomes empty because its messages were deleted is handled
    // differently, see forwardSkipsDeletedMessages().
    rig_.controller()->forwardMessages(kFriendPeer, other->peerId(), {});
    QCOMPARE(member.names(), QStringList{"onMessageSent"});
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::messages::TLPForwardMessages::kTypeId).size(), 1,
                              kWait);
    auto request = requestOf<tl::messages::TLPForwardMessages>(
        rig_.arrivals(tl::messages::TLPForwardMessages::kTypeId).first());
    QVERIFY(request->messages.isEmpty());
}

// A message deleted after it was chosen (its sender took it back for
// everyone) is not forwarded: no empty copy, no id the server refuses, and
// no empty forward when all went.
void TestContextController::forwardSkipsDeletedMessages()
{
    friendUser();
    crv::base::RVUser* other = rig_.addUser(44);
    HistoryMessage* gone = incoming(rig_.model(), 12, "taken back");
    HistoryMessage* kept = incoming(rig_.model(), 13, "kept");
    QVERIFY(gone && kept);
    // The deletion marks the message, and the object can still be read afterwards. A caller may
    // therefore hold such a pointer, and forwardMessages() has to look at the deleted state
    // itself.
    rig_.model()->deleteMessage(crv::base::MessageKey{kFriendPeer, 12});
    QVERIFY(gone->isDeleted());
    rig_.answerDefault(tl::messages::TLPForwardMessages::kTypeId);
    rig::RecordingMember member(rig_.context.get());

    rig_.controller()->forwardMessages(kFriendPeer, other->peerId(), {gone, kept});
    const QList<crv::base::SentMessage> records = rig_.model()->sentMessages(other->peerId());
    // One record for two messages passed in: the deleted one is skipped before a copy is made, not
    // removed afterwards.
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().message->text(), QStringLiteral("kept"));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::messages::TLPForwardMessages::kTypeId).size(), 1,
                              kWait);
    QCOMPARE(forwardedIds(rig_.arrivals(tl::messages::TLPForwardMessages::kTypeId).first()),
             QList<qint32>{13});

    // Only deleted messages leave nothing to forward: no request, no copy,
    // no sent notice. The next forward is the second request.
    const QStringList notices = member.names();
    rig_.controller()->forwardMessages(kFriendPeer, other->peerId(), {gone});
    QCOMPARE(member.names(), notices);
    QCOMPARE(rig_.model()->sentMessages(other->peerId()).size(), 1);
    rig_.controller()->forwardMessages(kFriendPeer, other->peerId(), {kept});
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::messages::TLPForwardMessages::kTypeId).size(), 2,
                              kWait);
    // Had the forward of the deleted message been sent, it would have been the second arrival and
    // would not have named 13. The id shows that the second request belongs to the last call.
    QCOMPARE(forwardedIds(rig_.arrivals(tl::messages::TLPForwardMessages::kTypeId).last()),
             QList<qint32>{13});
}

// A failed copy goes out again with its source conversation and source id;
// once its record is gone nothing is invented.
void TestContextController::resendOfForwardedCopy()
{
    friendUser();
    crv::base::RVUser* other = rig_.addUser(44);
    HistoryMessage* source = incoming(rig_.model(), 12, "first");
    rig_.shrinkTimeouts();
    rig_.silence(tl::messages::TLPForwardMessages::kTypeId);
    rig_.controller()->forwardMessages(kFriendPeer, other->peerId(), {source});
    // A copy of the record, taken while the model still has it. It stays usable after the record
    // is unregistered at the end of the test.
    const crv::base::SentMessage record = rig_.model()->sentMessages(other->peerId()).first();
    // The copy has a local id of its own, so the id under which the server knows the original is
    // kept in the record. The resend has to name 12 and not the copy's id.
    QCOMPARE(record.forwardedMessageId, 12);
    QTRY_VERIFY_WITH_TIMEOUT(record.message->isFailed(), kWait);

    rig_.answerDefault(tl::messages::TLPForwardMessages::kTypeId);
    QVERIFY(rig_.controller()->resendMessage(record.message));
    QSharedPointer<tl::messages::TLPForwardMessages> request;
    auto* entry = secondForward(request);
    QVERIFY(entry);
    QCOMPARE(entry->id.value, 12);
    // As with a plain message, a time-out keeps the random id, so the server can tell that this is
    // the same copy.
    QCOMPARE(qint64(entry->randomId.value), record.randomId);
    QCOMPARE(dynamic_cast<tl::TL_inputPeerUser*>(request->fromPeer.data())->userId.value, kFriend);

    // Without its record the copy is not sent.
    record.message->setFailed(true);
    // The copy was marked failed again just before, because the resend had cleared that state. The
    // refusal that follows is thus due to the absent record and not to a message that has not
    // failed.
    rig_.model()->unregisterSentMessage(record.randomId);
    QVERIFY(!rig_.controller()->resendMessage(record.message));
    QTest::qWait(300);
    QCOMPARE(rig_.arrivals(tl::messages::TLPForwardMessages::kTypeId).size(), 2);
}

// A copy refused for good (not a time-out) goes out again too: with its
// source conversation and source id, under a random id the server has not
// seen.
void TestContextController::resendOfForwardedCopyAfterLastingError()
{
    friendUser();
    crv::base::RVUser* other = rig_.addUser(44);
    HistoryMessage* source = incoming(rig_.model(), 12, "first");
    rig_.fail(tl::messages::TLPForwardMessages::kTypeId, tl::TL_errorNotFound(), 1);
    rig_.controller()->forwardMessages(kFriendPeer, other->peerId(), {source});
    const crv::base::SentMessage record = rig_.model()->sentMessages(other->peerId()).first();
    QTRY_VERIFY_WITH_TIMEOUT(record.message->isFailed(), kWait);
    // The record is no longer found under its first id, yet the resend below still knows the
    // source conversation and message. That differs from unregisterSentMessage(), after which the
    // copy cannot be sent again.
    QVERIFY(!rig_.model()->sentMessage(record.randomId).message);

    rig_.answerDefault(tl::messages::TLPForwardMessages::kTypeId);
    QVERIFY(rig_.controller()->resendMessage(record.message));
    QVERIFY(!record.message->isFailed());
    QSharedPointer<tl::messages::TLPForwardMessages> request;
    auto* entry = secondForward(request);
    QVERIFY(entry);
    QCOMPARE(entry->id.value, 12);
    QVERIFY(qint64(entry->randomId.value) != record.randomId);
    // The new id leads to the same message object, so a later answer or error for this request
    // finds the copy already in the conversation.
    QCOMPARE(rig_.model()->sentMessage(qint64(entry->randomId.value)).message, record.message);
    QCOMPARE(dynamic_cast<tl::TL_inputPeerUser*>(request->fromPeer.data())->userId.value, kFriend);
    QCOMPARE(dynamic_cast<tl::TL_inputPeerUser*>(request->toPeer.data())->userId.value, 44);
}

// A failed message whose medium still uploads restarts the upload instead of
// sending anything.
void TestContextController::resendWhileUploadingRestartsTheUpload()
{
    crv::base::RVUser* user = friendUser();
    // With both upload requests unanswered the upload cannot finish, so the medium is still
    // uploading when the resend is asked for.
    rig_.silence(testserver::UploadStore::kInitUpload);
    rig_.silence(testserver::UploadStore::kSaveFilePart);
    rig_.answerDefault(tl::messages::TLPSendMessage::kTypeId);
    auto reader = QSharedPointer<crv::FileReader>::create();
    QVERIFY(reader->initVoice(QByteArray(3000, 'v'), 3000));
    crv::base::HistoryBaseMessage* filed =
        rig_.controller()->createPendingMessage(user, QString(), reader->messageMedia());
    HistoryMessage* message = filed ? filed->toHistoryMessage() : nullptr;
    QVERIFY(message && message->hasMedia());
    crv::base::RVMediaData* media = message->media()->mediaData();
    QVERIFY(media);
    // The medium in the message carries the id of the reader's file. That shared id ties the
    // upload's state to the message, which the isUploading() checks rely on.
    QCOMPARE(quint64(media->id()), reader->fileId().value);
    rig_.context->uploadsManager()->upload(reader, {}, {});
    QVERIFY(media->isUploading());

    // The mark is set by hand because nothing has failed here, and resendMessage() accepts failed
    // messages only.
    message->setFailed(true);
    // The result is true although no message is sent: restarting the upload counts as handling the
    // resend. The message request has to wait for the file, so neither a request nor a record may
    // appear.
    QVERIFY(rig_.controller()->resendMessage(message));
    QVERIFY(media->isUploading());
    QTest::qWait(300);
    QVERIFY(rig_.arrivals(tl::messages::TLPSendMessage::kTypeId).isEmpty());
    QVERIFY(rig_.model()->sentMessages(kFriendPeer).isEmpty());
}

// A download that fails marks the medium and so its message failed; a
// message the server holds is still never sent again.
void TestContextController::sentMessageWithFailedDownloadIsNotResent()
{
    friendUser();
    rig_.answerDefault(tl::messages::TLPSendMessage::kTypeId);
    HistoryMessage* message = sentDocument(rig_.model(), 7, 0x7700001);
    QVERIFY(message && message->hasMedia() && message->isOutgoing());
    auto* document = dynamic_cast<crv::base::RVDocumentMedia*>(message->media()->mediaData());
    QVERIFY(document);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    document->download(folder.filePath(QStringLiteral("notes.pdf")));
    // Both conditions are awaited, so the check below does not run while the download is still
    // winding down.
    QTRY_VERIFY_WITH_TIMEOUT(document->isFailed() && !document->isDownloading(), kWait);
    // The message takes its failed state from the medium here, so that state alone does not show
    // that a send has failed. resendMessage() needs another way to tell the two apart.
    QVERIFY(message->isFailed());

    // Sending it again would give the friend a second copy of message 7. The checks after this one
    // make sure that the refusal leaves the message as it was, without a new id, a record or an
    // upload.
    QVERIFY(!rig_.controller()->resendMessage(message));
    QCOMPARE(message->id(), qint32(7));
    QVERIFY(!message->isDeleted());
    QVERIFY(rig_.model()->sentMessages(kFriendPeer).isEmpty());
    QVERIFY(!rig_.context->isUploading(quint64(document->id())));
}

void TestContextController::resetDropsAnswersAndRunsNoHandler()
{
    friendUser();
    rig_.fail(tl::messages::TLPSendMessage::kTypeId, tl::TL_errorNotFound());
    // Sets a rule for the same request that answers with the error after 1500 ms, which leaves
    // time to call reset() while both answers are still outstanding.
    rig_.server().setRule(tl::messages::TLPSendMessage::kTypeId,
                          testserver::RequestRule(testserver::Reply::Error,
                                                  ctxtest::bytesOf(tl::TL_errorNotFound()), 1500));
    QVERIFY(rig_.controller()->sendMessage(kFriendPeer, "a", nullptr, nullptr));
    QVERIFY(rig_.controller()->sendMessage(kFriendPeer, "b", nullptr, nullptr));
    // Both requests have to be at the server before the reset, because their message ids are read
    // from the arrivals and looked for among the dropped answers.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::messages::TLPSendMessage::kTypeId).size(), 2,
                              kWait);
    const QList<crv::base::SentMessage> records = rig_.model()->sentMessages(kFriendPeer);
    QCOMPARE(records.size(), 2);
    LogRecorder log;
    rig_.controller()->reset();
    QVERIFY(!rig_.controller()->hasPendingRequests());
    QList<quint64> sentIds;
    for (const auto& item : rig_.arrivals(tl::messages::TLPSendMessage::kTypeId))
        sentIds.append(item.msgId);
    // The server is told about each cancelled request by the message id under which it was sent.
    // Forgetting the requests locally would leave the server with answers nobody waits for.
    QTRY_VERIFY_WITH_TIMEOUT(
        rig_.dropAnswers().contains(sentIds[0]) && rig_.dropAnswers().contains(sentIds[1]), kWait);
    // The delayed errors come and change nothing.
    QTest::qWait(2000);
    // The wait of 2000 ms outlasts the 1500 ms delay. An error handler that still ran would have
    // marked the messages as failed, removed their records or logged a line, and these checks
    // cover the three.
    for (const auto& record : records)
        QVERIFY(!record.message->isFailed());
    QCOMPARE(rig_.model()->sentMessages(kFriendPeer).size(), 2);
    QCOMPARE(log.count("TLPSendMessage"), 0);
}

// Supplies main() with an application object, which the network code and the timed waits need for
// their event loop. The generated file is included below because a class with Q_OBJECT is defined
// in this source file and not in a header.
QTEST_MAIN(TestContextController)
#include "tst_contextcontroller.moc"
