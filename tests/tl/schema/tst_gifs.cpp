// GIF and sticker search: pages of found GIFs with their renditions, and
// the four search requests.

#include "tl/schema/gif/gif.h"
#include "tl/schema/testsupport.h"

#include <QTest>

#include <functional>
#include <type_traits>
#include "tests/tl/schema/wordutil.h"

using tl::core::RVLModel;
using tl::core::RVLRequest;
using tl::core::TLBool;
using tl::core::TLlong;
using tl::core::TLstream;
using tl::core::TLstring;
using Maker = std::function<QSharedPointer<RVLModel>()>;
using RequestMaker = std::function<QSharedPointer<RVLRequest>()>;
using Reader = std::function<QSharedPointer<RVLModel>(TLstream&)>;

Q_DECLARE_METATYPE(Maker)
Q_DECLARE_METATYPE(RequestMaker)
Q_DECLARE_METATYPE(Reader)

namespace {

constexpr quint32 kSentinel = 0xdeadbeef;
constexpr quint32 kVector = 0x1cb5c415;
constexpr quint32 kTrue = 0x997275b5;
constexpr quint32 kFalse = 0xbc799737;
// "abc": the length byte and the letters in one word.
constexpr quint32 kAbc = 0x63626103;

template <class T>
using Vector = tl::core::TLTypeBoxed<tl::core::TLptrVector<T>>;

using schematest::streamOf;
using schematest::words;

template <class T>
Reader reader()
{
    return [](TLstream& s) -> QSharedPointer<RVLModel> {
        return qSharedPointerDynamicCast<RVLModel>(T::create(s));
    };
}

template <class T, class... Args>
Maker make(Args... args)
{
    return [=] { return QSharedPointer<RVLModel>(QSharedPointer<T>::create(args...)); };
}

template <class T, class... Args>
RequestMaker request(Args... args)
{
    return [=] { return QSharedPointer<RVLRequest>(QSharedPointer<T>::create(args...)); };
}

namespace gf = tl::gif;

QSharedPointer<gf::TLFoundGifSize> size(int width)
{
    return QSharedPointer<gf::TL_foundGifSize>::create(TLstring("abc"), TLstring(), TLstring("abc"),
                                                       width, 2);
}

}  // namespace

static_assert(std::is_base_of_v<tl::TLSomehowAuthorizedRequest, gf::TLPSearchGifs>);
static_assert(!std::is_base_of_v<tl::TLAuthorizedRequest, gf::TLPSearchGifs>);
static_assert(std::is_base_of_v<tl::TLSomehowAuthorizedRequest, gf::TLPSearchTrendingGifs>);
static_assert(std::is_base_of_v<tl::TLSomehowAuthorizedRequest, gf::TLPSearchStickers>);
static_assert(std::is_base_of_v<tl::TLSomehowAuthorizedRequest, gf::TLPSearchTrendingStickers>);
static_assert(std::is_same_v<gf::TLPSearchGifs::Answer, gf::TLFoundGifs>);
static_assert(std::is_same_v<gf::TLPSearchTrendingGifs::Answer, gf::TLFoundGifs>);
static_assert(std::is_same_v<gf::TLPSearchStickers::Answer, gf::TLFoundGifs>);
static_assert(std::is_same_v<gf::TLPSearchTrendingStickers::Answer, gf::TLFoundGifs>);

class GifsTest : public QObject {
    Q_OBJECT

private slots:
    void records_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");

        // 20 bytes.
        QTest::newRow("no GIFs") << make<gf::TL_foundGifs>(Vector<gf::TLFoundGif>(), 0, 0)
                                 << reader<gf::TLFoundGifs>()
                                 << QList<quint32>{0x9bc02b95, kVector, 0, 0, 0} << QString();
        // 24 bytes.
        QTest::newRow("default size")
            << make<gf::TL_foundGifSize>() << reader<gf::TLFoundGifSize>()
            << QList<quint32>{0x8ca79237, 0, 0, 0, 0, 0}
            << QStringLiteral(
                   "\t[type] = \"\"\n\t[url] = \"\"\n\t[gifUrl] = \"\"\n\t[width] = 0\n"
                   "\t[height] = 0");
        QTest::newRow("GIF abc with one size") << Maker([] {
            Vector<gf::TLFoundGifSize> sizes;
            sizes.append(size(1));
            return QSharedPointer<RVLModel>(
                QSharedPointer<gf::TL_foundGif>::create(TLstring("abc"), sizes));
        }) << reader<gf::TLFoundGif>() << QList<quint32>{0x4e2a7d25, kAbc, kVector, 1, 0x8ca79237,
                                                         kAbc,       0,    kAbc,    1, 2}
                                               << QString();
        QTest::newRow("page of one GIF, 10 found") << Maker([] {
            Vector<gf::TLFoundGif> gifs;
            gifs.append(QSharedPointer<gf::TL_foundGif>::create(TLstring("abc"),
                                                                Vector<gf::TLFoundGifSize>()));
            return QSharedPointer<RVLModel>(QSharedPointer<gf::TL_foundGifs>::create(gifs, 20, 10));
        }) << reader<gf::TLFoundGifs>() << QList<quint32>{0x9bc02b95, kVector, 1,  0x4e2a7d25, kAbc,
                                                          kVector,    0,       20, 10}
                                                   << QString();
    }

    void failures_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");

        QTest::newRow("a size among the GIFs")
            << reader<gf::TLFoundGifs>()
            << QList<quint32>{0x9bc02b95, kVector, 1, 0x8ca79237, 0, 0, 0, 0, 0, 0, 0}
            << QStringLiteral("TLFoundGif::create : [bad type id : 0x8ca79237]");
        QTest::newRow("a GIF among the sizes")
            << reader<gf::TLFoundGif>()
            << QList<quint32>{0x4e2a7d25, kAbc, kVector, 1, 0x4e2a7d25, 0, kVector, 0}
            << QStringLiteral("TLFoundGifSize::create : [bad type id : 0x4e2a7d25]");
        QTest::newRow("a GIF id at the page factory")
            << reader<gf::TLFoundGifs>() << QList<quint32>{0x4e2a7d25, 0, kVector, 0}
            << QStringLiteral("TLFoundGifs::create : [bad type id : 0x4e2a7d25]");
    }

    void requests_data()
    {
        QTest::addColumn<RequestMaker>("make");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("value");

        QTest::newRow("searchGifs first page")
            << request<gf::TLPSearchGifs>(TLstring("abc"), TLstring("abc"), 20, 0)
            << QList<quint32>{0x25b06c6f, kAbc, kAbc, 20, 0}
            << QStringLiteral("25b06c6f 63626103 63626103 00000014 00000000");
        // 12 bytes.
        QTest::newRow("searchTrendingGifs next page")
            << request<gf::TLPSearchTrendingGifs>(10, 20) << QList<quint32>{0xc497125c, 10, 20}
            << QStringLiteral("c497125c 0000000a 00000014");
        QTest::newRow("searchStickers")
            << request<gf::TLPSearchStickers>(TLstring("abc"), TLstring(), 10, 30)
            << QList<quint32>{0xff89087f, kAbc, 0, 10, 30}
            << QStringLiteral("ff89087f 63626103 00000000 0000000a 0000001e");
        QTest::newRow("searchTrendingStickers")
            << request<gf::TLPSearchTrendingStickers>(20, 0) << QList<quint32>{0xa14b96db, 20, 0}
            << QStringLiteral("a14b96db 00000014 00000000");
    }

    // Written words and size; the factory reads the same record back, stops
    // at its end and writes the same words again.
    void records()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);

        const QSharedPointer<RVLModel> object = make();
        TLstream stream;
        object->write(stream);
        QCOMPARE(words(stream), wire);
        QCOMPARE(object->byteSize(), wire.size() * 4);
        if (!text.isNull())
            QCOMPARE(object->toString(), text);

        stream << static_cast<int>(kSentinel);
        const QSharedPointer<RVLModel> back = read(stream);
        QCOMPARE(stream.readCursor(), wire.size());
        QCOMPARE(back->typeId(), wire.first());
        QCOMPARE(back->toString(), object->toString());
        QCOMPARE(back->valueString(), object->valueString());
        TLstream again;
        back->write(again);
        QCOMPARE(words(again), wire);
    }

    // A failing field ends the whole read.
    void failures()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);

        TLstream stream = streamOf(wire);
        try {
            read(stream);
            QFAIL("read succeeded");
        } catch (const RVException& e) {
            QCOMPARE(QString::fromLatin1(e.what()), what);
        }
    }

    // Written words and size; the server-side reader gets the same request.
    void requests()
    {
        QFETCH(RequestMaker, make);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, value);

        const QSharedPointer<RVLRequest> object = make();
        TLstream stream;
        object->write(stream);
        QCOMPARE(words(stream), wire);
        QCOMPARE(object->byteSize(), wire.size() * 4);
        QCOMPARE(object->valueString(), value);

        const QSharedPointer<RVLRequest> back = tl::testsupport::readRequest(stream);
        QCOMPARE(stream.readCursor(), wire.size());
        QCOMPARE(back->valueString(), value);
        TLstream again;
        back->write(again);
        QCOMPARE(words(again), wire);
    }
};

QTEST_GUILESS_MAIN(GifsTest)
#include "tst_gifs.moc"
