#include "gui/widgets/combobox.h"

#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"
#include "gui/widgets/popuplist.h"

#include <QAbstractItemModel>
#include <QPainter>

namespace crv::gui {

namespace {

const RVPixmap* styleIcon(unsigned slot)
{
    const RVPixmap* icon = gui::style.pixmap(slot);
    return icon && !icon->isNull() ? icon : nullptr;
}

int iconWidth(unsigned slot)
{
    const RVPixmap* icon = styleIcon(slot);
    return icon ? icon->width() : 0;
}

}  // namespace

ComboBox::ComboBox(QWidget* parent, const Color& textColor, const Color& hoverColor,
                   const Font& font, QAbstractItemDelegate* delegate, bool whiteArrow)
    : TextButton(parent, QString(), TextButton::NoFlags, textColor, hoverColor, font, 16777215),
      spacing_(gui::style.px5),
      whiteArrow_(whiteArrow)
{
    setPopupList(new PopupList(gui::style.popupList.width, delegate));
    popup_->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                           Qt::NoDropShadowWindowHint);
    popup_->setAttribute(Qt::WA_MouseTracking);
    connect(this, &AbstractButton::clicked, this, &ComboBox::showPopup);
}

ComboBox::~ComboBox()
{
    if (popup_)
        popup_->deleteLater();
}

void ComboBox::adoptModel(QAbstractItemModel* model)
{
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    if (popup_)
        popup_->setModel(model);
    setActive(model && model->rowCount() > 0);
}

void ComboBox::setModel(QAbstractItemModel* model)
{
    if (!popup_ || model == model_)
        return;
    adoptModel(model);
}

void ComboBox::setPopupList(PopupList* popup)
{
    popup_ = popup;
    if (!popup_)
        return;
    connect(popup_, &PopupList::clicked, this, &ComboBox::onPopupClicked);
    adoptModel(popup_->model());
}

void ComboBox::setCurrentIndex(const QModelIndex& index)
{
    if (index.row() >= 0 && index.column() >= 0 && model_ && index.model() == model_) {
        currentIndex_ = index;
        if (popup_)
            popup_->setCurrentIndex(index);
        setText(index.data(Qt::DisplayRole).toString(), false);
        icon_ = iconForIndex(index);
        update();
    } else {
        setText(tr("None"), false);
    }
    emit selectionChanged(index);
}

void ComboBox::setIcon(const RVPixmap& icon)
{
    icon_ = icon;
    update();
}

RVPixmap ComboBox::iconForIndex(const QModelIndex&)
{
    return icon_;
}

void ComboBox::onPopupClicked(const QModelIndex& index)
{
    if (popup_)
        popup_->hide();
    setCurrentIndex(index);
}

void ComboBox::showPopup()
{
    if (!popup_)
        return;
    const QRect g = geometry();
    const QPoint anchor = mapToGlobal(mapFromParent(QPoint(g.left() - gui::style.px8, g.bottom())));
    QSize size = popup_->sizeHint();
    if (size.width() < 0)
        size.setWidth(width() + 2 * gui::style.shadow.size);
    if (size.height() < 0)
        size.setHeight(popup_->height());
    popup_->resize(size);
    popup_->popupAt(anchor);
}

void ComboBox::hidePopup(bool animated)
{
    if (!popup_)
        return;
    if (animated)
        popup_->hideAnimated(120);
    else
        popup_->hide();
}

QRect ComboBox::textRect() const
{
    const QRect c = contentRect();
    const int left =
        c.left() + gui::style.px1 + spacing_ + (icon_.isNull() ? 0 : icon_.width() + spacing_);
    const int right = c.right() - (iconWidth(icons::kDropdown) + 2 * spacing_);
    const QRect area(QPoint(left, c.top()), QPoint(right, c.bottom()));
    if (font().isNull())
        return area;
    const QString elided = font()->metrics.elidedText(text(), Qt::ElideRight, area.width());
    return font()->metrics.boundingRect(area, alignment(), elided);
}

QSize ComboBox::sizeHint() const
{
    const int advance = font().isNull() ? 0 : font()->metrics.horizontalAdvance(text());
    const int width = spacing_ + gui::style.px1 +
                      (icon_.isNull() ? 0 : icon_.width() + 2 * spacing_) + advance +
                      gui::style.px5 + iconWidth(icons::kDropdown) + spacing_;
    return QSize(width, TextButton::sizeHint().height());
}

void ComboBox::paintEvent(QPaintEvent* event)
{
    TextButton::paintEvent(event);
    QPainter p(this);
    const QRect c = contentRect();
    if (!icon_.isNull())
        p.drawPixmap(QRect(c.left() + gui::style.px5, c.top() + (c.height() - icon_.height()) / 2,
                           icon_.width(), icon_.height()),
                     icon_.pixmap());
    if (!isActive())
        return;
    const RVPixmap* arrow =
        styleIcon(whiteArrow_ ? icons::kSvgArrowDropdownMenu2 : icons::kSvgArrowDropdownMenu);
    if (!arrow)
        return;
    p.drawPixmap(
        QRect(c.right() - arrow->width() - gui::style.px5,
              c.top() + (c.height() - arrow->height()) / 2, arrow->width(), arrow->height()),
        arrow->pixmap());
}

void ComboBox::resizeEvent(QResizeEvent*)
{
    if (popup_)
        popup_->resize(width(), popup_->height());
}

void ComboBox::hideEvent(QHideEvent* event)
{
    TextButton::hideEvent(event);
    if (popup_)
        popup_->hide();
}

}  // namespace crv::gui
