#include "testmodels.h"
#include "testutil.h"

#include "tl/core/tlcore.h"

#include <QSet>
#include <QTest>
#include <QWeakPointer>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>

using namespace tl::core;
using namespace testutil;
using testtl::destroyedLog;
using testtl::TLItem;

using ItemVector = TLTypeBoxed<TLptrVector<TLItem>>;
using StringVector = TLTypeBoxed<TLvector<TLstring>>;
using StringMap = TLTypeBoxed<TLmap<TLstring, TLstring>>;
using IntItemMap = TLTypeBoxed<TLptrMap<TLint, TLItem>>;

namespace {

// A model with a string, an object and a vector field, in that order.
class TL_holder final : public virtual tl::TLModel {
public:
    quint32 typeId() const override { return 0x0badf00d; }
    TLstring name;
    QSharedPointer<TLItem> child;
    ItemVector items;
};

int payloadCount(const TLstring& s)
{
    return s.cdata(TLstring::kTypeId)->refCount();
}

QList<QWeakPointer<TLItem>> weakItems(const QList<QSharedPointer<TLItem>>& list)
{
    QList<QWeakPointer<TLItem>> out;
    for (const auto& p : list)
        out.append(p.toWeakRef());
    return out;
}

int alive(const QList<QWeakPointer<TLItem>>& weak)
{
    int n = 0;
    for (const auto& w : weak)
        n += w.toStrongRef() ? 1 : 0;
    return n;
}

}  // namespace

class TestTeardown : public QObject {
    Q_OBJECT

private slots:
    void init() { destroyedLog().clear(); }
    void lastCopyReleasesInIndexOrder();
    void longVectorReleasesInIndexOrder();
    void entryHeldElsewhereSurvives();
    void failedReadReleasesWhatWasRead();
    void stringVectorReleasesPayloads();
    void pointerMapReleasesValuesOnce();
    void stringMapReleasesKeysAndValues();
    void objectReleasesFieldsInReverseOrder();
    void stringPayloadCounts();
    void stringAssignmentEdges();
    void stringPayloadsAcrossThreads();
};

void TestTeardown::lastCopyReleasesInIndexOrder()
{
    QList<QWeakPointer<TLItem>> weak;
    std::optional<ItemVector> second;
    {
        ItemVector first{testtl::num(3), testtl::num(1), testtl::num(2)};
        weak = weakItems(first);
        second = first;
    }
    QCOMPARE(alive(weak), 3);
    QVERIFY(destroyedLog().isEmpty());
    QCOMPARE(second->at(0)->asItemNum()->num.value, 3);
    second.reset();
    QCOMPARE(alive(weak), 0);
    QCOMPARE(destroyedLog(), (QList<int>{3, 1, 2}));
}

// Long enough for the vector to fetch items ahead while releasing them; with
// a null slot, an entry held elsewhere and a copy sharing the list.
void TestTeardown::longVectorReleasesInIndexOrder()
{
    QSharedPointer<TLItem> kept;
    QList<int> expected;
    std::optional<ItemVector> copy;
    {
        ItemVector v;
        for (int i = 0; i < 40; ++i) {
            if (i == 5) {
                v.append(QSharedPointer<TLItem>());
                continue;
            }
            v.append(testtl::num(i));
            if (i == 20)
                kept = v.last();
            else
                expected.append(i);
        }
        copy = v;
    }
    QVERIFY(destroyedLog().isEmpty());
    copy.reset();
    QCOMPARE(destroyedLog(), expected);
    QCOMPARE(kept->asItemNum()->num.value, 20);
}

void TestTeardown::entryHeldElsewhereSurvives()
{
    QSharedPointer<TLItem> kept = testtl::num(7);
    const QWeakPointer<TLItem> weak = kept;
    {
        ItemVector v{kept, testtl::num(8)};
    }
    QCOMPARE(destroyedLog(), QList<int>{8});
    QVERIFY(weak.toStrongRef());
    // The vector held one count: the outside handle is now the only one.
    kept.reset();
    QVERIFY(!weak.toStrongRef());
    QCOMPARE(destroyedLog(), (QList<int>{8, 7}));
}

void TestTeardown::failedReadReleasesWhatWasRead()
{
    const quint32 num = testtl::TL_itemNum::kId;
    TLstream s = streamOf({0x1CB5C415u, 5, num, 10, num, 20, 0xdeadbeefu, 0, 0});
    QList<QWeakPointer<TLItem>> weak;
    {
        ItemVector v;
        CHECK_THROWS(v.fromStream(s), "TLItem::create : [bad type id : 0xdeadbeef]");
        QCOMPARE(v.size(), 5);
        int nulls = 0;
        for (const auto& item : v)
            nulls += item.isNull() ? 1 : 0;
        QCOMPARE(nulls, 3);
        weak = weakItems(v);
        QCOMPARE(alive(weak), 2);
    }
    QCOMPARE(alive(weak), 0);
    QCOMPARE(destroyedLog(), (QList<int>{10, 20}));
}

void TestTeardown::stringVectorReleasesPayloads()
{
    const TLstring outside("shared");
    {
        StringVector v{outside, outside, TLstring("own")};
        QCOMPARE(payloadCount(outside), 3);
        // A copy of the vector shares the storage block, not the strings.
        StringVector copy = v;
        QCOMPARE(payloadCount(outside), 3);
        copy.append(TLstring("more"));  // detaches: the items are copied
        QCOMPARE(payloadCount(outside), 5);
    }
    QCOMPARE(payloadCount(outside), 1);

    // Strings read from a stream each own their payload.
    TLstream s;
    StringVector{TLstring("a"), TLstring("b")}.write(s);
    StringVector read;
    read.fromStream(s);
    QCOMPARE(payloadCount(read.at(0)), 1);
    QCOMPARE(payloadCount(read.at(1)), 1);
    const TLstring taken = read.at(1);
    QCOMPARE(payloadCount(taken), 2);
    read = StringVector();
    QCOMPARE(payloadCount(taken), 1);
    QCOMPARE(taken.cdata(TLstring::kTypeId)->value, std::string("b"));
}

void TestTeardown::pointerMapReleasesValuesOnce()
{
    QList<QWeakPointer<TLItem>> weak;
    std::optional<IntItemMap> copy;
    {
        IntItemMap m;
        m.insert(TLint(2), testtl::num(20));
        m.insert(TLint(-1), testtl::num(10));
        weak = weakItems(m.values());
        copy = m;
    }
    QCOMPARE(alive(weak), 2);
    QVERIFY(destroyedLog().isEmpty());
    copy.reset();
    QCOMPARE(alive(weak), 0);
    std::sort(destroyedLog().begin(), destroyedLog().end());
    QCOMPARE(destroyedLog(), (QList<int>{10, 20}));
    // A replaced value goes when replaced.
    IntItemMap m;
    m.insert(TLint(1), testtl::num(1));
    m.insert(TLint(1), testtl::num(2));
    QCOMPARE(destroyedLog().last(), 1);
}

void TestTeardown::stringMapReleasesKeysAndValues()
{
    const TLstring key("k");
    const TLstring value("v");
    {
        StringMap m;
        m.insert(key, value);
        QCOMPARE(payloadCount(key), 2);
        QCOMPARE(payloadCount(value), 2);
        StringMap copy = m;
        QCOMPARE(payloadCount(key), 2);  // one node, shared storage
    }
    QCOMPARE(payloadCount(key), 1);
    QCOMPARE(payloadCount(value), 1);
}

void TestTeardown::objectReleasesFieldsInReverseOrder()
{
    const TLstring name("name");
    QWeakPointer<TLItem> weakChild;
    QWeakPointer<TL_holder> weakHolder;
    {
        auto holder = QSharedPointer<TL_holder>::create();
        holder->name = name;
        holder->child = testtl::num(100);
        holder->items = ItemVector{testtl::num(1), testtl::num(2)};
        weakChild = holder->child;
        weakHolder = holder;
        QCOMPARE(payloadCount(name), 2);
    }
    QVERIFY(!weakHolder.toStrongRef());
    QVERIFY(!weakChild.toStrongRef());
    QCOMPARE(payloadCount(name), 1);
    QCOMPARE(destroyedLog(), (QList<int>{1, 2, 100}));
}

void TestTeardown::stringPayloadCounts()
{
    TLstring a("x");
    const TLstringData* payload = a.cdata(TLstring::kTypeId);
    {
        TLstring b = a;
        TLstring c = b;
        QCOMPARE(payload->refCount(), 3);
        // data() on a shared holder: a clone of its own, the old count falls.
        TLstringData* own = c.data(TLstring::kTypeId);
        QVERIFY(own != payload);
        QCOMPARE(payload->refCount(), 2);
        QCOMPARE(own->refCount(), 1);
    }
    QCOMPARE(payload->refCount(), 1);
    // data() on the sole holder keeps the payload.
    QCOMPARE(a.data(TLstring::kTypeId), payload);
    QCOMPARE(payload->refCount(), 1);
    // A move hands the payload over without counting.
    TLstring moved(std::move(a));
    QCOMPARE(moved.cdata(TLstring::kTypeId), payload);
    QCOMPARE(payload->refCount(), 1);
    QVERIFY(!a.hasPayload());
    // A moved-from holder takes a payload again by assignment.
    a = moved;
    QCOMPARE(payload->refCount(), 2);
}

void TestTeardown::stringAssignmentEdges()
{
    TLstring a("a");
    TLstring b = a;
    const TLstringData* pa = a.cdata(TLstring::kTypeId);
    TLstring& alias = a;
    a = alias;  // self
    QCOMPARE(pa->refCount(), 2);
    a = b;  // holders of one payload
    QCOMPARE(pa->refCount(), 2);
    a = std::move(alias);  // self move keeps the payload
    QVERIFY(a.hasPayload());
    QCOMPARE(pa->refCount(), 2);

    TLstring c("c");
    c = a;  // c's own payload goes, a's is shared
    QCOMPARE(pa->refCount(), 3);
    TLstring d("d");
    d = std::move(c);  // d's payload goes, c's count moves over
    QCOMPARE(pa->refCount(), 3);
    QVERIFY(!c.hasPayload());
    c = TLstring();  // a fresh one
    QCOMPARE(payloadCount(c), 1);
    TLstring none(std::move(d));
    d = std::move(none);
    QCOMPARE(pa->refCount(), 3);
    none = d;  // into a moved-from holder
    QCOMPARE(pa->refCount(), 4);
}

// Payloads made on one thread, released on others (one of them ended by then),
// and made anew where freed ones went: every live string keeps its own
// payload and its bytes.
void TestTeardown::stringPayloadsAcrossThreads()
{
    constexpr int kCount = 6000;
    // Texts of both lengths: inside std::string's own buffer and beyond it.
    auto text = [](int round, int i) {
        return std::to_string(round) + (i % 3 == 0 ? "-a-longer-text-than-fits-inline-" : "-") +
               std::to_string(i);
    };
    auto make = [&](int round) {
        QList<TLstring> out;
        for (int i = 0; i < kCount; ++i)
            out.append(TLstring(text(round, i)));
        return out;
    };
    // strings[i] holds text(round, i + shift), alone.
    auto check = [&](const QList<TLstring>& strings, int round, int shift) {
        for (int i = 0; i < strings.size(); ++i) {
            const TLstringData* payload = strings[i].cdata(TLstring::kTypeId);
            if (payload->value != text(round, i + shift) || payload->refCount() != 1)
                return false;
        }
        return true;
    };

    QList<TLstring> fromWorker;
    std::thread([&] { fromWorker = make(1); }).join();
    QVERIFY(check(fromWorker, 1, 0));

    // Half of them released here, then as many made here.
    fromWorker.erase(fromWorker.begin(), fromWorker.begin() + kCount / 2);
    QList<TLstring> here = make(2);
    QVERIFY(check(here, 2, 0));
    QVERIFY(check(fromWorker, 1, kCount / 2));
    QSet<const TLstringData*> payloads;
    for (const TLstring& s : std::as_const(here))
        payloads.insert(s.cdata(TLstring::kTypeId));
    for (const TLstring& s : std::as_const(fromWorker))
        payloads.insert(s.cdata(TLstring::kTypeId));
    QCOMPARE(payloads.size(), kCount + kCount / 2);

    // The rest released on another thread that also makes and drops its own.
    std::thread([&] {
        fromWorker.clear();
        QList<TLstring> own = make(3);
        own.clear();
    }).join();
    for (int i = 0; i < kCount; i += 2)
        here[i] = TLstring(text(4, i));
    for (int i = 0; i < kCount; ++i) {
        const std::string expected = text(i % 2 == 0 ? 4 : 2, i);
        QCOMPARE(here[i].cdata(TLstring::kTypeId)->value, expected);
        QCOMPARE(here[i].cdata(TLstring::kTypeId)->refCount(), 1);
    }
}

QTEST_GUILESS_MAIN(TestTeardown)
#include "tst_teardown.moc"
