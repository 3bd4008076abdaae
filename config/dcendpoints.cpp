#include "config/dcendpoints.h"

#include "app/core/applog.h"
#include "tl/schema/config/network.h"

namespace crv::config {
namespace {

quint8 transportOf(quint32 typeId)
{
    switch (typeId) {
        case tl::config::TL_dcEndpointTLS::kTypeId:
            return DcEndpoint::Tls;
        case tl::config::TL_dcEndpointWS::kTypeId:
            return DcEndpoint::WebSocket;
        default:
            return DcEndpoint::Plain;
    }
}

}  // namespace

DcEndpoint::DcEndpoint(const QString& host, qint32 port, quint8 type)
    : host(host), port(port), type(type)
{
}

DcEndpoint::DcEndpoint(const tl::config::TLDcEndpoint& endpoint)
    : port(endpoint.port.value), type(transportOf(endpoint.typeId()))
{
    if (endpoint.host.hasPayload()) {
        const std::string& bytes = endpoint.host.cdata(tl::core::TLstring::kTypeId)->value;
        host = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    }
}

bool DcEndpoint::isValid() const
{
    // A port past the TCP range would be cut to another one when dialled.
    return !host.isEmpty() && port > 0 && port <= 65535;
}

DcEndpoints::DcEndpoints(const tl::config::TLNetworkConfiguration& configuration)
{
    const auto* network = dynamic_cast<const tl::config::TL_networkConfiguration*>(&configuration);
    if (!network)
        return;
    for (const auto& dc : network->dcConfigurations) {
        const tl::config::TL_dcConfiguration* entry = dc ? dc->asDcConfiguration() : nullptr;
        if (!entry)
            continue;
        for (const auto& protocolEndpoint : entry->endpoints) {
            if (!protocolEndpoint)
                continue;
            const DcEndpoint endpoint(*protocolEndpoint);
            if (!endpoint.isValid()) {
                AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal, "DcEndpoints()",
                                         "invalid endpoint");
                continue;
            }
            if (endpoint.type == DcEndpoint::Plain)
                append(endpoint);
        }
    }
}

}  // namespace crv::config
