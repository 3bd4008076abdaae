// The reCAPTCHA check and its sign-in page against the test script on a
// loopback HTTPS server whose certificate the web engine checks for real,
// and the code requests against the loopback test server. Only web links
// clicked in the check reach the desktop.

#include "tests/gui/signin/linktargetrows.h"
#include "tests/gui/signin/startuprig.h"

#include "gui/callscreens/medicalpanellinkshandlerwebpage.h"
#include "gui/signin/grecaptchawidget.h"
#include "gui/signin/startupcodepage.h"
#include "gui/signin/startuprecaptchapage.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/lineinput.h"
#include "tests/support/httpserver.h"
#include "tests/support/logrecorder.h"
#include "tests/support/recaptchascript.h"
#include "tests/support/webtestenv.h"
#include "tl/schema/auth/phone.h"
#include "tl/schema/auth/sessions.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsbadrequest.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QWebEngineView>

#include <memory>

using crv::SecureCodeData;
using crv::gui::GRecaptchaWidget;
using crv::gui::MedicalPanelLinksHandlerWebPage;
using crv::gui::StartupRecaptchaPage;
using crv::gui::StartupScreen;
using startuptest::StartupRig;
using testsupport::LogRecorder;
using testsupport::RecaptchaScript;
using windowstest::kWait;

namespace {

const QString kSiteKey = QStringLiteral("6Lt3estKeyAAAAAbrivolaLoopbackCheck00000");
const quint32 kSendCode = tl::auth::TLPSendCode::kTypeId;
const char* const kSchemes[] = {"https", "http", "file", "brivola", "mailto", "vnd-x"};

// Receives the addresses the desktop would open, by scheme.
class UrlSink : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// The result of a script run in the page; invalid when none came.
QVariant evaluate(QWebEnginePage* page, const QString& code)
{
    auto result = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    page->runJavaScript(code, [result](const QVariant& value) {
        result->first = true;
        result->second = value;
    });
    if (!QTest::qWaitFor([result] { return result->first; }, kWait))
        return QVariant();
    return result->second;
}

QStringList calls(QWebEnginePage* page)
{
    return evaluate(page,
                    QStringLiteral("window.recaptchaTest ? recaptchaTest.calls.join(',') : ''"))
        .toString()
        .split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// The centre of an element in view coordinates; (-1, -1) when it is missing.
QPoint centreOf(QWebEnginePage* page, const QString& id)
{
    const QVariantList box =
        evaluate(page, QStringLiteral("(function () { var e = document.getElementById('%1');"
                                      " if (!e) return [-1, -1]; var r = e.getBoundingClientRect();"
                                      " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                           .arg(id))
            .toList();
    if (box.size() != 2)
        return QPoint(-1, -1);
    return QPoint(qRound(box[0].toDouble()), qRound(box[1].toDouble()));
}

// A real click of the mouse at that point of the view.
void click(QWebEngineView* view, const QPoint& at)
{
    QWidget* target = view->focusProxy();
    QVERIFY(target);
    QTest::mouseMove(target, at);
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
}

}  // namespace

class TestRecaptchaSignIn : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Nothing of the web engine runs before the first web view.
        QCOMPARE(testsupport::WebTestEnv::engineChildren(), 0);
        QString reason;
        QVERIFY2(web_.setUp(&reason), qPrintable(reason));
        https_.setTls(web_.tls().certificate, web_.tls().key);
        QVERIFY(https_.listen(QHostAddress::LocalHost));
        script_.install(https_);
        script_.setTokenHandler([this](const QString& token) {
            if (rig_.signIn)
                rig_.signIn->addRecaptchaToken(token);
        });
        // No address ever reaches the desktop's real browser.
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &sink_, "open");
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        QVERIFY(rig_.showWindow());
        QVERIFY(QTest::qWaitForWindowExposed(rig_.window()));
        QCOMPARE(testsupport::WebTestEnv::engineChildren(), 0);
    }
    void cleanupTestCase()
    {
        rig_.stop();
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    void init()
    {
        crv::config::deployment().webSiteUrl = https_.baseUrl() + QStringLiteral("/");
        crv::config::deployment().recaptchaHost = https_.baseUrl();
        crv::config::deployment().recaptchaSiteKey = kSiteKey;
        script_.setMode(RecaptchaScript::Pass);
        script_.install(https_);
        sink_.urls.clear();
        StartupRig::setPlainRows();
        StartupScreen::setPageMaker(StartupScreen::Recaptcha, [](StartupScreen* screen) {
            return new StartupRecaptchaPage(screen);
        });
        StartupScreen::setPageMaker(StartupScreen::Code, [](StartupScreen* screen) {
            return new crv::gui::StartupCodePage(screen);
        });
        QVERIFY(rig_.setUp());
    }
    void cleanup()
    {
        widget_.reset();
        rig_.clearOverlay();
        rig_.window()->resetScreens();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        rig_.tearDown();
        StartupRig::clearRows();
    }

    // The engine starts with the first web view; before the page has
    // loaded, execute and reset run nothing in it.
    void beforeLoading()
    {
        widget_ = std::make_unique<GRecaptchaWidget>(nullptr);
        QSignalSpy loaded(widget_.get(), &GRecaptchaWidget::loaded);
        QVERIFY(!widget_->isLoaded());
        widget_->execute();
        widget_->reset();
        widget_->resize(480, 360);
        widget_->show();
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::WebTestEnv::engineChildren() > 0, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, kWait);
        QVERIFY(widget_->isLoaded());
        QCOMPARE(calls(widget_->page()), QStringList{QStringLiteral("render")});
        // The page stands at the web site; the script comes from the service's
        // host with the page's callback and language.
        QCOMPARE(widget_->page()->url(), QUrl(crv::config::webSiteUrl()));
        bool scriptAsked = false;
        for (const testsupport::HttpRequest& request : https_.requests()) {
            if (request.path == QStringLiteral("/recaptcha/api.js"))
                scriptAsked = request.target == "/recaptcha/api.js?onload=onloadCallback&hl=en";
        }
        QVERIFY(scriptAsked);
        // The badge is the only thing the check renders.
        QVERIFY(centreOf(widget_->page(), QStringLiteral("recaptcha-badge")).x() > 0);
    }

    // A resize while loaded holds execute back for 2000 ms, then resets the
    // check once. The check started after that passes by itself, and the page
    // resets it before it hands over the token.
    void resizeHoldsExecute()
    {
        widget_ = makeWidget();
        QVERIFY(waitLoaded(widget_.get()));
        QSignalSpy finished(widget_.get(), &GRecaptchaWidget::finished);
        const qsizetype issued = script_.issuedTokens().size();
        QCOMPARE(GRecaptchaWidget::kResetDelayMs, 2000);
        QElapsedTimer sinceResize;
        sinceResize.start();
        widget_->resize(widget_->width() + 40, widget_->height() + 20);
        QVERIFY(widget_->resetTimer().isActive());
        QCOMPARE(widget_->view()->geometry(), widget_->rect());
        widget_->execute();
        QCOMPARE(calls(widget_->page()), QStringList{QStringLiteral("render")});
        QTRY_VERIFY_WITH_TIMEOUT(calls(widget_->page()).contains(QStringLiteral("reset")), kWait);
        QVERIFY(sinceResize.elapsed() >= 1900);
        QVERIFY(!widget_->resetTimer().isActive());
        // The held execute never ran: one reset and no token.
        QCOMPARE(calls(widget_->page()), (QStringList{"render", "reset"}));
        QCOMPARE(script_.issuedTokens().size(), issued);
        QVERIFY(finished.isEmpty());
        widget_->execute();
        // The list is only compared once the token is in: until then the
        // page's own reset may or may not have come.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWait);
        QCOMPARE(finished.first().first().toString(), script_.issuedTokens().last());
        QCOMPARE(script_.issuedTokens().size(), issued + 1);
        QCOMPARE(calls(widget_->page()), (QStringList{"render", "reset", "execute", "reset"}));
    }

    // A click on the background starts the check; the challenge passes on a
    // real click and gives one token, and the check is reset after it.
    void challengeByClicks()
    {
        script_.setMode(RecaptchaScript::Challenge);
        widget_ = makeWidget();
        QVERIFY(waitLoaded(widget_.get()));
        QSignalSpy finished(widget_.get(), &GRecaptchaWidget::finished);
        click(widget_->view(), QPoint(8, widget_->height() - 8));
        QTRY_COMPARE_WITH_TIMEOUT(calls(widget_->page()), (QStringList{"render", "execute"}),
                                  kWait);
        const QPoint challenge = centreOf(widget_->page(), QStringLiteral("recaptcha-challenge"));
        QVERIFY(challenge.x() > 0);
        guitest::saveScreenshot(widget_.get(), QStringLiteral("recaptcha_challenge"));
        // A click on the check's own element is seen twice: one more start.
        click(widget_->view(), centreOf(widget_->page(), QStringLiteral("recaptcha")));
        QTRY_COMPARE_WITH_TIMEOUT(calls(widget_->page()),
                                  (QStringList{"render", "execute", "execute", "execute"}), kWait);
        QVERIFY(finished.isEmpty());
        click(widget_->view(), challenge);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWait);
        QCOMPARE(finished.first().first().toString(), script_.issuedTokens().last());
        QCOMPARE(calls(widget_->page()).last(), QStringLiteral("reset"));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(centreOf(widget_->page(), QStringLiteral("recaptcha-challenge")), QPoint(-1, -1));
    }

    // The badge's link opens in the desktop's browser and the view keeps its
    // page; a file link reaches nothing.
    void badgeLinkToDesktop()
    {
        script_.setMode(RecaptchaScript::Challenge);
        widget_ = makeWidget();
        QVERIFY(waitLoaded(widget_.get()));
        const QUrl shown = widget_->page()->url();
        evaluate(widget_->page(),
                 QStringLiteral("var a = document.createElement('a'); a.id = 'file-link';"
                                " a.href = 'file:///etc/hostname'; a.target = '_blank';"
                                " a.textContent = 'file'; a.style.cssText = 'position: fixed;"
                                " right: 10px; top: 10px; padding: 10px';"
                                " document.body.appendChild(a); true"));
        const QPoint fileLink = centreOf(widget_->page(), QStringLiteral("file-link"));
        QVERIFY(fileLink.x() > 0);
        click(widget_->view(), fileLink);
        // Clicks arrive in order: once the badge's link is out, the file
        // link's turn has passed.
        click(widget_->view(), centreOf(widget_->page(), QStringLiteral("recaptcha-badge")));
        QTRY_VERIFY_WITH_TIMEOUT(!sink_.urls.isEmpty(), kWait);
        QCOMPARE(sink_.urls,
                 QList<QUrl>{QUrl(https_.baseUrl() + QStringLiteral("/recaptcha/privacy"))});
        QCOMPARE(widget_->page()->url(), shown);
        QCOMPARE(evaluate(widget_->page(), QStringLiteral("typeof grecaptcha")).toString(),
                 QStringLiteral("object"));
    }

    // A link to another program or to the program's own links, in a new tab
    // or in the page, opens nothing and the check keeps its page; the badge's
    // web link still goes to the desktop.
    void linkTargets_data() { signintest::addRefusedLinkRows(); }
    void linkTargets()
    {
        QFETCH(QString, href);
        QFETCH(bool, newTab);
        script_.setMode(RecaptchaScript::Challenge);
        widget_ = makeWidget();
        QVERIFY(waitLoaded(widget_.get()));
        const QUrl shown = widget_->page()->url();
        QVERIFY(evaluate(widget_->page(),
                         QStringLiteral("var a = document.createElement('a'); a.id = 'out';"
                                        " a.href = '%1'; if (%2) a.target = '_blank';"
                                        " a.textContent = 'out'; a.style.cssText = 'position:"
                                        " fixed; right: 10px; top: 10px; padding: 10px';"
                                        " document.body.appendChild(a); true")
                             .arg(href, newTab ? "true" : "false"))
                    .toBool());
        click(widget_->view(), centreOf(widget_->page(), QStringLiteral("out")));
        QVERIFY(badgeLinkOut());
        QCOMPARE(widget_->page()->url(), shown);
        QCOMPARE(evaluate(widget_->page(), QStringLiteral("typeof grecaptcha")).toString(),
                 QStringLiteral("object"));
    }

    // A window that a script opens without a click reaches nothing; one that
    // a click asks for still goes to the desktop.
    void scriptWindowNeedsClick()
    {
        script_.setMode(RecaptchaScript::Challenge);
        widget_ = makeWidget();
        QVERIFY(waitLoaded(widget_.get()));
        QCOMPARE(evaluate(widget_->page(),
                          QStringLiteral("window.open('https://example.test/popup') === null")),
                 QVariant(true));
        QVERIFY(badgeLinkOut());

        sink_.urls.clear();
        QVERIFY(evaluate(widget_->page(),
                         QStringLiteral("var b = document.createElement('button'); b.id = 'ask';"
                                        " b.textContent = 'ask'; b.style.cssText = 'position:"
                                        " fixed; right: 10px; top: 10px; padding: 10px';"
                                        " b.onclick = function (e) { e.stopPropagation();"
                                        " window.open('https://example.test/asked'); };"
                                        " document.body.appendChild(b); true"))
                    .toBool());
        click(widget_->view(), centreOf(widget_->page(), QStringLiteral("ask")));
        QTRY_VERIFY_WITH_TIMEOUT(!sink_.urls.isEmpty(), kWait);
        QCOMPARE(sink_.urls, QList<QUrl>{QUrl(QStringLiteral("https://example.test/asked"))});
        QTRY_VERIFY_WITH_TIMEOUT(
            widget_->page()->findChildren<MedicalPanelLinksHandlerWebPage*>().isEmpty(), kWait);
    }

    // The links page: a clicked http or https link goes to the desktop, any
    // other scheme is refused and logged; other navigations go through.
    void linksPage_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("opened");
        const int link = QWebEnginePage::NavigationTypeLinkClicked;
        QTest::newRow("https link") << "https://example.test/a" << link << false << true;
        QTest::newRow("http link") << "http://example.test/b" << link << false << true;
        QTest::newRow("file link") << "file:///etc/passwd" << link << false << false;
        QTest::newRow("app link") << "brivola://join?x=1" << link << false << false;
        QTest::newRow("mail link") << "mailto:a@example.test" << link << false << false;
        QTest::newRow("typed https") << "https://example.test/c"
                                     << int(QWebEnginePage::NavigationTypeTyped) << true << false;
    }
    void linksPage()
    {
        QFETCH(QString, url);
        QFETCH(int, type);
        QFETCH(bool, accepted);
        QFETCH(bool, opened);
        LogRecorder log;
        QObject owner;
        auto* page = new MedicalPanelLinksHandlerWebPage(&owner);
        QCOMPARE(
            page->acceptNavigationRequest(QUrl(url), QWebEnginePage::NavigationType(type), true),
            accepted);
        QCOMPARE(sink_.urls, opened ? QList<QUrl>{QUrl(url)} : QList<QUrl>{});
        const bool refused = !accepted && !opened;
        QCOMPARE(log.count(QStringLiteral("Link refused")), refused ? 1 : 0);
    }

    // Without the service's host the check fails at once.
    void noHost()
    {
        crv::config::deployment().recaptchaHost.clear();
        widget_ = std::make_unique<GRecaptchaWidget>(nullptr);
        QSignalSpy error(widget_.get(), &GRecaptchaWidget::error);
        QVERIFY(error.wait(kWait));
        QVERIFY(!widget_->isLoaded());
    }

    // The check passes by itself; the code request carries the number with a
    // plus sign, the delivery type, "en" and the token, and its answer leads
    // to the code page.
    void sendCode_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<int>("deliveryType");
        QTest::addColumn<QString>("sent");
        QTest::newRow("in-app, with plus")
            << "+15550100" << int(SecureCodeData::ServiceMessage) << "+15550100";
        QTest::newRow("sms, digits only") << "15550100" << int(SecureCodeData::Sms) << "+15550100";
        QTest::newRow("call") << "+15550100" << int(SecureCodeData::PhoneCall) << "+15550100";
    }
    void sendCode()
    {
        QFETCH(QString, held);
        QFETCH(int, deliveryType);
        QFETCH(QString, sent);
        rig_.signIn->setSentCode({0, 1}, 75);
        LogRecorder log;
        QPointer<StartupRecaptchaPage> page = openPage(held, deliveryType);
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.startupScreen()->currentPageId(), int(StartupScreen::Code),
                                  kWait);
        const QList<testserver::SignInService::CodeRequest> requests = rig_.signIn->codeRequests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].phone, sent);
        QCOMPARE(requests[0].deliveryType, deliveryType);
        QCOMPARE(requests[0].langCode, QStringLiteral("en"));
        QCOMPARE(requests[0].recaptchaToken, script_.issuedTokens().last());
        const SecureCodeData& data = rig_.startupScreen()->secureCodeData();
        QCOMPARE(data.deliveryId(), QString::fromLatin1(rig_.signIn->codeHash()));
        QCOMPARE(data.resendTimeout(), 75);
        QVERIFY(data.hasDeliveryType(SecureCodeData::Sms));
        QVERIFY(data.hasDeliveryType(SecureCodeData::PhoneCall));
        QVERIFY(!data.hasDeliveryType(SecureCodeData::ServiceMessage));
        QVERIFY(!rig_.currentBox());
        // Left, the page is gone.
        QTRY_VERIFY_WITH_TIMEOUT(!page, kWait);
        QCOMPARE(log.count(requests[0].recaptchaToken), 0);
    }

    // Errors of the code request: their boxes, then the phone page; an
    // already-authorized key signs out without a word.
    void sendCodeError_data()
    {
        QTest::addColumn<QByteArray>("error");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isError");
        QTest::addColumn<QString>("logged");
        using nettest::serializedBytes;
        QTest::newRow("39") << serializedBytes(tl::TL_errorBadRequestInvalidReCaptchaToken())
                            << "Invalid recaptcha token." << false
                            << "Error::BadRequestInvalidReCaptchaToken";
        QTest::newRow("56") << serializedBytes(tl::TL_errorBadRequestPhoneNumberInvalid())
                            << "You have entered an invalid phone number. Please try again."
                            << false << "Error::BadRequestPhoneNumberInvalid";
        QTest::newRow("63") << serializedBytes(
                                   tl::TL_errorBadRequestTooManyAttempts(tl::core::TLint(30)))
                            << "Too many retries. Please wait for a while." << false
                            << "Error::BadRequestTooManyAttempts";
        QTest::newRow("other") << serializedBytes(tl::TL_errorForbidden()) << "Failed to send code."
                               << true << "Error::Forbidden";
        QTest::newRow("16") << serializedBytes(tl::TL_errorBadRequestAlreadyAuthorized())
                            << QString() << false << "Error::BadRequestAlreadyAuthorized";
    }
    void sendCodeError()
    {
        QFETCH(QByteArray, error);
        QFETCH(QString, text);
        QFETCH(bool, isError);
        QFETCH(QString, logged);
        rig_.signIn->setError(kSendCode, error, 1);
        LogRecorder log;
        QPointer<StartupRecaptchaPage> page =
            openPage(QStringLiteral("+15550100"), SecureCodeData::ServiceMessage);
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("TLPSendCode ")), 1, kWait);
        QCOMPARE(log.count(QStringLiteral("TLPSendCode ") + logged), 1);
        const QString token = script_.issuedTokens().last();
        if (text.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(rig_.arrivals(tl::auth::TLPLogOut::kTypeId) >= 1, kWait);
            QVERIFY(!rig_.currentBox());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), text, kWait);
            QCOMPARE(rig_.currentBox()->colorIndex(), isError ? 1 : 0);
            QTRY_COMPARE_WITH_TIMEOUT(rig_.startupScreen()->currentPageId(),
                                      int(StartupScreen::Phone), kWait);
            QTRY_VERIFY_WITH_TIMEOUT(!page, kWait);
            QCOMPARE(rig_.arrivals(tl::auth::TLPLogOut::kTypeId), 0);
        }
        QCOMPARE(log.count(token), 0);
    }

    // The box of a failed code request over the phone page has the
    // keyboard, also while no window of the program is active (the check's
    // web view leaves none): Return and Escape close it, and neither reaches
    // the page below, which would ask again with the box still up.
    void sendCodeErrorBoxTakesKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void sendCodeErrorBoxTakesKeys()
    {
        QFETCH(int, key);
        rig_.signIn->setError(kSendCode, nettest::serializedBytes(tl::TL_errorForbidden()), 1);
        QPointer<StartupRecaptchaPage> page =
            openPage(QStringLiteral("+15550100"), SecureCodeData::ServiceMessage);
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), QStringLiteral("Failed to send code."),
                                  kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.startupScreen()->currentPageId(), int(StartupScreen::Phone),
                                  kWait);
        startuptest::PlainPage* phone = rig_.plainPage(StartupScreen::Phone);
        QVERIFY(phone);
        // The page has taken the focus at the end of its slide.
        QTRY_VERIFY_WITH_TIMEOUT(phone->isVisible() && phone->isAnimationStopped(), kWait);
        QVERIFY(rig_.settleBox());
        crv::gui::DialogHolder* holder = rig_.currentHolder();

        // As the window system hands keys to the window.
        QTest::keyClick(rig_.window()->windowHandle(), Qt::Key(key));
        QVERIFY(holder->isFinished());
        QCOMPARE(phone->dones, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.window()->overlay(), kWait);
        // Once the box has gone the page has the keys again.
        QTest::keyClick(rig_.window()->windowHandle(), Qt::Key_Return);
        QCOMPARE(phone->dones, 1);
        QCOMPARE(rig_.arrivals(kSendCode), 1);
    }

    // A box over the code page while no window is active: once it has
    // gone, the keyboard is back in the code the user typed.
    void codeErrorBoxGivesKeysBack()
    {
        rig_.signIn->setError(tl::auth::TLPAuthorizeAccount::kTypeId,
                              nettest::serializedBytes(tl::TL_errorForbidden()), 1);
        QPointer<StartupRecaptchaPage> page =
            openPage(QStringLiteral("+15550100"), SecureCodeData::ServiceMessage);
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.startupScreen()->currentPageId(), int(StartupScreen::Code),
                                  kWait);
        auto* code = dynamic_cast<crv::gui::StartupCodePage*>(rig_.startupScreen()->currentPage());
        QVERIFY(code);
        QTRY_VERIFY_WITH_TIMEOUT(code->isVisible() && code->isAnimationStopped(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!page, kWait);
        QTest::keyClicks(code->codeInput(), QStringLiteral("54321"));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), QStringLiteral("Authorization failed."),
                                  kWait);
        QVERIFY(rig_.settleBox());
        QTest::keyClick(rig_.window()->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.window()->overlay(), kWait);
        QTest::keyClick(rig_.window()->windowHandle(), Qt::Key_Backspace);
        QCOMPARE(code->codeInput()->text(), QStringLiteral("5432"));
    }

    // A wrong delivery type falls back from in-app to SMS to a call with the
    // same token, then gives up with the type left at the call.
    void deliveryTypeFallBack()
    {
        rig_.signIn->refuseDeliveryType(SecureCodeData::ServiceMessage);
        rig_.signIn->refuseDeliveryType(SecureCodeData::Sms);
        rig_.signIn->refuseDeliveryType(SecureCodeData::PhoneCall);
        LogRecorder log;
        QPointer<StartupRecaptchaPage> page =
            openPage(QStringLiteral("+15550100"), SecureCodeData::ServiceMessage);
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), QStringLiteral("Failed to send code."),
                                  kWait);
        const QList<testserver::SignInService::CodeRequest> requests = rig_.signIn->codeRequests();
        QCOMPARE(requests.size(), 3);
        const QString token = script_.issuedTokens().last();
        const QList<int> types{SecureCodeData::ServiceMessage, SecureCodeData::Sms,
                               SecureCodeData::PhoneCall};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(requests[i].deliveryType, types[i]);
            QCOMPARE(requests[i].recaptchaToken, token);
        }
        QCOMPARE(rig_.startupScreen()->deliveryType(), int(SecureCodeData::PhoneCall));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.startupScreen()->currentPageId(), int(StartupScreen::Phone),
                                  kWait);
        QCOMPARE(log.count(QStringLiteral("TLPSendCode Error::BadRequestWrongDeliveryType")), 3);
        QCOMPARE(log.count(token), 0);
    }

    // A check error: "Try Again" resets the check, "Back" returns to the
    // first page; without the host the box comes at once.
    void checkError_data()
    {
        QTest::addColumn<bool>("withHost");
        QTest::newRow("script error") << true;
        QTest::newRow("no host") << false;
    }
    void checkError()
    {
        QFETCH(bool, withHost);
        script_.setMode(RecaptchaScript::Error);
        if (!withHost)
            crv::config::deployment().recaptchaHost.clear();
        QPointer<StartupRecaptchaPage> page =
            openPage(QStringLiteral("+15550100"), SecureCodeData::ServiceMessage);
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), QStringLiteral("Error happened."), kWait);
        crv::gui::DialogHolder* holder = rig_.currentHolder();
        QVERIFY(holder);
        QCOMPARE(holder->acceptButton()->text().toUpper(), QStringLiteral("TRY AGAIN"));
        QCOMPARE(holder->cancelButton()->text().toUpper(), QStringLiteral("BACK"));
        QVERIFY(rig_.settleBox());
        if (withHost)
            guitest::saveScreenshot(rig_.window(), QStringLiteral("recaptcha_error"));
        if (withHost) {
            const int resets = calls(page->recaptcha()->page()).count(QStringLiteral("reset"));
            QVERIFY(rig_.clickBox(true));
            QTRY_COMPARE_WITH_TIMEOUT(
                calls(page->recaptcha()->page()).count(QStringLiteral("reset")), resets + 1, kWait);
            QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentBox(), kWait);
            QCOMPARE(rig_.startupScreen()->currentPageId(), int(StartupScreen::Recaptcha));
            // A click on the page's background starts it again; it fails again.
            click(page->recaptcha()->view(), QPoint(8, 8));
            QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), QStringLiteral("Error happened."), kWait);
        }
        QVERIFY(rig_.clickBox(false));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.startupScreen()->currentPageId(),
                                  int(rig_.startupScreen()->firstPage()), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!page, kWait);
        QCOMPARE(rig_.signIn->codeRequests().size(), 0);
    }

    // Enter before the check has loaded asks to pass it and starts nothing.
    void enterBeforeLoading()
    {
        https_.route(QStringLiteral("/recaptcha/api.js"), [](const testsupport::HttpRequest&) {
            return testsupport::HttpResponse::stall();
        });
        QPointer<StartupRecaptchaPage> page =
            openPage(QStringLiteral("+15550100"), SecureCodeData::ServiceMessage);
        QVERIFY(page);
        const int issued = int(script_.issuedTokens().size());
        QTRY_VERIFY_WITH_TIMEOUT(
            !https_.requests().isEmpty() &&
                https_.requests().last().path == QStringLiteral("/recaptcha/api.js"),
            kWait);
        QTest::keyClick(page, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), QStringLiteral("Please pass the check."),
                                  kWait);
        QVERIFY(!page->recaptcha()->isLoaded());
        QCOMPARE(rig_.signIn->codeRequests().size(), 0);
        QCOMPARE(script_.issuedTokens().size(), issued);
        QCOMPARE(rig_.startupScreen()->currentPageId(), int(StartupScreen::Recaptcha));
    }

    // While the code request runs, Return asks for no second check and no
    // second code.
    void enterWhileSending()
    {
        rig_.signIn->setSilence(kSendCode, 3);
        QPointer<StartupRecaptchaPage> page =
            openPage(QStringLiteral("+15550100"), SecureCodeData::ServiceMessage);
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(kSendCode), 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(page->isVisible() && page->isAnimationStopped(), kWait);
        const int executes = int(calls(page->recaptcha()->page()).count(QStringLiteral("execute")));
        // Where the keyboard's keys go.
        QWidget* focused = rig_.window()->focusWidget();
        QVERIFY(focused);
        QTest::keyClick(focused, Qt::Key_Return);
        QTest::keyClick(focused, Qt::Key_Enter);
        QVERIFY(!rig_.currentBox());
        QCOMPARE(calls(page->recaptcha()->page()).count(QStringLiteral("execute")), executes);
        QCOMPARE(rig_.arrivals(kSendCode), 1);
        QCOMPARE(rig_.startupScreen()->currentPageId(), int(StartupScreen::Recaptcha));
    }

    // Back goes to the phone page and deletes the page; the next visit loads
    // the check anew. A screenshot of the page with its challenge.
    void backAndAgain()
    {
        script_.setMode(RecaptchaScript::Challenge);
        QPointer<StartupRecaptchaPage> page =
            openPage(QStringLiteral("+15550100"), SecureCodeData::ServiceMessage);
        QVERIFY(page);
        QVERIFY(waitLoaded(page->recaptcha()));
        QTRY_VERIFY_WITH_TIMEOUT(
            centreOf(page->recaptcha()->page(), QStringLiteral("recaptcha-challenge")).x() > 0,
            kWait);
        QTRY_VERIFY_WITH_TIMEOUT(page->isVisible() && page->isAnimationStopped(), kWait);
        // The check covers the page's content.
        const QRect content = page->contentRect();
        QCOMPARE(page->recaptcha()->size(), content.size());
        QCOMPARE(page->recaptcha()->y(), content.top());
        QCOMPARE(page->recaptcha()->x(),
                 (content.left() + content.right()) / 2 - content.width() / 2);
        QVERIFY(!page->titleLabel()->isVisible());
        QVERIFY(page->backButton()->isVisible());
        guitest::saveScreenshot(rig_.window(), QStringLiteral("recaptcha_page"));
        page->back();
        QTRY_COMPARE_WITH_TIMEOUT(rig_.startupScreen()->currentPageId(), int(StartupScreen::Phone),
                                  kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!page, kWait);
        page = openPage(QStringLiteral("+15550100"), SecureCodeData::ServiceMessage, false);
        QVERIFY(page);
        QVERIFY(waitLoaded(page->recaptcha()));
        QTRY_COMPARE_WITH_TIMEOUT(calls(page->recaptcha()->page()),
                                  (QStringList{"render", "execute"}), kWait);
    }

private:
    std::unique_ptr<GRecaptchaWidget> makeWidget()
    {
        auto widget = std::make_unique<GRecaptchaWidget>(nullptr);
        widget->resize(480, 360);
        widget->show();
        if (!QTest::qWaitForWindowExposed(widget.get()))
            qWarning("the check's window was not exposed");
        return widget;
    }
    // Clicks the badge: clicks arrive in order, so once its link is out,
    // whatever a click before it did has been done. Its address is then the
    // only one that reached the desktop, and no links page is left.
    bool badgeLinkOut()
    {
        const QUrl privacy(https_.baseUrl() + QStringLiteral("/recaptcha/privacy"));
        click(widget_->view(), centreOf(widget_->page(), QStringLiteral("recaptcha-badge")));
        if (!QTest::qWaitFor([&] { return sink_.urls.contains(privacy); }, kWait)) {
            qWarning("the badge's link did not come out");
            return false;
        }
        if (sink_.urls != QList<QUrl>{privacy}) {
            qWarning("reached the desktop: %s",
                     qPrintable(QUrl::toStringList(sink_.urls).join(' ')));
            return false;
        }
        return QTest::qWaitFor(
            [this] {
                return widget_->page()->findChildren<MedicalPanelLinksHandlerWebPage*>().isEmpty();
            },
            kWait);
    }
    static bool waitLoaded(GRecaptchaWidget* widget)
    {
        return QTest::qWaitFor([widget] { return widget->isLoaded(); }, kWait) &&
               QTest::qWaitFor([widget] { return widget->view()->focusProxy() != nullptr; }, kWait);
    }
    // Started and connected, then on the reCAPTCHA page for that number and
    // delivery type.
    StartupRecaptchaPage* openPage(const QString& phone, int deliveryType, bool start = true)
    {
        if (start && !rig_.startConnected())
            return nullptr;
        StartupScreen* screen = nullptr;
        if (!QTest::qWaitFor([&] { return (screen = rig_.startupScreen()) != nullptr; }, kWait))
            return nullptr;
        screen->setPhoneNumber(phone);
        screen->setDeliveryType(deliveryType);
        screen->moveToPage(StartupScreen::Recaptcha);
        return dynamic_cast<StartupRecaptchaPage*>(screen->existingPage(StartupScreen::Recaptcha));
    }

    testsupport::WebTestEnv web_;
    testsupport::HttpServer https_;
    RecaptchaScript script_{kSiteKey};
    StartupRig rig_;
    std::unique_ptr<GRecaptchaWidget> widget_;
    UrlSink sink_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestRecaptchaSignIn>(argc, argv);
}

#include "tst_recaptchasignin.moc"
