/*
 * Turns a user's online status and a business availability status into states and display texts.
 * RVUserStatus reduces the protocol status to one time, which is compared with the server clock at
 * each call, so the state changes as time passes without a new status.
 * RVBusinessExtendedAvailability instead decides its type once, on construction, and can write
 * itself back to the protocol.
 */
#include "base/model/userstatustext.h"

#include "app/core/clock.h"
#include "base/model/tltext.h"
#include "tl/schema/root/userstatus.h"
#include "tl/schema/users/availability/availability.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace crv::base {

namespace {

// Marks the backup variant of the "available" protocol type. The constructor and toTL() must use
// the same text, or the variant would not survive a round trip.
const char kBackupMetadata[] = "availableAsBackup";

}  // namespace

RVUserStatus::RVUserStatus(const QSharedPointer<tl::TLUserStatus>& status)
    : time_(timeOf(status.data()))
{
}

// Packs the status into one number: 0 for unknown, the expiry for online, the last visit for
// offline.
qint32 RVUserStatus::timeOf(tl::TLUserStatus* status)
{
    if (!status)
        return 0;
    if (tl::TL_userStatusOnline* online = status->asUserStatusOnline())
        return online->expires.value;
    // state() treats a time at or after the present as online, so an offline time is held at least
    // one second in the past. With the server at 1000, a last visit of 1000 or 1005 is stored as
    // 999.
    if (tl::TL_userStatusOffline* offline = status->asUserStatusOffline())
        return std::min(offline->wasOnline.value, appClock()->serverTime() - 1);
    return 0;
}

qint32 RVUserStatus::state() const
{
    if (time_ == 0)
        return Unknown;
    // An online status turns into Offline by itself once its expiry has passed.
    return time_ >= appClock()->serverTime() ? Online : Offline;
}

QString RVUserStatus::text() const
{
    if (time_ == 0)
        return QString();
    const qint32 now = appClock()->serverTime();
    if (time_ >= now)
        return QCoreApplication::translate("QApplication", "Online");
    // Far apart times from the server are counted wide.
    const qint64 seconds = qint64(now) - time_;
    // With now at 1700000000 and a time of -1000000000 the gap is 2700000000, beyond qint32; it is
    // capped at 2147483647 and still reads as over a month.
    return lastSeenText(qint32(std::min<qint64>(seconds, std::numeric_limits<qint32>::max())));
}

// Checks run from the longest span down, and the division drops the remainder: 7199 seconds is "1
// hour", 7200 is "2 hours". Zero or negative input falls through to the last text.
QString RVUserStatus::lastSeenText(qint32 seconds)
{
    // 30 days are 2592000 seconds, so exactly that still reads "30 days ago" and one second more
    // is over a month.
    if (seconds >= 2592001)
        return QCoreApplication::translate("QApplication", "last seen over a month ago");
    if (seconds >= 172800)
        return QCoreApplication::translate("QApplication", "last seen %0 days ago")
            .arg(seconds / 86400);
    if (seconds >= 86400)
        return QCoreApplication::translate("QApplication", "last seen 1 day ago");
    if (seconds >= 7200)
        return QCoreApplication::translate("QApplication", "last seen %0 hours ago")
            .arg(seconds / 3600);
    if (seconds >= 3600)
        return QCoreApplication::translate("QApplication", "last seen 1 hour ago");
    if (seconds >= 120)
        return QCoreApplication::translate("QApplication", "last seen %0 minutes ago")
            .arg(seconds / 60);
    if (seconds >= 60)
        return QCoreApplication::translate("QApplication", "last seen 1 minute ago");
    return QStringLiteral("last seen just now");
}

// The type starts as Undefined and stays so when a dated availability has already ended.
RVBusinessExtendedAvailability::RVBusinessExtendedAvailability(
    const tl::users::availability::TL_availabilityStatus& status)
    : type_(Undefined), expiresAt_(status.expiresAt.value)
{
    // A missing type counts as unavailable too.
    if (!status.type || !status.type->asAvailabilityStatusTypeAvailable()) {
        type_ = Unavailable;
        return;
    }
    // Tested before the end time, so a backup status stays one whatever its expiry.
    if (fromTLstring(status.type->customMetadata) == QLatin1String(kBackupMetadata)) {
        type_ = AvailableAsBackup;
        return;
    }
    // Both values stand for no end, so they must be caught before the comparison below, where 0
    // would look long past.
    if (expiresAt_ == 0 || expiresAt_ == kNoEnd) {
        type_ = Available;
        return;
    }
    // The end is the server's time: so is the present it is compared with.
    if (qint64(appClock()->serverTime()) < qint64(expiresAt_))
        type_ = AvailableUntil;
}

// Available and AvailableUntil share one protocol type and differ only in the expiry sent along.
QSharedPointer<tl::users::availability::TLAvailabilityStatus> RVBusinessExtendedAvailability::toTL()
    const
{
    namespace av = tl::users::availability;
    QSharedPointer<av::TLAvailabilityStatusType> kind;
    switch (type_) {
        case Available:
        case AvailableUntil:
            kind = QSharedPointer<av::TL_availabilityStatusTypeAvailable>::create(
                tl::core::TLstring());
            break;
        case AvailableAsBackup:
            kind = QSharedPointer<av::TL_availabilityStatusTypeAvailable>::create(
                tl::core::TLstring(kBackupMetadata));
            break;
        case Unavailable:
            kind = QSharedPointer<av::TL_availabilityStatusTypeUnavailable>::create(
                tl::core::TLstring());
            break;
        default:
            // Undefined has no protocol form, so the caller gets a null pointer.
            return {};
    }
    return QSharedPointer<av::TL_availabilityStatus>::create(kind, expiresAt_);
}

QString RVBusinessExtendedAvailability::text() const
{
    switch (type_) {
        case Available:
            return QCoreApplication::translate("QApplication", "Available");
        case AvailableUntil:
            return QCoreApplication::translate("QApplication", "Available till ") +
                   localExpiresAt().toString(QStringLiteral("h:mm dd.MM.yyyy"));
        case AvailableAsBackup:
            return QCoreApplication::translate("QApplication", "Available as backup");
        case Unavailable:
            return QCoreApplication::translate("QApplication", "Unavailable");
        default:
            return QCoreApplication::translate("QApplication", "Undefined");
    }
}

QDateTime RVBusinessExtendedAvailability::localExpiresAt() const
{
    return QDateTime::fromSecsSinceEpoch(expiresAt_).toLocalTime();
}

// Changes the end only; the type decided on construction stays as it is.
void RVBusinessExtendedAvailability::setExpiresAt(const QDateTime& time)
{
    expiresAt_ = qint32(time.toUTC().toSecsSinceEpoch());
}

}  // namespace crv::base
