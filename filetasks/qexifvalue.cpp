/*
 * Stores each value in a reference-counted block whose type code and data type are tied together
 * by a template, and reads it back by checking that code before casting. Text goes two ways: plain
 * strings and dates become Ascii values, while a string with a named encoding becomes Undefined
 * bytes behind an 8-byte prefix, which textEncoding() and toString() later recognise. Each
 * constructor makes d point at a block, so the readers use it unchecked; null values share one
 * block.
 */
#include "filetasks/qexifvalue.h"

#include <QSharedData>
#include <QTextCodec>

namespace crv {

namespace {

// Gives 19 characters, which with the terminating NUL make the count of 20 that toDateTime()
// expects.
const char kDateTimeFormat[] = "yyyy:MM:dd HH:mm:ss";
const int kPrefixLength = 8;

// The length is passed with each literal because a QByteArray built from the pointer alone would
// stop at the first zero and lose the padding: ASCII has 5 letters and 3 zeros, JIS 3 and 5,
// UNICODE 7 and 1.
QByteArray prefixOf(QExifValue::TextEncoding encoding)
{
    switch (encoding) {
        case QExifValue::AsciiText:
            return QByteArray("ASCII\0\0\0", kPrefixLength);
        case QExifValue::JisText:
            return QByteArray("JIS\0\0\0\0\0", kPrefixLength);
        case QExifValue::UnicodeText:
            return QByteArray("UNICODE\0", kPrefixLength);
        case QExifValue::UndefinedText:
            return QByteArray(kPrefixLength, '\0');
        default:
            return QByteArray();
    }
}

// Null both for encodings that need no codec here and when Qt has no codec of that name, so
// callers test the result.
QTextCodec* codecOf(QExifValue::TextEncoding encoding)
{
    switch (encoding) {
        case QExifValue::JisText:
            return QTextCodec::codecForName("JIS X 0208");
        case QExifValue::UnicodeText:
            return QTextCodec::codecForName("UTF-16");
        default:
            return nullptr;
    }
}

}  // namespace

// Holds what is common to all types. The destructor is virtual because the shared pointer deletes
// through this base type, while the derived block owns the vector, string or byte array.
class QExifValuePrivate : public QSharedData {
public:
    QExifValuePrivate(quint16 t, quint32 c) : type(t), count(c) {}
    virtual ~QExifValuePrivate() = default;

    quint16 type;
    quint32 count;
};

namespace {

// The constructor writes TypeCode into the block, so the type field tells which Data the block
// holds; the casts further down rest on that.
template <int TypeCode, typename Data>
class QExifDataPrivate : public QExifValuePrivate {
public:
    QExifDataPrivate(const Data& v, quint32 c) : QExifValuePrivate(TypeCode, c), value(v) {}
    Data value;
};

using QExifByteValuePrivate = QExifDataPrivate<QExifValue::Byte, QVector<quint8>>;
using QExifAsciiValuePrivate = QExifDataPrivate<QExifValue::Ascii, QString>;
using QExifShortValuePrivate = QExifDataPrivate<QExifValue::Short, QVector<quint16>>;
using QExifLongValuePrivate = QExifDataPrivate<QExifValue::Long, QVector<quint32>>;
using QExifRationalValuePrivate = QExifDataPrivate<QExifValue::Rational, QVector<QExifRational>>;
using QExifUndefinedValuePrivate = QExifDataPrivate<QExifValue::Undefined, QByteArray>;
using QExifSignedLongValuePrivate = QExifDataPrivate<QExifValue::SignedLong, QVector<qint32>>;
using QExifSignedRationalValuePrivate =
    QExifDataPrivate<QExifValue::SignedRational, QVector<QExifSignedRational>>;

// The shared null value; the holder keeps one reference for the life of
// the process, so the object is never deleted by a value going away.
QExifValuePrivate* nullPrivate()
{
    static const QExplicitlySharedDataPointer<QExifValuePrivate> holder(
        new QExifByteValuePrivate(QVector<quint8>(), 0));
    return holder.data();
}

// Returns null when the stored type differs. P and typeCode must belong to the same alias, for the
// cast itself checks nothing.
template <typename P>
const P* as(const QExifValuePrivate* d, int typeCode)
{
    return d->type == typeCode ? static_cast<const P*>(d) : nullptr;
}

// The count is in UTF-8 bytes plus one for the terminating NUL, not in characters: a text of one
// two-byte letter has a count of 3. The NUL is counted but not kept in the string.
QExifValuePrivate* asciiPrivate(const QString& text)
{
    return new QExifAsciiValuePrivate(text, quint32(text.toUtf8().size() + 1));
}

QExifValuePrivate* undefinedPrivate(const QByteArray& bytes)
{
    return new QExifUndefinedValuePrivate(bytes, quint32(bytes.size()));
}

}  // namespace

QExifValue::QExifValue() : d(nullPrivate()) {}

QExifValue::QExifValue(quint8 value) : d(new QExifByteValuePrivate({value}, 1)) {}

QExifValue::QExifValue(const QVector<quint8>& value)
    : d(new QExifByteValuePrivate(value, quint32(value.size())))
{
}

// With the default encoding the text becomes an Ascii value; otherwise it becomes Undefined bytes,
// prefix first. d is still empty on entry, so each way out has to set it.
QExifValue::QExifValue(const QString& value, TextEncoding encoding)
{
    QByteArray encoded;
    switch (encoding) {
        case AsciiText:
            encoded = value.toUtf8();
            break;
        case JisText:
        case UnicodeText: {
            QTextCodec* codec = codecOf(encoding);
            if (!codec) {
                // Without a codec the text cannot be encoded, so the value becomes null rather
                // than a prefix with nothing behind it.
                d = nullPrivate();
                return;
            }
            encoded = codec->fromUnicode(value);
            break;
        }
        case UndefinedText:
            encoded = value.toLocal8Bit();
            break;
        default:
            d = asciiPrivate(value);
            return;
    }
    d = undefinedPrivate(prefixOf(encoding) + encoded);
}

QExifValue::QExifValue(quint16 value) : d(new QExifShortValuePrivate({value}, 1)) {}

QExifValue::QExifValue(const QVector<quint16>& value)
    : d(new QExifShortValuePrivate(value, quint32(value.size())))
{
}

QExifValue::QExifValue(quint32 value) : d(new QExifLongValuePrivate({value}, 1)) {}

QExifValue::QExifValue(const QVector<quint32>& value)
    : d(new QExifLongValuePrivate(value, quint32(value.size())))
{
}

QExifValue::QExifValue(const QExifRational& value) : d(new QExifRationalValuePrivate({value}, 1)) {}

QExifValue::QExifValue(const QVector<QExifRational>& value)
    : d(new QExifRationalValuePrivate(value, quint32(value.size())))
{
}

QExifValue::QExifValue(const QByteArray& value) : d(undefinedPrivate(value)) {}

QExifValue::QExifValue(qint32 value) : d(new QExifSignedLongValuePrivate({value}, 1)) {}

QExifValue::QExifValue(const QVector<qint32>& value)
    : d(new QExifSignedLongValuePrivate(value, quint32(value.size())))
{
}

QExifValue::QExifValue(const QExifSignedRational& value)
    : d(new QExifSignedRationalValuePrivate({value}, 1))
{
}

QExifValue::QExifValue(const QVector<QExifSignedRational>& value)
    : d(new QExifSignedRationalValuePrivate(value, quint32(value.size())))
{
}

QExifValue::QExifValue(const QDateTime& value) : d(asciiPrivate(value.toString(kDateTimeFormat))) {}

// Defaulted here and not in the header, where QExifValuePrivate is incomplete and the shared
// pointer could neither count nor delete it.
QExifValue::QExifValue(const QExifValue& other) = default;
QExifValue& QExifValue::operator=(const QExifValue& other) = default;
QExifValue::~QExifValue() = default;

// Compares which block is shared, not the data: a copy equals its source, but two values built
// separately from the same number differ.
bool QExifValue::operator==(const QExifValue& other) const
{
    return d == other.d;
}

// Tests for the shared null block, so a value built from an empty vector has a count of 0 and
// still is not null.
bool QExifValue::isNull() const
{
    return d.data() == nullPrivate();
}

int QExifValue::type() const
{
    return d->type;
}

// Counts elements for the numeric types, a rational being one element, and bytes for Undefined and
// Ascii, the latter with its NUL.
int QExifValue::count() const
{
    return int(d->count);
}

QExifValue::TextEncoding QExifValue::textEncoding() const
{
    const auto* u = as<QExifUndefinedValuePrivate>(d.data(), Undefined);
    // Eight bytes or fewer leave no text after a prefix, so they are PlainText, as is any type
    // other than Undefined.
    if (!u || u->count <= quint32(kPrefixLength))
        return PlainText;
    const QByteArray head = u->value.left(kPrefixLength);
    for (TextEncoding e : {AsciiText, JisText, UnicodeText, UndefinedText}) {
        if (head == prefixOf(e))
            return e;
    }
    return PlainText;
}

// Gives 0 unless the value is a single Byte; a caller that must tell this from a stored 0 checks
// type() and count() first.
quint8 QExifValue::toByte() const
{
    const auto* p = as<QExifByteValuePrivate>(d.data(), Byte);
    return p && p->count == 1 ? p->value.value(0) : 0;
}

QVector<quint8> QExifValue::toByteVector() const
{
    const auto* p = as<QExifByteValuePrivate>(d.data(), Byte);
    return p ? p->value : QVector<quint8>();
}

// Reverses the encoding constructor. Undefined data without a known prefix yields a null string,
// since nothing tells how to read its bytes; toByteArray() still returns them.
QString QExifValue::toString() const
{
    if (const auto* a = as<QExifAsciiValuePrivate>(d.data(), Ascii))
        return a->value;
    const auto* u = as<QExifUndefinedValuePrivate>(d.data(), Undefined);
    if (!u)
        return QString();
    const TextEncoding encoding = textEncoding();
    const QByteArray text = u->value.mid(kPrefixLength);
    switch (encoding) {
        case AsciiText:
            return QString::fromUtf8(text);
        case JisText:
        case UnicodeText: {
            QTextCodec* codec = codecOf(encoding);
            return codec ? codec->toUnicode(text) : QString();
        }
        case UndefinedText:
            return QString::fromLocal8Bit(text);
        default:
            return QString();
    }
}

// Widens a single Byte as well, but does not narrow a Long, even one that would fit.
quint16 QExifValue::toShort() const
{
    if (d->count != 1)
        return 0;
    if (const auto* s = as<QExifShortValuePrivate>(d.data(), Short))
        return s->value.value(0);
    if (const auto* b = as<QExifByteValuePrivate>(d.data(), Byte))
        return b->value.value(0);
    return 0;
}

QVector<quint16> QExifValue::toShortVector() const
{
    const auto* p = as<QExifShortValuePrivate>(d.data(), Short);
    return p ? p->value : QVector<quint16>();
}

// Takes any single integer type. A SignedLong keeps its bits: -1 comes back as 4294967295.
quint32 QExifValue::toLong() const
{
    if (d->count != 1)
        return 0;
    switch (d->type) {
        case Byte:
            return static_cast<const QExifByteValuePrivate*>(d.data())->value.value(0);
        case Short:
            return static_cast<const QExifShortValuePrivate*>(d.data())->value.value(0);
        case Long:
            return static_cast<const QExifLongValuePrivate*>(d.data())->value.value(0);
        case SignedLong:
            return quint32(
                static_cast<const QExifSignedLongValuePrivate*>(d.data())->value.value(0));
        default:
            return 0;
    }
}

QVector<quint32> QExifValue::toLongVector() const
{
    const auto* p = as<QExifLongValuePrivate>(d.data(), Long);
    return p ? p->value : QVector<quint32>();
}

// The pair (0, 0) means that there is no single Rational here, so check the second number before
// dividing.
QExifRational QExifValue::toRational() const
{
    const auto* p = as<QExifRationalValuePrivate>(d.data(), Rational);
    return p && p->count == 1 ? p->value.value(0) : QExifRational(0, 0);
}

QVector<QExifRational> QExifValue::toRationalVector() const
{
    const auto* p = as<QExifRationalValuePrivate>(d.data(), Rational);
    return p ? p->value : QVector<QExifRational>();
}

// Undefined bytes come back with their encoding prefix, Ascii text as UTF-8 without the NUL and so
// one byte shorter than count().
QByteArray QExifValue::toByteArray() const
{
    if (const auto* u = as<QExifUndefinedValuePrivate>(d.data(), Undefined))
        return u->value;
    if (const auto* a = as<QExifAsciiValuePrivate>(d.data(), Ascii))
        return a->value.toUtf8();
    return QByteArray();
}

// Other integer types go through toLong(): a Byte or Short fits, while a Long above 2147483647
// turns negative, so 4294967295 gives -1.
qint32 QExifValue::toSignedLong() const
{
    if (d->count != 1)
        return 0;
    if (d->type == SignedLong)
        return static_cast<const QExifSignedLongValuePrivate*>(d.data())->value.value(0);
    return qint32(toLong());
}

QVector<qint32> QExifValue::toSignedLongVector() const
{
    const auto* p = as<QExifSignedLongValuePrivate>(d.data(), SignedLong);
    return p ? p->value : QVector<qint32>();
}

QExifSignedRational QExifValue::toSignedRational() const
{
    const auto* p = as<QExifSignedRationalValuePrivate>(d.data(), SignedRational);
    return p && p->count == 1 ? p->value.value(0) : QExifSignedRational(0, 0);
}

QVector<QExifSignedRational> QExifValue::toSignedRationalVector() const
{
    const auto* p = as<QExifSignedRationalValuePrivate>(d.data(), SignedRational);
    return p ? p->value : QVector<QExifSignedRational>();
}

QDateTime QExifValue::toDateTime() const
{
    const auto* a = as<QExifAsciiValuePrivate>(d.data(), Ascii);
    // The date takes 10 characters, the space 1 and the time 8, which is 19, or 20 with the NUL.
    // Any other count is turned away before parsing; a text of the right length that does not
    // parse gives an invalid date.
    if (!a || a->count != 20)
        return QDateTime();
    return QDateTime::fromString(a->value, kDateTimeFormat);
}

}  // namespace crv
