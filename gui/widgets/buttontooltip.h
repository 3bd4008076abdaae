#pragma once

#include "gui/theme/color.h"
#include "gui/theme/font.h"
#include "gui/widgets/rvanimatedwidget.h"
#include "gui/widgets/rvwidgetshadow.h"

#include <QRect>
#include <QString>

namespace crv::gui {

// A speech bubble with a drop shadow, a centred one-line text and a small
// arrow on one side: 0 left, 1 right, 2 top, 3 bottom; any other side draws
// nothing. The owner places, shows and fades it.
class ButtonTooltip : public RVAnimatedWidget, public RVWidgetShadowImpl {
public:
    ButtonTooltip(QWidget* parent, const QString& text, const Font& font, const Color& textColor,
                  const Color& background);
    ~ButtonTooltip() override;

    void setText(const QString& text);
    QString text() const { return text_; }
    void setArrowSide(int side);
    int arrowSide() const { return arrowSide_; }

    // The shadow's rectangle of the current size and side; empty for no side.
    QRect shadowRect() const;
    // The rectangle the shadow was last built for.
    QRect builtShadowRect() const { return builtShadowRect_; }
    // The rounded body: the shadow rectangle inset by the band.
    QRect bodyRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Font font_;
    Color textColor_;
    Color background_;
    int padding_;
    int arrowSize_;
    QString text_;
    int arrowSide_ = 0;
    QRect builtShadowRect_;
};

}  // namespace crv::gui
