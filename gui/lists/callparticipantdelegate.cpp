/*
 * Paints one participant of a conference call from the roles of ModelConferenceParticipants,
 * either as a list row or as a tile. paint first draws halo, ring, avatar and video dot around one
 * square, then measures the state icons, places the name by what they leave free, and draws the
 * icons last. buildStateIcons and paintStateIcons share icons_, so the first has to run for the
 * same index before the second. Measures come from the global style, and the layout and moderation
 * flags pick the variant.
 */
#include "gui/lists/callparticipantdelegate.h"

#include "base/model/calleruser.h"
#include "base/model/conferencecall.h"
#include "gui/lists/conferenceparticipants.h"
#include "gui/lists/rowpainting.h"
#include "gui/lists/userdelegate.h"
#include "gui/painting/painting.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/rvpixmap.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

#include <QPainter>
#include <QStyleOptionViewItem>

namespace crv::gui {

namespace {

using Roles = ModelConferenceParticipants;

const QColor kHaloColor(34, 153, 221, 64);
const QColor kVideoDotColor(0x31, 0xbe, 0x5b);

int scaledBy(int base)
{
    return scaled(base, style.scale);
}

// A pixmap that is not loaded is skipped, so icons_ never holds null and the loops over it can
// dereference without a check.
void addIcon(QList<const RVPixmap*>& icons, unsigned slot)
{
    if (const RVPixmap* icon = loadedPixmap(slot))
        icons.append(icon);
}

}  // namespace

CallParticipantDelegate::CallParticipantDelegate(QObject* parent)
    : QAbstractItemDelegate(parent), iconSpacing_(style.px12)
{
}

QSize CallParticipantDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The width of -1 states no preference. With pxN equal to N at scale 1, a list row is 60 high:
    // 6 above the avatar of 42 and 12 below it.
    return QSize(-1, listLayout_ ? scaledBy(10) + style.px50 : scaledBy(115));
}

QSize CallParticipantDelegate::buildStateIcons(const QModelIndex& index) const
{
    icons_.clear();
    const bool screen = index.data(Roles::ScreenSharingRole).toBool();
    const bool camera = index.data(Roles::CameraActiveRole).toBool();
    // In a moderated call a raised hand replaces the camera and screen icons. Someone who neither
    // asks nor may speak gets at most the muted icon.
    if (moderated_) {
        if (index.data(Roles::RequestedToSpeakRole).toBool()) {
            addIcon(icons_, icons::kSvgCallRaiseHandActive22);
        } else if (index.data(Roles::AllowedToSpeakRole).toBool()) {
            if (screen)
                addIcon(icons_, icons::kSvgCallScreencastActive22);
            addIcon(icons_, camera ? icons::kSvgCallVideoOn22 : icons::kSvgCallSpeaker20);
        }
    } else {
        if (screen)
            addIcon(icons_, icons::kSvgCallScreencastActive22);
        // Outside moderation the camera slot is filled either way, on or off, while the screen
        // icon comes only with sharing.
        addIcon(icons_, camera ? icons::kSvgCallVideoOn22 : icons::kSvgCallVideoOff22);
    }
    if (index.data(Roles::AudioMutedRole).toBool())
        addIcon(icons_, icons::kSvgCallAudioOff22);
    if (icons_.isEmpty())
        return QSize(-1, -1);
    int width = 0;
    int height = 0;
    for (const RVPixmap* icon : std::as_const(icons_)) {
        width += icon->width();
        height = std::max(height, icon->height());
    }
    // Gaps lie between icons only, hence one less than their number: three icons of 20 with a
    // spacing of 12 give 60 + 24 = 84.
    width += iconSpacing_ * int(icons_.size() - 1);
    return QSize(width, height);
}

void CallParticipantDelegate::paintStateIcons(QPainter& p, const QRect& strip) const
{
    int x = strip.left();
    for (const RVPixmap* icon : std::as_const(icons_)) {
        // Each icon is centred in the height of the tallest: one of 20 in a strip of 22 starts 1
        // lower.
        rows::drawIcon(p, icon, x, strip.top() + (strip.height() - icon->height()) / 2);
        x += icon->width() + iconSpacing_;
    }
}

void CallParticipantDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    QPainter& p = *painter;
    const QRect& row = option.rect;
    const int L = row.left();
    const int T = row.top();
    const int W = row.width();

    auto* participant = static_cast<base::ConferenceCallParticipant*>(
        index.data(Roles::ParticipantRole).value<void*>());
    base::CallerUser* caller = participant ? participant->callerUser() : nullptr;

    QRect square;
    if (listLayout_) {
        const int side = style.px50 - style.px8;
        square = QRect(L + style.px16, T + style.px6, side, side);
    } else {
        const int side = style.px50;
        square = QRect(L + (W - side) / 2, T + style.px16, side, side);
    }
    const int side = square.width();

    const bool initiator = index.data(Roles::InitiatorRole).toBool();
    const bool subscribed = index.data(Roles::VideoSubscribedRole).toBool();
    const bool speaking = index.data(Roles::SpeakingRole).toBool();
    const bool match = index.data(Roles::FilterMatchRole).toBool();
    const int pulse = index.data(Roles::SpeakingPulseRole).toInt();

    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);

    // The halo under the ring; the ring swells and fades with the pulse.
    const bool hovered = option.state & QStyle::State_MouseOver;
    p.setPen(Qt::NoPen);
    // These are filled ellipses, not outlines. The avatar is painted over them afterwards, so the
    // order here decides that only their rims stay in view.
    if (speaking) {
        if (hovered) {
            const int g = listLayout_ ? style.px6 : style.px7;
            p.setBrush(kHaloColor);
            p.drawEllipse(square.adjusted(-g, -g, g, g));
        }
        QColor ring = style.online->color;
        // A pulse of 0 gives alpha 255, 50 gives 128 and 100 gives 1, so the ring is faintest when
        // it is widest.
        ring.setAlpha(255 - (254 * pulse) / 100);
        // Multiplying before the integer division keeps the steps in between: with px4 as 4 and
        // px2 as 2, a pulse of 50 gives 4 and 100 gives 6.
        const int g = style.px4 * pulse / 100 + style.px2;
        p.setBrush(ring);
        p.drawEllipse(square.adjusted(-g, -g, g, g));
    } else if (hovered) {
        const int g = listLayout_ ? style.px2 : style.px3;
        p.setBrush(kHaloColor);
        p.drawEllipse(square.adjusted(-g, -g, g, g));
    }

    if (caller)
        paintAvatar(p, caller->avatarProvider(), square, style.fontBold16, 0, 0);
    else
        paintUnknownAvatar(p, square, style.fontBold16);

    if (subscribed) {
        // With px5 as 5 and px2 as 2 the dot is 10 wide and starts 7 left of the last column, so
        // it overhangs the square by 2.
        const int d = style.px5 + style.px2;
        p.setPen(QColor(Qt::black));
        p.setBrush(kVideoDotColor);
        p.drawEllipse(QRect(square.right() - d, square.bottom() - d, 2 * style.px5, 2 * style.px5));
    }

    // This must come before the text is placed, since the strip's size narrows or lifts the name,
    // and it also fills icons_ for the painting at the end.
    const QSize strip = buildStateIcons(index);
    const int sw = strip.width();
    const int sh = strip.height();

    const Font& font = style.fontSemibold13;
    const int h = font->height;
    const RVPixmap* creator = initiator ? loadedPixmap(icons::kSvgCallCreator) : nullptr;
    const int c = creator ? creator->width() + style.px5 : 0;
    // A wide list row has the icons at the right end of the name's line; a narrower one has them
    // below the name.
    const bool wide = W > scaledBy(200);

    int textTop = 0;
    int textLeft = 0;
    int textRight = 0;
    if (listLayout_) {
        // v is the height taken below the name, so name and strip are centred on the avatar as one
        // block. With side 42, name height 18 and strip 22, v is 30 and the name starts 3 above
        // the avatar; in a wide row it starts 12 below the avatar's top.
        const int v = wide ? 0 : style.px8 + sh;
        const int x = wide ? style.px8 + sw : 0;
        textTop = square.top() + (side - v - h) / 2;
        textLeft = square.right() + style.px12 + c;
        textRight = square.left() + W - 2 * style.px12 - 2 - x;
    } else {
        textTop = square.bottom() + style.px8;
        textLeft = L + c + style.px12;
        textRight = L + W - style.px12 - 1;
    }
    // Right and bottom are inclusive here, as in QRect, hence the -1 here and the +1 in the width
    // given to the eliding.
    const int textBottom = textTop + h - 1;
    const QString name = caller ? rows::elided(font, caller->name(), textRight - textLeft + 1)
                                : QStringLiteral("???");

    if (creator) {
        // In a tile, mark and name are centred together, measured with the elided name. For W 120,
        // c 20 and a name of 60 the mark starts at 20 and the name at 40, which is where centring
        // in the text rectangle puts it.
        const int markX =
            listLayout_ ? textLeft - c : L + (W - c - font->metrics.horizontalAdvance(name)) / 2;
        rows::drawIcon(p, creator, markX, textTop + (h - creator->height()) / 2);
    }

    if (match)
        p.setPen(style.accent->color.lighter(120));
    else
        p.setPen(QColor(Qt::white));
    rows::setFont(p, font);
    const QRect text(QPoint(textLeft, textTop), QPoint(textRight, textBottom));
    p.drawText(
        text,
        listLayout_ ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignHCenter | Qt::AlignTop),
        name);

    QPoint stripAt;
    if (listLayout_ && wide)
        stripAt = QPoint(L + W - sw - style.px8, textTop + (h - sh) / 2);
    else if (listLayout_)
        stripAt = QPoint(textLeft - c, textBottom + style.px8);
    else
        stripAt = QPoint(L + (W - sw) / 2, textBottom + style.px8 - style.px2);
    // Without icons the size is -1 by -1, but then the loop has nothing to draw and the rectangle
    // is not used.
    paintStateIcons(p, QRect(stripAt, strip));

    p.restore();
}

}  // namespace crv::gui
