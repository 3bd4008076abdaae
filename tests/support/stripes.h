#pragma once

// Pictures of red and blue columns two pixels wide, red first. Made twice as
// large as the device box they are drawn into, the columns alternate device
// pixel by device pixel when a picture is made in device pixels; scaled up
// from logical pixels they blur.

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <algorithm>

namespace testsupport {

inline QImage stripedImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            image.setPixel(x, y, (x / 2) % 2 ? qRgb(0, 0, 255) : qRgb(255, 0, 0));
    return image;
}

// As a PNG file's bytes.
inline QByteArray stripedPng(int width, int height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    stripedImage(width, height).save(&buffer, "PNG");
    return bytes;
}

// The longest run of pixels in a row that alternate between red and blue.
inline int longestStripeRun(const QImage& image)
{
    const auto stripe = [](QRgb c) {
        if (qRed(c) > 230 && qGreen(c) < 25 && qBlue(c) < 25)
            return 1;
        if (qBlue(c) > 230 && qGreen(c) < 25 && qRed(c) < 25)
            return 2;
        return 0;
    };
    int longest = 0;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        int last = 0;
        for (int x = 0; x < image.width(); ++x) {
            const int now = stripe(image.pixel(x, y));
            run = now == 0 ? 0 : (last != 0 && now != last ? run + 1 : 1);
            last = now;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

}  // namespace testsupport
