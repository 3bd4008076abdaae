#pragma once

// A direct blur with the weights 1 2 3 4 3 2 1 (sum 16), first along the rows
// and then along the columns, each channel on its own, edge pixels repeated,
// truncating division by 16 after each pass. The result is in Format_RGB32.

#include <QImage>

#include <algorithm>
#include <vector>

inline QImage referenceBlur(const QImage& source)
{
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    if (w < 8 || h < 8)
        return image;
    static constexpr int weights[7] = {1, 2, 3, 4, 3, 2, 1};
    const auto byteAt = [&](int x, int y, int c) { return int(image.constScanLine(y)[4 * x + c]); };
    std::vector<int> rows(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int k = -3; k <= 3; ++k)
                    sum += weights[k + 3] * byteAt(std::clamp(x + k, 0, w - 1), y, c);
                rows[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)] = sum / 16;
            }
    QImage out(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        uchar* line = out.scanLine(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int k = -3; k <= 3; ++k) {
                    const int yy = std::clamp(y + k, 0, h - 1);
                    sum +=
                        weights[k + 3] * rows[(size_t(yy) * size_t(w) + size_t(x)) * 4 + size_t(c)];
                }
                line[4 * x + c] = uchar(sum / 16);
            }
    }
    return out;
}
