// Own message reactions end to end on loopback: the set the server receives
// for a toggle, the local list once the server accepts, the error texts, the
// conversations and items that send nothing, and answers after a reset.

#include "contextimplrig.h"

#include "app/core/clock.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/rvchannel.h"
#include "base/model/tltext.h"
#include "config/runtimeconfig.h"
#include "gui/text/emoji/emoji.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/root/messageactions.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTest>
#include <QTranslator>

using crv::base::HistoryMessage;
using crv::base::MessageReaction;
using crv::base::MessageReactionList;
using ctxtest::ContextRig;
using ctxtest::kWait;
using ctxtest::requestOf;
using testsupport::LogRecorder;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLstring;
using tl::messages::TLPSendReaction;

namespace {

constexpr qint32 kFriend = 42;
constexpr qint32 kChannel = 55;
// A message from the friend to self is filed under the friend's id, so this key finds what
// friendMessage() adds.
const PeerId kFriendPeer{PeerId::User, kFriend};

// The emoji the tests pick, by letter.
const QList<QPair<QChar, QString>>& letters()
{
    // The texts are written as UTF-8 byte escapes, so they do not depend on the encoding assumed
    // for the source. Both lookups below stop at the first hit, so a letter or an emoji must not
    // appear twice.
    static const QList<QPair<QChar, QString>> table = {
        {QLatin1Char('A'), QString::fromUtf8("\xF0\x9F\x98\x80")},
        {QLatin1Char('B'), QString::fromUtf8("\xF0\x9F\x98\x82")},
        {QLatin1Char('C'), QString::fromUtf8("\xF0\x9F\x91\x8D")},
        {QLatin1Char('D'), QString::fromUtf8("\xF0\x9F\x98\xAE")},
        {QLatin1Char('X'), QString::fromUtf8("\xF0\x9F\x94\xA5")},
        {QLatin1Char('Y'), QString::fromUtf8("\xF0\x9F\x8E\x89")},
        {QLatin1Char('Z'), QString::fromUtf8("\xF0\x9F\x98\xA2")},
    };
    return table;
}

// Gives null both for a letter outside the table and for a text the emoji table does not know.
// initTestCase() checks each letter once, which is why listOf() may dereference the result without
// looking.
const crv::emoji::One* emojiOf(QChar letter)
{
    for (const auto& entry : letters()) {
        if (entry.first == letter) {
            const QString& text = entry.second;
            return crv::emoji::find(text.constData(), text.constData() + text.size());
        }
    }
    return nullptr;
}

// Compares with the text stored in the emoji table's entry, the same text listOf() puts into a
// reaction. An unknown emoticon becomes '?', which shows up in the failed comparison instead of
// being lost.
QChar letterOf(const QString& emoticon)
{
    for (const auto& entry : letters()) {
        const crv::emoji::One* one = emojiOf(entry.first);
        if (one && one->text == emoticon)
            return entry.first;
    }
    return QLatin1Char('?');
}

// "A:1:300 B:2:0": letter, count, own-reaction time.
MessageReactionList listOf(const QString& spec)
{
    // Empty parts are skipped, so "" gives an empty list, as the marker messages need. An item
    // must have all three fields, since they are read by index without a check. A time of 0 stands
    // for a reaction of others only: "X:4:0" is four users and no own mark.
    MessageReactionList list;
    for (const QString& item : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char(':'));
        list.append(MessageReaction(emojiOf(parts[0].at(0))->text, parts[1].toInt(),
                                    parts[2].toLongLong()));
    }
    return list;
}

// "A:1:own B:2:-" in stored order; the own time is checked apart.
QString describe(const MessageReactionList& list)
{
    // The order is kept as stored and not sorted, so comparing two descriptions also checks the
    // order of the entries.
    QStringList parts;
    for (const MessageReaction& r : list)
        parts.append(QStringLiteral("%1:%2:%3")
                         .arg(letterOf(r.emoticon()))
                         .arg(r.count())
                         .arg(r.isChosen() ? QStringLiteral("own") : QStringLiteral("-")));
    return parts.join(QLatin1Char(' '));
}

// Keeps the order of the request, because the tests check it too. '!' marks an entry that is not
// an emoji reaction and '?' one whose emoticon is not in the table, so neither can pass for an
// expected letter.
QString lettersSent(const TLPSendReaction& request)
{
    QString out;
    for (const auto& item : request.reactions) {
        auto* reaction = dynamic_cast<tl::reactions::TL_reactionEmoji*>(item.data());
        out.append(reaction ? letterOf(crv::base::fromTLstring(reaction->emoticon))
                            : QLatin1Char('!'));
    }
    return out;
}

// The sender is always the friend, so `to` decides the conversation: the self user gives the
// friend's, a channel peer gives the channel's. The reactions are left empty here and set
// afterwards by friendMessage().
QSharedPointer<tl::TLMessage> record(qint32 id, const QSharedPointer<tl::TLPeer>& to)
{
    using namespace msgrig;
    return decoded<tl::TLMessage>(
        tl::TL_message(TLBool(false), TLBool(false), TLBool(false), TLBool(false), TLint(id),
                       senderOf(kFriend), to, TLint(1700000000), richText(QStringLiteral("text")),
                       QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
                       QSharedPointer<tl::reactions::TL_messageReactions>::create()));
}

// Translates both error texts, so a test sees which one was looked up.
class Translator : public QTranslator {
public:
    // No translation file is loaded, so the base class would report itself as empty and
    // installTranslator() would return false, which failures() treats as an error.
    bool isEmpty() const override { return false; }
    QString translate(const char*, const char* source, const char*, int) const override
    {
        // The context is ignored and the source text has to match letter for letter. A reworded
        // text in the program falls through to the null string below, and the lookup then yields
        // the untranslated text.
        if (qstrcmp(source, "Message reactions limit reached.") == 0)
            return QStringLiteral("Reaktionsgrenze erreicht.");
        if (qstrcmp(source, "An error occured. Please try again.") == 0)
            return QStringLiteral("Fehler. Bitte erneut versuchen.");
        return QString();
    }
};

}  // namespace

// One rig serves the whole run, and init() and cleanup() open and close it around each test and
// each data row. Tests therefore only set the answer rule they need before they call
// sendReaction().
class TestReactionSending : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void sentSet_data();
    void sentSet();
    void acceptedToggle_data();
    void acceptedToggle();
    void removalOfALostMarkStoresNothing();
    void failures_data();
    void failures();
    void nothingSent_data();
    void nothingSent();
    void answerAfterResetChangesNothing();

private:
    // A message of the friend's conversation holding the reactions.
    HistoryMessage* friendMessage(qint32 id, const QString& reactions);
    // The reaction requests that arrived, once there are `count`.
    QList<QSharedPointer<TLPSendReaction>> sentRequests(int count);

    ContextRig rig_;
};

void TestReactionSending::initTestCase()
{
    // The table has to be filled before the first emojiOf() call. Checking all letters here turns
    // a missing emoji into one clear message instead of a null dereference in some later test.
    crv::emoji::initTable();
    for (const auto& entry : letters())
        QVERIFY2(emojiOf(entry.first), qPrintable(entry.second));
    QString reason;
    if (!rig_.start(&reason))
        QFAIL(qPrintable(reason));
}

void TestReactionSending::cleanupTestCase()
{
    rig_.finish();
}

void TestReactionSending::init()
{
    rig_.begin();
    // Both ends of the conversation are in the model before a test files a message between them.
    rig_.model()->addUser(ctxtest::selfRecord(), true);
    rig_.addUser(kFriend);
}

void TestReactionSending::cleanup()
{
    rig_.end();
    // The runtime config is shared by the whole process. Without this, the limit of 2 from the
    // last sentSet() row would carry over into acceptedToggle(), which sets no limit and expects
    // three own reactions to be kept.
    crv::config::setRuntimeConfig(crv::config::RuntimeConfig());
}

// Files the record through the model and then sets the reactions on the stored message. The result
// is null if the model files nothing or files an item that is not a message, so callers check it
// before use.
HistoryMessage* TestReactionSending::friendMessage(qint32 id, const QString& reactions)
{
    crv::base::HistoryBaseMessage* filed =
        rig_.model()->addMessage(record(id, msgrig::userPeer(ctxtest::kSelfId)), false);
    HistoryMessage* message = filed ? filed->toHistoryMessage() : nullptr;
    if (message)
        message->setReactions(listOf(reactions));
    return message;
}

QList<QSharedPointer<TLPSendReaction>> TestReactionSending::sentRequests(int count)
{
    QList<QSharedPointer<TLPSendReaction>> out;
    // Waits for at least `count` requests but then returns all that arrived, so a caller comparing
    // the size also notices a surplus one. On a timeout the list is empty and the same comparison
    // fails.
    if (!QTest::qWaitFor([&] { return rig_.arrivals(TLPSendReaction::kTypeId).size() >= count; },
                         kWait))
        return out;
    // One sent outside the organisation reads as null.
    for (const testserver::ClientItem& item : rig_.arrivals(TLPSendReaction::kTypeId))
        out.append(item.inOrganization ? requestOf<TLPSendReaction>(item) : nullptr);
    return out;
}

// Each row gives the list before the toggle, the limit, the letter toggled and the letters
// expected in the request, in order. The request carries the whole new own set, not just the
// change.
void TestReactionSending::sentSet_data()
{
    QTest::addColumn<QString>("reactions");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QChar>("chosen");
    QTest::addColumn<QString>("sent");
    QTest::newRow("newer own one removed") << "A:1:300 B:1:200" << 3 << QChar('A') << "B";
    QTest::newRow("older own one removed") << "A:1:300 B:1:200" << 3 << QChar('B') << "A";
    QTest::newRow("new one first") << "A:1:300 B:1:200" << 3 << QChar('C') << "CAB";
    // D goes to the front, then the own ones follow from newest to oldest: A (300), B (200), C
    // (100). With a limit of 3 there is room for D, A and B, so C is dropped.
    QTest::newRow("at the limit the oldest falls off")
        << "A:1:300 B:1:200 C:1:100" << 3 << QChar('D') << "DAB";
    // The stored order is B, A, C with B having the highest count, yet A comes second in the
    // request because 300 is later than 200.
    QTest::newRow("newest first whatever the counts")
        << "B:5:200 A:1:300 C:2:100" << 3 << QChar('D') << "DAB";
    QTest::newRow("others' reactions are not sent") << "X:4:0 A:1:300" << 3 << QChar('C') << "CA";
    // X has four users but no own time. Toggling it therefore adds it as a new own reaction in
    // front of A instead of removing it.
    QTest::newRow("joining others' reaction") << "X:4:0 A:1:300" << 3 << QChar('X') << "XA";
    // The last own reaction is removed by sending an empty set, so a request still has to go out.
    QTest::newRow("removing the only one") << "A:2:300" << 3 << QChar('A') << "";
    // D's place is taken by C here: C comes first, A (300) fills the second place and B (200) no
    // longer fits.
    QTest::newRow("server limit 2") << "A:1:300 B:1:200" << 2 << QChar('C') << "CA";
}

void TestReactionSending::sentSet()
{
    QFETCH(QString, reactions);
    QFETCH(int, limit);
    QFETCH(QChar, chosen);
    QFETCH(QString, sent);
    // The limit must be in place before the toggle, since the set is cut while the request is
    // being built. The other settings keep their defaults.
    crv::config::RuntimeConfig config;
    config.maxUserReactionsPerMessage = limit;
    crv::config::setRuntimeConfig(config);
    HistoryMessage* message = friendMessage(12, reactions);
    QVERIFY(message);
    const QString stored = describe(message->reactions());
    // The request stays without an answer, so the comparison at the end sees the list as it is
    // before any acceptance.
    rig_.silence(TLPSendReaction::kTypeId);

    rig_.controller()->sendReaction(kFriendPeer, 12, emojiOf(chosen));
    const auto requests = sentRequests(1);
    QCOMPARE(requests.size(), 1);
    QVERIFY(requests[0]);
    QCOMPARE(lettersSent(*requests[0]), sent);
    QCOMPARE(requests[0]->messageId.value, 12);
    auto* peer = dynamic_cast<tl::TL_inputPeerUser*>(requests[0]->peer.data());
    QVERIFY(peer);
    QCOMPARE(peer->userId.value, kFriend);
    // Nothing changes before the server accepts.
    QCOMPARE(describe(message->reactions()), stored);
    QVERIFY(rig_.server().faults().isEmpty());
}

// The limit is the default one in all rows. The expected lists run from the highest count down,
// and a newly added entry stands before others with the same count.
void TestReactionSending::acceptedToggle_data()
{
    QTest::addColumn<QString>("reactions");
    QTest::addColumn<QChar>("chosen");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QChar>("stamped");  // the entry that gets the server time
    // C was held by the own user alone. Losing the mark takes its count from 1 to 0, so the entry
    // disappears from the list.
    QTest::newRow("new at the limit drops the third")
        << "A:1:300 B:1:200 C:1:100" << QChar('D') << "D:1:own A:1:own B:1:own" << QChar('D');
    // The mark is taken from the third own entry in stored order, which is Z, although its time of
    // 200 is later than the 100 of X. Its count goes from 2 to 1 and it stays as a reaction of
    // somebody else.
    QTest::newRow("third own entry keeps its other users")
        << "X:3:100 Y:2:300 Z:2:200" << QChar('D') << "X:3:own Y:2:own D:1:own Z:1:-" << QChar('D');
    QTest::newRow("below the limit") << "A:1:300" << QChar('C') << "C:1:own A:1:own" << QChar('C');
    QTest::newRow("joining others' entry")
        << "X:2:0 A:1:300" << QChar('X') << "X:3:own A:1:own" << QChar('X');
    // A goes from 1 to 0 and vanishes. Nothing is stamped on a removal, and the null letter
    // matches no entry because letterOf() gives a table letter or '?'.
    QTest::newRow("removing an entry of one")
        << "A:1:300 B:1:200" << QChar('A') << "B:1:own" << QChar();
    // Two other users remain on A, so it stays with a count of 2 and only loses the own mark.
    QTest::newRow("removing from an entry of three")
        << "A:3:300 B:1:200" << QChar('A') << "A:2:- B:1:own" << QChar();
}

void TestReactionSending::acceptedToggle()
{
    QFETCH(QString, reactions);
    QFETCH(QChar, chosen);
    QFETCH(QString, stored);
    QFETCH(QChar, stamped);
    rig_.makeCurrent(true);
    HistoryMessage* message = friendMessage(12, reactions);
    QVERIFY(message);
    // Created after the message has been filed and given its reactions, so calls caused by that
    // setup are not among the recorded ones.
    rig::RecordingMember member(rig_.context.get(), QString(), nullptr, true);
    rig_.answerDefault(TLPSendReaction::kTypeId);
    // The exact time of the stamp cannot be known, so it is enclosed between two readings of the
    // same clock.
    const qint64 before = crv::appClock()->serverTime();

    rig_.controller()->sendReaction(kFriendPeer, 12, emojiOf(chosen));
    QTRY_COMPARE_WITH_TIMEOUT(describe(message->reactions()), stored, kWait);
    const qint64 after = crv::appClock()->serverTime();
    for (const MessageReaction& r : message->reactions()) {
        if (letterOf(r.emoticon()) == stamped) {
            QVERIFY(r.chosenAt() >= before && r.chosenAt() <= after);
        } else if (r.isChosen()) {
            // The rows use times up to 300, far below the server clock. A kept own entry must
            // still carry its small time; restamping it would change which reaction counts as the
            // oldest at the next toggle.
            QVERIFY(r.chosenAt() < 1000);
        }
    }
    // The bubble is laid out again.
    const rig::Call relaid{QStringLiteral("onHistoryItemUpdated"),
                           static_cast<crv::base::HistoryItem*>(message), 0};
    QTRY_VERIFY_WITH_TIMEOUT(member.calls.contains(relaid), kWait);
    QVERIFY(rig_.facade.shown.isEmpty());
}

// The own mark went away (an update) while the removal was on its way.
void TestReactionSending::removalOfALostMarkStoresNothing()
{
    HistoryMessage* message = friendMessage(12, "A:2:300");
    QVERIFY(message);
    rig_.server().setRule(TLPSendReaction::kTypeId,
                          testserver::RequestRule(testserver::Reply::Hold));
    rig_.controller()->sendReaction(kFriendPeer, 12, emojiOf('A'));
    // The list may only be changed once the server holds the request. Otherwise the toggle could
    // still be on its way and the test would not cover the gap between sending and answer.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().heldCount(), 1, kWait);
    // The update leaves one other user on A and no own mark. Applying the accepted removal anyway
    // would take A from 1 to 0 and lose that user's reaction.
    QVERIFY(message->setReactions(listOf("A:1:0 B:1:0")));
    const QString now = describe(message->reactions());

    // A later toggle on another message is answered after the held one.
    HistoryMessage* marker = friendMessage(13, "");
    QVERIFY(marker);
    rig_.server().releaseHeld();
    rig_.answerDefault(TLPSendReaction::kTypeId);
    rig_.controller()->sendReaction(kFriendPeer, 13, emojiOf('C'));
    QTRY_COMPARE_WITH_TIMEOUT(describe(marker->reactions()), QStringLiteral("C:1:own"), kWait);
    // The marker's list has changed by now, so the held answer has been handled and an unchanged
    // list is a real result, not one read too early.
    QCOMPARE(describe(message->reactions()), now);
}

void TestReactionSending::failures_data()
{
    QTest::addColumn<bool>("tooMany");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("shown");
    QTest::newRow("limit reached") << true << "Error::BadRequestTooManyReactions"
                                   << "Reaktionsgrenze erreicht.";
    // The expected text is the English one although Translator knows a German one for it. The row
    // thus pins that this text is shown as written, while the text for the limit goes through the
    // translator.
    QTest::newRow("other error") << false << "Error::NotFound"
                                 << "An error occured. Please try again.";
}

void TestReactionSending::failures()
{
    QFETCH(bool, tooMany);
    QFETCH(QString, error);
    QFETCH(QString, shown);
    Translator translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // A failing check returns from the function at once. The guard takes the translator out on
    // each of these paths, so the next row starts without it.
    auto remove = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
    // Three own reactions, so an accepted D would push C out. The last check shows that a refused
    // toggle leaves all three in place.
    HistoryMessage* message = friendMessage(12, "A:1:300 B:1:200 C:1:100");
    QVERIFY(message);
    if (tooMany)
        rig_.fail(TLPSendReaction::kTypeId, tl::TL_errorBadRequestTooManyReactions());
    else
        rig_.fail(TLPSendReaction::kTypeId, tl::TL_errorNotFound());
    LogRecorder log;

    rig_.controller()->sendReaction(kFriendPeer, 12, emojiOf('D'));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.facade.shown.size(), 1, kWait);
    QCOMPARE(rig_.facade.shown[0], (QStringList{"showError", shown, QString()}));
    QCOMPARE(log.count(QStringLiteral("ERROR - context::controller - TLPSendReaction ") + error),
             1);
    QCOMPARE(describe(message->reactions()), QStringLiteral("A:1:own B:1:own C:1:own"));
}

// The number picks the case in the switch of nothingSent(), which prepares the conversation, the
// message id and the emoji for one refused toggle.
void TestReactionSending::nothingSent_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("unknown message") << 0;
    QTest::newRow("service item") << 1;
    QTest::newRow("read-only channel") << 2;
    QTest::newRow("unknown conversation") << 3;
    QTest::newRow("no emoji") << 4;
}

void TestReactionSending::nothingSent()
{
    QFETCH(int, kind);
    crv::base::RVModel* model = rig_.model();
    PeerId target = kFriendPeer;
    qint32 id = 12;
    const crv::emoji::One* chosen = emojiOf('A');
    switch (kind) {
        // Message 12 exists, so the conversation is known and only the id 99 leads nowhere.
        case 0:
            QVERIFY(friendMessage(12, "A:1:300"));
            id = 99;
            break;
        case 1: {
            using namespace msgrig;
            crv::base::HistoryBaseMessage* service =
                model->addMessage(decoded<tl::TLMessage>(tl::TL_messageService(
                                      TLBool(false), TLBool(false), TLint(12), senderOf(kFriend),
                                      userPeer(ctxtest::kSelfId), TLint(1700000000),
                                      QSharedPointer<tl::TL_messageActionEmpty>::create())),
                                  false);
            QVERIFY(service);
            // These checks make sure that the item is filed under the key the toggle will use.
            // Nothing being sent is then due to its kind and not to a failed lookup.
            QVERIFY(!service->isMessage());
            QCOMPARE(model->message(crv::base::MessageKey{kFriendPeer, 12}), service);
            break;
        }
        case 2: {
            crv::base::RVChannel* channel = model->findOrCreateChannel(kChannel);
            // A channel that has just been created reads as read-only. The message is filed and
            // looked up as well, which leaves the read-only state as the only reason to send
            // nothing.
            QVERIFY(channel->isReadOnly());
            target = channel->peerId();
            QVERIFY(model->addMessage(
                record(12, QSharedPointer<tl::TL_peerChannel>::create(TLint(kChannel))), false));
            QVERIFY(model->message(crv::base::MessageKey{target, 12}));
            break;
        }
        case 3:
            target = PeerId{PeerId::User, 777};
            break;
        // Conversation and message are both fine here; only the emoji pointer is null, as it is
        // when a lookup finds nothing.
        case 4:
            QVERIFY(friendMessage(12, "A:1:300"));
            chosen = nullptr;
            break;
    }
    rig_.silence(TLPSendReaction::kTypeId);
    rig_.controller()->sendReaction(target, id, chosen);
    // A request that went out would arrive before this one.
    QVERIFY(friendMessage(30, ""));
    rig_.controller()->sendReaction(kFriendPeer, 30, emojiOf('B'));
    const auto requests = sentRequests(1);
    // Exactly one request, and the one for message 30: a request from the first call would raise
    // the count or stand first in the list.
    QCOMPARE(requests.size(), 1);
    QVERIFY(requests[0]);
    QCOMPARE(requests[0]->messageId.value, 30);
}

// B is toggled and its answer held back while the controller is reset. When the answer finally
// comes, it must neither add B to the message nor write a line to the log.
void TestReactionSending::answerAfterResetChangesNothing()
{
    HistoryMessage* message = friendMessage(12, "A:1:300");
    QVERIFY(message);
    rig_.server().setRule(TLPSendReaction::kTypeId,
                          testserver::RequestRule(testserver::Reply::Hold));
    LogRecorder log;
    rig_.controller()->sendReaction(kFriendPeer, 12, emojiOf('B'));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().heldCount(), 1, kWait);
    // Forgets the pending request on the client only; the server still holds it and will answer it
    // after releaseHeld().
    rig_.controller()->reset();
    QVERIFY(!rig_.controller()->hasPendingRequests());

    HistoryMessage* marker = friendMessage(13, "");
    QVERIFY(marker);
    rig_.server().releaseHeld();
    rig_.answerDefault(TLPSendReaction::kTypeId);
    rig_.controller()->sendReaction(kFriendPeer, 13, emojiOf('C'));
    QTRY_COMPARE_WITH_TIMEOUT(describe(marker->reactions()), QStringLiteral("C:1:own"), kWait);
    QCOMPARE(describe(message->reactions()), QStringLiteral("A:1:own"));
    // The recorder has been listening since before the toggle, so this covers the reset itself as
    // well as the late answer.
    QCOMPARE(log.count(QStringLiteral("TLPSendReaction")), 0);
}

QTEST_MAIN(TestReactionSending)
#include "tst_reactionsending.moc"
