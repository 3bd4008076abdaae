// Failure injection: the three failure kinds, the failure request with its
// untyped object and double, and the error echo that carries a server error.

#include "tl/schema/debug/debug.h"
#include "tl/schema/push/push.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsnotfound.h"

#include <QTest>

#include <functional>
#include <type_traits>
#include "tests/tl/schema/goldenutil.h"

using tl::core::TLstream;
using tl::core::TLstring;
using FailureMaker = std::function<QSharedPointer<tl::debug::TLFailure>()>;

Q_DECLARE_METATYPE(FailureMaker)

namespace {

using namespace tl::debug;
using namespace schematest;

template <class T>
FailureMaker failure()
{
    return [] { return QSharedPointer<tl::debug::TLFailure>(QSharedPointer<T>::create()); };
}

QList<const void*> accessors(TLFailure* f)
{
    return {f->asFailureRequestDropped(), f->asFailureAnswerDropped(),
            f->asFailureWrongAnswerEncoding()};
}

}  // namespace

class DebugTest : public QObject {
    Q_OBJECT

private slots:
    void failures_data()
    {
        QTest::addColumn<FailureMaker>("make");
        QTest::addColumn<quint32>("id");
        QTest::addColumn<int>("slot");

        QTest::newRow("failureRequestDropped")
            << failure<TL_failureRequestDropped>() << 0xa6359d82u << 0;
        QTest::newRow("failureAnswerDropped")
            << failure<TL_failureAnswerDropped>() << 0x41a639a4u << 1;
        QTest::newRow("failureWrongAnswerEncoding")
            << failure<TL_failureWrongAnswerEncoding>() << 0xea6f1168u << 2;
    }

    // Each failure is its id alone, reads back as the constructor of that id
    // and answers only its own accessor.
    void failures()
    {
        QFETCH(FailureMaker, make);
        QFETCH(quint32, id);
        QFETCH(int, slot);

        const QSharedPointer<TLFailure> object = make();
        TLstream stream;
        object->write(stream);
        QCOMPARE(words(stream), QList<quint32>{id});
        QCOMPARE(object->byteSize(), 4);
        QVERIFY(object->toString().isEmpty() && object->valueString().isEmpty());
        QVERIFY(dynamic_cast<tl::TLModel*>(object.data()));

        stream << static_cast<int>(kSentinel);
        const QSharedPointer<TLFailure> back = TLFailure::create(stream);
        QCOMPARE(stream.readCursor(), 1);
        QCOMPARE(back->typeId(), id);
        QList<const void*> expected(3, nullptr);
        expected[slot] = dynamic_cast<const void*>(back.data());
        QCOMPARE(accessors(back.data()), expected);
    }

    void refusals_data()
    {
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");

        QTest::newRow("zero") << QList<quint32>{0}
                              << QStringLiteral("TLFailure::create : [bad type id : 0x00000000]");
        QTest::newRow("the request's own id")
            << QList<quint32>{0x782bb3aa}
            << QStringLiteral("TLFailure::create : [bad type id : 0x782bb3aa]");
        QTest::newRow("a push topic")
            << QList<quint32>{0x2f84028f}
            << QStringLiteral("TLFailure::create : [bad type id : 0x2f84028f]");
        QTest::newRow("empty stream")
            << QList<quint32>{} << QStringLiteral("TLstream::operator[] : [invalid position]");
    }

    void refusals()
    {
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        checkRefusal(reader<TLFailure>(), wire, what, 0);
    }

    void enableFailure()
    {
        static_assert(std::is_same_v<TLPEnableFailure::Answer, void>);
        static_assert(
            std::is_same_v<decltype(TLPEnableFailure::failure), QSharedPointer<tl::TLModel>>);

        TLPEnableFailure request(QSharedPointer<TL_failureAnswerDropped>::create(), 0.5);
        TLstream stream;
        request.write(stream);
        QCOMPARE(words(stream), (QList<quint32>{0x782bb3aa, 0x41a639a4, 0x00000000, 0x3fe00000}));
        QCOMPARE(request.byteSize(), 16);
        QCOMPARE(request.typeId(), 0x782bb3aau);
        QCOMPARE(request.valueString(), QStringLiteral("782bb3aa  00000000 3fe00000"));
        QCOMPARE(request.toString(), request.valueString());
        QVERIFY(dynamic_cast<tl::TLAuthorizedRequest*>(&request));
        QVERIFY(!isOrganizationRequest(request));

        // The failure is untyped: any model goes, written whole.
        TLPEnableFailure other(QSharedPointer<tl::push::TL_appEnvironmentDev>::create(), -2.0);
        TLstream two;
        other.write(two);
        QCOMPARE(words(two), (QList<quint32>{0x782bb3aa, 0xabec4ce5, 0x00000000, 0xc0000000}));
        QCOMPARE(other.byteSize(), 16);
    }

    void echoError()
    {
        static_assert(std::is_same_v<TLPEchoError::Answer, void>);
        static_assert(std::is_same_v<decltype(TLPEchoError::error), QSharedPointer<tl::TLError>>);

        TLPEchoError bare(QSharedPointer<tl::TL_errorNotFound>::create());
        TLstream stream;
        bare.write(stream);
        QCOMPARE(words(stream), (QList<quint32>{0x72141fdb, 0xa307585b}));
        QCOMPARE(bare.byteSize(), 8);
        QCOMPARE(bare.valueString(), QStringLiteral("72141fdb "));
        QVERIFY(dynamic_cast<tl::TLAuthorizedRequest*>(&bare));

        // An error with fields: its id, then its fields.
        TLPEchoError withText(
            QSharedPointer<tl::TL_errorBadConfigurationError>::create(TLstring("abc")));
        TLstream two;
        withText.write(two);
        QCOMPARE(words(two), (QList<quint32>{0x72141fdb, 0xb7caf290, 0x63626103}));
        QCOMPARE(withText.byteSize(), 12);
        QCOMPARE(withText.valueString(), QStringLiteral("72141fdb 63626103"));

        // The test server reads the error back with the error factory.
        TLstream reply = streamOf({0xb7caf290, 0x63626103});
        const QSharedPointer<tl::TLError> error = tl::TLError::create(reply);
        QVERIFY(error->isError());
        QCOMPARE(error->typeId(), 0xb7caf290u);
    }

    void requestFaults()
    {
        TLPEnableFailure unset;
        TLstream out;
        QVERIFY(exceptionText([&] {
                    unset.write(out);
                }).contains(QStringLiteral("null field failure")));
        QVERIFY(exceptionText([&] {
                    unset.byteSize();
                }).contains(QStringLiteral("null field failure")));
        QCOMPARE(unset.value.value, 0.0);
        TLPEchoError noError;
        QVERIFY(exceptionText([&] {
                    noError.byteSize();
                }).contains(QStringLiteral("null field error")));

        TLstream in = streamOf({0x782bb3aa, 0x41a639a4, 0, 0x3fe00000});
        QCOMPARE(exceptionText([&] { unset.fromStream(in); }),
                 QStringLiteral("RVLRequest::fromStream : [not implemented]"));
    }
};

QTEST_GUILESS_MAIN(DebugTest)
#include "tst_debug.moc"
