#pragma once

#include "base/callwatcher.h"
#include "gui/widgets/floatingwindow.h"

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

public slots:
    void onChatClicked();
    void onParticipantsClicked();
    void onWebViewClicked();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void updateSizeLimits();
    void updateHeaderFlags();
    void keepFrameless();
    // Leaves full screen for the main window's call screen.
    bool leaveFullScreen();

    int mode_;
    CallWidget* body_;
};

}  // namespace crv::gui
