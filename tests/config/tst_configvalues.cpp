/*
 * Checks the process-wide configuration values reached through free functions, and the record that
 * holds an authorization key. The values outlive a single test, so cleanup() restores them after
 * each one. resetConfiguration() clears just some of them, and the tests fix which ones are
 * cleared and which are kept.
 */
#include <QtTest>

#include "config/authkeyrecord.h"
#include "config/globalconfig.h"

using namespace crv::config;

class TestConfigValues : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        // The reset does not touch the five values set below, so each is put back by hand to what
        // initialValues() expects.
        resetConfiguration();
        setFailedPasscodeAttempts(0);
        setMainSplitterRatio(0.35f);
        setSavedEndpoint(DcEndpoint());
        setOAuthToken(QString());
        // authKeyRecord() returns a reference, so this assignment replaces the shared record
        // itself.
        authKeyRecord() = AuthKeyRecord();
    }

    // Qt Test runs slots in the order of declaration, so this one sees the values the process
    // starts with. Placed later, it would partly test what cleanup() wrote.
    void initialValues()
    {
        QCOMPARE(failedPasscodeAttempts(), 0);
        QCOMPARE(windowPlacement(), WindowPlacement());
        QCOMPARE(windowPlacement().width, 0);
        QCOMPARE(windowPlacement().maximized, false);
        QCOMPARE(mainSplitterRatio(), 0.35f);
        QCOMPARE(messageIdCounter(), 0u);
        QVERIFY(signInPhone().isNull());
        QVERIFY(dcEndpoints().isEmpty());
        QCOMPARE(savedEndpoint(), DcEndpoint());
        QVERIFY(oauthToken().isNull());
        QVERIFY(customTurnConfig().url().isNull());
        QVERIFY(callsConfig().isValid());
        const AuthKeyRecord& record = authKeyRecord();
        QVERIFY(record.key);
        QCOMPARE(record.key->keyId(), 0u);
        QCOMPARE(record.key->key(), QByteArray(256, '\0'));
        QCOMPARE(record.expiry, -1);
        QCOMPARE(record.kind, 0);
    }

    void resetKeepsTheUnmarkedValues()
    {
        // Each value set here differs from its default; otherwise a kept value and a reset one
        // would look the same.
        setFailedPasscodeAttempts(4);
        setMainSplitterRatio(0.6f);
        setWindowPlacement({1, 2, 3, 4, true});
        setMessageIdCounter(77);
        setSignInPhone("+15550100");
        DcEndpoints endpoints;
        endpoints << DcEndpoint("a.example", 1, 0);
        setDcEndpoints(endpoints);
        setSavedEndpoint(DcEndpoint("b.example", 2, 1));
        setOAuthToken("token");
        authKeyRecord().expiry = 99;
        authKeyRecord().kind = 2;
        CallsConfig calls;
        calls.setUdpEnabled(false);
        setCallsConfig(calls);

        resetConfiguration();

        QCOMPARE(windowPlacement(), WindowPlacement());
        QCOMPARE(messageIdCounter(), 0u);
        QVERIFY(signInPhone().isNull());
        QVERIFY(dcEndpoints().isEmpty());
        QCOMPARE(callsConfig().udpEnabled(), true);
        QCOMPARE(failedPasscodeAttempts(), 4);
        QCOMPARE(mainSplitterRatio(), 0.6f);
        QCOMPARE(savedEndpoint(), DcEndpoint("b.example", 2, 1));
        QCOMPARE(oauthToken(), QStringLiteral("token"));
        QCOMPARE(authKeyRecord().expiry, 99);
        QCOMPARE(authKeyRecord().kind, 2);
    }

    void authKeyRecordReset()
    {
        QByteArray bytes(256, 'x');
        AuthKeyRecord record;
        record.key = crv::base::makeAuthKey(bytes.constData());
        record.expiry = 1700000000;
        record.kind = 3;
        // A second holder of the old key: reset() must put a new key object into the record and
        // may not wipe the old one in place.
        const crv::base::AuthKeyPtr old = record.key;
        record.reset();
        QCOMPARE(record.expiry, -1);
        // reset() leaves kind at 1, whereas a newly built record has 0, so the two are not
        // interchangeable.
        QCOMPARE(record.kind, 1);
        QVERIFY(record.key && record.key != old);
        QCOMPARE(record.key->keyId(), 0u);
        QVERIFY(record.key->isEmpty());
        // The old key object is left to whoever still holds it.
        QCOMPARE(old->key(), bytes);
    }

    // Only exactly 256 bytes are taken over. One byte less or more, or none, gives a key object
    // with id 0 instead of a null pointer, so callers can dereference the result.
    void restoreAuthKey_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("kept");
        QTest::newRow("256") << 256 << true;
        QTest::newRow("255") << 255 << false;
        QTest::newRow("257") << 257 << false;
        QTest::newRow("empty") << 0 << false;
    }
    void restoreAuthKey()
    {
        QFETCH(int, size);
        QFETCH(bool, kept);
        const QByteArray bytes(size, 'q');
        const crv::base::AuthKeyPtr key = crv::config::restoreAuthKey(bytes, 0xABCDEF);
        QCOMPARE(key->key(), kept ? bytes : QByteArray(256, '\0'));
        // The saved id, never one computed from the bytes.
        QCOMPARE(key->keyId(), kept ? quint64(0xABCDEF) : quint64(0));
    }
};

// As these tests need no window, they run on a QCoreApplication.
QTEST_GUILESS_MAIN(TestConfigValues)
#include "tst_configvalues.moc"
