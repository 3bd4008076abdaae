#pragma once

#include "app/core/asyncop.h"
#include "app/core/rvtypes.h"
#include "base/model/giphymedia.h"
#include "gui/widgets/tilelayoutwidget.h"
#include "gui/widgets/toolbox.h"
#include "net/rpcsender.h"

#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QTimer>
#include <QWeakPointer>

namespace crv::base {
class Context;
class History;
}  // namespace crv::base

namespace crv::mmedia {
class MediaTrack;
}

namespace tl::gif {
class TLFoundGifs;
}

namespace crv::gui {

class ScrollArea;

// The kind of a GIF search.
enum GiphySearchType : int {
    GiphySearchNone = 0,
    GiphySearchGifs = 1,
    GiphySearchStickers = 2,
};

class GiphyBrowserContent;

// One tile of the GIF grid: downloads its GIF when first drawn and plays it
// while its row is in view. Owns its media.
class GiphyItem : public TileLayoutItem {
public:
    GiphyItem(GiphyBrowserContent* content, base::RVGiphyMedia* media);
    ~GiphyItem() override;

    void draw(QPainter& painter) override;
    void hiddenFromView() override;
    void farFromView() override;

    base::RVGiphyMedia* media() const { return media_; }
    bool isDownloadAsked() const { return downloadAsked_; }
    bool isStarted() const { return started_; }
    // The live track, or a new one held weakly.
    QSharedPointer<mmedia::MediaTrack> mediaTrack();
    // Null when no track lives.
    QSharedPointer<mmedia::MediaTrack> liveTrack() const { return track_.toStrongRef(); }
    void download();

private:
    void startPlayback();
    void stopPlayback();

    base::RVGiphyMedia* media_;
    QWeakPointer<mmedia::MediaTrack> track_;
    bool downloadAsked_ = false;
    bool started_ = false;
};

// The grid of GIFs or stickers of the GIF service: trending or searched,
// page by page, each tile animated while in view.
class GiphyBrowserContent : public TileLayoutWidget,
                            public rpc::RpcSenderInContext,
                            public base::GiphyBrowser {
    Q_OBJECT

public:
    enum Status : int {
        StatusNone = 0,
        StatusSearching = 1,
        StatusResults = 2,
        StatusNothingFound = 3,
        StatusError = 4,
    };

    GiphyBrowserContent(QWidget* parent, base::Context* context);
    ~GiphyBrowserContent() override;

    // A new list unless the grid already shows this query.
    void search(int type, const QString& query);
    base::RVGiphyMedia* itemMedia(tuint64 id) const;
    void setHistory(base::History* history);
    void loadMoreItems(int count);

    int searchType() const { return searchType_; }
    const QString& query() const { return query_; }
    int offset() const { return offset_; }
    int status() const { return status_; }
    const QTimer& timeoutTimer() const { return timeoutTimer_; }
    base::History* history() const { return history_; }

    // The search language for a locale name: its first two letters, or the
    // whole name for Chinese.
    static QString searchLanguage(const QString& localeName);
    static QString statusText(int status);

    // IOrganizationContext of the sender.
    base::IOrganizationContext* organizationContext() override;
    // base::GiphyBrowser.
    void updateItem(quint64 id) override;

public slots:
    void reset();
    void onSearchTimeout();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setStatus(int status);
    void onFound(const QSharedPointer<tl::gif::TLFoundGifs>& found);
    // Adds a tile for the media, or deletes the media when it cannot have
    // one.
    void addMedia(base::RVGiphyMedia* media);
    void addHistoryItems();

    QPointer<base::Context> context_;
    base::History* history_ = nullptr;
    int searchType_ = GiphySearchNone;
    QString query_;
    QString lastQuery_;
    int offset_ = 0;
    AbstractAsyncOp request_;
    int status_ = StatusNone;
    QTimer timeoutTimer_;
};

// The GIF popup over the conversation for an inline "@gif " or "@sticker "
// query: a scrolling grid.
class GiphyBrowser : public ToolBox {
    Q_OBJECT

public:
    GiphyBrowser(QWidget* parent, base::Context* context);
    ~GiphyBrowser() override;

    void search(int type, const QString& query);
    base::RVGiphyMedia* itemMedia(tuint64 id) const;
    void reset();

    GiphyBrowserContent* content() const { return content_; }
    ScrollArea* scrollArea() const { return scrollArea_; }

signals:
    void itemSelected(tuint64 id);

public slots:
    void onContentScroll(int value);

protected:
    void aboutToShow() override;
    int contentWidth() const override;
    int contentHeight() const override;
    void layoutContent() override;

private:
    void updateVisibleRect();

    ScrollArea* scrollArea_;
    GiphyBrowserContent* content_;
};

}  // namespace crv::gui
