/*
 * Keeps unsent chat input as drafts of four kinds and converts them to and from the server
 * protocol. Draft::fromTL picks the class from the kind of server draft and files the messages it
 * carries in the model, so that the draft can point at them; toInputMessageDraft goes the other
 * way and sends ids. Text and date live in the base class and the targets in the subclasses.
 * Targets are plain pointers, so the messages and peers must outlive the drafts that use them.
 */
#include "base/history/draft.h"

#include "base/historyinputcommand.h"

#include "app/core/clock.h"
#include "base/context/context.h"
#include "base/context/contextcontroller.h"
#include "base/history/historymessage.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/tltext.h"
#include "base/values/peerid.h"
#include "tl/schema/messages/drafts.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/root/messages.h"

namespace crv::base {

namespace {

qint32 now()
{
    // Server time, so that dates set here can be compared with those arriving in server drafts.
    return appClock()->serverTime();
}

// The model's message item filed from a server message, or null.
HistoryMessage* fileMessage(RVModel* model, const QSharedPointer<tl::TLMessage>& message)
{
    if (!model || !message)
        return nullptr;
    HistoryBaseMessage* item = model->addMessage(message, true);
    if (!item || !item->isMessage())
        return nullptr;
    // The isMessage test above is what makes this cast valid.
    return static_cast<HistoryMessage*>(item);
}

QString textOf(const tl::messages::TLNonEmptyDraft& draft)
{
    const QSharedPointer<tl::messages::TLRichText> text = draft.text();
    return text ? fromTLstring(text->text) : QString();
}

}  // namespace

Draft::Draft(const QString& text, qint32 date) : text_(text), date_(date) {}

Draft::~Draft() = default;

bool Draft::equals(const Draft* other) const
{
    // The type is compared here so that subclasses may cast other to their own class once this has
    // returned true; they have to call it first.
    return other && other->type() == type() && other->text_ == text_;
}

bool Draft::setText(const QString& text)
{
    if (text == text_)
        return false;
    text_ = text;
    // The date moves only with a real change, so setting the same text again does not make the
    // draft look newer.
    date_ = now();
    return true;
}

QSharedPointer<tl::messages::TLRichText> Draft::richText() const
{
    return ContextController::makeRichText(text_);
}

std::unique_ptr<Draft> Draft::fromTL(const QSharedPointer<tl::messages::TLMessageDraft>& draft,
                                     Context* context)
{
    if (!draft)
        return nullptr;
    RVModel* model = context ? context->model() : nullptr;
    // A plain draft needs no model, so it can be built with a null context; the other kinds come
    // out null then.
    if (tl::messages::TL_messageDraft* plain = draft->asMessageDraft())
        return std::make_unique<DraftMessage>(textOf(*plain), plain->date_.value);
    if (tl::messages::TL_messageDraftEdit* edit = draft->asMessageDraftEdit()) {
        HistoryMessage* message = fileMessage(model, edit->original);
        if (!message)
            return nullptr;
        return std::make_unique<DraftEdit>(textOf(*edit), edit->date_.value, message);
    }
    if (tl::messages::TL_messageDraftReply* reply = draft->asMessageDraftReply()) {
        HistoryMessage* message = fileMessage(model, reply->replyTo);
        if (!message)
            return nullptr;
        return std::make_unique<DraftReply>(textOf(*reply), reply->date_.value, message);
    }
    if (tl::messages::TL_messageDraftForward* forward = draft->asMessageDraftForward()) {
        QList<HistoryMessage*> messages;
        for (const QSharedPointer<tl::TLMessage>& original : forward->originals) {
            // An original that cannot be filed is skipped, so three originals may give a forward
            // of two. An unresolved source refuses the whole draft instead, though the messages
            // filed by then stay in the model.
            if (HistoryMessage* message = fileMessage(model, original))
                messages.append(message);
        }
        const PeerId sourceId = toPeerId(forward->source);
        RVPeerData* source = model ? model->findPeer(sourceId.type, sourceId.id) : nullptr;
        if (!source)
            return nullptr;
        return std::make_unique<DraftForward>(textOf(*forward), source, forward->date_.value,
                                              messages);
    }
    return nullptr;
}

DraftMessage::DraftMessage(const QString& text) : Draft(text, now()) {}

DraftMessage::DraftMessage(const QString& text, qint32 date) : Draft(text, date) {}

std::unique_ptr<Draft> DraftMessage::clone() const
{
    // The dated constructor keeps the original date; the one without a date would stamp the
    // current time.
    return std::make_unique<DraftMessage>(text(), date());
}

QSharedPointer<tl::messages::TLInputMessageDraft> DraftMessage::toInputMessageDraft() const
{
    return QSharedPointer<tl::messages::TL_inputMessageDraft>::create(richText());
}

DraftOnMessage::DraftOnMessage(const QString& text, qint32 date, HistoryMessage* message)
    : Draft(text, date), message_(message)
{
}

bool DraftOnMessage::equals(const Draft* other) const
{
    // The cast is reached only after the base has matched the type, which is EditType or ReplyType
    // here, and both classes derive from DraftOnMessage. Targets are compared as pointers, not by
    // id.
    return Draft::equals(other) && static_cast<const DraftOnMessage*>(other)->message_ == message_;
}

qint32 DraftOnMessage::messageId() const
{
    // Read from the message on each call, not stored at construction, so a request carries the id
    // the message has at that moment.
    return message_ ? message_->id() : 0;
}

// Used for a draft that begins now; fromTL and clone take the dated constructor below.
DraftEdit::DraftEdit(const QString& text, HistoryMessage* message)
    : DraftOnMessage(text, now(), message)
{
}

DraftEdit::DraftEdit(const QString& text, qint32 date, HistoryMessage* message)
    : DraftOnMessage(text, date, message)
{
}

std::unique_ptr<Draft> DraftEdit::clone() const
{
    return std::make_unique<DraftEdit>(text(), date(), message());
}

QSharedPointer<tl::messages::TLInputMessageDraft> DraftEdit::toInputMessageDraft() const
{
    return QSharedPointer<tl::messages::TL_inputMessageDraftEdit>::create(
        richText(), tl::core::TLint(messageId()));
}

DraftReply::DraftReply(const QString& text, HistoryMessage* message)
    : DraftOnMessage(text, now(), message)
{
}

DraftReply::DraftReply(const QString& text, qint32 date, HistoryMessage* message)
    : DraftOnMessage(text, date, message)
{
}

std::unique_ptr<Draft> DraftReply::clone() const
{
    return std::make_unique<DraftReply>(text(), date(), message());
}

QSharedPointer<tl::messages::TLInputMessageDraft> DraftReply::toInputMessageDraft() const
{
    return QSharedPointer<tl::messages::TL_inputMessageDraftReply>::create(
        richText(), tl::core::TLint(messageId()));
}

DraftForward::DraftForward(const QString& text, RVPeerData* source,
                           const QList<HistoryMessage*>& messages)
    : Draft(text, now()), source_(source), messages_(messages)
{
}

DraftForward::DraftForward(const QString& text, RVPeerData* source, qint32 date,
                           const QList<HistoryMessage*>& messages)
    : Draft(text, date), source_(source), messages_(messages)
{
}

std::unique_ptr<Draft> DraftForward::clone() const
{
    return std::make_unique<DraftForward>(text(), source_, date(), messages_);
}

QSharedPointer<tl::messages::TLInputMessageDraft> DraftForward::toInputMessageDraft() const
{
    tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLint>> ids;
    // Ids follow the order of messages_. Entries must not be null; fromTL keeps to that by
    // appending only messages it could file.
    for (const HistoryMessage* message : messages_)
        ids.append(tl::core::TLint(message->id()));
    // Without a source the request gets a null input peer. fromTL does not build such a draft, but
    // the constructors accept one.
    return QSharedPointer<tl::messages::TL_inputMessageDraftForward>::create(
        richText(), source_ ? source_->inputPeer() : QSharedPointer<tl::TLInputPeer>(), ids);
}

bool DraftForward::equals(const Draft* other) const
{
    // As in DraftOnMessage, the base call has to come first to make the cast valid.
    return Draft::equals(other) && static_cast<const DraftForward*>(other)->messages_ == messages_;
}

std::unique_ptr<HistoryInputCommand> DraftMessage::createCommand() const
{
    return std::make_unique<HistoryCommandSendMessage>();
}

std::unique_ptr<HistoryInputCommand> DraftEdit::createCommand() const
{
    return std::make_unique<HistoryCommandEdit>(message());
}

std::unique_ptr<HistoryInputCommand> DraftReply::createCommand() const
{
    return std::make_unique<HistoryCommandReplyTo>(message());
}

std::unique_ptr<HistoryInputCommand> DraftForward::createCommand() const
{
    // The command gets the messages alone; source_ is not handed over.
    return std::make_unique<HistoryCommandForward>(messages_);
}

}  // namespace crv::base
