#pragma once

#include "gui/windows/abstractscreen.h"

namespace crv::gui {

class FlatButton;
class Label;
class LineInput;
class TextButton;

// The screen shown while the application is locked by its local passcode.
// A right passcode unlocks the protected settings and lets the application
// go on; the fifth wrong one in a row logs the account out. The count of
// wrong ones is kept in the settings, so it survives a restart.
class LockScreen : public AbstractScreen {
    Q_OBJECT

public:
    static constexpr int kMaxAttempts = 5;
    static constexpr int kMaxPasscodeLength = 6;

    explicit LockScreen(QWidget* mainWindow);
    ~LockScreen() override;

    void activate() override;
    void cleanup() override;
    bool isExclusive() override;

    Label* titleLabel() const { return title_; }
    Label* attemptsLabel() const { return attempts_; }
    LineInput* input() const { return input_; }
    FlatButton* nextButton() const { return next_; }
    TextButton* logoutButton() const { return logout_; }

public slots:
    void onNextClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showChildren() override;

private:
    void updateAttempts();

    Label* title_;
    Label* attempts_;
    LineInput* input_;
    FlatButton* next_;
    TextButton* logout_;
};

}  // namespace crv::gui
