// The emoji sprites with a resource set that lacks sheet 3, and the module
// before it is loaded.
#include <QtTest>

#include <QImage>
#include <QPainter>

#include "gui/text/emoji/emoji.h"
#include "gui/text/emoji/sprites.h"

namespace em = crv::emoji;

namespace {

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

QImage drawn(int index, int sizeIndex)
{
    QImage target(100, 100, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QPainter p(&target);
    em::draw(&p, em::byIndex(index), 3, 3, sizeIndex);
    return target;
}

}  // namespace

class TestEmojiSheetMissing : public QObject {
    Q_OBJECT

private slots:
    // Runs first, on the module as the process starts.
    void zeroSizeLoadsNothing_data()
    {
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("first size 0") << QList<int>{0, 72, 27, 17};
        QTest::newRow("third size 0") << QList<int>{22, 72, 0, 17};
    }

    void zeroSizeLoadsNothing()
    {
        QFETCH(QList<int>, sizes);
        em::loadSprites(sizes[0], sizes[1], sizes[2], sizes[3]);
        QVERIFY(em::allEmoji.empty());
        QVERIFY(em::recentOrCategory(-1)->isEmpty());
        for (int k = 0; k < em::kSizeCount; ++k) {
            QCOMPARE(em::spriteSize(k), 0);
            QVERIFY(em::sheet(k, 0).isNull());
        }
    }

    void addRecentBeforeLoading()
    {
        em::initTable();
        em::addRecent(em::byIndex(12));
        QCOMPARE(*em::recentOrCategory(-1), QList<const em::One*>{em::byIndex(12)});
        QCOMPARE(em::recentCounts(), QList<qint16>{1});
        em::addRecent(em::byIndex(12));
        QCOMPARE(em::recentCounts(), QList<qint16>{2});
    }

    void missingSheet_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("painted");
        QTest::newRow("sheet 1") << 0 << true;
        QTest::newRow("sheet 2, last") << 1023 << true;
        QTest::newRow("sheet 3, first") << 1024 << false;
        QTest::newRow("sheet 3, last") << 1535 << false;
        QTest::newRow("sheet 4, first") << 1536 << true;
        QTest::newRow("sheet 7") << 3128 << true;
    }

    void missingSheet()
    {
        QFETCH(int, index);
        QFETCH(bool, painted);
        em::loadSprites(22, 72, 27, 17);
        for (int k = 0; k < em::kSizeCount; ++k) {
            QCOMPARE(em::sheet(k, 2).isNull(), true);
            QCOMPARE(em::sheet(k, 3).isNull(), false);
            QCOMPARE(hasInk(drawn(index, k)), painted);
            QCOMPARE(em::pixmap(em::byIndex(index), k).isNull(), !painted);
        }
        // The recent list was loaded all the same.
        QCOMPARE(em::recentOrCategory(-1)->size(), em::kRecentCount);
    }
};

QTEST_MAIN(TestEmojiSheetMissing)
#include "tst_emojisheetmissing.moc"
