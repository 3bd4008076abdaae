// Mute states, the settings of one level with their subscribers, and the two
// controllers against the loopback test server.

#include "base/model/notificationsettings.h"
#include "config/globalconfig.h"
#include "tests/base/api/apirig.h"
#include "tl/schema/account/account.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/root/notify.h"
#include "tl/schema/users/users.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using apitest::ApiRig;
using apitest::bytesOf;
using apitest::kWait;
using crv::base::AccountNotificationsController;
using crv::base::NotificationsSettings;
using crv::base::NotificationsSettingsSubscriber;
using crv::base::NotificationsState;
using crv::base::UserNotificationsController;
using testserver::Reply;
using testserver::RequestRule;
using testsupport::LogRecorder;

namespace {

// The largest qint32. As an end of mute it stands for a level switched off for good, in contrast
// to 0, which means not muted.
constexpr qint32 kDisabled = 0x7fffffff;

// Goes through the protocol constructor because the two-bool constructor yields only the ends 0
// and kDisabled. Any other end, such as now + 3600, has to come in as a muted state.
NotificationsState mutedUntil(qint32 until, bool previews)
{
    return NotificationsState(
        QSharedPointer<tl::TL_notifySettingStateMuted>::create(until, previews));
}

QSharedPointer<tl::TLNotifySettingState> enabledTL(bool previews)
{
    return QSharedPointer<tl::TL_notifySettingStateEnabled>::create(previews);
}

QSharedPointer<tl::TLNotifySettingState> disabledTL(bool previews)
{
    return QSharedPointer<tl::TL_notifySettingStateDisabled>::create(previews);
}

// Takes any end, so it can also carry 0 and kDisabled, the two values that have constructors of
// their own. The fromProtocol rows use this to check which constructor comes back.
QSharedPointer<tl::TLNotifySettingState> mutedTL(qint32 until, bool previews)
{
    return QSharedPointer<tl::TL_notifySettingStateMuted>::create(until, previews);
}

// Counts calls without looking at what changed, so a test can tell one notice from two. The tests
// take each subscriber off the settings before it goes out of scope.
class CountingSubscriber : public NotificationsSettingsSubscriber {
public:
    void onNotificationsSettingsChanged() override { ++calls; }
    int calls = 0;
};

// "LEVEL text" of the lines without a category.
QStringList plainLines(const LogRecorder& log)
{
    QStringList out;
    for (const QString& line : log.lines()) {
        // A line without a category splits into two parts, the prefix and "LEVEL text". A category
        // makes a third part and the line is skipped. A message that itself contains " - " would
        // be skipped too.
        const QStringList parts = line.trimmed().split(QStringLiteral(" - "));
        if (parts.size() == 2)
            out.append(parts[1]);
    }
    return out;
}

using StateMaker = std::function<QSharedPointer<tl::TLNotifySettingState>()>;
using SettingsMaker = std::function<QSharedPointer<tl::TLAccountNotifySettings>(
    const QSharedPointer<tl::TLNotifySettingState>&)>;

// Turns a settings type into a value that a data row can hold. The row then says which constructor
// is expected, and accountUpdate() applies it to the state without knowing T.
template <typename T>
SettingsMaker settingsOf()
{
    return [](const QSharedPointer<tl::TLNotifySettingState>& state) {
        return QSharedPointer<T>::create(state);
    };
}

}  // namespace

// QTest carries column values by their meta-type, so the types used in addColumn and QFETCH are
// declared here. The macro specialises a template and therefore has to stand outside the unnamed
// namespace and ahead of the first use.
Q_DECLARE_METATYPE(NotificationsState)
Q_DECLARE_METATYPE(StateMaker)
Q_DECLARE_METATYPE(SettingsMaker)

namespace QTest {
// QCOMPARE prints its operands with this when they differ, for example {0, true} for a default
// state. QTest releases the text with delete[], which is why it must come from qstrdup. The
// specialisation has to precede the first QCOMPARE of two states.
template <>
char* toString(const NotificationsState& state)
{
    return qstrdup(QStringLiteral("{%1, %2}")
                       .arg(state.muteUntil())
                       .arg(state.showPreviews() ? "true" : "false")
                       .toUtf8());
}
}  // namespace QTest

// QTest runs the private slots in the order they are declared. A slot ending in _data fills the
// rows for the slot of the same name, which then runs once for each row.
class TestNotificationSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // init() and cleanup() run around every test and every data row, so each row gets its own
    // begin and end of the rig, while the start of the rig is shared.
    void init();
    void cleanup();

    void construction();
    void toggle_data();
    void toggle();
    void fromProtocol_data();
    void fromProtocol();

    void startValues();
    void equalStateCallsNobody();
    void changesCallEverySubscriberOnce();
    void resetCallsEachOnce();

    void accountUpdate_data();
    void accountUpdate();
    void accountUnknownType_data();
    void accountUnknownType();
    void accountReset();
    void accountFailureIsLogged();
    void accountDestroyedWhilePending();

    void userReset();
    void userUnknownType();
    void userWithoutContext();

private:
    // The methods the client sent, once `last` has arrived.
    QList<quint32> sentUpTo(quint32 last);

    // Declared before rig_ and so destroyed after it: the directory stays on disk for as long as
    // the rig exists.
    QTemporaryDir storage_;
    ApiRig rig_;
};

void TestNotificationSettings::initTestCase()
{
    QVERIFY(storage_.isValid());
    // Set before the rig starts, so that what the rig brings up already finds the temporary
    // directory as its storage root.
    crv::config::setStorageRootPath(storage_.path());
    QString reason;
    // A failure in initTestCase() makes QTest skip all tests, so none of them runs against a rig
    // that did not start. The reason text ends up in the test output.
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
}

void TestNotificationSettings::cleanupTestCase()
{
    rig_.service.tearDown();
}

void TestNotificationSettings::init()
{
    rig_.begin();
}

void TestNotificationSettings::cleanup()
{
    rig_.end();
    // Checked after each row, so a fault the server noted is reported against the test that caused
    // it and not at the end of the run.
    QCOMPARE(rig_.server().faults(), QStringList());
}

// Proves that something was not sent without waiting for a fixed time. A test makes the calls that
// should stay silent, then sends one known request as a marker. Once the marker has arrived, a
// list holding just that entry shows that nothing else went out.
QList<quint32> TestNotificationSettings::sentUpTo(quint32 last)
{
    // qWaitFor keeps the event loop running, which the client needs to send at all. On a timeout
    // the empty list differs from the one-entry list the callers expect, so their QCOMPARE fails.
    if (!QTest::qWaitFor([&] { return rig_.requestMethods().contains(last); }, kWait))
        return {};
    return rig_.requestMethods();
}

void TestNotificationSettings::construction()
{
    // The default state is enabled with previews on, the same value as a muted state whose end is
    // 0.
    QCOMPARE(NotificationsState(), mutedUntil(0, true));
    // The first argument is enabled, the second is previews. Enabled gives the end 0, not enabled
    // gives kDisabled.
    QCOMPARE(NotificationsState(true, false).muteUntil(), 0);
    QCOMPARE(NotificationsState(true, false).showPreviews(), false);
    QCOMPARE(NotificationsState(false, true).muteUntil(), kDisabled);
    // Equality covers both parts. This pair shares the end kDisabled and differs in previews; the
    // next pair shares previews and differs in the end.
    QVERIFY(NotificationsState(false, true) != NotificationsState(false, false));
    QVERIFY(NotificationsState(false, true) != NotificationsState(true, true));
}

void TestNotificationSettings::toggle_data()
{
    // A fixed time handed to isMuted(), isEnabled() and toggled(), so the rows do not depend on
    // the clock.
    const qint32 now = 1700000000;
    QTest::addColumn<NotificationsState>("state");
    QTest::addColumn<qint32>("now");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<NotificationsState>("toggled");

    QTest::newRow("enabled") << NotificationsState(true, true) << now << false
                             << mutedUntil(kDisabled, true);
    // The lowest clock value tried: the end 0 is still before 1, so an enabled state does not
    // count as muted.
    QTest::newRow("enabled at 1") << NotificationsState(true, true) << 1 << false
                                  << mutedUntil(kDisabled, true);
    QTest::newRow("disabled") << NotificationsState(false, false) << now << true
                              << mutedUntil(0, false);
    // Toggling a timed mute drops the time that was left: the result is the end 0, not a shorter
    // mute.
    QTest::newRow("muted for an hour")
        << mutedUntil(now + 3600, true) << now << true << mutedUntil(0, true);
    // An end in the past counts as enabled although it is not 0, so toggling mutes for good.
    // Previews are off here to show that they come through unchanged.
    QTest::newRow("mute ended a second ago")
        << mutedUntil(now - 1, false) << now << false << mutedUntil(kDisabled, false);
    // The end itself still belongs to the mute: with both at 1700000000 the state is muted, and
    // one second later it would not be.
    QTest::newRow("mute ends now") << mutedUntil(now, true) << now << true << mutedUntil(0, true);
}

void TestNotificationSettings::toggle()
{
    QFETCH(NotificationsState, state);
    QFETCH(qint32, now);
    QFETCH(bool, muted);
    QFETCH(NotificationsState, toggled);
    QCOMPARE(state.isMuted(now), muted);
    QCOMPARE(state.isEnabled(now), !muted);
    // The result is one of two ends, 0 or kDisabled. Toggling twice therefore does not bring back
    // a timed mute.
    QCOMPARE(state.toggled(now), toggled);
}

void TestNotificationSettings::fromProtocol_data()
{
    // The row holds a maker, not a state object, so the protocol object is created when the test
    // body runs.
    QTest::addColumn<StateMaker>("make");
    QTest::addColumn<qint32>("muteUntil");
    QTest::addColumn<bool>("previews");
    // The constructor id expected from toTL(). It differs from the incoming one where a muted
    // state carries an end that has its own constructor.
    QTest::addColumn<quint32>("back");

    QTest::newRow("enabled") << StateMaker([] { return enabledTL(false); }) << 0 << false
                             << tl::TL_notifySettingStateEnabled::kTypeId;
    QTest::newRow("disabled") << StateMaker([] { return disabledTL(true); }) << kDisabled << true
                              << tl::TL_notifySettingStateDisabled::kTypeId;
    QTest::newRow("muted") << StateMaker([] { return mutedTL(1700003600, true); }) << 1700003600
                           << true << tl::TL_notifySettingStateMuted::kTypeId;
    // The state keeps the end and the previews, not the constructor it came from. An end of 0 is
    // therefore written back as enabled, and in the next row 0x7fffffff as disabled.
    QTest::newRow("muted 0 is enabled") << StateMaker([] { return mutedTL(0, true); }) << 0 << true
                                        << tl::TL_notifySettingStateEnabled::kTypeId;
    QTest::newRow("muted 0x7fffffff is disabled")
        << StateMaker([] { return mutedTL(kDisabled, false); }) << kDisabled << false
        << tl::TL_notifySettingStateDisabled::kTypeId;
}

void TestNotificationSettings::fromProtocol()
{
    QFETCH(StateMaker, make);
    QFETCH(qint32, muteUntil);
    QFETCH(bool, previews);
    QFETCH(quint32, back);

    const NotificationsState state(make());
    QCOMPARE(state.muteUntil(), muteUntil);
    QCOMPARE(state.showPreviews(), previews);
    const QSharedPointer<tl::TLNotifySettingState> out = state.toTL();
    QCOMPARE(out->typeId(), back);
    // Even where the constructor changes on the way out, reading it again must give an equal
    // state, so nothing is lost in a round trip.
    QCOMPARE(NotificationsState(out), state);
    QCOMPARE(bool(out->showPreviews.value), previews);
    // Only the muted constructor carries an end. For the other two the pointer is null and the id
    // compared above already says everything.
    if (tl::TL_notifySettingStateMuted* muted = out->asNotifySettingStateMuted())
        QCOMPARE(muted->muteUntil.value, muteUntil);
}

void TestNotificationSettings::startValues()
{
    NotificationsSettings settings;
    QCOMPARE(settings.allState(), NotificationsState());
    // The state for all and the states per type are stored apart, so each of them is checked for
    // the default.
    for (int type = 0; type < NotificationsSettings::kTypeCount; ++type)
        QCOMPARE(settings.state(type), NotificationsState());
}

void TestNotificationSettings::equalStateCallsNobody()
{
    NotificationsSettings settings;
    CountingSubscriber subscriber;
    settings.addSubscriber(&subscriber);
    // Setting a value that is already there is not a change. Both the per-type and the common
    // setter must stay silent here.
    settings.setState(2, NotificationsState());
    settings.setAllState(NotificationsState());
    QCOMPARE(subscriber.calls, 0);
    settings.setState(2, NotificationsState(false, true));
    // The same value a second time: of these two calls only the first counts, which leaves the
    // total at 1.
    settings.setState(2, NotificationsState(false, true));
    QCOMPARE(subscriber.calls, 1);
    settings.removeSubscriber(&subscriber);
}

void TestNotificationSettings::changesCallEverySubscriberOnce()
{
    NotificationsSettings settings;
    CountingSubscriber first;
    CountingSubscriber second;
    settings.addSubscriber(&first);
    // Added twice on purpose. The count of 1 after the next change shows that a subscriber is held
    // once, however often it is added.
    settings.addSubscriber(&first);
    settings.addSubscriber(&second);

    settings.setAllState(NotificationsState(false, true));
    QCOMPARE(first.calls, 1);
    QCOMPARE(second.calls, 1);
    QCOMPARE(settings.allState(), NotificationsState(false, true));

    settings.setState(3, mutedUntil(1700000000, false));
    QCOMPARE(first.calls, 2);
    QCOMPARE(settings.state(3), mutedUntil(1700000000, false));
    // setAllState() above left the single types alone: type 0 still has its default although the
    // common state is disabled.
    QCOMPARE(settings.state(0), NotificationsState());

    settings.removeSubscriber(&second);
    // Removing a subscriber that is no longer registered has to be harmless.
    settings.removeSubscriber(&second);
    settings.setState(0, NotificationsState(false, false));
    QCOMPARE(first.calls, 3);
    // The second subscriber saw setAllState() and setState(3) but not setState(0), which came
    // after its removal, so it stays at 2 while the first goes to 3.
    QCOMPARE(second.calls, 2);
    settings.removeSubscriber(&first);
}

void TestNotificationSettings::resetCallsEachOnce()
{
    NotificationsSettings settings;
    CountingSubscriber first;
    CountingSubscriber second;
    settings.addSubscriber(&first);
    settings.addSubscriber(&second);
    settings.reset();
    // Unlike the setters, reset() calls the subscribers even when every value already was the
    // default.
    QCOMPARE(first.calls, 1);
    QCOMPARE(second.calls, 1);

    settings.setState(5, NotificationsState(false, true));
    settings.setAllState(NotificationsState(false, false));
    settings.reset();
    // One call from the first reset, one from each setter and one from the second reset make 4.
    // That last reset restores two values, type 5 and the common state, yet calls only once.
    QCOMPARE(first.calls, 4);
    QCOMPARE(settings.state(5), NotificationsState());
    QCOMPARE(settings.allState(), NotificationsState());
    settings.removeSubscriber(&first);
    settings.removeSubscriber(&second);
}

// Pairs each accepted type number with the settings constructor that must go over the wire. The
// states differ from row to row, so enabled, disabled and timed mutes are each sent at least once.
void TestNotificationSettings::accountUpdate_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<SettingsMaker>("make");
    QTest::addColumn<NotificationsState>("state");
    QTest::newRow("users") << 0 << settingsOf<tl::TL_accountNotifySettingsUsers>()
                           << NotificationsState(false, true);
    QTest::newRow("chats") << 1 << settingsOf<tl::TL_accountNotifySettingsChats>()
                           << NotificationsState(true, false);
    QTest::newRow("channels") << 2 << settingsOf<tl::TL_accountNotifySettingsChannels>()
                              << mutedUntil(1700003600, true);
    QTest::newRow("emails") << 3 << settingsOf<tl::TL_accountNotifySettingsEmails>()
                            << NotificationsState(false, false);
}

void TestNotificationSettings::accountUpdate()
{
    QFETCH(int, type);
    QFETCH(SettingsMaker, make);
    QFETCH(NotificationsState, state);
    using Request = tl::account::TLPUpdateAccountNotifySettings;
    rig_.server().setRule(Request::kTypeId, RequestRule(Reply::Answer));
    LogRecorder log;

    AccountNotificationsController controller;
    controller.updateState(type, state);
    // The request goes out through the event loop, so its arrival is awaited and not checked at
    // once.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(Request::kTypeId).size(), 1, kWait);
    const testserver::ClientItem arrival = rig_.server().arrivals(Request::kTypeId).first();
    QCOMPARE(arrival.constructorId, Request::kTypeId);
    QVERIFY(!arrival.inOrganization);
    // Compares the serialised request as a whole, which covers the settings constructor, the state
    // and the previews in one step.
    QCOMPARE(arrival.method, bytesOf(Request(make(state.toTL()))));
    // The request stays pending until its answer has been handled, so this wait comes before the
    // look at the log.
    QTRY_VERIFY_WITH_TIMEOUT(!controller.hasPendingRequests(), kWait);
    QCOMPARE(plainLines(log), QStringList());
}

void TestNotificationSettings::accountUnknownType_data()
{
    // Types 4 and 5 are refused by the controller, although NotificationsSettings itself takes a
    // state for 5, as resetCallsEachOnce() shows.
    QTest::addColumn<int>("type");
    QTest::newRow("bookmarks") << 4;
    QTest::newRow("anonymous chats") << 5;
    QTest::newRow("negative") << -1;
}

void TestNotificationSettings::accountUnknownType()
{
    QFETCH(int, type);
    const QString line =
        QStringLiteral("ERROR AccountNotificationsController::updateState() unknown peer type");
    rig_.server().setRule(tl::account::TLPResetAccountNotifySettings::kTypeId,
                          RequestRule(Reply::Answer));
    LogRecorder log;
    AccountNotificationsController controller;

    // The refusal is reported at the extended level only. The same call is made twice, first with
    // no line expected, then with exactly one.
    crv::AppLog::instance()->setLogLevel(crv::LogNormal);
    controller.updateState(type, NotificationsState(false, true));
    QCOMPARE(plainLines(log), QStringList());
    crv::AppLog::instance()->setLogLevel(crv::LogExtended);
    controller.updateState(type, NotificationsState(false, true));
    QCOMPARE(plainLines(log), QStringList{line});
    QVERIFY(!controller.hasPendingRequests());

    // The next request is the first that goes out.
    controller.resetAll();
    // Had one of the refused updates been sent, its method would stand in this list beside the
    // reset.
    QCOMPARE(sentUpTo(tl::account::TLPResetAccountNotifySettings::kTypeId),
             QList<quint32>{tl::account::TLPResetAccountNotifySettings::kTypeId});
}

void TestNotificationSettings::accountReset()
{
    using Request = tl::account::TLPResetAccountNotifySettings;
    rig_.server().setRule(Request::kTypeId, RequestRule(Reply::Answer));
    AccountNotificationsController controller;
    controller.resetAll();
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(Request::kTypeId).size(), 1, kWait);
    const testserver::ClientItem arrival = rig_.server().arrivals(Request::kTypeId).first();
    QVERIFY(!arrival.inOrganization);
    QCOMPARE(arrival.method, bytesOf(Request()));
    QTRY_VERIFY_WITH_TIMEOUT(!controller.hasPendingRequests(), kWait);
}

void TestNotificationSettings::accountFailureIsLogged()
{
    // The serialised error object the server sends back; the log line names it as Error::NotFound.
    const QByteArray notFound = bytesOf(tl::TL_errorNotFound());
    rig_.server().setRule(tl::account::TLPUpdateAccountNotifySettings::kTypeId,
                          RequestRule(Reply::Error, notFound));
    rig_.server().setRule(tl::account::TLPResetAccountNotifySettings::kTypeId,
                          RequestRule(Reply::Error, notFound));
    LogRecorder log;
    AccountNotificationsController controller;
    controller.updateState(1, NotificationsState(false, true));
    // A failed request must also stop being pending. Waiting here before the reset is sent fixes
    // the order of the two log lines.
    QTRY_VERIFY_WITH_TIMEOUT(!controller.hasPendingRequests(), kWait);
    controller.resetAll();
    QTRY_VERIFY_WITH_TIMEOUT(!controller.hasPendingRequests(), kWait);
    // The parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    QCOMPARE(plainLines(log),
             (QStringList{QStringLiteral("ERROR TLPUpdateAccountNotifySettings Error::NotFound"),
                          QStringLiteral("ERROR TLPResetAccountNotifySettings Error::NotFound")}));
}

// The controller goes away while its request is unanswered. It has to cancel the request, and an
// answer that still arrives must find nobody and log nothing.
void TestNotificationSettings::accountDestroyedWhilePending()
{
    using Request = tl::account::TLPUpdateAccountNotifySettings;
    rig_.server().setRule(Request::kTypeId, RequestRule(Reply::Hold));
    LogRecorder log;
    auto controller = std::make_unique<AccountNotificationsController>();
    controller->updateState(0, NotificationsState(false, true));
    // Waits until the server holds the request. Destroying the controller earlier could end the
    // request before it was ever sent, and nothing would be there to drop.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().heldCount(), 1, kWait);
    const quint64 msgId = rig_.server().arrivals(Request::kTypeId).first().msgId;

    controller.reset();
    // The client asks the server to drop the answer to exactly this message id, which shows that
    // the destructor cancelled the request.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.dropAnswers(), QList<quint64>{msgId}, kWait);
    rig_.server().releaseHeld();
    // No event marks an answer that is ignored, so the test gives the released one 200 ms to
    // arrive before it looks at the log.
    QTest::qWait(200);
    QCOMPARE(plainLines(log), QStringList());
}

void TestNotificationSettings::userReset()
{
    using Request = tl::users::TLPResetUserNotifySettings;
    rig_.server().setRule(Request::kTypeId, RequestRule(Reply::Answer));
    UserNotificationsController controller(rig_.context.get());
    controller.resetAll();
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(Request::kTypeId).size(), 1, kWait);
    const testserver::ClientItem arrival = rig_.server().arrivals(Request::kTypeId).first();
    // The counterpart to accountReset(): this request belongs to a user inside an organisation, so
    // it travels with the id and token of that organisation.
    QVERIFY(arrival.inOrganization);
    QCOMPARE(arrival.constructorId, quint32(0x99ed7f32));
    QCOMPARE(arrival.organizationId, apitest::kOrganization);
    QCOMPARE(arrival.organizationToken, apitest::organizationToken());
    QCOMPARE(arrival.method, bytesOf(Request()));
    // The pending state is asked of the rig's API here, whereas the account tests ask the
    // controller itself.
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.api()->hasPendingRequests(), kWait);
}

void TestNotificationSettings::userUnknownType()
{
    const QString line =
        QStringLiteral("ERROR UserNotificationsController::updateState() unknown peer type");
    rig_.server().setRule(tl::users::TLPResetUserNotifySettings::kTypeId,
                          RequestRule(Reply::Answer));
    LogRecorder log;
    UserNotificationsController controller(rig_.context.get());
    for (int type : {4, 5, -1})
        controller.updateState(type, NotificationsState(false, true));
    // One line for each refused type. The log level is not touched in this test.
    QCOMPARE(plainLines(log), (QStringList{line, line, line}));

    controller.resetAll();
    QCOMPARE(sentUpTo(tl::users::TLPResetUserNotifySettings::kTypeId),
             QList<quint32>{tl::users::TLPResetUserNotifySettings::kTypeId});
}

// Without a context there is nowhere to send to, so both calls must return without a request and
// without a crash.
void TestNotificationSettings::userWithoutContext()
{
    rig_.server().setRule(tl::account::TLPResetAccountNotifySettings::kTypeId,
                          RequestRule(Reply::Answer));
    UserNotificationsController controller(nullptr);
    controller.updateState(0, NotificationsState(false, true));
    controller.resetAll();
    // The user controller cannot send a marker here, so an account controller, which is built
    // without a context, sends it.
    AccountNotificationsController marker;
    marker.resetAll();
    QCOMPARE(sentUpTo(tl::account::TLPResetAccountNotifySettings::kTypeId),
             QList<quint32>{tl::account::TLPResetAccountNotifySettings::kTypeId});
}

// Supplies main() with an application object, whose event loop the waiting macros need. The moc
// file is included below because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestNotificationSettings)
#include "tst_notificationsettings.moc"
