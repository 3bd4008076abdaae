// The lost-connection dialog on the real overlay of the signed-in main
// window, driven by the real network service against the loopback server:
// the server stops, the manager opens the dialog, its countdown starts the
// next attempt, and the restarted server's answer closes it.

#include "config/globalconfig.h"
#include "gui/accountdialogs/connectionstatedialog.h"
#include "gui/widgets/dialogholder.h"
#include "gui/widgets/label.h"
#include "gui/widgets/progressbar.h"
#include "gui/windows/overlaylayer.h"
#include "net/networkservice.h"
#include "net/timings.h"
#include "tests/gui/callmeetingdialogs/dialogrig.h"
#include "tests/gui/support/guitest.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using crv::gui::ConnectionStateDialog;
using dialogtest::DialogRig;
using dialogtest::kWait;

namespace {

QString countdownText(int seconds)
{
    return QStringLiteral("Connection failed.\nReconnecting in %1 seconds...").arg(seconds);
}

// What the dialog shows right after each state the service reports (the
// service tells its subscribers in no fixed order, so the look is taken
// once the report has been handled by all).
class DialogProbe : public crv::NetworkServiceSubscriber {
public:
    DialogProbe(crv::NetworkService* service, ConnectionStateDialog* dialog)
        : NetworkServiceSubscriber(service), dialog_(dialog)
    {
    }
    void onNetworkStateChanged(qint32 state) override
    {
        const qint32 delay = networkService()->reconnectDelay();
        QTimer::singleShot(0, &context_, [this, state, delay] {
            if (!dialog_)
                return;
            Seen seen;
            seen.state = state;
            seen.text = dialog_->statusLabel()->text();
            seen.barShown = !dialog_->busyBar()->isHidden();
            seen.barBusy = dialog_->busyBar()->isBusy();
            seen.canAccept = dialog_->canAccept();
            seen.counting = dialog_->isCountingDown();
            seen.reconnectDelay = delay;
            states.append(seen);
        });
    }

    struct Seen {
        qint32 state = -1;
        QString text;
        bool barShown = false;
        bool barBusy = false;
        bool canAccept = false;
        bool counting = false;
        qint32 reconnectDelay = 0;
    };
    QList<Seen> states;

private:
    QObject context_;
    QPointer<ConnectionStateDialog> dialog_;
};

}  // namespace

class TestConnectionStateDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A lost connection gives up after quick retries.
        crv::net::connectionTimings().reconnect = 100;
        crv::net::connectionTimings().endpointSwitch = 100;
        // A dial that hangs gives up after its connect timer.
        crv::net::connectionTimings().socketConnect = 2000;
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        address_ = rig_.service.server.address();
        port_ = rig_.service.server.port();
    }
    void cleanupTestCase() { rig_.stop(); }

    void countdownStartsOneAttempt()
    {
        ConnectionStateDialog* dialog = loseConnection();
        QVERIFY(dialog);
        QCOMPARE(dialog->name(), QStringLiteral("dlg_connection_state"));
        QCOMPARE(dialog->title(), QString());
        QCOMPARE(dialog->acceptText(), QStringLiteral("Connect now"));
        QCOMPARE(dialog->cancelText(), QStringLiteral("Quit"));
        const qint32 delay = service()->reconnectDelay();
        QCOMPARE(delay, 5);
        QVERIFY(dialog->statusLabel()->text() == countdownText(delay) ||
                dialog->statusLabel()->text() == countdownText(delay - 1));
        QVERIFY(dialog->canAccept());
        QVERIFY(rig_.currentHolder()->acceptButton()->isActive());
        QVERIFY(dialog->busyBar()->isHidden());
        QCOMPARE(dialog->statusLabel()->pos(), QPoint(0, 0));
        QCOMPARE(dialog->busyBar()->geometry().bottom(), dialog->height() - 1);
        QCOMPARE(dialog->busyBar()->width(), dialog->width());
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("connection-state")));

        // Another loss report adds no second dialog.
        rig_.facade()->showConnectionStateDialog();
        QCoreApplication::processEvents();
        QCOMPARE(openDialogs(), 1);
        QCOMPARE(rig_.current<ConnectionStateDialog>(), dialog);

        // The number falls; a second "disconnected" keeps the countdown.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->statusLabel()->text(), countdownText(delay - 2), 4000);
        dialog->onNetworkStateChanged(crv::net::ServiceDisconnected);
        QCOMPARE(dialog->statusLabel()->text(), countdownText(delay - 2));

        // The server listens again; the countdown's end dials it once.
        QVERIFY(rig_.service.server.start(address_, port_));
        rig_.service.server.clearEvents();
        DialogProbe probe(service(), dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!probe.states.isEmpty(), 6000);
        const DialogProbe::Seen connecting = probe.states.first();
        QCOMPARE(connecting.state, qint32(crv::net::ServiceConnecting));
        QCOMPARE(connecting.text, QStringLiteral("Connecting..."));
        QVERIFY(connecting.barShown);
        QVERIFY(connecting.barBusy);
        QVERIFY(!connecting.canAccept);
        QVERIFY(!connecting.counting);
        // reconnect moved the service to its next delay.
        QCOMPARE(connecting.reconnectDelay, 10);
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<ConnectionStateDialog>(), kWait);
        QCOMPARE(service()->state(), qint32(crv::net::ServiceConnected));
        QCOMPARE(rig_.service.server.count(testserver::EventKind::Connected), 1);
        QCOMPARE(openDialogs(), 0);
    }

    void connectNowStaysOpen()
    {
        ConnectionStateDialog* dialog = loseConnection();
        QVERIFY(dialog);
        QVERIFY(dialog->isCountingDown());
        QVERIFY(rig_.currentHolder()->acceptButton()->isActive());
        QVERIFY(rig_.service.server.start(address_, port_));
        DialogProbe probe(service(), dialog);
        QVERIFY(rig_.clickBox(true));
        // Still open, no longer counting, the attempt running.
        QCOMPARE(service()->state(), qint32(crv::net::ServiceConnecting));
        QCOMPARE(rig_.current<ConnectionStateDialog>(), dialog);
        QVERIFY(!dialog->isCountingDown());
        QVERIFY(!rig_.currentHolder()->acceptButton()->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<ConnectionStateDialog>(), kWait);
    }

    void failedAttemptCountsDownAgain()
    {
        ConnectionStateDialog* dialog = loseConnection();
        QVERIFY(dialog);
        DialogProbe probe(service(), dialog);
        // The server stays away: the attempt fails and a new countdown of
        // the next delay begins.
        QVERIFY(rig_.clickBox(true));
        QTRY_VERIFY_WITH_TIMEOUT(
            !probe.states.isEmpty() && probe.states.last().state == crv::net::ServiceDisconnected,
            kWait);
        QCOMPARE(rig_.current<ConnectionStateDialog>(), dialog);
        QVERIFY(dialog->isCountingDown());
        QVERIFY(dialog->canAccept());
        QVERIFY(dialog->busyBar()->isHidden());
        QVERIFY(!dialog->busyBar()->isBusy());
        const qint32 delay = service()->reconnectDelay();
        QVERIFY(delay > 5);
        QVERIFY(dialog->statusLabel()->text() == countdownText(delay) ||
                dialog->statusLabel()->text() == countdownText(delay - 1));
        QVERIFY(rig_.service.server.start(address_, port_));
        QVERIFY(rig_.clickBox(true));
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<ConnectionStateDialog>(), kWait);
    }

    // The countdown runs on the application's clock: a change of the
    // machine's date and time neither stalls nor hurries it.
    void countdownFollowsTheApplicationClock()
    {
        ConnectionStateDialog* dialog = loseConnection();
        QVERIFY(dialog);
        {
            guitest::FakeAnimationClock clock;
            QVERIFY(QMetaObject::invokeMethod(dialog, "onTimeout"));
            const QRegularExpressionMatch shown =
                QRegularExpression(QStringLiteral("in (\\d+) seconds"))
                    .match(dialog->statusLabel()->text());
            QVERIFY2(shown.hasMatch(), qPrintable(dialog->statusLabel()->text()));
            const int left = shown.captured(1).toInt();
            QVERIFY(left > 2);
            // Two seconds on that clock show within one tick, long before
            // the wall clock has moved as far.
            clock.skip(2000);
            QTRY_COMPARE_WITH_TIMEOUT(dialog->statusLabel()->text(), countdownText(left - 2), 900);
            QVERIFY(dialog->isCountingDown());
            clock.skip(qint64(left - 2) * 1000);
        }
        // The clock has passed the countdown's end: the next tick dials.
        QVERIFY(rig_.service.server.start(address_, port_));
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<ConnectionStateDialog>(), kWait);
        QCOMPARE(service()->state(), qint32(crv::net::ServiceConnected));
    }

    // Last: quitting stops the application manager for good.
    void quitStopsTheProgram()
    {
        ConnectionStateDialog* dialog = loseConnection();
        QVERIFY(dialog);
        QPointer<ConnectionStateDialog> guard(dialog);
        QVERIFY(rig_.settleBox());
        QTest::keyClick(rig_.currentHolder(), Qt::Key_Escape);
        QCOMPARE(crv::config::exitReason(), quint8(crv::ExitReasonQuit));
        // The service stopped while the dialog was still up.
        QVERIFY(guard);
        QCOMPARE(service()->state(), qint32(crv::net::ServiceStopped));
        QCOMPARE(dialog->statusLabel()->text(), QStringLiteral("Network Service Stopped"));
        QVERIFY(!dialog->canAccept());
        QVERIFY(!dialog->isCountingDown());
        QTRY_VERIFY_WITH_TIMEOUT(!guard, kWait);
    }

private:
    crv::NetworkService* service() const { return rig_.service.service; }
    int openDialogs() const
    {
        int n = 0;
        if (crv::gui::OverlayLayer* overlay = rig_.window()->overlay())
            n = int(overlay->findChildren<ConnectionStateDialog*>().size());
        return n;
    }
    // Stops the server; the manager opens the dialog on the loss.
    ConnectionStateDialog* loseConnection()
    {
        rig_.service.server.stop();
        if (!QTest::qWaitFor([this] { return service()->state() == crv::net::ServiceDisconnected; },
                             kWait))
            return nullptr;
        return rig_.waitFor<ConnectionStateDialog>();
    }

    DialogRig rig_;
    QHostAddress address_;
    quint16 port_ = 0;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestConnectionStateDialog>(argc, argv);
}

#include "tst_connectionstatedialog.moc"
