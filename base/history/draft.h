#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace tl::messages {
class TLInputMessageDraft;
class TLMessageDraft;
class TLRichText;
}  // namespace tl::messages

namespace crv::base {

class Context;
class HistoryInputCommand;
class HistoryMessage;
class RVPeerData;

// What the user prepared in a chat but did not send: a plain text, or a text
// with an edit, a reply or a forward. A history owns its drafts; the messages
// and peers a draft points at belong to the model. GUI thread only.
class Draft {
public:
    enum Type {
        MessageType = 0,
        EditType = 1,
        ReplyType = 2,
        ForwardType = 3,
    };

    virtual ~Draft();
    Draft(const Draft&) = delete;
    Draft& operator=(const Draft&) = delete;

    virtual int type() const = 0;
    // The same class with the same text, date and targets.
    virtual std::unique_ptr<Draft> clone() const = 0;
    // The protocol draft that stores this one on the server.
    virtual QSharedPointer<tl::messages::TLInputMessageDraft> toInputMessageDraft() const = 0;
    // Same kind, same text and same targets; dates never count.
    virtual bool equals(const Draft* other) const;
    // The command that sends this draft; it does not refer back to it.
    virtual std::unique_ptr<HistoryInputCommand> createCommand() const = 0;

    const QString& text() const { return text_; }
    qint32 date() const { return date_; }
    // False and nothing changes for an equal text; otherwise the text is
    // stored and the date becomes the current server time.
    bool setText(const QString& text);

    // The draft of a server draft; null for an empty or unknown one, and for
    // one whose target the model cannot resolve.
    static std::unique_ptr<Draft> fromTL(const QSharedPointer<tl::messages::TLMessageDraft>& draft,
                                         Context* context);

protected:
    Draft(const QString& text, qint32 date);
    // The text as a protocol rich text with no styles.
    QSharedPointer<tl::messages::TLRichText> richText() const;

private:
    QString text_;
    qint32 date_;
};

class DraftMessage final : public Draft {
public:
    explicit DraftMessage(const QString& text);
    DraftMessage(const QString& text, qint32 date);

    int type() const override { return MessageType; }
    std::unique_ptr<Draft> clone() const override;
    std::unique_ptr<HistoryInputCommand> createCommand() const override;
    QSharedPointer<tl::messages::TLInputMessageDraft> toInputMessageDraft() const override;
};

// A draft aimed at one message: the one edited or replied to.
class DraftOnMessage : public Draft {
public:
    // Also the same message.
    bool equals(const Draft* other) const override;

    HistoryMessage* message() const { return message_; }

protected:
    DraftOnMessage(const QString& text, qint32 date, HistoryMessage* message);
    // The message's id; 0 without a message.
    qint32 messageId() const;

private:
    HistoryMessage* message_;
};

class DraftEdit final : public DraftOnMessage {
public:
    DraftEdit(const QString& text, HistoryMessage* message);
    DraftEdit(const QString& text, qint32 date, HistoryMessage* message);

    int type() const override { return EditType; }
    std::unique_ptr<Draft> clone() const override;
    std::unique_ptr<HistoryInputCommand> createCommand() const override;
    QSharedPointer<tl::messages::TLInputMessageDraft> toInputMessageDraft() const override;
};

class DraftReply final : public DraftOnMessage {
public:
    DraftReply(const QString& text, HistoryMessage* message);
    DraftReply(const QString& text, qint32 date, HistoryMessage* message);

    int type() const override { return ReplyType; }
    std::unique_ptr<Draft> clone() const override;
    std::unique_ptr<HistoryInputCommand> createCommand() const override;
    QSharedPointer<tl::messages::TLInputMessageDraft> toInputMessageDraft() const override;
};

class DraftForward final : public Draft {
public:
    DraftForward(const QString& text, RVPeerData* source, const QList<HistoryMessage*>& messages);
    DraftForward(const QString& text, RVPeerData* source, qint32 date,
                 const QList<HistoryMessage*>& messages);

    int type() const override { return ForwardType; }
    std::unique_ptr<Draft> clone() const override;
    std::unique_ptr<HistoryInputCommand> createCommand() const override;
    QSharedPointer<tl::messages::TLInputMessageDraft> toInputMessageDraft() const override;
    // The same messages in the same order; the source is not compared.
    bool equals(const Draft* other) const override;

    // The chat the messages come from.
    RVPeerData* source() const { return source_; }
    const QList<HistoryMessage*>& messages() const { return messages_; }

private:
    RVPeerData* source_;
    QList<HistoryMessage*> messages_;
};

}  // namespace crv::base
