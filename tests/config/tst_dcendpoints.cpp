// Server endpoints: the endpoint value, its validity and equality, and the
// list built from a network configuration as the server sends it, with the
// log lines of the endpoints it skips.

#include "app/core/applog.h"
#include "config/dcendpoints.h"
#include "tests/support/serverconfig.h"
#include "tl/schema/config/network.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using crv::config::DcEndpoint;
using crv::config::DcEndpoints;
using testsupport::tlStringWords;

namespace {

constexpr quint32 kVector = 0x1cb5c415;
constexpr quint32 kTls = 0xc7117a34;
constexpr quint32 kWs = 0x9b5973ff;
constexpr quint32 kPlain = 0x5039aa4f;
const QString kInvalidLine = QStringLiteral(" - ERROR DcEndpoints() invalid endpoint");

QList<quint32> endpoint(quint32 id, const QByteArray& host, qint32 port)
{
    return QList<quint32>{id} + tlStringWords(host) + QList<quint32>{quint32(port)};
}

QList<quint32> dc(qint32 id, const QList<QList<quint32>>& endpoints)
{
    QList<quint32> out{0xf7f6f9eb, quint32(id), kVector, quint32(endpoints.size())};
    for (const QList<quint32>& e : endpoints)
        out += e;
    return out;
}

QList<quint32> network(const QList<QList<quint32>>& dcs)
{
    QList<quint32> out{0xd4751865, kVector, quint32(dcs.size())};
    for (const QList<quint32>& d : dcs)
        out += d;
    return out;
}

tl::core::TLstream streamOf(const QList<quint32>& words)
{
    tl::core::TLstream stream;
    for (quint32 w : words)
        stream << static_cast<int>(w);
    return stream;
}

}  // namespace

Q_DECLARE_METATYPE(DcEndpoint)
Q_DECLARE_METATYPE(DcEndpoints)

class DcEndpointsTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(crv::AppLog::instance()->init(crv::LogNormal, dir_->filePath("log.txt")));
    }

    void cleanup()
    {
        crv::AppLog::deleteInstance();
        dir_.reset();
    }

    void fromNetworkConfiguration_data()
    {
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<DcEndpoints>("expected");
        QTest::addColumn<int>("invalidLines");

        DcEndpoints one;
        one.append(DcEndpoint(QStringLiteral("ab"), 8085, 0));
        QTest::newRow("TLS, plain port 0, plain 8085")
            << network({dc(1, {endpoint(kTls, "ab", 443), endpoint(kPlain, "ab", 0),
                               endpoint(kPlain, "ab", 8085)})})
            << one << 1;
        DcEndpoints twice = one;
        twice += one;
        QTest::newRow("one endpoint in two data centres")
            << network(
                   {dc(1, {endpoint(kPlain, "ab", 8085)}), dc(2, {endpoint(kPlain, "ab", 8085)})})
            << twice << 0;
        DcEndpoints ordered;
        ordered.append(DcEndpoint(QStringLiteral("a"), 1, 0));
        ordered.append(DcEndpoint(QStringLiteral("b"), 2, 0));
        ordered.append(DcEndpoint(QStringLiteral("c"), 3, 0));
        QTest::newRow("server order, data centre after data centre")
            << network({dc(5, {endpoint(kPlain, "a", 1)}),
                        dc(1, {endpoint(kPlain, "b", 2), endpoint(kWs, "x", 80),
                               endpoint(kPlain, "c", 3)})})
            << ordered << 0;
        QTest::newRow("no plain endpoint")
            << network({dc(1, {endpoint(kTls, "ab", 443), endpoint(kWs, "ab", 80)})})
            << DcEndpoints() << 0;
        QTest::newRow("empty host")
            << network({dc(1, {endpoint(kPlain, "", 443)})}) << DcEndpoints() << 1;
        QTest::newRow("negative port")
            << network({dc(1, {endpoint(kPlain, "ab", -1)})}) << DcEndpoints() << 1;
        DcEndpoints topPort;
        topPort.append(DcEndpoint(QStringLiteral("ab"), 65535, 0));
        // 65536 + 8085 would be dialled as 8085.
        QTest::newRow("ports past 65535")
            << network({dc(1, {endpoint(kPlain, "ab", 65536), endpoint(kPlain, "ab", 73621),
                               endpoint(kPlain, "ab", 65535)})})
            << topPort << 2;
        QTest::newRow("invalid TLS endpoint")
            << network({dc(1, {endpoint(kTls, "ab", 0), endpoint(kWs, "", 80)})}) << DcEndpoints()
            << 2;
        QTest::newRow("no data centre") << network({}) << DcEndpoints() << 0;
        QTest::newRow("data centre without endpoints")
            << network({dc(1, {})}) << DcEndpoints() << 0;
    }

    void fromNetworkConfiguration()
    {
        QFETCH(QList<quint32>, wire);
        QFETCH(DcEndpoints, expected);
        QFETCH(int, invalidLines);

        tl::core::TLstream stream = streamOf(wire);
        const auto configuration = tl::config::TLNetworkConfiguration::create(stream);
        QCOMPARE(stream.readCursor(), wire.size());
        const DcEndpoints list(*configuration);
        QCOMPARE(list, expected);

        const QStringList lines = QString::fromUtf8(crv::AppLog::instance()->logContent())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), invalidLines);
        for (const QString& line : lines)
            QVERIFY2(line.endsWith(kInvalidLine), qPrintable(line));
    }

    void fromProtocolEndpoint_data()
    {
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<DcEndpoint>("expected");

        QTest::newRow("plain") << endpoint(kPlain, "ab", 443)
                               << DcEndpoint(QStringLiteral("ab"), 443, 0);
        QTest::newRow("TLS") << endpoint(kTls, "ab", 443)
                             << DcEndpoint(QStringLiteral("ab"), 443, 1);
        QTest::newRow("WebSocket")
            << endpoint(kWs, "ab", 443) << DcEndpoint(QStringLiteral("ab"), 443, 2);
        QTest::newRow("UTF-8 host") << endpoint(kPlain, "h\xc3\xb4st", 1)
                                    << DcEndpoint(QString::fromUtf8("h\xc3\xb4st"), 1, 0);
    }

    void fromProtocolEndpoint()
    {
        QFETCH(QList<quint32>, wire);
        QFETCH(DcEndpoint, expected);

        tl::core::TLstream stream = streamOf(wire);
        const DcEndpoint converted(*tl::config::TLDcEndpoint::create(stream));
        QCOMPARE(converted.host, expected.host);
        QCOMPARE(converted.port, expected.port);
        QCOMPARE(converted.type, expected.type);
    }

    void validity_data()
    {
        QTest::addColumn<DcEndpoint>("endpoint");
        QTest::addColumn<bool>("valid");

        QTest::newRow("empty endpoint") << DcEndpoint() << false;
        QTest::newRow("empty host, port 443") << DcEndpoint(QStringLiteral(""), 443, 0) << false;
        QTest::newRow("null host, port 443") << DcEndpoint(QString(), 443, 0) << false;
        QTest::newRow("one letter, port 1") << DcEndpoint(QStringLiteral("a"), 1, 0) << true;
        QTest::newRow("port 0") << DcEndpoint(QStringLiteral("a"), 0, 0) << false;
        QTest::newRow("negative port") << DcEndpoint(QStringLiteral("a"), -443, 1) << false;
        QTest::newRow("port 65535") << DcEndpoint(QStringLiteral("a"), 65535, 0) << true;
        QTest::newRow("port 65536") << DcEndpoint(QStringLiteral("a"), 65536, 0) << false;
        QTest::newRow("port 65536 + 443") << DcEndpoint(QStringLiteral("a"), 65979, 1) << false;
        QTest::newRow("TLS") << DcEndpoint(QStringLiteral("a"), 443, 1) << true;
    }

    void validity()
    {
        QFETCH(DcEndpoint, endpoint);
        QFETCH(bool, valid);
        QCOMPARE(endpoint.isValid(), valid);
    }

    void emptyEndpoint()
    {
        const DcEndpoint empty;
        QVERIFY(empty.host.isNull());
        QCOMPARE(empty.port, 0);
        QCOMPARE(empty.type, quint8(0));
    }

    void equality_data()
    {
        QTest::addColumn<DcEndpoint>("a");
        QTest::addColumn<DcEndpoint>("b");
        QTest::addColumn<bool>("equal");

        const DcEndpoint ab(QStringLiteral("ab"), 443, 0);
        QTest::newRow("same") << ab << DcEndpoint(QStringLiteral("ab"), 443, 0) << true;
        QTest::newRow("null host and empty host")
            << DcEndpoint(QString(), 443, 0) << DcEndpoint(QStringLiteral(""), 443, 0) << true;
        QTest::newRow("letter case") << ab << DcEndpoint(QStringLiteral("AB"), 443, 0) << false;
        QTest::newRow("type") << ab << DcEndpoint(QStringLiteral("ab"), 443, 1) << false;
        QTest::newRow("port") << ab << DcEndpoint(QStringLiteral("ab"), 444, 0) << false;
    }

    void equality()
    {
        QFETCH(DcEndpoint, a);
        QFETCH(DcEndpoint, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        QCOMPARE(b == a, equal);
        QCOMPARE(a != b, !equal);
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

QTEST_GUILESS_MAIN(DcEndpointsTest)
#include "tst_dcendpoints.moc"
