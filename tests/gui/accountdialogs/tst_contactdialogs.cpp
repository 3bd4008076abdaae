// The contacts dialog and the contact editor on the real overlay: the two
// lists, the search, the editor's modes with their requests as the loopback
// server sees them, and when the editor may accept.

#include "tests/gui/accountdialogs/accountrig.h"

#include "gui/accountdialogs/contactdialogs.h"
#include "gui/mainscreen/abstractview.h"
#include "gui/profiles/userslist.h"
#include "gui/widgets/dialogholder.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/phoneinput.h"
#include "gui/widgets/searchfield.h"
#include "gui/widgets/segmentedbutton.h"
#include "tl/schema/contacts/contacts.h"
#include "tl/schema/root/contacts.h"

using accounttest::DialogRig;
using accounttest::kWait;
using crv::base::fromTLstring;
using crv::gui::ContactInfoDialog;
using crv::gui::ContactsDialog;
using crv::gui::MainScreen;
namespace contacts = tl::contacts;

namespace {

// The profile view: remembers the peer it was given.
class ProfileView : public crv::gui::AbstractView {
public:
    // Built by the maker registered in initTestCase, so the tests never hold a pointer to a view
    // and read its result from the static field.
    explicit ProfileView(MainScreen* screen) : AbstractView(screen) {}
    int viewId() override { return 3; }
    // A null peer is recorded as 0, the same value the tests reset to, so 0 means that no profile
    // was shown.
    void setPeer(crv::base::RVPeerData* peer) override { shown = peer ? peer->id() : 0; }

    // Static, so the value outlives the view that set it. It also carries over from one data row
    // to the next, so a test has to reset it before it acts.
    static inline qint64 shown = 0;
};

// The ids added in initTestCase. The rest of the file relies on which list each of them belongs
// to, so a new person has to be entered here as well before the list checks can see it.
const QSet<qint64> kPeople = {501, 502, 503, 504, 505};

// The people of the test the list shows.
QSet<qint64> shownPeople(crv::gui::UsersList* list)
{
    // Ids outside kPeople are dropped, so other rows in the list cannot upset a comparison. Being
    // a set, the result says nothing about the order of the rows or about one shown twice.
    QSet<qint64> out;
    for (qint64 id : accounttest::shownIds(list)) {
        if (kPeople.contains(id))
            out.insert(id);
    }
    return out;
}

}  // namespace

// The test functions share one rig and one set of people. Only the overlay is emptied between
// them, and Qt Test runs cleanup after each data row too, so every row opens its own dialog.
// Anything else a row changes, such as a user's phone or the recorded requests, has to be reset by
// the test itself.
class TestContactDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The key 3 equals ProfileView::viewId(). The maker is set before the rig starts, so it is
        // in place for whatever the main screen opens later.
        MainScreen::setViewMaker(3, [](MainScreen* screen) { return new ProfileView(screen); });
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        // The two trailing flags decide where a person turns up. Anna and Boris take the defaults
        // and are expected under the first segment, Carla and Bogdan with false, true under the
        // second. Elena with false, false is in neither list, which makes her the non-contact for
        // the editor tests.
        QVERIFY(accounttest::addPerson(rig_, 501, QStringLiteral("Anna")));
        QVERIFY(accounttest::addPerson(rig_, 502, QStringLiteral("Boris")));
        QVERIFY(accounttest::addPerson(rig_, 503, QStringLiteral("Carla"), false, true));
        QVERIFY(accounttest::addPerson(rig_, 504, QStringLiteral("Bogdan"), false, true));
        QVERIFY(accounttest::addPerson(rig_, 505, QStringLiteral("Elena"), false, false));
    }
    void cleanupTestCase()
    {
        rig_.stop();
        // The maker is registered on the class, not in the rig, so stopping the rig does not drop
        // it. An empty function clears it once the window no longer needs it.
        MainScreen::setViewMaker(3, {});
    }
    void cleanup() { QVERIFY(rig_.clearOverlay()); }

    void lists()
    {
        rig_.facade()->showContactsDialog();
        auto* dialog = rig_.waitFor<ContactsDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Contacts"));
        QCOMPARE(dialog->acceptText(), QStringLiteral("Add Contact"));
        QVERIFY(dialog->switchButton()->isVisible());
        crv::gui::UsersList* list = dialog->usersList();
        QCOMPARE(list->listView()->emptyText(), QStringLiteral("No contacts found"));
        // Polled rather than compared once, because the rows may arrive after the dialog is up.
        // Elena must be missing here as well as under the other segment.
        QTRY_COMPARE_WITH_TIMEOUT(shownPeople(list), (QSet<qint64>{501, 502}), kWait);
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("contacts_private")));

        // The list pointer stays in use after the switch: both segments are expected to show
        // through the same UsersList.
        QTest::mouseClick(dialog->switchButton()->segment(1), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shownPeople(list), (QSet<qint64>{503, 504}), kWait);
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("contacts_public")));

        // The search text filters both lists.
        QTest::keyClicks(list->searchField()->input(), QStringLiteral("Bo"));
        // Of the second list's Carla and Bogdan only Bogdan matches "Bo". The text is not typed
        // again after the switch back, so Boris without Anna shows that the filter survives a
        // change of segment.
        QTRY_COMPARE_WITH_TIMEOUT(shownPeople(list), (QSet<qint64>{504}), kWait);
        QTest::mouseClick(dialog->switchButton()->segment(0), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shownPeople(list), (QSet<qint64>{502}), kWait);
        // None of the five names contains these letters, so the expected set is empty whichever
        // list is on show.
        QTest::keyClicks(list->searchField()->input(), QStringLiteral("xyz"));
        QTRY_COMPARE_WITH_TIMEOUT(shownPeople(list), QSet<qint64>(), kWait);
    }

    void personClick_data()
    {
        QTest::addColumn<bool>("known");
        QTest::newRow("opens the profile") << true;
        QTest::newRow("unknown person only closes") << false;
    }
    void personClick()
    {
        QFETCH(bool, known);
        // The row before may have left 501 here, which would be taken for a profile opened by this
        // one.
        ProfileView::shown = 0;
        rig_.facade()->showContactsDialog();
        auto* dialog = rig_.waitFor<ContactsDialog>();
        QVERIFY(dialog);
        QPointer<ContactsDialog> guard(dialog);
        // Person 999 was never added and so has no row to click. The list's signal is emitted by
        // hand instead, which takes the dialog through the same handler with an id that nobody
        // knows.
        if (known)
            QVERIFY(accounttest::clickRow(dialog->usersList(), 501));
        else
            emit dialog->usersList()->peerClicked(PeerId{PeerId::User, 999});
        // The guard turns null when the dialog is destroyed. From here on the raw pointer must not
        // be used.
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        // Read once, without waiting: the profile has to be open by the time the dialog is gone.
        QCOMPARE(ProfileView::shown, known ? 501 : 0);
    }

    void addContactOpensEditor()
    {
        rig_.facade()->showContactsDialog();
        auto* dialog = rig_.waitFor<ContactsDialog>();
        QVERIFY(dialog);
        QPointer<ContactsDialog> guard(dialog);
        QVERIFY(rig_.clickBox(true));
        // The contacts dialog has to go away before the editor is looked for, so this also shows
        // that the editor replaces it instead of stacking on top.
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        auto* editor = rig_.waitFor<ContactInfoDialog>();
        QVERIFY(editor);
        QCOMPARE(editor->mode(), int(ContactInfoDialog::ImportContact));
        QCOMPARE(editor->title(), QStringLiteral("Add Contact"));
        QVERIFY(editor->phoneInput()->isVisible());
        QVERIFY(editor->emailInput()->isVisible());
        QVERIFY(editor->firstNameInput()->text().isEmpty());
        // The phone input stands between the last name and the e-mail, as
        // wide as they are and as high as its own number field.
        QWidget* lastName = editor->lastNameInput();
        QWidget* phone = editor->phoneInput();
        QWidget* email = editor->emailInput();
        // QRect::bottom() is top + height - 1, so this is the visible spacing plus one. With a
        // field at 0 of height 40 and the next at 50, bottom is 39 and gap is 11 for 10 free
        // pixels. The checks below use the same formula, so the extra one cancels out.
        const int gap = lastName->geometry().top() - editor->firstNameInput()->geometry().bottom();
        QVERIFY(gap > 0);
        QCOMPARE(phone->geometry().top(), lastName->geometry().bottom() + gap);
        QCOMPARE(phone->width(), lastName->width());
        // Without this, an input and a number field both collapsed to zero height would pass the
        // next comparison.
        QVERIFY(phone->height() > 0);
        QCOMPARE(phone->height(), editor->phoneInput()->numberInput()->height());
        QCOMPARE(email->geometry().top(), phone->geometry().bottom() + gap);
        QVERIFY(editor->phoneInput()->numberInput()->isVisible());
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("contact_add")));
    }

    // The profile's opener picks the mode from the user's contact state.
    void editorModes_data()
    {
        QTest::addColumn<qint32>("id");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("email");
        QTest::addColumn<int>("mode");
        // Person 501 has a phone as well, yet mode 0 is expected: being a contact counts before
        // any phone or e-mail. The other rows use 505, who is no contact, so there the two fields
        // decide.
        QTest::newRow("a contact: edit") << 501 << "+4915123456"
                                         << "" << 0;
        QTest::newRow("with a phone: import") << 505 << "+4915123456"
                                              << "" << 1;
        QTest::newRow("with an e-mail: import") << 505 << ""
                                                << "elena@example.com" << 1;
        QTest::newRow("neither: add the known user") << 505 << ""
                                                     << "" << 2;
    }
    void editorModes()
    {
        QFETCH(qint32, id);
        QFETCH(QString, phone);
        QFETCH(QString, email);
        QFETCH(int, mode);
        crv::base::RVUser* user = rig_.model()->user(id);
        QVERIFY(user);
        // Set before the editor is opened, since the opener chooses the mode from the user's data
        // at that moment.
        user->setPhone(phone);
        user->setEmail(email);
        rig_.facade()->showContactInfoDialog(user);
        auto* dialog = rig_.waitFor<ContactInfoDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->mode(), mode);
        QCOMPARE(dialog->userId(), qint64(id));
        QCOMPARE(dialog->firstNameInput()->text(), user->firstName());
        QCOMPARE(dialog->lastNameInput()->text(), user->lastName());
        // The input holds digits only: "+4915123456" is expected back as "4915123456". The QString
        // copy is needed because remove() changes the string it is called on.
        QCOMPARE(dialog->phoneInput()->phone(), QString(phone).remove(QLatin1Char('+')));
        QCOMPARE(dialog->emailInput()->text(), email);
        // The user belongs to the rig's model and lives on after this row, so the fields are
        // emptied again for the tests that follow.
        user->setPhone(QString());
        user->setEmail(QString());
    }

    void canAccept_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("active");

        // The phone and e-mail are good in these rows, so the empty last name alone must block all
        // three modes. Modes 0 and 2 never get the phone and e-mail columns typed in.
        for (int mode : {0, 1, 2})
            QTest::addRow("mode %d, empty last name", mode) << mode << ""
                                                            << "49"
                                                            << "15123456"
                                                            << "a@example.com" << false;
        QTest::newRow("edit, names only") << 0 << "Doe"
                                          << ""
                                          << ""
                                          << "" << true;
        QTest::newRow("known user, names only") << 2 << "Doe"
                                                << ""
                                                << ""
                                                << "" << true;
        // The same names are enough in modes 0 and 2. An import also needs a way to reach the
        // person, either a phone or an e-mail.
        QTest::newRow("import, names only") << 1 << "Doe"
                                            << ""
                                            << ""
                                            << "" << false;
        // This row and the next mark the limit: with code 49, "12345" is refused and "123456"
        // accepted.
        QTest::newRow("import, five-character number") << 1 << "Doe"
                                                       << "49"
                                                       << "12345"
                                                       << "" << false;
        QTest::newRow("import, six-character number") << 1 << "Doe"
                                                      << "49"
                                                      << "123456"
                                                      << "" << true;
        QTest::newRow("import, e-mail alone") << 1 << "Doe"
                                              << ""
                                              << ""
                                              << "jo@example.com" << true;
        // One good way is enough: the valid phone carries the import although "jo@" is no usable
        // address. In the next row the phone is too short as well, and nothing is left to accept.
        QTest::newRow("import, valid phone, rejected e-mail") << 1 << "Doe"
                                                              << "49"
                                                              << "15123456"
                                                              << "jo@" << true;
        QTest::newRow("import, short phone, rejected e-mail") << 1 << "Doe"
                                                              << "49"
                                                              << "123"
                                                              << "jo@" << false;
    }
    void canAccept()
    {
        QFETCH(int, mode);
        QFETCH(QString, last);
        QFETCH(QString, code);
        QFETCH(QString, number);
        QFETCH(QString, email);
        QFETCH(bool, active);
        // Built directly with the wanted mode, so the opener's own choice plays no part. The last
        // name starts empty and is typed below, which makes the accept state follow live input.
        rig_.facade()->showDialog(
            new ContactInfoDialog(mode, 501, QStringLiteral("Jo"), QString(), QString(), QString()),
            true, false);
        auto* dialog = rig_.waitFor<ContactInfoDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->phoneInput()->isVisible(), mode == 1);
        QCOMPARE(dialog->emailInput()->isVisible(), mode == 1);
        QTest::keyClicks(dialog->lastNameInput(), last);
        // The phone and e-mail inputs are hidden in the other modes, so there is nothing to type
        // into.
        if (mode == 1) {
            dialog->phoneInput()->setCode(code);
            QTest::keyClicks(dialog->phoneInput()->numberInput(), number);
            QTest::keyClicks(dialog->emailInput(), email);
        }
        QCOMPARE(rig_.currentHolder()->acceptButton()->isActive(), active);
        QPointer<ContactInfoDialog> guard(dialog);
        // Return goes to the holder, not to an input. While accepting is not allowed, the key must
        // do nothing and the same dialog must remain the current one.
        QTest::keyClick(rig_.currentHolder(), Qt::Key_Return);
        if (!active)
            QCOMPARE(rig_.current<ContactInfoDialog>(), dialog);
    }

    void requests_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("edit contact") << 0;
        QTest::newRow("import by phone and e-mail") << 1;
        QTest::newRow("add known user") << 2;
    }
    void requests()
    {
        QFETCH(int, mode);
        // Requests left by earlier rows would otherwise be found by waitDecoded and checked in
        // place of this row's.
        rig_.service.sessions->clearRecords();
        rig_.facade()->showDialog(
            new ContactInfoDialog(mode, 505, QStringLiteral("Elena"), QStringLiteral("Tester"),
                                  QStringLiteral("4915123456"),
                                  QStringLiteral("elena@example.com")),
            true, false);
        auto* dialog = rig_.waitFor<ContactInfoDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(),
                 mode == 0 ? QStringLiteral("Edit Contact") : QStringLiteral("Add Contact"));
        QCOMPARE(dialog->acceptText(),
                 mode == 0 ? QStringLiteral("Save") : QStringLiteral("Add Contact"));
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("contact_mode%1").arg(mode)));
        // Turns "Tester" into "Tester2", so the request checks below can tell the edited text from
        // the name the dialog was opened with.
        QTest::keyClicks(dialog->lastNameInput(), QStringLiteral("2"));
        QPointer<ContactInfoDialog> guard(dialog);
        QVERIFY(rig_.clickBox(true));
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        // Each mode sends its own request type. Editing and adding name the user by id, while an
        // import carries a list of contacts with phone and e-mail.
        if (mode == 0) {
            const auto request = accounttest::waitDecoded<contacts::TLPEditContact>(rig_);
            QVERIFY(request);
            QCOMPARE(request->userId.value, 505);
            QCOMPARE(fromTLstring(request->firstName), QStringLiteral("Elena"));
            QCOMPARE(fromTLstring(request->lastName), QStringLiteral("Tester2"));
        } else if (mode == 2) {
            const auto request = accounttest::waitDecoded<contacts::TLPAddContact>(rig_);
            QVERIFY(request);
            QCOMPARE(request->userId.value, 505);
            QCOMPARE(fromTLstring(request->firstName), QStringLiteral("Elena"));
            QCOMPARE(fromTLstring(request->lastName), QStringLiteral("Tester2"));
        } else {
            const auto request = accounttest::waitDecoded<contacts::TLPImportContacts>(rig_);
            QVERIFY(request);
            QCOMPARE(request->contacts.size(), 1);
            tl::TL_inputContact* contact = request->contacts.first()->asInputContact();
            QVERIFY(contact);
            // The dialog was given the number without a plus. The request has to carry it with
            // one: "4915123456" becomes "+4915123456".
            QCOMPARE(fromTLstring(contact->phone), QStringLiteral("+4915123456"));
            QCOMPARE(fromTLstring(contact->email), QStringLiteral("elena@example.com"));
            QCOMPARE(fromTLstring(contact->firstName), QStringLiteral("Elena"));
            QCOMPARE(fromTLstring(contact->lastName), QStringLiteral("Tester2"));
        }
    }

    // Return in the phone number accepts as it does in the other inputs,
    // once the number is long enough; a short number keeps the editor open.
    void returnInThePhoneNumber_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("sent");
        QTest::newRow("valid number") << QStringLiteral("15199990") << true;
        QTest::newRow("short number") << QStringLiteral("1519") << false;
    }
    void returnInThePhoneNumber()
    {
        QFETCH(QString, number);
        QFETCH(bool, sent);
        rig_.service.sessions->clearRecords();
        // User id 0, as there is no known user behind this contact. The phone argument holds just
        // the code 49, so the number field starts empty and takes what is typed.
        rig_.facade()->showDialog(
            new ContactInfoDialog(ContactInfoDialog::ImportContact, 0, QStringLiteral("Eva"),
                                  QStringLiteral("Lind"), QStringLiteral("49"), QString()),
            true, false);
        auto* dialog = rig_.waitFor<ContactInfoDialog>();
        QVERIFY(dialog);
        QPointer<ContactInfoDialog> guard(dialog);
        QTest::keyClicks(dialog->phoneInput()->numberInput(), number);
        QCOMPARE(dialog->canAccept(), sent);
        // Sent to the number field itself, unlike in canAccept, because the key has to find its
        // way from this inner input to the dialog's accept.
        QTest::keyClick(dialog->phoneInput()->numberInput(), Qt::Key_Return);
        if (!sent) {
            QVERIFY(!guard.isNull());
            // A dialog that is closing may still exist for a while, so a live guard alone does not
            // prove that it stayed open. The holder must not have finished either.
            QVERIFY(!dialog->holder()->isFinished());
            QVERIFY(
                rig_.service.sessions->arrivals(contacts::TLPImportContacts::kTypeId).isEmpty());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        const auto request = accounttest::waitDecoded<contacts::TLPImportContacts>(rig_);
        QVERIFY(request);
        QCOMPARE(request->contacts.size(), 1);
        tl::TL_inputContact* contact = request->contacts.first()->asInputContact();
        QVERIFY(contact);
        // Code and number are joined behind a plus: 49 and "15199990" give "+4915199990".
        QCOMPARE(fromTLstring(contact->phone), QStringLiteral("+49") + number);
        QCOMPARE(fromTLstring(contact->firstName), QStringLiteral("Eva"));
        QCOMPARE(fromTLstring(contact->lastName), QStringLiteral("Lind"));
    }

private:
    accounttest::AccountRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestContactDialogs>(argc, argv);
}

#include "tst_contactdialogs.moc"
