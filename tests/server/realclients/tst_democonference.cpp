// Meet Now in the demo world, asked by two real sessions of the client's
// network layer, with its conferences on the test program's own media
// server through the conference bridge: a quick call is a new group of its
// creator and the users it names, its room made at the media server, and
// the conference's creation (by the creator, started by the system) reaches
// the group's accounts in a ring-silent group; the conference is listed for
// the group's accounts, for one added later too, until its room is gone.

#include "app/core/applog.h"
#include "tests/server/callrelay.h"
#include "tests/server/callupgrades.h"
#include "tests/server/conferencebridge.h"
#include "tests/server/realclients/demorig.h"
#include "tests/support/janusrig.h"

#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/conference/service.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/conversation/conversations.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/conversation/lookups.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/messageactions.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/transport/void.h"
#include "tl/schema/updates/userupdates.h"

#include <QDateTime>
#include <QMap>
#include <QTest>

#include <algorithm>
#include <memory>
#include <tuple>

using namespace demotest;

namespace up = tl::updates;
namespace conf = tl::calls::conference;

namespace {

// The first conference the bridge opens in the first test; each test
// numbers its own from 100 later, the media server's rooms outliving it.
constexpr qint64 kFirstCall = 700;
// A colleague of the world who is not an account.
constexpr qint32 kClara = 51;

// The service messages pushed to one session, with the chats the full
// containers named.
class ServiceRecorder : public crv::rpc::RpcAbstractCallback {
public:
    void onResult(tl::core::TLstream& stream) override
    {
        QList<QSharedPointer<up::TLUserUpdate>> updates;
        QList<QSharedPointer<tl::TLMentionedUserEntities>> named;
        readUserUpdates(stream, updates, &named);
        for (const auto& entities : named)
            chats.append(entities->asMentionedUserEntities()->chats);
        for (const auto& update : updates) {
            if (const auto* started = update->asUserUpdateScheduledMeetingStarted())
                meetingsStarted.append(QStringLiteral("%1 in %2")
                                           .arg(started->scheduledMeetingId.value)
                                           .arg(started->chatId.value));
            const auto* added = update->asUserUpdateNewMessage();
            const auto* service = added ? added->message->asMessageService() : nullptr;
            if (service)
                messages.append(added->message);
        }
    }
    void onError(const crv::Error&) override {}

    const tl::TL_messageService* message(int n) const
    {
        return messages.value(n) ? messages.value(n)->asMessageService() : nullptr;
    }

    QList<QSharedPointer<tl::TLMessage>> messages;
    QList<QSharedPointer<tl::TLChat>> chats;
    QStringList meetingsStarted;  // "<meeting> in <chat>"
};

}  // namespace

class TestDemoConference : public QObject, private DemoFixture<ServiceRecorder> {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        crv::AppLog::instance();
        QVERIFY2(janus_.start(), qPrintable(janus_.error()));
    }
    void cleanupTestCase()
    {
        janus_.stop();
        crv::AppLog::deleteInstance();
    }
    void init()
    {
        startDemo();
        bridge_ = std::make_unique<testserver::ConferenceBridge>(*rig_->sessions, *rig_->updates,
                                                                 janus_.url(), rig_->signIn.get());
        bridge_->setNextCallId(firstCall_);
        world_->openConferencesAt(bridge_.get());
    }
    void cleanup()
    {
        world_.reset();
        bridge_.reset();
        stopDemo();
        firstCall_ += 100;
    }

    void quickCallOpensItsConference();
    void namedUsersHearOfIt();
    void startedMeetingRingsItsInvitees();
    void groupConferenceReachesItsMembers();
    void bookerIsTheConferencesCreator();
    void endMeetingForAllEndsItsConference();
    void requestedKindIsKept();
    void callLinkNamesItsConference();
    void callLinkJoinsItsGroup();
    void meetingLinkJoinsItsGroup();
    void upgradedCallIsAGroupOfBoth();

private:
    // "regular <video>", "moderated <video> <speak>" or "broadcast".
    static QString kindOf(const QSharedPointer<conf::TLConferenceCallType>& type)
    {
        if (!type)
            return QStringLiteral("none");
        if (const auto* regular = type->asConferenceCallTypeDemocracy())
            return QStringLiteral("regular %1").arg(int(regular->videoAllowed.value));
        if (const auto* moderated = type->asConferenceCallTypeModerated())
            return QStringLiteral("moderated %1 %2")
                .arg(int(moderated->videoAllowed.value))
                .arg(int(moderated->defaultAllowedToSpeak.value));
        return QStringLiteral("broadcast");
    }
    // A meeting of the first account with the second, started by its
    // booker; gives its id.
    qint64 startedMeeting()
    {
        namespace mt = tl::calls::scheduled::meeting;
        tl::core::TLTypeBoxed<tl::core::TLptrVector<mt::TLInputScheduledMeetingParticipant>>
            invited;
        invited.append(QSharedPointer<mt::TL_inputScheduledMeetingParticipant>::create(
            TLint(kUserB), QSharedPointer<tl::TL_inputRoleRegular>::create()));
        auto scheduled = rig_->a.call<mt::TLScheduleMeetingResponse>(
            QSharedPointer<mt::TLPScheduleMeeting>::create(
                QSharedPointer<tl::TL_realDateTime>::create(
                    TLlong(quint64(QDateTime::currentSecsSinceEpoch() + 600))),
                TLstring("Sync"), invited,
                QSharedPointer<conf::TL_inputConferenceCallParametersDemocracy>::create(
                    tl::core::TLBool(false)),
                tl::core::TLBool(false), TLint(0)),
            token(kAccountA));
        if (!scheduled->answer)
            return 0;
        const qint64 id = qint64(scheduled->answer->scheduledMeetingId.value);
        if (!rig_->a
                 .call<tl::RVLVoid>(
                     QSharedPointer<mt::TLPStartScheduledMeeting>::create(TLlong(quint64(id))),
                     token(kAccountA))
                 ->answer)
            return 0;
        return id;
    }
    // The error's type id of a finish-meeting request of the account; 0
    // when answered.
    quint32 finishMeeting(qint32 account, qint64 id)
    {
        namespace mt = tl::calls::scheduled::meeting;
        auto done = client(account).call<tl::RVLVoid>(
            QSharedPointer<mt::TLPFinishScheduledMeeting>::create(TLlong(quint64(id))),
            token(account));
        return done->failed && done->error.tlError() ? done->error.tlError()->typeId()
                                                     : (done->answer ? 0u : 1u);
    }
    QSharedPointer<accountstest::AnswerCallback<conf::TLCreateQuickCallResponse>> quickCall(
        const char* topic, QList<qint32> users,
        QSharedPointer<conf::TLInputConferenceCallParameters> parameters =
            QSharedPointer<conf::TL_inputConferenceCallParametersDemocracy>::create(
                tl::core::TLBool(true)))
    {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> named;
        for (qint32 user : users)
            named.append(QSharedPointer<tl::TL_inputUser>::create(TLint(user), TLlong(0)));
        return rig_->a.call<conf::TLCreateQuickCallResponse>(
            QSharedPointer<conf::TLPCreateQuickCall>::create(TLstring(topic), named, parameters,
                                                             tl::core::TLBool(true)),
            token(kAccountA));
    }
    // "<chat id> <title> <call id>" a call link's token stands for, asked
    // by the account; "error <type id>" when refused.
    QString tokenInfo(qint32 account, const QString& link)
    {
        auto answer = callLinkInfo(account, link);
        if (!answer->answer)
            return refusal(*answer);
        const auto* info = answer->answer->asConferenceCallInvitationTokenInfo();
        const auto* chat = info->peer->asConferencePeerChat();
        const auto* call = info->callInfo->asConferenceCallInfo();
        return QStringLiteral("%1 %2 %3")
            .arg(chat ? chat->chatId.value : 0)
            .arg(textOf(info->chatTitle))
            .arg(call ? qint64(call->callId.value) : 0);
    }
    // Whether the account's conversations list the group.
    bool listsChat(qint32 account, qint32 chatId)
    {
        auto list = client(account).call<tl::conversation::TLConversations>(
            QSharedPointer<tl::conversation::TLPGetConversations>::create(
                TLint(0), TLint(50),
                tl::core::TLTypeBoxed<
                    tl::core::TLptrVector<tl::conversation::TLConversationsFilter>>()),
            token(account));
        const auto* all = list->answer ? list->answer->asConversations() : nullptr;
        for (const auto& item : all ? all->conversations : decltype(all->conversations)()) {
            if (item->peer->asPeerChat() && item->peer->asPeerChat()->chatId.value == chatId)
                return true;
        }
        return false;
    }
    // "<call id> in <chat id> by <user>" of each conference listed for the
    // account.
    QStringList conferencesOf(qint32 account)
    {
        auto answer = client(account).call<conf::TLGetConferenceCallsResponse>(
            QSharedPointer<conf::TLPGetConferenceCalls>::create(), token(account));
        if (!answer->answer)
            return {QStringLiteral("failed")};
        QStringList out;
        for (const auto& item : answer->answer->calls) {
            const auto* call = item->asConferenceCall();
            const auto* chat = call->peer->asConferencePeerChat();
            out.append(QStringLiteral("%1 in %2 by %3")
                           .arg(call->callId.value)
                           .arg(chat ? chat->chatId.value : 0)
                           .arg(call->createdBy->asConferenceParticipantId()->userId.value));
        }
        return out;
    }
    // The conference's creation in the n-th service message of the
    // recorder, checked against the call and the chat.
    static bool created(const ServiceRecorder& pushes, int n, qint64 callId, qint32 chatId,
                        bool bySystem = true)
    {
        const auto* message = pushes.message(n);
        const auto* action =
            message ? message->action->asMessageActionConferenceCallCreated() : nullptr;
        return action && message->toId->asPeerChat() &&
               message->toId->asPeerChat()->chatId.value == chatId &&
               qint64(action->callId.value) == callId &&
               action->createdBy->asConferenceParticipantId()->userId.value == kUserA &&
               action->isStartedBySystem.value == bySystem &&
               action->service->asConferenceCallServiceJanus();
    }

    // "<call id> in <chat id> by <first account's user>".
    QString listed(qint64 callId, qint32 chatId) const
    {
        return QStringLiteral("%1 in %2 by %3").arg(callId).arg(chatId).arg(kUserA);
    }

    testsupport::JanusRig janus_;
    std::unique_ptr<testserver::ConferenceBridge> bridge_;
    qint64 firstCall_ = kFirstCall;
};

// The creator alone: the group and its room are made, the group's record
// carrying the answer's call token; the creation reaches the creator in a
// ring-silent group; the other account hears of nothing and lists nothing
// until it is added.
void TestDemoConference::quickCallOpensItsConference()
{
    const auto made = quickCall("Stand-up", {});
    QVERIFY(made->answer);
    QCOMPARE(made->answer->chatId.value, 311);
    QVERIFY(!textOf(made->answer->token).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(
        bridge_->mediaLog().contains(QStringLiteral("room %1").arg(firstCall_)), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->messages.size(), 2, kWait);
    QVERIFY(pushesA_->message(0)->action->asMessageActionChatCreate());
    QVERIFY(created(*pushesA_, 1, firstCall_, 311));
    QVERIFY(!pushesA_->chats.isEmpty());
    const auto* chat = pushesA_->chats.constLast()->asChatPrivate();
    QVERIFY(chat);
    QCOMPARE(chat->id().value, 311);
    QCOMPARE(textOf(chat->title()), QStringLiteral("Stand-up"));
    QVERIFY(chat->callRingPolicy()->asCallRingPolicySilent());
    // The group's call token is the one the answer gave.
    QCOMPARE(textOf(chat->callInvitationToken()), textOf(made->answer->token));
    QVERIFY(bridge_->mediaLog().contains(QStringLiteral("videoroom %1").arg(firstCall_)));
    QCOMPARE(conferencesOf(kAccountA), QStringList{listed(firstCall_, 311)});
    QCOMPARE(conferencesOf(kAccountB), QStringList());
    QCOMPARE(pushesB_->messages.size(), 0);

    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> users;
    users.append(QSharedPointer<tl::TL_inputUser>::create(TLint(kUserB), TLlong(0)));
    QVERIFY(
        rig_->a
            .call<tl::RVLVoid>(QSharedPointer<tl::conversation::TLPAddConversationUsers>::create(
                                   QSharedPointer<tl::TL_inputPeerChat>::create(TLint(311)), users),
                               token(kAccountA))
            ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->messages.size(), 1, kWait);
    QCOMPARE(conferencesOf(kAccountB), QStringList{listed(firstCall_, 311)});
}

// Users named at the start are members from the first message and hear of
// the conference as it opens; each quick call has its own group and
// conference; a user nobody knows is refused.
void TestDemoConference::namedUsersHearOfIt()
{
    QVERIFY(quickCall("Odd", {999})->failed);
    const auto first = quickCall("Review", {kUserB});
    QVERIFY(first->answer);
    QCOMPARE(first->answer->chatId.value, 311);
    const auto second = quickCall("Retro", {kUserB, kClara});
    QVERIFY(second->answer);
    QCOMPARE(second->answer->chatId.value, 312);
    QVERIFY(textOf(second->answer->token) != textOf(first->answer->token));
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->messages.size(), 4, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->messages.size(), 4, kWait);
    for (const ServiceRecorder* pushes : {pushesA_.data(), pushesB_.data()}) {
        // Each group's opening first; its conference once its room is made.
        QVERIFY(pushes->message(0)->action->asMessageActionChatCreate());
        int opened = 0;
        for (int n = 1; n < 4; ++n) {
            if (created(*pushes, n, firstCall_, 311))
                opened |= 1;
            else if (created(*pushes, n, firstCall_ + 1, 312))
                opened |= 2;
            else
                QVERIFY(pushes->message(n)->action->asMessageActionChatCreate());
        }
        QCOMPARE(opened, 3);
    }
    QCOMPARE(conferencesOf(kAccountB),
             (QStringList{listed(firstCall_, 311), listed(firstCall_ + 1, 312)}));
    QCOMPARE(conferencesOf(kAccountA),
             (QStringList{listed(firstCall_, 311), listed(firstCall_ + 1, 312)}));
}

// A meeting its booker starts: a group of the booker and the invitees who
// did not decline, whose conference, started by the booker, rings them;
// both accounts hear where it started, and its record names the group.
// Started once; only by its booker.
void TestDemoConference::startedMeetingRingsItsInvitees()
{
    namespace mt = tl::calls::scheduled::meeting;
    tl::core::TLTypeBoxed<tl::core::TLptrVector<mt::TLInputScheduledMeetingParticipant>> invited;
    for (qint32 user : {kUserB, kClara})
        invited.append(QSharedPointer<mt::TL_inputScheduledMeetingParticipant>::create(
            TLint(user), QSharedPointer<tl::TL_inputRoleRegular>::create()));
    const qint64 start = QDateTime::currentSecsSinceEpoch() + 600;
    auto scheduled = rig_->a.call<mt::TLScheduleMeetingResponse>(
        QSharedPointer<mt::TLPScheduleMeeting>::create(
            QSharedPointer<tl::TL_realDateTime>::create(TLlong(quint64(start))),
            TLstring("Planning"), invited,
            QSharedPointer<conf::TL_inputConferenceCallParametersDemocracy>::create(
                tl::core::TLBool(false)),
            tl::core::TLBool(false), TLint(0)),
        token(kAccountA));
    QVERIFY(scheduled->answer);
    const qint64 id = qint64(scheduled->answer->scheduledMeetingId.value);
    const auto startIt = [this, id](qint32 account) {
        auto done = client(account).call<tl::RVLVoid>(
            QSharedPointer<mt::TLPStartScheduledMeeting>::create(TLlong(quint64(id))),
            token(account));
        return done->failed && done->error.tlError() ? done->error.tlError()->typeId()
                                                     : (done->answer ? 0u : 1u);
    };
    QCOMPARE(startIt(kAccountB), tl::TL_errorNotFoundMeeting::kTypeId);
    QCOMPARE(startIt(kAccountA), 0u);
    const QString where = QStringLiteral("%1 in 311").arg(id);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->meetingsStarted, QStringList{where}, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->meetingsStarted, QStringList{where}, kWait);
    for (const ServiceRecorder* pushes : {pushesA_.data(), pushesB_.data()}) {
        QTRY_COMPARE_WITH_TIMEOUT(pushes->messages.size(), 2, kWait);
        const auto* opening = pushes->message(0)->action->asMessageActionChatCreate();
        QVERIFY(opening);
        QCOMPARE(textOf(opening->title), QStringLiteral("Planning"));
        QCOMPARE(opening->participants.size(), 3);
        // By its booker, who is not rung about it; the invitees are.
        QVERIFY(created(*pushes, 1, firstCall_, 311, false));
        const auto* chat = pushes->chats.constLast()->asChatPrivate();
        QVERIFY(chat && chat->callRingPolicy()->asCallRingPolicyRegular());
    }
    QVERIFY(bridge_->mediaLog().contains(QStringLiteral("room %1").arg(firstCall_)));

    QCOMPARE(startIt(kAccountA), 0u);
    QCOMPARE(conferencesOf(kAccountB), QStringList{listed(firstCall_, 311)});
    auto upcoming = rig_->a.call<mt::TLGetScheduledMeetingsResponse>(
        QSharedPointer<mt::TLPGetUpcomingScheduledMeetings>::create(
            QSharedPointer<tl::TL_realDateTime>::create(TLlong(0)), TLint(10)),
        token(kAccountA));
    QVERIFY(upcoming->answer && upcoming->answer->meetings.size() == 1);
    QCOMPARE(upcoming->answer->meetings[0]->asScheduledMeeting()->chatId.value, 311);
}

// A member starts a conference in a group of the world: the bridge opens it
// under the id answered, and its creation by the member reaches every
// member; a group the account is not in, or no group, is refused.
void TestDemoConference::groupConferenceReachesItsMembers()
{
    const auto start = [this](qint32 chatId) {
        return rig_->a.call<conf::TLConferenceCallCreateResponse>(
            QSharedPointer<conf::TLPCreateConferenceCall>::create(
                QSharedPointer<conf::TL_inputConferencePeerChat>::create(TLint(chatId)),
                QSharedPointer<conf::TL_inputConferenceCallParametersDemocracy>::create(
                    tl::core::TLBool(false))),
            token(kAccountA));
    };
    const auto refused = start(399);
    QVERIFY(refused->failed);
    QCOMPARE(refused->error.tlError()->typeId(), tl::TL_errorBadRequest::kTypeId);
    const auto made = start(301);
    QVERIFY(made->answer);
    QCOMPARE(qint64(made->answer->callId.value), firstCall_);
    QTRY_VERIFY_WITH_TIMEOUT(
        bridge_->mediaLog().contains(QStringLiteral("videoroom %1").arg(firstCall_)), kWait);
    for (const ServiceRecorder* pushes : {pushesA_.data(), pushesB_.data()}) {
        QTRY_COMPARE_WITH_TIMEOUT(pushes->messages.size(), 1, kWait);
        QVERIFY(created(*pushes, 0, firstCall_, 301, false));
    }
    QCOMPARE(conferencesOf(kAccountB), QStringList{listed(firstCall_, 301)});
}

// Whoever asks first, the conference of a started meeting names its booker
// as its creator, and that of a group the member who started it.
void TestDemoConference::bookerIsTheConferencesCreator()
{
    QVERIFY(startedMeeting() != 0);
    QTRY_VERIFY_WITH_TIMEOUT(
        bridge_->mediaLog().contains(QStringLiteral("videoroom %1").arg(firstCall_)), kWait);
    const auto made = rig_->b.call<conf::TLConferenceCallCreateResponse>(
        QSharedPointer<conf::TLPCreateConferenceCall>::create(
            QSharedPointer<conf::TL_inputConferencePeerChat>::create(TLint(301)),
            QSharedPointer<conf::TL_inputConferenceCallParametersDemocracy>::create(
                tl::core::TLBool(false))),
        token(kAccountB));
    QVERIFY(made->answer);
    QTRY_VERIFY_WITH_TIMEOUT(
        bridge_->mediaLog().contains(QStringLiteral("videoroom %1").arg(firstCall_ + 1)), kWait);
    const QList<std::pair<qint64, qint32>> rows{{firstCall_, 311}, {firstCall_ + 1, 301}};
    const QList<qint32> creators{kUserA, kUserB};
    for (int row = 0; row < rows.size(); ++row) {
        const auto info = rig_->b.call<conf::TLConferenceCallFullInfo>(
            QSharedPointer<conf::TLPGetConferenceCallFullInfo>::create(
                QSharedPointer<conf::TL_inputConferencePeerChat>::create(
                    TLint(rows.at(row).second)),
                TLlong(quint64(rows.at(row).first)), TLint(-1)),
            token(kAccountB));
        QVERIFY(info->answer && info->answer->asConferenceCallFullInfo());
        const auto* basic = info->answer->asConferenceCallFullInfo()->basicInfo->asConferenceCall();
        QVERIFY(basic);
        QCOMPARE(basic->createdBy->asConferenceParticipantId()->userId.value, creators.at(row));
    }
}

// "End Meeting For All": an invitee's finish leaves the conference running;
// its booker's destroys its rooms, it is listed no more, and its end reaches
// both accounts as a service message. A meeting nobody knows is refused.
void TestDemoConference::endMeetingForAllEndsItsConference()
{
    const qint64 id = startedMeeting();
    QVERIFY(id != 0);
    for (const ServiceRecorder* pushes : {pushesA_.data(), pushesB_.data()})
        QTRY_COMPARE_WITH_TIMEOUT(pushes->messages.size(), 2, kWait);
    QCOMPARE(finishMeeting(kAccountA, id + 50), tl::TL_errorNotFoundMeeting::kTypeId);
    QCOMPARE(finishMeeting(kAccountB, id), 0u);
    QCOMPARE(conferencesOf(kAccountB), QStringList{listed(firstCall_, 311)});
    QVERIFY(!bridge_->mediaLog().contains(QStringLiteral("destroyed %1").arg(firstCall_)));

    QCOMPARE(finishMeeting(kAccountA, id), 0u);
    QTRY_VERIFY_WITH_TIMEOUT(
        bridge_->mediaLog().contains(QStringLiteral("destroyed %1").arg(firstCall_)), kWait);
    for (const qint32 account : {kAccountA, kAccountB})
        QCOMPARE(conferencesOf(account), QStringList());
    for (const ServiceRecorder* pushes : {pushesA_.data(), pushesB_.data()}) {
        QTRY_COMPARE_WITH_TIMEOUT(pushes->messages.size(), 3, kWait);
        const auto* message = pushes->message(2);
        const auto* finished =
            message ? message->action->asMessageActionConferenceCallFinished() : nullptr;
        QVERIFY(finished);
        QCOMPARE(qint64(finished->callId.value), firstCall_);
        QVERIFY(message->toId->asPeerChat() && message->toId->asPeerChat()->chatId.value == 311);
    }
}

// The kind a conference was asked with is the kind of its creation
// message, its entry in the conferences list and its record at the bridge.
void TestDemoConference::requestedKindIsKept()
{
    QVERIFY(quickCall("Regular", {kUserB})->answer);
    QVERIFY(quickCall("Moderated", {kUserB},
                      QSharedPointer<conf::TL_inputConferenceCallParametersModerated>::create(
                          tl::core::TLBool(true), tl::core::TLBool(false)))
                ->answer);
    const auto made = rig_->b.call<conf::TLConferenceCallCreateResponse>(
        QSharedPointer<conf::TLPCreateConferenceCall>::create(
            QSharedPointer<conf::TL_inputConferencePeerChat>::create(TLint(301)),
            QSharedPointer<conf::TL_inputConferenceCallParametersModerated>::create(
                tl::core::TLBool(false), tl::core::TLBool(true))),
        token(kAccountB));
    QVERIFY(made->answer);
    // Call id, chat and kind of each conference.
    const QList<std::tuple<qint64, qint32, QString>> rows{
        {firstCall_, 311, QStringLiteral("regular 1")},
        {firstCall_ + 1, 312, QStringLiteral("moderated 1 0")},
        {firstCall_ + 2, 301, QStringLiteral("moderated 0 1")}};
    // Two group openings, then the three creations.
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->messages.size(), 5, kWait);
    QMap<qint64, QString> announced;
    for (int n = 0; n < 5; ++n) {
        const auto* action = pushesA_->message(n)->action->asMessageActionConferenceCallCreated();
        if (action)
            announced.insert(qint64(action->callId.value), kindOf(action->type));
    }
    auto listed = client(kAccountA).call<conf::TLGetConferenceCallsResponse>(
        QSharedPointer<conf::TLPGetConferenceCalls>::create(), token(kAccountA));
    QVERIFY(listed->answer);
    QMap<qint64, QString> inList;
    for (const auto& item : listed->answer->calls) {
        const auto* call = item->asConferenceCall();
        inList.insert(qint64(call->callId.value), kindOf(call->type));
    }
    for (const auto& [callId, chatId, kind] : rows) {
        QCOMPARE(announced.value(callId), kind);
        QCOMPARE(inList.value(callId), kind);
        const auto info = rig_->a.call<conf::TLConferenceCallFullInfo>(
            QSharedPointer<conf::TLPGetConferenceCallFullInfo>::create(
                QSharedPointer<conf::TL_inputConferencePeerChat>::create(TLint(chatId)),
                TLlong(quint64(callId)), TLint(-1)),
            token(kAccountA));
        QVERIFY(info->answer && info->answer->asConferenceCallFullInfo());
        QCOMPARE(
            kindOf(info->answer->asConferenceCallFullInfo()->basicInfo->asConferenceCall()->type),
            kind);
    }
}

// A quick call's token names its group, title and running conference, for
// an account outside the group too; a group's join token or an unknown one
// is no meeting.
void TestDemoConference::callLinkNamesItsConference()
{
    const auto made = quickCall("Stand-up", {});
    QVERIFY(made->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->messages.size(), 2, kWait);
    const QString link = textOf(made->answer->token);
    const QString expected = QStringLiteral("311 Stand-up %1").arg(firstCall_);
    QCOMPARE(tokenInfo(kAccountA, link), expected);
    QCOMPARE(tokenInfo(kAccountB, link), expected);
    const QString notFound = QStringLiteral("error %1").arg(tl::TL_errorNotFoundMeeting::kTypeId);
    for (const QString& other : {QStringLiteral("invite"), QStringLiteral("nope"), QString()})
        QCOMPARE(tokenInfo(kAccountB, other), notFound);
}

// A quick call's link followed by an account outside its group makes that
// account a member that sees the conference; an unknown token is refused.
void TestDemoConference::callLinkJoinsItsGroup()
{
    const auto made = quickCall("Stand-up", {});
    QVERIFY(made->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->messages.size(), 2, kWait);
    const QString link = textOf(made->answer->token);
    QVERIFY(!listsChat(kAccountB, 311));
    const auto join = [this](const QString& text) {
        auto done = rig_->b.call<tl::RVLVoid>(
            QSharedPointer<tl::conversation::TLPJoinConversation>::create(TLstring(text)),
            token(kAccountB));
        return done->failed && done->error.tlError() ? done->error.tlError()->typeId()
                                                     : (done->answer ? 0u : 1u);
    };
    QCOMPARE(join(QStringLiteral("nope")), tl::TL_errorNotFound::kTypeId);
    QVERIFY(!listsChat(kAccountB, 311));
    QCOMPARE(join(link), 0u);
    QVERIFY(listsChat(kAccountB, 311));
    QCOMPARE(conferencesOf(kAccountB), QStringList{listed(firstCall_, 311)});
    QCOMPARE(join(link), 0u);
}

// A started meeting's link opened by a user who was not invited: that user
// is a member of the meeting's group from then on, sees its conference and
// lists the meeting; a token of no meeting is refused.
void TestDemoConference::meetingLinkJoinsItsGroup()
{
    namespace mt = tl::calls::scheduled::meeting;
    auto scheduled = rig_->a.call<mt::TLScheduleMeetingResponse>(
        QSharedPointer<mt::TLPScheduleMeeting>::create(
            QSharedPointer<tl::TL_realDateTime>::create(
                TLlong(quint64(QDateTime::currentSecsSinceEpoch() + 600))),
            TLstring("Open door"),
            tl::core::TLTypeBoxed<tl::core::TLptrVector<mt::TLInputScheduledMeetingParticipant>>(),
            QSharedPointer<conf::TL_inputConferenceCallParametersDemocracy>::create(
                tl::core::TLBool(false)),
            tl::core::TLBool(false), TLint(0)),
        token(kAccountA));
    QVERIFY(scheduled->answer);
    const qint64 id = qint64(scheduled->answer->scheduledMeetingId.value);
    const QString link = textOf(scheduled->answer->invitationToken);
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(
                    QSharedPointer<mt::TLPStartScheduledMeeting>::create(TLlong(quint64(id))),
                    token(kAccountA))
                ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->meetingsStarted,
                              QStringList{QStringLiteral("%1 in 311").arg(id)}, kWait);
    QVERIFY(!listsChat(kAccountB, 311));
    QCOMPARE(conferencesOf(kAccountB), QStringList());

    const auto join = [this](const QString& text) {
        auto done = rig_->b.call<tl::RVLVoid>(
            QSharedPointer<mt::TLPJoinScheduledMeeting>::create(TLstring(text)), token(kAccountB));
        return done->failed && done->error.tlError() ? done->error.tlError()->typeId()
                                                     : (done->answer ? 0u : 1u);
    };
    QCOMPARE(join(QStringLiteral("nope")), tl::TL_errorNotFoundMeeting::kTypeId);
    QCOMPARE(join(link), 0u);
    QVERIFY(listsChat(kAccountB, 311));
    // The conference opens on the media server in its own time: when that is
    // after the join, its service message reaches the new member too.
    QTRY_COMPARE_WITH_TIMEOUT(conferencesOf(kAccountB), QStringList{listed(firstCall_, 311)},
                              kWait);
    const auto joinAnnounced = [this] {
        return std::any_of(pushesB_->messages.cbegin(), pushesB_->messages.cend(),
                           [](const QSharedPointer<tl::TLMessage>& message) {
                               const auto* service = message->asMessageService();
                               return service && service->action->asMessageActionChatAddUsers();
                           });
    };
    QTRY_VERIFY_WITH_TIMEOUT(joinAnnounced(), kWait);
    QCOMPARE(join(link), 0u);
    auto upcoming = rig_->b.call<mt::TLGetScheduledMeetingsResponse>(
        QSharedPointer<mt::TLPGetUpcomingScheduledMeetings>::create(
            QSharedPointer<tl::TL_realDateTime>::create(TLlong(0)), TLint(10)),
        token(kAccountB));
    QVERIFY(upcoming->answer && upcoming->answer->meetings.size() == 1);
    QCOMPARE(upcoming->answer->meetings[0]->asScheduledMeeting()->chatId.value, 311);
}

// A one-to-one call the first account turns into a conference: once its
// room exists both sides hear of the upgrade in their chat and of the
// conference in the new group, which the world lists for both.
void TestDemoConference::upgradedCallIsAGroupOfBoth()
{
    namespace tc = tl::calls;
    constexpr qint32 kUpgradeChat = 900;
    testserver::CallRelay relay(*rig_->sessions, *rig_->signIn, *rig_->updates);
    relay.setNextUpgradeChatId(kUpgradeChat);
    testserver::CallUpgrades upgrades(relay, *bridge_, *rig_->updates);
    world_->announceUpgradesOf(upgrades);

    auto offered = rig_->a.call<tc::TLSendOfferResponse>(
        offerTo(kUserB, QStringLiteral("{\"sdpMessage\":\"v=0\"}")), token(kAccountA));
    QVERIFY(offered->answer);
    const TLlong callId = offered->answer->callId;
    QVERIFY(rig_->b
                .call<tl::RVLVoid>(QSharedPointer<tc::TLPSendAnswer>::create(
                                       inputUser(kUserA), callId,
                                       QSharedPointer<tc::TL_answer>::create(tl::core::TLBool(true),
                                                                             TLstring("{}"))),
                                   token(kAccountB))
                ->answer);
    auto upgraded = rig_->a.call<tc::TLUpgradeCallResponse>(
        QSharedPointer<tc::TLPUpgradeCall>::create(
            inputUser(kUserB), callId,
            tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>>()),
        token(kAccountA));
    QVERIFY(upgraded->answer);
    QCOMPARE(upgraded->answer->chatId.value, kUpgradeChat);

    for (ServiceRecorder* pushes : {pushesA_.data(), pushesB_.data()}) {
        QTRY_COMPARE_WITH_TIMEOUT(pushes->messages.size(), 2, kWait);
        const auto* step = pushes->message(0)->action->asMessageActionCallUpgraded();
        QVERIFY(step);
        QCOMPARE(step->chatId.value, kUpgradeChat);
        // Each side's line names the call's other side, the peer its call
        // is known by.
        const auto* to = pushes->message(0)->toId->asPeerUser();
        QVERIFY(to);
        QCOMPARE(to->userId.value, pushes == pushesA_.data() ? kUserB : kUserA);
        QVERIFY(created(*pushes, 1, firstCall_, kUpgradeChat));
        bool named = false;
        for (const auto& chat : pushes->chats)
            named = named ||
                    (chat->asChatPrivate() && chat->asChatPrivate()->id().value == kUpgradeChat);
        QVERIFY(named);
    }
    for (qint32 account : {kAccountA, kAccountB}) {
        QVERIFY(listsChat(account, kUpgradeChat));
        QCOMPARE(conferencesOf(account), QStringList{listed(firstCall_, kUpgradeChat)});
    }
}

QTEST_GUILESS_MAIN(TestDemoConference)
#include "tst_democonference.moc"
