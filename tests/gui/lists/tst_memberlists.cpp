// The smaller lists: bots found by the server, a bot's commands and the
// member suggestions, the members of an anonymous chat, the readers of a
// message and the other signed-in sessions (against a real "settings1").

#include "rowrig.h"

#include "app/core/textutils.h"
#include "base/context/context.h"
#include "base/context/contextmodels.h"
#include "base/model/anonymouschat.h"
#include "base/model/anonymoususer.h"
#include "base/model/participants.h"
#include "base/model/rvchat.h"
#include "base/model/userinfo.h"
#include "config/globalconfig.h"
#include "config/settingsfiles.h"
#include "gui/lists/anonymousparticipants.h"
#include "gui/lists/authsessions.h"
#include "gui/lists/botcommands.h"
#include "gui/lists/modelbotssearch.h"
#include "gui/lists/modelusers.h"
#include "gui/lists/readstatus.h"
#include "gui/lists/userproxies.h"
#include "gui/theme/iconslots.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/auth/sessions.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/users.h"

#include <QImage>
#include <QListView>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

using crv::gui::RowAction;
using ctxtest::kWait;
using listrig::ListRig;
using namespace rowrig;

namespace {

// Reads column 0 in row order. Values pass through QVariant::toString(), so a bool comes back as
// "true" or "false", a number as its digits and a role without data as an empty string; the
// expected lists below rely on this.
QStringList column(const QAbstractItemModel& model, int role)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.index(row, 0).data(role).toString());
    return out;
}

// The darkest pixel of the rectangle when the row is painted on white.
QColor darkestIn(const QAbstractItemDelegate& delegate, const QModelIndex& index, const QRect& row,
                 const QRect& area, QStyle::State state)
{
    // The image has the size of the row and the painter isn't shifted, so the row must start at
    // (0, 0) and the area must use the same coordinates and lie inside it.
    QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    QStyleOptionViewItem option;
    option.rect = row;
    option.state = state;
    delegate.paint(&p, option, index);
    p.end();
    // White is the starting value and the comparison is strict, so an area where nothing was
    // painted gives white back.
    QColor darkest = Qt::white;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y).lightness() < darkest.lightness())
                darkest = image.pixelColor(x, y);
    return darkest;
}

// Builds one session record for ModelAuthSessions. The key id is what the model compares with the
// stored sign-in, and the time is in seconds since the epoch.
QSharedPointer<tl::auth::TLAuthSession> session(quint64 keyId, const QString& app,
                                                const QString& device, qint32 time,
                                                const QString& place)
{
    return QSharedPointer<tl::auth::TL_authSession>::create(
        tl::core::TLlong(keyId), tl::core::TLstring(app), tl::core::TLstring(device),
        tl::core::TLint(time), tl::core::TLstring(place));
}

}  // namespace

// QtTest runs the private slots as tests, apart from the four with reserved names and the "_data"
// slot, which supplies rows to its namesake. The helpers stand in a plain private section so that
// they aren't run as tests. One rig and one temporary directory serve the whole run, while init()
// and cleanup() bracket each test or data row.
class TestMemberLists : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test; if it fails, QtTest runs none of the tests.
    void initTestCase();
    void cleanupTestCase();
    void init();
    // Called after a test slot has returned, also when one of its checks failed and it returned
    // early.
    void cleanup();

    void atSignAloneResets();
    void letterCaseDoesNotRestart();
    void pageWithoutBotsFetchesTheNext();
    void botSearchErrorKeepsTheRows();
    void botCommands();
    void commandRows();
    void aliasRows();

    void anonymousMembers();
    void anonymousRebuildsOnParticipants();
    void anonymousRows();

    void readStatus();

    // Fills the table for the slot of the same name without "_data", which then runs once per row.
    void sessionsLeaveOutTheCurrent_data();
    void sessionsLeaveOutTheCurrent();
    void sessionTexts();
    void sessionAction();

private:
    // Adds a bot with three commands to the rig's model, which keeps the object; the caller gets a
    // plain pointer.
    crv::base::RVUser* botWithCommands(qint32 id);
    // Builds a chat with three anonymous members and one ordinary user; the tests' expected names,
    // roles and order come from here.
    crv::base::anonymous::RVAnonymousChat* anonymousChat();
    // Stores the sign-in record in "settings1" and reads it back.
    void storeSignIn(quint64 keyId, qint32 expiry);

    ListRig rig_;
    // Removes the directory when the test object is destroyed. The storage root lies in a
    // subfolder of it, so "settings1" is written there and not among a user's real settings.
    QTemporaryDir dir_;
};

void TestMemberLists::initTestCase()
{
    crv::registerContextModels();
    QVERIFY(dir_.isValid());
    // Set before the rig starts and before a test saves a sign-in, as the settings storage takes
    // its place on disk from this global path.
    crv::config::setStorageRootPath(dir_.path() + QStringLiteral("/data"));
    QString reason;
    if (!rig_.start(&reason))
        QFAIL(qPrintable(reason));
}

void TestMemberLists::cleanupTestCase()
{
    rig_.finish();
    // The record is shared by the whole process, and the session tests leave a key in it. It is
    // cleared here together with the storage path, so neither outlasts the tests.
    crv::config::authKeyRecord().reset();
    crv::config::setStorageRootPath(QString());
    crv::unregisterContextModels();
}

void TestMemberLists::init()
{
    rig_.begin();
}

void TestMemberLists::cleanup()
{
    // The models a test handed to watch() are locals of its slot, so they are already destroyed
    // when this runs.
    rig_.unwatch();
    rig_.end();
}

crv::base::RVUser* TestMemberLists::botWithCommands(qint32 id)
{
    crv::base::RVUser* bot = rig_.model()->addUser(listrig::bot(id, "helper"), true);
    // The names are stored without a slash. ModelBotCommands puts it in front, so "start" here is
    // "/start" in its rows.
    bot->botInfo()->setCommands({{"start", "Begins"}, {"stop", "Ends it all"}, {"help", "Help"}});
    return bot;
}

crv::base::anonymous::RVAnonymousChat* TestMemberLists::anonymousChat()
{
    // The members join as Zoe (3), Me (2), Amy (4). The model's rows are expected as Me, Zoe, Amy,
    // which is neither the joining order nor the alphabetical one, so a change of ids or order
    // here can break the tests that address rows by number.
    auto* chat = rig_.model()->findOrCreatePeer(5, 30)->toAnonymousChat();
    auto regular = QSharedPointer<tl::TL_accountTypeRegular>::create();
    auto* zoe =
        rig_.model()->addAnonymousUser(QSharedPointer<tl::anonymous::TL_anonymousUser>::create(
            tl::core::TLlong(3), tl::core::TLstring("Zoe"), regular));
    auto* self =
        rig_.model()->addAnonymousUser(QSharedPointer<tl::anonymous::TL_anonymousUserSelf>::create(
            tl::core::TLlong(2), tl::core::TLstring("Me")));
    auto* amy =
        rig_.model()->addAnonymousUser(QSharedPointer<tl::anonymous::TL_anonymousUser>::create(
            tl::core::TLlong(4), tl::core::TLstring("Amy"), regular));
    using crv::base::RVChatParticipant;
    // Zoe is the one admin; role 287 and the admin badge are checked on her row.
    chat->addParticipant(zoe, RVChatParticipant::Admin, false);
    chat->addParticipant(self, RVChatParticipant::Regular, false);
    chat->addParticipant(amy, RVChatParticipant::Regular, false);
    // An ordinary user among the participants. The anonymous list must skip it: four join, three
    // rows are expected.
    chat->addParticipant(rig_.person(1, "Ordinary"), RVChatParticipant::Regular, false);
    return chat;
}

void TestMemberLists::storeSignIn(quint64 keyId, qint32 expiry)
{
    // A reference to the global record, not a copy: what is set here is what save() writes and
    // what load() fills again.
    crv::config::AuthKeyRecord& record = crv::config::authKeyRecord();
    // The id is taken from the argument and not worked out from the bytes, since the same 256
    // bytes serve for the ids 0, 555 and 900.
    record.key = crv::config::restoreAuthKey(QByteArray(256, 'k'), keyId);
    record.expiry = expiry;
    record.kind = crv::config::AuthKeyRecord::ByEmail;
    QVERIFY(crv::config::SecureSettingsStorage().save());
    // Cleared between saving and loading. Otherwise the comparisons below would pass on the values
    // still in memory, even if nothing had been read from the file.
    record.reset();
    QCOMPARE(crv::config::SecureSettingsStorage().load(), crv::config::SettingsLoadResult::Loaded);
    QCOMPARE(record.key->keyId(), keyId);
    QCOMPARE(record.expiry, expiry);
}

// The at sign is stripped before the text is used, so "@" counts as an empty query: the model
// resets once, but no search waits and no request goes out.
void TestMemberLists::atSignAloneResets()
{
    crv::ModelBotsSearch bots(rig_.context.get(), nullptr);
    rig_.watch(&bots);
    QSignalSpy reset(&bots, &QAbstractItemModel::modelReset);
    bots.search("@");
    QCOMPARE(reset.size(), 1);
    QVERIFY(!bots.searcher().isWaiting());
    QVERIFY(bots.searcher().query().isEmpty());
    QVERIFY(rig_.requests(tl::bot::TLPSearchBots::kTypeId).isEmpty());
}

void TestMemberLists::letterCaseDoesNotRestart()
{
    rig_.store->setBots(listrig::bots({71, 72}));
    crv::ModelBotsSearch bots(rig_.context.get(), nullptr);
    rig_.watch(&bots);
    QSignalSpy reset(&bots, &QAbstractItemModel::modelReset);
    // The at sign is dropped and the query becomes "Bob". The reset happens inside the call,
    // before an answer arrives, which is why it can be checked at once.
    bots.search("@Bob");
    QCOMPARE(reset.size(), 1);
    // Equal to the running query apart from letter case, so it must neither reset the model nor
    // send a second request.
    bots.search("bob");
    QCOMPARE(reset.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(bots.rowCount(), 2, kWait);
    // Looked at once the rows have arrived, so a second request from "bob" would be counted too.
    // The query sent keeps the spelling of the first call.
    const auto sent = rig_.requests(tl::bot::TLPSearchBots::kTypeId);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().query, QStringLiteral("Bob"));
    const QModelIndex first = bots.index(0, 0);
    QCOMPARE(first.data(256).value<PeerId>(), listrig::user(71));
    // Compares pointers: the row must hand out the very user object that the rig's model holds for
    // this id.
    QCOMPARE(first.data(259).value<void*>(), static_cast<void*>(rig_.model()->user(71)));
    QCOMPARE(first.data(277), QVariant(true));
    QCOMPARE(first.data(281), QVariant(false));
    QVERIFY(!first.data(258).isValid());
    QVERIFY(first.flags() & Qt::ItemIsSelectable);
    // A context reset deletes the model's users: the rows go with them.
    rig_.context->reset();
    QCOMPARE(bots.rowCount(), 0);
    QVERIFY(!bots.index(0, 0).data(259).isValid());
}

// A page of results can hold people without a single bot. The model must then ask for the next
// page by itself, or the list would stay empty with no row to scroll to.
void TestMemberLists::pageWithoutBotsFetchesTheNext()
{
    QList<QSharedPointer<tl::TLUser>> found = listrig::people({50, 51, 52, 53, 54});
    // The bot comes sixth. The first answer brings the five people, who give no rows, and the
    // second brings the bot.
    found.append(listrig::bots({71}));
    rig_.store->setBots(found);
    crv::ModelBotsSearch bots(rig_.context.get(), nullptr);
    QSignalSpy inserted(&bots, &QAbstractItemModel::rowsInserted);
    bots.search("helper");
    QTRY_COMPARE_WITH_TIMEOUT(bots.rowCount(), 1, kWait);
    const auto sent = rig_.requests(tl::bot::TLPSearchBots::kTypeId);
    QCOMPARE(sent.size(), 2);
    // The offset counts the results received, not the rows shown: after five skipped people it is
    // 5, although the list is still empty.
    QCOMPARE(sent.at(1).offset, 5);
    // The page without bots must not announce an insertion, so the single signal belongs to the
    // bot's row.
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(bots.index(0, 0).data(256).value<PeerId>(), listrig::user(71));
}

void TestMemberLists::botSearchErrorKeepsTheRows()
{
    rig_.store->setBots(listrig::bots({71, 72, 73, 74, 75, 76}));
    // Set up so that the first search request succeeds and the second one fails, as the rows below
    // show.
    rig_.store->failNext(tl::bot::TLPSearchBots::kTypeId, ctxtest::bytesOf(tl::TL_errorNotFound()),
                         1, 1);
    crv::ModelBotsSearch bots(rig_.context.get(), nullptr);
    // Created before the search, so that it is listening when the error is written to the log.
    testsupport::LogRecorder log;
    bots.search("bot");
    // Five of the six bots arrive with the first page, so there is still something to fetch.
    QTRY_COMPARE_WITH_TIMEOUT(bots.rowCount(), 5, kWait);
    QVERIFY(bots.canFetchMore({}));
    bots.fetchMore({});
    QTRY_VERIFY_WITH_TIMEOUT(!bots.canFetchMore({}), kWait);
    // Waiting for the log line as well makes sure the error has been handled before the rows are
    // counted. The line must name both the search and the request that failed.
    QTRY_VERIFY_WITH_TIMEOUT(log.lines().join("\n").contains("search::bots"), kWait);
    QVERIFY(log.lines().join("\n").contains("TLPSearchBots"));
    QCOMPARE(bots.rowCount(), 5);
}

void TestMemberLists::botCommands()
{
    crv::ModelBotCommands commands(nullptr);
    rig_.watch(&commands);
    QSignalSpy reset(&commands, &QAbstractItemModel::modelReset);
    // A person isn't a bot, so the model drops the user and stays empty, yet it still resets once.
    commands.setBot(rig_.person(10, "Alice"));
    QCOMPARE(reset.size(), 1);
    QCOMPARE(commands.rowCount(), 0);
    QVERIFY(!commands.bot());

    crv::base::RVUser* bot = botWithCommands(70);
    commands.setBot(bot);
    QCOMPARE(reset.size(), 2);
    QCOMPARE(column(commands, 257), (QStringList{"/start", "/stop", "/help"}));
    QCOMPARE(column(commands, 258), (QStringList{"Begins", "Ends it all", "Help"}));
    QCOMPARE(commands.index(0, 0).data(256).value<void*>(), static_cast<void*>(bot));
    // Row 3 is past the last command, so the index is invalid and its data is an invalid QVariant.
    QVERIFY(!commands.index(3, 0).data(257).isValid());

    // The composer's list: fixed string, case-sensitive, over 257.
    QSortFilterProxyModel list;
    list.setDynamicSortFilter(true);
    list.setFilterRole(257);
    list.setSortRole(257);
    // The proxy remembers the sort column and, with dynamic sorting on, applies it when the source
    // model is set on the next line.
    list.sort(0);
    list.setSourceModel(&commands);
    // The filter text carries the slash because role 257 does. "/st" is found in "/start" and
    // "/stop" but not in "/help"; "/ST" is found in none of them.
    list.setFilterFixedString("/st");
    QCOMPARE(column(list, 257), (QStringList{"/start", "/stop"}));
    list.setFilterFixedString("/ST");
    QCOMPARE(list.rowCount(), 0);

    // A null bot is the way to empty the list.
    commands.setBot(nullptr);
    QCOMPARE(commands.rowCount(), 0);
}

void TestMemberLists::commandRows()
{
    crv::ModelBotCommands commands(nullptr);
    commands.setBot(botWithCommands(70));
    crv::gui::BotCommandDelegate delegate(nullptr);
    const int height = st().commandList.rowHeight;
    // The width of -1 leaves the width to the view; the delegate fixes just the height.
    QCOMPARE(delegate.sizeHint(QStyleOptionViewItem(), commands.index(0, 0)), QSize(-1, height));
    const QRect rect(0, 0, rowWidth(), height);
    auto plain = paintRow(delegate, commands.index(0, 0), rect);
    QCOMPARE(colorOf(*plain, "/start"), color(st().black));
    // A plain row paints no background of its own. Hovering changes the colour of the command,
    // selection adds a fill.
    QVERIFY(!fillAt(*plain, rect).isValid());
    auto hovered = paintRow(delegate, commands.index(0, 0), rect,
                            QStyle::State_Enabled | QStyle::State_MouseOver);
    QCOMPARE(colorOf(*hovered, "/start"), color(st().accent));
    auto selected = paintRow(delegate, commands.index(0, 0), rect,
                             QStyle::State_Enabled | QStyle::State_Selected);
    QCOMPARE(fillAt(*selected, rect), QColor(0xe8, 0xed, 0xf2));
    QCOMPARE(colorOf(*selected, "Begins"), QColor(0x82, 0x82, 0x82));
    // The description starts after the command and a gap.
    const TextRecord* command = plain->findText("/start");
    const TextRecord* description = plain->findText("Begins");
    // Both pointers are used in the next comparison, so a missing text has to end the test here.
    QVERIFY(command && description);
    QCOMPARE(description->baseline.x(),
             command->baseline.x() + st().fontSemibold13->metrics.horizontalAdvance("/start") +
                 st().commandList.paddingX);

    QListView view;
    // setItemDelegate() doesn't take ownership, so the delegate gets the view as its parent and is
    // deleted with it.
    view.setItemDelegate(new crv::gui::BotCommandDelegate(&view));
    view.setModel(&commands);
    view.resize(rowWidth(), 3 * height);
    QVERIFY(guitest::showAndExpose(&view));
    QVERIFY(!guitest::saveScreenshot(&view, "bot-commands").isEmpty());
}

void TestMemberLists::aliasRows()
{
    crv::base::RVChat* chat = rig_.model()->findOrCreateChat(5);
    chat->addParticipant(rig_.person(10, "Alice", "alice"), crv::base::RVChatParticipant::Regular,
                         false);
    chat->addParticipant(rig_.person(11, "Bob", "bobby"), crv::base::RVChatParticipant::Regular,
                         false);
    // Carl has no alias; his row covers the case of a bare at sign further down.
    chat->addParticipant(rig_.person(12, "Carl"), crv::base::RVChatParticipant::Regular, false);
    crv::ModelConversationMembers members(chat, nullptr);
    QSortFilterProxyModel list;
    list.setDynamicSortFilter(true);
    list.setFilterRole(288);
    list.setSortRole(288);
    list.sort(0);
    list.setSourceModel(&members);
    // Role 288 is the alias with its at sign, so "@b" finds "@bobby" but not "@alice". The match
    // is case-sensitive, hence no row for "@B".
    list.setFilterFixedString("@b");
    QCOMPARE(column(list, 288), QStringList{"@bobby"});
    list.setFilterFixedString("@B");
    QCOMPARE(list.rowCount(), 0);
    // An empty filter lets all members through again; the view at the end shows this proxy.
    list.setFilterFixedString(QString());

    crv::gui::AliasDelegate delegate(nullptr);
    const int height = st().commandList.rowHeight;
    const QRect rect(0, 0, rowWidth(), height);
    // Taken from the source model, where the rows keep the joining order, and not from the sorted
    // proxy. The id 11 confirms that this is Bob.
    const QModelIndex bob = members.index(1, 0);
    QCOMPARE(bob.data(287).toLongLong(), qint64(11));
    auto selected = paintRow(delegate, bob, rect, QStyle::State_Enabled | QStyle::State_Selected);
    QCOMPARE(fillAt(*selected, rect), QColor(0xf2, 0xf2, 0xf2));
    QCOMPARE(colorOf(*selected, "Bob"), color(st().black));
    QCOMPARE(colorOf(*selected, "@bobby"), QColor(0x82, 0x82, 0x82));
    auto carl = paintRow(delegate, members.index(2, 0), rect);
    QVERIFY(carl->findText("Carl"));
    QVERIFY(!fillAt(*carl, rect).isValid());
    // Without an alias the at sign stands alone.
    bool atAlone = false;
    for (const TextRecord& text : carl->texts)
        atAlone = atAlone || text.text == QStringLiteral("@");
    QVERIFY(atAlone);

    QListView view;
    view.setItemDelegate(new crv::gui::AliasDelegate(&view));
    view.setModel(&list);
    view.resize(rowWidth(), 3 * height);
    // Makes the first row current, so that the screenshot also shows the selected look.
    view.setCurrentIndex(list.index(0, 0));
    QVERIFY(guitest::showAndExpose(&view));
    QVERIFY(!guitest::saveScreenshot(&view, "alias-suggestions").isEmpty());
}

void TestMemberLists::anonymousMembers()
{
    crv::base::anonymous::RVAnonymousChat* chat = anonymousChat();
    crv::ModelAnonymousChatParticipants model(nullptr);
    rig_.watch(&model);
    QCOMPARE(model.rowCount(), 0);
    // The model has no context of its own: it takes the chat's in setChat() and gives it up again
    // when the chat is set to null.
    QVERIFY(!model.context());
    model.setChat(chat);
    QCOMPARE(model.context(), rig_.context.get());
    QCOMPARE(column(model, 264), (QStringList{"Me", "Zoe", "Amy"}));
    QCOMPARE(column(model, 265), (QStringList{"Me", "Zoe", "Amy"}));
    // Role 286 says whether the row may be acted on, and it is false for oneself. hasAction()
    // below agrees: no for row 0 (Me), yes for row 1 (Zoe).
    QCOMPARE(column(model, 286), (QStringList{"false", "true", "true"}));
    QCOMPARE(column(model, 287), (QStringList{"false", "true", "false"}));
    QVERIFY(!model.index(0, 0).data(256).isValid());

    crv::gui::AnonymousUserDelegate delegate(true, nullptr);
    delegate.setAction(RowAction{QStringLiteral("Remove"), st().accent});
    QVERIFY(!delegate.hasAction(model.index(0, 0)));
    QVERIFY(delegate.hasAction(model.index(1, 0)));

    model.setChat(nullptr);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.context());
}

void TestMemberLists::anonymousRebuildsOnParticipants()
{
    crv::base::anonymous::RVAnonymousChat* chat = anonymousChat();
    crv::ModelAnonymousChatParticipants model(nullptr);
    rig_.watch(&model);
    model.setChat(chat);
    // Created after setChat(), so the reset from setting the chat isn't counted.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Neither of these two updates may rebuild the list: the first is for this chat but with
    // another flag, the second has the participants flag 0x800 but is for another chat.
    rig_.context->peerUpdated(chat, 0x1);
    rig_.context->peerUpdated(rig_.model()->findOrCreateChat(6), 0x800);
    // The member is removed before the update is announced, because the model reads the
    // participants anew when it rebuilds. Zoe has id 3, so Me and Amy remain.
    chat->removeParticipant(3, false);
    rig_.context->peerUpdated(chat, 0x800);
    QTRY_COMPARE_WITH_TIMEOUT(reset.size(), 1, kWait);
    QCOMPARE(column(model, 264), (QStringList{"Me", "Amy"}));
}

void TestMemberLists::anonymousRows()
{
    crv::base::anonymous::RVAnonymousChat* chat = anonymousChat();
    crv::ModelAnonymousChatParticipants model(nullptr);
    model.setChat(chat);
    crv::gui::AnonymousUserDelegate delegate(true, nullptr);
    delegate.setAction(RowAction{QStringLiteral("Remove"), st().accent});
    const QRect rect(0, 0, rowWidth(), st().userList.rowHeight);
    QCOMPARE(delegate.sizeHint(QStyleOptionViewItem(), model.index(0, 0)),
             QSize(-1, st().userList.rowHeight));
    const QStyle::State hover = QStyle::State_Enabled | QStyle::State_MouseOver;
    // Oneself: no action even on hover.
    auto self = paintRow(delegate, model.index(0, 0), rect, hover);
    QVERIFY(self->findText("Me"));
    QVERIFY(!self->findText("Remove"));
    // The highlight ends st().px1 above the bottom edge of the row, so the expected rectangle is
    // shorter by that much.
    QCOMPARE(fillAt(*self, QRect(0, 0, rect.width(), rect.height() - st().px1)),
             color(st().userListHighlight));
    auto zoe = paintRow(delegate, model.index(1, 0), rect, hover);
    QVERIFY(zoe->findText("Remove"));
    QCOMPARE(iconTargets(*zoe, crv::gui::icons::kBadgeAdmin).size(), 1);
    QCOMPARE(zoe->findText("Zoe")->baseline.x(), 56 * st().scale);
    auto plain = paintRow(delegate, model.index(1, 0), rect);
    QVERIFY(!plain->findText("Remove"));
    // With false as the first argument the delegate leaves out the admin badge, even on Zoe's row.
    crv::gui::AnonymousUserDelegate noBadge(false, nullptr);
    QVERIFY(iconTargets(*paintRow(noBadge, model.index(1, 0), rect), crv::gui::icons::kBadgeAdmin)
                .isEmpty());

    // An item with no member behind it, though its role 286 allows the action. The delegate must
    // paint nothing for it, neither the highlight nor "Remove", even when hovered.
    QStandardItemModel empty(1, 1);
    empty.setData(empty.index(0, 0), true, 286);
    auto nothing = paintRow(delegate, empty.index(0, 0), rect, hover);
    QVERIFY(nothing->texts.isEmpty());
    QVERIFY(nothing->shapes.isEmpty());

    QListView view;
    auto* shown = new crv::gui::AnonymousUserDelegate(true, &view);
    shown->setAction(RowAction{QStringLiteral("Remove"), st().accent});
    QSortFilterProxyModel sorted;
    sorted.setSortRole(264);
    sorted.setDynamicSortFilter(true);
    sorted.sort(0);
    sorted.setSourceModel(&model);
    view.setItemDelegate(shown);
    view.setModel(&sorted);
    view.resize(rowWidth(), 3 * st().userList.rowHeight);
    QVERIFY(guitest::showAndExpose(&view));
    // The proxy sorts by name, so the model's own Me, Zoe, Amy becomes Amy, Me, Zoe.
    QCOMPARE(column(sorted, 264), (QStringList{"Amy", "Me", "Zoe"}));
    QVERIFY(!guitest::saveScreenshot(&view, "anonymous-members").isEmpty());
}

void TestMemberLists::readStatus()
{
    crv::base::RVUser* alice = rig_.person(10, "Alice");
    crv::base::RVUser* zed = rig_.person(11, "Zed");
    crv::ModelMessageReadStatus model(rig_.context.get());
    rig_.watch(&model);
    // The context passed in doesn't become the parent, so whoever creates the model has to delete
    // it. The call is qualified because QAbstractItemModel::parent(const QModelIndex&) hides the
    // one of QObject.
    QVERIFY(!model.QObject::parent());
    QCOMPARE(model.rowCount(), 0);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Pairs of a user id and the user, which may be null when it isn't known. Such a reader keeps
    // its row and is named by its id, as "User #42". The rows keep the given order: Zed, 42,
    // Alice.
    model.setEntries({{11, zed}, {42, nullptr}, {10, alice}});
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model.index(1, 0).data(264).toString(), QStringLiteral("User #42"));
    QCOMPARE(model.index(1, 0).data(287).toString(), QStringLiteral("User #42"));
    QCOMPARE(model.index(1, 0).data(259).value<void*>(), nullptr);

    QSortFilterProxyModel sorted;
    sorted.setDynamicSortFilter(true);
    sorted.setSortRole(264);
    sorted.sort(0);
    sorted.setSourceModel(&model);
    // The made-up name takes part in the sorting like a real one and lands between Alice and Zed.
    QCOMPARE(column(sorted, 287), (QStringList{"Alice", "User #42", "Zed"}));

    crv::gui::ReadByDelegate delegate(nullptr);
    const QRect rect(0, 0, rowWidth(), st().userList.rowHeight);
    QCOMPARE(delegate.sizeHint(QStyleOptionViewItem(), model.index(0, 0)),
             QSize(-1, st().userList.rowHeight));
    auto unknown = paintRow(delegate, model.index(1, 0), rect);
    // For a reader without a user object the delegate paints a question mark, which a known user's
    // row must not have.
    QVERIFY(unknown->findText("?"));
    QVERIFY(unknown->findText("User #42"));
    QVERIFY(!fillAt(*unknown, QRect(0, 0, rect.width(), rect.height() - st().px1)).isValid());
    auto known = paintRow(delegate, model.index(2, 0), rect,
                          QStyle::State_Enabled | QStyle::State_MouseOver);
    QVERIFY(!known->findText("?"));
    QCOMPARE(colorOf(*known, "Alice"), color(st().black));
    QCOMPARE(fillAt(*known, QRect(0, 0, rect.width(), rect.height() - st().px1)),
             color(st().userListHighlight));

    QListView view;
    view.setItemDelegate(new crv::gui::ReadByDelegate(&view));
    view.setModel(&sorted);
    view.resize(rowWidth(), 3 * st().userList.rowHeight);
    QVERIFY(guitest::showAndExpose(&view));
    QVERIFY(!guitest::saveScreenshot(&view, "read-status").isEmpty());

    model.setEntries({});
    QCOMPARE(reset.size(), 2);
    QCOMPARE(model.rowCount(), 0);
}

// The own session is left out when the stored key id matches and the expiry is positive. In the
// rows with key id 0, expiry -1 or expiry 0 the sign-in doesn't count, and the list stays
// complete.
void TestMemberLists::sessionsLeaveOutTheCurrent_data()
{
    QTest::addColumn<quint64>("keyId");
    QTest::addColumn<qint32>("expiry");
    QTest::addColumn<QStringList>("rows");
    // The casts matter: QtTest wants the type of each value to be that of its column, and a plain
    // 900 would be an int.
    QTest::newRow("current left out, only the first")
        << quint64(900) << 2000000000 << QStringList{"901", "900"};
    QTest::newRow("not among them")
        << quint64(555) << 2000000000 << QStringList{"900", "901", "900"};
    QTest::newRow("key id 0") << quint64(0) << 2000000000 << QStringList{"900", "901", "900"};
    QTest::newRow("no expiry") << quint64(900) << -1 << QStringList{"900", "901", "900"};
    QTest::newRow("expiry 0") << quint64(900) << 0 << QStringList{"900", "901", "900"};
}

void TestMemberLists::sessionsLeaveOutTheCurrent()
{
    QFETCH(quint64, keyId);
    QFETCH(qint32, expiry);
    QFETCH(QStringList, rows);
    // Stored before the model is made and filled, as its rows depend on this record.
    storeSignIn(keyId, expiry);
    crv::ModelAuthSessions model(nullptr);
    rig_.watch(&model);
    crv::ModelAuthSessions::Sessions sessions;
    // Key 900 appears twice on purpose of the check: when 900 is current, "A" goes and "C" stays,
    // which gives 901, 900. With 555 nothing matches and the three rows stay.
    sessions.append(session(900, "A", "D", 100, "P"));
    sessions.append(session(901, "B", "D", 200, "P"));
    sessions.append(session(900, "C", "D", 300, "P"));
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setSessions(sessions);
    QCOMPARE(reset.size(), 1);
    QCOMPARE(column(model, 256), rows);
}

void TestMemberLists::sessionTexts()
{
    // Key id 0 without an expiry matches no session, so the model shows the full list.
    storeSignIn(0, -1);
    crv::ModelAuthSessions model(nullptr);
    crv::ModelAuthSessions::Sessions sessions;
    // Empty texts are replaced in two places: the model itself supplies "unknown app" and "unknown
    // device", but it leaves the place empty, and "unknown location" appears when the delegate
    // paints.
    sessions.append(session(1, "", "", 1700000000, ""));
    sessions.append(session(2, "Desk", "Laptop", 1600000000, "Berlin"));
    model.setSessions(sessions);
    QCOMPARE(column(model, 257), (QStringList{"unknown app", "Desk"}));
    QCOMPARE(column(model, 258), (QStringList{"unknown device", "Laptop"}));
    QCOMPARE(column(model, 259), (QStringList{"1700000000", "1600000000"}));
    // The expected text is made with the same formatter from local time, so the check holds in
    // whatever time zone it runs.
    QCOMPARE(model.index(0, 0).data(260).toString(),
             crv::formatDateTime(QDateTime::fromSecsSinceEpoch(1700000000),
                                 QStringLiteral("dd.MM.yy hh:mm")));
    QVERIFY(model.index(0, 0).data(261).toString().isEmpty());
    QCOMPARE(model.index(1, 0).data(261).toString(), QStringLiteral("Berlin"));
    QVERIFY(!model.index(0, 0).data(262).isValid());

    QSortFilterProxyModel sorted;
    // Sorts by the time in seconds and not by the text of role 260, which begins with the day and
    // would sort 02.01.24 before 14.11.23. Descending order puts the latest session on top.
    sorted.setSortRole(259);
    sorted.setDynamicSortFilter(true);
    sorted.sort(0, Qt::DescendingOrder);
    sorted.setSourceModel(&model);
    QCOMPARE(column(sorted, 257), (QStringList{"unknown app", "Desk"}));

    crv::gui::AuthSessionDelegate delegate(nullptr);
    QCOMPARE(delegate.sizeHint(QStyleOptionViewItem(), model.index(0, 0)),
             QSize(-1, st().sessionList.rowHeight));
    const QRect rect(0, 0, rowWidth(), st().sessionList.rowHeight);
    auto rec = paintRow(delegate, model.index(0, 0), rect);
    QVERIFY(rec->findText("unknown location"));
    QVERIFY(rec->findText("unknown app"));
    // The action is painted without hovering too, and its recorded colour is the plain accent;
    // sessionAction() checks the dimming on real pixels.
    QVERIFY(rec->findText("Terminate"));
    QCOMPARE(colorOf(*rec, "Terminate"), color(st().accent));
    QVERIFY(rec->findText("Berlin") == nullptr);
}

void TestMemberLists::sessionAction()
{
    storeSignIn(0, -1);
    crv::ModelAuthSessions model(nullptr);
    crv::ModelAuthSessions::Sessions sessions;
    sessions.append(session(7, "Desk", "Laptop", 1700000000, "Berlin"));
    sessions.append(session(8, "Phone", "Pocket", 1600000000, ""));
    model.setSessions(sessions);

    QListView view;
    view.setMouseTracking(true);
    auto* delegate = new crv::gui::AuthSessionDelegate(&view);
    view.setItemDelegate(delegate);
    view.setModel(&model);
    view.resize(rowWidth(), 3 * st().sessionList.rowHeight);
    QVERIFY(guitest::showAndExpose(&view));
    QVERIFY(!guitest::saveScreenshot(&view, "sessions").isEmpty());

    const QModelIndex second = model.index(1, 0);
    QStyleOptionViewItem option;
    // The view has been shown by now, so its rows are laid out. The rectangle is in viewport
    // coordinates, and so is the action rectangle worked out from it, which the click below needs.
    option.rect = view.visualRect(second);
    const QRect action = delegate->actionRect(option);
    QCOMPARE(action.right(), option.rect.right() - st().sessionList.paddingX - st().px8);
    QCOMPARE(action.top(),
             option.rect.top() + st().sessionList.spacing + st().fontSemibold13->height);
    QVERIFY(delegate->hasAction(second));

    // Dimmed except on the hovered row.
    const QRect row(QPoint(0, 0), option.rect.size());
    const QRect area = action.translated(-option.rect.topLeft());
    const QColor dim = darkestIn(*delegate, second, row, area, QStyle::State_Enabled);
    const QColor full =
        darkestIn(*delegate, second, row, area, QStyle::State_Enabled | QStyle::State_MouseOver);
    // On a white ground dimmed text comes out lighter, so its darkest pixel must be lighter than
    // that of the hovered row.
    QVERIFY2(dim.lightness() > full.lightness(),
             qPrintable(QStringLiteral("%1 %2").arg(dim.name(), full.name())));

    QSignalSpy clicked(delegate, &crv::gui::AbstractActionDelegate::actionClicked);
    // Goes to the viewport, since that is where an item view receives its mouse events and the
    // coordinates belong.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, action.center());
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.at(0).at(0).value<QModelIndex>(), second);
    // The signal carries the index of the clicked row, and role 256 gives the key id of the
    // session to end, here 8.
    QCOMPARE(clicked.at(0).at(0).value<QModelIndex>().data(256).toULongLong(), quint64(8));
}

// The class is declared in a .cpp file, so the moc output has to be included here, after the
// declaration.
ROWRIG_TEST_MAIN(TestMemberLists)

#include "tst_memberlists.moc"
