/*
 * Edits session descriptions as plain text, without building a parsed model. mungeSdp and
 * findSsrcInSdp walk the lines from a shared splitter, while preferVp9 patches two characters in a
 * copy of the text. Nothing is kept between calls.
 */
#include "voxalin/src/sdp_rewrite.h"

#include <set>
#include <string_view>
#include <vector>

namespace crv::voxalin {

namespace {

constexpr std::string_view kExperimentsPrefix = "http://www.webrtc.org/experiments/rtp-hdrext/";
constexpr std::string_view kTransportWideCcDraft =
    "http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-";
constexpr std::string_view kEncryptUrn = "urn:ietf:params:rtp-hdrext:encrypt ";

// The views point into text, which must outlive them. Empty lines are dropped, and a '\r' before
// the '\n' stays part of its line, so CRLF text keeps its line ends once '\n' is added back.
std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

std::string mungeSdp(const std::string& sdp, const RtcConnectionOptions& options, bool isOffer)
{
    const bool removeExperimental = options.sdpRemoveExperimentalExtensions;
    const bool encrypt = options.sdpOfferAddRtpHdrextEncrypt && isOffer;
    // URIs that an earlier line already offers in encrypted form. The transparent comparator lets
    // contains() take a string_view without building a string.
    std::set<std::string, std::less<>> encrypted;
    std::string out;
    out.reserve(sdp.size() + 64);
    for (std::string_view line : splitLines(sdp)) {
        if (removeExperimental && (line.find(kExperimentsPrefix) != std::string_view::npos ||
                                   line.find(kTransportWideCcDraft) != std::string_view::npos))
            continue;
        std::string kept(line);
        if (encrypt && line.starts_with("a=extmap:")) {
            if (line.find(kEncryptUrn) != std::string_view::npos) {
                encrypted.emplace(line.substr(line.rfind(' ') + 1));
            } else {
                const size_t blank = line.find(' ');
                if (blank != std::string_view::npos) {
                    // This URI was offered encrypted further up, so rewriting the plain line would
                    // offer it twice.
                    if (encrypted.contains(line.substr(blank + 1)))
                        continue;
                    // "a=extmap:3 urn:x" becomes "a=extmap:3 urn:ietf:params:rtp-hdrext:encrypt
                    // urn:x"; the id stays.
                    kept.insert(blank + 1, kEncryptUrn);
                }
            }
        }
        out += kept;
        out += '\n';
    }
    return out;
}

std::string preferVp9(const std::string& sdp)
{
    const size_t vp8 = sdp.find("VP8/90000");
    const size_t vp9 = sdp.find("VP9/90000");
    if (vp8 == std::string::npos || vp9 == std::string::npos || vp9 < vp8)
        return sdp;
    std::string out = sdp;
    // Offset 2 is the digit in the codec name. With 96 mapped to VP8 and 98 to VP9, 96 now means
    // VP9 and 98 means VP8, so the order of payload types needs no edit.
    out[vp8 + 2] = '9';
    out[vp9 + 2] = '8';
    return out;
}

uint32_t findSsrcInSdp(const std::string& sdp, int kind)
{
    const std::string_view wanted = kind == 1 ? "video" : "audio";
    constexpr std::string_view kSsrc = "a=ssrc:";
    bool inSection = false;
    for (std::string_view line : splitLines(sdp)) {
        if (line.starts_with("m")) {
            // The wanted section ended without an SSRC line; later sections of the same kind are
            // not searched.
            if (inSection)
                return 0;
            if (line.size() >= 2 && line.substr(2).starts_with(wanted))
                inSection = true;
            continue;
        }
        if (!inSection || !line.starts_with(kSsrc))
            continue;
        uint64_t value = 0;
        size_t digits = 0;
        for (size_t i = kSsrc.size(); i < line.size() && line[i] != ' '; ++i) {
            const char c = line[i];
            // Testing value before it is multiplied keeps it far below the 64-bit limit, however
            // many digits follow.
            if (c < '0' || c > '9' || value > UINT32_MAX)
                return 0;
            value = value * 10 + static_cast<uint64_t>(c - '0');
            ++digits;
        }
        if (digits == 0 || value > UINT32_MAX)
            return 0;
        return static_cast<uint32_t>(value);
    }
    return 0;
}

}  // namespace crv::voxalin
