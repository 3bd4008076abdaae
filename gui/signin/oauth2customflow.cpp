/*
 * Runs the authorization-code grant as far as the code. authorize() starts an attempt with a fresh
 * state and emits the address for the browser; the redirect comes back to callbackReceived(),
 * which compares the state, keeps the code and announces it through the status.
 */
#include "gui/signin/oauth2customflow.h"

namespace crv {

OAuth2CustomFlow::OAuth2CustomFlow(QObject* parent) : QOAuth2AuthorizationCodeFlow(parent) {}

OAuth2CustomFlow::~OAuth2CustomFlow() = default;

bool OAuth2CustomFlow::authorize()
{
    if (authorizationUrl().isEmpty())
        return false;
    resourceOwnerAuthorization(authorizationUrl(), {});
    return true;
}

void OAuth2CustomFlow::resourceOwnerAuthorization(const QUrl&,
                                                  const QMultiMap<QString, QVariant>& parameters)
{
    // The base keeps a state it already has: each attempt gets a fresh one.
    setState(QString());
    code_.clear();
    const QUrl url = buildAuthenticateUrl(parameters);
    // Repeated attempts reuse one connection; without the unique flag a second attempt would
    // handle each redirect twice.
    connect(this, &QAbstractOAuth2::authorizationCallbackReceived, this,
            &OAuth2CustomFlow::callbackReceived, Qt::UniqueConnection);
    emit authorizeWithBrowser(url);
}

void OAuth2CustomFlow::callbackReceived(QVariantMap data)
{
    // Drops redirects that belong to another attempt, such as a late answer to an earlier one.
    if (data.value(QStringLiteral("state")).toString() != state())
        return;
    if (data.contains(QStringLiteral("error"))) {
        emit error(data.value(QStringLiteral("error")).toString(),
                   data.value(QStringLiteral("error_subcode")).toString(), authorizationUrl());
        return;
    }
    const QString code = data.value(QStringLiteral("code")).toString();
    if (code.isEmpty())
        return;
    // Stored before the status changes, so that a slot on the change can read code().
    code_ = code;
    setStatus(Status::TemporaryCredentialsReceived);
}

}  // namespace crv
