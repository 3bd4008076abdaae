#pragma once

#include "gui/widgets/floatingwindow.h"

#include <QTimer>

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
    // Runs from a show until the new page; a window restored from
    // minimised keeps its page and starts none.
    const QTimer& pageTimer() const { return pageTimer_; }

    // Showing it brings back a window that was minimised.
    void setVisible(bool visible) override;

    void layoutContent(const QRect& rect) override;
    void paintContent(QPainter& painter, const QRect& rect) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void startPage();

    PainterWidget* surface_;
    QTimer pageTimer_;
};

}  // namespace crv::gui
