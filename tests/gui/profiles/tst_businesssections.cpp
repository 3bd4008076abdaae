// The business sections of the business profile view over the model of a
// context signed in at the loopback test server: contact rows, hours,
// extended information and social networks. Run in two locales.

#include "tests/gui/profiles/businessviewrig.h"
#include "tests/gui/support/hostiletexts.h"

#include "app/core/textutils.h"
#include "base/model/businessextendedprofile.h"
#include "gui/profiles/businesssections.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"
#include "gui/widgets/sociallinks.h"
#include "gui/widgets/switchbar.h"
#include "gui/widgets/textbutton.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

using businessviewtest::Extended;
using businessviewtest::extendedJson;
using businessviewtest::Hours;
using businessviewtest::kWait;
using crv::gui::BusinessExtendedInfoSection;
using crv::gui::BusinessHoursSection;
using crv::gui::BusinessInfoSection;
using crv::gui::BusinessSocialNetworksSection;

// Feeds profile data into the contact, hours, extended information and social network sections and
// compares what their labels and buttons then show. Most tests take a user from the shared rig,
// set its alias or profiles, build a section on the stack and pass it the user or part of that
// user's profile. Functions ending in _data supply the rows, which the test of the same name
// fetches by column name, so the names and types must agree on both sides. The rig's view starts
// before the first test and stops after the last, so changes to a user can outlive a test. The
// metatype declared here lets a list of hours be a column.
Q_DECLARE_METATYPE(QList<Hours>)

namespace {

// The shown rows of the section, caption to value.
QMap<QString, QString> shownRows(const BusinessInfoSection& section)
{
    // The map sorts by caption, so comparisons with it do not depend on the order of the rows on
    // screen. Two visible rows with the same caption would leave only the later one.
    QMap<QString, QString> rows;
    for (const crv::gui::InfoSection::Row& row : section.rows()) {
        // isVisibleTo() tells whether the value would show if the section did. The sections here
        // are never shown themselves, so isVisible() would be false for every row.
        if (row.value->isVisibleTo(&section))
            rows.insert(row.label->text(), row.value->text());
    }
    return rows;
}

// A UTC range on today's date as the local hours column writes it.
QString localRange(const QTime& from, const QTime& to)
{
    // The date takes part because the local offset from UTC can differ between dates, for instance
    // with summer time.
    const QDate today = QDate::currentDate();
    // Traced for a zone two hours ahead of UTC: 18:00 to 01:00 starts at 20:00 local time. As
    // 01:00 is not after 18:00, the end moves to the next day and becomes 03:00, which gives
    // "20:00 - 03:00 (+1)".
    const QDateTime start = QDateTime(today, from, Qt::UTC).toLocalTime();
    // A range whose end is not after its start runs into the next day.
    const QDateTime end = QDateTime(today, to, Qt::UTC).addDays(to <= from ? 1 : 0).toLocalTime();
    QString text = start.toString(QStringLiteral("hh:mm")) + QStringLiteral(" - ") +
                   end.toString(QStringLiteral("hh:mm"));
    // The local dates decide, not the UTC ones. With 20:00 to 21:00 UTC, three hours ahead gives
    // 23:00 to 00:00 and the suffix, while four hours ahead puts both ends on the next day, 00:00
    // to 01:00, without it.
    if (end.date() > start.date())
        text += QStringLiteral(" (+1)");
    return text;
}

QStringList lines(const QString& text)
{
    // A text that ends in a line break splits into one empty string too many, so a single trailing
    // one is dropped. Empty lines in between stay, as the day column uses them for further ranges
    // of the same day.
    QStringList result = text.split(QLatin1Char('\n'));
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

}  // namespace

// Qt Test calls the private slots by itself: initTestCase first, then each test once per row of
// its _data function, and cleanupTestCase last. A new test therefore has to be a private slot.
class TestBusinessSections : public QObject {
    Q_OBJECT

private:
    // One rig serves all tests. The own user it hands out is the same object for each of them,
    // which is why tests that change its alias put the old one back.
    businessviewtest::Rig rig_;

    // Gives the rig's other user the profiles asked for. A null extended or a false
    // businessProfile means that setter is not called at all, which is different from setting a
    // profile with empty fields.
    crv::base::RVUser* personWith(const Extended* extended, bool businessProfile)
    {
        crv::base::RVUser* user = rig_.person();
        if (businessProfile)
            user->setBusinessProfile(businesstest::profileRecord(businesstest::Info()));
        if (extended)
            user->setExtendedProfile(extendedJson(*extended));
        return user;
    }

private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip all the test functions, and the reason the rig filled
        // in becomes the message.
        QString reason;
        QVERIFY2(rig_.startView(&reason), qPrintable(reason));
    }
    void cleanupTestCase() { rig_.stopView(); }

    // The contact rows: the extended profile first, else the business profile.
    void contactRows_data()
    {
        QTest::addColumn<bool>("extended");
        QTest::addColumn<bool>("business");
        // The values are phone, email and address, in that order. The username is left out because
        // it is expected in every row, even without a profile.
        QTest::addColumn<QStringList>("values");
        QTest::newRow("business profile only")
            << false << true
            << QStringList{QStringLiteral("+15550199"), QStringLiteral("shop@bakery.test"),
                           QStringLiteral("Harbour Street 5")};
        // Both profiles are set here with different contacts, so the result shows which one wins:
        // the number ending in 0100 comes from the extended profile, the one ending in 0199 from
        // the business profile.
        QTest::newRow("extended profile")
            << true << true
            << QStringList{QStringLiteral("+15550100"), QStringLiteral("ada@clinic.test"),
                           QStringLiteral("Norway, Bergen, Strandkaien 2, Floor 3")};
        QTest::newRow("nothing") << false << false << QStringList{};
    }
    void contactRows()
    {
        QFETCH(bool, extended);
        QFETCH(bool, business);
        QFETCH(QStringList, values);
        const Extended fields;
        crv::base::RVUser* user = personWith(extended ? &fields : nullptr, business);
        BusinessInfoSection section(QString(), 10, 10, nullptr);
        // Both calls are needed for the full set of rows: the username follows the user given to
        // setUser, while the address already appears after setOwner alone, as the tests below
        // show.
        section.setUser(user);
        section.setOwner(user, false);
        QMap<QString, QString> expected;
        if (!values.isEmpty()) {
            expected.insert(QStringLiteral("Mobile"), values.at(0));
            expected.insert(QStringLiteral("Username"), QStringLiteral("@alias"));
            expected.insert(QStringLiteral("Email"), values.at(1));
            expected.insert(QStringLiteral("Address"), values.at(2));
        } else {
            expected.insert(QStringLiteral("Username"), QStringLiteral("@alias"));
        }
        // Comparing whole maps also catches rows that should be hidden: with no profile, a visible
        // but empty phone, email or address row would fail here.
        QCOMPARE(shownRows(section), expected);
        // Not editable: the values ignore clicks.
        for (const crv::gui::InfoSection::Row& row : section.rows())
            QVERIFY(!row.value->isActive());
    }

    // "Username": "not set" for the own user without alias, no row for
    // another user without alias or without a user.
    void usernameRow_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("alias");
        // An empty string here means that no row is expected, not a row with an empty value. Plain
        // literals streamed into a row are stored as QString, so they fit these columns.
        QTest::addColumn<QString>("shown");
        QTest::newRow("own without alias") << "own" << QString() << QStringLiteral("not set");
        QTest::newRow("other without alias") << "other" << QString() << QString();
        QTest::newRow("other with alias") << "other" << QStringLiteral("ada") << "@ada";
        // The alias is set on purpose, so the row can only be absent because the section has no
        // user.
        QTest::newRow("no user") << "none" << QStringLiteral("ada") << QString();
    }
    void usernameRow()
    {
        QFETCH(QString, who);
        QFETCH(QString, alias);
        QFETCH(QString, shown);
        const Extended fields;
        crv::base::RVUser* user =
            who == QLatin1String("own") ? rig_.self() : personWith(&fields, false);
        const QString before = user->alias();
        user->setAlias(alias);
        BusinessInfoSection section(QString(), 10, 10, nullptr);
        // Only setUser gets the null; setOwner still receives a real user with an alias, which
        // must not bring the username row back.
        section.setUser(who == QLatin1String("none") ? nullptr : user);
        section.setOwner(user, true);
        // value() returns an empty string for a missing key too, so this comparison cannot tell a
        // hidden row from an empty one. The next one can.
        QCOMPARE(shownRows(section).value(QStringLiteral("Username")), shown);
        QCOMPARE(shownRows(section).contains(QStringLiteral("Username")), !shown.isEmpty());
        user->setAlias(before);
    }

    // The username's copy icon copies the shown name; for the own "not set"
    // it leaves the clipboard alone and says nothing.
    void usernameCopy_data()
    {
        QTest::addColumn<QString>("alias");
        // An empty string stands for a clipboard that must stay as it was.
        QTest::addColumn<QString>("copied");
        QTest::newRow("alias") << QStringLiteral("ada") << QStringLiteral("@ada");
        QTest::newRow("not set") << QString() << QString();
    }
    void usernameCopy()
    {
        QFETCH(QString, alias);
        QFETCH(QString, copied);
        crv::base::RVUser* own = rig_.self();
        const QString before = own->alias();
        own->setAlias(alias);
        BusinessInfoSection section(QString(), 10, 10, nullptr);
        section.setUser(own);
        section.setOwner(own, true);
        const crv::gui::InfoSection::Row* username = nullptr;
        for (const crv::gui::InfoSection::Row& row : section.rows())
            if (row.label->text() == QLatin1String("Username"))
                username = &row;
        // Without this check, a missing row would be a null pointer in the lines below.
        QVERIFY(username);
        QVERIFY(username->copyButton->isVisibleTo(&section));
        // A known marker text tells an untouched clipboard from one that was cleared or
        // overwritten.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // Emitting the signal runs the connected copy code without mouse events or a shown window.
        emit username->copyButton->clicked();
        if (copied.isEmpty()) {
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        } else {
            QCOMPARE(QGuiApplication::clipboard()->text(), copied);
            QCOMPARE(rig_.currentText(), QStringLiteral("Info has been copied to clipboard"));
            // The notice is accepted and waited for until it is gone, so that the next test does
            // not start with it still open.
            rig_.currentHolder()->accept();
            QTRY_VERIFY(!rig_.currentHolder());
        }
        own->setAlias(before);
    }

    // The address joins the parts there are with ", ".
    void address_data()
    {
        // The parts are country, city and the two street lines, in that order; an empty string is
        // a missing part. Country and first street line alone must give "Norway, Strandkaien 2",
        // with no doubled or trailing comma.
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("text");
        QTest::newRow("city only")
            << QStringList{QString(), QStringLiteral("Bergen"), QString(), QString()}
            << QStringLiteral("Bergen");
        QTest::newRow("all four") << QStringList{QStringLiteral("Norway"), QStringLiteral("Bergen"),
                                                 QStringLiteral("Strandkaien 2"),
                                                 QStringLiteral("Floor 3")}
                                  << QStringLiteral("Norway, Bergen, Strandkaien 2, Floor 3");
        QTest::newRow("country and street")
            << QStringList{QStringLiteral("Norway"), QString(), QStringLiteral("Strandkaien 2"),
                           QString()}
            << QStringLiteral("Norway, Strandkaien 2");
    }
    void address()
    {
        QFETCH(QStringList, parts);
        QFETCH(QString, text);
        Extended fields;
        fields.country = parts.at(0);
        fields.city = parts.at(1);
        fields.street1 = parts.at(2);
        fields.street2 = parts.at(3);
        // The business profile is set as well and has an address of its own. Even an extended
        // profile with just a city must win over it, so "Bergen" is expected and not "Harbour
        // Street 5".
        crv::base::RVUser* user = personWith(&fields, true);
        BusinessInfoSection section(QString(), 10, 10, nullptr);
        section.setOwner(user, false);
        QCOMPARE(shownRows(section).value(QStringLiteral("Address")), text);
    }

    // Seven days in the default locale's names; a day takes one line per
    // range, a closed day reads "CLOSED", a range over local midnight ends " (+1)".
    void hours_data()
    {
        QTest::addColumn<QList<Hours>>("hours");
        // The one weekday that carries the ranges; the test expects "CLOSED" for all the others.
        QTest::addColumn<int>("day");
        QTest::addColumn<QStringList>("dayHours");
        QTest::newRow("none") << QList<Hours>{} << 3 << QStringList{QStringLiteral("CLOSED")};
        QTest::newRow("two ranges")
            << QList<Hours>{{3, QStringLiteral("09:00:00"), QStringLiteral("12:00:00")},
                            {3, QStringLiteral("14:00:00"), QStringLiteral("18:30:00")}}
            << 3
            << QStringList{localRange(QTime(9, 0), QTime(12, 0)),
                           localRange(QTime(14, 0), QTime(18, 30))};
        // Times are UTC: east of UTC this range lies wholly after local
        // midnight and so does not run into the next day.
        QTest::newRow("past midnight")
            << QList<Hours>{{5, QStringLiteral("20:00:00"), QStringLiteral("21:00:00")}} << 5
            << QStringList{localRange(QTime(20, 0), QTime(21, 0))};
        // Over midnight both in UTC and east of it.
        QTest::newRow("over midnight")
            << QList<Hours>{{2, QStringLiteral("18:00:00"), QStringLiteral("01:00:00")}} << 2
            << QStringList{localRange(QTime(18, 0), QTime(1, 0))};
    }
    void hours()
    {
        QFETCH(QList<Hours>, hours);
        QFETCH(int, day);
        QFETCH(QStringList, dayHours);
        Extended fields;
        fields.hours = hours;
        crv::base::RVUser* user = personWith(&fields, false);
        // The profile is dereferenced below, so a missing one has to end the test here.
        QVERIFY(user->hasExtendedProfile());
        BusinessHoursSection section(QStringLiteral("Availability hours:"), 10, 10, nullptr);
        // This section counts as not empty even before it gets any hours, unlike the extended
        // information and social network sections.
        QVERIFY(!section.isEmpty());
        section.setWorkingHours(user->extendedProfile()->workingHours());

        const QLocale locale;
        QStringList days;
        QStringList expectedHours;
        // Both expected columns follow the order of weekDays(), so the test makes no assumption of
        // its own about the first day of the week.
        for (qint32 weekDay : crv::base::weekDays()) {
            days.append(locale.dayName(weekDay, QLocale::LongFormat));
            const QStringList own =
                weekDay == day ? dayHours : QStringList{QStringLiteral("CLOSED")};
            // Each range after the first adds a blank line under the day's name, which keeps the
            // two columns level. With two ranges on day 3, both columns have eight lines instead
            // of seven.
            for (int extra = 1; extra < own.size(); ++extra)
                days.append(QString());
            expectedHours += own;
        }
        QCOMPARE(lines(section.daysLabel()->text()), days);
        QCOMPARE(lines(section.hoursLabel()->text()), expectedHours);
        section.updateLayout(400);
        // The hours start at least 24 pixels right of the day names and at the same height;
        // otherwise the columns could overlap or a line of hours could stand beside the wrong day.
        QVERIFY(section.hoursLabel()->x() >=
                section.daysLabel()->x() + section.daysLabel()->width() + 24);
        QCOMPARE(section.hoursLabel()->y(), section.daysLabel()->y());
    }

    // The tabs show their texts once the indicator has moved; empty texts
    // read "not set". Empty until the first profile.
    void extendedInfo_data()
    {
        QTest::addColumn<bool>("named");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("named") << true
                               << QStringList{QStringLiteral("Heart doctor"),
                                              QStringLiteral("MD\nBergen University"),
                                              QStringLiteral("English\nFrench")};
        QTest::newRow("no name") << false
                                 << QStringList{QStringLiteral("not set"),
                                                QStringLiteral("not set"),
                                                QStringLiteral("not set")};
    }
    void extendedInfo()
    {
        QFETCH(bool, named);
        QFETCH(QStringList, texts);
        Extended fields;
        crv::base::RVUser* user = personWith(&fields, false);
        QSharedPointer<crv::base::RVBusinessExtendedProfile> profile = user->extendedProfile();
        QVERIFY(profile);
        // Drops only this test's reference; the user keeps its profile. The section then receives
        // a null profile and must still offer three texts, each reading "not set".
        if (!named)
            profile.reset();
        BusinessExtendedInfoSection section(QString(), 10, 10, nullptr);
        section.resize(400, 10);
        QVERIFY(section.isEmpty());
        // The spy has to exist before setProfile, or an early signal would go uncounted.
        QSignalSpy selected(&section, &BusinessExtendedInfoSection::itemSelected);
        QElapsedTimer timer;
        timer.start();
        section.setProfile(profile);
        QVERIFY(!section.isEmpty());
        QCOMPARE(section.texts().size(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(selected.count(), 1, kWait);
        // The timer started before setProfile, so this lower bound shows that the selection waits
        // for the indicator and is not reported at once.
        QVERIFY(timer.elapsed() >= 140);
        QCOMPARE(selected.at(0).at(0).toInt(), 0);
        QCOMPARE(section.textLabel()->text(), texts.at(0));
        for (int tab : {1, 2}) {
            section.tabBar()->setCurrentItem(tab, false);
            // The count runs on from the first selection: tab 1 brings it to two, tab 2 to three.
            // Waiting for it matters, as the label may still hold the previous tab's text before
            // the signal.
            QTRY_COMPARE_WITH_TIMEOUT(selected.count(), tab + 1, kWait);
            QCOMPARE(section.textLabel()->text(), texts.at(tab));
        }
        QCOMPARE(section.textLabel()->width(), 400);
    }

    // The about text shows as the business wrote it.
    void extendedInfoShownAsWritten_data() { guitest::addHostileTextRows(); }
    void extendedInfoShownAsWritten()
    {
        // Both columns come from the shared helper, so these names must match the ones it adds.
        QFETCH(QString, text);
        QFETCH(QString, shown);
        Extended fields;
        fields.bio = text;
        crv::base::RVUser* user = personWith(&fields, false);
        BusinessExtendedInfoSection section(QString(), 10, 10, nullptr);
        section.resize(400, 10);
        QSignalSpy selected(&section, &BusinessExtendedInfoSection::itemSelected);
        section.setProfile(user->extendedProfile());
        // The bio is the text of the first tab, so the initial selection is enough and no tab has
        // to be changed.
        QTRY_COMPARE_WITH_TIMEOUT(selected.count(), 1, kWait);
        // The helper returns an empty string when the label shows the text as expected; anything
        // else is printed as the failure message.
        const QString fault = guitest::shownAsWritten(section.textLabel(), shown);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // One button per recognised link; no links, no section.
    void socialNetworks()
    {
        BusinessSocialNetworksSection section(QStringLiteral("Social Networks"), 10, 10, nullptr);
        QVERIFY(section.isEmpty());
        // Laying out an empty section must collapse it to no size at all, whatever width it is
        // offered.
        section.updateLayout(300);
        QCOMPARE(section.size(), QSize(0, 0));
        const QStringList links{QStringLiteral("https://www.facebook.com/ada"),
                                QStringLiteral("https://www.linkedin.com/in/ada")};
        section.setNetworks(links);
        QVERIFY(!section.isEmpty());
        // Buttons have fixed places by network: the two links turn on 0 and 5, while 1 stands for
        // a network without a link and stays hidden.
        QVERIFY(section.links()->button(0)->isVisibleTo(section.links()));
        QVERIFY(section.links()->button(5)->isVisibleTo(section.links()));
        QVERIFY(!section.links()->button(1)->isVisibleTo(section.links()));
        // The layout runs again because the earlier one was made without links; the height must
        // now reach 8 pixels below them.
        section.updateLayout(300);
        QCOMPARE(section.links()->x(), 10);
        QCOMPARE(section.height(), section.links()->y() + section.links()->height() + 8);
        QVERIFY(section.titleLabel()->isVisibleTo(&section));
        // An empty list must undo the earlier links, so the section can become empty again after
        // it has had content.
        section.setNetworks({});
        QVERIFY(section.isEmpty());
    }
};

// The test class goes in as a template argument, and the helper's result becomes the exit code.
// The moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
int main(int argc, char** argv)
{
    return businessviewtest::runWithWindowManager<TestBusinessSections>(argc, argv);
}

#include "tst_businesssections.moc"
