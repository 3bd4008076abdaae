// The transport's own requests and the void result: exact words, sizes,
// texts, and the void factory.

#include "tl/core/rvexception.h"
#include "tl/schema/transport/requests.h"
#include "tl/schema/transport/void.h"

#include <QTest>

#include <type_traits>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;

namespace {

TLstream written(const tl::core::RVLObject& object)
{
    TLstream stream;
    object.write(stream);
    return stream;
}

}  // namespace

class TransportRequestsTest : public QObject {
    Q_OBJECT

private slots:
    void goldenWords_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QList<quint32>>("expected");
        QTest::addColumn<int>("byteSize");
        QTest::addColumn<QString>("text");

        QTest::newRow("pingDelayDisconnect 7 105")
            << Maker([] {
                   return QSharedPointer<tl::MTPPingDelayDisconnect>::create(TLlong(7), 105);
               })
            << QList<quint32>{0x0a52a845, 7, 0, 0x69} << 16
            << QStringLiteral("0a52a845 00000007 00000000 00000069");
        QTest::newRow("destroySession 1")
            << Maker([] { return QSharedPointer<tl::MTPDestroySession>::create(TLlong(1)); })
            << QList<quint32>{0xe976c5e1, 1, 0} << 12
            << QStringLiteral("e976c5e1 00000001 00000000");
        QTest::newRow("rpcDropAnswer") << Maker([] {
            return QSharedPointer<tl::MTPRpcDropAnswer>::create(
                TLlong(Q_UINT64_C(0x6500000000000004)));
        }) << QList<quint32>{0xf886c4fa, 4, 0x65000000}
                                       << 12 << QStringLiteral("f886c4fa 00000004 65000000");
        QTest::newRow("ping") << Maker([] {
            return QSharedPointer<tl::MTPPing>::create(TLlong(9));
        }) << QList<quint32>{0x78b0d208, 9, 0}
                              << 12 << QStringLiteral("78b0d208 00000009 00000000");
        QTest::newRow("getFutureSalts")
            << Maker([] { return QSharedPointer<tl::MTPGetFutureSalts>::create(-1); })
            << QList<quint32>{0x62ce65d1, 0xffffffff} << 8 << QStringLiteral("62ce65d1 ffffffff");
        QTest::newRow("tracedRequest") << Maker([] {
            return QSharedPointer<tl::MTPTracedRequest>::create(TLstring("abc"), TLstring(""));
        }) << QList<quint32>{0x20b489c5, 0x63626103, 0}
                                       << 12 << QStringLiteral("20b489c5 63626103 00000000");
    }

    void goldenWords()
    {
        QFETCH(Maker, make);
        QFETCH(QList<quint32>, expected);
        QFETCH(int, byteSize);
        QFETCH(QString, text);
        checkGolden(make, Reader(), expected, text, text);
        // The size column (the stream's size is the words' own).
        QCOMPARE(make()->byteSize(), byteSize);
    }

    void requestsAreNotRead()
    {
        TLstream stream = streamOf({0x78b0d208, 9, 0});
        tl::MTPPing ping;
        try {
            ping.fromStream(stream);
            QFAIL("a request read itself");
        } catch (const RVException& e) {
            QCOMPARE(QString::fromLatin1(e.what()),
                     QStringLiteral("RVLRequest::fromStream : [not implemented]"));
        }
        QCOMPARE(stream.readCursor(), 0);
    }

    void voidResult()
    {
        const tl::RVL_void result;
        const TLstream stream = written(result);
        QCOMPARE(words(stream), QList<quint32>{0x356ad5b9});
        QCOMPARE(result.typeId(), 0x356ad5b9u);
        QCOMPARE(result.byteSize(), 4);
        QCOMPARE(result.fieldsByteSize(), 0);
        QVERIFY(result.toString().isEmpty());
        QVERIFY(result.valueString().isEmpty());
        QVERIFY(result.isModel());
        QVERIFY(!result.isRequest());
        QVERIFY(!result.isError());
        QVERIFY(!result.isAuthorizationResponse());
        QVERIFY(!result.isTempAuthorizationResponse());
        QVERIFY(!result.isLogoutResponse());
        QVERIFY(!result.isTempPermission());
        QVERIFY(!result.isTempPermissionSet());
        QVERIFY(!result.isTempUserAuthorizationResponse());
        // Not a transport model: it derives from RVLModel directly.
        static_assert(!std::is_base_of_v<tl::MTObject, tl::RVL_void>);
        static_assert(std::is_base_of_v<tl::RVLVoid, tl::RVL_void>);
    }

    void voidFactory()
    {
        TLstream stream = streamOf({0x356ad5b9});
        const QSharedPointer<tl::RVLVoid> result = tl::RVLVoid::create(stream);
        QVERIFY(result);
        QCOMPARE(stream.readCursor(), stream.size());
        auto* own = dynamic_cast<tl::RVL_void*>(result.data());
        QVERIFY(own);
        // The accessor of the interface reaches the object.
        QCOMPARE(result->asVoid(), own);
    }

    void voidFactoryRefusesOtherIds_data()
    {
        QTest::addColumn<quint32>("id");
        QTest::newRow("vector id") << 0x1cb5c415u;
        QTest::newRow("pong") << 0xe86aa18du;
        QTest::newRow("zero") << 0u;
    }

    void voidFactoryRefusesOtherIds()
    {
        QFETCH(quint32, id);
        TLstream stream = streamOf({id, 0});
        try {
            tl::RVLVoid::create(stream);
            QFAIL("read a foreign id");
        } catch (const tl::core::TLBadTypeIdException& e) {
            QCOMPARE(QString::fromLatin1(e.what()),
                     QStringLiteral("RVLVoid::create : [bad type id : 0x%1]")
                         .arg(id, 8, 16, QLatin1Char('0')));
            QCOMPARE(e.validId(), 0u);
        }
        QCOMPARE(stream.readCursor(), 0);
    }
};

QTEST_APPLESS_MAIN(TransportRequestsTest)
#include "tst_transportrequests.moc"
