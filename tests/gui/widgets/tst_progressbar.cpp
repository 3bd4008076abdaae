// The progress bar's fill, clipping and busy mode on the fake clock.

#include "tests/gui/support/guitest.h"

#include "gui/core/animation.h"
#include "gui/theme/style.h"
#include "gui/widgets/progressbar.h"

using crv::gui::ProgressBar;

namespace {

// Allows 2 steps of difference per channel but demands full opacity, so a translucent pixel never
// counts as fill, even in the accent's hue.
bool isFill(const QColor& c)
{
    const QColor accent = crv::gui::style.accent->color;
    return c.alpha() == 255 && qAbs(c.red() - accent.red()) <= 2 &&
           qAbs(c.green() - accent.green()) <= 2 && qAbs(c.blue() - accent.blue()) <= 2;
}

}  // namespace

class TestProgressBar : public QObject {
    Q_OBJECT

private slots:
    // Runs after each data row too, so no animation left by one case carries over into the next.
    void cleanup() { crv::AnimationManager::instance()->shutdown(); }

    void fillWidth_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("filled");
        QTest::newRow("zero") << 0.0f << 0;
        // 0.4 of 100 on a 200 px bar is 0.8 px: the fraction is dropped, not rounded up to 1.
        QTest::newRow("tiny") << 0.4f << 0;
        QTest::newRow("quarter") << 25.0f << 50;
        // filledWidth() is not capped at the bar: 150 of 100 on 200 px gives 300, and only the
        // painting is cut off.
        QTest::newRow("over the maximum") << 150.0f << 300;
    }

    void fillWidth()
    {
        QFETCH(float, value);
        QFETCH(int, filled);
        QWidget host;
        host.resize(220, 20);
        auto* bar = new ProgressBar(&host, 0.0f, 100.0f, 6);
        bar->setGeometry(10, 7, 200, 6);
        bar->setValue(value);
        QCOMPARE(bar->height(), 6);
        QCOMPARE(bar->filledWidth(), filled);
        QVERIFY(guitest::showAndExpose(&host));
        guitest::saveScreenshot(&host, QStringLiteral("progressbar-%1").arg(filled));
        const QImage image = bar->grab().toImage();
        // A fill of N px covers columns 0 to N - 1, so column 10 is coloured only when N is above
        // 10. With 50 px this one is filled and column 190 is not.
        QCOMPARE(isFill(image.pixelColor(10, 3)), filled > 10);
        QCOMPARE(isFill(image.pixelColor(190, 3)), filled > 190);
        // Clipped at the widget's edge: the host right of it stays clear.
        if (filled > 200)
            QVERIFY(!isFill(guitest::pixelAt(&host, QPoint(214, 10))));
    }

    void emptyRangeDrawsOnlyTrack()
    {
        // Minimum equals maximum, so the share of the range would be a division by zero. The width
        // must come out as 0.
        ProgressBar bar(nullptr, 5.0f, 5.0f, 4);
        bar.resize(100, 4);
        bar.setValue(5.0f);
        QCOMPARE(bar.filledWidth(), 0);
        const QImage image = bar.grab().toImage();
        QVERIFY(image.pixelColor(50, 2).alpha() > 0);
        QVERIFY(!isFill(image.pixelColor(50, 2)));
    }

    void busyTwiceDoesNotRestart()
    {
        guitest::FakeAnimationClock clock;
        ProgressBar bar(nullptr, 0.0f, 100.0f, 4);
        bar.resize(100, 4);
        bar.setValue(10.0f);
        bar.setBusy(true, 1000);
        clock.advance(500);
        const int halfway = bar.busyValue().value();
        QVERIFY2(halfway >= 45 && halfway <= 55, qPrintable(QString::number(halfway)));
        bar.setBusy(true, 1000);
        clock.advance(100);
        // Had the second call restarted the run, 100 ms of 1000 would give about 10, well under
        // halfway.
        QVERIFY(bar.busyValue().value() > halfway);
        QCOMPARE(bar.filledWidth(), bar.busyValue().value());
        // It loops: past the end it starts from empty again.
        clock.advance(500);
        // The clock has moved 1100 ms in all, which is 100 ms into the second pass, so the value
        // is near 10 again.
        QVERIFY(bar.busyValue().value() < halfway);
        bar.setBusy(false);
        QVERIFY(bar.busyValue().isFinished());
        // The value set before busy mode survives it: 10 of 100 on a 100 px bar is 10 px again.
        QCOMPARE(bar.filledWidth(), 10);
    }
};

BRIVOLA_GUI_TEST_MAIN(TestProgressBar)
#include "tst_progressbar.moc"
