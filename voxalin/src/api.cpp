#include <exception>

#include "rtc_base/logging.h"
#include "rtc_base/ssl_adapter.h"
#include "voxalin/src/device_manager.h"
#include "voxalin/src/log.h"
#include "voxalin/src/rtc_manager.h"
#include "voxalin/voxalin.h"

namespace crv::voxalin {

namespace {

// No exception leaves the library: it is logged and the call reports failure.
template <typename F, typename R>
R guarded(const char* where, R failed, F&& f)
{
    try {
        return f();
    } catch (const std::exception& e) {
        logError(where, e.what());
    } catch (...) {
        logError(where, "unknown exception");
    }
    return failed;
}

}  // namespace

bool Initialize(LogCallback callback, bool h264Enabled, bool forceAlsa)
{
    (void)h264Enabled;
    setLogCallback(callback);
    return guarded("Initialize()", false, [&] {
        if (!rtc::InitializeSSL()) {
            logError("Initialize() InitializeSSL failed");
            return false;
        }
        rtc::LogMessage::LogToDebug(rtc::LS_NONE);
        rtcManager()->setForceAlsa(forceAlsa);
        return true;
    });
}

void EnableLog(bool enable)
{
    guarded("EnableLog()", 0, [&] {
        enableWebRtcLog(enable);
        return 0;
    });
}

IRtcManager* GetRtcManager()
{
    return guarded("GetRtcManager()", static_cast<IRtcManager*>(nullptr),
                   [] { return static_cast<IRtcManager*>(rtcManager()); });
}

IDeviceManager* GetDeviceManager()
{
    return guarded("GetDeviceManager()", static_cast<IDeviceManager*>(nullptr),
                   [] { return static_cast<IDeviceManager*>(deviceManager()); });
}

void Cleanup()
{
    guarded("Cleanup()", 0, [] {
        rtc::CleanupSSL();
        // The manager's threads are stopped first: a command still running
        // on them may use the device manager.
        if (RtcManagerImpl* manager = existingRtcManager())
            manager->shutdown();
        destroyDeviceManager();
        destroyRtcManager();
        return 0;
    });
    setLogCallback(nullptr);
}

}  // namespace crv::voxalin
