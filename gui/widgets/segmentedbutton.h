#pragma once

#include "app/core/rvtypes.h"
#include "gui/theme/color.h"
#include "gui/widgets/rvwidget.h"

#include <QList>
#include <QPair>
#include <QStringList>

namespace crv::gui {

class AbstractButton;
class RVPixmap;

// A row of equally sized buttons of which exactly one is selected. The kind
// chooses the button class: 0 flat buttons, 1 text buttons, 2 text buttons
// with counters, 3 icon buttons with text beside, 4 with text below, 5 icon
// buttons with counters.
class SegmentedButton : public RVWidget {
    Q_OBJECT

public:
    using IconPair = QPair<const RVPixmap*, const RVPixmap*>;

    SegmentedButton(QWidget* parent, const QStringList& labels, const Color& selectedColor,
                    const Color& normalColor, int margin, int verticalPadding, int kind,
                    const QList<IconPair>& icons = {});
    ~SegmentedButton() override;

    // Selects without a signal; an index outside the list is ignored.
    void setCurrentIndex(int index);
    int currentIndex() const;
    AbstractButton* segment(int index) const;
    void setSegmentVisible(int index, bool visible);
    int kind() const { return kind_; }

signals:
    void segmentSelected(tint32 index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void onToggled(int index, bool checked);
    void layoutSegments();

    int kind_;
    Color normalColor_;
    int margin_;
    QList<AbstractButton*> segments_;
    AbstractButton* current_ = nullptr;
};

}  // namespace crv::gui
