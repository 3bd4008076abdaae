// The generic and transport factories over every id of the generator's
// manifest, each on the one-word stream [id]. An accepted id either gives
// the field-less object, the id alone read, or fails inside the object with
// another location than the factory's; any other id is refused with the
// factory's own location and the cursor unmoved.

#include "tl/schema/testsupport.h"

#include <QTest>

#include <functional>

using tl::core::TLstream;
namespace ts = tl::testsupport;
using Kind = ts::IdKind;

namespace {

struct Factory {
    const char* location;
    std::function<quint32(TLstream&)> read;
    QList<Kind> accepted;
};

template <class X>
quint32 readWith(TLstream& stream)
{
    const QSharedPointer<X> object = X::create(stream);
    return dynamic_cast<const tl::core::RVLObject&>(*object).typeId();
}

QList<Factory> factories()
{
    return {
        {"TLObject::create", readWith<tl::TLObject>, {Kind::Model, Kind::Object}},
        {"TLModel::create", readWith<tl::TLModel>, {Kind::Model}},
        {"MTObject::create", readWith<tl::MTObject>, {Kind::Transport}},
        {"MTModel::create", readWith<tl::MTModel>, {Kind::Transport}},
    };
}

}  // namespace

class GenericSweepTest : public QObject {
    Q_OBJECT

private slots:
    void sweep_data()
    {
        QTest::addColumn<int>("factory");
        const QList<Factory> all = factories();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(all[i].location) << i;
    }

    void sweep()
    {
        QFETCH(int, factory);
        const Factory f = factories().at(factory);
        const std::string location = f.location;
        int accepted = 0;
        for (const ts::ManifestEntry& entry : ts::manifest()) {
            const QByteArray row =
                QByteArray(entry.name) + " 0x" + QByteArray::number(entry.id, 16);
            TLstream stream;
            stream << static_cast<int>(entry.id);
            if (f.accepted.contains(entry.kind)) {
                ++accepted;
                try {
                    QVERIFY2(f.read(stream) == entry.id, row.constData());
                    QVERIFY2(stream.readCursor() == 1, row.constData());
                } catch (const tl::core::TLBadTypeIdException& e) {
                    // A nested object's id, never the factory's own refusal.
                    QVERIFY2(e.location() != location, row.constData());
                } catch (const RVException& e) {
                    QVERIFY2(e.location() != location, row.constData());
                    QVERIFY2(stream.readCursor() >= 1, row.constData());
                }
                continue;
            }
            try {
                f.read(stream);
                QFAIL(row.constData());
            } catch (const tl::core::TLBadTypeIdException& e) {
                QVERIFY2(e.location() == location, row.constData());
                QVERIFY2(e.badId() == entry.id && e.validId() == 0, row.constData());
                QVERIFY2(stream.readCursor() == 0, row.constData());
            }
        }
        // The rule's sets, as the generator derived them.
        const int expected = factory == 0 ? 735 : factory == 1 ? 734 : 27;
        QCOMPARE(accepted, expected);
    }

    void manifestIsComplete()
    {
        // Every class of the round-trip tables, under its own id and name.
        QHash<quint32, QByteArray> names;
        for (const ts::ManifestEntry& entry : ts::manifest()) {
            QVERIFY2(!names.contains(entry.id), entry.name);
            names.insert(entry.id, entry.name);
        }
        for (const auto& m : ts::modelCases())
            QCOMPARE(names.value(m.id), QByteArray(m.name));
        for (const auto& r : ts::requestCases())
            QCOMPARE(names.value(r.id), QByteArray(r.name));
        QCOMPARE(names.size(), ts::modelCases().size() + ts::requestCases().size() + 10);
    }
};

QTEST_GUILESS_MAIN(GenericSweepTest)
#include "tst_genericsweep.moc"
