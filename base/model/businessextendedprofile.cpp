/*
 * Parses the JSON text of a business profile into a model object and supplies the small lookups
 * for day and language names that the parsing needs. fromJson() first passes a row of guards, each
 * of which logs an error and returns null, and creates the profile only after them. From there on
 * parsing is lenient: a missing or mistyped field becomes an empty string, a zero or a skipped
 * entry. The result is therefore either null or a profile whose fields may be empty.
 */
#include "base/model/businessextendedprofile.h"

#include "app/core/applog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QLocale>

namespace crv::base {

namespace {

void logJson(AppLog::MessageType type, const char* message, const QString& json)
{
    AppLog::instance()->msgv(nullptr, type, true, LogNormal, message, json);
}

// Builds the code, the issuer and the dates on lines of their own, for example "MD", then "City
// Board", then "2015-01-01 - 2019-06-30". A missing code leaves its line empty.
QString qualificationText(const QJsonObject& qualification)
{
    QString text = qualification.value(QLatin1String("code")).toString() + QLatin1Char('\n') +
                   qualification.value(QLatin1String("issuer")).toString();
    const QString dateFormat = QStringLiteral("yyyy-MM-dd");
    const QDateTime from = QDateTime::fromString(
        qualification.value(QLatin1String("fromDate")).toString(), Qt::ISODateWithMs);
    // A missing or unreadable date parses to an invalid QDateTime and is left out of the text.
    if (from.isValid())
        text += QLatin1Char('\n') + from.toString(dateFormat);
    const QDateTime to = QDateTime::fromString(
        qualification.value(QLatin1String("toDate")).toString(), Qt::ISODateWithMs);
    if (to.isValid())
        text += QStringLiteral(" - ") + to.toString(dateFormat);
    return text;
}

}  // namespace

QSharedPointer<RVBusinessExtendedProfile> RVBusinessExtendedProfile::fromJson(
    RVBusinessProfileOwner* owner, const QString& json)
{
    logJson(AppLog::Info, "Profile JSON", json);
    if (json.isEmpty()) {
        logJson(AppLog::Error, "RVBusinessExtendedProfile::fromJson() json is empty:", json);
        return {};
    }
    // UTF-8 whatever the process's locale is.
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (document.isNull()) {
        logJson(AppLog::Error, "RVBusinessExtendedProfile::fromJson() json doc is invalid:", json);
        return {};
    }
    // toObject() returns an empty object for a missing key or a value of another type, so the one
    // isEmpty() test covers those cases as well as a literal {}.
    const QJsonObject data = document.object().value(QLatin1String("data")).toObject();
    if (data.isEmpty()) {
        logJson(AppLog::Error, "RVBusinessExtendedProfile::fromJson() data field is empty:", json);
        return {};
    }
    const QJsonObject doctor = data.value(QLatin1String("doctor")).toObject();
    if (doctor.isEmpty()) {
        logJson(AppLog::Error,
                "RVBusinessExtendedProfile::fromJson() doctor field is empty:", json);
        return {};
    }

    auto profile = QSharedPointer<RVBusinessExtendedProfile>::create(owner);
    RVBusinessExtendedProfile& p = *profile;
    // An entry without a name still adds an empty string, so the list has as many elements as the
    // array.
    for (const QJsonValue& item : doctor.value(QLatin1String("specializations")).toArray())
        p.specializations_.append(item.toObject().value(QLatin1String("name")).toString());
    p.averageRating_ = float(doctor.value(QLatin1String("averageRating")).toDouble(0));
    // toInt() also falls back to 0 for a number that is not whole, such as 4.5.
    p.totalRatings_ = doctor.value(QLatin1String("totalRatings")).toInt(0);
    p.mobile_ = doctor.value(QLatin1String("mobile")).toString();

    const QJsonObject user = doctor.value(QLatin1String("user")).toObject();
    QStringList nameParts;
    for (const char* key : {"firstName", "secondName", "thirdName", "lastName"}) {
        const QString part = user.value(QLatin1String(key)).toString();
        // Empty parts are skipped so that the join leaves no double spaces: "Ann", "", "", "Lee"
        // gives "Ann Lee". With no part at all the full name is empty, and isEmpty() then reports
        // the profile as empty.
        if (!part.isEmpty())
            nameParts.append(part);
    }
    p.fullName_ = nameParts.join(QLatin1Char(' '));
    p.email_ = user.value(QLatin1String("email")).toString();
    p.healthLicenseNumber_ = user.value(QLatin1String("healthLicenseNumber")).toString();

    const QJsonObject address = doctor.value(QLatin1String("address")).toObject();
    p.city_ = address.value(QLatin1String("city")).toString();
    p.streetAddress1_ = address.value(QLatin1String("streetAddress1")).toString();
    p.streetAddress2_ = address.value(QLatin1String("streetAddress2")).toString();
    const QJsonObject country = address.value(QLatin1String("country")).toObject();
    p.countryCode_ = country.value(QLatin1String("countryCode")).toString();
    p.country_ = country.value(QLatin1String("country")).toString();

    for (const QJsonValue& link : doctor.value(QLatin1String("socialLinks")).toArray())
        p.socialLinks_.append(link.toString());

    for (const QJsonValue& item : doctor.value(QLatin1String("workingHours")).toArray()) {
        const QJsonObject entry = item.toObject();
        const int day = dayOfWeekFromName(entry.value(QLatin1String("day")).toString());
        // An unknown day name drops the entry with all its time ranges. The cast to Qt::DayOfWeek
        // below relies on a number from 1 to 7.
        if (day == -1)
            continue;
        for (const QJsonValue& range : entry.value(QLatin1String("openTimeRanges")).toArray()) {
            const QJsonObject times = range.toObject();
            // The format requires seconds: "09:00:00" parses, while "09:00" gives an invalid
            // QTime.
            const QString format = QStringLiteral("hh:mm:ss");
            const QTime open =
                QTime::fromString(times.value(QLatin1String("openTime")).toString(), format);
            const QTime close =
                QTime::fromString(times.value(QLatin1String("closeTime")).toString(), format);
            // Each range becomes an item of its own with a single day, so a Monday open both
            // mornings and afternoons adds two items.
            p.workingHours_.addItem(RVTimeInterval(open, close, false), {Qt::DayOfWeek(day)});
        }
    }

    p.bio_ = doctor.value(QLatin1String("bio")).toString();
    for (const QJsonValue& item : doctor.value(QLatin1String("qualifications")).toArray())
        p.qualifications_.append(qualificationText(item.toObject()));
    for (const QJsonValue& item : doctor.value(QLatin1String("languages")).toArray()) {
        QString name = languageFromCode(item.toString());
        // A code that no locale has is left out instead of showing as a blank language.
        if (name.isEmpty())
            continue;
        // U+200E is the left-to-right mark; it is put only before names written from right to
        // left.
        if (name.isRightToLeft())
            name.prepend(QChar(0x200E));
        p.languages_.append(name);
    }
    return profile;
}

QString RVBusinessExtendedProfile::addressText() const
{
    QStringList parts;
    // Goes from the widest part to the narrowest and passes over empty ones, so no stray commas
    // appear. The country code is not part of the text.
    for (const QString* part : {&country_, &city_, &streetAddress1_, &streetAddress2_}) {
        if (!part->isEmpty())
            parts.append(*part);
    }
    return parts.join(QStringLiteral(", "));
}

int dayOfWeekFromName(const QString& name)
{
    // The server writes the English abbreviations, whatever the interface
    // language is.
    static const QStringList names = [] {
        const QLocale locale(QLocale::English, QLocale::UnitedStates);
        QStringList list;
        for (int day = 1; day <= 7; ++day)
            list.append(locale.dayName(day, QLocale::ShortFormat).toLower());
        return list;
    }();
    // The list starts with Monday at index 0, hence the plus one: "Wed" is found at index 2 and
    // gives 3. The full "Wednesday" matches nothing and gives -1.
    const int index = names.indexOf(name.toLower());
    return index < 0 ? -1 : index + 1;
}

QString languageFromCode(const QString& code)
{
    // Built once, on the first call, because it holds every locale that Qt knows.
    static const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    for (const QLocale& locale : locales) {
        // Locale names look like "fr_FR", and only the part before the underscore is compared,
        // with letter case: "fr" matches, "FR" and "fr_FR" do not.
        if (locale.name().split(QLatin1Char('_')).first() == code)
            return QLocale::languageToString(locale.language());
    }
    return QString();
}

}  // namespace crv::base
