#pragma once

// Small drawing and lookup helpers the media items of a message share.

#include "base/history/historyitemservices.h"
#include "base/history/historymessage.h"
#include "gui/core/images.h"
#include "gui/text/richtext.h"
#include "gui/theme/rvpixmap.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "mmedia/mediatrack.h"

#include <QBrush>
#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>
#include <QRect>

#include <cmath>

namespace crv::base::mediadraw {

// The media items' texts belong to the history's translation context.
struct HistoryTexts {
    Q_DECLARE_TR_FUNCTIONS(History)
};

inline int s(int n)
{
    return gui::scaled(n, gui::style.scale);
}

// The ratio pictures are made for on the painter's device (gui::pictureRatio).
inline qreal pictureRatio(const QPainter* painter)
{
    const QPaintDevice* device = painter ? painter->device() : nullptr;
    return gui::pictureRatio(device ? device->devicePixelRatioF() : 1.0);
}

// Logical pixels as device pixels at the ratio, rounded.
inline int devicePixels(int logical, qreal ratio)
{
    return gui::devicePixels(logical, ratio);
}

// The picture's size in logical pixels, rounded.
inline QSize logicalSize(const QPixmap& picture)
{
    const qreal ratio = picture.devicePixelRatio();
    if (ratio == 1.0)
        return picture.size();
    return QSize(int(std::lround(picture.width() / ratio)),
                 int(std::lround(picture.height() / ratio)));
}

// Label parsing: line breaks and markup, no link detection.
inline gui::TextParseOptions plainTextOptions()
{
    gui::TextParseOptions options;
    options.flags = gui::TextParseFlag::Multiline | gui::TextParseFlag::RichText;
    options.direction = Qt::LayoutDirectionAuto;
    return options;
}

inline bool isOwnSide(const HistoryBaseMessage* message)
{
    return message && message->isOwnSide();
}

// The width of the message's time and status label; 0 while detached.
inline int infoWidthOf(const HistoryBaseMessage* message)
{
    const HistoryMessage* owner = message ? message->toHistoryMessage() : nullptr;
    return owner ? owner->infoWidth() : 0;
}

inline bool isTrackActive(const mmedia::MediaTrack* track)
{
    return track && (track->isPlaying() || track->isPaused());
}

// The picture in the middle of the rectangle, moved right by dx.
inline void drawPixmapCentered(QPainter* painter, const QRect& rect, const gui::RVPixmap* icon,
                               int dx = 0)
{
    if (!icon || icon->isNull())
        return;
    painter->drawPixmap(rect.left() + (rect.width() - icon->width()) / 2 + dx,
                        rect.top() + (rect.height() - icon->height()) / 2, icon->pixmap());
}

// The theme's icon of that slot in the middle of the square, moved right by dx.
inline void drawIcon(QPainter* painter, const QRect& square, unsigned slot, int dx = 0)
{
    drawPixmapCentered(painter, square, gui::style.pixmap(slot), dx);
}

inline void fillEllipse(QPainter* painter, const QRect& rect, const QBrush& brush)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawEllipse(rect);
    painter->restore();
}

inline void fillRounded(QPainter* painter, const QRectF& rect, qreal radius, const QBrush& brush)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawRoundedRect(rect, radius, radius);
    painter->restore();
}

// The picture over the box: at its top-left when it covers the box, else
// centred, on a rounded plate when it leaves a gap of s(5) or more.
inline void drawPictureInBox(QPainter* painter, const QRect& box, const QPixmap& picture,
                             const QBrush& plate)
{
    const QSize size = logicalSize(picture);
    const int dw = box.width() - size.width();
    const int dh = box.height() - size.height();
    if (dw <= 0 && dh <= 0) {
        painter->drawPixmap(box.topLeft(), picture);
        return;
    }
    if (dw >= s(5) || dh >= s(5))
        fillRounded(painter, QRectF(box), s(9), plate);
    painter->drawPixmap(box.left() + dw / 2, box.top() + dh / 2, picture);
}

// The loading ring over the square, through the item services.
inline void paintProgress(QPainter* painter, const QRect& square, const gui::Color& ring,
                          const gui::Color& fill, float progress)
{
    if (HistoryItemServices* services = HistoryItemServices::instance())
        services->paintLoadingProgress(*painter, square, ring, fill, s(3), progress, 0.0f);
}

}  // namespace crv::base::mediadraw
