// The fake random source below replaces OpenSSL's generator through the
// (deprecated) method table, to reach the edge values of randomInt.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>

#include <time.h>

#include "app/core/applog.h"
#include "app/core/gzip.h"
#include "app/core/hashing.h"
#include "app/core/mimetypes.h"
#include "app/core/numbers.h"
#include "app/core/patterns.h"
#include "app/core/textutils.h"
#include "config/deployment.h"

using Coordinates = std::pair<double, double>;
using PatternFunction = QString (*)();
// QTest columns store their values as metatypes; this lets patterns_data put a function pointer
// into a row and patterns fetch it.
Q_DECLARE_METATYPE(PatternFunction)

namespace {

// The seed fixes the bytes, so a failing row can be repeated exactly. The bytes hardly compress,
// which the tests use where the compressed data has to be about as long as the plain data.
QByteArray randomData(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray data(size, Qt::Uninitialized);
    for (char& c : data)
        c = char(generator.bounded(256));
    return data;
}

// Lines differ only in their number, so the text compresses well. The cut to the exact size may
// fall inside a line, and a shorter text is a prefix of a longer one.
QByteArray textData(qsizetype size)
{
    QByteArray data;
    for (int i = 0; data.size() < size; ++i)
        data += "line " + QByteArray::number(i) + " of some compressible text\n";
    data.truncate(size);
    return data;
}

// Compresses in a single call: windowBits 15 writes a zlib stream, 15 + 16 a gzip stream, and
// level 0 stores the bytes as they are. A failure gives an empty array, so tests check that their
// input is not empty before they trust a result.
QByteArray deflateWith(const QByteArray& input, int windowBits, int level = Z_DEFAULT_COMPRESSION)
{
    z_stream s{};
    if (deflateInit2(&s, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound needs the initialized stream, as the bound depends on its wrapper and level.
    // With that much room, one deflate call with Z_FINISH can reach the end of the stream.
    QByteArray out(qsizetype(deflateBound(&s, uLong(input.size()))), Qt::Uninitialized);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    s.avail_in = uInt(input.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    const int ret = deflate(&s, Z_FINISH);
    out.resize(qsizetype(s.total_out));
    deflateEnd(&s);
    return ret == Z_STREAM_END ? out : QByteArray();
}

// A zlib stream of `zeros` zero bytes, compressed hard, then `noise` stored
// byte for byte.
QByteArray zerosThenStored(const QByteArray& zeros, const QByteArray& noise)
{
    z_stream s{};
    if (deflateInit2(&s, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // Room for both parts: 12000 zeros and 3000 noise bytes get 120 + 3000 + 1000 = 4120 bytes.
    // The zeros shrink to far less than a hundredth plus the spare 1000.
    QByteArray out(qsizetype(zeros.size() / 100 + noise.size() + 1000), Qt::Uninitialized);
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
    s.avail_in = uInt(zeros.size());
    // The sync flush writes out everything held back for the zeros before the level changes to 0.
    // From there on the noise goes into stored blocks, so its bytes can be found unchanged in the
    // output.
    bool ok = deflate(&s, Z_SYNC_FLUSH) == Z_OK && deflateParams(&s, 0, Z_DEFAULT_STRATEGY) == Z_OK;
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(noise.constData()));
    s.avail_in = uInt(noise.size());
    ok = ok && deflate(&s, Z_FINISH) == Z_STREAM_END;
    out.resize(qsizetype(s.total_out));
    deflateEnd(&s);
    return ok ? out : QByteArray();
}

// A zlib stream of `count` zero bytes, compressed from a small buffer so that
// the plain bytes are never held.
QByteArray zlibOfZeros(qsizetype count)
{
    z_stream s{};
    if (deflateInit2(&s, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    const QByteArray chunk(64 * 1024, '\0');
    QByteArray out;
    char buffer[16 * 1024];
    int ret = Z_OK;
    qsizetype left = count;
    // Runs at least once, so a count of 0 would still produce a complete, empty stream.
    do {
        const qsizetype now = std::min(left, chunk.size());
        // The rest is reduced before deflate is called, so the last chunk sees 0 left and finishes
        // the stream. For 10000000 zeros, 152 full chunks of 65536 go first and the 153rd holds
        // the remaining 38528.
        left -= now;
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.constData()));
        s.avail_in = uInt(now);
        // A completely filled buffer may mean that more output is waiting, so the same step
        // repeats until some room is left over. Only then may the input pointer be set to a new
        // chunk.
        do {
            s.next_out = reinterpret_cast<Bytef*>(buffer);
            s.avail_out = sizeof(buffer);
            ret = deflate(&s, left == 0 ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer, qsizetype(sizeof(buffer) - s.avail_out));
        } while (s.avail_out == 0);
    } while (left > 0);
    deflateEnd(&s);
    return ret == Z_STREAM_END ? out : QByteArray();
}

// A field of /proc/self/status in KiB (VmRSS, VmHWM); -1 if missing.
qint64 statusKiB(const QByteArray& name)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        // The colon belongs to the match, so a field whose name merely starts the same is passed
        // over. What follows looks like "  1234 kB"; trimmed and split at the blank, its first
        // part is the number.
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The reference value for the hash tests, computed by OpenSSL directly. The result holds the raw
// digest bytes, 16 for MD5 and 20 for SHA-1, not hex text.
QByteArray evpDigest(const EVP_MD* md, const QByteArray& data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.constData(), size_t(data.size()), out, &size, md, nullptr);
    return QByteArray(reinterpret_cast<const char*>(out), int(size));
}

// Random source handing out prepared bytes.
QByteArray fakeRandom;
// Takes the prepared bytes from the front and removes them, so an empty fakeRandom afterwards
// proves that they were used. With too few bytes left it reports failure by returning 0 and leaves
// the buffer untouched.
int fakeRandomBytes(unsigned char* buffer, int length)
{
    if (fakeRandom.size() < length)
        return 0;
    std::memcpy(buffer, fakeRandom.constData(), size_t(length));
    fakeRandom.remove(0, length);
    return 1;
}
int fakeRandomStatus()
{
    return 1;
}
// The table's order is seed, bytes, cleanup, add, pseudorandom bytes, status. Both byte functions
// lead to the same fake, so it does not matter which one a caller ends up in.
const RAND_METHOD fakeRandMethod = {nullptr, fakeRandomBytes, nullptr,
                                    nullptr, fakeRandomBytes, fakeRandomStatus};

// The part of this program that runs in the child process started by runChild. It prints one line
// for the parent to compare and returns 0; an unknown mode returns 2, which main takes as a sign
// to run the tests as usual.
int childMode(const char* mode)
{
    if (std::strcmp(mode, "--week-days") == 0) {
        QStringList days;
        for (qint32 d : crv::base::weekDays())
            days.append(QString::number(d));
        std::printf("%s\n", qPrintable(days.join(',')));
        return 0;
    }
    if (std::strcmp(mode, "--timestamped") == 0) {
        // 1714555800 is 2024-05-01 09:30:00 UTC, so the printed path depends on the time zone the
        // child was started with, and the month names on its locale.
        const QString path = crv::base::timestampedFilePath("/f", "screenshot", "png", 1714555800);
        const QDateTime may = QDateTime::fromSecsSinceEpoch(1714555800);
        std::printf("%s %s %s\n", qPrintable(path),
                    qPrintable(crv::base::formatDateTimeEnglish(may, "MMMM")),
                    qPrintable(crv::formatDateTime(may, "MMMM")));
        return 0;
    }
    return 2;
}

// Runs this same program again with other environment variables, because the locale and the time
// zone are taken from the environment of a process and changing them here could affect the other
// tests. A child that hangs, does not start or returns nonzero yields "child failed", which then
// shows up in the failed comparison.
QByteArray runChild(const QString& mode, const QStringList& environment)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LANGUAGE can take precedence over LC_ALL when the language is chosen, so a value inherited
    // from the tester's session could spoil the rows.
    env.remove("LANGUAGE");
    for (const QString& entry : environment) {
        // Entries have the form NAME=value and are split at the first equals sign, so the value
        // itself may contain more of them.
        const qsizetype eq = entry.indexOf('=');
        env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {mode});
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return "child failed";
    return child.readAllStandardOutput().trimmed();
}

}  // namespace

// QTest runs the private slots in the order of their declaration. A slot whose name ends in _data
// fills the table for the slot of the same name without that ending, which then runs once per row.
class TestHelpers : public QObject {
    Q_OBJECT

private slots:
    // Runs once after the last test. Until then, the uncompress tests attach their spies to the
    // log instance, so it must not go earlier.
    void cleanupTestCase() { crv::AppLog::deleteInstance(); }

    void crc32_data();
    void crc32();
    void sha1_data();
    void sha1();
    void fileMd5_data();
    void fileMd5();
    void md5_data();
    void md5();

    void uncompress_data();
    void uncompress();
    void uncompressGzipFile();
    void uncompressTruncated_data();
    void uncompressTruncated();
    void uncompressEveryCut();
    void uncompressCutAtBufferEnd();
    void uncompressGarbage_data();
    void uncompressGarbage();
    void uncompressLimit_data();
    void uncompressLimit();
    void uncompressBomb_data();
    void uncompressBomb();

    void factorizePq_data();
    void factorizePq();
    void bigEndianToUInt64_data();
    void bigEndianToUInt64();
    void uint32ToBigEndian_data();
    void uint32ToBigEndian();
    void randomBytes();
    void randomInt_data();
    void randomInt();
    void nextLocalId();

    void mimeTypeName();
    void emailPatternText();
    void patterns_data();
    void patterns();
    void parseCoordinates_data();
    void parseCoordinates();
    void mapLink_data();
    void mapLink();

    void uniqueFileName_data();
    void uniqueFileName();
    void uniqueFileNameAllTaken();
    void partialFilePath_data();
    void partialFilePath();
    void uniqueFileNameSkipsClaims_data();
    void uniqueFileNameSkipsClaims();
    void splitFileName_data();
    void splitFileName();
    void timestampedFilePath_data();
    void timestampedFilePath();
    void formatDateTime();
    void weekDays_data();
    void weekDays();
    void counterText_data();
    void counterText();
    void firstLetter_data();
    void firstLetter();
};

void TestHelpers::crc32_data()
{
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte") << QByteArray("a");
    QTest::newRow("abc") << QByteArray("abc");
    QTest::newRow("check string") << QByteArray("123456789");
    QTest::newRow("7 bytes") << randomData(7, 1);
    QTest::newRow("1001 bytes") << randomData(1001, 2);
    QTest::newRow("4096 bytes") << randomData(4096, 3);
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    QTest::newRow("all byte values") << all;
}

void TestHelpers::crc32()
{
    QFETCH(QByteArray, data);
    // The leading :: selects zlib's function; inside this class the plain name would mean the test
    // method itself.
    const quint32 zlibValue =
        quint32(::crc32(0L, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    QCOMPARE(crv::base::crc32(data.constData(), qint32(data.size())), zlibValue);
    if (data == "123456789")
        QCOMPARE(crv::base::crc32(data.constData(), 9), 0xCBF43926u);
    // The pointer refers to real bytes here, so the 0 comes from the length alone.
    if (data.isEmpty())
        QCOMPARE(crv::base::crc32("abc", 0), 0u);
    // Only `length` bytes count.
    if (data.size() > 1) {
        // Stops one byte short of the data. A version that read on to the end of the array would
        // give a different checksum.
        const qint32 part = qint32(data.size() - 1);
        QCOMPARE(crv::base::crc32(data.constData(), part),
                 quint32(::crc32(0L, reinterpret_cast<const Bytef*>(data.constData()), part)));
    }
}

void TestHelpers::sha1_data()
{
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("abc") << QByteArray("abc");
    QTest::newRow("1 MiB") << randomData(1 << 20, 4);
}

void TestHelpers::sha1()
{
    QFETCH(QByteArray, data);
    // Two bytes more than a SHA-1 digest needs, all preset to 0x5a. If the function wrote past its
    // 20 bytes, the last two would most likely change.
    QByteArray out(22, '\x5a');
    crv::base::sha1(data.constData(), data.size(), out.data());
    QCOMPARE(out.right(2), QByteArray("\x5a\x5a"));  // exactly 20 bytes written
    out.chop(2);
    QCOMPARE(out, evpDigest(EVP_sha1(), data));
    // Two independent libraries must agree with the result, and the published digest of "abc"
    // below also guards against a mistake in the references.
    QCOMPARE(out, QCryptographicHash::hash(data, QCryptographicHash::Sha1));
    if (data == "abc")
        QCOMPARE(out.toHex(), QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d"));
}

void TestHelpers::fileMd5_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");

    // A missing file is expected to hash like an empty one, so a caller cannot tell the two cases
    // apart from the digest.
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("abc") << QByteArray("abc") << true;
    // With a reader that works in blocks whose size divides 4 MiB, the first of these files ends
    // exactly with a full block, while the next leaves a rest of 3 bytes.
    QTest::newRow("4 MiB exactly") << randomData(4 * 1024 * 1024, 5) << true;
    QTest::newRow("4 MiB + 3") << randomData(4 * 1024 * 1024 + 3, 6) << true;
}

void TestHelpers::fileMd5()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);

    QTemporaryDir dir;
    const QString path = dir.filePath("file.bin");
    // The block closes the file before fileMd5 opens it by path. Without that, the last bytes
    // could still sit in the write buffer and be missing from the digest.
    if (exists) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(content), content.size());
    }
    const QString expected = QString::fromLatin1(evpDigest(EVP_md5(), content).toHex());
    QCOMPARE(crv::base::fileMd5(path), expected);
    if (content.isEmpty())
        QCOMPARE(expected, "d41d8cd98f00b204e9800998ecf8427e");
    if (content == "abc")
        QCOMPARE(expected, "900150983cd24fb0d6963f7d28e17f72");
}

void TestHelpers::md5_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QByteArray>("bytes");  // little-endian

    QTest::newRow("zero") << qint64(0) << QByteArray(8, '\0');
    QTest::newRow("one") << qint64(1) << QByteArray::fromHex("0100000000000000");
    // The number is hashed as its 8 bytes with the lowest first: 0x0102030405060708 becomes 08 07
    // 06 05 04 03 02 01. Any other byte order would give a different digest.
    QTest::newRow("pattern") << qint64(0x0102030405060708)
                             << QByteArray::fromHex("0807060504030201");
    QTest::newRow("minus one") << qint64(-1) << QByteArray(8, '\xff');
    // Only the sign bit is set, so it lands in the last of the 8 bytes as 80.
    QTest::newRow("minimum") << qint64(LLONG_MIN) << QByteArray::fromHex("0000000000000080");
}

void TestHelpers::md5()
{
    QFETCH(qint64, value);
    QFETCH(QByteArray, bytes);
    const QByteArray digest = crv::base::md5(value);
    QCOMPARE(digest.size(), 16);
    QCOMPARE(digest, evpDigest(EVP_md5(), bytes));
}

void TestHelpers::uncompress_data()
{
    QTest::addColumn<QByteArray>("compressed");
    QTest::addColumn<QByteArray>("plain");

    const QByteArray hello = "hello, world";
    const QByteArray text = textData(300000);
    const QByteArray noise = randomData(10000, 7);
    const QByteArray block = textData(512);
    const QByteArray blocks = textData(1024);
    QTest::newRow("gzip, short") << deflateWith(hello, 15 + 16) << hello;
    QTest::newRow("zlib, short") << deflateWith(hello, 15) << hello;
    QTest::newRow("gzip, text") << deflateWith(text, 15 + 16) << text;
    QTest::newRow("zlib, text") << deflateWith(text, 15) << text;
    QTest::newRow("gzip, random") << deflateWith(noise, 15 + 16) << noise;
    QTest::newRow("zlib, stored") << deflateWith(noise, 15, 0) << noise;
    // These plain sizes meet the growing output buffer modelled in uncompressCutAtBufferEnd: it
    // starts at 512 bytes for such short input, so this row fills it exactly, and the next one
    // fills it exactly after one doubling.
    QTest::newRow("zlib, 512 bytes") << deflateWith(block, 15) << block;
    QTest::newRow("gzip, 1024 bytes") << deflateWith(blocks, 15 + 16) << blocks;
    // The stream ends before the added bytes; they must be ignored, neither decoded nor reported
    // as an error.
    QTest::newRow("trailing bytes") << deflateWith(hello, 15) + "junk" << hello;
}

void TestHelpers::uncompress()
{
    QFETCH(QByteArray, compressed);
    QFETCH(QByteArray, plain);
    QVERIFY(!compressed.isEmpty());
    // The spy collects each line logged from here on. A successful call must log nothing, so the
    // count at the end is 0.
    QSignalSpy lines(crv::AppLog::instance(), &crv::AppLog::newMessage);
    QCOMPARE(gzip::uncompress(compressed, gzip::kNoLimit), plain);
    QCOMPARE(lines.count(), 0);
}

void TestHelpers::uncompressGzipFile()
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("data.gz"));
    const QByteArray plain = textData(70000);
    // Writes the file through zlib's own file functions, so uncompress also meets a gzip header
    // that deflateWith did not make.
    gzFile out = gzopen(path.constData(), "wb9");
    QVERIFY(out);
    QCOMPARE(gzwrite(out, plain.constData(), unsigned(plain.size())), int(plain.size()));
    // gzclose writes the rest of the data and the trailer; reading the file before this would find
    // an incomplete stream.
    QCOMPARE(gzclose(out), Z_OK);

    QFile f(QFile::decodeName(path));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray file = f.readAll();
    QCOMPARE(file.left(2), QByteArray("\x1f\x8b"));
    QCOMPARE(gzip::uncompress(file, gzip::kNoLimit), plain);
}

void TestHelpers::uncompressTruncated_data()
{
    QTest::addColumn<QByteArray>("compressed");
    QTest::addColumn<QByteArray>("plain");

    const QByteArray text = textData(100000);
    const QByteArray deflated = deflateWith(text, 15 + 16);
    // The cut falls somewhere inside the compressed data, so the number of bytes decoded is not
    // known in advance. This row is therefore checked only for a nonempty, shorter prefix of the
    // text.
    QTest::newRow("half of a gzip stream") << deflated.left(deflated.size() / 2) << text;
    // Stored blocks decode byte for byte: 2 header bytes and 5 block-header
    // bytes, so these cuts end the input after exactly 1024 decoded bytes.
    const QByteArray noise = randomData(4000, 8);
    const QByteArray stored = deflateWith(noise, 15, 0);
    // 2 + 5 + 1024 = 1031 bytes of input are kept, of which the first 7 are headers. With stored
    // data the decoded size is thus known exactly and can be compared.
    QTest::newRow("cut after 1024 bytes") << stored.left(2 + 5 + 1024) << noise;
    QTest::newRow("cut after 1000 bytes") << stored.left(2 + 5 + 1000) << noise;
}

void TestHelpers::uncompressTruncated()
{
    QFETCH(QByteArray, compressed);
    QFETCH(QByteArray, plain);
    QSignalSpy lines(crv::AppLog::instance(), &crv::AppLog::newMessage);
    const QByteArray result = gzip::uncompress(compressed, gzip::kNoLimit);
    // Input that ends early is not an error for uncompress: it returns what it could decode and
    // logs nothing. Callers that need the whole data must notice the missing end by other means.
    QVERIFY(!result.isEmpty());
    QVERIFY(result.size() < plain.size());
    QVERIFY(plain.startsWith(result));
    QCOMPARE(lines.count(), 0);
    if (QByteArray(QTest::currentDataTag()) == "cut after 1024 bytes")
        QCOMPARE(result.size(), 1024);
    if (QByteArray(QTest::currentDataTag()) == "cut after 1000 bytes")
        QCOMPARE(result.size(), 1000);
}

void TestHelpers::uncompressEveryCut()
{
    // Highly compressed zeros, then stored random bytes: every cut of the
    // stream decodes to a prefix, wherever the output buffer happens to end.
    const QByteArray zeros(12000, '\0');
    const QByteArray noise = randomData(3000, 9);
    // The zeros make the output much longer than the input, which forces the buffer to grow
    // several times; the stored noise then adds one output byte for each input byte.
    const QByteArray out = zerosThenStored(zeros, noise);
    QVERIFY(!out.isEmpty());
    const QByteArray plain = zeros + noise;
    QCOMPARE(gzip::uncompress(out, gzip::kNoLimit), plain);

    QSignalSpy lines(crv::AppLog::instance(), &crv::AppLog::newMessage);
    qsizetype longest = 0;
    // Starts at one byte and stops before the full length, as the empty and the complete input are
    // checked separately.
    for (qsizetype cut = 1; cut < out.size(); ++cut) {
        const QByteArray result = gzip::uncompress(out.left(cut), gzip::kNoLimit);
        QVERIFY2(plain.startsWith(result), qPrintable(QString::number(cut)));
        QVERIFY(result.size() >= longest);  // more input never decodes less
        if (!result.isEmpty())
            longest = result.size();
        // The first cuts end in the headers or in the first compressed block, where nothing may
        // have come out yet. From 41 bytes on, some output is required.
        if (cut > 40)
            QVERIFY2(!result.isEmpty(), qPrintable(QString::number(cut)));
    }
    QVERIFY(gzip::uncompress(QByteArray(), gzip::kNoLimit).isEmpty());
    // A bare zlib header is valid as far as it goes. It counts as input that ended early, so the
    // result is empty but no line is logged.
    QVERIFY(gzip::uncompress(QByteArray::fromHex("789c"), gzip::kNoLimit).isEmpty());
    QCOMPARE(lines.count(), 0);
}

void TestHelpers::uncompressCutAtBufferEnd()
{
    // The output buffer starts at max(1.2 x input, 512) bytes and doubles when
    // full. Find a cut whose decoded prefix fills it exactly, so that the next
    // pass finds no input left: that is an early end, not an error.
    const QByteArray noise = randomData(3000, 10);
    // The compressed size of the zeros depends on zlib, so a fitting cut cannot be written down
    // beforehand and is searched for. Varying the number of zeros shifts the decoded length
    // against the buffer sizes.
    for (int zeroCount = 8000; zeroCount < 12000; ++zeroCount) {
        const QByteArray zeros(zeroCount, '\0');
        const QByteArray out = zerosThenStored(zeros, noise);
        // The stored noise is found by its first 64 bytes; everything before it belongs to the
        // headers and the compressed zeros. Each byte after this position decodes to one byte.
        const qsizetype dataStart = out.indexOf(noise.left(64));
        QVERIFY(dataStart > 0);
        for (qsizetype cut = dataStart + 1; cut < dataStart + noise.size(); ++cut) {
            const qsizetype decoded = zeroCount + cut - dataStart;
            // Repeats the buffer's growth on paper. A cut of 1000 bytes starts with 1200, then
            // 2400, 4800 and 9600; it fits if the zeros and the noise bytes before the cut make
            // 9600 together. If uncompress grows its buffer differently, this model has to change
            // with it, or the test no longer reaches its case.
            qsizetype buffer = std::max(qsizetype(double(cut) * 1.2), qsizetype(512));
            while (buffer < decoded)
                buffer *= 2;
            if (buffer != decoded)
                continue;

            QSignalSpy lines(crv::AppLog::instance(), &crv::AppLog::newMessage);
            QCOMPARE(gzip::uncompress(out.left(cut), gzip::kNoLimit),
                     (zeros + noise).left(decoded));
            QCOMPARE(lines.count(), 0);
            // One fitting cut is enough. Falling out of both loops means that the case was not
            // tested at all, which has to count as a failure.
            return;
        }
    }
    QFAIL("no cut ends at the end of the output buffer");
}

void TestHelpers::uncompressGarbage_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("code");

    QTest::newRow("text") << QByteArray("this is neither gzip nor zlib") << Z_DATA_ERROR;
    QByteArray badCrc = deflateWith(textData(5000), 15 + 16);
    // A gzip stream ends with 4 checksum bytes and 4 length bytes. The sixth byte from the end is
    // therefore the third one of the checksum, and flipping one bit in it leaves the compressed
    // data itself intact.
    badCrc[badCrc.size() - 6] = char(badCrc[badCrc.size() - 6] ^ 0x40);
    QTest::newRow("gzip with a bad checksum") << badCrc << Z_DATA_ERROR;
    // A zlib header asking for a preset dictionary (FDICT set, check bits valid).
    QTest::newRow("needs a dictionary") << QByteArray::fromHex("78bb00000001") << Z_NEED_DICT;
}

void TestHelpers::uncompressGarbage()
{
    QFETCH(QByteArray, data);
    QFETCH(int, code);
    QSignalSpy lines(crv::AppLog::instance(), &crv::AppLog::newMessage);
    // Unlike input that ends early, damaged input yields nothing at all: in the checksum row all
    // 5000 bytes decode before the error is found, and they are still dropped.
    QVERIFY(gzip::uncompress(data, gzip::kNoLimit).isEmpty());
    QCOMPARE(lines.count(), 1);
    // The first index picks the signal, the second its only checked argument, the complete log
    // line with its line break.
    const QString line = lines.at(0).at(0).toString();
    // The date and time vary, so they are matched by shape, while the message and zlib's code must
    // be exact: Z_DATA_ERROR appears as # -3, Z_NEED_DICT as # 2.
    const QRegularExpression form(
        QStringLiteral("^[A-Z][a-z]+ \\d+ \\d\\d:\\d\\d:\\d\\d,\\d{3} - ERROR "
                       "gzip::uncompress\\(\\) inflate error # %1\\n$")
            .arg(code));
    QVERIFY2(form.match(line).hasMatch(), qPrintable(line));
}

void TestHelpers::uncompressLimit_data()
{
    QTest::addColumn<QByteArray>("compressed");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<qsizetype>("maxSize");
    QTest::addColumn<bool>("accepted");

    const QByteArray text = textData(300000);
    const QByteArray zlibText = deflateWith(text, 15);
    const QByteArray gzipText = deflateWith(text, 15 + 16);
    // Stored: the first buffer (1.2 x the input) is larger than these caps.
    const QByteArray noise = randomData(10000, 11);
    const QByteArray stored = deflateWith(noise, 15, 0);
    const QByteArray hello = "hello, world";
    const QByteArray zlibHello = deflateWith(hello, 15);

    QTest::newRow("text, below the cap") << zlibText << text << text.size() + 1 << true;
    // The cap is inclusive: 300000 bytes pass with a cap of 300000 and fail with 299999.
    QTest::newRow("text, at the cap") << zlibText << text << text.size() << true;
    QTest::newRow("text, one above the cap") << zlibText << text << text.size() - 1 << false;
    QTest::newRow("text, far above the cap") << gzipText << text << qsizetype(4096) << false;
    QTest::newRow("text, no limit") << gzipText << text << gzip::kNoLimit << true;
    // The input is slightly longer than 10000 bytes, so 1.2 times its size is about 12000. The
    // whole output would fit into the first buffer, and the cap must hold although the buffer
    // never has to grow.
    QTest::newRow("stored, at the cap") << stored << noise << noise.size() << true;
    QTest::newRow("stored, one above the cap") << stored << noise << noise.size() - 1 << false;
    QTest::newRow("short, at the cap") << zlibHello << hello << hello.size() << true;
    QTest::newRow("short, one above the cap") << zlibHello << hello << hello.size() - 1 << false;
    // 0 is a real cap that refuses any output, not another way to say that there is no limit; that
    // is what gzip::kNoLimit is for.
    QTest::newRow("short, cap 0") << zlibHello << hello << qsizetype(0) << false;
}

void TestHelpers::uncompressLimit()
{
    QFETCH(QByteArray, compressed);
    QFETCH(QByteArray, plain);
    QFETCH(qsizetype, maxSize);
    QFETCH(bool, accepted);
    QVERIFY(!compressed.isEmpty());
    QSignalSpy lines(crv::AppLog::instance(), &crv::AppLog::newMessage);
    const QByteArray result = gzip::uncompress(compressed, maxSize);
    if (accepted) {
        QCOMPARE(result, plain);
        QCOMPARE(lines.count(), 0);
        return;
    }
    // Output over the cap is refused as a whole, without a prefix, and exactly one line is logged
    // that names the cap. An empty result alone does not tell a refusal from empty data.
    QVERIFY(result.isEmpty());
    QCOMPARE(lines.count(), 1);
    const QString line = lines.at(0).at(0).toString();
    const QRegularExpression form(
        QStringLiteral("^[A-Z][a-z]+ \\d+ \\d\\d:\\d\\d:\\d\\d,\\d{3} - ERROR "
                       "gzip::uncompress\\(\\) output over limit # %1\\n$")
            .arg(maxSize));
    QVERIFY2(form.match(line).hasMatch(), qPrintable(line));
}

void TestHelpers::uncompressBomb_data()
{
    QTest::addColumn<qsizetype>("zeros");
    QTest::addColumn<qsizetype>("maxSize");

    QTest::newRow("10 MB of zeros, 4 MiB cap") << qsizetype(10000000) << qsizetype(4 << 20);
    QTest::newRow("64 MiB of zeros, 4 MiB cap") << qsizetype(64 << 20) << qsizetype(4 << 20);
    QTest::newRow("64 MiB of zeros, 64 KiB cap") << qsizetype(64 << 20) << qsizetype(64 << 10);
}

void TestHelpers::uncompressBomb()
{
    QFETCH(qsizetype, zeros);
    QFETCH(qsizetype, maxSize);
    const QByteArray bomb = zlibOfZeros(zeros);
    QVERIFY(!bomb.isEmpty());
    // Makes sure that the input really is a bomb: 10000000 zeros must take less than 20000 bytes.
    // Otherwise the memory measured below would say little.
    QVERIFY(bomb.size() < zeros / 500);

    // The peak resident size is reset, so what the call touches shows in it.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Linux resets the peak resident size to the current one when 5 is written to this file. It
    // must happen after the bomb is built, or memory used for building it would count as the
    // call's.
    QVERIFY(clear.open(QIODevice::WriteOnly));
    QCOMPARE(clear.write("5"), qint64(1));
    clear.close();
    const qint64 before = statusKiB("VmRSS");
    QVERIFY(before > 0);

    QSignalSpy lines(crv::AppLog::instance(), &crv::AppLog::newMessage);
    const QByteArray result = gzip::uncompress(bomb, maxSize);
    // Read straight after the call, before the checks below allocate memory of their own.
    const qint64 peak = statusKiB("VmHWM");
    QVERIFY(result.isEmpty());
    QCOMPARE(lines.count(), 1);
    QVERIFY2(
        lines.at(0).at(0).toString().endsWith(
            QStringLiteral(" - ERROR gzip::uncompress() output over limit # %1\n").arg(maxSize)),
        qPrintable(lines.at(0).at(0).toString()));
    // The output stops at the cap and a byte; the buffer's last doubling, the
    // allocator's (and the sanitizers') overhead and the log come on top, far
    // below what the whole bomb would take.
    const qint64 grownKiB = peak - before;
    // With a cap of 64 KiB the bound is 192 + 4096 = 4288 KiB, while the 64 MiB of zeros would
    // take 65536. The fixed 4096 covers overhead that does not depend on the cap.
    QVERIFY2(grownKiB < 3 * maxSize / 1024 + 4096,
             qPrintable(QStringLiteral("grew by %1 KiB").arg(grownKiB)));
}

void TestHelpers::factorizePq_data()
{
    QTest::addColumn<quint64>("n");
    QTest::addColumn<bool>("found");
    QTest::addColumn<quint64>("p");
    QTest::addColumn<quint64>("q");

    // The rows expect success for a product of two different primes, with the smaller one in p.
    // Primes, squares, numbers with more than two prime factors, 0 and 1 are refused, and both
    // outputs are then 0.
    QTest::newRow("15") << quint64(15) << true << quint64(3) << quint64(5);
    QTest::newRow("16") << quint64(16) << false << quint64(0) << quint64(0);
    QTest::newRow("21") << quint64(21) << true << quint64(3) << quint64(7);
    QTest::newRow("prime 13") << quint64(13) << false << quint64(0) << quint64(0);
    QTest::newRow("square 49") << quint64(49) << false << quint64(0) << quint64(0);
    QTest::newRow("two 31-bit primes")
        << quint64(1724114033281923457ull) << true << quint64(1229739323) << quint64(1402015859);
    // 3 x 5 x 17 x 257 x 641 x 65537 x 6700417.
    QTest::newRow("largest odd") << quint64(18446744073709551615ull) << false << quint64(0)
                                 << quint64(0);
    QTest::newRow("0") << quint64(0) << false << quint64(0) << quint64(0);
    QTest::newRow("1") << quint64(1) << false << quint64(0) << quint64(0);
    QTest::newRow("9") << quint64(9) << false << quint64(0) << quint64(0);
    QTest::newRow("23 x the largest 32-bit prime")
        << quint64(98784247693ull) << true << quint64(23) << quint64(4294967291ull);
    // The larger factor needs far more than 32 bits, so neither output may be narrowed on its way.
    QTest::newRow("23 x a 60-bit prime") << quint64(18446744073709551311ull) << true << quint64(23)
                                         << quint64(802032351030850057ull);
    QTest::newRow("prime below 2^33")
        << quint64(8589934583ull) << false << quint64(0) << quint64(0);
    QTest::newRow("largest 64-bit prime")
        << quint64(18446744073709551557ull) << false << quint64(0) << quint64(0);
    // Both factors lie close to the square root of n, the worst case for a search that tries
    // divisors upwards from the smallest; the time limit in factorizePq rules such a search out.
    QTest::newRow("two largest 32-bit primes") << quint64(18446743979220271189ull) << true
                                               << quint64(4294967279ull) << quint64(4294967291ull);
    QTest::newRow("31-bit and 33-bit primes") << quint64(18446744045792264201ull) << true
                                              << quint64(2147483647ull) << quint64(8589934583ull);
    // The root is prime, so this number has no small divisor that would give it away. It must
    // still be recognized as a square and refused like 9 and 49.
    QTest::newRow("square of the largest 32-bit prime")
        << quint64(18446744030759878681ull) << false << quint64(0) << quint64(0);
    // Strong pseudoprimes to the bases 2, 3, 5, 7 and to 2 ... 23: three factors.
    QTest::newRow("151 x 751 x 28351")
        << quint64(3215031751ull) << false << quint64(0) << quint64(0);
    QTest::newRow("149491 x 747451 x 34233211")
        << quint64(3825123056546413051ull) << false << quint64(0) << quint64(0);
}

void TestHelpers::factorizePq()
{
    QFETCH(quint64, n);
    QFETCH(bool, found);
    QFETCH(quint64, p);
    QFETCH(quint64, q);
    // Decided fast for any input: the median of five runs stays below 10 ms of
    // this thread's processor time (wall time would count a loaded machine).
    const auto threadNsecs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    };
    QList<qint64> nsecs;
    for (int run = 0; run < 5; ++run) {
        // Starts with values that no row expects, so a call that leaves its outputs alone is
        // noticed, also where the result is false and both must become 0.
        quint64 gotP = 99, gotQ = 99;
        const qint64 start = threadNsecs();
        const bool result = crv::base::factorizePq(n, gotP, gotQ);
        nsecs << threadNsecs() - start;
        QCOMPARE(result, found);
        QCOMPARE(gotP, p);
        QCOMPARE(gotQ, q);
        if (found)
            QCOMPARE(gotP * gotQ, n);
    }
    // After sorting, index 2 of the five is the median, so up to two slow runs do not fail the
    // test.
    std::sort(nsecs.begin(), nsecs.end());
    qDebug("median %lld us", nsecs.at(2) / 1000);
    QVERIFY2(nsecs.at(2) < 10 * 1000 * 1000, qPrintable(QString::number(nsecs.at(2))));
}

void TestHelpers::bigEndianToUInt64_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint64>("value");

    QTest::newRow("01 02") << QByteArray::fromHex("0102") << quint64(258);
    // The top bit of a byte must not be taken as a sign: 80 gives 128. If a signed char were
    // widened, the upper bits would all be set.
    QTest::newRow("one high byte") << QByteArray::fromHex("80") << quint64(128);
    QTest::newRow("8 bytes") << QByteArray::fromHex("0102030405060708")
                             << quint64(0x0102030405060708ull);
    QTest::newRow("all ones") << QByteArray(8, '\xff') << quint64(0xFFFFFFFFFFFFFFFFull);
    // More than 8 bytes do not fit into the result, and the answer is 0 instead of a cut number.
    // Empty input gives 0 as well, so 0 does not prove that the bytes were zeros.
    QTest::newRow("nine bytes") << QByteArray::fromHex("010203040506070809") << quint64(0);
    QTest::newRow("empty") << QByteArray() << quint64(0);
}

void TestHelpers::bigEndianToUInt64()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint64, value);
    QCOMPARE(crv::base::bigEndianToUInt64(bytes), value);
}

void TestHelpers::uint32ToBigEndian_data()
{
    QTest::addColumn<qint32>("value");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("pattern") << qint32(0x01020304) << QByteArray::fromHex("01020304");
    QTest::newRow("minus one") << qint32(-1) << QByteArray::fromHex("ffffffff");
    QTest::newRow("minimum") << qint32(INT_MIN) << QByteArray::fromHex("80000000");
    QTest::newRow("zero") << qint32(0) << QByteArray::fromHex("00000000");
}

void TestHelpers::uint32ToBigEndian()
{
    QFETCH(qint32, value);
    QFETCH(QByteArray, bytes);
    QCOMPARE(crv::base::uint32ToBigEndian(value), bytes);
    // The way back has no sign: -1 becomes ffffffff and is read as 4294967295. The inner cast to
    // quint32 keeps the expected value from being widened to 64 one bits.
    QCOMPARE(crv::base::bigEndianToUInt64(bytes), quint64(quint32(value)));
}

void TestHelpers::randomBytes()
{
    // Both buffers begin as zeros, so one that was not filled is noticed. Two filled buffers of 64
    // bytes are equal by chance so rarely that the comparison can be relied on.
    QByteArray a(64, '\0'), b(64, '\0');
    QCOMPARE(crv::base::randomBytes(a.data(), qint32(a.size())), 1);
    QCOMPARE(crv::base::randomBytes(b.data(), qint32(b.size())), 1);
    QVERIFY(a != QByteArray(64, '\0'));
    QVERIFY(a != b);
    for (int i = 0; i < 1000; ++i) {
        const qint32 value = crv::base::randomInt();
        // randomInt drops the sign of its value, but INT_MIN has no positive counterpart in 32
        // bits and may come back as it is. Callers must therefore not count on a result of 0 or
        // more.
        QVERIFY(value >= 0 || value == INT_MIN);
    }
}

void TestHelpers::randomInt_data()
{
    QTest::addColumn<QByteArray>("bytes");  // the 4 random bytes, in memory order
    QTest::addColumn<qint32>("value");

    QTest::newRow("positive") << QByteArray::fromHex("05000000") << qint32(5);
    // ffffffff read as a signed number is -1, and its absolute value is 1. The rows list the bytes
    // with the lowest first, so they hold for little-endian machines.
    QTest::newRow("minus one") << QByteArray::fromHex("ffffffff") << qint32(1);
    QTest::newRow("minimum stays") << QByteArray::fromHex("00000080") << qint32(INT_MIN);
    // These bytes read as 0x80000001, which is -2147483647; it is the lowest value whose sign can
    // be dropped, and gives INT_MAX.
    QTest::newRow("one above minimum") << QByteArray::fromHex("01000080") << qint32(INT_MAX);
    QTest::newRow("maximum") << QByteArray::fromHex("ffffff7f") << qint32(INT_MAX);
    QTest::newRow("zero") << QByteArray::fromHex("00000000") << qint32(0);
}

void TestHelpers::randomInt()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint32, value);

    // The method table applies to the whole process. The original is kept and put back before the
    // result is checked, since a failing check leaves the function at once and later tests would
    // draw from the fake.
    const RAND_METHOD* original = RAND_get_rand_method();
    fakeRandom = bytes;
    QVERIFY(RAND_set_rand_method(&fakeRandMethod));
    const qint32 result = crv::base::randomInt();
    // An empty buffer shows that all four prepared bytes were taken through OpenSSL. Without this
    // check, a value from another source could pass by chance.
    const bool used = fakeRandom.isEmpty();
    RAND_set_rand_method(original);
    QVERIFY(used);
    QCOMPARE(result, value);
}

void TestHelpers::nextLocalId()
{
    // The range holds for the first id drawn in the process, so this test relies on no earlier
    // test drawing one. From there each call gives the next lower number, and ids stay negative
    // and distinct.
    const qint64 first = crv::base::nextLocalId();
    QVERIFY(first >= -2048);
    QVERIFY(first <= -1);
    qint64 previous = first;
    for (int i = 0; i < 5000; ++i) {
        const qint64 next = crv::base::nextLocalId();
        QCOMPARE(next, previous - 1);
        previous = next;
    }
    QVERIFY(previous < 0);
}

void TestHelpers::mimeTypeName()
{
    QTemporaryDir dir;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString png = dir.filePath("picture.png");
    QVERIFY(image.save(png, "PNG"));
    QFile pngFile(png);
    QVERIFY(pngFile.open(QIODevice::ReadOnly));
    const QByteArray pngBytes = pngFile.readAll();
    // readAll left the position at the end of the file; the lookup by device further down has to
    // find the picture's first bytes.
    pngFile.seek(0);

    QCOMPARE(crv::base::mimeTypeName(png), "image/png");
    QCOMPARE(crv::base::mimeTypeName(pngBytes), "image/png");
    // A name that tells nothing: the contents decide.
    QCOMPARE(crv::base::mimeTypeName(QStringLiteral("upload"), &pngFile), "image/png");

    const QString noExtension = dir.filePath("picture");
    // The copy has the same bytes but no extension, so the type can only come from the contents of
    // the file.
    QVERIFY(QFile::copy(png, noExtension));
    QCOMPARE(crv::base::mimeTypeName(noExtension), "image/png");

    // The explicit QByteArray selects the overload that looks at contents; a QString would be
    // taken as a path.
    QCOMPARE(crv::base::mimeTypeName(QByteArray("plain words, nothing else\n")), "text/plain");
    QBuffer text;
    text.setData("plain words, nothing else\n");
    QVERIFY(text.open(QIODevice::ReadOnly));
    QCOMPARE(crv::base::mimeTypeName(QStringLiteral("notes.txt"), &text), "text/plain");
}

void TestHelpers::emailPatternText()
{
    const QString pattern = crv::base::emailPattern();
    // The length, the beginning and the end together pin down a text that is too long to repeat
    // here. An escape lost or doubled while editing would change the length even if the expression
    // still compiled.
    QCOMPARE(pattern.size(), 6343);
    QVERIFY(pattern.startsWith(QStringLiteral(R"((?:(?:\r\n)?[ \t])*(?:(?:(?:)")));
    QVERIFY(pattern.endsWith(QStringLiteral(R"(;\s*))")));
    QVERIFY(QRegularExpression(pattern).isValid());
}

void TestHelpers::patterns_data()
{
    QTest::addColumn<PatternFunction>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");

    const PatternFunction email = crv::base::emailPattern;
    QTest::newRow("email: plain") << email << "john@example.com" << true;
    QTest::newRow("email: with name") << email << "John Doe <john.doe@example.org>" << true;
    QTest::newRow("email: domain literal") << email << "john@[192.168.0.1]" << true;
    QTest::newRow("email: no domain") << email << "john@" << false;
    QTest::newRow("email: words") << email << "not an address" << false;

    const PatternFunction phone = crv::base::phonePattern;
    QTest::newRow("phone: formatted") << phone << "+1 (555) 123-4567" << true;
    QTest::newRow("phone: digits") << phone << "12345" << true;
    QTest::newRow("phone: letters") << phone << "555-12a" << false;
    QTest::newRow("phone: word") << phone << "phone" << false;

    const PatternFunction password = crv::base::passwordPattern;
    // A password needs at least 8 characters with both letters and digits, without blanks and in
    // ASCII only: abc12345 has 8 and passes, abc1234 has 7 and fails.
    QTest::newRow("password: good") << password << "abc12345" << true;
    QTest::newRow("password: letters only") << password << "abcdefgh" << false;
    QTest::newRow("password: digits only") << password << "12345678" << false;
    QTest::newRow("password: too short") << password << "abc1234" << false;
    QTest::newRow("password: blank") << password << "abc 12345" << false;
    QTest::newRow("password: non-ASCII") << password << QStringLiteral("Ünicode1x") << false;

    const PatternFunction web = crv::base::webAddressPattern;
    QTest::newRow("web: full") << web << "https://www.example.com/path/page" << true;
    QTest::newRow("web: bare") << web << "example.com" << true;
    QTest::newRow("web: scheme only") << web << "http://" << false;
    QTest::newRow("web: words") << web << "just words" << false;

    const PatternFunction url = crv::base::urlPattern;
    QTest::newRow("url: https") << url << "https://example.com/a?b=c" << true;
    QTest::newRow("url: bare") << url << "example.com" << true;
    QTest::newRow("url: ftp") << url << "ftp://files.example.org" << true;
    QTest::newRow("url: word") << url << "hello" << false;
    QTest::newRow("url: blank") << url << "two words.com" << false;

    const PatternFunction coordinates = crv::base::coordinatesPattern;
    QTest::newRow("coordinates: pair") << coordinates << "55.75, 37.61" << true;
    // The comma separates the two numbers, so it is not accepted as a decimal sign. The text is
    // not read as the pair 55 and 75 either.
    QTest::newRow("coordinates: comma decimal") << coordinates << "55,75" << false;
}

void TestHelpers::patterns()
{
    QFETCH(PatternFunction, pattern);
    QFETCH(QString, text);
    QFETCH(bool, matches);
    // Input fields match the whole text.
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern()));
    // An invalid expression matches nothing, which would let the rows that expect no match pass.
    // It is therefore ruled out first.
    QVERIFY2(expression.isValid(), qPrintable(expression.errorString()));
    QCOMPARE(expression.match(text).hasMatch(), matches);
}

void TestHelpers::parseCoordinates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Coordinates>("point");

    // The answer for text that is refused. It lies outside the range of latitudes and longitudes,
    // so it cannot be mistaken for a point; callers have to compare with it before using the
    // result.
    const Coordinates none{9999, 9999};
    QTest::newRow("with blank") << "55.75, 37.61" << Coordinates{55.75, 37.61};
    QTest::newRow("without blank") << "55.75,37.61" << Coordinates{55.75, 37.61};
    QTest::newRow("signs") << "-33.8688,+151.2093" << Coordinates{-33.8688, 151.2093};
    // The limit on the length counts the whole text: 11 + 2 + 10 = 23 characters pass. The next
    // row adds a single 0 to the first number and is refused, although the value is the same.
    QTest::newRow("23 characters")
        << "1.123456789, 2.12345678" << Coordinates{1.123456789, 2.12345678};
    QTest::newRow("24 characters") << "1.1234567890, 2.12345678" << none;
    QTest::newRow("comma decimal") << "55,75" << none;
    QTest::newRow("one number") << "55.75" << none;
    // The latitude may have two digits before the point, while the signs row shows a longitude
    // with three.
    QTest::newRow("three-digit latitude") << "123.4, 5.6" << none;
    QTest::newRow("leading blank") << " 55.75, 37.61" << none;
    QTest::newRow("empty") << "" << none;
}

void TestHelpers::parseCoordinates()
{
    QFETCH(QString, text);
    QFETCH(Coordinates, point);
    QCOMPARE(crv::base::parseCoordinates(text), point);
}

void TestHelpers::mapLink_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<Coordinates>("point");
    QTest::addColumn<QString>("link");

    const QString host = "maps.example.test";
    QTest::newRow("point") << host << Coordinates{55.75, 37.61}
                           << "https://maps.example.test/maps?q=55.75,37.61&ll=55.75,37.61&z=16";
    QTest::newRow("every digit") << host << Coordinates{55.7512345, -37.6198765}
                                 << "https://maps.example.test/maps?q=55.7512345,-37.6198765"
                                    "&ll=55.7512345,-37.6198765&z=16";
    QTest::newRow("shortest") << host << Coordinates{48.85837, 2.29448}
                              << "https://maps.example.test/maps?q=48.85837,2.29448"
                                 "&ll=48.85837,2.29448&z=16";
    // Numbers are written with as many digits as it takes to read back the same double: 0.1 + 0.2
    // needs 17, while -180.0 needs no decimals at all.
    QTest::newRow("binary fraction") << host << Coordinates{0.1 + 0.2, -180.0}
                                     << "https://maps.example.test/maps?q=0.30000000000000004,-180"
                                        "&ll=0.30000000000000004,-180&z=16";
    QTest::newRow("tiny") << host << Coordinates{1e-7, 90.0}
                          << "https://maps.example.test/maps?q=1e-07,90&ll=1e-07,90&z=16";
    QTest::newRow("origin") << host << Coordinates{0, 0}
                            << "https://maps.example.test/maps?q=0,0&ll=0,0&z=16";
    // Without a host there is no address to build, and the link stays empty; callers have to
    // expect that.
    QTest::newRow("no host") << QString() << Coordinates{55.75, 37.61} << QString();
}

void TestHelpers::mapLink()
{
    QFETCH(QString, host);
    QFETCH(Coordinates, point);
    QFETCH(QString, link);
    // The deployment settings are shared by the whole process. The old host is put back before the
    // comparison, which would leave the function on a mismatch and pass the test host on to later
    // tests.
    const QString saved = crv::config::deployment().webMapHost;
    crv::config::deployment().webMapHost = host;
    const QString result = crv::base::mapLink(point);
    crv::config::deployment().webMapHost = saved;
    QCOMPARE(result, link);
}

void TestHelpers::uniqueFileName_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("name");

    // The plain name is tried first, then the numbers from 1 upwards, and the first free name
    // wins. An existing number does not matter while the plain name is free, as the row with the
    // gap shows.
    QTest::newRow("two taken") << "report"
                               << "pdf" << QStringList{"report.pdf", "report (1).pdf"}
                               << "report (2).pdf";
    QTest::newRow("free") << "report"
                          << "pdf" << QStringList{} << "report.pdf";
    QTest::newRow("gap") << "a"
                         << "txt" << QStringList{"a (1).txt"} << "a.txt";
    QTest::newRow("no extension") << "notes"
                                  << "" << QStringList{"notes"} << "notes (1)";
    QTest::newRow("folder counts") << "dir"
                                   << "" << QStringList{"dir/"} << "dir (1)";
    // Names are cut to 255 UTF-8 bytes, at whole characters.
    const QString longest(251, QLatin1Char('M'));
    // 251 + 4 bytes already make 255. The suffix " (1)" and ".txt" take 8 bytes, so the base is
    // shortened to 247 and the number and the extension stay whole.
    QTest::newRow("longest name taken") << longest << "txt" << QStringList{longest + ".txt"}
                                        << QString(247, QLatin1Char('M')) + " (1).txt";
    // This letter takes two bytes in UTF-8. After ".pdf", 251 bytes are left: 125 letters take
    // 250, and half a letter must not be used to fill the last one.
    QTest::newRow("two-byte letters") << QString(200, QChar(0xfc)) << "pdf" << QStringList{}
                                      << QString(125, QChar(0xfc)) + ".pdf";
    const QString face = QString::fromUtf8("\xf0\x9f\x98\x80");
    // Each face takes four bytes in UTF-8 and two QChars: 62 of them make 248 of the 251 bytes.
    // Cutting by QChars could leave half a surrogate pair behind.
    QTest::newRow("surrogate pairs")
        << face.repeated(70) << "txt" << QStringList{} << face.repeated(62) + ".txt";
    // Here the extension is what gets cut: "a." takes 2 bytes, which leaves 253 for it.
    QTest::newRow("long extension") << "a" << QString(300, QLatin1Char('e')) << QStringList{}
                                    << "a." + QString(253, QLatin1Char('e'));
}

void TestHelpers::uniqueFileName()
{
    QFETCH(QString, base);
    QFETCH(QString, extension);
    QFETCH(QStringList, existing);
    QFETCH(QString, name);

    QTemporaryDir dir;
    for (const QString& file : existing) {
        // A trailing slash in the row stands for a folder. Its name is made without the slash and
        // counts as taken just like a file's.
        if (file.endsWith('/')) {
            QVERIFY(QDir(dir.path()).mkdir(file.chopped(1)));
        } else {
            QFile f(dir.filePath(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }
    const QString path = crv::base::uniqueFileName(dir.path(), base, extension);
    QCOMPARE(path, dir.path() + "/" + name);
    QFile created(path);
    // Creating the file proves that the file system accepts the name, which matters for the rows
    // cut to 255 bytes.
    QVERIFY2(created.open(QIODevice::WriteOnly), qPrintable(created.errorString()));
}

void TestHelpers::uniqueFileNameAllTaken()
{
    QTemporaryDir dir;
    // Takes every candidate: log.txt itself and the numbers 1 to 199, which makes 200 names.
    for (int i = 0; i < 200; ++i) {
        QFile f(dir.filePath(i == 0 ? QString("log.txt") : QString("log (%1).txt").arg(i)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The search gives up after 199 and returns an empty path instead of a taken one, so callers
    // must check for it. Freeing the last number below shows that it is still tried.
    QVERIFY(crv::base::uniqueFileName(dir.path(), "log", "txt").isEmpty());
    QVERIFY(QFile::remove(dir.filePath("log (199).txt")));
    QCOMPARE(crv::base::uniqueFileName(dir.path(), "log", "txt"), dir.filePath("log (199).txt"));
}

void TestHelpers::partialFilePath_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("partial");
    // The partial file stays in its target's folder and is hidden by a leading dot; the target's
    // own extension is kept in front of .part.
    QTest::newRow("in a folder") << "/d/report.pdf"
                                 << "/d/.report.pdf.part";
    QTest::newRow("no folder") << "x"
                               << ".x.part";
    QTest::newRow("hidden") << "/d/.profile"
                            << "/d/..profile.part";
    // Cut to 255 UTF-8 bytes, so that it can be created.
    QTest::newRow("longest name") << "/d/" + QString(251, QLatin1Char('M')) + ".txt"
                                  << "/d/." + QString(249, QLatin1Char('M')) + ".part";
}

void TestHelpers::partialFilePath()
{
    QFETCH(QString, target);
    QFETCH(QString, partial);
    QCOMPARE(crv::base::partialFilePath(target), partial);
}

// A leftover partial file does not take its target's name; a target that a
// running download claims, and its partial file, are not handed out.
void TestHelpers::uniqueFileNameSkipsClaims_data()
{
    QTest::addColumn<QStringList>("claimed");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("name");

    QTest::newRow("leftover partial")
        << QStringList{} << QStringList{".report.pdf.part"} << "report"
        << "pdf"
        << "report.pdf";
    QTest::newRow("claimed target") << QStringList{"report.pdf"} << QStringList{} << "report"
                                    << "pdf"
                                    << "report (1).pdf";
    QTest::newRow("claimed and taken")
        << QStringList{"report (1).pdf"} << QStringList{"report.pdf"} << "report"
        << "pdf"
        << "report (2).pdf";
    // .report.pdf with the extension part makes .report.pdf.part, the partial file of the claimed
    // report.pdf. It does not exist on disk, yet the name must be skipped.
    QTest::newRow("the partial's own name")
        << QStringList{"report.pdf"} << QStringList{} << ".report.pdf"
        << "part"
        << ".report.pdf (1).part";
    const QString longest(251, QLatin1Char('M'));
    // The .pdf name itself is free, but it is cut to the same 249 letters as the claimed .txt and
    // would share its partial file. With " (1)" only 247 letters remain in front, so the partial
    // names differ.
    QTest::newRow("long names sharing a partial")
        << QStringList{longest + ".txt"} << QStringList{} << longest << "pdf"
        << QString(247, QLatin1Char('M')) + " (1).pdf";
}

void TestHelpers::uniqueFileNameSkipsClaims()
{
    QFETCH(QStringList, claimed);
    QFETCH(QStringList, existing);
    QFETCH(QString, base);
    QFETCH(QString, extension);
    QFETCH(QString, name);

    QTemporaryDir dir;
    for (const QString& file : existing) {
        QFile f(dir.filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Claims outlive this function, and a failing check leaves it early. The guard then releases
    // whatever was claimed so far, so the claims do not stay behind.
    QStringList held;
    auto release = qScopeGuard([&held] {
        for (const QString& target : held)
            crv::base::releaseDownloadTarget(target);
    });
    for (const QString& file : claimed) {
        QVERIFY(crv::base::claimDownloadTarget(dir.filePath(file)));
        held << dir.filePath(file);
        // Once only, also through its partial file.
        QVERIFY(!crv::base::claimDownloadTarget(dir.filePath(file)));
        QVERIFY(!crv::base::claimDownloadTarget(crv::base::partialFilePath(dir.filePath(file))));
    }
    QCOMPARE(crv::base::uniqueFileName(dir.path(), base, extension), dir.filePath(name));

    // Released, a target can be claimed again.
    release.dismiss();
    // From here on the loop releases each target itself, which is why the guard was dismissed just
    // before. Each target is claimed once more to show that the release worked, then released for
    // good.
    for (const QString& target : std::as_const(held)) {
        crv::base::releaseDownloadTarget(target);
        QVERIFY(crv::base::claimDownloadTarget(target));
        crv::base::releaseDownloadTarget(target);
    }
}

void TestHelpers::splitFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("extension");

    // The last dot separates the extension, unless it is the first or the last character: .profile
    // and name. stay whole and have an empty extension.
    QTest::newRow("dot file") << ".profile"
                              << ".profile"
                              << "";
    QTest::newRow("two dots") << "a.b.c"
                              << "a.b"
                              << "c";
    QTest::newRow("ends in dot") << "name."
                                 << "name."
                                 << "";
    QTest::newRow("plain") << "photo.jpg"
                           << "photo"
                           << "jpg";
    QTest::newRow("no dot") << "README"
                            << "README"
                            << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestHelpers::splitFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, base);
    QFETCH(QString, extension);
    const auto [gotBase, gotExtension] = crv::base::splitFileName(name);
    QCOMPARE(gotBase, base);
    QCOMPARE(gotExtension, extension);
}

void TestHelpers::timestampedFilePath_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QByteArray>("output");

    // The path is in local time and English; the second word is
    // formatDateTimeEnglish, the third the application's default locale.
    QTest::newRow("UTC, English") << QStringList{"TZ=UTC0", "LC_ALL=en_US.UTF-8"}
                                  << QByteArray("/f/screenshot_2024-05-01_09-30-00.png May May");
    // In this form of TZ the sign is reversed: XYZ-2 lies two hours east of UTC, so 09:30 becomes
    // 11:30. The path and the English month do not follow the German locale, only the last word
    // does.
    QTest::newRow("UTC+2, German") << QStringList{"TZ=XYZ-2", "LC_ALL=de_DE.UTF-8"}
                                   << QByteArray("/f/screenshot_2024-05-01_11-30-00.png May Mai");
}

void TestHelpers::timestampedFilePath()
{
    QFETCH(QStringList, environment);
    QFETCH(QByteArray, output);
    QCOMPARE(runChild("--timestamped", environment), output);
}

void TestHelpers::formatDateTime()
{
    const QDateTime may(QDate(2024, 5, 1), QTime(9, 30, 5, 42), Qt::UTC);
    // The default locale belongs to the whole process. All texts are made first and the default is
    // set back before the comparisons, so a mismatch cannot leave French behind for other tests.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString english = crv::base::formatDateTimeEnglish(may, "dddd, MMMM d hh:mm:ss,zzz");
    const QString local = crv::formatDateTime(may, "dddd, MMMM d");
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // The same call now gives French, so formatDateTime looks up the default locale each time and
    // does not keep the first one.
    const QString french = crv::formatDateTime(may, "dddd, MMMM d");
    QLocale::setDefault(QLocale::c());
    QCOMPARE(english, "Wednesday, May 1 09:30:05,042");
    QCOMPARE(local, "Mittwoch, Mai 1");
    QCOMPARE(french, "mercredi, mai 1");
}

void TestHelpers::weekDays_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("days");

    // Days are numbered from 1 for Monday to 7 for Sunday, and only the starting point changes
    // with the locale. A week from Sunday therefore begins with 7.
    QTest::newRow("week from Sunday") << "en_US.UTF-8" << QByteArray("7,1,2,3,4,5,6");
    QTest::newRow("week from Monday") << "de_DE.UTF-8" << QByteArray("1,2,3,4,5,6,7");
}

void TestHelpers::weekDays()
{
    QFETCH(QString, locale);
    QFETCH(QByteArray, days);
    QCOMPARE(runChild("--week-days", {"LC_ALL=" + locale}), days);
    // The order in this process depends on the tester's locale, so only the number of days is
    // checked here.
    QCOMPARE(crv::base::weekDays().size(), 7);
}

void TestHelpers::counterText_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("text");

    // Zero gives an empty text, so nothing is shown. Below the limit the number appears as it is;
    // from the limit on, the text is one less than the limit with a plus: 100 gives 99+, and with
    // a limit of 10 the count 10 gives 9+.
    QTest::newRow("zero") << 0 << 100 << "";
    QTest::newRow("one") << 1 << 100 << "1";
    QTest::newRow("42") << 42 << 100 << "42";
    QTest::newRow("99") << 99 << 100 << "99";
    QTest::newRow("100") << 100 << 100 << "99+";
    QTest::newRow("5000") << 5000 << 100 << "99+";
    QTest::newRow("limit 10") << 10 << 10 << "9+";
}

void TestHelpers::counterText()
{
    QFETCH(int, count);
    QFETCH(int, limit);
    QFETCH(QString, text);
    QCOMPARE(crv::base::counterText(count, limit), text);
}

// The initial of avatars: the first character a reader sees, whole.
void TestHelpers::firstLetter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("letter");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("latin") << "anna"
                           << "A";
    // This character takes two QChars. Taking only the first would leave half a surrogate pair,
    // which cannot be drawn.
    QTest::newRow("outside the basic plane")
        << QString::fromUtf8("\U0001D49Cnna") << QString::fromUtf8("\U0001D49C");
    QTest::newRow("emoji") << QString::fromUtf8("\U0001F31F team")
                           << QString::fromUtf8("\U0001F31F");
    // The second code point is a mark that combines with the letter before it. Both count as one
    // character and are returned together.
    QTest::newRow("letter with a mark")
        << QString::fromUtf8("\u05E9\u05C1\u05DC\u05D5\u05DD") << QString::fromUtf8("\u05E9\u05C1");
    QTest::newRow("e-mail") << "ben@example.org"
                            << "B";
}

void TestHelpers::firstLetter()
{
    QFETCH(QString, text);
    QFETCH(QString, letter);
    QCOMPARE(crv::base::firstLetter(text), letter);
}

int main(int argc, char** argv)
{
    // The child modes are handled before any application object exists. A bare -- is not a mode
    // and goes on to QTest.
    if (argc > 1 && std::strncmp(argv[1], "--", 2) == 0 && std::strcmp(argv[1], "--") != 0) {
        const int mode = childMode(argv[1]);
        // 2 means that childMode did not know the argument, so it is left for QTest to interpret.
        if (mode != 2)
            return mode;
    }
    QCoreApplication app(argc, argv);
    TestHelpers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_helpers.moc"
