// Two-step verification and the e-mail sign-in password on the real overlay
// of the signed-in main window, against the loopback server's account
// security state: the password prompt and its callers (the settings item,
// leaving the organisation, deleting the account), enabling, the settings
// menu with its change, address and turn-off actions, the reset by a mailed
// code, the change of the e-mail sign-in password, and secrets kept out of
// the log and the settings files.

#include "app/core/appservices.h"
#include "config/globalconfig.h"
#include "config/runtimeconfig.h"
#include "gui/accountdialogs/changeemailpassworddialog.h"
#include "gui/accountdialogs/passcodedialog.h"
#include "gui/accountdialogs/twostepdialogs.h"
#include "gui/widgets/label.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/textbutton.h"
#include "tests/gui/callmeetingdialogs/dialogrig.h"
#include "tests/server/accountsecurityservice.h"
#include "tl/schema/account/account.h"
#include "tl/schema/auth/email.h"
#include "tl/schema/organization/requests.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace crv::gui;
using dialogtest::DialogRig;
using dialogtest::kWait;
using testserver::AccountSecurityService;

namespace acc = tl::account;

namespace {

const QString kErrorHappened = QStringLiteral("Error happened");

// The requests of a method the server saw, decoded.
template <class Request>
QList<QSharedPointer<Request>> sent(const DialogRig& rig)
{
    // Holds what arrived since init() last cleared the records, so the tests can compare its size
    // with plain numbers. An entry is null if the bytes decode to another type than Request.
    QList<QSharedPointer<Request>> out;
    for (const testserver::ClientItem& item : rig.service.sessions->arrivals(Request::kTypeId)) {
        tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
        out.append(tl::testsupport::readRequest(in).dynamicCast<Request>());
    }
    return out;
}

// fromStdString() reads the bytes as UTF-8, so texts beyond ASCII compare correctly too.
QString textOf(const tl::core::TLstring& text)
{
    return QString::fromStdString(text.cdata(tl::core::TLstring::kTypeId)->value);
}

// The texts the inputs hold at the moment the dialog's holder finishes.
struct FinishRecord {
    bool finished = false;
    QStringList texts;
};

// Has to be called before the step that closes the dialog. The record is shared with the connected
// lambda, so the test can read it after the dialog has been deleted. The dialog is the context of
// the connection, which therefore ends with it.
std::shared_ptr<FinishRecord> watchFinish(Dialog* dialog, const QList<LineInput*>& inputs)
{
    auto record = std::make_shared<FinishRecord>();
    // Guarded pointers, since an input may already be destroyed when the holder finishes. Such an
    // input is noted as "gone", a text that is not empty and so makes allEmpty() fail.
    QList<QPointer<LineInput>> held(inputs.begin(), inputs.end());
    QObject::connect(dialog->holder(), &DialogHolder::finished, dialog, [record, held] {
        record->finished = true;
        for (const QPointer<LineInput>& input : held)
            record->texts.append(input ? input->text() : QStringLiteral("gone"));
    });
    return record;
}

bool allEmpty(const FinishRecord& record)
{
    for (const QString& text : record.texts) {
        if (!text.isEmpty())
            return false;
    }
    // A record that was not finished has no texts, so the loop passes over nothing and would
    // suggest success. Returning the flag makes a dialog that never closed count as a failure.
    return record.finished;
}

void type(LineInput* input, const QString& text)
{
    input->setFocus();
    QTest::keyClicks(input, text);
}

}  // namespace

// One window and one server serve the whole class. init() puts the account back to a known state
// before each row, and cleanup() removes whatever dialogs a row leaves, which is why several tests
// may return with a dialog still open.
class TestTwoStepDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void promptShowsHintAndLink_data();
    void promptShowsHintAndLink();
    void promptWithoutPassword();
    void enabling_data();
    void enabling();
    void unconfirmedOpensMenuAtOnce_data();
    void unconfirmedOpensMenuAtOnce();
    void confirmedAsksFirst_data();
    void confirmedAsksFirst();
    void changePassword_data();
    void changePassword();
    void recoveryEmail_data();
    void recoveryEmail();
    void recoveryNoticeShowsAddressAsSent();
    void turnOffFails();
    void resetByCode_data();
    void resetByCode();
    void passwordRetries_data();
    void passwordRetries();
    void namedDialogsRefuseCopies_data();
    void namedDialogsRefuseCopies();
    void accountPassword_data();
    void accountPassword();
    void accountPasswordLengthFromConfig();
    void copyLeavesClipboard_data();
    void copyLeavesClipboard();
    void secretsStayOut();

private:
    // The settings item's click, then the dialog it opens.
    template <class T>
    T* openFromSettings()
    {
        // The account decides what opens: without a password the enabling dialog, with an
        // unconfirmed one the menu, with a confirmed one the password prompt. T states which of
        // them the caller expects, so the server's state has to be set first and the result
        // checked for null.
        showTwoStepVerification();
        return rig_.waitFor<T>();
    }
    // A confirmed account's prompt answered with `password`; the menu.
    TwoAuthDialog* openMenuWithPassword(const QString& password);
    // `true` presses the accepting button; confirmedAsksFirst() passes false to close the prompt
    // without an answer.
    bool accept() { return rig_.clickBox(true); }
    // Reports a timeout as false and does not fail by itself, so the callers wrap it in QVERIFY
    // and the failure is shown at their line.
    bool waitBox(const QString& text)
    {
        return QTest::qWaitFor([&] { return rig_.currentText() == text; }, kWait);
    }

    DialogRig rig_;
    // Built on the rig's session object, hence created after the rig has started.
    std::unique_ptr<AccountSecurityService> security_;
};

void TestTwoStepDialogs::initTestCase()
{
    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
    security_ = std::make_unique<AccountSecurityService>(*rig_.service.sessions);
}

void TestTwoStepDialogs::cleanupTestCase()
{
    // Destroyed before the rig stops, because it holds on to the rig's sessions.
    security_.reset();
    rig_.stop();
}

void TestTwoStepDialogs::init()
{
    // The arguments are the password, its hint, the recovery address and whether that address is
    // confirmed. This is the account without two-step verification from which each row starts.
    security_->setPassword(QString(), QString(), QString(), false);
    // accountPassword() types this very text as the current password, so the two have to be
    // changed together.
    security_->setEmailPassword(QStringLiteral("mail-pass1"));
    // Forgets the requests of earlier rows, which is what lets the tests expect exact numbers from
    // sent().
    rig_.service.sessions->clearRecords();
}

void TestTwoStepDialogs::cleanup()
{
    QVERIFY(rig_.clearOverlay());
}

// Works just for an account whose password is confirmed, as no prompt appears otherwise, and
// `password` has to be the one the server knows. A step that fails gives null. It leaves one
// password check among the recorded requests.
TwoAuthDialog* TestTwoStepDialogs::openMenuWithPassword(const QString& password)
{
    auto* prompt = openFromSettings<TwoAuthPasswordDialog>();
    if (!prompt)
        return nullptr;
    type(prompt->passwordInput(), password);
    if (!accept())
        return nullptr;
    return rig_.waitFor<TwoAuthDialog>();
}

void TestTwoStepDialogs::promptShowsHintAndLink_data()
{
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("hint, confirmed") << QStringLiteral("abc") << true;
    QTest::newRow("no hint, confirmed") << QString() << true;
    QTest::newRow("hint, unconfirmed") << QStringLiteral("abc") << false;
    QTest::newRow("nothing") << QString() << false;
    // Contains a backslash, a tag and a quoted attribute, so treating the hint as rich text or
    // unescaping it would alter what is shown.
    QTest::newRow("markup characters, confirmed")
        << QStringLiteral("\\o/ <b>dog</b> <a href=\"x\">") << true;
}

void TestTwoStepDialogs::promptShowsHintAndLink()
{
    QFETCH(QString, hint);
    QFETCH(bool, confirmed);
    security_->setPassword(QStringLiteral("pw"), hint, QStringLiteral("alice@example.test"),
                           confirmed);
    QStringList typed;
    // Collects what the prompt hands on. A list and not a single string, so that being called
    // twice would be noticed too.
    rig_.facade()->askAccountPassword([&typed](const QString& text) { typed.append(text); });
    auto* dialog = rig_.waitFor<TwoAuthPasswordDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("Enter Your Password"));
    QCOMPARE(dialog->name(), QStringLiteral("dlg_account_password"));
    LineInput* input = dialog->passwordInput();
    QCOMPARE(input->echoMode(), QLineEdit::Password);
    QCOMPARE(input->caption(), QStringLiteral("Password"));
    QCOMPARE(dialog->hintLabel()->isVisible(), !hint.isEmpty());
    // The hint is shown as the user typed it, never read as markup.
    if (!hint.isEmpty())
        QCOMPARE(dialog->hintLabel()->text(), QStringLiteral("Hint: ") + hint);
    // The link depends on the confirmation alone; the row "hint, unconfirmed" would expose a
    // mix-up with the hint.
    QCOMPARE(dialog->recoveryLink()->isVisible(), confirmed);
    QCOMPARE(dialog->recoveryLink()->text(), QStringLiteral("Forgot password"));

    // Stacked 16 px under the bottom edge of what stands above.
    const int gap = crv::gui::style.px16;
    // Follows the lowest visible part, so the link is measured from the hint when there is one and
    // from the input when there is none.
    const QWidget* above = input;
    int height = input->height();
    if (!hint.isEmpty()) {
        // QRect::bottom() is y + height - 1. An input 40 high at y 0 has its bottom at 39, so with
        // a gap of 16 the hint starts at 55, while the expected height below counts the full 40 +
        // 16.
        QCOMPARE(dialog->hintLabel()->y(), input->geometry().bottom() + gap);
        above = dialog->hintLabel();
        height += gap + dialog->hintLabel()->height();
    }
    if (confirmed) {
        QCOMPARE(dialog->recoveryLink()->y(), above->geometry().bottom() + gap);
        height += gap + dialog->recoveryLink()->height();
    }
    QCOMPARE(dialog->contentHeightForWidth(dialog->width()), height);
    if (hint == QLatin1String("abc") && confirmed)
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("accountpassword")));

    QVERIFY(!rig_.currentHolder()->acceptButton()->isActive());
    // Return must not get round the inactive button: with an empty input the prompt stays where it
    // is.
    QTest::keyClick(input, Qt::Key_Return);
    QCOMPARE(rig_.current<TwoAuthPasswordDialog>(), dialog);
    // The blanks at both ends belong to the password and have to reach the callback untouched, as
    // the last check shows.
    type(input, QStringLiteral(" typed pw "));
    QVERIFY(rig_.currentHolder()->acceptButton()->isActive());
    const auto record = watchFinish(dialog, {input});
    QTest::keyClick(input, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(record->finished, kWait);
    // The input is emptied before the holder finishes, yet the callback still receives the text,
    // so the text has to be taken out before the clearing.
    QVERIFY(allEmpty(*record));
    QCOMPARE(typed, QStringList{QStringLiteral(" typed pw ")});
}

void TestTwoStepDialogs::promptWithoutPassword()
{
    bool called = false;
    // The account has no password here. The settings are requested once, then the error box
    // appears in place of the prompt and the waiting action is dropped without being called.
    rig_.facade()->askAccountPassword([&called](const QString&) { called = true; });
    QVERIFY(waitBox(kErrorHappened));
    QVERIFY(!rig_.current<TwoAuthPasswordDialog>());
    QVERIFY(rig_.dismissBox());
    QCOMPARE(sent<acc::TLPGetTwoAuthPasswordSettings>(rig_).size(), 1);
    QVERIFY(!called);
}

// The values travel through the data table as int, which spares the enum a metatype declaration.
enum EnableCase { Mismatch, NoAt, Enabled, ServerError };

void TestTwoStepDialogs::enabling_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("email");
    // Differs from the first password by one trailing blank, so a comparison that trimmed the
    // texts would wrongly let it pass.
    QTest::newRow("trailing blank")
        << int(Mismatch) << QStringLiteral("Pw-1 ") << QStringLiteral("bob@example.test");
    QTest::newRow("no at sign") << int(NoAt) << QStringLiteral("Pw-1")
                                << QStringLiteral("bob.example.test");
    QTest::newRow("enabled") << int(Enabled) << QStringLiteral("Pw-1")
                             << QStringLiteral("bob@example.test");
    QTest::newRow("server error") << int(ServerError) << QStringLiteral("Pw-1")
                                  << QStringLiteral("bob@example.test");
}

void TestTwoStepDialogs::enabling()
{
    QFETCH(int, kind);
    QFETCH(QString, repeat);
    QFETCH(QString, email);
    // Set for this one method, so the dialog still opens normally and the refusal comes when it is
    // accepted.
    if (kind == ServerError)
        security_->setError(acc::TLPSetNewTwoAuthPasswordWithEmail::kTypeId,
                            testserver::objectBytes(tl::TL_errorInternalServerError()));
    auto* dialog = openFromSettings<EnableTwoStepVerificationDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->name(), QStringLiteral("dlg_enable_twostepverification"));
    auto* content = dialog->content();
    QCOMPARE(content->passwordInput()->echoMode(), QLineEdit::Password);
    QCOMPARE(content->repeatInput()->echoMode(), QLineEdit::Password);
    QCOMPARE(content->hintInput()->echoMode(), QLineEdit::Normal);
    FlatButton* ok = rig_.currentHolder()->acceptButton();
    type(content->passwordInput(), QStringLiteral("Pw-1"));
    type(content->repeatInput(), repeat);
    // Both passwords are filled in and the address is missing, so the button has to wait for it.
    QVERIFY(!ok->isActive());
    type(content->emailInput(), email);
    // Filled inputs are enough to make the button active, even with a differing repeat or an
    // address without an at sign. Those are found on accepting, where the input at fault gets
    // marked.
    QVERIFY(ok->isActive());
    if (kind == Enabled)
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("enabletwostep")));
    const auto record = watchFinish(dialog, {content->passwordInput(), content->repeatInput()});
    QVERIFY(accept());
    switch (kind) {
        case Mismatch:
        case NoAt:
            // The marks are exclusive: a differing repeat leaves the address unmarked and the
            // other way round.
            QCOMPARE(content->repeatInput()->isError(), kind == Mismatch);
            QCOMPARE(content->emailInput()->isError(), kind == NoAt);
            QCOMPARE(rig_.current<EnableTwoStepVerificationDialog>(), dialog);
            QCOMPARE(sent<acc::TLPSetNewTwoAuthPasswordWithEmail>(rig_).size(), 0);
            // The dialog is still open with its texts, so the checks for a closed dialog after the
            // switch do not apply.
            return;
        case Enabled: {
            QVERIFY(waitBox(QStringLiteral("Two-step verification enabled.")));
            const auto requests = sent<acc::TLPSetNewTwoAuthPasswordWithEmail>(rig_);
            QCOMPARE(requests.size(), 1);
            QCOMPARE(textOf(requests[0]->password), QStringLiteral("Pw-1"));
            // The hint was left empty and goes out as an empty text; it is not required for
            // enabling.
            QCOMPARE(textOf(requests[0]->hint), QString());
            QCOMPARE(textOf(requests[0]->email), email);
            QCOMPARE(security_->password(), QStringLiteral("Pw-1"));
            break;
        }
        default:
            QVERIFY(waitBox(kErrorHappened));
            QVERIFY(!security_->hasPassword());
            break;
    }
    // Reached on success and on a server error alike: both close the dialog, and both must have
    // emptied the password inputs by then.
    QVERIFY(allEmpty(*record));
    QVERIFY(!rig_.current<EnableTwoStepVerificationDialog>());
}

enum MenuAction { ChangePassword, ChangeEmail, TurnOff };

void TestTwoStepDialogs::unconfirmedOpensMenuAtOnce_data()
{
    QTest::addColumn<int>("action");
    QTest::newRow("change password") << int(ChangePassword);
    QTest::newRow("change e-mail") << int(ChangeEmail);
    QTest::newRow("turn off") << int(TurnOff);
}

void TestTwoStepDialogs::unconfirmedOpensMenuAtOnce()
{
    QFETCH(int, action);
    // The password exists but its address is unconfirmed, so the menu opens with no prompt before
    // it and no password is checked on the server.
    security_->setPassword(QStringLiteral("pw-2"), QString(), QStringLiteral("carol@example.test"),
                           false);
    auto* menu = openFromSettings<TwoAuthDialog>();
    QVERIFY(menu);
    QCOMPARE(sent<acc::TLPVerifyTwoAuthPassword>(rig_).size(), 0);
    QVERIFY(menu->name().isEmpty());
    // The menu acts through its own buttons, so there is nothing to accept.
    QVERIFY(rig_.currentHolder()->acceptButton()->isHidden());
    if (action == TurnOff)
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("twoauthmenu")));
    switch (action) {
        case ChangePassword: {
            QTest::mouseClick(menu->changePasswordButton(), Qt::LeftButton);
            auto* change = rig_.waitFor<TwoAuthChangePasswordDialog>();
            QVERIFY(change);
            type(change->passwordInput(), QStringLiteral("pw-3"));
            type(change->repeatInput(), QStringLiteral("pw-3"));
            QVERIFY(accept());
            QVERIFY(waitBox(QStringLiteral("Done")));
            const auto requests = sent<acc::TLPUpdateTwoAuthPassword>(rig_);
            QCOMPARE(requests.size(), 1);
            // No password was asked for on the way to the menu, so the request carries an empty
            // one. The change still succeeds while the address is unconfirmed.
            QCOMPARE(textOf(requests[0]->currentPassword), QString());
            QCOMPARE(security_->password(), QStringLiteral("pw-3"));
            break;
        }
        case ChangeEmail: {
            QTest::mouseClick(menu->changeEmailButton(), Qt::LeftButton);
            auto* email = rig_.waitFor<RecoveryEmailDialog>();
            QVERIFY(email);
            type(email->emailInput(), QStringLiteral("dan@example.test"));
            QVERIFY(accept());
            // A successful change of the address shows no box, so the closing of the dialog is the
            // sign to wait for.
            QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<RecoveryEmailDialog>(), kWait);
            const auto requests = sent<acc::TLPUpdateTwoAuthPasswordRecoveryEmail>(rig_);
            QCOMPARE(requests.size(), 1);
            QCOMPARE(textOf(requests[0]->password), QString());
            QCOMPARE(security_->email(), QStringLiteral("dan@example.test"));
            break;
        }
        default: {
            QTest::mouseClick(menu->turnOffButton(), Qt::LeftButton);
            QVERIFY(waitBox(QStringLiteral("Two-step verification disabled")));
            // Turning off uses the same method as changing the password and differs by leaving the
            // new password and the hint empty.
            const auto requests = sent<acc::TLPUpdateTwoAuthPassword>(rig_);
            QCOMPARE(requests.size(), 1);
            QCOMPARE(textOf(requests[0]->currentPassword), QString());
            QCOMPARE(textOf(requests[0]->newPassword), QString());
            QCOMPARE(textOf(requests[0]->hint), QString());
            QVERIFY(!security_->hasPassword());
            break;
        }
    }
    // The menu closed once the next dialog or the box was shown.
    QVERIFY(!rig_.current<TwoAuthDialog>());
    // A dialog covered by another one is kept as suspended and would return later. So it is not
    // enough that the menu is not in front: it must not be among the suspended ones either.
    QVERIFY(rig_.window()->overlay()->suspendedHolders().size() <= 1);
    for (DialogHolder* holder : rig_.window()->overlay()->suspendedHolders())
        QVERIFY(!qobject_cast<TwoAuthDialog*>(holder->dialog()));
}

enum PromptAnswer { Wrong, Right, Closed };

void TestTwoStepDialogs::confirmedAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("wrong") << int(Wrong);
    QTest::newRow("right") << int(Right);
    QTest::newRow("closed") << int(Closed);
}

void TestTwoStepDialogs::confirmedAsksFirst()
{
    QFETCH(int, answer);
    security_->setPassword(QStringLiteral("right-pw"), QStringLiteral("abc"),
                           QStringLiteral("erin@example.test"), true);
    auto* prompt = openFromSettings<TwoAuthPasswordDialog>();
    QVERIFY(prompt);
    if (answer == Closed) {
        // Closing the prompt leaves an empty overlay and sends no password check.
        QVERIFY(rig_.clickBox(false));
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentHolder(), kWait);
        QCOMPARE(sent<acc::TLPVerifyTwoAuthPassword>(rig_).size(), 0);
        return;
    }
    type(prompt->passwordInput(),
         answer == Right ? QStringLiteral("right-pw") : QStringLiteral("wrong-pw"));
    QVERIFY(accept());
    if (answer == Wrong) {
        QVERIFY(waitBox(QStringLiteral("Incorrect Password")));
        // The prompt is gone together with the box, so after a wrong password the user has to
        // start again from the settings item.
        QVERIFY(rig_.dismissBox());
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentHolder(), kWait);
    } else {
        QVERIFY(rig_.waitFor<TwoAuthDialog>());
    }
    // The typed text is sent for checking whether right or wrong; the client does not judge it
    // itself.
    const auto checks = sent<acc::TLPVerifyTwoAuthPassword>(rig_);
    QCOMPARE(checks.size(), 1);
    QCOMPARE(textOf(checks[0]->password),
             answer == Right ? QStringLiteral("right-pw") : QStringLiteral("wrong-pw"));
}

enum ChangeCase { ChangeMismatch, Changed, ChangeFails };

void TestTwoStepDialogs::changePassword_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("mismatch") << int(ChangeMismatch);
    QTest::newRow("changed") << int(Changed);
    QTest::newRow("server error") << int(ChangeFails);
}

void TestTwoStepDialogs::changePassword()
{
    QFETCH(int, kind);
    security_->setPassword(QStringLiteral("old-pw"), QString(), QStringLiteral("fay@example.test"),
                           true);
    TwoAuthDialog* menu = openMenuWithPassword(QStringLiteral("old-pw"));
    QVERIFY(menu);
    QTest::mouseClick(menu->changePasswordButton(), Qt::LeftButton);
    auto* dialog = rig_.waitFor<TwoAuthChangePasswordDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->name(), QStringLiteral("dlg_change_account_password"));
    // The menu makes way as soon as the change dialog is there.
    QVERIFY(!rig_.current<TwoAuthDialog>());
    if (kind == Changed)
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("twoauthchangepassword")));
    // Set after the menu has been opened, because the update is the step that is meant to fail.
    if (kind == ChangeFails)
        security_->setError(acc::TLPUpdateTwoAuthPassword::kTypeId,
                            testserver::objectBytes(tl::TL_errorInternalServerError()));
    FlatButton* ok = rig_.currentHolder()->acceptButton();
    type(dialog->passwordInput(), QStringLiteral("new-pw"));
    QVERIFY(!ok->isActive());
    type(dialog->repeatInput(),
         kind == ChangeMismatch ? QStringLiteral("new-pX") : QStringLiteral("new-pw"));
    type(dialog->hintInput(), QStringLiteral("my hint"));
    QVERIFY(ok->isActive());
    // In the mismatch row the first accept does not finish the dialog, so the record stays
    // untouched until the corrected second one.
    const auto record = watchFinish(dialog, {dialog->passwordInput(), dialog->repeatInput()});
    QVERIFY(accept());
    if (kind == ChangeMismatch) {
        QVERIFY(dialog->repeatInput()->isError());
        QCOMPARE(rig_.current<TwoAuthChangePasswordDialog>(), dialog);
        QCOMPARE(sent<acc::TLPUpdateTwoAuthPassword>(rig_).size(), 0);
        // Corrected, it goes out.
        dialog->repeatInput()->clear();
        type(dialog->repeatInput(), QStringLiteral("new-pw"));
        // Editing takes the error mark away; it does not wait for the next accept.
        QVERIFY(!dialog->repeatInput()->isError());
        QVERIFY(accept());
    }
    if (kind == ChangeFails) {
        QVERIFY(waitBox(kErrorHappened));
        QCOMPARE(security_->password(), QStringLiteral("old-pw"));
    } else {
        QVERIFY(waitBox(QStringLiteral("Done")));
        const auto requests = sent<acc::TLPUpdateTwoAuthPassword>(rig_);
        // One request in the mismatch row as well, since the first attempt was stopped before
        // anything was sent.
        QCOMPARE(requests.size(), 1);
        // The dialog does not ask for the old password. It is the one typed into the prompt,
        // passed on through the menu.
        QCOMPARE(textOf(requests[0]->currentPassword), QStringLiteral("old-pw"));
        QCOMPARE(textOf(requests[0]->newPassword), QStringLiteral("new-pw"));
        QCOMPARE(textOf(requests[0]->hint), QStringLiteral("my hint"));
        QCOMPARE(security_->password(), QStringLiteral("new-pw"));
        QCOMPARE(security_->hint(), QStringLiteral("my hint"));
    }
    QVERIFY(allEmpty(*record));
    QVERIFY(!rig_.current<TwoAuthChangePasswordDialog>());
}

void TestTwoStepDialogs::recoveryEmail_data()
{
    QTest::addColumn<bool>("withAddress");
    QTest::addColumn<bool>("fails");
    QTest::newRow("first address") << false << false;
    QTest::newRow("new address") << true << false;
    QTest::newRow("server error") << true << true;
}

void TestTwoStepDialogs::recoveryEmail()
{
    QFETCH(bool, withAddress);
    QFETCH(bool, fails);
    // The first row has a confirmed password with no address, which opens the prompt all the same
    // and changes the caption and the notice.
    security_->setPassword(QStringLiteral("pw-4"), QString(),
                           withAddress ? QStringLiteral("gina@example.test") : QString(), true);
    TwoAuthDialog* menu = openMenuWithPassword(QStringLiteral("pw-4"));
    QVERIFY(menu);
    QTest::mouseClick(menu->changeEmailButton(), Qt::LeftButton);
    auto* dialog = rig_.waitFor<RecoveryEmailDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->name(), QStringLiteral("dlg_recovery_email"));
    QCOMPARE(dialog->emailInput()->caption(),
             withAddress ? QStringLiteral("New E-Mail") : QStringLiteral("E-Mail"));
    const QString notice = dialog->noticeLabel()->text();
    if (withAddress) {
        QVERIFY2(notice.startsWith(QStringLiteral("Current e-mail: g***@example.test. Please add")),
                 qPrintable(notice));
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("recoveryemail")));
    } else {
        QVERIFY(notice.startsWith(QStringLiteral("Please add your valid e-mail.")));
    }
    FlatButton* save = rig_.currentHolder()->acceptButton();
    // Text with nothing after the at sign is not accepted as an address. The next input is added
    // to it and makes it complete.
    type(dialog->emailInput(), QStringLiteral("hal@"));
    QVERIFY(!save->isActive());
    type(dialog->emailInput(), QStringLiteral("example.test"));
    QVERIFY(save->isActive());
    if (fails)
        security_->setError(acc::TLPUpdateTwoAuthPasswordRecoveryEmail::kTypeId,
                            testserver::objectBytes(tl::TL_errorInternalServerError()));
    testsupport::LogRecorder log;
    QVERIFY(accept());
    if (fails) {
        QVERIFY(waitBox(kErrorHappened));
        // The log names the request slightly differently from the schema type, without "TwoAuth",
        // so the text to look for cannot be derived from the class name.
        QCOMPARE(
            log.count(QStringLiteral("TLPUpdatePasswordRecoveryEmail Error::InternalServerError")),
            1);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<RecoveryEmailDialog>(), kWait);
        // On success nothing is left on the overlay, neither a box nor the menu it came from.
        QVERIFY(!rig_.currentHolder());
        QCOMPARE(security_->email(), QStringLiteral("hal@example.test"));
        const auto requests = sent<acc::TLPUpdateTwoAuthPasswordRecoveryEmail>(rig_);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(textOf(requests[0]->password), QStringLiteral("pw-4"));
    }
    QVERIFY(!rig_.current<RecoveryEmailDialog>());
}

void TestTwoStepDialogs::recoveryNoticeShowsAddressAsSent()
{
    const QString address = QStringLiteral("\"\\<b>\"***@example.test");
    // Built directly so that the address is under the test's control. Quotes, a backslash and a
    // tag have to appear unchanged between the fixed texts.
    rig_.facade()->showDialog(new RecoveryEmailDialog(QString(), address), true, false);
    auto* dialog = rig_.waitFor<RecoveryEmailDialog>();
    QVERIFY(dialog);
    const QString notice = dialog->noticeLabel()->text();
    QVERIFY2(notice.startsWith(QStringLiteral("Current e-mail: ") + address +
                               QStringLiteral(". Please add")),
             qPrintable(notice));
}

void TestTwoStepDialogs::turnOffFails()
{
    security_->setPassword(QStringLiteral("pw-5"), QString(), QStringLiteral("ida@example.test"),
                           true);
    TwoAuthDialog* menu = openMenuWithPassword(QStringLiteral("pw-5"));
    QVERIFY(menu);
    security_->setError(acc::TLPUpdateTwoAuthPassword::kTypeId,
                        testserver::objectBytes(tl::TL_errorInternalServerError()));
    QTest::mouseClick(menu->turnOffButton(), Qt::LeftButton);
    QVERIFY(waitBox(kErrorHappened));
    QVERIFY(rig_.dismissBox());
    // Unlike the change dialogs, the menu outlives a failed request: the same object returns once
    // the box is dismissed.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.current<TwoAuthDialog>(), menu, kWait);
    // The menu has to be usable again after the failure, so that turning off can be repeated.
    QVERIFY(menu->isEnabled());
    QVERIFY(security_->hasPassword());
    QCOMPARE(textOf(sent<acc::TLPUpdateTwoAuthPassword>(rig_).value(0)->currentPassword),
             QStringLiteral("pw-5"));
}

enum CodeCase { RightCode, Letters, TooLarge };

void TestTwoStepDialogs::resetByCode_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("blanks around the code") << int(RightCode);
    QTest::newRow("letters") << int(Letters);
    QTest::newRow("above 32 bits") << int(TooLarge);
}

void TestTwoStepDialogs::resetByCode()
{
    QFETCH(int, kind);
    security_->setPassword(QStringLiteral("lost-pw"), QStringLiteral("abc"),
                           QStringLiteral("jo@example.test"), true);
    QStringList typed;
    rig_.facade()->askAccountPassword([&typed](const QString& text) { typed.append(text); });
    auto* prompt = rig_.waitFor<TwoAuthPasswordDialog>();
    QVERIFY(prompt);
    QTest::mouseClick(prompt->recoveryLink(), Qt::LeftButton);
    auto* dialog = rig_.waitFor<TwoAuthRecoverPasswordDialog>();
    QVERIFY(dialog);
    // Asks the overlay by name, since checking the front dialog alone would miss a prompt that is
    // just suspended beneath this one.
    QVERIFY(!rig_.window()->overlay()->hasDialogNamed(QStringLiteral("dlg_account_password")));
    QCOMPARE(dialog->title(), QStringLiteral("Password Reset"));
    QCOMPARE(dialog->cancelText(), QStringLiteral("Close"));
    QCOMPARE(dialog->codeInput()->echoMode(), QLineEdit::Normal);
    QCOMPARE(dialog->noticeLabel()->text(),
             QStringLiteral("We sent a code to your recovery e-mail."));
    const qint32 code = security_->recoveryCode();
    // Zero is what the client sends for text it cannot read as a code, so a real code of zero
    // would make the rows indistinguishable.
    QVERIFY(code != 0);
    FlatButton* reset = rig_.currentHolder()->acceptButton();
    QVERIFY(!reset->isActive());
    // The right code is typed with a blank on both sides and has to be trimmed. 2147483648 is one
    // more than the largest qint32, 2147483647, so it consists of digits and still cannot be
    // converted.
    const QString text = kind == RightCode ? QStringLiteral(" %1 ").arg(code)
                         : kind == Letters ? QStringLiteral("abcd")
                                           : QStringLiteral("2147483648");
    type(dialog->codeInput(), text);
    // The button asks for some text and does not judge it, so letters can be submitted as well.
    QVERIFY(reset->isActive());
    if (kind == RightCode)
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("passwordreset")));
    const auto record = watchFinish(dialog, {dialog->codeInput()});
    testsupport::LogRecorder log;
    QVERIFY(accept());
    if (kind == RightCode) {
        QVERIFY(waitBox(QStringLiteral("Two-step verification was disabled.")));
        QVERIFY(!security_->hasPassword());
    } else {
        // Unreadable text is not stopped in the client. It goes out as code 0, the server refuses
        // it, and the account keeps its password.
        QVERIFY(waitBox(kErrorHappened));
        // Here too the log uses a shorter name than the schema type.
        QCOMPARE(log.count(QStringLiteral("TLPResetPassword Error::BadRequestCodeInvalid")), 1);
        QVERIFY(security_->hasPassword());
    }
    const auto requests = sent<acc::TLPResetTwoAuthPassword>(rig_);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0]->code.value, kind == RightCode ? code : 0);
    QVERIFY(allEmpty(*record));
    QVERIFY(!rig_.current<TwoAuthRecoverPasswordDialog>());
    // The action that asked is abandoned.
    QVERIFY(typed.isEmpty());
}

void TestTwoStepDialogs::passwordRetries_data()
{
    QTest::addColumn<bool>("leave");
    QTest::addColumn<bool>("withPassword");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("leave") << true << true
                           << QStringLiteral(
                                  "Unable to leave community right now. Please repeat "
                                  "later");
    QTest::newRow("delete") << false << true
                            << QStringLiteral(
                                   "Unable to delete account right now. Please repeat "
                                   "later");
    // These rows have no password to ask for: one attempt with an empty password, then the general
    // error and no prompt.
    QTest::newRow("leave without a password") << true << false << kErrorHappened;
    QTest::newRow("delete without a password") << false << false << kErrorHappened;
}

void TestTwoStepDialogs::passwordRetries()
{
    QFETCH(bool, leave);
    QFETCH(bool, withPassword);
    QFETCH(QString, refusal);
    if (withPassword)
        security_->setPassword(QStringLiteral("kept-pw"), QString(),
                               QStringLiteral("kim@example.test"), true);
    if (leave)
        rig_.facade()->confirmLeaveOrganization(false, QString());
    else
        rig_.facade()->confirmDeleteAccount(false, QString());
    // Accepts the question about leaving or deleting; the first request goes out with an empty
    // password.
    QVERIFY(accept());
    // Gathers the password of each attempt in the order of arrival, from whichever of the two
    // methods the row is about.
    const auto passwords = [this, leave] {
        QStringList out;
        if (leave) {
            for (const auto& request : sent<tl::organization::TLPLeaveOrganization>(rig_))
                out.append(textOf(request->password));
        } else {
            for (const auto& request : sent<acc::TLPDeleteAccount>(rig_))
                out.append(textOf(request->password));
        }
        return out;
    };
    if (withPassword) {
        auto* prompt = rig_.waitFor<TwoAuthPasswordDialog>();
        QVERIFY(prompt);
        // A second caller meanwhile gets no prompt of its own.
        bool secondCalled = false;
        rig_.facade()->askAccountPassword([&secondCalled](const QString&) { secondCalled = true; });
        // The first settings request belongs to the prompt already open, the second to the caller
        // just added.
        QVERIFY(QTest::qWaitFor(
            [this] { return sent<acc::TLPGetTwoAuthPasswordSettings>(rig_).size() == 2; }, kWait));
        // The answer has to be processed by the client before looking for a second prompt; checked
        // sooner, its absence would prove nothing.
        QVERIFY(rig_.waitAnswerTaken(acc::TLPGetTwoAuthPasswordSettings::kTypeId));
        QCOMPARE(rig_.current<TwoAuthPasswordDialog>(), prompt);
        QVERIFY(rig_.window()->overlay()->suspendedHolders().isEmpty());
        type(prompt->passwordInput(), QStringLiteral("kept-pw"));
        QVERIFY(accept());
        // Answering the prompt serves the action it was opened for. The caller that came second is
        // dropped and does not receive the password.
        QVERIFY(!secondCalled);
    }
    QVERIFY(waitBox(refusal));
    // With a password there are two attempts, first an empty one and then "kept-pw". The server
    // refuses the second as well, and that refusal ends the matter without another prompt.
    const QStringList expected =
        withPassword ? QStringList{QString(), QStringLiteral("kept-pw")} : QStringList{QString()};
    QCOMPARE(passwords(), expected);
    if (!withPassword)
        QVERIFY(!rig_.current<TwoAuthPasswordDialog>());
    if (leave && withPassword) {
        const auto inContext = rig_.requests(tl::organization::TLPLeaveOrganization::kTypeId);
        QVERIFY(inContext && inContext->size() == 2);
    }
}

enum Named { Prompt, Reset, Enable, Change, Email, AccountPassword, Passcode, Menu };

namespace {

// Returns a new dialog that nobody owns until it is passed to showDialog(). Default settings and
// empty callbacks will do, because the callers look at names and inputs and accept none of these
// dialogs. The menu is the default case.
Dialog* makeNamed(int kind)
{
    switch (kind) {
        case Prompt:
            return new TwoAuthPasswordDialog(crv::base::AccountPasswordSettings(), {});
        case Reset:
            return new TwoAuthRecoverPasswordDialog;
        case Enable:
            return new EnableTwoStepVerificationDialog;
        case Change:
            return new TwoAuthChangePasswordDialog(QString(), {});
        case Email:
            return new RecoveryEmailDialog(QString(), QString());
        case AccountPassword:
            return new ChangeEmailPasswordDialog;
        case Passcode:
            return new PasscodeDialog;
        default:
            return new TwoAuthDialog(crv::base::AccountPasswordSettings(), QString());
    }
}

}  // namespace

void TestTwoStepDialogs::namedDialogsRefuseCopies_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("prompt") << int(Prompt) << QStringLiteral("dlg_account_password");
    QTest::newRow("reset") << int(Reset) << QStringLiteral("dlg_recover_account_password");
    QTest::newRow("enable") << int(Enable) << QStringLiteral("dlg_enable_twostepverification");
    QTest::newRow("change") << int(Change) << QStringLiteral("dlg_change_account_password");
    QTest::newRow("e-mail") << int(Email) << QStringLiteral("dlg_recovery_email");
    QTest::newRow("account password")
        << int(AccountPassword) << QStringLiteral("dlg_emailpassword");
    QTest::newRow("passcode") << int(Passcode) << QStringLiteral("dlg_passcode");
    QTest::newRow("menu, no name") << int(Menu) << QString();
}

void TestTwoStepDialogs::namedDialogsRefuseCopies()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    // Guarded, as one of the two dialogs may be deleted by the overlay, and that deletion is what
    // the test waits for.
    QPointer<Dialog> first(makeNamed(kind));
    QCOMPARE(first->name(), name);
    rig_.facade()->showDialog(first, true, false);
    QPointer<Dialog> second(makeNamed(kind));
    rig_.facade()->showDialog(second, true, false);
    if (name.isEmpty()) {
        // Without a name there is nothing to compare, so the second copy comes to the front and
        // the first lives on behind it.
        QCOMPARE(rig_.current<Dialog>(), second.data());
        QVERIFY(first);
    } else {
        // showDialog() takes over a dialog even when it refuses it: the copy is deleted, so a
        // caller must not touch it afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(!second, kWait);
        QCOMPARE(rig_.current<Dialog>(), first.data());
    }
}

enum AccountCase { TooShort, Blank, Empty, AccountMismatch, AccountChanged, WrongCurrent };

void TestTwoStepDialogs::accountPassword_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("five characters") << int(TooShort);
    QTest::newRow("blank typed and pasted") << int(Blank);
    QTest::newRow("empty inputs") << int(Empty);
    QTest::newRow("mismatch") << int(AccountMismatch);
    QTest::newRow("changed") << int(AccountChanged);
    QTest::newRow("wrong current") << int(WrongCurrent);
}

void TestTwoStepDialogs::accountPassword()
{
    QFETCH(int, kind);
    auto* opened = new ChangeEmailPasswordDialog;
    rig_.facade()->showDialog(opened, true, false);
    auto* dialog = rig_.waitFor<ChangeEmailPasswordDialog>();
    // The dialog passed in has to be the one shown, with no copy put in its place.
    QCOMPARE(dialog, opened);
    QCOMPARE(dialog->title(), QStringLiteral("Change Account Password"));
    for (LineInput* input : {dialog->currentInput(), dialog->newInput(), dialog->confirmInput()})
        QCOMPARE(input->echoMode(), QLineEdit::Password);
    FlatButton* save = rig_.currentHolder()->acceptButton();
    // Empty passwords are not valid ones.
    QVERIFY(!save->isActive());
    const QString current =
        kind == WrongCurrent ? QStringLiteral("mail-passX") : QStringLiteral("mail-pass1");
    switch (kind) {
        case TooShort:
            type(dialog->currentInput(), current);
            // Five characters against a minimum of six. The next key is added to them and makes
            // "abcdef", which is enough although the confirmation is still empty; that is compared
            // on accepting.
            type(dialog->newInput(), QStringLiteral("abcde"));
            QVERIFY(!save->isActive());
            type(dialog->newInput(), QStringLiteral("f"));
            QVERIFY(save->isActive());
            return;
        case Blank:
            type(dialog->currentInput(), QStringLiteral("mail pass1"));
            // A typed blank is dropped by itself and the rest of the text goes in.
            QCOMPARE(dialog->currentInput()->text(), QStringLiteral("mailpass1"));
            QGuiApplication::clipboard()->setText(QStringLiteral("with blank"));
            dialog->newInput()->paste();
            // Pasted text is treated differently: one blank in it refuses the whole paste, so the
            // input stays empty and nothing is cut out silently.
            QCOMPARE(dialog->newInput()->text(), QString());
            QGuiApplication::clipboard()->setText(QStringLiteral("noblanks"));
            dialog->newInput()->paste();
            QCOMPARE(dialog->newInput()->text(), QStringLiteral("noblanks"));
            return;
        case Empty:
            type(dialog->confirmInput(), QStringLiteral("whatever1"));
            QVERIFY(!save->isActive());
            // Return in the last input must not send anything while the passwords are missing.
            QTest::keyClick(dialog->confirmInput(), Qt::Key_Return);
            QCOMPARE(sent<tl::auth::TLPChangeEmailPassword>(rig_).size(), 0);
            return;
        default:
            break;
    }
    if (kind == AccountChanged)
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("changeaccountpassword")));
    type(dialog->currentInput(), current);
    type(dialog->newInput(), QStringLiteral("mail-pass2"));
    type(dialog->confirmInput(),
         kind == AccountMismatch ? QStringLiteral("mail-pass3") : QStringLiteral("mail-pass2"));
    QVERIFY(save->isActive());
    const auto record =
        watchFinish(dialog, {dialog->currentInput(), dialog->newInput(), dialog->confirmInput()});
    testsupport::LogRecorder log;
    QVERIFY(accept());
    // Caught in the client before anything is sent. The dialog remains open, so the checks for
    // cleared inputs at the end are not reached.
    if (kind == AccountMismatch) {
        QVERIFY(dialog->confirmInput()->isError());
        QCOMPARE(rig_.current<ChangeEmailPasswordDialog>(), dialog);
        QCOMPARE(sent<tl::auth::TLPChangeEmailPassword>(rig_).size(), 0);
        return;
    }
    if (kind == WrongCurrent) {
        QVERIFY(waitBox(kErrorHappened));
        QCOMPARE(
            log.count(QStringLiteral("TLPChangeEmailPassword Error::BadRequestPasswordInvalid")),
            1);
        QCOMPARE(security_->emailPassword(), QStringLiteral("mail-pass1"));
    } else {
        // Success closes the dialog without a message.
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentHolder(), kWait);
        QCOMPARE(security_->emailPassword(), QStringLiteral("mail-pass2"));
    }
    const auto requests = sent<tl::auth::TLPChangeEmailPassword>(rig_);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(textOf(requests[0]->password), current);
    QCOMPARE(textOf(requests[0]->newPassword), QStringLiteral("mail-pass2"));
    // Applies to the accepted and the refused change: in both cases the three inputs are empty
    // when the holder finishes.
    QVERIFY(allEmpty(*record));
}

void TestTwoStepDialogs::accountPasswordLengthFromConfig()
{
    const crv::config::RuntimeConfig before = crv::config::runtimeConfig();
    QCOMPARE(before.minPasswordLength, 6);
    // Created while the minimum is 6, the other one while it is 8. Both are tried after the old
    // configuration is back, so a difference shows that the minimum is read when the dialog is
    // created.
    auto* early = new ChangeEmailPasswordDialog;
    crv::config::RuntimeConfig longer = before;
    longer.minPasswordLength = 8;
    crv::config::setRuntimeConfig(longer);
    auto* later = new ChangeEmailPasswordDialog;
    // Restored before the first check that could end the function, so a failure cannot leave the
    // longer minimum to the tests that follow.
    crv::config::setRuntimeConfig(before);
    for (auto* dialog : {early, later}) {
        // Seven characters lie between the two minimums: enough for the early dialog, one too few
        // for the later. The "8" typed below brings that one to eight.
        type(dialog->currentInput(), QStringLiteral("1234567"));
        type(dialog->newInput(), QStringLiteral("1234567"));
    }
    QVERIFY(early->canAccept());
    QVERIFY(!later->canAccept());
    type(later->currentInput(), QStringLiteral("8"));
    type(later->newInput(), QStringLiteral("8"));
    QVERIFY(later->canAccept());
    // Neither dialog was handed to the overlay, so the test still owns both.
    delete early;
    delete later;
}

void TestTwoStepDialogs::copyLeavesClipboard_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("prompt") << int(Prompt);
    QTest::newRow("enable") << int(Enable);
    QTest::newRow("change") << int(Change);
    QTest::newRow("account password") << int(AccountPassword);
    QTest::newRow("passcode") << int(Passcode);
}

void TestTwoStepDialogs::copyLeavesClipboard()
{
    QFETCH(int, kind);
    rig_.facade()->showDialog(makeNamed(kind), true, false);
    QVERIFY(rig_.settleBox());
    Dialog* dialog = rig_.currentHolder()->dialog();
    const QList<LineInput*> inputs = dialog->findChildren<LineInput*>();
    int passwords = 0;
    for (LineInput* input : inputs) {
        // Ordinary inputs such as the hint and the address may be copied from, so they are passed
        // over.
        if (input->echoMode() != QLineEdit::Password)
            continue;
        ++passwords;
        // Set anew for each input, so that a leak from one cannot be hidden or caused by the one
        // before.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        type(input, QStringLiteral("Sec1xz"));
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(input, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        // The copy attempt must leave the typed text alone as well; a lost selection or a deleted
        // text would show here.
        QCOMPARE(input->text(), QStringLiteral("Sec1xz"));
        // Cutting only deletes.
        QTest::keyClick(input, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }
    // Without this a dialog whose inputs were not found would pass with a loop that did nothing.
    QVERIFY(passwords > 0);
}

void TestTwoStepDialogs::secretsStayOut()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString logPath = dir.filePath(QStringLiteral("secrets.log"));
    crv::AppLog* appLog = crv::AppLog::instance();
    QVERIFY(appLog->init(crv::LogExtended, logPath));
    // A line of its own shows that the file takes what is written.
    appLog->msgv(nullptr, crv::AppLog::Info, true, crv::LogExtended, "secrets check");
    // The secrets start with the same unusual letters so that a plain text search does not hit
    // them by chance in the log or the settings.
    const QString enablePw = QStringLiteral("Qz8EnablePw");
    const QString hint = QStringLiteral("Qz8HintWord");
    const QString changedPw = QStringLiteral("Qz8ChangedPw");
    const QString mailOld = QStringLiteral("Qz8MailOld");
    const QString mailNew = QStringLiteral("Qz8MailNew");

    // Enabled, confirmed by the server, changed, then reset by its code.
    auto* enable = openFromSettings<EnableTwoStepVerificationDialog>();
    QVERIFY(enable);
    type(enable->content()->passwordInput(), enablePw);
    type(enable->content()->repeatInput(), enablePw);
    type(enable->content()->hintInput(), hint);
    type(enable->content()->emailInput(), QStringLiteral("lee@example.test"));
    QVERIFY(accept());
    QVERIFY(waitBox(QStringLiteral("Two-step verification enabled.")));
    QVERIFY(rig_.clearOverlay());
    // Stands for confirming the address from the mail. Without it the menu would open at once and
    // the password would not pass through the prompt.
    security_->setPassword(enablePw, hint, QStringLiteral("lee@example.test"), true);
    TwoAuthDialog* menu = openMenuWithPassword(enablePw);
    QVERIFY(menu);
    QTest::mouseClick(menu->changePasswordButton(), Qt::LeftButton);
    auto* change = rig_.waitFor<TwoAuthChangePasswordDialog>();
    QVERIFY(change);
    type(change->passwordInput(), changedPw);
    type(change->repeatInput(), changedPw);
    QVERIFY(accept());
    QVERIFY(waitBox(QStringLiteral("Done")));
    QVERIFY(rig_.clearOverlay());
    menu = openMenuWithPassword(changedPw);
    QVERIFY(menu);
    QTest::mouseClick(menu->changeEmailButton(), Qt::LeftButton);
    auto* email = rig_.waitFor<RecoveryEmailDialog>();
    QVERIFY(email);
    type(email->emailInput(), QStringLiteral("lee2@example.test"));
    QVERIFY(accept());
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentHolder(), kWait);
    // The changed address has to be confirmed again, because the prompt shows its recovery link
    // just for a confirmed account.
    security_->setPassword(changedPw, hint, QStringLiteral("lee2@example.test"), true);
    // The callback is empty since the prompt is merely the way to the link.
    rig_.facade()->askAccountPassword({});
    auto* prompt = rig_.waitFor<TwoAuthPasswordDialog>();
    QVERIFY(prompt);
    QTest::mouseClick(prompt->recoveryLink(), Qt::LeftButton);
    auto* reset = rig_.waitFor<TwoAuthRecoverPasswordDialog>();
    QVERIFY(reset);
    // Read after the reset dialog has opened, when the server has made the code.
    const QString code = QString::number(security_->recoveryCode());
    type(reset->codeInput(), code);
    QVERIFY(accept());
    QVERIFY(waitBox(QStringLiteral("Two-step verification was disabled.")));
    QVERIFY(rig_.clearOverlay());

    // The e-mail sign-in password, and a retried leave.
    security_->setEmailPassword(mailOld);
    rig_.facade()->showDialog(new ChangeEmailPasswordDialog, true, false);
    auto* account = rig_.waitFor<ChangeEmailPasswordDialog>();
    QVERIFY(account);
    type(account->currentInput(), mailOld);
    type(account->newInput(), mailNew);
    type(account->confirmInput(), mailNew);
    QVERIFY(accept());
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentHolder(), kWait);
    QCOMPARE(security_->emailPassword(), mailNew);
    // The reset has removed the password, so it is set once more to make leaving ask for it.
    security_->setPassword(changedPw, hint, QStringLiteral("lee2@example.test"), true);
    rig_.facade()->confirmLeaveOrganization(false, QString());
    QVERIFY(accept());
    prompt = rig_.waitFor<TwoAuthPasswordDialog>();
    QVERIFY(prompt);
    type(prompt->passwordInput(), changedPw);
    QVERIFY(accept());
    QVERIFY(waitBox(QStringLiteral("Unable to leave community right now. Please repeat later")));
    QVERIFY(rig_.clearOverlay());

    // The two calls write the files "settings" and "settings1" that are read below. They come
    // after the dialogs, so anything kept from them would be in the files.
    QVERIFY(crv::AppServices::instance()->saveSettings(0));
    QVERIFY(crv::AppServices::instance()->saveSettings(1));
    // Taken before the log is switched back, and the switch comes before the checks, so a failing
    // check does not leave the log writing into the temporary directory that is deleted with this
    // function.
    const QByteArray logged = appLog->logContent();
    QVERIFY(appLog->init(crv::LogNormal, QString()));
    // An empty log would contain no secrets either; the line written at the start shows that there
    // was something to search.
    QVERIFY(logged.contains("secrets check"));
    // The six-digit code may occur in any long number of the log; it is
    // checked in the printed request below.
    const QStringList secrets{enablePw, hint, changedPw, mailOld, mailNew};
    for (const QString& file : {QStringLiteral("settings"), QStringLiteral("settings1")}) {
        QFile stored(crv::config::storageRootPath() + QLatin1Char('/') + file);
        QVERIFY2(stored.open(QIODevice::ReadOnly), qPrintable(file));
        const QByteArray bytes = stored.readAll();
        for (const QString& secret : secrets) {
            QVERIFY2(!bytes.contains(secret.toUtf8()),
                     qPrintable(file + QLatin1Char(' ') + secret));
            const qsizetype at = logged.indexOf(secret.toUtf8());
            // On failure up to 300 bytes before the secret are printed, 400 in total, to show
            // which message it came from. A hit at 120 would give a negative start, so qMax()
            // begins at 0.
            QVERIFY2(at < 0, logged.mid(qMax(qsizetype(0), at - 300), 400).constData());
        }
    }

    // Printed requests hide them.
    using tl::core::TLstring;
    // Built by hand, so that the printing is checked whatever the log level lets through. The
    // shared base type lets one loop call toString() on them.
    const QList<QSharedPointer<tl::core::RVLObject>> requests{
        QSharedPointer<acc::TLPVerifyTwoAuthPassword>::create(TLstring(enablePw)),
        QSharedPointer<acc::TLPSetNewTwoAuthPasswordWithEmail>::create(
            TLstring(enablePw), TLstring(), TLstring("lee@example.test")),
        QSharedPointer<acc::TLPUpdateTwoAuthPassword>::create(TLstring(enablePw),
                                                              TLstring(changedPw), TLstring()),
        QSharedPointer<acc::TLPUpdateTwoAuthPasswordRecoveryEmail>::create(
            TLstring("lee@example.test"), TLstring(changedPw)),
        QSharedPointer<acc::TLPResetTwoAuthPassword>::create(tl::core::TLint(code.toInt())),
        QSharedPointer<tl::auth::TLPChangeEmailPassword>::create(TLstring(mailOld),
                                                                 TLstring(mailNew)),
        QSharedPointer<tl::organization::TLPLeaveOrganization>::create(tl::core::TLBool(false),
                                                                       TLstring(changedPw)),
        QSharedPointer<acc::TLPDeleteAccount>::create(tl::core::TLBool(false), TLstring(changedPw)),
    };
    for (const auto& request : requests) {
        const QString printed = request->toString();
        // Demands the mark and not merely the absence of the secret, so a request that printed
        // nothing at all would fail.
        QVERIFY2(printed.contains(QStringLiteral("<redacted>")), qPrintable(printed));
        // The hint is let off here: these checks demand that passwords and the code are hidden in
        // print, not the hint.
        for (const QString& secret : secrets)
            QVERIFY2(secret == hint || !printed.contains(secret), qPrintable(printed));
        QVERIFY2(!printed.contains(code), qPrintable(printed));
    }
}

int main(int argc, char** argv)
{
    return windowstest::runTests<TestTwoStepDialogs>(argc, argv);
}

#include "tst_twostepdialogs.moc"
