#pragma once

#include "app/core/rvtypes.h"
#include "gui/core/animation.h"
#include "gui/widgets/floatingwindow.h"
#include "gui/widgets/rvwidget.h"

#include <QBitmap>
#include <QColor>
#include <QCursor>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QVector>

class QPainter;

namespace crv::gui {

class DrawToolsWidget;
class FlatButton;
class LineInput;

// The floating window that holds a drawing tool bar.
class PainterToolsPopup : public RVFloatingWindow {
    Q_OBJECT

public:
    explicit PainterToolsPopup(QWidget* parent);
    ~PainterToolsPopup() override;

    DrawToolsWidget* tools() const { return tools_; }

    bool isDragArea(const QPoint& point) override;
    void layoutContent(const QRect& rect) override;
    void paintContent(QPainter& painter, const QRect& rect) override;

signals:
    void closed();

public slots:
    void onToolSelected(tint32 index);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void refit();

    DrawToolsWidget* tools_;
};

// A raster drawing surface over a background picture: strokes, shapes,
// texts and blurred patches become layers; undo drops the last one; the
// result is the background with every layer, cropped to the selection.
class PainterWidget : public RVWidget {
    Q_OBJECT

public:
    enum Mode {
        Idle = 0,
        Preview = 1,
        SelectArea = 2,
        Draw = 3,
        AddText = 4,
        MaskArea = 5,
    };

    struct Layer {
        QPoint position;
        QPixmap pixmap;
    };

    // A null tool bar makes the surface's own tools popup. An embedded
    // surface has no button bar.
    PainterWidget(QWidget* parent, DrawToolsWidget* tools, bool embedded);
    ~PainterWidget() override;

    void setBackground(const QPixmap& background);
    QPixmap image() const;
    void setMode(int mode);
    void undo();

    int mode() const { return mode_; }
    int previousMode() const { return previousMode_; }
    int currentTool() const { return currentTool_; }
    int previousTool() const { return previousTool_; }
    QRect selection() const { return selection_; }
    const QList<Layer>& layers() const { return layers_; }
    QColor color() const { return color_; }
    float opacity() const { return opacity_; }
    float blurLevel() const { return blurLevel_; }
    bool isBarShown() const { return barShown_; }
    int barHeight() const { return barHeight_; }
    int barOffset() const { return barOffset_.value(); }
    bool isBarAnimating() const { return !barOffset_.isFinished(); }
    bool isEmbedded() const { return embedded_; }
    DrawToolsWidget* tools() const { return tools_; }
    PainterToolsPopup* toolsPopup() const { return popup_; }
    LineInput* textInput() const { return input_; }
    // The seven buttons in bar order (select area, draw, add text, mask
    // area, undo, accept, cancel); empty when embedded.
    QList<FlatButton*> buttons() const;

    // The blur kernel of a level: integer weights of 65535 in all.
    static QVector<int> blurWeights(float level);
    // Blurs the colour channels of `image` inside its border of half the
    // kernel's width; the border keeps its pixels.
    static QImage blurImage(const QImage& image, float level);

    // The own tools popup, when hidden: shown beside the surface's top-left
    // corner, raised and activated.
    void showToolsPopup();

signals:
    void accepted();
    void canceled();
    void selected(const QRect& area);

public slots:
    void onButtonSelectAreaClicked();
    void onButtonDrawClicked();
    void onButtonAddTextClicked();
    void onButtonAddMaskClicked();
    void onButtonUndoClicked();
    void onButtonAcceptClicked();
    void onButtonCancelClicked();
    void onDrawToolSelected();
    void onTextInputEdited();
    void onTextInputEditFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static bool isShapeTool(int tool);
    static Qt::CursorShape cursorFor(int tool);

    void rebuildBase();
    void layoutButtons();
    void animateBar(bool show);
    // Makes `tool` current in the tool bar and here.
    void switchTool(int tool);
    void prepareTextInput();
    void commitText();
    void finishTextInput();
    // Paints one step of the stroke or the shape up to `point`; returns the
    // rectangle it touched.
    QRect paintStroke(QPainter& painter, const QPoint& point, bool intoMask);
    void penStep(const QPoint& point);
    void commitDrawing(const QPoint& release);
    void blurArea();

    QPoint dragStart_;
    QPoint dragEnd_;
    QPoint previousStamp_;
    QPixmap background_;
    QPixmap base_;
    // Pixels per point of the base, the overlay and the drawn layers.
    qreal ratio_ = 1.0;
    QPixmap overlay_;
    QBitmap strokeMask_;
    QList<Layer> layers_;
    int currentTool_ = -1;
    int previousTool_ = -1;
    QColor color_ = Qt::red;
    float opacity_ = 1.0f;
    int penShape_ = 0;
    int penSize_;
    int lineWidth_;
    float blurLevel_ = 1.0f;
    bool barShown_ = false;
    QRect selection_;
    int mode_ = Idle;
    int previousMode_ = Idle;
    int barHeight_;
    AnimatedValue<int> barOffset_;
    QCursor savedCursor_;
    QPointer<DrawToolsWidget> tools_;
    PainterToolsPopup* popup_ = nullptr;
    bool embedded_;
    QList<FlatButton*> buttons_;
    LineInput* input_;
};

}  // namespace crv::gui
