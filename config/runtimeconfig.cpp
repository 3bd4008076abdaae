#include "config/runtimeconfig.h"

#include <atomic>
#include <limits>

namespace crv::config {
namespace {

RuntimeConfig& stored()
{
    static RuntimeConfig value;
    return value;
}

// The connection threads read the packet limit for every packet; they see
// this copy, never the record itself.
constinit std::atomic<qint32> packetLimit{kDefaultMaxPacketLength};

}  // namespace

OAuthProvider::OAuthProvider(const QString& baseUrl, const QString& scope, const QString& clientId,
                             const QSharedPointer<tl::auth::TLOAuthType>& type)
    : baseUrl(baseUrl), scope(scope), clientId(clientId), type(type)
{
}

bool RuntimeConfig::isExpired(qint32 now) const
{
    if (date == 0 || expires == 0)
        return true;
    return qint64(date) + qint64(expires) < qint64(now);
}

qint32 RuntimeConfig::secondsLeft(qint32 now) const
{
    if (date == 0 || expires == 0)
        return 0;
    const qint64 left = qint64(date) + qint64(expires) - qint64(now);
    if (left < 0)
        return 0;
    return qint32(qMin<qint64>(left, std::numeric_limits<qint32>::max()));
}

QString RuntimeConfig::productValue(const QString& key) const
{
    const auto found = productConfig.constFind(key);
    return found == productConfig.cend() ? QString() : found.value();
}

const RuntimeConfig& runtimeConfig()
{
    return stored();
}

void setRuntimeConfig(const RuntimeConfig& config)
{
    stored() = config;
    packetLimit.store(config.maxPacketLength, std::memory_order_relaxed);
}

qint32 maxPacketLength()
{
    return packetLimit.load(std::memory_order_relaxed);
}

}  // namespace crv::config
