#pragma once

#include "app/core/rvtypes.h"
#include "base/context/contextmember.h"
#include "base/context/webpagesmanager.h"
#include "base/values/peerid.h"
#include "gui/core/animation.h"
#include "gui/text/richtext.h"
#include "gui/theme/color.h"
#include "gui/widgets/rvwidget.h"

#include <QByteArray>
#include <QPixmap>
#include <QSharedPointer>
#include <QString>
#include <QTimer>

#include <limits>
#include <optional>

class QMimeData;

namespace tl {
class TLInputMedia;
class TLMessageMedia;
}  // namespace tl

namespace crv::emoji {
struct One;
}

namespace crv::base {
class Draft;
class History;
class RVUserAction;
}  // namespace crv::base

namespace crv {
using EmojiPtr = const emoji::One*;
}

namespace crv::gui {

class HistoryView;
class IconButton;
class TextInput;

// "http://" in front of an address that starts with neither "http://" nor
// "https://".
QString addHttpScheme(const QString& url);

// The composer under the message list: the text field with its buttons and
// the preview panel of what the next message carries besides its text (an
// edit, a reply, a forward, a link preview or a geographic point). Sends
// through the history's input command, keeps the history's draft, reports
// typing and records voice messages. The history belongs to the model.
class MessageInput : public RVWidget, public base::ContextMember, public base::WebpagesSubscriber {
    Q_OBJECT

public:
    // Detected non-text content: 0 none, 1 web page, 2 geographic point.
    struct InlineMedia {
        static constexpr double kUnset = 9999.0;
        int kind = 0;
        qint64 webPageId = 0;
        double latitude = kUnset;
        double longitude = kUnset;
    };

    // What the preview panel draws.
    struct Preview {
        QPixmap pixmap;
        Color accent;
        RichText title;
        RichText text;
        bool sendable = false;

        bool hasTitle() const { return !title.text.isEmpty(); }
        static Preview fromDraft(const base::Draft* draft);
        static Preview fromInlineMedia(const InlineMedia& media, const MessageInput* input,
                                       base::Context* context);
    };

    explicit MessageInput(HistoryView* view);
    ~MessageInput() override;

    void setHistory(base::History* history);
    base::History* history() const { return history_; }
    void reset();
    void clear();
    void saveDraft();
    // Text kept across a reset becomes its chat's draft, saved as when
    // leaving the chat; nothing when the model no longer holds the chat.
    void saveKeptText();
    bool isEmpty() const;
    void setMaximumInputHeight(int max);
    QString autocompleteQuery() const;
    void insertCompletion(const QString& text, bool addSpace);
    void setMargin(int margin);
    int margin() const { return margin_; }

    // The text with emoji images as their emoji text, cached until the next
    // change.
    QString text() const;
    // Replaces the content, emoji shown as images; no typing is reported.
    void setText(const QString& text);
    QSharedPointer<tl::TLMessageMedia> previewMessageMedia() const;
    QSharedPointer<tl::TLInputMedia> previewInputMedia() const;

    const InlineMedia& inlineMedia() const { return inlineMedia_; }
    const Preview& preview() const { return preview_; }
    int previewHeight() const { return previewHeight_.value(); }
    const QString& linkUrl() const { return linkUrl_; }
    const QTimer& linkTimer() const { return linkTimer_; }
    const QTimer& typingTimer() const { return typingTimer_; }
    // Runs from a change of the typed text until the draft is saved.
    const QTimer& draftSaveTimer() const { return draftSaveTimer_; }
    static constexpr int kDraftSaveDelayMs = 2000;
    bool isDraftSynced() const { return draftSynced_; }
    bool isGiphyActive() const { return giphyActive_; }
    bool sendsVoiceOnRelease() const { return sendVoiceOnRelease_; }
    TextInput* textField() const { return textField_; }
    IconButton* attachButton() const { return attachButton_; }
    IconButton* remoteDraftButton() const { return remoteDraftButton_; }
    IconButton* emojiButton() const { return emojiButton_; }
    IconButton* sendButton() const { return sendButton_; }
    IconButton* recordButton() const { return recordButton_; }
    IconButton* clearButton() const { return clearButton_; }
    // The top of the input row; a record release above it is outside.
    int inputRowTop() const;

    // ContextMember.
    void onContextChanged(base::Context* previous) override;
    // Closing the conversation keeps the main screen's view on its history:
    // the view's own composer keeps what was typed as the draft then.
    void onCurrentPeerChanged(base::RVPeerData* peer, bool byClick) override;
    void onPeerUpdated(base::RVPeerData* peer, int flags) override;
    void onAvatarPhotoLoaded(quint64 photoId) override;
    bool isHistoriesSubscriber() const override { return true; }
    void onHistoryUpdated(base::History* history, int flags) override;
    void onHistoryItemUpdated(base::HistoryItem* item) override;
    void onMessageDeleted(base::HistoryBaseMessage* message) override;

    // WebpagesSubscriber.
    void onWebpageLoaded(const QString& url, base::RVWebpageMedia* page) override;
    void onWebpageFailed(const QString& url) override;
    void onWebpageUpdated(base::RVWebpageMedia* page) override;

signals:
    void attachmentButtonClicked();
    void attachmentButtonEnter();
    void attachmentButtonLeave();
    void emojiButtonEnter();
    void emojiButtonLeave();
    void clearButtonClicked();
    void unhandledNavigationKey(int key);
    void messageAreaFocusIn();
    void heightChanged();
    void cursorPositionChanged();
    void giphyBrowserCalled(int giphySearchType, QString searchQuery);
    void giphyBrowserReleased();

public slots:
    void insertEmoji(crv::EmojiPtr emoji);
    void adjustLayout();
    void onMessageInputDone();
    void onMessageInputTextChanged(bool byUser);
    void onMessageInputTextChanged();
    void onButtonRecordingPressed();
    void onButtonRecordingReleased();
    void onRecordingStarted();
    void onRecordingStopped();
    void onRecordingFailed();
    void onButtonClearClicked();
    void onEscapePressed();
    void onMediaPasted(const QMimeData* mimeData);
    void onAudioRecordDataReady(QByteArray data, ttime_ms duration);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool detectLink();
    void cancelLinkLookup();
    void dismissPreview();
    void updatePreview();
    void updateButtons();
    void reportUserAction(const base::RVUserAction& action);
    // Ends the recording this composer started without sending it.
    void discardRecording();
    void onRemoteDraftClicked();
    void loadDraftText();
    // Gives the history the text kept for its peer by reset, if any.
    void applyKeptText(base::History* history);
    void dropDeletedTargets();
    void setWritable(bool writable);
    base::WebpagesManager* webpages() const;
    static bool hasCaptureDevice();

    base::History* history_ = nullptr;
    int margin_;
    bool draftSynced_ = true;
    // The field is being emptied by the program (a send, a chat left), not
    // by the user: the draft keeps its text.
    bool clearing_ = false;
    mutable QString cachedText_;
    mutable bool cacheValid_ = false;
    // Whether cachedText_ came from a field holding pictures.
    mutable bool cachedHasObjects_ = false;
    QTimer linkTimer_;
    QString linkUrl_;
    // The link last found and the position of the blank after it: the text
    // up to there decides the link, so a change after it keeps the link.
    // -1: no such link.
    int linkSettledUpTo_ = -1;
    QString settledLink_;
    // The first position of the field changed since the last link detection.
    int firstChange_ = std::numeric_limits<int>::max();
    qint64 lastTypingMs_ = 0;
    QTimer typingTimer_;
    QTimer draftSaveTimer_;
    // Text typed and not yet saved when the composer was reset (the context
    // starting over frees its histories): it becomes the draft of the peer's
    // history once the model has that history again. Peer and text only.
    struct KeptText {
        PeerId peer;
        QString text;
        bool upload = false;
    };
    std::optional<KeptText> keptText_;
    InlineMedia inlineMedia_;
    Preview preview_;
    AnimatedValue<int> dotRadius_;
    AnimatedValue<int> previewHeight_;
    bool giphyActive_ = false;
    int giphyType_ = 0;
    QString giphyQuery_;
    bool sendVoiceOnRelease_ = false;
    // This composer reported a voice recording that has not been cancelled.
    bool voiceReported_ = false;
    TextInput* textField_ = nullptr;
    IconButton* attachButton_ = nullptr;
    IconButton* remoteDraftButton_ = nullptr;
    IconButton* emojiButton_ = nullptr;
    IconButton* sendButton_ = nullptr;
    IconButton* recordButton_ = nullptr;
    IconButton* clearButton_ = nullptr;
};

}  // namespace crv::gui
