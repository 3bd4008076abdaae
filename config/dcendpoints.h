#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace tl::config {
class TLDcEndpoint;
class TLNetworkConfiguration;
}  // namespace tl::config

namespace crv::config {

// One server address. The empty endpoint (null host, port 0, plain) is not
// valid.
struct DcEndpoint {
    enum Type : quint8 { Plain = 0, Tls = 1, WebSocket = 2 };

    DcEndpoint() = default;
    DcEndpoint(const QString& host, qint32 port, quint8 type);
    // The host (UTF-8), port and transport of a protocol endpoint.
    explicit DcEndpoint(const tl::config::TLDcEndpoint& endpoint);

    // A non-empty host and a TCP port (1 to 65535).
    bool isValid() const;

    // Hosts compare exactly (a null host equals an empty one).
    friend bool operator==(const DcEndpoint& a, const DcEndpoint& b)
    {
        return a.host == b.host && a.port == b.port && a.type == b.type;
    }

    QString host;
    qint32 port = 0;
    quint8 type = Plain;
};

// Endpoints in insertion order; the same endpoint may appear more than once.
class DcEndpoints : public QList<DcEndpoint> {
public:
    DcEndpoints() = default;
    // The valid plain TCP endpoints of every data centre, in the server's
    // order; an invalid endpoint is logged and skipped, TLS and WebSocket
    // endpoints are passed over.
    explicit DcEndpoints(const tl::config::TLNetworkConfiguration& configuration);
};

}  // namespace crv::config
