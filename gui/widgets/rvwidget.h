#pragma once

#include <QWidget>

namespace crv::gui {

// Plain base of the interface's widgets: the window background is
// transparent, so a widget paints only what it draws itself.
class RVWidget : public QWidget {
public:
    explicit RVWidget(QWidget* parent = nullptr);
    ~RVWidget() override;
};

}  // namespace crv::gui
