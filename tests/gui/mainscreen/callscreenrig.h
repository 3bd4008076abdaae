#pragma once

// The real call screen and its chat panel on the call views' rig's main
// window, with the loopback server's history store serving the chats.

#include "tests/gui/callscreens/callviewrig.h"
#include "tests/server/historystore.h"

#include "gui/chatview/callchatpanel.h"
#include "gui/mainscreen/callscreen.h"

#include <QTest>

#include <memory>

namespace callscreentest {

// Installs the call screen and its chat panel, then starts the rig.
inline bool startCallScreen(callviewtest::CallViewRig& rig,
                            std::unique_ptr<testserver::HistoryStore>& store, QString* reason)
{
    using crv::gui::MainWindow;
    MainWindow::setScreenMaker(MainWindow::ScreenCall,
                               [](MainWindow* window, crv::base::Context* context) {
                                   return new crv::gui::CallScreen(window, context);
                               });
    crv::gui::CallSidePanel::setChatPanelMaker([](QWidget* parent, crv::gui::CallScreen* screen) {
        return new crv::gui::CallChatPanel(parent, screen);
    });
    if (!rig.start(reason))
        return false;
    rig.manager();
    store = std::make_unique<testserver::HistoryStore>(*rig.service.sessions);
    return true;
}

inline void stopCallScreen(callviewtest::CallViewRig& rig,
                           std::unique_ptr<testserver::HistoryStore>& store)
{
    using crv::gui::MainWindow;
    store.reset();
    rig.stop();
    crv::gui::CallSidePanel::setChatPanelMaker({});
    MainWindow::setScreenMaker(MainWindow::ScreenCall, {});
    crv::calls::cleanupCallLibrary();
}

inline crv::gui::CallScreen* callScreenOf(const callviewtest::CallViewRig& rig)
{
    return qobject_cast<crv::gui::CallScreen*>(
        rig.window()->existingScreen(crv::gui::MainWindow::ScreenCall));
}

}  // namespace callscreentest
