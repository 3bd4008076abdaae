// The details of a scheduled meeting on the real overlay of the signed-in
// main window: the controls of an own and of someone else's meeting, the
// link copy, the calendar export and the revoke exchange at the loopback
// server.

#include "tests/gui/callmeetingdialogs/dialogrig.h"
#include "tests/gui/support/hostiletexts.h"

#include "base/model/scheduledmeeting.h"
#include "gui/callmeetingdialogs/meetinginfodialog.h"
#include "gui/widgets/label.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/textbutton.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/errorsnotfound.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

using crv::gui::MeetingInfoDialog;
using dialogtest::DialogRig;
using dialogtest::kWait;
using testsupport::LogRecorder;
namespace mt = tl::calls::scheduled::meeting;

namespace {

// Seconds since 1970. Used for the record and for the expected date label alike.
constexpr qint64 kStart = 1800000000;

// The click goes to the widget's centre, so the widget needs its final size by then.
void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Puts the expected link together without the dialog's help, so a wrong host, organisation or path
// in the label shows up.
QString linkOf(const QString& token)
{
    return QStringLiteral("https://%1/7/joinmeeting/%2").arg(dialogtest::kLinkHost, token);
}

}  // namespace

// One signed-in window serves all tests. Requests are forgotten before each row, and the revoke
// answer and the overlay are cleared after it, so the rows do not depend on each other.
class TestMeetingInfoDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
    }
    void cleanupTestCase() { rig_.stop(); }
    // waitForRequest in revoke must find this row's request and not one recorded earlier.
    void init() { rig_.service.sessions->clearRecords(); }
    void cleanup()
    {
        // Takes back the answer that revoke sets up. This also runs after a failed row, so the
        // next one does not inherit it.
        rig_.service.sessions->setRule(mt::TLPUpdateScheduledMeetingInvitationToken::kTypeId, {});
        // A dialog left open would be found by the next waitFor in place of the new one.
        QVERIFY(rig_.clearOverlay());
    }

    // Which controls show, by whose meeting it is.
    void controls_data()
    {
        QTest::addColumn<bool>("own");
        QTest::newRow("own") << true;
        QTest::newRow("someone else's") << false;
    }
    void controls()
    {
        QFETCH(bool, own);
        MeetingInfoDialog* dialog = open(own, QStringLiteral("Budget"), QStringLiteral("tk-a"));
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Meeting details"));
        // The empty text means there is no accept button; the dialog can only be closed.
        QCOMPARE(dialog->acceptText(), QString());
        QCOMPARE(dialog->cancelText(), QStringLiteral("Close"));
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Budget"));
        // Day and month names follow the system's language, so the expected text goes through the
        // same locale and is not spelled out.
        QCOMPARE(dialog->dateLabel()->text(),
                 QLocale::system().toString(QDateTime::fromSecsSinceEpoch(kStart),
                                            QStringLiteral("dddd, MMMM d, hh:mm")));
        QVERIFY(dialog->titleLabel()->isVisible());
        QVERIFY(dialog->dateLabel()->isVisible());
        // Exporting is open to everybody, while the link and what acts on it belong to the
        // meeting's owner.
        QVERIFY(dialog->exportButton()->isVisible());
        QVERIFY(!dialog->outlookButton()->isVisible());
        QVERIFY(!dialog->calendarButton()->isVisible());
        // The casts give the list a single element type; without them the loop over differing
        // widget classes does not compile.
        for (QWidget* widget : {static_cast<QWidget*>(dialog->linkLabel()),
                                static_cast<QWidget*>(dialog->noteLabel()),
                                static_cast<QWidget*>(dialog->copyButton()),
                                static_cast<QWidget*>(dialog->mailButton()),
                                static_cast<QWidget*>(dialog->revokeButton())})
            QCOMPARE(widget->isVisible(), own);
        if (own)
            QCOMPARE(dialog->linkLabel()->text(), linkOf(QStringLiteral("tk-a")));
        QVERIFY(DialogRig::save(rig_.currentHolder(), own ? QStringLiteral("meetinginfo-own")
                                                          : QStringLiteral("meetinginfo-other")));
        // Without a chat Enter keeps the dialog.
        QTest::keyClick(rig_.currentHolder(), Qt::Key_Return);
        QVERIFY(rig_.settleBox());
        // The same pointer: the dialog was neither closed nor replaced by a second one.
        QCOMPARE(rig_.current<MeetingInfoDialog>(), dialog);
    }

    // The organiser's title and the invitation token show as written.
    void outsideTextShownAsWritten_data() { guitest::addHostileTextRows(); }
    void outsideTextShownAsWritten()
    {
        // "text" goes into the meeting, "shown" is what the label has to display for it.
        QFETCH(QString, text);
        QFETCH(QString, shown);
        MeetingInfoDialog* dialog = open(true, text, QStringLiteral("tk-") + text);
        QVERIFY(dialog);
        // shownAsWritten returns a description of what differs, or an empty string when all is
        // well, so the text doubles as the failure message.
        QString fault = guitest::shownAsWritten(dialog->titleLabel(), shown);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QString link = linkOf(QStringLiteral("tk-") + text);
        // Inside the link the control characters left show as spaces.
        link.remove(QChar(0x10));
        // 0x10 is removed before this loop, which would otherwise turn it into a space. A tab in
        // the token becomes one space, while a 0x10 leaves nothing behind.
        for (QChar& ch : link) {
            if (ch.unicode() < 0x20)
                ch = QLatin1Char(' ');
        }
        fault = guitest::shownAsWritten(dialog->linkLabel(), link);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void copyLink()
    {
        MeetingInfoDialog* dialog = open(true, QStringLiteral("Copy"), QStringLiteral("tk-c"));
        QVERIFY(dialog);
        // Emptied first, so that a link copied earlier cannot satisfy the comparison.
        QGuiApplication::clipboard()->clear();
        click(dialog->copyButton());
        QTRY_COMPARE_WITH_TIMEOUT(DialogRig::clipboardText(), linkOf(QStringLiteral("tk-c")),
                                  kWait);
        QTRY_COMPARE_WITH_TIMEOUT(
            rig_.currentText(), QStringLiteral("Meeting invite link has been copied to clipboard"),
            kWait);
    }

    // The chosen file holds the calendar wrapper around the event text.
    void exportMeeting()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Someone else's meeting is used, as the export does not depend on ownership.
        MeetingInfoDialog* dialog = open(false, QStringLiteral("Plan"), QStringLiteral("tk-e"));
        QVERIFY(dialog);
        QString proposed;
        // Has to be in place before the click that opens the save dialog. It answers with
        // "picked.ics" and keeps the name the dialog proposed.
        dialogtest::answerSaveDialog(this, folder.path(), QStringLiteral("picked.ics"), &proposed);
        click(dialog->exportButton());
        const QString path = folder.filePath(QStringLiteral("picked.ics"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), kWait);
        // The proposed name comes from the title, "Plan" giving "Meeting-Plan". The picked name
        // differs on purpose, which shows that the choice decides where the file goes.
        QCOMPARE(QFileInfo(proposed).fileName(), QStringLiteral("Meeting-Plan"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The stamp holds the time at which the text was made, and the text is made twice: once
        // for the file and once below. Both stamps are cut down to "DTSTAMP:" before comparing.
        const QRegularExpression stamp(QStringLiteral("DTSTAMP:\\d{8}T\\d{6}Z"));
        const QString written =
            QString::fromUtf8(file.readAll()).replace(stamp, QStringLiteral("DTSTAMP:"));
        QString expected = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n") +
                           meeting_->toVEvent() + QStringLiteral("\r\nEND:VCALENDAR\r\n");
        QCOMPARE(written, expected.replace(stamp, QStringLiteral("DTSTAMP:")));
    }

    // Revoke: the question, the request, the new link; an error keeps the
    // old one.
    void revoke_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("new link") << false;
        QTest::newRow("error") << true;
    }
    void revoke()
    {
        QFETCH(bool, fails);
        using Request = mt::TLPUpdateScheduledMeetingInvitationToken;
        // Set before the dialog opens, so the server has its answer ready when the request
        // arrives.
        rig_.answer(Request::kTypeId,
                    fails ? nettest::serializedBytes(tl::TL_errorNotFound())
                          : nettest::serializedBytes(
                                mt::TL_invitationTokenResponse(tl::core::TLstring("tk-new"))),
                    fails);
        // Starts before the click, because the error line is written while the request is handled.
        LogRecorder log;
        MeetingInfoDialog* dialog = open(true, QStringLiteral("Rev"), QStringLiteral("tk-old"));
        QVERIFY(dialog);
        click(dialog->revokeButton());
        // The button itself only asks. The request goes out after the question is accepted.
        QTRY_COMPARE_WITH_TIMEOUT(
            rig_.currentText(),
            QStringLiteral("Current link will be deactivated, and a new one will be generated"),
            kWait);
        QCOMPARE(rig_.currentBox()->acceptText(), QStringLiteral("Revoke"));
        QVERIFY(rig_.clickBox(true));
        // A comparison of the whole serialized request: the meeting's id is all it carries.
        QCOMPARE(rig_.waitForRequest(Request::kTypeId),
                 nettest::serializedBytes(Request(tl::core::TLlong(meeting_->id()))));
        if (fails) {
            QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), QStringLiteral("Error happened"), kWait);
            QCOMPARE(
                log.count(QStringLiteral("ERROR TLPUpdateScheduledMeetingInvitationToken Error::")),
                1);
            // After an error both the model and the label keep the old token, so the link on show
            // is still the one that works.
            QCOMPARE(meeting_->invitationToken(), QStringLiteral("tk-old"));
            QCOMPARE(dialog->linkLabel()->text(), linkOf(QStringLiteral("tk-old")));
        } else {
            // The model is checked before the label, which shows the link made from the model's
            // token.
            QTRY_COMPARE_WITH_TIMEOUT(meeting_->invitationToken(), QStringLiteral("tk-new"), kWait);
            QTRY_COMPARE_WITH_TIMEOUT(dialog->linkLabel()->text(), linkOf(QStringLiteral("tk-new")),
                                      kWait);
        }
        // Whatever the answer, the dialog has to be usable again.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isEnabled(), kWait);
    }

    // A context reset (as after missed updates) frees the meeting: the
    // dialog goes, and neither a repaint nor its buttons reach the meeting.
    void contextResetCloses()
    {
        // A guarded pointer, since the dialog may be deleted at any moment after the reset; a
        // plain one would dangle.
        QPointer<MeetingInfoDialog> dialog(
            open(true, QStringLiteral("Gone"), QStringLiteral("tk-gone")));
        QVERIFY(dialog);
        rig_.context()->reset();
        // The reset has freed the meeting, so the pointer must not be used again.
        meeting_ = nullptr;
        rig_.context()->initialize();
        rig_.context()->start();
        // The dialog may be gone already or still be waiting for its deletion, and both are fine.
        // If it is still there, painting and clicking must get by without the meeting.
        if (dialog) {
            dialog->repaint();
            click(dialog->mailButton());
        }
        if (crv::gui::DialogHolder* holder = rig_.currentHolder())
            QTest::keyClick(holder, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWait);
    }

private:
    // A meeting of the model, then its details through the facade.
    MeetingInfoDialog* open(bool own, const QString& title, const QString& token)
    {
        using namespace tl::core;
        // Static, so every call gets an id not used before, starting at 8101. A repeated id would
        // refer to a meeting the model already has.
        static qint64 id = 8100;
        ++id;
        // The creator and the own flag are set together: the signed-in user with true, or user 5
        // with false.
        meeting_ = rig_.model()->addScheduledMeeting(
            mt::TL_scheduledMeeting(
                TLlong(quint64(id)), TLint(own ? qint32(rig_.model()->selfUserId()) : 5),
                TLstring(title), QSharedPointer<tl::TL_realDateTime>::create(TLlong(kStart)),
                TLstring(token), TLint(0), TLBool(own), TLBool(false)),
            false);
        // QVERIFY cannot be used in a function that returns a value, so the failure goes back as
        // null and the caller's check reports it.
        if (!meeting_)
            return nullptr;
        rig_.facade()->showMeetingInfo(meeting_);
        return rig_.waitFor<MeetingInfoDialog>();
    }

    DialogRig rig_;
    // Belongs to the model. Set by each open() and cleared once a context reset has freed it.
    crv::base::meetings::ScheduledMeeting* meeting_ = nullptr;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestMeetingInfoDialog>(argc, argv);
}

#include "moc_dialogrig.cpp"
#include "tst_meetinginfodialog.moc"
