// Who is acting in a conversation and the own user's actions sent to the
// loopback test server, then the per-kind media indexes of a history, on a
// real context and model.

#include "app/core/clock.h"
#include "base/history/history.h"
#include "base/model/externaluser.h"
#include "base/model/peerdata.h"
#include "base/model/rvchannel.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/useraction.h"
#include "config/globalconfig.h"
#include "config/runtimeconfig.h"
#include "tests/base/api/apirig.h"
#include "tests/base/history/messagerig.h"
#include "tests/support/runtimeconfigscope.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/userstatus.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace crv::base;
using apitest::ApiRig;
using apitest::bytesOf;
using apitest::kWait;
using testserver::Reply;
using testserver::RequestRule;
using Setup = std::function<History*(RVModel*)>;

// Lets a std::function travel through a QTest data column. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(Setup)

namespace {

constexpr qint32 kSelf = 1;
constexpr qint64 kChat = 40;
// Passed in as the current time, so expiry can be tested without waiting for a real clock.
constexpr qint32 kNow = 1700000000;
const QStringList kNames{"Ann", "Bob", "Cid", "Dan"};
constexpr quint32 kSetTyping = tl::messages::TLPSetTyping::kTypeId;

// Both callers hold the returned scope in a local variable, so the changed lifetime covers the
// rest of their test.
testsupport::RuntimeConfigScope typingTimeout(qint32 seconds)
{
    return testsupport::RuntimeConfigScope(
        [seconds](crv::config::RuntimeConfig& config) { config.typingExpireTimeout = seconds; });
}

// The history of a group chat the own user writes in.
History* memberChat(RVModel* model, qint64 id = kChat)
{
    // The role decides whether actions are accepted: with role 0, as in the read-only row of
    // ignoredPeers, the chat keeps and sends none.
    RVChat* chat = model->findOrCreateChat(id);
    chat->setRole(1);
    return model->history(PeerId::Chat, id, true);
}

// Splits serialised bytes into 32-bit words so requests can be compared field by field. An
// incomplete tail is left out: 10 bytes give two words.
QList<quint32> words(const QByteArray& bytes)
{
    QList<quint32> out;
    for (int i = 0; i + 4 <= bytes.size(); i += 4)
        out.append(nettest::word(bytes, i / 4));
    return out;
}

}  // namespace

// Each test gets a new context with the own user and four others, while the server connection is
// started once for the whole class. Tests of other users' actions pass times by hand; tests of own
// actions look at the requests that reached the server.
class TestActingUsers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void actingText_data();
    void actingText();
    void sameUserKeepsOneEntryAndCancelRemoves();
    void textChangeIsReportedOnce();
    void expiryBoundary_data();
    void expiryBoundary();
    void ignoredPeers_data();
    void ignoredPeers();
    void ownTypingSentEveryTime();
    void ownUploadSentOncePerHalfLifetime();
    void resetForgetsActingUsers();

    void mediaLookups_data();
    void mediaLookups();
    void removeMediaIdFromEveryKind();
    void mediaLoadedFlags();
    void clearingEmptiesIndexes_data();
    void clearingEmptiesIndexes();
    void historyLoaded();

private:
    RVModel* model() const { return rig_.context->model(); }
    // Index 0 to 3 follows kNames, so user(0) is Ann with id 10 and user(3) is Dan with id 13.
    RVUser* user(int index) const { return model()->user(10 + index); }
    RVUser* self() const { return model()->user(kSelf); }
    // The TLPSetTyping requests that reached the server, waited for.
    QList<testserver::ClientItem> typingArrivals(int count);
    // The words of a TLPSetTyping for the peer and kind dated `date`.
    static QList<quint32> typingWords(const RVPeerData* peer, qint32 kind, qint32 date);

    // Declared before rig_, so the directory is removed only after the rig is destroyed.
    QTemporaryDir storage_;
    ApiRig rig_;
};

void TestActingUsers::initTestCase()
{
    // The storage root is set before the rig starts, so files go to the temporary directory from
    // the beginning.
    QVERIFY(storage_.isValid());
    crv::config::setStorageRootPath(storage_.path());
    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
}

void TestActingUsers::cleanupTestCase()
{
    rig_.service.tearDown();
}

void TestActingUsers::init()
{
    rig_.begin();
    // An answer lets each typing request finish, which cleanup relies on when it waits for no
    // pending requests.
    rig_.server().setRule(kSetTyping, RequestRule(Reply::Answer));
    rig_.context->initialize();
    model()->addUser(msgrig::selfRecord(kSelf, apitest::kOrganization), true);
    for (int i = 0; i < kNames.size(); ++i)
        model()->addUser(msgrig::userRecord(10 + i, apitest::kOrganization, kNames[i]), true);
    QVERIFY(self() && self()->isSelf());
    // The own user's record brought a token of its own; the server checks
    // the organisation's.
    rig_.context->setOrganizationToken(QString::fromLatin1(apitest::organizationToken()));
}

void TestActingUsers::cleanup()
{
    QCOMPARE(rig_.server().faults(), QStringList());
    // Waits for open requests before the context goes, so an answer to one test cannot arrive
    // during the next.
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.api()->hasPendingRequests(), kWait);
    rig_.end();
}

// Waits for at least count requests but returns all that arrived, which may be more. On a timeout
// it only warns and returns the shorter list, so callers check the size themselves.
QList<testserver::ClientItem> TestActingUsers::typingArrivals(int count)
{
    const bool arrived =
        QTest::qWaitFor([&] { return rig_.server().arrivals(kSetTyping).size() >= count; }, kWait);
    if (!arrived)
        qWarning("only %d of %d TLPSetTyping requests arrived",
                 int(rig_.server().arrivals(kSetTyping).size()), count);
    return rig_.server().arrivals(kSetTyping);
}

// Builds the expected request with the real serialiser. The date is the last word and the action
// stands right before it; other tests here read both by position from the end.
QList<quint32> TestActingUsers::typingWords(const RVPeerData* peer, qint32 kind, qint32 date)
{
    return words(bytesOf(tl::messages::TLPSetTyping(
        peer->inputPeer(), RVUserAction(kind).toTLaction(), tl::core::TLint(date))));
}

// Kinds acted by Ann, Bob, Cid and Dan in turn; "{pair}" stands for the two
// first names in the order the history keeps its users.
void TestActingUsers::actingText_data()
{
    QTest::addColumn<bool>("oneToOne");
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one user, one-to-one") << true << QList<int>{1} << "typing";
    QTest::newRow("one user recording, one-to-one") << true << QList<int>{6} << "recording audio";
    QTest::newRow("one user in a chat") << false << QList<int>{1} << "Ann is typing";
    QTest::newRow("one upload in a chat") << false << QList<int>{2} << "Ann is uploading photo";
    // The two names have no fixed order, so the row holds a placeholder that the test fills in at
    // run time.
    QTest::newRow("two, same kind") << false << QList<int>{1, 1} << "{pair} are typing";
    QTest::newRow("two, different kinds") << false << QList<int>{1, 6} << "{pair} are acting";
    // From three users on, the text gives their number in place of names.
    QTest::newRow("three, same kind") << false << QList<int>{3, 3, 3} << "3 are uploading document";
    QTest::newRow("four, same kind") << false << QList<int>{1, 1, 1, 1} << "4 are typing";
    // One differing kind is enough to turn the verb into the general "acting".
    QTest::newRow("four, one different") << false << QList<int>{1, 1, 1, 8} << "4 are acting";
}

void TestActingUsers::actingText()
{
    QFETCH(bool, oneToOne);
    QFETCH(QList<int>, kinds);
    QFETCH(QString, expected);

    History* history = oneToOne ? model()->history(PeerId::User, 10, true) : memberChat(model());
    QVERIFY(history);
    QVERIFY(!history->hasUserActions());
    for (int i = 0; i < kinds.size(); ++i)
        history->setUserAction(user(i), RVUserAction(kinds[i], kNow));
    QVERIFY(history->hasUserActions());
    QCOMPARE(history->actingUsers().size(), kinds.size());

    // The acting users are keyed by pointer, so the order of the names follows the addresses and
    // can change between runs.
    const bool annFirst = user(0) < user(1);
    expected.replace(QStringLiteral("{pair}"), annFirst ? "Ann, Bob" : "Bob, Ann");
    // The text is worked out here and not in setUserAction; the return value says that it changed.
    QVERIFY(history->updateUserActions(kNow));
    QCOMPARE(history->actingText(), expected);
}

void TestActingUsers::sameUserKeepsOneEntryAndCancelRemoves()
{
    History* history = memberChat(model());
    history->setUserAction(user(0), RVUserAction(RVUserAction::Typing, kNow));
    // A second action of the same user replaces the first, kind and time alike, so the list stays
    // at one entry.
    history->setUserAction(user(0), RVUserAction(RVUserAction::RecordAudio, kNow + 1));
    QCOMPARE(history->actingUsers().size(), 1);
    QVERIFY(history->actingUsers().value(user(0)) ==
            RVUserAction(RVUserAction::RecordAudio, kNow + 1));
    QVERIFY(history->updateUserActions(kNow + 1));
    QCOMPARE(history->actingText(), QStringLiteral("Ann is recording audio"));

    // Cancel removes the entry at once, but the text is cleared only by the next
    // updateUserActions, which therefore still reports a change.
    history->setUserAction(user(0), RVUserAction(RVUserAction::Cancel, kNow + 2));
    QVERIFY(!history->hasUserActions());
    QVERIFY(history->updateUserActions(kNow + 2));
    QCOMPARE(history->actingText(), QString());
}

void TestActingUsers::textChangeIsReportedOnce()
{
    History* history = memberChat(model());
    rig::RecordingMember member(rig_.context.get());
    // Counts the change reports since the last call and then clears the record, so each check sees
    // only its own step.
    const auto reports = [&] {
        // Runs the event loop twice, so that events posted while the first pass runs are handled
        // too.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        int count = 0;
        for (const rig::Call& call : member.calls) {
            // The value is a set of flags, so the test masks out HistoryChanged and accepts other
            // flags beside it.
            if (call.name == QLatin1String("onPeerUpdated") && call.object == history->peer() &&
                (call.value & History::HistoryChanged) == History::HistoryChanged)
                ++count;
        }
        member.calls.clear();
        return count;
    };

    history->setUserAction(user(0), RVUserAction(RVUserAction::Typing, kNow));
    // Storing an action reports nothing by itself; the report comes with the text change.
    QCOMPARE(reports(), 0);
    QVERIFY(history->updateUserActions(kNow));
    QCOMPARE(reports(), 1);
    // The same text again changes nothing.
    history->setUserAction(user(0), RVUserAction(RVUserAction::Typing, kNow + 1));
    // The newer time is stored, but the text is still "Ann is typing", so nothing is reported.
    QVERIFY(!history->updateUserActions(kNow + 1));
    QCOMPARE(reports(), 0);
}

void TestActingUsers::expiryBoundary_data()
{
    QTest::addColumn<qint32>("timeout");
    QTest::newRow("default lifetime") << qint32(5);
    QTest::newRow("longer lifetime") << qint32(9);
}

// An action exactly the lifetime old is gone; one second newer stays.
void TestActingUsers::expiryBoundary()
{
    QFETCH(qint32, timeout);
    const auto scope = typingTimeout(timeout);

    History* history = memberChat(model());
    // With a lifetime of 5, Ann's action is 5 seconds old at kNow and expires, while Bob's is 4
    // seconds old and stays.
    history->setUserAction(user(0), RVUserAction(RVUserAction::Typing, kNow - timeout));
    history->setUserAction(user(1), RVUserAction(RVUserAction::Typing, kNow - timeout + 1));
    QVERIFY(history->updateUserActions(kNow));
    QCOMPARE(history->actingUsers().size(), 1);
    QVERIFY(history->actingUsers().contains(user(1)));
    QCOMPARE(history->actingText(), QStringLiteral("Bob is typing"));

    // One second later Bob's action reaches the full lifetime too. The text goes from his name to
    // empty, which counts as a change.
    QVERIFY(history->updateUserActions(kNow + 1));
    QVERIFY(!history->hasUserActions());
    QCOMPARE(history->actingText(), QString());
}

void TestActingUsers::ignoredPeers_data()
{
    // QTest builds the rows before init() has made the model for them, so each row stores a
    // function that the test calls later with the live model.
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<bool>("nullUser");

    QTest::newRow("channel") << Setup([](RVModel* model) {
        model->findOrCreateChannel(41)->setRole(2);
        return model->history(PeerId::Channel, 41, true);
    }) << false;
    QTest::newRow("bookmarks") << Setup([](RVModel* model) {
        return model->history(PeerId::Bookmarks, 1, true);
    }) << false;
    QTest::newRow("external user") << Setup([](RVModel* model) {
        // An external user has no numeric id here, so the history is looked up through the peer id
        // of the created record.
        RVExternalUser* external = model->findOrCreateExternalUser("ann@example.org");
        return model->history(external->peerId(), true);
    }) << false;
    QTest::newRow("read-only chat") << Setup([](RVModel* model) {
        model->findOrCreateChat(42)->setRole(0);
        return model->history(PeerId::Chat, 42, true);
    }) << false;
    // Uses a chat the own user may write in, so the null user is the only reason for the action to
    // be dropped. Its id differs from kChat, which the test opens afterwards.
    QTest::newRow("null user") << Setup([](RVModel* model) { return memberChat(model, 43); })
                               << true;
}

// Nothing is kept and nothing is sent; a typing action set afterwards in a
// chat the own user writes in is the only request that arrives.
void TestActingUsers::ignoredPeers()
{
    QFETCH(Setup, setup);
    QFETCH(bool, nullUser);

    History* history = setup(model());
    QVERIFY(history);
    history->setUserAction(nullUser ? nullptr : user(0), RVUserAction(RVUserAction::Typing, kNow));
    // The own user takes a separate path that sends requests, so both another user and the own one
    // are tried on the same history.
    history->setUserAction(nullUser ? nullptr : self(), RVUserAction(RVUserAction::Typing, kNow));
    QVERIFY(!history->hasUserActions());
    QVERIFY(!history->updateUserActions(kNow));
    QVERIFY(history->ownLastAction() == RVUserAction());

    // A request that must arrive shows that the connection works, so the absence of others means
    // they were not sent.
    History* open = memberChat(model());
    open->setUserAction(self(), RVUserAction(RVUserAction::Typing, kNow));
    const QList<testserver::ClientItem> arrivals = typingArrivals(1);
    // Leaves time for an unwanted request to arrive late, before the count is taken.
    QTest::qWait(100);
    // A failed comparison leaves the test here, so first() below is not called on an empty list.
    QCOMPARE(rig_.server().arrivals(kSetTyping).size(), 1);
    const QList<quint32> sent = words(arrivals.first().method);
    // The send time is not known beforehand, so the date is taken from the request itself and the
    // comparison covers the other words.
    QCOMPARE(sent, typingWords(open->peer(), RVUserAction::Typing, qint32(sent.last())));
}

// Typing and cancel go out on every call, stamped with the server time of
// the call rather than the action's; the own user is never listed.
void TestActingUsers::ownTypingSentEveryTime()
{
    History* history = memberChat(model());
    // The server time is read before and after the calls, so each stamped date has to fall between
    // the two.
    const qint32 before = crv::appClock()->serverTime();
    // The action's time of 100 is far from the server time, which makes it clear which of the two
    // was sent.
    history->setUserAction(self(), RVUserAction(RVUserAction::Typing, 100));
    history->setUserAction(self(), RVUserAction(RVUserAction::Typing, 100));
    history->setUserAction(self(), RVUserAction(RVUserAction::Cancel, 100));
    const qint32 after = crv::appClock()->serverTime();
    QVERIFY(!history->hasUserActions());
    // The remembered action keeps its own time of 100; only the request carries the server time.
    QVERIFY(history->ownLastAction() == RVUserAction(RVUserAction::Cancel, 100));

    const QList<testserver::ClientItem> arrivals = typingArrivals(3);
    QCOMPARE(arrivals.size(), 3);
    const QList<qint32> kinds{RVUserAction::Typing, RVUserAction::Typing, RVUserAction::Cancel};
    for (int i = 0; i < arrivals.size(); ++i) {
        const QList<quint32> sent = words(arrivals[i].method);
        QVERIFY(arrivals[i].inOrganization);
        const qint32 date = qint32(sent.last());
        QVERIFY2(date >= before && date <= after, qPrintable(QString::number(date)));
        // Compares the whole request, so peer, kind and order of sending are all checked.
        QCOMPARE(sent, typingWords(history->peer(), kinds[i], date));
    }
}

// With a lifetime of 5 s an upload is repeated only 2 s (5 / 2) after the
// last action sent.
void TestActingUsers::ownUploadSentOncePerHalfLifetime()
{
    const auto scope = typingTimeout(5);
    History* history = model()->history(PeerId::User, 10, true);
    history->setUserAction(self(), RVUserAction(RVUserAction::UploadPhoto, 200));
    // One second after the last action sent is less than 2, so this one is dropped and does not
    // replace the remembered action, which stays at 200.
    history->setUserAction(self(), RVUserAction(RVUserAction::UploadPhoto, 201));
    QVERIFY(history->ownLastAction() == RVUserAction(RVUserAction::UploadPhoto, 200));
    // At 202 two seconds have passed since 200, so the recording is sent. Typing at 202 goes out
    // regardless and restarts the count, so the upload at 203 is dropped.
    history->setUserAction(self(), RVUserAction(RVUserAction::RecordAudio, 202));
    history->setUserAction(self(), RVUserAction(RVUserAction::Typing, 202));
    history->setUserAction(self(), RVUserAction(RVUserAction::UploadDocument, 203));
    QVERIFY(history->ownLastAction() == RVUserAction(RVUserAction::Typing, 202));

    // Waits for the three expected requests, then a little longer, so that a fourth one sent by
    // mistake would be in the list read below.
    typingArrivals(3);
    QTest::qWait(100);
    const QList<testserver::ClientItem> arrivals = rig_.server().arrivals(kSetTyping);
    QList<quint32> actions;
    // The last word is the date, so the one before it is the type id of the action. value() gives
    // 0 instead of failing if a request is too short.
    for (const testserver::ClientItem& item : arrivals)
        actions.append(words(item.method).value(words(item.method).size() - 2));
    const auto action = [](qint32 kind) { return RVUserAction(kind).toTLaction()->typeId(); };
    QCOMPARE(actions,
             (QList<quint32>{action(RVUserAction::UploadPhoto), action(RVUserAction::RecordAudio),
                             action(RVUserAction::Typing)}));
}

void TestActingUsers::resetForgetsActingUsers()
{
    History* history = memberChat(model());
    history->setUserAction(user(0), RVUserAction(RVUserAction::Typing, kNow));
    // Gives the history a text first, so the empty one after reset() shows that reset clears it
    // without another update.
    QVERIFY(history->updateUserActions(kNow));
    history->reset();
    QVERIFY(!history->hasUserActions());
    QCOMPARE(history->actingText(), QString());
}

// Kind 0 holds 10, 20, 30; kind 5 is empty.
void TestActingUsers::mediaLookups_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("expected");

    QTest::newRow("first") << "first" << 0 << 0 << 10;
    QTest::newRow("last") << "last" << 0 << 0 << 30;
    // -1 stands for "no such id", both for an empty kind and for a step past either end.
    QTest::newRow("first, empty") << "first" << 5 << 0 << -1;
    QTest::newRow("last, empty") << "last" << 5 << 0 << -1;
    QTest::newRow("next") << "next" << 0 << 10 << 20;
    QTest::newRow("next of the last") << "next" << 0 << 30 << -1;
    // For an id that is not held, the result is not simply the nearest neighbour: next of 15 gives
    // 30, not 20, and previous of 25 gives 30 as well.
    QTest::newRow("next of a missing id") << "next" << 0 << 15 << 30;
    QTest::newRow("next, empty") << "next" << 5 << 15 << -1;
    QTest::newRow("previous") << "previous" << 0 << 30 << 20;
    QTest::newRow("previous of the first") << "previous" << 0 << 10 << -1;
    QTest::newRow("previous of a missing id") << "previous" << 0 << 25 << 30;
    QTest::newRow("previous, empty") << "previous" << 5 << 25 << -1;
    QTest::newRow("count") << "count" << 0 << 0 << 3;
    QTest::newRow("count, empty") << "count" << 5 << 0 << 0;
}

void TestActingUsers::mediaLookups()
{
    QFETCH(QString, call);
    QFETCH(int, kind);
    QFETCH(int, id);
    QFETCH(int, expected);

    History* history = model()->history(PeerId::User, 10, true);
    // Added out of order and with 10 twice, so the rows also check that the index sorts its ids
    // and holds each one once, for a count of 3.
    for (int each : {30, 10, 20, 10})
        history->addMediaId(0, each);
    // Differs from -1, which the lookups return when there is no id.
    int result = -2;
    if (call == QLatin1String("first"))
        result = history->firstMediaId(kind);
    else if (call == QLatin1String("last"))
        result = history->lastMediaId(kind);
    else if (call == QLatin1String("next"))
        result = history->nextMediaId(kind, id);
    else if (call == QLatin1String("previous"))
        result = history->previousMediaId(kind, id);
    else
        result = history->mediaCount(kind);
    QCOMPARE(result, expected);
}

void TestActingUsers::removeMediaIdFromEveryKind()
{
    History* history = model()->history(PeerId::User, 10, true);
    // The same id is put under two kinds, and another under a third, to show that removal reaches
    // both and leaves other ids alone.
    history->addMediaId(0, 7);
    history->addMediaId(9, 7);
    history->addMediaId(10, 8);
    history->removeMediaId(7);
    QCOMPARE(history->mediaCount(0), 0);
    QCOMPARE(history->mediaCount(9), 0);
    QCOMPARE(history->mediaIndex(10).keys(), QList<qint32>{8});
    // The index maps each id to itself.
    QCOMPARE(history->mediaIndex(10).value(8), 8);
}

void TestActingUsers::mediaLoadedFlags()
{
    History* history = model()->history(PeerId::User, 10, true);
    history->setMediaLoaded(3, true);
    // Goes through all the kinds, so a flag that spilled over to a neighbour would be noticed.
    for (int kind = 0; kind < History::kMediaKindCount; ++kind)
        QCOMPARE(history->isMediaLoaded(kind), kind == 3);
    history->setMediaLoaded(3, false);
    QVERIFY(!history->isMediaLoaded(3));
}

void TestActingUsers::clearingEmptiesIndexes_data()
{
    QTest::addColumn<bool>("reset");
    QTest::newRow("clearItems") << false;
    QTest::newRow("reset") << true;
}

void TestActingUsers::clearingEmptiesIndexes()
{
    QFETCH(bool, reset);
    History* history = model()->history(PeerId::User, 10, true);
    // Each kind gets an id of its own and its loaded flag, so a kind that clearing passes over
    // would fail below.
    for (int kind = 0; kind < History::kMediaKindCount; ++kind) {
        history->addMediaId(kind, 100 + kind);
        history->setMediaLoaded(kind, true);
    }
    // Both ways of clearing have to leave the same state: no ids and no kind marked as loaded, so
    // the media can be requested again.
    if (reset)
        history->reset();
    else
        history->clearItems();
    for (int kind = 0; kind < History::kMediaKindCount; ++kind) {
        QCOMPARE(history->mediaCount(kind), 0);
        QVERIFY(!history->isMediaLoaded(kind));
    }
}

void TestActingUsers::historyLoaded()
{
    RVUser* ann = user(0);
    QVERIFY(!ann->isHistoryLoaded());
    History* history = model()->history(PeerId::User, 10, true);
    // Creating the history is not enough; the user counts as loaded only after setLoaded(), and
    // reset() takes that back.
    QVERIFY(!ann->isHistoryLoaded());
    history->setLoaded();
    QVERIFY(ann->isHistoryLoaded());
    history->reset();
    QVERIFY(!ann->isHistoryLoaded());
}

// Runs with a QCoreApplication only, so the tests need no display. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestActingUsers)
#include "tst_actingusers.moc"
