#include "net/backendipresolver.h"

#include "app/core/applog.h"
#include "app/platform/environment.h"
#include "config/defaults.h"
#include "config/deployment.h"
#include "net/discoverytimings.h"

#include <QDnsLookup>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace crv::net {

namespace {

constexpr const char* kCategory = "net::ipresolver";
constexpr qint32 kDnsServer = 0;
constexpr qint32 kDnsOverHttps = 1;

template <typename... Args>
void logError(const Args&... args)
{
    AppLog::instance()->msgv(kCategory, AppLog::Error, true, LogNormal, args...);
}

}  // namespace

BackendIpResolver::BackendIpResolver(QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    timer_.setInterval(discoveryTimings().backendResolve);
    connect(&timer_, &QTimer::timeout, this, &BackendIpResolver::failed, Qt::DirectConnection);
}

BackendIpResolver::~BackendIpResolver()
{
    // A reply lives on the shared access manager: end it here.
    if (reply_) {
        reply_->disconnect();
        reply_->abort();
        reply_->deleteLater();
    }
}

void BackendIpResolver::resolve()
{
    index_ = 0;
    timer_.start(discoveryTimings().backendResolve);
    nextProvider();
}

void BackendIpResolver::nextProvider()
{
    const QList<config::DnsResolver> providers = config::backendDnsResolvers();
    const QString host = config::apiHost();
    // Without an API host there is nothing to look up.
    if (host.isEmpty() || index_ >= providers.size()) {
        timer_.stop();
        emit failed();
        return;
    }
    const config::DnsResolver provider = providers.at(index_);
    ++index_;
    switch (provider.kind) {
        case kDnsOverHttps:
            queryDnsOverHttps(provider.address, host);
            break;
        case kDnsServer:
            queryDnsServer(provider.address, host);
            break;
        default:
            logError("unknown provider type");
            nextProvider();
            break;
    }
}

void BackendIpResolver::queryDnsOverHttps(const QString& urlTemplate, const QString& host)
{
    platform::IPlatformEnvironment* env = platform::environment();
    QNetworkAccessManager* manager = env ? env->networkAccessManager() : nullptr;
    if (!manager) {
        logError("reply failed:", int(QNetworkReply::UnknownNetworkError));
        nextProvider();
        return;
    }
    QNetworkRequest request(QUrl(QString(urlTemplate).replace(QLatin1String("%0"), host)));
    request.setRawHeader("Accept", "application/dns-json");
    QNetworkReply* reply = manager->get(request);
    reply_ = reply;
    const QMetaObject::Connection onFailed =
        connect(this, &BackendIpResolver::failed, reply, [reply] {
            reply->disconnect();
            reply->abort();
            reply->deleteLater();
        });
    connect(reply, &QNetworkReply::finished, this, [this, reply, onFailed] {
        disconnect(onFailed);
        reply->deleteLater();
        if (reply_ == reply)
            reply_ = nullptr;
        if (reply->error() != QNetworkReply::NoError) {
            logError("reply failed:", reply->error());
        } else {
            const BackendAddress answer = parseDnsJson(reply->readAll());
            if (accept(answer.address, answer.ttl))
                return;
        }
        nextProvider();
    });
}

void BackendIpResolver::queryDnsServer(const QString& server, const QString& host)
{
    auto* lookup = new QDnsLookup(QDnsLookup::A, host, QHostAddress(server), this);
    lookup_ = lookup;
    const QMetaObject::Connection onFailed =
        connect(this, &BackendIpResolver::failed, lookup, [lookup] {
            lookup->disconnect();
            lookup->abort();
            lookup->deleteLater();
        });
    connect(lookup, &QDnsLookup::finished, this, [this, lookup, onFailed] {
        disconnect(onFailed);
        lookup->deleteLater();
        if (lookup->error() != QDnsLookup::NoError) {
            logError("dns lookup failed:", lookup->error());
        } else {
            const QList<QDnsHostAddressRecord> records = lookup->hostAddressRecords();
            if (!records.isEmpty()) {
                const QDnsHostAddressRecord& record = records.first();
                if (!record.value().isNull() && record.timeToLive() != 0 &&
                    accept(record.value().toString(), qint32(record.timeToLive())))
                    return;
            }
        }
        nextProvider();
    });
    lookup->lookup();
}

bool BackendIpResolver::accept(const QString& address, qint32 ttl)
{
    if (address.isEmpty() || ttl <= 0)
        return false;
    // The address becomes the host of an https address: only a plain IPv4
    // address will do.
    QHostAddress parsed;
    if (!parsed.setAddress(address) || parsed.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    timer_.stop();
    emit resolved(BackendAddress{parsed.toString(), ttl});
    return true;
}

BackendAddress BackendIpResolver::parseDnsJson(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject()) {
        const QJsonObject root = document.object();
        const QJsonValue answer = root.value(QLatin1String("Answer"));
        if (answer.isArray()) {
            for (const QJsonValue& item : answer.toArray()) {
                const QJsonObject record = item.toObject();
                if (!record.isEmpty() && record.value(QLatin1String("type")).toInt() == 1 &&
                    record.contains(QLatin1String("TTL")) && record.contains(QLatin1String("data")))
                    return {record.value(QLatin1String("data")).toString(),
                            record.value(QLatin1String("TTL")).toInt()};
            }
        }
        const QJsonValue section = root.value(QLatin1String("AnswerSection"));
        if (section.isArray()) {
            for (const QJsonValue& item : section.toArray()) {
                const QJsonObject record = item.toObject();
                if (!record.isEmpty() && record.contains(QLatin1String("Address")) &&
                    record.contains(QLatin1String("TTL")))
                    return {record.value(QLatin1String("Address")).toString(),
                            record.value(QLatin1String("TTL")).toInt()};
            }
        }
    }
    logError("invalid json format");
    return {};
}

}  // namespace crv::net
