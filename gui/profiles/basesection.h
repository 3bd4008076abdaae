#pragma once

#include "gui/theme/color.h"
#include "gui/theme/font.h"
#include "gui/theme/rvpixmap.h"
#include "gui/widgets/rvwidget.h"

#include <QSize>
#include <QString>

namespace crv::base {
class RVPeerData;
}

namespace crv::gui {

class Label;

// One block of a profile column: an optional separator band on top, an
// optional title, then the content the subclass places. An empty section
// collapses to 0 x 0.
class BaseSection : public RVWidget {
public:
    enum Flag {
        TopMargin = 0x1,
        TitleShown = 0x2,
    };

    BaseSection(const QString& title, int titleLeft, int contentLeft, QWidget* parent);
    ~BaseSection() override;

    virtual bool isEmpty() const = 0;
    // Places the content from `top` and returns (width, bottom of the content).
    virtual QSize layoutSection(int width, int contentLeft, int top) = 0;

    // True when the size changed.
    bool updateLayout(int width);
    void setFlags(int flags);
    int flags() const { return flags_; }
    void setTopMargin(int margin);
    int topMargin() const { return topMargin_; }
    void setTitle(const QString& title);
    // A null font or colour leaves that one as it is.
    void setTitleStyle(const Font& font, const Color& color = Color());
    // Drawn in front of the title on a round background.
    void setTitleIcon(const RVPixmap& icon);
    Label* titleLabel() const { return title_; }
    int titleLeft() const { return titleLeft_; }
    int contentLeft() const { return contentLeft_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int titleLeft_;
    int contentLeft_;
    int flags_ = TopMargin;
    int topMargin_;
    Label* title_;
};

// A section bound to one peer; every setPeer re-evaluates it.
class PeerSection : public BaseSection {
public:
    using BaseSection::BaseSection;

    void setPeer(base::RVPeerData* peer);
    base::RVPeerData* peer() const { return peer_; }

protected:
    virtual void onPeerChanged(base::RVPeerData* peer) = 0;

private:
    base::RVPeerData* peer_ = nullptr;
};

}  // namespace crv::gui
