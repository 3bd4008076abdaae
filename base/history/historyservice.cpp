/*
 * Lays out, paints and hit-tests one centred system line with an optional round photo under its
 * text. layout() chooses the padding and corner room and stores the body size. bubbleRect(),
 * photoRect(), paint() and linkAt() work from those values, so it has to run first, and again
 * after setPhoto() changes whether there is a photo. Rectangles are in body coordinates until
 * paint() moves them down by the item's top.
 */
#include "base/history/historyservice.h"

#include "app/core/textutils.h"
#include "base/history/historybase.h"
#include "base/history/historyitemservices.h"
#include "base/history/historymediadraw.h"
#include "base/history/localdays.h"
#include "base/model/photo.h"
#include "base/model/photomedia.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

#include <QLocale>
#include <QPainter>

#include <algorithm>

namespace crv::base {

HistoryServiceMessage::HistoryServiceMessage(History* history) : HistoryBaseMessage(history) {}

HistoryServiceMessage::~HistoryServiceMessage() = default;

void HistoryServiceMessage::updateDateText()
{
    timeText_ = timeOfDayText(*this);
}

void HistoryServiceMessage::setPhoto(RVPhotoMedia* photo)
{
    photo_ = photo;
    HistoryItemServices* services = HistoryItemServices::instance();
    // Without a photo or without the services the link is empty, and linkAt() then reports no
    // target.
    photoLink_ = photo && services ? services->photoLink(photo) : QSharedPointer<Link>();
}

int HistoryServiceMessage::layout(int width)
{
    const HistoryMetrics& m = historyMetrics();
    const gui::RichText& text = richText();
    // The natural width is in 64ths of a pixel and is rounded up, so that the last glyph does not
    // force a wrap: 6401 gives 101 pixels, 6400 gives 100.
    int needed = (text.naturalWidth + 63) / 64 + 2 * m.servicePadding;
    if (width < needed) {
        needed = width;
        textPadding_ = m.serviceNarrowPadding;
    } else {
        textPadding_ = m.servicePadding;
    }
    const int vertical = gui::scaled(2, gui::style.scale);
    int itemWidth = needed;
    int box = text.heightForWidth(needed - 2 * textPadding_) + 2 * vertical;
    // At some scales a line of text with its padding is lower than the two
    // rounded corners of the box.
    const QImage* corner = gui::style.serviceBubbleCorners.image(0);
    const int cornersHeight = corner ? 2 * corner->height() : 0;
    // With a box of 18 rows and corners of 10 rows each, 2 rows are added; paint() moves the text
    // down by half of them to keep it centred.
    cornerRoom_ = std::max(0, cornersHeight - box);
    box += cornerRoom_;
    int height = box + m.itemSpacing;
    if (photo_) {
        itemWidth = qMax(itemWidth, m.servicePhoto);
        height += m.servicePhoto + m.serviceNarrowPadding;
    }
    setBodySize(height, itemWidth);
    return height;
}

QRect HistoryServiceMessage::bubbleRect() const
{
    const HistoryMetrics& m = historyMetrics();
    const int left = (HistoryItem::history()->width() - width()) / 2;
    const int top = m.itemSpacing / 2;
    // The corner points are inclusive, hence the two "- 1". With a body height of 40 and a spacing
    // of 10 the bubble covers rows 5 to 34, half of the spacing lying above it and half below.
    return QRect(QPoint(left, top),
                 QPoint(left + width() - 1, bodyHeight() - m.itemSpacing - 1 + top));
}

QRect HistoryServiceMessage::photoRect() const
{
    if (!photo_)
        return {};
    const int size = historyMetrics().servicePhoto;
    const QRect bubble = bubbleRect();
    return QRect(bubble.left() + (bubble.width() - size) / 2, bubble.bottom() + 1 - size, size,
                 size);
}

void HistoryServiceMessage::paint(QPainter* painter, int top, const HistoryPaintArgs&)
{
    if (!painter || width() <= 0)
        return;
    const HistoryMetrics& m = historyMetrics();
    const QRect bubble = bubbleRect().translated(0, top);
    int bottom = bubble.bottom();
    // The painted box ends above the photo, leaving the gap that layout() counted in.
    if (photo_)
        bottom -= m.serviceNarrowPadding + m.servicePhoto;
    const QRect box(QPoint(bubble.left(), bubble.top()), QPoint(bubble.right(), bottom));
    if (HistoryItemServices* services = HistoryItemServices::instance())
        services->paintRoundedBox(*painter, box, gui::style.serviceBubble, gui::Color(),
                                  &gui::style.serviceBubbleCorners);
    painter->setPen(QColor(Qt::white));
    richText().draw(*painter, bubble.left() + textPadding_,
                    bubble.top() + gui::scaled(2, gui::style.scale) + cornerRoom_ / 2,
                    width() - 2 * textPadding_, Qt::AlignHCenter | Qt::AlignTop);
    if (!photo_)
        return;
    const QRect square = photoRect().translated(0, top);
    const QSharedPointer<AbstractPhoto> picture = photo_->photoForSize(m.servicePhoto, 0);
    // A picture not here yet starts loading; the list repaints once it is.
    if (!picture) {
        painter->fillRect(square, Qt::black);
    } else if (picture->ensureLoaded()) {
        // In the device's pixels at a fractional ratio, as the photos.
        const qreal ratio = mediadraw::pictureRatio(painter);
        painter->drawPixmap(
            square.topLeft(),
            picture->circlePixmap(mediadraw::devicePixels(m.servicePhoto, ratio), ratio));
    }
}

void HistoryServiceMessage::linkAt(int x, int y, QSharedPointer<Link>& link, bool* overText) const
{
    // Both results are cleared before the first return, so a caller never keeps a link from an
    // earlier call.
    link.reset();
    if (overText)
        *overText = false;
    if (!photoLink_)
        return;
    const QRect square = photoRect();
    const qreal half = square.width() / 2.0;
    const qreal dx = x - (square.left() + half);
    const qreal dy = y - (square.top() + half);
    // Squared distances save the root, and the edge itself is outside: with a 100 pixel photo, a
    // point 30 and 40 off the centre gives 2500, which is not below 2500.
    if (dx * dx + dy * dy < half * half)
        link = photoLink_;
}

}  // namespace crv::base
