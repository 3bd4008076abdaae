// The call and meeting dialogs that work on a peer or a meeting of the model,
// and the meeting's actions menu, open while their context is reset (as
// after missed updates): the dialogs go without a request, and neither the
// records the context gets again, a repaint nor their buttons reach the
// freed ones.

#include "tests/gui/accountdialogs/accountrig.h"

#include "base/model/rvchat.h"
#include "base/model/scheduledmeeting.h"
#include "gui/callmeetingdialogs/conferencecallinitiationdialog.h"
#include "gui/callmeetingdialogs/createscheduledcalldialog.h"
#include "gui/callmeetingdialogs/meetingactionsmenu.h"
#include "gui/callmeetingdialogs/meetinginvitedialog.h"
#include "gui/callmeetingdialogs/meetingparticipantsdialog.h"
#include "gui/callmeetingdialogs/meetingsharedialog.h"
#include "gui/callmeetingdialogs/scanscheduledmeetingqrdialog.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/dialogholder.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/lineinput.h"
#include "tests/gui/callmeetingdialogs/meetingrecords.h"
#include "tl/schema/calls/scheduled/scheduled.h"

#include <QPointer>

using accounttest::kWait;
using dialogtest::DialogRig;
namespace mt = tl::calls::scheduled::meeting;

namespace {

// The values travel through the test table as int. ConferenceStart is not in that table: its box
// is meant to survive the reset and has a test of its own.
enum Kind {
    ScheduleCall,
    PeerLinkQr,
    MeetingQr,
    MeetingShare,
    MeetingInvite,
    MeetingInvitees,
    ConferenceStart
};

// The ids are fixed, so the records added after the reset are the same peers and meeting to the
// code under test, although the objects are new.
constexpr qint32 kPerson = 871;
constexpr qint32 kChat = 872;
constexpr qint64 kMeeting = 8730;

// After a reset a button may be hidden while its dialog is on the way out. Such a button, or a
// null one, is passed over, so the test clicks only what a user could still reach.
void click(QWidget* widget)
{
    if (widget && widget->isVisible())
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

}  // namespace

// The tests share one pattern: add the records, open something that works on them, reset the
// context and add the records again, then use what is still open. The record pointers in the
// members are replaced on the way, so after restartWithRecords() they refer to the new objects
// only.
class TestMeetingDialogsAtReset : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
    }
    void cleanupTestCase() { rig_.stop(); }
    void init() { rig_.service.sessions->clearRecords(); }
    void cleanup()
    {
        // The overlay is cleared first and the call ended after it. The call comes from
        // conferenceStartAfterReset(), and left running it would carry over into the next test.
        QVERIFY(rig_.clearOverlay());
        QVERIFY(DialogRig::endCall());
    }

    void resetClosesDialog_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("schedule a call") << int(ScheduleCall);
        QTest::newRow("peer link code") << int(PeerLinkQr);
        QTest::newRow("meeting code") << int(MeetingQr);
        QTest::newRow("meeting share") << int(MeetingShare);
        QTest::newRow("meeting invite") << int(MeetingInvite);
        QTest::newRow("meeting invitees") << int(MeetingInvitees);
    }
    void resetClosesDialog()
    {
        QFETCH(int, kind);
        addRecords();
        // A guarded pointer, since the reset may already destroy the dialog within
        // restartWithRecords(). It is null from the start if a record could not be added.
        QPointer<crv::gui::Dialog> dialog(open(kind));
        QVERIFY(dialog);
        // With a title typed in, pressing Return on a dialog that wrongly stayed open would have
        // something to submit, so the later count of zero calls means more.
        if (kind == ScheduleCall)
            QTest::keyClicks(
                static_cast<crv::gui::CreateScheduledCallDialog*>(dialog.data())->titleInput(),
                QStringLiteral("Sync"));

        restartWithRecords();

        // repaint() paints at once instead of queueing, so a dialog that still reads its old
        // record does so here, before the event loop has a chance to remove it.
        if (dialog)
            dialog->repaint();
        if (kind == MeetingShare && dialog) {
            auto* share = static_cast<crv::gui::MeetingShareDialog*>(dialog.data());
            click(share->copyButton());
            click(share->mailButton());
        }
        if (kind == MeetingInvitees && dialog)
            click(static_cast<crv::gui::MeetingParticipantsDialog*>(dialog.data())->addButton());
        // Return would close a code dialog anyway: it has to go by itself.
        crv::gui::DialogHolder* holder = rig_.currentHolder();
        // The holder is fetched after the reset and may be null if the dialog has already gone.
        if (holder && kind != PeerLinkQr && kind != MeetingQr)
            QTest::keyClick(holder, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWait);
        // The records were cleared just before the reset, so these counts cover only what was sent
        // during it and by the clicks and the key afterwards.
        QCOMPARE(rig_.count(tl::calls::scheduled::TLPScheduleCall::kTypeId), 0);
        QCOMPARE(rig_.count(mt::TLPAddParticipantToScheduledMeeting::kTypeId), 0);
    }

    // The preferences question is no context dialog: "Start" after the reset
    // starts the conference in the conversation the context holds again.
    void conferenceStartAfterReset()
    {
        addRecords();
        QPointer<crv::gui::Dialog> dialog(open(ConferenceStart));
        QVERIFY(dialog);
        restartWithRecords();
        // Used without a null check, unlike in resetClosesDialog(), because this box has to be
        // still open after the reset.
        dialog->repaint();
        QVERIFY(rig_.clickBox(true));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(DialogRig::callState() != 0, kWait);
        // The box was opened with the chat object from before the reset. The call must name the
        // conversation by its id, 872, which the newly added chat carries again.
        QCOMPARE(crv::calls::CallsManager::instance()->callEntity()->peerId(),
                 (PeerId{PeerId::Chat, kChat}));
    }

    // An entry chosen after the reset acts on the meeting the context holds
    // again.
    void menuEntryAfterReset()
    {
        addRecords();
        QPointer<crv::gui::MeetingActionsMenu> menu(
            new crv::gui::MeetingActionsMenu(meeting_, this));
        QPointer<crv::gui::ContextMenu> widget = menu->menu();
        QVERIFY(widget);
        // Stays at -1 if the entry is not offered, which is checked before the index is used. The
        // index is taken before the reset and used after it, so the menu must keep its actions
        // throughout.
        int row = -1;
        for (int i = 0; i < widget->actions().size(); ++i) {
            if (widget->actions().at(i)->text() == QStringLiteral("Share by QR Code"))
                row = i;
        }
        QVERIFY(row >= 0);
        restartWithRecords();
        // The menu is never shown, so the signal is emitted directly in place of a click.
        emit widget->actions().at(row)->toggled(true);
        auto* code = rig_.waitFor<crv::gui::ScanScheduledMeetingQrDialog>();
        QVERIFY(code);
        // By now meeting_ is the record added after the reset, so the old object in the dialog
        // would fail this comparison.
        QCOMPARE(code->meeting(), meeting_);
        // There is no menu handling in this class's cleanup(), so the test removes the widget
        // itself and waits for the actions object to follow.
        delete widget.data();
        QTRY_VERIFY_WITH_TIMEOUT(menu.isNull(), kWait);
    }

private:
    // The context reset as after missed updates, started again; the same
    // records come back at other addresses.
    void restartWithRecords()
    {
        // Cleared before the reset, so that a request the reset itself provokes is still counted.
        rig_.service.sessions->clearRecords();
        // The reset frees the old records, and until addRecords() runs the three member pointers
        // dangle. The context is initialised and started before the records are added, so they go
        // into a running model.
        rig_.context()->reset();
        rig_.context()->initialize();
        rig_.context()->start();
        addRecords();
    }

    // Overwrites all three members each time, which is what makes it fit for use both before and
    // after a reset. A record that cannot be added leaves a null pointer, and open() then returns
    // null.
    void addRecords()
    {
        person_ = accounttest::addPerson(rig_, kPerson, QStringLiteral("Rita"));
        chat_ = rig_.model()->addChat(DialogRig::chatRecord(
            kChat, QStringLiteral("Board"), QSharedPointer<tl::TL_roleRegular>::create()));
        if (chat_)
            chat_->setInviteHash(QStringLiteral("boardhash"));
        meeting_ = meetingrecords::add(rig_.model(),
                                       {kMeeting, QStringLiteral("Weekly"), QStringLiteral("tk")});
    }

    crv::gui::Dialog* open(int kind)
    {
        if (!person_ || !chat_ || !meeting_)
            return nullptr;
        // The type shown for each kind must stay in step with the static casts in
        // resetClosesDialog(), which rely on the kind alone.
        switch (kind) {
            case ScheduleCall:
                return show<crv::gui::CreateScheduledCallDialog>(person_);
            case PeerLinkQr:
                return show<crv::gui::ScanPeerLinkQrDialog>(chat_);
            case MeetingQr:
                return show<crv::gui::ScanScheduledMeetingQrDialog>(meeting_);
            case MeetingShare:
                return show<crv::gui::MeetingShareDialog>(meeting_);
            case MeetingInvite:
                return show<crv::gui::MeetingInviteDialog>(meeting_);
            case MeetingInvitees:
                return show<crv::gui::MeetingParticipantsDialog>(meeting_);
            default:
                return show<crv::gui::ConferenceCallInitiationDialog>(chat_);
        }
    }

    // Hands the new dialog to the facade and returns the one found on the overlay, so a dialog
    // that does not appear in time comes back as null rather than as a pointer to something never
    // shown.
    template <class T, class Arg>
    T* show(Arg arg)
    {
        rig_.facade()->showDialog(new T(arg), true, false);
        return rig_.waitFor<T>();
    }

    accounttest::AccountRig rig_;
    // Plain pointers to records of the model, which are not deleted here. They are valid only
    // until the next reset of the context.
    crv::base::RVUser* person_ = nullptr;
    crv::base::RVChat* chat_ = nullptr;
    crv::base::meetings::ScheduledMeeting* meeting_ = nullptr;
};

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestMeetingDialogsAtReset>(argc, argv);
}

#include "moc_dialogrig.cpp"
#include "tst_meetingdialogsatreset.moc"
