#include <QtTest>

#include <QDir>
#include <QGuiApplication>
#include <QPainter>

#include "gui/theme/cornerimages.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

namespace {

QString artifactsDir()
{
    const QString dir = qEnvironmentVariable("BRIVOLA_TEST_ARTIFACTS",
                                             QStringLiteral(BRIVOLA_TEST_ARTIFACTS_DEFAULT));
    QDir().mkpath(dir);
    return dir;
}

// The four corners put together around a plain middle, on a grey ground.
QImage assembled(const crv::gui::CornerImages& corners, QColor fill)
{
    const QImage& tl = *corners.image(0);
    const QImage& bl = *corners.image(2);
    const int r = tl.width();
    const int bottom = bl.height();
    QImage sheet(4 * r, 2 * r + bottom, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(128, 128, 128));
    QPainter p(&sheet);
    p.fillRect(r, 0, 2 * r, 2 * r, fill);
    p.fillRect(0, r, 4 * r, r, fill);
    p.drawImage(0, 0, tl);
    p.drawImage(3 * r, 0, *corners.image(1));
    p.drawImage(0, 2 * r, bl);
    p.drawImage(3 * r, 2 * r, *corners.image(3));
    p.fillRect(r, 2 * r, 2 * r, bottom, fill);
    return sheet;
}

}  // namespace

class TestCornerImages : public QObject {
    Q_OBJECT

private slots:
    void scaledValues_data()
    {
        QTest::addColumn<int>("base");
        QTest::addColumn<QList<int>>("expected");  // at 1.0, 1.25, 1.5, 2.0
        QTest::newRow("0") << 0 << QList<int>{0, 0, 0, 0};
        QTest::newRow("1") << 1 << QList<int>{1, 1, 2, 2};
        QTest::newRow("4") << 4 << QList<int>{4, 5, 6, 8};
        QTest::newRow("5") << 5 << QList<int>{5, 6, 8, 10};
        QTest::newRow("9") << 9 << QList<int>{9, 11, 14, 18};
        QTest::newRow("10") << 10 << QList<int>{10, 13, 15, 20};
        QTest::newRow("11") << 11 << QList<int>{11, 14, 17, 22};
        QTest::newRow("125") << 125 << QList<int>{125, 156, 188, 250};
        QTest::newRow("-5") << -5 << QList<int>{-5, -6, -7, -10};
    }
    void scaledValues()
    {
        QFETCH(int, base);
        QFETCH(QList<int>, expected);
        const float scales[] = {1.0f, 1.25f, 1.5f, 2.0f};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(crv::gui::scaled(base, scales[i]), expected[i]);
    }

    void cornerSetHoldsFourImages()
    {
        crv::gui::CornerImages set;
        QVERIFY(!set.isNull());
        for (int i = 0; i < 4; ++i) {
            QVERIFY(set.image(i) != nullptr);
            QVERIFY(set.image(i)->isNull());
        }
        QCOMPARE(set.image(4), nullptr);
        QCOMPARE(set.image(-1), nullptr);
    }

    void cornerSetCopiesAreDeep()
    {
        crv::gui::CornerImages a;
        for (int i = 0; i < 4; ++i) {
            *a.image(i) = QImage(2, 3, QImage::Format_ARGB32_Premultiplied);
            a.image(i)->fill(QColor(10 * i, 0, 0));
        }
        crv::gui::CornerImages b(a);
        crv::gui::CornerImages c;
        c = a;
        c = c;
        for (int i = 0; i < 4; ++i) {
            QVERIFY(b.image(i) != a.image(i));
            QCOMPARE(*b.image(i), *a.image(i));
            QCOMPARE(*c.image(i), *a.image(i));
        }
        a.image(1)->fill(Qt::white);
        QCOMPARE(b.image(1)->pixelColor(0, 0), QColor(10, 0, 0));
        QCOMPARE(c.image(1)->pixelColor(0, 0), QColor(10, 0, 0));
    }

    void makeCorners_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<int>("radius");
        QTest::addColumn<bool>("withEdge");
        QTest::addColumn<QSize>("top");
        QTest::addColumn<QSize>("bottom");
        QTest::newRow("9, edge 2") << 1.0f << 9 << true << QSize(9, 9) << QSize(9, 11);
        QTest::newRow("9, no edge") << 1.0f << 9 << false << QSize(9, 9) << QSize(9, 9);
        QTest::newRow("14, edge 3") << 1.5f << 14 << true << QSize(14, 14) << QSize(14, 17);
        QTest::newRow("18, edge 4") << 2.0f << 18 << true << QSize(18, 18) << QSize(18, 22);
        QTest::newRow("4, no edge") << 1.0f << 4 << false << QSize(4, 4) << QSize(4, 4);
    }
    void makeCorners()
    {
        QFETCH(float, scale);
        QFETCH(int, radius);
        QFETCH(bool, withEdge);
        QFETCH(QSize, top);
        QFETCH(QSize, bottom);
        const QColor fill(239, 253, 222);
        const QColor edge(195, 217, 200);
        const crv::gui::Style s(scale);
        crv::gui::CornerImages set;
        s.makeCorners(radius, crv::gui::Color(fill),
                      withEdge ? crv::gui::Color(edge) : crv::gui::Color(), set);

        QCOMPARE(set.image(0)->size(), top);
        QCOMPARE(set.image(1)->size(), top);
        QCOMPARE(set.image(2)->size(), bottom);
        QCOMPARE(set.image(3)->size(), bottom);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(set.image(i)->format(), QImage::Format_ARGB32_Premultiplied);

        const int r = radius;
        // The inner pixel of each corner is filled, the outer tip is clear.
        QCOMPARE(set.image(0)->pixelColor(r - 1, r - 1), fill);
        QCOMPARE(set.image(1)->pixelColor(0, r - 1), fill);
        QCOMPARE(set.image(2)->pixelColor(r - 1, 0), fill);
        QCOMPARE(set.image(3)->pixelColor(0, 0), fill);
        QCOMPARE(set.image(0)->pixelColor(0, 0).alpha(), 0);
        QCOMPARE(set.image(1)->pixelColor(r - 1, 0).alpha(), 0);
        QCOMPARE(set.image(2)->pixelColor(0, bottom.height() - 1).alpha(), 0);
        QCOMPARE(set.image(3)->pixelColor(r - 1, bottom.height() - 1).alpha(), 0);
        if (withEdge) {
            // The band under the fill, next to the middle of the box.
            QCOMPARE(set.image(2)->pixelColor(r - 1, r), edge);
            QCOMPARE(set.image(3)->pixelColor(0, r), edge);
        }
        set.image(0)->save(
            artifactsDir() +
            QStringLiteral("/corners-%1-%2.png").arg(r).arg(withEdge ? "edge" : "plain"));
    }

    void makeCornersWithoutRadiusGivesEmptyImages()
    {
        crv::gui::CornerImages set;
        crv::gui::style.makeCorners(0, crv::gui::Color(Qt::white), crv::gui::Color(), set);
        for (int i = 0; i < 4; ++i)
            QVERIFY(set.image(i)->isNull());
    }

    void loadMakesTheWhiteSets_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<int>("large");
        QTest::addColumn<int>("small");
        QTest::newRow("1.0") << 1.0f << 9 << 4;
        QTest::newRow("1.25") << 1.25f << 11 << 5;
        QTest::newRow("1.5") << 1.5f << 14 << 6;
        QTest::newRow("2.0") << 2.0f << 18 << 8;
    }
    void loadMakesTheWhiteSets()
    {
        QFETCH(float, scale);
        QFETCH(int, large);
        QFETCH(int, small);
        crv::gui::Style s(scale);
        QVERIFY(s.whiteCorners.image(0)->isNull());
        s.load();
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(s.whiteCorners.image(i)->size(), QSize(large, large));
            QCOMPARE(s.smallWhiteCorners.image(i)->size(), QSize(small, small));
        }
        QCOMPARE(s.whiteCorners.image(0)->pixelColor(large - 1, large - 1), QColor(Qt::white));
        QCOMPARE(s.smallWhiteCorners.image(3)->pixelColor(0, 0), QColor(Qt::white));
        QCOMPARE(s.whiteCorners.image(0)->pixelColor(0, 0).alpha(), 0);
        QCOMPARE(s.smallWhiteCorners.image(3)->pixelColor(small - 1, small - 1).alpha(), 0);

        // Assignment to the global copies the sets.
        crv::gui::Style saved;
        saved = crv::gui::style;
        crv::gui::style = s;
        QCOMPARE(crv::gui::style.scale, scale);
        QVERIFY(crv::gui::style.whiteCorners.image(0) != s.whiteCorners.image(0));
        QCOMPARE(*crv::gui::style.whiteCorners.image(0), *s.whiteCorners.image(0));
        crv::gui::style = saved;

        const QImage big = assembled(s.whiteCorners, Qt::white);
        const QImage little = assembled(s.smallWhiteCorners, Qt::white);
        QImage sheet(big.width() + little.width() + 30, big.height() + 20,
                     QImage::Format_ARGB32_Premultiplied);
        sheet.fill(QColor(128, 128, 128));
        QPainter p(&sheet);
        p.drawImage(10, 10, big);
        p.drawImage(big.width() + 20, 10, little);
        p.end();
        sheet.scaled(sheet.size() * 4)
            .save(artifactsDir() + QStringLiteral("/white-corners-%1.png").arg(double(scale)));
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    TestCornerImages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cornerimages.moc"
