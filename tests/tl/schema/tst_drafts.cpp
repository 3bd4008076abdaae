// Message drafts: the five constructors on the wire, the non-empty-draft
// interface and its factory, and the failures of decoding.

#include "tl/schema/messages/drafts.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/senders.h"

#include <QTest>

#include <functional>
#include "tests/tl/schema/goldenutil.h"

using tl::core::RVLModel;
using tl::core::TLBool;
using tl::core::TLstream;
using tl::core::TLstring;
using namespace schematest;

namespace {

namespace msg = tl::messages;

using Messages = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLMessage>>;
using Styles = tl::core::TLTypeBoxed<tl::core::TLptrVector<msg::TLTextStyle>>;

QSharedPointer<msg::TLRichText> richText()
{
    return QSharedPointer<msg::TL_richText>::create(TLstring("abc"), Styles());
}
// The words of richText(): its constructor id, "abc" packed into one word with its length byte,
// then a boxed vector of styles with count 0. These four words fix the cursors in failures_data:
// the field after a draft's text starts at word 1 + 4 = 5.
const QList<quint32> kText = {0xaa94bb43, kAbc, kVector, 0};
const QString kTextText =
    QStringLiteral("\t[text] = \t[text] = \"abc\"\n\t[style] = ") + kEmptyVector;

// A deleted message of 48 bytes, and its words and texts.
QSharedPointer<tl::TLMessage> emptyMessage()
{
    // The five flags alternate, so swapping two neighbours in the reader or the writer changes the
    // words.
    return QSharedPointer<tl::TL_messageEmpty>::create(
        TLBool(true), TLBool(false), TLBool(true), TLBool(false), TLBool(true), 9,
        QSharedPointer<tl::TL_senderIdChannel>::create(3),
        QSharedPointer<tl::TL_peerChat>::create(4), 100);
}
// Twelve words: the id, five boolean ids, the message id 9, two words each for the sender and the
// peer, and the date. The sender and the peer carry constructor ids of their own, 0xb56f41a4 and
// 0x050dd725.
const QList<quint32> kMessage = {0x847e2c08, kTrue,      kFalse, kTrue,      kFalse, kTrue,
                                 9,          0xb56f41a4, 3,      0x050dd725, 4,      100};
// A nested record prints right after its field's label, with its own tab and label, which is why
// fromId and toId show two labels on one line.
const QString kMessageText = QStringLiteral(
    "\t[isUnread] = true\n\t[isOutgoing] = false\n\t[isDeleted] = true\n"
    "\t[isHidden] = false\n\t[isBroadcast] = true\n\t[id] = 9\n"
    "\t[fromId] = \t[channelId] = 3\n\t[toId] = \t[chatId] = 4\n\t[date] = 100");
// The value text drops the constructor ids of the message, the sender and the peer but keeps those
// of the booleans: five of them, then 9, 3, 4 and 100 as 0x64, nine words against twelve on the
// wire.
const QString kMessageValue = QStringLiteral(
    "997275b5 bc799737 997275b5 bc799737 997275b5 00000009 00000003 00000004 00000064");

}  // namespace

// Qt Test runs each private slot as a test and first calls the slot of the same name ending in
// _data to fill its rows. QFETCH picks the cells by name, so names and types there must match the
// addColumn calls.
class DraftsTest : public QObject {
    Q_OBJECT

private slots:
    void encodings_data()
    {
        // A row streams its cells in this column order. nonEmpty states whether the record must
        // also be reachable through TLNonEmptyDraft.
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("nonEmpty");

        QTest::newRow("messageDraftEmpty") << Maker([] {
            return QSharedPointer<RVLModel>(QSharedPointer<msg::TL_messageDraftEmpty>::create());
        }) << QList<quint32>{0xe3248270} << QString()
                                           << QString() << false;
        // The date 1700000000 is 0x6553f100 in the value text. The ids of the draft and of its
        // text are absent there, while the vector id 1cb5c415 and the count 0 remain.
        QTest::newRow("messageDraft") << Maker([] {
            return QSharedPointer<RVLModel>(
                QSharedPointer<msg::TL_messageDraft>::create(richText(), 1700000000));
        }) << QList<quint32>{0x2f5c3a63} + kText + QList<quint32>{1700000000}
                                      << kTextText + QStringLiteral("\n\t[date] = 1700000000")
                                      << QStringLiteral("63626103 1cb5c415 00000000 6553f100")
                                      << true;
        QTest::newRow("messageDraftReply") << Maker([] {
            return QSharedPointer<RVLModel>(
                QSharedPointer<msg::TL_messageDraftReply>::create(richText(), emptyMessage(), 7));
        }) << QList<quint32>{0x6264fab6} + kText + kMessage + QList<quint32>{7}
                                           << kTextText + QStringLiteral("\n\t[replyTo] = ") +
                                                  kMessageText + QStringLiteral("\n\t[date] = 7")
                                           << QStringLiteral("63626103 1cb5c415 00000000 ") +
                                                  kMessageValue + QStringLiteral(" 00000007")
                                           << true;
        // A date of -1 is written as 0xffffffff and printed as a signed decimal, so this row
        // catches a reader or a printer that takes the date as unsigned.
        QTest::newRow("messageDraftEdit date -1")
            << Maker([] {
                   return QSharedPointer<RVLModel>(QSharedPointer<msg::TL_messageDraftEdit>::create(
                       richText(), emptyMessage(), -1));
               })
            << QList<quint32>{0x06c9d2b3} + kText + kMessage + QList<quint32>{0xffffffff}
            << kTextText + QStringLiteral("\n\t[original] = ") + kMessageText +
                   QStringLiteral("\n\t[date] = -1")
            << QStringLiteral("63626103 1cb5c415 00000000 ") + kMessageValue +
                   QStringLiteral(" ffffffff")
            << true;
        // 16 bytes plus the text and the source.
        QTest::newRow("messageDraftForward without originals")
            << Maker([] {
                   // Those 16 bytes are the draft id, the vector id, the count and the date.
                   // Without originals the vector still takes its two words.
                   return QSharedPointer<RVLModel>(
                       QSharedPointer<msg::TL_messageDraftForward>::create(
                           richText(), QSharedPointer<tl::TL_peerChat>::create(4), Messages(), 8));
               })
            << QList<quint32>{0x2535fcf8} + kText + QList<quint32>{0x050dd725, 4, kVector, 0, 8}
            << kTextText + QStringLiteral("\n\t[source] = \t[chatId] = 4\n\t[originals] = ") +
                   kEmptyVector + QStringLiteral("\n\t[date] = 8")
            << QStringLiteral("63626103 1cb5c415 00000000 00000004 1cb5c415 00000000 00000008")
            << true;
        // Two elements bring out the separator: the text puts a comma and a new line between the
        // messages and no comma after the last. On the wire each message repeats its own id and
        // takes 12 words.
        QTest::newRow("messageDraftForward with two originals")
            << Maker([] {
                   Messages originals;
                   originals.append(emptyMessage());
                   originals.append(emptyMessage());
                   return QSharedPointer<RVLModel>(
                       QSharedPointer<msg::TL_messageDraftForward>::create(
                           richText(), QSharedPointer<tl::TL_peerChat>::create(4), originals, 8));
               })
            << QList<quint32>{0x2535fcf8} + kText + QList<quint32>{0x050dd725, 4, kVector, 2} +
                   kMessage + kMessage + QList<quint32>{8}
            << kTextText + QStringLiteral("\n\t[source] = \t[chatId] = 4\n\t[originals] = ") +
                   kVectorHead + QStringLiteral("2\n\t{\n") + kMessageText +
                   QStringLiteral(" , \n\t") + kMessageText + QStringLiteral("\n\t}\n\t[date] = 8")
            << QStringLiteral("63626103 1cb5c415 00000000 00000004 1cb5c415 00000002 ") +
                   kMessageValue + QStringLiteral(" ") + kMessageValue + QStringLiteral(" 00000008")
            << true;
    }

    // Every draft reads back through the draft factory; the non-empty ones
    // also through the interface's factory, as the same record.
    void encodings()
    {
        QFETCH(Maker, make);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        QFETCH(bool, nonEmpty);

        checkGoldenTexts(make, reader<msg::TLMessageDraft>(), wire, text, value);
        // A failed check inside a helper returns only from the helper, so without this test the
        // slot would go on and report follow-up failures.
        if (QTest::currentTestFailed())
            return;
        const Object object = make();
        QCOMPARE(dynamic_cast<msg::TLNonEmptyDraft*>(object.data()) != nullptr, nonEmpty);

        TLstream second = streamOf(wire);
        if (!nonEmpty) {
            // The refused id is not consumed: the cursor stays at 0, so the same stream could
            // still be given to the draft factory.
            QVERIFY_THROWS_EXCEPTION(tl::core::TLBadTypeIdException,
                                     msg::TLNonEmptyDraft::create(second));
            QCOMPARE(second.readCursor(), 0);
            return;
        }
        const QSharedPointer<msg::TLNonEmptyDraft> draft = msg::TLNonEmptyDraft::create(second);
        QCOMPARE(second.readCursor(), wire.size());
        const auto* model = dynamic_cast<RVLModel*>(draft.data());
        QVERIFY(model);
        QCOMPARE(model->typeId(), wire.first());
        QCOMPARE(model->valueString(), value);
        // The date is the last word of every non-empty row; a row ending in another field would
        // break this check. The cast turns 0xffffffff into -1.
        QCOMPARE(draft->date(), static_cast<int>(wire.last()));
        QCOMPARE(draft->text()->text.cdata(TLstring::kTypeId)->value, std::string("abc"));
    }

    // Each record answers the interface from its own fields: the very text
    // object, and the date.
    void interfaceAnswers()
    {
        // One text object goes into all four drafts, so the pointer comparison below can tell it
        // from an equal copy.
        const QSharedPointer<msg::TLRichText> text = richText();
        const QList<QSharedPointer<msg::TLMessageDraft>> drafts = {
            QSharedPointer<msg::TL_messageDraftReply>::create(text, emptyMessage(), 11),
            QSharedPointer<msg::TL_messageDraftEdit>::create(text, emptyMessage(), 11),
            QSharedPointer<msg::TL_messageDraftForward>::create(
                text, QSharedPointer<tl::TL_peerChat>::create(4), Messages(), 11),
            QSharedPointer<msg::TL_messageDraft>::create(text, 11),
        };
        for (const auto& draft : drafts) {
            auto* nonEmpty = dynamic_cast<msg::TLNonEmptyDraft*>(draft.data());
            QVERIFY(nonEmpty);
            QCOMPARE(nonEmpty->text().data(), text.data());
            QCOMPARE(nonEmpty->date(), 11);
        }
        QCOMPARE(drafts[0]->asMessageDraftReply()->text_.data(), text.data());
        // An accessor answers only for its own constructor: the reply gives null for
        // asMessageDraft although both records have a text and a date.
        QVERIFY(!drafts[0]->asMessageDraft());
        QVERIFY(drafts[1]->asMessageDraftEdit());
        QVERIFY(drafts[2]->asMessageDraftForward());
        QVERIFY(drafts[3]->asMessageDraft());
        QVERIFY(!drafts[3]->asMessageDraftEmpty());
    }

    // The text object lives as long as either holder keeps it.
    void sharedText()
    {
        TLstream stream = streamOf(QList<quint32>{0x2f5c3a63} + kText + QList<quint32>{5});
        QSharedPointer<msg::TLNonEmptyDraft> draft = msg::TLNonEmptyDraft::create(stream);
        QSharedPointer<msg::TLRichText> text = draft->text();
        auto* record = dynamic_cast<msg::TL_messageDraft*>(draft.data());
        QVERIFY(record);
        QCOMPARE(record->text_.data(), text.data());
        // Drops the only shared pointer to the draft, and with it the draft's hold on the text.
        // From here the local pointer alone keeps the text alive, and the raw pointer "record"
        // must not be used.
        draft.reset();
        QCOMPARE(text->text.cdata(TLstring::kTypeId)->value, std::string("abc"));
        QCOMPARE(words([&] {
                     TLstream out;
                     text->write(out);
                     return out;
                 }()),
                 kText);
    }

    void failures_data()
    {
        // viaInterface picks the factory, and cursor is the word index at which the failed read
        // must leave the stream.
        QTest::addColumn<bool>("viaInterface");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        QTest::newRow("empty draft is no non-empty draft")
            << true << QList<quint32>{0xe3248270}
            << QStringLiteral("TLNonEmptyDraft::create : [bad type id : 0xe3248270]") << 0;
        QTest::newRow("rich text id at the non-empty draft factory")
            << true << kText
            << QStringLiteral("TLNonEmptyDraft::create : [bad type id : 0xaa94bb43]") << 0;
        QTest::newRow("foreign id at the draft factory")
            << false << QList<quint32>{kVector, 0}
            << QStringLiteral("TLMessageDraft::create : [bad type id : 0x1cb5c415]") << 0;
        // The draft id is consumed and the text's factory refuses the next word, so the cursor is
        // 1 and the message names TLRichText instead of the draft.
        QTest::newRow("a style where the text belongs")
            << false << QList<quint32>{0x2f5c3a63, 0x1d231f19, 0, 0, 5}
            << QStringLiteral("TLRichText::create : [bad type id : 0x1d231f19]") << 1;
        QTest::newRow("a style where the text belongs, via the interface")
            << true << QList<quint32>{0x6264fab6, 0x1d231f19, 0, 0, 5}
            << QStringLiteral("TLRichText::create : [bad type id : 0x1d231f19]") << 1;
        QTest::newRow("a peer where the replied message belongs")
            << false << QList<quint32>{0x6264fab6} + kText + QList<quint32>{0x050dd725, 4, 7}
            << QStringLiteral("TLMessage::create : [bad type id : 0x050dd725]") << 5;
        QTest::newRow("a user id as the forward source")
            << false
            << QList<quint32>{0x2535fcf8} + kText + QList<quint32>{0x4db8459a, 4, kVector, 0, 8}
            << QStringLiteral("TLPeer::create : [bad type id : 0x4db8459a]") << 5;
        // Word 21 is 1 for the draft id, 4 for the text, 2 for the peer, 2 for the vector id and
        // the count, and 12 for the first message, which is good.
        QTest::newRow("a bad message among the originals")
            << false
            << QList<quint32>{0x2535fcf8} + kText + QList<quint32>{0x050dd725, 4, kVector, 2} +
                   kMessage + QList<quint32>{0x2963da50, 5, 8}
            << QStringLiteral("TLMessage::create : [bad type id : 0x2963da50]") << 21;
        // The stream ends exactly where the date should begin, at word 5, so the failure comes
        // from the stream and not from a factory.
        QTest::newRow("a draft without its date")
            << false << QList<quint32>{0x2f5c3a63} + kText
            << QStringLiteral("TLstream::operator>> : [EOS]") << 5;
    }

    // A failing field ends the whole read: no draft comes back.
    void failures()
    {
        QFETCH(bool, viaInterface);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);

        TLstream stream = streamOf(wire);
        try {
            if (viaInterface)
                msg::TLNonEmptyDraft::create(stream);
            else
                msg::TLMessageDraft::create(stream);
            // QFAIL returns from the slot, so a read that succeeds is reported once and the cursor
            // check is skipped.
            QFAIL("read succeeded");
        } catch (const RVException& e) {
            QCOMPARE(QString::fromLatin1(e.what()), what);
        }
        QCOMPARE(stream.readCursor(), cursor);
    }
};

// Q_OBJECT stands in a .cpp file here, so the generated .moc has to be included after the class;
// without it the meta-object code would be missing at link time.
QTEST_GUILESS_MAIN(DraftsTest)
#include "tst_drafts.moc"
