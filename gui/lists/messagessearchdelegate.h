#pragma once

#include <QAbstractItemDelegate>

namespace crv::gui {

// Paints a search inside one conversation: the conversation header, the row
// with the number of matches and one row per message found.
class MessagesSearchDelegate : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit MessagesSearchDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace crv::gui
