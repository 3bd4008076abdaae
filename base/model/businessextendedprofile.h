#pragma once

#include "base/model/businessavailability.h"
#include "base/model/userstatustext.h"

#include <QDateTime>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace crv::base {

class RVBusinessProfileOwner;

// A business user's extended profile, parsed from the JSON text the server
// sends, plus the availability the user declares. Only the availability
// changes after parsing.
class RVBusinessExtendedProfile {
public:
    // Null, with an ERROR line, for an empty or invalid text or one without
    // a "data" object holding a "doctor" object. The whole text is logged.
    static QSharedPointer<RVBusinessExtendedProfile> fromJson(RVBusinessProfileOwner* owner,
                                                              const QString& json);

    explicit RVBusinessExtendedProfile(RVBusinessProfileOwner* owner) : owner_(owner) {}

    QString fullName() const { return fullName_; }
    QStringList specializations() const { return specializations_; }
    float averageRating() const { return averageRating_; }
    qint32 totalRatings() const { return totalRatings_; }
    QString mobile() const { return mobile_; }
    QString email() const { return email_; }
    QStringList socialLinks() const { return socialLinks_; }
    QString bio() const { return bio_; }
    RVBusinessSchedule workingHours() const { return workingHours_; }
    QStringList qualifications() const { return qualifications_; }
    QStringList languages() const { return languages_; }
    QString healthLicenseNumber() const { return healthLicenseNumber_; }
    RVBusinessExtendedAvailability availability() const { return availability_; }

    // Country, city and the street lines that are not empty, joined by ", ".
    QString addressText() const;
    // No full name: treated as no profile.
    bool isEmpty() const { return fullName_.isEmpty(); }

    // Neither notifies; the owner does.
    void setAvailability(const RVBusinessExtendedAvailability& availability)
    {
        availability_ = availability;
    }
    void setAvailabilityExpiresAt(const QDateTime& time) { availability_.setExpiresAt(time); }

private:
    RVBusinessProfileOwner* owner_;
    QString fullName_;
    QStringList specializations_;
    float averageRating_ = 0;
    qint32 totalRatings_ = 0;
    QString mobile_;
    QString email_;
    QString city_;
    QString streetAddress1_;
    QString streetAddress2_;
    QString countryCode_;
    QString country_;
    RVBusinessExtendedAvailability availability_{RVBusinessExtendedAvailability::Undefined};
    QStringList socialLinks_;
    RVBusinessSchedule workingHours_;
    QString bio_;
    QStringList qualifications_;
    QStringList languages_;
    QString healthLicenseNumber_;
};

// The day (1 Monday ... 7 Sunday) whose short name in the default locale is
// the name, in any letter case; -1 when none is.
int dayOfWeekFromName(const QString& name);
// The English name of the language of a locale code ("fr": "French"); empty
// when no locale has the code.
QString languageFromCode(const QString& code);

}  // namespace crv::base
