/*
 * Writes a password settings object to a stream, reads it back through the schema's base type and
 * builds the client's value from the result, so the checks cover the decoding as well as the
 * conversion. One data-driven test supplies the strings and the flag; a second looks at the
 * default-constructed value.
 */
#include <QtTest>

#include "base/account/accountmanager.h"
#include "tl/core/tlstream.h"
#include "tl/schema/account/account.h"

using crv::base::AccountPasswordSettings;

// The client's copy of the two-step password settings, made from the
// server's object as it arrives on the wire.
class TestPasswordSettings : public QObject {
    Q_OBJECT

private slots:
    void fromWire_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("hint");
        QTest::newRow("confirmed") << "j***@example.org" << true << "my cat";
        // QString compares null and empty as equal, so this row accepts either form of an empty
        // hint.
        QTest::newRow("empty hint") << "j***@example.org" << true << "";
        QTest::newRow("not confirmed") << "a***@b.c" << false << "x";
        // Characters and bytes differ here: the two characters at the end of the hint take six
        // bytes, so a length counted in characters would cut the text.
        QTest::newRow("UTF-8") << QString::fromUtf8("ü***@bücher.de") << true
                               << QString::fromUtf8("Straße, 東京");
    }
    void fromWire()
    {
        QFETCH(QString, email);
        QFETCH(bool, confirmed);
        QFETCH(QString, hint);
        const tl::account::TL_twoAuthPasswordSettings sent{
            tl::core::TLstring(email), tl::core::TLBool(confirmed), tl::core::TLstring(hint)};
        tl::core::TLstream stream;
        sent.write(stream);
        const QSharedPointer<tl::account::TLTwoAuthPasswordSettings> received =
            tl::account::TLTwoAuthPasswordSettings::create(stream);
        // The null test comes first, so the cast is not tried when nothing was read.
        QVERIFY(received && received->asTwoAuthPasswordSettings());

        const AccountPasswordSettings settings(*received->asTwoAuthPasswordSettings());
        QCOMPARE(settings.hint(), hint);
        QCOMPARE(settings.obfuscatedEmail(), email);
        QCOMPARE(settings.isEmailConfirmed(), confirmed);

        // A plain value: copies keep the fields.
        const AccountPasswordSettings copy = settings;
        QCOMPARE(copy.hint(), hint);
        QCOMPARE(copy.obfuscatedEmail(), email);
        QCOMPARE(copy.isEmailConfirmed(), confirmed);
    }

    void defaultIsEmpty()
    {
        const AccountPasswordSettings settings;
        QVERIFY(settings.hint().isEmpty());
        QVERIFY(settings.obfuscatedEmail().isEmpty());
        QVERIFY(!settings.isEmailConfirmed());
    }
};

QTEST_GUILESS_MAIN(TestPasswordSettings)
#include "tst_passwordsettings.moc"
