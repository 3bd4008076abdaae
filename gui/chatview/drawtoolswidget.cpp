/*
 * Stacks the tool grid above the option grids that suit the chosen tool, and turns their
 * selections into drawing values. A tool choice goes through onToolSelected, which looks up the
 * tool's row in the visibility table and then lays out the column again. Whether a grid is hidden
 * also decides what several getters return, so visibility is part of the state and not just
 * appearance.
 */
#include "gui/chatview/drawtoolswidget.h"

#include "gui/chatview/buttongrids.h"
#include "gui/theme/style.h"

#include <QHideEvent>

#include <algorithm>
#include <cmath>

namespace crv::gui {

namespace {

// Shown grids per tool: pen, width, font size, colour, opacity, blur level.
constexpr bool kVisibility[ToolGrid::kToolCount][6] = {
    {true, false, false, true, true, false},    // pen
    {false, true, false, true, true, false},    // line
    {false, true, false, true, true, false},    // arrow with text
    {true, false, false, false, false, false},  // eraser
    {false, false, true, true, true, false},    // text
    {false, true, false, true, true, false},    // empty rectangle
    {false, false, false, true, true, false},   // filled rectangle
    {false, false, false, false, false, true},  // area mask
};

}  // namespace

DrawToolsWidget::DrawToolsWidget(QWidget* parent)
    : RVWidget(parent),
      toolGrid_(new ToolGrid(this)),
      penGrid_(new PenGrid(this)),
      lineWidthGrid_(new LineWidthGrid(this)),
      fontSizeGrid_(new FontSizeGrid(this)),
      colorGrid_(new ColorGrid(this)),
      opacityGrid_(new OpacityGrid(this)),
      blurLevelGrid_(new BlurLevelGrid(this))
{
    // What stays shown is the pen, colour and opacity grids, the same set as the pen row of the
    // table.
    lineWidthGrid_->hide();
    fontSizeGrid_->hide();
    blurLevelGrid_->hide();
    // Connected before the forwarding signal: Qt calls direct connections in the order they were
    // made, so listeners to buttonSelected find the new tool's grids already in place.
    connect(toolGrid_, &ButtonGrid::buttonSelected, this, &DrawToolsWidget::onToolSelected);
    connect(toolGrid_, &ButtonGrid::buttonSelected, this, &DrawToolsWidget::buttonSelected);
    for (ButtonGrid* grid : optionGrids())
        connect(grid, &ButtonGrid::buttonSelected, this, &DrawToolsWidget::buttonSelected);
    layoutGrids();
}

DrawToolsWidget::~DrawToolsWidget() = default;

// The order must match the columns of kVisibility, which applyVisibility indexes by position; it
// is also the order from top to bottom.
QList<ButtonGrid*> DrawToolsWidget::optionGrids() const
{
    return {penGrid_, lineWidthGrid_, fontSizeGrid_, colorGrid_, opacityGrid_, blurLevelGrid_};
}

void DrawToolsWidget::applyVisibility(int tool)
{
    // An unknown tool keeps the present grids and never indexes outside the table.
    if (tool < 0 || tool >= ToolGrid::kToolCount)
        return;
    const QList<ButtonGrid*> grids = optionGrids();
    for (int i = 0; i < grids.size(); ++i)
        grids[i]->setVisible(kVisibility[tool][i]);
}

void DrawToolsWidget::onToolSelected(tint32 index)
{
    applyVisibility(index);
    layoutGrids();
}

// Does nothing for the tool already selected or an id outside the table; otherwise it updates
// selection, title and grids together.
void DrawToolsWidget::selectTool(int id)
{
    if (toolGrid_->selectedIndex() == id || id < 0 || id >= ToolGrid::kToolCount)
        return;
    toolGrid_->setSelectedIndex(id);
    toolGrid_->setToolTitle(id);
    onToolSelected(id);
}

void DrawToolsWidget::layoutGrids()
{
    const int m = gui::style.px4;
    const int d = gui::style.px8;
    int w = toolGrid_->width();
    int h = toolGrid_->height() + m;
    const QList<ButtonGrid*> grids = optionGrids();
    for (ButtonGrid* grid : grids) {
        // isHidden reads the grid's own flag, so the layout also works before this widget is
        // shown, as in the constructor; isVisible would be false for every grid then.
        if (grid->isHidden())
            continue;
        w = std::max(w, grid->width());
        h += grid->height() + m;
    }
    contentRect_ = QRect(d, d, w, h);
    toolGrid_->move(d, d);
    int bottom = toolGrid_->geometry().bottom();
    for (ButtonGrid* grid : grids) {
        if (grid->isHidden())
            continue;
        grid->move(d, bottom + m);
        bottom = grid->geometry().bottom();
    }
    // With m 4, d 8, a tool grid of 100 x 60 and one option grid of 120 x 40, w is 120 and h is 60
    // + 4 + 40 + 4 = 108, so the widget becomes 136 x 124.
    resize(w + 2 * d, h + 2 * d);
}

int DrawToolsWidget::currentTool() const
{
    const int tool = toolGrid_->selectedIndex();
    return tool >= 0 && tool < ToolGrid::kToolCount ? tool : -1;
}

// Does not look at visibility, so the last pen choice is still reported while the pen grid is
// hidden. Index 6 gives 6 / 4 = 1, the square shape.
int DrawToolsWidget::penShape() const
{
    const int index = penGrid_->selectedIndex();
    return index >= 0 && index < penGrid_->count() ? penGrid_->shape() : -1;
}

int DrawToolsWidget::penSize() const
{
    const int index = penGrid_->selectedIndex();
    return index >= 0 && index < penGrid_->count() ? penGrid_->penSize() : 0;
}

QColor DrawToolsWidget::color() const
{
    if (colorGrid_->isHidden() || opacityGrid_->isHidden())
        return QColor(Qt::white);
    QColor color = colorGrid_->selectedColor();
    const float alpha = opacityGrid_->value();
    // Quarter steps round to alpha 64, 128 and 191; at full opacity the grid's colour is returned
    // unchanged.
    if (alpha < 1.0f)
        color.setAlpha(int(std::lround(alpha * 255.0f)));
    return color;
}

int DrawToolsWidget::lineWidth() const
{
    return lineWidthGrid_->isHidden() ? 0 : lineWidthGrid_->lineWidth();
}

float DrawToolsWidget::opacity() const
{
    return opacityGrid_->isHidden() ? 0.0f : opacityGrid_->value();
}

Font DrawToolsWidget::font() const
{
    return fontSizeGrid_->isHidden() ? Font() : fontSizeGrid_->selectedFont();
}

float DrawToolsWidget::blurLevel() const
{
    return blurLevelGrid_->isHidden() ? 0.0f : blurLevelGrid_->value();
}

bool DrawToolsWidget::isBackgroundPoint(const QPoint& point) const
{
    // Two shifts of origin: the point moves from the parent into this widget, and each gridRect
    // moves from its grid into this widget. The gaps between grids count as background.
    const QPoint local = point - pos();
    QList<ButtonGrid*> grids = optionGrids();
    grids.prepend(toolGrid_);
    for (ButtonGrid* grid : grids) {
        if (grid->isHidden())
            continue;
        if (grid->gridRect().translated(grid->pos()).contains(local))
            return false;
    }
    return true;
}

// Qt also delivers this event when a visible ancestor is hidden, so hidden() does not depend on a
// direct hide() call.
void DrawToolsWidget::hideEvent(QHideEvent* event)
{
    RVWidget::hideEvent(event);
    emit hidden();
}

}  // namespace crv::gui
