#include "gui/windows/uifacadeimpl.h"

#include "app/core/appservices.h"
#include "app/core/singlequeuedcall.h"
#include "app/platform/system.h"
#include "base/account/accountmanager.h"
#include "base/api/apiwrapper.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "gui/widgets/abstractbutton.h"
#include "gui/widgets/dialogholder.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/screensharinghighlightwindow.h"
#include "gui/windows/mainwindow.h"

#include <QGuiApplication>
#include <QWindow>

namespace crv {
namespace {

bool isLocked()
{
    return AppServices::instance()->isLocked();
}

}  // namespace

bool UiFacadeImpl::install()
{
    UiFacadeImpl* facade = instance();
    UiFacade::registerImplementation(facade);
    return facade->createMainWindow();
}

void UiFacadeImpl::uninstall()
{
    if (!exists())
        return;
    if (UiFacade::isRegistered() && UiFacade::instance() == instance())
        UiFacade::registerImplementation(nullptr);
    deleteInstance();
}

UiFacadeImpl::UiFacadeImpl() = default;

UiFacadeImpl::~UiFacadeImpl()
{
    destroyWindows();
}

bool UiFacadeImpl::createMainWindow()
{
    if (mainWindow_)
        return true;
    auto* window = new gui::MainWindow();
    mainWindow_ = window;
    window->winId();
    window->setupWindow();
    AppServices::instance()->connectUpdater(window);
    if (!screensharing_)
        screensharing_ = new gui::ScreensharingHighlightWindow();
    return true;
}

void UiFacadeImpl::destroyWindows()
{
    gui::ScreensharingHighlightWindow* frame = screensharing_;
    screensharing_ = nullptr;
    delete frame;
    gui::MainWindow* window = mainWindow_;
    mainWindow_ = nullptr;
    delete window;
}

gui::MainWindow* UiFacadeImpl::mainWindow() const
{
    return mainWindow_;
}

void UiFacadeImpl::hideMainWindow()
{
    if (mainWindow_)
        mainWindow_->hide();
}

void UiFacadeImpl::minimizeMainWindow()
{
    if (mainWindow_)
        mainWindow_->showMinimized();
}

void UiFacadeImpl::closeMainWindow()
{
    if (mainWindow_)
        mainWindow_->close();
}

void UiFacadeImpl::updateMainWindow()
{
    if (mainWindow_)
        mainWindow_->update();
}

WId UiFacadeImpl::mainWindowId()
{
    return mainWindow_ ? mainWindow_->winId() : WId(0);
}

bool UiFacadeImpl::isMainWindowIconified()
{
    return mainWindow_ && (mainWindow_->windowState() & Qt::WindowMinimized);
}

int UiFacadeImpl::mainWindowLayoutMode()
{
    return mainWindow_ ? mainWindow_->layoutMode() : 0;
}

void UiFacadeImpl::updateTrayMenu()
{
    if (mainWindow_)
        mainWindow_->updateTrayMenu();
}

void UiFacadeImpl::notifyMainWndStateChanged()
{
    emit mainWndStateChanged();
}

void UiFacadeImpl::activateMainWindow()
{
    if (mainWindow_)
        mainWindow_->showFromTray();
}

void UiFacadeImpl::showInfo(const QString& text, const QString& dialogName)
{
    if (mainWindow_)
        mainWindow_->showInfo(text, dialogName);
}

void UiFacadeImpl::showError(const QString& text, const QString& dialogName)
{
    if (mainWindow_)
        mainWindow_->showError(text, dialogName);
}

QWindow* UiFacadeImpl::mainWindowHandle()
{
    return mainWindow_ ? mainWindow_->windowHandle() : nullptr;
}

QScreen* UiFacadeImpl::screen()
{
    return mainWindow_ ? mainWindow_->QWidget::screen() : nullptr;
}

bool UiFacadeImpl::isMainWindowMinimized()
{
    return mainWindow_ && mainWindow_->isMinimized();
}

qint64 UiFacadeImpl::mainWindowNumber()
{
    return mainWindow_ ? qint64(system::windowNumber(mainWindow_)) : 0;
}

void UiFacadeImpl::animateTrayBadge()
{
    if (mainWindow_)
        mainWindow_->animateTrayBadge();
}

void UiFacadeImpl::showScreen(int screenId)
{
    if (!mainWindow_)
        return;
    if (isLocked() && screenId != gui::MainWindow::ScreenLock)
        return;
    mainWindow_->setCurrentScreen(screenId);
}

void UiFacadeImpl::showMainWindow()
{
    if (!mainWindow_)
        return;
    mainWindow_->restorePlacement();
    mainWindow_->showWindow();
}

void UiFacadeImpl::resetWindows()
{
    if (screensharing_)
        screensharing_->setHighlightVisible(false);
    if (mainWindow_)
        mainWindow_->resetScreens();
}

void UiFacadeImpl::requestConfirmation(const ConfirmationRequest& request)
{
    auto* box = new gui::MessageBox(request.text, request.buttons, request.colorIndex);
    if (request.cancelDisabled)
        box->setFlag(gui::Dialog::NoCancel, true);
    if (request.onConfirm)
        connect(box, &gui::MessageBox::confirmed, box, request.onConfirm);
    QPointer<gui::MessageBox> shown(box);
    showDialog(box, true, request.replaceAll);
    // Only the second button's answer runs onCancel, not a click outside.
    if (!shown || !request.onCancel)
        return;
    if (auto* holder = qobject_cast<gui::DialogHolder*>(box->parentWidget()))
        connect(holder->cancelButton(), &gui::AbstractButton::clicked, box, request.onCancel);
}

void UiFacadeImpl::requestUnreadCounterRefresh()
{
    if (mainWindow_)
        mainWindow_->unreadCounterRefresh()->schedule();
}

void UiFacadeImpl::confirm(const QString& text, std::function<void()> onYes)
{
    auto* box = new gui::MessageBox(text, gui::MessageBox::YesNo, 0);
    connect(box, &gui::MessageBox::confirmed, box, std::move(onYes));
    showDialog(box, true, false);
}

void UiFacadeImpl::confirmSendAppLog()
{
    confirm(
        tr("Do you really want to send application log to %1 team?").arg(QStringLiteral("Brivola")),
        [] { AppServices::instance()->sendAppLog(false); });
}

void UiFacadeImpl::confirmLogout()
{
    confirm(tr("Do you really want to logout?"), [] {
        if (base::RVAppManager* manager = base::RVAppManager::instance())
            manager->logout();
    });
}

void UiFacadeImpl::confirmLeaveOrganization(bool creator, const QString& password)
{
    const QString text =
        creator ? tr("You're creator of some chats in this community. Do you want to leave the "
                     "community anyway?")
                : tr("Warning! Leaving community will delete your chats and profile in this "
                     "community. This action can't be undone. Are you sure you want to continue?");
    confirm(text, [creator, password] {
        if (base::Context* context = base::Context::current())
            context->apiWrapper()->leaveOrganization(creator, password);
    });
}

void UiFacadeImpl::confirmDisablePasscode()
{
    confirm(tr("Do you really want to turn off passcode?"),
            [] { AppServices::instance()->removePasscode(); });
}

void UiFacadeImpl::confirmDeleteAccount(bool force, const QString& password)
{
    const QString text =
        force ? tr("You're creator of some chats. Do you want to delete account anyway?")
              : tr("Warning! All account information (including messages, photos, groups and "
                   "channels) will be permanently deleted from our system and cannot be undone or "
                   "recovered. Please make sure you want to do this before confirming this action. "
                   "Are you sure you want to continue?");
    confirm(text, [force, password] {
        if (base::AccountManager* accounts = base::AccountManager::instance())
            accounts->deleteAccount(force, password);
    });
}

void UiFacadeImpl::showDialog(QWidget* dialog, bool closeOnClickOutside, bool replaceAll)
{
    if (!dialog)
        return;
    auto* box = qobject_cast<gui::Dialog*>(dialog);
    if (!mainWindow_ || !box) {
        // Not shown: nothing else would delete it.
        dialog->deleteLater();
        return;
    }
    mainWindow_->showDialog(box, closeOnClickOutside, replaceAll);
}

}  // namespace crv
