#pragma once

#include "gui/widgets/rvanimatedwidget.h"

#include <QObject>

namespace crv::gui {

class IconButton;

// The "Report Spam" bar above the messages, with a close button at its
// right end. A press and a release inside report a click; leaving the bar
// in between cancels it.
class ReportSpamBar : public RVAnimatedWidget {
    Q_OBJECT

public:
    explicit ReportSpamBar(QWidget* parent);
    ~ReportSpamBar() override;

    IconButton* closeButton() const { return closeButton_; }
    bool isPressed() const { return pressed_; }

signals:
    void clicked();
    void closed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool pressed_ = false;
    IconButton* closeButton_;
};

}  // namespace crv::gui
