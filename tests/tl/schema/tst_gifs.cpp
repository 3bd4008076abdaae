// GIF and sticker search: pages of found GIFs with their renditions, and
// the four search requests.

#include "tl/schema/gif/gif.h"
#include "tl/schema/testsupport.h"

#include <QTest>

#include <functional>
#include <type_traits>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;

namespace {

// Boxed means that the vector writes its own id and count first. Each element then brings its own
// id too, which is what lets the element factory refuse a wrong type.
template <class T>
using Vector = tl::core::TLTypeBoxed<tl::core::TLptrVector<T>>;

namespace gf = tl::gif;

// Builds a size whose type and gifUrl are "abc", whose url is empty and whose height is 2. On the
// wire that is 0x8ca79237, kAbc, 0, kAbc, the width, 2; the empty middle string shows up a mix-up
// of the two addresses.
QSharedPointer<gf::TLFoundGifSize> size(int width)
{
    return QSharedPointer<gf::TL_foundGifSize>::create(TLstring("abc"), TLstring(), TLstring("abc"),
                                                       width, 2);
}

}  // namespace

// The asserts pin what authorization a search demands, since the base class expresses it. Moving a
// request to another base would break the build here, and for searchGifs the stricter base is
// ruled out explicitly.
static_assert(std::is_base_of_v<tl::TLSomehowAuthorizedRequest, gf::TLPSearchGifs>);
static_assert(!std::is_base_of_v<tl::TLAuthorizedRequest, gf::TLPSearchGifs>);
static_assert(std::is_base_of_v<tl::TLSomehowAuthorizedRequest, gf::TLPSearchTrendingGifs>);
static_assert(std::is_base_of_v<tl::TLSomehowAuthorizedRequest, gf::TLPSearchStickers>);
static_assert(std::is_base_of_v<tl::TLSomehowAuthorizedRequest, gf::TLPSearchTrendingStickers>);
// Sticker searches answer with the same page type as GIF searches, so one result reader serves the
// four requests.
static_assert(std::is_same_v<gf::TLPSearchGifs::Answer, gf::TLFoundGifs>);
static_assert(std::is_same_v<gf::TLPSearchTrendingGifs::Answer, gf::TLFoundGifs>);
static_assert(std::is_same_v<gf::TLPSearchStickers::Answer, gf::TLFoundGifs>);
static_assert(std::is_same_v<gf::TLPSearchTrendingStickers::Answer, gf::TLFoundGifs>);

// The slots at the end have no QFETCH of their own. The shared row helpers fetch the columns, so
// each _data function must add the matching set of columns before its first row.
class GifsTest : public QObject {
    Q_OBJECT

private slots:
    void records_data()
    {
        // Rows must follow the order maker, reader, words, text, which is the order in which the
        // cells are streamed below.
        addGoldenColumns();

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
        // Ten words: the GIF's id, its "abc", the vector id and count 1, then the six words of the
        // size. The maker is a lambda because the vector has to be filled before the GIF is built.
        QTest::newRow("GIF abc with one size") << Maker([] {
            Vector<gf::TLFoundGifSize> sizes;
            sizes.append(size(1));
            return QSharedPointer<RVLModel>(
                QSharedPointer<gf::TL_foundGif>::create(TLstring("abc"), sizes));
        }) << reader<gf::TLFoundGif>() << QList<quint32>{0x4e2a7d25, kAbc, kVector, 1, 0x8ca79237,
                                                         kAbc,       0,    kAbc,    1, 2}
                                               << QString();
        // The nested GIF ends with its own empty size vector, kVector and 0. The 20 and 10 after
        // it belong to the page again, so a reader that miscounts the inner record would take them
        // wrongly.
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
        // These rows give just the reader, the words and the message; unlike other refusal tables
        // they state no cursor.
        addRefusalColumns();

        // The id is that of a valid size, but the element factory accepts GIFs alone. The zeros
        // leave plenty of words behind it, so the failure cannot come from a stream that is too
        // short.
        QTest::newRow("a size among the GIFs")
            << reader<gf::TLFoundGifs>()
            << QList<quint32>{0x9bc02b95, kVector, 1, 0x8ca79237, 0, 0, 0, 0, 0, 0, 0}
            << QStringLiteral("TLFoundGif::create : [bad type id : 0x8ca79237]");
        // The reverse mix-up: the outer GIF and its vector header are right, and the nested GIF is
        // refused by the factory for sizes, whose name appears in the message.
        QTest::newRow("a GIF among the sizes")
            << reader<gf::TLFoundGif>()
            << QList<quint32>{0x4e2a7d25, kAbc, kVector, 1, 0x4e2a7d25, 0, kVector, 0}
            << QStringLiteral("TLFoundGifSize::create : [bad type id : 0x4e2a7d25]");
        // Here the first word is already wrong, so the message names the page factory and not an
        // element factory.
        QTest::newRow("a GIF id at the page factory")
            << reader<gf::TLFoundGifs>() << QList<quint32>{0x4e2a7d25, 0, kVector, 0}
            << QStringLiteral("TLFoundGifs::create : [bad type id : 0x4e2a7d25]");
    }

    void requests_data()
    {
        addRequestColumns();

        // "abc" and its length byte fill one word exactly, 0x63626103, without padding. The value
        // text repeats the wire in hex with the request's id in front, so 20 appears as 00000014.
        QTest::newRow("searchGifs first page")
            << make<gf::TLPSearchGifs>(TLstring("abc"), TLstring("abc"), 20, 0)
            << QList<quint32>{0x25b06c6f, kAbc, kAbc, 20, 0}
            << QStringLiteral("25b06c6f 63626103 63626103 00000014 00000000");
        // 12 bytes.
        QTest::newRow("searchTrendingGifs next page")
            << make<gf::TLPSearchTrendingGifs>(10, 20) << QList<quint32>{0xc497125c, 10, 20}
            << QStringLiteral("c497125c 0000000a 00000014");
        // The empty second string keeps its place as a zero word; dropping it would move 10 and 30
        // one field forward.
        QTest::newRow("searchStickers")
            << make<gf::TLPSearchStickers>(TLstring("abc"), TLstring(), 10, 30)
            << QList<quint32>{0xff89087f, kAbc, 0, 10, 30}
            << QStringLiteral("ff89087f 63626103 00000000 0000000a 0000001e");
        // The body has the same shape as that of searchTrendingGifs, two numbers, so the id alone
        // tells the two requests apart.
        QTest::newRow("searchTrendingStickers")
            << make<gf::TLPSearchTrendingStickers>(20, 0) << QList<quint32>{0xa14b96db, 20, 0}
            << QStringLiteral("a14b96db 00000014 00000000");
    }

    // Written words and size; the factory reads the same record back, stops
    // at its end and writes the same words again.
    void records() { checkGoldenRow(); }

    // A failing field ends the whole read.
    void failures() { checkRefusalRow(); }

    // Written words and size; the server-side reader gets the same request.
    void requests() { checkRequestRow(); }
};

QTEST_GUILESS_MAIN(GifsTest)
#include "tst_gifs.moc"
