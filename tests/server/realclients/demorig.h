#pragma once

// The demo world on the two accounts' rig: both accounts as the world's
// people, each session's pushes taken by the test's own recorder, both keys
// signed in. A test class derives from DemoFixture<Recorder> beside QObject
// and calls startDemo() in init() and stopDemo() in cleanup().

#include "tests/server/demoworld.h"
#include "tests/server/realclients/accountsrig.h"

#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/conversation/lookups.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/transport/void.h"
#include "tl/schema/updates/userupdates.h"

#include <QTest>

#include <memory>

namespace demotest {

// The updates of a pushed user updates container and, for a full one, the
// peers it names; false, with nothing read, for a container of another kind.
inline bool readUserUpdates(tl::core::TLstream& stream,
                            QList<QSharedPointer<tl::updates::TLUserUpdate>>& updates,
                            QList<QSharedPointer<tl::TLMentionedUserEntities>>* named = nullptr)
{
    namespace up = tl::updates;
    const quint32 id = quint32(stream[stream.readCursor()]);
    if (id != up::TL_userUpdatesShort::kTypeId && id != up::TL_userUpdates::kTypeId)
        return false;
    const auto container = up::TLUserUpdates::create(stream);
    if (const auto* one = container->asUserUpdatesShort())
        updates.append(one->update);
    if (const auto* full = container->asUserUpdates()) {
        updates.append(full->updates);
        if (named)
            named->append(full->mentionedUserEntities);
    }
    return true;
}

// The names the demo tests share; a test takes them with `using namespace`.
using accountstest::AccountClient;
using accountstest::kAccountA;
using accountstest::kAccountB;
using accountstest::kOrganization;
using accountstest::kWait;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

constexpr qint32 kUserA = kAccountA + kOrganization;
constexpr qint32 kUserB = kAccountB + kOrganization;
// The world's clock.
constexpr qint32 kNow = 1800000000;

inline QString textOf(const tl::core::TLstring& value)
{
    return QString::fromStdString(value.cdata(tl::core::TLstring::kTypeId)->value);
}

inline QSharedPointer<tl::TLInputPeer> inputUser(qint32 userId)
{
    return QSharedPointer<tl::TL_inputPeerUser>::create(tl::core::TLint(userId),
                                                        tl::core::TLlong(0));
}

// A plain text message to the peer.
inline QSharedPointer<tl::messages::TLPSendMessage> textMessage(
    const QSharedPointer<tl::TLInputPeer>& peer, const QString& text, qint64 randomId)
{
    return QSharedPointer<tl::messages::TLPSendMessage>::create(
        peer,
        QSharedPointer<tl::messages::TL_inputMessageContentText>::create(
            QSharedPointer<tl::messages::TL_richText>::create(
                tl::core::TLstring(text),
                tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLTextStyle>>())),
        tl::core::TLlong(randomId), tl::core::TLBool(false));
}

// An audio-only offer of a one-to-one call to the user, with no TURN
// servers.
inline QSharedPointer<tl::calls::TLPSendOffer> offerTo(qint32 userId, const QString& sdp)
{
    namespace tc = tl::calls;
    return QSharedPointer<tc::TLPSendOffer>::create(
        inputUser(userId), QSharedPointer<tc::TL_offerContextRegularCall>::create(),
        QSharedPointer<tc::TL_offer>::create(
            tl::core::TLBool(true), tl::core::TLstring(sdp),
            QSharedPointer<tc::TL_turnConfigs>::create(
                tl::core::TLBool(false),
                tl::core::TLTypeBoxed<tl::core::TLptrVector<tc::TLTurnConfig>>())));
}

template <class Recorder>
class DemoFixture {
protected:
    // The media the build made for the demo server; a missing file or a
    // photo of another size fails the running test function.
    static void loadBuiltMedia(testserver::DemoMedia* media)
    {
        *media = testserver::DemoMedia::fromFolder(QStringLiteral(BRIVOLA_DEMO_MEDIA));
        QVERIFY2(!media->photo.isEmpty() && !media->voice.isEmpty(),
                 "the build made no demo media");
        QCOMPARE(media->photoWidth, 640);
        QCOMPARE(media->photoHeight, 400);
    }

    // A failed step fails the running test function.
    void startDemo()
    {
        rig_ = std::make_unique<accountstest::AccountsRig>();
        QVERIFY(rig_->start());
        newWorld();
        pushesA_ = QSharedPointer<Recorder>::create();
        pushesB_ = QSharedPointer<Recorder>::create();
        rig_->a.session->setGlobalCallback(pushesA_);
        rig_->b.session->setGlobalCallback(pushesB_);
        // Both keys signed in, each with a session for pushes.
        QVERIFY(rig_->a.ready());
        QVERIFY(rig_->b.ready());
        rig_->signIn->signIn(rig_->a.keyId, accountstest::kAccountA);
        rig_->signIn->signIn(rig_->b.keyId, accountstest::kAccountB);
    }

    void stopDemo()
    {
        world_.reset();
        rig_.reset();
    }

    // Replaces the world on the same rig, its history holding `media`.
    void newWorld(const testserver::DemoMedia& media = {})
    {
        world_.reset();
        world_ = std::make_unique<testserver::DemoWorld>(
            *rig_->sessions, *rig_->signIn, *rig_->updates, accountstest::kOrganization, accounts(),
            kNow, media);
    }

    // The two accounts, with the usernames given (none by default).
    QList<testserver::DemoAccount> accounts(const QString& usernameA = QString(),
                                            const QString& usernameB = QString()) const
    {
        return {{accountstest::kAccountA, kUserA, QStringLiteral("Anna"), QStringLiteral("Berg"),
                 token(accountstest::kAccountA), QStringLiteral("Blue Fox"), accountstest::kPhoneA,
                 usernameA},
                {accountstest::kAccountB, kUserB, QStringLiteral("Ben"), QStringLiteral("Kaya"),
                 token(accountstest::kAccountB), QStringLiteral("Green Owl"), accountstest::kPhoneB,
                 usernameB}};
    }

    // Sends the media under `caption` from A to B and waits for the answer.
    QSharedPointer<accountstest::AnswerCallback<tl::RVLVoid>> sendMediaToB(
        const QSharedPointer<tl::TLInputMedia>& media, quint64 randomId,
        const QString& caption = {})
    {
        return rig_->a.call<tl::RVLVoid>(
            QSharedPointer<tl::messages::TLPSendMessage>::create(
                inputUser(kUserB),
                QSharedPointer<tl::messages::TL_inputMessageContentMedia>::create(
                    QSharedPointer<tl::messages::TL_richText>::create(
                        TLstring(caption),
                        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLTextStyle>>()),
                    media),
                TLlong(randomId), tl::core::TLBool(false)),
            token(kAccountA));
    }

    accountstest::AccountClient& client(qint32 account)
    {
        return account == accountstest::kAccountA ? rig_->a : rig_->b;
    }
    QByteArray token(qint32 account) const { return rig_->token(account); }

    // What a call link's token stands for, asked by the account.
    QSharedPointer<
        accountstest::AnswerCallback<tl::conversation::TLConferenceCallInvitationTokenInfo>>
    callLinkInfo(qint32 account, const QString& link)
    {
        return client(account).template call<tl::conversation::TLConferenceCallInvitationTokenInfo>(
            QSharedPointer<tl::conversation::TLPGetConferenceCallInvitationTokenInfo>::create(
                TLstring(link)),
            token(account));
    }
    // "error <type id>" of a refused call.
    template <class Answer>
    static QString refusal(const accountstest::AnswerCallback<Answer>& answer)
    {
        return QStringLiteral("error %1")
            .arg(answer.error.tlError() ? answer.error.tlError()->typeId() : 0u);
    }

    // The world takes over the update service's user stream and sending.
    std::unique_ptr<accountstest::AccountsRig> rig_;
    std::unique_ptr<testserver::DemoWorld> world_;
    QSharedPointer<Recorder> pushesA_;
    QSharedPointer<Recorder> pushesB_;
};

}  // namespace demotest
