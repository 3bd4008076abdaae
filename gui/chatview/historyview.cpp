#include "gui/chatview/historyview.h"

#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "base/history/history.h"
#include "base/history/historyitem.h"
#include "base/model/organization.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "gui/chatview/chatmembersselector.h"
#include "gui/chatview/historycontent.h"
#include "gui/chatview/historyoverlay.h"
#include "gui/chatview/historytitlebar.h"
#include "gui/chatview/spambar.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/scrollarea.h"
#include "gui/windows/mainwindow.h"
#include "tl/schema/account/account.h"

#include <QPainter>
#include <QScrollBar>

namespace crv::gui {

namespace {

// The height of the conversation's title area and the inset of the view's
// children from its left border.
int titleHeight()
{
    return scaled(56, gui::style.scale);
}

int borderWidth()
{
    return gui::style.px1;
}

int jumpButtonMargin()
{
    return scaled(10, gui::style.scale);
}

// The gap between the title bar and the members popup.
int popupGap()
{
    return scaled(4, gui::style.scale);
}

// Who may be offered the report-spam bar.
constexpr qint32 kSpamReportPermission = 13;

}  // namespace

HistoryView::HistoryView(MainScreen* mainScreen) : AbstractView(mainScreen)
{
    titleBar_ = new HistoryTitleBar(this);
    scrollArea_ = new ScrollArea(this, ScrollArea::ScrollBarOnHoverOnly);
    content_ = new HistoryContent(this, scrollArea_);
    spamBar_ = new ReportSpamBar(this);
    spamBar_->hide();
    scrollArea_->setWidget(content_);
    scrollArea_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    connect(titleBar_, &HistoryTitleBar::backClicked, this, &HistoryView::backClicked);
    titleBar_->hide();
    toBottomButton_ = new JumpToBottomButton(this);
    connect(toBottomButton_, &JumpToBottomButton::clicked, this, &HistoryView::scrollToBottom);
    toBottomButton_->hide();
    membersSelector_ = new ChatMembersSelector(this, context());
    membersSelector_->setHideOnLeave(false);
    membersSelector_->hide();
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    QScrollBar* bar = scrollArea_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &HistoryView::updateToBottomButton);
    connect(bar, &QScrollBar::rangeChanged, this, &HistoryView::updateToBottomButton);
    if (mainScreen)
        connect(this, &HistoryView::backClicked, mainScreen, &MainScreen::undoView);
}

HistoryView::~HistoryView() = default;

bool HistoryView::isOnCurrentScreen() const
{
    const MainScreen* screen = mainScreen();
    if (!screen)
        return false;
    for (const QWidget* up = screen->parentWidget(); up; up = up->parentWidget()) {
        if (const auto* window = qobject_cast<const MainWindow*>(up))
            return window->currentScreen() == screen;
    }
    return false;
}

void HistoryView::setPeer(base::RVPeerData* peer)
{
    if (peer == peer_)
        return;
    peer_ = peer;
    base::Context* ctx = context();
    if (peer_ && ctx && ctx->model()) {
        readOnly_ = peer_->isReadOnly();
        history_ = ctx->model()->history(peer_->peerId(), true);
        if (history_ && !history_->draft())
            history_->restoreDraft();
    } else {
        readOnly_ = true;
        history_ = nullptr;
    }
    if (history_ && history_->isPersistent() && ctx) {
        const base::RVConversationPeer* conversation = peer_->toConversationPeer();
        if ((peer_->isChat() || peer_->isAnonymousChat()) && conversation &&
            conversation->isMember())
            ctx->apiWrapper()->requestFullConversationInfo(conversation);
        sendNavigationState(false);
    }
    if (parentMainScreen())
        titleBar_->refresh();
    membersSelector_->hide();
    spamBar_->setVisible(offersSpamReport(true));
    adjustLayout();
    updateToBottomButton();
    layoutHistory();
    content_->setHistory(history_);
}

void HistoryView::sendNavigationState(bool conversationList)
{
    base::Context* ctx = context();
    if (!ctx || !ctx->apiWrapper())
        return;
    if (conversationList) {
        ctx->apiWrapper()->updateNavigationState(
            QSharedPointer<tl::account::TL_navigationStateConversations>::create());
        return;
    }
    if (peer_ && peer_->inputPeer())
        ctx->apiWrapper()->updateNavigationState(
            QSharedPointer<tl::account::TL_navigationStateConversation>::create(
                peer_->inputPeer()));
}

void HistoryView::activate()
{
    if (history_)
        sendNavigationState(!history_->isPersistent());
    relayout();
}

void HistoryView::reset()
{
    history_ = nullptr;
    peer_ = nullptr;
    readOnly_ = true;
    if (parentMainScreen())
        titleBar_->refresh();
    content_->clear();
    adjustLayout();
}

void HistoryView::setLayoutMode(bool compact)
{
    titleBar_->setBackVisible(compact);
    titleBar_->setCompact(compact);
}

void HistoryView::layoutHistory()
{
    if (history_)
        history_->resizeToWidth(scrollArea_->viewport()->width());
}

void HistoryView::relayout()
{
    adjustLayout();
    layoutHistory();
    content_->updateSize();
}

void HistoryView::adjustLayout()
{
    const int border = borderWidth();
    if (!history_) {
        scrollArea_->setGeometry(border, 0, width() - border, height());
        return;
    }
    if (parentMainScreen()) {
        titleRect_ = QRect(border, 0, width() - border, titleHeight());
        titleBar_->setGeometry(titleRect_);
        titleBar_->show();
    }
    int top = titleRect_.bottom() + 1 + border;
    // Room for the report-spam bar only while it can be shown (a bar hidden
    // for lack of the permission would leave an empty strip).
    if (offersSpamReport(true)) {
        const int barHeight = gui::style.common.barHeight;
        spamBar_->setGeometry(border, top, width() - border, barHeight);
        spamBar_->raise();
        top += barHeight;
    }
    scrollArea_->setGeometry(border, top, width() - border, height() - top);
    const QRect list = scrollArea_->geometry();
    toBottomButton_->move(list.right() + 1 - jumpButtonMargin() - toBottomButton_->width(),
                          list.bottom() + 1 - jumpButtonMargin() - toBottomButton_->height());
    toBottomButton_->raise();
}

void HistoryView::updateToBottomButton()
{
    const int counter = history_ ? history_->unreadCount() : 0;
    toBottomButton_->setCount(counter);
    const int threshold = counter > 0 ? int(scrollArea_->height() * 0.05) : scrollArea_->height();
    const QScrollBar* bar = scrollArea_->verticalScrollBar();
    const int distance = bar->maximum() - bar->value();
    const int state = toBottomButton_->animationState();
    if (history_ && distance > threshold) {
        if (!toBottomButton_->isVisible() || state == RVAnimatedWidget::Hiding) {
            relayout();
            toBottomButton_->showAnimated(QPixmap(), 250);
        }
    } else if (toBottomButton_->isVisible() && state != RVAnimatedWidget::Hiding) {
        relayout();
        toBottomButton_->hideAnimated(200);
    }
}

bool HistoryView::offersSpamReport(bool withPermission) const
{
    if (!history_ || !history_->canOfferContact())
        return false;
    if (!withPermission)
        return true;
    const base::Context* ctx = context();
    const base::RVOrganization* organization = ctx ? ctx->organization() : nullptr;
    return organization && organization->hasPermission(kSpamReportPermission);
}

void HistoryView::showPeerDetails()
{
    if (!history_ || !history_->isLoaded() || !peer_ || !peer_->isChat())
        return;
    base::RVConversationPeer* conversation = peer_->toConversationPeer();
    if (!conversation || !conversation->isMember())
        return;
    const QRect title = titleBar_->geometry();
    membersSelector_->move(title.left() + popupGap(), title.bottom() + 1 + popupGap());
    membersSelector_->setConversation(conversation);
    membersSelector_->popup(0);
    membersSelector_->raise();
}

void HistoryView::hidePeerDetails()
{
    if (membersSelector_->isVisible())
        membersSelector_->hideDelayed(150);
}

void HistoryView::showChildren()
{
    if (history_ && !titleRect_.isNull())
        titleBar_->show();
    spamBar_->setVisible(offersSpamReport(true));
    scrollArea_->show();
    updateToBottomButton();
}

void HistoryView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!paintBackground(painter) || !history_ || titleRect_.isNull())
        return;
    painter.fillRect(titleRect_, gui::style.white->color);
    painter.fillRect(QRect(titleRect_.left(), titleRect_.bottom() + 1, titleRect_.width(), 1),
                     gui::style.separator->color);
    const MainScreen* screen = mainScreen();
    if (screen && screen->layoutMode() == 0)
        painter.fillRect(QRect(0, 0, 1, height()), gui::style.separator->color);
}

void HistoryView::resizeEvent(QResizeEvent*)
{
    if (isOnCurrentScreen())
        relayout();
}

void HistoryView::showMessage(qint32 id)
{
    content_->showMessage(id);
}

void HistoryView::showLastMessage()
{
    content_->showMessage(HistoryContent::kNewest);
}

void HistoryView::scrollToMessage(qint32 id)
{
    content_->scrollToMessage(id, true);
}

void HistoryView::scrollToBottom()
{
    if (!history_)
        return;
    base::HistoryItem* anchor = history_->scrollAnchorItem();
    base::HistoryItem* unread = history_->unreadBarItem();
    if (anchor && unread && unread->block()) {
        const bool aboveUnread = anchor->top() < unread->top();
        history_->setScrollAnchor(nullptr, 0);
        if (aboveUnread) {
            content_->showMessage(HistoryContent::kNewest);
        } else {
            content_->scrollToAnchor();
            content_->readHistory(true);
        }
        return;
    }
    history_->setScrollAnchor(nullptr, 0);
    content_->showMessage(HistoryContent::kNewest);
}

void HistoryView::onMessageSent(base::RVPeerData* peer)
{
    base::Context* ctx = context();
    if (peer && ctx && ctx->currentPeer() == peer->peerId())
        scrollToBottom();
}

bool HistoryView::isHistoriesSubscriber() const
{
    return isOnCurrentScreen();
}

void HistoryView::onHistoryUpdated(base::History* history, int flags)
{
    if (!history || history != history_)
        return;
    if (flags & 0x2) {
        layoutHistory();
        content_->updateSize();
    }
    if (flags & 0x1) {
        content_->updateSize();
        content_->update();
    }
    if (flags & 0x4)
        content_->update();
    if (flags & 0x8) {
        content_->refreshReadState();
        updateToBottomButton();
    }
    if (flags & 0x10) {
        content_->placeUnreadBar();
        updateToBottomButton();
    }
}

void HistoryView::onHistoryCleared(base::History* history)
{
    if (history && history == history_)
        content_->setHistory(history_);
}

void HistoryView::onHistoryItemUpdated(base::HistoryItem* item)
{
    if (!isCurrentView() || !item || item->history() != history_ || !item->block())
        return;
    content_->updateBand(item->top(), item->height());
}

}  // namespace crv::gui
