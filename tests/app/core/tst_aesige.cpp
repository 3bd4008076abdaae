#include "app/core/aesige.h"
#include "app/core/hashing.h"

#include <QRandomGenerator>
#include <QTest>

// The reference below is OpenSSL's own IGE, which the portable engine also
// calls: the CPU engine is checked against it, both against fixed vectors.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/aes.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace crv::base;

namespace {

constexpr int k64KiB = 65536 / 16;  // in blocks

// Which entry point a row drives: the plain functions, or one engine.
enum class Path { Default, Cpu, Portable };

QByteArray sequence(int count, int first = 0)
{
    QByteArray out(count, '\0');
    for (int i = 0; i < count; ++i)
        out[i] = char(first + i);
    return out;
}

bool encrypt(Path path, const void* src, void* dst, qint64 length, const void* key, void* iv)
{
    switch (path) {
        case Path::Cpu:
            return aesIgeEncrypt(AesIgeEngine::CpuInstructions, src, dst, length, key, iv);
        case Path::Portable:
            return aesIgeEncrypt(AesIgeEngine::Portable, src, dst, length, key, iv);
        case Path::Default:
            break;
    }
    return aesIgeEncrypt(src, dst, length, key, iv);
}

bool decrypt(Path path, const void* src, void* dst, qint64 length, const void* key, void* iv)
{
    switch (path) {
        case Path::Cpu:
            return aesIgeDecrypt(AesIgeEngine::CpuInstructions, src, dst, length, key, iv);
        case Path::Portable:
            return aesIgeDecrypt(AesIgeEngine::Portable, src, dst, length, key, iv);
        case Path::Default:
            break;
    }
    return aesIgeDecrypt(src, dst, length, key, iv);
}

void referenceIge(const QByteArray& in, QByteArray* out, const QByteArray& key, QByteArray* iv,
                  bool forward)
{
    AES_KEY schedule;
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    if (forward)
        AES_set_encrypt_key(k, 256, &schedule);
    else
        AES_set_decrypt_key(k, 256, &schedule);
    out->resize(in.size());
    AES_ige_encrypt(reinterpret_cast<const unsigned char*>(in.constData()),
                    reinterpret_cast<unsigned char*>(out->data()), size_t(in.size()), &schedule,
                    reinterpret_cast<unsigned char*>(iv->data()),
                    forward ? AES_ENCRYPT : AES_DECRYPT);
}

QByteArray randomBytes(QRandomGenerator& random, int size)
{
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i)
        out[i] = char(random.bounded(256));
    return out;
}

// Cut points (in whole blocks) splitting `blocks` into at most `maxSplits` + 1
// calls; every call gets at least one block.
std::vector<int> cuts(QRandomGenerator& random, int blocks, int maxSplits)
{
    std::vector<int> out;
    const int splits = maxSplits > 0 ? int(random.bounded(maxSplits + 1)) : 0;
    for (int i = 0; i < splits && blocks > 1; ++i)
        out.push_back(1 + int(random.bounded(blocks - 1)));
    out.push_back(0);
    out.push_back(blocks);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void addPathRows(const char* name, const std::function<void(QTestData&)>& rest)
{
    const struct {
        Path path;
        const char* label;
        bool available;
    } paths[] = {
        {Path::Default, "default", true},
        {Path::Cpu, "cpu", aesIgeEngineAvailable(AesIgeEngine::CpuInstructions)},
        {Path::Portable, "portable", aesIgeEngineAvailable(AesIgeEngine::Portable)},
    };
    for (const auto& p : paths) {
        if (!p.available)
            continue;
        QTestData& row = QTest::addRow("%s, %s", p.label, name) << int(p.path);
        rest(row);
    }
}

}  // namespace

class TestAesIge : public QObject {
    Q_OBJECT
private slots:
    void goldenVectors_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("iv");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipher");
        // Computed apart, from AES-256 blocks chained by hand.
        addPathRows("counting bytes", [](QTestData& row) {
            row << sequence(32) << sequence(32, 0x20) << sequence(64, 0x40)
                << QByteArray::fromHex(
                       "b6b23cb46d2f43de2c67fc9a3a9e35104fad6ed15177969c1cebc616bcf"
                       "a482cb220e4d159bedfd570df191a805e9d9d13b6d62f0ea1e40541bd31"
                       "ebe72f51c6");
        });
        addPathRows("zero iv and text", [](QTestData& row) {
            row << QByteArray(32, '\xff') << QByteArray(32, '\0') << QByteArray(48, '\0')
                << QByteArray::fromHex(
                       "4bf85f1b5d54adbc307b0a048389adcbc0a8bfee6a70a9ea3bd9ecd912c"
                       "681cc3e7c7214d53f31f6f5b974ff50c0b860");
        });
        // Under the key and IV the transport vectors derive for the client.
        addPathRows("message key and iv", [](QTestData& row) {
            row << QByteArray::fromHex(
                       "22a6b658ecfb88fc29f8d62c6d26b8d4434777d35ec31c4ddf15022e873e6f08")
                << QByteArray::fromHex(
                       "926a0d531ecd69ad3a61561e8efd581d7e1651cb0b511785e7149a9a009c39ca")
                << sequence(32, 0x80)
                << QByteArray::fromHex(
                       "df33d1c00eff78c31d4caf14da479678e9a5a134c01b78492560de0c6b49ca34");
        });
    }
    void goldenVectors()
    {
        QFETCH(int, path);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, iv);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipher);
        const auto p = Path(path);
        const qint64 n = plain.size();
        // The IV left behind is the last cipher block, then the last plain one.
        const QByteArray ivAfter = cipher.right(16) + plain.right(16);

        QByteArray out(plain.size(), '\0');
        QByteArray ivCopy = iv;
        QVERIFY(encrypt(p, plain.constData(), out.data(), n, key.constData(), ivCopy.data()));
        QCOMPARE(out.toHex(), cipher.toHex());
        QCOMPARE(ivCopy.toHex(), ivAfter.toHex());

        ivCopy = iv;
        QVERIFY(decrypt(p, cipher.constData(), out.data(), n, key.constData(), ivCopy.data()));
        QCOMPARE(out.toHex(), plain.toHex());
        QCOMPARE(ivCopy.toHex(), ivAfter.toHex());
    }

    void matchesOpenSsl_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<int>("trials");
        QTest::addColumn<int>("minBlocks");
        QTest::addColumn<int>("maxBlocks");
        QTest::addColumn<int>("maxSplits");
        QTest::addColumn<bool>("inPlace");
        addPathRows("one block", [](QTestData& r) { r << 8 << 1 << 1 << 0 << false; });
        addPathRows("64 KiB whole", [](QTestData& r) { r << 2 << k64KiB << k64KiB << 0 << false; });
        addPathRows("64 KiB split", [](QTestData& r) { r << 2 << k64KiB << k64KiB << 6 << false; });
        addPathRows("random lengths", [](QTestData& r) { r << 24 << 1 << k64KiB << 0 << false; });
        addPathRows("random lengths, split calls",
                    [](QTestData& r) { r << 24 << 1 << k64KiB << 5 << false; });
        addPathRows("random lengths, in place, split calls",
                    [](QTestData& r) { r << 12 << 1 << k64KiB << 5 << true; });
    }
    void matchesOpenSsl()
    {
        QFETCH(int, path);
        QFETCH(int, trials);
        QFETCH(int, minBlocks);
        QFETCH(int, maxBlocks);
        QFETCH(int, maxSplits);
        QFETCH(bool, inPlace);
        const auto p = Path(path);
        // A fixed seed per row, so a failure repeats.
        QRandomGenerator random(qChecksum(QByteArrayView(QTest::currentDataTag())));

        for (int trial = 0; trial < trials; ++trial) {
            const QByteArray key = randomBytes(random, 32);
            const QByteArray iv = randomBytes(random, 32);
            const int blocks = int(random.bounded(minBlocks, maxBlocks + 1));
            const QByteArray plain = randomBytes(random, blocks * 16);
            const std::vector<int> at = cuts(random, blocks, maxSplits);

            for (const bool forward : {true, false}) {
                // Decryption runs over the reference's own cipher text.
                QByteArray input = plain;
                if (!forward) {
                    QByteArray whole, refIv = iv;
                    referenceIge(plain, &whole, key, &refIv, true);
                    input = whole;
                }
                QByteArray ours = inPlace ? input : QByteArray(input.size(), '\0');
                QByteArray ourIv = iv, refIv = iv;
                for (size_t c = 0; c + 1 < at.size(); ++c) {
                    const int from = at[c] * 16, bytes = (at[c + 1] - at[c]) * 16;
                    const QByteArray chunk = input.mid(from, bytes);
                    QByteArray expected;
                    referenceIge(chunk, &expected, key, &refIv, forward);
                    const char* src = inPlace ? ours.constData() + from : input.constData() + from;
                    char* dst = ours.data() + from;
                    const bool ok =
                        forward ? encrypt(p, src, dst, bytes, key.constData(), ourIv.data())
                                : decrypt(p, src, dst, bytes, key.constData(), ourIv.data());
                    QVERIFY(ok);
                    QCOMPARE(ours.mid(from, bytes).toHex(), expected.toHex());
                    QCOMPARE(ourIv.toHex(), refIv.toHex());
                }
                if (!forward)
                    QCOMPARE(ours, plain);
            }
        }
    }

    void refusesPartialBlocks_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<int>("length");
        addPathRows("zero", [](QTestData& r) { r << 0; });
        addPathRows("15", [](QTestData& r) { r << 15; });
        addPathRows("33", [](QTestData& r) { r << 33; });
        addPathRows("negative", [](QTestData& r) { r << -16; });
    }
    void refusesPartialBlocks()
    {
        QFETCH(int, path);
        QFETCH(int, length);
        const auto p = Path(path);
        const QByteArray key(32, 'k'), data(64, 'd');
        QByteArray iv(32, 'i'), out(64, 'o');
        QVERIFY(!encrypt(p, data.constData(), out.data(), length, key.constData(), iv.data()));
        QVERIFY(!decrypt(p, data.constData(), out.data(), length, key.constData(), iv.data()));
        QVERIFY(!encrypt(p, data.constData(), out.data(), 16, key.constData(), nullptr));
        QCOMPARE(out, QByteArray(64, 'o'));
        QCOMPARE(iv, QByteArray(32, 'i'));
    }

    // Each thread hashes with its own digest context.
    void derivationFromManyThreads()
    {
        const QByteArray authKey = sequence(256), msgKey = sequence(16, 0xa0);
        const QByteArray wantKey =
            QByteArray::fromHex("22a6b658ecfb88fc29f8d62c6d26b8d4434777d35ec31c4ddf15022e873e6f08");
        const QByteArray wantIv =
            QByteArray::fromHex("926a0d531ecd69ad3a61561e8efd581d7e1651cb0b511785e7149a9a009c39ca");
        std::atomic<int> wrong{0};
        // Joined, not only finished: each thread's OpenSSL state is freed as
        // the thread exits, and the leak check at the end must not see it
        // half way.
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < 2000; ++i) {
                    QByteArray key(32, '\0'), iv(32, '\0');
                    aesKeyIvFromMsgKey(authKey.constData(), msgKey.constData(), 0, key.data(),
                                       iv.data());
                    if (key != wantKey || iv != wantIv)
                        ++wrong;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(wrong.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestAesIge)
#include "tst_aesige.moc"
