/*
 * Lists the readers of a message and paints them. The model holds the entries and answers by role
 * number; the delegate knows nothing of the entries and asks the index for role 259, the user
 * pointer, and role 287, the name. Both sides have to agree on these numbers and on the pointer's
 * type.
 */
#include "gui/lists/readstatus.h"

#include "base/model/rvuser.h"
#include "gui/lists/rowpainting.h"
#include "gui/lists/userdelegate.h"
#include "gui/painting/painting.h"
#include "gui/theme/style.h"

#include <QCoreApplication>
#include <QPainter>
#include <QStyleOptionViewItem>

namespace crv {

using base::RVUser;

ModelMessageReadStatus::ModelMessageReadStatus(base::Context* context)
    : QAbstractListModel(nullptr), base::ContextMember(context)
{
}

void ModelMessageReadStatus::setEntries(const QList<Entry>& entries)
{
    // The list is swapped between the two reset calls, so that attached views drop their old
    // indexes and read the row count anew.
    beginResetModel();
    entries_ = entries;
    endResetModel();
}

int ModelMessageReadStatus::rowCount(const QModelIndex&) const
{
    return int(entries_.size());
}

QVariant ModelMessageReadStatus::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() != 0 || index.row() < 0 ||
        index.row() >= entries_.size())
        return QVariant();
    const Entry& entry = entries_.at(index.row());
    switch (role) {
        case 259:
            // The pointer travels as void*, which has no room for const or for the type. A reader
            // of this role must cast back to exactly RVUser*, as the delegate does, and not to a
            // base class.
            return QVariant::fromValue(static_cast<void*>(const_cast<RVUser*>(entry.user)));
        case 264:
        case 287:
            if (entry.user)
                return entry.user->name();
            // A reader without a user object still gets a name: user id 42 reads "User #42".
            return QCoreApplication::translate("crv::ModelMessageReadStatus", "User #%0")
                .arg(QString::number(entry.userId));
        default:
            return QVariant();
    }
}

namespace gui {

ReadByDelegate::ReadByDelegate(QObject* parent) : QAbstractItemDelegate(parent) {}

QSize ReadByDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(-1, style.userList.rowHeight);
}

void ReadByDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const
{
    QPainter& p = *painter;
    const QRect& row = option.rect;
    const UserRowGeometry g(row);
    const QRect text(QPoint(g.textStart, g.lineTop),
                     QPoint(g.textRight, row.bottom() - style.userList.paddingY - style.px3));
    if (option.state & QStyle::State_MouseOver)
        p.fillRect(g.background, static_cast<const QBrush&>(style.userListHighlight));
    // Null for a reader known only by id. Such a row gets the placeholder avatar and no online
    // dot, while its name still comes from role 287.
    if (auto* user = static_cast<RVUser*>(index.data(259).value<void*>())) {
        paintPeerAvatar(p, user, g.avatar, style.fontBold16, 0, 0);
        paintOnlineDot(p, user, g.dot);
    } else {
        paintUnknownAvatar(p, g.avatar, style.fontBold16);
    }
    const Font& font = style.fontSemibold13;
    rows::setPen(p, style.black);
    rows::setFont(p, font);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               rows::elided(font, index.data(287).toString(), text.width() - style.px9));
}

}  // namespace gui
}  // namespace crv
