#include "gui/widgets/photogallery.h"

#include "app/core/uifacade.h"
#include "base/model/photo.h"
#include "base/model/photomedia.h"
#include "gui/core/images.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

#include <QPainter>

namespace crv::gui {

PhotoItem::PhotoItem(TileLayout* layout, base::RVPhotoMedia* media, int naturalWidth,
                     int naturalHeight)
    : TileLayoutItem(layout, naturalWidth, naturalHeight, false), media_(media)
{
}

PhotoItem::~PhotoItem()
{
    if (!media_)
        return;
    for (int slot = 0; slot < base::RVPhotoMedia::kSlotCount; ++slot) {
        if (const QSharedPointer<AbstractPhoto> photo = media_->photoAt(slot))
            photo->setLoadedCallback({});
    }
}

void PhotoItem::click()
{
    UiFacade::instance()->showMediaPreview(media_);
}

void PhotoItem::draw(QPainter& painter)
{
    const QSharedPointer<AbstractPhoto> photo =
        media_ ? media_->photoForSize(width(), 0) : QSharedPointer<AbstractPhoto>();
    if (!photo) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    if (photo->ensureLoaded()) {
        const qreal ratio =
            pictureRatio(painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
        painter.drawPixmap(
            left(), top(),
            photo->pixmap(devicePixels(width(), ratio), devicePixels(height(), ratio),
                          AbstractPhoto::ExactSize, ratio));
        return;
    }
    photo->setLoadedCallback([this](quint64) { update(); });
}

PhotoGallery::PhotoGallery(QWidget* parent)
    : TileLayoutWidget(parent, scaled(100, gui::style.scale))
{
    setSpacing(gui::style.mediaOverview.spacing);
    setFrameWidth(1);
    setColumns(0);
}

PhotoGallery::~PhotoGallery()
{
    clear();
}

void PhotoGallery::addPhoto(base::RVPhotoMedia* photo)
{
    if (!photo)
        return;
    // A photo without any stored size has no natural size: no tile.
    const QSharedPointer<AbstractPhoto> largest = photo->largestPhoto(0);
    if (!largest)
        return;
    auto* tile = new PhotoItem(this, photo, largest->width(), largest->height());
    if (!addItem(quint64(photo->id()), tile))
        delete tile;
}

void PhotoGallery::closeLastRow()
{
    // Tiles placed one by one leave the last row at the minimum height; laid
    // out again it is closed as after a change of width, so the tiles get
    // the same sizes whether the photos or the width came first.
    if (availableWidth() > 0)
        relayout();
}

void PhotoGallery::onCollectionChanged()
{
    clear();
    if (base::RVPhotoMediaCollection* photos = collection()) {
        for (int i = 0; i < photos->count(); ++i)
            addPhoto(photos->at(i));
    }
    closeLastRow();
    emit changed();
}

void PhotoGallery::onPhotoAdded(base::RVPhotoMedia* photo)
{
    addPhoto(photo);
    closeLastRow();
    emit changed();
}

void PhotoGallery::onPhotoRemoved(qint64 id)
{
    TileLayoutItem* tile = item(quint64(id));
    if (removeItem(quint64(id)))
        delete tile;
    emit changed();
}

}  // namespace crv::gui
