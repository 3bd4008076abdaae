#pragma once

#include "base/context/contextmember.h"
#include "base/history/historiesmanager.h"
#include "gui/core/animation.h"

#include <QRect>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>

#include <climits>

namespace crv::base {
class History;
class HistoryItem;
}  // namespace crv::base

namespace crv::gui {

class HistoryView;
class ScrollArea;

// The delays of the message list in ms. Tests may shrink them.
struct HistoryListTimings {
    int readDelay = 500;
    int reactionsFirst = 1000;
    int reactionsRepeat = 15000;
    int loadAfterSlice = 100;
    int loadAfterFailure = 2000;
    int loadingDelay = 500;
    int loadingCycle = 2500;
    int flash = 2500;
};

HistoryListTimings& historyListTimings();

// The message list of the conversation view: paints one history inside the
// view's scroll area, keeps the scroll position on an anchored item while
// slices arrive, asks for older and newer slices, marks messages read and
// refreshes reactions. GUI thread only.
class HistoryContent : public QWidget,
                       public base::ContextMember,
                       public base::HistoriesManagerSubscriber {
    Q_OBJECT

public:
    static constexpr qint32 kNewest = INT_MAX;

    HistoryContent(HistoryView* view, ScrollArea* scrollArea);
    ~HistoryContent() override;

    void setHistory(base::History* history);
    base::History* history() const { return history_; }
    void clear();
    void updateSize();

    // kNewest shows the newest message.
    void showMessage(qint32 id);
    void scrollToMessage(qint32 id, bool highlight);
    void scrollToAnchor();
    void checkLoad(int ms);
    void refreshReadState();
    void placeUnreadBar();
    // History coordinates.
    void updateBand(int y, int h);
    bool isMessageVisible(qint32 id) const;

    qint32 pendingShowId() const { return pendingShowId_; }
    qint32 highlightedId() const { return highlightedId_; }
    qint32 draftHighlightId() const { return draftHighlightId_; }
    int topPadding() const { return topPadding_; }
    bool isFlashing() const { return !highlightColor_.isFinished(); }
    bool isLoadingBarRunning() const { return !loadingBar_.isFinished(); }
    const QTimer& readTimer() const { return readTimer_; }
    const QTimer& reactionsTimer() const { return reactionsTimer_; }
    const QTimer& loadTimer() const { return loadTimer_; }

    // ContextMember.
    void onContextChanged(base::Context* previous) override;
    bool isHistoriesSubscriber() const override { return true; }
    void onHistoryUpdated(base::History* history, int flags) override;

    // HistoriesManagerSubscriber.
    void onHistoryMessagesLoaded(base::History* history) override;
    void onHistoryLoadFailed(base::History* history) override;
    void onHistoryUnreadLoaded(base::History* history) override;
    void onHistoryMediaLoaded(base::History* history, base::MediaPreview kind) override;
    void onHistoryLoadingChanged(base::History* history) override;

public slots:
    void onScroll(int value);
    void onScrollRangeChanged(int min, int max);
    void readHistory(bool forceRead);
    void readHistory();
    void updateReactions();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The server may be asked for this history.
    bool canRequest() const;
    void refreshDraftHighlight();
    // Anchors the unread bar's item at the top, if there is one.
    void anchorUnreadBar();
    // Starts loadTimer unless it already runs with no more time left.
    void scheduleLoad(int ms);
    void startReactionsSoon();
    void paintItems(QPainter& painter, int clipTop, int clipBottom);
    void paintEmptyBox(QPainter& painter, const QString& text);
    base::HistoriesManager* manager() const;
    void subscribe(base::Context* context);
    void unsubscribe(base::Context* context);

    HistoryView* view_;
    ScrollArea* scrollArea_;
    base::History* history_ = nullptr;
    bool historySet_ = false;
    qint32 pendingShowId_ = -1;
    bool programmaticScroll_ = false;
    qint32 topPadding_ = 0;
    qint32 highlightedId_ = -1;
    qint32 draftHighlightId_ = -1;
    AnimatedColor highlightColor_;
    QTimer readTimer_;
    QTimer reactionsTimer_;
    QTimer loadTimer_;
    QTimer loadingDelayTimer_;
    AnimatedValue<int> loadingBar_;
    QRect emptyPictureRect_;
};

}  // namespace crv::gui
