#pragma once

#include "base/context/contextmember.h"

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QList>
#include <QtGlobal>

namespace crv {

namespace base {
class RVUser;
}

// Who has read a message: one row per reader, the user when the context's
// model knows it.
class ModelMessageReadStatus : public QAbstractListModel, public base::ContextMember {
public:
    struct Entry {
        qint64 userId = 0;
        const base::RVUser* user = nullptr;
    };

    explicit ModelMessageReadStatus(base::Context* context);

    void setEntries(const QList<Entry>& entries);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<Entry> entries_;
};

namespace gui {

// A reader: avatar (the question mark for an unknown user) and name.
class ReadByDelegate : public QAbstractItemDelegate {
public:
    explicit ReadByDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace gui
}  // namespace crv
