#pragma once

#include <QDateTime>
#include <QRect>
#include <QString>

class QPainter;
class QStyleOptionViewItem;

namespace crv::base {
class HistoryBaseMessage;
class RVPeerData;
}  // namespace crv::base

namespace crv::gui {

class Color;
class Font;
class RVPixmap;
class RichText;
struct TextParseOptions;

// What the peer and message rows of the chat lists and searches share: the
// row geometry, the type badge, the delivery icon, the time column and the
// prefix of the second line. GUI thread only.
namespace rows {

// The geometry of a peer row in the rectangle (inclusive edges).
struct RowGeometry {
    explicit RowGeometry(const QRect& rect);

    QRect avatar;
    QRect dot;   // the online dot, inside the avatar's bottom-right corner
    int x0 = 0;  // text column
    int x1 = 0;  // its right edge, inclusive
    int width = 0;
    int y1 = 0;  // first-line baseline
    int y2 = 0;  // second-line top
    bool secondLine = false;
    // The first-line icons: the type badge raised by one, the status icon.
    int badgeY(int iconHeight) const;
    int statusY(int iconHeight) const;

private:
    int top_ = 0;
};

// The icon of the peer's kind, white on selected rows; null for none.
const RVPixmap* typeBadge(const base::RVPeerData* peer, bool white);
// Its width with the gap after it; 0 without an icon.
int badgeWidth(const RVPixmap* badge);
// The delivery state of a message: failed, pending, sent or read; null for
// none and for a deleted message.
const RVPixmap* statusIcon(const base::HistoryBaseMessage* message, bool selected);
// "h:mm" on today's local date, "d.MM.yy" on any other.
QString timeText(const QDateTime& time);
// "You:" for an own message, "<first name>:" for a user's message in a group
// chat; empty for service, forwarded and deleted messages.
QString messagePrefix(const base::HistoryBaseMessage* message, const base::RVPeerData* peer);
// Previews show their links.
TextParseOptions previewOptions();
// The whole pixels a laid-out text takes.
int naturalWidth(const RichText& text);
// The text elided at the right to the width in the font.
QString elided(const Font& font, const QString& text, int width);
// The painter's pen and font for the next texts.
void setPen(QPainter& p, const Color& color);
void setFont(QPainter& p, const Font& font);
// Fills a hovered row with the hover background.
void fillHover(QPainter& p, const QStyleOptionViewItem& option);
// Draws the style pixmap with its top-left corner at (x, y).
void drawIcon(QPainter& p, const RVPixmap* icon, int x, int y);

// The time column of a message row: the delivery icon and the date, both
// left out for a deleted message; the width is measured in the name font.
struct MessageTime {
    QString text;
    const RVPixmap* status = nullptr;
    int width = 0;
};
MessageTime messageTime(const base::HistoryBaseMessage* message);
// What the first line leaves the name.
int nameWidth(const RowGeometry& row, int timeWidth, int badgeWidth, const RVPixmap* status);

// The first line: the status icon left of the time, the type badge at the
// column's start, the name after it (elided to `nameWidth`) and the time
// at x1 less `timeWidth`.
void drawFirstLine(QPainter& p, const RowGeometry& row, const RVPixmap* badge,
                   const RVPixmap* status, const QString& name, int nameWidth,
                   const Color& nameColor, const QString& time, int timeWidth,
                   const Color& timeColor);
// The second line: the prefix in its natural width, then the preview elided
// to what is left of `width`; an empty text is left out.
void drawSecondLine(QPainter& p, const RowGeometry& row, int width, const QString& prefix,
                    const Color& prefixColor, const QString& preview, const Color& previewColor);

// While it lives, selected rows draw their rich texts in the white text
// style; the default style is back when it goes.
class SelectedTextStyle {
public:
    explicit SelectedTextStyle(bool selected);
    ~SelectedTextStyle();
    SelectedTextStyle(const SelectedTextStyle&) = delete;
    SelectedTextStyle& operator=(const SelectedTextStyle&) = delete;

private:
    bool selected_;
};

}  // namespace rows
}  // namespace crv::gui
