// Drafts and a history's two drafts: comparison, copies, text changes, the
// protocol drafts they become and are read from, the local and server
// drafts with their reports, and saving to the loopback server through the
// histories manager.

#include "historiesrig.h"

#include "app/core/clock.h"
#include "base/history/draft.h"
#include "config/globalconfig.h"
#include "tests/base/contextrig.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/messages/drafts.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace histrig;
using crv::base::Draft;
using crv::base::DraftEdit;
using crv::base::DraftForward;
using crv::base::DraftMessage;
using crv::base::DraftReply;
using crv::base::HistoryMessage;
using crv::base::RVPeerData;
using testsupport::LogRecorder;
using UpdateDraft = tl::conversation::TLPUpdateDraft;
using DraftMaker = std::function<std::unique_ptr<Draft>()>;

// Table rows hold makers rather than drafts: a draft lives in a unique_ptr, which cannot be
// copied, while a QTest column keeps its value in a copyable QVariant. Each run calls the maker
// for a draft of its own.
Q_DECLARE_METATYPE(DraftMaker)

namespace {

// Equal indexes have to give equal pointers, since the tests using this compare messages by
// pointer. They never read a message through it; a test that needs an id or an owner takes a real
// message from placed().
HistoryMessage* fake(int index)
{
    return rig::token<HistoryMessage>(index);
}

// The offset of 100 keeps peer tokens apart from message tokens: fakePeer(1) is token 101 while
// fake(1) is token 1.
RVPeerData* fakePeer(int index)
{
    return rig::token<RVPeerData>(100 + index);
}

// The style list is present but empty. Expected drafts are compared byte for byte, so the empty
// boxed vector has to be in the expected value too.
QSharedPointer<tl::messages::TL_richText> plainText(const QString& text)
{
    return QSharedPointer<tl::messages::TL_richText>::create(
        TLstring(text), tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLTextStyle>>());
}

// What a save is expected to send when the server holds a draft and the local side has none.
QByteArray emptyDraftBytes()
{
    return apitest::bytesOf(tl::messages::TL_inputMessageDraftEmpty());
}

// Takes a concrete constructor and gives the abstract pointer type that Draft::fromTL accepts, so
// that all rows of one table share a column type.
template <typename Concrete>
QSharedPointer<tl::messages::TLMessageDraft> serverDraft(const Concrete& draft)
{
    return msgrig::decoded<tl::messages::TLMessageDraft>(draft);
}

// Update reports are read after the event loop has run, not straight after the call that causes
// them. The second pass picks up what handling the first may have left queued.
void deliver()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Joins the flags of all update reports for one history, so the result does not depend on how many
// reports carried them. Reports about other histories are skipped, and no report gives 0.
int flagsOf(const rig::RecordingMember& member, const History* history)
{
    int flags = 0;
    for (const rig::Call& call : member.calls) {
        if (call.name == QLatin1String("onHistoryUpdated") && call.object == history)
            flags |= int(call.value);
    }
    return flags;
}

}  // namespace

// One rig serves all the tests: it starts once in initTestCase, and each test runs between its
// begin and end. A slot named with _data fills the table for the slot of the same name, which then
// runs once per row.
class TestDrafts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void equals_data();
    void equals();
    void cloneIsIndependent_data();
    void cloneIsIndependent();
    void setText();
    void toInputMessageDraft();
    void fromTL_data();
    void fromTL();
    void typedText_data();
    void typedText();
    void serverDraftAndRestore();
    void synced_data();
    void synced();
    void saveIfChanged_data();
    void saveIfChanged();
    void typedAfterServerDraft_data();
    void typedAfterServerDraft();
    void quickSavesReplaceEachOther();
    void modelClearLeavesNoDraft();
    void clearedHistoryKeepsNoDeletedTarget_data();
    void clearedHistoryKeepsNoDeletedTarget();

private:
    HistoryMessage* placed(qint32 id);

    // Declared before rig_ and so destroyed after it: the directory still exists while the rig is
    // being torn down.
    QTemporaryDir storage_;
    Rig rig_;
};

void TestDrafts::initTestCase()
{
    QVERIFY(storage_.isValid());
    // Set before the rig starts, so that anything it stores under the root during start goes to
    // the temporary directory.
    crv::config::setStorageRootPath(storage_.path());
    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
}

void TestDrafts::init()
{
    rig_.begin();
}

// Runs after each row, failed or not. The rig ends first, so faults the server notes during the
// shutdown are still counted, and a fault fails a test whose own checks passed.
void TestDrafts::cleanup()
{
    rig_.end();
    const QStringList faults = rig_.api.server().faults();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

// Files a real message with this id in rig_.history and returns it. The history is the owner, so
// the pointer is good until the history or the model is cleared.
HistoryMessage* TestDrafts::placed(qint32 id)
{
    rig_.place(rig_.history, {id});
    return static_cast<HistoryMessage*>(rig_.history->findMessage(id));
}

void TestDrafts::equals_data()
{
    QTest::addColumn<DraftMaker>("left");
    QTest::addColumn<DraftMaker>("right");
    QTest::addColumn<bool>("equal");

    const QString a = QStringLiteral("a");
    auto plain = [](QString text, qint32 date) {
        return DraftMaker([=] { return std::make_unique<DraftMessage>(text, date); });
    };
    // The date is fixed at 5 here and in the two makers below, so that only text, type and targets
    // can make their rows differ.
    auto edit = [](QString text, int message) {
        return DraftMaker([=] { return std::make_unique<DraftEdit>(text, 5, fake(message)); });
    };
    auto reply = [](QString text, int message) {
        return DraftMaker([=] { return std::make_unique<DraftReply>(text, 5, fake(message)); });
    };
    auto forward = [](int source, QList<int> messages) {
        return DraftMaker([=] {
            QList<HistoryMessage*> list;
            for (int m : messages)
                list.append(fake(m));
            return std::make_unique<DraftForward>(QStringLiteral("f"), fakePeer(source), 5, list);
        });
    };

    // The date takes no part in equality: 1 against 2 still compares equal. Code that cares about
    // dates has to compare them itself.
    QTest::newRow("plain, dates differ") << plain(a, 1) << plain(a, 2) << true;
    QTest::newRow("plain, texts differ") << plain(a, 1) << plain(QStringLiteral("b"), 1) << false;
    // Text and date are the same on both sides, 5 being the date the edit maker uses, so the type
    // alone makes them unequal.
    QTest::newRow("plain and edit") << plain(a, 5) << edit(a, 1) << false;
    QTest::newRow("edit, same message") << edit(a, 1) << edit(a, 1) << true;
    QTest::newRow("edit, other message") << edit(a, 1) << edit(a, 2) << false;
    QTest::newRow("reply, same message") << reply(a, 1) << reply(a, 1) << true;
    QTest::newRow("reply and edit") << reply(a, 1) << edit(a, 1) << false;
    QTest::newRow("forward, same order") << forward(1, {1, 2}) << forward(1, {1, 2}) << true;
    // The forwarded messages are compared as a sequence, not as a set: {1, 2} and {2, 1} are
    // different drafts.
    QTest::newRow("forward, other order") << forward(1, {1, 2}) << forward(1, {2, 1}) << false;
    // The source peer is left out of the comparison, so two equal forwards may still name
    // different sources.
    QTest::newRow("forward, other source") << forward(1, {1, 2}) << forward(2, {1, 2}) << true;
    QTest::newRow("forward, fewer") << forward(1, {1, 2}) << forward(1, {1}) << false;
    // equals() must accept a null argument and answer false.
    QTest::newRow("null") << plain(a, 1) << DraftMaker([] { return std::unique_ptr<Draft>(); })
                          << false;
}

void TestDrafts::equals()
{
    QFETCH(DraftMaker, left);
    QFETCH(DraftMaker, right);
    QFETCH(bool, equal);

    const std::unique_ptr<Draft> l = left();
    const std::unique_ptr<Draft> r = right();
    // Equality has to hold in both directions, which matters for pairs of different types, where
    // each side runs its own class's comparison. The reverse is skipped for the null row, which
    // has no object to call.
    QCOMPARE(l->equals(r.get()), equal);
    if (r)
        QCOMPARE(r->equals(l.get()), equal);
}

void TestDrafts::cloneIsIndependent_data()
{
    QTest::addColumn<DraftMaker>("make");
    // The type numbers used throughout these tables: 0 plain, 1 edit, 2 reply, 3 forward.
    QTest::addColumn<int>("type");

    QTest::newRow("message") << DraftMaker([] {
        return std::make_unique<DraftMessage>(QStringLiteral("t"), 42);
    }) << 0;
    QTest::newRow("edit") << DraftMaker([] {
        return std::make_unique<DraftEdit>(QStringLiteral("t"), 42, fake(1));
    }) << 1;
    QTest::newRow("reply") << DraftMaker([] {
        return std::make_unique<DraftReply>(QStringLiteral("t"), 42, fake(1));
    }) << 2;
    QTest::newRow("forward") << DraftMaker([] {
        return std::make_unique<DraftForward>(QStringLiteral("t"), fakePeer(1), 42,
                                              QList<HistoryMessage*>{fake(2), fake(1)});
    }) << 3;
}

void TestDrafts::cloneIsIndependent()
{
    QFETCH(DraftMaker, make);
    QFETCH(int, type);

    const std::unique_ptr<Draft> original = make();
    const std::unique_ptr<Draft> copy = original->clone();
    QCOMPARE(copy->type(), type);
    QCOMPARE(copy->date(), 42);
    QVERIFY(copy->equals(original.get()));
    // equals() does not look at the source, so a clone that lost it would pass the check above; it
    // is compared separately.
    if (type == Draft::ForwardType)
        QCOMPARE(static_cast<DraftForward*>(copy.get())->source(), fakePeer(1));
    // Changing the text also moves the draft's date, so both are checked on the original: it must
    // keep "t" and 42 after its copy changes.
    QVERIFY(copy->setText(QStringLiteral("other")));
    QCOMPARE(original->text(), QStringLiteral("t"));
    QCOMPARE(original->date(), 42);
}

// setText() answers whether the text changed. Setting the same text returns false and leaves the
// date at 100, so retyping what is there does not make a draft look newer.
void TestDrafts::setText()
{
    DraftReply draft(QStringLiteral("same"), 100, fake(1));
    QVERIFY(!draft.setText(QStringLiteral("same")));
    QCOMPARE(draft.date(), 100);

    const qint32 before = crv::appClock()->serverTime();
    QVERIFY(draft.setText(QStringLiteral("new")));
    QCOMPARE(draft.text(), QStringLiteral("new"));
    // The new date is the server time at the moment of the change. It is checked against a range
    // because the clock may tick between the readings.
    QVERIFY(draft.date() >= before && draft.date() <= crv::appClock()->serverTime());

    const qint32 start = crv::appClock()->serverTime();
    // Without a date argument the draft is dated with the current server time.
    DraftMessage fresh(QStringLiteral("x"));
    QVERIFY(fresh.date() >= start);
}

void TestDrafts::toInputMessageDraft()
{
    // Real messages are needed here, because the protocol drafts carry message ids.
    HistoryMessage* five = placed(5);
    HistoryMessage* six = placed(6);
    HistoryMessage* seven = placed(7);
    QVERIFY(five && six && seven);
    // The non-ASCII letters would show a lossy text conversion in the compared bytes.
    const QString text = QStringLiteral("Grüße");

    // The local date of 1 has no counterpart in the expected value: the draft sent to the server
    // carries no date, in this form or in the three below.
    QCOMPARE(apitest::bytesOf(*DraftMessage(text, 1).toInputMessageDraft()),
             apitest::bytesOf(tl::messages::TL_inputMessageDraft(plainText(text))));
    QCOMPARE(apitest::bytesOf(*DraftEdit(text, 1, five).toInputMessageDraft()),
             apitest::bytesOf(tl::messages::TL_inputMessageDraftEdit(plainText(text), TLint(5))));
    QCOMPARE(apitest::bytesOf(*DraftReply(text, 1, six).toInputMessageDraft()),
             apitest::bytesOf(tl::messages::TL_inputMessageDraftReply(plainText(text), TLint(6))));

    RVPeerData* source = rig_.other->peer();
    tl::core::TLTypeBoxed<tl::core::TLvector<TLint>> ids;
    // The ids are deliberately out of numeric order: messages 7, 5, 6 must be sent as 7, 5, 6,
    // neither sorted nor regrouped.
    ids << TLint(7) << TLint(5) << TLint(6);
    QCOMPARE(
        apitest::bytesOf(*DraftForward(text, source, 1, {seven, five, six}).toInputMessageDraft()),
        apitest::bytesOf(
            tl::messages::TL_inputMessageDraftForward(plainText(text), source->inputPeer(), ids)));
}

void TestDrafts::fromTL_data()
{
    QTest::addColumn<QSharedPointer<tl::messages::TLMessageDraft>>("draft");
    QTest::addColumn<int>("type");  // -1: no draft
    QTest::addColumn<QList<qint32>>("targets");

    using namespace tl::messages;
    // Builds one original per listed peer with ids counting up from 30, so {kFriend, kFriend}
    // gives messages 30 and 31. The date is 77 in all dated rows, which fromTL() checks once for
    // them all.
    auto forward = [](QSharedPointer<tl::TLPeer> source, QList<qint32> peers) {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLMessage>> originals;
        for (int i = 0; i < peers.size(); ++i)
            originals.append(message(peers[i], 30 + i));
        return serverDraft(TL_messageDraftForward(msgrig::richText(QStringLiteral("fw")), source,
                                                  originals, TLint(77)));
    };
    QTest::newRow("plain") << serverDraft(TL_messageDraft(msgrig::richText(QStringLiteral("hi")),
                                                          TLint(77)))
                           << 0 << QList<qint32>{};
    QTest::newRow("edit") << serverDraft(TL_messageDraftEdit(msgrig::richText(QStringLiteral("e")),
                                                             message(kFriend, 20, true), TLint(77)))
                          << 1 << QList<qint32>{20};
    QTest::newRow("reply") << serverDraft(
                                  TL_messageDraftReply(msgrig::richText(QStringLiteral("r")),
                                                       message(kFriend, 21), TLint(77)))
                           << 2 << QList<qint32>{21};
    // A reply is nothing without its message: when that message's peer is unknown, no draft is
    // made at all.
    QTest::newRow("reply to an unknown peer's message")
        << serverDraft(TL_messageDraftReply(msgrig::richText(QStringLiteral("r")), message(99, 21),
                                            TLint(77)))
        << -1 << QList<qint32>{};
    QTest::newRow("forward") << forward(msgrig::userPeer(kOther), {kFriend, kFriend}) << 3
                             << QList<qint32>{30, 31};
    // Unlike a reply, a forward survives the loss of its messages: those of unknown peers are
    // dropped and the draft is made with an empty list.
    QTest::newRow("forward, messages not filed")
        << forward(msgrig::userPeer(kOther), {99, 98}) << 3 << QList<qint32>{};
    // The source is required, however: an unknown one gives no draft even though the message
    // itself comes from a known peer.
    QTest::newRow("forward, unknown source")
        << forward(msgrig::userPeer(55), {kFriend}) << -1 << QList<qint32>{};
    QTest::newRow("empty") << serverDraft(TL_messageDraftEmpty()) << -1 << QList<qint32>{};
}

void TestDrafts::fromTL()
{
    QFETCH(QSharedPointer<tl::messages::TLMessageDraft>, draft);
    QFETCH(int, type);
    QFETCH(QList<qint32>, targets);

    const std::unique_ptr<Draft> made = Draft::fromTL(draft, rig_.context());
    if (type < 0) {
        QVERIFY(!made);
        return;
    }
    QVERIFY(made);
    QCOMPARE(made->type(), type);
    QCOMPARE(made->date(), 77);
    // Ids are gathered in the draft's own order, so the forward row also checks that 30 stays
    // before 31. A plain draft leaves the list empty.
    QList<qint32> ids;
    if (type == Draft::EditType)
        ids.append(static_cast<DraftEdit*>(made.get())->message()->id());
    if (type == Draft::ReplyType)
        ids.append(static_cast<DraftReply*>(made.get())->message()->id());
    if (type == Draft::ForwardType) {
        auto* forward = static_cast<DraftForward*>(made.get());
        QCOMPARE(forward->source(), rig_.other->peer());
        for (HistoryMessage* m : forward->messages())
            ids.append(m->id());
    }
    // The list must match before the loop below looks the same ids up in the history and
    // dereferences what it finds.
    QCOMPARE(ids, targets);
    // Filed, not placed.
    for (qint32 id : targets)
        QVERIFY(!rig_.history->findMessage(id)->block());
}

void TestDrafts::typedText_data()
{
    QTest::addColumn<int>("initial");  // -1 none, else the draft type
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");  // -1 none
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("reported");

    QTest::newRow("none, text") << -1 << "hi" << 0 << "hi" << true;
    // Typing nothing into a history without a draft must not create an empty one, nor report a
    // change.
    QTest::newRow("none, empty") << -1 << "" << -1 << "" << false;
    QTest::newRow("plain, new text") << 0 << "b" << 0 << "b" << true;
    QTest::newRow("plain, same text") << 0 << "a" << 0 << "a" << false;
    // A plain draft has nothing but its text, so clearing the text removes the draft, and the
    // removal is reported.
    QTest::newRow("plain, cleared") << 0 << "" << -1 << "" << true;
    // A reply or an edit still points at its message once the text is gone, so it stays as a draft
    // with empty text, and the change of text is reported.
    QTest::newRow("reply, cleared") << 2 << "" << 2 << "" << true;
    QTest::newRow("edit, cleared") << 1 << "" << 1 << "" << true;
    // The forward's text is already empty, so setting it to empty changes nothing: the draft stays
    // and no report goes out.
    QTest::newRow("forward without text, cleared") << 3 << "" << 3 << "" << false;
}

void TestDrafts::typedText()
{
    QFETCH(int, initial);
    QFETCH(QString, text);
    QFETCH(int, type);
    QFETCH(QString, result);
    QFETCH(bool, reported);

    History* history = rig_.history;
    HistoryMessage* target = placed(9);
    switch (initial) {
        case 0:
            history->setDraft(std::make_unique<DraftMessage>(QStringLiteral("a"), 1));
            break;
        case 1:
            history->setDraft(std::make_unique<DraftEdit>(QStringLiteral("a"), 1, target));
            break;
        case 2:
            history->setDraft(std::make_unique<DraftReply>(QStringLiteral("a"), 1, target));
            break;
        case 3:
            history->setDraft(std::make_unique<DraftForward>(QString(), rig_.other->peer(), 1,
                                                             QList<HistoryMessage*>{target}));
            break;
        default:
            break;
    }
    // Lets the reports caused by the setup pass before the recorder exists, so that it sees only
    // what setDraftText() causes.
    deliver();
    rig::RecordingMember member(rig_.context(), QString(), nullptr, true);
    history->setDraftText(text);
    deliver();

    QCOMPARE(history->draft() ? history->draft()->type() : -1, type);
    if (history->draft())
        QCOMPARE(history->draft()->text(), result);
    // The reply must still answer the same message after its text was cleared, not merely keep its
    // type.
    if (type == Draft::ReplyType)
        QCOMPARE(static_cast<DraftReply*>(history->draft())->message(), target);
    // A reported change is expected to carry the local draft flag and no other for this history.
    QCOMPARE(flagsOf(member, history) == History::LocalDraftChanged, reported);
}

void TestDrafts::serverDraftAndRestore()
{
    History* history = rig_.history;
    HistoryMessage* target = placed(9);
    deliver();
    rig::RecordingMember member(rig_.context(), QString(), nullptr, true);

    history->setServerDraft(std::make_unique<DraftReply>(QStringLiteral("s"), 50, target));
    deliver();
    QCOMPARE(flagsOf(member, history), int(History::ServerDraftChanged));
    // A server draft counts as activity in the history, at the draft's own date of 50.
    QCOMPARE(history->lastActivityTime().toSecsSinceEpoch(), 50);

    member.calls.clear();
    // Restoring copies the server draft into the local one. They have to be two objects, since
    // each is owned and changed separately.
    history->restoreDraft();
    deliver();
    QCOMPARE(flagsOf(member, history), int(History::LocalDraftChanged));
    QVERIFY(history->draft() && history->draft() != history->serverDraft());
    QVERIFY(history->draft()->equals(history->serverDraft()));
    // Compared on its own because equals() ignores dates: the copy keeps 50 instead of being dated
    // anew.
    QCOMPARE(history->draft()->date(), 50);

    history->setServerDraft(nullptr);
    // With no server draft to copy, restoring drops the local draft too.
    history->restoreDraft();
    QVERIFY(!history->draft());

    // Reported even when nothing changes.
    deliver();
    // The changes just made are delivered and forgotten first, so the flags checked below come
    // from the null setDraft() alone.
    member.calls.clear();
    history->setDraft(nullptr);
    deliver();
    QCOMPARE(flagsOf(member, history), int(History::LocalDraftChanged));
}

void TestDrafts::synced_data()
{
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("server");  // "-": none
    QTest::addColumn<bool>("synced");

    QTest::newRow("neither") << "-"
                             << "-" << true;
    // A local draft that the server lacks counts as synced, while the opposite case does not. So
    // isDraftSynced() does not mean there is nothing to save: the "local only" row of
    // saveIfChanged sends its draft.
    QTest::newRow("local only") << "a"
                                << "-" << true;
    QTest::newRow("server only") << "-"
                                 << "a" << false;
    QTest::newRow("equal") << "a"
                           << "a" << true;
    QTest::newRow("different") << "a"
                               << "b" << false;
}

void TestDrafts::synced()
{
    QFETCH(QString, local);
    QFETCH(QString, server);
    QFETCH(bool, synced);

    History* history = rig_.history;
    // The marker "-" sets no draft at all, which is not the same as a draft with empty text.
    if (local != QLatin1String("-"))
        history->setDraft(std::make_unique<DraftMessage>(local, 10));
    // The dates differ, 10 and 20, and the "equal" row is still synced, because texts are compared
    // without dates.
    if (server != QLatin1String("-"))
        history->setServerDraft(std::make_unique<DraftMessage>(server, 20));
    QCOMPARE(history->isDraftSynced(), synced);
}

void TestDrafts::saveIfChanged_data()
{
    QTest::addColumn<QString>("local");  // "-": none
    QTest::addColumn<qint32>("localDate");
    QTest::addColumn<QString>("server");
    QTest::addColumn<qint32>("serverDate");
    QTest::addColumn<QString>("sent");  // "-": nothing, "empty": the empty draft

    QTest::newRow("neither") << "-" << 0 << "-" << 0 << "-";
    QTest::newRow("local only") << "a" << 10 << "-" << 0 << "a";
    // Having no local draft means it was removed here, so the empty draft is sent to clear the
    // server's.
    QTest::newRow("server only") << "-" << 0 << "a" << 10 << "empty";
    QTest::newRow("equal") << "a" << 30 << "a" << 10 << "-";
    // The server's text is newer, 10 against 5, so the old local one must not overwrite it.
    QTest::newRow("local older, different") << "a" << 5 << "b" << 10 << "-";
    QTest::newRow("local newer, different") << "a" << 30 << "b" << 10 << "a";
    // On a tie the local draft wins: it is held back only when strictly older than the server's.
    QTest::newRow("same date, different") << "a" << 10 << "b" << 10 << "a";
}

void TestDrafts::saveIfChanged()
{
    QFETCH(QString, local);
    QFETCH(qint32, localDate);
    QFETCH(QString, server);
    QFETCH(qint32, serverDate);
    QFETCH(QString, sent);

    History* history = rig_.history;
    if (local != QLatin1String("-"))
        history->setDraft(std::make_unique<DraftMessage>(local, localDate));
    if (server != QLatin1String("-"))
        history->setServerDraft(std::make_unique<DraftMessage>(server, serverDate));
    history->saveDraftIfChanged();
    if (sent == QLatin1String("-")) {
        // Nothing can be waited for when no request is expected, so a wrong one gets 200 ms to
        // arrive before the count is checked.
        Rig::settle(200);
        QCOMPARE(rig_.requests(UpdateDraft::kTypeId).size(), 0);
        return;
    }
    QVERIFY(rig_.waitRequests(UpdateDraft::kTypeId, 1));
    const HistoryRequest request = rig_.requests(UpdateDraft::kTypeId).first();
    QCOMPARE(request.peer, rig_.peerBytes(history));
    const QByteArray expected =
        sent == QLatin1String("empty")
            ? emptyDraftBytes()
            : apitest::bytesOf(tl::messages::TL_inputMessageDraft(plainText(sent)));
    QCOMPARE(request.draft, expected);
}

void TestDrafts::typedAfterServerDraft_data()
{
    QTest::addColumn<qint32>("serverAhead");  // the server draft's date after our clock
    QTest::addColumn<QString>("steps");       // S: a server draft arrives, T: text is typed
    QTest::addColumn<QString>("sent");        // "-": nothing

    // The step number is part of the text: S is step 1 and T step 2, so "typed 2" must be sent. By
    // the bare clock the typed text would be 600 seconds older than the server draft and would be
    // held back.
    QTest::newRow("clock 10 min behind, typed after") << 600 << "ST"
                                                      << "typed 2";
    QTest::newRow("clock 10 min behind, typed before") << 600 << "TS"
                                                       << "-";
    // The second server draft comes last and is the newer one again, so what was typed between the
    // two is not sent.
    QTest::newRow("clock 10 min behind, a newer one after typing") << 600 << "STS"
                                                                   << "-";
    // Here the server draft is dated a minute back, so the clock alone already puts the typed text
    // after it.
    QTest::newRow("clock right, typed after") << -60 << "ST"
                                              << "typed 2";
    // Typing again must not fall back to the plain clock time, which could still be a second
    // behind the server draft. The last text, "typed 3", is the one sent.
    QTest::newRow("clock 1 s behind, typed twice after") << 1 << "STT"
                                                         << "typed 3";
}

// What the user typed after the server draft came is newer than it even when
// the machine's clock, set back, dates it earlier.
void TestDrafts::typedAfterServerDraft()
{
    QFETCH(qint32, serverAhead);
    QFETCH(QString, steps);
    QFETCH(QString, sent);

    History* history = rig_.history;
    int step = 0;
    for (const QChar c : steps) {
        ++step;
        if (c == QLatin1Char('S'))
            history->setServerDraft(
                std::make_unique<DraftMessage>(QStringLiteral("server %1").arg(step),
                                               crv::appClock()->serverTime() + serverAhead));
        else
            history->setDraftText(QStringLiteral("typed %1").arg(step));
    }
    QVERIFY(history->draft() && history->serverDraft());
    // The texts differ by construction, "server n" against "typed n", so whether something is sent
    // depends on which draft counts as newer.
    QVERIFY(!history->isDraftSynced());
    history->saveDraftIfChanged();
    if (sent == QLatin1String("-")) {
        Rig::settle(200);
        QCOMPARE(rig_.requests(UpdateDraft::kTypeId).size(), 0);
        return;
    }
    QVERIFY(rig_.waitRequests(UpdateDraft::kTypeId, 1));
    const HistoryRequest request = rig_.requests(UpdateDraft::kTypeId).first();
    QCOMPARE(request.peer, rig_.peerBytes(history));
    QCOMPARE(request.draft, apitest::bytesOf(tl::messages::TL_inputMessageDraft(plainText(sent))));
}

void TestDrafts::quickSavesReplaceEachOther()
{
    // Has to exist before the saves, since the error lines counted below are written while they
    // run.
    LogRecorder log;
    History* history = rig_.history;
    // The held answers leave time for the second save to start while the first is still
    // unanswered; the prepared failures then meet both requests.
    rig_.store->setDelay(UpdateDraft::kTypeId, 200);
    rig_.store->failNext(UpdateDraft::kTypeId, floodWait(), 2);
    history->setDraft(std::make_unique<DraftMessage>(QStringLiteral("first"), 1));
    rig_.manager()->saveDraft(history);
    // The first is on its way (its answer waits at the server) when the
    // second replaces it.
    QVERIFY(rig_.waitRequests(UpdateDraft::kTypeId, 1));
    history->setDraft(std::make_unique<DraftMessage>(QStringLiteral("second"), 2));
    rig_.manager()->saveDraft(history);
    QVERIFY(rig_.waitRequests(UpdateDraft::kTypeId, 2));
    // Well beyond the 200 ms delay of each answer, so both failures have arrived and a retry would
    // have had time to show as a third request.
    Rig::settle(600);

    // Both failed at the server; only the second save's handler ran, and it
    // did not retry.
    int lines = 0;
    for (const QString& line : log.lines()) {
        if (line.contains(QLatin1String(" - ERROR - histories::manager - ")) &&
            line.contains(QLatin1String("TLPUpdateDraft Error::BadRequestFloodWait20")))
            ++lines;
    }
    QCOMPARE(lines, 1);
    QCOMPARE(rig_.requests(UpdateDraft::kTypeId).size(), 2);
    QCOMPARE(rig_.requests(UpdateDraft::kTypeId).last().draft,
             apitest::bytesOf(tl::messages::TL_inputMessageDraft(plainText("second"))));
}

void TestDrafts::modelClearLeavesNoDraft()
{
    History* history = rig_.history;
    HistoryMessage* target = placed(9);
    // Both drafts point at one message, which neither owns: clearing the model must not delete it
    // twice or reach it through a draft after it is gone.
    history->setDraft(std::make_unique<DraftReply>(QStringLiteral("r"), 1, target));
    history->setServerDraft(std::make_unique<DraftEdit>(QStringLiteral("e"), 1, target));
    // The model deletes its message items only here, right before the
    // histories, and the drafts go with their history.
    rig_.model()->clear();
    // The clear deleted both histories. The rig's pointers are reset before cleanup() runs
    // rig_.end(), which would otherwise be left with dangling ones.
    rig_.history = rig_.other = nullptr;
    QVERIFY(rig_.model()->historyList(0).isEmpty());
    QVERIFY(!rig_.model()->message({PeerId{PeerId::User, kFriend}, 9}));
}

void TestDrafts::clearedHistoryKeepsNoDeletedTarget_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("fromServer");
    QTest::newRow("reply") << int(Draft::ReplyType) << false;
    QTest::newRow("edit") << int(Draft::EditType) << false;
    QTest::newRow("forward") << int(Draft::ForwardType) << false;
    // The server draft is a separate slot of the history and has to let go of its message just
    // like the local one.
    QTest::newRow("server reply") << int(Draft::ReplyType) << true;
}

// The model deletes its messages before its histories; a subscriber told
// that a history goes may read its draft (a chat view marks the message
// of a reply or an edit) and must not meet a deleted message there.
void TestDrafts::clearedHistoryKeepsNoDeletedTarget()
{
    QFETCH(int, kind);
    QFETCH(bool, fromServer);
    History* history = rig_.history;
    HistoryMessage* target = placed(9);
    std::unique_ptr<Draft> draft;
    if (kind == Draft::ReplyType)
        draft = std::make_unique<DraftReply>(QStringLiteral("r"), 1, target);
    else if (kind == Draft::EditType)
        draft = std::make_unique<DraftEdit>(QStringLiteral("e"), 1, target);
    else
        draft = std::make_unique<DraftForward>(QStringLiteral("f"), history->peer(), 1,
                                               QList<HistoryMessage*>{target});
    if (fromServer)
        history->setServerDraft(std::move(draft));
    else
        history->setDraft(std::move(draft));

    // An empty list of seen messages proves nothing if the report never came, so its arrival is
    // recorded as well.
    bool told = false;
    QList<qint32> seen;
    rig::RecordingMember member(rig_.context(), QString(), nullptr, true);
    // Reads the drafts inside the report, as a subscriber would, because afterwards the history no
    // longer exists.
    member.onCall = [&](const rig::Call& call) {
        if (call.name != QLatin1String("onHistoryCleared") || call.object != history)
            return;
        told = true;
        for (const Draft* held : {history->draft(), history->serverDraft()}) {
            // Either outcome is fine for a subscriber: the draft is gone, or it is still there but
            // names no message.
            if (!held)
                continue;
            // A forward keeps a list of messages, the other kinds here a single one. The cast in
            // the second branch holds because this test sets no plain draft; a row with one would
            // need a branch of its own.
            if (held->type() == Draft::ForwardType) {
                for (const HistoryMessage* message :
                     static_cast<const DraftForward*>(held)->messages())
                    seen.append(message->id());
            } else if (const HistoryMessage* message =
                           static_cast<const crv::base::DraftOnMessage*>(held)->message()) {
                seen.append(message->id());
            }
        }
    };
    rig_.model()->clear();
    rig_.history = rig_.other = nullptr;
    // Checked without running the event loop: the report has to come from within clear(), while
    // the history can still be read.
    QVERIFY(told);
    QVERIFY(seen.isEmpty());
}

// Runs with a QCoreApplication, which gives deliver() its event loop without needing a display.
QTEST_GUILESS_MAIN(TestDrafts)

#include "tst_historydrafts.moc"
