#pragma once

#include <QString>

namespace crv::config {

// Values of the service this build talks to. They start from the build
// options and may be replaced at run time (tests set loopback values).
struct Deployment {
    QString linkHost;         // host of the short web links
    QString webMapHost;       // host of the web-map service for shared locations
    QString autoUpdateUrl;    // https base of the self-update feed, no trailing "/"
    QString reportServerUrl;  // base of the log and crash-dump collector, no trailing "/"
    QString webSiteUrl;       // the service's public web site
};

Deployment& deployment();

// Shortcuts to the table's entries.
QString autoUpdateUrl();
QString reportServerUrl();
QString webSiteUrl();

}  // namespace crv::config
