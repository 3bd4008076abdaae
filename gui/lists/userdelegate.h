#pragma once

#include "gui/lists/actiondelegate.h"

#include <QRect>
#include <QSet>
#include <QtGlobal>

namespace crv::base {
class RVUser;
}

namespace crv::gui {

class RVPixmap;

// Where the parts of a person row lie, from the style's user row metrics
// (inclusive edges of the row rectangle).
struct UserRowGeometry {
    explicit UserRowGeometry(const QRect& row);

    QRect avatar;
    QRect dot;  // the online dot, one pixel inside the avatar's bottom right
    int textStart = 0;
    int textRight = 0;
    int lineTop = 0;
    QRect background;  // the row less its bottom separator pixel
};

// A style pixmap that holds an image; null otherwise.
const RVPixmap* loadedPixmap(unsigned slot);
// The name on the first line, elided before the badge, and the badge after it.
void paintUserName(QPainter& p, const UserRowGeometry& row, const QString& name,
                   const RVPixmap* badge);
// The online dot of a user who is online.
void paintOnlineDot(QPainter& p, const base::RVUser* user, const QRect& dot);
// The action's place shared by the person rows: bottom right at the row's
// right less the 8 px gap, on the regular font's descent above the bottom.
QRect userRowActionRect(const QRect& row, const QRect& textRect);

// One user per row: avatar with the online dot, name with a badge, status
// line, the row action on hover, the server section's header and, in check
// mode, the check marks of a multiple choice.
class UserDelegate : public AbstractActionDelegate {
    Q_OBJECT

public:
    explicit UserDelegate(bool checkable = false, bool showAdminBadge = true,
                          QObject* parent = nullptr);

    // The owner's set of toggled user ids; read at every paint, never changed.
    void setToggledIds(const QSet<qint64>* ids) { toggledIds_ = ids; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool hasAction(const QModelIndex& index) const override;
    QRect actionRect(const QStyleOptionViewItem& option) const override;

private:
    bool checkable_;
    bool showAdminBadge_;
    const QSet<qint64>* toggledIds_ = nullptr;
};

}  // namespace crv::gui
