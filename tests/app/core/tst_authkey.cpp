/*
 * Tests the authorization key object, AES-IGE encryption and the derivation of message keys.
 * Results are compared with values worked out here from single AES blocks or SHA-1, and with the
 * test server's own crypto functions. Inputs come from pattern(), so each run uses the same bytes.
 */
#include "app/core/aesige.h"
#include "app/core/authkey.h"

#include "tests/server/crypto.h"

#include <QCryptographicHash>
#include <QMetaType>
#include <QTest>
#include <QWeakPointer>
#include <QtEndian>

#include <openssl/evp.h>

using namespace crv::base;

namespace {

// Byte i is (i * 31 + seed * 7 + 3) mod 256: seed 5 starts with 38, 69, 100. Since 31 is odd, 256
// bytes in a row contain each value once, and the small seeds used here give different data.
QByteArray pattern(int size, int seed)
{
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i)
        out[i] = char((i * 31 + seed * 7 + 3) & 0xff);
    return out;
}

// A plain AES-256 block (ECB, one block), so the IGE chaining below is ours
// and not the library's.
QByteArray aesBlock(const QByteArray& key, const QByteArray& block, bool encrypt)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_256_ecb(), nullptr,
                      reinterpret_cast<const unsigned char*>(key.constData()), nullptr,
                      encrypt ? 1 : 0);
    // Without padding, 16 bytes in give exactly 16 bytes out from the single update call, and no
    // final call is needed.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    QByteArray out(16, '\0');
    int len = 0;
    EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                     reinterpret_cast<const unsigned char*>(block.constData()), 16);
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

QByteArray xor16(const QByteArray& a, const QByteArray& b)
{
    QByteArray out(16, '\0');
    for (int i = 0; i < 16; ++i)
        out[i] = char(a[i] ^ b[i]);
    return out;
}

// IGE: c_i = E(p_i ^ c_{i-1}) ^ p_{i-1}, with iv = c_0 || p_0.
QByteArray referenceIgeEncrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& data)
{
    // The first half of the IV stands for the ciphertext block before the first, the second half
    // for the plaintext block before it.
    QByteArray prevC = iv.left(16), prevP = iv.mid(16, 16), out;
    // The data must consist of whole blocks, because xor16 reads 16 bytes of each.
    for (int i = 0; i < data.size(); i += 16) {
        const QByteArray p = data.mid(i, 16);
        const QByteArray c = xor16(aesBlock(key, xor16(p, prevC), true), prevP);
        out += c;
        prevC = c;
        prevP = p;
    }
    return out;
}

}  // namespace

class TestAuthKey : public QObject {
    Q_OBJECT
private slots:
    void createdKeyIsEmptyAndDistinct()
    {
        const AuthKeyPtr a = createAuthKey();
        const AuthKeyPtr b = createAuthKey();
        QCOMPARE(a->keyId(), quint64(0));
        QVERIFY(a->isEmpty());
        // An empty key still has its full 256 bytes, all zero.
        QCOMPARE(a->key(), QByteArray(256, '\0'));
        QVERIFY(a != b);
    }

    void madeKeyIdFromDigest_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("zero bytes") << QByteArray(256, '\0');
        QTest::newRow("pattern") << pattern(256, 5);
    }
    void madeKeyIdFromDigest()
    {
        QFETCH(QByteArray, bytes);
        const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
        // A SHA-1 digest has 20 bytes, so offset 12 picks the last 8, read as little-endian.
        const quint64 expected = qFromLittleEndian<quint64>(digest.constData() + 12);
        const AuthKeyPtr key = makeAuthKey(bytes.constData());
        QCOMPARE(key->keyId(), expected);
        QVERIFY(key->keyId() != 0);
        QCOMPARE(key->key(), bytes);
        QCOMPARE(key->keyId(), testserver::crypto::authKeyId(bytes));
    }

    void wrongLengthGivesEmptyKey()
    {
        // With 255 bytes instead of 256 the given id 77 is dropped too, so a key never has an id
        // without matching bytes.
        const AuthKey key(QByteArray(255, 'x'), 77);
        QCOMPARE(key.keyId(), quint64(0));
        QCOMPARE(key.key(), QByteArray(256, '\0'));
    }

    void sharedAndTracked()
    {
        QWeakPointer<AuthKey> weak;
        {
            AuthKeyPtr a = makeAuthKey(pattern(256, 1).constData());
            AuthKeyPtr b = a;
            weak = a;
            QCOMPARE(a.data(), b.data());
            // b still owns the key, so the weak pointer stays valid until the inner scope ends.
            a.reset();
            QVERIFY(!weak.isNull());
        }
        QVERIFY(weak.isNull());
    }

    void metaTypeTravelsInVariants()
    {
        // The type is looked up by this exact text, so the registered name must stay the same even
        // if the C++ namespace differs.
        const int id = QMetaType::fromName("base::AuthKeyPtr").id();
        QVERIFY(id != QMetaType::UnknownType);
        const AuthKeyPtr key = makeAuthKey(pattern(256, 2).constData());
        const QVariant v = QVariant::fromValue(key);
        QCOMPARE(v.metaType().id(), id);
        QCOMPARE(v.value<AuthKeyPtr>().data(), key.data());
        // QVariant can convert a shared pointer to a QObject subclass into a plain QObject
        // pointer, which must be the same object.
        QCOMPARE(v.value<QObject*>(), static_cast<QObject*>(key.data()));
    }

    void igeMatchesReferenceAndRoundTrips_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("one block") << 16;
        QTest::newRow("five blocks") << 80;
        QTest::newRow("64 KiB") << 65536;
    }
    void igeMatchesReferenceAndRoundTrips()
    {
        QFETCH(int, length);
        // Three different seeds, so that key, IV and data taken for one another would change the
        // result.
        const QByteArray key = pattern(32, 9), iv = pattern(32, 4), data = pattern(length, 6);

        // The call changes the IV it is given, so it works on a copy and iv stays intact for the
        // references and for decryption.
        QByteArray ivCopy = iv, cipher(length, '\0');
        QVERIFY(
            aesIgeEncrypt(data.constData(), cipher.data(), length, key.constData(), ivCopy.data()));
        QCOMPARE(cipher, referenceIgeEncrypt(key, iv, data));
        QCOMPARE(cipher, testserver::crypto::aesIgeEncrypt(key, iv, data));

        // In place, and with a fresh IV copy.
        QByteArray inPlace = cipher;
        ivCopy = iv;
        // Source and target are the same buffer, so each ciphertext block has to be remembered
        // before it is overwritten; the next block needs it.
        QVERIFY(aesIgeDecrypt(inPlace.constData(), inPlace.data(), length, key.constData(),
                              ivCopy.data()));
        QCOMPARE(inPlace, data);
    }

    void igeContinuesAcrossCalls()
    {
        const QByteArray key = pattern(32, 1), iv = pattern(32, 2), data = pattern(96, 3);
        QByteArray whole(96, '\0'), split(96, '\0');
        QByteArray iv1 = iv, iv2 = iv;
        QVERIFY(aesIgeEncrypt(data.constData(), whole.data(), 96, key.constData(), iv1.data()));
        // Encrypts 32 and then 64 bytes. iv2 carries the last ciphertext and plaintext block from
        // one call to the next, so the result must equal the single 96-byte call.
        QVERIFY(aesIgeEncrypt(data.constData(), split.data(), 32, key.constData(), iv2.data()));
        QVERIFY(aesIgeEncrypt(data.constData() + 32, split.data() + 32, 64, key.constData(),
                              iv2.data()));
        QCOMPARE(split, whole);
        QCOMPARE(iv2, iv1);
    }

    void igeRefusesPartialBlocks_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("zero") << 0;
        QTest::newRow("15") << 15;
        QTest::newRow("17") << 17;
        // -16 is a multiple of 16, so a test of the remainder alone would let it pass.
        QTest::newRow("negative") << -16;
    }
    void igeRefusesPartialBlocks()
    {
        QFETCH(int, length);
        const QByteArray key(32, 'k'), data(64, 'd');
        QByteArray iv(32, 'i'), out(64, 'o');
        QVERIFY(!aesIgeEncrypt(data.constData(), out.data(), length, key.constData(), iv.data()));
        QVERIFY(!aesIgeDecrypt(data.constData(), out.data(), length, key.constData(), iv.data()));
        // A refused call must leave both the output and the IV as they were.
        QCOMPARE(out, QByteArray(64, 'o'));
        QCOMPARE(iv, QByteArray(32, 'i'));
    }

    void messageKeyDerivationMatchesServer_data()
    {
        // Selects the direction. As the values are 0 and 8, 8 - x below gives the opposite one.
        QTest::addColumn<int>("x");
        QTest::newRow("client to server") << 0;
        QTest::newRow("server to client") << 8;
    }
    void messageKeyDerivationMatchesServer()
    {
        QFETCH(int, x);
        const QByteArray authKey = pattern(256, 11), msgKey = pattern(16, 12);
        const AuthKeyPtr key = makeAuthKey(authKey.constData());
        QByteArray aesKey(32, '\0'), aesIv(32, '\0');
        aesKeyIvFromMsgKey(*key, msgKey.constData(), x, aesKey.data(), aesIv.data());
        const auto expected = testserver::crypto::messageKeyIv(authKey, msgKey, x);
        QCOMPARE(aesKey, expected.key);
        QCOMPARE(aesIv, expected.iv);

        // The other direction derives differently.
        QByteArray otherKey(32, '\0'), otherIv(32, '\0');
        aesKeyIvFromMsgKey(*key, msgKey.constData(), 8 - x, otherKey.data(), otherIv.data());
        QVERIFY(otherKey != aesKey);
    }
};

QTEST_GUILESS_MAIN(TestAuthKey)
#include "tst_authkey.moc"
