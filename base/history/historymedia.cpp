#include "base/history/historymedia.h"

#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/audiomedia.h"
#include "base/model/documentmedia.h"
#include "base/model/giphymedia.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "base/model/tltext.h"
#include "base/model/webpagemedia.h"
#include "tl/schema/ui/inline.h"

#include <QCoreApplication>

namespace crv::base {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("History", text);
}

}  // namespace

HistoryMedia::HistoryMedia(const QList<RVMediaData*>& list) : mediaDataList_(list) {}

HistoryMedia::HistoryMedia(RVMediaData* media) : mediaData_(media) {}

HistoryMedia::~HistoryMedia()
{
    if (message_)
        bookMedia(false);
}

bool HistoryMedia::linkAt(int, int, QSharedPointer<Link>& link) const
{
    if (!link_)
        return false;
    link = link_;
    return true;
}

bool HistoryMedia::hasError() const
{
    return mediaData_ && mediaData_->failed();
}

void HistoryMedia::paintPreview(QPainter*, int, int, int, int, bool) {}

QSharedPointer<mmedia::MediaTrack> HistoryMedia::mediaTrack()
{
    return {};
}

void HistoryMedia::setMessage(HistoryBaseMessage* message)
{
    if (message_) {
        bookMedia(false);
        onDetach(message_);
    }
    message_ = message;
    if (!message_)
        return;
    bookMedia(true);
    onAttach(message_);
}

void HistoryMedia::bookMedia(bool add)
{
    HistoryMessage* owner = message_->toHistoryMessage();
    History* history = message_->history();
    RVModel* model = history ? history->model() : nullptr;
    if (!owner || !model)
        return;
    const auto book = [&](RVMediaData* media) {
        if (add)
            model->linkMedia(media, owner);
        else
            model->unlinkMedia(media, owner);
    };
    if (!mediaDataList_.isEmpty()) {
        for (RVMediaData* media : std::as_const(mediaDataList_))
            book(media);
    } else if (mediaData_) {
        book(mediaData_);
    }
}

qint64 HistoryMedia::mediaId() const
{
    return mediaData_ ? mediaData_->id() : 0;
}

RVMediaData* HistoryMedia::mediaAt(int index) const
{
    if (!mediaDataList_.isEmpty())
        return mediaDataList_.value(index);
    return mediaData_;
}

bool HistoryMedia::isTransferring(int index) const
{
    const RVMediaData* media = mediaAt(index);
    return media && (media->isDownloading() || media->isUploading());
}

bool HistoryMedia::isDownloaded(int index) const
{
    const RVMediaData* media = mediaAt(index);
    return !media || media->isDownloaded();
}

qint64 HistoryMedia::fileSize(int index) const
{
    const RVMediaData* media = mediaAt(index);
    return media ? media->size() : 0;
}

qint64 HistoryMedia::downloadedBytes(int index) const
{
    const RVMediaData* media = mediaAt(index);
    return media ? media->downloadedBytes() : 0;
}

float HistoryMedia::downloadProgress(int index) const
{
    const qint64 size = fileSize(index);
    if (size <= 0)
        return 0.0f;
    return float(downloadedBytes(index)) / float(size);
}

void HistoryMedia::requestRepaint()
{
    if (message_)
        message_->repaint(false);
}

int HistoryStagedMedia::layout(int)
{
    setSize(0, 0);
    return 0;
}

void HistoryStagedMedia::paint(QPainter*, int, int) {}

// Photos.

HistoryPhoto::HistoryPhoto(RVPhotoMedia* photo) : HistoryStagedMedia(photo) {}

HistoryMedia* HistoryPhoto::clone() const
{
    return new HistoryPhoto(photo());
}

QString HistoryPhoto::typeText() const
{
    return tr("Photo");
}

bool HistoryPhoto::hasError() const
{
    const RVPhotoMedia* media = photo();
    return HistoryMedia::hasError() || !media || !media->largestPhoto(0);
}

RVPhotoMedia* HistoryPhoto::photo() const
{
    return static_cast<RVPhotoMedia*>(mediaData());
}

HistoryPhotoGallery::HistoryPhotoGallery(const QList<RVMediaData*>& photos)
    : HistoryStagedMedia(photos)
{
}

HistoryMedia* HistoryPhotoGallery::clone() const
{
    return new HistoryPhotoGallery(mediaDataList());
}

void HistoryPhotoGallery::mediaUpdated()
{
    requestRepaint();
}

QString HistoryPhotoGallery::typeText() const
{
    return tr("Photo gallery");
}

// Audio and GIFs.

HistoryAudio::HistoryAudio(RVAudioMedia* audio) : HistoryStagedMedia(audio)
{
    mediaUpdated();
}

HistoryMedia* HistoryAudio::clone() const
{
    return new HistoryAudio(static_cast<RVAudioMedia*>(mediaData()));
}

void HistoryAudio::mediaUpdated()
{
    title_ = tr("Voice message");
}

QString HistoryAudio::typeText() const
{
    return tr("Voice message");
}

HistoryGiphy::HistoryGiphy(RVGiphyMedia* giphy) : HistoryStagedMedia(giphy) {}

HistoryMedia* HistoryGiphy::clone() const
{
    return new HistoryGiphy(static_cast<RVGiphyMedia*>(mediaData()));
}

QString HistoryGiphy::typeText() const
{
    return tr("Giphy GIF animation");
}

// Documents.

HistoryDocument::HistoryDocument(RVDocumentMedia* document) : HistoryStagedMedia(document)
{
    mediaUpdated();
}

HistoryMedia* HistoryDocument::clone() const
{
    return new HistoryDocument(document());
}

void HistoryDocument::mediaUpdated()
{
    const RVDocumentMedia* media = document();
    name_ = media ? media->displayName() : QString();
}

QString HistoryDocument::typeText() const
{
    const RVDocumentMedia* media = document();
    return media ? media->displayName() : QString();
}

bool HistoryDocument::hasTimeOverlay() const
{
    const RVDocumentMedia* media = document();
    return media && media->thumbnail();
}

bool HistoryDocument::hasPadding() const
{
    return !hasTimeOverlay();
}

bool HistoryDocument::isPlayable() const
{
    const RVDocumentMedia* media = document();
    return media &&
           (media->kind() == RVDocumentMedia::Video || media->kind() == RVDocumentMedia::Audio);
}

RVDocumentMedia* HistoryDocument::document() const
{
    return static_cast<RVDocumentMedia*>(mediaData());
}

HistoryLongMessage::HistoryLongMessage(RVDocumentMedia* document) : HistoryStagedMedia(document) {}

HistoryMedia* HistoryLongMessage::clone() const
{
    return new HistoryLongMessage(static_cast<RVDocumentMedia*>(mediaData()));
}

QString HistoryLongMessage::typeText() const
{
    const auto* media = static_cast<const RVDocumentMedia*>(mediaData());
    return media ? media->textPreview() : QString();
}

// Places, contacts and link previews.

HistoryGeoPoint::HistoryGeoPoint(double latitude, double longitude)
    : HistoryStagedMedia(static_cast<RVMediaData*>(nullptr)),
      latitude_(latitude),
      longitude_(longitude)
{
    const bool valid =
        latitude >= -90.0 && latitude <= 90.0 && longitude >= -180.0 && longitude <= 180.0;
    text_ = valid ? QStringLiteral("%0, %1").arg(QString::number(latitude, 'f', 4),
                                                 QString::number(longitude, 'f', 4))
                  : tr("invalid position");
}

HistoryMedia* HistoryGeoPoint::clone() const
{
    return new HistoryGeoPoint(latitude_, longitude_);
}

QString HistoryGeoPoint::typeText() const
{
    return tr("Location");
}

HistoryContact::HistoryContact(qint64 userId, const QString& firstName, const QString& lastName,
                               const QString& phoneNumber, const QString& email)
    : HistoryStagedMedia(static_cast<RVMediaData*>(nullptr)),
      userId_(userId),
      firstName_(firstName),
      lastName_(lastName),
      phoneNumber_(phoneNumber),
      email_(email)
{
}

HistoryMedia* HistoryContact::clone() const
{
    return new HistoryContact(userId_, firstName_, lastName_, phoneNumber_, email_);
}

QString HistoryContact::typeText() const
{
    return QStringLiteral("%0 %1").arg(firstName_, lastName_);
}

HistoryWebpage::HistoryWebpage(RVWebpageMedia* page) : HistoryStagedMedia(page) {}

HistoryMedia* HistoryWebpage::clone() const
{
    return new HistoryWebpage(webpage());
}

QString HistoryWebpage::typeText() const
{
    return tr("Web page");
}

bool HistoryWebpage::isEmpty() const
{
    const RVWebpageMedia* page = webpage();
    return !page ||
           (page->state() != RVWebpageMedia::Loaded && page->state() != RVWebpageMedia::Pending);
}

RVWebpageMedia* HistoryWebpage::webpage() const
{
    return static_cast<RVWebpageMedia*>(mediaData());
}

// Inline choices.

HistoryInlineChoice::HistoryInlineChoice(const QSharedPointer<tl::ui::TLKeyboard>& keyboard)
    : HistoryStagedMedia(static_cast<RVMediaData*>(nullptr)), kind_(InlineKeyboard)
{
    tl::ui::TL_keyboardInline* inlineKeyboard = keyboard ? keyboard->asKeyboardInline() : nullptr;
    if (!inlineKeyboard)
        return;
    for (const auto& row : std::as_const(inlineKeyboard->buttonsRows)) {
        tl::ui::TL_buttonsRow* buttons = row ? row->asButtonsRow() : nullptr;
        if (!buttons)
            continue;
        bool first = true;
        for (const auto& button : std::as_const(buttons->buttons)) {
            if (!button)
                continue;
            ChoiceItem item;
            item.title = fromTLstring(button->label);
            // Only buttons with a numeric id can be clicked back.
            if (tl::ui::TL_buttonOrdinary* ordinary = button->asButtonOrdinary())
                item.id = QString::number(ordinary->id.value);
            else if (tl::ui::TL_buttonCreateAnonymousChatInPrivate* anonymous =
                         button->asButtonCreateAnonymousChatInPrivate())
                item.id = QString::number(anonymous->id.value);
            item.rowStart = first;
            first = false;
            items_.append(item);
        }
    }
}

HistoryInlineChoice::HistoryInlineChoice(const QSharedPointer<tl::ui::TLMultiChoice>& choice)
    : HistoryStagedMedia(static_cast<RVMediaData*>(nullptr)), kind_(MultiChoice)
{
    tl::ui::TL_multiChoiceInline* multi = choice ? choice->asMultiChoiceInline() : nullptr;
    if (!multi)
        return;
    for (const auto& option : std::as_const(multi->items)) {
        tl::ui::TL_choiceItem* record = option ? option->asChoiceItem() : nullptr;
        if (!record)
            continue;
        ChoiceItem item;
        item.id = fromTLstring(record->id);
        item.title = fromTLstring(record->title);
        items_.append(item);
    }
}

bool HistoryInlineChoice::linkAt(int x, int y, QSharedPointer<Link>& link) const
{
    if (!submitRect_.contains(x, y))
        return false;
    link = this->link();
    return true;
}

}  // namespace crv::base
