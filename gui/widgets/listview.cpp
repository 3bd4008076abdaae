#include "gui/widgets/listview.h"

#include "gui/theme/style.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHoverEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QScrollBar>

#include <cmath>

namespace crv::gui {
namespace {

QPoint rounded(const QPointF& p)
{
    return QPoint(int(std::round(p.x())), int(std::round(p.y())));
}

}  // namespace

ListView::ListView(QWidget* parent, int flags)
    : QListView(parent), flags_(flags), scrollBar_(new ScrollBar(Qt::Vertical, this, true))
{
    scrollBar_->hide();
    scrollBar_->setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setContentsMargins(0, 0, 0, 0);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_MouseTracking);
}

ListView::~ListView()
{
    // A model among the children goes after this part of the view.
    disconnect(modelGone_);
}

void ListView::setModel(QAbstractItemModel* model)
{
    QListView::setModel(model);
    disconnect(modelGone_);
    if (!model)
        return;
    // Runs after the view and its selection have let go of the model: the
    // selection keeps its rows without a model, and the view's delayed reset
    // would clear them against no model. Taking no model gives the view a
    // fresh, empty selection and resets it at once.
    modelGone_ = connect(model, &QObject::destroyed, this, [this] {
        if (!this->model())
            setModel(nullptr);
    });
}

void ListView::setEmptyText(const QString& text)
{
    emptyText_ = text;
    viewport()->update();
}

void ListView::paintEvent(QPaintEvent* event)
{
    if (model() && model()->rowCount(QModelIndex()) != 0) {
        QListView::paintEvent(event);
        const QScrollBar* v = verticalScrollBar();
        QPainter p(viewport());
        p.setPen(static_cast<const QPen&>(gui::style.separator));
        if ((flags_ & TopLine) || ((flags_ & TopLineWhenScrolled) && v->value() > v->minimum()))
            p.drawLine(0, 0, width(), 0);
        if ((flags_ & BottomLine) || ((flags_ & BottomLineWhenMore) && v->value() < v->maximum())) {
            const int h = height() - gui::style.px1;
            p.drawLine(0, h, width(), h);
        }
        return;
    }
    if (emptyText_.isEmpty())
        return;
    QPainter p(viewport());
    const Font& font = gui::style.fontRegular14;
    if (!font.isNull())
        p.setFont(font->font);
    p.setPen(static_cast<const QPen&>(gui::style.secondaryText));
    p.drawText(QPoint(gui::style.px8, gui::style.px8 + (font.isNull() ? 0 : font->ascent)),
               emptyText_);
}

void ListView::doItemsLayout()
{
    QListView::doItemsLayout();
    // Rows re-sorted or inserted under a resting pointer.
    scheduleFollow();
}

// Rows that moved under a resting pointer: the hover and a row's action go
// to the row now under it, as a move of the pointer would, once the layout
// settled.
void ListView::scheduleFollow()
{
    if (followPending_ || (flags_ & HoverSelects) || !viewport()->underMouse())
        return;
    followPending_ = true;
    QMetaObject::invokeMethod(this, &ListView::followPointer, Qt::QueuedConnection);
}

void ListView::followPointer()
{
    followPending_ = false;
    QWidget* area = viewport();
    if (!area->underMouse() || QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    const QPointF global = QCursor::pos();
    const QPointF at = area->mapFromGlobal(global);
    const Qt::KeyboardModifiers keys = QGuiApplication::keyboardModifiers();
    QHoverEvent hover(QEvent::HoverMove, at, global, at, keys,
                      QPointingDevice::primaryPointingDevice());
    viewportEvent(&hover);
    QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, keys,
                     QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(area, &move);
}

void ListView::resizeEvent(QResizeEvent* event)
{
    scrollBar_->move(width() - gui::style.px8, 0);
    scrollBar_->resize(gui::style.px8, height());
    QListView::resizeEvent(event);
}

void ListView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(rounded(event->position()));
    if (model() && index.isValid() && index.row() >= 0 && index.column() >= 0)
        QAbstractItemView::mousePressEvent(event);
    event->ignore();
}

void ListView::mouseMoveEvent(QMouseEvent* event)
{
    scrollBar_->reveal();
    const QModelIndex index = indexAt(rounded(event->position()));
    if (flags_ & HandCursor)
        setCursor(index.isValid() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if ((flags_ & HoverSelects) && index.isValid())
        setCurrentIndex(index);
    QListView::mouseMoveEvent(event);
}

void ListView::enterEvent(QEnterEvent*)
{
    if (isVisible()) {
        scrollBar_->reveal();
        update();
    }
}

void ListView::leaveEvent(QEvent*)
{
    if ((flags_ & HideScrollBarOnLeave) && scrollBar_->isVisible())
        scrollBar_->hideAnimated(200);
    setCursor(Qt::ArrowCursor);
    QHoverEvent leave(QEvent::HoverLeave, QPointF(0, 0), QPointF(0, 0), QPointF(0, 0),
                      Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    viewportEvent(&leave);
}

}  // namespace crv::gui
