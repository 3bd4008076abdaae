#pragma once

#include <QOAuth2AuthorizationCodeFlow>
#include <QString>
#include <QVariantMap>

namespace crv {

// The authorization-code grant up to the code: the provider's redirect
// gives the code, which the service's server exchanges itself; this flow
// never asks the provider for a token.
class OAuth2CustomFlow : public QOAuth2AuthorizationCodeFlow {
    Q_OBJECT

public:
    explicit OAuth2CustomFlow(QObject* parent = nullptr);
    ~OAuth2CustomFlow() override;

    // False when no authorization address is set.
    bool authorize();
    const QString& code() const { return code_; }

public slots:
    void callbackReceived(QVariantMap data);

protected:
    void resourceOwnerAuthorization(const QUrl& url,
                                    const QMultiMap<QString, QVariant>& parameters) override;

private:
    QString code_;
};

}  // namespace crv
