#pragma once

// A paint device that draws nothing and logs what a painter asks of it, in
// device coordinates: text items (text, baseline point, font, pen colour),
// pixmaps and images (target rectangle, cache key), rectangle fills,
// ellipses, lines and paths with the pen and brush they were drawn with.
// Tests check painters' geometry against it.

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStyle>
#include <QTransform>

#include <memory>

class QAbstractItemDelegate;
class QModelIndex;

namespace painttest {

struct TextRecord {
    QString text;
    QPointF baseline;  // the item's start on its baseline
    QFont font;
    QColor color;  // the pen's
};

struct PixmapRecord {
    QRectF target;
    qint64 cacheKey = 0;
    QPixmap pixmap;  // an image is kept as a pixmap of it
};

// Rectangles, ellipses and paths (rounded rectangles, polygons) with the
// brush and pen of the call; a missing brush or pen gives an invalid colour.
struct ShapeRecord {
    enum Kind { Rect, Ellipse, Path };
    Kind kind = Rect;
    QRectF rect;  // for a path, its bounds
    QColor brush;
    QColor pen;
    bool antialiased = false;
};

struct LineRecord {
    QLineF line;
    QColor pen;
};

class PaintRecorder;

class RecordingEngine : public QPaintEngine {
public:
    explicit RecordingEngine(PaintRecorder* recorder);

    bool begin(QPaintDevice* device) override;
    bool end() override;
    void updateState(const QPaintEngineState& state) override;
    void drawRects(const QRectF* rects, int count) override;
    void drawLines(const QLineF* lines, int count) override;
    void drawEllipse(const QRectF& rect) override;
    void drawPath(const QPainterPath& path) override;
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override;
    void drawPoints(const QPointF* points, int count) override;
    void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) override;
    void drawTiledPixmap(const QRectF& target, const QPixmap& pixmap, const QPointF& at) override;
    void drawImage(const QRectF& target, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags flags) override;
    void drawTextItem(const QPointF& at, const QTextItem& item) override;
    Type type() const override { return QPaintEngine::User; }

private:
    void addShape(ShapeRecord::Kind kind, const QRectF& rect);
    QColor brushColor() const;
    QColor penColor() const;

    PaintRecorder* recorder_;
    QPen pen_;
    QBrush brush_;
    QTransform transform_;
    bool antialiased_ = false;
};

class PaintRecorder : public QPaintDevice {
public:
    explicit PaintRecorder(const QSize& size);
    ~PaintRecorder() override;

    QPaintEngine* paintEngine() const override;

    void clear();

    // The texts whose baseline lies on y (within half a pixel), left to
    // right, joined without separators.
    QString textOn(qreal y) const;
    // The first text item that contains `part`; null when none does.
    const TextRecord* findText(const QString& part) const;
    // The shapes of a kind whose rectangle equals `rect`.
    QList<ShapeRecord> shapesAt(ShapeRecord::Kind kind, const QRectF& rect) const;
    // The pixmaps drawn with that cache key.
    QList<PixmapRecord> pixmapsWithKey(qint64 key) const;

    QList<TextRecord> texts;
    QList<PixmapRecord> pixmaps;
    QList<ShapeRecord> shapes;
    QList<LineRecord> lines;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSize size_;
    std::unique_ptr<RecordingEngine> engine_;
};

// Paints one item with the delegate, in the rectangle and state given, into
// a fresh recorder as large as the rectangle's bottom-right corner.
std::unique_ptr<PaintRecorder> paintItem(const QAbstractItemDelegate& delegate,
                                         const QModelIndex& index, const QRect& rect,
                                         QStyle::State state = QStyle::State_Enabled);

// The x where a text item ends, by its font's advance.
qreal rightEdge(const TextRecord& record);

}  // namespace painttest
