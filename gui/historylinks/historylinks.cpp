/*
 * Decides what a click on a part of a message does: open a file or preview, start or cancel a
 * transfer, control playback, show a peer, or send an answer to a bot. The links that wrap a
 * history item look up its media at each click, so the action follows the state the media has at
 * that moment. Media clicks run through an ordered list of states and stop at the first that
 * matches, which makes the order of the tests part of the behaviour. Each equals goes through
 * sameKind, then compares the fields that identify the target.
 */
#include "gui/historylinks/historylinks.h"

#include "app/core/uifacade.h"
#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "base/context/contextcontroller.h"
#include "base/history/history.h"
#include "base/history/historybase.h"
#include "base/history/historymedia.h"
#include "base/history/historymessage.h"
#include "base/model/anonymoususer.h"
#include "base/model/documentmedia.h"
#include "base/model/participants.h"
#include "base/model/peerdata.h"
#include "base/model/photo.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "config/appsettings.h"
#include "config/datacache.h"
#include "gui/callmeetingdialogs/documentsaving.h"
#include "gui/callmeetingdialogs/longmessagedialog.h"
#include "gui/historylinks/fileopening.h"
#include "gui/historylinks/mainscreenaccess.h"
#include "mmedia/mediatrack.h"
#include "mmedia/player.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QSize>

namespace crv::base {

namespace {

// The packed size (-1, -1): no size wanted.
constexpr qint64 kNoSize = -1;

// Null at either step gives null, so the result can go to the preview calls without a separate
// test for the item.
HistoryMessage* messageOf(const HistoryMedia* item)
{
    HistoryBaseMessage* message = item ? item->message() : nullptr;
    return message ? message->toHistoryMessage() : nullptr;
}

// Gives the other link as a T, or null when it is null or of a different type, so callers can
// write "same && ..." and compare fields directly.
template <typename T>
const T* sameKind(const Link* self, const Link* other)
{
    // The type test is not made redundant by the cast. For HistoryItemLink the cast succeeds for
    // every class derived from it, and the type is what keeps two kinds of link on the same item
    // unequal.
    if (!other || other->type() != self->type())
        return nullptr;
    return dynamic_cast<const T*>(other);
}

void openCachedFile(RVMediaData* media)
{
    Context* context = media->context();
    if (!context || !context->dataCache())
        return;
    // The cache finds the file by the media id. The opening function ignores an empty path and
    // asks the user before it hands over something that may run as a program.
    gui::openWithDefaultApplication(context->dataCache()->location(quint64(media->id())));
}

// The steps of a photo click on one photo of an item; `index` is the
// preview's gallery position, -1 for a single photo.
void clickPhoto(RVPhotoMedia* media, HistoryMedia* item, int index)
{
    // The caller must pass a non-null item, as the end of this function reads item->message()
    // directly. Both callers ensure it by taking the media from that item.
    if (media->isUploading()) {
        media->cancelUpload();
        return;
    }
    HistoryMessage* message = messageOf(item);
    // With automatic download on, the preview opens whether or not the photo has been loaded yet.
    if (config::appSettings().autoPhotoDownload()) {
        UiFacade::instance()->showMediaPreview(0, media, message, index);
        return;
    }
    const QSharedPointer<AbstractPhoto> photo = media->largestPhoto(0);
    if (!photo)
        return;
    if (photo->isLoaded()) {
        UiFacade::instance()->showMediaPreview(0, media, message, index);
        return;
    }
    // Clicks alternate here: the first starts loading, one made during loading cancels it, and the
    // next starts it again. The preview opens on a click after loading has finished.
    if (photo->isLoading())
        photo->cancel();
    else
        photo->load(false, QString());
    // Starting or cancelling the load changes the item's state, so its history is told to handle
    // it as resized.
    HistoryBaseMessage* owner = item->message();
    if (HistoryBase* history = owner ? owner->history() : nullptr)
        history->itemResized(owner, true);
}

}  // namespace

bool HistoryItemLink::equals(const Link* other) const
{
    const auto* same = sameKind<HistoryItemLink>(this, other);
    return same && same->item_ == item_;
}

// ---- documents

RVDocumentMedia* HistoryDocumentLink::media() const
{
    // A result that is not null also proves that item() is not null, which the click below relies
    // on when it uses item() without a test.
    return item() ? dynamic_cast<RVDocumentMedia*>(item()->mediaData()) : nullptr;
}

void HistoryDocumentLink::onClick()
{
    RVDocumentMedia* document = media();
    if (!document)
        return;
    // Running transfers come first: a click during one cancels it and does nothing else.
    if (document->isDownloading()) {
        document->cancelDownload();
        return;
    }
    if (document->isUploading()) {
        document->cancelUpload();
        return;
    }
    // This click goes no further than asking for the file; opening or playing it takes another
    // click once it is there.
    if (!document->isDownloaded()) {
        if (Context* context = document->context())
            context->saveDocument(document, QString());
        return;
    }
    if (document->failed()) {
        document->retryUpload();
        return;
    }
    // From here on the file is present. Anything the program cannot play itself goes to the
    // desktop's default application.
    if (!item()->isPlayable()) {
        openCachedFile(document);
        return;
    }
    const QSharedPointer<mmedia::MediaTrack> track = item()->mediaTrack();
    if (!track || !track->isPlayable())
        return;
    mmedia::Player* player = mmedia::Player::instance();
    gui::MainScreenAccess* screen = gui::MainScreenAccess::current();
    // True for a track with video. Tracks without it skip the preview steps and are announced to
    // the main screen before they start.
    const bool dataReady = track->hasVideo();
    bool previewVisible = false;
    if (dataReady) {
        previewVisible = UiFacade::instance()->isMediaPreviewVisible();
        // The stored size and the scaling hint are cleared when the two states differ, such as a
        // preview open on a paused track or a track playing without a preview. When both are true
        // or both false, the sizes are kept.
        if (previewVisible != track->isPlaying()) {
            track->setUserData(kNoSize);
            player->setVideoScalingHint(QSize(-1, -1));
        }
        // In the media overview a video is opened outside the program, so the playback steps below
        // are not reached.
        if (screen && screen->currentView() == gui::MainScreenAccess::kMediaOverviewView) {
            openCachedFile(document);
            return;
        }
    }
    // A track that failed starts again like a stopped one.
    if (track->isStopped() || track->isFailed()) {
        if (!dataReady && screen)
            screen->playAudio(track);
        player->play(track, false);
    } else if (track->isPlaying()) {
        // A video that plays without a visible preview is not paused by the click; audio always
        // is.
        if (!dataReady || previewVisible)
            player->pause();
    } else if (track->isPaused()) {
        player->resume(0);
    }
}

void HistoryDocumentLink::saveAs() const
{
    RVDocumentMedia* document = media();
    if (!document)
        return;
    // The sender chose the name: only a plain one is proposed, as for a
    // download into the download folder.
    gui::saveDocumentAs(document, RVDocumentMedia::safeFileName(document->fileName()));
}

// ---- long messages

RVDocumentMedia* HistoryLongMessageLink::media() const
{
    return item() ? dynamic_cast<RVDocumentMedia*>(item()->mediaData()) : nullptr;
}

void HistoryLongMessageLink::onClick()
{
    RVDocumentMedia* document = media();
    if (!document)
        return;
    HistoryBaseMessage* message = item()->message();
    RVSender* sender = message ? message->sender() : nullptr;
    // A message without a sender gives the dialog an empty title.
    const QString title = sender ? sender->name() : QString();
    UiFacade::instance()->showDialog(new gui::LongMessageDialog(document, title), true, false);
}

void HistoryLongMessageLink::saveAs() const
{
    // The proposed name is fixed and does not come from the document.
    if (RVDocumentMedia* document = media())
        gui::saveDocumentAs(document, QStringLiteral("document.txt"));
}

// ---- photos

RVPhotoMedia* HistoryPhotoLink::media() const
{
    return item() ? dynamic_cast<RVPhotoMedia*>(item()->mediaData()) : nullptr;
}

void HistoryPhotoLink::onClick()
{
    // The -1 marks a photo that is not part of a gallery.
    if (RVPhotoMedia* photo = media())
        clickPhoto(photo, item(), -1);
}

void HistoryPhotoLink::saveAs() const
{
    RVPhotoMedia* photo = media();
    Context* context = photo ? photo->context() : nullptr;
    if (!context)
        return;
    // The part of the caption before the first dot is proposed as the name: "beach.2.jpg" gives
    // "beach", and a caption without a dot is used whole.
    const QStringList parts = photo->caption().split(QLatin1Char('.'));
    context->savePhoto(photo->largestPhoto(0), parts.isEmpty() ? QString() : parts.first());
}

void HistoryPhotoGalleryLink::onClick()
{
    if (!item())
        return;
    const QList<RVMediaData*>& photos = item()->mediaDataList();
    // The index was set before the click, so it is tested against the list as it is now. An index
    // outside the list makes the click do nothing.
    if (index_ < 0 || index_ >= photos.size())
        return;
    if (auto* photo = dynamic_cast<RVPhotoMedia*>(photos.at(index_)))
        clickPhoto(photo, item(), index_);
}

// ---- audio and GIFs

RVMediaData* HistoryAudioLink::media() const
{
    // No cast to a special media class is needed, as the click uses nothing beyond RVMediaData.
    return item() ? item()->mediaData() : nullptr;
}

void HistoryAudioLink::onClick()
{
    RVMediaData* audio = media();
    if (!audio)
        return;
    if (audio->isDownloading()) {
        audio->cancelDownload();
        return;
    }
    // Playback is not started when the download ends; that takes a second click.
    if (!audio->isDownloaded()) {
        audio->download(QString());
        return;
    }
    const QSharedPointer<mmedia::MediaTrack> track = item()->mediaTrack();
    if (!track)
        return;
    mmedia::Player* player = mmedia::Player::instance();
    // A failed track is started afresh like a stopped one. The main screen is told about the track
    // only on such a start, not on pause or resume.
    if (track->isStopped() || track->isFailed()) {
        player->play(track, false);
        if (gui::MainScreenAccess* screen = gui::MainScreenAccess::current())
            screen->playAudio(track);
    } else if (track->isPlaying()) {
        player->pause();
    } else if (track->isPaused()) {
        player->resume(0);
    }
}

void HistoryGiphyLink::onClick()
{
    RVMediaData* gif = item() ? item()->mediaData() : nullptr;
    if (!gif)
        return;
    if (gif->isDownloading()) {
        gif->cancelDownload();
        return;
    }
    if (gif->isUploading()) {
        gif->cancelUpload();
        return;
    }
    // Failure is tested before the downloaded state, so a GIF marked as failed is fetched again
    // and not shown.
    if (gif->failed()) {
        // Once every source has failed the chain stays stopped: a retry
        // starts it again from the first source.
        gif->setFailed(false);
        gif->download(QString());
        return;
    }
    if (gif->isDownloaded()) {
        // Playback inside the message stops before the preview of the same GIF opens.
        item()->stopPlayback();
        UiFacade::instance()->showMediaPreview(9, gif, messageOf(item()), -1);
        return;
    }
    gif->download(QString());
}

// ---- peers and media

void PeerLink::onClick()
{
    // The peer is passed on untested; HistoryItemServicesImpl::peerLink makes no link for a null
    // peer.
    UiFacade::instance()->showPeerInfo(peer_, false);
}

bool PeerLink::equals(const Link* other) const
{
    const auto* same = sameKind<PeerLink>(this, other);
    return same && same->peer_ == peer_;
}

void PhotoLink::onClick()
{
    UiFacade::instance()->showMediaPreview(media_);
}

bool PhotoLink::equals(const Link* other) const
{
    const auto* same = sameKind<PhotoLink>(this, other);
    return same && same->media_ == media_;
}

void AnonymousUserLink::onClick()
{
    // Accounts of any other type have no profile to show here, and the click does nothing.
    if (user_ && user_->accountType() == anonymous::RVAnonymousUser::BusinessAccount)
        UiFacade::instance()->showAnonymousUserProfile(user_);
}

bool AnonymousUserLink::equals(const Link* other) const
{
    const auto* same = sameKind<AnonymousUserLink>(this, other);
    return same && same->user_ == user_;
}

void HistoryMessageLink::onClick()
{
    UiFacade::instance()->showMessage(peer_, messageId_);
}

bool HistoryMessageLink::equals(const Link* other) const
{
    const auto* same = sameKind<HistoryMessageLink>(this, other);
    return same && same->peer_ == peer_ && same->messageId_ == messageId_;
}

// ---- shared contacts

SharedContactLink::SharedContactLink(Context* context, qint64 userId, const QString& phone,
                                     const QString& email)
    : context_(context), userId_(userId), phone_(phone), email_(email)
{
}

void SharedContactLink::onClick()
{
    if (!context_ || !context_->model())
        return;
    // A user the model knows is shown directly. The clipboard is the fallback for a contact that
    // cannot be found there.
    if (RVUser* user = context_->model()->user(userId_)) {
        UiFacade::instance()->showPeerInfo(user, false);
        return;
    }
    // The clipboard belongs to QGuiApplication, so a process running with a plain
    // QCoreApplication, or with none, stops here.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    // The phone number wins when both are set, and the email is then not copied. With both empty
    // nothing is copied and no message appears.
    if (!phone_.isEmpty()) {
        clipboard->setText(phone_);
        UiFacade::instance()->showInfo(QApplication::tr("Phone number copied to clipboard."),
                                       QString());
    } else if (!email_.isEmpty()) {
        clipboard->setText(email_);
        UiFacade::instance()->showInfo(QApplication::tr("Email copied to clipboard."), QString());
    }
}

bool SharedContactLink::equals(const Link* other) const
{
    const auto* same = sameKind<SharedContactLink>(this, other);
    return same && same->context_ == context_ && same->userId_ == userId_ &&
           same->phone_ == phone_ && same->email_ == email_;
}

// ---- bot keyboards and choices

KeyboardButtonLink::KeyboardButtonLink(RVPeerData* peer, qint64 senderId, qint32 messageId,
                                       qint32 buttonId)
    : peer_(peer), senderId_(senderId), messageId_(messageId), buttonId_(buttonId)
{
}

// Reads decimal text: "42" gives 42, while "0x2a", an empty text and "3000000000", which is too
// large for 32 bits, all give 0. A real id of 0 cannot be told from a failed reading.
qint32 KeyboardButtonLink::buttonIdOf(const QString& data)
{
    bool ok = false;
    const qint32 id = data.toInt(&ok, 10);
    return ok ? id : 0;
}

void KeyboardButtonLink::onClick()
{
    // Without a peer, a context or an API wrapper there is nowhere to send the click, and it is
    // dropped silently.
    Context* context = peer_ ? peer_->context() : nullptr;
    if (context && context->apiWrapper())
        context->apiWrapper()->inlineKeyboardButtonClick(peer_, senderId_, messageId_, buttonId_);
}

bool KeyboardButtonLink::equals(const Link* other) const
{
    const auto* same = sameKind<KeyboardButtonLink>(this, other);
    // The buttons of one message share the first three values, so the button id is what tells them
    // apart.
    return same && same->peer_ == peer_ && same->senderId_ == senderId_ &&
           same->messageId_ == messageId_ && same->buttonId_ == buttonId_;
}

MultiChoiceItemLink::MultiChoiceItemLink(RVPeerData* peer, qint64 senderId, qint32 messageId,
                                         const QStringList& choices)
    : peer_(peer), senderId_(senderId), messageId_(messageId), choices_(choices)
{
}

void MultiChoiceItemLink::onClick()
{
    Context* context = peer_ ? peer_->context() : nullptr;
    // The choices are submitted together in one call, not one by one.
    if (context && context->apiWrapper())
        context->apiWrapper()->inlineMultiChoiceSubmit(peer_, senderId_, messageId_, choices_);
}

bool MultiChoiceItemLink::equals(const Link* other) const
{
    const auto* same = sameKind<MultiChoiceItemLink>(this, other);
    // The lists are compared in order, so the same choices in another order make a different link.
    return same && same->peer_ == peer_ && same->senderId_ == senderId_ &&
           same->messageId_ == messageId_ && same->choices_ == choices_;
}

// ---- reactions

void MessageReactionLink::onClick()
{
    Context* context = peer_ ? peer_->context() : nullptr;
    // The reaction goes through the context's controller, unlike the bot answers above, which use
    // the API wrapper.
    if (context && context->controller())
        context->controller()->sendReaction(peer_->peerId(), qint32(messageId_), emoji_);
}

bool MessageReactionLink::equals(const Link* other) const
{
    const auto* same = sameKind<MessageReactionLink>(this, other);
    // One message can have links for several reactions, so the emoji must match as well as the
    // message.
    return same && same->peer_ == peer_ && same->messageId_ == messageId_ && same->emoji_ == emoji_;
}

}  // namespace crv::base
