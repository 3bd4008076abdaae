// Link previews: the four states of a page, their factory, and the two
// requests by address and by id.

#include "tl/schema/opengraph/requests.h"
#include "tl/schema/opengraph/webpage.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/testsupport.h"

#include <QTest>

#include <functional>
#include <type_traits>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;

namespace {

template <class T>
using Vector = tl::core::TLTypeBoxed<tl::core::TLptrVector<T>>;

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
        addGoldenColumns();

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
        addRefusalColumns();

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
        addRequestColumns();

        QTest::newRow("by url") << make<og::TLPGetWebPageByUrl>(TLstring("abc"))
                                << QList<quint32>{0x017414a1, kAbc}
                                << QStringLiteral("017414a1 63626103");
        // Always 12 bytes, the id low word first.
        QTest::newRow("by id") << make<og::TLPGetWebPageById>(TLlong(Q_UINT64_C(0x200000001)))
                               << QList<quint32>{0xead72e3b, 1, 2}
                               << QStringLiteral("ead72e3b 00000001 00000002");
    }

    // Written words and size; the factory reads the same record back, stops
    // at its end and writes the same words again.
    void records() { checkGoldenRow(); }

    // A failing field ends the whole read.
    void failures() { checkRefusalRow(); }

    // Written words and size; the server-side reader gets the same request.
    void requests() { checkRequestRow(); }
};

QTEST_GUILESS_MAIN(LinkPreviewsTest)
#include "tst_linkpreviews.moc"
