/*
 * Checks how a list of reaction counters is read from the protocol object, put in order and
 * compared with its successor. Counters reach the list either through a stream round trip, which
 * tests reading, or directly, where only the list matters. Reading keeps the incoming order;
 * sorting happens when a list is stored with replaceWith, which also reports whether anything
 * changed. Results are mostly compared as one string, so order, counts and chosen times are
 * checked together.
 */
#include "base/history/messagereactions.h"
#include "gui/text/emoji/emoji.h"
#include "tl/core/tlstream.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/datetime.h"

#include <QtTest>

using namespace crv::base;
namespace rx = tl::reactions;

namespace {

struct Counter {
    QString emoticon;
    qint32 count;
    qint64 chosenAt;
};

// The server's reactions object for the counters, written to a stream and
// read back through the generated factory.
QSharedPointer<rx::TLMessageReactions> decoded(const QList<Counter>& counters)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<rx::TLReactionCounter>> vector;
    for (const Counter& c : counters)
        vector.append(QSharedPointer<rx::TL_reactionCounter>::create(
            QSharedPointer<rx::TL_reactionEmoji>::create(tl::core::TLstring(c.emoticon)), c.count,
            QSharedPointer<tl::TL_realDateTime>::create(tl::core::TLlong(quint64(c.chosenAt)))));
    // Writing and reading share one stream, so the factory consumes exactly what write() produced.
    tl::core::TLstream stream;
    rx::TL_messageReactions(vector).write(stream);
    return rx::TLMessageReactions::create(stream);
}

// Skips the protocol and keeps the given order, so any sorting seen later is the work of
// replaceWith.
MessageReactionList listOf(const QList<Counter>& counters)
{
    MessageReactionList list;
    for (const Counter& c : counters)
        list.append(MessageReaction(c.emoticon, c.count, c.chosenAt));
    return list;
}

// {b, 5, 10} and {a, 3, 0} give "b:5:10 a:3:0".
QString describe(const MessageReactionList& list)
{
    QStringList parts;
    for (const MessageReaction& r : list)
        parts.append(QStringLiteral("%1:%2:%3").arg(r.emoticon()).arg(r.count()).arg(r.chosenAt()));
    return parts.join(QLatin1Char(' '));
}

}  // namespace

using Counters = QList<Counter>;
// Lets a test table hold the counters in a column; the macro has to stand at global scope.
Q_DECLARE_METATYPE(Counters)

class MessageReactionsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { crv::emoji::initTable(); }

    void fromProtocolKeepsServerOrder()
    {
        const QString thumbs = QString::fromUtf8("\xF0\x9F\x91\x8D");
        // The smaller count comes first on purpose: sorting during the read would swap the two.
        const QSharedPointer<rx::TLMessageReactions> reactions =
            decoded({{QStringLiteral("b"), 3, 0}, {thumbs, 5, 1767000000}});
        QVERIFY(reactions);
        const MessageReactionList list = MessageReactionList::fromProtocol(*reactions);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].emoticon(), QStringLiteral("b"));
        QCOMPARE(list[0].count(), 3);
        // A chosen time of 0 means the reaction is not chosen.
        QVERIFY(!list[0].isChosen());
        QCOMPARE(list[1].emoticon(), thumbs);
        QCOMPARE(list[1].count(), 5);
        QCOMPARE(list[1].chosenAt(), 1767000000);
        QVERIFY(list[1].isChosen());

        QVERIFY(MessageReactionList::fromProtocol(*decoded({})).isEmpty());
    }

    void emojiLookup()
    {
        const MessageReaction thumbs(QString::fromUtf8("\xF0\x9F\x91\x8D"), 1, 0);
        QVERIFY(thumbs.emoji());
        QCOMPARE(thumbs.emoji()->text, thumbs.emoticon());
        // Text without an emoji gives null, and so does a default-constructed reaction.
        QVERIFY(!MessageReaction(QStringLiteral("x"), 1, 0).emoji());
        QVERIFY(!MessageReaction().emoji());
    }

    // Each row gives its counters in an order that differs from the stored one, so a list left
    // unsorted fails.
    void order_data()
    {
        QTest::addColumn<Counters>("given");
        QTest::addColumn<QString>("stored");
        QTest::newRow("larger count first")
            << Counters{{QStringLiteral("a"), 3, 0}, {QStringLiteral("b"), 5, 0}}
            << QStringLiteral("b:5:0 a:3:0");
        QTest::newRow("chosen first on equal counts")
            << Counters{{QStringLiteral("a"), 2, 0}, {QStringLiteral("b"), 2, 100}}
            << QStringLiteral("b:2:100 a:2:0");
        QTest::newRow("later choice first")
            << Counters{{QStringLiteral("a"), 2, 100}, {QStringLiteral("b"), 2, 200}}
            << QStringLiteral("b:2:200 a:2:100");
        // Plain character codes decide: b (0x62), a (0x61), B (0x42). An order that ignores case
        // would put B beside b.
        QTest::newRow("greater text first") << Counters{{QStringLiteral("a"), 2, 0},
                                                        {QStringLiteral("b"), 2, 0},
                                                        {QStringLiteral("B"), 2, 0}}
                                            << QStringLiteral("b:2:0 a:2:0 B:2:0");
        // m wins on count although it is not chosen; a then beats z on its chosen time although z
        // is the greater text.
        QTest::newRow("count before choice before text") << Counters{{QStringLiteral("z"), 1, 0},
                                                                     {QStringLiteral("a"), 1, 50},
                                                                     {QStringLiteral("m"), 4, 0}}
                                                         << QStringLiteral("m:4:0 a:1:50 z:1:0");
    }
    void order()
    {
        QFETCH(Counters, given);
        QFETCH(QString, stored);
        MessageReactionList list;
        QVERIFY(list.replaceWith(MessageReactionList::fromProtocol(*decoded(given))));
        QCOMPARE(describe(list), stored);
        // The order must be strict, as sort algorithms require: an element never sorts before
        // itself.
        QVERIFY(!MessageReaction::sortsBefore(list[0], list[0]));
    }

    // Equality covers the text and the count but not the chosen time, so 100 and 0 compare equal.
    void equality()
    {
        const MessageReaction a(QStringLiteral("a"), 2, 100);
        QVERIFY(a == MessageReaction(QStringLiteral("a"), 2, 0));
        QVERIFY(a != MessageReaction(QStringLiteral("a"), 3, 100));
        QVERIFY(a != MessageReaction(QStringLiteral("b"), 2, 100));
    }

    void replaceReportsChanges()
    {
        const Counters counters{{QStringLiteral("a"), 3, 0}, {QStringLiteral("b"), 5, 10}};
        MessageReactionList stored;
        QVERIFY(stored.replaceWith(listOf(counters)));
        // The same counters again: no change.
        QVERIFY(!stored.replaceWith(listOf(counters)));
        // Only the chosen time differs: not stored.
        QVERIFY(!stored.replaceWith(
            listOf({{QStringLiteral("a"), 3, 99}, {QStringLiteral("b"), 5, 0}})));
        // The refused list leaves no trace: b keeps its time 10 and a keeps 0.
        QCOMPARE(describe(stored), QStringLiteral("b:5:10 a:3:0"));
        // A count change is stored, sorted.
        QVERIFY(stored.replaceWith(
            listOf({{QStringLiteral("a"), 6, 99}, {QStringLiteral("b"), 5, 0}})));
        // An accepted list brings its times along, so b drops from 10 to 0.
        QCOMPARE(describe(stored), QStringLiteral("a:6:99 b:5:0"));
        // A shorter list is stored.
        QVERIFY(stored.replaceWith(listOf({{QStringLiteral("b"), 5, 0}})));
        QCOMPARE(stored.size(), 1);
        QVERIFY(stored.replaceWith(MessageReactionList()));
        QVERIFY(stored.isEmpty());
    }
};

QTEST_GUILESS_MAIN(MessageReactionsTest)
#include "tst_messagereactions.moc"
