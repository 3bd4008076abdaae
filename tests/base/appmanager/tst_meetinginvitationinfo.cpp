/*
 * Builds server answers by hand and checks what MeetingInvitationInfo makes of them, with no
 * server or event loop involved. Two kinds of answer are covered: one for a call link, where the
 * peer and the call may be absent, and one for a scheduled meeting, which adds an id, a start time
 * and the joined state. The default object is checked first, since its values are also what a call
 * link leaves for the meeting fields.
 */
#include <QtTest>

#include "base/appmanager/meetinginvitationinfo.h"
#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/conversation/lookups.h"
#include "tl/schema/root/datetime.h"

using crv::base::ConferenceCallType;
using crv::base::MeetingInvitationInfo;
namespace conf = tl::calls::conference;

namespace {

// Sets just the id and the type; the other fields keep their defaults. The type pointer is taken
// by value and moved into the call.
QSharedPointer<conf::TLConferenceCallInfo> runningCall(
    qint64 id, QSharedPointer<conf::TLConferenceCallType> type)
{
    auto call = QSharedPointer<conf::TL_conferenceCallInfo>::create();
    call->callId = tl::core::TLlong(quint64(id));
    call->type = std::move(type);
    return call;
}

}  // namespace

// What an invitation link tells before joining, from the server's answers.
class TestMeetingInvitationInfo : public QObject {
    Q_OBJECT

private slots:
    void defaults()
    {
        const MeetingInvitationInfo info;
        QVERIFY(info.isTokenEmpty());
        QVERIFY(!info.isMeeting());
        QVERIFY(!info.isJoined());
        QVERIFY(!info.hasPeer());
        QCOMPARE(info.peerId(), (::PeerId{::PeerId::None, 0}));
        QCOMPARE(info.startAt(), qint64(0));
        QVERIFY(info.call().isNull());
        // Even a null call has a readable type: democracy, without video and with speaking
        // allowed. Code that reads the type therefore gets these values when there is no call.
        QCOMPARE(info.call().type().type(), ConferenceCallType::Democracy);
        QVERIFY(!info.call().type().videoAllowed());
        QVERIFY(info.call().type().defaultAllowedToSpeak());
    }

    // Democracy takes its video permission from the flag, here true, and lets people speak.
    // Moderated has both flags false and allows neither. Broadcast carries no flag at all, yet
    // gives video without speaking.
    void callTypes_data()
    {
        QTest::addColumn<QSharedPointer<conf::TLConferenceCallType>>("type");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("speak");
        QTest::newRow("democracy")
            << QSharedPointer<conf::TLConferenceCallType>(
                   QSharedPointer<conf::TL_conferenceCallTypeDemocracy>::create(
                       tl::core::TLBool(true)))
            << int(ConferenceCallType::Democracy) << true << true;
        QTest::newRow("moderated")
            << QSharedPointer<conf::TLConferenceCallType>(
                   QSharedPointer<conf::TL_conferenceCallTypeModerated>::create(
                       tl::core::TLBool(false), tl::core::TLBool(false)))
            << int(ConferenceCallType::Moderated) << false << false;
        QTest::newRow("broadcast")
            << QSharedPointer<conf::TLConferenceCallType>(
                   QSharedPointer<conf::TL_conferenceCallTypeBroadcast>::create())
            << int(ConferenceCallType::Broadcast) << true << false;
    }
    void callTypes()
    {
        // The row holds the base pointer type, as the answer does, so the info object has to find
        // out the concrete type by itself.
        QFETCH(QSharedPointer<conf::TLConferenceCallType>, type);
        QFETCH(int, kind);
        QFETCH(bool, video);
        QFETCH(bool, speak);
        tl::conversation::TL_conferenceCallInvitationTokenInfo answer;
        // Peer and title just fill the answer here; callLink() checks how they are read.
        answer.peer = QSharedPointer<conf::TL_conferencePeerChat>::create(tl::core::TLint(5));
        answer.chatTitle = tl::core::TLstring("Room");
        answer.callInfo = runningCall(77, type);
        const MeetingInvitationInfo info(QStringLiteral("tok"), answer);
        QCOMPARE(info.call().callId(), qint64(77));
        QCOMPARE(int(info.call().type().type()), kind);
        QCOMPARE(info.call().type().videoAllowed(), video);
        QCOMPARE(info.call().type().defaultAllowedToSpeak(), speak);
    }

    void callLink_data()
    {
        QTest::addColumn<QSharedPointer<conf::TLConferencePeer>>("peer");
        QTest::addColumn<::PeerId>("expected");
        QTest::newRow("chat") << QSharedPointer<conf::TLConferencePeer>(
                                     QSharedPointer<conf::TL_conferencePeerChat>::create(
                                         tl::core::TLint(12)))
                              << ::PeerId{::PeerId::Chat, 12};
        // 1 << 40 is 1099511627776, which does not fit into 32 bits. A cut to 32 bits anywhere on
        // the way would turn it into 0 and fail the row.
        QTest::newRow("anonymous chat")
            << QSharedPointer<conf::TLConferencePeer>(
                   QSharedPointer<conf::TL_conferencePeerAnonymousChat>::create(
                       tl::core::TLlong(1ull << 40)))
            << ::PeerId{::PeerId::AnonymousChat, qint64(1) << 40};
        // A null peer is accepted and gives a default PeerId, which is not an anonymous chat.
        QTest::newRow("none") << QSharedPointer<conf::TLConferencePeer>() << ::PeerId{};
    }
    void callLink()
    {
        QFETCH(QSharedPointer<conf::TLConferencePeer>, peer);
        QFETCH(::PeerId, expected);
        tl::conversation::TL_conferenceCallInvitationTokenInfo answer;
        answer.peer = peer;
        answer.chatTitle = tl::core::TLstring("Daily");
        // callInfo was left unset, so the info object must cope with a null pointer and report a
        // null call. The meeting id and the start time stay 0, as this answer has neither.
        const MeetingInvitationInfo info(QStringLiteral("tok"), answer);
        QCOMPARE(info.token(), QStringLiteral("tok"));
        QVERIFY(!info.isMeeting());
        QVERIFY(!info.isJoined());
        QCOMPARE(info.title(), QStringLiteral("Daily"));
        QCOMPARE(info.meetingId(), qint64(0));
        QCOMPARE(info.peerId(), expected);
        QCOMPARE(info.isAnonymousChat(), expected.type == ::PeerId::AnonymousChat);
        QCOMPARE(info.startAt(), qint64(0));
        QVERIFY(info.call().isNull());
    }

    void meetingLink()
    {
        // The arguments go by position: meeting id 900, title, joined flag, start time, chat id -3
        // and the running call with id 8. The joined flag is true, so that it differs from the
        // default.
        tl::calls::scheduled::meeting::TL_invitationInfo answer(
            tl::core::TLlong(900), tl::core::TLstring("Planning"), tl::core::TLBool(true),
            QSharedPointer<tl::TL_realDateTime>::create(tl::core::TLlong(1700000000)),
            tl::core::TLint(-3),
            runningCall(8, QSharedPointer<conf::TL_conferenceCallTypeBroadcast>::create()));
        const MeetingInvitationInfo info(QStringLiteral("m"), answer);
        QVERIFY(info.isMeeting());
        QVERIFY(info.isJoined());
        QCOMPARE(info.title(), QStringLiteral("Planning"));
        QCOMPARE(info.meetingId(), qint64(900));
        // The 32-bit chat id is sign-extended.
        QCOMPARE(info.peerId(), (::PeerId{::PeerId::Chat, -3}));
        // With zero extension the id would be 4294967293 instead of -3, and no longer name the
        // same chat.
        QCOMPARE(info.chatId(), qint64(-3));
        // The time is handed on as the plain number from the answer, without conversion.
        QCOMPARE(info.startAt(), qint64(1700000000));
        QCOMPARE(info.call().callId(), qint64(8));
        QCOMPARE(info.call().type().type(), ConferenceCallType::Broadcast);
    }
};

// The checks work on plain values, so an application object without a user interface is enough.
QTEST_GUILESS_MAIN(TestMeetingInvitationInfo)
#include "tst_meetinginvitationinfo.moc"
