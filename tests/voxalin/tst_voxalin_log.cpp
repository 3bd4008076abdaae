// The library's log: its own lines always reach the callback, WebRTC's only
// while enabled, and nothing after clean-up.
#include <QTest>

#include "rtc_base/logging.h"
#include "tests/voxalin/voxalinfixture.h"

using namespace crv::voxalin;
using namespace voxtest;

namespace {

void webRtcLine(rtc::LoggingSeverity severity, const std::string& text)
{
    RTC_LOG_V(severity) << text;
}

void syncConnection(IRtcConnection* connection)
{
    // The line reads the same for each such call, so the count on entry is the baseline: with 3
    // lines already logged, the wait ends at the fourth.
    const int before = countLog("RtcConnection::handleCommand() set media record mode -1");
    connection->setMediaRecordMode(Off, false);
    QTRY_VERIFY_WITH_TIMEOUT(
        countLog("RtcConnection::handleCommand() set media record mode -1") > before, 5000);
}

}  // namespace

// The slots share one initialised library and one growing log. nothingAfterCleanup() shuts the
// library down and so must stay last; there is no separate clean-up slot.
class TestVoxalinLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void webRtcLinesOnlyWhileEnabled_data();
    void webRtcLinesOnlyWhileEnabled();
    void webRtcPasswordsMasked_data();
    void webRtcPasswordsMasked();
    void libraryLinesAlwaysPass();
    void nothingAfterCleanup();
};

void TestVoxalinLog::initTestCase()
{
    QVERIFY(Initialize(&recordLog, false, false));
    // Initialize switches WebRTC's own debug output off.
    QCOMPARE(rtc::LogMessage::GetLogToDebug(), rtc::LS_NONE);
}

void TestVoxalinLog::webRtcLinesOnlyWhileEnabled_data()
{
    QTest::addColumn<int>("severity");
    QTest::newRow("info") << int(rtc::LS_INFO);
    QTest::newRow("warning") << int(rtc::LS_WARNING);
    QTest::newRow("error") << int(rtc::LS_ERROR);
}

void TestVoxalinLog::webRtcLinesOnlyWhileEnabled()
{
    QFETCH(int, severity);
    const auto sev = static_cast<rtc::LoggingSeverity>(severity);
    // The severity number in the tag keeps the rows apart, because the counts run over the whole
    // log and earlier rows stay in it.
    const std::string tag = "webrtc line " + std::to_string(severity);

    EnableLog(false);
    webRtcLine(sev, tag + " while off");
    QCOMPARE(countLog(tag + " while off"), 0);

    EnableLog(true);
    // Enabling twice must not deliver a line twice: a second registration would make the count
    // below 2.
    EnableLog(true);
    webRtcLine(sev, tag + " while on");
    // Once each, at level 0 whatever its severity.
    QCOMPARE(countLog(tag + " while on"), 1);
    QCOMPARE(countLog(tag + " while on", 0), 1);
    // Verbose lies below info, so it is held back even while the log is enabled.
    webRtcLine(rtc::LS_VERBOSE, tag + " verbose");
    QCOMPARE(countLog(tag + " verbose"), 0);

    // A single call switches the log off again although it was enabled twice, so the calls are not
    // counted.
    EnableLog(false);
    webRtcLine(sev, tag + " off again");
    QCOMPARE(countLog(tag + " off again"), 0);
    QCOMPARE(rtc::LogMessage::GetLogToDebug(), rtc::LS_NONE);
}

// Each row pairs a line as WebRTC writes it with the text expected in the log. Where both are
// equal, nothing may be masked.
void TestVoxalinLog::webRtcPasswordsMasked_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("logged");
    QTest::newRow("ice parameters")
        << "Set ICE ufrag: CHRk pwd: 4kns7Ff2+itMFahYjxunLOH6 on transport 0"
        << "Set ICE ufrag: CHRk pwd: *** on transport 0";
    QTest::newRow("description") << "a=ice-ufrag:LapJ\r\na=ice-pwd:kR8/x0Abcd+Efgh12345678\r\n"
                                 << "a=ice-ufrag:LapJ\r\na=ice-pwd:***\r\n";
    // The candidate's password is the field after the user fragment, fourth from the end: three
    // numbers follow it before the bracket.
    QTest::newRow("ipv4 candidate")
        << "Gathered candidate: Cand[:4187648339:1:tcp:1518214911:192.0.2.x:43461:local::0:"
           "ZD/U:yJwPXWTHcpBUmdy2DWTo3MA0:1:0:0]"
        << "Gathered candidate: Cand[:4187648339:1:tcp:1518214911:192.0.2.x:43461:local::0:"
           "ZD/U:***:1:0:0]";
    // An IPv6 address contains colons itself, so the password's place cannot be found by counting
    // fields from the front. Both candidates on the line must be masked, not just the first.
    QTest::newRow("two ipv6 candidates")
        << "Cand[0:1:1:udp:2122:[fd00:0:0:x:x:x:x:x]:43231:local::0:ab+c:p4ss/w0rd:2:0:0] "
           "Cand[0:2:1:udp:2122:[0:0:0:x:x:x:x:x]:5:local::0:ab+c:s3cond:4:10:1]"
        << "Cand[0:1:1:udp:2122:[fd00:0:0:x:x:x:x:x]:43231:local::0:ab+c:***:2:0:0] "
           "Cand[0:2:1:udp:2122:[0:0:0:x:x:x:x:x]:5:local::0:ab+c:***:4:10:1]";
    QTest::newRow("candidate without password")
        << "Cand[0:1:1:udp:2122:127.0.0.x:5:local::0:::2:0:0]"
        << "Cand[0:1:1:udp:2122:127.0.0.x:5:local::0:::2:0:0]";
    QTest::newRow("unclosed candidate") << "Cand[0:1:1:udp:2122:127.0.0.x:5:local::0:u:p:2"
                                        << "Cand[0:1:1:udp:2122:127.0.0.x:5:local::0:u:p:2";
    // The word "pwd" alone, with no colon and value after it, must not trigger masking.
    QTest::newRow("no password") << "Set ICE role: controlling, pwd changed"
                                 << "Set ICE role: controlling, pwd changed";
}

void TestVoxalinLog::webRtcPasswordsMasked()
{
    QFETCH(QString, line);
    QFETCH(QString, logged);
    EnableLog(true);
    // Marks the end of the log so far, so the counts below cover just this row's line.
    const size_t from = logSize();
    webRtcLine(rtc::LS_INFO, line.toStdString());
    EnableLog(false);
    // WebRTC's line has its source position in front and a line break at the end.
    QCOMPARE(countLogSince(from, logged.toStdString()), 1);
    // Rows that change must not also leave the original text behind. For unchanged rows this check
    // would contradict the count of 1 above.
    if (line != logged)
        QCOMPARE(countLogSince(from, line.toStdString()), 0);
}

void TestVoxalinLog::libraryLinesAlwaysPass()
{
    EnableLog(false);
    ScopedConnection c;
    const size_t from = logSize();
    c->setMediaRecordMode(Off, false);
    c->createOffer();  // before the peer connection: refused with an error line
    syncConnection(c.connection);
    QCOMPARE(countLogSince(from, "RtcConnection::handleCommand() set media record mode -1"), 2);
    bool sawInfo = false;
    bool sawError = false;
    for (const LogLine& line : logSnapshot()) {
        // Each match overwrites the flag, so the level of the last matching line decides.
        if (line.text == "RtcConnection::handleCommand() set media record mode -1")
            sawInfo = line.level == 0;
        if (line.text == "PeerConnectionManager::createOffer() peerconnection is null")
            sawError = line.level == 2;
    }
    QVERIFY(sawInfo);
    QVERIFY(sawError);

    // With the sink off, library lines are the only ones: all of them are ours.
    for (size_t i = from; i < logSnapshot().size(); ++i) {
        const LogLine line = logSnapshot()[i];
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        QVERIFY2(line.text.rfind("RtcConnection", 0) == 0 ||
                     line.text.rfind("PeerConnectionManager", 0) == 0,
                 line.text.c_str());
    }
}

void TestVoxalinLog::nothingAfterCleanup()
{
    EnableLog(true);
    webRtcLine(rtc::LS_WARNING, "before clean-up");
    // Shows that the line does pass before clean-up, so the silence afterwards comes from
    // Cleanup() and not from a log that was off.
    QCOMPARE(countLog("before clean-up"), 1);
    Cleanup();
    // Taken after Cleanup(), so lines logged by the clean-up itself do not count. Comparing the
    // whole size catches a line of any text.
    const size_t from = logSize();
    webRtcLine(rtc::LS_WARNING, "after clean-up");
    QCOMPARE(logSize(), from);
}

QTEST_GUILESS_MAIN(TestVoxalinLog)
#include "tst_voxalin_log.moc"
