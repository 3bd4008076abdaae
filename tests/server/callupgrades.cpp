#include "tests/server/callupgrades.h"

#include "tests/base/history/messagerig.h"
#include "tests/server/callrelay.h"
#include "tests/server/conferencebridge.h"
#include "tests/server/updateservice.h"
#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/service.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/messageactions.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/updates/userupdates.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>

namespace testserver {

namespace {

namespace conf = tl::calls::conference;
namespace up = tl::updates;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

// The new chat of an upgrade: the call's two sides and the added users.
QSharedPointer<tl::TLChat> chatOf(const CallUpgrade& upgrade, qint32 date)
{
    return QSharedPointer<tl::TL_chatPrivate>::create(
        TLint(upgrade.chatId), TLstring(QStringLiteral("Call")), TLstring(QString()), TLBool(true),
        QSharedPointer<tl::TL_roleRegular>::create(), TLint(0),
        QSharedPointer<tl::TL_photoEmpty>::create(), TLint(2 + qint32(upgrade.userIds.size())),
        TLint(1), TLint(date), QSharedPointer<tl::calls::TL_callRingPolicyRegular>::create(),
        TLstring(QString()), QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create(),
        TLBool(true));
}

}  // namespace

struct CallUpgradesState {
    // On the server thread, outside every lock: the service messages of an
    // upgrade whose conference `callId` is ready.
    void announce(const CallUpgrade& upgrade, qint64 callId);
    qint32 takeMessageId()
    {
        QMutexLocker lock(&mutex);
        return nextMessageId++;
    }

    QMutex mutex;
    UpdateService* updates = nullptr;
    std::function<void(const CallUpgrade&, qint64)> announcer;
    qint32 nextMessageId = 1;
};

void CallUpgradesState::announce(const CallUpgrade& upgrade, qint64 callId)
{
    const qint32 org = upgrade.organizationId;
    const qint32 date = qint32(QDateTime::currentSecsSinceEpoch());
    const auto message = [this, &upgrade, date](const QSharedPointer<tl::TLPeer>& to,
                                                const QSharedPointer<tl::TLMessageAction>& action) {
        return QSharedPointer<up::TL_userUpdateNewMessage>::create(
            TLint(upgrade.organizationId),
            QSharedPointer<tl::TL_messageService>::create(
                TLBool(false), TLBool(false), TLint(takeMessageId()),
                msgrig::senderOf(upgrade.userId), to, TLint(date), action),
            TLlong(0), TLint(0));
    };
    const auto upgraded = QSharedPointer<tl::TL_messageActionCallUpgraded>::create(
        TLlong(quint64(upgrade.callId)), TLint(upgrade.chatId), TLint(0));
    const PushPolicy held{Container::Full, true};
    QList<qint32> seqs;
    // Each side's one-to-one conversation is named by the other side.
    seqs.append(updates->appendUser(
        org, message(QSharedPointer<tl::TL_peerUser>::create(TLint(upgrade.peerUserId)), upgraded),
        held));
    seqs.append(updates->appendUser(
        org, message(QSharedPointer<tl::TL_peerUser>::create(TLint(upgrade.userId)), upgraded),
        held));
    const auto created = QSharedPointer<tl::TL_messageActionConferenceCallCreated>::create(
        TLlong(quint64(callId)),
        QSharedPointer<conf::TL_conferenceParticipantId>::create(TLint(upgrade.userId)),
        QSharedPointer<conf::TL_conferenceCallTypeDemocracy>::create(TLBool(false)), TLBool(true),
        QSharedPointer<conf::TL_conferenceCallServiceJanus>::create());
    auto mentioned = QSharedPointer<tl::TL_mentionedUserEntities>::create();
    mentioned->chats.append(chatOf(upgrade, date));
    seqs.append(updates->appendUser(
        org, message(QSharedPointer<tl::TL_peerChat>::create(TLint(upgrade.chatId)), created), held,
        mentioned));
    for (quint64 key : {upgrade.keyId, upgrade.peerKeyId}) {
        if (key != 0)
            updates->pushUserTo(key, org, seqs, Container::Full);
    }
}

CallUpgrades::CallUpgrades(CallRelay& relay, ConferenceBridge& bridge, UpdateService& updates)
    : relay_(relay), state_(std::make_shared<CallUpgradesState>())
{
    state_->updates = &updates;
    std::weak_ptr<CallUpgradesState> weak = state_;
    relay_.setUpgradeListener([weak, &bridge](const CallUpgrade& upgrade) {
        bridge.openConference(
            upgrade.organizationId, upgrade.chatId,
            [weak, upgrade](qint64 callId) {
                const auto state = weak.lock();
                if (!state)
                    return;
                std::function<void(const CallUpgrade&, qint64)> announcer;
                {
                    QMutexLocker lock(&state->mutex);
                    announcer = state->announcer;
                }
                if (announcer)
                    announcer(upgrade, callId);
                else
                    state->announce(upgrade, callId);
            },
            upgrade.userId);
    });
}

void CallUpgrades::setAnnouncer(std::function<void(const CallUpgrade&, qint64)> announcer)
{
    QMutexLocker lock(&state_->mutex);
    state_->announcer = std::move(announcer);
}

CallUpgrades::~CallUpgrades()
{
    relay_.setUpgradeListener({});
}

}  // namespace testserver
