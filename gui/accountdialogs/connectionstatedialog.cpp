/*
 * Counts down to the next connection attempt and follows the network state until the service is
 * connected. onTimeout works out the seconds left and starts the attempt at zero, while
 * onNetworkStateChanged stops or restarts the countdown as the service reports. Whether tickTimer_
 * is active is the one record of a running countdown, and the accept button depends on it, so
 * updateAcceptButton must follow when the timer stops or starts.
 */
#include "gui/accountdialogs/connectionstatedialog.h"

#include "app/core/clock.h"
#include "base/appmanager/rvappmanager.h"
#include "gui/theme/style.h"
#include "gui/widgets/label.h"
#include "gui/widgets/progressbar.h"

#include <QTimer>

namespace crv::gui {

namespace {

// Two ticks per shown second: the timer only prompts a new calculation, so a late tick delays the
// display but does not lengthen the countdown.
constexpr int kTickMs = 500;
constexpr int kBusyPeriodMs = 4000;

// The countdown runs on the application's clock, which a change of the
// machine's date and time does not move; it goes on through a sleep.
qint64 nowMs()
{
    return appClock()->elapsedWithSleepMs();
}

}  // namespace

ConnectionStateDialog::ConnectionStateDialog(NetworkService* service)
    : Dialog(QString(), QStringLiteral("dlg_connection_state"), tr("Connect now"), tr("Quit"),
             gui::style.connectionStateDialog),
      NetworkServiceSubscriber(service),
      countdownStart_(nowMs()),
      tickTimer_(new QTimer(this)),
      statusLabel_(new Label(this, tr("Reconnecting in 5 seconds..."), gui::style.fontRegular15,
                             Qt::AlignLeft | Qt::AlignVCenter, -1)),
      busyBar_(new ProgressBar(this, 0, 300, gui::style.px5))
{
    busyBar_->hide();
    connect(tickTimer_, &QTimer::timeout, this, &ConnectionStateDialog::onTimeout);
    tickTimer_->setInterval(kTickMs);
    tickTimer_->start();
    // Called at once so that the service's real delay replaces the fixed text without waiting for
    // the first tick. It needs countdownStart_ and the label, both set by now.
    onTimeout();
}

ConnectionStateDialog::~ConnectionStateDialog() = default;

bool ConnectionStateDialog::isCountingDown() const
{
    return tickTimer_->isActive();
}

bool ConnectionStateDialog::canAccept()
{
    return tickTimer_->isActive();
}

bool ConnectionStateDialog::onAccept()
{
    if (NetworkService* service = networkService())
        service->reconnect();
    // With the timer stopped the countdown cannot start a second attempt, and the button turns
    // inactive until a new countdown begins.
    tickTimer_->stop();
    updateAcceptButton();
    return false;
}

bool ConnectionStateDialog::onCancel()
{
    base::RVAppManager::stopKeepingDrafts(ExitReasonQuit);
    return true;
}

void ConnectionStateDialog::layoutContent()
{
    statusLabel_->move(0, 0);
    busyBar_->setGeometry(0, height() - busyBar_->height(), width(), busyBar_->height());
}

void ConnectionStateDialog::onNetworkStateChanged(qint32 state)
{
    switch (state) {
        case net::ServiceStopped:
            tickTimer_->stop();
            statusLabel_->setText(tr("Network Service Stopped"));
            break;
        case net::ServiceDisconnected:
            // A repeated report of the same state must not set the countdown back to its full
            // length, so a start time is taken only when none is running.
            if (!tickTimer_->isActive()) {
                countdownStart_ = nowMs();
                tickTimer_->start();
                onTimeout();
            }
            break;
        case net::ServiceConnecting:
            tickTimer_->stop();
            statusLabel_->setText(tr("Connecting..."));
            break;
        case net::ServiceConnected:
            tickTimer_->stop();
            close();
            break;
        default:
            break;
    }
    // Common to all states, including those the switch leaves alone: the bar shows and moves only
    // while connecting.
    const bool connecting = state == net::ServiceConnecting;
    busyBar_->setVisible(connecting);
    busyBar_->setBusy(connecting, kBusyPeriodMs);
    updateAcceptButton();
}

void ConnectionStateDialog::onTimeout()
{
    NetworkService* service = networkService();
    const qint32 delay = service ? service->reconnectDelay() : 0;
    // The delay is in seconds and the clock in milliseconds. With a delay of 5 and 2400 ms gone,
    // 2400 / 1000 gives 2 and the text says 3; from 5000 ms on the result is 0 or less. A long
    // sleep makes it negative, which starts the attempt at the next tick.
    const qint64 remaining = qint64(delay) - (nowMs() - countdownStart_) / 1000;
    // A missing service counts as a delay of 0 and ends here too: the timer stops and nothing is
    // called.
    if (remaining <= 0) {
        if (service)
            service->reconnect();
        tickTimer_->stop();
        updateAcceptButton();
        return;
    }
    statusLabel_->setText(tr("Connection failed.\nReconnecting in %1 seconds...").arg(remaining));
}

}  // namespace crv::gui
