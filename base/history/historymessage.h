#pragma once

#include "base/history/historyitem.h"
#include "base/history/messagereactions.h"
#include "base/model/rvmodel.h"
#include "base/values/peerid.h"

#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace tl {
class TLMessage;
class TLMessageMedia;
}  // namespace tl

namespace crv {
class AbstractPhoto;
}  // namespace crv

namespace crv::base {

class History;
class HistoryMedia;
class Link;
class RVSender;

// What every item of a server message shares: id, flags, sender and text.
// Items start with zero size and paint nothing until the chat view lays
// them out; the text is kept as it came (cut and trimmed).
class HistoryBaseMessage : public HistoryItem {
public:
    enum Flag : quint16 {
        UnreadFlag = 0x1,
        OutgoingFlag = 0x2,
        DeletedFlag = 0x4,
        HiddenFlag = 0x8,
        FailedFlag = 0x10,
        EditedFlag = 0x20,
    };
    // Longest text kept, in UTF-16 units.
    static constexpr int kMaxTextLength = 8192;
    // Longest preview before "..." is added.
    static constexpr int kMaxPreviewLength = 256;
    // Parse options of message texts: plain service words, user texts, a
    // bot's texts.
    static constexpr int kPlainOptions = 5;
    static constexpr int kTextOptions = 0x4f;
    static constexpr int kBotTextOptions = 0x6f;

    ~HistoryBaseMessage() override = default;

    // The history this message belongs to (only a History makes messages).
    History* history() const;

    bool isDeleted() const override;
    bool isSelectable() const override { return !isDeleted(); }
    int layout(int width) override;
    void paint(QPainter* painter, int top) override;
    void updateDateText() override {}

    virtual bool hasMedia() const { return false; }
    virtual bool hasPictureMedia() const { return false; }
    virtual QString mediaText() const { return {}; }
    virtual void updateMediaIndex() {}
    virtual RVSender* author() const { return sender_; }
    // The whole text as plain text.
    virtual QString text() const { return text_; }
    virtual bool canEdit() const { return false; }
    virtual bool isForwarded() const { return false; }
    virtual bool isFailed() const { return flags_ & FailedFlag; }
    virtual void updateEditedMark() {}

    qint32 id() const { return id_; }
    void setId(qint32 id) { id_ = id; }
    RVSender* sender() const { return sender_; }
    // A null sender is kept and logged.
    void setSender(RVSender* sender);
    // The history's peer; {255, 0} without one.
    PeerId peerId() const;

    quint16 flags() const { return flags_; }
    void setUnread(bool on) { setFlag(UnreadFlag, on); }
    void setOutgoing(bool on) { setFlag(OutgoingFlag, on); }
    void setFailed(bool on) { setFlag(FailedFlag, on); }
    void setEdited(bool on);
    void setDeleted(bool on);
    void setHidden(bool on);
    bool isUnread() const { return flags_ & UnreadFlag; }
    bool isOutgoing() const { return flags_ & OutgoingFlag; }
    bool isEdited() const { return flags_ & EditedFlag; }
    bool isPending() const { return id_ < 0; }
    bool isRead() const;
    bool isReadByPeer() const;

    // "Message deleted", "Forwarded message", else the text or the media's
    // name; cut to 256 characters plus "...".
    QString previewText() const;
    QString previewTextSimplified() const;
    // Cut to 8192 UTF-16 units and trimmed; callers repaint.
    void setText(const QString& text, bool rich);
    // The options the text was set with, and whether as rich text.
    int textOptions() const { return textOptions_; }
    bool isRichText() const { return richText_; }
    // Passes the date header and the unread bar on once deleted.
    void checkDeletion();

    // The nearest shown neighbour is an ordinary message of the same
    // (non-null) sender; a service message separates groups.
    bool isAttachedToPrevious() const;
    bool isAttachedToNext() const;
    bool isGroupStart() const { return !isServiceMessage() && !isAttachedToPrevious(); }
    bool isGroupEnd() const { return !isServiceMessage() && !isAttachedToNext(); }
    // Own messages outside channels and bookmarks: drawn on the right with a
    // delivery status.
    bool isOwnSide() const;
    bool showsStatus() const { return isOwnSide() && !isServiceMessage(); }

protected:
    explicit HistoryBaseMessage(History* history);

    // Sets a fixed text in the plain options (service words).
    void setPlainText(const QString& text);

private:
    void setFlag(Flag flag, bool on);
    bool sameSenderAs(const HistoryItem* neighbour) const;

    qint32 id_ = -1;
    quint16 flags_ = 0;
    QString text_;
    int textOptions_ = 0;
    bool richText_ = false;
    RVSender* sender_ = nullptr;
};

// The quoted message of a reply.
struct HistoryReplyBlock {
    // Null while the quoted message is missing or deleted.
    QSharedPointer<Link> link;
    QString name;
    QString preview;
    QSharedPointer<AbstractPhoto> thumbnail;
    // Set when the block points at a message (the message link's target).
    MessageKey target;
    bool hasTarget = false;
    qint32 height = 0;
};

// The header of a forwarded message.
struct HistoryForwardBlock {
    RVSender* source = nullptr;
    QString text;
    QSharedPointer<Link> link;
    bool hasSource = false;
    qint32 height = 0;
};

// An ordinary message: text, media, forward header, reply quote, reactions.
class HistoryMessage : public HistoryBaseMessage {
public:
    explicit HistoryMessage(History* history);
    ~HistoryMessage() override;

    void setCursorPosition(const QPoint& point) override;
    void mousePressed(const QPoint& point) override;
    void mouseReleased(const QPoint& point) override;
    HistoryMessage* toHistoryMessage() override { return this; }
    const HistoryMessage* toHistoryMessage() const override { return this; }
    bool isMessage() const override { return true; }
    void updateDateText() override;

    bool hasMedia() const override;
    bool hasPictureMedia() const override;
    QString mediaText() const override;
    void updateMediaIndex() override;
    RVSender* author() const override;
    bool canEdit() const override;
    bool isForwarded() const override { return forward_ != nullptr; }
    bool isFailed() const override;
    void updateEditedMark() override;

    // Fills the message from the server's object after History set id,
    // sender, date and the two flags: text, edited flag, media, reply id,
    // forward source and reactions, or the deleted and hidden flags of an
    // empty message.
    void setFromMessage(const tl::TLMessage& message);

    HistoryMedia* media() const { return media_.get(); }
    // Builds the media item from a protocol media object.
    void setMedia(const QSharedPointer<tl::TLMessageMedia>& media);
    // Installs the given item (null for none) and owns it.
    void setMedia(HistoryMedia* item);
    // Refreshes the model's media of an edited or uploaded message.
    void updateMedia(const QSharedPointer<tl::TLMessageMedia>& media);
    void mediaUpdated();

    void setForwardSource(RVSender* source);
    const HistoryForwardBlock* forwardBlock() const { return forward_.get(); }

    bool isReply() const { return replyToId_ != -1; }
    qint32 replyToId() const { return replyToId_; }
    void setReplyToId(qint32 id);
    void updateReplyBlock(bool load);
    const HistoryReplyBlock* replyBlock() const { return reply_.get(); }

    MessageReactionList& reactions() { return reactions_; }
    // True when the stored list changed; callers repaint.
    bool setReactions(const MessageReactionList& list) { return reactions_.replaceWith(list); }

    // "hh:mm", after "edited " once edited; formatted when first read.
    const QString& timeText() const;
    int infoWidth() const { return infoWidth_; }
    int infoHeight() const { return infoHeight_; }

private:
    void fillReplyBlock(const HistoryBaseMessage* quoted);

    qint32 infoWidth_ = 0;
    qint32 infoHeight_ = 0;
    mutable QString timeText_;
    mutable bool timeTextValid_ = false;
    std::unique_ptr<HistoryMedia> media_;
    std::unique_ptr<HistoryForwardBlock> forward_;
    qint32 replyToId_ = -1;
    // The media index this message's id was last added to; -1 for none.
    qint8 indexedKind_ = -1;
    std::unique_ptr<HistoryReplyBlock> reply_;
    MessageReactionList reactions_;
};

}  // namespace crv::base
