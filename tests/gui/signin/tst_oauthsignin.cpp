// The OAuth sign-in page inside the real sign-in screen: the provider's
// login form comes from the loopback HTTPS test server acting as identity
// provider, its redirect reaches the page's listener on 127.0.0.1:1337, and
// the code goes to the loopback test server. Links on the provider's pages
// start no other program.

#include "tests/gui/signin/linktargetrows.h"
#include "tests/gui/signin/startuprig.h"

#include "base/appmanager/rvappmanager.h"
#include "config/defaults.h"
#include "config/deployment.h"
#include "config/runtimeconfig.h"
#include "gui/signin/oauth2customflow.h"
#include "gui/signin/startupoauthpage.h"
#include "tests/gui/signin/testidentityprovider.h"
#include "tests/net/sessionrig.h"
#include "tests/support/httpserver.h"
#include "tests/support/logrecorder.h"
#include "tests/support/webtestenv.h"
#include "tl/schema/auth/email.h"
#include "tl/schema/auth/oauthtype.h"
#include "tl/schema/auth/sessions.h"
#include "tl/schema/config/network.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsbadrequest.h"

#include <QDesktopServices>
#include <QOAuthHttpServerReplyHandler>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

using crv::gui::StartupOAuthPage;
using crv::gui::StartupScreen;
using oauthtest::TestIdentityProvider;
using startuptest::StartupRig;
using testsupport::LogRecorder;
using windowstest::kWait;

namespace {

const QString kClientId = QStringLiteral("3f8a1c07-d2b9-4e56-a1f0-7c94b3e2d815");
const QString kScope = QStringLiteral("user.read");
const QString kRedirect = QStringLiteral("http://127.0.0.1:1337/");
const quint32 kAuthorize = tl::auth::TLPAuthorizeByOAuth::kTypeId;
const quint32 kGetConfig = tl::config::TLPGetConfig::kTypeId;
const quint32 kAzure = tl::auth::TL_oAuthTypeAzure::kTypeId;
// The box's text, "Authorization failed.\n", as its rich text keeps it.
const QString kFailure = QStringLiteral("Authorization failed.");
const char* const kSchemes[] = {"https", "http", "file", "brivola", "mailto", "vnd-x"};

// Receives the addresses the desktop would open.
class UrlSink : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// Runs a script in the page; false when no answer came.
bool run(QWebEnginePage* page, const QString& code)
{
    auto done = std::make_shared<bool>(false);
    page->runJavaScript(code, [done](const QVariant&) { *done = true; });
    return QTest::qWaitFor([done] { return *done; }, kWait);
}

// Whether a connection to that address and port is taken.
bool accepts(const QHostAddress& address, quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(address, port);
    return socket.waitForConnected(5000);
}

}  // namespace

class TestOAuthSignIn : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(web_.setUp(&reason), qPrintable(reason));
        https_.setTls(web_.tls().certificate, web_.tls().key);
        QVERIFY(https_.listen(QHostAddress::LocalHost));
        idp_.install(https_);
        idp_.setCodeHandler([this](const QString& code) {
            if (rig_.signIn)
                rig_.signIn->addOAuthCode(code);
        });
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &sink_, "open");
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        QVERIFY(rig_.showWindow());
    }
    void cleanupTestCase()
    {
        rig_.stop();
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    void init()
    {
        crv::config::setRuntimeConfig(crv::config::RuntimeConfig());
        crv::config::deployment().oauthProviderName = QStringLiteral("azure");
        idp_.clear();
        https_.clearRequests();
        sink_.urls.clear();
        StartupRig::setPlainRows();
        // The row as the program registers it.
        StartupScreen::setPageMaker(StartupScreen::OAuth, [](StartupScreen* screen) {
            return new StartupOAuthPage(screen);
        });
        QVERIFY(rig_.setUp());
        rig_.signIn->setOAuthClient(kAzure, kRedirect);
        QVERIFY(rig_.startConnected());
        QTRY_VERIFY_WITH_TIMEOUT(rig_.startupScreen(), kWait);
        // The provider's record comes with the server's configuration.
        rig_.signIn->serveConfig(6, {{kAzure, idp_.authorizeUrl(), kScope, kClientId}});
    }
    void cleanup()
    {
        delete page_;
        rig_.clearOverlay();
        rig_.window()->resetScreens();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        rig_.tearDown();
        StartupRig::clearRows();
        crv::config::setRuntimeConfig(crv::config::RuntimeConfig());
        crv::config::deployment().oauthProviderName.clear();
    }

    // The configured provider signs in end to end: the screen refuses row 0
    // while the feature is off, the page made in it loads the provider's
    // form, the redirect brings the code, and the server's answer leads to
    // the community choice.
    void signInEndToEnd()
    {
        LogRecorder log;
        StartupScreen* screen = rig_.startupScreen();
        QVERIFY(!crv::config::isFeatureAvailable(11));
        QVERIFY(!screen->page(StartupScreen::OAuth));
        QCOMPARE(screen->firstPage(), StartupScreen::QrCode);

        makePage();
        QVERIFY(page_->replyHandler()->isListening());
        QCOMPARE(page_->redirectUri(), kRedirect);
        const int configs = rig_.arrivals(kGetConfig);
        page_->initialize();
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(kGetConfig), configs + 1, kWait);
        QVERIFY(waitForm(1));
        QVERIFY(idp_.visits().at(0).accepted);
        QVERIFY(idp_.visits().at(0).cookie.isEmpty());
        QCOMPARE(page_->provider().clientId, kClientId);
        QVERIFY(page_->view()->isVisible());
        guitest::saveScreenshot(rig_.window(), QStringLiteral("oauthsignin_provider"));

        QVERIFY(submit());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.signIn->oauthRequests().size(), 1, kWait);
        const auto request = rig_.signIn->oauthRequests().at(0);
        QCOMPARE(request.oauthTypeId, kAzure);
        QCOMPARE(request.code, idp_.issuedCodes().value(0));
        QCOMPARE(request.redirectUri, kRedirect);
        QVERIFY(page_->view()->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(screen->currentPageId(), int(StartupScreen::Organization), kWait);
        QCOMPARE(crv::config::authKeyRecord().kind, int(crv::config::AuthKeyRecord::ByPhone));
        QVERIFY(!rig_.currentBox());
        // The session cookie came back with the form.
        QVERIFY(idp_.loginCookies().value(0).contains("idp_session=1"));
        QCOMPARE(log.count(request.code), 0);
    }

    // The listener takes only the loopback address it was made for.
    void listensOnLoopbackOnly()
    {
        makePage();
        QVERIFY(page_->replyHandler()->isListening());
        QVERIFY(accepts(QHostAddress(QStringLiteral("127.0.0.1")), 1337));
        QVERIFY(!accepts(QHostAddress(QStringLiteral("127.0.0.2")), 1337));
    }

    // A taken port: no provider page, the line and the box.
    void portBusy()
    {
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, 1337));
        LogRecorder log;
        makePage();
        QVERIFY(!page_->replyHandler()->isListening());
        page_->initialize();
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), kFailure, kWait);
        QCOMPARE(log.count(QStringLiteral("ERROR OAuth2 failed: redirect port busy")), 1);
        QVERIFY(idp_.visits().isEmpty());
    }

    void noProvider_data()
    {
        QTest::addColumn<bool>("named");
        QTest::newRow("no provider name") << false;
        QTest::newRow("configuration failed") << true;
    }
    // Without a provider or a configuration, the box and nothing sent.
    void noProvider()
    {
        QFETCH(bool, named);
        if (named)
            rig_.signIn->setError(kGetConfig, nettest::serializedBytes(tl::TL_errorBadRequest()));
        else
            crv::config::deployment().oauthProviderName.clear();
        makePage();
        page_->initialize();
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), kFailure, kWait);
        QVERIFY(rig_.settleBox());
        QCOMPARE(rig_.currentHolder()->acceptButton()->text().toUpper(),
                 QStringLiteral("TRY AGAIN"));
        QCOMPARE(rig_.currentHolder()->cancelButton()->text().toUpper(), QStringLiteral("QUIT"));
        guitest::saveScreenshot(rig_.window(), QStringLiteral("oauthsignin_failure"));
        QVERIFY(idp_.visits().isEmpty());
        QCOMPARE(rig_.arrivals(kAuthorize), 0);
    }

    // The provider's refusal is logged with both values and shows the box;
    // "Try Again" loads the form in a fresh profile, and its success sends
    // exactly one request.
    void errorThenTryAgain()
    {
        LogRecorder log;
        idp_.setMode(TestIdentityProvider::Deny);
        makePage();
        page_->initialize();
        QVERIFY(waitForm(1));
        QWebEngineProfile* first = page_->view()->page()->profile();
        QVERIFY(first->isOffTheRecord());
        QVERIFY(submit());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), kFailure, kWait);
        QCOMPARE(log.count(QStringLiteral("OAuth2 failed: access_denied cancel")), 1);
        QCOMPARE(rig_.arrivals(kAuthorize), 0);
        QVERIFY(idp_.loginCookies().value(0).contains("idp_session=1"));

        idp_.setMode(TestIdentityProvider::Grant);
        QVERIFY(rig_.clickBox(true));
        QVERIFY(waitForm(2));
        QVERIFY(page_->view()->page()->profile() != first);
        QVERIFY(page_->view()->page()->profile()->isOffTheRecord());
        QVERIFY(idp_.visits().at(1).cookie.isEmpty());
        QVERIFY(idp_.visits().at(1).state != idp_.visits().at(0).state);
        QVERIFY(submit());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.startupScreen()->currentPageId(),
                                  int(StartupScreen::Organization), kWait);
        QCOMPARE(rig_.arrivals(kAuthorize), 1);
        QCOMPARE(rig_.signIn->oauthRequests().size(), 1);
    }

    // A failed exchange at the server: "Try Again" and a new code from the
    // provider sign in.
    void serverErrorThenTryAgain()
    {
        LogRecorder log;
        rig_.signIn->setError(kAuthorize, nettest::serializedBytes(tl::TL_errorForbidden()));
        makePage();
        page_->initialize();
        QVERIFY(waitForm(1));
        QVERIFY(submit());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), kFailure, kWait);
        QCOMPARE(log.count(QStringLiteral("TLPAuthorizeByOAuth Error::Forbidden")), 1);
        QCOMPARE(rig_.arrivals(kAuthorize), 1);

        QVERIFY(rig_.clickBox(true));
        QVERIFY(waitForm(2));
        QVERIFY(submit());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(kAuthorize), 2, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.startupScreen()->currentPageId(),
                                  int(StartupScreen::Organization), kWait);
        QCOMPARE(rig_.signIn->oauthRequests().last().code, idp_.issuedCodes().value(1));
        for (const QString& code : idp_.issuedCodes())
            QCOMPARE(log.count(code), 0);
    }

    // A clicked link of the provider's page to another program, the
    // program's own links or a local file opens nothing and leaves the page
    // where it is; in a new tab as well.
    void providerLinks_data() { signintest::addRefusedLinkRows(); }
    void providerLinks()
    {
        QFETCH(QString, href);
        QFETCH(bool, newTab);
        makePage();
        page_->initialize();
        QVERIFY(waitForm(1));
        QWebEnginePage* page = page_->view()->page();
        QVERIFY(run(page, QStringLiteral("function link(id, href, top, tab) {"
                                         " var a = document.createElement('a'); a.id = id;"
                                         " a.href = href; if (tab) a.target = '_blank';"
                                         " a.textContent = id; a.style.cssText ="
                                         " 'position: fixed; left: 10px; padding: 20px; top: ' +"
                                         " top + 'px'; document.body.appendChild(a); }"
                                         " link('out', '%1', 120, %2);"
                                         " link('next', '/after', 200, false)")
                              .arg(href, newTab ? "true" : "false")));
        QVERIFY(clickElement(QStringLiteral("out")));
        // Clicks arrive in order: once the second link has loaded, the first
        // one has had its turn.
        QVERIFY(clickElement(QStringLiteral("next")));
        QTRY_COMPARE_WITH_TIMEOUT(page_->view()->url().path(), QStringLiteral("/after"), kWait);
        QCOMPARE(sink_.urls, QList<QUrl>{});
        QCOMPARE(page_->view()->page(), page);
        QCOMPARE(rig_.arrivals(kAuthorize), 0);
    }

    void ignoredRedirects_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("wrong state") << int(TestIdentityProvider::WrongState);
        QTest::newRow("empty code") << int(TestIdentityProvider::EmptyCode);
    }
    // A redirect with another state or without a code changes nothing.
    void ignoredRedirects()
    {
        QFETCH(int, mode);
        idp_.setMode(TestIdentityProvider::Mode(mode));
        makePage();
        page_->initialize();
        QVERIFY(waitForm(1));
        QSignalSpy statuses(page_->flow(), &QAbstractOAuth::statusChanged);
        QSignalSpy callbacks(page_->replyHandler(), &QAbstractOAuthReplyHandler::callbackReceived);
        QVERIFY(submit());
        QTRY_VERIFY_WITH_TIMEOUT(!callbacks.isEmpty(), kWait);
        QCoreApplication::processEvents();
        QVERIFY(statuses.isEmpty());
        QVERIFY(page_->flow()->code().isEmpty());
        QVERIFY(!rig_.currentBox());
        QCOMPARE(rig_.arrivals(kAuthorize), 0);
        QCOMPARE(rig_.startupScreen()->currentPageId(), int(StartupScreen::QrCode));
    }

    // The server's already-authorized answer logs out without a box.
    void alreadyAuthorized()
    {
        LogRecorder log;
        rig_.signIn->setError(kAuthorize,
                              nettest::serializedBytes(tl::TL_errorBadRequestAlreadyAuthorized()));
        const int before = rig_.arrivals(tl::auth::TLPLogOut::kTypeId);
        makePage();
        page_->initialize();
        QVERIFY(waitForm(1));
        QVERIFY(submit());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::auth::TLPLogOut::kTypeId), before + 1, kWait);
        QCOMPARE(log.count(QStringLiteral("TLPAuthorizeByOAuth already authorized")), 1);
        QVERIFY(!rig_.currentBox());
    }

    // "Quit" stops the application with exit reason 1; last, since the
    // manager stays stopped.
    void quitStops()
    {
        crv::config::deployment().oauthProviderName.clear();
        makePage();
        page_->initialize();
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), kFailure, kWait);
        QVERIFY(rig_.clickBox(false));
        QTRY_COMPARE_WITH_TIMEOUT(int(crv::config::exitReason()), int(crv::ExitReasonQuit), kWait);
    }

private:
    // The page inside the real sign-in screen, over its current page.
    void makePage()
    {
        StartupScreen* screen = rig_.startupScreen();
        page_ = new StartupOAuthPage(screen);
        page_->setGeometry(screen->rect());
        page_->show();
        page_->raise();
    }
    // Until the provider has been visited `visits` times and its form has
    // loaded in the view.
    bool waitForm(int visits)
    {
        if (!QTest::qWaitFor([&] { return idp_.visits().size() >= visits; }, kWait))
            return false;
        return QTest::qWaitFor(
            [this] {
                QWebEnginePage* page = page_->view()->page();
                if (!page || page->url().path() != QStringLiteral("/authorize"))
                    return false;
                auto found = std::make_shared<int>(-1);
                page->runJavaScript(QStringLiteral("document.getElementById('login') ? 1 : 0"),
                                    [found](const QVariant& value) { *found = value.toInt(); });
                return QTest::qWaitFor([found] { return *found >= 0; }, 2000) && *found == 1;
            },
            kWait);
    }
    // A real click of the mouse on the middle of an element of the view's page.
    bool clickElement(const QString& id)
    {
        QWebEnginePage* page = page_->view()->page();
        auto box = std::make_shared<QVariantList>();
        auto done = std::make_shared<bool>(false);
        page->runJavaScript(
            QStringLiteral("(function () { var e = document.getElementById('%1');"
                           " if (!e) return []; var r = e.getBoundingClientRect();"
                           " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                .arg(id),
            [box, done](const QVariant& value) {
                *box = value.toList();
                *done = true;
            });
        if (!QTest::qWaitFor([done] { return *done; }, kWait) || box->size() != 2)
            return false;
        QWidget* target = page_->view()->focusProxy();
        if (!target)
            return false;
        const QPoint at(qRound(box->at(0).toDouble()), qRound(box->at(1).toDouble()));
        QTest::mouseMove(target, at);
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        return true;
    }
    bool submit()
    {
        return run(page_->view()->page(),
                   QStringLiteral("document.getElementById('submit').click()"));
    }

    testsupport::WebTestEnv web_;
    testsupport::HttpServer https_;
    TestIdentityProvider idp_{kClientId, kScope, kRedirect};
    UrlSink sink_;
    StartupRig rig_;
    QPointer<StartupOAuthPage> page_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestOAuthSignIn>(argc, argv);
}

#include "tst_oauthsignin.moc"
