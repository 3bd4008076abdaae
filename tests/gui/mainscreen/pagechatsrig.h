#pragma once

// The chats pages registered as the program's start-up registers them, and
// the main screen shown on a community of the signed-in account.

#include "gui/mainscreen/pagechats.h"
#include "tests/gui/mainscreen/mainscreenrig.h"

namespace pagechatstest {

// Pages 0 and 1, or none.
inline void setChatPages(bool on)
{
    for (const int id : {0, 1}) {
        if (on)
            crv::gui::MainScreen::setPageMaker(id, [id](crv::gui::MainScreen* screen) {
                return new crv::gui::PageChats(screen, id == 1);
            });
        else
            crv::gui::MainScreen::setPageMaker(id, {});
    }
}

// The rig started with the chats pages registered.
inline bool start(mainscreentest::MainScreenRig& rig, QString* reason)
{
    if (!rig.start(reason))
        return false;
    setChatPages(true);
    return true;
}

// Activates the community, shows screen 4 on page 0 and waits until it has
// settled; the chats page, or null.
inline crv::gui::PageChats* showChats(mainscreentest::MainScreenRig& rig, qint32 organizationId)
{
    rig.appManager->activateContext(organizationId, ::PeerId(), false);
    rig.facade()->showScreen(4);
    auto* screen = qobject_cast<crv::gui::MainScreen*>(rig.window()->existingScreen(4));
    if (!screen ||
        !QTest::qWaitFor([screen] { return screen->isAnimationStopped(); }, windowstest::kWait))
        return nullptr;
    screen->setCurrentPage(0);
    return qobject_cast<crv::gui::PageChats*>(screen->existingPage(0));
}

}  // namespace pagechatstest
