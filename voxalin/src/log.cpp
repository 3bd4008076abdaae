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
        if (LogCallback callback = gCallback.load())
            callback(0, message.c_str());
    }
};

WebRtcLogSink& sink()
{
    // Never destroyed: WebRTC may still hold it while the process exits.
    static WebRtcLogSink* instance = new WebRtcLogSink;
    return *instance;
}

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
