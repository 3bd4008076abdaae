// Dates, times, week days and user ids: exact words and texts, dispatch and
// the failures of decoding.

#include "tl/schema/root/datetime.h"
#include "tl/schema/root/userid.h"

#include <QTest>

#include <algorithm>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;

namespace {

QSharedPointer<tl::TL_time> timeOf(int h, int m, int s)
{
    return QSharedPointer<tl::TL_time>::create(h, m, s);
}

const QString kMax64 = QStringLiteral("18446744073709551615");

// A time of another class than TL_time, with one more field.
class LongerTime final : public tl::TLTime {
public:
    quint32 typeId() const override { return 0x7e57c0deu; }
    void writeFields(TLstream& stream) const override { stream << 1 << 2 << 3 << 4; }
    int fieldsByteSize() const override { return 16; }
};

}  // namespace

class RootTypesTest : public QObject {
    Q_OBJECT

private slots:
    void encodings_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        QTest::newRow("dateTime 100")
            << Maker([] { return QSharedPointer<tl::TL_dateTime>::create(100); })
            << reader<tl::TLDateTime>() << QList<quint32>{0xa73f9ba1, 100, 0}
            << QStringLiteral("\t[timestamp] = 100") << QStringLiteral("00000064 00000000");
        QTest::newRow("dateTime -1")
            << Maker([] { return QSharedPointer<tl::TL_dateTime>::create(quint64(-1)); })
            << reader<tl::TLDateTime>() << QList<quint32>{0xa73f9ba1, 0xffffffff, 0xffffffff}
            << QStringLiteral("\t[timestamp] = ") + kMax64 << QStringLiteral("ffffffff ffffffff");
        QTest::newRow("dateTimeEmpty")
            << Maker([] { return QSharedPointer<tl::TL_dateTimeEmpty>::create(); })
            << reader<tl::TLDateTime>() << QList<quint32>{0x975a320d} << QString() << QString();
        QTest::newRow("realDateTime")
            << Maker([] {
                   return QSharedPointer<tl::TL_realDateTime>::create(Q_UINT64_C(0x123456789));
               })
            << reader<tl::TLRealDateTime>() << QList<quint32>{0x05f87329, 0x23456789, 1}
            << QStringLiteral("\t[timestamp] = 4886718345") << QStringLiteral("23456789 00000001");
        QTest::newRow("time 09:00:00")
            << Maker([] { return timeOf(9, 0, 0); }) << reader<tl::TLTime>()
            << QList<quint32>{0x40627ec0, 9, 0, 0}
            << QStringLiteral("\t[hours] = 9\n\t[minutes] = 0\n\t[seconds] = 0")
            << QStringLiteral("00000009 00000000 00000000");
        QTest::newRow("timeInterval 09:00-17:30")
            << Maker([] {
                   return QSharedPointer<tl::TL_timeInterval>::create(timeOf(9, 0, 0),
                                                                      timeOf(17, 30, 0));
               })
            << reader<tl::TLTimeInterval>()
            << QList<quint32>{0xa324a8a5, 0x40627ec0, 9, 0, 0, 0x40627ec0, 17, 30, 0}
            << QStringLiteral(
                   "\t[from] = \t[hours] = 9\n\t[minutes] = 0\n\t[seconds] = 0\n"
                   "\t[to] = \t[hours] = 17\n\t[minutes] = 30\n\t[seconds] = 0")
            << QStringLiteral("00000009 00000000 00000000 00000011 0000001e 00000000");
        const QList<std::pair<const char*, quint32>> days = {
            {"sunday", 0x3a540d45},    {"saturday", 0x90f50c61}, {"thursday", 0x218f4b3a},
            {"wednesday", 0x19f3ec1c}, {"monday", 0xd2c32163},   {"friday", 0x5089900f},
            {"tuesday", 0x9509bdaa}};
        const QList<Maker> dayMakers = {
            [] { return QSharedPointer<tl::TL_dayOfWeekSunday>::create(); },
            [] { return QSharedPointer<tl::TL_dayOfWeekSaturday>::create(); },
            [] { return QSharedPointer<tl::TL_dayOfWeekThursday>::create(); },
            [] { return QSharedPointer<tl::TL_dayOfWeekWednesday>::create(); },
            [] { return QSharedPointer<tl::TL_dayOfWeekMonday>::create(); },
            [] { return QSharedPointer<tl::TL_dayOfWeekFriday>::create(); },
            [] { return QSharedPointer<tl::TL_dayOfWeekTuesday>::create(); }};
        for (int i = 0; i < days.size(); ++i)
            QTest::newRow(days[i].first)
                << dayMakers[i] << reader<tl::TLDayOfWeek>() << QList<quint32>{days[i].second}
                << QString() << QString();
        QTest::newRow("corvantoUserId 42")
            << Maker([] { return QSharedPointer<tl::TL_corvantoUserId>::create(42); })
            << reader<tl::TLCorvantoUserId>() << QList<quint32>{0x4db8459a, 42}
            << QStringLiteral("\t[id] = 42") << QStringLiteral("0000002a");
        QTest::newRow("corvantoUserId -1")
            << Maker([] { return QSharedPointer<tl::TL_corvantoUserId>::create(-1); })
            << reader<tl::TLCorvantoUserId>() << QList<quint32>{0x4db8459a, 0xffffffff}
            << QStringLiteral("\t[id] = -1") << QStringLiteral("ffffffff");
        QTest::newRow("corvantoUserIdTemp 5")
            << Maker([] { return QSharedPointer<tl::TL_corvantoUserIdTemp>::create(5); })
            << reader<tl::TLCorvantoUserId>() << QList<quint32>{0xf0470226, 5, 0}
            << QStringLiteral("\t[id] = 5") << QStringLiteral("00000005 00000000");
        QTest::newRow("corvantoUserIdTemp -1")
            << Maker([] { return QSharedPointer<tl::TL_corvantoUserIdTemp>::create(quint64(-1)); })
            << reader<tl::TLCorvantoUserId>() << QList<quint32>{0xf0470226, 0xffffffff, 0xffffffff}
            << QStringLiteral("\t[id] = ") + kMax64 << QStringLiteral("ffffffff ffffffff");
        QTest::newRow("compositeUserIdCorvanto 42") << Maker([] {
            return QSharedPointer<tl::TL_compositeUserIdCorvanto>::create(
                QSharedPointer<tl::TL_corvantoUserId>::create(42));
        }) << reader<tl::TLCompositeUserId>() << QList<quint32>{0xc06e88fb, 0x4db8459a, 42}
                                                    << QStringLiteral("\t[id] = \t[id] = 42")
                                                    << QStringLiteral("0000002a");
        QTest::newRow("compositeUserIdCorvanto temp") << Maker([] {
            return QSharedPointer<tl::TL_compositeUserIdCorvanto>::create(
                QSharedPointer<tl::TL_corvantoUserIdTemp>::create(7));
        }) << reader<tl::TLCompositeUserId>() << QList<quint32>{0xc06e88fb, 0xf0470226, 7, 0}
                                                      << QStringLiteral("\t[id] = \t[id] = 7")
                                                      << QStringLiteral("00000007 00000000");
        // "ab" is the length byte 2 and the two bytes.
        QTest::newRow("compositeUserIdEmail")
            << Maker([] { return QSharedPointer<tl::TL_compositeUserIdEmail>::create("ab"); })
            << reader<tl::TLCompositeUserId>() << QList<quint32>{0x68f08a4c, 0x00626102}
            << QStringLiteral("\t[id] = \"ab\"") << QStringLiteral("00626102");
    }

    void encodings()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkGoldenTexts(make, read, wire, text, value);
    }

    void failures_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        QTest::newRow("real date to TLDateTime")
            << reader<tl::TLDateTime>() << QList<quint32>{0x05f87329, 1, 0}
            << QStringLiteral("TLDateTime::create : [bad type id : 0x05f87329]") << 0;
        QTest::newRow("empty stream")
            << reader<tl::TLDateTime>() << QList<quint32>{}
            << QStringLiteral("TLstream::operator[] : [invalid position]") << 0;
        QTest::newRow("dateTime cut after one word")
            << reader<tl::TLDateTime>() << QList<quint32>{0xa73f9ba1, 5}
            << QStringLiteral("TLstream::readOneUnit : [EOS]") << 2;
        QTest::newRow("time cut after hours")
            << reader<tl::TLTime>() << QList<quint32>{0x40627ec0, 9}
            << QStringLiteral("TLstream::operator>> : [EOS]") << 2;
        QTest::newRow("date to TLRealDateTime")
            << reader<tl::TLRealDateTime>() << QList<quint32>{0xa73f9ba1, 1, 0}
            << QStringLiteral("TLRealDateTime::create : [bad type id : 0xa73f9ba1]") << 0;
        QTest::newRow("foreign id in from")
            << reader<tl::TLTimeInterval>() << QList<quint32>{0xa324a8a5, 0xd2c32163, 0, 0, 0}
            << QStringLiteral("TLTime::create : [bad type id : 0xd2c32163]") << 1;
        QTest::newRow("foreign id in to")
            << reader<tl::TLTimeInterval>()
            << QList<quint32>{0xa324a8a5, 0x40627ec0, 9, 0, 0, 0x975a320d}
            << QStringLiteral("TLTime::create : [bad type id : 0x975a320d]") << 5;
        QTest::newRow("vector id to TLDayOfWeek")
            << reader<tl::TLDayOfWeek>() << QList<quint32>{0x1cb5c415, 0}
            << QStringLiteral("TLDayOfWeek::create : [bad type id : 0x1cb5c415]") << 0;
        QTest::newRow("composite id to TLCorvantoUserId")
            << reader<tl::TLCorvantoUserId>() << QList<quint32>{0xc06e88fb, 0x4db8459a, 1}
            << QStringLiteral("TLCorvantoUserId::create : [bad type id : 0xc06e88fb]") << 0;
        QTest::newRow("foreign nested user id")
            << reader<tl::TLCompositeUserId>() << QList<quint32>{0xc06e88fb, 0xa73f9ba1, 1, 0}
            << QStringLiteral("TLCorvantoUserId::create : [bad type id : 0xa73f9ba1]") << 1;
        QTest::newRow("unknown composite id")
            << reader<tl::TLCompositeUserId>() << QList<quint32>{0xfffffffe}
            << QStringLiteral("TLCompositeUserId::create : [bad type id : 0xfffffffe]") << 0;
        QTest::newRow("bad first byte of the e-mail")
            << reader<tl::TLCompositeUserId>() << QList<quint32>{0x68f08a4c, 0x000000ff}
            << QStringLiteral("TLstream::operator>>(string) : [bad first byte]") << 1;
        QTest::newRow("e-mail longer than the stream")
            << reader<tl::TLCompositeUserId>() << QList<quint32>{0x68f08a4c, 0x00626109}
            << QStringLiteral("TLstream::operator>>(string) : [EOS]") << 1;
    }

    void failures()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    void dispatchAndAccessors()
    {
        TLstream stream = streamOf({0x975a320d, 0xa73f9ba1, 7, 0});
        const auto empty = tl::TLDateTime::create(stream);
        QCOMPARE(stream.readCursor(), 1);
        QVERIFY(empty->asDateTimeEmpty() == dynamic_cast<tl::TL_dateTimeEmpty*>(empty.data()));
        QVERIFY(empty->asDateTimeEmpty() != nullptr);
        QVERIFY(empty->asDateTime() == nullptr);
        QVERIFY(dynamic_cast<tl::TLNonEmptyDateTime*>(empty.data()) == nullptr);

        const auto date = tl::TLDateTime::create(stream);
        QVERIFY(date->asDateTimeEmpty() == nullptr);
        QCOMPARE(date->asDateTime()->timestamp_.value, quint64(7));

        TLstream temp = streamOf({0xf0470226, 5, 0});
        const auto id = tl::TLCorvantoUserId::create(temp);
        QVERIFY(id->asCorvantoUserId() == nullptr);
        QVERIFY(id->asCorvantoUserIdTemp() != nullptr);

        TLstream nested = streamOf({0xc06e88fb, 0xf0470226, 5, 0});
        const auto composite = tl::TLCompositeUserId::create(nested);
        QCOMPARE(composite->byteSize(), 16);
        QVERIFY(composite->asCompositeUserIdEmail() == nullptr);
        QVERIFY(composite->asCompositeUserIdCorvanto()->id->asCorvantoUserIdTemp() != nullptr);
    }

    void nonEmptyDateTime()
    {
        // Both non-empty dates answer the interface; its factory reads both and
        // nothing else.
        TLstream stream = streamOf({0xa73f9ba1, 11, 0, 0x05f87329, 12, 0, 0x975a320d});
        const QSharedPointer<tl::TLNonEmptyDateTime> date = tl::TLNonEmptyDateTime::create(stream);
        QCOMPARE(date->timestamp().value, quint64(11));
        QVERIFY(dynamic_cast<tl::TL_dateTime*>(date.data()) != nullptr);
        const QSharedPointer<tl::TLNonEmptyDateTime> real = tl::TLNonEmptyDateTime::create(stream);
        QCOMPARE(real->timestamp().value, quint64(12));
        QVERIFY(dynamic_cast<tl::TL_realDateTime*>(real.data()) != nullptr);
        QCOMPARE(stream.readCursor(), 6);
        try {
            tl::TLNonEmptyDateTime::create(stream);
            QFAIL("the empty date was read");
        } catch (const tl::core::TLBadTypeIdException& e) {
            QCOMPARE(QString::fromLatin1(e.what()),
                     QStringLiteral("TLNonEmptyDateTime::create : [bad type id : 0x975a320d]"));
        }
        QCOMPARE(stream.readCursor(), 6);
    }

    void classTree()
    {
        tl::TL_time time;
        tl::TL_dateTime date;
        tl::TL_realDateTime real;
        tl::TL_corvantoUserId user;
        QVERIFY(dynamic_cast<tl::TLObject*>(static_cast<RVLModel*>(&time)) == nullptr);
        QVERIFY(dynamic_cast<tl::TLObject*>(static_cast<RVLModel*>(&date)) != nullptr);
        QVERIFY(dynamic_cast<tl::TLModel*>(static_cast<RVLModel*>(&user)) != nullptr);
        QVERIFY(dynamic_cast<tl::TLNonEmptyDateTime*>(static_cast<RVLModel*>(&real)) != nullptr);
        QVERIFY(time.isModel() && !time.isRequest() && !time.isError());
    }

    void directReadChecksTheId()
    {
        TLstream stream = streamOf({0x1cb5c415, 0});
        tl::TL_dateTime date;
        try {
            date.fromStream(stream);
            QFAIL("read a foreign id");
        } catch (const tl::core::TLBadTypeIdException& e) {
            QCOMPARE(QString::fromLatin1(e.what()),
                     QStringLiteral("RVLModel::fromStream : [bad type id (valid id: 0xa73f9ba1, "
                                    "bad id: 0x1cb5c415)]"));
        }
        QCOMPARE(stream.readCursor(), 1);
    }

    void defaults()
    {
        tl::TL_time time;
        QCOMPARE(time.hours.value, 0);
        QCOMPARE(time.minutes.value, 0);
        QCOMPARE(time.seconds.value, 0);
        QCOMPARE(tl::TL_corvantoUserIdTemp().id.value, quint64(0));
        QVERIFY(tl::TL_compositeUserIdCorvanto().id.isNull());
        tl::TL_compositeUserIdEmail a, b;
        QVERIFY(a.id.cdata(tl::core::TLstring::kTypeId)->value.empty());
        QCOMPARE(a.id.cdata(tl::core::TLstring::kTypeId)->refCount(), 1);
        QVERIFY(a.id.cdata(tl::core::TLstring::kTypeId) != b.id.cdata(tl::core::TLstring::kTypeId));
        QCOMPARE(a.byteSize(), 8);
    }

    void valueConstructorsShare()
    {
        tl::core::TLstring mail("a@b.c");
        const auto* payload = mail.cdata(tl::core::TLstring::kTypeId);
        {
            const auto email = QSharedPointer<tl::TL_compositeUserIdEmail>::create(mail);
            QCOMPARE(email->id.cdata(tl::core::TLstring::kTypeId), payload);
            QCOMPARE(payload->refCount(), 2);
        }
        QCOMPARE(payload->refCount(), 1);

        const QSharedPointer<tl::TLCorvantoUserId> id =
            QSharedPointer<tl::TL_corvantoUserId>::create(42);
        const QWeakPointer<tl::TLCorvantoUserId> weak = id;
        auto composite = QSharedPointer<tl::TL_compositeUserIdCorvanto>::create(id);
        QCOMPARE(composite->id.data(), id.data());
        composite.reset();
        QVERIFY(!weak.isNull());
    }

    void timeVectorSizes_data()
    {
        QTest::addColumn<int>("times");
        QTest::addColumn<int>("longer");
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("times") << 3 << 0;
        QTest::newRow("another class") << 0 << 1;
        QTest::newRow("mixed") << 2 << 2;
    }

    void timeVectorSizes()
    {
        QFETCH(int, times);
        QFETCH(int, longer);
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLTime>> vector;
        for (int i = 0; i < std::max(times, longer); ++i) {
            if (i < times)
                vector.append(timeOf(i, i, i));
            if (i < longer)
                vector.append(QSharedPointer<LongerTime>::create());
        }
        QCOMPARE(vector.byteSize(), 8 + 16 * times + 20 * longer);
        TLstream stream;
        vector.write(stream);
        QCOMPARE(stream.size() * 4, vector.byteSize());

        vector.append(QSharedPointer<tl::TLTime>());
        try {
            vector.byteSize();
            QFAIL("measured a null item");
        } catch (const RVException& e) {
            QCOMPARE(QString::fromLatin1(e.what()),
                     QStringLiteral("TLptrVector::byteSize : [null item]"));
        }
    }

    void nullObjectFields()
    {
        tl::TL_timeInterval interval;
        QCOMPARE(interval.toString(), QStringLiteral("\t[from] = \n\t[to] = "));
        QCOMPARE(interval.valueString(), QStringLiteral(" "));
        TLstream stream;
        try {
            interval.write(stream);
            QFAIL("wrote a null field");
        } catch (const RVException& e) {
            QCOMPARE(QString::fromLatin1(e.what()),
                     QStringLiteral("TL_timeInterval::writeFields : [null field from]"));
        }
        interval.from = timeOf(1, 2, 3);
        try {
            interval.byteSize();
            QFAIL("measured a null field");
        } catch (const RVException& e) {
            QCOMPARE(QString::fromLatin1(e.what()),
                     QStringLiteral("TL_timeInterval::fieldsByteSize : [null field to]"));
        }
    }
};

QTEST_GUILESS_MAIN(RootTypesTest)
#include "tst_roottypes.moc"
