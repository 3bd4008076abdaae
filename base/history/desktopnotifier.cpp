/*
 * Turns new messages and plain notices into a single desktop popup, fed from a bounded queue. A
 * raised record goes through enqueue, showNext and showPopup, which checks a message record once
 * more and makes it current_. The popup's answer comes back through onPopupResult, which runs the
 * record's callback and moves on to the next record. While showing_ is set, showNext does nothing,
 * so code that closes the popup has to reset the flag before calling it. Withdrawals edit the
 * queue first, because sweep decides by whether anything still waits.
 */
#include "base/history/desktopnotifier.h"

#include "app/core/appservices.h"
#include "app/core/clock.h"
#include "app/core/uifacade.h"
#include "app/platform/system.h"
#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/context/context.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/notificationsettings.h"
#include "base/model/participants.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "config/appsettings.h"
#include "mmedia/player.h"

#include <QObject>

#include <algorithm>

namespace crv {

namespace {

constexpr int kPeerTypeCount = 6;

base::RVPeerData* peerOf(const base::HistoryBaseMessage* message)
{
    base::History* history = message ? message->history() : nullptr;
    return history ? history->peer() : nullptr;
}

// Whether the settings of one level let a peer of `type` notify at `now`.
bool allows(const base::NotificationsSettings& settings, qint8 type, qint32 now)
{
    if (settings.allState().isMuted(now))
        return false;
    // The range is tested first, so a type such as 7 or -1 is not passed to state and counts as
    // not muted at this level.
    return type < 0 || type >= kPeerTypeCount || !settings.state(type).isMuted(now);
}

const PeerId kNoPeer{};

}  // namespace

DesktopNotifier::DesktopNotifier() = default;

DesktopNotifier::~DesktopNotifier()
{
    clear();
}

bool DesktopNotifier::shouldNotify(const base::HistoryBaseMessage* message) const
{
    if (!config::appSettings().desktopNotifications())
        return false;
    base::RVPeerData* peer = peerOf(message);
    if (!peer)
        return false;
    const qint32 now = appClock()->serverTime();
    // The mutes are tested from the account down to the peer, and one is enough to refuse. A
    // missing account manager, persistent account or model skips its level.
    if (base::AccountManager* accounts = base::AccountManager::instance()) {
        if (base::PersistentAccount* account = accounts->account()->asPersistent()) {
            if (!allows(account->notificationsSettings(), peer->type(), now))
                return false;
        }
    }
    if (base::RVModel* model = peer->model()) {
        if (!allows(*model->notificationsSettings(), peer->type(), now))
            return false;
    }
    if (peer->notifySettings().isMuted(now))
        return false;
    base::Context* context = peer->context();
    // The open chat stays quiet while the user can see it. With chat A open, a message in A is
    // refused and one in B passes; once the application leaves the foreground, A passes as well.
    if (AppServices::instance()->isInForeground() && UiFacade::instance()->isHistoryViewActive() &&
        context && context->isCurrent())
        return context->currentPeer() != peer->peerId();
    return true;
}

bool DesktopNotifier::notifyMessage(base::HistoryBaseMessage* message, bool withSound,
                                    DesktopNotification::MessageResultFn onMessageResult)
{
    if (!message || !shouldNotify(message))
        return false;
    // The sound goes with the arrival, not with the popup: it plays even if the record then waits
    // in the queue or is dropped by showPopup.
    if (config::appSettings().playSound() && withSound)
        playSound();

    base::RVPeerData* peer = peerOf(message);
    DesktopNotification record;
    record.text = message->previewText();
    record.title = peer->name();
    if (peer->type() == PeerId::Chat && message->sender())
        record.subtitle = message->sender()->name();
    record.peer = peer;
    record.message = message;
    record.onMessageResult = std::move(onMessageResult);
    record.organizationId = message->history()->organizationId();
    record.messagePeer = peer->peerId();
    record.messageId = message->id();
    enqueue(record);
    showNext();
    return true;
}

void DesktopNotifier::showMessageNotification(const QString& text,
                                              DesktopNotification::ResultFn onResult)
{
    DesktopNotification record;
    record.text = text;
    notify(record, true, std::move(onResult), QString());
}

void DesktopNotifier::notify(const QString& text, const QString& title, const QString& subtitle,
                             const QString& acceptLabel, const QString& rejectLabel,
                             base::RVPeerData* peer, bool persistent, bool immediate,
                             DesktopNotification::ResultFn onResult)
{
    DesktopNotification record;
    record.text = text;
    record.title = title;
    record.subtitle = subtitle;
    record.acceptLabel = acceptLabel;
    record.rejectLabel = rejectLabel;
    record.peer = peer;
    record.persistent = persistent;
    notify(record, immediate, std::move(onResult), QString());
}

void DesktopNotifier::notify(const DesktopNotification& content, bool immediate,
                             DesktopNotification::ResultFn onResult, const QString& key)
{
    // With message null, showPopup skips its lock, deletion and mute checks, and a withdrawal for
    // one organisation leaves the record in the queue.
    DesktopNotification record = content;
    record.message = nullptr;
    record.onMessageResult = {};
    record.organizationId = 0;
    record.messagePeer = PeerId();
    record.messageId = 0;
    record.key = key;
    record.onResult = std::move(onResult);
    if (config::appSettings().playSound())
        playSound();
    if (!immediate) {
        enqueue(record);
        showNext();
        return;
    }
    // An immediate notice discards everything waiting and overwrites a displayed record, whose
    // callback is then not called. It goes straight to showPopup, so neither suppressed_ nor
    // showing_ holds it back.
    clearQueue();
    sweep(0, kNoPeer);
    UiFacade::instance()->animateTrayBadge();
    showPopup(record);
}

void DesktopNotifier::removeNotifications(qint32 organizationId, const PeerId& peer,
                                          qint32 maxMessageId)
{
    // Organisation 0 drops plain notices as well, while another organisation touches message
    // records only. For a peer and maxMessageId 40, its records 38 and 40 go and 41 stays.
    if (organizationId == 0) {
        clearQueue();
    } else {
        queue_.removeIf([&](const DesktopNotification& record) {
            if (!record.message || record.organizationId != organizationId)
                return false;
            if (peer.type == PeerId::None)
                return true;
            return record.messagePeer == peer && record.messageId <= maxMessageId;
        });
    }
    sweep(organizationId, peer);
}

void DesktopNotifier::removeNotification(const QString& key)
{
    queue_.removeIf([&key](const DesktopNotification& record) { return record.key == key; });
    // A withdrawal that emptied the queue ends `showing_` while the popup still
    // shows its record: that record's key closes it all the same.
    const bool displayed = current_.key == key && popup_;
    if (!showing_ && !displayed)
        return;
    if (displayed) {
        releasePopup();
        // Nobody will answer the closed popup: the oldest waiting record
        // takes its place at once.
        showing_ = false;
        showNext();
    } else if (current_.key != key) {
        // Another record is on display. If nothing is left waiting, showing_ ends, so the next
        // record raised replaces the popup's content without waiting for an answer.
        showing_ = !queue_.isEmpty();
    }
}

void DesktopNotifier::removeContextNotifications(const base::Context* context)
{
    if (!context)
        return;
    const qint32 organizationId = context->organizationId();
    const base::RVModel* model = context->model();
    const auto belongs = [&](const DesktopNotification& record) {
        return (record.message && record.organizationId == organizationId) ||
               (record.peer && record.peer->model() == model);
    };
    queue_.removeIf(belongs);
    if (organizationId != 0)
        system::removeDeliveredNotifications(organizationId, quint8(kNoPeer.type), kNoPeer.id);
    if (!showing_ || !belongs(current_))
        return;
    // Nobody will answer the closed popup, and its record points into the
    // model: the next waiting record takes its place.
    releasePopup();
    current_ = DesktopNotification();
    showing_ = false;
    showNext();
}

void DesktopNotifier::clear()
{
    clearQueue();
    sweep(0, kNoPeer);
    releasePopup();
    showing_ = false;
}

void DesktopNotifier::setSuppressed(bool suppressed)
{
    if (suppressed == suppressed_)
        return;
    // A displayed popup is left alone. Records raised meanwhile are queued and still count towards
    // kMaxQueued.
    suppressed_ = suppressed;
    if (!suppressed_)
        showNext();
}

void DesktopNotifier::onLocked()
{
    if (!showing_ || !current_.message)
        return;
    releasePopup();
    // Nobody will answer the closed popup; waiting messages are dropped while
    // locked, other notices show.
    showing_ = false;
    // Relies on AppServices already reporting the lock: showPopup then drops waiting message
    // records one after another until a plain notice comes up or the queue ends.
    showNext();
}

void DesktopNotifier::onPopupResult(int result)
{
    // Copied because the callback may raise or withdraw notifications and so change current_ while
    // its own function object is still running.
    const DesktopNotification answered = current_;
    if (answered.onResult)
        answered.onResult(result);
    else if (answered.onMessageResult)
        answered.onMessageResult(result, answered.message);
    showing_ = false;
    if (!queue_.isEmpty())
        showNext();
    // Also when every waiting record was dropped instead of shown.
    if (!showing_ && queue_.isEmpty())
        releasePopup();
}

void DesktopNotifier::enqueue(const DesktopNotification& record)
{
    queue_.append(record);
    // The oldest records give way: a sixteenth pushes out the first. Their callbacks are not
    // called.
    if (queue_.size() > kMaxQueued)
        queue_.remove(0, queue_.size() - kMaxQueued);
}

void DesktopNotifier::showNext()
{
    if (queue_.isEmpty() || suppressed_ || showing_)
        return;
    // The record leaves the queue before showPopup runs. showPopup calls back here for a dropped
    // record, and the recursion ends because each round shortens the queue.
    showPopup(queue_.takeFirst());
}

void DesktopNotifier::showPopup(const DesktopNotification& record)
{
    // Switched off, its chat muted or the message deleted while it waited, or
    // the application is locked behind its passcode, where a message's sender
    // and text must not show: dropped, and the next one is shown. A queued
    // message stays in the model: clearing its history withdraws it first.
    if (record.message && (AppServices::instance()->isLocked() || record.message->isDeleted() ||
                           !shouldNotify(record.message))) {
        showNext();
        return;
    }
    UiFacade* facade = UiFacade::instance();
    facade->animateTrayBadge();
    if (!popup_)
        popup_ = facade->createNotificationPopup(this);
    current_ = record;
    facade->setNotification(popup_.data(), record);
    showing_ = true;
}

void DesktopNotifier::clearQueue()
{
    queue_.clear();
}

void DesktopNotifier::sweep(qint32 organizationId, const PeerId& peer)
{
    // The popup goes when the system call returns false and nothing waits. Whatever that call
    // returned, showing_ ends once the queue is empty and otherwise stays as it was.
    if (!system::removeDeliveredNotifications(organizationId, quint8(peer.type), peer.id) &&
        queue_.isEmpty())
        releasePopup();
    if (showing_)
        showing_ = !queue_.isEmpty();
}

void DesktopNotifier::releasePopup()
{
    // Deletion is deferred because this can run inside a call made by the popup, as through
    // onPopupResult. Clearing popup_ at once makes the next showPopup create a new one.
    if (QObject* popup = popup_.data())
        popup->deleteLater();
    popup_ = nullptr;
}

void DesktopNotifier::playSound()
{
    mmedia::Player::instance()->play(kNewMessageSound, false);
}

}  // namespace crv
