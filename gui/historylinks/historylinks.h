#pragma once

// The click targets of chat history items: what a click on a photo, an audio
// message, a document, a GIF, a long message, a peer, a shared contact, a bot
// keyboard button, a multiple choice or a reaction does. Items make them and
// hold them in QSharedPointer; none owns the objects it points to.

#include "base/values/link.h"
#include "base/values/peerid.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace crv::emoji {
struct One;
}

namespace crv::base {

namespace anonymous {
class RVAnonymousUser;
}
class Context;
class HistoryMedia;
class RVDocumentMedia;
class RVMediaData;
class RVPeerData;
class RVPhotoMedia;

// The kind codes of the targets; text links are 0.
enum LinkType : int {
    DocumentLinkType = 1,
    LongMessageLinkType = 2,
    PhotoLinkType = 3,
    PhotoGalleryLinkType = 4,
    AudioLinkType = 5,
    PeerLinkType = 6,
    MediaPhotoLinkType = 7,
    SharedContactLinkType = 8,
    KeyboardButtonLinkType = 9,
    MultiChoiceLinkType = 10,
    MessageLinkType = 11,
    GiphyLinkType = 12,
    AnonymousUserLinkType = 13,
    MessageReactionLinkType = 14,
};

// A target over one history media item; two of one kind are equal on the
// same item.
class HistoryItemLink : public Link {
public:
    bool equals(const Link* other) const override;

    HistoryMedia* item() const { return item_; }

protected:
    explicit HistoryItemLink(HistoryMedia* item) : item_(item) {}

private:
    HistoryMedia* item_;
};

// A document item: cancels a transfer, downloads, retries a failed upload,
// opens the cached file, or plays, pauses and resumes a playable one.
class HistoryDocumentLink final : public HistoryItemLink {
public:
    explicit HistoryDocumentLink(HistoryMedia* item) : HistoryItemLink(item) {}

    int type() const override { return DocumentLinkType; }
    void onClick() override;

    RVDocumentMedia* media() const;
    // The save dialog on the document's own name.
    void saveAs() const;
};

// The preview of a message too long to send: opens it whole in a dialog.
class HistoryLongMessageLink final : public HistoryItemLink {
public:
    explicit HistoryLongMessageLink(HistoryMedia* item) : HistoryItemLink(item) {}

    int type() const override { return LongMessageLinkType; }
    void onClick() override;

    RVDocumentMedia* media() const;
    void saveAs() const;
};

// A photo item: cancels its upload, opens the preview, or loads it.
class HistoryPhotoLink final : public HistoryItemLink {
public:
    explicit HistoryPhotoLink(HistoryMedia* item) : HistoryItemLink(item) {}

    int type() const override { return PhotoLinkType; }
    void onClick() override;

    RVPhotoMedia* media() const;
    // Saves the largest size through the context's photo saver.
    void saveAs() const;
};

// One photo of a gallery item, chosen by index; equal whatever the index.
class HistoryPhotoGalleryLink final : public HistoryItemLink {
public:
    explicit HistoryPhotoGalleryLink(HistoryMedia* item) : HistoryItemLink(item) {}

    int type() const override { return PhotoGalleryLinkType; }
    void onClick() override;

    int index() const { return index_; }
    void setIndex(int index) { index_ = index; }

private:
    int index_ = -1;
};

// An audio message: cancels its download, plays, pauses or resumes it, or
// downloads it.
class HistoryAudioLink final : public HistoryItemLink {
public:
    explicit HistoryAudioLink(HistoryMedia* item) : HistoryItemLink(item) {}

    int type() const override { return AudioLinkType; }
    void onClick() override;

    RVMediaData* media() const;
};

class HistoryGiphyLink final : public HistoryItemLink {
public:
    explicit HistoryGiphyLink(HistoryMedia* item) : HistoryItemLink(item) {}

    int type() const override { return GiphyLinkType; }
    void onClick() override;
};

// Opens a peer's profile.
class PeerLink final : public Link {
public:
    explicit PeerLink(RVPeerData* peer) : peer_(peer) {}

    int type() const override { return PeerLinkType; }
    void onClick() override;
    bool equals(const Link* other) const override;

    RVPeerData* peer() const { return peer_; }

private:
    RVPeerData* peer_;
};

// Opens one photo medium in the media preview.
class PhotoLink final : public Link {
public:
    explicit PhotoLink(RVMediaData* media) : media_(media) {}

    int type() const override { return MediaPhotoLinkType; }
    void onClick() override;
    bool equals(const Link* other) const override;

    RVMediaData* media() const { return media_; }

private:
    RVMediaData* media_;
};

// A contact card of a message. A user the model knows opens as the model has
// it: the card's values stay here and never overwrite that user's record.
// Otherwise the phone, else the e-mail, is copied to the clipboard.
class SharedContactLink final : public Link {
public:
    SharedContactLink(Context* context, qint64 userId, const QString& phone, const QString& email);

    int type() const override { return SharedContactLinkType; }
    void onClick() override;
    bool equals(const Link* other) const override;

    qint64 userId() const { return userId_; }
    const QString& phone() const { return phone_; }
    const QString& email() const { return email_; }

private:
    Context* context_;
    qint64 userId_;
    QString phone_;
    QString email_;
};

// A bot keyboard button: sends the click to the server.
class KeyboardButtonLink final : public Link {
public:
    KeyboardButtonLink(RVPeerData* peer, qint64 senderId, qint32 messageId, qint32 buttonId);

    int type() const override { return KeyboardButtonLinkType; }
    void onClick() override;
    bool equals(const Link* other) const override;

    qint32 buttonId() const { return buttonId_; }
    // A button's data text as a decimal number; 0 when it is not one or does
    // not fit in 32 bits.
    static qint32 buttonIdOf(const QString& data);

private:
    RVPeerData* peer_;
    qint64 senderId_;
    qint32 messageId_;
    qint32 buttonId_;
};

// A submitted multiple choice: sends the chosen items to the server.
class MultiChoiceItemLink final : public Link {
public:
    MultiChoiceItemLink(RVPeerData* peer, qint64 senderId, qint32 messageId,
                        const QStringList& choices);

    int type() const override { return MultiChoiceLinkType; }
    void onClick() override;
    bool equals(const Link* other) const override;

    const QStringList& choices() const { return choices_; }

private:
    RVPeerData* peer_;
    qint64 senderId_;
    qint32 messageId_;
    QStringList choices_;
};

// Opens a peer's history at one message.
class HistoryMessageLink final : public Link {
public:
    HistoryMessageLink(const PeerId& peer, qint32 messageId) : peer_(peer), messageId_(messageId) {}

    int type() const override { return MessageLinkType; }
    void onClick() override;
    bool equals(const Link* other) const override;

private:
    PeerId peer_;
    qint32 messageId_;
};

// Opens the business profile of an anonymous business user; ignores others.
class AnonymousUserLink final : public Link {
public:
    explicit AnonymousUserLink(anonymous::RVAnonymousUser* user) : user_(user) {}

    int type() const override { return AnonymousUserLinkType; }
    void onClick() override;
    bool equals(const Link* other) const override;

private:
    anonymous::RVAnonymousUser* user_;
};

// Toggles the own reaction with one emoji on a message.
class MessageReactionLink final : public Link {
public:
    MessageReactionLink(RVPeerData* peer, qint64 messageId, const emoji::One* emoji)
        : peer_(peer), messageId_(messageId), emoji_(emoji)
    {
    }

    int type() const override { return MessageReactionLinkType; }
    void onClick() override;
    bool equals(const Link* other) const override;

private:
    RVPeerData* peer_;
    qint64 messageId_;
    const emoji::One* emoji_;
};

}  // namespace crv::base
