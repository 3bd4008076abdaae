// The user updates of messages applied to a real Context's model and
// histories through the stream's dispatcher: new messages (the echo of a
// pending one, own messages from elsewhere, unread and read incoming ones,
// receipts and notifications), edits, deletion and hiding, reactions, read
// marks, history and conversation deletion, the empty update.

#include "base/history/desktopnotifier.h"
#include "base/history/draft.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/conferencecall.h"
#include "base/model/peerdata.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/updates/transientupdateshandler.h"
#include "base/updates/userupdateshandler.h"
#include "base/values/peerid.h"
#include "config/appsettings.h"
#include "config/globalconfig.h"
#include "mmedia/audioplaydevice.h"
#include "mmedia/player.h"
#include "tests/base/updates/streamrig.h"
#include "tests/support/pulserig.h"
#include "tl/schema/messages/drafts.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/updates/difference.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace streamrig;
using crv::base::CallParticipantId;
using crv::base::ConferenceCallType;
using crv::base::History;
using crv::base::HistoryBaseMessage;
using crv::base::HistoryMessage;
using crv::base::RVChat;
using crv::base::RVModel;
using crv::base::RVUser;
namespace up = tl::updates;

namespace {

// Builds TL updates with the helpers of this namespace, hands them to a Context's user updates
// handler through apply(), and then compares what they left in the history, the model, the
// notifier's queue, the player and the captured log. The storage root and the sound server are set
// up once; the Context, its users and the log capture are made anew by init() for each test and
// data row and taken down by cleanup(). Tests therefore share no messages, and exact counts of log
// lines or notices hold. Pending messages are put into the model directly, and their echo then
// arrives as an ordinary new message update carrying the same random id.
constexpr qint32 kSelf = 1;
// Ids derived from this one have roles too: kStranger + 1 (10) is never added to the model and
// reaches the "not found" branches, while kStranger + 2 (11) is added by the tests that need a
// known user without a history. Adding either in init() would break those tests.
constexpr qint32 kStranger = 9;

// The date follows from the id, so a higher id is also the later message: id 31 is dated
// 1700000031. For an incoming message `to` is the own user and the conversation is the sender's;
// for an outgoing one the conversation is that of `to`.
QSharedPointer<tl::TLMessage> textMessage(qint32 id, bool outgoing, bool unread, qint32 to,
                                          qint32 from, const QString& text = QStringLiteral("hi"))
{
    return QSharedPointer<tl::TL_message>::create(
        TLBool(unread), TLBool(outgoing), TLBool(false), TLBool(false), TLint(id),
        msgrig::senderOf(from), msgrig::userPeer(to), TLint(1700000000 + id),
        msgrig::richText(text), QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
        QSharedPointer<tl::reactions::TL_messageReactions>::create());
}

// A message between the own user and the friend at a given time.
QSharedPointer<tl::TLMessage> datedWithFriend(qint32 id, bool outgoing, qint64 date)
{
    // Unlike textMessage() the date is free of the id, which lets an echo land on another day than
    // its pending copy. An incoming message is unread and an outgoing one read. The date is
    // narrowed to 32 bits, enough for the 2023 times used here.
    return QSharedPointer<tl::TL_message>::create(
        TLBool(!outgoing), TLBool(outgoing), TLBool(false), TLBool(false), TLint(id),
        msgrig::senderOf(outgoing ? kSelf : kFriend), msgrig::userPeer(outgoing ? kFriend : kSelf),
        TLint(qint32(date)), msgrig::richText(QStringLiteral("hi")),
        QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
        QSharedPointer<tl::reactions::TL_messageReactions>::create());
}

// A message between the own user and the friend.
QSharedPointer<tl::TLMessage> withFriend(qint32 id, bool outgoing, bool unread = true)
{
    // Sender and receiver swap with the direction, so both kinds end up in the friend's history,
    // the one history_ points to.
    return outgoing ? textMessage(id, true, unread, kFriend, kSelf)
                    : textMessage(id, false, unread, kSelf, kFriend);
}

// A random id other than 0 makes the message an echo: it is looked up among the registered sent
// messages. The default 0 stands for a message that this Context did not send.
QSharedPointer<up::TL_userUpdateNewMessage> newMessageUpdate(
    const QSharedPointer<tl::TLMessage>& message, qint64 randomId = 0)
{
    return QSharedPointer<up::TL_userUpdateNewMessage>::create(TLint(kOrganization), message,
                                                               TLlong(quint64(randomId)), TLint(0));
}

// Keeps the order of the list, so a test can pass ids unsorted or include one that is not loaded.
tl::core::TLTypeBoxed<tl::core::TLvector<TLint>> idsOf(const QList<qint32>& ids)
{
    tl::core::TLTypeBoxed<tl::core::TLvector<TLint>> out;
    for (qint32 id : ids)
        out.append(TLint(id));
    return out;
}

}  // namespace

// Qt Test calls init() and cleanup() around each data row, not just around each function, so a row
// never sees messages, notices or log lines of the row before. A slot ending in _data supplies the
// rows of the slot with the same name.
class TestMessageUpdates : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void newMessage_data();
    void newMessage();
    void echoOfPendingMessage();
    void echoOnAnotherDay_data();
    void echoOnAnotherDay();
    void echoInAnotherConversation();
    void soundOnlyWhenLive();
    void editMessage();
    void deleteAndHide_data();
    void deleteAndHide();
    void reactions();
    void draftChanged();
    void readHistory_data();
    void readHistory();
    void deleteHistory();
    void deleteConversation();
    void deleteConversationEndsCallAndListEntry();
    void emptyUpdate();
    void contextDrivesBothStreams();

private:
    // The handler is called directly, with no server or queue between, so the state of the model
    // can be checked on the next line. What members are told goes through the event loop in some
    // cases, and those tests run processEvents() first. The handler is fetched on each call
    // because init() replaces the Context.
    template <class U>
    void apply(const QSharedPointer<U>& update)
    {
        context_->userUpdatesHandler()->applyUpdate(update);
    }
    // A pending copy of an own message to the friend, as the controller
    // files it before sending.
    HistoryMessage* pendingMessage(qint64 randomId);
    // Whether the new-message sound plays; stops it for the next check.
    bool soundPlayed();
    // Counts the notices of all conversations, not just the friend's. It relies on init()
    // suppressing the notifier, which keeps notices from leaving the queue.
    int notices() const { return int(crv::DesktopNotifier::instance()->queue().size()); }

    QTemporaryDir storage_;
    // The installed environment is this very object, not a copy: newMessage() changes `active`
    // after the installation and expects the Context to see it.
    rig::TestEnvironment environment_;
    std::unique_ptr<StreamContext> context_;
    // model_ and history_ are borrowed from the Context and fetched again by init(). They must not
    // be used after cleanup(), which empties the model and destroys the Context.
    RVModel* model_ = nullptr;
    History* history_ = nullptr;
    std::unique_ptr<LogLines> log_;
    rig::RecordingFacade facade_;
    // The notifier's sounds play through the player on a private server.
    testsupport::PulseRig sound_;
};

void TestMessageUpdates::initTestCase()
{
    QVERIFY(storage_.isValid());
    // Set before any Context exists, so that whatever is stored goes into the temporary directory,
    // which is removed together with the test object.
    crv::config::setStorageRootPath(storage_.path());
    // The private server and its speaker must be there before the media layer is initialized,
    // since the play device opens on them. A failure in this function makes Qt Test skip the test
    // functions, so none runs without a device.
    QVERIFY2(sound_.start(), qPrintable(sound_.error()));
    QVERIFY2(sound_.addSpeaker("speaker", "Test Speaker") >= 0, qPrintable(sound_.error()));
    QVERIFY(crv::mmedia::initialize());
    QVERIFY(crv::mmedia::AudioPlayDevice::instance()->isOpen());
}

void TestMessageUpdates::cleanupTestCase()
{
    crv::mmedia::Player::deleteInstance();
    crv::mmedia::uninitialize();
    crv::mmedia::AudioPlayDevice::deleteInstance();
}

// Asking has a side effect: the sound is stopped, so a second call answers false unless a new
// notice has started it again. This lets one test check two messages in turn, and lets init()
// silence what an earlier test left playing.
bool TestMessageUpdates::soundPlayed()
{
    crv::mmedia::AudioPlayDevice* device = crv::mmedia::AudioPlayDevice::instance();
    const bool playing = device->soundState(crv::DesktopNotifier::kNewMessageSound) == 1;
    device->stopSound(crv::DesktopNotifier::kNewMessageSound);
    return playing;
}

void TestMessageUpdates::init()
{
    context_ = std::make_unique<StreamContext>(kOrganization);
    // The active Context is set before the environment is installed and before initialize() runs.
    // This also replaces the pointer left from the previous row, whose Context is gone.
    environment_.active = context_.get();
    rig::installEnvironment(&environment_);
    context_->initialize();
    model_ = context_->model();
    model_->addUser(msgrig::selfRecord(kSelf, kOrganization), true);
    model_->addUser(msgrig::userRecord(kFriend, kOrganization, QStringLiteral("Friend")), true);
    model_->addUser(msgrig::userRecord(kStranger, kOrganization, QStringLiteral("Stranger")), true);
    // The last argument asks for the history to be made when there is none; with false the call is
    // a mere lookup that may give null, as draftChanged() shows.
    history_ = model_->history(::PeerId::User, kFriend, true);
    // Its newest messages are loaded: new ones are placed in it.
    history_->setBottomLoaded(1);
    // The stranger's history gets the same mark, because echoInAnotherConversation() expects a
    // message to appear there.
    model_->history(::PeerId::User, kStranger, true)->setBottomLoaded(1);
    crv::config::appSettings().setDesktopNotifications(true);
    crv::config::appSettings().setPlaySound(true);
    // The result is ignored; the call is made to stop a sound still playing from the row before,
    // which soundOnlyWhenLive() would otherwise take for its own.
    soundPlayed();
    crv::UiFacade::registerImplementation(&facade_);
    // Held back, every notice stays in the queue where it can be counted.
    crv::DesktopNotifier::instance()->clear();
    crv::DesktopNotifier::instance()->setSuppressed(true);
    // Capturing starts last, so lines written during the setup are not counted. emptyUpdate()
    // depends on it, as it expects exactly one line.
    log_ = std::make_unique<LogLines>();
}

void TestMessageUpdates::cleanup()
{
    // Capturing ends first, which keeps the lines of the teardown out of it.
    log_.reset();
    crv::DesktopNotifier::instance()->clear();
    crv::DesktopNotifier::instance()->setSuppressed(false);
    // The histories go while the Context is whole.
    context_->model()->clear();
    context_.reset();
    // The facade and the environment are members that were registered by address, so both are
    // withdrawn here rather than left registered after the test object is gone.
    crv::UiFacade::registerImplementation(nullptr);
    rig::installEnvironment(nullptr);
}

HistoryMessage* TestMessageUpdates::pendingMessage(qint64 randomId)
{
    // The copy has the negative id -3, which no message from the server in these tests has, and is
    // filed as read. Registering it under the random id is what lets the echo find it; the record
    // keeps a plain pointer to the item. Returns null if the model gives no item or one that is
    // not a HistoryMessage, so callers check it.
    HistoryBaseMessage* item = model_->addMessage(withFriend(-3, true, false), false);
    HistoryMessage* message = item ? item->toHistoryMessage() : nullptr;
    if (message)
        model_->registerSentMessage(crv::base::SentMessage{randomId, message, nullptr, 0, {}});
    return message;
}

// outgoing/unread: the update's message; inbox: the inbox mark set before
// (-1 none); current: the Context is the active one. Then the history's
// unread base and count, the receipt and the notices.
void TestMessageUpdates::newMessage_data()
{
    QTest::addColumn<bool>("outgoing");
    QTest::addColumn<bool>("unread");
    QTest::addColumn<int>("inbox");
    QTest::addColumn<bool>("current");
    QTest::addColumn<bool>("notify");
    QTest::addColumn<int>("unreadBase");
    QTest::addColumn<int>("unreadCount");
    QTest::addColumn<bool>("receipt");
    QTest::addColumn<int>("notices");

    // An own message moves the read base to its own id: 20 with nothing unread. It needs neither a
    // receipt nor a notice.
    QTest::newRow("own message from another device")
        << true << false << -1 << true << true << 20 << 0 << false << 0;
    // With no mark known (-1), an unread message sets the base just below itself: id 20 gives 19,
    // and the count becomes 1.
    QTest::newRow("incoming, unknown unread base")
        << false << true << -1 << true << true << 19 << 1 << true << 1;
    QTest::newRow("incoming, another Context active, notified")
        << false << true << -1 << false << true << 19 << 1 << true << 1;
    // Taken with its neighbours, this row fixes the rule for receipts: an unread message above the
    // mark is acknowledged if the Context is the active one or notifications are on. Here neither
    // holds, so there is no receipt, although the message still counts as unread.
    QTest::newRow("incoming, another Context active, not notified")
        << false << true << -1 << false << false << 19 << 1 << false << 0;
    QTest::newRow("incoming, current Context, not notified")
        << false << true << -1 << true << false << 19 << 1 << true << 0;
    // A message that comes already read leaves the unknown base at -1; it does not set one.
    QTest::newRow("incoming already read")
        << false << false << -1 << true << true << -1 << 0 << false << 0;
    // The mark decides, not the message's own flag: id 20 is not above mark 20, so the message
    // counts as read in spite of its unread flag and gives neither receipt nor notice.
    QTest::newRow("incoming at the inbox mark")
        << false << true << 20 << true << true << 20 << 0 << false << 0;
}

void TestMessageUpdates::newMessage()
{
    QFETCH(bool, outgoing);
    QFETCH(bool, unread);
    QFETCH(int, inbox);
    QFETCH(bool, current);
    QFETCH(bool, notify);
    QFETCH(int, unreadBase);
    QFETCH(int, unreadCount);
    QFETCH(bool, receipt);
    QFETCH(int, notices);

    // The mark has to be in place before the message arrives, because the update compares the id
    // with it on arrival.
    if (inbox != -1)
        history_->applyReadHistory(inbox, true);
    // A null active Context stands for another one being in front. The environment is already
    // installed, so changing the member is enough.
    environment_.active = current ? context_.get() : nullptr;
    crv::config::appSettings().setDesktopNotifications(notify);
    apply(newMessageUpdate(withFriend(20, outgoing, unread)));

    QCOMPARE(historyIds(history_), QList<qint32>{20});
    QCOMPARE(history_->localReadMark(), unreadBase);
    QCOMPARE(history_->unreadCount(), unreadCount);
    // Each row applies a single message, so the number of pending receipts can only be 0 or 1
    // here.
    QCOMPARE(context_->pendingMessageCount(), receipt ? 1 : 0);
    // The fetched column hides the method of the same name, hence the explicit `this`.
    QCOMPARE(this->notices(), notices);
}

// The echo completes the pending message in place: no second item, the
// record is gone, own messages give no notice.
void TestMessageUpdates::echoOfPendingMessage()
{
    HistoryMessage* pending = pendingMessage(777);
    QVERIFY(pending);
    QCOMPARE(historyIds(history_), QList<qint32>{-3});

    // The echo differs from the pending copy in id (31 instead of -3), date and unread flag. The
    // checks below expect the item to take over all three while staying the same object, so
    // pointers held to it remain valid.
    apply(newMessageUpdate(textMessage(31, true, true, kFriend, kSelf, QStringLiteral("hi")), 777));
    QCOMPARE(historyIds(history_), QList<qint32>{31});
    QCOMPARE(pending->id(), 31);
    QCOMPARE(pending->date(), 1700000031);
    QVERIFY(pending->isOutgoing());
    QVERIFY(pending->isUnread());
    // The model's index must follow the new id: 31 leads to the old object and -3 to nothing. An
    // entry left under -3 would give the same message two keys.
    QCOMPARE(model_->message(crv::base::MessageKey{history_->peerId(), 31}), pending);
    QVERIFY(!model_->message(crv::base::MessageKey{history_->peerId(), -3}));
    // With the record gone, the random id can no longer match, so the repeated echo below has to
    // be recognized by message id 31 instead.
    QVERIFY(!model_->sentMessage(777).message);
    QCOMPARE(history_->localReadMark(), 31);
    QCOMPARE(notices(), 0);
    QCOMPARE(context_->pendingMessageCount(), 0);

    // The same echo again (a difference repeating it) finds the message.
    apply(newMessageUpdate(textMessage(31, true, true, kFriend, kSelf, QStringLiteral("hi")), 777));
    QCOMPARE(historyIds(history_), QList<qint32>{31});
}

void TestMessageUpdates::echoOnAnotherDay_data()
{
    // Seconds from local midnight of the second day: the message before,
    // the pending copy, its echo and the message after.
    QTest::addColumn<QList<int>>("times");
    QTest::addColumn<QList<bool>>("headers");
    // Traced: 23:58:00, pending at 23:59:50, echo at 00:00:05, next at 00:01:00. The pending copy
    // shared the first message's day; its echo opens the second day and needs a header, while
    // message 32 falls on the same day and has none.
    QTest::newRow("sent before midnight, echoed after")
        << QList<int>{-120, -10, 5, 60} << QList<bool>{true, true, false};
    QTest::newRow("sent while offline, echoed next morning")
        << QList<int>{-3600, -1800, 8 * 3600, 8 * 3600 + 60} << QList<bool>{true, true, false};
    QTest::newRow("same day") << QList<int>{60, 120, 130, 200} << QList<bool>{true, false, false};
    // Its header stays, and reads the echo's day.
    QTest::newRow("header kept, day moved")
        << QList<int>{-2 * 86400, 10, 86400 + 10, 86400 + 60} << QList<bool>{true, true, false};
    // The server's clock behind: the echo falls back on the day before.
    QTest::newRow("sent after midnight, echoed before")
        << QList<int>{-120, 10, -5, 60} << QList<bool>{true, false, true};
}

// The echo's date decides the day of the message: a pending copy filed on
// one day whose echo falls on another starts that day (or stops starting
// it), and its header reads the echo's day.
void TestMessageUpdates::echoOnAnotherDay()
{
    QFETCH(QList<int>, times);
    QFETCH(QList<bool>, headers);
    // Midnight is taken in local time, and the expected header text below is formed in local time
    // too, so the rows mean the same in whatever time zone the test runs.
    const qint64 midnight = QDate(2023, 11, 15).startOfDay().toSecsSinceEpoch();
    apply(newMessageUpdate(datedWithFriend(30, false, midnight + times.at(0))));
    // pendingMessage() is not used because its date is fixed by the id -3; here the copy needs the
    // time of the row.
    HistoryBaseMessage* item =
        model_->addMessage(datedWithFriend(-3, true, midnight + times.at(1)), false);
    HistoryMessage* pending = item ? item->toHistoryMessage() : nullptr;
    QVERIFY(pending);
    model_->registerSentMessage(crv::base::SentMessage{779, pending, nullptr, 0, {}});
    apply(newMessageUpdate(datedWithFriend(31, true, midnight + times.at(2)), 779));
    // The later message comes after the echo, so its header is decided against the echo's final
    // date, not that of the pending copy.
    apply(newMessageUpdate(datedWithFriend(32, false, midnight + times.at(3))));
    QCOMPARE(historyIds(history_), (QList<qint32>{30, 31, 32}));
    const crv::base::HistoryItemComponent::Kind header =
        crv::base::HistoryItemComponent::DateHeader;
    QList<bool> shown;
    for (qint32 id : {30, 31, 32})
        shown.append(
            model_->message(crv::base::MessageKey{history_->peerId(), id})->hasComponent(header));
    QCOMPARE(shown, headers);
    for (qint32 id : {30, 31, 32}) {
        HistoryBaseMessage* message =
            model_->message(crv::base::MessageKey{history_->peerId(), id});
        // The cast relies on the DateHeader kind being held by a HistoryDateComponent. A message
        // without a header gives null and is passed over; that it should have none was already
        // compared above.
        const auto* component =
            static_cast<const crv::base::HistoryDateComponent*>(message->component(header));
        if (component)
            QCOMPARE(
                component->text(),
                QDateTime::fromSecsSinceEpoch(message->date()).toString(QStringLiteral("MMMM d")));
    }
}

// An echo whose conversation is not the pending message's is filed as a
// message of its own; the pending one keeps waiting.
void TestMessageUpdates::echoInAnotherConversation()
{
    HistoryMessage* pending = pendingMessage(778);
    QVERIFY(pending);
    // The random id matches the pending message to the friend, but this message goes to the
    // stranger. Completing the pending item with it would put id 32 into the wrong history, so the
    // mismatch is logged and the record for 778 kept.
    apply(newMessageUpdate(textMessage(32, true, true, kStranger, kSelf), 778));
    QCOMPARE(log_->count(QStringLiteral("<7> NewMessage: random id 778 of another conversation")),
             1);
    QCOMPARE(pending->id(), -3);
    QCOMPARE(model_->sentMessage(778).message, pending);
    QCOMPARE(historyIds(history_), QList<qint32>{-3});
    QCOMPARE(historyIds(model_->history(::PeerId::User, kStranger, false)), QList<qint32>{32});
}

// While the stream catches up, notices come without sound; the notifier
// counts one notice per unread incoming message.
void TestMessageUpdates::soundOnlyWhenLive()
{
    apply(newMessageUpdate(withFriend(40, false)));
    // This check also stops the sound, so the one after message 41 reports on that message alone.
    QVERIFY(soundPlayed());
    context_->userUpdatesHandler()->setUpdating(true);
    apply(newMessageUpdate(withFriend(41, false)));
    context_->userUpdatesHandler()->setUpdating(false);
    QVERIFY(!soundPlayed());
    QCOMPARE(notices(), 2);
    // A repeated message reuses its item and notifies again.
    apply(newMessageUpdate(withFriend(41, false)));
    QCOMPARE(historyIds(history_), (QList<qint32>{40, 41}));
    QCOMPARE(notices(), 3);
}

void TestMessageUpdates::editMessage()
{
    apply(newMessageUpdate(withFriend(50, false, false)));
    // The member records the calls the Context makes to it from here on, in order, with their
    // object and value.
    rig::RecordingMember member(context_.get());
    auto edit = QSharedPointer<up::TL_userUpdateEditMessage>::create(
        TLint(kOrganization), msgrig::userPeer(kFriend), TLint(50),
        msgrig::richText(QStringLiteral("changed")),
        QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0));
    apply(edit);
    HistoryBaseMessage* item = model_->message(crv::base::MessageKey{history_->peerId(), 50});
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("changed"));
    QVERIFY(item->isEdited());
    // The refresh of the peer is delivered through the event loop, so pending events must run
    // before the recorded calls are read.
    QCoreApplication::processEvents();
    bool reported = false;
    // The value is a set of bits, so the one of interest is tested with a mask; a call that
    // reports other changes along with it counts as well.
    for (const rig::Call& call : member.calls)
        reported |= call.name == QLatin1String("onPeerUpdated") && (call.value & 0x20000);
    QVERIFY(reported);

    auto missing = QSharedPointer<up::TL_userUpdateEditMessage>::create(
        TLint(kOrganization), msgrig::userPeer(kFriend), TLint(51),
        msgrig::richText(QStringLiteral("x")), QSharedPointer<tl::TL_messageMediaEmpty>::create(),
        TLint(0));
    apply(missing);
    QCOMPARE(log_->count(QStringLiteral("<7> EditMessage: message not found")), 1);
    // first() needs a list that is not empty. The count just compared ensures this, since a failed
    // QCOMPARE leaves the function.
    QVERIFY(log_->lines.filter(QStringLiteral("EditMessage"))
                .first()
                .contains(QStringLiteral("ERROR")));
}

void TestMessageUpdates::deleteAndHide_data()
{
    QTest::addColumn<bool>("hide");
    QTest::newRow("delete") << false;
    QTest::newRow("hide") << true;
}

// Loaded messages stay as deleted items; ids that are not loaded do nothing.
// The last one going, read and already redrawn once (edited), refreshes the
// chat's row all the same.
void TestMessageUpdates::deleteAndHide()
{
    QFETCH(bool, hide);
    for (qint32 id = 60; id <= 62; ++id)
        apply(newMessageUpdate(withFriend(id, false, false)));
    apply(QSharedPointer<up::TL_userUpdateEditMessage>::create(
        TLint(kOrganization), msgrig::userPeer(kFriend), TLint(62),
        msgrig::richText(QStringLiteral("changed")),
        QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0)));
    // Delivers the refresh caused by the edit before the recorder exists, so the report found at
    // the end must come from the deletion or hiding and not from the edit.
    QCoreApplication::processEvents();
    rig::RecordingMember member(context_.get());
    // The ids are out of order and include 99, which is not loaded. Message 61 is left out to show
    // that ids between the given ones are not touched.
    const auto ids = idsOf({62, 60, 99});
    if (hide) {
        apply(QSharedPointer<up::TL_userUpdateHideMessages>::create(
            TLint(kOrganization), msgrig::userPeer(kFriend), ids, TLint(0)));
    } else {
        apply(QSharedPointer<up::TL_userUpdateDeleteMessages>::create(
            TLint(kOrganization), msgrig::userPeer(kFriend), ids, TLint(0)));
    }
    QCOMPARE(historyIds(history_), (QList<qint32>{60, 61, 62}));
    auto deleted = [this](qint32 id) {
        return model_->message(crv::base::MessageKey{history_->peerId(), id})->isDeleted();
    };
    QVERIFY(deleted(60));
    QVERIFY(!deleted(61));
    QVERIFY(deleted(62));
    // An unknown id must not make a placeholder item in the model.
    QVERIFY(!model_->message(crv::base::MessageKey{history_->peerId(), 99}));
    QCoreApplication::processEvents();
    bool reported = false;
    for (const rig::Call& call : member.calls)
        reported |= call.name == QLatin1String("onPeerUpdated") &&
                    call.object == history_->peer() && (call.value & 0x20000);
    QVERIFY(reported);
}

void TestMessageUpdates::reactions()
{
    apply(newMessageUpdate(withFriend(70, false, false)));
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::reactions::TLReactionCounter>> counters;
    counters.append(QSharedPointer<tl::reactions::TL_reactionCounter>::create(
        QSharedPointer<tl::reactions::TL_reactionEmoji>::create(
            tl::core::TLstring(QStringLiteral("+1"))),
        TLint(2), QSharedPointer<tl::TL_realDateTime>::create(TLlong(0))));
    auto list = QSharedPointer<tl::reactions::TL_messageReactions>::create(counters);
    apply(QSharedPointer<up::TL_userUpdateMessageReactions>::create(
        TLint(kOrganization), msgrig::userPeer(kFriend), TLint(70), list, TLint(0)));
    auto* item = model_->message(crv::base::MessageKey{history_->peerId(), 70})->toHistoryMessage();
    // The size counts kinds of reaction, not people: one counter with a count of 2 gives 1.
    QCOMPARE(item->reactions().size(), 1);
    // A message that is not there: nothing, not even a line.
    const int lines = int(log_->lines.size());
    apply(QSharedPointer<up::TL_userUpdateMessageReactions>::create(
        TLint(kOrganization), msgrig::userPeer(kFriend), TLint(71), list, TLint(0)));
    QCOMPARE(int(log_->lines.size()), lines);
}

// The server's draft replaces the history's, making the history when there
// is none; its removal takes a local draft equal to it along.
void TestMessageUpdates::draftChanged()
{
    // Confirms the starting point: without it, the history found after the update would not prove
    // that the update made it.
    QVERIFY(!model_->history(::PeerId::User, kStranger + 2, false));
    model_->addUser(msgrig::userRecord(kStranger + 2, kOrganization, QStringLiteral("N")), true);
    auto draft = [](const QSharedPointer<tl::messages::TLMessageDraft>& body) {
        return QSharedPointer<up::TL_userUpdateDraftChanged>::create(
            TLint(kOrganization), msgrig::userPeer(kStranger + 2), body, TLint(0));
    };
    apply(draft(QSharedPointer<tl::messages::TL_messageDraft>::create(
        msgrig::richText(QStringLiteral("later")), TLint(1700000000))));
    History* history = model_->history(::PeerId::User, kStranger + 2, false);
    QVERIFY(history);
    QVERIFY(history->isLoaded());
    QVERIFY(history->serverDraft());
    QCOMPARE(history->serverDraft()->text(), QStringLiteral("later"));

    // Fills the local draft from the server's, which makes the two equal. That equality is the
    // condition for the empty draft below to remove both.
    history->restoreDraft();
    QVERIFY(history->draft());
    apply(draft(QSharedPointer<tl::messages::TL_messageDraftEmpty>::create()));
    QVERIFY(!history->serverDraft());
    QVERIFY(!history->draft());
}

// delta: the update's unreadDelta (0: the other side read ours).
void TestMessageUpdates::readHistory_data()
{
    QTest::addColumn<int>("readUntil");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("inboxMark");
    QTest::addColumn<int>("outboxMark");
    QTest::addColumn<int>("notices");

    // Reading up to 81 withdraws the notice of message 81 and leaves that of 82, hence 1. The
    // outbox mark stays at its unset value -1.
    QTest::newRow("own inbox") << 81 << 1 << 81 << -1 << 1;
    // The other side's reading says nothing about incoming messages, so both notices stay and only
    // the outbox mark moves.
    QTest::newRow("outbox") << 81 << 0 << -1 << 81 << 2;
    // The mark never goes back: it stands at 80 when the update brings 79, so it stays at 80.
    // Messages 81 and 82 lie above it and keep their notices.
    QTest::newRow("inbox below the mark changes nothing") << 79 << 1 << 80 << -1 << 2;
}

void TestMessageUpdates::readHistory()
{
    QFETCH(int, readUntil);
    QFETCH(int, delta);
    QFETCH(int, inboxMark);
    QFETCH(int, outboxMark);
    QFETCH(int, notices);

    apply(newMessageUpdate(withFriend(81, false)));
    apply(newMessageUpdate(withFriend(82, false)));
    QCOMPARE(this->notices(), 2);
    // The extra step is chosen by the word "below" in the row's name, so renaming that row would
    // drop the step and change what it tests. The mark 80 must be set before the update with 79
    // arrives.
    if (QByteArray(QTest::currentDataTag()).contains("below"))
        history_->applyReadHistory(80, true);
    apply(QSharedPointer<up::TL_userUpdateReadHistory>::create(
        TLint(kOrganization), msgrig::userPeer(kFriend), TLint(readUntil), TLint(delta), TLint(0)));
    QCOMPARE(history_->readMark(History::ServerInbox), inboxMark);
    QCOMPARE(history_->readMark(History::ReadByPeer), outboxMark);
    QCOMPARE(this->notices(), notices);

    apply(QSharedPointer<up::TL_userUpdateReadHistory>::create(
        TLint(kOrganization), msgrig::userPeer(kStranger + 1), TLint(1), TLint(1), TLint(0)));
    // Each row has its own log capture, so the count is 1 although this part runs in every row.
    QCOMPARE(log_->count(QStringLiteral("<7> ReadHistory: history not found")), 1);
}

void TestMessageUpdates::deleteHistory()
{
    for (qint32 id = 90; id <= 92; ++id)
        apply(newMessageUpdate(withFriend(id, false)));
    QCOMPARE(notices(), 3);
    // The bound is inclusive: with 92 the notices of 90, 91 and 92 go, and the history remembers
    // 92 as the highest deleted id.
    apply(QSharedPointer<up::TL_userUpdateDeleteHistory>::create(
        TLint(kOrganization), msgrig::userPeer(kFriend), TLint(92), TLint(0), TLint(0)));
    QCOMPARE(history_->deletedUpToId(), 92);
    QCOMPARE(notices(), 0);
    apply(QSharedPointer<up::TL_userUpdateDeleteHistory>::create(
        TLint(kOrganization), msgrig::userPeer(kStranger + 1), TLint(1), TLint(0), TLint(0)));
    QCOMPARE(log_->count(QStringLiteral("<7> DeleteHistory: history not found")), 1);
}

// The open conversation is closed before its history is emptied; the peer
// stays.
void TestMessageUpdates::deleteConversation()
{
    apply(newMessageUpdate(withFriend(95, false)));
    // The conversation is opened before the recorder is attached, so the first peer change
    // recorded is the closing caused by the update.
    context_->setCurrentPeer(history_->peerId(), false);
    rig::RecordingMember member(context_.get(), QString(), nullptr, true);
    apply(QSharedPointer<up::TL_userUpdateDeleteConversation>::create(
        TLint(kOrganization), msgrig::userPeer(kFriend), TLint(0), TLint(0), TLint(0)));
    QVERIFY(context_->currentPeer().isEmpty());
    QVERIFY(historyIds(history_).isEmpty());
    QVERIFY(model_->findPeer(::PeerId::User, kFriend));
    QCOMPARE(notices(), 0);
    const QStringList names = member.names();
    const int peerChange = int(names.indexOf(QStringLiteral("onCurrentPeerChanged")));
    const int cleared = int(names.indexOf(QStringLiteral("onHistoryCleared")));
    QVERIFY(peerChange >= 0);
    // indexOf() gives -1 for a call that is missing. As peerChange is at least 0, this one
    // comparison proves both that the history was cleared and that it came after the peer change.
    QVERIFY(cleared > peerChange);

    apply(QSharedPointer<up::TL_userUpdateDeleteConversation>::create(
        TLint(kOrganization), msgrig::userPeer(kStranger + 1), TLint(0), TLint(0), TLint(0)));
    QCOMPARE(log_->count(QStringLiteral("<7> DeleteConversation: peer not found")), 1);
    // Once the user is known but has no history, the same update gets past the peer lookup and
    // ends at the next check, with a message of its own in the log.
    model_->addUser(msgrig::userRecord(kStranger + 2, kOrganization, QStringLiteral("N")), true);
    apply(QSharedPointer<up::TL_userUpdateDeleteConversation>::create(
        TLint(kOrganization), msgrig::userPeer(kStranger + 2), TLint(0), TLint(0), TLint(0)));
    QCOMPARE(log_->count(QStringLiteral("<7> DeleteConversation: history didn't attached")), 1);
}

// A chat loses its running call; a user leaves the conversation list.
void TestMessageUpdates::deleteConversationEndsCallAndListEntry()
{
    // The call is known in two places, in the model under the chat's id and on the chat itself.
    // Both are checked after the update, since an entry left in either would show a call that has
    // ended.
    RVChat* chat = model_->findOrCreateChat(61);
    const ::PeerId chatId{::PeerId::Chat, 61};
    model_->addConferenceCall(chatId, 900, CallParticipantId(0, kSelf),
                              ConferenceCallType(ConferenceCallType::Democracy, true, true));
    QVERIFY(chat->hasConferenceCall());
    apply(QSharedPointer<up::TL_userUpdateDeleteConversation>::create(
        TLint(kOrganization), QSharedPointer<tl::TL_peerChat>::create(TLint(61)), TLint(0),
        TLint(0), TLint(0)));
    QVERIFY(!model_->conferenceCall(chatId));
    QVERIFY(!chat->hasConferenceCall());

    RVUser* user = model_->user(kFriend);
    QVERIFY(user);
    user->setInConversationList(true);
    apply(QSharedPointer<up::TL_userUpdateDeleteConversation>::create(
        TLint(kOrganization), msgrig::userPeer(kFriend), TLint(0), TLint(0), TLint(0)));
    QVERIFY(!user->isReportSpamBarHidden());
}

void TestMessageUpdates::emptyUpdate()
{
    apply(QSharedPointer<up::TL_userUpdateEmpty>::create(TLint(kOrganization), TLint(0)));
    QCOMPARE(log_->lines.size(), 1);
    QVERIFY(log_->lines.first().contains(QStringLiteral("ERROR")));
    QVERIFY(log_->lines.first().contains(QStringLiteral("<7> empty update")));
}

// The Context makes both streams, keeps them through reset and drives the
// user stream first; a restart does not start a paused stream.
void TestMessageUpdates::contextDrivesBothStreams()
{
    crv::base::UserUpdatesHandler* user = context_->userUpdatesHandler();
    crv::base::TransientUpdatesHandler* transient = context_->transientUpdatesHandler();
    QVERIFY(user && transient);
    QCOMPARE(user->context(), context_.get());
    QCOMPARE(transient->context(), context_.get());
    // Initializing the Context does not start the streams; both wait for startUpdates().
    QVERIFY(user->isPaused() && transient->isPaused());

    context_->startUpdates();
    QVERIFY(!user->isPaused() && !transient->isPaused());
    context_->pauseUpdates();
    QVERIFY(user->isPaused() && transient->isPaused());
    context_->restartUpdates();
    QVERIFY(user->isPaused() && transient->isPaused());

    // The streams have to be started again, as the restart above left them paused. The state is
    // then handed in directly as if it had come from the server: its first value becomes the local
    // sequence number, 40, and the Context counts as updating.
    context_->startUpdates();
    user->onUpdatesState(QSharedPointer<up::TL_userState>::create(40, 3, 2, 1, 4, 0, 0));
    QCOMPARE(user->localSeq(), 40);
    QVERIFY(context_->isUpdating());
    // Dialogs, chats and anonymous chats, which have no list of their own.
    QCOMPARE(model_->unreadCount(0), 6);
    context_->reset();
    QVERIFY(user->isPaused() && transient->isPaused());
    // After a reset the sequence number is back at -1, the value for none known, so the old
    // position of 40 is not carried over. The handlers themselves stay, and pointers to them
    // remain valid.
    QCOMPARE(user->localSeq(), -1);
    QCOMPARE(model_->unreadCount(0), 0);
    QCOMPARE(context_->userUpdatesHandler(), user);
    QCOMPARE(context_->transientUpdatesHandler(), transient);
    // Reset leaves the updating state to the end of the next run.
    QVERIFY(context_->isUpdating());
}

// Runs without a GUI but with a QCoreApplication, which the tests need for processEvents(). The
// moc file is included below because the Q_OBJECT class is defined in this source file rather than
// in a header.
QTEST_GUILESS_MAIN(TestMessageUpdates)
#include "tst_messageupdates.moc"
