// The test server's uploads in parts: a file announced, its parts saved in
// any order, joined once complete and served part by part by the file store
// under the hash of uploaded files.

#include "tests/server/filestore.h"
#include "tests/server/uploadstore.h"
#include "tl/core/tlstream.h"

#include <QList>
#include <QTest>

#include <string>

using testserver::FileStore;
using testserver::UploadStore;

namespace {

constexpr quint64 kSession = 0x5e55;
constexpr quint64 kFileId = 0xf11e0001;
constexpr quint64 kUploadedHash = 0x6a54;
constexpr qint32 kOrganization = 3;

// The i / 7 term matters: i * 131 alone repeats every 256 bytes, so all parts of 32768 bytes would
// look alike and a swapped pair would go unnoticed. At i = 7 the value is 917 + 1 = 918, cut to
// 0x96.
QByteArray bytesOf(qint64 size)
{
    QByteArray out(size, '\0');
    for (qint64 i = 0; i < size; ++i)
        out[i] = char((i * 131 + i / 7) & 0xff);
    return out;
}

// The low word goes first: kFileId becomes 0xf11e0001, then 0.
void writeLong(tl::core::TLstream& s, quint64 value)
{
    s << int(quint32(value)) << int(quint32(value >> 32));
}

QByteArray initUpload(quint64 fileId, qint32 size, qint32 partSize)
{
    tl::core::TLstream s;
    s << int(UploadStore::kInitUpload);
    writeLong(s, fileId);
    s << int(size) << int(0) << int(partSize);
    return s.toByteArray();
}

QByteArray saveFilePart(quint64 fileId, qint32 index, const QByteArray& bytes)
{
    tl::core::TLstream s;
    s << int(UploadStore::kSaveFilePart);
    writeLong(s, fileId);
    s << int(index);
    // The string carries its own length, so zero bytes inside a part survive.
    s << bytes.toStdString();
    return s.toByteArray();
}

// The bytes of the TL_file the store answers for one getFile request.
QByteArray download(FileStore& files, quint64 fileId, qint32 offset, qint32 limit, bool* error)
{
    tl::core::TLstream request;
    request << int(kOrganization) << int(FileStore::kInputFileLocation);
    writeLong(request, fileId);
    writeLong(request, kUploadedHash);
    request << int(offset) << int(limit);
    // Kept in a named local because the stream below is built on its raw pointer, which has to
    // stay valid until the answer is made.
    const QByteArray words = request.toByteArray();
    tl::core::TLstream in(words.constData(), quint32(words.size()));
    return files.answer(in, kSession, 0, error);
}

}  // namespace

class TestUploadStore : public QObject {
    Q_OBJECT

private slots:
    void partsJoinInIndexOrder_data();
    void partsJoinInIndexOrder();
    void downloadIsServedFromOneJoin();
};

void TestUploadStore::partsJoinInIndexOrder_data()
{
    QTest::addColumn<qint32>("size");
    QTest::addColumn<qint32>("partSize");
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("one part") << 1000 << 32768 << QList<int>{0};
    QTest::newRow("exact parts") << 65536 << 32768 << QList<int>{1, 0};
    // 70000 = 2 * 32768 + 4464, so part 2 holds 4464 bytes and arrives before the full ones.
    QTest::newRow("short last part, backwards") << 70000 << 32768 << QList<int>{2, 1, 0};
}

void TestUploadStore::partsJoinInIndexOrder()
{
    QFETCH(qint32, size);
    QFETCH(qint32, partSize);
    QFETCH(QList<int>, order);
    const QByteArray file = bytesOf(size);
    UploadStore store;
    store.record(UploadStore::kInitUpload, initUpload(kFileId, size, partSize), kSession);
    for (qsizetype i = 0; i < order.size(); ++i) {
        // Checked before each part, the last one included: an incomplete file reads as empty,
        // never as the parts so far.
        QVERIFY(store.assembled(kFileId).isEmpty());
        const int index = order.at(i);
        store.record(UploadStore::kSaveFilePart,
                     saveFilePart(kFileId, index, file.mid(qsizetype(index) * partSize, partSize)),
                     kSession);
    }
    QVERIFY2(store.faults().isEmpty(), qPrintable(store.faults().join(QStringLiteral("; "))));
    QCOMPARE(store.assembled(kFileId), file);
}

void TestUploadStore::downloadIsServedFromOneJoin()
{
    // A file of many parts: each part of its download asks for the whole
    // file, which must not be joined again for every one of them.
    constexpr qint32 kPart = 131072;
    // Makes 41 parts, the last of 17 bytes: index 40 starts at 5242880, still below the size of
    // 5242897.
    constexpr qint32 kSize = 40 * kPart + 17;
    const QByteArray file = bytesOf(kSize);
    UploadStore store;
    store.record(UploadStore::kInitUpload, initUpload(kFileId, kSize, kPart), kSession);
    for (qint32 index = 0; index * kPart < kSize; ++index)
        store.record(UploadStore::kSaveFilePart,
                     saveFilePart(kFileId, index, file.mid(qsizetype(index) * kPart, kPart)),
                     kSession);
    // Holding this copy keeps its shared buffer alive, so the address can't be reused. An equal
    // constData() later therefore means the very same join, not a new one that landed in the same
    // place.
    const QByteArray first = store.assembled(kFileId);
    QCOMPARE(first, file);
    QVERIFY(store.assembled(kFileId).constData() == first.constData());

    FileStore files;
    // The lambda refers to the store, which is declared before files and so outlives it.
    files.setUploaded([&store](quint64 id) { return store.assembled(id); }, kUploadedHash);
    for (qint32 offset = 0; offset < kSize; offset += kPart) {
        // Starts as true, so the check below passes only if the answer has cleared it.
        bool error = true;
        const QByteArray answer = download(files, kFileId, offset, kPart, &error);
        QVERIFY(!error);
        QCOMPARE(answer, testserver::filePartBody(file.mid(offset, kPart)));
    }
    // After 41 downloads the store still hands out the first buffer.
    QVERIFY(store.assembled(kFileId).constData() == first.constData());

    // The same file announced again is joined anew from its parts.
    store.record(UploadStore::kInitUpload, initUpload(kFileId, kSize, kPart), kSession);
    QCOMPARE(store.assembled(kFileId), file);
}

QTEST_GUILESS_MAIN(TestUploadStore)
#include "tst_uploadstore.moc"
