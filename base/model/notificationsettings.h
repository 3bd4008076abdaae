#pragma once

#include "net/error.h"
#include "net/rpcsender.h"

#include <QSet>
#include <QSharedPointer>

#include <array>

namespace tl {
class RVLVoid;
class TLNotifySettingState;
}  // namespace tl

namespace crv::base {

class Context;

// One mute state. muteUntil is server time in Unix seconds: 0 enabled,
// 0x7fffffff disabled for good, otherwise muted up to and including that
// second.
class NotificationsState {
public:
    static constexpr qint32 kEnabled = 0;
    static constexpr qint32 kDisabled = 0x7fffffff;

    NotificationsState(bool enabled = true, bool showPreviews = true)
        : muteUntil_(enabled ? kEnabled : kDisabled), showPreviews_(showPreviews)
    {
    }
    explicit NotificationsState(const QSharedPointer<tl::TLNotifySettingState>& state);

    qint32 muteUntil() const { return muteUntil_; }
    bool showPreviews() const { return showPreviews_; }
    bool isMuted(qint32 now) const { return muteUntil_ >= now; }
    bool isEnabled(qint32 now) const { return muteUntil_ < now; }
    // Disabled when enabled at `now`, else enabled; the previews flag stays.
    NotificationsState toggled(qint32 now) const;
    QSharedPointer<tl::TLNotifySettingState> toTL() const;

    friend bool operator==(const NotificationsState&, const NotificationsState&) = default;

private:
    NotificationsState(qint32 muteUntil, bool showPreviews, int)
        : muteUntil_(muteUntil), showPreviews_(showPreviews)
    {
    }

    qint32 muteUntil_;
    bool showPreviews_;
};

class NotificationsSettingsSubscriber {
public:
    virtual ~NotificationsSettingsSubscriber() = default;
    virtual void onNotificationsSettingsChanged() = 0;
};

// The states of one level: one for all peers and one per peer type code
// (0 to 5). Subscribers are not owned; each removes itself before it goes.
class NotificationsSettings {
public:
    static constexpr int kTypeCount = 6;

    const NotificationsState& allState() const { return all_; }
    const NotificationsState& state(int type) const { return types_[size_t(type)]; }
    // An equal state changes nothing and tells nobody.
    void setAllState(const NotificationsState& state);
    void setState(int type, const NotificationsState& state);
    // Back to the start values; tells every subscriber even when nothing
    // changed.
    virtual void reset();

    void addSubscriber(NotificationsSettingsSubscriber* subscriber);
    void removeSubscriber(NotificationsSettingsSubscriber* subscriber);

private:
    void notifySubscribers();

    NotificationsState all_;
    std::array<NotificationsState, kTypeCount> types_;
    QSet<NotificationsSettingsSubscriber*> subscribers_;
};

// What the settings dialog changes through. Only the peer types 0 to 3 are
// sent; the local settings change when the server's update comes back.
class NotificationsSettingsController {
public:
    virtual ~NotificationsSettingsController() = default;
    virtual void updateState(int peerType, const NotificationsState& state) = 0;
    virtual void resetAll() = 0;
};

// The account level. Destroying it cancels its pending requests.
class AccountNotificationsController : public NotificationsSettingsController,
                                       public rpc::RpcSender {
public:
    void updateState(int peerType, const NotificationsState& state) override;
    void resetAll() override;

    // Reply handlers.
    void onUpdated(QSharedPointer<tl::RVLVoid> result);
    void onUpdateFailed(Error error);
    void onResetDone(QSharedPointer<tl::RVLVoid> result);
    void onResetFailed(Error error);
};

// The level of the user in one organisation, through its context's request
// object; without a context nothing is sent.
class UserNotificationsController : public NotificationsSettingsController {
public:
    explicit UserNotificationsController(Context* context) : context_(context) {}

    void updateState(int peerType, const NotificationsState& state) override;
    void resetAll() override;

private:
    Context* context_;
};

}  // namespace crv::base
