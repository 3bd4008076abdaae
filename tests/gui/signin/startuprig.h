#pragma once

// The real facade's rig with the sign-in screen registered as screen 1, as
// the program's start-up registers it, and a plain page for the rows the
// tests fill.

#include "gui/signin/startuppage.h"
#include "gui/signin/startupscreen.h"
#include "gui/widgets/label.h"
#include "tests/gui/windows/facaderig.h"

namespace startuptest {

// A page with one content widget of a fixed height; counts what the screen
// and the keyboard ask of it.
class PlainPage : public crv::gui::StartupPage {
public:
    PlainPage(crv::gui::StartupScreen* screen, int id, StyleFlags flags = {},
              int contentWidth = 16777215, int contentHeight = 100)
        : StartupPage(screen, flags, contentWidth), id_(id), contentHeight_(contentHeight)
    {
        content_ = new QWidget(this);
    }
    int id() const { return id_; }
    int contentHeight() override { return contentHeight_; }
    void layoutContent() override { content_->setGeometry(contentRect()); }
    void initialize() override
    {
        ++initializes;
        StartupPage::initialize();
    }
    bool isDisposable() override { return disposable; }
    void back() override { ++backs; }
    bool done() override
    {
        ++dones;
        return doneResult;
    }
    void finish() override { ++finishes; }

    QWidget* content() const { return content_; }

    bool disposable = false;
    bool doneResult = true;
    int initializes = 0;
    int backs = 0;
    int dones = 0;
    int finishes = 0;

private:
    const int id_;
    const int contentHeight_;
    QWidget* content_;
};

class StartupRig : public windowstest::FacadeRig {
public:
    bool start(QString* reason)
    {
        if (!startServers(reason))
            return false;
        crv::gui::MainWindow::setScreenMaker(crv::gui::MainWindow::ScreenStartup,
                                             [](crv::gui::MainWindow* window, crv::base::Context*) {
                                                 return new crv::gui::StartupScreen(window);
                                             });
        return true;
    }
    // Rows 1 to 8 made as plain pages; row 3 disposable, as the reCAPTCHA
    // page is.
    static void setPlainRows()
    {
        for (int id = 1; id < crv::gui::StartupScreen::kPageCount; ++id) {
            crv::gui::StartupScreen::setPageMaker(id, [id](crv::gui::StartupScreen* screen) {
                auto* page = new PlainPage(screen, id);
                page->disposable = id == crv::gui::StartupScreen::Recaptcha;
                return page;
            });
        }
    }
    static void clearRows()
    {
        for (int id = 0; id < crv::gui::StartupScreen::kPageCount; ++id)
            crv::gui::StartupScreen::setPageMaker(id, {});
    }
    void stop()
    {
        clearRows();
        crv::gui::MainWindow::setScreenMaker(crv::gui::MainWindow::ScreenStartup, {});
        finish();
    }

    crv::gui::StartupScreen* startupScreen() const
    {
        return qobject_cast<crv::gui::StartupScreen*>(
            window()->existingScreen(crv::gui::MainWindow::ScreenStartup));
    }
    PlainPage* plainPage(int id) const
    {
        crv::gui::StartupScreen* screen = startupScreen();
        return screen ? dynamic_cast<PlainPage*>(screen->existingPage(id)) : nullptr;
    }
};

}  // namespace startuptest
