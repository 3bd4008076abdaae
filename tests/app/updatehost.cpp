// The program as the update tests run it: the feed address and the CA that
// signs the feed's certificate come from the environment, and a ready update
// is installed at once, as if the user had agreed.

#include <QNetworkProxy>
#include <QSslConfiguration>

#include "app/appupdater.h"
#include "app/entry.h"
#include "app/platform/system.h"
#include "app/rvapp.h"
#include "base/appmanager/rvappmanager.h"
#include "config/deployment.h"

int main(int argc, char** argv)
{
    return crv::runGuarded([argc, argv](int& exitCode) mutable {
        crv::system::setApplicationDelegate();
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");

        crv::RVApp app(argc, argv);
        // Before the start-up: the main window's start-up makes the updater,
        // which reads the feed address when it is made.
        crv::config::deployment().autoUpdateUrl = qEnvironmentVariable("UPDATE_HOST_FEED");
        if (app.init()) {
            QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
            ssl.addCaCertificates(qEnvironmentVariable("UPDATE_HOST_CA"));
            QSslConfiguration::setDefaultConfiguration(ssl);
            QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);

            auto* updater = crv::autoupdate::AppUpdater::instance();
            QObject::connect(updater, &crv::autoupdate::AppUpdater::readyToUpdate, updater,
                             &crv::autoupdate::AppUpdater::installUpdate, Qt::QueuedConnection);
            if (app.appManager()->init()) {
                exitCode = app.exec();
                crv::base::RVAppManager::cleanup();
            }
        }
        app.shutdown();
    });
}
