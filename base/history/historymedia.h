#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

class QPainter;

namespace tl::ui {
class TLKeyboard;
class TLMultiChoice;
}  // namespace tl::ui

namespace crv::mmedia {
class MediaTrack;
}  // namespace crv::mmedia

namespace crv::base {

class HistoryBaseMessage;
class Link;
class RVAudioMedia;
class RVDocumentMedia;
class RVGiphyMedia;
class RVMediaData;
class RVPhotoMedia;
class RVWebpageMedia;

// The attachment of a history message. The message owns it; while attached,
// the model's media-to-messages table holds one pair per media data it shows.
// Items lay out and paint nothing until the chat view's item layout exists.
class HistoryMedia {
public:
    enum Type : int {
        Document = 0,
        Photo = 1,
        PhotoGallery = 2,
        Audio = 3,
        Webpage = 5,
        GeoPoint = 6,
        Contact = 7,
        Giphy = 8,
        LongMessage = 9,
        InlineKeyboard = 10,
        MultiChoice = 11,
    };

    // Removes the item's pairs from the model; onDetach is not called.
    virtual ~HistoryMedia();

    HistoryMedia(const HistoryMedia&) = delete;
    HistoryMedia& operator=(const HistoryMedia&) = delete;

    // A new unattached item for the same media; the caller owns it.
    virtual HistoryMedia* clone() const = 0;
    virtual Type type() const = 0;
    // Coordinates relative to the item; `link` is left as it was when false.
    virtual bool linkAt(int x, int y, QSharedPointer<Link>& link) const;
    virtual QSharedPointer<Link> link() const { return link_; }
    virtual void mediaUpdated() = 0;
    virtual QString typeText() const = 0;
    virtual bool isEmpty() const { return false; }
    // The media data's failure flag.
    virtual bool hasError() const;
    virtual bool hasTimeOverlay() const { return false; }
    virtual bool isTimeVisible() const { return true; }
    virtual bool hasPadding() const { return true; }
    virtual bool isAboveText() const { return true; }
    virtual int layout(int width) = 0;
    virtual void paint(QPainter* painter, int x, int y) = 0;
    virtual void paintPreview(QPainter* painter, int x, int y, int width, int height, bool hovered);
    virtual bool isPlayable() const { return false; }
    virtual QSharedPointer<mmedia::MediaTrack> mediaTrack();
    virtual void startPlayback() {}
    virtual void stopPlayback() {}
    virtual void setCursorPosition(const QPoint&) {}
    virtual void mousePress(const QPoint&) {}
    virtual void mouseRelease(const QPoint&) {}
    virtual void onDetach(HistoryBaseMessage*) {}
    virtual void onAttach(HistoryBaseMessage*) {}

    // Moves the item's pairs in the model to the new message (null detaches).
    void setMessage(HistoryBaseMessage* message);
    HistoryBaseMessage* message() const { return message_; }
    RVMediaData* mediaData() const { return mediaData_; }
    const QList<RVMediaData*>& mediaDataList() const { return mediaDataList_; }
    qint64 mediaId() const;
    int width() const { return width_; }
    int height() const { return height_; }

    // The media data at an index of the list, or the single one for 0.
    bool isTransferring(int index) const;
    bool isDownloaded(int index) const;
    qint64 fileSize(int index) const;
    qint64 downloadedBytes(int index) const;
    float downloadProgress(int index) const;

protected:
    explicit HistoryMedia(const QList<RVMediaData*>& list);
    explicit HistoryMedia(RVMediaData* media);

    void setLink(const QSharedPointer<Link>& link) { link_ = link; }
    void setSize(int width, int height)
    {
        width_ = width;
        height_ = height;
    }
    // Asks the attached message's history to repaint it (no relayout).
    void requestRepaint();

private:
    RVMediaData* mediaAt(int index) const;
    // Adds (true) or removes the item's pairs for the attached message.
    void bookMedia(bool add);

    RVMediaData* mediaData_ = nullptr;
    QList<RVMediaData*> mediaDataList_;
    QSharedPointer<Link> link_;
    int height_ = 0;
    int width_ = 0;
    HistoryBaseMessage* message_ = nullptr;
};

// Items of zero size until the chat view lays them out.
class HistoryStagedMedia : public HistoryMedia {
public:
    int layout(int width) override;
    void paint(QPainter* painter, int x, int y) override;

protected:
    using HistoryMedia::HistoryMedia;
};

class HistoryPhoto final : public HistoryStagedMedia {
public:
    explicit HistoryPhoto(RVPhotoMedia* photo);

    HistoryMedia* clone() const override;
    Type type() const override { return Photo; }
    void mediaUpdated() override {}
    QString typeText() const override;
    // Also true when the photo has no size to show.
    bool hasError() const override;
    bool hasTimeOverlay() const override { return true; }
    bool hasPadding() const override { return false; }

    RVPhotoMedia* photo() const;
};

class HistoryPhotoGallery final : public HistoryStagedMedia {
public:
    explicit HistoryPhotoGallery(const QList<RVMediaData*>& photos);

    HistoryMedia* clone() const override;
    Type type() const override { return PhotoGallery; }
    void mediaUpdated() override;
    QString typeText() const override;
    bool hasError() const override { return false; }
    bool hasTimeOverlay() const override { return true; }
    bool hasPadding() const override { return false; }
};

class HistoryAudio final : public HistoryStagedMedia {
public:
    explicit HistoryAudio(RVAudioMedia* audio);

    HistoryMedia* clone() const override;
    Type type() const override { return Audio; }
    void mediaUpdated() override;
    QString typeText() const override;
    bool isPlayable() const override { return true; }

    const QString& title() const { return title_; }

private:
    QString title_;
};

class HistoryGiphy final : public HistoryStagedMedia {
public:
    explicit HistoryGiphy(RVGiphyMedia* giphy);

    HistoryMedia* clone() const override;
    Type type() const override { return Giphy; }
    void mediaUpdated() override {}
    QString typeText() const override;
    bool hasTimeOverlay() const override { return true; }
    bool hasPadding() const override { return false; }
    bool isPlayable() const override { return true; }
};

class HistoryDocument final : public HistoryStagedMedia {
public:
    explicit HistoryDocument(RVDocumentMedia* document);

    HistoryMedia* clone() const override;
    Type type() const override { return Document; }
    void mediaUpdated() override;
    // The document's type name.
    QString typeText() const override;
    // With a thumbnail the time sits over the media, which fills the bubble.
    bool hasTimeOverlay() const override;
    bool hasPadding() const override;
    // Videos and audio files.
    bool isPlayable() const override;

    RVDocumentMedia* document() const;
    const QString& name() const { return name_; }

private:
    QString name_;
};

// A document whose text preview stands for a message too long to send.
class HistoryLongMessage final : public HistoryStagedMedia {
public:
    explicit HistoryLongMessage(RVDocumentMedia* document);

    HistoryMedia* clone() const override;
    Type type() const override { return LongMessage; }
    void mediaUpdated() override {}
    // The text preview; empty without media.
    QString typeText() const override;
};

class HistoryGeoPoint final : public HistoryStagedMedia {
public:
    HistoryGeoPoint(double latitude, double longitude);

    HistoryMedia* clone() const override;
    Type type() const override { return GeoPoint; }
    void mediaUpdated() override {}
    QString typeText() const override;

    double latitude() const { return latitude_; }
    double longitude() const { return longitude_; }
    // "lat, long" with four decimals, or "invalid position".
    const QString& text() const { return text_; }

private:
    double latitude_;
    double longitude_;
    QString text_;
};

class HistoryContact final : public HistoryStagedMedia {
public:
    HistoryContact(qint64 userId, const QString& firstName, const QString& lastName,
                   const QString& phoneNumber, const QString& email);

    HistoryMedia* clone() const override;
    Type type() const override { return Contact; }
    void mediaUpdated() override {}
    // "first last", not translated.
    QString typeText() const override;

    qint64 userId() const { return userId_; }
    const QString& firstName() const { return firstName_; }
    const QString& lastName() const { return lastName_; }
    const QString& phoneNumber() const { return phoneNumber_; }
    const QString& email() const { return email_; }
    // The phone number, else the e-mail.
    const QString& detailText() const { return phoneNumber_.isEmpty() ? email_ : phoneNumber_; }

private:
    qint64 userId_;
    QString firstName_;
    QString lastName_;
    QString phoneNumber_;
    QString email_;
};

class HistoryWebpage final : public HistoryStagedMedia {
public:
    explicit HistoryWebpage(RVWebpageMedia* page);

    HistoryMedia* clone() const override;
    Type type() const override { return Webpage; }
    void mediaUpdated() override {}
    QString typeText() const override;
    // Only a loaded or pending preview shows.
    bool isEmpty() const override;
    bool isAboveText() const override { return false; }

    RVWebpageMedia* webpage() const;
};

// One button of a keyboard or one option of a multiple choice.
struct ChoiceItem {
    QString id;
    QString title;
    bool selected = false;
    // The first button of a keyboard row starts a new tile row.
    bool rowStart = false;
};

// An inline keyboard (kind 10) or a multiple choice (kind 11), drawn below
// the message text. Keeps its buttons or options in protocol order; the
// tiles, the "Submit" bar and the links join with the chat view's layout.
class HistoryInlineChoice final : public HistoryStagedMedia {
public:
    explicit HistoryInlineChoice(const QSharedPointer<tl::ui::TLKeyboard>& keyboard);
    explicit HistoryInlineChoice(const QSharedPointer<tl::ui::TLMultiChoice>& choice);

    // Not copied with its message.
    HistoryMedia* clone() const override { return nullptr; }
    Type type() const override { return kind_; }
    // Only the "Submit" bar is a target.
    bool linkAt(int x, int y, QSharedPointer<Link>& link) const override;
    void mediaUpdated() override {}
    QString typeText() const override { return {}; }
    bool isEmpty() const override { return items_.isEmpty(); }
    bool hasPadding() const override { return false; }
    bool isAboveText() const override { return false; }

    const QList<ChoiceItem>& items() const { return items_; }
    // A null rectangle until the bar is painted, and always for keyboards.
    const QRect& submitRect() const { return submitRect_; }

private:
    Type kind_;
    QList<ChoiceItem> items_;
    QRect submitRect_;
};

}  // namespace crv::base
