#pragma once

#include <QString>
#include <QStringList>

namespace crv {

// A parsed link of the program's own scheme ("brivola:///...").
class AppLink {
public:
    enum Type : qint32 {
        Unknown = 0,
        PeerAlias = 1,              // org/<id>/<alias>
        JoinChat = 2,               // org/<id>/joinchat/<token>
        Call = 3,                   // org/<id>/calls/<token>
        JoinMeeting = 4,            // org/<id>/joinmeeting/<token>
        ConfirmAuthEmail = 5,       // confirm-auth-email/<token>
        EmailPasswordRecovery = 6,  // auth-email-password-recovery/<token>
    };

    AppLink() = default;
    explicit AppLink(const QString& text);

    static AppLink fromWebLink(const QString& text);
    static QString prefix();

    qint32 type() const { return type_; }
    bool isEmpty() const { return parts_.isEmpty(); }
    const QStringList& parts() const { return parts_; }
    qint32 organizationId() const;
    QString token() const;

    // Makes a non-empty link the pending one and offers the pending link to
    // the listeners.
    static void open(const AppLink& link);
    static AppLink pending();
    static void setPending(const AppLink& link);

    static QString peerAliasLink(qint32 organizationId, const QString& alias);
    static QString userAliasLink(qint32 organizationId, const QString& alias);
    static QString joinChatLink(qint32 organizationId, const QString& token);
    static QString joinMeetingLink(qint32 organizationId, const QString& token);
    static QString callLink(qint32 organizationId, const QString& token);
    // The key id printed as a signed number, the code as it is.
    static QString approveAuthLink(quint64 authKeyId, const QString& code);

private:
    qint32 type_ = Unknown;
    QStringList parts_;
};

// A receiver of app links. Constructing one adds it to the process-wide set,
// destroying it removes it.
class AppLinksListener {
public:
    enum Result : int { NotMine = 0, Handled = 1, Later = 2, Failed = 3 };

    AppLinksListener();
    virtual ~AppLinksListener();
    AppLinksListener(const AppLinksListener&) = delete;
    AppLinksListener& operator=(const AppLinksListener&) = delete;

    virtual int openAppLink(const AppLink& link) = 0;
};

}  // namespace crv
