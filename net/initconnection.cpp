#include "net/initconnection.h"

#include "app/platform/environment.h"
#include "app/platform/system.h"
#include "tl/schema/root/connection.h"

#include <QLocale>
#include <QSysInfo>

namespace crv::net {

QString initConnectionLanguage(const QString& localeName)
{
    if (localeName.isEmpty())
        return QStringLiteral("en");
    return localeName.section(QLatin1Char('_'), 0, 0);
}

QSharedPointer<tl::TLPInitConnection> makeInitConnection(qint32 kind, qint32 layer)
{
    platform::IPlatformEnvironment* env = platform::environment();
    const QString model = env ? env->deviceModel() : crv::system::deviceModel();
    const QString name = env ? env->deviceName() : crv::system::deviceName();
    const QString version = env ? env->applicationVersion() : QString();
    QSharedPointer<tl::TLSessionType> sessionType;
    if (kind == 0)
        sessionType = QSharedPointer<tl::TL_sessionTypeRpc>::create();
    else
        sessionType = QSharedPointer<tl::TL_sessionTypeFile>::create();
    return QSharedPointer<tl::TLPInitConnection>::create(
        tl::core::TLstring(model), tl::core::TLstring(QSysInfo::productType()),
        tl::core::TLstring(QSysInfo::productVersion()), tl::core::TLstring(name),
        tl::core::TLstring(version), QSharedPointer<tl::TL_appPlatformDesktop>::create(),
        tl::core::TLint(layer),
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLRequiredPluginVersion>>(),
        tl::core::TLstring(initConnectionLanguage(QLocale().name())), sessionType);
}

}  // namespace crv::net
