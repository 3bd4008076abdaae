#pragma once

#include "gui/theme/rvpixmap.h"
#include "gui/widgets/textbutton.h"

#include <QModelIndex>
#include <QPointer>

class QAbstractItemDelegate;
class QAbstractItemModel;

namespace crv::gui {

class PopupList;

// A text button showing the chosen row's text, an optional icon and a
// drop-down arrow; a click opens a popup list of its model.
class ComboBox : public TextButton {
    Q_OBJECT

public:
    // A null delegate gives the popup's default one.
    ComboBox(QWidget* parent, const Color& textColor, const Color& hoverColor, const Font& font,
             QAbstractItemDelegate* delegate = nullptr, bool whiteArrow = false);
    ~ComboBox() override;

    // Active exactly when the model has rows; null counts as a model
    // without rows.
    void setModel(QAbstractItemModel* model);
    void setPopupList(PopupList* popup);
    QAbstractItemModel* model() const { return model_; }
    QModelIndex currentIndex() const { return currentIndex_; }
    // Emits selectionChanged on every call; an index of another model
    // shows "None" and changes nothing else.
    void setCurrentIndex(const QModelIndex& index);
    void setIcon(const RVPixmap& icon);
    const RVPixmap& icon() const { return icon_; }
    PopupList* popup() const { return popup_; }
    int spacing() const { return spacing_; }

    QRect textRect() const override;
    QSize sizeHint() const override;

signals:
    void selectionChanged(QModelIndex selectedIndex);

public slots:
    void showPopup();
    void hidePopup(bool animated);

protected:
    // The icon for a newly chosen index; the current one here.
    virtual RVPixmap iconForIndex(const QModelIndex& index);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void onPopupClicked(const QModelIndex& index);
    void adoptModel(QAbstractItemModel* model);

    int spacing_;
    bool whiteArrow_;
    RVPixmap icon_;
    PopupList* popup_ = nullptr;
    QPointer<QAbstractItemModel> model_;
    QModelIndex currentIndex_;
};

}  // namespace crv::gui
