/*
 * Shows the members of a group inside a peer profile, in one section for ordinary groups and one
 * for anonymous ones. In both, setChat() hands the group to the section and its model,
 * onPeerChanged() works out again whether the rows offer "Remove", and layoutSection() sizes the
 * list through one shared function. A click on "Remove" is queued, opens a confirmation box, and
 * reaches the server only when that box is confirmed. Between those steps the member is kept as an
 * id and looked up again in the context's model, because the object may be gone by then.
 */
#include "gui/profiles/membersections.h"

#include "app/core/uifacade.h"
#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "base/model/anonymouschat.h"
#include "base/model/anonymoususer.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "config/defaults.h"
#include "gui/lists/anonymousparticipants.h"
#include "gui/lists/modelusers.h"
#include "gui/lists/userproxies.h"
#include "gui/profiles/userslist.h"
#include "gui/text/textcommand.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/messagebox.h"

#include <QPersistentModelIndex>
#include <QSortFilterProxyModel>
#include <QVariant>

#include <algorithm>

namespace crv::gui {
namespace {

// Kind 4: business profiles of anonymous users.
constexpr quint32 kBusinessViewFeature = 4;
// Dynamic property through which the confirmation box carries the user id from
// onUserRemoveClicked() to deleteMember().
constexpr char kUidProperty[] = "uid";

int profileInset()
{
    return gui::style.profileSections.avatarMargin;
}

// A default RowAction stands for rows without an action. A free function has no tr() of its own,
// so the text is looked up under ChatMembersSection for both kinds of section.
RowAction memberRowAction(bool allowed)
{
    if (!allowed)
        return RowAction();
    return RowAction{ChatMembersSection::tr("Remove"), gui::style.errorText};
}

// The members are listed for a public group and for one the own user joined.
bool listsMembers(const base::RVConversationPeer* chat)
{
    return chat && (chat->isPublic() || !chat->isNotJoined());
}

// Places the list under the title: at most 300 px wide, one row per member
// but at least 50 px high; without a list the content ends at `top`.
QSize layoutMembersList(QWidget* list, const base::RVConversationPeer* chat, int width, int left,
                        int top)
{
    if (!listsMembers(chat)) {
        list->hide();
        return QSize(width, top);
    }
    const float scale = gui::style.scale;
    // The count comes from the server: the height is worked out wide and
    // kept within what a widget takes.
    const int rows = int(std::min<qint64>(
        qint64(chat->membersCount()) * gui::style.userList.rowHeight, QWIDGETSIZE_MAX));
    // With rows of 40 px at scale 1, three members give 120 px, while one member gives 40, which
    // is raised to 50. A count of 100,000,000 would give 4,000,000,000, too much for an int, hence
    // the 64-bit product cut to QWIDGETSIZE_MAX before the cast.
    list->resize(std::min(width, scaled(300, scale)), std::max(rows, scaled(50, scale)));
    list->move(left, top);
    list->show();
    // The height returned includes `top`: a list of 120 px placed at 40 makes 160.
    return QSize(width, top + list->height());
}

void showBox(MessageBox* box)
{
    UiFacade::instance()->showDialog(box, true, false);
}

}  // namespace

// The list takes members_ as an argument, so members_ must stay declared before list_ in the
// class; otherwise the list would receive an uninitialised pointer.
ChatMembersSection::ChatMembersSection(QWidget* parent, base::Context* context)
    : PeerSection(tr("Members"), profileInset(), profileInset(), parent),
      base::ContextMember(context),
      members_(new ModelConversationMembers(nullptr, this)),
      list_(new UsersList(members_, UsersList::Marks, this, context))
{
    list_->setEmptyText(tr("Loading..."));
    list_->hide();
    setTitleIcon(gui::style.pixmapCopy(icons::kSvgMembers));
    setFlags(TopMargin | TitleShown);
    // Queued: the rows may change before the slot runs, so the index is
    // kept as a persistent one.
    connect(list_, &UsersList::actionClicked, this, [this](const QModelIndex& index) {
        // With `this` as the context object, a call still waiting when the section is destroyed is
        // dropped. If the row has vanished, the persistent index turns invalid and the slot
        // returns early.
        QMetaObject::invokeMethod(
            this, [this, row = QPersistentModelIndex(index)] { onUserRemoveClicked(row); },
            Qt::QueuedConnection);
    });
    connect(list_, &UsersList::peerClicked, this, &ChatMembersSection::onUserClicked,
            Qt::QueuedConnection);
}

ChatMembersSection::~ChatMembersSection() = default;

// Keeps the bare pointer without owning the group. Null is allowed and makes the section empty.
// The row action is not touched here but in onPeerChanged().
void ChatMembersSection::setChat(base::RVConversationPeer* chat)
{
    chat_ = chat;
    members_->setConversation(chat);
}

// The argument is ignored because the right to remove is read from chat_, so setChat() has to come
// first.
void ChatMembersSection::onPeerChanged(base::RVPeerData*)
{
    list_->setAction(memberRowAction(chat_ && chat_->canRemoveMembers()));
    list_->updateList();
}

bool ChatMembersSection::isEmpty() const
{
    // Unlike the anonymous section, this one counts a private group that was not joined as
    // non-empty if it has members; the layout then leaves out just the list.
    return !chat_ || chat_->membersCount() == 0;
}

QSize ChatMembersSection::layoutSection(int width, int contentLeft, int top)
{
    return layoutMembersList(list_, chat_, width, contentLeft, top);
}

void ChatMembersSection::onUserRemoveClicked(QModelIndex index)
{
    base::Context* own = context();
    if (!own || !index.isValid())
        return;
    const QVariant peer = index.data(ModelUsers::PeerIdRole);
    if (!peer.isValid())
        return;
    const qint64 uid = peer.value<PeerId>().id;
    base::RVUser* user = own->model()->user(uid);
    if (!user)
        return;
    // The placeholder is filled in after translation, so a translation may put the name wherever
    // its grammar needs it. Text commands are taken out of the name so that they do not act inside
    // the box's text.
    auto* box = new MessageBox(tr("Remove %0 from the group?")
                                   .replace(QLatin1String("%0"), withoutTextCommands(user->name())),
                               MessageBox::YesNo, 0);
    box->setProperty(kUidProperty, QVariant::fromValue(uid));
    connect(box, &MessageBox::confirmed, this, &ChatMembersSection::deleteMember);
    showBox(box);
}

// Works only when called through a signal: the id comes from sender(), which is null on a direct
// call, and then nothing happens. A user the model no longer knows is skipped too.
void ChatMembersSection::deleteMember()
{
    QObject* box = sender();
    base::Context* own = context();
    if (!box || !own || !chat_)
        return;
    const QVariant uid = box->property(kUidProperty);
    base::RVUser* user = uid.isValid() ? own->model()->user(uid.toLongLong()) : nullptr;
    if (user)
        own->apiWrapper()->deleteConversationUser(chat_, user);
}

void ChatMembersSection::onUserClicked(PeerId pid)
{
    base::Context* own = context();
    if (base::RVUser* user = own ? own->model()->user(pid.id) : nullptr)
        UiFacade::instance()->showPeerInfo(user, false);
}

AnonymousChatMembersSection::AnonymousChatMembersSection(QWidget* parent, base::Context* context)
    : PeerSection(tr("Members"), profileInset(), profileInset(), parent),
      base::ContextMember(context),
      participants_(new ModelAnonymousChatParticipants(this)),
      proxy_(new QSortFilterProxyModel(this)),
      list_(new ListView(this, ListView::HandCursor | ListView::HideScrollBarOnLeave)),
      delegate_(new AnonymousUserDelegate(true, list_))
{
    // Dynamic sorting keeps the names in order as participants arrive or change, but it has no
    // effect until sort() has chosen a column, so that call is needed once.
    proxy_->setDynamicSortFilter(true);
    proxy_->setFilterCaseSensitivity(Qt::CaseSensitive);
    proxy_->setSortRole(ModelAnonymousChatParticipants::NameRole);
    proxy_->setSourceModel(participants_);
    proxy_->sort(0, Qt::AscendingOrder);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // The delegate follows the pointer over the row action.
    list_->setMouseTracking(true);
    list_->viewport()->setMouseTracking(true);
    list_->setModel(proxy_);
    list_->setItemDelegate(delegate_);
    list_->hide();
    setTitleIcon(gui::style.pixmapCopy(icons::kSvgMembers));
    setFlags(TopMargin | TitleShown);
    connect(delegate_, &AbstractActionDelegate::actionClicked, this,
            [this](const QModelIndex& index) {
                QMetaObject::invokeMethod(
                    this, [this, row = QPersistentModelIndex(index)] { onUserRemoveClicked(row); },
                    Qt::QueuedConnection);
            });
    // Indexes from the view belong to proxy_. The slots read roles through index.data(), which the
    // proxy passes on, so no mapping to participants_ is needed.
    connect(list_, &QAbstractItemView::clicked, this, &AnonymousChatMembersSection::onUserClicked);
}

AnonymousChatMembersSection::~AnonymousChatMembersSection() = default;

void AnonymousChatMembersSection::setChat(base::anonymous::RVAnonymousChat* chat)
{
    chat_ = chat;
    participants_->setChat(chat);
}

void AnonymousChatMembersSection::onPeerChanged(base::RVPeerData*)
{
    delegate_->setAction(memberRowAction(chat_ && chat_->canRemoveMembers()));
    // The rows are painted on the viewport, so the repaint is asked of it and not of list_.
    list_->viewport()->update();
}

bool AnonymousChatMembersSection::isEmpty() const
{
    // The opposite of listsMembers(), plus the case of no members: a private group that was not
    // joined hides the whole section, a public one does not.
    if (!chat_ || chat_->membersCount() == 0)
        return true;
    return !chat_->isPublic() && chat_->isNotJoined();
}

QSize AnonymousChatMembersSection::layoutSection(int width, int contentLeft, int top)
{
    return layoutMembersList(list_, chat_, width, contentLeft, top);
}

void AnonymousChatMembersSection::onUserRemoveClicked(QModelIndex index)
{
    // The role carries the user as a void pointer, so the cast must name the very type the model
    // stored. An invalid index yields an empty variant and thus null, which also covers a row that
    // vanished before the queued call.
    auto* member = static_cast<base::anonymous::RVAnonymousUser*>(
        index.data(ModelAnonymousChatParticipants::AnonymousUserRole).value<void*>());
    if (!member)
        return;
    // The id is captured instead of the pointer, since the member may be gone when the box is
    // answered. The lambda then asks the model again and does nothing if the user, the context or
    // the chat is missing.
    const qint64 id = member->id();
    auto* box =
        new MessageBox(tr("Remove %0 from the conversation?")
                           .replace(QLatin1String("%0"), withoutTextCommands(member->name())),
                       MessageBox::YesNo, 0);
    connect(box, &MessageBox::confirmed, this, [this, id] {
        base::Context* own = context();
        base::anonymous::RVAnonymousUser* user = own ? own->model()->anonymousUser(id) : nullptr;
        if (user && chat_)
            own->apiWrapper()->deleteAnonymousConversationUser(chat_, user);
    });
    showBox(box);
}

void AnonymousChatMembersSection::onUserClicked(QModelIndex index)
{
    auto* member = static_cast<base::anonymous::RVAnonymousUser*>(
        index.data(ModelAnonymousChatParticipants::AnonymousUserRole).value<void*>());
    // A click opens a profile only for business accounts, and only while the feature is available;
    // for other members it does nothing.
    if (member && config::isFeatureAvailable(kBusinessViewFeature) &&
        member->accountType() == base::anonymous::RVAnonymousUser::BusinessAccount)
        UiFacade::instance()->showAnonymousUserProfile(member);
}

}  // namespace crv::gui
