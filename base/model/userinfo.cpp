/*
 * Holds the profile details of a person, the texts and commands of a bot, and a daily time range,
 * each built from protocol objects; the profile and the range can also be turned back into them.
 * RVUserExtendedInfo lets a caller ask which of the two infos it has and get the typed pointer
 * without a cast. RVTimeInterval stores bare UTC times of day, so its local views need a date to
 * find the zone offset and the right day.
 */
#include "base/model/userinfo.h"

#include "base/model/tltext.h"
#include "tl/schema/bot/bot.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/users.h"

#include <QDateTime>

namespace crv::base {

namespace {

// The gender dialog passes the code in a signal.
const int kGenderMetaType = qRegisterMetaType<RVUserInfo::Gender>("base::RVUserInfo::Gender");

// Gives an invalid QTime for a null or empty protocol time, and QTime itself is invalid for parts
// out of range, such as hour 24. RVTimeInterval::isValid() relies on this.
QTime timeOf(const QSharedPointer<tl::TLTime>& time)
{
    tl::TL_time* t = time ? time->asTime() : nullptr;
    if (!t)
        return QTime();
    return QTime(t->hours.value, t->minutes.value, t->seconds.value, 0);
}

// Expects a valid time: an invalid QTime reports -1 for its hour, minute and second.
QSharedPointer<tl::TLTime> timeToTL(const QTime& time)
{
    return QSharedPointer<tl::TL_time>::create(time.hour(), time.minute(), time.second());
}

// Invalid for an invalid time.
QDateTime utcOn(const QDate& date, const QTime& time)
{
    return time.isValid() ? QDateTime(date, time, Qt::UTC) : QDateTime();
}

// Only the time of day is kept, the UTC date is dropped: at UTC+3, 01:30 local becomes 22:30,
// which belongs to the previous UTC day. localOn() finds that day again.
QTime utcOfLocal(const QDate& date, const QTime& time)
{
    return time.isValid() ? QDateTime(date, time, Qt::LocalTime).toUTC().time() : QTime();
}

// The local time of day of a UTC time of day on the given local date. The
// UTC date is the one that lands on that local date, so that a time taken
// from local time that day (utcOfLocal) comes back unchanged, also on a day
// the zone's offset changes.
QTime localOn(const QDate& today, const QTime& time)
{
    const QDateTime utc = utcOn(today, time);
    if (!utc.isValid())
        return QTime();
    // At UTC+3, 22:30 UTC on 10 May is 01:30 on 11 May, so offset 0 misses 10 May; offset -1
    // starts from 9 May and lands on 10 May at 01:30.
    for (const int days : {0, -1, 1}) {
        const QDateTime local = utc.addDays(days).toLocalTime();
        if (local.date() == today)
            return local.time();
    }
    // Reached when none of the three days lands on the date. A local day shortened to 23 hours has
    // one hour of UTC times without a counterpart; these use the plain conversion.
    return utc.toLocalTime().time();
}

}  // namespace

RVUserExtendedInfo::~RVUserExtendedInfo() = default;

// The base answers false or null to each question, and each derived class overrides the ones about
// itself, so a null pointer means the other kind of info.
bool RVUserExtendedInfo::isBotInfo() const
{
    return false;
}

RVBotInfo* RVUserExtendedInfo::toBotInfo()
{
    return nullptr;
}

const RVBotInfo* RVUserExtendedInfo::toBotInfo() const
{
    return nullptr;
}

bool RVUserExtendedInfo::isUserInfo() const
{
    return false;
}

RVUserInfo* RVUserExtendedInfo::toUserInfo()
{
    return nullptr;
}

RVUserInfo::RVUserInfo(const QString& realFirstName, const QString& realLastName, Gender gender,
                       const QDate& birthday, const QString& country, const QString& organization,
                       const QString& title, const QString& email, const QString& about)
    : realFirstName_(realFirstName),
      realLastName_(realLastName),
      gender_(gender),
      birthday_(birthday),
      country_(country),
      organization_(organization),
      title_(title),
      email_(email),
      about_(about)
{
    // Only marks the constant as used; the registration runs in its initializer.
    Q_UNUSED(kGenderMetaType);
}

RVUserInfo::RVUserInfo(const tl::TL_userInfo& info)
    : realFirstName_(fromTLstring(info.realFirstName)),
      realLastName_(fromTLstring(info.realLastName)),
      country_(fromTLstring(info.country)),
      organization_(fromTLstring(info.organization)),
      title_(fromTLstring(info.title)),
      email_(fromTLstring(info.email)),
      about_(fromTLstring(info.about))
{
    // A null or other gender leaves the member's default, NotSpecified.
    if (info.gender && info.gender->asGenderMale())
        gender_ = Male;
    else if (info.gender && info.gender->asGenderFemale())
        gender_ = Female;
    // An empty or missing date leaves the birthday invalid. The date is taken in local time,
    // matching the local midnight written by toInputUserInfo().
    if (tl::TL_dateTime* date = info.birthday ? info.birthday->asDateTime() : nullptr)
        birthday_ = QDateTime::fromSecsSinceEpoch(qint64(date->timestamp_.value)).date();
}

RVUserInfo::~RVUserInfo() = default;

QSharedPointer<tl::TL_inputUserInfo> RVUserInfo::toInputUserInfo() const
{
    auto input = QSharedPointer<tl::TL_inputUserInfo>::create();
    input->realFirstName = realFirstName_;
    input->realLastName = realLastName_;
    switch (gender_) {
        case Male:
            input->gender = QSharedPointer<tl::TL_genderMale>::create();
            break;
        case Female:
            input->gender = QSharedPointer<tl::TL_genderFemale>::create();
            break;
        default:
            // Gender and birthday are sent as explicit "not specified" and "empty" objects, so
            // neither field is left null.
            input->gender = QSharedPointer<tl::TL_genderNotSpecified>::create();
            break;
    }
    if (birthday_.isValid()) {
        auto date = QSharedPointer<tl::TL_dateTime>::create();
        // Birthdays before 1970 are negative and wrap in the unsigned field; the constructor's
        // cast to qint64 undoes it. At UTC+3, 1 January 1970 starts at -10800 and reads back as
        // -10800.
        date->timestamp_.value = quint64(birthday_.startOfDay().toSecsSinceEpoch());
        input->birthday = date;
    } else {
        input->birthday = QSharedPointer<tl::TL_dateTimeEmpty>::create();
    }
    input->country = country_;
    input->email = email_;
    input->about = about_;
    input->title = title_;
    input->organization = organization_;
    return input;
}

bool RVUserInfo::operator==(const RVUserInfo& other) const
{
    return realFirstName_ == other.realFirstName_ && realLastName_ == other.realLastName_ &&
           gender_ == other.gender_ && birthday_ == other.birthday_ && country_ == other.country_ &&
           organization_ == other.organization_ && title_ == other.title_ &&
           email_ == other.email_ && about_ == other.about_;
}

RVBotInfo::RVBotInfo(const tl::bot::TL_botInfo& info)
{
    update(info);
}

RVBotInfo::RVBotInfo(const tl::bot::TL_botInfo& info,
                     const QSharedPointer<tl::bot::TLBotState>& state)
{
    update(info);
    // Set only here from the server's state; a null state counts as not started, and update() does
    // not touch the flag.
    started_ = state && state->asBotStateStarted();
}

RVBotInfo::~RVBotInfo() = default;

void RVBotInfo::update(const tl::bot::TL_botInfo& info)
{
    about_ = fromTLstring(info.about);
    description_ = fromTLstring(info.description);
    // Without clearing, a repeated update would append the same commands again. Null entries and
    // other command types are skipped, and the order is kept.
    commands_.clear();
    for (const QSharedPointer<tl::bot::TLCommand>& item : info.supportedCommands) {
        if (tl::bot::TL_command* command = item ? item->asCommand() : nullptr)
            commands_.append({fromTLstring(command->command), fromTLstring(command->description)});
    }
}

RVTimeInterval::RVTimeInterval(const QTime& from, const QTime& to, bool fromLocal)
    : from_(from), to_(to)
{
    if (!fromLocal)
        return;
    // Both ends are converted with one date, so a midnight passing between two lookups cannot give
    // them different days.
    const QDate today = QDate::currentDate();
    from_ = utcOfLocal(today, from);
    to_ = utcOfLocal(today, to);
}

RVTimeInterval::RVTimeInterval(const tl::TL_timeInterval& interval)
    : from_(timeOf(interval.from)), to_(timeOf(interval.to))
{
}

QTime RVTimeInterval::localFrom(const QDate& today) const
{
    return localOn(today, from_);
}

QTime RVTimeInterval::localTo(const QDate& today) const
{
    return localOn(today, to_);
}

// Only the distance between the two local dates matters. At UTC+3, 20:00 to 22:00 UTC is 23:00 to
// 01:00 local, which is true; 22:00 to 02:00 UTC is 01:00 to 05:00 on one local day, which is
// false.
bool RVTimeInterval::endsNextDay(const QDate& today) const
{
    // The range runs forward from its start: an end not after the start is
    // on the following day.
    const QDateTime start = utcOn(today, from_);
    QDateTime end = utcOn(today, to_);
    if (!start.isValid() || !end.isValid())
        return false;
    // Equal ends count as a full 24 hours, not as an empty range.
    if (to_ <= from_)
        end = end.addDays(1);
    return end.toLocalTime().date() > start.toLocalTime().date();
}

QSharedPointer<tl::TL_timeInterval> RVTimeInterval::toTL() const
{
    return QSharedPointer<tl::TL_timeInterval>::create(timeToTL(from_), timeToTL(to_));
}

}  // namespace crv::base
