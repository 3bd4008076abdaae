// The global search over a real context on loopback: the histories of the
// chat list filtered by the query, and the four server sections with their
// limits, paging and order, whatever order the answers come in.

#include "listrig.h"

#include "app/core/clock.h"
#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/context/context.h"
#include "base/model/businessinfo.h"
#include "gui/lists/dialogscomparator.h"
#include "gui/lists/modeldialogs.h"
#include "gui/lists/modeloverallsearch.h"
#include "tl/schema/categories/categories.h"
#include "tl/schema/organization/organization.h"
#include "tl/schema/root/email.h"

#include <QTest>

#include <memory>

using crv::ModelOverallSearch;
using crv::ModelOverallSearchProxy;
using ctxtest::kWait;
using listrig::ListRig;
using listrig::user;
using namespace listrig;

namespace {

// The account manager's account, registered in the default organisation
// (id 3) or not.
std::unique_ptr<crv::base::AccountManager> accountManager(bool registeredInDefault)
{
    auto manager = std::make_unique<crv::base::AccountManager>();
    if (registeredInDefault)
        manager->account()->asPersistent()->addOrganization(tl::organization::TL_organization(
            TLint(3), QSharedPointer<tl::TL_email>::create(TLstring("d@example.org"), TLBool(true)),
            TLstring("Default"), TLstring(""), TLstring("default"),
            QSharedPointer<tl::TL_photoEmpty>::create(),
            QSharedPointer<tl::organization::TL_registrationStateRegistered>::create(),
            QSharedPointer<tl::categories::TL_organizationCategory>::create(TLlong(1), TLint(0),
                                                                            TLstring("C")),
            QSharedPointer<tl::categories::TL_organizationSubcategoryEmpty>::create(),
            TLBool(false)));
    return manager;
}

// One text per proxy row: "h<id>" history, "s<n>" header of section n,
// "s<n>+" its "See more.." row, "p<id>"/"b<id>" person or bot, "m<id>"
// message, "c<id>" business card.
QString rowText(const QAbstractItemModel& model, int row)
{
    const QModelIndex at = model.index(row, 0);
    int section = 0;
    for (int s = 1; s <= 4; ++s) {
        if (at.data(273 + s).toBool())
            section = s;
    }
    if (section == 0)
        return QStringLiteral("h%1").arg(at.data(256).value<PeerId>().id);
    if (at.data(277 + section).toBool())
        return QStringLiteral("s%1").arg(section);
    if (at.data(282).toBool())
        return QStringLiteral("s%1+").arg(section);
    if (section == 2)
        return QStringLiteral("m%1").arg(at.data(271).toInt());
    static const char* const kinds = " p.cb";
    return QStringLiteral("%1%2")
        .arg(QLatin1Char(kinds[section]))
        .arg(at.data(256).value<PeerId>().id);
}

QStringList rows(const QAbstractItemModel& model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(rowText(model, row));
    return out;
}

}  // namespace

class TestOverallSearch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void oneRequestPerSearcher_data();
    void oneRequestPerSearcher();
    void aliasFindsTheHistory();
    void markedLettersInEitherForm_data();
    void markedLettersInEitherForm();
    void sectionsHoldThreeResults();
    void skippedPageFetchesTheNext();
    void contactRowIsNotRepeated();
    void arrivalOrderDoesNotMatter_data();
    void arrivalOrderDoesNotMatter();
    void emptyQueryShowsTheHistories();
    void rowDetails();
    void contextResetEmptiesTheModel();
    void botThatBecomesAChatIsListedOnce();
    void sectionHeaderGoesWithItsLastResult();
    void personAddedAsContactIsListedOnce();
    void laterResultBringsTheHeaderBack();
    void historyRowOnlineTimeRunsOut();

private:
    ListRig rig_;
};

void TestOverallSearch::initTestCase()
{
    QString reason;
    if (!rig_.start(&reason))
        QFAIL(qPrintable(reason));
}

void TestOverallSearch::cleanupTestCase()
{
    rig_.finish();
}

void TestOverallSearch::init()
{
    rig_.begin();
}

void TestOverallSearch::cleanup()
{
    rig_.unwatch();
    rig_.end();
}

void TestOverallSearch::oneRequestPerSearcher_data()
{
    QTest::addColumn<bool>("registered");
    QTest::newRow("registered in the default organisation") << true;
    QTest::newRow("not registered there") << false;
}

void TestOverallSearch::oneRequestPerSearcher()
{
    QFETCH(bool, registered);
    auto accounts = accountManager(registered);
    ModelOverallSearchProxy proxy(rig_.context.get(), nullptr);
    rig_.watch(&proxy);
    rig_.watch(proxy.searchModel());
    proxy.setQuery("shop");
    // Nothing before the pause is over.
    QVERIFY(rig_.requests(tl::search::TLPSearchUsers::kTypeId).isEmpty());
    QVERIFY(proxy.searchModel()->usersSearcher().isWaiting());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.requests(tl::search::TLPSearchUsers::kTypeId).size(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.requests(tl::search::TLPSearchMessages::kTypeId).size(), 1,
                              kWait);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.requests(tl::bot::TLPSearchBots::kTypeId).size(), 1, kWait);
    QCOMPARE(rig_.requests(tl::search::TLPSearchUsers::kTypeId).first().limit, 1);
    QCOMPARE(rig_.requests(tl::search::TLPSearchMessages::kTypeId).first().limit, 3);
    QCOMPARE(rig_.requests(tl::bot::TLPSearchBots::kTypeId).first().limit, 3);
    if (registered) {
        QTRY_COMPARE_WITH_TIMEOUT(rig_.requests(tl::business::TLPSearchBusinesses::kTypeId).size(),
                                  1, kWait);
        QCOMPARE(rig_.requests(tl::business::TLPSearchBusinesses::kTypeId).first().limit, 3);
        QCOMPARE(rig_.requests(tl::business::TLPSearchBusinesses::kTypeId).first().query,
                 QStringLiteral("shop"));
    } else {
        QVERIFY(proxy.searchModel()->businessesSearcher().query().isEmpty());
        QVERIFY(!proxy.searchModel()->businessesSearcher().isWaiting());
        QVERIFY(rig_.requests(tl::business::TLPSearchBusinesses::kTypeId).isEmpty());
    }
    // The same query again sends nothing new.
    proxy.setQuery("shop");
    QVERIFY(!proxy.searchModel()->usersSearcher().isWaiting());
}

void TestOverallSearch::aliasFindsTheHistory()
{
    rig_.listedUser(41, "Anna", 1700000000);
    rig_.model()->user(41)->setAlias("annie");
    rig_.listedUser(42, "Bob", 1700000100);
    ModelOverallSearchProxy proxy(rig_.context.get(), nullptr);
    rig_.watch(&proxy);
    QCOMPARE(rows(proxy), (QStringList{"h42", "h41"}));
    proxy.setQuery("@annie");
    QCOMPARE(rows(proxy), QStringList{"h41"});
    QTRY_COMPARE_WITH_TIMEOUT(rig_.requests(tl::bot::TLPSearchBots::kTypeId).size(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.requests(tl::search::TLPSearchUsers::kTypeId).size(), 1, kWait);
    QCOMPARE(rig_.requests(tl::search::TLPSearchUsers::kTypeId).first().query,
             QStringLiteral("annie"));
    QCOMPARE(rig_.requests(tl::bot::TLPSearchBots::kTypeId).first().query, QStringLiteral("annie"));
    QCOMPARE(proxy.searchModel()->messagesSearcher().query(), QStringLiteral("@annie"));
    // The name matches without regard to case.
    proxy.setQuery("BO");
    QCOMPARE(rows(proxy), QStringList{"h42"});
}

void TestOverallSearch::markedLettersInEitherForm_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("found");
    const QString decomposed = QString::fromUtf8("Zoe\u0308 U\u0308nal");
    const QString composed = QString::fromUtf8("Zo\u00eb \u00dcnal");
    QTest::newRow("two characters, typed as one")
        << decomposed << QString::fromUtf8("\u00eb") << QStringList{"h41"};
    QTest::newRow("one character, typed as two")
        << composed << QString::fromUtf8("zoe\u0308") << QStringList{"h41"};
    QTest::newRow("other case, two characters")
        << decomposed << QString::fromUtf8("\u00fcn") << QStringList{"h41"};
    QTest::newRow("the mark still counts") << decomposed << QStringLiteral("zoe") << QStringList{};
}

void TestOverallSearch::markedLettersInEitherForm()
{
    QFETCH(QString, name);
    QFETCH(QString, query);
    QFETCH(QStringList, found);
    rig_.listedUser(41, name, 1700000000);
    rig_.listedUser(42, "Bob", 1700000100);
    ModelOverallSearchProxy proxy(rig_.context.get(), nullptr);
    rig_.watch(&proxy);
    proxy.setQuery(query);
    QCOMPARE(rows(proxy), found);
}

void TestOverallSearch::sectionsHoldThreeResults()
{
    auto accounts = accountManager(true);
    rig_.addUser(42);
    rig_.store->setMessages(messages(5), 9);
    rig_.store->setBots(bots({71, 72}));
    ModelOverallSearchProxy proxy(rig_.context.get(), nullptr);
    ModelOverallSearch* model = proxy.searchModel();
    rig_.watch(&proxy);
    rig_.watch(model);
    proxy.setQuery("hit");
    const QStringList expected{"s2", "m200", "m201", "m202", "s2+", "s4", "b71", "b72"};
    QTRY_COMPARE_WITH_TIMEOUT(rows(proxy), expected, kWait);
    // A fourth message never enters: the full section asks for no second
    // page.
    for (const testserver::ListRequest& request :
         rig_.requests(tl::search::TLPSearchMessages::kTypeId))
        QVERIFY2(request.offset == 0,
                 qPrintable(rig_.requestsText(tl::search::TLPSearchMessages::kTypeId)));
    QCOMPARE(model->rowCount(), model->historyCount() + 5 + 3);
    // Two bots and no more: no "See more.." row; nothing left to fetch.
    QVERIFY(!model->canFetchMore({}));
    QCOMPARE(model->index(model->historyCount(), 0).data(270).toInt(), 9);
    QCOMPARE(model->index(model->rowCount() - 1, 0).data(270).toInt(), 9);
    QVERIFY(!model->index(0, 0).data(270).isValid());
}

void TestOverallSearch::skippedPageFetchesTheNext()
{
    rig_.listedUser(60, "Listed", 1700000000);
    rig_.store->setUsers(people({60, 61, 62}));
    ModelOverallSearchProxy proxy(rig_.context.get(), nullptr);
    rig_.watch(&proxy);
    rig_.watch(proxy.searchModel());
    proxy.setQuery("found");
    // User 60 has a listed history: its page comes empty and the next
    // page is asked for straight away.
    QTRY_COMPARE_WITH_TIMEOUT(rows(proxy), (QStringList{"h60", "s1", "p61", "p62"}), kWait);
    const auto sent = rig_.requests(tl::search::TLPSearchUsers::kTypeId);
    QCOMPARE(sent.size(), 3);
    QCOMPARE(sent.at(0).offset, 0);
    QCOMPARE(sent.at(1).offset, 1);
    QCOMPARE(sent.at(2).offset, 2);
    QVERIFY(!proxy.searchModel()->canFetchMore({}));
}

void TestOverallSearch::contactRowIsNotRepeated()
{
    // Two contacts with unlisted histories; only the first one's name holds
    // the query, so only its history row shows.
    rig_.person(63, "Found63", QString(), true);
    rig_.historyOf(user(63));
    rig_.person(64, "Elsewhere", QString(), true);
    rig_.historyOf(user(64));
    rig_.store->setUsers({listrig::person(63, "Found63", QString(), true),
                          listrig::person(61, "Found61", QString()),
                          listrig::person(64, "Elsewhere", QString(), true)});
    ModelOverallSearchProxy proxy(rig_.context.get(), nullptr);
    rig_.watch(&proxy);
    rig_.watch(proxy.searchModel());
    proxy.setQuery("found");
    // The server's first person already stands as a history row: that page
    // comes empty and the next is asked for. The contact whose row the
    // query hides is a result like any other.
    QTRY_COMPARE_WITH_TIMEOUT(rows(proxy), (QStringList{"h63", "s1", "p61", "p64"}), kWait);
    QCOMPARE(rig_.requests(tl::search::TLPSearchUsers::kTypeId).size(), 3);
    QVERIFY(!proxy.searchModel()->canFetchMore({}));
}

void TestOverallSearch::arrivalOrderDoesNotMatter_data()
{
    QTest::addColumn<int>("peopleDelay");
    QTest::addColumn<int>("messagesDelay");
    QTest::newRow("messages first") << 400 << 0;
    QTest::newRow("people first") << 0 << 400;
}

void TestOverallSearch::arrivalOrderDoesNotMatter()
{
    QFETCH(int, peopleDelay);
    QFETCH(int, messagesDelay);
    auto accounts = accountManager(true);
    rig_.listedUser(41, "Older one", 1700000000);
    rig_.listedUser(42, "Newer one", 1700000100);
    rig_.person(43, "Hit contact", QString(), true);
    rig_.historyOf(user(43));
    rig_.store->setUsers(people({61}));
    rig_.store->setMessages(messages(2));
    setBusinesses(*rig_.store, {81});
    rig_.store->setBots(bots({71, 72, 73, 74, 75}));
    rig_.store->setDelay(tl::search::TLPSearchUsers::kTypeId, peopleDelay);
    rig_.store->setDelay(tl::search::TLPSearchMessages::kTypeId, messagesDelay);
    rig_.store->setDelay(tl::business::TLPSearchBusinesses::kTypeId, 200);
    rig_.store->setDelay(tl::bot::TLPSearchBots::kTypeId, 100);
    ModelOverallSearchProxy proxy(rig_.context.get(), nullptr);
    ModelOverallSearch* model = proxy.searchModel();
    rig_.watch(&proxy);
    rig_.watch(model);
    // What each insertion brought, read where it was announced.
    QStringList inserted;
    QObject::connect(model, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) {
                         QStringList texts;
                         for (int row = first; row <= last; ++row)
                             texts.append(rowText(*model, row));
                         inserted.append(texts.join(QLatin1Char(' ')));
                     });
    proxy.setQuery("ne");
    const QStringList expected{"h42", "h41", "s1", "p61", "s2",  "m200", "m201",
                               "s3",  "c81", "s4", "b71", "b72", "b73",  "s4+"};
    QTRY_COMPARE_WITH_TIMEOUT(rows(proxy), expected, kWait);
    inserted.sort();
    QCOMPARE(inserted, (QStringList{"s1 p61", "s2 m200 m201", "s3 c81", "s4 b71 b72 b73 s4+"}));
    // A person whose history becomes listed is hidden, and with it the
    // people section, which has nobody else.
    crv::base::History* found = rig_.historyOf(user(61));
    found->setLastMessageTime(1700000050);
    found->setLoaded();
    QTRY_COMPARE_WITH_TIMEOUT(rows(proxy),
                              (QStringList{"h42", "h41", "s2", "m200", "m201", "s3", "c81", "s4",
                                           "b71", "b72", "b73", "s4+"}),
                              kWait);
}

void TestOverallSearch::emptyQueryShowsTheHistories()
{
    rig_.listedUser(41, "Listed", 1700000000);
    rig_.person(43, "Contact", QString(), true);
    rig_.historyOf(user(43));
    rig_.person(44, "Stranger");
    rig_.historyOf(user(44));
    ModelOverallSearchProxy proxy(rig_.context.get(), nullptr);
    rig_.watch(&proxy);
    rig_.watch(proxy.searchModel());
    QCOMPARE(rows(proxy), (QStringList{"h41", "h43"}));
    rig_.store->setBots(bots({71}));
    proxy.setQuery("x");
    QTRY_COMPARE_WITH_TIMEOUT(rows(proxy), (QStringList{"s4", "b71"}), kWait);
    proxy.setQuery("");
    QCOMPARE(rows(proxy), (QStringList{"h41", "h43"}));
    QVERIFY(!proxy.searchModel()->botsSearcher().isWaiting());
}

void TestOverallSearch::rowDetails()
{
    auto accounts = accountManager(true);
    rig_.listedUser(41, "Listed", 1700000000);
    setBusinesses(*rig_.store, {81});
    ModelOverallSearchProxy proxy(rig_.context.get(), nullptr);
    ModelOverallSearch* model = proxy.searchModel();
    rig_.watch(&proxy);
    rig_.watch(model);
    proxy.setQuery("shop");
    const int header = model->historyCount();
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), header + 2, kWait);
    // The first header can be neither selected nor pressed; the others can.
    QVERIFY(!(model->flags(model->index(header, 0)) & Qt::ItemIsSelectable));
    QVERIFY(!(model->flags(model->index(header, 0)) & Qt::ItemIsEnabled));
    QVERIFY(model->flags(model->index(header + 1, 0)) & Qt::ItemIsEnabled);
    QVERIFY(model->flags(model->index(0, 0)) & Qt::ItemIsSelectable);
    const QModelIndex card = model->index(header + 1, 0);
    QCOMPARE(card.data(256).value<PeerId>(), user(81));
    QVERIFY(card.data(272).value<void*>());
    const crv::DialogsComparator key = card.data(264).value<crv::DialogsComparator>();
    QCOMPARE(key.group, 3);
    QCOMPARE(key.time, 0);
    QCOMPARE(key.name, QStringLiteral("Shop81"));
    // Category 12 is unknown, then known.
    QVERIFY(!card.data(273).isValid());
    rig_.model()->businessCategories()->add(12, "Food");
    QCOMPARE(card.data(273).toString(), QStringLiteral("Food"));
    // The header answers its own roles only.
    const QModelIndex top = model->index(header, 0);
    QVERIFY(top.data(280).toBool());
    QVERIFY(!top.data(278).isValid());
    QVERIFY(!top.data(256).isValid());
    QCOMPARE(top.data(264).value<crv::DialogsComparator>().time, -1);
    QVERIFY(top.data(276).toBool());
    QVERIFY(!top.data(274).toBool());
    // History rows: no section; out of range and unknown roles are invalid.
    QVERIFY(!model->index(0, 0).data(281).toBool());
    QVERIFY(model->index(0, 0).data(281).isValid());
    QVERIFY(!model->index(0, 0).data(282).isValid());
    QVERIFY(!model->index(model->rowCount(), 0).data(256).isValid());
    QVERIFY(!card.data(1000).isValid());
}

void TestOverallSearch::contextResetEmptiesTheModel()
{
    rig_.listedUser(41, "Listed", 1700000000);
    rig_.store->setBots(bots({71}));
    ModelOverallSearchProxy proxy(rig_.context.get(), nullptr);
    rig_.watch(&proxy);
    rig_.watch(proxy.searchModel());
    proxy.setQuery("bot");
    QTRY_COMPARE_WITH_TIMEOUT(rows(proxy), (QStringList{"s4", "b71"}), kWait);
    rig_.context->reset();
    QCOMPARE(proxy.searchModel()->rowCount(), 0);
    QVERIFY(proxy.searchModel()->botsSearcher().query().isEmpty());
    // A channel history does not come in; a chat history does.
    rig_.channelHistory(5);
    QCOMPARE(proxy.searchModel()->rowCount(), 0);
    rig_.listedUser(45, "Again", 1700000000);
    QCOMPARE(proxy.searchModel()->historyCount(), 1);
}

// A bot found while it had no chat leaves the bots section once its chat is
// listed (the user opened the result and started it with the search still
// open): it then stands as its history row, as a person does.
void TestOverallSearch::botThatBecomesAChatIsListedOnce()
{
    rig_.store->setBots(bots({71}));
    ModelOverallSearchProxy proxy(rig_.context.get(), nullptr);
    rig_.watch(&proxy);
    proxy.setQuery("bot71");
    QTRY_COMPARE_WITH_TIMEOUT(rows(proxy), (QStringList{"s4", "b71"}), kWait);
    crv::base::History* history = rig_.historyOf(user(71));
    history->setLastMessageTime(1700000000);
    history->setLoaded();
    rig_.context->peerUpdated(history->peer(), 0x28000);
    // The section has nothing left to show: its header goes too.
    QTRY_COMPARE_WITH_TIMEOUT(rows(proxy), (QStringList{"h71"}), kWait);
}

// A section keeps its header while one of its results is still shown, and
// loses it with the last one.
void TestOverallSearch::sectionHeaderGoesWithItsLastResult()
{
    rig_.store->setBots(bots({71, 72}));
    ModelOverallSearchProxy proxy(rig_.context.get(), nullptr);
    rig_.watch(&proxy);
    proxy.setQuery("bot");
    QTRY_COMPARE_WITH_TIMEOUT(rows(proxy), (QStringList{"s4", "b71", "b72"}), kWait);
    const auto becomeChat = [this](qint32 id, qint32 time) {
        crv::base::History* history = rig_.historyOf(user(id));
        history->setLastMessageTime(time);
        history->setLoaded();
        rig_.context->peerUpdated(history->peer(), 0x28000);
    };
    becomeChat(72, 1700000000);
    QTRY_COMPARE_WITH_TIMEOUT(rows(proxy), (QStringList{"h72", "s4", "b71"}), kWait);
    becomeChat(71, 1700000100);
    QTRY_COMPARE_WITH_TIMEOUT(rows(proxy), (QStringList{"h71", "h72"}), kWait);
}

// A person found while not a contact, whose chat has nothing in it yet, is
// added to the contacts with the search still open: its history row comes
// in, and the person leaves the people section.
void TestOverallSearch::personAddedAsContactIsListedOnce()
{
    rig_.person(61, "Found61");
    rig_.historyOf(user(61));
    rig_.store->setUsers({listrig::person(61, "Found61", QString())});
    ModelOverallSearchProxy proxy(rig_.context.get(), nullptr);
    rig_.watch(&proxy);
    proxy.setQuery("found");
    QTRY_COMPARE_WITH_TIMEOUT(rows(proxy), (QStringList{"s1", "p61"}), kWait);
    crv::base::RVUser* added = rig_.person(61, "Found61", QString(), true);
    rig_.context->peerUpdated(added, crv::base::RVPeerData::ContactLink);
    QTRY_COMPARE_WITH_TIMEOUT(rows(proxy), (QStringList{"h61"}), kWait);
}

// The people section lost its header with its only result; the next page's
// person brings it back.
void TestOverallSearch::laterResultBringsTheHeaderBack()
{
    rig_.person(61, "Found61");
    rig_.historyOf(user(61));
    rig_.store->setUsers(people({61, 62}));
    // Each page comes two seconds after its request: the first person becomes
    // a contact while the second page is on its way.
    rig_.store->setDelay(tl::search::TLPSearchUsers::kTypeId, 2000);
    ModelOverallSearchProxy proxy(rig_.context.get(), nullptr);
    rig_.watch(&proxy);
    proxy.setQuery("found");
    QTRY_COMPARE_WITH_TIMEOUT(rows(proxy), (QStringList{"s1", "p61"}), kWait);
    crv::base::RVUser* added = rig_.person(61, "Found61", QString(), true);
    rig_.context->peerUpdated(added, crv::base::RVPeerData::ContactLink);
    QTRY_COMPARE_WITH_TIMEOUT(rows(proxy), (QStringList{"h61"}), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(rows(proxy), (QStringList{"h61", "s1", "p62"}), kWait);
}

// A contact's online time runs out with nothing heard about it: its history
// row in the search is drawn again then, when the dot goes.
void TestOverallSearch::historyRowOnlineTimeRunsOut()
{
    rig_.person(41, "Leaving", QString(), true);
    crv::base::History* history = rig_.historyOf(user(41));
    history->setLastMessageTime(1700000000);
    history->setLoaded();
    crv::base::RVUser* leaver = history->peer()->toUser();
    leaver->setStatus(crv::appClock()->serverTime() + 2);
    ModelOverallSearch model(rig_.context.get());
    rig_.watch(&model);
    // Whether the row was drawn again once the status said offline.
    bool drawnOffline = false;
    connect(&model, &QAbstractItemModel::dataChanged, &model,
            [&](const QModelIndex& first, const QModelIndex& last) {
                if (first.row() <= history->listRow() && history->listRow() <= last.row())
                    drawnOffline = drawnOffline || !leaver->isOnline();
            });
    QVERIFY(leaver->isOnline());
    QTRY_VERIFY_WITH_TIMEOUT(drawnOffline, kWait);
    QVERIFY(!model.onlineRunOut().timer().isActive());
}

QTEST_MAIN(TestOverallSearch)
#include "tst_overallsearch.moc"
