#pragma once

#include "config/dcendpoints.h"
#include "config/runtimeconfig.h"

#include <QList>
#include <QString>
#include <QtGlobal>

namespace crv::config {

// A resolver the backend host is looked up with: kind 1 an https JSON
// service whose address has "%0" for the host name, kind 0 a DNS server's
// IPv4 address.
struct DnsResolver {
    QString address;
    qint32 kind = 0;
};

// The resolvers, in the order they are tried.
const QList<DnsResolver>& dnsResolvers();

// The plain TCP endpoints of the default server, in the order they are
// tried; empty when the deployment names no default server.
DcEndpoints defaultDcEndpoints();

// Whether an interface feature is available; `kind` 14 follows the reactions
// flag, which starts false.
bool isFeatureAvailable(quint32 kind);
void setReactionsEnabled(bool on);

// The OAuth provider of the sign-in page for the deployment's provider
// name: the server's first provider of that kind, else the built-in one,
// else the empty record.
OAuthProvider currentOAuthProvider();
// The same for a given provider name ("azure", "ravelsko"; any other name
// gives the empty record).
OAuthProvider currentOAuthProvider(const QString& providerName);

}  // namespace crv::config
