/*
 * Lists a conference's participants and reports the id of the one picked. The participants pass
 * from a source model through a sorting or filtering proxy to the list view, whose delegate paints
 * each row from the participant pointer the model hands out. The view's selection is the only
 * record of the choice: the constructor sets it, and canAccept and onAccept read it back.
 */
#include "gui/callscreens/conferenceparticipantsdialog.h"

#include "base/model/calleruser.h"
#include "base/model/conferencecall.h"
#include "gui/lists/conferenceparticipants.h"
#include "gui/painting/painting.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/listview.h"

#include <QItemSelectionModel>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace crv::gui {

namespace {

constexpr int kRowHeight = 55;
constexpr int kAvatar = 38;

int s(int value)
{
    return scaled(value, gui::style.scale);
}

// The model passes the pointer as void*, so the cast must name exactly the type it stored. An
// invalid index has no data and gives null.
base::ConferenceCallParticipant* participantAt(const QModelIndex& index)
{
    return static_cast<base::ConferenceCallParticipant*>(
        index.data(ModelConferenceParticipants::ParticipantRole).value<void*>());
}

}  // namespace

ConferenceParticipantsDelegate::ConferenceParticipantsDelegate(QObject* parent)
    : QAbstractItemDelegate(parent)
{
}

QSize ConferenceParticipantsDelegate::sizeHint(const QStyleOptionViewItem&,
                                               const QModelIndex&) const
{
    // Just the height is fixed; -1 leaves the width to the view.
    return QSize(-1, s(kRowHeight));
}

void ConferenceParticipantsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    QPainter& p = *painter;
    const QRect row = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    const QColor selection(0xdc, 0xef, 0xe6);
    // The view uses one painter for all rows, so the font, pen and hints set here must not leak
    // into the next.
    p.save();
    // The combined state comes first, or a selected row would show no reaction to the mouse.
    if (selected && hovered)
        p.fillRect(row, selection.darker(105));
    else if (selected)
        p.fillRect(row, selection);
    else if (hovered)
        p.fillRect(row, QColor(232, 237, 242));
    p.setRenderHint(QPainter::Antialiasing, true);

    base::ConferenceCallParticipant* participant = participantAt(index);
    base::CallerUser* caller = participant ? participant->callerUser() : nullptr;
    // At scale 1 the avatar leaves 7 px above and 10 below in the row of 55.
    const QRect avatar(row.left() + s(8), row.top() + s(7), s(kAvatar), s(kAvatar));
    // A row without a participant or user is still painted, with a placeholder picture and name.
    if (caller)
        paintAvatar(p, caller->avatarProvider(), avatar, gui::style.fontBold16, 0, 0);
    else
        paintUnknownAvatar(p, avatar, gui::style.fontBold16);

    const Font& font = gui::style.fontSemibold13;
    const int h = font->height;
    // QRect's right is the last column inside, hence the + 1: at scale 1 in a row starting at 0,
    // the avatar ends at 45 and the text begins at 46 + 6 = 52.
    const int left = avatar.right() + 1 + int(std::lround(s(12) / 2.0));
    // Centres the text on the avatar, rounding halves up: a font height of 17 gives (38 - 17) / 2
    // = 10.5, so 11 px below the avatar's top.
    const int top = avatar.top() + int(std::lround((avatar.height() - h) / 2.0));
    // Both corners belong to the rectangle, hence the - 1. The name stops short of the row's right
    // end and is elided to this width.
    const QRect text(QPoint(left, top), QPoint(row.right() - s(35), top + h - 1));
    const QString name =
        caller ? font->metrics.elidedText(caller->name(), Qt::ElideRight, text.width())
               : QStringLiteral("???");
    p.setFont(font->font);
    p.setPen(QColor(Qt::black));
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, name);
    p.restore();
}

ConferenceParticipantsDialog::ConferenceParticipantsDialog(base::ConferenceCall* call,
                                                           const QString& title,
                                                           const QString& acceptText,
                                                           const QString& cancelText,
                                                           bool excludeSelf, bool videoOnly)
    : ContextDialog(title, acceptText, cancelText, DialogMetrics(gui::style.scale, 300, 0, 30, 30)),
      model_(new ModelConferenceParticipants(this)),
      proxy_(nullptr),
      view_(new ListView(this, ListView::HandCursor | ListView::HideScrollBarOnLeave))
{
    model_->setHideSelf(excludeSelf);
    model_->setConferenceCall(call);
    // The proxy decides what is listed: only participants with active video, or all of the model's
    // in order.
    if (videoOnly)
        proxy_ = new ModelVideoActiveConferenceParticipants(model_, this);
    else
        proxy_ = new ModelOrderedConferenceParticipants(model_, this);
    // A view does not own its delegate, so the delegate gets the view as its parent to be deleted
    // with it.
    view_->setItemDelegate(new ConferenceParticipantsDelegate(view_));
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setModel(proxy_);
    // Has to follow setModel, which gives the view a new selection model. In an empty list the
    // index is invalid and nothing is selected, so canAccept says no.
    view_->selectionModel()->select(proxy_->index(0, 0), QItemSelectionModel::Select);
}

ConferenceParticipantsDialog::~ConferenceParticipantsDialog() = default;

bool ConferenceParticipantsDialog::canAccept()
{
    return view_->selectionModel()->hasSelection();
}

// Fails without a signal when nothing is selected or the row has no participant. Single selection
// makes the first index the only choice.
bool ConferenceParticipantsDialog::onAccept()
{
    const QModelIndexList rows = view_->selectionModel()->selectedIndexes();
    if (rows.isEmpty())
        return false;
    base::ConferenceCallParticipant* participant = participantAt(rows.first());
    if (!participant)
        return false;
    emit participantSelected(participant->id());
    return true;
}

bool ConferenceParticipantsDialog::onCancel()
{
    emit canceled();
    return true;
}

// Room for at least two rows: at scale 1 one participant gives 110 and five give 275. The source
// model is counted, so the height does not shrink when the proxy lists fewer.
int ConferenceParticipantsDialog::contentHeight()
{
    return s(kRowHeight) * std::max(2, model_->rowCount());
}

void ConferenceParticipantsDialog::layoutContent()
{
    view_->setGeometry(0, 0, width(), height());
}

}  // namespace crv::gui
