/*
 * Draws and runs palettes of square buttons under a title row. The base class keeps the geometry,
 * selection, hover and outline and calls drawButton() for each cell's picture; the derived grids
 * supply that picture, and some turn an index into a pen size, line width, font or colour. A mouse
 * press stores the new index before buttonSelected() is emitted, so a listener can already read
 * the new value from the grid.
 */
#include "gui/chatview/buttongrids.h"

#include "gui/painting/painting.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace crv::gui {

namespace {

// The grids' texts belong to the application object's translation context.
struct AppTexts {
    // The class name is the lookup key for the translations: with another context these texts
    // would no longer be found and would appear untranslated.
    Q_DECLARE_TR_FUNCTIONS(crv::RVApp)
};

int unit()
{
    return gui::style.px2;
}

const QColor& iconColor()
{
    return gui::style.toolGrid->color;
}

// "A" in Semibold of `size` px at the current scale.
QFont letterFont(int size)
{
    return Font(scaled(size, gui::style.scale), 0, 1)->font;
}

// A square cap reaches half the pen's width past both end points, so lines drawn with this pen
// come out longer than their coordinates.
QPen solidPen(const QColor& color, qreal width)
{
    return QPen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

}  // namespace

// Count and columns are raised to at least 1, since cellRect() and indexAt() divide or multiply by
// the column number. cellHeight_ is copied from cellWidth_, so the class must declare the width
// first.
ButtonGrid::ButtonGrid(QWidget* parent, const QString& title, int count, int columns,
                       int initialIndex)
    : RVWidget(parent),
      title_(title),
      count_(std::max(1, count)),
      columns_(std::max(1, columns)),
      cellWidth_(scaled(32, gui::style.scale)),
      cellHeight_(cellWidth_),
      cellInset_(scaled(4, gui::style.scale)),
      selectedIndex_(initialIndex)
{
    // The title takes a strip one cell high, so the buttons start at y = cellHeight_. With
    // 32-pixel cells, 4 columns and 2 rows the widget is 128 wide and 96 high.
    gridRect_ = QRect(0, cellHeight_, columns_ * cellWidth_, rows() * cellHeight_);
    selectedRect_ = cellRect(initialIndex > 0 ? initialIndex : 0);
    // Without tracking, move events would arrive only while a button is held, and hovering would
    // show nothing.
    setMouseTracking(true);
    setFixedSize(columns_ * cellWidth_, cellHeight_ + rows() * cellHeight_);
}

ButtonGrid::~ButtonGrid() = default;

// Counts row by row from the left. With 4 columns of 32-pixel cells, index 5 is column 1, row 1,
// at x = 32 and y = 32 + 32 = 64. A negative index gives a null rectangle, which repaintCell()
// skips.
QRect ButtonGrid::cellRect(int index) const
{
    if (index < 0)
        return QRect();
    return QRect(gridRect_.left() + (index % columns_) * cellWidth_,
                 gridRect_.top() + (index / columns_) * cellHeight_, cellWidth_, cellHeight_);
}

void ButtonGrid::setTitle(const QString& title)
{
    title_ = title;
    update(QRect(0, 0, columns_ * cellWidth_, cellHeight_));
}

// An index outside the grid is ignored. This emits no signal, so a selection made from code is not
// reported to listeners; only a mouse press is.
void ButtonGrid::setSelectedIndex(int index)
{
    if (index < 0 || index >= count_)
        return;
    const QRect old = selectedRect_;
    selectedIndex_ = index;
    selectedRect_ = cellRect(index);
    repaintCell(old);
    repaintCell(selectedRect_);
}

// Returns -1 over the title or outside the grid. Empty places at the end of an incomplete last row
// count as the last button: with 6 buttons in 4 columns, the last place works out as 7 and is cut
// to 5.
int ButtonGrid::indexAt(const QPoint& point) const
{
    if (!gridRect_.contains(point))
        return -1;
    const int column = (point.x() - gridRect_.left()) / cellWidth_;
    const int row = (point.y() - gridRect_.top()) / cellHeight_;
    return std::min(column + row * columns_, count_ - 1);
}

void ButtonGrid::repaintCell(const QRect& cell)
{
    if (!cell.isNull())
        update(cell);
}

void ButtonGrid::mousePressEvent(QMouseEvent* event)
{
    const int index = indexAt(event->position().toPoint());
    if (index >= 0)
        setSelectedIndex(index);
    // Emitted on each press, also when the same button is pressed again or the press hits the
    // title, in which case it carries the unchanged index.
    emit buttonSelected(selectedIndex_);
}

void ButtonGrid::mouseMoveEvent(QMouseEvent* event)
{
    const int index = indexAt(event->position().toPoint());
    // Moves inside one cell cause no repaint. Over the title the last hovered cell stays marked
    // until another is entered or the mouse leaves.
    if (index < 0 || index == hoveredIndex_)
        return;
    const QRect old = hoveredRect_;
    hoveredIndex_ = index;
    hoveredRect_ = cellRect(index);
    repaintCell(old);
    repaintCell(hoveredRect_);
}

void ButtonGrid::leaveEvent(QEvent* event)
{
    RVWidget::leaveEvent(event);
    const QRect old = hoveredRect_;
    hoveredIndex_ = -1;
    hoveredRect_ = QRect();
    repaintCell(old);
}

void ButtonGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(gui::style.fontRegular12->font);
    p.setPen(gui::style.secondaryText->color);
    p.drawText(QRect(0, 0, columns_ * cellWidth_, cellHeight_), Qt::AlignLeft | Qt::AlignVCenter,
               title_);
    const int margin = gui::style.px2;
    for (int i = 0; i < count_; ++i) {
        const QRect cell = cellRect(i);
        // drawButton() may change pen, brush and font at will; the save and restore keep that from
        // reaching the outline or the next cell.
        p.save();
        drawButton(&p, cell.adjusted(cellInset_, cellInset_, -cellInset_, -cellInset_), i);
        p.restore();
        if (i != selectedIndex_ && i != hoveredIndex_)
            continue;
        // Selection wins over hover when both fall on the same cell.
        const QColor& outline =
            i == selectedIndex_ ? gui::style.accent->color : gui::style.accentLight->color;
        p.setPen(QPen(outline, 1));
        p.setBrush(Qt::transparent);
        p.drawRoundedRect(cell.adjusted(margin, margin, -margin, -margin), gui::style.common.radius,
                          gui::style.common.radius);
    }
}

// ---- tools

ToolGrid::ToolGrid(QWidget* parent) : ButtonGrid(parent, AppTexts::tr("Tool"), kToolCount, 4, Pen)
{
    // Connected before anyone outside can connect, so with direct connections the title is already
    // updated when other listeners run. setTitle() emits nothing, so there is no loop.
    connect(this, &ButtonGrid::buttonSelected, this, &ToolGrid::onButtonSelected);
}

ToolGrid::~ToolGrid() = default;

// Ids are button indices, as the grid hands its index straight to this switch and to drawButton().
// An unknown id gives an empty title.
QString ToolGrid::toolName(int id)
{
    switch (id) {
        case Pen:
            return AppTexts::tr("Pen");
        case Line:
            return AppTexts::tr("Line");
        case ArrowWithText:
            return AppTexts::tr("Arrow with text");
        case Eraser:
            return AppTexts::tr("Eraser");
        case Text:
            return AppTexts::tr("Text");
        case EmptyRectangle:
            return AppTexts::tr("Empty rectangle");
        case FilledRectangle:
            return AppTexts::tr("Filled rectangle");
        case AreaMask:
            return AppTexts::tr("Area mask");
        default:
            return QString();
    }
}

// Needed after a setSelectedIndex() from code, which does not change the title.
void ToolGrid::setToolTitle(int id)
{
    setTitle(toolName(id));
}

void ToolGrid::onButtonSelected(tint32 index)
{
    setToolTitle(index);
}

void ToolGrid::drawButton(QPainter* p, const QRect& rect, int index)
{
    const QColor color = iconColor();
    const QPointF centre = QRectF(rect).center();
    switch (index) {
        case Pen:
            p->setPen(Qt::NoPen);
            p->setBrush(color);
            p->drawEllipse(centre, unit(), unit());
            break;
        case Line:
            p->setPen(solidPen(color, unit()));
            p->drawLine(rect.topLeft(), rect.bottomRight());
            break;
        case ArrowWithText:
            paintArrow(*p, centre, rect.topLeft(), color, unit(), 0.25);
            p->setPen(color);
            p->setFont(letterFont(14));
            p->drawText(rect, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("A"));
            break;
        case Eraser: {
            const RVPixmap icon = gui::style.pixmapCopy(icons::kSvgEraser);
            // A missing icon leaves the cell empty; otherwise it is centred at its own size, not
            // stretched.
            if (!icon.isNull())
                p->drawPixmap(QRect(rect.x() + (rect.width() - icon.width()) / 2,
                                    rect.y() + (rect.height() - icon.height()) / 2, icon.width(),
                                    icon.height()),
                              icon.pixmap());
            break;
        }
        case Text: {
            // The vertical line stands px4 inside the right edge, like a text cursor beside the
            // letter.
            const int x = rect.right() - gui::style.px4;
            p->setPen(solidPen(color, 1));
            p->drawLine(x, rect.top(), x, rect.bottom());
            p->setFont(letterFont(16));
            p->drawText(rect, Qt::AlignCenter, QStringLiteral("A"));
            break;
        }
        case EmptyRectangle:
            p->setPen(solidPen(color, unit()));
            p->setBrush(Qt::transparent);
            p->drawRect(rect);
            break;
        case FilledRectangle:
            p->setPen(Qt::NoPen);
            p->fillRect(rect, color);
            break;
        case AreaMask: {
            QColor fill = color;
            fill.setAlphaF(0.35f);
            p->fillRect(rect, fill);
            QColor letter = color;
            letter.setAlphaF(0.15f);
            p->setPen(letter);
            p->setFont(letterFont(18));
            // Cutting unit() off one side moves the centred letter by half of that, giving four
            // copies shifted up, left, down and right. Each is 15 % opaque, so where all four
            // overlap they reach about 48 % (1 - 0.85^4) and the edges stay fainter, which looks
            // blurred.
            const QRect moved[] = {rect.adjusted(0, 0, 0, -unit()), rect.adjusted(0, 0, -unit(), 0),
                                   rect.adjusted(0, unit(), 0, 0), rect.adjusted(unit(), 0, 0, 0)};
            for (const QRect& r : moved)
                p->drawText(r, Qt::AlignCenter, QStringLiteral("A"));
            break;
        }
        default:
            break;
    }
}

// ---- pen

PenGrid::PenGrid(QWidget* parent) : ButtonGrid(parent, AppTexts::tr("Size"), 8, 4, 0) {}

PenGrid::~PenGrid() = default;

// The column sets the size, so both rows share the same four steps. With a 32-pixel cell and an
// inset of 4, the inner 24 pixels give 6, 12, 18 and 24. Multiplying before dividing loses less to
// rounding.
int PenGrid::step(int index) const
{
    return (index % 4 + 1) * (cellSize() - 2 * cellInset()) / 4;
}

int PenGrid::penSize() const
{
    // Rounds down to an even number, matching the drawn shape: a step of 9 gives radius 4 and so
    // size 8.
    return 2 * (step(selectedIndex()) / 2);
}

void PenGrid::drawButton(QPainter* p, const QRect& rect, int index)
{
    const QPoint centre = rect.center();
    p->setPen(Qt::NoPen);
    p->setBrush(iconColor());
    // The first four buttons are round pens, the next four square ones.
    if (index / 4 == 0) {
        const int radius = step(index) / 2;
        p->drawEllipse(QPointF(centre), radius, radius);
        return;
    }
    int a = step(index);
    // Makes the value odd: 6 becomes 5, and 7 becomes 5 too. QRect includes both corner points, so
    // the square is one pixel wider, 6 in both cases, the same as penSize().
    a -= a % 2 + 1;
    p->drawRect(QRect(QPoint(centre.x() - a / 2, centre.y() - a / 2),
                      QPoint(centre.x() - a / 2 + a, centre.y() - a / 2 + a)));
}

// ---- line width

LineWidthGrid::LineWidthGrid(QWidget* parent) : ButtonGrid(parent, AppTexts::tr("Width"), 4, 4, 0)
{
}

LineWidthGrid::~LineWidthGrid() = default;

// Grows by one unit per button: with a unit of 2 the widths are 2, 4, 6 and 8. The index is not
// checked.
int LineWidthGrid::widthOf(int index)
{
    return (index + 1) * unit();
}

void LineWidthGrid::drawButton(QPainter* p, const QRect& rect, int index)
{
    // Pulls the ends in, as the square caps add half the line width beyond them.
    const int s = gui::style.px2;
    p->setPen(solidPen(iconColor(), widthOf(index)));
    p->drawLine(rect.left() + s, rect.top() + s, rect.right() - s, rect.bottom() - s);
}

// ---- font size

FontSizeGrid::FontSizeGrid(QWidget* parent) : ButtonGrid(parent, AppTexts::tr("Size"), 4, 4, 0) {}

FontSizeGrid::~FontSizeGrid() = default;

// Sizes are 12, 16, 20 and 24 before scaling. The button draws its letter in this same font, so it
// shows the real size.
Font FontSizeGrid::fontOf(int index)
{
    return Font(scaled(4 * index + 12, gui::style.scale), 0, 1);
}

void FontSizeGrid::drawButton(QPainter* p, const QRect& rect, int index)
{
    p->setPen(iconColor());
    p->setFont(fontOf(index)->font);
    p->drawText(rect, Qt::AlignCenter, QStringLiteral("A"));
}

// ---- colour

ColorGrid::ColorGrid(QWidget* parent) : ButtonGrid(parent, AppTexts::tr("Color"), 12, 4, 4) {}

ColorGrid::~ColorGrid() = default;

QColor ColorGrid::colorOf(int index)
{
    // The order is the button order, and the constructor's 12 has to match the number of entries.
    // Its initial index 4 is Qt::green.
    static constexpr Qt::GlobalColor kColors[] = {
        Qt::black, Qt::white,   Qt::red,       Qt::yellow,  Qt::green,    Qt::cyan,
        Qt::blue,  Qt::magenta, Qt::darkGreen, Qt::darkRed, Qt::darkBlue, Qt::darkMagenta};
    // An index outside the table gives an invalid QColor, which callers can detect with isValid().
    if (index < 0 || index >= int(std::size(kColors)))
        return QColor();
    return QColor(kColors[index]);
}

void ColorGrid::drawButton(QPainter* p, const QRect& rect, int index)
{
    p->setPen(Qt::NoPen);
    p->fillRect(rect, colorOf(index));
}

// ---- percentages

PercentGrid::PercentGrid(QWidget* parent, const QString& title, int initialIndex)
    : ButtonGrid(parent, title, 4, 4, initialIndex)
{
}

PercentGrid::~PercentGrid() = default;

void PercentGrid::drawButton(QPainter* p, const QRect& rect, int index)
{
    p->setPen(iconColor());
    p->setFont(Font(scaled(14, gui::style.scale), 0, 0)->font);
    // The labels are 25, 50, 75 and 100. The same steps explain the initial indices below: 3
    // starts opacity at 100, and 2 starts the blur level at 75.
    p->drawText(rect, Qt::AlignCenter, QString::number(int(std::lround((index + 1) * 25.0))));
}

OpacityGrid::OpacityGrid(QWidget* parent) : PercentGrid(parent, AppTexts::tr("Opacity %"), 3) {}

OpacityGrid::~OpacityGrid() = default;

BlurLevelGrid::BlurLevelGrid(QWidget* parent) : PercentGrid(parent, AppTexts::tr("Blur level %"), 2)
{
}

BlurLevelGrid::~BlurLevelGrid() = default;

}  // namespace crv::gui
