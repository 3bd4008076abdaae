#pragma once

#include "app/core/rvsingleton.h"
#include "base/values/peerid.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QtGlobal>

#include <functional>

class QObject;

namespace crv {

namespace base {
class Context;
class HistoryBaseMessage;
class RVPeerData;
}  // namespace base

// How the notification popup went away, as it reports it.
enum NotificationPopupResult : int {
    PopupIgnored = 0,   // hidden without a choice (time-out or any other hiding)
    PopupClicked = 1,   // the body was clicked
    PopupAccepted = 2,  // the first button
    PopupRejected = 3,  // the second button
    PopupClosed = 4,    // the close button
};

// One notification as it is queued and shown.
struct DesktopNotification {
    using ResultFn = std::function<void(int result)>;
    using MessageResultFn = std::function<void(int result, base::HistoryBaseMessage* message)>;

    QString text;
    QString title;
    QString subtitle;
    // A button is hidden while its label is empty.
    QString acceptLabel;
    QString rejectLabel;
    // Not owned; null shows the default picture.
    base::RVPeerData* peer = nullptr;
    // False: the popup hides itself after 4500 ms.
    bool persistent = false;
    // Not owned; the chat message announced, null for any other notice.
    base::HistoryBaseMessage* message = nullptr;
    // The caller's identity for withdrawing it; empty when none.
    QString key;
    ResultFn onResult;
    MessageResultFn onMessageResult;

    // Set by the notifier for a message record: where the message belongs,
    // so that withdrawals never read a message the model may already have
    // deleted.
    qint32 organizationId = 0;
    PeerId messagePeer;
    qint32 messageId = 0;
};

// Decides whether a new message sounds and notifies, keeps a short queue of
// notifications, shows them one at a time in the popup (made through the
// interface facade) and routes the popup's answer back to whoever raised
// it. Process-wide; the application's clean-up deletes it. GUI thread only.
class DesktopNotifier : public RVSingleton<DesktopNotifier> {
public:
    static constexpr int kMaxQueued = 15;
    static constexpr int kNewMessageSound = 3;

    DesktopNotifier();
    // Runs clear first.
    ~DesktopNotifier() override;
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;

    // True when a notification was queued. While the application is locked
    // the sound plays but no message popup shows.
    bool notifyMessage(base::HistoryBaseMessage* message, bool withSound,
                       DesktopNotification::MessageResultFn onMessageResult = {});
    // The setting, the mutes of the signed-in account, of the organisation and
    // of the peer, then whether the conversation is open in front.
    bool shouldNotify(const base::HistoryBaseMessage* message) const;
    // A plain notice shown at once in place of the queue.
    void showMessageNotification(const QString& text, DesktopNotification::ResultFn onResult = {});
    void notify(const QString& text, const QString& title, const QString& subtitle,
                const QString& acceptLabel, const QString& rejectLabel, base::RVPeerData* peer,
                bool persistent, bool immediate, DesktopNotification::ResultFn onResult);
    // The record's content; its message, key and callbacks are replaced by
    // the arguments.
    void notify(const DesktopNotification& record, bool immediate,
                DesktopNotification::ResultFn onResult, const QString& key);
    // Withdraws queued message notifications: all for organisation 0, those
    // of the organisation for peer type 255, else the peer's up to
    // maxMessageId.
    void removeNotifications(qint32 organizationId, const PeerId& peer, qint32 maxMessageId);
    // Withdraws the notifications raised under the key (exact match).
    void removeNotification(const QString& key);
    // Withdraws every notification of the Context's messages or peers, the
    // displayed one too, before its model lets them go.
    void removeContextNotifications(const base::Context* context);
    // Withdraws everything and closes the popup.
    void clear();
    // While set, queued notifications wait; releasing shows the oldest.
    void setSuppressed(bool suppressed);
    // The application was locked: a displayed message popup closes, so that
    // its sender and text do not stay over the lock screen.
    void onLocked();
    // The popup's answer for the displayed notification.
    void onPopupResult(int result);

    const QList<DesktopNotification>& queue() const { return queue_; }
    bool isShowing() const { return showing_; }
    bool isSuppressed() const { return suppressed_; }
    const DesktopNotification& current() const { return current_; }
    QObject* popup() const { return popup_.data(); }

private:
    void enqueue(const DesktopNotification& record);
    void showNext();
    void showPopup(const DesktopNotification& record);
    void clearQueue();
    void sweep(qint32 organizationId, const PeerId& peer);
    void releasePopup();
    void playSound();

    QList<DesktopNotification> queue_;
    QPointer<QObject> popup_;
    bool showing_ = false;
    bool suppressed_ = false;
    DesktopNotification current_;
};

}  // namespace crv
