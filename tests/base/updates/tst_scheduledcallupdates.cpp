// Scheduled calls, meetings, recent calls and call tokens applied through
// the user and transient streams of a real Context: the request
// notifications go through the real notifier to a recording popup and are
// answered there, the answers reach the calls controller, and the calls
// start and stop in the real call manager.

#include "app/core/clock.h"
#include "base/history/desktopnotifier.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/scheduledevent.h"
#include "base/model/scheduledmeeting.h"
#include "base/updates/transientupdateshandler.h"
#include "base/updates/userupdateshandler.h"
#include "base/values/peerid.h"
#include "calls/callentity.h"
#include "calls/callscontroller.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "calls/callsrpcsender.h"
#include "calls/callstimings.h"
#include "calls/managersignalling.h"
#include "config/runtimeconfig.h"
#include "tests/base/updates/handlerrig.h"
#include "tests/support/logrecorder.h"
#include "tests/support/pulserig.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/recent/recent.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/calls/scheduled/scheduled.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/updates/transientupdates.h"
#include "tl/schema/updates/userupdates.h"

#include <QDateTime>
#include <QTest>

#include <memory>

using namespace streamrig;
using crv::CallId;
using crv::DesktopNotifier;
using crv::base::ScheduledCallKey;
using crv::calls::CallsManager;
using testsupport::LogRecorder;
using tl::core::TLstring;
namespace up = tl::updates;
namespace sc = tl::calls::scheduled;
namespace mt = tl::calls::scheduled::meeting;

namespace {

// The own user. Requests scheduled by this id raise no notice, and neither do cancellations made
// by it.
constexpr qint32 kSelf = 1;
// A user id that is not added to the model, for the rows where the handler has to manage without a
// name.
constexpr qint32 kStranger = 99;
constexpr qint32 kOtherOrganization = 8;
constexpr qint64 kCall = 41;
// Wider than 32 bits on purpose of the checks below: cut down to 32 bits it would become 2, and
// the lookups and the notice key would no longer match.
constexpr quint64 kMeeting = 0x100000002;
constexpr qint32 kChat = 42;
constexpr qint64 kStart = 1800000000;
const PeerId kFriendPeer{PeerId::User, kFriend};
// The start of an error line from the user stream. The data rows give just the rest of the line,
// and the tests join the two.
const QString kError = QStringLiteral("ERROR - updates::user - <7> ");
// The same start at information level, which callToken expects for the updates it refuses.
const QString kVerbose = QStringLiteral("INFO - updates::user - <7> ");

// Formats in local time, so the expected subtitle follows the time zone of the machine running the
// test. A fixed text would pass in one zone only.
QString startText(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("hh:mm dd.MM.yyyy"));
}

// The peer is the other side of the call and scheduledBy is the user who asked for it. They are
// separate because the same call with the friend is a request when the friend scheduled it and
// none when the own user did.
QSharedPointer<sc::TL_scheduledCall> callRecord(qint64 id, qint32 peer, qint32 scheduledBy)
{
    return QSharedPointer<sc::TL_scheduledCall>::create(
        TLlong(quint64(id)), handlerrig::peerOf(0, peer), TLint(scheduledBy),
        TLstring(QStringLiteral("Sync")),
        QSharedPointer<tl::TL_realDateTime>::create(TLlong(quint64(kStart))), TLBool(false));
}

// A chat id of 0 means a meeting without a chat. The token "tok" is what meetingEvents expects to
// find unless an update changed it.
QSharedPointer<mt::TL_scheduledMeeting> meetingRecord(quint64 id, qint32 scheduledBy,
                                                      qint32 chatId = 0)
{
    return QSharedPointer<mt::TL_scheduledMeeting>::create(
        TLlong(id), TLint(scheduledBy), TLstring(QStringLiteral("Weekly")),
        QSharedPointer<tl::TL_realDateTime>::create(TLlong(quint64(kStart))),
        TLstring(QStringLiteral("tok")), TLint(chatId), TLBool(false), TLBool(false));
}

QSharedPointer<up::TL_userUpdateRequestScheduledCall> callRequestUpdate(qint32 scheduledBy)
{
    return QSharedPointer<up::TL_userUpdateRequestScheduledCall>::create(
        TLint(kOrganization), callRecord(kCall, kFriend, scheduledBy), TLint(0));
}

QSharedPointer<up::TL_userUpdateRequestScheduledMeeting> meetingRequestUpdate(qint32 scheduledBy)
{
    return QSharedPointer<up::TL_userUpdateRequestScheduledMeeting>::create(
        TLint(kOrganization), meetingRecord(kMeeting, scheduledBy), TLint(0));
}

// Asks for the instance on each use, because cleanup deletes the manager and startScheduledCall
// does so between its attempts. A stored pointer would not outlive that.
CallsManager* manager()
{
    return CallsManager::instance();
}

crv::CallEntity* call()
{
    return manager()->callEntity();
}

// Puts the manager's call into the state a test starts from. The call goes to CONNECTING in each
// case, and for another state it is then marked as accepted and moved on. With CONNECTING it stays
// unaccepted, which together with the incoming flag is a call still ringing here.
void setCall(qint32 organization, qint64 callId, qint32 state, bool incoming)
{
    call()->setIdentity(CallId(organization, kFriendPeer, callId));
    call()->setCallType(crv::Audio);
    call()->setMediaRole(crv::Participant);
    call()->setFlags(crv::Incoming, incoming);
    call()->setState(crv::CONNECTING);
    if (state != crv::CONNECTING) {
        call()->setFlags(crv::Accepted, true);
        call()->setState(state);
    }
}

// The popup records what it is given; the test answers for the user.
class Facade : public rig::RecordingFacade {
public:
    // The notifier needs some object for its popup, and a bare QObject will do because the facade
    // records what is set on it and displays nothing.
    QObject* createNotificationPopup(DesktopNotifier*) override { return new QObject(); }
    void setNotification(QObject*, const crv::DesktopNotification& record) override
    {
        // Appends a copy, so the tests can read the notice after the notifier has dropped it.
        shownNotices.append(record);
    }
    void showScheduledCallRequest(crv::base::ScheduledCall* call) override
    {
        // Screens are recorded as a name followed by an id in text form, so a test can compare the
        // whole entry and a right screen for the wrong call still fails.
        shown.append(
            {QStringLiteral("showScheduledCallRequest"), QString::number(call->key().callId)});
    }
    void showScheduledMeetingRequest(crv::base::ScheduledEvent* meeting) override
    {
        shown.append({QStringLiteral("showScheduledMeetingRequest"),
                      QString::number(meeting->toScheduledMeeting()->id())});
    }
    void showPeerHistory(crv::base::RVPeerData* peer) override
    {
        shown.append({QStringLiteral("showPeerHistory"), QString::number(peer->peerId().id)});
    }
    void showWaitingRoom(crv::base::ScheduledEvent*) override
    {
        // Recorded without an id, so a test that expects no screen at all would notice a waiting
        // room too.
        shown.append({QStringLiteral("showWaitingRoom")});
    }

    // What was handed to a popup. The function notices() reads the notifier instead, which also
    // has the ones still waiting their turn.
    QList<crv::DesktopNotification> shownNotices;
};

// The notices queued or on screen, in order.
QList<crv::DesktopNotification> notices()
{
    QList<crv::DesktopNotification> out;
    DesktopNotifier* notifier = DesktopNotifier::instance();
    // The notice on screen is not part of the queue, so it is put in front. Two equal requests
    // therefore give a list of two, one from current() and one from queue().
    if (notifier->isShowing())
        out.append(notifier->current());
    out.append(notifier->queue());
    return out;
}

}  // namespace

// An update goes in through the rig, its notice comes out of the notifier, and the test answers
// through onPopupResult or the notice's own callback. The answer then shows as a screen recorded
// by facade_ or as a request that reached the server. The sound server, the call library and the
// facade stay for the whole run, while the Context, the call manager and the sender are new for
// each row. Request counts are checked only where the rig runs over the wire.
class TestScheduledCallUpdates : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void callRequest_data();
    void callRequest();
    void callRequestAnswer_data();
    void callRequestAnswer();
    void answerAfterContextGone();
    void meetingRequest_data();
    void meetingRequest();
    void meetingRequestAnswer_data();
    void meetingRequestAnswer();
    void callEvents_data();
    void callEvents();
    void meetingEvents_data();
    void meetingEvents();
    void declinedMeetingAcceptedAgain();
    void callAccepted_data();
    void callAccepted();
    void recentCall();
    void callToken_data();
    void callToken();
    void startScheduledCall_data();
    void startScheduledCall();
    void meetingParticipants_data();
    void meetingParticipants();

private:
    // Looked up at each use, since the user belongs to the model of the current Context.
    crv::base::RVPeerData* friendPeer() const { return rig_.model->user(kFriend); }
    // Requests of that method that reached the server; 0 on the dispatcher.
    int arrived(quint32 methodId);
    // Over the wire: the calls controller declines a call of its own after
    // the answer, and the server has it (with `declines` before it), so
    // whatever the answer sent has arrived too.
    void settleRequests(int declines);

    handlerrig::HandlerRig rig_;
    testsupport::PulseRig pulse_;
    Facade facade_;
    // The runtime configuration is shared by the whole process, so it is kept here and put back
    // after each row.
    crv::config::RuntimeConfig savedRuntime_;
};

void TestScheduledCallUpdates::initTestCase()
{
    // The sound server and its two devices are up before the call library is initialised.
    // cleanupTestCase keeps the reverse order and stops the server last.
    QVERIFY2(pulse_.start(), qPrintable(pulse_.error()));
    QVERIFY2(pulse_.addSpeaker("spk", "Speaker") >= 0, qPrintable(pulse_.error()));
    QVERIFY2(pulse_.addToneMicrophone("mic", "Mic", 440, 0.5), qPrintable(pulse_.error()));
    QVERIFY(rig_.prepareStorage());
    QVERIFY(crv::calls::initializeCallLibrary());
    crv::calls::registerCallSignalling();
    crv::calls::registerContextMembers();
    // Only the address is registered, so facade_ has to outlive the registration. cleanupTestCase
    // sets it back to null while facade_ still exists.
    crv::UiFacade::registerImplementation(&facade_);
    // Taken before any row runs, so it holds the values from before startScheduledCall changes the
    // time-out.
    savedRuntime_ = crv::config::runtimeConfig();
}

void TestScheduledCallUpdates::cleanupTestCase()
{
    crv::config::setRuntimeConfig(savedRuntime_);
    // The notifier goes while the facade it shows popups through is still registered. Likewise the
    // sender and the manager go before the call library is cleaned up.
    DesktopNotifier::deleteInstance();
    crv::UiFacade::registerImplementation(nullptr);
    crv::calls::CallsRpcSender::deleteInstance();
    CallsManager::deleteInstance();
    crv::calls::unregisterContextMembers();
    crv::calls::unregisterCallSignalling();
    crv::calls::cleanupCallLibrary();
    pulse_.stop();
}

void TestScheduledCallUpdates::init()
{
    // callsTimings returns a reference to shared values, so the assignment sets them back to their
    // defaults for this row. The change to endFollowUp has to come after it or it would be lost.
    crv::calls::callsTimings() = crv::calls::CallsTimings();
    crv::calls::callsTimings().endFollowUp = 600000;
    // The notifier and the facade outlive the Context, so whatever an earlier row left in them is
    // dropped before this row counts notices and screens.
    DesktopNotifier::instance()->clear();
    facade_.shown.clear();
    facade_.shownNotices.clear();
    rig_.start();
    rig_.model->addUser(msgrig::userRecord(kFriend, kOrganization, QStringLiteral("Friend")), true);
    // Tells the server to answer the four requests a notice can lead to. callRequestAnswer depends
    // on it, as it waits for the reply to the accept request to end the open request.
    if (handlerrig::kOverWire) {
        for (quint32 method : {sc::TLPAcceptScheduledCallRequest::kTypeId,
                               sc::TLPDeclineScheduledCallRequest::kTypeId,
                               mt::TLPAcceptScheduledMeetingRequest::kTypeId,
                               mt::TLPDeclineScheduledMeetingRequest::kTypeId})
            rig_.server().setRule(method, testserver::RequestRule(testserver::Reply::Answer));
    }
    rig_.listen();
}

void TestScheduledCallUpdates::cleanup()
{
    // The sender and the manager are deleted before the Context stops, and the next row gets new
    // ones from instance().
    crv::calls::CallsRpcSender::deleteInstance();
    CallsManager::deleteInstance();
    DesktopNotifier::instance()->clear();
    rig_.stop();
    crv::config::setRuntimeConfig(savedRuntime_);
}

int TestScheduledCallUpdates::arrived(quint32 methodId)
{
    // The server is touched only when the rig has one. The 0 returned otherwise says nothing about
    // what was sent, so callers check kOverWire before comparing.
    return handlerrig::kOverWire ? int(rig_.server().arrivals(methodId).size()) : 0;
}

void TestScheduledCallUpdates::settleRequests(int declines)
{
    // The rows that reset the model have also lost the friend, whom the scheduled call below needs
    // as its peer.
    if (!rig_.model->user(kFriend))
        rig_.model->addUser(msgrig::userRecord(kFriend, kOrganization, QStringLiteral("Friend")),
                            true);
    // The id is kCall + 100, that is 141, so this call cannot be mixed up with call 41 of the
    // test, and it is added as one that is no longer an open request.
    crv::base::ScheduledEvent* own =
        rig_.model->addScheduledCall(*callRecord(kCall + 100, kFriend, kFriend), 1);
    QVERIFY(own);
    crv::calls::CallsController* controller = crv::calls::CallsController::of(rig_.context.get());
    QVERIFY(controller);
    controller->decline(own->toScheduledCall());
    // Waits for one decline more than the answer should have sent: 2 after a rejected request, 1
    // otherwise. For meetings the caller passes 0, because declining a meeting is a different
    // method and is counted apart.
    QTRY_COMPARE_WITH_TIMEOUT(arrived(sc::TLPDeclineScheduledCallRequest::kTypeId), declines + 1,
                              handlerrig::kWireWait);
}

// A request the own user scheduled from elsewhere is stored but is neither open nor announced. The
// same request sent twice gives two notices, as the notifier does not merge them by their key.
void TestScheduledCallUpdates::callRequest_data()
{
    QTest::addColumn<qint32>("scheduledBy");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("notified");

    QTest::newRow("from the friend") << kFriend << 1 << true;
    QTest::newRow("scheduled by the own user") << kSelf << 1 << false;
    QTest::newRow("the same request twice") << kFriend << 2 << true;
}

void TestScheduledCallUpdates::callRequest()
{
    QFETCH(qint32, scheduledBy);
    QFETCH(int, requests);
    QFETCH(bool, notified);

    for (int i = 0; i < requests; ++i)
        rig_.applyUser(callRequestUpdate(scheduledBy));

    // A scheduled call is found by its peer and its id together, so the key holds the friend as
    // well as 41.
    crv::base::ScheduledEvent* event =
        rig_.model->scheduledCall(ScheduledCallKey{kFriendPeer, quint64(kCall)});
    QVERIFY(event && event->toScheduledCall());
    // Being an open request and raising a notice go together: the call of the own user is in the
    // model but has nothing left to answer.
    QCOMPARE(event->isOpenRequest(), notified);
    QCOMPARE(event->copyTitle(), QStringLiteral("Sync"));
    const QList<crv::DesktopNotification> queued = notices();
    // With two requests this expects two notices. The loop then holds both to the same content,
    // including the same key.
    QCOMPARE(queued.size(), notified ? requests : 0);
    for (const crv::DesktopNotification& record : queued) {
        QCOMPARE(record.text, QStringLiteral("Sync"));
        QCOMPARE(record.title, QStringLiteral("Call request from Friend Last"));
        QCOMPARE(record.subtitle, startText(kStart));
        QCOMPARE(record.acceptLabel, QStringLiteral("Accept"));
        QCOMPARE(record.rejectLabel, QStringLiteral("Reject"));
        QCOMPARE(record.peer, friendPeer());
        QVERIFY(record.persistent);
        // With the friend's id 5 and call 41 the key reads "scheduled-call-0-5-41".
        QCOMPARE(record.key, QStringLiteral("scheduled-call-0-%1-%2").arg(kFriend).arg(kCall));
        QVERIFY(record.onResult);
    }
    // The checks above read the notifier. This one shows that the first notice also reached the
    // popup.
    if (notified)
        QCOMPARE(facade_.shownNotices.first().title,
                 QStringLiteral("Call request from Friend Last"));
}

// Clicking the body opens the request without answering it, accepting opens it and sends an
// accept, and rejecting sends a decline without opening anything. Closing or ignoring the popup
// leaves the request as it is. After a reset of the model the same answers must neither open a
// screen nor send a request.
void TestScheduledCallUpdates::callRequestAnswer_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("resetFirst");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("accepts");
    QTest::addColumn<int>("declines");

    QTest::newRow("body clicked") << int(crv::PopupClicked) << false << true << 0 << 0;
    QTest::newRow("accepted") << int(crv::PopupAccepted) << false << true << 1 << 0;
    QTest::newRow("rejected") << int(crv::PopupRejected) << false << false << 0 << 1;
    QTest::newRow("closed") << int(crv::PopupClosed) << false << false << 0 << 0;
    QTest::newRow("ignored") << int(crv::PopupIgnored) << false << false << 0 << 0;
    QTest::newRow("accepted after the model was reset")
        << int(crv::PopupAccepted) << true << false << 0 << 0;
    QTest::newRow("rejected after the model was reset")
        << int(crv::PopupRejected) << true << false << 0 << 0;
}

void TestScheduledCallUpdates::callRequestAnswer()
{
    QFETCH(int, result);
    QFETCH(bool, resetFirst);
    QFETCH(bool, shown);
    QFETCH(int, accepts);
    QFETCH(int, declines);

    rig_.applyUser(callRequestUpdate(kFriend));
    DesktopNotifier* notifier = DesktopNotifier::instance();
    QVERIFY(notifier->isShowing());
    // The notice stays on screen while the call it speaks of is gone from the model, so its
    // callback has to cope with not finding the call.
    if (resetFirst)
        rig_.model->clear();
    notifier->onPopupResult(result);

    QCOMPARE(facade_.shown.contains(
                 QStringList{QStringLiteral("showScheduledCallRequest"), QString::number(kCall)}),
             shown);
    if (handlerrig::kOverWire) {
        // Must come before the count of accepts. Requests travel asynchronously, and without the
        // wait an expected 0 could be read before a wrong request had arrived.
        settleRequests(declines);
        QCOMPARE(arrived(sc::TLPAcceptScheduledCallRequest::kTypeId), accepts);
    }
    // Only the plain "accepted" row gets here, and the model was not reset in it, so the call is
    // still there to be looked up.
    if (accepts && handlerrig::kOverWire) {
        // The server's answer ends the request, and with it the notice.
        crv::base::ScheduledEvent* event =
            rig_.model->scheduledCall(ScheduledCallKey{kFriendPeer, quint64(kCall)});
        QTRY_VERIFY_WITH_TIMEOUT(!event->isOpenRequest(), handlerrig::kWireWait);
    }
}

// A notice can outlive the Context it came from. Both kinds of callback are taken out of the
// notifier, the Context is stopped, and then each is called with the three results that would
// otherwise act.
void TestScheduledCallUpdates::answerAfterContextGone()
{
    rig_.applyUser(callRequestUpdate(kFriend));
    rig_.applyUser(meetingRequestUpdate(kFriend));
    // The callbacks are copied before the stop, so they can be called afterwards whatever becomes
    // of the notices.
    QList<crv::DesktopNotification::ResultFn> answers;
    for (const crv::DesktopNotification& record : notices())
        answers.append(record.onResult);
    QCOMPARE(answers.size(), 2);
    rig_.stop();
    // Two callbacks with three results make six calls, and none may open a screen or reach into
    // the stopped Context.
    for (const crv::DesktopNotification::ResultFn& answer : std::as_const(answers)) {
        for (int result :
             {int(crv::PopupClicked), int(crv::PopupAccepted), int(crv::PopupRejected)})
            answer(result);
    }

    QVERIFY(facade_.shown.isEmpty());
    // A fresh Context for the clean-up.
    rig_.start();
    rig_.listen();
}

// An unknown user still leads to a notice, with "Unknown" in place of the name. The empty title
// stands for a meeting scheduled by the own user, which gives no notice.
void TestScheduledCallUpdates::meetingRequest_data()
{
    QTest::addColumn<qint32>("scheduledBy");
    QTest::addColumn<QString>("title");  // empty: no notice

    QTest::newRow("from the friend") << kFriend << "Meeting request from Friend Last";
    QTest::newRow("from an unknown user") << kStranger << "Meeting request from Unknown";
    QTest::newRow("scheduled by the own user") << kSelf << QString();
}

void TestScheduledCallUpdates::meetingRequest()
{
    QFETCH(qint32, scheduledBy);
    QFETCH(QString, title);

    rig_.applyUser(meetingRequestUpdate(scheduledBy));

    crv::base::ScheduledEvent* event = rig_.model->scheduledMeeting(kMeeting);
    QVERIFY(event && event->toScheduledMeeting());
    QCOMPARE(event->isOpenRequest(), !title.isEmpty());
    const QList<crv::DesktopNotification> queued = notices();
    QCOMPARE(queued.size(), title.isEmpty() ? 0 : 1);
    // The meeting is stored all the same, so the members of the Context have to hear of it even
    // though the user gets no notice.
    if (title.isEmpty()) {
        // Only the change is told.
        QVERIFY(rig_.member->names().contains(QStringLiteral("onScheduledMeetingUpdated")));
        return;
    }
    const crv::DesktopNotification& record = queued.first();
    QCOMPARE(record.text, QStringLiteral("Weekly"));
    QCOMPARE(record.title, title);
    QCOMPARE(record.subtitle, startText(kStart));
    QCOMPARE(record.acceptLabel, QStringLiteral("Accept"));
    QCOMPARE(record.rejectLabel, QStringLiteral("Reject"));
    // A meeting request carries no peer, unlike a call request, even when the friend scheduled it.
    QCOMPARE(record.peer, nullptr);
    QVERIFY(record.persistent);
    // The full 64-bit id is in the key: 0x100000002 gives "scheduled-meeting-4294967298".
    QCOMPARE(record.key, QStringLiteral("scheduled-meeting-%1").arg(kMeeting));
}

// Accepting a meeting sends the request and opens nothing, while accepting a call also shows the
// call. Once the meeting is cancelled, a late accept sends nothing but a late reject still sends
// its decline.
void TestScheduledCallUpdates::meetingRequestAnswer_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("closedFirst");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("accepts");
    QTest::addColumn<int>("declines");

    QTest::newRow("body clicked") << int(crv::PopupClicked) << false << true << 0 << 0;
    QTest::newRow("accepted") << int(crv::PopupAccepted) << false << false << 1 << 0;
    QTest::newRow("rejected") << int(crv::PopupRejected) << false << false << 0 << 1;
    QTest::newRow("closed") << int(crv::PopupClosed) << false << false << 0 << 0;
    QTest::newRow("accepted after it was cancelled")
        << int(crv::PopupAccepted) << true << false << 0 << 0;
    QTest::newRow("rejected after it was cancelled")
        << int(crv::PopupRejected) << true << false << 0 << 1;
}

void TestScheduledCallUpdates::meetingRequestAnswer()
{
    QFETCH(int, result);
    QFETCH(bool, closedFirst);
    QFETCH(bool, shown);
    QFETCH(int, accepts);
    QFETCH(int, declines);

    rig_.applyUser(meetingRequestUpdate(kFriend));
    DesktopNotifier* notifier = DesktopNotifier::instance();
    QVERIFY(notifier->isShowing());
    // The popup's own callback, kept by the test: closing the meeting takes
    // the notice away.
    const crv::DesktopNotification::ResultFn answer = notifier->current().onResult;
    // The closedFirst rows call this directly, so it must be set; the others go through the
    // notifier.
    QVERIFY(answer);
    if (closedFirst) {
        rig_.applyUser(QSharedPointer<up::TL_userUpdateCancelScheduledMeeting>::create(
            TLint(kOrganization), TLlong(kMeeting), TLint(kFriend),
            TLstring(QStringLiteral("Weekly")), TLint(0)));
        // The cancelled meeting stays in the model as closed. The late answer finds it and has to
        // judge by its state, which differs from the call rows where the model was emptied.
        QVERIFY(rig_.model->scheduledMeeting(kMeeting)->isClosed());
        answer(result);
    } else {
        notifier->onPopupResult(result);
    }

    QCOMPARE(facade_.shown.contains(QStringList{QStringLiteral("showScheduledMeetingRequest"),
                                                QString::number(kMeeting)}),
             shown);
    if (handlerrig::kOverWire) {
        // The decline sent in here is for a call, so it leaves the two meeting counts below
        // untouched.
        settleRequests(0);
        QCOMPARE(arrived(mt::TLPAcceptScheduledMeetingRequest::kTypeId), accepts);
        QCOMPARE(arrived(mt::TLPDeclineScheduledMeetingRequest::kTypeId), declines);
    }
}

// A row with both openAfter and closedAfter set expects a closed call that is no open request,
// because the test checks openAfter && !closedAfter. An accept or a reminder ends the request and
// leaves the call in place, while a start, an expiry or a cancellation closes it.
void TestScheduledCallUpdates::callEvents_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("known");
    QTest::addColumn<qint32>("by");
    QTest::addColumn<bool>("openAfter");
    QTest::addColumn<bool>("closedAfter");
    QTest::addColumn<QString>("line");    // empty: nothing logged
    QTest::addColumn<QString>("notice");  // empty: none

    const QString cancelled = QStringLiteral("Call has been cancelled");
    QTest::newRow("accepted") << "AcceptScheduledCallRequest" << true << kFriend << false << false
                              << QString() << QString();
    QTest::newRow("accepted, unknown call")
        << "AcceptScheduledCallRequest" << false << kFriend << false << false
        << "AcceptScheduledCallRequest: call not found" << QString();
    QTest::newRow("notified") << "NotifyScheduledCall" << true << kFriend << false << false
                              << QString() << QString();
    QTest::newRow("notified, unknown call")
        << "NotifyScheduledCall" << false << kFriend << false << false
        << "NotifyScheduledCall: call not found" << QString();
    QTest::newRow("started") << "ScheduledCallStarted" << true << kFriend << true << true
                             << QString() << QString();
    QTest::newRow("started, unknown call")
        << "ScheduledCallStarted" << false << kFriend << false << false
        << "ScheduledCallStarted: call not found" << QString();
    QTest::newRow("expired") << "ScheduledCallExpired" << true << kFriend << true << true
                             << QString() << QString();
    QTest::newRow("expired, unknown call")
        << "ScheduledCallExpired" << false << kFriend << false << false
        << "ScheduledCallExpired: call not found" << QString();
    QTest::newRow("cancelled by the friend")
        << "CancelScheduledCall" << true << kFriend << true << true << QString() << cancelled;
    QTest::newRow("cancelled by the own user")
        << "CancelScheduledCall" << true << kSelf << true << true << QString() << QString();
    // A cancellation carries the title and the user who cancelled, so the friend's cancellation is
    // announced even when the call itself is not known. The error line comes in addition to the
    // notice.
    QTest::newRow("unknown call cancelled by the friend")
        << "CancelScheduledCall" << false << kFriend << false << false
        << "CancelScheduledCall: call not found" << cancelled;
}

void TestScheduledCallUpdates::callEvents()
{
    QFETCH(QString, type);
    QFETCH(bool, known);
    QFETCH(qint32, by);
    QFETCH(bool, openAfter);
    QFETCH(bool, closedAfter);
    QFETCH(QString, line);
    QFETCH(QString, notice);

    crv::base::ScheduledEvent* event = nullptr;
    if (known) {
        // Added straight to the model with status 0, which makes it an open request. No update is
        // involved, so no request notice gets into the count at the end.
        event = rig_.model->addScheduledCall(*callRecord(kCall, kFriend, kFriend), 0);
        QVERIFY(event->isOpenRequest());
    }
    const TLint org{kOrganization};
    const TLlong id{quint64(kCall)};
    const QSharedPointer<tl::TLPeer> peer = handlerrig::peerOf(0, kFriend);
    LogRecorder log;
    // The type picks the update by name, and any name not matched here ends in the last branch as
    // a cancellation. A new kind of event therefore needs its own branch as well as a row.
    if (type == QLatin1String("AcceptScheduledCallRequest"))
        rig_.applyUser(QSharedPointer<up::TL_userUpdateAcceptScheduledCallRequest>::create(
            org, callRecord(kCall, kFriend, kFriend), TLint(0)));
    else if (type == QLatin1String("NotifyScheduledCall"))
        rig_.applyUser(QSharedPointer<up::TL_userUpdateNotifyScheduledCall>::create(
            org, callRecord(kCall, kFriend, kFriend), TLlong(300), TLint(0)));
    else if (type == QLatin1String("ScheduledCallStarted"))
        rig_.applyUser(
            QSharedPointer<up::TL_userUpdateScheduledCallStarted>::create(org, id, peer, TLint(0)));
    else if (type == QLatin1String("ScheduledCallExpired"))
        rig_.applyUser(
            QSharedPointer<up::TL_userUpdateScheduledCallExpired>::create(org, id, peer, TLint(0)));
    else
        rig_.applyUser(QSharedPointer<up::TL_userUpdateCancelScheduledCall>::create(
            org, id, peer, TLint(by), TLstring(QStringLiteral("Sync")), TLint(0)));

    // The pointer from before the update is used again, since a closed call stays in the model as
    // the same object. For an unknown call the update must not create one, not even an accept or a
    // reminder, which carry the full record.
    if (event) {
        QCOMPARE(event->isOpenRequest(), openAfter && !closedAfter);
        QCOMPARE(event->isClosed(), closedAfter);
    } else {
        QVERIFY(!rig_.model->scheduledCall(ScheduledCallKey{kFriendPeer, quint64(kCall)}));
    }
    // Counting the lines of the user stream first shows that nothing else was logged. The text of
    // the one expected line is compared after that.
    QCOMPARE(log.lines().filter(QStringLiteral(" - updates::user - ")).size(),
             line.isEmpty() ? 0 : 1);
    if (!line.isEmpty())
        QCOMPARE(log.count(kError + line), 1);
    const QList<crv::DesktopNotification> queued = notices();
    QCOMPARE(queued.size(), notice.isEmpty() ? 0 : 1);
    if (!notice.isEmpty()) {
        QCOMPARE(queued.first().title, notice);
        QCOMPARE(queued.first().text, QStringLiteral("Sync"));
        QCOMPARE(queued.first().peer, friendPeer());
        // News of a cancellation needs no answer, so this notice is not persistent and has no
        // buttons, unlike the request before it.
        QVERIFY(!queued.first().persistent);
        QVERIFY(queued.first().acceptLabel.isEmpty() && queued.first().rejectLabel.isEmpty());
    }
}

// The column value is the cancelling user for a cancellation and the chat for a start, and the
// other types do not read it. The column shown holds a notice title, except for "showPeerHistory",
// which names a screen.
void TestScheduledCallUpdates::meetingEvents_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("known");
    QTest::addColumn<qint32>("value");  // user id or chat id
    QTest::addColumn<bool>("open");     // afterwards
    QTest::addColumn<bool>("closed");
    QTest::addColumn<qint64>("chatId");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");  // a notice title or a screen

    const QString cancelled = QStringLiteral("Meeting has been cancelled");
    // An accept creates a meeting that is not known yet, unlike the accept of a scheduled call. It
    // also brings the chat id, which a known meeting takes over in the next row.
    QTest::newRow("accepted, meeting created")
        << "AcceptScheduledMeetingRequest" << false << 0 << false << false << qint64(kChat)
        << QString() << QString();
    QTest::newRow("accepted, known meeting")
        << "AcceptScheduledMeetingRequest" << true << 0 << false << false << qint64(kChat)
        << QString() << QString();
    QTest::newRow("cancelled by the friend") << "CancelScheduledMeeting" << true << kFriend << false
                                             << true << qint64(0) << QString() << cancelled;
    QTest::newRow("cancelled by the own user") << "CancelScheduledMeeting" << true << kSelf << false
                                               << true << qint64(0) << QString() << QString();
    // The meeting is closed although the user is not known. Without a user there is an error line
    // and no notice.
    QTest::newRow("cancelled by an unknown user")
        << "CancelScheduledMeeting" << true << kStranger << false << true << qint64(0)
        << "CancelScheduledMeeting: user not found" << QString();
    QTest::newRow("unknown meeting cancelled by the friend")
        << "CancelScheduledMeeting" << false << kFriend << false << false << qint64(0)
        << "CancelScheduledMeeting: meeting not found" << cancelled;
    // A new token changes nothing else, so the request stays open. A reminder, two rows further
    // on, ends it.
    QTest::newRow("token changed") << "ChangeScheduledMeetingInvitationToken" << true << 0 << true
                                   << false << qint64(0) << QString() << QString();
    QTest::newRow("token, unknown meeting")
        << "ChangeScheduledMeetingInvitationToken" << false << 0 << false << false << qint64(0)
        << "ChangeScheduledMeetingInvitationToken: meeting not found" << QString();
    QTest::newRow("notified") << "NotifyScheduledMeeting" << true << 0 << false << false
                              << qint64(0) << QString() << QString();
    QTest::newRow("notified, unknown meeting")
        << "NotifyScheduledMeeting" << false << 0 << false << false << qint64(0)
        << "NotifyScheduledMeeting: meeting not found" << QString();
    // A start does not close a meeting or end its request, whereas a scheduled call is closed when
    // it starts. A chat id of 0 means there is no chat to open, which is not an error.
    QTest::newRow("started without a chat") << "ScheduledMeetingStarted" << true << 0 << true
                                            << false << qint64(0) << QString() << QString();
    QTest::newRow("started in a known chat")
        << "ScheduledMeetingStarted" << true << kChat << true << false << qint64(kChat) << QString()
        << "showPeerHistory";
    // Chat 77 is not in the model. The meeting still takes the id, but no screen can be opened, so
    // an error line is expected instead.
    QTest::newRow("started in an unknown chat")
        << "ScheduledMeetingStarted" << true << 77 << true << false << qint64(77)
        << "ScheduledMeetingStarted: meeting chat not found" << QString();
    QTest::newRow("started, unknown meeting")
        << "ScheduledMeetingStarted" << false << kChat << false << false << qint64(0)
        << "ScheduledMeetingStarted: meeting not found" << QString();
}

void TestScheduledCallUpdates::meetingEvents()
{
    QFETCH(QString, type);
    QFETCH(bool, known);
    QFETCH(qint32, value);
    QFETCH(bool, open);
    QFETCH(bool, closed);
    QFETCH(qint64, chatId);
    QFETCH(QString, line);
    QFETCH(QString, shown);

    // Present in each row, so whether a start finds its chat depends on the id in the row alone.
    rig_.model->findOrCreateChat(kChat);
    if (known)
        QVERIFY(rig_.model->addScheduledMeeting(*meetingRecord(kMeeting, kFriend), true));
    const TLint org{kOrganization};
    const TLlong id{kMeeting};
    LogRecorder log;
    // As in callEvents, the last branch takes any type not named before it, here the start of a
    // meeting.
    if (type == QLatin1String("AcceptScheduledMeetingRequest"))
        rig_.applyUser(QSharedPointer<up::TL_userUpdateAcceptScheduledMeetingRequest>::create(
            org, meetingRecord(kMeeting, kFriend, kChat), TLint(kSelf), TLint(0)));
    else if (type == QLatin1String("CancelScheduledMeeting"))
        rig_.applyUser(QSharedPointer<up::TL_userUpdateCancelScheduledMeeting>::create(
            org, id, TLint(value), TLstring(QStringLiteral("Weekly")), TLint(0)));
    else if (type == QLatin1String("ChangeScheduledMeetingInvitationToken"))
        rig_.applyUser(
            QSharedPointer<up::TL_userUpdateChangeScheduledMeetingInvitationToken>::create(
                org, id, TLstring(QStringLiteral("fresh")), TLint(0)));
    else if (type == QLatin1String("NotifyScheduledMeeting"))
        rig_.applyUser(QSharedPointer<up::TL_userUpdateNotifyScheduledMeeting>::create(
            org, meetingRecord(kMeeting, kFriend), TLlong(300), TLint(0)));
    else
        rig_.applyUser(QSharedPointer<up::TL_userUpdateScheduledMeetingStarted>::create(
            org, id, TLint(value), TLint(0)));

    crv::base::ScheduledEvent* event = rig_.model->scheduledMeeting(kMeeting);
    // Computed from the row instead of being a column: a meeting exists afterwards if it was there
    // before or if the accept created it.
    const bool exists = known || type == QLatin1String("AcceptScheduledMeetingRequest");
    QCOMPARE(event != nullptr, exists);
    if (event) {
        crv::base::meetings::ScheduledMeeting* meeting = event->toScheduledMeeting();
        QCOMPARE(meeting->isOpenRequest(), open);
        QCOMPARE(meeting->isClosed(), closed);
        QCOMPARE(meeting->chatId(), chatId);
        // The update that changes the token is the one expected to leave "fresh". The others keep
        // "tok", which the accept and reminder records carry too.
        QCOMPARE(meeting->invitationToken(),
                 type == QLatin1String("ChangeScheduledMeetingInvitationToken")
                     ? QStringLiteral("fresh")
                     : QStringLiteral("tok"));
    }
    QCOMPARE(log.lines().filter(QStringLiteral(" - updates::user - ")).size(),
             line.isEmpty() ? 0 : 1);
    if (!line.isEmpty())
        QCOMPARE(log.count(kError + line), 1);
    const QList<crv::DesktopNotification> queued = notices();
    if (shown == QLatin1String("showPeerHistory")) {
        // Compared as a whole list, so a second screen would fail as well. The function returns
        // here because the checks below expect no screen.
        const QList<QStringList> screens{
            {QStringLiteral("showPeerHistory"), QString::number(kChat)}};
        QCOMPARE(facade_.shown, screens);
        QVERIFY(queued.isEmpty());
        return;
    }
    QVERIFY(facade_.shown.isEmpty());
    QCOMPARE(queued.size(), shown.isEmpty() ? 0 : 1);
    if (!shown.isEmpty()) {
        QCOMPARE(queued.first().title, shown);
        QCOMPARE(queued.first().text, QStringLiteral("Weekly"));
        // A cancelled meeting is announced without a peer, while the notice of a cancelled call
        // names the friend.
        QCOMPARE(queued.first().peer, nullptr);
        QVERIFY(!queued.first().persistent);
    }
}

// Declining closes the meeting here (the server cancels it for the one who
// declined); joining it later by its link accepts it again.
void TestScheduledCallUpdates::declinedMeetingAcceptedAgain()
{
    QVERIFY(rig_.model->addScheduledMeeting(*meetingRecord(kMeeting, kFriend), true));
    const TLint org{kOrganization};
    // Cancelled in the name of the own user, which is how a decline comes back from the server.
    rig_.applyUser(QSharedPointer<up::TL_userUpdateCancelScheduledMeeting>::create(
        org, TLlong(kMeeting), TLint(kSelf), TLstring(QStringLiteral("Weekly")), TLint(0)));
    crv::base::meetings::ScheduledMeeting* meeting =
        rig_.model->scheduledMeeting(kMeeting)->toScheduledMeeting();
    QVERIFY(meeting->isClosed());

    // What a waiting room for the meeting sees whenever it hears of it.
    QList<bool> closedWhenHeard;
    // Notes the state of the meeting at the moment of each notification instead of at the end. A
    // handler that told of the change first and reopened the meeting afterwards would pass the
    // final checks but not this one.
    rig_.member->onCall = [&](const rig::Call& call) {
        if (call.name == QLatin1String("onScheduledMeetingUpdated") && call.object == meeting)
            closedWhenHeard.append(meeting->isClosed());
    };
    rig_.applyUser(QSharedPointer<up::TL_userUpdateAcceptScheduledMeetingRequest>::create(
        org, meetingRecord(kMeeting, kFriend), TLint(kSelf), TLint(0)));
    // The hook refers to local variables of this function, so it is removed before the checks
    // below, any of which can leave the function early.
    rig_.member->onCall = nullptr;

    // The accept has to reopen the same object. A new one would leave holders of the old pointer
    // with a meeting that stays closed.
    QCOMPARE(rig_.model->scheduledMeeting(kMeeting), meeting);
    QVERIFY(!meeting->isClosed());
    QVERIFY(!meeting->isOpenRequest());
    QCOMPARE(meeting->status(), 1);
    // Needed beside the next check, which an empty list would pass without the meeting having been
    // heard of.
    QVERIFY(!closedWhenHeard.isEmpty());
    QVERIFY(!closedWhenHeard.contains(true));
}

// Tells which call stops when the user stream reports that call 41 was accepted. It has to be
// incoming, still ringing, and match in both id and organisation, and the last four rows each
// break one of these conditions.
void TestScheduledCallUpdates::callAccepted_data()
{
    QTest::addColumn<qint32>("organization");
    QTest::addColumn<qint64>("callId");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("incoming");
    QTest::addColumn<bool>("stopped");

    const int connecting = crv::CONNECTING;
    QTest::newRow("ringing here") << kOrganization << kCall << connecting << true << true;
    QTest::newRow("outgoing") << kOrganization << kCall << connecting << false << false;
    QTest::newRow("already accepted")
        << kOrganization << kCall << int(crv::PREACTIVE) << true << false;
    QTest::newRow("another call ringing")
        << kOrganization << qint64(78) << connecting << true << false;
    QTest::newRow("same id in another organisation")
        << kOtherOrganization << kCall << connecting << true << false;
}

void TestScheduledCallUpdates::callAccepted()
{
    QFETCH(qint32, organization);
    QFETCH(qint64, callId);
    QFETCH(int, state);
    QFETCH(bool, incoming);
    QFETCH(bool, stopped);

    setCall(organization, callId, state, incoming);
    LogRecorder log;
    rig_.applyUser(QSharedPointer<up::TL_userUpdateCallAccepted>::create(
        TLint(kOrganization), TLlong(quint64(kCall)), TLint(0)));

    // A stopped call is found in DISCONNECTING, and in the other rows the state set before is
    // unchanged.
    QCOMPARE(call()->state(), stopped ? qint32(crv::DISCONNECTING) : qint32(state));
    // The empty key stops whatever call is current.
    QCOMPARE(log.count(QStringLiteral("stop call  ( [callId] = %1 )").arg(CallId().toString())),
             stopped ? 1 : 0);
    // An accepted call that does not concern this one is normal, so the user stream logs nothing
    // in any row.
    QVERIFY(log.lines().filter(QStringLiteral(" - updates::user - ")).isEmpty());
}

// The same update is applied twice. The second must neither add an entry nor replace the first, so
// the pointer, the list and the number of notifications are all checked.
void TestScheduledCallUpdates::recentCall()
{
    const auto update = QSharedPointer<up::TL_userUpdateNewRecentCall>::create(
        TLint(kOrganization),
        QSharedPointer<tl::calls::recent::TL_recentCall>::create(
            TLlong(quint64(kCall)), handlerrig::peerOf(0, kFriend),
            QSharedPointer<tl::calls::TL_callTypeRegular>::create(),
            TLstring(QStringLiteral("Talk")), TLBool(true),
            QSharedPointer<tl::TL_realDateTime>::create(TLlong(quint64(kStart))), TLint(30),
            TLBool(true)),
        TLint(0));
    rig_.applyUser(update);
    crv::base::RecentCall* first = rig_.model->recentCall(kCall);
    QVERIFY(first);
    QCOMPARE(first->title(), QStringLiteral("Talk"));
    QCOMPARE(first->peer(), friendPeer());
    QCOMPARE(first->duration(), 30);
    rig_.applyUser(update);

    QCOMPARE(rig_.model->recentCall(kCall), first);
    QCOMPARE(rig_.model->recentCalls(), QList<crv::base::RecentCall*>{first});
    // Two updates but one notification: the members hear of the call when it is added and not when
    // it comes again.
    QCOMPARE(rig_.member->names().count(QStringLiteral("onRecentCallAdded")), 1);
}

// The chat holds version 5, so 6 brings the new token while 5 and 4 are refused. The anonymous
// chat has the same number as the known chat, 42, and must not be taken for it.
void TestScheduledCallUpdates::callToken_data()
{
    QTest::addColumn<bool>("chatPeer");
    QTest::addColumn<qint32>("chatId");
    QTest::addColumn<qint32>("version");
    QTest::addColumn<QString>("token");  // afterwards
    QTest::addColumn<QString>("line");

    QTest::newRow("newer version") << true << kChat << 6 << "new-token" << QString();
    QTest::newRow("equal version") << true << kChat << 5 << "old-token"
                                   << "CallToken: old version";
    QTest::newRow("older version") << true << kChat << 4 << "old-token"
                                   << "CallToken: old version";
    QTest::newRow("unknown chat") << true << 77 << 6 << "old-token"
                                  << "CallToken: chat not found";
    QTest::newRow("anonymous chat") << false << kChat << 6 << "old-token"
                                    << "CallToken: chat not found";
}

void TestScheduledCallUpdates::callToken()
{
    QFETCH(bool, chatPeer);
    QFETCH(qint32, chatId);
    QFETCH(qint32, version);
    QFETCH(QString, token);
    QFETCH(QString, line);

    crv::base::RVChat* chat = rig_.model->findOrCreateChat(kChat);
    // Gives the chat the version and token the rows are measured against.
    chat->setVersion(5);
    chat->setCallInvitationToken(QStringLiteral("old-token"));
    rig_.delivered(nullptr);
    QSharedPointer<tl::calls::conference::TLConferencePeer> peer;
    if (chatPeer)
        peer = QSharedPointer<tl::calls::conference::TL_conferencePeerChat>::create(TLint(chatId));
    else
        peer = QSharedPointer<tl::calls::conference::TL_conferencePeerAnonymousChat>::create(
            TLlong(quint64(chatId)));
    LogRecorder log;
    rig_.applyUser(QSharedPointer<up::TL_userUpdateCallToken>::create(
        TLint(kOrganization), peer, TLstring(QStringLiteral("new-token")), TLint(version),
        TLint(0)));

    QCOMPARE(chat->callInvitationToken(), token);
    // The version stays 5 even when the token of version 6 was taken, just as with the member
    // count of a channel.
    QCOMPARE(chat->version(), 5);
    // The change is told only when the token was taken. A refused update leaves the flags at 0.
    QCOMPARE(rig_.delivered(chat), line.isEmpty() ? 0x800000 : 0);
    const QStringList lines = log.lines().filter(QStringLiteral(" - updates::user - "));
    QCOMPARE(lines.size(), line.isEmpty() ? 0 : 1);
    if (!line.isEmpty())
        QVERIFY2(lines.first().contains(kVerbose + line), qPrintable(lines.first()));
    // The token stays out of the log.
    QVERIFY(log.lines().filter(QStringLiteral("new-token")).isEmpty());
}

// The age is what is left after the time-out of 30 seconds. An age of 0 dates the update at now -
// 30, which is already too old, 10 gives now - 40, and -1 gives now - 29, the oldest that still
// starts a call.
void TestScheduledCallUpdates::startScheduledCall_data()
{
    QTest::addColumn<bool>("known");
    QTest::addColumn<int>("age");  // seconds behind the server time, less the time-out
    QTest::addColumn<bool>("started");

    QTest::newRow("exactly the time-out old") << true << 0 << false;
    QTest::newRow("older") << true << 10 << false;
    QTest::newRow("one second newer") << true << -1 << true;
    QTest::newRow("one second newer, call not listed yet") << false << -1 << true;
}

void TestScheduledCallUpdates::startScheduledCall()
{
    QFETCH(bool, known);
    QFETCH(int, age);
    QFETCH(bool, started);

    crv::config::RuntimeConfig runtime = crv::config::runtimeConfig();
    // The date below is computed with the same 30, so the two numbers have to change together.
    // cleanup puts the saved configuration back.
    runtime.acceptTimeout = 30;
    crv::config::setRuntimeConfig(runtime);
    if (known)
        rig_.model->addScheduledCall(*callRecord(kCall, kFriend, kFriend), 1);
    // The handler must read the server time read here: the update goes
    // early in a second, and again when the time moved on meanwhile (a
    // reply from the server may also shift its offset by a second).
    qint32 now = 0;
    // Declared outside the loop with now and log, since the warning expected after it contains the
    // values of the last attempt.
    qint32 date = 0;
    std::unique_ptr<LogRecorder> log;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // An earlier attempt may already have started the call, so each attempt begins with a new
        // sender and manager, and the manager's call is inactive again.
        crv::calls::CallsRpcSender::deleteInstance();
        CallsManager::deleteInstance();
        // Waits for the first 300 ms of a second, which leaves about 700 ms for the update before
        // the local clock turns.
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentMSecsSinceEpoch() % 1000 < 300, 2000);
        now = crv::appClock()->serverTime();
        date = now - 30 - age;
        // A new recorder for each attempt keeps the warning of a repeated attempt out of the
        // count.
        log = std::make_unique<LogRecorder>();
        rig_.applyTransient(QSharedPointer<up::TL_transientUpdateStartScheduledCall>::create(
            TLint(kOrganization), callRecord(kCall, kFriend, kFriend), TLlong(900),
            TLstring(QStringLiteral("join-token")), handlerrig::peerOf(0, kFriend), TLint(date),
            TLBool(true)));
        // The same time before and after means the handler worked with now as well, so the limit
        // was tested to the exact second.
        if (crv::appClock()->serverTime() == now)
            break;
    }

    crv::base::ScheduledEvent* event =
        rig_.model->scheduledCall(ScheduledCallKey{kFriendPeer, quint64(kCall)});
    // Expected in each row: the call was added above or, in the last row, by the update itself.
    QVERIFY(event);
    // The warning has to contain both times, so it matches only if the handler read the same
    // second as the test.
    QCOMPARE(log->count(QStringLiteral("WARN - updates::t - old scheduled call start update, now: "
                                       "%1 , update timestamp: %2")
                            .arg(now)
                            .arg(date)),
             started ? 0 : 1);
    if (started) {
        // The running call has its own id, 900, taken from the update. It differs from 41, the id
        // of the scheduled call.
        QCOMPARE(call()->identity(), CallId(kOrganization, kFriendPeer, 900));
        QCOMPARE(call()->state(), qint32(crv::CONNECTING));
        QVERIFY(call()->isIncoming());
        QCOMPARE(call()->callType(), qint32(crv::Audio));
        QCOMPARE(call()->joinToken(), QStringLiteral("join-token"));
        // A call made from the update is a request the user has not answered.
        QCOMPARE(event->isOpenRequest(), !known);
    } else {
        // An update that is too old must leave the new manager's call untouched.
        QCOMPARE(call()->state(), qint32(crv::INACTIVE));
    }
}

// An entry is the user, the role and the invitation status as numbers. The rows show outsider as
// 0, regular as 1, admin as 2 and creator as 6, and pending, accepted and declined as 1, 2 and 3,
// so "99 2 2" is user 99 as an admin who accepted.
void TestScheduledCallUpdates::meetingParticipants_data()
{
    QTest::addColumn<bool>("changed");  // Changed, else Added
    QTest::addColumn<qint32>("userId");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("entry");  // "user role status"; empty: not listed

    // The friend is listed first as a regular, pending participant.
    QTest::newRow("added outsider") << false << kStranger << "outsider"
                                    << "pending"
                                    << "99 0 1";
    QTest::newRow("added admin") << false << kStranger << "admin"
                                 << "accepted"
                                 << "99 2 2";
    QTest::newRow("added regular") << false << kStranger << "regular"
                                   << "declined"
                                   << "99 1 3";
    QTest::newRow("added creator") << false << kStranger << "creator"
                                   << "pending"
                                   << "99 6 1";
    // Adding someone already listed changes nothing. The friend stays regular and pending although
    // the update says admin and accepted.
    QTest::newRow("added again") << false << kFriend << "admin"
                                 << "accepted"
                                 << "5 1 1";
    QTest::newRow("changed") << true << kFriend << "creator"
                             << "declined"
                             << "5 6 3";
    // A change for someone not listed does not add them, so the list keeps the friend alone.
    QTest::newRow("changed, not listed") << true << kStranger << "admin"
                                         << "accepted" << QString();
}

void TestScheduledCallUpdates::meetingParticipants()
{
    QFETCH(bool, changed);
    QFETCH(qint32, userId);
    QFETCH(QString, role);
    QFETCH(QString, status);
    QFETCH(QString, entry);

    crv::base::meetings::ScheduledMeeting* meeting =
        rig_.model->addScheduledMeeting(*meetingRecord(kMeeting, kFriend), false);
    QVERIFY(meeting);
    // Sets the starting list to the friend alone, as regular and pending, which reads "5 1 1" in
    // the comparison.
    meeting->setParticipants({crv::base::meetings::MeetingParticipant(
        meeting, kFriend, crv::base::meetings::MeetingParticipant::Regular,
        crv::base::meetings::MeetingParticipant::Pending)});
    QSharedPointer<tl::TLRole> tlRole;
    // A role name not matched falls to outsider, and a status name not matched falls to pending,
    // so a new name in the rows needs a branch here.
    if (role == QLatin1String("admin"))
        tlRole = QSharedPointer<tl::TL_roleAdmin>::create();
    else if (role == QLatin1String("regular"))
        tlRole = QSharedPointer<tl::TL_roleRegular>::create();
    else if (role == QLatin1String("creator"))
        tlRole = QSharedPointer<tl::TL_roleCreator>::create();
    else
        tlRole = QSharedPointer<tl::TL_roleOutsider>::create();
    QSharedPointer<mt::TLInvitationStatus> tlStatus;
    if (status == QLatin1String("accepted"))
        tlStatus = QSharedPointer<mt::TL_invitationStatusAccepted>::create();
    else if (status == QLatin1String("declined"))
        tlStatus = QSharedPointer<mt::TL_invitationStatusDeclined>::create();
    else
        tlStatus = QSharedPointer<mt::TL_invitationStatusPending>::create();
    const auto participant =
        QSharedPointer<mt::TL_scheduledMeetingParticipant>::create(TLint(userId), tlRole, tlStatus);
    LogRecorder log;
    if (changed)
        rig_.applyTransient(
            QSharedPointer<up::TL_transientUpdateScheduledMeetingParticipantChanged>::create(
                TLint(kOrganization), TLlong(kMeeting), participant));
    else
        rig_.applyTransient(
            QSharedPointer<up::TL_transientUpdateScheduledMeetingParticipantAdded>::create(
                TLint(kOrganization), TLlong(kMeeting), participant));

    // The line is logged in each row, even when the update leaves the list as it was, so it tells
    // of the arrival and not of a change.
    QCOMPARE(log.count(QStringLiteral("INFO - updates::t - <7> ScheduledMeetingParticipant%1")
                           .arg(changed ? QStringLiteral("Changed") : QStringLiteral("Added"))),
             1);
    QStringList entries;
    for (const crv::base::meetings::MeetingParticipant& listed : meeting->participants())
        entries.append(QStringLiteral("%1 %2 %3")
                           .arg(listed.userId())
                           .arg(listed.role())
                           .arg(listed.invitationStatus()));
    // The friend's own update leaves a list of one with the entry from the row. Otherwise the
    // friend's entry comes first unchanged, followed by the new one if the row expects any, which
    // also fixes that additions go to the end.
    QStringList expected;
    if (userId == kFriend)
        expected = QStringList{entry};
    else if (entry.isEmpty())
        expected = QStringList{QStringLiteral("5 1 1")};
    else
        expected = QStringList{QStringLiteral("5 1 1"), entry};
    QCOMPARE(entries, expected);
}

QTEST_MAIN(TestScheduledCallUpdates)
#include "tst_scheduledcallupdates.moc"
