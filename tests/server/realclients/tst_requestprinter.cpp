// The standalone server's line per request, over a real session: small
// requests print all their words, a large one (an upload part) only its
// first words and its size, and the server keeps only the start of a
// printed large request.

#include "app/core/applog.h"
#include "tests/server/realclients/accountsrig.h"

#include "tests/server/requestprinter.h"
#include "tl/schema/storage/storage.h"
#include "tl/schema/transport/void.h"

#include <QTest>

using accountstest::AccountsRig;
using accountstest::kAccountA;
using accountstest::kOrganization;
using accountstest::kWait;
using testserver::RequestPrinter;

class TestRequestPrinter : public QObject {
    Q_OBJECT

private slots:
    // The client's log, made on this thread so that it can be deleted here.
    void initTestCase() { crv::AppLog::instance(); }
    void cleanupTestCase() { crv::AppLog::deleteInstance(); }
    void init()
    {
        rig_ = std::make_unique<AccountsRig>();
        QVERIFY(rig_->start());
        QVERIFY(rig_->a.ready());
    }
    void cleanup() { rig_.reset(); }

    void partLines_data();
    void partLines();

private:
    std::unique_ptr<AccountsRig> rig_;
};

void TestRequestPrinter::partLines_data()
{
    QTest::addColumn<int>("partBytes");
    QTest::addColumn<int>("requestBytes");
    QTest::addColumn<bool>("whole");

    QTest::newRow("small part") << 64 << 84 << true;
    QTest::newRow("at the bound") << 1004 << 1024 << true;
    QTest::newRow("just over") << 1008 << 1028 << false;
    QTest::newRow("upload part") << 128 * 1024 << 131092 << false;
}

void TestRequestPrinter::partLines()
{
    QFETCH(int, partBytes);
    QFETCH(int, requestBytes);
    QFETCH(bool, whole);

    QStringList lines;
    RequestPrinter printer(*rig_->sessions, {}, [&lines](const QString& line) {
        if (line.contains(QLatin1String("TLPSaveFilePart")))
            lines.append(line);
    });

    QByteArray data(partBytes, Qt::Uninitialized);
    for (int i = 0; i < partBytes; ++i)
        data[i] = char(i * 37 + i / 256);
    auto part = QSharedPointer<tl::storage::TLPSaveFilePart>::create(
        tl::core::TLlong(0x5eed), tl::core::TLint(2),
        tl::core::TLstring(std::string(data.constData(), size_t(data.size()))));
    const QByteArray words = nettest::serializedBytes(*part);
    QCOMPARE(words.size(), requestBytes);
    // Sent once: a second arrival would print a second line.
    rig_->a.call<tl::RVLVoid>(part, rig_->token(kAccountA), 60000, 1);
    QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 1, kWait);

    const QString prefix =
        QStringLiteral("request [organization %1] TLPSaveFilePart ").arg(kOrganization);
    const QString all = part->valueString();
    const QList<testserver::ClientItem> stored =
        rig_->sessions->arrivals(tl::storage::TLPSaveFilePart::kTypeId);
    QCOMPARE(stored.size(), 1);
    if (whole) {
        QCOMPARE(lines.first(), prefix + all);
        QCOMPARE(stored.first().method, words);
    } else {
        const QString first = all.left(all.indexOf(QLatin1Char('\n')));
        QVERIFY(!first.isEmpty());
        QCOMPARE(lines.first(),
                 prefix + first + QStringLiteral(" ... (%1 bytes)").arg(words.size()));
        QVERIFY(stored.first().method.size() <= RequestPrinter::kKeptBytes);
        QVERIFY(stored.first().body.size() <= RequestPrinter::kKeptBytes);
        QVERIFY(words.startsWith(stored.first().method));
    }
}

QTEST_GUILESS_MAIN(TestRequestPrinter)
#include "tst_requestprinter.moc"
