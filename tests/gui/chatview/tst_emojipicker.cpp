// The conversation view's emoji picker on the real main screen, signed in at
// the loopback test server: the emoji page with its strip and recent list,
// the GIF and sticker tabs, and the reaction picker's emoji-only popup.

#include "tests/gui/chatview/composerrig.h"

#include "base/model/tltext.h"
#include "config/appsettings.h"
#include "gui/chatview/attachmentsmenu.h"
#include "gui/chatview/emojiselector.h"
#include "gui/chatview/giphybrowser.h"
#include "gui/chatview/messageinput.h"
#include "gui/text/emoji/emoji.h"
#include "gui/text/emoji/sprites.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/scrollarea.h"
#include "gui/widgets/searchfield.h"
#include "gui/widgets/tabbar.h"
#include "gui/widgets/textinput.h"
#include "tests/gui/support/guitest.h"
#include "tests/server/gifservice.h"
#include "tl/schema/gif/gif.h"

#include <QDataStream>
#include <QScrollBar>
#include <QSignalSpy>

using chatviewtest::kWait;
using chatviewtest::Rig;
using composertest::requestOf;
using crv::gui::EmojiCollectionWidget;
using crv::gui::EmojiSelector;
using crv::gui::HistoryView;
namespace em = crv::emoji;

namespace {

// Category -1 is the recent list. Copying out the indexes gives a snapshot in list order that
// stays fixed while later clicks and ordering passes change the live list.
QList<qint32> recentIndexes()
{
    QList<qint32> out;
    for (const em::One* one : *em::recentOrCategory(-1))
        out.append(one->index);
    return out;
}

// The start of category 0 is what the recent list falls back to when nothing usable is stored, so
// this is the expected value after an empty or refused load. mid() stops at the end of the
// category, so a count beyond it gives a shorter list.
QList<qint32> firstPeople(int count)
{
    QList<qint32> out;
    for (const em::One* one : em::categoryList(0).mid(0, count))
        out.append(one->index);
    return out;
}

// The stored form of a recent list: the entry count, then index and count.
QByteArray storedRecent(const QList<qint32>& indexes, qint16 uses)
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    // The version is pinned so that the bytes don't depend on the default of the Qt in use.
    stream.setVersion(19);
    // The field widths are part of the format: eight bytes for the entry count, then four for the
    // index and two for the uses of each entry. A list of 42 entries thus takes 8 + 42 * 6 = 260
    // bytes.
    stream << qint64(indexes.size());
    for (const qint32 index : indexes)
        stream << index << uses;
    return data;
}

}  // namespace

// One rig, one open conversation and one picker serve all the tests, which QTest runs in the order
// of the slot declarations. Each test must therefore leave the picker hidden on the emoji tab and
// the conversation open; init() and cleanup() do the common part of that around every data row.
class TestEmojiPicker : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // As the GUI start does: the sheets at the style's sizes, and the
        // recent list from the settings.
        crv::gui::Style::setEmojiLoader(&em::loadSprites);
        crv::gui::style.loadEmoji();
        QVERIFY(em::spriteSize(2) > 0);
        QCOMPARE(em::recentOrCategory(-1)->size(), em::kRecentCount);
        QString reason;
        QVERIFY2(composertest::startInForeground(rig_, &reason), qPrintable(reason));
        // Built on the running server's sessions, so it comes after the rig's start, and
        // cleanupTestCase() drops it before the rig is stopped.
        gifs_ = std::make_unique<testserver::GifService>(*rig_.service.sessions);
        crv::base::RVPeerData* peer = rig_.friendWith(3);
        history_ = rig_.openAndSettle(peer);
        QVERIFY(history_);
        // The picker belongs to the view; the test only borrows the pointer and reuses it in every
        // test.
        picker_ = rig_.view()->emojiSelector();
        QVERIFY(picker_);
    }
    void cleanupTestCase()
    {
        gifs_.reset();
        composertest::stop(rig_);
    }
    void init()
    {
        // Other programs may share the display: shown and raised is enough here.
        rig_.window()->showNormal();
        rig_.window()->activateWindow();
        // Empty data loads the default list, the first 42 of category 0 with all counts at zero.
        // Without this the counts from one test would change the order another one expects.
        em::loadRecent(QByteArray());
    }
    void cleanup()
    {
        picker_->hideDelayed(0);
        // The two waits are separate because the return to the emoji tab may come after the picker
        // is hidden. A test that started in between would find the wrong tab.
        QTRY_VERIFY_WITH_TIMEOUT(picker_->isHidden(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(picker_->currentTab(), int(EmojiSelector::EmojiTab), kWait);
        rig_.view()->messageInput()->clear();
    }

    void hoverOpensOverTheComposer();
    void gridFollowsThePickerMetrics();
    void stripScrollsToCategory_data();
    void stripScrollsToCategory();
    void stripCellEdges_data();
    void stripCellEdges();
    void scrollHoversOnlyVisibleRows();
    void hoveredCellInPanelColour();
    void clickCountsWithoutMoving();
    void newEmojiReplacesTheLast();
    void storedListMustHave42();
    void gifTabAndBackClearsTheSearch();
    void emojiOnlyDropsTheTabBar();
    void fadeOutReturnsToEmoji();
    void escapeClosesThePopupFirst_data();
    void escapeClosesThePopupFirst();
    // Last: it resets the context.
    void resetDropsTheHistory();

private:
    // Pops the picker up from the composer's emoji button and waits until
    // it stands still.
    bool open()
    {
        // The call only starts the opening. Waiting for the animation to end as well as for
        // visibility matters because the tests click at computed positions and compare geometry.
        // On a timeout this returns false, so callers wrap it in QVERIFY.
        rig_.view()->showEmojis();
        return QTest::qWaitFor(
            [this] { return picker_->isVisible() && picker_->isAnimationStopped(); }, kWait);
    }
    EmojiCollectionWidget* grid(int category) const
    {
        // The map is keyed by category, from -1 for the recent list to 6. An unknown key gives a
        // null pointer, which the callers would dereference.
        return picker_->emojiPage()->widgets().value(category);
    }
    QScrollBar* bar() const { return picker_->scrollArea()->verticalScrollBar(); }
    void clickCell(int category, int index)
    {
        // Scrolls only when the cell isn't wholly in view, so a click on a visible cell leaves the
        // bar alone. With the widget at y 500, the bar at 300 and a cell from 210 to 249, the
        // cell's bottom is at 449 in the viewport; if that is 400 high, the bar goes to 710 and
        // the cell to the top edge, or lower where the bar stops at its maximum.
        EmojiCollectionWidget* widget = grid(category);
        const int top = widget->y() - bar()->value();
        if (top + widget->cellRect(index).bottom() > picker_->scrollArea()->viewport()->height() ||
            top + widget->cellRect(index).top() < 0)
            bar()->setValue(widget->y() + widget->cellRect(index).top());
        // The position is in the widget's own coordinates, so the scroll above doesn't change it.
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->cellRect(index).center());
    }

    Rig rig_;
    std::unique_ptr<testserver::GifService> gifs_;
    // Owned by the rig's context, not by the test. A context reset frees it, so
    // resetDropsTheHistory() sets it to null straight after.
    crv::base::History* history_ = nullptr;
    EmojiSelector* picker_ = nullptr;
};

void TestEmojiPicker::hoverOpensOverTheComposer()
{
    crv::gui::MessageInput* input = rig_.view()->messageInput();
    crv::gui::IconButton* button = input->emojiButton();
    QVERIFY(button->isVisible());
    // The leave goes first so that the enter that follows counts as a new hover, wherever the real
    // pointer happens to be.
    guitest::sendLeave(button);
    guitest::sendEnter(button);
    QTRY_VERIFY_WITH_TIMEOUT(picker_->isVisible() && picker_->isAnimationStopped(), kWait);
    // Right-aligned to the view, overlapping the composer's top.
    QWidget* screen = picker_->parentWidget();
    const QPoint viewOrigin = rig_.view()->mapTo(screen, QPoint(0, 0));
    // QRect::right() is the last pixel inside the rectangle, hence the + 1: a picker at x 700 and
    // 300 wide has right() 999 and ends at 1000. Both sides are in the coordinates of the picker's
    // parent.
    QCOMPARE(picker_->geometry().right() + 1, viewOrigin.x() + rig_.view()->width());
    QVERIFY(picker_->geometry().bottom() > rig_.view()->mapTo(screen, input->pos()).y());
    QCOMPARE(picker_->currentTab(), int(EmojiSelector::EmojiTab));
    guitest::saveScreenshot(picker_, QStringLiteral("picker-emoji"));

    // A click inserts the emoji into the composer.
    const em::One* chosen = em::categoryList(1).at(3);
    // Cell indexes follow the category's list, so cell 3 of category 1 must give the emoji taken
    // from the list above.
    clickCell(1, 3);
    QVERIFY2(input->text().contains(chosen->text), qPrintable(input->text()));
}

void TestEmojiPicker::gridFollowsThePickerMetrics()
{
    const auto& metrics = crv::gui::style.emojiSizes.picker;
    QCOMPARE(EmojiCollectionWidget::cellSize(), metrics.cellWidth);
    QCOMPARE(EmojiCollectionWidget::emojiSize(), metrics.size);
    // Running sum of the heights so far, which is where the next category has to begin.
    int top = 0;
    for (EmojiCollectionWidget* widget : picker_->emojiPage()->widgets()) {
        const int count = int(em::recentOrCategory(widget->category())->size());
        QCOMPARE(widget->width(), 7 * metrics.cellWidth);
        // A title row of cellHeight, then square cells, seven to a row. Adding 6 before the
        // division rounds the rows up: 42 emoji give 48 / 7 = 6 rows, 43 give 49 / 7 = 7.
        QCOMPARE(widget->height(), metrics.cellHeight + (count + 6) / 7 * metrics.cellWidth);
        // Stacked in category order.
        QCOMPARE(picker_->emojiPage()->categoryTop(widget->category()), top);
        top += widget->height();
    }
    QCOMPARE(picker_->emojiPage()->height(), top);
    QCOMPARE(grid(-1)->title(), QStringLiteral("Recently used"));
    QCOMPARE(grid(6)->title(), QStringLiteral("Symbols"));
    // One step of the scroll bar moves the grid by exactly one row of cells.
    QCOMPARE(bar()->singleStep(), metrics.cellWidth);
}

void TestEmojiPicker::stripScrollsToCategory_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("title");
    // The strip begins with the recent list, so a slot's category is always the slot number less
    // one.
    QTest::newRow("first slot") << 0 << -1 << "Recently used";
    QTest::newRow("second slot") << 1 << 0 << "People";
    QTest::newRow("fourth slot") << 3 << 2 << "Food";
}

void TestEmojiPicker::stripScrollsToCategory()
{
    QFETCH(int, slot);
    QFETCH(int, category);
    QFETCH(QString, title);
    QVERIFY(open());
    // Start away from the target.
    bar()->setValue(picker_->emojiPage()->categoryTop(4));
    // The click goes to the picker itself, as the slot's centre is given in the picker's
    // coordinates. Category 4 is no row's target, so the bar has to move for the next check to
    // hold.
    QTest::mouseClick(picker_, Qt::LeftButton, {}, picker_->stripSlotCenter(slot));
    QCOMPARE(bar()->value(), picker_->emojiPage()->categoryTop(category));
    QCOMPARE(picker_->currentCategory(), category);
    QCOMPARE(grid(category)->title(), title);
}

void TestEmojiPicker::stripCellEdges_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<bool>("lastPixel");
    QTest::newRow("first slot, left pixel") << 0 << false;
    QTest::newRow("first slot, right pixel") << 0 << true;
    QTest::newRow("fourth slot, left pixel") << 3 << false;
    QTest::newRow("fourth slot, right pixel") << 3 << true;
    QTest::newRow("last slot, left pixel") << 7 << false;
    QTest::newRow("last slot, right pixel") << 7 << true;
}

// Every pixel of a slot's painted cell picks that slot's category; the
// strip's last pixels, past the last whole cell, pick the last one.
void TestEmojiPicker::stripCellEdges()
{
    QFETCH(int, slot);
    QFETCH(bool, lastPixel);
    QVERIFY(open());
    const QRect strip = picker_->stripRect();
    // Whole pixels only, so the eight cells may fall short of the strip's width. A strip of 300
    // has cells of 37, which cover 296 and leave four pixels over.
    const int cell = strip.width() / 8;
    QVERIFY(cell > 0);
    const int left = strip.left() + slot * cell;
    // The last slot is tested at the strip's own right edge instead of its cell's, to take in the
    // pixels left over. For a width of 300, slot 3 is clicked at offsets 111 and 147, and slot 7
    // at 259 and 299.
    const int x = !lastPixel ? left : slot == 7 ? strip.right() : left + cell - 1;
    const int category = slot - 1;
    // The start must differ from the target, or a click that did nothing would pass. Category 1
    // serves unless the slot under test leads there, which is slot 2.
    bar()->setValue(picker_->emojiPage()->categoryTop(slot == 2 ? 4 : 1));
    QTest::mouseClick(picker_, Qt::LeftButton, {}, QPoint(x, strip.center().y()));
    // An exact match needs enough page below the category's top, since a scroll bar stops at its
    // maximum. For slot 7 that means the last category must fill the viewport.
    QCOMPARE(bar()->value(), picker_->emojiPage()->categoryTop(category));
    QCOMPARE(picker_->currentCategory(), category);
}

void TestEmojiPicker::scrollHoversOnlyVisibleRows()
{
    QVERIFY(open());
    QScrollArea* area = picker_->scrollArea();
    const int cell = EmojiCollectionWidget::cellSize();

    // Over a visible cell a scroll moves the hover to the cell now there.
    EmojiCollectionWidget* people = grid(0);
    bar()->setValue(picker_->emojiPage()->categoryTop(0));
    const QPoint inCell = people->cellRect(8).center();
    QCursor::setPos(people->mapToGlobal(inCell));
    // Moving the cursor reaches the widget through the event loop, so the hover has to be waited
    // for.
    QTRY_COMPARE_WITH_TIMEOUT(people->hovered(), 8, kWait);
    bar()->setValue(bar()->value() + cell);
    // The pointer stays put while the grid moves up one row of seven, so cell 8 gives way to 8 + 7
    // = 15. There is no wait here: the hover must be right as soon as the bar's value changes.
    QCOMPARE(people->hovered(), 15);

    // Over the strip the grid runs on under it, out of sight: a strip click
    // that scrolls hovers nothing there.
    const QPoint slot = picker_->stripSlotCenter(2);
    QCursor::setPos(picker_->mapToGlobal(slot));
    // The old hover has to be gone before the click, otherwise the final check couldn't tell a
    // leftover from a hover the scroll caused.
    QTRY_VERIFY_WITH_TIMEOUT(!people->underMouse() && people->hovered() == -1, kWait);
    QTest::mouseClick(picker_, Qt::LeftButton, {}, slot);
    EmojiCollectionWidget* nature = grid(1);
    QCOMPARE(bar()->value(), picker_->emojiPage()->categoryTop(1));
    // These two checks make sure the case is the intended one: by geometry the pointer lies within
    // the category 1 widget, yet outside the viewport that clips it. A hover test that looked only
    // at the widget's rectangle would light up a cell here.
    QVERIFY(nature->rect().contains(nature->mapFromGlobal(QCursor::pos())));
    QVERIFY(!area->viewport()->rect().contains(area->viewport()->mapFromGlobal(QCursor::pos())));
    for (EmojiCollectionWidget* widget : picker_->emojiPage()->widgets())
        QCOMPARE(widget->hovered(), -1);
}

// The hovered cell is the grid's only fill: the light panel grey, the
// other cells stay on the picker's white.
void TestEmojiPicker::hoveredCellInPanelColour()
{
    QVERIFY(open());
    EmojiCollectionWidget* recent = grid(-1);
    bar()->setValue(0);
    const QRect cell = recent->cellRect(9);
    QCursor::setPos(recent->mapToGlobal(cell.center()));
    QTRY_COMPARE_WITH_TIMEOUT(recent->hovered(), 9, kWait);
    const QImage image = recent->grab().toImage();
    // The image is in device pixels and the cell rectangles in logical ones, so positions are
    // scaled by this ratio before a pixel is read.
    const qreal ratio = image.devicePixelRatio();
    // Left of the emoji, inside the rounded corners.
    const int margin = (EmojiCollectionWidget::cellSize() - EmojiCollectionWidget::emojiSize()) / 2;
    // Samples halfway into the gap between the cell's edge and the emoji, at mid height. A cell of
    // 40 with an emoji of 28 has a margin of 6, so the point lies 3 pixels in, clear of both the
    // glyph and the corners.
    const auto pixelAt = [&](const QRect& rect) {
        return image.pixelColor(
            QPoint(int((rect.left() + margin / 2) * ratio), int(rect.center().y() * ratio)));
    };
    QCOMPARE(pixelAt(cell).rgb(), crv::gui::style.panelBackground->color.rgb());
    // Cell 10 is the right-hand neighbour in the same row. Both outcomes mean that it has no fill:
    // the grid may leave the background transparent for the picker to show through, or white may
    // be in the image already.
    QVERIFY(pixelAt(recent->cellRect(10)).alpha() == 0 ||
            pixelAt(recent->cellRect(10)).rgb() == QColor(Qt::white).rgb());
}

void TestEmojiPicker::clickCountsWithoutMoving()
{
    QVERIFY(open());
    const QList<qint32> before = recentIndexes();
    QCOMPARE(before, firstPeople(42));
    QSignalSpy chosen(picker_, &EmojiSelector::emojiSelected);
    // Clicking the same cell twice also proves that the order holds between clicks: had the first
    // one moved the entry, the second would count for another emoji.
    clickCell(-1, 5);
    clickCell(-1, 5);
    QCOMPARE(chosen.size(), 2);
    QCOMPARE(chosen.first().first().value<crv::EmojiPtr>()->index, before.at(5));
    // Counted, not moved.
    QCOMPARE(recentIndexes(), before);
    // The counts run parallel to the list, so position 5 here belongs to the entry at position 5
    // there.
    QCOMPARE(em::recentCounts().at(5), qint16(2));

    // The next opening makes one ordering pass.
    picker_->hideDelayed(0);
    QTRY_VERIFY_WITH_TIMEOUT(picker_->isHidden(), kWait);
    QVERIFY(open());
    QList<qint32> expected = before;
    // With a count of 2 against zeros, the entry passes all five in front of it: a b c d e f
    // becomes f a b c d e, and the rest of the list stays as it was.
    expected.move(5, 0);
    QCOMPARE(recentIndexes(), expected);
}

void TestEmojiPicker::newEmojiReplacesTheLast()
{
    QVERIFY(open());
    const QList<qint32> before = recentIndexes();
    // Gives the entry at position 2 a count of 1, so that the later pass meets a tie with the new
    // emoji.
    clickCell(-1, 2);
    const em::One* fresh = em::categoryList(3).at(0);
    // The emoji must not be in the list yet; otherwise the click would only raise its count and
    // replace nothing.
    QVERIFY(!before.contains(fresh->index));
    clickCell(3, 0);
    QList<qint32> expected = before;
    // The list keeps its length: the newcomer takes over the last place with a count of its own,
    // and the entry that stood there is dropped.
    expected.last() = fresh->index;
    QCOMPARE(recentIndexes(), expected);
    QCOMPARE(em::recentCounts().last(), qint16(1));

    // One pass: the new entry climbs until the equal count at 2, which then
    // climbs to the front; nothing else moves back more than one place.
    picker_->hideDelayed(0);
    QTRY_VERIFY_WITH_TIMEOUT(picker_->isHidden(), kWait);
    QVERIFY(open());
    // Builds the result of the pass by hand. Dropping the new entry from the end leaves 41; it
    // goes back in at 3, just behind the equal count it can't overtake, and then the entry at 2
    // moves to the front. From a0 a1 b a3 ... n this gives b a0 a1 n a3 ..., 42 entries again.
    expected = before.mid(0, 41);
    expected.insert(3, fresh->index);
    expected.move(2, 0);
    QCOMPARE(recentIndexes(), expected);
}

void TestEmojiPicker::storedListMustHave42()
{
    // As the sheets load at start: the stored list from the settings.
    const QList<qint32> nature = [] {
        QList<qint32> out;
        for (const em::One* one : em::categoryList(1).mid(0, 42))
            out.append(one->index);
        return out;
    }();
    // One entry short, so the whole list is refused: neither its 41 emoji nor their counts of 3
    // are kept, and the default list comes back with zeros.
    crv::config::appSettings().setRecentEmoji(storedRecent(nature.mid(0, 41), 3));
    em::loadRecent(crv::config::appSettings().recentEmoji());
    QCOMPARE(recentIndexes(), firstPeople(42));
    QCOMPARE(em::recentCounts(), QList<qint16>(42, 0));

    crv::config::appSettings().setRecentEmoji(storedRecent(nature, 3));
    em::loadRecent(crv::config::appSettings().recentEmoji());
    QCOMPARE(recentIndexes(), nature);
    // The recent grid shows the list in place.
    QVERIFY(open());
    QSignalSpy chosen(picker_, &EmojiSelector::emojiSelected);
    clickCell(-1, 41);
    QCOMPARE(chosen.first().first().value<crv::EmojiPtr>()->index, nature.last());
    // Leaves nothing stored for a later load from the settings. The live list needs no such step,
    // as init() reloads it.
    crv::config::appSettings().setRecentEmoji(QByteArray());
}

void TestEmojiPicker::gifTabAndBackClearsTheSearch()
{
    gifs_->setTrending(false, {});
    // The server keeps the requests of the whole run, so the number already there is taken as the
    // base and the test looks for exactly one more.
    const int trending =
        rig_.service.sessions->arrivals(tl::gif::TLPSearchTrendingGifs::kTypeId).size();
    QVERIFY(open());
    crv::gui::TabBar* tabs = picker_->tabBar();
    QCOMPARE(tabs->items().size(), 3);
    QTest::mouseClick(tabs->items().at(1), Qt::LeftButton);
    QCOMPARE(picker_->currentTab(), int(EmojiSelector::GifsTab));
    QTRY_VERIFY_WITH_TIMEOUT(picker_->searchField()->isVisible(), kWait);
    QVERIFY(picker_->gifPage()->isVisible());
    QVERIFY(!picker_->emojiPage()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(
        rig_.service.sessions->arrivals(tl::gif::TLPSearchTrendingGifs::kTypeId).size(),
        trending + 1, kWait);
    guitest::saveScreenshot(picker_, QStringLiteral("picker-gifs"));

    QTest::keyClicks(picker_->searchField()->input(), QStringLiteral("cats"));
    // The page takes the new query at once, while the request to the server comes later and is
    // waited for below.
    QCOMPARE(picker_->gifPage()->query(), QStringLiteral("cats"));
    // Only the latest request counts, as typing letter by letter may send shorter queries first.
    // With no request yet, or one that can't be read, the result is an empty string and the wait
    // simply goes on.
    const auto lastQuery = [this] {
        const auto items = rig_.service.sessions->arrivals(tl::gif::TLPSearchGifs::kTypeId);
        const auto last = items.isEmpty() ? QSharedPointer<tl::gif::TLPSearchGifs>()
                                          : requestOf<tl::gif::TLPSearchGifs>(items.last());
        return last ? crv::base::fromTLstring(last->query) : QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(lastQuery(), QStringLiteral("cats"), kWait);

    QTest::mouseClick(tabs->items().at(2), Qt::LeftButton);
    QCOMPARE(picker_->currentTab(), int(EmojiSelector::StickersTab));
    QVERIFY(picker_->searchField()->text().isEmpty());
    QCOMPARE(picker_->gifPage()->searchType(), int(crv::gui::GiphySearchStickers));
    guitest::saveScreenshot(picker_, QStringLiteral("picker-stickers"));

    // Puts text into the field again, so that the return to the emoji tab has something to clear.
    QTest::keyClicks(picker_->searchField()->input(), QStringLiteral("dogs"));
    QTest::mouseClick(tabs->items().at(0), Qt::LeftButton);
    QCOMPARE(picker_->currentTab(), int(EmojiSelector::EmojiTab));
    QVERIFY(picker_->searchField()->text().isEmpty());
    QVERIFY(picker_->searchField()->isHidden());
    QVERIFY(picker_->gifPage()->isEmpty());
    QCOMPARE(picker_->gifPage()->offset(), 0);
    QVERIFY(picker_->emojiPage()->isVisible());
}

void TestEmojiPicker::emojiOnlyDropsTheTabBar()
{
    // Created without a parent, so it is a window of its own and the test has to delete it.
    auto* popup = new EmojiSelector(nullptr, rig_.context(), true);
    popup->updateSize();
    // Compares the complete set of flags, so one added or lost fails the test just as a wrong one
    // does.
    QCOMPARE(int(popup->windowFlags()), 0x40000c09);
    QVERIFY(popup->testAttribute(Qt::WA_TranslucentBackground));
    const int full = popup->height();
    // Leaves the emoji tab on purpose: switching to emoji only must also bring the popup back from
    // a tab that can no longer be reached.
    QTest::mouseClick(popup->tabBar()->items().at(1), Qt::LeftButton);
    QCOMPARE(popup->currentTab(), int(EmojiSelector::GifsTab));
    popup->setEmojiOnly(true);
    QCOMPARE(popup->currentTab(), int(EmojiSelector::EmojiTab));
    // The popup shrinks by the height of the bar instead of giving the space to the grid: a full
    // height of 400 with a bar of 40 becomes 360.
    QCOMPARE(popup->height(), full - popup->tabBar()->contentHeight());
    QVERIFY(popup->tabBar()->isHidden());
    guitest::saveScreenshot(popup, QStringLiteral("picker-reaction"));
    delete popup;
}

void TestEmojiPicker::fadeOutReturnsToEmoji()
{
    gifs_->setTrending(true, {});
    QVERIFY(open());
    QTest::mouseClick(picker_->tabBar()->items().at(2), Qt::LeftButton);
    QCOMPARE(picker_->currentTab(), int(EmojiSelector::StickersTab));
    // The pointer leaves the button and does not enter the picker.
    guitest::sendLeave(rig_.view()->messageInput()->emojiButton());
    QTRY_VERIFY_WITH_TIMEOUT(picker_->isHidden(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(picker_->currentTab(), int(EmojiSelector::EmojiTab), kWait);
    QVERIFY(picker_->searchField()->isHidden());
}

// Escape with a popup open over the composer closes the popup and keeps the
// conversation and the text; the next Escape closes the conversation.
void TestEmojiPicker::escapeClosesThePopupFirst_data()
{
    // 0 emoji picker, 1 GIF browser, 2 attachments, 3 the picker's GIF search
    QTest::addColumn<int>("which");
    QTest::newRow("emoji picker") << 0;
    QTest::newRow("gif browser") << 1;
    QTest::newRow("attachments") << 2;
    QTest::newRow("gif search field") << 3;
}

void TestEmojiPicker::escapeClosesThePopupFirst()
{
    QFETCH(int, which);
    HistoryView* view = rig_.view();
    crv::gui::MessageInput* input = view->messageInput();
    // The base class pointer lets one set of checks serve all the popups. The values set here fit
    // the plain picker; each case below changes only what differs.
    crv::gui::ToolBox* popup = picker_;
    QWidget* target = input->textField();
    QString typed;
    switch (which) {
        case 0:
            view->showEmojis();
            break;
        case 1:
            // The answer must be in place before the typing starts, because the typed text is what
            // sets off the search.
            gifs_->setResults(false, QStringLiteral("cat"), {});
            popup = view->giphyBrowser();
            // This text sits in the composer itself, so it is what must survive the first Escape.
            // In the other cases the composer stays empty.
            typed = QStringLiteral("@gif cat");
            QTest::keyClicks(input->textField(), typed);
            break;
        case 2:
            popup = view->attachmentsMenu();
            view->showAttachments();
            break;
        default:
            gifs_->setTrending(false, {});
            QVERIFY(open());
            QTest::mouseClick(picker_->tabBar()->items().at(1), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(picker_->searchField()->isVisible(), kWait);
            // The key must go to the field being typed in. What is typed there belongs to the
            // search, so the composer is still expected to be empty.
            target = picker_->searchField()->input();
            QTest::keyClicks(target, QStringLiteral("cats"));
            break;
    }
    QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible() && popup->isAnimationStopped(), kWait);
    // Noted before the key press, to show that the first Escape leaves this conversation current.
    const PeerId shown = history_->peerId();
    QTest::keyClick(target, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(popup->isHidden(), kWait);
    QCOMPARE(rig_.context()->currentPeer(), shown);
    QCOMPARE(view->history(), history_);
    QCOMPARE(input->text(), typed);
    // The second Escape is pressed with no popup open and no text in the composer, which is the
    // state in which it closes the conversation. An empty PeerId stands for no conversation.
    input->clear();
    QTest::keyClick(input->textField(), Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.context()->currentPeer(), PeerId(), kWait);
    // Later rows and tests need the conversation open again. It must also be the same History
    // object, because history_ is kept for the whole run.
    QVERIFY(rig_.openAndSettle(history_->peer()) == history_);
}

// A reset of the context while the picker shows the GIF tab frees the
// conversation's history: the picker hides and lets it go, so that its GIF
// page, loading again while empty, lists nothing of the freed history.
void TestEmojiPicker::resetDropsTheHistory()
{
    gifs_->setTrending(false, {});
    QVERIFY(open());
    crv::gui::TabBar* tabs = picker_->tabBar();
    QTest::mouseClick(tabs->items().at(1), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(picker_->searchField()->isVisible(), kWait);
    // Makes sure that the page really holds the history before the reset; without that the null
    // checks below would prove nothing.
    QCOMPARE(picker_->gifPage()->history(), history_);

    rig_.context()->reset();
    rig_.context()->initialize();
    rig_.context()->start();
    // The reset freed the object, so the pointer must not be used again.
    history_ = nullptr;

    // The sticker tab loads its first page while empty.
    if (tabs->isVisible())
        QTest::mouseClick(tabs->items().at(2), Qt::LeftButton);
    QVERIFY(!picker_->history());
    QVERIFY(!picker_->gifPage()->history());
    QTRY_VERIFY_WITH_TIMEOUT(picker_->isHidden(), kWait);

    // A conversation opened after the restart gives the page its history.
    crv::base::RVPeerData* peer = rig_.friendWith(1);
    // A different friend from the one opened in initTestCase(), fetched anew because the reset has
    // dropped the earlier objects.
    crv::base::History* history = rig_.openAndSettle(peer);
    QVERIFY(history);
    QCOMPARE(picker_->gifPage()->history(), history);
}

int main(int argc, char** argv)
{
    return chatviewtest::runWithWindowManager<TestEmojiPicker>(argc, argv);
}
#include "tst_emojipicker.moc"
