/*
 * Captures what a QPainter draws as lists of texts, pixmaps, shapes and lines instead of pixels. A
 * painter opened on a PaintRecorder gets its RecordingEngine, which caches the state changes
 * passed to updateState() and uses them to append records in device coordinates. Tests run a
 * delegate through paintItem() and then query the lists. Records add up over several painters
 * until clear() is called.
 */
#include "tests/gui/support/paintrecorder.h"

#include <QAbstractItemDelegate>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <climits>
#include <cmath>

namespace painttest {

RecordingEngine::RecordingEngine(PaintRecorder* recorder)
    : QPaintEngine(QPaintEngine::AllFeatures), recorder_(recorder)
{
}

// The engine is reused by each painter opened on the same recorder, and updateState() copies only
// what changed, so pen, brush and transform from an earlier painter must not linger. The records
// are left alone.
bool RecordingEngine::begin(QPaintDevice*)
{
    pen_ = QPen();
    brush_ = QBrush();
    transform_ = QTransform();
    antialiased_ = false;
    return true;
}

bool RecordingEngine::end()
{
    return true;
}

void RecordingEngine::updateState(const QPaintEngineState& state)
{
    const QPaintEngine::DirtyFlags dirty = state.state();
    if (dirty & QPaintEngine::DirtyPen)
        pen_ = state.pen();
    if (dirty & QPaintEngine::DirtyBrush)
        brush_ = state.brush();
    if (dirty & QPaintEngine::DirtyTransform)
        transform_ = state.transform();
    if (dirty & QPaintEngine::DirtyHints)
        antialiased_ = state.renderHints().testFlag(QPainter::Antialiasing);
}

// No brush gives an invalid QColor, which a test can tell from a black fill.
QColor RecordingEngine::brushColor() const
{
    return brush_.style() == Qt::NoBrush ? QColor() : brush_.color();
}

QColor RecordingEngine::penColor() const
{
    return pen_.style() == Qt::NoPen ? QColor() : pen_.color();
}

// The engine claims all features, so coordinates come untransformed and are mapped here. The
// result is a bounding rectangle: 10 x 20 turned by 90 degrees is kept as 20 x 10. Pen width, clip
// and opacity don't enter it.
void RecordingEngine::addShape(ShapeRecord::Kind kind, const QRectF& rect)
{
    recorder_->shapes.append(
        ShapeRecord{kind, transform_.mapRect(rect), brushColor(), penColor(), antialiased_});
}

void RecordingEngine::drawRects(const QRectF* rects, int count)
{
    for (int i = 0; i < count; ++i)
        addShape(ShapeRecord::Rect, rects[i]);
}

void RecordingEngine::drawLines(const QLineF* lines, int count)
{
    for (int i = 0; i < count; ++i)
        recorder_->lines.append(LineRecord{transform_.map(lines[i]), penColor()});
}

void RecordingEngine::drawEllipse(const QRectF& rect)
{
    addShape(ShapeRecord::Ellipse, rect);
}

void RecordingEngine::drawPath(const QPainterPath& path)
{
    addShape(ShapeRecord::Path, path.boundingRect());
}

void RecordingEngine::drawPolygon(const QPointF* points, int count, PolygonDrawMode)
{
    QPolygonF polygon;
    for (int i = 0; i < count; ++i)
        polygon.append(points[i]);
    addShape(ShapeRecord::Path, polygon.boundingRect());
}

void RecordingEngine::drawPoints(const QPointF*, int) {}

// The source rectangle is dropped: painting one part of a pixmap still records the whole pixmap
// and its key.
void RecordingEngine::drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF&)
{
    recorder_->pixmaps.append(PixmapRecord{transform_.mapRect(target), pixmap.cacheKey(), pixmap});
}

void RecordingEngine::drawTiledPixmap(const QRectF& target, const QPixmap& pixmap, const QPointF&)
{
    drawPixmap(target, pixmap, QRectF());
}

void RecordingEngine::drawImage(const QRectF& target, const QImage& image, const QRectF&,
                                Qt::ImageConversionFlags)
{
    // The key is the image's own and the converted pixmap has a different one, so look such a
    // record up with the cacheKey() of the QImage.
    recorder_->pixmaps.append(
        PixmapRecord{transform_.mapRect(target), image.cacheKey(), QPixmap::fromImage(image)});
}

void RecordingEngine::drawTextItem(const QPointF& at, const QTextItem& item)
{
    recorder_->texts.append(TextRecord{item.text(), transform_.map(at), item.font(), penColor()});
}

PaintRecorder::PaintRecorder(const QSize& size)
    : size_(size), engine_(std::make_unique<RecordingEngine>(this))
{
}

PaintRecorder::~PaintRecorder() = default;

QPaintEngine* PaintRecorder::paintEngine() const
{
    return engine_.get();
}

void PaintRecorder::clear()
{
    texts.clear();
    pixmaps.clear();
    shapes.clear();
    lines.clear();
}

// One drawText() may arrive as several text items, so a line is put together again from the
// records within half a pixel of `y`, left to right. "World" at x 40 and "Hello " at x 0 give
// "Hello World"; no spaces are added, and no match gives an empty string.
QString PaintRecorder::textOn(qreal y) const
{
    QList<TextRecord> on;
    for (const TextRecord& record : texts) {
        if (std::abs(record.baseline.y() - y) <= 0.5)
            on.append(record);
    }
    std::stable_sort(on.begin(), on.end(), [](const TextRecord& a, const TextRecord& b) {
        return a.baseline.x() < b.baseline.x();
    });
    QString out;
    for (const TextRecord& record : on)
        out += record.text;
    return out;
}

// Returns the first match in painting order. The pointer goes into `texts`, so clear() or further
// painting can leave it dangling.
const TextRecord* PaintRecorder::findText(const QString& part) const
{
    for (const TextRecord& record : texts) {
        if (record.text.contains(part))
            return &record;
    }
    return nullptr;
}

QList<ShapeRecord> PaintRecorder::shapesAt(ShapeRecord::Kind kind, const QRectF& rect) const
{
    QList<ShapeRecord> out;
    for (const ShapeRecord& shape : shapes) {
        if (shape.kind == kind && shape.rect == rect)
            out.append(shape);
    }
    return out;
}

QList<PixmapRecord> PaintRecorder::pixmapsWithKey(qint64 key) const
{
    QList<PixmapRecord> out;
    for (const PixmapRecord& record : pixmaps) {
        if (record.cacheKey == key)
            out.append(record);
    }
    return out;
}

int PaintRecorder::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
            return qRound(size_.width() * 25.4 / 96.0);
        case PdmHeightMM:
            return qRound(size_.height() * 25.4 / 96.0);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
    }
}

std::unique_ptr<PaintRecorder> paintItem(const QAbstractItemDelegate& delegate,
                                         const QModelIndex& index, const QRect& rect,
                                         QStyle::State state)
{
    // right() is left + width - 1, so the device reaches from the origin to the item's far edge: a
    // 100 x 20 item at (10, 5) gives 110 x 25.
    auto recorder = std::make_unique<PaintRecorder>(QSize(rect.right() + 1, rect.bottom() + 1));
    QPainter painter(recorder.get());
    QStyleOptionViewItem option;
    option.rect = rect;
    option.state = state;
    delegate.paint(&painter, option, index);
    painter.end();
    return recorder;
}

// The baseline is in device coordinates but the font is as the painter had it, so the sum holds
// for text painted without scaling or rotation.
qreal rightEdge(const TextRecord& record)
{
    return record.baseline.x() + QFontMetricsF(record.font).horizontalAdvance(record.text);
}

}  // namespace painttest
