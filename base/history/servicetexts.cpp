/*
 * Builds the text of a service message from its protocol action and fetches the photo of a photo
 * change. serviceLine() gathers the sender with senderInfo(), then tries the action types one
 * after another and returns at the first match, leaving wording with several cases to small
 * helpers. Names are looked up in the model, with placeholders for those it does not know. The
 * helpers return plain text; serviceMessageText() escapes the finished line once.
 */
#include "base/history/servicetexts.h"

#include "app/core/applog.h"
#include "app/core/textutils.h"
#include "base/context/context.h"
#include "base/model/anonymoususer.h"
#include "base/model/participants.h"
#include "base/model/peerdata.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "gui/core/durationtext.h"
#include "gui/text/richtext.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/participants.h"
#include "tl/schema/root/messageactions.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/senders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>

namespace crv::base {

namespace {

constexpr const char* kLog = "chat::history";

// The texts belong to the history's translation context.
struct HistoryTexts {
    // The class name given here and the source strings together form the lookup key of a
    // translation, so changing either one loses the translated text.
    Q_DECLARE_TR_FUNCTIONS(History)
};

QString unknownName()
{
    // Stands in for senders and users the model does not know; it is not passed through tr().
    return QStringLiteral("Unknown");
}

QString timeText(qint32 date)
{
    // The date is in seconds since the epoch and is shown as local time.
    return crv::formatDateTime(QDateTime::fromSecsSinceEpoch(date), QStringLiteral("hh:mm"));
}

// What the action needs to know about who sent the message.
struct SenderInfo {
    RVSender* sender = nullptr;
    QString name;
    bool isSelf = false;
    // The sending user's id, or the anonymous sender's; 0 for none.
    qint64 userId = 0;
    // Taken from the message itself, so it is set even when the model does not know the sender. It
    // is compared only with anonymous ids, and userId only with user ids.
    qint64 anonymousId = 0;
};

SenderInfo senderInfo(RVModel* model, const tl::TL_messageService& message)
{
    SenderInfo info;
    info.sender = model ? model->sender(message.fromId, false) : nullptr;
    info.name = info.sender ? info.sender->name() : unknownName();
    RVPeerData* self = model ? model->selfUser() : nullptr;
    // The own user is recognised by being the same sender object, not by comparing ids. Without a
    // model or a known sender this stays false, and calls then read as incoming.
    info.isSelf = info.sender && self && self->toSender() == info.sender;
    if (info.sender) {
        // A sender whose peer is not a user leaves the id at 0, which addedText() and
        // removedText() take as no id to compare.
        if (RVPeerData* peer = info.sender->peer(); peer && peer->toUser())
            info.userId = peer->id();
    }
    if (message.fromId) {
        if (tl::TL_senderIdAnonymousUser* anonymous = message.fromId->asSenderIdAnonymousUser())
            info.anonymousId = qint64(anonymous->anonUserId.value);
    }
    return info;
}

using ChatParticipants = tl::core::TLptrVector<tl::TLChatParticipant>;
using AnonymousParticipants =
    tl::core::TLptrVector<tl::anonymous::TLAnonymousConversationParticipant>;

QList<qint64> userIds(const ChatParticipants& participants)
{
    QList<qint64> ids;
    ids.reserve(participants.size());
    for (const auto& participant : participants) {
        // Empty entries are dropped, so the result can be shorter than the participant list. The
        // tests for a single id and the joined names both work on this filtered list.
        if (participant)
            ids.append(participant->userId.value);
    }
    return ids;
}

QList<qint64> anonymousIds(const AnonymousParticipants& participants)
{
    QList<qint64> ids;
    ids.reserve(participants.size());
    for (const auto& participant : participants) {
        // An entry without an id is dropped too, as there would be nothing to look up.
        if (participant && participant->participantId)
            ids.append(qint64(participant->participantId->anonUserId.value));
    }
    return ids;
}

QString addedText(const SenderInfo& sender, qint64 senderId, const QList<qint64>& ids,
                  const QString& names)
{
    // Someone who adds only themselves has joined: sender 7 with ids {7} joined, with {7, 8} or
    // {8} added. The test against 0 keeps a sender without an id from matching an id of 0.
    if (ids.size() == 1 && senderId != 0 && ids.first() == senderId)
        return HistoryTexts::tr("%0 joined group").arg(sender.name);
    // Both values go into one arg() call, which replaces the markers in a single pass. Chained
    // calls would also replace a "%1" that is part of the sender's name.
    return HistoryTexts::tr("%0 added %1").arg(sender.name, names);
}

QString removedText(const SenderInfo& sender, qint64 senderId, const QList<qint64>& ids,
                    const QString& names)
{
    // There are three outcomes: sender 7 with ids {7} left, with {7, 8} removed others and left,
    // with {8} only removed.
    if (senderId != 0 && ids.contains(senderId)) {
        if (ids.size() == 1)
            return HistoryTexts::tr("%0 left group").arg(sender.name);
        return HistoryTexts::tr("%0 removed %1 and left group").arg(sender.name, names);
    }
    return HistoryTexts::tr("%0 removed %1").arg(sender.name, names);
}

// The call's other side as the cancel text names it.
QString cancelText(const SenderInfo& sender, const RVModel* model,
                   const tl::calls::TLCallParticipant* participant)
{
    // The own cancellation is settled first; the participant matters only when someone else
    // cancelled.
    if (sender.isSelf)
        return HistoryTexts::tr("Call cancelled");
    if (participant) {
        // The cast is there because the accessor is called on a non-const object; the participant
        // is only read. If it is the current user the call reads as rejected, otherwise as missed.
        if (tl::calls::TL_callParticipantAnonymousUser* anonymous =
                const_cast<tl::calls::TLCallParticipant*>(participant)
                    ->asCallParticipantAnonymousUser()) {
            if (anonymous->participantId &&
                anonymous->participantId->asAnonymousParticipantIdSelf())
                return HistoryTexts::tr("Call rejected");
            return HistoryTexts::tr("Call missed");
        }
        if (tl::calls::TL_callParticipantUser* user =
                const_cast<tl::calls::TLCallParticipant*>(participant)->asCallParticipantUser()) {
            // Without a model the own id cannot be compared, so the call counts as missed.
            if (model && model->selfUserId() == qint64(user->userId.value))
                return HistoryTexts::tr("Call rejected");
            return HistoryTexts::tr("Call missed");
        }
    }
    // Reached with no participant, or with one of neither kind handled above.
    return HistoryTexts::tr("Call missed");
}

QString initiatorName(const RVModel* model,
                      const QSharedPointer<tl::calls::conference::TLConferenceParticipantId>& id)
{
    const QString unknown = QStringLiteral("???");
    if (!id)
        return unknown;
    if (tl::calls::conference::TL_conferenceParticipantId* user = id->asConferenceParticipantId()) {
        const qint64 userId = user->userId.value;
        const RVUser* known = model ? model->user(userId) : nullptr;
        // A known user also proves that there is a model, which the next test uses without
        // checking again.
        if (!known)
            return unknown;
        if (model->selfUserId() == userId)
            return HistoryTexts::tr("You");
        return known->name();
    }
    if (tl::calls::conference::TL_conferenceParticipantIdAnonymous* anonymous =
            id->asConferenceParticipantIdAnonymous()) {
        // The own anonymous identity; other anonymous users are not in the
        // model.
        if (anonymous->participantId && anonymous->participantId->asAnonymousParticipantIdSelf())
            return HistoryTexts::tr("You");
        return unknown;
    }
    return unknown;
}

QString unknownAction(const tl::TLMessageAction* action)
{
    // A message with no action at all is logged with id 0.
    const quint32 id = action ? action->typeId() : 0;
    // The id is padded to eight hex digits, so 0x1a2b is logged as 0x00001a2b.
    AppLog::instance()->msgv(kLog, AppLog::Warn, true, LogNormal,
                             QStringLiteral("unknown service message: 0x"),
                             QStringLiteral("%1").arg(id, 8, 16, QLatin1Char('0')));
    // The reader sees these dashes in place of a text, so the message still takes up a line in the
    // chat.
    return QStringLiteral("---");
}

}  // namespace

QString userNames(const RVModel* model, const QList<qint64>& ids)
{
    QStringList names;
    names.reserve(ids.size());
    for (qint64 id : ids) {
        const RVUser* user = model ? model->user(id) : nullptr;
        // Each id yields one entry, in the given order, so an unknown user shows as a placeholder
        // instead of shortening the list.
        names.append(user ? user->name() : unknownName());
    }
    return names.join(QStringLiteral(", "));
}

QString anonymousUserNames(const RVModel* model, const QList<qint64>& ids)
{
    QStringList names;
    names.reserve(ids.size());
    for (qint64 id : ids) {
        // Anonymous ids have a lookup of their own in the model; passing them to userNames() would
        // search among the ordinary users.
        const anonymous::RVAnonymousUser* user = model ? model->anonymousUser(id) : nullptr;
        names.append(user ? user->name() : unknownName());
    }
    return names.join(QStringLiteral(", "));
}

namespace {

// Each accessor gives null unless the action is of its type. A new action type needs a branch of
// its own before the last return, or it is logged as unknown and shown as dashes.
QString serviceLine(RVModel* model, const RVPeerData* peer, const tl::TL_messageService& message)
{
    tl::TLMessageAction* action = message.action.get();
    if (!action)
        return unknownAction(nullptr);
    const SenderInfo sender = senderInfo(model, message);
    // Without a peer the wording for groups is used.
    const bool inChannel = peer && peer->isChannel();

    if (action->asMessageActionChatCreate())
        return HistoryTexts::tr("%0 created the group").arg(sender.name);
    if (action->asMessageActionChannelCreate())
        return HistoryTexts::tr("%0 created the channel").arg(sender.name);
    if (action->asMessageActionAnonymousChatCreate())
        return HistoryTexts::tr("Conversation created");
    if (auto* add = action->asMessageActionChatAddUsers()) {
        // The ids are collected once, since both the choice of wording and the list of names
        // depend on them.
        const QList<qint64> ids = userIds(add->participants);
        return addedText(sender, sender.userId, ids, userNames(model, ids));
    }
    if (auto* add = action->asMessageActionAnonymousConversationAddParticipants()) {
        const QList<qint64> ids = anonymousIds(add->participants);
        return addedText(sender, sender.anonymousId, ids, anonymousUserNames(model, ids));
    }
    if (auto* remove = action->asMessageActionChatDeleteUsers()) {
        const QList<qint64> ids = userIds(remove->participants);
        return removedText(sender, sender.userId, ids, userNames(model, ids));
    }
    if (auto* remove = action->asMessageActionAnonymousConversationDeleteParticipants()) {
        const QList<qint64> ids = anonymousIds(remove->participants);
        return removedText(sender, sender.anonymousId, ids, anonymousUserNames(model, ids));
    }
    // Here the sender is always named apart from the others; no case is made for a sender who is
    // in the list.
    if (auto* admins = action->asMessageActionConversationAddAdmins())
        return HistoryTexts::tr("%0 granted administrator permissions to %1")
            .arg(sender.name, userNames(model, userIds(admins->participants)));
    if (auto* admins = action->asMessageActionAnonymousConversationAddAdmins())
        return HistoryTexts::tr("%0 granted administrator permissions to %1")
            .arg(sender.name, anonymousUserNames(model, anonymousIds(admins->participants)));
    if (auto* admins = action->asMessageActionConversationDeleteAdmins())
        return HistoryTexts::tr("%0 revoked administrator permissions from %1")
            .arg(sender.name, userNames(model, userIds(admins->participants)));
    if (auto* admins = action->asMessageActionAnonymousConversationDeleteAdmins())
        return HistoryTexts::tr("%0 revoked administrator permissions from %1")
            .arg(sender.name, anonymousUserNames(model, anonymousIds(admins->participants)));
    // A true value means that all members become admins, a false one that they are regular members
    // again.
    if (auto* democracy = action->asMessageActionChatEditDemocracy())
        return HistoryTexts::tr("%0 made all members %1")
            .arg(sender.name, democracy->democracy.value ? HistoryTexts::tr("admins")
                                                         : HistoryTexts::tr("regular"));
    if (auto* title = action->asMessageActionConversationEditTitle()) {
        // Direction marks inside a title would act on the text around it and could reorder the
        // rest of the line, so they are taken out before the title is put between the quotes.
        const QString text = withoutDirectionalFormatting(
            QString::fromStdString(title->title.cdata(tl::core::TLstring::kTypeId)->value));
        return (inChannel ? HistoryTexts::tr("%0 changed channel name to \"%1\"")
                          : HistoryTexts::tr("%0 changed group name to \"%1\""))
            .arg(sender.name, text);
    }
    if (auto* photo = action->asMessageActionConversationEditPhoto()) {
        // Both a missing photo and an explicitly empty one mean that the photo was removed.
        const bool removed = !photo->photo || photo->photo->asPhotoEmpty();
        return (inChannel ? HistoryTexts::tr("%0 %1 channel photo")
                          : HistoryTexts::tr("%0 %1 group photo"))
            .arg(sender.name, removed ? HistoryTexts::tr("removed") : HistoryTexts::tr("changed"));
    }
    if (action->asMessageActionContactJoined()) {
        // With no context to ask, the organization's name is left empty and the rest of the line
        // still appears.
        const Context* context = model ? model->context() : nullptr;
        return HistoryTexts::tr("%0 just joined %1")
            .arg(sender.name, context ? context->organizationName() : QString());
    }
    if (auto* code = action->asMessageActionAuthCode())
        return HistoryTexts::tr("Account verification code: %0").arg(code->code.value);
    // The direction depends on who sent the message, and the time is the message's own date.
    if (action->asMessageActionCallCreate())
        return HistoryTexts::tr("%0 call at %1")
            .arg(sender.isSelf ? HistoryTexts::tr("Outgoing") : HistoryTexts::tr("Incoming"),
                 timeText(message.date.value));
    // The creator may be missing here; cancelText() takes null and falls back to a missed call.
    if (auto* cancel = action->asMessageActionCallCancel())
        return HistoryTexts::tr("%0 at %1")
            .arg(cancelText(sender, model, cancel->creatorParticipant.get()),
                 timeText(message.date.value));
    if (auto* finish = action->asMessageActionCallFinish())
        return HistoryTexts::tr("Call ended (%0) at %1")
            .arg(gui::formatDuration(finish->duration.value), timeText(message.date.value));
    if (action->asMessageActionCallUpgraded())
        return HistoryTexts::tr("Call upgraded to conference at %0")
            .arg(timeText(message.date.value));
    if (action->asMessageActionCallParticipantConnected())
        return HistoryTexts::tr("Call participant connected");
    if (action->asMessageActionCallParticipantDisconnected())
        return HistoryTexts::tr("Call participant disconnected");
    if (auto* created = action->asMessageActionConferenceCallCreated())
        return HistoryTexts::tr("%0 started a conference")
            .arg(initiatorName(model, created->createdBy));
    if (auto* finished = action->asMessageActionConferenceCallFinished())
        return HistoryTexts::tr("Conference ended (%0)")
            .arg(gui::formatDuration(finished->duration.value));
    if (action->asMessageActionConferenceCallCancelled())
        return HistoryTexts::tr("Conference canceled");
    return unknownAction(action);
}

}  // namespace

QString serviceMessageText(RVModel* model, const RVPeerData* peer,
                           const tl::TL_messageService& message)
{
    // The whole line is escaped after names and titles are in it, so markup characters in them
    // show as plain text. Escaping in a helper as well would do it twice.
    return gui::inInterfaceDirection(gui::markupEscaped(serviceLine(model, peer, message)));
}

RVPhotoMedia* serviceMessagePhoto(RVModel* model, const tl::TL_messageService& message)
{
    // Any action other than a photo change, or none, also gives null, so the result can be passed
    // on for every service message.
    if (!model || !message.action)
        return nullptr;
    tl::TL_messageActionConversationEditPhoto* change =
        message.action->asMessageActionConversationEditPhoto();
    return change ? model->addPhoto(change->photo) : nullptr;
}

}  // namespace crv::base
