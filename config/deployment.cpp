#include "config/deployment.h"

#include "deployment_defaults.h"

namespace crv::config {

Deployment& deployment()
{
    static Deployment value{QStringLiteral(BRIVOLA_DEFAULT_LINK_HOST),
                            QStringLiteral(BRIVOLA_DEFAULT_WEB_MAP_HOST)};
    return value;
}

}  // namespace crv::config
