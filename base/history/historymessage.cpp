/*
 * Builds chat messages from protocol objects and keeps their text, flags, media, reply quote and
 * forward header consistent. setFromMessage splits a protocol message into those parts; setMedia
 * registers the media data with the model and wraps it in a HistoryMedia item that the message
 * owns. Text is stored first and laid out on first need, so readers of the layout go through
 * ensureRichText, and a new text must reset the built flag. Peer, model, context and the read and
 * deleted marks come through history(), and the code copes with their absence. A message also
 * touches its surroundings: deletion hands date headers and unread bars to a neighbour, and
 * replies are linked in the model.
 */
#include "base/history/historymessage.h"

#include "app/core/applog.h"
#include "app/core/clock.h"
#include "app/core/textutils.h"
#include "base/context/context.h"
#include "base/history/historiesmanager.h"
#include "base/history/history.h"
#include "base/history/historyitemservices.h"
#include "base/history/historymedia.h"
#include "base/history/localdays.h"
#include "base/model/audiomedia.h"
#include "base/model/documentmedia.h"
#include "base/model/giphymedia.h"
#include "base/model/participants.h"
#include "base/model/peerdata.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/tltext.h"
#include "base/model/webpagemedia.h"
#include "config/runtimeconfig.h"
#include "gui/text/textcommand.h"
#include "gui/theme/style.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/opengraph/webpage.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/giphy.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/ui/inline.h"

#include <QCoreApplication>
#include <QLocale>

namespace crv::base {

namespace {

constexpr const char* kLog = "chat::history";

// The texts belong to the history's translation context.
struct HistoryTexts {
    Q_DECLARE_TR_FUNCTIONS(History)
};

QString richTextOf(const QSharedPointer<tl::messages::TLRichText>& text)
{
    // A missing text object counts as an empty text, so callers need no check of their own.
    return text ? fromTLstring(text->text) : QString();
}

// Most messages carry no reactions: an empty list over an empty one is
// skipped without building anything.
void applyReactions(HistoryMessage& message,
                    const QSharedPointer<tl::reactions::TLMessageReactions>& reactions)
{
    // A null list leaves the reactions as they are, while an empty list over existing ones still
    // goes through and clears them.
    if (!reactions || (reactions->reactionCounters.isEmpty() && message.reactions().isEmpty()))
        return;
    message.setReactions(MessageReactionList::fromProtocol(*reactions));
}

// Asks for every cache line of a range.
void prefetchBytes(const void* data, qsizetype bytes)
{
    const char* p = static_cast<const char*>(data);
    // The data need not start on a cache line, so steps of 64 can miss the last one. For 130 bytes
    // this asks for offsets 0, 64 and 128, and the extra request below adds offset 129.
    for (qsizetype at = 0; at < bytes; at += 64)
        __builtin_prefetch(p + at);
    if (bytes > 0)
        __builtin_prefetch(p + bytes - 1);
}

// The message's media kind in the history's media indexes; -1 for none.
int mediaPreviewKind(int type)
{
    // These numbers are keys passed to History::addMediaId, so they must match what the history
    // uses. Single photos and galleries share kind 0; types without a case stay out of the
    // indexes.
    switch (type) {
        case HistoryMedia::Photo:
        case HistoryMedia::PhotoGallery:
            return 0;
        case HistoryMedia::Document:
            return 1;
        case HistoryMedia::Audio:
            return 6;
        case HistoryMedia::Webpage:
            return 7;
        case HistoryMedia::Contact:
            return 8;
        case HistoryMedia::Giphy:
            return 9;
        case HistoryMedia::GeoPoint:
            return 10;
        default:
            return -1;
    }
}

}  // namespace

// The base of all messages.

HistoryBaseMessage::HistoryBaseMessage(History* history) : HistoryItem(history) {}

History* HistoryBaseMessage::history() const
{
    // The cast holds because the constructor accepts only a History. The result may still be null,
    // and callers check it.
    return static_cast<History*>(HistoryItem::history());
}

bool HistoryBaseMessage::isDeleted() const
{
    if (flags_ & (DeletedFlag | HiddenFlag))
        return true;
    const History* owner = history();
    // The mark covers ids from 0 up to and including itself. With a mark of 100, id 100 is deleted
    // and 101 is not; -5 is not either, although it is below the mark, because negative ids are
    // excluded.
    return id_ >= 0 && owner && id_ <= owner->deletedUpToId();
}

bool HistoryBaseMessage::hasPoint(int x, int y) const
{
    return bubbleRect().contains(x, y);
}

int HistoryBaseMessage::bottomGap() const
{
    const HistoryMetrics& m = historyMetrics();
    // Messages of one group stay close together, others get half of the item spacing added. With a
    // groupGap of 4 and an itemSpacing of 10 the gap is 4 inside a group and (4 + 10) / 2 = 7 at
    // its end.
    if (isServiceMessage() || isAttachedToNext())
        return m.groupGap;
    return (m.groupGap + m.itemSpacing) / 2;
}

QRect HistoryBaseMessage::bubbleRect() const
{
    const int half = historyMetrics().groupGap / 2;
    // QRect takes both corners as inclusive, hence the two -1. With a groupGap of 4, a bodyHeight
    // of 50 and a bottomGap of 7, y runs from 2 to 50 - 7 - 1 + 2 = 44, which is 43 rows, or 50 -
    // 7.
    return QRect(QPoint(0, half), QPoint(width() - 1, bodyHeight() - bottomGap() - 1 + half));
}

bool HistoryBaseMessage::ensureRichText() const
{
    // The layout is built once per text. When the font is null the flag stays off, so a later call
    // tries again.
    if (laidOutBuilt_)
        return true;
    const gui::Font& font = gui::style.fontSemibold13E;
    // Without the theme's fonts (no interface running) nothing is measured.
    if (font.isNull())
        return false;
    gui::TextParseOptions options;
    options.flags = textOptions_;
    options.direction = Qt::LayoutDirectionAuto;
    if (richText_) {
        laidOut_.setRichText(font, text_, options);
    } else {
        // A text as written by its sender carries no commands: a command
        // unit in it would let the text show one address and open another.
        QString plain = text_;
        plain.replace(QChar(gui::kTextCommand), QLatin1Char(' '));
        laidOut_.setText(font, plain, options);
    }
    laidOutBuilt_ = true;
    return true;
}

const gui::RichText& HistoryBaseMessage::richText() const
{
    // The result is ignored here: without fonts the caller gets the layout object as it stands,
    // not built from the current text.
    ensureRichText();
    return laidOut_;
}

gui::RichText& HistoryBaseMessage::richText()
{
    ensureRichText();
    return laidOut_;
}

QString HistoryBaseMessage::text() const
{
    // Without a layout the stored text is returned as is. It can differ from the laid-out one, in
    // which command units of a plain text have become spaces.
    if (text_.isEmpty() || !ensureRichText())
        return text_;
    return laidOut_.toString(0, 0xFFFF);
}

bool HistoryBaseMessage::isEmojiOnly() const
{
    // hasText comes first so that messages without text never build a layout for this question.
    return hasText() && ensureRichText() && laidOut_.isEmojiOnly();
}

// Meant to be called with a falling count, 3, then 2, then 1, because each step reads the memory
// the step before asked for. It never builds a layout, so calling it on an unbuilt message costs
// only the flag check.
void HistoryBaseMessage::prefetchLayout(int ahead) const
{
    // Three steps down the laid-out text: its block list, the blocks, the
    // words of its text blocks.
    if (!laidOutBuilt_)
        return;
    const QList<gui::ITextBlock*>& blocks = laidOut_.blocks;
    if (ahead >= 3) {
        prefetchBytes(blocks.constData(), blocks.size() * qsizetype(sizeof(gui::ITextBlock*)));
    } else if (ahead == 2) {
        for (const gui::ITextBlock* block : blocks)
            __builtin_prefetch(block);
    } else {
        for (const gui::ITextBlock* block : blocks) {
            // Only text blocks may be cast to TextBlock and have a word list to fetch.
            if (block->type() != gui::TextBlockType::Text)
                continue;
            const QList<gui::TextWord>& words = static_cast<const gui::TextBlock*>(block)->words;
            prefetchBytes(words.constData(), words.size() * qsizetype(sizeof(gui::TextWord)));
        }
    }
}

void HistoryBaseMessage::setTextSkipBlock(int width, int height)
{
    // Relayouts mostly ask for the block the text already ends with, and
    // short texts are measured without reading their blocks at all.
    if (width == skipWidth_ && height == skipHeight_ && laidOutBuilt_)
        return;
    if (!ensureRichText())
        return;
    if (width > 0)
        laidOut_.setSkipBlock(width, height);
    else
        laidOut_.removeSkipBlock();
    // A removed block is remembered as 0 by 0 whatever was passed in, so the next request for (0,
    // 0) returns early.
    skipWidth_ = qMax(width, 0);
    skipHeight_ = width > 0 ? height : 0;
}

bool HistoryBaseMessage::inBookmarks() const
{
    const History* owner = history();
    return owner && owner->peer() && owner->peer()->type() == PeerId::Bookmarks;
}

bool HistoryBaseMessage::inChannel() const
{
    const History* owner = history();
    return owner && owner->peer() && owner->peer()->type() == PeerId::Channel;
}

bool HistoryBaseMessage::showsSenderName() const
{
    // namesSender is tested first because isEmojiOnly may have to lay out the text. In a run of
    // messages from one sender only the first shows the name.
    return namesSender() && !isEmojiOnly() && !isAttachedToPrevious();
}

bool HistoryBaseMessage::namesSender() const
{
    if (!sender_ || hasMedia() || isServiceMessage())
        return false;
    const History* owner = history();
    const RVPeerData* peer = owner ? owner->peer() : nullptr;
    if (!peer)
        return false;
    // In a chat only the messages of others are named. In a channel outgoing ones are named as
    // well, and other kinds of peer show no name.
    if (peer->type() == PeerId::Chat)
        return !isOutgoing();
    return peer->type() == PeerId::Channel;
}

void HistoryBaseMessage::setSender(RVSender* sender)
{
    // A null sender is stored and logged, not refused, so readers of sender_ must expect null.
    sender_ = sender;
    if (!sender)
        AppLog::instance()->msgv(kLog, AppLog::Warn, true, LogNormal,
                                 QStringLiteral("message sender is null"));
}

PeerId HistoryBaseMessage::peerId() const
{
    const History* owner = history();
    return owner && owner->peer() ? owner->peer()->peerId() : PeerId{};
}

void HistoryBaseMessage::setFlag(Flag flag, bool on)
{
    if (on)
        flags_ |= flag;
    else
        flags_ &= quint16(~flag);
}

void HistoryBaseMessage::setEdited(bool on)
{
    // The flag must be set before the mark is refreshed, since the time text is later rebuilt from
    // isEdited().
    setFlag(EditedFlag, on);
    updateEditedMark();
}

void HistoryBaseMessage::setDeleted(bool on)
{
    // checkDeletion reads the flag just set. Taking the flag away again does not bring back a date
    // header or unread bar that has already moved on.
    setFlag(DeletedFlag, on);
    checkDeletion();
}

void HistoryBaseMessage::setHidden(bool on)
{
    setFlag(HiddenFlag, on);
    checkDeletion();
}

bool HistoryBaseMessage::isRead() const
{
    if (!isUnread())
        return true;
    const History* owner = history();
    // The mark is the last id read: at 50, message 50 is read and 51 is not.
    return owner && owner->readMark(History::ServerInbox) >= id_;
}

bool HistoryBaseMessage::isReadByPeer() const
{
    if (!isUnread())
        return true;
    const History* owner = history();
    // A negative id lies below any mark from 0 up and would pass as read, so it is ruled out
    // first.
    return id_ >= 0 && owner && owner->readMark(History::ReadByPeer) >= id_;
}

QString HistoryBaseMessage::previewText() const
{
    QString result;
    // Deletion wins over forwarding, and both hide the real text. The media's description is used
    // only when there is no text at all.
    if (isDeleted()) {
        result = HistoryTexts::tr("Message deleted");
    } else if (isForwarded()) {
        result = HistoryTexts::tr("Forwarded message");
    } else {
        result = text();
        if (result.isEmpty())
            result = mediaText();
    }
    // The dots come on top of the limit, so a shortened preview is three characters longer than
    // kMaxPreviewLength.
    if (result.size() > kMaxPreviewLength)
        result = result.left(kMaxPreviewLength) + QStringLiteral("...");
    return result;
}

QString HistoryBaseMessage::previewTextSimplified() const
{
    return previewText().simplified();
}

void HistoryBaseMessage::setText(const QString& text, bool rich)
{
    // The text is cut before it is trimmed, so it can end up shorter than kMaxTextLength but never
    // longer.
    text_ = text.left(kMaxTextLength).trimmed();
    laidOutBuilt_ = false;
    // The skip block belonged to the old layout. Forgetting its size makes the next
    // setTextSkipBlock add it to the new one.
    skipWidth_ = skipHeight_ = 0;
    richText_ = rich;
    const History* owner = history();
    const RVPeerData* peer = owner ? owner->peer() : nullptr;
    // The parse options are chosen from the peer as it is now, so they do not follow a later
    // change until the text is set again.
    const bool bot = peer && peer->type() == PeerId::User && peer->isBot();
    textOptions_ = bot ? kBotTextOptions : kTextOptions;
}

// Unlike setText this neither cuts nor trims, and it parses with kPlainOptions. setMedia uses it
// for placeholders, which replace the message's own text.
void HistoryBaseMessage::setPlainText(const QString& text)
{
    text_ = text;
    laidOutBuilt_ = false;
    skipWidth_ = skipHeight_ = 0;
    richText_ = false;
    textOptions_ = kPlainOptions;
}

void HistoryBaseMessage::checkDeletion()
{
    // Called after a flag changes in either direction; only a message that now counts as deleted
    // gives up its components.
    if (!isDeleted())
        return;
    const bool dateHeader = hasComponent(HistoryItemComponent::DateHeader);
    const bool unreadBar = hasComponent(HistoryItemComponent::UnreadBar);
    if (!dateHeader && !unreadBar)
        return;
    // Deleted neighbours are skipped, so the components do not land on an item that is not shown.
    // The result is null when nothing suitable follows.
    HistoryItem* following = next([](HistoryItem* item) {
        return !item->isDeleted() && (item->isMessage() || item->isServiceMessage());
    });
    if (dateHeader) {
        setComponent(HistoryItemComponent::DateHeader, false, true);
        // The header moves only within its day. If the next message left is from the following
        // day, this day has nothing more to head and its header just goes.
        if (following && following->day() == day())
            following->setComponent(HistoryItemComponent::DateHeader, true, true);
    }
    if (unreadBar) {
        setComponent(HistoryItemComponent::UnreadBar, false, true);
        // The unread bar ignores the day: it goes to the next item left, or disappears when there
        // is none.
        if (following)
            following->setComponent(HistoryItemComponent::UnreadBar, true, true);
        // The history must move its bar along, or its next bar comes in
        // addition to this one.
        if (auto* owner = dynamic_cast<History*>(history()))
            owner->unreadBarPassed(this, following);
    }
}

bool HistoryBaseMessage::sameSenderAs(const HistoryItem* neighbour) const
{
    const HistoryMessage* message = neighbour ? neighbour->toHistoryMessage() : nullptr;
    // Senders are compared by pointer. A message without a sender never joins a group, so two
    // unknown senders in a row stay apart.
    return sender_ && message && message->sender() == sender_;
}

bool HistoryBaseMessage::isAttachedToPrevious() const
{
    return sameSenderAs(previous());
}

bool HistoryBaseMessage::isAttachedToNext() const
{
    return sameSenderAs(next());
}

bool HistoryBaseMessage::isOwnSide() const
{
    if (!isOutgoing())
        return false;
    const History* owner = history();
    const RVPeerData* peer = owner ? owner->peer() : nullptr;
    // Channels and bookmarks show outgoing messages on the common side. Without a known peer an
    // outgoing message keeps its own side.
    return !peer || (peer->type() != PeerId::Channel && peer->type() != PeerId::Bookmarks);
}

// Ordinary messages.

HistoryMessage::HistoryMessage(History* history) : HistoryBaseMessage(history) {}

HistoryMessage::~HistoryMessage()
{
    // The model was given this pointer in setReplyToId and must drop it under the same key before
    // the message is gone. An id of -1 means there is no reply.
    if (replyToId_ != -1) {
        if (RVModel* model = history() ? history()->model() : nullptr)
            model->removeLinkedMessage(MessageKey{peerId(), replyToId_}, this);
    }
    // The media leaves the model's table while the message is still whole.
    media_.reset();
}

QPoint HistoryMessage::pointInMedia(const QPoint& point) const
{
    // The media works in its own box, as for its links; null stays null.
    if (point.isNull())
        return point;
    // With a componentsHeight of 20 and the media at (8, 30), the point (50, 100) becomes (42, 50)
    // inside the media.
    return point - QPoint(0, componentsHeight()) - mediaPosition();
}

void HistoryMessage::setCursorPosition(const QPoint& point)
{
    HistoryBaseMessage::setCursorPosition(point);
    if (hasMedia())
        media_->setCursorPosition(pointInMedia(point));
}

void HistoryMessage::mousePressed(const QPoint& point)
{
    HistoryBaseMessage::mousePressed(point);
    if (hasMedia())
        media_->mousePress(pointInMedia(point));
}

void HistoryMessage::mouseReleased(const QPoint& point)
{
    HistoryBaseMessage::mouseReleased(point);
    if (hasMedia())
        media_->mouseRelease(pointInMedia(point));
}

void HistoryMessage::updateDateText()
{
    // Text and width are dropped together, because the edited mark makes the text longer.
    // timeText() rebuilds the text on its next call.
    timeTextValid_ = false;
    timeWidth_ = -1;
}

const QString& HistoryMessage::timeText() const
{
    if (!timeTextValid_) {
        const QString time = timeOfDayText(*this);
        timeText_ = isEdited() ? HistoryTexts::tr("edited ") + time : time;
        timeTextValid_ = true;
    }
    return timeText_;
}

void HistoryMessage::updateEditedMark()
{
    updateDateText();
}

bool HistoryMessage::hasMedia() const
{
    // An item can exist and still be empty. Code that cares about the item itself, such as
    // updateMedia, tests media_ instead.
    return media_ && !media_->isEmpty();
}

bool HistoryMessage::hasPictureMedia() const
{
    if (!hasMedia())
        return false;
    switch (media_->type()) {
        case HistoryMedia::Photo:
        case HistoryMedia::PhotoGallery:
        case HistoryMedia::Giphy:
            return true;
        case HistoryMedia::Document:
            // A document counts as a picture only when its item says that the time is drawn over
            // it.
            return media_->hasTimeOverlay();
        default:
            return false;
    }
}

QString HistoryMessage::mediaText() const
{
    return hasMedia() ? media_->typeText() : QString();
}

void HistoryMessage::updateMediaIndex()
{
    History* owner = history();
    if (!owner)
        return;
    // isDeleted covers the deleted and hidden flags and the deleted-up-to id.
    const bool indexable = hasMedia() && id() >= 0 && !isDeleted();
    // A kind of -1 has two causes: the message may not be indexed at all, or its media type has no
    // index.
    const int kind = indexable ? mediaPreviewKind(media_->type()) : -1;
    if (kind >= 0) {
        // A message stands under one kind. When a photo of kind 0 gives way to a web page of kind
        // 7, the id is removed first and then added under 7.
        if (indexedKind_ >= 0 && indexedKind_ != kind)
            owner->removeMediaId(id());
        owner->addMediaId(kind, id());
    } else if ((!indexable && media_) || indexedKind_ >= 0) {
        // Also once the media item itself is gone or no longer indexed.
        owner->removeMediaId(id());
    }
    // Remembered so that the next call can tell a changed kind, and can still remove the id after
    // the media item is gone.
    indexedKind_ = qint8(kind);
}

RVSender* HistoryMessage::author() const
{
    // A forwarded message with an unknown source yields null here, not the person who forwarded
    // it.
    return forward_ ? forward_->source : sender();
}

bool HistoryMessage::canEdit() const
{
    if (!isOutgoing() || (flags() & (DeletedFlag | HiddenFlag)) || id() < 0)
        return false;
    const History* owner = history();
    if (owner && id() <= owner->deletedUpToId())
        return false;
    // The content must be the sender's own text: forwarded messages are out, and so is media other
    // than a web page.
    if (isForwarded())
        return false;
    if (media_ && !media_->isEmpty() && media_->type() != HistoryMedia::Webpage)
        return false;
    // The difference is taken in 64 bits, so a date ahead of the server clock gives a negative age
    // and passes. With a timeout of 300, an age of 299 can be edited and 300 cannot.
    const qint64 age = qint64(crv::appClock()->serverTime()) - date();
    return age < crv::config::runtimeConfig().editMessageTimeout;
}

bool HistoryMessage::isFailed() const
{
    return HistoryBaseMessage::isFailed() || (hasMedia() && media_->hasError());
}

void HistoryMessage::setFromMessage(const tl::TLMessage& message)
{
    auto& source = const_cast<tl::TLMessage&>(message);
    if (tl::TL_messageReply* reply = source.asMessageReply()) {
        setReplyToId(reply->replyTo.value);
        setText(richTextOf(reply->message), false);
        setEdited(reply->isEdited.value);
        // Media is set after the text in each branch, because setMedia may put a placeholder such
        // as "Empty photo" in the text's place, and a later setText would overwrite it.
        setMedia(reply->media);
        applyReactions(*this, reply->reactions);
    } else if (tl::TL_message* plain = source.asMessage()) {
        setText(richTextOf(plain->message), false);
        setEdited(plain->isEdited.value);
        setMedia(plain->media);
        applyReactions(*this, plain->reactions);
    } else if (tl::TL_messageForwarded* forwarded = source.asMessageForwarded()) {
        setText(richTextOf(forwarded->message), false);
        setMedia(forwarded->media);
        RVModel* model = history() ? history()->model() : nullptr;
        // Without a model the source is null, and the message is still marked as forwarded, with
        // "Unknown" as the name.
        setForwardSource(model ? model->sender(forwarded->originalFrom, false) : nullptr);
        applyReactions(*this, forwarded->reactions);
    } else if (tl::TL_messageEmpty* empty = source.asMessageEmpty()) {
        // An empty message brings only its two flags. Each setter runs checkDeletion, so a header
        // or bar moves on at once.
        setDeleted(empty->isDeleted.value);
        setHidden(empty->isHidden.value);
    }
}

void HistoryMessage::setMedia(const QSharedPointer<tl::TLMessageMedia>& object)
{
    // The old item unbooks its media data before a new one books it.
    const bool replaced = media_ != nullptr;
    media_.reset();
    RVModel* model = history() ? history()->model() : nullptr;
    if (!object || !model) {
        if (replaced)
            reportMediaReplaced();
        return;
    }
    HistoryMedia* item = nullptr;
    if (tl::TL_messageMediaPhoto* photo = object->asMessageMediaPhoto()) {
        if (RVPhotoMedia* media = model->addPhoto(photo->photo))
            item = new HistoryPhoto(media);
        else
            setPlainText(HistoryTexts::tr("Empty photo"));
    } else if (tl::TL_messageMediaDocument* document = object->asMessageMediaDocument()) {
        tl::TL_document* record = document->document ? document->document->asDocument() : nullptr;
        auto* media = record ? static_cast<RVDocumentMedia*>(model->addDocument(*record)) : nullptr;
        // A document with a text preview is shown as a long message, not as a file. If the model
        // returns no media, item stays null and the message has none.
        if (media && !media->textPreview().isEmpty()) {
            item = new HistoryLongMessage(media);
        } else if (media) {
            item = new HistoryDocument(media);
            if (media->kind() == RVDocumentMedia::Video && !media->isAnimated())
                setCursorTracking(true);
        }
    } else if (tl::TL_messageMediaAudio* audio = object->asMessageMediaAudio()) {
        tl::TL_audio* record = audio->audio ? audio->audio->asAudio() : nullptr;
        if (RVAudioMedia* media = record ? model->addAudio(*record) : nullptr)
            item = new HistoryAudio(media);
    } else if (tl::TL_messageMediaPhotoGallery* gallery = object->asMessageMediaPhotoGallery()) {
        QList<RVMediaData*> photos;
        for (const QSharedPointer<tl::TLPhoto>& photo : std::as_const(gallery->photos)) {
            // Photos the model does not accept are left out: of three with one refused, a gallery
            // of two remains. Only when none is left does the placeholder text appear.
            if (RVPhotoMedia* media = model->addPhoto(photo))
                photos.append(media);
        }
        if (!photos.isEmpty())
            item = new HistoryPhotoGallery(photos);
        else
            setPlainText(HistoryTexts::tr("Empty images gallery"));
    } else if (tl::TL_messageMediaGiphy* giphy = object->asMessageMediaGiphy()) {
        if (RVGiphyMedia* media = model->addGiphy(*giphy))
            item = new HistoryGiphy(media);
    } else if (tl::TL_messageMediaWebPage* page = object->asMessageMediaWebPage()) {
        if (RVWebpageMedia* media = model->addWebpage(page->webPage, false))
            item = new HistoryWebpage(media);
    } else if (tl::TL_messageMediaGeo* geo = object->asMessageMediaGeo()) {
        if (tl::TL_geoPoint* point = geo->geo ? geo->geo->asGeoPoint() : nullptr)
            item = new HistoryGeoPoint(point->latitude.value, point->longitude.value);
    } else if (tl::TL_messageMediaContact* contact = object->asMessageMediaContact()) {
        item = new HistoryContact(contact->userId.value, fromTLstring(contact->firstName),
                                  fromTLstring(contact->lastName),
                                  fromTLstring(contact->phoneNumber), fromTLstring(contact->email));
    } else if (object->asMessageMediaVideo()) {
        setPlainText(HistoryTexts::tr("Video"));
        AppLog::instance()->msgv(kLog, AppLog::Warn, true, LogNormal,
                                 QStringLiteral("video media not supported yet"));
    } else if (tl::TL_messageMediaKeyboard* keyboard = object->asMessageMediaKeyboard()) {
        item = new HistoryInlineChoice(keyboard->keyboard);
    } else if (tl::TL_messageMediaMultiChoice* choice = object->asMessageMediaMultiChoice()) {
        item = new HistoryInlineChoice(choice->choice);
    }
    // Also reached with a null item, for a type without a branch or data that gave no media. The
    // message then has no media, and holders of a replaced item still hear of it.
    attachMedia(item, replaced);
}

// The message takes ownership of the item; null just removes the present one.
void HistoryMessage::setMedia(HistoryMedia* item)
{
    const bool replaced = media_ != nullptr;
    media_.reset();
    attachMedia(item, replaced);
}

void HistoryMessage::attachMedia(HistoryMedia* item, bool replaced)
{
    media_.reset(item);
    // The item is tied to its message before anyone is notified, so a holder that reacts by
    // reading the new media finds it complete.
    if (media_)
        media_->setMessage(this);
    if (replaced)
        reportMediaReplaced();
}

// Holders of the old item hear of it before anything else runs: a queued
// item update would come after they touched it.
void HistoryMessage::reportMediaReplaced()
{
    if (Context* owner = history() ? history()->context() : nullptr)
        owner->notifyMessageMediaReplaced(this);
}

// Brings existing media up to date, where possible by changing the model's data so that the item
// stays the same. Web pages with another id, keyboards and choices get a new item instead.
void HistoryMessage::updateMedia(const QSharedPointer<tl::TLMessageMedia>& object)
{
    const bool empty = !object || object->asMessageMediaEmpty();
    if (!media_) {
        if (!empty)
            AppLog::instance()->msgv(
                kLog, AppLog::Error, true, LogNormal,
                QStringLiteral("null media in local message, nothing to update"));
        return;
    }
    if (empty) {
        setMedia(static_cast<HistoryMedia*>(nullptr));
        return;
    }
    RVModel* model = history() ? history()->model() : nullptr;
    if (!model)
        return;
    // For these types the present item is kept as it is.
    if (object->asMessageMediaPhoto() || object->asMessageMediaVideo() ||
        object->asMessageMediaContact() || object->asMessageMediaGeo()) {
        return;
    }
    if (tl::TL_messageMediaDocument* document = object->asMessageMediaDocument()) {
        tl::TL_document* record = document->document ? document->document->asDocument() : nullptr;
        const qint64 oldId = media_->mediaId();
        if (record && model->document(oldId)) {
            // The entry moves to the received id before the record is added under that id. With a
            // local id of 7 and a received id of 900, the entry at 7 is first renamed to 900, then
            // addDocument(900) follows.
            model->changeDocumentId(oldId, qint64(record->id.value));
            model->addDocument(*record);
        }
        return;
    }
    if (tl::TL_messageMediaAudio* audio = object->asMessageMediaAudio()) {
        tl::TL_audio* record = audio->audio ? audio->audio->asAudio() : nullptr;
        const qint64 oldId = media_->mediaId();
        if (record && model->audio(oldId)) {
            // Same order as for documents: rename the entry first, then add the record under its
            // new id.
            model->changeAudioId(oldId, qint64(record->id.value));
            model->addAudio(*record);
        }
        return;
    }
    if (tl::TL_messageMediaGiphy* giphy = object->asMessageMediaGiphy()) {
        // Looked up by the received id, not by that of the present item; an id the model does not
        // know changes nothing.
        if (RVGiphyMedia* media = model->giphy(fromTLstring(giphy->id)))
            media->update(*giphy);
        return;
    }
    if (tl::TL_messageMediaWebPage* page = object->asMessageMediaWebPage()) {
        // Another page (another link in the text) gets its own media; the
        // one shown so far may be shown by other messages too.
        if (page->webPage && qint64(page->webPage->id.value) != media_->mediaId()) {
            setMedia(object);
            return;
        }
        // The ids match here, or the page is missing and nothing is updated.
        if (RVWebpageMedia* media = model->webpage(media_->mediaId()); media && page->webPage)
            media->update(*page->webPage);
        return;
    }
    if (tl::TL_messageMediaKeyboard* keyboard = object->asMessageMediaKeyboard()) {
        setMedia(new HistoryInlineChoice(keyboard->keyboard));
        return;
    }
    if (tl::TL_messageMediaMultiChoice* choice = object->asMessageMediaMultiChoice()) {
        setMedia(new HistoryInlineChoice(choice->choice));
        return;
    }
    AppLog::instance()->msgv(kLog, AppLog::Error, true, LogNormal,
                             QStringLiteral("unknown media type received"));
}

void HistoryMessage::mediaUpdated()
{
    if (media_)
        media_->mediaUpdated();
}

void HistoryMessage::setForwardSource(RVSender* source)
{
    if (!forward_)
        forward_ = std::make_unique<HistoryForwardBlock>();
    // hasSource tells a fresh block from one whose source is known to be null. Without it a first
    // call with null would return here and leave the header text empty.
    if (forward_->hasSource && forward_->source == source)
        return;
    forward_->source = source;
    forward_->hasSource = true;
    forward_->text = HistoryTexts::tr("Forwarded from %0")
                         .arg(source ? source->name() : HistoryTexts::tr("Unknown"));
    // The laid-out header came from the old text and has to be built again.
    forward_->headerBuilt = false;
    HistoryItemServices* services = HistoryItemServices::instance();
    RVPeerData* peer = source ? source->peer() : nullptr;
    forward_->link = services && peer ? services->peerLink(peer) : QSharedPointer<Link>();
}

void HistoryMessage::setReplyToId(qint32 id)
{
    if (id == replyToId_)
        return;
    RVModel* model = history() ? history()->model() : nullptr;
    // The old link goes while replyToId_ still holds its id, because the key is made from it.
    // Changing from 5 to 9 removes the link to 5, then adds one to 9.
    if (replyToId_ != -1 && model)
        model->removeLinkedMessage(MessageKey{peerId(), replyToId_}, this);
    replyToId_ = id;
    if (id == -1) {
        reply_.reset();
        return;
    }
    if (!reply_)
        reply_ = std::make_unique<HistoryReplyBlock>();
    // The link is in place before updateReplyBlock can ask for the quoted message.
    if (model)
        model->addLinkedMessage(MessageKey{peerId(), id}, this);
    updateReplyBlock(true);
}

// Fills the quote from what the model has now. With load set, a message the model lacks is also
// requested; without it the quote just shows as unavailable.
void HistoryMessage::updateReplyBlock(bool load)
{
    if (!reply_)
        return;
    RVModel* model = history() ? history()->model() : nullptr;
    const HistoryBaseMessage* found =
        model ? model->message(MessageKey{peerId(), replyToId_}) : nullptr;
    // A service message is quoted as a missing one, but not loaded again.
    fillReplyBlock(found && !found->isServiceMessage() ? found : nullptr);
    if (!found && load) {
        if (Context* owner = history() ? history()->context() : nullptr)
            owner->historiesManager()->getHistoryMessage(history(), replyToId_);
    }
}

void HistoryMessage::fillReplyBlock(const HistoryBaseMessage* quoted)
{
    // Everything from the previous quote is cleared first, since the early returns below would
    // otherwise leave an old link or thumbnail beside new texts. The caller must make sure that
    // reply_ exists.
    reply_->link.reset();
    reply_->thumbnail.reset();
    reply_->hasTarget = false;
    reply_->target = MessageKey{};
    reply_->textsBuilt = false;
    if (!quoted) {
        reply_->name = HistoryTexts::tr("Message unavailable");
        reply_->preview = QStringLiteral("...");
        return;
    }
    RVSender* quotedSender = quoted->sender();
    reply_->name = quotedSender ? quotedSender->name() : HistoryTexts::tr("Unknown");
    reply_->preview = quoted->previewTextSimplified();
    // A deleted message keeps its sender's name and the "Message deleted" preview, but gets no
    // target, link or thumbnail, so the quote leads nowhere.
    if (quoted->isDeleted())
        return;
    reply_->target = MessageKey{peerId(), quoted->id()};
    reply_->hasTarget = true;
    if (HistoryItemServices* services = HistoryItemServices::instance())
        reply_->link = services->messageLink(reply_->target.peer, quoted->id());
    const HistoryMessage* message = quoted->toHistoryMessage();
    const HistoryMedia* media = message ? message->media() : nullptr;
    // Only single photos and web pages with a photo give a thumbnail; quotes of other media show
    // text alone. The type check is what makes the static_cast valid.
    if (media && media->type() == HistoryMedia::Photo) {
        if (auto* photo = static_cast<const HistoryPhoto*>(media)->photo())
            reply_->thumbnail = photo->photoForSize(40, 0);
    } else if (media && media->type() == HistoryMedia::Webpage) {
        RVWebpageMedia* page = static_cast<const HistoryWebpage*>(media)->webpage();
        if (RVPhotoMedia* photo = page ? page->photo() : nullptr)
            reply_->thumbnail = photo->photoForSize(40, 0);
    }
}

}  // namespace crv::base
