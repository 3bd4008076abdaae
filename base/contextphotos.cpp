#include "base/context/context.h"

#include "app/core/uifacade.h"
#include "base/api/apiwrapper.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "filetasks/filereader.h"
#include "filetasks/uploads.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/photos.h"

#include <QCoreApplication>
#include <QPointer>

namespace crv::base {

namespace {

// The photo object of a finished photo upload: its file and place, no
// caption; null for any other media.
QSharedPointer<tl::TLInputPhoto> uploadedPhoto(net::Upload* upload)
{
    if (!upload->isFinished())
        return nullptr;
    const QSharedPointer<tl::TLInputMedia> media = upload->inputMedia();
    tl::TL_inputMediaUploadedPhotoExt* photo =
        media ? media->asInputMediaUploadedPhotoExt() : nullptr;
    if (!photo)
        return nullptr;
    return QSharedPointer<tl::TL_inputPhotoUploaded>::create(photo->file, tl::core::TLstring(),
                                                             photo->geoPoint);
}

constexpr char kSendTooLarge[] = QT_TRANSLATE_NOOP(
    "crv::base::Context", "Couldn't send a file, because it is too large (max size = %1)");
constexpr char kUploadTooLarge[] =
    "Couldn't upload a file, because it is too large (max size = %1)";

}  // namespace

void Context::uploadPhotoFile(const QSharedPointer<FileReader>& file, bool translated,
                              std::function<void(net::Upload*)> progress)
{
    if (!file || !checkFileSize(*file, kSendTooLarge, translated) ||
        file->type() != FileReader::Photo)
        return;
    uploadsManager()->upload(file, std::move(progress),
                             [this](net::Upload* upload) { onUploadFailed(upload); });
}

void Context::uploadPeerPhoto(const PeerId& peer, const QSharedPointer<FileReader>& file)
{
    uploadPhotoFile(file, true,
                    [this, peer](net::Upload* upload) { onPeerPhotoUploadProgress(upload, peer); });
}

void Context::uploadBusinessProfilePhoto(const QSharedPointer<FileReader>& file)
{
    uploadPhotoFile(file, false,
                    [this](net::Upload* upload) { onBusinessProfilePhotoUploadProgress(upload); });
}

void Context::uploadBusinessGalleryPhoto(const QSharedPointer<FileReader>& file)
{
    uploadPhotoFile(file, false,
                    [this](net::Upload* upload) { onBusinessGalleryPhotoUploadProgress(upload); });
}

void Context::uploadOrganizationPhoto(const QSharedPointer<FileReader>& file)
{
    uploadPhotoFile(file, false,
                    [this](net::Upload* upload) { onOrganizationPhotoUploadProgress(upload); });
}

void Context::onPeerPhotoUploadProgress(net::Upload* upload, const PeerId& peer)
{
    const QSharedPointer<tl::TLInputPhoto> photo = uploadedPhoto(upload);
    if (!photo)
        return;
    RVPeerData* target = model_->findPeer(peer.type, peer.id);
    if (!target)
        return;
    if (target->isUser()) {
        const RVUser* user = target->toUser();
        if (user && user->isSelf())
            apiWrapper_->updateProfilePhoto(photo);
    } else if (target->isConversation()) {
        apiWrapper_->editConversationPhoto(target->toConversationPeer(), photo);
    }
}

void Context::onBusinessProfilePhotoUploadProgress(net::Upload* upload)
{
    if (const QSharedPointer<tl::TLInputPhoto> photo = uploadedPhoto(upload))
        apiWrapper_->editBusinessProfilePhoto(photo);
}

void Context::onBusinessGalleryPhotoUploadProgress(net::Upload* upload)
{
    if (const QSharedPointer<tl::TLInputPhoto> photo = uploadedPhoto(upload))
        apiWrapper_->addBusinessProfileGalleryPhoto(photo);
}

void Context::onOrganizationPhotoUploadProgress(net::Upload* upload)
{
    if (const QSharedPointer<tl::TLInputPhoto> photo = uploadedPhoto(upload))
        apiWrapper_->updateOrganizationPhoto(photo);
}

void Context::uploadCallSnapshot(const CallSnapshotParams& params,
                                 const QSharedPointer<FileReader>& file)
{
    if (!file || !checkFileSize(*file, kUploadTooLarge, false))
        return;
    uploadsManager()->upload(
        file, [this, params](net::Upload* upload) { onCallSnapshotUploadProgress(upload, params); },
        [this](net::Upload* upload) { onUploadFailed(upload); });
}

void Context::onCallSnapshotUploadProgress(net::Upload* upload, const CallSnapshotParams& params)
{
    if (!upload->isFinished())
        return;
    const QPointer<Context> self(this);
    const auto tell = [self](const char* text) {
        if (self && self->isCurrent())
            UiFacade::instance()->showInfo(QCoreApplication::translate("QApplication", text),
                                           QString());
    };
    apiWrapper_->saveCallSnapshot(
        upload->inputFile(), params,
        [tell] { tell(QT_TRANSLATE_NOOP("QApplication", "Snapshot saved.")); },
        [tell] { tell(QT_TRANSLATE_NOOP("QApplication", "Unable to save snapshot.")); });
}

}  // namespace crv::base
