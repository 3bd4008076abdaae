#pragma once

#include "app/core/rvtypes.h"
#include "gui/chatview/messageinput.h"
#include "gui/text/emoji/emoji.h"
#include "gui/theme/rvpixmap.h"
#include "gui/widgets/rvwidget.h"
#include "gui/widgets/toolbox.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QRect>
#include <QString>

namespace crv::base {
class Context;
class History;
class RVGiphyMedia;
}  // namespace crv::base

namespace crv::gui {

class GiphyBrowserContent;
class ScrollArea;
class SearchField;
class TabBar;

// One category of the emoji page: a title over a grid of seven emoji a row.
// A click counts a use in the recent list and reports the emoji.
class EmojiCollectionWidget : public RVWidget {
    Q_OBJECT

public:
    EmojiCollectionWidget(QWidget* parent, int category, const QString& title);
    ~EmojiCollectionWidget() override;

    int category() const { return category_; }
    const QString& title() const { return title_; }
    int hovered() const { return hovered_; }
    // The cell index at a point of the grid, -1 off the list.
    int cellAt(const QPoint& point) const;
    // The rectangle of a cell.
    QRect cellRect(int index) const;
    void refreshHover(const QPoint& point);

    static int cellSize();
    static int titleHeight();
    static int emojiSize();

signals:
    void emojiSelected(crv::EmojiPtr emoji);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovered(int index);
    int count() const;

    const QList<const emoji::One*>* emojis_;
    int category_;
    QString title_;
    int hovered_ = -1;
};

// The scrolled page of the eight category grids, stacked in category order.
class EmojiContent : public RVWidget {
    Q_OBJECT

public:
    explicit EmojiContent(QWidget* parent);
    ~EmojiContent() override;

    // The category whose grid spans y, -1 when none does.
    int categoryAt(int y) const;
    // The grid's top, 0 when there is none.
    int categoryTop(int category) const;
    const QMap<int, EmojiCollectionWidget*>& widgets() const { return widgets_; }

signals:
    void emojiSelected(crv::EmojiPtr emoji);

private:
    QMap<int, EmojiCollectionWidget*> widgets_;
};

// The picker over the composer's emoji button: the emoji page with its
// category strip, and the GIF and sticker grids with a search field. In
// popup mode (the reaction picker) it is a window of its own.
class EmojiSelector : public ToolBox {
    Q_OBJECT

public:
    enum Tab : int {
        EmojiTab = 1,
        GifsTab = 2,
        StickersTab = 3,
    };

    EmojiSelector(QWidget* parent, base::Context* context, bool popup);
    ~EmojiSelector() override;

    void setEmojiOnly(bool emojiOnly);
    bool isEmojiOnly() const { return emojiOnly_; }
    // The picker's whole height at most (0: none): where the room is lower
    // than its eight rows, it shows fewer.
    void setHeightLimit(int height);
    int heightLimit() const { return heightLimit_; }
    void setHistory(base::History* history);
    base::RVGiphyMedia* gifMedia(tuint64 id) const;
    void resetGifs();

    int currentTab() const { return currentTab_; }
    int currentCategory() const { return currentCategory_; }
    QRect stripRect() const { return stripRect_; }
    TabBar* tabBar() const { return tabBar_; }
    EmojiContent* emojiPage() const { return emojiPage_; }
    GiphyBrowserContent* gifPage() const { return gifPage_; }
    ScrollArea* scrollArea() const { return scrollArea_; }
    SearchField* searchField() const { return searchField_; }
    base::History* history() const { return history_; }
    // The strip's slot centre in the picker's coordinates.
    QPoint stripSlotCenter(int slot) const;

signals:
    void emojiSelected(crv::EmojiPtr emoji);
    void giphySelected(tuint64 id);

public slots:
    void onContentScroll(int value);
    void onTabSelected(tint32 id);
    void onGiphySearchQueryChanged(QString query);
    void onFadedOut();

protected:
    void showChildren() override;
    void aboutToShow() override;
    int contentWidth() const override;
    int contentHeight() const override;
    void layoutContent() override;
    void paintContent(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // Escape left by the search field closes the picker over the composer.
    void keyPressEvent(QKeyEvent* event) override;

private:
    int tabBarHeight() const;
    int stripCellWidth() const;
    void updateGifVisibleRect();

    QMap<int, QPair<RVPixmap, RVPixmap>> categoryIcons_;
    QRect stripRect_;
    int currentCategory_ = -1;
    int currentTab_ = 0;
    bool emojiOnly_ = false;
    int heightLimit_ = 0;
    TabBar* tabBar_;
    EmojiContent* emojiPage_;
    GiphyBrowserContent* gifPage_;
    ScrollArea* scrollArea_;
    SearchField* searchField_;
    base::History* history_ = nullptr;
};

}  // namespace crv::gui
