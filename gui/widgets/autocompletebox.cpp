#include "gui/widgets/autocompletebox.h"

#include "base/context/searchers.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"
#include "gui/widgets/popuplist.h"

#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QSortFilterProxyModel>

#include <cmath>

namespace crv::gui {

AutoCompleteBox::AutoCompleteBox(QWidget* parent, const QString& placeholder, int maxLength,
                                 const Font& font, const Font& captionFont, int flags,
                                 InputFilter filter, int popupWidth,
                                 QAbstractItemDelegate* delegate)
    : LineInput(parent, placeholder, maxLength, font, captionFont, flags, filter),
      popupWidth_(popupWidth),
      popup_(new PopupList(popupWidth ? popupWidth : gui::style.popupList.width, delegate))
{
    connect(this, &QLineEdit::textEdited, this, &AutoCompleteBox::updateSuggestions);
    connect(popup_, &PopupList::clicked, this, &AutoCompleteBox::onChoice);
}

AutoCompleteBox::~AutoCompleteBox()
{
    popup_->deleteLater();
}

void AutoCompleteBox::setModel(QAbstractItemModel* model, search::ISearchable* searchable)
{
    if (model == sourceModel_)
        return;
    if (sourceModel_)
        disconnect(sourceModel_, nullptr, this, nullptr);
    sourceModel_ = model;
    searchable_ = searchable;
    QSortFilterProxyModel* previous = proxyModel_;
    proxyModel_ = nullptr;
    if (!searchable) {
        proxyModel_ = new QSortFilterProxyModel(popup_);
        proxyModel_->setDynamicSortFilter(true);
        proxyModel_->setSortRole(sortRole_);
        proxyModel_->setFilterRole(filterRole_);
        proxyModel_->setFilterCaseSensitivity(Qt::CaseInsensitive);
        proxyModel_->setSourceModel(model);
        popup_->setModel(proxyModel_);
    } else {
        popup_->setModel(model);
        if (model)
            connect(model, &QAbstractItemModel::rowsInserted, this, &AutoCompleteBox::openPopup);
    }
    // The popup no longer shows the proxy made for the previous model.
    if (previous)
        previous->deleteLater();
}

void AutoCompleteBox::setFilterRole(int role)
{
    if (filterRole_ == role)
        return;
    filterRole_ = role;
    if (proxyModel_) {
        proxyModel_->setFilterRole(role);
        proxyModel_->setFilterFixedString(text());
    }
}

void AutoCompleteBox::setSortRole(int role)
{
    if (sortRole_ == role)
        return;
    sortRole_ = role;
    if (proxyModel_) {
        proxyModel_->setSortRole(role);
        proxyModel_->sort(0, Qt::AscendingOrder);
    }
}

void AutoCompleteBox::setMatchMode(int mode)
{
    matchMode_ = mode;
}

void AutoCompleteBox::openPopup()
{
    const QRect g = geometry();
    popup_->popupAt(mapToGlobal(mapFromParent(QPoint(g.left() - gui::style.px8, g.bottom()))));
}

void AutoCompleteBox::updateSuggestions()
{
    if (searchable_) {
        hidePopup(false);
        searchable_->search(text());
        return;
    }
    if (!proxyModel_)
        return;
    const QString typed = text();
    if (matchMode_ == Contains) {
        proxyModel_->setFilterFixedString(typed);
    } else if (matchMode_ == StartsWith) {
        // The typed text is matched literally, whatever characters it holds.
        proxyModel_->setFilterRegularExpression(
            typed.isEmpty() ? QString()
                            : QStringLiteral("^%1.*").arg(QRegularExpression::escape(typed)));
    }
    openPopup();
}

void AutoCompleteBox::hidePopup(bool animated)
{
    if (animated)
        popup_->hideAnimated(120);
    else
        popup_->hide();
    if (searchable_)
        searchable_->search(QString());
}

void AutoCompleteBox::onChoice(const QModelIndex& index)
{
    setText(index.data(filterRole_).toString());
    // Only a focus that comes back is kept from reopening the popup; while
    // the field still has it, the next real focus-in opens it as usual.
    suppressNextFocusPopup_ = !hasFocus();
    setFocus(Qt::OtherFocusReason);
    popup_->hide();
}

void AutoCompleteBox::focusInEvent(QFocusEvent* event)
{
    LineInput::focusInEvent(event);
    if (suppressNextFocusPopup_) {
        suppressNextFocusPopup_ = false;
        return;
    }
    updateSuggestions();
}

void AutoCompleteBox::focusOutEvent(QFocusEvent* event)
{
    LineInput::focusOutEvent(event);
    if (popup_->testAttribute(Qt::WA_UnderMouse))
        return;
    hidePopup(true);
}

void AutoCompleteBox::keyPressEvent(QKeyEvent* event)
{
    // Return and Escape belong to a running composition: the suggestions
    // and the focus stay.
    if (isComposing()) {
        LineInput::keyPressEvent(event);
        return;
    }
    const bool suggesting = popup_->isVisible();
    LineInput::keyPressEvent(event);
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return)
        hidePopup(true);
    // Escape over open suggestions closes only them, not the dialog around.
    if (event->key() == Qt::Key_Escape && suggesting)
        event->accept();
    if (event->key() == Qt::Key_Return)
        clearFocus();
}

void AutoCompleteBox::hideEvent(QHideEvent* event)
{
    LineInput::hideEvent(event);
    hidePopup(false);
    clearFocus();
}

void AutoCompleteBox::paintEvent(QPaintEvent* event)
{
    LineInput::paintEvent(event);
    const RVPixmap* icon = gui::style.pixmap(icons::kDropdown);
    if (!icon || icon->isNull())
        return;
    QPainter p(this);
    const int x = width() - 1 - icon->width() - gui::style.px5;
    const int y = height() - 1 - int(std::lround(20 * gui::style.scale));
    p.drawPixmap(QRect(x, y, icon->width(), icon->height()), icon->pixmap());
}

void AutoCompleteBox::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    const int width = popupWidth_ ? popupWidth_ : qMin(this->width(), gui::style.popupList.width);
    popup_->resize(width, popup_->height());
}

}  // namespace crv::gui
