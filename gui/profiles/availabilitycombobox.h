#pragma once

#include "app/core/rvtypes.h"
#include "base/model/userstatustext.h"
#include "gui/widgets/combobox.h"
#include "gui/widgets/popuplist.h"

#include <QAbstractItemDelegate>
#include <QList>

namespace crv::gui {

class FlatButton;

// The rows of the own availability with their icons; row 1 ("Available
// for") carries the hour buttons that pick its end.
class AvailabilityPopupDelegate : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit AvailabilityPopupDelegate(QObject* parent = nullptr);
    ~AvailabilityPopupDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The 15 px icon of a row; null outside 0-3.
    static RVPixmap rowIcon(int row);
};

class AvailabilityPopupList : public PopupList {
    Q_OBJECT

public:
    explicit AvailabilityPopupList(QAbstractItemDelegate* delegate);
    ~AvailabilityPopupList() override;

    const QList<FlatButton*>& hourButtons() const { return hourButtons_; }

signals:
    void hoursClicked(tint32 hours);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<FlatButton*> hourButtons_;
};

// The own declared availability as a drop-down.
class AvailabilityComboBox : public ComboBox {
    Q_OBJECT

public:
    explicit AvailabilityComboBox(QWidget* parent);
    ~AvailabilityComboBox() override;

    // Shows the availability without selectionChanged.
    void setAvailability(const base::RVBusinessExtendedAvailability& availability);
    const base::RVBusinessExtendedAvailability& availability() const { return availability_; }
    AvailabilityPopupList* availabilityPopup() const { return availabilityPopup_; }

signals:
    void hoursClicked(tint32 hours);

protected:
    RVPixmap iconForIndex(const QModelIndex& index) override;
    // The popup keeps its own width.
    void resizeEvent(QResizeEvent* event) override;

private:
    base::RVBusinessExtendedAvailability availability_{
        base::RVBusinessExtendedAvailability::Undefined};
    AvailabilityPopupList* availabilityPopup_;
};

}  // namespace crv::gui
