/*
 * Hands log lines to a single host callback, kept in an atomic pointer because lines may come from
 * several threads. The library's own lines arrive through logText with their level. WebRTC's lines
 * arrive through a sink that enableWebRtcLog registers; it masks ICE passwords in two passes and
 * reports at level 0. Without a callback, lines are dropped.
 */
#include "voxalin/src/log.h"

#include <atomic>
#include <mutex>

#include "rtc_base/logging.h"

namespace crv::voxalin {

namespace {

std::atomic<LogCallback> gCallback{nullptr};

class WebRtcLogSink final : public rtc::LogSink {
public:
    void OnLogMessage(const std::string& message) override { pass(message); }
    void OnLogMessage(absl::string_view message) override { pass(std::string(message)); }

private:
    static void pass(const std::string& message)
    {
        // One load serves both the test and the call, so a callback cleared in between cannot
        // become a null call. The masked string is a temporary, so its pointer is good only until
        // the callback returns.
        if (LogCallback callback = gCallback.load())
            callback(0, withoutIcePasswords(message).c_str());
    }

    // WebRTC's own lines may carry ICE passwords: "Set ICE ufrag: .. pwd: ..",
    // and in each candidate "Cand[..:ufrag:password:network:cost:generation]".
    static std::string withoutIcePasswords(const std::string& message)
    {
        return withoutCandidatePasswords(withoutNamedPasswords(message));
    }

    static std::string withoutCandidatePasswords(std::string message)
    {
        for (std::size_t at = message.find("Cand["); at != std::string::npos;
             at = message.find("Cand[", at)) {
            // The closing bracket: IPv6 addresses have brackets of their own.
            std::size_t close = at + 5;
            for (int depth = 1; close < message.size(); ++close) {
                if (message[close] == '[')
                    ++depth;
                else if (message[close] == ']' && --depth == 0)
                    break;
            }
            if (close >= message.size())
                break;
            // The password lies between the fourth and the third colon from the end.
            std::size_t colons[4] = {};
            // Counted from the end, as addresses nearer the front may hold colons too. In
            // "Cand[a:uf:pw:1:50:0]" the four colons found are at 17, 14, 12 and 9, so the two
            // characters from 10 on become "***".
            int found = 0;
            for (std::size_t i = close; i > at + 5 && found < 4; --i) {
                if (message[i - 1] == ':')
                    colons[found++] = i - 1;
            }
            at = close;
            if (found < 4 || colons[2] == colons[3] + 1)
                continue;
            message.replace(colons[3] + 1, colons[2] - colons[3] - 1, "***");
            // The replacement may change the length, so close no longer fits and the bracket is
            // looked up again.
            at = message.find(']', colons[3]);
        }
        return message;
    }

    static std::string withoutNamedPasswords(const std::string& message)
    {
        const auto isPasswordChar = [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '+' || c == '/';
        };
        // Collects the text up to each password plus "***", while from marks where the uncopied
        // rest begins: "pwd: xy1 end" becomes "pwd: ***", and the last append adds " end".
        std::string out;
        std::size_t from = 0;
        for (std::size_t at = message.find("pwd"); at != std::string::npos;
             at = message.find("pwd", at)) {
            at += 3;
            if (at < message.size() && (message[at] == ':' || message[at] == '=')) {
                ++at;
                if (at < message.size() && message[at] == ' ')
                    ++at;
            } else {
                continue;
            }
            std::size_t end = at;
            while (end < message.size() && isPasswordChar(message[end]))
                ++end;
            if (end == at)
                continue;
            out.append(message, from, at - from).append("***");
            from = at = end;
        }
        if (from == 0)
            return message;
        return out.append(message, from, std::string::npos);
    }
};

WebRtcLogSink& sink()
{
    // Never destroyed: WebRTC may still hold it while the process exits.
    static WebRtcLogSink* instance = new WebRtcLogSink;
    return *instance;
}

// Keeps the remove and the add in enableWebRtcLog together when two threads call it.
std::mutex gSinkMutex;

}  // namespace

void setLogCallback(LogCallback callback)
{
    gCallback.store(callback);
}

LogCallback logCallback()
{
    return gCallback.load();
}

void enableWebRtcLog(bool enable)
{
    std::lock_guard lock(gSinkMutex);
    rtc::LogMessage::LogToDebug(rtc::LS_NONE);
    // Removed before it is added, so that enabling twice does not deliver each line twice.
    rtc::LogMessage::RemoveLogToStream(&sink());
    if (enable)
        rtc::LogMessage::AddLogToStream(&sink(), rtc::LS_INFO);
}

void logText(int level, const std::string& text)
{
    if (LogCallback callback = gCallback.load())
        callback(level, text.c_str());
}

}  // namespace crv::voxalin
