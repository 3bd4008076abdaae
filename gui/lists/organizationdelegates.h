#pragma once

#include <QAbstractItemDelegate>

namespace crv::gui {

// One row per organisation of the organisation models (through their
// proxy): avatar, name coloured by the account's registration state and the
// unread badge; the separator row is a section header. No state.
class OrganizationDelegate : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit OrganizationDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// One square tile per organisation: the avatar centred above the name, the
// unread badge on the avatar's bottom edge. No state.
class OrganizationGridDelegate : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit OrganizationGridDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace crv::gui
