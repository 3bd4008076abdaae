#include "testmodels.h"
#include "testutil.h"

#include "tl/core/tlcore.h"

#include <QTest>

#include <cstring>
#include <functional>
#include <memory>

using namespace tl::core;
using namespace testutil;
using testtl::TLItem;

namespace {

// Requests deriving from each of the request bases.
template <class Base>
class TestRequest final : public Base {
public:
    quint32 typeId() const override { return 0x6d5a2db0; }
    int byteSize() const override { return 4 + param.byteSize(); }
    void write(TLstream& s) const override
    {
        s << static_cast<int>(typeId());
        param.write(s);
    }
    QString valueString() const override
    {
        return hexWord(typeId()) + QLatin1Char(' ') + param.valueString();
    }
    TLint param = 7;
};

// A model of one of the result interfaces.
template <class Interface>
class TestResult final : public virtual tl::TLModel, public Interface {
public:
    quint32 typeId() const override { return 0x01020304; }
};

class PlainModel final : public virtual tl::TLModel {
public:
    quint32 typeId() const override { return 0x01020304; }
};

class TransportModel final : public tl::MTModel {
public:
    quint32 typeId() const override { return 0x0a0b0c0d; }
};

using RequestFactory = std::function<QSharedPointer<RVLObject>()>;
using ModelFactory = std::function<QSharedPointer<RVLModel>()>;

template <class Base>
RequestFactory requestOf()
{
    return [] { return QSharedPointer<RVLObject>(new TestRequest<Base>); };
}

template <class T>
ModelFactory modelOf()
{
    return [] { return QSharedPointer<RVLModel>(new T); };
}

}  // namespace

Q_DECLARE_METATYPE(RequestFactory)
Q_DECLARE_METATYPE(ModelFactory)

class TestObjectModel : public QObject {
    Q_OBJECT

private slots:
    void exceptionWhat_data();
    void exceptionWhat();
    void exceptionThrownByValue();
    void badTypeIdMessage_data();
    void badTypeIdMessage();
    void fieldlessModel();
    void modelWithField();
    void modelReadsWrongId();
    void createUnknownId();
    void createAtEnd();
    void createReleasesObjectOnFailure();
    void requestHoldsOneRoot();
    void requestKinds_data();
    void requestKinds();
    void requestOperations();
    void interfacePredicates_data();
    void interfacePredicates();
    void transportBases();
    void typedPayloadAccess();
    void typedPayloadAccessWithoutPayload();
};

void TestObjectModel::exceptionWhat_data()
{
    QTest::addColumn<std::string>("location");
    QTest::addColumn<std::string>("message");
    QTest::addColumn<QString>("what");
    QTest::newRow("plain") << std::string("TLstream::readOneUnit") << std::string("EOS")
                           << "TLstream::readOneUnit : [EOS]";
    QTest::newRow("empty parts") << std::string() << std::string() << " : []";
    const std::string loc(300, 'L');
    const std::string msg(300, 'M');
    QTest::newRow("cut to 511 bytes")
        << loc << msg << QString::fromStdString((loc + " : [" + msg + "]").substr(0, 511));
    const std::string fits(511 - 5, 'F');
    QTest::newRow("exactly 511") << fits << std::string() << QString::fromStdString(fits + " : []");
}

void TestObjectModel::exceptionWhat()
{
    QFETCH(std::string, location);
    QFETCH(std::string, message);
    QFETCH(QString, what);
    const RVException e(location, message);
    QCOMPARE(QString::fromStdString(e.what()), what);
    QVERIFY(std::strlen(e.what()) <= 511);
    QCOMPARE(e.location(), location);
    QCOMPARE(e.message(), message);
}

void TestObjectModel::exceptionThrownByValue()
{
    QCOMPARE(QString(RVException().what()), QString("unknown location : [unknown error]"));
    // What is thrown is caught by reference as the standard exception too,
    // and keeps its text after the throwing scope is gone.
    try {
        TLstream s;
        s.readOneUnit();
        QFAIL("no exception");
    } catch (const std::exception& e) {
        QCOMPARE(QString(e.what()), QString("TLstream::readOneUnit : [EOS]"));
    }
}

void TestObjectModel::badTypeIdMessage_data()
{
    QTest::addColumn<quint32>("badId");
    QTest::addColumn<quint32>("validId");
    QTest::addColumn<QString>("what");
    QTest::newRow("short form") << 0x1cb5c415u << 0u << "Loc::op : [bad type id : 0x1cb5c415]";
    QTest::newRow("short form, small id") << 0xau << 0u << "Loc::op : [bad type id : 0x0000000a]";
    QTest::newRow("long form")
        << 0x1cb5c415u << 0xa73f9ba1u
        << "Loc::op : [bad type id (valid id: 0xa73f9ba1, bad id: 0x1cb5c415)]";
    QTest::newRow("long form, bad id 0")
        << 0u << 5u << "Loc::op : [bad type id (valid id: 0x00000005, bad id: 0x00000000)]";
}

void TestObjectModel::badTypeIdMessage()
{
    QFETCH(quint32, badId);
    QFETCH(quint32, validId);
    QFETCH(QString, what);
    CHECK_THROWS(throw TLBadTypeIdException("Loc::op", badId, validId), what);
    const TLBadTypeIdException e("Loc::op", badId, validId);
    QCOMPARE(e.badId(), badId);
    QCOMPARE(e.validId(), validId);
    QCOMPARE(e.location(), std::string("Loc::op"));
}

void TestObjectModel::fieldlessModel()
{
    const testtl::TL_itemEmpty empty;
    TLstream s;
    empty.write(s);
    QCOMPARE(words(s), (QList<quint32>{0x2890F9A0u}));
    QCOMPARE(empty.byteSize(), 4);
    QCOMPARE(empty.toString(), QString());
    QCOMPARE(empty.valueString(), QString());
    QVERIFY(empty.isModel());
    QVERIFY(!empty.isRequest());
    const QSharedPointer<TLItem> back = TLItem::create(s);
    QVERIFY(back->asItemEmpty());
    QVERIFY(!back->asItemNum());
    QCOMPARE(s.readCursor(), 1);
}

void TestObjectModel::modelWithField()
{
    const testtl::TL_itemNum item(-2);
    TLstream s;
    item.write(s);
    QCOMPARE(words(s), (QList<quint32>{0x11223344u, 0xfffffffeu}));
    QCOMPARE(item.byteSize(), s.byteSize());
    const QSharedPointer<TLItem> back = TLItem::create(s);
    QVERIFY(back->asItemNum());
    QCOMPARE(back->asItemNum()->num.value, -2);
    QCOMPARE(back->toString(), QString("\t[num] = -2"));
    QCOMPARE(s.readCursor(), 2);
}

void TestObjectModel::modelReadsWrongId()
{
    TLstream s = streamOf({0x1CB5C415u, 0});
    testtl::TL_itemNum item(3);
    CHECK_THROWS_AS(
        item.fromStream(s), TLBadTypeIdException,
        "RVLModel::fromStream : [bad type id (valid id: 0x11223344, bad id: 0x1cb5c415)]");
    QCOMPARE(s.readCursor(), 1);
    QCOMPARE(item.num.value, 3);
}

void TestObjectModel::createUnknownId()
{
    TLstream s = streamOf({0, 0xdeadbeefu, 1});
    s.moveReadCursor(1);
    CHECK_THROWS_AS(TLItem::create(s), TLBadTypeIdException,
                    "TLItem::create : [bad type id : 0xdeadbeef]");
    QCOMPARE(s.readCursor(), 1);
}

void TestObjectModel::createAtEnd()
{
    TLstream s = streamOf({testtl::TL_itemEmpty::kId});
    s.moveReadCursor(1);
    CHECK_THROWS(TLItem::create(s), "TLstream::operator[] : [invalid position]");
    QCOMPARE(s.readCursor(), 1);
}

void TestObjectModel::createReleasesObjectOnFailure()
{
    testtl::destroyedLog().clear();
    TLstream s = streamOf({testtl::TL_itemNum::kId});  // the field is missing
    CHECK_THROWS(TLItem::create(s), "TLstream::operator>> : [EOS]");
    QCOMPARE(testtl::destroyedLog(), QList<int>{0});
    QCOMPARE(s.readCursor(), 1);
}

void TestObjectModel::requestHoldsOneRoot()
{
    TestRequest<tl::TLOrganizationRequest> r;
    RVLObject* viaRequest = static_cast<RVLRequest*>(&r);
    RVLObject* viaObject = static_cast<tl::TLObject*>(&r);
    RVLObject* viaKind = static_cast<tl::RVLOrganizationRequest*>(&r);
    QCOMPARE(viaRequest, viaObject);
    QCOMPARE(viaKind, viaObject);
    QCOMPARE(static_cast<RVLObject*>(&r), viaObject);

    TestResult<tl::RVLError> m;
    RVLObject* viaModel = static_cast<RVLModel*>(static_cast<tl::RVLError*>(&m));
    RVLObject* viaTl = static_cast<tl::TLObject*>(&m);
    QCOMPARE(viaModel, viaTl);
}

void TestObjectModel::requestKinds_data()
{
    QTest::addColumn<RequestFactory>("make");
    QTest::addColumn<bool>("organization");
    QTest::addColumn<bool>("anyAuthOrganization");
    QTest::addColumn<bool>("tempAuthOrganization");
    QTest::addColumn<bool>("authorized");
    using namespace tl;
    QTest::newRow("TLRequest") << requestOf<TLRequest>() << false << false << false << false;
    QTest::newRow("authorized") << requestOf<TLAuthorizedRequest>() << false << false << false
                                << true;
    QTest::newRow("organization") << requestOf<TLOrganizationRequest>() << true << false << false
                                  << true;
    QTest::newRow("unauthorized") << requestOf<TLUnauthorizedRequest>() << false << false << false
                                  << false;
    QTest::newRow("logout") << requestOf<TLLogoutRequest>() << false << false << false << true;
    QTest::newRow("authorization")
        << requestOf<TLAuthorizationRequest>() << false << false << false << false;
    QTest::newRow("temp authorization")
        << requestOf<TLTempAuthorizationRequest>() << false << false << false << false;
    QTest::newRow("somehow authorized")
        << requestOf<TLSomehowAuthorizedRequest>() << false << false << false << false;
    QTest::newRow("any-auth organization")
        << requestOf<TLAnyAuthOrganizationRequest>() << false << true << false << false;
    QTest::newRow("temp authorized")
        << requestOf<TLTempAuthorizedRequest>() << false << false << false << false;
    QTest::newRow("temp-auth organization")
        << requestOf<TLTempAuthOrganizationRequest>() << false << false << true << false;
}

void TestObjectModel::requestKinds()
{
    QFETCH(RequestFactory, make);
    QFETCH(bool, organization);
    QFETCH(bool, anyAuthOrganization);
    QFETCH(bool, tempAuthOrganization);
    QFETCH(bool, authorized);
    const QSharedPointer<RVLObject> o = make();
    QCOMPARE(!qSharedPointerDynamicCast<tl::TLOrganizationRequest>(o).isNull(), organization);
    QCOMPARE(!qSharedPointerDynamicCast<tl::TLAnyAuthOrganizationRequest>(o).isNull(),
             anyAuthOrganization);
    QCOMPARE(!qSharedPointerDynamicCast<tl::TLTempAuthOrganizationRequest>(o).isNull(),
             tempAuthOrganization);
    QCOMPARE(dynamic_cast<tl::RVLAuthorizedRequest*>(o.data()) != nullptr, authorized);
    // From the request root too, as the request sender holds them.
    const QSharedPointer<tl::TLRequest> r = qSharedPointerDynamicCast<tl::TLRequest>(o);
    QVERIFY(r);
    QCOMPARE(dynamic_cast<tl::TLOrganizationRequest*>(r.data()) != nullptr, organization);
    QVERIFY(o->isRequest());
    QVERIFY(!o->isModel());
}

void TestObjectModel::requestOperations()
{
    TestRequest<tl::TLOrganizationRequest> r;
    TLstream s;
    r.write(s);
    QCOMPARE(words(s), (QList<quint32>{0x6d5a2db0u, 7}));
    QCOMPARE(r.byteSize(), s.byteSize());
    QCOMPARE(r.valueString(), QString("6d5a2db0 00000007"));
    QCOMPARE(r.toString(), r.valueString());
    s.moveReadCursor(0);
    tl::core::RVLObject& asObject = r;
    CHECK_THROWS(asObject.fromStream(s), "RVLRequest::fromStream : [not implemented]");
    QCOMPARE(s.readCursor(), 0);
}

void TestObjectModel::interfacePredicates_data()
{
    QTest::addColumn<ModelFactory>("make");
    QTest::addColumn<QString>("predicate");
    QTest::newRow("none") << modelOf<PlainModel>() << QString();
    QTest::newRow("error") << modelOf<TestResult<tl::RVLError>>() << "isError";
    QTest::newRow("server error") << modelOf<TestResult<tl::TLError>>() << "isError";
    QTest::newRow("authorization")
        << modelOf<TestResult<tl::RVLAuthorizationResponse>>() << "isAuthorizationResponse";
    QTest::newRow("temp authorization")
        << modelOf<TestResult<tl::RVLTempAuthorizationResponse>>() << "isTempAuthorizationResponse";
    QTest::newRow("logout") << modelOf<TestResult<tl::RVLLogoutResponse>>() << "isLogoutResponse";
    QTest::newRow("temp permission")
        << modelOf<TestResult<tl::RVLTempPermission>>() << "isTempPermission";
    QTest::newRow("temp permission set")
        << modelOf<TestResult<tl::RVLTempPermissionSet>>() << "isTempPermissionSet";
    QTest::newRow("temp user authorization")
        << modelOf<TestResult<tl::RVLTempUserAuthorizationResponse>>()
        << "isTempUserAuthorizationResponse";
    QTest::newRow("void") << modelOf<TestResult<tl::RVLVoid>>() << QString();
}

void TestObjectModel::interfacePredicates()
{
    QFETCH(ModelFactory, make);
    QFETCH(QString, predicate);
    const QSharedPointer<RVLModel> m = make();
    const QList<std::pair<QString, bool>> values{
        {"isError", m->isError()},
        {"isAuthorizationResponse", m->isAuthorizationResponse()},
        {"isTempAuthorizationResponse", m->isTempAuthorizationResponse()},
        {"isLogoutResponse", m->isLogoutResponse()},
        {"isTempPermission", m->isTempPermission()},
        {"isTempPermissionSet", m->isTempPermissionSet()},
        {"isTempUserAuthorizationResponse", m->isTempUserAuthorizationResponse()},
    };
    for (const auto& [name, value] : values)
        QCOMPARE(value, name == predicate);
    QVERIFY(m->isModel());
    QVERIFY(!m->isRequest());
    QCOMPARE(m->byteSize(), 4);
}

void TestObjectModel::transportBases()
{
    const QSharedPointer<RVLObject> m(new TransportModel);
    QVERIFY(qSharedPointerDynamicCast<tl::MTObject>(m));
    QVERIFY(!qSharedPointerDynamicCast<tl::TLObject>(m));
    QVERIFY(m->isModel());
    TLstream s;
    m->write(s);
    QCOMPARE(words(s), (QList<quint32>{0x0a0b0c0du}));
    const QSharedPointer<RVLObject> r(new TestRequest<tl::MTRequest>);
    QVERIFY(qSharedPointerDynamicCast<tl::MTObject>(r));
    QVERIFY(r->isRequest());
}

void TestObjectModel::typedPayloadAccess()
{
    TLstring s("abc");
    const TLstringData* d = s.cdata(0xB5286E24);
    QCOMPARE(d->value, std::string("abc"));
    CHECK_THROWS_AS(s.cdata(0xA8509BDA), TLBadTypeIdException,
                    "TLSharedDataType::cdata : [bad type id (valid id: 0xb5286e24, bad id: "
                    "0xa8509bda)]");
    CHECK_THROWS_AS(s.data(0), TLBadTypeIdException,
                    "TLSharedDataType::data : [bad type id (valid id: 0xb5286e24, bad id: "
                    "0x00000000)]");
    // Through the base holder as well.
    const TLSharedDataType& holder = s;
    QCOMPARE(holder.cdata(TLstring::kTypeId), d);
    CHECK_THROWS_AS(holder.cdata(1), TLBadTypeIdException,
                    "TLSharedDataType::cdata : [bad type id (valid id: 0xb5286e24, bad id: "
                    "0x00000001)]");
}

void TestObjectModel::typedPayloadAccessWithoutPayload()
{
    TLstring a("abc");
    TLstring b(std::move(a));
    QVERIFY(!a.hasPayload());
    CHECK_THROWS(a.cdata(TLstring::kTypeId), "TLSharedDataType::cdata : [data == nullptr]");
    CHECK_THROWS(a.data(TLstring::kTypeId), "TLSharedDataType::data : [data == nullptr]");
    // A wrong id is reported first.
    CHECK_THROWS_AS(a.cdata(5), TLBadTypeIdException,
                    "TLSharedDataType::cdata : [bad type id (valid id: 0xb5286e24, bad id: "
                    "0x00000005)]");
    TLstream s;
    s << std::string("x");
    CHECK_THROWS(a.fromStream(s), "TLSharedDataType::data : [data == nullptr]");
    QCOMPARE(s.readCursor(), 0);
    QCOMPARE(a.byteSize(), 0);
    TLstream out;
    a.write(out);
    QCOMPARE(out.size(), 0);
    QCOMPARE(a.toString(), QString());
    QCOMPARE(a.valueString(), QString());
}

QTEST_GUILESS_MAIN(TestObjectModel)
#include "tst_objectmodel.moc"
