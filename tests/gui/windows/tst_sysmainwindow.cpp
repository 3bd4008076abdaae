// The main window's base and the notifications handed to the desktop's
// centre, on a private session bus with a recording notification service:
// delivery, clicks and closes, withdrawals, the unread badge, set-up, showing
// and hiding.
#include "app/core/appservices.h"
#include "app/platform/system.h"
#include "base/appmanager/rvappmanager.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/participants.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "config/globalconfig.h"
#include "gui/theme/style.h"
#include "gui/windows/sysmainwindow.h"
#include "tests/base/contextrig.h"
#include "tests/base/history/messagerig.h"
#include "tests/gui/support/guitest.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace crv;
using crv::system::DeliveredNotification;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLstring;

namespace {

// Sends desktop notifications over a private session bus on which the test itself plays the
// notification service, and drives the main window's base class directly. main starts the bus
// daemon and exports its address before the application exists; init then sets up the system
// layer, the service and a window for each test, and cleanup withdraws whatever is left. Tests act
// from the program's side through the system functions and from the centre's side through
// emitSignal. Both sides meet in the table of delivered notifications, which outlives a single
// test. Replies and signals need the event loop, so results are awaited rather than read at once.
constexpr quint64 kRun = 0x51ab7700c0ffee01;
constexpr qint32 kOrganization = 3;
constexpr qint32 kSelf = 1;
constexpr qint32 kFriend = 2;
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// A connection name of its own keeps the service apart from the program's sessionBus() connection,
// although both live in one process. disconnectFromBus needs the same name.
const QString kServiceConnection = QStringLiteral("recording-notifications");
// Leaves out body-markup on purpose, since bodyGoesAsText adds it for the one row that needs it.
const QStringList kCapabilities{QStringLiteral("actions"), QStringLiteral("body")};

// The private session bus, started before the application.
QString busAddress;

// Gives the run a fixed id, so a test can note entries that belong to this run (kRun) or to
// another one (kRun + 1).
class RunServices : public AppServices {
public:
    quint64 instanceId() const override { return kRun; }
};

// Keeps what the checks need from one Notify call. Notify fills it by position, so the order of
// the fields matters; the image fields stay empty when no image-data hint came.
struct Notice {
    uint id = 0;
    QString app;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    QSize imageSize;
    int imageBytes = 0;
};

// org.freedesktop.Notifications as a recorder: ids from 100 on.
class NotificationRecorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QList<Notice> notices;
    QList<uint> closed;
    // Not reset by cleanup, so each notice recorded in the whole test run has its own id.
    uint nextId = 100;

public slots:
    // QtDBus finds the slot by name and argument types, so the signature has to follow the
    // notification specification even where arguments are ignored. A new id is handed out on every
    // call, whatever id the caller asks to replace.
    uint Notify(const QString& app, uint, const QString&, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int)
    {
        Notice notice{nextId++, app, summary, body, actions, hints, {}, 0};
        if (hints.contains(QStringLiteral("image-data"))) {
            // The picture is a D-Bus structure with no registered Qt type, so it arrives undecoded
            // and has to be read by hand.
            const QDBusArgument argument =
                hints.value(QStringLiteral("image-data")).value<QDBusArgument>();
            int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
            bool alpha = false;
            QByteArray data;
            argument.beginStructure();
            // The fields come in the order of the specification. Stride, alpha, bits and channels
            // are read only to reach the pixel data behind them.
            argument >> width >> height >> stride >> alpha >> bits >> channels >> data;
            argument.endStructure();
            notice.imageSize = QSize(width, height);
            notice.imageBytes = data.size();
        }
        notices.append(notice);
        return notice.id;
    }
    // Only records the request and sends no NotificationClosed back; a test that wants that signal
    // emits it itself.
    void CloseNotification(uint id) { closed.append(id); }
    QStringList GetCapabilities() { return capabilities; }

public:
    QStringList capabilities;
};

// Counts the calls of the overridable hooks instead of making a real tray icon, so the tests don't
// depend on the desktop having a tray.
class TestWindow : public system::SysMainWindow {
public:
    int traysMade = 0;
    int trayUpdates = 0;
    int geometryChanges = 0;
    QString badgeAtUpdate;

protected:
    void initTrayIcon() override { ++traysMade; }
    void updateTrayIcon() override
    {
        ++trayUpdates;
        // Read inside the hook, so that unreadBadge can tell that the new badge text is already in
        // place when the tray is updated.
        badgeAtUpdate = system::dockBadgeText();
    }
    bool isTitleBarArea(const QPoint&) override { return false; }
    void onGeometryChanged() override { ++geometryChanges; }
};

// The id also sets the date and the text: id 17 gives 1700000017 and "message 17", the body that
// messageNotification expects.
QSharedPointer<tl::TLMessage> message(qint32 from, qint32 id, QSharedPointer<tl::TLPeer> to)
{
    return msgrig::decoded<tl::TLMessage>(
        tl::TL_message(TLBool(true), TLBool(false), TLBool(false), TLBool(false), TLint(id),
                       msgrig::senderOf(from), to, TLint(1700000000 + id),
                       msgrig::richText(QStringLiteral("message %1").arg(id)),
                       QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
                       QSharedPointer<tl::reactions::TL_messageReactions>::create()));
}

// A group chat the user is a member of.
QSharedPointer<tl::TLChat> chatRecord(qint32 id)
{
    return QSharedPointer<tl::TL_chatPublic>::create(
        TLint(id), TLstring(QStringLiteral("Team")), TLstring(QStringLiteral("team")),
        QSharedPointer<tl::TL_roleRegular>::create(), TLint(0),
        QSharedPointer<tl::TL_photoEmpty>::create(), TLint(3), TLint(1), TLint(1600000000),
        QSharedPointer<tl::calls::TL_callRingPolicyRegular>::create(), TLstring(QString()),
        QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create());
}

// Makes a table entry without sending anything. Organisation 0 with peer type 255 and chat 0 is
// the form a plain text notice has, as textNotification checks; the message id is fixed because no
// test using this helper looks at it.
DeliveredNotification entry(quint32 id, quint64 run, qint32 organization, quint8 peerType,
                            qint64 chat)
{
    DeliveredNotification value;
    value.id = id;
    value.appInstId = run;
    value.organizationId = organization;
    value.peerType = peerType;
    value.chatId = chat;
    value.messageId = 1;
    return value;
}

bool inTable(quint32 id)
{
    // Held in a local so that begin and end belong to the same list.
    const QList<DeliveredNotification> all = system::deliveredNotifications();
    return std::any_of(all.begin(), all.end(),
                       [id](const DeliveredNotification& e) { return e.id == id; });
}

}  // namespace

// Qt Test runs init and cleanup around each data row, not just each test function, so every row
// starts with a running service, a shown window and an empty call list.
class TestSysMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void textNotification();
    void messageNotification_data();
    void messageNotification();
    void bodyGoesAsText_data();
    void bodyGoesAsText();
    void nothingBeforeSetUp();
    void noServiceOnTheBus();
    void click_data();
    void click();
    void clickOfAnotherRun();
    void closedByTheCentre();
    void withdrawals_data();
    void withdrawals();
    void setupAndShow();
    void unreadBadge();
    void hideWindow();

private:
    void startService();
    void stopService();
    void emitSignal(const QString& name, const QVariantList& arguments);

    QTemporaryDir storage_;
    RunServices services_;
    NotificationRecorder recorder_;
    std::unique_ptr<QDBusConnection> serviceBus_;
    std::unique_ptr<base::RVAppManager> manager_;
    // Members are destroyed in reverse order: the window goes before the application manager, and
    // both go before the services object that is registered by address.
    std::unique_ptr<TestWindow> window_;
};

void TestSysMainWindow::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so none of them runs without the
    // private bus.
    QVERIFY2(!busAddress.isEmpty(), "no private session bus");
    recorder_.capabilities = kCapabilities;
    QVERIFY(storage_.isValid());
    // The temporary storage root and the services are in place before the manager is constructed,
    // so its constructor already meets both.
    config::setStorageRootPath(storage_.path());
    AppServices::registerImplementation(&services_);
    manager_ = std::make_unique<base::RVAppManager>(nullptr, nullptr);
}

void TestSysMainWindow::init()
{
    // Nothing in cleanup releases the delegates, so from the second test on this call finds the
    // system layer already set up and still has to return true.
    QVERIFY(system::initialize());
    startService();
    window_ = std::make_unique<TestWindow>();
    window_->setupWindow();
    window_->showWindow();
    // Comes last, so that calls made while the window was set up and shown don't count as results
    // of the test.
    guitest::facade()->clear();
}

void TestSysMainWindow::cleanup()
{
    window_.reset();
    // Closes still on their way would land in the next test's record.
    const qsizetype closes = recorder_.closed.size() + system::deliveredNotifications().size();
    // Organisation 0 with peer type 255 is expected to take every entry, whatever its organisation
    // or run. After the "group chat 42" row of withdrawals, one close is recorded and three
    // entries are left, so the wait below is for four.
    system::removeDeliveredNotifications(0, 255, 0);
    QTRY_COMPARE(recorder_.closed.size(), closes);
    // The service stops before the lists are cleared, so no call can be recorded between clearing
    // and the next test.
    stopService();
    recorder_.notices.clear();
    recorder_.closed.clear();
    recorder_.capabilities = kCapabilities;
}

void TestSysMainWindow::startService()
{
    serviceBus_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(busAddress, kServiceConnection));
    QVERIFY(serviceBus_->isConnected());
    // The object is registered before the name, so whoever sees the name on the bus can already
    // reach the object.
    QVERIFY(serviceBus_->registerObject(kPath, &recorder_, QDBusConnection::ExportAllSlots));
    QVERIFY(serviceBus_->registerService(kService));
    // Asked through the program's own connection, because that is the one that will send the
    // notifications.
    QTRY_VERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(kService).value());
}

void TestSysMainWindow::stopService()
{
    // Lets the function be called when no service is running, without touching a missing
    // connection.
    if (!serviceBus_)
        return;
    serviceBus_->unregisterService(kService);
    serviceBus_->unregisterObject(kPath);
    // Qt closes a named connection only once no QDBusConnection object refers to it, so the handle
    // goes before the disconnect. The next startService then opens a new connection under the same
    // name.
    serviceBus_.reset();
    QDBusConnection::disconnectFromBus(kServiceConnection);
    QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kService).value());
}

void TestSysMainWindow::emitSignal(const QString& name, const QVariantList& arguments)
{
    // The second argument is the interface, which has the same text as the service name. Sending
    // on serviceBus_ makes the owner of that name the sender of the signal.
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, name);
    signal.setArguments(arguments);
    // A failed check in a helper returns from the helper only; the calling test is marked as
    // failed but runs on.
    QVERIFY(serviceBus_->send(signal));
}

void TestSysMainWindow::textNotification()
{
    system::showTextNotification(QStringLiteral("Backup finished"));
    QTRY_COMPARE(recorder_.notices.size(), 1);
    const Notice notice = recorder_.notices.first();
    QCOMPARE(notice.app, QStringLiteral("Brivola"));
    QCOMPARE(notice.summary, QStringLiteral("Brivola"));
    QCOMPARE(notice.body, QStringLiteral("Backup finished"));
    QVERIFY(notice.actions.contains(QStringLiteral("default")));
    QCOMPARE(notice.hints.value(QStringLiteral("suppress-sound")).toBool(), true);
    QVERIFY(!notice.imageSize.isEmpty());
    // Four bytes a pixel and no padding at the row ends: a picture of 48 by 48 would have to bring
    // 9216 bytes.
    QCOMPARE(notice.imageBytes, notice.imageSize.width() * notice.imageSize.height() * 4);

    // The program learns the id from the reply to Notify, which comes after the recorder has
    // stored the notice, so the table entry needs a wait of its own.
    QTRY_VERIFY(inTable(notice.id));
    const DeliveredNotification noted = system::deliveredNotifications().last();
    QCOMPARE(noted.id, notice.id);
    QCOMPARE(noted.appInstId, kRun);
    QCOMPARE(noted.organizationId, 0);
    QCOMPARE(noted.peerType, quint8(255));
    QCOMPARE(noted.chatId, qint64(0));
    // No message stands behind a plain text, hence -1 here and 255 and 0 for the chat.
    QCOMPARE(noted.messageId, -1);
}

void TestSysMainWindow::messageNotification_data()
{
    QTest::addColumn<bool>("group");
    QTest::newRow("one to one") << false;
    QTest::newRow("group chat") << true;
}

void TestSysMainWindow::messageNotification()
{
    QFETCH(bool, group);
    rig::TestContext context(kOrganization);
    context.initialize();
    context.model()->addUser(msgrig::selfRecord(kSelf, kOrganization), true);
    context.model()->addUser(msgrig::userRecord(kFriend, kOrganization, QStringLiteral("Ada")),
                             true);
    if (group)
        QVERIFY(context.model()->addChat(chatRecord(42)));
    // An incoming one-to-one message is addressed to the user, yet its chat is the one with the
    // sender. A group message is addressed to the group itself.
    const QSharedPointer<tl::TLPeer> to =
        group ? QSharedPointer<tl::TLPeer>(QSharedPointer<tl::TL_peerChat>::create(TLint(42)))
              : msgrig::userPeer(kSelf);
    base::HistoryBaseMessage* item = context.model()->addMessage(message(kFriend, 17, to), true);
    QVERIFY(item && item->history() && item->history()->peer());
    const PeerId chat = item->peerId();
    QCOMPARE(chat.type, group ? PeerId::Chat : PeerId::User);

    system::showMessageNotification(item);
    QTRY_COMPARE(recorder_.notices.size(), 1);
    const Notice notice = recorder_.notices.first();
    QCOMPARE(notice.app, QStringLiteral("Brivola"));
    QCOMPARE(notice.summary, item->history()->peer()->name());
    // In a group the title names the chat, so the body has to say who wrote; in a one-to-one chat
    // the title already does.
    QCOMPARE(notice.body, group ? item->sender()->name() + QStringLiteral(": message 17")
                                : QStringLiteral("message 17"));
    QCOMPARE(notice.hints.value(QStringLiteral("suppress-sound")).toBool(), true);
    const int size = gui::style.notificationPopup.avatarSize;
    QCOMPARE(notice.imageSize, QSize(size, size));

    QTRY_VERIFY(inTable(notice.id));
    const DeliveredNotification noted = system::deliveredNotifications().last();
    QCOMPARE(noted.appInstId, kRun);
    QCOMPARE(noted.organizationId, kOrganization);
    QCOMPARE(noted.peerType, quint8(chat.type));
    QCOMPARE(noted.chatId, chat.id);
    QCOMPARE(noted.messageId, 17);
}

void TestSysMainWindow::bodyGoesAsText_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("body");
    // Holds a link, a local picture, quotes and a bare ampersand, so each character that needs
    // escaping occurs at least once.
    const QString text =
        QStringLiteral("<a href=\"file:///etc/passwd\">news</a> & <img src=\"/tmp/x.png\"/>");
    const QString escaped = QStringLiteral(
        "&lt;a href=&quot;file:///etc/passwd&quot;&gt;news&lt;/a&gt; &amp; "
        "&lt;img src=&quot;/tmp/x.png&quot;/&gt;");
    QTest::newRow("centre reads markup")
        << (kCapabilities +
            QStringList{QStringLiteral("body-markup"), QStringLiteral("body-hyperlinks")})
        << escaped;
    // Without body-markup the text must arrive unchanged, since such a centre would show the
    // escapes literally. An empty capability list counts as plain text too.
    QTest::newRow("centre of plain text") << kCapabilities << text;
    QTest::newRow("centre of no capabilities") << QStringList() << text;
}

// A text that a sender wrote is never read as the centre's markup: no link
// the centre would open, no local picture it would load.
void TestSysMainWindow::bodyGoesAsText()
{
    QFETCH(QStringList, capabilities);
    QFETCH(QString, body);
    // init has already set up the system layer with the default list, so the markup row passes
    // only if the program takes up the list set here.
    recorder_.capabilities = capabilities;
    system::showTextNotification(
        QStringLiteral("<a href=\"file:///etc/passwd\">news</a> & <img src=\"/tmp/x.png\"/>"));
    QTRY_COMPARE(recorder_.notices.size(), 1);
    QCOMPARE(recorder_.notices.first().body, body);
    QCOMPARE(recorder_.notices.first().summary, QStringLiteral("Brivola"));
}

void TestSysMainWindow::nothingBeforeSetUp()
{
    system::releaseDelegates();
    system::showTextNotification(QStringLiteral("early"));
    // With the delegates released, the null item must not be looked into.
    system::showMessageNotification(nullptr);
    QVERIFY(system::initialize());
    system::showTextNotification(QStringLiteral("after set-up"));
    // Calls on one connection arrive in order, so an "early" notice that had been kept and sent
    // later would show up here as the first or as a second one.
    QTRY_COMPARE(recorder_.notices.size(), 1);
    QCOMPARE(recorder_.notices.first().body, QStringLiteral("after set-up"));
    // The reply is noted after the service has seen the call; a late one
    // would land in the next test's table.
    QTRY_VERIFY(inTable(recorder_.notices.first().id));
}

void TestSysMainWindow::noServiceOnTheBus()
{
    stopService();
    // Nobody owns the service name now, so the call ends in an error reply, and no table entry may
    // come of it.
    system::showTextNotification(QStringLiteral("lost"));
    // Replies come back in order: once the second is noted, the first's
    // error has been handled.
    startService();
    system::showTextNotification(QStringLiteral("kept"));
    QTRY_COMPARE(recorder_.notices.size(), 1);
    QTRY_VERIFY(inTable(recorder_.notices.first().id));
    // Exactly one entry proves that the failed call left nothing behind.
    QCOMPARE(system::deliveredNotifications().size(), 1);
    QCOMPARE(recorder_.notices.first().body, QStringLiteral("kept"));
}

void TestSysMainWindow::click_data()
{
    // The calls column is compared only in rows that don't switch context; the first row's empty
    // list is not an expectation.
    QTest::addColumn<qint32>("organization");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("switches");  // the application manager changes context
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("message of an organisation") << 3 << "default" << true << QStringList{};
    QTest::newRow("plain notice") << 0 << "default" << false << QStringList{"activateMainWindow"};
    QTest::newRow("other action") << 3 << "dismiss" << false << QStringList{};
}

void TestSysMainWindow::click()
{
    QFETCH(qint32, organization);
    QFETCH(QString, action);
    QFETCH(bool, switches);
    QFETCH(QStringList, calls);
    // Peer type 1 and chat 42 go with an organisation, 255 and 0 with a plain notice, matching
    // what the program notes itself.
    system::noteDeliveredNotification(
        entry(501, kRun, organization, organization ? 1 : 255, organization ? 42 : 0));
    emitSignal(QStringLiteral("ActionInvoked"), {uint(501), action});
    // Whatever the action, the notification is closed and leaves the table. The facade calls are
    // read right after this wait, so they have to be made by the time the close arrives.
    QTRY_COMPARE(recorder_.closed, QList<uint>{501});
    QVERIFY(!inTable(501));
    const QStringList seen = guitest::facade()->calls;
    if (switches) {
        // The context switch resets the windows; the window is raised last.
        QVERIFY2(seen.contains(QStringLiteral("resetWindows")), qPrintable(seen.join(',')));
        QCOMPARE(seen.count(QStringLiteral("activateMainWindow")), 1);
        QCOMPARE(seen.last(), QStringLiteral("activateMainWindow"));
    } else {
        QCOMPARE(seen, calls);
    }
}

void TestSysMainWindow::clickOfAnotherRun()
{
    // 601 belongs to another run and 777 is in no table; only 602 may be acted on. It is sent
    // last, so its close shows that the two before it were handled without one.
    system::noteDeliveredNotification(entry(601, kRun + 1, 0, 255, 0));
    system::noteDeliveredNotification(entry(602, kRun, 0, 255, 0));
    emitSignal(QStringLiteral("ActionInvoked"), {uint(601), QStringLiteral("default")});
    emitSignal(QStringLiteral("ActionInvoked"), {uint(777), QStringLiteral("default")});
    emitSignal(QStringLiteral("ActionInvoked"), {uint(602), QStringLiteral("default")});
    QTRY_COMPARE(recorder_.closed, QList<uint>{602});
    QVERIFY(inTable(601));
    QCOMPARE(guitest::facade()->calls, QStringList{QStringLiteral("activateMainWindow")});
}

void TestSysMainWindow::closedByTheCentre()
{
    system::noteDeliveredNotification(entry(701, kRun, 3, 1, 42));
    // Reason 2 in the specification is a dismissal by the user. The centre has already removed the
    // notification, so the program must drop its entry without asking for a close or raising the
    // window.
    emitSignal(QStringLiteral("NotificationClosed"), {uint(701), uint(2)});
    QTRY_VERIFY(!inTable(701));
    QVERIFY(recorder_.closed.isEmpty());
    QVERIFY(guitest::facade()->calls.isEmpty());
}

void TestSysMainWindow::withdrawals_data()
{
    QTest::addColumn<quint8>("peerType");
    QTest::addColumn<qint64>("chat");
    QTest::addColumn<QList<uint>>("closed");
    QTest::addColumn<QList<uint>>("left");
    // Peer type 255 takes all four entries, the one of another run included.
    QTest::newRow("every chat") << quint8(255) << qint64(0) << QList<uint>{11, 12, 13, 14}
                                << QList<uint>{};
    // Only 11 matches in full: 12 is in chat 43, 13 has the same chat id under another peer type,
    // and 14 comes from another run.
    QTest::newRow("group chat 42")
        << quint8(1) << qint64(42) << QList<uint>{11} << QList<uint>{12, 13, 14};
}

void TestSysMainWindow::withdrawals()
{
    QFETCH(quint8, peerType);
    QFETCH(qint64, chat);
    QFETCH(QList<uint>, closed);
    QFETCH(QList<uint>, left);
    system::noteDeliveredNotification(entry(11, kRun, 7, 1, 42));
    system::noteDeliveredNotification(entry(12, kRun, 7, 1, 43));
    system::noteDeliveredNotification(entry(13, kRun, 7, 0, 42));
    system::noteDeliveredNotification(entry(14, kRun + 1, 7, 1, 42));
    QVERIFY(system::removeDeliveredNotifications(7, peerType, chat));
    QTRY_COMPARE(recorder_.closed.size(), closed.size());
    QList<uint> seen = recorder_.closed;
    // Sorted because the order of the close requests is not part of the rule. The kept ids below
    // are not sorted, so those entries must also keep their order in the table.
    std::sort(seen.begin(), seen.end());
    QCOMPARE(seen, closed);
    QList<uint> kept;
    for (const DeliveredNotification& e : system::deliveredNotifications())
        kept.append(e.id);
    QCOMPARE(kept, left);
}

void TestSysMainWindow::setupAndShow()
{
    const gui::MainWindowMetrics& metrics = gui::style.mainWindow;
    // A window of its own, because window_ has been shown in init and has made its tray icon.
    TestWindow window;
    window.setupWindow();
    QVERIFY(!window.windowIcon().isNull());
    QCOMPARE(window.minimumSize(), QSize(metrics.minWidth, metrics.minHeight));
    QCOMPARE(window.size(), QSize(metrics.defaultWidth, metrics.defaultHeight));
    QVERIFY(!window.hasCustomTitleBar());
    QCOMPARE(window.isSystemTrayAvailable(), QSystemTrayIcon::isSystemTrayAvailable());

    QCOMPARE(window.traysMade, 0);
    window.showWindow();
    QVERIFY(window.isVisible());
    window.hide();
    window.showWindow();
    // Set-up makes no tray icon, the first showWindow makes one, and showing again after a hide
    // makes no second.
    QCOMPARE(window.traysMade, 1);
    QVERIFY(guitest::showAndExpose(&window));
    QVERIFY(!guitest::saveScreenshot(&window, QStringLiteral("sysmainwindow")).isEmpty());

    const int before = window.geometryChanges;
    window.move(window.pos() + QPoint(20, 10));
    // Tested as "more than before", since one move may be reported more than once. The count is
    // taken anew before the resize, so that the resize has to add to it itself.
    QTRY_VERIFY(window.geometryChanges > before);
    const int moved = window.geometryChanges;
    window.resize(window.size() + QSize(30, 20));
    QTRY_VERIFY(window.geometryChanges > moved);
}

void TestSysMainWindow::unreadBadge()
{
    struct Step {
        qint32 count;
        int updates;
        QString badge;
    };
    TestWindow window;
    system::setDockBadge(QStringLiteral("stale"));
    // The update counts are running totals. Setting 0 on a new window changes nothing, so "stale"
    // stays; 999 is the largest number shown and 1000 becomes ".."; a repeated count gives no
    // update, and going back to 0 clears the text.
    const QList<Step> steps{{0, 0, "stale"}, {999, 1, "999"}, {1000, 2, ".."}, {1000, 2, ".."},
                            {0, 3, ""},      {5, 4, "5"},     {5, 4, "5"}};
    for (const Step& step : steps) {
        window.setUnreadBadge(step.count);
        QCOMPARE(window.trayUpdates, step.updates);
        QCOMPARE(system::dockBadgeText(), step.badge);
        QCOMPARE(window.unreadCount(), step.updates ? step.count : 0);
        // Until the first update the hook has recorded nothing, so there is no text to compare.
        if (step.updates)
            QCOMPARE(window.badgeAtUpdate, step.badge);
    }
}

void TestSysMainWindow::hideWindow()
{
    QCOMPARE(system::SysMainWindow::timings().fullScreenHideDelayMs, 3000);
    TestWindow window;
    window.setupWindow();
    window.show();
    window.hideWindow();
    QVERIFY(!window.isVisible());

    const int saved = system::SysMainWindow::timings().fullScreenHideDelayMs;
    // timings() hands out shared, writable settings, so the short delay holds for every window
    // until the old value is put back at the end.
    system::SysMainWindow::timings().fullScreenHideDelayMs = 30;
    window.showFullScreen();
    QVERIFY(window.isFullScreen());
    window.hideWindow();
    // From full screen the window first returns to normal and stays visible; it hides only when
    // the delay has run out.
    QVERIFY(!window.isFullScreen());
    QVERIFY(window.isVisible());
    QTRY_VERIFY(!window.isVisible());
    system::SysMainWindow::timings().fullScreenHideDelayMs = saved;
}

int main(int argc, char** argv)
{
    QProcess bus;
    bus.setProgram(QStringLiteral("dbus-daemon"));
    // --nofork keeps the daemon as the direct child, so that terminate reaches it; --print-address
    // makes it write its address as a line on standard output.
    bus.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                      QStringLiteral("--print-address")});
    bus.start();
    // If the daemon doesn't start or says nothing within five seconds, the address stays empty and
    // initTestCase reports it.
    if (bus.waitForStarted(5000) && bus.waitForReadyRead(5000))
        busAddress = QString::fromLocal8Bit(bus.readLine()).trimmed();
    // Has to come before the application and any use of sessionBus(), which takes its address from
    // the environment when it first connects.
    qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress.toLocal8Bit());
    int result = 0;
    {
        QApplication app(argc, argv);
        guitest::GuiTestSetup setup;
        TestSysMainWindow test;
        result = QTest::qExec(&test, argc, argv);
    }
    bus.terminate();
    bus.waitForFinished(3000);
    return result;
}

#include "tst_sysmainwindow.moc"
