// Availability status: the status with its boxed type before the time, the two
// types with their free text, the two organisation requests, and refusals.

#include "tl/schema/users/availability/availability.h"

#include <QTest>

#include <type_traits>
#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using namespace tl::users::availability;
using tl::core::TLstream;
using tl::core::TLstring;

namespace {

constexpr quint32 kStatus = 0xc9dde0c5;
constexpr quint32 kAvailable = 0x9a39ae5c;
constexpr quint32 kUnavailable = 0x123471df;
// "availableAsBackup": 17 bytes after the length byte, padded to 5 words (a
// string's value string breaks its line after four words).
const QList<quint32> kBackup = {0x61766111, 0x62616c69, 0x7341656c, 0x6b636142, 0x00007075};

// Returns the base type, so status() can take either kind. The text is free: an empty one still
// takes one zero word behind the type id.
QSharedPointer<TLAvailabilityStatusType> available(const char* text)
{
    return QSharedPointer<TL_availabilityStatusTypeAvailable>::create(TLstring(text));
}

QSharedPointer<TLAvailabilityStatusType> unavailable(const char* text)
{
    return QSharedPointer<TL_availabilityStatusTypeUnavailable>::create(TLstring(text));
}

QSharedPointer<TLAvailabilityStatus> status(const QSharedPointer<TLAvailabilityStatusType>& type,
                                            int expiresAt)
{
    return QSharedPointer<TL_availabilityStatus>::create(type, expiresAt);
}

}  // namespace

// The golden rows cover three layers, one inside the other: a type with its text, a status holding
// a type and a time, and the request that carries a status. The remaining slots read single
// objects field by field or check what default-made ones do.
class AvailabilityTest : public QObject {
    Q_OBJECT

private slots:
    void golden_data()
    {
        // Text and value depend on the kind of object. A model prints labelled fields and leaves
        // type ids out of its value string; a request, as the getAvailabilityStatus row shows,
        // gives its method id and then its values as hex words for both.
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        const Reader request = requestReader();

        // Four words go out: status id, type id, empty text, time. The value string keeps just the
        // last two, since type ids are left out of it.
        QTest::newRow("status, unavailable without end")
            << Maker([] { return Object(status(unavailable(""), 0)); })
            << reader<TLAvailabilityStatus>() << QList<quint32>{kStatus, kUnavailable, 0, 0}
            << QStringLiteral("\t[type] = \t[customMetadata] = \"\"\n\t[expiresAt] = 0")
            << QStringLiteral("00000000 00000000");
        // The type comes before the time.
        QTest::newRow("status, available as backup until the last second")
            << Maker([] { return Object(status(available("availableAsBackup"), 2147483647)); })
            << reader<TLAvailabilityStatus>()
            << (QList<quint32>{kStatus, kAvailable} + kBackup + QList<quint32>{0x7fffffff})
            << QStringLiteral(
                   "\t[type] = \t[customMetadata] = \"availableAsBackup\"\n"
                   "\t[expiresAt] = 2147483647")
            << QStringLiteral("61766111 62616c69 7341656c 6b636142\n00007075 7fffffff");
        QTest::newRow("type available as backup")
            << Maker([] { return Object(available("availableAsBackup")); })
            << reader<TLAvailabilityStatusType>() << (QList<quint32>{kAvailable} + kBackup)
            << QStringLiteral("\t[customMetadata] = \"availableAsBackup\"")
            << QStringLiteral("61766111 62616c69 7341656c 6b636142\n00007075");
        QTest::newRow("type unavailable with a text")
            << Maker([] { return Object(unavailable("abc")); })
            << reader<TLAvailabilityStatusType>() << QList<quint32>{kUnavailable, kAbc}
            << QStringLiteral("\t[customMetadata] = \"abc\"") << QStringLiteral("63626103");

        QTest::newRow("getAvailabilityStatus 42")
            << make<TLPGetAvailabilityStatus>(42) << request << QList<quint32>{0x7148749b, 42}
            << QStringLiteral("7148749b 0000002a") << QStringLiteral("7148749b 0000002a");
        // The words carry three ids, 0x3eb0a1c0, kStatus and kAvailable, before the empty text and
        // 60. The value string shows the method id but not the two nested ids, which leaves three
        // words, with 60 as 0000003c.
        QTest::newRow("setAvailabilityStatus") << Maker([] {
            return Object(
                QSharedPointer<TLPSetAvailabilityStatus>::create(status(available(""), 60)));
        }) << request << QList<quint32>{0x3eb0a1c0, kStatus, kAvailable, 0, 60}
                                               << QString()
                                               << QStringLiteral("3eb0a1c0 00000000 0000003c");
    }

    void golden()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkGolden(make, read, wire, text, value);
    }

    void refusals_data()
    {
        // The cursor is the number of words consumed. A refused type id is left unread, so a
        // foreign id at the start gives 0 and a foreign inner type gives 1; input that ends early
        // gives the position of the missing word.
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        const Reader st = reader<TLAvailabilityStatus>();
        QTest::newRow("type id to TLAvailabilityStatus")
            << st << QList<quint32>{kAvailable, 0, 0}
            << QStringLiteral("TLAvailabilityStatus::create : [bad type id : 0x9a39ae5c]") << 0;
        QTest::newRow("request id to TLAvailabilityStatus")
            << st << QList<quint32>{0x7148749b, 42}
            << QStringLiteral("TLAvailabilityStatus::create : [bad type id : 0x7148749b]") << 0;
        // The status id is accepted, its inner type is not.
        QTest::newRow("status with a foreign inner type")
            << st << QList<quint32>{kStatus, kStatus, kUnavailable, 0, 0}
            << QStringLiteral("TLAvailabilityStatusType::create : [bad type id : 0xc9dde0c5]") << 1;
        QTest::newRow("status with a Bool for its type")
            << st << QList<quint32>{kStatus, kTrue, 0}
            << QStringLiteral("TLAvailabilityStatusType::create : [bad type id : 0x997275b5]") << 1;
        QTest::newRow("status without expiresAt")
            << st << QList<quint32>{kStatus, kUnavailable, 0}
            << QStringLiteral("TLstream::operator>> : [EOS]") << 3;
        QTest::newRow("status id to TLAvailabilityStatusType")
            << reader<TLAvailabilityStatusType>() << QList<quint32>{kStatus}
            << QStringLiteral("TLAvailabilityStatusType::create : [bad type id : 0xc9dde0c5]") << 0;
        QTest::newRow("type without its text")
            << reader<TLAvailabilityStatusType>() << QList<quint32>{kAvailable}
            << QStringLiteral("TLstream::operator>>(string) : [EOS]") << 1;
    }

    void refusals()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    void readsUnavailable()
    {
        TLstream s = streamOf({kStatus, kUnavailable, 0, 0});
        const QSharedPointer<TLAvailabilityStatus> read = TLAvailabilityStatus::create(s);
        // The pointer is borrowed from read, which must stay in scope. Further down,
        // customMetadata is reached through the base type, so code can read the text without first
        // asking which of the two kinds it holds.
        const TL_availabilityStatus* st = read->asAvailabilityStatus();
        QVERIFY(st);
        QCOMPARE(st->expiresAt.value, 0);
        QVERIFY(st->type->asAvailabilityStatusTypeUnavailable());
        QVERIFY(!st->type->asAvailabilityStatusTypeAvailable());
        QCOMPARE(st->type->customMetadata, TLstring(""));
    }

    // The client recognises exactly this text on an available type.
    void readsBackupText()
    {
        TLstream s = streamOf(QList<quint32>{kAvailable} + kBackup);
        const QSharedPointer<TLAvailabilityStatusType> type = TLAvailabilityStatusType::create(s);
        QVERIFY(type->asAvailabilityStatusTypeAvailable());
        QCOMPARE(type->customMetadata, TLstring("availableAsBackup"));
        // 17 letters plus the length byte make 18 bytes, padded to 20. fieldsByteSize() leaves out
        // the type id, while the cursor counts it: 1 word plus 5 gives 6.
        QCOMPARE(type->fieldsByteSize(), 20);
        QCOMPARE(s.readCursor(), 6);
    }

    void requests()
    {
        // Checked while compiling, so a wrong Answer type breaks the build and not a test run.
        // Getting answers with a status, setting answers with a void object, and the set request
        // holds its status through the base type.
        static_assert(std::is_same_v<TLPGetAvailabilityStatus::Answer, TLAvailabilityStatus>);
        static_assert(std::is_same_v<TLPSetAvailabilityStatus::Answer, tl::RVLVoid>);
        static_assert(std::is_same_v<decltype(TLPSetAvailabilityStatus::availabilityStatus),
                                     QSharedPointer<TLAvailabilityStatus>>);
        TLPGetAvailabilityStatus get(42);
        TLPSetAvailabilityStatus set(status(unavailable(""), 0));
        // The casts to RVLRequest hide the concrete types, so the dynamic cast has to find the
        // organisation base at run time. The two sizes below count words of four bytes: 2 for the
        // get request, and 5 for the set request with its method id, status id, type id, empty
        // text and time.
        for (const tl::core::RVLRequest* r :
             {static_cast<tl::core::RVLRequest*>(&get), static_cast<tl::core::RVLRequest*>(&set)})
            QVERIFY(dynamic_cast<const tl::TLOrganizationRequest*>(r));
        QCOMPARE(get.byteSize(), 8);
        QCOMPARE(set.byteSize(), 20);
    }

    void faults()
    {
        // The type is null until given, so both writing and sizing throw, each naming the method
        // that found the null, while toString() leaves an empty place for it. expiresAt and the
        // text start as 0 and empty.
        TL_availabilityStatus empty;
        QCOMPARE(empty.expiresAt.value, 0);
        QCOMPARE(TL_availabilityStatusTypeAvailable().customMetadata, TLstring(""));
        TLstream out;
        QCOMPARE(exceptionText([&] { empty.write(out); }),
                 QStringLiteral("TL_availabilityStatus::writeFields : [null field type]"));
        QCOMPARE(exceptionText([&] { empty.byteSize(); }),
                 QStringLiteral("TL_availabilityStatus::fieldsByteSize : [null field type]"));
        QCOMPARE(empty.toString(), QStringLiteral("\t[type] = \n\t[expiresAt] = 0"));
        TLPSetAvailabilityStatus unset;
        QVERIFY(exceptionText([&] {
                    unset.byteSize();
                }).contains(QStringLiteral("null field availabilityStatus")));
        // Even the request's own two words, method id and 42, are not read back: fromStream()
        // throws "not implemented" here.
        TLstream in = streamOf({0x7148749b, 42});
        TLPGetAvailabilityStatus get;
        QCOMPARE(exceptionText([&] { get.fromStream(in); }),
                 QStringLiteral("RVLRequest::fromStream : [not implemented]"));
    }
};

QTEST_GUILESS_MAIN(AvailabilityTest)
#include "tst_availability.moc"
