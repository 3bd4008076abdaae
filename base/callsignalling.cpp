#include "base/callsignalling.h"

#include "app/core/applog.h"
#include "base/model/peerdata.h"

namespace crv::calls {

namespace {

// Stands in while the call layer has registered nothing.
class Unregistered final : public CallSignalling {
public:
    CurrentCall currentCall() const override { return {}; }
    void signalingOfferP2P(qint32, const PeerId&, qint64, qint32, const QString&,
                           const QList<config::TurnConfig>&, bool) override
    {
        warn("signalingOfferP2P");
    }
    void signalingAnswer(qint64, bool, const QString&) override { warn("signalingAnswer"); }
    void signalingCandidate(qint64, const QString&) override { warn("signalingCandidate"); }
    void signalingDrop(qint64, bool) override { warn("signalingDrop"); }
    void disableRemoteVideo(bool) override { warn("disableRemoteVideo"); }
    void disableRemoteDesktopVideo(bool) override { warn("disableRemoteDesktopVideo"); }
    void stopCall(qint32, const PeerId&, qint64, const base::OrganizationPeerId&) override
    {
        warn("stopCall");
    }

private:
    static void warn(const char* operation)
    {
        AppLog::instance()->msgv(
            "calls::manager", AppLog::Warn, true, LogNormal,
            QStringLiteral("%1(): no call manager").arg(QLatin1String(operation)));
    }
};

Unregistered& fallback()
{
    static Unregistered instance;
    return instance;
}

CallSignalling*& registered()
{
    static CallSignalling* current = nullptr;
    return current;
}

}  // namespace

CallSignalling::~CallSignalling() = default;

CallSignalling* CallSignalling::instance()
{
    CallSignalling* current = registered();
    return current ? current : &fallback();
}

void CallSignalling::registerImplementation(CallSignalling* implementation)
{
    registered() = implementation;
}

}  // namespace crv::calls
