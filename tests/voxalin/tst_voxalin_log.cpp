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
    const int before = countLog("RtcConnection::handleCommand() set media record mode -1");
    connection->setMediaRecordMode(Off, false);
    QTRY_VERIFY_WITH_TIMEOUT(
        countLog("RtcConnection::handleCommand() set media record mode -1") > before, 5000);
}

}  // namespace

class TestVoxalinLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void webRtcLinesOnlyWhileEnabled_data();
    void webRtcLinesOnlyWhileEnabled();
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
    const std::string tag = "webrtc line " + std::to_string(severity);

    EnableLog(false);
    webRtcLine(sev, tag + " while off");
    QCOMPARE(countLog(tag + " while off"), 0);

    EnableLog(true);
    EnableLog(true);
    webRtcLine(sev, tag + " while on");
    // Once each, at level 0 whatever its severity.
    QCOMPARE(countLog(tag + " while on"), 1);
    QCOMPARE(countLog(tag + " while on", 0), 1);
    webRtcLine(rtc::LS_VERBOSE, tag + " verbose");
    QCOMPARE(countLog(tag + " verbose"), 0);

    EnableLog(false);
    webRtcLine(sev, tag + " off again");
    QCOMPARE(countLog(tag + " off again"), 0);
    QCOMPARE(rtc::LogMessage::GetLogToDebug(), rtc::LS_NONE);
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
        QVERIFY2(line.text.rfind("RtcConnection", 0) == 0 ||
                     line.text.rfind("PeerConnectionManager", 0) == 0,
                 line.text.c_str());
    }
}

void TestVoxalinLog::nothingAfterCleanup()
{
    EnableLog(true);
    webRtcLine(rtc::LS_WARNING, "before clean-up");
    QCOMPARE(countLog("before clean-up"), 1);
    Cleanup();
    const size_t from = logSize();
    webRtcLine(rtc::LS_WARNING, "after clean-up");
    QCOMPARE(logSize(), from);
}

QTEST_GUILESS_MAIN(TestVoxalinLog)
#include "tst_voxalin_log.moc"
