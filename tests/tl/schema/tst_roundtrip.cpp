// Round trip of every constructor, request and factory of the schema, driven
// by the tables the generator writes: it grows with every schema file.

#include "tests/tl/schema/testschema/support.h"
#include "tl/schema/testsupport.h"

#include <QTest>

#include <utility>

using tl::core::RVLModel;
using tl::core::RVLRequest;
using tl::core::TLstream;

namespace ts = tl::testsupport;
namespace tts = tl::testsupport::testschema;

Q_DECLARE_METATYPE(const ts::ModelCase*)
Q_DECLARE_METATYPE(const ts::RequestCase*)
Q_DECLARE_METATYPE(const ts::FactoryCase*)
Q_DECLARE_METATYPE(const tts::ModelCase*)
Q_DECLARE_METATYPE(const tts::RequestCase*)
Q_DECLARE_METATYPE(const tts::FactoryCase*)

namespace {

QString hex(quint32 id)
{
    return QStringLiteral("%1").arg(id, 8, 16, QLatin1Char('0'));
}

template <class Object>
TLstream written(const Object& object)
{
    TLstream stream;
    object.write(stream);
    return stream;
}

// The ids of every constructor and request of both schemas.
QList<quint32> allIds()
{
    QList<quint32> ids;
    for (const auto& c : ts::modelCases())
        ids.append(c.id);
    for (const auto& c : tts::modelCases())
        ids.append(c.id);
    for (const auto& c : ts::requestCases())
        ids.append(c.id);
    for (const auto& c : tts::requestCases())
        ids.append(c.id);
    return ids;
}

template <class Case>
void checkModel(const Case& c, QSharedPointer<RVLModel> (*readWithRequests)(TLstream&))
{
    const QSharedPointer<RVLModel> sample = c.make();
    QCOMPARE(sample->typeId(), c.id);
    QVERIFY(sample->isModel());
    QVERIFY(!sample->isRequest());
    QVERIFY2(c.checkAccessors(sample.data()).isEmpty(),
             qPrintable(QStringLiteral("accessor ") + c.checkAccessors(sample.data())));

    TLstream stream = written(*sample);
    QCOMPARE(stream.byteSize(), sample->byteSize());
    QCOMPARE(sample->byteSize(), sample->fieldsByteSize() + 4);
    QCOMPARE(static_cast<quint32>(stream[0]), c.id);

    using ReadBack = decltype(c.readBack);
    if (c.readBack != ReadBack::Create) {
        // The request inside cannot be read: the read stops there.
        TLstream copy = stream;
        try {
            c.create(copy);
            QFAIL("a model holding a request was read back");
        } catch (const RVException& e) {
            QCOMPARE(e.message(), std::string("not implemented"));
            QVERIFY(copy.readCursor() > 0);
        }
        if (c.readBack == ReadBack::Refused)
            return;
    }
    const QSharedPointer<RVLModel> back =
        c.readBack == ReadBack::Create ? c.create(stream) : readWithRequests(stream);
    QVERIFY(back);
    QCOMPARE(stream.readCursor(), stream.size());
    QCOMPARE(back->typeId(), c.id);
    QCOMPARE(back->toString(), sample->toString());
    QCOMPARE(back->valueString(), sample->valueString());
    // Secret fields print redacted: compare the words as well.
    QCOMPARE(written(*back).toByteArray(), stream.toByteArray());
    QVERIFY(c.checkAccessors(back.data()).isEmpty());
}

template <class Case>
void checkRequest(const Case& c, QSharedPointer<RVLRequest> (*read)(TLstream&))
{
    const QSharedPointer<RVLRequest> sample = c.make();
    QCOMPARE(sample->typeId(), c.id);
    QVERIFY(sample->isRequest());
    QVERIFY(!sample->isModel());
    QCOMPARE(sample->toString(), sample->valueString());
    QVERIFY(sample->valueString().startsWith(hex(c.id)));

    TLstream stream = written(*sample);
    QCOMPARE(stream.byteSize(), sample->byteSize());
    QCOMPARE(static_cast<quint32>(stream[0]), c.id);

    // Clients never read requests.
    TLstream copy = stream;
    try {
        sample->fromStream(copy);
        QFAIL("a request read itself");
    } catch (const RVException& e) {
        QCOMPARE(QString::fromLatin1(e.what()),
                 QStringLiteral("RVLRequest::fromStream : [not implemented]"));
    }
    QCOMPARE(copy.readCursor(), 0);

    const QSharedPointer<RVLRequest> back = read(stream);
    QVERIFY(back);
    QCOMPARE(stream.readCursor(), stream.size());
    QCOMPARE(back->typeId(), c.id);
    QCOMPARE(back->valueString(), sample->valueString());
    // Secret parameters print redacted: compare the words as well.
    QCOMPARE(written(*back).toByteArray(), stream.toByteArray());
}

template <class FactoryCase, class ModelCase>
void checkFactory(const FactoryCase& f, const QList<ModelCase>& models)
{
    const QString location = QString::fromLatin1(f.location);
    if (f.accepted.isEmpty()) {
        // A refusing factory does not touch the stream, not even an empty one.
        TLstream empty;
        try {
            f.read(empty);
            QFAIL("a refusing factory read something");
        } catch (const RVException& e) {
            QCOMPARE(QString::fromLatin1(e.what()),
                     location + QStringLiteral(" : [not implemented]"));
        }
        return;
    }
    for (const auto& m : models) {
        if (!f.accepted.contains(m.id) || m.readBack != decltype(m.readBack)::Create)
            continue;
        TLstream stream = written(*m.make());
        QCOMPARE(f.read(stream), m.id);
        QCOMPARE(stream.readCursor(), stream.size());
    }
    // Every other id of the schema, and the core ids, are refused unread.
    QList<quint32> foreign = allIds();
    foreign << 0x1cb5c415u << 0x2dc6d526u << 0x997275b5u << 0u << 0xffffffffu;
    for (quint32 id : std::as_const(foreign)) {
        if (f.accepted.contains(id))
            continue;
        TLstream stream;
        stream << static_cast<int>(id) << 0 << 0;
        try {
            f.read(stream);
            QFAIL(qPrintable(location + QStringLiteral(" read 0x") + hex(id)));
        } catch (const tl::core::TLBadTypeIdException& e) {
            QCOMPARE(
                QString::fromLatin1(e.what()),
                location + QStringLiteral(" : [bad type id : 0x") + hex(id) + QLatin1Char(']'));
            QCOMPARE(stream.readCursor(), 0);
        }
    }
    // Nothing left to peek.
    TLstream empty;
    try {
        f.read(empty);
        QFAIL("read from an empty stream");
    } catch (const RVException& e) {
        QCOMPARE(QString::fromLatin1(e.what()),
                 QStringLiteral("TLstream::operator[] : [invalid position]"));
    }
}

}  // namespace

class RoundTripTest : public QObject {
    Q_OBJECT

private slots:
    void tablesAreFilled()
    {
        // Every constructor and request of the schema is in the tables once.
        const QList<quint32> ids = allIds();
        QVERIFY(ids.contains(0xa73f9ba1u));  // TL_dateTime
        QVERIFY(ids.contains(0x68f08a4cu));  // TL_compositeUserIdEmail
        QCOMPARE(QSet<quint32>(ids.begin(), ids.end()).size(), ids.size());
    }

    void models_data()
    {
        QTest::addColumn<const ts::ModelCase*>("schema");
        QTest::addColumn<const tts::ModelCase*>("test");
        for (const auto& c : ts::modelCases())
            QTest::newRow(c.name) << &c << static_cast<const tts::ModelCase*>(nullptr);
        for (const auto& c : tts::modelCases())
            QTest::newRow(c.name) << static_cast<const ts::ModelCase*>(nullptr) << &c;
    }

    void models()
    {
        QFETCH(const ts::ModelCase*, schema);
        QFETCH(const tts::ModelCase*, test);
        if (schema)
            checkModel(*schema, &ts::readModelWithRequests);
        if (test)
            checkModel(*test, &tts::readModelWithRequests);
    }

    void requests_data()
    {
        QTest::addColumn<const ts::RequestCase*>("schema");
        QTest::addColumn<const tts::RequestCase*>("test");
        for (const auto& c : ts::requestCases())
            QTest::newRow(c.name) << &c << static_cast<const tts::RequestCase*>(nullptr);
        for (const auto& c : tts::requestCases())
            QTest::newRow(c.name) << static_cast<const ts::RequestCase*>(nullptr) << &c;
    }

    void requests()
    {
        QFETCH(const ts::RequestCase*, schema);
        QFETCH(const tts::RequestCase*, test);
        if (schema)
            checkRequest(*schema, &ts::readRequest);
        if (test)
            checkRequest(*test, &tts::readRequest);
    }

    void factories_data()
    {
        QTest::addColumn<const ts::FactoryCase*>("schema");
        QTest::addColumn<const tts::FactoryCase*>("test");
        for (const auto& c : ts::factoryCases())
            QTest::newRow(c.location) << &c << static_cast<const tts::FactoryCase*>(nullptr);
        for (const auto& c : tts::factoryCases())
            QTest::newRow(c.location) << static_cast<const ts::FactoryCase*>(nullptr) << &c;
    }

    void factories()
    {
        QFETCH(const ts::FactoryCase*, schema);
        QFETCH(const tts::FactoryCase*, test);
        if (schema)
            checkFactory(*schema, ts::modelCases());
        if (test)
            checkFactory(*test, tts::modelCases());
    }

    void unknownRequestIdIsRefused()
    {
        TLstream stream;
        stream << static_cast<int>(0xa73f9ba1u);
        try {
            tts::readRequest(stream);
            QFAIL("a model id was read as a request");
        } catch (const tl::core::TLBadTypeIdException& e) {
            QCOMPARE(QString::fromLatin1(e.what()),
                     QStringLiteral("readRequest : [bad type id : 0xa73f9ba1]"));
        }
        QCOMPARE(stream.readCursor(), 0);
    }
};

QTEST_GUILESS_MAIN(RoundTripTest)
#include "tst_roundtrip.moc"
