#include "base/model/avatarowner.h"

#include "base/model/photo.h"

namespace crv::base {

AvatarProvider::~AvatarProvider() = default;

AvatarOwner::AvatarOwner() = default;

AvatarOwner::~AvatarOwner()
{
    if (avatarPhoto_)
        avatarPhoto_->setLoadedCallback({});
}

QSharedPointer<AbstractPhoto> AvatarOwner::avatarPhoto(qint32 /*size*/)
{
    // Keeps the photo alive should its loaded callback replace it meanwhile.
    const QSharedPointer<AbstractPhoto> photo = avatarPhoto_;
    if (photo && photo->ensureLoaded())
        return photo;
    return {};
}

const gui::Color& AvatarOwner::avatarColor(int index)
{
    return avatarColors_[index == 1 ? 1 : 0];
}

QString AvatarOwner::avatarText()
{
    return avatarText_;
}

void AvatarOwner::onAvatarPhotoLoaded(quint64 /*fileId*/) {}

void AvatarOwner::setAvatarText(const QString& text)
{
    avatarText_ = text;
}

void AvatarOwner::setAvatarColors(const gui::Color& first, const gui::Color& second)
{
    avatarColors_[0] = first;
    avatarColors_[1] = second;
}

void AvatarOwner::setAvatarPhoto(const QSharedPointer<AbstractPhoto>& photo)
{
    if (avatarPhoto_)
        avatarPhoto_->setLoadedCallback({});
    avatarPhoto_ = photo;
    if (!avatarPhoto_)
        return;
    avatarPhoto_->setLoadedCallback([owner = this](quint64 fileId) {
        // Clearing destroys this callback: only locals are used afterwards.
        // Cleared before the handler so that a photo the handler sets keeps
        // its own callback, and an owner deleted by it is not touched again.
        AvatarOwner* self = owner;
        if (self->avatarPhoto_)
            self->avatarPhoto_->setLoadedCallback({});
        self->onAvatarPhotoLoaded(fileId);
    });
}

}  // namespace crv::base
