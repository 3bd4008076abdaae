// The desktop notifier on a real context and model with a recording
// interface and the real player on a private sound server: the decision
// rule, the queue, sound, suppression, plain and
// immediate notices, withdrawals, answers and the popup's life; the centre
// sweep with and without a notification service on a private session bus;
// and the application's clean-up deleting the notifier.

#include "app/core/appservices.h"
#include "app/core/clock.h"
#include "app/platform/system.h"
#include "app/rvapp.h"
#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/history/desktopnotifier.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "config/appsettings.h"
#include "config/globalconfig.h"
#include "mmedia/audioplaydevice.h"
#include "mmedia/player.h"
#include "tests/base/contextrig.h"
#include "tests/base/history/messagerig.h"
#include "tests/support/pulserig.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/notify.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace crv;
using crv::base::HistoryBaseMessage;
using crv::base::NotificationsState;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;

namespace {

// The organisation of context_. otherContext_ is built with 8, and both hold the same user ids, so
// in the tests a record's organisation is what tells the two contexts apart.
constexpr qint32 kOrganization = 7;
constexpr qint32 kSelf = 1;
constexpr qint32 kFriend = 2;
constexpr qint32 kOther = 3;
const QString kService = QStringLiteral("org.freedesktop.Notifications");

// The private session bus of this test, started before the application.
QString busAddress;

// Builds a message from `peer`, by default addressed to the own user, so that it belongs to the
// direct chat with the sender. The text carries the id: id 10 reads "message 10", which is how the
// tests recognise a record once it reaches the popup. The date grows with the id, so a higher id
// is also the later message.
QSharedPointer<tl::TLMessage> message(qint32 peer, qint32 id,
                                      QSharedPointer<tl::TLPeer> to = msgrig::userPeer(kSelf))
{
    return msgrig::decoded<tl::TLMessage>(
        tl::TL_message(TLBool(true), TLBool(false), TLBool(false), TLBool(false), TLint(id),
                       msgrig::senderOf(peer), to, TLint(1700000000 + id),
                       msgrig::richText(QStringLiteral("message %1").arg(id)),
                       QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
                       QSharedPointer<tl::reactions::TL_messageReactions>::create()));
}

// `until` is an absolute server time in seconds, not a duration. A time that has passed means the
// mute has run out, which the "past" rows of the decision tests rely on.
NotificationsState mutedUntil(qint32 until)
{
    return NotificationsState(
        QSharedPointer<tl::TL_notifySettingStateMuted>::create(TLint(until), TLBool(true)));
}

// The address of a message to a conversation of `type`.
QSharedPointer<tl::TLPeer> conversationPeer(qint8 type, qint32 id)
{
    // Chats and channels are matched by name; every other type falls through to an anonymous chat,
    // whose id is 64 bits wide. A further conversation type in the data rows needs its own branch
    // here, or its messages would go to an anonymous chat.
    if (type == PeerId::Chat)
        return QSharedPointer<tl::TL_peerChat>::create(TLint(id));
    if (type == PeerId::Channel)
        return QSharedPointer<tl::TL_peerChannel>::create(TLint(id));
    return QSharedPointer<tl::TL_peerAnonymousChat>::create(TLlong(quint64(id)));
}

// The interface: records popups and tray animations.
class Facade : public rig::RecordingFacade {
public:
    bool isHistoryViewActive() override { return historyView; }
    void animateTrayBadge() override { ++trayAnimations; }
    // The popup has no parent, so nothing deletes it on its own account: the tests hold it in a
    // QPointer and read from that whether the notifier has let it go. popupsMade tells a reused
    // popup from a new one.
    QObject* createNotificationPopup(DesktopNotifier* notifier) override
    {
        owner = notifier;
        ++popupsMade;
        return new QObject();
    }
    // Called when a record reaches the screen, so texts and titles are the display history in
    // order. A record that was queued and then dropped leaves no trace here, which is how the
    // tests prove that it never showed.
    void setNotification(QObject* popup, const DesktopNotification& record) override
    {
        shownOn.append(popup);
        texts.append(record.text);
        titles.append(record.title);
    }

    // The facade is registered once for the whole run and shared by all tests, so each test has to
    // start from empty lists. mainWindow is cleared as well, because the window a test pointed it
    // to does not outlive that test.
    void reset()
    {
        shown.clear();
        mainWindow = nullptr;
        historyView = false;
        trayAnimations = popupsMade = 0;
        owner = nullptr;
        shownOn.clear();
        texts.clear();
        titles.clear();
    }

    bool historyView = false;
    int trayAnimations = 0;
    int popupsMade = 0;
    DesktopNotifier* owner = nullptr;
    QList<QObject*> shownOn;
    QStringList texts;
    QStringList titles;
};

// org.freedesktop.Notifications as far as the sweep uses it.
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Ids in the order the close calls came in over the bus, with repeats kept, so that closing
    // the same notification twice would show.
    QList<uint> closed;

public slots:
    // Exported over D-Bus by its slot name, so the name and the unsigned argument must stay as the
    // notification interface defines them; a renamed slot would no longer receive the calls.
    void CloseNotification(uint id) { closed.append(id); }
};

// Completes pending deleteLater() calls. Outside a running event loop processEvents() alone does
// not deliver deferred deletes, so they are sent explicitly first. Without this a QPointer to a
// released popup would still be set when a test checks it.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

}  // namespace

// Every test runs between init() and cleanup(), which build and tear down two contexts and the
// notifier singleton, while the application, the facade and the sound set-up last for the whole
// run. The tests drive the notifier directly: they raise records, play the user's part through
// onPopupResult(), and read the outcome from the facade, the queue and the bus service.
class TestDesktopNotifier : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void decision_data();
    void decision();
    void accountMutes_data();
    void accountMutes();
    void keepsNewestFifteen();
    void soundWhenRaised();
    void suppression();
    void plainNotice();
    void immediateNotice();
    void switchedOffWhileQueued();
    void changedWhileQueued_data();
    void changedWhileQueued();
    void lockedHidesMessages();
    void lockClosesShownMessage();
    void withdrawals_data();
    void withdrawals();
    void keyWithdrawal();
    void keyWithdrawalAfterQueueEmptied();
    void answerRouting();
    void popupReleasedWhenQueueEmpty();
    void sweepWithoutService();
    void sweepWithService();
    void sweepWithServiceNothingDelivered();
    void historyClearedAndCurrentPeer();
    void contextResetThenDestroyed();
    void contextResetDropsItsPeers();
    // Stays the last test: slots run in the order of declaration, and this one cleans up the
    // application that the others need.
    void cleanupDeletesNotifier();

private:
    // Adds a message to context_ without raising a notification for it. The tests pass the result
    // to the notifier themselves, and their queue counts depend on that.
    HistoryBaseMessage* incoming(qint32 peer, qint32 id);
    // Whether the new-message sound was started since the last check; stops
    // it, so that a later sound starts afresh.
    bool soundPlayed();
    void startService();
    void stopService();

    QTemporaryDir storage_;
    rig::TestEnvironment environment_;
    std::unique_ptr<rig::TestContext> context_;
    std::unique_ptr<rig::TestContext> otherContext_;
    // Registered by address in initTestCase(), so it has to live as long as the test object.
    Facade facade_;
    std::unique_ptr<QWidget> window_;
    NotificationService service_;
    testsupport::PulseRig sound_;
    std::unique_ptr<QDBusConnection> serviceBus_;
    // Collects the player's muteCmd signals, from which soundPlayed() works out whether the sound
    // was started.
    std::unique_ptr<QSignalSpy> soundStarts_;
};

// The order matters for sound: the private server and its speaker have to exist before mmedia is
// initialised, so that the play device finds something to open. isOpen() confirms it, since
// without a device every later sound check would be meaningless. A failure here skips all the
// tests.
void TestDesktopNotifier::initTestCase()
{
    QVERIFY(storage_.isValid());
    QVERIFY2(!busAddress.isEmpty(), "no private session bus");
    config::setStorageRootPath(storage_.path());
    // No passcode: the application opens unlocked, as at start.
    QVERIFY(rvApp()->unlock(QString()));
    system::initialize();
    UiFacade::registerImplementation(&facade_);
    QVERIFY2(sound_.start(), qPrintable(sound_.error()));
    QVERIFY2(sound_.addSpeaker("speaker", "Test Speaker") >= 0, qPrintable(sound_.error()));
    QVERIFY(mmedia::initialize());
    QVERIFY(mmedia::AudioPlayDevice::instance()->isOpen());
    // Attached once to the player singleton and kept for the whole run; soundPlayed() empties it
    // between checks.
    soundStarts_ =
        std::make_unique<QSignalSpy>(mmedia::Player::instance(), &mmedia::Player::muteCmd);
}

// The player and the device are taken down here while the private sound server still runs, since
// sound_ goes with the test object later on.
void TestDesktopNotifier::cleanupTestCase()
{
    mmedia::Player::deleteInstance();
    mmedia::uninitialize();
    mmedia::AudioPlayDevice::deleteInstance();
}

bool TestDesktopNotifier::soundPlayed()
{
    // The player starts a sound in the call that asks for it, with the
    // device ready, after telling its workers to keep quiet for the sound's
    // length. The sound is over in a tenth of a second, so whether it still
    // plays at a check depends on how soon the check comes.
    mmedia::AudioPlayDevice* device = mmedia::AudioPlayDevice::instance();
    // The mute signal carries a length, and a start of this sound is recognised by a length equal
    // to its own duration. Mutes of any other length do not count.
    const int length = device->soundDuration(DesktopNotifier::kNewMessageSound);
    bool started = false;
    // as_const keeps the range loop from detaching the spy's list.
    for (const QList<QVariant>& arguments : std::as_const(*soundStarts_))
        started = started || arguments.value(0).toInt() == length;
    // The check consumes what it found: a second call returns false unless the sound was started
    // again in between. Some tests therefore call this function just to discard earlier sounds.
    soundStarts_->clear();
    device->stopSound(DesktopNotifier::kNewMessageSound);
    return started;
}

void TestDesktopNotifier::init()
{
    // Discards whatever the previous test left, so that the first check counts this test's sounds
    // alone.
    soundPlayed();
    // These settings are global and several tests switch them off, so both are put back on before
    // each test.
    config::appSettings().setDesktopNotifications(true);
    config::appSettings().setPlaySound(true);
    facade_.reset();
    context_ = std::make_unique<rig::TestContext>(kOrganization);
    otherContext_ = std::make_unique<rig::TestContext>(8);
    // The active context is set before the environment is installed, so the environment is never
    // in use without one at this point.
    environment_.active = context_.get();
    rig::installEnvironment(&environment_);
    // Both contexts get the same three users: the own one, "P2" and "P3". Code that compared peer
    // ids without the organisation would confuse the two, and the withdrawal and reset tests would
    // catch it.
    for (rig::TestContext* context : {context_.get(), otherContext_.get()}) {
        context->initialize();
        context->model()->addUser(msgrig::selfRecord(kSelf, kOrganization), true);
        for (qint32 id : {kFriend, kOther})
            context->model()->addUser(
                msgrig::userRecord(id, kOrganization, QStringLiteral("P%1").arg(id)), true);
    }
}

// Runs after a failed test too, so it undoes each thing whether or not the test got that far. The
// notifier goes first, while the messages and peers its records point to still exist. The
// environment is taken out before the contexts, since it holds a plain pointer to one of them.
void TestDesktopNotifier::cleanup()
{
    // A failed lock test leaves no lock behind for the next one.
    if (rvApp()->hasPasscode())
        rvApp()->removePasscode();
    DesktopNotifier::deleteInstance();
    flushDeletes();
    // The service must be off the bus before the next test, which would otherwise find a
    // notification centre it did not ask for.
    stopService();
    window_.reset();
    rig::installEnvironment(nullptr);
    otherContext_.reset();
    context_.reset();
}

HistoryBaseMessage* TestDesktopNotifier::incoming(qint32 peer, qint32 id)
{
    return context_->model()->addMessage(message(peer, id), true);
}

// Puts the service on the private bus through a connection of its own, so that it is a separate
// client from the session connection the application uses. A failed check leaves this helper only;
// the calling test goes on, which is why the callers that depend on the centre check
// hasNotificationCenter() themselves.
void TestDesktopNotifier::startService()
{
    serviceBus_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(busAddress, QStringLiteral("notification-service")));
    QVERIFY(serviceBus_->isConnected());
    // The object is exported before the name is taken, so whoever sees the name can already reach
    // the object.
    QVERIFY(serviceBus_->registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service_,
                                        QDBusConnection::ExportAllSlots));
    QVERIFY(serviceBus_->registerService(kService));
    // Waits until the application's own session connection sees the name, not just the connection
    // that registered it.
    QTRY_VERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(kService).value());
}

void TestDesktopNotifier::stopService()
{
    // cleanup() calls this after every test, also when no service was started.
    if (!serviceBus_)
        return;
    serviceBus_->unregisterService(kService);
    serviceBus_->unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    // The handle is dropped before the disconnect, because Qt keeps a named connection open as
    // long as a QDBusConnection object still refers to it.
    serviceBus_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("notification-service"));
    // Waits for the name to disappear as the application sees it, so that the next test begins
    // without a centre.
    QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kService).value());
    service_.closed.clear();
}

// Each row mutes at most one level, so a wrong answer points to that level. The offsets of 600
// seconds either way leave ample room for a slow run: a mute ending at now + 600 holds throughout
// the test, one ending at now - 600 is over from the start.
void TestDesktopNotifier::decision_data()
{
    QTest::addColumn<QString>("mute");  // which level is muted
    QTest::addColumn<int>("until");     // seconds from now
    QTest::addColumn<bool>("foreground");
    QTest::addColumn<bool>("historyView");
    QTest::addColumn<qint32>("currentPeer");  // 0: none
    QTest::addColumn<bool>("notified");

    QTest::newRow("nothing muted") << "" << 0 << false << false << 0 << true;
    QTest::newRow("setting off") << "setting" << 0 << false << false << 0 << false;
    QTest::newRow("organisation, future") << "organisation" << 600 << false << false << 0 << false;
    QTest::newRow("organisation, past") << "organisation" << -600 << false << false << 0 << true;
    QTest::newRow("peer type, future") << "type" << 600 << false << false << 0 << false;
    QTest::newRow("peer type, past") << "type" << -600 << false << false << 0 << true;
    QTest::newRow("peer, future") << "peer" << 600 << false << false << 0 << false;
    QTest::newRow("peer, past") << "peer" << -600 << false << false << 0 << true;
    QTest::newRow("peer disabled") << "disabled" << 0 << false << false << 0 << false;
    // A message is held back as already seen when three things hold together: the application is
    // in the foreground, the history view is shown, and the open chat is the message's own. Each
    // of the three rows after this one breaks exactly one of them and expects the notification.
    QTest::newRow("open in the foreground history view")
        << "" << 0 << true << true << kFriend << false;
    QTest::newRow("another chat open") << "" << 0 << true << true << kOther << true;
    QTest::newRow("another view shown") << "" << 0 << true << false << kFriend << true;
    QTest::newRow("in the background") << "" << 0 << false << true << kFriend << true;
}

void TestDesktopNotifier::decision()
{
    QFETCH(QString, mute);
    QFETCH(int, until);
    QFETCH(bool, foreground);
    QFETCH(bool, historyView);
    QFETCH(qint32, currentPeer);
    QFETCH(bool, notified);

    // Turns the row's offset into the absolute time that mutedUntil() takes, on the server's
    // clock. With the server time at 1000, the offset 600 gives 1600 and -600 gives 400.
    const qint32 at = appClock()->serverTime() + until;
    base::RVPeerData* peer = context_->model()->findPeer(PeerId::User, kFriend);
    base::NotificationsSettings* settings = context_->model()->notificationsSettings();
    if (mute == QLatin1String("setting"))
        config::appSettings().setDesktopNotifications(false);
    else if (mute == QLatin1String("organisation"))
        settings->setAllState(mutedUntil(at));
    else if (mute == QLatin1String("type"))
        settings->setState(PeerId::User, mutedUntil(at));
    else if (mute == QLatin1String("peer"))
        peer->setNotifySettings(mutedUntil(at));
    else if (mute == QLatin1String("disabled"))
        peer->setNotifySettings(NotificationsState(false, true));
    // The foreground rows need a window that is really active, so the test waits for the
    // activation. The window handle is taken after show(), as a widget has none before its native
    // window is made.
    if (foreground) {
        window_ = std::make_unique<QWidget>();
        window_->show();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        facade_.mainWindow = window_->windowHandle();
    }
    facade_.historyView = historyView;
    if (currentPeer)
        context_->setCurrentPeer(PeerId{PeerId::User, currentPeer}, false);
    // Checks the premise of the row itself; without it a row could pass although the foreground
    // state was never reached.
    QCOMPARE(RVApp::isInForeground(), foreground);

    HistoryBaseMessage* item = incoming(kFriend, 10);
    // shouldNotify() gives the bare decision and notifyMessage() acts on it, so both must agree.
    // The sound and the popup must follow the same answer: a muted message makes no sound either.
    QCOMPARE(DesktopNotifier::instance()->shouldNotify(item), notified);
    QCOMPARE(DesktopNotifier::instance()->notifyMessage(item, true), notified);
    QCOMPARE(soundPlayed(), notified);
    QCOMPARE(facade_.texts, notified ? QStringList{QStringLiteral("message 10")} : QStringList());
    if (notified) {
        QCOMPARE(facade_.titles, QStringList{peer->name()});
        QCOMPARE(DesktopNotifier::instance()->current().message, item);
    }
    // No message is refused with false, whatever the row has set.
    QVERIFY(!DesktopNotifier::instance()->notifyMessage(nullptr, true));
}

// The same conversation types run through mutes of the signed-in account and of the peer. Either
// one alone is enough to silence a message, a mute set for users does not reach the other types,
// and a mute that has run out counts as none.
void TestDesktopNotifier::accountMutes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("account");  // "", "all", "type", "other type", "past"
    QTest::addColumn<bool>("peerMuted");
    QTest::addColumn<bool>("notified");

    const QList<QPair<QByteArray, int>> types{{"chat", PeerId::Chat},
                                              {"channel", PeerId::Channel},
                                              {"anonymous chat", PeerId::AnonymousChat}};
    for (const QPair<QByteArray, int>& type : types) {
        const int code = type.second;
        // Makes row names such as "chat, account muted". The name is a temporary, which is fine
        // because newRow() copies it. The reference to `type` is good for this pass of the loop,
        // and the lambda does not outlive it.
        auto row = [&type](const char* what) -> QTestData& {
            return QTest::newRow((type.first + ", " + what).constData());
        };
        row("neither") << code << "" << false << true;
        row("account muted") << code << "all" << false << false;
        row("account muted for the type") << code << "type" << false << false;
        row("account muted for users only") << code << "other type" << false << true;
        row("account muted until a past time") << code << "past" << false << true;
        row("peer muted") << code << "" << true << false;
        row("both") << code << "all" << true << false;
    }
}

void TestDesktopNotifier::accountMutes()
{
    QFETCH(int, type);
    QFETCH(QString, account);
    QFETCH(bool, peerMuted);
    QFETCH(bool, notified);

    // Declared before anything is raised and alive until the end of the test, since the settings
    // changed below belong to its account and the decision has to find them there.
    base::AccountManager accounts;
    base::PersistentAccount* signedIn = accounts.account()->asPersistent();
    QVERIFY(signedIn);
    const qint32 now = appClock()->serverTime();
    base::NotificationsSettings& settings = signedIn->notificationsSettings();
    if (account == QLatin1String("all"))
        settings.setAllState(mutedUntil(now + 600));
    else if (account == QLatin1String("type"))
        settings.setState(type, mutedUntil(now + 600));
    else if (account == QLatin1String("other type"))
        settings.setState(PeerId::User, mutedUntil(now + 600));
    else if (account == QLatin1String("past"))
        settings.setAllState(mutedUntil(now - 600));

    constexpr qint32 kConversation = 40;
    // init() adds users only, so this conversation is created here. It must exist before the
    // message does, for the peer's own mute to be in place when the decision is made.
    base::RVPeerData* peer = context_->model()->findOrCreatePeer(qint8(type), kConversation);
    QVERIFY(peer);
    if (peerMuted)
        peer->setNotifySettings(mutedUntil(now + 600));
    // The friend is the sender, but the message is addressed to conversation 40. The check on the
    // history's peer makes sure that it was filed there and not in the direct chat with the
    // friend, whose settings would decide otherwise.
    HistoryBaseMessage* item = context_->model()->addMessage(
        message(kFriend, 10, conversationPeer(qint8(type), kConversation)), true);
    QVERIFY(item);
    QCOMPARE(item->history()->peer(), peer);

    QCOMPARE(DesktopNotifier::instance()->shouldNotify(item), notified);
    QCOMPARE(DesktopNotifier::instance()->notifyMessage(item, true), notified);
    QCOMPARE(soundPlayed(), notified);
    QCOMPARE(facade_.texts, notified ? QStringList{QStringLiteral("message 10")} : QStringList());
}

void TestDesktopNotifier::keepsNewestFifteen()
{
    DesktopNotifier* notifier = DesktopNotifier::instance();
    for (qint32 id = 1; id <= 17; ++id)
        QVERIFY(notifier->notifyMessage(incoming(kFriend, id), false));
    // The first is shown; of the 16 that waited, the newest 15 stay.
    QVERIFY(notifier->isShowing());
    QCOMPARE(notifier->queue().size(), 15);
    // Id 1 went to the screen and 2 to 17 waited. With room for 15 the oldest waiting record, 2,
    // fell out when 17 came, so the queue runs from 3 to 17.
    QCOMPARE(notifier->queue().first().message->id(), 3);
    QCOMPARE(notifier->queue().last().message->id(), 17);
    // All of them were raised with the sound argument false, so even this many records stay
    // silent.
    QVERIFY(!soundPlayed());
}

// The sound belongs to the raising of a record and not to its display. It needs both the caller's
// argument and the global setting: id 3 is silent by its argument, id 4 and the notice by the
// setting.
void TestDesktopNotifier::soundWhenRaised()
{
    DesktopNotifier* notifier = DesktopNotifier::instance();
    QVERIFY(!soundPlayed());
    notifier->notifyMessage(incoming(kFriend, 1), true);
    QVERIFY(soundPlayed());
    notifier->notifyMessage(incoming(kFriend, 2), true);
    // The second waits behind the first, and sounded anyway.
    QVERIFY(soundPlayed());
    QCOMPARE(notifier->queue().size(), 1);
    notifier->notifyMessage(incoming(kFriend, 3), false);
    QVERIFY(!soundPlayed());
    config::appSettings().setPlaySound(false);
    notifier->notifyMessage(incoming(kFriend, 4), true);
    notifier->notify(QStringLiteral("n"), {}, {}, {}, {}, nullptr, false, false, {});
    QVERIFY(!soundPlayed());
    // Message 1 is on screen; ids 2, 3 and 4 and the notice wait. Being silent does not keep a
    // record out of the queue.
    QCOMPARE(notifier->queue().size(), 4);
}

// Suppression holds records back without dropping them: they wait in the queue, and lifting it
// shows the oldest at once. Each answer to the popup then brings up the next.
void TestDesktopNotifier::suppression()
{
    DesktopNotifier* notifier = DesktopNotifier::instance();
    notifier->setSuppressed(true);
    notifier->notifyMessage(incoming(kFriend, 1), false);
    notifier->notifyMessage(incoming(kFriend, 2), false);
    QVERIFY(!notifier->isShowing());
    QCOMPARE(facade_.texts, QStringList());

    notifier->setSuppressed(false);
    QCOMPARE(facade_.texts, QStringList{QStringLiteral("message 1")});
    notifier->onPopupResult(PopupIgnored);
    QCOMPARE(facade_.texts,
             QStringList({QStringLiteral("message 1"), QStringLiteral("message 2")}));

    // A plain notice is shown while suppressed and empties the queue.
    notifier->setSuppressed(true);
    // Closes message 2, which was still on screen. With nothing displayed, message 3 is kept
    // waiting by the suppression alone, and the plain notice is what removes it.
    notifier->onPopupResult(PopupIgnored);
    notifier->notifyMessage(incoming(kFriend, 3), false);
    notifier->showMessageNotification(QStringLiteral("plain"));
    QCOMPARE(facade_.texts.last(), QStringLiteral("plain"));
    QVERIFY(notifier->queue().isEmpty());
    QVERIFY(notifier->isShowing());
}

// A plain notice does not depend on the desktop notification setting, which governs messages. It
// shows, sounds and animates the tray badge although the setting is off.
void TestDesktopNotifier::plainNotice()
{
    config::appSettings().setDesktopNotifications(false);
    DesktopNotifier* notifier = DesktopNotifier::instance();
    int answers = 0;
    // A failed comparison leaves the lambda before the counter is raised, so a wrong result also
    // fails the count of answers below.
    notifier->showMessageNotification(QStringLiteral("updated"), [&answers](int result) {
        QCOMPARE(result, int(PopupClicked));
        ++answers;
    });
    QCOMPARE(facade_.texts, QStringList{QStringLiteral("updated")});
    QVERIFY(soundPlayed());
    QCOMPARE(facade_.trayAnimations, 2);
    QVERIFY(!notifier->current().message);
    notifier->onPopupResult(PopupClicked);
    QCOMPARE(answers, 1);
}

// Compares a queued notice with an immediate one. The queued kind takes its turn behind what is on
// screen; the immediate kind empties the queue and replaces the displayed record, so "waits" is
// never shown.
void TestDesktopNotifier::immediateNotice()
{
    config::appSettings().setDesktopNotifications(false);
    DesktopNotifier* notifier = DesktopNotifier::instance();
    notifier->notify(QStringLiteral("queued"), {}, {}, {}, {}, nullptr, false, false, {});
    QCOMPARE(facade_.texts, QStringList{QStringLiteral("queued")});
    QVERIFY(soundPlayed());
    notifier->notify(QStringLiteral("waits"), {}, {}, {}, {}, nullptr, false, false, {});
    QCOMPARE(notifier->queue().size(), 1);
    QVERIFY(soundPlayed());

    DesktopNotification record;
    record.text = QStringLiteral("now");
    record.acceptLabel = QStringLiteral("Accept");
    record.persistent = true;
    // The true argument asks for immediate display. The key travels with the record, so that it
    // can be withdrawn by name later.
    notifier->notify(record, true, {}, QStringLiteral("k"));
    QCOMPARE(facade_.texts.last(), QStringLiteral("now"));
    QVERIFY(notifier->queue().isEmpty());
    QCOMPARE(notifier->current().key, QStringLiteral("k"));
    QVERIFY(notifier->current().persistent);
    QVERIFY(soundPlayed());
    // Without a notification centre the sweep of the immediate notice closed
    // the popup, and a new one opened.
    QCOMPARE(facade_.popupsMade, 2);
    QCOMPARE(facade_.owner, notifier);
}

// The setting is looked at again when a waiting message gets its turn, not just when it is raised.
// Message 1 is on screen and unaffected by the change; message 2 passed the first check and fails
// the second; the notice is not subject to the setting.
void TestDesktopNotifier::switchedOffWhileQueued()
{
    DesktopNotifier* notifier = DesktopNotifier::instance();
    notifier->notifyMessage(incoming(kFriend, 1), false);
    notifier->notifyMessage(incoming(kFriend, 2), false);
    notifier->notify(QStringLiteral("notice"), {}, {}, {}, {}, nullptr, false, false, {});
    config::appSettings().setDesktopNotifications(false);
    // The message waiting is dropped and the notice after it shown.
    notifier->onPopupResult(PopupIgnored);
    QCOMPARE(facade_.texts, QStringList({QStringLiteral("message 1"), QStringLiteral("notice")}));
    QVERIFY(notifier->isShowing());
    QVERIFY(notifier->queue().isEmpty());
}

void TestDesktopNotifier::changedWhileQueued_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("chat muted") << "muted";
    QTest::newRow("chat disabled") << "disabled";
    QTest::newRow("organisation muted") << "organisation";
    QTest::newRow("message deleted") << "deleted";
}

// A waiting message whose chat was muted or which was deleted since it came
// is dropped when its turn comes; the next chat's message shows.
void TestDesktopNotifier::changedWhileQueued()
{
    QFETCH(QString, change);
    DesktopNotifier* notifier = DesktopNotifier::instance();
    // Another chat's message takes the screen first, so the friend's message has to wait and the
    // change below reaches it in the queue.
    QVERIFY(notifier->notifyMessage(incoming(kOther, 1), false));
    HistoryBaseMessage* waiting = incoming(kFriend, 2);
    QVERIFY(notifier->notifyMessage(waiting, false));
    QVERIFY(notifier->notifyMessage(incoming(kOther, 3), false));
    // The change comes after notifyMessage() has accepted the message, so the raising check cannot
    // be what drops it. Only a second check at its turn can.
    const qint32 later = appClock()->serverTime() + 600;
    base::RVPeerData* peer = context_->model()->findPeer(PeerId::User, kFriend);
    if (change == QLatin1String("muted")) {
        peer->setNotifySettings(mutedUntil(later));
    } else if (change == QLatin1String("disabled")) {
        peer->setNotifySettings(NotificationsState(false, true));
    } else if (change == QLatin1String("organisation")) {
        // A mute for the whole organisation hits ids 2 and 3 alike. Nothing is left to follow
        // message 1, so the popup is released too, unlike in the other rows, where message 3 takes
        // its place.
        context_->model()->notificationsSettings()->setAllState(mutedUntil(later));
        // The other chat is of the same organisation: both waiting go.
        notifier->onPopupResult(PopupIgnored);
        QCOMPARE(facade_.texts, QStringList{QStringLiteral("message 1")});
        QVERIFY(!notifier->isShowing());
        QVERIFY(notifier->queue().isEmpty());
        QVERIFY(!notifier->popup());
        return;
    } else {
        context_->model()->markMessageDeleted(waiting);
    }
    notifier->onPopupResult(PopupIgnored);
    QCOMPARE(facade_.texts,
             QStringList({QStringLiteral("message 1"), QStringLiteral("message 3")}));
    QVERIFY(notifier->isShowing());
    QVERIFY(notifier->queue().isEmpty());
}

// Behind the passcode a message only sounds: its popup, with the sender and
// the text, never shows, also for one queued before the lock. Plain notices
// carry neither and still show; after the unlock messages show again.
void TestDesktopNotifier::lockedHidesMessages()
{
    AppServices* services = AppServices::instance();
    rvApp()->setPasscode(QStringLiteral("2468"));
    DesktopNotifier* notifier = DesktopNotifier::instance();
    // Takes the screen so that message 1 is still waiting when the lock comes.
    notifier->notify(QStringLiteral("notice"), {}, {}, {}, {}, nullptr, false, false, {});
    QVERIFY(notifier->notifyMessage(incoming(kFriend, 1), false));
    QCOMPARE(notifier->queue().size(), 1);
    rvApp()->lock();
    QVERIFY(services->isLocked());
    // Discards the sound of the notice, so that the next check speaks for message 2 alone.
    soundPlayed();

    // The notice is answered under the lock: message 1 gets its turn and is dropped instead of
    // shown.
    notifier->onPopupResult(PopupIgnored);
    // True although no popup appears: the result says that the message was accepted, not that it
    // is on screen. The sound is the sign the user gets.
    QVERIFY(notifier->notifyMessage(incoming(kFriend, 2), true));
    QVERIFY(soundPlayed());
    QVERIFY(!notifier->isShowing());
    QVERIFY(notifier->queue().isEmpty());
    notifier->notify(QStringLiteral("while locked"), {}, {}, {}, {}, nullptr, false, false, {});
    QCOMPARE(facade_.texts,
             QStringList({QStringLiteral("notice"), QStringLiteral("while locked")}));

    QVERIFY(rvApp()->unlock(QStringLiteral("2468")));
    // Clears "while locked" from the screen, so that message 3 is shown at once and does not have
    // to wait.
    notifier->onPopupResult(PopupIgnored);
    QVERIFY(notifier->notifyMessage(incoming(kFriend, 3), false));
    QCOMPARE(facade_.texts.last(), QStringLiteral("message 3"));
    rvApp()->removePasscode();
}

// A message popup on screen when the application locks closes at once; the
// queued notice behind it takes its place, a queued message does not. A
// displayed notice stays.
void TestDesktopNotifier::lockClosesShownMessage()
{
    rvApp()->setPasscode(QStringLiteral("2468"));
    DesktopNotifier* notifier = DesktopNotifier::instance();
    QVERIFY(notifier->notifyMessage(incoming(kFriend, 1), false));
    QVERIFY(notifier->notifyMessage(incoming(kFriend, 2), false));
    notifier->notify(QStringLiteral("notice"), {}, {}, {}, {}, nullptr, false, false, {});
    QPointer<QObject> popup = notifier->popup();
    QVERIFY(popup);
    // The lock alone closes the popup, with no answer from the user. Message 1 is closed, message
    // 2 is passed over and the notice shows, all before the checks below.
    rvApp()->lock();
    QVERIFY(AppServices::instance()->isLocked());
    flushDeletes();
    QVERIFY(popup.isNull());
    QCOMPARE(facade_.texts, QStringList({QStringLiteral("message 1"), QStringLiteral("notice")}));
    QVERIFY(notifier->isShowing());
    QVERIFY(notifier->queue().isEmpty());

    // The notice on screen is no secret: it stays when the lock comes again.
    QVERIFY(rvApp()->unlock(QStringLiteral("2468")));
    // The pointer now follows the notice's popup. It must be the very same object after the second
    // lock; closing and reopening one would leave the pointer null.
    popup = notifier->popup();
    rvApp()->lock();
    flushDeletes();
    QVERIFY(popup);
    QVERIFY(notifier->isShowing());
    QVERIFY(rvApp()->unlock(QStringLiteral("2468")));
    rvApp()->removePasscode();
}

// `kept` names the records that stay in the queue: messages as organisation:peer:id, notices by
// their text. The order matters, as a withdrawal must not reorder what it leaves.
void TestDesktopNotifier::withdrawals_data()
{
    QTest::addColumn<qint32>("organization");
    QTest::addColumn<int>("peerType");
    QTest::addColumn<qint32>("maxMessageId");
    QTest::addColumn<QStringList>("kept");

    // Organisation 0 matches everything, the notice included.
    QTest::newRow("organisation 0") << 0 << 0 << 0x7fffffff << QStringList();
    // Type 255 stands for every peer of the organisation. The id limit does not apply then: it is
    // 0 here, and the messages 5 to 11 of organisation 7 go all the same. The notice stays.
    QTest::newRow("type 255") << 7 << 255 << 0 << QStringList{"8:2:4", "notice"};
    // The limit is inclusive: of the friend's messages 9, 10 and 11 the first two go. The other
    // peer's message 5 is below the limit but stays, since the peer has to match as well.
    QTest::newRow("peer up to 10")
        << 7 << 0 << 10 << QStringList{"7:2:11", "7:3:5", "8:2:4", "notice"};
    // Peer 2 exists in both organisations, and just the one of organisation 8 loses its message.
    QTest::newRow("other organisation's peer")
        << 8 << 0 << 0x7fffffff << QStringList{"7:2:9", "7:2:10", "7:2:11", "7:3:5", "notice"};
}

void TestDesktopNotifier::withdrawals()
{
    QFETCH(qint32, organization);
    QFETCH(int, peerType);
    QFETCH(qint32, maxMessageId);
    QFETCH(QStringList, kept);

    DesktopNotifier* notifier = DesktopNotifier::instance();
    // Takes the screen, so that all six records after it wait: three from the friend, one from the
    // other peer, one from the second context and a notice.
    notifier->notify(QStringLiteral("shown"), {}, {}, {}, {}, nullptr, false, false, {});
    for (qint32 id : {9, 10, 11})
        notifier->notifyMessage(incoming(kFriend, id), false);
    notifier->notifyMessage(incoming(kOther, 5), false);
    notifier->notifyMessage(otherContext_->model()->addMessage(message(kFriend, 4), true), false);
    notifier->notify(QStringLiteral("notice"), {}, {}, {}, {}, nullptr, false, false, {});
    QCOMPARE(notifier->queue().size(), 6);

    notifier->removeNotifications(organization, PeerId{qint8(peerType), kFriend}, maxMessageId);
    QStringList left;
    for (const DesktopNotification& record : notifier->queue()) {
        if (!record.message) {
            left.append(record.text);
            continue;
        }
        left.append(QStringLiteral("%1:%2:%3")
                        .arg(record.message->history()->organizationId())
                        .arg(record.message->peerId().id)
                        .arg(record.message->id()));
    }
    QCOMPARE(left, kept);
    // The one on screen stays.
    QCOMPARE(notifier->current().text, QStringLiteral("shown"));
}

void TestDesktopNotifier::keyWithdrawal()
{
    DesktopNotifier* notifier = DesktopNotifier::instance();
    DesktopNotification record;
    record.text = QStringLiteral("call");
    // The first record goes to the screen, and the rest wait in the order message 1,
    // "scheduled-meeting-4", "Scheduled-meeting-4". The withdrawals below take them apart step by
    // step.
    notifier->notify(record, false, {}, QStringLiteral("scheduled-call-0-2-9"));
    notifier->notifyMessage(incoming(kFriend, 1), false);
    record.text = QStringLiteral("meeting");
    notifier->notify(record, false, {}, QStringLiteral("scheduled-meeting-4"));
    notifier->notify(record, false, {}, QStringLiteral("Scheduled-meeting-4"));
    QPointer<QObject> popup = notifier->popup();
    QVERIFY(popup);

    // The displayed key closes the popup; the oldest waiting record follows.
    notifier->removeNotification(QStringLiteral("scheduled-call-0-2-9"));
    flushDeletes();
    QVERIFY(popup.isNull());
    QCOMPARE(facade_.texts.last(), QStringLiteral("message 1"));
    QVERIFY(notifier->isShowing());
    QCOMPARE(notifier->queue().size(), 2);

    // Keys are compared exactly, with case: the record whose key differs in its first letter alone
    // stays.
    notifier->removeNotification(QStringLiteral("scheduled-meeting-4"));
    QCOMPARE(notifier->queue().size(), 1);
    QCOMPARE(notifier->queue().first().key, QStringLiteral("Scheduled-meeting-4"));

    // An empty key drops every record without one, and closes the message
    // on screen: the last keyed record follows.
    notifier->notifyMessage(incoming(kFriend, 2), false);
    notifier->removeNotification(QString());
    QVERIFY(notifier->queue().isEmpty());
    QCOMPARE(facade_.texts.last(), QStringLiteral("meeting"));
    QCOMPARE(notifier->current().key, QStringLiteral("Scheduled-meeting-4"));
}

// Covers the state in which a popup is open but isShowing() is false. The two are separate, so a
// withdrawal by key has to go by the current record's key; relying on isShowing() would leave an
// obsolete request on screen.
void TestDesktopNotifier::keyWithdrawalAfterQueueEmptied()
{
    DesktopNotifier* notifier = DesktopNotifier::instance();
    DesktopNotification record;
    record.text = QStringLiteral("first call");
    record.persistent = true;
    notifier->notify(record, false, {}, QStringLiteral("scheduled-call-0-2-9"));
    // The same record object is reused with a new text. The displayed one still reads "first call"
    // below, so the notifier must work on a copy.
    record.text = QStringLiteral("second call");
    notifier->notify(record, false, {}, QStringLiteral("scheduled-call-0-2-10"));
    QPointer<QObject> popup = notifier->popup();
    QVERIFY(popup);

    // The waiting request goes: the queue is empty, the first one stays on
    // screen, no longer counted as displayed.
    notifier->removeNotification(QStringLiteral("scheduled-call-0-2-10"));
    flushDeletes();
    QVERIFY(popup);
    QVERIFY(notifier->queue().isEmpty());
    QVERIFY(!notifier->isShowing());
    QCOMPARE(notifier->current().text, QStringLiteral("first call"));

    // Its own withdrawal still closes it.
    notifier->removeNotification(QStringLiteral("scheduled-call-0-2-9"));
    flushDeletes();
    QVERIFY(popup.isNull());
    QVERIFY(!notifier->popup());
    QVERIFY(!notifier->isShowing());
    QCOMPARE(facade_.texts, QStringList{QStringLiteral("first call")});
}

void TestDesktopNotifier::answerRouting()
{
    DesktopNotifier* notifier = DesktopNotifier::instance();
    QList<int> results;
    QList<HistoryBaseMessage*> messages;
    HistoryBaseMessage* first = incoming(kFriend, 1);
    // A message's callback gets the result and the message, a notice's callback the result alone.
    // Both capture locals by reference, so both records have to be answered before the test
    // returns, as they are below.
    notifier->notifyMessage(first, false, [&](int result, HistoryBaseMessage* m) {
        results.append(result);
        messages.append(m);
    });
    // The notice adds 10 to its result, so the list tells which callback ran: accepting the
    // message gives 2, rejecting the notice gives 3 + 10 = 13.
    notifier->notify(QStringLiteral("ask"), {}, {}, QStringLiteral("Yes"), QStringLiteral("No"),
                     nullptr, true, false, [&results](int result) { results.append(10 + result); });
    notifier->notifyMessage(incoming(kFriend, 2), false);

    notifier->onPopupResult(PopupAccepted);
    QCOMPARE(results, QList<int>{2});
    QCOMPARE(messages, QList<HistoryBaseMessage*>{first});
    notifier->onPopupResult(PopupRejected);
    QCOMPARE(results, QList<int>({2, 13}));
    // A message raised without a callback: nothing is called, the next one
    // would be shown.
    notifier->onPopupResult(PopupClosed);
    QCOMPARE(results, QList<int>({2, 13}));
    QCOMPARE(facade_.texts, QStringList({QStringLiteral("message 1"), QStringLiteral("ask"),
                                         QStringLiteral("message 2")}));
    QVERIFY(!notifier->isShowing());
}

// One popup serves successive records and is released when no record follows. It survives the
// first answer, because message 2 is waiting, and goes after the second. The next message then
// needs a new popup, the second one made.
void TestDesktopNotifier::popupReleasedWhenQueueEmpty()
{
    DesktopNotifier* notifier = DesktopNotifier::instance();
    notifier->notifyMessage(incoming(kFriend, 1), false);
    notifier->notifyMessage(incoming(kFriend, 2), false);
    QPointer<QObject> popup = notifier->popup();
    notifier->onPopupResult(PopupIgnored);
    flushDeletes();
    QVERIFY(popup);
    notifier->onPopupResult(PopupIgnored);
    flushDeletes();
    QVERIFY(popup.isNull());
    QVERIFY(!notifier->popup());
    notifier->notifyMessage(incoming(kFriend, 3), false);
    QCOMPARE(facade_.popupsMade, 2);

    notifier->clear();
    flushDeletes();
    QVERIFY(!notifier->popup());
    QVERIFY(!notifier->isShowing());
}

void TestDesktopNotifier::sweepWithoutService()
{
    // No service has been registered on the private bus, so there is no centre. This also confirms
    // that no earlier test left one behind.
    QVERIFY(!system::hasNotificationCenter());
    DesktopNotifier* notifier = DesktopNotifier::instance();
    notifier->notifyMessage(incoming(kFriend, 1), false);
    QPointer<QObject> popup = notifier->popup();
    // The queue is empty: the sweep closes the popup too.
    notifier->removeNotifications(kOrganization, PeerId{PeerId::User, kFriend}, 0x7fffffff);
    flushDeletes();
    QVERIFY(popup.isNull());
    QVERIFY(!notifier->isShowing());
}

void TestDesktopNotifier::sweepWithService()
{
    startService();
    QVERIFY(system::hasNotificationCenter());
    // Marks the delivered notifications as belonging to this process.
    const quint64 run = rvApp()->instanceId();
    // Three entries in the centre: 5 for the friend, 6 for the other peer, and 7 for a notice tied
    // to no organisation or peer. The sweep of the friend's chat may close 5 alone; the other two
    // are left for clear().
    system::noteDeliveredNotification({5, run, kOrganization, PeerId::User, kFriend, 1});
    system::noteDeliveredNotification({6, run, kOrganization, PeerId::User, kOther, 2});
    system::noteDeliveredNotification({7, run, 0, 255, 0, -1});

    DesktopNotifier* notifier = DesktopNotifier::instance();
    notifier->notifyMessage(incoming(kFriend, 1), false);
    QPointer<QObject> popup = notifier->popup();
    notifier->removeNotifications(kOrganization, PeerId{PeerId::User, kFriend}, 0x7fffffff);
    // The close call travels over the bus and arrives through the event loop, so the check has to
    // wait for it.
    QTRY_COMPARE(service_.closed, QList<uint>{5});
    // With a centre the popup stays open.
    flushDeletes();
    QVERIFY(popup);

    notifier->clear();
    // clear() closes the two that are left and does not repeat 5, so a swept entry is no longer
    // remembered as delivered.
    QTRY_COMPARE(service_.closed, QList<uint>({5, 6, 7}));
    flushDeletes();
    QVERIFY(popup.isNull());
    notifier->clear();
    // Gives a stray close call time to arrive. The absence of a call cannot be waited for in any
    // other way.
    QTest::qWait(50);
    QCOMPARE(service_.closed.size(), 3);
}

// The centre holds nothing of this process: the popup is the only notice,
// and the sweep closes it as it does without a centre.
void TestDesktopNotifier::sweepWithServiceNothingDelivered()
{
    startService();
    QVERIFY(system::hasNotificationCenter());
    DesktopNotifier* notifier = DesktopNotifier::instance();
    notifier->notifyMessage(incoming(kFriend, 1), false);
    QPointer<QObject> popup = notifier->popup();
    QVERIFY(popup);
    notifier->removeNotifications(kOrganization, PeerId{PeerId::User, kFriend}, 0x7fffffff);
    flushDeletes();
    QVERIFY(popup.isNull());
    QVERIFY(!notifier->isShowing());
    // Leaves time for a close call that should not come, so that the empty list means something.
    QTest::qWait(50);
    QVERIFY(service_.closed.isEmpty());
}

void TestDesktopNotifier::historyClearedAndCurrentPeer()
{
    DesktopNotifier* notifier = DesktopNotifier::instance();
    // Keeps the screen occupied, so that both messages are in the queue when their chats change.
    notifier->notify(QStringLiteral("shown"), {}, {}, {}, {}, nullptr, false, false, {});
    notifier->notifyMessage(incoming(kFriend, 1), false);
    notifier->notifyMessage(incoming(kOther, 2), false);
    // Nothing here calls the notifier: clearing the history must itself withdraw the chat's
    // records, since they point to the messages being removed.
    context_->model()->history(PeerId::User, kFriend, false)->clearItems();
    QCOMPARE(notifier->queue().size(), 1);
    QCOMPARE(notifier->queue().first().message->id(), 2);
    // Opening a chat withdraws what is waiting for it, again without a direct call to the
    // notifier.
    context_->setCurrentPeer(PeerId{PeerId::User, kOther}, true);
    QVERIFY(notifier->queue().isEmpty());
}

void TestDesktopNotifier::contextResetThenDestroyed()
{
    DesktopNotifier* notifier = DesktopNotifier::instance();
    notifier->notify(QStringLiteral("shown"), {}, {}, {}, {}, nullptr, false, false, {});
    notifier->notifyMessage(incoming(kFriend, 1), false);
    notifier->notifyMessage(otherContext_->model()->addMessage(message(kFriend, 4), true), false);
    // The reset frees the messages of organisation 7, so their record has to leave the queue with
    // them. The second context's record and its message are untouched.
    context_->reset();
    QCOMPARE(notifier->queue().size(), 1);
    QCOMPARE(notifier->queue().first().message->history()->organizationId(), 8);
    // A history made after the reset is destroyed with the Context, which
    // then asks its gone concrete kind for nothing.
    context_->initialize();
    context_->model()->addUser(msgrig::selfRecord(kSelf, kOrganization), true);
    context_->model()->addUser(msgrig::userRecord(kFriend, kOrganization, QStringLiteral("P")),
                               true);
    QVERIFY(incoming(kFriend, 2));
    // Taken out first, so that the environment does not point to a context that is being
    // destroyed. cleanup() later resets an already empty pointer, which does nothing.
    environment_.active = nullptr;
    context_.reset();
    QCOMPARE(notifier->queue().size(), 1);
}

// A reset frees the peers that requests and notices show: those of the
// Context go, queued or displayed; the next record of another Context shows.
void TestDesktopNotifier::contextResetDropsItsPeers()
{
    DesktopNotifier* notifier = DesktopNotifier::instance();
    base::RVPeerData* mine = context_->model()->findPeer(PeerId::User, kFriend);
    base::RVPeerData* theirs = otherContext_->model()->findPeer(PeerId::User, kFriend);
    QVERIFY(mine && theirs);
    DesktopNotification request;
    request.persistent = true;
    request.acceptLabel = QStringLiteral("Accept");
    request.title = QStringLiteral("mine");
    request.peer = mine;
    // This request takes the screen. Behind it wait the notice and the message of the same
    // context, then the request and the message of the other one, four in all.
    notifier->notify(request, false, {}, QStringLiteral("scheduled-call-0-2-9"));
    // This record has a peer but neither a message nor a key, so the reset can recognise it by its
    // peer alone.
    notifier->notify(QStringLiteral("cancelled"), QStringLiteral("mine"), {}, {}, {}, mine, false,
                     false, {});
    notifier->notifyMessage(incoming(kFriend, 1), false);
    request.title = QStringLiteral("theirs");
    request.peer = theirs;
    notifier->notify(request, false, {}, QStringLiteral("scheduled-call-0-2-10"));
    notifier->notifyMessage(otherContext_->model()->addMessage(message(kFriend, 4), true), false);
    QPointer<QObject> popup = notifier->popup();
    QCOMPARE(facade_.titles.last(), QStringLiteral("mine"));
    QCOMPARE(notifier->queue().size(), 4);

    // The displayed request and the two waiting records of this context go. "theirs" moves to the
    // screen in a new popup, which leaves message 4 of organisation 8 as the one still waiting.
    context_->reset();
    flushDeletes();
    QVERIFY(popup.isNull());
    QVERIFY(notifier->isShowing());
    QCOMPARE(notifier->current().title, QStringLiteral("theirs"));
    QCOMPARE(facade_.titles.last(), QStringLiteral("theirs"));
    QCOMPARE(notifier->queue().size(), 1);
    QCOMPARE(notifier->queue().first().organizationId, 8);
}

void TestDesktopNotifier::cleanupDeletesNotifier()
{
    startService();
    // Stands in the centre as a notice without a conversation, so a sweep for a single peer would
    // miss it and its closing shows that everything was cleared.
    system::noteDeliveredNotification({9, rvApp()->instanceId(), 0, 255, 0, -1});
    DesktopNotifier::instance()->notifyMessage(incoming(kFriend, 1), false);
    QPointer<QObject> popup = DesktopNotifier::instance()->popup();
    rvApp()->cleanup();
    // exists() and not instance(), since asking for the instance would create a new notifier.
    QVERIFY(!DesktopNotifier::exists());
    // Its destructor cleared everything.
    QTRY_COMPARE(service_.closed, QList<uint>{9});
    flushDeletes();
    QVERIFY(popup.isNull());
}

int main(int argc, char** argv)
{
    // A private session bus, before anything touches D-Bus.
    QProcess bus;
    bus.setProgram(QStringLiteral("dbus-daemon"));
    bus.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                      QStringLiteral("--print-address")});
    bus.start();
    // The daemon prints its address as the first line. If it does not start or answer within five
    // seconds each, the address stays empty, and initTestCase() stops the run with a message.
    if (bus.waitForStarted(5000) && bus.waitForReadyRead(5000))
        busAddress = QString::fromLocal8Bit(bus.readLine()).trimmed();
    // Set before the application object is made, because Qt reads the variable when the session
    // bus is first used and keeps that connection from then on.
    qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress.toLocal8Bit());

    QTemporaryDir sandbox;
    // Sends the application's data directory to a temporary one, so that a run does not touch the
    // user's own data.
    qputenv("XDG_DATA_HOME", (sandbox.path() + QStringLiteral("/data")).toUtf8());
    // The application gets the program name alone, while the real arguments go to the test runner.
    // Both variables are declared outside the block, so they outlive the application that was
    // given them.
    int appArgc = 1;
    char* appArgv[] = {argv[0], nullptr};
    int result = 0;
    {
        // The block ends the test object first, then the application, and both before the bus is
        // stopped, so that neither loses its connection while shutting down.
        RVApp app(appArgc, appArgv);
        TestDesktopNotifier test;
        result = QTest::qExec(&test, argc, argv);
    }
    bus.terminate();
    // Waits for the daemon to end, since destroying a QProcess that still runs would kill it.
    bus.waitForFinished(3000);
    return result;
}

#include "tst_desktopnotifier.moc"
