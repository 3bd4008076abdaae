#pragma once

#include "gui/widgets/scrollarea.h"

#include <QListView>

namespace crv::gui {

// A list of model rows without frame, focus or native scroll bars, scrolled
// per pixel, with the overlay scroll bar, optional separator lines and a
// grey text while it has no rows. Presses also reach the parent widget.
class ListView : public QListView {
public:
    enum Flag {
        HandCursor = 0x1,
        HideScrollBarOnLeave = 0x2,
        TopLineWhenScrolled = 0x4,
        BottomLineWhenMore = 0x8,
        TopLine = 0x10,
        BottomLine = 0x20,
        HoverSelects = 0x40,
    };

    explicit ListView(QWidget* parent = nullptr, int flags = 0);
    ~ListView() override;

    void setEmptyText(const QString& text);
    QString emptyText() const { return emptyText_; }
    ScrollBar* overlayScrollBar() { return scrollBar_; }

    void doItemsLayout() override;
    // A model deleted before the view takes the view's selection with it.
    void setModel(QAbstractItemModel* model) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void scheduleFollow();
    void followPointer();

    QString emptyText_;
    int flags_;
    ScrollBar* scrollBar_;
    bool followPending_ = false;
    QMetaObject::Connection modelGone_;
};

}  // namespace crv::gui
