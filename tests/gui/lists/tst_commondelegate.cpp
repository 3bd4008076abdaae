// The rows of the chat lists and of the global search, painted by the common
// delegate from the real models of a context on the loopback server: the
// geometry on a recording device, the colours and texts of every row kind,
// and hovering on a real list view.

#include "rowrig.h"

#include "app/core/clock.h"
#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/appmanager/meetinginvitationinfo.h"
#include "base/context/context.h"
#include "base/history/draft.h"
#include "base/history/historymedia.h"
#include "base/history/historymessage.h"
#include "base/model/businessinfo.h"
#include "base/model/filemedia.h"
#include "base/model/rvchannel.h"
#include "base/model/rvchat.h"
#include "base/model/useraction.h"
#include "base/values/callparticipantid.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "gui/lists/commondelegate.h"
#include "gui/lists/modeldialogsproxy.h"
#include "gui/lists/modelmessagessearch.h"
#include "gui/lists/modeloverallsearch.h"
#include "gui/lists/rowpainting.h"
#include "gui/text/richtext.h"
#include "gui/theme/iconslots.h"
#include "tests/gui/support/guitest.h"
#include "tl/schema/business/profile.h"
#include "tl/schema/categories/categories.h"
#include "tl/schema/organization/organization.h"
#include "tl/schema/root/email.h"

#include <QListView>
#include <QScopeGuard>
#include <QTest>

using crv::gui::CommonDelegate;
using ctxtest::kWait;
using listrig::ListRig;
using listrig::user;
using namespace rowrig;
namespace icons = crv::gui::icons;

namespace {

// Stands for no badge or no status icon in the data tables. Cast to unsigned in secondLine() it
// equals none of the listed icon slots, so the count expected for each of them becomes zero.
constexpr int kNone = -1;

// The account manager's account, registered in the default organisation.
std::unique_ptr<crv::base::AccountManager> registeredAccount()
{
    using namespace listrig;
    // The caller owns the manager and has to keep it in a local for the whole test, even though it
    // does not read it again. If the result were dropped, the manager and its account would be
    // destroyed at the end of that statement.
    auto manager = std::make_unique<crv::base::AccountManager>();
    manager->account()->asPersistent()->addOrganization(tl::organization::TL_organization(
        TLint(3), QSharedPointer<tl::TL_email>::create(TLstring("d@example.org"), TLBool(true)),
        TLstring("Default"), TLstring(""), TLstring("default"),
        QSharedPointer<tl::TL_photoEmpty>::create(),
        QSharedPointer<tl::organization::TL_registrationStateRegistered>::create(),
        QSharedPointer<tl::categories::TL_organizationCategory>::create(TLlong(1), TLint(0),
                                                                        TLstring("C")),
        QSharedPointer<tl::categories::TL_organizationSubcategoryEmpty>::create(), TLBool(false)));
    return manager;
}

// Walks the top-level rows and returns the first one whose role 256 holds the peer. When no row
// matches, the result is an invalid index, so callers check isValid() before they paint.
QModelIndex rowOf(const QAbstractItemModel& model, const PeerId& peer)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        if (index.data(256).value<PeerId>() == peer)
            return index;
    }
    return QModelIndex();
}

// The fake local time of the call record.
qint64 callClock = 0;
// A plain function, so that its address can serve as the time source of the call. It reads
// callClock at the moment it is asked, and a test moves time forward just by changing that
// variable.
qint64 fakeCallTime()
{
    return callClock;
}

}  // namespace

// One rig serves the whole run, and init() and cleanup() open and close a fresh state around each
// data row. Most tests set up the model, paint one row into a recorder, and compare the record
// with positions worked out from Metrics, so that the same formulas hold at different interface
// scales. A change of the row layout therefore has to be made in these formulas too.
class TestCommonDelegate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void sizes();
    void geometry_data();
    void geometry();
    void longNameIsElided();
    void secondLine_data();
    void secondLine();
    void longSenderNameIsCut();
    void rightToLeftSenderKeepsItsColon();
    void counter_data();
    void counter();
    void callState_data();
    void callState();
    void onlineDot_data();
    void onlineDot();
    void selectedRow();
    void hoveredRow();
    void searchRows();
    void businessCard_data();
    void businessCard();
    void messagesHeader_data();
    void messagesHeader();
    void messageRowNeverAccent();
    void emptyRolesPaintNothing();
    void hoverOnListView();
    void globalSearchOnListView();
    void timeByServerDay_data();
    void timeByServerDay();

private:
    // A listed history of a user named `first`, active now, with one
    // incoming message.
    crv::base::History* userHistory(qint32 id, const QString& first);
    // A history of a group chat with the given title, active now and marked as loaded. Unlike
    // userHistory() it adds no message, so a test that needs a second line adds its own.
    crv::base::History* chatHistory(qint32 id, const QString& title);
    // Paints the peer's row of the given list with its top left corner at the origin. Returns null
    // if the peer has no row in that list, which callers must check before reading the record.
    std::unique_ptr<PaintRecorder> paintChat(const PeerId& peer, int list = 0,
                                             QStyle::State state = QStyle::State_Enabled);

    // Shared by all tests, so whatever a test changes outside the state that begin() and end()
    // handle has to be undone in cleanup() or by the test itself.
    ListRig rig_;
    // Used for the direct paints and size hints. The two list view tests create a delegate of
    // their own, owned by the view.
    CommonDelegate delegate_{nullptr};
};

void TestCommonDelegate::initTestCase()
{
    QString reason;
    // A rig that fails to start ends the run here with its reason: Qt Test runs no test function
    // after a failed initTestCase().
    if (!rig_.start(&reason))
        QFAIL(qPrintable(reason));
    // The process has to run with a zone offset of zero. Dates and times in the tests are built
    // from local QDateTime values, and a different zone stops the run here instead of showing up
    // as odd texts in single rows.
    QCOMPARE(QDateTime::currentDateTime().offsetFromUtc(), 0);
}

void TestCommonDelegate::cleanupTestCase()
{
    rig_.finish();
}

void TestCommonDelegate::init()
{
    rig_.begin();
}

void TestCommonDelegate::cleanup()
{
    // Runs after each data row, failed ones included. The calls manager is a single instance that
    // would carry the call of callState() into the next test, so it goes first, while the rig's
    // context still exists.
    crv::calls::CallsManager::deleteInstance();
    // The time source is a static setting. Left in place, it would make later calls read the
    // frozen callClock instead of the real time.
    crv::CallEntity::setLocalTimeSource(nullptr);
    rig_.unwatch();
    rig_.end();
}

crv::base::History* TestCommonDelegate::userHistory(qint32 id, const QString& first)
{
    // The message id is derived from the user id, 541 for user 41 and 542 for user 42, so several
    // histories in one test do not share an id. The last two arguments make the message incoming
    // and already read, so it adds neither a status icon nor a counter.
    crv::base::History* history = rig_.listedUser(id, first, now());
    addLast(history, textMessage(500 + id, id, msgrig::userPeer(ctxtest::kSelfId), now(),
                                 QStringLiteral("hello"), false, false));
    history->setLastMessageTime(now());
    return history;
}

crv::base::History* TestCommonDelegate::chatHistory(qint32 id, const QString& title)
{
    // The chat is found or created by its id, so a test may set up the same chat beforehand and
    // still get that object here.
    crv::base::RVChat* chat = rig_.model()->findOrCreateChat(id);
    chat->setTitle(title);
    chat->setRole(1);
    crv::base::History* history = rig_.historyOf(PeerId{PeerId::Chat, id});
    history->setLastMessageTime(now());
    history->setLoaded();
    return history;
}

std::unique_ptr<PaintRecorder> TestCommonDelegate::paintChat(const PeerId& peer, int list,
                                                             QStyle::State state)
{
    // The proxy is built for this one paint and sees the model as it is now. A test therefore has
    // to finish its messages, times and flags before calling; changes made later show only in
    // another paint.
    crv::ModelDialogsProxy proxy(rig_.context.get(), list, nullptr);
    const QModelIndex index = rowOf(proxy, peer);
    if (!index.isValid())
        return nullptr;
    // The rectangle starts at 0 and is rowWidth() wide, so its right() is rowWidth() - 1. That is
    // where the "- 1" in the tests' right edge comes from.
    return paintRow(delegate_, index, QRect(0, 0, rowWidth(), Metrics().H), state);
}

void TestCommonDelegate::sizes()
{
    const Metrics m;
    // Pins the row height itself, since the other expectations are derived from it and would
    // follow a wrong value without notice.
    QCOMPARE(m.H, guitest::guiScaleIndex() == 4 ? 136 : 68);
    auto accounts = registeredAccount();
    rig_.addUser(42);
    rig_.store->setUsers(listrig::people({61}));
    rig_.store->setMessages(listrig::messages(1), 1);
    listrig::setBusinesses(*rig_.store, {81});
    // Four bots are on the server but three are listed, and the "See more.." row takes the place
    // of the rest.
    rig_.store->setBots(listrig::bots({71, 72, 73, 74}));
    userHistory(41, "Anna");
    crv::ModelOverallSearchProxy proxy(rig_.context.get(), nullptr);
    proxy.setQuery("an");
    // The results come from the loopback server over the event loop, so the count is waited for.
    // Twelve rows are one history, three sections of a header and one result, and the bots' header
    // with three bots and "See more..": 1 + 6 + 5.
    QTRY_COMPARE_WITH_TIMEOUT(proxy.rowCount(), 12, kWait);
    QList<int> heights;
    for (int row = 0; row < proxy.rowCount(); ++row)
        heights.append(delegate_.sizeHint(QStyleOptionViewItem(), proxy.index(row, 0)).height());
    const int h = m.H;
    // Headers and the "See more.." row are half as high as a result: 34 against 68, or 68 against
    // 136 at the large scale.
    const int half = m.H / 2;
    // History, then header and result of each section, "See more.." last.
    QCOMPARE(heights, (QList<int>{h, half, h, half, h, half, h, half, h, h, h, half}));
    // The hint leaves the width unset at -1, the value of a default QSize, and fixes the height
    // only.
    QCOMPARE(delegate_.sizeHint(QStyleOptionViewItem(), proxy.index(0, 0)).width(), -1);
}

void TestCommonDelegate::geometry_data()
{
    // A number that picks the branch of the switch in geometry(); the badge column holds an icon
    // slot or kNone.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("badge");
    QTest::newRow("user") << 0 << kNone;
    QTest::newRow("group chat") << 1 << int(icons::kBadgeGroup);
    QTest::newRow("channel") << 2 << int(icons::kBadgeChannel);
    QTest::newRow("bot") << 3 << int(icons::kBadgeBot);
    QTest::newRow("service notifications") << 4 << int(icons::kBadgeSystemuser);
}

// Builds one peer of the wanted kind, paints it, and then checks the first line piece by piece
// from left to right: avatar, badge, name, time.
void TestCommonDelegate::geometry()
{
    QFETCH(int, kind);
    QFETCH(int, badge);
    PeerId peer;
    QString name;
    int list = 0;
    crv::base::History* history = nullptr;
    switch (kind) {
        case 0:
            history = userHistory(41, "Anna");
            peer = user(41);
            name = QStringLiteral("Anna");
            break;
        case 1:
            history = chatHistory(5, "Team");
            peer = PeerId{PeerId::Chat, 5};
            name = QStringLiteral("Team");
            break;
        case 2: {
            rig_.model()->findOrCreateChannel(6)->setTitle("News");
            history = rig_.historyOf(PeerId{PeerId::Channel, 6});
            history->setLastMessageTime(now());
            history->setLoaded();
            peer = PeerId{PeerId::Channel, 6};
            name = QStringLiteral("News");
            // Channels are looked up in list 1, while the other kinds here are rows of list 0.
            // With the wrong list rowOf() would return an invalid index.
            list = 1;
            break;
        }
        case 3: {
            rig_.model()->addUser(listrig::bot(71, "helper"), true);
            history = rig_.historyOf(user(71));
            history->setLastMessageTime(now());
            history->setLoaded();
            peer = user(71);
            // The name is read back from the model instead of being written out, so the test
            // compares with what the model makes of the bot's fields.
            name = rig_.model()->user(71)->name();
            break;
        }
        default: {
            history = userHistory(43, "Service");
            // The flag is set on a user that already has a listed history. The name is read after
            // that, so it is the one the model gives for a system user.
            rig_.model()->user(43)->setSystem(true);
            peer = user(43);
            name = rig_.model()->user(43)->name();
            break;
        }
    }
    QVERIFY(history);
    // The row is painted below the origin on purpose. A delegate that forgot to add the row's top
    // would pass at y = 0 but fail here.
    const int top = Metrics().H;  // the second row of a list
    crv::ModelDialogsProxy proxy(rig_.context.get(), list, nullptr);
    const QModelIndex index = rowOf(proxy, peer);
    QVERIFY(index.isValid());
    const QRect rect(0, top, rowWidth(), Metrics().H);
    auto rec = paintRow(delegate_, index, rect);

    const Metrics m;
    const int L = rect.left();
    const int T = rect.top();
    // QRect::right() is the last column inside the rectangle, left + width - 1, so X1 below is an
    // inclusive column and not an end position.
    const int R = rect.right();
    const crv::gui::Font& nameFont = st().fontSemibold13D;
    const crv::gui::Font& textFont = st().fontRegular13B;
    // Start of the text column: padding, avatar, padding. The values checked below give 9 + 50 + 9
    // = 68, and 18 + 100 + 18 = 136 at the large scale.
    const int X0 = L + m.p + m.A + m.p;
    const int X1 = R - m.p;
    const int Y1 = T + m.q + m.s3 + nameFont->ascent;

    // The avatar square, anchored at both scales.
    const QRect avatar(L + m.p, T + m.q, m.A, m.A);
    // Literal numbers next to the formula, so that an error in Metrics cannot cancel itself out by
    // moving expectation and painting together. With the row's top at 68 the avatar starts at 77,
    // nine pixels lower.
    QCOMPARE(avatar,
             guitest::guiScaleIndex() == 4 ? QRect(18, 154, 100, 100) : QRect(9, 77, 50, 50));
    QCOMPARE(rec->shapesAt(ShapeRecord::Ellipse, avatar).size(), 1);
    QCOMPARE(X0, guitest::guiScaleIndex() == 4 ? 136 : 68);

    // The type badge at the column's start, raised by one.
    int badgeWidth = 0;
    // A plain user must show none of the type badges, so each slot is checked rather than just the
    // one that might be expected.
    if (badge == kNone) {
        for (unsigned slot : {icons::kBadgeGroup, icons::kBadgeChannel, icons::kBadgeBot,
                              icons::kBadgeSystemuser, icons::kBadgeEmail, icons::kBadgeAnonchat})
            QVERIFY(iconTargets(*rec, slot).isEmpty());
    } else {
        const crv::gui::RVPixmap* icon = st().pixmap(unsigned(badge));
        QVERIFY(icon && !icon->isNull());
        // The icon is centred on a height made of the name font's ascent and the descent of the
        // second line's font, and is then lifted by s1. The division is on integers, so regrouping
        // the terms can shift the icon by a pixel.
        const int y = T + m.q + m.s3 +
                      (m.s3 + nameFont->ascent + textFont->descent - icon->height()) / 2 - m.s1;
        QCOMPARE(iconTargets(*rec, unsigned(badge)),
                 QList<QRectF>{QRectF(X0, y, icon->width(), icon->height())});
        // The badge pushes the name to the right by its width and a gap of s6. Without a badge
        // this stays 0 and the name starts at X0.
        badgeWidth = icon->width() + m.s6;
    }

    // The name after the badge, the time right-aligned at X1 by the name
    // font's measure.
    const TextRecord* nameText = rec->findText(name);
    QVERIFY2(nameText, qPrintable(name));
    QCOMPARE(nameText->baseline, QPointF(X0 + badgeWidth, Y1));
    QVERIFY(sameFont(nameText->font, nameFont));
    QCOMPARE(nameText->color, QColor(Qt::black));
    const QString time = rowTimeOf(history->lastActivityTime().toSecsSinceEpoch());
    const TextRecord* timeText = rec->findText(time);
    QVERIFY2(timeText, qPrintable(time));
    // The time is drawn in the regular 12 font, but its start is measured with the semibold name
    // font. Its last glyph therefore need not end exactly at X1, and measuring with the drawing
    // font would move the text.
    QCOMPARE(timeText->baseline,
             QPointF(X1 - QFontMetrics(nameFont->font).horizontalAdvance(time), Y1));
    QVERIFY(sameFont(timeText->font, st().fontRegular12));
    QCOMPARE(timeText->color, color(st().secondaryText));
}

void TestCommonDelegate::longNameIsElided()
{
    const QString longName(80, QLatin1Char('W'));
    // Eighty wide letters are meant to overflow the line; the ellipsis check below confirms that
    // they do.
    userHistory(41, longName);
    crv::base::History* history = rig_.historyOf(user(41));
    // An outgoing read message: a status icon takes its share of the line.
    addLast(history,
            textMessage(700, ctxtest::kSelfId, msgrig::userPeer(41), now(), "sent", true, false));
    auto rec = paintChat(user(41));
    QVERIFY(rec);
    const Metrics m;
    const int X0 = m.p + m.A + m.p;
    const int X1 = rowWidth() - 1 - m.p;
    // Both ends are inclusive columns, hence the + 1.
    const int W = X1 - X0 + 1;
    const QString time = rowTimeOf(history->lastActivityTime().toSecsSinceEpoch());
    const int wt = QFontMetrics(st().fontSemibold13D->font).horizontalAdvance(time);
    const crv::gui::RVPixmap* icon = st().pixmap(icons::kDoubleGreenCheck1);
    // What the name may use: the line less the time with a full gap, less the status icon with a
    // quarter gap. The quarter is an integer division, so a gap of 10 would give 2.
    const int nameWidth = W - (m.g + wt) - (m.g / 4 + icon->width());
    // The painted name is shortened, so it is looked up by a fragment and not by the full text.
    const TextRecord* name = rec->findText(QStringLiteral("WWW"));
    QVERIFY(name);
    QVERIFY2(name->text.endsWith(QChar(0x2026)), qPrintable(name->text));
    QCOMPARE(
        name->text,
        QFontMetrics(st().fontSemibold13D->font).elidedText(longName, Qt::ElideRight, nameWidth));
    // The half pixel allows for fractional glyph advances; the comparisons of right edges
    // elsewhere use the same allowance.
    QVERIFY(rightEdge(*name) <= X0 + nameWidth + 0.5);
    // The status icon sits left of the time, a quarter gap apart.
    QCOMPARE(iconTargets(*rec, icons::kDoubleGreenCheck1),
             QList<QRectF>{QRectF(X1 - m.g / 4 - icon->width() - wt,
                                  m.q + (m.s3 + st().fontSemibold13D->ascent +
                                         st().fontRegular13B->descent - icon->height()) /
                                            2,
                                  icon->width(), icon->height())});
}

// Each row names a state of the last message or draft, and secondLine() builds that state from the
// kind. An empty prefix comes with an invalid colour that is not read. An empty preview is filled
// in by the test from the message or the acting text, because those words are made by the model.
void TestCommonDelegate::secondLine_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QColor>("prefixColor");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<QColor>("previewColor");
    QTest::addColumn<int>("status");
    // The colours can be read here because Qt Test calls the data function after initTestCase(),
    // when the rig has been started.
    const QColor accent = color(st().accent);
    const QColor grey = color(st().secondaryText);
    const QColor red = color(st().errorText);
    QTest::newRow("incoming") << "incoming"
                              << "" << QColor() << "hello" << grey << kNone;
    QTest::newRow("own, read") << "read"
                               << "You:" << accent << "sent" << grey
                               << int(icons::kDoubleGreenCheck1);
    QTest::newRow("own, unread") << "unread"
                                 << "You:" << accent << "sent" << grey << int(icons::kGreenCheck1);
    QTest::newRow("own, pending") << "pending"
                                  << "You:" << accent << "sent" << grey << int(icons::kTime4);
    QTest::newRow("own, failed") << "failed"
                                 << "You:" << accent << "sent" << grey << int(icons::kStatusFail);
    QTest::newRow("own, upload failed")
        << "upload failed"
        << "You:" << accent << "" << accent << int(icons::kStatusFail);
    QTest::newRow("draft") << "draft"
                           << "Draft:" << red << "unsent words" << grey << kNone;
    // A reply begun without words has nothing to show as a draft.
    QTest::newRow("reply draft without text") << "empty reply"
                                              << "" << QColor() << "hello" << grey << kNone;
    QTest::newRow("group chat member") << "group"
                                       << "Anna:" << accent << "in the group" << grey << kNone;
    QTest::newRow("forwarded") << "forwarded"
                               << "" << QColor() << "Forwarded message" << grey << kNone;
    QTest::newRow("deleted") << "deleted"
                             << "" << QColor() << "Message deleted" << grey << kNone;
    QTest::newRow("history cleared") << "cleared"
                                     << "" << QColor() << "History cleared" << grey << kNone;
    QTest::newRow("media") << "media"
                           << "" << QColor() << "" << accent << kNone;
    QTest::newRow("media not loaded") << "media failed"
                                      << "" << QColor() << "" << accent << kNone;
    QTest::newRow("typing, over a draft") << "typing"
                                          << "" << QColor() << "" << accent << kNone;
}

void TestCommonDelegate::secondLine()
{
    // Sets up the state named by the kind, paints the row, and then checks prefix, preview and
    // status icon against the table with one shared set of comparisons.
    QFETCH(QString, kind);
    QFETCH(QString, prefix);
    QFETCH(QColor, prefixColor);
    QFETCH(QString, preview);
    QFETCH(QColor, previewColor);
    QFETCH(int, status);

    PeerId peer = user(41);
    crv::base::History* history = nullptr;
    // An outgoing message of the account itself to user 41. The history is captured by reference
    // and is still null here, so the lambda may be called only after the branch below has assigned
    // it.
    const auto own = [&](bool unread) {
        return addLast(history, textMessage(700, ctxtest::kSelfId, msgrig::userPeer(41), now(),
                                            "sent", true, unread));
    };
    if (kind == "group" || kind == "forwarded") {
        rig_.person(43, "Anna");
        history = chatHistory(5, "Team");
        peer = PeerId{PeerId::Chat, 5};
        if (kind == "group")
            addLast(history,
                    textMessage(700, 43, chatPeer(5), now(), "in the group", false, false));
        else
            addLast(history, forwardedMessage(700, 43, chatPeer(5), now(), "passed on"));
    } else if (kind == "cleared") {
        // The history is listed without a message but is given a dialog state. That differs from
        // the quiet user in selectedRow(), who has no message and no such call, and whose second
        // line is expected to stop early.
        history = rig_.listedUser(41, "Bob", now());
        history->setDialogState(5, 0);
    } else {
        history = userHistory(41, "Bob");
        if (kind == "read") {
            own(false);
        } else if (kind == "unread") {
            own(true);
        } else if (kind == "pending") {
            // The pending messages carry a negative id, -3, where the sent ones have 700. The
            // upload case below confirms with isPending() that a message built this way counts as
            // pending.
            addLast(history, textMessage(-3, ctxtest::kSelfId, msgrig::userPeer(41), now(), "sent",
                                         true, true));
        } else if (kind == "failed") {
            // The flag is put on a message with an ordinary id, so the failure icon has to win
            // over the single check that an unread own message would show.
            own(true)->setFailed(true);
        } else if (kind == "upload failed") {
            // A photo still being sent whose upload failed.
            crv::base::HistoryBaseMessage* item =
                addLast(history, textMessage(-3, ctxtest::kSelfId, msgrig::userPeer(41), now(), "",
                                             true, true, true));
            auto* message = dynamic_cast<crv::base::HistoryMessage*>(item);
            // Checks the setup itself. If the helper no longer made a pending message with media
            // data, the test stops here and does not dereference a null pointer.
            QVERIFY(message && message->isPending() && message->media() &&
                    message->media()->mediaData());
            // The failure is recorded on the medium's data and not on the message, so this row
            // covers a different path from "failed" above.
            message->media()->mediaData()->setFailed(true);
            preview = item->previewText();
        } else if (kind == "deleted") {
            own(false)->setDeleted(true);
        } else if (kind == "draft" || kind == "typing") {
            // The typing case gets the draft as well, so the row has two candidates for its second
            // line and the acting text has to win.
            history->setDraft(std::make_unique<crv::base::DraftMessage>("unsent words", now()));
        } else if (kind == "empty reply") {
            // The message replied to is the "hello" that userHistory() added. It is also the text
            // the row must fall back to, because the reply has no words of its own.
            auto* replied = dynamic_cast<crv::base::HistoryMessage*>(history->lastMessage());
            QVERIFY(replied);
            history->setDraft(std::make_unique<crv::base::DraftReply>(QString(), replied));
            // Makes sure the empty reply is really stored as a draft. Were it dropped, the row
            // would show "hello" for the wrong reason.
            QVERIFY(history->draft());
        } else if (kind.startsWith("media")) {
            crv::base::HistoryBaseMessage* item =
                addLast(history, textMessage(700, 41, msgrig::userPeer(ctxtest::kSelfId), now(), "",
                                             false, false, true));
            QVERIFY(item && item->hasMedia());
            preview = item->previewText();
            // A received medium whose load failed is no failed send.
            if (kind == "media failed") {
                auto* message = dynamic_cast<crv::base::HistoryMessage*>(item);
                QVERIFY(message && message->media() && message->media()->mediaData());
                message->media()->mediaData()->setFailed(true);
                // The message does report a failure, and yet the table expects no status icon. A
                // painter that looked at isFailed() alone, without asking whether the message is
                // outgoing, would not pass.
                QVERIFY(item->isFailed());
            }
        }
        if (kind == "typing") {
            history->setUserAction(rig_.model()->user(41),
                                   crv::base::RVUserAction(crv::base::RVUserAction::Typing, now()));
            // The acting text is read after this update, which has to report a change; the
            // non-empty check then makes sure there are words to look for.
            QVERIFY(history->updateUserActions(now()));
            preview = history->actingText();
            QVERIFY(!preview.isEmpty());
        }
    }
    // Repeated after the messages were added, so the row is listed with a current time whichever
    // branch ran.
    history->setLastMessageTime(now());
    auto rec = paintChat(peer);
    QVERIFY(rec);

    const Metrics m;
    const int X0 = m.p + m.A + m.p;
    // Top of the second line, measured up from the last pixel row of the item: bottom padding, s3,
    // then the height of the text font. The baseline must fall between this value and one font
    // height below it.
    const int Y2 = m.H - 1 - m.q - m.s3 - st().fontRegular13B->height;
    // Five characters are enough to find the piece that starts the preview, even when a longer
    // text is elided or drawn in several parts.
    const TextRecord* previewText = rec->findText(preview.left(5));
    QVERIFY2(previewText, qPrintable(preview));
    QVERIFY(sameFont(previewText->font, st().fontRegular13B));
    QCOMPARE(previewText->color, previewColor);
    QVERIFY(previewText->baseline.y() > Y2);
    QVERIFY(previewText->baseline.y() <= Y2 + st().fontRegular13B->height);
    // Prefix and preview are separate pieces set apart by a gap and not by a space character.
    // Spaces are therefore removed on both sides: "You:" and "sent" are compared as "You:sent".
    QCOMPARE(rec->textOn(previewText->baseline.y()).remove(QLatin1Char(' ')),
             QString(prefix + preview).remove(QLatin1Char(' ')));
    if (prefix.isEmpty()) {
        QCOMPARE(previewText->baseline.x(), qreal(X0));
    } else {
        const TextRecord* prefixText = rec->findText(prefix);
        QVERIFY(prefixText);
        QCOMPARE(prefixText->baseline, QPointF(X0, previewText->baseline.y()));
        QCOMPARE(prefixText->color, prefixColor);
        // The preview follows the prefix at its rich text width plus s5, so a longer name moves
        // the preview to the right.
        QCOMPARE(previewText->baseline.x(), qreal(X0 + richWidth(prefix) + m.s5));
    }
    const QList<unsigned> statusIcons{icons::kDoubleGreenCheck1,
                                      icons::kGreenCheck1,
                                      icons::kTime4,
                                      icons::kTime2,
                                      icons::kStatusFail,
                                      icons::kWhiteCheck1,
                                      icons::kDoubleWhiteCheck2};
    // Counts the targets of each status icon, so an extra mark fails as surely as a missing one.
    // For "own, read" the double green check must appear once and the other six not at all.
    for (unsigned slot : statusIcons)
        QCOMPARE(iconTargets(*rec, slot).size(), int(slot == unsigned(status)));
}

// The sender's part of the line may take at most half of the text column; the preview then starts
// at the half, whatever the length of the name.
void TestCommonDelegate::longSenderNameIsCut()
{
    const QString longName(60, QLatin1Char('W'));
    rig_.person(43, longName);
    crv::base::History* history = chatHistory(5, "Team");
    addLast(history, textMessage(700, 43, chatPeer(5), now(), "in the group", false, false));
    history->setLastMessageTime(now());
    auto rec = paintChat(PeerId{PeerId::Chat, 5});
    QVERIFY(rec);

    const Metrics m;
    const int X0 = m.p + m.A + m.p;
    const int X1 = rowWidth() - 1 - m.p;
    const int half = (X1 - X0 + 1) / 2;
    // A precondition: if the name with its colon fitted into half the line, nothing would be cut
    // and the checks below would prove nothing.
    QVERIFY(richWidth(longName + ':') > half);
    const TextRecord* previewText = rec->findText(QStringLiteral("in th"));
    QVERIFY(previewText);
    QCOMPARE(previewText->baseline.x(), qreal(X0 + half + m.s5));
    QVERIFY(rightEdge(*previewText) <= X1 + 0.5);
    // The name ends in an ellipsis within the first half of the line.
    const QString line = rec->textOn(previewText->baseline.y());
    QVERIFY2(line.startsWith(QStringLiteral("WWW")), qPrintable(line));
    // The cut name ends in three full stops, not in the single ellipsis character that the first
    // line uses, and the colon is cut away with the rest of the name.
    QVERIFY2(line.contains(QStringLiteral("W...in the group")), qPrintable(line));
    QVERIFY2(line.endsWith(QStringLiteral("in the group")), qPrintable(line));
    for (const TextRecord& text : rec->texts) {
        // Leaves out the pieces on other lines and the preview itself. What remains belongs to the
        // sender's name, which may be drawn in several parts, so colour and right edge are checked
        // for each.
        if (std::abs(text.baseline.y() - previewText->baseline.y()) > 0.5 || &text == previewText)
            continue;
        QCOMPARE(text.color, color(st().accent));
        QVERIFY2(rightEdge(text) <= X0 + half + 0.5, qPrintable(text.text));
    }
}

// A sender named in a right-to-left script: the colon stays between the
// name and the preview, on the name's right.
void TestCommonDelegate::rightToLeftSenderKeepsItsColon()
{
    const QString name = QStringLiteral("\u05d1\u05e0\u05d9\u05de\u05d9\u05df");
    rig_.person(43, name);
    crv::base::History* history = chatHistory(5, "Team");
    addLast(history, textMessage(700, 43, chatPeer(5), now(), "in the group", false, false));
    history->setLastMessageTime(now());
    auto rec = paintChat(PeerId{PeerId::Chat, 5});
    QVERIFY(rec);

    const TextRecord* previewText = rec->findText(QStringLiteral("in th"));
    QVERIFY(previewText);
    // Name and colon are looked up as separate pieces on the preview's line. Two letters are
    // enough to recognise the name, and a piece that holds the name is not considered for the
    // colon.
    const TextRecord* nameText = nullptr;
    const TextRecord* colonText = nullptr;
    for (const TextRecord& text : rec->texts) {
        if (std::abs(text.baseline.y() - previewText->baseline.y()) > 0.5 || &text == previewText)
            continue;
        if (text.text.contains(name.left(2)))
            nameText = &text;
        else if (text.text.contains(QLatin1Char(':')))
            colonText = &text;
    }
    QVERIFY(nameText);
    QVERIFY(colonText);
    // The colon has to be a piece of its own. Within one right-to-left run it would be laid out
    // after the last letter, which is at the left of the name and away from the preview.
    QVERIFY(!nameText->text.contains(QLatin1Char(':')));
    QVERIFY2(colonText->baseline.x() >= rightEdge(*nameText) - 0.5,
             qPrintable(
                 QStringLiteral("%1 %2").arg(colonText->baseline.x()).arg(nameText->baseline.x())));
    // Together with the check before it this fixes the order on screen: name, colon, preview.
    QVERIFY(rightEdge(*colonText) <= previewText->baseline.x() + 0.5);
}

void TestCommonDelegate::counter_data()
{
    QTest::addColumn<int>("unread");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("textColor");
    const QColor white(Qt::white);
    QTest::newRow("one") << 1 << false << false << "1" << color(st().unreadCounter) << white;
    QTest::newRow("999") << 999 << false << false << "999" << color(st().unreadCounter) << white;
    // The first value above the limit: 999 is still written out, while 1000 becomes "999+".
    QTest::newRow("above 999") << 1000 << false << false << "999+" << color(st().unreadCounter)
                               << white;
    QTest::newRow("muted") << 12 << true << false << "12" << color(st().secondaryText) << white;
    // The row is both muted and selected, and the selection decides: a white badge with accent
    // digits instead of the grey one.
    QTest::newRow("selected") << 12 << true << true << "12" << white << color(st().accent);
}

void TestCommonDelegate::counter()
{
    QFETCH(int, unread);
    QFETCH(bool, muted);
    QFETCH(bool, selected);
    QFETCH(QString, text);
    QFETCH(QColor, fill);
    QFETCH(QColor, textColor);
    crv::base::History* history = userHistory(41, "Bob");
    // Two hundred letters without a space, so the preview has to be shortened and its right edge
    // shows how much room the badge was given.
    const QString longPreview(200, QLatin1Char('x'));
    addLast(history, textMessage(800, 41, msgrig::userPeer(ctxtest::kSelfId), now(), longPreview,
                                 false, true));
    history->setLastMessageTime(now());
    // The state names the message just added, 800, together with the unread count. The check after
    // it makes sure the count was taken over before the badge is judged by it.
    history->setDialogState(800, unread);
    QCOMPARE(history->unreadCount(), unread);
    if (muted)
        history->peer()->setNotifySettings(crv::base::NotificationsState(false));
    if (selected)
        rig_.context->setCurrentPeer(user(41), false);
    auto rec = paintChat(user(41));
    QVERIFY(rec);

    const Metrics m;
    const int X1 = rowWidth() - 1 - m.p;
    const int X0 = m.p + m.A + m.p;
    const int bottom = m.H - 1 - m.q;
    const float scale = st().scale;
    // A base of 16 and 6 more for each further character, scaled and truncated separately. With a
    // scale of 1, "1" gives 16 and "999+" gives 18 + 16 = 34. Adding first and truncating once
    // could differ by a pixel at a fractional scale.
    const int width = int(float(text.size() - 1) * 6.0f * scale) + int(16 * scale);
    const int height = int(16 * scale);
    // Anchored at the bottom right corner. X1 and bottom are inclusive, so the + 1 makes the last
    // column and row of the badge fall exactly on them.
    const QRectF badge(X1 - width + 1, bottom - height + 1, width, height);
    bool found = false;
    for (const ShapeRecord& shape : rec->shapes) {
        if (shape.kind == ShapeRecord::Path && sameRect(shape.rect, badge)) {
            found = true;
            QCOMPARE(shape.brush, fill);
            QVERIFY(!shape.pen.isValid());
            QVERIFY(shape.antialiased);
        }
    }
    QVERIFY2(found, "no badge at (X1, B - q)");
    const TextRecord* counterText = rec->findText(text);
    QVERIFY(counterText);
    QCOMPARE(counterText->color, textColor);
    QVERIFY(sameFont(counterText->font, st().fontRegular10B));

    // The preview, elided, stops before the badge's share of the line.
    const TextRecord* preview = rec->findText(QStringLiteral("xxx"));
    QVERIFY(preview);
    // The preview may be recorded in several pieces, so its end is the greatest right edge on that
    // baseline and not the edge of the first piece found.
    qreal right = 0;
    for (const TextRecord& item : rec->texts) {
        if (item.baseline.y() == preview->baseline.y())
            right = std::max(right, rightEdge(item));
    }
    QVERIFY(rec->textOn(preview->baseline.y()).size() < longPreview.size());
    // The room kept free is not the badge's width: it counts s5 for each further character where
    // the badge counts 6 times the scale, and adds the gap g. The first part of the sum is simply
    // X1 + 1.
    const int limit = X0 + (X1 - X0 + 1) - (int(16 * scale) + int(text.size() - 1) * m.s5 + m.g);
    QVERIFY2(right <= limit + 0.5, qPrintable(QString::number(right)));
    // The lower bound. The preview must also come within three average characters of the limit, so
    // cutting it much too early fails as well.
    QVERIFY(right > limit - 3 * QFontMetrics(preview->font).averageCharWidth());
}

void TestCommonDelegate::callState_data()
{
    // Kinds 0 and 1 are a call of the account with one user, 2 and 3 are conference calls in a
    // group chat. An empty time means that the first line shows no time at all.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("time");
    QTest::addColumn<int>("icon");
    QTest::newRow("current call, 02:05") << 0 << "02:05" << int(icons::kCall);
    QTest::newRow("current call over an hour") << 1 << "1:00:09" << int(icons::kCall);
    QTest::newRow("joinable group call") << 2 << "" << int(icons::kCall);
    QTest::newRow("live broadcast") << 3 << "" << int(icons::kBcallLive);
}

void TestCommonDelegate::callState()
{
    QFETCH(int, kind);
    QFETCH(QString, time);
    QFETCH(int, icon);
    PeerId peer;
    if (kind <= 1) {
        crv::base::History* history = userHistory(41, "Caller");
        addLast(history, textMessage(700, ctxtest::kSelfId, msgrig::userPeer(41), now(), "sent",
                                     true, false));
        peer = user(41);
        // The clock is set and installed before activate(), so that the call's start is taken from
        // it. The real time of the test run then plays no part in the duration.
        callClock = 1700000000;
        crv::CallEntity::setLocalTimeSource(&fakeCallTime);
        crv::CallEntity* call = crv::calls::CallsManager::instance()->callEntity();
        // The identity ties the call to the peer of this history, which is how the row can be
        // recognised as the one in the call.
        call->setIdentity(crv::CallId(history->peer()->organizationPeerId(), 5));
        call->setState(crv::CONNECTING);
        call->activate();
        // Moved on after the activation, so the difference is the duration shown: 125 seconds are
        // 2 minutes 5 seconds, "02:05", and 3609 are one hour and 9 seconds, "1:00:09".
        callClock += kind == 0 ? 125 : 3609;
    } else {
        chatHistory(5, "Team");
        peer = PeerId{PeerId::Chat, 5};
        // The type decides the icon: the first kind of conference gets the call icon, the
        // broadcast the live one.
        const auto type = kind == 2 ? crv::base::ConferenceCallType::Democracy
                                    : crv::base::ConferenceCallType::Broadcast;
        rig_.model()->addConferenceCall(peer, 77, crv::base::CallParticipantId(8),
                                        crv::base::ConferenceCallType(type, true, true));
    }
    auto rec = paintChat(peer);
    QVERIFY(rec);
    const Metrics m;
    const int X1 = rowWidth() - 1 - m.p;
    const int Y1 = m.q + m.s3 + st().fontSemibold13D->ascent;
    const QFontMetrics nameMetrics(st().fontSemibold13D->font);
    // A running duration is as wide as its characters on average.
    const int wt = kind <= 2 ? nameMetrics.averageCharWidth() * int(time.size()) : 0;
    if (!time.isEmpty()) {
        const TextRecord* timeText = rec->findText(time);
        QVERIFY2(timeText, qPrintable(time));
        QCOMPARE(timeText->baseline, QPointF(X1 - wt, Y1));
    }
    // An ordinary row time contains a colon and a date contains full stops, while the names used
    // here contain neither. So this proves that no time is left beside a conference call.
    QCOMPARE(
        rec->textOn(Y1).contains(QLatin1Char(':')) || rec->textOn(Y1).contains(QLatin1Char('.')),
        !time.isEmpty());
    const crv::gui::RVPixmap* pixmap = st().pixmap(unsigned(icon));
    QCOMPARE(iconTargets(*rec, unsigned(icon)).size(), 1);
    // The icon ends a quarter gap before the time. With no time wt is 0, and the icon moves to the
    // right end of the line.
    QCOMPARE(iconTargets(*rec, unsigned(icon)).first().left(),
             qreal(X1 - m.g / 4 - pixmap->width() - wt));
    // The delivery mark gives way to the call.
    QVERIFY(iconTargets(*rec, icons::kDoubleGreenCheck1).isEmpty());
}

void TestCommonDelegate::onlineDot_data()
{
    QTest::addColumn<bool>("contact");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("dot");
    // An invalid colour stands for no dot at all. The dot needs both a contact and a running
    // online status; either one alone gives nothing.
    QTest::newRow("online contact") << true << true << false << color(st().online);
    QTest::newRow("online contact, selected") << true << true << true << color(st().lightGreen);
    QTest::newRow("offline contact") << true << false << false << QColor();
    QTest::newRow("online stranger") << false << true << false << QColor();
}

void TestCommonDelegate::onlineDot()
{
    QFETCH(bool, contact);
    QFETCH(bool, online);
    QFETCH(bool, selected);
    QFETCH(QColor, dot);
    userHistory(41, "Bob");
    crv::base::RVUser* bob = rig_.model()->user(41);
    bob->setContact(contact);
    // The status is a moment on the server's clock up to which the user counts as online. Ten
    // minutes to either side keeps the test clear of the boundary while it runs.
    bob->setStatus(online ? crv::appClock()->serverTime() + 600
                          : crv::appClock()->serverTime() - 600);
    if (selected)
        rig_.context->setCurrentPeer(user(41), false);
    auto rec = paintChat(user(41));
    QVERIFY(rec);
    const Metrics m;
    // The square sits in the lower right corner of the avatar. At the small scale that is 9 + 50 -
    // 1 - 5 = 53, at the large one 18 + 100 - 1 - 10 = 107.
    const QRect square(m.p + m.A - 1 - m.D, m.q + m.A - 1 - m.D, m.D, m.D);
    QCOMPARE(square, guitest::guiScaleIndex() == 4 ? QRect(107, 107, 10, 10) : QRect(53, 53, 5, 5));
    const QList<ShapeRecord> dots = rec->shapesAt(ShapeRecord::Ellipse, square);
    QCOMPARE(dots.size(), int(dot.isValid()));
    if (dot.isValid()) {
        QCOMPARE(dots.first().brush, dot);
        QVERIFY(!dots.first().pen.isValid());
        QVERIFY(dots.first().antialiased);
    }
}

void TestCommonDelegate::selectedRow()
{
    rig_.person(43, "Anna");
    crv::base::History* history = chatHistory(5, "Team");
    addLast(history, textMessage(700, ctxtest::kSelfId, chatPeer(5), now(),
                                 "see https://example.org", true, false));
    history->setLastMessageTime(now());
    const PeerId team{PeerId::Chat, 5};
    const QRect rect(0, 0, rowWidth(), Metrics().H);
    const QColor white(Qt::white);

    // The hovered state is painted too, since the selection has to win over the hover colour.
    const QList<QStyle::State> states{QStyle::State_Enabled,
                                      QStyle::State_Enabled | QStyle::State_MouseOver};
    for (QStyle::State state : states) {
        // A row counts as selected when its peer is the context's current one. The style state
        // passed to the paint does not decide it.
        rig_.context->setCurrentPeer(team, false);
        auto rec = paintChat(team, 0, state);
        QVERIFY(rec);
        // Accent background, hovered or not; white texts and icons.
        QCOMPARE(rec->shapesAt(ShapeRecord::Rect, rect).size(), 1);
        QCOMPARE(fillAt(*rec, rect), color(st().accent));
        QCOMPARE(colorOf(*rec, "Team"), white);
        QCOMPARE(colorOf(*rec, "You:"), white);
        QCOMPARE(colorOf(*rec, "see"), white);
        const QString time = rowTimeOf(history->lastActivityTime().toSecsSinceEpoch());
        QCOMPARE(colorOf(*rec, time), white);
        QCOMPARE(iconTargets(*rec, icons::kBadgeGroupWhite).size(), 1);
        QVERIFY(iconTargets(*rec, icons::kBadgeGroup).isEmpty());
        QCOMPARE(iconTargets(*rec, icons::kDoubleWhiteCheck2).size(), 1);
        // The link takes the white text style's colour; the default style
        // is back after the paint.
        const TextRecord* link = rec->findText("example.org");
        // The painter switches a current text style that is shared by all text drawing. If the
        // white style stayed in force, rows painted afterwards would get its link colour on a
        // plain background.
        QVERIFY(link);
        QCOMPARE(link->color, color(st().whiteTextStyle.linkColor));
        QCOMPARE(crv::gui::currentTextStyle(), &st().defaultTextStyle);
    }

    // Not selected: the default style's link colour, black name.
    rig_.context->setCurrentPeer(PeerId{}, false);
    auto plain = paintChat(team);
    QVERIFY(plain);
    QVERIFY(plain->shapesAt(ShapeRecord::Rect, rect).isEmpty());
    QCOMPARE(colorOf(*plain, "Team"), QColor(Qt::black));
    QCOMPARE(colorOf(*plain, "example.org"), color(st().defaultTextStyle.linkColor));
    // The link checks can tell the two styles apart only if their colours differ, so that is made
    // certain here.
    QVERIFY(color(st().defaultTextStyle.linkColor) != color(st().whiteTextStyle.linkColor));

    // A selected row whose second line stops early resets the style too.
    crv::base::History* empty = rig_.listedUser(44, "Quiet", now());
    // Without a message the painter has nothing to put on the second line and may leave early; the
    // style must be put back on that path as well.
    QVERIFY(!empty->lastMessage());
    rig_.context->setCurrentPeer(user(44), false);
    auto quiet = paintChat(user(44));
    QVERIFY(quiet);
    QCOMPARE(colorOf(*quiet, "Quiet"), white);
    QCOMPARE(crv::gui::currentTextStyle(), &st().defaultTextStyle);
}

void TestCommonDelegate::hoveredRow()
{
    userHistory(41, "Bob");
    const QRect rect(0, 0, rowWidth(), Metrics().H);
    auto hovered = paintChat(user(41), 0, QStyle::State_Enabled | QStyle::State_MouseOver);
    QVERIFY(hovered);
    // One background rectangle and no more; its colour is checked next.
    QCOMPARE(hovered->shapesAt(ShapeRecord::Rect, rect).size(), 1);
    QCOMPARE(fillAt(*hovered, rect), QColor(0xe8, 0xed, 0xf2));
    // The view's own selection is not the row's selection.
    auto plain = paintChat(user(41), 0, QStyle::State_Enabled | QStyle::State_Selected);
    // State_Selected comes from the item view. It must neither fill the row nor turn its name
    // white.
    QVERIFY(plain);
    QVERIFY(plain->shapesAt(ShapeRecord::Rect, rect).isEmpty());
    QCOMPARE(colorOf(*plain, "Bob"), QColor(Qt::black));
}

void TestCommonDelegate::searchRows()
{
    // Held until the end of the test so that the account with its organisation exists while the
    // search runs.
    auto accounts = registeredAccount();
    rig_.addUser(42);
    const QString sender = rig_.model()->user(42)->name();
    rig_.store->setUsers({listrig::person(61, "Found", "finder")});
    rig_.store->setMessages(listrig::messages(1), 1);
    listrig::setBusinesses(*rig_.store, {81});
    rig_.store->setBots(listrig::bots({71, 72, 73, 74}));
    crv::ModelOverallSearchProxy proxy(rig_.context.get(), nullptr);
    proxy.setQuery("o");
    // No history is set up here, so the rows are three sections of a header and one result, and
    // the bots' header, three bots and "See more..": 6 + 5 = 11.
    QTRY_COMPARE_WITH_TIMEOUT(proxy.rowCount(), 11, kWait);
    // Makes the found person the current peer once the results are in, so that one search row is
    // painted as selected.
    rig_.context->setCurrentPeer(user(61), false);

    const Metrics m;
    const int X0 = m.p + m.A + m.p;
    const int W = rowWidth() - 1 - m.p - X0 + 1;
    const int Y1 = m.q + m.s3 + st().fontSemibold13D->ascent;
    const QColor white(Qt::white);
    QStringList headers;
    // Paints each row at the height the delegate asks for and picks the checks by the role that is
    // set: 274 for a person, 275 for a message, 276 for a business, 277 for a bot.
    for (int row = 0; row < proxy.rowCount(); ++row) {
        const QModelIndex index = proxy.index(row, 0);
        const int height = delegate_.sizeHint(QStyleOptionViewItem(), index).height();
        const QRect rect(0, 0, rowWidth(), height);
        auto rec = paintRow(delegate_, index, rect);
        // A header and the "See more.." row are equally high, so role 282 has to tell them apart.
        if (height == m.H / 2 && !index.data(282).toBool()) {
            // Headers: the panel fill with lines at both edges, the text at
            // the right.
            QCOMPARE(fillAt(*rec, rect), color(st().panelBackground));
            QCOMPARE(rec->texts.size(), 1);
            headers.append(rec->texts.first().text);
            QCOMPARE(rec->texts.first().color, color(st().secondaryText));
            QVERIFY(rightEdge(rec->texts.first()) <= rowWidth() - 2 * m.p + 0.5);
        } else if (index.data(282).toBool()) {
            QCOMPARE(rec->texts.size(), 1);
            QCOMPARE(rec->texts.first().text, QStringLiteral("See more.."));
            QCOMPARE(rec->texts.first().color, color(st().accent));
            QCOMPARE(rec->texts.first().baseline.x(), qreal(2 * m.p));
            QVERIFY(rec->shapes.isEmpty());
        } else if (index.data(274).toBool()) {
            // The person found is the open conversation: accent and white.
            QCOMPARE(fillAt(*rec, rect), color(st().accent));
            QCOMPARE(colorOf(*rec, "Found"), white);
            QCOMPARE(baselineOf(*rec, "Found"), QPointF(X0, Y1));
            const TextRecord* alias = rec->findText("finder");
            QVERIFY(alias);
            // The whole line is compared because the at sign may be recorded as a piece separate
            // from the alias.
            QCOMPARE(rec->textOn(alias->baseline.y()), QStringLiteral("@finder"));
            QCOMPARE(alias->color, white);
            QCOMPARE(crv::gui::currentTextStyle(), &st().defaultTextStyle);
        } else if (index.data(275).toBool()) {
            const TextRecord* title = rec->findText(sender);
            QVERIFY(title);
            QCOMPARE(title->color, QColor(Qt::black));
            QCOMPARE(colorOf(*rec, "hit"), color(st().secondaryText));
            QCOMPARE(baselineOf(*rec, "hit").x(), qreal(X0));
            // Not today: the date.
            QVERIFY(rec->findText(timeOf(1700000000, "d.MM.yy")));
        } else if (index.data(276).toBool()) {
            // Three lines from X0 + g; the availability dot.
            const int left = X0 + m.g;
            const crv::gui::Font& nameFont = st().fontSemibold13D;
            const crv::gui::Font& lineFont = st().fontRegular12;
            // The lines are stacked by font height: the name first, then two lines of the smaller
            // font. The address is the third, hence one name height and one line height above its
            // ascent.
            QCOMPARE(baselineOf(*rec, "Shop81"), QPointF(left, m.q + nameFont->ascent));
            QCOMPARE(baselineOf(*rec, "Main St"),
                     QPointF(left, m.q + nameFont->height + lineFont->height + lineFont->ascent));
            QCOMPARE(colorOf(*rec, "Main St"), color(st().secondaryText));
            const QRect dot(m.p + m.A - 1 - m.D, m.q + m.A - 1 - m.D, m.D, m.D);
            QCOMPARE(rec->shapesAt(ShapeRecord::Ellipse, dot).size(), 1);
            QCOMPARE(rec->shapesAt(ShapeRecord::Ellipse, dot).first().brush, QColor(248, 164, 38));
            QVERIFY(W > 0);
        } else if (index.data(277).toBool()) {
            // A bot found has no history: no time, icons, counter or
            // second line.
            QCOMPARE(iconsDrawn(*rec), QList<unsigned>{icons::kBadgeBot});
            QVERIFY(rec->findText("bot7"));
            // The initials on the avatar may reach into the lower half, so text there is allowed
            // only to the left of the text column.
            for (const TextRecord& text : rec->texts) {
                QVERIFY2(text.baseline.y() < m.H / 2 || text.baseline.x() < X0,
                         qPrintable(text.text));
            }
            for (const ShapeRecord& shape : rec->shapes)
                QVERIFY(shape.kind != ShapeRecord::Path);
        }
    }
    // The headers were gathered in row order, so this checks the order of the sections along with
    // their wording.
    QCOMPARE(headers, (QStringList{"Global search results", "1 message found", "Businesses found",
                                   "Bots found"}));
}

void TestCommonDelegate::businessCard_data()
{
    QTest::addColumn<int>("availability");
    QTest::addColumn<QColor>("dot");
    QTest::newRow("available") << 0 << QColor(44, 206, 120);
    QTest::newRow("unavailable") << 1 << QColor(233, 106, 66);
    QTest::newRow("busy") << 2 << QColor(248, 164, 38);
}

void TestCommonDelegate::businessCard()
{
    QFETCH(int, availability);
    QFETCH(QColor, dot);
    using namespace listrig;
    auto accounts = registeredAccount();
    // Declared with the base type because the three states are separate classes; the number from
    // the table picks which one the server sends.
    QSharedPointer<tl::business::TLBusinessCurrentAvailability> state;
    if (availability == 0)
        state = QSharedPointer<tl::business::TL_businessCurrentAvailabilityAvailable>::create();
    else if (availability == 1)
        state = QSharedPointer<tl::business::TL_businessCurrentAvailabilityUnavailable>::create();
    else
        state = QSharedPointer<tl::business::TL_businessCurrentAvailabilityBusy>::create();
    // Both texts are repeated until they are too long for the row, so that eliding is tested on
    // the first and on the third line.
    const QString name = QStringLiteral("Hardware and garden supplies ").repeated(4);
    const QString address = QStringLiteral("Long Street 1, ").repeated(10);
    // The card refers to its owner by id 81, and the person with that id is sent along in the
    // second list. The 404 is a category id that the test supplies no title for.
    rig_.store->setBusinesses({QSharedPointer<tl::business::TL_businessCard>::create(
                                  TLstring(name), QSharedPointer<tl::TL_photoEmpty>::create(),
                                  TLlong(404), state, TLstring(address), TLint(81))},
                              {person(81, "Owner", QString())});
    crv::ModelOverallSearchProxy proxy(rig_.context.get(), nullptr);
    proxy.setQuery("shop");
    // One header and one card: the sections without results add no rows, not even a header.
    QTRY_COMPARE_WITH_TIMEOUT(proxy.rowCount(), 2, kWait);
    const QModelIndex card = proxy.index(1, 0);
    QVERIFY(card.data(276).toBool());
    QVERIFY(!card.data(273).isValid());
    const Metrics m;
    const QRect rect(0, 0, rowWidth(), m.H);
    auto rec = paintRow(delegate_, card, rect, QStyle::State_Enabled | QStyle::State_MouseOver);
    QCOMPARE(fillAt(*rec, rect), QColor(0xe8, 0xed, 0xf2));
    const QRect square(m.p + m.A - 1 - m.D, m.q + m.A - 1 - m.D, m.D, m.D);
    const QList<ShapeRecord> dots = rec->shapesAt(ShapeRecord::Ellipse, square);
    QCOMPARE(dots.size(), 1);
    QCOMPARE(dots.first().brush, dot);
    QVERIFY(!dots.first().pen.isValid());
    // Name and address elided within the same width; the unknown category
    // leaves its line empty.
    const int left = m.p + m.A + m.p + m.g;
    // The text area ends at the inclusive column right() - p, hence the + 1.
    const int width = rect.right() - m.p - left + 1;
    const crv::gui::Font& nameFont = st().fontSemibold13D;
    const crv::gui::Font& lineFont = st().fontRegular12;
    // Counting the texts is what shows that the second line is empty; finding the other two would
    // not reveal an extra piece.
    QCOMPARE(rec->texts.size(), 3);  // the initials, the name and the address
    const TextRecord* first = rec->findText("Hardware");
    QVERIFY(first);
    QCOMPARE(first->text, QFontMetrics(nameFont->font).elidedText(name, Qt::ElideRight, width));
    QCOMPARE(first->baseline, QPointF(left, m.q + nameFont->ascent));
    QCOMPARE(first->color, QColor(Qt::black));
    const TextRecord* third = rec->findText("Long Street");
    QVERIFY(third);
    QCOMPARE(third->text, QFontMetrics(lineFont->font).elidedText(address, Qt::ElideRight, width));
    QVERIFY(rightEdge(*third) <= left + width + 0.5);
    QVERIFY(rightEdge(*first) <= left + width + 0.5);
}

void TestCommonDelegate::messagesHeader_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("text");
    // The singular form is used for exactly one message.
    QTest::newRow("one") << 1 << "1 message found";
    QTest::newRow("seven") << 7 << "7 messages found";
}

void TestCommonDelegate::messagesHeader()
{
    QFETCH(int, total);
    QFETCH(QString, text);
    rig_.addUser(42);
    // The server sends one message in both cases and only the total differs. With a total of 7 the
    // header must read "7 messages found" although a single result is listed.
    rig_.store->setMessages(listrig::messages(1), total);
    crv::ModelMessagesSearch model(rig_.context.get(), 0, nullptr);
    model.search("hit");
    // The header and one message.
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 2, kWait);
    const QModelIndex header = model.index(0, 0);
    QCOMPARE(delegate_.sizeHint(QStyleOptionViewItem(), header).height(), Metrics().H / 2);
    auto rec = paintRow(delegate_, header, QRect(0, 0, rowWidth(), Metrics().H / 2));
    QCOMPARE(rec->texts.size(), 1);
    QCOMPARE(rec->texts.first().text, text);
    // One line at each of the header's two horizontal edges.
    QCOMPARE(rec->lines.size(), 2);
}

void TestCommonDelegate::messageRowNeverAccent()
{
    rig_.person(43, "Anna");
    // Read once, so that the messages and the expected times agree even if a second passes during
    // the test.
    const qint32 t = now();
    crv::base::RVChat* chat = rig_.model()->findOrCreateChat(5);
    chat->setTitle("Team");
    chat->setRole(1);
    // An own read message, one of another member from a day earlier, and a forwarded one: the
    // three forms the second line takes for a found message.
    rig_.store->setMessages(
        {textMessage(300, ctxtest::kSelfId, chatPeer(5), t, "mine", true, false),
         textMessage(301, 43, chatPeer(5), t - 86400, "hers", false, false),
         forwardedMessage(302, 43, chatPeer(5), t, "passed on")});
    crv::ModelMessagesSearch model(rig_.context.get(), 0, nullptr);
    model.search("m");
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 4, kWait);
    // The chat of all three messages is made the current peer, which in the chat list would give
    // an accent row. A found message must stay plain, since several rows can belong to one chat.
    rig_.context->setCurrentPeer(PeerId{PeerId::Chat, 5}, false);
    const Metrics m;
    const int X0 = m.p + m.A + m.p;
    const QRect rect(0, 0, rowWidth(), m.H);
    const QStringList expected{"You:mine", "Anna:hers", "Forwardedmessage"};
    const QList<qint32> times{t, t - 86400, t};
    // Row 0 is the header, so the expected values are read at row - 1.
    for (int row = 1; row < 4; ++row) {
        auto rec = paintRow(delegate_, model.index(row, 0), rect,
                            QStyle::State_Enabled | QStyle::State_Selected);
        QVERIFY(rec->shapesAt(ShapeRecord::Rect, rect).isEmpty());
        QCOMPARE(colorOf(*rec, "Team"), QColor(Qt::black));
        QCOMPARE(baselineOf(*rec, "Team").x(),
                 qreal(X0 + st().pixmap(icons::kBadgeGroup)->width() + m.s6));
        QCOMPARE(iconTargets(*rec, icons::kBadgeGroup).size(), 1);
        QVERIFY(rec->findText(rowTimeOf(times.at(row - 1))));
        // Finds the leftmost text in the lower half of the row from X0 onwards. The lower bound on
        // x leaves out the initials on the avatar, which may lie in that half too.
        const TextRecord* first = nullptr;
        for (const TextRecord& text : rec->texts) {
            if (text.baseline.y() > m.H / 2 && text.baseline.x() >= X0 &&
                (!first || text.baseline.x() < first->baseline.x()))
                first = &text;
        }
        QVERIFY(first);
        QCOMPARE(rec->textOn(first->baseline.y()).remove(QLatin1Char(' ')), expected.at(row - 1));
        // The first two rows begin with a sender in the accent colour. The forwarded row has no
        // sender prefix, so its first piece is not held to that colour.
        if (row < 3)
            QCOMPARE(first->color, color(st().accent));
    }
    // Own read message: the double check.
    auto own = paintRow(delegate_, model.index(1, 0), rect);
    QCOMPARE(iconTargets(*own, icons::kDoubleGreenCheck1).size(), 1);
    // Deleted: no time, no icon, no prefix.
    const auto* mine = static_cast<const crv::base::HistoryBaseMessage*>(
        model.index(1, 0).data(260).value<void*>());
    // Changes the message in place, and the next paint of the same index shows it. The mark stays
    // on the object, so this comes after the checks that need the message intact.
    const_cast<crv::base::HistoryBaseMessage*>(mine)->setDeleted(true);
    auto deleted = paintRow(delegate_, model.index(1, 0), rect);
    QVERIFY(iconTargets(*deleted, icons::kDoubleGreenCheck1).isEmpty());
    QVERIFY(!deleted->findText(rowTimeOf(times.first())));
    QVERIFY(!deleted->findText("You:"));
    QVERIFY(deleted->findText("Message deleted"));
}

void TestCommonDelegate::emptyRolesPaintNothing()
{
    // An invalid index answers each role with an empty value. The delegate must then paint
    // nothing, not even the hover fill asked for by the state.
    auto rec = paintRow(delegate_, QModelIndex(), QRect(0, 0, rowWidth(), Metrics().H),
                        QStyle::State_Enabled | QStyle::State_MouseOver);
    QVERIFY(rec->texts.isEmpty());
    QVERIFY(rec->shapes.isEmpty());
    QVERIFY(rec->pixmaps.isEmpty());
    QCOMPARE(crv::gui::currentTextStyle(), &st().defaultTextStyle);
}

void TestCommonDelegate::hoverOnListView()
{
    // The three times lie a minute apart, now, 60 and 120 seconds ago, so the order of the rows is
    // fixed and Bob is row 1.
    userHistory(41, "Anna");
    crv::base::History* second = userHistory(42, "Bob");
    second->setLastMessageTime(now() - 60);
    userHistory(43, "Carl")->setLastMessageTime(now() - 120);
    crv::ModelDialogsProxy proxy(rig_.context.get(), 0, nullptr);
    // Declared after the proxy, so the view is destroyed first and does not outlive its model.
    QListView view;
    view.setItemDelegate(new CommonDelegate(&view));
    view.setModel(&proxy);
    // Without tracking, Qt reports mouse moves only while a button is held, and the plain move
    // below would have no effect.
    view.setMouseTracking(true);
    view.viewport()->setAttribute(Qt::WA_Hover);
    view.resize(rowWidth(), 4 * Metrics().H);
    QVERIFY(guitest::showAndExpose(&view));
    // Clears a hover that the real pointer may have caused by resting where the window opened.
    guitest::sendLeave(view.viewport());
    const Metrics m;
    const QColor hover(0xe8, 0xed, 0xf2);
    const auto sample = [&](int row) {
        // Two pixels from the right edge, at half the row's height. This lies in the right
        // padding, clear of texts and icons, so the pixel shows the background alone.
        return guitest::pixelAt(view.viewport(),
                                QPoint(view.viewport()->width() - 2, row * m.H + m.H / 2));
    };
    // Checked before the mouse moves, so that the change seen afterwards is due to the hover.
    QVERIFY(sample(0) != hover);
    QVERIFY(sample(1) != hover);
    // The middle of row 1 in height, one and a half rows down: y is 102 with rows of 68.
    QTest::mouseMove(view.viewport(), QPoint(m.H, m.H + m.H / 2));
    // The view repaints through the event loop, so the colour is waited for. Once it is there, the
    // neighbouring rows can be checked at once.
    QTRY_COMPARE_WITH_TIMEOUT(sample(1), hover, kWait);
    QVERIFY(sample(0) != hover);
    QVERIFY(sample(2) != hover);
    QVERIFY(!guitest::saveScreenshot(&view, "chat-list").isEmpty());
}

void TestCommonDelegate::globalSearchOnListView()
{
    auto accounts = registeredAccount();
    rig_.addUser(42);
    userHistory(41, "Anna");
    rig_.store->setUsers(listrig::people({61}));
    // Two messages are sent and a total of 5 is reported; the number of rows follows the messages
    // sent.
    rig_.store->setMessages(listrig::messages(2), 5);
    listrig::setBusinesses(*rig_.store, {81});
    rig_.store->setBots(listrig::bots({71, 72, 73, 74}));
    crv::ModelOverallSearchProxy proxy(rig_.context.get(), nullptr);
    QListView view;
    view.setItemDelegate(new CommonDelegate(&view));
    view.setModel(&proxy);
    // Room for twelve full rows. The thirteen results are eight full and five half rows, 10.5 row
    // heights in all, so the whole list fits without scrolling.
    view.resize(rowWidth(), 12 * Metrics().H);
    proxy.setQuery("an");
    // The twelve rows of sizes() and one more message.
    QTRY_COMPARE_WITH_TIMEOUT(proxy.rowCount(), 13, kWait);
    QVERIFY(guitest::showAndExpose(&view));
    // The first header under the history row: panel grey at its middle.
    const QRect header = view.visualRect(proxy.index(1, 0));
    QCOMPARE(header.height(), Metrics().H / 2);
    // Sampled four pixels from the left edge; the header's text is at the right, so the point
    // shows the plain fill.
    QTRY_COMPARE_WITH_TIMEOUT(guitest::pixelAt(view.viewport(), QPoint(4, header.center().y())),
                              color(st().panelBackground), kWait);
    QVERIFY(!guitest::saveScreenshot(&view, "global-search").isEmpty());
}

// The row time goes by the server's day: with the machine's clock hours or a
// day off, a message of the server's today still shows its time of day.
void TestCommonDelegate::timeByServerDay_data()
{
    // Seconds by which the machine's clock is ahead of the server's; a negative value means it is
    // behind.
    QTest::addColumn<int>("machineAhead");

    QTest::newRow("clock right") << 0;
    QTest::newRow("a day ahead") << 86400;
    QTest::newRow("a day behind") << -86400;
    QTest::newRow("a year ahead") << 366 * 86400;
    QTest::newRow("a year behind") << -366 * 86400;
}

void TestCommonDelegate::timeByServerDay()
{
    QFETCH(int, machineAhead);
    crv::Clock* clock = crv::appClock();
    const qint32 offset = clock->serverTimeOffset();
    // Puts back the offset and not the old time, so the seconds spent in the test are not lost. As
    // a scope guard it also runs when a failed comparison returns early, which keeps the shifted
    // clock away from later rows.
    auto restore =
        qScopeGuard([clock, offset] { clock->setServerTime(qint32(clock->localTime()) + offset); });
    // The machine's clock itself is left alone and the server's time is shifted the other way:
    // with the machine a day ahead, the server is set to 86400 seconds before the local time.
    clock->setServerTime(qint32(clock->localTime()) - machineAhead);
    const QDate serverDay = QDateTime::fromSecsSinceEpoch(clock->serverTime()).date();

    // Noon of the server's day, which stays clear of midnight on both sides.
    QCOMPARE(crv::gui::rows::timeText(QDateTime(serverDay, QTime(12, 0))), QStringLiteral("12:00"));
    // The counterpart: the day before must show its date. With the machine a day behind, the
    // server's yesterday is the machine's today, so going by the local clock would wrongly give
    // "12:00".
    const QDate yesterday = serverDay.addDays(-1);
    QCOMPARE(crv::gui::rows::timeText(QDateTime(yesterday, QTime(12, 0))),
             yesterday.toString(QStringLiteral("d.MM.yy")));
}

// The test class with its Q_OBJECT macro is defined in a source file and not in a header, so the
// generated moc code has to be included below.
ROWRIG_TEST_MAIN(TestCommonDelegate)

#include "tst_commondelegate.moc"
