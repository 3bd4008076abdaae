#include "tests/server/scenario.h"

#include "tests/server/callrelay.h"
#include "tests/server/callupgrades.h"
#include "tests/server/conferencebridge.h"
#include "tests/server/demoworld.h"
#include "tests/server/historystore.h"
#include "tests/server/liststore.h"
#include "tests/server/requestprinter.h"
#include "tests/server/sessions.h"
#include "tests/server/signinservice.h"
#include "tests/server/testserver.h"
#include "tests/server/updateservice.h"
#include "tests/support/janusrig.h"
#include "tl/core/rvexception.h"
#include "tl/core/tlstream.h"
#include "tl/schema/administration/roles.h"
#include "tl/schema/auth/phone.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/config/network.h"
#include "tl/schema/contacts/contacts.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/conversation/conversations.h"
#include "tl/schema/messages/drafts.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/users.h"
#include "tl/schema/root/userstatus.h"
#include "tl/schema/testsupport.h"
#include "tl/schema/updates/userupdates.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QSet>
#include <QTextStream>
#include <QTimer>

#include <functional>

namespace testserver {

namespace {

using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

QByteArray bytesOf(const tl::core::RVLObject& object)
{
    tl::core::TLstream stream;
    object.write(stream);
    return stream.toByteArray();
}

QSharedPointer<tl::TLUser> person(qint32 id, qint32 organizationId, const QString& first,
                                  const QString& last)
{
    return QSharedPointer<tl::TL_user>::create(
        TLint(id), TLint(organizationId), TLstring(first), TLstring(last), TLstring(""), TLlong(5),
        TLstring(""), TLstring(""), QSharedPointer<tl::TL_photoEmpty>::create(),
        QSharedPointer<tl::TL_userStatusEmpty>::create(),
        QSharedPointer<tl::contacts::TL_link>::create(TLBool(true), TLBool(true), TLBool(false)),
        TLBool(false), QSharedPointer<tl::TL_accountTypeRegular>::create());
}

QSharedPointer<tl::TLChat> chat(qint32 id, const QString& title, qint32 created)
{
    return QSharedPointer<tl::TL_chatPrivate>::create(
        TLint(id), TLstring(title), TLstring("invite"), TLBool(true),
        QSharedPointer<tl::TL_roleRegular>::create(), TLint(0),
        QSharedPointer<tl::TL_photoEmpty>::create(), TLint(3), TLint(1), TLint(created),
        QSharedPointer<tl::calls::TL_callRingPolicyRegular>::create(), TLstring(""),
        QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create(), TLBool(true));
}

QSharedPointer<tl::conversation::TLConversation> conversation(
    const QSharedPointer<tl::TLPeer>& peer, qint32 date)
{
    return QSharedPointer<tl::conversation::TL_conversation>::create(
        peer, TLint(0), TLint(date), TLint(date), TLint(0),
        QSharedPointer<tl::messages::TL_messageDraftEmpty>::create());
}

// The services a scenario answers with, what none of them answers (the
// rest refused as not supported), and the request printer.
class ServiceScenario : public Scenario {
public:
    void acceptRecaptchaToken(const QString& token) override
    {
        tokens_.insert(token);
        signIn_.addRecaptchaToken(token);
    }

    void approveQrCodes() override
    {
        QTextStream out(stdout);
        const QList<quint64> keys = signIn_.approvePending();
        if (keys.isEmpty())
            out << "no QR code to approve" << Qt::endl;
        for (quint64 key : keys)
            out << "QR code of key " << Qt::hex << key << Qt::dec << " approved" << Qt::endl;
    }

    void setFilePace(qint64 minSize, qint32 delayMs) override
    {
        sessions_.setFilePace(minSize, delayMs);
    }

    void failNext(quint32 methodId, const QByteArray& errorBody, int times) override
    {
        sessions_.failNext(methodId, errorBody, times);
    }

protected:
    explicit ServiceScenario(TestServer& server)
        : sessions_(server),
          signIn_(sessions_),
          updates_(sessions_),
          history_(sessions_),
          lists_(sessions_),
          printer_(sessions_, [this](const QString& token) { return tokens_.contains(token); })
    {
        // What no service answers is refused as the client expects, and printed.
        sessions_.setRefuseUnserved(true);
        // No server configuration: the client keeps its defaults.
        sessions_.setRule(tl::config::TLPGetConfig::kTypeId,
                          {Reply::Error, bytesOf(tl::TL_errorUnauthorizedUser(TLint(0)))});
        // No conference calls, no statuses.
        sessions_.setRule(
            tl::calls::conference::TLPGetConferenceCalls::kTypeId,
            {Reply::Answer, bytesOf(tl::calls::conference::TL_getConferenceCallsResponse())});
        sessions_.setRule(tl::contacts::TLPGetStatuses::kTypeId,
                          {Reply::Answer, bytesOf(tl::TL_usersStatuses())});
        // A quick meeting gets a chat of its own and an invitation token.
        sessions_.setRule(tl::calls::conference::TLPCreateQuickCall::kTypeId,
                          {Reply::Answer, bytesOf(tl::calls::conference::TL_createQuickCallResponse(
                                              TLint(9001), TLstring("quick-meeting")))});
        // Another code may come by SMS or call after a minute.
        signIn_.setSentCode({0, 1}, 60);
        // No mail leaves the machine: a mailed code is written out instead.
        signIn_.setMailListener([](const QString& email, const QString& code) {
            QTextStream(stdout) << "mail to " << email << ": code " << code << Qt::endl;
        });
        updates_.startAccountLog(0);
    }

    // Declared in the order they must be made; the services go before the
    // session server.
    SessionServer sessions_;
    SignInService signIn_;
    UpdateService updates_;
    HistoryStore history_;
    ListStore lists_;
    QSet<QString> tokens_;
    RequestPrinter printer_;
};

// Sign-in by phone and code into one registered community whose chats page
// lists three conversations.
class SignInScenario : public ServiceScenario {
public:
    static constexpr qint32 kAccount = 42;
    static constexpr qint32 kOrganization = 3;

    explicit SignInScenario(TestServer& server) : ServiceScenario(server)
    {
        signIn_.setCredentials(QString::fromLatin1(kPhone), QString::fromLatin1(kCode));
        signIn_.setAccount(kAccount, {{kOrganization, 3}});
        updates_.addOrganization(kOrganization, signIn_.organizationToken(kOrganization));

        const qint32 now = qint32(QDateTime::currentSecsSinceEpoch());
        lists_.setConversationPeers(
            {person(101, kOrganization, QStringLiteral("Anna"), QStringLiteral("Berg"))},
            {chat(201, QStringLiteral("Project Alpha"), now - 86400),
             chat(202, QStringLiteral("News"), now - 86400)});
        lists_.setConversations(
            {conversation(QSharedPointer<tl::TL_peerUser>::create(TLint(101)), now - 60),
             conversation(QSharedPointer<tl::TL_peerChat>::create(TLint(201)), now - 3600),
             conversation(QSharedPointer<tl::TL_peerChat>::create(TLint(202)), now - 7200)});
    }

    QStringList instructions() const override
    {
        return {QStringLiteral("phone %1").arg(QLatin1String(kPhone)),
                QStringLiteral("code %1").arg(QLatin1String(kCode))};
    }

private:
    static constexpr const char* kPhone = "+4915123456789";
    static constexpr const char* kCode = "12345";
};

// The sign-in scenario with a long conversation: Anna Berg holds 10,000
// messages, every third one the account's own. Once a file arrives in that
// conversation she answers with message 20001, unread.
class ChatSessionScenario final : public SignInScenario {
public:
    static constexpr qint32 kAnna = 101;
    static constexpr qint32 kMessages = 10000;
    static constexpr qint32 kAnswer = 20001;

    explicit ChatSessionScenario(TestServer& server) : SignInScenario(server)
    {
        const qint32 self = signIn_.userOf(kAccount, kOrganization);
        updates_.setOwnUserId(kOrganization, self);
        updates_.setNextMessageId(kOrganization, kMessages + 1);
        const qint32 start = qint32(QDateTime::currentSecsSinceEpoch()) - kMessages * 60;
        for (qint32 id = 1; id <= kMessages; ++id) {
            const bool own = id % 3 == 0;
            const auto message =
                this->message(id, own ? self : kAnna, own ? kAnna : self, start + id * 60,
                              QStringLiteral("Message %1 of the long conversation").arg(id), false);
            history_.addMessage(annaInput(), id, bytesOf(*message));
        }
        QObject::connect(&timer_, &QTimer::timeout, [this, self] { answerFile(self); });
        timer_.start(50);
    }

    QStringList instructions() const override
    {
        return SignInScenario::instructions() << QStringLiteral("peer Anna Berg");
    }

private:
    static QByteArray annaInput() { return bytesOf(tl::TL_inputPeerUser(TLint(kAnna), TLlong(5))); }

    QSharedPointer<tl::TLMessage> message(qint32 id, qint32 from, qint32 to, qint32 date,
                                          const QString& text, bool unread) const
    {
        return QSharedPointer<tl::TL_message>::create(
            TLBool(unread), TLBool(from != kAnna), TLBool(false), TLBool(false), TLint(id),
            QSharedPointer<tl::TL_senderIdUser>::create(
                QSharedPointer<tl::TL_compositeUserIdCorvanto>::create(
                    QSharedPointer<tl::TL_corvantoUserId>::create(TLint(from)))),
            QSharedPointer<tl::TL_peerUser>::create(TLint(to)), TLint(date),
            QSharedPointer<tl::messages::TL_richText>::create(
                TLstring(text),
                tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLTextStyle>>()),
            QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
            QSharedPointer<tl::reactions::TL_messageReactions>::create());
    }

    // Answers once, after the first message with media to Anna.
    void answerFile(qint32 self)
    {
        const QList<ClientItem> sends = sessions_.arrivals(tl::messages::TLPSendMessage::kTypeId);
        for (qsizetype i = checked_; i < sends.size() && !answered_; ++i) {
            try {
                const QByteArray& bytes = sends.at(i).method;
                tl::core::TLstream in(bytes.constData(), quint32(bytes.size()));
                const auto request = tl::testsupport::readRequest(in);
                const auto* send =
                    dynamic_cast<const tl::messages::TLPSendMessage*>(request.data());
                answered_ = send && send->peer && bytesOf(*send->peer) == annaInput() &&
                            send->content && send->content->asInputMessageContentMedia();
            } catch (const RVException&) {
            }
        }
        checked_ = sends.size();
        if (!answered_)
            return;
        timer_.stop();
        const auto answer =
            message(kAnswer, kAnna, self, qint32(QDateTime::currentSecsSinceEpoch()),
                    QStringLiteral("Got your file, thanks!"), true);
        history_.addMessage(annaInput(), kAnswer, bytesOf(*answer));
        updates_.appendUser(kOrganization,
                            QSharedPointer<tl::updates::TL_userUpdateNewMessage>::create(
                                TLint(kOrganization), answer, TLlong(0), TLint(0)));
        QTextStream(stdout) << "stored parts " << sessions_.uploadParts().size() << '\n'
                            << "pushed message " << kAnswer << Qt::endl;
    }

    QTimer timer_;
    qsizetype checked_ = 0;
    bool answered_ = false;
};

// The first running interface that is not a loopback one and its IPv4
// address: the media server gathers no candidate on a loopback interface.
bool mediaLink(QString* name, QString* address)
{
    for (const QNetworkInterface& link : QNetworkInterface::allInterfaces()) {
        const auto flags = link.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : link.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                *name = link.name();
                *address = entry.ip().toString();
                return true;
            }
        }
    }
    return false;
}

// Two accounts of community 3, each in the other's contacts, signed in by
// their own phone numbers, over the demo world: a one-to-one chat between
// them, a chat with a business, a group, a channel and an anonymous group.
// The two can call each other through the call relay. Where a media server
// can run (the janus program and its plugins installed, an interface other
// than the loopback one), their quick calls have conferences on it through
// the conference bridge; otherwise the log says why once and quick calls are
// refused. Both are in community 5 too, with a person, their chat and a group
// there; community 7 is open to the first and invites the second, and a
// search for communities finds them and two more that are closed.
class DemoScenario final : public ServiceScenario {
public:
    static constexpr qint32 kFirst = 42;
    static constexpr qint32 kSecond = 43;
    static constexpr qint32 kOrganization = 3;
    static constexpr qint32 kSecondOrganization = 5;
    static constexpr qint32 kOpen = 7;

    explicit DemoScenario(TestServer& server) : ServiceScenario(server)
    {
        signIn_.setCredentials(QString::fromLatin1(kFirstPhone), QString::fromLatin1(kCode));
        // Both in a second organisation too; the third is open to the first
        // account and invites the second.
        signIn_.setAccount(kFirst, {{kOrganization, 3}, {kSecondOrganization, 3}, {kOpen, 1}});
        signIn_.addAccount(QString::fromLatin1(kSecondPhone), kSecond,
                           {{kOrganization, 3}, {kSecondOrganization, 3}, {kOpen, 2}});
        // A number new to the demo signs up and may register in the first.
        signIn_.setSignUpOrganizations({{kOrganization, 1}});
        // A third account, protected by a two-step password, may register
        // in the first too.
        signIn_.addAccount(QString::fromLatin1(kTwoStepPhone), kTwoStep, {{kOrganization, 1}});
        signIn_.setPassword(QString::fromLatin1(kTwoStepPhone), QString::fromLatin1(kPassword));
        // Sent and mailed codes are good for five minutes, as the service's.
        signIn_.setCodeLifetime(300);
        signIn_.setAccountName(kFirst, QStringLiteral("Anna"), QStringLiteral("Berg"));
        signIn_.setAccountName(kSecond, QStringLiteral("Ben"), QStringLiteral("Kaya"));
        // Both may call one to one, create channels and report spam.
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::administration::TLPermission>> rights;
        rights.append(QSharedPointer<tl::administration::TL_permissionStartP2PCall>::create());
        rights.append(QSharedPointer<tl::administration::TL_permissionCreateChannel>::create());
        rights.append(QSharedPointer<tl::administration::TL_permissionReportSpam>::create());
        const auto caller = QSharedPointer<tl::administration::TL_accountRole>::create(
            TLlong(1), TLstring("member"),
            QSharedPointer<tl::administration::TL_accountRoleTypeOrganization>::create(), rights);
        signIn_.addRole(kFirst, kOrganization, caller);
        signIn_.addRole(kSecond, kOrganization, caller);
        // The first account runs the second organisation: its only super
        // admin, who may not leave it.
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::administration::TLPermission>> running;
        running.append(QSharedPointer<tl::administration::TL_permissionManageRole>::create());
        running.append(QSharedPointer<tl::administration::TL_permissionEditRole>::create());
        running.append(
            QSharedPointer<tl::administration::TL_permissionEditOrganizationSettings>::create());
        running.append(
            QSharedPointer<tl::administration::TL_permissionInviteUserToOrganization>::create());
        signIn_.addRole(
            kFirst, kSecondOrganization,
            QSharedPointer<tl::administration::TL_accountRole>::create(
                TLlong(3), TLstring("super admin"),
                QSharedPointer<tl::administration::TL_accountRoleTypeOrganization>::create(),
                running));
        const QList<DemoAccount> accounts = {
            {kFirst, signIn_.userOf(kFirst, kOrganization), QStringLiteral("Anna"),
             QStringLiteral("Berg"), signIn_.organizationToken(kFirst, kOrganization),
             QStringLiteral("Blue Fox"), QString::fromLatin1(kFirstPhone),
             QStringLiteral("anna_berg")},
            {kSecond, signIn_.userOf(kSecond, kOrganization), QStringLiteral("Ben"),
             QStringLiteral("Kaya"), signIn_.organizationToken(kSecond, kOrganization),
             QStringLiteral("Green Owl"), QString::fromLatin1(kSecondPhone),
             QStringLiteral("ben_kaya")}};
        // The photo and the voice message the build made next to the program.
        world_ = std::make_unique<DemoWorld>(
            sessions_, signIn_, updates_, kOrganization, accounts,
            qint32(QDateTime::currentSecsSinceEpoch()),
            DemoMedia::fromFolder(QCoreApplication::applicationDirPath() +
                                  QStringLiteral("/demo-media")));
        const qint32 now = qint32(QDateTime::currentSecsSinceEpoch());
        const auto in = [&](qint32 organization, bool registered) {
            QList<DemoAccount> members = accounts;
            for (DemoAccount& member : members) {
                member.userId = member.accountId + organization;
                member.token = registered
                                   ? signIn_.organizationToken(member.accountId, organization)
                                   : QByteArray();
            }
            return members;
        };
        world_->addOrganization(kSecondOrganization, in(kSecondOrganization, true),
                                QStringLiteral("Elena"), QStringLiteral("Weiss"),
                                QStringLiteral("Garden Club"), now);
        world_->addOrganization(kOpen, in(kOpen, false), QStringLiteral("Iris"),
                                QStringLiteral("Lang"), QStringLiteral("Welcome"), now);
        const QList<QPair<qint32, QString>> directory = {
            {kOrganization, QStringLiteral("Harbour Works")},
            {kSecondOrganization, QStringLiteral("Riverside")},
            {kOpen, QStringLiteral("Open Makers")},
            {9, QStringLiteral("Northfield School")},
            {11, QStringLiteral("City Runners")}};
        for (const auto& [id, name] : directory)
            signIn_.setOrganizationName(id, name);
        world_->setDirectory(directory);
        world_->listCallsOf(relay_);
        QString unavailable;
        if (startMediaServer(&unavailable)) {
            bridge_ =
                std::make_unique<ConferenceBridge>(sessions_, updates_, janus_->url(), &signIn_);
            world_->openConferencesAt(bridge_.get());
            // An upgraded call's chat is a group of the world, numbered
            // apart from the groups the world makes.
            relay_.setNextUpgradeChatId(kFirstUpgradeChat);
            upgrades_ = std::make_unique<CallUpgrades>(relay_, *bridge_, updates_);
            world_->announceUpgradesOf(*upgrades_);
            // With a media server both may start conferences in their groups.
            tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::administration::TLPermission>>
                conferences;
            conferences.append(
                QSharedPointer<tl::administration::TL_permissionStartConferenceCall>::create());
            const auto host = QSharedPointer<tl::administration::TL_accountRole>::create(
                TLlong(2), TLstring("conference host"),
                QSharedPointer<tl::administration::TL_accountRoleTypeOrganization>::create(),
                conferences);
            signIn_.addRole(kFirst, kOrganization, host);
            signIn_.addRole(kSecond, kOrganization, host);
            QTextStream(stdout) << "media server " << janus_->url().toString() << Qt::endl;
        } else {
            janus_.reset();
            QTextStream(stdout) << "no media server, Meet Now is refused: " << unavailable
                                << Qt::endl;
        }
    }
    // The world asks the relay and the bridge: it goes first.
    ~DemoScenario() override
    {
        world_.reset();
        upgrades_.reset();
        bridge_.reset();
    }

    void serveMedia(testsupport::HttpServer& web) override { world_->serveGifsOn(web); }

    // The second account is invited into the third community again, as
    // after it declined there.
    void invite() override
    {
        QTextStream(stdout) << (world_->invite(kSecond, kOpen)
                                    ? "second account invited to community 7"
                                    : "second account not invited: registered or invited there")
                            << Qt::endl;
    }

    void gatherCrowd(int members, int intervalMs) override
    {
        world_->gatherCrowd(members, intervalMs);
    }

    QStringList instructions() const override
    {
        // The service takes one code for every account.
        return {QStringLiteral("phone %1").arg(QLatin1String(kFirstPhone)),
                QStringLiteral("code %1").arg(QLatin1String(kCode)),
                QStringLiteral("second phone %1").arg(QLatin1String(kSecondPhone)),
                QStringLiteral("second code %1").arg(QLatin1String(kCode)),
                QStringLiteral("two-step phone %1").arg(QLatin1String(kTwoStepPhone)),
                QStringLiteral("two-step password %1").arg(QLatin1String(kPassword))};
    }

private:
    static constexpr const char* kFirstPhone = "+4915123456789";
    static constexpr const char* kSecondPhone = "+4915198765432";
    static constexpr const char* kCode = "12345";
    static constexpr const char* kTwoStepPhone = "+4915155500777";
    static constexpr const char* kPassword = "harbour-2fa";
    static constexpr qint32 kTwoStep = 600;
    static constexpr qint32 kFirstUpgradeChat = 900;

    // The media server gathers on the first interface other than the
    // loopback one, unless the environment names one.
    bool startMediaServer(QString* why)
    {
        if (qEnvironmentVariableIsEmpty("BRIVOLA_TEST_MEDIA_LINK")) {
            QString name;
            QString address;
            if (!mediaLink(&name, &address)) {
                *why = QStringLiteral("no network interface besides the loopback one");
                return false;
            }
            qputenv("BRIVOLA_TEST_MEDIA_LINK", name.toLocal8Bit());
            qputenv("BRIVOLA_TEST_MEDIA_ADDRESS", address.toLocal8Bit());
        }
        janus_ = std::make_unique<testsupport::JanusRig>();
        if (janus_->start())
            return true;
        *why = janus_->error().left(300);
        return false;
    }

    // Made after the services whose methods it takes over, gone before them.
    std::unique_ptr<DemoWorld> world_;
    // The media server outlives its bridge.
    std::unique_ptr<testsupport::JanusRig> janus_;
    std::unique_ptr<ConferenceBridge> bridge_;
    // Opens the conferences of upgraded calls; gone before the bridge.
    std::unique_ptr<CallUpgrades> upgrades_;
    // Gone before the session server, sign-in and update services.
    CallRelay relay_{sessions_, signIn_, updates_};
};

}  // namespace

std::unique_ptr<Scenario> Scenario::make(const QString& name, TestServer& server)
{
    if (name == QLatin1String("signin"))
        return std::make_unique<SignInScenario>(server);
    if (name == QLatin1String("demo"))
        return std::make_unique<DemoScenario>(server);
    if (name == QLatin1String("chatsession"))
        return std::make_unique<ChatSessionScenario>(server);
    return nullptr;
}

QStringList Scenario::names()
{
    return {QStringLiteral("signin"), QStringLiteral("demo"), QStringLiteral("chatsession")};
}

}  // namespace testserver
