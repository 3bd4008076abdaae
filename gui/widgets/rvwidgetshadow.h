#pragma once

#include "gui/theme/color.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QtGlobal>

class QPainter;
class QScreen;

namespace crv::gui {

// The soft drop shadow and rounded background of a floating widget. Owners
// rebuild it from their resizeEvent and draw it first in their paintEvent.
class RVWidgetShadowImpl {
public:
    // 0: the wide band (dialogs), 1: the narrow band (menus, popups).
    explicit RVWidgetShadowImpl(quint8 sizeIndex);
    virtual ~RVWidgetShadowImpl();

    // Also cuts an owner that is a translucent top-level window to its
    // rounded background while its screen has no compositing manager: there
    // the band's transparent pixels would come out black.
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
    // Whether translucent windows on the screen show what lies below them:
    // false only on X11 without a compositing manager.
    static bool isComposited(QScreen* screen);

private:
    void updateWindowShape(const QRect& rect, int radius);

    QPoint position_;
    QPixmap shadow_;
    Color background_;
    bool enabled_ = true;
    bool shaped_ = false;
    quint8 sizeIndex_;
    double opacity_ = 0.5;
};

}  // namespace crv::gui
