#pragma once

#include "gui/widgets/floatingwindow.h"

namespace crv::gui {

class PainterWidget;

// The top-level window with a blank page that a call shares as its screen.
// Closing it stops the call's desktop sharing; each show starts with an
// empty page.
class WhiteboardWindow : public RVFloatingWindow {
    Q_OBJECT

public:
    // Time from the show to the blank page and the tools popup.
    static constexpr int kPageDelayMs = 150;

    WhiteboardWindow();
    ~WhiteboardWindow() override;

    PainterWidget* surface() const { return surface_; }

    void layoutContent(const QRect& rect) override;
    void paintContent(QPainter& painter, const QRect& rect) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void startPage();

    PainterWidget* surface_;
};

}  // namespace crv::gui
