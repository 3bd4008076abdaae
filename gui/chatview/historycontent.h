#pragma once

#include "base/context/contextmember.h"
#include "base/history/historiesmanager.h"
#include "gui/core/animation.h"
#include "gui/text/richtext.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QSharedPointer>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>

#include <climits>

namespace crv::base {
class History;
class HistoryBaseMessage;
class HistoryItem;
class HistoryMedia;
class HistoryMessage;
class Link;
class RVPeerData;
}  // namespace crv::base

namespace crv::gui {

class ContextMenu;
class HistoryView;
class EmojiSelector;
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

// A GIF, or a document that is an animated video.
bool isAnimationMedia(const base::HistoryMedia* media);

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
    // False when the message is not laid out in this history.
    bool scrollToMessage(qint32 id, bool highlight);
    void scrollToAnchor();
    void checkLoad(int ms);
    void refreshReadState();
    void placeUnreadBar();
    // History coordinates.
    void updateBand(int y, int h);
    // In the viewport of a list that is on screen: shown, in a window that
    // is not minimised.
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

    // The message selection and the text selection inside one message.
    const QSet<base::HistoryMessage*>& selection() const { return selection_; }
    int dragMode() const { return dragMode_; }
    base::HistoryBaseMessage* textItem() const { return textItem_; }
    TextSelection textSelection() const { return textSelection_; }
    int textSelectionMode() const { return textSelectionMode_; }
    // The selected text of textItem; empty without one.
    QString selectedText() const;
    int autoScrollStep() const { return autoScrollStep_; }
    const QTimer& autoScrollTimer() const { return autoScrollTimer_; }
    ContextMenu* contextMenu() const;
    EmojiSelector* reactionPicker() const;
    base::HistoryMessage* menuMessage() const { return menuMessage_; }
    base::HistoryItem* hoveredItem() const { return hoveredItem_; }
    const QSharedPointer<base::Link>& hoveredLink() const { return hoveredLink_; }
    const QSharedPointer<base::Link>& pressedLink() const { return pressedLink_; }
    // Cursor shape and hovered link at a widget point, or at the cursor.
    void refreshHover(const QPoint& point);
    void refreshHover();

    // ContextMember.
    void onContextChanged(base::Context* previous) override;
    void onPeerUpdated(base::RVPeerData* peer, int flags) override;
    bool isHistoriesSubscriber() const override { return true; }
    void onHistoryUpdated(base::History* history, int flags) override;
    void onHistoryCleared(base::History* history) override;
    void onHistoryItemUpdated(base::HistoryItem* item) override;
    void onHistoryItemRemoved(base::HistoryItem* item) override;
    void onMessageDeleted(base::HistoryBaseMessage* message) override;
    void onMessageMediaReplaced(base::HistoryMessage* message) override;

    // HistoriesManagerSubscriber.
    void onHistoryMessagesLoaded(base::History* history) override;
    void onHistoryLoadFailed(base::History* history) override;
    void onHistoryUnreadLoaded(base::History* history) override;
    void onHistoryMediaLoaded(base::History* history, base::MediaPreview kind) override;
    void onHistoryLoadingChanged(base::History* history) override;

signals:
    void selectionChanged();

public slots:
    void resetTextSelection();
    void replyAction();
    void editAction();
    void reactAction();
    void forwardAction();
    void deleteAction();
    void selectAction();
    void deselectAction();
    void copyTextAction();
    void readStatusAction();
    void resendAction();
    void deleteMessages(bool forOthers);
    void activatePopupMenuLink();
    void saveAsPopupMenuLink();
    void openWithDefaultAppPopupMenuLink();
    void showInFolderPopupMenuLink();
    void onTripleClickTimeout();
    void onAutoScroll();
    void onScroll(int value);
    void onScrollRangeChanged(int min, int max);
    void readHistory(bool forceRead);
    void readHistory();
    void updateReactions();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Lets go of the menu's link into the item's media; with textLinks
    // also of a text link.
    void dropMediaLinks(base::HistoryItem* item, bool textLinks);
    void focusComposer();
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
    // Widget y to history y.
    base::HistoryItem* itemAtWidgetY(int y) const;
    // Stores a widened range of textItem and moves the focus.
    void applyTextSelection(TextSelection range, int mode);
    bool tripleClickBlocks() const;
    void tryStartDragSelection(const QPoint& point);
    void extendDragSelection(const QPoint& point);
    void updateAutoScroll(int y);
    void stopAutoScroll();
    void setSelected(base::HistoryMessage* message, bool on);
    void showContextMenu(const QPoint& global, base::HistoryMessage* message,
                         const QSharedPointer<base::Link>& link);
    void addFileEntries(ContextMenu* menu);
    void addMessageEntries(ContextMenu* menu);
    void closePopups();
    base::RVPeerData* peer() const;
    // Stops the GIFs and animated videos of the history; painting starts
    // those in view again.
    void stopAnimations();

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

    QSet<base::HistoryMessage*> selection_;
    int dragMode_ = 0;
    base::HistoryBaseMessage* textItem_ = nullptr;
    TextSelection textSelection_;
    int textSelectionMode_ = 1;
    quint16 textAnchor_ = 0;
    QPoint pressPos_;
    QPoint tripleClickPos_;
    qint64 lastTripleClickTime_ = 0;
    int autoScrollStep_ = 0;
    base::HistoryItem* hoveredItem_ = nullptr;
    QSharedPointer<base::Link> hoveredLink_;
    QSharedPointer<base::Link> pressedLink_;
    // The item the pressed link came from; only compared.
    base::HistoryItem* pressedItem_ = nullptr;
    base::HistoryMessage* menuMessage_ = nullptr;
    QSharedPointer<base::Link> menuLink_;
    QPointer<ContextMenu> contextMenu_;
    QPointer<EmojiSelector> reactionPicker_;
    Qt::CursorShape cursorShape_ = Qt::ArrowCursor;
    QTimer tripleClickTimer_;
    QTimer autoScrollTimer_;
};

}  // namespace crv::gui
