#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

#include "app/core/asyncop.h"
#include "base/appmanager/applink.h"
#include "base/callwatcher.h"
#include "base/values/peerid.h"
#include "config/globalconfig.h"
#include "net/networkservice.h"
#include "net/rpcsender.h"

namespace tl::core {
class TLstream;
}

namespace crv {

class AppServices;

namespace base {

class AccountUpdatesHandler;
class Context;
class RVOrganization;

// The application controller's delays, in milliseconds. Each is read when its
// timer starts; tests may shrink them before.
struct AppManagerTimings {
    qint32 quitFallback = 5000;  // from stop() to the quit, when the network does not stop first
};

// The process-wide record.
AppManagerTimings& appManagerTimings();

// The controller of the running application: the connection's lifecycle, the
// contexts of the account's organisations (one of them active, or none), the
// unsolicited server messages, the own online status. GUI thread only.
class RVAppManager : public QObject,
                     public rpc::RpcSender,
                     public NetworkServiceSubscriber,
                     public calls::CallWatcher,
                     public AppLinksListener {
    Q_OBJECT

public:
    enum RunState : qint32 { Stopped = 0, Resetting = 1, Running = 2 };
    // Screens of the interface facade.
    enum Screen : int {
        ScreenEmpty = 0,
        ScreenStartup = 1,
        ScreenLock = 2,
        ScreenHome = 3,
        ScreenMain = 4
    };

    using ContextMap = std::map<int, std::unique_ptr<Context>>;

    // The last manager made, until it is destroyed.
    static RVAppManager* instance();
    // The stop of a quit or restart asked for while the program runs: the
    // text typed in the open chats becomes their drafts first, while the
    // network still runs (a short wait at most).
    static void stopKeepingDrafts(crv::AppExitReasons reason);
    // Deletes the message-id generator; after the event loop.
    static void cleanup();

    RVAppManager(AppServices* app, NetworkService* service);
    ~RVAppManager() override;

    bool init();
    // False when already running.
    bool start();
    void onUnlocked();
    void resetAuthorization(bool clearAuth);
    void reset(bool clearAuth);

    qint32 runState() const { return runState_; }

    // Accounts and contexts.
    void onAuthorized();
    void activateAccount();
    void deactivateAccount();
    // `peer` of type 255 means none.
    void activateContext(int organizationId, const PeerId& peer, bool openHistory);
    void createContext(RVOrganization* organization);
    void onOrganizationJoined(int organizationId, const QString& token);
    void createTempContext(int organizationId, const QString& token);
    void removeContext(int organizationId, bool clearCache);
    Context* findContext(int organizationId) const;
    Context* activeContext() const { return activeContext_; }
    const ContextMap& contexts() const { return contexts_; }
    qint32 lastStatus() const { return lastStatus_; }
    // Bound as the state callback of the persistent update streams.
    void onUpdatesStateChanged();
    // Every context's model drops its decoded photo pixels and its unused web
    // pages; the photo sources ask for it when over their memory budget.
    void trimMedia();

    // Unsolicited server messages, one per stream starting at word 0.
    void handlerGlobal(tl::core::TLstream& stream);

    // Own online status.
    void onStatusTimer();
    void startStatusTimer(int ms);
    // Online was the last status sent and its repeat is due, as after the
    // machine slept.
    bool isOnlineStatusDue() const;
    const QTimer& statusTimer() const { return statusTimer_; }
    const QTimer& restartTimer() const { return restartTimer_; }
    const QTimer& configTimer() const { return configTimer_; }

    // Fetches the server configuration when it has run out, else schedules
    // the next check; `done` (may be empty) hears whether it is fresh.
    void updateBackendConfig(std::function<void(bool)> done = {});
    // The check after `secondsLeft`: 10 s after it runs out, clamped to the
    // timer's range.
    static int configCheckInterval(qint32 secondsLeft);

    // App links of the organisations: 0 not mine, 1 handled, 2 later, 3 failed.
    int openAppLink(const AppLink& link) override;
    // True when a temporary sign-in for a call or meeting link was started.
    bool tryAuthorizationByLink(const AppLink& link);

    // Network service notices.
    void onNetworkStateChanged(qint32 state) override;
    void onSessionCreated() override;
    void onNetworkStopped() override;
    void onAuthKeyUpdated(base::AuthKeyPtr key) override;

signals:
    // Each change of runState(), after it.
    void runStateChanged(qint32 state);

public slots:
    void logout();
    void stop(crv::AppExitReasons reason);
    void stop();

private:
    // 3 (home) or 4 (main) for the signed-in account.
    int accountScreen() const;
    // A decoded container to the context of its organisation; none drops it.
    template <class T>
    void routeUser(const QSharedPointer<T>& updates);
    template <class T>
    void routeTransient(const QSharedPointer<T>& updates);
    void showScreen(int screen);
    // Starts the contexts and the account's update stream.
    void startAccount();
    // The status sent last is to be repeated (`now` the monotonic time).
    bool isStatusPeriodOver(qint64 now) const;
    // The account manager's update stream; null without one.
    static AccountUpdatesHandler* accountUpdatesHandler();

    AppServices* app_;
    qint32 runState_ = Stopped;
    QTimer configTimer_;
    QTimer restartTimer_;
    ContextMap contexts_;
    Context* activeContext_ = nullptr;
    qint32 lastStatus_ = 0;
    QTimer statusTimer_;
    qint64 lastStatusSentMs_ = 0;
    qint64 lastStatusSentWithSleepMs_ = 0;
    AbstractAsyncOp configRequest_;
};

}  // namespace base
}  // namespace crv
