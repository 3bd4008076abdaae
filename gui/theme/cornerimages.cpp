#include "gui/theme/cornerimages.h"

namespace crv::gui {

CornerImages::CornerImages()
{
    for (QImage*& image : images_)
        image = new QImage();
}

CornerImages::CornerImages(const CornerImages& other)
{
    for (int i = 0; i < 4; ++i)
        images_[i] = new QImage(other.images_[i]->copy());
}

CornerImages& CornerImages::operator=(const CornerImages& other)
{
    if (this == &other)
        return *this;
    for (int i = 0; i < 4; ++i) {
        delete images_[i];
        images_[i] = new QImage(other.images_[i]->copy());
    }
    return *this;
}

CornerImages::~CornerImages()
{
    for (QImage*& image : images_) {
        delete image;
        image = nullptr;
    }
}

QImage* CornerImages::image(int index) const
{
    if (index < 0 || index > 3)
        return nullptr;
    return images_[index];
}

}  // namespace crv::gui
