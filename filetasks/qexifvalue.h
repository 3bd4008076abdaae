/*
 * Wraps one typed tag value behind a single shared pointer, so copying a value copies a pointer
 * and not the data. The constructor that is chosen fixes the field type, nothing changes the data
 * afterwards, and the readers give back an empty or zero result when the stored type or count does
 * not suit them.
 */
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QExplicitlySharedDataPointer>
#include <QPair>
#include <QString>
#include <QVector>

namespace crv {

using QExifRational = QPair<quint32, quint32>;
using QExifSignedRational = QPair<qint32, qint32>;

class QExifValuePrivate;

// The value of one EXIF/TIFF tag: its field type, count and data, in shared
// immutable storage.
class QExifValue {
public:
    // The numbers are TIFF field type codes, and the gaps at 6 and 8 are types this class does not
    // represent.
    enum Type {
        Byte = 1,
        Ascii = 2,
        Short = 3,
        Long = 4,
        Rational = 5,
        Undefined = 7,
        SignedLong = 9,
        SignedRational = 10
    };

    // PlainText covers whatever carries no recognised prefix, Ascii values included; the others
    // name the 8-byte prefix that opens Undefined data.
    enum TextEncoding {
        PlainText = 0,
        AsciiText = 1,
        JisText = 2,
        UnicodeText = 3,
        UndefinedText = 4
    };

    QExifValue();
    // The argument's width and sign choose the type: QExifValue(1) takes the qint32 overload and
    // becomes a SignedLong, while a Short needs quint16(1).
    explicit QExifValue(quint8 value);
    explicit QExifValue(const QVector<quint8>& value);
    explicit QExifValue(const QString& value, TextEncoding encoding = PlainText);
    explicit QExifValue(quint16 value);
    explicit QExifValue(const QVector<quint16>& value);
    explicit QExifValue(quint32 value);
    explicit QExifValue(const QVector<quint32>& value);
    explicit QExifValue(const QExifRational& value);
    explicit QExifValue(const QVector<QExifRational>& value);
    explicit QExifValue(const QByteArray& value);
    explicit QExifValue(qint32 value);
    explicit QExifValue(const QVector<qint32>& value);
    explicit QExifValue(const QExifSignedRational& value);
    explicit QExifValue(const QVector<QExifSignedRational>& value);
    explicit QExifValue(const QDateTime& value);

    QExifValue(const QExifValue& other);
    QExifValue& operator=(const QExifValue& other);
    ~QExifValue();

    bool operator==(const QExifValue& other) const;
    bool operator!=(const QExifValue& other) const { return !(*this == other); }

    bool isNull() const;
    int type() const;
    int count() const;
    TextEncoding textEncoding() const;

    quint8 toByte() const;
    QVector<quint8> toByteVector() const;
    QString toString() const;
    quint16 toShort() const;
    QVector<quint16> toShortVector() const;
    quint32 toLong() const;
    QVector<quint32> toLongVector() const;
    QExifRational toRational() const;
    QVector<QExifRational> toRationalVector() const;
    QByteArray toByteArray() const;
    qint32 toSignedLong() const;
    QVector<qint32> toSignedLongVector() const;
    QExifSignedRational toSignedRational() const;
    QVector<QExifSignedRational> toSignedRationalVector() const;
    QDateTime toDateTime() const;

private:
    QExplicitlySharedDataPointer<QExifValuePrivate> d;
};

}  // namespace crv
