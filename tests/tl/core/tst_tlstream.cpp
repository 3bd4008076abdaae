/*
 * Checks TLstream, a sequence of 32-bit words with separate read and write cursors, through its
 * construction, word and byte string coding, hex dumps, resizing, copies, views and byte ranges.
 * Copies and views share the source's words until one side writes, so many tests compare
 * constData() addresses to tell sharing from copying, then check the words on both sides after a
 * write. Table-driven tests come in pairs: the slot ending in _data adds rows, and its partner
 * runs once per row and fetches the columns by name. Tests of refused calls take a StreamState
 * first and compare it afterwards, as a failed call must leave the stream as it was. The word
 * values rely on little-endian order, where the first byte is the lowest.
 */
#include "testutil.h"

#include "tl/core/rvexception.h"
#include "tl/core/tlstream.h"

#include <QTest>

#include <limits>
#include <utility>

using tl::core::TLstream;
using namespace testutil;

// QTest finds the tests by running the private slots and treats a slot ending in _data as the row
// source for its partner, so the two must be renamed together. The class has no fields: each test
// builds its own streams, and the tests do not depend on their order.
class TestTLstream : public QObject {
    Q_OBJECT

private slots:
    void constructFromBytes_data();
    void constructFromBytes();
    void constructUnits();
    void fromByteArray_data();
    void fromByteArray();
    void wordWrite();
    void wordReadBack();
    void failures_data();
    void failures();
    void byteStringLayout_data();
    void byteStringLayout();
    void byteStringRoundTrip_data();
    void byteStringRoundTrip();
    void byteStringOverwriteKeepsPadding();
    void longHeaderWithShortLengthAccepted();
    void byteStringTooLong();
    void byteStringLongestAccepted();
    void hexDump_data();
    void hexDump();
    void cursors();
    void subStream_data();
    void subStream();
    void copySharesUntilWrite();
    void readOnlyIndexDoesNotDetach();
    void writableIndexDetaches();
    void moveLeavesSourceEmpty();
    void resizeKeepsCursors();
    void writeAfterShrinkBelowCursor();
    void writeWords_data();
    void writeWords();
    void writeWordsDetaches();
    void writeSpaceRefusesBadSizes();
    void view_data();
    void view();
    void viewStaysInItsRange();
    void viewWrites_data();
    void viewWrites();
    void viewOfView();
    void bytesAt_data();
    void bytesAt();
    void bytesAtEach();
};

void TestTLstream::constructFromBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<quint32>>("expected");
    QTest::newRow("empty") << QByteArray() << QList<quint32>{};
    // Five bytes need two words. 01 02 03 04 becomes 0x04030201, and the lone 05 is filled up with
    // three zero bytes to 0x00000005.
    QTest::newRow("5 bytes") << QByteArray("\x01\x02\x03\x04\x05", 5)
                             << QList<quint32>{0x04030201u, 0x00000005u};
    QTest::newRow("8 bytes") << QByteArray("\x11\x22\x33\x44\xaa\xbb\xcc\xdd", 8)
                             << QList<quint32>{0x44332211u, 0xddccbbaau};
    // A byte with its top bit set must not be sign-extended: the word is 0x000000ff, not
    // 0xffffffff.
    QTest::newRow("1 byte") << QByteArray("\xff", 1) << QList<quint32>{0x000000ffu};
}

void TestTLstream::constructFromBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<quint32>, expected);
    TLstream s(bytes.constData(), static_cast<quint32>(bytes.size()));
    QCOMPARE(words(s), expected);
    QCOMPARE(s.size(), expected.size());
    // byteSize() counts the padded words and not the bytes handed in, so 5 bytes of input report
    // 8.
    QCOMPARE(s.byteSize(), expected.size() * 4);
    QCOMPARE(s.readCursor(), 0);
    QCOMPARE(s.writeCursor(), 0);
    // The write cursor is at the start: a write overwrites the first word.
    if (s.size() > 0) {
        s << 7;
        QCOMPARE(s.constData()[0], 7);
        QCOMPARE(s.size(), expected.size());
    }
}

void TestTLstream::constructUnits()
{
    // An int argument is a count of words, which start as zero. Both cursors stay at 0, so the
    // first write replaces word 0 instead of appending a fourth.
    TLstream s(3);
    QCOMPARE(words(s), (QList<quint32>{0, 0, 0}));
    QCOMPARE(s.readCursor(), 0);
    QCOMPARE(s.writeCursor(), 0);
    QCOMPARE(TLstream().size(), 0);
}

void TestTLstream::fromByteArray_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<quint32>>("expected");
    // Unlike the constructor, which pads, fromByteArray refuses a length that is not a multiple of
    // 4.
    QTest::newRow("6 bytes") << QByteArray("abcdef") << false << QList<quint32>{};
    QTest::newRow("1 byte") << QByteArray("a") << false << QList<quint32>{};
    // The length is given because the literal holds NUL bytes; without it QByteArray would stop at
    // the first one and keep a single byte.
    QTest::newRow("8 bytes") << QByteArray("\x01\0\0\0\x02\0\0\0", 8) << true
                             << QList<quint32>{1, 2};
    QTest::newRow("empty") << QByteArray() << true << QList<quint32>{};
}

void TestTLstream::fromByteArray()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(QList<quint32>, expected);
    // The stream starts with other content and with both cursors off zero, so a refused call that
    // changed something and an accepted call that forgot to reset a cursor would both show.
    TLstream s = streamOf({9, 8, 7});
    s.moveReadCursor(2);
    s.moveWriteCursor(1);
    const StreamState before(s);
    if (!ok) {
        CHECK_THROWS(s.fromByteArray(bytes), "TLstream::fromByteArray : [bad data alignment]");
        QVERIFY(StreamState(s) == before);
        return;
    }
    s.fromByteArray(bytes);
    QCOMPARE(words(s), expected);
    QCOMPARE(s.readCursor(), 0);
    QCOMPARE(s.writeCursor(), 0);
    QCOMPARE(s.toByteArray(), bytes);
}

void TestTLstream::wordWrite()
{
    TLstream s;
    s << 1 << 2 << 3;
    QCOMPARE(words(s), (QList<quint32>{1, 2, 3}));
    QCOMPARE(s.writeCursor(), 3);
    QCOMPARE(s.readCursor(), 0);
    // Inside the content: overwrite, size unchanged.
    s.moveWriteCursor(1);
    // -1 is stored as its 32 bits, 0xffffffff, and the write cursor goes from 1 to 2.
    s << -1;
    QCOMPARE(words(s), (QList<quint32>{1, 0xffffffffu, 3}));
    QCOMPARE(s.writeCursor(), 2);
    // This fills word 2, the last one, and leaves the write cursor at 3, equal to the size. That
    // makes the next write an append.
    s << 5;
    QCOMPARE(s.size(), 3);
    // At the end: append.
    s << 6;
    QCOMPARE(words(s), (QList<quint32>{1, 0xffffffffu, 5, 6}));
    QCOMPARE(s.writeCursor(), 4);
}

void TestTLstream::wordReadBack()
{
    // streamOf leaves the write cursor behind the last word, here at 3. Tests that want to
    // overwrite have to move it back first.
    TLstream s = streamOf({10, 0x80000000u, 30});
    int a = 0, b = 0;
    s >> a >> b;
    QCOMPARE(a, 10);
    QCOMPARE(b, int(0x80000000u));
    QCOMPARE(s.readOneUnit(), 30);
    QCOMPARE(s.readCursor(), 3);
    QCOMPARE(s.writeCursor(), 3);
    // Indexing reads a word without moving the read cursor. std::as_const picks the read-only
    // overload; on a non-const stream the writable one would be chosen.
    QCOMPARE(std::as_const(s)[1], int(0x80000000u));
    QCOMPARE(s.readCursor(), 3);
}

// Every failure row of the stream: location, message, and an unchanged stream.
void TestTLstream::failures_data()
{
    QTest::addColumn<QList<quint32>>("content");
    QTest::addColumn<int>("readCursor");
    // The call under test is itself a column, so one test body can run any row. Each lambda
    // receives a stream that already holds the content and has its read cursor in place.
    QTest::addColumn<StreamOp>("op");
    QTest::addColumn<QString>("what");

    // Running out of words is reported under the name of the function that was called, so the same
    // condition has three different messages.
    const QString eos1 = "TLstream::readOneUnit : [EOS]";
    const QString eos2 = "TLstream::operator>> : [EOS]";
    const QString eosS = "TLstream::operator>>(string) : [EOS]";
    const QString pos = "TLstream::operator[] : [invalid position]";

    QTest::newRow("readOneUnit empty")
        << QList<quint32>{} << 0 << StreamOp([](TLstream& s) { s.readOneUnit(); }) << eos1;
    QTest::newRow("operator>> empty") << QList<quint32>{} << 0 << StreamOp([](TLstream& s) {
        int w;
        s >> w;
    }) << eos2;
    QTest::newRow("readOneUnit at end")
        << QList<quint32>{1, 2} << 2 << StreamOp([](TLstream& s) { s.readOneUnit(); }) << eos1;
    QTest::newRow("string empty stream") << QList<quint32>{} << 0 << StreamOp([](TLstream& s) {
        std::string x = "keep";
        s >> x;
    }) << eosS;
    // The bytes are 05 62 63 00: a length of 5 needs 6 bytes with its header, but the stream has
    // 4.
    QTest::newRow("string header past end")
        << QList<quint32>{0x00636205u} << 0 << StreamOp([](TLstream& s) {
               std::string x;
               s >> x;
           })
        << eosS;
    // The bytes fe 00 01 00 are a long header, whose last three bytes give the length 0x000100 =
    // 256. The string would need 260 bytes and the stream has 12.
    QTest::newRow("string long header past end")
        << QList<quint32>{0x000100feu, 0, 0} << 0 << StreamOp([](TLstream& s) {
               std::string x;
               s >> x;
           })
        << eosS;
    // 04 61 62 63 announces 4 bytes but 3 follow the header, the smallest possible shortfall.
    QTest::newRow("string exactly one byte short")
        << QList<quint32>{0x63626104u} << 0 << StreamOp([](TLstream& s) {
               std::string x;
               s >> x;
           })
        << eosS;
    // The read cursor starts at 1 because word 0 would be read as a valid empty string. A first
    // byte of 254 marks the long header, and 255 is not a valid start.
    QTest::newRow("string first byte 255")
        << QList<quint32>{0, 0x000000ffu} << 1 << StreamOp([](TLstream& s) {
               std::string x;
               s >> x;
           })
        << "TLstream::operator>>(string) : [bad first byte]";
    QTest::newRow("moveReadCursor -1")
        << QList<quint32>{1} << 0 << StreamOp([](TLstream& s) { s.moveReadCursor(-1); })
        << "TLstream::moveReadCursor : [invalid position]";
    // A cursor may stand at the size, which is the end of the stream, so size + 1 is the first
    // position refused.
    QTest::newRow("moveReadCursor size+1")
        << QList<quint32>{1} << 0 << StreamOp([](TLstream& s) { s.moveReadCursor(2); })
        << "TLstream::moveReadCursor : [invalid position]";
    QTest::newRow("moveWriteCursor -1")
        << QList<quint32>{1} << 0 << StreamOp([](TLstream& s) { s.moveWriteCursor(-1); })
        << "TLstream::moveWriteCursor : [invalid position]";
    QTest::newRow("moveWriteCursor size+1")
        << QList<quint32>{1} << 0 << StreamOp([](TLstream& s) { s.moveWriteCursor(2); })
        << "TLstream::moveWriteCursor : [invalid position]";
    QTest::newRow("subStream from < 0")
        << QList<quint32>{1, 2} << 0 << StreamOp([](TLstream& s) { s.subStream(-1, 1); })
        << "TLstream::subStream : [invalid position]";
    QTest::newRow("subStream to > size")
        << QList<quint32>{1, 2} << 0 << StreamOp([](TLstream& s) { s.subStream(0, 3); })
        << "TLstream::subStream : [invalid position]";
    // Both bounds lie inside the four words, so what is refused here is their order alone.
    QTest::newRow("subStream to < from")
        << QList<quint32>{1, 2, 3, 4} << 0 << StreamOp([](TLstream& s) { s.subStream(3, 2); })
        << "TLstream::subStream : [invalid position]";
    QTest::newRow("view from < 0")
        << QList<quint32>{1, 2} << 0 << StreamOp([](TLstream& s) { s.view(-1, 1); })
        << "TLstream::view : [invalid position]";
    QTest::newRow("view to > size")
        << QList<quint32>{1, 2} << 0 << StreamOp([](TLstream& s) { s.view(0, 3); })
        << "TLstream::view : [invalid position]";
    QTest::newRow("view to < from")
        << QList<quint32>{1, 2, 3, 4} << 0 << StreamOp([](TLstream& s) { s.view(3, 2); })
        << "TLstream::view : [invalid position]";
    QTest::newRow("bytesAt offset < 0")
        << QList<quint32>{1, 2} << 0 << StreamOp([](TLstream& s) { s.bytesAt(-1, 2); })
        << "TLstream::bytesAt : [invalid position]";
    // Offset and count are in bytes: 1 + 8 = 9 goes one past the 8 bytes of two words.
    QTest::newRow("bytesAt one byte past the end")
        << QList<quint32>{1, 2} << 0 << StreamOp([](TLstream& s) { s.bytesAt(1, 8); })
        << "TLstream::bytesAt : [invalid position]";
    // The sum 4 - 1 = 3 would be within range, so the count has to be checked by itself.
    QTest::newRow("bytesAt count < 0")
        << QList<quint32>{1, 2} << 0 << StreamOp([](TLstream& s) { s.bytesAt(4, -1); })
        << "TLstream::bytesAt : [invalid position]";
    // An offset past the end is refused even for zero bytes. An offset exactly at the end with a
    // count of 0 is accepted, as the "nothing" row of bytesAt_data shows.
    QTest::newRow("bytesAt offset past the end")
        << QList<quint32>{1, 2} << 0 << StreamOp([](TLstream& s) { s.bytesAt(12, 0); })
        << "TLstream::bytesAt : [invalid position]";
    // The read-only and the writable index are separate overloads, so the bounds are tested on
    // each.
    QTest::newRow("index -1 read-only")
        << QList<quint32>{1} << 0 << StreamOp([](TLstream& s) { (void)std::as_const(s)[-1]; })
        << pos;
    QTest::newRow("index size read-only")
        << QList<quint32>{1} << 0 << StreamOp([](TLstream& s) { (void)std::as_const(s)[1]; })
        << pos;
    QTest::newRow("index size writable")
        << QList<quint32>{1} << 0 << StreamOp([](TLstream& s) { s[1] = 5; }) << pos;
    QTest::newRow("index -1 writable")
        << QList<quint32>{1} << 0 << StreamOp([](TLstream& s) { s[-1] = 5; }) << pos;
    QTest::newRow("peek on empty stream")
        << QList<quint32>{} << 0
        << StreamOp([](TLstream& s) { (void)std::as_const(s)[s.readCursor()]; }) << pos;
    // The read cursor is at 1 so that a reset made before the length check would be noticed.
    QTest::newRow("fromByteArray misaligned")
        << QList<quint32>{1, 2} << 1
        << StreamOp([](TLstream& s) { s.fromByteArray(QByteArray("abcde")); })
        << "TLstream::fromByteArray : [bad data alignment]";
}

void TestTLstream::failures()
{
    QFETCH(QList<quint32>, content);
    QFETCH(int, readCursor);
    QFETCH(StreamOp, op);
    QFETCH(QString, what);
    TLstream s = streamOf(content);
    // The cursor is placed before the state is taken; otherwise this move would count as a change
    // made by the operation.
    s.moveReadCursor(readCursor);
    const StreamState before(s);
    CHECK_THROWS(op(s), what);
    QVERIFY(StreamState(s) == before);
}

// Up to 253 bytes the header is one length byte. From 254 on it is the byte fe and a three-byte
// length, lowest byte first. Header and data together are then padded to whole words. The units
// column counts words, and the data bytes are 03 so that they differ from zero padding.
void TestTLstream::byteStringLayout_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("units");
    QTest::addColumn<quint32>("firstWord");
    QTest::newRow("empty") << 0 << 1 << 0x00000000u;
    QTest::newRow("3 bytes") << 3 << 1 << 0x03030303u;
    // 1 header byte and 4 data bytes make 5, padded to 8, so a second word is needed. With 3 bytes
    // the header and data fill one word exactly.
    QTest::newRow("4 bytes") << 4 << 2 << 0x03030304u;
    // 1 + 253 = 254 bytes, padded to 256, which is 64 words.
    QTest::newRow("253 bytes, short header") << 253 << 64 << 0x030303fdu;
    // The first length with the long header: 4 + 254 = 258 bytes, padded to 260, which is 65
    // words. The first fe is the marker and the second is the low byte of the length, 254.
    QTest::newRow("254 bytes, FE FE 00 00") << 254 << 65 << 0x0000fefeu;
    QTest::newRow("255 bytes") << 255 << 65 << 0x0000fffeu;
    // 65536 is 0x010000, so the third length byte is used: fe 00 00 01 reads as the word
    // 0x010000fe.
    QTest::newRow("65536 bytes") << 65536 << 16385 << 0x010000feu;
}

void TestTLstream::byteStringLayout()
{
    QFETCH(int, length);
    QFETCH(int, units);
    QFETCH(quint32, firstWord);
    const std::string bytes(static_cast<std::size_t>(length), '\x03');
    TLstream s;
    s << bytes;
    QCOMPARE(s.size(), units);
    QCOMPARE(s.writeCursor(), units);
    QCOMPARE(static_cast<quint32>(s.constData()[0]), firstWord);
    // stringByteSize includes the header and the padding: 4 for an empty string, 8 for one of 4
    // bytes.
    QCOMPARE(TLstream::stringByteSize(length), units * 4);
    // Padding bytes of new words are zero.
    const QByteArray image = s.toByteArray();
    const int header = length <= 253 ? 1 : 4;
    // Starts at the first byte after the data. With 3 bytes that is 1 + 3 = 4, already the size of
    // the image, so there is nothing to check.
    for (int i = header + length; i < image.size(); ++i)
        QCOMPARE(image.at(i), '\0');
}

void TestTLstream::byteStringRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("abc") << QByteArray("abc");
    // The string is bounded by its length, so a NUL must not end it, and ff or fe inside the data
    // must not be taken for a header.
    QTest::newRow("binary with NUL and 0xff") << QByteArray("\0\xff\xfe\x01", 4);
    QTest::newRow("253") << QByteArray(253, 'x');
    QTest::newRow("254") << QByteArray(254, 'y');
    QTest::newRow("1000") << QByteArray(1000, 'z');
}

void TestTLstream::byteStringRoundTrip()
{
    QFETCH(QByteArray, bytes);
    TLstream s;
    // The words on either side act as markers: if reading the string consumed one word too many or
    // too few, the last word would come back wrong.
    s << 0x11111111 << bytes.toStdString() << 0x22222222;
    int first = 0, last = 0;
    // Old text in the target shows that reading replaces it, which matters most in the row with
    // the empty string.
    std::string back = "old";
    s >> first >> back >> last;
    QCOMPARE(first, 0x11111111);
    QCOMPARE(QByteArray::fromStdString(back), bytes);
    QCOMPARE(last, 0x22222222);
    QCOMPARE(s.readCursor(), s.size());
    QCOMPARE(s.size(), 2 + TLstream::stringByteSize(bytes.size()) / 4);
}

void TestTLstream::byteStringOverwriteKeepsPadding()
{
    TLstream s = streamOf({0xaaaaaaaau, 0xbbbbbbbbu, 0xccccccccu});
    s.moveWriteCursor(1);
    // The header and "ab" fill three bytes, 02 61 62. The fourth byte keeps its old value bb,
    // giving 0xbb626102, because padding inside existing content is not written.
    s << std::string("ab");
    QCOMPARE(words(s), (QList<quint32>{0xaaaaaaaau, 0xbb626102u, 0xccccccccu}));
    QCOMPARE(s.writeCursor(), 2);
    // A string running past the end grows the stream once; new padding is zero.
    s << std::string("012345");
    QCOMPARE(s.size(), 4);
    QCOMPARE(words(s).mid(2), (QList<quint32>{0x32313006u, 0x00353433u}));
}

void TestTLstream::longHeaderWithShortLengthAccepted()
{
    // fe 02 00 00 is a long header for a length of 2. Writing uses that form from 254 bytes on,
    // but reading accepts it for shorter strings too. 4 + 2 bytes are padded to 8, so the read
    // cursor ends at 2.
    TLstream s = streamOf({0x000002feu, 0x00006261u});
    std::string x;
    s >> x;
    QCOMPARE(x, std::string("ab"));
    QCOMPARE(s.readCursor(), 2);
}

void TestTLstream::byteStringTooLong()
{
    TLstream s = streamOf({1});
    const StreamState before(s);
    // 16777216 is 2^24, the first length that does not fit into the three length bytes.
    const std::string huge(16777216, 'a');
    CHECK_THROWS(s << huge, "TLstream::operator<<(string) : [string too long]");
    QVERIFY(StreamState(s) == before);
}

void TestTLstream::byteStringLongestAccepted()
{
    const std::string longest(16777215, 'b');
    TLstream s;
    s << longest;
    // The longest length is 0xffffff, so the header bytes are fe ff ff ff.
    QCOMPARE(static_cast<quint32>(s.constData()[0]), 0xfffffffeu);
    QCOMPARE(s.size(), (16777215 + 4 + 3) / 4);
    std::string back;
    s >> back;
    QVERIFY(back == longest);
}

// Words are printed as eight lowercase digits with the highest first, so the text does not follow
// the byte order in memory. The pretty form puts a space between words and a line break after each
// fourth word that has another behind it.
void TestTLstream::hexDump_data()
{
    QTest::addColumn<QList<quint32>>("content");
    QTest::addColumn<QString>("pretty");
    QTest::addColumn<QString>("compact");
    QTest::newRow("empty") << QList<quint32>{} << QString() << QString();
    QTest::newRow("one") << QList<quint32>{0x1CB5C415u} << "1cb5c415"
                         << "1cb5c415";
    // Exactly one full line: no line break may follow the fourth word when nothing comes after it.
    QTest::newRow("four") << QList<quint32>{1, 2, 0xffffffffu, 0xabcdef00u}
                          << "00000001 00000002 ffffffff abcdef00"
                          << "0000000100000002ffffffffabcdef00";
    QTest::newRow("five") << QList<quint32>{1, 2, 3, 4, 5}
                          << "00000001 00000002 00000003 00000004\n00000005"
                          << "0000000100000002000000030000000400000005";
    QTest::newRow("nine")
        << QList<quint32>{1, 2, 3, 4, 5, 6, 7, 8, 9}
        << "00000001 00000002 00000003 00000004\n"
           "00000005 00000006 00000007 00000008\n00000009"
        << "000000010000000200000003000000040000000500000006000000070000000800000009";
}

void TestTLstream::hexDump()
{
    QFETCH(QList<quint32>, content);
    QFETCH(QString, pretty);
    QFETCH(QString, compact);
    const TLstream s = streamOf(content);
    QCOMPARE(s.toHexString(true), pretty);
    QCOMPARE(s.toHexString(false), compact);
}

void TestTLstream::cursors()
{
    TLstream s = streamOf({1, 2, 3});
    s.moveReadCursor(3);
    QCOMPARE(s.readCursor(), 3);
    CHECK_THROWS(s.readOneUnit(), "TLstream::readOneUnit : [EOS]");
    s.moveReadCursor(0);
    s.moveWriteCursor(3);
    QCOMPARE(s.readOneUnit(), 1);
    QCOMPARE(s.writeCursor(), 3);  // reading never moves the write cursor
    s.moveWriteCursor(0);
    s << 9;
    QCOMPARE(s.readCursor(), 1);  // writing never moves the read cursor
    s.moveReadCursor(2);
    // The read cursor is at 2 and the write cursor at 1, so both have to move.
    s.reset();
    QCOMPARE(s.readCursor(), 0);
    QCOMPARE(s.writeCursor(), 0);
}

// The bounds count words, and "to" is exclusive: 1..3 takes words 1 and 2. view_data uses these
// rows as well, so a row added here also runs against view().
void TestTLstream::subStream_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QList<quint32>>("expected");
    QTest::newRow("2..2 empty") << 2 << 2 << QList<quint32>{};
    QTest::newRow("0..0 empty") << 0 << 0 << QList<quint32>{};
    QTest::newRow("1..3") << 1 << 3 << QList<quint32>{20, 30};
    QTest::newRow("whole") << 0 << 4 << QList<quint32>{10, 20, 30, 40};
    QTest::newRow("4..4 at end") << 4 << 4 << QList<quint32>{};
}

void TestTLstream::subStream()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<quint32>, expected);
    TLstream s = streamOf({10, 20, 30, 40});
    s.moveReadCursor(1);
    TLstream sub = s.subStream(from, to);
    QCOMPARE(words(sub), expected);
    QCOMPARE(sub.readCursor(), 0);
    QCOMPARE(sub.writeCursor(), 0);
    // A copy: writing into it leaves the original alone.
    if (sub.size() > 0) {
        // The write cursor of the new stream is 0, so 99 replaces its first word. For 1..3 that
        // was 20, and s must still hold 20 at word 1.
        sub << 99;
        QCOMPARE(s.constData()[from], int(expected.first()));
    }
}

void TestTLstream::copySharesUntilWrite()
{
    TLstream a = streamOf({1, 2, 3});
    a.moveReadCursor(1);
    // A copy takes both cursors along; afterwards they move independently.
    TLstream b = a;
    QCOMPARE(b.readCursor(), 1);
    QCOMPARE(b.writeCursor(), 3);
    // This compares the addresses and not the words, so it proves that both streams use the same
    // storage.
    QCOMPARE(a.constData(), b.constData());  // shared words
    b.moveWriteCursor(0);
    b << 7;  // in place: detaches first
    QVERIFY(a.constData() != b.constData());
    QCOMPARE(words(a), (QList<quint32>{1, 2, 3}));
    QCOMPARE(words(b), (QList<quint32>{7, 2, 3}));
    // The source writes after being copied by assignment.
    TLstream c;
    // Here the source writes instead of the copy. Whichever side writes first must detach, or c
    // would see the 8.
    c = a;
    a.moveWriteCursor(2);
    a << 8;
    QCOMPARE(words(c), (QList<quint32>{1, 2, 3}));
    QCOMPARE(words(a), (QList<quint32>{1, 2, 8}));
    // Byte strings and data() detach too.
    TLstream d = a;
    d.moveWriteCursor(0);
    d << std::string("x");
    QCOMPARE(words(a), (QList<quint32>{1, 2, 8}));
    TLstream e = a;
    // data() hands out writable words, so the call itself has to detach: the stream can't see what
    // is later written through the pointer.
    e.data()[0] = 5;
    QCOMPARE(words(a), (QList<quint32>{1, 2, 8}));
    QCOMPARE(e.constData()[0], 5);
}

void TestTLstream::readOnlyIndexDoesNotDetach()
{
    TLstream a = streamOf({0x11, 0x22});
    TLstream b = a;
    const int* shared = a.constData();
    // Without std::as_const the writable overload would run and detach b, and the address checks
    // below would fail.
    QCOMPARE(std::as_const(b)[b.readCursor()], 0x11);
    QCOMPARE(std::as_const(b)[1], 0x22);
    QCOMPARE(b.constData(), shared);
    QCOMPARE(a.constData(), shared);
}

void TestTLstream::writableIndexDetaches()
{
    TLstream a = streamOf({0x11, 0x22});
    TLstream b = a;
    b[1] = 0x33;
    QVERIFY(a.constData() != b.constData());
    QCOMPARE(words(a), (QList<quint32>{0x11, 0x22}));
    QCOMPARE(words(b), (QList<quint32>{0x11, 0x33}));
    // Further in-place writes go to b's own words.
    b.moveWriteCursor(0);
    b << 0x44;
    QCOMPARE(words(a), (QList<quint32>{0x11, 0x22}));
    QCOMPARE(words(b), (QList<quint32>{0x44, 0x33}));
}

void TestTLstream::moveLeavesSourceEmpty()
{
    TLstream a = streamOf({1, 2});
    a.moveReadCursor(1);
    // The words and cursors move to b, and a is left empty with both cursors at 0.
    TLstream b(std::move(a));
    QCOMPARE(words(b), (QList<quint32>{1, 2}));
    QCOMPARE(b.readCursor(), 1);
    QCOMPARE(a.size(), 0);
    QCOMPARE(a.readCursor(), 0);
    QCOMPARE(a.writeCursor(), 0);
    TLstream c;
    c = std::move(b);
    QCOMPARE(words(c), (QList<quint32>{1, 2}));
    QCOMPARE(b.size(), 0);
    // The moved-from stream is usable.
    b << 3;
    QCOMPARE(words(b), (QList<quint32>{3}));
}

void TestTLstream::resizeKeepsCursors()
{
    TLstream s = streamOf({1, 2});
    s.moveReadCursor(1);
    // Growing adds zero words at the end and leaves the write cursor at 2, so it now stands inside
    // the content and a write would overwrite.
    s.resize(4);
    QCOMPARE(words(s), (QList<quint32>{1, 2, 0, 0}));
    QCOMPARE(s.readCursor(), 1);
    QCOMPARE(s.writeCursor(), 2);
    s.resize(2);
    QCOMPARE(words(s), (QList<quint32>{1, 2}));
    // Presize, fill a header word by index, write after it.
    TLstream out;
    out.resize(3);
    out[0] = 0x55;
    // Writing by index does not move the write cursor, which is still 0. Without this step the 6
    // would replace the header word.
    out.moveWriteCursor(1);
    out << 6 << 7;
    QCOMPARE(words(out), (QList<quint32>{0x55, 6, 7}));
    QCOMPARE(out.size(), 3);
}

void TestTLstream::writeAfterShrinkBelowCursor()
{
    // A caller that shrank the stream without moving the cursor does not
    // make a write go out of bounds.
    TLstream s = streamOf({1, 2, 3, 4});
    s.moveReadCursor(3);
    // The cursors stay at 3 and 4 although the size is now 1, so the checks for the end must also
    // catch a cursor beyond it.
    s.resize(1);
    CHECK_THROWS(s.readOneUnit(), "TLstream::readOneUnit : [EOS]");
    std::string x;
    CHECK_THROWS(s >> x, "TLstream::operator>>(string) : [EOS]");
    // The write goes to word 4, where the cursor still stands. The stream grows to 5 words, and
    // words 1 to 3 become zero instead of showing their old values 2, 3 and 4.
    s << 9;
    QCOMPARE(words(s), (QList<quint32>{1, 0, 0, 0, 9}));
}

// A run of words at the write cursor: in place, across the end, past an end
// left behind by a shrink, and in a view.
void TestTLstream::writeWords_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("viewFrom");  // -1: the stream itself
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QList<quint32>>("expected");

    QTest::newRow("empty") << 0 << -1 << 0 << QList<quint32>{7, 8, 9};
    QTest::newRow("in place") << 5 << -1 << 1 << QList<quint32>{1, 7, 8, 9, 5};
    // The run starts at word 2 of 4: 7 and 8 overwrite, and 9 is appended.
    QTest::newRow("across the end") << 4 << -1 << 2 << QList<quint32>{1, 2, 7, 8, 9};
    QTest::newRow("at the end") << 2 << -1 << 2 << QList<quint32>{1, 2, 7, 8, 9};
    QTest::newRow("in a view") << 4 << 1 << 0 << QList<quint32>{7, 8, 9};
    // The view holds 2 and 3, and the cursor counts from the start of the view. 7 replaces 3,
    // while 8 and 9 go behind the view's end.
    QTest::newRow("past a view's end") << 3 << 1 << 1 << QList<quint32>{2, 7, 8, 9};
}

void TestTLstream::writeWords()
{
    QFETCH(int, size);
    QFETCH(int, viewFrom);
    QFETCH(int, cursor);
    QFETCH(QList<quint32>, expected);
    TLstream base;
    // Each word is its position plus one, so the expected lists show which words were replaced.
    for (int i = 1; i <= size; ++i)
        base << i;
    const QList<quint32> before = words(base);
    // Both forms share their words with base, so the write below must detach before it changes
    // anything.
    TLstream s = viewFrom < 0 ? base : base.view(viewFrom, base.size());
    s.moveWriteCursor(cursor);
    s.moveReadCursor(0);
    const int run[] = {7, 8, 9};
    s.writeWords(run, 3);
    QCOMPARE(words(s), expected);
    QCOMPARE(s.writeCursor(), cursor + 3);
    QCOMPARE(s.readCursor(), 0);
    QCOMPARE(words(base), before);  // shared words are never written

    // The same words one by one.
    TLstream one = viewFrom < 0 ? base : base.view(viewFrom, base.size());
    one.moveWriteCursor(cursor);
    one << 7 << 8 << 9;
    QCOMPARE(words(one), expected);

    // An empty run moves nothing.
    s.writeWords(nullptr, 0);
    QCOMPARE(words(s), expected);
    QCOMPARE(s.writeCursor(), cursor + 3);
}

void TestTLstream::writeWordsDetaches()
{
    TLstream a = streamOf({1, 2, 3, 4});
    TLstream b = a;
    b.moveWriteCursor(1);
    // writeSpace returns a pointer to the two words at the write cursor and moves the cursor
    // behind them; the caller fills them afterwards. It must therefore detach before returning, or
    // the two stores would land in a's words.
    int* space = b.writeSpace(2);
    QVERIFY(space != a.constData() + 1);
    space[0] = 5;
    space[1] = 6;
    QCOMPARE(words(a), (QList<quint32>{1, 2, 3, 4}));
    QCOMPARE(words(b), (QList<quint32>{1, 5, 6, 4}));
    QCOMPARE(b.writeCursor(), 3);
    // Its own words now: written in place.
    const int* own = b.constData();
    b.moveWriteCursor(0);
    // Nothing shares b's words any more, so the address must stay the same: a second copy would be
    // wasted work.
    b.writeSpace(1)[0] = 9;
    QCOMPARE(b.constData(), own);
    QCOMPARE(words(b), (QList<quint32>{9, 5, 6, 4}));

    // Past the end left by a shrink: the gap is zero.
    TLstream c = streamOf({1, 2, 3});
    c.moveWriteCursor(3);
    // The write cursor stays at 3, two words past the new end. The run lands at words 3 and 4, and
    // words 1 and 2 are filled with zero.
    c.resize(1);
    const int run[] = {4, 5};
    c.writeWords(run, 2);
    QCOMPARE(words(c), (QList<quint32>{1, 0, 0, 4, 5}));
}

void TestTLstream::writeSpaceRefusesBadSizes()
{
    TLstream s = streamOf({1, 2});
    s.moveWriteCursor(1);
    const StreamState before(s);
    CHECK_THROWS(s.writeSpace(-1), "TLstream::writeSpace : [invalid size]");
    QVERIFY(StreamState(s) == before);
    // With the write cursor at 1 the new end would not fit into an int, so the size has to be
    // refused before the sum is formed.
    CHECK_THROWS(s.writeSpace(std::numeric_limits<int>::max()),
                 "TLstream::writeSpace : [invalid size]");
    QVERIFY(StreamState(s) == before);
    const int run[] = {3};
    // The message names writeSpace because writeWords leaves the size check to it.
    CHECK_THROWS(s.writeWords(run, -1), "TLstream::writeSpace : [invalid size]");
    QVERIFY(StreamState(s) == before);
}

void TestTLstream::view_data()
{
    subStream_data();
}

void TestTLstream::view()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<quint32>, expected);
    TLstream s = streamOf({10, 20, 30, 40});
    s.moveReadCursor(1);
    const TLstream v = s.view(from, to);
    QCOMPARE(words(v), expected);
    QCOMPARE(v.size(), to - from);
    QCOMPARE(v.byteSize(), (to - from) * 4);
    QCOMPARE(v.readCursor(), 0);
    QCOMPARE(v.writeCursor(), 0);
    if (v.size() > 0)
        QCOMPARE(v.constData(), s.constData() + from);  // nothing copied
    QCOMPARE(s.readCursor(), 1);
    QCOMPARE(words(s), (QList<quint32>{10, 20, 30, 40}));
}

// Reads, peeks, byte strings and dumps of a view end at its last word, though
// the shared words go on.
void TestTLstream::viewStaysInItsRange()
{
    // Word 1 starts a byte string of 8 bytes that runs into word 3.
    const TLstream s = streamOf({0x11, 0x00636208u, 0x22, 0x33, 0x44});
    TLstream v = s.view(1, 3);
    QCOMPARE(v.toByteArray(), s.toByteArray().mid(4, 8));
    QCOMPARE(v.toHexString(false), QStringLiteral("0063620800000022"));
    CHECK_THROWS((void)std::as_const(v)[2], "TLstream::operator[] : [invalid position]");
    CHECK_THROWS(v.moveReadCursor(3), "TLstream::moveReadCursor : [invalid position]");
    std::string x = "keep";
    // The missing bytes do exist in the shared storage, right behind the view. Reading must stop
    // at the view's end and leave both the target string and the cursor alone.
    CHECK_THROWS(v >> x, "TLstream::operator>>(string) : [EOS]");
    QCOMPARE(x, std::string("keep"));
    QCOMPARE(v.readCursor(), 0);
    int w = 0;
    v >> w;
    QCOMPARE(quint32(w), 0x00636208u);
    QCOMPARE(v.readOneUnit(), 0x22);
    CHECK_THROWS(v >> w, "TLstream::operator>> : [EOS]");
    CHECK_THROWS(v.readOneUnit(), "TLstream::readOneUnit : [EOS]");
    // The whole string fits in a wider view.
    TLstream wide = s.view(1, 4);
    wide >> x;
    // Two bytes follow "bc" in word 1 only as far as its end: 62 63 00, then 22 00 00 00 from word
    // 2 and 33 from word 3, 8 bytes in all.
    QCOMPARE(x, std::string("bc\0\x22\0\0\0\x33", 8));
    QCOMPARE(wide.readCursor(), 3);
}

// Every change to a view leaves the source alone, and changes to the source
// leave the view alone.
void TestTLstream::viewWrites_data()
{
    QTest::addColumn<StreamOp>("op");
    QTest::addColumn<QList<quint32>>("expected");
    QTest::newRow("word in place")
        << StreamOp([](TLstream& v) { v << 7; }) << QList<quint32>{7, 30};
    // The view's end lies in the middle of the source, where 40 is stored. An append must move the
    // view to its own words instead of overwriting that 40.
    QTest::newRow("word appended") << StreamOp([](TLstream& v) {
        v.moveWriteCursor(2);
        v << 7;
    }) << QList<quint32>{20, 30, 7};
    // 20 is 14 00 00 00 in memory. The first three bytes become 02 61 62, and the fourth keeps its
    // old value, which is zero here.
    QTest::newRow("byte string") << StreamOp([](TLstream& v) { v << std::string("ab"); })
                                 << QList<quint32>{0x00626102u, 30};
    // 5 bytes starting at word 1 overwrite the 30 and add one word: 04 61 62 63, then 64 and zero
    // padding.
    QTest::newRow("byte string appended") << StreamOp([](TLstream& v) {
        v.moveWriteCursor(1);
        v << std::string("abcd");
    }) << QList<quint32>{20, 0x63626104u, 0x64u};
    QTest::newRow("writable index")
        << StreamOp([](TLstream& v) { v[1] = 7; }) << QList<quint32>{20, 7};
    QTest::newRow("data()") << StreamOp([](TLstream& v) { v.data()[0] = 7; })
                            << QList<quint32>{7, 30};
    // The added word must be 0 and not the 40 that follows in the shared storage.
    QTest::newRow("resize larger")
        << StreamOp([](TLstream& v) { v.resize(3); }) << QList<quint32>{20, 30, 0};
    QTest::newRow("resize smaller, then append") << StreamOp([](TLstream& v) {
        v.resize(1);
        v.moveWriteCursor(1);
        v << 7;
    }) << QList<quint32>{20, 7};
    QTest::newRow("fromByteArray")
        << StreamOp([](TLstream& v) { v.fromByteArray(QByteArray("\x07\0\0\0", 4)); })
        << QList<quint32>{7};
}

void TestTLstream::viewWrites()
{
    QFETCH(StreamOp, op);
    QFETCH(QList<quint32>, expected);
    const QList<quint32> source{10, 20, 30, 40};
    TLstream s = streamOf(source);
    TLstream v = s.view(1, 3);
    op(v);
    QCOMPARE(words(v), expected);
    QCOMPARE(words(s), source);
    // The other way round.
    TLstream t = streamOf(source);
    TLstream u = t.view(1, 3);
    // Now the source is changed while a view of it exists, and the view must still show the old
    // words.
    op(t);
    QCOMPARE(words(u), (QList<quint32>{20, 30}));
    // A view that outlives its source keeps its words.
    TLstream kept;
    {
        const TLstream gone = streamOf(source);
        // The source is destroyed at the end of this block, so the view has to keep the shared
        // words alive by itself.
        kept = gone.view(2, 4);
    }
    kept << 7;
    QCOMPARE(words(kept), (QList<quint32>{7, 40}));
}

void TestTLstream::viewOfView()
{
    const TLstream s = streamOf({10, 20, 30, 40, 50});
    const TLstream outer = s.view(1, 5);
    // Positions count from the start of outer: its word 1 is word 2 of s, so inner is {30, 40}.
    const TLstream inner = outer.view(1, 3);
    QCOMPARE(words(inner), (QList<quint32>{30, 40}));
    QCOMPARE(inner.constData(), s.constData() + 2);
    // The limit is the view's own size. outer has 4 words, so 5 is refused, though the same bounds
    // would be valid on s.
    CHECK_THROWS(outer.view(2, 5), "TLstream::view : [invalid position]");
    QCOMPARE(words(inner.subStream(1, 2)), (QList<quint32>{40}));
    // A copy of a view is the same view.
    TLstream copy = inner;
    QCOMPARE(words(copy), (QList<quint32>{30, 40}));
    QCOMPARE(copy.constData(), inner.constData());
}

// Offset and count are in bytes. The "shared" column is true where the range is not empty and both
// numbers are multiples of 4, since a stream can share nothing but whole words.
void TestTLstream::bytesAt_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<quint32>>("expected");
    QTest::addColumn<bool>("shared");
    // Source words 0x04030201 0x08070605 0x0c0b0a09 0x100f0e0d.
    QTest::newRow("whole words") << 4 << 8 << QList<quint32>{0x08070605u, 0x0c0b0a09u} << true;
    QTest::newRow("everything") << 0 << 16
                                << QList<quint32>{0x04030201u, 0x08070605u, 0x0c0b0a09u,
                                                  0x100f0e0du}
                                << true;
    // The range starts on a word boundary but takes two bytes of its second word. The other two
    // must read as zero, so 0x0c0b0a09 becomes 0x00000a09 and the words have to be copied.
    QTest::newRow("part of a word, zero-padded")
        << 4 << 6 << QList<quint32>{0x08070605u, 0x00000a09u} << false;
    // Bytes 1 to 8 are 02 to 09, so each new word is put together from two source words.
    QTest::newRow("off a word boundary")
        << 1 << 8 << QList<quint32>{0x05040302u, 0x09080706u} << false;
    QTest::newRow("last byte") << 15 << 1 << QList<quint32>{0x10u} << false;
    QTest::newRow("nothing") << 16 << 0 << QList<quint32>{} << false;
}

void TestTLstream::bytesAt()
{
    QFETCH(int, offset);
    QFETCH(int, count);
    QFETCH(QList<quint32>, expected);
    QFETCH(bool, shared);
    TLstream s = streamOf({0x04030201u, 0x08070605u, 0x0c0b0a09u, 0x100f0e0du});
    s.moveReadCursor(2);
    const TLstream b = s.bytesAt(offset, count);
    QCOMPARE(words(b), expected);
    QCOMPARE(b.readCursor(), 0);
    QCOMPARE(b.writeCursor(), 0);
    // An empty result has no storage to compare, so it counts as not shared.
    QCOMPARE(b.size() > 0 && b.constData() == s.constData() + offset / 4, shared);
    QCOMPARE(s.readCursor(), 2);
    // The same range among others gives the same stream.
    const TLstream::ByteRange ranges[] = {{0, 4}, {offset, count}, {3, 2}};
    TLstream out[3];
    s.bytesAtEach(ranges, 3, out);
    QCOMPARE(words(out[1]), expected);
    QCOMPARE(out[1].readCursor(), 0);
    QCOMPARE(out[1].writeCursor(), 0);
    QCOMPARE(out[1].size() > 0 && out[1].constData() == s.constData() + offset / 4, shared);
    QCOMPARE(words(out[0]), (QList<quint32>{0x04030201u}));
    QCOMPARE(words(out[2]), (QList<quint32>{0x0504u}));
}

// Streams made together from a view: the shared ones outlive the source,
// each write stays in its own stream, and a bad range sets none.
void TestTLstream::bytesAtEach()
{
    const QList<quint32> source{1, 2, 3, 4, 5, 6};
    TLstream out[5];
    {
        const TLstream whole = streamOf(source);
        const TLstream s = whole.view(1, 6);  // 2 3 4 5 6
        // Byte offsets count from the start of the view, which is 20 bytes long. {2, 4} is off a
        // word boundary: the bytes 00 00 03 00 give the copied word 0x00030000. The first, second
        // and last ranges overlap in the same shared words.
        const TLstream::ByteRange ranges[] = {{0, 8}, {4, 4}, {2, 4}, {8, 0}, {0, 20}};
        s.bytesAtEach(ranges, 5, out);
        QCOMPARE(out[0].constData(), s.constData());
        QCOMPARE(out[1].constData(), s.constData() + 1);
        QCOMPARE(out[4].constData(), s.constData());
        // The first range is valid and the second ends at 24 of 20 bytes. The ranges must be
        // checked before any result is set, or untouched[0] would already have changed.
        const TLstream::ByteRange bad[] = {{0, 4}, {16, 8}};
        TLstream untouched[2] = {streamOf({9}), streamOf({9})};
        CHECK_THROWS(s.bytesAtEach(bad, 2, untouched), "TLstream::bytesAt : [invalid position]");
        QCOMPARE(words(untouched[0]), (QList<quint32>{9}));
        QCOMPARE(words(untouched[1]), (QList<quint32>{9}));
    }
    QCOMPARE(words(out[0]), (QList<quint32>{2, 3}));
    QCOMPARE(words(out[1]), (QList<quint32>{3}));
    QCOMPARE(words(out[2]), (QList<quint32>{0x00030000u}));
    QCOMPARE(words(out[3]), QList<quint32>());
    QCOMPARE(words(out[4]), (QList<quint32>{2, 3, 4, 5, 6}));
    // out[0], out[1] and out[4] still share words here. Writing to the first two must detach each
    // of them, so out[0] keeps its 3 when out[1] changes that same word to 8.
    out[0] << 7;
    out[1][0] = 8;
    QCOMPARE(words(out[0]), (QList<quint32>{7, 3}));
    QCOMPARE(words(out[1]), (QList<quint32>{8}));
    QCOMPARE(words(out[4]), (QList<quint32>{2, 3, 4, 5, 6}));
    // Nothing to share: an empty source.
    const TLstream none;
    const TLstream::ByteRange empty[] = {{0, 0}};
    TLstream e[1];
    none.bytesAtEach(empty, 1, e);
    QCOMPARE(e[0].size(), 0);
}

// Creates main() with a QCoreApplication and no GUI. The generated moc file has to be included
// below because a class with Q_OBJECT is defined in this source file; without it the program would
// not link.
QTEST_GUILESS_MAIN(TestTLstream)
#include "tst_tlstream.moc"
