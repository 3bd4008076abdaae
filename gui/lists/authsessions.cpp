/*
 * Lists an account's sessions and draws their rows, the two halves joined by plain role numbers.
 * setSessions takes a whole answer at once and drops the session that belongs to the key in use;
 * data then turns a session's fields into display values under roles 256 to 261. The delegate's
 * paint asks for 257, 258, 260 and 261 by number, so a role changed in data must change there too.
 */
#include "gui/lists/authsessions.h"

#include "app/core/textutils.h"
#include "base/model/tltext.h"
#include "config/authkeyrecord.h"
#include "config/globalconfig.h"
#include "gui/painting/painting.h"
#include "gui/theme/style.h"
#include "tl/schema/auth/sessions.h"

#include <QDateTime>
#include <QPainter>
#include <QStyleOptionViewItem>

namespace crv {

namespace {

// The row must be in range, as both callers ensure. An empty pointer gives null, which the callers
// have to check.
tl::auth::TL_authSession* sessionAt(const ModelAuthSessions::Sessions& sessions, int row)
{
    const QSharedPointer<tl::auth::TLAuthSession>& session = sessions.at(row);
    return session ? session->asAuthSession() : nullptr;
}

}  // namespace

ModelAuthSessions::ModelAuthSessions(QObject* parent) : QAbstractListModel(parent) {}

ModelAuthSessions::~ModelAuthSessions() = default;

void ModelAuthSessions::setSessions(const Sessions& sessions)
{
    beginResetModel();
    sessions_ = sessions;
    const config::AuthKeyRecord& record = config::authKeyRecord();
    // Without a key the id is 0 and no row is removed; the same holds while the record's expiry is
    // not positive.
    const quint64 keyId = record.key ? record.key->keyId() : 0;
    if (keyId != 0 && record.expiry > 0) {
        for (int row = 0; row < sessions_.size(); ++row) {
            const tl::auth::TL_authSession* session = sessionAt(sessions_, row);
            if (session && quint64(session->authKeyId.value) == keyId) {
                // Later row numbers shift once a row is gone, so the loop stops at the first
                // match. Inside the reset the removal needs no row signals of its own.
                sessions_.removeAt(row);
                break;
            }
        }
    }
    endResetModel();
}

int ModelAuthSessions::rowCount(const QModelIndex&) const
{
    return int(sessions_.size());
}

QVariant ModelAuthSessions::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() != 0 || index.row() < 0 ||
        index.row() >= sessions_.size())
        return QVariant();
    const tl::auth::TL_authSession* session = sessionAt(sessions_, index.row());
    // Such a row still counts in rowCount, so it keeps its place in the list with empty texts.
    if (!session)
        return QVariant();
    switch (role) {
        case 256:
            return QVariant::fromValue(quint64(session->authKeyId.value));
        case 257: {
            const QString app = base::fromTLstring(session->appTitle);
            return app.isEmpty() ? tr("unknown app") : app;
        }
        case 258: {
            const QString device = base::fromTLstring(session->deviceTitle);
            return device.isEmpty() ? tr("unknown device") : device;
        }
        case 259:
            return int(session->authTime.value);
        // The same moment as role 259, as text in local time: 1700000000 reads "14.11.23 22:13"
        // where local time is UTC.
        case 260:
            return formatDateTime(QDateTime::fromSecsSinceEpoch(session->authTime.value),
                                  QStringLiteral("dd.MM.yy hh:mm"));
        case 261:
            return base::fromTLstring(session->authLocation);
        default:
            return QVariant();
    }
}

namespace gui {

AuthSessionDelegate::AuthSessionDelegate(QObject* parent) : AbstractActionDelegate(parent, false)
{
    setAction(RowAction{tr("Terminate"), style.accent});
}

QSize AuthSessionDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(-1, style.sessionList.rowHeight);
}

bool AuthSessionDelegate::hasAction(const QModelIndex&) const
{
    return true;
}

QRect AuthSessionDelegate::actionRect(const QStyleOptionViewItem& option) const
{
    const SessionListMetrics& m = style.sessionList;
    QRect out(QPoint(0, 0), actionTextRect().size());
    // The right edge is the one paint gives the content. The top skips the first text line: with a
    // row top of 100, a spacing of 6 and a font height of 18 it lies at 124.
    out.moveTopRight(QPoint(option.rect.right() - m.paddingX - style.px8,
                            option.rect.top() + m.spacing + style.fontSemibold13->height));
    return out;
}

void AuthSessionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    QPainter& p = *painter;
    const SessionListMetrics& m = style.sessionList;
    const QRect& row = option.rect;
    const QRect content(QPoint(row.left() + m.paddingX, row.top() + m.spacing),
                        QPoint(row.right() - m.paddingX - style.px8, row.bottom() - m.spacing));
    paintSessionRow(p, content, index.data(257).toString(), index.data(258).toString(),
                    index.data(260).toString(), index.data(261).toString(), false);
    // The opacity changes after the texts are drawn, so the action alone is dimmed. It must return
    // to 1.0, or whatever is drawn next with this painter would be faded too.
    const bool hovered = option.state & QStyle::State_MouseOver;
    if (!hovered)
        p.setOpacity(0.65);
    paintAction(painter, option, index);
    p.setOpacity(1.0);
}

}  // namespace gui
}  // namespace crv
