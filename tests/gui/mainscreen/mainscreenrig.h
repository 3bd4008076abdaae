#pragma once

// The real facade's rig with the main screen registered as screen 4, as the
// program's start-up registers it.

#include "base/updates/userupdateshandler.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/mainscreen/mainscreenpage.h"
#include "gui/mainscreen/meetingwaitingroomscreen.h"
#include "gui/windows/mainwindow.h"
#include "tests/gui/windows/facaderig.h"

namespace mainscreentest {

// A page of the given id with the search header, beside the view column.
class SearchPage : public crv::gui::MainScreenPageWithSearch {
public:
    SearchPage(crv::gui::MainScreen* screen, int id) : MainScreenPageWithSearch(screen), id_(id) {}
    int pageId() override { return id_; }

private:
    const int id_;
};

// A page of the given id over the whole area, without views.
class WholePage : public crv::gui::MainScreenPage {
public:
    WholePage(crv::gui::MainScreen* screen, int id) : MainScreenPage(screen), id_(id) {}
    int pageId() override { return id_; }
    bool showsViews() override { return false; }

private:
    const int id_;
};

// Registers the meeting waiting room as screen 6, as the program does; off
// clears it.
inline void setWaitingRoomScreen(bool on)
{
    using crv::gui::MainWindow;
    MainWindow::ScreenMaker maker;
    if (on) {
        maker = [](MainWindow* window, crv::base::Context* context) {
            return new crv::gui::MeetingWaitingRoomScreen(window, context);
        };
    }
    MainWindow::setScreenMaker(MainWindow::ScreenWaitingRoom, maker);
}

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
    // Signs a visitor in by a link token into communities 11 and 12 and
    // waits for the first one's temporary context.
    bool signInTemporary()
    {
        const QString token = QStringLiteral("link-token");
        signIn->setTempAccount(token, 9000000001LL, {11, 12});
        accounts->authorizeTempAccount(token, [](const crv::Error&) {});
        return QTest::qWaitFor(
            [this] {
                return accounts->account() && accounts->account()->asTemp() &&
                       appManager->findContext(11);
            },
            windowstest::kWait);
    }
    // Until every context's update stream has its first state: that answer
    // sets the unread counts, and may land after a test has set its own.
    bool waitForUpdateStates()
    {
        return QTest::qWaitFor(
            [this] {
                for (const auto& entry : appManager->contexts()) {
                    crv::base::UserUpdatesHandler* updates = entry.second->userUpdatesHandler();
                    if (!updates || !updates->hasState())
                        return false;
                }
                return true;
            },
            windowstest::kWait);
    }
    void stop()
    {
        crv::gui::MainWindow::setScreenMaker(crv::gui::MainWindow::ScreenMain, {});
        tearDown();
        finish();
    }
};

}  // namespace mainscreentest
