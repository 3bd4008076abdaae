/*
 * Builds the caption-and-value rows shown for users, channels and chats, and keeps them in step
 * with the model. Constructors register rows as sets of callbacks that read the section's current
 * peer pointer, so no text is computed until a setter stores a peer and calls updateRows. That
 * call refreshes the row widgets first and then lays them out, because layout and painting read
 * the text already placed on the value buttons. A row whose text is empty is hidden and takes no
 * space. Clicks run the row's action, which goes to the UI facade or to a dialog maker shared by
 * the whole process.
 */
#include "gui/profiles/infosections.h"

#include "app/core/uifacade.h"
#include "base/appmanager/applink.h"
#include "base/context/context.h"
#include "base/model/organization.h"
#include "base/model/rvchannel.h"
#include "base/model/rvchat.h"
#include "base/model/rvuser.h"
#include "base/model/userinfo.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>

#include <utility>

namespace crv::gui {
namespace {

Color captionColor()
{
    return Color(153, 153, 153, 255);
}

// Applied as the inactive text colour, so it shows on rows that cannot be clicked; clickable
// values keep the accent colour given to the button.
Color plainValueColor()
{
    return Color(10, 10, 10, 255);
}

Color accentColor()
{
    return Color(46, 125, 106, 255);
}

// The metrics here are functions rather than constants so that the style is read at each call.
int rowSpacing()
{
    return gui::style.px8;
}

int labelGap()
{
    return gui::style.px5;
}

int lineGap()
{
    return gui::style.px1;
}

int conversationOffset()
{
    return gui::scaled(25, gui::style.scale);
}

// The "Link:" value: for a public conversation its alias link, or "not set";
// empty for a private one.
QString publicLinkText(const base::RVConversationPeer* peer, const QString& notSet)
{
    // The empty result for a null or private peer makes Row::update hide the caption together with
    // the value.
    if (!peer || !peer->isPublic())
        return QString();
    return peer->alias().isEmpty() ? notSet
                                   : AppLink::peerAliasLink(peer->organizationId(), peer->alias());
}

}  // namespace

// `text` must hold a callable, since update() and isEmpty() call it unchecked and an empty
// std::function throws. `action` and `active` may be empty. `copyText` is not a parameter: set it
// on the Row before addRow, which stores a copy.
InfoSection::Row::Row(Label* label, TextButton* value, AbstractButton* copyButton,
                      std::function<void()> action, std::function<QString()> text,
                      std::function<bool()> active, int flags)
    : label(label),
      value(value),
      copyButton(copyButton),
      action(std::move(action)),
      text(std::move(text)),
      active(std::move(active)),
      flags(flags)
{
}

// Pulls the current text and clickability into the widgets. It can run any number of times, as
// each run replaces the click handlers of the one before.
void InfoSection::Row::update()
{
    const QString shown = text();
    if (action) {
        // Without this, each refresh would add another connection and one click would run the
        // action several times. It drops every connection made from the value button's signals, so
        // outside listeners on that button do not survive a refresh.
        QObject::disconnect(value, nullptr, nullptr, nullptr);
        // Rows move inside their list: the handler holds its own copy.
        QObject::connect(value, &AbstractButton::clicked, value, [run = action] { run(); });
    }
    value->setText(shown, true);
    value->adjustSize();
    value->setVisible(!shown.isEmpty());
    // A row needs both an action and an `active` callback to be clickable. With an action alone it
    // stays inactive.
    value->setActive(action && active ? active() : false);
    label->setVisible(!shown.isEmpty());
    if (copyButton) {
        copyButton->setVisible(!shown.isEmpty());
        QObject::disconnect(copyButton, nullptr, nullptr, nullptr);
        TextButton* source = value;
        // The text is fetched at click time, from `copyText` if set, else from the button.
        // `copyText` itself is captured here, so assigning a new callback takes effect only after
        // the next update().
        QObject::connect(
            copyButton, &AbstractButton::clicked, copyButton, [source, copied = copyText] {
                const QString text = copied ? copied() : source->text();
                QClipboard* clipboard = QGuiApplication::clipboard();
                if (!clipboard || text.isEmpty())
                    return;
                clipboard->setText(text, QClipboard::Clipboard);
                UiFacade::instance()->showInfo(
                    QCoreApplication::translate("QWidget", "Info has been copied to clipboard"),
                    QString());
            });
    }
}

InfoSection::InfoSection(const QString& title, int titleLeft, int contentLeft, QWidget* parent)
    : BaseSection(title, titleLeft, contentLeft, parent)
{
}

InfoSection::~InfoSection() = default;

Label* InfoSection::makeCaption(const QString& text)
{
    return new Label(this, text, gui::style.fontRegular14, Qt::AlignLeft | Qt::AlignVCenter, -1,
                     QString(), Label::SingleLine);
}

TextButton* InfoSection::makeValue()
{
    return new TextButton(this, QString(), TextButton::LinkStyle, accentColor(),
                          Color(176, 176, 176, 255), gui::style.fontRegular14, QWIDGETSIZE_MAX);
}

namespace {

// A function-local static is built on first use, so registration works regardless of the order in
// which static objects are initialised. All sections share this one maker, and a later
// registration replaces the earlier one.
InfoSection::LinkDialogMaker& linkDialogMaker()
{
    static InfoSection::LinkDialogMaker maker;
    return maker;
}

}  // namespace

void InfoSection::setLinkDialogMaker(LinkDialogMaker maker)
{
    linkDialogMaker() = std::move(maker);
}

// The peer, the maker and the dialog kind are looked up when the row is clicked, not when it is
// added. A maker registered after the section was built is therefore still used, and a null peer
// makes the click do nothing.
void InfoSection::addLinkRow(const QString& caption, std::function<QString()> text,
                             std::function<base::RVPeerData*()> peer, std::function<qint32()> role,
                             std::function<bool()> inviteLink)
{
    auto action = [peer, inviteLink] {
        base::RVPeerData* target = peer();
        const LinkDialogMaker& maker = linkDialogMaker();
        if (!target || !maker)
            return;
        if (QWidget* dialog = maker(target, inviteLink()))
            UiFacade::instance()->showDialog(dialog, true, false);
    };
    // Admins (2) and the creator (6) may change the link.
    auto active = [role] { return role() > 1; };
    addRow(Row(makeCaption(caption), makeValue(), nullptr, std::move(action), std::move(text),
               std::move(active), 0),
           captionColor(), plainValueColor());
}

// The empty action and `active` callbacks keep the value permanently inactive.
void InfoSection::addPlainRow(const QString& caption, std::function<QString()> text)
{
    addRow(Row(makeCaption(caption), makeValue(), nullptr, {}, std::move(text), {}, 0),
           captionColor(), plainValueColor());
}

// The order of calls is the order on screen. The row is copied, but the copy points to the same
// widgets. Copying is switched on for each value here, so a caller that wants it off must do so
// after this call.
void InfoSection::addRow(const Row& row, const Color& captionColour, const Color& valueColour)
{
    rows_.append(row);
    row.label->setColors(captionColour);
    row.value->setInactiveTextColor(valueColour);
    row.value->setCopyable(true);
}

// Refreshing comes before layout because layoutSection skips rows by the button's text; the other
// order would place rows according to their previous values.
void InfoSection::updateRows()
{
    for (Row& row : rows_)
        row.update();
    updateLayout(width());
}

// Asks the callbacks rather than the widgets, so the answer follows the current peer even before
// updateRows has run.
bool InfoSection::isEmpty() const
{
    for (const Row& row : rows_) {
        if (!row.text().isEmpty())
            return false;
    }
    return true;
}

// Stacks the non-empty rows and returns the bottom edge as the height, or `top` unchanged if none
// was placed. With a spacing of 8, a line gap of 1, `top` 0 and labels and values 20 high, an
// inline row sits at 8 and the next at 8 + 20 + 8 = 36. A ValueBelow row at 8 has h = 20 + 1 + 20
// + 8 = 49, so the next starts at 65.
QSize InfoSection::layoutSection(int width, int contentLeft, int top)
{
    const int s = rowSpacing();
    const int g = labelGap();
    hasSeparators_ = false;
    int y = top + s;
    bool placed = false;
    for (Row& row : rows_) {
        if (row.value->text().isEmpty())
            continue;
        placed = true;
        row.top = y;
        row.label->move(contentLeft, y);
        // An empty caption gives up its gap too, so the value starts right at the content edge.
        const int caption = row.label->text().isEmpty() ? 0 : row.label->width() + g;
        int h = 0;
        if (row.flags & ValueBelow) {
            // The width limit is set before the height is read below, so the row height reflects
            // the limited value.
            row.value->setMaxWidth(width - contentLeft - g);
            row.value->move(contentLeft, y + row.label->height() + lineGap());
            h = row.label->height() + lineGap() + row.value->height() + s;
        } else {
            row.value->setMaxWidth(width - contentLeft - caption - g);
            row.value->move(contentLeft + caption, y);
            h = row.label->height();
        }
        if (row.copyButton) {
            row.copyButton->move(width - row.copyButton->width() - s, y);
            // A copy button can make the row taller: with a spacing of 8, one 22 high raises an
            // inline row of 20 to 30.
            h = qMax(h, row.copyButton->height() + s);
        }
        y += h + s;
        if (row.flags & Separator)
            hasSeparators_ = true;
    }
    return placed ? QSize(width, y) : QSize(width, top);
}

// Uses the `top` stored by the last layout, so the line formulas must change together with
// layoutSection. With the numbers used there, the line of a ValueBelow row at 8 falls at 8 + 41 +
// 8 = 57, which is 8 above the next row at 65.
void InfoSection::paintEvent(QPaintEvent* event)
{
    BaseSection::paintEvent(event);
    if (!hasSeparators_)
        return;
    QPainter painter(this);
    painter.setPen(QPen(QColor(240, 240, 240), 1));
    for (const Row& row : rows_) {
        if (row.value->text().isEmpty() || !(row.flags & Separator))
            continue;
        const int copy = row.copyButton ? row.copyButton->height() : 0;
        const int y = (row.flags & ValueBelow)
                          ? row.top +
                                qMax(row.label->height() + lineGap() + row.value->height(), copy) +
                                rowSpacing()
                          : row.top + qMax(row.label->height(), copy);
        painter.drawLine(row.label->x(), y, width() - rowSpacing(), y);
    }
}

// The icon is created as a sibling of this button, not a child, since it lies outside the button's
// rectangle. Qt therefore does not move or hide it along with the button, and the event handlers
// below do that.
UsernameButton::UsernameButton(QWidget* parent)
    : TextButton(parent, QString(), TextButton::LinkStyle, accentColor(), Color(176, 176, 176, 255),
                 gui::style.fontRegular14, QWIDGETSIZE_MAX),
      copyButton_(new IconButton(parent, gui::style.pixmapCopy(icons::kSvgCopy),
                                 gui::scaled(22, gui::style.scale), Color(Qt::transparent),
                                 IconButton::LightenOnHover))
{
    // Sets the icon's visibility explicitly; a child widget that was never hidden explicitly would
    // appear as soon as its parent is shown, even beside an empty username.
    copyButton_->setVisible(isVisible());
}

UsernameButton::~UsernameButton() = default;

// QRect::right() is x + width - 1, so a value at x 100 and 50 wide with a gap of 5 puts the icon
// at 154. An icon taller than the value is centred by a negative offset: 22 against 20 moves it up
// by 1.
void UsernameButton::placeCopyButton()
{
    const QRect r = geometry();
    copyButton_->move(r.right() + gui::style.px5, r.y() + (r.height() - copyButton_->height()) / 2);
}

void UsernameButton::moveEvent(QMoveEvent* event)
{
    TextButton::moveEvent(event);
    placeCopyButton();
}

void UsernameButton::resizeEvent(QResizeEvent* event)
{
    TextButton::resizeEvent(event);
    placeCopyButton();
}

void UsernameButton::showEvent(QShowEvent* event)
{
    TextButton::showEvent(event);
    copyButton_->show();
}

void UsernameButton::hideEvent(QHideEvent* event)
{
    TextButton::hideEvent(event);
    copyButton_->hide();
}

// The callbacks capture `this` and read `user_` on each call, so they have to cope with null: no
// user is set while the rows are being added.
UserInfoSection::UserInfoSection(const QString& title, int offset, QWidget* parent)
    : InfoSection(title, offset, offset, parent)
{
    addPlainRow(tr("Mobile:"), [this] {
        if (!user_ || user_->phone().isEmpty())
            return QString();
        const QString& phone = user_->phone();
        // A number stored as "123" is shown as "+123"; one that already has the plus is left as it
        // is.
        return phone.startsWith(QLatin1Char('+')) ? phone : QLatin1Char('+') + phone;
    });
    usernameButton_ = new UsernameButton(this);
    // The copy button argument is null although this value has an icon. Row::update would
    // otherwise disconnect the icon and replace copyLink with copying plain text.
    addRow(Row(
               makeCaption(tr("Username:")), usernameButton_, nullptr,
               [] { UiFacade::instance()->showEditUsernameDialog(); },
               [this] {
                   if (!user_)
                       return QString();
                   if (!user_->alias().isEmpty())
                       return QLatin1Char('@') + user_->alias();
                   // Only the own profile shows a placeholder, which gives the user something to
                   // click to set a name. For anyone else the empty text hides the row.
                   return user_->isSelf() ? tr("not set") : QString();
               },
               [this] { return user_ && user_->isSelf(); }, 0),
           captionColor(), plainValueColor());
    // The own profile's rows open its editor where the community lets
    // profiles be edited.
    const auto addEditableRow = [this](const QString& caption, std::function<QString()> text) {
        addRow(Row(
                   makeCaption(caption), makeValue(), nullptr,
                   [] { UiFacade::instance()->showEditUserInfoDialog(); }, std::move(text),
                   [this] { return canEditOwnInfo(); }, 0),
               captionColor(), plainValueColor());
    };
    addEditableRow(tr("Country:"), [this] {
        const base::RVUserExtendedInfo* info = user_ ? user_->extendedInfo() : nullptr;
        // The kind check must precede the cast, as the extended info may also belong to a bot.
        return info && info->isUserInfo() ? static_cast<const base::RVUserInfo*>(info)->country()
                                          : QString();
    });
    addEditableRow(tr("Email:"), [this] {
        if (!user_)
            return QString();
        // The address on the user itself wins; the extended info is only the fallback.
        if (!user_->email().isEmpty())
            return user_->email();
        const base::RVUserExtendedInfo* info = user_->extendedInfo();
        return info && info->isUserInfo() ? static_cast<const base::RVUserInfo*>(info)->email()
                                          : QString();
    });
    addEditableRow(tr("About:"), [this] {
        const base::RVUserExtendedInfo* info = user_ ? user_->extendedInfo() : nullptr;
        if (!info)
            return QString();
        if (info->isBotInfo())
            return static_cast<const base::RVBotInfo*>(info)->about();
        return info->isUserInfo() ? static_cast<const base::RVUserInfo*>(info)->about() : QString();
    });
    // Must follow addRow, which turns copying on. This value offers the link through the icon and
    // the context menu instead.
    usernameButton_->setCopyable(false);
    usernameButton_->installEventFilter(this);
    connect(usernameButton_->copyButton(), &AbstractButton::clicked, this,
            &UserInfoSection::copyLink);
}

UserInfoSection::~UserInfoSection() = default;

// Evaluated during a row refresh, so a change in the organization's setting reaches the rows at
// the next updateRows.
bool UserInfoSection::canEditOwnInfo() const
{
    if (!user_ || !user_->isSelf())
        return false;
    base::Context* context = base::Context::find(user_->organizationId());
    base::RVOrganization* organization = context ? context->organization() : nullptr;
    // A non-null organization implies a non-null context, which is why the context is used here
    // without a check of its own.
    return organization && !context->isTemporary() && organization->editableProfiles();
}

// Null is stored without a refresh: the widgets keep their last texts, while isEmpty() turns true
// because the callbacks return nothing. The section does not own the user, and later clicks and
// refreshes read through the pointer, so it must stay valid while set.
void UserInfoSection::setUser(base::RVUser* user)
{
    user_ = user;
    if (user_)
        updateRows();
}

// Works for whichever user is shown, not just the own one, and reads the alias at the time of the
// call.
void UserInfoSection::copyLink()
{
    QString link;
    if (user_ && !user_->alias().isEmpty())
        link = AppLink::userAliasLink(user_->organizationId(), user_->alias());
    // Without an alias there is no link: the clipboard keeps what it holds
    // and nothing claims a copy.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (link.isEmpty() || !clipboard)
        return;
    clipboard->setText(link, QClipboard::Clipboard);
    UiFacade::instance()->showInfo(tr("Link has been copied to clipboard"), QString());
}

// The menu opens only if there is an alias to build a link from. The event is not consumed here;
// the base class decides whether it goes on to the button.
bool UserInfoSection::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == usernameButton_ && event->type() == QEvent::ContextMenu && user_ &&
        !user_->alias().isEmpty()) {
        auto* menu = new ContextMenu(gui::scaled(160, gui::style.scale), Color(Qt::white),
                                     Color(Qt::black), gui::style.fontRegular13E, true);
        // The menu is created without being stored anywhere, so it has to delete itself on
        // closing.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        ContextMenuAction* copy = menu->addAction(tr("Copy Link"));
        connect(copy, &QAction::toggled, this, &UserInfoSection::copyLink, Qt::QueuedConnection);
        menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
    }
    return InfoSection::eventFilter(watched, event);
}

ChannelInfoSection::ChannelInfoSection(const QString& title, QWidget* parent)
    : InfoSection(title, conversationOffset(), conversationOffset(), parent)
{
    // The constant false selects the public link dialog. That fits the text, as a private channel
    // yields no link and its row is hidden.
    addLinkRow(
        tr("Link:"), [this] { return publicLinkText(peer_, tr("not set")); },
        [this]() -> base::RVPeerData* { return peer_; },
        [this] { return peer_ ? peer_->role() : 0; }, [] { return false; });
    addPlainRow(tr("About:"), [this] { return peer_ ? peer_->about() : QString(); });
}

ChannelInfoSection::~ChannelInfoSection() = default;

void ChannelInfoSection::setChannel(base::RVChannel* channel)
{
    peer_ = channel;
    if (peer_)
        updateRows();
}

ChatInfoSection::ChatInfoSection(const QString& title, QWidget* parent)
    : InfoSection(title, conversationOffset(), conversationOffset(), parent)
{
    addLinkRow(
        tr("Link:"), [this] { return publicLinkText(peer_, tr("not set")); },
        [this]() -> base::RVPeerData* { return peer_; },
        [this] { return peer_ ? peer_->role() : 0; }, [] { return false; });
}

ChatInfoSection::~ChatInfoSection() = default;

// As in the other setters, passing the same peer again is not a no-op: it re-reads the rows, which
// is how changes in the model get shown.
void ChatInfoSection::setChat(base::RVChatPeer* chat)
{
    peer_ = chat;
    if (peer_)
        updateRows();
}

// Unlike the other two conversation sections, this one keeps its link row for private chats too,
// showing the join link instead of the alias link.
AnonymousChatInfoSection::AnonymousChatInfoSection(const QString& title, QWidget* parent)
    : InfoSection(title, conversationOffset(), conversationOffset(), parent)
{
    addLinkRow(
        tr("Link:"),
        [this] {
            if (!peer_ || peer_->isPublic())
                return publicLinkText(peer_, tr("not set"));
            // A private chat without an invite hash still shows "not set", so the row stays
            // visible and an admin can open the invite dialog from it.
            return peer_->inviteHash().isEmpty()
                       ? tr("not set")
                       : AppLink::joinChatLink(peer_->organizationId(), peer_->inviteHash());
        },
        [this]() -> base::RVPeerData* { return peer_; },
        [this] { return peer_ ? peer_->role() : 0; },
        [this] { return peer_ && !peer_->isPublic(); });
}

AnonymousChatInfoSection::~AnonymousChatInfoSection() = default;

void AnonymousChatInfoSection::setChat(base::RVChatPeer* chat)
{
    peer_ = chat;
    if (peer_)
        updateRows();
}

}  // namespace crv::gui
