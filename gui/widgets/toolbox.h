#pragma once

#include "app/core/rvtypes.h"
#include "gui/core/animation.h"
#include "gui/theme/color.h"
#include "gui/theme/font.h"
#include "gui/theme/rvpixmap.h"
#include "gui/widgets/abstractbutton.h"
#include "gui/widgets/rvanimatedwidget.h"
#include "gui/widgets/rvwidgetshadow.h"

#include <QList>
#include <QMargins>
#include <QSize>
#include <QTimer>

namespace crv::gui {

// A small floating panel that fades in when it pops up, fades out when asked
// or when its auto-hide timer fires, and stays open while the pointer is on
// it. Subclasses give the content size, lay out and paint the content.
class ToolBox : public RVAnimatedWidget, public RVWidgetShadowImpl {
    Q_OBJECT

public:
    explicit ToolBox(QWidget* parent);
    ~ToolBox() override;

    void updateSize();
    // Restarts the auto-hide timer (0: none) and fades in when hidden.
    void popup(int delay);
    // 0 fades out at once.
    void hideDelayed(int delay);
    void fadeOut();

    void setHideOnLeave(bool hide) { hideOnLeave_ = hide; }
    bool hideOnLeave() const { return hideOnLeave_; }
    void setShadowEnabled(bool enabled) { RVWidgetShadowImpl::setShadowEnabled(enabled); }
    void setContentMargins(const QMargins& margins) { contentMargins_ = margins; }
    const QMargins& contentMargins() const { return contentMargins_; }
    QRect contentRect() const;

    const QTimer& autoHideTimer() const { return autoHideTimer_; }

signals:
    void fadedOut();

protected:
    virtual void aboutToShow() {}
    virtual int contentWidth() const = 0;
    virtual int contentHeight() const = 0;
    virtual void layoutContent() {}
    virtual void paintContent(QPainter& painter);

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QTimer autoHideTimer_;
    QMargins contentMargins_;
    bool hideOnLeave_ = true;
};

class MenuToolBox;

// One row of a menu box: an optional icon, a text and a separator under it
// unless it is the last active row.
class MenuToolBoxItem : public AbstractButton {
    Q_OBJECT

public:
    MenuToolBoxItem(MenuToolBox* box, int id, const QString& text, const Font& font,
                    const Color& textColor, const RVPixmap& icon, int iconBox, bool colorize);
    ~MenuToolBoxItem() override;

    int id() const override { return id_; }
    const QString& text() const { return text_; }
    bool isLast() const { return isLast_; }
    void setLast(bool last);
    QColor background() const { return background_.color(); }

protected:
    void stateChanged(int oldState) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int id_;
    QString text_;
    Font font_;
    Color textColor_;
    int iconBox_;
    bool colorize_;
    bool isLast_ = false;
    RVPixmap icon_;
    RVPixmap hoverIcon_;
    AnimatedColor background_;
};

// A tool box listing clickable rows of one size; a click fades it out over
// 50 ms and reports the row's id.
class MenuToolBox : public ToolBox {
    Q_OBJECT

public:
    MenuToolBox(QWidget* parent, const QSize& itemSize);
    ~MenuToolBox() override;

    void addItem(int id, const QString& text, const RVPixmap& icon = RVPixmap(), int iconBox = -1,
                 bool colorize = false);
    // The index must be a valid row index.
    void setItemActive(int index, bool active);
    bool hasNoActiveItem() const;
    // Schedules the rows for deletion; the size stays.
    void clear();
    void setFont(const Font& font) { font_ = font; }
    void setTextColor(const Color& color) { textColor_ = color; }
    QSize contentSize() const { return QSize(contentWidth(), contentHeight()); }
    const QList<MenuToolBoxItem*>& items() const { return items_; }

signals:
    void itemSelected(tint32 id);

public slots:
    void onItemClicked();

protected:
    int contentWidth() const override;
    int contentHeight() const override;
    void layoutContent() override;
    void showChildren() override;

private:
    void markLast();

    QSize itemSize_;
    QList<MenuToolBoxItem*> items_;
    Font font_;
    Color textColor_;
};

}  // namespace crv::gui
