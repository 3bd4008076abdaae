/*
 * Builds a drop-down that shows the own availability and lets the user change it from a popup of
 * icon rows. The combo box swaps its inherited popup for a list whose delegate paints the rows and
 * whose hour buttons float above row 1. A click on such a button travels as hoursClicked from the
 * list to the combo box, which emits it again. Delegate, popup layout and combo box all take their
 * icons from rowIcon, so the closed box and the open list match.
 */
#include "gui/profiles/availabilitycombobox.h"

#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/listview.h"

#include <QAbstractItemModel>
#include <QPainter>
#include <QSignalBlocker>

namespace crv::gui {
namespace {

constexpr int kHourSteps[] = {2, 4, 6, 8};

// Text starts this far right of the icon and ends this far before the edge.
int iconGap()
{
    return gui::style.px12;
}

int rightGap()
{
    return gui::style.px10;
}

}  // namespace

AvailabilityPopupDelegate::AvailabilityPopupDelegate(QObject* parent)
    : QAbstractItemDelegate(parent)
{
}

AvailabilityPopupDelegate::~AvailabilityPopupDelegate() = default;

RVPixmap AvailabilityPopupDelegate::rowIcon(int row)
{
    if (row < 0 || row > 3)
        return RVPixmap();
    // The row is added to the first slot, so the four icon slots must stay consecutive and in row
    // order: row 2 reads the slot two after kSvgBusinessAvailable.
    return gui::style.pixmapCopy(icons::kSvgBusinessAvailable + unsigned(row));
}

void AvailabilityPopupDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    const QRect r = option.rect;
    // Row 1 gets no hover shade, because its choices are the hour buttons lying on it.
    const bool over = (option.state & QStyle::State_MouseOver) && index.row() != 1;
    if (option.state & QStyle::State_Selected) {
        const QColor fill = gui::style.listActive->color;
        // darker(105) divides the colour's value by 1.05, so 210 becomes 200 and hovering still
        // shows on a selected row.
        painter->fillRect(r, over ? fill.darker(105) : fill);
    } else if (over) {
        painter->fillRect(r, gui::style.listHighlight->color);
    }
    const RVPixmap icon = rowIcon(index.row());
    const int iconLeft = r.left() + gui::style.px5;
    if (!icon.isNull())
        painter->drawPixmap(QRect(iconLeft, r.top() + (r.height() - icon.height()) / 2,
                                  icon.width(), icon.height()),
                            icon.pixmap());
    const Font& font = gui::style.fontRegular12;
    const int textLeft = iconLeft + icon.width() + iconGap();
    const int textRight = r.right() - rightGap();
    const QString text = font->metrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                  Qt::ElideRight, textRight - iconLeft);
    // The view paints its rows with one painter, so the font and pen set here are undone before
    // the next row.
    painter->save();
    painter->setFont(font->font);
    painter->setPen(gui::style.text->color);
    painter->drawText(QRect(QPoint(textLeft, r.top()), QPoint(textRight, r.bottom())),
                      Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

QSize AvailabilityPopupDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(-1, gui::style.popupList.rowHeight);
}

AvailabilityPopupList::AvailabilityPopupList(QAbstractItemDelegate* delegate)
    : PopupList(scaled(300, gui::style.scale), delegate)
{
    setWindowFlags(Qt::Popup | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint |
                   Qt::NoDropShadowWindowHint);
    setMouseTracking(true);
    for (int hours : kHourSteps) {
        auto* button = new FlatButton(this, tr("%1h").arg(hours), gui::style.white, gui::style.px6,
                                      gui::style.px5, gui::style.fontRegular12);
        button->setBorderColor(Color(53, 200, 107, 255));
        button->setRadius(button->width() / 2 + gui::style.px1);
        // The lambda holds its own copy of the step, so the third button reports 6.
        connect(button, &AbstractButton::clicked, this,
                [this, hours] { emit hoursClicked(hours); });
        hourButtons_.append(button);
    }
}

AvailabilityPopupList::~AvailabilityPopupList() = default;

void AvailabilityPopupList::resizeEvent(QResizeEvent* event)
{
    // The base class goes first, since the list view's position is read below.
    PopupList::resizeEvent(event);
    const QAbstractItemModel* rows = model();
    // The first row stands for the height of all rows; without a delegate or rows the theme's row
    // height is used.
    const int h = itemDelegate() && rows && rows->rowCount() > 0
                      ? itemDelegate()->sizeHint(QStyleOptionViewItem(), rows->index(0, 0)).height()
                      : gui::style.popupList.rowHeight;
    const int t = listView()->y();
    const RVPixmap icon = AvailabilityPopupDelegate::rowIcon(1);
    int x = t + icon.width() + iconGap() +
            gui::style.fontRegular12->metrics.horizontalAdvance(tr("Available for")) + rightGap();
    for (FlatButton* button : std::as_const(hourButtons_)) {
        // Centres the button in the second row: with t 4, h 40 and a button 20 high, y is 4 + 40 +
        // 10 = 54.
        button->move(x, t + h + (h - button->height()) / 2);
        button->raise();
        x = button->geometry().right() + 1 + gui::style.px5;
    }
}

AvailabilityComboBox::AvailabilityComboBox(QWidget* parent)
    : ComboBox(parent, gui::style.accent, gui::style.accent, gui::style.fontRegular12),
      availabilityPopup_(nullptr)
{
    // The old popup is fetched before it is replaced and deleted only afterwards, so the combo box
    // does not hold a deleted popup in between.
    PopupList* previous = popup();
    auto* delegate = new AvailabilityPopupDelegate();
    availabilityPopup_ = new AvailabilityPopupList(delegate);
    // The list's constructor needs the delegate, so the delegate is made first without a parent
    // and then handed to the list, which deletes it.
    delegate->setParent(availabilityPopup_);
    setPopupList(availabilityPopup_);
    delete previous;
    connect(availabilityPopup_, &AvailabilityPopupList::hoursClicked, this,
            &AvailabilityComboBox::hoursClicked);
}

AvailabilityComboBox::~AvailabilityComboBox() = default;

void AvailabilityComboBox::setAvailability(const base::RVBusinessExtendedAvailability& availability)
{
    availability_ = availability;
    // A timed availability shows its own text with the icon of row 1 and leaves the current index
    // untouched.
    if (availability.type() == base::RVBusinessExtendedAvailability::AvailableUntil) {
        setIcon(AvailabilityPopupDelegate::rowIcon(1));
        setText(availability.text(), true);
        return;
    }
    // Undefined is shown as row 3; the other types are used as row numbers directly, so their
    // values must match the row order.
    const int row = availability.type() == base::RVBusinessExtendedAvailability::Undefined
                        ? 3
                        : availability.type();
    const QSignalBlocker blocker(this);
    setCurrentIndex(model() ? model()->index(row, 0) : QModelIndex());
}

void AvailabilityComboBox::resizeEvent(QResizeEvent* event)
{
    // Calls TextButton directly and so skips ComboBox's own resize handling.
    TextButton::resizeEvent(event);
}

RVPixmap AvailabilityComboBox::iconForIndex(const QModelIndex& index)
{
    return AvailabilityPopupDelegate::rowIcon(index.row());
}

}  // namespace crv::gui
