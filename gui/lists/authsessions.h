#pragma once

#include "gui/lists/actiondelegate.h"
#include "tl/core/containers.h"

#include <QAbstractListModel>

namespace tl::auth {
class TLAuthSession;
}

namespace crv {

// The account's signed-in sessions of the last answer, the current one left
// out.
class ModelAuthSessions : public QAbstractListModel {
    Q_OBJECT

public:
    using Sessions = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::auth::TLAuthSession>>;

    explicit ModelAuthSessions(QObject* parent);
    ~ModelAuthSessions() override;

    void setSessions(const Sessions& sessions);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    Sessions sessions_;
};

namespace gui {

// A session in three lines with "Terminate" at the right of the second,
// dimmed except on the row under the pointer.
class AuthSessionDelegate : public AbstractActionDelegate {
    Q_OBJECT

public:
    explicit AuthSessionDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool hasAction(const QModelIndex& index) const override;
    QRect actionRect(const QStyleOptionViewItem& option) const override;
};

}  // namespace gui
}  // namespace crv
