// Sign-in by phone number on the real facade against the loopback test
// server: the phone page with its country picker, the code page with its
// count-down and resend choice, the two-step password page, and the whole
// way from the QR page to the entered community. On an X server of its own:
// the focus after the country picker needs an active window.

#include "tests/gui/signin/startuprig.h"

#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "config/globalconfig.h"
#include "gui/callmeetingdialogs/countrycodedialog.h"
#include "gui/callmeetingdialogs/securecoderesenddialog.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/signin/phonesignin.h"
#include "gui/signin/startupcodepage.h"
#include "gui/signin/startuporganizationpage.h"
#include "gui/signin/startuporganizationsignuppage.h"
#include "gui/signin/startuppasswordpage.h"
#include "gui/signin/startupphonepage.h"
#include "gui/signin/startupqrcodeauthpage.h"
#include "gui/text/emoji/emoji.h"
#include "gui/text/emoji/sprites.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/phoneinput.h"
#include "gui/widgets/searchfield.h"
#include "gui/widgets/textbutton.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "net/timings.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/auth/phone.h"
#include "tl/schema/auth/sessions.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsbadrequest.h"

#include <QPointer>
#include <QSignalSpy>
#include <QSortFilterProxyModel>

using crv::SecureCodeData;
using crv::gui::MainWindow;
using crv::gui::StartupCodePage;
using crv::gui::StartupPasswordPage;
using crv::gui::StartupPhonePage;
using crv::gui::StartupScreen;
using startuptest::StartupRig;
using testsupport::LogRecorder;
using windowstest::kWait;

namespace {

// Drives the sign-in pages with synthetic keys and clicks, then checks both what the pages show
// and what the test server received. Before a test, init() empties the kept number, refills the
// token list, sets the page makers and gives the server the same phone, code and tokens.
// toPhonePage() and toCodePage() then bring the shared rig_ to a starting page. Between those two
// pages RecaptchaStandIn sends the code request and stores the answer in the screen, where the
// code page and the tests find it. Waits on the server use the QTRY macros; a plain QCOMPARE means
// the value must already hold.
const QString kPhone = QStringLiteral("+4915123456789");
// Five characters long, which matters: the code page sends the check by itself on the fifth, so
// any code typed in a test needs this length.
const QString kCode = QStringLiteral("12345");
// Both tokens begin with the same words, so one log search for "recaptcha-token" finds either of
// them.
const QString kToken = QStringLiteral("recaptcha-token-7f3a9c");
const QString kSecondToken = QStringLiteral("recaptcha-token-b81e04");
// These ids are the keys under which the rig counts arrivals and the server takes a prepared error
// answer.
const quint32 kCheckPhone = tl::auth::TLPCheckPhone::kTypeId;
const quint32 kSendCode = tl::auth::TLPSendCode::kTypeId;
const quint32 kAuthorize = tl::auth::TLPAuthorizeAccount::kTypeId;
const quint32 kCancel = tl::auth::TLPCancelCodeDelivery::kTypeId;

// The tokens the stand-in below sends, one per visit.
QStringList& standInTokens()
{
    static QStringList tokens;
    return tokens;
}

// Test-only stand-in for the reCAPTCHA page: what the real page does once
// its check has given a token (the code request with the screen's number
// and delivery type, "en" and the token, the answer kept as the screen's
// code data, on to the code page), with its fall-back to the next delivery
// type on a refused one.
class RecaptchaStandIn : public crv::gui::StartupPage, public crv::rpc::RpcSender {
public:
    // The page has no input of its own: the overrides below are empty or return a constant, and
    // all its work starts in initialize().
    explicit RecaptchaStandIn(StartupScreen* screen)
        : StartupPage(screen, StyleFlags(NoLogo | NoDoneButton), 16777215)
    {
    }
    bool isDisposable() override { return true; }
    int contentHeight() override { return 0; }
    void layoutContent() override {}
    void back() override {}
    bool done() override { return false; }
    void finish() override {}
    void initialize() override
    {
        StartupPage::initialize();
        // The token is taken here and not in sendCode(), so a retry after a refused delivery type
        // sends the same token while a new page takes the next one. With the list empty token_
        // stays as it is, an empty string on a new page.
        if (!standInTokens().isEmpty())
            token_ = standInTokens().takeFirst();
        sendCode();
    }

private:
    // Reads number and delivery type from the screen on each call. That is why onError() needs
    // just to change the screen's type and call this again.
    void sendCode()
    {
        StartupScreen* owner = screen();
        QSharedPointer<tl::auth::TLAuthCodeDeliveryType> type;
        // Whatever is neither Sms nor PhoneCall takes the last branch, the in-app type. The server
        // records the three as 0 for the SMS, 1 for the call and 2 for in-app, the numbers the
        // tests compare.
        if (owner->deliveryType() == SecureCodeData::Sms)
            type = QSharedPointer<tl::auth::TL_authCodeDeliveryTypeSMS>::create();
        else if (owner->deliveryType() == SecureCodeData::PhoneCall)
            type = QSharedPointer<tl::auth::TL_authCodeDeliveryTypePhoneCall>::create();
        else
            type = QSharedPointer<tl::auth::TL_authCodeDeliveryTypeCorvanto>::create();
        send(QSharedPointer<tl::auth::TLPSendCode>::create(
                 tl::core::TLstring(crv::gui::sendingPhoneNumber(owner->phoneNumber())), type,
                 tl::core::TLstring("en"), tl::core::TLstring(token_)),
             crv::rpc::RpcCallbackEx<tl::auth::TLSentCode>::create(
                 [this](const QSharedPointer<tl::auth::TLSentCode>& sent) {
                     // Stored before the move, so that the screen already holds the new delivery
                     // id, offered types and wait when the code page comes up.
                     screen()->setSecureCodeData(SecureCodeData(*sent->asSentCode()));
                     screen()->moveToPage(StartupScreen::Code);
                 },
                 [this](const crv::Error& error) { onError(error); }),
             crv::gui::kPhoneSignInOptions, 0, nullptr);
    }
    void onError(const crv::Error& error)
    {
        // Called for a failed request of any delivery type. It either sends the next type or gives
        // up with a box and the phone page.
        StartupScreen* owner = screen();
        constexpr int kWrongDeliveryType = 79;
        // The test for PhoneCall ends the chain, as there is no type after it. With all types
        // refused the requests go out as 2, 0, 1, and the third refusal falls through to the box
        // below. An error with another code gives up at once, whatever the type.
        if (error.code() == kWrongDeliveryType &&
            owner->deliveryType() != SecureCodeData::PhoneCall) {
            // Moves one step on: ServiceMessage becomes Sms, and Sms becomes PhoneCall. The new
            // type is written to the screen and stays there, so a later visit starts from it.
            owner->setDeliveryType(owner->deliveryType() == SecureCodeData::ServiceMessage
                                       ? SecureCodeData::Sms
                                       : SecureCodeData::PhoneCall);
            sendCode();
            return;
        }
        crv::UiFacade::instance()->showError(QStringLiteral("Failed to send code."), QString());
        owner->moveToPage(StartupScreen::Phone);
    }

    QString token_;
};

// The words of a request as the server received them.
template <class Request, class... Fields>
QByteArray words(const Fields&... fields)
{
    // Builds the expected request from its fields and serializes it the way the client does.
    // Comparing the bytes with those received checks the type, the order and the value of all
    // fields in one go, so the fields must be given in the order of the request's constructor.
    tl::core::TLstream stream;
    Request(fields...).write(stream);
    return stream.toByteArray();
}

// True when the image holds a pixel near that colour.
bool hasColor(const QImage& image, const QColor& color)
{
    // Each channel must differ by less than 40. For the red (221, 0, 0) that admits red from 182
    // up with green and blue up to 39, so slightly blended pixels of a scaled flag still count. An
    // empty image has no rows and gives false.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) < 40 && std::abs(c.green() - color.green()) < 40 &&
                std::abs(c.blue() - color.blue()) < 40)
                return true;
        }
    }
    return false;
}

}  // namespace

// Qt Test runs the private slots: initTestCase() and cleanupTestCase() once, init() and cleanup()
// around each test and again around each row of its data. A slot ending in _data fills the table
// for the test of the same name. Helpers therefore belong in the plain private part, where they
// are not taken for tests.
class TestPhoneSignIn : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A flood answer holds the connection's sending back this long.
        crv::net::connectionTimings().floodPause = 500;
        QString reason;
        // The rig reports a failed start through reason. QVERIFY2 prints it and ends the setup,
        // and Qt Test then runs none of the tests.
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        // The emoji sheets, as the program loads them with the style.
        const crv::gui::Style& style = crv::gui::style;
        // Needed for the flag on the country button, whose colours signInByPhone() looks for.
        crv::emoji::loadSprites(style.emojiSizes.normal.pixel, style.emojiSizes.large.pixel,
                                style.emojiSizes.picker.pixelSize, style.emojiSizes.small.pixel);
        // Fails here with a clear place if the sheets did not load, instead of later at a colour
        // check on a grabbed button.
        QVERIFY(crv::emoji::flagForCountry(QStringLiteral("DE")));
        // A finished sign-in goes to the main screen, so the window needs a maker for it. It is
        // set once for the whole run, unlike the startup pages, whose makers init() sets again for
        // each test.
        MainWindow::setScreenMaker(MainWindow::ScreenMain,
                                   [](MainWindow* window, crv::base::Context* context) {
                                       return new crv::gui::MainScreen(window, context);
                                   });
        QVERIFY(rig_.showWindow());
    }
    void cleanupTestCase()
    {
        // Takes the maker away with an empty one before the rig stops, so that no main screen can
        // be made from here on.
        MainWindow::setScreenMaker(MainWindow::ScreenMain, {});
        rig_.stop();
    }
    void init()
    {
        // A sign-in writes its number to the configuration. Without this reset the number of an
        // earlier test would already stand on the phone page of the next.
        crv::config::setSignInPhone(QString());
        standInTokens() = {kToken, kSecondToken};
        StartupScreen::setPageMaker(StartupScreen::QrCode, [](StartupScreen* screen) {
            return new crv::gui::StartupQrCodeAuthPage(screen);
        });
        StartupScreen::setPageMaker(StartupScreen::Phone, [](StartupScreen* screen) {
            return new StartupPhonePage(screen);
        });
        // The one page that is not the real one. It must use the tokens the server is told about
        // at the end of this method, or its code requests would be refused.
        StartupScreen::setPageMaker(StartupScreen::Recaptcha, [](StartupScreen* screen) {
            return new RecaptchaStandIn(screen);
        });
        StartupScreen::setPageMaker(
            StartupScreen::Code, [](StartupScreen* screen) { return new StartupCodePage(screen); });
        StartupScreen::setPageMaker(StartupScreen::Password, [](StartupScreen* screen) {
            return new StartupPasswordPage(screen);
        });
        StartupScreen::setPageMaker(StartupScreen::Organization,
                                    &crv::gui::StartupOrganizationPage::create);
        StartupScreen::setPageMaker(StartupScreen::OrganizationSignup, [](StartupScreen* screen) {
            return new crv::gui::StartupOrganizationSignupPage(screen);
        });
        QVERIFY(rig_.setUp());
        rig_.signIn->setCredentials(kPhone, kCode);
        // The tests that sign in expect to land in community 3 of these two.
        rig_.setAccount(42, {{3, 3}, {9, 1}});
        // Both tokens are made known, as an expired code and a resend lead to a second visit that
        // sends the second one.
        rig_.signIn->addRecaptchaToken(kToken);
        rig_.signIn->addRecaptchaToken(kSecondToken);
    }
    void cleanup()
    {
        // The order goes from the outside in: the open box first, then the screens, then the rig
        // below them.
        rig_.clearOverlay();
        rig_.window()->resetScreens();
        // resetScreens() may leave widgets waiting for deleteLater(), which takes effect in an
        // event loop that does not run here. Sending the deferred deletes by hand removes them
        // before tearDown() takes away what they may still use.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        rig_.tearDown();
        StartupRig::clearRows();
    }

    // From the QR page by keyboard to the community: the country shown as
    // it is typed, the number checked, the in-app code asked for with the
    // token, the fifth character checked, the delivery cancelled (a failed
    // cancel goes on all the same) and the one registered community entered.
    void signInByPhone_data()
    {
        QTest::addColumn<bool>("cancelFails");
        QTest::newRow("cancelled") << false;
        QTest::newRow("cancel fails") << true;
    }
    void signInByPhone()
    {
        QFETCH(bool, cancelFails);
        // Offers the SMS (0) and the call (1) with a wait of 60 seconds. The code asked for is
        // in-app, so the wait must not show, which the check of the resend timer below relies on.
        rig_.signIn->setSentCode({0, 1}, 60);
        if (cancelFails)
            rig_.signIn->setError(kCancel, nettest::serializedBytes(tl::TL_errorForbidden()));
        // Starts before the connection, so that the searches for code and token at the end cover
        // the whole sign-in.
        LogRecorder log;
        QVERIFY(rig_.startConnected());
        // The arrival of the QR page's own request shows that the page is up and working before it
        // is looked for and left.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::auth::TLPRequestAuthentication::kTypeId), 1,
                                  kWait);
        auto* qr = dynamic_cast<crv::gui::StartupQrCodeAuthPage*>(
            rig_.startupScreen()->existingPage(StartupScreen::QrCode));
        QVERIFY(qr);
        QTest::mouseClick(qr->phoneButton(), Qt::LeftButton, {},
                          qr->phoneButton()->rect().center());

        StartupPhonePage* page = phonePage();
        QVERIFY(page);
        // Waits for the page to come to rest, so that keys, focus and the grabbed picture meet the
        // final layout.
        QTRY_VERIFY_WITH_TIMEOUT(page->isVisible() && page->isAnimationStopped(), kWait);
        QCOMPARE(page->subtitleLabel()->text(), QStringLiteral("Please enter your phone"));
        QCOMPARE(page->countryButton()->text(), QStringLiteral("Select Country"));
        QVERIFY(!page->nextButton()->isActive());
        crv::gui::PhoneInput* input = page->phoneInput();
        // "49" is a complete dialling code, which is what names the country and moves the focus
        // on.
        QTest::keyClicks(input->codeInput(), QStringLiteral("49"));
        QCOMPARE(page->countryButton()->text(), QStringLiteral("Germany"));
        QCOMPARE(page->countryButton()->width(), page->contentRect().width());
        // The dialling code is known: the caret went on to the number.
        QCOMPARE(input->window()->focusWidget(), input->numberInput());
        QTest::keyClicks(input->numberInput(), QStringLiteral("15123456789"));
        QVERIFY(page->nextButton()->isActive());
        page->repaint();
        // The flag's black, red and gold stand on the button.
        const QImage country = page->countryButton()->grab().toImage();
        QVERIFY(hasColor(country, QColor(221, 0, 0)));
        QVERIFY(hasColor(country, QColor(255, 206, 0)));
        guitest::saveScreenshot(rig_.window(), QStringLiteral("phonesignin_phone"));

        QTest::keyClick(input->numberInput(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(kCheckPhone), 1, kWait);
        // The server gets the number with its plus sign, although page and configuration keep it
        // without.
        QCOMPARE(rig_.service.sessions->arrivals(kCheckPhone).first().method,
                 words<tl::auth::TLPCheckPhone>(tl::core::TLstring(kPhone)));
        // mid(1) drops the plus, so the kept number is "4915123456789".
        QCOMPARE(crv::config::signInPhone(), kPhone.mid(1));

        QTRY_COMPARE_WITH_TIMEOUT(rig_.startupScreen()->currentPageId(), int(StartupScreen::Code),
                                  kWait);
        StartupCodePage* code = codePage();
        QVERIFY(code);
        const QList<testserver::SignInService::CodeRequest> asked = rig_.signIn->codeRequests();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().phone, kPhone);
        // 2 is the in-app type: the number is a registered one here, and the sign-in tries that
        // way first.
        QCOMPARE(asked.first().deliveryType, 2);
        QCOMPARE(asked.first().langCode, QStringLiteral("en"));
        QCOMPARE(asked.first().recaptchaToken, kToken);
        QTRY_VERIFY_WITH_TIMEOUT(code->isVisible() && code->isAnimationStopped(), kWait);
        QCOMPARE(code->titleLabel()->text(), kPhone);
        QCOMPARE(code->messageLabel()->text(),
                 QStringLiteral("We have sent you a code in Brivola private message.\nRequest "
                                "another code to receive it in SMS"));
        // In-app: no count-down.
        QCOMPARE(code->resendButton()->text(), QStringLiteral("Resend Code"));
        QVERIFY(code->resendButton()->isActive());
        QVERIFY(!code->resendTimer()->isActive());

        // Types "1234" and presses Return, to show that a short code is not sent even when asked
        // for.
        QTest::keyClicks(code->codeInput(), kCode.left(4));
        QTest::keyClick(code->codeInput(), Qt::Key_Return);
        // Says just that nothing has arrived so far, as a request takes time to reach the server.
        // The proof comes below, where the first authorize request that arrived is compared with
        // the full code.
        QCOMPARE(rig_.arrivals(kAuthorize), 0);
        // The last character, "5", is enough to send the check. No Return follows.
        QTest::keyClicks(code->codeInput(), kCode.right(1));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(kAuthorize), 1, kWait);
        const QString hash = QString::fromLatin1(rig_.signIn->codeHash());
        // The fields are number, delivery id, code and password. The password is empty because the
        // account has none.
        QCOMPARE(rig_.service.sessions->arrivals(kAuthorize).first().method,
                 words<tl::auth::TLPAuthorizeAccount>(
                     tl::core::TLstring(kPhone), tl::core::TLstring(hash),
                     tl::core::TLstring(kCode), tl::core::TLstring()));
        // The cancel must go out in both rows, whether or not the server then accepts it.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(kCancel), 1, kWait);
        // A cancel answered with the prepared error is not looked for in the server's list, so the
        // pair is compared in the good row alone.
        if (!cancelFails)
            QCOMPARE(rig_.signIn->cancelledDeliveries().last(), qMakePair(kPhone, hash));

        QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->currentScreenId(), int(MainWindow::ScreenMain),
                                  kWait);
        QVERIFY(rig_.appManager->activeContext());
        QCOMPARE(rig_.appManager->activeContext()->organizationId(), 3);
        QVERIFY(rig_.signIn->isSignedIn(rig_.keyId()));
        QCOMPARE(crv::config::authKeyRecord().kind, int(crv::config::AuthKeyRecord::ByPhone));
        // The failed cancel is to leave exactly one log line and, as checked next, no box: by then
        // the user is signed in.
        QCOMPARE(log.count(QStringLiteral("TLPCancelCodeDelivery Error::Forbidden")),
                 cancelFails ? 1 : 0);
        QVERIFY(!rig_.currentBox());
        // Neither the code nor the token went to the log.
        QCOMPARE(log.count(kCode), 0);
        QCOMPARE(log.count(kToken), 0);
        // Covers the second token and any part of a request dump that holds the common beginning.
        QCOMPARE(log.count(QStringLiteral("recaptcha-token")), 0);
    }

    // The server's answers to the code, as the page shows them.
    void codeErrors_data()
    {
        // fault picks how the error is brought about in codeErrors(), and pageAfter is the page
        // expected afterwards. A pageAfter of -1 stands for the logout, where no page is compared.
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<int>("pageAfter");
        QTest::newRow("invalid code")
            << 26 << "You have entered an invalid code.\nPlease try again."
            << "TLPAuthorizeAccount invalid code" << int(StartupScreen::Code);
        QTest::newRow("code expired")
            << 25 << "Code expired."
            << "TLPAuthorizeAccount code expired" << int(StartupScreen::Code);
        // The 0 is no error code from the server; it just selects the last branch of the test,
        // which prepares a Forbidden answer.
        QTest::newRow("other error")
            << 0 << "Authorization failed."
            << "TLPAuthorizeAccount Error::Forbidden" << int(StartupScreen::Code);
        // The empty text means that no box may appear.
        QTest::newRow("already authorized")
            << 16 << QString() << "TLPAuthorizeAccount already authorized" << -1;
    }
    void codeErrors()
    {
        QFETCH(int, fault);
        QFETCH(QString, box);
        QFETCH(QString, logLine);
        QFETCH(int, pageAfter);
        StartupCodePage* code = toCodePage();
        QVERIFY(code);
        QString typed = kCode;
        // "54321" has the full five characters, so it is sent as soon as it is typed, and the
        // server itself finds it wrong. The expired code also comes from the server's own check,
        // while the other two faults are prepared answers.
        if (fault == 26)
            typed = QStringLiteral("54321");
        else if (fault == 25)
            rig_.signIn->expireCodeHashes();
        else if (fault == 16)
            rig_.signIn->setError(
                kAuthorize, nettest::serializedBytes(tl::TL_errorBadRequestAlreadyAuthorized()));
        else
            rig_.signIn->setError(kAuthorize, nettest::serializedBytes(tl::TL_errorForbidden()));
        // Made after toCodePage(), so the counts below concern this one check.
        LogRecorder log;
        QTest::keyClicks(code->codeInput(), typed);
        // The log line tells that the answer has been handled. Without this wait the test for no
        // box would pass simply because nothing had happened yet.
        QTRY_COMPARE_WITH_TIMEOUT(log.count(logLine), 1, kWait);
        if (box.isEmpty()) {
            QVERIFY(!rig_.currentBox());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), box, kWait);
        }
        // The new code request has to be waited for before the page: the code page is the current
        // one already before the detour, so its id alone would prove nothing.
        if (fault == 25) {
            // Back to the reCAPTCHA page, which asks for a new code the same way.
            QTRY_COMPARE_WITH_TIMEOUT(rig_.signIn->codeRequests().size(), 2, kWait);
            // The screen's delivery type is left as it was, so the new request is in-app again.
            QCOMPARE(rig_.signIn->codeRequests().last().deliveryType, 2);
            QTRY_COMPARE_WITH_TIMEOUT(rig_.startupScreen()->currentPageId(), pageAfter, kWait);
            QVERIFY(!rig_.startupScreen()->secureCodeData().isDeliveryIdEmpty());
            QCOMPARE(rig_.startupScreen()->secureCodeData().deliveryId(),
                     QString::fromLatin1(rig_.signIn->codeHash()));
        } else if (pageAfter >= 0) {
            QCOMPARE(rig_.startupScreen()->currentPageId(), pageAfter);
            // Just the wrong code marks the input. For the other error the typed text is not to
            // blame, though it stays in both cases so it can be corrected or sent again.
            QCOMPARE(code->codeInput()->isError(), fault == 26);
            QVERIFY(code->codeInput()->isEnabled());
            QCOMPARE(code->codeInput()->text(), typed);
        } else {
            // Logged out: the sign-in starts over.
            QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("logout")) >= 1, kWait);
        }
        // Holds for all rows: even a wrong code must not be written to the log.
        QCOMPARE(log.count(typed), 0);
    }

    // A code check the service turns down for now: once its box is gone
    // the keyboard is back in the code input, and Return checks the same
    // code again, which then signs in.
    void codeCheckAgain_data()
    {
        QTest::addColumn<QByteArray>("fault");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("flood") << nettest::serializedBytes(tl::TL_errorBadRequestFloodWait20())
                               << "TLPAuthorizeAccount Error::BadRequestFloodWait20";
        QTest::newRow("internal") << nettest::serializedBytes(tl::TL_errorInternalServerError())
                                  << "TLPAuthorizeAccount Error::InternalServerError";
    }
    void codeCheckAgain()
    {
        QFETCH(QByteArray, fault);
        QFETCH(QString, logLine);
        // The keyboard focus follows only in the active window.
        rig_.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig_.window()));
        StartupCodePage* code = toCodePage();
        QVERIFY(code);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(),
                                  static_cast<QWidget*>(code->codeInput()), kWait);
        // The second check below is expected to succeed, so this fault has to meet the first
        // answer alone.
        rig_.signIn->setError(kAuthorize, fault);
        LogRecorder log;
        // The keys go to whatever has the focus, not straight to the code input. A focus in the
        // wrong place thus makes the test fail.
        QTest::keyClicks(QApplication::focusWidget(), kCode);
        QTRY_COMPARE_WITH_TIMEOUT(log.count(logLine), 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), QStringLiteral("Authorization failed."),
                                  kWait);
        // Escape is sent once the box has settled and can take the key.
        QVERIFY(rig_.settleBox());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentBox(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(),
                                  static_cast<QWidget*>(code->codeInput()), kWait);
        // The text must have survived the error, as the Return that follows sends it without any
        // new typing.
        QCOMPARE(code->codeInput()->text(), kCode);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Two arrivals in all: the one turned down and the one from Return.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(kAuthorize), 2, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->currentScreenId(), int(MainWindow::ScreenMain),
                                  kWait);
    }

    // The resend button by the delivery type and the wait the server names.
    void countdown_data()
    {
        QTest::addColumn<bool>("inApp");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QList<qint32>>("offered");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("ticking");
        // 75 seconds are one minute and 15, hence "01:15". While the wait runs the button is
        // inactive and the timer ticks.
        QTest::newRow("75 s left") << false << 75 << QList<qint32>{0, 1}
                                   << "You can repeatedly request a code in 01:15" << false << true;
        QTest::newRow("no wait") << false << 0 << QList<qint32>{0, 1} << "Resend Code" << true
                                 << false;
        // An empty list of offered types outweighs the missing wait: the button has no count-down
        // but stays inactive.
        QTest::newRow("no type offered")
            << false << 0 << QList<qint32>{} << "Code delivery unavailable" << false << false;
        // The same 75 seconds as in the first row, but with an in-app code they are ignored.
        QTest::newRow("in-app") << true << 75 << QList<qint32>{0} << "Resend Code" << true << false;
    }
    void countdown()
    {
        QFETCH(bool, inApp);
        QFETCH(int, timeout);
        QFETCH(QList<qint32>, offered);
        QFETCH(QString, text);
        QFETCH(bool, active);
        QFETCH(bool, ticking);
        rig_.signIn->setSentCode(offered, timeout);
        // Decides how the first code is asked for: a registered number gets the in-app type, any
        // other the SMS. The request compared below must show 2 or 0 accordingly.
        rig_.signIn->setPhoneRegistered(kPhone, inApp);
        StartupCodePage* code = toCodePage();
        QVERIFY(code);
        QCOMPARE(rig_.signIn->codeRequests().last().deliveryType, inApp ? 2 : 0);
        QCOMPARE(code->resendButton()->text(), text);
        QCOMPARE(code->resendButton()->isActive(), active);
        QCOMPARE(code->resendTimer()->isActive(), ticking);
        // Half a second between ticks, also for a timer that is not running. The tests with a
        // two-second limit on a change of the text depend on it.
        QCOMPARE(code->resendTimer()->interval(), 500);
        if (!inApp)
            QCOMPARE(code->messageLabel()->text(),
                     QStringLiteral("We have sent you an SMS with a code"));
        if (ticking) {
            code->repaint();
            guitest::saveScreenshot(rig_.window(), QStringLiteral("phonesignin_countdown"));
            // The next ticks count on.
            QTRY_VERIFY_WITH_TIMEOUT(code->resendButton()->text() != text, kWait);
            // The beginning "01:1" fits 01:19 down to 01:10. Counting from 01:15, the text has
            // about five seconds in which it matches.
            QVERIFY(code->resendButton()->text().startsWith(
                QStringLiteral("You can repeatedly request a code in 01:1")));
        }
    }

    // The wait runs on the application's clock: a change of the machine's
    // date and time neither stalls nor ends it.
    void countdownFollowsTheApplicationClock()
    {
        // SMS with a wait of 75 seconds, from which the two skips below are counted.
        rig_.signIn->setSentCode({0, 1}, 75);
        rig_.signIn->setPhoneRegistered(kPhone, false);
        StartupCodePage* code = toCodePage();
        QVERIFY(code);
        QVERIFY(code->resendTimer()->isActive());
        guitest::FakeAnimationClock clock;
        // Ten seconds on that clock show within one tick.
        clock.skip(10000);
        const QString waited = QStringLiteral("You can repeatedly request a code in 01:0");
        // 75 less 10 leaves 65 seconds, shown as 01:05. The beginning "01:0" holds down to 01:00,
        // which leaves room for the real time that passes meanwhile. Two seconds cover four ticks.
        QTRY_VERIFY_WITH_TIMEOUT(code->resendButton()->text().startsWith(waited), 2000);
        QVERIFY(!code->resendButton()->isActive());
        // Its end makes the button active.
        clock.skip(70000);
        // Both skips add up to 80 seconds, more than the 75 of the wait, so the next tick finds it
        // over and stops the timer.
        QTRY_VERIFY_WITH_TIMEOUT(!code->resendTimer()->isActive(), 2000);
        QCOMPARE(code->resendButton()->text(), QStringLiteral("Resend Code"));
        QVERIFY(code->resendButton()->isActive());
    }

    // An in-app code after an SMS whose wait is still running: the old
    // count-down does not come back over "Resend Code".
    void inAppAfterCountdown()
    {
        // The minute must not run out during the test, or there would be no old count-down left to
        // come back.
        rig_.signIn->setSentCode({0, 1}, 60);
        rig_.signIn->setPhoneRegistered(kPhone, false);
        StartupCodePage* code = toCodePage();
        QVERIFY(code);
        QVERIFY(code->resendTimer()->isActive());
        // Taken before going back, so the test asks for one cancel more and not for a total.
        const int cancels = rig_.arrivals(kCancel);
        code->back();
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(kCancel), cancels + 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.startupScreen()->currentPageId(), int(StartupScreen::Phone),
                                  kWait);
        // Changes the server's view of the number between the two rounds, so the second check
        // leads to an in-app code.
        rig_.signIn->setPhoneRegistered(kPhone, true);
        // The number still stands in the input. As going back gave up the old code request, Return
        // checks the number again and asks for a new code.
        QTest::keyClick(phonePage()->phoneInput()->numberInput(), Qt::Key_Return);
        // The page object from the first round is used again here, so this relies on the screen
        // keeping its code page between visits.
        QTRY_VERIFY_WITH_TIMEOUT(rig_.startupScreen()->currentPageId() == StartupScreen::Code &&
                                     code->isAnimationStopped(),
                                 kWait);
        QCOMPARE(rig_.signIn->codeRequests().last().deliveryType, 2);
        QVERIFY(!code->resendTimer()->isActive());
        QCOMPARE(code->resendButton()->text(), QStringLiteral("Resend Code"));
        QVERIFY(code->resendButton()->isActive());
    }

    // The resend choice lists what the code offered; the chosen type asks
    // for a new code through the reCAPTCHA page.
    void resendByCall_data()
    {
        QTest::addColumn<bool>("inApp");
        QTest::addColumn<QString>("firstText");
        QTest::newRow("after an in-app code")
            << true
            << "We have sent you a code in Brivola private message.\nRequest another code to "
               "receive it in SMS";
        QTest::newRow("after an SMS") << false << "We have sent you an SMS with a code";
    }
    void resendByCall()
    {
        QFETCH(bool, inApp);
        QFETCH(QString, firstText);
        // Offers the call alone and no wait, so the resend button can be clicked at once and the
        // dialog has a single choice.
        rig_.signIn->setSentCode({1}, 0);
        rig_.signIn->setPhoneRegistered(kPhone, inApp);
        StartupCodePage* code = toCodePage();
        QVERIFY(code);
        QCOMPARE(code->messageLabel()->text(), firstText);
        QVERIFY(code->resendButton()->isActive());
        QTest::mouseClick(code->resendButton(), Qt::LeftButton, {},
                          code->resendButton()->rect().center());
        QVERIFY(rig_.settleBox());
        auto* dialog =
            qobject_cast<crv::gui::SecureCodeResendDialog*>(rig_.currentHolder()->dialog());
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Resend Code"));
        // Types that were not offered keep their buttons, which are hidden.
        QVERIFY(!dialog->button(SecureCodeData::Sms)->isVisible());
        QVERIFY(!dialog->button(SecureCodeData::ServiceMessage)->isVisible());
        crv::gui::FlatButton* call = dialog->button(SecureCodeData::PhoneCall);
        QVERIFY(call->isVisible());
        QCOMPARE(call->text(), QStringLiteral("VOICE CALL"));
        // The top position and the content height equal to this one button show that the hidden
        // ones take up no room.
        QCOMPARE(call->y(), 0);
        QCOMPARE(call->width(), dialog->width());
        QCOMPARE(dialog->contentHeight(), call->height());
        guitest::saveScreenshot(rig_.window(), QStringLiteral("phonesignin_resend"));
        // The spies must exist before the click, as choosing a type reports it and finishes the
        // dialog within that click. That is why both counts are compared without waiting.
        QSignalSpy chosen(dialog, &crv::gui::SecureCodeResendDialog::resend);
        QSignalSpy finished(rig_.currentHolder(), &crv::gui::DialogHolder::finished);
        QTest::mouseClick(call, Qt::LeftButton, {}, call->rect().center());
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().value<SecureCodeData::DeliveryType>(),
                 SecureCodeData::PhoneCall);
        QCOMPARE(finished.size(), 1);
        // This wait has to come before the one for the code page, which is still the current page
        // when the dialog closes.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.signIn->codeRequests().size(), 2, kWait);
        QCOMPARE(rig_.signIn->codeRequests().last().deliveryType, 1);
        QCOMPARE(rig_.signIn->codeRequests().last().recaptchaToken, kSecondToken);
        QCOMPARE(rig_.startupScreen()->deliveryType(), int(SecureCodeData::PhoneCall));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.startupScreen()->currentPageId(), int(StartupScreen::Code),
                                  kWait);
        // A call names no channel; the text of the first code goes.
        QCOMPARE(code->messageLabel()->text(),
                 QStringLiteral("We have sent you a verification code"));
    }

    // With nothing offered the choice is empty; Escape closes it silently.
    void resendDialogEmpty()
    {
        // A default SecureCodeData offers no delivery type. The dialog is shown directly, without
        // a connection or a startup page.
        auto* dialog = new crv::gui::SecureCodeResendDialog(SecureCodeData());
        QSignalSpy chosen(dialog, &crv::gui::SecureCodeResendDialog::resend);
        crv::UiFacade::instance()->showDialog(dialog, true, false);
        QVERIFY(rig_.settleBox());
        QCOMPARE(dialog->contentHeight(), 0);
        // Runs over the three delivery types: SMS, call and in-app.
        for (int type = 0; type < 3; ++type)
            QVERIFY(!dialog->button(SecureCodeData::DeliveryType(type))->isVisible());
        QSignalSpy finished(rig_.currentHolder(), &crv::gui::DialogHolder::finished);
        QTest::keyClick(rig_.currentHolder(), Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWait);
        // Closing without a choice must not report one, as a report would ask for another code.
        QCOMPARE(chosen.size(), 0);
    }

    // A two-step account: the code leads to the password page; a wrong
    // password is refused with the input in error, the right one (sent as
    // its UTF-8 bytes) enters the community.
    void twoStepPassword()
    {
        // Holds two characters outside ASCII, so a wrong text encoding on the way to the server
        // would make the sign-in fail.
        const QString password = QStringLiteral("Grüße-2fa");
        rig_.signIn->setPassword(kPhone, password);
        StartupCodePage* code = toCodePage();
        QVERIFY(code);
        LogRecorder log;
        QTest::keyClicks(code->codeInput(), kCode);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.startupScreen()->currentPageId(),
                                  int(StartupScreen::Password), kWait);
        // The need for a password arrives as an error to the authorize request, but is logged as a
        // step of its own and shows no box.
        QCOMPARE(log.count(QStringLiteral("TLPAuthorizeAccount password needed")), 1);
        auto* page = dynamic_cast<StartupPasswordPage*>(
            rig_.startupScreen()->existingPage(StartupScreen::Password));
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->isVisible() && page->isAnimationStopped(), kWait);
        QCOMPARE(page->titleLabel()->text(), QStringLiteral("Your Password"));
        QCOMPARE(page->passwordInput()->echoMode(), QLineEdit::Password);
        QVERIFY(!page->doneButton()->isActive());
        // Return with nothing typed sends nothing.
        QTest::keyClick(page->passwordInput(), Qt::Key_Return);
        // The one arrival is the check of the code itself, which brought up this page.
        QCOMPARE(rig_.arrivals(kAuthorize), 1);

        QTest::keyClicks(page->passwordInput(), QStringLiteral("wrong"));
        QVERIFY(page->doneButton()->isActive());
        page->repaint();
        guitest::saveScreenshot(rig_.window(), QStringLiteral("phonesignin_password"));
        QTest::keyClick(page->passwordInput(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), QStringLiteral("Incorrect Password"), kWait);
        // The wrong password did go out: one request for the code, one for this.
        QCOMPARE(rig_.arrivals(kAuthorize), 2);
        QVERIFY(page->passwordInput()->isError());
        QCOMPARE(page->passwordInput()->text(), QStringLiteral("wrong"));
        QCOMPARE(log.count(QStringLiteral("TLPAuthorizeAccount Error::BadRequestPasswordInvalid")),
                 1);
        // The box has to be gone before the password page is used again.
        QVERIFY(rig_.clearOverlay());

        // Key clicks carry ASCII only; the non-ASCII password is put in whole.
        page->passwordInput()->setText(password);
        // Changing the text is enough to take the error mark off; no new request is needed.
        QVERIFY(!page->passwordInput()->isError());
        // Uses the Enter key of the number pad where the wrong password used Return, so both keys
        // are covered.
        QTest::keyClick(page->passwordInput(), Qt::Key_Enter);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->currentScreenId(), int(MainWindow::ScreenMain),
                                  kWait);
        QCOMPARE(rig_.appManager->activeContext()->organizationId(), 3);
        // The password goes out together with the same delivery id and code as before. The sign-in
        // must therefore keep both until the password is accepted, and not drop the code once the
        // page has changed.
        QCOMPARE(rig_.service.sessions->arrivals(kAuthorize).last().method,
                 words<tl::auth::TLPAuthorizeAccount>(
                     tl::core::TLstring(kPhone),
                     tl::core::TLstring(QString::fromLatin1(rig_.signIn->codeHash())),
                     tl::core::TLstring(kCode), tl::core::TLstring(password)));
        // Neither password nor code may show up in the log, the refused password included.
        QCOMPARE(log.count(password), 0);
        QCOMPARE(log.count(QStringLiteral("wrong")), 0);
        QCOMPARE(log.count(kCode), 0);
    }

    // Refused delivery types fall back in-app, then SMS, then a call, all
    // with the one token; with every type refused the sign-in goes back to
    // the phone with the type left at the call.
    void deliveryFallback_data()
    {
        QTest::addColumn<QList<qint32>>("refused");
        QTest::addColumn<QList<qint32>>("tried");
        // refused lists the types the server turns down, tried the types expected in order. With
        // just 2 refused the SMS succeeds, so the call is never asked for.
        QTest::newRow("in-app refused") << QList<qint32>{2} << QList<qint32>{2, 0};
        QTest::newRow("all refused") << QList<qint32>{2, 0, 1} << QList<qint32>{2, 0, 1};
    }
    void deliveryFallback()
    {
        QFETCH(QList<qint32>, refused);
        QFETCH(QList<qint32>, tried);
        // Set before Return is pressed, as the first code request follows the number check without
        // a pause.
        for (qint32 type : refused)
            rig_.signIn->refuseDeliveryType(type);
        StartupPhonePage* page = toPhonePage();
        QVERIFY(page);
        QTest::keyClick(page->phoneInput()->numberInput(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.signIn->codeRequests().size(), tried.size(), kWait);
        // Three tries mean that the last one was refused too, which is the case in the second row
        // alone.
        const bool fails = tried.size() == 3;
        if (fails) {
            QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), QStringLiteral("Failed to send code."),
                                      kWait);
            QTRY_COMPARE_WITH_TIMEOUT(rig_.startupScreen()->currentPageId(),
                                      int(StartupScreen::Phone), kWait);
            QCOMPARE(rig_.startupScreen()->deliveryType(), int(SecureCodeData::PhoneCall));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(rig_.startupScreen()->currentPageId(),
                                      int(StartupScreen::Code), kWait);
            QCOMPARE(rig_.startupScreen()->deliveryType(), int(SecureCodeData::Sms));
        }
        // Collects the types in the order of arrival, so the comparison checks the sequence and
        // not just the set. The same loop checks that the retries kept the first token, which a
        // refused request must not use up.
        QList<qint32> types;
        for (const testserver::SignInService::CodeRequest& request : rig_.signIn->codeRequests()) {
            types.append(request.deliveryType);
            QCOMPARE(request.recaptchaToken, kToken);
        }
        QCOMPARE(types, tried);
        // The token is used up by the code it brought; another is refused.
        if (!fails) {
            crv::Error error;
            // A requester apart from the program's own, so the spent token is tried without
            // touching the screen.
            signintest::Requester other;
            QVERIFY(!other.call<tl::auth::TLSentCode>(
                QSharedPointer<tl::auth::TLPSendCode>::create(
                    tl::core::TLstring(kPhone),
                    QSharedPointer<tl::auth::TL_authCodeDeliveryTypeSMS>::create(),
                    tl::core::TLstring("en"), tl::core::TLstring(kToken)),
                &error));
            // The type and the number are in order in this request, so the refusal is due to the
            // token.
            QCOMPARE(error.code(), 39);
        }
    }

    // An invalid number shows its box and keeps the page.
    void invalidNumber()
    {
        // The server has to know the number as invalid before Return or the button sends it.
        rig_.signIn->addInvalidPhone(kPhone);
        StartupPhonePage* page = toPhonePage();
        QVERIFY(page);
        LogRecorder log;
        QTest::mouseClick(page->nextButton(), Qt::LeftButton, {},
                          page->nextButton()->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(
            rig_.currentText(),
            QStringLiteral("You have entered an invalid phone number. Please try again."), kWait);
        QCOMPARE(log.count(QStringLiteral("TLPCheckPhone Error::BadRequestPhoneNumberInvalid")), 1);
        QCOMPARE(rig_.startupScreen()->currentPageId(), int(StartupScreen::Phone));
        // The code request starts from the reCAPTCHA page, and a refused number must not get that
        // far.
        QCOMPARE(rig_.arrivals(kSendCode), 0);
    }

    // Return pressed twice on the phone page checks the number twice; the
    // second answer leaves the code request under way, which goes on to the
    // code page.
    void numberCheckedTwice()
    {
        StartupPhonePage* page = toPhonePage();
        QVERIFY(page);
        QTest::keyClick(page->phoneInput()->numberInput(), Qt::Key_Return);
        // Pressed again before the test waits for any answer, so both checks are under way
        // together.
        QTest::keyClick(page->phoneInput()->numberInput(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(kCheckPhone), 2, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.startupScreen()->currentPageId(), int(StartupScreen::Code),
                                  kWait);
        StartupCodePage* code = codePage();
        QVERIFY(code);
        QTRY_VERIFY_WITH_TIMEOUT(code->isVisible() && code->isAnimationStopped(), kWait);
        // A second request would mean that the late answer opened the reCAPTCHA page again, taking
        // the second token and replacing the first code.
        QCOMPARE(rig_.signIn->codeRequests().size(), 1);
        // The id held by the screen must be the one the server gave last, or the code typed next
        // would be checked against a dead request.
        QCOMPARE(rig_.startupScreen()->secureCodeData().deliveryId(),
                 QString::fromLatin1(rig_.signIn->codeHash()));
    }

    // A number with a code request goes straight to the code page; a
    // changed one drops the request and is checked again.
    void numberKeepsOrDropsCode()
    {
        StartupCodePage* code = toCodePage();
        QVERIFY(code);
        StartupScreen* screen = rig_.startupScreen();
        const QString hash = screen->secureCodeData().deliveryId();
        QVERIFY(!hash.isEmpty());
        // Leaves through the screen and not through the code page's back(), which would cancel the
        // delivery and empty the request this test wants to keep.
        screen->moveToPage(StartupScreen::Phone, true);
        StartupPhonePage* page = phonePage();
        QVERIFY(page);
        QCOMPARE(page->phoneInput()->phone(), kPhone.mid(1));
        QTest::keyClick(page->phoneInput()->numberInput(), Qt::Key_Return);
        // Compared at once: with the request kept, no answer from the server is needed. The one
        // number check counted below is still that of toCodePage().
        QCOMPARE(screen->currentPageId(), int(StartupScreen::Code));
        QCOMPARE(screen->secureCodeData().deliveryId(), hash);
        QCOMPARE(rig_.arrivals(kCheckPhone), 1);

        screen->moveToPage(StartupScreen::Phone, true);
        // The server must know the longer number before it is checked, otherwise it would have no
        // code to give for it.
        rig_.signIn->setCredentials(kPhone + QLatin1Char('0'), kCode);
        QTest::keyClicks(page->phoneInput()->numberInput(), QStringLiteral("0"));
        QTest::keyClick(page->phoneInput()->numberInput(), Qt::Key_Return);
        // The old request is dropped as Return is pressed, before the server has answered. The old
        // delivery id can so never be used with the new number.
        QVERIFY(screen->secureCodeData().isDeliveryIdEmpty());
        QCOMPARE(crv::config::signInPhone(), kPhone.mid(1) + QLatin1Char('0'));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(kCheckPhone), 2, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(screen->currentPageId(), int(StartupScreen::Code), kWait);
        QCOMPARE(rig_.signIn->codeRequests().last().phone, kPhone + QLatin1Char('0'));

        // Back from the code page cancels the delivery and empties the request.
        const int cancels = rig_.arrivals(kCancel);
        codePage()->back();
        QTRY_COMPARE_WITH_TIMEOUT(screen->currentPageId(), int(StartupScreen::Phone), kWait);
        // Compared without waiting: by the time the phone page is current the cancel must already
        // have reached the server.
        QCOMPARE(rig_.arrivals(kCancel), cancels + 1);
        QVERIFY(screen->secureCodeData().isDeliveryIdEmpty());
    }

    // The number kept from the last sign-in is shown with the focus in its
    // code; the whole number typed again replaces it instead of going on
    // after the kept code.
    void keptNumberTypedAgain()
    {
        // Set after init() has emptied it and before the phone page is made, which reads the kept
        // number.
        crv::config::setSignInPhone(QStringLiteral("4915198765432"));
        // The empty text keeps the helper from putting a number in, so the page shows the kept
        // one.
        StartupPhonePage* page = toPhonePage(QString());
        QVERIFY(page);
        crv::gui::PhoneInput* input = page->phoneInput();
        QCOMPARE(input->phone(), QStringLiteral("4915198765432"));
        QTRY_COMPARE_WITH_TIMEOUT(page->window()->focusWidget(),
                                  static_cast<QWidget*>(input->codeInput()), kWait);
        // The focus is looked up anew for each digit, because it moves during the typing: "49"
        // goes to the code, the remaining eleven digits to the number.
        for (const QChar c : kPhone.mid(1))
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        // Had the digits been added to the kept code, neither the code nor the number would match
        // here.
        QCOMPARE(input->code(), QStringLiteral("49"));
        QCOMPARE(input->numberInput()->text(), QStringLiteral("15123456789"));
        QCOMPARE(page->countryButton()->text(), QStringLiteral("Germany"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(crv::config::signInPhone(), kPhone.mid(1));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.startupScreen()->currentPageId(), int(StartupScreen::Code),
                                  kWait);
        QCOMPARE(rig_.arrivals(kCheckPhone), 1);
        QCOMPARE(rig_.signIn->codeRequests().last().phone, kPhone);
    }

    // The picker filters by name; a click hands the code to the phone page
    // without a change report, and closes.
    void countryPicker()
    {
        StartupPhonePage* page = toPhonePage(QString());
        QVERIFY(page);
        // The keyboard focus follows only in the active window.
        rig_.window()->activateWindow();
        // Without an active window QApplication::focusWidget() is null, and the check for the
        // caret in the search field could not succeed.
        QVERIFY(QTest::qWaitForWindowActive(rig_.window()));
        QTest::mouseClick(page->countryButton(), Qt::LeftButton, {},
                          page->countryButton()->rect().center());
        QVERIFY(rig_.settleBox());
        auto* dialog = qobject_cast<crv::gui::CountryCodeDialog*>(rig_.currentHolder()->dialog());
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Country Code"));
        QCOMPARE(dialog->cancelText(), QStringLiteral("Close"));
        // The full list. The same count after clearing the search shows that the filter gives all
        // rows back.
        QCOMPARE(dialog->proxy()->rowCount(), 241);
        // The caret waits in the search field.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(),
                                  static_cast<QWidget*>(dialog->searchField()->input()), kWait);
        // QRect::bottom() is the last row of pixels inside the rectangle, so 1 is added to reach
        // the first one below. The gap of px16 counts from there.
        QCOMPARE(dialog->list()->y(),
                 dialog->searchField()->geometry().bottom() + 1 + crv::gui::style.px16);
        guitest::saveScreenshot(rig_.window(), QStringLiteral("phonesignin_countries"));
        // No country matches, which empties the list but must leave the dialog open.
        QTest::keyClicks(dialog->searchField()->input(), QStringLiteral("ZZZ"));
        QCOMPARE(dialog->proxy()->rowCount(), 0);
        QVERIFY(rig_.currentHolder());
        dialog->searchField()->clear();
        QCOMPARE(dialog->proxy()->rowCount(), 241);
        // Typed in capitals, yet it has to find "Aruba": the search ignores case. One row is left,
        // so the click below can take row 0.
        QTest::keyClicks(dialog->searchField()->input(), QStringLiteral("ARUB"));
        QCOMPARE(dialog->proxy()->rowCount(), 1);

        QSignalSpy selected(dialog, &crv::gui::CountryCodeDialog::countryCodeSelected);
        QSignalSpy changed(page->phoneInput(), &crv::gui::PhoneInput::changed);
        QSignalSpy finished(rig_.currentHolder(), &crv::gui::DialogHolder::finished);
        crv::gui::ListView* list = dialog->list();
        // The rectangle is asked for after filtering and with an index of the proxy, which is the
        // model the list shows. The click goes to the viewport, as visualRect() is in its
        // coordinates.
        const QRect row = list->visualRect(dialog->proxy()->index(0, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().toString(), QStringLiteral("297"));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(page->phoneInput()->code(), QStringLiteral("297"));
        QCOMPARE(page->countryButton()->text(), QStringLiteral("Aruba"));
        // The code is set from the program's side, so the input must not report it as typed by the
        // user.
        QCOMPARE(changed.size(), 0);
        // A code without a number is not enough to go on.
        QVERIFY(!page->nextButton()->isActive());

        // The focus stays on the number once the picker has gone: typing
        // goes on with the number and keeps the code.
        crv::gui::PhoneInput* input = page->phoneInput();
        // Waits until the box is really gone, because closing it may move the focus once more.
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentHolder(), kWait);
        // Asks the window and not the application: this is the widget the window gives its focus
        // to, whether or not the window is active at the moment.
        QWidget* focused = page->window()->focusWidget();
        QCOMPARE(focused, static_cast<QWidget*>(input->numberInput()));
        QTest::keyClicks(focused, QStringLiteral("5551234"));
        QCOMPARE(input->code(), QStringLiteral("297"));
        QCOMPARE(input->numberInput()->text(), QStringLiteral("5551234"));
    }

private:
    StartupPhonePage* phonePage() const
    {
        // Null when the page has not been made yet or is of another type, so callers check the
        // result before they use it.
        return dynamic_cast<StartupPhonePage*>(
            rig_.startupScreen()->existingPage(StartupScreen::Phone));
    }
    StartupCodePage* codePage() const
    {
        return dynamic_cast<StartupCodePage*>(
            rig_.startupScreen()->existingPage(StartupScreen::Code));
    }
    // Connected, on the phone page with the number typed.
    StartupPhonePage* toPhonePage(const QString& phone = kPhone)
    {
        // The helpers report a failure with a null pointer, since QVERIFY holds a plain return and
        // works in void functions alone. The caller must therefore verify the pointer.
        if (!rig_.startConnected())
            return nullptr;
        StartupScreen* screen = rig_.startupScreen();
        if (!screen)
            return nullptr;
        screen->moveToPage(StartupScreen::Phone);
        StartupPhonePage* page = phonePage();
        // Waiting here means that callers can type and compare positions at once.
        if (!page || !QTest::qWaitFor([page] { return page->isAnimationStopped(); }, kWait))
            return nullptr;
        // The input takes the number without its plus, and an empty phone leaves what the page
        // shows by itself.
        if (!phone.isEmpty())
            page->phoneInput()->setPhone(phone.mid(1));
        return page;
    }
    // On the code page, its code requested through the stand-in.
    StartupCodePage* toCodePage()
    {
        StartupPhonePage* page = toPhonePage();
        if (!page)
            return nullptr;
        QTest::keyClick(page->phoneInput()->numberInput(), Qt::Key_Return);
        // Runs the event loop until number check, code request and page change are through. The
        // page is looked up in each round, as it may not exist at the start, and its id is
        // compared because a page from an earlier visit may exist without being the current one.
        if (!QTest::qWaitFor(
                [this] {
                    StartupCodePage* code = codePage();
                    return code && rig_.startupScreen()->currentPageId() == StartupScreen::Code &&
                           code->isAnimationStopped();
                },
                kWait))
            return nullptr;
        return codePage();
    }

    // One rig for the whole class: started in initTestCase(), set up and torn down around each
    // test, stopped at the end.
    StartupRig rig_;
};

int main(int argc, char** argv)
{
    // The tests that wait for an active window, codeCheckAgain() and countryPicker(), depend on
    // the window manager started here.
    return windowstest::runWithWindowManager<TestPhoneSignIn>(argc, argv);
}

#include "tst_phonesignin.moc"
