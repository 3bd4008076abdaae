#pragma once

#include "base/callwatcher.h"
#include "base/context/contextmember.h"
#include "gui/theme/color.h"
#include "gui/widgets/rvwidget.h"

#include <QBitArray>
#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>

#include <array>

namespace crv::base {
class History;
class RVPeerData;
}  // namespace crv::base

namespace crv::gui {

class HistoryView;
class IconButton;

// The strip above a conversation: the peer's name with its status line (or
// what the others are typing) and the back, search and call buttons that
// the peer, the organisation's permissions and the call state allow. A
// click on the title opens the peer's profile; resting on the status line
// asks the view for the members popup.
class HistoryTitleBar : public RVWidget, public base::ContextMember, public calls::CallWatcher {
    Q_OBJECT

public:
    enum ButtonIndex : int {
        BackButton = 0,
        AnonymousChatButton = 1,
        SearchButton = 2,
        ScheduledCallButton = 3,
        VideoCallButton = 4,
        AudioCallButton = 5,
        ScreenCallButton = 6,
        ConferenceCallButton = 7,
        CloseButton = 8,
        ButtonCount = 9,
    };

    // Takes the view's context and watches the call state.
    explicit HistoryTitleBar(HistoryView* view);
    ~HistoryTitleBar() override;

    // Hidden without a history; otherwise everything is taken from the peer
    // again. Stops the status and peer-details timers.
    void refresh();
    void setBackVisible(bool visible);
    void setCompact(bool compact);
    bool isCompact() const { return compact_; }
    void setSearchChecked(bool checked);
    // Does nothing when the button already has that state.
    void setButtonVisible(int index, bool visible);
    bool isButtonVisible(int index) const { return buttonVisible_.testBit(index); }
    IconButton* button(int index) const { return buttons_[size_t(index)]; }

    // Where the peer's title is drawn.
    QRect titleArea() const;
    // Inside a call screen the bar shows a plain title: "Chats" for a chat,
    // else the peer's name; empty elsewhere or without a peer.
    QString callScreenTitle() const;
    const QString& statusText() const { return statusText_; }
    const Color& statusColor() const { return statusColor_; }
    const QTimer& peerDetailsTimer() const { return peerDetailsTimer_; }
    const QTimer& statusTimer() const { return statusTimer_; }

    void onPeerUpdated(base::RVPeerData* peer, int flags) override;
    void onRolesChanged() override;
    void callStateChanged(CallStates state) override;

signals:
    void searchClicked();
    void scheduledCallClicked();
    void videoCallClicked();
    void audioCallClicked();
    void screenCallClicked();
    void conferenceCallClicked();
    void conferenceCallEntered();
    void conferenceCallLeaved();
    void backClicked();
    void closeClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool isInCallScreen() const;
    base::History* history() const;
    base::RVPeerData* peer() const;
    bool hasPermission(qint32 code) const;
    // The second line as painted: the typing text or the status.
    QString subtext() const;
    void updateStatus();
    void updateCallButtons();
    void updateScheduledCallButton();
    void layoutButtons();
    // Places the visible buttons right to left (or only measures them) and
    // returns the left edge of the last one placed.
    int placeRow(bool move) const;
    void onAnonymousChatClicked();
    // The view's members popup.
    void askView(const char* slot);

    HistoryView* view_;
    bool compact_ = false;
    bool pressedInLeftMargin_ = false;
    QBitArray buttonVisible_;
    QTimer peerDetailsTimer_;
    QTimer statusTimer_;
    QString statusText_;
    Color statusColor_;
    qint64 statusRefreshMs_ = 0;
    std::array<IconButton*, ButtonCount> buttons_{};
};

}  // namespace crv::gui
