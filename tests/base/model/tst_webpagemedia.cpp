// Link-preview media: the states and their protocol forms, and loading a
// page by id through the context's web pages manager against the loopback
// test server.

#include "base/context/webpagesmanager.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "base/model/webpagemedia.h"
#include "tests/base/api/apirig.h"
#include "tl/schema/opengraph/requests.h"
#include "tl/schema/opengraph/webpage.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/photos.h"

#include <QTest>

using crv::base::RVWebpageMedia;
using crv::base::WebpagesSubscriber;
using testserver::Reply;
using testserver::RequestRule;
using testsupport::LogRecorder;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;
using PagePtr = QSharedPointer<tl::opengraph::TLWebPage>;

// Lets QTest::addColumn and QFETCH carry the pointer in a QVariant. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace and before the first use of the type.
Q_DECLARE_METATYPE(PagePtr)

namespace {

// Upper limit in milliseconds for the waits on the test server. The waiting macros poll and go on
// as soon as their condition holds, so only a failing test takes this long.
constexpr int kWait = 20000;

// A photo with exactly one size, whose bytes are part of the object. everyUpdateRewritesAll()
// counts on that single size when it looks at the picture sent back.
QSharedPointer<tl::TLPhoto> imageOf(quint64 id)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>> sizes;
    sizes.append(QSharedPointer<tl::TL_photoSizeCached>::create(
        TLstring("m"),
        QSharedPointer<tl::TL_fileLocation>::create(TLlong(id + 1), TLint(7), TLlong(5)), TLint(32),
        TLint(32), TLstring(std::string("picture"))));
    return QSharedPointer<tl::TL_photo>::create(TLlong(id), TLlong(5), TLint(1), TLstring(""),
                                                QSharedPointer<tl::TL_geoPointEmpty>::create(),
                                                sizes);
}

// Without an image the page holds a null pointer, which is not the same as the TL_photoEmpty
// object used in downloadAsksTheManagerOnce(). Neither counts as a photo.
PagePtr loaded(quint64 id, const QSharedPointer<tl::TLPhoto>& image = {})
{
    return QSharedPointer<tl::opengraph::TL_webPage>::create(TLlong(id), TLstring("Title"), image,
                                                             TLstring("https://example.org/a"),
                                                             TLstring("About it"));
}

PagePtr pending(quint64 id)
{
    return QSharedPointer<tl::opengraph::TL_webPagePending>::create(
        TLlong(id), TLstring("https://example.org/p"));
}

PagePtr unavailable(quint64 id)
{
    return QSharedPointer<tl::opengraph::TL_webPageUnavailable>::create(
        TLlong(id), TLstring("https://example.org/u"));
}

PagePtr empty(quint64 id)
{
    return QSharedPointer<tl::opengraph::TL_webPageEmpty>::create(TLlong(id));
}

QString text(const TLstring& value)
{
    return QString::fromStdString(value.cdata(TLstring::kTypeId)->value);
}

// Keeps only the update notices, in the order they arrive. The pages belong to the model, so the
// list must not be used after the model is gone.
class RecordingSubscriber : public WebpagesSubscriber {
public:
    void onWebpageLoaded(const QString&, RVWebpageMedia*) override {}
    void onWebpageFailed(const QString&) override {}
    void onWebpageUpdated(RVWebpageMedia* page) override { updated.append(page); }
    QList<RVWebpageMedia*> updated;
};

}  // namespace

class TestWebpageMedia : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void states_data();
    void states();
    void everyUpdateRewritesAll();
    void modelKeepsOnePerId();
    void downloadAsksTheManagerOnce();
    void failedRequestMarksThePage();

private:
    // Started once for all tests, while begin() and end() enclose each single one. The tests take
    // context, model and server from here.
    apitest::ApiRig rig_;
};

void TestWebpageMedia::initTestCase()
{
    QString reason;
    // When this check fails Qt Test skips all the test functions, so the reason is printed here
    // instead of as a row of unrelated failures.
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
}

void TestWebpageMedia::init()
{
    // Runs before each data row as well, so the four rows of states() each get their own begin()
    // and end().
    rig_.begin();
}

void TestWebpageMedia::cleanup()
{
    rig_.end();
}

void TestWebpageMedia::states_data()
{
    QTest::addColumn<PagePtr>("page");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("description");
    QTest::addColumn<quint32>("sent");
    // Title and description are the texts shown in place of data the page does not have. The last
    // column is the protocol type expected when the media is turned back into a message.
    QTest::newRow("empty") << empty(11) << int(RVWebpageMedia::Empty) << "Web Page Empty"
                           << ""
                           << "..." << tl::opengraph::TL_webPageEmpty::kTypeId;
    QTest::newRow("unavailable") << unavailable(11) << int(RVWebpageMedia::Unavailable)
                                 << "Web Page Unavailable"
                                 << "https://example.org/u"
                                 << "..." << tl::opengraph::TL_webPageUnavailable::kTypeId;
    QTest::newRow("pending") << pending(11) << int(RVWebpageMedia::Pending)
                             << "Getting Link Info..."
                             << "https://example.org/p"
                             << "..." << tl::opengraph::TL_webPagePending::kTypeId;
    QTest::newRow("loaded") << loaded(11) << int(RVWebpageMedia::Loaded) << "Title"
                            << "https://example.org/a"
                            << "About it" << tl::opengraph::TL_webPage::kTypeId;
}

// Each state from its page and back: placeholder texts never go out.
void TestWebpageMedia::states()
{
    QFETCH(PagePtr, page);
    QFETCH(int, state);
    QFETCH(QString, title);
    QFETCH(QString, url);
    QFETCH(QString, description);
    QFETCH(quint32, sent);
    RVWebpageMedia media(*page, rig_.context->model());
    QCOMPARE(int(media.state()), state);
    QCOMPARE(media.id(), qint64(11));
    QCOMPARE(media.title(), title);
    QCOMPARE(media.url(), url);
    QCOMPARE(media.description(), description);
    QVERIFY(!media.hasPhoto());
    // Of the four states only Loaded counts as downloaded, and the byte counts stay at 0 in each
    // of them.
    QCOMPARE(media.isDownloaded(), state == RVWebpageMedia::Loaded);
    QCOMPARE(media.size(), 0);
    QCOMPARE(media.downloadedBytes(), 0);

    // Going out as input, the page is named by its id alone, whatever its state.
    const auto input = media.toInputMedia();
    QCOMPARE(input->asInputMediaWebPage()->webPageId.value, quint64(11));

    const auto message = media.toMessageMedia();
    const PagePtr back = message->asMessageMediaWebPage()->webPage;
    QCOMPARE(back->typeId(), sent);
    QCOMPARE(back->id.value, quint64(11));
    // Each cast gives null for the other kinds, so at most one of these blocks runs. An empty page
    // enters none of them, having nothing but its id to compare.
    if (const auto* p = back->asWebPagePending())
        QCOMPARE(text(p->url), url);
    if (const auto* u = back->asWebPageUnavailable())
        QCOMPARE(text(u->url), url);
    if (const auto* l = back->asWebPage()) {
        QCOMPARE(text(l->title), title);
        QCOMPARE(text(l->description), description);
        // The page came without an image, and must go back with a null one rather than an empty
        // photo object.
        QVERIFY(l->image.isNull());
    }
}

void TestWebpageMedia::everyUpdateRewritesAll()
{
    RVWebpageMedia media(*loaded(21, imageOf(500)), rig_.context->model());
    QVERIFY(media.hasPhoto());
    QCOMPARE(media.photo()->id(), qint64(500));
    // The conversion gives temporaries. The copied shared pointer keeps the image alive after they
    // are gone.
    const auto image = media.toMessageMedia()->asMessageMediaWebPage()->webPage->asWebPage()->image;
    QVERIFY(image && image->asPhoto());
    QCOMPARE(image->asPhoto()->sizes.size(), 1);

    // A page going back from loaded to pending must lose its picture and description; keeping what
    // the new form does not mention would show old data.
    media.update(*pending(21));
    QCOMPARE(int(media.state()), int(RVWebpageMedia::Pending));
    QVERIFY(!media.hasPhoto());
    QCOMPARE(media.description(), QStringLiteral("..."));

    // Filled again first, so that the empty page has an address, a title and a picture to clear
    // away.
    media.update(*loaded(21, imageOf(500)));
    media.update(*empty(21));
    QCOMPARE(int(media.state()), int(RVWebpageMedia::Empty));
    QVERIFY(media.url().isEmpty());
    QVERIFY(!media.hasPhoto());
    QCOMPARE(media.title(), QStringLiteral("Web Page Empty"));
    QCOMPARE(media.description(), QStringLiteral("..."));
    QVERIFY(!media.isDownloaded());

    // The picture stays the model's.
    QVERIFY(rig_.context->model()->addPhoto(imageOf(500)));
    // No effect whatever the state.
    media.cancelDownload();
    QCOMPARE(int(media.state()), int(RVWebpageMedia::Empty));
}

void TestWebpageMedia::modelKeepsOnePerId()
{
    crv::base::RVModel* model = rig_.context->model();
    RVWebpageMedia* first = model->addWebpage(pending(31), false);
    QCOMPARE(model->webpage(31), first);
    // With false as second argument, a page already known is returned as it is: the loaded form of
    // id 31 is passed in and the state stays Pending. With true, the same object takes over the
    // new content, so pointers held elsewhere stay valid.
    QCOMPARE(model->addWebpage(loaded(31), false), first);
    QCOMPARE(int(first->state()), int(RVWebpageMedia::Pending));
    QCOMPARE(model->addWebpage(loaded(31), true), first);
    QCOMPARE(int(first->state()), int(RVWebpageMedia::Loaded));
    // Looking up an id that was never added gives null, and so does adding a null page, even with
    // an update asked for.
    QVERIFY(!model->webpage(32));
    QVERIFY(!model->addWebpage({}, true));
}

void TestWebpageMedia::downloadAsksTheManagerOnce()
{
    constexpr quint64 kId = 0x4100000000000041ull;
    // The rule has to be in place before download() is called. The answer carries an empty photo
    // object, which must end as "no photo" in the media.
    rig_.server().setRule(
        tl::opengraph::TLPGetWebPageById::kTypeId,
        RequestRule(Reply::Answer,
                    apitest::bytesOf(*loaded(kId, QSharedPointer<tl::TL_photoEmpty>::create())),
                    1500));
    RVWebpageMedia* media = rig_.context->model()->addWebpage(pending(kId), false);
    RecordingSubscriber subscriber;
    // If the context made a new manager on each call, this subscription would sit on an object
    // nobody uses; the comparison below rules that out.
    rig_.context->webpagesManager()->subscribe(&subscriber);
    QCOMPARE(rig_.context->webpagesManager(), rig_.context->webpagesManager());

    QVERIFY(!media->isDownloading());
    media->download(QStringLiteral("ignored"));
    // Asked again while the first request is still open: the second call must not send another
    // one. The argument plays no part in either call.
    media->download(QString());
    QVERIFY(media->isDownloading());
    // This only shows that the request has reached the server. The count is read again after the
    // answer, so a second request sent in between would be noticed.
    QTRY_COMPARE_WITH_TIMEOUT(
        rig_.server().arrivals(tl::opengraph::TLPGetWebPageById::kTypeId).size(), 1, kWait);
    // cancelDownload does not stop the manager.
    media->cancelDownload();
    QVERIFY(media->isDownloading());
    QTRY_VERIFY_WITH_TIMEOUT(!media->isDownloading(), kWait);

    const QList<testserver::ClientItem> asked =
        rig_.server().arrivals(tl::opengraph::TLPGetWebPageById::kTypeId);
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.first().inOrganization);
    QCOMPARE(int(media->state()), int(RVWebpageMedia::Loaded));
    QCOMPARE(media->title(), QStringLiteral("Title"));
    QVERIFY(!media->hasPhoto());
    // One answer gives one notice, and it carries the model's own object rather than a copy.
    QCOMPARE(subscriber.updated, QList<RVWebpageMedia*>{media});
    QVERIFY(rig_.server().faults().isEmpty());
    // The manager holds the address of a local variable, so it is removed before the function
    // ends.
    rig_.context->webpagesManager()->unsubscribe(&subscriber);
}

void TestWebpageMedia::failedRequestMarksThePage()
{
    constexpr quint64 kId = 0x4200000000000042ull;
    rig_.server().setRule(
        tl::opengraph::TLPGetWebPageById::kTypeId,
        RequestRule(Reply::Error, apitest::bytesOf(tl::TL_errorInternalServerError())));
    RVWebpageMedia* media = rig_.context->model()->addWebpage(pending(kId), false);
    RecordingSubscriber subscriber;
    rig_.context->webpagesManager()->subscribe(&subscriber);
    // Made before the request, so that the line logged on failure falls within its life.
    LogRecorder log;
    media->download(QString());
    // The end of the request is seen through loaded(), which turns true after an error as well.
    // The content is untouched: the state stays Pending, and isFailed() stays false.
    QTRY_VERIFY_WITH_TIMEOUT(media->loaded(), kWait);
    QVERIFY(!media->isFailed());
    QVERIFY(!media->isDownloading());
    QCOMPARE(int(media->state()), int(RVWebpageMedia::Pending));
    QCOMPARE(log.count(QStringLiteral(
                 "ERROR - webpages::manager - TLPGetWebPageById Error::InternalServerError")),
             1);
    // Subscribers hear nothing of this kind of failure through onWebpageUpdated(). A caller has to
    // look at the page itself.
    QVERIFY(subscriber.updated.isEmpty());
    rig_.context->webpagesManager()->unsubscribe(&subscriber);
}

QTEST_MAIN(TestWebpageMedia)
#include "tst_webpagemedia.moc"
