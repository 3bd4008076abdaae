#pragma once

#include "gui/theme/color.h"
#include "gui/widgets/rvwidget.h"

#include <QPixmap>
#include <QRect>
#include <QSize>

class QScreen;

namespace crv::gui {

class IconButton;

// The title bar a floating window prepares: logo, full-screen and close
// buttons. The windows keep it hidden and show the system's title bar.
class RVFloatingWindowHeader : public RVWidget {
    Q_OBJECT

public:
    RVFloatingWindowHeader(QWidget* window, bool closeHidden, bool closeOnDoubleClick);
    ~RVFloatingWindowHeader() override;

    void setCloseHidden(bool hidden);
    bool isCloseHidden() const { return closeHidden_; }
    void setCloseOnDoubleClick(bool close) { closeOnDoubleClick_ = close; }
    bool closesOnDoubleClick() const { return closeOnDoubleClick_; }
    void setFullScreenHidden(bool hidden);
    bool isFreeAt(const QPoint& point) const;
    void updateWindowState(Qt::WindowStates state);

    IconButton* closeButton() const { return closeButton_; }
    IconButton* fullScreenButton() const { return fullScreenButton_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void placeButtons();

    bool closeHidden_;
    bool closeOnDoubleClick_;
    IconButton* closeButton_;
    IconButton* fullScreenButton_;
};

// Base of the secondary top-level windows: window flags from option bits,
// a remembered windowed size, placement on the main window's screen centred
// over it or full screen, and a second try at a geometry the window system
// changed right after showing.
class RVFloatingWindow : public QWidget {
public:
    enum Flag {
        NoCloseButton = 0x1,
        CloseOnDoubleClick = 0x2,
        NoMinMaxButtons = 0x10,
    };

    // The window system gets a second try this long after a geometry change.
    static constexpr int kGeometryRetryMs = 250;

    RVFloatingWindow(int flags, Qt::WindowFlags windowType, QWidget* parent = nullptr);
    ~RVFloatingWindow() override;

    int flags() const { return flags_; }
    void setFlags(int flags);
    bool isFullScreen() const { return fullScreen_; }
    void setNormalSize(const QSize& size) { normalSize_ = size; }
    QSize normalSize() const { return normalSize_; }
    void showWindow(bool fullScreen);
    // The screen showWindow places the window on: the main window's while it
    // is shown, else the window's own, else the primary one.
    QScreen* placementScreen() const;
    void setWindowGeometry(const QRect& rect);
    QRect requestedGeometry() const { return requestedGeometry_; }
    // Shrinkable for tests.
    void setGeometryRetryDelay(int ms) { geometryRetryMs_ = ms; }
    int geometryRetryDelay() const { return geometryRetryMs_; }
    // How often the second try ran, and how often it had to set the
    // geometry again.
    int geometryChecks() const { return geometryChecks_; }
    int geometryRetries() const { return geometryRetries_; }
    void setBackgroundColor(const Color& color);
    void setShadowOpacity(double opacity) { shadowOpacity_ = opacity; }
    void paintFrame(QPainter& painter);

    RVFloatingWindowHeader* header() const { return header_; }

    virtual bool isDragArea(const QPoint& point);
    virtual void layoutContent(const QRect& rect) = 0;
    virtual void paintContent(QPainter& painter, const QRect& rect) = 0;
    virtual void fullScreenChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void buildShadow();
    void retryGeometry();
    QRect keptInside(const QRect& rect, const QScreen* screen) const;
    void changeWindowFlags(Qt::WindowFlags windowFlags);

    int flags_;
    bool fullScreen_ = false;
    QSize normalSize_;
    RVFloatingWindowHeader* header_;
    QPixmap shadow_[8];
    Color backgroundColor_;
    double shadowOpacity_ = 0.9;
    QRect requestedGeometry_;
    int geometryRetryMs_ = kGeometryRetryMs;
    int geometryChecks_ = 0;
    int geometryRetries_ = 0;
    bool dragging_ = false;
    QPoint dragOffset_;
};

}  // namespace crv::gui
