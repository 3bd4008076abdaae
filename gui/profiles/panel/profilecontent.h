#pragma once

#include "base/context/contextmember.h"
#include "base/model/peerdata.h"
#include "gui/theme/color.h"
#include "gui/widgets/rvwidget.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <functional>

namespace crv::gui {

class BaseSection;
class ContextMenu;
class FlatButton;
class IconButton;
class Label;
class PeerButtonsSection;
class ProfileView;
class TextButton;

// What every profile shares: avatar, name, status line, two header buttons,
// the QR button and the stack of sections. Subclasses choose the sections
// and fill the buttons and the actions menu.
class ProfileContent : public RVWidget, public base::ContextMember {
    Q_OBJECT

public:
    using Action = std::function<void()>;
    using UpdatesFlags = QFlags<base::RVPeerData::UpdatesFlags>;

    ProfileContent(ProfileView* view, int sectionLeft, int sectionContentLeft);
    ~ProfileContent() override;

    virtual void requestFullInfo() = 0;
    void onAvatarPhotoLoaded(quint64 photoId) override;

    void setPeer(base::RVPeerData* peer);
    void updatePeer(int flags);
    void updateStatus();
    void updateLayout(int width, int height);
    void showActionsMenu();
    void setPrimaryButton(Action action, const QString& text);
    void setSecondaryButton(Action action, const QString& text);
    void setStatusAction(Action action);
    void addSection(BaseSection* section);

    base::RVPeerData* peer() const { return peer_; }
    PeerButtonsSection* settingsSection() const { return settingsSection_; }
    PeerButtonsSection* mediaSection() const { return mediaSection_; }
    const QList<BaseSection*>& sections() const { return sections_; }
    const QRect& avatarRect() const { return avatarRect_; }
    Label* nameLabel() const { return nameLabel_; }
    IconButton* qrButton() const { return qrButton_; }
    TextButton* statusButton() const { return statusButton_; }
    // Reads the status line again when it runs out: an online time ends, a
    // last-seen text ages, a group member's online time ends.
    const QTimer& statusTimer() const { return statusTimer_; }
    FlatButton* primaryButton() const { return primaryButton_; }
    FlatButton* secondaryButton() const { return secondaryButton_; }
    // The menu of the last showActionsMenu while it is open.
    ContextMenu* actionsMenu() const;
    // Asks with a message box; `onConfirmed` runs once it is confirmed.
    void confirm(const QString& text, Action onConfirmed);

public slots:
    void onClearHistoryConfirmed();
    virtual void onDeleteConversationConfirmed();

protected:
    virtual void setConcretePeer(base::RVPeerData* peer) = 0;
    virtual void concretePeerUpdated(UpdatesFlags flags) = 0;
    virtual void fillActionsMenu(ContextMenu* menu);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    ProfileView* view() const { return view_; }
    // Reads the status line again on the next turn of the event loop.
    void updateStatusSoon() { statusTimer_.start(0); }

private:
    bool isOnAvatar(const QPoint& point) const;
    bool isAvatarEditable() const;
    void deleteConversation();
    void deletePhoto();
    static void setHeaderButton(FlatButton* button, Action& slot, Action action,
                                const QString& text);

    ProfileView* view_;
    base::RVPeerData* peer_ = nullptr;
    int sectionLeft_;
    int sectionContentLeft_;
    QRect avatarRect_{0, 0, -1, -1};
    Label* nameLabel_;
    IconButton* qrButton_;
    TextButton* statusButton_;
    FlatButton* primaryButton_;
    FlatButton* secondaryButton_;
    PeerButtonsSection* settingsSection_;
    PeerButtonsSection* mediaSection_;
    QList<BaseSection*> sections_;
    QString statusText_;
    Color statusColor_;
    QTimer statusTimer_;
    Action primaryAction_;
    Action secondaryAction_;
    Action statusAction_;
    // The menu deletes itself when closed.
    QPointer<QWidget> actionsMenu_;
};

}  // namespace crv::gui
