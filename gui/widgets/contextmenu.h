#pragma once

#include "gui/theme/color.h"
#include "gui/theme/font.h"
#include "gui/theme/rvpixmap.h"
#include "gui/widgets/rvanimatedwidget.h"
#include "gui/widgets/rvwidgetshadow.h"

#include <QAction>
#include <QList>

namespace crv::gui {

// One row of a context menu; the menu emits its toggled(true) when chosen.
class ContextMenuAction : public QAction {
public:
    ContextMenuAction(const QString& text, QObject* parent, const RVPixmap& icon,
                      const Color& textColor);

    const RVPixmap& rowIcon() const { return icon_; }
    // Null: the menu's text colour.
    const Color& textColor() const { return textColor_; }

private:
    RVPixmap icon_;
    Color textColor_;
};

// A frameless popup with rows of text (and icons) that fades in at a point,
// highlights the row under the mouse and fades out once a row is chosen or
// the user clicks elsewhere. It deletes itself once hidden.
class ContextMenu : public RVAnimatedWidget, public RVWidgetShadowImpl {
public:
    ContextMenu(int contentWidth, const Color& background, const Color& textColor, const Font& font,
                bool shadow);
    ~ContextMenu() override;

    ContextMenuAction* addAction(const QString& text, const RVPixmap& icon = RVPixmap(),
                                 const Color& textColor = Color());
    bool isEmpty() const { return actions_.isEmpty(); }
    const QList<ContextMenuAction*>& actions() const { return actions_; }

    // Shows the menu with its top-left corner at `global`, kept inside the
    // screen under it (the main window's when that holds the point) at the
    // right and bottom edges.
    void popup(const QPoint& global);

    int rowHeight() const { return rowHeight_; }
    int hoveredRow() const { return hovered_; }
    // The border: the shadow band with the shadow, else 1 px.
    int border() const;
    // The row a point belongs to, or -1.
    int rowAt(const QPoint& point) const;
    // The painted rectangle of a row.
    QRect rowRect(int row) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateSize();

    Color background_;
    Color textColor_;
    Font font_;
    QList<ContextMenuAction*> actions_;
    int rowHeight_;
    int contentWidth_;
    int iconWidth_ = 0;
    int hovered_ = -1;
    bool shadow_;
};

}  // namespace crv::gui
