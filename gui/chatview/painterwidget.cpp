/*
 * Runs a drawing surface over a picture or a white board, with a floating window for its tools.
 * Mouse events build a stroke in overlay_ or a drag rectangle, and the release turns it into a
 * layer on top of base_; typed text becomes a layer too, so undo can take layers off one by one.
 * setMode is the hub: it ends text input, picks the tool and cursor and slides the button bar.
 * dragStart_, dragEnd_, currentTool_ and previousTool_ are shared by the mouse handlers,
 * paintEvent and undo, so their order of change matters. image() flattens the background and
 * layers into the result.
 */
#include "gui/chatview/painterwidget.h"

#include "gui/chatview/buttongrids.h"
#include "gui/chatview/drawtoolswidget.h"
#include "gui/painting/painting.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/lineinput.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace crv::gui {

namespace {

constexpr int kBarAnimationMs = 500;

int unitSize()
{
    return gui::style.px2;
}
int topMargin()
{
    return gui::style.px8;
}
int secondMargin()
{
    return gui::style.px8;
}
int barGap()
{
    return gui::style.px8;
}
int popupOffset()
{
    return gui::style.px8;
}
int popupMargin()
{
    return gui::style.px4;
}

// The point (0, 0) stands for "no point", which is also what QPoint() gives, so resetting a drag
// needs no extra flag. The surface's own top left pixel therefore reads as unset.
bool isSet(const QPoint& point)
{
    return point != QPoint(0, 0);
}

QColor withAlpha(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

QPen shapePen(const QColor& color, int width)
{
    return QPen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// The pixels of `pixmap` under `area` (in points), outwards to whole pixels.
QRect pixelsOf(const QPixmap& pixmap, const QRect& area)
{
    // Left and top round down, right and bottom round up, so a partly covered pixel is included.
    // At ratio 1.5, points 3 to 5 start at 4.5 and end at 9, which gives pixels 4 to 8.
    const qreal r = pixmap.devicePixelRatio();
    return QRect(QPoint(int(std::floor(area.left() * r)), int(std::floor(area.top() * r))),
                 QPoint(int(std::ceil((area.right() + 1) * r)) - 1,
                        int(std::ceil((area.bottom() + 1) * r)) - 1));
}

// Where a pixmap cut by pixelsOf at `position` really starts, in points.
QPointF originOf(const QPixmap& pixmap, const QPoint& position)
{
    // Rounds down exactly as pixelsOf does; a cut piece then lands on the pixels it came from.
    // Position 3 at ratio 1.5 is pixel 4.5, so the origin becomes 4 / 1.5, about 2.67 points.
    const qreal r = pixmap.devicePixelRatio();
    return QPointF(std::floor(position.x() * r) / r, std::floor(position.y() * r) / r);
}

// Draws the part of `pixmap` at `origin` that lies in `dirty`, pixel for
// pixel where the painter has the pixmap's resolution.
void drawPart(QPainter& p, const QPointF& origin, const QPixmap& pixmap, const QRect& dirty)
{
    const QRectF target = QRectF(origin, pixmap.deviceIndependentSize()) & QRectF(dirty);
    if (target.isEmpty())
        return;
    // The target is in points but the source rectangle must be in the pixmap's pixels, hence the
    // factor r.
    const qreal r = pixmap.devicePixelRatio();
    p.drawPixmap(target, pixmap, QRectF((target.topLeft() - origin) * r, target.size() * r));
}

}  // namespace

// ---- tools popup

PainterToolsPopup::PainterToolsPopup(QWidget* parent)
    : RVFloatingWindow(NoCloseButton | NoMinMaxButtons, Qt::Tool, parent),
      tools_(new DrawToolsWidget(this))
{
    connect(tools_, &DrawToolsWidget::buttonSelected, this, &PainterToolsPopup::onToolSelected);
    refit();
}

PainterToolsPopup::~PainterToolsPopup() = default;

// The window size is fixed, so it has to be set again by hand whenever tools_ may have a new size:
// after a tool is selected and once the window is shown.
void PainterToolsPopup::refit()
{
    const int m = popupMargin();
    setFixedSize(tools_->width() + 2 * m, tools_->height() + 2 * m);
}

void PainterToolsPopup::onToolSelected(tint32)
{
    refit();
}

bool PainterToolsPopup::isDragArea(const QPoint& point)
{
    return tools_->isBackgroundPoint(point);
}

void PainterToolsPopup::layoutContent(const QRect&)
{
    tools_->move(popupMargin(), popupMargin());
}

void PainterToolsPopup::paintContent(QPainter& painter, const QRect& rect)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gui::style.panelBackground->color);
    painter.drawRect(rect);
}

void PainterToolsPopup::showEvent(QShowEvent* event)
{
    RVFloatingWindow::showEvent(event);
    refit();
}

void PainterToolsPopup::closeEvent(QCloseEvent* event)
{
    RVFloatingWindow::closeEvent(event);
    emit closed();
}

// ---- surface

PainterWidget::PainterWidget(QWidget* parent, DrawToolsWidget* tools, bool embedded)
    : RVWidget(parent),
      penSize_(unitSize()),
      lineWidth_(unitSize()),
      barOffset_(&easeOutCirc,
                 [this] {
                     // Runs on each step of the slide: the buttons are moved and only the bar's
                     // strip is repainted.
                     layoutButtons();
                     update(QRect(0, 0, width(), barHeight_));
                 }),
      tools_(tools),
      embedded_(embedded)
{
    // Without a tools widget from the caller the surface makes its own popup and uses the widget
    // inside it. popup_ stays null otherwise, which showToolsPopup and hideEvent test.
    if (!tools) {
        popup_ = new PainterToolsPopup(this);
        tools_ = popup_->tools();
    }
    connect(tools_.data(), &DrawToolsWidget::buttonSelected, this,
            &PainterWidget::onDrawToolSelected);

    int buttonHeight = 0;
    if (!embedded_) {
        struct Spec {
            const char* text;
            unsigned icon;
            void (PainterWidget::*slot)();
        };
        // The order is fixed: layoutButtons places entries 0 to 4 from the left and treats 5 as
        // Accept and 6 as Cancel, and the bar height is taken from entry 5.
        const Spec specs[] = {
            {QT_TR_NOOP("Select Area"), icons::kSelectArea,
             &PainterWidget::onButtonSelectAreaClicked},
            {QT_TR_NOOP("Draw"), icons::kDraw, &PainterWidget::onButtonDrawClicked},
            {QT_TR_NOOP("Add Text"), icons::kAddText, &PainterWidget::onButtonAddTextClicked},
            {QT_TR_NOOP("Mask Area"), icons::kMaskArea, &PainterWidget::onButtonAddMaskClicked},
            {QT_TR_NOOP("Undo"), icons::kUndo, &PainterWidget::onButtonUndoClicked},
            {QT_TR_NOOP("Accept"), 0, &PainterWidget::onButtonAcceptClicked},
            {QT_TR_NOOP("Cancel"), 0, &PainterWidget::onButtonCancelClicked},
        };
        for (const Spec& spec : specs) {
            const bool withIcon = spec.icon != 0;
            auto* button =
                new FlatButton(this, tr(spec.text), gui::style.accent,
                               withIcon ? gui::style.px8 : gui::style.common.buttonPaddingX,
                               withIcon ? gui::style.px8 : gui::style.common.buttonPaddingY,
                               gui::style.fontSemibold13, true);
            if (withIcon)
                button->setIcon(gui::style.pixmapCopy(spec.icon));
            button->setOpacity(0.7f);
            connect(button, &AbstractButton::clicked, this, spec.slot);
            buttons_.append(button);
        }
        buttonHeight = buttons_[5]->height();
    }
    barHeight_ = topMargin() + buttonHeight + secondMargin();
    // Starts the bar hidden. With margins of 8 and a button 30 high, barHeight_ is 46 and the
    // offset -38, so layoutButtons puts the buttons at y = -30, just above the edge.
    barOffset_.setValue(-(topMargin() + buttonHeight));

    input_ = new LineInput(this, tr("Enter text"), -1, gui::style.fontRegular14,
                           gui::style.fontRegular12, LineInput::CaptionInside);
    input_->hide();
    connect(input_, &QLineEdit::textEdited, this, &PainterWidget::onTextInputEdited);
    connect(input_, &QLineEdit::returnPressed, this, &PainterWidget::onTextInputEditFinished);
    setFocusPolicy(Qt::StrongFocus);
    rebuildBase();
}

PainterWidget::~PainterWidget() = default;

QList<FlatButton*> PainterWidget::buttons() const
{
    return buttons_;
}

bool PainterWidget::isShapeTool(int tool)
{
    return tool == ToolGrid::Line || tool == ToolGrid::ArrowWithText ||
           tool == ToolGrid::EmptyRectangle || tool == ToolGrid::FilledRectangle;
}

Qt::CursorShape PainterWidget::cursorFor(int tool)
{
    switch (tool) {
        case ToolGrid::EmptyRectangle:
        case ToolGrid::FilledRectangle:
        case ToolGrid::AreaMask:
            return Qt::CrossCursor;
        case ToolGrid::Text:
            return Qt::IBeamCursor;
        default:
            return Qt::ArrowCursor;
    }
}

// The base is rebuilt from the new picture before the mode changes. setMode returns early when the
// mode stays the same, so the repaint is requested here as well.
void PainterWidget::setBackground(const QPixmap& background)
{
    background_ = background;
    layers_.clear();
    rebuildBase();
    setMode(embedded_ ? Draw : Preview);
    update();
}

// Gives a null pixmap without a background. Text still in the input field is missing until
// finishTextInput has made it a layer.
QPixmap PainterWidget::image() const
{
    if (background_.isNull())
        return QPixmap();
    QPixmap out = background_.copy();
    {
        // The inner block ends the painter before the pixmap is copied or returned.
        QPainter p(&out);
        for (const Layer& layer : layers_)
            p.drawPixmap(originOf(layer.pixmap, layer.position), layer.pixmap);
    }
    if (selection_.isNull())
        return out;
    // The grab of a scaled screen has more pixels than the surface has
    // points: the area is cut in the picture's own pixels.
    const qreal ratio = out.devicePixelRatio();
    // Rounds outwards to whole pixels: a 5 by 5 selection at (10, 10) with ratio 1.5 maps to 15 to
    // 22.5 and yields 8 by 8 pixels.
    return out.copy(
        QTransform::fromScale(ratio, ratio).mapRect(QRectF(selection_)).toAlignedRect());
}

void PainterWidget::rebuildBase()
{
    // A grab of a scaled screen has more pixels than the surface has points:
    // the base, the strokes and the texts keep its resolution.
    ratio_ = background_.isNull() ? devicePixelRatioF() : background_.devicePixelRatio();
    // A widget without a size still gets a base of at least one point, so painting on it never
    // starts from a null pixmap.
    const QSize points = size().expandedTo(QSize(1, 1));
    base_ =
        QPixmap(int(std::ceil(points.width() * ratio_)), int(std::ceil(points.height() * ratio_)));
    // Set before anything is painted, so that the painter below works in points.
    base_.setDevicePixelRatio(ratio_);
    base_.fill(Qt::white);
    if (!background_.isNull()) {
        QPainter p(&base_);
        p.drawPixmap(0, 0, background_);
    }
}

void PainterWidget::layoutButtons()
{
    // An embedded surface has no buttons, and the indices below need the full set.
    if (buttons_.size() != 7)
        return;
    const int y = topMargin() + barOffset_.value();
    const int g = barGap();
    int x = g;
    for (int i = 0; i < 5; ++i) {
        buttons_[i]->move(x, y);
        x += buttons_[i]->width() + g;
    }
    FlatButton* cancel = buttons_[6];
    cancel->move(width() - g - cancel->width(), y);
    FlatButton* accept = buttons_[5];
    accept->move(cancel->x() - g - accept->width(), y);
}

void PainterWidget::animateBar(bool show)
{
    // The slide starts from the current offset, so turning round half way doesn't jump. barShown_
    // changes at once rather than at the end, which keeps mouseMoveEvent from starting the same
    // slide again on the next move.
    const int target = show ? 0 : -(barHeight_ - secondMargin());
    barOffset_.start(barOffset_.value(), target, kBarAnimationMs);
    barShown_ = show;
}

void PainterWidget::showToolsPopup()
{
    // Does nothing with a tools widget from outside. A popup already on screen is left where it
    // is, so a change of mode doesn't undo a move by the user.
    if (!popup_ || popup_->isVisible())
        return;
    // The popup was made before the editor went to its screen: it opens
    // on the editor's screen, also on a second X screen.
    if (screen() && popup_->screen() != screen())
        popup_->setScreen(screen());
    popup_->show();
    popup_->move(mapToGlobal(QPoint(0, 0)) + QPoint(popupOffset(), popupOffset()));
    popup_->raise();
    popup_->activateWindow();
}

void PainterWidget::switchTool(int tool)
{
    if (tools_)
        tools_->selectTool(tool);
    // previousTool_ holds one step back and changes only on a real change of tool. Choosing the
    // same tool twice thus keeps the ArrowWithText entry that setMode, undo and
    // onTextInputEditFinished look for.
    if (currentTool_ != tool) {
        previousTool_ = currentTool_;
        currentTool_ = tool;
    }
}

void PainterWidget::setMode(int mode)
{
    // Nothing below runs for the current mode, so callers that want fresh tool settings in the
    // same mode must fetch them themselves, as onDrawToolSelected does.
    if (mode == mode_)
        return;
    if (!embedded_) {
        const bool wanted = mode == Idle || mode == Preview;
        if (wanted != barShown_)
            animateBar(wanted);
    }
    // Tracking delivers moves without a pressed button, which mouseMoveEvent needs to bring the
    // bar back. The test relies on the numeric order of the modes, as the one in mouseMoveEvent
    // does.
    setMouseTracking(mode >= SelectArea);
    // Typed text is committed before the tool changes below, because prepareTextInput would
    // otherwise give it the new tool's colour and font.
    finishTextInput();
    switch (mode) {
        case Idle:
            setCursor(Qt::ArrowCursor);
            // Idle forgets the tools, so the next Draw starts with the pen; Preview keeps them.
            currentTool_ = previousTool_ = -1;
            break;
        case Preview:
            setCursor(Qt::ArrowCursor);
            break;
        case SelectArea:
            setCursor(Qt::CrossCursor);
            selection_ = QRect();
            dragStart_ = dragEnd_ = QPoint();
            showToolsPopup();
            break;
        case Draw: {
            // An arrow comes back after its label. Ending the arrow entered AddText, which left
            // Text as the current and ArrowWithText as the previous tool; Draw then picks
            // ArrowWithText again, so arrows can be drawn and labelled in turn.
            int tool = currentTool_ >= 0 ? currentTool_ : int(ToolGrid::Pen);
            if (previousTool_ == ToolGrid::ArrowWithText)
                tool = ToolGrid::ArrowWithText;
            setCursor(cursorFor(tool));
            // When the widget already shows this tool, currentTool_ is not touched and may still
            // be -1; mousePressEvent takes the tool from the widget before drawing.
            if (tools_ && tools_->currentTool() != tool) {
                switchTool(tool);
                if (tool == ToolGrid::Text)
                    prepareTextInput();
            }
            showToolsPopup();
            break;
        }
        case AddText:
            // The field stays hidden here: a press, or commitDrawing for an arrow's label, gives
            // it a place and shows it.
            setCursor(Qt::IBeamCursor);
            switchTool(ToolGrid::Text);
            prepareTextInput();
            input_->clear();
            showToolsPopup();
            break;
        case MaskArea:
            setCursor(Qt::CrossCursor);
            dragStart_ = dragEnd_ = QPoint();
            switchTool(ToolGrid::AreaMask);
            if (tools_)
                blurLevel_ = tools_->blurLevel();
            showToolsPopup();
            break;
        default:
            return;
    }
    previousMode_ = mode_;
    mode_ = mode;
    update();
}

// Takes only the first step that applies: back to choosing an area, back to drawing arrows,
// dropping the text being typed, or removing the newest layer. A stroke, a text and a blurred area
// each count as one layer.
void PainterWidget::undo()
{
    if (previousMode_ == SelectArea) {
        setMode(SelectArea);
    } else if (previousTool_ == ToolGrid::ArrowWithText) {
        setMode(Draw);
    } else if (currentTool_ == ToolGrid::Text && input_->isVisible()) {
        setCursor(Qt::IBeamCursor);
        input_->clear();
        input_->hide();
    } else if (!layers_.isEmpty()) {
        layers_.removeLast();
        update();
    }
}

// ---- text

void PainterWidget::prepareTextInput()
{
    if (tools_) {
        const QColor color = tools_->color();
        input_->setTextColor(color, tools_->font());
        input_->setCaptionColor(withAlpha(color, 0.7f));
        input_->setLineColor(withAlpha(color, 0.5f));
    }
    input_->resize(input_->width(), QFontMetrics(input_->font()).height() + secondMargin());
    onTextInputEdited();
    // The tools popup is a window of its own and may be the active one; key presses reach the
    // field only once this window is active.
    window()->activateWindow();
    input_->setFocus(Qt::OtherFocusReason);
}

// Widens the field with its text, because commitText renders it at its present size and would cut
// off the rest. With a hint of 120 and a margin of 8, a text 150 wide gives 158 and one 60 wide
// stays at 120.
void PainterWidget::onTextInputEdited()
{
    const QFont font = tools_ && !tools_->font().isNull() ? tools_->font()->font : input_->font();
    const int advance = QFontMetrics(font).horizontalAdvance(input_->text()) + secondMargin();
    input_->resize(std::max(input_->sizeHint().width(), advance), input_->height());
}

void PainterWidget::onTextInputEditFinished()
{
    if (!input_->isVisible())
        return;
    finishTextInput();
    // After an arrow's label the arrow tool returns. Otherwise AddText goes on and the next press
    // places another text.
    if (previousTool_ == ToolGrid::ArrowWithText)
        setMode(Draw);
}

// Renders the field itself into a layer, so the text looks and sits exactly as it was typed. An
// empty field adds no layer.
void PainterWidget::commitText()
{
    if (input_->text().isEmpty())
        return;
    QPixmap text(int(std::ceil(input_->width() * ratio_)),
                 int(std::ceil(input_->height() * ratio_)));
    text.setDevicePixelRatio(ratio_);
    text.fill(Qt::transparent);
    // Takes the focus off the field first, so that it is rendered in its unfocused state.
    setFocus(Qt::OtherFocusReason);
    // The underline is switched off for the picture only and restored right after it.
    const int flags = input_->styleFlags();
    input_->setStyleFlags(flags | LineInput::NoUnderline);
    input_->render(&text, QPoint(), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    input_->setStyleFlags(flags);
    layers_.append({input_->pos(), text});
    update();
}

void PainterWidget::finishTextInput()
{
    // Must come first, as it reads the text, size and position of the field. With nothing typed
    // the whole method just hides the field, so setMode can call it on each change of mode.
    commitText();
    input_->hide();
    input_->clear();
}

// ---- drawing

QRect PainterWidget::paintStroke(QPainter& p, const QPoint& point, bool intoMask)
{
    // Draws one step with the current tool and returns the area to repaint. The pen and the eraser
    // add a stamp to what is already there and return just its surroundings; the shapes are drawn
    // whole from dragStart_ to the point and return the full surface.
    p.setRenderHint(QPainter::Antialiasing);
    switch (currentTool_) {
        case ToolGrid::Pen:
        case ToolGrid::Eraser: {
            p.setPen(Qt::NoPen);
            // In a bitmap only the covered pixels matter; penStep adds the real colour afterwards.
            p.setBrush(intoMask ? QColor(Qt::color1) : color_);
            const int size = penSize_;
            const int half = size / 2;
            const qreal a = size / 2.0;
            const int x = point.x();
            const int y = point.y();
            QRect touched(x - half, y - half, size, size);
            if (penShape_ == 1)
                p.drawRect(touched);
            else
                p.drawEllipse(QRectF(x - a, y - a, size, size));
            // A fast mouse leaves gaps between stamps, so a polygon joins this one to the last.
            // The first stamp of a stroke has no predecessor.
            if (isSet(previousStamp_)) {
                const qreal c = previousStamp_.x();
                const qreal f = previousStamp_.y();
                QPolygonF joint;
                if (penShape_ == 1) {
                    const qreal dx = x - c;
                    const qreal dy = y - f;
                    // The joint runs between the outer corners of both squares, and the direction
                    // decides which corners these are. Size 4 from (10, 10) to (20, 15) has a = 2
                    // and a positive product: (22, 13), (18, 17), (8, 12), (12, 8). Along an axis
                    // either pair will do.
                    if (dx * dy > 0)
                        joint << QPointF(x + a, y - a) << QPointF(x - a, y + a)
                              << QPointF(c - a, f + a) << QPointF(c + a, f - a);
                    else
                        joint << QPointF(x - a, y - a) << QPointF(x + a, y + a)
                              << QPointF(c + a, f + a) << QPointF(c - a, f - a);
                } else {
                    const qreal dx = x - c;
                    const qreal dy = y - f;
                    const qreal length = std::hypot(dx, dy);
                    if (length > 0) {
                        // A vector across the movement with the length of the radius. Size 10 from
                        // (10, 10) to (13, 14) has length 5 and n = (-4, 3), so the joint is (6,
                        // 13), (9, 17), (17, 11), (14, 7). The length test above avoids a division
                        // by zero when the mouse stands still.
                        const QPointF n(-dy / length * a, dx / length * a);
                        const QPointF from(c, f);
                        const QPointF to(x, y);
                        joint << from + n << to + n << to - n << from - n;
                    }
                }
                if (!joint.isEmpty())
                    p.drawConvexPolygon(joint);
                touched |= QRect(previousStamp_.x() - half, previousStamp_.y() - half, size, size);
            }
            previousStamp_ = point;
            // For a freehand stroke these two are no longer its ends but the box round all stamp
            // centres, which commitDrawing cuts out.
            dragStart_ = QPoint(std::min(dragStart_.x(), x), std::min(dragStart_.y(), y));
            dragEnd_ = QPoint(std::max(dragEnd_.x(), x), std::max(dragEnd_.y(), y));
            // Two more points on each side take in the antialiased edges.
            return touched.adjusted(-2, -2, 2, 2);
        }
        case ToolGrid::Line:
            p.setPen(shapePen(color_, lineWidth_));
            p.drawLine(dragStart_, point);
            break;
        case ToolGrid::ArrowWithText:
            paintArrow(p, point, dragStart_, color_, lineWidth_, 0.15);
            break;
        case ToolGrid::EmptyRectangle:
            p.setPen(shapePen(color_, lineWidth_));
            p.setBrush(Qt::transparent);
            p.drawRect(QRect(dragStart_, point).normalized());
            break;
        case ToolGrid::FilledRectangle:
            p.setPen(Qt::NoPen);
            p.setBrush(color_);
            p.drawRect(QRect(dragStart_, point).normalized());
            break;
        default:
            break;
    }
    return rect();
}

void PainterWidget::penStep(const QPoint& point)
{
    QRect touched;
    // With an opaque pen overlapping stamps don't show, so they go straight into the overlay.
    // Otherwise the stamps collect in strokeMask_, whose painter must end before the mask is used.
    if (opacity_ != 1.0f) {
        {
            QPainter p(&strokeMask_);
            touched = paintStroke(p, point, true);
        }
        // One fill through the whole mask: crossings get no second coat.
        overlay_.fill(color_);
        // Has to follow the fill: it makes everything outside the stroke transparent again.
        overlay_.setMask(strokeMask_);
    } else {
        QPainter p(&overlay_);
        touched = paintStroke(p, point, false);
    }
    update(touched);
}

void PainterWidget::commitDrawing(const QPoint& release)
{
    QRect area = QRect(dragStart_, dragEnd_).normalized();
    int margin = penSize_ / 2;
    // Until now a shape existed only as paintEvent's preview, so it is drawn into the overlay once
    // here. Pen strokes are already there.
    if (isShapeTool(currentTool_)) {
        {
            QPainter p(&overlay_);
            paintStroke(p, release, false);
        }
        margin = lineWidth_;
        if (currentTool_ == ToolGrid::ArrowWithText) {
            // The margin grows with the arrow by the same 0.15 that paintStroke passes to
            // paintArrow; change both together. Width 4 with dx 30 and dy 40 has length 50, so 4 +
            // 7.5 gives 11.
            const int dx = dragEnd_.x() - dragStart_.x();
            const int dy = dragEnd_.y() - dragStart_.y();
            margin = int(
                std::floor(lineWidth_ + 0.15 * std::floor(std::sqrt(double(dx * dx + dy * dy)))));
        }
    }
    area.adjust(-margin, -margin, margin, margin);
    // QPixmap::copy drops what lies outside the pixmap. With a negative left or top the piece
    // would begin at 0 yet be placed further out, and the stroke would shift.
    area.setLeft(std::max(0, area.left()));
    area.setTop(std::max(0, area.top()));
    QPixmap part = overlay_.copy(pixelsOf(overlay_, area));
    part.setDevicePixelRatio(ratio_);
    layers_.append({area.topLeft(), part});
    overlay_ = QPixmap();
    strokeMask_ = QBitmap();
    // The label is centred on the arrow's end, below it when the arrow points down and above it
    // otherwise. With an end at (100, 80) and a field 120 by 30, that is (40, 80) or (40, 50).
    if (currentTool_ == ToolGrid::ArrowWithText) {
        const QPoint end = dragEnd_;
        const bool down = dragStart_.y() < dragEnd_.y();
        // Comes before the field is moved and shown, because setMode hides and clears it.
        setMode(AddText);
        input_->move(end.x() - input_->width() / 2, down ? end.y() : end.y() - input_->height());
        input_->show();
        prepareTextInput();
    }
    update();
}

// Weights of a one-dimensional Gaussian as integers scaled to 65535. A level of 0 or less gives
// one full weight, which leaves the image unchanged.
QVector<int> PainterWidget::blurWeights(float level)
{
    const double sigma = double(level) * 7.0;
    if (sigma <= 0.0)
        return {65535};
    // The root is the distance at which f has fallen to a tenth; the kernel spans about twice
    // that. Level 1 has sigma 7 and a root of about 15.02, so k is 31, n is 32 and d is 16.
    const int k = int(std::floor(2.0 * std::sqrt(-2.0 * sigma * sigma * -2.3025851) + 1.0));
    const int n = k + 1;
    const int d = n / 2;
    const auto f = [sigma](double t) { return std::exp(-t * t / (2.0 * sigma * sigma)); };
    QVector<double> raw(n);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = i - d;
        // Simpson's rule: the mean of the curve over the width of the pixel rather than its value
        // in the middle.
        raw[i] = (f(x - 0.5) + 4.0 * f(x) + f(x + 0.5)) / 6.0;
        sum += raw[i];
    }
    // Rounding down keeps the sum at or below 65535, so a blurred channel can't exceed 255 and
    // needs no clamping.
    QVector<int> weights(n);
    for (int i = 0; i < n; ++i)
        weights[i] = int(std::floor(raw[i] / sum * 65535.0));
    return weights;
}

// Blurs along the rows first and then along the columns, which costs 2n reads a pixel instead of n
// * n. A border of d pixels isn't blurred, and an image no larger than 2d in either direction has
// no pixels blurred in both passes.
QImage PainterWidget::blurImage(const QImage& image, float level)
{
    const QVector<int> weights = blurWeights(level);
    const int n = int(weights.size());
    const int d = n / 2;
    // Gives four bytes a pixel, which the QRgb pointers below depend on.
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    QImage out = source.copy();
    const int w = out.width();
    const int h = out.height();
    // n is 2d or 2d + 1, so the reads go from x - d to x + d at most and these bounds keep them
    // inside the image.
    for (int y = d; y < h - d; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = d; x < w - d; ++x) {
            qint64 r = 0, g = 0, b = 0;
            for (int i = 0; i < n; ++i) {
                const QRgb px = in[x - d + i];
                r += qint64(weights[i]) * qRed(px);
                g += qint64(weights[i]) * qGreen(px);
                b += qint64(weights[i]) * qBlue(px);
            }
            row[x] = qRgb(int(r / 65535), int(g / 65535), int(b / 65535));
        }
    }
    // In place: rows above y are read as this pass already wrote them.
    for (int y = d; y < h - d; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = d; x < w - d; ++x) {
            qint64 r = 0, g = 0, b = 0;
            for (int i = 0; i < n; ++i) {
                const QRgb px = reinterpret_cast<const QRgb*>(out.constScanLine(y - d + i))[x];
                r += qint64(weights[i]) * qRed(px);
                g += qint64(weights[i]) * qGreen(px);
                b += qint64(weights[i]) * qBlue(px);
            }
            row[x] = qRgb(int(r / 65535), int(g / 65535), int(b / 65535));
        }
    }
    return out;
}

void PainterWidget::blurArea()
{
    // blurImage leaves d pixels at the edge as they are, so the patch is grown by that much and
    // the chosen area itself is blurred in full. With d = 16 an area of 100 by 50 becomes 132 by
    // 82.
    const int d = int(blurWeights(blurLevel_).size()) / 2;
    const QRect grown = QRect(dragStart_, dragEnd_).normalized().adjusted(-d, -d, d, d);
    // The image copy keeps the grown size where it leaves the surface. The
    // kernel counts in points: a finer base is blurred at one pixel a point.
    QImage patch = base_.toImage().copy(pixelsOf(base_, grown));
    if (patch.size() != grown.size())
        patch = patch.scaled(grown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // One pixel now counts as one point, which makes originOf return the layer's position
    // unchanged.
    patch.setDevicePixelRatio(1.0);
    layers_.append({grown.topLeft(), QPixmap::fromImage(blurImage(patch, blurLevel_))});
    dragStart_ = dragEnd_ = QPoint();
    update();
}

// ---- events

void PainterWidget::paintEvent(QPaintEvent* event)
{
    // Every step reads only the repainted rectangle of the big pixmaps.
    const QRect dirty = event->rect();
    // Later steps cover earlier ones: base, bar, layers, the marks of the mode, the stroke in
    // progress and the frame.
    QPainter p(this);
    drawPart(p, QPointF(0, 0), base_, dirty);
    const int w = width();
    const int h = height();
    if (barShown_)
        p.fillRect(QRect(QPoint(0, 0), QPoint(w - 1, barHeight_ + barOffset_.value() - 1)),
                   QColor(0, 0, 0, 160));
    for (const Layer& layer : layers_)
        drawPart(p, originOf(layer.pixmap, layer.position), layer.pixmap, dirty);
    switch (mode_) {
        case Idle:
            if (!selection_.isNull()) {
                const QRect s = selection_;
                const QColor veil(255, 255, 255, 32);
                p.fillRect(QRect(QPoint(0, 0), QPoint(w - 1, s.top() - 1)), veil);
                p.fillRect(QRect(QPoint(0, s.bottom() + 1), QPoint(w - 1, h - 1)), veil);
                p.fillRect(QRect(QPoint(0, s.top()), QPoint(s.left() - 1, s.bottom())), veil);
                p.fillRect(QRect(QPoint(s.right(), s.top()), QPoint(w - 1, s.bottom())), veil);
                p.setPen(QColor(128, 128, 128, 224));
                p.setBrush(Qt::transparent);
                p.drawRect(s);
            }
            break;
        case Preview:
            p.fillRect(rect(), QColor(255, 255, 255, 16));
            break;
        case SelectArea:
        case MaskArea:
            if (isSet(dragStart_) && isSet(dragEnd_)) {
                p.setPen(QColor(Qt::gray));
                p.setBrush(QColor(0, 0, 0, 32));
                p.drawRect(QRect(dragStart_, dragEnd_).normalized());
            }
            break;
        case Draw:
            if (tools_ && isShapeTool(tools_->currentTool()) && isShapeTool(currentTool_) &&
                isSet(dragStart_) && isSet(dragEnd_)) {
                // paintStroke sets its own pen, brush and hints, which must not leak into the
                // drawing below. Only shapes may be previewed here, since the pen branch would
                // change the drag points and the last stamp.
                p.save();
                paintStroke(p, dragEnd_, false);
                p.restore();
            }
            break;
        default:
            break;
    }
    if (!overlay_.isNull())
        drawPart(p, QPointF(0, 0), overlay_, dirty);
    // drawRect's line lies one pixel beyond the right and bottom of a QRect: at width 100 the
    // rectangle ends at 98 and its line falls on 99, the last column. The test below skips the
    // frame for repaints well inside it.
    const QRect frame(QPoint(0, 0), QPoint(w - 2, h - 2));
    if (!frame.adjusted(1, 1, -1, -1).contains(dirty)) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(gui::style.border->color);
        p.setBrush(Qt::NoBrush);
        p.drawRect(frame);
    }
}

void PainterWidget::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        undo();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    switch (mode_) {
        case SelectArea:
            selection_ = QRect();
            [[fallthrough]];
        case MaskArea:
            dragStart_ = point;
            // An unset end means no drag yet; a plain click then leaves no rectangle behind.
            dragEnd_ = QPoint();
            break;
        case Draw: {
            if (!tools_)
                return;
            const int tool = tools_->currentTool();
            if (tool != currentTool_) {
                previousTool_ = currentTool_;
                currentTool_ = tool;
            }
            // The settings are taken once at the press, so a change in the tools widget affects
            // the next stroke and not the running one.
            color_ = tools_->color();
            opacity_ = tools_->opacity();
            penShape_ = tools_->penShape();
            penSize_ = tools_->penSize();
            lineWidth_ = tools_->lineWidth();
            blurLevel_ = tools_->blurLevel();
            dragStart_ = point;
            overlay_ = QPixmap(base_.size());
            overlay_.setDevicePixelRatio(ratio_);
            overlay_.fill(Qt::transparent);
            if (isShapeTool(currentTool_))
                dragEnd_ = QPoint();
            if (currentTool_ == ToolGrid::Pen || currentTool_ == ToolGrid::Eraser) {
                // Unlike for shapes, the end is set at once, so a single click counts as a drag
                // and leaves a dot. Clearing the last stamp keeps this stroke from being joined to
                // the one before, and both must precede penStep.
                dragEnd_ = point;
                previousStamp_ = QPoint();
                if (opacity_ != 1.0f) {
                    strokeMask_ = QBitmap(base_.size());
                    strokeMask_.setDevicePixelRatio(ratio_);
                    strokeMask_.clear();
                }
                penStep(point);
            }
            break;
        }
        case AddText:
            // The field isn't cleared, so a press while typing carries the unfinished text to the
            // new place.
            prepareTextInput();
            input_->move(point);
            input_->show();
            input_->setFocus(Qt::MouseFocusReason);
            break;
        default:
            break;
    }
}

void PainterWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // Adds the horizontal and vertical distance: with a drag distance of 10, a move by 6 and 5
    // counts as a drag and one by 5 and 5 doesn't.
    const auto farEnough = [this, &point] {
        return std::abs(point.x() - dragStart_.x()) + std::abs(point.y() - dragStart_.y()) >
               QApplication::startDragDistance();
    };
    if (mode_ == SelectArea || mode_ == MaskArea || (mode_ == Draw && isShapeTool(currentTool_))) {
        if (isSet(dragStart_) && farEnough()) {
            dragEnd_ = point;
            update();
        }
    } else if (mode_ == Draw && isSet(dragStart_) && !overlay_.isNull() &&
               (currentTool_ == ToolGrid::Pen || currentTool_ == ToolGrid::Eraser)) {
        penStep(point);
    }
    if (embedded_ || mode_ < SelectArea)
        return;
    // Showing and hiding have different limits, so the bar doesn't flicker at one line. With a
    // height of 46 and a margin of 8 it appears above y = 8 and goes below y = 46.
    if (barShown_ && point.y() > barHeight_) {
        animateBar(false);
        setCursor(savedCursor_);
    } else if (!barShown_ && point.y() < secondMargin()) {
        animateBar(true);
        // Saved before the arrow replaces it, so that hiding the bar can restore the tool's
        // cursor.
        savedCursor_ = cursor();
        setCursor(Qt::ArrowCursor);
    }
}

void PainterWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const bool dragged = isSet(dragStart_) && isSet(dragEnd_);
    switch (mode_) {
        case Draw:
            if (dragged && !overlay_.isNull())
                commitDrawing(event->position().toPoint());
            overlay_ = QPixmap();
            strokeMask_ = QBitmap();
            dragStart_ = dragEnd_ = QPoint();
            update();
            break;
        case MaskArea:
            if (dragged)
                blurArea();
            dragStart_ = dragEnd_ = QPoint();
            break;
        case SelectArea:
            if (dragged) {
                selection_ = QRect(dragStart_, dragEnd_).normalized().translated(pos());
                dragStart_ = dragEnd_ = QPoint();
                // Leaves SelectArea as the previous mode, so the next undo goes back to choosing
                // an area.
                setMode(Idle);
            }
            dragStart_ = dragEnd_ = QPoint();
            break;
        default:
            break;
    }
}

void PainterWidget::keyPressEvent(QKeyEvent* event)
{
    if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_Z) {
        undo();
        return;
    }
    // Escape drops the text being typed, otherwise it ends the editing as
    // Cancel does; the whiteboard has no Cancel.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (input_->isVisible()) {
            // Emptied so that a later finishTextInput finds nothing to commit.
            input_->clear();
            input_->hide();
            setFocus(Qt::OtherFocusReason);
            return;
        }
        if (!embedded_) {
            onButtonCancelClicked();
            return;
        }
    }
    RVWidget::keyPressEvent(event);
}

void PainterWidget::resizeEvent(QResizeEvent* event)
{
    RVWidget::resizeEvent(event);
    if (!embedded_)
        layoutButtons();
    // Only the base depends on the size; the background and the layers are kept.
    rebuildBase();
}

void PainterWidget::showEvent(QShowEvent* event)
{
    RVWidget::showEvent(event);
    if (!embedded_ && !barShown_) {
        barOffset_.start(barOffset_.value(), 0, kBarAnimationMs);
        barShown_ = true;
    }
}

void PainterWidget::hideEvent(QHideEvent* event)
{
    RVWidget::hideEvent(event);
    // A minimised window hides it only for a while: the drawing stays.
    if (event->spontaneous())
        return;
    // The picture is gone once the surface is hidden, so whoever handles accepted() must call
    // image() before that.
    background_ = QPixmap();
    layers_.clear();
    rebuildBase();
    setMode(embedded_ ? Draw : Preview);
    if (popup_)
        popup_->hide();
}

// ---- buttons

void PainterWidget::onButtonSelectAreaClicked()
{
    setMode(SelectArea);
}

void PainterWidget::onButtonDrawClicked()
{
    setMode(Draw);
}

void PainterWidget::onButtonAddTextClicked()
{
    setMode(AddText);
}

void PainterWidget::onButtonAddMaskClicked()
{
    setMode(MaskArea);
}

void PainterWidget::onButtonUndoClicked()
{
    undo();
}

void PainterWidget::onButtonAcceptClicked()
{
    // Comes before the signal: leaving the text mode turns typed text into a layer, and image()
    // then contains it.
    setMode(Idle);
    emit accepted();
}

void PainterWidget::onButtonCancelClicked()
{
    setMode(Idle);
    emit canceled();
    close();
}

void PainterWidget::onDrawToolSelected()
{
    if (!tools_)
        return;
    const int tool = tools_->currentTool();
    if (tool != currentTool_) {
        // A choice made by the user ends the cycle of arrow and label; otherwise setMode(Draw)
        // would switch back to the arrow.
        previousTool_ = -1;
        currentTool_ = tool;
        setCursor(cursorFor(tool));
    }
    if (tool == ToolGrid::AreaMask) {
        blurLevel_ = tools_->blurLevel();
        setMode(MaskArea);
    } else if (tool == ToolGrid::Text) {
        setMode(AddText);
        // Repeated because setMode does nothing when AddText is already on, and the field would
        // keep its old colour and font. The blur level above is read for the same reason.
        prepareTextInput();
    } else {
        setMode(Draw);
    }
    // The click may have been in the popup's window, so the surface is brought forward and made
    // active again.
    show();
    raise();
    activateWindow();
}

}  // namespace crv::gui
