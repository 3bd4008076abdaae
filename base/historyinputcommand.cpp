#include "base/historyinputcommand.h"

#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/context/contextcontroller.h"
#include "base/history/draft.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "config/runtimeconfig.h"
#include "filetasks/filetasksmanager.h"
#include "filetasks/uploadtasks.h"
#include "tl/schema/root/messagemedia.h"

#include <QCoreApplication>
#include <QPointer>

namespace crv::base {
namespace {

qint32 lengthLimit()
{
    return config::runtimeConfig().maxMessageLength;
}

ContextController* controllerOf(History* history)
{
    Context* context = history ? history->context() : nullptr;
    return context ? context->controller() : nullptr;
}

// A history that still has its peer.
bool hasPeer(const History* history)
{
    return history && history->peer();
}

// One whose peer also takes new messages.
bool isWritable(const History* history)
{
    return hasPeer(history) && !history->peer()->isReadOnly();
}

// The history of `peer` in `context` as it stands now; null once either
// is gone.
History* historyAgain(const QPointer<Context>& context, const PeerId& peer)
{
    if (!context || !context->model())
        return nullptr;
    History* history = context->model()->history(peer, false);
    return hasPeer(history) ? history : nullptr;
}

}  // namespace

HistoryInputCommand::~HistoryInputCommand() = default;

QList<qsizetype> HistoryCommandSendMessage::pieceStarts(const QString& text, qint32 limit)
{
    QList<qsizetype> starts;
    const qsizetype length = text.size();
    if (length == 0)
        return starts;
    if (limit <= 0)
        return {0};
    for (qsizetype offset = 0; offset < length;) {
        starts.append(offset);
        qsizetype end = offset + limit;
        if (end < length && text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
            end += end - 1 > offset ? -1 : 1;
        offset = end;
    }
    return starts;
}

void HistoryCommandSendMessage::sendText(History* history, const QString& text,
                                         const QSharedPointer<tl::TLMessageMedia>& media,
                                         const QSharedPointer<tl::TLInputMedia>& inputMedia)
{
    if (!hasPeer(history) || text.isEmpty())
        return;
    ContextController* controller = controllerOf(history);
    if (!controller)
        return;
    const QList<qsizetype> starts = pieceStarts(text, lengthLimit());
    const PeerId peer = history->peerId();
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1] : text.size();
        const QString piece = text.mid(starts[i], end - starts[i]);
        if (i == 0)
            controller->sendMessage(peer, piece, media, inputMedia);
        else
            controller->sendMessage(peer, piece, QSharedPointer<tl::TL_messageMediaEmpty>::create(),
                                    QSharedPointer<tl::TLInputMedia>());
    }
}

void HistoryCommandSendMessage::sendAsDocument(History* history, const QString& text)
{
    if (!hasPeer(history))
        return;
    FileTasksManager::instance()->addTask(
        QSharedPointer<LongTextUploadTask>::create(history->context(), history->peerId(), text));
}

HistoryInputCommand::Result HistoryCommandSendMessage::execute(
    History* history, const QString& text, const QSharedPointer<tl::TLMessageMedia>& media,
    const QSharedPointer<tl::TLInputMedia>& inputMedia)
{
    if (!hasPeer(history))
        return NotPossible;
    if (text.isEmpty())
        return Done;
    if (text.size() < lengthLimit()) {
        sendText(history, text, media, inputMedia);
        return Done;
    }
    // The answer may come after the history is gone: it is looked up again
    // by its peer in the context, which may be gone too.
    const QPointer<Context> context(history->context());
    const PeerId peer = history->peerId();
    ConfirmationRequest request;
    request.text =
        QCoreApplication::translate("crv::RVApp", "Do you want to send long message as document?");
    request.buttons = 1;
    request.colorIndex = 0;
    request.replaceAll = false;
    request.onConfirm = [context, peer, text] {
        if (History* again = historyAgain(context, peer))
            sendAsDocument(again, text);
    };
    request.onCancel = [context, peer, text, media, inputMedia] {
        if (History* again = historyAgain(context, peer))
            sendText(again, text, media, inputMedia);
    };
    // Closed unanswered: nothing is sent, and the text goes back to the
    // composer unless something else was typed meanwhile.
    request.onDismiss = [context, peer, text] {
        History* again = historyAgain(context, peer);
        if (again && (!again->draft() || again->draft()->text().isEmpty()))
            again->setDraftText(text);
    };
    UiFacade::instance()->requestConfirmation(request);
    return Done;
}

HistoryCommandForward::HistoryCommandForward(const QList<HistoryMessage*>& messages)
    : messages_(messages)
{
}

HistoryInputCommand::Result HistoryCommandForward::execute(
    History* history, const QString& text, const QSharedPointer<tl::TLMessageMedia>& media,
    const QSharedPointer<tl::TLInputMedia>& inputMedia)
{
    if (!isWritable(history) || messages_.isEmpty())
        return NotPossible;
    if (ContextController* controller = controllerOf(history))
        controller->forwardMessages(messages_.first()->peerId(), history->peerId(), messages_);
    HistoryCommandSendMessage::sendText(history, text, media, inputMedia);
    return Done;
}

HistoryCommandEdit::HistoryCommandEdit(HistoryMessage* message) : message_(message) {}

HistoryInputCommand::Result HistoryCommandEdit::execute(
    History* history, const QString& text, const QSharedPointer<tl::TLMessageMedia>&,
    const QSharedPointer<tl::TLInputMedia>& inputMedia)
{
    if (!isWritable(history) || !message_)
        return NotPossible;
    if (text.size() > lengthLimit())
        return TextTooLong;
    if (ContextController* controller = controllerOf(history))
        controller->editMessage(history->peerId(), message_->id(), text, inputMedia);
    return Done;
}

HistoryCommandReplyTo::HistoryCommandReplyTo(HistoryMessage* message) : message_(message) {}

HistoryInputCommand::Result HistoryCommandReplyTo::execute(
    History* history, const QString& text, const QSharedPointer<tl::TLMessageMedia>& media,
    const QSharedPointer<tl::TLInputMedia>& inputMedia)
{
    if (!isWritable(history) || !message_)
        return NotPossible;
    if (text.isEmpty())
        return Done;
    if (text.size() > lengthLimit())
        return TextTooLong;
    if (ContextController* controller = controllerOf(history))
        controller->sendMessageReply(history->peerId(), message_->id(), text, media, inputMedia);
    return Done;
}

}  // namespace crv::base
