#pragma once

#include <QAbstractItemDelegate>
#include <QModelIndex>
#include <QRect>

namespace crv::gui {

struct MeetingListMetrics;

// One scheduled meeting per row of the meetings models: title, start time
// with the invitation or meeting badge, host, an optional "Join" or "Start"
// button and a "more" button. The compact form shows the time with a
// countdown instead of the weekday and date. Presses and releases become
// `clicked` (the row), `accepted` (the button) and `more`.
class MeetingDelegate : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit MeetingDelegate(bool compact, QObject* parent = nullptr);
    ~MeetingDelegate() override;

    bool isCompact() const { return compact_; }
    // No chat, and one's own meeting or an open request.
    static bool hasActionButton(const QModelIndex& index);
    // Relative to the row's right edge and top.
    QRect buttonRect() const { return buttonRect_; }
    QRect moreRect(const QModelIndex& index) const;
    // The badge column left of the time, scaled.
    static int badgeColumn();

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
    const MeetingListMetrics& metrics() const;
    void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                  const QString& buttonText) const;

    bool compact_;
    QRect buttonRect_;
    QRect moreRect_;
    bool pressedOnButton_ = false;
    bool pressedOnMore_ = false;
    QModelIndex pressedIndex_;
};

}  // namespace crv::gui
