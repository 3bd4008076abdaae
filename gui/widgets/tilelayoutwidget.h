#pragma once

#include "app/core/rvtypes.h"
#include "gui/widgets/rvwidget.h"
#include "gui/widgets/tilelayout.h"

namespace crv::gui {

// A widget that is a tile layout: paints it, feeds it the pointer, keeps its
// geometry equal to its own rectangle, takes the size it computes and turns
// its hooks into signals. It never relayouts by itself: the owner calls
// setWidth() when the available width changes.
class TileLayoutWidget : public RVWidget, public TileLayout {
    Q_OBJECT

public:
    TileLayoutWidget(QWidget* parent, int minRowHeight);
    ~TileLayoutWidget() override;

    void repaintArea(const QRect& rect) override;
    void setSize(const QSize& size) override;

signals:
    // Each signal has the signature of the layout's hook of the same name and
    // so overrides it: the layout's call emits the signal.
    void itemSelected(tuint64 id);
    void itemHovered(tuint64 id);
    void itemClosed(tuint64 id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

}  // namespace crv::gui
