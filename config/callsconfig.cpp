/*
 * Keeps call features and ICE candidate types as maps from name to switch, and describes and
 * recognises TURN and STUN servers. The constructor fills both maps and so sets which names are
 * known at first. Single getters and setters refuse other names with a log line, while
 * mergeFeatures() and setIceCandidateTypes() can change the set of names. Numeric settings are
 * stored unchecked; isValid() tests their ranges afterwards.
 */
#include "config/callsconfig.h"

#include "app/core/applog.h"
#include "tl/schema/calls/ringpolicy.h"

#include <QRegularExpression>

namespace crv::config {
namespace {

const char* const kCategory = "calls::config";

void logError(const char* what, const QString& name)
{
    AppLog::instance()->msgv(kCategory, AppLog::Error, true, LogNormal, what, name);
}

}  // namespace

CallsConfig::CallsConfig()
    : features_{
          {QStringLiteral("continualIceGathering"), true},
          {QStringLiteral("echoCancellation"), true},
          {QStringLiteral("googEchoCancellation"), true},
          {QStringLiteral("extendedFilterEchoCancellation"), true},
          {QStringLiteral("daEchoCancellation"), true},
          {QStringLiteral("autoGainControl"), true},
          {QStringLiteral("noiseSuppression"), true},
          {QStringLiteral("intelligibilityEnhancer"), true},
          {QStringLiteral("levelControl"), true},
          {QStringLiteral("highpassFilter"), true},
          {QStringLiteral("audioMirroring"), true},
          {QStringLiteral("noiseReduction"), true},
          {QStringLiteral("enableEncryptedRtpHeader"), false},
          {QStringLiteral("enableGCMCryptoSuitesForSrtp"), true},
          {QStringLiteral("sdpRemoveExperimentalExtensions"), true},
          {QStringLiteral("sdpOfferAddRtpHdrextEncrypt"), true},
          {QStringLiteral("desktopPeerVP9CodecPreference"), false},
          {QStringLiteral("screencastMouseCursorCapturing"), true},
          {QStringLiteral("videoStatsVisible"), false},
      },
      iceCandidateTypes_{
          {QStringLiteral("host"), true},
          {QStringLiteral("srflx"), true},
          {QStringLiteral("prflx"), true},
          {QStringLiteral("relay"), true},
      }
{
}

void CallsConfig::setFeature(const QString& name, bool on)
{
    const auto it = features_.find(name);
    if (it == features_.end()) {
        logError("setFeature() unknown feature =>", name);
        return;
    }
    *it = on;
}

bool CallsConfig::getFeature(const QString& name) const
{
    const auto it = features_.constFind(name);
    if (it == features_.cend()) {
        logError("getFeature() unknown feature =>", name);
        // An unknown name reads the same as a feature switched off; only the log tells them apart.
        return false;
    }
    return *it;
}

void CallsConfig::setIceCandidateEnabled(const QString& type, bool on)
{
    const auto it = iceCandidateTypes_.find(type);
    if (it == iceCandidateTypes_.end()) {
        logError("setIceCandidateEnabled() unknown type =>", type);
        return;
    }
    *it = on;
}

bool CallsConfig::isIceCandidateEnabled(const QString& type) const
{
    const auto it = iceCandidateTypes_.constFind(type);
    if (it == iceCandidateTypes_.cend()) {
        logError("isIceCandidateEnabled() unknown type =>", type);
        return false;
    }
    return *it;
}

void CallsConfig::mergeFeatures(const QMap<QString, bool>& features)
{
    for (auto it = features.cbegin(); it != features.cend(); ++it)
        features_.insert(it.key(), it.value());
}

void CallsConfig::setIceCandidateTypes(const QMap<QString, bool>& types)
{
    // Replaces the map instead of merging: a type absent from `types` is unknown afterwards, and
    // setIceCandidateEnabled() can't bring it back.
    iceCandidateTypes_ = types;
}

bool CallsConfig::isValid() const
{
    // The fields are unsigned, so upper bounds are enough: resolutions 0 to 3 and layerings 0 to 4
    // pass.
    return !features_.isEmpty() && cameraResolution_ <= 3 && videoLayering_ < 5;
}

TurnConfig::TurnConfig(const QString& url, const QString& username, const QString& credential)
    : url_(url), username_(username), credential_(credential)
{
}

QSharedPointer<tl::calls::TL_turnConfig> TurnConfig::toTL() const
{
    return QSharedPointer<tl::calls::TL_turnConfig>::create(url_, username_, credential_);
}

bool isTurnServerUrl(const QString& url)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(turn|turns|stun)\\:([^\\s\\/$.?#]+\\.[^\\s]+)$"));
    // For "turn:a.b" plus a line break the match ends at 8 while the size is 9, which gives false.
    const QRegularExpressionMatch match = pattern.match(url);
    // "$" also matches before a final line break, which is white space too.
    return match.hasMatch() && match.capturedEnd() == url.size();
}

}  // namespace crv::config
