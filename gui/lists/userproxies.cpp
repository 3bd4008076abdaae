/*
 * Sorts and filters the rows of the users models for the contact, blocked, search and conversation
 * lists. Each subclass decides in filterAcceptsRow() which rows stay, with help from the base for
 * the row's user, its section and the text match. The base reads ModelUsers directly when that is
 * the source and otherwise goes through item data roles, so both paths must give the same answers.
 * The conversation lists also ask conversation_ about membership, so it has to be set before the
 * rows are filtered and dropped when the context resets.
 */
#include "gui/lists/userproxies.h"

#include "base/context/context.h"
#include "base/context/contextmodels.h"
#include "base/model/participants.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "gui/lists/composedtext.h"
#include "gui/lists/modelusers.h"
#include "gui/lists/userscomparator.h"

namespace crv {

using base::RVUser;

namespace {

constexpr int kUpdateParticipants = 0x800;

}  // namespace

UsersProxyBase::UsersProxyBase(bool caseInsensitive, QObject* parent)
    : QSortFilterProxyModel(parent)
{
    UsersComparator::registerMetaType();
    setDynamicSortFilter(true);
    setSortRole(ModelUsers::SortRole);
    setFilterRole(ModelUsers::FilterRole);
    if (caseInsensitive)
        setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Sorting once is enough: with the dynamic filter on, the proxy keeps this column and order
    // for a source set later and for rows that change.
    sort(0, Qt::AscendingOrder);
}

bool UsersProxyBase::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    if (sortRole() == ModelUsers::SortRole) {
        if (const ModelUsers* users = directSource(left.parent()))
            return users->rowSortKey(left.row()) < users->rowSortKey(right.row());
    }
    // The slower path through item data; a row without a key compares as the default comparator,
    // with id and weight 0.
    return UsersComparator::fromVariant(left.data(ModelUsers::SortRole)) <
           UsersComparator::fromVariant(right.data(ModelUsers::SortRole));
}

void UsersProxyBase::setSourceModel(QAbstractItemModel* source)
{
    // Set before the base resets, since its signals can already make a view ask for rows. Any
    // other model type leaves it null and sends the reads through item data.
    users_ = qobject_cast<const ModelUsers*>(source);
    QSortFilterProxyModel::setSourceModel(source);
}

void UsersProxyBase::setFilterFixedString(const QString& typed)
{
    // Names are matched in composed form, so the text is too.
    const QString text = composedText(typed);
    filterText_ = text;
    // The base filters the rows within its setter, with the options kept.
    filterSet_ = filterRegularExpression();
    // This foresees the expression the base is about to build, so that textMatches() takes the
    // short path during that filtering: "a.b" becomes "a\.b", which matches a plain dot.
    filterSet_.setPattern(QRegularExpression::escape(text));
    QSortFilterProxyModel::setFilterFixedString(text);
    filterSet_ = filterRegularExpression();
}

const ModelUsers* UsersProxyBase::directSource(const QModelIndex& sourceParent) const
{
    // A destroyed source is replaced by the base without telling us.
    if (!users_ || sourceParent.isValid() || sourceModel() != users_)
        return nullptr;
    return users_;
}

const RVUser* UsersProxyBase::userAt(int sourceRow, const QModelIndex& sourceParent) const
{
    if (const ModelUsers* users = directSource(sourceParent)) {
        bool searchRow = false;
        return users->rowUser(sourceRow, &searchRow);
    }
    const QModelIndex at = sourceModel()->index(sourceRow, 0, sourceParent);
    return static_cast<const RVUser*>(at.data(ModelUsers::UserPointerRole).value<void*>());
}

bool UsersProxyBase::isSearchRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (const ModelUsers* users = directSource(sourceParent)) {
        bool searchRow = false;
        users->rowUser(sourceRow, &searchRow);
        return searchRow;
    }
    return sourceModel()
        ->index(sourceRow, 0, sourceParent)
        .data(ModelUsers::SearchResultRole)
        .toBool();
}

bool UsersProxyBase::textMatches(int sourceRow, const QModelIndex& sourceParent) const
{
    const ModelUsers* users = directSource(sourceParent);
    // The short path stands in for the base only under the settings it was made for. Once another
    // column, role, case option or expression is set, the test fails and the base does the
    // matching.
    if (users && filterKeyColumn() == 0 && filterRole() == ModelUsers::FilterRole &&
        filterRegularExpression() == filterSet_) {
        if (filterText_.isEmpty())
            return true;
        bool searchRow = false;
        return ModelUsers::filterTextContains(users->rowUser(sourceRow, &searchRow), filterText_,
                                              filterCaseSensitivity());
    }
    // The qualified call runs the stock matching; a virtual call would come back into the subclass
    // that asked and never end.
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}

ModelContacts::ModelContacts(QAbstractItemModel* source, QObject* parent)
    : UsersProxyBase(true, parent)
{
    setSourceModel(source);
}

void ModelContacts::setFilterFlags(bool showContacts, bool showPublicContacts)
{
    showContacts_ = showContacts;
    showPublicContacts_ = showPublicContacts;
    // Filters again at once, which also applies ids given to setExcludedIds() before.
    invalidateFilter();
}

void ModelContacts::setExcludedIds(const QSet<qint64>& ids)
{
    excludedIds_ = ids;
}

// An excluded id loses even in the search section, so that test comes first. Search rows then pass
// without text or flag checks, with or without a user. The two flags are independent: a contact
// with contactLinkFlag2() stays listed while either is on.
bool ModelContacts::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const RVUser* user = userAt(sourceRow, sourceParent);
    if (user && excludedIds_.contains(user->id()))
        return false;
    if (isSearchRow(sourceRow, sourceParent))
        return true;
    if (!textMatches(sourceRow, sourceParent) || !user)
        return false;
    if (showPublicContacts_ && user->contactLinkFlag2())
        return true;
    return showContacts_ && user->isContact();
}

ModelBlockedUsers::ModelBlockedUsers(base::Context* context) : UsersProxyBase(true, context)
{
    setSourceModel(context ? context->models()->users() : nullptr);
}

bool ModelBlockedUsers::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const RVUser* user = userAt(sourceRow, sourceParent);
    return textMatches(sourceRow, sourceParent) && user && user->isBlocked();
}

ModelPeopleSearch::ModelPeopleSearch(base::Context* context, QObject* parent)
    : UsersProxyBase(true, parent), source_(new ModelUsersSearch(context, this))
{
    setSourceModel(source_);
}

void ModelPeopleSearch::search(const QString& text)
{
    // The same text goes both ways: the source searches for it, and the filter narrows the
    // ordinary rows. Rows of the search section are not matched against it here.
    source_->search(text);
    setFilterFixedString(text);
}

bool ModelPeopleSearch::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // Asked before the user test, which would drop a section row that has no user.
    if (isSearchRow(sourceRow, sourceParent))
        return true;
    const RVUser* user = userAt(sourceRow, sourceParent);
    if (!textMatches(sourceRow, sourceParent) || !user)
        return false;
    return user->contactLinkFlag2() || user->isContact();
}

// The bases are built before conversation_, so the context is taken from the parameter.
ConversationUsersProxy::ConversationUsersProxy(base::RVConversationPeer* conversation,
                                               bool caseInsensitive, QObject* parent)
    : UsersProxyBase(caseInsensitive, parent),
      base::ContextMember(contextOf(conversation)),
      conversation_(conversation)
{
}

base::Context* ConversationUsersProxy::contextOf(const base::RVConversationPeer* conversation)
{
    return conversation ? conversation->context() : nullptr;
}

void ConversationUsersProxy::onPeerUpdated(base::RVPeerData* peer, int flags)
{
    // Membership is asked of the conversation, not of the source rows, so the filter has to be run
    // again here when it changes.
    if (peer && peer == conversation_ && (flags & kUpdateParticipants))
        invalidate();
}

void ConversationUsersProxy::onContextReset()
{
    // Cleared before invalidate(), which filters again and would otherwise ask a freed
    // conversation. The member lists then turn every row away.
    conversation_ = nullptr;
    invalidate();
}

qint64 ConversationUsersProxy::peerUserId(const QModelIndex& index)
{
    const QVariant peer = index.data(ModelUsers::PeerIdRole);
    return peer.isValid() ? peer.value<PeerId>().id : 0;
}

qint64 ConversationUsersProxy::selfUserId() const
{
    base::Context* owner = contextOf(conversation_);
    return owner ? owner->model()->selfUserId() : 0;
}

ModelConversationAddMembers::ModelConversationAddMembers(base::RVConversationPeer* conversation,
                                                         QObject* parent)
    : ConversationUsersProxy(conversation, false, parent)
{
    base::Context* owner = contextOf(conversation);
    setSourceModel(owner ? owner->models()->usersSearch() : nullptr);
}

QVariant ModelConversationAddMembers::data(const QModelIndex& index, int role) const
{
    // The mark shows membership, so the source's own checked state counts only while no
    // conversation is bound.
    if (role == ModelUsers::CheckedRole && conversation_)
        return conversation_->isParticipant(peerUserId(mapToSource(index)));
    return ConversationUsersProxy::data(index, role);
}

Qt::ItemFlags ModelConversationAddMembers::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags base = ConversationUsersProxy::flags(index);
    // Asks the override above, so members stay in the list but can be neither selected nor used.
    if (data(index, ModelUsers::CheckedRole).toBool())
        return base & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return base;
}

bool ModelConversationAddMembers::filterAcceptsRow(int sourceRow,
                                                   const QModelIndex& sourceParent) const
{
    if (isSearchRow(sourceRow, sourceParent))
        return true;
    const RVUser* user = userAt(sourceRow, sourceParent);
    if (!textMatches(sourceRow, sourceParent) || !user)
        return false;
    return user->isContact() || user->contactLinkFlag2();
}

ModelConversationAdmins::ModelConversationAdmins(base::RVConversationPeer* conversation,
                                                 QObject* parent)
    : ConversationUsersProxy(conversation, false, parent)
{
    base::Context* owner = contextOf(conversation);
    setSourceModel(owner ? owner->models()->users() : nullptr);
}

QVariant ModelConversationAdmins::data(const QModelIndex& index, int role) const
{
    if (role == ModelUsers::CheckedRole) {
        // Unlike the add list, an unbound list answers false rather than the source's state.
        if (!conversation_)
            return false;
        return conversation_->isParticipantAdmin(peerUserId(mapToSource(index)));
    }
    return ConversationUsersProxy::data(index, role);
}

Qt::ItemFlags ModelConversationAdmins::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags base = ConversationUsersProxy::flags(index);
    // The own row stays enabled and only loses selection, so it still looks like the others.
    if (index.data(ModelUsers::UserIdRole) == QVariant::fromValue(selfUserId()))
        return base & ~Qt::ItemIsSelectable;
    return base;
}

bool ModelConversationAdmins::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!conversation_)
        return false;
    return conversation_->isParticipant(
        peerUserId(sourceModel()->index(sourceRow, 0, sourceParent)));
}

ModelConversationMembers::ModelConversationMembers(base::RVConversationPeer* conversation,
                                                   QObject* parent)
    : ConversationUsersProxy(conversation, false, parent)
{
    base::Context* owner = contextOf(conversation);
    setSourceModel(owner ? owner->models()->users() : nullptr);
}

QVariant ModelConversationMembers::data(const QModelIndex& index, int role) const
{
    if (role == ModelUsers::HasActionRole && conversation_) {
        const qint64 id = index.data(ModelUsers::UserIdRole).toLongLong();
        return id != selfUserId() &&
               conversation_->participantRole(id) != base::RVChatParticipant::Creator;
    }
    // UserDelegate reads this number for its administrator badge.
    if (role == AdminRole) {
        if (!conversation_)
            return false;
        return conversation_->isParticipantAdmin(index.data(ModelUsers::UserIdRole).toLongLong());
    }
    return ConversationUsersProxy::data(index, role);
}

// conversation_ changes first, because replacing the source can already run the filter.
// setContext() moves the update and reset calls over to the new context. The last call is needed
// when both conversations share one users model and the source therefore stays the same.
void ModelConversationMembers::setConversation(base::RVConversationPeer* conversation)
{
    conversation_ = conversation;
    base::Context* owner = contextOf(conversation);
    setSourceModel(owner ? owner->models()->users() : nullptr);
    setContext(owner);
    invalidateFilter();
}

bool ModelConversationMembers::filterAcceptsRow(int sourceRow,
                                                const QModelIndex& sourceParent) const
{
    if (!conversation_)
        return false;
    return conversation_->isParticipant(
        sourceModel()->index(sourceRow, 0, sourceParent).data(ModelUsers::UserIdRole).toLongLong());
}

}  // namespace crv
