// Text edits of session descriptions.
#pragma once

#include <cstdint>
#include <string>

#include "voxalin/voxalin.h"

namespace crv::voxalin {

// Removes experimental header extensions and, in offers, asks for encrypted
// header extensions, as the options say. Every kept line ends with "\n".
std::string mungeSdp(const std::string& sdp, const RtcConnectionOptions& options, bool isOffer);

// Swaps the names of the first VP8 and the first VP9 mapping when VP8 comes first.
std::string preferVp9(const std::string& sdp);

// The first SSRC of the first audio (kind 0) or video (kind 1) section, or 0.
uint32_t findSsrcInSdp(const std::string& sdp, int kind);

}  // namespace crv::voxalin
