#pragma once

#include "config/runtimeconfig.h"
#include "gui/signin/startuppage.h"
#include "net/rpcsender.h"

#include <QString>

class QOAuthHttpServerReplyHandler;
class QWebEngineView;

namespace crv {
class OAuth2CustomFlow;
}

namespace crv::gui {

// Sign-in through an external identity provider: its login page runs in
// the page's web view, the redirect comes to a listener on the loopback
// interface, and the code it carries goes to the service's server.
class StartupOAuthPage : public StartupPage, public rpc::RpcSender {
    Q_OBJECT

public:
    static constexpr quint16 kRedirectPort = 1337;

    explicit StartupOAuthPage(StartupScreen* screen);
    ~StartupOAuthPage() override;

    void initialize() override;
    int contentHeight() override;
    void layoutContent() override;
    void back() override;
    bool done() override;
    void finish() override;

    void startBrowserFlow();
    void authorizeByOAuth();
    void showAuthorizationFailed();

    QString redirectUri() const;
    const config::OAuthProvider& provider() const { return provider_; }
    OAuth2CustomFlow* flow() const { return flow_; }
    QOAuthHttpServerReplyHandler* replyHandler() const { return replyHandler_; }
    QWebEngineView* view() const { return view_; }

private:
    OAuth2CustomFlow* flow_;
    config::OAuthProvider provider_;
    QWebEngineView* view_;
    QOAuthHttpServerReplyHandler* replyHandler_;
};

}  // namespace crv::gui
