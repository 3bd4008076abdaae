#pragma once

#include "base/model/businessavailability.h"
#include "gui/widgets/dialog.h"
#include "gui/widgets/rvwidget.h"

#include <QList>
#include <QTimeEdit>

namespace crv::base {
class RVUser;
}

namespace crv::gui {

class Checkbox;
class IconButton;
class Label;

// A borderless time field: only its text shows.
class TimeEdit : public QTimeEdit {
    Q_OBJECT

public:
    explicit TimeEdit(QWidget* parent);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

// "Start" and "End" time fields with a delete mark.
class TimeIntervalInput : public RVWidget {
    Q_OBJECT

public:
    explicit TimeIntervalInput(QWidget* parent);

    // Shows the interval's local times.
    void setInterval(const base::RVTimeInterval& interval);
    // The fields' local times of today, stored as UTC.
    base::RVTimeInterval interval() const;

    TimeEdit* startEdit() const { return startEdit_; }
    TimeEdit* endEdit() const { return endEdit_; }
    IconButton* deleteButton() const { return deleteButton_; }

    QSize sizeHint() const override;

signals:
    void deleteClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Label* startLabel_;
    Label* endLabel_;
    TimeEdit* startEdit_;
    TimeEdit* endEdit_;
    IconButton* deleteButton_;
};

// One opening-time block: seven day boxes in the locale's week order above
// a time interval.
class BusinessHoursInput : public RVWidget {
    Q_OBJECT

public:
    explicit BusinessHoursInput(QWidget* parent);

    void setDays(const QList<Qt::DayOfWeek>& days);
    // The checked days in box order.
    QList<Qt::DayOfWeek> days() const;
    void setInterval(const base::RVTimeInterval& interval);
    base::RVTimeInterval interval() const;

    const QList<Checkbox*>& dayBoxes() const { return dayBoxes_; }
    TimeIntervalInput* intervalInput() const { return intervalInput_; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on);

    QSize sizeHint() const override;

signals:
    void deleteClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChildren();

    int margin_;
    bool highlighted_ = false;
    QList<Checkbox*> dayBoxes_;
    TimeIntervalInput* intervalInput_;
};

// Edits the weekly opening hours of the own business.
class BusinessHoursEditDialog : public ContextDialog {
    Q_OBJECT

public:
    class Content;

    explicit BusinessHoursEditDialog(base::RVUser* user);
    ~BusinessHoursEditDialog() override;

    void prepare() override;
    bool onAccept() override;
    int contentHeight() override;
    void layoutContent() override;
    // The reset frees the own user: the dialog goes unsaved.
    void onContextReset() override;

    Content* content() const { return content_; }

private:
    base::RVUser* user_;
    Content* content_;
};

class BusinessHoursEditDialog::Content : public RVWidget {
    Q_OBJECT

public:
    static constexpr int kMaxBlocks = 10;

    explicit Content(BusinessHoursEditDialog* dialog);

    void addInput(const base::RVTimeInterval& interval, const QList<Qt::DayOfWeek>& days);
    void setSchedule(const base::RVBusinessSchedule& schedule);
    base::RVBusinessSchedule schedule() const;
    void updateLayout(int width);
    int contentHeight() const;

    const QList<BusinessHoursInput*>& inputs() const { return inputs_; }
    IconButton* addButton() const { return addButton_; }

private:
    void removeInput(BusinessHoursInput* input);
    void updateAddButton();

    BusinessHoursEditDialog* dialog_;
    QList<BusinessHoursInput*> inputs_;
    IconButton* addButton_;
};

}  // namespace crv::gui
