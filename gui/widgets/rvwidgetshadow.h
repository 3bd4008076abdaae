#pragma once

#include "gui/theme/color.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QtGlobal>

class QPainter;

namespace crv::gui {

// The soft drop shadow and rounded background of a floating widget. Owners
// rebuild it from their resizeEvent and draw it first in their paintEvent.
class RVWidgetShadowImpl {
public:
    // 0: the wide band (dialogs), 1: the narrow band (menus, popups).
    explicit RVWidgetShadowImpl(quint8 sizeIndex);
    virtual ~RVWidgetShadowImpl();

    void updateShadow(const QRect& rect, int radius);
    // The band width; 0 while the shadow is off.
    int shadowMargin() const;
    void drawShadow(QPainter& painter) const;

    // Take effect at the next updateShadow().
    void setBackgroundColor(const Color& color) { background_ = color; }
    void setShadowEnabled(bool enabled) { enabled_ = enabled; }
    bool isShadowEnabled() const { return enabled_; }

    const QPixmap& shadowPixmap() const { return shadow_; }
    QPoint shadowPosition() const { return position_; }

    // The corner image of a size index: the style's icon slot once the icon
    // table has filled it, else the resource of the style's band width. Null
    // when it cannot be loaded.
    static QPixmap cornerImage(quint8 sizeIndex);

private:
    QPoint position_;
    QPixmap shadow_;
    Color background_;
    bool enabled_ = true;
    quint8 sizeIndex_;
    double opacity_ = 0.5;
};

}  // namespace crv::gui
