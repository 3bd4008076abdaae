#pragma once

#include <QDateTime>
#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

namespace tl {
class TLUserStatus;
}
namespace tl::users::availability {
class TLAvailabilityStatus;
class TL_availabilityStatus;
}  // namespace tl::users::availability

namespace crv::base {

// A user's presence as one time: the end of the online state for a user shown
// online, the moment last seen otherwise, 0 when nothing is known. Compared
// with the server time.
class RVUserStatus {
public:
    enum State : qint32 { Unknown = 0, Online = 1, Offline = 2 };

    explicit RVUserStatus(qint32 time = 0) : time_(time) {}
    // Online and offline statuses carry a time; the other kinds give 0.
    explicit RVUserStatus(const QSharedPointer<tl::TLUserStatus>& status);

    // The time a protocol status stands for. A user gone offline was last
    // seen before the current server second, also when the server's clock
    // runs ahead of ours: an offline status never reads as online.
    static qint32 timeOf(tl::TLUserStatus* status);

    qint32 time() const { return time_; }
    qint32 state() const;
    // Empty when nothing is known, "Online", or the last-seen text.
    QString text() const;

    static QString lastSeenText(qint32 seconds);

private:
    qint32 time_;
};

// The availability a business user declares for itself.
class RVBusinessExtendedAvailability {
public:
    enum Type : qint32 {
        Undefined = -1,
        Available = 0,
        AvailableUntil = 1,
        AvailableAsBackup = 2,
        Unavailable = 3,
    };
    // expiresAt of an availability without end.
    static constexpr qint32 kNoEnd = 2147483647;

    explicit RVBusinessExtendedAvailability(qint32 type) : type_(type) {}
    // A limited availability that has expired reads as undefined.
    explicit RVBusinessExtendedAvailability(
        const tl::users::availability::TL_availabilityStatus& status);

    // Null for an undefined or unknown type: nothing can be sent.
    QSharedPointer<tl::users::availability::TLAvailabilityStatus> toTL() const;
    QString text() const;

    qint32 type() const { return type_; }
    void setType(qint32 type) { type_ = type; }
    qint32 expiresAt() const { return expiresAt_; }
    QDateTime localExpiresAt() const;
    void setExpiresAt(const QDateTime& time);

private:
    qint32 type_;
    qint32 expiresAt_ = kNoEnd;
};

}  // namespace crv::base
