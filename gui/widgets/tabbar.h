#pragma once

#include "app/core/rvtypes.h"
#include "gui/core/animation.h"
#include "gui/widgets/abstractbutton.h"
#include "gui/widgets/rvwidget.h"

#include <QList>
#include <QSize>
#include <QString>

namespace crv::gui {

class TabBar;

// One tab: an upper-cased label whose colour turns to the accent while the
// pointer is on it, with a separator on its right unless it is the last.
class TabBarItem : public AbstractButton {
    Q_OBJECT

public:
    TabBarItem(TabBar* bar, int id, const QString& text);
    ~TabBarItem() override;

    int id() const override { return id_; }
    const QString& text() const { return text_; }
    bool isLast() const { return isLast_; }
    void setLast(bool last);
    QColor textColor() const { return textColor_.color(); }

protected:
    void stateChanged(int oldState) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int id_;
    QString text_;
    bool isLast_ = false;
    AnimatedColor textColor_;
};

// A row of equally sized tabs over a sliding accent underline. A selection
// is reported at once, also when the tab already was the current one.
class TabBar : public RVWidget {
    Q_OBJECT

public:
    TabBar(QWidget* parent, const QSize& itemSize);
    ~TabBar() override;

    void addItem(int id, const QString& text);
    void updateSize();
    int contentWidth() const;
    int contentHeight() const;
    // Schedules the tabs for deletion; the size stays.
    void clear();
    // The first tab with the id; nothing when none has it.
    void setCurrentItem(int id);
    void selectItem(TabBarItem* item);

    const QList<TabBarItem*>& items() const { return items_; }
    TabBarItem* currentItem() const { return currentItem_; }
    int indicatorPosition() const { return indicator_.value(); }
    bool isIndicatorMoving() const { return !indicator_.isFinished(); }

signals:
    void itemSelected(tint32 id);

public slots:
    void onItemClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize itemSize_;
    QList<TabBarItem*> items_;
    TabBarItem* currentItem_ = nullptr;
    AnimatedValue<int> indicator_;
    int indicatorHeight_;
};

}  // namespace crv::gui
