// The popup list, its row painter and the combo box on a real X server.

#include "tests/gui/support/guitest.h"
#include "tests/gui/widgets/testscreens.h"

#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"
#include "gui/widgets/combobox.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/popuplist.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QStyleOptionViewItem>

#include <cmath>

using crv::gui::ComboBox;
using crv::gui::PopupDelegate;
using crv::gui::PopupList;
using crv::gui::RVAnimatedWidget;

namespace {

const crv::gui::Style& st()
{
    return crv::gui::style;
}

// The texts count from zero, so row 2 reads "Row 2" and a test can tell from the text which index
// was taken. With no parent the caller owns the model: the tests hold it in a QScopedPointer or
// delete it themselves.
QStringListModel* makeModel(int rows, QObject* parent = nullptr)
{
    QStringList names;
    for (int i = 0; i < rows; ++i)
        names.append(QStringLiteral("Row %1").arg(i));
    return new QStringListModel(names, parent);
}

// Any pixel of the rectangle that is not the background, drawn on its
// parent's background.
bool hasInk(QWidget* widget, const QRect& area, const QColor& background)
{
    // The parent is grabbed over the widget's geometry, so the image starts at the widget's top
    // left and area is in the widget's own coordinates. The widget must have a parent.
    const QImage image = widget->parentWidget()->grab(widget->geometry()).toImage();
    // right() and bottom() of a QRect are the last pixels inside it, hence the <=. Points outside
    // the image are skipped, so an area that misses the widget counts as free of ink.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.rect().contains(x, y) && image.pixelColor(x, y) != background)
                return true;
    return false;
}

}  // namespace

// Each slot builds its own popup, delegate or box and compares sizes and positions with values
// worked out from the style, so the checks hold at different interface scales. A test that opens a
// popup puts a FakeAnimationClock in place first and moves the fade on by hand. A slot ending in
// _data fills the table for the slot of the same name, which runs once per row.
class TestComboBox : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test and each table row, also when a check has failed and the
    // test returned early. What a failed test left set or running therefore does not reach the
    // next one.
    void cleanup()
    {
        guitest::facade()->screenOverride = nullptr;
        crv::AnimationManager::instance()->shutdown();
        // The popups their boxes released.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void popupHeight_data()
    {
        // -1 rows stands for no model at all, which is a different case from a model with 0 rows:
        // the first gives a height of 0, the second still has the padding above and below the
        // list.
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("inside");  // height inside the shadow band
        QTest::newRow("no model") << -1 << -1;
        QTest::newRow("0 rows") << 0 << 2 * st().px4;
        QTest::newRow("3 rows") << 3 << 3 * st().popupList.rowHeight + 2 * st().px4;
        // The cap holds for rows and padding together, so a capped panel is maxHeight inside its
        // shadow and not maxHeight plus 2 * px4.
        QTest::newRow("7 rows capped") << 7 << st().popupList.maxHeight;
    }

    void popupHeight()
    {
        QFETCH(int, rows);
        QFETCH(int, inside);
        PopupList popup(st().popupList.width);
        // Declared after the popup and so destroyed before it: the popup, still open at the end of
        // the test, has to bear the loss of its model.
        QScopedPointer<QStringListModel> model(rows >= 0 ? makeModel(rows) : nullptr);
        popup.setModel(model.data());
        const int b = popup.shadowMargin();
        QCOMPARE(b, st().shadow.size);
        // Without a model the height is a plain 0, with no shadow band added, while the width
        // stays. The inside column is not used for this row.
        if (rows < 0) {
            QCOMPARE(popup.sizeHint(), QSize(st().popupList.width, 0));
            return;
        }
        // The shadow adds to the height only. The style's width already includes the bands at both
        // sides, which is why the list's width further down is the popup's width less 2 * b.
        QCOMPARE(popup.sizeHint(), QSize(st().popupList.width, inside + 2 * b));
        // The literal numbers hold for one scale, so they are checked at that scale alone.
        if (rows == 7 && guitest::guiScaleIndex() == 1) {
            // 7 x 30 + 2 x 4 = 218 wanted, 200 given.
            QCOMPARE(7 * st().popupList.rowHeight + 2 * st().px4, 218);
            QCOMPARE(inside, 200);
        }
        // The list follows the model.
        guitest::FakeAnimationClock clock;
        popup.popupAt(QGuiApplication::primaryScreen()->geometry().topLeft() + QPoint(40, 40));
        // 120 ends the fade-in, so the row goes into a panel that is open and at rest.
        clock.advance(120);
        // The open panel has to resize by itself, with no second popupAt(). 3 rows become 4 and
        // the panel grows, while 7 become 8 and it stays at the cap.
        model->insertRows(0, 1);
        QCOMPARE(popup.height(), popup.sizeHint().height());
        // The list is inset on all four sides by the shadow band and then by px4, so its width and
        // height lose both of these twice.
        QCOMPARE(popup.listView()->geometry(),
                 QRect(b + st().px4, b + st().px4, popup.width() - 2 * b - 2 * st().px4,
                       popup.height() - 2 * b - 2 * st().px4));
    }

    void emptyListSaysNotFound()
    {
        PopupList popup(st().popupList.width);
        QCOMPARE(popup.listView()->emptyText(), QStringLiteral("Not found"));
        QVERIFY(popup.windowFlags() & Qt::FramelessWindowHint);
        // Qt::Popup shares bits with other window types, so a nonzero & does not prove a popup.
        // The comparison under WindowType_Mask decides.
        QVERIFY(!(popup.windowFlags() & Qt::Popup) ||
                (popup.windowFlags() & Qt::WindowType_Mask) != Qt::Popup);
        QCOMPARE(popup.focusPolicy(), Qt::NoFocus);
    }

    // The rows fix a one-sided rule: a panel that would cross the right or bottom edge is moved
    // back, but a point beyond the left or top edge is used as it is. The value -100000 is a
    // marker for such a point, which popupAtEdges() places 50 px outside.
    void popupAtEdges_data()
    {
        QTest::addColumn<QPoint>("offset");  // from the top left; negative: from the bottom right
        QTest::addColumn<bool>("shiftX");
        QTest::addColumn<bool>("shiftY");
        QTest::newRow("inside") << QPoint(100, 100) << false << false;
        QTest::newRow("10 px left of the right edge") << QPoint(-10, 100) << true << false;
        QTest::newRow("near the bottom") << QPoint(100, -10) << false << true;
        QTest::newRow("left of the left edge") << QPoint(-100000, 100) << false << false;
        QTest::newRow("above the top") << QPoint(100, -100000) << false << false;
    }

    void popupAtEdges()
    {
        QFETCH(QPoint, offset);
        QFETCH(bool, shiftX);
        QFETCH(bool, shiftY);
        QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        // Pins the facade to the screen whose edges the test measures.
        guitest::facade()->screenOverride = screen;
        const QRect area = screen->geometry();
        guitest::FakeAnimationClock clock;
        QScopedPointer<QStringListModel> model(makeModel(3));
        PopupList popup(st().popupList.width);
        popup.setModel(model.data());
        const auto coordinate = [](int value, int low, int high) {
            // The marker is negative too, so it has to be tested before the general case. On a
            // screen from 0 to 1919, 100 stays 100, -10 becomes 1909 and the marker becomes -50.
            if (value <= -100000)
                return low - 50;
            return value < 0 ? high + value : low + value;
        };
        const QPoint point(coordinate(offset.x(), area.left(), area.right()),
                           coordinate(offset.y(), area.top(), area.bottom()));
        popup.popupAt(point);
        // area.right() is the last column inside the screen. With 1919 and a panel 200 wide the
        // shifted panel starts at 1719 and its own last column is 1918. The vertical check counts
        // the same way.
        QCOMPARE(popup.pos().x(), shiftX ? area.right() - popup.width() : point.x());
        QCOMPARE(popup.pos().y(), shiftY ? area.bottom() - popup.height() : point.y());
        QCOMPARE(popup.animationState(), int(RVAnimatedWidget::Showing));
        // The state was Showing right after popupAt(); 120 on the fake clock is the whole fade-in,
        // so the animation must have stopped.
        clock.advance(120);
        QVERIFY(popup.isAnimationStopped());
        popup.hide();
    }

    // A point off the main window's screen, on another one: the panel keeps
    // to that screen's edges.
    void popupAtOnOtherScreen()
    {
        // An empty string means the screens are laid out as the test needs them. Otherwise the
        // text becomes the failure message.
        const QString seen = testscreens::mismatch();
        QVERIFY2(seen.isEmpty(), qPrintable(seen));
        QScreen* large = testscreens::screenAt(0);
        QScreen* small = testscreens::screenAt(1);
        // The facade names the small screen while both points lie on the large one. A popup that
        // took its edges from the facade's screen would move the first point, which has to stay.
        guitest::facade()->screenOverride = small;
        guitest::FakeAnimationClock clock;
        QScopedPointer<QStringListModel> model(makeModel(3));
        PopupList popup(st().popupList.width);
        popup.setModel(model.data());
        popup.resize(popup.sizeHint());
        const QPoint inside(1000, 700);
        popup.popupAt(inside);
        QCOMPARE(popup.pos(), inside);
        const QRect area = large->geometry();
        // 5 px from the corner leaves no room either way, so both axes shift. The panel is already
        // up from the first call and its fade-in is still running.
        popup.popupAt(area.bottomRight() - QPoint(5, 5));
        QCOMPARE(popup.pos(), QPoint(area.right() - popup.width(), area.bottom() - popup.height()));
        clock.advance(120);
        popup.hide();
    }

    // Covers popupAt() on a panel that is already on screen. At rest it changes place without a
    // new fade, so the animation stays stopped; while fading out it takes the new place and goes
    // back to Showing.
    void visiblePanelOnlyMoves()
    {
        guitest::FakeAnimationClock clock;
        QScopedPointer<QStringListModel> model(makeModel(3));
        PopupList popup(st().popupList.width);
        popup.setModel(model.data());
        const QPoint origin = QGuiApplication::primaryScreen()->geometry().topLeft();
        popup.popupAt(origin + QPoint(50, 50));
        clock.advance(120);
        QVERIFY(popup.isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        popup.popupAt(origin + QPoint(80, 70));
        QVERIFY(popup.isAnimationStopped());
        QCOMPARE(popup.pos(), origin + QPoint(80, 70));
        guitest::saveScreenshot(&popup, QStringLiteral("popuplist_rows"));
        // Fading out: fades in again.
        popup.hideAnimated(120);
        // Half of the 120 fade-out, so the panel is still visible and in Hiding when the next
        // popupAt() comes.
        clock.advance(60);
        QCOMPARE(popup.animationState(), int(RVAnimatedWidget::Hiding));
        popup.popupAt(origin + QPoint(60, 60));
        QCOMPARE(popup.animationState(), int(RVAnimatedWidget::Showing));
        clock.advance(120);
        QVERIFY(popup.isVisible());
        popup.hide();
    }

    // Selection goes before hover: with both set, the row takes the darkened selection colour and
    // not the hover highlight.
    void delegateFills_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("selected and hovered")
            << true << true << QColor(st().accentLight.darker(105)->color);
        QTest::newRow("selected") << true << false << st().accentLight->color;
        QTest::newRow("hovered") << false << true << st().listHighlight->color;
        QTest::newRow("neither") << false << false << QColor(Qt::white);
    }

    // The delegate paints straight into an image, without a view, so the two state bits are all
    // that differs between the rows of the table.
    void delegateFills()
    {
        QFETCH(bool, selected);
        QFETCH(bool, hovered);
        QFETCH(QColor, fill);
        QScopedPointer<QStringListModel> model(makeModel(1));
        PopupDelegate delegate;
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 200, st().popupList.rowHeight);
        option.state = QStyle::State_Enabled;
        if (selected)
            option.state |= QStyle::State_Selected;
        if (hovered)
            option.state |= QStyle::State_MouseOver;
        // The width is left open as -1; the delegate fixes only the row's height.
        QCOMPARE(delegate.sizeHint(option, model->index(0)), QSize(-1, st().popupList.rowHeight));
        QImage image(200, st().popupList.rowHeight, QImage::Format_ARGB32);
        // The white ground is what the "neither" row expects back, so that case also holds when
        // the delegate paints no fill at all.
        image.fill(Qt::white);
        {
            // The block ends the painter before the image's pixels are read.
            QPainter painter(&image);
            delegate.paint(&painter, option, model->index(0));
        }
        // One pixel near each end of the 200 px row, close to its top edge: the fill has to span
        // the row and not just the part behind the text.
        QCOMPARE(image.pixelColor(1, 1), fill);
        QCOMPARE(image.pixelColor(190, 1), fill);
        // The table takes this fill from the style itself, so the check makes sure that it really
        // is darker than the plain selection colour.
        if (selected && hovered)
            QVERIFY(qGray(fill.rgb()) < qGray(st().accentLight->color.rgb()));
    }

    // selectionChanged goes out for each of the four calls, also for a foreign index, a repeated
    // one and an invalid one. The count after each step is therefore part of what the box promises
    // to its users.
    void comboSelection()
    {
        QWidget window;
        window.resize(400, 200);
        QScopedPointer<QStringListModel> model(makeModel(4));
        QScopedPointer<QStringListModel> other(makeModel(4));
        // The window owns the box. Both models are declared after the window and so go first,
        // which means that the box outlives its model here too.
        auto* combo = new ComboBox(&window, st().text, st().accent, st().fontRegular14);
        combo->move(20, 20);
        combo->setModel(model.data());
        QVERIFY(combo->isActive());
        QCOMPARE(combo->popup()->model(), model.data());
        QSignalSpy changed(combo, &ComboBox::selectionChanged);

        combo->setCurrentIndex(model->index(2));
        QCOMPARE(combo->text(), QStringLiteral("Row 2"));
        QCOMPARE(combo->currentIndex(), model->index(2));
        QCOMPARE(combo->popup()->currentIndex(), model->index(2));
        QCOMPARE(changed.count(), 1);

        // The other model has the same rows and texts, but an index belongs to its model, so this
        // one is not the box's "Row 1". The text falls back to "None" and the signal carries the
        // foreign index, while currentIndex() keeps row 2.
        combo->setCurrentIndex(other->index(1));
        QCOMPARE(combo->text(), QStringLiteral("None"));
        QCOMPARE(combo->currentIndex(), model->index(2));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().at(0).value<QModelIndex>(), other->index(1));

        // currentIndex() is this index already, yet the signal goes out again and the count moves
        // from 2 to 3.
        combo->setCurrentIndex(model->index(2));
        QCOMPARE(changed.count(), 3);
        combo->setCurrentIndex(QModelIndex());
        QCOMPARE(combo->text(), QStringLiteral("None"));
        QCOMPARE(changed.count(), 4);
    }

    // A model deleted before its box (the box's owner made it first) takes
    // the popup's selection along: the popup's list resets without a word.
    void modelGoneBeforeBox()
    {
        // Has to stand before the model is deleted: from here to the end of the test a warning
        // that contains this name makes the test fail.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QItemSelectionModel")));
        QWidget window;
        auto* model = makeModel(4);
        auto* combo = new ComboBox(&window, st().text, st().accent, st().fontRegular14);
        combo->setModel(model);
        combo->setCurrentIndex(model->index(2));
        // Makes sure that there is a selection to lose; without one the checks after the delete
        // would prove nothing.
        QVERIFY(combo->popup()->listView()->selectionModel()->hasSelection());
        delete model;
        // Asked for again after the delete, since a pointer taken earlier might not be the one the
        // list uses now.
        QItemSelectionModel* selection = combo->popup()->listView()->selectionModel();
        QVERIFY(selection);
        QVERIFY(!selection->hasSelection());
        QVERIFY(!combo->popup()->listView()->model());
        // The list's delayed reset, if one is still due.
        QCoreApplication::processEvents();
        // A second round handles what the first one posted.
        QCoreApplication::processEvents();
        QVERIFY(!combo->popup()->currentIndex().isValid());
    }

    void comboOpensAndChooses()
    {
        guitest::FakeAnimationClock clock;
        QWidget window;
        window.resize(400, 300);
        window.setAutoFillBackground(true);
        QScopedPointer<QStringListModel> model(makeModel(3));
        auto* combo = new ComboBox(&window, st().text, st().accent, st().fontRegular14);
        combo->setModel(model.data());
        combo->setCurrentIndex(model->index(0));
        combo->resize(160, combo->sizeHint().height());
        combo->move(40, 30);
        QVERIFY(guitest::showAndExpose(&window));
        // The spy starts after the first selection, so the single signal counted at the end is the
        // one from the click on the row.
        QSignalSpy changed(combo, &ComboBox::selectionChanged);
        QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(10, 5));
        PopupList* popup = combo->popup();
        clock.advance(120);
        QVERIFY(popup->isVisible());
        QCOMPARE(popup->size(), popup->sizeHint());
        const QRect g = combo->geometry();
        // The popup opens at the box's bottom left, px8 further to the left: with the box at x 40
        // and px8 being 8, that is x 32 in the window. bottom() is the last pixel row of the box,
        // so the popup's first row lies over it.
        const QPoint anchor = window.mapToGlobal(QPoint(g.left() - st().px8, g.bottom()));
        QCOMPARE(popup->pos(), anchor);
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        guitest::saveScreenshot(popup, QStringLiteral("combobox_popup"));

        const QModelIndex row = popup->model()->index(1, 0);
        // visualRect() is in the viewport's coordinates, so the click has to go to the viewport
        // and not to the list view.
        const QPoint at = popup->listView()->visualRect(row).center();
        QTest::mouseClick(popup->listView()->viewport(), Qt::LeftButton, {}, at);
        // The clock has not moved since the click: choosing a row closes the popup at once,
        // without a fade.
        QVERIFY(!popup->isVisible());
        QCOMPARE(combo->currentIndex(), model->index(1));
        QCOMPARE(combo->text(), QStringLiteral("Row 1"));
        QCOMPARE(changed.count(), 1);
    }

    void arrowOnlyWithRows()
    {
        QWidget window;
        window.resize(300, 100);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        // With a plain white window hasInk() can compare with one known colour, and whatever
        // differs in the strip was painted by the box.
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        QScopedPointer<QStringListModel> empty(makeModel(0));
        QScopedPointer<QStringListModel> rows(makeModel(2));
        auto* combo = new ComboBox(&window, st().text, st().accent, st().fontRegular14);
        QVERIFY(!combo->isActive());
        combo->resize(200, 30);
        QVERIFY(guitest::showAndExpose(&window));
        const QRect c = combo->contentRect();
        // A strip px24 wide at the right end of the content, where the arrow is drawn.
        const QRect arrowArea(c.right() - st().px24, c.top(), st().px24, c.height());

        combo->setModel(empty.data());
        QVERIFY(!combo->isActive());
        QVERIFY(!hasInk(combo, arrowArea, Qt::white));

        combo->setModel(rows.data());
        QVERIFY(combo->isActive());
        // This check also shows that the strip is in the right place. If the arrow were drawn
        // elsewhere, the two checks for no ink would pass without meaning anything.
        QVERIFY(hasInk(combo, arrowArea, Qt::white));
        guitest::saveScreenshot(&window, QStringLiteral("combobox_arrow"));

        // A null model counts as one without rows.
        combo->setModel(nullptr);
        QVERIFY(!combo->isActive());
        QVERIFY(!combo->popup()->model());
        QVERIFY(!hasInk(combo, arrowArea, Qt::white));
    }

    void textArea()
    {
        ComboBox combo(nullptr, st().text, st().accent, st().fontRegular14);
        combo.resize(200, 30);
        const QRect c = combo.contentRect();
        combo.setText(QStringLiteral("Camera"), false);
        // The text starts px1 and the spacing in from the content's left edge; with px1 as 1 and
        // the spacing as 5 that is 6 px.
        QCOMPARE(combo.textRect().left() - c.left(), st().px1 + combo.spacing());
        QCOMPARE(combo.spacing(), st().px5);
    }

    // A box 75 px wide (the calls settings' interval box) shows its short
    // texts whole, left of the arrow.
    void shortTextFitsNarrowBox_data()
    {
        QTest::addColumn<QString>("text");
        for (const char* text : {"3 sec.", "15 sec.", "30 sec."})
            QTest::newRow(text) << QString::fromLatin1(text);
    }

    void shortTextFitsNarrowBox()
    {
        QFETCH(QString, text);
        QWidget window;
        window.resize(200, 60);
        QScopedPointer<QStringListModel> model(new QStringListModel({text}));
        auto* combo = new ComboBox(&window, crv::gui::Color(Qt::black),
                                   crv::gui::Color(0x99, 0x99, 0x99, 255), st().fontRegular13);
        combo->setModel(model.data());
        combo->setCurrentIndex(model->index(0, 0));
        // The width follows the interface scale and is rounded to whole pixels: at 1.25, 75 gives
        // 93.75 and so 94.
        combo->resize(int(std::lround(75 * st().scale)), combo->sizeHint().height());
        const QFontMetrics& metrics = st().fontRegular13->metrics;
        // The rectangle is far larger than these texts, so it gives their full width. An equal
        // width in textRect() means that nothing was cut off.
        const QRect whole = metrics.boundingRect(QRect(0, 0, 1000, 100), combo->alignment(), text);
        const QRect shown = combo->textRect();
        QCOMPARE(shown.width(), whole.width());
        const QRect c = combo->contentRect();
        const crv::gui::RVPixmap* arrow = st().pixmap(crv::gui::icons::kSvgArrowDropdownMenu);
        QVERIFY(arrow && !arrow->isNull());
        // At least px5 has to stay free between the end of the text and the arrow.
        QVERIFY(shown.right() < c.right() - arrow->width() - st().px5);
        QVERIFY(guitest::showAndExpose(&window));
        // The text becomes part of the file name without its dot and space: "3 sec." gives
        // combobox_narrow_3_sec.
        guitest::saveScreenshot(&window,
                                QStringLiteral("combobox_narrow_%1")
                                    .arg(QString(text)
                                             .remove(QLatin1Char('.'))
                                             .replace(QLatin1Char(' '), QLatin1Char('_'))));
    }

    void popupDeletedWithBox()
    {
        QPointer<PopupList> popup;
        {
            ComboBox combo(nullptr, st().text, st().accent, st().fontRegular14);
            popup = combo.popup();
            QVERIFY(popup->windowFlags() & Qt::Popup);
            QVERIFY(popup->testAttribute(Qt::WA_MouseTracking));
        }
        // The box is gone at the end of the block, but its popup is still there and goes only once
        // events are handled. QTRY_VERIFY runs the event loop until the QPointer is null.
        QVERIFY(popup);
        QTRY_VERIFY(popup.isNull());
    }
};

BRIVOLA_GUI_TEST_MAIN(TestComboBox)

#include "tst_combobox.moc"
