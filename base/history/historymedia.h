#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

#include "base/history/mediatiles.h"
#include "gui/text/richtext.h"

#include <memory>
#include <vector>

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
class HistoryMessage;
class Link;
class RVAudioMedia;
class RVDocumentMedia;
class RVGiphyMedia;
class RVMediaData;
class RVModel;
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

// The byte count and the arc turn of one picture's progress circle.
struct TransferMarks;

// One photo: the picture, its progress circle or download button, and the
// location badge when the photo carries a place.
class HistoryPhoto final : public HistoryMedia {
public:
    explicit HistoryPhoto(RVPhotoMedia* photo);
    ~HistoryPhoto() override;

    HistoryMedia* clone() const override;
    Type type() const override { return Photo; }
    // The badge gives the place, the rest the photo; nothing without a size.
    bool linkAt(int x, int y, QSharedPointer<Link>& link) const override;
    void mediaUpdated() override {}
    QString typeText() const override;
    // Also true when the photo has no size to show or its load failed.
    bool hasError() const override;
    bool hasTimeOverlay() const override { return true; }
    bool hasPadding() const override { return false; }
    int layout(int width) override;
    void paint(QPainter* painter, int x, int y) override;
    void paintPreview(QPainter* painter, int x, int y, int width, int height,
                      bool hovered) override;

    RVPhotoMedia* photo() const;
    // The share of the circle drawn for shown of total bytes.
    static float progressShare(qint64 shown, qint64 total);

private:
    std::unique_ptr<TransferMarks> marks_;
    QSharedPointer<Link> locationLink_;
};

// Several photos of one message as justified rows of tiles.
class HistoryPhotoGallery final : public HistoryMedia, private MediaTilesHost {
public:
    explicit HistoryPhotoGallery(const QList<RVMediaData*>& photos);
    ~HistoryPhotoGallery() override;

    HistoryMedia* clone() const override;
    Type type() const override { return PhotoGallery; }
    // The gallery link pointed at the photo under the point.
    bool linkAt(int x, int y, QSharedPointer<Link>& link) const override;
    void mediaUpdated() override;
    QString typeText() const override;
    // A photo whose upload failed.
    bool hasError() const override;
    bool hasTimeOverlay() const override { return true; }
    bool hasPadding() const override { return false; }
    int layout(int width) override;
    // Only while attached to a message.
    void paint(QPainter* painter, int x, int y) override;
    void setCursorPosition(const QPoint& point) override;

    // Null outside the list.
    RVPhotoMedia* photoAt(int index) const;
    // The row height of the last layout; 0 without tiles.
    int rowHeight() const;
    // The tile of the photo at an index, in the item's coordinates; null
    // when it has none.
    QRect tileRect(int index) const;

private:
    struct Tile;

    int tileNaturalWidth(int index) const override;
    int tileNaturalHeight(int index) const override;
    void drawTile(QPainter& painter, int index, const QRect& rect, bool hovered) override;
    void tilesRepaint() override { requestRepaint(); }

    std::vector<std::unique_ptr<Tile>> tiles_;
    std::unique_ptr<MediaTiles> layout_;
};

// A voice message: a round play button, the title and the "position /
// duration" line. The item only watches its track: the player and the audio
// bar keep it alive.
class HistoryAudio final : public HistoryMedia {
public:
    explicit HistoryAudio(RVAudioMedia* audio);
    // A live track forgets the item.
    ~HistoryAudio() override;

    HistoryMedia* clone() const override;
    Type type() const override { return Audio; }
    // Only inside the play circle.
    bool linkAt(int x, int y, QSharedPointer<Link>& link) const override;
    void mediaUpdated() override;
    QString typeText() const override;
    int layout(int width) override;
    void paint(QPainter* painter, int x, int y) override;
    void paintPreview(QPainter* painter, int x, int y, int width, int height,
                      bool hovered) override;
    bool isPlayable() const override { return true; }
    QSharedPointer<mmedia::MediaTrack> mediaTrack() override;

    RVAudioMedia* audio() const;
    const gui::RichText& title() const { return title_; }
    // "position / duration"; the position is 0 without a live track.
    QString timeText() const;

private:
    // Not downloaded: the download starts when automatic audio download is
    // on and the last one did not fail.
    void autoDownload();

    gui::RichText title_;
    QWeakPointer<mmedia::MediaTrack> track_;
};

// A GIF of the GIF service: its first frame until the file is cached, then
// the animation the player runs. The item only watches its track.
class HistoryGiphy final : public HistoryMedia {
public:
    explicit HistoryGiphy(RVGiphyMedia* giphy);
    // A live track forgets the item.
    ~HistoryGiphy() override;

    HistoryMedia* clone() const override;
    Type type() const override { return Giphy; }
    // Anywhere on the laid-out item.
    bool linkAt(int x, int y, QSharedPointer<Link>& link) const override;
    void mediaUpdated() override {}
    QString typeText() const override;
    bool hasTimeOverlay() const override { return true; }
    bool hasPadding() const override { return false; }
    int layout(int width) override;
    // Starts the animation once the file is cached.
    void paint(QPainter* painter, int x, int y) override;
    void paintPreview(QPainter* painter, int x, int y, int width, int height,
                      bool hovered) override;
    bool isPlayable() const override { return true; }
    QSharedPointer<mmedia::MediaTrack> mediaTrack() override;
    void startPlayback() override;
    void stopPlayback() override;

    RVGiphyMedia* giphy() const;
    // Invalid until a paint first asks for playback.
    QSize playbackSize() const { return playbackSize_; }

private:
    // The item in the rectangle; the overview tile has square corners.
    void paintIn(QPainter* painter, const QRect& rect, bool tile);

    QWeakPointer<mmedia::MediaTrack> track_;
    QSize playbackSize_;
};

class MediaTrackBar;

// A document: a row of a round button, the name and an info line, or its
// thumbnail with the button on it and a dark name bar at the top. Videos play
// in place behind a track bar; animations download and start by themselves;
// audio shows its progress in the button. The item only ever holds a weak
// reference to its track.
class HistoryDocument final : public HistoryMedia {
public:
    explicit HistoryDocument(RVDocumentMedia* document);
    // Tells a live track to forget the item.
    ~HistoryDocument() override;

    HistoryMedia* clone() const override;
    Type type() const override { return Document; }
    // The thumbnail without the controls' strip while the video plays, or
    // the round button.
    bool linkAt(int x, int y, QSharedPointer<Link>& link) const override;
    void mediaUpdated() override;
    // The document's type name.
    QString typeText() const override;
    // With a thumbnail the time sits over the media, which fills the bubble.
    bool hasTimeOverlay() const override;
    // Hidden while the video plays or is paused.
    bool isTimeVisible() const override;
    bool hasPadding() const override;
    int layout(int width) override;
    void paint(QPainter* painter, int x, int y) override;
    void paintPreview(QPainter* painter, int x, int y, int width, int height,
                      bool hovered) override;
    // Videos and audio files.
    bool isPlayable() const override;
    // The live track, else a new one for a video or an audio file.
    QSharedPointer<mmedia::MediaTrack> mediaTrack() override;
    // Only animations start here; the link plays the rest.
    void startPlayback() override;
    void stopPlayback() override;
    void setCursorPosition(const QPoint& point) override;
    void mousePress(const QPoint& point) override;
    void mouseRelease(const QPoint& point) override;

    RVDocumentMedia* document() const;
    const gui::RichText& name() const { return name_; }
    // A video that is not an animation, playing or paused.
    bool isVideoActive() const;
    bool isVideoPlaying() const;
    // The top bar: width x s(24), dark, only its top corners rounded.
    void prepareTopBar(int width, int radius);
    // The second line: the transfer, the play time or the size.
    QString infoText() const;

private:
    // The track's weak reference, the cached frame, the top bar and the
    // thumbnail size of the last layout.
    struct State;

    // Whether the document or its live track is an animation.
    bool isAnimation(const mmedia::MediaTrack* track) const;
    // The file download of an animation, unless it failed before.
    void downloadAnimation() const;
    // Marks the history for a new layout when the thumbnail changed size.
    void checkThumbnailSize();
    // The video frame and the controls over the area.
    void paintVideo(QPainter* painter, int x, int y,
                    const QSharedPointer<mmedia::MediaTrack>& track, bool refresh,
                    bool recentlyMoved, bool over, int cursorY);

    int topBarHeight_;
    int controlsHeight_;
    std::unique_ptr<State> state_;
    std::unique_ptr<MediaTrackBar> controls_;
    gui::RichText name_;
};

// A document whose text preview stands for a message too long to send: the
// preview's beginning, an ellipsis line and a "read more" line.
class HistoryLongMessage final : public HistoryMedia {
public:
    explicit HistoryLongMessage(RVDocumentMedia* document);

    HistoryMedia* clone() const override;
    Type type() const override { return LongMessage; }
    // Anywhere on the item.
    bool linkAt(int x, int y, QSharedPointer<Link>& link) const override;
    void mediaUpdated() override {}
    // The text preview; empty without media.
    QString typeText() const override;
    int layout(int width) override;
    void paint(QPainter* painter, int x, int y) override;

    const gui::RichText& text() const { return text_; }

private:
    gui::RichText text_;
};

// A shared location: a round pin and the coordinates, linked to the web map.
class HistoryGeoPoint final : public HistoryMedia {
public:
    HistoryGeoPoint(double latitude, double longitude);

    HistoryMedia* clone() const override;
    Type type() const override { return GeoPoint; }
    void mediaUpdated() override {}
    QString typeText() const override;
    int layout(int width) override;
    void paint(QPainter* painter, int x, int y) override;
    void paintPreview(QPainter* painter, int x, int y, int width, int height,
                      bool hovered) override;

    double latitude() const { return latitude_; }
    double longitude() const { return longitude_; }
    // "lat, long" with four decimals, or "invalid position".
    const QString& text() const { return text_.text; }

private:
    double latitude_;
    double longitude_;
    gui::RichText text_;
};

// A shared contact: avatar, name and phone number or e-mail. The names lose
// their direction overrides, embeddings and isolates.
class HistoryContact final : public HistoryMedia {
public:
    HistoryContact(qint64 userId, const QString& firstName, const QString& lastName,
                   const QString& phoneNumber, const QString& email);

    HistoryMedia* clone() const override;
    Type type() const override { return Contact; }
    void mediaUpdated() override {}
    // "first last", not translated.
    QString typeText() const override;
    int layout(int width) override;
    void paint(QPainter* painter, int x, int y) override;
    void paintPreview(QPainter* painter, int x, int y, int width, int height,
                      bool hovered) override;
    void onDetach(HistoryBaseMessage* message) override;
    void onAttach(HistoryBaseMessage* message) override;

    qint64 userId() const { return userId_; }
    const QString& firstName() const { return firstName_; }
    const QString& lastName() const { return lastName_; }
    const QString& phoneNumber() const { return phoneNumber_; }
    const QString& email() const { return email_; }
    // The phone number, else the e-mail.
    const QString& detailText() const { return phoneNumber_.isEmpty() ? email_ : phoneNumber_; }
    const gui::RichText& nameText() const { return name_; }
    const gui::RichText& detail() const { return detail_; }

private:
    // The user's avatar when the model knows the user, else the placeholder.
    void paintAvatar(QPainter* painter, const QRect& rect) const;

    qint64 userId_;
    QString firstName_;
    QString lastName_;
    QString phoneNumber_;
    QString email_;
    gui::RichText name_;
    gui::RichText detail_;
};

// A link preview below the message text: accent bar, title, description and
// an optional picture beside (small) or below (large) the texts.
class HistoryWebpage final : public HistoryMedia {
public:
    enum PictureMode : int { NoPicture = 0, SmallPicture = 1, LargePicture = 2 };

    explicit HistoryWebpage(RVWebpageMedia* page);
    ~HistoryWebpage() override;

    HistoryMedia* clone() const override;
    Type type() const override { return Webpage; }
    void mediaUpdated() override;
    QString typeText() const override;
    // Only a loaded or pending preview shows.
    bool isEmpty() const override;
    bool isAboveText() const override { return false; }
    int layout(int width) override;
    void paint(QPainter* painter, int x, int y) override;
    void paintPreview(QPainter* painter, int x, int y, int width, int height,
                      bool hovered) override;
    void onDetach(HistoryBaseMessage* message) override;
    void onAttach(HistoryBaseMessage* message) override;

    RVWebpageMedia* webpage() const;
    int pictureMode() const { return mode_; }
    int pictureWidth() const { return pictureWidth_; }
    int pictureHeight() const { return pictureHeight_; }
    int titleHeight() const { return titleHeight_; }
    const gui::RichText& title() const { return title_; }
    const gui::RichText& description() const { return description_; }

private:
    // Asks for the preview unless it is loaded, failed or already asked for.
    void requestPreview() const;
    // Keeps the picture's pair with the message in the model in step with
    // the page (null message: removes it).
    void linkPicture(HistoryBaseMessage* message);
    // The picture at the size, or the smallest one blurred while it loads.
    void paintPicture(QPainter* painter, const QRect& rect, int family) const;

    int margin_;
    gui::RichText title_;
    gui::RichText description_;
    int pictureHeight_ = 0;
    int pictureWidth_ = 0;
    int titleHeight_ = 0;
    int mode_ = NoPicture;
    // The picture paired with the message in the model, if any.
    RVMediaData* linkedPicture_ = nullptr;
    HistoryMessage* linkedMessage_ = nullptr;
    RVModel* linkedModel_ = nullptr;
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
// the message text as rows of tiles; a multiple choice ends in a "Submit"
// bar. Painting, hit tests and the pointer all use the item's coordinates.
class HistoryInlineChoice final : public HistoryMedia, private MediaTilesHost {
public:
    explicit HistoryInlineChoice(const QSharedPointer<tl::ui::TLKeyboard>& keyboard);
    explicit HistoryInlineChoice(const QSharedPointer<tl::ui::TLMultiChoice>& choice);
    ~HistoryInlineChoice() override;

    // Not copied with its message.
    HistoryMedia* clone() const override { return nullptr; }
    Type type() const override { return kind_; }
    // Only the "Submit" bar is a target, with the link of the last release.
    bool linkAt(int x, int y, QSharedPointer<Link>& link) const override;
    void mediaUpdated() override;
    QString typeText() const override { return {}; }
    bool isEmpty() const override { return items_.isEmpty(); }
    bool hasPadding() const override { return false; }
    bool isAboveText() const override { return false; }
    int layout(int width) override;
    void paint(QPainter* painter, int x, int y) override;
    void setCursorPosition(const QPoint& point) override;
    void mousePress(const QPoint& point) override;
    void mouseRelease(const QPoint& point) override;

    const QList<ChoiceItem>& items() const { return items_; }
    // A null rectangle until the bar is painted, and always for keyboards.
    const QRect& submitRect() const { return submitRect_; }
    // The tile of the item at an index; null when it has none.
    QRect tileRect(int index) const;

private:
    void buildTiles();
    // The tile at the point, items().size() for the "Submit" bar, -1 for
    // neither.
    int targetAt(const QPoint& point) const;
    int tileNaturalWidth(int index) const override;
    int tileNaturalHeight(int index) const override;
    void drawTile(QPainter& painter, int index, const QRect& rect, bool hovered) override;
    void tileClicked(int index) override;
    void tilesRepaint() override { requestRepaint(); }
    void tilesResized() override;

    Type kind_;
    QList<ChoiceItem> items_;
    std::vector<gui::RichText> texts_;
    std::unique_ptr<MediaTiles> tiles_;
    QRect submitRect_;
    bool hovered_ = false;
    bool pressed_ = false;
    // A press reached this item since its last release. A release without
    // one clicks nothing: that of a double click's second click (the list
    // may have moved under the pointer since the first) or one that ends a
    // press on the item this one replaced (an edit).
    bool pressSeen_ = false;
    // Where the pointer was last seen over the item; the release is taken
    // where the press was, so it clicks only when the pointer is still over
    // the same tile or bar.
    QPoint cursor_{-1, -1};
    ChoiceItem pendingButton_;
};

}  // namespace crv::base
