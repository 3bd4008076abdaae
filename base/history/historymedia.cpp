/*
 * Ties an attachment to its message and answers transfer questions from the media data behind it.
 * Setting a message unlinks the old pairs and calls the detach hook, then links the new ones and
 * calls the attach hook. The per-index queries share one lookup, in which a non-empty list wins
 * over the single pointer.
 */
#include "base/history/historymedia.h"

#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/audiomedia.h"
#include "base/model/documentmedia.h"
#include "base/model/giphymedia.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "base/model/tltext.h"
#include "tl/schema/ui/inline.h"

#include <QCoreApplication>

namespace crv::base {

HistoryMedia::HistoryMedia(const QList<RVMediaData*>& list) : mediaDataList_(list) {}

HistoryMedia::HistoryMedia(RVMediaData* media) : mediaData_(media) {}

HistoryMedia::~HistoryMedia()
{
    // Unlinking dereferences message_, so an attached item must be destroyed or detached before
    // its message goes.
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
    // Runs while message_ is still the old one, because bookMedia() takes the owner and model from
    // it. Setting the same message again unlinks and relinks it.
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
    // Nothing is booked here, yet setMessage() still calls the hooks.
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
    // value() gives null for an index outside the list; a single media ignores the index.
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
    // An absent media counts as downloaded.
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
    // Keeps the division from a zero size, which an absent media also reports; 512 of 2048 bytes
    // gives 0.25.
    if (size <= 0)
        return 0.0f;
    return float(downloadedBytes(index)) / float(size);
}

void HistoryMedia::requestRepaint()
{
    if (message_)
        message_->repaint(false);
}

}  // namespace crv::base
