#pragma once

#include "app/core/rvtypes.h"
#include "gui/theme/font.h"
#include "gui/widgets/rvwidget.h"

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;

namespace crv::gui {

// A title row over a matrix of square cells, one of them selected. Every
// kind turns the selected index into one drawing option.
class ButtonGrid : public RVWidget {
    Q_OBJECT

public:
    ButtonGrid(QWidget* parent, const QString& title, int count, int columns, int initialIndex);
    ~ButtonGrid() override;

    void setTitle(const QString& title);
    QString title() const { return title_; }
    // Out of range does nothing.
    void setSelectedIndex(int index);

    int selectedIndex() const { return selectedIndex_; }
    int hoveredIndex() const { return hoveredIndex_; }
    int cellSize() const { return cellWidth_; }
    int cellInset() const { return cellInset_; }
    int count() const { return count_; }
    int columns() const { return columns_; }
    int rows() const { return (count_ + columns_ - 1) / columns_; }
    QRect gridRect() const { return gridRect_; }
    // The cell of an index, in widget coordinates.
    QRect cellRect(int index) const;

    virtual void drawButton(QPainter* painter, const QRect& rect, int index) = 0;

signals:
    void buttonSelected(tint32 index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

    // The index under a point inside the grid rectangle, else -1.
    int indexAt(const QPoint& point) const;
    void repaintCell(const QRect& cell);

private:
    QString title_;
    int count_;
    int columns_;
    QRect gridRect_;
    QRect selectedRect_;
    QRect hoveredRect_;
    int cellWidth_;
    int cellHeight_;
    int cellInset_;
    int hoveredIndex_ = -1;
    int selectedIndex_;
};

// The drawing tools: 0 Pen, 1 Line, 2 Arrow with text, 3 Eraser, 4 Text,
// 5 Empty rectangle, 6 Filled rectangle, 7 Area mask.
class ToolGrid : public ButtonGrid {
    Q_OBJECT

public:
    enum Tool {
        Pen = 0,
        Line = 1,
        ArrowWithText = 2,
        Eraser = 3,
        Text = 4,
        EmptyRectangle = 5,
        FilledRectangle = 6,
        AreaMask = 7,
    };
    static constexpr int kToolCount = 8;

    explicit ToolGrid(QWidget* parent);
    ~ToolGrid() override;

    // The translated name, or empty outside 0..7.
    static QString toolName(int id);
    void setToolTitle(int id);
    void drawButton(QPainter* painter, const QRect& rect, int index) override;

public slots:
    void onButtonSelected(tint32 index);
};

// Pen shape (row: 0 round, 1 square) and size (column).
class PenGrid : public ButtonGrid {
    Q_OBJECT

public:
    explicit PenGrid(QWidget* parent);
    ~PenGrid() override;

    int shape() const { return selectedIndex() / 4; }
    int penSize() const;
    void drawButton(QPainter* painter, const QRect& rect, int index) override;

private:
    // floor((column + 1) x (cell - 2 x inset) / 4).
    int step(int index) const;
};

class LineWidthGrid : public ButtonGrid {
    Q_OBJECT

public:
    explicit LineWidthGrid(QWidget* parent);
    ~LineWidthGrid() override;

    static int widthOf(int index);
    int lineWidth() const { return widthOf(selectedIndex()); }
    void drawButton(QPainter* painter, const QRect& rect, int index) override;
};

class FontSizeGrid : public ButtonGrid {
    Q_OBJECT

public:
    explicit FontSizeGrid(QWidget* parent);
    ~FontSizeGrid() override;

    static Font fontOf(int index);
    Font selectedFont() const { return fontOf(selectedIndex()); }
    void drawButton(QPainter* painter, const QRect& rect, int index) override;
};

class ColorGrid : public ButtonGrid {
    Q_OBJECT

public:
    explicit ColorGrid(QWidget* parent);
    ~ColorGrid() override;

    static QColor colorOf(int index);
    QColor selectedColor() const { return colorOf(selectedIndex()); }
    void drawButton(QPainter* painter, const QRect& rect, int index) override;
};

// Quarters: 25, 50, 75 and 100 %. The opacity and blur level grids.
class PercentGrid : public ButtonGrid {
    Q_OBJECT

public:
    PercentGrid(QWidget* parent, const QString& title, int initialIndex);
    ~PercentGrid() override;

    float value() const { return float(selectedIndex() + 1) / 4.0f; }
    void drawButton(QPainter* painter, const QRect& rect, int index) override;
};

class OpacityGrid : public PercentGrid {
    Q_OBJECT

public:
    explicit OpacityGrid(QWidget* parent);
    ~OpacityGrid() override;
};

class BlurLevelGrid : public PercentGrid {
    Q_OBJECT

public:
    explicit BlurLevelGrid(QWidget* parent);
    ~BlurLevelGrid() override;
};

}  // namespace crv::gui
