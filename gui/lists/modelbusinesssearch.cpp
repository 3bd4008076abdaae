/*
 * Feeds the business search screen: a fixed category list, place suggestions, found business cards
 * and the delegate that paints a card. The two searching models work alike: search() goes to the
 * searcher, pages come back through onSearchResults() and are appended, and onSearchReset()
 * empties the list. The card model also sends out the text for its empty list as a search starts,
 * finishes or is reset. The delegate reads the card and its category name back through the model's
 * roles.
 */
#include "gui/lists/modelbusinesssearch.h"

#include "base/context/context.h"
#include "base/model/businessinfo.h"
#include "base/model/rvmodel.h"
#include "gui/theme/style.h"

#include <QStyleOptionViewItem>

#include <utility>

namespace crv {

using base::RVBusinessCard;

// Built without a parent, so whoever creates the model must also delete it.
ModelBusinessCategories::ModelBusinessCategories(
    const QList<QSharedPointer<base::RVBusinessCategory>>& categories)
    : RecordListModel(categories, nullptr)
{
}

QVariant ModelBusinessCategories::data(const QModelIndex& index, int role) const
{
    // A null record covers an index that stands for no category.
    const base::RVBusinessCategory* category = recordAt(index);
    if (!category)
        return QVariant();
    switch (role) {
        case IdRole:
            return QVariant::fromValue(quint64(category->id()));
        case NameRole:
            return category->name();
        default:
            return QVariant();
    }
}

ModelLocationsSuggestion::ModelLocationsSuggestion(base::Context* context, QObject* parent)
    : QAbstractListModel(parent),
      searcher_(
          context,
          [this](QList<search::Location> page, bool more) {
              onSearchResults(std::move(page), more);
          },
          [this] { onSearchReset(); })
{
}

ModelLocationsSuggestion::~ModelLocationsSuggestion() = default;

int ModelLocationsSuggestion::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a place has no rows below it.
    return parent.isValid() ? 0 : int(locations_.size());
}

QVariant ModelLocationsSuggestion::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() != 0 || index.row() < 0 ||
        index.row() >= locations_.size())
        return QVariant();
    const search::Location& location = locations_.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
            // Both values go into one arg() call, so a "%2" inside a city name is not taken for
            // the country's place.
            return QStringLiteral("%1, %2").arg(location.city, location.country);
        case CityRole:
            return location.city;
        case CountryRole:
            return location.country;
        default:
            return QVariant();
    }
}

bool ModelLocationsSuggestion::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && searcher_.hasMore();
}

void ModelLocationsSuggestion::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        searcher_.fetch();
}

void ModelLocationsSuggestion::search(const QString& text)
{
    searcher_.search(text);
}

void ModelLocationsSuggestion::onSearchResults(QList<search::Location> page, bool more)
{
    // An empty page with more to come adds no rows, so nothing would make the view ask again; the
    // next page is fetched from here.
    if (page.isEmpty()) {
        if (more)
            searcher_.fetch();
        return;
    }
    const int first = int(locations_.size());
    // Rows are announced before the list grows, with an inclusive end: 15 places and a page of 5
    // give rows 15 to 19.
    beginInsertRows(QModelIndex(), first, first + int(page.size()) - 1);
    locations_.append(page);
    endInsertRows();
}

void ModelLocationsSuggestion::onSearchReset()
{
    beginResetModel();
    locations_.clear();
    endResetModel();
}

ModelBusinessSearch::ModelBusinessSearch(base::Context* context, QObject* parent)
    : QAbstractListModel(parent),
      base::ContextMember(context),
      searcher_(
          context,
          [this](QList<QSharedPointer<RVBusinessCard>> page, bool more) {
              onSearchResults(std::move(page), more);
          },
          [this] { onSearchReset(); })
{
    // The callbacks send only texts, never rows. The finished one does not look at cards_, so its
    // text may go out for a search that did find cards.
    searcher_.setStartedCallback([this] { emit newEmptyText(tr("Searching...")); });
    searcher_.setFinishedCallback([this] {
        // A search by the filter alone says nothing.
        if (!searcher_.query().isEmpty())
            emit newEmptyText(tr("No businesses found"));
    });
}

ModelBusinessSearch::~ModelBusinessSearch() = default;

int ModelBusinessSearch::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(cards_.size());
}

QVariant ModelBusinessSearch::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() != 0 || index.row() < 0 || index.row() >= cards_.size())
        return QVariant();
    // The role hands out a bare pointer while cards_ holds a shared one, so a reader must not keep
    // it past a reset of the list.
    RVBusinessCard* card = cards_.at(index.row()).data();
    if (!card)
        return QVariant();
    switch (role) {
        case CardRole:
            return QVariant::fromValue(static_cast<void*>(card));
        case CardCategoryRole: {
            base::RVModel* rvModel = context() ? context()->model() : nullptr;
            if (!rvModel)
                return QVariant();
            // The name is looked up on each read, as the card carries only the category's id.
            // Without a context, a model or a known category the value is invalid, which the
            // delegate turns into an empty string.
            const QSharedPointer<base::RVBusinessCategory> category =
                rvModel->businessCategories()->category(card->categoryId());
            return category ? QVariant(category->name()) : QVariant();
        }
        default:
            return QVariant();
    }
}

bool ModelBusinessSearch::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && searcher_.hasMore();
}

void ModelBusinessSearch::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid() && searcher_.hasMore())
        searcher_.fetch();
}

void ModelBusinessSearch::search(const QString& text)
{
    searcher_.search(text);
}

void ModelBusinessSearch::setFilter(const search::BusinessSearchFilter& filter)
{
    searcher_.setFilter(filter);
}

void ModelBusinessSearch::onSearchResults(QList<QSharedPointer<RVBusinessCard>> page, bool more)
{
    // The empty page must leave before the insertion below, whose last row would otherwise lie
    // before its first: with 10 cards, rows 10 to 9.
    if (page.isEmpty()) {
        if (more)
            searcher_.fetch();
        return;
    }
    const int first = int(cards_.size());
    beginInsertRows(QModelIndex(), first, first + int(page.size()) - 1);
    cards_.append(page);
    endInsertRows();
}

void ModelBusinessSearch::onSearchReset()
{
    beginResetModel();
    cards_.clear();
    endResetModel();
    // Sent after the rows are gone, so that the text of the previous search does not stay on the
    // emptied list.
    emit newEmptyText(QString());
}

void ModelBusinessSearch::onContextReset()
{
    // Goes through the searcher and not straight to the list, so the search state is dropped as
    // well.
    searcher_.reset();
}

namespace gui {

BusinessCardDelegate::BusinessCardDelegate(QObject* parent) : QAbstractItemDelegate(parent) {}

QSize BusinessCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(-1, style.businessCardList.rowHeight);
}

void BusinessCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    // An index without a card gives a null pointer here, and its row stays unpainted.
    const auto* card = static_cast<const RVBusinessCard*>(
        index.data(ModelBusinessSearch::CardRole).value<void*>());
    if (!card)
        return;
    rows_.paintBusinessCardRow(*painter, option, card,
                               index.data(ModelBusinessSearch::CardCategoryRole).toString());
}

}  // namespace gui
}  // namespace crv
