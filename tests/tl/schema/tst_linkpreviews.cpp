// Link previews: the four states of a page, their factory, and the two
// requests by address and by id.

#include "tl/schema/opengraph/requests.h"
#include "tl/schema/opengraph/webpage.h"
#include "tl/schema/root/photos.h"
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

namespace og = tl::opengraph;

const QList<quint32> kPage = {0x220d163b, 9, 0, kAbc, 0x2890f9a0, kAbc, 0};

}  // namespace

static_assert(std::is_base_of_v<tl::TLAnyAuthOrganizationRequest, og::TLPGetWebPageByUrl>);
static_assert(std::is_base_of_v<tl::TLAnyAuthOrganizationRequest, og::TLPGetWebPageById>);
static_assert(!std::is_base_of_v<tl::TLOrganizationRequest, og::TLPGetWebPageById>);
static_assert(std::is_same_v<og::TLPGetWebPageByUrl::Answer, og::TLWebPage>);
static_assert(std::is_same_v<og::TLPGetWebPageById::Answer, og::TLWebPage>);

class LinkPreviewsTest : public QObject {
    Q_OBJECT

private slots:
    void records_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");

        const Reader page = reader<og::TLWebPage>();
        QTest::newRow("page with an empty image")
            << make<og::TL_webPage>(
                   TLlong(9), TLstring("abc"),
                   QSharedPointer<tl::TLPhoto>(QSharedPointer<tl::TL_photoEmpty>::create()),
                   TLstring("abc"), TLstring())
            << page << kPage
            << QStringLiteral(
                   "\t[id] = 9\n\t[title] = \"abc\"\n\t[image] = \n\t[url] = \"abc\"\n"
                   "\t[description] = \"\"");
        QTest::newRow("page with a photo") << Maker([] {
            return QSharedPointer<RVLModel>(QSharedPointer<og::TL_webPage>::create(
                TLlong(9), TLstring("abc"), tl::testsupport::sample<tl::TL_photo>(),
                TLstring("abc"), TLstring("abc")));
        }) << page <<
            [] {
                TLstream s;
                og::TL_webPage(TLlong(9), TLstring("abc"), tl::testsupport::sample<tl::TL_photo>(),
                               TLstring("abc"), TLstring("abc"))
                    .write(s);
                return words(s);
            }() << QString();
        QTest::newRow("pending") << make<og::TL_webPagePending>(TLlong(9), TLstring("abc")) << page
                                 << QList<quint32>{0x22875e09, 9, 0, kAbc}
                                 << QStringLiteral("\t[id] = 9\n\t[url] = \"abc\"");
        QTest::newRow("unavailable") << make<og::TL_webPageUnavailable>(TLlong(9), TLstring("abc"))
                                     << page << QList<quint32>{0xc22fa95b, 9, 0, kAbc}
                                     << QStringLiteral("\t[id] = 9\n\t[url] = \"abc\"");
        // 12 bytes.
        QTest::newRow("empty") << make<og::TL_webPageEmpty>(TLlong(Q_UINT64_C(0x100000009))) << page
                               << QList<quint32>{0xfcba75ba, 9, 1}
                               << QStringLiteral("\t[id] = 4294967305");
    }

    // The id is the page type's own member; the downcasts follow the four
    // states.
    void accessors()
    {
        TLstream stream = streamOf(QList<quint32>{0x22875e09, 9, 0, kAbc} + kPage);
        const QSharedPointer<og::TLWebPage> pending = og::TLWebPage::create(stream);
        const QSharedPointer<og::TLWebPage> loaded = og::TLWebPage::create(stream);
        QCOMPARE(pending->id, TLlong(9));
        QVERIFY(pending->asWebPagePending());
        QVERIFY(!pending->asWebPage());
        QVERIFY(!pending->asWebPageUnavailable());
        QVERIFY(!pending->asWebPageEmpty());
        QVERIFY(loaded->asWebPage());
        QVERIFY(loaded->asWebPage()->image->asPhotoEmpty());
        QCOMPARE(loaded->asWebPage()->title.cdata(TLstring::kTypeId)->value, std::string("abc"));
    }

    void failures_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");

        QTest::newRow("an input photo where the image belongs")
            << reader<og::TLWebPage>()
            << QList<quint32>{0x220d163b, 9, 0, kAbc, 0x56956298, kAbc, 0}
            << QStringLiteral("TLPhoto::create : [bad type id : 0x56956298]");
        QTest::newRow("a photo id at the page factory")
            << reader<og::TLWebPage>() << QList<quint32>{0x2890f9a0}
            << QStringLiteral("TLWebPage::create : [bad type id : 0x2890f9a0]");
        QTest::newRow("an empty page cut short")
            << reader<og::TLWebPage>() << QList<quint32>{0xfcba75ba, 9}
            << QStringLiteral("TLstream::readOneUnit : [EOS]");
    }

    void requests_data()
    {
        QTest::addColumn<RequestMaker>("make");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("value");

        QTest::newRow("by url") << request<og::TLPGetWebPageByUrl>(TLstring("abc"))
                                << QList<quint32>{0x017414a1, kAbc}
                                << QStringLiteral("017414a1 63626103");
        // Always 12 bytes, the id low word first.
        QTest::newRow("by id") << request<og::TLPGetWebPageById>(TLlong(Q_UINT64_C(0x200000001)))
                               << QList<quint32>{0xead72e3b, 1, 2}
                               << QStringLiteral("ead72e3b 00000001 00000002");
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

QTEST_GUILESS_MAIN(LinkPreviewsTest)
#include "tst_linkpreviews.moc"
