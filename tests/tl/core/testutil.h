#pragma once

#include "tl/core/rvexception.h"
#include "tl/core/tlstream.h"

#include <QList>
#include <QString>
#include <QTest>

#include <functional>

// Runs `expr`, which must throw exception type `type`, and compares its
// what() with `text`.
#define CHECK_THROWS_AS(expr, type, text)                               \
    do {                                                                \
        bool thrown_ = false;                                           \
        try {                                                           \
            expr;                                                       \
        } catch (const type& e_) {                                      \
            thrown_ = true;                                             \
            QCOMPARE(QString::fromStdString(e_.what()), QString(text)); \
        }                                                               \
        if (!thrown_)                                                   \
            QFAIL("expected an exception: " #expr);                     \
    } while (0)

#define CHECK_THROWS(expr, text) CHECK_THROWS_AS(expr, RVException, text)

namespace testutil {

using StreamOp = std::function<void(tl::core::TLstream&)>;

inline QList<quint32> words(const tl::core::TLstream& s)
{
    QList<quint32> out;
    for (int i = 0; i < s.size(); ++i)
        out.append(static_cast<quint32>(s.constData()[i]));
    return out;
}

inline tl::core::TLstream streamOf(const QList<quint32>& w)
{
    tl::core::TLstream s;
    for (quint32 v : w)
        s << static_cast<int>(v);
    return s;
}

// Everything a failed operation must leave unchanged.
struct StreamState {
    explicit StreamState(const tl::core::TLstream& s)
        : bytes(s.toByteArray()), readCursor(s.readCursor()), writeCursor(s.writeCursor())
    {
    }
    bool operator==(const StreamState&) const = default;
    QByteArray bytes;
    int readCursor;
    int writeCursor;
};

}  // namespace testutil

Q_DECLARE_METATYPE(testutil::StreamOp)
