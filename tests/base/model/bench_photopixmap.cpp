// A cached scaled pixmap against the plain cost of a map lookup and a
// pixmap copy: the cached path should stay within twice that.

#include "base/model/photo.h"
#include "tests/tl/core/benchutil.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QMap>
#include <QTest>

#include <vector>

namespace {

// Encoded bytes, since PhotoLocal is given file data and not an image. The size matches the 400 by
// 300 passed along with it.
QByteArray picture()
{
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A map of the cache's size with the same kind of keys.
QMap<quint64, QPixmap> plainMap(const QPixmap& pixmap)
{
    QMap<quint64, QPixmap> map;
    // The option goes to bit 48 and up, the width to bit 24 and up, the height below. For i = 3
    // that is option 3, width 200, height 103.
    for (quint64 i = 0; i < 8; ++i)
        map.insert(i << 48 | 200ull << 24 | (100ull + i), pixmap);
    return map;
}

constexpr int kRounds = 200000;

}  // namespace

class BenchPhotoPixmap : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cachedPixmap();
    void mapFindAndCopy();
    void ratio();

private:
    std::unique_ptr<crv::PhotoLocal> photo_;
    QMap<quint64, QPixmap> map_;
    quint64 key_ = 0;
};

void BenchPhotoPixmap::initTestCase()
{
    photo_ = std::make_unique<crv::PhotoLocal>(1, picture(), 400, 300);
    // Requests eight different pixmaps before any timing, among them 200 by 103 with option 3, the
    // one the benchmarks ask for.
    for (quint16 options = 0; options < 8; ++options)
        photo_->pixmap(200, 100 + options, options);
    map_ = plainMap(photo_->pixmap(200, 100, 0));
    // Must equal the key plainMap() builds for i = 3, or the reference lookup would miss.
    key_ = 3ull << 48 | 200ull << 24 | 103ull;
}

void BenchPhotoPixmap::cachedPixmap()
{
    QPixmap out;
    QBENCHMARK
    {
        out = photo_->pixmap(200, 103, 3);
    }
    QVERIFY(!out.isNull());
}

void BenchPhotoPixmap::mapFindAndCopy()
{
    QPixmap out;
    QBENCHMARK
    {
        const auto found = map_.constFind(key_);
        if (found != map_.constEnd())
            out = *found;
    }
    // The pixmap starts null and is assigned only on a hit, so this also proves that the key was
    // found.
    QVERIFY(!out.isNull());
}

// Both in one run, alternated, the best of five.
void BenchPhotoPixmap::ratio()
{
    std::vector<qint64> passes[2];
    QPixmap out;
    for (int pass = 0; pass < 5; ++pass) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kRounds; ++i)
            out = photo_->pixmap(200, 103, 3);
        passes[0].push_back(timer.nsecsElapsed());
        timer.restart();
        for (int i = 0; i < kRounds; ++i) {
            // The lookup is repeated in each round, as the cached path has to do its own each
            // time.
            const auto found = map_.constFind(key_);
            if (found != map_.constEnd())
                out = *found;
        }
        passes[1].push_back(timer.nsecsElapsed());
    }
    const qint64 best[2] = {bench::minimum(passes[0]), bench::minimum(passes[1])};
    // The divisor is kept at 1 ns or more, so a zero reading cannot divide by zero.
    const double ratio = double(best[0]) / double(qMax<qint64>(best[1], 1));
    // Per call: a best pass of 10,000,000 ns over 200,000 rounds prints as 50 ns.
    qInfo("cached pixmap %.1f ns, map find and copy %.1f ns, ratio %.2f (limit 2)",
          double(best[0]) / kRounds, double(best[1]) / kRounds, ratio);
    QVERIFY2(ratio <= 2.0, qPrintable(QString::number(ratio)));
}

QTEST_MAIN(BenchPhotoPixmap)
#include "bench_photopixmap.moc"
