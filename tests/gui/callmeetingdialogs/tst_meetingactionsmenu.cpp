// The actions menu of a scheduled meeting and the share dialog of a meeting
// just scheduled, on the real main window with organisation 7 signed in at
// the loopback test server.

#include "tests/gui/callmeetingdialogs/dialogrig.h"

#include "base/model/rvchat.h"
#include "gui/callmeetingdialogs/meetingactionsmenu.h"
#include "gui/callmeetingdialogs/meetingparticipantsdialog.h"
#include "gui/callmeetingdialogs/meetingsharedialog.h"
#include "gui/callmeetingdialogs/scanscheduledmeetingqrdialog.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/flatbutton.h"
#include "tests/gui/callmeetingdialogs/meetingrecords.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>

using crv::gui::ContextMenu;
using crv::gui::MeetingActionsMenu;
using crv::gui::MeetingShareDialog;
using dialogtest::answerSaveDialog;
using dialogtest::DialogRig;
using dialogtest::kWait;
using meetingrecords::Meeting;
namespace mt = tl::calls::scheduled::meeting;

namespace {

// Expected links are this base plus the meeting's invitation token: a meeting added with "copy-tk"
// has to give a link that ends in "joinmeeting/copy-tk". The 7 in the path is the signed-in
// organisation, so a link built for another organisation would not match.
const QString kLinkBase = QStringLiteral("https://links.example.test/7/joinmeeting/");

// Clicks the centre in the widget's own coordinates. The widget is dereferenced without a check,
// so callers verify the dialog first.
void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Keeps the order of the menu's actions, so an index into the result is also the index for
// actions() and rowRect(). choose() and handlerAfterTheMenuIsGone() depend on that.
QStringList texts(const ContextMenu* menu)
{
    QStringList out;
    for (const crv::gui::ContextMenuAction* action : menu->actions())
        out.append(action->text());
    return out;
}

}  // namespace

// One rig with one signed-in window serves all tests, so what a test leaves behind is visible to
// the next one unless init() or cleanup() removes it. A test adds a meeting under a fresh id,
// picks a menu entry through choose() or opens the share dialog through the facade, and then
// watches the outcome: the overlay's box, the clipboard, the opened addresses or the requests the
// server recorded.
class TestMeetingActionsMenu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // With native dialogs off, a file dialog is a Qt widget of this process that test code can
        // fill in, which exportMeeting() needs for its save dialog.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        // This is the one chat the tests add to the model. The ids 8802, 8803 and 8804 used
        // further down therefore stand for chats that a meeting names but the model does not hold.
        rig_.model()->addChat(DialogRig::chatRecord(kHeldChat, QStringLiteral("Meeting chat"),
                                                    QSharedPointer<tl::TL_roleCreator>::create()));
    }
    void cleanupTestCase() { rig_.stop(); }
    void init()
    {
        // Request counts and opened addresses are compared exactly, so both lists start empty for
        // each data row.
        rig_.service.sessions->clearRecords();
        rig_.urls.urls.clear();
        // Both schemes are accepted again each time, because the "no mail program" row of
        // mailLink() refuses "mailto" and the refusal would otherwise last into later tests.
        rig_.urls.accept(QStringLiteral("mailto"));
        rig_.urls.accept(QStringLiteral("https"));
        // A link copied by an earlier test must not satisfy a clipboard check before the new copy
        // has happened.
        QGuiApplication::clipboard()->clear();
    }
    void cleanup()
    {
        // Deletes only the widget; the actions object is expected to follow by itself. After a
        // test that has already seen the menu go, menu_ is null and there is nothing to delete.
        if (menu_)
            delete menu_->menu();
        // The wait runs the event loop, which is needed because the actions object outlives its
        // widget until queued work is done.
        QTRY_VERIFY_WITH_TIMEOUT(menu_.isNull(), kWait);
        // A box left on the overlay would be picked up by the next test's currentText() or
        // currentBox().
        QVERIFY(rig_.clearOverlay());
    }

    // The entries follow the meeting's state, in menu order.
    void entries_data()
    {
        // "own" marks a meeting of the signed-in user, "request" an invitation still to be
        // answered. A chatId of 0 means the meeting has no chat.
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("request");
        QTest::addColumn<qint32>("chatId");
        QTest::addColumn<QStringList>("expected");

        // The five entries expected for an own meeting whatever its chat, in menu order. The rows
        // put the entries that depend on the chat in front of them.
        const QStringList shared{"Copy Invitation Link", "Share Link by Email", "Share by QR Code",
                                 "Export Meeting", "Revoke Link"};
        QTest::newRow("invitation of another organiser")
            << false << true << 0 << QStringList{"Decline invitation"};
        QTest::newRow("another organiser's, answered")
            << false << false << 0 << QStringList{"Cancel meeting"};
        // Without a chat the list is "Cancel meeting", "Show invitees" and the five shared
        // entries, seven in all.
        QTest::newRow("own without chat")
            << true << false << 0 << QStringList{"Cancel meeting", "Show invitees"} + shared;
        // A chat the model holds brings "Open Meeting Chat" and takes away both "Cancel meeting"
        // and "Show invitees", which leaves six entries.
        QTest::newRow("own with a held chat")
            << true << false << kHeldChat << QStringList{"Open Meeting Chat"} + shared;
        // Chat 8802 is not in the model, so it cannot be opened, yet the id alone is enough to
        // drop "Cancel meeting" and "Show invitees". Only the five shared entries remain.
        QTest::newRow("own with an unknown chat") << true << false << 8802 << shared;
        QTest::newRow("invitation with a held chat")
            << false << true << kHeldChat << QStringList{"Open Meeting Chat", "Decline invitation"};
        // Not own, so no shared entries; no request, so nothing to decline; a chat id other than
        // 0, so no cancelling; and chat 8803 is not held, so nothing to open.
        QTest::newRow("nothing to offer") << false << false << 8803 << QStringList();
    }
    void entries()
    {
        QFETCH(bool, own);
        QFETCH(bool, request);
        QFETCH(qint32, chatId);
        QFETCH(QStringList, expected);
        crv::base::meetings::ScheduledMeeting* meeting =
            add({nextId(), QStringLiteral("Weekly"), QStringLiteral("tk"), chatId, own}, request);
        QVERIFY(meeting);
        // Kept in the member rather than a local, so that cleanup() still removes the menu when a
        // failed check leaves the test early.
        menu_ = new MeetingActionsMenu(meeting, this);
        QPointer<ContextMenu> widget = menu_->menu();
        QVERIFY(widget);
        QCOMPARE(texts(widget), expected);
        // isEmpty() has to agree with the list itself, since it is what tells a caller not to show
        // the menu.
        QCOMPARE(menu_->isEmpty(), expected.isEmpty());
        if (expected.isEmpty()) {
            // As the pages do: an empty menu is not shown, and both go.
            menu_->deleteLater();
            // Here the actions object goes first and has to take its widget along, the reverse of
            // the order in cleanup(). Both pointers are watched because either one could be left
            // over.
            QTRY_VERIFY_WITH_TIMEOUT(menu_.isNull() && widget.isNull(), kWait);
            return;
        }
        // One row is enough for the saved view: this one has the longest list, with seven entries.
        if (QTest::currentDataTag() == QLatin1String("own without chat")) {
            menu_->popup(rig_.window()->mapToGlobal(rig_.window()->rect().center()));
            QTRY_VERIFY_WITH_TIMEOUT(widget->isVisible(), kWait);
            QVERIFY(DialogRig::save(widget, QStringLiteral("meeting-actions-menu")));
        }
    }

    // Decline, cancel and revoke ask first; only "Yes" reaches the server.
    void confirmations_data()
    {
        // "method" is the type id of the request that "Yes" must send and the other answer must
        // not. "request" picks the kind of meeting that offers the entry.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("request");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("question");
        QTest::addColumn<quint32>("method");

        // The C++ escapes leave a real backslash before each quote around the A. confirmations()
        // strips these before comparing, so the box is expected to show the title's quotes
        // plainly, as in meeting "Plan "A""?.
        const QString decline =
            QStringLiteral("Are you sure want decline invitation to meeting \"Plan \\\"A\\\"\"?");
        QTest::newRow("decline, no") << "Decline invitation" << true << false << decline
                                     << mt::TLPDeclineScheduledMeetingRequest::kTypeId;
        QTest::newRow("decline, yes") << "Decline invitation" << true << true << decline
                                      << mt::TLPDeclineScheduledMeetingRequest::kTypeId;
        const QString cancel =
            QStringLiteral("Are you sure want to cancel meeting \"Plan \\\"A\\\"\"?");
        QTest::newRow("cancel, no") << "Cancel meeting" << false << false << cancel
                                    << mt::TLPCancelScheduledMeeting::kTypeId;
        QTest::newRow("cancel, yes") << "Cancel meeting" << false << true << cancel
                                     << mt::TLPCancelScheduledMeeting::kTypeId;
        // This question does not name the meeting, so the later replacement of quotes leaves it
        // unchanged.
        const QString revoke =
            QStringLiteral("Current link will be deactivated, and a new one will be generated");
        QTest::newRow("revoke, cancel") << "Revoke Link" << false << false << revoke
                                        << mt::TLPUpdateScheduledMeetingInvitationToken::kTypeId;
        QTest::newRow("revoke, yes") << "Revoke Link" << false << true << revoke
                                     << mt::TLPUpdateScheduledMeetingInvitationToken::kTypeId;
    }
    void confirmations()
    {
        QFETCH(QString, entry);
        QFETCH(bool, request);
        QFETCH(bool, yes);
        QFETCH(QString, question);
        QFETCH(quint32, method);
        const qint64 id = nextId();
        // Own is the opposite of request: the decline rows get another organiser's invitation, the
        // cancel and revoke rows an own meeting. With chat id 0 an own meeting offers both "Cancel
        // meeting" and "Revoke Link".
        crv::base::meetings::ScheduledMeeting* meeting =
            add({id, QStringLiteral("Plan \"A\""), QStringLiteral("tk"), 0, !request}, request);
        QVERIFY(meeting);
        QVERIFY(choose(meeting, entry));
        // choose() returns as soon as the click is sent, so the box has to be waited for.
        // QString::replace() changes its object, hence the copy of the fetched question.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), QString(question).replace("\\\"", "\""),
                                  kWait);
        QVERIFY(rig_.clickBox(yes));
        if (!yes) {
            QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentHolder(), kWait);
            // A later request of the same controller arrives after anything
            // the box might have sent.
            crv::calls::CallsController::of(rig_.context())->loadParticipants(id, {});
            QVERIFY(
                !rig_.waitForRequest(mt::TLPGetScheduledMeetingParticipants::kTypeId).isEmpty());
            // Zero can be checked at once, without a pause for a late request, because the
            // participants request has already arrived behind it.
            QCOMPARE(rig_.count(method), 0);
            return;
        }
        // Cancelling takes a list of ids even for one meeting, while declining and revoking take a
        // single id. The list is built for all rows but used only for the cancel request.
        tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLlong>> ids;
        ids.append(tl::core::TLlong(quint64(id)));
        // The whole serialized request is compared, so a wrong meeting id fails as well as a wrong
        // method. The last branch takes whatever is neither cancel nor decline; a row with a
        // fourth method needs a branch of its own.
        const QByteArray expected =
            method == mt::TLPCancelScheduledMeeting::kTypeId
                ? nettest::serializedBytes(mt::TLPCancelScheduledMeeting(ids))
            : method == mt::TLPDeclineScheduledMeetingRequest::kTypeId
                ? nettest::serializedBytes(
                      mt::TLPDeclineScheduledMeetingRequest(tl::core::TLlong(quint64(id))))
                : nettest::serializedBytes(
                      mt::TLPUpdateScheduledMeetingInvitationToken(tl::core::TLlong(quint64(id))));
        QCOMPARE(rig_.waitForRequest(method), expected);
    }

    // The link of the meeting's own organisation goes to the clipboard.
    void copyLink()
    {
        crv::base::meetings::ScheduledMeeting* meeting =
            add({nextId(), QStringLiteral("Weekly"), QStringLiteral("copy-tk")});
        QVERIFY(choose(meeting, QStringLiteral("Copy Invitation Link")));
        // The message is awaited first, and the clipboard is read only after that, when the link
        // must already be there.
        QTRY_COMPARE_WITH_TIMEOUT(
            rig_.currentText(), QStringLiteral("Meeting invite link has been copied to clipboard"),
            kWait);
        QCOMPARE(DialogRig::clipboardText(), kLinkBase + QStringLiteral("copy-tk"));
    }

    // A queued entry still runs once the menu has faded out and is gone.
    void handlerAfterTheMenuIsGone()
    {
        crv::base::meetings::ScheduledMeeting* meeting =
            add({nextId(), QStringLiteral("Weekly"), QStringLiteral("late-tk")});
        menu_ = new MeetingActionsMenu(meeting, this);
        QPointer<ContextMenu> widget = menu_->menu();
        // indexOf() gives -1 for an entry that is not offered, which must be caught before at() is
        // called with it.
        const int row = int(texts(widget).indexOf(QStringLiteral("Copy Invitation Link")));
        QVERIFY(row >= 0);
        // Emitting the signal directly stands in for a click and skips the fade. The widget is
        // then deleted before the event loop can run, so the entry's work is still waiting at that
        // point.
        emit widget->actions().at(row)->toggled(true);
        delete widget.data();
        // The actions object must survive the loss of its widget here, since it still has the
        // queued entry to carry out.
        QVERIFY(menu_);
        QTRY_COMPARE_WITH_TIMEOUT(DialogRig::clipboardText(), kLinkBase + QStringLiteral("late-tk"),
                                  kWait);
        // Once the entry has run, the object has to go by itself; the test never deletes it.
        QTRY_VERIFY_WITH_TIMEOUT(menu_.isNull(), kWait);
    }

    // The invitation mail, and the box when no mail program takes it.
    void mailLink_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("mail program") << false;
        QTest::newRow("no mail program") << true;
    }
    void mailLink()
    {
        QFETCH(bool, refused);
        // init() has just accepted "mailto" again, so the refusal must come after it, here in the
        // test.
        if (refused)
            rig_.urls.refuse(QStringLiteral("mailto"));
        crv::base::meetings::ScheduledMeeting* meeting =
            add({nextId(), QStringLiteral("Weekly"), QStringLiteral("mail-tk")});
        QVERIFY(choose(meeting, QStringLiteral("Share Link by Email")));
        if (refused) {
            QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(),
                                      QStringLiteral("Unable to share meeting link"), kWait);
            // A refused address is not recorded as opened, so the list stays empty although the
            // entry was chosen.
            QVERIFY(rig_.urls.urls.isEmpty());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(rig_.urls.urls.size(), 1, kWait);
        const QUrl mail = rig_.urls.urls.first();
        QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
        // The link is itself percent-encoded inside the mail address, so the body is fully decoded
        // before it is searched.
        QVERIFY(QUrlQuery(mail)
                    .queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded)
                    .contains(kLinkBase + QStringLiteral("mail-tk")));
        // The failure box must stay away when the mail program took the address.
        QVERIFY(!rig_.currentBox());
    }

    // The invitees and the QR code open on the overlay for the meeting.
    void dialogsOfTheMeeting()
    {
        crv::base::meetings::ScheduledMeeting* meeting =
            add({nextId(), QStringLiteral("Weekly"), QStringLiteral("qr-tk")});
        QVERIFY(choose(meeting, QStringLiteral("Show invitees")));
        auto* invitees = rig_.waitFor<crv::gui::MeetingParticipantsDialog>();
        QVERIFY(invitees);
        QCOMPARE(invitees->meeting(), meeting);
        // The first dialog is removed so that the click for the second entry starts from a free
        // overlay. The next choose() also points menu_ at a new menu; an earlier one that still
        // exists remains a child of the test object.
        QVERIFY(rig_.clearOverlay());
        QVERIFY(choose(meeting, QStringLiteral("Share by QR Code")));
        auto* qr = rig_.waitFor<crv::gui::ScanScheduledMeetingQrDialog>();
        QVERIFY(qr);
        QCOMPARE(qr->link(), kLinkBase + QStringLiteral("qr-tk"));
    }

    // The export proposes a name that stays in the chosen folder and writes
    // the calendar around the meeting's event.
    void exportMeeting()
    {
        // The folder and the exported file are deleted when this object goes out of scope, so the
        // file has to be read within the test.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        crv::base::meetings::ScheduledMeeting* meeting =
            add({nextId(), QStringLiteral("../x/y"), QStringLiteral("ex-tk")});
        QString proposed;
        // Arranged before the entry is chosen, so that the answer is ready when the save dialog
        // comes up. The name the dialog proposed is written to the local string, which must live
        // until then.
        answerSaveDialog(this, folder.path(), QStringLiteral("chosen.ics"), &proposed);
        QVERIFY(choose(meeting, QStringLiteral("Export Meeting")));
        const QString path = folder.filePath(QStringLiteral("chosen.ics"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), kWait);
        // In "../x/y" the two dots and the first slash become three underscores and the second
        // slash one more, which gives "___x_y" after the prefix. No separator is left that could
        // lead out of the folder.
        QCOMPARE(QFileInfo(proposed).fileName(), QStringLiteral("Meeting-___x_y"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The stamp is the moment the event text was made.
        const QRegularExpression stamp(QStringLiteral("DTSTAMP:\\d{8}T\\d{6}Z"));
        // The expected event is generated anew below, later than the exported one, so the two
        // stamps may differ. Both are cut down to a bare "DTSTAMP:" before the comparison.
        const QString written =
            QString::fromUtf8(file.readAll()).replace(stamp, QStringLiteral("DTSTAMP:"));
        QString expected = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n") +
                           meeting->toVEvent() + QStringLiteral("\r\nEND:VCALENDAR\r\n");
        QCOMPARE(written, expected.replace(stamp, QStringLiteral("DTSTAMP:")));
        // Proves that a stamp in the expected form was there and stood on its own line. Without
        // this check, two texts that both lack a stamp would still compare equal.
        QVERIFY(written.contains(QStringLiteral("\r\nDTSTAMP:\r\n")));
        QVERIFY(!rig_.currentBox());
    }

    void exportFileName_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");

        QTest::newRow("plain") << "Weekly"
                               << "Meeting-Weekly";
        QTest::newRow("up and down") << "../x/y"
                                     << "Meeting-___x_y";
        // The characters 0 and 0x1f are appended as QChar, since a zero inside the literal would
        // end the string. Each replaced character gives one underscore: the backslash one between
        // a and b, the two controls two before c.
        QTest::newRow("backslash and controls") << QString("a\\b") + QChar(0) + QChar(0x1f) + "c"
                                                << "Meeting-a_b__c";
        // The dot in "v1.2" is kept, unlike the leading ones in "../x/y".
        QTest::newRow("dots inside stay") << "v1.2"
                                          << "Meeting-v1.2";
    }
    // The function is static and works on the title alone, so neither a meeting nor a menu is
    // needed.
    void exportFileName()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QCOMPARE(MeetingActionsMenu::exportFileName(title), name);
    }

    // The share dialog: three stacked buttons, the copied link.
    void shareDialog()
    {
        crv::base::meetings::ScheduledMeeting* meeting =
            add({nextId(), QStringLiteral("Roadmap"), QStringLiteral("share-tk")});
        rig_.facade()->showMeetingShareDialog(meeting);
        auto* dialog = rig_.waitFor<MeetingShareDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("You meeting is scheduled"));
        QCOMPARE(dialog->copyButton()->text(), QStringLiteral("Copy Invitation Link"));
        QCOMPARE(dialog->mailButton()->text(), QStringLiteral("Share Link by Email"));
        QCOMPARE(dialog->calendarButton()->text(), QStringLiteral("Add to Google Calendar"));
        QCOMPARE(dialog->copyButton()->y(), 0);
        // QRect::bottom() is y + height - 1, so the visible gap is one pixel less than px8. With a
        // button height of 40 and a px8 of 8, the first button ends at 39, the second starts at 47
        // and 7 rows lie between them.
        QCOMPARE(dialog->mailButton()->y(),
                 dialog->copyButton()->geometry().bottom() + crv::gui::style.px8);
        QCOMPARE(dialog->calendarButton()->y(),
                 dialog->mailButton()->geometry().bottom() + crv::gui::style.px8);
        // The buttons are stacked rather than set side by side, so the first one fills the content
        // width.
        QCOMPARE(dialog->copyButton()->width(), dialog->contentWidth());
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("meeting-share")));

        click(dialog->copyButton());
        QTRY_COMPARE_WITH_TIMEOUT(
            rig_.currentText(), QStringLiteral("Meeting invite link has been copied to clipboard"),
            kWait);
        QCOMPARE(DialogRig::clipboardText(), kLinkBase + QStringLiteral("share-tk"));
    }

    // Half an hour from the start, whatever else; no web calendar, a box.
    void shareToCalendar_data()
    {
        QTest::addColumn<QString>("base");
        QTest::newRow("configured") << "https://calendar.example.test";
        QTest::newRow("not configured") << "";
    }
    void shareToCalendar()
    {
        QFETCH(QString, base);
        // The setting belongs to the deployment, not to the rig, and init() does not restore it;
        // each row therefore sets its own value before the dialog is opened.
        crv::config::deployment().webCalendarUrl = base;
        // The start 1800003600 is 15 January 2027, 09:00 UTC. The "&" in the title checks the
        // encoding: left bare in the address, it would end the "text" value after "Road ".
        crv::base::meetings::ScheduledMeeting* meeting =
            add({nextId(), QStringLiteral("Road & map"), QStringLiteral("cal-tk"), 0, true,
                 1800003600});
        rig_.facade()->showMeetingShareDialog(meeting);
        auto* dialog = rig_.waitFor<MeetingShareDialog>();
        QVERIFY(dialog);
        click(dialog->calendarButton());
        // An empty base means that no web calendar is configured: the box appears and no address
        // is opened.
        if (base.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(),
                                      QStringLiteral("Unable to add event in google calendar"),
                                      kWait);
            QVERIFY(rig_.urls.urls.isEmpty());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(rig_.urls.urls.size(), 1, kWait);
        const QUrl url = rig_.urls.urls.first();
        QVERIFY(url.toString().startsWith(base + QLatin1Char('/')));
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue(QStringLiteral("action")), QStringLiteral("TEMPLATE"));
        // Decoded values are compared, so the test does not depend on which characters the address
        // escapes.
        QCOMPARE(query.queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
                 QStringLiteral("Road & map"));
        QCOMPARE(query.queryItemValue(QStringLiteral("details"), QUrl::FullyDecoded),
                 kLinkBase + QStringLiteral("cal-tk"));
        // The end is the start plus 1800 seconds, so 09:00 gives 09:30. The trailing Z marks both
        // as UTC, which keeps the result independent of the machine's time zone.
        QCOMPARE(query.queryItemValue(QStringLiteral("dates"), QUrl::FullyDecoded),
                 QStringLiteral("20270115T090000Z/20270115T093000Z"));
        QVERIFY(!rig_.currentBox());
    }

    // Its own meeting's change closes it once shareable no more; another
    // meeting's change leaves it open.
    void shareDialogFollowsTheMeeting_data()
    {
        // "own" here means that the changed meeting is the one the dialog shows, not who organises
        // it.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("closes");

        QTest::newRow("closed") << "closed" << true << true;
        // A chat ends the sharing just as closing does. The id set later, 8804, is not in the
        // model, so the id alone has to be enough.
        QTest::newRow("got a chat") << "chat" << true << true;
        // A new token changes the link but leaves the meeting shareable, so the dialog stays.
        QTest::newRow("new link") << "token" << true << false;
        QTest::newRow("another meeting closed") << "closed" << false << false;
    }
    void shareDialogFollowsTheMeeting()
    {
        QFETCH(QString, change);
        QFETCH(bool, own);
        QFETCH(bool, closes);
        crv::base::meetings::ScheduledMeeting* meeting =
            add({nextId(), QStringLiteral("Roadmap"), QStringLiteral("f-tk")});
        crv::base::meetings::ScheduledMeeting* other =
            add({nextId(), QStringLiteral("Other"), QStringLiteral("o-tk")});
        rig_.facade()->showMeetingShareDialog(meeting);
        QPointer<MeetingShareDialog> dialog = rig_.waitFor<MeetingShareDialog>();
        QVERIFY(dialog);
        // The spy has to exist before the change, because the signal comes while the setter is
        // still running. It watches the holder, which reports the end before the dialog itself is
        // destroyed.
        QSignalSpy finished(rig_.currentHolder(), &crv::gui::DialogHolder::finished);
        crv::base::meetings::ScheduledMeeting* changed = own ? meeting : other;
        if (change == QLatin1String("closed"))
            changed->setClosed(true);
        else if (change == QLatin1String("chat"))
            changed->setChatId(8804);
        else
            changed->setInvitationToken(QStringLiteral("f-tk2"));
        // The context tells its members at once.
        QCOMPARE(finished.count(), closes ? 1 : 0);
        // Finishing is immediate but the deletion may need the event loop, so only the closing
        // case waits. In the other case the same dialog must still be the current one.
        if (closes)
            QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWait);
        else
            QCOMPARE(rig_.current<MeetingShareDialog>(), dialog.data());
    }

private:
    static constexpr qint32 kHeldChat = 8801;

    crv::base::meetings::ScheduledMeeting* add(const Meeting& m, bool request = false)
    {
        return meetingrecords::add(rig_.model(), m, request);
    }
    // Meetings of earlier rows can still be in the model, so the counter is shared by all tests
    // and never hands out an id twice. The first one is 9601.
    static qint64 nextId()
    {
        static qint64 id = 9600;
        return ++id;
    }
    // Pops the menu up over the main window and clicks the entry.
    bool choose(crv::base::meetings::ScheduledMeeting* meeting, const QString& entry)
    {
        if (!meeting)
            return false;
        // Assigned before the checks that can return false, so cleanup() also finds a menu whose
        // entry was not there.
        menu_ = new MeetingActionsMenu(meeting, this);
        ContextMenu* widget = menu_->menu();
        const int row = int(texts(widget).indexOf(entry));
        if (row < 0)
            return false;
        menu_->popup(rig_.window()->mapToGlobal(rig_.window()->rect().center()));
        // A click sent before the popup is exposed could be lost, so the window system has to show
        // it first.
        if (!QTest::qWaitForWindowExposed(widget))
            return false;
        // The row index comes from texts() and fits rowRect() because both follow the order of the
        // actions. True means only that the click was sent; callers wait for its effect
        // themselves.
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rowRect(row).center());
        return true;
    }

    DialogRig rig_;
    // A guarded pointer, because the actions object deletes itself after use and cleanup() has to
    // be able to tell.
    QPointer<MeetingActionsMenu> menu_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestMeetingActionsMenu>(argc, argv);
}

#include "moc_dialogrig.cpp"
#include "tst_meetingactionsmenu.moc"
