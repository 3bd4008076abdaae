#pragma once

#include "gui/core/animation.h"
#include "gui/signin/startuppage.h"
#include "net/rpcsender.h"

#include <QPixmap>
#include <QString>
#include <QTimer>

namespace crv::gui {

class Label;
class TextButton;

// The first sign-in page: asks the server for a one-time code, shows a QR
// code of the approval link (the own key id and that code) and polls until a
// device already signed in has approved the key.
class StartupQrCodeAuthPage : public StartupPage, public rpc::RpcSender {
    Q_OBJECT

public:
    // How long the spinner stays after the code arrives, and the pause before
    // each authorization check; tests shrink them.
    struct Timings {
        int spinnerMs = 1000;
        int pollMs = 4000;
    };
    static Timings& timings();
    static constexpr int kSpinnerTurnMs = 750;

    explicit StartupQrCodeAuthPage(StartupScreen* screen);
    ~StartupQrCodeAuthPage() override;

    void initialize() override;
    int contentHeight() override;
    void layoutContent() override;
    void back() override;
    bool done() override;
    void finish() override;

    // Stops both timers and the spinner, then moves on.
    void leavePage();
    void checkAuthorization();

    int qrSize() const { return qrSize_; }
    // Where the code or the spinner is drawn.
    QRect qrRect() const;
    const QPixmap& qrPicture() const { return picture_; }
    bool isSpinning() const { return !spinner_.isFinished(); }
    const AnimatedValue<float>& spinner() const { return spinner_; }
    QTimer* spinnerTimer() { return &spinnerTimer_; }
    QTimer* pollTimer() { return &pollTimer_; }
    Label* titleText() const { return title_; }
    TextButton* phoneButton() const { return phoneButton_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onCode(const QString& code);
    void onSpinnerTimeout();
    // The code's picture for a display of that density.
    QPixmap makePicture(qreal ratio) const;

    const int qrSize_;
    QString code_;
    QPixmap picture_;
    QTimer spinnerTimer_;
    QTimer pollTimer_;
    // Set when the page is left: the answer of a request still in flight
    // then starts no timer.
    bool left_ = false;
    AnimatedValue<float> spinner_;
    Label* title_;
    Label* instructions_;
    TextButton* phoneButton_;
};

}  // namespace crv::gui
