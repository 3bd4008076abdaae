// Joining a conference call: the server's join data, the video session
// context with its masked credentials, and the join parameters whose first
// four fields both constructors share. Words, texts, read back and refusals.

#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/conference/zoom/zoom.h"

#include <QTest>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using tl::core::TLBool;
using tl::core::TLlong;
using tl::core::TLstream;
using tl::core::TLstring;

namespace {

namespace conf = tl::calls::conference;
namespace zoom = tl::calls::conference::zoom;

// Ids of the two kinds of join parameters, of the session context and of the empty offer. The
// tests use them both to build words and to tell which constructor a stream holds.
constexpr quint32 kJanus = 0xd19de28f;
constexpr quint32 kZoomVideo = 0x736b1515;
constexpr quint32 kSession = 0x4f1b3b49;
constexpr quint32 kOfferEmpty = 0x1c79a29b;

// An offer object without fields, which writes its id as a single word. This is not the same as a
// null pointer, which cannot be written; nullOffer covers that case.
QSharedPointer<conf::TLInputOffer> noOffer()
{
    return obj<conf::TL_inputOfferEmpty>();
}

// Call 5, microphone and screen muted, camera on, as the client always sends
// the last three fields.
QSharedPointer<conf::TL_inputJoinConferenceCallParametersJanus> janus(
    const QSharedPointer<conf::TLInputOffer>& offer)
{
    // The arguments follow the wire order: call id, the audio, video and screen muted flags, the
    // offer, svcEnabled, then the two audio numbers. The offer is passed on unchecked, so a test
    // can also hand in null.
    return QSharedPointer<conf::TL_inputJoinConferenceCallParametersJanus>::create(
        TLlong(5), TLBool(true), TLBool(false), TLBool(true), offer, TLBool(false), 50, 100);
}

// All four arguments are plain strings, so a swapped pair would still compile. The order is
// session name, password, user name, token; the second and the fourth are masked when printed.
QSharedPointer<zoom::TL_sessionContext> session(const char* name, const char* password,
                                                const char* user, const char* token)
{
    return QSharedPointer<zoom::TL_sessionContext>::create(TLstring(name), TLstring(password),
                                                           TLstring(user), TLstring(token));
}

// The first word of the result is the object's own id. Callers that compare fields alone skip it
// with mid(1).
QList<quint32> written(const tl::core::RVLObject& object)
{
    TLstream s;
    object.write(s);
    return words(s);
}

}  // namespace

// The golden, refusal and boolWords slots run once per row of their tables, and the others run
// once each. Together they cover writing, printing, reading through the abstract types and failing
// at a known word. A change to field order shows up both in the golden words and in the refusal
// cursors.
class JoinDataTest : public QObject {
    Q_OBJECT

private slots:
    void golden_data()
    {
        // golden() fetches these columns by name and type, so a renamed column or another type
        // here has to be changed there too.
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        QTest::newRow("Janus join data, empty answer, 8 bytes")
            << make<conf::TL_conferenceCallJoinDataJanus>()
            << reader<conf::TLConferenceCallJoinData>() << QList<quint32>{0x36614d07, 0}
            << QStringLiteral("\t[answer] = \"\"") << QStringLiteral("00000000");
        // The letters sit above the length byte: 63626103 is 3, then 61, 62 and 63 for "abc",
        // which fills the word without padding.
        QTest::newRow("Janus join data, answer abc")
            << make<conf::TL_conferenceCallJoinDataJanus>(TLstring("abc"))
            << reader<conf::TLConferenceCallJoinData>() << QList<quint32>{0x36614d07, kAbc}
            << QStringLiteral("\t[answer] = \"abc\"") << QStringLiteral("63626103");
        // The nested context writes its own id after the outer one. In the text its first field
        // follows on the same line as the outer label, and in the value string the nested id is
        // left out.
        QTest::newRow("Zoom join data")
            << from<conf::TL_conferenceCallJoinDataZoom>([] {
                   return QSharedPointer<conf::TL_conferenceCallJoinDataZoom>::create(
                       session("ab", "", "abc", ""));
               })
            << reader<conf::TLConferenceCallJoinData>()
            << QList<quint32>{0x7cca97a7, kSession, kAb, 0, kAbc, 0}
            << QStringLiteral(
                   "\t[sessionContext] = \t[sessionName] = \"ab\"\n"
                   "\t[sessionPassword] = <redacted>\n\t[userName] = \"abc\"\n"
                   "\t[token] = <redacted>")
            << QStringLiteral("00626102 <redacted> 63626103 <redacted>");
        // Five words, the id and four empty strings of one word each, make 20 bytes. The masked
        // fields print the same mark even when empty, so the output does not reveal whether a
        // password or token was set.
        QTest::newRow("session context, four empty strings, 20 bytes")
            << make<zoom::TL_sessionContext>() << reader<zoom::TLSessionContext>()
            << QList<quint32>{kSession, 0, 0, 0, 0}
            << QStringLiteral(
                   "\t[sessionName] = \"\"\n\t[sessionPassword] = <redacted>\n"
                   "\t[userName] = \"\"\n\t[token] = <redacted>")
            << QStringLiteral("00000000 <redacted> 00000000 <redacted>");

        // A broadcast join carries no offer: 4 + 32 + 4 bytes.
        QTest::newRow("Janus parameters, broadcast, 40 bytes")
            << from<conf::TL_inputJoinConferenceCallParametersJanus>(
                   [] { return janus(noOffer()); })
            << reader<conf::TLInputJoinConferenceCallParameters>()
            << QList<quint32>{kJanus, 5, 0, kTrue, kFalse, kTrue, kOfferEmpty, kFalse, 50, 100}
            << QStringLiteral(
                   "\t[callId] = 5\n\t[audioMuted] = true\n\t[videoMuted] = false\n"
                   "\t[screenMuted] = true\n\t[offerAudio] = \n\t[svcEnabled] = false\n"
                   "\t[audioLevelAverage] = 50\n\t[audioActivePackets] = 100")
            << QStringLiteral(
                   "00000005 00000000 997275b5 bc799737 997275b5  bc799737 00000032 00000064");
        // The call id is overwritten after the object is built, giving two words with all bits
        // set. It is an unsigned 64-bit number, so the text shows 18446744073709551615 and not -1.
        QTest::newRow("Janus parameters with an offer, call id -1")
            << from<conf::TL_inputJoinConferenceCallParametersJanus>([] {
                   auto p = janus(QSharedPointer<conf::TL_inputOffer>::create(TLstring("abc")));
                   p->callId = TLlong(~quint64(0));
                   return p;
               })
            << reader<conf::TLInputJoinConferenceCallParameters>()
            << QList<quint32>{kJanus,     0xffffffff, 0xffffffff, kTrue, kFalse, kTrue,
                              0xa5cab432, kAbc,       kFalse,     50,    100}
            << QStringLiteral(
                   "\t[callId] = 18446744073709551615\n\t[audioMuted] = true\n"
                   "\t[videoMuted] = false\n\t[screenMuted] = true\n"
                   "\t[offerAudio] = \t[offer] = \"abc\"\n\t[svcEnabled] = false\n"
                   "\t[audioLevelAverage] = 50\n\t[audioActivePackets] = 100")
            << QString();
        // These parameters end after the muted flags: one word of id, two of call id and three
        // Bools are six words, or 24 bytes.
        QTest::newRow("Zoom Video parameters, 24 bytes")
            << make<conf::TL_inputJoinConferenceCallParametersZoomVideo>(
                   TLlong(5), TLBool(true), TLBool(false), TLBool(true))
            << reader<conf::TLInputJoinConferenceCallParameters>()
            << QList<quint32>{kZoomVideo, 5, 0, kTrue, kFalse, kTrue}
            << QStringLiteral(
                   "\t[callId] = 5\n\t[audioMuted] = true\n\t[videoMuted] = false\n"
                   "\t[screenMuted] = true")
            << QStringLiteral("00000005 00000000 997275b5 bc799737 997275b5");
    }

    // Nothing here is a request, so the text and the value string are compared separately and both
    // columns count in every row.
    void golden()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkGolden(make, read, wire, text, value);
    }

    // The credentials never print; the session's and the user's names do.
    void maskedCredentials()
    {
        // The four strings are all different, so that a field printed in place of another would be
        // noticed.
        const auto context = session("room-41", "pw-S3cr3t!", "ann", "tok-9zQx");
        checkSecret(context, "pw-S3cr3t!", QStringLiteral("sessionPassword"));
        checkSecret(context, "tok-9zQx", QStringLiteral("token"));
        QVERIFY(context->toString().contains(QStringLiteral("\t[sessionName] = \"room-41\"")));
        QVERIFY(context->toString().contains(QStringLiteral("\t[userName] = \"ann\"")));
        // The value string must open with the first word of the session name. For "room-41" that
        // is length 7 followed by "roo", printed as 6f6f7207, with the space that separates it
        // from the next word.
        QVERIFY(context->valueString().startsWith(
            QStringLiteral("%1 ").arg(stringWords("room-41").first(), 8, 16, QLatin1Char('0'))));

        // Nested in the join data, they stay masked; the read back keeps them.
        const auto data = QSharedPointer<conf::TL_conferenceCallJoinDataZoom>::create(context);
        // The credentials now lie one level below the object being printed, so no field name is
        // given for them.
        checkSecret(data, "pw-S3cr3t!", QString());
        checkSecret(data, "tok-9zQx", QString());
        // Masking concerns printing alone. The object is written and read back to show that the
        // password and the token are still whole in the stream.
        TLstream stream;
        data->write(stream);
        const auto back = conf::TLConferenceCallJoinData::create(stream);
        const QSharedPointer<zoom::TLSessionContext> read =
            back->asConferenceCallJoinDataZoom()->sessionContext;
        QCOMPARE(read->sessionPassword.cdata(TLstring::kTypeId)->value, std::string("pw-S3cr3t!"));
        QCOMPARE(read->token.cdata(TLstring::kTypeId)->value, std::string("tok-9zQx"));
    }

    // Both join parameters write the call id and the muted states first:
    // the same 20 bytes for the same values.
    void sharedHead()
    {
        // The call id 0x100000002 has a different value in each half, low word 2 and high word 1.
        // Swapped halves or a cut to 32 bits would therefore be caught.
        const conf::TL_inputJoinConferenceCallParametersZoomVideo zoomVideo(
            TLlong(Q_UINT64_C(0x100000002)), TLBool(false), TLBool(true), TLBool(false));
        // The first four values repeat those of the object above and must stay equal to them, or
        // the comparisons of the shared words and text below lose their meaning.
        const auto withOffer =
            QSharedPointer<conf::TL_inputJoinConferenceCallParametersJanus>::create(
                TLlong(Q_UINT64_C(0x100000002)), TLBool(false), TLBool(true), TLBool(false),
                QSharedPointer<conf::TL_inputOffer>::create(TLstring("abc")), TLBool(true), 1, 2);
        QCOMPARE(zoomVideo.byteSize(), 24);
        // The ids differ, so both lists skip word 0. What remains is 2, 1, false, true, false: all
        // that the shorter object has, and the first five words after the id in the longer one.
        QCOMPARE(written(zoomVideo).mid(1), written(*withOffer).mid(1, 5));
        // The longer text must begin with the whole of the shorter one. The added line break makes
        // sure that the shared part ends at a field boundary.
        QVERIFY(withOffer->toString().startsWith(zoomVideo.toString() + QLatin1Char('\n')));

        // A reader reaches them through the abstract type, whichever came.
        for (const QList<quint32>& wire : {written(zoomVideo), written(*withOffer)}) {
            TLstream stream = streamOf(wire);
            const QSharedPointer<conf::TLInputJoinConferenceCallParameters> p =
                conf::TLInputJoinConferenceCallParameters::create(stream);
            // The shared fields belong to the abstract type, so they can be read without first
            // asking which constructor arrived.
            QCOMPARE(p->callId.value, Q_UINT64_C(0x100000002));
            QVERIFY(!p->audioMuted.value);
            QVERIFY(p->videoMuted.value);
            QVERIFY(!p->screenMuted.value);
            // For each stream exactly one of the two accessors may give an object, and the first
            // word on the wire decides which.
            QCOMPARE(p->asInputJoinConferenceCallParametersJanus() != nullptr,
                     wire.first() == kJanus);
            QCOMPARE(p->asInputJoinConferenceCallParametersZoomVideo() != nullptr,
                     wire.first() == kZoomVideo);
        }
        TLstream stream = streamOf(written(*withOffer));
        // The accessor below yields a plain pointer into this object, so the shared pointer is
        // held in a local variable for as long as that pointer is used.
        const QSharedPointer<conf::TLInputJoinConferenceCallParameters> kept =
            conf::TLInputJoinConferenceCallParameters::create(stream);
        const auto* read = kept->asInputJoinConferenceCallParametersJanus();
        QVERIFY(read);
        QVERIFY(read->offerAudio->asInputOffer());
    }

    void accessors()
    {
        // Two objects lie back to back, two words and then six. The second create starts where the
        // first stopped, so the final cursor check also proves that the first one read no further
        // than its own end.
        TLstream stream = streamOf({0x36614d07, 0, 0x7cca97a7, kSession, 0, 0, 0, 0});
        const auto first = conf::TLConferenceCallJoinData::create(stream);
        const auto second = conf::TLConferenceCallJoinData::create(stream);
        QCOMPARE(stream.readCursor(), stream.size());
        QVERIFY(first->asConferenceCallJoinDataJanus());
        QVERIFY(!first->asConferenceCallJoinDataZoom());
        QVERIFY(second->asConferenceCallJoinDataZoom());
        QVERIFY(!second->asConferenceCallJoinDataJanus());
        QVERIFY(second->asConferenceCallJoinDataZoom()->sessionContext->asSessionContext());
    }

    void refusals_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        // The word position expected after the failure. A factory leaves a refused id unread,
        // while a refused Bool word has already been consumed, so the same kind of mistake gives
        // different cursors.
        QTest::addColumn<int>("cursor");

        const Reader data = reader<conf::TLConferenceCallJoinData>();
        const Reader params = reader<conf::TLInputJoinConferenceCallParameters>();
        QTest::newRow("join data on a session context")
            << data << QList<quint32>{kSession, 0, 0, 0, 0}
            << QStringLiteral("TLConferenceCallJoinData::create : [bad type id : 0x4f1b3b49]") << 0;
        // The outer id is valid and consumed. The nested factory then refuses the next id in
        // place, so the error names the inner type and the cursor is 1.
        QTest::newRow("Zoom join data holding Janus join data")
            << data << QList<quint32>{0x7cca97a7, 0x36614d07, 0}
            << QStringLiteral("TLSessionContext::create : [bad type id : 0x36614d07]") << 1;
        // The id and the two empty strings are read, which puts the cursor at 3, the end of the
        // stream, when the third string is due.
        QTest::newRow("session context cut after two strings")
            << reader<zoom::TLSessionContext>() << QList<quint32>{kSession, 0, 0}
            << QStringLiteral("TLstream::operator>>(string) : [EOS]") << 3;
        // The low byte of a word comes first on the wire, so 0x000000ff starts the second string
        // with length byte 255. It is refused before the cursor moves past that word, leaving it
        // at 2.
        QTest::newRow("session context, length byte 255")
            << reader<zoom::TLSessionContext>() << QList<quint32>{kSession, 0, 0x000000ff, 0, 0}
            << QStringLiteral("TLstream::operator>>(string) : [bad first byte]") << 2;
        QTest::newRow("parameters on join data")
            << params << QList<quint32>{0x36614d07, 0}
            << QStringLiteral(
                   "TLInputJoinConferenceCallParameters::create : [bad type id : 0x36614d07]")
            << 0;
        // Six words precede the offer: the id, two for the call id and three Bools. The wrong id
        // stays unread at position 6.
        QTest::newRow("Janus parameters with a connection type for the offer")
            << params << QList<quint32>{kJanus, 5, 0, kTrue, kFalse, kTrue, 0xa68cfbb6}
            << QStringLiteral("TLInputOffer::create : [bad type id : 0xa68cfbb6]") << 6;
        // The empty offer takes only its id, so svcEnabled is the word at position 7. The value 1
        // is not accepted as true, and because a Bool consumes its word first, the cursor ends at
        // 8.
        QTest::newRow("Janus parameters, svcEnabled neither Bool")
            << params << QList<quint32>{kJanus, 5, 0, kTrue, kFalse, kTrue, kOfferEmpty, 1, 50, 100}
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000001]") << 8;
        // The stream ends where the third flag should start. All five words have been read by
        // then, and the failure is an end of stream, not a bad id.
        QTest::newRow("Zoom Video parameters cut before screenMuted")
            << params << QList<quint32>{kZoomVideo, 5, 0, kTrue, kFalse}
            << QStringLiteral("TLstream::readOneUnit : [EOS]") << 5;
    }

    void refusals()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    // A Bool field takes its two ids alone; words close to them are refused
    // with the Bool's own failure, the word consumed.
    void boolWords_data()
    {
        QTest::addColumn<quint32>("word");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("true") << kTrue << true;
        QTest::newRow("false") << kFalse << true;
        // The u suffix is needed: the column holds quint32, and Qt Test refuses a row value of
        // another type, such as a plain int.
        QTest::newRow("zero") << 0u << false;
        QTest::newRow("true + 1") << kTrue + 1 << false;
        QTest::newRow("false - 1") << kFalse - 1 << false;
        // The parentheses are required, because the bitwise operators bind more weakly than <<.
        // With + and - in the rows above they can be left out.
        QTest::newRow("true xor false") << (kTrue ^ kFalse) << false;
        // Bits shared by both ids, or set in either, give words that resemble both: 98701535 here
        // and bd7bf7b7 in the next row. A test of single bits, where the whole word should be
        // compared, would let some of these through.
        QTest::newRow("true and false") << (kTrue & kFalse) << false;
        QTest::newRow("true or false") << (kTrue | kFalse) << false;
        QTest::newRow("all bits") << 0xffffffffu << false;
        QTest::newRow("the offer's id") << kOfferEmpty << false;
    }

    void boolWords()
    {
        QFETCH(quint32, word);
        QFETCH(bool, accepted);

        // The word under test stands at position 4, as videoMuted, between a true and a false, so
        // a value taken from a neighbouring field would show up in the accepted rows.
        TLstream stream = streamOf({kZoomVideo, 5, 0, kTrue, word, kFalse});
        if (!accepted) {
            // The error text gives the word as eight hex digits padded with zeros, so the zero row
            // expects 0x00000000.
            QCOMPARE(
                exceptionText([&] { conf::TLInputJoinConferenceCallParameters::create(stream); }),
                QStringLiteral("TLBool::fromStream : [bad type id : 0x%1]")
                    .arg(word, 8, 16, QLatin1Char('0')));
            // Four good words and the refused one make 5; the last flag is left unread. The return
            // then keeps this row away from the checks for accepted words.
            QCOMPARE(stream.readCursor(), 5);
            return;
        }
        const auto p = conf::TLInputJoinConferenceCallParameters::create(stream);
        QVERIFY(p->audioMuted.value);
        QCOMPARE(p->videoMuted.value, word == kTrue);
        QVERIFY(!p->screenMuted.value);
        QCOMPARE(stream.readCursor(), 6);
    }

    // Writing without the offer is refused, not crashed.
    void nullOffer()
    {
        // The pointer itself is null here, unlike noOffer(), which passes a real object without
        // fields.
        const auto p = janus(QSharedPointer<conf::TLInputOffer>());
        TLstream stream;
        QVERIFY(exceptionText([&] {
                    p->write(stream);
                }).contains(QStringLiteral("null field offerAudio")));
        // Asking for the size fails in the same way as writing, with the name of the field in the
        // error.
        QVERIFY(exceptionText([&] {
                    p->byteSize();
                }).contains(QStringLiteral("null field offerAudio")));
        // Printing does not fail on the null pointer and leaves the field blank. The broadcast row
        // of golden_data prints the same line for an empty offer, so the text alone cannot tell
        // the two apart.
        QVERIFY(p->toString().contains(QStringLiteral("\t[offerAudio] = \n")));
    }
};

// Starts the test without a GUI application. The moc include must stay after the class, since the
// generated code refers to its definition.
QTEST_GUILESS_MAIN(JoinDataTest)
#include "tst_joindata.moc"
