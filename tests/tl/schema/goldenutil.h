#pragma once

// Golden-case helpers of the sign-in, role, contact and user schema tests:
// objects and requests as RVLObject makers and readers, the words check with
// the read-back round trip, the refusal check and the secret check.

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QTest>

#include <functional>

#include "tests/tl/schema/wordutil.h"
#include "tl/core/tlcore.h"
#include "tl/schema/testsupport.h"

namespace schematest {

using Object = QSharedPointer<tl::core::RVLObject>;
using Maker = std::function<Object()>;
using Reader = std::function<Object(tl::core::TLstream&)>;

constexpr quint32 kVector = 0x1cb5c415;
constexpr quint32 kTrue = 0x997275b5;
constexpr quint32 kFalse = 0xbc799737;
// "abc" and "ab": the length byte and the letters in one word.
constexpr quint32 kAbc = 0x63626103;
constexpr quint32 kAb = 0x00626102;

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

inline QString exceptionText(const std::function<void()>& run)
{
    try {
        run();
    } catch (const RVException& e) {
        return QString::fromLatin1(e.what());
    }
    return QStringLiteral("no exception");
}

// The object's words, sizes and texts (a null text is not checked), then the
// read back: the reader stops after the object, and writing what it read
// gives the same words.
inline void checkGolden(const Maker& make, const Reader& read, const QList<quint32>& wire,
                        const QString& text, const QString& value)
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

    stream << static_cast<int>(0xdeadbeef);
    const Object back = read(stream);
    QCOMPARE(stream.readCursor(), wire.size());
    QCOMPARE(back->typeId(), wire.first());
    QCOMPARE(back->toString(), object->toString());
    tl::core::TLstream again;
    back->write(again);
    QCOMPARE(words(again), wire);
}

// A refused read: the exception's text, and where the cursor stopped.
inline void checkRefusal(const Reader& read, const QList<quint32>& wire, const QString& what,
                         int cursor)
{
    tl::core::TLstream stream = streamOf(wire);
    QCOMPARE(exceptionText([&] { read(stream); }), what);
    QCOMPARE(stream.readCursor(), cursor);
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

Q_DECLARE_METATYPE(schematest::Maker)
Q_DECLARE_METATYPE(schematest::Reader)
