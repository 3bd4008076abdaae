// The types of authorisation-key creation: exact words and sizes of every
// constructor and request, reading by abstract type, accessors, texts and the
// factories' refusals.

#include "tl/core/rvexception.h"
#include "tl/schema/transport/handshake.h"

#include <QTest>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using tl::core::RVLObject;
using tl::core::TLint128;
using tl::core::TLint256;
using Fingerprints = tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLlong>>;

namespace {

// The words differ in each of these constants, so two fields swapped on writing or reading change
// the word list and cannot pass unnoticed.
const TLint128 kNonce({1, 2, 3, 4});
const TLint128 kServerNonce({5, 6, 7, 8});
const TLint128 kHash({9, 10, 11, 12});
const TLint256 kNewNonce({0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28});
const QList<quint32> kNonceWords = {1, 2, 3, 4};
const QList<quint32> kServerNonceWords = {5, 6, 7, 8};
const QList<quint32> kHashWords = {9, 10, 11, 12};
const QList<quint32> kNewNonceWords = {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28};
// pq = 0x17ed48941a08f981 as 8 big-endian bytes: length byte, 8 bytes, 3 zero bytes.
const std::string kPq("\x17\xed\x48\x94\x1a\x08\xf9\x81", 8);
// Words are little-endian, so the length byte lands in the lowest byte: 08 17 ed 48 gives
// 0x48ed1708. The last value byte 0x81 and its three padding bytes form the third word.
const QList<quint32> kPqWords = {0x48ed1708, 0xf9081a94, 0x00000081};
// p = 3 and q = 5 as 4 big-endian bytes each.
const std::string kP("\x00\x00\x00\x03", 4);
// The explicit length is required: the literal begins with a zero byte, so the constructor that
// takes only a pointer would stop there and give an empty string.
const std::string kQ("\x00\x00\x00\x05", 4);
// Not a length word followed by a number: the first word holds length byte 4 and three leading
// zero bytes of the value, and the second holds the byte 3 and three bytes of padding.
const QList<quint32> kPWords = {0x00000004, 0x00000003};
const QList<quint32> kQWords = {0x00000004, 0x00000005};

// The stream begins with the object's type id. The create calls of the abstract types rely on
// that, since they pick the constructor by the first word.
TLstream written(const RVLObject& object)
{
    TLstream stream;
    object.write(stream);
    return stream;
}

// Keeps the order of the values and any duplicates. An empty list gives a vector with no items,
// which still takes up 8 bytes when written.
Fingerprints fingerprints(const QList<quint64>& values)
{
    Fingerprints out;
    for (quint64 v : values)
        out.append(TLlong(v));
    return out;
}

// Only the fingerprints vary between the resPQ rows, so any difference in their size comes from
// the vector.
QSharedPointer<tl::MT_resPQ> resPQ(const QList<quint64>& prints)
{
    return QSharedPointer<tl::MT_resPQ>::create(kNonce, kServerNonce, TLstring(kPq),
                                                fingerprints(prints));
}

}  // namespace

// Qt Test pairs the slots by name: a slot ending in _data fills a table, and the slot without the
// suffix runs once for each row. The remaining slots have no table and run once.
class TransportHandshakeTest : public QObject {
    Q_OBJECT

private slots:
    void goldenWords_data()
    {
        // Each row must stream its values in this column order and with exactly these types. That
        // is why the lambdas are wrapped in Maker: a bare lambda has a type of its own and would
        // not match the column.
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QList<quint32>>("expected");
        QTest::addColumn<int>("byteSize");
        QTest::addColumn<Reader>("read");

        // Eight words, the 32 that recurs in the byte sizes below.
        const QList<quint32> nonces = kNonceWords + kServerNonceWords;
        // A 64-bit value is written low word first, so 0x1122334455667788 becomes 0x55667788,
        // 0x11223344.
        QTest::newRow("resPQ, one fingerprint")
            << Maker([] { return resPQ({Q_UINT64_C(0x1122334455667788)}); })
            << QList<quint32>{0x591280b3} + nonces + kPqWords +
                   QList<quint32>{kVector, 1, 0x55667788, 0x11223344}
            // 4 + 32 + the pq string + 8 + 8 per fingerprint
            << 4 + 32 + 12 + 8 + 8 << reader<tl::MTResPQ>();
        // An empty vector is not left out: its id and a zero count are still written, which makes
        // 56 bytes in all.
        QTest::newRow("resPQ, no fingerprints")
            << Maker([] { return resPQ({}); })
            << QList<quint32>{0x591280b3} + nonces + kPqWords + QList<quint32>{kVector, 0}
            << 4 + 32 + 12 + 8 << reader<tl::MTResPQ>();
        // The middle value has a zero low half and a full high half, so it shows up both swapped
        // halves and a lost upper half. It is written as 0, 0xffffffff.
        QTest::newRow("resPQ, three fingerprints")
            << Maker([] {
                   return resPQ({1, Q_UINT64_C(0xffffffff00000000), 3});
               })
            << QList<quint32>{0x591280b3} + nonces + kPqWords +
                   QList<quint32>{kVector, 3, 1, 0, 0, 0xffffffff, 3, 0}
            << 4 + 32 + 12 + 8 + 24 << reader<tl::MTResPQ>();
        // Here the three strings come before the nonces, unlike the other constructors, and the
        // 256-bit nonce closes the object: 24 words, 96 bytes.
        QTest::newRow("pQInnerData") << Maker([] {
            return QSharedPointer<tl::MT_pQInnerData>::create(
                TLstring(kPq), TLstring(kP), TLstring(kQ), kNonce, kServerNonce, kNewNonce);
        }) << QList<quint32>{0xae23e9e2} + kPqWords + kPWords + kQWords + nonces + kNewNonceWords
                                     << 4 + 12 + 8 + 8 + 32 + 32 << reader<tl::MTPQInnerData>();
        QTest::newRow("serverDHParamsFail") << Maker([] {
            return QSharedPointer<tl::MT_serverDHParamsFail>::create(kNonce, kServerNonce, kHash);
        }) << QList<quint32>{0xc702df8c} + nonces + kHashWords
                                            << 52 << reader<tl::MTServerDHParams>();
        // The string "ab" fills a single word: a length byte, two characters and one byte of
        // padding. So the size is 4 + 32 + 4.
        QTest::newRow("serverDHParamsOk") << Maker([] {
            return QSharedPointer<tl::MT_serverDHParamsOk>::create(kNonce, kServerNonce,
                                                                   TLstring("ab"));
        }) << QList<quint32>{0xf2d0da35} + nonces + QList<quint32>{kAb}
                                          << 40 << reader<tl::MTServerDHParams>();
        // The two strings differ, so writing them in the wrong order would change the words. The
        // size is 4 + 32 and then four single words.
        QTest::newRow("serverDHInnerData") << Maker([] {
            return QSharedPointer<tl::MT_serverDHInnerData>::create(
                kNonce, kServerNonce, 3, TLstring("abc"), TLstring("ab"), 1700000000);
        }) << QList<quint32>{0x81e9e370} + nonces + QList<quint32>{3, kAbc, kAb, 1700000000}
                                           << 52 << reader<tl::MTServerDHInnerData>();
        QTest::newRow("clientDHInnerData") << Maker([] {
            return QSharedPointer<tl::MT_clientDHInnerData>::create(
                kNonce, kServerNonce, TLlong(Q_UINT64_C(0x0000000200000001)), TLstring("abc"));
        }) << QList<quint32>{0x949cc189} + nonces + QList<quint32>{1, 2, kAbc}
                                           << 48 << reader<tl::MTClientDHInnerData>();
        // The three dhGen rows have the same layout and the same field values. Only the leading id
        // tells them apart, and all three are read through the same abstract type.
        QTest::newRow("dhGenOk") << Maker([] {
            return QSharedPointer<tl::MT_dhGenOk>::create(kNonce, kServerNonce, kHash);
        }) << QList<quint32>{0xfa74e516} + nonces + kHashWords
                                 << 52 << reader<tl::MTDhGen>();
        QTest::newRow("dhGenRetry") << Maker([] {
            return QSharedPointer<tl::MT_dhGenRetry>::create(kNonce, kServerNonce, kHash);
        }) << QList<quint32>{0x874e94f2} + nonces + kHashWords
                                    << 52 << reader<tl::MTDhGen>();
        QTest::newRow("dhGenFail") << Maker([] {
            return QSharedPointer<tl::MT_dhGenFail>::create(kNonce, kServerNonce, kHash);
        }) << QList<quint32>{0x47306ee0} + nonces + kHashWords
                                   << 52 << reader<tl::MTDhGen>();

        // Requests: never read back.
        QTest::newRow("reqPq, nonce 1 2 3 4")
            << Maker([] { return QSharedPointer<tl::MTPReqPq>::create(kNonce); })
            << QList<quint32>{0xce4f4fbc, 1, 2, 3, 4} << 20 << Reader();
        // The 44 is the id, both nonces and the 64-bit value, which stands between the strings in
        // the word list. With 20 bytes of strings the total is 64, or 16 words.
        QTest::newRow("reqDHParams")
            << Maker([] {
                   return QSharedPointer<tl::MTPReqDHParams>::create(
                       kNonce, kServerNonce, TLstring(kP), TLstring(kQ),
                       TLlong(Q_UINT64_C(0x0102030405060708)), TLstring("abc"));
               })
            << QList<quint32>{0x2864588f} + nonces + kPWords + kQWords +
                   QList<quint32>{0x05060708, 0x01020304, kAbc}  // 44 + the three strings
            << 44 + 8 + 8 + 4 << Reader();
        QTest::newRow("setClientDHParams") << Maker([] {
            return QSharedPointer<tl::MTPSetClientDHParams>::create(kNonce, kServerNonce,
                                                                    TLstring("abc"));
        }) << QList<quint32>{0x7d98ae89} + nonces + QList<quint32>{kAbc}  // 36 + the string
                                           << 36 + 4 << Reader();
    }

    void goldenWords()
    {
        QFETCH(Maker, make);
        QFETCH(QList<quint32>, expected);
        QFETCH(int, byteSize);
        QFETCH(Reader, read);
        checkGolden(make, read, expected);
        // The size column (the stream's size is the words' own).
        QCOMPARE(make()->byteSize(), byteSize);
    }

    // The ids are real ones that belong to some other type, so a factory has to reject them for
    // not being its own rather than for being unknown everywhere.
    void factoriesRefuseForeignIds_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<quint32>("id");
        QTest::addColumn<QString>("location");
        QTest::newRow("dhGen on resPQ")
            << reader<tl::MTDhGen>() << 0x591280b3u << QStringLiteral("MTDhGen::create");
        QTest::newRow("resPQ on dhGenOk")
            << reader<tl::MTResPQ>() << 0xfa74e516u << QStringLiteral("MTResPQ::create");
        QTest::newRow("pQInnerData on the vector id")
            << reader<tl::MTPQInnerData>() << kVector << QStringLiteral("MTPQInnerData::create");
        QTest::newRow("serverDHParams on serverDHInnerData")
            << reader<tl::MTServerDHParams>() << 0x81e9e370u
            << QStringLiteral("MTServerDHParams::create");
        QTest::newRow("serverDHInnerData on serverDHParamsOk")
            << reader<tl::MTServerDHInnerData>() << 0xf2d0da35u
            << QStringLiteral("MTServerDHInnerData::create");
        QTest::newRow("clientDHInnerData on a request id")
            << reader<tl::MTClientDHInnerData>() << 0x7d98ae89u
            << QStringLiteral("MTClientDHInnerData::create");
    }

    void factoriesRefuseForeignIds()
    {
        QFETCH(Reader, read);
        QFETCH(quint32, id);
        QFETCH(QString, location);
        // Two nonces follow the id so that the stream does not end right after it, and a factory
        // that wrongly accepted the id would have data to go on reading.
        TLstream stream = streamOf(QList<quint32>{id} + kNonceWords + kServerNonceWords);
        try {
            read(stream);
            QFAIL("a foreign id was read");
        } catch (const tl::core::TLBadTypeIdException& e) {
            QCOMPARE(QString::fromStdString(e.location()), location);
            QCOMPARE(QString::fromStdString(e.message()),
                     QStringLiteral("bad type id : 0x%1").arg(id, 8, 16, QLatin1Char('0')));
            // The valid id stays 0 in every row. A type such as MTDhGen accepts three ids, so
            // there is no single one to report.
            QCOMPARE(e.badId(), id);
            QCOMPARE(e.validId(), 0u);
        }
        // A refusal must leave the stream where it was, id included, so that the same position can
        // still be read as another type.
        QCOMPARE(stream.readCursor(), 0);
    }

    void accessorsFollowTheConstructor()
    {
        TLstream ok = written(tl::MT_serverDHParamsOk(kNonce, kServerNonce, TLstring("ab")));
        const auto params = tl::MTServerDHParams::create(ok);
        QCOMPARE(params->asServerDHParamsOk(),
                 dynamic_cast<tl::MT_serverDHParamsOk*>(params.data()));
        // Needed besides the comparison above, which would also hold if both pointers were null.
        // Together they show that the accessor returns the object itself and not a copy.
        QVERIFY(params->asServerDHParamsOk());
        QCOMPARE(params->asServerDHParamsFail(), nullptr);
        // The nonces are members of the abstract type and can be read without choosing a
        // constructor first.
        QCOMPARE(params->nonce, kNonce);
        QCOMPARE(params->serverNonce, kServerNonce);

        TLstream fail = written(tl::MT_serverDHParamsFail(kNonce, kServerNonce, kHash));
        const auto refused = tl::MTServerDHParams::create(fail);
        QCOMPARE(refused->asServerDHParamsOk(), nullptr);
        // Also guards the next line: QVERIFY leaves the slot on failure, so a null pointer is
        // never dereferenced.
        QVERIFY(refused->asServerDHParamsFail());
        QCOMPARE(refused->asServerDHParamsFail()->newNonceHash, kHash);

        // The order is tied to the index checks below. For i == 1 the id 0x874e94f2 must give a
        // non-null asDhGenRetry and null from the other two accessors.
        const QList<quint32> ids = {0xfa74e516, 0x874e94f2, 0x47306ee0};
        for (int i = 0; i < ids.size(); ++i) {
            TLstream stream =
                streamOf(QList<quint32>{ids[i]} + kNonceWords + kServerNonceWords + kHashWords);
            const auto answer = tl::MTDhGen::create(stream);
            QCOMPARE(answer->asDhGenOk() != nullptr, i == 0);
            QCOMPARE(answer->asDhGenRetry() != nullptr, i == 1);
            QCOMPARE(answer->asDhGenFail() != nullptr, i == 2);
            QCOMPARE(answer->nonce, kNonce);
        }
    }

    void texts()
    {
        const tl::MT_dhGenOk ok(kNonce, kServerNonce, kHash);
        // Each field has its own labelled line, with words as eight hex digits, so 10 prints as
        // 0000000a. No newline follows the last field.
        QCOMPARE(ok.toString(),
                 QStringLiteral("\t[nonce] = 00000001 00000002 00000003 00000004\n"
                                "\t[serverNonce] = 00000005 00000006 00000007 00000008\n"
                                "\t[newNonceHash1] = 00000009 0000000a 0000000b 0000000c"));
        // The same values without labels, joined by single spaces. The type id does not appear,
        // unlike in the text of the request below.
        QCOMPARE(ok.valueString(),
                 QStringLiteral("00000001 00000002 00000003 00000004 00000005 00000006 "
                                "00000007 00000008 00000009 0000000a 0000000b 0000000c"));

        const tl::MT_resPQ res(kNonce, kServerNonce, TLstring("pq"), fingerprints({7}));
        QCOMPARE(res.toString(),
                 QStringLiteral("\t[nonce] = 00000001 00000002 00000003 00000004\n"
                                "\t[serverNonce] = 00000005 00000006 00000007 00000008\n"
                                "\t[pq] = \"pq\"\n"
                                "\t[serverPublicKeyFingerprints] = \n"
                                "\t{typeid = 0x1cb5c415}\n"
                                "\titems count = 1\n\t{\n7\n\t}"));

        // The 256-bit new nonce prints with its 0x prefix.
        const tl::MT_pQInnerData inner(TLstring("a"), TLstring("b"), TLstring("c"), kNonce,
                                       kServerNonce, kNewNonce);
        // Only the end is compared, as newNonce is the last field. The leading newline and tab
        // make sure that the whole line matches.
        QVERIFY(inner.toString().endsWith(
            QStringLiteral("\n\t[newNonce] = 0x00000021 00000022 00000023 00000024 00000025 "
                           "00000026 00000027 00000028")));

        const tl::MTPReqPq request(kNonce);
        // A request's text starts with its id, without a 0x prefix, and toString gives this same
        // unlabelled line.
        QCOMPARE(request.valueString(),
                 QStringLiteral("ce4f4fbc 00000001 00000002 00000003 00000004"));
        QCOMPARE(request.toString(), request.valueString());
    }

    void defaultsAreEmpty()
    {
        const tl::MT_resPQ res;
        QCOMPARE(res.nonce, TLint128());
        QVERIFY(res.serverPublicKeyFingerprints.isEmpty());
        QCOMPARE(res.pq.cdata(TLstring::kTypeId)->value, std::string());
        // Even empty fields take space: 4 for the id, 32 for the nonces, 4 for an empty string (a
        // zero length byte and padding) and 8 for the vector's id and count.
        QCOMPARE(res.byteSize(), 4 + 32 + 4 + 8);
        const tl::MT_pQInnerData inner;
        QCOMPARE(inner.newNonce, TLint256());
    }
};

// Runs the slots without creating an application object, since nothing here needs an event loop.
// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_APPLESS_MAIN(TransportHandshakeTest)
#include "tst_transporthandshake.moc"
