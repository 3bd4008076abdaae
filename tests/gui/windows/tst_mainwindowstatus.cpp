// The own status from the main window's input when the machine slept with the
// connection kept: the timers and the monotonic clock stood still, the
// server's presence ran on. The time with sleeps is stepped; the rest is real.
#include "tests/gui/windows/facaderig.h"

#include "app/core/appservices.h"
#include "app/core/clock.h"
#include "app/platform/system.h"
#include "base/appmanager/rvappmanager.h"
#include "config/runtimeconfig.h"
#include "tl/schema/account/account.h"

#include <cstring>

using windowstest::kWait;

namespace {

constexpr quint32 kBoolFalse = 0xbc799737u;

qint64 slept = 0;
quint64 awakeTicks()
{
    return crv::Clock::monotonicTicks() / 1000000;
}
quint64 withSleepTicks()
{
    return awakeTicks() + quint64(slept);
}

}  // namespace

class TestMainWindowStatus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        crv::appClock()->start(1000000, 1, &awakeTicks, &withSleepTicks);
        QString reason;
        QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
        QVERIFY(rig_.setUp());
        QVERIFY(rig_.showWindow());
        QVERIFY(rig_.startConnected());
        QVERIFY(rig_.signInByPhone());
        rig_.appManager->activateContext(7, ::PeerId(), false);
    }
    void cleanupTestCase()
    {
        rig_.tearDown();
        rig_.finish();
        crv::appClock()->start();
    }

    // Input while online sends nothing more; after a sleep beyond the
    // repeat, the first input sends online again at once.
    void inputAfterSleepSendsOnline()
    {
        crv::gui::MainWindow* window = rig_.window();
        rig_.facade()->activateMainWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTRY_VERIFY_WITH_TIMEOUT(crv::AppServices::instance()->isInForeground(), kWait);
        crv::base::RVAppManager* manager = rig_.appManager.get();
        const QPoint centre = window->rect().center();
        QTest::mouseMove(window, centre);
        QCOMPARE(manager->lastStatus(), qint32(1));
        QTRY_COMPARE_WITH_TIMEOUT(onlineSent(), 1, kWait);

        QTest::mouseMove(window, centre + QPoint(5, 5));
        QVERIFY(!manager->isOnlineStatusDue());

        slept += qint64(crv::config::runtimeConfig().onlineStatusPeriod) * 1000 * 2;
        QVERIFY(manager->isOnlineStatusDue());
        QTest::mouseMove(window, centre);
        QVERIFY(!manager->isOnlineStatusDue());
        QCOMPARE(manager->lastStatus(), qint32(1));
        QTRY_COMPARE_WITH_TIMEOUT(onlineSent(), 2, kWait);
    }

    // Any window of the program in front keeps the user online, and input
    // in it counts.
    void otherWindowOfTheProgram()
    {
        crv::gui::MainWindow* window = rig_.window();
        crv::base::RVAppManager* manager = rig_.appManager.get();
        QWidget other;
        other.resize(300, 200);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!window->isActiveWindow());
        QVERIFY(crv::AppServices::instance()->isInForeground());

        slept += 31000;
        manager->onStatusTimer();
        QCOMPARE(manager->lastStatus(), qint32(2));
        const int sent = onlineSent();
        QTest::mouseMove(&other, QPoint(20, 20));
        QCOMPARE(manager->lastStatus(), qint32(1));
        QTRY_COMPARE_WITH_TIMEOUT(onlineSent(), sent + 1, kWait);
        slept += 31000;
        QTest::keyClick(&other, Qt::Key_A);
        QVERIFY(crv::system::idleTime() < 30000);

        rig_.facade()->activateMainWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QVERIFY(crv::AppServices::instance()->isInForeground());
    }

private:
    // Online status requests of the active organisation at the server.
    int onlineSent() const
    {
        int n = 0;
        for (const testserver::ClientItem& item :
             rig_.service.sessions->arrivals(tl::account::TLPUpdateStatus::kTypeId)) {
            quint32 flag = 0;
            if (item.organizationId == 7 && item.method.size() >= 8)
                memcpy(&flag, item.method.constData() + 4, 4);
            n += flag == kBoolFalse ? 1 : 0;
        }
        return n;
    }

    windowstest::FacadeRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestMainWindowStatus>(argc, argv);
}

#include "tst_mainwindowstatus.moc"
