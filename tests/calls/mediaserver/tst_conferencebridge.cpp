// A conference call's audio room against the real media server: the
// loopback server's conference bridge drives janus, and the client's audio
// room connects to it over the media link of the test's network namespace.

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <memory>

#include "base/model/calleruser.h"
#include "tests/calls/mediaserver/bridgetestbase.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/users.h"
#include "tl/schema/root/userstatus.h"
#include "tl/schema/updates/transientupdates.h"

using namespace conferencetest;

namespace {

constexpr qint64 kCallId = 900;
constexpr int kWait = 30000;

CallsManager* manager()
{
    return CallsManager::instance();
}

QJsonObject jsonOf(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

}  // namespace

class TestConferenceBridge : public BridgeTestBase {
    Q_OBJECT

private slots:
    void initTestCase() { startBridgeCase(); }
    void cleanupTestCase() { endBridgeCase(); }
    void init() { startBridgeTest(kCallId); }
    void cleanup() { endBridgeTest(); }

    void audioRoomAtMediaServer();
    void unknownConferenceRefused();
    void endedByItsId();
    void oneSessionTakenOut();
    void moderatedLeftAsRegular();
    void listenersNamedToTheOthers();
    void crowdListeners();

private:
    // A conference of the user in the chat, its audio room connected to the
    // media server.
    void connectConference(ConferenceCallType::Type type = ConferenceCallType::Democracy);
    // The media server's own view of a room's participants.
    QJsonArray roomParticipants(qint64 room)
    {
        const QJsonObject data =
            roomRequest(QJsonObject{{"request", "listparticipants"}, {"room", room}});
        return data.value("participants").toArray();
    }
    QJsonObject roomRequest(const QJsonObject& body)
    {
        if (janusHandle_.isEmpty()) {
            const QJsonObject created = janus_.call("", {{"janus", "create"}});
            const QString session =
                "/" + QString::number(created.value("data").toObject().value("id").toInteger());
            const QJsonObject attached =
                janus_.call(session, {{"janus", "attach"}, {"plugin", "janus.plugin.audiobridge"}});
            janusHandle_ =
                session + "/" +
                QString::number(attached.value("data").toObject().value("id").toInteger());
        }
        return janus_.call(janusHandle_, {{"janus", "message"}, {"body", body}})
            .value("plugindata")
            .toObject()
            .value("data")
            .toObject();
    }

    QString janusHandle_;
};

void TestConferenceBridge::connectConference(ConferenceCallType::Type type)
{
    crv::base::RVPeerData* chat = model()->findPeer(PeerId::Chat, kChatId);
    QVERIFY(chat);
    testsupport::LogRecorder log;
    manager()->startConferenceCall(
        chat, ConferenceCallParams(ConferenceCallType(type, true, true), false));
    QCOMPARE(call()->state(), qint32(crv::CONNECTING));

    // The room, the join, and the media server's answer as the joined notice.
    QTRY_VERIFY_WITH_TIMEOUT(logged(QString("joined %1").arg(kCallId)), kWait);
    QVERIFY(logged(QString("room %1").arg(kCallId)));
    const QList<testserver::ConferenceRequest> joins =
        bridge_->requests(conf::TLPJoinConferenceCall::kTypeId);
    QCOMPARE(joins.size(), 1);
    QCOMPARE(joins[0].callId, kCallId);
    QVERIFY(!joins[0].flag);
    QTRY_VERIFY_WITH_TIMEOUT(!call()->answer(crv::AudioRoom).isEmpty(), kWait);
    const QJsonObject offer = jsonOf(call()->offer(crv::AudioRoom));
    const QJsonObject answer = jsonOf(call()->answer(crv::AudioRoom));
    QCOMPARE(answer.keys(), offer.keys());
    QCOMPARE(answer.value("isOffer"), QJsonValue(false));
    QVERIFY(answer.value("sdpMessage").toString().contains("m=audio"));

    // The audio room connects to the media server: both sides say so.
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ACTIVE), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(logged(QString("webrtcup %1").arg(kCallId)), kWait);
    // Candidates went both ways: the client's to the media server, and the
    // media server's, on its media link, as candidate notices.
    QVERIFY(logged(QString("trickle %1").arg(kCallId)));
    QVERIFY(logged(QString("candidate %1").arg(kCallId)));
    QVERIFY(log.count("signalingAudioConferenceCallCandidate() ( [callId] =") > 0);
    QTRY_VERIFY_WITH_TIMEOUT(!bridge_->requests(conf::TLPUpdateConnectionState::kTypeId).isEmpty(),
                             kWait);
    QVERIFY(bridge_->requests(conf::TLPUpdateConnectionState::kTypeId).last().flag);
    QJsonArray inRoom = roomParticipants(kCallId);
    QCOMPARE(inRoom.size(), 1);
    QCOMPARE(inRoom[0].toObject().value("muted"), QJsonValue(false));
    QCOMPARE(inRoom[0].toObject().value("setup"), QJsonValue(true));

    // The participant update, under the conference's first version.
    crv::base::ConferenceCall* conference = model()->conferenceCall(kChat);
    QVERIFY(conference);
    QTRY_COMPARE_WITH_TIMEOUT(conference->version(), 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(conference->selfParticipant(), kWait);
    QVERIFY(conference->selfParticipant()->isConnected());
    QVERIFY(!conference->selfParticipant()->isAudioMuted());
}

void TestConferenceBridge::audioRoomAtMediaServer()
{
    connectConference();
    if (QTest::currentTestFailed())
        return;
    crv::base::ConferenceCall* conference = model()->conferenceCall(kChat);

    // The microphone switch: the media server mutes the participant.
    manager()->switchMicrophone();
    QTRY_VERIFY2_WITH_TIMEOUT(logged(QString("configure %1 muted=1").arg(kCallId)),
                              qPrintable(bridge_->mediaLog().join(", ")), kWait);
    QCOMPARE(bridge_->requests(conf::TLPMuteAudio::kTypeId).size(), 1);
    const QJsonArray inRoom = roomParticipants(kCallId);
    QCOMPARE(inRoom.size(), 1);
    QCOMPARE(inRoom[0].toObject().value("muted"), QJsonValue(true));
    QTRY_COMPARE_WITH_TIMEOUT(conference->version(), 2, kWait);
    QVERIFY(conference->selfParticipant()->isAudioMuted());

    // The finishing drop: the room is left and destroyed, the call ends.
    manager()->dropCall(crv::DropForAll);
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::INACTIVE), kWait);
    QVERIFY(logged(QString("left %1").arg(kCallId)));
    QTRY_VERIFY_WITH_TIMEOUT(logged(QString("destroyed %1").arg(kCallId)), kWait);
    QCOMPARE(roomRequest(QJsonObject{{"request", "exists"}, {"room", kCallId}}).value("exists"),
             QJsonValue(false));
    for (const QString& line : bridge_->mediaLog())
        QVERIFY2(!line.startsWith(QLatin1String("error")), qPrintable(line));
}

void TestConferenceBridge::unknownConferenceRefused()
{
    // Another user's conference that the server never made.
    crv::base::ConferenceCall* conference =
        model()->addConferenceCall(kChat, kCallId, CallParticipantId(kUser),
                                   ConferenceCallType(ConferenceCallType::Democracy, true, true));
    QVERIFY(conference);
    manager()->joinConferenceCall(crv::base::JoinableConferenceCall{conference, {}});
    QTRY_COMPARE_WITH_TIMEOUT(bridge_->requests(conf::TLPJoinConferenceCall::kTypeId).size(), 1,
                              kWait);
    QCOMPARE(bridge_->requests(conf::TLPJoinConferenceCall::kTypeId)[0].callId, kCallId);
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ERROR), kWait);
    // Nothing reached the media server.
    QVERIFY(bridge_->mediaLog().isEmpty());
    QCOMPARE(roomRequest(QJsonObject{{"request", "exists"}, {"room", kCallId}}).value("exists"),
             QJsonValue(false));
}

// The server ends a conference by its id: the participant is dropped as on
// its creator's finishing drop, the rooms go, and the end listener hears of
// it once.
void TestConferenceBridge::endedByItsId()
{
    QVERIFY(!bridge_->endConference(kCallId + 1));
    auto ended = std::make_shared<std::atomic<qint64>>(0);
    bridge_->setEndListener([ended](qint64 callId) { ended->store(callId); });
    connectConference();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!bridge_->leaveConference(kCallId, 0));
    QVERIFY(bridge_->endConference(kCallId));
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::DISCONNECTING), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(logged(QString("destroyed %1").arg(kCallId)), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(ended->load(), kCallId, kWait);
    const auto notice = bridge_->notices().constLast().second;
    const auto* drop = notice->asTransientUpdateConferenceCallDrop();
    QVERIFY(drop);
    QCOMPARE(qint64(drop->callId.value), kCallId);
    QVERIFY(drop->reason->asConferenceCallDropReasonFinished());
    QVERIFY(logged(QString("left %1").arg(kCallId)));
    QVERIFY(bridge_->requests(conf::TLPDropCall::kTypeId).isEmpty());
    QVERIFY(!bridge_->endConference(kCallId));
    bridge_->setEndListener({});
}

// The server takes one session's participant out: it is dropped and leaves
// the room, which stays until the conference is ended.
void TestConferenceBridge::oneSessionTakenOut()
{
    connectConference();
    if (QTest::currentTestFailed())
        return;
    const quint64 key = bridge_->requests(conf::TLPJoinConferenceCall::kTypeId).first().keyId;
    QVERIFY(!bridge_->leaveConference(kCallId + 1, key));
    QVERIFY(bridge_->leaveConference(kCallId, key));
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::DISCONNECTING), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(logged(QString("left %1").arg(kCallId)), kWait);
    QVERIFY(!bridge_->leaveConference(kCallId, key));
    QVERIFY(!logged(QString("destroyed %1").arg(kCallId)));
    QVERIFY(bridge_->endConference(kCallId));
    QTRY_VERIFY_WITH_TIMEOUT(logged(QString("destroyed %1").arg(kCallId)), kWait);
}

// Its creator leaves a moderated conference: the conference is made
// regular first, and the server's notice of the new kind lets the call end.
void TestConferenceBridge::moderatedLeftAsRegular()
{
    connectConference(ConferenceCallType::Moderated);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(call()->isModerated());
    manager()->dropCall(crv::DropLeave);
    QCOMPARE(call()->state(), qint32(crv::SWITCHING_TO_REGULAR));
    QTRY_COMPARE_WITH_TIMEOUT(bridge_->requests(conf::TLPSetConferenceCallType::kTypeId).size(), 1,
                              kWait);
    const testserver::ConferenceRequest asked =
        bridge_->requests(conf::TLPSetConferenceCallType::kTypeId).first();
    QCOMPARE(asked.callId, kCallId);
    QCOMPARE(asked.detail, conf::TL_inputConferenceCallTypeDemocracy::kTypeId);

    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::INACTIVE), kWait);
    const auto notices = bridge_->notices();
    const tl::updates::TL_transientUpdateConferenceCallChanged* changed = nullptr;
    for (const auto& notice : notices) {
        if (const auto* found = notice.second->asTransientUpdateConferenceCallChanged()) {
            QCOMPARE(notice.first, asked.keyId);
            changed = found;
        }
    }
    QVERIFY(changed);
    QCOMPARE(qint64(changed->callId.value), kCallId);
    const auto* regular = changed->type->asConferenceCallTypeDemocracy();
    QVERIFY(regular);
    QVERIFY(regular->videoAllowed.value);
    QCOMPARE(bridge_->requests(conf::TLPDropCall::kTypeId).size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(logged(QString("destroyed %1").arg(kCallId)), kWait);
}

// A crowd without clients of its own: its listeners join, speak and leave
// as participants, and keep the conference going when the last client has
// left it.
void TestConferenceBridge::crowdListeners()
{
    connectConference(ConferenceCallType::Moderated);
    if (QTest::currentTestFailed())
        return;
    crv::base::ConferenceCall* conference = model()->conferenceCall(kChat);
    bridge_->addListeners(kCallId, {201, 202});
    QTRY_COMPARE_WITH_TIMEOUT(conference->participantCount(), 3, kWait);
    const auto listener = conference->participant(crv::base::CallParticipantId(201));
    QVERIFY(listener && listener->isConnected() && listener->isAudioMuted());
    bridge_->setStandInState(kCallId, 201, true, false);
    QTRY_VERIFY_WITH_TIMEOUT(listener->isSpeaking(), kWait);
    QVERIFY(!listener->isAudioMuted());
    bridge_->dropStandIns(kCallId, {202});
    QTRY_COMPARE_WITH_TIMEOUT(conference->participantCount(), 2, kWait);
    QCOMPARE(bridge_->standIns(kCallId), QList<qint32>{201});

    manager()->dropCall(crv::DropLeave);
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::INACTIVE), kWait);
    QCOMPARE(bridge_->requests(conf::TLPDropCall::kTypeId).size(), 1);
    // Still running: its end is still to come.
    QVERIFY(bridge_->endConference(kCallId));
}

// Listeners whom the client does not know come with their user records.
void TestConferenceBridge::listenersNamedToTheOthers()
{
    connectConference(ConferenceCallType::Moderated);
    if (QTest::currentTestFailed())
        return;
    crv::base::ConferenceCall* conference = model()->conferenceCall(kChat);
    const auto record = [](qint32 id, const QString& first) {
        auto user = QSharedPointer<tl::TL_user>::create();
        user->id_ = tl::core::TLint(id);
        user->organizationId_ = tl::core::TLint(kOrg);
        user->firstName_ = tl::core::TLstring(first);
        user->lastName_ = tl::core::TLstring(QStringLiteral("Quill"));
        user->photo = QSharedPointer<tl::TL_photoEmpty>::create();
        user->status = QSharedPointer<tl::TL_userStatusEmpty>::create();
        user->link = QSharedPointer<tl::contacts::TL_link>::create(
            tl::core::TLBool(false), tl::core::TLBool(false), tl::core::TLBool(false));
        user->accountType = QSharedPointer<tl::TL_accountTypeRegular>::create();
        return user;
    };
    QVERIFY(!model()->user(211));
    // One of them is told by name, the other joins without a record.
    bridge_->addListeners(kCallId, {211, 212}, {record(211, QStringLiteral("Nora"))});
    QTRY_COMPARE_WITH_TIMEOUT(conference->participantCount(), 3, kWait);
    QVERIFY(model()->user(211));
    QCOMPARE(conference->participant(crv::base::CallParticipantId(211))->callerUser()->name(),
             QStringLiteral("Nora Quill"));
    QCOMPARE(conference->participant(crv::base::CallParticipantId(212))->callerUser()->name(),
             QStringLiteral("User #212"));

    manager()->dropCall(crv::DropLeave);
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::INACTIVE), kWait);
    QVERIFY(bridge_->endConference(kCallId));
    QTRY_VERIFY_WITH_TIMEOUT(logged(QString("destroyed %1").arg(kCallId)), kWait);
}

QTEST_MAIN(TestConferenceBridge)
#include "tst_conferencebridge.moc"
