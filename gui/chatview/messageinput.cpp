/*
 * Runs the message composer of a conversation: it edits the text of the bound history's draft,
 * shows a bar for a reply, edit, forward, link or location, and sends the text or a voice
 * recording. Each field change passes through onMessageInputTextChanged, which looks for a link or
 * coordinates and refreshes the buttons; a change by the user also arms the delayed draft save.
 * Draft changes return through onHistoryUpdated, which reloads the field only if its text differs.
 * updatePreview rebuilds the bar, and its animated height drives adjustLayout. Late web page
 * answers are checked against linkUrl_ and inlineMedia_ before they touch the bar.
 */
#include "gui/chatview/messageinput.h"

#include "app/core/clock.h"
#include "app/core/patterns.h"
#include "app/core/textutils.h"
#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/history/draft.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/historyinputcommand.h"
#include "base/model/avatarowner.h"
#include "base/model/participants.h"
#include "base/model/peerdata.h"
#include "base/model/photo.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/useraction.h"
#include "base/model/webpagemedia.h"
#include "config/runtimeconfig.h"
#include "filetasks/filetasksmanager.h"
#include "filetasks/uploadtasks.h"
#include "gui/chatview/historyview.h"
#include "gui/core/durationtext.h"
#include "gui/core/images.h"
#include "gui/text/emoji/emoji.h"
#include "gui/text/emoji/emojiurl.h"
#include "gui/text/textentities.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/textinput.h"
#include "mmedia/audiorecorder.h"
#include "tl/schema/opengraph/webpage.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/photos.h"

#include <QCursor>
#include <QEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <optional>

namespace crv::gui {

namespace {

int px(int value)
{
    return scaled(value, gui::style.scale);
}

// The square of every composer button.
int buttonSize()
{
    return px(44);
}

int previewGap()
{
    return px(8);
}

int inlineEmojiSize()
{
    return px(18);
}

const Font& titleFont()
{
    return gui::style.fontSemibold13;
}

const Font& messageFont()
{
    return gui::style.fontRegular13;
}

// Title line, message line and the margin.
int previewFullHeight(int margin)
{
    return titleFont()->height + messageFont()->height + margin;
}

const QString kEmojiImagePrefix = QStringLiteral("emoji://i");

QString emojiImageName(const emoji::One* one)
{
    return QStringLiteral("emoji://i%1").arg(one->index);
}

// "@" at the start or after a blank or one of the separators, then the alias
// characters.
const QRegularExpression& mentionPattern()
{
    // The separator before the "@" is part of the match, so the match can start one character
    // early: in "hi @ann" it starts at 2, the blank, and not at 3. autocompleteQuery cuts that
    // character off again.
    static const QRegularExpression pattern(
        QStringLiteral(R"re((?:^|[\s.,:;<>|'\[\]{}~!%^*()\-+="`\x{0010}])@[a-zA-Z0-9_]{0,32})re"));
    return pattern;
}

const QRegularExpression& anchoredMentionPattern()
{
    // Anchored at both ends, this tells whether a whole token up to the cursor is still a mention.
    // "@ann" passes, while "@ann x" fails because a blank is not an alias character.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        R"re((?:^|[\s.,:;<>|'\[\]{}~!%^*()\-+="`\x{0010}])?@[a-zA-Z0-9_]{0,32})re")));
    return pattern;
}

const QRegularExpression& urlExpression()
{
    static const QRegularExpression pattern(base::urlPattern());
    return pattern;
}

// The last match of `pattern` in `text` that starts before `end`.
QRegularExpressionMatch lastMatchBefore(const QRegularExpression& pattern, const QString& text,
                                        int end)
{
    QRegularExpressionMatch found;
    // The subject ends at `end`, so a match cannot run past the cursor either. It is a view into
    // `text`, which has to stay alive as long as the returned match is used.
    QRegularExpressionMatchIterator it = pattern.globalMatch(QStringView(text).left(end));
    while (it.hasNext())
        found = it.next();
    return found;
}

// One rich-text option set for both preview lines: no entity detection.
TextParseOptions previewOptions()
{
    return TextParseOptions{TextParseFlag::Multiline | TextParseFlag::RichText, 0, 0,
                            Qt::LayoutDirectionAuto};
}

// A null sender and one without an avatar provider both get the accent colour, so callers can pass
// a message's sender or author unchecked.
const Color& senderColor(base::RVSender* sender)
{
    if (sender) {
        if (base::AvatarProvider* provider = sender->avatarProvider())
            return provider->avatarColor(0);
    }
    return gui::style.accent;
}

bool isRecording()
{
    // The recorder is shared, so this is also true while another composer records. voiceReported_
    // is what marks a recording begun by this one.
    return mmedia::AudioRecorder::exists() && mmedia::AudioRecorder::instance()->isRecording();
}

// What stays when a draft's reply, edit or forward is dropped: the text
// typed over a forward, as a plain draft; nothing otherwise.
std::unique_ptr<base::Draft> draftAfterDrop(const base::Draft* draft, const QString& typed)
{
    if (draft && draft->type() == base::Draft::ForwardType && !typed.isEmpty())
        return std::make_unique<base::DraftMessage>(typed);
    return nullptr;
}

}  // namespace

QString addHttpScheme(const QString& url)
{
    if (url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://")))
        return url;
    return QStringLiteral("http://") + url;
}

// Each early return leaves the title empty, and an empty title is what keeps the bar closed:
// updatePreview, updateButtons and paintEvent all ask hasTitle(). A draft without its message, or
// a plain text draft, therefore shows no bar.
MessageInput::Preview MessageInput::Preview::fromDraft(const base::Draft* draft)
{
    Preview preview;
    if (!draft)
        return preview;
    QString title;
    QString text;
    switch (draft->type()) {
        case base::Draft::EditType: {
            const auto* edit = static_cast<const base::DraftOnMessage*>(draft);
            if (!edit->message())
                return preview;
            preview.accent = gui::style.accent;
            title = QObject::tr("Edit message");
            text = edit->message()->previewText();
            break;
        }
        case base::Draft::ReplyType: {
            const auto* reply = static_cast<const base::DraftOnMessage*>(draft);
            base::HistoryMessage* message = reply->message();
            if (!message)
                return preview;
            preview.accent = senderColor(message->sender());
            title = message->sender() ? message->sender()->name() : QString();
            text = message->previewTextSimplified();
            break;
        }
        case base::Draft::ForwardType: {
            const auto* forward = static_cast<const base::DraftForward*>(draft);
            // Messages deleted while the chat was not shown are not sent.
            QList<base::HistoryMessage*> messages;
            for (base::HistoryMessage* message : forward->messages())
                if (message && !message->isDeleted())
                    messages.append(message);
            if (messages.isEmpty())
                return preview;
            // One forwarded message is shown much like a reply, with its author's colour and its
            // own text. Several have no common author, so they get the accent colour and a count:
            // three messages read "3 forwarded messages" before translation.
            preview.accent =
                messages.size() == 1 ? senderColor(messages.first()->author()) : gui::style.accent;
            title = QObject::tr("Forward");
            text = messages.size() == 1
                       ? messages.first()->previewTextSimplified()
                       : QObject::tr("%0 forwarded messages")
                             .replace(QLatin1String("%0"), QString::number(messages.size()));
            // Lets the forward be sent with an empty field. isEmpty, onMessageInputDone and
            // updateButtons test this flag together with the title; a reply or an edit leaves it
            // unset and still needs text.
            preview.sendable = true;
            break;
        }
        default:
            return preview;
    }
    preview.title.setText(titleFont(), title, previewOptions());
    preview.text.setText(messageFont(), text, previewOptions());
    return preview;
}

MessageInput::Preview MessageInput::Preview::fromInlineMedia(const InlineMedia& media,
                                                             const MessageInput* input,
                                                             base::Context* context)
{
    Preview preview;
    QString title;
    QString text;
    // Kind 2 is a pair of coordinates and kind 1 a web page known by its id. With another kind, or
    // a page the model does not hold, the preview comes back without a title and the bar stays
    // closed.
    if (media.kind == 2) {
        preview.accent = gui::style.accent2;
        title = QObject::tr("Geo Location");
        // Five decimals are for display only: 52.5 and 13.4 read "52.50000, 13.40000", while
        // previewMessageMedia and previewInputMedia pass on the unrounded values.
        text =
            QStringLiteral("%1, %2").arg(media.latitude, 0, 'f', 5).arg(media.longitude, 0, 'f', 5);
    } else if (media.kind == 1 && context && context->model()) {
        base::RVWebpageMedia* page = context->model()->webpage(media.webPageId);
        if (!page)
            return preview;
        if (page->state() == base::RVWebpageMedia::Loaded) {
            preview.accent = gui::style.accent2;
            // An untitled page goes under its address, as in the message:
            // without a title the panel would hide what is sent along.
            title = page->title().trimmed().isEmpty() ? page->url() : page->title();
            text = page->description();
            if (base::RVPhotoMedia* photo = page->photo()) {
                // The picture is a square as high as both text lines together, so lines of 16 and
                // 15 give a side of 31.
                const int size = titleFont()->height + messageFont()->height;
                const QSharedPointer<AbstractPhoto> fitting = photo->photoForSize(size, 1);
                const QSharedPointer<AbstractPhoto> thumbnail = photo->cachedPhoto();
                // In the device's pixels at a fractional ratio, as the chat's photos.
                const qreal ratio = gui::pictureRatio(input ? input->devicePixelRatioF() : 1.0);
                const int side = gui::devicePixels(size, ratio);
                // The sharp size is used once it is loaded; until then the cached thumbnail stands
                // in, blurred. onAvatarPhotoLoaded rebuilds the preview when the photo arrives,
                // which replaces the blurred one.
                if (fitting && fitting->ensureLoaded())
                    preview.pixmap = fitting->pixmap(side, side, 0, ratio);
                else if (thumbnail && thumbnail->ensureLoaded())
                    preview.pixmap = thumbnail->pixmap(side, side, AbstractPhoto::Blur, ratio);
            }
        } else if (page->state() == base::RVWebpageMedia::Pending) {
            // The title opens the bar during the wait. onWebpageUpdated rebuilds it when the state
            // changes, so the address gives way to the page's own title and description.
            preview.accent = gui::style.accent2;
            title = QObject::tr("Getting Link Info...");
            text = page->url();
        } else {
            return preview;
        }
    } else {
        return preview;
    }
    preview.title.setText(titleFont(), title, previewOptions());
    preview.text.setText(messageFont(), text, previewOptions());
    return preview;
}

// previewHeight_ starts with an empty callback because adjustLayout, its real one, uses the
// buttons and the field, which do not exist yet. The callback is set further down, once they do.
MessageInput::MessageInput(HistoryView* view)
    : RVWidget(view),
      base::ContextMember(view ? view->context() : nullptr),
      margin_(gui::style.messageInput.padding),
      dotRadius_(
          easeLinear, [this] { update(); }, 0),
      previewHeight_(
          easeLinear, [] {}, 0)
{
    const Color transparent(Qt::transparent);
    const int size = buttonSize();
    attachButton_ = new IconButton(this, gui::style.pixmapCopy(icons::kAttachItem), size,
                                   transparent, IconButton::NoHoverEffect);
    attachButton_->setPixmaps(gui::style.pixmapCopy(icons::kAttachItem),
                              gui::style.pixmapCopy(icons::kAttachItemHover));
    remoteDraftButton_ =
        new IconButton(this, gui::style.pixmapCopy(icons::kSyncDrafts), size, transparent);
    sendButton_ =
        new IconButton(this, gui::style.pixmapCopy(icons::kSendmessage), size, transparent);
    recordButton_ = new IconButton(this, gui::style.pixmapCopy(icons::kVoiceMessage), size,
                                   transparent, IconButton::NoHoverEffect);
    recordButton_->setPixmaps(gui::style.pixmapCopy(icons::kVoiceMessage),
                              gui::style.pixmapCopy(icons::kVoiceMessageActive));
    emojiButton_ = new IconButton(this, gui::style.pixmapCopy(icons::kEmojiButton), size,
                                  transparent, IconButton::NoHoverEffect);
    emojiButton_->setPixmaps(gui::style.pixmapCopy(icons::kEmojiButton),
                             gui::style.pixmapCopy(icons::kEmojiButtonHover));
    clearButton_ =
        new IconButton(this, gui::style.pixmapCopy(icons::kForwardClear), size, transparent);

    connect(attachButton_, &IconButton::clicked, this, &MessageInput::attachmentButtonClicked);
    connect(attachButton_, &IconButton::mouseEnter, this, &MessageInput::attachmentButtonEnter);
    connect(attachButton_, &IconButton::mouseLeave, this, &MessageInput::attachmentButtonLeave);
    connect(emojiButton_, &IconButton::mouseEnter, this, &MessageInput::emojiButtonEnter);
    connect(emojiButton_, &IconButton::mouseLeave, this, &MessageInput::emojiButtonLeave);
    connect(clearButton_, &IconButton::clicked, this, &MessageInput::onButtonClearClicked);
    // Recording lasts as long as the button is held, so press and release are handled separately
    // and clicked is not used.
    connect(recordButton_, &IconButton::pressed, this, &MessageInput::onButtonRecordingPressed);
    connect(recordButton_, &IconButton::released, this, &MessageInput::onButtonRecordingReleased);
    connect(sendButton_, &IconButton::clicked, this, &MessageInput::onMessageInputDone);
    connect(remoteDraftButton_, &IconButton::clicked, this, [this] { onRemoteDraftClicked(); });

    textField_ = new TextInput(this, gui::style.text, Color(), QString(), messageFont(),
                               messageFont(), TextInput::StaticCaption | TextInput::NoUnderline);
    // The field's own placeholder: shown only while the field is empty.
    textField_->QTextEdit::setPlaceholderText(tr("Write a message..."));
    // The filter is how the composer learns that the field got the focus; see eventFilter.
    textField_->installEventFilter(this);
    connect(textField_, &TextInput::returnPressed, this, &MessageInput::onMessageInputDone);
    connect(textField_, &TextInput::escapePressed, this, &MessageInput::onEscapePressed);
    connect(textField_, &TextInput::unhandledNavigationKey, this,
            &MessageInput::unhandledNavigationKey);
    connect(textField_, &TextInput::heightChanged, this, &MessageInput::adjustLayout);
    // The overload without arguments treats the change as typing by the user. setText blocks this
    // signal and calls the other overload with false, so that loading a draft does not count as
    // typing.
    connect(textField_, &QTextEdit::textChanged, this,
            qOverload<>(&MessageInput::onMessageInputTextChanged));
    connect(textField_, &QTextEdit::cursorPositionChanged, this,
            &MessageInput::cursorPositionChanged);
    // Told before the text change itself, also while the field is silenced.
    connect(textField_->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int) { firstChange_ = std::min(firstChange_, position); });
    connect(textField_, &TextInput::mediaPasted, this, &MessageInput::onMediaPasted);

    // The recorder serves other composers too, so the slots connected here also run for recordings
    // begun elsewhere. They tell their own by voiceReported_ and sendVoiceOnRelease_.
    mmedia::AudioRecorder* recorder = mmedia::AudioRecorder::instance();
    connect(recorder, &mmedia::AudioRecorder::recording, this, &MessageInput::onRecordingStarted);
    connect(recorder, &mmedia::AudioRecorder::stopped, this, &MessageInput::onRecordingStopped);
    connect(recorder, &mmedia::AudioRecorder::failed, this, &MessageInput::onRecordingFailed);
    connect(recorder, &mmedia::AudioRecorder::progress, this, qOverload<>(&QWidget::update));
    connect(recorder, &mmedia::AudioRecorder::dataReady, this,
            &MessageInput::onAudioRecordDataReady);

    // Started again with each typing report, this fires when no further report came within the
    // expiry time and withdraws the typing notice.
    typingTimer_.setSingleShot(true);
    connect(&typingTimer_, &QTimer::timeout, this,
            [this] { reportUserAction(base::RVUserAction(base::RVUserAction::Cancel)); });
    // Typed text reaches the server a moment after the last change, so that
    // it outlives a crash of the program while the chat is still open.
    draftSaveTimer_.setSingleShot(true);
    connect(&draftSaveTimer_, &QTimer::timeout, this, [this] {
        const base::RVPeerData* peer = history_ ? history_->peer() : nullptr;
        if (peer && !peer->isReadOnly())
            saveDraft();
    });
    linkTimer_.setSingleShot(true);
    // linkUrl_ is read when the timer fires, not when it is started, so a burst of edits leads to
    // one request, for the last link.
    connect(&linkTimer_, &QTimer::timeout, this, [this] {
        if (base::WebpagesManager* manager = webpages(); manager && !linkUrl_.isEmpty())
            manager->get(linkUrl_);
    });
    // Each step of the animation changes the composer's height. The clear button is shown only
    // beside a fully open bar, so the buttons are looked at once more when the animation ends
    // above zero.
    previewHeight_.setCallback([this] {
        adjustLayout();
        if (previewHeight_.isFinished() && previewHeight_.value() != 0)
            updateButtons();
    });
    // Paired with the unsubscribe in the destructor; onContextChanged moves the subscription when
    // the context changes.
    if (base::WebpagesManager* manager = webpages())
        manager->subscribe(this);
    // With the proxy, setFocus() on the composer puts the cursor into the field, which insertEmoji
    // relies on. The composer stays disabled until setHistory binds a writable chat.
    setFocusProxy(textField_);
    setEnabled(false);
    hide();
    updateButtons();
}

// Stops a recording begun here without sending it and ends the web page subscription. exists() is
// asked first in case the recorder is already gone.
MessageInput::~MessageInput()
{
    // Nothing is left to release the button.
    if (voiceReported_ && mmedia::AudioRecorder::exists())
        mmedia::AudioRecorder::instance()->stopRecording(false);
    if (base::WebpagesManager* manager = webpages())
        manager->unsubscribe(this);
}

base::WebpagesManager* MessageInput::webpages() const
{
    return context() ? context()->webpagesManager() : nullptr;
}

// The first answer is kept for the life of the process, so updateButtons can ask on every text
// change without querying the devices again. A microphone plugged in later does not change it.
bool MessageInput::hasCaptureDevice()
{
    static std::optional<bool> available;
    if (!available)
        available = mmedia::AudioRecorder::isCaptureAvailable();
    return *available;
}

// Kept text names a peer of the previous context and must not reach a chat of the new one.
// webpages() already answers for the new context, hence the unsubscribe through `previous`.
void MessageInput::onContextChanged(base::Context* previous)
{
    keptText_.reset();
    if (previous)
        previous->webpagesManager()->unsubscribe(this);
    if (base::WebpagesManager* manager = webpages())
        manager->subscribe(this);
}

// Bound to a history, or nothing.

void MessageInput::setHistory(base::History* history)
{
    if (history == history_)
        return;
    // Lookup, save timer and recording are ended while history_ still points to the old chat:
    // discardRecording reports the end of the recording to it. A pending save is dropped, not
    // carried out, so text worth keeping has to be stored with saveDraft before the switch.
    cancelLinkLookup();
    draftSaveTimer_.stop();
    // A recording belongs to the chat it was started in.
    discardRecording();
    history_ = history;
    if (history_) {
        // The field is loaded last because the two calls before it can replace the draft or its
        // text. Loaded earlier, it would show what the draft held before them.
        draftSynced_ = history_->isDraftSynced();
        dropDeletedTargets();
        applyKeptText(history_);
        loadDraftText();
        const bool writable = history_->peer() && !history_->peer()->isReadOnly();
        setWritable(writable);
    } else {
        // Without a history there is no remote draft to offer, so the button for it stays hidden.
        draftSynced_ = true;
        setText(QString());
        setWritable(false);
    }
    updatePreview();
    updateButtons();
}

// Only hides: enabling the composer for a writable chat does not bring it back into view.
void MessageInput::setWritable(bool writable)
{
    setEnabled(writable);
    if (!writable)
        hide();
}

void MessageInput::loadDraftText()
{
    // Goes through setText, so loading schedules no save and reports no typing. A missing draft
    // empties the field.
    const base::Draft* draft = history_ ? history_->draft() : nullptr;
    setText(draft ? draft->text() : QString());
}

void MessageInput::applyKeptText(base::History* history)
{
    // Text kept for another chat stays where it is until its own history comes by.
    if (!keptText_ || history->peerId() != keptText_->peer)
        return;
    // Moving the value out leaves the optional engaged, hence the reset. It comes before the
    // history is changed, so that a notification caused by setDraftText cannot apply the text a
    // second time. If the peer has become read-only, the text is dropped.
    const KeptText kept = std::move(*keptText_);
    keptText_.reset();
    if (!history->peer() || history->peer()->isReadOnly())
        return;
    history->setDraftText(kept.text);
    // The upload flag is draftSynced_ as it was when the text was kept. Where the server held a
    // different draft, the text stays local, as in saveDraft.
    if (kept.upload)
        history->saveDraftIfChanged();
}

// Stores the kept text without the chat being opened. If the model or the peer is missing, the
// text remains kept for a later attempt.
void MessageInput::saveKeptText()
{
    base::Context* ctx = context();
    if (!keptText_ || !ctx || !ctx->model())
        return;
    // A chat that the model no longer holds cannot take a draft.
    if (!ctx->model()->findPeer(keptText_->peer.type, keptText_->peer.id))
        return;
    if (base::History* history = ctx->model()->history(keptText_->peer, true))
        applyKeptText(history);
}

void MessageInput::reset()
{
    // Unsaved text outlives the history: no save now, since the histories
    // go with the model right after a reset and their requests are
    // cancelled.
    if (history_ && draftSaveTimer_.isActive() && history_->peer() &&
        !history_->peer()->isReadOnly())
        keptText_ = KeptText{history_->peerId(), text(), draftSynced_};
    // The order matters: the text was copied above, clearing a filled field starts the save timer
    // again by way of textChanged, and setHistory stops it. Without that last step, the timer
    // would remain armed after the reset.
    clear();
    setHistory(nullptr);
}

void MessageInput::clear()
{
    if (!textField_->isEmpty()) {
        // Tells the textChanged slot that this is not the user emptying the field. Otherwise it
        // would blank the text of the history's draft, which reset wants left alone.
        clearing_ = true;
        textField_->clear();
        clearing_ = false;
    }
    cacheValid_ = false;
    cachedText_.clear();
    cancelLinkLookup();
    // cancelLinkLookup has already dismissed a web page; what can be left here is a location.
    if (inlineMedia_.kind != 0)
        dismissPreview();
    updateButtons();
}

// Writes the field into the local draft in any case, and makes a pending delayed save needless by
// stopping its timer.
void MessageInput::saveDraft()
{
    draftSaveTimer_.stop();
    if (!history_)
        return;
    history_->setDraftText(text());
    // While the server's draft differs, the local text is not uploaded, so it cannot replace the
    // remote one before the user has decided by the remote draft button.
    if (draftSynced_)
        history_->saveDraftIfChanged();
}

bool MessageInput::isEmpty() const
{
    // A forward waiting in the bar counts as content even when nothing is typed.
    return textField_->isEmpty() && !(preview_.hasTitle() && preview_.sendable);
}

void MessageInput::setMaximumInputHeight(int max)
{
    // The lower bound is scaled here but max is used as given, so the caller has to pass it in
    // scaled pixels.
    textField_->setHeightRange(px(16), max);
}

void MessageInput::setMargin(int margin)
{
    margin_ = margin;
    adjustLayout();
}

// Text and emoji.

QString MessageInput::text() const
{
    // The cache holds until a text change clears cacheValid_. cachedHasObjects_ is filled by the
    // same read, so detectLink has to call text() before it looks at that flag.
    if (cacheValid_)
        return cachedText_;
    const QString result = textField_->textBetween(0, -1, &cachedHasObjects_);
    cachedText_ = result;
    cacheValid_ = true;
    return cachedText_;
}

// Replaces the field's content without the textChanged signal and then runs the change handler by
// hand as a change not made by the user. The previous blocking state is restored at the end, so a
// caller that had already blocked the field keeps it blocked.
void MessageInput::setText(const QString& text)
{
    cacheValid_ = false;
    cachedText_.clear();
    linkSettledUpTo_ = -1;
    const bool blocked = textField_->blockSignals(true);
    textField_->clear();
    QTextCursor cursor = textField_->textCursor();
    const QChar* begin = text.constData();
    const QChar* end = begin + text.size();
    const QChar* plain = begin;
    // `plain` marks the start of the text not yet inserted. With "ab", an emoji of two units and
    // "c", the loop reaches the emoji at 2, inserts "ab" and the picture, and moves both pointers
    // to 4; the tail "c" goes in after the loop.
    for (const QChar* at = begin; at < end;) {
        int length = 0;
        const emoji::One* one = emoji::find(at, end, &length);
        if (one && length > 0) {
            if (at > plain)
                cursor.insertText(QString(plain, at - plain));
            QTextImageFormat format;
            format.setName(emojiImageName(one));
            format.setVerticalAlignment(QTextCharFormat::AlignBottom);
            format.setWidth(inlineEmojiSize());
            format.setHeight(inlineEmojiSize());
            cursor.insertImage(format);
            at += length;
            plain = at;
        } else {
            ++at;
        }
    }
    if (end > plain)
        cursor.insertText(QString(plain, end - plain));
    cursor.movePosition(QTextCursor::End);
    textField_->setTextCursor(cursor);
    // The loaded text is where undo starts: a first undo must not take it
    // back with what is typed next (it would go from the draft too).
    textField_->document()->clearUndoRedoStacks();
    onMessageInputTextChanged(false);
    textField_->blockSignals(blocked);
    // Called after the signals are back, so that a heightChanged it causes reaches adjustLayout.
    textField_->updateHeight();
}

void MessageInput::insertEmoji(EmojiPtr emoji)
{
    if (!emoji)
        return;
    QTextImageFormat format;
    format.setName(emojiImageName(emoji));
    format.setVerticalAlignment(QTextCharFormat::AlignBottom);
    format.setWidth(inlineEmojiSize());
    format.setHeight(inlineEmojiSize());
    // The field's signals are on here, so unlike in setText the new picture counts as typing and
    // arms the draft save.
    textField_->textCursor().insertImage(format);
    setFocus(Qt::OtherFocusReason);
}

// Inserts at the cursor and, as QTextCursor does, replaces a selection. The part of the name
// already typed is not removed here.
void MessageInput::insertCompletion(const QString& text, bool addSpace)
{
    textField_->textCursor().insertText(addSpace ? text + QLatin1Char(' ') : text);
}

// Finds the mention or bot command that ends at the cursor, or returns an empty string. With the
// cursor at the end of "hi @an", the match starts at 2, the token is " @an", and "@an" is returned
// without the blank.
QString MessageInput::autocompleteQuery() const
{
    const QTextCursor cursor = textField_->textCursor();
    const int position = cursor.position();
    const QString document = textField_->toPlainText();
    const QRegularExpressionMatch mention = lastMatchBefore(mentionPattern(), document, position);
    if (mention.hasMatch() &&
        position - mention.capturedStart() < config::runtimeConfig().maxAliasLength) {
        const QString token =
            document.mid(mention.capturedStart(), position - mention.capturedStart());
        // The last match may have ended before the cursor, with other text after it. Testing the
        // whole token up to the cursor rules that out.
        if (anchoredMentionPattern().match(token).hasMatch())
            return token.startsWith(QLatin1Char('@')) ? token : token.mid(1);
    }
    // A command is looked for only when no mention was returned, so a mention at the cursor wins.
    const QRegularExpressionMatch command = lastMatchBefore(botCommandRegex(), document, position);
    if (command.hasMatch() && position - command.capturedStart() < 32) {
        const QString token =
            document.mid(command.capturedStart(), position - command.capturedStart());
        if (botCommandRegex().match(token).hasMatch())
            return token;
    }
    return QString();
}

// Sending.

void MessageInput::onMessageInputDone()
{
    if (!history_)
        return;
    const bool sendablePreview = preview_.hasTitle() && preview_.sendable;
    if (!sendablePreview && textField_->isEmpty())
        return;
    std::unique_ptr<base::HistoryInputCommand> command;
    // The draft decides what sending means: it creates its own command, for instance for an edit
    // or a forward, and without a draft the text goes out as a new message.
    if (const base::Draft* draft = history_->draft())
        command = draft->createCommand();
    else
        command = std::make_unique<base::HistoryCommandSendMessage>();
    // A command that needs text is not run with an empty field. The check above lets an empty
    // field through only for a sendable bar.
    if (!command || !(command->canSendWithoutText() || !textField_->isEmpty()))
        return;
    const int result =
        command->execute(history_, text().trimmed(), previewMessageMedia(), previewInputMedia());
    // Any result but Done leaves field, draft and bar untouched, so a text that was too long can
    // be shortened and sent again.
    if (result == base::HistoryInputCommand::Done) {
        history_->setDraft(nullptr);
        clear();
        // The server's copy of the sent draft goes now, not when the chat is
        // left: a quit before that would bring the sent text back.
        saveDraft();
    } else if (UiFacade* facade = UiFacade::instance()) {
        if (result == base::HistoryInputCommand::TextTooLong)
            facade->showInfo(tr("Message text too long"), QString());
        else
            facade->showError(tr("Unknown error"), QString());
    }
}

// Has to treat the same kinds as previewInputMedia, because the command receives both results and
// they must describe the same location or page. A page is given by its id alone, which also works
// while it is still pending.
QSharedPointer<tl::TLMessageMedia> MessageInput::previewMessageMedia() const
{
    using tl::core::TLdouble;
    if (inlineMedia_.kind == 2)
        return QSharedPointer<tl::TL_messageMediaGeo>::create(
            QSharedPointer<tl::TL_geoPoint>::create(TLdouble(inlineMedia_.latitude),
                                                    TLdouble(inlineMedia_.longitude)));
    if (inlineMedia_.kind == 1)
        return QSharedPointer<tl::TL_messageMediaWebPage>::create(
            QSharedPointer<tl::opengraph::TL_webPageEmpty>::create(
                tl::core::TLlong(quint64(inlineMedia_.webPageId))));
    return QSharedPointer<tl::TL_messageMediaEmpty>::create();
}

QSharedPointer<tl::TLInputMedia> MessageInput::previewInputMedia() const
{
    using tl::core::TLdouble;
    if (inlineMedia_.kind == 2)
        return QSharedPointer<tl::TL_inputMediaGeoPoint>::create(
            QSharedPointer<tl::TL_inputGeoPoint>::create(TLdouble(inlineMedia_.latitude),
                                                         TLdouble(inlineMedia_.longitude)));
    if (inlineMedia_.kind == 1)
        return QSharedPointer<tl::TL_inputMediaWebPage>::create(
            tl::core::TLlong(quint64(inlineMedia_.webPageId)));
    // No media is a null pointer here, whereas previewMessageMedia returns an empty media object.
    return {};
}

// Text changes.

void MessageInput::onMessageInputTextChanged()
{
    onMessageInputTextChanged(true);
}

void MessageInput::onMessageInputTextChanged(bool byUser)
{
    const bool empty = textField_->isEmpty();
    if (byUser && history_) {
        // Starting a running timer restarts it, so the save waits for a pause of kDraftSaveDelayMs
        // after the last change.
        draftSaveTimer_.start(kDraftSaveDelayMs);
        // An emptied field leaves no text in the draft: the chat list stops
        // showing it now, the server hears of it after the pause.
        if (empty && !clearing_)
            history_->setDraftText(QString());
    }
    // Text an input method is composing is typing too, before it is in
    // the field.
    if (byUser)
        reportUserAction(base::RVUserAction(empty && !textField_->isComposing()
                                                ? base::RVUserAction::Cancel
                                                : base::RVUserAction::Typing));
    // Has to come before detectLink, which reads text() and would otherwise search the text as it
    // was before this change.
    cacheValid_ = false;
    cachedText_.clear();
    if (!detectLink()) {
        // Coordinates are tried only in a text without a link, so a link takes precedence over a
        // location.
        const auto [latitude, longitude] = base::parseCoordinates(text());
        // The range test is also the only check that a pair was found at all. The limits
        // themselves count as valid.
        if (latitude >= -90.0 && latitude <= 90.0 && longitude >= -180.0 && longitude <= 180.0) {
            inlineMedia_ = InlineMedia{2, 0, latitude, longitude};
            updatePreview();
        }
    }
    int type = 0;
    QString query;
    // The whole text is read only when it may ask for a browser.
    if (!empty && textField_->document()->characterAt(0) == QLatin1Char('@')) {
        const QString plain = textField_->toPlainText();
        // The blank belongs to the prefix: "@gif" alone asks for nothing, while "@gif cats " gives
        // type 1 with the query "cats".
        if (plain.startsWith(QLatin1String("@gif ")))
            type = 1;
        else if (plain.startsWith(QLatin1String("@sticker ")))
            type = 2;
        if (type != 0)
            query = plain.mid(plain.indexOf(QLatin1Char(' ')) + 1).trimmed();
    }
    if (type != 0) {
        // The signal is sent only when type or query differs from the last one or the browser was
        // closed. A further blank at the end leaves the trimmed query the same and sends nothing.
        if (type != giphyType_ || query != giphyQuery_ || !giphyActive_) {
            giphyActive_ = true;
            giphyType_ = type;
            giphyQuery_ = query;
            emit giphyBrowserCalled(giphyType_, giphyQuery_);
        }
    } else if (giphyActive_) {
        // Reached when the text no longer asks for a browser, and only if one was called. The
        // state is reset, so the same query typed again calls it anew.
        giphyActive_ = false;
        giphyType_ = 0;
        giphyQuery_.clear();
        emit giphyBrowserReleased();
    }
    updateButtons();
}

// Tells the history that the user is typing or has stopped. Read-only chats, channels and external
// users get no report, nor does a history that is not loaded.
void MessageInput::reportUserAction(const base::RVUserAction& action)
{
    if (!history_ || !history_->isLoaded())
        return;
    base::RVPeerData* peer = history_->peer();
    if (!peer || peer->isReadOnly() || peer->isChannel() || peer->isExternalUser())
        return;
    base::RVModel* model = history_->context() ? history_->context()->model() : nullptr;
    base::RVUser* self = model && model->selfUser() ? model->selfUser()->toUser() : nullptr;
    if (action.kind() != base::RVUserAction::Cancel) {
        const qint64 timeout = qint64(config::runtimeConfig().typingExpireTimeout);
        const qint64 now = appClock()->elapsedMs();
        // Reports are held back for half the expiry time and withdrawn after all of it. With a
        // timeout of 6 seconds, steady typing reports about every 3000 ms, and 6000 ms after the
        // last report the timer sends Cancel. A lastTypingMs_ of 0 means nothing is reported, so
        // the next key reports at once.
        if (lastTypingMs_ != 0 && now - lastTypingMs_ < timeout * 500)
            return;
        typingTimer_.start(int(timeout * 1000));
        lastTypingMs_ = now;
        history_->setUserAction(self, base::RVUserAction(base::RVUserAction::Typing));
    } else {
        typingTimer_.stop();
        lastTypingMs_ = 0;
        history_->setUserAction(self, base::RVUserAction(base::RVUserAction::Cancel));
    }
}

// Link previews.

bool MessageInput::detectLink()
{
    // Takes the lowest position changed since the last run and resets it; the maximum stands for
    // no change, since the contentsChange handler only ever lowers it. A link of 5 characters at
    // offset 4 followed by a blank settles at 9, so typing at 13 skips the search below.
    const int changed = firstChange_;
    firstChange_ = std::numeric_limits<int>::max();
    // Nothing before the blank after the link changed: the link stays.
    if (linkSettledUpTo_ >= 0 && changed > linkSettledUpTo_ && linkUrl_ == settledLink_)
        return true;
    linkSettledUpTo_ = -1;
    settledLink_.clear();
    QString plain = text();
    const TextEntities entities =
        findTextEntities(plain, TextParseFlag::Multiline | TextParseFlag::Links, false);
    for (const TextEntity& entity : entities) {
        if (entity.kind != TextEntityKind::Url)
            continue;
        QString link = plain.mid(entity.offset, entity.length);
        const QRegularExpressionMatch match = urlExpression().match(link);
        // An empty first group means the pattern found no scheme, so one is added. The check after
        // it then lets through only links that start with "http".
        if (match.hasMatch() && match.captured(1).isEmpty())
            link = addHttpScheme(link);
        if (!link.startsWith(QLatin1String("http")))
            continue;
        // A link dismissed from the bar stays in linkUrl_, so typing on does not look it up and
        // show it again.
        if (link != linkUrl_) {
            // Clears linkUrl_, the settled position and an old page in the bar, so it has to run
            // before the new values are stored.
            cancelLinkLookup();
            linkUrl_ = link;
            linkTimer_.start(500);
        }
        // Matching never reads past a blank, and the link is the first one:
        // the text after the blank cannot change it. Without pictures a
        // position of the text is one of the field.
        const int end = entity.offset + entity.length;
        if (!cachedHasObjects_ && end < plain.size() && plain.at(end).isSpace()) {
            linkSettledUpTo_ = end;
            settledLink_ = link;
        }
        return true;
    }
    // The link was deleted from the text, so its lookup and its page go too.
    if (!linkUrl_.isEmpty())
        cancelLinkLookup();
    return false;
}

// The manager needs the address to cancel its request, so linkUrl_ is cleared after that call. A
// location in the bar is left alone.
void MessageInput::cancelLinkLookup()
{
    if (base::WebpagesManager* manager = webpages(); manager && !linkUrl_.isEmpty())
        manager->cancel(linkUrl_);
    linkUrl_.clear();
    linkSettledUpTo_ = -1;
    linkTimer_.stop();
    if (inlineMedia_.kind == 1)
        dismissPreview();
}

void MessageInput::dismissPreview()
{
    if (inlineMedia_.kind == 1) {
        if (base::WebpagesManager* manager = webpages())
            manager->cancel(quint64(inlineMedia_.webPageId));
    }
    // Once the media is reset, updatePreview falls back to the draft, so a reply hidden behind a
    // link preview shows again.
    inlineMedia_ = InlineMedia();
    updatePreview();
    updateButtons();
}

void MessageInput::onWebpageLoaded(const QString& url, base::RVWebpageMedia* page)
{
    // An answer for a link that has since been changed or removed is ignored.
    if (url != linkUrl_ || !page)
        return;
    // onWebpageUpdated accepts only the page whose id is stored here, so the id has to be set
    // before the call.
    inlineMedia_.webPageId = page->id();
    onWebpageUpdated(page);
}

void MessageInput::onWebpageFailed(const QString& url)
{
    if (url != linkUrl_)
        return;
    // With the address forgotten, the next edit finds the link new and asks for it again.
    linkUrl_.clear();
    if (inlineMedia_.kind != 0)
        dismissPreview();
}

void MessageInput::onWebpageUpdated(base::RVWebpageMedia* page)
{
    // Updates come for other pages as well; only the one in the composer counts. A state other
    // than Loaded or Pending takes it out of the bar.
    if (!page || page->id() != inlineMedia_.webPageId)
        return;
    if (page->state() == base::RVWebpageMedia::Loaded ||
        page->state() == base::RVWebpageMedia::Pending) {
        inlineMedia_ = InlineMedia{1, page->id(), InlineMedia::kUnset, InlineMedia::kUnset};
        updatePreview();
    } else if (inlineMedia_.kind != 0) {
        dismissPreview();
    }
}

void MessageInput::onAvatarPhotoLoaded(quint64 photoId)
{
    if (inlineMedia_.kind != 1 || !context() || !context()->model())
        return;
    // Rebuilds the bar only if the photo belongs to the page shown, so that its blurred thumbnail
    // can be replaced by the loaded picture.
    base::RVWebpageMedia* page = context()->model()->webpage(inlineMedia_.webPageId);
    if (page && page->photo() && page->photo()->containsPhoto(qint64(photoId)))
        updatePreview();
}

// Preview, drafts and model notifications.

void MessageInput::updatePreview()
{
    // Link or location goes before the draft's own bar: a reply with a link in its text shows the
    // link, and the reply remains in the draft.
    if (inlineMedia_.kind != 0)
        preview_ = Preview::fromInlineMedia(inlineMedia_, this, context());
    else if (history_ && history_->draft())
        preview_ = Preview::fromDraft(history_->draft());
    else
        preview_ = Preview();
    const int target = preview_.hasTitle() ? previewFullHeight(margin_) : 0;
    // Starts from the present height, so a bar caught half open at 20 closes from 20 without a
    // jump. Closing is given half the time of opening.
    previewHeight_.start(previewHeight_.value(), target, preview_.hasTitle() ? 100 : 50);
    update();
}

void MessageInput::onHistoryUpdated(base::History* history, int flags)
{
    if (history != history_ || !history_ || !(flags & base::History::LocalDraftChanged))
        return;
    // Here the flag can only turn from false to true. Once the drafts agree, it stays true until
    // another history is bound, so the remote draft button does not come back while typing.
    if (!draftSynced_)
        draftSynced_ = history_->isDraftSynced();
    // The field already showing the draft's text keeps its cursor and undo
    // steps (a draft saved while typing comes back here).
    const base::Draft* draft = history_->draft();
    if (text() != (draft ? draft->text() : QString()))
        loadDraftText();
    updatePreview();
    updateButtons();
}

namespace {

// Reply and edit drafts are the ones cast to DraftOnMessage, so the type is tested first. Both
// pointers are compared as HistoryItem to make them the same type.
bool draftIsOn(const base::History* history, const base::HistoryItem* message)
{
    const base::Draft* draft = history ? history->draft() : nullptr;
    if (!message || !draft ||
        (draft->type() != base::Draft::ReplyType && draft->type() != base::Draft::EditType))
        return false;
    return static_cast<const base::HistoryItem*>(
               static_cast<const base::DraftOnMessage*>(draft)->message()) == message;
}

// Whether the history's forward draft carries the message.
bool forwardHolds(const base::History* history, const base::HistoryItem* message)
{
    const base::Draft* draft = history ? history->draft() : nullptr;
    if (!message || !draft || draft->type() != base::Draft::ForwardType)
        return false;
    for (const base::HistoryMessage* forwarded :
         static_cast<const base::DraftForward*>(draft)->messages())
        if (static_cast<const base::HistoryItem*>(forwarded) == message)
            return true;
    return false;
}

// The draft once a message it refers to is deleted: a forward keeps the
// messages left; otherwise only the typed text stays, as a plain draft.
std::unique_ptr<base::Draft> draftWithoutDeleted(const base::Draft* draft, const QString& typed)
{
    // Builds a new draft and leaves the given one unchanged. A forward of three messages with one
    // deleted keeps two, along with its source and date; with all three deleted, only the typed
    // text is left, or no draft at all.
    if (draft && draft->type() == base::Draft::ForwardType) {
        const auto* forward = static_cast<const base::DraftForward*>(draft);
        QList<base::HistoryMessage*> left;
        for (base::HistoryMessage* message : forward->messages())
            if (message && !message->isDeleted())
                left.append(message);
        if (!left.isEmpty())
            return std::make_unique<base::DraftForward>(typed, forward->source(), forward->date(),
                                                        left);
    }
    if (typed.isEmpty())
        return nullptr;
    return std::make_unique<base::DraftMessage>(typed);
}

}  // namespace

// Messages of the draft deleted while the chat was not shown: the draft lets
// them go as when they go while it is shown, and keeps its text.
void MessageInput::dropDeletedTargets()
{
    const base::Draft* draft = history_ ? history_->draft() : nullptr;
    if (!draft)
        return;
    bool gone = false;
    if (draft->type() == base::Draft::ReplyType || draft->type() == base::Draft::EditType) {
        const base::HistoryMessage* message =
            static_cast<const base::DraftOnMessage*>(draft)->message();
        gone = message && message->isDeleted();
    } else if (draft->type() == base::Draft::ForwardType) {
        for (const base::HistoryMessage* message :
             static_cast<const base::DraftForward*>(draft)->messages())
            gone = gone || (message && message->isDeleted());
    }
    // setDraft replaces the draft that `draft` points to, so the pointer must not be used after
    // this call.
    if (gone)
        history_->setDraft(draftWithoutDeleted(draft, draft->text()));
}

// The message of a reply or an edit was edited: the bar shows its new text.
void MessageInput::onHistoryItemUpdated(base::HistoryItem* item)
{
    if (draftIsOn(history_, item))
        updatePreview();
}

// The message of a reply, an edit or a forward went: the server would
// refuse it, so the bar lets it go and what was typed stays.
void MessageInput::onMessageDeleted(base::HistoryBaseMessage* message)
{
    if (!draftIsOn(history_, message) && !forwardHolds(history_, message))
        return;
    // Read from the field because the draft may lag behind it until the next save.
    const QString typed = text();
    if (!typed.isEmpty()) {
        history_->setDraft(draftWithoutDeleted(history_->draft(), typed));
        return;
    }
    // Another composer of the history may hold the text: it goes first.
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            // Checked again because this runs later: another composer may by then have put its own
            // text into a draft without the message. As `this` is the receiver, the call is
            // dropped if the composer is destroyed first.
            if (draftIsOn(history_, message) || forwardHolds(history_, message))
                history_->setDraft(draftWithoutDeleted(history_->draft(), QString()));
        },
        Qt::QueuedConnection);
}

void MessageInput::onCurrentPeerChanged(base::RVPeerData* peer, bool)
{
    // A null peer means that the conversation is being closed; a change to another peer is not
    // handled here.
    if (peer || !history_)
        return;
    const auto* view = qobject_cast<const HistoryView*>(parentWidget());
    // Only the composer that its view uses for input, in a view with a main screen, stores its
    // text here.
    if (!view || view->messageInput() != this || !view->parentMainScreen())
        return;
    const base::RVPeerData* shown = history_->peer();
    if (shown && !shown->isReadOnly())
        saveDraft();
}

void MessageInput::onPeerUpdated(base::RVPeerData* peer, int flags)
{
    // Listed again after a reset: the history has the server's draft now.
    if (keptText_ && (flags & base::RVPeerData::HistoryLoaded) && context() &&
        peer->peerId() == keptText_->peer) {
        // Applied even if the chat is not the one shown. applyKeptText empties keptText_, so a
        // later update finds nothing to do.
        if (base::History* listed = context()->model()->history(keptText_->peer, false))
            applyKeptText(listed);
    }
    if (!history_ || peer != history_->peer())
        return;
    setEnabled(!peer->isReadOnly());
    if (peer->isReadOnly())
        hide();
}

void MessageInput::onRemoteDraftClicked()
{
    if (!history_ || !UiFacade::instance())
        return;
    auto* box =
        new MessageBox(tr("Replace current draft with the remote one?"), MessageBox::YesNo, 0);
    // The box can outlive the composer, and the chat may change while it is open. The raw history
    // pointer is used only if the composer still exists and is still bound to that history.
    const QPointer<MessageInput> self(this);
    base::History* history = history_;
    connect(box, &MessageBox::confirmed, this, [self, history] {
        if (self && self->history_ == history)
            history->restoreDraft();
    });
    UiFacade::instance()->showDialog(box, true, false);
}

void MessageInput::onButtonClearClicked()
{
    // One click removes one thing: the link or location first, and the draft's bar only with the
    // next click.
    if (inlineMedia_.kind != 0) {
        dismissPreview();
        return;
    }
    if (history_ && history_->draft()) {
        // In an edit the field holds the text of the message being edited, which goes with the
        // edit.
        if (history_->draft()->type() == base::Draft::EditType)
            clear();
        history_->setDraft(draftAfterDrop(history_->draft(), text()));
    }
}

// Each press ends one thing and returns, so the conversation closes only when nothing is left
// above it to dismiss.
void MessageInput::onEscapePressed()
{
    // A recipient choice over the conversation ends first.
    if (base::Context* owner = history_ ? history_->context() : context();
        owner && owner->peerClickCallback()) {
        owner->resetPeerClickCallback();
        return;
    }
    // A popup over the view, then a message selection go first; the
    // conversation stays open.
    auto* view = qobject_cast<HistoryView*>(parentWidget());
    if (view && view->messageInput() == this && (view->closePopups() || view->cancelSelection()))
        return;
    if (inlineMedia_.kind != 0) {
        dismissPreview();
        return;
    }
    // A plain draft is only the typed text, kept as when nothing was saved
    // yet: Escape closes the conversation and leaves the text in place.
    const base::Draft* draft = history_ ? history_->draft() : nullptr;
    if (!draft || draft->type() == base::Draft::MessageType) {
        if (base::Context* owner = history_ ? history_->context() : context())
            owner->setCurrentPeer(PeerId(), false);
        return;
    }
    history_->setDraft(draftAfterDrop(draft, text()));
}

// Paste.

void MessageInput::onMediaPasted(const QMimeData* mimeData)
{
    if (!history_ || !mimeData || !history_->context())
        return;
    base::Context* owner = history_->context();
    // An image takes precedence, so a clipboard holding both a picture and addresses uploads the
    // picture alone. An unreadable image ends the paste without trying the addresses.
    if (mimeData->hasImage()) {
        const QImage image = qvariant_cast<QImage>(mimeData->imageData());
        if (!image.isNull())
            FileTasksManager::instance()->addTask(FileTaskPtr(
                new PixmapUploadTask(owner, history_->peerId(), QPixmap::fromImage(image),
                                     PixmapUploadTask::PhotoMode)));
        return;
    }
    if (!mimeData->hasUrls())
        return;
    QStringList paths;
    // Addresses that give no local path are skipped, and the files that remain are uploaded
    // together as one task.
    for (const QUrl& url : mimeData->urls()) {
        const QString path = localFilePath(url);
        if (!path.isEmpty())
            paths.append(path);
    }
    if (!paths.isEmpty())
        FileTasksManager::instance()->addTask(FileTaskPtr(
            new FilesUploadTask(owner, history_->peerId(), paths, FilesUploadTask::Files)));
}

// Voice messages.

void MessageInput::onButtonRecordingPressed()
{
    mmedia::AudioRecorder* recorder = mmedia::AudioRecorder::instance();
    if (recorder->isRecording())
        return;
    reportUserAction(base::RVUserAction(base::RVUserAction::RecordAudio));
    // Set before the recorder starts, so that a failure signalled during that call is recognised
    // by onRecordingFailed as belonging to this composer.
    voiceReported_ = true;
    recorder->startRecording();
    sendVoiceOnRelease_ = false;
}

// Top edge of the row with the field, measured from the bottom so that the bar above does not
// count. With a height of 120, a minimum of 50, a field of 30 and a margin of 5, the row takes
// max(50, 40) = 50 and starts at 70.
int MessageInput::inputRowTop() const
{
    return height() -
           std::max(gui::style.messageInput.minHeight, textField_->height() + 2 * margin_);
}

void MessageInput::onButtonRecordingReleased()
{
    mmedia::AudioRecorder* recorder = mmedia::AudioRecorder::instance();
    // Also nothing once this composer has discarded its recording.
    if (!recorder->isRecording() || !voiceReported_)
        return;
    voiceReported_ = false;
    reportUserAction(base::RVUserAction(base::RVUserAction::Cancel));
    const QPoint at = mapFromGlobal(QCursor::pos());
    // Releasing over the bar, or outside the composer, cancels the recording.
    const bool inside = rect().contains(at) && at.y() > inputRowTop();
    // Set before the recorder is stopped, because onAudioRecordDataReady reads it and may run
    // during that call.
    sendVoiceOnRelease_ = inside;
    recorder->stopRecording(inside);
}

void MessageInput::discardRecording()
{
    sendVoiceOnRelease_ = false;
    if (!voiceReported_)
        return;
    // Cleared before stopRecording, so that onRecordingStopped does not report the end a second
    // time. A composer that began no recording has already returned, so it does not stop
    // another's.
    voiceReported_ = false;
    reportUserAction(base::RVUserAction(base::RVUserAction::Cancel));
    mmedia::AudioRecorder::instance()->stopRecording(false);
}

void MessageInput::hideEvent(QHideEvent* event)
{
    // Hidden while the button is held (the chat closed, the window went): the
    // release may never come, or come over another chat.
    discardRecording();
    RVWidget::hideEvent(event);
}

void MessageInput::onRecordingStarted()
{
    const int small = px(4);
    const int large = px(7);
    dotRadius_.start(small, large, 600, true);
    // paintEvent draws the hint and the elapsed time on the composer itself, and the field would
    // cover them.
    textField_->hide();
    updateButtons();
    update();
}

void MessageInput::onRecordingStopped()
{
    // Stopped on its own: the other side stops seeing the recording now.
    if (voiceReported_) {
        voiceReported_ = false;
        reportUserAction(base::RVUserAction(base::RVUserAction::Cancel));
    }
    dotRadius_.finish();
    textField_->show();
    updateButtons();
    update();
}

void MessageInput::onRecordingFailed()
{
    if (!voiceReported_)
        return;
    // A recording that broke off is still running here; its stopped()
    // follows.
    const bool broken = isRecording();
    // Cleared here so that the stopped() after a broken recording does not report the end again.
    voiceReported_ = false;
    reportUserAction(base::RVUserAction(base::RVUserAction::Cancel));
    if (UiFacade* facade = UiFacade::instance())
        facade->showError(broken ? tr("The voice recording broke off and was not sent.")
                                 : tr("The microphone is not available."),
                          QString());
}

void MessageInput::onAudioRecordDataReady(QByteArray data, ttime_ms duration)
{
    // The permission holds for one recording and is used up at once. A composer that did not
    // record finds it false and ignores the data.
    const bool send = sendVoiceOnRelease_;
    sendVoiceOnRelease_ = false;
    // Short recordings are dropped: 1000 ms is discarded and 1001 ms is sent.
    if (!send || !history_ || !history_->isLoaded() || duration <= 1000 || !history_->context())
        return;
    FileTasksManager::instance()->addTask(
        FileTaskPtr(new AudioUploadTask(history_->context(), history_->peerId(), data, duration)));
}

// Buttons, layout and painting.

void MessageInput::updateButtons()
{
    if (isRecording()) {
        attachButton_->hide();
        emojiButton_->hide();
        remoteDraftButton_->hide();
        clearButton_->hide();
        sendButton_->hide();
        recordButton_->show();
    } else {
        const bool sendable = preview_.hasTitle() && preview_.sendable;
        const bool empty = textField_->isEmpty();
        attachButton_->show();
        emojiButton_->show();
        remoteDraftButton_->setVisible(!draftSynced_);
        // Shown only when the bar is fully open, so the button does not appear over a bar that is
        // still moving.
        clearButton_->setVisible(preview_.hasTitle() && previewHeight_.isFinished() &&
                                 previewHeight_.value() != 0);
        // Send and record share one place, and their conditions exclude each other. Without a
        // capture device the place stays empty until there is something to send.
        sendButton_->setVisible(sendable || !empty);
        recordButton_->setVisible(!sendable && empty && hasCaptureDevice());
    }
    // Three buttons take up width when the drafts agree, and the remote draft button makes it
    // four. At a width of 500 with buttons of 44 and a margin of 5, the field gets 500 - 132 - 15
    // = 353, or 309 with the fourth. adjustLayout uses the same sum, and the two have to stay
    // equal.
    const int d = draftSynced_ ? 1 : 0;
    textField_->resize(std::max(0, width() - (4 - d) * buttonSize() - 3 * margin_),
                       textField_->height());
}

void MessageInput::adjustLayout()
{
    const int b = buttonSize();
    const int m = margin_;
    const int row = std::max(attachButton_->height(), textField_->height()) + 2 * m;
    const int wanted = row + previewHeight_.value();
    // resize leads back here through resizeEvent. The height then already fits, so the nested run
    // places the children and goes no deeper.
    if (wanted != height()) {
        resize(width(), wanted);
        emit heightChanged();
    }
    // Counted from the bottom, so the row keeps its place there while the bar opens above it. With
    // a row of 54, a bar of 40 and a margin of 5, the height is 94 and the buttons sit at 94 - 54
    // + 5 = 45.
    const int y = height() - row + m;
    attachButton_->setGeometry(m, y, b, b);
    const int x = width() - b - m;
    const int previewPanel = previewFullHeight(m);
    clearButton_->setGeometry(x, (previewPanel - b) / 2, b, b);
    sendButton_->setGeometry(x, y, b, b);
    recordButton_->setGeometry(x, y, b, b);
    emojiButton_->setGeometry(x - b, y, b, b);
    remoteDraftButton_->setGeometry(x - 2 * b, y, b, b);
    int fieldY = y;
    // A field lower than a button is centred on it: at 30 against 44 it moves down by 7. A taller
    // one starts level with the buttons, since the row has grown with it.
    if (textField_->height() < b)
        fieldY += (b - textField_->height()) / 2;
    // QRect::right() is the last column inside the rectangle, so 1 is added to get past the
    // button.
    textField_->move(attachButton_->geometry().right() + 1 + m, fieldY);
    const int d = draftSynced_ ? 1 : 0;
    textField_->resize(std::max(0, width() - (4 - d) * b - 3 * m), textField_->height());
}

void MessageInput::resizeEvent(QResizeEvent*)
{
    adjustLayout();
}

bool MessageInput::eventFilter(QObject* watched, QEvent* event)
{
    // Only watches: the event is passed on, so the field still handles its focus itself.
    if (watched == textField_ && event->type() == QEvent::FocusIn)
        emit messageAreaFocusIn();
    return RVWidget::eventFilter(watched, event);
}

void MessageInput::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor background = gui::style.white->color;
    painter.fillRect(rect(), background);
    const int m = margin_;
    if (preview_.hasTitle()) {
        if (!preview_.pixmap.isNull())
            painter.drawPixmap(m, m, preview_.pixmap);
        const int fieldLeft = textField_->x();
        const int lineX = fieldLeft - previewGap();
        QPen rule(gui::style.accent->color);
        rule.setWidth(gui::style.px2);
        painter.setPen(rule);
        painter.drawLine(lineX, m, lineX, m + previewFullHeight(m));
        const int left = fieldLeft + previewGap();
        // Can fall below zero in a very narrow composer, hence the limit. The local name hides
        // width(), which is why the code further down writes this->width().
        const int width = std::max(0, clearButton_->x() - left);
        painter.setPen(preview_.accent.isNull() ? gui::style.accent->color
                                                : preview_.accent->color);
        preview_.title.drawElided(painter, left, m, width);
        painter.setPen(gui::style.black->color);
        preview_.text.drawElided(painter, left, m + titleFont()->height, width);
    }
    // The bar was drawn at full size above, and this covers what lies below its present height,
    // which makes it slide open. At a height of 10 only the top 10 rows of it remain visible, so
    // the fill has to come after the preview.
    painter.fillRect(
        QRect(0, previewHeight_.value(), this->width(), height() - previewHeight_.value()),
        background);
    if (isRecording()) {
        painter.setFont(gui::style.fontRegular17->font);
        painter.setPen(gui::style.hintText->color);
        painter.drawText(rect(), Qt::AlignCenter, tr("Release outside this field to cancel"));
        painter.setFont(messageFont()->font);
        painter.setPen(gui::style.text->color);
        // Whole seconds, rounded down: 2900 ms shows as 2. The recorder's progress signal triggers
        // the repaint that moves the time on.
        const qint64 seconds = mmedia::AudioRecorder::instance()->recordingDurationMs() / 1000;
        painter.drawText(QRect(px(40), 0, this->width(), height()),
                         Qt::AlignLeft | Qt::AlignVCenter, formatDuration(int(seconds)));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 95, 95));
        // Runs between the scaled radii 4 and 7 set in onRecordingStarted; each step of the
        // animation asks for a repaint.
        const int r = dotRadius_.value();
        painter.drawEllipse(QPoint(px(24), height() / 2), r, r);
    }
}

}  // namespace crv::gui
