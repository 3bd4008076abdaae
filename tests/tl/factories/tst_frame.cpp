// The factory frame shared by every generated factory.

#include "tl/factories/frame.h"
#include "tl/schema/root/datetime.h"

#include <QTest>

using tl::core::TLstream;

class FrameTest : public QObject {
    Q_OBJECT

private slots:
    void peekDoesNotMoveOrDetach()
    {
        TLstream stream;
        stream << static_cast<int>(0xd2c32163u) << 5;
        stream.moveReadCursor(1);
        const TLstream copy = stream;  // shares the words
        const int* words = copy.constData();
        QCOMPARE(tl::factories::peekId(stream), 5u);
        QCOMPARE(stream.readCursor(), 1);
        QCOMPARE(copy.constData(), words);
        QCOMPARE(stream.constData(), words);
        stream.moveReadCursor(2);
        try {
            tl::factories::peekId(stream);
            QFAIL("peeked past the end");
        } catch (const RVException& e) {
            QCOMPARE(e.what(), "TLstream::operator[] : [invalid position]");
        }
    }

    void readObjectBuildsAndReads()
    {
        TLstream stream;
        stream << static_cast<int>(tl::TL_time::kTypeId) << 9 << 30 << 0;
        const QSharedPointer<tl::TL_time> time = tl::factories::readObject<tl::TL_time>(stream);
        QCOMPARE(time->minutes.value, 30);
        QCOMPARE(stream.readCursor(), 4);
        // A failure inside releases the object; the words read stay read.
        stream << static_cast<int>(tl::TL_time::kTypeId) << 1;
        try {
            tl::factories::readObject<tl::TL_time>(stream);
            QFAIL("read a cut object");
        } catch (const RVException& e) {
            QCOMPARE(e.what(), "TLstream::operator>> : [EOS]");
        }
        QCOMPARE(stream.readCursor(), 6);
    }

    void failures_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("what");
        QTest::newRow("bad type id")
            << 0 << QStringLiteral("TLX::create : [bad type id : 0x8000000f]");
        QTest::newRow("refuse") << 1 << QStringLiteral("TLRequest::create : [not implemented]");
        QTest::newRow("null field") << 2 << QStringLiteral("TL_x::writeFields : [null field peer]");
        QTest::newRow("nonNull") << 3 << QStringLiteral("TL_x::fieldsByteSize : [null field id]");
    }

    void failures()
    {
        QFETCH(int, kind);
        QFETCH(QString, what);
        try {
            switch (kind) {
                case 0:
                    tl::factories::badTypeId("TLX::create", 0x8000000fu);
                case 1:
                    tl::factories::refuse("TLRequest::create");
                case 2:
                    tl::factories::nullField("TL_x::writeFields", "peer");
                default:
                    tl::factories::nonNull(QSharedPointer<tl::TLTime>(), "TL_x::fieldsByteSize",
                                           "id");
            }
            QFAIL("nothing thrown");
        } catch (const tl::core::TLBadTypeIdException& e) {
            QCOMPARE(kind, 0);
            QCOMPARE(e.badId(), 0x8000000fu);
            QCOMPARE(e.validId(), 0u);
            QCOMPARE(QString::fromLatin1(e.what()), what);
        } catch (const RVException& e) {
            QVERIFY(kind != 0);
            QCOMPARE(QString::fromLatin1(e.what()), what);
        }
    }

    void nullObjectsPrintEmpty()
    {
        const QSharedPointer<tl::TLTime> none;
        QCOMPARE(tl::factories::text(none), QString());
        QCOMPARE(tl::factories::valueText(none), QString());
        const QSharedPointer<tl::TLTime> time = QSharedPointer<tl::TL_time>::create(1, 2, 3);
        QCOMPARE(tl::factories::valueText(time), QStringLiteral("00000001 00000002 00000003"));
        QCOMPARE(tl::factories::nonNull(time, "x", "y").data(), time.data());
    }
};

QTEST_GUILESS_MAIN(FrameTest)
#include "tst_frame.moc"
