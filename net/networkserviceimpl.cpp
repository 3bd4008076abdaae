#include "net/networkserviceimpl.h"

#include "app/core/applog.h"
#include "app/platform/environment.h"
#include "config/globalconfig.h"
#include "net/dcendpointsmanager.h"
#include "net/session.h"
#include "net/timings.h"

#include <QReadLocker>
#include <QWriteLocker>

#include <algorithm>
#include <array>

namespace crv::net {

namespace {

constexpr const char* kCategory = "net::service";
constexpr std::array<qint32, 8> kReconnectDelays{5, 10, 15, 30, 60, 150, 300, 600};

void logError(const QString& text)
{
    AppLog::instance()->msgv(kCategory, AppLog::Error, true, LogNormal, text);
}

void logInfo(const QString& text)
{
    AppLog::instance()->msgv(kCategory, AppLog::Info, true, LogExtended, text);
}

QString sessionText(Session* session)
{
    return QStringLiteral("sid(%1, 0x%2)")
        .arg(session->kind())
        .arg(QString::number(session->sessionId(), 16));
}

}  // namespace

NetworkServiceImpl::NetworkServiceImpl() : endpoints_(new DcEndpointsManager())
{
    validateTimer_.setSingleShot(true);
    validateTimer_.setInterval(connectionTimings().serviceValidate);
    connect(endpoints_, &DcEndpointsManager::updated, this,
            &NetworkServiceImpl::onDcEndpointsUpdated, Qt::DirectConnection);
    connect(&validateTimer_, &QTimer::timeout, this, &NetworkServiceImpl::validateState);
}

NetworkServiceImpl::~NetworkServiceImpl()
{
    validateTimer_.stop();
    // A subscriber that outlives the service must not reach back into it.
    for (NetworkServiceSubscriber* subscriber : subscribers_.values())
        subscriber->setNetworkService(nullptr);
    // Sessions report to this object while they go; nothing of it may run now.
    for (const QSharedPointer<Session>& session : std::as_const(sessions_))
        session->disconnect(this);
    sessions_.clear();
    globalCallback_.reset();
    {
        QWriteLocker lock(&keyLock_);
        key_.reset();
    }
    delete endpoints_;
}

void NetworkServiceImpl::start()
{
    if (state_ != ServiceStopped) {
        logError(QStringLiteral("start failed (bad state)"));
        return;
    }
    logInfo(QStringLiteral("[started] mt(%1) api(%2)").arg(kLayer).arg(kLayer));
    reconnectAttempt_ = 0;
    endpoints_->updateEndpoints();
    setState(ServiceConnecting);
}

void NetworkServiceImpl::reconnect()
{
    if (state_ != ServiceDisconnected) {
        logError(QStringLiteral("reconnect failed (bad state)"));
        return;
    }
    reconnectAttempt_ = std::min(reconnectAttempt_, 6) + 1;
    endpoints_->updateEndpoints();
    setState(ServiceConnecting);
}

void NetworkServiceImpl::stop(bool destroy)
{
    if (state_ == ServiceStopped)
        return;
    logInfo(QStringLiteral("[stopped]"));
    if (validateTimer_.isActive()) {
        validateTimer_.stop();
        validateState();
    }
    for (const QSharedPointer<Session>& session : sessions()) {
        if (destroy)
            session->destroy();
        else
            session->stop();
    }
    setState(ServiceStopped);
    // No session may be left to report its end (a stop during discovery):
    // check once the caller is done.
    QMetaObject::invokeMethod(
        this, [this] { onSessionStateChanged(); }, Qt::QueuedConnection);
}

void NetworkServiceImpl::setGlobalCallback(const rpc::RpcAbstractCallbackPtr& callback)
{
    globalCallback_ = callback;
}

qint32 NetworkServiceImpl::reconnectDelay() const
{
    return kReconnectDelays[size_t(std::clamp(reconnectAttempt_, 0, 7))];
}

void NetworkServiceImpl::setAuthKey(const base::AuthKeyPtr& key)
{
    QWriteLocker lock(&keyLock_);
    key_ = key;
}

base::AuthKeyPtr NetworkServiceImpl::authKey() const
{
    QReadLocker lock(&keyLock_);
    base::AuthKeyPtr copy = key_;
    return copy;
}

Session* NetworkServiceImpl::session(qint32 kind)
{
    auto found = sessions_.constFind(kind);
    if (found != sessions_.constEnd())
        return found->data();

    auto* session = new Session(kind, kLayer, this);
    session->setGlobalCallback(globalCallback_);
    connect(session, &Session::connectionStateChanged, this,
            &NetworkServiceImpl::onSessionConnectionStateChanged, Qt::DirectConnection);
    connect(session, &Session::stateChanged, this, &NetworkServiceImpl::onSessionStateChanged,
            Qt::QueuedConnection);
    connect(session, &Session::authError, this, &NetworkServiceImpl::onAuthError,
            Qt::QueuedConnection);
    connect(session, &Session::streamError, this, &NetworkServiceImpl::onStreamError,
            Qt::QueuedConnection);
    connect(session, &Session::unsupportedLayerError, this,
            &NetworkServiceImpl::onUnsupportedLayerError, Qt::QueuedConnection);
    if (kind == 0) {
        connect(session, &Session::sessionCreated, this, &NetworkServiceImpl::notifySessionCreated,
                Qt::QueuedConnection);
    }
    sessions_.insert(kind, QSharedPointer<Session>(session));
    return session;
}

void NetworkServiceImpl::subscribe(NetworkServiceSubscriber* subscriber)
{
    if (subscriber)
        subscribers_.insert(subscriber);
}

void NetworkServiceImpl::unsubscribe(NetworkServiceSubscriber* subscriber)
{
    subscribers_.remove(subscriber);
}

config::DcEndpoint NetworkServiceImpl::currentEndpoint() const
{
    return endpoints_->currentEndpoint();
}

qint32 NetworkServiceImpl::endpointsCount() const
{
    return endpoints_->endpointsCount();
}

void NetworkServiceImpl::switchToNextEndpoint()
{
    endpoints_->switchToNextEndpoint();
}

QList<QSharedPointer<Session>> NetworkServiceImpl::sessions() const
{
    return sessions_.values();
}

void NetworkServiceImpl::updateAuthKeyAsync(crv::base::AuthKeyPtr authKey)
{
    setAuthKey(authKey);
    notify([&](NetworkServiceSubscriber* s) { s->onAuthKeyUpdated(authKey); });
    emit authKeyUpdated();
}

void NetworkServiceImpl::onSessionStateChanged()
{
    for (const QSharedPointer<Session>& session : std::as_const(sessions_)) {
        if (session->state() != Session::Stopped) {
            stoppedNotified_ = false;
            return;
        }
    }
    // Queued reports of one stop can arrive after it has ended: tell once.
    if (stoppedNotified_)
        return;
    stoppedNotified_ = true;
    notify([&](NetworkServiceSubscriber* s) { s->onNetworkStopped(); });
}

void NetworkServiceImpl::onSessionConnectionStateChanged(crv::net::ConnectionState state)
{
    if (state_ == ServiceStopped)
        return;
    Session* session = sendingSession();
    if (!session)
        return;
    if (session->kind() != 0) {
        if (state == Disconnected && session->state() == Session::Started)
            session->stop();
        return;
    }
    switch (state) {
        case Disconnected:
        case Error:
            setState(ServiceDisconnected);
            break;
        case Connecting:
        case Reconnecting:
            setState(ServiceConnecting);
            break;
        case Connected:
            setState(ServiceConnected);
            break;
        case Stopped:
        case Authorization:
        case Initialization:
            break;
    }
}

void NetworkServiceImpl::onAuthError()
{
    Session* session = sendingSession();
    if (!session || session->state() != Session::Started)
        return;
    logError(QStringLiteral("auth error ") + sessionText(session));
    if (platform::IPlatformEnvironment* env = platform::environment())
        env->onAuthError();
}

void NetworkServiceImpl::onStreamError()
{
    Session* session = sendingSession();
    if (!session)
        return;
    logError(QStringLiteral("stream error ") + sessionText(session));
    if (platform::IPlatformEnvironment* env = platform::environment())
        env->onStreamError();
}

void NetworkServiceImpl::onUnsupportedLayerError()
{
    Session* session = sendingSession();
    if (!session)
        return;
    logError(QStringLiteral("unsupported layer error ") + sessionText(session));
    stop(true);
    if (platform::IPlatformEnvironment* env = platform::environment())
        env->onUnsupportedLayerError();
}

void NetworkServiceImpl::onDcEndpointsUpdated()
{
    Session* main = session(0);
    if (main->state() == Session::Stopped) {
        main->start();
        return;
    }
    if (!main->doConnection())
        logError(QStringLiteral("main session doConnection failed"));
}

void NetworkServiceImpl::validateState()
{
    if (state_ != ServiceConnected)
        return;
    reconnectAttempt_ = 0;
    config::setSavedEndpoint(endpoints_->currentEndpoint());
}

void NetworkServiceImpl::setState(qint32 state)
{
    if (state == state_)
        return;
    state_ = state;
    notify([&](NetworkServiceSubscriber* s) { s->onNetworkStateChanged(state); });
    if (state_ == ServiceConnected)
        validateTimer_.start();
    else
        validateTimer_.stop();
}

void NetworkServiceImpl::notifySessionCreated()
{
    notify([&](NetworkServiceSubscriber* s) { s->onSessionCreated(); });
}

void NetworkServiceImpl::notify(const std::function<void(NetworkServiceSubscriber*)>& call)
{
    // A subscriber may unsubscribe itself or another meanwhile: walk a copy
    // and skip the ones that left.
    const QList<NetworkServiceSubscriber*> subscribers = subscribers_.values();
    for (NetworkServiceSubscriber* subscriber : subscribers) {
        if (subscribers_.contains(subscriber))
            call(subscriber);
    }
}

Session* NetworkServiceImpl::sendingSession() const
{
    auto* session = qobject_cast<Session*>(sender());
    if (!session)
        return nullptr;
    auto found = sessions_.constFind(session->kind());
    return found != sessions_.constEnd() && found->data() == session ? session : nullptr;
}

}  // namespace crv::net
