/*
 * Generates pictures, documents, media and text, hands them to crv::FileReader and checks the
 * schema objects that come out: photo, document, audio, attributes, geo point and message media.
 * The usual path is to write a file, construct a reader on it, call one of its init methods and
 * only then read the results. Helpers in the unnamed namespace turn schema objects into short
 * strings, so that one comparison covers kind, order and numbers. The slots share a temporary
 * directory and the global geotagging setting, so a slot that changes the setting has to put it
 * back.
 */
#include "app/core/applog.h"
#include "config/appsettings.h"
#include "config/runtimeconfig.h"
#include "filetasks/filereader.h"
#include "filetasks/qexifmetadata.h"
#include "tests/support/logrecorder.h"
#include "tests/support/mediafiles.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/photos.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>

#include <sys/stat.h>

using crv::FileReader;
using crv::QExifMetadata;
using crv::QExifRational;
using crv::QExifValue;

namespace {

// Unwraps a schema string: cdata() is asked for the TLstring constructor by its type id, and the
// std::string inside is read as UTF-8.
QString text(const tl::core::TLstring& s)
{
    return QString::fromStdString(s.cdata(tl::core::TLstring::kTypeId)->value);
}

// A short name per attribute, with its numbers.
QStringList describe(const FileReader::Attributes& attributes)
{
    QStringList out;
    // The chain takes the first branch whose cast succeeds, so an attribute adds at most one line,
    // in the order of the input. A kind without a branch here adds nothing, and the comparisons
    // would then not notice it.
    for (const auto& a : attributes) {
        if (auto* f = a->asDocumentAttributeFilename())
            out << "Filename " + text(f->fileName);
        else if (auto* s = a->asDocumentAttributeImageSize())
            out << QStringLiteral("ImageSize %1x%2").arg(s->w.value).arg(s->h.value);
        else if (auto* v = a->asDocumentAttributeVideo())
            out << QStringLiteral("Video %1 %2x%3")
                       .arg(v->duration.value)
                       .arg(v->w.value)
                       .arg(v->h.value);
        else if (a->asDocumentAttributeAnimated())
            out << "Animated";
        else if (auto* au = a->asDocumentAttributeAudio())
            out << QStringLiteral("Audio %1").arg(au->duration.value);
        else if (auto* t = a->asDocumentAttributeTextPreview())
            out << "TextPreview " + text(t->text);
    }
    return out;
}

// Keeps three cases apart: "null" when there is no object, type and dimensions for a cached size,
// such as "m 320x240", and the type with "empty" when the object is there but is not a cached
// size.
QString sizeText(const QSharedPointer<tl::TLPhotoSize>& size)
{
    if (!size)
        return "null";
    if (auto* c = size->asPhotoSizeCached())
        return QStringLiteral("%1 %2x%3")
            .arg(text(c->type))
            .arg(c->width.value)
            .arg(c->height.value);
    return text(size->type) + " empty";
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // WriteOnly on its own truncates, so writing to a path again replaces the old contents;
    // sizeFollowsDisk() depends on this. The file is closed when f leaves the scope, before a
    // reader is built on the path.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Blue with a yellow top left quarter. The lopsided pattern shows how a picture was turned: at
// 200x100 the yellow covers x 0 to 99 and y 0 to 49, and a rotation moves it to another corner.
QImage testImage(int w, int h, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(QColor(30, 90, 160));
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h / 2, Qt::yellow);
    return image;
}

}  // namespace

class TestFileReader : public QObject {
    Q_OBJECT

private:
    // One directory serves the whole run and is deleted with this object. Rows of a test often
    // reuse a file name, so each row writes its file anew before reading it.
    QTemporaryDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }

    // A JPEG with GPS tags written into it.
    QString geotagged(const QString& name, const QString& latRef, const QString& lonRef,
                      const QVector<QExifRational>& latitude,
                      const QVector<QExifRational>& longitude = {{13, 1}, {24, 1}, {0, 1}})
    {
        const QString p = path(name);
        testImage(200, 100).save(p, "JPG");
        // The tags go in after the picture is saved, since saveToJpeg() is given the path of a
        // JPEG that already exists. A coordinate is three rationals for degrees, minutes and
        // seconds; the default longitude is 13 + 24/60 + 0 = 13.4.
        QExifMetadata meta;
        meta.setValue(QExifMetadata::GpsLatitudeRef, QExifValue(latRef));
        meta.setValue(QExifMetadata::GpsLatitude, QExifValue(latitude));
        meta.setValue(QExifMetadata::GpsLongitudeRef, QExifValue(lonRef));
        meta.setValue(QExifMetadata::GpsLongitude, QExifValue(longitude));
        meta.saveToJpeg(p);
        return p;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // The geotag tests need this setting on. It is global, so it holds for every later slot
        // unless one changes it.
        crv::config::appSettings().setGeotagging(true);
    }

    void largeJpeg()
    {
        const QString p = path("big.jpg");
        QVERIFY(testImage(4000, 3000).save(p, "JPG"));
        FileReader reader(p);
        QVERIFY(reader.initialize(FileReader::Automatic));
        QCOMPARE(reader.type(), int(FileReader::Photo));
        QCOMPARE(reader.mimeType(), QStringLiteral("image/jpeg"));
        QCOMPARE(reader.fileName(), QStringLiteral("big.jpg"));
        // The attribute gives the stored size, not that of the reduced picture which is sent.
        QCOMPARE(describe(reader.documentAttributes()),
                 (QStringList{"Filename big.jpg", "ImageSize 4000x3000"}));
        // The longer side is brought down to 1280 and, for the thumbnail, to 320: 4000x3000 times
        // 0.32 is 1280x960, and times 0.08 is 320x240.
        QCOMPARE(reader.image().size(), QSize(1280, 960));
        QCOMPARE(reader.thumbnail().size(), QSize(320, 240));
        auto* photo = reader.photo()->asPhoto();
        QVERIFY(photo);
        QCOMPARE(photo->sizes.size(), 2);
        QCOMPARE(sizeText(photo->sizes[0]), QStringLiteral("m 320x240"));
        QCOMPARE(sizeText(photo->sizes[1]), QStringLiteral("full 1280x960"));
        // The photo carries the reader's own file id, so the two can be matched later.
        QCOMPARE(photo->id.value, reader.fileId().value);
        QCOMPARE(QImage::fromData(reader.data(), "JPG").size(), QSize(1280, 960));
        QCOMPARE(QImage::fromData(reader.thumbData(), "JPG").size(), QSize(320, 240));
        auto* doc = reader.document()->asDocument();
        QVERIFY(doc);
        QCOMPARE(sizeText(doc->thumb), QStringLiteral("m 320x240"));
        // The document counts the bytes of the file on disk, while size() of a photo counts the
        // newly encoded JPEG in data(). The two numbers differ for the same reader, and captions()
        // shows size() going over to the file when the type changes.
        QCOMPARE(doc->size.value, qint32(QFileInfo(p).size()));
        QCOMPARE(doc->dcId.value, crv::config::runtimeConfig().thisDc);
        QVERIFY(doc->doctype->asDocumentTypeFile());
        QCOMPARE(reader.size(), qint64(reader.data().size()));
        QVERIFY(reader.messageMedia()->asMessageMediaPhoto());
        QVERIFY(reader.geoPoint()->asGeoPointEmpty());
    }

    void images_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("thumb");
        // Sizes within the limits are kept: 1280x1280 is not reduced, and 100x50 is not enlarged
        // to fill the thumbnail. At 640x480 only the thumbnail shrinks, by half. The name in
        // capitals has to be taken for a photo too.
        QTest::newRow("1280 square")
            << "square.png" << QSize(1280, 1280) << QSize(1280, 1280) << QSize(320, 320);
        QTest::newRow("capital suffix")
            << "CAPS.JPG" << QSize(640, 480) << QSize(640, 480) << QSize(320, 240);
        QTest::newRow("bmp") << "small.bmp" << QSize(100, 50) << QSize(100, 50) << QSize(100, 50);
    }

    void images()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(QSize, image);
        QFETCH(QSize, thumb);
        const QString p = path(name);
        // The format name comes from the suffix, so small.bmp really holds a BMP and the contents
        // agree with the name.
        QVERIFY(testImage(size.width(), size.height())
                    .save(p, QFileInfo(p).suffix().toUpper().toLatin1()));
        FileReader reader(p);
        QVERIFY(reader.initialize(FileReader::Automatic));
        QCOMPARE(reader.type(), int(FileReader::Photo));
        QCOMPARE(reader.image().size(), image);
        QCOMPARE(reader.thumbnail().size(), thumb);
    }

    void alphaTurnsWhite()
    {
        const QString p = path("alpha.png");
        QImage image(100, 100, QImage::Format_ARGB32);
        // Qt::transparent is black with zero alpha. JPEG has no alpha channel, so merely dropping
        // the alpha would turn this area black; the test wants it blended onto white.
        image.fill(Qt::transparent);
        QPainter(&image).fillRect(0, 0, 50, 100, Qt::black);
        QVERIFY(image.save(p, "PNG"));
        FileReader reader(p);
        QVERIFY(reader.initialize(FileReader::Automatic));
        for (const QByteArray& jpeg : {reader.data(), reader.thumbData()}) {
            const QImage back = QImage::fromData(jpeg, "JPG");
            // x 90 lies in the transparent half and x 10 in the black one. A 100x100 picture is
            // under both size limits, so the same points hold for the thumbnail. The thresholds
            // leave room for JPEG loss.
            QVERIFY(qGray(back.pixel(90, 50)) > 240);
            QVERIFY(qGray(back.pixel(10, 50)) < 20);
        }
    }

    void documentsNotPhotos_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mime");
        // The lengths are passed explicitly because the bytes contain zeros; without them
        // QByteArray would stop at the first one and the file would be cut short.
        QTest::newRow("tiff") << "scan.tiff" << QByteArray("II*\0\x08\0\0\0\0\0\0\0", 12)
                              << "image/tiff";
        QTest::newRow("webp") << "pic.webp" << QByteArray("RIFF\x1a\0\0\0WEBPVP8 \x0e\0\0\0", 20)
                              << "image/webp";
        QTest::newRow("text") << "notes.txt" << QByteArray("words\n") << "text/plain";
    }

    void documentsNotPhotos()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, mime);
        writeFile(path(name), bytes);
        FileReader reader(path(name));
        QVERIFY(reader.initialize(FileReader::Automatic));
        QCOMPARE(reader.type(), int(FileReader::Document));
        QCOMPARE(reader.mimeType(), mime);
        QVERIFY(reader.thumbnail().isNull());
        QVERIFY(reader.photo()->asPhotoEmpty());
        // A document without a thumbnail still has a thumb object, of type "m" and empty, so code
        // that reads it gets no null pointer here.
        QCOMPARE(sizeText(reader.document()->asDocument()->thumb), QStringLiteral("m empty"));
        // There is no ImageSize among the attributes, not even for the two image formats.
        QCOMPARE(describe(reader.documentAttributes()), QStringList{"Filename " + name});
        QCOMPARE(reader.size(), qint64(bytes.size()));
        QVERIFY(reader.messageMedia()->asMessageMediaDocument());
    }

    // A camera's orientation tag: the picture is sent upright, the yellow
    // corner of the stored picture where the tag turns it.
    void orientation_data()
    {
        QTest::addColumn<quint16>("tag");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("yellow");
        // The stored picture is 200x100 with yellow at the top left. Tag 3 turns it by 180
        // degrees, so yellow ends at the bottom right, near (180, 80). Tags 6 and 8 are quarter
        // turns, clockwise and back, so width and height swap and yellow moves to the top right or
        // the bottom left.
        QTest::newRow("upright") << quint16(1) << QSize(200, 100) << QPoint(20, 20);
        QTest::newRow("upside down") << quint16(3) << QSize(200, 100) << QPoint(180, 80);
        QTest::newRow("turned right") << quint16(6) << QSize(100, 200) << QPoint(80, 20);
        QTest::newRow("turned left") << quint16(8) << QSize(100, 200) << QPoint(20, 180);
    }

    void orientation()
    {
        QFETCH(quint16, tag);
        QFETCH(QSize, size);
        QFETCH(QPoint, yellow);
        const QString p = path("turned.jpg");
        QVERIFY(testImage(200, 100).save(p, "JPG"));
        QExifMetadata meta;
        meta.setValue(QExifMetadata::Orientation, QExifValue(tag));
        QVERIFY(meta.saveToJpeg(p));
        FileReader reader(p);
        QVERIFY(reader.initialize(FileReader::PhotoOnly));
        // The size follows the file name in the list, hence last(). It is the size after turning,
        // so 100x200 for tags 6 and 8.
        QCOMPARE(describe(reader.documentAttributes()).last(),
                 QStringLiteral("ImageSize %1x%2").arg(size.width()).arg(size.height()));
        const QImage sent = QImage::fromData(reader.data(), "JPG");
        // Both the picture kept for display and the encoded bytes are checked, since either could
        // miss the rotation on its own.
        for (const QImage& picture : {reader.image().toImage(), sent}) {
            QCOMPARE(picture.size(), size);
            const QColor corner = picture.pixelColor(yellow);
            // Yellow is high red and green with low blue, while the blue background has red 30.
            // The margins allow for JPEG loss.
            QVERIFY2(corner.red() > 200 && corner.green() > 200 && corner.blue() < 80,
                     qPrintable(corner.name()));
        }
    }

    // A picture whose whole decoding would pass the image reader's
    // allocation limit (lowered here, so the file stays small) is decoded
    // reduced: still a photo, with its stored size announced.
    void reducedDecode_data()
    {
        QTest::addColumn<quint16>("tag");
        QTest::addColumn<QSize>("announced");
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QPoint>("yellow");
        // 6000x3000 fits into 1280 as 1280x640. With tag 6 the announced size and the sent size
        // are both swapped, so the turn has to be applied to each of them, and yellow is looked
        // for at the top right.
        QTest::newRow("upright") << quint16(1) << QSize(6000, 3000) << QSize(1280, 640)
                                 << QPoint(100, 100);
        QTest::newRow("turned right")
            << quint16(6) << QSize(3000, 6000) << QSize(640, 1280) << QPoint(540, 100);
    }

    void reducedDecode()
    {
        QFETCH(quint16, tag);
        QFETCH(QSize, announced);
        QFETCH(QSize, image);
        QFETCH(QPoint, yellow);
        const QString p = path("camera.jpg");
        QVERIFY(testImage(6000, 3000).save(p, "JPG"));
        QExifMetadata meta;
        meta.setValue(QExifMetadata::Orientation, QExifValue(tag));
        QVERIFY(meta.saveToJpeg(p));
        const int limit = QImageReader::allocationLimit();
        // The limit is in megabytes. At four bytes a pixel, 6000x3000 needs 72 million bytes, well
        // over 20 MB, so a full decode is refused.
        QImageReader::setAllocationLimit(20);
        FileReader reader(p);
        const bool prepared = reader.initialize(FileReader::PhotoOnly);
        // The limit is global to the process, so it is restored before the first check: a failing
        // QVERIFY returns at once and would leave the low limit to the slots that follow.
        QImageReader::setAllocationLimit(limit);
        QVERIFY(prepared);
        QCOMPARE(reader.type(), int(FileReader::Photo));
        QCOMPARE(describe(reader.documentAttributes()).last(),
                 QStringLiteral("ImageSize %1x%2").arg(announced.width()).arg(announced.height()));
        const QImage sent = QImage::fromData(reader.data(), "JPG");
        QCOMPARE(sent.size(), image);
        const QColor corner = sent.pixelColor(yellow);
        QVERIFY2(corner.red() > 200 && corner.green() > 200 && corner.blue() < 80,
                 qPrintable(corner.name()));
    }

    // A two-colour picture stored with a one-bit palette keeps its colours
    // when it is scaled down.
    void paletteKeepsColours()
    {
        const QString p = path("logo.png");
        // One bit per pixel, with index 0 set to blue, so fill(0) makes the whole picture blue. A
        // height of 3000 is over both limits, which forces scaling for the picture and the
        // thumbnail alike.
        QImage logo(30, 3000, QImage::Format_Mono);
        logo.setColorTable({qRgb(0, 0, 255), qRgb(255, 255, 255)});
        logo.fill(0);
        QVERIFY(logo.save(p, "PNG"));
        FileReader reader(p);
        QVERIFY(reader.initialize(FileReader::PhotoOnly));
        for (const QByteArray& jpeg : {reader.data(), reader.thumbData()}) {
            const QImage back = QImage::fromData(jpeg, "JPG");
            QVERIFY(!back.isNull());
            // The results are only a few pixels wide, so the point is worked out from the actual
            // size instead of being fixed.
            const QColor middle = back.pixelColor(back.width() / 2, back.height() / 2);
            QVERIFY2(middle.blue() > 200 && middle.red() < 60 && middle.green() < 60,
                     qPrintable(middle.name()));
        }
    }

    void unreadableImage()
    {
        const QString p = path("broken.jpg");
        writeFile(p, QByteArray("not really a picture"));
        // Has to exist before the reader runs in order to catch its message. The count is taken
        // before the second reader starts, so it covers the PhotoOnly attempt alone.
        testsupport::LogRecorder log;
        FileReader photoOnly(p);
        QVERIFY(!photoOnly.initialize(FileReader::PhotoOnly));
        QCOMPARE(log.count("FileReader::initialize() photo load error"), 1);
        // A failed initialize() leaves the reader as if untouched: type None, no MIME type, no
        // attributes and a null document. Callers can therefore test the document pointer.
        QCOMPARE(photoOnly.type(), int(FileReader::None));
        QVERIFY(photoOnly.mimeType().isEmpty());
        QVERIFY(photoOnly.documentAttributes().isEmpty());
        QVERIFY(!photoOnly.document());

        // The same bytes are accepted in Automatic mode, which falls back to a plain document
        // without a thumbnail. Only PhotoOnly treats an undecodable picture as a failure.
        FileReader automatic(p);
        QVERIFY(automatic.initialize(FileReader::Automatic));
        QCOMPARE(automatic.type(), int(FileReader::Document));
        QVERIFY(automatic.thumbnail().isNull());
    }

    void missingPath_data()
    {
        QTest::addColumn<QString>("p");
        QTest::newRow("missing") << "/nonexistent/file.jpg";
        QTest::newRow("directory") << QDir::tempPath();
        // The bare word is a marker; the test replaces it with a path in the temporary directory
        // and creates the pipe there.
        QTest::newRow("named pipe") << QStringLiteral("pipe");
    }

    void missingPath()
    {
        QFETCH(QString, p);
        if (p == QLatin1String("pipe")) {
            p = path(p);
            // Opening a pipe for reading normally blocks until someone opens it for writing, and
            // nobody does here. A reader that did not turn it away beforehand could hang the test.
            QCOMPARE(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
        }
        FileReader reader(p);
        QVERIFY(!reader.initialize(FileReader::Automatic));
        QCOMPARE(reader.type(), int(FileReader::None));
        QVERIFY(!reader.document());
    }

    void geotag_data()
    {
        QTest::addColumn<QString>("latRef");
        QTest::addColumn<QString>("lonRef");
        QTest::addColumn<QVector<QExifRational>>("latitude");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        // The seconds are written as 3600/100, that is 36, so a reader that ignored the
        // denominator would be far off. The latitude comes to 52 + 0.5 + 0.01 = 52.51.
        const QVector<QExifRational> dms{{52, 1}, {30, 1}, {3600, 100}};
        const double value = 52 + 30 / 60.0 + 36 / 3600.0;
        QTest::newRow("N E") << "N"
                             << "E" << dms << value << 13.4;
        QTest::newRow("S W") << "S"
                             << "W" << dms << -value << -13.4;
        // The sign is positive only for the exact references "N" and "E" in these rows: the
        // lower-case "n" and the empty string give negative values, just as "S" and "W" do.
        QTest::newRow("other reference") << "n"
                                         << "" << dms << -value << -13.4;
        // With two parts in place of three the latitude is expected to be 0, while the longitude
        // keeps its value and the point still exists.
        QTest::newRow("two rationals")
            << "N"
            << "E" << QVector<QExifRational>{{52, 1}, {30, 1}} << 0.0 << 13.4;
    }

    void geotag()
    {
        QFETCH(QString, latRef);
        QFETCH(QString, lonRef);
        QFETCH(QVector<QExifRational>, latitude);
        QFETCH(double, lat);
        QFETCH(double, lon);
        FileReader reader(geotagged("geo.jpg", latRef, lonRef, latitude));
        QVERIFY(reader.initialize(FileReader::Automatic));
        auto* point = reader.geoPoint()->asGeoPoint();
        QVERIFY(point);
        QVERIFY(qAbs(point->latitude.value - lat) < 1e-9);
        QVERIFY(qAbs(point->longitude.value - lon) < 1e-9);
        // The photo carries the point as well, so the location travels with it and not only
        // through the reader's getter.
        QVERIFY(reader.photo()->asPhoto()->geo->asGeoPoint());
    }

    void geotagBounds_data()
    {
        QTest::addColumn<QString>("latRef");
        QTest::addColumn<QString>("lonRef");
        QTest::addColumn<QVector<QExifRational>>("latitude");
        QTest::addColumn<QVector<QExifRational>>("longitude");
        QTest::addColumn<bool>("hasPoint");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        using R = QVector<QExifRational>;
        const R lat{{52, 1}, {30, 1}, {3600, 100}};
        const R lon{{13, 1}, {24, 1}, {0, 1}};
        const double latValue = 52 + 30 / 60.0 + 36 / 3600.0;
        const double lonValue = 13.4;
        // Spells out the column order once. For rows without a point the last two numbers are
        // fillers that the test never reads.
        auto row = [](const char* name, const char* latRef, const char* lonRef, const R& la,
                      const R& lo, bool hasPoint, double a, double o) {
            QTest::newRow(name) << QString::fromLatin1(latRef) << QString::fromLatin1(lonRef) << la
                                << lo << hasPoint << a << o;
        };
        row("valid point", "N", "E", lat, lon, true, latValue, lonValue);
        row("valid point S W", "S", "W", lat, lon, true, -latValue, -lonValue);
        // A zero denominator is tried in each of the six places. One bad part removes the whole
        // point, even when the other coordinate is good.
        row("latitude degrees over 0", "N", "E", {{52, 0}, {30, 1}, {36, 1}}, lon, false, 0, 0);
        row("latitude minutes over 0", "N", "E", {{52, 1}, {30, 0}, {36, 1}}, lon, false, 0, 0);
        row("latitude seconds over 0", "N", "E", {{52, 1}, {30, 1}, {36, 0}}, lon, false, 0, 0);
        row("longitude degrees over 0", "N", "E", lat, {{13, 0}, {24, 1}, {0, 1}}, false, 0, 0);
        row("longitude minutes over 0", "N", "E", lat, {{13, 1}, {24, 0}, {0, 1}}, false, 0, 0);
        row("longitude seconds over 0", "N", "E", lat, {{13, 1}, {24, 1}, {5, 0}}, false, 0, 0);
        // Zero over zero would be NaN in floating point, which compares false with everything, so
        // a test written as "greater than the limit" would let it through.
        row("zero over zero in latitude", "N", "E", {{52, 1}, {0, 0}, {0, 1}}, lon, false, 0, 0);
        row("zero over zero in longitude", "N", "E", lat, {{0, 0}, {0, 0}, {0, 0}}, false, 0, 0);
        row("latitude 90.0001", "N", "E", {{900001, 10000}, {0, 1}, {0, 1}}, lon, false, 0, 0);
        row("latitude -90.0001", "S", "E", {{900001, 10000}, {0, 1}, {0, 1}}, lon, false, 0, 0);
        // The limit applies to the sum and not to the degrees alone: 89 + 61/60 is about 90.017.
        // In the same way 180 degrees and 1 second is just over 180.
        row("latitude over 90 by minutes", "N", "E", {{89, 1}, {61, 1}, {0, 1}}, lon, false, 0, 0);
        row("longitude -180.5", "N", "W", lat, {{1805, 10}, {0, 1}, {0, 1}}, false, 0, 0);
        row("longitude 180.5", "N", "E", lat, {{1805, 10}, {0, 1}, {0, 1}}, false, 0, 0);
        row("longitude over 180 by seconds", "N", "E", lat, {{180, 1}, {0, 1}, {1, 1}}, false, 0,
            0);
        // The biggest value an unsigned 32-bit numerator can hold, in all three parts: the sum
        // must be rejected as out of range and not wrap round to a small number.
        row("largest numerators", "N", "E", {{0xFFFFFFFFu, 1}, {0xFFFFFFFFu, 1}, {0xFFFFFFFFu, 1}},
            lon, false, 0, 0);
        // The limits themselves are allowed. 89 degrees and 60 minutes also make exactly 90, so
        // the comparison has to let equality pass.
        row("latitude 90", "N", "E", {{90, 1}, {0, 1}, {0, 1}}, lon, true, 90.0, lonValue);
        row("latitude -90", "S", "E", {{90, 1}, {0, 1}, {0, 1}}, lon, true, -90.0, lonValue);
        row("latitude 90 by minutes", "N", "E", {{89, 1}, {60, 1}, {0, 1}}, lon, true, 90.0,
            lonValue);
        row("longitude 180", "N", "E", lat, {{180, 1}, {0, 1}, {0, 1}}, true, latValue, 180.0);
        row("longitude -180", "N", "W", lat, {{180, 1}, {0, 1}, {0, 1}}, true, latValue, -180.0);
        row("both at their limits", "S", "W", {{90, 1}, {0, 1}, {0, 1}}, {{180, 1}, {0, 1}, {0, 1}},
            true, -90.0, -180.0);
    }

    void geotagBounds()
    {
        QFETCH(QString, latRef);
        QFETCH(QString, lonRef);
        QFETCH(QVector<QExifRational>, latitude);
        QFETCH(QVector<QExifRational>, longitude);
        QFETCH(bool, hasPoint);
        QFETCH(double, lat);
        QFETCH(double, lon);
        const QString file = geotagged("bounds.jpg", latRef, lonRef, latitude, longitude);
        // The tags are in the file as written, zero denominators included.
        QExifMetadata written(file);
        QCOMPARE(written.value(QExifMetadata::GpsLatitude).toRationalVector(), latitude);
        QCOMPARE(written.value(QExifMetadata::GpsLongitude).toRationalVector(), longitude);

        FileReader reader(file);
        QVERIFY(reader.initialize(FileReader::Automatic));
        // With or without a point, the photo is sent as a photo.
        QCOMPARE(reader.type(), qint32(FileReader::Photo));
        auto* photo = reader.photo()->asPhoto();
        QVERIFY(photo);
        // Reader and photo must agree that there is no location. The object is present but of the
        // empty kind, so it can be read without a null check.
        if (!hasPoint) {
            QVERIFY(reader.geoPoint()->asGeoPointEmpty());
            QVERIFY(photo->geo->asGeoPointEmpty());
            return;
        }
        auto* point = reader.geoPoint()->asGeoPoint();
        QVERIFY(point);
        QVERIFY(std::isfinite(point->latitude.value));
        QVERIFY(std::isfinite(point->longitude.value));
        QVERIFY(qAbs(point->latitude.value - lat) < 1e-9);
        QVERIFY(qAbs(point->longitude.value - lon) < 1e-9);
        QVERIFY(photo->geo->asGeoPoint());
    }

    void geotaggingOff()
    {
        crv::config::appSettings().setGeotagging(false);
        FileReader reader(geotagged("off.jpg", "S", "W", {{1, 1}, {2, 1}, {3, 1}}));
        const bool ok = reader.initialize(FileReader::Automatic);
        // Put back before the result is checked, because a failing QVERIFY leaves the slot at once
        // and the later slots would run with geotagging off.
        crv::config::appSettings().setGeotagging(true);
        QVERIFY(ok);
        QVERIFY(reader.geoPoint()->asGeoPointEmpty());
    }

    void pdf()
    {
        const QString p = path("paper.pdf");
        {
            // The inner scope ends the painter and then the writer, in reverse order of
            // declaration, which completes the PDF before the reader opens it.
            QPdfWriter writer(p);
            writer.setPageSize(QPageSize(QSizeF(595, 842), QPageSize::Point));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter(&writer);
            painter.fillRect(QRect(0, 0, writer.width() / 2, writer.height() / 2), Qt::black);
        }
        FileReader reader(p);
        QVERIFY(reader.initialize(FileReader::Automatic));
        QCOMPARE(reader.type(), int(FileReader::Document));
        QCOMPARE(reader.mimeType(), QStringLiteral("application/pdf"));
        // The expected size comes from two steps: the page is 1280 wide and 1280 * 842 / 595 =
        // 1811 high, then that is fitted into a 1280 square, which gives 904x1280.
        const QSize fitted = QSize(1280, 1811).scaled(1280, 1280, Qt::KeepAspectRatio);
        QCOMPARE(reader.thumbnail().size(), fitted);
        QCOMPARE(sizeText(reader.document()->asDocument()->thumb),
                 QStringLiteral("m %1x%2").arg(fitted.width()).arg(fitted.height()));
        const QImage thumb = reader.thumbnail().toImage();
        // The top left quarter was painted black and the rest left blank, so a point near the
        // opposite corner must be light. This shows the page was drawn the right way up on a light
        // ground.
        QVERIFY(qGray(thumb.pixel(10, 10)) < 40);
        QVERIFY(qGray(thumb.pixel(fitted.width() - 10, fitted.height() - 10)) > 220);
    }

    void media_data()
    {
        using namespace testsupport;
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QStringList>("attributes");
        QTest::addColumn<QSize>("thumb");
        // With a sound track the attributes stop at Video; the silent clip in the next row is
        // marked Animated as well. The frame is already smaller than 320, so the thumbnail keeps
        // its size.
        QTest::newRow("mp4 with sound")
            << "sound.mp4"
            << testPicture("160x120", 2) + testTone(2) + h264() +
                   QStringList{"-c:a", "aac", "-shortest"}
            << "video/mp4" << QStringList{"Filename sound.mp4", "Video 2 160x120"}
            << QSize(160, 120);
        // The attribute reports the full 640x480, and only the thumbnail is halved to 320x240.
        QTest::newRow("silent h264")
            << "silent.mp4" << testPicture("640x480", 2) + h264() << "video/mp4"
            << QStringList{"Filename silent.mp4", "Video 2 640x480", "Animated"} << QSize(320, 240);
        QTest::newRow("gif") << "anim.gif" << testPicture("64x48", 1, 10) << "image/gif"
                             << QStringList{"Filename anim.gif", "Video 0 64x48", "Animated"}
                             << QSize(64, 48);
        // Sound has no picture. QSize(0, 0) is what a missing thumbnail reports, and the test also
        // takes it as the sign that no thumbnail bytes may exist.
        QTest::newRow("audio") << "tone.wav" << testTone(3) << "audio/x-wav"
                               << QStringList{"Filename tone.wav", "Audio 3"} << QSize(0, 0);
        // 6 s of silence, then 6 s of noise, at a variable bit rate and
        // without the header that gives the length: the first frames' bit
        // rate makes it look far longer.
        QTest::newRow("vbr mp3 without its length")
            << "vbr.mp3"
            << QStringList{"-f",
                           "lavfi",
                           "-i",
                           "anullsrc=r=44100:cl=stereo:d=6",
                           "-f",
                           "lavfi",
                           "-i",
                           "anoisesrc=d=6:a=0.5:r=44100",
                           "-filter_complex",
                           "[1]aformat=channel_layouts=stereo[n];[0][n]concat=n=2:v=0:a=1",
                           "-c:a",
                           "libmp3lame",
                           "-q:a",
                           "0",
                           "-write_xing",
                           "0"}
            << "audio/mpeg" << QStringList{"Filename vbr.mp3", "Audio 12"} << QSize(0, 0);
    }

    void media()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, args);
        QFETCH(QString, mime);
        QFETCH(QStringList, attributes);
        QFETCH(QSize, thumb);
        // A missing program is a failure and not a skip, so these rows cannot drop out of a run
        // unnoticed.
        if (testsupport::ffmpegProgram().isEmpty())
            QFAIL("the ffmpeg program is not installed (scripts/setup-debian.sh installs it)");
        QVERIFY(testsupport::makeMedia(args, path(name)));
        FileReader reader(path(name));
        QVERIFY(reader.initialize(FileReader::Automatic));
        QCOMPARE(reader.type(), int(FileReader::Document));
        QCOMPARE(reader.mimeType(), mime);
        QCOMPARE(describe(reader.documentAttributes()), attributes);
        QCOMPARE(reader.thumbnail().size(), thumb);
        // Picture and encoded bytes go together: either both are there or neither is.
        QCOMPARE(reader.thumbData().isEmpty(), thumb.isEmpty());
    }

    void unmeasurableMedia_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("video") << "zero.mp4";
        QTest::newRow("audio") << "zero.mp3";
    }

    void unmeasurableMedia()
    {
        QFETCH(QString, name);
        // The suffix promises media but the contents are just one repeated byte. The reader is
        // expected to fall back to a general type, in its own getter and in the document, and to
        // add no Video or Audio attribute with made-up numbers.
        writeFile(path(name), QByteArray(64, '\x01'));
        FileReader reader(path(name));
        QVERIFY(reader.initialize(FileReader::Automatic));
        QCOMPARE(reader.mimeType(), QStringLiteral("application/octet-stream"));
        QCOMPARE(describe(reader.documentAttributes()), QStringList{"Filename " + name});
        QCOMPARE(text(reader.document()->asDocument()->mimeType),
                 QStringLiteral("application/octet-stream"));
    }

    void longText_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("trimmed");
        const int limit = crv::config::runtimeConfig().maxTextFilePreviewLength;
        // Trimming starts at the limit itself: a text of exactly that length has its outer spaces
        // removed in the preview, while one character fewer leaves it as it is.
        QTest::newRow("at the limit") << limit << true;
        QTest::newRow("one shorter") << limit - 1 << false;
    }

    void longText()
    {
        QFETCH(int, length);
        QFETCH(bool, trimmed);
        // Two spaces on each side plus length - 4 letters add up to exactly length characters.
        const QString body =
            QStringLiteral("  ") + QString(length - 4, QLatin1Char('x')) + QStringLiteral("  ");
        FileReader reader;
        QVERIFY(reader.initLongText(body));
        QCOMPARE(reader.type(), int(FileReader::LongText));
        QCOMPARE(reader.mimeType(), QStringLiteral("text/plain"));
        // Only the preview is trimmed. The data, and with it both sizes, keeps the spaces and is
        // counted in UTF-8 bytes.
        QCOMPARE(reader.data(), body.toUtf8());
        QCOMPARE(describe(reader.documentAttributes()),
                 QStringList{"TextPreview " + (trimmed ? body.trimmed() : body)});
        auto* doc = reader.document()->asDocument();
        QCOMPARE(sizeText(doc->thumb), QStringLiteral("full empty"));
        QCOMPARE(doc->size.value, qint32(body.toUtf8().size()));
        QCOMPARE(reader.size(), qint64(body.toUtf8().size()));
        // Empty text is refused, as initVoice() refuses empty sound.
        QVERIFY(!FileReader().initLongText(QString()));
    }

    // The preview's cut never splits an emoji into halves.
    void longTextPreviewKeepsWholeCodePoints_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("previewLength");
        const int limit = crv::config::runtimeConfig().maxTextFilePreviewLength;
        // The emoji takes two UTF-16 units. After limit - 1 letters it would straddle the cut, so
        // the preview drops it whole and is one unit short. After limit - 2 letters it just fits,
        // and after limit letters it lies wholly beyond the cut.
        QTest::newRow("emoji across the cut") << limit - 1 << limit - 1;
        QTest::newRow("emoji ending at the cut") << limit - 2 << limit;
        QTest::newRow("emoji after the cut") << limit << limit;
    }

    void longTextPreviewKeepsWholeCodePoints()
    {
        QFETCH(int, before);
        QFETCH(int, previewLength);
        const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80");
        const QString body =
            QString(before, QLatin1Char('a')) + grin + QString(500, QLatin1Char('b'));
        FileReader reader;
        QVERIFY(reader.initLongText(body));
        // left() counts UTF-16 units too, so previewLength can be compared directly with the
        // limit.
        QCOMPARE(describe(reader.documentAttributes()),
                 QStringList{"TextPreview " + body.left(previewLength)});
    }

    void voice()
    {
        FileReader empty;
        // Without sound there is nothing to send: the call fails and the type stays None, whatever
        // the duration says.
        QVERIFY(!empty.initVoice(QByteArray(), 1000));
        QCOMPARE(empty.type(), int(FileReader::None));

        const QByteArray bytes(5000, 'v');
        FileReader reader;
        // The duration goes in as milliseconds and comes out as whole seconds, rounded down: 4999
        // gives 4.
        QVERIFY(reader.initVoice(bytes, 4999));
        QCOMPARE(reader.type(), int(FileReader::Voice));
        QCOMPARE(reader.mimeType(), QStringLiteral("audio/ogg; codecs=opus"));
        QCOMPARE(reader.fileName(), QStringLiteral("Voice message"));
        auto* audio = reader.audio()->asAudio();
        QVERIFY(audio);
        QCOMPARE(audio->duration.value, 4);
        QCOMPARE(audio->size.value, 5000);
        QCOMPARE(audio->dcId.value, 2);
        QCOMPARE(audio->id.value, reader.fileId().value);
        // A voice message is described by audio() alone, so code that handles any reader has to
        // look at the type before it uses document().
        QVERIFY(!reader.document());
        QCOMPARE(reader.size(), 5000);
        auto media = reader.messageMedia();
        QVERIFY(media->asMessageMediaAudio());
    }

    void captions()
    {
        const QString p = path("cap.png");
        QVERIFY(testImage(50, 50).save(p, "PNG"));
        FileReader reader(p);
        QVERIFY(reader.initialize(FileReader::Automatic));
        // Holds on to the photo made before the caption, to show that a new caption changes the
        // text but not the id or the sizes.
        const auto before = reader.photo();
        reader.setCaption(QStringLiteral("hello"), false);
        QCOMPARE(reader.type(), int(FileReader::Photo));
        auto* photo = reader.photo()->asPhoto();
        QCOMPARE(text(photo->caption), QStringLiteral("hello"));
        QCOMPARE(photo->id.value, before->asPhoto()->id.value);
        QCOMPARE(photo->sizes.size(), 2);
        // An empty caption keeps the photo when the flag is true and turns it into a document when
        // it is false. With a text, as above, the photo stays a photo even though the flag is
        // false.
        reader.setCaption(QString(), true);
        QCOMPARE(reader.type(), int(FileReader::Photo));
        reader.setCaption(QString(), false);
        QCOMPARE(reader.type(), int(FileReader::Document));
        QVERIFY(reader.messageMedia()->asMessageMediaDocument());
        // As a document the reader reports the size of the original file, no longer that of the
        // encoded photo.
        QCOMPARE(reader.size(), QFileInfo(p).size());

        // From here on this variable hides the helper function text() in the slot.
        FileReader text;
        QVERIFY(text.initLongText(QStringLiteral("words")));
        // Long text takes no caption: the call leaves both the caption and the type alone.
        text.setCaption(QStringLiteral("ignored"), true);
        QVERIFY(text.caption().isEmpty());
        QCOMPARE(text.type(), int(FileReader::LongText));
    }

    void documentModes()
    {
        const QString p = path("doc.png");
        QVERIFY(testImage(50, 40).save(p, "PNG"));
        FileReader reader(p);
        // A picture opened as a document still gets its photo and thumbnail, so both forms are at
        // hand. The number selects the document type.
        QVERIFY(reader.initDocument(1));
        QCOMPARE(reader.type(), int(FileReader::Document));
        QVERIFY(reader.photo()->asPhoto());
        QCOMPARE(reader.thumbnail().size(), QSize(50, 40));
        QVERIFY(reader.document()->asDocument()->doctype->asDocumentTypeMeetingPresentation());
        QVERIFY(reader.documentType()->asDocumentTypeMeetingPresentation());
        reader.setAsDocument(3);
        QVERIFY(reader.documentType()->asDocumentTypeMeetingKPI());
        // A number without a type of its own falls back to the plain file type. The type can be
        // changed after preparation, with no second init call.
        reader.setAsDocument(9);
        QVERIFY(reader.documentType()->asDocumentTypeFile());
    }

    void sizeFollowsDisk()
    {
        const QString p = path("grow.bin");
        writeFile(p, QByteArray(10, 'a'));
        FileReader reader(p);
        QVERIFY(reader.initialize(FileReader::Automatic));
        QCOMPARE(reader.size(), 10);
        // The reader was prepared when the file had 10 bytes. For a document size() must look at
        // the disk again and not return a remembered number.
        writeFile(p, QByteArray(25, 'a'));
        QCOMPARE(reader.size(), 25);
    }

    void fileIds()
    {
        // Ids exist without a path or an init call.
        FileReader a;
        FileReader b;
        const quint64 first = a.fileId().value;
        QVERIFY(first != 0);
        // Asking again gives the same id, which matters because photo, document and audio all
        // refer to it. The thumbnail and other readers have ids of their own.
        QCOMPARE(a.fileId().value, first);
        QVERIFY(a.thumbFileId().value != first);
        QVERIFY(b.fileId().value != first);
        // Read as a signed number the id is negative, which means its top bit is set.
        QVERIFY(qint64(first) < 0);
    }

    void sizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        // The document holds its size in a signed 32-bit field, whose largest value is 2147483647.
        // One byte more would not fit, so such a file has to be refused.
        QTest::newRow("2^31 - 1") << Q_INT64_C(2147483647) << true;
        QTest::newRow("2^31") << Q_INT64_C(2147483648) << false;
    }

    void sizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        const QString p = path("sparse.bin");
        {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Sets the length without writing any data, so where the file system supports sparse
            // files the 2 GB take up hardly any space. The scope closes the file before it is
            // read.
            QVERIFY(f.resize(size));
        }
        testsupport::LogRecorder log;
        FileReader reader(p);
        QCOMPARE(reader.initialize(FileReader::Automatic), accepted);
        if (accepted) {
            QCOMPARE(reader.document()->asDocument()->size.value, 2147483647);
        } else {
            // The refusal is logged once with the size, and the reader stays in the same
            // unprepared state as after any other failure.
            QCOMPARE(
                log.count(QStringLiteral("FileReader::initialize() file too large %1").arg(size)),
                1);
            QCOMPARE(reader.type(), int(FileReader::None));
            QVERIFY(!reader.document());
        }
        // Removed straight away, so the huge file does not stay around until the directory goes.
        QFile::remove(p);
    }
};

// Runs the slots under a GUI application object, which Qt's pixmap classes require. The include
// below brings in the moc code that a Q_OBJECT class declared in a .cpp file needs.
QTEST_MAIN(TestFileReader)
#include "tst_filereader.moc"
