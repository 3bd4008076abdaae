// Fades and slides of the animated widget base, and the drop shadow.

#include "tests/gui/support/guitest.h"

#include "gui/theme/style.h"
#include "gui/widgets/rvanimatedwidget.h"
#include "gui/widgets/rvwidgetshadow.h"

#include <QPainter>

using crv::gui::RVAnimatedWidget;
using crv::gui::RVWidgetShadowImpl;

namespace {

class Probe : public RVAnimatedWidget {
public:
    Probe()
    {
        resize(120, 80);
        child = new QWidget(this);
        child->setGeometry(10, 10, 40, 30);
        child->setAutoFillBackground(true);
        QPalette p = child->palette();
        p.setColor(QPalette::Window, QColor(0, 0, 255));
        child->setPalette(p);
    }

    QList<int> finished;
    QWidget* child;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (paintAnimation(p))
            return;
        p.fillRect(rect(), QColor(255, 255, 0));
    }
    void animationFinished(int state) override { finished.append(state); }
};

QPixmap filled(QSize size, QColor color)
{
    QPixmap pixmap(size);
    pixmap.fill(color);
    return pixmap;
}

}  // namespace

class TestAnimatedWidget : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { crv::AnimationManager::instance()->shutdown(); }

    void fadeInShowsChildrenAndReports()
    {
        guitest::FakeAnimationClock clock;
        Probe w;
        w.child->hide();
        w.showAnimated(QPixmap(), 100);
        QVERIFY(w.isVisible());
        QCOMPARE(w.animationState(), int(RVAnimatedWidget::Showing));
        QVERIFY(!w.child->isVisible());
        clock.advance(50);
        QCOMPARE(w.opacity(), 0.5f);
        guitest::saveScreenshot(&w, QStringLiteral("fade-in-half"));
        clock.advance(50);
        QCOMPARE(w.animationState(), int(RVAnimatedWidget::NoAnimation));
        QCOMPARE(w.finished, QList<int>{RVAnimatedWidget::Showing});
        // Hidden before the fade, shown after it.
        QVERIFY(w.child->isVisible());
        guitest::saveScreenshot(&w, QStringLiteral("normal"));
    }

    void showTwiceThenHideThenShow()
    {
        guitest::FakeAnimationClock clock;
        Probe w;
        w.showAnimated(QPixmap(), 100);
        clock.advance(40);
        QCOMPARE(w.opacity(), 0.4f);
        w.showAnimated(QPixmap(), 100);
        QCOMPARE(w.opacity(), 0.4f);
        clock.advance(10);
        QCOMPARE(w.opacity(), 0.5f);  // the first fade goes on
        w.hideAnimated(100);
        QCOMPARE(w.animationState(), int(RVAnimatedWidget::Hiding));
        clock.advance(10);
        clock.advance(20);
        QVERIFY(w.opacity() < 0.5f);
        const float reached = w.opacity();
        w.showAnimated(QPixmap(), 100);
        QCOMPARE(w.opacity(), reached);  // fades in from where it was
        clock.advance(90);
        QVERIFY(w.opacity() < 1.0f);
        clock.advance(10);
        QCOMPARE(w.opacity(), 1.0f);
        QVERIFY(w.finished.isEmpty() == false);
        QCOMPARE(w.finished.last(), int(RVAnimatedWidget::Showing));
    }

    void fadeOutHidesAndReports()
    {
        guitest::FakeAnimationClock clock;
        Probe w;
        QVERIFY(guitest::showAndExpose(&w));
        w.hideAnimated(100);
        QCOMPARE(w.opacity(), 1.0f);
        QVERIFY(w.isVisible());
        QVERIFY(!w.child->isVisible());
        clock.advance(60);
        QVERIFY(w.isVisible());
        guitest::saveScreenshot(&w, QStringLiteral("fade-out"));
        clock.advance(40);
        QVERIFY(!w.isVisible());
        QCOMPARE(w.finished, QList<int>{RVAnimatedWidget::Hiding});
    }

    void hidingEndsFadeAtOnce()
    {
        guitest::FakeAnimationClock clock;
        Probe w;
        w.showAnimated(QPixmap(), 100);
        clock.advance(30);
        w.hide();
        QCOMPARE(w.opacity(), 0.0f);
        QCOMPARE(w.animationState(), int(RVAnimatedWidget::NoAnimation));
        QCOMPARE(w.finished, QList<int>{RVAnimatedWidget::Showing});
    }

    void slideWithoutOldContentOnlyShows()
    {
        guitest::FakeAnimationClock clock;
        Probe w;
        w.slideAnimated(QPixmap(), RVAnimatedWidget::FromLeft, 100);
        QVERIFY(w.isVisible());
        QCOMPARE(w.animationState(), int(RVAnimatedWidget::NoAnimation));
        clock.advance(200);
        QVERIFY(w.finished.isEmpty());
    }

    void slides_data()
    {
        QTest::addColumn<uint>("direction");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("left") << uint(0) << 3 << -120 << 0;
        QTest::newRow("right") << uint(1) << 3 << 0 << -120;
        QTest::newRow("top") << uint(2) << 4 << -80 << 0;
        QTest::newRow("bottom") << uint(3) << 4 << 0 << -80;
    }

    void slides()
    {
        QFETCH(uint, direction);
        QFETCH(int, state);
        QFETCH(int, from);
        QFETCH(int, to);
        guitest::FakeAnimationClock clock;
        Probe w;
        QVERIFY(guitest::showAndExpose(&w));
        w.slideAnimated(filled(w.size(), Qt::red), direction, 100);
        QCOMPARE(w.animationState(), state);
        QCOMPARE(w.offset(), from);
        clock.advance(50);
        QVERIFY(w.offset() != from);
        if (direction == 1) {
            // Old content on the left half of the strip, half slid out.
            QCOMPARE(guitest::pixelAt(&w, QPoint(1, 40)), QColor(Qt::red));
            guitest::saveScreenshot(&w, QStringLiteral("slide"));
        }
        clock.advance(50);
        QCOMPARE(w.offset(), to);
        QCOMPARE(w.finished, QList<int>{state});
        QCOMPARE(guitest::pixelAt(&w, QPoint(100, 70)), QColor(255, 255, 0));
    }

    void fadeLeavesPainterOpacity()
    {
        guitest::FakeAnimationClock clock;
        Probe w;
        w.showAnimated(filled(QSize(10, 10), Qt::green), 100);
        clock.advance(30);
        QPixmap target(w.size());
        target.fill(Qt::black);
        QPainter p(&target);
        QVERIFY(w.paintAnimation(p));
        QCOMPARE(p.opacity(), qreal(w.opacity()));
        p.end();
        // The background is stretched over the whole widget, the snapshot
        // (yellow) over it at 0.3.
        const QColor blend = target.toImage().pixelColor(119, 79);
        QVERIFY2(qAbs(blend.red() - 77) <= 3, qPrintable(blend.name()));
        QCOMPARE(blend.green(), 255);
        QCOMPARE(blend.blue(), 0);
        w.stopAnimation();
        QPainter q(&target);
        QVERIFY(!w.paintAnimation(q));
    }

    void shadowCorners()
    {
        RVWidgetShadowImpl shadow(1);
        shadow.setBackgroundColor(crv::gui::Color(Qt::white));
        shadow.updateShadow(QRect(5, 7, 200, 100), 0);
        const int a = shadow.shadowMargin();
        QCOMPARE(a, crv::gui::style.shadow.size);
        QCOMPARE(shadow.shadowPosition(), QPoint(5, 7));
        const QImage image = shadow.shadowPixmap().toImage();
        QCOMPARE(image.size(), QSize(200, 100));
        const int m = a / 2;
        const int alpha = image.pixelColor(m, m).alpha();
        QVERIFY(alpha > 0);
        QVERIFY(alpha < 96);
        // The four corners are turned copies of one image.
        QCOMPARE(image.pixelColor(199 - m, m).alpha(), alpha);
        QCOMPARE(image.pixelColor(199 - m, 99 - m).alpha(), alpha);
        QCOMPARE(image.pixelColor(m, 99 - m).alpha(), alpha);
        // Softer towards the outer border; the edges match each other.
        QVERIFY(image.pixelColor(0, 0).alpha() < alpha);
        const int edge = image.pixelColor(100, m).alpha();
        QVERIFY(edge > 0);
        QCOMPARE(image.pixelColor(199 - m, 50).alpha(), edge);
        QCOMPARE(image.pixelColor(100, 99 - m).alpha(), edge);
        QCOMPARE(image.pixelColor(m, 50).alpha(), edge);
        // The background fills the inside.
        QCOMPARE(image.pixelColor(a, a), QColor(Qt::white));
        QCOMPARE(image.pixelColor(100, 50), QColor(Qt::white));

        RVWidgetShadowImpl wide(0);
        QCOMPARE(wide.shadowMargin(), 20);
    }

    void shadowBandFadesFromTheCard_data()
    {
        QTest::addColumn<int>("sizeIndex");
        QTest::newRow("dialog") << 0;
        QTest::newRow("menu") << 1;
    }

    // Darkest next to the card, fading out towards the band's outer border,
    // with no clear gap between the card and the shadow.
    void shadowBandFadesFromTheCard()
    {
        QFETCH(int, sizeIndex);
        RVWidgetShadowImpl shadow{quint8(sizeIndex)};
        shadow.setBackgroundColor(crv::gui::Color(Qt::white));
        shadow.updateShadow(QRect(0, 0, 300, 200), 0);
        const int a = shadow.shadowMargin();
        const QImage image = shadow.shadowPixmap().toImage();
        const QPoint inward[4] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
        const QPoint outer[4] = {{150, 0}, {299, 100}, {150, 199}, {0, 100}};
        for (int side = 0; side < 4; ++side) {
            QVector<int> alphas;
            for (int step = 0; step < a; ++step)
                alphas.append(image.pixelColor(outer[side] + inward[side] * step).alpha());
            QVERIFY2(alphas.last() > 0, qPrintable(QString::number(side)));
            for (int step = 1; step < a; ++step)
                QVERIFY2(alphas.at(step) >= alphas.at(step - 1),
                         qPrintable(QStringLiteral("side %1 step %2").arg(side).arg(step)));
            QVERIFY(alphas.first() < alphas.last());
        }
    }

    void shadowOffDrawsNothing()
    {
        RVWidgetShadowImpl shadow(1);
        shadow.setShadowEnabled(false);
        QCOMPARE(shadow.shadowMargin(), 0);
        shadow.updateShadow(QRect(0, 0, 60, 40), 4);
        QImage target(60, 40, QImage::Format_ARGB32);
        target.fill(Qt::black);
        QPainter p(&target);
        shadow.drawShadow(p);
        p.end();
        QCOMPARE(target.pixelColor(30, 20), QColor(Qt::black));
        QCOMPARE(target.pixelColor(0, 0), QColor(Qt::black));
    }

    void missingImageGivesGrey()
    {
        crv::gui::RVPixmap*& slot = crv::gui::style.pixmaps[167];
        crv::gui::RVPixmap* kept = slot;
        crv::gui::RVPixmap missing;
        slot = &missing;
        RVWidgetShadowImpl shadow(1);
        shadow.updateShadow(QRect(0, 0, 30, 20), 4);
        slot = kept;
        const QImage image = shadow.shadowPixmap().toImage();
        QCOMPARE(image.size(), QSize(30, 20));
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::gray));
        QCOMPARE(image.pixelColor(15, 10), QColor(Qt::gray));
        QCOMPARE(image.pixelColor(29, 19), QColor(Qt::gray));
    }
};

BRIVOLA_GUI_TEST_MAIN(TestAnimatedWidget)

#include "tst_animatedwidget.moc"
