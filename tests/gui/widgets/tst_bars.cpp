// The tab bar, the switch bar and the segmented button on a real X server:
// geometry by pixel, selection signals and their timing on the fake clock.

#include "tests/gui/support/guitest.h"

#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/segmentedbutton.h"
#include "gui/widgets/switchbar.h"
#include "gui/widgets/tabbar.h"
#include "gui/widgets/textbutton.h"

#include <QSignalSpy>

#include <memory>

using crv::gui::AbstractButton;
using crv::gui::Color;
using crv::gui::SegmentedButton;
using crv::gui::SwitchBar;
using crv::gui::SwitchBarItem;
using crv::gui::TabBar;
using crv::gui::TabBarItem;

namespace {

const crv::gui::Style& st()
{
    return crv::gui::style;
}

QColor accent()
{
    return st().accent->color;
}

QColor separator()
{
    return st().separator->color;
}

// A white window that hosts the widget under test at (0, 0).
std::unique_ptr<QWidget> whiteHost(const QSize& size)
{
    // The filled white background gives the pixel checks a known colour wherever the widget under
    // test paints nothing. That widget is a child made with new, so the host deletes it.
    auto host = std::make_unique<QWidget>();
    host->resize(size);
    QPalette palette = host->palette();
    palette.setColor(QPalette::Window, Qt::white);
    host->setPalette(palette);
    host->setAutoFillBackground(true);
    return host;
}

// Delivers posted events, among them repaints and layout requests, and then what they set off, so
// that pixels are read after the last change has been painted.
void flush()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// True when the grab of the widget has a pixel other than white in the
// columns [from, to).
bool hasInk(QWidget* widget, int from, int to)
{
    // Looks at every row of the columns, and a faint antialiased edge counts as ink as well, so a
    // false result means that nothing at all was drawn there.
    const QImage image = widget->grab().toImage();
    for (int x = from; x < to; ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(x, y) != QColor(Qt::white))
                return true;
        }
    }
    return false;
}

}  // namespace

class TestBars : public QObject {
    Q_OBJECT

private slots:
    // The animation manager is one instance shared by the tests; shutting it down keeps an
    // unfinished slide or fade from running on in the next one.
    void cleanup() { crv::AnimationManager::instance()->shutdown(); }

    // ---- tab bar

    void tabBarGeometryByPixel()
    {
        guitest::FakeAnimationClock clock;
        auto host = whiteHost(QSize(320, 60));
        auto* bar = new TabBar(host.get(), QSize(100, 40));
        bar->addItem(1, QStringLiteral("Emoji"));
        bar->addItem(2, QStringLiteral("Stickers"));
        bar->addItem(3, QStringLiteral("Gifs"));
        bar->updateSize();
        QVERIFY(guitest::showAndExpose(host.get()));
        // Three tabs of 100 make 300. The height is the tab's 40, then three rows of underline (40
        // to 42) and one separator row (43), so 44.
        QCOMPARE(bar->size(), QSize(300, 44));
        QCOMPARE((QList<int>{bar->items()[0]->x(), bar->items()[1]->x(), bar->items()[2]->x()}),
                 (QList<int>{0, 100, 200}));

        QSignalSpy selected(bar, &TabBar::itemSelected);
        bar->setCurrentItem(2);
        // Reported at once, before the underline arrives.
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().toInt(), 2);
        QVERIFY(bar->isIndicatorMoving());
        clock.advance(120);
        flush();
        QCOMPARE(bar->indicatorPosition(), 100);
        // The tab with id 2 covers columns 100 to 199, and the underline fills them exactly. The
        // points after these lie one pixel outside on the left, on the right and above.
        for (const QPoint& p : {QPoint(100, 40), QPoint(199, 42), QPoint(150, 41)})
            QCOMPARE(guitest::pixelAt(bar, p), accent());
        for (const QPoint& p : {QPoint(99, 41), QPoint(200, 41), QPoint(150, 39)})
            QVERIFY(guitest::pixelAt(bar, p) != accent());
        QCOMPARE(guitest::pixelAt(bar, QPoint(150, 43)), separator());
        // Separators right of every tab but the last.
        QCOMPARE(guitest::pixelAt(bar, QPoint(99, 5)), separator());
        // A separator takes the last column of its tab, so 99 and 199. Column 299 belongs to the
        // last tab and stays white.
        QCOMPARE(guitest::pixelAt(bar, QPoint(199, 5)), separator());
        QCOMPARE(guitest::pixelAt(bar, QPoint(299, 5)), QColor(Qt::white));
        guitest::saveScreenshot(host.get(), QStringLiteral("tabbar-second"));

        // The current tab again: emitted again, the underline stays.
        QTest::mouseClick(bar->items()[1], Qt::LeftButton, {}, QPoint(50, 20));
        QCOMPARE(selected.size(), 2);
        QCOMPARE(selected.last().first().toInt(), 2);
        QVERIFY(bar->items()[1]->isChecked());
        clock.advance(120);
        QCOMPARE(bar->indicatorPosition(), 100);

        // No tab has this id: the call emits nothing and leaves the current tab as it was.
        bar->setCurrentItem(42);
        QCOMPARE(selected.size(), 2);
        QCOMPARE(bar->currentItem(), bar->items()[1]);

        QTest::mouseClick(bar->items()[2], Qt::LeftButton, {}, QPoint(50, 20));
        QCOMPARE(selected.size(), 3);
        QVERIFY(!bar->items()[1]->isChecked());
        clock.advance(60);
        // The signal came with the click, but the underline is still on its way from 100 to 200.
        // Half of the 120 ms that the earlier slide was given brings it halfway, to 150.
        QCOMPARE(bar->indicatorPosition(), 150);
    }

    void tabTextCapitalsAndEllipsis()
    {
        guitest::FakeAnimationClock clock;
        auto host = whiteHost(QSize(120, 60));
        auto* bar = new TabBar(host.get(), QSize(60, 40));
        bar->addItem(1, QStringLiteral("photos"));
        bar->addItem(2, QStringLiteral("a very long title for such a tab"));
        bar->updateSize();
        QVERIFY(guitest::showAndExpose(host.get()));
        QCOMPARE(bar->items()[0]->text(), QStringLiteral("PHOTOS"));
        TabBarItem* longTab = bar->items()[1];
        // Centred but elided: nothing spills into the side insets.
        QVERIFY(hasInk(longTab, st().px5, 60 - st().px5));
        // The title is centred, so one too long for the tab would run over on both sides alike; a
        // blank left inset is enough to show that it was cut.
        QVERIFY(!hasInk(longTab, 0, st().px5));
        guitest::saveScreenshot(host.get(), QStringLiteral("tabbar-elided"));
    }

    void tabHoverColour()
    {
        guitest::FakeAnimationClock clock;
        auto host = whiteHost(QSize(220, 60));
        auto* bar = new TabBar(host.get(), QSize(100, 40));
        bar->addItem(1, QStringLiteral("One"));
        bar->addItem(2, QStringLiteral("Two"));
        bar->updateSize();
        QVERIFY(guitest::showAndExpose(host.get()));
        bar->setCurrentItem(1);
        TabBarItem* tab = bar->items()[0];
        // On a real X server the pointer may happen to rest on the tab. A leave event first gives
        // a known start, and 200 ms let the colour fade settle.
        guitest::sendLeave(tab);
        clock.advance(200);
        // The tab is the current one and still has the secondary colour: in this bar the text
        // follows the pointer, not the selection.
        QCOMPARE(tab->textColor(), st().secondaryText->color);
        guitest::sendEnter(tab);
        clock.advance(200);
        QCOMPARE(tab->textColor(), accent());
        guitest::saveScreenshot(host.get(), QStringLiteral("tabbar-hovered"));
        guitest::sendLeave(tab);
        clock.advance(200);
        QCOMPARE(tab->textColor(), st().secondaryText->color);
        QVERIFY(tab->isChecked());
    }

    // ---- switch bar

    void switchBarGeometryByPixel()
    {
        guitest::FakeAnimationClock clock;
        auto host = whiteHost(QSize(260, 60));
        auto* bar = new SwitchBar(host.get(), QSize(120, 40), 3, st().fontRegular14,
                                  Color(Qt::black), true);
        bar->addItem(1, QStringLiteral("Sign in"));
        bar->addItem(2, QStringLiteral("Sign up"));
        bar->updateSize();
        // Two segments of 120 make 240; the 44 are the segment's 40 rows and four rows for the
        // track and indicator.
        QCOMPARE(bar->size(), QSize(240, 44));
        QVERIFY(guitest::showAndExpose(host.get()));
        QCOMPARE(bar->items()[1]->text(), QStringLiteral("SIGN UP"));
        bar->setCurrentItem(1, true);
        flush();

        // Each segment's track is inset by 3 pixels: the first runs from column 3 to 116, the
        // second from 123 to 236, which leaves a gap of six. The track takes rows 41 to 43 and the
        // indicator rows 40 to 42, so the indicator rises one row above the track and leaves the
        // track's last row visible.
        const QColor white(Qt::white);
        // The track, its bottom row under the indicator.
        QCOMPARE(guitest::pixelAt(host.get(), QPoint(3, 43)), separator());
        QCOMPARE(guitest::pixelAt(host.get(), QPoint(60, 43)), separator());
        QCOMPARE(guitest::pixelAt(host.get(), QPoint(236, 43)), separator());
        QCOMPARE(guitest::pixelAt(host.get(), QPoint(200, 41)), separator());
        QCOMPARE(guitest::pixelAt(host.get(), QPoint(2, 43)), white);
        QCOMPARE(guitest::pixelAt(host.get(), QPoint(237, 43)), white);
        QCOMPARE(guitest::pixelAt(host.get(), QPoint(200, 40)), white);
        // The indicator on the first segment.
        for (const QPoint& p : {QPoint(3, 40), QPoint(116, 42), QPoint(60, 41)})
            QCOMPARE(guitest::pixelAt(host.get(), p), accent());
        QVERIFY(guitest::pixelAt(host.get(), QPoint(2, 41)) != accent());
        // The gap.
        for (const QPoint& p : {QPoint(117, 40), QPoint(122, 43), QPoint(120, 42)})
            QCOMPARE(guitest::pixelAt(host.get(), p), white);
        QCOMPARE(guitest::pixelAt(host.get(), QPoint(123, 43)), separator());
        guitest::saveScreenshot(host.get(), QStringLiteral("switchbar-first"));

        bar->setCurrentItem(2, true);
        flush();
        for (const QPoint& p : {QPoint(123, 40), QPoint(236, 42)})
            QCOMPARE(guitest::pixelAt(host.get(), p), accent());
        // With the indicator gone, the first segment shows its track again on a row that the
        // indicator had covered.
        QCOMPARE(guitest::pixelAt(host.get(), QPoint(116, 41)), separator());
        QCOMPARE(guitest::pixelAt(host.get(), QPoint(237, 41)), white);
        // The checked segment's text is in the accent colour.
        clock.advance(200);
        QCOMPARE(bar->items()[1]->color(), accent());
        guitest::saveScreenshot(host.get(), QStringLiteral("switchbar-second"));
    }

    void switchBarSilentAndAnimated()
    {
        guitest::FakeAnimationClock clock;
        auto host = whiteHost(QSize(260, 60));
        auto* bar = makeSwitchBar(host.get());
        QVERIFY(guitest::showAndExpose(host.get()));
        QSignalSpy selected(bar, &SwitchBar::itemSelected);

        // With true the indicator jumps to its place and nothing is emitted, not even later; 120
        // is the left edge of the second segment.
        bar->setCurrentItem(2, true);
        QCOMPARE(bar->indicatorPosition(), 120);
        clock.advance(200);
        QCOMPARE(selected.size(), 0);

        // With false the indicator slides, and the signal waits for it to arrive: nothing at 100
        // ms, one signal at 150 ms. The tab bar, by contrast, reports at once.
        bar->setCurrentItem(1, false);
        clock.advance(100);
        QCOMPARE(selected.size(), 0);
        QVERIFY(bar->indicatorPosition() > 0 && bar->indicatorPosition() < 120);
        clock.advance(50);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().toInt(), 1);
        QCOMPARE(bar->indicatorPosition(), 0);
        clock.advance(200);
        QCOMPARE(selected.size(), 1);

        // An unknown id changes nothing; a later click is still reported.
        bar->setCurrentItem(77, true);
        // The unknown id must not clear the selection, nor may its silent flag stick to the click
        // that follows.
        QCOMPARE(bar->currentItem(), bar->items()[0]);
        QTest::mouseClick(bar->items()[1], Qt::LeftButton, {}, QPoint(60, 20));
        clock.advance(150);
        QCOMPARE(selected.size(), 2);
        QCOMPARE(selected.last().first().toInt(), 2);
    }

    void switchBarRapidClicks()
    {
        guitest::FakeAnimationClock clock;
        auto host = whiteHost(QSize(380, 60));
        auto* bar = makeSwitchBar(host.get(), 3);
        QVERIFY(guitest::showAndExpose(host.get()));
        bar->setCurrentItem(1, true);
        clock.advance(20);
        QSignalSpy selected(bar, &SwitchBar::itemSelected);

        // The click aims at the third segment, at 240. The next click, 50 ms later, turns the
        // slide towards 120 and gives it a full 150 ms again, so nothing is reported after 140 ms.
        // The third segment, never reached, is not reported at all.
        QTest::mouseClick(bar->items()[2], Qt::LeftButton, {}, QPoint(60, 20));
        clock.advance(50);
        const int between = bar->indicatorPosition();
        QVERIFY(between > 0 && between < 240);
        QTest::mouseClick(bar->items()[1], Qt::LeftButton, {}, QPoint(60, 20));
        clock.advance(140);
        QCOMPARE(selected.size(), 0);
        clock.advance(10);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().toInt(), 2);
        QCOMPARE(bar->indicatorPosition(), 120);

        // The current segment again: reported again after the slide.
        QTest::mouseClick(bar->items()[1], Qt::LeftButton, {}, QPoint(60, 20));
        // The indicator has nowhere to go, yet the click is not reported at once but after the
        // usual 150 ms.
        QCOMPARE(selected.size(), 1);
        clock.advance(150);
        QCOMPARE(selected.size(), 2);
        QCOMPARE(bar->indicatorPosition(), 120);
    }

    void switchBarRestoresBackAndForth()
    {
        guitest::FakeAnimationClock clock;
        auto host = whiteHost(QSize(260, 60));
        auto* bar = makeSwitchBar(host.get());
        QVERIFY(guitest::showAndExpose(host.get()));
        // With nothing selected so far there is nothing to go back to, and the current item stays
        // null.
        bar->restorePreviousItem();
        QCOMPARE(bar->currentItem(), nullptr);

        bar->setCurrentItem(1, true);
        clock.advance(20);
        QSignalSpy selected(bar, &SwitchBar::itemSelected);
        QTest::mouseClick(bar->items()[1], Qt::LeftButton, {}, QPoint(60, 20));
        clock.advance(150);
        QCOMPARE(selected.size(), 1);

        // Restoring swaps the current and the previous segment, so the first call goes from the
        // second segment to the first and the next call goes back. Both move the indicator at once
        // and emit nothing: the count stays at the one signal of the click.
        bar->restorePreviousItem();
        QCOMPARE(bar->currentItem(), bar->items()[0]);
        QCOMPARE(bar->indicatorPosition(), 0);
        bar->restorePreviousItem();
        QCOMPARE(bar->currentItem(), bar->items()[1]);
        QCOMPARE(bar->indicatorPosition(), 120);
        clock.advance(200);
        QCOMPARE(selected.size(), 1);
        QVERIFY(bar->items()[1]->isChecked());
        QVERIFY(!bar->items()[0]->isChecked());
    }

    // A new segment width resizes the segments and the bar; a resting
    // indicator moves to the current segment silently, a sliding one slides
    // on to its new place and is reported once.
    void switchBarItemWidth()
    {
        guitest::FakeAnimationClock clock;
        auto host = whiteHost(QSize(380, 60));
        auto* bar = makeSwitchBar(host.get(), 3);
        QVERIFY(guitest::showAndExpose(host.get()));
        bar->setItemWidth(60);
        QCOMPARE(bar->size(), QSize(180, 44));
        // Selected silently, so the indicator rests on the third segment, at 2 * 60 = 120.
        bar->setCurrentItem(3, true);
        clock.advance(20);
        QSignalSpy selected(bar, &SwitchBar::itemSelected);

        bar->setItemWidth(90);
        QCOMPARE(bar->itemWidth(), 90);
        QCOMPARE(bar->size(), QSize(270, 44));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(bar->items()[i]->geometry(), QRect(90 * i, 0, 90, 40));
        // The third segment now starts at 2 * 90, and the resting indicator is there without any
        // step of the clock.
        QCOMPARE(bar->indicatorPosition(), 180);
        clock.advance(200);
        QCOMPARE(selected.size(), 0);

        QTest::mouseClick(bar->items()[1], Qt::LeftButton, {}, QPoint(30, 20));
        clock.advance(50);
        // The slide from 180 was heading for 90, the second segment's old edge. The new width
        // moves that edge to 60 under way; the slide must end there and still report id 2 just
        // once.
        bar->setItemWidth(60);
        QCOMPARE(selected.size(), 0);
        clock.advance(150);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().toInt(), 2);
        QCOMPARE(bar->indicatorPosition(), 60);
        // The same width again changes nothing.
        bar->setItemWidth(60);
        clock.advance(200);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(bar->indicatorPosition(), 60);
    }

    // ---- segmented button

    void segmentedSelection()
    {
        guitest::FakeAnimationClock clock;
        auto host = whiteHost(QSize(400, 60));
        auto* button = makeSegments(host.get(), 1);
        QVERIFY(guitest::showAndExpose(host.get()));
        // Selected at construction with every signal blocked.
        QCOMPARE(button->currentIndex(), 0);
        QVERIFY(button->segment(0)->isChecked());
        // The selected segment is checked but inactive, which is why the click on it below has no
        // effect. Selecting another one makes it active again.
        QVERIFY(!button->segment(0)->isActive());
        QCOMPARE(button->segment(3), nullptr);

        QSignalSpy selected(button, &SegmentedButton::segmentSelected);
        QTest::mouseClick(button->segment(0), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(selected.size(), 0);
        QVERIFY(button->segment(0)->isChecked());

        QTest::mouseClick(button->segment(2), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().toInt(), 2);
        QVERIFY(!button->segment(0)->isChecked());
        QVERIFY(button->segment(0)->isActive());
        QVERIFY(!button->segment(2)->isActive());
        QCOMPARE(button->currentIndex(), 2);

        // Valid indexes are 0 to 2, so 5 is ignored and the selection stays. The valid index after
        // it is taken, but silently: just clicks emit the signal here.
        button->setCurrentIndex(5);
        QCOMPARE(button->currentIndex(), 2);
        button->setCurrentIndex(1);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(button->currentIndex(), 1);
        QVERIFY(button->segment(1)->isChecked());
        QVERIFY(!button->segment(2)->isChecked());
        QVERIFY(button->segment(2)->isActive());
        clock.advance(200);
        guitest::saveScreenshot(host.get(), QStringLiteral("segmented-text"));
    }

    void segmentedHiddenMiddle()
    {
        auto host = whiteHost(QSize(400, 60));
        auto* button = makeSegments(host.get(), 1, 10);
        // Wide enough that no label reaches a separator.
        button->resize(360, button->height());
        QVERIFY(guitest::showAndExpose(host.get()));
        const int w = button->width();
        const int h = button->height();
        const int px1 = st().px1;
        button->setSegmentVisible(1, false);
        flush();
        QVERIFY(!button->segment(1)->isVisible());
        QVERIFY(!button->segment(1)->isEnabled());
        // The two visible segments share the width less one separator, each with a margin of 10 on
        // both sides. With a width of 360 and px1 = 1 that is 359 / 2 = 179, less 20 = 159; the
        // second one starts at 159 + 20 + 1 + 10 = 190.
        const int sw = (w - px1) / 2 - 20;
        QCOMPARE(button->segment(0)->geometry(), QRect(10, 0, sw, h));
        QCOMPARE(button->segment(2)->geometry(), QRect(sw + 20 + px1 + 10, 0, sw, h));

        // The separators are still drawn for three cells.
        const int cell = (w - 2 * px1) / 3;
        const QColor line = st().listHighlight->color;
        // A separator leaves out about 40% of the height, half above and half below. For a height
        // of 40 that is 16 / 2 = 8 rows at each end, so rows 9 and 31 are on the line and row 6 is
        // not.
        const int inset = qRound(h * 0.4) / 2;
        // For a width of 360 and px1 = 1 a cell is 358 / 3 = 119 wide, which puts the separators
        // at columns 119 and 239. They do not move when the middle segment is hidden.
        for (int x : {cell, 2 * cell + px1}) {
            QCOMPARE(guitest::pixelAt(button, QPoint(x, inset + 1)), line);
            QCOMPARE(guitest::pixelAt(button, QPoint(x, h - inset - 1)), line);
            QVERIFY(guitest::pixelAt(button, QPoint(x, inset - 2)) != line);
        }
        guitest::saveScreenshot(host.get(), QStringLiteral("segmented-hidden-middle"));
    }

    void segmentedKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("flat") << 0;
        QTest::newRow("counter text") << 2;
    }

    void segmentedKinds()
    {
        QFETCH(int, kind);
        auto host = whiteHost(QSize(400, 60));
        auto* button = makeSegments(host.get(), kind);
        QVERIFY(guitest::showAndExpose(host.get()));
        // These kinds have no separators and ignore the margin that makeSegments() passes: each
        // segment is a plain third of the width.
        const int sw = button->width() / 3;
        for (int i = 0; i < 3; ++i)
            QCOMPARE(button->segment(i)->geometry(), QRect(i * sw, 0, sw, button->height()));
        QSignalSpy selected(button, &SegmentedButton::segmentSelected);
        QTest::mouseClick(button->segment(1), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().toInt(), 1);
        guitest::saveScreenshot(host.get(), QStringLiteral("segmented-kind%1").arg(kind));
    }

    void segmentedIconKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("text beside") << 3;
        QTest::newRow("text below") << 4;
        QTest::newRow("with counter") << 5;
    }

    void segmentedIconKinds()
    {
        QFETCH(int, kind);
        auto host = whiteHost(QSize(400, 80));
        QPixmap plain(16, 16);
        plain.fill(Qt::gray);
        QPixmap checked(16, 16);
        checked.fill(Qt::darkGreen);
        const crv::gui::RVPixmap normalIcon(plain, false, 1.0f);
        const crv::gui::RVPixmap checkedIcon(checked, false, 1.0f);
        // Three copies of one pair, an entry for each label. The pairs hold pointers to the two
        // local pixmaps, not the pixmaps themselves.
        const QList<SegmentedButton::IconPair> icons(3, {&normalIcon, &checkedIcon});
        auto* button = new SegmentedButton(
            host.get(), {QStringLiteral("Calls"), QStringLiteral("Chats"), QStringLiteral("Files")},
            st().accent, st().secondaryText, 8, 0, kind, icons);
        button->resize(360, button->height());
        QVERIFY(guitest::showAndExpose(host.get()));
        for (int i = 0; i < 3; ++i)
            QVERIFY(qobject_cast<crv::gui::IconButton*>(button->segment(i)));
        // Segments of the other two kinds are icon buttons as well, but without a counter.
        QCOMPARE(qobject_cast<crv::gui::IconButtonWithCounter*>(button->segment(1)) != nullptr,
                 kind == 5);
        if (kind == 3) {
            // Text beside the icon keeps margins and separators. With px1 = 1 a cell is 358 / 3 =
            // 119, the segment 119 - 16 = 103 wide, and the middle one starts at 103 + 16 + 1 + 8
            // = 128. The other icon kinds split 360 into plain thirds of 120.
            const int sw = (360 - 2 * st().px1) / 3 - 16;
            QCOMPARE(button->segment(1)->geometry(),
                     QRect(sw + 16 + st().px1 + 8, 0, sw, button->height()));
        } else {
            QCOMPARE(button->segment(1)->geometry(), QRect(120, 0, 120, button->height()));
        }
        QSignalSpy selected(button, &SegmentedButton::segmentSelected);
        QTest::mouseClick(button->segment(2), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().toInt(), 2);
        QCOMPARE(button->currentIndex(), 2);
        guitest::saveScreenshot(host.get(), QStringLiteral("segmented-kind%1").arg(kind));
    }

    void segmentedWithoutLabels()
    {
        // Without labels there is no first segment to select, so the index is -1 from the start,
        // and 0 is already out of range.
        SegmentedButton button(nullptr, {}, st().accent, st().secondaryText, 0, 0, 1);
        QCOMPARE(button.currentIndex(), -1);
        button.setCurrentIndex(0);
        QCOMPARE(button.currentIndex(), -1);
    }

private:
    // Declared outside the slots section so that Qt Test does not run it as a test. Ids start at
    // 1, so id i is items()[i - 1] and its segment starts at 120 * (i - 1). The host owns the bar,
    // whose size is set after the last item.
    static SwitchBar* makeSwitchBar(QWidget* host, int count = 2)
    {
        auto* bar =
            new SwitchBar(host, QSize(120, 40), 3, st().fontRegular14, Color(Qt::black), false);
        for (int i = 1; i <= count; ++i)
            bar->addItem(i, QStringLiteral("Item %1").arg(i));
        bar->updateSize();
        return bar;
    }

    // The segments are numbered 0 to 2 and the first is selected from the start. The host owns the
    // button; a caller that needs a certain width resizes it afterwards.
    static SegmentedButton* makeSegments(QWidget* host, int kind, int margin = 6)
    {
        return new SegmentedButton(
            host, {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")},
            st().accent, st().secondaryText, margin, st().px6, kind);
    }
};

BRIVOLA_GUI_TEST_MAIN(TestBars)
#include "tst_bars.moc"
