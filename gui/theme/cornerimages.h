#pragma once

#include <QImage>

namespace crv::gui {

// The four corner images of a rounded box: top-left, top-right, bottom-left,
// bottom-right. A set always holds four image objects, possibly empty ones.
class CornerImages {
public:
    CornerImages();
    CornerImages(const CornerImages& other);
    CornerImages& operator=(const CornerImages& other);
    ~CornerImages();

    // Corner 0..3; null for any other index.
    QImage* image(int index) const;
    bool isNull() const { return images_[0] == nullptr; }

private:
    QImage* images_[4];
};

}  // namespace crv::gui
