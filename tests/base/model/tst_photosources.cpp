// Photo sources on this machine: decoding, scaling, cropping, decoration,
// the cache and the process-wide count of decoded bytes.

#include "base/model/photo.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/root/photos.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using crv::AbstractPhoto;
using crv::PhotoLocal;
using crv::PhotoLocation;

namespace {

// Photos are built from pictures drawn in memory or written to a temporary file, asked for
// pixmaps, and checked by size, pixel, cache key or byte count. The counter behind
// AbstractPhoto::decodedBytes() is shared by the process, so init() records it in start_, the
// tests look at the difference, and cleanup() expects the old value back. This holds only if a
// test's photos are destroyed before cleanup() runs, which is why they are locals or unique_ptrs.
// Encoding defaults to PNG, which is lossless, so single pixels can be compared exactly.
QByteArray encode(const QImage& image, const char* format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// 400 × 300: red up to x 50, green from x 350, blue between.
QByteArray bandedPicture()
{
    // A centred 300 square leaves out (400 - 300) / 2 = 50 columns on each side, exactly the two
    // bands, so a correct crop holds blue only.
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter painter(&image);
    painter.fillRect(0, 0, 50, 300, Qt::red);
    painter.fillRect(350, 0, 50, 300, Qt::green);
    // The painter is still in scope at the return, so painting is ended by hand before encode()
    // reads the image.
    painter.end();
    return encode(image);
}

// RGB32 carries no alpha, so a transparent pixel found in a test comes from the photo's decoration
// and not from its source.
QImage solid(int width, int height, Qt::GlobalColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Four bytes per pixel, as the tests expect decodedBytes() to count: 400 × 300 gives 480000.
// Widening comes before the first multiplication, so the product is not formed in int.
quint64 pixels(int width, int height)
{
    return quint64(width) * quint64(height) * 4;
}

}  // namespace

// Qt Test finds the private slots through the meta-object and runs them in order of declaration.
// init() and cleanup() surround each test function, and each row of a data-driven one.
class TestPhotoSources : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void locationText();
    void squareCropsTheCentre();
    void fitOrExact_data();
    void fitOrExact();
    void unknownSizeGivesNull();
    void repeatDecodesOnce();
    void optionsMakeTheirOwnEntries();
    void circleWinsOverCorners();
    void blurThenCircle();
    void circleOfSizeZero();
    void countFollowsDecodeScaleRelease();
    void destroyingGivesBackTheCount();
    void memoryLimitIsStrict();
    void releasedPixmapPhotoBecomesJpg();
    void undecodablePaintsWhite();
    void undecodableOfHugeDeclaredSize_data();
    void undecodableOfHugeDeclaredSize();
    void localFile();

private:
    quint64 start_ = 0;
};

void TestPhotoSources::init()
{
    start_ = AbstractPhoto::decodedBytes();
}

// Runs after the test function has returned, also when a failed check made it return early, so its
// local photos have already been destroyed.
void TestPhotoSources::cleanup()
{
    // Every photo of a test is gone by now, and with it its count.
    QCOMPARE(AbstractPhoto::decodedBytes(), start_);
}

void TestPhotoSources::locationText()
{
    // The first number is decimal, the other two are unsigned 64-bit hex without padding: -2
    // prints as 0xfffffffffffffffe and 0 as plain 0x0.
    QCOMPARE((PhotoLocation{12, 255, -2}.toString()), QStringLiteral("12:0xff:0xfffffffffffffffe"));
    QCOMPARE((PhotoLocation{7, -1, 0}.toString()), QStringLiteral("7:0xffffffffffffffff:0x0"));
    const PhotoLocation fromTL =
        PhotoLocation::fromTL(tl::TL_fileLocation(0x1122334455667788ull, 9, 0x8000000000000001ull));
    QCOMPARE(fromTL.organizationId, 9);
    QCOMPARE(fromTL.fileId, qint64(0x1122334455667788ll));
    // With its top bit set the unsigned hash does not fit a qint64. The bits have to carry over
    // unchanged, which makes the value negative.
    QCOMPARE(fromTL.accessHash, qint64(0x8000000000000001ull));
}

void TestPhotoSources::squareCropsTheCentre()
{
    PhotoLocal photo(1, bandedPicture(), 400, 300);
    const QImage square = photo.pixmap(300, 300, 0).toImage();
    QCOMPARE(square.size(), QSize(300, 300));
    // The red and green bands are outside the square from x 50 to 350.
    QCOMPARE(QColor(square.pixel(1, 150)), QColor(Qt::blue));
    // Column 298 of the square is column 50 + 298 = 348 of the picture, just short of the green at
    // 350; column 1 is 51, just past the red.
    QCOMPARE(QColor(square.pixel(298, 150)), QColor(Qt::blue));

    const QImage small = photo.pixmap(100, 100, 0).toImage();
    QCOMPARE(small.size(), QSize(100, 100));
    QCOMPARE(QColor(small.pixel(0, 50)), QColor(Qt::blue));
}

void TestPhotoSources::fitOrExact_data()
{
    QTest::addColumn<int>("options");
    QTest::addColumn<QSize>("size");
    // Fitting keeps the ratio: a height of 100 is a third of 300, and 400 / 3 gives a width of
    // 133, within the 200 asked for.
    QTest::newRow("fit") << 0 << QSize(133, 100);
    QTest::newRow("exact") << 0x10 << QSize(200, 100);
}

void TestPhotoSources::fitOrExact()
{
    QFETCH(int, options);
    QFETCH(QSize, size);
    PhotoLocal photo(1, bandedPicture(), 400, 300);
    QCOMPARE(photo.pixmap(200, 100, quint16(options)).size(), size);
    QCOMPARE(photo.pixmap(0, 0, 0).size(), QSize(400, 300));
}

void TestPhotoSources::unknownSizeGivesNull()
{
    // The bytes are a good picture, but with a declared size of 0 × 0 a request for 0 × 0 has no
    // size to fall back on.
    PhotoLocal photo(1, bandedPicture(), 0, 0);
    QVERIFY(photo.pixmap(0, 0, 0).isNull());
    QCOMPARE(AbstractPhoto::decodedBytes(), start_);
}

void TestPhotoSources::repeatDecodesOnce()
{
    PhotoLocal photo(1, bandedPicture(), 400, 300);
    const QPixmap first = photo.pixmap(200, 100, 0);
    const quint64 afterFirst = AbstractPhoto::decodedBytes();
    // The full picture stays beside the scaled one: 480000 + 80000 bytes. The scaled entry counts
    // by the size asked for, 200 × 100, although the fitted pixmap is only 133 × 100.
    QCOMPARE(afterFirst - start_, pixels(400, 300) + pixels(200, 100));
    const QPixmap second = photo.pixmap(200, 100, 0);
    // Copies of a QPixmap share their cache key, so equal keys prove that the stored pixmap came
    // back and not an identical one drawn again.
    QCOMPARE(second.cacheKey(), first.cacheKey());
    QCOMPARE(AbstractPhoto::decodedBytes(), afterFirst);
    // The same size for another ratio is made anew, in place of the first;
    // after a release it is made again.
    const QPixmap doubled = photo.pixmap(200, 100, 0, 2.0);
    QVERIFY(doubled.cacheKey() != first.cacheKey());
    QCOMPARE(doubled.devicePixelRatio(), 2.0);
    QCOMPARE(photo.pixmap(200, 100, 0, 2.0).cacheKey(), doubled.cacheKey());
    // Replacing an entry must take the old one's 80000 bytes off as it adds the new ones, or the
    // count would grow with each change of ratio.
    QCOMPARE(AbstractPhoto::decodedBytes(), afterFirst);
    QVERIFY(photo.pixmap(200, 100, 0).cacheKey() != first.cacheKey());
    photo.releasePixmap();
    const QPixmap again = photo.pixmap(200, 100, 0);
    QVERIFY(again.cacheKey() != first.cacheKey());
    QCOMPARE(again.devicePixelRatio(), 1.0);
    QCOMPARE(AbstractPhoto::decodedBytes(), afterFirst);
}

void TestPhotoSources::optionsMakeTheirOwnEntries()
{
    PhotoLocal photo(1, bandedPicture(), 400, 300);
    const QPixmap rounded = photo.pixmap(200, 100, 0x1);
    const QPixmap small = photo.pixmap(200, 100, 0x2);
    QVERIFY(rounded.cacheKey() != small.cacheKey());
    // Both entries come from one decoded picture: 480000 + 2 × 80000 = 640000.
    QCOMPARE(AbstractPhoto::decodedBytes() - start_, pixels(400, 300) + 2 * pixels(200, 100));
    // The third argument picks the corner option, 0 for bit 0x1 and 1 for 0x2. Equal keys show
    // that both ways in share one cache entry.
    QCOMPARE(photo.roundedPixmap(200, 100, 0, 0).cacheKey(), rounded.cacheKey());
    QCOMPARE(photo.roundedPixmap(200, 100, 1, 0).cacheKey(), small.cacheKey());
}

void TestPhotoSources::circleWinsOverCorners()
{
    PhotoLocal photo(1, encode(solid(200, 200, Qt::blue)), 200, 200);
    // Both decorations are asked for at once. The pixel at (20, 20) is about 113 from the centre,
    // beyond the radius of 100, so it is clear only if the circle is cut.
    const QImage circle = photo.pixmap(200, 200, 0x4 | 0x1).toImage();
    QCOMPARE(circle.size(), QSize(200, 200));
    QCOMPARE(qAlpha(circle.pixel(0, 0)), 0);
    // Outside the circle but well inside any rounded corner's reach.
    QCOMPARE(qAlpha(circle.pixel(20, 20)), 0);
    QCOMPARE(qAlpha(circle.pixel(100, 100)), 255);
    QCOMPARE(qAlpha(circle.pixel(100, 3)), 255);
    QCOMPARE(qAlpha(circle.pixel(3, 100)), 255);
}

void TestPhotoSources::blurThenCircle()
{
    // Black left half, white right half: the blur greys the edge.
    QImage image = solid(200, 200, Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, 100, 200, Qt::black);
    painter.end();
    PhotoLocal photo(1, encode(image), 200, 200);

    const QImage sharp = photo.pixmap(200, 200, 0x4).toImage();
    const QImage blurred = photo.pixmap(200, 200, 0x8 | 0x4).toImage();
    QCOMPARE(qRed(sharp.pixel(99, 100)), 0);
    const int edge = qRed(blurred.pixel(99, 100));
    // The exact grey depends on the blur, so anything strictly between black and white passes, and
    // a failure prints the value found.
    QVERIFY2(edge > 0 && edge < 255, qPrintable(QString::number(edge)));
    // Cut after the blur: the blur makes every pixel opaque, the cut clears
    // the corners again.
    QCOMPARE(qAlpha(blurred.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(blurred.pixel(100, 100)), 255);
}

void TestPhotoSources::circleOfSizeZero()
{
    PhotoLocal photo(1, encode(solid(640, 480, Qt::red)), 640, 480);
    const QImage circle = photo.circlePixmap(0).toImage();
    QCOMPARE(circle.size(), QSize(480, 480));
    QCOMPARE(qAlpha(circle.pixel(0, 0)), 0);
    QCOMPARE(QColor(circle.pixel(240, 240)).rgb(), QColor(Qt::red).rgb());
    // Size 0 means the shorter side, here 480. Equal keys show that it is resolved before the
    // cache is searched, so both calls meet in one entry.
    QCOMPARE(photo.circlePixmap(0).cacheKey(), photo.pixmap(480, 480, 0x4).cacheKey());
}

void TestPhotoSources::countFollowsDecodeScaleRelease()
{
    PhotoLocal photo(1, bandedPicture(), 400, 300);
    // Building a photo from bytes decodes nothing; the count rises with the first pixmap asked
    // for.
    QCOMPARE(AbstractPhoto::decodedBytes(), start_);
    QVERIFY(!photo.decodedPixmap().isNull());
    QCOMPARE(AbstractPhoto::decodedBytes() - start_, pixels(400, 300));
    photo.pixmap(100, 50, 0);
    photo.pixmap(64, 64, 0x4);
    QCOMPARE(AbstractPhoto::decodedBytes() - start_,
             pixels(400, 300) + pixels(100, 50) + pixels(64, 64));
    photo.releasePixmap();
    QCOMPARE(AbstractPhoto::decodedBytes(), start_);
    // The bytes stay and decode again.
    QVERIFY(photo.isLoaded());
    photo.pixmap(100, 50, 0);
    QCOMPARE(AbstractPhoto::decodedBytes() - start_, pixels(400, 300) + pixels(100, 50));
    photo.releasePixmap();
}

void TestPhotoSources::destroyingGivesBackTheCount()
{
    auto photo = std::make_unique<PhotoLocal>(1, bandedPicture(), 400, 300);
    photo->pixmap(100, 50, 0x8);
    QVERIFY(AbstractPhoto::decodedBytes() > start_);
    photo.reset();
    QCOMPARE(AbstractPhoto::decodedBytes(), start_);

    // A photo made from a pixmap is counted at once, 30 × 20 × 4 = 2400 bytes, without any
    // request.
    auto fromPixmap = std::make_unique<PhotoLocal>(1, QPixmap::fromImage(solid(30, 20, Qt::red)));
    QCOMPARE(AbstractPhoto::decodedBytes() - start_, pixels(30, 20));
    fromPixmap.reset();
}

void TestPhotoSources::memoryLimitIsStrict()
{
    // The limit applies to the absolute count, so the sums below hold only when no other photo is
    // alive.
    QCOMPARE(start_, quint64(0));
    QVERIFY(!AbstractPhoto::checkMemoryLimit());
    // 4096 × 4608 × 4 is the limit itself.
    {
        QImage big(4096, 4608, QImage::Format_RGB32);
        big.fill(Qt::black);
        PhotoLocal atLimit(1, QPixmap::fromImage(big));
        QCOMPARE(AbstractPhoto::decodedBytes(), AbstractPhoto::kMemoryLimit);
        QCOMPARE(AbstractPhoto::kMemoryLimit, quint64(0x4800000));
        QVERIFY(!AbstractPhoto::checkMemoryLimit());
        // Four bytes more tip the check: 75497472 is still within the limit, 75497476 is not.
        PhotoLocal onePixel(1, QPixmap::fromImage(solid(1, 1, Qt::black)));
        QVERIFY(AbstractPhoto::checkMemoryLimit());
    }
    QVERIFY(!AbstractPhoto::checkMemoryLimit());
}

void TestPhotoSources::releasedPixmapPhotoBecomesJpg()
{
    const QPixmap source = QPixmap::fromImage(solid(64, 48, Qt::darkCyan));
    PhotoLocal photo(3, source);
    QCOMPARE(photo.location().fileId, qint64(-1));
    QCOMPARE(photo.location().accessHash, qint64(0));
    QCOMPARE(photo.location().organizationId, 3);
    QCOMPARE(photo.width(), 64);
    QVERIFY(photo.data().isEmpty());
    QVERIFY(photo.isLoaded());

    // There are no encoded bytes to decode from later, so the release has to encode the pixmap
    // before dropping it.
    photo.releasePixmap();
    QByteArray expected;
    QBuffer buffer(&expected);
    buffer.open(QIODevice::WriteOnly);
    // Format and quality must match what the photo uses for its own encoding, because the results
    // are compared byte for byte.
    source.save(&buffer, "JPG", 84);
    QCOMPARE(photo.data(), expected);
    QCOMPARE(AbstractPhoto::decodedBytes(), start_);

    const QPixmap again = photo.decodedPixmap();
    QCOMPARE(again.size(), QSize(64, 48));
    QCOMPARE(AbstractPhoto::decodedBytes() - start_, pixels(64, 48));
    // Releasing again keeps the bytes it has.
    photo.releasePixmap();
    QCOMPARE(photo.data(), expected);
}

void TestPhotoSources::undecodablePaintsWhite()
{
    const QByteArray garbage("not a picture at all");
    PhotoLocal photo(1, garbage, 10, 8);
    const QImage white = photo.decodedPixmap().toImage();
    QCOMPARE(white.size(), QSize(10, 8));
    QCOMPARE(QColor(white.pixel(5, 4)), QColor(Qt::white));
    QCOMPARE(photo.data(), garbage);
    // The white picture is handed out without being counted, and the bytes that failed to decode
    // are kept.
    QCOMPARE(AbstractPhoto::decodedBytes(), start_);
    QVERIFY(!photo.hasError());
}

void TestPhotoSources::undecodableOfHugeDeclaredSize_data()
{
    QTest::addColumn<QSize>("declared");
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<quint16>("options");
    QTest::addColumn<QSize>("expected");
    // Far past what one pixmap holds, or what memory holds.
    QTest::newRow("wide, square asked")
        << QSize(2147483647, 2) << QSize(120, 120) << quint16(0) << QSize(120, 120);
    QTest::newRow("wide, exact") << QSize(2147483647, 2) << QSize(120, 90) << quint16(16)
                                 << QSize(120, 90);
    QTest::newRow("tall, square asked")
        << QSize(2, 2147483647) << QSize(120, 120) << quint16(1) << QSize(120, 120);
    // Halving the ratio gives 120 × 60, inside 120 × 90. Products such as 120 × 2000000000 do not
    // fit 32 bits, so the fitting needs wider arithmetic.
    QTest::newRow("landscape, fitted")
        << QSize(2000000000, 1000000000) << QSize(120, 90) << quint16(0) << QSize(120, 60);
    QTest::newRow("portrait, fitted")
        << QSize(1000000000, 2000000000) << QSize(90, 120) << quint16(0) << QSize(60, 120);
    // The fitted height, 120 × 2 / 2147483647, rounds to 0; it is raised to 1 so that the pixmap
    // is not empty.
    QTest::newRow("wide, fitted") << QSize(2147483647, 2) << QSize(120, 90) << quint16(0)
                                  << QSize(120, 1);
    // As before for sizes that fit.
    QTest::newRow("small, fitted")
        << QSize(400000, 2) << QSize(120, 90) << quint16(0) << QSize(120, 1);
    // A square request is filled and not fitted, so the result is 120 × 120 and not 120 × 40.
    QTest::newRow("small, square asked")
        << QSize(3000, 1000) << QSize(120, 120) << quint16(0) << QSize(120, 120);
    QTest::newRow("small, exact") << QSize(3000, 1000) << QSize(120, 90) << quint16(16)
                                  << QSize(120, 90);
}

// The declared size comes from the server: bytes that do not decode give a
// white picture of the size asked for (fitted as ever), without one of the
// declared size.
void TestPhotoSources::undecodableOfHugeDeclaredSize()
{
    QFETCH(QSize, declared);
    QFETCH(QSize, asked);
    QFETCH(quint16, options);
    QFETCH(QSize, expected);
    const QByteArray garbage("not a picture at all");
    // At four bytes per pixel, 2147483647 × 2 would take about 16 GiB, so the declared size may
    // serve for the ratio but not for an allocation.
    PhotoLocal photo(1, garbage, declared.width(), declared.height());
    const QImage white = photo.pixmap(asked.width(), asked.height(), options).toImage();
    QCOMPARE(white.size(), expected);
    QCOMPARE(QColor(white.pixel(expected.width() / 2, expected.height() / 2)), QColor(Qt::white));
    QCOMPARE(photo.data(), garbage);
}

void TestPhotoSources::localFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    PhotoLocal missing(1, path, 400, 300);
    QVERIFY(!missing.isLoaded());
    QVERIFY(!missing.ensureLoaded());
    QVERIFY(missing.hasError());
    QVERIFY(!missing.ensureLoaded());

    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bandedPicture());
    file.close();
    // A second photo on the same path, made once the file is written and closed; the first one has
    // already recorded its error.
    PhotoLocal present(1, path, 400, 300);
    QVERIFY(!present.isLoading());
    QVERIFY(present.ensureLoaded());
    QCOMPARE(present.data(), bandedPicture());
    QCOMPARE(present.loadedBytes(), quint32(bandedPicture().size()));
    QCOMPARE(present.totalBytes(), quint32(bandedPicture().size()));
    QCOMPARE(present.pixmap(200, 100, 0x10).size(), QSize(200, 100));
}

QTEST_MAIN(TestPhotoSources)
#include "tst_photosources.moc"
