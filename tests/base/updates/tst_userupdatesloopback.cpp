// User and transient updates pushed by the test server's update service
// through the real session, Context and streams, for what the handler tables
// cannot show: a deleted channel takes its queued notices with it, a link
// preview that is still pending stays in the links manager's waiting list,
// and the unread totals follow chats the model does not know yet.

#define HANDLERRIG_OVER_WIRE

#include "base/context/webpagesmanager.h"
#include "base/history/desktopnotifier.h"
#include "base/history/historiesmanager.h"
#include "base/history/history.h"
#include "base/model/peerdata.h"
#include "base/model/rvchannel.h"
#include "base/model/rvmodel.h"
#include "base/model/webpagemedia.h"
#include "base/values/peerid.h"
#include "config/appsettings.h"
#include "tests/base/updates/handlerrig.h"
#include "tests/net/servicerig.h"
#include "tests/server/updateservice.h"
#include "tl/schema/opengraph/requests.h"
#include "tl/schema/opengraph/webpage.h"
#include "tl/schema/updates/difference.h"
#include "tl/schema/updates/transientupdates.h"
#include "tl/schema/updates/userupdates.h"

#include <QTest>

using namespace streamrig;
using crv::DesktopNotifier;
using crv::base::RVWebpageMedia;
using tl::core::TLstring;
namespace up = tl::updates;

namespace {

constexpr qint32 kChannel = 44;
constexpr quint64 kPage = 500;
const QString kUrl = QStringLiteral("https://example.test/a");

// A group the Context's model has not heard of, and one it knows.
constexpr qint32 kUnknownChat = 77;
constexpr qint32 kKnownChat = 78;

// An unread message of the friend in a conversation of that peer type.
QSharedPointer<up::TL_userUpdateNewMessage> unreadIn(int peerType, qint32 peerId, qint32 messageId)
{
    auto message = QSharedPointer<tl::TL_message>::create(
        TLBool(true), TLBool(false), TLBool(false), TLBool(false), TLint(messageId),
        msgrig::senderOf(kFriend), handlerrig::peerOf(peerType, peerId),
        TLint(1700000000 + messageId), msgrig::richText(QStringLiteral("c%1").arg(messageId)),
        QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
        QSharedPointer<tl::reactions::TL_messageReactions>::create());
    return QSharedPointer<up::TL_userUpdateNewMessage>::create(TLint(kOrganization), message,
                                                               TLlong(0), TLint(0));
}

QSharedPointer<up::TL_userUpdateNewMessage> inChannel(qint32 messageId)
{
    return unreadIn(2, kChannel, messageId);
}

testserver::UserCounters chatsAndDialogs(qint32 chats, qint32 dialogs)
{
    testserver::UserCounters counters;
    counters.chats = chats;
    counters.dialogs = dialogs;
    return counters;
}

QSharedPointer<up::TL_transientUpdateWebPage> pageUpdate(bool pending)
{
    auto update = QSharedPointer<up::TL_transientUpdateWebPage>::create();
    if (pending)
        update->webPage =
            QSharedPointer<tl::opengraph::TL_webPagePending>::create(TLlong(kPage), TLstring(kUrl));
    else
        update->webPage = QSharedPointer<tl::opengraph::TL_webPage>::create(
            TLlong(kPage), TLstring(QStringLiteral("Title")),
            QSharedPointer<tl::TL_photoEmpty>::create(), TLstring(kUrl),
            TLstring(QStringLiteral("About")));
    return update;
}

// Writes "updated <id> <state>" for every page it is told of.
class PageWatcher : public crv::base::WebpagesSubscriber {
public:
    void onWebpageLoaded(const QString& url, RVWebpageMedia*) override
    {
        heard.append(QStringLiteral("loaded ") + url);
    }
    void onWebpageFailed(const QString& url) override
    {
        heard.append(QStringLiteral("failed ") + url);
    }
    void onWebpageUpdated(RVWebpageMedia* page) override
    {
        heard.append(QStringLiteral("updated %1 %2").arg(page->id()).arg(int(page->state())));
    }
    QStringList heard;
};

}  // namespace

class TestUserUpdatesLoopback : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(rig_.prepareStorage()); }
    void init();
    void cleanup();

    void channelDeletedTakesItsNotices();
    void pendingPageKeepsWaiting();
    void unknownChatReachesTheTotals();
    void totalsWaitForTheirSeq();
    void totalsAskedAgainAfterARead();
    void readOfUnlistedChatAsksForTotals_data();
    void readOfUnlistedChatAsksForTotals();
    void anonymousChatsCountWithTheirList();

private:
    qsizetype stateRequests()
    {
        return rig_.updates().requests(up::TLPGetUserState::kTypeId).size();
    }

    QList<qint32> queuedMessageIds() const
    {
        QList<qint32> ids;
        for (const crv::DesktopNotification& notice : DesktopNotifier::instance()->queue())
            ids.append(notice.messageId);
        return ids;
    }

    handlerrig::HandlerRig rig_;
};

void TestUserUpdatesLoopback::init()
{
    rig_.start();
    QVERIFY(rig_.context);
    rig_.model->addUser(msgrig::userRecord(kFriend, kOrganization, QStringLiteral("Friend")), true);
    rig_.model->history(PeerId::User, kFriend, true)->setBottomLoaded(1);
    crv::base::RVChannel* channel = rig_.model->findOrCreateChannel(kChannel);
    channel->setVersion(5);
    channel->setRole(1);
    rig_.model->history(PeerId::Channel, kChannel, true)->setBottomLoaded(1);
    crv::config::appSettings().setDesktopNotifications(true);
    // Held back, every notice stays in the queue where it can be read.
    DesktopNotifier::instance()->clear();
    DesktopNotifier::instance()->setSuppressed(true);
    rig_.listen();
}

void TestUserUpdatesLoopback::cleanup()
{
    DesktopNotifier::instance()->clear();
    DesktopNotifier::instance()->setSuppressed(false);
    rig_.stop();
}

// Notices of the channel and of the friend wait; the channel's deletion
// withdraws the channel's, whatever their message id, and leaves the
// friend's.
void TestUserUpdatesLoopback::channelDeletedTakesItsNotices()
{
    rig_.applyUser(inChannel(20));
    rig_.applyUser(incoming(21));
    rig_.applyUser(inChannel(900));
    QCOMPARE(queuedMessageIds(), (QList<qint32>{20, 21, 900}));

    auto deleted = QSharedPointer<up::TL_userUpdateChannelDeleted>::create();
    deleted->channelId = TLint(kChannel);
    rig_.applyUser(deleted);
    QCOMPARE(queuedMessageIds(), QList<qint32>{21});
    const crv::DesktopNotification& left = DesktopNotifier::instance()->queue().constFirst();
    QCOMPARE(left.messagePeer, (PeerId{PeerId::User, kFriend}));
    QCOMPARE(rig_.model->channel(kChannel)->toConversationPeer()->role(), 0);
    QCOMPARE(rig_.delivered(rig_.model->channel(kChannel)) & 0x1000, 0x1000);
}

// Asked for by address, the page comes back pending and waits to be asked
// for again; a pushed pending page keeps it waiting, a pushed full page ends
// the wait. The subscriber hears both pushes.
void TestUserUpdatesLoopback::pendingPageKeepsWaiting()
{
    rig_.server().setRule(
        tl::opengraph::TLPGetWebPageByUrl::kTypeId,
        testserver::RequestRule(testserver::Reply::Answer,
                                nettest::serializedBytes(tl::opengraph::TL_webPagePending(
                                    TLlong(kPage), TLstring(kUrl)))));
    crv::base::WebpagesManager* manager = rig_.context->webpagesManager();
    PageWatcher watcher;
    manager->subscribe(&watcher);
    manager->get(kUrl);
    QTRY_VERIFY_WITH_TIMEOUT(manager->isDelayed(kPage), handlerrig::kWireWait);
    QCOMPARE(watcher.heard, QStringList{QStringLiteral("loaded ") + kUrl});
    watcher.heard.clear();

    rig_.applyTransient(pageUpdate(true));
    QVERIFY(manager->isDelayed(kPage));
    QCOMPARE(rig_.model->webpage(kPage)->state(), RVWebpageMedia::Pending);

    rig_.applyTransient(pageUpdate(false));
    QVERIFY(!manager->isDelayed(kPage));
    QCOMPARE(rig_.model->webpage(kPage)->state(), RVWebpageMedia::Loaded);
    QCOMPARE(watcher.heard,
             (QStringList{QStringLiteral("updated 500 %1").arg(int(RVWebpageMedia::Pending)),
                          QStringLiteral("updated 500 %1").arg(int(RVWebpageMedia::Loaded))}));
    manager->unsubscribe(&watcher);
}

// A message of a group the model does not know is dropped; the totals come
// from the server once more, and the seq stays where the stream stands.
void TestUserUpdatesLoopback::unknownChatReachesTheTotals()
{
    crv::base::UserUpdatesHandler* stream = rig_.context->userUpdatesHandler();
    QCOMPARE(rig_.model->unreadCount(0), 0);
    rig_.updates().setUserCounters(kOrganization, chatsAndDialogs(3, 0));
    rig_.applyUser(unreadIn(1, kUnknownChat, 5));
    QVERIFY(!rig_.model->history(PeerId::Chat, kUnknownChat, false));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.model->unreadCount(0), 3, handlerrig::kWireWait);
    QCOMPARE(stream->localSeq(), 11);
    QTRY_VERIFY_WITH_TIMEOUT(!stream->isRefreshingUnreadCounts(), handlerrig::kWireWait);
    QCOMPARE(stateRequests(), 2);

    // A known chat's message counts by itself: no question.
    rig_.applyUser(incoming(21));
    QCOMPARE(rig_.model->unreadCount(0), 4);
    QCOMPARE(stateRequests(), 2);
}

// The answer names seq 12 while the stream stands at 11: the totals wait for
// update 12, which they already hold, and are not asked for again.
void TestUserUpdatesLoopback::totalsWaitForTheirSeq()
{
    crv::base::UserUpdatesHandler* stream = rig_.context->userUpdatesHandler();
    // Both logged before the Context hears of either: the friend's message,
    // counted by the server, is pushed well after the answer.
    rig_.updates().setUserCounters(kOrganization, chatsAndDialogs(1, 1));
    QCOMPARE(rig_.updates().appendUser(kOrganization, unreadIn(1, kUnknownChat, 5)), 11);
    testserver::PushPolicy late;
    late.delayMs = 900;
    QCOMPARE(rig_.updates().appendUser(kOrganization, incoming(21), late), 12);
    QTRY_COMPARE_WITH_TIMEOUT(stateRequests(), 2, handlerrig::kWireWait);
    QTRY_VERIFY_WITH_TIMEOUT(stream->localSeq() == 12, handlerrig::kWireWait);
    QTRY_VERIFY_WITH_TIMEOUT(!stream->isRefreshingUnreadCounts(), handlerrig::kWireWait);
    QCOMPARE(rig_.model->unreadCount(0), 2);
    QCOMPARE(stateRequests(), 2);
}

// A read made while the question is out may be missing from the answer: it
// is asked again once the read has gone, and that answer is taken.
void TestUserUpdatesLoopback::totalsAskedAgainAfterARead()
{
    crv::base::UserUpdatesHandler* stream = rig_.context->userUpdatesHandler();
    rig_.applyUser(incoming(21));
    QCOMPARE(rig_.model->unreadCount(0), 1);
    testserver::RequestFault late;
    late.delayMs = 300;
    rig_.updates().setFault(up::TLPGetUserState::kTypeId, late);
    rig_.updates().setUserCounters(kOrganization, chatsAndDialogs(2, 1));
    rig_.applyUser(unreadIn(1, kUnknownChat, 5));
    QTRY_COMPARE_WITH_TIMEOUT(stateRequests(), 2, handlerrig::kWireWait);

    crv::base::History* friendHistory = rig_.model->history(PeerId::User, kFriend, false);
    rig_.context->historiesManager()->markRead(friendHistory, 21);
    QCOMPARE(rig_.model->unreadCount(0), 0);
    // What the server counts once it has the read.
    rig_.updates().setUserCounters(kOrganization, chatsAndDialogs(2, 0));
    QTRY_VERIFY_WITH_TIMEOUT(!stream->isRefreshingUnreadCounts(), 3 * handlerrig::kWireWait);
    QCOMPARE(stateRequests(), 3);
    QCOMPARE(rig_.model->unreadCount(0), 2);
    QCOMPARE(stream->localSeq(), 12);
}

void TestUserUpdatesLoopback::readOfUnlistedChatAsksForTotals_data()
{
    QTest::addColumn<qint32>("chat");
    QTest::addColumn<bool>("inbox");
    QTest::addColumn<int>("expected");
    QTest::addColumn<qsizetype>("questions");
    QTest::newRow("unknown chat") << kUnknownChat << true << 3 << qsizetype(2);
    // A known group whose history a message made, with no list row yet.
    QTest::newRow("history not listed") << kKnownChat << true << 3 << qsizetype(2);
    QTest::newRow("outbox read") << kKnownChat << false << 1 << qsizetype(1);
}

// Another device read a chat whose unread count the totals held without
// the model knowing it: the totals come from the server.
void TestUserUpdatesLoopback::readOfUnlistedChatAsksForTotals()
{
    QFETCH(qint32, chat);
    QFETCH(bool, inbox);
    QFETCH(int, expected);
    QFETCH(qsizetype, questions);
    crv::base::UserUpdatesHandler* stream = rig_.context->userUpdatesHandler();
    rig_.model->findOrCreateChat(kKnownChat);
    rig_.applyUser(unreadIn(1, kKnownChat, 21));
    QCOMPARE(rig_.model->unreadCount(0), 1);
    QVERIFY(rig_.model->history(PeerId::Chat, kKnownChat, false)->isUnreadGuessed());
    rig_.updates().setUserCounters(kOrganization, chatsAndDialogs(1, 2));
    auto read = QSharedPointer<up::TL_userUpdateReadHistory>::create();
    read->peer = handlerrig::peerOf(1, chat);
    read->readUntil = TLint(21);
    read->unreadDelta = TLint(inbox ? -1 : 0);
    rig_.applyUser(read);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.model->unreadCount(0), expected, handlerrig::kWireWait);
    QTRY_VERIFY_WITH_TIMEOUT(!stream->isRefreshingUnreadCounts(), handlerrig::kWireWait);
    QCOMPARE(stateRequests(), questions);
    QCOMPARE(rig_.model->unreadCount(0), expected);
}

// Without a list of their own, anonymous chats are listed, and counted,
// with the ordinary chats: reading one takes its count off that total.
void TestUserUpdatesLoopback::anonymousChatsCountWithTheirList()
{
    QCOMPARE(crv::base::RVPeerData::anonymousChatsListIndex(),
             qint32(crv::base::OrdinaryConversations));
    testserver::UserCounters counters = chatsAndDialogs(1, 1);
    counters.anonymousChats = 2;
    counters.channels = 4;
    rig_.updates().setUserCounters(kOrganization, counters);
    rig_.applyUser(unreadIn(1, kUnknownChat, 5));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.model->unreadCount(0), 4, handlerrig::kWireWait);
    QCOMPARE(rig_.model->unreadCount(2), 0);
    QCOMPARE(rig_.model->unreadCount(1), 4);
}

QTEST_MAIN(TestUserUpdatesLoopback)
#include "tst_userupdatesloopback.moc"
