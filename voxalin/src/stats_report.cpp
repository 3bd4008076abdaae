/*
 * Turns a finished list of statistics reports into JSON and passes it to the owner.
 */
#include "voxalin/src/stats_report.h"

#include "voxalin/src/peer_connection_manager.h"
#include "voxalin/src/stats_json.h"

namespace crv::voxalin {

void StatsReportCallback::OnComplete(const webrtc::StatsReports& reports)
{
    owner_->reportStats(statsReportJson(reports));
}

}  // namespace crv::voxalin
