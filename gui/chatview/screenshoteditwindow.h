#pragma once

#include "gui/widgets/rvwidget.h"

#include <QPixmap>
#include <QRect>

namespace crv::gui {

class DrawToolsWidget;
class PainterWidget;

// A frameless window over one whole screen that edits that screen's grab.
// Without a tool bar its surface has the button bar and its own tools
// popup. Deleted when closed; closed by the window system before it is
// accepted or cancelled, it reports a cancel.
class ScreenshotEditWindow : public RVWidget {
    Q_OBJECT

public:
    ScreenshotEditWindow(QWidget* parent, DrawToolsWidget* tools);
    ~ScreenshotEditWindow() override;

    void setBackground(const QPixmap& background);
    // The grab with everything drawn, cropped to the selected area.
    QPixmap image() const;
    PainterWidget* surface() const { return surface_; }

signals:
    void selected(const QRect& area);
    void accepted();
    void canceled();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    PainterWidget* surface_;
    bool answered_ = false;
};

}  // namespace crv::gui
