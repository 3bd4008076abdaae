/*
 * Answers the platform layer by forwarding to application singletons, and holds no state of its
 * own. Queries go straight to the clock, RVApp, the system helpers or the application manager.
 * Fatal session errors end either in an authorization reset or in a box whose confirmation runs
 * the next step.
 */
#include "app/platformenvironment.h"

#include <QApplication>

#include <functional>
#include <utility>

#include "app/core/clock.h"
#include "app/core/uifacade.h"
#include "app/platform/system.h"
#include "app/rvapp.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"

namespace crv {
namespace {

// Does nothing without a manager: RVApp installs this environment before it creates the manager
// and deletes the manager first in cleanup.
void resetAuthorization()
{
    if (base::RVAppManager* manager = base::RVAppManager::instance())
        manager->resetAuthorization(true);
}

// An OK-only box that only its button closes, replacing every dialog so far.
void showErrorBox(const char* text, std::function<void()> onConfirm)
{
    ConfirmationRequest request;
    // The text is looked up at run time, so callers must mark their literals with
    // QT_TRANSLATE_NOOP in this same context.
    request.text = QApplication::translate("QApplication", text);
    request.buttons = 2;
    request.colorIndex = 0;
    request.cancelDisabled = true;
    request.replaceAll = true;
    request.onConfirm = std::move(onConfirm);
    UiFacade::instance()->requestConfirmation(request);
}

}  // namespace

PlatformEnvironment::~PlatformEnvironment() = default;

Clock* PlatformEnvironment::clock()
{
    return appClock();
}

// Created on first use and deleted by RVApp::cleanup(), so callers must not delete it.
QNetworkAccessManager* PlatformEnvironment::networkAccessManager()
{
    return RVApp::networkAccessManager();
}

// Null while there is no application manager.
base::IOrganizationContext* PlatformEnvironment::activeContext()
{
    base::RVAppManager* manager = base::RVAppManager::instance();
    base::Context* context = manager ? manager->activeContext() : nullptr;
    return context;
}

QString PlatformEnvironment::deviceModel()
{
    return system::deviceModel();
}

QString PlatformEnvironment::deviceName()
{
    return system::deviceName();
}

QString PlatformEnvironment::applicationVersion()
{
    return QCoreApplication::applicationVersion();
}

void PlatformEnvironment::onAuthError()
{
    resetAuthorization();
}

void PlatformEnvironment::onUnsupportedLayerError()
{
    showErrorBox(
        QT_TRANSLATE_NOOP("QApplication",
                          "Unsupported api version, please update application to latest build."),
        [] { UiFacade::instance()->showAboutDialog(false); });
}

// Unlike onAuthError(), resets the authorization only once the user confirms the box.
void PlatformEnvironment::onStreamError()
{
    showErrorBox(QT_TRANSLATE_NOOP("QApplication", "Network stream error"),
                 [] { resetAuthorization(); });
}

void PlatformEnvironment::notifyLanguageChanged()
{
    if (RVApp* app = rvApp())
        emit app->languageChanged();
}

}  // namespace crv
