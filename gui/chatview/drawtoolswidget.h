#pragma once

#include "app/core/rvtypes.h"
#include "gui/theme/font.h"
#include "gui/widgets/rvwidget.h"

#include <QColor>
#include <QRect>

namespace crv::gui {

class BlurLevelGrid;
class ButtonGrid;
class ColorGrid;
class FontSizeGrid;
class LineWidthGrid;
class OpacityGrid;
class PenGrid;
class ToolGrid;

// The drawing tool bar: a column of option grids, of which only those that
// matter for the chosen tool are shown. The drawing surface reads every
// value again at each press.
class DrawToolsWidget : public RVWidget {
    Q_OBJECT

public:
    explicit DrawToolsWidget(QWidget* parent);
    ~DrawToolsWidget() override;

    void selectTool(int id);
    void layoutGrids();

    // -1 without a selection.
    int currentTool() const;
    int penShape() const;
    int penSize() const;
    // White unless both the colour and the opacity grids are shown.
    QColor color() const;
    // 0 or a null font while the grid is hidden.
    int lineWidth() const;
    float opacity() const;
    Font font() const;
    float blurLevel() const;

    // False over the cells of a shown grid; the point is in the parent's
    // coordinates.
    bool isBackgroundPoint(const QPoint& point) const;
    QRect contentRect() const { return contentRect_; }

    ToolGrid* toolGrid() const { return toolGrid_; }
    PenGrid* penGrid() const { return penGrid_; }
    LineWidthGrid* lineWidthGrid() const { return lineWidthGrid_; }
    FontSizeGrid* fontSizeGrid() const { return fontSizeGrid_; }
    ColorGrid* colorGrid() const { return colorGrid_; }
    OpacityGrid* opacityGrid() const { return opacityGrid_; }
    BlurLevelGrid* blurLevelGrid() const { return blurLevelGrid_; }

signals:
    void buttonSelected(tint32 index);
    void hidden();

public slots:
    void onToolSelected(tint32 index);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // The grids after the tool grid, in their order.
    QList<ButtonGrid*> optionGrids() const;
    void applyVisibility(int tool);

    QRect contentRect_;
    ToolGrid* toolGrid_;
    PenGrid* penGrid_;
    LineWidthGrid* lineWidthGrid_;
    FontSizeGrid* fontSizeGrid_;
    ColorGrid* colorGrid_;
    OpacityGrid* opacityGrid_;
    BlurLevelGrid* blurLevelGrid_;
};

}  // namespace crv::gui
