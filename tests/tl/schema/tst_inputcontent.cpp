// Outgoing message content, forwarded items, input drafts and write
// policies: exact words and texts, the factories and the failures of
// decoding.

#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/peers.h"

#include <QTest>

#include <functional>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;

namespace {

namespace msg = tl::messages;

using Styles = tl::core::TLTypeBoxed<tl::core::TLptrVector<msg::TLTextStyle>>;
using Ints = tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLint>>;

// Returns a new rich text on each call, so rows and tests do not share an object. It has the text
// "abc" and no styles.
QSharedPointer<msg::TLRichText> abc()
{
    return QSharedPointer<msg::TL_richText>::create(TLstring("abc"), Styles());
}
// The words of abc(), id included. Rows put them right after the outer id, so the text fills words
// 1 to 4 and the next field starts at word 5, a position the failure rows rely on.
const QList<quint32> kText = {0xaa94bb43, kAbc, kVector, 0};
// A nested object's text follows its field name on the same line, which is why two names appear
// before "abc".
const QString kTextText =
    QStringLiteral("\t[text] = \t[text] = \"abc\"\n\t[style] = ") + kEmptyVector;

// An input peer, written as 0xe678ace1 and 4. The failure rows use 0x050dd725 with the same number
// to show that a plain peer is not accepted in its place.
QSharedPointer<tl::TLInputPeer> chat4()
{
    return QSharedPointer<tl::TL_inputPeerChat>::create(4);
}

// Appends one by one because the boxed vector holds TLint values, and each int is converted on the
// way in.
Ints ints(std::initializer_list<int> values)
{
    Ints list;
    for (int v : values)
        list.append(v);
    return list;
}

}  // namespace

// The tests go from whole records to access through the abstract types, then to broken input and
// to records that lack an object. The helpers above supply the parts that the rows have in common.
class InputContentTest : public QObject {
    Q_OBJECT

private slots:
    void encodings_data()
    {
        addGoldenColumns();
        // The golden columns end with the text, so this one comes fifth and each row must close
        // with a value cell, even an empty one.
        QTest::addColumn<QString>("value");

        // The readers belong to the abstract types, so the id in the stream decides which
        // constructor is built, and the draft rows can share one reader.
        const Reader content = reader<msg::TLInputMessageContent>();
        const Reader draft = reader<msg::TLInputMessageDraft>();
        const Reader policy = reader<msg::TLWritePolicy>();

        // 20 bytes: the id and the 16 bytes of an empty rich text.
        QTest::newRow("text content with a default rich text")
            << make<msg::TL_inputMessageContentText>(
                   QSharedPointer<msg::TLRichText>(QSharedPointer<msg::TL_richText>::create()))
            << content << QList<quint32>{0x3586e281, 0xaa94bb43, 0, kVector, 0}
            << QStringLiteral("\t[text] = \t[text] = \"\"\n\t[style] = ") + kEmptyVector
            << QStringLiteral("00000000 1cb5c415 00000000");
        // The value text drops the ids of nested objects: 0xaa94bb43 and 0xff44d277 are in the
        // words but not in the dump. The vector's id 1cb5c415 stays, because the boxed vector
        // prints it as part of its value.
        QTest::newRow("media content: a web page by id")
            << make<msg::TL_inputMessageContentMedia>(
                   abc(), QSharedPointer<tl::TLInputMedia>(
                              QSharedPointer<tl::TL_inputMediaWebPage>::create(TLlong(5))))
            << content << QList<quint32>{0x2f6de23b} + kText + QList<quint32>{0xff44d277, 5, 0}
            << kTextText + QStringLiteral("\n\t[media] = \t[webPageId] = 5")
            << QStringLiteral("63626103 1cb5c415 00000000 00000005 00000000");
        // 16 bytes, the random id low word first.
        QTest::newRow("forwarded message 7 as 0x0000000500000001")
            << make<msg::TL_inputMessageForwarded>(7, TLlong(Q_UINT64_C(0x0000000500000001)))
            << reader<msg::TLInputMessageForwarded>() << QList<quint32>{0x2354c2cd, 7, 1, 5}
            << QStringLiteral("\t[id] = 7\n\t[randomId] = 21474836481")
            << QStringLiteral("00000007 00000001 00000005");
        // With no fields, the record is its id alone. Both texts are expected to be empty, and
        // encodings() recognises the case by the wire's length of one.
        QTest::newRow("empty draft") << make<msg::TL_inputMessageDraftEmpty>() << draft
                                     << QList<quint32>{0x093cfc2c} << QString() << QString();
        // The source is written with its own id before the number, while the originals are plain
        // ints behind one vector header.
        QTest::newRow("forward draft without originals")
            << make<msg::TL_inputMessageDraftForward>(abc(), chat4(), Ints()) << draft
            << QList<quint32>{0xd32f5113} + kText + QList<quint32>{0xe678ace1, 4, kVector, 0}
            << kTextText + QStringLiteral("\n\t[source] = \t[chatId] = 4\n\t[originals] = ") +
                   kEmptyVector
            << QStringLiteral("63626103 1cb5c415 00000000 00000004 1cb5c415 00000000");
        // The texts are left null, so this row checks the words alone: count 2, then 7 and 9
        // without ids.
        QTest::newRow("forward draft with originals 7 and 9")
            << make<msg::TL_inputMessageDraftForward>(abc(), chat4(), ints({7, 9})) << draft
            << QList<quint32>{0xd32f5113} + kText + QList<quint32>{0xe678ace1, 4, kVector, 2, 7, 9}
            << QString() << QString();
        QTest::newRow("reply draft") << make<msg::TL_inputMessageDraftReply>(abc(), 12) << draft
                                     << QList<quint32>{0x5298cebd} + kText + QList<quint32>{12}
                                     << kTextText + QStringLiteral("\n\t[replyTo] = 12")
                                     << QStringLiteral("63626103 1cb5c415 00000000 0000000c");
        QTest::newRow("plain draft")
            << make<msg::TL_inputMessageDraft>(abc()) << draft << QList<quint32>{0xebb77107} + kText
            << kTextText << QStringLiteral("63626103 1cb5c415 00000000");
        // A negative number becomes 0xffffffff on the wire and in the value text, but the readable
        // text must show it signed, as -1.
        QTest::newRow("edit draft")
            << make<msg::TL_inputMessageDraftEdit>(abc(), -1) << draft
            << QList<quint32>{0x3fc4098b} + kText + QList<quint32>{0xffffffff}
            << kTextText + QStringLiteral("\n\t[original] = -1")
            << QStringLiteral("63626103 1cb5c415 00000000 ffffffff");
        QTest::newRow("always allowed") << make<msg::TL_writePolicyAlwaysAllowed>() << policy
                                        << QList<quint32>{0xd9778586} << QString() << QString();
        QTest::newRow("allowed while a call runs")
            << make<msg::TL_writePolicyAllowedWhileCall>() << policy << QList<quint32>{0x2ea6e9b4}
            << QString() << QString();
    }

    // Written words, size and texts; the factory reads the same record back
    // and stops at its end.
    void encodings()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        // A null text means that the row states no texts, as for the originals 7 and 9, and then
        // words alone are checked. The exception is a wire of one word: for the empty draft the
        // null strings are the expected result and are compared.
        QFETCH(QString, value);

        // A bare constructor's texts are checked, empty as they are.
        if (!text.isNull() || wire.size() == 1)
            checkGoldenTexts(make, read, wire, text, value);
        else
            checkGolden(make, read, wire);
    }

    // The text is the abstract content's own member; the downcasts follow
    // the constructors.
    void contentAccessors()
    {
        // One rich text goes into both contents, and the pointer comparisons below require each to
        // keep that same object and not a copy.
        const QSharedPointer<msg::TLRichText> text = abc();
        const QSharedPointer<msg::TLInputMessageContent> plain =
            QSharedPointer<msg::TL_inputMessageContentText>::create(text);
        const QSharedPointer<msg::TLInputMessageContent> media =
            QSharedPointer<msg::TL_inputMessageContentMedia>::create(
                text, QSharedPointer<tl::TL_inputMediaWebPage>::create(TLlong(5)));
        QCOMPARE(plain->text.data(), text.data());
        QCOMPARE(media->text.data(), text.data());
        QVERIFY(plain->asInputMessageContentText());
        // Asking for the wrong constructor returns null and does not throw, so callers can test
        // for the kind with these accessors.
        QVERIFY(!plain->asInputMessageContentMedia());
        QVERIFY(media->asInputMessageContentMedia());
        QVERIFY(!media->asInputMessageContentText());

        // The edit draft's id, four words of rich text and the number 13, which must come back as
        // original.
        TLstream stream = streamOf({0x3fc4098b, 0xaa94bb43, kAbc, kVector, 0, 13});
        const QSharedPointer<msg::TLInputMessageDraft> draft =
            msg::TLInputMessageDraft::create(stream);
        QVERIFY(draft->asInputMessageDraftEdit());
        QCOMPARE(draft->asInputMessageDraftEdit()->original.value, 13);
        QVERIFY(!draft->asInputMessageDraftEmpty());
        QVERIFY(!draft->asInputMessageDraftForward());
        QVERIFY(!draft->asInputMessageDraftReply());
        // Despite its name, this accessor means the plain draft constructor, not the abstract
        // type. It is therefore null for an edit draft, although that is a TLInputMessageDraft as
        // well.
        QVERIFY(!draft->asInputMessageDraft());
    }

    void failures_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        // A wrong id at the outermost factory leaves the cursor at 0, even when the words behind
        // it are a well-formed rich text that the draft would accept.
        QTest::newRow("content id at the draft factory")
            << reader<msg::TLInputMessageDraft>() << QList<quint32>{0x3586e281} + kText
            << QStringLiteral("TLInputMessageDraft::create : [bad type id : 0x3586e281]") << 0;
        QTest::newRow("draft id at the content factory")
            << reader<msg::TLInputMessageContent>() << QList<quint32>{0xebb77107} + kText
            << QStringLiteral("TLInputMessageContent::create : [bad type id : 0xebb77107]") << 0;
        QTest::newRow("empty draft id at the forwarded factory")
            << reader<msg::TLInputMessageForwarded>() << QList<quint32>{0x093cfc2c}
            << QStringLiteral("TLInputMessageForwarded::create : [bad type id : 0x093cfc2c]") << 0;
        QTest::newRow("empty draft id at the write policy factory")
            << reader<msg::TLWritePolicy>() << QList<quint32>{0x093cfc2c}
            << QStringLiteral("TLWritePolicy::create : [bad type id : 0x093cfc2c]") << 0;
        // The content's id is consumed and the nested factory leaves the bad id in place, so the
        // cursor stands at 1.
        QTest::newRow("a style where the text belongs")
            << reader<msg::TLInputMessageContent>() << QList<quint32>{0x3586e281, 0x1d231f19, 0, 0}
            << QStringLiteral("TLRichText::create : [bad type id : 0x1d231f19]") << 1;
        // One word for the outer id and four for the text put the media at word 5, where its id is
        // refused and not consumed.
        QTest::newRow("a peer where the media belongs")
            << reader<msg::TLInputMessageContent>()
            << QList<quint32>{0x2f6de23b} + kText + QList<quint32>{0x050dd725, 4}
            << QStringLiteral("TLInputMedia::create : [bad type id : 0x050dd725]") << 5;
        // The number behind the id would fit an input peer too; the difference lies in the id
        // alone. The read stops at word 5, before the originals.
        QTest::newRow("a peer, not an input peer, as the forward source")
            << reader<msg::TLInputMessageDraft>()
            << QList<quint32>{0xd32f5113} + kText + QList<quint32>{0x050dd725, 4, kVector, 0}
            << QStringLiteral("TLInputPeer::create : [bad type id : 0x050dd725]") << 5;
        // The outer id, the text and the peer take 1 + 4 + 2 = 7 words. The cursor is 8 because
        // the boxed vector consumes its id before checking it, unlike the object factories.
        QTest::newRow("originals with a bad vector id")
            << reader<msg::TLInputMessageDraft>()
            << QList<quint32>{0xd32f5113} + kText + QList<quint32>{0xe678ace1, 4, 0x2dc6d526, 0}
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, "
                   "bad id: 0x2dc6d526)]")
            << 8;
        // The header promises three items while one word is left. The count is checked before an
        // item is read, so the cursor is 9, just after the count, and the 7 stays unread. This
        // also keeps a huge count from starting a long loop.
        QTest::newRow("more originals than words")
            << reader<msg::TLInputMessageDraft>()
            << QList<quint32>{0xd32f5113} + kText + QList<quint32>{0xe678ace1, 4, kVector, 3, 7}
            << QStringLiteral("TLvector::fromStream : [items count > available]") << 9;
    }

    // A failing field ends the whole read.
    void failures()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);

        checkRefusal(read, wire, what, cursor);
    }

    // A record without its object fields is refused on writing and sizing.
    void nullFields()
    {
        // A default content has no rich text. Writing and sizing must both throw, and the type of
        // the exception is checked here, not its message.
        msg::TL_inputMessageContentText text;
        TLstream stream;
        QVERIFY_THROWS_EXCEPTION(RVException, text.write(stream));
        QVERIFY_THROWS_EXCEPTION(RVException, text.byteSize());
        // The text is present and the source is missing, so a check of the first object field
        // alone would not be enough.
        msg::TL_inputMessageDraftForward forward(abc(), QSharedPointer<tl::TLInputPeer>(), Ints());
        QVERIFY_THROWS_EXCEPTION(RVException, forward.write(stream));
        // Printing accepts the missing object: nothing follows "[source] = " and the next field
        // starts on its own line, so an incomplete draft can still be dumped.
        QCOMPARE(forward.toString().contains(QStringLiteral("[source] = \n")), true);
    }
};

QTEST_GUILESS_MAIN(InputContentTest)
#include "tst_inputcontent.moc"
