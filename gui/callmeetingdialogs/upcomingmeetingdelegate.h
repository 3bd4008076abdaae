#pragma once

#include <QAbstractItemDelegate>
#include <QModelIndex>
#include <QRect>
#include <QString>

namespace crv::gui {

// One upcoming meeting per row: start time, title, a third line from the
// model and a fixed meeting id line, with a "Start" button and a "more"
// button whose presses become signals.
class UpcomingMeetingDelegate : public QAbstractItemDelegate {
    Q_OBJECT

public:
    enum Role : int {
        MeetingRole = 288,
        IgnorePressRole = 291,
        ThirdLineRole = 294,
        StartShownRole = 295,
        StartTimeRole = 296,
    };

    explicit UpcomingMeetingDelegate(QObject* parent = nullptr);
    ~UpcomingMeetingDelegate() override;

    // The buttons of a row of that rectangle.
    QRect startRect(const QRect& row) const;
    QRect moreRect(const QRect& row, bool startShown) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

signals:
    void accepted(QModelIndex index);
    void more(QModelIndex index);

private:
    void clearPress();

    QString startText_;
    // Relative to the row's top-right corner.
    QRect startRect_;
    QRect moreRect_;
    bool startPressed_ = false;
    bool morePressed_ = false;
    QModelIndex pressedIndex_;
};

}  // namespace crv::gui
