#include "config/deployment.h"

#include "deployment_defaults.h"

namespace crv::config {

Deployment& deployment()
{
    static Deployment value{QStringLiteral(BRIVOLA_DEFAULT_LINK_HOST),
                            QStringLiteral(BRIVOLA_DEFAULT_WEB_MAP_HOST),
                            QStringLiteral(BRIVOLA_DEFAULT_AUTO_UPDATE_URL),
                            QStringLiteral(BRIVOLA_DEFAULT_REPORT_SERVER_URL),
                            QStringLiteral(BRIVOLA_DEFAULT_WEB_SITE_URL)};
    return value;
}

QString autoUpdateUrl() { return deployment().autoUpdateUrl; }
QString reportServerUrl() { return deployment().reportServerUrl; }
QString webSiteUrl() { return deployment().webSiteUrl; }

}  // namespace crv::config
