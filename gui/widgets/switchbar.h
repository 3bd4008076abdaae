#pragma once

#include "app/core/rvtypes.h"
#include "gui/core/animation.h"
#include "gui/theme/color.h"
#include "gui/theme/font.h"
#include "gui/widgets/abstractbutton.h"
#include "gui/widgets/rvwidget.h"

#include <QList>
#include <QSize>
#include <QString>

namespace crv::gui {

class SwitchBar;

// One segment of a switch bar: its text takes the accent colour while it is
// checked.
class SwitchBarItem : public AbstractButton {
    Q_OBJECT

public:
    SwitchBarItem(SwitchBar* bar, int id, const QString& text, const Font& font,
                  const Color& textColor, bool uppercase);
    ~SwitchBarItem() override;

    int id() const override { return id_; }
    const QString& text() const { return text_; }
    QColor color() const { return color_.color(); }

protected:
    void stateChanged(int oldState) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int id_;
    QString text_;
    AnimatedColor color_;
    Font font_;
    Color textColor_;
};

// Equally sized text segments over a grey track with a sliding accent
// indicator. A selection is reported once the indicator has arrived; a
// silent selection moves it at once and reports nothing.
class SwitchBar : public RVWidget {
    Q_OBJECT

public:
    SwitchBar(QWidget* parent, const QSize& itemSize, int indicatorHeight, const Font& font,
              const Color& textColor, bool uppercase);
    ~SwitchBar() override;

    void addItem(int id, const QString& text);
    // Gives every segment a new width and resizes the bar; the indicator
    // keeps to the current segment without reporting it again.
    void setItemWidth(int width);
    int itemWidth() const { return itemSize_.width(); }
    void updateSize();
    void layoutItems();
    int contentWidth() const;
    int contentHeight() const;
    // Schedules the segments for deletion; the size stays.
    void clear();
    // Nothing, keeping the silent flag, when no segment has the id.
    void setCurrentItem(int id, bool silent);
    // Silently back to the segment current before the last selection.
    void restorePreviousItem();
    void selectItem(SwitchBarItem* item);

    const QList<SwitchBarItem*>& items() const { return items_; }
    SwitchBarItem* currentItem() const { return currentItem_; }
    SwitchBarItem* previousItem() const { return previousItem_; }
    int indicatorPosition() const { return indicator_.value(); }

signals:
    void itemSelected(tint32 id);

public slots:
    void onItemClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onIndicatorChanged();

    QSize itemSize_;
    QList<SwitchBarItem*> items_;
    SwitchBarItem* currentItem_ = nullptr;
    SwitchBarItem* previousItem_ = nullptr;
    bool silent_ = false;
    AnimatedValue<int> indicator_;
    int indicatorHeight_;
    Font font_;
    Color textColor_;
    bool uppercase_;
};

}  // namespace crv::gui
