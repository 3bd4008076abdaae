// The statistics report text written from WebRTC's legacy reports.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "api/stats_types.h"
#include "voxalin/src/stats_json.h"

using crv::voxalin::statsReportJson;
using webrtc::StatsReport;

// Compares the text from statsReportJson() character by character for reports built by hand, so no
// connection is needed. The cases go from an empty list, to reports that are all left out, to a
// mix of kept and left-out ones.
class TestVoxalinStats : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyList();
    void onlyLeftOutReports();
    void keptReportsInOrder();
};

void TestVoxalinStats::emptyList()
{
    // No reports still gives a complete JSON object, not an empty string.
    QCOMPARE(statsReportJson({}), std::string("{\n}\n"));
}

void TestVoxalinStats::onlyLeftOutReports()
{
    StatsReport session(StatsReport::NewTypedId(StatsReport::kStatsReportTypeSession, "s"));
    // The session report holds a value, so it is left out for its type and not for being empty.
    session.AddString(StatsReport::kStatsValueNameTrackId, "x");
    StatsReport track(StatsReport::NewTypedId(StatsReport::kStatsReportTypeTrack, "t"));
    StatsReport certificate(StatsReport::NewTypedId(StatsReport::kStatsReportTypeCertificate, "c"));
    // The list holds plain pointers, so the reports must outlive the call.
    const webrtc::StatsReports reports = {&session, &track, &certificate};
    QCOMPARE(statsReportJson(reports), std::string("{\n}\n"));
}

void TestVoxalinStats::keptReportsInOrder()
{
    StatsReport pair(StatsReport::NewCandidatePairId("audio", 1, 0));
    pair.AddString(StatsReport::kStatsValueNameLocalAddress, "127.0.0.1:5000");
    // Too large for 32 bits, so a narrowing conversion would change the printed digits.
    pair.AddInt64(StatsReport::kStatsValueNameBytesSent, 1234567890123);
    pair.AddBoolean(StatsReport::kStatsValueNameActiveConnection, true);
    pair.AddInt(StatsReport::kStatsValueNameRtt, 7);
    // 0.5 is exact in binary, which keeps the expected text free of rounding digits.
    pair.AddFloat(StatsReport::kStatsValueNameSendPacketsDiscarded, 0.5f);
    pair.AddId(StatsReport::kStatsValueNameLocalCandidateId,
               StatsReport::NewCandidateId(true, "abc"));
    StatsReport session(StatsReport::NewTypedId(StatsReport::kStatsReportTypeSession, "s"));
    // Has no values but is kept, as an empty object. The session report before it is skipped and
    // must leave no stray comma.
    StatsReport bwe(StatsReport::NewBandwidthEstimationId());
    const webrtc::StatsReports reports = {&pair, &session, &bwe};

    // The address is added first but printed third: the order of the Add calls does not matter.
    const std::string json = statsReportJson(reports);
    // Values in the report's own order; strings and ids quoted, the rest bare.
    QCOMPARE(json, std::string("{\n"
                               "  \"Conn-audio-1-0\": {\n"
                               "    \"googActiveConnection\": true,\n"
                               "    \"bytesSent\": 1234567890123,\n"
                               "    \"googLocalAddress\": \"127.0.0.1:5000\",\n"
                               "    \"localCandidateId\": \"Cand-abc\",\n"
                               "    \"googRtt\": 7,\n"
                               "    \"packetsDiscardedOnSend\": 0.5\n"
                               "  },\n"
                               "  \"bweforvideo\": {\n"
                               "  }\n"
                               "}\n"));

    // Parsing with Qt checks the text as JSON apart from its exact layout.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(doc.object().size(), 2);
    QCOMPARE(doc.object().value(QString::fromStdString(pair.id()->ToString())).toObject().size(),
             6);
}

QTEST_GUILESS_MAIN(TestVoxalinStats)
#include "tst_voxalin_stats.moc"
