// Legacy statistics reports written as JSON text.
#pragma once

#include <string>

#include "api/stats_types.h"

namespace crv::voxalin {

// One object per kept report, one member per value, in the reports' order;
// session, track and certificate reports are left out. Values are written
// unescaped: WebRTC's ids and SDP tokens hold no quotation mark or backslash.
std::string statsReportJson(const webrtc::StatsReports& reports);

}  // namespace crv::voxalin
