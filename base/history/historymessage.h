#pragma once

#include "base/history/historyitem.h"
#include "base/history/messagereactions.h"
#include "base/model/rvmodel.h"
#include "base/values/peerid.h"
#include "gui/text/richtext.h"

#include <QRect>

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
// The text is kept as it came (cut and trimmed); its laid-out form is built
// from it on first use once the theme's fonts are loaded.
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
    bool hasPoint(int x, int y) const override;
    void updateDateText() override {}
    void prefetchLayout(int ahead) const override;

    virtual bool hasMedia() const { return false; }
    virtual bool hasPictureMedia() const { return false; }
    virtual QString mediaText() const { return {}; }
    virtual void updateMediaIndex() {}
    virtual RVSender* author() const { return sender_; }
    // The whole text as plain text, links written out by their targets.
    virtual QString text() const;
    virtual bool canEdit() const { return false; }
    virtual bool isForwarded() const { return false; }
    virtual bool isFailed() const { return flags_ & FailedFlag; }
    // The body's bubble: the item's width here, with the bubble's top and
    // bottom.
    virtual QRect bubbleRect() const;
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
    // The kept source of the text.
    const QString& sourceText() const { return text_; }
    bool hasText() const { return !text_.isEmpty(); }
    // The laid-out text; empty while the theme's fonts are not loaded.
    const gui::RichText& richText() const;
    gui::RichText& richText();
    // At most three emoji and the trailing skip block.
    bool isEmojiOnly() const;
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
    bool showsSenderName() const;
    // The history's peer is the bookmarks chat, a channel.
    bool inBookmarks() const;
    bool inChannel() const;

protected:
    explicit HistoryBaseMessage(History* history);

    // Sets a fixed text in the plain options (service words).
    void setPlainText(const QString& text);
    // Ends the laid-out text with a skip block of the size, or with none for
    // a width of 0.
    void setTextSkipBlock(int width, int height);
    // showsSenderName before its emoji-only and attachment checks.
    bool namesSender() const;
    // The gap below the bubble: small towards an attached message.
    int bottomGap() const;

private:
    bool ensureRichText() const;
    void setFlag(Flag flag, bool on);
    bool sameSenderAs(const HistoryItem* neighbour) const;

    qint32 id_ = -1;
    quint16 flags_ = 0;
    QString text_;
    mutable gui::RichText laidOut_;
    mutable bool laidOutBuilt_ = false;
    // The skip block the laid-out text ends with; width 0 for none.
    qint32 skipWidth_ = 0;
    qint32 skipHeight_ = 0;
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
    // Built from name and preview by the layout.
    gui::RichText nameText;
    gui::RichText previewText;
    bool textsBuilt = false;
};

// The header of a forwarded message.
struct HistoryForwardBlock {
    RVSender* source = nullptr;
    QString text;
    QSharedPointer<Link> link;
    bool hasSource = false;
    qint32 height = 0;
    // Built from text by the layout.
    gui::RichText header;
    bool headerBuilt = false;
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

    int layout(int width) override;
    void paint(QPainter* painter, int top, const HistoryPaintArgs& args) override;
    void linkAt(int x, int y, QSharedPointer<Link>& link, bool* overText) const override;
    int textPositionAt(int x, int y) const override;
    QRect bubbleRect() const override;
    // Empty without a sender or in bookmarks.
    QRect avatarRect() const;
    // Empty without text.
    QRect textRect() const;
    // Name line, forward header or reply block with its gaps; 0 for none.
    int headerHeight() const;
    int textHeight() const { return textHeight_; }
    // Made on first use; null when the sender has no peer.
    QSharedPointer<Link> senderLink() const;
    // The width of the reaction chips side by side.
    int reactionsWidth() const;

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
    // Owns and attaches `item`; tells the context when it replaced another.
    void attachMedia(HistoryMedia* item, bool replaced);
    void reportMediaReplaced();
    void fillReplyBlock(const HistoryBaseMessage* quoted);
    void buildBlockTexts();
    bool drawsBubble() const;
    bool showsStatusIcon() const;
    // Where the media box starts, from the last layout.
    QPoint mediaPosition() const;
    // A point of the item in the media's coordinates.
    QPoint pointInMedia(const QPoint& point) const;
    int reactionRowTop() const;
    QRect reactionChipAt(int index) const;
    void paintInfo(QPainter& painter, int top) const;
    void paintReactions(QPainter& painter, int top, const gui::Color& bubble) const;
    void paintHeader(QPainter& painter, const QRect& bubble) const;
    // The time text's width in the label font, kept with the text.
    int timeTextWidth() const;

    qint32 infoWidth_ = 0;
    qint32 infoHeight_ = 0;
    mutable QString timeText_;
    mutable bool timeTextValid_ = false;
    mutable qint32 timeWidth_ = -1;
    std::unique_ptr<HistoryMedia> media_;
    std::unique_ptr<HistoryForwardBlock> forward_;
    qint32 replyToId_ = -1;
    // The media index this message's id was last added to; -1 for none.
    qint8 indexedKind_ = -1;
    std::unique_ptr<HistoryReplyBlock> reply_;
    MessageReactionList reactions_;
    mutable QSharedPointer<Link> senderLink_;
    mutable bool senderLinkMade_ = false;
    // From the last layout.
    qint32 textHeight_ = 0;
    qint32 gap_ = 0;
    bool nameShown_ = false;
};

}  // namespace crv::base
