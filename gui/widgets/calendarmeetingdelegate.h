#pragma once

#include "gui/theme/font.h"

#include <QAbstractItemDelegate>
#include <QModelIndex>
#include <QRect>

namespace crv::gui {

// One scheduled meeting or call per row of the calendar's day list: start
// time, status stripe, title, details, an optional "Join" or "Start" button,
// a "more" button and up to four overlapping participant avatars. Presses
// and releases on a row become `clicked`, `accepted` (the button) and `more`.
class CalendarMeetingDelegate : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit CalendarMeetingDelegate(QObject* parent = nullptr);
    ~CalendarMeetingDelegate() override;

    // False for a meeting that has its chat; else an own meeting or an open
    // request.
    bool hasActionButton(const QModelIndex& index) const;
    // The button and the "more" area on a row's rectangle.
    QRect buttonArea(const QRect& row) const;
    QRect moreArea(const QRect& row) const;
    QModelIndex pressedIndex() const { return pressedIndex_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

signals:
    void clicked(const QModelIndex& index);
    void accepted(const QModelIndex& index);
    void more(const QModelIndex& index);

private:
    void paintAvatars(QPainter* painter, const QModelIndex& index, const QRect& more,
                      int avatarSide, int step, int avatarsWidth) const;

    int margin_;
    int timeColumnWidth_;
    int stripeWidth_;
    Font titleFont_;
    Font detailsFont_;
    // Relative to the row's top-left.
    QRect buttonRect_;
    // Relative to the row's top-right corner.
    QRect moreRect_;
    bool buttonPressed_ = false;
    bool buttonHovered_ = false;
    bool morePressed_ = false;
    bool moreHovered_ = false;
    QModelIndex pressedIndex_;
};

}  // namespace crv::gui
