/*
 * Builds one flat list out of the chat histories and four groups of server results, with a proxy
 * that hides and orders its rows for the typed query. Typing runs setQuery, then search, which
 * starts the searchers; their pages come back through callbacks into addResults, the one place
 * that inserts section rows. No section's row number is stored: starts are summed from the history
 * count and the sizes of the earlier sections, so the lists must change only between the model's
 * begin and end calls. History rows stay in the model whatever the query, and the proxy drops
 * those that don't match. It also hides people and bots that already stand as a chat, so a change
 * to a peer has to be signalled for the sections as well as for the history row.
 */
#include "gui/lists/modeloverallsearch.h"

#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/context/context.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/businessinfo.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "gui/lists/composedtext.h"
#include "gui/lists/dialogscomparator.h"
#include "gui/lists/modeldialogs.h"

#include <algorithm>
#include <climits>

namespace crv {

using base::History;
using base::RVPeerData;

namespace {

// Null for a null message and also when the message's history is not a base::History, which is why
// the cast is dynamic.
const base::History* messageHistory(const base::HistoryBaseMessage* message)
{
    return message ? dynamic_cast<const History*>(message->history()) : nullptr;
}

const RVPeerData* messagePeer(const base::HistoryBaseMessage* message)
{
    const History* history = messageHistory(message);
    return history ? history->peer() : nullptr;
}

// The user is already a chat: its history is listed or holds items.
bool hasChat(const base::RVUser* user)
{
    const History* history = user ? user->history() : nullptr;
    return history && (history->isLoaded() || !history->isEmpty());
}

// No manager or no account counts as not registered, and the business search is then left out.
bool registeredInDefaultOrganization()
{
    base::AccountManager* manager = base::AccountManager::instance();
    const base::Account* account = manager ? manager->account() : nullptr;
    return account && account->isRegisteredInDefaultOrganization();
}

}  // namespace

// Each searcher gets one callback for a page of results and one for its reset. All four share
// clearResults for the latter, so the reset of one empties the sections of all.
ModelOverallSearch::ModelOverallSearch(base::Context* context)
    : QAbstractListModel(nullptr),
      base::ContextMember(context),
      users_(
          context, [this](QList<const base::RVUser*> list, bool more) { onUsersFound(list, more); },
          [this] { clearResults(); }, true),
      messages_(
          context, 0,
          [this](QList<const base::HistoryBaseMessage*> list, bool more) {
              onMessagesFound(list, more);
          },
          [this] { clearResults(); }),
      businesses_(
          context,
          [this](QList<QSharedPointer<base::RVBusinessCard>> list, bool more) {
              onBusinessCardsFound(list, more);
          },
          [this] { clearResults(); }),
      bots_(
          context, [this](QList<const base::RVUser*> list, bool more) { onBotsFound(list, more); },
          [this] { clearResults(); }, true),
      runOut_([this](qint32 since) { onlineRanOut(since); })
{
    DialogsComparator::registerMetaType();
    if (context) {
        // Rows follow the order of list 0. onHistoryCreated and onPeerUpdated take a history's
        // listRow() as its row here, so the two orders have to agree.
        for (const History* history : context->model()->historyList(0)) {
            histories_.append(history);
            runOut_.watch(history->peer());
        }
    }
    // People come one to a page, so filling their three places takes several pages, while each
    // other section can fill up from a single one.
    users_.setPageSize(1);
    messages_.setPageSize(kSectionLimit);
    businesses_.setPageSize(kSectionLimit);
    bots_.setPageSize(kSectionLimit);
}

ModelOverallSearch::~ModelOverallSearch() = default;

search::AbstractSearcher* ModelOverallSearch::searcher(int section)
{
    switch (section) {
        case People:
            return &users_;
        case Messages:
            return &messages_;
        case Businesses:
            return &businesses_;
        case Bots:
            return &bots_;
        default:
            return nullptr;
    }
}

const search::AbstractSearcher* ModelOverallSearch::searcher(int section) const
{
    // The cast only reuses the switch above; the result is const again, so the caller can't change
    // the searcher through it.
    return const_cast<ModelOverallSearch*>(this)->searcher(section);
}

int ModelOverallSearch::count(int section) const
{
    switch (section) {
        case People:
            return int(people_.size());
        case Messages:
            return int(foundMessages_.size());
        case Businesses:
            return int(cards_.size());
        case Bots:
            return int(foundBots_.size());
        default:
            return 0;
    }
}

int ModelOverallSearch::sectionRows(int section) const
{
    const int n = count(section);
    if (n == 0)
        return 0;
    // The fixed 1 is the header. Two results give 3 rows, three results with more on the server
    // give 5, and an empty section has no rows at all, not even its header.
    return n + 1 + (seeMore_[size_t(section)] ? 1 : 0);
}

int ModelOverallSearch::sectionStart(int section) const
{
    int row = historyCount();
    // With 10 histories, 2 people and 3 messages followed by a "See more.." row, people start at
    // 10, messages at 10 + 3 = 13 and businesses at 13 + 5 = 18.
    for (int s = People; s < section; ++s)
        row += sectionRows(s);
    return row;
}

int ModelOverallSearch::rowCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent);
    // The start of a section past the last one is the sum of all rows.
    return sectionStart(Bots + 1);
}

const History* ModelOverallSearch::historyAt(int row) const
{
    if (row < 0 || row >= histories_.size())
        return nullptr;
    return histories_.at(row);
}

ModelOverallSearch::Place ModelOverallSearch::placeOf(int row) const
{
    Place place;
    int start = historyCount();
    if (row < start)
        return place;
    for (int s = People; s <= Bots; ++s) {
        const int rows = sectionRows(s);
        if (row < start + rows) {
            place.section = Section(s);
            place.offset = row - start;
            return place;
        }
        start += rows;
    }
    return place;
}

ModelOverallSearch::Section ModelOverallSearch::sectionOf(int row) const
{
    return placeOf(row).section;
}

QVariant ModelOverallSearch::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() != 0 || index.row() < 0 || index.row() >= rowCount())
        return QVariant();
    const int row = index.row();
    if (row < historyCount()) {
        // The range test needs the roles from InPeopleRole to BotsHeaderRole to stay consecutive
        // in their enum. They ask about sections, so a history row answers false to all of them.
        const History* history = historyAt(row);
        if (role >= InPeopleRole && role <= BotsHeaderRole)
            return history && history->peer() ? QVariant(false) : QVariant();
        // A history that is not loaded counts as listed when its user passes the same contact test
        // as in showsHistory; keep the two alike. Loaded histories and those of other peers get
        // their answer from historyData.
        if (role == ListedRole && history && history->peer() && !history->isLoaded()) {
            if (const base::RVUser* user = history->peer()->toUser())
                return user->isContact() || user->contactLinkFlag2();
        }
        return ModelDialogs::historyData(history, role);
    }
    return sectionData(placeOf(row), role);
}

// The position is the index in the section's result list and the group is the section number; both
// serve only the comparator.
QVariant ModelOverallSearch::userData(const base::RVUser* user, int position, int group,
                                      int role) const
{
    if (!user)
        return QVariant();
    switch (role) {
        case PeerIdRole:
            return QVariant::fromValue(user->peerId());
        // The pointer is cast to RVPeerData before it becomes void*, so a reader of this role must
        // cast it back to exactly that type, not to RVUser.
        case PeerRole:
            return QVariant::fromValue(
                static_cast<void*>(const_cast<RVPeerData*>(static_cast<const RVPeerData*>(user))));
        case IsActiveRole:
            return user->isActive();
        case PeerTypeRole:
            return int(RVPeerData::UserType);
        case ComparatorRole:
            return QVariant::fromValue(
                DialogsComparator{RVPeerData::UserType, user->id(), position, user->name(), group});
        case ListedRole:
            // Hidden while its history row shows it, as a new contact's does.
            return listedAsChat(user);
        default:
            return QVariant();
    }
}

QVariant ModelOverallSearch::sectionData(const Place& place, int role) const
{
    const int s = place.section;
    if (s == NoSection)
        return QVariant();
    // Each section row gives the message total, not only the rows of the messages section.
    if (role == TotalCountRole)
        return messages_.totalHits();
    // The In roles must follow the order of the Section enum: InPeopleRole + 2 gives 2 + 1 = 3,
    // which is true just for Businesses.
    if (role >= InPeopleRole && role <= InBotsRole)
        return role - InPeopleRole + People == s;
    const int n = count(s);
    if (place.offset == 0) {
        // The header roles run in section order as well, so the bots header answers to
        // PeopleHeaderRole + 3.
        if (role == PeopleHeaderRole + s - People)
            return true;
        // Results have positions 0 to 2, so -1 here and INT_MAX for the "See more.." row lie
        // outside that range on either side, and the section number goes along as the group.
        if (role == ComparatorRole)
            return QVariant::fromValue(DialogsComparator{static_cast<qint8>(255), 0, -1, {}, s});
        return QVariant();
    }
    if (place.offset > n) {
        if (role == SeeMoreRole)
            return true;
        if (role == ComparatorRole)
            return QVariant::fromValue(
                DialogsComparator{static_cast<qint8>(255), 0, INT_MAX, {}, s});
        return QVariant();
    }
    // Offset 0 is the header, so the result at offset 1 is entry 0 of the list.
    const int position = place.offset - 1;
    switch (s) {
        case People:
            return userData(people_.at(position), position, People, role);
        case Bots:
            return userData(foundBots_.at(position), position, Bots, role);
        case Messages: {
            const base::HistoryBaseMessage* message = foundMessages_.at(position);
            const RVPeerData* peer = messagePeer(message);
            if (!message)
                return QVariant();
            switch (role) {
                case PeerIdRole:
                    return QVariant::fromValue(message->peerId());
                case PeerRole:
                    return peer ? QVariant::fromValue(
                                      static_cast<void*>(const_cast<RVPeerData*>(peer)))
                                : QVariant();
                case MessageRole:
                    return QVariant::fromValue(
                        static_cast<void*>(const_cast<base::HistoryBaseMessage*>(message)));
                case PeerTypeRole:
                    return peer ? QVariant(int(peer->type())) : QVariant();
                case ComparatorRole:
                    // Without a peer there is no type, id or name to sort by, but the position and
                    // the section are still given.
                    if (!peer)
                        return QVariant::fromValue(
                            DialogsComparator{static_cast<qint8>(255), 0, position, {}, Messages});
                    return QVariant::fromValue(DialogsComparator{peer->type(), peer->id(), position,
                                                                 peer->name(), Messages});
                case ListedRole:
                    return true;
                case MessageIdRole:
                    return int(message->id());
                default:
                    return QVariant();
            }
        }
        case Businesses: {
            const QSharedPointer<base::RVBusinessCard>& card = cards_.at(position);
            const RVPeerData* peer = card ? card->peer() : nullptr;
            if (!card || !peer)
                return QVariant();
            switch (role) {
                case PeerIdRole:
                    return QVariant::fromValue(peer->peerId());
                case PeerRole:
                    return QVariant::fromValue(static_cast<void*>(const_cast<RVPeerData*>(peer)));
                case ComparatorRole:
                    return QVariant::fromValue(DialogsComparator{peer->type(), peer->id(), position,
                                                                 card->name(), Businesses});
                case BusinessCardRole:
                    return QVariant::fromValue(static_cast<void*>(card.data()));
                case CategoryNameRole: {
                    // Cards hold only a category id; the name is looked up in the context's model
                    // and stays empty when there is no context or the category isn't found.
                    const base::Context* owner = context();
                    if (!owner)
                        return QVariant();
                    const QSharedPointer<base::RVBusinessCategory> category =
                        owner->model()->businessCategories()->category(card->categoryId());
                    return category ? QVariant(category->name()) : QVariant();
                }
                default:
                    return QVariant();
            }
        }
        default:
            return QVariant();
    }
}

Qt::ItemFlags ModelOverallSearch::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractListModel::flags(index);
    if (index.isValid() && index.row() == historyCount() && index.row() < rowCount())
        result &= ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return result;
}

bool ModelOverallSearch::canFetchMore(const QModelIndex& parent) const
{
    Q_UNUSED(parent);
    if (!context())
        return false;
    // A full section asks for nothing further even when its searcher has more, since its "See
    // more.." row stands for the rest.
    for (int s = People; s <= Bots; ++s) {
        if (count(s) < kSectionLimit && searcher(s)->hasMore())
            return true;
    }
    return false;
}

void ModelOverallSearch::fetchMore(const QModelIndex& parent)
{
    Q_UNUSED(parent);
    if (!context())
        return;
    for (int s = People; s <= Bots; ++s) {
        if (count(s) < kSectionLimit && searcher(s)->hasMore()) {
            // One page of one section per call, the earliest section first. canFetchMore stays
            // true while another section still has room and results, so later calls reach it.
            searcher(s)->fetch();
            return;
        }
    }
}

void ModelOverallSearch::search(const QString& text)
{
    // Stored before the searchers start, because shownAsHistory compares against it as soon as a
    // page of people arrives.
    query_ = text;
    users_.search(text);
    messages_.search(text);
    if (registeredInDefaultOrganization())
        businesses_.search(text);
    bots_.search(text);
}

template <typename Append>
void ModelOverallSearch::addResults(int section, int available, bool more, Append append)
{
    // A page with nothing to show inserts no rows, so the next one is requested right here until
    // results come or the server has no more.
    if (available == 0) {
        if (more)
            searcher(section)->fetch();
        return;
    }
    const int current = count(section);
    // A page that arrives for a full section is dropped.
    if (current >= kSectionLimit)
        return;
    const int add = qMin(kSectionLimit - current, available);
    const bool header = current == 0;
    // Decided only by the page that fills the section. Below the limit the flag stays false, so no
    // "See more.." row can stand in the way of results added later.
    const bool seeMore = current + add == kSectionLimit && more;
    // The rows go where the layout puts them: the header (for a new
    // section) and the results after the section's earlier results, then
    // the "See more.." row last.
    const int first = sectionStart(section) + (header ? 0 : 1 + current);
    // With two results listed and a third arriving while the server has more, first is the
    // section's start + 3 and rows is 2: the result goes to start + 3 and "See more.." to start +
    // 4.
    const int rows = add + (header ? 1 : 0) + (seeMore ? 1 : 0);
    beginInsertRows(QModelIndex(), first, first + rows - 1);
    // The list and the flag both feed sectionRows, so both change between the begin and end calls.
    // Otherwise rowCount would disagree with the range announced. The start above had to be worked
    // out before this for the same reason.
    append(add);
    seeMore_[size_t(section)] = seeMore;
    endInsertRows();
}

// Static and given the query, because the model and the proxy each keep their own copy and both
// ask here.
bool ModelOverallSearch::showsHistory(const History* history, const QString& query)
{
    if (!history || !history->peer())
        return false;
    const RVPeerData* peer = history->peer();
    const base::RVUser* user = peer->toUser();
    if (!history->isLoaded() && !(user && (user->isContact() || user->contactLinkFlag2())))
        return false;
    // An empty query matches every name, but only after the test above, so a history that is
    // neither loaded nor a contact's stays hidden even then.
    if (query.isEmpty())
        return true;
    // A letter and its mark match alike as one character or as two.
    const QString composed = composedText(query);
    if (!user)
        return composedText(peer->name()).contains(composed, Qt::CaseInsensitive);
    // The name and alias are searched as one text: "Ann Lee" with alias "annl" becomes "Ann Lee
    // @annl", so "@an" finds aliases that begin with "an".
    return composedText(user->name() + QStringLiteral(" @") + user->alias())
        .contains(composed, Qt::CaseInsensitive);
}

bool ModelOverallSearch::shownAsHistory(const base::RVUser* user) const
{
    const History* history = user ? user->history() : nullptr;
    // The history must also be a row of this model. onUsersFound drops the people this returns
    // true for, so without that test a person could vanish from both places.
    return history && histories_.contains(history) && showsHistory(history, query_);
}

bool ModelOverallSearch::listedAsChat(const base::RVUser* user) const
{
    // hasChat ignores the query, so a person with a chat counts as listed even when the chat's row
    // doesn't match. The second test adds contacts whose history is not loaded and still empty but
    // stands as a row.
    return hasChat(user) || shownAsHistory(user);
}

bool ModelOverallSearch::isSectionFrame(int row) const
{
    const Place place = placeOf(row);
    // With three results, offsets 0 and 4 are the frame rows.
    return place.section != NoSection && (place.offset == 0 || place.offset > count(place.section));
}

// People and bots may all be hidden while their list is not empty, so the count alone can't decide
// whether their header is shown.
bool ModelOverallSearch::showsResults(Section section) const
{
    if (section != People && section != Bots)
        return count(section) > 0;
    const QList<const base::RVUser*>& users = foundUsers(section);
    return std::any_of(users.cbegin(), users.cend(),
                       [this](const base::RVUser* user) { return user && !listedAsChat(user); });
}

void ModelOverallSearch::sectionChanged(int section)
{
    const int rows = sectionRows(section);
    if (rows == 0)
        return;
    const int first = sectionStart(section);
    // The empty role list means that all roles may have changed. The range takes in the header and
    // the "See more.." row, because whether they show depends on the results between them.
    emit dataChanged(index(first, 0), index(first + rows - 1, 0), {});
}

void ModelOverallSearch::onUsersFound(QList<const base::RVUser*> users, bool more)
{
    // A contact's history row may already show the person; an emptied page
    // asks for the next one like a skipped one.
    users.removeIf([this](const base::RVUser* user) { return shownAsHistory(user); });
    // Counted after the removal, so people skipped here use up none of the section's places.
    addResults(People, int(users.size()), more, [&](int n) { people_.append(users.mid(0, n)); });
}

void ModelOverallSearch::onMessagesFound(QList<const base::HistoryBaseMessage*> messages, bool more)
{
    addResults(Messages, int(messages.size()), more,
               [&](int n) { foundMessages_.append(messages.mid(0, n)); });
}

void ModelOverallSearch::onBusinessCardsFound(QList<QSharedPointer<base::RVBusinessCard>> cards,
                                              bool more)
{
    addResults(Businesses, int(cards.size()), more, [&](int n) { cards_.append(cards.mid(0, n)); });
}

void ModelOverallSearch::onBotsFound(QList<const base::RVUser*> bots, bool more)
{
    // Bots are not filtered at this point; one that already has a chat takes a place in the list
    // and is hidden by the proxy.
    addResults(Bots, int(bots.size()), more, [&](int n) { foundBots_.append(bots.mid(0, n)); });
}

void ModelOverallSearch::clearResults()
{
    // Every searcher resets for a new query; once the sections are empty the
    // others have nothing left to clear, and a reset would only make the
    // proxies filter and sort every history row again.
    if (people_.isEmpty() && foundMessages_.isEmpty() && cards_.isEmpty() && foundBots_.isEmpty())
        return;
    beginResetModel();
    people_.clear();
    foundMessages_.clear();
    cards_.clear();
    foundBots_.clear();
    seeMore_.fill(false);
    endResetModel();
}

bool ModelOverallSearch::isHistoriesSubscriber() const
{
    return true;
}

void ModelOverallSearch::onContextReset()
{
    reset();
}

void ModelOverallSearch::reset()
{
    // Stopped first, since it watches the peers of the histories removed below.
    runOut_.stop();
    users_.reset();
    messages_.reset();
    businesses_.reset();
    bots_.reset();
    beginResetModel();
    // Only the histories are cleared directly; emptying the sections is the work of clearResults,
    // the reset callback each searcher was given.
    histories_.clear();
    endResetModel();
}

void ModelOverallSearch::onHistoryCreated(const History* history)
{
    if (!history || RVPeerData::historyListIndex(history->peer()) != 0)
        return;
    // The constructor or an earlier call may have added it already, and a second append would give
    // one chat two rows.
    if (historyAt(history->listRow()) == history)
        return;
    // The new row goes after the last history and before the first section. Section starts are
    // computed from historyCount(), so they move down by one without further work.
    const int row = historyCount();
    beginInsertRows(QModelIndex(), row, row);
    histories_.append(history);
    endInsertRows();
    runOut_.watch(history->peer());
}

void ModelOverallSearch::onlineRanOut(qint32 since)
{
    redrawRanOut(histories_, since, runOut_, [this](int row) {
        const QModelIndex at = index(row, 0);
        emit dataChanged(at, at, {});
    });
}

void ModelOverallSearch::onPeerUpdated(RVPeerData* peer, int flags)
{
    if (!(flags & ModelDialogs::kPeerFlags))
        return;
    // A null peer is taken as a change to all of them: every row is signalled and every history's
    // peer is watched again.
    if (!peer) {
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {});
        for (const History* history : std::as_const(histories_))
            runOut_.watch(history->peer());
        return;
    }
    const History* history = peer->history();
    // listRow() is trusted only if the history found at that row is this one, so a peer outside
    // this model's list redraws nobody else's row.
    if (history && RVPeerData::historyListIndex(peer) == 0 &&
        historyAt(history->listRow()) == history) {
        const QModelIndex at = index(history->listRow(), 0);
        emit dataChanged(at, at, {});
        runOut_.watch(peer);
    }
    // A found person or bot whose chat became listed leaves its section,
    // and the section's header with it when nothing else is left there.
    for (const int section : {People, Bots}) {
        const QList<const base::RVUser*>& users = foundUsers(section);
        if (std::any_of(users.cbegin(), users.cend(), [peer](const base::RVUser* user) {
                return static_cast<const RVPeerData*>(user) == peer;
            }))
            sectionChanged(section);
    }
}

const QList<const base::RVUser*>& ModelOverallSearch::foundUsers(int section) const
{
    // Every section other than Bots yields the people, so ask only for these two.
    return section == Bots ? foundBots_ : people_;
}

// The proxy.

ModelOverallSearchProxy::ModelOverallSearchProxy(base::Context* context, QObject* parent)
    : QSortFilterProxyModel(parent), model_(new ModelOverallSearch(context))
{
    setSourceModel(model_);
    // This makes the proxy test and sort rows again on dataChanged. Without it, sectionChanged
    // would not take a person whose chat became listed out of the section.
    setDynamicSortFilter(true);
    setSortRole(ComparatorRole);
    sort(0, Qt::AscendingOrder);
}

ModelOverallSearchProxy::~ModelOverallSearchProxy()
{
    // The model is created without a parent, so the proxy owns it; pointers from searchModel() end
    // with the proxy.
    delete model_;
}

void ModelOverallSearchProxy::setQuery(const QString& query)
{
    if (query == query_)
        return;
    // Set before the search starts: the search can reset the model, and the proxy then filters the
    // history rows with this text.
    query_ = query;
    model_->search(query);
    // New text alone changes no history row in the model, so the proxy has to be told to match
    // them again.
    invalidateFilter();
}

bool ModelOverallSearchProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    Q_UNUSED(sourceParent);
    switch (model_->sectionOf(sourceRow)) {
        case ModelOverallSearch::Messages:
        case ModelOverallSearch::Businesses:
            return true;
        case ModelOverallSearch::People:
        case ModelOverallSearch::Bots:
            if (model_->isSectionFrame(sourceRow))
                return model_->showsResults(model_->sectionOf(sourceRow));
            // For people and bots, ListedRole is true when the chat already stands elsewhere, so
            // here true means hide.
            return !model_->index(sourceRow, 0).data(ListedRole).toBool();
        case ModelOverallSearch::NoSection:
            break;
    }
    // History rows are read directly rather than through their role values.
    return ModelOverallSearch::showsHistory(model_->historyAt(sourceRow), query_);
}

bool ModelOverallSearchProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const History* a = left.column() == 0 ? model_->historyAt(left.row()) : nullptr;
    const History* b = right.column() == 0 ? model_->historyAt(right.row()) : nullptr;
    // Two histories are compared without wrapping their comparators in a QVariant. Once either
    // side is a section row or lacks a peer, both go through ComparatorRole.
    if (a && b && a->peer() && b->peer())
        return ModelDialogs::historyComparator(a) < ModelDialogs::historyComparator(b);
    return DialogsComparator::fromVariant(left.data(ComparatorRole)) <
           DialogsComparator::fromVariant(right.data(ComparatorRole));
}

}  // namespace crv
