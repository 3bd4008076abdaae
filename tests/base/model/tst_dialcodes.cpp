// The countries table and the dialling-code lookups over it.

#include "base/model/countries.h"

#include <QSet>
#include <QTest>

// Checks the country table and the dialling-code lookups over it. The index behind the lookups is
// state shared by the whole process and built on first use, so the slots depend on the order of
// declaration, in which Qt Test runs them: the first sees the index empty, the last sees it after
// many lookups. The split and lookup tests take their rows from the _data slot of the same name
// and run once for each row.
class TestDialCodes : public QObject {
    Q_OBJECT

private slots:
    // Runs first: the index is empty until the first lookup.
    void indexIsLazy();
    void table();
    void split_data();
    void split();
    void emptyPhoneLeavesOutputs();
    void countryByCode_data();
    void countryByCode();
    void indexBuiltOnce();
};

void TestDialCodes::indexIsLazy()
{
    QVERIFY(crv::dialCodeIndex().isEmpty());
    crv::ensureDialCodeIndex();
    // The index holds one entry for each row of the table, not one for each distinct code; the
    // last row has position 240.
    QCOMPARE(crv::dialCodeIndex().size(), 241);
}

void TestDialCodes::table()
{
    QCOMPARE(qstrcmp(crv::countries[0].name, "Aruba"), 0);
    QCOMPARE(qstrcmp(crv::countries[0].isoCode, "AW"), 0);
    QCOMPARE(qstrcmp(crv::countries[0].dialCode, "297"), 0);
    QCOMPARE(qstrcmp(crv::countries[240].name, "Zimbabwe"), 0);
    QCOMPARE(qstrcmp(crv::countries[240].isoCode, "ZW"), 0);
    QCOMPARE(qstrcmp(crv::countries[240].dialCode, "263"), 0);
    // The names are UTF-8 bytes. Read as Latin-1, the first letter here would come out as two
    // wrong characters.
    QCOMPARE(QString::fromUtf8(crv::countries[4].name), QStringLiteral("Åland Islands"));

    QSet<QString> codes;
    QSet<QString> iso;
    for (const crv::Country& country : crv::countries) {
        const QString code = QString::fromUtf8(country.dialCode);
        QVERIFY2(code.size() >= 1 && code.size() <= 4, country.name);
        codes.insert(code);
        iso.insert(QString::fromLatin1(country.isoCode));
    }
    // 241 rows share 225 codes, so 16 rows repeat a code that another row has. That is why the
    // index must hold several values under one key.
    QCOMPARE(codes.size(), 225);
    QCOMPARE(iso.size(), 241);
    // Only the one-digit codes are prefixes of other codes.
    for (const QString& code : std::as_const(codes)) {
        // Compares every code with every other. Adding "599" would fail here, because it starts
        // "5999", while the pair "1" and "1264" is allowed.
        for (const QString& other : std::as_const(codes)) {
            if (other != code && other.startsWith(code))
                QVERIFY2(code == QLatin1String("1") || code == QLatin1String("7"),
                         qPrintable(code + QLatin1Char(' ') + other));
        }
    }
}

void TestDialCodes::split_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("number");
    QTest::newRow("44") << "44"
                        << "44"
                        << "";
    QTest::newRow("4420") << "4420"
                          << "44"
                          << "20";
    // The longest matching code wins: "1264" is taken although "1" matches too.
    QTest::newRow("1264555") << "1264555"
                             << "1264"
                             << "555";
    // No longer code fits "1212", so the split falls back to "1" and leaves "212".
    QTest::newRow("1212") << "1212"
                          << "1"
                          << "212";
    QTest::newRow("5999123") << "5999123"
                             << "5999"
                             << "123";
    // When no code matches, the first character alone becomes the code, so the result need not be
    // one that isDialCode() accepts.
    QTest::newRow("0123") << "0123"
                          << "0"
                          << "123";
    QTest::newRow("9") << "9"
                       << "9"
                       << "";
    QTest::newRow("+4420") << "+4420"
                           << "+"
                           << "4420";
    QTest::newRow("4915") << "49151234"
                          << "49"
                          << "151234";
    QTest::newRow("555") << "5551234"
                         << "55"
                         << "51234";
    QTest::newRow("801") << "8012345"
                         << "8"
                         << "012345";
    QTest::newRow("7") << "7"
                       << "7"
                       << "";
}

void TestDialCodes::split()
{
    QFETCH(QString, phone);
    QFETCH(QString, code);
    QFETCH(QString, number);
    // Both outputs start with a value no row expects, so the empty number of row "44" shows that
    // it was really overwritten.
    QString outCode = QStringLiteral("old");
    QString outNumber = QStringLiteral("old");
    crv::splitPhone(phone, outCode, outNumber);
    QCOMPARE(outCode, code);
    QCOMPARE(outNumber, number);
}

void TestDialCodes::emptyPhoneLeavesOutputs()
{
    QString code = QStringLiteral("12");
    QString number = QStringLiteral("345");
    crv::splitPhone(QString(), code, number);
    QCOMPARE(code, QStringLiteral("12"));
    QCOMPARE(number, QStringLiteral("345"));
}

void TestDialCodes::countryByCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    // Where several countries share a code the lookup returns one of them, and these rows fix
    // which. Reordering the table can change the answer.
    QTest::newRow("1") << "1"
                       << "United States";
    QTest::newRow("7") << "7"
                       << "Russian Federation";
    QTest::newRow("44") << "44"
                        << "Jersey";
    QTest::newRow("39") << "39"
                        << "Vatican City";
    QTest::newRow("61") << "61"
                        << "Christmas Island";
    QTest::newRow("590") << "590"
                         << "Guadeloupe";
    QTest::newRow("5999") << "5999"
                          << "Curaçao";
    QTest::newRow("297") << "297"
                         << "Aruba";
    // Lookup needs the whole code: "599" begins "5999" but finds nothing. The rows below show that
    // a plus sign or a space is not stripped either.
    QTest::newRow("599") << "599"
                         << "";
    QTest::newRow("999") << "999"
                         << "";
    QTest::newRow("+1") << "+1"
                        << "";
    QTest::newRow(" 1") << " 1"
                        << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestDialCodes::countryByCode()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    const crv::Country* country = crv::countryByDialCode(code);
    QCOMPARE(crv::isDialCode(code), !name.isEmpty());
    if (name.isEmpty()) {
        QVERIFY(!country);
    } else {
        QVERIFY(country);
        QCOMPARE(QString::fromUtf8(country->name), name);
    }
}

void TestDialCodes::indexBuiltOnce()
{
    for (int i = 0; i < 3; ++i) {
        crv::ensureDialCodeIndex();
        crv::isDialCode(QStringLiteral("44"));
        QString code, number;
        crv::splitPhone(QStringLiteral("441234"), code, number);
    }
    // Had each round added its entries again, the size would have grown past 241.
    QCOMPARE(crv::dialCodeIndex().size(), 241);
    QCOMPARE(crv::dialCodeIndex().uniqueKeys().size(), 225);
    QCOMPARE(crv::dialCodeIndex().values(QStringLiteral("1")).size(), 4);
}

// The guiless form creates a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestDialCodes)
#include "tst_dialcodes.moc"
