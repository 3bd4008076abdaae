#pragma once

#include <QAbstractItemDelegate>

namespace crv::base {
class HistoryBaseMessage;
class RVBusinessCard;
class RVPeerData;
}  // namespace crv::base

namespace crv::gui {

// Paints the rows of the chat lists and of the searches of the chats and
// channels pages: conversations and bots, people, messages and business
// cards, the section headers and the "See more.." rows. Everything comes from
// the row's roles and the style; "selected" is the row of the conversation
// open in the chat view, never the view's selection.
class CommonDelegate : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit CommonDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    void paintChatRow(QPainter& p, const QStyleOptionViewItem& option, const QModelIndex& index,
                      base::RVPeerData* peer, bool selected) const;
    void paintUserRow(QPainter& p, const QStyleOptionViewItem& option, base::RVPeerData* peer,
                      bool selected) const;
    void paintMessageRow(QPainter& p, const QStyleOptionViewItem& option,
                         const base::HistoryBaseMessage* message) const;
    void paintBusinessCardRow(QPainter& p, const QStyleOptionViewItem& option,
                              const base::RVBusinessCard* card, const QString& category) const;
    void paintSeeMoreRow(QPainter& p, const QStyleOptionViewItem& option) const;
};

}  // namespace crv::gui
