/*
 * Signs in with a chosen set of permissions, opens a link through the temporary context and
 * compares what the recording interface, the server's request log and the model then hold. Each
 * test first sets the server's rule for the request it expects, then signs in, then calls
 * joinByInvitation; the answer leads to a notice, a waiting room or a name dialog, and the
 * dialog's signal leads on to the model and the pre-join view. Timings, the interface registration
 * and the calls manager are shared by the whole process, so tests that change them depend on
 * cleanup or a guard to put them back.
 */
#include <QtTest>

#include <QTemporaryDir>

#include <memory>

#include "app/core/clock.h"
#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/api/apiwrapper.h"
#include "base/appmanager/meetinginvitationinfo.h"
#include "base/appmanager/rvappmanager.h"
#include "base/callwatcher.h"
#include "base/context/tempcontextimpl.h"
#include "base/context/tempmeetingmanager.h"
#include "base/history/history.h"
#include "base/model/anonymouschat.h"
#include "base/model/conferencecall.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "tests/base/appmanager/managertestbase.h"
#include "tests/base/appmanager/recordingui.h"
#include "tests/net/servicerig.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/account/account.h"
#include "tl/schema/acl/permissions.h"
#include "tl/schema/auth/sessions.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/service.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/conversation/lookups.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/updates/difference.h"

using crv::base::TempContextImpl;
using crv::base::TempMeetingManager;
using testserver::Reply;
using testsupport::LogRecorder;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace {

namespace conf = tl::calls::conference;
namespace mt = tl::calls::scheduled::meeting;

constexpr qint32 kOrganization = 7;
constexpr qint32 kChatId = 55;
// The low 32 bits are 0x37, which is 55, the same number as kChatId. An id cut to 32 bits on its
// way would therefore land on the ordinary chat, and join checks that no such chat appears.
constexpr qint64 kAnonymousChatId = 0x500000037;
constexpr qint64 kMeetingId = 900;
constexpr qint64 kCallId = 901;
const QString kToken = QStringLiteral("MeetingToken77");
constexpr quint32 kMeetingRequest = mt::TLPGetInvitationInfo::kTypeId;
constexpr quint32 kCallRequest = tl::conversation::TLPGetConferenceCallInvitationTokenInfo::kTypeId;
// The organisation grants the meeting and the chats of these tests.
enum Grants { GrantAll, GrantOtherIds, GrantMeetingIdOnly, GrantNothing };

// Id 0 stands for a call that has not started and gives the empty variant; another id gives a
// running, moderated call. waitingRoomPolls moves from the one to the other by changing the id
// alone.
QSharedPointer<conf::TLConferenceCallInfo> callInfo(qint64 callId)
{
    if (callId == 0)
        return QSharedPointer<conf::TL_conferenceCallInfoEmpty>::create();
    return QSharedPointer<conf::TL_conferenceCallInfo>::create(
        TLlong(callId),
        QSharedPointer<conf::TL_conferenceCallTypeModerated>::create(TLBool(true), TLBool(false)),
        QSharedPointer<conf::TL_conferenceCallServiceJanus>::create());
}

// The serialized answer to a meeting link. It names the chat by a bare integer, whereas callAnswer
// wraps it in a typed peer, so the two kinds of link reach the same conversation by different
// fields.
QByteArray meetingAnswer(bool joined, qint64 callId)
{
    return nettest::serializedBytes(
        mt::TL_invitationInfo(TLlong(kMeetingId), TLstring("Planning"), TLBool(joined),
                              QSharedPointer<tl::TL_realDateTime>::create(TLlong(1700000000)),
                              TLint(kChatId), callInfo(callId)));
}

// The serialized answer to a call link. It has no meeting id and no joined flag, so permission for
// it can rest only on the peer.
QByteArray callAnswer(bool anonymous, qint64 callId)
{
    QSharedPointer<conf::TLConferencePeer> peer;
    if (anonymous)
        peer = QSharedPointer<conf::TL_conferencePeerAnonymousChat>::create(
            TLlong(quint64(kAnonymousChatId)));
    else
        peer = QSharedPointer<conf::TL_conferencePeerChat>::create(TLint(kChatId));
    return nettest::serializedBytes(tl::conversation::TL_conferenceCallInvitationTokenInfo(
        peer, TLstring("Daily call"), callInfo(callId)));
}

// Counts the live managers through the global watcher list, which works even after the context
// that owned them is gone. The dynamic cast leaves out watchers of other kinds.
int managerWatchers()
{
    int count = 0;
    for (crv::calls::CallWatcher* watcher : crv::calls::CallWatcher::watchers())
        count += dynamic_cast<TempMeetingManager*>(watcher) ? 1 : 0;
    return count;
}

}  // namespace

// Joining a call or meeting by link in a temporary context, against the
// loopback server and its temporary sign-in.
class TestTempMeetingManager : public appmanagertest::ManagerTestBase {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        startCase(&ui_);
        QVERIFY(crv::rvApp()->unlock(QString()));
        // A freshly built struct is read here, not the shared one, so the default stays checked
        // although init shortens the interval for every test.
        QCOMPARE(crv::base::TempMeetingTimings().poll, 5000);
    }
    void cleanupTestCase() { endCase(); }

    void init()
    {
        startTest();
        refuseAccountRequests();
        accounts_ = std::make_unique<crv::base::AccountManager>();
        // With 100 ms in place of 5000 the repeated questions fit easily into the ten-second
        // waits.
        crv::base::tempMeetingTimings().poll = 100;
        ui_.clear();
    }
    void cleanup()
    {
        // callStates works on the calls manager's single instance; deleting it here keeps a call's
        // identity and state from reaching the next test.
        crv::calls::CallsManager::deleteInstance();
        // Assigning fresh structs restores the defaults even when a test returned early from a
        // failed check.
        crv::base::apiRequestTimings() = crv::base::ApiRequestTimings();
        crv::base::tempMeetingTimings() = crv::base::TempMeetingTimings();
        ui_.clear();
        // init makes the account manager after startTest, so it goes before endTest, in reverse
        // order.
        accounts_.reset();
        endTest();
    }

    // One manager per context: a new link replaces it, a reset and the end of
    // the context delete it.
    void managerLifetime()
    {
        // A server that stays silent keeps answers out of this test, so the managers come and go
        // only through the calls made here.
        rig_.sessions->setRule(kCallRequest, {Reply::Silence, QByteArray()});
        TempContextImpl* context = signIn(GrantAll);
        QVERIFY(context);
        QVERIFY(!context->meetingManager());
        context->joinByInvitation(false, kToken);
        TempMeetingManager* first = context->meetingManager();
        QVERIFY(first);
        QVERIFY(!first->isMeeting());
        context->joinByInvitation(true, kToken);
        QVERIFY(context->meetingManager());
        QVERIFY(context->meetingManager()->isMeeting());
        // The old manager must be gone as soon as the second link is opened: two would both be
        // counted here. The first pointer is not used again for that reason.
        QCOMPARE(managerWatchers(), 1);

        context->cancelRequests();
        // No event loop runs between the reset and this check, so a deletion put off until later
        // would fail it.
        QVERIFY(!context->meetingManager());
        QCOMPARE(managerWatchers(), 0);

        context->joinByInvitation(false, kToken);
        QCOMPARE(managerWatchers(), 1);
        // The context may not be touched after this, so the check goes through the watcher list
        // instead of the context.
        manager_->removeContext(kOrganization, false);
        QCOMPARE(managerWatchers(), 0);
    }

    // start shows the empty screen and asks the server about the token in
    // the organisation.
    void startAsks_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::newRow("meeting") << true;
        QTest::newRow("call") << false;
    }
    void startAsks()
    {
        QFETCH(bool, meeting);
        const quint32 method = meeting ? kMeetingRequest : kCallRequest;
        rig_.sessions->setRule(method, {Reply::Silence, QByteArray()});
        TempContextImpl* context = signIn(GrantAll);
        QVERIFY(context);
        // Signing in may show screens of its own; clearing the records leaves only what the link
        // causes.
        ui_.clear();
        context->joinByInvitation(meeting, kToken);
        // Compared without waiting, because the empty screen has to appear before the server can
        // answer.
        QCOMPARE(ui_.screens, QList<int>{0});
        QTRY_COMPARE_WITH_TIMEOUT(rig_.sessions->arrivals(method).size(), 1, 10000);
        QCOMPARE(rig_.sessions->arrivals(method).first().organizationId, kOrganization);
        // A string goes over the wire as its UTF-8 bytes, so the token can be found in the raw
        // request without decoding it.
        QVERIFY(rig_.sessions->arrivals(method).first().method.contains(kToken.toUtf8()));
        // The two kinds of link have separate requests, and the flag must not send both.
        QVERIFY(rig_.sessions->arrivals(meeting ? kCallRequest : kMeetingRequest).isEmpty());
    }

    // What one answer or error shows.
    void answers_data()
    {
        // Each row pairs the link kind, the permissions and the server's reply with the expected
        // notice and number of dialogs. An empty info means that no notice may appear, not that an
        // empty one is expected.
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<int>("grants");
        QTest::addColumn<int>("reply");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("info");
        QTest::addColumn<int>("dialogs");
        const QByteArray notFoundMeeting = nettest::serializedBytes(tl::TL_errorNotFoundMeeting());
        const int answer = int(Reply::Answer);
        const int error = int(Reply::Error);
        // The joined flag wins over a running call: the permissions would allow a dialog, yet only
        // the notice is shown.
        QTest::newRow("meeting already joined")
            << true << int(GrantAll) << answer << meetingAnswer(true, kCallId)
            << "You already joined this meeting" << 0;
        QTest::newRow("meeting running")
            << true << int(GrantAll) << answer << meetingAnswer(false, kCallId) << "" << 1;
        QTest::newRow("call running")
            << false << int(GrantAll) << answer << callAnswer(false, kCallId) << "" << 1;
        QTest::newRow("anonymous call running")
            << false << int(GrantAll) << answer << callAnswer(true, kCallId) << "" << 1;
        // The answer itself is a success here; the refusal comes from comparing it with the
        // account's own permissions.
        QTest::newRow("meeting not permitted")
            << true << int(GrantOtherIds) << answer << meetingAnswer(false, kCallId)
            << "You don't have permissions to join this meeting" << 0;
        QTest::newRow("call not permitted")
            << false << int(GrantOtherIds) << answer << callAnswer(false, kCallId)
            << "You don't have permissions to join this call" << 0;
        QTest::newRow("call matched by conversation, not meeting id")
            << false << int(GrantMeetingIdOnly) << answer << callAnswer(false, kCallId)
            << "You don't have permissions to join this call" << 0;
        QTest::newRow("no permission set")
            << true << int(GrantNothing) << answer << meetingAnswer(false, kCallId)
            << "You don't have permissions to join this meeting" << 0;
        // The specific not-found error has a text of its own, while the general one in the next
        // row falls back to the common failure text.
        QTest::newRow("meeting not found")
            << true << int(GrantAll) << error << notFoundMeeting
            << "Meeting link isn't available or access to this meeting has been revoked" << 0;
        QTest::newRow("other error")
            << false << int(GrantAll) << error << nettest::serializedBytes(tl::TL_errorNotFound())
            << "Failed to open meeting link" << 0;
        // No reply at all ends in the same text as a general error once the shortened time-out has
        // run.
        QTest::newRow("time-out") << false << int(GrantAll) << int(Reply::Silence) << QByteArray()
                                  << "Failed to open meeting link" << 0;
    }
    void answers()
    {
        QFETCH(bool, meeting);
        QFETCH(int, grants);
        QFETCH(int, reply);
        QFETCH(QByteArray, body);
        QFETCH(QString, info);
        QFETCH(int, dialogs);
        const quint32 method = meeting ? kMeetingRequest : kCallRequest;
        rig_.sessions->setRule(method, {Reply(reply), body});
        TempContextImpl* context = signIn(Grants(grants));
        QVERIFY(context);
        // Another context is made active first, so that the last check can tell whether the answer
        // brought this one back.
        manager_->activateContext(0, ::PeerId(), false);
        ui_.clear();
        // Only the link's request gets the short time-out: the context's own
        // start-up requests keep theirs on a loaded machine.
        if (Reply(reply) == Reply::Silence)
            crv::base::apiRequestTimings().request = (quint64(1) << 32) | 300;
        context->joinByInvitation(meeting, kToken);
        crv::base::apiRequestTimings() = crv::base::ApiRequestTimings();
        // Waits for either outcome, so a wrong one fails at once in the checks below instead of
        // running into the time limit.
        QTRY_VERIFY_WITH_TIMEOUT(!ui_.infos.isEmpty() || !ui_.shownDialogs.isEmpty(), 10000);
        TempMeetingManager* joining = context->meetingManager();
        QVERIFY(joining);
        if (info.isEmpty()) {
            QVERIFY(ui_.infos.isEmpty());
        } else {
            QCOMPARE(ui_.infos.size(), 1);
            // The second half of the pair is compared too, so the notice must carry nothing beyond
            // the expected text.
            QCOMPARE(ui_.infos.first(), qMakePair(info, QString()));
        }
        QCOMPARE(ui_.shownDialogs.size(), dialogs);
        QCOMPARE(ui_.nameDialogs.size(), dialogs);
        if (dialogs) {
            // The dialog shown has to be the very one that was created, not a second object.
            QCOMPARE(ui_.shownDialogs.first().data(), ui_.nameDialogs.first().data());
            QCOMPARE(ui_.dialogFlags.first(), qMakePair(true, false));
            QCOMPARE(ui_.nameDialogContexts.first(), context);
        }
        // A refused link neither waits nor asks again, nor makes anything.
        QVERIFY(ui_.waitingRooms.isEmpty());
        QVERIFY(!joining->isPolling());
        QCOMPARE(rig_.sessions->arrivals(method).size(), 1);
        // Even a permitted link leaves the model without a call at this point; it is added only
        // after the name dialog finishes.
        QVERIFY(context->model()->conferenceCall(::PeerId{::PeerId::Chat, kChatId}) == nullptr);
        // Every permitted answer makes the context the active one.
        const bool permitted = Reply(reply) == Reply::Answer && !info.startsWith("You don't");
        QCOMPARE(manager_->activeContext() == context, permitted);
    }

    // A call that has not started: the waiting room, and the question again
    // after the poll interval until the call runs; then the name dialog.
    void waitingRoomPolls()
    {
        // Call id 0 gives the empty call info, which is what leads to the waiting room instead of
        // the dialog.
        rig_.sessions->setRule(kMeetingRequest, {Reply::Answer, meetingAnswer(false, 0)});
        TempContextImpl* context = signIn(GrantAll);
        QVERIFY(context);
        ui_.clear();
        context->joinByInvitation(true, kToken);
        QTRY_COMPARE_WITH_TIMEOUT(ui_.waitingRooms.size(), 1, 10000);
        QCOMPARE(ui_.waitingRooms.first().token(), kToken);
        QCOMPARE(ui_.waitingRooms.first().meetingId(), kMeetingId);
        QVERIFY(ui_.nameDialogs.isEmpty());
        // At least two, not exactly two: with a 100 ms interval further questions can arrive
        // before the check looks.
        QTRY_VERIFY_WITH_TIMEOUT(rig_.sessions->arrivals(kMeetingRequest).size() >= 2, 10000);
        // The rule changes while the manager is polling, so the next question it sends finds the
        // call running.
        rig_.sessions->setRule(kMeetingRequest, {Reply::Answer, meetingAnswer(false, kCallId)});
        QTRY_COMPARE_WITH_TIMEOUT(ui_.nameDialogs.size(), 1, 10000);
        const int asked = rig_.sessions->arrivals(kMeetingRequest).size();
        // A running call has to stop the timer, or the server would go on being asked behind the
        // open dialog.
        QVERIFY(!context->meetingManager()->isPolling());
        QCOMPARE(context->meetingManager()->invitation()->call().callId(), kCallId);
        QVERIFY(ui_.infos.isEmpty());
        QCOMPARE(rig_.sessions->arrivals(kMeetingRequest).size(), asked);
    }

    // The name from the dialog puts the conversation, its complete history
    // and the call into the model and opens the pre-join view.
    void join_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<bool>("anonymous");
        QTest::newRow("meeting chat") << true << false;
        QTest::newRow("call chat") << false << false;
        QTest::newRow("call anonymous chat") << false << true;
    }
    void join()
    {
        QFETCH(bool, meeting);
        QFETCH(bool, anonymous);
        const quint32 method = meeting ? kMeetingRequest : kCallRequest;
        // A meeting link has no anonymous variant in these rows, so the anonymous flag matters
        // only to the call answer.
        rig_.sessions->setRule(method, {Reply::Answer, meeting ? meetingAnswer(false, kCallId)
                                                               : callAnswer(anonymous, kCallId)});
        TempContextImpl* context = signIn(GrantAll);
        QVERIFY(context);
        crv::base::RVModel* model = context->model();
        ui_.clear();
        context->joinByInvitation(meeting, kToken);
        QTRY_COMPARE_WITH_TIMEOUT(ui_.nameDialogs.size(), 1, 10000);
        QVERIFY(ui_.nameDialogs.first());
        // The test plays the user by emitting the dialog's own signal. The checks that follow do
        // not wait, so the model has to be filled before emit returns.
        emit ui_.nameDialogs.first()->finished(QStringLiteral("Guest Name"));

        const ::PeerId peer = anonymous ? ::PeerId{::PeerId::AnonymousChat, kAnonymousChatId}
                                        : ::PeerId{::PeerId::Chat, kChatId};
        // The title comes from the server's answer and differs between the two kinds, which shows
        // that the chat is named from the right one.
        const QString title = meeting ? QStringLiteral("Planning") : QStringLiteral("Daily call");
        if (anonymous) {
            crv::base::anonymous::RVAnonymousChat* chat = model->anonymousChat(kAnonymousChatId);
            QVERIFY(chat);
            QCOMPARE(chat->peerId(), peer);
            QCOMPARE(chat->name(), title);
            QCOMPARE(chat->callInvitationToken(), kToken);
            QVERIFY(!model->chat(kChatId));
        } else {
            crv::base::RVChat* chat = model->chat(kChatId);
            QVERIFY(chat);
            QCOMPARE(chat->peerId(), peer);
            QCOMPARE(chat->name(), title);
            QCOMPARE(chat->callInvitationToken(), kToken);
        }
        // The name typed in the dialog belongs to the account's own user, not to the chat, whose
        // name is the title.
        crv::base::RVUser* self = model->user(model->selfUserId());
        QVERIFY(self);
        QCOMPARE(self->name(), QStringLiteral("Guest Name"));

        crv::base::History* history = model->history(peer, false);
        QVERIFY(history);
        QCOMPARE(history->topLoaded(), 1);
        QCOMPARE(history->bottomLoaded(), 1);
        // Each media kind is checked by itself, and the kind's number is printed on failure, since
        // one left unloaded would otherwise be hard to find.
        for (int kind = 0; kind < crv::base::History::kMediaKindCount; ++kind)
            QVERIFY2(history->isMediaLoaded(kind), qPrintable(QString::number(kind)));
        QVERIFY(history->isLoaded());

        crv::base::ConferenceCall* call = model->conferenceCall(peer);
        QVERIFY(call);
        QCOMPARE(call->id(), kCallId);
        QVERIFY(call->isModerated());
        // Manager, model and interface must share one call object; the removal below reaches the
        // manager through it.
        QCOMPARE(context->meetingManager()->conferenceCall(), call);
        QCOMPARE(ui_.conferenceJoins, QList<crv::base::ConferenceCall*>{call});

        // Asked again while the same call is watched and the own user has a
        // name: no second dialog. The answer makes the context active again.
        manager_->activateContext(0, ::PeerId(), false);
        context->meetingManager()->getInvitationInfo();
        // The switch of the active context is the sign that the second answer has been handled.
        // Only then does a count of one dialog prove that none was added.
        QTRY_VERIFY_WITH_TIMEOUT(manager_->activeContext() == context, 10000);
        QCOMPARE(rig_.sessions->arrivals(method).size(), 2);
        QCOMPARE(ui_.nameDialogs.size(), 1);
        QVERIFY(ui_.infos.isEmpty());

        // The watched call ends: back to the empty screen and a new question,
        // which opens the dialog again.
        ui_.clear();
        // The manager has to react within this call: the screen and its dropped pointer are
        // checked before events run.
        model->removeConferenceCall(peer);
        QCOMPARE(ui_.screens, QList<int>{0});
        QVERIFY(!context->meetingManager()->conferenceCall());
        // The third request: the first came from opening the link, the second from the direct call
        // above, this one from the end of the call.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.sessions->arrivals(method).size(), 3, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(ui_.nameDialogs.size(), 1, 10000);
    }

    // Answers and dialog signals that reach a deleted manager are dropped.
    void lateAnswerDropped()
    {
        rig_.sessions->setRule(kCallRequest, {Reply::Answer, callAnswer(false, kCallId)});
        TempContextImpl* context = signIn(GrantAll);
        QVERIFY(context);
        ui_.clear();
        context->joinByInvitation(false, kToken);
        // Opening the link again deletes the first manager while its request is still outstanding.
        // The server receives both requests, so an answer comes back for a manager that no longer
        // exists.
        context->joinByInvitation(false, kToken);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.sessions->arrivals(kCallRequest).size(), 2, 10000);
        // The answers come in order: once the newer manager has its answer,
        // the older one's has been handled too, and went nowhere.
        QTRY_VERIFY_WITH_TIMEOUT(context->meetingManager()->invitation(), 10000);
        // Two answers but one dialog: had the first answer reached anything, there would be two.
        QCOMPARE(ui_.nameDialogs.size(), 1);
        QCOMPARE(ui_.shownDialogs.size(), 1);
        QVERIFY(ui_.infos.isEmpty());
    }
    void lateDialogDropped()
    {
        rig_.sessions->setRule(kCallRequest, {Reply::Answer, callAnswer(false, kCallId)});
        TempContextImpl* context = signIn(GrantAll);
        QVERIFY(context);
        ui_.clear();
        context->joinByInvitation(false, kToken);
        QTRY_COMPARE_WITH_TIMEOUT(ui_.nameDialogs.size(), 1, 10000);
        // The weak pointer shows whether the dialog outlives the manager. It has to, or the late
        // signal below could not be sent.
        QPointer<appmanagertest::NameDialog> dialog = ui_.nameDialogs.first();
        context->cancelRequests();
        QVERIFY(dialog);
        emit dialog->finished(QStringLiteral("Too Late"));
        // With the manager gone the name has no receiver, so neither a chat nor a join may come of
        // it.
        QVERIFY(!context->model()->chat(kChatId));
        QVERIFY(ui_.conferenceJoins.isEmpty());
    }

    // Without an interface no dialog is made, and nothing is joined.
    void withoutInterface()
    {
        rig_.sessions->setRule(kCallRequest, {Reply::Answer, callAnswer(false, kCallId)});
        TempContextImpl* context = signIn(GrantAll);
        QVERIFY(context);
        LogRecorder log;
        crv::UiFacade::registerImplementation(nullptr);
        // A failed check returns from the test at once; the guard still puts the interface back
        // for the tests that follow.
        auto restore = qScopeGuard([this] { crv::UiFacade::registerImplementation(&ui_); });
        context->joinByInvitation(false, kToken);
        // With no interface to record anything, the log line is the sign that the answer arrived
        // and the dialog was asked for.
        QTRY_COMPARE_WITH_TIMEOUT(
            log.count(QStringLiteral("UiFacade::createJoinMeetingCallDialog: no interface")), 1,
            10000);
        QCOMPARE(log.count(QStringLiteral("UiFacade::showDialog")), 0);
        QVERIFY(!context->model()->conferenceCall(::PeerId{::PeerId::Chat, kChatId}));
    }

    // States of the invitation's call: PREACTIVE shows it in the main window,
    // DISCONNECTING opens the conversation; another call is ignored.
    void callStates_data()
    {
        // The last row sets id 902 while the link's call is 901, in the same chat, so only the
        // call id can tell the two apart.
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<qint64>("callId");
        QTest::newRow("meeting call") << true << kCallId;
        QTest::newRow("call link call") << false << kCallId;
        QTest::newRow("another call") << true << kCallId + 1;
    }
    void callStates()
    {
        QFETCH(bool, meeting);
        QFETCH(qint64, callId);
        const quint32 method = meeting ? kMeetingRequest : kCallRequest;
        rig_.sessions->setRule(method, {Reply::Answer, meeting ? meetingAnswer(false, kCallId)
                                                               : callAnswer(false, kCallId)});
        // The request for the full conversation is only counted, and without an answer it cannot
        // change the model during the test.
        rig_.sessions->setRule(tl::conversation::TLPGetFullConversation::kTypeId,
                               {Reply::Silence, QByteArray()});
        TempContextImpl* context = signIn(GrantAll);
        QVERIFY(context);
        ui_.clear();
        context->joinByInvitation(meeting, kToken);
        QTRY_COMPARE_WITH_TIMEOUT(ui_.nameDialogs.size(), 1, 10000);
        emit ui_.nameDialogs.first()->finished(QStringLiteral("Guest"));
        QCOMPARE(ui_.conferenceJoins.size(), 1);
        // The join made this context active; moving away lets the check after PREACTIVE see
        // whether the state brings it back.
        manager_->activateContext(0, ::PeerId(), false);

        const ::PeerId peer{::PeerId::Chat, kChatId};
        crv::CallEntity* call = crv::calls::CallsManager::instance()->callEntity();
        // The call is driven by hand from here: identity first, then the states, so that a watcher
        // can match the id when the first state arrives.
        call->setIdentity(crv::CallId(kOrganization, peer, callId));
        QCOMPARE(crv::calls::CallWatcher::currentCallId(), callId);
        const bool ours = callId == kCallId;
        ui_.clear();
        call->setState(crv::CONNECTING);
        call->setState(crv::PREACTIVE);
        // For the link's call exactly one mode change is expected; for another call the list stays
        // empty, and the active context stays where it was.
        QCOMPARE(ui_.callGuiModes, ours ? QList<int>{1} : QList<int>{});
        QCOMPARE(manager_->activeContext() == context, ours);
        const quint32 full = tl::conversation::TLPGetFullConversation::kTypeId;
        // Only the meeting link asks for the full conversation here. A call link and another call
        // must send no such request.
        if (ours && meeting)
            QTRY_COMPARE_WITH_TIMEOUT(rig_.sessions->arrivals(full).size(), 1, 10000);
        else
            QVERIFY(rig_.sessions->arrivals(full).isEmpty());

        call->setState(crv::DISCONNECTING);
        QCOMPARE(ui_.histories.size(), ours ? 1 : 0);
        // The history opened must be the model's own peer object, compared by pointer.
        if (ours)
            QCOMPARE(ui_.histories.first(), context->model()->findPeer(peer.type, peer.id));
        // Leaves the call at rest before cleanup deletes the calls manager.
        call->setState(crv::INACTIVE);
    }

private:
    // Connected, signed in as a temporary account whose permissions for the
    // organisation follow `grants`; its temporary context.
    TempContextImpl* signIn(Grants grants)
    {
        // Failures come back as null because the QtTest check macros return without a value and
        // cannot be used in a function that returns one. Each caller therefore checks the pointer
        // first.
        if (!manager_->start())
            return nullptr;
        if (!QTest::qWaitFor(
                [this] { return rig_.service->state() == qint32(crv::net::ServiceConnected); },
                30000))
            return nullptr;
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::acl::TLTempPermission>> permissions;
        const auto meetingGrant = [&](quint64 id) {
            permissions.append(
                QSharedPointer<tl::acl::TL_tempPermissionJoinMeeting>::create(TLlong(id)));
        };
        const auto chatGrant = [&](qint32 id) {
            permissions.append(QSharedPointer<tl::acl::TL_tempPermissionJoinConferenceCall>::create(
                QSharedPointer<conf::TL_conferencePeerChat>::create(TLint(id))));
        };
        // Permissions are collected first and wrapped into a set afterwards. GrantAll covers the
        // meeting and both kinds of chat, so one sign-in serves every permitted row; GrantNothing
        // adds none at all.
        if (grants == GrantAll) {
            meetingGrant(kMeetingId);
            chatGrant(kChatId);
            permissions.append(QSharedPointer<tl::acl::TL_tempPermissionJoinConferenceCall>::create(
                QSharedPointer<conf::TL_conferencePeerAnonymousChat>::create(
                    TLlong(quint64(kAnonymousChatId)))));
        } else if (grants == GrantOtherIds) {
            // These are 901 and 56 where the answers name 900 and 55. As 901 is also the call's
            // id, matching a meeting permission against the call would let the meeting through and
            // fail the row.
            meetingGrant(kMeetingId + 1);
            chatGrant(kChatId + 1);
        } else if (grants == GrantMeetingIdOnly) {
            // A meeting permission that carries 55, the chat's id. A check that compared the
            // numbers without the kind of permission would accept the call in chat 55.
            meetingGrant(kChatId);
        }
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::acl::TLTempPermissionSet>> sets;
        // For GrantNothing the set belongs to organisation 8, so a lookup for organisation 7 finds
        // no set, which differs from finding one with the wrong ids.
        const qint32 organization = grants == GrantNothing ? kOrganization + 1 : kOrganization;
        sets.append(QSharedPointer<tl::acl::TL_tempPermissionSet>::create(
            permissions, TLint(organization), TLstring(QStringLiteral("org-token"))));
        accounts_->updateAuthorization(QSharedPointer<tl::auth::TL_tempAuthorization>::create(
            TLint(crv::appClock()->serverTime() + 3600), TLlong(5), sets));
        if (!accounts_->account() || !accounts_->account()->isTemp())
            return nullptr;
        // The sign-in names only organisation 8 in this case, so the context for 7 is made by
        // hand; with the other grants it is already there after the sign-in.
        if (grants == GrantNothing)
            manager_->createTempContext(kOrganization, QStringLiteral("org-token"));
        // Gives null when there is no context for the organisation or when it is not a temporary
        // one.
        return qobject_cast<TempContextImpl*>(manager_->findContext(kOrganization));
    }

    // One recorder serves the whole class and is cleared between tests, whereas the account
    // manager below is made anew for each.
    appmanagertest::RecordingUi ui_;
    std::unique_ptr<crv::base::AccountManager> accounts_;
};

int main(int argc, char** argv)
{
    QTemporaryDir home;
    // Set before the application is created, so that data paths looked up from then on lead into
    // the temporary directory. That directory is declared first and so is removed only after the
    // application is gone.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    // The application gets just the program name, ending in a null pointer as argv does; the real
    // arguments, such as a test's name, go to qExec alone.
    int appArgc = 1;
    char* appArgv[] = {argv[0], nullptr};
    crv::RVApp app(appArgc, appArgv);
    TestTempMeetingManager test;
    return QTest::qExec(&test, argc, argv);
}

#include "moc_recordingui.cpp"
#include "tst_tempmeetingmanager.moc"
