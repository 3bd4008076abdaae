// The fill of the runtime configuration from the server's configuration.

#include "config/runtimeconfig.h"
#include "tl/schema/auth/oauthclientconfig.h"
#include "tl/schema/config/config.h"

namespace crv::config {
namespace {

QString text(const tl::core::TLstring& value)
{
    if (!value.hasPayload())
        return QString();
    const std::string& bytes = value.cdata(tl::core::TLstring::kTypeId)->value;
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// The object through its downcast accessor; null when absent or of another
// constructor.
template <class Type, class Ctor>
const Ctor* as(const QSharedPointer<Type>& object, Ctor* (Type::*downcast)())
{
    return object ? (object.data()->*downcast)() : nullptr;
}

}  // namespace

RuntimeConfig RuntimeConfig::fromTL(const tl::config::TL_config& config)
{
    namespace tc = tl::config;
    RuntimeConfig out;
    out.date = config.date.value;
    out.expires = config.expires.value;
    out.fileSizeLimit = qint64(config.fileSizeLimit.value);

    if (const auto* c = as(config.protocolConfig, &tc::TLProtocolConfig::asProtocolConfig)) {
        out.thisDc = c->thisDc.value;
        out.maxPacketLength = c->maxPacketLength.value;
    }
    if (const auto* c = as(config.callConfig, &tc::TLCallConfig::asCallConfig)) {
        out.callTimeout = c->callTimeout.value;
        out.acceptTimeout = c->acceptTimeout.value;
    }
    if (const auto* c = as(config.authCodeConfig, &tc::TLAuthCodeConfig::asAuthCodeConfig))
        out.codeLength = c->codeLength.value;
    if (const auto* c =
            as(config.organizationConfig, &tc::TLOrganizationConfig::asOrganizationConfig)) {
        out.maxOrganizationNameLength = c->maxNameLength.value;
        out.defaultOrganizationId = c->defaultOrganizationId.value;
    }
    if (const auto* c = as(config.aliasConfig, &tc::TLAliasConfig::asAliasConfig)) {
        out.minAliasLength = c->minAliasLength.value;
        out.maxAliasLength = c->maxAliasLength.value;
    }
    if (const auto* c = as(config.userConfig, &tc::TLUserConfig::asUserConfig)) {
        out.maxCountryLength = c->maxCountryLength.value;
        out.minFirstNameLength = c->minFirstNameLength.value;
        out.maxFirstNameLength = c->maxFirstNameLength.value;
        out.minLastNameLength = c->minLastNameLength.value;
        out.maxLastNameLength = c->maxLastNameLength.value;
        out.userMaxAboutLength = c->maxAboutLength.value;
        out.maxEmailLength = c->maxEmailLength.value;
        out.userMaxTitleLength = c->maxTitleLength.value;
        out.maxOrganizationLength = c->maxOrganizationLength.value;
    }
    if (const auto* c =
            as(config.conversationConfig, &tc::TLConversationConfig::asConversationConfig)) {
        // One server limit for both kinds of title.
        out.chatMaxTitleLength = c->maxTitleLength.value;
        out.channelMaxTitleLength = c->maxTitleLength.value;
        out.maxAboutLength = c->maxAboutLength.value;
        out.typingExpireTimeout = c->typingExpireTimeout.value;
        out.maxMessageLength = c->maxMessageLength.value;
        out.editMessageTimeout = c->editMessageTimeout.value;
        out.maxTextFilePreviewLength = c->maxTextFilePreviewLength.value;
        out.maxImageGallerySize = c->maxImageGallerySize.value;
        out.maxUserReactionsPerMessage = c->maxUserReactionsPerMessage.value;
    }
    if (const auto* c =
            as(config.conferenceCallsConfig, &tc::TLConferenceCallsConfig::asConferenceCallsConfig))
        out.conferenceTimeout = c->timeout.value;
    if (const auto* c = as(config.authConfig, &tc::TLAuthConfig::asAuthConfig))
        out.minPasswordLength = c->minPasswordLength.value;

    for (const auto& element : config.oauthClientConfig) {
        const auto* c = as(element, &tl::auth::TLOAuthClientConfig::asOAuthClientConfig);
        if (!c)
            continue;  // the empty constructor offers no provider
        out.oauthProviders.append(
            OAuthProvider(text(c->baseUrl), text(c->scope), text(c->clientId), c->oauthType));
    }
    for (auto it = config.productConfig.cbegin(); it != config.productConfig.cend(); ++it)
        out.productConfig.insert(text(it.key()), text(it.value()));
    return out;
}

}  // namespace crv::config
