// The meeting waiting room with its countdown, and the two name questions
// before joining a meeting, on the real main window with organisation 7
// signed in at the loopback test server.

#include "tests/gui/accountdialogs/accountrig.h"

#include "app/core/clock.h"
#include "app/rvapp.h"
#include "base/appmanager/meetinginvitationinfo.h"
#include "base/appmanager/rvappmanager.h"
#include "base/model/anonymouschat.h"
#include "base/model/rvchat.h"
#include "base/model/scheduledmeeting.h"
#include "calls/callscontroller.h"
#include "config/globalconfig.h"
#include "gui/callmeetingdialogs/joinanonymouscalldialog.h"
#include "gui/callmeetingdialogs/joinmeetingcalldialog.h"
#include "gui/callscreens/meetingcountdowntimer.h"
#include "gui/mainscreen/callscreen.h"
#include "gui/mainscreen/meetingwaitingroomscreen.h"
#include "gui/widgets/dialogholder.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"
#include "gui/widgets/lineinput.h"
#include "gui/windows/mainwindow.h"
#include "gui/windows/overlaylayer.h"
#include "tl/schema/anonymous/requests.h"
#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/service.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/conversation/lookups.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/errorsnotfound.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

#include <limits>

using accounttest::DialogRig;
using accounttest::kWait;
using crv::gui::MainWindow;
using crv::gui::MeetingCountdownTimer;
using crv::gui::MeetingWaitingRoomScreen;
using testsupport::LogRecorder;
namespace mt = tl::calls::scheduled::meeting;
namespace conf = tl::calls::conference;

namespace {

QSharedPointer<tl::TL_realDateTime> at(qint64 seconds)
{
    return QSharedPointer<tl::TL_realDateTime>::create(tl::core::TLlong(quint64(seconds)));
}

// The token follows from the id, so 7200 gives "tok-7200". A chatId of 0 stands for a meeting
// without a chat.
mt::TL_scheduledMeeting meetingRecord(qint64 id, qint32 by, const QString& title, qint64 start,
                                      qint32 chatId)
{
    using namespace tl::core;
    return mt::TL_scheduledMeeting(TLlong(quint64(id)), TLint(by), TLstring(title), at(start),
                                   TLstring(QStringLiteral("tok-%1").arg(id)), TLint(chatId),
                                   TLBool(false), TLBool(false));
}

// The server's running calls: one in the chat, or none.
QByteArray callsAnswer(qint32 chat, bool anonymous = false)
{
    using namespace tl::core;
    conf::TL_getConferenceCallsResponse answer;
    QSharedPointer<conf::TLConferencePeer> peer;
    // An anonymous chat and a group chat with the same number are different peers, so the call has
    // to name the right kind to be found for its chat.
    if (anonymous)
        peer = QSharedPointer<conf::TL_conferencePeerAnonymousChat>::create(TLlong(quint64(chat)));
    else
        peer = QSharedPointer<conf::TL_conferencePeerChat>::create(TLint(chat));
    // Chat 0 leaves the list empty. Any other chat gets one call with an id derived from it: chat
    // 4710 gives call 5610.
    if (chat)
        answer.calls.append(QSharedPointer<conf::TL_conferenceCall>::create(
            TLint(dialogtest::kOrganization), TLlong(quint64(900 + chat)), peer,
            QSharedPointer<conf::TL_conferenceParticipantId>::create(TLint(5)), TLint(1700000000),
            QSharedPointer<conf::TL_conferenceCallTypeDemocracy>::create(TLBool(true)),
            TLBool(false), QSharedPointer<conf::TL_conferenceCallServiceJanus>::create()));
    return nettest::serializedBytes(answer);
}

// What a joined link delivers: title and start come from the link and not from a meeting in the
// model, and there is no running call.
crv::base::MeetingInvitationInfo invitation(const QString& token, qint64 meetingId,
                                            const QString& title, qint64 start)
{
    const mt::TL_invitationInfo info(
        tl::core::TLlong(quint64(meetingId)), tl::core::TLstring(title), tl::core::TLBool(true),
        at(start), tl::core::TLint(0), QSharedPointer<conf::TL_conferenceCallInfoEmpty>::create());
    return crv::base::MeetingInvitationInfo(token, info);
}

// One string for each box, value before unit, such as "1 Day". An empty list means that the timer
// shows nothing.
QStringList painted(const MeetingCountdownTimer& timer)
{
    QStringList out;
    for (const MeetingCountdownTimer::Entry& entry : timer.entries())
        out.append(QStringLiteral("%1 %2").arg(entry.value).arg(entry.unit));
    return out;
}

}  // namespace

// All tests share one window and one account, and Qt Test runs them in the order of declaration.
// joinMeetingQuit has to stay the last one because it stops the application.
class TestMeetingJoin : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        mainscreentest::setWaitingRoomScreen(true);
        // handOver and joinAnonymous end on the call screen, so the window needs a maker for it.
        // cleanupTestCase takes it back.
        MainWindow::setScreenMaker(MainWindow::ScreenCall,
                                   [](MainWindow* window, crv::base::Context* context) {
                                       return new crv::gui::CallScreen(window, context);
                                   });
        // 611 is the organizer the model knows. The tests use 999 for one it does not.
        QVERIFY(accounttest::addPerson(rig_, 611, QStringLiteral("Olga")));
    }
    void cleanupTestCase()
    {
        // The screen hooks are undone before the rig stops, so they do not outlive the window they
        // were set for.
        mainscreentest::setWaitingRoomScreen(false);
        MainWindow::setScreenMaker(MainWindow::ScreenCall, {});
        rig_.stop();
    }
    void cleanup()
    {
        // Back to a server without running calls; a call announced by one test would otherwise
        // still be listed in the next.
        rig_.answer(conf::TLPGetConferenceCalls::kTypeId, callsAnswer(0));
        // The empty rule removes the error that a joinAnonymous row may have set.
        rig_.service.sessions->setRule(tl::anonymous::TLPJoinAnonymousConversationByToken::kTypeId,
                                       {});
        QVERIFY(rig_.clearOverlay());
        QVERIFY(DialogRig::endCall());
        // Each test starts from the main screen, so waiting for the waiting room really sees a
        // change of screen.
        rig_.facade()->showScreen(MainWindow::ScreenMain);
    }

    // The four boxes by the time left on the server's clock.
    void countdown_data()
    {
        QTest::addColumn<qint64>("ahead");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("counting");

        // 90061 is 86400 + 3600 + 60 + 1, one of each unit.
        QTest::newRow("a day and a bit")
            << qint64(90061) << QStringList{"1 Day", "1 Hours", "1 Minutes", "1 Seconds"} << true;
        // 3725 is 3600 + 2 * 60 + 5. The day box stays, with 0 and the singular unit.
        QTest::newRow("under a day")
            << qint64(3725) << QStringList{"0 Day", "1 Hours", "2 Minutes", "5 Seconds"} << true;
        // From two days on the unit reads "Days", while the other units are plural throughout.
        QTest::newRow("three days")
            << qint64(3 * 86400 + 59) << QStringList{"3 Days", "0 Hours", "0 Minutes", "59 Seconds"}
            << true;
        // A start that is reached counts as over: at exactly 0 seconds left there are no boxes and
        // no counting.
        QTest::newRow("now") << qint64(0) << QStringList() << false;
        QTest::newRow("past") << qint64(-30) << QStringList() << false;
    }
    void countdown()
    {
        QFETCH(qint64, ahead);
        QFETCH(QStringList, shown);
        QFETCH(bool, counting);
        MeetingCountdownTimer timer(nullptr);
        // Before a target is set the timer has its height but no width, and it does not count.
        QCOMPARE(timer.height(), 90);
        QCOMPARE(timer.width(), 0);
        QVERIFY(!timer.isCounting());
        // Read within one second of the server clock.
        QStringList seen;
        // If the clock moves on between setting the target and reading the boxes, 90061 would show
        // as 90060 and the last box would read 0. The attempt only counts when the second is the
        // same before and after; otherwise it is repeated, three times at most.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const qint32 now = crv::appClock()->serverTime();
            timer.setTargetTime(now + ahead);
            seen = painted(timer);
            if (crv::appClock()->serverTime() == now)
                break;
        }
        QCOMPARE(seen, shown);
        QCOMPARE(timer.isCounting(), counting);
        timer.resize(365, 90);
        // At a width of 365 the row of boxes starts exactly at the left edge.
        QCOMPARE(timer.firstBoxX(), 0);
        timer.resize(300, 90);
        // In a narrower widget the row keeps its size and starts left of the edge instead of
        // shrinking.
        QVERIFY(timer.firstBoxX() < 0);
    }

    // Starts past 2038 and at the ends of the 64-bit range: a later start
    // counts down, five digits of days at most; an earlier one shows nothing.
    void countdownFarStarts_data()
    {
        QTest::addColumn<qint64>("start");
        // The fixed text expected for a start. When it is empty although the timer counts, the
        // expected boxes are worked out from the clock in the test.
        QTest::addColumn<QStringList>("capped");
        QTest::addColumn<bool>("counting");

        // Just over an hour past the largest signed 32-bit second, so a start cut to 32 bits would
        // turn negative and show nothing.
        QTest::newRow("past 2038") << (qint64(1) << 31) + 3725 << QStringList() << true;
        QTest::newRow("year 2100") << qint64(4102444800) << QStringList() << true;
        // The days are held at five digits, and the smaller boxes then stand at their highest
        // values.
        QTest::newRow("largest") << std::numeric_limits<qint64>::max()
                                 << QStringList{"99999 Days", "23 Hours", "59 Minutes",
                                                "59 Seconds"}
                                 << true;
        // Taking the current time from this start does not fit into 64 bits. A result that wrapped
        // round to a large positive number would count down by mistake.
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << QStringList() << false;
        QTest::newRow("before 1970") << qint64(-86400) << QStringList() << false;
    }
    void countdownFarStarts()
    {
        QFETCH(qint64, start);
        QFETCH(QStringList, capped);
        QFETCH(bool, counting);
        MeetingCountdownTimer timer(nullptr);
        QStringList seen;
        QStringList expected = capped;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const qint32 now = crv::appClock()->serverTime();
            timer.setTargetTime(start);
            seen = painted(timer);
            // Worked out inside the loop, from the same clock reading as the boxes, so a repeated
            // attempt compares against its own second.
            if (counting && capped.isEmpty()) {
                const qint64 left = start - now;
                const qint64 days = left / 86400;
                // Each unit is what the larger ones leave over. For 90061 seconds left, 90061 %
                // 86400 = 3661 gives 1 hour, 3661 % 3600 = 61 gives 1 minute, and 1 second
                // remains.
                expected = QStringList{
                    QStringLiteral("%1 Days").arg(days),
                    QStringLiteral("%1 Hours").arg(left % 86400 / 3600),
                    QStringLiteral("%1 Minutes").arg(left % 3600 / 60),
                    QStringLiteral("%1 Seconds").arg(left % 60),
                };
                QVERIFY(days > 4000);
            }
            if (crv::appClock()->serverTime() == now)
                break;
        }
        QCOMPARE(seen, expected);
        QCOMPARE(timer.isCounting(), counting);
    }

    // The room of a model meeting: title, start text, organizer, back button.
    void waitingRoom_data()
    {
        QTest::addColumn<qint64>("meetingId");
        QTest::addColumn<qint32>("by");
        QTest::addColumn<QString>("title");
        QTest::addColumn<qint64>("start");
        // Empty when the organizer is known; otherwise the text expected on the avatar made from
        // the title. The test uses it to tell the two cases apart.
        QTest::addColumn<QString>("avatarText");

        // Taken once while the rows are built and more than a day ahead, so the timer is still
        // counting when a row runs.
        const qint64 later = QDateTime::currentSecsSinceEpoch() + 90061;
        QTest::newRow("known organizer") << qint64(7001) << qint32(611) << "Budget" << later << "";
        // Without a title there is no first letter to show, and the avatar falls back to "?".
        QTest::newRow("untitled, unknown organizer")
            << qint64(7002) << qint32(999) << "" << later << "?";
        // The lower-case title has to give a capital letter. A start of 0 means that no time is
        // set.
        QTest::newRow("no start") << qint64(7003) << qint32(999) << "weekly" << qint64(0) << "W";
        QTest::newRow("in 2100") << qint64(7004) << qint32(611) << "Far off" << qint64(4102444800)
                                 << "";
    }
    void waitingRoom()
    {
        QFETCH(qint64, meetingId);
        QFETCH(qint32, by);
        QFETCH(QString, title);
        QFETCH(qint64, start);
        QFETCH(QString, avatarText);
        // The meeting is put into the model first, because the room is opened from the model's
        // object and looks its organizer up there.
        crv::base::meetings::ScheduledMeeting* meeting =
            rig_.model()->addScheduledMeeting(meetingRecord(meetingId, by, title, start, 0), false);
        QVERIFY(meeting);
        rig_.facade()->showWaitingRoom(meeting);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->currentScreenId(),
                                  int(MainWindow::ScreenWaitingRoom), kWait);
        auto* room = qobject_cast<MeetingWaitingRoomScreen*>(rig_.window()->currentScreen());
        QVERIFY(room);
        QCOMPARE(room->meetingId(), meetingId);
        QCOMPARE(room->titleLabel()->text(), title);
        // The timer gets the start unchanged, also 0 and the one in 2100.
        QCOMPARE(room->countdown()->targetTime(), start);
        if (start) {
            // Formatted in local time like the label, so the test passes in any time zone.
            const QString when =
                QDateTime::fromSecsSinceEpoch(start).toString(QStringLiteral("dd.MM.yyyy, hh:mm"));
            QCOMPARE(room->startLabel()->text(),
                     QStringLiteral("The meeting will start on %1\nPlease join on time").arg(when));
            QVERIFY(room->countdown()->isCounting());
            // All four boxes are present while counting, also when some of them are 0.
            QCOMPARE(room->countdown()->entries().size(), 4);
        } else {
            // Without a start the room neither names a time nor counts.
            QVERIFY(room->startLabel()->isEmpty());
            QVERIFY(!room->countdown()->isCounting());
        }
        // There is an organizer exactly when the row expects no avatar text.
        QCOMPARE(room->organizer() != nullptr, avatarText.isEmpty());
        if (!avatarText.isEmpty()) {
            // Built from the title the room really shows, so the letter is tested together with
            // the label.
            crv::gui::SimpleMeetingAvatarProvider provider(meetingId, room->titleLabel()->text());
            QCOMPARE(provider.avatarText(), avatarText);
        }
        // A signed-in account keeps its way back.
        QTRY_VERIFY_WITH_TIMEOUT(room->backButton()->isVisible(), kWait);
        // An empty rectangle would mean that the avatar was never laid out.
        QVERIFY(room->avatarRect().width() > 0);
        QVERIFY(DialogRig::save(rig_.window(), QStringLiteral("waitingroom-%1").arg(meetingId)));
        QTest::mouseClick(room->backButton(), Qt::LeftButton, {},
                          room->backButton()->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->currentScreenId(), int(MainWindow::ScreenMain),
                                  kWait);
    }

    // A joined meeting link without a chat fills the room from the link.
    void invitationRoom()
    {
        // An hour ahead, so the meeting has not started when the room opens.
        const qint64 start = QDateTime::currentSecsSinceEpoch() + 3600;
        rig_.facade()->showWaitingRoom(
            invitation(QStringLiteral("lnk"), 7100, QStringLiteral("Retro"), start));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->currentScreenId(),
                                  int(MainWindow::ScreenWaitingRoom), kWait);
        auto* room = qobject_cast<MeetingWaitingRoomScreen*>(rig_.window()->currentScreen());
        QVERIFY(room);
        QCOMPARE(room->meetingId(), qint64(7100));
        QCOMPARE(room->titleLabel()->text(), QStringLiteral("Retro"));
        // A room opened from a link has no organizer to show, unlike that of a model meeting with
        // a known one.
        QVERIFY(!room->organizer());
        QCOMPARE(room->countdown()->targetTime(), start);
    }

    // While locked the lock screen stays in front of the room.
    void lockedRoom()
    {
        // The passcode comes first, as the test needs something to unlock with later.
        crv::rvApp()->setPasscode(QStringLiteral("2468"));
        crv::rvApp()->lock();
        QVERIFY(crv::rvApp()->isLocked());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->currentScreenId(), int(MainWindow::ScreenLock),
                                  kWait);
        rig_.facade()->showWaitingRoom(invitation(QStringLiteral("lnk-locked"), 7101,
                                                  QStringLiteral("Locked"),
                                                  QDateTime::currentSecsSinceEpoch() + 60));
        // Opening the room must not uncover the window: the lock screen is still the current one
        // straight after the call.
        QCOMPARE(rig_.window()->currentScreenId(), int(MainWindow::ScreenLock));
        QVERIFY(crv::rvApp()->unlock(QStringLiteral("2468")));
        // Removed again so that the account is not left with a passcode for the tests that follow.
        crv::rvApp()->removePasscode();
        QVERIFY(!crv::rvApp()->isLocked());
        // Whatever screen unlocking brings up, the next test expects the main one.
        rig_.facade()->showScreen(MainWindow::ScreenMain);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->currentScreenId(), int(MainWindow::ScreenMain),
                                  kWait);
    }

    // The meeting's chat gets its running call: the pre-join view, once.
    void handOver()
    {
        const qint32 chat = 4710;
        // The chat is in the model before the meeting that refers to it, and it has no call at
        // this point.
        rig_.model()->addChat(DialogRig::chatRecord(chat, QStringLiteral("Board"),
                                                    QSharedPointer<tl::TL_roleRegular>::create()));
        crv::base::meetings::ScheduledMeeting* meeting = rig_.model()->addScheduledMeeting(
            meetingRecord(7200, 611, QStringLiteral("Board"),
                          QDateTime::currentSecsSinceEpoch() + 600, chat),
            false);
        QVERIFY(meeting);
        rig_.facade()->showWaitingRoom(meeting);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->currentScreenId(),
                                  int(MainWindow::ScreenWaitingRoom), kWait);
        auto* room = qobject_cast<MeetingWaitingRoomScreen*>(rig_.window()->currentScreen());
        QVERIFY(room);
        // No call yet: a change of the chat keeps the room.
        rig_.pushChatMessage(chat, 301,
                             DialogRig::chatRecord(chat, QStringLiteral("Board"),
                                                   QSharedPointer<tl::TL_roleRegular>::create()));
        // With false the history is only looked up, not created. It appears once the pushed
        // message has been handled, so the checks after it see the room after the change and not
        // before.
        QTRY_VERIFY_WITH_TIMEOUT(rig_.model()->history(PeerId{PeerId::Chat, chat}, false), kWait);
        QCOMPARE(rig_.window()->currentScreenId(), int(MainWindow::ScreenWaitingRoom));
        // The room still holds its meeting, which it needs in order to notice the call later.
        QCOMPARE(room->meetingId(), qint64(7200));

        // The server reports the chat's call, and the chat changes.
        rig_.answer(conf::TLPGetConferenceCalls::kTypeId, callsAnswer(chat));
        bool loaded = false;
        // Loads the server's list into the model. The answer was set just before, so the list now
        // contains the chat's call.
        crv::calls::CallsController::of(rig_.context())
            ->getConferenceCalls([&loaded] { loaded = true; }, {});
        QTRY_VERIFY_WITH_TIMEOUT(loaded, kWait);
        // The call has to be known both by its peer and on the chat itself before the next change
        // of the chat.
        QVERIFY(rig_.model()->conferenceCall(PeerId{PeerId::Chat, chat}));
        QVERIFY(rig_.model()->chat(chat)->hasConferenceCall());
        // Another change of the same chat as before, but this time with a call in the model, so
        // the room gives way to the call screen.
        rig_.pushChatMessage(chat, 302,
                             DialogRig::chatRecord(chat, QStringLiteral("Board"),
                                                   QSharedPointer<tl::TL_roleRegular>::create()));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->currentScreenId(), int(MainWindow::ScreenCall),
                                  kWait);
        // Handing over lets go of the meeting. This is what keeps later changes from opening the
        // call a second time.
        QCOMPARE(room->meetingId(), qint64(0));
        // Later changes are left alone.
        rig_.facade()->showScreen(MainWindow::ScreenWaitingRoom);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->currentScreenId(),
                                  int(MainWindow::ScreenWaitingRoom), kWait);
        // Both the meeting and its chat report a change here, and neither may move the window away
        // from the room again.
        meeting->notifyChanged();
        rig_.pushChatMessage(chat, 303, {});
        QTRY_VERIFY_WITH_TIMEOUT(rig_.service.sessions->acked().size() > 0, kWait);
        QCOMPARE(rig_.window()->currentScreenId(), int(MainWindow::ScreenWaitingRoom));
    }

    // A closed meeting without a chat goes back to the main screen.
    void closedMeeting()
    {
        // With chat 0 there is no call to wait for, so closing the meeting leaves the room without
        // a purpose.
        crv::base::meetings::ScheduledMeeting* meeting = rig_.model()->addScheduledMeeting(
            meetingRecord(7300, 999, QStringLiteral("Gone"),
                          QDateTime::currentSecsSinceEpoch() + 600, 0),
            false);
        QVERIFY(meeting);
        rig_.facade()->showWaitingRoom(meeting);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->currentScreenId(),
                                  int(MainWindow::ScreenWaitingRoom), kWait);
        // Closing the meeting is enough: the room follows the model's object and leaves by itself.
        meeting->setClosed(true);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->currentScreenId(), int(MainWindow::ScreenMain),
                                  kWait);
    }

    // The anonymous chat's name question: preset name, join request, the
    // chat's history leading to the chat and the pre-join view.
    void joinAnonymous_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("otherHistory");

        QTest::newRow("joins") << false << false;
        QTest::newRow("error, then joins") << true << false;
        QTest::newRow("another chat's history") << false << true;
    }
    void joinAnonymous()
    {
        QFETCH(bool, fails);
        QFETCH(bool, otherHistory);
        // Static, so it goes on counting across the rows: the chats are 4801, 4802 and 4803. Each
        // row needs a chat without a history, because the appearance of the history is what
        // completes the join.
        static int round = 0;
        ++round;
        const qint32 chat = 4800 + round;
        const PeerId target{PeerId::AnonymousChat, chat};
        // No call is listed until the chat's history appears further down.
        rig_.answer(conf::TLPGetConferenceCalls::kTypeId, callsAnswer(0));
        // In this row the first join request gets an error and the second, sent from the same
        // dialog, has to go through.
        if (fails)
            rig_.service.sessions->setRule(
                tl::anonymous::TLPJoinAnonymousConversationByToken::kTypeId,
                {testserver::Reply::Error, nettest::serializedBytes(tl::TL_errorNotFound()), 0, 1});
        crv::base::MeetingInvitationInfo info = anonymousInvitation(chat);
        // The invitation has to lead to the same peer whose history is created below; otherwise
        // the dialog would wait for another chat.
        QCOMPARE(info.peerId(), target);
        QVERIFY(rig_.model()->addAnonymousChat(crv::base::invitationAnonymousChat(info)));
        // Only requests sent from here on count for the waits below.
        rig_.service.sessions->clearRecords();
        LogRecorder log;
        rig_.facade()->showJoinAnonymousCallDialog(info, rig_.context());
        auto* dialog = rig_.waitFor<crv::gui::JoinAnonymousCallDialog>();
        QVERIFY(dialog);
        // The dialog deletes itself at the end of the join, and the test needs to see that without
        // touching a dangling pointer.
        QPointer<crv::gui::JoinAnonymousCallDialog> guard(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Join the anonymous call"));
        QCOMPARE(dialog->acceptText(), QStringLiteral("Join"));
        auto* self = dynamic_cast<crv::base::RVUser*>(rig_.model()->selfUser());
        QVERIFY(self);
        // Only the parts that are set are joined, so a user without a last name gets no trailing
        // space in the preset.
        QStringList parts;
        for (const QString& part : {self->firstName(), self->lastName()})
            if (!part.isEmpty())
                parts.append(part);
        QCOMPARE(dialog->nameInput()->text(), parts.join(QLatin1Char(' ')));
        // The dialog looks the same in every row up to here, so one picture is enough.
        if (round == 1)
            QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("joinanonymouscall")));
        // An empty name cannot join.
        dialog->nameInput()->selectAll();
        QTest::keyClick(dialog->nameInput(), Qt::Key_Backspace);
        QVERIFY(!rig_.currentHolder()->acceptButton()->isActive());
        // The leading space is deliberate: the request below must carry the name as typed, not
        // trimmed.
        QTest::keyClicks(dialog->nameInput(), QStringLiteral(" Guest One"));
        QVERIFY(rig_.clickBox(true));
        QCOMPARE(rig_.waitForRequest(tl::anonymous::TLPJoinAnonymousConversationByToken::kTypeId),
                 nettest::serializedBytes(tl::anonymous::TLPJoinAnonymousConversationByToken(
                     tl::core::TLstring("anon-tok"), tl::core::TLstring(" Guest One"))));
        if (fails) {
            QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(),
                                      QStringLiteral("An error occured. Please try again."), kWait);
            // The error box lies over the name question. Dismissing it brings back the same
            // dialog, enabled, so the user can try again without typing the name once more.
            QVERIFY(rig_.dismissBox());
            QTRY_COMPARE_WITH_TIMEOUT(rig_.current<crv::gui::JoinAnonymousCallDialog>(), dialog,
                                      kWait);
            QVERIFY(dialog->isEnabled());
            QVERIFY(rig_.clickBox(true));
            // Waits for the second request, as the first one is still among the records.
            QVERIFY(
                !rig_.waitForRequest(tl::anonymous::TLPJoinAnonymousConversationByToken::kTypeId, 2)
                     .isEmpty());
        }
        // Joining is not finished with the request. The dialog stays, disabled, until a history
        // shows up in the model.
        QVERIFY(!dialog->isEnabled());
        if (otherHistory) {
            rig_.model()->addChat(
                DialogRig::chatRecord(4900 + round, QStringLiteral("Other"),
                                      QSharedPointer<tl::TL_roleRegular>::create()));
            // The message creates the history of some other chat. The waiting dialog must not take
            // it for its own: it reports the failure and closes.
            rig_.pushChatMessage(4900 + round, 500 + round, {});
            QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(),
                                      QStringLiteral("Unable to join meeting call"), kWait);
            QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
            return;
        }
        // The chat's history appears; its running call is listed.
        rig_.answer(conf::TLPGetConferenceCalls::kTypeId, callsAnswer(chat, true));
        const int listsBefore = rig_.count(conf::TLPGetConferenceCalls::kTypeId);
        // With true the history is created when missing. This stands for the server's message that
        // the guest is now in the chat.
        QVERIFY(rig_.model()->history(target, true));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.context()->currentPeer(), target, kWait);
        // Compared with the count taken before, so exactly one further list request is made for
        // the join.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.count(conf::TLPGetConferenceCalls::kTypeId), listsBefore + 1,
                                  kWait);
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        // The call listed for the chat leads on to the pre-join view.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->currentScreenId(), int(MainWindow::ScreenCall),
                                  kWait);
    }

    // The same anonymous call's question asked again adds none; another
    // chat's is a question of its own.
    void anonymousQuestionOnce()
    {
        // Both invitations carry the same token and title, so the chat is the only thing that can
        // tell their questions apart.
        const crv::base::MeetingInvitationInfo first = anonymousInvitation(4950);
        const crv::base::MeetingInvitationInfo other = anonymousInvitation(4951);
        QVERIFY(rig_.model()->addAnonymousChat(crv::base::invitationAnonymousChat(first)));
        QVERIFY(rig_.model()->addAnonymousChat(crv::base::invitationAnonymousChat(other)));
        rig_.facade()->showJoinAnonymousCallDialog(first, rig_.context());
        QVERIFY(rig_.waitFor<crv::gui::JoinAnonymousCallDialog>());
        // Asked while the first question is still open, so it must not add another.
        rig_.facade()->showJoinAnonymousCallDialog(first, rig_.context());
        rig_.facade()->showJoinAnonymousCallDialog(other, rig_.context());
        // The pointer is tested before its invitation is read, as there may be no such dialog on
        // top for a moment.
        QTRY_VERIFY_WITH_TIMEOUT(
            rig_.current<crv::gui::JoinAnonymousCallDialog>() &&
                rig_.current<crv::gui::JoinAnonymousCallDialog>()->invitation().peerId() ==
                    other.peerId(),
            kWait);
        QList<qint64> asked;
        const crv::gui::OverlayLayer* overlay = rig_.window()->overlay();
        QVERIFY(overlay);
        // The visible dialog first, then those waiting beneath it.
        QList<crv::gui::DialogHolder*> holders{overlay->currentHolder()};
        holders += overlay->suspendedHolders();
        for (const crv::gui::DialogHolder* holder : holders) {
            // A finished holder may still be listed while it goes away and must not count as a
            // question.
            const auto* dialog =
                holder && !holder->isFinished()
                    ? qobject_cast<const crv::gui::JoinAnonymousCallDialog*>(holder->dialog())
                    : nullptr;
            if (dialog)
                asked << dialog->invitation().chatId();
        }
        // From the top down: the other chat's question, then the first one. A repeated question
        // would add a second 4950.
        QCOMPARE(asked, (QList<qint64>{4951, 4950}));
    }

    // The guest's name question: "Join" hands the name on as typed.
    void joinMeetingName()
    {
        QWidget* made = rig_.facade()->createJoinMeetingCallDialog(rig_.context());
        auto* dialog = qobject_cast<crv::gui::JoinMeetingCallDialog*>(made);
        QVERIFY(dialog);
        // The spy is attached before the dialog is shown, so no signal can be missed.
        QSignalSpy finished(dialog, &crv::gui::JoinMeetingCallDialog::finished);
        rig_.facade()->showDialog(dialog, false, false);
        QVERIFY(rig_.waitFor<crv::gui::JoinMeetingCallDialog>());
        QPointer<crv::gui::JoinMeetingCallDialog> guard(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Join meeting call"));
        QCOMPARE(dialog->acceptText(), QStringLiteral("Join"));
        QCOMPARE(dialog->cancelText(), QStringLiteral("Quit"));
        QVERIFY(!rig_.currentHolder()->acceptButton()->isActive());
        // Return must not get round the inactive button: with an empty name nothing is handed on.
        QTest::keyClick(rig_.currentHolder(), Qt::Key_Return);
        QCOMPARE(finished.count(), 0);
        QTest::keyClicks(dialog->nameInput(), QStringLiteral("  Ann  "));
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("joinmeetingcall")));
        QVERIFY(rig_.clickBox(true));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWait);
        // The spaces on both sides are still there; whoever receives the name has to deal with
        // them.
        QCOMPARE(finished.at(0).at(0).toString(), QStringLiteral("  Ann  "));
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
    }

    // Escape stops the application with the quit reason. Last: the
    // application is stopping afterwards.
    void joinMeetingQuit()
    {
        auto* dialog = qobject_cast<crv::gui::JoinMeetingCallDialog*>(
            rig_.facade()->createJoinMeetingCallDialog(rig_.context()));
        QVERIFY(dialog);
        rig_.facade()->showDialog(dialog, false, false);
        QVERIFY(rig_.waitFor<crv::gui::JoinMeetingCallDialog>());
        QSignalSpy finished(dialog, &crv::gui::JoinMeetingCallDialog::finished);
        // Neither Escape nor "Quit" closes it by themselves.
        QVERIFY(dialog->testFlags(crv::gui::Dialog::NoCancel));
        // Makes sure that the reason checked below is set by Escape and was not there before.
        QVERIFY(crv::config::exitReason() != crv::ExitReasonQuit);
        // Shortened so that the application stops well before the guard timer of kWait runs out.
        crv::base::appManagerTimings().quitFallback = 200;
        QTest::keyClick(rig_.currentHolder(), Qt::Key_Escape);
        // The reason is set while the key is handled, before the event loop runs.
        QCOMPARE(crv::config::exitReason(), quint8(crv::ExitReasonQuit));
        // Quitting must not look like an answer: no name is reported.
        QCOMPARE(finished.count(), 0);
        // The application quits after the delay: the loop ends with 0, not
        // with the guard's 3.
        QTimer::singleShot(kWait, qApp, [] { QCoreApplication::exit(3); });
        // Runs the loop until the application quits by itself. If it never did, the guard would
        // end the loop with 3 and the test would fail instead of hanging.
        QCOMPARE(QCoreApplication::exec(), 0);
        // Puts the default timings back, as they are shared by the whole process.
        crv::base::appManagerTimings() = {};
    }

private:
    // Every chat gets the token "anon-tok", which the expected join request in joinAnonymous
    // repeats. The call info is empty, so the running call has to come from the server's list.
    crv::base::MeetingInvitationInfo anonymousInvitation(qint32 chat)
    {
        using namespace tl::core;
        const tl::conversation::TL_conferenceCallInvitationTokenInfo info(
            QSharedPointer<conf::TL_conferencePeerAnonymousChat>::create(TLlong(quint64(chat))),
            TLstring(QStringLiteral("Desk")),
            QSharedPointer<conf::TL_conferenceCallInfoEmpty>::create());
        return crv::base::MeetingInvitationInfo(QStringLiteral("anon-tok"), info);
    }

    // Holds the window, the account and the loopback server for all tests of the class.
    DialogRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestMeetingJoin>(argc, argv);
}

#include "moc_dialogrig.cpp"
#include "tst_meetingjoin.moc"
