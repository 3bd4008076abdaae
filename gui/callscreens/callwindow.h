#pragma once

#include "base/callwatcher.h"
#include "gui/widgets/floatingwindow.h"

#include <QPointer>

class QWindow;

namespace crv::gui {

class CallWidget;

// The top-level window of the current call outside the main window: small
// and above other windows, the narrow sharing strip, or full screen. Holds
// one call screen body that fills it.
class CallWindow : public RVFloatingWindow, public calls::CallWatcher {
    Q_OBJECT

public:
    explicit CallWindow(int mode);
    ~CallWindow() override;

    void activate();
    void deactivate();
    CallWidget* body() const { return body_; }
    int callGuiMode() const { return mode_; }

    bool isDragArea(const QPoint& point) override;
    void layoutContent(const QRect& rect) override;
    void paintContent(QPainter& painter, const QRect& rect) override;
    void fullScreenChanged() override;
    void callStateChanged(CallStates state) override;
    // The edges a press at the point (window coordinates) resizes: none in
    // full screen or along a side whose size is fixed.
    Qt::Edges resizeEdgesAt(const QPoint& point) const;

public slots:
    void onChatClicked();
    void onParticipantsClicked();
    void onWebViewClicked();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateSizeLimits();
    void updateHeaderFlags();
    void keepFrameless();
    // Leaves full screen for the main window's call screen.
    bool leaveFullScreen();
    // The window has no frame to resize it by: presses at its edges, seen on
    // the native window before its widgets get them, resize it.
    void watchNativeWindow();
    bool edgeEvent(QEvent* event);
    void updateEdgeCursor(const QPoint& point);

    int mode_;
    CallWidget* body_;
    QPointer<QWindow> watched_;
    // Resizing by the mouse's travel, where the window system does not.
    bool resizing_ = false;
    Qt::Edges resizeEdges_;
    QPoint resizeStart_;
    QRect resizeFrom_;
    bool edgeCursor_ = false;
};

}  // namespace crv::gui
