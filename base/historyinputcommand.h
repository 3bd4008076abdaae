#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>

namespace tl {
class TLInputMedia;
class TLMessageMedia;
}  // namespace tl

namespace crv::base {

class History;
class HistoryMessage;

// One way of sending what the composer holds: a new message, a forward, an
// edit or a reply. Made for one send by its caller, which deletes it after
// `execute`; the history and messages it points at belong to the model.
// GUI thread only.
class HistoryInputCommand {
public:
    enum Result { Done = 0, TextTooLong = 1, NotPossible = 2 };

    virtual ~HistoryInputCommand();

    // Returns before any request is answered.
    virtual Result execute(History* history, const QString& text,
                           const QSharedPointer<tl::TLMessageMedia>& media,
                           const QSharedPointer<tl::TLInputMedia>& inputMedia) = 0;
    virtual bool canSendWithoutText() const { return false; }
};

class HistoryCommandSendMessage final : public HistoryInputCommand {
public:
    // Below the server's length limit the text goes at once; from the limit
    // on the user is asked whether to send it as a document; a question
    // closed unanswered gives the text back as the history's draft.
    Result execute(History* history, const QString& text,
                   const QSharedPointer<tl::TLMessageMedia>& media,
                   const QSharedPointer<tl::TLInputMedia>& inputMedia) override;

    // The text as new messages of at most the length limit each, only the
    // first with the media.
    static void sendText(History* history, const QString& text,
                         const QSharedPointer<tl::TLMessageMedia>& media,
                         const QSharedPointer<tl::TLInputMedia>& inputMedia);
    // Queues the text as a text document for the history's peer.
    static void sendAsDocument(History* history, const QString& text);
    // Where the pieces of the text start, at most `limit` code units each;
    // a limit of 0 or below gives one piece, and no cut falls inside a
    // surrogate pair.
    static QList<qsizetype> pieceStarts(const QString& text, qint32 limit);
};

class HistoryCommandForward final : public HistoryInputCommand {
public:
    explicit HistoryCommandForward(const QList<HistoryMessage*>& messages);

    // The forward first, then the typed text as new messages.
    Result execute(History* history, const QString& text,
                   const QSharedPointer<tl::TLMessageMedia>& media,
                   const QSharedPointer<tl::TLInputMedia>& inputMedia) override;
    bool canSendWithoutText() const override { return true; }

    const QList<HistoryMessage*>& messages() const { return messages_; }

private:
    QList<HistoryMessage*> messages_;
};

class HistoryCommandEdit final : public HistoryInputCommand {
public:
    explicit HistoryCommandEdit(HistoryMessage* message);

    Result execute(History* history, const QString& text,
                   const QSharedPointer<tl::TLMessageMedia>& media,
                   const QSharedPointer<tl::TLInputMedia>& inputMedia) override;

    HistoryMessage* message() const { return message_; }

private:
    HistoryMessage* message_;
};

class HistoryCommandReplyTo final : public HistoryInputCommand {
public:
    explicit HistoryCommandReplyTo(HistoryMessage* message);

    Result execute(History* history, const QString& text,
                   const QSharedPointer<tl::TLMessageMedia>& media,
                   const QSharedPointer<tl::TLInputMedia>& inputMedia) override;

    HistoryMessage* message() const { return message_; }

private:
    HistoryMessage* message_;
};

}  // namespace crv::base
