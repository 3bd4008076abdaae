#include "base/appmanager/rvappmanager.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSharedPointer>

#include <limits>
#include <utility>

#include "app/core/applog.h"
#include "app/core/appservices.h"
#include "app/core/clock.h"
#include "app/core/uifacade.h"
#include "app/platform/system.h"
#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/appmanager/applink.h"
#include "base/appmanager/globalmessages.h"
#include "base/context/context.h"
#include "base/context/contextcontroller.h"
#include "base/context/contextimpl.h"
#include "base/context/tempcontextimpl.h"
#include "base/history/desktopnotifier.h"
#include "base/model/organization.h"
#include "base/model/randommessageid.h"
#include "base/model/rvmodel.h"
#include "base/updates/accountupdateshandler.h"
#include "base/updates/userupdateshandler.h"
#include "config/authkeyrecord.h"
#include "config/datacache.h"
#include "config/runtimeconfig.h"
#include "filetasks/filetasksmanager.h"
#include "gui/core/animation.h"
#include "mmedia/audiorecorder.h"
#include "mmedia/player.h"
#include "net/rpccallbacks.h"
#include "tl/core/tlstream.h"
#include "tl/schema/config/config.h"
#include "tl/schema/config/network.h"
#include "tl/schema/updates/accountupdates.h"
#include "tl/schema/updates/transientupdates.h"
#include "tl/schema/updates/userupdates.h"

namespace crv::base {
namespace {

const char* const kLog = "app::manager";
constexpr int kRestartDelayMs = 1500;
constexpr qint64 kIdleLimitMs = 30000;

RVAppManager* current = nullptr;

template <typename... Args>
void logLine(AppLog::MessageType type, LogLevel level, const Args&... args)
{
    AppLog::instance()->msgv(kLog, type, true, level, args...);
}

bool appLocked()
{
    return AppServices::instance()->isLocked();
}

// Offers the pending app link again when it belongs to the organisation.
void reopenPendingLink(int organizationId)
{
    const AppLink pending = AppLink::pending();
    if (!pending.isEmpty() && pending.organizationId() == organizationId)
        AppLink::open(AppLink());
}

}  // namespace

AppManagerTimings& appManagerTimings()
{
    static AppManagerTimings timings;
    return timings;
}

RVAppManager* RVAppManager::instance()
{
    return current;
}

void RVAppManager::cleanup()
{
    RandomMessageIdGenerator::deleteInstance();
}

RVAppManager::RVAppManager(AppServices* app, NetworkService* service)
    : NetworkServiceSubscriber(service), app_(app)
{
    current = this;
    if (service)
        service->setGlobalCallback(
            rpc::RpcGlobalCallback<RVAppManager>::create(this, &RVAppManager::handlerGlobal));

    statusTimer_.setSingleShot(true);
    configTimer_.setSingleShot(true);
    restartTimer_.setSingleShot(true);
    connect(&statusTimer_, &QTimer::timeout, this, &RVAppManager::onStatusTimer);
    connect(&restartTimer_, &QTimer::timeout, this, [this] { start(); });
    connect(&configTimer_, &QTimer::timeout, this, [this] { updateBackendConfig(); });
}

RVAppManager::~RVAppManager()
{
    activeContext_ = nullptr;
    contexts_.clear();
    if (current == this)
        current = nullptr;
}

int RVAppManager::accountScreen() const
{
    AccountManager* accounts = AccountManager::instance();
    return accounts && accounts->account()->isHomeScreenAvailable() ? ScreenHome : ScreenMain;
}

AccountUpdatesHandler* RVAppManager::accountUpdatesHandler()
{
    AccountManager* accounts = AccountManager::instance();
    return accounts ? accounts->updatesHandler() : nullptr;
}

void RVAppManager::showScreen(int screen)
{
    UiFacade::instance()->showScreen(screen);
}

bool RVAppManager::init()
{
    AnimationManager::instance()->init();
    UiFacade::instance()->showMainWindow();
    if (config::previousExitReason() == ExitReasonUpdateRestart)
        DesktopNotifier::instance()->showMessageNotification(
            QStringLiteral("%1 updated: %2")
                .arg(QStringLiteral("Brivola"), QCoreApplication::applicationVersion()));
    AppServices::instance()->sendDumps();
    if (app_ && app_->startedAfterCrash()) {
        logLine(AppLog::Warn, LogNormal, "startup after crash");
        ConfirmationRequest request;
        request.text = tr("Unfortunately %1 crashed due to some unexpected error. Do you want to "
                          "send application log to %1 team?")
                           .arg(QStringLiteral("Brivola"));
        request.buttons = 1;  // Yes/No
        request.colorIndex = 1;
        AppServices* app = app_;
        request.onConfirm = [app] { app->sendAppLog(true); };
        UiFacade::instance()->requestConfirmation(request);
    }
    if (app_)
        app_->checkUpdates();
    if (appLocked())
        showScreen(ScreenLock);
    else
        start();
    return true;
}

bool RVAppManager::start()
{
    if (runState_ == Running)
        return false;
    runState_ = Running;
    emit runStateChanged(runState_);
    restartTimer_.stop();

    NetworkService* service = networkService();
    if (!service)
        return true;
    if (service->state() != net::ServiceStopped) {
        showScreen(accountScreen());
        return true;
    }
    showScreen(ScreenEmpty);

    // The sign-in's expiry is judged once connected, by the server's time:
    // before that only the machine's clock is known, and one set ahead would
    // drop a valid sign-in and the cache with it.
    config::AuthKeyRecord& record = config::authKeyRecord();

    const bool useRandom =
        config::previousExitReason() == ExitReasonRunning || config::messageIdCounter() == 0;
    RandomMessageIdGenerator::instance()->reset(useRandom);

    service->setAuthKey(record.key);
    service->start();
    return true;
}

void RVAppManager::onUnlocked()
{
    if (runState_ == Running) {
        showScreen(accountScreen());
        // The call GUI stood still while locked: a call that began or ended
        // meanwhile is shown as it is now.
        UiFacade::instance()->updateCallGuiMode();
    } else {
        start();
    }
    AppLink::open(AppLink());
}

void RVAppManager::stopKeepingDrafts(AppExitReasons reason)
{
    UiFacade::instance()->keepDrafts([reason] {
        if (RVAppManager* manager = instance())
            manager->stop(reason);
    });
}

void RVAppManager::stop()
{
    stop(ExitReasonQuit);
}

void RVAppManager::stop(AppExitReasons reason)
{
    if (runState_ == Stopped)
        return;
    runState_ = Stopped;
    emit runStateChanged(runState_);
    if (AnimationManager::exists())
        AnimationManager::instance()->shutdown();
    // The call is dropped while the sessions still carry the request, so
    // that the other side stops ringing.
    calls::CallWatcher::deactivateCall();

    NetworkService* service = networkService();
    if (service && service->state() == net::ServiceConnected) {
        lastStatus_ = Offline;
        for (auto& entry : contexts_)
            entry.second->controller()->updateMyStatus(Offline);
    }
    if (service)
        service->stop(true);
    reset(false);

    config::setMessageIdCounter(RandomMessageIdGenerator::instance()->counter());
    config::setExitReason(reason);
    if (reason != ExitReasonSystemQuit)
        QTimer::singleShot(appManagerTimings().quitFallback, Qt::CoarseTimer, qApp,
                           &QCoreApplication::quit);
}

void RVAppManager::onNetworkStopped()
{
    const quint8 reason = config::exitReason();
    if (reason == ExitReasonQuit || reason == ExitReasonUpdateRestart ||
        reason == ExitReasonRestart)
        QCoreApplication::quit();
}

void RVAppManager::resetAuthorization(bool clearAuth)
{
    if (runState_ == Resetting)
        return;
    runState_ = Resetting;
    emit runStateChanged(runState_);
    if (clearAuth)
        reset(true);

    cancelAllRequests();
    showScreen(ScreenEmpty);
    if (NetworkService* service = networkService())
        service->stop(true);
    restartTimer_.start(kRestartDelayMs);
}

void RVAppManager::reset(bool clearAuth)
{
    calls::CallWatcher::deactivateCall();
    deactivateAccount();

    UiFacade::instance()->resetWindows();
    if (DesktopNotifier::exists())
        DesktopNotifier::instance()->clear();
    FileTasksManager::deleteInstance();
    if (mmedia::Player::exists())
        mmedia::Player::instance()->reset();
    if (mmedia::AudioRecorder::exists())
        mmedia::AudioRecorder::instance()->stopIfRecording();

    for (auto& entry : contexts_)
        entry.second->reset();
    activeContext_ = nullptr;

    config::setRuntimeConfig(config::RuntimeConfig());

    if (clearAuth) {
        config::authKeyRecord().reset();
        AppServices* app = AppServices::instance();
        if (app->hasPasscode())
            config::setSignInPhone(QString());
        DataCache::cleanupAll();
        app->removePasscode();
        app->saveSettings(AppServices::SecureSettings);
    }

    if (AccountManager* accounts = AccountManager::instance())
        accounts->reset();
}

void RVAppManager::logout()
{
    logLine(AppLog::Info, LogExtended, "logout");
    reset(true);
    showScreen(ScreenEmpty);
    NetworkService* service = networkService();
    AccountManager* accounts = AccountManager::instance();
    if (!service || service->state() != net::ServiceConnected || !accounts) {
        resetAuthorization(false);
        return;
    }
    QPointer<RVAppManager> self(this);
    accounts->logout([self] {
        if (self)
            self->resetAuthorization(true);
    });
}

void RVAppManager::onNetworkStateChanged(qint32 state)
{
    switch (state) {
        case net::ServiceStopped:
            logLine(AppLog::Info, LogExtended, "network state: stopped");
            calls::CallWatcher::deactivateCall();
            deactivateAccount();
            showScreen(ScreenEmpty);
            return;
        case net::ServiceDisconnected:
            logLine(AppLog::Info, LogExtended, "network state: disconnected");
            calls::CallWatcher::deactivateCall();
            deactivateAccount();
            UiFacade::instance()->showConnectionStateDialog();
            return;
        case net::ServiceConnecting:
            logLine(AppLog::Info, LogExtended, "network state: connecting");
            return;
        case net::ServiceConnected:
            break;
        default:
            logLine(AppLog::Error, LogNormal, "network state: unknown");
            return;
    }

    const config::AuthKeyRecord& record = config::authKeyRecord();
    const quint64 keyId = record.key ? record.key->keyId() : 0;
    logLine(AppLog::Info, LogExtended, "network state: connected");
    logLine(AppLog::Info, LogExtended,
            QStringLiteral("authkey id (0x%1)").arg(QString::number(keyId, 16)));
    if (keyId == 0) {
        logLine(AppLog::Error, LogNormal, "auth key invalid");
        resetAuthorization(true);
        return;
    }

    updateBackendConfig();

    const qint32 expiry = record.expiry;
    const qint32 now = appClock()->serverTime();
    if (expiry <= 0) {
        showScreen(tryAuthorizationByLink(AppLink::pending()) ? ScreenEmpty : ScreenStartup);
        return;
    }
    AccountManager* accounts = AccountManager::instance();
    const bool loaded = accounts && !accounts->account()->isNull();
    if (now < expiry && loaded) {
        activateAccount();
        return;
    }
    if (now < expiry && record.kind != config::AuthKeyRecord::Temporary) {
        if (accounts)
            accounts->getAccount();
        return;
    }
    logLine(AppLog::Warn, LogNormal, "authkey expired");
    resetAuthorization(true);
}

void RVAppManager::onSessionCreated()
{
    if (AccountUpdatesHandler* handler = accountUpdatesHandler())
        handler->restart();
    for (auto& entry : contexts_)
        entry.second->restartUpdates();
}

void RVAppManager::onAuthKeyUpdated(base::AuthKeyPtr key)
{
    config::authKeyRecord().key = key;
    RandomMessageIdGenerator::instance()->reset(true);
    AppServices::instance()->saveSettings(AppServices::SecureSettings);
}

void RVAppManager::onAuthorized()
{
    startAccount();
    activateContext(0, PeerId(), false);
    // Offered after the reset to no context: a link that activates its
    // organisation keeps it active.
    AppLink::open(AppLink());
}

void RVAppManager::activateAccount()
{
    startAccount();
    AppLink::open(AppLink());
}

void RVAppManager::startAccount()
{
    logLine(AppLog::Info, LogExtended, "activate account");
    for (auto& entry : contexts_)
        entry.second->start();
    if (AccountUpdatesHandler* handler = accountUpdatesHandler())
        handler->start();
    lastStatusSentMs_ = 0;
    lastStatusSentWithSleepMs_ = 0;
    lastStatus_ = 0;
}

void RVAppManager::deactivateAccount()
{
    logLine(AppLog::Info, LogExtended, "deactivate account");
    statusTimer_.stop();
    lastStatusSentMs_ = 0;
    lastStatusSentWithSleepMs_ = 0;
    lastStatus_ = 0;
    if (AccountUpdatesHandler* handler = accountUpdatesHandler())
        handler->pause();
    for (auto& entry : contexts_) {
        entry.second->pauseUpdates();
        entry.second->dataCache()->save();
    }
    configTimer_.stop();
}

void RVAppManager::activateContext(int organizationId, const PeerId& peer, bool openHistory)
{
    const bool unchanged =
        activeContext_ ? activeContext_->organizationId() == organizationId : organizationId == 0;
    if (!unchanged) {
        if (activeContext_) {
            activeContext_->controller()->updateMyStatus(Offline);
            activeContext_->clearCurrentPeer();
        }
        FileTasksManager::deleteInstance();
        UiFacade::instance()->resetWindows();

        activeContext_ = findContext(organizationId);
        if (activeContext_) {
            activeContext_->sendNavigationState();
            lastStatus_ = 0;
            onStatusTimer();
            logLine(AppLog::Info, LogExtended,
                    QStringLiteral("context activated, organizationId = %1").arg(organizationId));
        }
    }

    if (isTempAccount() && AccountManager::instance()) {
        // A temporary account keeps its screen.
    } else if (activeContext_) {
        RVPeerData* shown = nullptr;
        if (!peer.isEmpty()) {
            activeContext_->setCurrentPeer(peer, false);
            if (openHistory && !appLocked())
                shown = activeContext_->model()->findPeer(peer.type, peer.id);
        }
        if (shown)
            UiFacade::instance()->showPeerHistory(shown);
        else
            showScreen(accountScreen());
    } else {
        NetworkService* service = networkService();
        showScreen(service && service->state() == net::ServiceConnected ? ScreenStartup
                                                                        : ScreenEmpty);
    }

    if (!unchanged) {
        UiFacade::instance()->updateCallGuiMode();
        UiFacade::instance()->requestUnreadCounterRefresh();
    }
}

void RVAppManager::createContext(RVOrganization* organization)
{
    if (!organization)
        return;
    const int id = organization->id();
    if (contexts_.count(id)) {
        logLine(AppLog::Error, LogNormal, "createContext() context already exist:", id);
        return;
    }
    if (organization->registrationState() != RVOrganization::Registered)
        return;
    auto context = std::make_unique<ContextImpl>(organization);
    context->initialize();
    contexts_.emplace(id, std::move(context));
}

void RVAppManager::onOrganizationJoined(int organizationId, const QString& token)
{
    Context* context = findContext(organizationId);
    if (!context)
        return;
    context->setOrganizationToken(token);
    context->start();
    reopenPendingLink(organizationId);
}

void RVAppManager::createTempContext(int organizationId, const QString& token)
{
    if (contexts_.count(organizationId)) {
        logLine(AppLog::Error, LogNormal,
                "createTempContext() context already exist:", organizationId);
        return;
    }
    auto context = std::make_unique<TempContextImpl>(organizationId, token);
    context->initialize();
    context->start();
    contexts_.emplace(organizationId, std::move(context));
    reopenPendingLink(organizationId);
}

void RVAppManager::removeContext(int organizationId, bool clearCache)
{
    if (activeContext_ && activeContext_->organizationId() == organizationId)
        activateContext(0, PeerId(), false);
    auto found = contexts_.find(organizationId);
    if (found == contexts_.end())
        return;
    if (clearCache)
        found->second->dataCache()->cleanup();
    found->second->reset();
    contexts_.erase(found);
}

Context* RVAppManager::findContext(int organizationId) const
{
    auto found = contexts_.find(organizationId);
    return found == contexts_.end() ? nullptr : found->second.get();
}

void RVAppManager::onUpdatesStateChanged()
{
    AccountUpdatesHandler* handler = accountUpdatesHandler();
    bool updating = handler && handler->isUpdating();
    for (const auto& entry : contexts_)
        updating = updating || entry.second->isUpdating();
    if (DesktopNotifier::exists())
        DesktopNotifier::instance()->setSuppressed(updating);
}

void RVAppManager::trimMedia()
{
    for (const auto& entry : contexts_)
        entry.second->model()->trimMedia();
}

template <class T>
void RVAppManager::routeUser(const QSharedPointer<T>& updates)
{
    if (Context* context = findContext(updates->organizationId.value))
        context->handleUserUpdates(updates);
}

template <class T>
void RVAppManager::routeTransient(const QSharedPointer<T>& updates)
{
    if (Context* context = findContext(updates->organizationId.value))
        context->handleTransientUpdates(updates);
}

void RVAppManager::handlerGlobal(tl::core::TLstream& stream)
{
    // A local class reaches the members this function reaches.
    class Router final : public GlobalMessageSink {
    public:
        explicit Router(RVAppManager* manager) : manager_(manager) {}
        void userUpdates(const QSharedPointer<tl::updates::TL_userUpdates>& updates) override
        {
            manager_->routeUser(updates);
        }
        void userUpdates(const QSharedPointer<tl::updates::TL_userUpdatesShort>& updates) override
        {
            manager_->routeUser(updates);
        }
        void transientUpdates(
            const QSharedPointer<tl::updates::TL_transientUpdates>& updates) override
        {
            manager_->routeTransient(updates);
        }
        void transientUpdates(
            const QSharedPointer<tl::updates::TL_transientUpdatesShort>& updates) override
        {
            manager_->routeTransient(updates);
        }
        bool takesAccountUpdates() const override { return accountUpdatesHandler() != nullptr; }
        void accountUpdates(const QSharedPointer<tl::updates::TL_accountUpdates>& updates) override
        {
            accountUpdatesHandler()->onUpdates(updates);
        }
        void accountUpdates(
            const QSharedPointer<tl::updates::TL_accountUpdatesShort>& updates) override
        {
            accountUpdatesHandler()->onUpdates(updates);
        }

    private:
        RVAppManager* manager_;
    };
    Router router(this);
    decodeGlobalMessage(stream, router);
}

void RVAppManager::onStatusTimer()
{
    qint32 status = Offline;
    if (AppServices::instance()->isInForeground() && !appLocked())
        status = system::idleTime() < kIdleLimitMs ? Online : Offline;
    const qint64 now = appClock()->elapsedMs();

    NetworkService* service = networkService();
    if (!service || service->state() != net::ServiceConnected)
        return;
    if (status != lastStatus_ || isStatusPeriodOver(now)) {
        if (activeContext_)
            activeContext_->controller()->updateMyStatus(OnlineStatus(status));
        lastStatus_ = status;
        lastStatusSentMs_ = appClock()->elapsedMs();
        lastStatusSentWithSleepMs_ = appClock()->elapsedWithSleepMs();
    }
    if (status == Offline)
        return;
    const qint64 left = 31500 - system::idleTime();
    statusTimer_.start(int(left <= 500 ? 500 : left));
}

// The timers stand still while the machine sleeps, the server's presence
// does not: the time with sleeps counts too.
bool RVAppManager::isStatusPeriodOver(qint64 now) const
{
    const double repeatMs = double(config::runtimeConfig().onlineStatusPeriod) * 1000.0 * 0.75;
    return double(now - lastStatusSentMs_) >= repeatMs ||
           double(appClock()->elapsedWithSleepMs() - lastStatusSentWithSleepMs_) >= repeatMs;
}

bool RVAppManager::isOnlineStatusDue() const
{
    return lastStatus_ == Online && isStatusPeriodOver(appClock()->elapsedMs());
}

void RVAppManager::startStatusTimer(int ms)
{
    if (statusTimer_.isActive() && statusTimer_.remainingTime() <= ms)
        return;
    statusTimer_.start(ms);
}

int RVAppManager::configCheckInterval(qint32 secondsLeft)
{
    const qint64 interval = qint64(qMax(secondsLeft, 0)) * 1000 + 10000;
    return int(qMin<qint64>(interval, std::numeric_limits<int>::max()));
}

void RVAppManager::updateBackendConfig(std::function<void(bool)> done)
{
    const qint32 now = appClock()->serverTime();
    if (!config::runtimeConfig().isExpired(now)) {
        configTimer_.start(configCheckInterval(config::runtimeConfig().secondsLeft(now)));
        if (done)
            done(true);
        return;
    }
    configTimer_.stop();
    auto onResult = [this, done](QSharedPointer<tl::config::TLConfig> result) {
        auto received = result.dynamicCast<tl::config::TL_config>();
        if (received)
            config::setRuntimeConfig(config::RuntimeConfig::fromTL(*received));
        const config::RuntimeConfig& current = config::runtimeConfig();
        configTimer_.start(configCheckInterval(current.secondsLeft(appClock()->serverTime())));
        logLine(AppLog::Info, LogExtended,
                QStringLiteral("server config -> date(%1), expires(%2)")
                    .arg(current.date)
                    .arg(current.expires));
        if (done)
            done(true);
    };
    auto onError = [this, done](const Error& error) {
        logLine(AppLog::Error, LogNormal, "TLPGetConfig", error.toString());
        if (error.isTemporary())
            updateBackendConfig();
        if (done)
            done(false);
    };
    configRequest_ = send(QSharedPointer<tl::config::TLPGetConfig>::create(),
                          rpc::RpcCallbackEx<tl::config::TLConfig>::create(onResult, onError),
                          rpc::RequestOptions{5000, 3}, 0, nullptr);
}

}  // namespace crv::base
