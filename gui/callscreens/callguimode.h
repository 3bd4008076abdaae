#pragma once

namespace crv::gui {

// How the current call is shown.
enum CallGuiMode : int {
    NoCallGui = 0,
    InMainWindow = 1,
    InDialog = 2,
    Floating = 3,
    ScreenSharing = 4,
    FullScreen = 5,
};

}  // namespace crv::gui
