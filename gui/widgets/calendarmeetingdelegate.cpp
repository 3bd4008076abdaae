/*
 * Lays out, paints and hit-tests the meeting rows of an item view. The constructor fixes the
 * button and "more" rectangles once; paint() and editorEvent() both shift them through
 * buttonArea() and moreArea(), so what is drawn and what reacts stay the same. hasActionButton()
 * likewise steers row height, drawing and clicks. The hover and press flags belong to the
 * delegate, not to a row: editorEvent() writes them, and paint() combines the hover flags with the
 * row's mouse-over state. The signals go out on release, and only if the press was on the same
 * row.
 */
#include "gui/widgets/calendarmeetingdelegate.h"

#include "app/core/textutils.h"
#include "base/context/context.h"
#include "base/context/contextmember.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/scheduledmeeting.h"
#include "gui/lists/calendarroles.h"
#include "gui/painting/painting.h"
#include "gui/theme/color.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantList>

#include <algorithm>

namespace crv::gui {

namespace {

int scaledSize(int base)
{
    return gui::scaled(base, gui::style.scale);
}

// The user records come from the account context the model belongs to.
base::RVModel* peerModelOf(const QAbstractItemModel* model)
{
    // A cross cast: it succeeds only when the model's class also derives from ContextMember.
    // Another model, or null, ends in a null result, and paintAvatars() then draws nothing.
    const auto* member = dynamic_cast<const base::ContextMember*>(model);
    base::Context* context = member ? member->context() : nullptr;
    return context ? context->model() : nullptr;
}

}  // namespace

// The style must be filled in before a delegate is built, as the sizes and both rectangles are
// computed here once and not again.
CalendarMeetingDelegate::CalendarMeetingDelegate(QObject* parent)
    : QAbstractItemDelegate(parent),
      margin_(gui::style.px5),
      timeColumnWidth_(scaledSize(40)),
      stripeWidth_(gui::style.px4),
      titleFont_(scaledSize(15), 0, 0),
      detailsFont_(gui::style.fontRegular14B)
{
    const MeetingListMetrics& list = gui::style.meetingList;
    // The left edge skips inset, time column, inset, stripe and inset. With an inset of 10, a
    // column of 40 and a stripe of 4 it is 74, the same sum as textLeft in paint().
    buttonRect_ = QRect(3 * list.inset + timeColumnWidth_ + stripeWidth_,
                        titleFont_->height + list.top + 2 * margin_ + detailsFont_->height,
                        list.buttonWidth, list.buttonHeight);
    // QRect takes inclusive corners, so this is exactly moreWidth wide. With an inset of 10 and a
    // width of 30 it spans x -40 to -11, which moreArea() shifts by the row's right edge.
    moreRect_ = QRect(QPoint(-(list.moreWidth + list.inset), list.top),
                      QPoint(-list.inset - 1, list.top + list.buttonHeight - 1));
}

CalendarMeetingDelegate::~CalendarMeetingDelegate() = default;

bool CalendarMeetingDelegate::hasActionButton(const QModelIndex& index) const
{
    // Tested first, so a chat hides the button even on an own meeting or an open request.
    if (index.data(CalendarHasChatRole).toBool())
        return false;
    return index.data(CalendarOwnMeetingRole).toBool() ||
           index.data(CalendarOpenRequestRole).toBool();
}

QRect CalendarMeetingDelegate::buttonArea(const QRect& row) const
{
    return buttonRect_.translated(row.topLeft());
}

QRect CalendarMeetingDelegate::moreArea(const QRect& row) const
{
    return moreRect_.translated(row.topRight());
}

QSize CalendarMeetingDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const MeetingListMetrics& list = gui::style.meetingList;
    // rowHeight is meant for a row with a button; the others give back the button's height and
    // px10. The answer depends on the roles, so a change to them can change the row's height.
    const int height = hasActionButton(index)
                           ? list.rowHeight
                           : list.rowHeight - (gui::style.px10 + list.buttonHeight);
    return QSize(-1, height);
}

void CalendarMeetingDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    const MeetingListMetrics& list = gui::style.meetingList;
    const QRect& r = option.rect;
    const int inset = list.inset;
    const int top = r.top() + list.top;
    // The hover flags do not say which row they refer to. Without this test, hovering one row's
    // button would highlight the button on every row.
    const bool underMouse = option.state & QStyle::State_MouseOver;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);

    QString buttonText;
    // An open request wins over an own meeting. hasActionButton() is true only if one of these two
    // roles is set, so a drawn button has a caption.
    if (index.data(CalendarOpenRequestRole).toBool())
        buttonText = tr("Join");
    else if (index.data(CalendarOwnMeetingRole).toBool())
        buttonText = tr("Start");

    // Start time, ending at the time column's right edge.
    const Font timeFont(scaledSize(17), 0, 0);
    const QString time = formatDateTime(
        QDateTime::fromSecsSinceEpoch(index.data(CalendarStartTimeRole).toLongLong()),
        QStringLiteral("hh:mm"));
    painter->setFont(timeFont->font);
    painter->setPen(gui::style.black->pen);
    painter->drawText(timeColumnWidth_ + inset - timeFont->metrics.horizontalAdvance(time),
                      top + timeFont->ascent, time);

    const int textLeft = 3 * inset + timeColumnWidth_ + stripeWidth_;
    const int fullWidth = (r.right() - r.left() + 1) - (textLeft + inset);
    // Only the title shares its line with the "more" button and the avatars; the details line
    // below may use fullWidth.
    const int narrowWidth = fullWidth - margin_ - list.moreWidth;
    const QVariantList participants = index.data(CalendarParticipantsRole).toList();
    const int shown = std::min<int>(int(participants.size()), 4);
    // Rounded down to an even side so that halving is exact. A moreWidth of 31 gives a side of 30
    // and a step of 20, so neighbours overlap by a third, and four avatars take 3 * 20 + 30 = 90.
    const int avatarSide = list.moreWidth & ~1;
    const int step = (4 * (avatarSide / 2)) / 3;
    const int avatarsWidth = (shown - 1) * step + avatarSide;
    // Avatars must take less than half of the title line, otherwise they are left out and the
    // title gets the space. At 90 wide they need a narrowWidth above 180.
    const bool roomForAvatars = narrowWidth > 2 * avatarsWidth;

    // Title and details.
    const int titleWidth = roomForAvatars ? narrowWidth - (margin_ + avatarsWidth) : narrowWidth;
    painter->setFont(titleFont_->font);
    painter->drawText(textLeft, top + titleFont_->ascent,
                      titleFont_->metrics.elidedText(index.data(CalendarTitleRole).toString(),
                                                     Qt::ElideRight, titleWidth));
    painter->setFont(detailsFont_->font);
    painter->setPen(gui::style.mediaInfoText->pen);
    painter->drawText(textLeft, top + titleFont_->height + margin_ + detailsFont_->ascent,
                      detailsFont_->metrics.elidedText(index.data(CalendarHostRole).toString(),
                                                       Qt::ElideRight, fullWidth));

    // Status stripe.
    const auto* meeting = static_cast<const base::meetings::ScheduledMeeting*>(
        index.data(CalendarMeetingRole).value<void*>());
    // A row without a meeting object gets its status from the role: 0 (orange) for an open
    // request, else 1. A status other than 0 and 2 takes the last colour.
    const int status =
        meeting ? meeting->status() : (index.data(CalendarOpenRequestRole).toBool() ? 0 : 1);
    const Color& stripe = status == 0   ? gui::style.orange
                          : status == 2 ? gui::style.amber
                                        : gui::style.unreadCounter2;
    painter->setPen(Qt::NoPen);
    painter->setBrush(stripe->brush);
    painter->drawRect(2 * inset + timeColumnWidth_, top, stripeWidth_,
                      titleFont_->height + margin_ + detailsFont_->height);

    // Now at the button's top edge, matching buttonRect_. Without a button the separator moves up
    // to here, plus one margin.
    int y = top + titleFont_->height + margin_ + detailsFont_->height + margin_;

    if (hasActionButton(index)) {
        const QRect button = buttonArea(r);
        const Color fill = underMouse && buttonHovered_ ? gui::style.unreadCounter.lighter(110)
                                                        : gui::style.unreadCounter;
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill->brush);
        painter->drawRoundedRect(button, list.buttonRadius, list.buttonRadius);
        painter->setPen(Qt::white);
        painter->setFont(gui::style.fontRegular14B->font);
        painter->drawText(button, Qt::AlignCenter, buttonText);
        y += list.buttonHeight + margin_;
    }

    const QRect more = moreArea(r);
    if (underMouse && moreHovered_) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(gui::style.separator->brush);
        // A circle as wide as the area, centred in its height: 30 wide and 36 high puts it 3 below
        // the top.
        painter->drawEllipse(QRect(more.left(), more.top() + (more.height() - more.width()) / 2,
                                   more.width(), more.width()));
    }
    if (const RVPixmap* dots = gui::style.pixmap(icons::kSvgThreeDots); dots && !dots->isNull()) {
        // The + 1 makes up for right() being the last pixel inside. For an area from 259 to 288
        // and an icon 10 wide, x is 273 - 5 + 1 = 269, leaving 10 pixels on both sides.
        const int x = (more.left() + more.right()) / 2 - dots->width() / 2 + 1;
        const int iconTop = (more.top() + more.bottom()) / 2 - dots->height() / 2 + 1;
        painter->drawPixmap(QRect(x, iconTop, dots->width(), dots->height()), dots->pixmap());
    }

    y += margin_;
    painter->setPen(gui::style.separator->pen);
    painter->drawLine(textLeft, y, textLeft + fullWidth, y);

    if (roomForAvatars && !participants.isEmpty())
        paintAvatars(painter, index, more, avatarSide, step, avatarsWidth);

    painter->restore();
}

void CalendarMeetingDelegate::paintAvatars(QPainter* painter, const QModelIndex& index,
                                           const QRect& more, int avatarSide, int step,
                                           int avatarsWidth) const
{
    base::RVModel* model = peerModelOf(index.model());
    if (!model)
        return;
    const QVariantList participants = index.data(CalendarParticipantsRole).toList();
    const Font avatarFont(scaledSize(12), 0, 0);
    // Starts far enough left that the full group ends margin_ before the "more" area; paint() has
    // shortened the title by the same amount.
    int x = more.left() - avatarsWidth - margin_;
    const int y = more.top() + more.height() / 2 - avatarSide / 2;
    int drawn = 0;
    for (const QVariant& id : participants) {
        // The id is cut to its low 32 bits and sign-extended before the lookup, so 4294967295 is
        // looked up as -1.
        base::RVUser* user = model->user(qint64(qint32(id.toLongLong())));
        // An unknown user takes no slot; the next one found moves into its place.
        if (!user)
            continue;
        paintPeerAvatar(*painter, user, QRect(x, y, avatarSide, avatarSide), avatarFont,
                        gui::style.px1, AvatarShape::Ellipse);
        x += step;
        ++drawn;
        // Four participants are all drawn. From five on, the fourth slot holds a counter instead:
        // with 7 participants, three avatars and "+4".
        if (drawn == 3 && participants.size() >= 5) {
            const QRect rest(x, y, avatarSide, avatarSide);
            painter->setPen(Qt::NoPen);
            painter->setBrush(gui::style.unreadCounter->brush);
            painter->drawEllipse(rest);
            painter->setPen(Qt::white);
            painter->setFont(avatarFont->font);
            painter->drawText(rest, Qt::AlignCenter,
                              QStringLiteral("+%0").arg(participants.size() - 3));
            break;
        }
    }
}

bool CalendarMeetingDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                          const QStyleOptionViewItem& option,
                                          const QModelIndex& index)
{
    const QEvent::Type type = event->type();
    // Must stay ahead of the cast below, which is valid only for mouse events.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return false;
    const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
    const QRect button = buttonArea(option.rect);
    const QRect dots = moreArea(option.rect);

    if (type == QEvent::MouseButtonPress) {
        // At most one of the two press flags gets set. A press elsewhere on the row sets neither,
        // but the row is still remembered for a plain click.
        if (!index.data(CalendarHasChatRole).toBool() && button.contains(pos) &&
            hasActionButton(index)) {
            buttonPressed_ = true;
            morePressed_ = false;
        } else {
            buttonPressed_ = false;
            morePressed_ = dots.contains(pos);
        }
        pressedIndex_ = index;
        return true;
    }

    if (type == QEvent::MouseMove) {
        const bool overButton = button.contains(pos);
        const bool overMore = dots.contains(pos);
        bool changed = overButton != buttonHovered_ || overMore != moreHovered_;
        buttonHovered_ = overButton;
        moreHovered_ = overMore;
        // Leaving the pressed area cancels that action for good, even if the pointer comes back.
        // The row stays pressed, so a release on it counts as a plain click.
        if (buttonPressed_ && !overButton) {
            buttonPressed_ = false;
            changed = true;
        } else if (morePressed_ && !overMore) {
            morePressed_ = false;
            changed = true;
        }
        // A press survives moves on its own row, so a little jitter keeps the
        // click; moving onto another row drops it.
        if (pressedIndex_.isValid() && index != pressedIndex_)
            pressedIndex_ = QModelIndex();
        // Makes attached views repaint the row, though no data has changed. Sent only when a flag
        // flips, so moves within one area cost no repaint.
        if (changed && model)
            emit model->dataChanged(index, index, {});
        return false;
    }

    // Copied because the member is reset before the signals go out. Slots then find the press
    // state already cleared, and still receive a valid index.
    const QModelIndex pressed = pressedIndex_;
    const bool onPressedRow = pressed.isValid() && index == pressed;
    // The button is checked again, as the roles may have changed since the press; if it is gone,
    // the release becomes a plain click.
    const bool accept = buttonPressed_ && button.contains(pos) && hasActionButton(index);
    const bool toMore = !accept && morePressed_ && dots.contains(pos);
    buttonPressed_ = false;
    morePressed_ = false;
    pressedIndex_ = QModelIndex();
    if (!onPressedRow)
        return false;
    if (accept)
        emit accepted(pressed);
    else if (toMore)
        emit more(pressed);
    else
        emit clicked(pressed);
    return true;
}

}  // namespace crv::gui
