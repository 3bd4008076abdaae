// Reactions, and the message records that go with the message requests:
// broadcasts, message information, read status and the map of reactions by
// message id (ascending keys on the wire, the later of two equal keys kept).

#include "tl/schema/messages/info.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/userid.h"

#include <QTest>

#include <functional>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;

namespace {

namespace msg = tl::messages;
namespace rx = tl::reactions;

constexpr quint32 kMap = 0x2dc6d526;
using Counters = tl::core::TLTypeBoxed<tl::core::TLptrVector<rx::TLReactionCounter>>;
using ByMessage =
    tl::core::TLTypeBoxed<tl::core::TLptrMap<tl::core::TLint, rx::TLMessageReactions>>;
using Readers = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLCorvantoUserId>>;
using Infos = tl::core::TLTypeBoxed<tl::core::TLptrVector<msg::TLMessageInfo>>;

QSharedPointer<rx::TLReactionCounter> counter(int count, quint64 chosenAt)
{
    return QSharedPointer<rx::TL_reactionCounter>::create(
        QSharedPointer<rx::TL_reactionEmoji>::create(TLstring("abc")), count,
        QSharedPointer<tl::TL_realDateTime>::create(TLlong(chosenAt)));
}
QList<quint32> counterWords(int count, quint32 chosenAt)
{
    return {0x4d504bdb, 0x1c11631a, kAbc, static_cast<quint32>(count), 0x05f87329, chosenAt, 0};
}

QSharedPointer<rx::TLMessageReactions> reactionsOf(std::initializer_list<int> counts)
{
    Counters counters;
    for (int c : counts)
        counters.append(counter(c, 0));
    return QSharedPointer<rx::TL_messageReactions>::create(counters);
}

QSharedPointer<tl::TLMentionedUserEntities> noPeers()
{
    return QSharedPointer<tl::TL_mentionedUserEntities>::create();
}

}  // namespace

class ReactionsTest : public QObject {
    Q_OBJECT

private slots:
    void encodings_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");

        QTest::newRow("emoji reaction")
            << make<rx::TL_reactionEmoji>(TLstring("abc")) << reader<rx::TLReaction>()
            << QList<quint32>{0x1c11631a, kAbc};
        QTest::newRow("counter chosen at 100") << Maker([] {
            return QSharedPointer<RVLModel>(qSharedPointerDynamicCast<RVLModel>(counter(3, 100)));
        }) << reader<rx::TLReactionCounter>() << counterWords(3, 100);
        // 12 bytes.
        QTest::newRow("message without reactions")
            << make<rx::TL_messageReactions>(Counters()) << reader<rx::TLMessageReactions>()
            << QList<quint32>{0x18f8c0ec, kVector, 0};
        QTest::newRow("message with two counters")
            << Maker([] {
                   return QSharedPointer<RVLModel>(
                       qSharedPointerDynamicCast<RVLModel>(reactionsOf({2, 1})));
               })
            << reader<rx::TLMessageReactions>()
            << QList<quint32>{0x18f8c0ec, kVector, 2} + counterWords(2, 0) + counterWords(1, 0);
        QTest::newRow("broadcast receiver: self")
            << make<msg::TL_inputBroadcastReceiver>(
                   QSharedPointer<tl::TLInputUser>(QSharedPointer<tl::TL_inputUserSelf>::create()),
                   TLlong(Q_UINT64_C(0x0000000500000001)))
            << reader<msg::TLInputBroadcastReceiver>()
            << QList<quint32>{0x663f9ad5, 0x0d248c94, 1, 5};
        QTest::newRow("broadcast answer without media")
            << make<msg::TL_sendBroadcastResponse>(QSharedPointer<tl::TLMessageMedia>(
                   QSharedPointer<tl::TL_messageMediaEmpty>::create()))
            << reader<msg::TLSendBroadcastResponse>() << QList<quint32>{0x639e1fc0, 0x0d851a8f};
        QTest::newRow("message info")
            << make<msg::TL_messageInfo>(42) << reader<msg::TLMessageInfo>()
            << QList<quint32>{0x91c99c73, 42};
        // 12 bytes.
        QTest::newRow("messages info without items")
            << make<msg::TL_messagesInfo>(Infos()) << reader<msg::TLMessagesInfo>()
            << QList<quint32>{0x9f19e31e, kVector, 0};
        QTest::newRow("messages info with one item") << Maker([] {
            Infos infos;
            infos.append(QSharedPointer<msg::TL_messageInfo>::create(7));
            return QSharedPointer<RVLModel>(QSharedPointer<msg::TL_messagesInfo>::create(infos));
        }) << reader<msg::TLMessagesInfo>()
                                                     << QList<quint32>{0x9f19e31e, kVector, 1,
                                                                       0x91c99c73, 7};
        QTest::newRow("read by nobody") << make<msg::TL_messageReadStatus>(Readers(), noPeers())
                                        << reader<msg::TLMessageReadStatus>()
                                        << QList<quint32>{0x8793354d, kVector, 0} + kNoEntities;
        QTest::newRow("read by a user and a temporary user")
            << Maker([] {
                   Readers readers;
                   readers.append(QSharedPointer<tl::TL_corvantoUserId>::create(5));
                   readers.append(QSharedPointer<tl::TL_corvantoUserIdTemp>::create(
                       TLlong(Q_UINT64_C(0x100000006))));
                   return QSharedPointer<RVLModel>(
                       QSharedPointer<msg::TL_messageReadStatus>::create(readers, noPeers()));
               })
            << reader<msg::TLMessageReadStatus>()
            << QList<quint32>{0x8793354d, kVector, 2, 0x4db8459a, 5, 0xf0470226, 6, 1} +
                   kNoEntities;
        // 12 bytes.
        QTest::newRow("reactions of no message")
            << make<msg::TL_getMessagesReactionsResponse>(ByMessage())
            << reader<msg::TLGetMessagesReactionsResponse>() << QList<quint32>{0xea49c8f1, kMap, 0};
        // Inserted as 9, then 3: written in ascending order of message id.
        QTest::newRow("reactions of messages 9 and 3") << Maker([] {
            ByMessage map;
            map.insert(9, reactionsOf({1}));
            map.insert(3, reactionsOf({}));
            return QSharedPointer<RVLModel>(
                QSharedPointer<msg::TL_getMessagesReactionsResponse>::create(map));
        }) << reader<msg::TLGetMessagesReactionsResponse>()
                                                       << QList<quint32>{0xea49c8f1, kMap,    2, 3,
                                                                         0x18f8c0ec, kVector, 0, 9,
                                                                         0x18f8c0ec, kVector, 1} +
                                                              counterWords(1, 0);
    }

    // Written words and size; the factory reads the same record back, stops
    // at its end and writes the same words again.
    void encodings()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);

        checkGolden(make, read, wire);
    }

    // A counter's fields, the chosen-at time among them, as the reader of
    // a message's reactions takes them.
    void counterFields()
    {
        TLstream stream = streamOf(QList<quint32>{0x18f8c0ec, kVector, 2} + counterWords(4, 0) +
                                   counterWords(1, 1700000000));
        const QSharedPointer<rx::TLMessageReactions> reactions =
            rx::TLMessageReactions::create(stream);
        QCOMPARE(reactions->reactionCounters.size(), 2);
        const QSharedPointer<rx::TLReactionCounter> first = reactions->reactionCounters[0];
        QCOMPARE(first->count.value, 4);
        QCOMPARE(first->reaction->emoticon.cdata(TLstring::kTypeId)->value, std::string("abc"));
        QCOMPARE(first->chosenAt->asRealDateTime()->timestamp(), TLlong(0));
        QCOMPARE(reactions->reactionCounters[1]->chosenAt->asRealDateTime()->timestamp(),
                 TLlong(1700000000));
        QCOMPARE(first->toString(),
                 QStringLiteral("\t[reaction] = \t[emoticon] = \"abc\"\n\t[count] = 4\n"
                                "\t[chosenAt] = \t[timestamp] = 0"));
        QCOMPARE(first->valueString(), QStringLiteral("63626103 00000004 00000000 00000000"));
    }

    // Both kinds of reader carry a user id.
    void readers()
    {
        TLstream stream = streamOf(
            QList<quint32>{0x8793354d, kVector, 2, 0x4db8459a, 5, 0xf0470226, 6, 1} + kNoEntities);
        const QSharedPointer<msg::TLMessageReadStatus> status =
            msg::TLMessageReadStatus::create(stream);
        QCOMPARE(status->readBy.size(), 2);
        QCOMPARE(status->readBy[0]->asCorvantoUserId()->id.value, 5);
        QCOMPARE(status->readBy[1]->asCorvantoUserIdTemp()->id, TLlong(Q_UINT64_C(0x100000006)));
        QVERIFY(status->mentionedUserEntities->asMentionedUserEntities());
    }

    // A key that comes twice keeps the later value; entries print as
    // "key -> value" in ascending key order.
    void mapEntries()
    {
        TLstream stream =
            streamOf(QList<quint32>{0xea49c8f1, kMap, 3, 5, 0x18f8c0ec, kVector, 0, 2, 0x18f8c0ec,
                                    kVector, 0, 5, 0x18f8c0ec, kVector, 1} +
                     counterWords(8, 0));
        const QSharedPointer<msg::TLGetMessagesReactionsResponse> answer =
            msg::TLGetMessagesReactionsResponse::create(stream);
        QCOMPARE(stream.readCursor(), stream.size());
        QCOMPARE(answer->reactions.size(), 2);
        QCOMPARE(answer->reactions.value(5)->reactionCounters.size(), 1);
        QCOMPARE(answer->reactions.value(5)->reactionCounters[0]->count.value, 8);
        QCOMPARE(answer->reactions.firstKey().value, 2);

        ByMessage one;
        one.insert(5, reactionsOf({}));
        msg::TL_getMessagesReactionsResponse printed(one);
        QCOMPARE(printed.toString(),
                 QStringLiteral("\t[reactions] = \n\t{typeid = 0x2dc6d526}\n\t{\n5 -> "
                                "\t[reactionCounters] = ") +
                     kEmptyVector + QStringLiteral("\n\t}"));
        QCOMPARE(printed.valueString(),
                 QStringLiteral("2dc6d526 00000001 00000005 1cb5c415 00000000"));
        const QString two = answer->toString();
        QVERIFY(two.indexOf(QStringLiteral("2 -> ")) >= 0);
        QVERIFY(two.indexOf(QStringLiteral("2 -> ")) < two.indexOf(QStringLiteral(" , \n\t5 -> ")));
    }

    void failures_data()
    {
        addRefusalColumns();

        const Reader answer = reader<msg::TLGetMessagesReactionsResponse>();
        QTest::newRow("a date-time where the chosen-at time belongs")
            << reader<rx::TLReactionCounter>()
            << QList<quint32>{0x4d504bdb, 0x1c11631a, kAbc, 1, 0xa73f9ba1, 0, 0}
            << QStringLiteral("TLRealDateTime::create : [bad type id : 0xa73f9ba1]");
        QTest::newRow("a counter where the reaction belongs")
            << reader<rx::TLReactionCounter>() << counterWords(1, 0).mid(0, 1) + counterWords(1, 0)
            << QStringLiteral("TLReaction::create : [bad type id : 0x4d504bdb]");
        QTest::newRow("a reaction among the counters")
            << reader<rx::TLMessageReactions>()
            << QList<quint32>{0x18f8c0ec, kVector, 1, 0x1c11631a, kAbc}
            << QStringLiteral("TLReactionCounter::create : [bad type id : 0x1c11631a]");
        QTest::newRow("counter id at the reactions factory")
            << reader<rx::TLMessageReactions>() << counterWords(1, 0)
            << QStringLiteral("TLMessageReactions::create : [bad type id : 0x4d504bdb]");
        QTest::newRow("a vector where the map belongs")
            << answer << QList<quint32>{0xea49c8f1, kVector, 0}
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x2dc6d526, "
                   "bad id: 0x1cb5c415)]");
        QTest::newRow("negative map count")
            << answer << QList<quint32>{0xea49c8f1, kMap, 0xffffffff}
            << QStringLiteral("TLptrMap::fromStream : [items count < 0]");
        QTest::newRow("more entries than words")
            << answer << QList<quint32>{0xea49c8f1, kMap, 4, 1, 0x18f8c0ec}
            << QStringLiteral("TLptrMap::fromStream : [items count > available]");
        QTest::newRow("a counter where the message's reactions belong")
            << answer << QList<quint32>{0xea49c8f1, kMap, 1, 3} + counterWords(1, 0)
            << QStringLiteral("TLMessageReactions::create : [bad type id : 0x4d504bdb]");
        QTest::newRow("a map where the reactions answer belongs")
            << answer << QList<quint32>{kMap, 0}
            << QStringLiteral(
                   "TLGetMessagesReactionsResponse::create : [bad type id : "
                   "0x2dc6d526]");
        QTest::newRow("an input user among the readers")
            << reader<msg::TLMessageReadStatus>()
            << QList<quint32>{0x8793354d, kVector, 1, 0x0d248c94} + kNoEntities
            << QStringLiteral("TLCorvantoUserId::create : [bad type id : 0x0d248c94]");
        QTest::newRow("read status without its peers")
            << reader<msg::TLMessageReadStatus>()
            << QList<quint32>{0x8793354d, kVector, 0, 0x91c99c73, 1}
            << QStringLiteral("TLMentionedUserEntities::create : [bad type id : 0x91c99c73]");
        QTest::newRow("a user id where the receiver's user belongs")
            << reader<msg::TLInputBroadcastReceiver>()
            << QList<quint32>{0x663f9ad5, 0x4db8459a, 1, 1, 0}
            << QStringLiteral("TLInputUser::create : [bad type id : 0x4db8459a]");
        QTest::newRow("an input media where the broadcast media belongs")
            << reader<msg::TLSendBroadcastResponse>()
            << QList<quint32>{0x639e1fc0, 0xff44d277, 1, 0}
            << QStringLiteral("TLMessageMedia::create : [bad type id : 0xff44d277]");
        QTest::newRow("messages info id at the message info factory")
            << reader<msg::TLMessageInfo>() << QList<quint32>{0x9f19e31e, kVector, 0}
            << QStringLiteral("TLMessageInfo::create : [bad type id : 0x9f19e31e]");
        QTest::newRow("message info id at the messages info factory")
            << reader<msg::TLMessagesInfo>() << QList<quint32>{0x91c99c73, 1}
            << QStringLiteral("TLMessagesInfo::create : [bad type id : 0x91c99c73]");
        QTest::newRow("reactions id at the read status factory")
            << reader<msg::TLMessageReadStatus>() << QList<quint32>{0x18f8c0ec, kVector, 0}
            << QStringLiteral("TLMessageReadStatus::create : [bad type id : 0x18f8c0ec]");
    }

    // A failing field ends the whole read.
    void failures() { checkRefusalRow(); }

    // A map entry without its value is refused on writing and sizing, and
    // prints as an empty value.
    void nullMapValue()
    {
        ByMessage map;
        map.insert(1, QSharedPointer<rx::TLMessageReactions>());
        msg::TL_getMessagesReactionsResponse answer(map);
        TLstream stream;
        QVERIFY_THROWS_EXCEPTION(RVException, answer.write(stream));
        QVERIFY_THROWS_EXCEPTION(RVException, answer.byteSize());
        QVERIFY(answer.toString().contains(QStringLiteral("1 -> \n")));
    }
};

QTEST_GUILESS_MAIN(ReactionsTest)
#include "tst_reactions.moc"
