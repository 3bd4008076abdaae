/*
 * Builds JSON from legacy WebRTC statistics by appending to a string: one pass picks the reports
 * to keep, a second writes them as objects keyed by report id.
 */
#include "voxalin/src/stats_json.h"

#include <vector>

namespace crv::voxalin {

namespace {

// Tells which values need quotation marks; numbers and booleans are written bare, as JSON expects.
bool isQuoted(webrtc::StatsReport::Value::Type type)
{
    using Value = webrtc::StatsReport::Value;
    return type == Value::kString || type == Value::kStaticString || type == Value::kId;
}

}  // namespace

std::string statsReportJson(const webrtc::StatsReports& reports)
{
    // Filtering first settles the final count, so the comma test below recognises the last object
    // even when skipped reports follow it. With none kept, the result is an empty object.
    std::vector<const webrtc::StatsReport*> kept;
    for (const webrtc::StatsReport* report : reports) {
        if (!report)
            continue;
        const auto type = report->type();
        if (type == webrtc::StatsReport::kStatsReportTypeSession ||
            type == webrtc::StatsReport::kStatsReportTypeTrack ||
            type == webrtc::StatsReport::kStatsReportTypeCertificate)
            continue;
        kept.push_back(report);
    }
    std::string out = "{\n";
    for (size_t i = 0; i < kept.size(); ++i) {
        const webrtc::StatsReport* report = kept[i];
        out += "  \"" + report->id()->ToString() + "\": {\n";
        const auto& values = report->values();
        size_t n = 0;
        for (const auto& [name, value] : values) {
            const std::string text = value->ToString();
            out += "    \"";
            out += value->display_name();
            out += "\": ";
            if (isQuoted(value->type()))
                out += "\"" + text + "\"";
            else
                out += text;
            // Counts the members written so that the last gets no comma, which JSON would reject.
            if (++n < values.size())
                out += ',';
            out += '\n';
        }
        out += "  }";
        if (i + 1 < kept.size())
            out += ',';
        out += '\n';
    }
    out += "}\n";
    return out;
}

}  // namespace crv::voxalin
