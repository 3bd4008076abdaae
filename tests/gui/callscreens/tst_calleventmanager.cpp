// The notices of a conference's participant changes over the call widget:
// which change shows which text, how they stack and fade, and when they are
// ignored, over a conference of the real model with organisation 7 signed in.

#include "tests/gui/callscreens/callviewrig.h"

#include "gui/callscreens/calleventmanager.h"
#include "gui/callscreens/calleventnotification.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

#include <QPointer>

using callviewtest::CallViewRig;
using callviewtest::kCallId;
using callviewtest::kChat;
using callviewtest::kOther;
using crv::base::CallParticipantId;
using crv::base::ConferenceCallType;
using crv::gui::CallEventManager;
using crv::gui::CallEventNotification;
using dialogtest::kWait;
using P = crv::base::ConferenceCallParticipant;

namespace {

// Must differ from the own user, from kOther and from the ids 7 to 10 that stackOfThree joins
// later.
constexpr qint64 kThird = 6;

// Who changes: the own user, the other user or a third one.
enum Who { Self = 0, Other = 1, Third = 2 };

}  // namespace

// The rig with its model is shared by all the tests, while the host widget and the manager are
// made anew for each one, so no notice or area carries over.
class TestCallEventManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
    }
    void cleanupTestCase()
    {
        rig_.stop();
        crv::calls::cleanupCallLibrary();
    }
    void init()
    {
        host_ = std::make_unique<QWidget>();
        host_->resize(800, 600);
        // Nothing here deletes the manager: it gets the host as its parent and goes with it. The
        // pointer must not be used between cleanup() and the next init().
        manager_ = new CallEventManager(host_.get());
    }
    void cleanup()
    {
        // The host goes first, so the removal of the conference that follows no longer meets a
        // manager that would react to it.
        host_.reset();
        rig_.model()->removeConferenceCall(kChat);
    }

    void eventTable_data();
    void eventTable();
    void stackOfThree();
    void ignoredWithoutArea();
    void clearedWithConference();

private:
    // A conference of the type in the chat, started by the own user or the
    // other one, with both and a third participant.
    crv::base::ConferenceCall* start(ConferenceCallType::Type type, bool own)
    {
        crv::base::ConferenceCall* call = rig_.model()->addConferenceCall(
            kChat, kCallId, CallParticipantId(0, own ? rig_.selfId() : kOther),
            ConferenceCallType(type, true, false));
        // These joins raise no notice, because the tests hand the conference to the manager after
        // start() has returned.
        for (qint64 user : {rig_.selfId(), kOther, kThird})
            call->addParticipant(callviewtest::participantOf(user));
        return call;
    }
    // Maps the table's numbers to user ids at run time, since the own id is known once the rig has
    // started. Any value other than Self and Other gives the third user.
    qint64 userOf(int who) const
    {
        return who == Self ? rig_.selfId() : who == Other ? kOther : kThird;
    }

    CallViewRig rig_;
    std::unique_ptr<QWidget> host_;
    CallEventManager* manager_ = nullptr;
};

void TestCallEventManager::eventTable_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("own");
    QTest::addColumn<int>("who");
    // 0 joins, 1 leaves, else the state flag that changes.
    QTest::addColumn<qint32>("change");
    // Used for flag changes alone; rows that join or leave ignore it.
    QTest::addColumn<bool>("on");
    // Flags the participant already has when the manager gets the conference, so setting them
    // causes no notice.
    QTest::addColumn<qint32>("before");
    // An empty text means that no notice may appear; the row then has -1 under "shown", which is
    // not evaluated.
    QTest::addColumn<QString>("text");
    // The participant pictured in the notice, which is not necessarily the one who changes:
    // "allowed you" changes the own user but shows the other one, who started the call.
    QTest::addColumn<int>("shown");

    // The columns are typed and a row must stream exactly those types, so the enum values are
    // brought to int or qint32 here and in the rows.
    const int D = ConferenceCallType::Democracy;
    const int M = ConferenceCallType::Moderated;
    const int B = ConferenceCallType::Broadcast;
    const qint32 req = P::IsRequestedToSpeak;
    const qint32 allow = P::IsAllowedToSpeak;
    QTest::newRow("joins") << D << false << int(Third) << 0 << true << 0 << "Joined the conference"
                           << int(Third);
    QTest::newRow("joins broadcast")
        << B << false << int(Third) << 0 << true << 0 << "Joined the broadcasting" << int(Third);
    QTest::newRow("leaves") << D << true << int(Other) << 1 << true << 0 << "Left the conference"
                            << int(Other);
    QTest::newRow("leaves broadcast")
        << B << true << int(Third) << 1 << true << 0 << "Left the broadcasting" << int(Third);
    QTest::newRow("own leave") << D << false << int(Self) << 1 << true << 0 << QString() << -1;
    // A request is announced to the user who started the moderated conference; the next row has
    // the same change in another's call and expects silence.
    QTest::newRow("requests in own call")
        << M << true << int(Third) << req << true << 0 << "Requested to speak" << int(Third);
    QTest::newRow("requests in other's call")
        << M << false << int(Third) << req << true << 0 << QString() << -1;
    // Unlike the request itself, its withdrawal is announced in a call started by someone else
    // too.
    QTest::newRow("request canceled") << M << false << int(Third) << req << false << req
                                      << "Request to speak canceled" << int(Third);
    QTest::newRow("request in democracy")
        << D << true << int(Third) << req << true << 0 << QString() << -1;
    QTest::newRow("allowed you") << M << false << int(Self) << allow << true << req
                                 << "Allowed you to speak" << int(Other);
    QTest::newRow("allowed other")
        << M << true << int(Third) << allow << true << req << "Allowed to speak" << int(Third);
    // The other user started this call, so a permission for that user is no news; the row after it
    // covers the same case for the own user.
    QTest::newRow("allowed initiator")
        << M << false << int(Other) << allow << true << 0 << QString() << -1;
    QTest::newRow("allowed self in own")
        << M << true << int(Self) << allow << true << 0 << QString() << -1;
    // The earlier flags decide the wording. Losing the permission with a request still set reads
    // as a refusal and shows the initiator; without a request, as in "you were muted", it reads as
    // muting and shows the own user.
    QTest::newRow("not allowed you") << M << false << int(Self) << allow << false << (allow | req)
                                     << "Not allowed you to speak" << int(Other);
    QTest::newRow("not allowed other requesting")
        << M << true << int(Third) << allow << false << (allow | req) << QString() << -1;
    QTest::newRow("you were muted")
        << M << false << int(Self) << allow << false << allow << "You were muted" << int(Self);
    QTest::newRow("was muted") << M << true << int(Third) << allow << false << allow << "Was muted"
                               << int(Third);
    // In the own conference the own user gets the neutral wording, not "You were muted".
    QTest::newRow("own muted in own")
        << M << true << int(Self) << allow << false << allow << "Was muted" << int(Self);
}

void TestCallEventManager::eventTable()
{
    QFETCH(int, type);
    QFETCH(bool, own);
    QFETCH(int, who);
    QFETCH(qint32, change);
    QFETCH(bool, on);
    QFETCH(qint32, before);
    QFETCH(QString, text);
    QFETCH(int, shown);
    crv::base::ConferenceCall* call = start(ConferenceCallType::Type(type), own);
    const CallParticipantId id(0, userOf(who));
    // start() has added all three users, so the one who is to join must first be taken out. The
    // manager has no conference yet and does not see this.
    if (change == 0)
        call->removeParticipant(id);
    for (qint32 flag : {qint32(P::IsRequestedToSpeak), qint32(P::IsAllowedToSpeak)})
        if (before & flag)
            call->participant(id)->updateState(flag, true, false);
    // Conference and area are both set before the change under test; without an area the manager
    // ignores events, as ignoredWithoutArea shows.
    manager_->setConferenceCall(call);
    manager_->setArea(QRect(10, 10, 600, 500));

    if (change == 0)
        call->addParticipant(callviewtest::participantOf(userOf(who)));
    else if (change == 1)
        call->removeParticipant(id);
    else
        call->participant(id)->setFlag(change, on);

    // Returns before "shown" is used: userOf() would turn its -1 into the third user.
    if (text.isEmpty()) {
        QVERIFY(manager_->notifications().isEmpty());
        return;
    }
    // Checked without waiting, so the notice has to be created within the model call that made the
    // change.
    QCOMPARE(manager_->notifications().size(), 1);
    CallEventNotification* notice = manager_->notifications().first();
    QCOMPARE(notice->text(), text);
    QVERIFY(notice->participant());
    QCOMPARE(notice->participant()->id(), CallParticipantId(0, userOf(shown)));
    QCOMPARE(notice->parentWidget(), host_.get());
    QCOMPARE(notice->size(), CallEventManager::notificationSize());
}

// Three at most, stacked upwards, the oldest faintest; a fourth drops the
// oldest at once and they fade out by themselves.
void TestCallEventManager::stackOfThree()
{
    crv::base::ConferenceCall* call = start(ConferenceCallType::Democracy, true);
    manager_->setConferenceCall(call);
    const QRect area(20, 30, 600, 500);
    manager_->setArea(area);
    host_->show();
    const int step = crv::gui::scaled(75, crv::gui::style.scale);
    // QPointer turns null when its notice is deleted, which lets the test follow the objects after
    // the manager has dropped them from its list.
    QList<QPointer<CallEventNotification>> made;
    for (qint64 user : {7, 8, 9}) {
        call->addParticipant(callviewtest::participantOf(user));
        // The newest notice is at the end of the list, so "made" and the list are both ordered
        // from oldest to newest.
        made.append(manager_->notifications().last());
    }
    QCOMPARE(manager_->notifications().size(), 3);
    // Each place further back costs one sixth: 1, then 5/6, then 4/6 for the oldest.
    const double factors[] = {2.0 / 3.0, 5.0 / 6.0, 1.0};
    for (int i = 0; i < 3; ++i) {
        CallEventNotification* notice = manager_->notifications().at(i);
        // QRect::bottom() is top + height - 1, here 529. With a step of 75 the notices stand at y
        // = 300, 375 and 450, the newest lowest.
        QCOMPARE(notice->pos(), QPoint(area.left(), area.bottom() + (i - 3) * step - 4));
        QVERIFY(qAbs(notice->opacity() - factors[i]) < 0.001);
    }
    QVERIFY(dialogtest::DialogRig::save(host_.get(), "call_event_notifications"));

    call->addParticipant(callviewtest::participantOf(10));
    QCOMPARE(manager_->notifications().size(), 3);
    QVERIFY(!manager_->notifications().contains(made.first().data()));
    // The dropped notice may be deleted a little later, but until then it must not be visible.
    QVERIFY(!made.first() || !made.first()->isVisible());
    QCOMPARE(manager_->notifications().first(), made.at(1).data());
    // The former second notice has moved up into the oldest place, the same position that i = 0
    // gave above.
    QCOMPARE(manager_->notifications().first()->pos(),
             QPoint(area.left(), area.bottom() - 3 * step - 4));
    // The wait runs the event loop, which a deferred deletion needs.
    QTRY_VERIFY(!made.first());

    // 250 + 2500 + 200 ms later they are gone.
    QTRY_VERIFY_WITH_TIMEOUT(manager_->notifications().isEmpty(), kWait);
    // Leaving the list and being deleted are separate steps, so the objects are awaited after the
    // list is empty.
    QTRY_VERIFY_WITH_TIMEOUT(!made.at(1) && !made.at(2), kWait);
}

void TestCallEventManager::ignoredWithoutArea()
{
    crv::base::ConferenceCall* call = start(ConferenceCallType::Democracy, true);
    manager_->setConferenceCall(call);
    call->addParticipant(callviewtest::participantOf(7));
    QVERIFY(manager_->notifications().isEmpty());
    manager_->setArea(QRect(0, 0, 300, 300));
    // The count of one afterwards also shows that the earlier join was not kept and shown late
    // once the area was known.
    call->addParticipant(callviewtest::participantOf(8));
    QCOMPARE(manager_->notifications().size(), 1);
    // A single notice counts as the newest and has full opacity; the fading depends on its place
    // in the stack.
    QCOMPARE(manager_->notifications().first()->opacity(), 1.0);
}

// Another conference, or none, drops every notice at once.
void TestCallEventManager::clearedWithConference()
{
    crv::base::ConferenceCall* call = start(ConferenceCallType::Democracy, true);
    manager_->setConferenceCall(call);
    manager_->setArea(QRect(0, 0, 300, 300));
    call->addParticipant(callviewtest::participantOf(7));
    QPointer<CallEventNotification> notice = manager_->notifications().first();
    // The conference is removed from the model and the manager is not told directly, so it has to
    // notice this itself. cleanup() repeats the removal with no conference left in the chat.
    rig_.model()->removeConferenceCall(kChat);
    QVERIFY(manager_->notifications().isEmpty());
    QTRY_VERIFY(!notice);
}

int main(int argc, char** argv)
{
    return windowstest::runTests<TestCallEventManager>(argc, argv);
}

#include "tst_calleventmanager.moc"
