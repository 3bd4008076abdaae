// Transient update containers pushed by the loopback test server over a real
// session: the session's global callback reads each container with the
// container factory and hands its updates, in order, to the transient
// dispatcher.

#include "tests/net/sessionrig.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/participants.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/updates/dispatchers_recording.h"
#include "tl/schema/updates/transientupdates.h"

#include <QTest>

using nettest::SessionRig;
using tl::core::TLBool;
using tl::core::TLlong;
using tl::core::TLstring;

namespace up = tl::updates;
namespace conf = tl::calls::conference;

namespace {

// Upper bound in milliseconds for each wait. The QTRY macros poll and return as soon as their
// condition holds, so only a failing wait takes this long.
constexpr int kWait = 20000;

// The global callback of the test: what the application manager would hand
// to the context, read here with the container factory.
class TransientPushes : public crv::rpc::RpcAbstractCallback {
public:
    // Each call reads one container, so a push adds one entry to containers, while the number of
    // handler calls follows the number of updates it carries.
    void onResult(tl::core::TLstream& stream) override
    {
        const QSharedPointer<up::TLTransientUpdates> read = up::TLTransientUpdates::create(stream);
        // The handler is given raw pointers and the test reads the updates through pointers long
        // after this call has returned. Keeping the container here keeps those objects alive.
        containers.append(read);
        // The short form carries a single update and no list, so it is dispatched directly; the
        // long form is walked from front to back to keep the order of its updates.
        if (const auto* one = read->asTransientUpdatesShort()) {
            handler.process(one->update.data());
        } else {
            for (const auto& update : std::as_const(read->asTransientUpdates()->updates))
                handler.process(update.data());
        }
    }
    void onError(const crv::Error& error) override { errors.append(error.code()); }

    QList<QSharedPointer<up::TLTransientUpdates>> containers;
    crv::testsupport::RecordingTransientUpdatesHandler handler;
    QList<int> errors;
};

}  // namespace

class TransientPushTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A fresh rig for each test function, so no session state or recorded traffic carries
        // over. The server has to be started before the session that connects to it.
        rig_ = std::make_unique<SessionRig>();
        QVERIFY(rig_->startServer());
        rig_->startSession();
        // The test pushes straight away, so it may start only once the session is connected. A
        // failure here makes Qt Test skip the test function.
        QTRY_COMPARE_WITH_TIMEOUT(rig_->connectionState(), crv::net::Connected, kWait);
    }

    void cleanup()
    {
        // The rig goes first, so the clock is reset only when no session of this test is left.
        rig_.reset();
        nettest::resetClock();
    }

    void pushedContainersReachTheHandler()
    {
        auto pushes = QSharedPointer<TransientPushes>::create();
        // Set before the first push, so that neither container can arrive without a receiver.
        rig_->session->setGlobalCallback(pushes);

        up::TL_transientUpdates list;
        list.organizationId = 4;
        // The call id is 0x100000007, which needs more than 32 bits: a reader that dropped the
        // high half would yield 7 and fail the comparison below.
        list.updates.append(QSharedPointer<up::TL_transientUpdateConferenceCallJoined>::create(
            4, QSharedPointer<conf::TL_conferencePeerChat>::create(21), TLlong(0x100000007ull),
            QSharedPointer<conf::TL_conferenceCallJoinDataJanus>::create(TLstring("v=0"))));
        list.mentionedUserEntities = QSharedPointer<tl::TL_mentionedUserEntities>::create();
        list.useq = 11;
        rig_->sessions->push(nettest::serializedBytes(list));

        const up::TL_transientUpdatesShort one(
            4,
            QSharedPointer<up::TL_transientUpdateAnswer>::create(
                4, QSharedPointer<tl::calls::TL_callParticipantUser>::create(33), TLlong(9),
                QSharedPointer<tl::calls::TL_answer>::create(TLBool(true), TLstring("sdp"))),
            12);
        rig_->sessions->push(nettest::serializedBytes(one));

        // One update in the list plus one in the short container make two calls. The wait also
        // covers the containers, since onResult stores each one before dispatching from it.
        QTRY_COMPARE_WITH_TIMEOUT(pushes->handler.calls.size(), 2, kWait);
        QVERIFY(pushes->errors.isEmpty());
        QCOMPARE(pushes->containers.size(), 2);
        QVERIFY(pushes->containers[0]->asTransientUpdates());
        QCOMPARE(pushes->containers[0]->asTransientUpdates()->useq.value, 11);
        QVERIFY(pushes->containers[1]->asTransientUpdatesShort());
        QCOMPARE(pushes->containers[1]->asTransientUpdatesShort()->useq.value, 12);

        const auto& calls = pushes->handler.calls;
        QCOMPARE(QString::fromLatin1(calls[0].handler),
                 QStringLiteral("tl::updates::TL_transientUpdateConferenceCallJoined"));
        // The comparison of the handler name has already left the function on a mismatch, so the
        // static cast is reached only for this update type.
        const auto* joined =
            static_cast<const up::TL_transientUpdateConferenceCallJoined*>(calls[0].update);
        QCOMPARE(joined->organizationId().value, 4);
        QVERIFY(joined->peer->asConferencePeerChat());
        QCOMPARE(joined->peer->asConferencePeerChat()->chatId.value, 21);
        QCOMPARE(joined->callId.value, 0x100000007ull);
        QVERIFY(joined->data_->asConferenceCallJoinDataJanus());
        // toString puts quotes around the text, hence the escaped ones in the expected value.
        QCOMPARE(joined->data_->asConferenceCallJoinDataJanus()->answer.toString(),
                 QStringLiteral("\"v=0\""));

        QCOMPARE(QString::fromLatin1(calls[1].handler),
                 QStringLiteral("tl::updates::TL_transientUpdateAnswer"));
        const auto* answer = static_cast<const up::TL_transientUpdateAnswer*>(calls[1].update);
        QCOMPARE(answer->organizationId().value, 4);
        QVERIFY(answer->callParticipant->asCallParticipantUser());
        QCOMPARE(answer->callParticipant->asCallParticipantUser()->userId.value, 33);
        QCOMPARE(answer->callId.value, 9ull);
        QCOMPARE(answer->answer->asAnswer()->audioOnly.value, true);
        QCOMPARE(answer->answer->asAnswer()->payload_.toString(), QStringLiteral("\"sdp\""));

        // Both pushes are acknowledged.
        const QList<testserver::ServerItem> sent = rig_->sessions->sent();
        QList<quint64> pushIds;
        // The server may have sent other items in this session as well, so the two pushes are
        // picked out by their constructor ids.
        for (const testserver::ServerItem& item : sent) {
            if (item.constructorId == up::TL_transientUpdates::kTypeId ||
                item.constructorId == up::TL_transientUpdatesShort::kTypeId)
                pushIds.append(item.msgId);
        }
        // Checked before the loop, which would pass without testing anything if no push had been
        // found.
        QCOMPARE(pushIds.size(), 2);
        // Acknowledgements can arrive after the updates were handled, so each id is waited for
        // instead of being checked once.
        for (quint64 id : std::as_const(pushIds))
            QTRY_VERIFY_WITH_TIMEOUT(rig_->sessions->acked().contains(id), kWait);
    }

private:
    std::unique_ptr<SessionRig> rig_;
};

QTEST_GUILESS_MAIN(TransientPushTest)
#include "tst_transientpush.moc"
