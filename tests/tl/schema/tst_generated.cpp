// What the generator makes of each schema construct, on the test-only schema:
// hoisted fields, getters, secrets, member names, requests and their bases,
// value constructors, defaults and the refusing factories.

#include "tests/tl/schema/testschema/all.h"
#include "tests/tl/schema/testschema/support.h"
#include "tl/schema/all.h"

#include <QTest>

#include <type_traits>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using namespace tl::gentest;
using tl::core::TLint;

namespace {

// Asks at compile time whether an lvalue of T has an accessible member x. Its negation can state
// that a member is absent, which ordinary code could not do, since naming a missing member does
// not compile.
template <class T>
concept HasX = requires(T& t)
{
    t.x;
};
// The stored member is seq_ with an underscore because the plain name belongs to the getter seq().
template <class T>
concept HasSeqMember = requires(T& t)
{
    t.seq_;
};
template <class T>
concept HasOrg = requires(T& t)
{
    t.org;
};

// Writes the whole object, id included, into a new stream. The result can be passed straight to a
// factory, as several tests do, or turned into words for comparison.
template <class Object>
TLstream written(const Object& object)
{
    TLstream stream;
    object.write(stream);
    return stream;
}

// Counts how many strings share one payload. The parameter is a reference on purpose: a copy made
// for the call would itself raise the count by one.
int refs(const TLstring& s)
{
    return s.cdata(TLstring::kTypeId)->refCount();
}

}  // namespace

// The slots are independent and carry no rows; each builds its own objects. Several checks are
// static_asserts, so a generator change that breaks them stops the build before any test runs.
class GeneratedTest : public QObject {
    Q_OBJECT

private slots:
    void hoistedFieldsLiveInTheType()
    {
        // Fields common to the event constructors must be reachable from TLEvent itself, so that
        // code holding the abstract type needs no downcast.
        static_assert(HasOrg<TLEvent> && HasSeqMember<TLEvent>);
        static_assert(!HasX<TLShape> && HasX<TL_shapeDot>);  // nohoist
        // The value constructor takes the fields in each constructor's wire order.
        const QSharedPointer<TLEvent> moved = QSharedPointer<TL_eventMoved>::create(
            3, 7, QSharedPointer<tl::TL_dateTimeEmpty>::create());
        // Here org comes first and seq last (8, "t", 4), while eventMoved takes seq before org (3,
        // 7). Both fields sit on the same base, yet the argument order follows the constructor, so
        // similar calls cannot be swapped.
        const QSharedPointer<TLEvent> created =
            QSharedPointer<TL_eventCreated>::create(8, TLstring("t"), 4);
        QCOMPARE(moved->seq_.value, 3);
        QCOMPARE(moved->org.value, 7);
        QCOMPARE(moved->seq().value, 3);
        QCOMPARE(created->seq().value, 4);
        // The date has no fields, so it adds just its own id, 0x975a320d, after the two numbers.
        QCOMPARE(words(written(*moved)), (QList<quint32>{0xfee10002, 3, 7, 0x975a320d}));
        QCOMPARE(words(written(*created)), (QList<quint32>{0xfee10001, 8, 0x00007401, 4}));
        // The nested date has no text of its own, which leaves "[at] = " with nothing behind it.
        QCOMPARE(moved->toString(), QStringLiteral("\t[seq] = 3\n\t[org] = 7\n\t[at] = "));
        QCOMPARE(TL_eventEmpty(5, 6).valueString(), QStringLiteral("00000005 00000006"));
    }

    void interfacesAndGetters()
    {
        TLstring title("title");
        const auto created = QSharedPointer<TL_eventCreated>::create(1, title, 2);
        // Two holders share the payload at this point: the local title and the field of the event.
        QCOMPARE(refs(title), 2);
        // The interface pointer comes from an implicit upcast, and name() answers from the event's
        // title field although the two names differ.
        TLNamed* named = created.data();
        // The result is kept in a variable because the count of 3 below holds just as long as this
        // third string lives.
        const TLstring name = named->name();
        QCOMPARE(refs(title), 3);  // the getter shares the payload
        QCOMPARE(name.cdata(TLstring::kTypeId), title.cdata(TLstring::kTypeId));

        TL_bag bag;
        // The value needs more than 32 bits, so a getter that passed through an int would return 2
        // and fail.
        bag.l = Q_UINT64_C(0x100000002);
        QCOMPARE(static_cast<TLStamped&>(bag).stamp().value, Q_UINT64_C(0x100000002));

        // The marker of a type: its factory reads the type's constructors.
        TLstream stream = written(TL_eventEmpty(1, 2));
        // The marker has no id of its own here; its factory takes the id of eventEmpty from the
        // stream and returns that concrete object behind the marker pointer.
        const QSharedPointer<TLMarker> marker = TLMarker::create(stream);
        QVERIFY(dynamic_cast<TL_eventEmpty*>(marker.data()) != nullptr);
        // A bag does not carry the marker, so the cast across the hierarchy must give null.
        QVERIFY(dynamic_cast<TLMarker*>(static_cast<tl::core::RVLModel*>(&bag)) == nullptr);
    }

    void interfaceTypedField()
    {
        const auto holder =
            QSharedPointer<TL_stampHolder>::create(tl::testsupport::testschema::sample<TL_bag>());
        // The field is declared as an interface, so the reader has to choose the concrete class
        // from the nested id. The cast below shows that a real bag comes back.
        TLstream stream = written(*holder);
        QVERIFY(dynamic_cast<TL_bag*>(TLStampHolder::create(stream)->asStampHolder()->item.data()));

        TLstream unused;
        // A default holder has a null item, and writing it throws with the name of the field
        // instead of putting a broken record on the wire.
        QCOMPARE(exceptionText([&] { TL_stampHolder().write(unused); }),
                 QStringLiteral("TL_stampHolder::writeFields : [null field item]"));
        TLstream dot;
        // The record is put together by hand: the holder's id, then a complete shapeDot. A dot
        // does not implement the interface, so the nested factory refuses 0xfee10004 although the
        // outer id was right.
        dot << static_cast<int>(TL_stampHolder::kTypeId);
        TL_shapeDot(1.0).write(dot);
        QCOMPARE(exceptionText([&] { TLStampHolder::create(dot); }),
                 QStringLiteral("TLStamped::create : [bad type id : 0xfee10004]"));
    }

    void secretsAreRedacted()
    {
        // Redaction applies to the printed forms alone. The wire must carry the real title, or the
        // receiver would get the placeholder.
        const auto created = QSharedPointer<TL_eventCreated>::create(1, TLstring("hunter2"), 2);
        QCOMPARE(created->toString(),
                 QStringLiteral("\t[org] = 1\n\t[title] = <redacted>\n\t[seq] = 2"));
        QCOMPARE(created->valueString(), QStringLiteral("00000001 <redacted> 00000002"));
        const QByteArray bytes = written(*created).toByteArray();
        QVERIFY(bytes.contains("hunter2"));
        // The size must count the real secret: 4 for the id, 4 for org, 8 for the length byte and
        // seven letters, and 4 for seq make 20 bytes.
        QCOMPARE(created->byteSize(), bytes.size());

        const auto send = QSharedPointer<TLPSendAny>::create(QSharedPointer<TL_shapeNone>::create(),
                                                             TLstring("hunter2"));
        // The two blanks are expected: the field-less shape prints an empty item between the id
        // and the redacted text.
        QCOMPARE(send->valueString(), QStringLiteral("fee10013  <redacted>"));
        QVERIFY(written(*send).toByteArray().contains("hunter2"));
        const QString hexOfSecret = QStringLiteral("6e756807");  // "hun" and the length byte
        QVERIFY(!send->valueString().contains(hexOfSecret));
        // This is the counter-check for the line above it. The same pattern does occur in the raw
        // dump, so its absence from the value text comes from redaction and not from a mistyped
        // pattern.
        QVERIFY(written(*send).toHexString(false).contains(hexOfSecret));
    }

    void membersNamedLikeKeywordsAndMethods()
    {
        // A field whose name would clash with a C++ keyword, a Qt macro or a method gets a
        // trailing underscore, while id keeps its name. The printed text uses the schema's names
        // without the underscore.
        TL_keywords k(1, true, true, 4, 5);
        QCOMPARE(k.default_.value, 1);
        QCOMPARE(k.signals_.value, true);
        QCOMPARE(k.isRequest_.value, true);
        QCOMPARE(k.typeId_.value, 4);
        QCOMPARE(k.id.value, 5);
        // The field isRequest_ is true while the method still says false, and typeId_ is 4 while
        // typeId() gives the constructor's id. Data in such fields must not leak into the methods
        // the library relies on.
        QVERIFY(!k.isRequest());
        QCOMPARE(k.typeId(), 0xfee10008u);
        QCOMPARE(k.toString(), QStringLiteral("\t[default] = 1\n\t[signals] = true\n"
                                              "\t[isRequest] = true\n\t[typeId] = 4\n\t[id] = 5"));
    }

    void defaultState()
    {
        TL_bag bag;
        QCOMPARE(bag.i.value, 0);
        QCOMPARE(bag.l.value, quint64(0));
        QCOMPARE(bag.d.value, 0.0);
        QCOMPARE(bag.b.value, false);
        // The payload is dereferenced without a null check, so even a fresh string must own one.
        // The count of 1 on the next line says that it is not shared with other empty strings.
        QVERIFY(bag.s.cdata(TLstring::kTypeId)->value.empty());
        QCOMPARE(refs(bag.s), 1);
        // Object fields start as null, unlike strings and containers, and must be set before the
        // record is written.
        QVERIFY(bag.o.isNull() && bag.user.isNull());
        QVERIFY(bag.ints.isEmpty() && bag.longs.isEmpty() && bag.strs.isEmpty());
        QVERIFY(bag.shapes.isEmpty() && bag.names.isEmpty() && bag.byId.isEmpty());
        QVERIFY(bag.days.isEmpty());
        QCOMPARE(bag.typeId(), 0xfee10007u);
    }

    void valueConstructorShares()
    {
        TLstring s("shared");
        const QSharedPointer<TLShape> shape = QSharedPointer<TL_shapeDot>::create(0.5);
        tl::core::TLTypeBoxed<tl::core::TLvector<TLint>> ints;
        ints.append(TLint(1));
        tl::core::TLTypeBoxed<tl::core::TLptrVector<TLShape>> shapes;
        shapes.append(shape);
        {
            const auto bag = QSharedPointer<TL_bag>::create(
                1, TLlong(2), 3.0, TLBool(true), s, shape, ints,
                tl::core::TLTypeBoxed<tl::core::TLvector<TLlong>>(),
                tl::core::TLTypeBoxed<tl::core::TLvector<TLstring>>(), shapes,
                tl::core::TLTypeBoxed<tl::core::TLmap<TLstring, TLstring>>(),
                tl::core::TLTypeBoxed<tl::core::TLptrMap<TLint, TLShape>>(),
                tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDayOfWeek>>(),
                QSharedPointer<tl::TLCompositeUserId>());
            // The constructor adds one holder to the payload: s and the bag's field make two, and
            // both point at the same data.
            QCOMPARE(refs(s), 2);
            QCOMPARE(bag->s.cdata(TLstring::kTypeId), s.cdata(TLstring::kTypeId));
            QCOMPARE(bag->o.data(), shape.data());
            QCOMPARE(bag->ints.constData(), ints.constData());  // one shared list
            QCOMPARE(bag->shapes.first().data(), shape.data());
            // Appending to the local lists makes them detach from the shared storage, so the bag
            // still sees one element in each. constData() is used for the comparison above because
            // it does not detach by itself.
            ints.append(TLint(2));
            shapes.append(shape);
            QCOMPARE(bag->ints.size(), 1);
            QCOMPARE(bag->shapes.size(), 1);
        }
        // The bag has gone out of scope and released its share, leaving s as the sole holder.
        QCOMPARE(refs(s), 1);
        QWeakPointer<TLShape> weak = shape;
        // Clearing the list drops its references, but the local shape still holds a strong one, so
        // the weak pointer stays valid.
        shapes.clear();
        QVERIFY(!weak.isNull());
    }

    void fieldlessTypesWriteTheirIdAlone()
    {
        // A model without fields has an empty value text, whereas a request without fields still
        // prints its id, as TLPListShapes does below.
        const auto none = QSharedPointer<TL_shapeNone>::create();
        QCOMPARE(words(written(*none)), QList<quint32>{0xfee10006});
        QCOMPARE(none->byteSize(), 4);
        QCOMPARE(none->toString(), QString());
        QCOMPARE(none->valueString(), QString());
        QCOMPARE(words(written(TLPListShapes())), QList<quint32>{0xfee10014});
        QCOMPARE(TLPListShapes().valueString(), QStringLiteral("fee10014"));
        QCOMPARE(TLPListShapes().byteSize(), 4);
    }

    void requests()
    {
        const auto ping = QSharedPointer<TLPPing>::create(TLlong(1));
        QCOMPARE(words(written(*ping)), (QList<quint32>{0xfee10011, 1, 0}));
        // Four bytes of id and eight for the TLlong. A request prints the id in front, and its two
        // text forms are the same.
        QCOMPARE(ping->byteSize(), 12);
        QCOMPARE(ping->valueString(), QStringLiteral("fee10011 00000001 00000000"));
        QCOMPARE(ping->toString(), ping->valueString());

        // Callers take the result type from Answer, so it is pinned at compile time. It may be a
        // boxed value, an abstract type, a whole boxed vector, or void for the request that wraps
        // another.
        static_assert(std::is_same_v<TLPPing::Answer, tl::core::TLBool>);
        static_assert(std::is_same_v<TLPInvokeAfter::Answer, void>);
        static_assert(std::is_same_v<TLPSendAny::Answer, tl::RVLVoid>);
        static_assert(std::is_same_v<TLPGetShape::Answer, TLShape>);
        static_assert(std::is_same_v<TLPListShapes::Answer,
                                     tl::core::TLTypeBoxed<tl::core::TLptrVector<TLShape>>>);
        static_assert(TLPPing::kTypeId == 0xfee10011u);

        const QSharedPointer<TLShape> shape = QSharedPointer<TL_shapeNone>::create();
        const auto get = QSharedPointer<TLPGetShape>::create(5, shape);
        // Going through the common request pointer makes each cast below ask the object itself
        // which bases it has. The null result matters as much as the others: this request must not
        // pass as one of the temp-auth kind.
        tl::core::RVLRequest* request = get.data();
        QVERIFY(dynamic_cast<tl::TLOrganizationRequest*>(request) != nullptr);
        QVERIFY(dynamic_cast<tl::TLAnyAuthOrganizationRequest*>(request) != nullptr);
        QVERIFY(dynamic_cast<tl::TLTempAuthOrganizationRequest*>(request) == nullptr);
        auto* peerRequest = dynamic_cast<TLShapeRequest*>(request);
        QVERIFY(peerRequest != nullptr);
        // The peer getter hands out the pointer given to the constructor, not a copy of the shape.
        QCOMPARE(peerRequest->conversationPeer().data(), shape.data());
        TLPListShapes list;
        QVERIFY(dynamic_cast<tl::TLLogoutRequest*>(static_cast<tl::core::RVLRequest*>(&list)));
        // The field-less object prints an empty item between blanks.
        QCOMPARE(get->valueString(), QStringLiteral("fee10010 00000005 "));

        // A request holds another one whole.
        tl::core::TLTypeBoxed<tl::core::TLvector<TLlong>> ids;
        ids.append(TLlong(9));
        const TLPInvokeAfter after(ids, ping);
        // One word for the outer id, four for the boxed vector (its id, count 1, then 9 and 0) and
        // three for the ping with its own id: eight words, or 32 bytes.
        QCOMPARE(words(written(after)),
                 (QList<quint32>{0xfee10012, 0x1cb5c415, 1, 9, 0, 0xfee10011, 1, 0}));
        QCOMPARE(after.byteSize(), 32);
        QCOMPARE(after.valueString(), QStringLiteral("fee10012 1cb5c415 00000001 00000009 "
                                                     "00000000 fee10011 00000001 00000000"));
    }

    void nullFieldsOfRequests()
    {
        // A default request has no shape, so writing and sizing both throw and name the method and
        // the field. Printing still works and leaves an empty item, which lets an incomplete
        // request be logged.
        TLPGetShape get;
        TLstream stream;
        QCOMPARE(exceptionText([&] { get.write(stream); }),
                 QStringLiteral("TLPGetShape::write : [null field shape]"));
        QCOMPARE(exceptionText([&] { get.byteSize(); }),
                 QStringLiteral("TLPGetShape::byteSize : [null field shape]"));
        QCOMPARE(get.valueString(), QStringLiteral("fee10010 00000000 "));
    }

    void refusingFactories()
    {
        // An empty stream would give an end-of-stream error if the factory tried to read. The "not
        // implemented" text shows that it refuses first.
        TLstream empty;
        QCOMPARE(exceptionText([&] { TLShapeRequest::create(empty); }),
                 QStringLiteral("TLShapeRequest::create : [not implemented]"));
        // Now the stream holds a valid ping, and the refusal is the same. The cursor of 0 shows
        // that the caller's data is left in place.
        TLstream stream = written(TLPPing(TLlong(1)));
        QCOMPARE(exceptionText([&] { TLShapeRequest::create(stream); }),
                 QStringLiteral("TLShapeRequest::create : [not implemented]"));
        QCOMPARE(stream.readCursor(), 0);
        QCOMPARE(exceptionText([&] { tl::MTRequest::create(stream); }),
                 QStringLiteral("MTRequest::create : [not implemented]"));
        // Here a concrete request is asked to read itself; the message names RVLRequest, where the
        // refusal is implemented.
        QCOMPARE(exceptionText([&] { TLPPing().fromStream(stream); }),
                 QStringLiteral("RVLRequest::fromStream : [not implemented]"));
        QCOMPARE(stream.readCursor(), 0);
    }

    void modelHoldingARequest()
    {
        const TL_wrapper wrapper(7, TLstring("tok"), QSharedPointer<TLPPing>::create(TLlong(2)));
        TLstream stream = written(wrapper);
        // The token "tok" and its length byte fill the single word 0x6b6f7403, so the record has
        // six words, which are the 24 bytes checked next.
        QCOMPARE(words(stream), (QList<quint32>{0xfee10009, 7, 0x6b6f7403, 0xfee10011, 2, 0}));
        QCOMPARE(wrapper.byteSize(), 24);
        QCOMPARE(wrapper.toString(), QStringLiteral("\t[org] = 7\n\t[token] = <redacted>\n"
                                                    "\t[query] = fee10011 00000002 00000000"));
        // Requests are never read: the read stops at the query, its words before stay read.
        QCOMPARE(exceptionText([&] { TLWrapper::create(stream); }),
                 QStringLiteral("TLRequest::create : [not implemented]"));
        // The three words are the wrapper's id, the number 7 and the token. The query's id
        // 0xfee10011 is next in the stream and has not been consumed.
        QCOMPARE(stream.readCursor(), 3);
    }

    void mapsAndVectorsPrint()
    {
        TL_bag bag;
        // The keys go in as "b", then "a", but must print and travel in key order, so the expected
        // text starts with "a".
        bag.names.insert(TLstring("b"), TLstring("2"));
        bag.names.insert(TLstring("a"), TLstring("1"));
        bag.byId.insert(TLint(3), QSharedPointer<TL_shapeNone>::create());
        // Both object fields are filled because the bag is written further down, and generated
        // writers refuse null object fields.
        bag.o = QSharedPointer<TL_shapeNone>::create();
        bag.user = QSharedPointer<tl::TL_compositeUserIdEmail>::create("e");
        const QString text = bag.toString();
        QVERIFY(
            text.contains(QStringLiteral("\t[names] = \n\t{typeid = 0x2dc6d526}\n\t{\n"
                                         "\"a\" -> \"1\" , \n\t\"b\" -> \"2\"\n\t}")));
        // An empty vector still prints its type id, a count of 0 and an empty pair of braces.
        QVERIFY(
            text.contains(QStringLiteral("\t[ints] = \n\t{typeid = 0x1cb5c415}\n"
                                         "\titems count = 0\n\t{\n\n\t}")));
        TLstream stream = written(bag);
        // The size computed in advance must equal the bytes really written. The record is then
        // read back and compared by its text, which covers the fields without a check for each.
        QCOMPARE(stream.byteSize(), bag.byteSize());
        const auto back = TLBag::create(stream);
        QCOMPARE(back->toString(), text);
        QCOMPARE(back->asBag()->names.firstKey().cdata(TLstring::kTypeId)->value, std::string("a"));
    }
};

QTEST_GUILESS_MAIN(GeneratedTest)
#include "tst_generated.moc"
