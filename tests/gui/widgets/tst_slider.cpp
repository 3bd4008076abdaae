// The slider's value from presses and drags, and what it paints.

#include "tests/gui/support/guitest.h"

#include "gui/theme/style.h"
#include "gui/widgets/slider.h"

#include <QMouseEvent>
#include <QSignalSpy>

using crv::gui::Slider;

namespace {

// A move event names no button as its cause. The held left button stands in the button state, and
// that is what makes the move a drag.
void dragTo(QWidget* widget, const QPoint& point)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(point), widget->mapToGlobal(QPointF(point)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

// Compares each channel by itself and ignores alpha. With the default tolerance a red of 100
// matches 103 but not 104.
bool sameColour(const QColor& a, const QColor& b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

class TestSlider : public QObject {
    Q_OBJECT

private slots:
    void verticalPresses_data()
    {
        QTest::addColumn<int>("y");
        // Rows count from the bottom and include the pressed one: (90 - y) / 80. Row 10 gives 80 /
        // 80, row 50 gives 40 / 80, and row 89 gives 1 / 80, not zero.
        QTest::addColumn<float>("value");
        QTest::addColumn<bool>("changes");
        // 20 x 100, knob radius 10: the active rows are 10 to 89.
        QTest::newRow("top of the active area") << 10 << 1.0f << true;
        QTest::newRow("bottom row") << 89 << 1.0f / 80.0f << true;
        QTest::newRow("middle") << 50 << 40.0f / 80.0f << true;
        // Presses in the outer 10 pixels at either end are ignored and not clamped: the value
        // stays at its starting 0 even at the upper end.
        QTest::newRow("upper knob half") << 5 << 0.0f << false;
        QTest::newRow("lower knob half") << 95 << 0.0f << false;
    }

    void verticalPresses()
    {
        QFETCH(int, y);
        QFETCH(float, value);
        QFETCH(bool, changes);
        // Orientation 1 is the vertical slider here; the horizontal ones below pass 0.
        Slider slider(nullptr, 1, 0.0f, 1.0f);
        slider.resize(20, 100);
        QSignalSpy changed(&slider, &Slider::valueChanged);
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(10, y));
        QCOMPARE(slider.value(), value);
        QCOMPARE(changed.size(), changes ? 1 : 0);
        // The same press again changes nothing and emits nothing.
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(10, y));
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(10, y));
        QCOMPARE(changed.size(), changes ? 1 : 0);
    }

    void horizontalWithoutKnob()
    {
        Slider slider(nullptr, 0, 0.0f, 10000.0f);
        slider.setKnobVisible(false);
        slider.resize(200, 6);
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(50, 3));
        // Without a knob there are no end margins, so the whole width counts: 50 / 200 of 10000 is
        // 2500.
        QCOMPARE(slider.value(), 2500.0f);
        // Only the left button sets the value; if this press counted, the result would be 5000.
        QTest::mousePress(&slider, Qt::RightButton, {}, QPoint(100, 3));
        QCOMPARE(slider.value(), 2500.0f);
    }

    void followsMouseMove_data()
    {
        QTest::addColumn<bool>("follows");
        QTest::newRow("presses only") << false;
        QTest::newRow("follows the mouse") << true;
    }

    void followsMouseMove()
    {
        QFETCH(bool, follows);
        Slider slider(nullptr, 0, 0.0f, 1.0f);
        slider.setKnobVisible(false);
        slider.resize(100, 10);
        slider.setFollowsMouseMove(follows);
        QSignalSpy changed(&slider, &Slider::valueChanged);
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(20, 5));
        dragTo(&slider, QPoint(70, 5));
        // The press at 20 of 100 gives 0.2 and one signal. The move to 70 gives 0.7 and a second
        // signal, but only when following is on.
        QCOMPARE(slider.value(), follows ? 0.7f : 0.2f);
        QCOMPARE(changed.size(), follows ? 2 : 1);
    }

    void paintsFillAndKnob()
    {
        QWidget host;
        host.resize(220, 40);
        host.setStyleSheet(QStringLiteral("background: white"));
        auto* slider = new Slider(&host, 0, 0.0f, 1.0f);
        slider->setGeometry(10, 10, 200, 20);
        // Keeps the picture the same wherever the pointer happens to be.
        slider->setHoverHighlight(false);
        // The 20 pixel high knob leaves 200 - 20 = 180 pixels of track. Half of that is 90, so the
        // fill ends at x 100, and the probes at 50 and 150 lie clearly on either side.
        slider->setValue(0.5f);
        QVERIFY(guitest::showAndExpose(&host));
        guitest::saveScreenshot(&host, QStringLiteral("slider-half"));
        const QColor accent = crv::gui::style.accent->color;
        // Track from x 10 to 189: the fill ends at 10 + 90.
        QVERIFY(sameColour(guitest::pixelAt(slider, QPoint(50, 10)), accent));
        QVERIFY(!sameColour(guitest::pixelAt(slider, QPoint(150, 10)), accent));
        // The knob is centred on the fill's end.
        QVERIFY(sameColour(guitest::pixelAt(slider, QPoint(100, 2)), accent));
    }

    void emptyRangeDrawsOnlyTrack()
    {
        // Minimum and maximum are equal, so the value's share of the range would be a division by
        // zero. The slider then draws neither fill nor knob.
        Slider slider(nullptr, 0, 1.0f, 1.0f);
        slider.resize(200, 20);
        slider.setValue(1.0f);
        const QImage image = slider.grab().toImage();
        // Only the pale track: no opaque accent anywhere, nothing on the knob rows.
        for (int x = 0; x < image.width(); ++x) {
            QVERIFY(image.pixelColor(x, 10).alpha() < 128);
            QCOMPARE(image.pixelColor(x, 1).alpha(), 0);
        }
        // Makes sure that a track was painted at all; a blank image would pass the loop above.
        QVERIFY(image.pixelColor(100, 10).alpha() > 0);
    }

    void hoverOutline()
    {
        Slider slider(nullptr, 0, 0.0f, 1.0f);
        slider.resize(100, 20);
        guitest::sendEnter(&slider);
        QVERIFY(slider.isHovered());
        guitest::sendLeave(&slider);
        QVERIFY(!slider.isHovered());
        // Switched off after the pointer has left, so the next check shows that entering no longer
        // sets the hover state.
        slider.setHoverHighlight(false);
        guitest::sendEnter(&slider);
        QVERIFY(!slider.isHovered());
    }
};

BRIVOLA_GUI_TEST_MAIN(TestSlider)
#include "tst_slider.moc"
