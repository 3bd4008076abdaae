// The business search of a signed-in context: the cards found by query and
// filter with the texts of the empty list, the location suggestions, the
// business categories, and the card rows painted from them.

#include "orgrig.h"

#include "base/model/businessavailability.h"
#include "base/model/businessinfo.h"
#include "base/model/rvuser.h"
#include "gui/lists/modelbusinesssearch.h"
#include "gui/theme/style.h"
#include "tests/gui/support/paintrecorder.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/errorsnotfound.h"

#include <QListView>
#include <QSignalSpy>
#include <QTest>

using crv::ModelBusinessSearch;
using crv::ModelLocationsSuggestion;
using crv::base::RVBusinessCard;
using crv::search::BusinessSearchFilter;
using orgrig::column;
using orgrig::kWait;
using orgrig::TLBool;
using orgrig::TLint;
using orgrig::TLlong;
using orgrig::TLstring;
using orgrig::Vector;
using painttest::ShapeRecord;

namespace {

// Answers to both kinds of business search are queued under this id, while the requests are
// recorded under the id that was really sent. Comparing requests(kSearch) with requests(kAdvanced)
// therefore shows which of the two the model chose.
constexpr quint32 kSearch = tl::business::TLPSearchBusinesses::kTypeId;
constexpr quint32 kAdvanced = tl::business::TLPSearchBusinessesAdvanced::kTypeId;
constexpr quint32 kLocations = tl::business::TLPSuggestLocation::kTypeId;
// One of the two organisations whose context begin() waits for. The card owners are created in the
// same organisation.
constexpr qint32 kOrganization = 3;

const crv::gui::Style& st()
{
    return crv::gui::style;
}

// The user behind a card, sent beside it in the page. The model gives a card a row only when it
// knows this user, so a card without it is received but not shown.
QSharedPointer<tl::TLUser> owner(qint32 id)
{
    return QSharedPointer<tl::TL_user>::create(
        TLint(id), TLint(kOrganization), TLstring(QStringLiteral("Owner%1").arg(id)), TLstring(""),
        TLstring(""), TLlong(5), TLstring(""), TLstring(""),
        QSharedPointer<tl::TL_photoEmpty>::create(),
        QSharedPointer<tl::TL_userStatusEmpty>::create(),
        QSharedPointer<tl::contacts::TL_link>::create(TLBool(false), TLBool(false), TLBool(false)),
        TLBool(false), QSharedPointer<tl::TL_accountTypeRegular>::create());
}

// 0 available, 1 unavailable, 2 busy, 3 open now (available).
QSharedPointer<tl::business::TLBusinessCurrentAvailability> availability(int kind)
{
    // The default branch takes 3 and also any number outside 0 to 2, negative ones included. That
    // is why cardRows() raises its -1 to 0 before building the page.
    switch (kind) {
        case 0:
            return QSharedPointer<tl::business::TL_businessCurrentAvailabilityAvailable>::create();
        case 1:
            return QSharedPointer<
                tl::business::TL_businessCurrentAvailabilityUnavailable>::create();
        case 2:
            return QSharedPointer<tl::business::TL_businessCurrentAvailabilityBusy>::create();
        default:
            return QSharedPointer<tl::business::TL_businessCurrentAvailabilityOpen>::create(
                QSharedPointer<tl::TL_timeInterval>::create(
                    QSharedPointer<tl::TL_time>::create(TLint(9), TLint(0), TLint(0)),
                    QSharedPointer<tl::TL_time>::create(TLint(17), TLint(0), TLint(0))));
    }
}

// Tests fill this by position, so the order of the fields matters: {82, 0x100000001LL, 1} is user
// 82 in the category "Wide", unavailable, with the owner sent.
struct Card {
    // Also the number in the shop's name and address: 81 gives "Shop81" at "Main St 81".
    qint32 userId = 0;
    // The default is the "Bakery" that init() adds. Tests use 99 for a category the context does
    // not have.
    qint64 category = 12;
    int availability = 2;
    bool ownerSent = true;  // the page carries the owner's user
};

// A page of "Shop<id>" cards at "Main St <id>".
tl::business::TL_searchBusinessesResponse cardsPage(const QList<Card>& cards, bool more)
{
    Vector<tl::business::TLBusinessCard> items;
    Vector<tl::TLUser> users;
    for (const Card& card : cards) {
        items.append(QSharedPointer<tl::business::TL_businessCard>::create(
            TLstring(QStringLiteral("Shop%1").arg(card.userId)),
            QSharedPointer<tl::TL_photoEmpty>::create(), TLlong(quint64(card.category)),
            availability(card.availability),
            TLstring(QStringLiteral("Main St %1").arg(card.userId)), TLint(card.userId)));
        // The card itself is sent either way. Leaving out only the owner makes a page that counts
        // towards the next offset but adds no row.
        if (card.ownerSent)
            users.append(owner(card.userId));
    }
    return tl::business::TL_searchBusinessesResponse(items, users, TLBool(more));
}

tl::business::TL_suggestLocationResponse locationsPage(const QList<QPair<QString, QString>>& places,
                                                       bool more)
{
    // In each pair the city comes first and the country second. The model's display text joins
    // them in that order, as in "Berlin, Germany".
    Vector<tl::business::TLBusinessLocation> items;
    for (const auto& place : places)
        items.append(QSharedPointer<tl::business::TL_businessLocation>::create(
            TLstring(place.first), TLstring(place.second)));
    return tl::business::TL_suggestLocationResponse(items, TLBool(more));
}

// The names of the shown cards in row order. The role hands out a plain pointer to the model's
// card, so the name is copied out at once and the result stays usable after the model is reset.
QStringList names(const QAbstractItemModel& model)
{
    QStringList out;
    for (const QVariant& value : column(model, ModelBusinessSearch::CardRole))
        out.append(static_cast<const RVBusinessCard*>(value.value<void*>())->name());
    return out;
}

// The first argument of each recorded signal, in the order sent. Comparing the whole list also
// catches a text that was sent once too often.
QStringList texts(const QSignalSpy& spy)
{
    QStringList out;
    for (const QList<QVariant>& call : spy)
        out.append(call.first().toString());
    return out;
}

}  // namespace

// The servers run for the whole class, but init() and cleanup() give each test function and each
// data row a newly signed-in account, so queued answers and recorded requests do not carry over.
// Qt Test finds the slots by name: a slot ending in _data supplies the rows for the one without
// the suffix.
class TestBusinessSearchModels : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
    }
    void cleanupTestCase() { rig_.finish(); }
    void init()
    {
        // A failed check returns from init() here, before the context pointer is used.
        QVERIFY(rig_.begin());
        context_ = rig_.context(kOrganization);
        context_->model()->businessCategories()->add(12, QStringLiteral("Bakery"));
        // 0x100000001 is 2^32 + 1. Cut to 32 bits it would become 1, so tests that find "Wide" by
        // this id, or read the id back, prove that it stays 64 bits wide on the way.
        context_->model()->businessCategories()->add(0x100000001LL, QStringLiteral("Wide"));
    }
    void cleanup()
    {
        // Runs after the test function has returned, so the models, which are its locals and were
        // built on the context, are gone before the account is taken down.
        rig_.end();
        context_ = nullptr;
    }

    void emptyTexts_data();
    void emptyTexts();
    void shortQueryResets();
    void filters();
    void filterAloneSearches();
    void emptyPageWithMoreFetchesNext();
    void failedSearchEnds();
    void contextResetEmpties();
    void locations();
    void categories();
    void cardRoles();
    void cardRows_data();
    void cardRows();
    void screenshot();

private:
    orgrig::OrgRig rig_;
    // Not owned: it is looked up in the rig by init() and holds only until cleanup() ends the
    // rig's session.
    crv::base::Context* context_ = nullptr;
};

void TestBusinessSearchModels::emptyTexts_data()
{
    QTest::addColumn<int>("found");
    // Both rows expect the same closing text, because the model sends it at the end of a query
    // search even when cards were found.
    QTest::newRow("found") << 2;
    QTest::newRow("nothing found") << 0;
}

void TestBusinessSearchModels::emptyTexts()
{
    QFETCH(int, found);
    QList<Card> cards;
    for (int i = 0; i < found; ++i)
        cards.append(Card{81 + i});
    ModelBusinessSearch model(context_, nullptr);
    rig_.watch(&model);
    QSignalSpy empty(&model, &ModelBusinessSearch::newEmptyText);
    // The answer has to be queued before the search starts. A request that finds the queue empty
    // is never answered, and the wait below would run out.
    rig_.answers->queue(kSearch, cardsPage(cards, false));
    model.search(QStringLiteral("Shop"));
    // Both texts are sent inside search() itself, so no waiting is needed: the reset clears the
    // old text, then the new search announces itself. The third one comes with the server's
    // answer.
    QCOMPARE(texts(empty), (QStringList{QString(), QStringLiteral("Searching...")}));
    QTRY_COMPARE_WITH_TIMEOUT(empty.size(), 3, kWait);
    QCOMPARE(empty.last().first().toString(), QStringLiteral("No businesses found"));
    QCOMPARE(model.rowCount(), int(cards.size()));
    QVERIFY(!model.canFetchMore(QModelIndex()));
    // One request, from offset 0 with a page size of 10. The page said there is nothing more, so
    // no second request follows.
    QCOMPARE(rig_.answers->requestsText(kSearch), QStringLiteral("Shop 0/10"));
    QVERIFY(rig_.answers->requests(kAdvanced).isEmpty());
}

void TestBusinessSearchModels::shortQueryResets()
{
    ModelBusinessSearch model(context_, nullptr);
    rig_.watch(&model);
    // The page promises more, so the canFetchMore() check at the end can only pass because the
    // reset dropped the search, not because the results had run out.
    rig_.answers->queue(kSearch, cardsPage({{81}}, true));
    model.search(QStringLiteral("Shop"));
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 1, kWait);
    // The spies start after the first search, so they count only what the empty query causes.
    QSignalSpy empty(&model, &ModelBusinessSearch::newEmptyText);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Without a filter an empty query starts no search: the list is reset and the text cleared,
    // and "Searching..." is not sent. With a filter set the same call does search, see
    // filterAloneSearches().
    model.search(QString());
    QCOMPARE(resets.size(), 1);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(texts(empty), QStringList{QString()});
    QVERIFY(!model.canFetchMore(QModelIndex()));
}

void TestBusinessSearchModels::filters()
{
    ModelBusinessSearch model(context_, nullptr);
    rig_.watch(&model);
    rig_.answers->queue(kSearch, cardsPage({{81}}, false));
    model.search(QStringLiteral("Shop"));
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 1, kWait);

    // An equal filter changes nothing.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy empty(&model, &ModelBusinessSearch::newEmptyText);
    // A new model starts with the default filter, so a default one counts as equal and the card
    // already found stays.
    model.setFilter(BusinessSearchFilter());
    QCOMPARE(resets.size(), 0);
    QCOMPARE(empty.size(), 0);
    QCOMPARE(model.rowCount(), 1);

    // Another one empties the list, and the same query searches again with
    // the advanced request.
    BusinessSearchFilter filter;
    filter.categoryId = 0x100000001LL;
    filter.location = QStringLiteral("Berlin");
    filter.availableNow = true;
    // Setting a filter only clears the list. The cleared text is not followed by "Searching...",
    // and the advanced request goes out only with the next search().
    model.setFilter(filter);
    QCOMPARE(resets.size(), 1);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(texts(empty), QStringList{QString()});
    // The same filter a second time is again no change, so the reset count stays at 1.
    model.setFilter(filter);
    QCOMPARE(resets.size(), 1);

    // Queued under the plain search although the advanced one will fetch it, as both share that
    // queue.
    rig_.answers->queue(kSearch, cardsPage({{82}, {83}}, false));
    model.search(QStringLiteral("Shop"));
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 2, kWait);
    const QList<orgrig::SearchRequest> advanced = rig_.answers->requests(kAdvanced);
    QCOMPARE(advanced.size(), 1);
    QCOMPARE(advanced.first().query, QStringLiteral("Shop"));
    QCOMPARE(advanced.first().categories, QList<qint64>{0x100000001LL});
    QCOMPARE(advanced.first().location, QStringLiteral("Berlin"));
    QVERIFY(advanced.first().availableNow);
    QCOMPARE(advanced.first().limit, 10);
    // Still just the request from before the filter was set, so the second search did not use the
    // plain method as well.
    QCOMPARE(rig_.answers->requests(kSearch).size(), 1);
    QCOMPARE(names(model), (QStringList{"Shop82", "Shop83"}));
}

void TestBusinessSearchModels::filterAloneSearches()
{
    ModelBusinessSearch model(context_, nullptr);
    rig_.watch(&model);
    BusinessSearchFilter filter;
    filter.location = QStringLiteral("Porto");
    model.setFilter(filter);
    // Created after setFilter(), whose own cleared text would otherwise come first in the list
    // compared at the end.
    QSignalSpy empty(&model, &ModelBusinessSearch::newEmptyText);
    rig_.answers->queue(kSearch, cardsPage({{84}}, false));
    // The location alone is enough to search, and the request carries an empty query and no
    // categories.
    model.search(QString());
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 1, kWait);
    const QList<orgrig::SearchRequest> advanced = rig_.answers->requests(kAdvanced);
    QCOMPARE(advanced.size(), 1);
    QCOMPARE(advanced.first().query, QString());
    QVERIFY(advanced.first().categories.isEmpty());
    QCOMPARE(advanced.first().location, QStringLiteral("Porto"));
    QVERIFY(!advanced.first().availableNow);
    QVERIFY(model.searcher().isFinished() || !model.canFetchMore(QModelIndex()));
    // With the filter alone, the end of the search says nothing.
    QCOMPARE(texts(empty), (QStringList{QString(), QStringLiteral("Searching...")}));
}

void TestBusinessSearchModels::emptyPageWithMoreFetchesNext()
{
    ModelBusinessSearch model(context_, nullptr);
    rig_.watch(&model);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // No card of the first page has a user the model knows.
    Card unknown{85};
    // The card arrives but its user does not, so the page adds no row even though more is to come.
    // The model has to ask for the next page by itself.
    unknown.ownerSent = false;
    rig_.answers->queue(kSearch, cardsPage({unknown}, true));
    rig_.answers->queue(kSearch, cardsPage({{86}, {87}}, true));
    rig_.answers->queue(kSearch, cardsPage({{88}}, false));
    model.search(QStringLiteral("Shop"));
    // The model tester scrolls on as a view does.
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 3, kWait);
    // Three pages but two insertions: the first page has nothing to show and must not announce an
    // empty range. The second adds rows 0 to 1 and the third adds row 2.
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(inserted.first().at(1).toInt(), 0);
    QCOMPARE(inserted.first().at(2).toInt(), 1);
    QCOMPARE(inserted.last().at(1).toInt(), 2);
    QCOMPARE(inserted.last().at(2).toInt(), 2);
    QCOMPARE(names(model), (QStringList{"Shop86", "Shop87", "Shop88"}));
    // The offset counts the cards received, not the rows shown. The first page held one card, so
    // the next request starts at 1 although the list is still empty; two more cards then make it
    // 3.
    QCOMPARE(rig_.answers->requestsText(kSearch),
             QStringLiteral("Shop 0/10, Shop 1/10, Shop 3/10"));
    // Nothing more: fetching sends nothing.
    QVERIFY(!model.canFetchMore(QModelIndex()));
    model.fetchMore(QModelIndex());
    QCOMPARE(rig_.answers->requests(kSearch).size(), 3);
}

void TestBusinessSearchModels::failedSearchEnds()
{
    ModelBusinessSearch model(context_, nullptr);
    rig_.watch(&model);
    QSignalSpy empty(&model, &ModelBusinessSearch::newEmptyText);
    testsupport::LogRecorder log;
    // The flag marks the answer as an error. The model ends the search as if nothing had been
    // found, with the same closing text, and leaves one line in the log.
    rig_.answers->queue(kSearch, tl::TL_errorNotFound(), true);
    model.search(QStringLiteral("Shop"));
    QTRY_COMPARE_WITH_TIMEOUT(empty.size(), 3, kWait);
    QCOMPARE(empty.last().first().toString(), QStringLiteral("No businesses found"));
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(log.count(QStringLiteral("BusinessesSearcher error:")), 1);
}

void TestBusinessSearchModels::contextResetEmpties()
{
    ModelBusinessSearch model(context_, nullptr);
    rig_.watch(&model);
    // More is promised here so that canFetchMore() turning false afterwards is the work of the
    // context reset.
    rig_.answers->queue(kSearch, cardsPage({{81}, {82}}, true));
    model.search(QStringLiteral("Shop"));
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 2, kWait);
    QSignalSpy empty(&model, &ModelBusinessSearch::newEmptyText);
    // The reset deletes the users the cards point to: the cards go first.
    context_->reset();
    // Checked straight after the reset, with no waiting: the model empties itself while reset()
    // runs, and the searcher forgets its query too.
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(texts(empty), QStringList{QString()});
    QVERIFY(!model.canFetchMore(QModelIndex()));
    QVERIFY(model.searcher().query().isEmpty());
}

void TestBusinessSearchModels::locations()
{
    ModelLocationsSuggestion model(context_, nullptr);
    rig_.watch(&model);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // The first page says more is to come and the second ends the list. The second request starts
    // at 2, after the two places already received, and the page size here is 15.
    rig_.answers->queue(kLocations,
                        locationsPage({{"Berlin", "Germany"}, {"Bern", "Switzerland"}}, true));
    rig_.answers->queue(kLocations, locationsPage({{"Bergen", "Norway"}}, false));
    model.search(QStringLiteral("Ber"));
    // The model tester fetches the next page as a view scrolled to the end.
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 3, kWait);
    QCOMPARE(column(model, Qt::DisplayRole),
             (QVariantList{"Berlin, Germany", "Bern, Switzerland", "Bergen, Norway"}));
    QCOMPARE(column(model, ModelLocationsSuggestion::CityRole),
             (QVariantList{"Berlin", "Bern", "Bergen"}));
    QCOMPARE(column(model, ModelLocationsSuggestion::CountryRole),
             (QVariantList{"Germany", "Switzerland", "Norway"}));
    // No value is defined for this role number, so the answer is an invalid QVariant and not an
    // empty string.
    QVERIFY(!model.index(0, 0).data(258).isValid());
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(inserted.first().at(1).toInt(), 0);
    QCOMPARE(inserted.first().at(2).toInt(), 1);
    QCOMPARE(inserted.last().at(1).toInt(), 2);
    QCOMPARE(inserted.last().at(2).toInt(), 2);
    QCOMPARE(model.index(2, 0).data(Qt::DisplayRole), QVariant("Bergen, Norway"));
    QCOMPARE(rig_.answers->requestsText(kLocations), QStringLiteral("Ber 0/15, Ber 2/15"));
    QVERIFY(!model.canFetchMore(QModelIndex()));

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // As with the business search, an empty query only clears the list.
    model.search(QString());
    QCOMPARE(resets.size(), 1);
    QCOMPARE(model.rowCount(), 0);
}

void TestBusinessSearchModels::categories()
{
    // This model is built from a finished list and needs no search, so its rows are there at once,
    // in the order init() added them.
    crv::ModelBusinessCategories model(context_->model()->businessCategories()->list());
    rig_.watch(&model);
    QVERIFY(!model.QObject::parent());
    QCOMPARE(model.rowCount(), 2);
    // The stored type is checked apart from the value, because value<quint64>() also converts from
    // other number types and would hide a wrong one.
    QCOMPARE(model.index(1, 0).data(256).metaType(), QMetaType::fromType<quint64>());
    QCOMPARE(model.index(1, 0).data(256).value<quint64>(), quint64(0x100000001ULL));
    QCOMPARE(column(model, 257), (QVariantList{"Bakery", "Wide"}));
    QVERIFY(!model.index(0, 0).data(Qt::DisplayRole).isValid());
    // The list has rows 0 and 1, so row 2 is just past the end and must give no data.
    QVERIFY(!model.index(2, 0).data(257).isValid());
    crv::ModelBusinessCategories empty({});
    QCOMPARE(empty.rowCount(), 0);
}

void TestBusinessSearchModels::cardRoles()
{
    ModelBusinessSearch model(context_, nullptr);
    rig_.watch(&model);
    Card missing{82};
    // A category the context does not know costs the card only its category text: the row stays,
    // and role 273 is invalid instead of empty.
    missing.category = 99;
    rig_.answers->queue(kSearch, cardsPage({{81}, missing}, false));
    model.search(QStringLiteral("Shop"));
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 2, kWait);
    const auto* card =
        static_cast<const RVBusinessCard*>(model.index(0, 0).data(272).value<void*>());
    QVERIFY(card);
    // Compares pointers: the card refers to the very user object the context's model holds, not to
    // a copy.
    QCOMPARE(card->peer(), context_->model()->user(81));
    QCOMPARE(card->address(), QStringLiteral("Main St 81"));
    QCOMPARE(model.index(0, 0).data(273), QVariant("Bakery"));
    QVERIFY(!model.index(1, 0).data(273).isValid());
    QVERIFY(!model.index(0, 0).data(Qt::DisplayRole).isValid());
    QVERIFY(!model.index(2, 0).data(272).isValid());
}

void TestBusinessSearchModels::cardRows_data()
{
    QTest::addColumn<int>("availability");
    QTest::addColumn<qint64>("category");
    QTest::addColumn<QColor>("dot");
    QTest::addColumn<QString>("second");
    QTest::newRow("available") << 0 << qint64(12) << QColor(44, 206, 120)
                               << QStringLiteral("Bakery");
    QTest::newRow("unavailable") << 1 << qint64(12) << QColor(233, 106, 66)
                                 << QStringLiteral("Bakery");
    QTest::newRow("busy") << 2 << qint64(0x100000001LL) << QColor(248, 164, 38)
                          << QStringLiteral("Wide");
    // The -1 stands for a state that the test server's page cannot express. Its colour is taken
    // from the Undefined availability, and the empty second text means that no category line is
    // expected.
    QTest::newRow("other, category missing")
        << -1 << qint64(99)
        << crv::base::RVBusinessAvailability::color(crv::base::RVBusinessAvailability::Undefined)
               ->color
        << QString();
}

void TestBusinessSearchModels::cardRows()
{
    QFETCH(int, availability);
    QFETCH(qint64, category);
    QFETCH(QColor, dot);
    QFETCH(QString, second);
    ModelBusinessSearch model(context_, nullptr);
    Card card{81};
    card.category = category;
    // The -1 row is sent as available (0) and its availability is replaced on the card itself once
    // the row exists.
    card.availability = qMax(availability, 0);
    rig_.answers->queue(kSearch, cardsPage({card}, false));
    model.search(QStringLiteral("Shop"));
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 1, kWait);
    // Every state the server sends is one of the three; another one
    // reaches the record otherwise.
    if (availability < 0)
        static_cast<RVBusinessCard*>(model.index(0, 0).data(272).value<void*>())
            ->setAvailability(crv::base::RVBusinessAvailability());

    crv::gui::BusinessCardDelegate delegate(nullptr);
    const crv::gui::BusinessCardListMetrics& m = st().businessCardList;
    const QModelIndex index = model.index(0, 0);
    // Only the height is fixed by the delegate; a width of -1 leaves it open.
    QCOMPARE(delegate.sizeHint({}, index), QSize(-1, m.rowHeight));
    const int width = int(320 * st().scale);
    // The row starts at 40 and not at 0, so a delegate that ignored the top of its rectangle would
    // fail the position checks.
    const QRect rect(0, 40, width, m.rowHeight);
    const auto painted = painttest::paintItem(delegate, index, rect);

    // The texts start after the left padding, the avatar, a second padding and the spacing.
    const int x0 = m.paddingX + m.avatarSize + m.paddingX + m.spacing;
    const crv::gui::Font& nameFont = st().fontSemibold13D;
    const crv::gui::Font& lineFont = st().fontRegular12;
    const int top = rect.top() + m.paddingY;
    const painttest::TextRecord* name = painted->findText(QStringLiteral("Shop81"));
    QVERIFY(name);
    QCOMPARE(name->color, QColor(Qt::black));
    QCOMPARE(name->baseline, QPointF(x0, top + nameFont->ascent));
    // The lines in the 12 px font: the category (empty when missing), then
    // the address, in grey.
    const int secondLine = top + nameFont->height + lineFont->ascent;
    QStringList lines;
    // The font size tells the category and address lines from the name, which is drawn in a larger
    // font. Empty texts are skipped, so it does not matter whether a missing category is drawn as
    // an empty string or not at all.
    for (const painttest::TextRecord& text : painted->texts) {
        if (text.font.pixelSize() != lineFont->font.pixelSize() || text.text.isEmpty())
            continue;
        lines.append(text.text);
        QCOMPARE(text.color, QColor(0x99, 0x99, 0x99));
        QCOMPARE(text.baseline.x(), qreal(x0));
    }
    QStringList expected{second, QStringLiteral("Main St 81")};
    // With the category missing, the address is the only line left to expect.
    expected.removeAll(QString());
    QCOMPARE(lines, expected);
    if (!second.isEmpty())
        QCOMPARE(painted->findText(second)->baseline.y(), qreal(secondLine));
    // The address keeps its place on the third line even when the category above it is missing, so
    // this holds for each data row.
    QCOMPARE(painted->findText(QStringLiteral("Main St 81"))->baseline.y(),
             qreal(secondLine + lineFont->height));

    // The dot inside the avatar's bottom-right corner.
    QList<ShapeRecord> dots;
    // The dot is found by its colour as well as its shape, so a wrong availability colour shows up
    // as a count of 0.
    for (const ShapeRecord& shape : painted->shapes) {
        if (shape.kind == ShapeRecord::Ellipse && shape.brush == dot)
            dots.append(shape);
    }
    QCOMPARE(dots.size(), 1);
    QCOMPARE(dots.first().rect.width(), qreal(st().px5));
    QVERIFY(dots.first().antialiased);
    // An invalid pen colour means the dot has no outline.
    QVERIFY(!dots.first().pen.isValid());
    QVERIFY(dots.first().rect.right() <= m.paddingX + m.avatarSize);
    QVERIFY(dots.first().rect.bottom() <= top + m.avatarSize);

    // Hover fills the row; selection is not painted.
    QVERIFY(painted->shapesAt(ShapeRecord::Rect, QRectF(rect)).isEmpty());
    const auto selected = painttest::paintItem(delegate, index, rect, QStyle::State_Selected);
    QVERIFY(selected->shapesAt(ShapeRecord::Rect, QRectF(rect)).isEmpty());
    const auto hovered = painttest::paintItem(delegate, index, rect, QStyle::State_MouseOver);
    const QList<ShapeRecord> fills = hovered->shapesAt(ShapeRecord::Rect, QRectF(rect));
    QCOMPARE(fills.size(), 1);
    QCOMPARE(fills.first().brush, QColor(0xe8, 0xed, 0xf2));
}

void TestBusinessSearchModels::screenshot()
{
    // One row for each availability: 81 busy, 82 unavailable, 83 open now without a known
    // category, and 84 available. The model is declared before the view, so the view is destroyed
    // first.
    ModelBusinessSearch model(context_, nullptr);
    Card missing{83};
    missing.category = 99;
    missing.availability = 3;
    Card available{84};
    available.availability = 0;
    rig_.answers->queue(kSearch,
                        cardsPage({{81}, {82, 0x100000001LL, 1}, missing, available}, false));
    model.search(QStringLiteral("Shop"));
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 4, kWait);
    QListView list;
    list.setModel(&model);
    // A view does not take over its delegate, so the view is passed as the parent that will delete
    // it.
    list.setItemDelegate(new crv::gui::BusinessCardDelegate(&list));
    list.resize(int(320 * st().scale), int(300 * st().scale));
    QVERIFY(guitest::showAndExpose(&list));
    QVERIFY(!guitest::saveScreenshot(&list, QStringLiteral("business-cards")).isEmpty());
    // The second row starts exactly one row height down, so the view uses the delegate's height
    // and adds no gap between rows.
    QCOMPARE(list.visualRect(model.index(1, 0)).top(), st().businessCardList.rowHeight);
}

int main(int argc, char** argv)
{
    return signintest::runTests<TestBusinessSearchModels>(argc, argv);
}

#include "tst_businesssearchmodels.moc"
