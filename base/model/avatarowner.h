#pragma once

#include "gui/theme/color.h"

#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

namespace crv {
class AbstractPhoto;
}

namespace crv::base {

// What the interface draws as an avatar: a loaded photo, or the text on the
// owner's colours.
class AvatarProvider {
public:
    virtual ~AvatarProvider();

    virtual QSharedPointer<AbstractPhoto> avatarPhoto(qint32 size) = 0;
    // index 0 or 1.
    virtual const gui::Color& avatarColor(int index) = 0;
    virtual QString avatarText() = 0;
};

// Keeps an avatar's text, colours and photo for the class that derives from
// it, and tells it once when the photo has loaded. A photo that outlives its
// owner never calls it. GUI thread only.
class AvatarOwner : public AvatarProvider {
public:
    AvatarOwner();
    AvatarOwner(const AvatarOwner&) = delete;
    AvatarOwner& operator=(const AvatarOwner&) = delete;
    ~AvatarOwner() override;

    // The photo once its bytes are here (asking starts its load); otherwise
    // null. The size is not used.
    QSharedPointer<AbstractPhoto> avatarPhoto(qint32 size) override;
    const gui::Color& avatarColor(int index) override;
    QString avatarText() override;

    // Called once when the current photo has finished loading.
    virtual void onAvatarPhotoLoaded(quint64 fileId);

    void setAvatarText(const QString& text);
    void setAvatarColors(const gui::Color& first, const gui::Color& second);
    void setAvatarPhoto(const QSharedPointer<AbstractPhoto>& photo);

private:
    QString avatarText_;
    QSharedPointer<AbstractPhoto> avatarPhoto_;
    gui::Color avatarColors_[2];
};

}  // namespace crv::base
