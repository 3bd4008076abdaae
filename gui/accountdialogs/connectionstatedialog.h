#pragma once

#include "gui/widgets/dialog.h"
#include "net/networkservice.h"

class QTimer;

namespace crv::gui {

class Label;
class ProgressBar;

// Shown while the connection to the service is lost: counts down to the
// next attempt and starts it, offers "Connect now" and "Quit", and closes
// itself once the service is connected.
class ConnectionStateDialog : public Dialog, public NetworkServiceSubscriber {
    Q_OBJECT

public:
    explicit ConnectionStateDialog(NetworkService* service);
    ~ConnectionStateDialog() override;

    // Active only while the countdown runs.
    bool canAccept() override;
    // Reconnects now and stays open.
    bool onAccept() override;
    // Quits the program.
    bool onCancel() override;
    void layoutContent() override;
    void onNetworkStateChanged(qint32 state) override;

    Label* statusLabel() const { return statusLabel_; }
    ProgressBar* busyBar() const { return busyBar_; }
    bool isCountingDown() const;

private slots:
    void onTimeout();

private:
    // Milliseconds of the application's clock.
    qint64 countdownStart_;
    QTimer* tickTimer_;
    Label* statusLabel_;
    ProgressBar* busyBar_;
};

}  // namespace crv::gui
