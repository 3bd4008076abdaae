#pragma once

// The set-up of the view benchmarks: the test command's X server with a
// window manager, a private data folder and the program's application
// object, unlocked, around `run`.

#include "app/rvapp.h"
#include "tests/support/windowmanager.h"

#include <QTemporaryDir>

#include <cstdio>

namespace chatviewbench {

inline int runInApp(char* program, int (*run)())
{
    testsupport::WindowManagerScope display(QStringLiteral("1920x1080x24"), false,
                                            QStringLiteral("640x480x24"));
    if (!display.isReady()) {
        std::fprintf(stderr, "X server fixture: %s\n", qPrintable(display.error()));
        return 1;
    }
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    int appArgc = 1;
    char* appArgv[] = {program, nullptr};
    crv::RVApp app(appArgc, appArgv);
    app.initStorageRoot();
    app.unlock(QString());
    return run();
}

}  // namespace chatviewbench
