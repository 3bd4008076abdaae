// The invitees dialog of a scheduled meeting and its QR code dialog on the
// real main window, with organisation 7 signed in at the loopback test
// server.

#include "tests/gui/callmeetingdialogs/dialogrig.h"

#include "app/core/textutils.h"
#include "base/updates/transientupdateshandler.h"
#include "gui/callmeetingdialogs/meetinginvitedialog.h"
#include "gui/callmeetingdialogs/meetingparticipantsdialog.h"
#include "gui/callmeetingdialogs/scanscheduledmeetingqrdialog.h"
#include "gui/lists/meetingparticipants.h"
#include "gui/theme/scaling.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"
#include "gui/widgets/listview.h"
#include "tests/gui/callmeetingdialogs/meetingrecords.h"
#include "tl/schema/updates/transientupdates.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

using crv::gui::MeetingParticipantsDelegate;
using crv::gui::MeetingParticipantsDialog;
using crv::gui::ScanScheduledMeetingQrDialog;
using dialogtest::DialogRig;
using dialogtest::kWait;
namespace mt = tl::calls::scheduled::meeting;

namespace {

// Checks two dialogs through one shared rig: a test adds a meeting record to the rig's model,
// shows a dialog through the facade, waits for it and compares what it holds. The invitee tests
// set the server's answer before showing, because showing sends the request. The QR tests read the
// picture back with the external zbarimg program instead of trusting the link property alone. The
// rig starts once for the whole run, so meeting ids differ between tests, and the per-test hooks
// drop recorded requests, the answer rule and open overlays.
struct Answer {
    qint32 userId;
    // The expected texts pair 1 with Pending, 2 with Accepted and 3 with Declined.
    qint32 status;
    // False leaves the user record out of the answer, so the participant arrives with an id that
    // the answer does not describe.
    bool known;
};

// Each answer becomes a participant, but only known ones add a user record: the five-invitee row
// yields five participants and four users.
QByteArray participantsAnswer(const QList<Answer>& answers)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<mt::TLScheduledMeetingParticipant>> list;
    auto mentioned = QSharedPointer<tl::TL_mentionedUserEntities>::create();
    for (const Answer& answer : answers) {
        list.append(meetingrecords::invitee(answer.userId, answer.status));
        if (answer.known)
            mentioned->users.append(
                msgrig::userRecord(answer.userId, dialogtest::kOrganization,
                                   QStringLiteral("User%1").arg(answer.userId)));
    }
    return nettest::serializedBytes(mt::TL_scheduledMeetingParticipants(list, mentioned));
}

// The text zbarimg reads from the picture, set on a white margin.
QString decoded(const QPixmap& code)
{
    QTemporaryDir dir;
    // Failures come back as text in angle brackets, so the caller's comparison with the link fails
    // and prints the cause.
    if (!dir.isValid())
        return QStringLiteral("<no folder>");
    // The 80 extra pixels are 40 on each side, so a 240 pixel code sits on a 320 pixel sheet. QR
    // readers need this quiet zone to find the code.
    QImage sheet(code.width() + 80, code.height() + 80, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is saved.
        QPainter painter(&sheet);
        painter.drawPixmap(40, 40, code);
    }
    const QString path = dir.filePath(QStringLiteral("code.png"));
    if (!sheet.save(path))
        return QStringLiteral("<not saved>");
    QProcess zbar;
    // With --raw the output is the bare content, without the symbology name in front, so it can be
    // compared with the link directly.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    // This is also false when the program could not be started, for instance because it is not
    // installed.
    if (!zbar.waitForFinished(kWait))
        return QStringLiteral("<zbarimg did not finish>");
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// Sizes go through the current style scale, so the layout expectations hold at other scales too.
int px(int base)
{
    return crv::gui::scaled(base, crv::gui::style.scale);
}

}  // namespace

// Lets the test data table store the list in a column and QFETCH read it back.
Q_DECLARE_METATYPE(QList<Answer>)

class TestMeetingParticipantsQr : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        // A failure here keeps Qt Test from running any test function, and the reason is printed
        // with it.
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
    }
    void cleanupTestCase() { rig_.stop(); }
    void init() { rig_.service.sessions->clearRecords(); }
    void cleanup()
    {
        // Reset before the check below, since a failing QVERIFY returns at once and would leave
        // the rule in place for the next test.
        rig_.service.sessions->setRule(mt::TLPGetScheduledMeetingParticipants::kTypeId, {});
        QVERIFY(rig_.clearOverlay());
    }

    // Showing asks for the invitees, listed by answer; the list area holds
    // at least two rows.
    void invitees_data()
    {
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<QStringList>("statuses");

        QTest::newRow("one invitee") << QList<Answer>{{61, 1, true}} << QStringList{"Pending"};
        // The statuses are in display order, not answer order: 2, 3, 1, 2, 1 is sent, and accepted
        // rows come first, then declined, then pending. User 64 has no user record but still
        // counts as a row.
        QTest::newRow("five, one unknown")
            << QList<Answer>{{61, 2, true},
                             {62, 3, true},
                             {63, 1, true},
                             {64, 2, false},
                             {65, 1, true}}
            << QStringList{"Accepted", "Accepted", "Declined", "Pending", "Pending"};
    }
    void invitees()
    {
        QFETCH(QList<Answer>, answers);
        QFETCH(QStringList, statuses);
        // Gives 9101 and 9105. A new data row with one or five invitees would reuse an id.
        const qint64 id = 9100 + answers.size();
        crv::base::meetings::ScheduledMeeting* meeting = meetingrecords::add(
            rig_.model(), {id, QStringLiteral("Weekly sync"), QStringLiteral("tok-p")});
        QVERIFY(meeting);
        rig_.answer(mt::TLPGetScheduledMeetingParticipants::kTypeId, participantsAnswer(answers));

        rig_.facade()->showDialog(new MeetingParticipantsDialog(meeting), true, false);
        auto* dialog = rig_.waitFor<MeetingParticipantsDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Weekly sync"));
        QCOMPARE(rig_.waitForRequest(mt::TLPGetScheduledMeetingParticipants::kTypeId),
                 nettest::serializedBytes(
                     mt::TLPGetScheduledMeetingParticipants(tl::core::TLlong(quint64(id)))));
        // The rows come with the server's answer, after the dialog is already up, so the statuses
        // may be read only once the count is right.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->participants()->rowCount(), int(answers.size()), kWait);
        QStringList shown;
        for (int row = 0; row < dialog->participants()->rowCount(); ++row)
            shown.append(MeetingParticipantsDelegate::statusText(
                dialog->participants()
                    ->index(row, 0)
                    .data(crv::ModelMeetingParticipants::InvitationStatusRole)
                    .toInt()));
        QCOMPARE(shown, statuses);
        // One invitee still reserves two rows of 55 base pixels; five invitees take five.
        const int rows = qMax(2, int(answers.size()));
        QCOMPARE(dialog->contentHeight(), 2 * px(16) + dialog->dateLabel()->height() +
                                              dialog->addButton()->height() + px(55) * rows);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->height(), dialog->contentHeight(), kWait);
        QCOMPARE(dialog->dateLabel()->text(),
                 crv::formatDateTime(QDateTime::fromSecsSinceEpoch(meeting->startAt()),
                                     QStringLiteral("dddd, MMMM d, hh:mm")));
        // The list starts below the add button, the captions beside it.
        QCOMPARE(dialog->list()->y(), dialog->addButton()->geometry().bottom() + px(16));
        // QRect::right() is the last column inside the button, so the caption may start at the
        // very next pixel at the earliest.
        QVERIFY(dialog->inviteesCaption()->x() > dialog->addButton()->geometry().right());
        if (answers.size() == 5)
            QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("meeting-invitees")));
    }

    // A pushed answer changes the row's status text and colour while the
    // dialog is open; the add button invites more people.
    void pushedAnswerRepaints()
    {
        // The pushed update below must carry this same id to reach the open meeting.
        constexpr qint64 kId = 9200;
        crv::base::meetings::ScheduledMeeting* meeting = meetingrecords::add(
            rig_.model(), {kId, QStringLiteral("Review"), QStringLiteral("tok-r")});
        QVERIFY(meeting);
        rig_.answer(mt::TLPGetScheduledMeetingParticipants::kTypeId,
                    participantsAnswer({{61, 1, true}}));
        rig_.facade()->showDialog(new MeetingParticipantsDialog(meeting), true, false);
        auto* dialog = rig_.waitFor<MeetingParticipantsDialog>();
        QVERIFY(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->participants()->rowCount(), 1, kWait);
        // Taken in viewport coordinates, which is what the grab of the viewport expects.
        const QRect row = dialog->list()->visualRect(dialog->participants()->index(0, 0));
        // The accepted green where the status is written; the row may repaint
        // for other reasons first, its photo for one.
        const auto green = [&] {
            // Each call renders the row anew. The loops use the image's own size, which can exceed
            // the row's on a high-density screen, and skip the left half. The match is exact, so
            // blended edge pixels do not count, and one fully coloured pixel is enough.
            const QImage after = dialog->list()->viewport()->grab(row).toImage();
            for (int x = after.width() / 2; x < after.width(); ++x)
                for (int y = 0; y < after.height(); ++y)
                    if (after.pixelColor(x, y) == QColor(0, 183, 0))
                        return true;
            return false;
        };
        // Without this starting point, green already present would let the later check pass with
        // no change at all.
        QVERIFY(!green());

        crv::base::TransientUpdatesHandler* handler = rig_.context()->transientUpdatesHandler();
        // Read just before the push, so the update carries the number that directly follows the
        // handler's current one.
        const qint32 useq = handler->localSeq() + 1;
        rig_.updates->pushTransient(
            dialogtest::kOrganization, useq,
            QSharedPointer<tl::updates::TL_transientUpdateScheduledMeetingParticipantChanged>::
                create(tl::core::TLint(dialogtest::kOrganization), tl::core::TLlong(quint64(kId)),
                       meetingrecords::invitee(61, 2)));
        // Waiting for the model first separates an update that did not arrive from a row that was
        // not repainted.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->participants()
                                      ->index(0, 0)
                                      .data(crv::ModelMeetingParticipants::InvitationStatusRole)
                                      .toInt(),
                                  2, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(green(), kWait);

        // The add button opens the invitation of more people on top.
        QTest::mouseClick(dialog->addButton(), Qt::LeftButton, {},
                          dialog->addButton()->rect().center());
        QVERIFY(rig_.waitFor<crv::gui::MeetingInviteDialog>());
    }

    // The code reads back as the join link, as wide as the dialog.
    void qrCode()
    {
        crv::base::meetings::ScheduledMeeting* meeting = meetingrecords::add(
            rig_.model(), {9300, QStringLiteral("Demo"), QStringLiteral("qr-token-1")});
        QVERIFY(meeting);
        rig_.facade()->showDialog(new ScanScheduledMeetingQrDialog(meeting), true, false);
        auto* dialog = rig_.waitFor<ScanScheduledMeetingQrDialog>();
        QVERIFY(dialog);
        const QString link = QStringLiteral("https://links.example.test/7/joinmeeting/qr-token-1");
        QCOMPARE(dialog->link(), link);
        QCOMPARE(dialog->title(), QString());
        // The code has two fixed sizes instead of a scaled one: a scale of 1.5 still gives 240, a
        // scale of 2 gives 480.
        const int side = crv::gui::style.scale > 1.5f ? 480 : 240;
        QCOMPARE(dialog->width(), side);
        QCOMPARE(dialog->height(), side);
        QCOMPARE(dialog->qrImage().size(), QSize(side, side));
        QCOMPARE(decoded(dialog->qrImage()), link);
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("meeting-qr")));
    }

    // A closed meeting or an emptied link closes the dialog; a new link
    // redraws the code.
    void qrFollowsTheMeeting_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("closes");

        QTest::newRow("new link") << "token" << false;
        QTest::newRow("link emptied") << "empty" << true;
        QTest::newRow("meeting closed") << "closed" << true;
    }
    void qrFollowsTheMeeting()
    {
        QFETCH(QString, change);
        QFETCH(bool, closes);
        // Static, because the function runs once per data row: the ids become 9401, 9402 and 9403.
        static qint64 next = 9400;
        crv::base::meetings::ScheduledMeeting* meeting = meetingrecords::add(
            rig_.model(), {++next, QStringLiteral("Demo"), QStringLiteral("first")});
        QVERIFY(meeting);
        rig_.facade()->showDialog(new ScanScheduledMeetingQrDialog(meeting), true, false);
        // The guarded pointer turns null when the dialog is destroyed, which is how closing is
        // detected below.
        QPointer<ScanScheduledMeetingQrDialog> dialog =
            rig_.waitFor<ScanScheduledMeetingQrDialog>();
        QVERIFY(dialog);
        // Copied before the change, as the reference that the redrawn code must differ from.
        const QImage first = dialog->qrImage().toImage();
        // A change name other than these two falls through to closing the meeting, so a new data
        // row needs its own branch.
        if (change == QLatin1String("token"))
            meeting->setInvitationToken(QStringLiteral("second"));
        else if (change == QLatin1String("empty"))
            meeting->setInvitationToken(QString());
        else
            meeting->setClosed(true);
        if (closes) {
            // Hiding the dialog would not satisfy this; the object has to be deleted.
            QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWait);
            // The checks below dereference the dialog, which is null by now.
            return;
        }
        const QString link = QStringLiteral("https://links.example.test/7/joinmeeting/second");
        QTRY_COMPARE_WITH_TIMEOUT(dialog->link(), link, kWait);
        // Checked without a further wait, so the picture has to be renewed by the time the new
        // link can be read.
        QVERIFY(dialog->qrImage().toImage() != first);
        QCOMPARE(decoded(dialog->qrImage()), link);
    }

private:
    DialogRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestMeetingParticipantsQr>(argc, argv);
}

#include "moc_dialogrig.cpp"
#include "tst_meetingparticipantsqr.moc"
