// The community picker, the registration in a community and the invitation
// on the real overlay of the signed-in main window, against the loopback
// server's account side and its account update stream.

#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/appmanager/rvappmanager.h"
#include "base/model/organization.h"
#include "config/authkeyrecord.h"
#include "config/globalconfig.h"
#include "gui/accountdialogs/organizationsdialog.h"
#include "gui/accountdialogs/registerinorganizationdialog.h"
#include "gui/callmeetingdialogs/invitationdialog.h"
#include "gui/lists/modelorganizations.h"
#include "gui/profiles/organizationslist.h"
#include "gui/theme/style.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/label.h"
#include "gui/widgets/lineinput.h"
#include "gui/windows/mainwindow.h"
#include "tests/gui/callmeetingdialogs/dialogrig.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/auth/phone.h"
#include "tl/schema/invites/invites.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/updates/accountupdates.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using crv::gui::InvitationDialog;
using crv::gui::OrganizationsDialog;
using crv::gui::RegisterInOrganizationDialog;
using dialogtest::DialogRig;
using dialogtest::kOrganization;
using dialogtest::kWait;
using testsupport::LogRecorder;

namespace {

// Drives three dialogs on the overlay of the real main window by typed keys and mouse clicks, then
// checks what they show, what they log, which requests reach the loopback server and which
// community becomes the active context. One rig holds server, window and account for the whole
// run, and init() brings the active community back to the same one before each test. Dialogs are
// opened through the facade, by a click in the picker or by an update pushed from the server, and
// the helpers at the end of the class wait until they are up. Registration states and sent
// requests carry over between tests, so the order of the slots matters: tests that expect no
// request precede those that send one, and the test that drops the account comes last.
const quint32 kRegister = tl::auth::TLPRegisterUser::kTypeId;
const quint32 kDecline = tl::invites::TLPDeclineInvitation::kTypeId;
// Invited on both sides until declined; open on the server only.
constexpr qint32 kInvited = 9;
constexpr qint32 kOpen = 11;

// Serializes a whole request, so that one comparison with the bytes the server recorded covers the
// type and every argument at once.
QByteArray words(const tl::core::RVLObject& request)
{
    tl::core::TLstream stream;
    request.write(stream);
    return stream.toByteArray();
}

}  // namespace

// Qt Test runs the private slots in the order they are declared here, and the functions ending in
// _data feed the rows of the test with the same name. A new test has to be placed with care:
// registrationSucceeds() leaves community 11 registered, and nothing after
// temporaryAccountNoPicker() would find a persistent account.
class TestOrganizationDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        // Community 11 is open to the account on the server; its token is
        // issued before the registration so that its update stream can
        // take it.
        rig_.signIn->setAccount(42, {{3, 3}, {7, 3}, {kInvited, 2}, {kOpen, 3}});
        rig_.signIn->setAccount(42, {{3, 3}, {7, 3}, {kInvited, 2}, {kOpen, 1}});
        rig_.updates->addOrganization(kOpen, rig_.signIn->organizationToken(kOpen));
        // The accessor gives a reference that can be assigned, so this sets the values for the
        // whole process: a timeout of 3000 and at most 2 sends.
        crv::gui::invitationDeclineOptions() = {3000, 2};
    }
    void cleanupTestCase() { rig_.stop(); }
    // pickerClick() and registrationSucceeds() end in another community, so the context is
    // switched back here. If that fails, Qt Test skips the test function itself.
    void init() { QVERIFY(activate(kOrganization)); }
    // Runs after a failed test too. A failed check returns from the test at once and may leave a
    // dialog open, so clearing up belongs here and not at the end of the tests.
    void cleanup()
    {
        QVERIFY(rig_.clearOverlay());
        // The silent row of invitationDeclineFails() shortens the timeout; the next test has to
        // start from the values of initTestCase().
        crv::gui::invitationDeclineOptions() = {3000, 2};
    }

    // The picker marks the current community and offers the search field.
    void pickerMarksCurrent()
    {
        OrganizationsDialog* picker = openPicker();
        QVERIFY(picker);
        QCOMPARE(picker->title(), QStringLiteral("Select a Community"));
        QVERIFY(picker->list()->isSearchVisible());
        QCOMPARE(picker->list()->currentOrganization(), kOrganization);
        QItemSelectionModel* selection = picker->list()->listView()->selectionModel();
        // The marked row and currentOrganization() are checked apart: exactly one row may be
        // selected, and the id it carries must be the active community.
        QCOMPARE(selection->selectedIndexes().size(), 1);
        QCOMPARE(selection->selectedIndexes().first().data(Qt::UserRole).toInt(), kOrganization);
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("organizations")));
    }

    // In a window at its minimum width the card is narrower than the
    // picker's own width: the list and its search field keep to the card.
    void pickerFitsNarrowWindow()
    {
        crv::gui::MainWindow* window = rig_.window();
        QVERIFY(window);
        const QSize before = window->size();
        window->resize(crv::gui::style.mainWindow.minWidth, before.height());
        QTRY_COMPARE_WITH_TIMEOUT(window->width(), crv::gui::style.mainWindow.minWidth, kWait);
        OrganizationsDialog* picker = openPicker();
        // The measurements are copied, with zeros for a missing picker, so that the window gets
        // its old size back before the first check that can return. Checking the picker earlier
        // would leave the window narrow for the tests that follow.
        const int shown = picker ? picker->width() : 0;
        const int wanted = picker ? picker->contentWidth() : 0;
        const QRect list = picker ? picker->list()->geometry() : QRect();
        window->resize(before);
        QVERIFY(picker);
        // Makes sure the narrow case really arose. With a card as wide as the picker wants to be,
        // the two checks below would say nothing about narrowing.
        QVERIFY2(shown < wanted, "the card is not narrowed");
        QCOMPARE(list.left(), 0);
        QCOMPARE(list.width(), shown);
    }

    // What a click does follows the community's registration state.
    void pickerClick_data()
    {
        // The state is written to the client's account before the picker opens. The last column is
        // the title of the next dialog for states 1 and 2 and the text of the message box for
        // state 0; for state 3 it stays empty and is not compared.
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("opened");
        QTest::newRow("registered") << 3 << 3 << "";
        QTest::newRow("open") << kInvited << 1 << "Registration";
        QTest::newRow("invited") << kInvited << 2 << "Invitation";
        QTest::newRow("not invited") << kInvited << 0 << "You are not invited to community.";
    }
    void pickerClick()
    {
        QFETCH(int, id);
        QFETCH(int, state);
        QFETCH(QString, opened);
        account()->setOrganizationRegistrationState(id, state);
        OrganizationsDialog* picker = openPicker();
        QVERIFY(picker);
        // Turns null once the picker is destroyed, which the raw pointer can't show. The cases
        // below use it to tell a picker that closed from one that stays under a box.
        QPointer<OrganizationsDialog> guard(picker);
        LogRecorder log;
        QVERIFY(clickOrganization(picker, id));
        // Puts community 9 back to invited, as initTestCase() set it, before any check below can
        // fail and return. The switch works on the fetched row value, so this does not change
        // which case runs.
        account()->setOrganizationRegistrationState(kInvited, 2);
        switch (state) {
            // Already registered: the picker goes away and the context changes with no further
            // dialog. The log count of 1 shows that one click activates the community once, not
            // twice.
            case 3:
                QTRY_VERIFY_WITH_TIMEOUT(!guard, kWait);
                QTRY_COMPARE_WITH_TIMEOUT(crv::base::Context::current(),
                                          rig_.appManager->findContext(id), kWait);
                QCOMPARE(log.count(QStringLiteral("context activated, organizationId = 3")), 1);
                QVERIFY(!rig_.facade()->isHistoryViewActive());
                QVERIFY(!rig_.currentHolder());
                break;
            case 1: {
                RegisterInOrganizationDialog* registration = waitRegistration(id);
                QVERIFY(registration);
                QCOMPARE(registration->title(), opened);
                QCOMPARE(registration->nameLabel()->text(), QStringLiteral("\"Org 9\""));
                QTRY_VERIFY_WITH_TIMEOUT(!guard, kWait);
                break;
            }
            // The invitation takes the place of the picker, and accepting it leads on to the
            // registration of the same community. The id is compared because the title alone would
            // fit any invitation.
            case 2: {
                InvitationDialog* invitation = rig_.waitFor<InvitationDialog>();
                QVERIFY(invitation);
                QCOMPARE(invitation->title(), opened);
                QCOMPARE(invitation->organizationId(), id);
                QTRY_VERIFY_WITH_TIMEOUT(!guard, kWait);
                clickButton(invitation->acceptButton());
                RegisterInOrganizationDialog* registration = waitRegistration(id);
                QVERIFY(registration);
                QCOMPARE(registration->nameLabel()->text(), QStringLiteral("\"Org 9\""));
                break;
            }
            // State 0 puts a message box over the picker instead of replacing it. The picker stays
            // alive, and after the box is dismissed the very same dialog must be current again.
            default:
                QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), opened, kWait);
                QVERIFY(rig_.currentBox()->name().isEmpty());
                QVERIFY(guard);
                QVERIFY(rig_.dismissBox());
                QTRY_COMPARE_WITH_TIMEOUT(rig_.current<OrganizationsDialog>(), picker, kWait);
                break;
        }
        // Compared with zero, not with a count taken before as in registrationFails(). This holds
        // because the tests that send either request stand further down; no row here gets beyond
        // opening a dialog.
        QCOMPARE(rig_.arrivals(kRegister) + rig_.arrivals(kDecline), 0);
    }

    // A row without a record changes nothing.
    void pickerIgnoresEmptyRow()
    {
        OrganizationsDialog* picker = openPicker();
        QVERIFY(picker);
        // The handler is called directly with an invalid index, since clickOrganization() can only
        // hit rows that exist.
        picker->onOrganizationClicked(QModelIndex());
        QCOMPARE(rig_.current<OrganizationsDialog>(), picker);
        QVERIFY(!rig_.currentHolder()->isFinished());
        QCOMPARE(crv::base::Context::current()->organizationId(), kOrganization);
    }

    // "Join" needs a first name, whatever the last name holds.
    void joinNeedsFirstName_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("active");
        QTest::newRow("none") << ""
                              << "" << false;
        QTest::newRow("last only") << ""
                                   << "Lee" << false;
        QTest::newRow("first only") << "Ann"
                                    << "" << true;
        // A single space is enough to activate the button: the first name is not trimmed before it
        // is tested for being empty.
        QTest::newRow("blank first") << " "
                                     << "Lee" << true;
    }
    void joinNeedsFirstName()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(bool, active);
        RegisterInOrganizationDialog* dialog = openRegistration(kOpen);
        QVERIFY(dialog);
        QCOMPARE(dialog->acceptText(), QStringLiteral("Join"));
        QCOMPARE(dialog->cancelText(), QStringLiteral("Cancel"));
        QVERIFY(!rig_.currentHolder()->acceptButton()->isActive());
        QTest::keyClicks(dialog->lastNameInput(), last);
        QTest::keyClicks(dialog->firstNameInput(), first);
        QCOMPARE(rig_.currentHolder()->acceptButton()->isActive(), active);
        // The name stands centred above the inputs.
        const int width = dialog->contentWidth();
        // Integer division rounds the odd pixel down: with a width of 300 and a label of 101, x is
        // 199 / 2 = 99.
        QCOMPARE(dialog->nameLabel()->x(), (width - dialog->nameLabel()->width()) / 2);
        // QRect::bottom() is the last pixel row inside the rectangle, y + height - 1. A label at y
        // 0 with height 20 has bottom 19, so a px16 of 16 would place the input at 35 and leave 15
        // free rows between them. A check written with y + height would be off by one.
        QCOMPARE(dialog->firstNameInput()->y(),
                 dialog->nameLabel()->geometry().bottom() + crv::gui::style.px16);
        QCOMPARE(dialog->lastNameInput()->y(),
                 dialog->firstNameInput()->geometry().bottom() + crv::gui::style.px16);
        QCOMPARE(dialog->firstNameInput()->width(), width);
        if (active)
            QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("registration")));
    }

    // Every error gives one line and one box, and keeps the names.
    void registrationFails_data()
    {
        // Each row holds the serialized error the server answers with and the start of the log
        // line expected for it. Both errors share that start.
        QTest::addColumn<QByteArray>("error");
        QTest::addColumn<QString>("name");
        QTest::newRow("forbidden")
            << nettest::serializedBytes(tl::TL_errorForbidden()) << "TLPRegisterUser Error::";
        QTest::newRow("internal") << nettest::serializedBytes(tl::TL_errorInternalServerError())
                                  << "TLPRegisterUser Error::";
    }
    void registrationFails()
    {
        QFETCH(QByteArray, error);
        QFETCH(QString, name);
        RegisterInOrganizationDialog* dialog = openRegistration(kOpen);
        QVERIFY(dialog);
        QPointer<RegisterInOrganizationDialog> guard(dialog);
        // The blanks at the outer ends are there on purpose: the checks after the failure show
        // that the inputs still hold exactly what was typed.
        QTest::keyClicks(dialog->firstNameInput(), QStringLiteral(" Ann"));
        QTest::keyClicks(dialog->lastNameInput(), QStringLiteral("Lee "));
        // Earlier rows have sent this request as well, so the check below counts from here: before
        // + 1 means one send and no repeat after the error.
        const int before = rig_.arrivals(kRegister);
        rig_.signIn->setError(kRegister, error, 1);
        LogRecorder log;
        QVERIFY(rig_.clickBox(true));
        // Checked right after the click, while the answer is still outstanding. The disabled
        // dialog keeps the names from being changed or sent again meanwhile.
        QVERIFY(!dialog->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), QStringLiteral("Failed to register user."),
                                  kWait);
        QCOMPARE(rig_.arrivals(kRegister), before + 1);
        QCOMPARE(log.count(name), 1);
        QVERIFY(guard);
        QVERIFY(dialog->isEnabled());
        QCOMPARE(dialog->firstNameInput()->text(), QStringLiteral(" Ann"));
        QCOMPARE(dialog->lastNameInput()->text(), QStringLiteral("Lee "));
        QCOMPARE(crv::base::Context::current()->organizationId(), kOrganization);
        QVERIFY(rig_.dismissBox());
        // The failure leads back to the same dialog with its button active, so the user can try
        // again without typing the names anew.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.current<RegisterInOrganizationDialog>(), dialog, kWait);
        QVERIFY(rig_.currentHolder()->acceptButton()->isActive());
    }

    // Success: the account record is taken with its sign-in kind, the
    // community becomes the active context without a conversation.
    void registrationSucceeds()
    {
        RegisterInOrganizationDialog* dialog = openRegistration(kOpen);
        QVERIFY(dialog);
        QPointer<RegisterInOrganizationDialog> guard(dialog);
        QTest::keyClicks(dialog->firstNameInput(), QStringLiteral("Ann "));
        QTest::keyClicks(dialog->lastNameInput(), QStringLiteral(" Lee"));
        // Read before the click, because a successful registration replaces the record; the
        // comparison further down needs the old value.
        const qint32 kind = crv::config::authKeyRecord().kind;
        LogRecorder log;
        QVERIFY(rig_.clickBox(true));
        QVERIFY(!dialog->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!guard, kWait);
        const QList<testserver::ClientItem> sent = rig_.service.sessions->arrivals(kRegister);
        // The failed attempts of registrationFails() are in this list too, which is why the checks
        // below look at the last entry only.
        QCOMPARE(sent.size(), rig_.arrivals(kRegister));
        QVERIFY(!sent.last().inOrganization);
        // The expected bytes hold the blank after "Ann" and the one before "Lee": the names go to
        // the server as typed.
        QCOMPARE(sent.last().method,
                 words(tl::auth::TLPRegisterUser(tl::core::TLint(kOpen),
                                                 tl::core::TLstring(QStringLiteral("Ann ")),
                                                 tl::core::TLstring(QStringLiteral(" Lee")))));
        // The current context is tested for null first, because this condition is evaluated again
        // and again while the context changes.
        QTRY_VERIFY_WITH_TIMEOUT(crv::base::Context::current() &&
                                     crv::base::Context::current()->organizationId() == kOpen,
                                 kWait);
        QCOMPARE(log.count(QStringLiteral("context activated, organizationId = 11")), 1);
        QCOMPARE(crv::config::authKeyRecord().kind, kind);
        // The client's own record has moved from 1 to 3. The tests that need community 11 as not
        // yet joined therefore stand above this one.
        QCOMPARE(account()->organization(kOpen)->registrationState(), 3);
        QVERIFY(!rig_.facade()->isHistoryViewActive());
        QVERIFY(!rig_.currentHolder());
    }

    // Accept runs the callback and closes; nothing reaches the server.
    void invitationAccepted()
    {
        // Captured by reference, so the callback must not run after this function has returned.
        // The click below runs it before clickButton() comes back.
        int accepted = 0;
        InvitationDialog* dialog = openInvitation([&accepted] { ++accepted; });
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Invitation"));
        QCOMPARE(dialog->nameLabel()->text(), QStringLiteral("Org 9"));
        // Drawn in upper case from the source texts.
        QCOMPARE(dialog->acceptButton()->text(), QStringLiteral("ACCEPT"));
        QCOMPARE(dialog->declineButton()->text(), QStringLiteral("DECLINE"));
        QCOMPARE(dialog->acceptButton()->y(),
                 dialog->nameLabel()->geometry().bottom() + crv::gui::style.px16);
        QCOMPARE(dialog->declineButton()->y(),
                 dialog->acceptButton()->geometry().bottom() + crv::gui::style.px8);
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("invitation")));
        // A spy records only signals emitted after it was created, so it has to exist before the
        // click.
        QSignalSpy finished(rig_.currentHolder(), &crv::gui::DialogHolder::finished);
        clickButton(dialog->acceptButton());
        QCOMPARE(accepted, 1);
        // No waiting here, unlike in invitationDeclined(): accepting needs no answer from the
        // server, so the holder finishes within the click.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(rig_.arrivals(kDecline), 0);
    }

    // A decline error leaves the invitation unanswered and the buttons
    // active again; a silent server is asked twice.
    void invitationDeclineFails_data()
    {
        QTest::addColumn<bool>("silent");
        // The number of requests expected for one click: an error answer ends the attempt after
        // the first, silence uses up both sends that the options allow.
        QTest::addColumn<int>("sends");
        QTest::newRow("error") << false << 1;
        QTest::newRow("silent") << true << 2;
    }
    void invitationDeclineFails()
    {
        QFETCH(bool, silent);
        QFETCH(int, sends);
        InvitationDialog* dialog = openInvitation({});
        QVERIFY(dialog);
        QPointer<InvitationDialog> guard(dialog);
        if (silent) {
            // Shortens the timeout from 3000 to 300 so that the silent row fails sooner. The limit
            // stays at 2 sends, and the server keeps silent for both.
            crv::gui::invitationDeclineOptions() = {300, 2};
            rig_.signIn->setSilence(kDecline, 2);
        } else {
            rig_.signIn->setError(kDecline, nettest::serializedBytes(tl::TL_errorForbidden()), 1);
        }
        // The error row has already sent one decline when the silent row starts, so the count is
        // taken relative to this value.
        const int before = rig_.arrivals(kDecline);
        LogRecorder log;
        clickButton(dialog->declineButton());
        QVERIFY(!dialog->acceptButton()->isActive());
        QVERIFY(!dialog->declineButton()->isActive());
        // Neither button reacts while the request is pending.
        clickButton(dialog->acceptButton());
        // The accept click above would have closed the invitation had it been taken, so the dialog
        // must still exist and its holder must not be finished.
        QVERIFY(guard && !rig_.currentHolder()->isFinished());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), QStringLiteral("Error happened"), kWait);
        QCOMPARE(rig_.arrivals(kDecline), before + sends);
        const QList<testserver::ClientItem> sent = rig_.service.sessions->arrivals(kDecline);
        QVERIFY(!sent.last().inOrganization);
        QCOMPARE(sent.last().method, words(tl::invites::TLPDeclineInvitation(
                                         tl::core::TLint(kInvited), tl::core::TLBool(false))));
        // The text breaks off after "Error::", so it matches whichever error a row produces. The
        // count is 1 for the silent row as well: two sends still give a single line.
        QCOMPARE(log.count(QStringLiteral("TLPDeclineInvitation organization(9), error(Error::")),
                 1);
        QVERIFY(guard);
        QVERIFY(dialog->acceptButton()->isActive());
        QVERIFY(dialog->declineButton()->isActive());
        // Still invited: the client gives up the invitation only when the server has confirmed, so
        // a failed decline can be repeated.
        QCOMPARE(account()->organization(kInvited)->registrationState(), 2);
    }

    // The counterpart to the failures above: here the server answers normally, the holder finishes
    // exactly once and one line is logged.
    void invitationDeclined()
    {
        // Shows that cleanup() undid the shortened timeout of the test before.
        QCOMPARE(crv::gui::invitationDeclineOptions().timeout, 3000u);
        QCOMPARE(crv::gui::invitationDeclineOptions().maxSends, 2);
        InvitationDialog* dialog = openInvitation({});
        QVERIFY(dialog);
        QSignalSpy finished(rig_.currentHolder(), &crv::gui::DialogHolder::finished);
        LogRecorder log;
        clickButton(dialog->declineButton());
        // The invitation closes only once the answer has arrived, so this has to wait where
        // invitationAccepted() can check at once.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWait);
        // At INFO, without a category.
        QCOMPARE(log.count(QStringLiteral(" - INFO invitation to organization(9) declined")), 1);
    }

    // A new invitation pushed on the account stream shows the invitation;
    // accepting it shows the registration of that community.
    void pushedInvitation()
    {
        // Set to not invited first, so that the 2 found below can only come from the pushed update
        // and not from an earlier test.
        account()->setOrganizationRegistrationState(kInvited, 0);
        rig_.updates->appendAccount(
            QSharedPointer<tl::updates::TL_accountUpdateNewInvitation>::create(
                tl::core::TLint(kInvited), tl::core::TLint(0)));
        InvitationDialog* invitation = rig_.waitFor<InvitationDialog>();
        QVERIFY(invitation);
        QCOMPARE(invitation->organizationId(), kInvited);
        QCOMPARE(account()->organization(kInvited)->registrationState(), 2);
        // No callback was passed by the test this time; the step from the invitation to the
        // registration is the application's own.
        clickButton(invitation->acceptButton());
        RegisterInOrganizationDialog* registration = waitRegistration(kInvited);
        QVERIFY(registration);
        QCOMPARE(registration->nameLabel()->text(), QStringLiteral("\"Org 9\""));
    }

    // Last: a temporary account gets no picker.
    void temporaryAccountNoPicker()
    {
        // Drops the signed-in account that the other tests reach through account(), and nothing
        // here signs in again. That is why this test has to stay the last one.
        rig_.accounts->reset();
        QVERIFY(crv::base::isTempAccount());
        rig_.facade()->showOrganizationsDialog();
        QVERIFY(!rig_.currentHolder());
    }

private:
    // Asks the rig at each call instead of keeping a pointer, so the tests don't hold on to an
    // account that may be replaced. Meant for the time before the account is reset.
    crv::base::PersistentAccount* account() const
    {
        return rig_.accounts->account()->asPersistent();
    }
    // Does nothing if the community is already active. Otherwise it asks for the switch with an
    // empty peer, so no conversation is named, and polls until the context has changed; false
    // means that kWait ran out.
    bool activate(qint32 id)
    {
        if (crv::base::Context::current() == rig_.appManager->findContext(id))
            return true;
        rig_.appManager->activateContext(id, PeerId(), false);
        return QTest::qWaitFor(
            [this, id] {
                return crv::base::Context::current() == rig_.appManager->findContext(id);
            },
            kWait);
    }
    // Returns the picker only when its proxy model has at least three of the four communities set
    // up in initTestCase(), since the dialog can be up before its rows are. Gives null on a
    // timeout, so each caller has to check the result.
    OrganizationsDialog* openPicker()
    {
        rig_.facade()->showOrganizationsDialog();
        OrganizationsDialog* picker = rig_.waitFor<OrganizationsDialog>();
        if (!picker ||
            !QTest::qWaitFor([picker] { return picker->proxy()->rowCount() >= 3; }, kWait))
            return nullptr;
        return picker;
    }
    RegisterInOrganizationDialog* openRegistration(qint32 id)
    {
        // The name is built from the id, so community 11 is shown as "Org 11".
        rig_.facade()->showOrganizationRegistration(id, QStringLiteral("Org %1").arg(id));
        return waitRegistration(id);
    }
    // Compares the id as well as the type, so a registration for another community is not taken
    // for the wanted one. On a timeout the pointer may hold such a dialog, which is why the result
    // depends on shown. The box is settled only after the dialog was found, and callers get null
    // if either step fails.
    RegisterInOrganizationDialog* waitRegistration(qint32 id)
    {
        RegisterInOrganizationDialog* dialog = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                dialog = rig_.current<RegisterInOrganizationDialog>();
                return dialog && dialog->organizationId() == id;
            },
            kWait);
        return shown && rig_.settleBox() ? dialog : nullptr;
    }
    // Bound to community 9. An empty function may be passed by tests that never get as far as
    // accepting.
    InvitationDialog* openInvitation(std::function<void()> onAccept)
    {
        rig_.facade()->showOrganizationInvitation(kInvited, QStringLiteral("Org 9"),
                                                  std::move(onAccept));
        return rig_.waitFor<InvitationDialog>();
    }
    // The events are delivered before the call returns, which lets the tests check the direct
    // effects of a click on the next line. The point is relative to the button, hence rect() and
    // not geometry().
    static void clickButton(QWidget* button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // Looks the row up by its id, so the tests don't depend on the order of the list. Returns
    // false if no row has the id or the row has no visible rectangle.
    bool clickOrganization(OrganizationsDialog* picker, qint32 id)
    {
        crv::gui::ListView* view = picker->list()->listView();
        QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data(crv::ModelOrganizations::IdRole).toInt() != id)
                continue;
            // Has to come before visualRect(): a row scrolled out of sight has a rectangle outside
            // the viewport, and the click would miss it.
            view->scrollTo(index);
            const QRect rect = view->visualRect(index);
            if (!rect.isValid())
                return false;
            // visualRect() is in viewport coordinates, so the click goes to the viewport and not
            // to the view around it.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
            return true;
        }
        return false;
    }

    // Shared by all tests: started in initTestCase(), stopped in cleanupTestCase(). What a test
    // changes on the server or in the account stays until something sets it back.
    DialogRig rig_;
};

// The shared runner creates and runs the test class, and its result becomes the exit code of the
// process.
int main(int argc, char** argv)
{
    return windowstest::runTests<TestOrganizationDialogs>(argc, argv);
}

#include "tst_organizationdialogs.moc"
