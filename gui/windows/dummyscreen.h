#pragma once

#include "gui/windows/abstractscreen.h"

namespace crv::gui {

// The connecting placeholder (screen 0): the main logo and "Connecting..."
// on white. Exclusive: showing it deletes every other screen.
class DummyScreen : public AbstractScreen {
    Q_OBJECT

public:
    explicit DummyScreen(QWidget* mainWindow);
    ~DummyScreen() override;

    void activate() override;
    void cleanup() override;
    bool isExclusive() override;

    // Where the logo and the text are drawn, in screen coordinates.
    QRect logoRect() const;
    QRect textRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace crv::gui
