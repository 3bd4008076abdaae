// The rating's texts, size, fill and picking a value with the mouse.

#include "tests/gui/support/guitest.h"

#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"
#include "gui/widgets/rating.h"

#include <QMouseEvent>
#include <QPainter>

#include <memory>

using crv::gui::Rating;

namespace {

// A 20 px disc centred in a 24 px square. The transparent corners let fillOfThreeAndAHalf() tell a
// fill cut to the picture's shape from a plain rectangle.
crv::gui::RVPixmap starPicture()
{
    QPixmap star(24, 24);
    star.fill(Qt::transparent);
    QPainter painter(&star);
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(2, 2, 20, 20);
    return crv::gui::RVPixmap(star, false, 1.0f);
}

// Five stars of 24 px: without texts, spacing and margin the widget is 120 x 24. It has no parent,
// so the returned pointer is its sole owner.
std::unique_ptr<Rating> makeRating(int flags, int spacing = 0, int margin = 0)
{
    return std::make_unique<Rating>(nullptr, 5, starPicture(), crv::gui::Color(0xFFFFB400),
                                    crv::gui::Color(Qt::white), crv::gui::style.fontRegular13,
                                    spacing, margin, flags);
}

// Sends the event straight to the widget, so its handler has run by the time this returns and
// hoverValue() can be read at once. No button is held; dragPastTheEnds() builds its own events for
// that.
void moveTo(QWidget* widget, int x)
{
    const QPointF point(x, widget->height() / 2);
    QMouseEvent move(QEvent::MouseMove, point, widget->mapToGlobal(point), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

}  // namespace

class TestRating : public QObject {
    Q_OBJECT

private slots:
    void valueText_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("4") << 4.0f << QStringLiteral("4");
        QTest::newRow("4.7") << 4.7f << QStringLiteral("4.7");
        // One decimal is kept and a zero decimal is dropped: 4.03 becomes 4.0 and then "4".
        QTest::newRow("4.03") << 4.03f << QStringLiteral("4");
    }

    void valueText()
    {
        QFETCH(float, value);
        QFETCH(QString, text);
        auto rating = makeRating(Rating::ShowValue);
        rating->setValue(value);
        QCOMPARE(rating->valueText(), text);
        // Without the ShowValue flag there is no text at all, so the size has nothing to reserve
        // for it.
        QCOMPARE(makeRating(0)->valueText(), QString());
    }

    void votesText_data()
    {
        QTest::addColumn<int>("votes");
        QTest::addColumn<QString>("text");
        QTest::newRow("999") << 999 << QStringLiteral("(999)");
        QTest::newRow("1000") << 1000 << QStringLiteral("(1K)");
        QTest::newRow("1500") << 1500 << QStringLiteral("(1.5K)");
        // 1040 is 1.04 thousand, which is 1.0 at one decimal, and the zero goes as in the value's
        // text.
        QTest::newRow("1040") << 1040 << QStringLiteral("(1K)");
        QTest::newRow("2000000") << 2000000 << QStringLiteral("(2M)");
    }

    void votesText()
    {
        QFETCH(int, votes);
        QFETCH(QString, text);
        auto rating = makeRating(Rating::ShowVotes);
        rating->setVotes(votes);
        QCOMPARE(rating->votesText(), text);
        auto silent = makeRating(0);
        // The votes are set here as well, so the empty text comes from the missing flag and not
        // from a missing count.
        silent->setVotes(votes);
        QCOMPARE(silent->votesText(), QString());
    }

    void sizeFollowsTexts()
    {
        auto rating = makeRating(Rating::ShowValue | Rating::ShowVotes, 4, 3);
        rating->setVotes(1500);
        // The expected width is built from the same font the rating gets. No value is set yet, so
        // its text is "0". Each star takes 24 + 4 spacing = 28 px, and the margin of 3 counts on
        // both sides, giving the 6 in width and height.
        const QFontMetrics& metrics = crv::gui::style.fontRegular13->metrics;
        QCOMPARE(rating->size(),
                 QSize(2 + metrics.horizontalAdvance(QStringLiteral("0")) + 2 + 28 * 5 +
                           metrics.horizontalAdvance(QStringLiteral("(1.5K)")) + 6,
                       24 + 6));
        // A change of the value alone does not resize.
        const QSize before = rating->size();
        // "4.7" is wider than the "0" the size was measured with, yet the widget keeps its width.
        rating->setValue(4.7f);
        QCOMPARE(rating->size(), before);
    }

    void fillOfThreeAndAHalf()
    {
        auto rating = makeRating(0, 0, 0);
        rating->setValue(3.5f);
        QCOMPARE(rating->size(), QSize(120, 24));
        // 3.5 stars of 24 px end at x 84, the middle of the fourth star, which spans 72 to 95.
        QCOMPARE(rating->filledRight(), 84);
        QVERIFY(guitest::showAndExpose(rating.get()));
        guitest::saveScreenshot(rating.get(), QStringLiteral("rating-3.5"));
        // Star 3 is filled on its left half only; the corners stay white.
        QCOMPARE(guitest::pixelAt(rating.get(), QPoint(78, 12)), QColor(0xFF, 0xB4, 0x00));
        // x 90 is in the same star but past 84, so it has the colour of an unfilled star.
        QCOMPARE(guitest::pixelAt(rating.get(), QPoint(90, 12)),
                 crv::gui::style.panelBackground->color);
        // x 72 is left of 84 and so within the filled width, but at y 0 it is outside the disc.
        // White here proves that the fill follows the star's shape.
        QCOMPARE(guitest::pixelAt(rating.get(), QPoint(72, 0)), QColor(Qt::white));
    }

    void pickWithSteps_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<float>("value");
        // x 1 is far less than half a star, yet it picks a whole step of 0.5 rather than 0.
        QTest::newRow("first pixel") << 1 << 0.5f;
        QTest::newRow("last pixel") << 149 << 5.0f;
        QTest::newRow("middle") << 75 << 3.0f;
    }

    void pickWithSteps()
    {
        QFETCH(int, x);
        QFETCH(float, value);
        auto rating = makeRating(Rating::Interactive);
        rating->setStep(0.5f);
        // Wider than the 120 px that the stars need, so the fill expected below is worked out from
        // starArea() instead of a fixed pixel count.
        rating->resize(150, 24);
        // Hovering has to begin before the release: as releaseWithoutHovering() shows, a release
        // with no hover leaves the value alone.
        guitest::sendEnter(rating.get());
        moveTo(rating.get(), x);
        // The value under the pointer is already known here, while value() takes it over with the
        // release.
        QCOMPARE(rating->hoverValue(), value);
        QTest::mouseRelease(rating.get(), Qt::LeftButton, {}, QPoint(x, 12));
        QCOMPARE(rating->value(), value);
        QVERIFY(!rating->isHovering());
        // Hovering ended with the pick: moves no longer change what it shows.
        moveTo(rating.get(), 10);
        // The right end of the stars less the unfilled share: a value of 3 leaves two fifths of
        // the star area empty. A hover still in effect would make the fill follow x 10 instead.
        QCOMPARE(rating->filledRight(), rating->starArea().left() + rating->starArea().width() -
                                            qRound((5 - value) * rating->starArea().width() / 5));
    }

    void dragPastTheEnds_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<float>("value");
        // Left of the stars the pick stops at one step, 0.5, and does not fall to 0, however far
        // the pointer goes.
        QTest::newRow("just left") << -20 << 0.5f;
        QTest::newRow("far left") << -400 << 0.5f;
        QTest::newRow("just right") << 170 << 5.0f;
        QTest::newRow("far right") << 600 << 5.0f;
    }

    // A press on the stars keeps the pointer's moves while the button is
    // down, also outside the widget: the pick stays within the stars.
    void dragPastTheEnds()
    {
        QFETCH(int, x);
        QFETCH(float, value);
        auto rating = makeRating(Rating::Interactive);
        rating->setStep(0.5f);
        rating->resize(150, 24);
        guitest::sendEnter(rating.get());
        // Starts the hover at 3.0, as in pickWithSteps(), so both expected ends, 0.5 and 5.0, can
        // only come from the drag that follows.
        moveTo(rating.get(), 75);
        const QPointF point(x, 12);
        // A move is caused by no button, so the held left button appears only in the buttons
        // state. The release below is the reverse: left is the cause and nothing is held any more.
        QMouseEvent drag(QEvent::MouseMove, point, rating->mapToGlobal(point), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(rating.get(), &drag);
        QCOMPARE(rating->hoverValue(), value);
        QMouseEvent release(QEvent::MouseButtonRelease, point, rating->mapToGlobal(point),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(rating.get(), &release);
        // A release outside the widget still takes the value, the one limited to the stars' ends.
        QCOMPARE(rating->value(), value);
    }

    void releaseWithoutHovering()
    {
        auto rating = makeRating(Rating::Interactive);
        rating->setValue(2.0f);
        // x 100 would pick another value if the pointer had entered first. Without a hover the 2.0
        // has to stay.
        QTest::mouseRelease(rating.get(), Qt::LeftButton, {}, QPoint(100, 12));
        QCOMPARE(rating->value(), 2.0f);
        // Not interactive: entering does not hover.
        auto still = makeRating(0);
        guitest::sendEnter(still.get());
        QVERIFY(!still->isHovering());
    }
};

BRIVOLA_GUI_TEST_MAIN(TestRating)
#include "tst_rating.moc"
