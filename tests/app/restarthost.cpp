// The program as the restart test runs it: once started up, it stores the
// 150 % scale and stops the manager for a restart, as the settings page's
// scale prompt does on "Yes". The copy it starts again, with "restart", runs
// as the program does.

#include <QTimer>

#include "app/entry.h"
#include "app/platform/system.h"
#include "app/rvapp.h"
#include "base/appmanager/rvappmanager.h"
#include "config/appsettings.h"

int main(int argc, char** argv)
{
    return crv::runGuarded([argc, argv](int& exitCode) mutable {
        crv::system::setApplicationDelegate();
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");

        crv::RVApp app(argc, argv);
        if (app.init()) {
            if (app.appManager()->init()) {
                if (!app.arguments().contains(QStringLiteral("restart"))) {
                    QTimer::singleShot(0, &app, [&app] {
                        crv::config::appSettings().setGuiScale(3);
                        app.appManager()->stop(crv::ExitReasonRestart);
                    });
                }
                exitCode = app.exec();
                crv::base::RVAppManager::cleanup();
            }
        }
        app.shutdown();
    });
}
