// Push device registration: the token types, environments, push types and the
// five topics built on RVLModel alone, the two requests with their untyped
// object parameters, and the failures of decoding.

#include "tl/schema/push/push.h"

#include <QTest>

#include <functional>
#include <type_traits>
#include "tests/tl/schema/goldenutil.h"

using tl::core::RVLModel;
using tl::core::TLstream;
using tl::core::TLstring;
using namespace schematest;

namespace {

using namespace tl::push;

QSharedPointer<TL_tokenTypeAPNS> apns(QSharedPointer<TLAPNSPushType> type,
                                      QSharedPointer<TLAPNSTopic> topic)
{
    return QSharedPointer<TL_tokenTypeAPNS>::create(type, topic);
}

// Every topic with its id and its own accessor.
struct Topic {
    const char* name;
    quint32 id;
    std::function<QSharedPointer<TLAPNSTopic>()> make;
};

const QList<Topic>& topics()
{
    static const QList<Topic> list = {
        {"APNSTopicBeta", 0x97fb3fa8,
         [] { return QSharedPointer<TLAPNSTopic>(QSharedPointer<TL_APNSTopicBeta>::create()); }},
        {"APNSTopicAlpha", 0x1ba5bb12,
         [] { return QSharedPointer<TLAPNSTopic>(QSharedPointer<TL_APNSTopicAlpha>::create()); }},
        {"APNSTopicAlphaTestEnv", 0x64ad29bb,
         [] {
             return QSharedPointer<TLAPNSTopic>(QSharedPointer<TL_APNSTopicAlphaTestEnv>::create());
         }},
        {"APNSTopicBetaDevEnv", 0x5867958f,
         [] {
             return QSharedPointer<TLAPNSTopic>(QSharedPointer<TL_APNSTopicBetaDevEnv>::create());
         }},
        {"APNSTopicAppStore", 0x2f84028f,
         [] {
             return QSharedPointer<TLAPNSTopic>(QSharedPointer<TL_APNSTopicAppStore>::create());
         }},
    };
    return list;
}

// What each of the five downcast accessors answers, in their order.
QList<const void*> accessors(TLAPNSTopic* t)
{
    return {t->asAPNSTopicBeta(), t->asAPNSTopicAlpha(), t->asAPNSTopicAlphaTestEnv(),
            t->asAPNSTopicBetaDevEnv(), t->asAPNSTopicAppStore()};
}

}  // namespace

class PushTest : public QObject {
    Q_OBJECT

private slots:
    void encodings_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        const Reader token = reader<TLTokenType>();
        QTest::newRow("tokenTypeAPNS voip appStore") << Maker([] {
            return QSharedPointer<RVLModel>(apns(QSharedPointer<TL_APNSPushTypeVoip>::create(),
                                                 QSharedPointer<TL_APNSTopicAppStore>::create()));
        }) << token << QList<quint32>{0xa814c33c, 0x065c2262, 0x2f84028f}
                                                     << QStringLiteral("\t[type] = \n\t[topic] = ")
                                                     << QStringLiteral(" ");
        QTest::newRow("tokenTypeAPNS regular beta") << Maker([] {
            return QSharedPointer<RVLModel>(apns(QSharedPointer<TL_APNSPushTypeRegular>::create(),
                                                 QSharedPointer<TL_APNSTopicBeta>::create()));
        }) << token << QList<quint32>{0xa814c33c, 0x8c1f9c38, 0x97fb3fa8}
                                                    << QStringLiteral("\t[type] = \n\t[topic] = ")
                                                    << QStringLiteral(" ");
        QTest::newRow("tokenTypeGCM") << make<TL_tokenTypeGCM>() << token
                                      << QList<quint32>{0xd1ce2e43} << QString() << QString();
        const Reader env = reader<TLAppEnvironment>();
        QTest::newRow("appEnvironmentProd") << make<TL_appEnvironmentProd>() << env
                                            << QList<quint32>{0x74c98939} << QString() << QString();
        QTest::newRow("appEnvironmentDev") << make<TL_appEnvironmentDev>() << env
                                           << QList<quint32>{0xabec4ce5} << QString() << QString();
        const Reader pushType = reader<TLAPNSPushType>();
        QTest::newRow("APNSPushTypeRegular")
            << make<TL_APNSPushTypeRegular>() << pushType << QList<quint32>{0x8c1f9c38} << QString()
            << QString();
        QTest::newRow("APNSPushTypeVoip") << make<TL_APNSPushTypeVoip>() << pushType
                                          << QList<quint32>{0x065c2262} << QString() << QString();
        for (const Topic& t : topics()) {
            const auto m = t.make;
            QTest::newRow(t.name) << Maker([m] { return QSharedPointer<RVLModel>(m()); })
                                  << reader<TLAPNSTopic>() << QList<quint32>{t.id} << QString()
                                  << QString();
        }
    }

    void encodings()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkGoldenTexts(make, read, wire, text, value);
    }

    void failures_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        QTest::newRow("topic to TLAPNSPushType")
            << reader<TLAPNSPushType>() << QList<quint32>{0x2f84028f}
            << QStringLiteral("TLAPNSPushType::create : [bad type id : 0x2f84028f]") << 0;
        QTest::newRow("push type to TLAPNSTopic")
            << reader<TLAPNSTopic>() << QList<quint32>{0x065c2262}
            << QStringLiteral("TLAPNSTopic::create : [bad type id : 0x065c2262]") << 0;
        QTest::newRow("environment to TLTokenType")
            << reader<TLTokenType>() << QList<quint32>{0x74c98939}
            << QStringLiteral("TLTokenType::create : [bad type id : 0x74c98939]") << 0;
        QTest::newRow("token type to TLAppEnvironment")
            << reader<TLAppEnvironment>() << QList<quint32>{0xd1ce2e43}
            << QStringLiteral("TLAppEnvironment::create : [bad type id : 0xd1ce2e43]") << 0;
        QTest::newRow("APNS token with a topic as its push type")
            << reader<TLTokenType>() << QList<quint32>{0xa814c33c, 0x97fb3fa8, 0x97fb3fa8}
            << QStringLiteral("TLAPNSPushType::create : [bad type id : 0x97fb3fa8]") << 1;
        QTest::newRow("APNS token with a push type as its topic")
            << reader<TLTokenType>() << QList<quint32>{0xa814c33c, 0x065c2262, 0x8c1f9c38}
            << QStringLiteral("TLAPNSTopic::create : [bad type id : 0x8c1f9c38]") << 2;
        QTest::newRow("APNS token without its topic")
            << reader<TLTokenType>() << QList<quint32>{0xa814c33c, 0x065c2262}
            << QStringLiteral("TLstream::operator[] : [invalid position]") << 2;
        QTest::newRow("empty stream")
            << reader<TLAPNSTopic>() << QList<quint32>{}
            << QStringLiteral("TLstream::operator[] : [invalid position]") << 0;
    }

    void failures()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    // The topics stand on RVLModel alone: no tl::TLModel, every interface
    // predicate false, and each answers only its own accessor.
    void topicsOnRVLModel()
    {
        for (int i = 0; i < topics().size(); ++i) {
            const Topic& t = topics()[i];
            TLstream stream = streamOf({t.id});
            const QSharedPointer<TLAPNSTopic> topic = TLAPNSTopic::create(stream);
            QCOMPARE(topic->typeId(), t.id);
            QVERIFY2(dynamic_cast<tl::TLModel*>(topic.data()) == nullptr, t.name);
            QVERIFY(topic->isModel() && !topic->isRequest());
            QVERIFY(!topic->isError() && !topic->isAuthorizationResponse() &&
                    !topic->isTempAuthorizationResponse() && !topic->isLogoutResponse() &&
                    !topic->isTempPermission() && !topic->isTempPermissionSet() &&
                    !topic->isTempUserAuthorizationResponse());
            QCOMPARE(topic->fieldsByteSize(), 0);
            QList<const void*> expected(5, nullptr);
            expected[i] = dynamic_cast<const void*>(topic.data());
            QCOMPARE(accessors(topic.data()), expected);
        }
        // The other push types are protocol models.
        QVERIFY(dynamic_cast<tl::TLModel*>(QSharedPointer<TL_tokenTypeGCM>::create().data()));
        QVERIFY(dynamic_cast<tl::TLModel*>(QSharedPointer<TL_APNSPushTypeVoip>::create().data()));
    }

    void tokenAccessors()
    {
        TLstream stream = streamOf({0xa814c33c, 0x065c2262, 0x2f84028f});
        const QSharedPointer<TLTokenType> token = TLTokenType::create(stream);
        QVERIFY(!token->asTokenTypeGCM());
        TL_tokenTypeAPNS* a = token->asTokenTypeAPNS();
        QVERIFY(a);
        QVERIFY(a->type->asAPNSPushTypeVoip() && !a->type->asAPNSPushTypeRegular());
        QVERIFY(a->topic->asAPNSTopicAppStore() && !a->topic->asAPNSTopicBeta());
        QCOMPARE(a->fieldsByteSize(), 8);
    }

    void requests()
    {
        static_assert(std::is_same_v<TLPRegisterDevice::Answer, void>);
        static_assert(std::is_same_v<TLPUnregisterDevice::Answer, void>);
        static_assert(
            std::is_same_v<decltype(TLPRegisterDevice::value1), QSharedPointer<tl::TLModel>>);

        const TLstring e("");
        TLPRegisterDevice reg(apns(QSharedPointer<TL_APNSPushTypeRegular>::create(),
                                   QSharedPointer<TL_APNSTopicAlpha>::create()),
                              TLstring("abc"), e, e, e,
                              QSharedPointer<TL_appEnvironmentDev>::create(), TLstring("abc"));
        TLstream stream;
        reg.write(stream);
        const QList<quint32> wire = {0x552e53f2, 0xa814c33c, 0x8c1f9c38, 0x1ba5bb12, kAbc,
                                     0,          0,          0,          0xabec4ce5, kAbc};
        QCOMPARE(words(stream), wire);
        QCOMPARE(reg.byteSize(), wire.size() * 4);
        QCOMPARE(reg.typeId(), 0x552e53f2u);
        QCOMPARE(reg.valueString(),
                 QStringLiteral("552e53f2   63626103 00000000 00000000 00000000  63626103"));
        QCOMPARE(reg.toString(), reg.valueString());
        QVERIFY(reg.isRequest() && !reg.isModel());
        QVERIFY(dynamic_cast<tl::TLAuthorizedRequest*>(&reg));
        QVERIFY(!isOrganizationRequest(reg));

        // An untyped parameter takes any model, written whole.
        TLPUnregisterDevice unreg(QSharedPointer<TL_tokenTypeGCM>::create(), TLstring("ab"));
        TLstream two;
        unreg.write(two);
        QCOMPARE(words(two), (QList<quint32>{0xae6c4a7c, 0xd1ce2e43, 0x00626102}));
        QCOMPARE(unreg.byteSize(), 12);
        QCOMPARE(unreg.valueString(), QStringLiteral("ae6c4a7c  00626102"));
        QVERIFY(dynamic_cast<tl::TLAuthorizedRequest*>(&unreg));
    }

    void requestFaults()
    {
        // Requests are never read.
        TLPUnregisterDevice unreg;
        TLstream stream = streamOf({0xae6c4a7c, 0xd1ce2e43, 0});
        try {
            unreg.fromStream(stream);
            QFAIL("read succeeded");
        } catch (const RVException& e) {
            QCOMPARE(QString::fromLatin1(e.what()),
                     QStringLiteral("RVLRequest::fromStream : [not implemented]"));
        }
        // An unset object parameter is refused, not dereferenced.
        TLstream out;
        try {
            unreg.write(out);
            QFAIL("write succeeded");
        } catch (const RVException& e) {
            QVERIFY2(QString::fromLatin1(e.what()).contains(QStringLiteral("null field value1")),
                     e.what());
        }
        try {
            TL_tokenTypeAPNS().byteSize();
            QFAIL("size succeeded");
        } catch (const RVException& e) {
            QCOMPARE(QString::fromLatin1(e.what()),
                     QStringLiteral("TL_tokenTypeAPNS::fieldsByteSize : [null field type]"));
        }
        QCOMPARE(TL_tokenTypeAPNS().toString(), QStringLiteral("\t[type] = \n\t[topic] = "));
    }
};

QTEST_GUILESS_MAIN(PushTest)
#include "tst_push.moc"
