#include "filetasks/qexifmetadata.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using crv::QExifMetadata;
using crv::QExifRational;
using crv::QExifValue;

namespace {

// Builds a TIFF block byte by byte in one byte order.
class Block {
public:
    explicit Block(bool little) : little_(little) { bytes_ = little ? "II" : "MM"; }
    Block& u16(quint16 v)
    {
        if (little_)
            bytes_ += char(v & 0xFF), bytes_ += char(v >> 8);
        else
            bytes_ += char(v >> 8), bytes_ += char(v & 0xFF);
        return *this;
    }
    Block& u32(quint32 v)
    {
        if (little_)
            u16(v & 0xFFFF).u16(v >> 16);
        else
            u16(v >> 16).u16(v & 0xFFFF);
        return *this;
    }
    Block& raw(const QByteArray& b)
    {
        bytes_ += b;
        return *this;
    }
    Block& entry(quint16 tag, quint16 type, quint32 count, quint32 value)
    {
        return u16(tag).u16(type).u32(count).u32(value);
    }
    Block& entryRaw(quint16 tag, quint16 type, quint32 count, const QByteArray& four)
    {
        return u16(tag).u16(type).u32(count).raw(four);
    }
    Block& shortEntry(quint16 tag, quint16 value)
    {
        return u16(tag).u16(3).u32(1).u16(value).u16(0);
    }
    int size() const { return int(bytes_.size()); }
    QByteArray bytes() const { return bytes_; }

private:
    QByteArray bytes_;
    bool little_;
};

bool readBlock(QExifMetadata& meta, QByteArray block)
{
    QBuffer buffer(&block);
    buffer.open(QIODevice::ReadOnly);
    return meta.read(&buffer);
}

QByteArray writeBlock(const QExifMetadata& meta)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    meta.write(&buffer);
    return buffer.data();
}

QByteArray segment(quint8 marker, const QByteArray& payload)
{
    QByteArray s;
    s += char(0xFF);
    s += char(marker);
    s += char((payload.size() + 2) >> 8);
    s += char((payload.size() + 2) & 0xFF);
    return s + payload;
}

QByteArray exifSegment(const QByteArray& tiff)
{
    return segment(0xE1, QByteArray("Exif\0\0", 6) + tiff);
}

// A JPEG as Qt writes it: SOI, APP0 "JFIF", then the rest.
QByteArray plainJpeg()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return buffer.data();
}

// The JPEG without its APP0 segment.
QByteArray jpegWithoutApp0()
{
    const QByteArray jpeg = plainJpeg();
    Q_ASSERT(quint8(jpeg[2]) == 0xFF && quint8(jpeg[3]) == 0xE0);
    const int app0Length = (quint8(jpeg[4]) << 8) | quint8(jpeg[5]);
    return jpeg.left(2) + jpeg.mid(4 + app0Length);
}

QByteArray canonBlock(bool little)
{
    Block b(little);
    b.u16(42).u32(8).u16(2);
    b.entry(0x010F, 2, 6, 38);
    b.shortEntry(0x0112, 6);
    b.u32(0).raw(QByteArray("Canon\0", 6));
    return b.bytes();
}

// Every message that goes through Qt's message handler while it lives.
class MessageRecorder {
public:
    MessageRecorder()
    {
        current_ = this;
        previous_ = qInstallMessageHandler(&MessageRecorder::record);
    }
    ~MessageRecorder()
    {
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    QStringList messages;

private:
    static void record(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        if (current_)
            current_->messages.append(text);
    }

    static inline MessageRecorder* current_ = nullptr;
    QtMessageHandler previous_ = nullptr;
};

// A buffer that remembers the farthest position it was asked to seek to and
// the end of the farthest byte read from it.
class RecordingBuffer : public QBuffer {
public:
    explicit RecordingBuffer(QByteArray* data) : QBuffer(data) {}
    bool seek(qint64 pos) override
    {
        farthestSeek = qMax(farthestSeek, pos);
        return QBuffer::seek(pos);
    }
    qint64 farthestSeek = 0;
    qint64 farthestRead = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 start = pos();
        const qint64 n = QBuffer::readData(data, maxSize);
        if (n > 0)
            farthestRead = qMax(farthestRead, start + n);
        return n;
    }
};

// A device that can only be read forward, like a pipe.
class StreamDevice : public QIODevice {
public:
    explicit StreamDevice(const QByteArray& data) : data_(data) {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        return data_.size() - at_ + QIODevice::bytesAvailable();
    }
    qint64 farthestRead() const { return at_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = qMin(maxSize, qint64(data_.size()) - at_);
        memcpy(data, data_.constData() + at_, size_t(n));
        at_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray data_;
    qint64 at_ = 0;
};

// A directory of `count` entries of types the reader does not know, tags
// from `firstTag` on.
Block& unknownEntries(Block& b, quint16 firstTag, int count, quint16 firstType)
{
    const quint16 others[] = {0, 6, 8, 11, 12, 100, 0xFFFF};
    for (int i = 0; i < count; ++i) {
        const quint16 type = i == 0 ? firstType : others[i % 7];
        b.entry(quint16(firstTag + i), type, quint32(i), quint32(i));
    }
    return b;
}

QExifMetadata::ImageTag imageTag(quint16 t)
{
    return QExifMetadata::ImageTag(t);
}
QExifMetadata::ExifExtendedTag exifTag(quint16 t)
{
    return QExifMetadata::ExifExtendedTag(t);
}

}  // namespace

class TestQExifMetadata : public QObject {
    Q_OBJECT

private slots:
    void goldenImageDirectory_data()
    {
        QTest::addColumn<bool>("little");
        QTest::newRow("little-endian") << true;
        QTest::newRow("big-endian") << false;
    }

    void goldenImageDirectory()
    {
        QFETCH(bool, little);
        QExifMetadata meta;
        QVERIFY(readBlock(meta, canonBlock(little)));
        QCOMPARE(meta.byteOrder(), little ? 1 : 0);
        QCOMPARE(meta.imageTags(),
                 (QList<QExifMetadata::ImageTag>{imageTag(0x010F), imageTag(0x0112)}));
        QCOMPARE(meta.value(imageTag(0x010F)).toString(), QStringLiteral("Canon"));
        QCOMPARE(meta.value(imageTag(0x010F)).count(), 6);
        QCOMPARE(meta.value(QExifMetadata::Orientation).toShort(), quint16(6));
        QVERIFY(meta.exifTags().isEmpty());
        QVERIFY(meta.gpsTags().isEmpty());
        QVERIFY(meta.thumbnail().isNull());
    }

    void goldenInlineValues_data()
    {
        QTest::addColumn<bool>("little");
        QTest::newRow("little-endian") << true;
        QTest::newRow("big-endian") << false;
    }

    void goldenInlineValues()
    {
        QFETCH(bool, little);
        Block b(little);
        b.u16(42).u32(8).u16(3);
        b.entryRaw(0x0001, 2, 4, QByteArray("ab\0\0", 4));
        b.entryRaw(0x0002, 7, 4, QByteArray("0230"));
        b.u16(0x0003).u16(3).u32(2).u16(0x1234).u16(0x5678);
        b.u32(0);
        QExifMetadata meta;
        QVERIFY(readBlock(meta, b.bytes()));
        QCOMPARE(meta.value(imageTag(1)).toString(), QString::fromLatin1("ab\0", 3));
        QCOMPARE(meta.value(imageTag(2)).toByteArray(), QByteArray("0230"));
        QCOMPARE(meta.value(imageTag(3)).toShortVector(), (QVector<quint16>{0x1234, 0x5678}));
    }

    void exifDirectory()
    {
        Block b(true);
        b.u16(42).u32(8).u16(1);
        b.entry(0x8769, 4, 1, 26);
        b.u32(0);
        QCOMPARE(b.size(), 26);
        b.u16(2);
        b.entryRaw(0x9000, 7, 4, QByteArray("0230"));
        b.entry(0xA005, 4, 1, 100);
        b.u32(0);
        QExifMetadata meta;
        QVERIFY(readBlock(meta, b.bytes()));
        QVERIFY(meta.imageTags().isEmpty());
        QVERIFY(!meta.contains(QExifMetadata::ExifIfdPointer));
        QCOMPARE(meta.exifTags(), QList<QExifMetadata::ExifExtendedTag>{exifTag(0x9000)});
        QCOMPARE(meta.value(exifTag(0x9000)).toByteArray(), QByteArray("0230"));
    }

    void thumbnailLengthNotLong()
    {
        Block b(true);
        b.u16(42).u32(8).u16(0).u32(14);
        b.u16(3);
        b.entry(513, 4, 1, 60);
        b.shortEntry(514, 4);
        b.shortEntry(274, 6);
        b.u32(0).raw("abcdefghijklmnop");
        QExifMetadata meta;
        QVERIFY(readBlock(meta, b.bytes()));
        QVERIFY(meta.thumbnail().isNull());
        QCOMPARE(writeBlock(meta).size(), 8 + 18 + 6);
    }

    void invalidType()
    {
        Block b(true);
        b.u16(42).u32(8).u16(2);
        b.entry(0x0100, 12, 1, 0);
        b.shortEntry(0x0101, 9);
        b.u32(0);
        QExifMetadata meta;
        QTest::ignoreMessage(QtWarningMsg, "Invalid Ifd Type 12");
        QVERIFY(readBlock(meta, b.bytes()));
        QVERIFY(meta.contains(imageTag(0x0100)));
        QVERIFY(meta.value(imageTag(0x0100)).isNull());
        QCOMPARE(meta.value(imageTag(0x0101)).toShort(), quint16(9));
    }

    void unknownTypesWarnOnce_data()
    {
        QTest::addColumn<QByteArray>("tiff");
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<int>("imageCount");
        QTest::addColumn<int>("exifCount");
        QTest::addColumn<int>("gpsCount");

        // The largest block an APP1 segment holds, all of it entries.
        const int most = (65533 - 6 - 8 - 2 - 4) / 12;
        Block full(true);
        full.u16(42).u32(8).u16(quint16(most));
        unknownEntries(full, 1, most, 13).u32(0);
        QVERIFY(6 + full.size() <= 65533);
        QTest::newRow("a full segment")
            << full.bytes() << QStringList{"Invalid Ifd Type 13"} << most << 0 << 0;

        Block overrun(false);
        overrun.u16(42).u32(8).u16(0xFFFF);
        unknownEntries(overrun, 1, most, 0xFFFF);
        QTest::newRow("count past the segment")
            << overrun.bytes() << QStringList{"Invalid Ifd Type 65535"} << most << 0 << 0;

        // Image directory at 8, Exif at 50, GPS at 92, thumbnail at 134.
        Block every(true);
        every.u16(42).u32(8).u16(3);
        every.entry(0x0100, 12, 1, 0).entry(0x8769, 4, 1, 50).entry(0x8825, 4, 1, 92).u32(134);
        unknownEntries(every.u16(3), 0x9000, 3, 99).u32(0);
        unknownEntries(every.u16(3), 5, 3, 0).u32(0);
        unknownEntries(every.u16(2), 0x0103, 2, 77).u32(0);
        QCOMPARE(every.size(), 164);
        QTest::newRow("every directory")
            << every.bytes() << QStringList{"Invalid Ifd Type 12"} << 1 << 3 << 3;

        QTest::newRow("known types") << canonBlock(true) << QStringList() << 2 << 0 << 0;
    }

    void unknownTypesWarnOnce()
    {
        QFETCH(QByteArray, tiff);
        QFETCH(QStringList, warnings);
        QFETCH(int, imageCount);
        QFETCH(int, exifCount);
        QFETCH(int, gpsCount);
        const QByteArray jpeg = plainJpeg();
        QByteArray file = jpeg.left(2) + exifSegment(tiff) + jpeg.mid(2);
        QBuffer buffer(&file);
        buffer.open(QIODevice::ReadOnly);
        QExifMetadata meta;
        bool loaded = false;
        QStringList messages;
        {
            MessageRecorder recorder;
            loaded = meta.loadFromJpeg(&buffer);
            messages = recorder.messages;
        }
        QVERIFY(loaded);
        QCOMPARE(messages, warnings);
        QCOMPARE(meta.imageTags().size(), imageCount);
        QCOMPARE(meta.exifTags().size(), exifCount);
        QCOMPARE(meta.gpsTags().size(), gpsCount);
        if (!warnings.isEmpty())
            QVERIFY(meta.value(meta.imageTags().constFirst()).isNull());
    }

    void segmentBounds_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("sequential");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QList<QExifMetadata::ImageTag>>("tags");
        QTest::addColumn<bool>("exif");
        QTest::addColumn<bool>("thumbnail");

        const QByteArray jpeg = plainJpeg();
        const QByteArray soi = jpeg.left(2);
        const QByteArray rest = jpeg.mid(2);
        const QList<QExifMetadata::ImageTag> orientation{QExifMetadata::Orientation};
        const QList<QExifMetadata::ImageTag> canon{imageTag(0x010F), QExifMetadata::Orientation};
        // The bytes up to the end of the Exif segment holding `tiff`.
        auto end = [&soi](const QByteArray& tiff) { return qint64(soi.size() + 10 + tiff.size()); };

        for (bool sequential : {false, true}) {
            auto name = [sequential](const char* text) {
                return QByteArray(text) + (sequential ? " (stream)" : "");
            };

            const QByteArray longApp0 = soi + QByteArray("\xFF\xE0\xFF\xF0JFIF\0\1\1", 11);
            QTest::newRow(name("segment past the end of the file"))
                << longApp0 << sequential << qint64(longApp0.size()) << false
                << QList<QExifMetadata::ImageTag>() << false << false;

            const QByteArray longApp0ThenExif =
                soi + QByteArray("\xFF\xE0\x7F\x00JFIF\0\1\1", 11) + exifSegment(canonBlock(true));
            QTest::newRow(name("segment past the end before Exif"))
                << longApp0ThenExif << sequential << qint64(longApp0ThenExif.size()) << false
                << QList<QExifMetadata::ImageTag>() << false << false;

            const QByteArray app0ThenExif = soi + segment(0xE0, QByteArray("JFIF\0\1\1", 7)) +
                                            exifSegment(canonBlock(true)) + rest;
            QTest::newRow(name("APP0 then APP1"))
                << app0ThenExif << sequential
                << qint64(soi.size() + 11 + 10 + canonBlock(true).size()) << true << canon << false
                << false;

            Block value(true);
            value.u16(42).u32(8).u16(2).entry(0x010F, 2, 6, 38).shortEntry(0x0112, 6).u32(0);
            QTest::newRow(name("value right after the segment"))
                << soi + exifSegment(value.bytes()) + QByteArray("Canon\0", 6) + rest << sequential
                << end(value.bytes()) << true << orientation << false << false;
        }

        Block straddle(true);
        straddle.u16(42).u32(8).u16(2).entry(0x010F, 2, 6, 36).shortEntry(0x0112, 6).u32(0);
        QTest::newRow("value across the segment's end")
            << soi + exifSegment(straddle.bytes()) + QByteArray("non\0", 4) + rest << false
            << end(straddle.bytes()) << true << orientation << false << false;

        Block exifDir(true);
        exifDir.u16(42).u32(8).u16(2).entry(0x8769, 4, 1, 38).shortEntry(0x0112, 6).u32(0);
        Block exifAfter(true);
        exifAfter.u16(1).entryRaw(0x9000, 7, 4, "0230").u32(0);
        QTest::newRow("Exif directory right after the segment")
            << soi + exifSegment(exifDir.bytes()) + exifAfter.bytes().mid(2) + rest << false
            << end(exifDir.bytes()) << true << orientation << false << false;

        Block thumbDir(true);
        thumbDir.u16(42).u32(8).u16(1).shortEntry(0x0112, 6).u32(26);
        Block thumbAfter(true);
        thumbAfter.u16(2).entry(513, 4, 1, 56).entry(514, 4, 1, 8).u32(0);
        QTest::newRow("thumbnail directory right after the segment")
            << soi + exifSegment(thumbDir.bytes()) + thumbAfter.bytes().mid(2) + "jpegdata" + rest
            << false << end(thumbDir.bytes()) << true << orientation << false << false;

        Block thumbData(true);
        thumbData.u16(42).u32(8).u16(1).shortEntry(0x0112, 6).u32(26);
        thumbData.u16(2).entry(513, 4, 1, 56).entry(514, 4, 1, 8).u32(0);
        QCOMPARE(thumbData.size(), 56);
        QTest::newRow("thumbnail bytes right after the segment")
            << soi + exifSegment(thumbData.bytes()) + "jpegdata" + rest << false
            << end(thumbData.bytes()) << true << orientation << false << false;
        QTest::newRow("thumbnail bytes inside the segment")
            << soi + exifSegment(thumbData.bytes() + "jpegdata") + rest << false
            << end(thumbData.bytes()) + 8 << true << orientation << false << true;

        const QByteArray truncated = (soi + exifSegment(canonBlock(true) + QByteArray(400, '\0')))
                                         .left(2 + 10 + canonBlock(true).size());
        QTest::newRow("segment longer than the file")
            << truncated << false << qint64(truncated.size()) << true << canon << false << false;
    }

    void segmentBounds()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, sequential);
        QFETCH(qint64, limit);
        QFETCH(bool, loads);
        QFETCH(QList<QExifMetadata::ImageTag>, tags);
        QFETCH(bool, exif);
        QFETCH(bool, thumbnail);
        RecordingBuffer buffer(&file);
        StreamDevice stream(file);
        QIODevice* device = sequential ? static_cast<QIODevice*>(&stream) : &buffer;
        // Unbuffered: every read the reader makes reaches the device as made.
        QVERIFY(device->open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        QExifMetadata meta;
        bool loaded = false;
        QStringList messages;
        {
            MessageRecorder recorder;
            loaded = meta.loadFromJpeg(device);
            messages = recorder.messages;
        }
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        QCOMPARE(loaded, loads);
        if (sequential) {
            QVERIFY(stream.farthestRead() <= limit);
        } else {
            QVERIFY2(buffer.farthestSeek <= limit,
                     qPrintable(QString::number(buffer.farthestSeek)));
            QVERIFY2(buffer.farthestRead <= limit,
                     qPrintable(QString::number(buffer.farthestRead)));
        }
        QCOMPARE(meta.imageTags(), tags);
        QCOMPARE(!meta.exifTags().isEmpty(), exif);
        QCOMPARE(writeBlock(meta).contains("jpegdata"), thumbnail);
    }

    void badHeader_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<int>("byteOrder");
        QTest::newRow("mark") << QByteArray("XX\x2a\0\x08\0\0\0", 8) << 1;
        QTest::newRow("magic") << QByteArray("MM\0\x2b\0\0\0\x08", 8) << 0;
        QTest::newRow("short") << QByteArray("I") << 1;
    }

    void badHeader()
    {
        QFETCH(QByteArray, block);
        QFETCH(int, byteOrder);
        QExifMetadata meta;
        QVERIFY(!readBlock(meta, block));
        QCOMPARE(meta.byteOrder(), byteOrder);
        QVERIFY(meta.imageTags().isEmpty());
    }

    void writeGolden()
    {
        QExifMetadata meta;
        meta.setValue(QExifMetadata::Orientation, QExifValue(quint16(6)));
        Block expected(true);
        expected.u16(42).u32(8).u16(2);
        expected.shortEntry(0x0112, 6);
        expected.entry(0x8769, 4, 1, 38);
        expected.u32(0);
        expected.u16(0).u32(0);
        QCOMPARE(writeBlock(meta), expected.bytes());
        QCOMPARE(meta.size(), qint64(expected.size()));
    }

    void writeGoldenBigEndianWithData()
    {
        QExifMetadata meta;
        QVERIFY(readBlock(meta, canonBlock(false)));
        meta.setValue(QExifMetadata::GpsLatitudeRef, QExifValue(QStringLiteral("N")));
        meta.setValue(QExifMetadata::GpsLatitude,
                      QExifValue(QVector<QExifRational>{{52, 1}, {30, 1}, {0, 1}}));
        Block e(false);
        e.u16(42).u32(8).u16(4);
        e.entry(0x010F, 2, 6, 62);
        e.shortEntry(0x0112, 6);
        e.entry(0x8769, 4, 1, 68);
        e.entry(0x8825, 4, 1, 74);
        e.u32(0).raw(QByteArray("Canon\0", 6));
        QCOMPARE(e.size(), 68);
        e.u16(0).u32(0);
        e.u16(2);
        e.entryRaw(1, 2, 2, QByteArray("N\0\0\0", 4));
        e.entry(2, 5, 3, 104);
        e.u32(0);
        QCOMPARE(e.size(), 104);
        e.u32(52).u32(1).u32(30).u32(1).u32(0).u32(1);
        QCOMPARE(writeBlock(meta), e.bytes());
        QCOMPARE(meta.size(), qint64(e.size()));
    }

    void readOfWrite_data()
    {
        QTest::addColumn<bool>("little");
        QTest::newRow("little-endian") << true;
        QTest::newRow("big-endian") << false;
    }

    void readOfWrite()
    {
        QFETCH(bool, little);
        QExifMetadata source;
        QVERIFY(readBlock(source, Block(little).u16(42).u32(8).u16(0).u32(0).bytes()));
        source.setValue(imageTag(0x010F), QExifValue(QStringLiteral("Maker")));
        source.setValue(imageTag(0x0100), QExifValue(quint32(4000)));
        source.setValue(imageTag(0x0102), QExifValue(QVector<quint16>{8, 8, 8}));
        source.setValue(imageTag(0x0132), QExifValue(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))));
        source.setValue(exifTag(0x9000), QExifValue(QByteArray("0230")));
        source.setValue(exifTag(0x9204), QExifValue(crv::QExifSignedRational(-1, 3)));
        source.setValue(exifTag(0x9286),
                        QExifValue(QStringLiteral("comment"), QExifValue::AsciiText));
        source.setValue(exifTag(0xA001), QExifValue(QVector<qint32>{-5, 6}));
        source.setValue(QExifMetadata::GpsLatitudeRef, QExifValue(QStringLiteral("S")));
        source.setValue(QExifMetadata::GpsLatitude,
                        QExifValue(QVector<QExifRational>{{33, 1}, {52, 1}, {840, 100}}));
        source.setValue(QExifMetadata::GpsTag(0), QExifValue(QVector<quint8>{2, 3, 0, 0, 1}));
        QImage thumb(32, 16, QImage::Format_RGB32);
        thumb.fill(Qt::red);
        source.setThumbnail(thumb);

        const QByteArray block = writeBlock(source);
        QCOMPARE(source.size(), qint64(block.size()));
        QExifMetadata back;
        QVERIFY(readBlock(back, block));
        QCOMPARE(back.byteOrder(), source.byteOrder());
        QCOMPARE(back.imageTags(), source.imageTags());
        QCOMPARE(back.exifTags(), source.exifTags());
        QCOMPARE(back.gpsTags(), source.gpsTags());
        QCOMPARE(back.value(imageTag(0x010F)).toString(), QStringLiteral("Maker"));
        QCOMPARE(back.value(imageTag(0x0100)).toLong(), 4000u);
        QCOMPARE(back.value(imageTag(0x0102)).toShortVector(), (QVector<quint16>{8, 8, 8}));
        QCOMPARE(back.value(imageTag(0x0132)).toDateTime(),
                 QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
        QCOMPARE(back.value(exifTag(0x9000)).toByteArray(), QByteArray("0230"));
        QCOMPARE(back.value(exifTag(0x9204)).toSignedRational(), crv::QExifSignedRational(-1, 3));
        QCOMPARE(back.value(exifTag(0x9286)).toString(), QStringLiteral("comment"));
        QCOMPARE(back.value(exifTag(0xA001)).toSignedLongVector(), (QVector<qint32>{-5, 6}));
        QCOMPARE(back.value(QExifMetadata::GpsLatitudeRef).toString(), QStringLiteral("S"));
        QCOMPARE(back.value(QExifMetadata::GpsLatitude).toRationalVector(),
                 (QVector<QExifRational>{{33, 1}, {52, 1}, {840, 100}}));
        QCOMPARE(back.value(QExifMetadata::GpsTag(0)).toByteVector(),
                 (QVector<quint8>{2, 3, 0, 0, 1}));
        QCOMPARE(back.thumbnail().size(), QSize(32, 16));
        QCOMPARE(writeBlock(back), block);
    }

    void thumbnailOrientation_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::newRow("1") << 1 << QSize(40, 20);
        QTest::newRow("3") << 3 << QSize(40, 20);
        QTest::newRow("6") << 6 << QSize(20, 40);
        QTest::newRow("8") << 8 << QSize(20, 40);
        QTest::newRow("9") << 9 << QSize(40, 20);
    }

    void thumbnailOrientation()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        QExifMetadata meta;
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 10; ++x)
                image.setPixel(x, y, qRgb(0, 0, 0));
        meta.setThumbnail(image);
        QByteArray block = writeBlock(meta);
        // The thumbnail directory's orientation entry, written as Short 0.
        const QByteArray entry("\x12\x01\x03\x00\x01\x00\x00\x00\x00\x00", 10);
        const int at = int(block.indexOf(entry));
        QVERIFY(at > 0);
        block[at + 8] = char(orientation);
        QExifMetadata back;
        QVERIFY(readBlock(back, block));
        const QImage t = back.thumbnail();
        QCOMPARE(t.size(), size);
        if (orientation == 6) {
            // The dark left edge turns into the top edge.
            QVERIFY(qGray(t.pixel(10, 2)) < 60);
            QVERIFY(qGray(t.pixel(10, 37)) > 200);
        } else if (orientation == 1) {
            QVERIFY(qGray(t.pixel(2, 10)) < 60);
        } else if (orientation == 3) {
            QVERIFY(qGray(t.pixel(37, 10)) < 60);
        }
    }

    void malformed_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QList<QExifMetadata::ImageTag>>("tags");
        QTest::addColumn<bool>("thumbnail");

        Block countPastEnd(true);
        countPastEnd.u16(42).u32(8).u16(1000);
        countPastEnd.shortEntry(0x0112, 6).shortEntry(0x0115, 3);
        QTest::newRow("entry count past the end")
            << countPastEnd.bytes()
            << QList<QExifMetadata::ImageTag>{imageTag(0x0112), imageTag(0x0115)} << false;

        Block offsetPastEnd(true);
        offsetPastEnd.u16(42).u32(8).u16(3);
        offsetPastEnd.entry(0x010F, 2, 50, 38);
        offsetPastEnd.entry(0x0110, 2, 6, 0xFFFFFFF0u);
        offsetPastEnd.shortEntry(0x0112, 6);
        offsetPastEnd.u32(0).raw("tiny");
        QTest::newRow("value past the end")
            << offsetPastEnd.bytes() << QList<QExifMetadata::ImageTag>{imageTag(0x0112)} << false;

        Block hugeCount(true);
        hugeCount.u16(42).u32(8).u16(2);
        hugeCount.entry(0x0111, 4, 0x40000000u, 8);
        hugeCount.shortEntry(0x0112, 6);
        hugeCount.u32(0);
        QTest::newRow("huge count")
            << hugeCount.bytes() << QList<QExifMetadata::ImageTag>{imageTag(0x0112)} << false;

        Block dirPastEnd(true);
        dirPastEnd.u16(42).u32(8).u16(2);
        dirPastEnd.entry(0x8769, 4, 1, 5000);
        dirPastEnd.shortEntry(0x0112, 6);
        dirPastEnd.u32(0x7FFFFFFF);
        QTest::newRow("directories past the end")
            << dirPastEnd.bytes() << QList<QExifMetadata::ImageTag>{imageTag(0x0112)} << false;

        Block thumbPastEnd(true);
        thumbPastEnd.u16(42).u32(8).u16(1).shortEntry(0x0112, 6).u32(26);
        thumbPastEnd.u16(2).entry(513, 4, 1, 56).entry(514, 4, 1, 100000).u32(0).raw("jpegdata");
        QTest::newRow("thumbnail past the end")
            << thumbPastEnd.bytes() << QList<QExifMetadata::ImageTag>{imageTag(0x0112)} << false;

        Block thumbInside(true);
        thumbInside.u16(42).u32(8).u16(1).shortEntry(0x0112, 6).u32(26);
        thumbInside.u16(2).entry(513, 4, 1, 56).entry(514, 4, 1, 8).u32(0).raw("jpegdata");
        QTest::newRow("thumbnail inside")
            << thumbInside.bytes() << QList<QExifMetadata::ImageTag>{imageTag(0x0112)} << true;
    }

    void malformed()
    {
        QFETCH(QByteArray, block);
        QFETCH(QList<QExifMetadata::ImageTag>, tags);
        QFETCH(bool, thumbnail);
        QExifMetadata meta;
        QVERIFY(readBlock(meta, block));
        QCOMPARE(meta.imageTags(), tags);
        QVERIFY(meta.exifTags().isEmpty());
        QCOMPARE(meta.value(QExifMetadata::Orientation).toShort(), quint16(6));
        // An empty thumbnail directory adds nothing: the written block shows
        // whether thumbnail bytes were kept.
        const QByteArray written = writeBlock(meta);
        QCOMPARE(written.contains("jpegdata"), thumbnail);
    }

    void extractBlock_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("loads");
        const QByteArray jpeg = plainJpeg();
        const QByteArray tiff = canonBlock(true);
        QTest::newRow("APP0 then APP1")
            << jpeg.left(2) + segment(0xE0, "JFIF\0\1\1") + exifSegment(tiff) + jpeg.mid(2) << true;
        QTest::newRow("APP1 first") << jpeg.left(2) + exifSegment(tiff) + jpeg.mid(2) << true;
        QTest::newRow("XMP then Exif")
            << jpeg.left(2) + segment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0x", 30)) +
                   exifSegment(tiff) + jpeg.mid(2)
            << false;
        QTest::newRow("no APP1") << jpeg << false;
        QTest::newRow("not a JPEG") << QByteArray("GIF89a....") << false;
        QByteArray shortApp1 = jpeg.left(2) + QByteArray("\xFF\xE1\x00\x07Exif\0\0", 10) + tiff;
        QTest::newRow("APP1 length below 8") << shortApp1 << false;
        const QByteArray truncated = jpeg.left(2) + exifSegment(tiff + QByteArray(400, '\0'));
        QTest::newRow("truncated file") << truncated.left(2 + 10 + tiff.size()) << true;
    }

    void extractBlock()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, loads);
        QBuffer buffer(&file);
        buffer.open(QIODevice::ReadOnly);
        QExifMetadata meta;
        QCOMPARE(meta.loadFromJpeg(&buffer), loads);
        if (loads) {
            QCOMPARE(meta.value(imageTag(0x010F)).toString(), QStringLiteral("Canon"));
            QCOMPARE(meta.value(QExifMetadata::Orientation).toShort(), quint16(6));
        } else {
            QVERIFY(meta.imageTags().isEmpty());
        }
    }

    void loadFromMissingFile()
    {
        QExifMetadata meta(QStringLiteral("/nonexistent/dir/photo.jpg"));
        QVERIFY(meta.imageTags().isEmpty());
        QVERIFY(!meta.loadFromJpeg(QStringLiteral("/nonexistent/dir/photo.jpg")));
    }

    void saveToJpeg_data()
    {
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<int>("oldPayload");
        const QByteArray jpeg = plainJpeg();
        QTest::newRow("APP0 only") << jpeg << 0;
        QTest::newRow("APP0 then APP1")
            << jpeg.left(2) + jpeg.mid(2, 2 + ((quint8(jpeg[4]) << 8) | quint8(jpeg[5]))) +
                   exifSegment(canonBlock(false) +
                               QByteArray(1000 - 6 - canonBlock(false).size(), 'x')) +
                   jpeg.mid(4 + ((quint8(jpeg[4]) << 8) | quint8(jpeg[5])))
            << 1000;
        const QByteArray bare = jpegWithoutApp0();
        QTest::newRow("APP1 only")
            << bare.left(2) +
                   exifSegment(canonBlock(true) +
                               QByteArray(1000 - 6 - canonBlock(true).size(), 'y')) +
                   bare.mid(2)
            << 1000;
        QTest::newRow("neither") << bare << 0;
    }

    void saveToJpeg()
    {
        QFETCH(QByteArray, original);
        QFETCH(int, oldPayload);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("photo.jpg");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(original);
        }
        QExifMetadata meta;
        meta.setValue(QExifMetadata::GpsLatitudeRef, QExifValue(QStringLiteral("N")));
        meta.setValue(QExifMetadata::GpsLatitude,
                      QExifValue(QVector<QExifRational>{{10, 1}, {20, 1}, {30, 1}}));
        QVERIFY(meta.saveToJpeg(path));

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray saved = f.readAll();
        f.close();
        if (oldPayload > 0)
            QCOMPARE(saved.size(), original.size());
        else
            QCOMPARE(saved.size(), original.size() + 4 + 6 + int(meta.size()));
        QVERIFY(saved.startsWith("\xFF\xD8"));
        const bool hasApp0 = quint8(original[3]) == 0xE0;
        const int app1At = hasApp0 ? 4 + ((quint8(saved[4]) << 8) | quint8(saved[5])) : 2;
        QCOMPARE(quint8(saved[app1At + 1]), quint8(0xE1));
        const int app1Length = (quint8(saved[app1At + 2]) << 8) | quint8(saved[app1At + 3]);
        QCOMPARE(app1Length, qMax(oldPayload, 6 + int(meta.size())) + 2);
        QCOMPARE(saved.mid(app1At + 4, 6), QByteArray("Exif\0\0", 6));

        QExifMetadata back(path);
        QCOMPARE(back.gpsTags(), meta.gpsTags());
        QCOMPARE(back.value(QExifMetadata::GpsLatitude).toRationalVector(),
                 meta.value(QExifMetadata::GpsLatitude).toRationalVector());
        QVERIFY(back.imageTags().isEmpty());
        QImage decoded(path);
        QCOMPARE(decoded.size(), QSize(64, 48));
    }

    void saveToJpegRefused_data()
    {
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<bool>("huge");
        const QByteArray jpeg = plainJpeg();
        const QByteArray bare = jpegWithoutApp0();
        const QByteArray xmp = segment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0x", 30));
        QTest::newRow("XMP APP1") << bare.left(2) + xmp + bare.mid(2) << false;
        QTest::newRow("XMP after JFIF")
            << jpeg.left(2) + segment(0xE0, "JFIF\0\1\1") + xmp + jpeg.mid(2) << false;
        QTest::newRow("APP0 not JFIF")
            << bare.left(2) + segment(0xE0, "JFXX\0") + bare.mid(2) << false;
        QTest::newRow("not a JPEG") << QByteArray("\x89PNG\r\n\x1a\n....", 12) << false;
        QTest::newRow("block too large") << jpeg << true;
    }

    void saveToJpegRefused()
    {
        QFETCH(QByteArray, original);
        QFETCH(bool, huge);
        QTemporaryDir dir;
        const QString path = dir.filePath("photo.jpg");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(original);
        }
        QExifMetadata meta;
        meta.setValue(QExifMetadata::Orientation, QExifValue(quint16(1)));
        if (huge)
            // Image directory 38 bytes, Exif directory 18 bytes plus the data.
            meta.setValue(exifTag(0x927C), QExifValue(QByteArray(65533 - 6 - 38 - 18 + 1, 'z')));
        QVERIFY(!meta.saveToJpeg(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), original);

        if (huge) {
            meta.setValue(exifTag(0x927C), QExifValue(QByteArray(65533 - 6 - 38 - 18, 'z')));
            f.close();
            QVERIFY(meta.saveToJpeg(path));
        }
    }

    void independentReader()
    {
        const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
        if (exiftool.isEmpty())
            QFAIL("exiftool is not installed (scripts/setup-debian.sh installs it)");
        QTemporaryDir dir;
        const QString path = dir.filePath("geo.jpg");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(plainJpeg());
        }
        QExifMetadata meta;
        meta.setValue(QExifMetadata::GpsLatitudeRef, QExifValue(QStringLiteral("S")));
        meta.setValue(QExifMetadata::GpsLatitude,
                      QExifValue(QVector<QExifRational>{{33, 1}, {51, 1}, {3000, 100}}));
        meta.setValue(QExifMetadata::GpsLongitudeRef, QExifValue(QStringLiteral("W")));
        meta.setValue(QExifMetadata::GpsLongitude,
                      QExifValue(QVector<QExifRational>{{70, 1}, {15, 1}, {0, 1}}));
        QVERIFY(meta.saveToJpeg(path));

        QProcess p;
        p.start(exiftool, {"-n", "-s", "-s", "-s", "-GPS:GPSLatitudeRef", "-GPS:GPSLatitude",
                           "-GPS:GPSLongitudeRef", "-GPS:GPSLongitude", path});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QStringList lines =
            QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(0), QStringLiteral("S"));
        QVERIFY(qAbs(lines.at(1).toDouble() - (33 + 51 / 60.0 + 30 / 3600.0)) < 1e-6);
        QCOMPARE(lines.at(2), QStringLiteral("W"));
        QVERIFY(qAbs(lines.at(3).toDouble() - 70.25) < 1e-6);
    }
};

QTEST_GUILESS_MAIN(TestQExifMetadata)
#include "tst_qexifmetadata.moc"
