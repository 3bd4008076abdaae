/*
 * Carries out what the rest of the program asks of the user interface: it owns the top-level
 * windows, opens dialogs on the main window's overlay and switches its screens. Most dialogs go
 * through showDialog(), which either hands the dialog to the main window or deletes it. The lock
 * runs through all of it: while the program is locked, requests are dropped, prepared behind the
 * lock screen, or kept in a list that is run once another screen is shown after the unlock. Call
 * display is a small state machine around setCallGuiMode(), fed by call states and by a single
 * pending conference invitation. install() must run before use and uninstall() takes the windows
 * down.
 */
#include "gui/windows/uifacadeimpl.h"

#include "app/core/applog.h"
#include "app/core/appservices.h"
#include "app/core/singlequeuedcall.h"
#include "app/platform/system.h"
#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/api/apiwrapper.h"
#include "base/appmanager/meetinginvitationinfo.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/history/historiesmanager.h"
#include "base/model/anonymouschat.h"
#include "base/model/anonymoususer.h"
#include "base/model/conferencecall.h"
#include "base/model/organization.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/scheduledevent.h"
#include "base/model/scheduledmeeting.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "config/defaults.h"
#include "gui/accountdialogs/aboutdialog.h"
#include "gui/accountdialogs/activesessionsdialog.h"
#include "gui/accountdialogs/anonymouschatdialogs.h"
#include "gui/accountdialogs/connectionstatedialog.h"
#include "gui/accountdialogs/contactdialogs.h"
#include "gui/accountdialogs/conversationmembersdialog.h"
#include "gui/accountdialogs/createchanneldialog.h"
#include "gui/accountdialogs/createchatdialog.h"
#include "gui/accountdialogs/listedchannelsdialog.h"
#include "gui/accountdialogs/notificationsdialog.h"
#include "gui/accountdialogs/organizationsdialog.h"
#include "gui/accountdialogs/passcodedialog.h"
#include "gui/accountdialogs/photosourcedialogs.h"
#include "gui/accountdialogs/photouploaddialog.h"
#include "gui/accountdialogs/privacydialogs.h"
#include "gui/accountdialogs/profiledialogs.h"
#include "gui/accountdialogs/registerinorganizationdialog.h"
#include "gui/accountdialogs/twostepdialogs.h"
#include "gui/callmeetingdialogs/calldialog.h"
#include "gui/callmeetingdialogs/callratingdialog.h"
#include "gui/callmeetingdialogs/callssettingsdialog.h"
#include "gui/callmeetingdialogs/createscheduledmeetingdialog.h"
#include "gui/callmeetingdialogs/invitationdialog.h"
#include "gui/callmeetingdialogs/joinanonymouscalldialog.h"
#include "gui/callmeetingdialogs/joinmeetingcalldialog.h"
#include "gui/callmeetingdialogs/joinquickcalldialog.h"
#include "gui/callmeetingdialogs/meetinginfodialog.h"
#include "gui/callmeetingdialogs/meetingsharedialog.h"
#include "gui/callmeetingdialogs/phonedevicesdialog.h"
#include "gui/callmeetingdialogs/quickcallinfodialog.h"
#include "gui/callmeetingdialogs/startquickmeetingdialog.h"
#include "gui/callscreens/callguimode.h"
#include "gui/callscreens/callwidget.h"
#include "gui/callscreens/callwindow.h"
#include "gui/chatview/drawtoolswidget.h"
#include "gui/chatview/screenshoteditwindow.h"
#include "gui/chatview/whiteboardwindow.h"
#include "gui/profiles/businessprofiledialog.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/abstractbutton.h"
#include "gui/widgets/dialog.h"
#include "gui/widgets/dialogholder.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/screensharinghighlightwindow.h"
#include "gui/windows/abstractscreen.h"
#include "gui/windows/callscreencontrol.h"
#include "gui/windows/mainscreencontrol.h"
#include "gui/windows/mainwindow.h"
#include "gui/windows/mediapreviewwindow.h"
#include "gui/windows/notificationpopup.h"
#include "gui/windows/overlaylayer.h"
#include "gui/windows/waitingroomcontrol.h"
#include "mmedia/audioplaydevice.h"
#include "mmedia/player.h"
#include "net/servicelocator.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace crv {
namespace {

bool isLocked()
{
    return AppServices::instance()->isLocked();
}

// Swallows what the user does with the keyboard, the mouse and touch in
// every window of the program while it is installed.
class InputHold : public QObject {
public:
    // Installed on the application, the filter sees an event before its target does, and returning
    // true ends the delivery. Painting, timers and close requests are not in the list and pass, so
    // the windows stay drawn and the draft timers go on firing during the wait.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::InputMethod:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TabletPress:
            case QEvent::TabletRelease:
            case QEvent::NativeGesture:
            case QEvent::Gesture:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
                return true;
            default:
                return QObject::eventFilter(watched, event);
        }
    }
};

// Whether the overlay shows, or holds suspended, an unfinished dialog of
// type T that `matches`.
template <typename T, typename Match>
bool overlayHolds(const gui::MainWindow* window, Match matches)
{
    const gui::OverlayLayer* overlay = window ? window->overlay() : nullptr;
    if (!overlay)
        return false;
    // A finished holder counts as gone even if the overlay still has it, so a dialog that was just
    // answered does not keep an equal one from being opened.
    auto same = [&matches](const gui::DialogHolder* holder) {
        if (!holder || holder->isFinished())
            return false;
        const T* dialog = qobject_cast<const T*>(holder->dialog());
        return dialog && matches(*dialog);
    };
    if (same(overlay->currentHolder()))
        return true;
    for (const gui::DialogHolder* holder : overlay->suspendedHolders()) {
        if (same(holder))
            return true;
    }
    return false;
}

// Whether the overlay still asks to join by the same token for the same
// conversation in a dialog of type T: a link given again adds no question.
template <typename T>
bool asksToJoin(const gui::MainWindow* window, const base::MeetingInvitationInfo& invitation)
{
    return overlayHolds<T>(window, [&invitation](const T& dialog) {
        return dialog.invitation().token() == invitation.token() &&
               dialog.invitation().peerId() == invitation.peerId();
    });
}

// Whether the overlay still shows the invitation to the organisation.
bool showsInvitation(const gui::MainWindow* window, int organizationId)
{
    return overlayHolds<gui::InvitationDialog>(window, [organizationId](const auto& dialog) {
        return dialog.organizationId() == organizationId;
    });
}

// Business profiles shown as a view of the main screen.
constexpr quint32 kBusinessViewFeature = 4;

void logWarning(const char* text)
{
    AppLog::instance()->msgv(nullptr, AppLog::Warn, true, LogNormal, text);
}

base::Account* account()
{
    base::AccountManager* accounts = base::AccountManager::instance();
    return accounts ? accounts->account() : nullptr;
}

// False too when the object has no context or no context is current, so the callers then ask for
// an activation or give up instead of using the object.
bool isCurrentContext(const base::RVModelObject& object)
{
    base::Context* context = object.context();
    return context && context == base::Context::current();
}

// Activates the organisation of the object's context: with the peer, and
// the conversation opened after the activation when `openHistory` is set.
void activateContextOf(const base::RVModelObject& object, const PeerId& peer, bool openHistory)
{
    if (base::RVAppManager* manager = base::RVAppManager::instance())
        manager->activateContext(object.organizationId(), peer, openHistory);
}

}  // namespace

// The facade is registered before the window is made, so code that runs during the window's set-up
// can already reach it through UiFacade. The result is that of createMainWindow().
bool UiFacadeImpl::install()
{
    UiFacadeImpl* facade = instance();
    UiFacade::registerImplementation(facade);
    return facade->createMainWindow();
}

// Does nothing if the facade was never made, since instance() would make one here just to delete
// it. The registration is taken back only if it still points to this object; another
// implementation registered meanwhile stays.
void UiFacadeImpl::uninstall()
{
    if (!exists())
        return;
    if (UiFacade::isRegistered() && UiFacade::instance() == instance())
        UiFacade::registerImplementation(nullptr);
    deleteInstance();
}

// Returns the one shared object by reference: a changed value counts from the next time a timer is
// started with it.
UiFacadeImpl::Timings& UiFacadeImpl::timings()
{
    static Timings value;
    return value;
}

// Ties the pending invitation to the life of its conference: when the conference is destroyed, the
// invitation is hidden, which clears the pointer and stops the ring. The watch holds a plain
// pointer to the facade, which owns it.
class UiFacadeImpl::InvitationWatch : public base::ConferenceCallSubscriber {
public:
    explicit InvitationWatch(UiFacadeImpl* facade) : facade_(facade) {}

    void onConferenceCallDestroyed() override { facade_->hideConferenceCallInvitation(); }

private:
    UiFacadeImpl* facade_;
};

UiFacadeImpl::UiFacadeImpl() : invitationWatch_(std::make_unique<InvitationWatch>(this))
{
    draftBound_.setSingleShot(true);
    draftBound_.setTimerType(Qt::PreciseTimer);
    // The two timers end the same wait in different ways: the repeating poll asks whether saves
    // are still running, while the single-shot bound finishes without asking.
    connect(&draftPoll_, &QTimer::timeout, this, [this] { checkDraftSaves(false); });
    connect(&draftBound_, &QTimer::timeout, this, [this] { checkDraftSaves(true); });
}

UiFacadeImpl::~UiFacadeImpl()
{
    destroyWindows();
}

// Can be called again: with a window in place it changes nothing and returns true. The pointer is
// stored before the set-up runs, so calls that come back to the facade from there find the window.
bool UiFacadeImpl::createMainWindow()
{
    if (mainWindow_)
        return true;
    auto* window = new gui::MainWindow();
    mainWindow_ = window;
    // Asking for the id makes Qt create the native window now, before the set-up, and not at the
    // first show.
    window->winId();
    window->setupWindow();
    AppServices::instance()->connectUpdater(window);
    if (!screensharing_)
        screensharing_ = new gui::ScreensharingHighlightWindow();
    return true;
}

// Each pointer is cleared before its window is deleted, so a call that reaches the facade from a
// destructor finds null and not a half-destroyed window. The main window goes last, after the
// windows that are shown beside it.
void UiFacadeImpl::destroyWindows()
{
    gui::ScreensharingHighlightWindow* frame = screensharing_;
    screensharing_ = nullptr;
    delete frame;
    gui::MediaPreviewWindow* preview = mediaPreview_;
    mediaPreview_ = nullptr;
    delete preview;
    gui::CallWindow* call = callWindow_;
    callWindow_ = nullptr;
    delete call;
    gui::WhiteboardWindow* whiteboard = whiteboard_;
    whiteboard_ = nullptr;
    delete whiteboard;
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
    // The qualified name is needed because the main window has a screen() of its own, which takes
    // a screen id and hides the one of QWidget.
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

QObject* UiFacadeImpl::createNotificationPopup(DesktopNotifier* notifier)
{
    return new gui::NotificationPopup(notifier);
}

void UiFacadeImpl::setNotification(QObject* popup, const DesktopNotification& record)
{
    if (auto* notification = qobject_cast<gui::NotificationPopup*>(popup))
        notification->setNotification(record);
}

// While locked, the lock screen is the one screen this accepts; other requests are dropped, not
// kept. Outside the lock, a switch to another screen is also the moment at which the requests held
// during the lock are run.
void UiFacadeImpl::showScreen(int screenId)
{
    if (!mainWindow_)
        return;
    if (isLocked() && screenId != gui::MainWindow::ScreenLock)
        return;
    // The preview is a window of its own over the chat's media: the lock
    // screen would not cover it.
    if (screenId == gui::MainWindow::ScreenLock && mediaPreview_ && mediaPreview_->isVisible())
        mediaPreview_->closePreview();
    mainWindow_->setCurrentScreen(screenId);
    // The lock sets its flag after this switch to the lock screen.
    if (screenId != gui::MainWindow::ScreenLock && !isLocked())
        openHeldDialogs();
}

// True means the request was taken and the caller must return at once; false means nothing was
// kept and the caller goes on. Callers pass a closure that runs their own method again, so its
// checks are made anew after the unlock.
bool UiFacadeImpl::holdWhileLocked(std::function<void()> open)
{
    if (!isLocked())
        return false;
    heldWhileLocked_.push_back(std::move(open));
    return true;
}

void UiFacadeImpl::openHeldDialogs()
{
    // The list is emptied before the first call. A request that finds the program locked again is
    // held again, and it then goes to the fresh list instead of growing the one being walked.
    std::vector<std::function<void()>> held;
    held.swap(heldWhileLocked_);
    for (const std::function<void()>& open : held)
        open();
}

void UiFacadeImpl::showMainWindow()
{
    if (!mainWindow_)
        return;
    // The placement comes before showing, so the window does not first appear somewhere else and
    // then jump.
    mainWindow_->restorePlacement();
    mainWindow_->showWindow();
}

void UiFacadeImpl::resetWindows()
{
    // Kept for the account or community that is going away.
    heldWhileLocked_.clear();
    // The mode is dropped before the invitation: when the invitation is hidden next, its own
    // request for no call display finds the mode already there and returns early. While locked
    // both requests are ignored, and the invitation and its ring still go.
    setCallGuiMode(gui::NoCallGui);
    hideConferenceCallInvitation();
    if (screensharing_)
        screensharing_->setHighlightVisible(false);
    if (whiteboard_)
        whiteboard_->close();
    if (mainWindow_)
        mainWindow_->resetScreens();
}

void UiFacadeImpl::runWhenUnlocked(std::function<void()> handOver)
{
    // The function is passed on as a copy, so it can still be called here when the program is not
    // locked. An empty function is ignored.
    if (handOver && !holdWhileLocked(handOver))
        handOver();
}

// Asks the windows to save their drafts and runs the continuation once no community is saving any
// more, or once the bound has passed. Several callers can share one wait: a later call adds its
// continuation and saves again, but does not extend the bound started by the first. An empty
// continuation saves without blocking input.
void UiFacadeImpl::keepDrafts(std::function<void()> then)
{
    if (then) {
        afterDrafts_.push_back(std::move(then));
        // What follows stops the program: until then the windows take no
        // input, since a message sent or a call started now would not
        // outlast the stop, and text typed now would not be kept.
        if (!inputHold_) {
            inputHold_ = std::make_unique<InputHold>();
            qApp->installEventFilter(inputHold_.get());
        }
    }
    // Text typed since saves got under way goes too (a draft the server
    // already has is not sent again).
    if (mainWindow_)
        mainWindow_->keepDrafts();
    // Saves already under way: this continuation waits with them.
    if (draftBound_.isActive())
        return;
    // The check follows at once: if no save is under way, the timers are stopped again and the
    // continuation runs inside this call, before keepDrafts() returns.
    draftBound_.start(timings().draftSaveBoundMs);
    draftPoll_.start(timings().draftSavePollMs);
    checkDraftSaves(false);
}

// One community that is still saving is enough to wait for the next poll. On a timeout that
// question is skipped and the continuations run even if a save has not ended. Without an
// application manager there is nothing to wait for.
void UiFacadeImpl::checkDraftSaves(bool timedOut)
{
    if (!timedOut) {
        if (base::RVAppManager* manager = base::RVAppManager::instance()) {
            for (const auto& entry : manager->contexts()) {
                if (entry.second->historiesManager()->isSavingDraft())
                    return;
            }
        }
    }
    draftPoll_.stop();
    draftBound_.stop();
    // Destroying the filter also removes it from the application, so input works again before the
    // continuations run. The empty pointer lets the next wait install a new one.
    inputHold_.reset();
    std::vector<std::function<void()>> pending;
    // The swap leaves an empty list, so a continuation may call keepDrafts() itself and start a
    // new wait without disturbing this loop.
    pending.swap(afterDrafts_);
    for (const std::function<void()>& then : pending)
        then();
}

// Tells three endings apart with one flag. The confirm button sets it and runs onConfirm; the
// second button sets it and runs onCancel; any other end leaves it unset, and the destruction of
// the box then runs onDismiss. So at most one ending is reported for a box.
void UiFacadeImpl::requestConfirmation(const ConfirmationRequest& request)
{
    auto* box = new gui::MessageBox(request.text, request.buttons, request.colorIndex);
    if (request.cancelDisabled)
        box->setFlag(gui::Dialog::NoCancel, true);
    // Shared by the handlers and not kept in the box, since it is read while the box is being
    // destroyed.
    auto answered = std::make_shared<bool>(false);
    // Connected ahead of onConfirm because slots run in the order of connection: if onConfirm
    // brings the box down, the flag is already set and onDismiss stays silent.
    connect(box, &gui::MessageBox::confirmed, box, [answered] { *answered = true; });
    if (request.onConfirm)
        connect(box, &gui::MessageBox::confirmed, box, request.onConfirm);
    if (request.onDismiss) {
        connect(box, &QObject::destroyed, this, [answered, dismiss = request.onDismiss] {
            if (!*answered)
                dismiss();
        });
    }
    // Guards against a box that is already gone when showDialog() returns. A box that was turned
    // away is deleted later and has no holder as its parent, so the cast below gives null, and its
    // deletion is then reported through onDismiss.
    QPointer<gui::MessageBox> shown(box);
    showDialog(box, true, request.replaceAll);
    if (!shown)
        return;
    // Only the second button's answer runs onCancel, not a click outside.
    if (auto* holder = qobject_cast<gui::DialogHolder*>(box->parentWidget())) {
        connect(holder->cancelButton(), &gui::AbstractButton::clicked, box,
                [answered] { *answered = true; });
        if (request.onCancel)
            connect(holder->cancelButton(), &gui::AbstractButton::clicked, box, request.onCancel);
    }
}

void UiFacadeImpl::requestUnreadCounterRefresh()
{
    if (mainWindow_)
        mainWindow_->unreadCounterRefresh()->schedule();
}

// The box is the context of the connection, so the handler goes away with it. Closing the box in
// any other way runs nothing; callers that must know of a refusal use requestConfirmation().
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
        // The manager is looked up when the user answers, not when the question is asked, as it
        // may have gone while the box was open.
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
    // The held closure carries the arguments and not the text, as the method builds its text again
    // when it runs after the unlock.
    if (holdWhileLocked([this, creator, password] { confirmLeaveOrganization(creator, password); }))
        return;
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
    if (holdWhileLocked([this, force, password] { confirmDeleteAccount(force, password); }))
        return;
    confirm(text, [force, password] {
        if (base::AccountManager* accounts = base::AccountManager::instance())
            accounts->deleteAccount(force, password);
    });
}

// Works in two steps: it fetches the password settings, then opens the dialog with them, and the
// dialog gets the callback. The lock is looked at before each step, because it can come down while
// the answer is on its way. If the request fails an error is shown and onPassword is not called.
void UiFacadeImpl::askAccountPassword(std::function<void(const QString&)> onPassword)
{
    base::AccountManager* accounts = base::AccountManager::instance();
    if (!accounts || holdWhileLocked([this, onPassword] { askAccountPassword(onPassword); }))
        return;
    // The answer can arrive after the facade has been deleted; both handlers test this pointer
    // before they touch any member.
    QPointer<UiFacadeImpl> self(this);
    accounts->getPasswordSettings(
        [self, onPassword](const base::AccountPasswordSettings& settings) {
            if (!self)
                return;
            // Settings that come in behind the lock are asked for again
            // after it.
            if (self->holdWhileLocked([self, onPassword] { self->askAccountPassword(onPassword); }))
                return;
            if (self->mainWindow_)
                self->mainWindow_->showDialog(new gui::TwoAuthPasswordDialog(settings, onPassword),
                                              true, false);
        },
        [self] {
            if (self)
                self->showError(QCoreApplication::translate("crv::UiFacade", "Error happened"),
                                QString());
        });
}

void UiFacadeImpl::showPasscodeDialog()
{
    showDialog(new gui::PasscodeDialog, true, false);
}

void UiFacadeImpl::showCallRatingDialog(QObject* receiver, std::function<void(float)> onRating)
{
    auto* dialog = new gui::CallRatingDialog;
    if (onRating) {
        // With a receiver the connections end when it is destroyed, so a late rating does not call
        // into it. Without one the dialog itself serves as context. A cancelled dialog reports 0.
        QObject* context = receiver ? receiver : dialog;
        connect(dialog, &gui::CallRatingDialog::sendPressed, context,
                [onRating](tfloat32 rating) { onRating(rating); });
        connect(dialog, &gui::CallRatingDialog::canceled, context, [onRating] { onRating(0.0f); });
    }
    showDialog(dialog, true, false);
}

// Takes the dialog over in every case: it goes to the main window, or is deleted when there is no
// window, when it is not a Dialog, or when the lock refuses it. Callers can therefore create a
// dialog and pass it on without checking for these, and must not count on it still existing
// afterwards.
void UiFacadeImpl::showDialog(QWidget* dialog, bool closeOnClickOutside, bool replaceAll)
{
    if (!dialog)
        return;
    auto* box = qobject_cast<gui::Dialog*>(dialog);
    // The overlay lies over the lock screen: while locked it takes no dialog
    // over a community's data (its contacts, chats, members, meetings).
    const bool refused = isLocked() && qobject_cast<gui::ContextDialog*>(dialog);
    if (!mainWindow_ || !box || refused) {
        // Not shown: nothing else would delete it.
        dialog->deleteLater();
        return;
    }
    mainWindow_->showDialog(box, closeOnClickOutside, replaceAll);
}

void UiFacadeImpl::showCallsSettingsDialog(std::function<void()> onClosed)
{
    showDialog(new gui::CallsSettingsDialog(std::move(onClosed)), true, false);
}

void UiFacadeImpl::showPhoneDevicesDialog(int kind, const QList<calls::PhoneDevice>& devices)
{
    showDialog(new gui::PhoneDevicesDialog(kind, devices), true, false);
}

void UiFacadeImpl::showStartQuickMeetingDialog()
{
    showDialog(new gui::StartQuickMeetingDialog, true, false);
}

void UiFacadeImpl::showQuickCallInfo(qint64 chatId, const QString& token)
{
    showDialog(new gui::QuickCallInfoDialog(base::Context::current(), chatId, token), true, false);
}

void UiFacadeImpl::showJoinQuickCallDialog(const base::MeetingInvitationInfo& invitation,
                                           base::Context* context)
{
    // Checked before the dialog is created: opening the same link twice leaves the first question
    // as it is, whether it is on top or suspended under another dialog.
    if (asksToJoin<gui::JoinQuickCallDialog>(mainWindow_, invitation))
        return;
    showDialog(new gui::JoinQuickCallDialog(invitation, context), true, false);
}

void UiFacadeImpl::showMeetingShareDialog(base::meetings::ScheduledMeeting* meeting)
{
    base::Account* current = account();
    if (!meeting || !current || !current->isRegisteredInDefaultOrganization())
        return;
    showDialog(new gui::MeetingShareDialog(meeting), true, false);
}

}  // namespace crv

namespace crv {

// Finds the main screen only if it exists already, and does not make or show it. Callers that just
// want to refresh something use this and do nothing on null.
gui::MainScreenControl* UiFacadeImpl::mainScreen() const
{
    if (!mainWindow_)
        return nullptr;
    return dynamic_cast<gui::MainScreenControl*>(
        mainWindow_->existingScreen(gui::MainWindow::ScreenMain));
}

// Behind the lock the screen is not switched, but the control is still returned if it exists.
// Callers can thus prepare the main screen while the lock screen stays in front.
gui::MainScreenControl* UiFacadeImpl::switchToMainScreen()
{
    if (!mainWindow_)
        return nullptr;
    if (!isLocked())
        mainWindow_->setCurrentScreen(gui::MainWindow::ScreenMain);
    return mainScreen();
}

void UiFacadeImpl::showMainPage(int pageId)
{
    if (!mainWindow_ || isLocked())
        return;
    auto* screen =
        dynamic_cast<gui::MainScreenControl*>(mainWindow_->screen(gui::MainWindow::ScreenMain));
    if (!screen)
        return;
    // The page is chosen before the switch, so the screen does not come up with the page that was
    // open last.
    screen->setCurrentPage(pageId);
    mainWindow_->setCurrentScreen(gui::MainWindow::ScreenMain);
}

void UiFacadeImpl::showCurrentHistory()
{
    // View 2 is the one that isHistoryViewActive() tests for.
    if (gui::MainScreenControl* screen = switchToMainScreen())
        screen->showView(2, false, true);
}

bool UiFacadeImpl::isHistoryViewActive()
{
    if (!mainWindow_ || mainWindow_->currentScreenId() != gui::MainWindow::ScreenMain)
        return false;
    gui::AbstractScreen* screen = mainWindow_->currentScreen();
    return screen && screen->currentView() == 2;
}

// A peer of another community cannot be opened directly: the request becomes an activation of that
// community which opens the conversation itself, and this method ends there. For a peer of the
// current one, the context learns of the new current peer before the screen shows it.
void UiFacadeImpl::showPeerHistory(base::RVPeerData* peer)
{
    if (!peer) {
        logWarning("showPeerHistory() null peer");
        return;
    }
    if (!isCurrentContext(*peer)) {
        activateContextOf(*peer, peer->peerId(), true);
        return;
    }
    gui::MainScreenControl* screen = switchToMainScreen();
    if (!screen)
        return;
    peer->context()->setCurrentPeer(peer->peerId(), true);
    screen->showPeerHistory(peer);
}

// Works like showPeerHistory() for foreign peers, except that the activation does not open the
// conversation. A user of account type 1 is passed on to the business profile when both the
// account and the configuration allow it; everybody else, chats included, gets the ordinary page.
void UiFacadeImpl::showPeerInfo(base::RVPeerData* peer, bool reload)
{
    if (!peer) {
        logWarning("showPeerInfo() null peer");
        return;
    }
    if (!isCurrentContext(*peer)) {
        activateContextOf(*peer, peer->peerId(), false);
        return;
    }
    gui::MainScreenControl* screen = switchToMainScreen();
    if (!screen)
        return;
    base::Account* current = account();
    base::RVUser* user = peer->toUser();
    if (current && current->isBusinessFeatureAvailable() &&
        config::isFeatureAvailable(kBusinessViewFeature) && user && user->accountType() == 1) {
        showBusinessProfile(user);
        return;
    }
    screen->showPeerInfo(peer, reload);
}

void UiFacadeImpl::showBusinessProfile(base::RVUser* user)
{
    base::Account* current = account();
    if (!user || !current || !current->isBusinessFeatureAvailable() || !isCurrentContext(*user))
        return;
    gui::MainScreenControl* screen = switchToMainScreen();
    if (!screen)
        return;
    // Two forms of the same profile: type 1 with the view feature gets a view of the main screen,
    // otherwise a user who has a business profile gets a dialog. A user with neither leads to no
    // display, though the main screen has been brought up by then.
    if (config::isFeatureAvailable(kBusinessViewFeature) && user->accountType() == 1)
        screen->showBusinessProfile(user);
    else if (user->hasBusinessProfile())
        showDialog(new gui::BusinessProfileDialog(user), true, false);
}

void UiFacadeImpl::showAnonymousUserProfile(base::anonymous::RVAnonymousUser* user)
{
    if (!user || !config::isFeatureAvailable(kBusinessViewFeature) || !isCurrentContext(*user) ||
        user->accountType() != base::anonymous::RVAnonymousUser::BusinessAccount)
        return;
    if (gui::MainScreenControl* screen = switchToMainScreen())
        screen->showAnonymousUserProfile(user);
}

void UiFacadeImpl::showMediaOverview(int filter, base::RVPeerData* peer)
{
    gui::MainScreenControl* screen = switchToMainScreen();
    if (!screen)
        return;
    if (peer)
        screen->showMediaOverview(peer, filter);
    else
        screen->showCurrentMediaOverview(filter);
}

void UiFacadeImpl::showMessage(const PeerId& peer, qint32 messageId)
{
    // Uses the existing main screen without switching to it, so the message is sought there even
    // if another screen is in front.
    if (gui::MainScreenControl* screen = mainScreen())
        screen->showMessage(peer, messageId);
}

int UiFacadeImpl::mediaOverviewFilter()
{
    gui::MainScreenControl* screen = mainScreen();
    return screen ? screen->mediaOverviewFilter() : 0;
}

void UiFacadeImpl::showMediaPreview(base::RVMediaData* media)
{
    showMediaPreview(0, media, nullptr, -1);
}

// One preview window is made on first use and then reused. It is moved to the corner of the main
// window's screen before the media is shown, so it opens on the monitor the user is working on;
// without a main window the primary screen is used.
void UiFacadeImpl::showMediaPreview(int kind, base::RVMediaData* media,
                                    base::HistoryMessage* message, int index)
{
    if (!mediaPreview_)
        mediaPreview_ = new gui::MediaPreviewWindow();
    QScreen* target = screen();
    if (!target)
        target = QGuiApplication::primaryScreen();
    if (target)
        mediaPreview_->move(target->geometry().topLeft());
    mediaPreview_->showMedia(kind, media, message, index);
}

bool UiFacadeImpl::isMediaPreviewVisible()
{
    return mediaPreview_ && mediaPreview_->isVisible();
}

void UiFacadeImpl::refreshMediaOverview()
{
    if (gui::MainScreenControl* screen = mainScreen())
        screen->refreshMediaOverview();
}

void UiFacadeImpl::showScheduledCallRequest(base::ScheduledCall* call)
{
    if (!call)
        return;
    // The community goes first, because showPeerInfo() for a peer outside the current one merely
    // asks for an activation and returns. A call without a peer is harmless there: a warning is
    // logged and the page is still switched.
    activateContextOf(*call, PeerId(), false);
    activateMainWindow();
    showPeerInfo(call->peer(), false);
    if (gui::MainScreenControl* screen = mainScreen())
        screen->showCallsPage(0);
    switchToMainScreen();
}

// Needs an account registered in the default organisation, else it does not even raise the window.
// The tab is set before the main screen comes to the front.
void UiFacadeImpl::showMeetingsTab(int tab)
{
    base::Account* current = account();
    if (!current || !current->isRegisteredInDefaultOrganization())
        return;
    activateMainWindow();
    if (gui::MainScreenControl* screen = mainScreen())
        screen->showMeetingsPage(tab);
    switchToMainScreen();
}

void UiFacadeImpl::showUpcomingMeetings()
{
    showMeetingsTab(0);
}

void UiFacadeImpl::showMeetingInvitations()
{
    showMeetingsTab(2);
}

void UiFacadeImpl::showScheduledMeetingRequest(base::ScheduledEvent* meeting)
{
    if (!meeting)
        return;
    // An open request wins over the rest: it goes to tab 2 even if the meeting has a chat. A
    // scheduled meeting with a chat goes to tab 1, and whatever is left to tab 0.
    int tab = 0;
    if (meeting->isOpenRequest())
        tab = 2;
    else if (base::meetings::ScheduledMeeting* scheduled = meeting->toScheduledMeeting();
             scheduled && scheduled->hasChat())
        tab = 1;
    showMeetingsTab(tab);
}

void UiFacadeImpl::showConversationMembersDialog(base::RVConversationPeer* conversation, int mode,
                                                 bool closeOnClickOutside, bool replaceAll)
{
    if (!conversation)
        return;
    showDialog(new gui::ConversationMembersDialog(conversation, mode == 1), closeOnClickOutside,
               replaceAll);
}

void UiFacadeImpl::showCreateChatDialog()
{
    showDialog(new gui::CreateChatDialog, true, false);
}

void UiFacadeImpl::showCreateAnonymousChatDialog()
{
    showDialog(new gui::CreateAnonymousChatDialog, true, false);
}

void UiFacadeImpl::showJoinAnonymousChatDialog(base::anonymous::RVAnonymousChat* chat)
{
    if (!chat || !base::Context::current())
        return;
    showDialog(new gui::JoinAnonymousChatDialog(chat), true, false);
}

void UiFacadeImpl::showCreateChannelDialog()
{
    showDialog(new gui::CreateChannelDialog, true, false);
}

void UiFacadeImpl::showContactsDialog()
{
    showDialog(new gui::ContactsDialog, true, false);
}

void UiFacadeImpl::showAddContactDialog()
{
    showDialog(new gui::ContactInfoDialog(gui::ContactInfoDialog::ImportContact, 0, QString(),
                                          QString(), QString(), QString()),
               true, false);
}

void UiFacadeImpl::showContactInfoDialog(base::RVUser* user)
{
    if (!user)
        return;
    // The dialog gets the number without its leading plus, so "+123" becomes "123", and a lone "+"
    // counts as no number when the mode is chosen.
    QString phone = user->phone();
    if (phone.startsWith(QLatin1Char('+')))
        phone.remove(0, 1);
    // An existing contact is edited. Otherwise a known phone or e-mail address is enough to import
    // the user, and a user with neither is added as a known user. Example: no contact, empty
    // phone, e-mail set gives ImportContact.
    int mode = gui::ContactInfoDialog::AddKnownUser;
    if (user->isContact())
        mode = gui::ContactInfoDialog::EditContact;
    else if (!phone.isEmpty() || !user->email().isEmpty())
        mode = gui::ContactInfoDialog::ImportContact;
    showDialog(new gui::ContactInfoDialog(mode, user->id(), user->firstName(), user->lastName(),
                                          phone, user->email()),
               true, false);
}

void UiFacadeImpl::showListedChannelsDialog()
{
    showDialog(new gui::ListedChannelsDialog, true, false);
}

void UiFacadeImpl::showEditUserInfoDialog()
{
    base::Context* context = base::Context::current();
    base::RVPeerData* self = context ? context->model()->selfUser() : nullptr;
    if (base::RVUser* user = self ? self->toUser() : nullptr)
        showDialog(new gui::EditUserInfoDialog(user), true, false);
}

void UiFacadeImpl::showEditUsernameDialog()
{
    base::Context* context = base::Context::current();
    base::RVPeerData* self = context ? context->model()->selfUser() : nullptr;
    if (base::RVUser* user = self ? self->toUser() : nullptr)
        showDialog(new gui::EditUsernameDialog(user->alias()), true, false);
}

void UiFacadeImpl::showActiveSessionsDialog()
{
    showDialog(new gui::ActiveSessionsDialog, true, false);
}

void UiFacadeImpl::showUserStatusPrivacyDialog()
{
    showDialog(new gui::UserStatusPrivacyDialog, true, false);
}

void UiFacadeImpl::showBlockedUsersDialog()
{
    showDialog(new gui::BlockedUsersDialog, true, false);
}

// The account-wide form and the community's form share one dialog and differ in the settings and
// the controller given to it. If the account-wide form is asked for and there is no persistent
// account, nothing opens; it does not fall back to the community's settings.
void UiFacadeImpl::showNotificationsSettingsDialog(bool accountWide)
{
    if (accountWide) {
        base::AccountManager* accounts = base::AccountManager::instance();
        base::Account* account = accounts ? accounts->account() : nullptr;
        base::PersistentAccount* persistent = account ? account->asPersistent() : nullptr;
        if (persistent)
            showDialog(
                new gui::NotificationsSettingsDialog(&persistent->notificationsSettings(),
                                                     new base::AccountNotificationsController),
                true, false);
        return;
    }
    if (base::Context* context = base::Context::current())
        showDialog(
            new gui::NotificationsSettingsDialog(context->model()->notificationsSettings(),
                                                 new base::UserNotificationsController(context)),
            true, false);
}

void UiFacadeImpl::showOrganizationInvitation(int organizationId, const QString& name,
                                              std::function<void()> onAccept)
{
    // Behind the lock it waits: once unlocked it is shown if the account is
    // still invited there and the invitation is not already on the overlay.
    if (isLocked()) {
        // The closure keeps the name and the callback but looks up account and organisation
        // afresh. If the same invitation was held twice, the first opens after the unlock and the
        // second then finds it on the overlay and is dropped.
        holdWhileLocked([this, organizationId, name, onAccept] {
            base::Account* current = account();
            base::PersistentAccount* persistent = current ? current->asPersistent() : nullptr;
            const QSharedPointer<base::RVOrganization> organization =
                persistent ? persistent->organization(organizationId) : nullptr;
            if (organization &&
                organization->registrationState() == base::RVOrganization::Invited &&
                !showsInvitation(mainWindow_, organizationId))
                showOrganizationInvitation(organizationId, name, onAccept);
        });
        return;
    }
    showDialog(new gui::InvitationDialog(organizationId, name, std::move(onAccept)), true, false);
}

void UiFacadeImpl::showOrganizationRegistration(int organizationId, const QString& name)
{
    if (holdWhileLocked(
            [this, organizationId, name] { showOrganizationRegistration(organizationId, name); }))
        return;
    showDialog(new gui::RegisterInOrganizationDialog(organizationId, name), true, false);
}

void UiFacadeImpl::showOrganizationsDialog()
{
    base::Account* current = account();
    base::PersistentAccount* persistent = current ? current->asPersistent() : nullptr;
    if (persistent)
        showDialog(new gui::OrganizationsDialog(persistent), true, false);
}

void UiFacadeImpl::showPhotoUploadDialog(int purpose, const QSharedPointer<FileReader>& reader,
                                         qint8 peerType, qint64 peerId)
{
    if (!reader)
        return;
    showDialog(new gui::PhotoUploadDialog(purpose, reader, peerType, peerId), true, false);
}

// False means that nothing was shown, because there is no main window or no camera. When the
// dialog is shown, a click outside does not close it.
bool UiFacadeImpl::showPeerPhotoSource(qint8 peerType, qint64 peerId, int purpose)
{
    if (!mainWindow_ || !calls::hasVideoCaptureDevices())
        return false;
    showDialog(new gui::PeerPhotoSourceDialog(peerType, peerId, purpose), false, false);
    return true;
}

void UiFacadeImpl::showConnectionStateDialog()
{
    // The locator is asked for only while it exists; otherwise the dialog is opened with a null
    // service.
    NetworkService* service =
        ServiceLocator::exists() ? ServiceLocator::instance()->service<NetworkService>() : nullptr;
    showDialog(new gui::ConnectionStateDialog(service), false, false);
}

void UiFacadeImpl::showAboutDialog(bool closeOnClickOutside)
{
    showDialog(new gui::AboutDialog, closeOnClickOutside, false);
}

// Takes 70 percent of each side and centres it. A screen of 1920 by 1080 at the origin gives 1344
// by 756; its middle is (959, 539) as right() and bottom() are inclusive, so the corner is (287,
// 161). An invalid rectangle, as passed when there is no screen, gives 400 by 300 at the origin.
QRect UiFacadeImpl::whiteboardPlacement(const QRect& screen)
{
    if (!screen.isValid())
        return QRect(0, 0, 400, 300);
    const int width = int(screen.width() * 0.7);
    const int height = int(screen.height() * 0.7);
    return QRect((screen.left() + screen.right()) / 2 - width / 2,
                 (screen.top() + screen.bottom()) / 2 - height / 2, width, height);
}

void UiFacadeImpl::showWhiteboard(bool place)
{
    if (!whiteboard_)
        whiteboard_ = new gui::WhiteboardWindow();
    // Without placing, a window that was shown before comes back with the geometry it had.
    if (place) {
        QScreen* target = screen();
        if (target)
            whiteboard_->setScreen(target);
        // The placement is the window's own area: a move would place the
        // frame instead, and once the window was framed and closed it would
        // land lower by the frame's title bar.
        whiteboard_->setGeometry(whiteboardPlacement(target ? target->geometry() : QRect()));
    }
    whiteboard_->show();
    // A full-screen call on the overlay level would cover the page: it leaves
    // that level, and the page takes the focus, as a focused full-screen
    // window goes above every other.
    if (callWindow_ && callWindow_->isFullScreen())
        system::setModalPanelLevel(callWindow_);
    whiteboard_->raise();
    whiteboard_->activateWindow();
}

qint64 UiFacadeImpl::whiteboardWindowNumber()
{
    return whiteboard_ ? qint64(whiteboard_->winId()) : 0;
}

void UiFacadeImpl::hideWhiteboard()
{
    if (whiteboard_)
        whiteboard_->hide();
}

bool UiFacadeImpl::isWhiteboardVisible()
{
    return whiteboard_ && whiteboard_->isVisible();
}

QWidget* UiFacadeImpl::createScreenshotEditWindow(QObject* toolBar)
{
    return new gui::ScreenshotEditWindow(nullptr, qobject_cast<gui::DrawToolsWidget*>(toolBar));
}

void UiFacadeImpl::setScreenshotBackground(QWidget* window, const QPixmap& picture)
{
    if (auto* editor = qobject_cast<gui::ScreenshotEditWindow*>(window))
        editor->setBackground(picture);
}

QPixmap UiFacadeImpl::screenshotImage(QWidget* window)
{
    auto* editor = qobject_cast<gui::ScreenshotEditWindow*>(window);
    return editor ? editor->image() : QPixmap();
}

}  // namespace crv

namespace crv {
namespace {

void playSound(qint32 index, bool loop)
{
    mmedia::Player::instance()->play(index, loop);
}

void stopSound(qint32 index)
{
    mmedia::Player::instance()->stop(index);
}

}  // namespace

void UiFacadeImpl::dropCallWindow()
{
    gui::CallWindow* window = callWindow_;
    if (!window)
        return;
    // Cleared before deactivate() and delete, so that anything which comes back to the facade from
    // there sees no call window and does not drop it a second time.
    callWindow_ = nullptr;
    window->deactivate();
    delete window;
}

// Puts the call window in the top right corner of the main window's screen, or of the primary one
// without a main window.
void UiFacadeImpl::placeCallWindow()
{
    if (!callWindow_)
        return;
    QScreen* target = screen();
    if (!target)
        target = QGuiApplication::primaryScreen();
    if (!target)
        return;
    const int margin = gui::scaled(8, gui::style.scale);
    const QRect area = target->geometry();
    // The frame goes to the corner, through the window's own geometry
    // request: its second try after showing would otherwise put it back in
    // the centre.
    const QSize size = callWindow_->size();
    // On a screen 1920 wide at the origin, with a margin of 8 and a window 300 wide, the frame
    // starts at (1612, 8). The next line adds the thickness of the frame: under a title bar of 28
    // the client area starts at y 36.
    const QPoint frame(area.right() + 1 - size.width() - margin, area.top() + margin);
    const QPoint client = frame + (callWindow_->geometry().topLeft() - callWindow_->pos());
    callWindow_->setWindowGeometry(QRect(client, size));
}

// Every change of the call display made here follows one path: settle the mode, record it, drop
// the old call window, build the new display, then emit the signal. While locked the request is
// ignored and the mode stays as it was. A request for the current mode also ends early, without a
// signal.
void UiFacadeImpl::setCallGuiMode(int mode)
{
    if (isLocked())
        return;
    CallEntity* call = callEntity();
    // The main window shows the call only within the call's own community. With organisation 3
    // active, a call of organisation 5 floats instead. A missing context or call counts as 0, so
    // with neither the mode stands.
    if (mode == gui::InMainWindow) {
        base::Context* active = base::Context::current();
        const int activeOrganization = active ? active->organizationId() : 0;
        const int callOrganization = call ? call->accountId() : 0;
        if (activeOrganization != callOrganization)
            mode = gui::Floating;
    }
    if (mode == callGuiMode_)
        return;
    // Recorded before any window changes, since switching screens can lead back into this method.
    // The inner call then compares with the new mode, and the outer one can tell that it was
    // overtaken.
    previousCallGuiMode_ = callGuiMode_;
    callGuiMode_ = mode;
    dropCallWindow();

    switch (mode) {
        case gui::NoCallGui:
            // During the connecting screen the main window is left alone, so the end of a call
            // does not take that screen away.
            if (mainWindow_ &&
                mainWindow_->currentScreenId() != gui::MainWindow::ScreenConnecting) {
                mainWindow_->setCurrentScreen(gui::MainWindow::ScreenMain);
                // Leaving the call screen may have floated a running call.
                if (callGuiMode_ != mode)
                    return;
                activateMainWindow();
            }
            break;
        case gui::InMainWindow:
            if (gui::MainScreenControl* main = mainScreen())
                main->releaseHistoryForCall();
            if (mainWindow_)
                mainWindow_->setCurrentScreen(gui::MainWindow::ScreenCall);
            activateMainWindow();
            break;
        case gui::InDialog:
            showDialog(new gui::CallDialog, false, false);
            break;
        case gui::Floating:
        case gui::ScreenSharing:
        case gui::FullScreen: {
            // Screen sharing leaves the main window on its present screen; floating and full
            // screen bring it back to the main screen, so it does not show the call next to the
            // call window.
            if (mode != gui::ScreenSharing && mainWindow_)
                mainWindow_->setCurrentScreen(gui::MainWindow::ScreenMain);
            callWindow_ = new gui::CallWindow(mode);
            callWindow_->activate();
            const bool connecting = call && call->isConnecting();
            // Done after activate(), so the corner has the last word. A call that is still
            // connecting keeps the position activate() gave its window, and a full-screen one has
            // no corner to go to.
            if (mode != gui::FullScreen && !connecting)
                placeCallWindow();
            break;
        }
        default:
            break;
    }
    emit callGuiModeChanged(mode);
}

// Derives the mode from the call, the invitation and the main window. A call not yet accepted, or
// an invitation alone, floats. An accepted call is shown in the main window, unless that is
// minimised: then it becomes screen sharing if a capture source is set (id other than -1), else
// floating. Without call or invitation the display goes.
void UiFacadeImpl::updateCallGuiMode()
{
    CallEntity* call = callEntity();
    const bool hasCall = call && !call->identity().isEmpty() && call->state() != INACTIVE;
    int mode = gui::NoCallGui;
    if (hasCall || invitation_) {
        const bool shown =
            call && (call->isAccepted() || (call->isConference() && call->isActive()));
        if (!shown) {
            mode = gui::Floating;
        } else if (isMainWindowMinimized()) {
            // A call that already has its own window keeps the form it has, so a full-screen call
            // does not shrink to a floating one because the main window was minimised.
            if (callGuiMode_ == gui::Floating || callGuiMode_ == gui::ScreenSharing ||
                callGuiMode_ == gui::FullScreen)
                return;
            mode = call->desktopCaptureSourceId().id != -1 ? gui::ScreenSharing : gui::Floating;
        } else {
            mode = gui::InMainWindow;
        }
    }
    setCallGuiMode(mode);
}

void UiFacadeImpl::callStateChanged(CallStates state)
{
    CallEntity* call = callEntity();
    switch (state) {
        case INACTIVE:
            stopSound(mmedia::SoundCallReconnecting);
            stopSound(mmedia::SoundCallRingtone);
            setCallGuiMode(gui::NoCallGui);
            break;
        case CONNECTING:
            // Must precede the ringtone: hiding an invitation stops that same sound and resets the
            // mode, so done later it would silence the new call and take its window away.
            hideConferenceCallInvitation();
            mmedia::Player::instance()->pause();
            playSound(mmedia::SoundCallRingtone, true);
            setCallGuiMode(call && call->isConference() ? gui::InMainWindow : gui::Floating);
            break;
        case PREACTIVE:
        case ACTIVE: {
            stopSound(mmedia::SoundCallReconnecting);
            stopSound(mmedia::SoundCallRingtone);
            int mode = gui::InMainWindow;
            // A minimised window whose state carries the minimised flag still gets the in-window
            // mode; the call floats when isMinimized() is true without that flag.
            if (isMainWindowMinimized())
                mode = isMainWindowIconified() ? gui::InMainWindow : gui::Floating;
            setCallGuiMode(mode);
            break;
        }
        case RECONNECTING:
            // The sound is ended by time here, since the state may last longer. The other states
            // handled above and below, apart from connecting, end it at once.
            QTimer::singleShot(timings().reconnectingSoundStopMs, this,
                               [] { stopSound(mmedia::SoundCallReconnecting); });
            break;
        // Sounds only: the call display stays until the call becomes inactive, which is where the
        // mode is reset.
        case ERROR:
        case DISCONNECTING:
            stopSound(mmedia::SoundCallReconnecting);
            stopSound(mmedia::SoundCallRingtone);
            playSound(mmedia::SoundCallDisconnect, false);
            break;
        default:
            break;
    }
}

// Takes one invitation at a time, and none while a call is displayed. Unlocked, it activates the
// conference's community, offers the conference to the call manager and shows it in a call window
// or a dialog. Locked, it keeps the invitation and rings, but leaves the mode at no call display.
void UiFacadeImpl::showConferenceCallInvitation(base::ConferenceCall* conference, bool ring)
{
    if (!conference || invitation_ || callGuiMode_ != gui::NoCallGui)
        return;
    // Behind the lock screen the invitation only rings: switching the
    // community would take the lock screen down, and a dialog over it would
    // stay until the unlock, which shows the invitation as it is then.
    const bool locked = isLocked();
    base::RVAppManager* manager = base::RVAppManager::instance();
    if (manager && !locked)
        manager->activateContext(conference->peerKey().organizationId, conference->chatPeerId(),
                                 true);
    // A call that rings or runs turns it away (behind the lock screen the
    // mode stays 0 then): the call manager hears of it and refuses it, and
    // nothing is kept to answer, ring or drop later.
    const CallEntity* call = callEntity();
    if (call && call->state() != INACTIVE) {
        calls::CallsManager::instance()->signalingJoinableConferenceCall(conference);
        return;
    }
    // Stored together with the watch, which clears it if the conference is destroyed. Both are set
    // before the join button is updated, so that the button is updated with the invitation in
    // place.
    invitation_ = conference;
    invitationWatch_->setConferenceCall(conference);
    if (gui::MainScreenControl* main = mainScreen())
        main->updateJoinCallButton();
    calls::CallsManager::instance()->signalingJoinableConferenceCall(conference);
    previousCallGuiMode_ = callGuiMode_;
    if (ring)
        playSound(mmedia::SoundCallRingtone, true);
    if (locked) {
        // No call body is there to drop it unanswered: it goes, with its
        // ring, after the same time unless the unlock has shown it.
        const base::ConferenceCallPeerKey key = conference->peerKey();
        // Key and id are copied because the conference may be gone when the timer fires. They are
        // compared with the invitation pending then, so a newer invitation is not ended by the
        // timer of an older one.
        const qint64 id = conference->id();
        QTimer::singleShot(gui::CallWidget::timings().invitationDropMs, this, [this, key, id] {
            if (invitation_ && isLocked() && invitation_->peerKey() == key &&
                invitation_->id() == id)
                hideConferenceCallInvitation();
        });
        return;
    }
    // The mode is written directly here, without setCallGuiMode(), so callGuiModeChanged is not
    // emitted and the main window's screen is not switched. With the window minimised a dialog
    // would go unseen, hence the separate call window.
    if (!mainWindow_ || isMainWindowMinimized()) {
        callGuiMode_ = gui::Floating;
        if (!callWindow_)
            callWindow_ = new gui::CallWindow(gui::Floating);
        callWindow_->activate();
    } else {
        callGuiMode_ = gui::InDialog;
        showDialog(new gui::CallDialog, false, false);
    }
}

void UiFacadeImpl::hideConferenceCallInvitation()
{
    if (!invitation_)
        return;
    // Cleared first: a call that comes back here while the mode changes finds no invitation and
    // returns, so sounds and button are handled once. Behind the lock the mode request is ignored,
    // but the ring still stops.
    invitation_ = nullptr;
    invitationWatch_->setConferenceCall(nullptr);
    setCallGuiMode(gui::NoCallGui);
    stopSound(mmedia::SoundCallRingtone);
    playSound(mmedia::SoundNewMessage, false);
    if (gui::MainScreenControl* main = mainScreen())
        main->updateJoinCallButton();
}

void UiFacadeImpl::showConferenceCallJoin(const base::JoinableConferenceCall& call)
{
    // The invitation goes before the call screen is filled, as hiding it can switch the main
    // window back to the main screen, which would otherwise undo the switch made below.
    hideConferenceCallInvitation();
    if (!mainWindow_)
        return;
    auto* screen =
        dynamic_cast<gui::CallScreenControl*>(mainWindow_->screen(gui::MainWindow::ScreenCall));
    if (!screen)
        return;
    // Filled before it is shown. Behind the lock it is only prepared, and the lock screen stays in
    // front.
    screen->showJoin(call);
    if (!isLocked())
        mainWindow_->setCurrentScreen(gui::MainWindow::ScreenCall);
    activateMainWindow();
}

}  // namespace crv

namespace crv {

void UiFacadeImpl::showCreateScheduledMeetingDialog()
{
    if (base::Context* context = base::Context::current())
        showDialog(new gui::CreateScheduledMeetingDialog(context), true, false);
}

void UiFacadeImpl::showMeetingInfo(base::ScheduledEvent* meeting)
{
    base::Account* current = account();
    // An event that is no scheduled meeting is turned away before the dialog is made, though the
    // dialog is given the event itself.
    if (!meeting || !meeting->toScheduledMeeting() || !current ||
        !current->isRegisteredInDefaultOrganization())
        return;
    showDialog(new gui::MeetingInfoDialog(meeting), true, false);
}

QWidget* UiFacadeImpl::createJoinMeetingCallDialog(base::Context* context)
{
    // Only builds the dialog. It is neither shown nor kept here, so that is left to the caller.
    return new gui::JoinMeetingCallDialog(context);
}

void UiFacadeImpl::showJoinAnonymousCallDialog(const base::MeetingInvitationInfo& invitation,
                                               base::Context* context)
{
    if (asksToJoin<gui::JoinAnonymousCallDialog>(mainWindow_, invitation))
        return;
    showDialog(new gui::JoinAnonymousCallDialog(invitation, context), true, false);
}

void UiFacadeImpl::showWaitingRoom(const base::MeetingInvitationInfo& invitation)
{
    // Wraps the bare invitation in an otherwise default call, so both forms go through the same
    // path for quick meetings.
    base::JoinableConferenceCall meeting;
    meeting.invitation = invitation;
    showWaitingRoom(meeting);
}

namespace {

// Screen 6 of the window, made on first use; null without a current context.
gui::WaitingRoomControl* waitingRoomOf(gui::MainWindow* window)
{
    if (!window || !base::Context::current())
        return nullptr;
    // The cast gives null if that screen does not offer the waiting room's interface; both callers
    // then leave the window as it is.
    return dynamic_cast<gui::WaitingRoomControl*>(
        window->screen(gui::MainWindow::ScreenWaitingRoom));
}

}  // namespace

void UiFacadeImpl::showWaitingRoom(base::ScheduledEvent* meeting)
{
    base::meetings::ScheduledMeeting* scheduled = meeting ? meeting->toScheduledMeeting() : nullptr;
    // The screen is asked for only when there is a scheduled meeting to put on it, so a null or
    // different event does not cause it to be made.
    gui::WaitingRoomControl* screen = scheduled ? waitingRoomOf(mainWindow_) : nullptr;
    if (!screen)
        return;
    screen->setScheduledMeeting(scheduled);
    if (!isLocked())
        mainWindow_->setCurrentScreen(gui::MainWindow::ScreenWaitingRoom);
}

void UiFacadeImpl::showWaitingRoom(const base::JoinableConferenceCall& meeting)
{
    gui::WaitingRoomControl* screen = waitingRoomOf(mainWindow_);
    if (!screen)
        return;
    screen->setQuickMeeting(meeting);
    // Behind the lock the meeting is set but the screen is not switched, as the switch would take
    // the lock screen down.
    if (!isLocked())
        mainWindow_->setCurrentScreen(gui::MainWindow::ScreenWaitingRoom);
}

}  // namespace crv
