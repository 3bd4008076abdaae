#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include "gui/theme/color.h"
#include "gui/theme/font.h"

class QColor;
class QPainter;
class QPixmap;

namespace crv::base {
class AvatarProvider;
class CallerUser;
class RVBusinessCard;
class RVOrganization;
class RVPeerData;
}  // namespace crv::base

namespace crv::gui {

class CornerImages;
class RVPixmap;

// Painting of the small recurring elements of the interface with the caller's
// painter, sized and coloured by the global style. Functions that turn
// antialiasing on put the previous setting back. GUI thread only.

struct AvatarShape {
    enum : int {
        Ellipse = 0,
        RoundedRect = 1,  // corner radius px3
        Rect = 2,
        // Any other value draws no shape.
    };
};

// The second line of a title.
struct TitleSubtext {
    QString text;  // empty: no subtitle
    Font font;
    Color color;
    const RVPixmap* icon = nullptr;  // in front of the text
};

// Title flags.
enum TitleFlag : int {
    TitleAvatar = 1,
    TitleAvatarBorder = 2,  // white border of px3
    TitleCentered = 4,
    TitleTwoLines = 8,
};

void paintInitialsAvatar(QPainter& p, const QRect& rect, const Color& background,
                         const QString& text, const Font& font, int border, int shape);
void paintAvatar(QPainter& p, base::AvatarProvider* provider, const QRect& rect, const Font& font,
                 int border, int shape);
// The bookmarks chat and the service-notifications user get an icon.
void paintPeerAvatar(QPainter& p, base::RVPeerData* peer, const QRect& rect, const Font& font,
                     int border, int shape);
void paintOrganizationAvatar(QPainter& p, const base::RVOrganization* organization,
                             const QRect& rect, const Font& font);
void paintBusinessCardAvatar(QPainter& p, const base::RVBusinessCard* card, const QRect& rect,
                             const Font& font, int border, int shape);
void paintUnknownAvatar(QPainter& p, const QRect& rect, const Font& font);
// Black without a provider. The size is logical; the pixmap is made at the
// ratio.
QPixmap avatarPixmap(base::AvatarProvider* provider, const QSize& size, int shape, const Font& font,
                     qreal ratio = 1.0);
QPixmap initialsPixmap(const QSize& size, const Color& background, const QString& text,
                       const Font& font, int border, int shape);

void paintTitle(QPainter& p, const QString& name, base::AvatarProvider* provider, const QRect& rect,
                const Font& nameFont, const Color& nameColor, const TitleSubtext& subtext,
                int flags);
void paintPeerTitle(QPainter& p, base::RVPeerData* peer, const QRect& rect, const Font& nameFont,
                    const Color& nameColor, const TitleSubtext& subtext, int flags);
void paintCallerTitle(QPainter& p, base::CallerUser* caller, const QRect& rect,
                      const Font& nameFont, const Color& nameColor, const TitleSubtext& subtext,
                      int flags);
int peerTitleWidth(const base::RVPeerData* peer, const QRect& rect, const Font& nameFont,
                   const QString& subtext, const Font& subtextFont, bool withAvatar);
// 0 nothing, 1 avatar, 2 name, 3 subtitle.
int hitTestPeerTitle(const QPoint& point, const QRect& rect, const base::RVPeerData* peer,
                     const QString& subtext, bool withAvatar);

// A box of corner images with the fill between them; nothing when the box is
// smaller than two corners either way.
void paintRoundedBox(QPainter& p, int x, int y, int width, int height, const Color& fill,
                     const Color& shadow, const CornerImages* corners);
// The ring's arc in sixteenths of a degree, clockwise from three o'clock.
struct LoadingArc {
    int start;
    int span;
};
LoadingArc loadingArc(float progress, float rotation);
void paintLoadingProgress(QPainter& p, const QRect& rect, const Color& ring,
                          const Color& background, int penWidth, float progress, float rotation);
void paintRotatedLogo(QPainter& p, const QRect& rect, qreal angle);
// Nothing when the two points are equal.
void paintArrow(QPainter& p, const QPointF& from, const QPointF& to, const QColor& color,
                qreal lineWidth, qreal headFactor);
void paintSectionHeader(QPainter& p, const QRect& rect, const QString& text);
void paintSectionGap(QPainter& p, const QRect& rect);
// A sign-in session: the title and the right text on the first line, the
// address and the place on the two lines at the bottom of rect.
void paintSessionRow(QPainter& p, const QRect& rect, const QString& title, const QString& address,
                     const QString& rightText, const QString& place, bool highlighted);

}  // namespace crv::gui
