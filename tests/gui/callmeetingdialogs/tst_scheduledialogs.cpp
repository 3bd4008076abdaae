// Scheduling a meeting and a call on the real overlay of the signed-in main
// window, with the requests as the loopback server sees them.

#include "tests/gui/accountdialogs/accountrig.h"

#include "app/core/clock.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/scheduledmeeting.h"
#include "gui/callmeetingdialogs/createscheduledcalldialog.h"
#include "gui/callmeetingdialogs/createscheduledmeetingdialog.h"
#include "gui/callmeetingdialogs/meetinginvitedialog.h"
#include "gui/callmeetingdialogs/meetingsharedialog.h"
#include "gui/callscreens/conferencecallparamswidget.h"
#include "gui/profiles/userslist.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/dateinput.h"
#include "gui/widgets/datepicker.h"
#include "gui/widgets/dialogholder.h"
#include "gui/widgets/lineinput.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/calls/scheduled/scheduled.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/root/roles.h"

#include <QDateTime>
#include <QPointer>
#include <QScopeGuard>
#include <QtEndian>

using accounttest::DialogRig;
using accounttest::kWait;
using crv::gui::CreateScheduledCallDialog;
using crv::gui::CreateScheduledMeetingDialog;
using testsupport::LogRecorder;
namespace mt = tl::calls::scheduled::meeting;
namespace sc = tl::calls::scheduled;
namespace conf = tl::calls::conference;

namespace {

// Signed-in user's contacts for all tests, added in initTestCase, which pairs them by index with a
// list of three names. The tests also use the ids as literals, so changing one here means changing
// it there. Each id must fit in 32 bits, as it is cast to qint32 on its way to the server and into
// requests.
const QList<qint64> kPeople = {611, 612, 613};

void click(QWidget* widget)
{
    // The position is in the widget's own coordinates, so the click lands in its middle wherever
    // the page has placed it.
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Wraps seconds since the epoch as the schema's date object. The wire type is unsigned, hence the
// cast; the shared pointer is what the request and meeting constructors take for a start.
QSharedPointer<tl::TL_realDateTime> at(qint64 seconds)
{
    return QSharedPointer<tl::TL_realDateTime>::create(tl::core::TLlong(quint64(seconds)));
}

// Builds the body of a successful answer. It carries just an id and an invitation token, so
// whatever else a registered meeting shows must come from the dialog that sent the request.
QByteArray scheduledAnswer(qint64 id, const QString& token)
{
    return nettest::serializedBytes(
        mt::TL_scheduleMeetingResponse(tl::core::TLlong(quint64(id)), tl::core::TLstring(token)));
}

// Error body for the failure tests, which pass it to the rig's answer() together with a true flag,
// unlike the bodies of successful answers.
QByteArray notFound()
{
    return nettest::serializedBytes(tl::TL_errorNotFound());
}

// Reads up to `count` little-endian 32-bit words from the start of `bytes`. Short input gives a
// shorter list instead of a read past the end: 10 bytes with a count of 4 yield 2 words, so a
// comparison with four expected words fails cleanly.
QList<quint32> words(const QByteArray& bytes, int count)
{
    QList<quint32> out;
    // The bound asks for the whole word to be there: at i = 2 it needs 12 bytes, so a tail of one
    // to three bytes is dropped.
    for (int i = 0; i < count && (i + 1) * 4 <= bytes.size(); ++i)
        out.append(qFromLittleEndian<quint32>(bytes.constData() + i * 4));
    return out;
}

// Replaces an input's text as the keyboard does.
void retype(crv::gui::LineInput* input, const QString& text)
{
    // The click gives the input the focus before any key is sent. Ctrl+A and Backspace then empty
    // it, so an empty `text` leaves the input empty, which formPage uses to switch the accept
    // button off.
    click(input);
    QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(input, Qt::Key_Backspace);
    QTest::keyClicks(input, text);
}

// The four settings of the preferences page that the tests tell apart. Test data holds them as
// int, and schedule() casts them back for choose() and parameters(), which must agree on what each
// value means.
enum Choice { Regular, AudioOnly, Moderated, ModeratedAllMuted };

// Sets the preferences page by mouse, starting from the widget's defaults: Regular clicks nothing,
// so it also tests those defaults. ModeratedAllMuted takes two clicks, first the mode and then its
// box. The boxes are toggled, not set, so a second call on the same widget would undo the first.
void choose(crv::gui::ConferenceCallParamsWidget* widget, Choice choice)
{
    if (choice == Moderated || choice == ModeratedAllMuted)
        click(widget->moderatedButton());
    if (choice == AudioOnly)
        click(widget->audioOnlyBox());
    if (choice == ModeratedAllMuted)
        click(widget->allMutedBox());
}

// The parameters the request should carry after choose() with the same value. Regular gives the
// democracy type with true and AudioOnly gives it with false; Moderated gives the moderated type
// with true, true and ModeratedAllMuted gives it with true, false.
QSharedPointer<conf::TLInputConferenceCallParameters> parameters(Choice choice)
{
    using tl::core::TLBool;
    if (choice == Moderated || choice == ModeratedAllMuted)
        return QSharedPointer<conf::TL_inputConferenceCallParametersModerated>::create(
            TLBool(true), TLBool(choice == Moderated));
    return QSharedPointer<conf::TL_inputConferenceCallParametersDemocracy>::create(
        TLBool(choice != AudioOnly));
}

// A start `dayOffset` days and `secondsOffset` seconds from `now`; an
// earlier time of today that would fall on yesterday is the day's start.
QDateTime startFrom(const QDateTime& now, int dayOffset, int secondsOffset)
{
    // At 00:30 an offset of -3600 gives 23:30 of the day before, which the dialog would report as
    // a wrong date, while the "earlier today" rows expect a wrong time. The result is then 00:00
    // of today. An offset forward over midnight is kept: 23:55 plus 600 s is 00:05 tomorrow.
    const QDateTime start = now.addDays(dayOffset).addSecs(secondsOffset);
    if (dayOffset == 0 && secondsOffset < 0 && start.date() != now.date())
        return QDateTime(now.date(), QTime(0, 0));
    return start;
}

// Sets the machine's clock `machineAhead` seconds ahead of the server's, as
// the server's time correction would find it, until the guard goes.
auto machineClockAhead(int machineAhead)
{
    // The machine's real clock is not touched; what moves is the server time held by the
    // application clock. With a local time of 1000000 and `machineAhead` 86400, the server time
    // becomes 913600. A negative value puts the server ahead of the machine.
    crv::Clock* clock = crv::appClock();
    const qint32 offset = clock->serverTimeOffset();
    clock->setServerTime(qint32(clock->localTime()) - machineAhead);
    // The old offset is added to the local time at the moment of restoring, so the seconds the
    // test took do not shift the server time. The caller must keep the result in a named variable:
    // a discarded guard would restore the clock at the end of that statement.
    return qScopeGuard(
        [clock, offset] { clock->setServerTime(qint32(clock->localTime()) + offset); });
}

// Now by the server's clock.
QDateTime serverNow()
{
    // In whole seconds and in the local time zone, so its date() and time() can go straight into
    // the dialogs' date and time inputs.
    return QDateTime::fromSecsSinceEpoch(crv::appClock()->serverTime());
}

}  // namespace

// Runs each test on one shared signed-in window: open a dialog, work it by mouse and keyboard,
// then compare the recorded request and the model with what is expected. Records, server rules and
// the overlay are reset around each test, but the model is not, so meetings added by one test are
// still there in the next. That is why each test and data row that schedules or adds a meeting has
// its own id, from 9001 up to 9400.
class TestScheduleDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        // A failed check here keeps the test functions from running, so they can count on a
        // started rig and on the people being in the model.
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        const QStringList names = {"Anna", "Boris", "Carla"};
        for (int i = 0; i < kPeople.size(); ++i)
            QVERIFY(accounttest::addPerson(rig_, qint32(kPeople[i]), names[i]));
    }
    void cleanupTestCase() { rig_.stop(); }
    // Request counts start from zero in each test and data row. The checks for "0 requests" and
    // the waits for request number 2 depend on it.
    void init() { rig_.service.sessions->clearRecords(); }
    void cleanup()
    {
        // Runs after a failed test as well. An empty rule replaces the canned or delayed answer
        // the test has set, so it cannot answer the next test's request.
        rig_.service.sessions->setRule(mt::TLPScheduleMeeting::kTypeId, {});
        rig_.service.sessions->setRule(sc::TLPScheduleCall::kTypeId, {});
        // Failed checks and some passing ones, such as the error rows of callStartChecks, leave
        // dialogs or message boxes open. Without this the next test would find them on top of its
        // own dialog.
        QVERIFY(rig_.clearOverlay());
    }

    // The form page: preset topic, host and start; "Next" needs both texts.
    void formPage()
    {
        CreateScheduledMeetingDialog* dialog = openMeeting();
        QVERIFY(dialog);
        const QString name = rig_.model()->selfUser()->name();
        QVERIFY(!name.isEmpty());
        QCOMPARE(dialog->title(), QStringLiteral("Schedule a meeting"));
        QCOMPARE(dialog->acceptText(), QStringLiteral("Next"));
        QCOMPARE(dialog->cancelText(), QStringLiteral("Cancel"));
        QCOMPARE(dialog->page(), int(CreateScheduledMeetingDialog::FormPage));
        QCOMPARE(dialog->topicInput()->text(), QStringLiteral("Meeting with ") + name);
        QCOMPARE(dialog->hostInput()->text(), name);
        // Half an hour ahead by the server's clock, which can be a second off the
        // machine's.
        const qint64 ahead =
            dialog->startDateTime().toSecsSinceEpoch() - serverNow().toSecsSinceEpoch();
        // The dialog took its start when it opened, so the distance shrinks as the test runs: two
        // seconds later it is 1798, not 1800. The lower bound leaves room for a slow machine, and
        // more than 1800 would mean that another clock was used.
        QVERIFY2(ahead > 1700 && ahead <= 1800, qPrintable(QString::number(ahead)));
        QCOMPARE(dialog->dateInput()->displayFormat(), QStringLiteral("yyyy-MM-dd"));
        QCOMPARE(dialog->timeInput()->displayFormat(), QStringLiteral("hh:mm"));
        QVERIFY(!dialog->guestsBox()->isChecked());
        QVERIFY(dialog->topicInput()->isVisible());
        QVERIFY(!dialog->paramsWidget()->isVisible());
        QVERIFY(!dialog->usersList()->isVisible());
        QVERIFY(rig_.currentHolder()->acceptButton()->isActive());
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("schedulemeeting-form")));

        // Nothing is typed after the clearing, so the topic is now empty while the host is still
        // filled; the button going off is due to the topic alone.
        retype(dialog->topicInput(), QString());
        QVERIFY(!rig_.currentHolder()->acceptButton()->isActive());
        // A single space is enough to switch the button back on: the dialog tests for an empty
        // text and does not trim it.
        QTest::keyClicks(dialog->topicInput(), QStringLiteral(" "));
        QVERIFY(rig_.currentHolder()->acceptButton()->isActive());
        retype(dialog->hostInput(), QString());
        QVERIFY(!rig_.currentHolder()->acceptButton()->isActive());
        // The Return key must respect the inactive button too. If it went round the button, the
        // page would change here with an empty host.
        QTest::keyClick(rig_.currentHolder(), Qt::Key_Return);
        QCOMPARE(dialog->page(), int(CreateScheduledMeetingDialog::FormPage));
        QTest::keyClicks(dialog->hostInput(), QStringLiteral("Host"));
        QVERIFY(rig_.currentHolder()->acceptButton()->isActive());
    }

    // A start not more than 5 s ahead names the input that is wrong; "now" is
    // the server's, whatever the machine's clock says.
    void startChecks_data()
    {
        // The two offsets are counted from the server's now. An empty `box` means that the start
        // is accepted and the next page opens; otherwise it is the exact text of the message.
        // `machineAhead` is in seconds, negative for a machine that is behind.
        QTest::addColumn<int>("dayOffset");
        QTest::addColumn<int>("secondsOffset");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("dateError");
        QTest::addColumn<bool>("timeError");
        QTest::addColumn<int>("machineAhead");

        QTest::newRow("yesterday")
            << -1 << 0 << "Please select correct date." << true << false << 0;
        QTest::newRow("earlier today")
            << 0 << -3600 << "Please select correct time." << false << true << 0;
        QTest::newRow("ten minutes ahead") << 0 << 600 << "" << false << false << 0;
        // By the machine's clock this start lies 23 h 50 min in the past, so a check against that
        // clock would refuse it.
        QTest::newRow("ten minutes ahead, machine a day ahead")
            << 0 << 600 << "" << false << false << 86400;
        // By the machine's clock this start is still 23 hours ahead, so a check against that clock
        // would let it through.
        QTest::newRow("earlier today, machine a day behind")
            << 0 << -3600 << "Please select correct time." << false << true << -86400;
        // The start is 24 hours behind the server and the machine is 48 hours behind it, so by the
        // machine's clock the start is still a day ahead.
        QTest::newRow("yesterday, machine two days behind")
            << -1 << 0 << "Please select correct date." << true << false << -2 * 86400;
    }
    void startChecks()
    {
        QFETCH(int, dayOffset);
        QFETCH(int, secondsOffset);
        QFETCH(QString, box);
        QFETCH(bool, dateError);
        QFETCH(bool, timeError);
        QFETCH(int, machineAhead);
        // Must come before serverNow() and before the dialog opens, as both depend on the server
        // time. The guard lives to the end of the function, so the early return and a failed check
        // restore the clock too.
        const auto clock = machineClockAhead(machineAhead);
        const QDateTime start = startFrom(serverNow(), dayOffset, secondsOffset);

        CreateScheduledMeetingDialog* dialog = openMeeting();
        QVERIFY(dialog);
        dialog->dateInput()->setDate(start.date());
        dialog->timeInput()->setTime(start.time());
        QVERIFY(rig_.clickBox(true));
        if (box.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(dialog->page(),
                                      int(CreateScheduledMeetingDialog::PreferencesPage), kWait);
            QCOMPARE(dialog->title(), QStringLiteral("Schedule a meeting"));
            QVERIFY(rig_.settleBox());
            QVERIFY(dialog->paramsWidget()->isVisible());
            QVERIFY(!dialog->topicInput()->isVisible());
            QVERIFY(DialogRig::save(rig_.currentHolder(),
                                    QStringLiteral("schedulemeeting-preferences")));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), box, kWait);
        QVERIFY(rig_.dismissBox());
        // The same dialog comes back from under the message, not a new one, so what the user has
        // typed is still there.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.current<CreateScheduledMeetingDialog>(), dialog, kWait);
        QCOMPARE(dialog->page(), int(CreateScheduledMeetingDialog::FormPage));
        // Read after the message is gone: the mark on the wrong input has to outlast the box.
        QCOMPARE(dialog->dateInput()->hasError(), dateError);
        QCOMPARE(dialog->timeInput()->hasError(), timeError);
        QCOMPARE(rig_.count(mt::TLPScheduleMeeting::kTypeId), 0);
    }

    // The last page: two users picked by mouse, the exact request, and the
    // answer registering the meeting and opening its share dialog.
    void schedule_data()
    {
        // `picked` is in the order of the clicks. Each row has its own meeting id because the
        // model keeps the meetings of earlier rows, and a known id would keep the old meeting, as
        // knownMeeting shows.
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("guests");
        QTest::addColumn<QList<qint64>>("picked");
        QTest::addColumn<qint64>("meetingId");

        // The people are clicked in descending order on purpose: the request is expected in
        // ascending order, so this row fails if the click order leaks into it.
        QTest::newRow("regular, two people")
            << int(Regular) << false << QList<qint64>{613, 611} << qint64(9001);
        QTest::newRow("audio only, guests")
            << int(AudioOnly) << true << QList<qint64>{612} << qint64(9002);
        QTest::newRow("moderated, nobody")
            << int(Moderated) << false << QList<qint64>{} << qint64(9003);
        QTest::newRow("moderated, all muted")
            << int(ModeratedAllMuted) << true << QList<qint64>{611, 612} << qint64(9004);
    }
    void schedule()
    {
        QFETCH(int, choice);
        QFETCH(bool, guests);
        QFETCH(QList<qint64>, picked);
        QFETCH(qint64, meetingId);
        // The answer waits a little, so the busy state can be seen.
        rig_.service.sessions->setRule(
            mt::TLPScheduleMeeting::kTypeId,
            {testserver::Reply::Answer, scheduledAnswer(meetingId, QStringLiteral("tok-s")), 300});

        CreateScheduledMeetingDialog* dialog = openMeeting();
        QVERIFY(dialog);
        // The ampersand and the two trailing spaces must reach both the request and the model's
        // title unchanged; trimming or escaping anywhere on the way breaks one of the comparisons
        // below.
        const QString topic = QStringLiteral("Plan & review  ");
        retype(dialog->topicInput(), topic);
        // The box starts unchecked, so one click checks it.
        if (guests)
            click(dialog->guestsBox());
        QCOMPARE(dialog->guestsBox()->isChecked(), guests);
        QVERIFY(rig_.clickBox(true));
        QTRY_COMPARE_WITH_TIMEOUT(dialog->page(),
                                  int(CreateScheduledMeetingDialog::PreferencesPage), kWait);
        QVERIFY(rig_.settleBox());
        choose(dialog->paramsWidget(), Choice(choice));
        QVERIFY(rig_.clickBox(true));
        QTRY_COMPARE_WITH_TIMEOUT(dialog->page(),
                                  int(CreateScheduledMeetingDialog::ParticipantsPage), kWait);
        QCOMPARE(dialog->title(), QStringLiteral("Participants"));
        QVERIFY(rig_.settleBox());
        for (qint64 id : picked)
            QVERIFY(accounttest::clickRow(dialog->usersList(), id));
        // Compared as a set, since the order of the clicks does not matter for the selection. The
        // title shows the count, for example "Participants (2)", and has no brackets when nobody
        // is picked.
        QCOMPARE(dialog->usersList()->selection(), QSet<qint64>(picked.cbegin(), picked.cend()));
        QCOMPARE(dialog->title(), picked.isEmpty()
                                      ? QStringLiteral("Participants")
                                      : QStringLiteral("Participants (%1)").arg(picked.size()));
        if (picked.size() == 2)
            QVERIFY(DialogRig::save(rig_.currentHolder(),
                                    QStringLiteral("schedulemeeting-participants")));
        // Going through the first two pages must not send anything; the request belongs to the
        // accept click on the last page.
        QCOMPARE(rig_.count(mt::TLPScheduleMeeting::kTypeId), 0);
        QPointer<CreateScheduledMeetingDialog> guard(dialog);
        // Read before the click, because the dialog is deleted once the answer has arrived and the
        // value is needed after that.
        const qint64 start = dialog->startDateTime().toSecsSinceEpoch();
        QVERIFY(rig_.clickBox(true));
        const QByteArray sent = rig_.waitForRequest(mt::TLPScheduleMeeting::kTypeId);
        QVERIFY(!sent.isEmpty());
        // Busy until the answer.
        if (guard) {
            // Looked at just while the dialog is alive: the answer comes after 300 ms, so a slow
            // run may find the dialog already gone, and the raw pointer must not be used then.
            QVERIFY(!dialog->isEnabled());
            QVERIFY(!rig_.currentHolder()->acceptButton()->isActive());
        }

        // The request lists the participants by ascending id: picks of 613, 611 are sent as 611,
        // 613.
        QList<qint64> sorted = picked;
        std::sort(sorted.begin(), sorted.end());
        tl::core::TLTypeBoxed<tl::core::TLptrVector<mt::TLInputScheduledMeetingParticipant>>
            invited;
        for (qint64 id : sorted)
            invited.append(QSharedPointer<mt::TL_inputScheduledMeetingParticipant>::create(
                tl::core::TLint(qint32(id)), QSharedPointer<tl::TL_inputRoleRegular>::create()));
        // Compares the whole request byte for byte, so an extra, missing or reordered field shows.
        // The expected bytes come from the schema classes; the literal words after it do not, and
        // so would also catch a change in how those classes write the type or the start.
        QCOMPARE(sent,
                 nettest::serializedBytes(mt::TLPScheduleMeeting(
                     at(start), tl::core::TLstring(topic), invited, parameters(Choice(choice)),
                     tl::core::TLBool(guests), tl::core::TLint(0))));
        // The start goes low word first.
        QCOMPARE(words(sent, 4),
                 (QList<quint32>{0x93be9221, 0x05f87329, quint32(start & 0xffffffff),
                                 quint32(quint64(start) >> 32)}));

        auto* share = rig_.waitFor<crv::gui::MeetingShareDialog>();
        QVERIFY(share);
        // The form dialog has to be deleted, not just covered by the share dialog.
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        // The answer brought the id and the token. The title, the start and the owner checked
        // below were filled in on the client side from the form and the signed-in user.
        crv::base::ScheduledEvent* event = rig_.model()->scheduledMeeting(quint64(meetingId));
        QVERIFY(event);
        crv::base::meetings::ScheduledMeeting* meeting = event->toScheduledMeeting();
        QVERIFY(meeting);
        QVERIFY(meeting->isOwn());
        QCOMPARE(meeting->copyTitle(), topic);
        QCOMPARE(meeting->startAt(), start);
        QCOMPARE(meeting->invitationToken(), QStringLiteral("tok-s"));
        QCOMPARE(meeting->scheduledBy(), rig_.model()->selfUserId());
        QVERIFY(!meeting->hasChat());
    }

    // A meeting id the model knows keeps the model's meeting.
    void knownMeeting()
    {
        using namespace tl::core;
        // Scheduled by user 5, not by the signed-in user, and with another title and token than
        // the new answer implies. Each of these differences would show if the answer overwrote the
        // meeting.
        const mt::TL_scheduledMeeting old(TLlong(9100), TLint(5), TLstring("Old one"),
                                          at(1800000000), TLstring("tok-old"), TLint(0),
                                          TLBool(false), TLBool(false));
        crv::base::meetings::ScheduledMeeting* known =
            rig_.model()->addScheduledMeeting(old, false);
        QVERIFY(known);
        rig_.answer(mt::TLPScheduleMeeting::kTypeId,
                    scheduledAnswer(9100, QStringLiteral("tok-new")));
        CreateScheduledMeetingDialog* dialog = openParticipants();
        QVERIFY(dialog);
        QVERIFY(rig_.clickBox(true));
        QVERIFY(rig_.waitFor<crv::gui::MeetingShareDialog>());
        crv::base::ScheduledEvent* event = rig_.model()->scheduledMeeting(9100);
        // The cast gives both sides of the comparison the same pointer type. Equal pointers mean
        // that the meeting was not replaced, so pointers held elsewhere stay valid.
        QCOMPARE(event, static_cast<crv::base::ScheduledEvent*>(known));
        QCOMPARE(known->copyTitle(), QStringLiteral("Old one"));
        QCOMPARE(known->invitationToken(), QStringLiteral("tok-old"));
        QVERIFY(!known->isOwn());
    }

    // An error keeps the last page; "Next" sends again.
    void scheduleError()
    {
        rig_.answer(mt::TLPScheduleMeeting::kTypeId, notFound(), true);
        // Has to exist before the request is sent, as the error line is counted from what it
        // records.
        LogRecorder log;
        CreateScheduledMeetingDialog* dialog = openParticipants();
        QVERIFY(dialog);
        QVERIFY(accounttest::clickRow(dialog->usersList(), 612));
        QVERIFY(rig_.clickBox(true));
        QVERIFY(!rig_.waitForRequest(mt::TLPScheduleMeeting::kTypeId).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(),
                                  QStringLiteral("Failed to schedule a meeting."), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("ERROR TLPScheduleMeeting Error::")), 1,
                                  kWait);
        QVERIFY(rig_.dismissBox());
        // The pointer must be the same: the page, the enabled state and the selection checked
        // below belong to the dialog that failed, and the retry starts from them.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.current<CreateScheduledMeetingDialog>(), dialog, kWait);
        QCOMPARE(dialog->page(), int(CreateScheduledMeetingDialog::ParticipantsPage));
        QVERIFY(dialog->isEnabled());
        QCOMPARE(dialog->usersList()->selection(), (QSet<qint64>{612}));

        // Replaces the error answer before the second click; otherwise the retry would fail in the
        // same way.
        rig_.answer(mt::TLPScheduleMeeting::kTypeId, scheduledAnswer(9200, QStringLiteral("t2")));
        QVERIFY(rig_.settleBox());
        QVERIFY(rig_.clickBox(true));
        // The first request is still on record, so the wait is for the second one. Waiting for one
        // would succeed at once, without a retry.
        QVERIFY(!rig_.waitForRequest(mt::TLPScheduleMeeting::kTypeId, 2).isEmpty());
        QVERIFY(rig_.waitFor<crv::gui::MeetingShareDialog>());
        QVERIFY(rig_.model()->scheduledMeeting(9200));
    }

    // Closed while the server thinks: the late answer changes nothing.
    void closedWhilePending()
    {
        // The delay of 1500 ms has to be longer than it takes to see the request and close the
        // dialog, or the answer would find the dialog still open.
        rig_.service.sessions->setRule(
            mt::TLPScheduleMeeting::kTypeId,
            {testserver::Reply::Answer, scheduledAnswer(9300, QStringLiteral("late")), 1500});
        CreateScheduledMeetingDialog* dialog = openParticipants();
        QVERIFY(dialog);
        QPointer<CreateScheduledMeetingDialog> guard(dialog);
        QVERIFY(rig_.clickBox(true));
        QVERIFY(!rig_.waitForRequest(mt::TLPScheduleMeeting::kTypeId).isEmpty());
        QVERIFY(rig_.clearOverlay());
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        // Without this wait the two checks below would pass simply because the answer had not come
        // yet.
        QVERIFY(rig_.waitAnswerTaken(mt::TLPScheduleMeeting::kTypeId));
        QVERIFY(!rig_.model()->scheduledMeeting(9300));
        // No holder at all means that the late answer did not open the share dialog either.
        QVERIFY(!rig_.currentHolder());
    }

    // The call: the exact request, and the dialog closing on success.
    void scheduleCall()
    {
        rig_.answer(sc::TLPScheduleCall::kTypeId, callAnswer());
        crv::base::RVUser* user = rig_.model()->user(611);
        QVERIFY(user);
        CreateScheduledCallDialog* dialog = openCall(user);
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Schedule a call"));
        QCOMPARE(dialog->acceptText(), QStringLiteral("Create"));
        QCOMPARE(dialog->cancelText(), QStringLiteral("Close"));
        // The title of a call has no preset, unlike the topic of a meeting, so the button is off
        // until something is typed.
        QVERIFY(!rig_.currentHolder()->acceptButton()->isActive());
        // Half an hour ahead by the server's clock, which can be a second off the
        // machine's.
        const qint64 ahead =
            dialog->startDateTime().toSecsSinceEpoch() - serverNow().toSecsSinceEpoch();
        QVERIFY2(ahead > 1700 && ahead <= 1800, qPrintable(QString::number(ahead)));
        // The spaces around the word must arrive in the request as typed.
        QTest::keyClicks(dialog->titleInput(), QStringLiteral("  Sync "));
        QVERIFY(rig_.currentHolder()->acceptButton()->isActive());
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("schedulecall")));
        QPointer<CreateScheduledCallDialog> guard(dialog);
        // Read ahead of the click, since success deletes the dialog.
        const qint64 start = dialog->startDateTime().toSecsSinceEpoch();
        QVERIFY(rig_.clickBox(true));
        QCOMPARE(rig_.waitForRequest(sc::TLPScheduleCall::kTypeId),
                 nettest::serializedBytes(sc::TLPScheduleCall(user->inputPeer(), at(start),
                                                              tl::core::TLstring("  Sync "),
                                                              tl::core::TLBool(false))));
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
    }

    // A second "Create" while one is on its way sends nothing.
    void callPending()
    {
        // The 800 ms keep the first request open long enough for the second click to land while it
        // is pending.
        rig_.service.sessions->setRule(sc::TLPScheduleCall::kTypeId,
                                       {testserver::Reply::Answer, callAnswer(), 800});
        LogRecorder log;
        CreateScheduledCallDialog* dialog = openCall(rig_.model()->user(612));
        QVERIFY(dialog);
        QTest::keyClicks(dialog->titleInput(), QStringLiteral("Twice"));
        QPointer<CreateScheduledCallDialog> guard(dialog);
        QVERIFY(rig_.clickBox(true));
        QVERIFY(!rig_.waitForRequest(sc::TLPScheduleCall::kTypeId).isEmpty());
        QVERIFY(dialog->isPending());
        // This dialog, unlike the meeting one, still takes the click while it waits. What stops a
        // second request is its own pending check, which logs the line counted next.
        QVERIFY(rig_.clickBox(true));
        QCOMPARE(log.count(QStringLiteral("TLPScheduleCall already pending")), 1);
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        // Counted after the dialog has closed, so a second request sent at any time during the
        // wait would be included.
        QCOMPARE(rig_.count(sc::TLPScheduleCall::kTypeId), 1);
    }

    // An error keeps the dialog; "Create" sends a new request.
    void callError()
    {
        rig_.answer(sc::TLPScheduleCall::kTypeId, notFound(), true);
        LogRecorder log;
        CreateScheduledCallDialog* dialog = openCall(rig_.model()->user(613));
        QVERIFY(dialog);
        QTest::keyClicks(dialog->titleInput(), QStringLiteral("Err"));
        QVERIFY(rig_.clickBox(true));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), QStringLiteral("Failed to schedule a call."),
                                  kWait);
        QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("ERROR TLPScheduleCall Error::")), 1,
                                  kWait);
        QVERIFY(rig_.dismissBox());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.current<CreateScheduledCallDialog>(), dialog, kWait);
        // The pending state must be cleared by the error, otherwise the retry would be turned away
        // like the second click in callPending.
        QVERIFY(!dialog->isPending());
        rig_.answer(sc::TLPScheduleCall::kTypeId, callAnswer());
        QPointer<CreateScheduledCallDialog> guard(dialog);
        QVERIFY(rig_.settleBox());
        QVERIFY(rig_.clickBox(true));
        QVERIFY(!rig_.waitForRequest(sc::TLPScheduleCall::kTypeId, 2).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
    }

    // Past or too close starts: the message, the error state, no request.
    void callStartChecks_data()
    {
        // Same columns as in startChecks_data, but an empty `box` means something else here: the
        // dialog stays open without a message, instead of going on.
        QTest::addColumn<int>("dayOffset");
        QTest::addColumn<int>("secondsOffset");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("dateError");
        QTest::addColumn<bool>("timeError");

        QTest::addColumn<int>("machineAhead");

        QTest::newRow("yesterday")
            << -1 << 0 << "Please select correct date." << true << false << 0;
        QTest::newRow("earlier today")
            << 0 << -3600 << "Please select correct time." << false << true << 0;
        // A start two seconds ahead is refused silently: no message, no mark on either input and
        // no request.
        QTest::newRow("within 5 s") << 0 << 2 << "" << false << false << 0;
        QTest::newRow("earlier today, machine a day behind")
            << 0 << -3600 << "Please select correct time." << false << true << -86400;
        QTest::newRow("yesterday, machine two days behind")
            << -1 << 0 << "Please select correct date." << true << false << -2 * 86400;
    }
    void callStartChecks()
    {
        QFETCH(int, dayOffset);
        QFETCH(int, secondsOffset);
        QFETCH(QString, box);
        QFETCH(bool, dateError);
        QFETCH(bool, timeError);
        QFETCH(int, machineAhead);
        // Set before the dialog is opened, so that its preset start and its check both use the
        // shifted server time.
        const auto clock = machineClockAhead(machineAhead);
        CreateScheduledCallDialog* dialog = openCall(rig_.model()->user(611));
        QVERIFY(dialog);
        QTest::keyClicks(dialog->titleInput(), QStringLiteral("Check"));
        // Taken after the title has been typed, so that little of the two seconds in the "within 5
        // s" row is used up before the click.
        const QDateTime start = startFrom(serverNow(), dayOffset, secondsOffset);
        dialog->dateInput()->setDate(start.date());
        dialog->timeInput()->setTime(start.time());
        // The inputs must keep the seconds. If 12:00:59 were cut to 12:00:00, a start two seconds
        // ahead would become one 57 seconds in the past, and the row would get the message for a
        // wrong time.
        QCOMPARE(dialog->startDateTime().time().second(), start.time().second());
        QVERIFY(rig_.clickBox(true));
        if (box.isEmpty()) {
            // The dialog still being the current one shows both that it did not close and that no
            // message box lies over it.
            QVERIFY(rig_.settleBox());
            QCOMPARE(rig_.current<CreateScheduledCallDialog>(), dialog);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), box, kWait);
        }
        // Read with the message still open in the error rows; cleanup() closes both the box and
        // the dialog.
        QCOMPARE(dialog->dateInput()->hasError(), dateError);
        QCOMPARE(dialog->timeInput()->hasError(), timeError);
        QCOMPARE(rig_.count(sc::TLPScheduleCall::kTypeId), 0);
    }

    // Further invitees of a meeting: the title by the selection, one request
    // with the picked users on "Save".
    void inviteMore()
    {
        using namespace tl::core;
        // Put into the model directly, with the signed-in user as its scheduler, so the test does
        // not depend on a meeting made by another one.
        crv::base::meetings::ScheduledMeeting* meeting = rig_.model()->addScheduledMeeting(
            mt::TL_scheduledMeeting(TLlong(9400), TLint(qint32(rig_.model()->selfUserId())),
                                    TLstring("Invite"), at(1800000000), TLstring("tok-i"), TLint(0),
                                    TLBool(true), TLBool(false)),
            false);
        QVERIFY(meeting);
        rig_.facade()->showDialog(new crv::gui::MeetingInviteDialog(meeting), true, false);
        auto* dialog = rig_.waitFor<crv::gui::MeetingInviteDialog>();
        QVERIFY(dialog);
        QPointer<crv::gui::MeetingInviteDialog> guard(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Add invitees"));
        QCOMPARE(dialog->acceptText(), QStringLiteral("Save"));
        QCOMPARE(dialog->cancelText(), QStringLiteral("Close"));
        QVERIFY(!rig_.currentHolder()->acceptButton()->isActive());
        // With nobody picked, Return must neither send a request nor close the dialog.
        QTest::keyClick(rig_.currentHolder(), Qt::Key_Return);
        QCOMPARE(rig_.current<crv::gui::MeetingInviteDialog>(), dialog);
        for (qint64 id : {611, 613})
            QVERIFY(accounttest::clickRow(dialog->usersList(), id));
        QCOMPARE(dialog->title(), QStringLiteral("Add invitees (2)"));
        QVERIFY(rig_.currentHolder()->acceptButton()->isActive());
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("meetinginvite")));
        // A second click on a row takes it out of the selection again. With both gone the count
        // leaves the title and the button goes off, which shows that they follow the selection in
        // both directions.
        QVERIFY(accounttest::clickRow(dialog->usersList(), 613));
        QVERIFY(accounttest::clickRow(dialog->usersList(), 611));
        QCOMPARE(dialog->title(), QStringLiteral("Add invitees"));
        QVERIFY(!rig_.currentHolder()->acceptButton()->isActive());
        QVERIFY(accounttest::clickRow(dialog->usersList(), 612));
        QVERIFY(accounttest::clickRow(dialog->usersList(), 613));
        QVERIFY(rig_.clickBox(true));
        auto request = accounttest::waitDecoded<mt::TLPAddParticipantToScheduledMeeting>(rig_);
        QVERIFY(request);
        QCOMPARE(request->meetingId.value, quint64(9400));
        // Compared as a set, so the order of the users in this request is left open, unlike in
        // schedule(). 611 was picked and dropped again and must be missing.
        QCOMPARE(accounttest::inputUserIds(request->users), (QSet<qint64>{612, 613}));
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
    }

private:
    // The same answer serves every call test. It names user 611 even where the call is to 612 or
    // 613, so closing on success must not depend on the peer in the answer.
    static QByteArray callAnswer()
    {
        return nettest::serializedBytes(sc::TL_scheduleCallResponse(
            tl::core::TLlong(77), QSharedPointer<tl::TL_peerUser>::create(tl::core::TLint(611))));
    }
    // Gives null when the dialog does not show up in time. The QVERIFY macros return without a
    // value and cannot be used in a helper like this, so the caller has to check the pointer.
    CreateScheduledMeetingDialog* openMeeting()
    {
        rig_.facade()->showCreateScheduledMeetingDialog();
        return rig_.waitFor<CreateScheduledMeetingDialog>();
    }
    // Through the first two pages with the defaults.
    CreateScheduledMeetingDialog* openParticipants()
    {
        CreateScheduledMeetingDialog* dialog = openMeeting();
        if (!dialog)
            return nullptr;
        // The page numbers reached after each accept: 1 for the preferences and 2 for the
        // participants. The steps are joined by ||, so the first one that fails gives null and the
        // caller's check ends the test before a wrong page is used.
        for (int page : {1, 2}) {
            if (!rig_.clickBox(true) ||
                !QTest::qWaitFor([&] { return dialog->page() == page; }, kWait) ||
                !rig_.settleBox())
                return nullptr;
        }
        return dialog;
    }
    // Builds the dialog itself and hands it to the facade, while openMeeting() lets the facade
    // make it. The result is null if the dialog does not appear.
    CreateScheduledCallDialog* openCall(crv::base::RVPeerData* peer)
    {
        rig_.facade()->showDialog(new CreateScheduledCallDialog(peer), true, false);
        return rig_.waitFor<CreateScheduledCallDialog>();
    }

    // One rig for the whole run: started in initTestCase, stopped in cleanupTestCase, and holding
    // the server, the window and the model that the tests share.
    accounttest::AccountRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestScheduleDialogs>(argc, argv);
}

#include "moc_dialogrig.cpp"
#include "tst_scheduledialogs.moc"
