#pragma once

#include <QSharedPointer>
#include <QString>

namespace tl {
class TLPInitConnection;
}

namespace crv::net {

// The language sent in the connection initialisation: the default locale's
// name up to its first "_", "en" when the name is empty.
QString initConnectionLanguage(const QString& localeName);

// The request that introduces a session on a connection: the platform
// environment's device texts (the system's own ones without an environment),
// the operating system, the desktop platform, `layer`, no plug-ins, the
// language, and the session type (rpc for kind 0, file for every other).
QSharedPointer<tl::TLPInitConnection> makeInitConnection(qint32 kind, qint32 layer);

}  // namespace crv::net
