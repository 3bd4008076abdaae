#pragma once

// The real facade's rig with the main screen registered as screen 4, as the
// program's start-up registers it.

#include "gui/mainscreen/mainscreen.h"
#include "tests/gui/windows/facaderig.h"

namespace mainscreentest {

class MainScreenRig : public windowstest::FacadeRig {
public:
    bool start(QString* reason)
    {
        if (!startServers(reason))
            return false;
        if (!setUp()) {
            *reason = QStringLiteral("no server");
            return false;
        }
        crv::gui::MainWindow::setScreenMaker(
            crv::gui::MainWindow::ScreenMain,
            [](crv::gui::MainWindow* window, crv::base::Context* context) {
                return new crv::gui::MainScreen(window, context);
            });
        return true;
    }
    void stop()
    {
        crv::gui::MainWindow::setScreenMaker(crv::gui::MainWindow::ScreenMain, {});
        tearDown();
        finish();
    }
};

}  // namespace mainscreentest
