// The emoji sprite sheets at the four sizes, drawing and cutting cells, and
// the recently used list, with the sheets drawn at build time.
#include <QtTest>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <limits>

#include "app/core/guiscale.h"
#include "config/appsettings.h"
#include "config/globalconfig.h"
#include "config/settingsfiles.h"
#include "gui/text/emoji/emoji.h"
#include "gui/text/emoji/sprites.h"
#include "gui/theme/style.h"
#include "recentdata.h"
#include "tests/gui/support/guitest.h"

namespace em = crv::emoji;
namespace cfg = crv::config;

namespace {

QList<int> loadedSizes;

void recordingLoader(int size0, int size1, int size2, int size3)
{
    loadedSizes = {size0, size1, size2, size3};
    em::loadSprites(size0, size1, size2, size3);
}

// Loads the sheets through the style of a GUI scale, as at start-up.
void loadAtScale(int scaleIndex, bool hiDpi, float ratio)
{
    cfg::setHiDpi(hiDpi);
    cfg::setDevicePixelRatio(hiDpi ? ratio : 1.0f);
    cfg::setIntegerDevicePixelRatio(hiDpi ? int(ratio) : 1);
    cfg::setGuiScaleIndex(quint8(scaleIndex));
    crv::gui::Style style(float(crv::guiScaleFactor(quint8(scaleIndex))));
    crv::gui::Style::setEmojiLoader(&recordingLoader);
    loadedSizes.clear();
    style.loadEmoji();
}

QImage sheetImage(int n)
{
    QImage image(QStringLiteral(":/images/emoji_%1.webp").arg(n), "WEBP");
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage premultiplied(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool hasInk(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
        }
    }
    return false;
}

QList<qint32> recentIndexes()
{
    QList<qint32> out;
    for (const em::One* one : *em::recentOrCategory(-1))
        out.append(one->index);
    return out;
}

QList<qint32> firstOfCategory0()
{
    QList<qint32> out;
    const QList<const em::One*>& list = em::categoryList(0);
    for (int i = 0; i < em::kRecentCount; ++i)
        out.append(list.at(i)->index);
    return out;
}

}  // namespace

class TestEmojiSprites : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        crv::gui::Style::setEmojiLoader(nullptr);
        cfg::setHiDpi(false);
        cfg::setDevicePixelRatio(1.0f);
        cfg::setIntegerDevicePixelRatio(1);
        cfg::setGuiScaleIndex(quint8(crv::GuiScale100));
    }

    void sheetsAsBuilt_data()
    {
        QTest::addColumn<int>("sheet");
        QTest::addColumn<QSize>("size");
        for (int n = 1; n <= 6; ++n)
            QTest::addRow("sheet %d", n) << n << QSize(2304, 1152);
        QTest::newRow("sheet 7") << 7 << QSize(2304, 144);
    }

    void sheetsAsBuilt()
    {
        QFETCH(int, sheet);
        QFETCH(QSize, size);
        const QImage image = sheetImage(sheet);
        QCOMPARE(image.size(), size);
        // Every cell of the table has a picture.
        const int first = (sheet - 1) * em::kPerSheet;
        const int count = std::min(em::kPerSheet, 3129 - first);
        for (int i = 0; i < count; i += 37)
            QVERIFY2(hasInk(image.copy((i % 32) * 72, (i / 32) * 72, 72, 72)),
                     qPrintable(QStringLiteral("cell %1").arg(first + i)));
    }

    void sizes_data()
    {
        QTest::addColumn<int>("scaleIndex");
        QTest::addColumn<bool>("hiDpi");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<float>("ratio");
        QTest::newRow("100 %") << int(crv::GuiScale100) << false << QList<int>{22, 72, 27, 17}
                               << 1.0f;
        QTest::newRow("125 %") << int(crv::GuiScale125) << false << QList<int>{27, 90, 36, 21}
                               << 1.0f;
        QTest::newRow("200 %") << int(crv::GuiScale200) << false << QList<int>{45, 144, 56, 36}
                               << 1.0f;
        QTest::newRow("high density, ratio 2")
            << int(crv::GuiScale100) << true << QList<int>{45, 144, 56, 36} << 2.0f;
    }

    void sizes()
    {
        QFETCH(int, scaleIndex);
        QFETCH(bool, hiDpi);
        QFETCH(QList<int>, sizes);
        QFETCH(float, ratio);
        loadAtScale(scaleIndex, hiDpi, ratio);
        // normal, large, picker, small
        QCOMPARE(loadedSizes, sizes);
        for (int k = 0; k < em::kSizeCount; ++k) {
            QCOMPARE(em::spriteSize(k), sizes.at(k));
            for (int n = 0; n < em::kSheetCount; ++n) {
                const crv::gui::RVPixmap& sheet = em::sheet(k, n);
                QVERIFY(!sheet.isNull());
                const int rows = n == 6 ? 2 : 16;
                QCOMPARE(sheet.pixelSize(), QSize(32 * sizes.at(k), rows * sizes.at(k)));
                QCOMPARE(sheet.isHiDpi(), hiDpi);
                QCOMPARE(sheet.pixmap().devicePixelRatio(), qreal(ratio));
                QCOMPARE(em::pixmap(em::byIndex(n * 512), k).pixmap().devicePixelRatio(),
                         qreal(ratio));
            }
        }
        // At 72 px the sheets are used as drawn.
        if (sizes.at(1) == 72) {
            const QImage large = premultiplied(em::sheet(1, 0).pixmap());
            QCOMPARE(large, sheetImage(1));
        }
    }

    void drawPaintsTheCell_data()
    {
        QTest::addColumn<int>("sizeIndex");
        QTest::addColumn<int>("index");
        QTest::newRow("text, first") << 0 << 0;
        QTest::newRow("large, last of sheet 1") << 1 << 511;
        QTest::newRow("picker, sheet 3") << 2 << 1100;
        QTest::newRow("small, sheet 7") << 3 << 3128;
        QTest::newRow("large, sheet 7") << 1 << 3100;
    }

    void drawPaintsTheCell()
    {
        QFETCH(int, sizeIndex);
        QFETCH(int, index);
        loadAtScale(crv::GuiScale125, false, 1.0f);
        const em::One* one = em::byIndex(index);
        QVERIFY(one);
        const QImage cell = premultiplied(em::pixmap(one, sizeIndex).pixmap());
        const int size = em::spriteSize(sizeIndex);
        QCOMPARE(cell.size(), QSize(size, size));
        QVERIFY(hasInk(cell));

        QImage target(size + 40, size + 50, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        {
            QPainter p(&target);
            em::draw(&p, one, 17, 29, sizeIndex);
        }
        QCOMPARE(target.copy(17, 29, size, size), cell);
        // Nothing outside the cell.
        QImage outside = target;
        {
            QPainter p(&outside);
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.fillRect(17, 29, size, size, Qt::transparent);
        }
        QVERIFY(!hasInk(outside));
    }

    // A cell drawn again, and again after the sheets were loaded anew at
    // another scale or density, paints what its pixmap holds at that time.
    void drawRepeatsAndFollowsReloads()
    {
        const struct {
            int scaleIndex;
            bool hiDpi;
            float ratio;
        } loads[] = {{crv::GuiScale100, false, 1.0f},
                     {crv::GuiScale200, false, 1.0f},
                     {crv::GuiScale100, true, 2.0f},
                     {crv::GuiScale125, false, 1.0f}};
        for (const auto& load : loads) {
            loadAtScale(load.scaleIndex, load.hiDpi, load.ratio);
            const em::One* one = em::byIndex(1100);
            QVERIFY(one);
            for (int sizeIndex = 0; sizeIndex < em::kSizeCount; ++sizeIndex) {
                const QImage cell = premultiplied(em::pixmap(one, sizeIndex).pixmap());
                const int size = em::spriteSize(sizeIndex);
                const int ratio = int(load.ratio);
                QImage target((3 * size + 20) * ratio, (size + 20) * ratio,
                              QImage::Format_ARGB32_Premultiplied);
                target.setDevicePixelRatio(ratio);
                target.fill(Qt::transparent);
                {
                    QPainter p(&target);
                    for (int k = 0; k < 3; ++k)
                        em::draw(&p, one, 5 + k * size, 7, sizeIndex);
                }
                for (int k = 0; k < 3; ++k)
                    QVERIFY2(target.copy((5 + k * size) * ratio, 7 * ratio, size, size) == cell,
                             qPrintable(QStringLiteral("scale %1, ratio %2, size index %3, copy %4")
                                            .arg(load.scaleIndex)
                                            .arg(ratio)
                                            .arg(sizeIndex)
                                            .arg(k)));
            }
        }
    }

    void outOfRange()
    {
        loadAtScale(crv::GuiScale100, false, 1.0f);
        QVERIFY(em::pixmap(nullptr, 0).isNull());
        QVERIFY(em::pixmap(em::byIndex(5), 4).isNull());
        QVERIFY(em::pixmap(em::byIndex(5), -1).isNull());
        QImage target(80, 80, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        {
            QPainter p(&target);
            em::draw(&p, nullptr, 0, 0, 0);
            em::draw(&p, em::byIndex(5), 0, 0, 7);
        }
        QVERIFY(!hasInk(target));
    }

    // 64 emoji from all sheets at each size index, one block per index.
    void screenshot()
    {
        loadAtScale(crv::GuiScale100, false, 1.0f);
        int width = 0;
        for (int k = 0; k < em::kSizeCount; ++k)
            width += 8 * em::spriteSize(k) + 10;
        QImage image(width, 8 * em::spriteSize(1), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            int left = 0;
            for (int k = 0; k < em::kSizeCount; ++k) {
                const int size = em::spriteSize(k);
                for (int i = 0; i < 64; ++i)
                    em::draw(&p, em::byIndex(i * 48 + k), left + (i % 8) * size, (i / 8) * size, k);
                left += 8 * size + 10;
            }
        }
        QVERIFY(image.pixel(11, 11) != qRgb(255, 255, 255) ||
                image.pixel(30, 30) != qRgb(255, 255, 255));
        const QString dir = guitest::artifactsDir();
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(image.save(dir + QStringLiteral("/emoji_sizes.png")));
    }

    void recentLoad_data()
    {
        using recentdata::run;
        using recentdata::write;
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("restored");  // else the default list
        QTest::newRow("42 known") << write(42, run(100, 42, 3)) << true;
        QTest::newRow("41 known and one unknown")
            << write(42, run(100, 41, 3) + run(3129, 1, 3)) << false;
        QTest::newRow("42 known and one unknown")
            << write(43, run(100, 42, 3) + run(-1, 1, 3)) << true;
        QTest::newRow("43 known") << write(43, run(100, 43, 3)) << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("count only") << write(42, {}) << false;
        QTest::newRow("cut short") << write(42, run(100, 42, 3)).left(200) << false;
        QTest::newRow("negative count") << write(-1, run(100, 42, 3)) << false;
        QTest::newRow("huge count, nothing after")
            << write(Q_INT64_C(0x7fffffffffffffff), {}) << false;
        QTest::newRow("huge count, 42 entries")
            << write(Q_INT64_C(0x7fffffffffffffff), run(100, 42, 3)) << true;
        QTest::newRow("garbage") << QByteArray(7, '\xff') << false;
    }

    void recentLoad()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, restored);
        em::initTable();
        em::loadRecent(data);
        if (restored) {
            QList<qint32> expected;
            for (int i = 0; i < 42; ++i)
                expected.append(100 + i);
            QCOMPARE(recentIndexes(), expected);
            QCOMPARE(em::recentCounts(), QList<qint16>(42, 3));
        } else {
            QCOMPARE(recentIndexes(), firstOfCategory0());
            QCOMPARE(em::recentCounts(), QList<qint16>(42, 0));
        }
    }

    void addRecentNewEmoji()
    {
        em::initTable();
        // Counts 42 down to 1.
        QList<QPair<qint32, qint16>> entries;
        for (int i = 0; i < 42; ++i)
            entries.append({qint32(200 + i), qint16(42 - i)});
        em::loadRecent(recentdata::write(42, entries));
        em::addRecent(em::byIndex(7));
        QList<qint32> expected;
        for (int i = 0; i < 41; ++i)
            expected.append(200 + i);
        expected.append(7);
        QCOMPARE(recentIndexes(), expected);
        QCOMPARE(em::recentCounts().last(), qint16(1));
        // The new one stays behind every entry used at least once.
        em::sortRecent();
        QCOMPARE(recentIndexes(), expected);

        // Behind nothing when the others were never used.
        em::loadRecent(QByteArray());
        em::addRecent(em::byIndex(2000));
        QCOMPARE(recentIndexes().size(), 42);
        QCOMPARE(recentIndexes().last(), 2000);
        em::sortRecent();
        QCOMPARE(recentIndexes().first(), 2000);
        QCOMPARE(em::recentCounts().first(), qint16(1));
        QCOMPARE(recentIndexes().mid(1), firstOfCategory0().mid(0, 41));
    }

    void addRecentListedEmoji()
    {
        em::initTable();
        em::loadRecent(recentdata::write(42, recentdata::run(300, 42, 2)));
        const QList<qint32> before = recentIndexes();
        em::addRecent(em::byIndex(330));
        em::addRecent(em::byIndex(330));
        QCOMPARE(recentIndexes(), before);
        QCOMPARE(em::recentCounts().at(30), qint16(4));
        em::sortRecent();
        QList<qint32> sorted = before;
        sorted.move(30, 0);
        QCOMPARE(recentIndexes(), sorted);
        QCOMPARE(em::recentCounts().first(), qint16(4));
        // Equal counts keep their order.
        QCOMPARE(em::recentCounts().mid(1), QList<qint16>(41, 2));
    }

    void addRecentStopsAtTheLargestCount()
    {
        em::initTable();
        QList<QPair<qint32, qint16>> entries = recentdata::run(400, 42, 5);
        entries[0].second = std::numeric_limits<qint16>::max();
        entries[1].second = std::numeric_limits<qint16>::max() - 1;
        em::loadRecent(recentdata::write(42, entries));
        const QList<qint32> before = recentIndexes();
        em::addRecent(em::byIndex(400));
        em::addRecent(em::byIndex(401));
        em::addRecent(em::byIndex(401));
        QCOMPARE(em::recentCounts().at(0), std::numeric_limits<qint16>::max());
        QCOMPARE(em::recentCounts().at(1), std::numeric_limits<qint16>::max());
        // The most used stay in front, through a sort and the stored form.
        em::sortRecent();
        QCOMPARE(recentIndexes(), before);
        em::loadRecent(em::serializeRecent());
        QCOMPARE(recentIndexes(), before);
        QCOMPARE(em::recentCounts().mid(0, 2),
                 QList<qint16>(2, std::numeric_limits<qint16>::max()));
    }

    void recentThroughSettingsFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        cfg::setStorageRootPath(dir.path());
        loadAtScale(crv::GuiScale100, false, 1.0f);
        em::loadRecent(QByteArray());
        for (int i = 0; i < 3; ++i)
            em::addRecent(em::byIndex(2000));
        em::sortRecent();
        em::addRecent(em::byIndex(2001));
        em::addRecent(em::byIndex(3));
        const QByteArray data = em::serializeRecent();
        QCOMPARE(data.size(), 260);
        const QList<qint32> indexes = recentIndexes();
        const QList<qint16> counts = em::recentCounts();
        QCOMPARE(indexes.first(), 2000);
        QCOMPARE(counts.first(), qint16(3));

        cfg::appSettings().setRecentEmoji(data);
        QVERIFY(cfg::UnsecureSettingsStorage().save());
        cfg::appSettings().setRecentEmoji(QByteArray());
        em::loadRecent(QByteArray());
        QCOMPARE(cfg::UnsecureSettingsStorage().load(), cfg::SettingsLoadResult::Loaded);
        QCOMPARE(cfg::appSettings().recentEmoji(), data);
        loadAtScale(crv::GuiScale100, false, 1.0f);
        QCOMPARE(recentIndexes(), indexes);
        QCOMPARE(em::recentCounts(), counts);
        cfg::setStorageRootPath(QString());
    }
};

BRIVOLA_GUI_TEST_MAIN(TestEmojiSprites)
#include "tst_emojisprites.moc"
