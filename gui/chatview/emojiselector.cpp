/*
 * Builds the picker box: a tab bar, a scroll area holding either the emoji grids or the GIF page,
 * and below it a category strip, or a search field on the GIF tabs. A tab change runs through
 * onTabSelected, which swaps the page and lays the box out again. Scrolling goes to
 * onContentScroll, which marks the category at the top edge or asks the GIF page for more. A
 * clicked emoji travels up as a signal from grid to page to picker. The order of kCategories fixes
 * the order of grids, strip icons and strip slots alike.
 */
#include "gui/chatview/emojiselector.h"

#include "gui/chatview/giphybrowser.h"
#include "gui/text/emoji/sprites.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/scrollarea.h"
#include "gui/widgets/searchfield.h"
#include "gui/widgets/tabbar.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <array>

namespace crv::gui {

namespace {

constexpr int kColumns = 7;
// The category strip counts as one of these rows, so at full height the scroll area is left with
// seven.
constexpr int kVisibleRows = 8;
constexpr int kPickerSizeIndex = 2;
// Written without an alpha byte: QColor::fromRgb ignores alpha and gives an opaque colour, while
// fromRgba would make this one fully transparent.
constexpr QRgb kStripColor = 0xF7F7F7;

// The id is the key into the page's grids and the strip's icons. It must equal the entry's
// position minus one, because mousePressEvent turns a slot straight into an id: slot 3 is id 2,
// Food.
struct Category {
    int id;
    unsigned normal;
    unsigned current;
    const char* title;
};

// The titles are only marked for translation here and translated when the page is built. The
// context in the macro has to match EmojiSelector::tr, or the lookup finds nothing and the English
// text is shown.
constexpr std::array<Category, 8> kCategories{{
    {-1, icons::kTimeGray, icons::kTimeBlue,
     QT_TRANSLATE_NOOP("crv::gui::EmojiSelector", "Recently used")},
    {0, icons::kSmileGray, icons::kSmileBlue,
     QT_TRANSLATE_NOOP("crv::gui::EmojiSelector", "People")},
    {1, icons::kFlowerGray, icons::kFlowerBlue,
     QT_TRANSLATE_NOOP("crv::gui::EmojiSelector", "Nature")},
    {2, icons::kForkGray, icons::kForkBlue, QT_TRANSLATE_NOOP("crv::gui::EmojiSelector", "Food")},
    {3, icons::kRunnerGray, icons::kRunnerBlue,
     QT_TRANSLATE_NOOP("crv::gui::EmojiSelector", "Activity")},
    {4, icons::kPlaneGray, icons::kPlaneBlue,
     QT_TRANSLATE_NOOP("crv::gui::EmojiSelector", "Travel")},
    {5, icons::kBellGray, icons::kBellBlue,
     QT_TRANSLATE_NOOP("crv::gui::EmojiSelector", "Objects")},
    {6, icons::kHeartGray, icons::kHeartBlue,
     QT_TRANSLATE_NOOP("crv::gui::EmojiSelector", "Symbols")},
}};

const Style::EmojiPickerSizes& picker()
{
    return gui::style.emojiSizes.picker;
}

int tabWidth()
{
    return scaled(100, gui::style.scale);
}

int tabHeight()
{
    return scaled(40, gui::style.scale);
}

}  // namespace

// ---- EmojiCollectionWidget

EmojiCollectionWidget::EmojiCollectionWidget(QWidget* parent, int category, const QString& title)
    : RVWidget(parent),
      emojis_(emoji::recentOrCategory(category)),
      category_(category),
      title_(title)
{
    // Without tracking, Qt sends move events only while a button is held, and the hover would not
    // follow the mouse.
    setMouseTracking(true);
    // Rounds up to whole rows: 15 emoji give (15 + 6) / 7 = 3 rows, and none give 0, which leaves
    // just the title.
    const int rows = (count() + kColumns - 1) / kColumns;
    resize(kColumns * cellSize(), titleHeight() + rows * cellSize());
}

EmojiCollectionWidget::~EmojiCollectionWidget() = default;

// Cells are square: the configured width serves as the row height too.
int EmojiCollectionWidget::cellSize()
{
    return picker().cellWidth;
}

int EmojiCollectionWidget::titleHeight()
{
    return picker().cellHeight;
}

int EmojiCollectionWidget::emojiSize()
{
    return picker().size;
}

// A null list counts as empty. The other methods rely on this: they read the list only at an index
// below count(), so they need no null check of their own.
int EmojiCollectionWidget::count() const
{
    return emojis_ ? int(emojis_->size()) : 0;
}

int EmojiCollectionWidget::cellAt(const QPoint& point) const
{
    const int cell = cellSize();
    if (point.y() < titleHeight() || point.x() < 0 || point.x() >= kColumns * cell || cell <= 0)
        return -1;
    // Integer division truncates toward zero, so the first pixel line under the title, where the
    // numerator is -1, still falls in row 0. The check below then drops the blank cells after the
    // last emoji of a partly filled row.
    const int index = ((point.y() - titleHeight() - 1) / cell) * kColumns + point.x() / cell;
    return index >= 0 && index < count() ? index : -1;
}

// Rows start one pixel above the end of the title, as in paintEvent. With a cell and title of 40,
// index 9 is column 2 of row 1 and gives x 80, y 79.
QRect EmojiCollectionWidget::cellRect(int index) const
{
    const int cell = cellSize();
    return QRect((index % kColumns) * cell, titleHeight() - 1 + (index / kColumns) * cell, cell,
                 cell);
}

// Takes a point in the grid's own coordinates, for when the content moved and not the mouse. A
// point above the first row, such as (-1, -1), clears the hover.
void EmojiCollectionWidget::refreshHover(const QPoint& point)
{
    const int cell = cellSize();
    int index = -1;
    if (point.y() >= titleHeight() && cell > 0) {
        index = ((point.y() - titleHeight()) / cell) * kColumns + point.x() / cell;
        if (index >= count() || point.x() >= kColumns * cell)
            index = -1;
    }
    setHovered(index);
}

// Every hover change passes through here, so the stored index, the cursor shape and the repainted
// area stay in step.
void EmojiCollectionWidget::setHovered(int index)
{
    if (index == hovered_)
        return;
    const int old = hovered_;
    hovered_ = index;
    setCursor(index >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The band of rows between the old and the new cell.
    if (old < 0 && index < 0)
        return;
    // When one of the two cells is missing, the other stands in for it and the band shrinks to a
    // single row. Going from index 2 to 16 repaints rows 0 to 2 in full width.
    const QRect now = index >= 0 ? cellRect(index) : cellRect(old);
    const QRect before = old >= 0 ? cellRect(old) : now;
    const int top = qMin(now.top(), before.top());
    const int bottom = qMax(now.bottom(), before.bottom());
    // QRect::bottom() is the last line inside the rectangle, hence the 1 added for the height.
    update(QRect(0, top, width(), bottom - top + 1));
}

void EmojiCollectionWidget::mouseMoveEvent(QMouseEvent* event)
{
    setHovered(cellAt(event->position().toPoint()));
}

void EmojiCollectionWidget::leaveEvent(QEvent*)
{
    setHovered(-1);
}

void EmojiCollectionWidget::mousePressEvent(QMouseEvent* event)
{
    const int index = cellAt(event->position().toPoint());
    if (index < 0)
        return;
    // The emoji is taken out of the list before addRecent runs, so a change in the order of the
    // recent list cannot alter which one is reported.
    const emoji::One* one = emojis_->at(index);
    emoji::addRecent(one);
    emit emojiSelected(one);
}

void EmojiCollectionWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    painter.setClipRect(exposed);
    const int cell = cellSize();
    const int size = emojiSize();
    const int title = titleHeight();
    painter.setFont(gui::style.fontSemibold13->font);
    painter.setPen(gui::style.accent->color);
    painter.drawText(QRect(QPoint(size / 2, 0), QPoint(width() - 1, title - 1)),
                     Qt::AlignLeft | Qt::AlignVCenter, title_);
    if (cell <= 0)
        return;
    const int rows = (count() + kColumns - 1) / kColumns;
    // Draws just the rows that meet the exposed area. With a title and cell of 40, an exposed top
    // of 120 gives 81 / 40 = row 2, whose top is at 119. An empty list makes the last row -1 and
    // the loop does not run.
    const int firstRow = qMax(0, (exposed.top() - title + 1) / cell);
    const int lastRow = qMin(rows - 1, (exposed.bottom() - title + 1) / cell);
    const int inset = (cell - size) / 2;
    for (int row = firstRow; row <= lastRow; ++row) {
        const int rowTop = title - 1 + row * cell;
        for (int column = 0; column < kColumns; ++column) {
            const int index = row * kColumns + column;
            if (index >= count())
                break;
            if (index == hovered_) {
                // The saved state keeps the brush and antialiasing of the highlight away from the
                // emoji drawn next.
                painter.save();
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(gui::style.panelBackground->color);
                painter.drawRoundedRect(QRect(column * cell, rowTop, cell, cell),
                                        gui::style.common.radius, gui::style.common.radius);
                painter.restore();
            }
            emoji::draw(&painter, emojis_->at(index), column * cell + inset, rowTop + inset,
                        kPickerSizeIndex);
        }
    }
}

// ---- EmojiContent

EmojiContent::EmojiContent(QWidget* parent) : RVWidget(parent)
{
    int y = 0;
    for (const Category& category : kCategories) {
        auto* grid =
            new EmojiCollectionWidget(this, category.id, EmojiSelector::tr(category.title));
        connect(grid, &EmojiCollectionWidget::emojiSelected, this, &EmojiContent::emojiSelected);
        // The grid has already sized itself in its constructor, so its height can be used at once
        // to place the next one.
        grid->move(0, y);
        y += grid->height();
        widgets_.insert(category.id, grid);
    }
    resize(kColumns * EmojiCollectionWidget::cellSize(), y);
}

EmojiContent::~EmojiContent() = default;

// The result for no match is also the id of the recent category, so a caller cannot tell the two
// apart.
int EmojiContent::categoryAt(int y) const
{
    for (const Category& category : kCategories) {
        const EmojiCollectionWidget* grid = widgets_.value(category.id);
        // The bottom edge is exclusive: where one grid ends at 160 and the next starts there, y
        // 160 belongs to the next.
        if (grid && grid->y() <= y && y < grid->y() + grid->height())
            return category.id;
    }
    return -1;
}

int EmojiContent::categoryTop(int category) const
{
    const EmojiCollectionWidget* grid = widgets_.value(category);
    return grid ? grid->y() : 0;
}

// ---- EmojiSelector

EmojiSelector::EmojiSelector(QWidget* parent, base::Context* context, bool popup) : ToolBox(parent)
{
    if (popup) {
        setWindowFlags(Qt::Popup | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint |
                       Qt::NoDropShadowWindowHint);
        setAttribute(Qt::WA_NoSystemBackground);
        // Leaves the parts of the window that the box does not paint see-through.
        setAttribute(Qt::WA_TranslucentBackground);
    }
    tabBar_ = new TabBar(this, QSize(tabWidth(), tabHeight()));
    tabBar_->addItem(EmojiTab, tr("Emoji"));
    tabBar_->addItem(GifsTab, tr("Gifs"));
    tabBar_->addItem(StickersTab, tr("Stickers"));
    tabBar_->updateSize();
    scrollArea_ = new ScrollArea(this, ScrollArea::NarrowScrollBar);
    QScrollBar* bar = scrollArea_->verticalScrollBar();
    // Rows are as high as a cell, so one step of the bar moves the emoji page by exactly one row.
    bar->setSingleStep(EmojiCollectionWidget::cellSize());
    bar->setPageStep(EmojiCollectionWidget::cellSize());
    emojiPage_ = new EmojiContent(this);
    // Both pages start as hidden children of the picker and enter the scroll area when their tab
    // is chosen.
    emojiPage_->hide();
    gifPage_ = new GiphyBrowserContent(this, context);
    gifPage_->hide();
    searchField_ = new SearchField(this, gui::style.pixmap(icons::kSearch), Color(Qt::black),
                                   gui::style.placeholderText, gui::style.inputBorder);
    searchField_->setIconVisible(true);
    searchField_->hide();

    connect(tabBar_, &TabBar::itemSelected, this, &EmojiSelector::onTabSelected);
    connect(emojiPage_, &EmojiContent::emojiSelected, this, &EmojiSelector::emojiSelected);
    connect(bar, &QScrollBar::valueChanged, this, &EmojiSelector::onContentScroll);
    connect(gifPage_, &GiphyBrowserContent::itemSelected, this, &EmojiSelector::giphySelected);
    connect(searchField_, &SearchField::queryChanged, this,
            &EmojiSelector::onGiphySearchQueryChanged);
    // Queued, so that the tab is switched and the pages swapped after control is back in the event
    // loop and not inside the emitting call.
    connect(this, &ToolBox::fadedOut, this, &EmojiSelector::onFadedOut, Qt::QueuedConnection);

    // The first pixmap of a pair is for the normal state, the second for the current category;
    // paintContent picks by that order.
    for (const Category& category : kCategories)
        categoryIcons_.insert(category.id, {gui::style.pixmapCopy(category.normal),
                                            gui::style.pixmapCopy(category.current)});
    // Through the tab bar, so that it marks the tab too.
    tabBar_->setCurrentItem(EmojiTab);
}

EmojiSelector::~EmojiSelector() = default;

void EmojiSelector::setEmojiOnly(bool emojiOnly)
{
    if (emojiOnly == emojiOnly_)
        return;
    // Set before the calls below, since the height computed through tabBarHeight depends on it.
    emojiOnly_ = emojiOnly;
    // With the tab bar gone there would be no way back from a GIF tab.
    if (emojiOnly_)
        tabBar_->setCurrentItem(EmojiTab);
    // While the picker is hidden the bar stays hidden too; showChildren applies the flag at the
    // next show.
    tabBar_->setVisible(!emojiOnly_ && isVisible());
    updateSize();
}

void EmojiSelector::setHistory(base::History* history)
{
    history_ = history;
    gifPage_->setHistory(history);
}

base::RVGiphyMedia* EmojiSelector::gifMedia(tuint64 id) const
{
    return gifPage_->itemMedia(id);
}

void EmojiSelector::resetGifs()
{
    gifPage_->reset();
}

int EmojiSelector::tabBarHeight() const
{
    return emojiOnly_ ? 0 : tabBar_->contentHeight();
}

// The division drops the remainder: a strip 285 wide has cells of 35 and 5 pixels left over at the
// right. Painting, clicks and slot centres share this width so that they agree.
int EmojiSelector::stripCellWidth() const
{
    return stripRect_.width() / int(kCategories.size());
}

QPoint EmojiSelector::stripSlotCenter(int slot) const
{
    const int cell = stripCellWidth();
    return QPoint(stripRect_.left() + slot * cell + cell / 2, stripRect_.center().y());
}

// Tells the GIF page which part of it is in view, in the page's own coordinates.
void EmojiSelector::updateGifVisibleRect()
{
    gifPage_->setVisibleRect(QRect(0, scrollArea_->verticalScrollBar()->value(),
                                   scrollArea_->width(), scrollArea_->height()));
}

void EmojiSelector::onTabSelected(tint32 id)
{
    // currentTab_ starts at 0, which is no tab's id, so the first selection gets past this check.
    if (id == currentTab_)
        return;
    // Parented to the picker again, the outgoing page stays alive and owned until its tab comes
    // back.
    if (QWidget* page = scrollArea_->takeWidget()) {
        page->setParent(this);
        page->hide();
    }
    // Hidden before it is cleared: onGiphySearchQueryChanged ignores a hidden field, so the
    // clearing starts no search.
    searchField_->hide();
    searchField_->clear();
    // GiphyBrowserContent::search compares the text and not the type. Without this reset, going
    // from GIFs to stickers with an empty query would keep the GIFs.
    gifPage_->reset();
    if (id == EmojiTab) {
        scrollArea_->setWidget(emojiPage_);
        emojiPage_->show();
    } else {
        searchField_->show();
        searchField_->raise();
        scrollArea_->setWidget(gifPage_);
        gifPage_->show();
        gifPage_->search(id == StickersTab ? GiphySearchStickers : GiphySearchGifs, QString());
        updateGifVisibleRect();
    }
    scrollArea_->verticalScrollBar()->setValue(0);
    // Must be set before layoutContent, which chooses the gap above the scroll area by the current
    // tab.
    currentTab_ = id;
    layoutContent();
    update();
}

void EmojiSelector::onContentScroll(int value)
{
    if (currentTab_ == GifsTab || currentTab_ == StickersTab) {
        updateGifVisibleRect();
        gifPage_->update();
        // Asks for the next tiles one tile height before the end: with a maximum of 900 and tiles
        // of 100, from 800 on. Repeated calls while a page is on its way are dropped in
        // loadMoreItems.
        if (value >=
            scrollArea_->verticalScrollBar()->maximum() - gui::style.giphyBrowser.tileHeight)
            gifPage_->loadMoreItems(10);
        return;
    }
    // The scroll value is the page line at the top edge of the viewport, so the marked category is
    // the one showing there.
    currentCategory_ = emojiPage_->categoryAt(value);
    update(stripRect_);
    const QPoint cursor = QCursor::pos();
    // Rows scrolled under the strip or past the viewport are not under the
    // mouse even where a grid's rectangle holds the point.
    QWidget* viewport = scrollArea_->viewport();
    const bool overRows = viewport->rect().contains(viewport->mapFromGlobal(cursor));
    // Scrolling moves the rows under a resting mouse without a move event, so the hover is worked
    // out again from the global cursor position.
    for (EmojiCollectionWidget* grid : emojiPage_->widgets()) {
        const QPoint local = grid->mapFromGlobal(cursor);
        if (grid->rect().contains(local))
            grid->refreshHover(overRows ? local : QPoint(-1, -1));
    }
}

void EmojiSelector::onGiphySearchQueryChanged(QString query)
{
    if (searchField_->isHidden())
        return;
    scrollArea_->verticalScrollBar()->setValue(0);
    updateGifVisibleRect();
    // A query of spaces alone becomes empty, which makes the GIF page ask for the trending list.
    gifPage_->search(currentTab_ == StickersTab ? GiphySearchStickers : GiphySearchGifs,
                     query.trimmed());
}

void EmojiSelector::onFadedOut()
{
    tabBar_->setCurrentItem(EmojiTab);
}

void EmojiSelector::aboutToShow()
{
    emoji::sortRecent();
    scrollArea_->verticalScrollBar()->setValue(0);
    emojiPage_->update();
}

int EmojiSelector::contentWidth() const
{
    return kColumns * EmojiCollectionWidget::cellSize() + picker().leftMargin +
           picker().rightMargin;
}

void EmojiSelector::setHeightLimit(int height)
{
    if (height == heightLimit_)
        return;
    heightLimit_ = height;
    updateSize();
}

// The limit covers the whole box, so frame and fixed parts come off first. With a limit of 400, a
// frame of 40, fixed parts of 60 and a cell of 40, 300 / 40 gives 7 rows and a height of 340.
// However low the limit, two rows remain.
int EmojiSelector::contentHeight() const
{
    const int cell = EmojiCollectionWidget::cellSize();
    const int fixed = tabBarHeight() + picker().topMargin + picker().bottomMargin;
    int rows = kVisibleRows;
    if (heightLimit_ > 0) {
        // The box's shadow, border and margins around the content.
        const int frame = 2 * shadowMargin() + gui::style.common.radius + contentMargins().top() +
                          contentMargins().bottom();
        // One row to scroll through and the category strip stay.
        rows = std::clamp((heightLimit_ - frame - fixed) / cell, 2, kVisibleRows);
    }
    return fixed + rows * cell;
}

// The parts add up to contentHeight. With a tab bar of 40, margins of 10, a cell of 40 and eight
// rows the content is 380 high: the scroll area gets 290 on the emoji tab, and 280 on a GIF tab,
// starting 10 lower. Either way the strip begins 340 below the offset, so the lower edge does not
// jump between tabs.
void EmojiSelector::layoutContent()
{
    const int offset = shadowMargin() + gui::style.common.radius / 2;
    const int width = contentWidth();
    const int cell = EmojiCollectionWidget::cellSize();
    const bool gifs = currentTab_ == GifsTab || currentTab_ == StickersTab;
    int y = offset;
    if (!emojiOnly_) {
        tabBar_->setGeometry(offset, y, width, tabBar_->contentHeight());
        y += tabBar_->contentHeight();
    }
    const int gap = gifs ? picker().topMargin : 0;
    y += gap;
    const int scrollHeight = contentHeight() - tabBarHeight() - gap - picker().bottomMargin - cell;
    scrollArea_->setGeometry(offset, y, width, scrollHeight);
    stripRect_ = QRect(offset, y + scrollHeight + picker().bottomMargin, width, cell);
    searchField_->setGeometry(offset, stripRect_.top(), width,
                              gui::style.searchableList.searchFieldHeight);
    // The GIF page follows the scroll area, so this comes after the scroll area has its new
    // geometry.
    gifPage_->setEmptyHeight(scrollArea_->height());
    gifPage_->setWidth(scrollArea_->width(), true);
    gifPage_->updateSize();
}

void EmojiSelector::paintContent(QPainter& painter)
{
    if (currentTab_ != EmojiTab)
        return;
    painter.fillRect(stripRect_, QColor::fromRgb(kStripColor));
    const int cell = stripCellWidth();
    const int iconWidth = scaled(21, gui::style.scale);
    const int iconHeight = scaled(22, gui::style.scale);
    int slot = 0;
    for (const Category& category : kCategories) {
        // value() returns a temporary; binding it to a const reference keeps it alive to the end
        // of the loop body.
        const QPair<RVPixmap, RVPixmap>& icons = categoryIcons_.value(category.id);
        const RVPixmap& icon = category.id == currentCategory_ ? icons.second : icons.first;
        if (!icon.isNull())
            painter.drawPixmap(stripRect_.left() + slot * cell + (cell - iconWidth) / 2,
                               stripRect_.top() + (stripRect_.height() - iconHeight) / 2,
                               icon.pixmap());
        // Advances for a missing icon too, so the icons after it stay above the cells that clicks
        // are matched to.
        ++slot;
    }
}

void EmojiSelector::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (currentTab_ != EmojiTab || !stripRect_.contains(at) || stripCellWidth() <= 0)
        return;
    // The cells as painted; the few pixels past the last whole cell belong
    // to the last one.
    const int slot =
        std::min((at.x() - stripRect_.left()) / stripCellWidth(), int(kCategories.size()) - 1);
    // The strip's mark is not set here but follows from the scroll bar's signal. The bar stops at
    // its maximum, so for the last categories the mark goes to whichever grid is then at the top
    // edge.
    scrollArea_->verticalScrollBar()->setValue(emojiPage_->categoryTop(slot - 1));
}

void EmojiSelector::mouseMoveEvent(QMouseEvent* event)
{
    const bool onStrip =
        currentTab_ == EmojiTab && stripRect_.contains(event->position().toPoint());
    setCursor(onStrip ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void EmojiSelector::keyPressEvent(QKeyEvent* event)
{
    // The reaction picker is a popup window, which the toolkit closes itself.
    if (event->key() != Qt::Key_Escape || isWindow()) {
        ToolBox::keyPressEvent(event);
        return;
    }
    hideDelayed(0);
    // Accepting the key keeps Escape from travelling on to the parent widget.
    event->accept();
}

void EmojiSelector::showChildren()
{
    // The base runs first, and the lines below then leave visible just what belongs to the current
    // tab and mode.
    ToolBox::showChildren();
    const bool gifs = currentTab_ == GifsTab || currentTab_ == StickersTab;
    tabBar_->setVisible(!emojiOnly_);
    searchField_->setVisible(gifs);
    gifPage_->setVisible(gifs);
    emojiPage_->setVisible(currentTab_ == EmojiTab);
}

}  // namespace crv::gui
