#pragma once

#include "gui/theme/color.h"
#include "gui/theme/font.h"
#include "gui/theme/rvpixmap.h"
#include "gui/widgets/rvwidget.h"

#include <QImage>
#include <QRect>
#include <QString>

namespace crv::gui {

// A row of stars filled from the left in proportion to the value, with the
// value on the left (flag 2) and the vote count on the right (flag 1); with
// flag 4 the user picks a value with the mouse.
class Rating : public RVWidget {
public:
    enum Flag {
        ShowVotes = 0x1,
        ShowValue = 0x2,
        Interactive = 0x4,
    };

    Rating(QWidget* parent, int starCount, const RVPixmap& star, const Color& fill,
           const Color& background, const Font& font, int spacing, int margin, int flags);
    ~Rating() override;

    void setValue(float value);
    float value() const { return value_; }
    void setVotes(int votes);
    int votes() const { return votes_; }
    void setStarCount(int count);
    int starCount() const { return starCount_; }
    void setSpacing(int spacing);
    int spacing() const { return spacing_; }
    void setMargin(int margin);
    int margin() const { return margin_; }
    void setStep(float step) { step_ = step; }
    float step() const { return step_; }
    int flags() const { return flags_; }
    const Font& font() const { return font_; }

    QString valueText() const;
    QString votesText() const;

    bool isHovering() const { return hovering_; }
    float hoverValue() const { return hoverValue_; }
    // The band the stars lie in.
    QRect starArea() const;
    // The x after the filled part of the band.
    int filledRight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void updateSize();
    int advance(const QString& text) const;

    int starCount_;
    QImage starStencil_;
    Color fillColor_;
    Color backgroundColor_;
    Font font_;
    int spacing_;
    int margin_;
    int flags_;
    float value_ = 0.0f;
    int votes_ = 0;
    bool hovering_ = false;
    float hoverValue_ = 0.0f;
    float step_ = 0.0f;
};

}  // namespace crv::gui
