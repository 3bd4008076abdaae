#pragma once

#include <QString>

namespace crv::config {

// Values of the service this build talks to. They start from the build
// options and may be replaced at run time (tests set loopback values).
struct Deployment {
    QString linkHost;    // host of the short web links
    QString webMapHost;  // host of the web-map service for shared locations
};

Deployment& deployment();

}  // namespace crv::config
