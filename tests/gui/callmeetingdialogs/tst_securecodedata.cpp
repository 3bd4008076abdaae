// The record of a sent sign-in code, built from the server's answer.

#include "gui/callmeetingdialogs/securecodedata.h"

#include "tests/base/account/signinrig.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/auth/phone.h"

#include <QApplication>
#include <QtTest>

using crv::SecureCodeData;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLstring;

namespace {

using TypeList = QList<quint32>;

// An id outside the three cases gives a null pointer, and sentCode would append it to the list
// unnoticed, so a new row in fromSentCode_data needs its id handled here first.
QSharedPointer<tl::auth::TLAuthCodeDeliveryType> deliveryType(quint32 id)
{
    switch (id) {
        case tl::auth::TL_authCodeDeliveryTypeSMS::kTypeId:
            return QSharedPointer<tl::auth::TL_authCodeDeliveryTypeSMS>::create();
        case tl::auth::TL_authCodeDeliveryTypePhoneCall::kTypeId:
            return QSharedPointer<tl::auth::TL_authCodeDeliveryTypePhoneCall>::create();
        case tl::auth::TL_authCodeDeliveryTypeCorvanto::kTypeId:
            return QSharedPointer<tl::auth::TL_authCodeDeliveryTypeCorvanto>::create();
    }
    return {};
}

// A delivery type of a constructor the record does not know.
class OtherDeliveryType : public tl::auth::TLAuthCodeDeliveryType {
public:
    // The value only has to differ from the three kTypeId constants that deliveryType handles; if
    // it matched one, unknownTypeSkipped would no longer produce a warning for this entry.
    quint32 typeId() const override { return 0x5eed0001u; }
    int byteSize() const override { return 4; }
    void write(tl::core::TLstream&) const override {}
    void fromStream(tl::core::TLstream&) override {}
    QString toString() const override { return QStringLiteral("other"); }
    QString valueString() const override { return QString(); }
};

// The hash "hash-1" and the timeout 75 are fixed here and compared literally in fromSentCode and
// setCodeKeepsTheRest, so they change together. Order and duplicates in the argument are kept:
// {call, call} gives two separate entries.
tl::auth::TL_sentCode sentCode(const TypeList& types)
{
    tl::auth::TL_sentCode sent(TLBool(true), TLstring("hash-1"), {}, TLint(75));
    for (const quint32 id : types)
        sent.availableDeliveryTypes.append(deliveryType(id));
    return sent;
}

}  // namespace

class TestSecureCodeData : public QObject {
    Q_OBJECT

private slots:
    void emptyByDefault()
    {
        const SecureCodeData data;
        QVERIFY(data.isDeliveryIdEmpty());
        QVERIFY(data.code().isEmpty());
        QCOMPARE(data.resendTimeout(), 0);
        // A record that never saw an answer reports the same as one built from an empty list, the
        // "none" row of fromSentCode_data.
        QVERIFY(data.isDeliveryUnavailable());
        QVERIFY(!data.hasDeliveryType(SecureCodeData::Sms));
    }

    // The unavailable column is true only for the empty list. "twice" shows that a repeated type
    // still counts as that one type, and "all" puts service first to show that the order in the
    // answer does not matter.
    void fromSentCode_data()
    {
        QTest::addColumn<TypeList>("types");
        QTest::addColumn<bool>("sms");
        QTest::addColumn<bool>("call");
        QTest::addColumn<bool>("service");
        QTest::addColumn<bool>("unavailable");
        const quint32 sms = tl::auth::TL_authCodeDeliveryTypeSMS::kTypeId;
        const quint32 call = tl::auth::TL_authCodeDeliveryTypePhoneCall::kTypeId;
        const quint32 service = tl::auth::TL_authCodeDeliveryTypeCorvanto::kTypeId;
        QTest::newRow("none") << TypeList{} << false << false << false << true;
        QTest::newRow("sms") << TypeList{sms} << true << false << false << false;
        QTest::newRow("twice") << TypeList{call, call} << false << true << false << false;
        QTest::newRow("all") << TypeList{service, sms, call} << true << true << true << false;
    }
    void fromSentCode()
    {
        QFETCH(TypeList, types);
        const SecureCodeData data(sentCode(types));
        QCOMPARE(data.deliveryId(), QStringLiteral("hash-1"));
        QVERIFY(!data.isDeliveryIdEmpty());
        QCOMPARE(data.resendTimeout(), 75);
        QVERIFY(data.code().isEmpty());
        // QTEST compares with the column of that name in the current row, so these strings must
        // match the addColumn names in fromSentCode_data.
        QTEST(data.hasDeliveryType(SecureCodeData::Sms), "sms");
        QTEST(data.hasDeliveryType(SecureCodeData::PhoneCall), "call");
        QTEST(data.hasDeliveryType(SecureCodeData::ServiceMessage), "service");
        QTEST(data.isDeliveryUnavailable(), "unavailable");
    }

    // An entry of another type is skipped with a warning.
    void unknownTypeSkipped()
    {
        // The recorder has to exist before the record is built, because the warnings it counts
        // come from that constructor.
        testsupport::LogRecorder log;
        tl::auth::TL_sentCode sent = sentCode({tl::auth::TL_authCodeDeliveryTypeSMS::kTypeId});
        sent.availableDeliveryTypes.append(QSharedPointer<OtherDeliveryType>::create());
        // A null entry must be skipped like a foreign type, without being dereferenced. It
        // accounts for the second of the two warnings counted below; the SMS entry adds none.
        sent.availableDeliveryTypes.append(nullptr);
        const SecureCodeData data(sent);
        QVERIFY(data.hasDeliveryType(SecureCodeData::Sms));
        QVERIFY(!data.hasDeliveryType(SecureCodeData::PhoneCall));
        QVERIFY(!data.hasDeliveryType(SecureCodeData::ServiceMessage));
        // At WARN, without a category.
        QCOMPARE(log.count(QStringLiteral(" - WARN unknown auth code delivery type")), 2);
    }

    void setCodeKeepsTheRest()
    {
        SecureCodeData data(sentCode({}));
        data.setCode(QStringLiteral("12345"));
        QCOMPARE(data.code(), QStringLiteral("12345"));
        QCOMPARE(data.deliveryId(), QStringLiteral("hash-1"));
    }

    void names_data()
    {
        // The column is a plain int so that rows can hold 3 and -1, just outside the named values
        // 0 to 2; names() casts them to the enum and expects "Unknown" for both.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("sms") << 0 << "Send SMS";
        QTest::newRow("call") << 1 << "Voice call";
        QTest::newRow("service") << 2 << "Send service message";
        QTest::newRow("above") << 3 << "Unknown";
        QTest::newRow("negative") << -1 << "Unknown";
    }
    void names()
    {
        QFETCH(int, type);
        QTEST(SecureCodeData::deliveryTypeName(SecureCodeData::DeliveryType(type)), "name");
    }

    // The application object registers the type under both names signals
    // use for it.
    void metaTypeRegistered()
    {
        const QMetaType full = QMetaType::fromName("crv::SecureCodeData::DeliveryType");
        // This check has to come first: two failed lookups give two invalid meta types, which
        // compare equal, so the next comparison alone would pass with neither name registered.
        QVERIFY(full.isValid());
        QCOMPARE(QMetaType::fromName("SecureCodeData::DeliveryType"), full);
        QCOMPARE(full, QMetaType::fromType<SecureCodeData::DeliveryType>());
    }
};

int main(int argc, char** argv)
{
    return signintest::runTests<TestSecureCodeData>(argc, argv);
}
#include "tst_securecodedata.moc"
