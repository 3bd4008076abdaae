#include <QtTest>

#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <vector>

#include "app/core/appservices.h"
#include "app/core/clock.h"
#include "app/platform/system.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/model/organization.h"
#include "config/runtimeconfig.h"
#include "tests/base/appmanager/managertestbase.h"
#include "tests/base/appmanager/recordingui.h"
#include "tests/net/servicerig.h"
#include "tl/schema/account/account.h"

using crv::base::RVAppManager;
using crv::base::RVOrganization;

namespace {

constexpr quint32 kBoolTrue = 0x997275b5u;

// Real time in milliseconds; the time with sleeps is ahead of it by the
// sleeps stepped so far.
qint64 slept = 0;
quint64 awakeTicks()
{
    return crv::Clock::monotonicTicks() / 1000000;
}
quint64 withSleepTicks()
{
    return awakeTicks() + quint64(slept);
}

class ForegroundServices : public crv::AppServices {
public:
    bool isInForeground() const override { return foreground; }
    bool foreground = true;
};
ForegroundServices* services = nullptr;

// The status requests of one organisation at the server, offline ones marked.
QList<bool> statusesAt(const testserver::SessionServer& sessions, qint32 organizationId)
{
    QList<bool> offline;
    for (const testserver::ClientItem& item :
         sessions.arrivals(tl::account::TLPUpdateStatus::kTypeId)) {
        if (item.organizationId != organizationId || item.method.size() < 8)
            continue;
        quint32 flag = 0;
        memcpy(&flag, item.method.constData() + 4, 4);
        offline.append(flag == kBoolTrue);
    }
    return offline;
}

qint64 repeatMs()
{
    return qint64(crv::config::runtimeConfig().onlineStatusPeriod) * 750;
}

}  // namespace

// The own status when the machine slept with the connection kept: the timers
// and the monotonic clock stood still, the server's presence ran on.
class TestOwnStatus : public appmanagertest::ManagerTestBase {
    Q_OBJECT

private slots:
    void initTestCase() { startCase(&ui_); }
    void cleanupTestCase() { endCase(); }

    void init()
    {
        startTest();
        services->foreground = true;
    }
    void cleanup()
    {
        manager_.reset();
        organizations_.clear();
        endTest();
    }

    void afterSleep_data()
    {
        QTest::addColumn<double>("sleep");  // in repeat periods
        QTest::addColumn<bool>("input");    // input after the wake
        QTest::addColumn<QList<bool>>("sent");
        QTest::addColumn<int>("atWake");  // of those, sent by the wake's evaluation
        QTest::newRow("long sleep, input") << 2.0 << true << QList<bool>{false, false, true} << 2;
        QTest::newRow("just over, input") << 1.1 << true << QList<bool>{false, false, true} << 2;
        QTest::newRow("short sleep, input") << 0.7 << true << QList<bool>{false, true} << 1;
        QTest::newRow("long sleep, no input") << 2.0 << false << QList<bool>{false, true} << 2;
    }
    // Online, then a sleep: with input the online status is sent again once
    // the repeat is due by the time with sleeps, and a final offline marks
    // the end; without input the wake's evaluation sends offline at once,
    // and the end sends nothing more.
    void afterSleep()
    {
        QFETCH(double, sleep);
        QFETCH(bool, input);
        QFETCH(QList<bool>, sent);
        QFETCH(int, atWake);
        connectService();
        crv::system::touchInputTime();
        manager_->activateContext(3, ::PeerId(), false);
        QTRY_COMPARE_WITH_TIMEOUT(statusesAt(*rig_.sessions, 3), QList<bool>{false}, 10000);
        QVERIFY(!manager_->isOnlineStatusDue());

        slept += qint64(double(repeatMs()) * sleep);
        if (input)
            crv::system::touchInputTime();
        QCOMPARE(manager_->isOnlineStatusDue(), sleep > 1.0);
        manager_->onStatusTimer();
        QVERIFY(!manager_->isOnlineStatusDue());
        QTRY_COMPARE_WITH_TIMEOUT(statusesAt(*rig_.sessions, 3), sent.mid(0, atWake), 10000);

        services->foreground = false;
        manager_->onStatusTimer();
        QTRY_COMPARE_WITH_TIMEOUT(statusesAt(*rig_.sessions, 3).size(), sent.size(), 10000);
        QCOMPARE(statusesAt(*rig_.sessions, 3), sent);
    }

private:
    void connectService()
    {
        QVERIFY(manager_->start());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.service->state(), qint32(crv::net::ServiceConnected), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(ui_.screens.contains(RVAppManager::ScreenStartup), 30000);
        organizations_.push_back(std::make_unique<RVOrganization>(
            nullptr, 3, QStringLiteral("Org 3"), QString(), QString(), QString(), false, nullptr,
            nullptr, nullptr, RVOrganization::Registered));
        manager_->createContext(organizations_.back().get());
        manager_->findContext(3)->setOrganizationToken(QStringLiteral("token-3"));
    }

    appmanagertest::RecordingUi ui_;
    std::vector<std::unique_ptr<RVOrganization>> organizations_;
};

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    crv::appClock()->start(1000000, 1, &awakeTicks, &withSleepTicks);
    QApplication app(argc, argv);
    ForegroundServices foreground;
    services = &foreground;
    crv::AppServices::registerImplementation(&foreground);
    TestOwnStatus test;
    const int result = QTest::qExec(&test, argc, argv);
    crv::AppServices::registerImplementation(nullptr);
    return result;
}

#include "moc_recordingui.cpp"
#include "tst_ownstatus.moc"
