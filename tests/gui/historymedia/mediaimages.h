#pragma once

// Painting media items into plain images and looking at the pixels.

#include "base/history/historymedia.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "tests/gui/support/guitest.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace mediaimages {

inline int s(int n)
{
    return crv::gui::scaled(n, crv::gui::style.scale);
}

inline QImage canvas(int width, int height)
{
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// The item painted at (x, y) of a white image of its size plus the offsets.
inline QImage painted(crv::base::HistoryMedia& item, int x = 0, int y = 0)
{
    QImage image = canvas(item.width() + 2 * x, item.height() + 2 * y);
    QPainter painter(&image);
    item.paint(&painter, x, y);
    return image;
}

inline bool near(const QColor& a, const QColor& b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

inline void saveArtifact(const QImage& image, const QString& name)
{
    const QString dir = guitest::artifactsDir();
    QDir().mkpath(dir);
    QVERIFY(image.save(QDir(dir).filePath(name + QStringLiteral(".png"))));
}

}  // namespace mediaimages
