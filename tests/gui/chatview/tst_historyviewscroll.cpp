// The message list of the conversation view scrolled up while the peer's
// messages arrive and change: what the user reads stays where it is.

#include "tests/gui/chatview/chatviewrig.h"

#include "app/core/appservices.h"
#include "base/history/historiesmanager.h"
#include "base/history/historyitem.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/updates/userupdates.h"

using chatviewtest::kOrganization;
using chatviewtest::kWait;
using chatviewtest::Rig;
using crv::base::History;
using crv::base::HistoryItem;

namespace {

// Checks that a reader who has scrolled up keeps their place while the conversation changes. A
// test opens a chat, scrolls it, notes an item's distance from the viewport's top, delivers one
// update through the test server, waits until the model shows it, lets the list settle and
// measures again. Positions are compared in the history's own coordinates, which are the scroll
// bar's value less the padding above the history. The tests share one rig, and the item pointers
// taken before a change are read again after it.
enum class Change { Text, Photo, Reply, EditAbove, DeleteAbove, ReactionAbove };

}  // namespace

// Lets QTest keep a Change in a QVariant for the data column and QFETCH. The macro specializes a
// Qt template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Change)

class TestHistoryViewScroll : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.startAll(&reason), qPrintable(reason));
        rig_.window()->resize(1000, 700);
    }
    void cleanupTestCase() { rig_.stopAll(); }
    void init()
    {
        rig_.window()->showNormal();
        rig_.window()->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(crv::AppServices::instance()->isInForeground(), kWait);
    }

    void readPlaceStays_data();
    void readPlaceStays();
    void topMessageShrinksToItsPart_data();
    void topMessageShrinksToItsPart();

private:
    // The item at the middle of the viewport and its distance from the
    // viewport's top.
    std::pair<HistoryItem*, int> middle(History* history) const
    {
        // Turns the bar's value into the coordinates of item->top(). With the bar at 1000, no
        // padding and a viewport of 600, the item at 1300 is taken; if it starts at 1280, its
        // distance is 280.
        const int value = rig_.bar()->value() - topPadding();
        HistoryItem* item = history->itemAt(value + rig_.viewportHeight() / 2);
        return {item, item ? item->top() - value : 0};
    }
    int topPadding() const
    {
        // A history shorter than the content leaves a gap above it: content 600 and history 450
        // give 150. A history that fills the content gives 0.
        return std::max(0, rig_.content()->height() - rig_.content()->history()->height());
    }
    void pushMessage(crv::base::RVPeerData* peer, qint32 id, Change change)
    {
        using msgrig::TLBool;
        using msgrig::TLint;
        const qint32 peerId = qint32(peer->peerId().id);
        const auto from = msgrig::senderOf(peerId);
        const auto to = msgrig::userPeer(chatviewtest::selfId);
        const auto rich = msgrig::richText(QStringLiteral("%1 a new one from the peer").arg(id));
        QSharedPointer<tl::TLMessageMedia> media =
            QSharedPointer<tl::TL_messageMediaEmpty>::create();
        if (change == Change::Photo)
            media = QSharedPointer<tl::TL_messageMediaPhoto>::create(
                msgrig::photoOf(9000 + id, 640, 480, std::string(64, 'p')));
        const auto reactions = QSharedPointer<tl::reactions::TL_messageReactions>::create();
        const TLint date(chatviewtest::kNoon + id * 60);
        QSharedPointer<tl::TLMessage> message;
        // The reply points 150 messages back, 51 for the new message 201, so the target lies
        // inside the 200 messages the test starts with. A smaller id than 151 would leave no valid
        // target.
        if (change == Change::Reply)
            message = QSharedPointer<tl::TL_messageReply>::create(
                TLBool(true), TLBool(false), TLBool(false), TLint(id), TLint(id - 150), from, to,
                date, rich, media, TLint(0), reactions);
        else
            message = QSharedPointer<tl::TL_message>::create(
                TLBool(true), TLBool(false), TLBool(false), TLBool(false), TLint(id), from, to,
                date, rich, media, TLint(0), reactions);
        const QByteArray bytes = chatviewtest::bytesOf(*message);
        // The message enters the server's store before the update announces it, with the same
        // bytes under the same id, so the two can't disagree.
        rig_.store->addMessage(chatviewtest::bytesOf(*peer->inputPeer()), id, bytes);
        auto update = QSharedPointer<tl::updates::TL_userUpdateNewMessage>::create();
        update->organizationId_ = TLint(kOrganization);
        update->message = message;
        update->randomId = msgrig::TLlong(0);
        rig_.updates->appendUser(kOrganization, update);
    }
    void pushEdit(crv::base::RVPeerData* peer, qint32 id)
    {
        auto update = QSharedPointer<tl::updates::TL_userUpdateEditMessage>::create();
        update->organizationId_ = msgrig::TLint(kOrganization);
        update->peer = msgrig::userPeer(qint32(peer->peerId().id));
        update->messageId = msgrig::TLint(id);
        // 23 characters repeated 30 times make 690, enough to wrap over more lines, so the item's
        // height changes and the caller's wait can end.
        update->newText = msgrig::richText(QStringLiteral("a much longer text now ").repeated(30));
        update->newMedia = QSharedPointer<tl::TL_messageMediaEmpty>::create();
        rig_.updates->appendUser(kOrganization, update);
    }
    void pushDelete(crv::base::RVPeerData* peer, qint32 id)
    {
        auto update = QSharedPointer<tl::updates::TL_userUpdateDeleteMessages>::create();
        update->organizationId_ = msgrig::TLint(kOrganization);
        update->peer = msgrig::userPeer(qint32(peer->peerId().id));
        update->messages.append(msgrig::TLint(id));
        rig_.updates->appendUser(kOrganization, update);
    }
    void pushReaction(crv::base::RVPeerData* peer, qint32 id)
    {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::reactions::TLReactionCounter>> counters;
        counters.append(QSharedPointer<tl::reactions::TL_reactionCounter>::create(
            QSharedPointer<tl::reactions::TL_reactionEmoji>::create(
                msgrig::TLstring(QString::fromUtf8("\xF0\x9F\x91\x8D"))),
            msgrig::TLint(3), QSharedPointer<tl::TL_realDateTime>::create(msgrig::TLlong(0))));
        auto update = QSharedPointer<tl::updates::TL_userUpdateMessageReactions>::create();
        update->organizationId_ = msgrig::TLint(kOrganization);
        update->peer = msgrig::userPeer(qint32(peer->peerId().id));
        update->messageId = msgrig::TLint(id);
        update->reactions = QSharedPointer<tl::reactions::TL_messageReactions>::create(counters);
        rig_.updates->appendUser(kOrganization, update);
    }

    Rig rig_;
};

void TestHistoryViewScroll::readPlaceStays_data()
{
    QTest::addColumn<int>("unread");
    QTest::addColumn<double>("screens");
    QTest::addColumn<Change>("change");
    const QList<std::pair<const char*, Change>> changes = {
        {"text", Change::Text},
        {"photo", Change::Photo},
        {"reply", Change::Reply},
        {"edit above", Change::EditAbove},
        {"delete above", Change::DeleteAbove},
        {"reaction above", Change::ReactionAbove}};
    // Two unread counts, two distances and six changes give 24 rows.
    for (const int unread : {0, 12})
        for (const double screens : {0.2, 4.0})
            for (const auto& [name, change] : changes)
                QTest::addRow("%d unread, %.1f screens up, %s", unread, screens, name)
                    << unread << screens << change;
}

void TestHistoryViewScroll::readPlaceStays()
{
    QFETCH(int, unread);
    QFETCH(double, screens);
    QFETCH(Change, change);
    crv::base::RVPeerData* peer = rig_.friendWith(200, unread);
    History* history = rig_.openAndSettle(peer);
    QVERIFY(history);
    const int up = int(screens * rig_.viewportHeight());
    rig_.bar()->setValue(std::max(0, rig_.bar()->value() - up));
    QVERIFY(rig_.settle(history));
    // Guards the premise: at the maximum the list would be at its bottom, not scrolled up.
    QVERIFY(rig_.bar()->value() < rig_.bar()->maximum());
    const auto [item, offset] = middle(history);
    QVERIFY(item);
    const int top = rig_.bar()->value() - topPadding();
    HistoryItem* atTop = history->itemAt(std::max(0, top));
    // Five pixels above the start of the item at the viewport's top lies the item before it, which
    // is wholly out of view. The clamp to 0 keeps the lookup inside the history.
    HistoryItem* above = atTop ? history->itemAt(std::max(0, atTop->top() - 5)) : nullptr;
    switch (change) {
        case Change::Text:
        case Change::Photo:
        case Change::Reply:
            pushMessage(peer, 201, change);
            QTRY_VERIFY_WITH_TIMEOUT(history->lastMessage() && history->lastMessage()->id() == 201,
                                     kWait);
            break;
        case Change::EditAbove:
        case Change::DeleteAbove:
        case Change::ReactionAbove: {
            // The cast below holds only for a message, and the item found may be of another kind.
            QVERIFY(above && above->isMessage());
            const qint32 id = static_cast<crv::base::HistoryBaseMessage*>(above)->id();
            const int height = above->height();
            if (change == Change::EditAbove)
                pushEdit(peer, id);
            else if (change == Change::DeleteAbove)
                pushDelete(peer, id);
            else
                pushReaction(peer, id);
            // A change of height is the sign that the update has arrived. The deleted message is
            // watched through the same pointer, so it has to outlive its deletion.
            QTRY_VERIFY_WITH_TIMEOUT(above->height() != height, kWait);
            break;
        }
    }
    QVERIFY(rig_.settle(history));
    const int now = rig_.bar()->value() - topPadding();
    // If an edit above adds 200 pixels, an item at 1280 moves to 1480 and the bar has to go from
    // 1000 to 1200 to keep the distance of 280.
    QCOMPARE(item->top() - now, offset);
}

void TestHistoryViewScroll::topMessageShrinksToItsPart_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::newRow("deleted") << true;
    QTest::newRow("edited shorter") << false;
}

// The message cut by the viewport's top loses height: what was in view below
// it moves up by no more than the part of it that was in view, so the next
// message comes to the top and stays whole.
void TestHistoryViewScroll::topMessageShrinksToItsPart()
{
    QFETCH(bool, deleted);
    crv::base::RVPeerData* peer = rig_.friendWith(200);
    History* history = rig_.openAndSettle(peer);
    QVERIFY(history);
    // A long message well above the bottom, cut in its lower half.
    HistoryItem* cut = history->itemAt(rig_.bar()->maximum() - 2 * rig_.viewportHeight());
    // Walks up to a message at least 100 high, so that a third of it is a part worth measuring;
    // the walk ends with null if there is none.
    while (cut && (!cut->isMessage() || cut->height() < 100))
        cut = cut->previous();
    QVERIFY(cut && cut->next());
    HistoryItem* next = cut->next();
    const int partInView = cut->height() / 3;
    // Puts the cut message's bottom partInView below the viewport's top. With top 5000, height 120
    // and a part of 40, the list stands at 5080 and the next item, at 5120, is 40 down.
    rig_.bar()->setValue(cut->top() + cut->height() - partInView + topPadding());
    QVERIFY(rig_.settle(history));
    // The case holds only if the list is anchored to the cut message itself and not to the one
    // after it.
    QCOMPARE(history->scrollAnchorItem(), cut);
    const int nextAt = next->top() - (rig_.bar()->value() - topPadding());
    QCOMPARE(nextAt, partInView);
    const qint32 id = static_cast<crv::base::HistoryBaseMessage*>(cut)->id();
    const int height = cut->height();
    if (deleted) {
        pushDelete(peer, id);
    } else {
        auto update = QSharedPointer<tl::updates::TL_userUpdateEditMessage>::create();
        update->organizationId_ = msgrig::TLint(kOrganization);
        update->peer = msgrig::userPeer(qint32(peer->peerId().id));
        update->messageId = msgrig::TLint(id);
        update->newText = msgrig::richText(QStringLiteral("ok"));
        update->newMedia = QSharedPointer<tl::TL_messageMediaEmpty>::create();
        rig_.updates->appendUser(kOrganization, update);
    }
    // The loss has to exceed the part in view: a message of 120 with 40 in view must fall below
    // 80, so that its new bottom lies above the old viewport top.
    QTRY_VERIFY_WITH_TIMEOUT(cut->height() < height - partInView, kWait);
    QVERIFY(rig_.settle(history));
    const int now = rig_.bar()->value() - topPadding();
    // What is left of the cut message may still show above the next one; otherwise the next one
    // starts exactly at the top. A message shrunk to 30 ends at 5030, so a list at 5030 gives 0 on
    // both sides.
    QCOMPARE(next->top() - now, std::max(0, cut->top() + cut->height() - now));
    QVERIFY(next->top() >= now);
}

int main(int argc, char** argv)
{
    return windowstest::runTests<TestHistoryViewScroll>(argc, argv);
}

#include "tst_historyviewscroll.moc"
