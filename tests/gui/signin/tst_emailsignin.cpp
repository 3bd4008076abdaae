// The e-mail page of the sign-in screen against the loopback test server's
// e-mail accounts: sign-in, sign-up and password recovery with their mailed
// codes (typed or taken from an app link), the input rules, every error row
// and the way back.

#include "tests/gui/signin/startuprig.h"

#include "app/rvapp.h"
#include "base/appmanager/rvappmanager.h"
#include "config/runtimeconfig.h"
#include "gui/signin/emailpagecontents.h"
#include "gui/signin/startupemailpage.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/switchbar.h"
#include "gui/widgets/textbutton.h"
#include "tests/net/sessionrig.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/auth/email.h"
#include "tl/schema/auth/sessions.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsbadrequest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>

using crv::gui::LineInput;
using crv::gui::LoginContent;
using crv::gui::SignupBaseContent;
using crv::gui::StartupEmailPage;
using crv::gui::StartupScreen;
using crv::gui::VerificationBaseContent;
using startuptest::StartupRig;
using testsupport::LogRecorder;
using windowstest::kWait;

namespace {

// Drives the e-mail page of the start screen as a user would, with key strokes, clicks and app
// links, while a local test server answers. Before each test, init() connects afresh and leaves
// the login content showing; cleanup() takes the screens and the connection down again. A test
// then fills a content, sends it and compares four things: what the page shows, which requests the
// server recorded, what the stored key record says and what reached the log. Answers arrive
// through the event loop, so results that depend on the server are polled with a time limit, while
// direct effects of a click are checked at once.
const QString kAnn = QStringLiteral("ann@example.test");
const QString kAnnPassword = QStringLiteral("s3cret-ann");
// Bob gets no account in init(), so a sign-up with this address can succeed; Ann is registered
// before every test.
const QString kBob = QStringLiteral("bob@example.test");

// These ids serve two purposes: they are compared with the method id of a recorded request, and
// they name the method for which the server is told to answer with an error or whose arrivals are
// counted.
const quint32 kSignIn = tl::auth::TLPSignInByEmail::kTypeId;
const quint32 kConfirm = tl::auth::TLPRequestEmailConfirmation::kTypeId;
const quint32 kRecover = tl::auth::TLPRequestEmailPasswordRecovery::kTypeId;
const quint32 kSignUp = tl::auth::TLPSignUpByEmail::kTypeId;
const quint32 kReset = tl::auth::TLPResetEmailPassword::kTypeId;

// The record as the secure settings file holds it.
crv::config::AuthKeyRecord reread()
{
    // The copy in memory is emptied first, so a record that was set there but never written cannot
    // pass for a stored one. Callers that also want to check the copy in memory must do so before
    // calling this.
    crv::config::authKeyRecord() = crv::config::AuthKeyRecord();
    crv::rvApp()->unlock(QString());
    return crv::config::authKeyRecord();
}

// The click is delivered before the call returns, so a test may check the direct effects of the
// handler on the next line. Only what needs an answer from the server or the end of an animation
// has to be waited for.
void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Turns the short numbers of the test tables into the serialized error the server sends back. A
// number without a case, such as the 1 of the "other" rows, becomes the general bad request, which
// stands for an error the page has no special message for.
QByteArray errorBody(int code)
{
    switch (code) {
        case 10:
            return nettest::serializedBytes(tl::TL_errorAlreadyProcessed());
        case 16:
            return nettest::serializedBytes(tl::TL_errorBadRequestAlreadyAuthorized());
        case 25:
            return nettest::serializedBytes(tl::TL_errorBadRequestCodeExpired());
        case 26:
            return nettest::serializedBytes(tl::TL_errorBadRequestCodeInvalid());
        case 63:
            return nettest::serializedBytes(
                tl::TL_errorBadRequestTooManyAttempts(tl::core::TLint(60)));
        case 85:
            return nettest::serializedBytes(tl::TL_errorConflict());
        default:
            return nettest::serializedBytes(tl::TL_errorBadRequest());
    }
}

}  // namespace

// All tests share one rig and its window, but each starts with a new connection and Ann as the one
// account that init() adds. A test may therefore change passwords, accounts or server errors
// without undoing them itself.
class TestEmailSignIn : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The rig writes the cause of a failed start here, so the test output names it. The server
        // and the window are brought up once and stay for all tests.
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        QVERIFY(rig_.showWindow());
    }
    void cleanupTestCase() { rig_.stop(); }
    // Runs before every test and again for every data row. The page maker and Ann's account are
    // set before the connection starts, so both are in place when the start screen appears and is
    // asked for its e-mail page.
    void init()
    {
        // serverMinimumLength() leaves a minimum of 8 in this global configuration; the default
        // has to be back before the page makes its inputs, since they take the minimum when they
        // are made.
        crv::config::setRuntimeConfig(crv::config::RuntimeConfig());
        StartupRig::setPlainRows();
        StartupScreen::setPageMaker(StartupScreen::Email, [](StartupScreen* screen) {
            return new StartupEmailPage(screen);
        });
        QVERIFY(rig_.setUp());
        rig_.signIn->addEmailAccount(kAnn, kAnnPassword);
        QVERIFY(rig_.startConnected());
        QTRY_VERIFY_WITH_TIMEOUT(rig_.startupScreen(), kWait);
        rig_.startupScreen()->moveToPage(StartupScreen::Email);
        QVERIFY(page());
        // Tests compare the animation state and the focus, so the slide that brings the page in
        // must be over before they start.
        QTRY_VERIFY_WITH_TIMEOUT(page()->isVisible() && page()->isAnimationStopped(), kWait);
    }
    // The order goes from the inside out: first the box over the window, then the screens in it,
    // and the rig's connection last, so that no page is left on the window when the rig is torn
    // down.
    void cleanup()
    {
        rig_.clearOverlay();
        rig_.window()->resetScreens();
        // Objects given to deleteLater() normally wait for the event loop to delete them. Sending
        // these events by hand deletes them now, while what the rig has set up is still there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        rig_.tearDown();
        StartupRig::clearRows();
        crv::config::setRuntimeConfig(crv::config::RuntimeConfig());
    }

    // Address and password sign in as an e-mail account and lead to the
    // community choice; the stored record says so.
    void loginToOrganization()
    {
        // The recorder has to exist before the first key stroke, so that the count at the end
        // covers the whole sign-in. The password must not appear in any line logged meanwhile.
        LogRecorder log;
        StartupEmailPage* email = page();
        QCOMPARE(email->currentIndex(), int(StartupEmailPage::Login));
        QVERIFY(email->switchBar()->isVisible());
        QVERIFY(email->phoneButton()->isVisible());
        QVERIFY(!email->nextButton()->isActive());
        auto* login = loginContent();
        QTest::keyClicks(login->emailInput(), kAnn);
        // A valid address alone does not activate the button; it takes the password too.
        QVERIFY(!email->nextButton()->isActive());
        QTest::keyClicks(login->passwordInput(), kAnnPassword);
        QVERIFY(email->nextButton()->isActive());
        guitest::saveScreenshot(rig_.window(), QStringLiteral("emailsignin_login"));

        click(email->nextButton());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.startupScreen()->currentPageId(),
                                  int(StartupScreen::Organization), kWait);
        const auto requests = rig_.signIn->emailRequests();
        // Exactly one request: the click must not send the sign-in twice.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].methodId, kSignIn);
        QCOMPARE(requests[0].fields, (QStringList{kAnn, kAnnPassword}));
        // The record in memory is checked before the stored one, because reread() replaces it.
        QCOMPARE(crv::config::authKeyRecord().kind, int(crv::config::AuthKeyRecord::ByEmail));
        QCOMPARE(reread().kind, int(crv::config::AuthKeyRecord::ByEmail));
        QVERIFY(!rig_.currentBox());
        QCOMPARE(log.count(kAnnPassword), 0);
    }

    // Sign-up: the code goes out by mail, its link fills the code, and the
    // verified page fades into the community choice.
    void signupEndToEnd()
    {
        LogRecorder log;
        StartupEmailPage* email = page();
        // The second item of the switch bar is the sign-up, the first being the login that is
        // shown at the start.
        click(email->switchBar()->items().at(1));
        QTRY_COMPARE_WITH_TIMEOUT(email->currentIndex(), int(StartupEmailPage::Signup), kWait);
        auto* signup = static_cast<SignupBaseContent*>(email->currentContent());
        // The page gives the focus to the address by itself once the content has changed, so the
        // user can type without a click; this may take until the slide ends, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->focusWidget(), signup->emailInput(), kWait);
        QTest::keyClicks(signup->emailInput(), kBob);
        guitest::saveScreenshot(rig_.window(), QStringLiteral("emailsignin_signup"));
        click(email->nextButton());

        QTRY_COMPARE_WITH_TIMEOUT(email->currentIndex(), int(StartupEmailPage::SignupVerification),
                                  kWait);
        auto* verify = verification();
        QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->focusWidget(), verify->codeInput(), kWait);
        QVERIFY(!email->switchBar()->isVisible());
        QCOMPARE(verify->titleLabel()->text(), QStringLiteral("Verify Your Email Address"));
        // The test server keeps the code it would have mailed, so the test can read it here
        // instead of from an inbox.
        const QString code = rig_.signIn->emailCode(kBob);
        QVERIFY(!code.isEmpty());
        QCOMPARE(rig_.signIn->emailRequests().last().fields, QStringList{kBob});
        QCOMPARE(rig_.signIn->emailRequests().last().methodId, kConfirm);

        // Hands the app the same kind of message it gets when a link is opened: the word "open", a
        // comma and the link, with the code as the last part of the path. The code is in the input
        // when the call returns, so the next check does not wait.
        crv::rvApp()->onAppMessageReceived(QStringLiteral("open,brivola:///confirm-auth-email/") +
                                           code);
        QCOMPARE(verify->codeInput()->text(), code);
        const QString password = QStringLiteral("b0b-pass");
        QTest::keyClicks(verify->passwordInput(), password);
        QTest::keyClicks(verify->confirmationInput(), password);
        QVERIFY(email->nextButton()->isActive());
        guitest::saveScreenshot(rig_.window(), QStringLiteral("emailsignin_signupverification"));
        click(email->nextButton());

        QTRY_VERIFY_WITH_TIMEOUT(verify->isVerified(), kWait);
        // The clock starts when the poll has noticed the verified state, which is a little after
        // the page entered it. The time measured is therefore never longer than the time the page
        // really stayed.
        QElapsedTimer fade;
        fade.start();
        QCOMPARE(verify->titleLabel()->text(), QStringLiteral("Email Verified"));
        QCOMPARE(verify->subtitleLabel()->text(),
                 QStringLiteral("Your email address was successfully verified"));
        // isHidden() asks for the input's own state. A check with isVisible() would also pass if
        // merely a parent were hidden, and would not show that the inputs gave way to the message.
        QVERIFY(verify->codeInput()->isHidden());
        QVERIFY(verify->passwordInput()->isHidden());
        QVERIFY(verify->confirmationInput()->isHidden());
        QVERIFY(email->styleFlags() & crv::gui::StartupPage::NoLogo);
        // The page already counts as hiding while the success message is still to be read; the
        // next page comes when this has ended.
        QCOMPARE(email->animationState(), int(crv::gui::RVAnimatedWidget::Hiding));
        // The picture above the title, the title under it.
        QVERIFY(verify->titleLabel()->y() > 0);
        QImage verified = verify->grab().toImage();
        QVERIFY(!verified.isNull());
        guitest::saveScreenshot(verify, QStringLiteral("emailsignin_verified"));
        QCOMPARE(rig_.signIn->emailRequests().last().methodId, kSignUp);
        // The sign-up sends the password before the code. The password reset has these two the
        // other way round, and as both are strings, a swap would show up nowhere but in such a
        // check.
        QCOMPARE(rig_.signIn->emailRequests().last().fields, (QStringList{kBob, password, code}));

        QTRY_COMPARE_WITH_TIMEOUT(rig_.startupScreen()->currentPageId(),
                                  int(StartupScreen::Organization), kWait);
        // The success message must stay for at least 2.8 seconds. The wait above has to allow for
        // more than that, or it would give up while the page is still fading.
        QVERIFY(fade.elapsed() >= 2800);
        QCOMPARE(rig_.signIn->emailPassword(kBob), password);
        QCOMPARE(reread().kind, int(crv::config::AuthKeyRecord::ByEmail));
        QCOMPARE(log.count(password), 0);
        QCOMPARE(log.count(code), 0);
    }

    // Recovery: "Forgot Password?" slides in without focus and an empty
    // address; the reset carries the code before the new password.
    void recoveryEndToEnd()
    {
        LogRecorder log;
        StartupEmailPage* email = page();
        // An address is typed into the login content first, so that the empty input checked below
        // shows that the recovery content does not take it over.
        QTest::keyClicks(loginContent()->emailInput(), kAnn);
        click(loginContent()->forgotButton());
        // The index changes with the click, while the slide has only begun; that is why the
        // running animation can be checked right after it.
        QCOMPARE(email->currentIndex(), int(StartupEmailPage::PasswordRecovery));
        QCOMPARE(email->animationState(), int(crv::gui::RVAnimatedWidget::SlidingHorizontally));
        auto* recovery = static_cast<SignupBaseContent*>(email->currentContent());
        QVERIFY(recovery->emailInput()->text().isEmpty());
        // Showing it gives no focus; the page takes it back after the slide.
        QVERIFY(rig_.window()->focusWidget() != recovery->emailInput());
        QTRY_VERIFY_WITH_TIMEOUT(email->isAnimationStopped(), kWait);
        QVERIFY(!email->switchBar()->isVisible());
        QTest::keyClicks(recovery->emailInput(), kAnn);
        click(email->nextButton());

        QTRY_COMPARE_WITH_TIMEOUT(email->currentIndex(),
                                  int(StartupEmailPage::RecoveryVerification), kWait);
        QCOMPARE(rig_.signIn->emailRequests().last().methodId, kRecover);
        // The account exists from init(), so the server issues a code for it. The link below has
        // another path than the one for sign-up, but the code is again its last part.
        const QString code = rig_.signIn->emailCode(kAnn);
        QVERIFY(!code.isEmpty());
        auto* verify = verification();
        crv::rvApp()->onAppMessageReceived(
            QStringLiteral("open,brivola:///auth-email-password-recovery/") + code);
        QCOMPARE(verify->codeInput()->text(), code);
        const QString password = QStringLiteral("n3w-pass");
        QTest::keyClicks(verify->passwordInput(), password);
        QTest::keyClicks(verify->confirmationInput(), password);
        guitest::saveScreenshot(rig_.window(), QStringLiteral("emailsignin_recoveryverification"));
        click(email->nextButton());

        QTRY_VERIFY_WITH_TIMEOUT(verify->isVerified(), kWait);
        QCOMPARE(rig_.signIn->emailRequests().last().methodId, kReset);
        QCOMPARE(rig_.signIn->emailRequests().last().fields, (QStringList{kAnn, code, password}));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.startupScreen()->currentPageId(),
                                  int(StartupScreen::Organization), kWait);
        // The server now holds the new password in place of the one given in init(), so the reset
        // took effect there and not just on the page.
        QCOMPARE(rig_.signIn->emailPassword(kAnn), password);
        QCOMPARE(log.count(password), 0);
        QCOMPARE(log.count(code), 0);
    }

    // Five and six characters lie on either side of the default minimum. The rows with a blank and
    // a tab have eight characters each, so the white space alone can make them invalid. The last
    // row shows that sixteen characters are not too many.
    void passwordRules_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("valid");
        QTest::newRow("five characters") << QStringLiteral("abc12") << false;
        QTest::newRow("six characters") << QStringLiteral("abc123") << true;
        QTest::newRow("a blank") << QStringLiteral("abc 1234") << false;
        QTest::newRow("a tab") << QStringLiteral("abc\t1234") << false;
        QTest::newRow("long") << QStringLiteral("abcdefghijklmnop") << true;
    }
    // The default minimum of six and no white space, in the login and the
    // verification contents alike.
    void passwordRules()
    {
        QFETCH(QString, password);
        QFETCH(bool, valid);
        StartupEmailPage* email = page();
        // With a valid address in place, the state of the button depends on the password alone.
        loginContent()->emailInput()->setText(kAnn);
        loginContent()->passwordInput()->setText(password);
        QCOMPARE(email->nextButton()->isActive(), valid);
        LineInput* input = loginContent()->passwordInput();
        // The caption is compared after an explicit check of the input, so the test does not
        // depend on when the page would show the error by itself.
        input->checkValidity(true);
        if (!valid)
            QCOMPARE(input->shownCaption(), QStringLiteral("Must be a valid password"));

        email->showContent(StartupEmailPage::SignupVerification, false);
        verification()->codeInput()->setText(QStringLiteral("1"));
        verification()->passwordInput()->setText(password);
        // The confirmation is left empty here, and yet the button is active for a valid password.
        // It depends on the code and the password; the two passwords are compared when the user
        // sends them, as mismatchSendsNothing() shows.
        QCOMPARE(email->nextButton()->isActive(), valid);
    }

    // A server minimum of 8 holds for inputs made after it arrived.
    void serverMinimumLength()
    {
        rig_.signIn->serveConfig(8);
        bool refreshed = false;
        bool answered = false;
        // Two flags keep "answered with a failure" apart from "not answered": the wait ends with
        // any answer, and the check after it tells whether the update worked.
        rig_.appManager->updateBackendConfig([&](bool ok) {
            refreshed = ok;
            answered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(answered, kWait);
        QVERIFY(refreshed);
        QCOMPARE(crv::config::runtimeConfig().minPasswordLength, 8);

        loginContent()->emailInput()->setText(kAnn);
        // Seven characters lie between the two minimums. The page from init() was made under the
        // default of 6 and still accepts them, although the configuration already says 8.
        loginContent()->passwordInput()->setText(QStringLiteral("abc1234"));
        QVERIFY(page()->nextButton()->isActive());

        // A second page made after the update takes over the new minimum: it refuses the same
        // seven characters and accepts eight. As a local object it goes before the screen that is
        // its parent, and so it leaves the parent's list of children by itself.
        StartupEmailPage later(rig_.startupScreen());
        auto* login = static_cast<LoginContent*>(later.content(StartupEmailPage::Login));
        login->emailInput()->setText(kAnn);
        login->passwordInput()->setText(QStringLiteral("abc1234"));
        QVERIFY(!later.nextButton()->isActive());
        login->passwordInput()->setText(QStringLiteral("abcd1234"));
        QVERIFY(later.nextButton()->isActive());
    }

    // Return does not look at the inputs: the request goes out as typed and
    // the error answer shows the failure; the texts stay.
    void returnSendsInvalidInput()
    {
        LogRecorder log;
        StartupEmailPage* email = page();
        loginContent()->emailInput()->setText(QStringLiteral("not-an-address"));
        loginContent()->passwordInput()->setText(QStringLiteral("x"));
        QVERIFY(!email->nextButton()->isActive());
        // The key goes to the page itself, not to an input or the button, so the page's own key
        // handling is tested. The inactive button does not hold it back.
        QTest::keyClick(email, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), QStringLiteral("Authorization failed."),
                                  kWait);
        const auto requests = rig_.signIn->emailRequests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].fields,
                 (QStringList{QStringLiteral("not-an-address"), QStringLiteral("x")}));
        // The log names the request and the exact error, once. The user just sees the general
        // message, so this line is what tells a rejected password from other failures.
        QCOMPARE(log.count(QStringLiteral("TLPSignInByEmail Error::BadRequestPasswordInvalid")), 1);
        QCOMPARE(loginContent()->emailInput()->text(), QStringLiteral("not-an-address"));
        QCOMPARE(loginContent()->passwordInput()->text(), QStringLiteral("x"));
        // The content must be usable again after the answer, or the user could not correct the
        // input and retry.
        QVERIFY(loginContent()->isEnabled());
        QCOMPARE(email->currentIndex(), int(StartupEmailPage::Login));
    }

    // Return typed in the password: once the failure box is closed with
    // Escape, the keys go to the password again, and the address keeps its
    // text and no selection that the next key would replace.
    void failedSignInKeepsTheFocus()
    {
        // A widget has the focus in the sense of hasFocus() only while its window is the active
        // one, so the window is activated before the focus is checked.
        rig_.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig_.window()));
        LineInput* address = loginContent()->emailInput();
        LineInput* password = loginContent()->passwordInput();
        address->setText(QStringLiteral("nobody@test.invalid"));
        password->setText(QStringLiteral("wrong-pass"));
        password->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(password->hasFocus(), kWait);
        QTest::keyClick(password, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), QStringLiteral("Authorization failed."),
                                  kWait);
        QVERIFY(rig_.settleBox());
        // Escape goes to the holder of the box and not to the password, since the box lies over
        // the page. The focus can return once the holder is gone.
        QTest::keyClick(rig_.currentHolder(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentHolder(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->focusWidget(), static_cast<QWidget*>(password),
                                  kWait);
        // The key goes to whichever widget has the focus, not to the password by name. If the
        // address had taken the focus, the "1" would land there; if the password came back
        // selected, its text would be just "1" instead of "wrong-pass1".
        QTest::keyClicks(rig_.window()->focusWidget(), QStringLiteral("1"));
        QCOMPARE(address->text(), QStringLiteral("nobody@test.invalid"));
        QCOMPARE(password->text(), QStringLiteral("wrong-pass1"));
    }

    // The numbers in "content" and "then" are content indexes of the page: 0 login, 1 sign-up, 2
    // password recovery, 3 sign-up verification, 4 recovery verification. "error" is a number for
    // errorBody(), except 51, for which errorRows() sets no error. "then" is the content expected
    // once the message is shown.
    void errorRows_data()
    {
        QTest::addColumn<int>("content");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("then");
        QTest::addColumn<QString>("logLine");

        const QString confirm = QStringLiteral("TLPRequestEmailConfirmation Error::");
        const QString recover = QStringLiteral("TLPRequestEmailPasswordRecovery Error::");
        const QString signUp = QStringLiteral("TLPSignUpByEmail Error::");
        const QString reset = QStringLiteral("TLPResetEmailPassword Error::");
        const QString sent = QStringLiteral("Code was sent. Please check your inbox.");
        const QString retries = QStringLiteral("Too many retries. Please wait for a while.");
        const QString failedMail = QStringLiteral("Failed to send email confirmation.");
        const QString resetFailed = QStringLiteral("Password reset failed.");
        // No error is prepared for this row: the server has no account for the address used and
        // refuses the sign-in itself. The log prefix ends before the name of the error, so the row
        // does not fix which one it is.
        QTest::newRow("login wrong password") << 0 << 51 << QStringLiteral("Authorization failed.")
                                              << 0 << QStringLiteral("TLPSignInByEmail Error::");
        // An error that still moves the user forward: a code is already on its way, so the page
        // goes on from 1 to 3, where it can be entered. The recovery does the same from 2 to 4.
        QTest::newRow("sign-up sent already") << 1 << 10 << sent << 3 << confirm;
        QTest::newRow("sign-up too many") << 1 << 63 << retries << 1 << confirm;
        // The address already has an account, so the page goes to the login and not on to the
        // verification.
        QTest::newRow("sign-up registered")
            << 1 << 85 << QStringLiteral("Email already registered. Please login to continue.") << 0
            << confirm;
        QTest::newRow("sign-up other") << 1 << 1 << failedMail << 1 << confirm;
        QTest::newRow("recovery sent already") << 2 << 10 << sent << 4 << recover;
        QTest::newRow("recovery too many") << 2 << 63 << retries << 2 << recover;
        // The conflict has a meaning of its own just for the sign-up. In the recovery it gets the
        // same message as any other error, and the page stays.
        QTest::newRow("recovery conflict") << 2 << 85 << failedMail << 2 << recover;
        QTest::newRow("recovery other") << 2 << 1 << failedMail << 2 << recover;
        // After too many tries or an expired code the entered code is of no more use, so the page
        // goes back to the sign-up, where a new one can be requested. An invalid code may be a
        // typing error, and the page stays on 3.
        QTest::newRow("verification too many")
            << 3 << 63 << QStringLiteral("Too many retries.\nPlease start over") << 1 << signUp;
        QTest::newRow("verification expired")
            << 3 << 25 << QStringLiteral("Code expired.\nPlease start over.") << 1 << signUp;
        QTest::newRow("verification invalid")
            << 3 << 26 << QStringLiteral("You have entered an invalid code.\nPlease try again.")
            << 3 << signUp;
        QTest::newRow("verification other")
            << 3 << 1 << QStringLiteral("Authorization failed.") << 3 << signUp;
        // The reset makes no difference between its errors: all three rows expect one message, and
        // the page stays on the verification.
        QTest::newRow("reset invalid") << 4 << 26 << resetFailed << 4 << reset;
        QTest::newRow("reset expired") << 4 << 25 << resetFailed << 4 << reset;
        QTest::newRow("reset too many") << 4 << 63 << resetFailed << 4 << reset;
    }
    // Each error: its line, its message, where the page goes, and what the
    // inputs keep.
    void errorRows()
    {
        QFETCH(int, content);
        QFETCH(int, error);
        QFETCH(QString, message);
        QFETCH(int, then);
        QFETCH(QString, logLine);
        // Indexed by the content, so the order has to follow the content indexes: methods[3], for
        // example, is the sign-up request that the sign-up verification sends.
        static const quint32 methods[] = {kSignIn, kConfirm, kRecover, kSignUp, kReset};
        LogRecorder log;
        StartupEmailPage* email = page();
        const QString address = QStringLiteral("carol@example.test");
        const QString password = QStringLiteral("carol-pw");
        // The sign-up content holds the address the verification started from.
        static_cast<SignupBaseContent*>(email->content(StartupEmailPage::Signup))
            ->emailInput()
            ->setText(address);
        // The test jumps straight to a content and skips the step that would have stored the
        // address, so it is given to the page here.
        email->setEmail(address);
        email->showContent(content, true);
        if (content == StartupEmailPage::Login) {
            loginContent()->emailInput()->setText(address);
            loginContent()->passwordInput()->setText(password);
        } else if (content <= StartupEmailPage::PasswordRecovery) {
            static_cast<SignupBaseContent*>(email->currentContent())
                ->emailInput()
                ->setText(address);
        } else {
            // The server never issued this code. That does not matter, as the prepared error
            // decides the answer for the verification rows.
            verification()->codeInput()->setText(QStringLiteral("777"));
            verification()->passwordInput()->setText(password);
            verification()->confirmationInput()->setText(password);
        }
        if (error != 51)
            rig_.signIn->setError(methods[content], errorBody(error));
        QVERIFY(email->nextButton()->isActive());
        click(email->nextButton());

        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), message, kWait);
        QCOMPARE(log.count(logLine), 1);
        // The message and the move belong together: by the time the box shows its text, the page
        // must already be on the expected content.
        QCOMPARE(email->currentIndex(), then);
        QVERIFY(email->currentContent()->isVisible());
        // The content and the button must both be enabled again after the answer, whichever
        // content is now shown; otherwise the page could not be used once the box is closed.
        QVERIFY(email->currentContent()->isEnabled());
        QVERIFY(email->nextButton()->isEnabled());
        guitest::saveScreenshot(rig_.window(),
                                QStringLiteral("emailsignin_error_%1_%2").arg(content).arg(error));
        if (content >= StartupEmailPage::SignupVerification) {
            // Fetched by index, because the current content may be another one by now: in the rows
            // that start over, the page is already back on the sign-up.
            auto* verify = static_cast<VerificationBaseContent*>(email->content(content));
            const bool startOver = then == StartupEmailPage::Signup;
            // Each comparison checks both directions. With an expired code, "then" is 1 and all
            // three inputs must be empty; with an invalid code it is 3 and all three must keep
            // their text, so the user can correct the code alone.
            QCOMPARE(verify->codeInput()->text().isEmpty(), startOver);
            QCOMPARE(verify->passwordInput()->text().isEmpty(), startOver);
            QCOMPARE(verify->confirmationInput()->text().isEmpty(), startOver);
            QVERIFY(!verify->isVerified());
            // Starting over keeps the address of the sign-up content.
            QCOMPARE(static_cast<SignupBaseContent*>(email->content(StartupEmailPage::Signup))
                         ->emailInput()
                         ->text(),
                     address);
        } else if (content == StartupEmailPage::Login) {
            QCOMPARE(loginContent()->passwordInput()->text(), password);
        }
        QCOMPARE(log.count(password), 0);
    }

    // An empty message means that no box may appear. The login shows its general failure message
    // in addition to logging out, the verification logs out without a word.
    void alreadyAuthorized_data()
    {
        QTest::addColumn<int>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("login") << 0 << QStringLiteral("Authorization failed.");
        QTest::newRow("sign-up verification") << 3 << QString();
    }
    // The already-authorized answer logs out; the login still says so.
    void alreadyAuthorized()
    {
        QFETCH(int, content);
        QFETCH(QString, message);
        StartupEmailPage* email = page();
        email->setEmail(kBob);
        email->showContent(content, true);
        if (content == StartupEmailPage::Login) {
            loginContent()->emailInput()->setText(kAnn);
            loginContent()->passwordInput()->setText(kAnnPassword);
            rig_.signIn->setError(kSignIn, errorBody(16));
        } else {
            verification()->codeInput()->setText(QStringLiteral("1"));
            verification()->passwordInput()->setText(kAnnPassword);
            verification()->confirmationInput()->setText(kAnnPassword);
            rig_.signIn->setError(kSignUp, errorBody(16));
        }
        // The sign-out stays unanswered, so its end does not clear the screen
        // under the box.
        rig_.signIn->setSilence(tl::auth::TLPLogOut::kTypeId, 3);
        // Counted before the click and compared with "greater than", so that sign-outs that
        // arrived earlier do not count as the result of this one.
        const int before = rig_.arrivals(tl::auth::TLPLogOut::kTypeId);
        click(email->nextButton());
        QTRY_VERIFY_WITH_TIMEOUT(rig_.arrivals(tl::auth::TLPLogOut::kTypeId) > before, kWait);
        if (message.isEmpty()) {
            // Checked after the sign-out has reached the server, so the page has already dealt
            // with the error answer and had its chance to open a box.
            QVERIFY(!rig_.currentBox());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), message, kWait);
        }
    }

    // Differing passwords mark the confirmation and send nothing.
    void mismatchSendsNothing()
    {
        StartupEmailPage* email = page();
        email->setEmail(kBob);
        email->showContent(StartupEmailPage::SignupVerification, true);
        auto* verify = verification();
        verify->codeInput()->setText(QStringLiteral("123"));
        // Both passwords have six characters and no white space, so each is valid by itself and
        // nothing but the difference can stop the request.
        verify->passwordInput()->setText(QStringLiteral("abc123"));
        verify->confirmationInput()->setText(QStringLiteral("abc124"));
        QVERIFY(email->nextButton()->isActive());
        click(email->nextButton());
        QVERIFY(verify->confirmationInput()->isError());
        QCOMPARE(verify->confirmationInput()->shownCaption(),
                 QStringLiteral("Passwords do not match"));
        // The inputs are disabled while a request is under way; here none was sent, so the content
        // has to stay usable.
        QVERIFY(verify->isEnabled());
        // Gives a request that was wrongly queued the chance to go out before the two checks that
        // none was recorded and none arrived.
        QCoreApplication::processEvents();
        QVERIFY(rig_.signIn->emailRequests().isEmpty());
        QCOMPARE(rig_.arrivals(kSignUp), 0);
        // Editing it ends the error state.
        verify->confirmationInput()->setText(QStringLiteral("abc123"));
        QVERIFY(!verify->confirmationInput()->isError());
    }

    // Each verification leads back to the content that requested its code, 4 to 2 and 3 to 1, and
    // the recovery leads back to the login.
    void backSlides_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("recovery verification") << 4 << 2;
        QTest::newRow("sign-up verification") << 3 << 1;
        QTest::newRow("recovery") << 2 << 0;
    }
    // Back slides inside the page, from the left.
    void backSlides()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        StartupEmailPage* email = page();
        email->showContent(from, false);
        click(email->backButton());
        // The index already names the target while the slide is still running, so both can be
        // checked without waiting.
        QCOMPARE(email->currentIndex(), to);
        QCOMPARE(email->animationState(), int(crv::gui::RVAnimatedWidget::SlidingHorizontally));
        QTRY_VERIFY_WITH_TIMEOUT(email->isAnimationStopped(), kWait);
        QVERIFY(email->currentContent()->isVisible());
        // The start screen must still be on the e-mail page: back leaves that page from the login
        // content only, as backToPhone() checks.
        QCOMPARE(rig_.startupScreen()->currentPageId(), int(StartupScreen::Email));
    }

    // From the login content back leads to the phone page, as does the link.
    void backToPhone()
    {
        click(page()->backButton());
        QCOMPARE(rig_.startupScreen()->currentPageId(), int(StartupScreen::Phone));
        rig_.startupScreen()->moveToPage(StartupScreen::Email);
        // The second way out is tried after the page has come back and stopped moving, so the
        // click meets a button in its final place.
        QTRY_VERIFY_WITH_TIMEOUT(page()->isVisible() && page()->isAnimationStopped(), kWait);
        click(page()->phoneButton());
        QCOMPARE(rig_.startupScreen()->currentPageId(), int(StartupScreen::Phone));
    }

    // A link is taken only by the verification content it belongs to.
    void linkNotTaken()
    {
        StartupEmailPage* email = page();
        const QString confirmation = QStringLiteral("open,brivola:///confirm-auth-email/4242");
        crv::rvApp()->onAppMessageReceived(confirmation);
        QCOMPARE(email->currentIndex(), int(StartupEmailPage::Login));
        // Both verification contents are looked at although neither is shown: a link that arrives
        // during the login must not leave its code in a content the user reaches later.
        for (int index : {3, 4}) {
            auto* verify = static_cast<VerificationBaseContent*>(email->content(index));
            QVERIFY(verify->codeInput()->text().isEmpty());
        }
        QVERIFY(loginContent()->emailInput()->text().isEmpty());
        // The recovery content takes only its own kind of link.
        email->showContent(StartupEmailPage::RecoveryVerification, false);
        crv::rvApp()->onAppMessageReceived(confirmation);
        QVERIFY(verification()->codeInput()->text().isEmpty());
        crv::rvApp()->onAppMessageReceived(
            QStringLiteral("open,brivola:///auth-email-password-recovery/4343"));
        // The matching link fills the same input that stayed empty before, which shows that the
        // content does receive links and refused the other one because of its kind.
        QCOMPARE(verification()->codeInput()->text(), QStringLiteral("4343"));
    }

private:
    // Gives null as long as there is no start screen or no e-mail page on it, and also if the page
    // is of another class; init() relies on this to check that the page was made.
    StartupEmailPage* page() const
    {
        StartupScreen* screen = rig_.startupScreen();
        return screen ? qobject_cast<StartupEmailPage*>(screen->existingPage(StartupScreen::Email))
                      : nullptr;
    }
    // Finds the login by its index, so it works whichever content is shown. The page must exist,
    // as it is not checked here.
    LoginContent* loginContent() const
    {
        return static_cast<LoginContent*>(page()->content(StartupEmailPage::Login));
    }
    // The cast is unchecked, so one of the two verification contents must be the current one when
    // this is called. Where another may be shown, the tests fetch the content by its index
    // instead.
    VerificationBaseContent* verification() const
    {
        return static_cast<VerificationBaseContent*>(page()->currentContent());
    }

    // One rig for the whole run: start() and stop() enclose all tests, setUp() and tearDown() each
    // single one.
    StartupRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestEmailSignIn>(argc, argv);
}

#include "tst_emailsignin.moc"
