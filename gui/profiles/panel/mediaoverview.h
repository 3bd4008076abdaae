#pragma once

#include "app/core/rvtypes.h"
#include "base/context/contextmember.h"
#include "base/history/historiesmanager.h"
#include "gui/mainscreen/abstractview.h"
#include "gui/profiles/mediaoverviewcontrol.h"
#include "gui/widgets/rvwidget.h"
#include "gui/widgets/tilelayoutwidget.h"
#include "gui/widgets/toolbox.h"

#include <QDateTime>
#include <QMap>

class QAbstractScrollArea;

namespace crv::base {
class History;
class HistoryBaseMessage;
class HistoryMedia;
class HistoryMessage;
}  // namespace crv::base

namespace crv::gui {

class IconButton;
class MediaOverviewView;
class ScrollArea;
class TextButton;

// The text of a shared-media kind; "Unknown media" outside 0..10.
QString mediaKindText(int kind);

// One tile of the overview, or a day header when it has no media.
class MediaOverviewItem : public TileLayoutItem {
public:
    MediaOverviewItem(TileLayout* layout, base::HistoryMedia* media, int galleryIndex,
                      const QDateTime& date, int naturalWidth, int naturalHeight, bool hasFooter);
    ~MediaOverviewItem() override;

    void draw(QPainter& painter) override;

    // Null for a day header, and once the message no longer has it.
    base::HistoryMedia* media() const { return isStale() ? nullptr : media_; }
    int galleryIndex() const { return galleryIndex_; }
    const QDateTime& date() const { return date_; }
    // Draw passes since the tile was made.
    int drawCount() const { return drawCount_; }
    // The message whose media the tile shows.
    void setMessage(base::HistoryMessage* message) { message_ = message; }
    // An edit replaced or dropped the message's media: the tile's is gone.
    bool isStale() const;

private:
    base::HistoryMedia* media_;
    int galleryIndex_;
    QDateTime date_;
    int drawCount_ = 0;
    base::HistoryMessage* message_ = nullptr;
};

// The tiles of one history and media kind, newest first under day headers;
// asks for older pages while the end is within one view.
class MediaOverviewContent : public TileLayoutWidget,
                             public base::ContextMember,
                             public base::HistoriesManagerSubscriber {
    Q_OBJECT

public:
    MediaOverviewContent(QWidget* parent, QAbstractScrollArea* scrollArea, base::Context* context);
    ~MediaOverviewContent() override;

    void load(base::History* history, int kind);
    void clear();

    base::History* history() const { return history_; }
    int kind() const { return kind_; }
    const QRect& placeholderRect() const { return placeholderRect_; }
    MediaOverviewItem* tileOf(base::HistoryBaseMessage* message) const
    {
        return messages_.value(message, nullptr);
    }

    bool isHistoriesSubscriber() const override { return true; }
    void onPeerUpdated(base::RVPeerData* peer, int flags) override;
    void onHistoryItemUpdated(base::HistoryItem* item) override;
    void onMessageDeleted(base::HistoryBaseMessage* message) override;

    void onHistoryMessagesLoaded(base::History*) override {}
    void onHistoryLoadFailed(base::History*) override {}
    void onHistoryUnreadLoaded(base::History*) override {}
    void onHistoryMediaLoaded(base::History* history, base::MediaPreview kind) override;
    void onHistoryLoadingChanged(base::History*) override {}

public slots:
    void onScroll(int value);
    void onScrollRangeChanged(int min, int max);
    void onItemSelected(tuint64 id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void appendItems();
    void loadMoreIfNeeded();
    // Made anew from the history at the same scroll position.
    void rebuild();
    // A message of the kind newer than the list arrived: made anew.
    void catchUp();
    // Whether the message's media would add a tile the list lacks.
    bool bringsNewTile(base::HistoryMessage* message) const;

    QAbstractScrollArea* scrollArea_;
    base::History* history_ = nullptr;
    int kind_ = 0;
    QMap<base::HistoryBaseMessage*, MediaOverviewItem*> messages_;
    QRect placeholderRect_;
    bool appending_ = false;
    // The id range of the kind's index walked so far; -1 before the first.
    qint32 newestWalked_ = -1;
    qint32 oldestWalked_ = -1;
};

class MediaOverviewTitleBar : public RVWidget {
    Q_OBJECT

public:
    explicit MediaOverviewTitleBar(MediaOverviewView* parent);
    ~MediaOverviewTitleBar() override;

    void setTitle(const QString& title);
    const QString& title() const { return title_; }
    TextButton* typeButton() const { return typeButton_; }
    IconButton* backButton() const { return backButton_; }

signals:
    void backClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString title_;
    IconButton* backButton_;
    TextButton* typeButton_;
};

class MediaOverviewFilterMenu : public MenuToolBox {
    Q_OBJECT

public:
    explicit MediaOverviewFilterMenu(MediaOverviewView* parent);
    ~MediaOverviewFilterMenu() override;
};

// View 4: the shared media of one conversation, one kind at a time.
class MediaOverviewView : public AbstractView, public MediaOverviewControl {
    Q_OBJECT

public:
    static constexpr int kViewId = 4;

    explicit MediaOverviewView(MainScreen* parent);
    ~MediaOverviewView() override;

    int viewId() override;
    void setPeer(base::RVPeerData* peer) override;
    void reset() override;
    bool isInHistory() override;
    bool isDisposable() override;
    bool isHistoriesSubscriber() const override { return true; }
    void onHistoryCleared(base::History* history) override;

    qint32 filter() const override { return kind_; }
    void reload() override;

    MediaOverviewTitleBar* titleBar() const { return titleBar_; }
    MediaOverviewFilterMenu* filterMenu() const { return filterMenu_; }
    ScrollArea* scrollArea() const { return scrollArea_; }
    MediaOverviewContent* content() const { return content_; }

signals:
    void backClicked();

public slots:
    void setFilter(qint32 kind) override;
    void showFilterMenu();
    void hideFilterMenu();
    void onFilterMenuItemSelected(tint32 id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showChildren() override;

private:
    base::History* history_ = nullptr;
    int kind_ = 0;
    MediaOverviewTitleBar* titleBar_;
    MediaOverviewFilterMenu* filterMenu_;
    ScrollArea* scrollArea_;
    MediaOverviewContent* content_;
    QRect titleRect_;
};

}  // namespace crv::gui
