#include "gui/signin/startupoauthpage.h"

#include "app/core/applog.h"
#include "app/core/uifacade.h"
#include "base/account/accountmanager.h"
#include "base/appmanager/rvappmanager.h"
#include "config/authkeyrecord.h"
#include "config/defaults.h"
#include "config/globalconfig.h"
#include "gui/callscreens/medicalpanellinkshandlerwebpage.h"
#include "gui/signin/oauth2customflow.h"
#include "gui/signin/phonesignin.h"
#include "gui/signin/startupscreen.h"
#include "gui/widgets/messagebox.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/auth/email.h"
#include "tl/schema/auth/phone.h"

#include <QHostAddress>
#include <QOAuthHttpServerReplyHandler>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace crv::gui {
namespace {

constexpr int kNoLimit = 16777215;
// Error::BadRequestAlreadyAuthorized
constexpr int kAlreadyAuthorized = 16;

template <typename... Args>
void logError(const Args&... args)
{
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal, args...);
}

}  // namespace

StartupOAuthPage::StartupOAuthPage(StartupScreen* screen)
    : StartupPage(screen, StyleFlags(NoLogo | NoDoneButton | NoBackButton | NoTopMargin), kNoLimit),
      flow_(new OAuth2CustomFlow()),
      provider_(config::currentOAuthProvider())
{
    view_ = new QWebEngineView(this);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    view_->hide();

    // The loopback interface only: the redirect never comes from elsewhere.
    replyHandler_ = new QOAuthHttpServerReplyHandler(QHostAddress(QHostAddress::LocalHost),
                                                     kRedirectPort, this);
    replyHandler_->setCallbackText(QString());
    flow_->setReplyHandler(replyHandler_);

    connect(
        flow_, &QAbstractOAuth::statusChanged, this,
        [this](QAbstractOAuth::Status status) {
            if (status == QAbstractOAuth::Status::TemporaryCredentialsReceived)
                authorizeByOAuth();
        },
        Qt::DirectConnection);
    connect(
        flow_, &QAbstractOAuth2::error, this,
        [this](const QString& error, const QString& description, const QUrl&) {
            logError("OAuth2 failed:", error, description);
            showAuthorizationFailed();
        },
        Qt::DirectConnection);
    connect(flow_, &QAbstractOAuth::authorizeWithBrowser, this,
            [this](const QUrl& url) { view_->load(url); });
}

StartupOAuthPage::~StartupOAuthPage()
{
    delete flow_;
}

QString StartupOAuthPage::redirectUri() const
{
    return replyHandler_->callback();
}

void StartupOAuthPage::initialize()
{
    setBusy(true);
    updateLayout();
    base::RVAppManager* manager = base::RVAppManager::instance();
    if (!manager) {
        showAuthorizationFailed();
        return;
    }
    QPointer<StartupOAuthPage> guard(this);
    manager->updateBackendConfig([guard](bool refreshed) {
        if (!guard)
            return;
        const config::OAuthProvider current = config::currentOAuthProvider();
        if (!refreshed || current.baseUrl.isEmpty() || !current.type) {
            guard->showAuthorizationFailed();
            return;
        }
        guard->provider_ = current;
        guard->flow_->setAuthorizationUrl(QUrl(current.baseUrl));
        guard->flow_->setScope(current.scope);
        guard->flow_->setClientIdentifier(current.clientId);
        guard->setBusy(false);
        guard->startBrowserFlow();
    });
}

void StartupOAuthPage::startBrowserFlow()
{
    // Without the listener the redirect could never arrive.
    if (!replyHandler_->isListening()) {
        logError("OAuth2 failed: redirect port busy");
        showAuthorizationFailed();
        return;
    }
    // Off the record: each attempt starts without the cookies of the last.
    auto* profile = new QWebEngineProfile(this);
    // The provider's pages are outside content.
    restrictOutsideContent(profile);
    auto* page = new QWebEnginePage(profile, view_);
    view_->setPage(page);
    view_->show();
    if (!flow_->authorize())
        showAuthorizationFailed();
}

void StartupOAuthPage::authorizeByOAuth()
{
    const QString code = flow_->code();
    if (code.isEmpty()) {
        showAuthorizationFailed();
        return;
    }
    view_->hide();
    setBusy(true);
    using tl::core::TLstring;
    send(QSharedPointer<tl::auth::TLPAuthorizeByOAuth>::create(provider_.type, TLstring(code),
                                                               TLstring(redirectUri())),
         rpc::RpcCallbackEx<tl::auth::TLAuthorization>::create(
             [this](const QSharedPointer<tl::auth::TLAuthorization>& authorization) {
                 setBusy(false);
                 storePhoneAuthorization(authorization);
                 if (StartupScreen* owner = screen())
                     owner->moveToPage(StartupScreen::Organization, false);
             },
             [this](const Error& error) {
                 setBusy(false);
                 if (error.code() == kAlreadyAuthorized) {
                     logError("TLPAuthorizeByOAuth", "already authorized");
                     if (base::RVAppManager* manager = base::RVAppManager::instance())
                         manager->logout();
                     return;
                 }
                 logError("TLPAuthorizeByOAuth", error.toString());
                 showAuthorizationFailed();
             }),
         kPhoneSignInOptions, 0, nullptr);
}

void StartupOAuthPage::showAuthorizationFailed()
{
    auto* box = new MessageBox(tr("Authorization failed.\n"), tr("Try Again"), tr("Quit"), 0);
    connect(box, &MessageBox::confirmed, this, [this] { initialize(); });
    connect(box, &MessageBox::canceled, this, [] {
        if (base::RVAppManager* manager = base::RVAppManager::instance())
            manager->stop(ExitReasonQuit);
    });
    UiFacade::instance()->showDialog(box, false, false);
}

bool StartupOAuthPage::done()
{
    return false;
}

void StartupOAuthPage::finish()
{
    if (StartupScreen* owner = screen())
        owner->moveToPage(StartupScreen::Organization, false);
}

void StartupOAuthPage::back() {}

int StartupOAuthPage::contentHeight()
{
    return availableContentHeight();
}

void StartupOAuthPage::layoutContent()
{
    // The view takes the whole content block, which is as wide as the page.
    view_->setGeometry(contentRect());
}

}  // namespace crv::gui
