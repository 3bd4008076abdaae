#pragma once

#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

namespace tl::auth {
class TLOAuthType;
}
namespace tl::config {
class TL_config;
}

namespace crv::config {

// One OAuth 2.0 authorisation-code provider. The empty record (no strings, no
// type) stands for no provider.
struct OAuthProvider {
    OAuthProvider() = default;
    OAuthProvider(const QString& baseUrl, const QString& scope, const QString& clientId,
                  const QSharedPointer<tl::auth::TLOAuthType>& type);

    QString baseUrl;   // the provider's authorisation endpoint
    QString scope;     // the scope requested
    QString clientId;  // the client id registered with the provider
    // The provider kind; its constructor id tells the provider.
    QSharedPointer<tl::auth::TLOAuthType> type;
};

// The built-in packet limit, in bytes.
inline constexpr qint32 kDefaultMaxPacketLength = 0xFD800;

// The key of `productConfig` holding the base address of the web panel of
// the call screens.
inline constexpr char kWebPanelUrlKey[] = "varelin-base-url";

// The limits, time-outs and identifiers the service dictates. Starts with the
// built-in defaults and is replaced whole when the server's configuration
// arrives. Times are in seconds.
struct RuntimeConfig {
    // Issue time (server Unix seconds) and lifetime of the configuration;
    // date 0: no server configuration yet.
    qint32 date = 0;
    qint32 expires = 0;
    // Period of the online-status report; the server does not set it.
    qint32 onlineStatusPeriod = 300;
    qint32 typingExpireTimeout = 5;
    // Largest file, in bytes, that may be sent.
    qint64 fileSizeLimit = Q_INT64_C(1073741824);
    // Title limits of chats (anonymous chats and meetings too) and of
    // channels; equal once the server has sent its configuration.
    qint32 chatMaxTitleLength = 1000;
    qint32 channelMaxTitleLength = 100;
    // Channel description.
    qint32 maxAboutLength = 200;
    qint32 maxMessageLength = 4096;
    qint32 maxTextFilePreviewLength = 200;
    // Age at which a message can no longer be edited (30 days).
    qint32 editMessageTimeout = 2592000;
    qint32 maxImageGallerySize = 10;
    qint32 maxUserReactionsPerMessage = 3;
    // Profile limits.
    qint32 userMaxAboutLength = 255;
    qint32 maxEmailLength = 255;
    qint32 maxCountryLength = 255;
    qint32 minFirstNameLength = 1;
    qint32 maxFirstNameLength = 255;
    qint32 minLastNameLength = 1;
    qint32 maxLastNameLength = 255;
    qint32 maxOrganizationLength = 255;
    qint32 userMaxTitleLength = 255;
    // Data centre of file uploads and photo downloads.
    qint32 thisDc = 2;
    // Bound, in bytes, of an incoming transport packet (read on the
    // connection threads through crv::config::maxPacketLength()).
    qint32 maxPacketLength = kDefaultMaxPacketLength;
    qint32 codeLength = 5;
    qint32 minPasswordLength = 6;
    qint32 callTimeout = 30;
    qint32 acceptTimeout = 45;
    qint32 conferenceTimeout = 30;
    qint32 maxOrganizationNameLength = 200;
    // The organisation that a link without an organisation opens in.
    qint32 defaultOrganizationId = 3;
    qint32 minAliasLength = 5;
    qint32 maxAliasLength = 32;
    // OAuth providers offered by the server, in the server's order.
    QList<OAuthProvider> oauthProviders;
    // Free key/value settings of the service.
    QMap<QString, QString> productConfig;

    // A record filled from the server's configuration: the defaults with the
    // server's values copied over. An absent nested object keeps its defaults.
    static RuntimeConfig fromTL(const tl::config::TL_config& config);

    // True when there is no configuration yet, or it has run out at `now`.
    bool isExpired(qint32 now) const;
    // Seconds the configuration stays valid at `now`; 0 when expired, at most
    // INT32_MAX.
    qint32 secondsLeft(qint32 now) const;
    // The value stored under `key` (case-sensitive); a null string when absent.
    QString productValue(const QString& key) const;
};

// The process-wide record (GUI thread).
const RuntimeConfig& runtimeConfig();
// Replaces the record by a copy (GUI thread).
void setRuntimeConfig(const RuntimeConfig& config);
// maxPacketLength of the held record; safe to call from any thread.
qint32 maxPacketLength();

}  // namespace crv::config
