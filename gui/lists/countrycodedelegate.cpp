#include "gui/lists/countrycodedelegate.h"

#include "gui/lists/rowpainting.h"
#include "gui/text/emoji/emoji.h"
#include "gui/text/emoji/sprites.h"
#include "gui/theme/style.h"

#include <QPainter>
#include <QStyle>

namespace crv::gui {

namespace {

// The size index of the flag pictures.
constexpr int kFlagSize = 2;

}  // namespace

CountryCodeDelegate::CountryCodeDelegate(QObject* parent) : QAbstractItemDelegate(parent) {}

QSize CountryCodeDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(-1, style.px30);
}

void CountryCodeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    if (!painter)
        return;
    QPainter& p = *painter;
    const QRect& r = option.rect;
    const int inset = style.px5;
    const QRect content(QPoint(r.left() + inset, r.top() + inset),
                        QPoint(r.right() - style.px10, r.bottom() - inset));
    const Font& font = style.fontRegular14F;
    p.save();
    rows::fillHover(p, option);
    if (const emoji::One* flag = emoji::flagForCountry(index.data(IsoCodeRole).toString())) {
        const RVPixmap picture = emoji::pixmap(flag, kFlagSize);
        if (!picture.isNull())
            p.drawPixmap(content.topLeft(), picture.pixmap());
    }
    QString dial = index.data(DialCodeRole).toString();
    if (!dial.isEmpty() && !dial.startsWith(QLatin1Char('+')))
        dial.prepend(QLatin1Char('+'));
    const int dialWidth = font->metrics.horizontalAdvance(dial);
    const QRect name(
        QPoint(content.left() + style.emojiSizes.picker.size + style.px4, content.top()),
        QPoint(content.right() - dialWidth, content.bottom()));
    rows::setFont(p, font);
    rows::setPen(p, style.mediaInfoText);
    p.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
               rows::elided(font, index.data(NameRole).toString(), name.width()));
    rows::setPen(p, style.text);
    p.drawText(content, Qt::AlignRight | Qt::AlignVCenter, dial);
    p.restore();
}

}  // namespace crv::gui
