/*
 * Parses links of the program's own scheme into a type and slash-separated parts, rewrites web
 * links on the configured host into that scheme, and builds web links for sharing. One pending
 * link and one list of listeners are shared by the whole process. Opening a link stores it as
 * pending and offers it to the listeners in the order they registered, until one reports it
 * handled or failed. Otherwise the link stays pending, and opening an empty link later offers it
 * again.
 */
#include "base/appmanager/applink.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

#include "config/deployment.h"
#include "config/runtimeconfig.h"

namespace crv {
namespace {

const QString kOrg = QStringLiteral("org");
const QString kJoinChat = QStringLiteral("joinchat");
const QString kCalls = QStringLiteral("calls");
const QString kJoinMeeting = QStringLiteral("joinmeeting");
const QString kConfirmEmail = QStringLiteral("confirm-auth-email");
const QString kPasswordRecovery = QStringLiteral("auth-email-password-recovery");

// A function-local static exists from its first use on, so a listener constructed during static
// initialisation of another source file still finds a ready list.
std::vector<AppLinksListener*>& listeners()
{
    static std::vector<AppLinksListener*> set;
    return set;
}

// The single slot for a link that waits for a listener; an empty AppLink in it means that nothing
// waits. Storing another link replaces the one before.
AppLink& pendingLink()
{
    static AppLink link;
    return link;
}

// Valid 32-bit decimal, else 0.
qint32 toInt32(const QString& text, bool* valid = nullptr)
{
    bool ok = false;
    const qint32 value = text.toInt(&ok, 10);
    if (valid)
        *valid = ok;
    return ok ? value : 0;
}

struct WebPattern {
    QRegularExpression expression;
    QString word;  // empty for the alias form
};

// Built for the current link host; rebuilt when the host changes.
const std::vector<WebPattern>& webPatterns()
{
    static QString builtFor;
    // Tells "not built yet" from "built for an empty host", since builtFor is an empty string in
    // both cases.
    static bool built = false;
    static std::vector<WebPattern> patterns;
    const QString host = config::deployment().linkHost;
    if (built && builtFor == host)
        return patterns;
    patterns.clear();
    built = true;
    builtFor = host;
    // Without a link host the cached list stays empty, so fromWebLink() finds no match for any
    // text.
    if (host.isEmpty())
        return patterns;
    // An unescaped dot would match any character: the host "a.b" has to become "a\.b", or "axb"
    // would be accepted too.
    QString escapedHost = host;
    escapedHost.replace(QLatin1String("."), QLatin1String("\\."));
    // There is no end anchor, so whatever follows the token, such as a query string, is ignored.
    const QString wordTemplate = QStringLiteral("^https?://%1/([0-9]+)/%2/([a-zA-Z0-9\\_]+)");
    for (const QString& word : {kJoinChat, kCalls, kJoinMeeting}) {
        patterns.push_back({QRegularExpression(wordTemplate.arg(escapedHost, word),
                                               QRegularExpression::CaseInsensitiveOption),
                            word});
    }
    patterns.push_back(
        {QRegularExpression(
             QStringLiteral("^https?://%1/([0-9]+)/([a-zA-Z0-9\\_]+)").arg(escapedHost),
             QRegularExpression::CaseInsensitiveOption),
         QString()});
    return patterns;
}

QString webLink(const QString& first, const QString& second, const QString& third = QString())
{
    const QString host = config::deployment().linkHost;
    if (host.isEmpty())
        return QString();  // no link host: sharing links is off
    if (third.isNull())
        return QStringLiteral("https://%1/%2/%3").arg(host, first, second);
    return QStringLiteral("https://%1/%2/%3/%4").arg(host, first, second, third);
}

}  // namespace

QString AppLink::prefix()
{
    return QStringLiteral("%1:///").arg(QStringLiteral("brivola"));
}

AppLink::AppLink(const QString& text)
{
    const QString linkPrefix = prefix();
    // Without the exact prefix parts_ stays empty, and that is what isEmpty() reports.
    if (!text.startsWith(linkPrefix, Qt::CaseSensitive))
        return;
    // Keeping empty parts means the list has at least one entry, even for the bare prefix, so
    // first() below is valid. It also makes the counts strict: "org/5/news" has 3 parts and is a
    // PeerAlias, while "org/5/news/" has 4 and stays Unknown.
    parts_ = text.mid(linkPrefix.size()).split(QLatin1Char('/'), Qt::KeepEmptyParts);
    const QString& first = parts_.first();
    const qsizetype count = parts_.size();
    if (first == kConfirmEmail && count == 2) {
        type_ = ConfirmAuthEmail;
    } else if (first == kPasswordRecovery && count == 2) {
        type_ = EmailPasswordRecovery;
    } else if (first == kOrg && (count == 3 || count == 4)) {
        bool valid = false;
        const qint32 orgId = toInt32(parts_.at(1), &valid);
        // A negative id leaves the type Unknown, although parts_ is already filled and isEmpty()
        // returns false.
        if (valid && orgId < 0)
            return;
        if (count == 3) {
            type_ = PeerAlias;
        } else {
            const QString& word = parts_.at(2);
            if (word == kJoinChat)
                type_ = JoinChat;
            else if (word == kJoinMeeting)
                type_ = JoinMeeting;
            else if (word == kCalls)
                type_ = Call;
        }
    }
}

AppLink AppLink::fromWebLink(const QString& text)
{
    for (const WebPattern& pattern : webPatterns()) {
        const QRegularExpressionMatch match = pattern.expression.match(text);
        if (!match.hasMatch())
            continue;
        QString path;
        if (pattern.word.isEmpty())
            path = QStringLiteral("org/%1/%2").arg(match.captured(1), match.captured(2));
        else
            path = QStringLiteral("org/%1/%2/%3")
                       .arg(match.captured(1), pattern.word, match.captured(2));
        return AppLink(prefix() + path);
    }
    return AppLink();
}

qint32 AppLink::organizationId() const
{
    if (parts_.isEmpty())
        return 0;
    const QString& first = parts_.first();
    // Text that is not a valid 32-bit decimal gives 0, the same result as for a link that names no
    // organisation.
    if (first == kOrg && parts_.size() > 2)
        return toInt32(parts_.at(1));
    if (first == kJoinMeeting)
        return config::runtimeConfig().defaultOrganizationId;
    return 0;
}

QString AppLink::token() const
{
    // The token's position depends on the type: index 3 in "org/5/joinchat/abc", 2 in
    // "org/5/news", 1 in "confirm-auth-email/abc". Unknown links have no token.
    switch (type_) {
        case JoinChat:
        case Call:
        case JoinMeeting:
            return parts_.value(3);
        case ConfirmAuthEmail:
        case EmailPasswordRecovery:
            return parts_.value(1);
        case PeerAlias:
            return parts_.value(2);
        default:
            return QString();
    }
}

void AppLink::open(const AppLink& link)
{
    AppLink& waiting = pendingLink();
    // An empty argument leaves the slot alone, which turns the call into a retry of the link that
    // already waits.
    if (!link.isEmpty())
        waiting = link;
    if (waiting.isEmpty())
        return;
    // A listener may add or remove listeners while it handles the link.
    const std::vector<AppLinksListener*> round = listeners();
    for (AppLinksListener* listener : round) {
        const auto& current = listeners();
        // The copy may still name a listener that an earlier one destroyed in this round; calling
        // it would go through a dangling pointer. A listener added during the round is not in the
        // copy and gets its turn at the next open().
        if (std::find(current.begin(), current.end(), listener) == current.end())
            continue;
        const int result = listener->openAppLink(waiting);
        // NotMine and Later are treated alike: the next listener is asked and the link stays
        // pending. Failed clears the slot just as Handled does, so a link that failed is not
        // offered again.
        if (result == AppLinksListener::Handled || result == AppLinksListener::Failed) {
            waiting = AppLink();
            return;
        }
    }
}

AppLink AppLink::pending()
{
    return pendingLink();
}
void AppLink::setPending(const AppLink& link)
{
    pendingLink() = link;
}

QString AppLink::peerAliasLink(qint32 organizationId, const QString& alias)
{
    return webLink(QString::number(organizationId), alias);
}

QString AppLink::userAliasLink(qint32 organizationId, const QString& alias)
{
    return webLink(QString::number(organizationId), alias);
}

QString AppLink::joinChatLink(qint32 organizationId, const QString& token)
{
    return webLink(QString::number(organizationId), kJoinChat, token);
}

QString AppLink::joinMeetingLink(qint32 organizationId, const QString& token)
{
    return webLink(QString::number(organizationId), kJoinMeeting, token);
}

QString AppLink::callLink(qint32 organizationId, const QString& token)
{
    return webLink(QString::number(organizationId), kCalls, token);
}

QString AppLink::approveAuthLink(quint64 authKeyId, const QString& code)
{
    if (config::deployment().linkHost.isEmpty())
        return QString();
    // The cast matters for ids from 2^63 up: 18446744073709551615 is printed as -1.
    return QStringLiteral("https://%1/%2?authKeyId=%3&code=%4")
        .arg(config::deployment().linkHost, QStringLiteral("approve-auth"),
             QString::number(qint64(authKeyId)), code);
}

AppLinksListener::AppLinksListener()
{
    listeners().push_back(this);
}

AppLinksListener::~AppLinksListener()
{
    auto& set = listeners();
    set.erase(std::remove(set.begin(), set.end(), this), set.end());
}

}  // namespace crv
