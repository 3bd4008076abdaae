#pragma once

#include "gui/mainscreen/abstractview.h"

#include <QRect>
#include <QtGlobal>

namespace crv::base {
class History;
class RVPeerData;
}  // namespace crv::base

namespace crv::gui {

class ChatMembersSelector;
class HistoryContent;
class HistoryTitleBar;
class JumpToBottomButton;
class MainScreen;
class ReportSpamBar;
class ScrollArea;

// The conversation view: view 2 of the main screen. Shows one peer's history
// in its scroll area and tells the server which conversation is open. The
// peer and history belong to the model.
class HistoryView : public AbstractView {
    Q_OBJECT

public:
    static constexpr int kViewId = 2;

    explicit HistoryView(MainScreen* mainScreen);
    ~HistoryView() override;

    int viewId() override { return kViewId; }
    void activate() override;
    void reset() override;
    void setPeer(base::RVPeerData* peer) override;
    void setLayoutMode(bool compact) override;

    base::RVPeerData* peer() const { return peer_; }
    base::History* history() const { return history_; }
    bool isReadOnly() const { return readOnly_; }
    HistoryTitleBar* titleBar() const { return titleBar_; }
    ScrollArea* messageList() const { return scrollArea_; }
    HistoryContent* content() const { return content_; }
    JumpToBottomButton* toBottomButton() const { return toBottomButton_; }
    ReportSpamBar* spamBar() const { return spamBar_; }
    ChatMembersSelector* membersSelector() const { return membersSelector_; }
    QRect titleRect() const { return titleRect_; }

    void showMessage(qint32 id) override;
    void showLastMessage() override;
    void scrollToMessage(qint32 id);
    void relayout();

    // ContextMember.
    void onMessageSent(base::RVPeerData* peer) override;
    bool isHistoriesSubscriber() const override;
    void onHistoryUpdated(base::History* history, int flags) override;
    void onHistoryCleared(base::History* history) override;
    void onHistoryItemUpdated(base::HistoryItem* item) override;

signals:
    void backClicked();

public slots:
    void adjustLayout();
    // The members popup under the title, for a joined chat's loaded history;
    // the title bar asks for them while its status line is hovered.
    void showPeerDetails();
    void hidePeerDetails();
    void scrollToBottom();
    void updateToBottomButton();

protected:
    void showChildren() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The conversation the user looks at, told to the server.
    void sendNavigationState(bool conversationList);
    void layoutHistory();
    bool isOnCurrentScreen() const;
    // The report-spam bar is offered for this history; with the permission
    // test when asked.
    bool offersSpamReport(bool withPermission) const;

    base::RVPeerData* peer_ = nullptr;
    base::History* history_ = nullptr;
    bool readOnly_ = true;
    QRect titleRect_;
    HistoryTitleBar* titleBar_;
    ScrollArea* scrollArea_;
    HistoryContent* content_;
    JumpToBottomButton* toBottomButton_;
    ReportSpamBar* spamBar_;
    ChatMembersSelector* membersSelector_;
};

}  // namespace crv::gui
