#pragma once

#include <QAbstractItemDelegate>
#include <QModelIndex>
#include <QRect>
#include <QString>

namespace crv::base {
class RVPeerData;
}

namespace crv::gui {

// The rows of the calls page, recent and scheduled calls alike: avatar,
// name, title, time with the kind icon and, on scheduled calls, the "more"
// button with an "Accept" button right of it on open requests. A press and
// release on the same button of the same row emits its signal; everything
// else is left to the view.
class ScheduledCallDelegate : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit ScheduledCallDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // An open request in the scheduled list.
    static bool hasAcceptButton(const QModelIndex& index);
    static bool isScheduledRow(const QModelIndex& index);
    // Relative to the row's right coordinate and top.
    QRect acceptButtonRect() const { return acceptRect_; }
    QRect moreButtonRect(const QModelIndex& index) const;
    // A button rectangle put on a row.
    static QRect placed(const QRect& relative, const QRect& row);

signals:
    void accepted(QModelIndex index);
    void more(QModelIndex index);

private:
    void paintRow(QPainter& p, const QStyleOptionViewItem& option, const QModelIndex& index,
                  const QString& buttonText, base::RVPeerData* peer, const QString& secondLine,
                  qint64 time, unsigned iconId) const;

    QRect acceptRect_;
    QRect moreRect_;
    bool pressedOnAccept_ = false;
    bool pressedOnMore_ = false;
    QModelIndex pressedIndex_;
};

}  // namespace crv::gui
