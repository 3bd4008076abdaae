/*
 * Keeps a strip of completions fitted to its candidates. setPeer() fills one of two source models,
 * and setFilter() chooses which of them the proxy reads and the text it filters by. Row changes
 * from either path end in fitRows(), which sets the height and current row and starts a short
 * timer; only when that fires does updateVisibility() show or hide the strip. While there are
 * rows, an event filter on the watched widget takes the navigation keys, and a chosen row leaves
 * through selected().
 */
#include "gui/chatview/autocompletelist.h"

#include "base/model/peerdata.h"
#include "gui/lists/botcommands.h"
#include "gui/lists/modelusers.h"
#include "gui/lists/userproxies.h"
#include "gui/theme/style.h"
#include "gui/widgets/listview.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>

namespace crv::gui {

namespace {

// Qt::UserRole + 1, so clear of Qt's own roles. Sorting, filtering and choosing all reach it
// through sourceRole() and therefore work on the same string.
constexpr int kCommandRole = 257;
constexpr int kAliasRole = ModelUsers::AliasRole;

int rowHeight()
{
    return gui::style.commandList.rowHeight;
}

int borderWidth()
{
    return gui::style.px1;
}

}  // namespace

AutocompleteList::AutocompleteList(QObject* watched, QWidget* parent)
    : RVAnimatedWidget(parent), watched_(watched)
{
    // Registers the enum under the name used in the signal, so that selected() can also cross a
    // queued connection. The static makes this happen once per process.
    static const int registered =
        qRegisterMetaType<AutocompleteList::TextType>("AutocompleteList::TextType");
    Q_UNUSED(registered);
    proxy_.setDynamicSortFilter(true);
    proxy_.setFilterCaseSensitivity(Qt::CaseSensitive);
    botCommands_ = new ModelBotCommands(this);
    botCommandDelegate_ = new BotCommandDelegate(this);
    members_ = new ModelConversationMembers(nullptr, this);
    aliasDelegate_ = new AliasDelegate(this);
    // Single shot and restarted by each fitRows() that gets that far, so a burst of changes while
    // typing leads to one show or hide, 100 ms after the last.
    visibilityTimer_.setSingleShot(true);
    visibilityTimer_.setInterval(100);
    connect(&visibilityTimer_, &QTimer::timeout, this, &AutocompleteList::updateVisibility);
    list_ = new ListView(this, ListView::HandCursor | ListView::HoverSelects);
    list_->setModel(&proxy_);
    connect(list_, &QAbstractItemView::clicked, this, &AutocompleteList::onListItemClicked);
    setFocusProxy(list_);
    connect(&proxy_, &QAbstractItemModel::rowsInserted, this, &AutocompleteList::onRowsChanged);
    connect(&proxy_, &QAbstractItemModel::rowsRemoved, this, &AutocompleteList::onRowsChanged);
    connect(&proxy_, &QAbstractItemModel::modelReset, this, &AutocompleteList::onRowsChanged);
    connect(&proxy_, &QAbstractItemModel::layoutChanged, this, &AutocompleteList::onRowsChanged);
    // An explicit hide() keeps the strip from appearing along with its parent.
    hide();
}

AutocompleteList::~AutocompleteList()
{
    // Must come first: detaching the source model below resets the proxy, which would otherwise
    // call onRowsChanged() and resize a widget that is being destroyed.
    disconnect(&proxy_, nullptr, this, nullptr);
    if (watched_)
        watched_->removeEventFilter(this);
    // The proxy is a member and dies before the child widgets and models do, so the list and the
    // source are detached from it while all of them still exist.
    list_->setModel(nullptr);
    proxy_.setSourceModel(nullptr);
}

int AutocompleteList::sourceRole() const
{
    if (textType_ == BotCommand)
        return kCommandRole;
    if (textType_ == Mention)
        return kAliasRole;
    // No role: onListItemClicked() takes a negative value as nothing to choose.
    return -1;
}

void AutocompleteList::setFilter(const QString& text, TextType type)
{
    // Counted before the models are touched, so that fitRows() compares the old rows with the
    // final ones.
    const int before = proxy_.rowCount();
    // Swapping the model and setting the filter both make the proxy emit row signals. The flag
    // keeps onRowsChanged() out until the end, so the height is fitted once and not to a passing
    // count.
    filtering_ = true;
    if (type != textType_) {
        textType_ = type;
        if (type == Mention) {
            list_->setItemDelegate(aliasDelegate_);
            proxy_.setSourceModel(members_);
        } else if (type == BotCommand) {
            list_->setItemDelegate(botCommandDelegate_);
            proxy_.setSourceModel(botCommands_);
        } else {
            list_->setItemDelegate(nullptr);
            proxy_.setSourceModel(nullptr);
        }
        // Role and order are set only when the type changes; further typing just narrows the same
        // sorted rows.
        if (type == Mention || type == BotCommand) {
            proxy_.setSortRole(sourceRole());
            proxy_.setFilterRole(sourceRole());
            proxy_.sort(0, Qt::AscendingOrder);
        }
    }
    filter_ = text;
    proxy_.setFilterFixedString(text);
    filtering_ = false;
    fitRows(before);
}

void AutocompleteList::onRowsChanged()
{
    if (!filtering_)
        fitRows(rows_);
}

void AutocompleteList::fitRows(int before)
{
    const int after = proxy_.rowCount();
    // Recorded before the early returns, so the next onRowsChanged() always compares with the
    // latest count.
    rows_ = after;
    int listHeight = 0;
    if (after > 0) {
        // Installing the same filter again does not stack it, so this may run on each fit.
        if (watched_)
            watched_->installEventFilter(this);
        if (after == before)
            return;
        // Up to four rows are shown whole; beyond that the height stays at four and a half. With
        // 30-pixel rows, 4 rows give 120 and 5 or 50 rows give 135, the rest being reached by
        // scrolling.
        listHeight = after <= 4 ? after * rowHeight() : 5 * rowHeight() - rowHeight() / 2;
    } else {
        if (watched_)
            watched_->removeEventFilter(this);
        if (before == 0)
            return;
    }
    const int total = listHeight + borderWidth();
    if (height() != total) {
        resize(width(), total);
        emit heightChanged();
    }
    if (after > 0)
        list_->setCurrentIndex(proxy_.index(0, 0));
    visibilityTimer_.start();
}

bool AutocompleteList::isEmpty() const
{
    return proxy_.rowCount() == 0;
}

void AutocompleteList::setPeer(base::RVPeerData* peer)
{
    // Empties both models first, so a null peer, or one that is neither user nor chat, leaves no
    // candidates from the previous conversation.
    reset();
    if (!peer)
        return;
    if (peer->isUser())
        botCommands_->setBot(peer->toUser());
    else if (peer->isChat())
        members_->setConversation(peer->toConversationPeer());
}

void AutocompleteList::reset()
{
    botCommands_->setBot(nullptr);
    members_->setConversation(nullptr);
}

void AutocompleteList::updateVisibility()
{
    // Reads the count afresh, since it may have changed after the timer was started. A strip
    // already fading out is shown again if rows have returned.
    if (proxy_.rowCount() > 0) {
        if (isVisible() && animationState() != Hiding)
            return;
        raise();
        showAnimated(QPixmap(), 100);
    } else {
        stopAnimation();
        hide();
    }
}

bool AutocompleteList::eventFilter(QObject* object, QEvent* event)
{
    if (object != watched_ || event->type() != QEvent::KeyPress || proxy_.rowCount() == 0)
        return RVAnimatedWidget::eventFilter(object, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            const QModelIndexList chosen = list_->selectionModel()->selectedIndexes();
            // With no row selected the key is not consumed, so the text widget handles Return
            // itself.
            if (chosen.isEmpty())
                return false;
            onListItemClicked(chosen.first());
            return true;
        }
        case Qt::Key_Up:
        case Qt::Key_Down: {
            // The list gets a copy and the original is consumed, so the selection moves while the
            // text cursor stays where it is.
            QKeyEvent copy(key->type(), key->key(), key->modifiers());
            QCoreApplication::sendEvent(list_, &copy);
            return true;
        }
        case Qt::Key_Escape:
            // Closes the list only; the composer keeps its text and the
            // conversation stays open.
            setFilter(QString(), NoText);
            return true;
        default:
            return false;
    }
}

void AutocompleteList::onListItemClicked(QModelIndex index)
{
    const int role = sourceRole();
    if (role < 0 || !index.isValid())
        return;
    const QString value = index.data(role).toString();
    // Drops as many leading characters as the filter has: with filter "sta", the value "start" is
    // sent as "rt".
    emit selected(value.mid(filter_.size()), textType_);
}

void AutocompleteList::resizeEvent(QResizeEvent*)
{
    // Leaves the top strip free for the separator line. With no rows the height is just that
    // border, and the list gets zero.
    list_->setGeometry(0, borderWidth(), width(), std::max(0, height() - borderWidth()));
}

void AutocompleteList::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (paintAnimation(painter))
        return;
    painter.fillRect(rect(), gui::style.white->color);
    QPen pen(gui::style.separator->color);
    pen.setWidth(borderWidth());
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    painter.setPen(pen);
    painter.drawLine(0, 0, width(), 0);
}

}  // namespace crv::gui
