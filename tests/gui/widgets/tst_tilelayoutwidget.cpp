// The tile layout widget on a real X server: hover, close icons, selection,
// merged repaints counted in paint events, and the pixels of its states.

#include "tests/gui/support/guitest.h"

#include "gui/theme/rvpixmap.h"
#include "gui/theme/style.h"
#include "gui/widgets/tilelayoutwidget.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>

#include <memory>

using crv::gui::RVPixmap;
using crv::gui::TileLayout;
using crv::gui::TileLayoutItem;
using crv::gui::TileLayoutWidget;

namespace {

// The fill of the test tiles. The pixel checks tell it apart from both test icons, so a color read
// at a point says what was painted there last.
const QColor kTileColor(40, 90, 160);
const QColor kBlueIcon(0, 0, 255);
const QColor kWhiteIcon(255, 255, 255);

// A tile without content of its own. It fills its whole rectangle with one color, so another color
// inside it means that the widget painted something on top, and it counts click() calls for
// comparison with the itemSelected signal.
class PlainTile : public TileLayoutItem {
public:
    PlainTile(TileLayout* layout, int w, int h) : TileLayoutItem(layout, w, h, false) {}
    void draw(QPainter& painter) override { painter.fillRect(rect(), kTileColor); }
    void click() override { ++clicks; }
    int clicks = 0;
};

// Counts its paint events and the region of each.
class CountingWidget : public TileLayoutWidget {
public:
    explicit CountingWidget(int minRowHeight) : TileLayoutWidget(nullptr, minRowHeight) {}
    // clear() runs here, while the members of this class are still alive; they are destroyed only
    // after this body and before the base class destructor.
    ~CountingWidget() override { clear(); }

    // One entry for each paint event, however many rectangles its region has, so size() is the
    // number of repaints. Tests clear the list just before the step they measure.
    QList<QRegion> paints;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // Noted before the base class paints, so the entry holds what Qt asked for.
        paints.append(event->region());
        TileLayoutWidget::paintEvent(event);
    }
};

// Makes a one-color square icon, so that a single pixel read near its center identifies it. The
// caller owns the result and has to delete it.
RVPixmap* iconOf(const QColor& color, int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(color);
    return new RVPixmap(pixmap, false, 1.0f);
}

// A pointer move delivered at once: the X pointer itself may lag behind.
void moveTo(QWidget* widget, const QPoint& at)
{
    // No button is pressed, so the widget sees a hover and not a drag. Local and global positions
    // name the same point.
    QMouseEvent event(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Runs the posted events, so that queued calls and repaints happen.
void flush()
{
    // The first pass runs the queued calls. These may ask for repaints, which are events as well,
    // so event processing and a second pass follow to deliver what was posted meanwhile.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

}  // namespace

// Each test gets a new widget from init() with tile 11 on the left and tile 12 on the right, 5
// pixels apart, already shown, without hover and with an empty paint list. A test moves the
// pointer with moveTo(), calls flush() where it needs the repaint, and then reads signals, paint
// regions or pixels. The close icons live in the global style table, which initTestCase() changes
// for the whole run and cleanupTestCase() puts back.
class TestTileLayoutWidget : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Test icons in the close icon slots until the icon table fills them.
        for (int slot : {TileLayout::kCloseBlueSlot, TileLayout::kCloseWhiteSlot,
                         TileLayout::kCloseSmallSlot}) {
            // Keeps the table's own pointer: cleanupTestCase() puts it back, and
            // smallCloseIconShowsOnlyTheCross() needs the real icon.
            saved_[slot] = crv::gui::style.pixmaps[slot];
        }
        crv::gui::style.pixmaps[TileLayout::kCloseBlueSlot] = blue_ = iconOf(kBlueIcon, 12);
        crv::gui::style.pixmaps[TileLayout::kCloseWhiteSlot] = white_ = iconOf(kWhiteIcon, 12);
        // Alpha 128 lets about half of what lies below show through, which
        // smallCloseIconOnEveryTile() relies on.
        crv::gui::style.pixmaps[TileLayout::kCloseSmallSlot] = small_ =
            iconOf(QColor(20, 20, 20, 128), 10);
    }

    void cleanupTestCase()
    {
        // The old pointers go back before the test icons are deleted, so that the global table
        // does not point to freed icons.
        for (auto it = saved_.cbegin(); it != saved_.cend(); ++it)
            crv::gui::style.pixmaps[it.key()] = it.value();
        delete blue_;
        delete white_;
        delete small_;
    }

    // Qt Test calls this before each test function and, for a data-driven one, before each row, so
    // no hover state, close mode or click count carries over.
    void init()
    {
        widget_ = std::make_unique<CountingWidget>(100);
        widget_->setSpacing(5);
        widget_->setFrameWidth(1);
        widget_->setWidth(400, false);
        first_ = new PlainTile(widget_.get(), 400, 300);
        second_ = new PlainTile(widget_.get(), 300, 400);
        QVERIFY(widget_->addItem(11, first_));
        QVERIFY(widget_->addItem(12, second_));
        widget_->relayout();
        widget_->move(40, 40);
        QVERIFY(guitest::showAndExpose(widget_.get()));
        // The X pointer may happen to lie over the new window. The leave makes the tests start
        // without a hovered tile.
        guitest::sendLeave(widget_.get());
        flush();
        // Drops the paints caused by showing the window, so that the counts start at zero.
        widget_->paints.clear();
    }

    void cleanup() { widget_.reset(); }

    void sizeFollowsTheLayout()
    {
        QCOMPARE(widget_->size(), QSize(400, 191));
        // The call is qualified because the widget has a geometry() from QWidget too. That one
        // would start at the window position, (40, 40), while the layout's starts at (0, 0).
        QCOMPARE(widget_->TileLayout::geometry(), QRect(0, 0, 400, 191));
        QCOMPARE(guitest::pixelAt(widget_.get(), first_->rect().center()), kTileColor);
        guitest::saveScreenshot(widget_.get(), QStringLiteral("tiles"));
    }

    void closeIconRepaintsOnce()
    {
        widget_->setCloseMode(1);
        const QPoint body = first_->rect().center();
        moveTo(widget_.get(), body);
        flush();
        QVERIFY(first_->isHovered());
        QVERIFY(!first_->isCloseHovered());
        // The test icon is 12 pixels wide and ends px5 before the tile's right edge, so its center
        // lies 6 pixels further in. Vertically it is 6 below closeIconTop(), which counts from the
        // top of the tile.
        const QPoint iconCenter(first_->rect().right() - crv::gui::style.px5 - 6,
                                first_->rect().top() + first_->closeIconTop() + 6);
        QCOMPARE(guitest::pixelAt(widget_.get(), iconCenter), kBlueIcon);
        guitest::saveScreenshot(widget_.get(), QStringLiteral("hovered"));

        widget_->paints.clear();
        moveTo(widget_.get(), iconCenter);
        flush();
        QVERIFY(first_->isCloseHovered());
        QCOMPARE(widget_->paints.size(), 1);
        // The repaint covers the tile with its surroundings, since the hover frame lies outside
        // the tile's rectangle. grownRect() may reach past the widget, but a paint region cannot,
        // hence the intersection.
        QCOMPARE(widget_->paints.first().boundingRect(),
                 widget_->grownRect(first_) & widget_->rect());
        QCOMPARE(guitest::pixelAt(widget_.get(), iconCenter), kWhiteIcon);
        guitest::saveScreenshot(widget_.get(), QStringLiteral("close-hovered"));

        widget_->paints.clear();
        // One pixel further is still on the icon. No state changes, so no repaint may be asked
        // for.
        moveTo(widget_.get(), iconCenter + QPoint(1, 1));
        flush();
        QVERIFY(widget_->paints.isEmpty());

        moveTo(widget_.get(), body);
        flush();
        QCOMPARE(widget_->paints.size(), 1);
        QCOMPARE(guitest::pixelAt(widget_.get(), iconCenter), kBlueIcon);
    }

    void smallCloseIconOnEveryTile()
    {
        widget_->setCloseMode(2);
        widget_->setSmallCloseIcon(true);
        widget_->update();
        flush();
        // The second tile is used because the pointer has not entered it: its icon has to show
        // without hover.
        const QRect tile = second_->rect();
        const QPoint inSquare(tile.right() - crv::gui::style.px5 - 5,
                              tile.top() + second_->closeIconTop() + 5);
        // The half-transparent icon over the square's background.
        const QColor shown = guitest::pixelAt(widget_.get(), inSquare);
        QVERIFY(shown != kTileColor);
        // The icon is an even grey, (20, 20, 20), so any lead of blue over red comes from the
        // background that shines through.
        QVERIFY(shown.blue() > shown.red());
        guitest::saveScreenshot(widget_.get(), QStringLiteral("small-close"));
    }

    // The table's small close icon is a cut-out: its square hides the fill
    // painted under it except along the cross.
    void smallCloseIconShowsOnlyTheCross()
    {
        // The slot now holds the test icon, so the table's own one comes from saved_. value()
        // gives null for a missing key, which the next check catches.
        RVPixmap* table = saved_.value(TileLayout::kCloseSmallSlot);
        QVERIFY2(table && !table->isNull(), "the icon table has no small close icon");
        crv::gui::style.pixmaps[TileLayout::kCloseSmallSlot] = table;
        // A failed check returns from the function at once. The guard puts the test icon back on
        // that path too, so later tests find the slot as initTestCase() left it.
        const auto restore =
            qScopeGuard([this] { crv::gui::style.pixmaps[TileLayout::kCloseSmallSlot] = small_; });
        widget_->setCloseMode(2);
        widget_->setSmallCloseIcon(true);
        widget_->update();
        flush();
        const QRect tile = second_->rect();
        const QRect icon(tile.right() - crv::gui::style.px5 - table->width(),
                         tile.top() + second_->closeIconTop(), table->width(), table->height());
        // The helper gives a description of the first problem or an empty string, so the text
        // itself serves as the failure message.
        const QString mismatch = guitest::crossIconMismatch(
            widget_->grab().toImage(), icon, Qt::white, crv::gui::style.controlIcon->color);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        guitest::saveScreenshot(widget_.get(), QStringLiteral("small-close-table-icon"));
    }

    // The columns give the expected number of signals. In mode 0 a release over the icon counts as
    // a click on the tile; in modes 1 and 2 it closes the tile and must not select it as well.
    void releaseOverTheCloseIcon_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("closed");
        QTest::newRow("mode 0 selects") << 0 << 1 << 0;
        QTest::newRow("mode 1 closes") << 1 << 0 << 1;
        QTest::newRow("mode 2 closes") << 2 << 0 << 1;
    }

    void releaseOverTheCloseIcon()
    {
        QFETCH(int, mode);
        QFETCH(int, selected);
        QFETCH(int, closed);
        widget_->setCloseMode(mode);
        QSignalSpy selectedSpy(widget_.get(), &TileLayoutWidget::itemSelected);
        QSignalSpy closedSpy(widget_.get(), &TileLayoutWidget::itemClosed);
        const QPoint iconCenter(first_->rect().right() - crv::gui::style.px5 - 6,
                                first_->rect().top() + first_->closeIconTop() + 6);
        moveTo(widget_.get(), first_->rect().center());
        moveTo(widget_.get(), iconCenter);
        // Holds in all three modes, mode 0 included: the mode decides what the release does, not
        // whether the icon counts as hovered.
        QVERIFY(first_->isCloseHovered());
        QTest::mouseClick(widget_.get(), Qt::LeftButton, {}, iconCenter);
        QCOMPARE(selectedSpy.size(), selected);
        QCOMPARE(closedSpy.size(), closed);
        // click() goes along with itemSelected, so closing a tile must leave the counter at 0.
        QCOMPARE(first_->clicks, selected);
        // In mode 0 the spy is empty and first() would have nothing to return.
        if (closed)
            QCOMPARE(closedSpy.first().first().toULongLong(), 11ull);
    }

    void leftReleaseSelectsRightDoesNot()
    {
        QSignalSpy selected(widget_.get(), &TileLayoutWidget::itemSelected);
        const QPoint at = second_->rect().center();
        moveTo(widget_.get(), at);
        // The right button comes first, so the later count of 1 can only stem from the left one.
        QTest::mouseClick(widget_.get(), Qt::RightButton, {}, at);
        QCOMPARE(selected.size(), 0);
        QTest::mouseClick(widget_.get(), Qt::LeftButton, {}, at);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().toULongLong(), 12ull);
        QCOMPARE(second_->clicks, 1);
        QCOMPARE(widget_->cursor().shape(), Qt::PointingHandCursor);
    }

    void hoverSignalsAndLeave()
    {
        QSignalSpy hovered(widget_.get(), &TileLayoutWidget::itemHovered);
        moveTo(widget_.get(), first_->rect().center());
        // Still inside the first tile: itemHovered reports entering a tile, not each move within
        // it.
        moveTo(widget_.get(), first_->rect().center() + QPoint(3, 2));
        QCOMPARE(hovered.size(), 1);
        QCOMPARE(hovered.first().first().toULongLong(), 11ull);
        // The gap between the tiles.
        moveTo(widget_.get(), QPoint(first_->rect().right() + 3, 50));
        // Leaving a tile for the gap resets the hovered item but sends no signal, so the count
        // stays at 1 until the second tile is entered.
        QCOMPARE(widget_->hoveredItem(), nullptr);
        QCOMPARE(hovered.size(), 1);
        moveTo(widget_.get(), second_->rect().center());
        QCOMPARE(hovered.size(), 2);
        QCOMPARE(hovered.last().first().toULongLong(), 12ull);
        flush();
        // The hover frame: accent outside, white inside.
        const QRect r = second_->rect();
        QCOMPARE(guitest::pixelAt(widget_.get(), QPoint(r.left() - 1, r.center().y())),
                 crv::gui::style.accent->color);

        widget_->setCloseMode(1);
        // Set by hand, without a move to the icon, so that the leave has both hover flags to
        // clear.
        second_->setCloseHovered(true);
        guitest::sendLeave(widget_.get());
        QCOMPARE(widget_->hoveredItem(), nullptr);
        QVERIFY(!second_->isHovered());
        QVERIFY(!second_->isCloseHovered());
    }

    void twoScheduledUpdatesGiveOneRepaint()
    {
        widget_->scheduleItemUpdate(12);
        widget_->scheduleItemUpdate(12);
        // Scheduling only queues the work: nothing is painted before the events run, which gives
        // the second call the chance to merge with the first.
        QVERIFY(widget_->paints.isEmpty());
        flush();
        QCOMPARE(widget_->paints.size(), 1);
        QCOMPARE(widget_->paints.first().boundingRect(),
                 widget_->grownRect(second_) & widget_->rect());
    }

    void resizeDoesNotRelayout()
    {
        const int width = second_->width();
        // A plain resize changes the widget's size only. The tiles follow the width given to
        // setWidth(), which stays at 400 until the call below sets 600.
        widget_->resize(600, 300);
        flush();
        QCOMPARE(second_->width(), width);
        QCOMPARE(widget_->availableWidth(), 400);
        widget_->setWidth(600, false);
        QVERIFY(second_->width() > width);
        QCOMPARE(widget_->width(), 600);
    }

    void addingWithoutSizeChangeRepaints()
    {
        // With an unchanged size no resize can trigger the repaint, so addItem() has to ask for
        // one itself, for the whole widget and only once.
        const QSize before = widget_->size();
        // A narrow tile joins the closed row and keeps its height.
        auto* third = new PlainTile(widget_.get(), 100, 400);
        QVERIFY(widget_->addItem(13, third));
        flush();
        QCOMPARE(widget_->size(), before);
        QCOMPARE(widget_->rows().size(), 1);
        QCOMPARE(widget_->paints.size(), 1);
        QCOMPARE(widget_->paints.first().boundingRect(), widget_->rect());
    }

    void destroyedWithAQueuedUpdate()
    {
        // Becomes null when the widget is destroyed, which proves that nothing else kept it alive.
        QPointer<CountingWidget> widget = widget_.get();
        widget_->scheduleItemUpdate(11);
        widget_.reset();
        QVERIFY(!widget);
        // The queued update would run here. The test passes if it no longer reaches the destroyed
        // widget, so there is nothing left to compare.
        flush();
    }

    void emptyWidgetScreenshot()
    {
        // From here on first_ and second_ are no longer in the layout and must not be used.
        widget_->clear();
        widget_->relayout();
        widget_->setEmptyHeight(80);
        widget_->setEmptyText(QStringLiteral("No tiles yet"));
        widget_->update();
        flush();
        QCOMPARE(widget_->height(), 80);
        guitest::saveScreenshot(widget_.get(), QStringLiteral("empty"));
    }

private:
    std::unique_ptr<CountingWidget> widget_;
    // Set anew by init() and borrowed from the current widget's layout; the fixture itself does
    // not delete them.
    PlainTile* first_ = nullptr;
    PlainTile* second_ = nullptr;
    // The original icon pointers by slot number.
    QHash<int, RVPixmap*> saved_;
    // The three test icons belong to this class from initTestCase() to cleanupTestCase(); the
    // style table only borrows them.
    RVPixmap* blue_ = nullptr;
    RVPixmap* white_ = nullptr;
    RVPixmap* small_ = nullptr;
};

BRIVOLA_GUI_TEST_MAIN(TestTileLayoutWidget)
#include "tst_tilelayoutwidget.moc"
