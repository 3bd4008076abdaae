// The current peer of a context and the actions a peer click can be handed
// to (sharing a contact, forwarding messages), on a real organisation context
// against the loopback test server.

#include "base/history/desktopnotifier.h"
#include "base/history/draft.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/peerclickcallback.h"
#include "base/model/rvchannel.h"
#include "base/model/rvchat.h"
#include "base/model/webpagemedia.h"
#include "tests/base/context/contextimplrig.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/opengraph/webpage.h"

#include <QTest>

using crv::DesktopNotifier;
using crv::base::ForwardMessagesCallback;
using crv::base::HistoryMessage;
using crv::base::PeerClickCallback;
using crv::base::RVPeerData;
using crv::base::ShareContactCallback;
using ctxtest::ContextRig;
using ctxtest::kWait;

namespace {

// Fills a model with users, chats and a channel for each test row, then drives a context through
// peer changes, clicks and resets. A RecordingMember, attached just before the tested step, logs
// the context's notifications as Call values of name, peer and flag, and the tests compare that
// log in order. RecordingAction reports when a pending action runs and dies, while the share and
// forward actions run for real and their requests are read back from the rig's server. The
// notifier queue is shared state that points at model messages, so it is dropped before those
// messages go.
constexpr qint32 kAnn = 11;
constexpr qint32 kBob = 12;
constexpr qint64 kChat = 60;
constexpr qint64 kBareChat = 61;
constexpr qint64 kChannel = 70;
constexpr quint64 kPage = 0x6100000000000061ull;
const PeerId kAnnPeer{PeerId::User, kAnn};
const PeerId kBobPeer{PeerId::User, kBob};
const PeerId kChatPeer{PeerId::Chat, kChat};
const PeerId kBareChatPeer{PeerId::Chat, kBareChat};
const PeerId kChannelPeer{PeerId::Channel, kChannel};
// init() creates no chat with id 999, so rows with this peer exercise a target that has no record
// in the model.
const PeerId kUnknownPeer{PeerId::Chat, 999};
const PeerId kBookmarksPeer{PeerId::Bookmarks, 1};
// A default-constructed PeerId means that no peer is current; clearCurrentPeer() has to leave the
// context with this value.
const PeerId kNoPeer{};
const QString kReadOnly = QStringLiteral("Conversation is readonly.");

// These type ids select which requests the rig answers by default and which arrivals a test reads
// back.
constexpr quint32 kSendMessage = tl::messages::TLPSendMessage::kTypeId;
constexpr quint32 kForwardMessages = tl::messages::TLPForwardMessages::kTypeId;

// A private message from `from` to the own user, as the server sends it.
HistoryMessage* incoming(crv::base::RVModel* model, qint32 from, qint32 id)
{
    using namespace msgrig;
    // The sender is `from` and the addressee is the own user, so the message is filed under the
    // sender's peer: incoming(model, 11, 21) gives "text 21", and its peerId() is kAnnPeer. Ids
    // must differ within a row, which is why forward() uses 22 and 23 next to the 21 and 31 of
    // init().
    auto record = decoded<tl::TLMessage>(tl::TL_message(
        TLBool(false), TLBool(false), TLBool(false), TLBool(false), TLint(id), senderOf(from),
        userPeer(ctxtest::kSelfId), TLint(1700000000), richText(QStringLiteral("text %1").arg(id)),
        QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
        QSharedPointer<tl::reactions::TL_messageReactions>::create()));
    // Yields null when the model files nothing or when the entry is not a HistoryMessage, so
    // callers verify the pointer before they use it. The model keeps ownership.
    crv::base::HistoryBaseMessage* filed = model->addMessage(record, false);
    return filed ? filed->toHistoryMessage() : nullptr;
}

// Counts the queued notifications of each peer.
int queuedFor(const PeerId& peer)
{
    int n = 0;
    // Records without a message count as 0, because the && stops before peerId() is read.
    for (const crv::DesktopNotification& record : DesktopNotifier::instance()->queue())
        n += record.message && record.message->peerId() == peer ? 1 : 0;
    return n;
}

// Reports through pointers it does not own, so the list and the flag must outlive the action. The
// tests declare both before they hand the action to a context.
class RecordingAction : public PeerClickCallback {
public:
    RecordingAction(QList<PeerId>* clicked, bool* deleted) : clicked_(clicked), deleted_(deleted) {}
    // The flag is the only trace left once the context has destroyed the action, and it tells a
    // dropped action from one that is merely no longer returned by peerClickCallback().
    ~RecordingAction() override { *deleted_ = true; }
    void onPeerClicked(const PeerId& peer) override { clicked_->append(peer); }

private:
    QList<PeerId>* clicked_;
    bool* deleted_;
};

// Keeps the order of the request, so a comparison also catches swapped messages. Each entry must
// be a TL_inputMessageForwarded, since the result of the cast is used directly.
QList<qint32> forwardedIds(const testserver::ClientItem& item)
{
    auto request = ctxtest::requestOf<tl::messages::TLPForwardMessages>(item);
    QList<qint32> ids;
    for (const auto& entry : request->messages)
        ids.append(dynamic_cast<tl::messages::TL_inputMessageForwarded*>(entry.data())->id.value);
    return ids;
}

}  // namespace

// Qt Test runs the private slots in order of declaration. A slot named with _data feeds rows to
// the slot of the same name, and init() and cleanup() run around each row, so no row sees the
// drafts, actions or queue of another.
class TestCurrentPeer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void setCurrentPeer_data();
    void setCurrentPeer();
    void clearCurrentPeer_data();
    void clearCurrentPeer();
    void peerClicked_data();
    void peerClicked();
    void replacingTheAction();
    void resetDropsTheActionFirst();
    void destructionDeletesTheAction();
    void shareContact_data();
    void shareContact();
    void forward_data();
    void forward();
    void forwardKeepsTheTypedText_data();
    void forwardKeepsTheTypedText();

private:
    crv::base::RVModel* model() const { return rig_.model(); }
    crv::base::Context* context() const { return rig_.context.get(); }
    // Asks the model on each call instead of keeping pointers, because init() sets the peers up
    // anew for each row.
    RVPeerData* record(const PeerId& peer) const { return model()->findPeer(peer.type, peer.id); }

    ContextRig rig_;
    // Both are filed by init() and owned by the model; the tests only borrow them.
    HistoryMessage* annMessage_ = nullptr;
    HistoryMessage* bobMessage_ = nullptr;
};

void TestCurrentPeer::initTestCase()
{
    QString reason;
    // A failure here makes Qt Test skip the test functions, and the rig's reason is printed with
    // it.
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
}

void TestCurrentPeer::cleanupTestCase()
{
    DesktopNotifier::deleteInstance();
    rig_.finish();
}

// Sets up the targets the rows choose from: kChat is writable and has a history, kBareChat is
// writable without a history, and kChannel is read-only. The checks at the end pin these
// differences down, because the rows for sharing and forwarding depend on them.
void TestCurrentPeer::init()
{
    rig_.begin();
    model()->addUser(ctxtest::selfRecord(), true);
    rig_.addUser(kAnn);
    rig_.addUser(kBob);
    // The role makes the chat writable; the channel below gets none and stays read-only.
    model()->findOrCreateChat(kChat)->setRole(1);
    // Passing true creates the history. The bare chat is left out on purpose, so forwarding to it
    // finds no place for a draft.
    model()->history(kChatPeer, true);
    model()->findOrCreateChat(kBareChat)->setRole(1);
    model()->findOrCreateChannel(kChannel);
    annMessage_ = incoming(model(), kAnn, 21);
    bobMessage_ = incoming(model(), kBob, 31);
    QVERIFY(annMessage_ && bobMessage_);
    QVERIFY(record(kChannelPeer)->isReadOnly());
    QVERIFY(!record(kChatPeer)->isReadOnly());
    QVERIFY(!record(kBareChatPeer)->history());

    // A fresh notifier after the messages were filed gives a known queue: one entry for Ann
    // (message 21) and one for Bob (message 31). Suppressing it does not keep notifyMessage() from
    // queueing.
    DesktopNotifier::deleteInstance();
    DesktopNotifier::instance()->setSuppressed(true);
    QVERIFY(DesktopNotifier::instance()->notifyMessage(annMessage_, false));
    QVERIFY(DesktopNotifier::instance()->notifyMessage(bobMessage_, false));
}

void TestCurrentPeer::cleanup()
{
    // The queue holds pointers to messages of the model, so it has to be gone before the rig ends
    // the row.
    DesktopNotifier::deleteInstance();
    // A fault recorded by the loopback server fails the row even if the test's own checks passed.
    QVERIFY(rig_.server().faults().isEmpty());
    rig_.end();
}

// `told` says whether observers hear of the change, and it also decides whether media is trimmed.
// `annRemoved` is true just where the context moves to Ann from elsewhere; in "no peer" she is
// left, and her entry stays queued.
void TestCurrentPeer::setCurrentPeer_data()
{
    QTest::addColumn<PeerId>("start");
    QTest::addColumn<PeerId>("target");
    QTest::addColumn<bool>("byClick");
    QTest::addColumn<bool>("told");
    QTest::addColumn<bool>("annRemoved");

    QTest::newRow("same peer") << kAnnPeer << kAnnPeer << true << false << false;
    QTest::newRow("a peer, by click") << kNoPeer << kAnnPeer << true << true << true;
    QTest::newRow("a peer, not by click") << kBobPeer << kAnnPeer << false << true << true;
    QTest::newRow("a peer the model lacks") << kNoPeer << kUnknownPeer << true << true << false;
    QTest::newRow("no peer") << kAnnPeer << kNoPeer << false << true << false;
}

void TestCurrentPeer::setCurrentPeer()
{
    QFETCH(PeerId, start);
    QFETCH(PeerId, target);
    QFETCH(bool, byClick);
    QFETCH(bool, told);
    QFETCH(bool, annRemoved);
    // The start peer's notification is queued again after start was set, so
    // that leaving it alone shows.
    context()->setCurrentPeer(start, false);
    if (start == kAnnPeer)
        QVERIFY(DesktopNotifier::instance()->notifyMessage(annMessage_, false));
    if (start == kBobPeer)
        QVERIFY(DesktopNotifier::instance()->notifyMessage(bobMessage_, false));
    // A probe for the media trimming: no message refers to this pending page, so it disappears if
    // the peer change trims and stays if the call has no effect.
    model()->addWebpage(QSharedPointer<tl::opengraph::TL_webPagePending>::create(
                            tl::core::TLlong(kPage), tl::core::TLstring("https://example.org")),
                        false);
    // Taken after the entry was queued again, so it is the exact count that must remain in the
    // rows where Ann's notifications are untouched.
    const int annBefore = queuedFor(kAnnPeer);
    QVERIFY(annBefore >= 1);
    rig::RecordingMember member(context());

    context()->setCurrentPeer(target, byClick);
    QCOMPARE(context()->currentPeer(), target);
    if (told) {
        // The flag carries byClick: "a peer, not by click" expects Ann's record with 0, "a peer,
        // by click" the same record with 1. A target without a record is reported too.
        const rig::Call expected{QStringLiteral("onCurrentPeerChanged"), record(target),
                                 byClick ? 1 : 0};
        QCOMPARE(member.calls, QList<rig::Call>{expected});
    } else {
        QVERIFY(member.calls.isEmpty());
    }
    // Media trimmed: the preview no message shows is gone.
    QCOMPARE(model()->webpage(qint64(kPage)) == nullptr, told);
    QCOMPARE(queuedFor(kAnnPeer), annRemoved ? 0 : annBefore);
    // Bob is never the target, so his entry must survive in each row. In the row that starts at
    // Bob it is the one queued again above, which shows that leaving a peer does not clear its
    // notifications.
    QCOMPARE(queuedFor(kBobPeer), 1);
}

void TestCurrentPeer::clearCurrentPeer_data()
{
    QTest::addColumn<bool>("withPeerAndAction");
    QTest::newRow("nothing current") << false;
    QTest::newRow("a peer and an action") << true;
}

// Clearing drops the pending action without running it and then the current peer, and it tells
// observers in that order.
void TestCurrentPeer::clearCurrentPeer()
{
    QFETCH(bool, withPeerAndAction);
    QList<PeerId> clicked;
    bool deleted = false;
    if (withPeerAndAction) {
        context()->setCurrentPeer(kAnnPeer, true);
        context()->setPeerClickCallback(std::make_unique<RecordingAction>(&clicked, &deleted));
    }
    rig::RecordingMember member(context());
    context()->clearCurrentPeer();
    // The change of the action is reported even if none was set, whereas the change of the peer is
    // reported only if there was one. With nothing current the log therefore holds one call,
    // otherwise two.
    QList<rig::Call> expected{{QStringLiteral("onPeerClickCallbackChanged"), nullptr, 0}};
    if (withPeerAndAction)
        expected.append({QStringLiteral("onCurrentPeerChanged"), nullptr, 0});
    QCOMPARE(member.calls, expected);
    QCOMPARE(context()->currentPeer(), kNoPeer);
    QVERIFY(!context()->peerClickCallback());
    QCOMPARE(deleted, withPeerAndAction);
    QVERIFY(clicked.isEmpty());
}

void TestCurrentPeer::peerClicked_data()
{
    QTest::addColumn<bool>("withAction");
    QTest::addColumn<PeerId>("target");
    QTest::newRow("no action") << false << kBobPeer;
    QTest::newRow("no action, the current peer") << false << kAnnPeer;
    QTest::newRow("an action") << true << kBobPeer;
}

// A pending action takes the click instead of the context: it gets the target, runs once and is
// destroyed, and the current peer stays Ann. Without an action the click makes the target current.
void TestCurrentPeer::peerClicked()
{
    QFETCH(bool, withAction);
    QFETCH(PeerId, target);
    context()->setCurrentPeer(kAnnPeer, false);
    QList<PeerId> clicked;
    bool deleted = false;
    if (withAction)
        context()->setPeerClickCallback(std::make_unique<RecordingAction>(&clicked, &deleted));
    rig::RecordingMember member(context());

    context()->peerClicked(target);
    if (withAction) {
        QCOMPARE(clicked, QList<PeerId>{target});
        QVERIFY(deleted);
        QVERIFY(!context()->peerClickCallback());
        // The flag 0 says that no action is pending any more. No onCurrentPeerChanged may appear,
        // because the click was used up by the action.
        QCOMPARE(member.calls,
                 (QList<rig::Call>{{QStringLiteral("onPeerClickCallbackChanged"), nullptr, 0}}));
        QCOMPARE(context()->currentPeer(), kAnnPeer);
    } else if (target == kAnnPeer) {
        // A click on the peer that is already current is silent.
        QVERIFY(member.calls.isEmpty());
    } else {
        // The flag is 1 here because the change comes from a click, unlike the change made by
        // ShareContactCallback, which reports 0.
        QCOMPARE(member.calls,
                 (QList<rig::Call>{{QStringLiteral("onCurrentPeerChanged"), record(target), 1}}));
        QCOMPARE(context()->currentPeer(), target);
    }
}

// The context owns one action at a time, so setting the second destroys the first without running
// it.
void TestCurrentPeer::replacingTheAction()
{
    QList<PeerId> clicked;
    bool firstDeleted = false;
    bool secondDeleted = false;
    rig::RecordingMember member(context());
    context()->setPeerClickCallback(std::make_unique<RecordingAction>(&clicked, &firstDeleted));
    context()->setPeerClickCallback(std::make_unique<RecordingAction>(&clicked, &secondDeleted));
    QVERIFY(firstDeleted);
    QVERIFY(!secondDeleted);
    const rig::Call set{QStringLiteral("onPeerClickCallbackChanged"), nullptr, 1};
    // Two calls with flag 1 and no 0 between them: a replacement is reported as the new action
    // only, not as a removal followed by a set.
    QCOMPARE(member.calls, (QList<rig::Call>{set, set}));
    // A null action drops the pending one without a word.
    context()->setPeerClickCallback(nullptr);
    QVERIFY(secondDeleted);
    QCOMPARE(member.calls.size(), 2);
    QVERIFY(clicked.isEmpty());
}

void TestCurrentPeer::resetDropsTheActionFirst()
{
    QList<PeerId> clicked;
    bool deleted = false;
    context()->setCurrentPeer(kAnnPeer, false);
    context()->setPeerClickCallback(std::make_unique<RecordingAction>(&clicked, &deleted));
    rig::RecordingMember member(context());
    // The queued notifications point at messages the model's reset frees.
    DesktopNotifier::deleteInstance();
    context()->reset();
    QVERIFY(deleted);
    QVERIFY(!member.calls.isEmpty());
    // Being first matters: observers learn that the action is gone before the reset reports
    // anything else, and onContextReset closes the sequence.
    QCOMPARE(member.calls.first(),
             (rig::Call{QStringLiteral("onPeerClickCallbackChanged"), nullptr, 0}));
    QCOMPARE(member.calls.last().name, QStringLiteral("onContextReset"));
    // The current peer survives.
    QCOMPARE(context()->currentPeer(), kAnnPeer);
    context()->model()->init();
}

// Uses a context of its own, because the one in the rig outlives the test function. The list and
// the flag sit outside the inner scope, so the action can still write to them when the closing
// brace destroys the context.
void TestCurrentPeer::destructionDeletesTheAction()
{
    QList<PeerId> clicked;
    bool deleted = false;
    {
        rig::TestContext local;
        local.setPeerClickCallback(std::make_unique<RecordingAction>(&clicked, &deleted));
        QVERIFY(!deleted);
    }
    QVERIFY(deleted);
}

void TestCurrentPeer::shareContact_data()
{
    QTest::addColumn<PeerId>("target");
    QTest::addColumn<bool>("sent");
    QTest::newRow("a chat the own user writes in") << kChatPeer << true;
    QTest::newRow("a read-only channel") << kChannelPeer << false;
    QTest::newRow("a peer the model lacks") << kUnknownPeer << false;
}

// The action sends the contact to the clicked peer and then makes that peer current. For a target
// it cannot write to, it shows the read-only notice, sends nothing and leaves Ann current. In both
// cases the click uses the action up.
void TestCurrentPeer::shareContact()
{
    QFETCH(PeerId, target);
    QFETCH(bool, sent);
    // Set before the click, so that the server has its answer ready when the request arrives.
    rig_.answerDefault(kSendMessage);
    context()->setCurrentPeer(kAnnPeer, false);
    const PeerId contact{PeerId::User, ctxtest::kSelfId};
    context()->setPeerClickCallback(std::make_unique<ShareContactCallback>(contact, context()));
    rig::RecordingMember member(context());

    context()->peerClicked(target);
    QVERIFY(!context()->peerClickCallback());
    if (sent) {
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(kSendMessage).size(), 1, kWait);
        auto request =
            ctxtest::requestOf<tl::messages::TLPSendMessage>(rig_.arrivals(kSendMessage).first());
        QVERIFY(request);
        // The request must address the target as a chat; the current peer at the time of the click
        // was the user Ann.
        QVERIFY(dynamic_cast<tl::TL_inputPeerChat*>(request->peer.data()));
        QCOMPARE(context()->currentPeer(), target);
        // The flag is 0 although a click started it, since the action itself switches the peer and
        // does not pass the switch off as a click.
        QVERIFY(member.calls.contains(
            rig::Call{QStringLiteral("onCurrentPeerChanged"), record(target), 0}));
        QVERIFY(rig_.facade.shown.isEmpty());
    } else {
        QCOMPARE(rig_.facade.shown,
                 (QList<QStringList>{{QStringLiteral("showInfo"), kReadOnly, QString()}}));
        QCOMPARE(context()->currentPeer(), kAnnPeer);
        // That nothing arrives cannot be waited for as a condition, so a stray request gets 300 ms
        // to show up before the check.
        QTest::qWait(300);
        QVERIFY(rig_.arrivals(kSendMessage).isEmpty());
    }
    // The action is dropped after it ran.
    QList<rig::Call> calls;
    // Peer updates are left out, so the order below is compared without depending on how many of
    // them occur or where.
    for (const rig::Call& call : member.calls) {
        if (call.name != QLatin1String("onPeerUpdated"))
            calls.append(call);
    }
    QVERIFY(!calls.isEmpty());
    QCOMPARE(calls.last(), (rig::Call{QStringLiteral("onPeerClickCallbackChanged"), nullptr, 0}));
    QStringList names;
    for (const rig::Call& call : calls)
        names.append(call.name);
    // Sent first, then made current.
    const QStringList expected =
        sent ? QStringList{"onMessageSent", "onCurrentPeerChanged", "onPeerClickCallbackChanged"}
             : QStringList{"onPeerClickCallbackChanged"};
    QCOMPARE(names, expected);
}

// The outcomes are: "forwarded" sends at once, "draft" puts the messages into the target's history
// for later sending, "nothing" only changes the current peer, and "readonly" shows the notice and
// keeps the old peer. Losing one message changes which messages go along, not the outcome.
void TestCurrentPeer::forward_data()
{
    QTest::addColumn<PeerId>("target");
    QTest::addColumn<QString>("gone");  // what became of the first message
    QTest::addColumn<QString>("outcome");
    QTest::newRow("bookmarks") << kBookmarksPeer << ""
                               << "forwarded";
    QTest::newRow("bookmarks, one message gone") << kBookmarksPeer << "unregistered"
                                                 << "forwarded";
    QTest::newRow("bookmarks, one message deleted") << kBookmarksPeer << "deleted"
                                                    << "forwarded";
    QTest::newRow("a chat with a history") << kChatPeer << ""
                                           << "draft";
    QTest::newRow("a chat, one message gone") << kChatPeer << "unregistered"
                                              << "draft";
    QTest::newRow("a chat, one message deleted") << kChatPeer << "deleted"
                                                 << "draft";
    QTest::newRow("a chat without a history") << kBareChatPeer << ""
                                              << "nothing";
    QTest::newRow("a read-only channel") << kChannelPeer << ""
                                         << "readonly";
    QTest::newRow("a peer the model lacks") << kUnknownPeer << ""
                                            << "readonly";
}

// Lets messages vanish between the moment the action is created and the click, as the action holds
// on to them in the meantime. Only those the model still has at the click may be forwarded or put
// into the draft.
void TestCurrentPeer::forward()
{
    QFETCH(PeerId, target);
    QFETCH(QString, gone);
    QFETCH(QString, outcome);
    const bool oneGone = gone == QLatin1String("unregistered");
    rig_.answerDefault(kForwardMessages);
    HistoryMessage* first = incoming(model(), kAnn, 22);
    HistoryMessage* second = incoming(model(), kAnn, 23);
    QVERIFY(first && second);
    context()->setCurrentPeer(kBobPeer, false);
    context()->setPeerClickCallback(std::make_unique<ForwardMessagesCallback>(
        QList<HistoryMessage*>{first, second}, context()));
    // The model lets go of a message while the user picks the target.
    if (oneGone)
        QVERIFY(model()->unregisterMessage(first));
    // Or it is deleted meanwhile, for everyone, by its sender.
    if (gone == QLatin1String("deleted"))
        model()->deleteMessage(crv::base::MessageKey{first->peerId(), first->id()});
    // What the action should still carry, in the original order: ids 22 and 23 if nothing is gone,
    // otherwise 23 alone.
    const QList<HistoryMessage*> live =
        gone.isEmpty() ? QList<HistoryMessage*>{first, second} : QList<HistoryMessage*>{second};

    context()->peerClicked(target);
    // Back in the tables, which own and free the messages.
    if (oneGone)
        QVERIFY(model()->registerMessage(first));
    QVERIFY(!context()->peerClickCallback());
    if (outcome == QLatin1String("readonly")) {
        QCOMPARE(rig_.facade.shown,
                 (QList<QStringList>{{QStringLiteral("showInfo"), kReadOnly, QString()}}));
        QCOMPARE(context()->currentPeer(), kBobPeer);
    } else {
        QVERIFY(rig_.facade.shown.isEmpty());
        // Holds for the bare chat too: with no history there is no draft, yet the peer still
        // becomes current.
        QCOMPARE(context()->currentPeer(), target);
    }
    if (outcome == QLatin1String("forwarded")) {
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(kForwardMessages).size(), 1, kWait);
        QList<qint32> ids;
        for (HistoryMessage* message : live)
            ids.append(message->id());
        QCOMPARE(forwardedIds(rig_.arrivals(kForwardMessages).first()), ids);
        // Leaves here because the checks at the end demand that no forward request arrived, which
        // is true for the other outcomes only.
        return;
    }
    if (outcome == QLatin1String("draft")) {
        auto* draft = dynamic_cast<crv::base::DraftForward*>(record(target)->history()->draft());
        QVERIFY(draft);
        // The draft is read after `first` went back into the tables and must still hold `second`
        // alone, so the selection was settled at the click.
        QCOMPARE(draft->messages(), live);
        // The source is Ann, who sent the messages, and not Bob, who was current when the click
        // came.
        QCOMPARE(draft->source(), record(kAnnPeer));
    }
    if (outcome == QLatin1String("nothing"))
        QVERIFY(!record(target)->history());
    QTest::qWait(300);
    QVERIFY(rig_.arrivals(kForwardMessages).isEmpty());
}

// The kind picks the draft that is in place before the forward, and -1 matches no case, so the
// history stays without one. Text from a message, reply or forward draft is carried over; text
// from an edit is not, because it belongs to the message being edited.
void TestCurrentPeer::forwardKeepsTheTypedText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no draft") << -1 << "";
    QTest::newRow("a typed text") << int(crv::base::Draft::MessageType) << "typed";
    QTest::newRow("an answer") << int(crv::base::Draft::ReplyType) << "typed";
    QTest::newRow("an earlier forward") << int(crv::base::Draft::ForwardType) << "typed";
    QTest::newRow("an edit") << int(crv::base::Draft::EditType) << "";
}

// A forward replaces the draft of the target's history. The test checks that what the user had
// typed moves into the new DraftForward.
void TestCurrentPeer::forwardKeepsTheTypedText()
{
    QFETCH(int, kind);
    QFETCH(QString, expected);
    const QString typed = QStringLiteral("typed");
    // Exists already, because init() creates the history of kChat. The pointer stays in use after
    // the click to read the draft that replaced the old one.
    crv::base::History* history = record(kChatPeer)->history();
    QVERIFY(history);
    switch (kind) {
        case crv::base::Draft::MessageType:
            history->setDraft(std::make_unique<crv::base::DraftMessage>(typed));
            break;
        case crv::base::Draft::ReplyType:
            history->setDraft(std::make_unique<crv::base::DraftReply>(typed, bobMessage_));
            break;
        case crv::base::Draft::ForwardType:
            // Starts with Bob's message 31 in the draft, so the check below can tell replacing
            // from appending.
            history->setDraft(std::make_unique<crv::base::DraftForward>(
                typed, record(kBobPeer), QList<HistoryMessage*>{bobMessage_}));
            break;
        case crv::base::Draft::EditType:
            history->setDraft(std::make_unique<crv::base::DraftEdit>(typed, bobMessage_));
            break;
        default:
            break;
    }
    context()->setPeerClickCallback(
        std::make_unique<ForwardMessagesCallback>(QList<HistoryMessage*>{annMessage_}, context()));
    context()->peerClicked(kChatPeer);

    auto* draft = dynamic_cast<crv::base::DraftForward*>(history->draft());
    QVERIFY(draft);
    // Ann's message alone: an earlier forward gives up its messages and keeps only its text.
    QCOMPARE(draft->messages(), QList<HistoryMessage*>{annMessage_});
    QCOMPARE(draft->text(), expected);
}

// The moc output is included after this line because the Q_OBJECT class is declared in a source
// file and not in a header.
QTEST_MAIN(TestCurrentPeer)
#include "tst_currentpeer.moc"
