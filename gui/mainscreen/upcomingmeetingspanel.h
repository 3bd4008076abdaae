#pragma once

#include "gui/widgets/rvwidget.h"

#include <QDate>
#include <QRect>
#include <QTimer>

namespace crv::base {
class Context;
namespace meetings {
class ScheduledMeeting;
}
}  // namespace crv::base

namespace crv {
class ModelMeetingsProxy;
}

namespace crv::gui {

class Label;
class ListView;
class MeetingDelegate;
class TextButton;

// The home screen's list of the meetings still to come on one day, with a
// prompt to schedule one when there are none.
class UpcomingMeetingsPanel : public RVWidget {
    Q_OBJECT

public:
    static constexpr int kRepaintMs = 10000;

    UpcomingMeetingsPanel(QWidget* parent, base::Context* context);
    ~UpcomingMeetingsPanel() override;

    // Only meetings starting on that local day are listed.
    void setDate(const QDate& day);

    ModelMeetingsProxy* meetings() const { return meetings_; }
    ListView* listView() const { return list_; }
    Label* emptyLabel() const { return emptyLabel_; }
    TextButton* scheduleButton() const { return scheduleButton_; }
    const QTimer& repaintTimer() const { return repaintTimer_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshVisibility();
    // The row's meeting in the panel's context, or null.
    base::meetings::ScheduledMeeting* meetingOf(const QModelIndex& index) const;
    void onAccepted(const QModelIndex& index);
    // The meeting's actions menu at the cursor.
    void onMore(const QModelIndex& index);
    // The vertical start of the centred empty-state block.
    int emptyBlockTop() const;

    base::Context* context_;
    ModelMeetingsProxy* meetings_;
    QTimer repaintTimer_;
    QRect headerRect_;
    QRect listRect_;
    Label* emptyLabel_;
    TextButton* scheduleButton_;
    ListView* list_;
    MeetingDelegate* delegate_;
};

}  // namespace crv::gui
