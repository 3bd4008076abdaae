// The own profile editor with its gender and birthday pickers, and the user
// name editor, on the real overlay against the loopback server: what each
// sends, when Save is active, and how the server's answers refill them.

#include "tests/gui/accountdialogs/ownaccountrig.h"

#include "base/api/apiwrapper.h"
#include "base/model/userinfo.h"
#include "config/runtimeconfig.h"
#include "gui/accountdialogs/linkinput.h"
#include "gui/accountdialogs/profiledialogs.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/dateinput.h"
#include "gui/widgets/datepicker.h"
#include "gui/widgets/dialogholder.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/textbutton.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/users.h"
#include "tl/schema/users/users.h"

#include <QCalendarWidget>
#include <QMutex>
#include <QPointer>
#include <QSignalSpy>

using accounttest::DialogRig;
using accounttest::kWait;
using crv::AliasChecker;
using crv::base::fromTLstring;
using crv::base::RVUserInfo;
using crv::gui::EditUserInfoDialog;
using crv::gui::EditUsernameDialog;
using crv::gui::UserBirthdayDialog;
using crv::gui::UserGenderDialog;
using tl::core::TLBool;
using tl::core::TLlong;
using tl::core::TLstring;

namespace {

// Stands for local midnight of this day: the server record is built from its start in seconds, the
// editor must show the date again, and the saved request must carry the same seconds. Both ends
// use the same time zone, so the round trip holds wherever the test runs.
const QDate kBirthday(1990, 5, 17);

// The full details the server holds for the own user.
QSharedPointer<tl::TL_userInfo> serverInfo()
{
    // These values are repeated as literals in the tests, and openFilled() waits for "Norway" in
    // the country input. A changed country here would make it time out in each test that uses it.
    return QSharedPointer<tl::TL_userInfo>::create(
        TLstring("Anna"), TLstring("Berg"), QSharedPointer<tl::TL_genderFemale>::create(),
        QSharedPointer<tl::TL_dateTime>::create(
            TLlong(quint64(kBirthday.startOfDay().toSecsSinceEpoch()))),
        TLstring("Norway"), TLstring("anna@example.com"), TLstring("Hello"), TLstring("Chief"),
        TLstring("Fjord Ltd"));
}

// Counts the notices of one peer, delivered in the same pass as the
// dialog's.
class PeerNotices : public crv::base::ContextMember {
public:
    PeerNotices(crv::base::Context* context, crv::base::RVPeerData* peer)
        : ContextMember(context), peer_(peer)
    {
    }
    // The flags are ignored: what matters is that the pass has reached this peer, not what changed
    // in it.
    void onPeerUpdated(crv::base::RVPeerData* peer, int) override
    {
        if (peer == peer_)
            ++count;
    }
    int count = 0;

private:
    // Not owned, and compared by address only.
    crv::base::RVPeerData* peer_;
};

// What the server answers to the full user request.
struct FullUserAnswer {
    // Held by setFullUser() while it stores and by the responder while it reads, so an answer
    // never mixes the body of one call with the delay of another.
    QMutex mutex;
    QByteArray body;
    int delayMs = 0;
};

}  // namespace

// One signed-in rig serves all tests, so the own user's alias and details and the request counts
// carry over from one to the next. For that reason tests set the alias they need, and compare
// request counts with a number taken beforehand instead of with zero. The server's full user
// answer and the first name limit are put back around each data row by init() and cleanup().
class TestProfileDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        QVERIFY(self());
        // The responder captures a copy of the shared pointer and not the test object, so the
        // answer lives as long as the responder does. It is read anew at each request, which lets
        // setFullUser() change the answer without installing another responder.
        auto answer = answer_;
        rig_.service.sessions->setResponder(tl::users::TLPGetFullUser::kTypeId,
                                            [answer](const testserver::ClientItem&) {
                                                QMutexLocker lock(&answer->mutex);
                                                testserver::Response response;
                                                response.body = answer->body;
                                                response.delayMs = answer->delayMs;
                                                return response;
                                            });
    }
    void cleanupTestCase()
    {
        rig_.service.sessions->setResponder(tl::users::TLPGetFullUser::kTypeId, {});
        rig_.stop();
    }
    // Runs before each data row. It only sets what the next request will be answered with; details
    // already in the model stay until such an answer arrives.
    void init() { setFullUser(true, 0); }
    void cleanup()
    {
        // Runs after a failed row as well, where an early return can leave a dialog open. The
        // overlay is emptied first, then the limit goes back to the value read when the test
        // object was made.
        QVERIFY(rig_.clearOverlay());
        setMaxFirstName(maxFirstName_);
    }

    void opensWithNamesAndRefills()
    {
        // Typing before the answer is replaced by the server's values.
        setFullUser(true, 1500);
        // The answer is held back 1500 ms, which leaves time to look at the editor and type into
        // it before the details come.
        const int asked = fullUserRequests();
        rig_.facade()->showEditUserInfoDialog();
        auto* dialog = rig_.waitFor<EditUserInfoDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Edit Profile"));
        QCOMPARE(dialog->acceptText(), QStringLiteral("Save"));
        EditUserInfoDialog::Content* content = dialog->content();
        // Until the details arrive the name comes from the peer in the model, and the gender and
        // birthday controls stay hidden.
        QCOMPARE(content->nameInput()->text(), self()->firstName());
        QCOMPARE(content->genderButton()->text(), QStringLiteral("Not specified"));
        QVERIFY(!content->genderButton()->isVisible());
        QVERIFY(!content->birthdayInput()->isVisible());
        content->countryInput()->setFocus();
        QTest::keyClicks(content->countryInput(), QStringLiteral("Typed"));
        QCOMPARE(content->countryInput()->text(), QStringLiteral("Typed"));
        QTRY_COMPARE_WITH_TIMEOUT(fullUserRequests(), asked + 1, kWait);
        // The country is the one input waited for. The comparisons after it don't wait, so the
        // refill has to have set the other inputs by the time the country shows.
        QTRY_COMPARE_WITH_TIMEOUT(content->countryInput()->text(), QStringLiteral("Norway"), kWait);
        QCOMPARE(content->nameInput()->text(), QStringLiteral("Anna"));
        QCOMPARE(content->lastNameInput()->text(), QStringLiteral("Berg"));
        QCOMPARE(content->organizationInput()->text(), QStringLiteral("Fjord Ltd"));
        QCOMPARE(content->titleInput()->text(), QStringLiteral("Chief"));
        QCOMPARE(content->emailInput()->text(), QStringLiteral("anna@example.com"));
        QCOMPARE(content->aboutInput()->text(), QStringLiteral("Hello"));
        QCOMPARE(content->genderButton()->text(), QStringLiteral("Female"));
        QCOMPARE(content->birthdayInput()->date(), kBirthday);
        // The two fixed inputs keep their width when the dialog is wider.
        const int organizationWidth = content->organizationInput()->width();
        // Lays the content out 100 pixels wider. The name input has to follow to the full content
        // width, while the organization input keeps the width measured before.
        content->layoutChildren(content->width() + 100);
        QCOMPARE(content->organizationInput()->width(), organizationWidth);
        QCOMPARE(content->nameInput()->width(), content->width());
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("profile_editor")));
    }

    // A later notice of the own user refills only while nothing was edited.
    void laterNoticeKeepsEdits_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::newRow("edited input kept") << true;
        QTest::newRow("untouched inputs refilled") << false;
    }
    void laterNoticeKeepsEdits()
    {
        QFETCH(bool, edit);
        EditUserInfoDialog* dialog = openFilled();
        QVERIFY(dialog);
        EditUserInfoDialog::Content* content = dialog->content();
        if (edit)
            QTest::keyClicks(content->aboutInput(), QStringLiteral("!"));
        // The model's details change, then a status change is announced.
        RVUserInfo changed = *self()->userInfo();
        // The details are changed in a copy and only the about text differs, so that one input
        // tells whether a refill took place.
        changed.setAbout(QStringLiteral("Changed"));
        self()->setUserInfo(changed);
        PeerNotices notices(rig_.context(), self());
        rig_.context()->peerUpdated(self(), crv::base::RVPeerData::UserUpdateFlags);
        // Once the count is 1 the pass has been delivered, and the dialog has had its notice too.
        // Without this wait the "edited input kept" row would pass merely because nothing had
        // arrived yet. That row ends with "Hello!", the server's "Hello" and the typed mark; the
        // other ends with "Changed".
        QTRY_COMPARE_WITH_TIMEOUT(notices.count, 1, kWait);
        QCOMPARE(content->aboutInput()->text(),
                 edit ? QStringLiteral("Hello!") : QStringLiteral("Changed"));
    }

    void save_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sent");
        // The empty text types nothing, so Save closes an untouched editor.
        QTest::newRow("unchanged sends nothing") << QString() << false;
        QTest::newRow("one letter sends the record") << QStringLiteral("x") << true;
    }
    void save()
    {
        QFETCH(QString, typed);
        QFETCH(bool, sent);
        EditUserInfoDialog* dialog = openFilled();
        QVERIFY(dialog);
        // Save deletes the dialog, so its closing is watched through a guarded pointer that turns
        // null; the plain pointer must not be used after the click.
        QPointer<EditUserInfoDialog> guard(dialog);
        const int before = rig_.count(tl::users::TLPEditUserInfo::kTypeId);
        QTest::keyClicks(dialog->content()->titleInput(), typed);
        QVERIFY(rig_.clickBox(true));
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        if (!sent) {
            // That nothing was sent can be judged only after the barrier. Compared at once, the
            // count would also match while a request was still on its way.
            QVERIFY(accounttest::requestBarrier(rig_));
            QCOMPARE(rig_.count(tl::users::TLPEditUserInfo::kTypeId), before);
            return;
        }
        const auto request = accounttest::waitDecoded<tl::users::TLPEditUserInfo>(rig_, before + 1);
        QVERIFY(request);
        // The conversion gives null for another kind of record, so the check below also proves
        // that full details were sent and not an empty record.
        tl::TL_inputUserInfo* info =
            request->userInfo ? request->userInfo->asInputUserInfo() : nullptr;
        QVERIFY(info);
        QCOMPARE(fromTLstring(info->realFirstName), QStringLiteral("Anna"));
        QCOMPARE(fromTLstring(info->realLastName), QStringLiteral("Berg"));
        QVERIFY(info->gender && info->gender->asGenderFemale());
        tl::TL_dateTime* birthday = info->birthday ? info->birthday->asDateTime() : nullptr;
        QVERIFY(birthday);
        QCOMPARE(qint64(birthday->timestamp_.value), kBirthday.startOfDay().toSecsSinceEpoch());
        QCOMPARE(fromTLstring(info->country), QStringLiteral("Norway"));
        QCOMPARE(fromTLstring(info->organization), QStringLiteral("Fjord Ltd"));
        // One edited field sends the whole record: "Chief" with the typed "x" becomes "Chiefx",
        // and the other fields must come back exactly as the server gave them.
        QCOMPARE(fromTLstring(info->title), QStringLiteral("Chiefx"));
        QCOMPARE(fromTLstring(info->email), QStringLiteral("anna@example.com"));
        QCOMPARE(fromTLstring(info->about), QStringLiteral("Hello"));
        QVERIFY(accounttest::requestBarrier(rig_));
        // Compared again after the barrier to catch a second request, which waiting for the first
        // one would not notice.
        QCOMPARE(rig_.count(tl::users::TLPEditUserInfo::kTypeId), before + 1);
    }

    void saveActive_data()
    {
        QTest::addColumn<int>("input");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("active");
        // The first column is an index into the inputs array of saveActive(). Both names are
        // required; the email may be empty, but once filled it must pass as an address, which
        // "abc" does not.
        QTest::newRow("empty name") << 0 << QString() << false;
        QTest::newRow("empty last name") << 1 << QString() << false;
        QTest::newRow("abc as email") << 2 << QStringLiteral("abc") << false;
        QTest::newRow("empty email") << 2 << QString() << true;
        QTest::newRow("empty about") << 3 << QString() << true;
    }
    void saveActive()
    {
        QFETCH(int, input);
        QFETCH(QString, text);
        QFETCH(bool, active);
        EditUserInfoDialog* dialog = openFilled();
        QVERIFY(dialog);
        EditUserInfoDialog::Content* content = dialog->content();
        // The order is fixed by the indexes in saveActive_data(): 0 name, 1 last name, 2 email, 3
        // about.
        crv::gui::LineInput* inputs[] = {content->nameInput(), content->lastNameInput(),
                                         content->emailInput(), content->aboutInput()};
        // The editor opens filled with the server's values, so the input is emptied first; a row
        // with an empty text then leaves it empty.
        inputs[input]->clear();
        QTest::keyClicks(inputs[input], text);
        QCOMPARE(dialog->canAccept(), active);
        // The holder's button is checked apart from the dialog's own answer, since the button has
        // to be updated after each edit.
        QCOMPARE(rig_.currentHolder()->acceptButton()->isActive(), active);
    }

    void limitsStopTyping()
    {
        // Set before the editor opens, so the limit holds however early the input takes it. The
        // server's "Anna" fits into 6 letters; of the 9 letters typed below, "Annabe" stays.
        setMaxFirstName(6);
        EditUserInfoDialog* dialog = openFilled();
        QVERIFY(dialog);
        crv::gui::LineInput* name = dialog->content()->nameInput();
        name->clear();
        QTest::keyClicks(name, QStringLiteral("Annabella"));
        QCOMPARE(name->text(), QStringLiteral("Annabe"));
    }

    void withoutDetailsSendsNothing()
    {
        setFullUser(false, 0);
        const int asked = fullUserRequests();
        rig_.facade()->showEditUserInfoDialog();
        auto* dialog = rig_.waitFor<EditUserInfoDialog>();
        QVERIFY(dialog);
        QPointer<EditUserInfoDialog> guard(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(fullUserRequests(), asked + 1, kWait);
        QVERIFY(rig_.waitAnswerTaken(tl::users::TLPGetFullUser::kTypeId));
        // Earlier tests leave details in the model. The checks below make sense only when the
        // empty record has replaced them, so the request, the answer and the model are waited for
        // in turn.
        QTRY_VERIFY_WITH_TIMEOUT(!self()->userInfo(), kWait);
        EditUserInfoDialog::Content* content = dialog->content();
        QCOMPARE(content->genderButton()->text(), QStringLiteral("Not specified"));
        QVERIFY(content->countryInput()->text().isEmpty());
        QCOMPARE(content->nameInput()->text(), self()->firstName());
        const int before = rig_.count(tl::users::TLPEditUserInfo::kTypeId);
        // An edit made without the server's details is dropped: Save still closes the editor, but
        // no request may go out.
        QTest::keyClicks(content->aboutInput(), QStringLiteral("new"));
        QVERIFY(rig_.clickBox(true));
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        QVERIFY(accounttest::requestBarrier(rig_));
        QCOMPARE(rig_.count(tl::users::TLPEditUserInfo::kTypeId), before);
    }

    void genderPicker_data()
    {
        // Both numbers are RVUserInfo::Gender values and also select the picker's button: 0 not
        // specified, 1 male, 2 female.
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("pick");
        QTest::addColumn<QString>("text");
        QTest::newRow("female") << 1 << 2 << QStringLiteral("Female");
        QTest::newRow("male") << 2 << 1 << QStringLiteral("Male");
        QTest::newRow("not specified") << 2 << 0 << QStringLiteral("Not specified");
    }
    void genderPicker()
    {
        QFETCH(int, start);
        QFETCH(int, pick);
        QFETCH(QString, text);
        EditUserInfoDialog* dialog = openFilled();
        QVERIFY(dialog);
        EditUserInfoDialog::Content* content = dialog->content();
        // The server's details say female, so each row sets its own start value; it differs from
        // the pick, and a picker that changed nothing would fail.
        content->setGender(RVUserInfo::Gender(start));
        // The signal is emitted directly, so opening the picker does not depend on where the
        // button lies or whether it can be clicked.
        emit content->genderButton()->clicked();
        auto* picker = rig_.waitFor<UserGenderDialog>();
        QVERIFY(picker);
        QPointer<UserGenderDialog> guard(picker);
        QCOMPARE(picker->title(), QStringLiteral("Gender"));
        QVERIFY(picker->button(start)->isChecked());
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("profile_gender")));
        // One click on a choice is enough: the picker closes by itself, with no Save.
        QTest::mouseClick(picker->button(pick), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        QCOMPARE(int(content->gender()), pick);
        QCOMPARE(content->genderButton()->text(), text);
        // The value must reach the record built for sending, not just the button's text.
        QCOMPARE(int(content->userInfo().gender()), pick);
    }

    void birthdayPicker()
    {
        auto* picker = new UserBirthdayDialog(kBirthday);
        // The spy keeps what it recorded after the picker is deleted, so the chosen date can be
        // read once the guard is null.
        QSignalSpy chosen(picker, &UserBirthdayDialog::selected);
        QPointer<UserBirthdayDialog> guard(picker);
        rig_.facade()->showDialog(picker, true, false);
        QVERIFY(rig_.waitFor<UserBirthdayDialog>());
        QCOMPARE(picker->title(), QStringLiteral("Birthday"));
        QCalendarWidget* calendar = picker->calendar();
        QCOMPARE(calendar->minimumDate(), QDate(1900, 1, 1));
        QCOMPARE(calendar->maximumDate(), QDate::currentDate());
        QCOMPARE(calendar->selectedDate(), kBirthday);
        QCOMPARE(calendar->verticalHeaderFormat(), QCalendarWidget::NoVerticalHeader);
        QVERIFY(calendar->isGridVisible());
        QCOMPARE(calendar->geometry(), picker->rect());
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("profile_birthday")));
        calendar->setSelectedDate(QDate(1985, 2, 3));
        // Selecting a date does not close the picker; Return on the holder accepts it, and the
        // signal has to come exactly once.
        QTest::keyClick(rig_.currentHolder(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().toDate(), QDate(1985, 2, 3));
    }

    void usernameSave_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("typed");  // "-" clears the input
        QTest::addColumn<int>("server");     // 1 free, 0 taken, -1 not asked
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("sent");  // "!" nothing
        QTest::newRow("save at once")
            << "anna_b" << QString() << -1 << int(AliasChecker::Empty) << QString() << true << "!";
        // The input is cleared and the old name typed letter by letter. The state ends at
        // Unchanged, and no check may be sent for the partial names on the way.
        QTest::newRow("typed back")
            << "anna_b"
            << "-anna_b" << -1 << int(AliasChecker::Unchanged) << QString() << true << "!";
        // The empty text in the last column means a request with an empty name, which removes the
        // current one. It differs from "!", where no request may be sent.
        QTest::newRow("cleared name")
            << "anna_b"
            << "-" << -1 << int(AliasChecker::Empty) << QString() << true << QString();
        // The letter is typed and then cleared, so the input has been edited and is back at the
        // empty current name: Unchanged, not the Empty state of a freshly opened dialog.
        QTest::newRow("cleared without name")
            << QString() << "x-" << -1 << int(AliasChecker::Unchanged) << QString() << true << "!";
        QTest::newRow("available") << QString() << "anna_new" << 1 << int(AliasChecker::Available)
                                   << "Available" << true << "anna_new";
        QTest::newRow("taken") << "anna_b"
                               << "-taken_name" << 0 << int(AliasChecker::Occupied) << "Occupied"
                               << false << "!";
        QTest::newRow("too short") << QString() << "abc" << -1 << int(AliasChecker::TooShort)
                                   << "Too short" << false << "!";
    }
    void usernameSave()
    {
        QFETCH(QString, current);
        QFETCH(QString, typed);
        QFETCH(int, server);
        QFETCH(int, state);
        QFETCH(QString, verdict);
        QFETCH(bool, active);
        QFETCH(QString, sent);
        // Set before the dialog opens, since the input must start with this name; it also replaces
        // whatever an earlier row left.
        self()->setAlias(current);
        const int checks = rig_.count(tl::alias::TLPCheckAlias::kTypeId);
        if (server >= 0) {
            // The answer has to name the alias being checked, so the text after the clearing mark
            // is taken: "-taken_name" gives "taken_name". In "anna_new" no mark is found, the
            // index is -1, and the text from position 0 is the whole name.
            rig_.answer(tl::alias::TLPCheckAlias::kTypeId,
                        nettest::serializedBytes(tl::alias::TL_checkAliasResponse(
                            TLstring(typed.mid(typed.indexOf('-') + 1)), TLBool(server == 1))));
        }
        rig_.facade()->showEditUsernameDialog();
        auto* dialog = rig_.waitFor<EditUsernameDialog>();
        QVERIFY(dialog);
        QPointer<EditUsernameDialog> guard(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Edit Username"));
        QCOMPARE(dialog->cancelText(), QStringLiteral("Close"));
        crv::gui::LineInput* input = dialog->input();
        QCOMPARE(input->text(), current);
        QCOMPARE(input->caption(), QStringLiteral("Username"));
        // A freshly opened dialog is in the Empty state even when the input holds a name; nothing
        // has been checked yet.
        QCOMPARE(dialog->checker().state(), int(AliasChecker::Empty));
        for (const QChar c : typed) {
            if (c == QLatin1Char('-'))
                input->clear();
            else
                QTest::keyClick(input, c.toLatin1());
        }
        QTRY_COMPARE_WITH_TIMEOUT(dialog->checker().state(), state, kWait);
        QCOMPARE(crv::gui::linkStateText(dialog->checker().state()), verdict);
        // A whole typed name costs one check at most, not one for each letter, and rows marked -1
        // must not ask at all.
        QCOMPARE(rig_.count(tl::alias::TLPCheckAlias::kTypeId), checks + (server >= 0 ? 1 : 0));
        QCOMPARE(dialog->canAccept(), active);
        QCOMPARE(rig_.currentHolder()->acceptButton()->isActive(), active);
        if (!verdict.isEmpty()) {
            const QRect below(input->x(), input->y() + input->height(), input->width(),
                              dialog->height() - input->height());
            QVERIFY(accounttest::showsColor(dialog, below, crv::gui::linkStateColor(state)));
            QVERIFY(DialogRig::save(rig_.currentHolder(),
                                    QStringLiteral("username_") + QString::number(state)));
        }
        // Rows with Save inactive end here with the dialog still open; cleanup() removes it.
        if (!active)
            return;
        const int before = rig_.count(tl::alias::TLPUpdateAlias::kTypeId);
        QVERIFY(rig_.clickBox(true));
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        if (sent == QLatin1String("!")) {
            QVERIFY(accounttest::requestBarrier(rig_));
            QCOMPARE(rig_.count(tl::alias::TLPUpdateAlias::kTypeId), before);
            return;
        }
        const auto request = accounttest::waitDecoded<tl::alias::TLPUpdateAlias>(rig_, before + 1);
        QVERIFY(request);
        QVERIFY(request->aliasType && request->aliasType->asAliasTypeUser());
        QCOMPARE(fromTLstring(request->alias), sent);
    }

    void usernameInput()
    {
        self()->setAlias(QString());
        rig_.facade()->showEditUsernameDialog();
        auto* dialog = rig_.waitFor<EditUsernameDialog>();
        QVERIFY(dialog);
        crv::gui::LineInput* input = dialog->input();
        // The space and the hyphen are dropped as they are typed, and so is the accented letter
        // sent next, leaving "abcd".
        QTest::keyClicks(input, QStringLiteral("a b-cd"));
        // The key and its text are given separately here, so the input receives exactly this
        // non-ASCII letter.
        QTest::sendKeyEvent(QTest::Click, input, Qt::Key_Eacute, QStringLiteral("\u00e9"),
                            Qt::NoModifier);
        QCOMPARE(input->text(), QStringLiteral("abcd"));
        input->clear();
        // Of 40 letters typed, the first 32 stay.
        QTest::keyClicks(input, QString(40, QLatin1Char('z')));
        QCOMPARE(input->text(), QString(32, QLatin1Char('z')));
    }

    // A refused edit or user name is only logged by the request API.
    void failuresOnlyLogged()
    {
        const QByteArray refusal = nettest::serializedBytes(tl::TL_errorNotFound());
        rig_.answer(tl::users::TLPEditUserInfo::kTypeId, refusal, true);
        rig_.answer(tl::alias::TLPUpdateAlias::kTypeId, refusal, true);
        testsupport::LogRecorder log;
        EditUserInfoDialog* editor = openFilled();
        QVERIFY(editor);
        // Without an edit Save would send nothing, and there would be no refusal to log.
        QTest::keyClicks(editor->content()->aboutInput(), QStringLiteral("?"));
        QVERIFY(rig_.clickBox(true));
        QTRY_VERIFY_WITH_TIMEOUT(
            accounttest::apiErrors(log).contains(QStringLiteral("TLPEditUserInfo Error::NotFound")),
            kWait);
        // With a name set, clearing the input is a real change, so Save sends the update that the
        // server refuses.
        self()->setAlias(QStringLiteral("anna_b"));
        rig_.facade()->showEditUsernameDialog();
        auto* names = rig_.waitFor<EditUsernameDialog>();
        QVERIFY(names);
        names->input()->clear();
        QTRY_COMPARE_WITH_TIMEOUT(names->checker().state(), int(AliasChecker::Empty), kWait);
        QVERIFY(rig_.clickBox(true));
        QTRY_VERIFY_WITH_TIMEOUT(accounttest::apiErrors(log).contains(QStringLiteral(
                                     "TLPUpdateAlias(TL_aliasTypeUser) Error::NotFound")),
                                 kWait);
        // Both dialogs have closed and neither refusal has opened a box.
        QVERIFY(!rig_.currentBox());
        rig_.answer(tl::users::TLPEditUserInfo::kTypeId, QByteArray());
        rig_.answer(tl::alias::TLPUpdateAlias::kTypeId, QByteArray());
    }

private:
    crv::base::RVUser* self() const
    {
        // Null while the model has no own user. initTestCase() checks this once, and the tests
        // then use the result unchecked.
        crv::base::RVPeerData* peer = rig_.model()->selfUser();
        return peer ? peer->toUser() : nullptr;
    }
    static void setMaxFirstName(qint32 length)
    {
        // The whole configuration is copied and written back, so the other limits keep their
        // values.
        crv::config::RuntimeConfig limits = crv::config::runtimeConfig();
        limits.maxFirstNameLength = length;
        crv::config::setRuntimeConfig(limits);
    }
    int fullUserRequests() const
    {
        return accounttest::organizationRequests(rig_, tl::users::TLPGetFullUser::kTypeId);
    }
    void setFullUser(bool withInfo, int delayMs)
    {
        using namespace tl::core;
        const qint64 id = rig_.model()->selfUserId();
        QSharedPointer<tl::TLUserInfo> info = serverInfo();
        if (!withInfo)
            info = QSharedPointer<tl::TL_userInfoEmpty>::create();
        const QByteArray body = nettest::serializedBytes(
            tl::TL_userFull(accounttest::personRecord(qint32(id), QStringLiteral("Anna"),
                                                      QStringLiteral("Berg"), false, false),
                            info));
        // The body is serialized before the lock is taken, so the responder is kept waiting only
        // while the two values are stored.
        QMutexLocker lock(&answer_->mutex);
        answer_->body = body;
        answer_->delayMs = delayMs;
    }
    // Opens the editor and waits for the server's details in it.
    EditUserInfoDialog* openFilled()
    {
        rig_.facade()->showEditUserInfoDialog();
        auto* dialog = rig_.waitFor<EditUserInfoDialog>();
        // The wait runs the event loop, which lets the server's answer come in. On a timeout the
        // result is null and the caller verifies it, because QVERIFY cannot be used in a function
        // that returns a value.
        if (!dialog || !QTest::qWaitFor(
                           [dialog] {
                               return dialog->content()->isFilledWithInfo() &&
                                      dialog->content()->countryInput()->text() ==
                                          QLatin1String("Norway");
                           },
                           kWait))
            return nullptr;
        return dialog;
    }
    accounttest::AccountRig rig_;
    // Read while the test object is made, before a test lowers the limit, so cleanup() has the
    // original value to restore.
    const qint32 maxFirstName_ = crv::config::runtimeConfig().maxFirstNameLength;
    // Shared with the responder installed in initTestCase(); setFullUser() changes the contents
    // and never replaces the object, or the responder would go on reading the old one.
    std::shared_ptr<FullUserAnswer> answer_ = std::make_shared<FullUserAnswer>();
};

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestProfileDialogs>(argc, argv);
}

#include "tst_profiledialogs.moc"
