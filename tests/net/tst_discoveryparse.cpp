/*
 * Feeds literal response bodies and hosts to the helpers behind endpoint discovery and checks what
 * they return; no request is sent. Slots with a matching _data slot run once per row, and fetch
 * the row's columns by name. Each parser takes raw bytes and reports rejection through empty
 * values, so a row is a whole reply and rows share nothing. The overrides test differs: it changes
 * process-wide configuration, so it has to clear it again for whatever runs next.
 */
#include "config/defaults.h"
#include "config/deployment.h"
#include "net/backendipresolver.h"
#include "net/dcendpointsmanager.h"
#include "net/timings.h"
#include "tests/support/logrecorder.h"

#include <QTest>

using crv::net::BackendIpResolver;
using crv::net::DcEndpointsManager;

class TestDiscoveryParse : public QObject {
    Q_OBJECT

private slots:
    void dnsJson_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("ttl");
        // Needed as its own column because the result alone can't tell the cases apart: "ttl 0 is
        // returned" also has ttl 0 but must log nothing.
        QTest::addColumn<bool>("logged");

        QTest::newRow("answer") << QByteArray(
                                       R"({"Answer":[{"type":1,"TTL":60,"data":"10.1.2.3"}]})")
                                << "10.1.2.3" << 60 << false;
        // The CNAME and the empty object must be passed over without ending the search. Of the two
        // type 1 records the earlier wins, so the TTL is 7, not 8.
        QTest::newRow("first A record")
            << QByteArray(
                   R"({"Answer":[{"type":5,"TTL":9,"data":"x."},{},)"
                   R"({"type":1,"TTL":7,"data":"10.0.0.1"},{"type":1,"TTL":8,"data":"10.0.0.2"}]})")
            << "10.0.0.1" << 7 << false;
        // The second accepted layout: the type is the string "A" instead of the number 1, and the
        // address sits under "Address" instead of "data".
        QTest::newRow("answer section")
            << QByteArray(R"({"AnswerSection":[{"Type":"A","Address":"10.9.9.9","TTL":120}]})")
            << "10.9.9.9" << 120 << false;
        // An "Answer" list without an address record doesn't settle the result; the parser goes on
        // to "AnswerSection". The record there has no "Type", which must not disqualify it.
        QTest::newRow("cname only, then section")
            << QByteArray(R"({"Answer":[{"type":5,"TTL":9,"data":"alias."}],)"
                          R"("AnswerSection":[{"Address":"10.4.4.4","TTL":30}]})")
            << "10.4.4.4" << 30 << false;
        QTest::newRow("cname only")
            << QByteArray(R"({"Answer":[{"type":5,"TTL":9,"data":"a."}]})") << "" << 0 << true;
        // A missing TTL rejects the record although its address is valid, while the explicit 0 two
        // rows down is accepted. The parser therefore has to test for presence, not for a non-zero
        // value.
        QTest::newRow("A without TTL")
            << QByteArray(R"({"Answer":[{"type":1,"data":"10.0.0.1"}]})") << "" << 0 << true;
        QTest::newRow("ttl 0 is returned")
            << QByteArray(R"({"Answer":[{"type":1,"TTL":0,"data":"10.0.0.1"}]})") << "10.0.0.1" << 0
            << false;
        QTest::newRow("array") << QByteArray("[1,2]") << "" << 0 << true;
        QTest::newRow("not json") << QByteArray("<html>") << "" << 0 << true;
        QTest::newRow("empty object") << QByteArray("{}") << "" << 0 << true;
    }
    void dnsJson()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, address);
        QFETCH(int, ttl);
        QFETCH(bool, logged);
        testsupport::LogRecorder log;
        const crv::net::BackendAddress result = BackendIpResolver::parseDnsJson(body);
        QCOMPARE(result.address, address);
        QCOMPARE(result.ttl, ttl);
        // The count is exact: a rejected body logs one line, and a body rescued by its second list
        // logs none.
        QCOMPARE(log.count("invalid json format"), logged ? 1 : 0);
        if (logged)
            QVERIFY(log.lines().first().contains("ERROR - net::ipresolver -"));
    }

    void archiveTimestamp_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("timestamp");

        QTest::newRow("one capture")
            << QByteArray(R"([["timestamp"],["20240102030405"]])") << "20240102030405";
        // The column is found by its header, here index 1, so the result is "2024" and not "x". It
        // also shows that a stamp shorter than 14 digits is accepted.
        QTest::newRow("second column")
            << QByteArray(R"([["original","timestamp"],["x","2024"]])") << "2024";
        QTest::newRow("header only") << QByteArray(R"([["timestamp"]])") << "";
        // Two data rows are ambiguous and give an empty result, rather than the first or the
        // latest capture.
        QTest::newRow("two captures")
            << QByteArray(R"([["timestamp"],["20240102030405"],["20250102030405"]])") << "";
        QTest::newRow("empty array") << QByteArray("[]") << "";
        QTest::newRow("no timestamp column")
            << QByteArray(R"([["original"],["20240102030405"]])") << "";
        // The header puts the column at index 1 but the data row has one cell, so the row's length
        // must be checked before the lookup.
        QTest::newRow("short row") << QByteArray(R"([["a","timestamp"],["x"]])") << "";
        QTest::newRow("object") << QByteArray(R"({"timestamp":"1"})") << "";
        // The stamp becomes part of an address: digits only, at most 14.
        QTest::newRow("path in stamp") << QByteArray(R"([["timestamp"],["2024/../x"]])") << "";
        QTest::newRow("query in stamp") << QByteArray(R"([["timestamp"],["2024?x="]])") << "";
        QTest::newRow("parent only") << QByteArray(R"([["timestamp"],[".."]])") << "";
        // Whitespace is not trimmed away; the stamp is rejected as it stands.
        QTest::newRow("space around") << QByteArray(R"([["timestamp"],[" 2024"]])") << "";
        QTest::newRow("letters") << QByteArray(R"([["timestamp"],["2024abc"]])") << "";
        // One digit over the limit; the 14 digits of "one capture" are the longest accepted stamp.
        QTest::newRow("15 digits") << QByteArray(R"([["timestamp"],["202401020304051"]])") << "";
        // Digits, but as a JSON number: only a string is taken, with no conversion.
        QTest::newRow("number") << QByteArray(R"([["timestamp"],[20240102]])") << "";
        QTest::newRow("empty stamp") << QByteArray(R"([["timestamp"],[""]])") << "";
    }
    void archiveTimestamp()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, timestamp);
        QCOMPARE(DcEndpointsManager::parseArchiveTimestamp(body), timestamp);
    }

    void endpointsUrl()
    {
        QCOMPARE(DcEndpointsManager::endpointsUrl("10.0.0.1"),
                 QStringLiteral("https://10.0.0.1:8090/endpoints/9010"));
        QCOMPARE(DcEndpointsManager::endpointsUrl("api.example"),
                 QStringLiteral("https://api.example:8090/endpoints/9010"));
    }

    // An empty override gives the deployment's value back.
    void overrides()
    {
        // A reference to the shared object, so the assignments below change what the accessors
        // fall back to. Each value differs from its override, which lets the checks tell the two
        // sources apart.
        crv::config::Deployment& d = crv::config::deployment();
        d.apiHost = QStringLiteral("api.deployed");
        d.defaultServerAddress = QStringLiteral("192.0.2.1");
        d.webArchiveUrl = QStringLiteral("http://archive.deployed");
        d.webArchiveSnapshotUrl = QStringLiteral("https://save.deployed");

        crv::config::setTestApiHost(QStringLiteral("api.test"));
        crv::config::setTestDefaultServerAddress(QStringLiteral("127.0.0.2"));
        crv::config::setTestWebArchive(QStringLiteral("http://127.0.0.3"),
                                       QStringLiteral("https://127.0.0.4/"));
        // The override replaces the resolver list instead of adding to it, hence the size of 1
        // below.
        crv::config::setTestDnsResolvers({{QStringLiteral("127.0.0.5"), 0}});
        QCOMPARE(crv::config::apiHost(), QStringLiteral("api.test"));
        QCOMPARE(crv::config::defaultServerAddress(), QStringLiteral("127.0.0.2"));
        QCOMPARE(crv::config::webArchiveUrl(), QStringLiteral("http://127.0.0.3"));
        QCOMPARE(crv::config::webArchiveSnapshotUrl(), QStringLiteral("https://127.0.0.4/"));
        QCOMPARE(crv::config::backendDnsResolvers().size(), 1);
        QCOMPARE(crv::config::backendDnsResolvers().first().address, QStringLiteral("127.0.0.5"));

        crv::config::setTestApiHost({});
        crv::config::setTestDefaultServerAddress({});
        crv::config::setTestWebArchive({}, {});
        crv::config::setTestDnsResolvers({});
        QCOMPARE(crv::config::apiHost(), QStringLiteral("api.deployed"));
        QCOMPARE(crv::config::defaultServerAddress(), QStringLiteral("192.0.2.1"));
        QCOMPARE(crv::config::webArchiveUrl(), QStringLiteral("http://archive.deployed"));
        QCOMPARE(crv::config::webArchiveSnapshotUrl(), QStringLiteral("https://save.deployed"));
        QCOMPARE(crv::config::backendDnsResolvers().size(), crv::config::dnsResolvers().size());
        // Writes through the reference, so later slots see default-constructed settings instead of
        // the values set above.
        d = crv::config::Deployment();
    }

    void timingDefaults()
    {
        // A fresh object rather than the shared timings, so the check covers the type's own
        // defaults whatever other code has changed.
        const crv::net::ConnectionTimings timings;
        QCOMPARE(timings.discoveryRequest, 8000);
        QCOMPARE(timings.backendResolve, 45000);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDiscoveryParse)
#include "tst_discoveryparse.moc"
