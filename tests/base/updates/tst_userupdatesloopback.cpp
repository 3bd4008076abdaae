// User and transient updates pushed by the test server's update service
// through the real session, Context and streams, for what the handler tables
// cannot show: a deleted channel takes its queued notices with it, and a link
// preview that is still pending stays in the links manager's waiting list.

#define HANDLERRIG_OVER_WIRE

#include "base/context/webpagesmanager.h"
#include "base/history/desktopnotifier.h"
#include "base/history/history.h"
#include "base/model/rvchannel.h"
#include "base/model/rvmodel.h"
#include "base/model/webpagemedia.h"
#include "base/values/peerid.h"
#include "config/appsettings.h"
#include "tests/base/updates/handlerrig.h"
#include "tests/net/servicerig.h"
#include "tl/schema/opengraph/requests.h"
#include "tl/schema/opengraph/webpage.h"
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

// An unread message of the friend in the channel.
QSharedPointer<up::TL_userUpdateNewMessage> inChannel(qint32 messageId)
{
    auto message = QSharedPointer<tl::TL_message>::create(
        TLBool(true), TLBool(false), TLBool(false), TLBool(false), TLint(messageId),
        msgrig::senderOf(kFriend), handlerrig::peerOf(2, kChannel), TLint(1700000000 + messageId),
        msgrig::richText(QStringLiteral("c%1").arg(messageId)),
        QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
        QSharedPointer<tl::reactions::TL_messageReactions>::create());
    return QSharedPointer<up::TL_userUpdateNewMessage>::create(TLint(kOrganization), message,
                                                               TLlong(0), TLint(0));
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

private:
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

QTEST_MAIN(TestUserUpdatesLoopback)
#include "tst_userupdatesloopback.moc"
