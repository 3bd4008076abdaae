// Fades and slides of the animated widget base on a screen scaled by a
// fractional factor: what they paint keeps the device's pixels.

#include "tests/gui/support/guitest.h"

#include "gui/widgets/rvanimatedwidget.h"

#include <QPainter>

#include <cmath>

using crv::gui::RVAnimatedWidget;

namespace {

constexpr qreal kRatio = 1.5;

// Red and blue columns one device pixel wide, red at even device columns.
class Stripes : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const qreal ratio = devicePixelRatioF();
        p.scale(1.0 / ratio, 1.0 / ratio);
        const int w = int(std::lround(width() * ratio));
        const int h = int(std::lround(height() * ratio));
        for (int x = 0; x < w; ++x)
            p.fillRect(x, 0, 1, h, x % 2 ? QColor(0, 0, 255) : QColor(255, 0, 0));
    }
};

class Probe : public RVAnimatedWidget {
public:
    Probe()
    {
        resize(120, 80);
        // At (10, 10): device column 15, so the stripes' colours swap there.
        stripes = new Stripes(this);
        stripes->setGeometry(10, 10, 40, 30);
    }

    QWidget* stripes;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (paintAnimation(p))
            return;
        p.fillRect(rect(), QColor(255, 255, 0));
    }
};

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
           std::abs(a.blue() - b.blue()) <= 8;
}

// Empty when the device columns of the stripes in `image` (a picture of the
// probe at the ratio) alternate between logical x 12 and 48, red at the
// even columns of the stripes (from device column 15);
// else the first wrong column.
QString stripesAt(const QImage& image)
{
    const int row = int(25 * kRatio);
    const int from = int(std::lround(12 * kRatio));
    const int to = int(std::lround(48 * kRatio));
    for (int x = from; x < to; ++x) {
        const QColor expected = (x - 15) % 2 == 0 ? QColor(255, 0, 0) : QColor(0, 0, 255);
        const QColor seen = image.pixelColor(x, row);
        if (!near(seen, expected))
            return QStringLiteral("column %1: %2").arg(x).arg(seen.name());
    }
    return QString();
}

QImage picture(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class TestAnimatedWidgetScaled : public QObject {
    Q_OBJECT

private slots:
    void init() { QCOMPARE(QApplication::primaryScreen()->devicePixelRatio(), kRatio); }
    void cleanup() { crv::AnimationManager::instance()->shutdown(); }

    // The fade paints a snapshot of the children as sharp as they are.
    void fadeKeepsDevicePixels()
    {
        guitest::FakeAnimationClock clock;
        Probe w;
        QVERIFY(guitest::showAndExpose(&w));
        QCOMPARE(w.devicePixelRatioF(), kRatio);
        const QString before = stripesAt(picture(&w));
        QVERIFY2(before.isEmpty(), qPrintable(before));
        w.hideAnimated(100);
        QCOMPARE(w.animationState(), int(RVAnimatedWidget::Hiding));
        QVERIFY(!w.stripes->isVisible());
        const QImage fading = picture(&w);
        guitest::saveScreenshot(&w, QStringLiteral("scaled-fade"));
        const QString seen = stripesAt(fading);
        QVERIFY2(seen.isEmpty(), qPrintable(seen));
    }

    // A slide shows the old content and the new one at the device's pixels:
    // the old one as it starts from the right, the new one as a slide from
    // the left comes to rest (offset 0 before its last step).
    void slideKeepsDevicePixels_data()
    {
        QTest::addColumn<uint>("direction");
        QTest::addColumn<qint64>("after");
        QTest::newRow("old content") << uint(RVAnimatedWidget::FromRight) << qint64(0);
        QTest::newRow("new content") << uint(RVAnimatedWidget::FromLeft) << qint64(90);
    }

    void slideKeepsDevicePixels()
    {
        QFETCH(uint, direction);
        QFETCH(qint64, after);
        const bool oldShown = after == 0;
        guitest::FakeAnimationClock clock;
        Probe old;
        // Only the content looked at has its stripes where they are looked for.
        if (!oldShown)
            old.stripes->move(60, 10);
        QVERIFY(guitest::showAndExpose(&old));
        const QPixmap oldContent = old.grab();
        QCOMPARE(oldContent.devicePixelRatio(), kRatio);
        old.hide();

        Probe w;
        if (oldShown)
            w.stripes->move(60, 10);
        QVERIFY(guitest::showAndExpose(&w));
        w.slideAnimated(oldContent, direction, 100);
        QVERIFY(!w.stripes->isVisible());
        if (after > 0)
            clock.advance(after);
        QCOMPARE(w.animationState(), int(RVAnimatedWidget::SlidingHorizontally));
        QCOMPARE(w.offset(), 0);
        const QImage sliding = picture(&w);
        guitest::saveScreenshot(&w, QStringLiteral("scaled-slide"));
        const QString seen = stripesAt(sliding);
        QVERIFY2(seen.isEmpty(), qPrintable(seen));
    }
};

int main(int argc, char** argv)
{
    // Before the application: the screen's factor is read once.
    qputenv("QT_SCALE_FACTOR", "1.5");
    QApplication app(argc, argv);
    guitest::GuiTestSetup setup;
    TestAnimatedWidgetScaled test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_animatedwidgetscaled.moc"
