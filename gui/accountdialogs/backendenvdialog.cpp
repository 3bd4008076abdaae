/*
 * Builds one button per server environment and, on a click, switches the program to it. The click
 * slots differ only in the index they pass to switchTo, which does the work and closes the dialog.
 * That index ties everything together: captions, handlers, buttons_ and the stored environment
 * number must keep the same order.
 */
#include "gui/accountdialogs/backendenvdialog.h"

#include "app/core/appservices.h"
#include "base/appmanager/rvappmanager.h"
#include "config/dcendpoints.h"
#include "config/globalconfig.h"
#include "config/runtimeconfig.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/flatbutton.h"

namespace crv::gui {

BackendEnvDialog::BackendEnvDialog()
    : Dialog(tr("Backend"), QString(), QString(), gui::style.dialog)
{
    const QString texts[4] = {tr("Prod"), tr("Demo"), tr("Test"), tr("Dev")};
    void (BackendEnvDialog::*handlers[4])() = {
        &BackendEnvDialog::onButtonProdClicked, &BackendEnvDialog::onButtonDemoClicked,
        &BackendEnvDialog::onButtonTestClicked, &BackendEnvDialog::onButtonDevClicked};
    const qint32 current = config::backendEnvironment();
    for (int i = 0; i < 4; ++i) {
        auto* button = new FlatButton(
            this, texts[i],
            i == current ? Color(0x2E, 0x7D, 0x6A, 255) : Color(0xF2, 0xF2, 0xF2, 255),
            scaled(20, gui::style.scale), gui::style.px9, gui::style.fontSemibold13, true);
        // The current environment's button gets the green colour and is set inactive; a stored
        // value outside 0 to 3 matches none and leaves all four active.
        button->setActive(i != current);
        connect(button, &AbstractButton::clicked, this, handlers[i]);
        buttons_[size_t(i)] = button;
    }
}

BackendEnvDialog::~BackendEnvDialog() = default;

int BackendEnvDialog::contentHeight()
{
    int height = 3 * gui::style.px8;
    for (FlatButton* button : buttons_)
        height += button->height();
    return height;
}

void BackendEnvDialog::layoutContent()
{
    int y = 0;
    for (FlatButton* button : buttons_) {
        button->setGeometry(0, y, width(), button->height());
        // The next top counts from the button's last pixel row, so with buttons 30 high and px8 at
        // 8 the tops are 0, 37, 74 and 111, and the last one ends at 141 of the 144 that
        // contentHeight reports.
        y = button->y() + button->height() - 1 + gui::style.px8;
    }
}

void BackendEnvDialog::onButtonProdClicked()
{
    switchTo(0);
}

void BackendEnvDialog::onButtonDemoClicked()
{
    switchTo(1);
}

void BackendEnvDialog::onButtonTestClicked()
{
    switchTo(2);
}

void BackendEnvDialog::onButtonDevClicked()
{
    switchTo(3);
}

void BackendEnvDialog::switchTo(qint32 environment)
{
    config::setBackendEnvironment(environment);
    // The default values replace the old environment's before the settings are saved, and the
    // logout comes after both.
    config::setRuntimeConfig(config::RuntimeConfig());
    config::setSavedEndpoint(config::DcEndpoint());
    config::setDcEndpoints(config::DcEndpoints());
    AppServices::instance()->saveSettings(AppServices::Settings);
    if (base::RVAppManager* manager = base::RVAppManager::instance())
        manager->logout();
    close();
}

}  // namespace crv::gui
