#include "app/entry.h"

#include <QtGlobal>

#include <cstdio>
#include <cstring>
#include <exception>

#include "app/core/applog.h"
#include "app/core/heaptuning.h"
#include "app/platform/signalbridge.h"
#include "app/platform/system.h"
#include "app/rvapp.h"
#include "base/appmanager/rvappmanager.h"

namespace crv {
namespace {

void appendException(const char* text, bool withFormat)
{
    FILE* file = std::fopen("exceptions.log", "a");
    if (!file)
        return;
    if (withFormat)
        std::fprintf(file, "Global exception occured: %s\n", text);
    else
        std::fwrite(text, 1, std::strlen(text), file);
    std::fclose(file);
}

}  // namespace

int runGuarded(const std::function<void(int& exitCode)>& body)
{
    int exitCode = -1;
    try {
        body(exitCode);
    } catch (const std::exception& e) {
        appendException(e.what(), true);
    } catch (...) {
        appendException("Unknown global exception occured", false);
    }
    return exitCode;
}

int runProgram(int argc, char** argv)
{
    // First thing: from here on a stop signal waits for the bridge.
    platform::catchStopSignals();
    // Before any thread starts and any tree is decoded.
    tuneHeapForLargeTrees();
    return runGuarded([argc, argv](int& exitCode) mutable {
        system::setApplicationDelegate();
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        qputenv("QMLSCENE_DEVICE", "softwarecontext");

        RVApp app(argc, argv);
        platform::SignalBridge stopSignals;
        QObject::connect(&stopSignals, &platform::SignalBridge::stopRequested, &app,
                         &RVApp::stopOnRequest);
        stopSignals.watchSession(&app);
        if (app.init()) {
            // 5. The application manager's start-up.
            if (!app.appManager()->init()) {
                AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal,
                                         "application manager init failed");
            } else {
                // Signals held since start read once the event loop runs.
                stopSignals.start();
                exitCode = app.exec();
                base::RVAppManager::cleanup();
            }
        }
        app.shutdown();
    });
}

}  // namespace crv
