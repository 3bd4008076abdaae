// The extended business profile parsed from its JSON text, with the log
// lines read back from the log file.

#include "app/core/applog.h"
#include "base/model/businessextendedprofile.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using crv::AppLog;
using crv::base::RVBusinessExtendedProfile;

namespace {

// Checks that a profile is read from JSON text field by field, that unusable text gives a null
// profile, and that the expected lines reach the log. The doctor() helper wraps a fragment in the
// two outer objects that fromJson() requires, so a test writes only the fields it is about. The
// logger is shared by the process and writes to a file in a temporary directory; init() notes the
// size of the log before a test, and logText() returns what came after. The slot with the Arabic
// locale has to stay first, because later lookups of day names could no longer show which locale
// they were made under.
QString doctor(const QString& body)
{
    // The text put in by arg() is not searched again, so a fragment may itself contain a percent
    // sign.
    return QStringLiteral("{\"data\":{\"doctor\":{%1}}}").arg(body);
}

}  // namespace

class TestExtendedProfile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test calls this before each row of a data-driven test as well, not just once for each
    // function. The line counts in rejected() rely on it.
    void init();

    // First, so that the day names are looked up while it runs.
    void workingHoursUnderArabicInterface();
    void rejected_data();
    void rejected();
    void onlyKeysOfNoInterest();
    void fullName_data();
    void fullName();
    void numbers();
    void workingHours();
    void qualifications_data();
    void qualifications();
    void languages();
    void address();
    void everyField();
    void dayNames_data();
    void dayNames();
    void availability();
    void nonAsciiText();

private:
    QString logText();

    QTemporaryDir dir_;
    QString logPath_;
    // Counts bytes, not characters, since it is the size of the raw log.
    qint64 logStart_ = 0;
};

void TestExtendedProfile::initTestCase()
{
    // Fixes the locale so that the results do not depend on the settings of the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(dir_.isValid());
    logPath_ = dir_.filePath(QStringLiteral("t.log"));
    QVERIFY(AppLog::instance()->init(crv::LogNormal, logPath_));
}

void TestExtendedProfile::cleanupTestCase()
{
    // Runs after the last test, while the directory still exists. The logger outlives this object
    // and should not be left with a file in a directory about to be removed.
    AppLog::instance()->init(crv::LogNormal, QString());
}

void TestExtendedProfile::init()
{
    logStart_ = AppLog::instance()->logContent().size();
}

// What the current test wrote to the log file.
QString TestExtendedProfile::logText()
{
    // The cut is made on the bytes, before decoding. Cutting the decoded text at a byte offset
    // would go wrong as soon as the log held a character of more than one byte.
    return QString::fromUtf8(AppLog::instance()->logContent().mid(logStart_));
}

void TestExtendedProfile::workingHoursUnderArabicInterface()
{
    // The default locale that start-up makes of the Arabic interface language.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::UnitedStates));
    // The day names in the JSON are English whatever the interface language is, so they must not
    // be compared with the names of the default locale, which are Arabic here.
    const auto profile = RVBusinessExtendedProfile::fromJson(
        nullptr, doctor(QStringLiteral("\"workingHours\":["
                                       "{\"day\":\"mon\",\"openTimeRanges\":[{\"openTime\":\"08:00:"
                                       "00\",\"closeTime\":\"12:00:00\"}]},"
                                       "{\"day\":\"Sun\",\"openTimeRanges\":[{\"openTime\":\"09:00:"
                                       "00\",\"closeTime\":\"11:00:00\"}]}]")));
    // Restored before the first check: a failing check returns from the function and would leave
    // the Arabic locale to the tests that follow.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QList<crv::base::RVBusinessScheduleItem> items = profile->workingHours().items();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0).days, QList<Qt::DayOfWeek>{Qt::Monday});
    QCOMPARE(items.at(0).interval.from(), QTime(8, 0));
    QCOMPARE(items.at(1).days, QList<Qt::DayOfWeek>{Qt::Sunday});
    // Looked up after the switch back, so it shows that names first used under the Arabic locale
    // are still good later.
    QCOMPARE(crv::base::dayOfWeekFromName(QStringLiteral("tue")), 2);
}

void TestExtendedProfile::rejected_data()
{
    QTest::addColumn<QString>("json");
    // Only the start of the message; rejected() adds the JSON text that the log line must end
    // with.
    QTest::addColumn<QString>("error");
    QTest::newRow("empty text") << QString() << QStringLiteral("json is empty:");
    QTest::newRow("not json") << QStringLiteral("{\"data\": ")
                              << QStringLiteral("json doc is invalid:");
    QTest::newRow("empty object") << QStringLiteral("{}") << QStringLiteral("data field is empty:");
    // An array at the top has no data field of its own, and the object inside it is not searched.
    QTest::newRow("array") << QStringLiteral("[{\"data\":{\"doctor\":{\"bio\":\"x\"}}}]")
                           << QStringLiteral("data field is empty:");
    // A value of the wrong type is treated like a missing one and gets the same message.
    QTest::newRow("data not an object")
        << QStringLiteral("{\"data\":\"doctor\"}") << QStringLiteral("data field is empty:");
    QTest::newRow("no doctor") << QStringLiteral("{\"data\":{\"nurse\":{\"bio\":\"x\"}}}")
                               << QStringLiteral("doctor field is empty:");
    QTest::newRow("empty doctor") << QStringLiteral("{\"data\":{\"doctor\":{}}}")
                                  << QStringLiteral("doctor field is empty:");
}

void TestExtendedProfile::rejected()
{
    QFETCH(QString, json);
    QFETCH(QString, error);
    QVERIFY(RVBusinessExtendedProfile::fromJson(nullptr, json).isNull());
    // Exactly two lines: the text is logged before it is parsed, and then a single error follows,
    // so parsing stops at the first problem.
    const QStringList lines = logText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.at(0).contains(QStringLiteral("INFO Profile JSON ") + json) ||
                 (json.isEmpty() && lines.at(0).endsWith(QStringLiteral("INFO Profile JSON "))),
             qPrintable(lines.at(0)));
    const QString expected = QStringLiteral("ERROR RVBusinessExtendedProfile::fromJson() ") +
                             error + QLatin1Char(' ') + json;
    // Only the end is compared, because what the logger writes before the level is not part of
    // this test.
    QVERIFY2(lines.at(1).endsWith(expected), qPrintable(lines.at(1)));
}

void TestExtendedProfile::onlyKeysOfNoInterest()
{
    const auto profile =
        RVBusinessExtendedProfile::fromJson(nullptr, doctor(QStringLiteral("\"hobby\":\"golf\"")));
    // The doctor object is not empty, so there is a profile even though no key in it is known. An
    // empty doctor object gives null instead, so callers must test for both null and isEmpty().
    QVERIFY(profile);
    QVERIFY(profile->isEmpty());
    QVERIFY(profile->specializations().isEmpty());
    QCOMPARE(profile->averageRating(), 0.0f);
    QCOMPARE(profile->totalRatings(), 0);
    QVERIFY(profile->addressText().isEmpty());
    QVERIFY(profile->workingHours().items().isEmpty());
    // The type is -1 until one is set, and the expiry is the largest signed 32-bit number, so no
    // other int time lies after it.
    QCOMPARE(profile->availability().type(), -1);
    QCOMPARE(profile->availability().expiresAt(), 2147483647);
    // Only the text itself is logged.
    QCOMPARE(logText().count(QLatin1Char('\n')), 1);
    QVERIFY(!logText().contains(QStringLiteral("ERROR")));
}

void TestExtendedProfile::fullName_data()
{
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QString>("name");
    // Empty parts are skipped before joining, so one space stands between the names and not three.
    QTest::newRow("first and last")
        << QStringList{"Anna", "", "", "Lee"} << QStringLiteral("Anna Lee");
    QTest::newRow("middle ones") << QStringList{"", "Maria", "Jose", ""}
                                 << QStringLiteral("Maria Jose");
    QTest::newRow("all four") << QStringList{"A", "B", "C", "D"} << QStringLiteral("A B C D");
    QTest::newRow("none") << QStringList{"", "", "", ""} << QString();
}

void TestExtendedProfile::fullName()
{
    QFETCH(QStringList, parts);
    QFETCH(QString, name);
    // The four values are put in by a single call, which replaces the markers in one pass; a name
    // containing "%2" would stay as it is.
    const QString user =
        QStringLiteral(
            "\"user\":{\"firstName\":\"%1\",\"secondName\":\"%2\",\"thirdName\":\"%3\","
            "\"lastName\":\"%4\"}")
            .arg(parts.at(0), parts.at(1), parts.at(2), parts.at(3));
    const auto profile = RVBusinessExtendedProfile::fromJson(nullptr, doctor(user));
    QVERIFY(profile);
    QCOMPARE(profile->fullName(), name);
    // The name is the only field given, so the profile is empty exactly when the name is. A user
    // object with four empty strings does not count as content.
    QCOMPARE(profile->isEmpty(), name.isEmpty());
}

void TestExtendedProfile::numbers()
{
    auto profile = RVBusinessExtendedProfile::fromJson(
        nullptr, doctor(QStringLiteral("\"averageRating\":4.75,\"totalRatings\":12.5")));
    // 4.75 has an exact binary form, so the float can be compared without a tolerance.
    QCOMPARE(profile->averageRating(), 4.75f);
    // A count with a fraction is refused, not cut: 12.5 gives 0 and not 12.
    QCOMPARE(profile->totalRatings(), 0);
    profile = RVBusinessExtendedProfile::fromJson(
        nullptr, doctor(QStringLiteral("\"averageRating\":\"4\",\"totalRatings\":31")));
    // A number written as a string is not converted and leaves the default 0.
    QCOMPARE(profile->averageRating(), 0.0f);
    QCOMPARE(profile->totalRatings(), 31);
}

void TestExtendedProfile::workingHours()
{
    const auto profile = RVBusinessExtendedProfile::fromJson(
        nullptr, doctor(QStringLiteral("\"workingHours\":["
                                       "{\"day\":\"mon\",\"openTimeRanges\":[{\"openTime\":\"08:00:"
                                       "00\",\"closeTime\":\"12:00:00\"},"
                                       "{\"openTime\":\"13:30:00\",\"closeTime\":\"17:00\"}]},"
                                       "{\"day\":\"Monday\",\"openTimeRanges\":[{\"openTime\":\"01:"
                                       "00:00\",\"closeTime\":\"02:00:00\"}]},"
                                       "{\"day\":\"MON\",\"openTimeRanges\":[{\"openTime\":\"19:00:"
                                       "00\",\"closeTime\":\"20:00:00\"}]},"
                                       "{\"day\":\"Sun\",\"openTimeRanges\":[]}]")));
    const QList<crv::base::RVBusinessScheduleItem> items = profile->workingHours().items();
    // Each time range becomes an item of its own. The first entry gives two, "Monday" is not a
    // known short name and gives none, "MON" gives one, and Sunday without ranges gives none:
    // three in all.
    QCOMPARE(items.size(), 3);
    for (const auto& item : items)
        QCOMPARE(item.days, QList<Qt::DayOfWeek>{Qt::Monday});
    QCOMPARE(items.at(0).interval.from(), QTime(8, 0));
    QCOMPARE(items.at(0).interval.to(), QTime(12, 0));
    QCOMPARE(items.at(1).interval.from(), QTime(13, 30));
    // A close time without seconds does not match: the item keeps it invalid.
    QVERIFY(!items.at(1).interval.to().isValid());
    // The third item comes from the third entry: the 01:00 range was dropped with its unknown day,
    // and a repeated day is not merged with the first.
    QCOMPARE(items.at(2).interval.from(), QTime(19, 0));
}

void TestExtendedProfile::qualifications_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("text");
    // Code and issuer stand on lines of their own, with the dates on a third. The time after the
    // "T" is cut off the end date.
    QTest::newRow("both dates")
        << QStringLiteral(
               "{\"code\":\"MD\",\"issuer\":\"Board\",\"fromDate\":\"2019-09-01\","
               "\"toDate\":\"2023-06-30T00:00:00.000\"}")
        << QStringLiteral("MD\nBoard\n2019-09-01 - 2023-06-30");
    QTest::newRow("from only")
        << QStringLiteral("{\"code\":\"MD\",\"issuer\":\"Board\",\"fromDate\":\"2019-09-01\"}")
        << QStringLiteral("MD\nBoard\n2019-09-01");
    // The line break belongs to the start date. Without one the end date follows the issuer on the
    // same line, after the dash.
    QTest::newRow("to only")
        << QStringLiteral("{\"code\":\"MD\",\"issuer\":\"Board\",\"toDate\":\"2023-06-30\"}")
        << QStringLiteral("MD\nBoard - 2023-06-30");
    // Text that is not a date is treated as a missing date; the rest of the entry is kept.
    QTest::newRow("bad date")
        << QStringLiteral("{\"code\":\"PhD\",\"issuer\":\"Uni\",\"fromDate\":\"last year\"}")
        << QStringLiteral("PhD\nUni");
    // An entry without any field is not dropped: it gives two empty strings with the line break
    // between them.
    QTest::newRow("nothing") << QStringLiteral("{}") << QStringLiteral("\n");
}

void TestExtendedProfile::qualifications()
{
    QFETCH(QString, entry);
    QFETCH(QString, text);
    const auto profile = RVBusinessExtendedProfile::fromJson(
        nullptr, doctor(QStringLiteral("\"qualifications\":[%1]").arg(entry)));
    QCOMPARE(profile->qualifications(), QStringList{text});
}

void TestExtendedProfile::languages()
{
    const auto profile = RVBusinessExtendedProfile::fromJson(
        nullptr, doctor(QStringLiteral("\"languages\":[\"en\",\"xx\",\"de\",\"ar\",\"EN\"]")));
    // Neither the unknown "xx" nor the final "EN" adds a name, so the list can be shorter than the
    // input. The rest keep their order.
    QCOMPARE(profile->languages(), (QStringList{QStringLiteral("English"), QStringLiteral("German"),
                                                QStringLiteral("Arabic")}));
    QCOMPARE(crv::base::languageFromCode(QStringLiteral("fr")), QStringLiteral("French"));
    QVERIFY(crv::base::languageFromCode(QStringLiteral("xx")).isEmpty());
}

void TestExtendedProfile::address()
{
    auto profile = RVBusinessExtendedProfile::fromJson(
        nullptr, doctor(QStringLiteral("\"address\":{\"city\":\"Lyon\",\"country\":"
                                       "{\"country\":\"France\",\"countryCode\":\"FR\"}}")));
    // The country comes first although the JSON names the city first, and its code is not shown.
    // The order is fixed as country, city and then the two street lines, with missing parts left
    // out together with their commas.
    QCOMPARE(profile->addressText(), QStringLiteral("France, Lyon"));
    profile = RVBusinessExtendedProfile::fromJson(
        nullptr, doctor(QStringLiteral("\"address\":{\"streetAddress1\":\"1 Rue A\","
                                       "\"streetAddress2\":\"Apt 2\",\"city\":\"Lyon\"}")));
    QCOMPARE(profile->addressText(), QStringLiteral("Lyon, 1 Rue A, Apt 2"));
}

void TestExtendedProfile::everyField()
{
    const QString json = doctor(
        QStringLiteral("\"specializations\":[{\"name\":\"Cardiology\"},{\"name\":\"\"},{\"id\":3}],"
                       "\"mobile\":\"+331234\",\"bio\":\"Heart doctor\","
                       "\"user\":{\"firstName\":\"Anna\",\"email\":\"anna@example.org\","
                       "\"healthLicenseNumber\":\"HL-9\"},"
                       "\"socialLinks\":[\"https://a.example\",\"\"]"));
    const auto profile = RVBusinessExtendedProfile::fromJson(nullptr, json);
    // The empty name and the entry without a name both stay as empty strings, unlike unknown
    // languages, so positions match the JSON. The empty social link below is kept in the same way.
    QCOMPARE(profile->specializations(),
             (QStringList{QStringLiteral("Cardiology"), QString(), QString()}));
    QCOMPARE(profile->mobile(), QStringLiteral("+331234"));
    QCOMPARE(profile->bio(), QStringLiteral("Heart doctor"));
    // The e-mail address and the licence number sit inside the user object, while the mobile
    // number and the bio belong to the doctor object itself.
    QCOMPARE(profile->email(), QStringLiteral("anna@example.org"));
    QCOMPARE(profile->healthLicenseNumber(), QStringLiteral("HL-9"));
    QCOMPARE(profile->socialLinks(), (QStringList{QStringLiteral("https://a.example"), QString()}));
    QVERIFY(logText().contains(QStringLiteral("INFO Profile JSON ") + json));
}

void TestExtendedProfile::dayNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("day");
    // Days count from Monday as 1 to Sunday as 7, as in Qt::DayOfWeek. Only the three-letter form
    // matches, in any case, and everything else gives -1.
    QTest::newRow("mon") << QStringLiteral("mon") << 1;
    QTest::newRow("Tue") << QStringLiteral("Tue") << 2;
    QTest::newRow("SUN") << QStringLiteral("SUN") << 7;
    QTest::newRow("Monday") << QStringLiteral("Monday") << -1;
    QTest::newRow("empty") << QString() << -1;
}

void TestExtendedProfile::dayNames()
{
    QFETCH(QString, name);
    QFETCH(int, day);
    QCOMPARE(crv::base::dayOfWeekFromName(name), day);
}

void TestExtendedProfile::availability()
{
    const auto profile = RVBusinessExtendedProfile::fromJson(
        nullptr, doctor(QStringLiteral("\"user\":{\"firstName\":\"Anna\"}")));
    profile->setAvailability(crv::base::RVBusinessExtendedAvailability(1));
    // Changes the expiry alone: the type 1 set just before must survive. The time is stored as
    // whole seconds since 1970 in UTC, and 1800000000 still fits a signed 32-bit number.
    profile->setAvailabilityExpiresAt(QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC));
    QCOMPARE(profile->availability().type(), 1);
    QCOMPARE(profile->availability().expiresAt(), 1800000000);
}

void TestExtendedProfile::nonAsciiText()
{
    // Parsed as UTF-8 whatever the process's 8-bit encoding is.
    const auto profile = RVBusinessExtendedProfile::fromJson(
        nullptr,
        doctor(QStringLiteral("\"user\":{\"firstName\":\"Zoë\",\"lastName\":\"Łukasz\"}")));
    // Both special letters take two bytes in UTF-8, and the second name begins with one that
    // Latin-1 lacks, so a detour through that encoding would lose it.
    QCOMPARE(profile->fullName(), QStringLiteral("Zoë Łukasz"));
}

QTEST_MAIN(TestExtendedProfile)
#include "tst_extendedprofile.moc"
