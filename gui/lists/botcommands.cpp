/*
 * Supplies a bot's commands as list rows and paints two kinds of suggestion row, commands and
 * members. ModelBotCommands keeps just a pointer to the bot and looks its commands up on demand;
 * BotCommandDelegate reads them back through roles 256 to 258. AliasDelegate instead takes a user
 * from role 259 and reads the texts from that user. Both delegates share one geometry and one text
 * routine, so their rows line up.
 */
#include "gui/lists/botcommands.h"

#include "base/model/rvuser.h"
#include "base/model/userinfo.h"
#include "gui/lists/rowpainting.h"
#include "gui/painting/painting.h"
#include "gui/theme/style.h"

#include <QPainter>
#include <QStyleOptionViewItem>

namespace crv {

using base::RVUser;

ModelBotCommands::ModelBotCommands(QObject* parent) : QAbstractListModel(parent) {}

// The reset runs even when the same bot is set again, which makes attached views read its commands
// anew. The user is not owned and has to outlive its use here.
void ModelBotCommands::setBot(const RVUser* user)
{
    beginResetModel();
    bot_ = user && user->isBot() ? user : nullptr;
    endResetModel();
}

int ModelBotCommands::rowCount(const QModelIndex&) const
{
    // A bot whose info is null counts as having no commands.
    const base::RVBotInfo* info = bot_ ? bot_->botInfo() : nullptr;
    return info ? int(info->commands().size()) : 0;
}

QVariant ModelBotCommands::data(const QModelIndex& index, int role) const
{
    // The rowCount test also protects the next statement: a row can be in range only if both the
    // bot and its info are non-null.
    if (!index.isValid() || index.column() != 0 || index.row() < 0 || index.row() >= rowCount())
        return QVariant();
    const base::RVBotInfo::Command& command = bot_->botInfo()->commands().at(index.row());
    switch (role) {
        case 256:
            // paint casts this void pointer straight back to RVUser, so exactly that pointer type
            // must go in. The const is cast away because the variant holds a plain void pointer.
            return QVariant::fromValue(static_cast<void*>(const_cast<RVUser*>(bot_)));
        case 257:
            return QStringLiteral("/") + command.first;
        case 258:
            return command.second;
        default:
            return QVariant();
    }
}

namespace gui {

namespace {

// The avatar square and the text rectangle of a suggestion row.
struct SuggestionGeometry {
    explicit SuggestionGeometry(const QRect& row)
    {
        // With a row starting at 0, a horizontal padding of 8 and an avatar of 32, the avatar
        // starts at 8 and the text at 3 * 8 + 32 = 56, which leaves two paddings between them.
        const CommandListMetrics& m = style.commandList;
        avatar = QRect(row.left() + m.paddingX, row.top() + m.paddingY, m.avatarSize, m.avatarSize);
        text = QRect(QPoint(row.left() + 3 * m.paddingX + m.avatarSize, row.top() + m.paddingY),
                     QPoint(row.right() - 2 * m.paddingX, row.bottom() - m.paddingY));
    }
    QRect avatar;
    QRect text;
};

// The main text, then the second one after it elided to what is left.
void paintSuggestionTexts(QPainter& p, const QRect& rect, const QString& first,
                          const Font& firstFont, const Color& firstColor, const QString& second,
                          const Font& secondFont)
{
    const int flags = Qt::AlignLeft | Qt::AlignVCenter;
    rows::setPen(p, firstColor);
    rows::setFont(p, firstFont);
    p.drawText(rect, flags, first);
    // The first text is not elided, so the second one gives way. In a width of 300, an advance of
    // 80 and a gap of 8 put the second text at offset 88 with 212 left to elide to.
    const int advance = firstFont->metrics.horizontalAdvance(first);
    const int gap = style.commandList.paddingX;
    QRect rest = rect;
    rest.setLeft(rect.left() + advance + gap);
    rows::setPen(p, style.hintText);
    rows::setFont(p, secondFont);
    p.drawText(rest, flags, rows::elided(secondFont, second, rect.width() - gap - advance));
}

}  // namespace

BotCommandDelegate::BotCommandDelegate(QObject* parent) : QAbstractItemDelegate(parent) {}

QSize BotCommandDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(-1, style.commandList.rowHeight);
}

void BotCommandDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    // An index without role 256 yields a null pointer here, and the row stays blank.
    auto* bot = static_cast<RVUser*>(index.data(256).value<void*>());
    if (!bot || !bot->isBot())
        return;
    QPainter& p = *painter;
    // The highlight is filled first so that the avatar and texts lie on top of it. Hovering
    // changes just the colour of the command.
    if (option.state & QStyle::State_Selected)
        p.fillRect(option.rect, static_cast<const QBrush&>(style.userListHighlight));
    const SuggestionGeometry g(option.rect);
    paintPeerAvatar(p, bot, g.avatar, style.fontBold14, 0, 0);
    const bool hovered = option.state & QStyle::State_MouseOver;
    paintSuggestionTexts(p, g.text, index.data(257).toString(), style.fontSemibold13,
                         hovered ? style.accent : style.black, index.data(258).toString(),
                         style.fontRegular14);
}

AliasDelegate::AliasDelegate(QObject* parent) : QAbstractItemDelegate(parent) {}

QSize AliasDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(-1, style.commandList.rowHeight);
}

void AliasDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const
{
    // ModelBotCommands does not answer role 259, so its rows would stay blank with this delegate;
    // the index must come from a model that stores an RVUser pointer there.
    auto* member = static_cast<RVUser*>(index.data(259).value<void*>());
    if (!member)
        return;
    QPainter& p = *painter;
    if (option.state & QStyle::State_Selected)
        p.fillRect(option.rect, static_cast<const QBrush&>(style.panelBackground));
    const SuggestionGeometry g(option.rect);
    paintPeerAvatar(p, member, g.avatar, style.fontBold14, 0, 0);
    paintSuggestionTexts(p, g.text, member->name(), style.fontSemibold13, style.black,
                         QStringLiteral("@") + member->alias(), style.fontRegular13);
}

}  // namespace gui
}  // namespace crv
