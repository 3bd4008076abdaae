// The month calendar's cells, marks, hover and selection, its navigation
// bar, and the date picker that holds both.

#include "tests/gui/support/guitest.h"

#include "app/core/clock.h"
#include "gui/core/animation.h"
#include "gui/theme/style.h"
#include "gui/widgets/calendar.h"
#include "gui/widgets/datepicker.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/label.h"

#include <QDateTime>
#include <QPaintEvent>
#include <QPalette>
#include <QScopeGuard>
#include <QSignalSpy>

#include <memory>

using crv::gui::CalendarNavigationBar;
using crv::gui::CalendarWidget;
using crv::gui::DatePicker;

namespace {

const crv::gui::Style& st()
{
    return crv::gui::style;
}

// Compares channel by channel and ignores alpha. With the default tolerance a red of 200 matches
// 208 but not 209, and one channel out of range is enough to fail.
bool near(const QColor& a, const QColor& b, int tolerance = 8)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// Blends a translucent tint onto a base that is taken as opaque, giving the colour a painted pixel
// should have. Adding 0.5 makes the int conversion round instead of cut off. QColor(45, 180, 103,
// 30) on white has a = 30 / 255, about 0.118, and gives (230, 246, 237).
QColor over(const QColor& tint, const QColor& base)
{
    const double a = tint.alphaF();
    return QColor(int(tint.red() * a + base.red() * (1 - a) + 0.5),
                  int(tint.green() * a + base.green() * (1 - a) + 0.5),
                  int(tint.blue() * a + base.blue() * (1 - a) + 0.5));
}

// A shown calendar of 45 x 45 cells on March 2026 (the 1st is a Sunday).
struct Rig {
    std::unique_ptr<CalendarWidget> calendar = std::make_unique<CalendarWidget>();

    Rig()
    {
        // Seven columns and six rows of 45 px make a 315 x 270 grid. Selecting the 18th also turns
        // the page to March 2026. Showing the widget is left to the tests that need it.
        calendar->resize(7 * 45, 6 * 45);
        calendar->setSelectedDate(QDate(2026, 3, 18));
    }

    // Takes the row first, while x comes from the column: cell(2, 3) is the square at (135, 90).
    // It holds only for 45 px cells, so the tests that widen the calendar don't use it.
    static QRect cell(int row, int column) { return QRect(column * 45, row * 45, 45, 45); }

    // The date a click at the centre of a cell selects; the selection and
    // the shown month are put back afterwards.
    QDate dateAt(int row, int column)
    {
        // A click on a neighbouring month's day can change the selection and turn the page.
        // Without putting the date back, find() would read its next cell from another month's
        // grid.
        const QDate selected = calendar->selectedDate();
        QSignalSpy clicked(calendar.get(), &QCalendarWidget::clicked);
        calendar->setClickPos(cell(row, column).center());
        calendar->grab();
        calendar->setSelectedDate(selected);
        // Anything but exactly one signal gives an invalid date. It equals no real date, so find()
        // moves on, and its dayOfWeek() of 0 fails the weekday checks.
        if (clicked.size() != 1)
            return QDate();
        return clicked.first().first().toDate();
    }

    // Row and column of a date in the grid, by clicking through it.
    QPoint find(const QDate& date)
    {
        for (int row = 0; row < 6; ++row) {
            for (int column = 0; column < 7; ++column) {
                if (dateAt(row, column) == date)
                    return QPoint(column, row);
            }
        }
        return QPoint(-1, -1);
    }
};

// Collects the regions of the paint events its watched widget gets.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QRegion* painted) : painted_(painted) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            *painted_ += static_cast<QPaintEvent*>(event)->region();
        // False lets the event go on to the widget. True would swallow it and the widget would
        // never paint.
        return false;
    }

private:
    // Borrowed, not owned: the region must outlive the recorder, and the test resets it from
    // outside between two phases.
    QRegion* painted_;
};

}  // namespace

class TestCalendar : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, so the shared animation
    // manager is shut down before the next one starts.
    void cleanup() { crv::AnimationManager::instance()->shutdown(); }

    void weekStartsOnSunday()
    {
        Rig rig;
        QVERIFY(guitest::showAndExpose(rig.calendar.get()));
        QCOMPARE(rig.calendar->firstDayOfWeek(), Qt::Sunday);
        QCOMPARE(rig.calendar->cellSize(), QSize(45, 45));
        for (int row : {0, 3, 5}) {
            // Qt counts weekdays from Monday as 1, so Sunday is 7 and Saturday 6. The first, a
            // middle and the last row are probed, which takes in days outside March.
            QCOMPARE(rig.dateAt(row, 0).dayOfWeek(), 7);
            QCOMPARE(rig.dateAt(row, 6).dayOfWeek(), 6);
        }
    }

    void clickSelects()
    {
        Rig rig;
        QVERIFY(guitest::showAndExpose(rig.calendar.get()));
        const QPoint at = rig.find(QDate(2026, 3, 10));
        QVERIFY(at.x() >= 0);
        QSignalSpy clicked(rig.calendar.get(), &QCalendarWidget::clicked);
        // Unlike dateAt(), this sends a real mouse click to the widget that receives the pointer,
        // so the event handling is tested too. The result is waited for, since it need not arrive
        // within the click call.
        QTest::mouseClick(rig.calendar->hoverWidget(), Qt::LeftButton, {},
                          Rig::cell(at.y(), at.x()).center());
        QTRY_COMPARE(clicked.size(), 1);
        QCOMPARE(clicked.first().first().toDate(), QDate(2026, 3, 10));
        QCOMPARE(rig.calendar->selectedDate(), QDate(2026, 3, 10));
        // The stored position is back at the null point once the click is handled, so no click is
        // left over for a later paint.
        QCOMPARE(rig.calendar->clickPos(), QPoint());
    }

    void marks_data()
    {
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<bool>("overflow");
        QTest::newRow("two") << QList<int>{0, 2} << false;
        // With parentheses this is twelve marks of kind 1, not a list of the two numbers 12 and 1.
        // The kinds are also indexes into the three colours in marks(), so they must stay within 0
        // to 2.
        QTest::newRow("too many") << QList<int>(12, 1) << true;
        QTest::newRow("none") << QList<int>() << false;
    }

    void marks()
    {
        QFETCH(QList<int>, kinds);
        QFETCH(bool, overflow);
        Rig rig;
        const QDate day(2026, 3, 12);
        rig.calendar->setDayMarks(day, kinds);
        QVERIFY(guitest::showAndExpose(rig.calendar.get()));
        const QPoint at = rig.find(day);
        QVERIFY(at.x() >= 0);
        const QRect cell = Rig::cell(at.y(), at.x());
        // The layout is computed from the same cell rectangle the grid uses, so its dot positions
        // can be looked up directly in the grabbed picture.
        const auto layout = CalendarWidget::markLayout(cell, int(kinds.size()));
        const int d = st().px5;
        const QRect tile = CalendarWidget::tileRect(cell);
        // Fewer dots than marks and a non-null plus must come together. For the empty row 0 < 0 is
        // false, which matches its overflow value.
        QCOMPARE(layout.dots.size() < kinds.size(), overflow);
        QCOMPARE(!layout.plus.isNull(), overflow);
        if (kinds.size() == 2) {
            QCOMPARE(layout.dots.size(), 2);
            // Centred: equal room left and right of the pair (within a pixel).
            const int left = layout.dots[0].left() - tile.left();
            // QRect::right() is the last pixel inside, so both differences count free pixels. In a
            // tile from 0 to 36 with dots at 12..16 and 20..24, both sides come to 12. An odd rest
            // cannot be split evenly, hence the one pixel of slack.
            const int right = tile.right() - layout.dots[1].right();
            QVERIFY2(qAbs(left - right) <= 1,
                     qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
        }
        QImage image = rig.calendar->grab().toImage();
        guitest::saveScreenshot(rig.calendar.get(),
                                QStringLiteral("calendar-marks-%1").arg(kinds.size()));
        const QColor colours[3] = {st().orange->color, st().amber->color,
                                   st().unreadCounter2->color};
        // Runs over the dots laid out, not over the kinds, because on overflow the later kinds
        // have no dot. The tolerance of 40 leaves room for blending in such small shapes.
        for (int i = 0; i < layout.dots.size(); ++i)
            QVERIFY(near(image.pixelColor(layout.dots[i].center()), colours[kinds[i]], 40));
        // No ink in the mark row of a day without marks.
        if (kinds.isEmpty()) {
            // Half a dot below the three-quarter line of the tile. The scan keeps one dot's width
            // away from both sides of the tile.
            const int y = tile.top() + 3 * tile.height() / 4 + d / 2;
            for (int x = tile.left() + d; x < tile.right() - d; ++x)
                QVERIFY(near(image.pixelColor(x, y), Qt::white, 2));
        }
        if (overflow) {
            // Something dark right of the last dot: the "+".
            bool ink = false;
            // The area begins one dot's height above the last dot and is three dots high, so it is
            // centred on the dot row. It needs at least one dot to be laid out, as last() must not
            // be called on an empty list.
            const QRect plusArea(layout.plus.x(), layout.dots.last().top() - d, st().px9 + d,
                                 3 * d);
            for (int x = plusArea.left(); x <= plusArea.right(); ++x)
                for (int y = plusArea.top(); y <= plusArea.bottom(); ++y)
                    ink = ink || image.pixelColor(x, y).lightness() < 160;
            QVERIFY(ink);
        }
    }

    void hoverAndSelectionTints()
    {
        Rig rig;
        QVERIFY(guitest::showAndExpose(rig.calendar.get()));
        const QPoint selected = rig.find(QDate(2026, 3, 18));
        const QPoint other = rig.find(QDate(2026, 3, 19));
        // Eight pixels in from the cell's corner, a spot that should show the tile's background
        // and not the digits in the middle.
        const QPoint tileProbe(8, 8);
        const QColor tint = over(QColor(45, 180, 103, 30), Qt::white);
        // The selected tile under the pointer keeps its tint.
        rig.calendar->setHoverPos(Rig::cell(selected.y(), selected.x()).center());
        QImage image = rig.calendar->grab().toImage();
        QVERIFY(near(image.pixelColor(Rig::cell(selected.y(), selected.x()).topLeft() + tileProbe),
                     tint, 3));
        // Another day under the pointer takes the hover grey.
        rig.calendar->setHoverPos(Rig::cell(other.y(), other.x()).center());
        image = rig.calendar->grab().toImage();
        QVERIFY(near(image.pixelColor(Rig::cell(other.y(), other.x()).topLeft() + tileProbe),
                     st().separator->color, 2));
        guitest::saveScreenshot(rig.calendar.get(), QStringLiteral("calendar-hover"));
        // (0, 0) counts as no hover: the first cell stays white.
        rig.calendar->setHoverPos(QPoint(0, 0));
        image = rig.calendar->grab().toImage();
        QVERIFY(near(image.pixelColor(Rig::cell(0, 0).topLeft() + tileProbe), Qt::white, 2));
        // The day hovered before has to lose its grey as well, not just the first cell stay white.
        QVERIFY(near(image.pixelColor(Rig::cell(other.y(), other.x()).topLeft() + tileProbe),
                     Qt::white, 2));
    }

    void otherMonthDigitsAreGrey()
    {
        Rig rig;
        QVERIFY(guitest::showAndExpose(rig.calendar.get()));
        // The last row holds April days.
        const QDate late = rig.dateAt(5, 6);
        QCOMPARE(late.month(), 4);
        rig.calendar->setHoverPos(Rig::cell(5, 6).center());
        const QImage image = rig.calendar->grab().toImage();
        // Starts at the lightest value and keeps the minimum over the whole cell, so no digit
        // position has to be known. #999999 has a lightness of 153, inside the accepted range. The
        // lower bound rules out dark digits, the upper one a light cell with no digits at all.
        int darkest = 255;
        const QRect cell = Rig::cell(5, 6);
        for (int x = cell.left(); x <= cell.right(); ++x)
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                darkest = qMin(darkest, image.pixelColor(x, y).lightness());
        // Grey digits (#999999), never the near-black of the shown month.
        QVERIFY2(darkest > 120 && darkest < 200, qPrintable(QString::number(darkest)));
        // Row 2 lies wholly in March whether the 1st stands in row 0 or row 1. Its dark digits
        // show that the scan does tell the two kinds apart.
        const QRect inMonth = Rig::cell(2, 3);
        int inMonthDarkest = 255;
        for (int x = inMonth.left(); x <= inMonth.right(); ++x)
            for (int y = inMonth.top(); y <= inMonth.bottom(); ++y)
                inMonthDarkest = qMin(inMonthDarkest, image.pixelColor(x, y).lightness());
        QVERIFY(inMonthDarkest < 80);
    }

    void todayFromAnotherYear()
    {
        Rig rig;
        // Wide enough for every long month name.
        rig.calendar->resize(7 * 70, 6 * 45);
        // Declared after the rig, so the bar is destroyed before the calendar it works with. The
        // later tests keep the same order.
        CalendarNavigationBar bar(nullptr, rig.calendar.get());
        rig.calendar->setSelectedDate(QDate(2019, 7, 4));
        QCOMPARE(rig.calendar->yearShown(), 2019);
        QVERIFY(bar.titleLabel()->text().endsWith(QStringLiteral("2019")));
        QTest::mouseClick(bar.todayButton(), Qt::LeftButton, {}, QPoint(5, 5));
        const QDate today = QDate::currentDate();
        QCOMPARE(rig.calendar->selectedDate(), today);
        QCOMPARE(rig.calendar->yearShown(), today.year());
        QCOMPARE(rig.calendar->monthShown(), today.month());
        QCOMPARE(bar.titleLabel()->text(),
                 QLocale().standaloneMonthName(today.month(), QLocale::LongFormat) +
                     QLatin1Char(' ') + QString::number(today.year()));
        QTest::mouseClick(bar.nextButton(), Qt::LeftButton, {}, QPoint(5, 5));
        // Going through addMonths() handles the turn of the year: from December the expected month
        // is 1, not 13.
        QCOMPARE(rig.calendar->monthShown(), today.addMonths(1).month());
    }

    // A new calendar and its "Today" go by the server's day, not by the
    // machine's clock when it is off.
    void todayByServerClock_data()
    {
        // Seconds by which the machine's clock runs ahead of the server's; negative means behind.
        // The last row is 172,800,000 seconds, about five and a half years, and still fits an int.
        QTest::addColumn<int>("machineAhead");
        QTest::newRow("a day ahead") << 86400;
        QTest::newRow("a day behind") << -86400;
        QTest::newRow("years behind") << -2000 * 86400;
    }
    void todayByServerClock()
    {
        QFETCH(int, machineAhead);
        crv::Clock* clock = crv::appClock();
        const qint32 offset = clock->serverTimeOffset();
        // The clock is shared by the whole application, so it must be put back even when a failed
        // check returns early. The local time is read again at that moment, so the time the test
        // took does not shift the restored offset.
        auto restore = qScopeGuard(
            [clock, offset] { clock->setServerTime(qint32(clock->localTime()) + offset); });
        // Only the server time is moved; the machine's clock stays as it is. With 86400 the server
        // is a day behind the machine, so the expected date is the machine's yesterday.
        clock->setServerTime(qint32(clock->localTime()) - machineAhead);
        const QDate today = QDateTime::fromSecsSinceEpoch(clock->serverTime()).date();

        // Has to be created after the clock was moved, because its starting date is what gets
        // checked.
        CalendarWidget fresh;
        QCOMPARE(fresh.selectedDate(), today);
        QCOMPARE(fresh.yearShown(), today.year());
        QCOMPARE(fresh.monthShown(), today.month());

        Rig rig;
        rig.calendar->resize(7 * 70, 6 * 45);
        CalendarNavigationBar bar(nullptr, rig.calendar.get());
        rig.calendar->setSelectedDate(QDate(2019, 7, 4));
        QTest::mouseClick(bar.todayButton(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(rig.calendar->selectedDate(), today);
        QCOMPARE(rig.calendar->yearShown(), today.year());
    }

    // The title keeps clear of the previous button: where the long month name
    // does not fit (the date picker's 45 px cells) the short one stands in.
    void titleKeepsClearOfTheButtons_data()
    {
        QTest::addColumn<int>("cellWidth");
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<bool>("longName");
        QTest::newRow("picker, September") << 45 << QDate(2026, 9, 14) << false;
        QTest::newRow("picker, December") << 45 << QDate(2026, 12, 30) << false;
        QTest::newRow("picker, May") << 45 << QDate(2026, 5, 4) << true;
        QTest::newRow("wide, September") << 70 << QDate(2026, 9, 14) << true;
    }
    void titleKeepsClearOfTheButtons()
    {
        QFETCH(int, cellWidth);
        QFETCH(QDate, shown);
        QFETCH(bool, longName);
        Rig rig;
        rig.calendar->resize(7 * cellWidth, 6 * 45);
        CalendarNavigationBar bar(nullptr, rig.calendar.get());
        // The rows show months of 2026, so starting from January 2019 makes the next selection a
        // real page change with the bar already attached.
        rig.calendar->setSelectedDate(QDate(2019, 1, 1));
        // Shown by the page change, as the buttons do.
        rig.calendar->setSelectedDate(shown);
        QCOMPARE(bar.width(), 7 * cellWidth);
        const QLocale locale;
        const QString year = QLatin1Char(' ') + QString::number(shown.year());
        const QString expected =
            locale.standaloneMonthName(shown.month(),
                                       longName ? QLocale::LongFormat : QLocale::ShortFormat) +
            year;
        QCOMPARE(bar.titleLabel()->text(), expected);
        QVERIFY2(bar.titleLabel()->geometry().right() + bar.margin() < bar.previousButton()->x(),
                 qPrintable(QStringLiteral("title to %1, previous at %2")
                                .arg(bar.titleLabel()->geometry().right())
                                .arg(bar.previousButton()->x())));
        // The long name comes back once the month's name is short.
        if (!longName) {
            // The year text built above can be used again only because the rows are all in 2026.
            rig.calendar->setSelectedDate(QDate(2026, 5, 4));
            QCOMPARE(bar.titleLabel()->text(),
                     locale.standaloneMonthName(5, QLocale::LongFormat) + year);
        }
    }

    // The separator runs from the title's right plus the margin to the
    // previous button's left minus the margin, and only there: where the
    // gap is narrower than the two margins, no line at all.
    void separatorBetweenTitleAndButtons_data()
    {
        QTest::addColumn<int>("cellWidth");  // 0: the widest with a tight gap
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<bool>("line");
        QTest::newRow("calendar page, December") << 52 << QDate(2026, 12, 30) << true;
        QTest::newRow("calendar page, May") << 52 << QDate(2026, 5, 4) << true;
        QTest::newRow("picker, December") << 45 << QDate(2026, 12, 30) << true;
        QTest::newRow("tight gap, December") << 0 << QDate(2026, 12, 30) << false;
    }
    void separatorBetweenTitleAndButtons()
    {
        QFETCH(int, cellWidth);
        QFETCH(QDate, shown);
        QFETCH(bool, line);
        Rig rig;
        QWidget host;
        QPalette palette = host.palette();
        // On a plain white ground, anything not white between the title and the button must be the
        // separator.
        palette.setColor(QPalette::Window, Qt::white);
        host.setPalette(palette);
        host.setAutoFillBackground(true);
        auto* bar = new CalendarNavigationBar(&host, rig.calendar.get());
        rig.calendar->setSelectedDate(shown);
        const int m = bar->margin();
        // Returns the number of pixels strictly between title and button: a title ending at 100
        // and a button at 130 leave 29. The calendar is hidden, so its resize event is not
        // delivered at once and the title has to be updated by hand.
        const auto gapAt = [&](int width) {
            rig.calendar->resize(width, 6 * 45);
            bar->updateTitle();
            return bar->previousButton()->x() - bar->titleLabel()->geometry().right() - 1;
        };
        if (cellWidth > 0) {
            // Called only to lay out the bar; the width of the gap doesn't matter here.
            gapAt(7 * cellWidth);
        } else {
            // The title keeps its long name down to a gap of one margin: a
            // gap of one and a half.
            int width = 7 * 80;
            // Narrows the calendar pixel by pixel from 560 until the gap is at most one and a half
            // margins. With a margin of 10 it stops at 15 or less, and the checks below make sure
            // it is still over 10 and the long name still stands.
            while (width > 0 && gapAt(width) > m + m / 2)
                --width;
            QVERIFY(width > 0);
            QVERIFY(gapAt(width) > m);
            QCOMPARE(bar->titleLabel()->text(),
                     QLocale().standaloneMonthName(shown.month(), QLocale::LongFormat) +
                         QLatin1Char(' ') + QString::number(shown.year()));
        }
        host.resize(bar->size());
        const QImage image = host.grab(bar->geometry()).toImage();
        const int left = bar->titleLabel()->geometry().right() + 1;
        const int right = bar->previousButton()->x() - 1;
        const int y = m + bar->headerHeight() / 2;
        QList<int> inked;
        for (int x = left; x <= right; ++x) {
            if (!near(image.pixelColor(x, y), Qt::white, 2))
                inked.append(x);
        }
        QList<int> expected;
        // left - 1 is the title's last pixel and right + 1 the button's x. With these at 100 and
        // 130 and a margin of 10, pixels 110 to 120 are expected. Comparing whole lists also
        // catches holes in the line and stray ink outside it.
        for (int x = left - 1 + m; line && x <= right + 1 - m; ++x)
            expected.append(x);
        QCOMPARE(inked, expected);
        if (line)
            QVERIFY(near(image.pixelColor(expected.first(), y), st().separator->color, 2));
    }

    // A new month's title moves the separator's start: the shown bar
    // repaints the whole line, not only what the title's label uncovers.
    void newTitleRepaintsTheSeparator()
    {
        Rig rig;
        QWidget host;
        auto* bar = new CalendarNavigationBar(&host, rig.calendar.get());
        rig.calendar->resize(7 * 52, 6 * 45);
        // The next month is January 2027, so the check for month 1 also covers the turn of the
        // year.
        rig.calendar->setSelectedDate(QDate(2026, 12, 31));
        bar->updateTitle();
        host.resize(bar->size());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QRegion painted;
        PaintRecorder recorder(&painted);
        bar->installEventFilter(&recorder);
        // Pending paints from showing the window are handled first and then thrown away. In the
        // other order they could cover the line and the test would pass without a repaint.
        QCoreApplication::processEvents();
        painted = QRegion();
        rig.calendar->showNextMonth();
        QCOMPARE(rig.calendar->monthShown(), 1);
        const int m = bar->margin();
        const int y = m + bar->headerHeight() / 2;
        const QRect line(QPoint(bar->titleLabel()->geometry().right() + m, y),
                         QPoint(bar->previousButton()->x() - m, y));
        QVERIFY(!line.isEmpty());
        // The paint arrives through the event loop, so this waits. The line may be covered by
        // several paints together, as the recorder joins their regions.
        QTRY_VERIFY(QRegion(line).subtracted(painted).isEmpty());
    }

    void pickerCells()
    {
        DatePicker picker(320, 0);
        // 320 / 7 is cut to 45, and a height of 0 gives square cells. In the next case 350 / 7 is
        // 50 and 280 / 7 is 40: the height is divided by seven too, though the grid has six rows.
        QCOMPARE(picker.cellSize(), QSize(45, 45));
        QCOMPARE(DatePicker(350, 280).cellSize(), QSize(50, 40));
        const int r = st().common.radius;
        const int s = picker.shadowMargin();
        QCOMPARE(picker.sizeHint().width(), 7 * 45 + 2 * r + 2 * s);
        QCOMPARE(picker.calendar()->size(), QSize(315, 270));
    }

    void pickerReportsClickAndFadesOnFocusLoss()
    {
        // Installed before the picker exists, so its fades advance only when the test moves the
        // clock.
        guitest::FakeAnimationClock clock;
        // A second window that accepts focus, so the picker's calendar has somewhere to lose it
        // to.
        QWidget other;
        other.setFocusPolicy(Qt::StrongFocus);
        other.resize(50, 50);
        QVERIFY(guitest::showAndExpose(&other));
        DatePicker picker(320, 0);
        picker.setDate(QDate(2026, 3, 18));
        QSignalSpy selected(&picker, &DatePicker::daySelected);
        picker.popupAt(QPoint(100, 100));
        QVERIFY(picker.isVisible());
        clock.advance(130);
        QTRY_VERIFY(picker.isAnimationStopped());
        guitest::saveScreenshot(&picker, QStringLiteral("datepicker"));
        QTest::mouseClick(picker.calendar()->hoverWidget(), Qt::LeftButton, {},
                          Rig::cell(2, 3).center());
        QTRY_COMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().toDate(), picker.calendar()->selectedDate());
        // Still shown: the owner hides it.
        QVERIFY(picker.isVisible());
        // The calendar took the focus after the fade-in; losing it fades out.
        QTRY_VERIFY(picker.calendar()->hoverWidget()->hasFocus());
        other.activateWindow();
        other.setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(!picker.calendar()->hoverWidget()->hasFocus());
        // The fake clock stands still here, so the fade can't finish before its state is read.
        // Only the next advance lets the picker hide.
        QCOMPARE(picker.animationState(), int(crv::gui::RVAnimatedWidget::Hiding));
        clock.advance(130);
        QTRY_VERIFY(!picker.isVisible());
    }
};

BRIVOLA_GUI_TEST_MAIN(TestCalendar)
#include "tst_calendarwidget.moc"
