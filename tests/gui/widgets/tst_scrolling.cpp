// The overlay scroll bar, the scroll area and the list view.

#include "tests/gui/support/guitest.h"

#include "gui/theme/style.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/scrollarea.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPicture>
#include <QScrollBar>
#include <QStringListModel>

using crv::gui::ListView;
using crv::gui::RVAnimatedWidget;
using crv::gui::ScrollArea;
using crv::gui::ScrollBar;

namespace {

const crv::gui::Style& st()
{
    return crv::gui::style;
}

// The height alone matters to the tests: it decides whether there is a scroll range. The widget
// has no parent until a test passes it to setWidget().
QWidget* content(int height)
{
    auto* w = new QWidget;
    w->resize(100, height);
    return w;
}

// Records the presses that reach it.
class Host : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// The model belongs to `parent`. A count of 0 gives a model without rows, which emptyText() tests
// separately from having no model.
QStringListModel* rows(QObject* parent, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("Row %1").arg(i);
    return new QStringListModel(list, parent);
}

}  // namespace

class TestScrolling : public QObject {
    Q_OBJECT

private slots:
    // Ends animations that a test leaves running, such as a bar still fading, so they do not reach
    // the next test.
    void cleanup() { crv::AnimationManager::instance()->shutdown(); }

    void noRangeNeverShows()
    {
        // Declared before the area, so it is destroyed after it, and the area's animations have
        // their clock until the end.
        guitest::FakeAnimationClock clock;
        ScrollArea area(nullptr, 0);
        area.resize(120, 200);
        area.setWidget(content(100));
        QVERIFY(guitest::showAndExpose(&area));
        QCOMPARE(area.verticalScrollBar()->maximum(), 0);
        guitest::sendEnter(&area);
        // Neither the mouse nor a direct request may show a bar that has nothing to scroll: 100 px
        // of content fit in 200.
        area.revealScrollBar();
        clock.advance(300);
        QVERIFY(!area.overlayScrollBar()->isVisible());
        QCOMPARE(area.overlayScrollBar()->handleRect(), QRect(0, 0, 0, 0));
    }

    void rangeLostHidesAtOnce()
    {
        guitest::FakeAnimationClock clock;
        ScrollArea area(nullptr, 0);
        area.resize(120, 200);
        QWidget* c = content(1000);
        area.setWidget(c);
        QVERIFY(guitest::showAndExpose(&area));
        ScrollBar* bar = area.overlayScrollBar();
        QVERIFY(bar->isVisible());  // a range change shows it
        // The clock has not moved since the area was shown, so the fade-in has only begun.
        QCOMPARE(bar->animationState(), int(RVAnimatedWidget::Showing));
        clock.advance(260);
        // A range change restarts the pause before hiding.
        c->resize(100, 1200);
        QVERIFY(bar->isHideTimerActive());
        guitest::saveScreenshot(&area, QStringLiteral("scrollarea-normal"));
        // The content now fits. The bar has to vanish without a fade, which is why the clock is
        // not advanced before the checks.
        c->resize(100, 100);
        QCOMPARE(area.verticalScrollBar()->maximum(), 0);
        QVERIFY(!bar->isVisible());
        QVERIFY(bar->isAnimationStopped());
    }

    void hoverOnlyFlagKeepsBarHidden()
    {
        guitest::FakeAnimationClock clock;
        ScrollArea area(nullptr, ScrollArea::ScrollBarOnHoverOnly);
        area.resize(120, 200);
        QVERIFY(guitest::showAndExpose(&area));
        // The area must count as left before the content arrives. The range change that follows
        // would show an ordinary bar, as in rangeLostHidesAtOnce().
        guitest::sendLeave(&area);
        area.setWidget(content(1000));
        QVERIFY(area.verticalScrollBar()->maximum() > 0);
        clock.advance(300);
        QVERIFY(!area.overlayScrollBar()->isVisible());
        // The mouse over the area reveals it.
        guitest::sendEnter(&area);
        // Visible straight from the enter event, before the clock moves; and with the mouse over
        // the area, no hiding is scheduled.
        QVERIFY(area.overlayScrollBar()->isVisible());
        QVERIFY(!area.overlayScrollBar()->isHideTimerActive());
    }

    void barWidthAndPlace_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("width");
        QTest::newRow("normal") << 0 << st().px10;
        QTest::newRow("narrow") << int(ScrollArea::NarrowScrollBar) << st().px8;
    }

    void barWidthAndPlace()
    {
        QFETCH(int, flags);
        QFETCH(int, width);
        ScrollArea area(nullptr, flags);
        area.resize(150, 210);
        area.setWidget(content(1000));
        QVERIFY(guitest::showAndExpose(&area));
        // The second size is wider and lower, so a bar placed only once would be wrong both in
        // position and in height.
        for (const QSize size : {QSize(150, 210), QSize(300, 120)}) {
            area.resize(size);
            QCOMPARE(area.overlayScrollBar()->geometry(),
                     QRect(size.width() - width, 0, width, size.height()));
        }
    }

    void handleHasMinimumAndReachesBottom()
    {
        ScrollArea area(nullptr, 0);
        area.resize(120, 200);
        area.setWidget(content(50000));
        QVERIFY(guitest::showAndExpose(&area));
        ScrollBar* bar = area.overlayScrollBar();
        // The page's share would be 200 * 200 / 50000 = 0.8 px, too small to see or grab, so the
        // minimum height applies.
        QCOMPARE(bar->handleRect().height(), st().px24);
        QCOMPARE(bar->handleRect().top(), 0);
        area.scrollTo(area.verticalScrollBar()->maximum());
        QCOMPARE(bar->handleRect().height(), st().px24);
        // QRect::bottom() is the last row inside, 199 for a bar of 200 px. One pixel less is
        // accepted for rounding, but never one beyond the bar.
        QVERIFY2(bar->handleRect().bottom() >= bar->height() - 2,
                 qPrintable(QString::number(bar->handleRect().bottom())));
        QVERIFY(bar->handleRect().bottom() <= bar->height() - 1);
        // A short content: the handle is the page's share.
        area.widget()->resize(100, 400);
        // 200 px of page in 400 px of content is one half, so the handle takes 100 of the 200 px.
        QCOMPARE(bar->handleRect().height(), 100);
    }

    void grooveClickCentresHandle()
    {
        guitest::FakeAnimationClock clock;
        ScrollArea area(nullptr, 0);
        area.resize(120, 200);
        area.setWidget(content(2000));
        QVERIFY(guitest::showAndExpose(&area));
        clock.advance(300);
        ScrollBar* bar = area.overlayScrollBar();
        QScrollBar* v = area.verticalScrollBar();
        const int half = bar->handleRect().height() / 2;
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(3, 120));
        // The handle's top goes to the click less half its height: a 24 px handle clicked at 120
        // starts at 108. Dividing by ratio() turns pixels of the groove into a scroll value, which
        // is cut to a whole number.
        QCOMPARE(v->value(), int((120 - half) / bar->ratio()));
        QVERIFY(qAbs(bar->handleRect().center().y() - 120) <= 2);
        guitest::saveScreenshot(&area, QStringLiteral("scrollbar-pressed"));
        // The drag counts from the press in global coordinates.
        const int pressValue = v->value();
        QTest::mouseMove(bar, QPoint(3, 130));
        // The pointer went from 120 to 130, so the value grows by 10 px of groove divided by the
        // ratio.
        QCOMPARE(v->value(), int(10 / bar->ratio() + pressValue));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(3, 130));
        // Half the handle does not fit above y 1, so the position would be negative and is held at
        // 0. The press at 199 is held at the maximum in the same way.
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(3, 1));
        QCOMPARE(v->value(), 0);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(3, 1));
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(3, 199));
        QCOMPARE(v->value(), v->maximum());
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(3, 199));
    }

    void hideTimerSparesHoveredArea()
    {
        guitest::FakeAnimationClock clock;
        ScrollArea area(nullptr, 0);
        area.resize(120, 200);
        area.setWidget(content(2000));
        QVERIFY(guitest::showAndExpose(&area));
        // Lets the fade-in finish, so that a stopped animation below means that hiding was not
        // started.
        clock.advance(300);
        ScrollBar* bar = area.overlayScrollBar();
        // Fakes the hover through the attribute that Qt itself sets, without moving a real
        // pointer. The timeout is then called directly instead of waited for.
        area.setAttribute(Qt::WA_UnderMouse, true);
        bar->onHideTimeout();
        QVERIFY(bar->isAnimationStopped());
        area.setAttribute(Qt::WA_UnderMouse, false);
        bar->onHideTimeout();
        QCOMPARE(bar->animationState(), int(RVAnimatedWidget::Hiding));
        clock.advance(200);
        QVERIFY(!bar->isVisible());
    }

    void topLineOnlyWhenScrolled()
    {
        ScrollArea area(nullptr, ScrollArea::TopLineWhenScrolled);
        area.resize(120, 200);
        area.setWidget(content(2000));
        // The line is on the viewport, under a content that paints nothing.
        area.widget()->setAutoFillBackground(false);
        QVERIFY(guitest::showAndExpose(&area));
        const QPoint at(40, 0);
        QVERIFY(guitest::pixelAt(&area, at) != st().separator->color);
        // A single pixel of scrolling is enough for the line, and going back to 0 removes it.
        area.scrollTo(1);
        QCOMPARE(guitest::pixelAt(&area, at), st().separator->color);
        area.scrollTo(0);
        QVERIFY(guitest::pixelAt(&area, at) != st().separator->color);
    }

    // The list view.

    void emptyText_data()
    {
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<bool>("shown");
        // -1 stands for never calling setModel(), so the view has to cope with a null model when
        // it paints the text.
        QTest::newRow("no model") << -1 << true;
        QTest::newRow("no rows") << 0 << true;
        QTest::newRow("one row") << 1 << false;
    }

    void emptyText()
    {
        QFETCH(int, rowCount);
        QFETCH(bool, shown);
        ListView view(nullptr, 0);
        view.resize(200, 120);
        if (rowCount >= 0)
            view.setModel(rows(&view, rowCount));
        // Long enough to reach the right half of the view, where a row's text does not. That is
        // how the scan tells the two apart.
        view.setEmptyText(QStringLiteral("Nothing found in this list at all, not a single entry"));
        QVERIFY(guitest::showAndExpose(&view));
        const QImage image = view.grab().toImage();
        const QColor grey = st().secondaryText->color;
        bool found = false;
        // The scan covers one line of text below the top margin.
        const int bottom = st().px8 + st().fontRegular14->height;
        for (int y = st().px8; y < bottom && !found; ++y) {
            // Right of where a row's short text ends.
            for (int x = image.width() / 2; x < image.width() && !found; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Smoothed letters blend into the background, so a near match is accepted and one
                // such pixel is enough; the loops stop at the first.
                found = qAbs(c.red() - grey.red()) < 8 && qAbs(c.green() - grey.green()) < 8;
            }
        }
        QCOMPARE(found, shown);
        guitest::saveScreenshot(&view, QStringLiteral("listview-rows-%1").arg(rowCount));
    }

    void pressOnEmptyAreaReachesParent()
    {
        Host host;
        host.resize(200, 200);
        auto* view = new ListView(&host, 0);
        view->setGeometry(0, 0, 200, 200);
        view->setModel(rows(view, 2));
        QVERIFY(guitest::showAndExpose(&host));
        const int rowHeight = view->visualRect(view->model()->index(0, 0)).height();
        // Two rows end at 2 * rowHeight, so this point is below the last one, where the view has
        // no item to select.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(20, 3 * rowHeight + 5));
        QCOMPARE(host.presses, 1);
        QVERIFY(!view->currentIndex().isValid());
        QVERIFY(view->selectionModel()->selectedIndexes().isEmpty());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(20, rowHeight + 2));
        QCOMPARE(view->currentIndex().row(), 1);
        // The parent gets the press on a row too, in addition to the view making that row current.
        QCOMPARE(host.presses, 2);
    }

    void hoverSelects()
    {
        ListView view(nullptr, ListView::HoverSelects | ListView::HandCursor);
        view.resize(200, 200);
        view.setModel(rows(&view, 3));
        QVERIFY(guitest::showAndExpose(&view));
        // Row index 2, the last of the three rows. Nothing is clicked, so the current index can
        // only come from the hover.
        const QRect second = view.visualRect(view.model()->index(2, 0));
        QTest::mouseMove(view.viewport(), second.center());
        QTRY_COMPARE_WITH_TIMEOUT(view.currentIndex().row(), 2, 1000);
        QCOMPARE(view.cursor().shape(), Qt::PointingHandCursor);
        guitest::saveScreenshot(&view, QStringLiteral("listview-hovered"));
        guitest::sendLeave(&view);
        // The hand belongs to the hovered row, so leaving the view has to bring the arrow back.
        QCOMPARE(view.cursor().shape(), Qt::ArrowCursor);
    }

    void separatorLines()
    {
        ListView view(nullptr, ListView::TopLineWhenScrolled | ListView::BottomLineWhenMore);
        view.resize(200, 150);
        view.setModel(rows(&view, 100));
        QVERIFY(guitest::showAndExpose(&view));
        QScrollBar* v = view.verticalScrollBar();
        QVERIFY(v->maximum() > 0);
        const QColor line = st().separator->color;
        // Far enough right to miss the short row texts, which could otherwise be read in place of
        // the line.
        const QPoint top(150, 0);
        const QPoint bottom(150, view.height() - st().px1);
        QVERIFY(guitest::pixelAt(&view, top) != line);
        // At the top there are rows below but none above, so only the bottom line is drawn. At the
        // maximum it is the other way round, and in between both may show.
        QCOMPARE(guitest::pixelAt(&view, bottom), line);
        v->setValue(1);
        QCOMPARE(guitest::pixelAt(&view, top), line);
        v->setValue(v->maximum());
        QCOMPARE(guitest::pixelAt(&view, top), line);
        QVERIFY(guitest::pixelAt(&view, bottom) != line);
    }

    void listScrollBarHugsRight()
    {
        ListView view(nullptr, ListView::HideScrollBarOnLeave);
        view.resize(200, 150);
        view.setModel(rows(&view, 100));
        QVERIFY(guitest::showAndExpose(&view));
        // The list's bar is px8 wide without any flag for it, while the scroll area needs
        // NarrowScrollBar for that width.
        QCOMPARE(view.overlayScrollBar()->geometry(), QRect(200 - st().px8, 0, st().px8, 150));
        guitest::FakeAnimationClock clock;
        guitest::sendEnter(&view);
        clock.advance(300);
        QVERIFY(view.overlayScrollBar()->isVisible());
        guitest::sendLeave(&view);
        // The fade-out begins with the leave event itself: the clock has not moved since, so no
        // pause comes first.
        QCOMPARE(view.overlayScrollBar()->animationState(), int(RVAnimatedWidget::Hiding));
    }

    // A list sized to thousands of rows inside another scroll area (the
    // members of a large group in its profile) gets one row more than it
    // fits: its own bar, as tall as the list, fades in without holding the
    // GUI, and draws where it shows.
    void tallListBarInScrollArea()
    {
        guitest::FakeAnimationClock clock;
        ScrollArea outer(nullptr, 0);
        outer.resize(400, 300);
        auto* view = new ListView(nullptr, 0);
        QStringListModel* model = rows(view, 20000);
        view->setModel(model);
        // Lets the view measure one row for all 20000 instead of each of them.
        view->setUniformItemSizes(true);
        const int row = view->sizeHintForRow(0);
        QVERIFY(row > 0);
        // Exactly as tall as its rows, so the view has no range of its own yet and its bar has no
        // reason to show.
        view->resize(300, 20000 * row);
        outer.setWidget(view);
        QVERIFY(guitest::showAndExpose(&outer));
        ScrollBar* bar = view->overlayScrollBar();
        // Enough time for a bar shown during the setup to fade out again.
        clock.advance(3000);
        QVERIFY(!bar->isVisible());
        // Inside the groove, in the part that shows.
        const QPoint inBar = bar->mapTo(&outer, QPoint(bar->width() / 2, 150));
        QVERIFY(outer.rect().contains(inBar));
        const QColor before = guitest::pixelAt(&outer, inBar);

        // One row more than fits gives the view a range, and that shows its bar.
        model->insertRows(0, 1);
        // The view lays out its new row later from the event loop, so this waits in real time, not
        // on the fake clock.
        QVERIFY(QTest::qWaitFor([&] { return bar->isVisible(); }, 5000));
        QVERIFY(view->verticalScrollBar()->maximum() > 0);
        // The fade's snapshot covers the part that shows, where it is drawn.
        QCOMPARE(bar->animationState(), int(RVAnimatedWidget::Showing));
        // A picture records what is painted, and its bounding box tells how large an area was
        // drawn. The painter has its own block because it must be finished before the picture is
        // read.
        QPicture fading;
        {
            QPainter painter(&fading);
            QVERIFY(bar->paintAnimation(painter));
        }
        const QRect faded = fading.boundingRect();
        QVERIFY(!faded.isEmpty());
        // Two visible heights are 600 px, while the bar is at least 20000 px tall. A snapshot of
        // the whole bar would be far over the limit and slow to make.
        QVERIFY2(faded.height() < 2 * outer.height(), qPrintable(QString::number(faded.height())));
        clock.advance(125);
        outer.repaint();
        QCOMPARE(bar->animationState(), int(RVAnimatedWidget::Showing));
        // Part of the way through the fade the pixel already differs, so the snapshot is drawn in
        // the right place and not merely at the right size.
        QVERIFY(guitest::pixelAt(&outer, inBar) != before);
        clock.advance(300);
        outer.repaint();
        QVERIFY(guitest::pixelAt(&outer, inBar) != before);
        // What a paint of the whole bar draws stays near the part that
        // shows, not the list's height.
        QPicture picture;
        {
            QPainter painter(&picture);
            // The empty region asks for the whole widget and the empty flags leave out background
            // and children, so the picture holds only what the bar itself paints.
            bar->render(&painter, QPoint(), QRegion(), QWidget::RenderFlags());
        }
        const QRect drawn = picture.boundingRect();
        QVERIFY(!drawn.isEmpty());
        QVERIFY2(drawn.height() < 2 * outer.height(), qPrintable(QString::number(drawn.height())));
    }
};

BRIVOLA_GUI_TEST_MAIN(TestScrolling)

#include "tst_scrolling.moc"
