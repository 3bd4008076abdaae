/*
 * Draws avatars, titles, rounded boxes with shadows, loading rings, arrows and list rows through a
 * painter that the caller owns. paintAvatar tries a loaded photo first and falls back to initials
 * on a coloured shape; peer avatars, titles and avatarPixmap build on it. The title functions
 * share one layout, which receives the avatar drawing as a callable. A rounded box is laid down in
 * a fixed order of shadow, fills and corner images, and its shadow is put together from slices in
 * a static cache when the painter's state allows it. Pen, brush and font may stay changed after a
 * call, while the caller's antialiasing hint is put back.
 */
#include "gui/painting/painting.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QTransform>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "app/core/textutils.h"
#include "base/model/avatarowner.h"
#include "base/model/businessinfo.h"
#include "base/model/calleruser.h"
#include "base/model/organization.h"
#include "base/model/peerdata.h"
#include "base/model/photo.h"
#include "base/model/photomedia.h"
#include "base/model/rvuser.h"
#include "gui/core/images.h"
#include "gui/text/richtext.h"
#include "gui/theme/cornerimages.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/rvpixmap.h"
#include "gui/theme/style.h"

namespace crv::gui {

namespace {

// Puts the painter's antialiasing back when it goes out of scope.
class AntialiasingGuard {
public:
    // The hint is read here, so the guard has to be made before setRenderHint() is called; made
    // afterwards, it would restore the new value.
    explicit AntialiasingGuard(QPainter& p) : p_(p), was_(p.testRenderHint(QPainter::Antialiasing))
    {
    }
    ~AntialiasingGuard() { p_.setRenderHint(QPainter::Antialiasing, was_); }

private:
    // Held by reference: the painter has to outlive the guard.
    QPainter& p_;
    bool was_;
};

const QPen& penOf(const Color& c)
{
    return static_cast<const QPen&>(c);
}

const QBrush& brushOf(const Color& c)
{
    return static_cast<const QBrush&>(c);
}

// A null font leaves the painter's current font in place. The two helpers below treat it as having
// no width and as never shortening a text, so layouts still work without a font.
void setFont(QPainter& p, const Font& font)
{
    if (!font.isNull())
        p.setFont(font->font);
}

int textWidth(const Font& font, const QString& text)
{
    return font.isNull() ? 0 : font->metrics.horizontalAdvance(text);
}

QString elided(const Font& font, const QString& text, int width)
{
    return font.isNull() ? text : font->metrics.elidedText(text, Qt::ElideRight, width);
}

// Uses the pen and brush that are set on the painter, so callers choose Qt::NoPen first to get a
// plain filled shape. An unknown shape value draws nothing.
void drawShape(QPainter& p, const QRect& r, int shape)
{
    switch (shape) {
        case AvatarShape::Ellipse:
            p.drawEllipse(r);
            break;
        case AvatarShape::RoundedRect:
            p.drawRoundedRect(QRectF(r.x(), r.y(), r.width(), r.height()), style.px3, style.px3);
            break;
        case AvatarShape::Rect:
            p.drawRect(r);
            break;
        default:
            break;
    }
}

// Centres by whole pixels: an icon 24 wide in a rectangle 40 wide starts 8 from the left. An icon
// larger than the rectangle overhangs it, as nothing clips it here.
void drawCentered(QPainter& p, const QRect& rect, const RVPixmap* icon)
{
    if (!icon || icon->isNull())
        return;
    const int left = rect.left() + (rect.width() - icon->width()) / 2;
    const int top = rect.top() + (rect.height() - icon->height()) / 2;
    p.drawPixmap(left, top, icon->pixmap());
}

// The ratio photos are made at on the painter's device (pictureRatio).
qreal photoRatio(const QPainter& p)
{
    // A painter without a device counts as ratio 1.
    const QPaintDevice* device = p.device();
    return pictureRatio(device ? device->devicePixelRatioF() : 1.0);
}

// The photo part of an avatar; false when there is no loaded photo.
bool paintPhoto(QPainter& p, const QSharedPointer<AbstractPhoto>& photo, const QRect& rect,
                int border, int shape)
{
    // False here tells the caller to draw its fallback. Nothing has been painted yet, so the
    // fallback starts on an untouched background.
    if (!photo || !photo->ensureLoaded())
        return false;
    AntialiasingGuard guard(p);
    p.setRenderHint(QPainter::Antialiasing);
    QRect inner = rect;
    // The border is what stays visible of a white shape under the smaller photo: a 40 pixel square
    // with border 3 leaves a photo of 34.
    if (border != 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        drawShape(p, rect, shape);
        inner = QRect(rect.left() + border, rect.top() + border, rect.width() - 2 * border,
                      rect.height() - 2 * border);
    }
    const qreal ratio = photoRatio(p);
    // The photo is requested as a square from the inner width alone; the height plays no part, so
    // the rectangle is expected to be square.
    const int w = devicePixels(inner.width(), ratio);
    const QPixmap& pixmap = shape == AvatarShape::Ellipse ? photo->circlePixmap(w, ratio)
                                                          : photo->pixmap(w, w, 0, ratio);
    if (!pixmap.isNull())
        p.drawPixmap(inner.topLeft(), pixmap);
    // True from here on, even when the pixmap came out null, so the caller does not draw initials
    // for a photo that counts as loaded.
    return true;
}

}  // namespace

// Paints from the outside in: a white shape for the border, the coloured shape inset by the
// border, then the text centred in that inset. An empty text leaves the plain coloured shape,
// which paintPeerAvatar uses as the ground for its icons.
void paintInitialsAvatar(QPainter& p, const QRect& rect, const Color& background,
                         const QString& text, const Font& font, int border, int shape)
{
    AntialiasingGuard guard(p);
    p.setRenderHint(QPainter::Antialiasing);
    // Without this the shapes would be outlined with whatever pen the caller had set.
    p.setPen(Qt::NoPen);
    QRect textRect = rect;
    if (border != 0) {
        p.setBrush(Qt::white);
        drawShape(p, rect, shape);
        textRect = rect.adjusted(border, border, -border, -border);
    }
    p.setBrush(brushOf(background));
    drawShape(p, textRect, shape);
    p.setPen(Qt::white);
    setFont(p, font);
    p.drawText(textRect, Qt::AlignCenter, text);
}

void paintAvatar(QPainter& p, base::AvatarProvider* provider, const QRect& rect, const Font& font,
                 int border, int shape)
{
    if (!provider)
        return;
    const auto photo =
        provider->avatarPhoto(shape == AvatarShape::Ellipse ? 0 : qint32(rect.width()));
    // Initials are reached only when there is no photo or it is not loaded.
    if (paintPhoto(p, photo, rect, border, shape))
        return;
    paintInitialsAvatar(p, rect, provider->avatarColor(0), provider->avatarText(), font, border,
                        shape);
}

// Bookmarks and system users get an icon on the service colour instead of a photo or initials;
// every other peer goes through paintAvatar. The cast to RVUser relies on isUser() having been
// checked just before it in the same condition.
void paintPeerAvatar(QPainter& p, base::RVPeerData* peer, const QRect& rect, const Font& font,
                     int border, int shape)
{
    if (!peer)
        return;
    const RVPixmap* icon = nullptr;
    if (peer->isBookmarks())
        icon = style.pixmap(icons::kBookmarks);
    else if (peer->isUser() && static_cast<const base::RVUser*>(peer)->isSystem())
        icon = style.pixmap(icons::kLogoWhite);
    else
        return paintAvatar(p, peer, rect, font, border, shape);
    // The empty text gives only the shape and its border; the icon has to come second or the shape
    // would cover it.
    paintInitialsAvatar(p, rect, style.serviceAvatar, QString(), font, border, shape);
    drawCentered(p, rect, icon);
}

// Draws the organization's photo as a circle, or the first letter of its name in a circle when no
// photo is loaded. There is no border in either case.
void paintOrganizationAvatar(QPainter& p, const base::RVOrganization* organization,
                             const QRect& rect, const Font& font)
{
    if (!organization)
        return;
    const auto photo = organization->photoForSize(qint32(rect.width()));
    if (photo && photo->ensureLoaded()) {
        AntialiasingGuard guard(p);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal ratio = photoRatio(p);
        // The smaller side sets the diameter, so the circle fits a rectangle that is not square.
        const QPixmap& pixmap =
            photo->circlePixmap(devicePixels(std::min(rect.width(), rect.height()), ratio), ratio);
        if (!pixmap.isNull()) {
            // The pixmap's own size is in device pixels and has to be divided by its ratio before
            // centring. A pixmap of 80 pixels at ratio 2 counts as 40, and in a 60 by 40 rectangle
            // it starts 10 from the left.
            const QSizeF size = pixmap.deviceIndependentSize();
            p.drawPixmap(rect.left() + (rect.width() - int(size.width())) / 2,
                         rect.top() + (rect.height() - int(size.height())) / 2, pixmap);
        }
        return;
    }
    // States 1 to 3 take a colour chosen by the organization's id; any other state is shown in the
    // hint text colour.
    const int state = organization->registrationState();
    const Color& color =
        state >= 1 && state <= 3 ? style.peerColor(organization->id(), true, 0) : style.hintText;
    paintInitialsAvatar(p, rect, color, base::firstLetter(organization->name()), font, 0,
                        AvatarShape::Ellipse);
}

// The card's own photo comes first, and the peer's initials stand in when it is absent or not
// loaded. A card without a peer can therefore still show its photo, but has no fallback and then
// draws nothing.
void paintBusinessCardAvatar(QPainter& p, const base::RVBusinessCard* card, const QRect& rect,
                             const Font& font, int border, int shape)
{
    if (!card)
        return;
    if (card->photo() &&
        paintPhoto(p, card->photo()->photoForSize(qint32(rect.width()), 0), rect, border, shape))
        return;
    base::RVPeerData* peer = card->peer();
    if (!peer)
        return;
    paintInitialsAvatar(p, rect, peer->avatarColor(0), peer->avatarText(), font, border, shape);
}

// A question mark on a borderless disc, for use without any provider or peer.
void paintUnknownAvatar(QPainter& p, const QRect& rect, const Font& font)
{
    AntialiasingGuard guard(p);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(brushOf(style.unknownAvatar));
    p.drawEllipse(rect);
    p.setPen(Qt::white);
    setFont(p, font);
    p.drawText(rect, Qt::AlignCenter, QStringLiteral("?"));
}

// Renders an avatar off screen. `size` is in logical pixels and the pixmap holds that size times
// `ratio`; without a provider the result is solid black rather than transparent.
QPixmap avatarPixmap(base::AvatarProvider* provider, const QSize& size, int shape, const Font& font,
                     qreal ratio)
{
    QPixmap pixmap(devicePixels(size.width(), ratio), devicePixels(size.height(), ratio));
    // Set before the painter is opened, so that painting below works in logical coordinates and
    // paintAvatar sees the right ratio on the device.
    pixmap.setDevicePixelRatio(ratio);
    if (!provider) {
        pixmap.fill(Qt::black);
        return pixmap;
    }
    // A new pixmap's content is undefined, so the area outside the avatar's shape has to be
    // cleared explicitly.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // The avatar is a square in the top left corner; the rest of an oblong pixmap stays
    // transparent.
    const int side = std::min(size.width(), size.height());
    paintAvatar(p, provider, QRect(0, 0, side, side), font, 0, shape);
    return pixmap;
}

// Unlike avatarPixmap this sets no pixel ratio, so `size` is directly the number of pixels.
QPixmap initialsPixmap(const QSize& size, const Color& background, const QString& text,
                       const Font& font, int border, int shape)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const int side = std::min(size.width(), size.height());
    paintInitialsAvatar(p, QRect(0, 0, side, side), background, text, font, border, shape);
    return pixmap;
}

namespace {

// The title with the avatar drawn by paintAvatarAt (rect, border width).
template <typename AvatarPainter>
void paintTitleWith(QPainter& p, const QString& name, const AvatarPainter& paintAvatarAt,
                    const QRect& rect, const Font& nameFont, const Color& nameColor,
                    const TitleSubtext& subtext, int flags)
{
    const int S = style.px12;
    const int G = style.px8;
    const bool avatar = flags & TitleAvatar;
    const bool hasSub = !subtext.text.isEmpty();
    // Full widths, before any shortening: they decide whether both texts fit on one line. The
    // widths of the shortened texts are measured again further down.
    const int w1 = textWidth(nameFont, name);
    const int w2 = hasSub ? textWidth(subtext.font, subtext.text) : 0;
    const int iconW = subtext.icon ? subtext.icon->width() + G : 0;
    const int side = rect.height();
    int avatarLeft = rect.left();
    int textStart = avatar ? rect.left() + side + S : rect.left();

    // Room beside the name for the subtext. With a rectangle 300 wide and 40 high, an avatar, a
    // gap of 12 and a name of 100, 300 - 52 - 100 = 148 is left, so a subtext of 160 moves to a
    // second line.
    const int widthLeft = rect.width() - (avatar ? side + S : S) - w1;
    const bool twoLines = (flags & TitleTwoLines) || widthLeft < w2;
    const int H = rect.height();
    const int nameHeight = nameFont.isNull() ? 0 : nameFont->height;
    int top = 0;
    int bottom = 0;
    if (twoLines && hasSub) {
        // The lines are centred about two sevenths of the height from the top and from the bottom.
        // For height 42 from 0, a name 16 high and a subtext 14 high: top is 12 - 8 = 4 and bottom
        // is 41 - 12 + 7 = 36, so the name covers rows 4 to 19 and the subtext 23 to 36.
        top = rect.top() + 2 * H / 7 - nameHeight / 2;
        bottom = rect.bottom() - 2 * H / 7 + (subtext.font.isNull() ? 0 : subtext.font->height) / 2;
    } else {
        // One line, centred. `bottom` is the last row itself, hence the - 1: height 42 and a name
        // 16 high give rows 13 to 28.
        top = rect.top() + (H - nameHeight) / 2;
        bottom = top + nameHeight - 1;
    }

    // Distance to the last column, which itself can be drawn on, so the usable width is T + 1.
    const int T = rect.right() - textStart;
    const QString shownName = elided(nameFont, name, T + 1);
    const QString shownSub = hasSub ? elided(subtext.font, subtext.text, T + 1 - iconW) : QString();
    const int nameW = textWidth(nameFont, shownName);
    const int subW = hasSub ? textWidth(subtext.font, shownSub) : 0;
    // Two lines are as wide as the wider shortened text; on one line the texts stand side by side
    // at full width.
    const int total = twoLines ? std::max(nameW, subW) : w1 + S + w2;

    if (flags & TitleCentered) {
        // The avatar, its gap and the texts are centred as one group, so the avatar and the text
        // start move by the same amount.
        const int groupLeft = rect.left() + (rect.width() - (avatar ? side + S : 0) - total) / 2;
        const int shift = groupLeft - rect.left();
        avatarLeft += shift;
        textStart += shift;
    }
    int nameIndent = 0;
    if (avatar) {
        paintAvatarAt(QRect(avatarLeft, rect.top(), side, side),
                      (flags & TitleAvatarBorder) ? style.px3 : 0);
    } else if (twoLines && (flags & TitleCentered)) {
        // Without an avatar each line is centred on its own within the wider one: a name of 80
        // over a subtext of 120 is indented by 20. Beside an avatar both lines keep a common left
        // edge.
        nameIndent = (total - nameW) / 2;
    }

    p.setPen(penOf(nameColor));
    setFont(p, nameFont);
    // In two lines the name hangs from `top` while the subtext stands on `bottom` in the same
    // rectangle. On one line both stand on `bottom`, so fonts of different heights share a lower
    // edge.
    p.drawText(QRect(QPoint(textStart + nameIndent, top), QPoint(textStart + T, bottom)),
               Qt::AlignLeft | (twoLines ? Qt::AlignTop : Qt::AlignBottom), shownName);

    if (!hasSub)
        return;
    int x = textStart;
    if (!twoLines)
        x += w1 + S;
    else if ((flags & TitleCentered) && !avatar)
        x += (total - subW) / 2;
    if (subtext.icon && !subtext.icon->isNull()) {
        const int ascent = subtext.font.isNull() ? 0 : subtext.font->ascent;
        // Centres the icon on the middle of the subtext's ascent, measured up from `bottom`. With
        // bottom 36, an icon 12 high and ascent 10, it starts at 25 and its middle is at 31, which
        // is 5 above the bottom.
        p.drawPixmap(x, bottom - (subtext.icon->height() + ascent) / 2, subtext.icon->pixmap());
        x += iconW;
    }
    p.setPen(penOf(subtext.color));
    setFont(p, subtext.font);
    p.drawText(QRect(QPoint(x, top), QPoint(textStart + T, bottom)),
               Qt::AlignLeft | Qt::AlignBottom, shownSub);
}

}  // namespace

// The avatar is a circle with its own fixed font, independent of the name's font. A null provider
// leaves the avatar's square empty but the texts keep their place beside it.
void paintTitle(QPainter& p, const QString& name, base::AvatarProvider* provider, const QRect& rect,
                const Font& nameFont, const Color& nameColor, const TitleSubtext& subtext,
                int flags)
{
    // The callable captures by reference, which holds because paintTitleWith calls it before
    // returning and does not keep it.
    paintTitleWith(
        p, name,
        [&](const QRect& square, int border) {
            paintAvatar(p, provider, square, style.fontBold16, border, AvatarShape::Ellipse);
        },
        rect, nameFont, nameColor, subtext, flags);
}

void paintPeerTitle(QPainter& p, base::RVPeerData* peer, const QRect& rect, const Font& nameFont,
                    const Color& nameColor, const TitleSubtext& subtext, int flags)
{
    if (!peer)
        return;
    // The peer's own avatar, so that the bookmarks chat shows its icon here too.
    paintTitleWith(
        p, peer->name(),
        [&](const QRect& square, int border) {
            paintPeerAvatar(p, peer, square, style.fontBold16, border, AvatarShape::Ellipse);
        },
        rect, nameFont, nameColor, subtext, flags);
}

// Forwards the caller's name and provider; a caller without a provider still gets its name
// painted.
void paintCallerTitle(QPainter& p, base::CallerUser* caller, const QRect& rect,
                      const Font& nameFont, const Color& nameColor, const TitleSubtext& subtext,
                      int flags)
{
    if (!caller)
        return;
    paintTitle(p, caller->name(), caller->avatarProvider(), rect, nameFont, nameColor, subtext,
               flags);
}

// Width the title takes in `rect`, following the same choice between one line and two as the
// painting. The result is the avatar part plus the text part, and it can exceed the rectangle's
// width when not even the narrower text fits. A null peer takes no width.
int peerTitleWidth(const base::RVPeerData* peer, const QRect& rect, const Font& nameFont,
                   const QString& subtext, const Font& subtextFont, bool withAvatar)
{
    if (!peer)
        return 0;
    const int S = style.px12;
    const int textStart = withAvatar ? rect.left() + rect.height() + S : rect.left();
    const int A = rect.right() - textStart + 1;
    const QString name = peer->name();
    const int W1 = textWidth(nameFont, name);
    const int W2 = subtext.isEmpty() ? 0 : textWidth(subtextFont, subtext);
    const int w1 = textWidth(nameFont, elided(nameFont, name, A));
    const int w2 = subtext.isEmpty() ? 0 : textWidth(subtextFont, elided(subtextFont, subtext, A));
    const int L = withAvatar ? S + rect.height() - 1 : S - 1;
    // The least width that holds the avatar part and the narrower of the two texts. An empty
    // subtext counts as 0 here, leaving just the avatar part or the gap.
    const int M = L + std::min(W1, W2) + 1;
    if (M >= rect.width())
        return M;
    // For a rectangle 200 by 40 with avatar and a gap of 12, A is 148. A name of 90 with a subtext
    // of 60 leaves 46, too little, so two lines give max(90, 60) = 90 and a result of 142. With a
    // subtext of 40 one line fits: 90 + 12 + 40 = 142, and the result is 194.
    const int text = A - W1 - S < W2 ? std::max(w1, w2) : W1 + S + W2;
    return withAvatar ? text + L + 1 : text;
}

// Tells what lies under `point`: 1 the avatar, 2 the name, 3 the subtext, 0 anything else,
// including the gap beside the avatar. It measures with two fixed fonts, so its areas match only a
// title painted with those fonts.
int hitTestPeerTitle(const QPoint& point, const QRect& rect, const base::RVPeerData* peer,
                     const QString& subtext, bool withAvatar)
{
    const Font& nameFont = style.fontSemibold13D;
    const Font& subFont = style.fontRegular13B;
    const int S = style.px12;
    const int G = style.px8;
    const int side = rect.height();
    QRect area = rect;
    if (withAvatar) {
        if (QRect(rect.left(), rect.top(), side, side).contains(point))
            return 1;
        // setLeft() keeps the right edge, so the area gets narrower and the name is shortened to
        // the width that is really left.
        area.setLeft(rect.left() + S + side);
    }
    if (!area.contains(point))
        return 0;
    const QString name = peer ? peer->name() : QString();
    const int ascent = nameFont.isNull() ? 0 : nameFont->ascent;
    const QString shown = elided(nameFont, name, area.width());
    // The name's area is only its ascent high. With ascent 12 and a gap of 8 it covers rows 0 to
    // 11, and the subtext begins at row 20. A null peer has an empty name, whose area contains no
    // point.
    if (QRect(area.topLeft(), QSize(textWidth(nameFont, shown), ascent)).contains(point))
        return 2;
    // The subtext is measured unshortened; the area test above already rejects points past the
    // right edge.
    if (!subtext.isEmpty() &&
        QRect(area.left(), area.top() + ascent + G, textWidth(subFont, subtext),
              subFont.isNull() ? 0 : subFont->height)
            .contains(point))
        return 3;
    return 0;
}

namespace {

// The two translucent rounded rectangles under a box, drawn straight.
void drawBoxShadow(QPainter& p, int x, int y, int w, int h, const QColor& shadow, int e)
{
    // The outer rectangle is grown by px2 at alpha 35 and the inner one by px1 at alpha 70, so the
    // shadow darkens towards the box: where both lie, the colour covers about 37 percent. `e`
    // stretches both downwards only.
    const int p1 = style.px1;
    const int p2 = style.px2;
    const int r9 = style.historyItems.value10;
    QColor c = shadow;
    c.setAlpha(35);
    p.setPen(c);
    p.setBrush(c);
    // Drawn with the antialiasing the painter came with, unlike the inner rectangle. That is why
    // shadowTemplate has to know the hint.
    p.drawRoundedRect(QRect(x - p2, y - p2, w + 2 * p2, h + 2 * p2 + e), p2 + r9, p2 + r9);
    c.setAlpha(70);
    AntialiasingGuard guard(p);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::transparent);
    p.setBrush(c);
    p.drawRoundedRect(QRect(x - p1, y - p1, w + 2 * p1, h + 2 * p1 + e), p1 + r9, p1 + r9);
}

// How far the shadow reaches past the box: its outer rectangle, and the
// pixel that its outline touches beyond that.
int shadowMargin()
{
    return style.px2 + 1;
}

// The shadow of a box whose straight middle is one pixel wide: its slices,
// repeated along the straight edges, give the shadow of any larger box.
struct ShadowTemplate {
    // Carries a device pixel ratio because it is painted in logical coordinates. The strips below
    // carry none; they are filled and read in device pixels.
    QImage image;
    // The straight edges' cross-sections repeated kShadowStrip logical pixels
    // long, so that they are copied rather than stretched: the top rows over
    // the bottom rows, and the left columns beside the right columns.
    QImage across;
    QImage down;
};

// In logical pixels. Longer edges are covered by several copies of a strip.
constexpr int kShadowStrip = 512;

const ShadowTemplate& shadowTemplate(const QColor& shadow, int e, int half, int ratio,
                                     bool antialiased)
{
    // Everything the shadow's pixels depend on, style metrics included, so a changed style makes a
    // new entry instead of reusing an old picture. A new input to drawBoxShadow has to be added
    // here too.
    struct Key {
        QRgb color;
        int e, half, ratio, p1, p2, r9;
        bool antialiased;
        bool operator==(const Key&) const = default;
    };
    // Not locked, so calls must not overlap on different threads. The returned reference points
    // into this vector and holds only until the next call, which may move or clear the entries.
    static std::vector<std::pair<Key, ShadowTemplate>> cache;
    const Key key{shadow.rgba(), e, half, ratio, style.px1, style.px2, style.historyItems.value10,
                  antialiased};
    for (const auto& [k, tpl] : cache) {
        if (k == key)
            return tpl;
    }
    if (cache.size() >= 16)
        cache.clear();
    const int m = shadowMargin();
    // With half 14, margin 3, edge 2 and ratio 2 the box is 29, and the image is 35 by 37 logical
    // or 70 by 74 device pixels.
    const int box = 2 * half + 1;
    QImage image((box + 2 * m) * ratio, (box + 2 * m + e) * ratio,
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        // The painter is closed at the end of this block, before the pixels are read below.
        QPainter q(&image);
        q.setRenderHint(QPainter::Antialiasing, antialiased);
        drawBoxShadow(q, m, m, box, box, shadow, e);
    }
    // The middle column and row, in device pixels; further in, the straight
    // parts are the same all along.
    const int mid = (m + half) * ratio;
    // First device pixel beyond the box on the right and at the bottom. With the numbers above
    // `mid` is 34 and this is 64, which leaves 64 to 69 as the right margin.
    const int after = (m + half + 1 + half) * ratio;
    const int length = kShadowStrip * ratio;
    QImage across(length, (2 * m + e) * ratio, QImage::Format_ARGB32_Premultiplied);
    for (int row = 0; row < across.height(); ++row) {
        // Joins the rows above the box to those below it and skips the box itself: rows 0 to 5
        // come from the same rows, and rows 6 to 15 from 64 to 73.
        const int from = row < m * ratio ? row : after + row - m * ratio;
        const QRgb pixel = reinterpret_cast<const QRgb*>(image.constScanLine(from))[mid];
        std::fill_n(reinterpret_cast<QRgb*>(across.scanLine(row)), length, pixel);
    }
    // Only twice the margin wide: the edge `e` lengthens the shadow downwards and adds nothing at
    // the sides.
    QImage down(2 * m * ratio, length, QImage::Format_ARGB32_Premultiplied);
    {
        const QRgb* middle = reinterpret_cast<const QRgb*>(image.constScanLine(mid));
        for (int row = 0; row < length; ++row) {
            QRgb* line = reinterpret_cast<QRgb*>(down.scanLine(row));
            // Each line is the same cross-section, left margin and then right margin, taken from
            // the box's middle row.
            std::copy_n(middle, m * ratio, line);
            std::copy_n(middle + after, m * ratio, line + m * ratio);
        }
    }
    cache.emplace_back(key, ShadowTemplate{std::move(image), std::move(across), std::move(down)});
    return cache.back().second;
}

// Draws the shadow of an opaque box from slices of a cached template, only
// where the box will not cover it. False when the painter's state asks for
// the straight drawing.
bool drawBoxShadowSlices(QPainter& p, int x, int y, int w, int h, const QColor& shadow, int e,
                         int cw, int ch)
{
    // Slices match the straight drawing only when they land on whole pixels, so scaling, rotation
    // or a fractional shift is refused.
    const QTransform& t = p.worldTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) ||
        t.dy() != std::floor(t.dy()))
        return false;
    if (p.compositionMode() != QPainter::CompositionMode_SourceOver || !p.device())
        return false;
    const qreal dpr = p.device()->devicePixelRatioF();
    // Only whole ratios pass: 1.5 becomes 1, differs from the real ratio and is refused.
    const int ratio = int(dpr);
    if (ratio < 1 || qreal(ratio) != dpr)
        return false;
    // The template box: corners of `half` around a one-pixel middle.
    const int half = std::max({style.px2 + style.historyItems.value10, cw, ch}) + 2;
    // A smaller box would make opposite corners overlap and blend the shadow twice. With half 14
    // the least side is 29, which leaves one pixel of straight edge.
    if (w < 2 * half + 1 || h < 2 * half + 1)
        return false;
    const ShadowTemplate& tpl =
        shadowTemplate(shadow, e, half, ratio, p.testRenderHint(QPainter::Antialiasing));
    const int m = shadowMargin();
    const int side = m + half;        // the template's left, right and top parts
    const int bottom = half + m + e;  // its bottom part
    const int after = side + 1;       // where its right and bottom parts start
    // `sx` and `sy` are logical positions in the source. Scaling them and the target's size by the
    // ratio gives one source pixel for each device pixel, so nothing is resampled.
    const auto blit = [&](const QImage& from, const QRect& target, int sx, int sy) {
        if (!target.isEmpty())
            p.drawImage(
                target, from,
                QRect(sx * ratio, sy * ratio, target.width() * ratio, target.height() * ratio));
    };
    // Corners, whole: the box's corner images are partly transparent.
    blit(tpl.image, QRect(x - m, y - m, side, side), 0, 0);
    // Starting at `after` skips the template's middle column. With half 14 and margin 3 the right
    // part covers columns 18 to 34, the last 17 of 35.
    blit(tpl.image, QRect(x + w - half, y - m, side, side), after, 0);
    blit(tpl.image, QRect(x - m, y + h - half, side, bottom), 0, after);
    blit(tpl.image, QRect(x + w - half, y + h - half, side, bottom), after, after);
    // Edges, only outside the box, in pieces of the strips' length.
    const int midWidth = w - 2 * half;
    const int midHeight = h - 2 * half;
    // An edge of 1300 is laid in pieces of 512, 512 and 276. The pieces meet without overlapping,
    // as a translucent overlap would show as a darker line.
    for (int done = 0; done < midWidth; done += kShadowStrip) {
        const int n = std::min(kShadowStrip, midWidth - done);
        blit(tpl.across, QRect(x + half + done, y - m, n, m), 0, 0);
        // The strip's lower part starts right after the m rows above the box, and is higher by
        // `e`.
        blit(tpl.across, QRect(x + half + done, y + h, n, m + e), 0, m);
    }
    for (int done = 0; done < midHeight; done += kShadowStrip) {
        const int n = std::min(kShadowStrip, midHeight - done);
        blit(tpl.down, QRect(x - m, y + half + done, m, n), 0, 0);
        blit(tpl.down, QRect(x + w, y + half + done, m, n), m, 0);
    }
    // The painter is left as the straight drawing leaves it.
    QColor c = shadow;
    c.setAlpha(70);
    p.setPen(Qt::transparent);
    p.setBrush(c);
    return true;
}

}  // namespace

void paintRoundedBox(QPainter& p, int x, int y, int w, int h, const Color& fill,
                     const Color& shadow, const CornerImages* corners)
{
    // Without corner images nothing is painted, not even the shadow or the fill.
    if (!corners || corners->isNull())
        return;
    const int cw = corners->image(0)->width();
    const int ch = corners->image(0)->height();
    // A box too small for its corners is left out entirely. At exactly twice the corner size it is
    // painted from the corner images alone.
    if (w < 2 * cw || h < 2 * ch)
        return;
    const int e = style.shadow.edge;
    if (!shadow.isNull()) {
        // The slices leave the shadow out under the box's middle, which only an opaque fill hides.
        // A translucent fill would show the hole, so it gets the straight drawing.
        const bool opaque = !fill.isNull() && fill->color.alpha() == 255;
        if (!opaque || !drawBoxShadowSlices(p, x, y, w, h, shadow->color, e, cw, ch))
            drawBoxShadow(p, x, y, w, h, shadow->color, e);
    }
    // A joint that falls on the middle of a device pixel leaves that pixel
    // to neither side: there the fills reach one pixel under the corners,
    // whose inner rows and columns are the fill colour.
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // At ratio 1.5 a joint 5 pixels in falls on 7.5 device pixels, the middle of one. At a whole
    // ratio joints fall between pixels and no overlap is needed.
    const int o = dpr != std::floor(dpr) ? 1 : 0;
    // Aliased, so that the fill and the corners snap to the same device
    // pixels at a fractional ratio and meet without a seam.
    const auto draw = [&](QPainter& q, int left, int top) {
        // Takes its painter and origin as parameters, so the same pieces can go straight to `p` or
        // to a layer at 0, 0.
        AntialiasingGuard guard(q);
        q.setRenderHint(QPainter::Antialiasing, false);
        if (w > 2 * cw) {
            q.fillRect(QRect(left + cw - o, top, w - 2 * cw + 2 * o, ch), brushOf(fill));
            q.fillRect(QRect(left + cw - o, top + h - ch, w - 2 * cw + 2 * o, ch), brushOf(fill));
            // The strip of height `e` under the box, between the bottom corners, in the shadow's
            // full colour.
            if (!shadow.isNull())
                q.fillRect(QRect(left + cw - o, top + h, w - 2 * cw + 2 * o, e), brushOf(shadow));
        }
        if (h > 2 * ch)
            q.fillRect(QRect(left, top + ch - o, w, h - 2 * ch + 2 * o), brushOf(fill));
        // The corners come last so that they cover the fills reaching under them. Their order is
        // top left, top right, bottom left, bottom right.
        q.drawImage(left, top, *corners->image(0));
        q.drawImage(left + w - cw, top, *corners->image(1));
        q.drawImage(left, top + h - ch, *corners->image(2));
        q.drawImage(left + w - cw, top + h - ch, *corners->image(3));
    };
    const bool translucent = fill.isNull() || fill->color.alpha() != 255;
    // Overlapping pieces do no harm when opaque, as the same colour is laid again. A null fill
    // counts as translucent.
    if (o == 0 || !translucent) {
        draw(p, x, y);
        return;
    }
    // A translucent fill laid twice where the pieces overlap would show as
    // darker lines: the pieces replace each other in a layer of their own.
    const int below = std::max({e, corners->image(2)->height() - ch, 0});
    // Rounded up so that a fractional size loses no pixels: 101 wide at 1.5 needs 151.5, so 152.
    // The added height holds the edge strip or bottom corner images taller than the top ones.
    QPixmap layer(int(std::ceil(w * dpr)), int(std::ceil((h + below) * dpr)));
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter q(&layer);
        q.setCompositionMode(QPainter::CompositionMode_Source);
        draw(q, 0, 0);
    }
    // The finished layer is blended over the shadow in one step, with the fill's translucency
    // applied once.
    p.drawPixmap(x, y, layer);
}

// Qt counts arc angles in sixteenths of a degree from three o'clock, and negative values run
// clockwise. `rotation` is in degrees and `progress` runs from 0 to 1; a quarter of either gives
// -1439.75, cut to -1439.
LoadingArc loadingArc(float progress, float rotation)
{
    // -5759 rather than a full -5760: a full ring keeps a hairline gap.
    return {int(rotation / 360.0f * -5759.0f), int(progress * -5759.0f)};
}

void paintLoadingProgress(QPainter& p, const QRect& rect, const Color& ring,
                          const Color& background, int penWidth, float progress, float rotation)
{
    AntialiasingGuard guard(p);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(brushOf(background));
    p.drawEllipse(rect);
    const int d = penWidth;
    // Flat caps end the stroke exactly at the arc's angles; round or square caps would lengthen it
    // and close the gap of a full ring.
    p.setPen(QPen(brushOf(ring), d, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
    p.setBrush(Qt::NoBrush);
    const LoadingArc arc = loadingArc(progress, rotation);
    // The stroke is centred on the arc, so an inset of one pen width leaves background outside the
    // ring. In a 40 pixel square with pen 4, the stroke lies 2 to 6 pixels from the edge.
    p.drawArc(QRectF(rect.x() + d, rect.y() + d, rect.width() - 2 * d, rect.height() - 2 * d),
              arc.start, arc.span);
}

void paintRotatedLogo(QPainter& p, const QRect& rect, qreal angle)
{
    const RVPixmap* logo = style.pixmap(icons::kLogoMain2);
    if (!logo || logo->isNull())
        return;
    const int x = (rect.left() + rect.right()) / 2 - (logo->width() - 1) / 2;
    const int y = (rect.top() + rect.bottom()) / 2 - (logo->height() - 1) / 2;
    // Exactly zero draws the stored pixmap as it is and avoids building a transformed copy.
    if (angle == 0) {
        p.drawPixmap(x, y, logo->pixmap());
        return;
    }
    QTransform rotation;
    rotation.rotate(angle, Qt::ZAxis);
    p.drawPixmap(x, y, logo->pixmap().transformed(rotation, Qt::FastTransformation));
}

// Fills one polygon of seven points: along one side of the shaft, out to a barb, to the tip, and
// back along the other side. Antialiasing is left as the painter has it.
void paintArrow(QPainter& p, const QPointF& from, const QPointF& to, const QColor& color,
                qreal lineWidth, qreal headFactor)
{
    const QPointF d = to - from;
    const qreal L = std::hypot(d.x(), d.y());
    // Both ends in one place give no direction, and the division below would be by zero.
    if (L == 0)
        return;
    const qreal a = lineWidth;
    const QPointF u = d / L;
    const QPointF n(-u.y(), u.x());
    // Length of the head. From (0, 0) to (100, 0) with width 2, factor 0.2 and px10 at 10, it is 2
    // + max(10, 20) = 22. The shaft then ends at 92.5 and the barbs are at 78, 12 to each side, so
    // the head is notched at the back. The minimum keeps short arrows recognisable, though their
    // barbs can lie behind `from`.
    const qreal K = a + std::max(qreal(style.px10), std::round(headFactor * L));
    const QPointF B = from + u * (L - (K / 4 + a));
    const QPointF C = from + u * (L - K);
    const QPointF points[7] = {from + n * a / 2,    B + n * a / 2, C + n * (K + a) / 2, to,
                               C - n * (K + a) / 2, B - n * a / 2, from - n * a / 2};
    p.setPen(Qt::NoPen);
    p.setBrush(QBrush(color, Qt::SolidPattern));
    p.drawPolygon(points, 7, Qt::OddEvenFill);
}

void paintSectionHeader(QPainter& p, const QRect& rect, const QString& text)
{
    p.fillRect(rect, brushOf(style.panelBackground));
    p.setPen(penOf(style.separator));
    // The lines come after the fill, since they lie on the rectangle's own first and last rows.
    p.drawLine(rect.topLeft(), rect.topRight());
    p.drawLine(rect.bottomLeft(), rect.bottomRight());
    p.setPen(penOf(style.secondaryText));
    setFont(p, style.fontRegular13);
    p.drawText(rect.adjusted(0, 0, -2 * style.businessCardList.paddingX, 0),
               Qt::AlignRight | Qt::AlignVCenter, text);
}

void paintSectionGap(QPainter& p, const QRect& rect)
{
    p.fillRect(rect, QColor(243, 243, 243));
    p.setPen(penOf(style.separator));
    p.drawLine(rect.topLeft(), rect.topRight());
    p.drawLine(rect.bottomLeft(), rect.bottomRight());
    // Painted over the lines as well: black at alpha 25 on the top edge, fading to nothing at 30
    // percent of the height, and clear from there down.
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0.0, QColor(0, 0, 0, 25));
    gradient.setColorAt(0.3, QColor(0, 0, 0, 0));
    p.fillRect(rect, gradient);
}

void paintSessionRow(QPainter& p, const QRect& rect, const QString& title, const QString& address,
                     const QString& rightText, const QString& place, bool highlighted)
{
    const Font& first = style.fontSemibold13D;
    const Font& second = style.fontRegular13B;
    if (first.isNull() || second.isNull())
        return;
    // Rounded up so that a fractional text width still fits inside the right edge.
    const int right = qCeil(QFontMetricsF(second->font).horizontalAdvance(rightText));
    const int titleWidth = rect.width() - style.businessCardList.paddingX - right;
    // The title and the right text share this baseline although their fonts differ.
    const int baseline = rect.top() + first->ascent;
    p.setPen(QPen(Qt::black));
    setFont(p, first);
    // The title's room can turn negative when the right text is wide, so it is held at 0.
    p.drawText(
        QPoint(rect.left(), baseline),
        QFontMetrics(first->font).elidedText(title, Qt::ElideRight, std::max(titleWidth, 0)));

    setFont(p, second);
    p.setPen(penOf(highlighted ? style.accent : style.secondaryText));
    // QRect::right() is the last column, one short of the edge. For 200 columns from 0 and a text
    // 50 wide, the text starts at 199 + 1 - 50 = 150.
    p.drawText(QPoint(rect.right() + 1 - right, baseline), rightText);

    p.setPen(penOf(style.secondaryText));
    TextParseOptions options;
    const Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    const RichText addressLine(second, address, options);
    // The last two lines are placed up from the bottom: with a row 60 high from 0 and a line
    // height of 16, they start at 28 and 44. The address stays clear of the right text's width,
    // while the place uses the whole row.
    addressLine.drawElided(p, rect.left(), rect.bottom() + 1 - 2 * second->height,
                           rect.width() - right, 1, align);
    const QString shownPlace =
        place.isEmpty() ? QCoreApplication::translate("crv::gui", "unknown location") : place;
    const RichText placeLine(second, shownPlace, options);
    placeLine.drawElided(p, rect.left(), rect.bottom() + 1 - second->height, rect.width(), 1,
                         align);
}

}  // namespace crv::gui
