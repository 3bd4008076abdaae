#pragma once

#include "gui/widgets/rvanimatedwidget.h"
#include "gui/widgets/rvwidgetshadow.h"

#include <QAbstractItemDelegate>
#include <QModelIndex>
#include <QPointer>

class QAbstractItemModel;

namespace crv::gui {

class ListView;

// The default row painter of a popup list: one elided line per row with
// hover and selection fills.
class PopupDelegate : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit PopupDelegate(QObject* parent = nullptr);
    ~PopupDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Where a popup of the given size shown at global goes: moved left and up only
// as far as it would cross the right or bottom edge of its screen: the main
// window's when that holds the point, else the one under the point.
QPoint popupPosition(const QPoint& global, const QSize& size);

// A frameless top-level panel with a shadow and a white rounded background
// showing one list of a model; reports the clicked row. Its owner places it
// with popupAt and hides it; it never hides itself.
class PopupList : public RVAnimatedWidget, public RVWidgetShadowImpl {
    Q_OBJECT

public:
    // A null delegate gives a PopupDelegate.
    PopupList(int width, QAbstractItemDelegate* delegate = nullptr);
    ~PopupList() override;

    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const;
    QModelIndex currentIndex() const;
    QAbstractItemDelegate* itemDelegate() const;
    // Selects a valid index of the list's model without a signal.
    void setCurrentIndex(const QModelIndex& index);
    void setEmptyText(const QString& text);
    // Places the panel at a global point, corrected only at the right and
    // bottom edges of the screen; fades in unless it is showing.
    void popupAt(const QPoint& global);

    int fixedWidth() const { return fixedWidth_; }
    ListView* listView() const { return listView_; }

    QSize sizeHint() const override;

signals:
    void clicked(QModelIndex index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int fixedWidth_;
    ListView* listView_;
    QPointer<QAbstractItemModel> model_;
};

}  // namespace crv::gui
