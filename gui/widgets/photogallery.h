#pragma once

#include "base/model/photocollection.h"
#include "gui/widgets/tilelayoutwidget.h"

namespace crv::base {
class RVPhotoMedia;
}

namespace crv::gui {

// One photo of a gallery, laid out at the natural size of its largest
// stored size. A click opens the media preview.
class PhotoItem : public TileLayoutItem {
public:
    PhotoItem(TileLayout* layout, base::RVPhotoMedia* media, int naturalWidth, int naturalHeight);
    // Empties the loaded callbacks of every size of the photo.
    ~PhotoItem() override;

    void click() override;
    void draw(QPainter& painter) override;
    base::RVPhotoMedia* media() const { return media_; }

private:
    base::RVPhotoMedia* media_;
};

// The photos of a photo media collection as justified rows of tiles, kept in
// step with the collection.
class PhotoGallery : public TileLayoutWidget, public base::RVPhotoMediaCollectionSubscriber {
    Q_OBJECT

public:
    explicit PhotoGallery(QWidget* parent);
    ~PhotoGallery() override;

    void onCollectionChanged() override;
    void onPhotoAdded(base::RVPhotoMedia* photo) override;
    void onPhotoRemoved(qint64 id) override;

signals:
    void changed();

private:
    void addPhoto(base::RVPhotoMedia* photo);
    void closeLastRow();
};

}  // namespace crv::gui
