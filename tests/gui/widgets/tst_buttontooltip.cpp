// The button tooltip's size, body and arrow by side.

#include "tests/gui/support/guitest.h"

#include "gui/theme/style.h"
#include "gui/widgets/buttontooltip.h"

#include <memory>

using crv::gui::ButtonTooltip;

namespace {

// Compares the tooltip's geometry and painted pixels with values worked out from the shared style.
// makeTooltip() hands out a tooltip already at its hinted size; the slots then change text, side
// or size and read back rectangles or a grabbed image. Sides are plain ints: 0 to 3 are left,
// right, top and bottom, while 4 and 7 lie outside the range. The order of setArrowSide() and
// resize() matters, since the shadow rectangle is rebuilt on a resize.
const QColor kBubble(40, 40, 200);

std::unique_ptr<ButtonTooltip> makeTooltip(QWidget* parent)
{
    auto tooltip = std::make_unique<ButtonTooltip>(parent, QStringLiteral("Mute"),
                                                   crv::gui::style.fontRegular13,
                                                   crv::gui::Color(Qt::white), kBubble);
    tooltip->resize(tooltip->sizeHint());
    return tooltip;
}

}  // namespace

class TestButtonTooltip : public QObject {
    Q_OBJECT

private slots:
    void sizeHint()
    {
        auto tooltip = makeTooltip(nullptr);
        const auto& st = crv::gui::style;
        const int a = tooltip->shadowMargin();
        const int p = st.px10;
        // With px10 at 10 the width is the text plus 20 plus two shadow margins, and (3 * p) / 2
        // adds 15 to the height beside px8 for the arrow strip.
        QCOMPARE(
            tooltip->sizeHint(),
            QSize(st.fontRegular13->metrics.horizontalAdvance(QStringLiteral("Mute")) + 2 * (a + p),
                  st.px8 + st.fontRegular13->height + (3 * p) / 2 + 2 * a));
        QCOMPARE(tooltip->size(), tooltip->sizeHint());
        tooltip->setText(QStringLiteral("Turn the camera off"));
        // Means "at least the hinted width": setText() itself must have widened the tooltip for
        // the longer text.
        QVERIFY(tooltip->width() > tooltip->sizeHint().width() - 1);
    }

    void arrowSides_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<QPoint>("arrowPoint");
        QTest::newRow("left") << 0 << QPoint(-1, 0);
        QTest::newRow("right") << 1 << QPoint(1, 0);
        QTest::newRow("top") << 2 << QPoint(0, -1);
        QTest::newRow("bottom") << 3 << QPoint(0, 1);
    }

    void arrowSides()
    {
        QFETCH(int, side);
        QFETCH(QPoint, arrowPoint);
        QWidget host;
        host.resize(300, 200);
        // Declared after the host, so it is destroyed first and leaves the host's child list; the
        // host then cannot delete it again.
        auto tooltip = makeTooltip(&host);
        tooltip->setArrowSide(side);
        // Resizing to the current size would change nothing, hence one pixel wider and back after
        // the side is set.
        tooltip->resize(tooltip->width() + 1, tooltip->height());
        tooltip->resize(tooltip->sizeHint());
        tooltip->move(50, 50);
        QVERIFY(guitest::showAndExpose(&host));
        guitest::saveScreenshot(tooltip.get(), QStringLiteral("tooltip-side%1").arg(side));
        const QRect body = tooltip->bodyRect();
        QVERIFY(!body.isEmpty());
        QCOMPARE(guitest::pixelAt(tooltip.get(), body.center() + QPoint(0, body.height() / 3)),
                 kBubble);
        // Inside the triangle, a few pixels outside the body on the arrow's side.
        const int u = crv::gui::style.px8;
        // With px8 at 8, u / 3 is 2, so the probe lies two pixels beyond the body's edge.
        QPoint probe = body.center();
        if (arrowPoint.x() < 0)
            probe.setX(body.left() - u / 3);
        if (arrowPoint.x() > 0)
            probe.setX(body.right() + u / 3);
        if (arrowPoint.y() < 0)
            probe.setY(body.top() - u / 3);
        if (arrowPoint.y() > 0)
            probe.setY(body.bottom() + u / 3);
        QCOMPARE(guitest::pixelAt(tooltip.get(), probe), kBubble);
    }

    void sideOutsideRangeDrawsNothing()
    {
        auto tooltip = makeTooltip(nullptr);
        tooltip->setArrowSide(4);
        QVERIFY(tooltip->bodyRect().isEmpty());
        // grab() needs no shown window, and pixels nobody paints keep alpha 0.
        const QImage image = tooltip->grab().toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(image.pixelColor(x, y).alpha(), 0);
        }
    }

    void shadowFollowsAtNextResize()
    {
        QWidget host;
        host.resize(300, 200);
        auto tooltip = makeTooltip(&host);
        QVERIFY(guitest::showAndExpose(&host));
        const QSize size = tooltip->size();
        const int u = crv::gui::style.px8;
        QCOMPARE(tooltip->builtShadowRect(),
                 QRect(QPoint(u, 0), QPoint(size.width() - 1, size.height() - 1)));
        tooltip->setArrowSide(3);
        // Repainted with the new side at once; the shadow waits for a resize.
        QCOMPARE(tooltip->bodyRect().bottom(), size.height() - 1 - u - tooltip->shadowMargin());
        QCOMPARE(tooltip->builtShadowRect().left(), u);
        tooltip->resize(size + QSize(2, 0));
        // A width of w + 2 puts the right edge at w + 1; the strip of u has moved from the left to
        // the bottom.
        QCOMPARE(tooltip->builtShadowRect(),
                 QRect(QPoint(0, 0), QPoint(size.width() + 1, size.height() - 1 - u)));
        tooltip->setArrowSide(7);
        tooltip->resize(size);
        QVERIFY(tooltip->builtShadowRect().isEmpty());
    }
};

BRIVOLA_GUI_TEST_MAIN(TestButtonTooltip)
#include "tst_buttontooltip.moc"
