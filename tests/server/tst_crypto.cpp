// The test server's cryptography: AES-IGE against published vectors and an
// independent IGE built here on AES-ECB, the key derivations against values
// computed apart, the RSA key, and the numbers of the exchange.

#include "tests/server/crypto.h"

#include <QCryptographicHash>
#include <QTest>

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <memory>

namespace crypto = testserver::crypto;

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

QByteArray sequence(int count, int first = 0)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out.append(char(first + i));
    return out;
}

// IGE over single AES-256 blocks: c_i = E(p_i ^ c_{i-1}) ^ p_{i-1}, with the
// IV's first half as c_0 and its second half as p_0.
QByteArray referenceIge(const QByteArray& key, const QByteArray& iv, const QByteArray& data)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        &EVP_CIPHER_CTX_free);
    EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr,
                       reinterpret_cast<const unsigned char*>(key.constData()), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    QByteArray previousCipher = iv.left(16);
    QByteArray previousPlain = iv.mid(16, 16);
    QByteArray out;
    for (qsizetype i = 0; i < data.size(); i += 16) {
        const QByteArray block = data.mid(i, 16);
        QByteArray in(16, '\0');
        for (int b = 0; b < 16; ++b)
            in[b] = char(block[b] ^ previousCipher[b]);
        QByteArray enc(16, '\0');
        int length = 0;
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(enc.data()), &length,
                          reinterpret_cast<const unsigned char*>(in.constData()), 16);
        for (int b = 0; b < 16; ++b)
            enc[b] = char(enc[b] ^ previousPlain[b]);
        out += enc;
        previousCipher = enc;
        previousPlain = block;
    }
    return out;
}

// A public-key operation without padding, apart from the server's code.
QByteArray rsaPublic(const QString& modulusHex, const QString& exponentHex, const QByteArray& m)
{
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    BN_hex2bn(&n, modulusHex.toLatin1().constData());
    BN_hex2bn(&e, exponentHex.toLatin1().constData());
    BIGNUM* x =
        BN_bin2bn(reinterpret_cast<const unsigned char*>(m.constData()), int(m.size()), nullptr);
    BIGNUM* r = BN_new();
    BN_CTX* ctx = BN_CTX_new();
    BN_mod_exp(r, x, e, n, ctx);
    QByteArray out(256, '\0');
    BN_bn2binpad(r, reinterpret_cast<unsigned char*>(out.data()), 256);
    BN_CTX_free(ctx);
    BN_free(r);
    BN_free(x);
    BN_free(e);
    BN_free(n);
    return out;
}

bool isPrime(quint64 n)
{
    if (n < 2 || n % 2 == 0)
        return n == 2;
    for (quint64 d = 3; d * d <= n; d += 2)
        if (n % d == 0)
            return false;
    return true;
}

}  // namespace

class CryptoTest : public QObject {
    Q_OBJECT

private slots:
    void igePublishedVectors_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("iv");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipher");
        QTest::newRow("zeros") << sequence(16) << sequence(32) << QByteArray(32, '\0')
                               << hex("1a8519a6557be652e9da8e43da4ef445"
                                      "3cf456b4ca488aa383c79c98b34797cb");
        QTest::newRow("text") << QByteArray("This is an imple")
                              << QByteArray("mentation of IGE mode for OpenSS")
                              << hex("99706487a1cde613bc6de0b6f24b1c7a"
                                     "a448c8b9c3403e3467a8cad89340f53b")
                              << QByteArray("L. Let's hope Ben got it right!\n");
    }

    void igePublishedVectors()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, iv);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipher);
        QCOMPARE(crypto::aesIgeEncrypt(key, iv, plain).toHex(), cipher.toHex());
        QCOMPARE(crypto::aesIgeDecrypt(key, iv, cipher).toHex(), plain.toHex());
    }

    void ige256MatchesAReferenceIge()
    {
        const QByteArray key = sequence(32, 0x40);
        const QByteArray iv = sequence(32, 0x90);
        const QByteArray data = crypto::randomBytes(16 * 37);
        const QByteArray cipher = crypto::aesIgeEncrypt(key, iv, data);
        QCOMPARE(cipher.toHex(), referenceIge(key, iv, data).toHex());
        QCOMPARE(crypto::aesIgeDecrypt(key, iv, cipher), data);
        // The IV is used as given every time: no state carries over.
        QCOMPARE(crypto::aesIgeEncrypt(key, iv, data), cipher);
    }

    void igeRefusesBadSizes_data()
    {
        QTest::addColumn<int>("keySize");
        QTest::addColumn<int>("ivSize");
        QTest::addColumn<int>("dataSize");
        QTest::newRow("partial block") << 32 << 32 << 20;
        QTest::newRow("short iv") << 32 << 16 << 32;
        QTest::newRow("24-byte key") << 24 << 32 << 32;
    }

    void igeRefusesBadSizes()
    {
        QFETCH(int, keySize);
        QFETCH(int, ivSize);
        QFETCH(int, dataSize);
        QVERIFY(crypto::aesIgeEncrypt(QByteArray(keySize, 'k'), QByteArray(ivSize, 'i'),
                                      QByteArray(dataSize, 'd'))
                    .isEmpty());
        QVERIFY(crypto::aesIgeDecrypt(QByteArray(keySize, 'k'), QByteArray(ivSize, 'i'),
                                      QByteArray(dataSize, 'd'))
                    .isEmpty());
    }

    void messageKeyDerivation_data()
    {
        // Key bytes 0, 1, ..., 255; message key a0 ... af. Values computed apart.
        QTest::addColumn<int>("x");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("iv");
        QTest::newRow("client, x = 0")
            << 0 << hex("22a6b658ecfb88fc29f8d62c6d26b8d4434777d35ec31c4ddf15022e873e6f08")
            << hex("926a0d531ecd69ad3a61561e8efd581d7e1651cb0b511785e7149a9a009c39ca");
        QTest::newRow("server, x = 8")
            << 8 << hex("9f4539f90d6efacc3f1d97474dc45a877f61fa95a609d37c6a2a6fc374f2177f")
            << hex("697de8d3ad843b8c64a4df9f8e83dbd2e3cd18699f00f0b58251f20e87c0b900");
    }

    void messageKeyDerivation()
    {
        QFETCH(int, x);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, iv);
        const crypto::KeyIv got = crypto::messageKeyIv(sequence(256), sequence(16, 0xa0), x);
        QCOMPARE(got.key.toHex(), key.toHex());
        QCOMPARE(got.iv.toHex(), iv.toHex());
    }

    void exchangeKeyDerivation()
    {
        const crypto::KeyIv got = crypto::exchangeKeyIv(sequence(32), sequence(16, 0x40));
        QCOMPARE(got.key.toHex(),
                 QByteArray("d6d205815415063cba1f946440b6649341f624d821d76933f11e6157b1e4c910"));
        QCOMPARE(got.iv.toHex(),
                 QByteArray("524839e60846df69e864070e166e6218f6783e8511471a5ab7802cf200010203"));
    }

    void keyIdAndMessageKey()
    {
        QCOMPARE(crypto::authKeyId(sequence(256)), Q_UINT64_C(0xc8df57a46e58d132));
        const QByteArray data("any plaintext");
        QCOMPARE(crypto::messageKey(data),
                 QCryptographicHash::hash(data, QCryptographicHash::Sha1).mid(4, 16));
        QCOMPARE(crypto::sha1(QByteArray()).toHex(),
                 QByteArray("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
    }

    void rsaKey()
    {
        const crypto::RsaKey key;
        QVERIFY(key.isValid());
        QCOMPARE(key.modulusHex().size(), 512);
        QCOMPARE(key.modulusHex(), key.modulusHex().toLower());
        QCOMPARE(key.exponentHex(), QStringLiteral("010001"));
        // The fingerprint: bytes 12-19 of SHA-1 over modulus and exponent, little-endian.
        const QByteArray digest = QCryptographicHash::hash(
            QByteArray::fromHex(key.modulusHex().toLatin1()) + QByteArray("\x01\x00\x01", 3),
            QCryptographicHash::Sha1);
        quint64 expected = 0;
        for (int i = 19; i >= 12; --i)
            expected = (expected << 8) | quint8(digest[i]);
        QCOMPARE(key.fingerprint(), expected);
        QCOMPARE(crypto::fingerprintText(key.fingerprint()).size(), 16);
        QCOMPARE(crypto::fingerprintText(Q_UINT64_C(0xab)), QStringLiteral("00000000000000ab"));

        // A block the client seals with the public key opens with the private one.
        const QByteArray block = QByteArray(1, '\0') + crypto::randomBytes(255);
        const QByteArray sealed = rsaPublic(key.modulusHex(), key.exponentHex(), block);
        QCOMPARE(key.decryptRaw(sealed), block);
        QVERIFY(key.decryptRaw(sealed.left(255)).isEmpty());
        // Two keys are two keys.
        const crypto::RsaKey other;
        QVERIFY(other.fingerprint() != key.fingerprint());
    }

    void dhNumbers()
    {
        const QByteArray prime = crypto::rfc3526Prime2048();
        QCOMPARE(prime.size(), 256);
        QCOMPARE(prime.left(8).toHex(), QByteArray("ffffffffffffffff"));
        QCOMPARE(prime.right(8).toHex(), QByteArray("ffffffffffffffff"));
        // g^a^b = g^b^a.
        const QByteArray a = crypto::randomBytes(256);
        const QByteArray b = crypto::randomBytes(256);
        const QByteArray g(1, '\x02');
        const QByteArray gA = crypto::modExp(g, a, prime);
        const QByteArray gB = crypto::modExp(g, b, prime);
        QCOMPARE(crypto::modExp(gA, b, prime), crypto::modExp(gB, a, prime));
        QCOMPARE(
            crypto::modExp(QByteArray(1, '\x03'), QByteArray(1, '\x04'), QByteArray(1, '\x05')),
            QByteArray(1, '\x01'));
        QCOMPARE(crypto::padded(QByteArray("\x00\x01\x02", 3), 4),
                 QByteArray("\x00\x00\x01\x02", 4));
        QVERIFY(crypto::padded(QByteArray(257, '\x01'), 256).isEmpty());
        QVERIFY(crypto::lessThan(crypto::powerOfTwo(1984), prime));
        QCOMPARE(crypto::powerOfTwo(9), QByteArray("\x02\x00", 2));
        QCOMPARE(crypto::subtract(QByteArray("\x01\x00", 2), QByteArray(1, '\x01')),
                 QByteArray(1, '\xff'));
    }

    void closePrimes()
    {
        for (int round = 0; round < 5; ++round) {
            quint32 p = 0;
            quint32 q = 0;
            crypto::closePrimes(&p, &q);
            QVERIFY(p < q);
            QVERIFY(p >= 0x80000000u);
            QVERIFY(isPrime(p));
            QVERIFY(isPrime(q));
            for (quint64 n = quint64(p) + 1; n < q; ++n)
                QVERIFY(!isPrime(n));
        }
    }
};

QTEST_APPLESS_MAIN(CryptoTest)
#include "tst_crypto.moc"
