// Chat, meeting and call invitation look-ups and the read status of a
// message, end to end on loopback: what each answer or error does on the
// current Context and on another one, seen through a recording interface.

#include "apirig.h"
#include "profilerig.h"

#include "app/core/uifacade.h"
#include "base/appmanager/meetinginvitationinfo.h"
#include "base/model/anonymouschat.h"
#include "base/model/peerdata.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "config/globalconfig.h"
#include "tl/schema/account/account.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/service.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/conversation/creation.h"
#include "tl/schema/conversation/lookups.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/messages/info.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/userid.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using apitest::apiLines;
using apitest::bytesOf;
using apitest::kWait;
using apitest::notFound;
using apitest::wordBytes;
using apitest::words;
using crv::base::MeetingInvitationInfo;
using crv::base::RVPeerData;
using testserver::Reply;
using testserver::RequestRule;
using testsupport::LogRecorder;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace {

// This id stands in the chat, call and meeting answers alike, so a record that names its peer
// reads "1/55". The look-ups that expect null for chat 55 rely on no other step adding it to the
// model.
constexpr qint32 kChatId = 55;
// Wider than 32 bits on purpose of the checks below: 0x500000037 is 5 * 2^32 + 55, or 21474836535.
// Cut to its low word it would become 55, the same as kChatId, and the comparisons of full ids
// would fail.
constexpr qint64 kAnonymousChatId = 0x500000037;
// Sent as the request's text and then searched for in every log line, so it has to be a text that
// no unrelated log line would contain.
const QString kToken = QStringLiteral("InviteToken42");

// Gives "type id", such as "1 55" for the chat, and "null" for a null pointer, so that a call made
// without a peer turns up as a readable mismatch.
QString peerText(RVPeerData* peer)
{
    return peer ? QStringLiteral("%1 %2").arg(peer->peerId().type).arg(peer->peerId().id)
                : QStringLiteral("null");
}

// The interface seen by the core, one line per call.
class Interface : public rig::RecordingFacade {
public:
    // The bar stays even when the dialog name is empty, which is why expected texts such as
    // "showInfo Chat has been deleted|" end with one.
    void showInfo(const QString& text, const QString& dialogName) override
    {
        calls.append(QStringLiteral("showInfo %1|%2").arg(text, dialogName));
    }
    void showPeerHistory(RVPeerData* peer) override
    {
        calls.append(QStringLiteral("showPeerHistory ") + peerText(peer));
    }
    // The flag is written as 0 or 1, so a call without reload ends in " 0".
    void showPeerInfo(RVPeerData* peer, bool reload) override
    {
        calls.append(QStringLiteral("showPeerInfo %1 %2").arg(peerText(peer)).arg(reload));
    }
    // The anonymous chat goes through peerText() as an ordinary peer, so the line has the same
    // "type id" form as the other calls.
    void showJoinAnonymousChatDialog(crv::base::anonymous::RVAnonymousChat* chat) override
    {
        calls.append(QStringLiteral("showJoinAnonymousChatDialog ") + peerText(chat));
    }

    // The object outlives the single test row, so init() has to empty this list before the next
    // one.
    QStringList calls;
};

// The role is the one part that differs between rows: a regular role stands for a member and an
// outsider role for somebody who still has to join. The token is not part of this answer, which
// matters when inviteHash() is compared later.
QByteArray chatAnswer(QSharedPointer<tl::TLRole> role)
{
    return bytesOf(
        tl::conversation::TL_invitationInfoChat(QSharedPointer<tl::TL_chatPublic>::create(
            TLint(kChatId), TLstring("Room"), TLstring("room"), std::move(role), TLint(0),
            QSharedPointer<tl::TL_photoEmpty>::create(), TLint(2), TLint(1), TLint(0),
            QSharedPointer<tl::calls::TL_callRingPolicyRegular>::create(), TLstring(""),
            QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create())));
}

// Same idea as chatAnswer(): the role decides between opening the history and showing the join
// dialog, while id, title and state stay the same.
QByteArray anonymousChatAnswer(QSharedPointer<tl::TLRole> role)
{
    return bytesOf(tl::conversation::TL_invitationInfoAnonymousChat(
        QSharedPointer<tl::anonymous::TL_anonymousChatInPrivate>::create(
            TLlong(quint64(kAnonymousChatId)), TLstring("Guests"),
            QSharedPointer<tl::TL_photoEmpty>::create(), std::move(role),
            QSharedPointer<tl::anonymous::TL_anonymousChatStateNormal>::create(), TLint(2),
            TLint(1))));
}

// Carries just a peer, a title and an empty call description. The fields of the record that have
// no source here are expected as zeros: meeting id, start time, call id and call type.
QByteArray callAnswer()
{
    namespace conf = tl::calls::conference;
    return bytesOf(tl::conversation::TL_conferenceCallInvitationTokenInfo(
        QSharedPointer<conf::TL_conferencePeerChat>::create(TLint(kChatId)), TLstring("Daily call"),
        QSharedPointer<conf::TL_conferenceCallInfoEmpty>::create()));
}

// Uses clearly different numbers for the meeting id, start time, chat and call id, so that two
// fields swapped in the conversion show up in infoText(). The call id fills all eight bytes and so
// reveals a cut to 32 bits.
QByteArray meetingAnswer()
{
    namespace conf = tl::calls::conference;
    return bytesOf(tl::calls::scheduled::meeting::TL_invitationInfo(
        TLlong(900), TLstring("Planning"), TLBool(true),
        QSharedPointer<tl::TL_realDateTime>::create(TLlong(1700000000)), TLint(kChatId),
        QSharedPointer<conf::TL_conferenceCallInfo>::create(
            TLlong(0x1122334455667788ull),
            QSharedPointer<conf::TL_conferenceCallTypeModerated>::create(TLBool(true),
                                                                         TLBool(false)),
            QSharedPointer<conf::TL_conferenceCallServiceJanus>::create())));
}

// The record as one line.
QString infoText(const MeetingInvitationInfo& info)
{
    // Chained arg() calls replace the lowest numbered place marker left, so the order of the calls
    // must follow the numbers. A token or title containing a marker like "%5" would be filled by a
    // later call, so the test texts contain none.
    return QStringLiteral("%1 meeting=%2 joined=%3 '%4' id=%5 peer=%6/%7 start=%8 call=%9/%10")
        .arg(info.token())
        .arg(info.isMeeting())
        .arg(info.isJoined())
        .arg(info.title())
        .arg(info.meetingId())
        .arg(info.peerId().type)
        .arg(info.peerId().id)
        .arg(info.startAt())
        .arg(info.call().callId())
        .arg(info.call().type().type());
}

}  // namespace

Q_DECLARE_METATYPE(testserver::RequestRule)

class TestInvitationRequests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test runs init() and cleanup() around every data row, not just once per test function, so
    // each row starts with a newly begun rig and empty recordings.
    void init();
    void cleanup();

    // Qt Test finds the table of a test by its name plus "_data"; renaming one of the two without
    // the other leaves the test without its rows.
    void invitationAnswers_data();
    void invitationAnswers();
    void invitationErrors_data();
    void invitationErrors();

    void meetingInvitation_data();
    void meetingInvitation();
    void meetingInvitationErrors_data();
    void meetingInvitationErrors();
    void meetingInvitationCancelled_data();
    void meetingInvitationCancelled();

    void readStatusChangesNothing();

private:
    void makeOtherCurrent();
    // The words the server received for `method`, once it has one.
    QByteArray arrived(quint32 method);
    // A request answered after everything sent before it: true once its
    // answer came.
    bool probe();
    // Looked up through the rig's Context at each call instead of being stored, because init()
    // begins the rig anew for every row.
    crv::base::RVModel* model() const { return rig_.context->model(); }

    apitest::ApiRig rig_;
    QTemporaryDir storage_;
    // Registered with UiFacade as a plain pointer, so it must stay alive until cleanupTestCase()
    // takes the registration back.
    Interface ui_;
    // Owns the second Context, to which the service environment has a plain pointer once
    // makeOtherCurrent() has run. It stays null in rows that keep the rig's own Context current.
    std::unique_ptr<apitest::ApiTestContext> other_;
    // Built on the rig's Context and therefore released before that Context is ended.
    std::unique_ptr<rig::RecordingMember> member_;
    QStringList memberCalls_;
};

// The temporary folder becomes the storage root before the rig starts. A failed check here returns
// at once, and Qt Test then skips the test functions instead of running them on a rig that did not
// start.
void TestInvitationRequests::initTestCase()
{
    QVERIFY(storage_.isValid());
    crv::config::setStorageRootPath(storage_.path());
    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
    crv::UiFacade::registerImplementation(&ui_);
}

// The interface is taken out first, so calls made while the service is torn down no longer reach
// ui_.
void TestInvitationRequests::cleanupTestCase()
{
    crv::UiFacade::registerImplementation(nullptr);
    rig_.service.tearDown();
}

void TestInvitationRequests::init()
{
    // The timings are global and handed out by reference, so defaults are put back before the rig
    // begins; otherwise values changed by one test would last into the next.
    crv::base::apiRequestTimings() = crv::base::ApiRequestTimings();
    rig_.begin();
    model()->init();
    // Cleared after the Context has begun and the model is set up, so whatever these steps report
    // is not counted as an effect of the request under test.
    ui_.calls.clear();
    memberCalls_.clear();
    member_ = std::make_unique<rig::RecordingMember>(rig_.context.get());
    // The recorder is attached last, once the model is ready, and keeps just the names of the
    // calls. The lambda holds `this`, which is fine for as long as cleanup() drops member_ after
    // every row.
    member_->onCall = [this](const rig::Call& call) { memberCalls_.append(call.name); };
}

// Order matters: the recorder goes before the Context it was built on, and the second Context goes
// after the rig has ended. The server's faults are compared last because a failing QCOMPARE
// returns at once and would skip the steps behind it.
void TestInvitationRequests::cleanup()
{
    member_.reset();
    rig_.end();
    other_.reset();
    QCOMPARE(rig_.server().faults(), QStringList());
}

// Only the environment's idea of the current Context changes. Requests still go out through
// rig_.api(), so their answers belong to a Context that is no longer the current one, which is the
// situation the "other Context" rows need.
void TestInvitationRequests::makeOtherCurrent()
{
    other_ = std::make_unique<apitest::ApiTestContext>(8);
    rig_.service.environment.context = other_.get();
}

// Runs the event loop until the first request of this type is in. On a timeout it returns an empty
// array, which then fails the caller's comparison; later arrivals of the same type are not looked
// at.
QByteArray TestInvitationRequests::arrived(quint32 method)
{
    if (!QTest::qWaitFor([&] { return !rig_.server().arrivals(method).isEmpty(); }, kWait))
        return {};
    return rig_.server().arrivals(method).first().method;
}

bool TestInvitationRequests::probe()
{
    using Probe = tl::account::TLPBlock;
    // The block request merely serves as a marker behind the traffic under test and needs no
    // particular answer body.
    rig_.server().setRule(Probe::kTypeId, RequestRule(Reply::Answer));
    rig_.api()->blockUser(1);
    return QTest::qWaitFor(
        [&] {
            // Both halves are needed: the arrival shows that the marker reached the server, and
            // the empty list of pending requests shows that its answer came back too.
            return !rig_.server().arrivals(Probe::kTypeId).isEmpty() &&
                   !rig_.api()->hasPendingRequests();
        },
        kWait);
}

// Crosses the kind of chat, the role and the current Context. The role chooses what is opened, a
// deleted chat gives a message, and with another Context current nothing is expected to happen.
void TestInvitationRequests::invitationAnswers_data()
{
    QTest::addColumn<bool>("current");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("calls");
    // The peer expected to become current. An empty PeerId means that nothing opens and also
    // switches the test to its check that the model stayed untouched.
    QTest::addColumn<PeerId>("opened");

    // Lambdas rather than shared objects, so every row builds its answer from a role of its own.
    const auto regular = [] { return QSharedPointer<tl::TL_roleRegular>::create(); };
    const auto outsider = [] { return QSharedPointer<tl::TL_roleOutsider>::create(); };
    const PeerId chat{PeerId::Chat, kChatId};
    const PeerId anonymous{PeerId::AnonymousChat, kAnonymousChatId};
    // The leading numbers are the peer types as peerText() prints them: 1 for a chat and 5 for an
    // anonymous chat, giving "1 55" and "5 21474836535".
    const QString chatText = QStringLiteral("1 %1").arg(kChatId);
    const QString anonymousText = QStringLiteral("5 %1").arg(kAnonymousChatId);
    const QStringList deleted{"showInfo Chat has been deleted|"};

    QTest::newRow("chat member") << true << chatAnswer(regular())
                                 << QStringList{"showPeerHistory " + chatText} << chat;
    // A chat shows its info page to an outsider, whereas an anonymous chat shows the join dialog.
    // In both cases the peer still becomes the current one.
    QTest::newRow("chat, not a member")
        << true << chatAnswer(outsider()) << QStringList{"showPeerInfo " + chatText + " 0"} << chat;
    QTest::newRow("anonymous chat member")
        << true << anonymousChatAnswer(regular()) << QStringList{"showPeerHistory " + anonymousText}
        << anonymous;
    QTest::newRow("anonymous chat, not a member")
        << true << anonymousChatAnswer(outsider())
        << QStringList{"showJoinAnonymousChatDialog " + anonymousText} << anonymous;
    // The empty variant has an id but no title or role, so there is nothing to open: the user gets
    // the message and no peer becomes current.
    QTest::newRow("chat deleted") << true
                                  << bytesOf(tl::conversation::TL_invitationInfoChat(
                                         QSharedPointer<tl::TL_chatEmpty>::create(TLint(kChatId))))
                                  << deleted << PeerId();
    QTest::newRow("anonymous chat deleted")
        << true
        << bytesOf(tl::conversation::TL_invitationInfoAnonymousChat(
               QSharedPointer<tl::anonymous::TL_anonymousChatEmpty>::create(
                   TLlong(quint64(kAnonymousChatId)))))
        << deleted << PeerId();
    // With another Context current the answer is dropped whole. The chat is not even added to the
    // model of the Context that asked, and the "deleted" message stays away as well.
    QTest::newRow("chat member, other Context current")
        << false << chatAnswer(regular()) << QStringList() << PeerId();
    QTest::newRow("anonymous chat, other Context current")
        << false << anonymousChatAnswer(outsider()) << QStringList() << PeerId();
    QTest::newRow("chat deleted, other Context current")
        << false
        << bytesOf(tl::conversation::TL_invitationInfoChat(
               QSharedPointer<tl::TL_chatEmpty>::create(TLint(kChatId))))
        << QStringList() << PeerId();
}

void TestInvitationRequests::invitationAnswers()
{
    QFETCH(bool, current);
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, calls);
    QFETCH(PeerId, opened);
    using Request = tl::conversation::TLPGetInvitationInfo;

    if (!current)
        makeOtherCurrent();
    rig_.server().setRule(Request::kTypeId, RequestRule(Reply::Answer, answer));
    LogRecorder log;
    rig_.api()->getInvitationInfo(kToken);
    // The type id is written out as a literal, so a changed id in the schema is noticed; taken
    // from the schema it would change on both sides of the comparison.
    QCOMPARE(words(arrived(Request::kTypeId)),
             words(wordBytes({0xdcc3fc03}) + bytesOf(TLstring(kToken))));
    QVERIFY(rig_.server().arrivals(Request::kTypeId).first().inOrganization);
    // No pending request means the answer has been taken in, so the checks below do not run too
    // early and pass on an untouched state.
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.api()->hasPendingRequests(), kWait);
    profiletest::ProfileRig::flush();

    QCOMPARE(ui_.calls, calls);
    QCOMPARE(rig_.context->currentPeer(), opened);
    QCOMPARE(apiLines(log), QStringList());
    if (!opened.isEmpty()) {
        // The cast is unchecked and relies on the table: the peers it opens are chats and
        // anonymous chats. A row that opened a user would need another way to read the result.
        auto* peer = static_cast<crv::base::RVChatPeer*>(model()->findPeer(opened.type, opened.id));
        QVERIFY(peer);
        // The answers built above do not contain the token, so a match shows that the hash was
        // taken over from the request.
        QCOMPARE(peer->inviteHash(), kToken);
    } else {
        // Neither the chat nor the anonymous chat reached the model.
        QVERIFY(!model()->findPeer(PeerId::Chat, kChatId));
        QVERIFY(!model()->findPeer(PeerId::AnonymousChat, kAnonymousChatId));
        // An untouched model must also be a silent one: the recorder on the Context heard of
        // nothing.
        QCOMPARE(memberCalls_, QStringList());
    }
    // The token never reaches the log.
    for (const QString& line : log.lines())
        QVERIFY2(!line.contains(kToken), qPrintable(line));
}

// Separates "not found" from any other error. Both write one log line, but only "not found" also
// tells the user something.
void TestInvitationRequests::invitationErrors_data()
{
    QTest::addColumn<bool>("current");
    QTest::addColumn<QByteArray>("error");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("line");

    const QStringList revoked{
        "showInfo Link isn't available or access to this group has been revoked|"};
    const QByteArray other = bytesOf(tl::TL_errorBadRequestChatNonEmpty());
    QTest::newRow("not found") << true << notFound() << revoked
                               << "ERROR TLPGetInvitationInfo Error::NotFound";
    // Unlike an answer, which is dropped when another Context is current, the "revoked" message is
    // shown all the same.
    QTest::newRow("not found, other Context current")
        << false << notFound() << revoked << "ERROR TLPGetInvitationInfo Error::NotFound";
    QTest::newRow("other error") << true << other << QStringList()
                                 << "ERROR TLPGetInvitationInfo Error::BadRequestChatNonEmpty";
    QTest::newRow("other error, other Context current")
        << false << other << QStringList()
        << "ERROR TLPGetInvitationInfo Error::BadRequestChatNonEmpty";
}

void TestInvitationRequests::invitationErrors()
{
    QFETCH(bool, current);
    QFETCH(QByteArray, error);
    QFETCH(QStringList, calls);
    QFETCH(QString, line);
    using Request = tl::conversation::TLPGetInvitationInfo;

    if (!current)
        makeOtherCurrent();
    rig_.server().setRule(Request::kTypeId, RequestRule(Reply::Error, error));
    LogRecorder log;
    rig_.api()->getInvitationInfo(kToken);
    // Arrival is enough here, since the words of the request are compared in invitationAnswers().
    QVERIFY(!arrived(Request::kTypeId).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.api()->hasPendingRequests(), kWait);
    QCOMPARE(ui_.calls, calls);
    QCOMPARE(apiLines(log), QStringList{line});
    QCOMPARE(rig_.context->currentPeer(), PeerId());
}

// One call of the API serves two requests, and the `meeting` flag picks which. The `temporary`
// flag of the Context must make no difference, so its rows expect the same record.
void TestInvitationRequests::meetingInvitation_data()
{
    QTest::addColumn<bool>("meeting");
    QTest::addColumn<bool>("temporary");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<quint32>("method");
    QTest::addColumn<QString>("info");

    const quint32 meetingMethod = tl::calls::scheduled::meeting::TLPGetInvitationInfo::kTypeId;
    const quint32 callMethod = tl::conversation::TLPGetConferenceCallInvitationTokenInfo::kTypeId;
    // The call id is printed in decimal, 0x1122334455667788 as 1234605616436508552, and the 1
    // after the slash is the type number expected for the moderated call.
    const QString meetingInfo =
        kToken + " meeting=1 joined=1 'Planning' id=900 peer=1/55 start=1700000000 call=" +
        QString::number(0x1122334455667788ll) + "/1";
    // Title and peer come from the answer; the zeros are what the record holds for everything a
    // plain call does not send.
    const QString callInfo = kToken +
                             " meeting=0 joined=0 'Daily call' id=0 peer=1/55 start=0 "
                             "call=0/0";
    QTest::newRow("meeting") << true << false << meetingAnswer() << meetingMethod << meetingInfo;
    QTest::newRow("meeting, temporary Context")
        << true << true << meetingAnswer() << meetingMethod << meetingInfo;
    QTest::newRow("call") << false << false << callAnswer() << callMethod << callInfo;
    QTest::newRow("call, temporary Context")
        << false << true << callAnswer() << callMethod << callInfo;
}

void TestInvitationRequests::meetingInvitation()
{
    QFETCH(bool, meeting);
    QFETCH(bool, temporary);
    QFETCH(QByteArray, answer);
    QFETCH(quint32, method);
    QFETCH(QString, info);

    // Set before the request goes out and assigned in every row, so the rows without a temporary
    // Context state this explicitly too.
    rig_.context->temporary = temporary;
    rig_.server().setRule(method, RequestRule(Reply::Answer, answer));
    LogRecorder log;
    QStringList results;
    const crv::AbstractAsyncOp handle = rig_.api()->getMeetingInvitationInfo(
        meeting, kToken,
        [&](const MeetingInvitationInfo& record) { results.append(infoText(record)); },
        [&](const crv::Error& error) { results.append(error.toString()); });
    QVERIFY(!handle.isNull());
    QCOMPARE(words(arrived(method)), words(wordBytes({method}) + bytesOf(TLstring(kToken))));
    const testserver::ClientItem arrival = rig_.server().arrivals(method).first();
    QVERIFY(arrival.inOrganization);
    QCOMPARE(arrival.organizationId, apitest::kOrganization);
    // Both callbacks write to the same list, so an error text or a second record would keep it
    // from matching and would appear in the failure message.
    QTRY_COMPARE_WITH_TIMEOUT(results, QStringList{info}, kWait);
    profiletest::ProfileRig::flush();

    // Only the caller hears of it.
    QCOMPARE(ui_.calls, QStringList());
    QCOMPARE(memberCalls_, QStringList());
    // The record names chat 55 as its peer, yet the look-up must not add that chat to the model.
    QVERIFY(!model()->findPeer(PeerId::Chat, kChatId));
    QCOMPARE(rig_.context->currentPeer(), PeerId());
    QCOMPARE(apiLines(log), QStringList());
    // Exactly one request in total: the record is made from this answer without a repeat or a
    // follow-up look-up.
    QCOMPARE(rig_.requestMethods(), QList<quint32>{method});
    for (const QString& line : log.lines())
        QVERIFY2(!line.contains(kToken), qPrintable(line));
}

void TestInvitationRequests::meetingInvitationErrors_data()
{
    QTest::addColumn<bool>("meeting");
    QTest::addColumn<quint32>("method");
    QTest::addColumn<QString>("line");
    QTest::newRow("meeting") << true << tl::calls::scheduled::meeting::TLPGetInvitationInfo::kTypeId
                             << "ERROR TLPGetInvitationInfo Error::NotFound";
    QTest::newRow("call") << false
                          << tl::conversation::TLPGetConferenceCallInvitationTokenInfo::kTypeId
                          << "ERROR TLPGetConferenceCallInvitationTokenInfo Error::NotFound";
}

void TestInvitationRequests::meetingInvitationErrors()
{
    QFETCH(bool, meeting);
    QFETCH(quint32, method);
    QFETCH(QString, line);

    rig_.server().setRule(method, RequestRule(Reply::Error, notFound()));
    LogRecorder log;
    QStringList results;
    // The returned handle is not kept here, and the error callback is still expected to run. So
    // letting go of the handle is not the same as cancelling it.
    rig_.api()->getMeetingInvitationInfo(
        meeting, kToken, [&](const MeetingInvitationInfo&) { results.append("result"); },
        [&](const crv::Error& error) {
            // The line is written before the caller hears.
            results.append(QStringLiteral("%1 after %2")
                               .arg(error.code())
                               .arg(apiLines(log).join(QStringLiteral("|"))));
        });
    // The number is the code of the "not found" error. For a meeting the whole entry reads "109
    // after ERROR TLPGetInvitationInfo Error::NotFound", which proves that the line was already
    // there when the callback ran.
    QTRY_COMPARE_WITH_TIMEOUT(results, QStringList{"109 after " + line}, kWait);
    QCOMPARE(apiLines(log), QStringList{line});
    // Nothing is shown to the user here, in contrast to getInvitationInfo(), because the caller
    // has the error and decides.
    QCOMPARE(ui_.calls, QStringList());
}

void TestInvitationRequests::meetingInvitationCancelled_data()
{
    QTest::addColumn<bool>("meeting");
    QTest::addColumn<quint32>("method");
    QTest::newRow("meeting") << true
                             << tl::calls::scheduled::meeting::TLPGetInvitationInfo::kTypeId;
    QTest::newRow("call") << false
                          << tl::conversation::TLPGetConferenceCallInvitationTokenInfo::kTypeId;
}

void TestInvitationRequests::meetingInvitationCancelled()
{
    QFETCH(bool, meeting);
    QFETCH(quint32, method);

    // Held, so that the request is surely at the server and still unanswered at the moment of the
    // cancel.
    rig_.server().setRule(method, RequestRule(Reply::Hold));
    LogRecorder log;
    QStringList results;
    crv::AbstractAsyncOp handle = rig_.api()->getMeetingInvitationInfo(
        meeting, kToken, [&](const MeetingInvitationInfo&) { results.append("result"); },
        [&](const crv::Error&) { results.append("error"); });
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().heldCount(), 1, kWait);
    handle.cancel();
    // Checked without waiting: the request must leave the pending list within cancel() itself.
    QVERIFY(!rig_.api()->hasPendingRequests());
    const quint64 msgId = rig_.server().arrivals(method).first().msgId;
    // The client also has to tell the server to drop the answer, naming the message id of the
    // cancelled request.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.dropAnswers(), QList<quint64>{msgId}, kWait);
    // The Hold rule came without an answer body. A proper one is set before the release, so that a
    // late answer would be a valid record and would show up in `results` if it were still
    // delivered.
    rig_.server().setRule(method,
                          RequestRule(Reply::Answer, meeting ? meetingAnswer() : callAnswer()));
    rig_.server().releaseHeld();
    // Nothing can be awaited for a callback that must not come. The probe is sent after the
    // release, so once its answer is in, an answer to the held request has had its chance.
    QVERIFY(probe());
    profiletest::ProfileRig::flush();
    QCOMPARE(results, QStringList());
    QCOMPARE(apiLines(log), QStringList());
}

// The answer mentions a person the model does not know. In contrast to an answer that resolves an
// alias, the person must not be added, and neither the interface nor the recorder may hear of it.
void TestInvitationRequests::readStatusChangesNothing()
{
    using Request = tl::messages::TLPGetMessageReadStatus;
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLUser>> users;
    users.append(profiletest::personRecord(profiletest::kPersonId, profiletest::kPersonHash));
    const QByteArray answer = bytesOf(tl::messages::TL_messageReadStatus(
        {}, QSharedPointer<tl::TL_mentionedUserEntities>::create(
                users, tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLExternalUser>>(),
                tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLChat>>(),
                tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLChannel>>(),
                tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::anonymous::TLAnonymousUser>>(),
                tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::anonymous::TLAnonymousChat>>())));
    rig_.server().setRule(Request::kTypeId, RequestRule(Reply::Answer, answer));
    const auto peer = QSharedPointer<tl::TL_inputPeerUser>::create(TLint(42), TLlong(0x77));
    LogRecorder log;
    rig_.api()->getMessageReadStatus(peer, 17);
    QVERIFY(!arrived(Request::kTypeId).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.api()->hasPendingRequests(), kWait);
    profiletest::ProfileRig::flush();
    // The person was in the answer's user list, so this look-up would find them if the mentioned
    // peers had been taken in.
    QVERIFY(!model()->user(profiletest::kPersonId));
    QCOMPARE(memberCalls_, QStringList());
    QCOMPARE(ui_.calls, QStringList());
    QCOMPARE(apiLines(log), QStringList());
}

// The test class with its Q_OBJECT is declared in a .cpp file, so the moc output has to be
// included below; without it the class's meta-object functions would not link.
QTEST_MAIN(TestInvitationRequests)
#include "tst_invitationrequests.moc"
