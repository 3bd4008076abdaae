#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>

namespace crv::gui {

// A picture in the form desktop notifications take as their "image-data"
// hint: rows of non-premultiplied RGBA bytes, 8 bits per sample.
struct NotificationImage {
    int width = 0;
    int height = 0;
    int rowstride = 0;
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray data;
};

// The image blurred with the weights 1 2 3 4 3 2 1 horizontally, then
// vertically, in Format_RGB32 (other formats are converted first, which makes
// every pixel opaque). Images narrower or lower than 8 pixels are only
// converted.
QImage blurImage(QImage image);

// A premultiplied ARGB pixmap of that size: transparent, with an antialiased
// white ellipse filling it. Null for an empty size.
QPixmap circleMask(int width, int height);

// Converts the image to premultiplied ARGB and keeps only the ellipse inside
// its rectangle.
void cropImageToCircle(QImage& image);

// Converts the image to premultiplied ARGB and rounds its four corners with
// the style's white corner masks: kind 1 the small ones, any other kind the
// large ones. Images smaller than twice a mask, or a style whose corner images
// are empty, are only converted. An image made for a device pixel ratio
// other than 1 gets masks of the radius times the ratio, rounded.
void roundImageCorners(QImage& image, int kind, qreal ratio = 1.0);

// The device pixel ratio pictures are made for: the device's when it lies
// between whole numbers, where a stretched picture looks blocky; 1 at whole
// ratios, whose pictures are drawn scaled as they are.
qreal pictureRatio(qreal deviceRatio);

// Logical pixels as device pixels at the ratio, rounded.
int devicePixels(int logical, qreal ratio);

// The pixmap as a notification picture.
NotificationImage toNotificationImage(const QPixmap& pixmap);

}  // namespace crv::gui
