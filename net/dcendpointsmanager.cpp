#include "net/dcendpointsmanager.h"

#include "app/core/applog.h"
#include "app/core/gzip.h"
#include "config/defaults.h"
#include "config/deployment.h"
#include "config/globalconfig.h"
#include "net/backendipresolver.h"
#include "net/replybody.h"
#include "net/timings.h"
#include "tl/core/rvexception.h"
#include "tl/core/tlstream.h"
#include "tl/schema/config/network.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QUrl>

#include <utility>

namespace crv::net {

namespace {

constexpr const char* kCategory = "net::dcepmanager";
constexpr qint32 kEndpointsPort = 8090;
constexpr qint32 kApiLayer = 9010;

template <typename... Args>
void log(AppLog::MessageType type, LogLevel level, const Args&... args)
{
    AppLog::instance()->msgv(kCategory, type, true, level, args...);
}

}  // namespace

DcEndpointsManager::DcEndpointsManager() : resolver_(std::make_unique<BackendIpResolver>())
{
    connect(resolver_.get(), &BackendIpResolver::resolved, this, &DcEndpointsManager::onResolved);
    connect(resolver_.get(), &BackendIpResolver::failed, this,
            &DcEndpointsManager::onResolveFailed);
    requestTimer_.setSingleShot(true);
}

DcEndpointsManager::~DcEndpointsManager()
{
    if (activeReply_) {
        activeReply_->disconnect();
        activeReply_->abort();
        activeReply_->deleteLater();
        activeReply_ = nullptr;
    }
    delete networkManager_;
    networkManager_ = nullptr;
}

void DcEndpointsManager::updateEndpoints()
{
    log(AppLog::Info, LogExtended, "updateEndpoints()");
    if (state_ != Idle) {
        log(AppLog::Warn, LogExtended, "already in-progress");
        return;
    }
    tryNextSource();
}

config::DcEndpoint DcEndpointsManager::currentEndpoint() const
{
    QMutexLocker lock(&mutex_);
    if (currentIndex_ >= 0 && currentIndex_ < endpoints_.size())
        return endpoints_.at(currentIndex_);
    return {};
}

void DcEndpointsManager::switchToNextEndpoint()
{
    QMutexLocker lock(&mutex_);
    currentIndex_ = currentIndex_ + 1 < endpoints_.size() ? currentIndex_ + 1 : 0;
}

qint32 DcEndpointsManager::endpointsCount() const
{
    QMutexLocker lock(&mutex_);
    return qint32(endpoints_.size());
}

config::DcEndpoints DcEndpointsManager::endpoints() const
{
    QMutexLocker lock(&mutex_);
    return endpoints_;
}

QString DcEndpointsManager::endpointsUrl(const QString& host)
{
    return QStringLiteral("https://%1:%2/endpoints/%3")
        .arg(host)
        .arg(kEndpointsPort)
        .arg(kApiLayer);
}

void DcEndpointsManager::tryNextSource()
{
    switch (state_) {
        case Idle:
            state_ = Resolving;
            resolver_->resolve();
            break;
        case Resolving:
            state_ = DefaultAddress;
            loadNetworkConfiguration(endpointsUrl(config::defaultServerAddress()));
            break;
        case DefaultAddress:
            state_ = WebArchive;
            loadNetworkConfigurationFromWebArchive(true);
            break;
        default:
            log(AppLog::Warn, LogNormal, "failed to retrieve network configuration");
            applyEndpoints();
            break;
    }
}

void DcEndpointsManager::onResolved(const BackendAddress& result)
{
    if (state_ != Resolving)
        return;
    loadNetworkConfiguration(endpointsUrl(result.address));
}

void DcEndpointsManager::onResolveFailed()
{
    log(AppLog::Error, LogNormal, "BE ip resolve failed");
    tryNextSource();
}

QNetworkAccessManager* DcEndpointsManager::networkManager()
{
    if (!networkManager_)
        networkManager_ = new QNetworkAccessManager(this);
    return networkManager_;
}

void DcEndpointsManager::loadNetworkConfiguration(const QString& url)
{
    QNetworkAccessManager* manager = networkManager();
    manager->clearConnectionCache();
    const QUrl address(url);
    QNetworkRequest request(address);
    // A server reached by its address proves the API host's name, not the
    // address that a resolver handed out.
    const QString apiHost = config::apiHost();
    if (address.scheme() == QLatin1String("https") && !apiHost.isEmpty() &&
        !QHostAddress(address.host()).isNull())
        request.setPeerVerifyName(apiHost);
    QNetworkReply* reply = manager->get(request);
    new ReplyBody(reply, connectionTimings().endpointListBodyMaxBytes);
    setActiveReply(reply);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply] { onNetworkConfiguration(reply); });
}

void DcEndpointsManager::onNetworkConfiguration(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply == activeReply_)
        requestTimer_.stop();
    ReplyBody* received = ReplyBody::of(reply);
    QByteArray compressed = received ? received->take() : reply->readAll();
    const QNetworkReply::NetworkError error = received ? received->error() : reply->error();
    if (error != QNetworkReply::NoError) {
        log(AppLog::Error, LogNormal, "loadNetworkConfiguration()",
            QStringLiteral("network error #%1").arg(int(error)));
        tryNextSource();
        return;
    }
    // The stream takes its own copy of the words; the inflated bytes go as
    // soon as it holds them, before the list is decoded.
    tl::core::TLstream stream;
    {
        const QByteArray body = gzip::uncompress(std::exchange(compressed, {}),
                                                 connectionTimings().endpointListMaxBytes);
        if (body.isEmpty()) {
            log(AppLog::Error, LogNormal, "loadNetworkConfiguration()", "uncompress failed");
            tryNextSource();
            return;
        }
        stream = tl::core::TLstream(body.constData(), quint32(body.size()));
    }
    config::DcEndpoints downloaded;
    try {
        const QSharedPointer<tl::config::TLNetworkConfiguration> configuration =
            tl::config::TLNetworkConfiguration::create(stream);
        downloaded = config::DcEndpoints(*configuration);
    } catch (const RVException& e) {
        log(AppLog::Critical, LogNormal, e.what());
        tryNextSource();
        return;
    }
    if (!downloaded.isEmpty())
        config::setDcEndpoints(downloaded);
    else
        log(AppLog::Warn, LogExtended, "loadNetworkConfiguration()", "endpoints list is empty");
    applyEndpoints();
}

void DcEndpointsManager::applyEndpoints()
{
    {
        QMutexLocker lock(&mutex_);
        endpoints_ = config::dcEndpoints();
        for (const config::DcEndpoint& endpoint : config::defaultDcEndpoints()) {
            if (!endpoints_.contains(endpoint))
                endpoints_.append(endpoint);
        }
        const config::DcEndpoint saved = config::savedEndpoint();
        if (saved.isValid()) {
            const qsizetype at = endpoints_.indexOf(saved);
            currentIndex_ = at < 0 ? 0 : qint32(at);
            config::setSavedEndpoint(config::DcEndpoint());
        } else if (endpoints_.isEmpty() || currentIndex_ >= endpoints_.size()) {
            currentIndex_ = 0;
        }
    }
    state_ = Idle;
    emit updated();
}

void DcEndpointsManager::setActiveReply(QNetworkReply* reply)
{
    if (activeReply_) {
        activeReply_->disconnect();
        activeReply_->abort();
        activeReply_->deleteLater();
        requestTimer_.stop();
    }
    disconnect(timeoutConnection_);
    if (reply) {
        connect(reply, &QNetworkReply::sslErrors, reply, [](const QList<QSslError>& errors) {
            for (const QSslError& error : errors)
                log(AppLog::Warn, LogExtended, "onSslErrors()", error.errorString());
        });
        connect(reply, &QObject::destroyed, this, [this, reply] {
            if (reply == activeReply_) {
                activeReply_ = nullptr;
                requestTimer_.stop();
                disconnect(timeoutConnection_);
            }
        });
        timeoutConnection_ = connect(&requestTimer_, &QTimer::timeout, reply, [reply] {
            log(AppLog::Error, LogNormal, "timeout");
            reply->abort();
        });
        requestTimer_.start(connectionTimings().discoveryRequest);
    }
    activeReply_ = reply;
}

}  // namespace crv::net
