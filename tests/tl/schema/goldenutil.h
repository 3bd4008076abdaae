#pragma once

// Golden-case helpers of the schema tests: objects and requests as RVLObject
// makers and readers, the words check with the read-back round trip, the
// text, refusal and secret checks.

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QTest>

#include <functional>

#include "tests/tl/schema/wordutil.h"
#include "tl/core/tlcore.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/testsupport.h"

namespace schematest {

// The core types the schema tests name.
using tl::core::RVLModel;
using tl::core::RVLRequest;
using tl::core::TLBool;
using tl::core::TLlong;
using tl::core::TLstream;
using tl::core::TLstring;

using Object = QSharedPointer<tl::core::RVLObject>;
using Maker = std::function<Object()>;
using Reader = std::function<Object(tl::core::TLstream&)>;

}  // namespace schematest

// Before the helpers below fetch them from a test's data.
Q_DECLARE_METATYPE(schematest::Maker)
Q_DECLARE_METATYPE(schematest::Reader)

namespace schematest {

constexpr quint32 kVector = 0x1cb5c415;
constexpr quint32 kTrue = 0x997275b5;
constexpr quint32 kFalse = 0xbc799737;
// "abc" and "ab": the length byte and the letters in one word.
constexpr quint32 kAbc = 0x63626103;
constexpr quint32 kAb = 0x00626102;
// Written after an object, so that a read running past it shows.
constexpr quint32 kSentinel = 0xdeadbeef;

// An empty mentioned-entities record: 52 bytes, six empty vectors.
const QList<quint32> kNoEntities = {0xc7ee96ed, kVector, 0,       kVector, 0,       kVector, 0,
                                    kVector,    0,       kVector, 0,       kVector, 0};

// How a vector prints: the head up to its count, and an empty one whole.
const QString kVectorHead = QStringLiteral("\n\t{typeid = 0x1cb5c415}\n\titems count = ");
const QString kEmptyVector = kVectorHead + QStringLiteral("0\n\t{\n\n\t}");

template <class T, class... Args>
Maker make(Args... args)
{
    return [=] { return Object(QSharedPointer<T>::create(args...)); };
}

template <class T>
Maker from(const std::function<QSharedPointer<T>()>& build)
{
    return [build] { return Object(build()); };
}

// Reads with the create of T.
template <class T>
Reader reader()
{
    return [](tl::core::TLstream& s) -> Object {
        return qSharedPointerDynamicCast<tl::core::RVLObject>(T::create(s));
    };
}

// Requests are read back by the test server's reader only.
inline Reader requestReader()
{
    return [](tl::core::TLstream& s) -> Object {
        return qSharedPointerDynamicCast<tl::core::RVLObject>(tl::testsupport::readRequest(s));
    };
}

inline QSharedPointer<tl::TL_realDateTime> realDateTime(quint64 seconds)
{
    return QSharedPointer<tl::TL_realDateTime>::create(tl::core::TLlong(seconds));
}

template <class T>
QSharedPointer<T> obj()
{
    return QSharedPointer<T>::create();
}

// Through the object root, as a factory's caller sees it.
inline bool isTLModel(const tl::core::RVLObject& object)
{
    return dynamic_cast<const tl::TLModel*>(&object) != nullptr;
}

// Through the request root, as the request sender tells the kinds apart.
inline bool isOrganizationRequest(const tl::core::RVLRequest& request)
{
    return dynamic_cast<const tl::TLOrganizationRequest*>(&request) != nullptr;
}

inline QString exceptionText(const std::function<void()>& run)
{
    try {
        run();
    } catch (const RVException& e) {
        return QString::fromLatin1(e.what());
    }
    return QStringLiteral("no exception");
}

// The object's words, sizes and texts (a null text is not checked). A model
// is read back: the reader stops before the sentinel after it, and what it
// read gives the same words and texts. With no reader the object is a
// request: never a model, its two texts alike, and never read (its
// fromStream refuses, the stream left unread).
inline void checkGolden(const Maker& make, const Reader& read, const QList<quint32>& wire,
                        const QString& text = QString(), const QString& value = QString())
{
    const Object object = make();
    tl::core::TLstream stream;
    object->write(stream);
    QCOMPARE(words(stream), wire);
    QCOMPARE(object->byteSize(), wire.size() * 4);
    QCOMPARE(object->typeId(), wire.first());
    if (!text.isNull())
        QCOMPARE(object->toString(), text);
    if (!value.isNull())
        QCOMPARE(object->valueString(), value);

    if (!read) {
        QVERIFY(object->isRequest());
        QVERIFY(!object->isModel());
        QCOMPARE(object->toString(), object->valueString());
        tl::core::TLstream again = streamOf(wire);
        QCOMPARE(exceptionText([&] { object->fromStream(again); }),
                 QStringLiteral("RVLRequest::fromStream : [not implemented]"));
        QCOMPARE(again.readCursor(), 0);
        return;
    }
    stream << static_cast<int>(kSentinel);
    const Object back = read(stream);
    QVERIFY(back);
    QCOMPARE(stream.readCursor(), wire.size());
    QCOMPARE(back->typeId(), wire.first());
    QCOMPARE(back->toString(), object->toString());
    QCOMPARE(back->valueString(), object->valueString());
    tl::core::TLstream again;
    back->write(again);
    QCOMPARE(words(again), wire);
}

// checkGolden with both texts checked, a null text standing for an empty one.
inline void checkGoldenTexts(const Maker& make, const Reader& read, const QList<quint32>& wire,
                             const QString& text, const QString& value)
{
    checkGolden(make, read, wire, text.isNull() ? QStringLiteral("") : text,
                value.isNull() ? QStringLiteral("") : value);
}

// A request's words, size and value string (a null value is not checked),
// the request checks of checkGolden, and the test server's reader getting
// back a request of the same words and texts.
inline void checkRequest(const Maker& make, const QList<quint32>& wire,
                         const QString& value = QString())
{
    checkGolden(make, Reader(), wire, QString(), value);
    if (QTest::currentTestFailed())
        return;
    checkGolden(make, requestReader(), wire, QString(), value);
}

// The columns of golden object rows (make, read, wire, text), of refused
// reads (read, wire, what) and of request rows (make, wire, value).
inline void addGoldenColumns()
{
    QTest::addColumn<Maker>("make");
    QTest::addColumn<Reader>("read");
    QTest::addColumn<QList<quint32>>("wire");
    QTest::addColumn<QString>("text");
}

inline void addRefusalColumns()
{
    QTest::addColumn<Reader>("read");
    QTest::addColumn<QList<quint32>>("wire");
    QTest::addColumn<QString>("what");
}

inline void addRequestColumns()
{
    QTest::addColumn<Maker>("make");
    QTest::addColumn<QList<quint32>>("wire");
    QTest::addColumn<QString>("value");
}

// A made model's fields' size, and its whole size: the fields and the id.
inline void checkFieldsSize(const Maker& make, int fieldsByteSize)
{
    const QSharedPointer<RVLModel> model = qSharedPointerDynamicCast<RVLModel>(make());
    QVERIFY(model);
    QCOMPARE(model->fieldsByteSize(), fieldsByteSize);
    QCOMPARE(model->byteSize(), fieldsByteSize + 4);
}

// Both printed forms of a made object.
inline void checkTexts(const Maker& make, const QString& text, const QString& value)
{
    const Object object = make();
    QCOMPARE(object->toString(), text);
    QCOMPARE(object->valueString(), value);
}

// A refused read: the exception's text, and where the cursor stopped (a
// negative cursor is not checked).
inline void checkRefusal(const Reader& read, const QList<quint32>& wire, const QString& what,
                         int cursor)
{
    tl::core::TLstream stream = streamOf(wire);
    QCOMPARE(exceptionText([&] { read(stream); }), what);
    if (cursor >= 0)
        QCOMPARE(stream.readCursor(), cursor);
}

// The current row of those columns through checkGolden, checkRefusal (the
// cursor not checked) and checkRequest.
inline void checkGoldenRow()
{
    QFETCH(Maker, make);
    QFETCH(Reader, read);
    QFETCH(QList<quint32>, wire);
    QFETCH(QString, text);
    checkGolden(make, read, wire, text);
}

inline void checkRefusalRow()
{
    QFETCH(Reader, read);
    QFETCH(QList<quint32>, wire);
    QFETCH(QString, what);
    checkRefusal(read, wire, what, -1);
}

inline void checkRequestRow()
{
    QFETCH(Maker, make);
    QFETCH(QList<quint32>, wire);
    QFETCH(QString, value);
    checkRequest(make, wire, value);
}

// The words of a string value as written, and their value-string digits.
inline QList<quint32> stringWords(const char* text)
{
    tl::core::TLstream s;
    tl::core::TLstring(text).write(s);
    return words(s);
}

inline bool containsRun(const QList<quint32>& all, const QList<quint32>& run)
{
    for (int i = 0; i + run.size() <= all.size(); ++i) {
        if (all.mid(i, run.size()) == run)
            return true;
    }
    return false;
}

// A secret field holding `secret`: the wire carries it, neither printed form
// shows it nor any word of it in hex, and the field's line says <redacted>.
inline void checkSecret(const Object& object, const char* secret, const QString& label)
{
    tl::core::TLstream stream;
    object->write(stream);
    const QList<quint32> secretWords = stringWords(secret);
    QVERIFY(containsRun(words(stream), secretWords));
    QCOMPARE(object->byteSize(), stream.size() * 4);
    const QString text = object->toString();
    const QString value = object->valueString();
    QVERIFY2(!text.contains(QLatin1String(secret)), qPrintable(text));
    QVERIFY2(!value.contains(QLatin1String(secret)), qPrintable(value));
    for (quint32 w : secretWords) {
        const QString hex = QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
        QVERIFY2(!text.contains(hex) && !value.contains(hex), qPrintable(hex));
    }
    QVERIFY(value.contains(QStringLiteral("<redacted>")));
    if (!label.isEmpty())
        QVERIFY2(text.contains(QStringLiteral("\t[%1] = <redacted>").arg(label)), qPrintable(text));
}

}  // namespace schematest
