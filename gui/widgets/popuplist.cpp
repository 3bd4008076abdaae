/*
 * Shows the rows of an item model in a floating panel that takes no keyboard focus, and passes a
 * click on a row on to its owner. The row count drives the height: setModel listens for inserted
 * rows, removed rows and resets, adjustSize asks sizeHint, and resizeEvent then fits the shadow
 * and the list into the new size. popupAt keeps the panel on a screen and fades it in; while a
 * fade runs, paintEvent leaves the drawing to paintAnimation.
 */
#include "gui/widgets/popuplist.h"

#include "app/core/uifacade.h"
#include "gui/theme/style.h"
#include "gui/widgets/listview.h"

#include <QAbstractItemModel>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

namespace crv::gui {

PopupDelegate::PopupDelegate(QObject* parent) : QAbstractItemDelegate(parent) {}

PopupDelegate::~PopupDelegate() = default;

void PopupDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const
{
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    if (selected && hovered)
        painter->fillRect(r, gui::style.accentLight.darker(105)->color);
    else if (selected)
        painter->fillRect(r, gui::style.accentLight->color);
    else if (hovered)
        painter->fillRect(r, gui::style.listHighlight->color);

    const Font& font = gui::style.fontRegular14;
    if (font.isNull())
        return;
    painter->setFont(font->font);
    painter->setPen(gui::style.controlText->color);
    const QString text = index.model() ? index.data(Qt::DisplayRole).toString() : QString();
    const QRect textRect =
        r.adjusted(gui::style.px5, gui::style.px5, -gui::style.px10, -gui::style.px5);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      font->metrics.elidedText(text, Qt::ElideRight, textRect.width()));
}

QSize PopupDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The width is left open. PopupList::sizeHint multiplies the same rowHeight by the row count,
    // so the two must change together.
    return QSize(-1, gui::style.popupList.rowHeight);
}

PopupList::PopupList(int width, QAbstractItemDelegate* delegate)
    : RVAnimatedWidget(nullptr), RVWidgetShadowImpl(1), fixedWidth_(width)
{
    listView_ = new ListView(this, ListView::HandCursor | ListView::HideScrollBarOnLeave);
    // The default delegate is a child of the list view and dies with it. setItemDelegate takes no
    // ownership, so a delegate passed in stays with the caller.
    if (!delegate)
        delegate = new PopupDelegate(listView_);
    listView_->setItemDelegate(delegate);
    listView_->setSelectionMode(QAbstractItemView::SingleSelection);
    listView_->setEmptyText(tr("Not found"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                   Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    // Together with NoFocus below, this leaves the keyboard with the window the user is typing in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    connect(listView_, &QAbstractItemView::clicked, this, &PopupList::clicked);
    setFocusPolicy(Qt::NoFocus);
    adjustSize();
}

PopupList::~PopupList() = default;

void PopupList::setModel(QAbstractItemModel* model)
{
    if (model == model_)
        return;
    // model_ becomes null by itself when its model is destroyed, so only a living model is
    // disconnected.
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    if (model) {
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] { adjustSize(); });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { adjustSize(); });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { adjustSize(); });
    }
    // The view gets the model before adjustSize, because sizeHint counts the rows of the view's
    // model.
    listView_->setModel(model);
    adjustSize();
}

QAbstractItemModel* PopupList::model() const
{
    return listView_->model();
}

QModelIndex PopupList::currentIndex() const
{
    return listView_->currentIndex();
}

QAbstractItemDelegate* PopupList::itemDelegate() const
{
    return listView_->itemDelegate();
}

void PopupList::setCurrentIndex(const QModelIndex& index)
{
    if (index.row() < 0 || index.column() < 0 || !listView_->model() ||
        index.model() != listView_->model())
        return;
    QItemSelectionModel* selection = listView_->selectionModel();
    if (!selection)
        return;
    // Keeps the selection model silent during the change, then restores the earlier blocked state,
    // so a block set by a caller outlives this one.
    const bool blocked = selection->blockSignals(true);
    selection->setCurrentIndex(index, QItemSelectionModel::SelectCurrent);
    selection->blockSignals(blocked);
}

void PopupList::setEmptyText(const QString& text)
{
    listView_->setEmptyText(text);
}

QPoint popupPosition(const QPoint& global, const QSize& size)
{
    QScreen* screen = UiFacade::instance() ? UiFacade::instance()->screen() : nullptr;
    // A point on another monitor (a call window there, or the part of the
    // main window that reaches onto it) keeps the popup on that monitor.
    if (!screen || !screen->geometry().contains(global)) {
        if (QScreen* under = QGuiApplication::screenAt(global))
            screen = under;
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QPoint at = global;
    if (screen) {
        // On a screen 1920 wide starting at 0, right() is 1919: a popup 200 wide asked for at x
        // 1800 would reach 2000 and moves to 1719. With no screen at all the point is returned
        // unchanged.
        const QRect area = screen->geometry();
        if (at.x() + size.width() > area.right())
            at.setX(area.right() - size.width());
        if (at.y() + size.height() > area.bottom())
            at.setY(area.bottom() - size.height());
    }
    return at;
}

void PopupList::popupAt(const QPoint& global)
{
    const QPoint at = popupPosition(global, size());
    move(at);
    // A panel that is fading out is turned round and fades in again; one already visible is only
    // moved.
    if (animationState() == Hiding || !isVisible())
        showAnimated(QPixmap(), 120);
}

QSize PopupList::sizeHint() const
{
    const QAbstractItemModel* model = listView_->model();
    if (!model)
        return QSize(fixedWidth_, 0);
    // The maximum limits the rows and their padding, not the shadow. With rows of 30, px4 of 4, a
    // maximum of 300 and a margin of 10, 3 rows give 98 + 20 = 118, and 20 rows give 300 + 20 =
    // 320.
    const int b = shadowMargin();
    const int rows = model->rowCount();
    const int height = qMin(rows * gui::style.popupList.rowHeight + 2 * gui::style.px4,
                            gui::style.popupList.maxHeight) +
                       2 * b;
    return QSize(fixedWidth_, height);
}

void PopupList::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (paintAnimation(painter))
        return;
    painter.setClipRect(event->rect());
    drawShadow(painter);
    const int b = shadowMargin();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gui::style.white->color);
    painter.drawRoundedRect(QRect(b, b, width() - 2 * b, height() - 2 * b),
                            gui::style.common.radius, gui::style.common.radius);
}

void PopupList::resizeEvent(QResizeEvent*)
{
    updateShadow(QRect(0, 0, width(), height()), gui::style.common.radius);
    // The list is inset by the shadow margin and the same px4 that sizeHint added, so below the
    // maximum height the rows fit exactly.
    const int b = shadowMargin();
    const int p = gui::style.px4;
    listView_->setGeometry(b + p, b + p, width() - 2 * b - 2 * p, height() - 2 * b - 2 * p);
}

}  // namespace crv::gui
