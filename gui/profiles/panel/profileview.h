#pragma once

#include "base/context/contextmember.h"
#include "gui/mainscreen/abstractview.h"
#include "gui/widgets/rvwidget.h"

#include <QSharedPointer>

struct PeerId;

namespace tl {
class TLPeer;
}

namespace crv::gui {

class IconButton;
class ProfileContent;
class ScrollArea;

// The protocol peer of a peer id.
QSharedPointer<tl::TLPeer> makeTLPeer(const PeerId& peer);
// The text of a business availability kind.
QString availabilityText(int kind);

// Back button, title and actions button over a profile; a click anywhere on
// the bar outside the buttons goes back too.
class ProfileTitlebar : public RVWidget, public base::ContextMember {
    Q_OBJECT

public:
    explicit ProfileTitlebar(AbstractView* parent);
    ~ProfileTitlebar() override;

    void setTitle(const QString& title);
    const QString& title() const { return title_; }
    IconButton* backButton() const { return backButton_; }
    IconButton* actionsButton() const { return actionsButton_; }

signals:
    void backClicked();
    void actionsClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
    QString title_;
    IconButton* backButton_;
    IconButton* actionsButton_;
};

// View 3: one peer's profile under its title bar, in a scroll area.
class ProfileView : public AbstractView {
    Q_OBJECT

public:
    static constexpr int kViewId = 3;

    explicit ProfileView(MainScreen* parent);
    ~ProfileView() override;

    int viewId() override;
    void activate() override;
    void reset() override;
    void setPeer(base::RVPeerData* peer) override;
    void onPeerUpdated(base::RVPeerData* peer, int flags) override;

    base::RVPeerData* peer() const { return peer_; }
    ProfileTitlebar* titleBar() const { return titleBar_; }
    ScrollArea* scrollArea() const { return scrollArea_; }
    ProfileContent* content() const { return content_; }

signals:
    void backClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ProfileContent* createContent(int type);
    void layoutContent();

    base::RVPeerData* peer_ = nullptr;
    ScrollArea* scrollArea_;
    ProfileTitlebar* titleBar_;
    ProfileContent* content_ = nullptr;
};

}  // namespace crv::gui
