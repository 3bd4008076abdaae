#pragma once

// What a call's video renderer shows, for the tests that check a colour that
// came through a connection.

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdint>
#include <cstdlib>

#include "voxalin/voxalin.h"

namespace callstest {

// Whether `pixel` is within 16 per channel of the colour 0xRRGGBB.
inline bool nearColour(QRgb pixel, uint32_t rgb)
{
    return std::abs(qRed(pixel) - int((rgb >> 16) & 0xff)) <= 16 &&
           std::abs(qGreen(pixel) - int((rgb >> 8) & 0xff)) <= 16 &&
           std::abs(qBlue(pixel) - int(rgb & 0xff)) <= 16;
}

// The renderer's current frame, copied; null without one.
inline QImage frameOf(const crv::voxalin::VideoRendererPtr& renderer)
{
    QImage image;
    if (!renderer)
        return image;
    renderer->lock();
    const crv::voxalin::RendererFrameBuffer buffer = renderer->frameBuffer();
    if (buffer.pixels && buffer.width > 0 && buffer.height > 0)
        image = QImage(buffer.pixels, buffer.width, buffer.height, buffer.width * 4,
                       QImage::Format_RGB32)
                    .copy();
    renderer->unlock();
    return image;
}

// The folder of the test pictures, made when missing.
inline QString artifactsDir()
{
    QString dir = qEnvironmentVariable("BRIVOLA_TEST_ARTIFACTS");
    if (dir.isEmpty())
        dir = QStringLiteral(BRIVOLA_TEST_ARTIFACTS_DEFAULT);
    QDir().mkpath(dir);
    return dir;
}

}  // namespace callstest
