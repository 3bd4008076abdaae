// The completion strip over the composer of a chat whose members come from
// the loopback test server, with real key events on the composer's field.

#include "tests/gui/chatview/composerrig.h"

#include "app/core/appservices.h"
#include "base/model/participants.h"
#include "base/model/rvchat.h"
#include "gui/chatview/autocompletelist.h"
#include "gui/chatview/messageinput.h"
#include "gui/lists/modelusers.h"
#include "gui/theme/style.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/textinput.h"
#include "tests/gui/chatview/chatrecord.h"
#include "tests/gui/support/guitest.h"
#include "tl/schema/conversation/conversations.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/root/messageactions.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/users.h"
#include "tl/schema/updates/userupdates.h"

#include <QSignalSpy>

using chatviewtest::kWait;
using chatviewtest::Rig;
using crv::gui::AutocompleteList;
using crv::gui::MessageInput;

namespace {

constexpr qint32 kChat = 960;
constexpr qint32 kFirstMember = 7300;
// Alias i belongs to member kFirstMember + i, so ids 7300 to 7304. The tests depend on the shared
// beginnings: "a" fits all five, "an" fits three, and "ann", "and", "ant" and "ax" fit one each. A
// changed or added alias shifts the row counts expected below.
const QStringList kAliases = {"anna", "andy", "anton", "arne", "axel"};

int rowHeight()
{
    return crv::gui::style.commandList.rowHeight;
}

}  // namespace

// One composer and one strip are made in initTestCase() and used by nearly every case, so init()
// has to bring both back to empty and hidden. Keys go to the composer's field; each cursor move
// runs follow(), which sets the strip's filter, and a chosen row comes back through selected()
// into the composer. The slots run in the order declared, which matters for the last one, since it
// removes the members the others count on.
class TestAutocompleteList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase()
    {
        // The strip goes before the composer because it was built on the composer's text field,
        // and both go before stop(), which expects the composers to be gone. If initTestCase()
        // gave up early both pointers are still null and the deletes do nothing.
        delete list_;
        delete input_;
        composertest::stop(rig_);
    }
    void init()
    {
        // The filter is reset explicitly, as clearing the text is not enough: sameCountKeepsRow()
        // sets a filter without typing, so its field is already empty and no cursor move would run
        // follow().
        list_->setFilter(QString(), AutocompleteList::NoText);
        input_->clear();
        // Hiding takes time, and a strip left over from the case before would spoil the checks
        // that it is hidden or that its visibility timer has just started.
        QTRY_VERIFY_WITH_TIMEOUT(!list_->isVisible(), kWait);
    }

    void heights_data();
    void heights();
    void sameCountKeepsRow();
    void returnWithoutSelectionReachesComposer();
    void returnWithSelectionCompletes();
    void upAndDownAreConsumed();
    void escapeClosesOnlyTheList();
    void completionInsideAWord_data();
    void completionInsideAWord();
    void queryOfTheComposer_data();
    void queryOfTheComposer();
    void membersLeavingWhileOpen();

private:
    // The chat shown in the view again (an Escape that reached a composer
    // closes it).
    bool showChat()
    {
        // Needed by cases that run after escapeClosesOnlyTheList() and look at visibility: a child
        // widget counts as visible only while its parents are.
        rig_.open(rig_.model()->findOrCreateChat(kChat));
        return QTest::qWaitFor([this] { return rig_.view()->isVisible(); }, kWait);
    }

    // What the conversation view does on every cursor move.
    void follow()
    {
        // Only a query that begins with "@" asks for members. "/start" is a query too, but it is
        // passed on as NoText.
        const QString query = input_->autocompleteQuery();
        list_->setFilter(
            query, query.startsWith('@') ? AutocompleteList::Mention : AutocompleteList::NoText);
    }

    Rig rig_;
    MessageInput* input_ = nullptr;
    AutocompleteList* list_ = nullptr;
};

// Serves a chat with five members, opens it, and only then builds the composer and the strip, so
// that the cases start from a complete member list.
void TestAutocompleteList::initTestCase()
{
    using FullConversation = tl::conversation::TLPGetFullConversation;
    QString reason;
    QVERIFY2(composertest::startInForeground(rig_, &reason), qPrintable(reason));

    tl::core::TLptrVector<tl::TLChatParticipant> participants;
    tl::core::TLptrVector<tl::TLUser> users;
    for (qint32 i = 0; i < kAliases.size(); ++i) {
        participants.append(QSharedPointer<tl::TL_chatParticipant>::create(
            tl::core::TLint(kFirstMember + i), tl::core::TLint(1), tl::core::TLint(1700)));
        QSharedPointer<tl::TLUser> user = msgrig::userRecord(
            kFirstMember + i, chatviewtest::kOrganization, QStringLiteral("Member%1").arg(i));
        // The record is made without an alias, so it is written in afterwards. The unchecked cast
        // relies on userRecord() building a TL_user.
        static_cast<tl::TL_user*>(user.data())->username = tl::core::TLstring(kAliases.at(i));
        users.append(user);
    }
    const QByteArray full = chatviewtest::bytesOf(tl::conversation::TL_conversationFullChat(
        chatrecord::privateChat(kChat, int(kAliases.size()), 2), participants, users));
    // The rule has to be in place before the chat is opened below, because the members reach the
    // model only through this answer.
    rig_.service.sessions->setRule(FullConversation::kTypeId,
                                   testserver::RequestRule(testserver::Reply::Answer, full));
    crv::base::RVChat* chat = rig_.model()->findOrCreateChat(kChat);
    chat->setTitle(QStringLiteral("Crew"));
    chat->setVersion(1);
    chat->setRole(crv::base::RVChatParticipant::Regular);
    crv::base::History* history = rig_.historyOf(chat);
    history->setLoaded();
    rig_.open(chat);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.view()->history(), history, kWait);
    QVERIFY(rig_.settle(history));
    // Waits for the last member served, 7300 + 5 - 1 = 7304.
    QTRY_VERIFY_WITH_TIMEOUT(chat->isParticipant(kFirstMember + int(kAliases.size()) - 1), kWait);

    // This composer and strip are separate from the pair the view owns, which
    // completionInsideAWord() uses. The connections below therefore do by hand what ties such a
    // pair together.
    input_ = composertest::composerFor(rig_, history);
    list_ = new AutocompleteList(input_->textField(), rig_.view());
    // Only the width is given; the strip sets its own height from the number of rows.
    list_->resize(rig_.view()->width(), 0);
    list_->setPeer(chat);
    connect(input_, &MessageInput::cursorPositionChanged, this, [this] { follow(); });
    // Keeps the strip's lower edge on the composer's upper edge, so it grows upwards as rows are
    // added.
    connect(list_, &AutocompleteList::heightChanged, this,
            [this] { list_->move(0, input_->y() - list_->height()); });
    connect(list_, &AutocompleteList::selected, this,
            [this](const QString& text, AutocompleteList::TextType) {
                // The filter is emptied before the text changes, because the insertion moves the
                // cursor and so runs follow() again. With "hi @anton " the cursor then stands
                // after a blank and the query stays empty.
                list_->setFilter(QString(), AutocompleteList::NoText);
                input_->insertCompletion(text, true);
            });
}

// Five matches give four and a half rows, three give three, none closes the
// strip; matching is case sensitive.
void TestAutocompleteList::heights_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("listHeight");
    // The half row is taken off in whole pixels: at a row height of 40 this would be 200 - 20 =
    // 180.
    QTest::newRow("all five") << QStringLiteral("@") << 5 << 5 * rowHeight() - rowHeight() / 2;
    QTest::newRow("three") << QStringLiteral("@an") << 3 << 3 * rowHeight();
    QTest::newRow("one") << QStringLiteral("@ax") << 1 << rowHeight();
    // The zero height is never compared, as heights() returns once it has found the strip hidden.
    QTest::newRow("other case") << QStringLiteral("@ANNA") << 0 << 0;
    QTest::newRow("none") << QStringLiteral("@zz") << 0 << 0;
}

// The filter works at once, so type, rows and height are compared without waiting; only the
// showing and its animation need a wait.
void TestAutocompleteList::heights()
{
    QFETCH(QString, typed);
    QFETCH(int, rows);
    QFETCH(int, listHeight);
    QTest::keyClicks(input_->textField(), typed);
    QCOMPARE(list_->textType(), AutocompleteList::Mention);
    QCOMPARE(list_->proxy().rowCount(), rows);
    QCOMPARE(list_->isEmpty(), rows == 0);
    if (rows == 0) {
        // The first key typed is "@", which matches all five for a moment. The strip must not have
        // appeared in between, which holds because showing is delayed by a timer.
        QVERIFY(!list_->isVisible());
        return;
    }
    // The strip is taller than its rows by one px1.
    QCOMPARE(list_->height(), listHeight + crv::gui::style.px1);
    QCOMPARE(list_->list()->currentIndex().row(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(list_->isVisible(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(list_->isAnimationStopped(), kWait);
    if (rows == 5)
        QVERIFY(!guitest::saveScreenshot(rig_.view(), QStringLiteral("composer-autocomplete"))
                     .isEmpty());
}

// A filter that changes the rows but not their count keeps the current row
// and leaves the visibility timer alone.
void TestAutocompleteList::sameCountKeepsRow()
{
    // Set directly instead of typed: going from "@ann" to "@and" by keys would pass through "@an"
    // with three rows, and the count would not stay the same.
    list_->setFilter(QStringLiteral("@ann"), AutocompleteList::Mention);
    QCOMPARE(list_->proxy().rowCount(), 1);
    QVERIFY(list_->visibilityTimer().isActive());
    QTRY_VERIFY_WITH_TIMEOUT(list_->isVisible(), kWait);
    QVERIFY(!list_->visibilityTimer().isActive());
    const int height = list_->height();
    // Created after the first filter has set the height, so it counts only what the second filter
    // causes.
    QSignalSpy resized(list_, &AutocompleteList::heightChanged);
    list_->setFilter(QStringLiteral("@and"), AutocompleteList::Mention);
    QCOMPARE(list_->filter(), QStringLiteral("@and"));
    QCOMPARE(list_->proxy().rowCount(), 1);
    // Shows that the single row really was replaced. The role gives the alias with its "@",
    // although the user record holds it without.
    QCOMPARE(list_->proxy().index(0, 0).data(crv::ModelUsers::AliasRole).toString(),
             QStringLiteral("@andy"));
    QVERIFY(!list_->visibilityTimer().isActive());
    QCOMPARE(resized.size(), 0);
    QCOMPARE(list_->height(), height);
    QVERIFY(list_->isVisible());
}

// The strip takes Return only while a row is selected; otherwise the key goes on to the field.
void TestAutocompleteList::returnWithoutSelectionReachesComposer()
{
    QTest::keyClicks(input_->textField(), QStringLiteral("@an"));
    QCOMPARE(list_->proxy().rowCount(), 3);
    // This drops the selection but leaves the current index, so the strip has to go by the
    // selection.
    list_->list()->selectionModel()->clearSelection();
    QSignalSpy chosen(list_, &AutocompleteList::selected);
    QSignalSpy returned(input_->textField(), &crv::gui::TextInput::returnPressed);
    QTest::keyClick(input_->textField(), Qt::Key_Return);
    QCOMPARE(chosen.size(), 0);
    QCOMPARE(returned.size(), 1);
}

// Return takes the current row: the untyped rest of the alias is inserted
// with a blank and the strip closes.
void TestAutocompleteList::returnWithSelectionCompletes()
{
    QTest::keyClicks(input_->textField(), QStringLiteral("hi @ant"));
    QCOMPARE(list_->proxy().rowCount(), 1);
    QSignalSpy chosen(list_, &AutocompleteList::selected);
    QSignalSpy returned(input_->textField(), &crv::gui::TextInput::returnPressed);
    QTest::keyClick(input_->textField(), Qt::Key_Return);
    QCOMPARE(returned.size(), 0);
    QCOMPARE(chosen.size(), 1);
    // Of "anton" the letters "ant" are typed already, so only "on" is handed over. The blank in
    // the text below comes from insertCompletion().
    QCOMPARE(chosen.first().at(0).toString(), QStringLiteral("on"));
    QCOMPARE(input_->text(), QStringLiteral("hi @anton "));
    QTRY_VERIFY_WITH_TIMEOUT(!list_->isVisible(), kWait);
}

// Up and Down move the list's row and never the composer's cursor.
void TestAutocompleteList::upAndDownAreConsumed()
{
    QTest::keyClicks(input_->textField(), QStringLiteral("@"));
    QCOMPARE(list_->list()->currentIndex().row(), 0);
    // Row 0 is current from the start, so two Downs lead to row 2 and one Up back to row 1, while
    // this position must stay as it is.
    const int cursor = input_->textField()->textCursor().position();
    QTest::keyClick(input_->textField(), Qt::Key_Down);
    QTest::keyClick(input_->textField(), Qt::Key_Down);
    QCOMPARE(list_->list()->currentIndex().row(), 2);
    QTest::keyClick(input_->textField(), Qt::Key_Up);
    QCOMPARE(list_->list()->currentIndex().row(), 1);
    QCOMPARE(input_->textField()->textCursor().position(), cursor);
}

// Escape with matches shown closes the list and keeps the typed text; the
// next Escape reaches the composer.
void TestAutocompleteList::escapeClosesOnlyTheList()
{
    QTest::keyClicks(input_->textField(), QStringLiteral("hi @an"));
    QCOMPARE(list_->proxy().rowCount(), 3);
    QSignalSpy escaped(input_->textField(), &crv::gui::TextInput::escapePressed);
    QTest::keyClick(input_->textField(), Qt::Key_Escape);
    QCOMPARE(escaped.size(), 0);
    QCOMPARE(input_->textField()->toPlainText(), QStringLiteral("hi @an"));
    QCOMPARE(list_->proxy().rowCount(), 0);
    // Sent without waiting for the strip to disappear: having no rows is enough for it to let the
    // key through.
    QTest::keyClick(input_->textField(), Qt::Key_Escape);
    QCOMPARE(escaped.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!list_->isVisible(), kWait);
}

// The conversation view's own composer: a completion chosen with the cursor
// inside a word replaces the rest of that word, and a blank already after
// it is not doubled.
void TestAutocompleteList::completionInsideAWord_data()
{
    // "left" is how often Left is pressed after typing, and "down" how often Down is pressed
    // before Return.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("down");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    // "@an" lists @andy, @anna and @anton; "@" lists all five.
    QTest::newRow("same member") << QStringLiteral("hi @anton") << 3 << 2
                                 << QStringLiteral("hi @anton ") << 10;
    // Eight steps left from the end of nine characters put the cursor at 1, right after "@", so
    // all five are listed and row 0 is @andy. The rest "anton" is replaced, and the cursor ends at
    // 6, behind the blank that was already there.
    QTest::newRow("other member") << QStringLiteral("@anton ok") << 8 << 0
                                  << QStringLiteral("@andy ok") << 6;
    QTest::newRow("end of word") << QStringLiteral("@an ok") << 3 << 1 << QStringLiteral("@anna ok")
                                 << 6;
    QTest::newRow("at the end") << QStringLiteral("hi @ax") << 0 << 0 << QStringLiteral("hi @axel ")
                                << 9;
}

void TestAutocompleteList::completionInsideAWord()
{
    QFETCH(QString, typed);
    QFETCH(int, left);
    QFETCH(int, down);
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QVERIFY(showChat());
    // The view's own pair, wired by the view itself, so neither follow() nor the connections of
    // initTestCase() take part.
    MessageInput* composer = rig_.view()->messageInput();
    AutocompleteList* strip = rig_.view()->autocomplete();
    crv::gui::TextInput* field = composer->textField();
    composer->clear();
    QCOMPARE(strip->proxy().rowCount(), 0);
    QTest::keyClicks(field, typed);
    for (int i = 0; i < left; ++i)
        QTest::keyClick(field, Qt::Key_Left);
    // Makes sure the row to be chosen exists before Down is pressed that many times.
    QVERIFY(strip->proxy().rowCount() > down);
    for (int i = 0; i < down; ++i)
        QTest::keyClick(field, Qt::Key_Down);
    QSignalSpy returned(field, &crv::gui::TextInput::returnPressed);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(returned.size(), 0);
    QCOMPARE(field->toPlainText(), text);
    QCOMPARE(field->textCursor().position(), cursor);
    QCOMPARE(strip->proxy().rowCount(), 0);
    composer->clear();
}

// The token that ends at the cursor.
void TestAutocompleteList::queryOfTheComposer_data()
{
    // An "@" counts at the start, after a blank or after a bracket, but not after a letter, so
    // "mail@an" gives an empty query.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("query");
    QTest::newRow("start") << QStringLiteral("@an") << QStringLiteral("@an");
    QTest::newRow("after a blank") << QStringLiteral("hello @ax") << QStringLiteral("@ax");
    QTest::newRow("after a bracket") << QStringLiteral("(@arn") << QStringLiteral("@arn");
    QTest::newRow("inside a word") << QStringLiteral("mail@an") << QString();
    QTest::newRow("bot command") << QStringLiteral("/start") << QStringLiteral("/start");
    QTest::newRow("plain") << QStringLiteral("hello") << QString();
}

void TestAutocompleteList::queryOfTheComposer()
{
    QFETCH(QString, typed);
    QFETCH(QString, query);
    QTest::keyClicks(input_->textField(), typed);
    QCOMPARE(input_->autocompleteQuery(), query);
}

// Members who leave while the strip is open take their rows and the height
// with them; with none left the strip closes and Return reaches the
// composer. Runs last: the members are gone afterwards.
void TestAutocompleteList::membersLeavingWhileOpen()
{
    using namespace tl::core;
    // Sends a service message in which the members leave the chat, with the first of them as
    // sender, so the list must not be empty. Message ids and versions rise from one call to the
    // next. The update arrives later, so callers wait for the row count.
    const auto leave = [this](qint32 messageId, qint32 version, const QList<qint32>& members) {
        TLptrVector<tl::TLChatParticipant> leaving;
        for (qint32 member : members)
            leaving.append(QSharedPointer<tl::TL_chatParticipant>::create(TLint(member), TLint(1),
                                                                          TLint(1700)));
        auto message = QSharedPointer<tl::TL_messageService>::create(
            TLBool(false), TLBool(false), TLint(messageId), msgrig::senderOf(members.first()),
            QSharedPointer<tl::TL_peerChat>::create(TLint(kChat)), TLint(1700000070),
            QSharedPointer<tl::TL_messageActionChatDeleteUsers>::create(leaving, TLint(version)));
        rig_.updates->appendUser(
            chatviewtest::kOrganization,
            QSharedPointer<tl::updates::TL_userUpdateNewMessage>::create(
                TLint(chatviewtest::kOrganization), message, TLlong(0), TLint(0)));
    };
    QVERIFY(showChat());
    QTest::keyClicks(input_->textField(), QStringLiteral("hi @a"));
    QCOMPARE(list_->proxy().rowCount(), 5);
    QTRY_VERIFY_WITH_TIMEOUT(list_->isVisible(), kWait);
    // Moves off row 0, so that the check after the first departure can tell that the current row
    // went back to it.
    QTest::keyClick(input_->textField(), Qt::Key_Down);
    QSignalSpy resized(list_, &AutocompleteList::heightChanged);

    leave(9001, 10, {kFirstMember + 4});
    QTRY_COMPARE_WITH_TIMEOUT(list_->proxy().rowCount(), 4, kWait);
    // Four rows are shown in full, without the half row cut off at five, so the height drops from
    // four and a half rows to four.
    QCOMPARE(list_->height(), 4 * rowHeight() + crv::gui::style.px1);
    // How many steps the resizing takes is left open; at least one must be reported.
    QVERIFY(resized.size() >= 1);
    QCOMPARE(list_->list()->currentIndex().row(), 0);
    QVERIFY(list_->isVisible());

    // The other four leave in a single message, so the strip goes from four rows to none.
    leave(9002, 11, {kFirstMember, kFirstMember + 1, kFirstMember + 2, kFirstMember + 3});
    QTRY_COMPARE_WITH_TIMEOUT(list_->proxy().rowCount(), 0, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!list_->isVisible(), kWait);
    // With no rows left, just the extra px1 remains of the height.
    QCOMPARE(list_->height(), crv::gui::style.px1);
    QSignalSpy chosen(list_, &AutocompleteList::selected);
    QSignalSpy returned(input_->textField(), &crv::gui::TextInput::returnPressed);
    QTest::keyClick(input_->textField(), Qt::Key_Return);
    QCOMPARE(chosen.size(), 0);
    QCOMPARE(returned.size(), 1);
}

// The cases start only once the window is active and in the foreground, hence the run with a
// window manager.
int main(int argc, char** argv)
{
    return chatviewtest::runWithWindowManager<TestAutocompleteList>(argc, argv);
}

#include "tst_autocompletelist.moc"
