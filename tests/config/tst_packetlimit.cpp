// The connection threads read the packet limit for every packet while the
// GUI thread replaces the runtime configuration. Also built under
// ThreadSanitizer (tst_packetlimit_tsan), which fails the test on a race.

#include "config/runtimeconfig.h"

#include <QTest>

#include <atomic>
#include <thread>

class PacketLimitTest : public QObject {
    Q_OBJECT

private slots:
    void readWhileReplaced()
    {
        constexpr qint32 kSmall = 4096;
        constexpr qint32 kLarge = 8 * 1024 * 1024;
        std::atomic<bool> stop{false};
        std::atomic<bool> strange{false};
        std::atomic<int> reads{0};

        std::thread connection([&] {
            while (!stop.load()) {
                const qint32 limit = crv::config::maxPacketLength();
                if (limit != kSmall && limit != kLarge &&
                    limit != crv::config::kDefaultMaxPacketLength)
                    strange.store(true);
                reads.fetch_add(1);
            }
        });
        // Let the reader start before the first replacement.
        while (reads.load() == 0)
            std::this_thread::yield();
        for (int i = 0; i < 5000; ++i) {
            crv::config::RuntimeConfig config;
            config.maxPacketLength = i % 2 ? kLarge : kSmall;
            config.productConfig.insert(QStringLiteral("round"), QString::number(i));
            crv::config::setRuntimeConfig(config);
        }
        stop.store(true);
        connection.join();

        QVERIFY(!strange.load());
        QCOMPARE(crv::config::maxPacketLength(), kLarge);
        QCOMPARE(crv::config::runtimeConfig().productValue(QStringLiteral("round")),
                 QStringLiteral("4999"));
        crv::config::setRuntimeConfig(crv::config::RuntimeConfig());
        QCOMPARE(crv::config::maxPacketLength(), crv::config::kDefaultMaxPacketLength);
    }
};

QTEST_GUILESS_MAIN(PacketLimitTest)
#include "tst_packetlimit.moc"
