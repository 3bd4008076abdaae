/*
 * Converts mute states between plain values and TL objects, keeps the states of a level and tells
 * subscribers when they change, and sends changes asked for by the user. The two sides don't touch
 * here: a controller only builds and sends a request, while the stored states change through the
 * setters and reset(). The account controller sends the request itself and logs failures; the user
 * one hands the change to the context's request object.
 */
#include "base/model/notificationsettings.h"

#include "app/core/applog.h"
#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "net/rpccallbacks.h"
#include "tl/schema/account/account.h"
#include "tl/schema/root/notify.h"
#include "tl/schema/transport/void.h"

namespace crv::base {

namespace {

void logVerboseError(const char* text)
{
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogExtended, text);
}

void logFailure(const char* request, const Error& error)
{
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal, request, error.toString());
}

}  // namespace

// A null or enabled state keeps the start values, with the previews flag still read from a
// non-null one. A muted state whose time is 0 or 0x7fffffff becomes equal to enabled or disabled,
// as the time alone tells the three apart.
NotificationsState::NotificationsState(const QSharedPointer<tl::TLNotifySettingState>& state)
    : muteUntil_(kEnabled), showPreviews_(true)
{
    if (!state)
        return;
    showPreviews_ = state->showPreviews.value;
    if (state->asNotifySettingStateDisabled())
        muteUntil_ = kDisabled;
    else if (tl::TL_notifySettingStateMuted* muted = state->asNotifySettingStateMuted())
        muteUntil_ = muted->muteUntil.value;
}

NotificationsState NotificationsState::toggled(qint32 now) const
{
    // The third argument selects the private constructor. With two arguments the bool one would
    // win, and kDisabled, being nonzero, would turn into "enabled". With muteUntil 500, now 500 is
    // still muted and gives enabled, while now 501 gives disabled; the old end time is lost either
    // way.
    return NotificationsState(isEnabled(now) ? kDisabled : kEnabled, showPreviews_, 0);
}

QSharedPointer<tl::TLNotifySettingState> NotificationsState::toTL() const
{
    // The clock plays no part here: a mute that has run out is still sent as muted with its old
    // end time.
    if (muteUntil_ == kEnabled)
        return QSharedPointer<tl::TL_notifySettingStateEnabled>::create(showPreviews_);
    if (muteUntil_ == kDisabled)
        return QSharedPointer<tl::TL_notifySettingStateDisabled>::create(showPreviews_);
    return QSharedPointer<tl::TL_notifySettingStateMuted>::create(muteUntil_, showPreviews_);
}

void NotificationsSettings::setAllState(const NotificationsState& state)
{
    if (all_ == state)
        return;
    all_ = state;
    notifySubscribers();
}

void NotificationsSettings::setState(int type, const NotificationsState& state)
{
    // The type indexes the array directly, so it must be 0 to 5.
    NotificationsState& stored = types_[size_t(type)];
    if (stored == state)
        return;
    // Stored before the call below, so that a handler reading state() gets the new value.
    stored = state;
    notifySubscribers();
}

void NotificationsSettings::reset()
{
    all_ = NotificationsState();
    types_.fill(NotificationsState());
    notifySubscribers();
}

void NotificationsSettings::addSubscriber(NotificationsSettingsSubscriber* subscriber)
{
    subscribers_.insert(subscriber);
}

void NotificationsSettings::removeSubscriber(NotificationsSettingsSubscriber* subscriber)
{
    subscribers_.remove(subscriber);
}

void NotificationsSettings::notifySubscribers()
{
    // A copy: a subscriber may remove itself from inside its handler.
    const QSet<NotificationsSettingsSubscriber*> subscribers = subscribers_;
    for (NotificationsSettingsSubscriber* subscriber : subscribers) {
        // Checks the live set, not the copy: if the handler of A removes B, B may be gone already
        // and must not be called. A subscriber added during the round waits for the next change.
        if (subscribers_.contains(subscriber))
            subscriber->onNotificationsSettingsChanged();
    }
}

void AccountNotificationsController::updateState(int peerType, const NotificationsState& state)
{
    QSharedPointer<tl::TLAccountNotifySettings> settings;
    switch (quint32(peerType)) {
        case 0:
            settings = QSharedPointer<tl::TL_accountNotifySettingsUsers>::create(state.toTL());
            break;
        case 1:
            settings = QSharedPointer<tl::TL_accountNotifySettingsChats>::create(state.toTL());
            break;
        case 2:
            settings = QSharedPointer<tl::TL_accountNotifySettingsChannels>::create(state.toTL());
            break;
        case 3:
            settings = QSharedPointer<tl::TL_accountNotifySettingsEmails>::create(state.toTL());
            break;
        default:
            logVerboseError("AccountNotificationsController::updateState() unknown peer type");
            return;
    }
    send(QSharedPointer<tl::account::TLPUpdateAccountNotifySettings>::create(settings),
         rpc::RpcResultCallback<AccountNotificationsController, tl::RVLVoid>::create(
             this, &AccountNotificationsController::onUpdated,
             &AccountNotificationsController::onUpdateFailed),
         rpc::RequestOptions{5000, 3}, 0, nullptr);
}

void AccountNotificationsController::resetAll()
{
    send(QSharedPointer<tl::account::TLPResetAccountNotifySettings>::create(),
         rpc::RpcResultCallback<AccountNotificationsController, tl::RVLVoid>::create(
             this, &AccountNotificationsController::onResetDone,
             &AccountNotificationsController::onResetFailed),
         rpc::RequestOptions{5000, 3}, 0, nullptr);
}

void AccountNotificationsController::onUpdated(QSharedPointer<tl::RVLVoid>) {}

// Nothing was changed locally when the request went out, so there is nothing to roll back.
void AccountNotificationsController::onUpdateFailed(Error error)
{
    logFailure("TLPUpdateAccountNotifySettings", error);
}

void AccountNotificationsController::onResetDone(QSharedPointer<tl::RVLVoid>) {}

void AccountNotificationsController::onResetFailed(Error error)
{
    logFailure("TLPResetAccountNotifySettings", error);
}

void UserNotificationsController::updateState(int peerType, const NotificationsState& state)
{
    // The cast lets one comparison reject negative codes too: -1 becomes 4294967295. Past this
    // check the default branch below can only mean type 3.
    if (quint32(peerType) > 3) {
        logVerboseError("UserNotificationsController::updateState() unknown peer type");
        return;
    }
    QSharedPointer<tl::TLNotifyPeer> peer;
    switch (peerType) {
        case 0:
            peer = QSharedPointer<tl::TL_notifyPeerUsers>::create();
            break;
        case 1:
            peer = QSharedPointer<tl::TL_notifyPeerChats>::create();
            break;
        case 2:
            peer = QSharedPointer<tl::TL_notifyPeerChannels>::create();
            break;
        default:
            peer = QSharedPointer<tl::TL_notifyPeerEmails>::create();
            break;
    }
    // Without a context or its request object the change is dropped without a log entry.
    if (context_ && context_->apiWrapper())
        context_->apiWrapper()->updateNotifySettings(peer, state);
}

void UserNotificationsController::resetAll()
{
    if (context_ && context_->apiWrapper())
        context_->apiWrapper()->resetNotifySettings();
}

}  // namespace crv::base
