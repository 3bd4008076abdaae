// The transport's service messages and envelopes: exact words and sizes,
// texts, reading by abstract type, accessors and the failures of decoding.

#include "tl/core/rvexception.h"
#include "tl/schema/transport/messages.h"

#include <QTest>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using tl::core::TLint128;
using Longs = tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLlong>>;
using Salts = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::MTFutureSalt>>;
using Messages = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::MTMsg>>;

namespace {

constexpr quint64 kAllBits = Q_UINT64_C(0xffffffffffffffff);

TLstream written(const tl::core::RVLObject& object)
{
    TLstream stream;
    object.write(stream);
    return stream;
}

QSharedPointer<tl::MT_msg> message(quint64 id, qint32 seqno, const std::string& body)
{
    return QSharedPointer<tl::MT_msg>::create(TLlong(id), seqno, TLstring(body));
}

QSharedPointer<tl::MT_futureSalt> salt(qint32 since, qint32 until, quint64 value)
{
    return QSharedPointer<tl::MT_futureSalt>::create(since, until, TLlong(value));
}

}  // namespace

class TransportMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void goldenWords_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QList<quint32>>("expected");
        QTest::addColumn<int>("fieldsByteSize");
        QTest::addColumn<Reader>("read");

        QTest::newRow("badMsgServerSalt") << Maker([] {
            return QSharedPointer<tl::MT_badMsgServerSalt>::create(
                TLlong(Q_UINT64_C(0x0000000200000001)), 3, 48,
                TLlong(Q_UINT64_C(0x0000000500000004)));
        }) << QList<quint32>{0x89ea50db, 1, 2, 3, 48, 4, 5}
                                          << 24 << reader<tl::MTBadMsg>();
        QTest::newRow("badMsg") << Maker([] {
            return QSharedPointer<tl::MT_badMsg>::create(TLlong(1), 2, 16);
        }) << QList<quint32>{0xb2e7762b, 1, 0, 2, 16}
                                << 16 << reader<tl::MTBadMsg>();
        QTest::newRow("newSessionCreated") << Maker([] {
            return QSharedPointer<tl::MT_newSessionCreated>::create(TLlong(1), TLlong(2),
                                                                    TLlong(3));
        }) << QList<quint32>{0x0f341918, 1, 0, 2, 0, 3, 0}
                                           << 24 << reader<tl::MTNewSession>();
        QTest::newRow("msgsAck, two ids") << Maker([] {
            Longs ids;
            ids << TLlong(7) << TLlong(Q_UINT64_C(0x0000000900000008));
            return QSharedPointer<tl::MT_msgsAck>::create(ids);
        }) << QList<quint32>{0x71caa815, kVector, 2, 7, 0, 8, 9}
                                          << 8 + 16 << reader<tl::MTMsgsAck>();
        QTest::newRow("pong 1 2") << Maker([] {
            return QSharedPointer<tl::MT_pong>::create(TLlong(1), TLlong(2));
        }) << QList<quint32>{0xe86aa18d, 1, 0, 2, 0}
                                  << 16 << reader<tl::MTPong>();
        QTest::newRow("futureSalts, two salts") << Maker([] {
            Salts salts;
            salts << salt(10, 20, 30) << salt(40, 50, 60);
            return QSharedPointer<tl::MT_futureSalts>::create(TLlong(1), 99, salts);
        }) << QList<quint32>{0x5fcf2190, 1,  0, 99,         kVector, 2,  0x1798052b, 10,
                             20,         30, 0, 0x1798052b, 40,      50, 60,         0}
                                                << 60 << reader<tl::MTFutureSalts>();
        QTest::newRow("futureSalt")
            << Maker([] { return salt(-1, 2, kAllBits); })
            << QList<quint32>{0x1798052b, 0xffffffff, 2, 0xffffffff, 0xffffffff} << 16
            << reader<tl::MTFutureSalt>();
        QTest::newRow("msgContainer, empty")
            << Maker([] { return QSharedPointer<tl::MT_msgContainer>::create(Messages()); })
            << QList<quint32>{0x8d5f4276, kVector, 0} << 8 << reader<tl::MTMsgContainer>();
        QTest::newRow("msgContainer, two messages")
            << Maker([] {
                   Messages list;
                   list << message(4, 1, "abc") << message(8, 2, std::string());
                   return QSharedPointer<tl::MT_msgContainer>::create(list);
               })
            << QList<quint32>{0x8d5f4276, kVector,    2, 0xe80337ea, 4, 0, 1,
                              kAbc,       0xe80337ea, 8, 0,          2, 0}
            // 8 + each message's byteSize (16 + its body)
            << 8 + 20 + 20 << reader<tl::MTMsgContainer>();
        QTest::newRow("msg, empty body")
            << Maker([] { return message(1, 3, std::string()); })
            << QList<quint32>{0xe80337ea, 1, 0, 3, 0} << 16 << reader<tl::MTMsg>();
        QTest::newRow("msg, body of 5 bytes")
            << Maker([] { return message(1, 3, "hello"); })
            << QList<quint32>{0xe80337ea, 1, 0, 3, 0x6c656805, 0x00006f6c} << 12 + 8
            << reader<tl::MTMsg>();
        QTest::newRow("gzipPacked")
            << Maker([] { return QSharedPointer<tl::MT_gzipPacked>::create(TLstring("abc")); })
            << QList<quint32>{0x4fa6b597, kAbc} << 4 << reader<tl::MTGzipPacked>();
        QTest::newRow("rpcAnswer") << Maker([] {
            return QSharedPointer<tl::MT_rpcAnswer>::create(TLlong(5), TLstring("abc"));
        }) << QList<quint32>{0x0a581e0b, 5, 0, kAbc}
                                   << 12 << reader<tl::MTRpcAnswer>();
        QTest::newRow("rpcAnswerError") << Maker([] {
            return QSharedPointer<tl::MT_rpcAnswerError>::create(TLlong(5), TLstring("abc"));
        }) << QList<quint32>{0x9fcb503b, 5, 0, kAbc}
                                        << 12 << reader<tl::MTRpcAnswer>();
        QTest::newRow("rpcDropAnswerDropped")
            << Maker([] { return QSharedPointer<tl::MT_rpcDropAnswerDropped>::create(TLlong(6)); })
            << QList<quint32>{0x239076c8, 6, 0} << 8 << reader<tl::MTRpcDropAnswer>();
        QTest::newRow("rpcDropAnswerDroppedRunning") << Maker([] {
            return QSharedPointer<tl::MT_rpcDropAnswerDroppedRunning>::create(TLlong(6));
        }) << QList<quint32>{0xb40df4b6, 6, 0} << 8 << reader<tl::MTRpcDropAnswer>();
        QTest::newRow("rpcDropAnswerUnknown")
            << Maker([] { return QSharedPointer<tl::MT_rpcDropAnswerUnknown>::create(TLlong(6)); })
            << QList<quint32>{0xa344e380, 6, 0} << 8 << reader<tl::MTRpcDropAnswer>();
        QTest::newRow("destroySessionNone")
            << Maker([] { return QSharedPointer<tl::MT_destroySessionNone>::create(TLlong(7)); })
            << QList<quint32>{0x79ec4d27, 7, 0} << 8 << reader<tl::MTDestroySession>();
        QTest::newRow("destroySessionOk")
            << Maker([] { return QSharedPointer<tl::MT_destroySessionOk>::create(TLlong(7)); })
            << QList<quint32>{0x39daf958, 7, 0} << 8 << reader<tl::MTDestroySession>();
        QTest::newRow("fastTrackKeyDeliveryResponse")
            << Maker([] {
                   return QSharedPointer<tl::MT_fastTrackKeyDeliveryResponse>::create(
                       TLlong(8), TLint128({1, 2, 3, 4}));
               })
            << QList<quint32>{0x220f39c9, 8, 0, 1, 2, 3, 4} << 24
            << reader<tl::MTFastTrackKeyDeliveryResponse>();
    }

    void goldenWords()
    {
        QFETCH(Maker, make);
        QFETCH(QList<quint32>, expected);
        QFETCH(int, fieldsByteSize);
        QFETCH(Reader, read);
        checkGolden(make, read, expected);
        checkFieldsSize(make, fieldsByteSize);
    }

    void longBodyTakesTheLongHeader()
    {
        // 254 bytes: the byte 254, fe 00 00 as the length, the bytes, 2 zero bytes.
        const std::string body(254, 'x');
        const auto msg = message(1, 2, body);
        QCOMPARE(msg->fieldsByteSize(), 272);
        const QList<quint32> w = words(written(*msg));
        QCOMPARE(w.size(), 1 + 3 + 65);
        QCOMPARE(w[4], 0x0000fefeu);
        QCOMPARE(w[5], 0x78787878u);
        QCOMPARE(w.last(), 0x00007878u);
    }

    void pongTexts()
    {
        const tl::MT_pong pong(TLlong(1), TLlong(2));
        QCOMPARE(pong.byteSize(), 20);
        QCOMPARE(pong.toString(), QStringLiteral("\t[msgId] = 1\n\t[pingId] = 2"));
        QCOMPARE(pong.valueString(), QStringLiteral("00000001 00000000 00000002 00000000"));
    }

    void numberTexts()
    {
        const tl::MT_badMsg bad(TLlong(kAllBits), -1, 0);
        QCOMPARE(bad.toString(), QStringLiteral("\t[badMsgId] = 18446744073709551615\n"
                                                "\t[badMsgSeqno] = -1\n\t[errorCode] = 0"));
        QCOMPARE(bad.valueString(), QStringLiteral("ffffffff ffffffff ffffffff 00000000"));
    }

    void longStringIsCutInText()
    {
        const tl::MT_gzipPacked packed{TLstring(std::string(300, 'a'))};
        QCOMPARE(packed.toString(), QStringLiteral("\t[packedData] = \"") +
                                        QString(255, QLatin1Char('a')) + QStringLiteral(" ...\""));
    }

    void vectorTexts()
    {
        Salts salts;
        salts << salt(1, 2, 3);
        const tl::MT_futureSalts future(TLlong(4), 5, salts);
        QCOMPARE(future.toString(),
                 QStringLiteral("\t[reqMsgId] = 4\n\t[now] = 5\n\t[salts] = \n"
                                "\t{typeid = 0x1cb5c415}\n\titems count = 1\n\t{\n"
                                "\t[validSince] = 1\n\t[validUntil] = 2\n\t[salt] = 3\n\t}"));
        QCOMPARE(future.valueString(),
                 QStringLiteral("00000004 00000000 00000005 1cb5c415 00000001 "
                                "00000001 00000002 00000003 00000000"));
    }

    void keyIsNotPrinted()
    {
        const tl::MT_fastTrackKeyDeliveryResponse key(TLlong(8), TLint128({1, 2, 3, 4}));
        QCOMPARE(key.toString(), QStringLiteral("\t[authKeyId] = 8\n\t[authKey] = <redacted>"));
        QCOMPARE(key.valueString(), QStringLiteral("00000008 00000000 <redacted>"));
    }

    void factoriesPeekWithoutConsuming_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QString>("location");
        QTest::newRow("badMsg") << reader<tl::MTBadMsg>() << QStringLiteral("MTBadMsg::create");
        QTest::newRow("newSession")
            << reader<tl::MTNewSession>() << QStringLiteral("MTNewSession::create");
        QTest::newRow("msgsAck") << reader<tl::MTMsgsAck>() << QStringLiteral("MTMsgsAck::create");
        QTest::newRow("futureSalts")
            << reader<tl::MTFutureSalts>() << QStringLiteral("MTFutureSalts::create");
        QTest::newRow("futureSalt")
            << reader<tl::MTFutureSalt>() << QStringLiteral("MTFutureSalt::create");
        QTest::newRow("msgContainer")
            << reader<tl::MTMsgContainer>() << QStringLiteral("MTMsgContainer::create");
        QTest::newRow("msg") << reader<tl::MTMsg>() << QStringLiteral("MTMsg::create");
        QTest::newRow("gzipPacked")
            << reader<tl::MTGzipPacked>() << QStringLiteral("MTGzipPacked::create");
        QTest::newRow("rpcAnswer")
            << reader<tl::MTRpcAnswer>() << QStringLiteral("MTRpcAnswer::create");
        QTest::newRow("rpcDropAnswer")
            << reader<tl::MTRpcDropAnswer>() << QStringLiteral("MTRpcDropAnswer::create");
        QTest::newRow("destroySession")
            << reader<tl::MTDestroySession>() << QStringLiteral("MTDestroySession::create");
        QTest::newRow("fastTrackKeyDeliveryResponse")
            << reader<tl::MTFastTrackKeyDeliveryResponse>()
            << QStringLiteral("MTFastTrackKeyDeliveryResponse::create");
    }

    void factoriesPeekWithoutConsuming()
    {
        // The pong id is foreign to every type but MTPong.
        QFETCH(Reader, read);
        QFETCH(QString, location);
        TLstream stream = streamOf({0xe86aa18d, 1, 0, 2, 0});
        try {
            read(stream);
            QFAIL("a pong was read");
        } catch (const tl::core::TLBadTypeIdException& e) {
            QCOMPARE(QString::fromLatin1(e.what()),
                     location + QStringLiteral(" : [bad type id : 0xe86aa18d]"));
        }
        QCOMPARE(stream.readCursor(), 0);
        QCOMPARE(tl::MTPong::create(stream)->typeId(), 0xe86aa18du);
        QCOMPARE(stream.readCursor(), 5);
    }

    void badMsgAccessors()
    {
        TLstream salted = streamOf({0x89ea50db, 1, 0, 2, 3, 4, 0});
        const auto a = tl::MTBadMsg::create(salted);
        QCOMPARE(a->asBadMsgServerSalt(), dynamic_cast<tl::MT_badMsgServerSalt*>(a.data()));
        QVERIFY(a->asBadMsgServerSalt());
        QCOMPARE(a->asBadMsg(), nullptr);
        QCOMPARE(a->asBadMsgServerSalt()->newServerSalt, TLlong(4));

        TLstream plain = streamOf({0xb2e7762b, 1, 0, 2, 3});
        const auto b = tl::MTBadMsg::create(plain);
        QCOMPARE(b->asBadMsgServerSalt(), nullptr);
        QVERIFY(b->asBadMsg());
        QCOMPARE(b->errorCode, 3);
    }

    void wrongIdInFromStream()
    {
        TLstream stream = streamOf({0xb2e7762b, 1, 0});
        tl::MT_pong pong;
        try {
            pong.fromStream(stream);
            QFAIL("read a foreign id");
        } catch (const tl::core::TLBadTypeIdException& e) {
            QCOMPARE(QString::fromLatin1(e.what()),
                     QStringLiteral("RVLModel::fromStream : [bad type id (valid id: 0xe86aa18d, "
                                    "bad id: 0xb2e7762b)]"));
        }
    }

    void vectorFailures_data()
    {
        QTest::addColumn<QList<quint32>>("stream");
        QTest::addColumn<QString>("what");
        QTest::newRow("negative count")
            << QList<quint32>{0x8d5f4276, kVector, 0xffffffff, 0xe80337ea}
            << QStringLiteral("TLptrVector::fromStream : [items count < 0]");
        QTest::newRow("not a vector")
            << QList<quint32>{0x5fcf2190, 1, 0, 9, 0x2dc6d526, 0}
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, bad id: "
                   "0x2dc6d526)]");
        QTest::newRow("count past the end")
            << QList<quint32>{0x8d5f4276, kVector, 2, 0xe80337ea, 1, 0, 1, 0, 0xe80337ea, 1}
            << QStringLiteral("TLstream::readOneUnit : [EOS]");
        QTest::newRow("string with first byte 255")
            << QList<quint32>{0x4fa6b597, 0x000000ff}
            << QStringLiteral("TLstream::operator>>(string) : [bad first byte]");
    }

    void vectorFailures()
    {
        QFETCH(QList<quint32>, stream);
        QFETCH(QString, what);
        TLstream s = streamOf(stream);
        try {
            if (stream.first() == 0x8d5f4276)
                tl::MTMsgContainer::create(s);
            else if (stream.first() == 0x5fcf2190)
                tl::MTFutureSalts::create(s);
            else
                tl::MTGzipPacked::create(s);
            QFAIL("decoded a broken stream");
        } catch (const RVException& e) {
            QCOMPARE(QString::fromLatin1(e.what()), what);
        }
    }

    void emptyVectorTakesTwoWords()
    {
        TLstream s = streamOf({0x8d5f4276, kVector, 0, 0xdeadbeef});
        const auto container = tl::MTMsgContainer::create(s);
        QCOMPARE(s.readCursor(), 3);
        QVERIFY(container->asMsgContainer()->messages.isEmpty());
    }
};

QTEST_APPLESS_MAIN(TransportMessagesTest)
#include "tst_transportmessages.moc"
