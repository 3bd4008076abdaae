// The sign-in session row painted into images: its four texts, their
// colours and the place shown for a session without one.
#include "gui/painting/painting.h"
#include "gui/theme/style.h"
#include "tests/gui/support/guitest.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

using crv::gui::style;

namespace {

// Starts at the origin and is as large as the image, so row coordinates are also pixel
// coordinates. bottom() is 63, not 64, which is why the bands below are computed from bottom() +
// 1.
const QRect kRow(0, 0, 320, 64);

QImage row(const QString& title, const QString& address, const QString& right, const QString& place,
           bool highlighted)
{
    QImage image(kRow.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    crv::gui::paintSessionRow(p, kRow, title, address, right, place, highlighted);
    return image;
}

// One channel below 230 is enough, so coloured text counts as well as grey. Faint smoothing near
// white does not: (240, 240, 240) is background, (255, 255, 200) is ink.
bool isInk(QRgb c)
{
    return qRed(c) < 230 || qGreen(c) < 230 || qBlue(c) < 230;
}

// Returns an empty rectangle if the area holds no ink, so callers check isEmpty() before they rely
// on its edges. The area must lie inside the image.
QRect inkBounds(const QImage& image, const QRect& area)
{
    QRect out;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (isInk(image.pixel(x, y)))
                out |= QRect(x, y, 1, 1);
        }
    }
    return out;
}

// The darkest pixel of the area.
QColor darkest(const QImage& image, const QRect& area)
{
    // Smoothed glyph edges are blends of the pen with the white ground, so the darkest pixel comes
    // closest to the pen colour itself. Starting from white means that a blank area yields white.
    QRgb best = qRgb(255, 255, 255);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qGray(c) < qGray(best))
                best = c;
        }
    }
    return QColor(best);
}

void save(const QImage& image, const QString& name)
{
    const QString dir = guitest::artifactsDir();
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace

class TestSessionRow : public QObject {
    Q_OBJECT

private slots:
    // An empty place must paint exactly the same row as the written text "unknown location". The
    // third row, with a real place, shows that the text does reach the image; without it, a row
    // that ignored the place would pass.
    void unknownLocation()
    {
        const QImage empty = row(QStringLiteral("Desktop"), QStringLiteral("192.0.2.7"),
                                 QStringLiteral("online"), QString(), false);
        save(empty, QStringLiteral("sessionrow-unknown"));
        const QImage written =
            row(QStringLiteral("Desktop"), QStringLiteral("192.0.2.7"), QStringLiteral("online"),
                QStringLiteral("unknown location"), false);
        const QImage elsewhere = row(QStringLiteral("Desktop"), QStringLiteral("192.0.2.7"),
                                     QStringLiteral("online"), QStringLiteral("Lisbon"), false);
        QCOMPARE(empty, written);
        QVERIFY(empty != elsewhere);
        const int h = style.fontRegular13B->height;
        QVERIFY(!inkBounds(empty, QRect(0, kRow.bottom() + 1 - h, kRow.width(), h)).isEmpty());
    }

    void lines()
    {
        const QImage image = row(QStringLiteral("Laptop"), QStringLiteral("198.51.100.20"),
                                 QStringLiteral("10:42"), QStringLiteral("Porto"), true);
        save(image, QStringLiteral("sessionrow-highlighted"));
        const int h = style.fontRegular13B->height;
        const int titleHeight = style.fontSemibold13D->height;
        // The two lower lines are measured up from the bottom edge. With a line height of 18 the
        // address takes rows 28 to 45 and the place rows 46 to 63.
        const QRect addressBand(0, kRow.bottom() + 1 - 2 * h, kRow.width(), h);
        const QRect placeBand(0, kRow.bottom() + 1 - h, kRow.width(), h);
        const QRect titleBand(0, 0, kRow.width(), titleHeight);

        // The title is black at the left, the right text at the right edge.
        const QRect titleInk = inkBounds(image, QRect(0, 0, kRow.width() / 2, titleHeight));
        QVERIFY(!titleInk.isEmpty());
        // A glyph may start a pixel or two inside its box, hence the small allowance here and at
        // the right edge.
        QVERIFY(titleInk.left() <= 2);
        const QColor title = darkest(image, titleInk);
        QVERIFY2(title.red() < 60 && title.green() < 60 && title.blue() < 60,
                 qPrintable(title.name()));
        const QRect rightInk =
            inkBounds(image, QRect(kRow.width() / 2, 0, kRow.width() / 2, titleHeight));
        QVERIFY(!rightInk.isEmpty());
        QVERIFY(rightInk.right() >= kRow.width() - 3);
        // Highlighted: the accent colour, greener than it is red or blue.
        const QColor accent = darkest(image, rightInk);
        QVERIFY2(accent.green() > accent.red() + 30 && accent.green() > accent.blue(),
                 qPrintable(accent.name()));

        // The address and the place in the secondary text grey, left aligned.
        for (const QRect& band : {addressBand, placeBand}) {
            const QRect ink = inkBounds(image, band);
            QVERIFY(!ink.isEmpty());
            QVERIFY(ink.left() <= 2);
            const QColor c = darkest(image, ink);
            // Nearly equal channels mean grey, and red above 60 sets it apart from the black
            // title, whose channels must all be below 60.
            QVERIFY2(
                qAbs(c.red() - c.green()) < 12 && qAbs(c.green() - c.blue()) < 12 && c.red() > 60,
                qPrintable(c.name()));
        }
        // The bands must not overlap, or ink of the title could be taken for the address. This
        // holds as long as the title height and two line heights fit into 64 pixels.
        QVERIFY(titleBand.bottom() < addressBand.top());

        const QImage plain = row(QStringLiteral("Laptop"), QStringLiteral("198.51.100.20"),
                                 QStringLiteral("10:42"), QStringLiteral("Porto"), false);
        // Reuses the place found in the highlighted row, widened by 2 pixels as the glyph edges
        // may differ slightly. The intersection keeps the area inside the image: a right edge of
        // 319 would otherwise grow to 321.
        const QColor grey = darkest(plain, rightInk.adjusted(-2, -2, 2, 2) & plain.rect());
        QVERIFY2(qAbs(grey.red() - grey.green()) < 12, qPrintable(grey.name()));
    }

    // The right text stands on the title line, yet the address one line lower must also end before
    // the column it takes up. If "yesterday" were 60 pixels wide, the last ink of the address
    // would have to lie left of x = 260.
    void longAddressStaysLeftOfTheRightText()
    {
        const QString address =
            QStringLiteral("2001:db8:85a3::8a2e:370:7334 and a long provider name after it");
        const QImage image = row(QStringLiteral("Phone"), address, QStringLiteral("yesterday"),
                                 QStringLiteral("Faro"), false);
        save(image, QStringLiteral("sessionrow-long"));
        const int h = style.fontRegular13B->height;
        const int right =
            QFontMetrics(style.fontRegular13B->font).horizontalAdvance(QStringLiteral("yesterday"));
        const QRect ink = inkBounds(image, QRect(0, kRow.bottom() + 1 - 2 * h, kRow.width(), h));
        QVERIFY2(ink.right() < kRow.width() - right,
                 qPrintable(QStringLiteral("%1 %2").arg(ink.right()).arg(right)));
    }
};

BRIVOLA_GUI_TEST_MAIN(TestSessionRow)

#include "tst_sessionrow.moc"
