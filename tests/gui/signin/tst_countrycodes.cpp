// The countries list model over the built-in table: its rows and roles, the
// dialling-code lookups and splits, a sorted and filtered proxy as the
// picker uses it, and the number as the phone pages send it.

#include "base/model/countriesmodel.h"
#include "gui/signin/phonesignin.h"

#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QtTest>

using crv::CountriesModel;

// Checks the countries model at three levels: the raw rows and roles, the static lookups by
// dialling code, and the model seen through a sorting and filtering proxy. A last pair of slots
// checks how a typed number is turned into the one that is sent. Each test slot runs once for
// every row of its _data slot and fetches the columns by name. The model is a shared instance that
// the tests read and do not change, so the slots do not depend on each other's order.
class TestCountryCodes : public QObject {
    Q_OBJECT

private slots:
    // The role numbers are written out, so a renumbered enum fails here: Qt::UserRole is 256, and
    // 257, 258 and 259 are the three above it. An invalid QVariant is expected for a role the
    // model does not serve, Qt::DisplayRole included, and for rows outside 0 to 240.
    void rowsAndRoles_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("first name") << 0 << 257 << QVariant(QStringLiteral("Aruba"));
        QTest::newRow("first code") << 0 << 258 << QVariant(QStringLiteral("AW"));
        QTest::newRow("first dial") << 0 << 259 << QVariant(QStringLiteral("297"));
        QTest::newRow("utf-8 name") << 4 << 257 << QVariant(QStringLiteral("Åland Islands"));
        QTest::newRow("last code") << 240 << 258 << QVariant(QStringLiteral("ZW"));
        QTest::newRow("germany") << 55 << 259 << QVariant(QStringLiteral("49"));
        QTest::newRow("past the end") << 241 << 257 << QVariant();
        QTest::newRow("negative") << -1 << 257 << QVariant();
        QTest::newRow("display role") << 0 << int(Qt::DisplayRole) << QVariant();
        QTest::newRow("user role") << 0 << int(Qt::UserRole) << QVariant();
    }
    void rowsAndRoles()
    {
        QFETCH(int, row);
        QFETCH(int, role);
        QFETCH(QVariant, value);
        CountriesModel* model = CountriesModel::instance();
        QCOMPARE(model->rowCount(), 241);
        // The count ignores its parent argument: a valid index as parent still gives 241, not the
        // 0 that a list model often answers.
        QCOMPARE(model->rowCount(model->index(3, 0)), 241);
        // Only the row counts: rows outside the table come from a longer list.
        QStringListModel longer(QStringList(300, QString()));
        // The model's own index() would give an invalid index for row 241, the same case as -1. An
        // index from the 300-row list stays valid with row 241, so data() has to check the upper
        // bound itself.
        const QModelIndex index = row < 0     ? QModelIndex()
                                  : row < 241 ? model->index(row, 0)
                                              : longer.index(row, 0);
        QCOMPARE(model->data(index, role), value);
    }

    // The model's lookups answer as the table's: the last of the rows that
    // share a code, the longest known code of a number.
    void lookups_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("rest");
        QTest::newRow("1") << "12125550100"
                           << "United States"
                           << "1"
                           << "2125550100";
        QTest::newRow("44") << "447700900123"
                            << "Jersey"
                            << "44"
                            << "7700900123";
        QTest::newRow("5999") << "59991234"
                              << "Curaçao"
                              << "5999"
                              << "1234";
        // Both 1 and 1268 are known codes that start this number; the longer one has to win, which
        // leaves 5550100.
        QTest::newRow("1268") << "12685550100"
                              << "Antigua and Barbuda"
                              << "1268"
                              << "5550100";
        QTest::newRow("49") << "4915123456789"
                            << "Germany"
                            << "49"
                            << "15123456789";
        // When no known code starts the number, the split still cuts off the first digit: 8012345
        // gives "8" and "012345". The empty name tells lookups() that "8" must not be found as a
        // code.
        QTest::newRow("no prefix known") << "8012345" << QString() << "8"
                                         << "012345";
    }
    void lookups()
    {
        QFETCH(QString, phone);
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, rest);
        QString gotCode;
        QString gotRest;
        CountriesModel::splitPhoneNumber(phone, gotCode, gotRest);
        QCOMPARE(gotCode, code);
        QCOMPARE(gotRest, rest);
        QCOMPARE(CountriesModel::hasDialCode(code), !name.isEmpty());
        const crv::Country* country = CountriesModel::findByDialCode(code);
        QCOMPARE(country ? QString::fromUtf8(country->name) : QString(), name);
        // 599 alone is no country's code.
        QVERIFY(!CountriesModel::hasDialCode(QStringLiteral("599")));
        QVERIFY(!CountriesModel::findByDialCode(QStringLiteral("599")));
    }

    // As the picker sorts and filters it: by name, letters in any case.
    void proxy_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("names");
        // The query matches anywhere in the name, not just at its start, which is why "ger" also
        // finds Algeria and Niger.
        QTest::newRow("ger") << "ger" << QStringList{"Algeria", "Germany", "Niger", "Nigeria"};
        QTest::newRow("GER") << "GER" << QStringList{"Algeria", "Germany", "Niger", "Nigeria"};
        QTest::newRow("united") << "united"
                                << QStringList{"United Arab Emirates", "United Kingdom",
                                               "United States", "United States Virgin Islands"};
        QTest::newRow("nothing") << "zzz" << QStringList();
    }
    void proxy()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, names);
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(CountriesModel::instance());
        proxy.setDynamicSortFilter(true);
        proxy.setSortRole(CountriesModel::NameRole);
        proxy.setFilterRole(CountriesModel::NameRole);
        proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
        // Setting the sort role does not sort by itself; without this call the proxy would keep
        // the table's order, with Aruba first.
        proxy.sort(0);
        QCOMPARE(proxy.rowCount(), 241);
        QCOMPARE(proxy.index(0, 0).data(CountriesModel::NameRole).toString(),
                 QStringLiteral("Afghanistan"));
        proxy.setFilterFixedString(query);
        QStringList shown;
        for (int row = 0; row < proxy.rowCount(); ++row)
            shown.append(proxy.index(row, 0).data(CountriesModel::NameRole).toString());
        QCOMPARE(shown, names);
        // Clearing the filter has to bring back all 241 rows, as when the user empties the search
        // field.
        proxy.setFilterFixedString(QString());
        QCOMPARE(proxy.rowCount(), 241);
    }

    // A plus is put in front when it is missing and is not doubled when it is there. An empty
    // number stays empty instead of becoming a lone "+".
    void sendingNumber_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("sent");
        QTest::newRow("digits") << "4915123456789"
                                << "+4915123456789";
        QTest::newRow("with plus") << "+4915123456789"
                                   << "+4915123456789";
        QTest::newRow("empty") << ""
                               << "";
    }
    void sendingNumber()
    {
        QFETCH(QString, phone);
        QFETCH(QString, sent);
        QCOMPARE(crv::gui::sendingPhoneNumber(phone), sent);
    }
};

// The item models and the proxy live in QtCore, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestCountryCodes)

#include "tst_countrycodes.moc"
