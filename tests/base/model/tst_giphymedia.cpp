// GIF media: size variants, protocol forms, and the loading chain against a
// loopback HTTP server and the loopback test server's file store, with GIFs
// written by the GIF encoder at run time.

#include "base/model/giphymedia.h"
#include "base/model/photo.h"
#include "base/model/rvmodel.h"
#include "config/datacache.h"
#include "config/globalconfig.h"
#include "net/httploadmanager.h"
#include "tests/base/api/apirig.h"
#include "tests/support/httpserver.h"
#include "tests/support/mediafiles.h"
#include "tl/schema/gif/gif.h"
#include "tl/schema/root/giphy.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/storage/storage.h"

#include <QFile>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

using crv::base::GiphyBrowser;
using crv::base::RVGiphyMedia;
using testserver::PartFault;
using testserver::Reply;
using testserver::RequestRule;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LogRecorder;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;
using Action = RVGiphyMedia::GiphyLoadAction;

namespace {

// Upper bound in milliseconds for the waits. The QTRY macros return as soon as their condition
// holds, so only a failing test spends it. It is far above the step time-outs that initTestCase
// sets.
constexpr int kWait = 20000;
// Goes both into the file locations built by resourceOf and into each addFile call, so a request
// made from a resource matches the file on the test server. The top bit is clear, so the casts to
// qint64 in the checks keep the value positive.
constexpr quint64 kAccessHash = 0x5566778899aabbccull;

// Describes one size variant for both message and picker GIFs. The tests fill it by position, so a
// change in field order silently changes what they mean. foundOf reads neither fileId nor
// fileSize.
struct Size {
    QString type;
    QString url;
    QString gifUrl;
    quint64 fileId = 0;
    qint64 fileSize = 0;
    int width = 0;
    int height = 0;
};

// The signed file size is cast to the unsigned protocol type, so a declared -1 travels as the
// largest 64-bit value. serverStepOfBadDeclaredSize depends on that getting through unchanged.
QSharedPointer<tl::TLGiphyResourceSize> resourceOf(const Size& size)
{
    return QSharedPointer<tl::TL_giphyResourceSize>::create(
        TLstring(size.type), TLstring(size.url), TLstring(size.gifUrl),
        QSharedPointer<tl::TL_fileLocation>::create(TLlong(size.fileId), TLint(7),
                                                    TLlong(kAccessHash)),
        TLlong(quint64(size.fileSize)), TLint(size.width), TLint(size.height));
}

// Keeps the variants in the order given, which matters where two entries compete for one slot. An
// empty list is allowed and gives a GIF that has an id but no resource.
tl::TL_messageMediaGiphy messageOf(const QString& id, const QList<Size>& sizes,
                                   bool sticker = false)
{
    RVGiphyMedia::ResourceSizes list;
    for (const Size& size : sizes)
        list.append(resourceOf(size));
    return tl::TL_messageMediaGiphy(TLstring(id), TLBool(sticker), list);
}

// The picker form of a GIF carries web addresses and dimensions but no file location or file size.
// A media built from it therefore has nothing to ask the service's storage for.
QSharedPointer<tl::gif::TLFoundGif> foundOf(const QString& id, const QList<Size>& sizes)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::gif::TLFoundGifSize>> list;
    for (const Size& size : sizes)
        list.append(QSharedPointer<tl::gif::TL_foundGifSize>::create(
            TLstring(size.type), TLstring(size.url), TLstring(size.gifUrl), TLint(size.width),
            TLint(size.height)));
    return QSharedPointer<tl::gif::TL_foundGif>::create(TLstring(id), list);
}

QString text(const TLstring& value)
{
    return QString::fromStdString(value.cdata(TLstring::kTypeId)->value);
}

// Stands in for the picker view and keeps the id of each item it is told to redraw, in call order
// and with repeats.
class RecordingBrowser : public GiphyBrowser {
public:
    void updateItem(quint64 id) override { updated.append(id); }
    QList<quint64> updated;
};

}  // namespace

// Shares one rig and one HTTP server among all tests. The loading chain is driven by hand: each
// download call takes the next step. For a message GIF these are the store, the web and the
// service's storage, and one more call empties the queue. A test thus calls download once per step
// and checks or waits for its end before the next, unless it means to overtake a running step.
class TestGiphyMedia : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once before the first test and cleanupTestCase once after the
    // last. init and cleanup run around each test function, and for a data-driven one around each
    // row.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void timingDefaults();
    void mediaIds();
    // Qt Test pairs a slot ending in _data with the test of the same name and runs that test once
    // per row, so the two names must stay in step.
    void buildResources_data();
    void buildResources();
    void protocolForms();
    void storeHitNeedsNoRequest();
    void bytesKeptAcrossEqualUpdate_data();
    void bytesKeptAcrossEqualUpdate();
    void messageChainToExhaustion_data();
    void messageChainToExhaustion();
    void messageHttpStepStoresTheBytes();
    void serverStepStoresUnderTheMediaId();
    void serverStepOfBadDeclaredSize_data();
    void serverStepOfBadDeclaredSize();
    void serverStepShowsWhenTheStoreRefuses();
    void undecodableServerBytesFailTheStep();
    void pickerChain();
    void stallTimesOut();
    void replacedHttpStepIsSilent();
    void staleHttpStepDoesNothing();
    void goneBeforeItsWebStepEnds();
    void emptyBodyIsNoGif();
    void missingResourcesFailAtOnce();
    void unloadStartsAgain();
    void modelKeepsReplacedGifs();

private:
    QString url(const QString& path) const { return http_.baseUrl() + path; }
    // The handler runs after this function has returned, so body and delay are captured by value.
    // A later call for the same path is meant for a new test, as init clears the routes.
    void serve(const QString& path, const QByteArray& body, int delayMs = 0)
    {
        http_.route(path, [body, delayMs](const HttpRequest&) {
            HttpResponse r;
            r.contentType = "image/gif";
            r.body = body;
            r.delayMs = delayMs;
            return r;
        });
    }
    // Gives the paths in order of arrival and without the query: a request for /x.gif?v=1 is
    // listed as /x.gif.
    QStringList requestedPaths() const
    {
        QStringList out;
        for (const HttpRequest& request : http_.requests())
            out.append(request.path);
        return out;
    }
    // Counts the part requests the service has recorded for one file. Zero shows that the storage
    // step did not run, and an unchanged count shows that nothing was asked for again.
    int partsOf(quint64 fileId) const
    {
        int n = 0;
        for (const testserver::FilePartRecord& part : rig_.service.sessions->fileParts())
            n += part.fileId == fileId ? 1 : 0;
        return n;
    }
    crv::DataCache* cache() const { return rig_.context->dataCache(); }
    // A message GIF whose large variant has both addresses and a stored file.
    QList<Size> messageSizes(quint64 fileId, qint64 fileSize) const
    {
        // The small variant has addresses and a file id of its own, so a wrong choice of size
        // shows up in requestedPaths. The query on the large address lets the tests tell a path
        // comparison from a full address comparison.
        return {Size{"s", url("/s.gif"), url("/s-gif.gif"), fileId + 1, 10, 32, 24},
                Size{"x", url("/x.gif?v=1"), url("/x-gif.gif"), fileId, fileSize, 64, 48}};
    }

    // Members are destroyed in reverse order, so declaring the directory first keeps the files on
    // disk until the rig and the HTTP server are gone.
    QTemporaryDir dir_;
    apitest::ApiRig rig_;
    testsupport::HttpServer http_;
    // Two different pictures, gifA_ of 64x48 and gifB_ of 40x30. When two sources could deliver,
    // each gets its own, and the bytes or the thumbnail size tell which one did.
    QByteArray gifA_;
    QByteArray gifB_;
    // Numbers the text ids. The store is keyed by an id derived from the text id, so a fresh
    // number keeps bytes stored by an earlier test or row from turning the first step into a hit.
    int nextGif_ = 0;
    // Incremented before use, so the first test file has id 0x8801.
    quint64 nextFile_ = 0x8800;
};

void TestGiphyMedia::initTestCase()
{
    QVERIFY(dir_.isValid());
    // Must come before the rig starts, so that the stores it opens lie under the temporary
    // directory and not under the user's own data. serverStepShowsWhenTheStoreRefuses also builds
    // a path from this root.
    crv::config::setStorageRootPath(dir_.filePath(QStringLiteral("data")));
    using namespace testsupport;
    const QString a = dir_.filePath(QStringLiteral("a.gif"));
    const QString b = dir_.filePath(QStringLiteral("b.gif"));
    QVERIFY(makeMedia(testPicture("64x48", 0.5, 10), a));
    QVERIFY(makeMedia(testPicture("40x30", 0.3, 10), b));
    QFile fa(a), fb(b);
    QVERIFY(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
    gifA_ = fa.readAll();
    gifB_ = fb.readAll();
    QVERIFY(gifA_.startsWith("GIF8") && gifB_.startsWith("GIF8"));

    // A proxy configured on the machine would otherwise get the loopback requests, and they would
    // not reach the test server.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    QVERIFY(http_.listen(QHostAddress::LocalHost));
    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
    // Shortens the steps from 8000 and 5000 ms so that time-outs can be tested quickly. Other
    // delays in this file are chosen around these values: a web reply held for 300 ms still beats
    // the 500 ms limit, and a 500 ms pause stays under the 800 ms one. The settings are shared by
    // the whole process, hence the reset in cleanupTestCase.
    crv::base::giphyTimings().pickerHttp = 800;
    crv::base::giphyTimings().messageHttp = 500;
}

void TestGiphyMedia::cleanupTestCase()
{
    crv::base::giphyTimings() = crv::base::GiphyTimings();
}

// The session must begin before the cache is touched, because cache() goes through the rig's
// context. Requests are cleared last, so each test counts from zero.
void TestGiphyMedia::init()
{
    rig_.begin();
    cache()->initialize();
    http_.clearRoutes();
    http_.clearRequests();
}

void TestGiphyMedia::cleanup()
{
    // A web step that the test left running may have reached the server
    // before it was dropped. The server reads it no later than a request
    // sent after it through the same loaders, so once that one is answered
    // it counts in this test, not in the next. The test's routes might hold
    // that request: they go first.
    http_.clearRoutes();
    // The callback writes to this local by reference, so the function waits for it below before
    // going on to end the session.
    bool settled = false;
    const crv::net::HttpLoaderPtr settle = crv::net::HttpLoadManager::instance()->load(
        url(QStringLiteral("/settle")), {}, [&settled] { settled = true; }, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(settled, kWait);
    rig_.end();
}

void TestGiphyMedia::timingDefaults()
{
    // A freshly built value is checked, not the shared one, which initTestCase has already
    // shortened.
    const crv::base::GiphyTimings defaults;
    QCOMPARE(defaults.pickerHttp, 8000);
    QCOMPARE(defaults.messageHttp, 5000);
}

void TestGiphyMedia::mediaIds()
{
    RVGiphyMedia message(messageOf(QStringLiteral("abc"), {Size{"x", "u", "g", 1, 1, 2, 2}}),
                         rig_.context->model());
    QVERIFY(message.id() != 0);
    QCOMPARE(message.id(), RVGiphyMedia::mediaIdOf(QStringLiteral("abc")));
    RecordingBrowser browser;
    RVGiphyMedia copy(message, &browser, rig_.context->model());
    QCOMPARE(copy.id(), message.id());
    // Sizes are numbered 0 for small, 1 for medium and 2 for large. A GIF with a browser starts
    // from medium and one without starts from large, even when copied from the other kind.
    QCOMPARE(copy.chosenSize(), 1);
    QCOMPARE(message.chosenSize(), 2);
    // The id comes from the text id alone, so a picker GIF without any sizes still matches the
    // message GIF of the same name.
    RVGiphyMedia found(foundOf(QStringLiteral("abc"), {}), false, &browser, rig_.context->model());
    QCOMPARE(found.id(), message.id());
    QVERIFY(RVGiphyMedia::mediaIdOf(QStringLiteral("abd")) != message.id());

    // An empty text id gives media id 0. Such a GIF cannot be sent: the input form is null and the
    // message form is the empty media, so callers must be ready for both.
    RVGiphyMedia nameless(messageOf(QString(), {}), rig_.context->model());
    QCOMPARE(nameless.id(), qint64(0));
    QVERIFY(nameless.toInputMedia().isNull());
    QVERIFY(nameless.toMessageMedia()->asMessageMediaEmpty());

    // A new text id moves the media to its id.
    message.update(messageOf(QStringLiteral("abd"), {}));
    QCOMPARE(message.id(), RVGiphyMedia::mediaIdOf(QStringLiteral("abd")));
}

void TestGiphyMedia::buildResources_data()
{
    QTest::addColumn<QStringList>("types");
    // Per size kind the width of the entry in its slot, 0 for none. Entry i
    // has width 10 + i.
    QTest::addColumn<QList<int>>("widths");
    QTest::newRow("S M X") << QStringList{"S", "M", "X"} << QList<int>{10, 11, 12};
    // One lower-case type in the list is enough for upper-case types to be passed over, so X at
    // index 1 fills no slot here although nothing else claims the large one.
    QTest::newRow("s X") << QStringList{"s", "X"} << QList<int>{10, 0, 0};
    // Only m at index 1 and x at index 3 count, which gives widths 11 and 13. The small slot stays
    // empty because S is upper case.
    QTest::newRow("mixed cases") << QStringList{"S", "m", "X", "x"} << QList<int>{0, 11, 13};
    // The later of two entries for one slot wins: index 1, so width 11.
    QTest::newRow("two m") << QStringList{"m", "m"} << QList<int>{0, 11, 0};
    // A type has to match a single known letter as a whole. The word small does not fill the small
    // slot.
    QTest::newRow("unknown") << QStringList{"q", "", "small", "1"} << QList<int>{0, 0, 0};
    // The lower-case letter need not be a known one: q fills no slot itself but still keeps X from
    // being used.
    QTest::newRow("unknown lower hides upper") << QStringList{"q", "X"} << QList<int>{0, 0, 0};
}

void TestGiphyMedia::buildResources()
{
    QFETCH(QStringList, types);
    QFETCH(QList<int>, widths);
    QList<Size> sizes;
    // Each field is derived from the entry's index, so the width found in a slot leads back to its
    // entry. Width 13 means index 3, and then the address must be u3, the file id 103 and the file
    // size 1003. This catches fields mixed from two entries.
    for (int i = 0; i < types.size(); ++i)
        sizes.append(Size{types[i], QStringLiteral("u%1").arg(i), QStringLiteral("g%1").arg(i),
                          quint64(100 + i), 1000 + i, 10 + i, 20});
    RVGiphyMedia media(messageOf(QStringLiteral("build"), sizes), rig_.context->model());
    for (int kind = 0; kind < 3; ++kind) {
        const RVGiphyMedia::Resource* resource = media.resource(kind);
        // A null resource counts as width 0, which is how the rows mark an empty slot.
        QCOMPARE(resource ? resource->width : 0, widths[kind]);
        if (resource) {
            const int i = resource->width - 10;
            QCOMPARE(resource->sizeKind, kind);
            QCOMPARE(resource->url, QStringLiteral("u%1").arg(i));
            QCOMPARE(resource->gifUrl, QStringLiteral("g%1").arg(i));
            QCOMPARE(resource->fileId, qint64(100 + i));
            QCOMPARE(resource->fileSize, qint64(1000 + i));
            QCOMPARE(resource->accessHash, qint64(kAccessHash));
        }
    }
    // Holds for empty slots as well: both sides are then null. A message GIF does not fall back to
    // a smaller size when the large one is missing.
    QCOMPARE(media.currentResource(), media.resource(2));
}

void TestGiphyMedia::protocolForms()
{
    RecordingBrowser browser;
    RVGiphyMedia found(foundOf(QStringLiteral("found"), {Size{"m", "mu", "mg", 0, 0, 200, 150},
                                                         Size{"x", "xu", "xg", 0, 0, 480, 360}}),
                       true, &browser, rig_.context->model());
    QVERIFY(found.isSticker());
    QCOMPARE(found.browser(), &browser);
    const auto input = found.toInputMedia();
    QCOMPARE(text(input->asInputMediaGiphy()->id), QStringLiteral("found"));
    QVERIFY(input->asInputMediaGiphy()->isSticker.value);

    const QSharedPointer<tl::TLMessageMedia> media = found.toMessageMedia();
    const tl::TL_messageMediaGiphy* message = media->asMessageMediaGiphy();
    QVERIFY(message);
    QCOMPARE(text(message->id), QStringLiteral("found"));
    // Only filled slots are written out. With medium and large given, the list has two entries and
    // the large one is at index 1.
    QCOMPARE(message->sizes.size(), 2);
    const auto& x = message->sizes.at(1);
    QCOMPARE(text(x->type), QStringLiteral("x"));
    QCOMPARE(text(x->gifUrl), QStringLiteral("xg"));
    QCOMPARE(x->fileSize.value, quint64(0));
    QCOMPARE(x->width.value, 480);
    // The location is present even though a picker GIF has no stored file, and its fields are all
    // zero. Code that reads the message form can rely on the object but must check the file id.
    const tl::TL_fileLocation* file = x->file->asFileLocation();
    QCOMPARE(file->fileId.value, quint64(0));
    QCOMPARE(file->organizationId.value, 0);
    QCOMPARE(file->accessHash.value, quint64(0));
}

void TestGiphyMedia::storeHitNeedsNoRequest()
{
    const quint64 fileId = ++nextFile_;
    RVGiphyMedia media(messageOf(QStringLiteral("stored"), messageSizes(fileId, gifA_.size())),
                       rig_.context->model());
    // The store key is the media id, not the file id.
    QVERIFY(cache()->putGiphy(quint64(media.id()), gifA_));
    // Bytes lying in the store do not count as downloaded until a download call has read them into
    // the media.
    QVERIFY(!media.isDownloaded());
    media.download(QString());
    // Done before download returned.
    QCOMPARE(media.currentAction(), qint32(Action::FromCache));
    QVERIFY(!media.isFailed());
    QVERIFY(media.isDownloaded());
    QVERIFY(!media.isDownloading());
    const auto thumbnail = media.thumbnail();
    QVERIFY(thumbnail);
    QCOMPARE(QSize(thumbnail->width(), thumbnail->height()), QSize(64, 48));
    QCOMPARE(media.fileData(), gifA_);
    // Leaves time for a stray request to arrive, since an immediate check would pass even if one
    // had just been sent.
    QTest::qWait(200);
    QVERIFY(http_.requests().isEmpty());
    QCOMPARE(partsOf(fileId), 0);
}

void TestGiphyMedia::bytesKeptAcrossEqualUpdate_data()
{
    QTest::addColumn<QString>("newUrl");
    QTest::addColumn<int>("newHeight");
    QTest::addColumn<bool>("kept");
    QTest::newRow("same") << "/x.gif?v=1" << 48 << true;
    // The query takes no part in the comparison, so an address that differs only after the
    // question mark still names the same picture. A changed path or height makes it another one,
    // and the bytes are dropped.
    QTest::newRow("other query") << "/x.gif?v=2&t=9" << 48 << true;
    QTest::newRow("other height") << "/x.gif?v=1" << 49 << false;
    QTest::newRow("other path") << "/y.gif?v=1" << 48 << false;
}

void TestGiphyMedia::bytesKeptAcrossEqualUpdate()
{
    QFETCH(QString, newUrl);
    QFETCH(int, newHeight);
    QFETCH(bool, kept);
    const quint64 fileId = ++nextFile_;
    const QString id = QStringLiteral("kept-%1").arg(++nextGif_);
    QList<Size> sizes = messageSizes(fileId, gifA_.size());
    RVGiphyMedia media(messageOf(id, sizes), rig_.context->model());
    // Filling the store first makes the single download below finish at once, so the test needs no
    // web route.
    QVERIFY(cache()->putGiphy(quint64(media.id()), gifA_));
    media.download(QString());
    QVERIFY(media.isDownloaded());

    // Index 1 is the large variant, the one a message GIF uses. A change to the small one would
    // not test the kept bytes.
    sizes[1].url = url(newUrl);
    sizes[1].height = newHeight;
    media.update(messageOf(id, sizes));
    QCOMPARE(media.isDownloaded(), kept);
    QCOMPARE(media.currentResource()->data.isEmpty(), !kept);
}

void TestGiphyMedia::messageChainToExhaustion_data()
{
    QTest::addColumn<bool>("sticker");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("logged");
    // A plain GIF is fetched from the first address and a sticker from the GIF address. The log
    // shows the full address with its query, while the server lists the path alone, hence two
    // columns.
    QTest::newRow("gif") << false << "/x.gif"
                         << "/x.gif?v=1";
    QTest::newRow("sticker") << true << "/x-gif.gif"
                             << "/x-gif.gif";
}

void TestGiphyMedia::messageChainToExhaustion()
{
    QFETCH(bool, sticker);
    QFETCH(QString, path);
    QFETCH(QString, logged);
    const quint64 fileId = ++nextFile_;
    // The file exists on the server but its first part is made to fail, and the route below
    // answers 404 for every path. Together with the empty store, each source in the chain fails in
    // turn.
    rig_.server().addFile(fileId, kAccessHash, gifA_);
    rig_.server().setPartFault(fileId, 0, PartFault::Fail, 2);
    http_.route(QStringLiteral("/"), [](const HttpRequest&) { return HttpResponse::error(404); });
    RVGiphyMedia media(messageOf(QStringLiteral("chain-%1").arg(++nextGif_),
                                 messageSizes(fileId, gifA_.size()), sticker),
                       rig_.context->model());
    rig::RecordingMember member(rig_.context.get());
    LogRecorder log;

    // The store has nothing.
    media.download(QString());
    QCOMPARE(media.currentAction(), qint32(Action::FromCache));
    QVERIFY(media.isFailed());
    // The chain of a message GIF has four entries: store, web, storage and an end marker that
    // loads nothing. The first call takes one and leaves three.
    QCOMPARE(media.queuedActions(), 3);

    // The web.
    media.download(QString());
    QCOMPARE(media.currentAction(), qint32(Action::FromHttpUrl));
    // Starting a step clears the failure of the one before. isFailed therefore speaks of the
    // current step, and waiting for it to turn true again is a real wait.
    QVERIFY(!media.isFailed());
    QTRY_VERIFY_WITH_TIMEOUT(media.isFailed(), kWait);
    QCOMPARE(requestedPaths(), QStringList{path});
    QCOMPARE(log.count(QStringLiteral("ERROR giphy url download failed: ") + url(logged) +
                       QStringLiteral(" , error:")),
             1);

    // The service's storage.
    media.download(QString());
    QCOMPARE(media.currentAction(), qint32(Action::FromServer));
    QTRY_VERIFY_WITH_TIMEOUT(media.isFailed() && !media.isDownloading(), kWait);
    QCOMPARE(log.count(QStringLiteral("file media download failed:")), 1);
    // Only the storage step notifies the model's members. The store miss and the web failure
    // before it left no entry in this list.
    QCOMPARE(member.names(), QStringList{"onFileMediaLoadFailed"});
    QVERIFY(!media.isDownloaded());

    // Exhausted: nothing more happens.
    const int parts = partsOf(fileId);
    media.download(QString());
    // The fourth call takes the end marker. Further calls find an empty queue, start no step and
    // leave the failed state as it is.
    QCOMPARE(media.queuedActions(), 0);
    media.download(QString());
    QCOMPARE(media.queuedActions(), 0);
    QTest::qWait(200);
    QCOMPARE(partsOf(fileId), parts);
    QCOMPARE(http_.requests().size(), 1);
    QVERIFY(media.isFailed());
}

void TestGiphyMedia::messageHttpStepStoresTheBytes()
{
    const quint64 fileId = ++nextFile_;
    serve(QStringLiteral("/x.gif"), gifA_);
    RVGiphyMedia media(
        messageOf(QStringLiteral("web-%1").arg(++nextGif_), messageSizes(fileId, gifA_.size())),
        rig_.context->model());
    media.download(QString());
    // A store miss is known before download returns, so no wait is needed here. The next call
    // starts the web step, which does need one.
    QVERIFY(media.isFailed());
    media.download(QString());
    QVERIFY(media.isDownloading());
    QTRY_VERIFY_WITH_TIMEOUT(media.isDownloaded(), kWait);
    QVERIFY(media.thumbnail());
    QCOMPARE(cache()->readGiphy(quint64(media.id())), gifA_);
    QCOMPARE(media.size(), qint32(gifA_.size()));
    QCOMPARE(media.downloadedBytes(), qint32(gifA_.size()));
    QCOMPARE(partsOf(fileId), 0);
}

void TestGiphyMedia::serverStepStoresUnderTheMediaId()
{
    const quint64 fileId = ++nextFile_;
    rig_.server().addFile(fileId, kAccessHash, gifB_);
    // With the web answering 500, the storage step is the only source that can deliver.
    http_.route(QStringLiteral("/"), [](const HttpRequest&) { return HttpResponse::error(500); });
    RVGiphyMedia media(
        messageOf(QStringLiteral("served-%1").arg(++nextGif_), messageSizes(fileId, gifB_.size())),
        rig_.context->model());
    rig::RecordingMember member(rig_.context.get());
    media.download(QString());
    media.download(QString());
    QTRY_VERIFY_WITH_TIMEOUT(media.isFailed(), kWait);
    media.download(QString());
    QCOMPARE(media.currentAction(), qint32(Action::FromServer));
    // The declared size is reported as soon as the step starts, before any bytes have arrived.
    QCOMPARE(media.size(), qint32(gifB_.size()));
    QTRY_VERIFY_WITH_TIMEOUT(media.isDownloaded(), kWait);
    QCOMPARE(media.accessHash(), qint64(kAccessHash));
    QCOMPARE(cache()->readGiphy(quint64(media.id())), gifB_);
    // The file id serves only to ask the service. Storing under it would make the next lookup,
    // which uses the media id, miss.
    QVERIFY(!cache()->hasGiphy(fileId));
    // The resource declares 64x48, so 40x30 can only come from decoding the received bytes.
    QCOMPARE(QSize(media.thumbnail()->width(), media.thumbnail()->height()), QSize(40, 30));
    QCOMPARE(member.names(), QStringList{"onFileMediaLoaded"});
}

void TestGiphyMedia::serverStepOfBadDeclaredSize_data()
{
    QTest::addColumn<qint64>("declared");
    QTest::newRow("unknown") << qint64(0);
    QTest::newRow("negative") << qint64(-1);
    // This is 4294967297. Cut down to 32 bits it would become 1, a size that looks valid but is
    // wrong, so the range has to be checked before narrowing.
    QTest::newRow("past 32 bits") << (qint64(1) << 32) + 1;
    QTest::newRow("largest") << std::numeric_limits<qint64>::max();
}

// A declared size that no 32-bit count holds says as little as none: the
// server step loads the file whole.
void TestGiphyMedia::serverStepOfBadDeclaredSize()
{
    QFETCH(qint64, declared);
    const quint64 fileId = ++nextFile_;
    rig_.server().addFile(fileId, kAccessHash, gifB_);
    http_.route(QStringLiteral("/"), [](const HttpRequest&) { return HttpResponse::error(500); });
    RVGiphyMedia media(
        messageOf(QStringLiteral("declared-%1").arg(++nextGif_), messageSizes(fileId, declared)),
        rig_.context->model());
    media.download(QString());
    media.download(QString());
    QTRY_VERIFY_WITH_TIMEOUT(media.isFailed(), kWait);
    media.download(QString());
    QCOMPARE(media.currentAction(), qint32(Action::FromServer));
    // Zero stands for an unknown size, and all four rows must end up there.
    QCOMPARE(media.size(), 0);
    // Waits for either outcome so that a failure shows at once instead of after the full time-out;
    // the next line then demands success.
    QTRY_VERIFY_WITH_TIMEOUT(media.isDownloaded() || media.isFailed(), kWait);
    QVERIFY(!media.isFailed());
    QCOMPARE(cache()->readGiphy(quint64(media.id())), gifB_);
}

void TestGiphyMedia::serverStepShowsWhenTheStoreRefuses()
{
    // A context of its own whose GIF store cannot be made: a file stands
    // where its folder would go.
    rig::TestContext context(8);
    // initialize has to run first: the blocking file can only be opened once the folder
    // data/cache/8 around it exists.
    QVERIFY(context.dataCache()->initialize());
    QFile blocker(dir_.filePath(QStringLiteral("data/cache/8/giphy")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const quint64 fileId = ++nextFile_;
    rig_.server().addFile(fileId, kAccessHash, gifB_);
    http_.route(QStringLiteral("/"), [](const HttpRequest&) { return HttpResponse::error(500); });
    RVGiphyMedia media(messageOf(QStringLiteral("unstored-%1").arg(++nextGif_),
                                 messageSizes(fileId, gifB_.size())),
                       context.model());
    LogRecorder log;
    media.download(QString());
    media.download(QString());
    QTRY_VERIFY_WITH_TIMEOUT(media.isFailed(), kWait);
    media.download(QString());
    QCOMPARE(media.currentAction(), qint32(Action::FromServer));
    // Waits for the end of the step, not for success, so the checks below can tell what a refused
    // write led to. A GIF that cannot be stored is still shown from memory; only the copy on disk
    // is lost.
    QTRY_VERIFY_WITH_TIMEOUT(!media.isDownloading(), kWait);
    QVERIFY(log.count(QStringLiteral("putGiphy() failed to create giphy cache")) >= 1);
    QVERIFY(!media.isFailed());
    QVERIFY(media.isDownloaded());
    QCOMPARE(media.fileData(), gifB_);
    QVERIFY(media.thumbnail());
    QCOMPARE(QSize(media.thumbnail()->width(), media.thumbnail()->height()), QSize(40, 30));
}

void TestGiphyMedia::undecodableServerBytesFailTheStep()
{
    // Starts with a GIF signature on purpose. A check of the first bytes alone would accept it, so
    // the failure must come from the decoder.
    const QByteArray bad("GIF89a but nothing a decoder can read");
    const quint64 fileId = ++nextFile_;
    rig_.server().addFile(fileId, kAccessHash, bad);
    http_.route(QStringLiteral("/"), [](const HttpRequest&) { return HttpResponse::error(500); });
    RVGiphyMedia media(messageOf(QStringLiteral("undecodable-%1").arg(++nextGif_),
                                 messageSizes(fileId, bad.size())),
                       rig_.context->model());
    LogRecorder log;
    media.download(QString());
    media.download(QString());
    QTRY_VERIFY_WITH_TIMEOUT(media.isFailed(), kWait);
    media.download(QString());
    QCOMPARE(media.currentAction(), qint32(Action::FromServer));
    QTRY_VERIFY_WITH_TIMEOUT(!media.isDownloading(), kWait);
    QCOMPARE(log.count(QStringLiteral(
                 "WARN RVGiphyMedia::onLoaded() getting gif video attributes is failed ( url:")),
             1);
    QVERIFY(media.isFailed());
    QVERIFY(!media.isDownloaded());
    QVERIFY(!media.thumbnail());

    // The last source failed: the chain ends and stays ended, with no new
    // request for the file.
    const int parts = partsOf(fileId);
    media.download(QString());
    QCOMPARE(media.queuedActions(), 0);
    media.download(QString());
    QCOMPARE(media.queuedActions(), 0);
    QVERIFY(media.isFailed());
    QCOMPARE(partsOf(fileId), parts);

    // A retry starts again from the store, which now holds the same bytes;
    // they fail there too and the web comes next.
    media.setFailed(false);
    media.download(QString());
    QCOMPARE(media.currentAction(), qint32(Action::FromCache));
    QVERIFY(media.isFailed());
    media.download(QString());
    QCOMPARE(media.currentAction(), qint32(Action::FromHttpUrl));
}

void TestGiphyMedia::pickerChain()
{
    // The three routes make the first address of each size fail in a different way, undecodable
    // for medium and 404 for large, so that the chain gets as far as the medium GIF address.
    serve(QStringLiteral("/m.gif"), QByteArray("GIF89a but no picture"));
    http_.route(QStringLiteral("/x.gif"),
                [](const HttpRequest&) { return HttpResponse::error(404); });
    serve(QStringLiteral("/m-gif.gif"), gifB_);
    RecordingBrowser browser;
    RVGiphyMedia media(foundOf(QStringLiteral("picked"),
                               {Size{"m", url("/m.gif"), url("/m-gif.gif"), 0, 0, 40, 30},
                                Size{"x", url("/x.gif"), url("/x-gif.gif"), 0, 0, 64, 48}}),
                       false, &browser, rig_.context->model());
    QVERIFY(media.currentResource());
    LogRecorder log;

    media.download(QString());
    // A picker chain has five entries: the first addresses of medium and large, then their GIF
    // addresses, then the end marker. The first call leaves four. Neither the store nor the
    // service's storage is among them.
    QCOMPARE(media.queuedActions(), 4);
    QCOMPARE(media.chosenSize(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(media.isFailed(), kWait);
    QCOMPARE(
        log.count(
            QStringLiteral(
                "WARN RVGiphyMedia::onLoaded() getting gif video attributes is failed ( url: ") +
            url(QStringLiteral("/m.gif")) + QStringLiteral(" )")),
        1);

    media.download(QString());
    // chosenSize follows the step, going from 1 to 2 and back to 1. The current resource, the
    // thumbnail and fileData change with it, so callers should not hold on to a resource across
    // download calls.
    QCOMPARE(media.chosenSize(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(media.isFailed(), kWait);

    media.download(QString());
    QCOMPARE(media.chosenSize(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(media.isDownloaded(), kWait);
    QCOMPARE(media.fileData(), gifB_);
    QCOMPARE(QSize(media.thumbnail()->width(), media.thumbnail()->height()), QSize(40, 30));
    // The chain stops at the first success: the GIF address of the large variant is not requested.
    QCOMPARE(requestedPaths(), (QStringList{"/m.gif", "/x.gif", "/m-gif.gif"}));
    // Picker GIFs keep their bytes in memory only.
    QVERIFY(!cache()->hasGiphy(quint64(media.id())));
    QVERIFY(!browser.updated.isEmpty());
    for (quint64 id : browser.updated)
        QCOMPARE(id, quint64(media.id()));
}

void TestGiphyMedia::stallTimesOut()
{
    http_.route(QStringLiteral("/"), [](const HttpRequest&) { return HttpResponse::stall(); });
    RecordingBrowser browser;
    RVGiphyMedia picker(
        foundOf(QStringLiteral("stall"), {Size{"m", url("/m.gif"), url("/g.gif"), 0, 0, 4, 4}}),
        false, &browser, rig_.context->model());
    LogRecorder log;
    picker.download(QString());
    QVERIFY(picker.isDownloading());
    // Still below the 800 ms limit for picker GIFs, so the step must be running. Raising this
    // pause or lowering the limit breaks the check.
    QTest::qWait(500);
    QVERIFY(!picker.isFailed());
    QTRY_VERIFY_WITH_TIMEOUT(picker.isFailed(), kWait);
    QCOMPARE(log.count(QStringLiteral("ERROR giphy url download failed: ") +
                       url(QStringLiteral("/m.gif")) +
                       QStringLiteral(" , error: Http connection timeout")),
             1);
}

void TestGiphyMedia::replacedHttpStepIsSilent()
{
    http_.route(QStringLiteral("/slow.gif"),
                [](const HttpRequest&) { return HttpResponse::stall(); });
    serve(QStringLiteral("/x.gif"), gifA_);
    RecordingBrowser browser;
    RVGiphyMedia media(foundOf(QStringLiteral("replaced"),
                               {Size{"m", url("/slow.gif"), url("/slow.gif"), 0, 0, 4, 4},
                                Size{"x", url("/x.gif"), url("/x.gif"), 0, 0, 64, 48}}),
                       false, &browser, rig_.context->model());
    LogRecorder log;
    media.download(QString());
    // The first request has to reach the server before the second call replaces its step.
    // Otherwise the test could pass without a running step to replace.
    QTRY_COMPARE_WITH_TIMEOUT(http_.requests().size(), 1, kWait);
    media.download(QString());
    QTRY_VERIFY_WITH_TIMEOUT(media.isDownloaded(), kWait);
    // Past the old step's time-out: it never reports.
    QTest::qWait(1200);
    QVERIFY(media.isDownloaded());
    QCOMPARE(log.count(QStringLiteral("giphy url download failed")), 0);
    QCOMPARE(media.chosenSize(), 2);
}

void TestGiphyMedia::staleHttpStepDoesNothing()
{
    const quint64 fileId = ++nextFile_;
    // The web answer comes after 300 ms and the storage answer is held for 1500 ms. That leaves a
    // gap in which the replaced web step has delivered and the current one has not, and the
    // different GIFs show whose bytes were taken.
    serve(QStringLiteral("/x.gif"), gifA_, 300);
    rig_.server().addFile(fileId, kAccessHash, gifB_);
    rig_.server().setRule(tl::storage::TLPGetFile::kTypeId, RequestRule(Reply::Answer, {}, 1500));
    RVGiphyMedia media(
        messageOf(QStringLiteral("stale-%1").arg(++nextGif_), messageSizes(fileId, gifB_.size())),
        rig_.context->model());
    media.download(QString());  // the store: nothing
    media.download(QString());  // the web, slow
    QVERIFY(media.isDownloading());
    media.download(QString());  // the service's storage, while the web step still runs
    QCOMPARE(media.currentAction(), qint32(Action::FromServer));

    QTRY_COMPARE_WITH_TIMEOUT(http_.requests().size(), 1, kWait);
    // Counted from the arrival of the web request, this lands after the web answer at 300 ms and
    // before the storage answer at 1500 ms. The checks below are valid only inside that gap.
    QTest::qWait(700);
    // The web bytes arrived meanwhile and were left alone.
    QVERIFY(!cache()->hasGiphy(quint64(media.id())));
    QVERIFY(!media.thumbnail());
    QVERIFY(!media.isFailed());
    QVERIFY(media.isDownloading());

    QTRY_VERIFY_WITH_TIMEOUT(media.isDownloaded(), kWait);
    QCOMPARE(cache()->readGiphy(quint64(media.id())), gifB_);
    QCOMPARE(QSize(media.thumbnail()->width(), media.thumbnail()->height()), QSize(40, 30));
    // Takes the delay off again so that it does not slow part requests beyond this test.
    rig_.server().clearRules();
}

// The web step outlives the GIF when a later step took over; its end reaches
// nothing.
void TestGiphyMedia::goneBeforeItsWebStepEnds()
{
    serve(QStringLiteral("/x.gif"), gifA_, 300);
    auto media = std::make_unique<RVGiphyMedia>(
        messageOf(QStringLiteral("gone-%1").arg(++nextGif_), messageSizes(++nextFile_, 10)),
        rig_.context->model());
    // Read now because the store is checked after the media has been deleted.
    const quint64 id = quint64(media->id());
    media->download(QString());
    media->download(QString());
    // The third call makes the storage step current while the web step is still running, so the
    // media is deleted with an older step in flight.
    media->download(QString());
    media.reset();
    // Covers both the 300 ms delay of the reply and the 500 ms limit of the step, so the web step
    // has ended either way.
    QTest::qWait(800);
    QVERIFY(!cache()->hasGiphy(id));
}

void TestGiphyMedia::emptyBodyIsNoGif()
{
    serve(QStringLiteral("/x.gif"), QByteArray());
    RVGiphyMedia media(
        messageOf(QStringLiteral("empty-%1").arg(++nextGif_), messageSizes(++nextFile_, 10)),
        rig_.context->model());
    LogRecorder log;
    media.download(QString());
    media.download(QString());
    // The server answers this request normally. It is the missing content that makes the step
    // fail, and nothing may be written to the store for it.
    QTRY_VERIFY_WITH_TIMEOUT(media.isFailed(), kWait);
    QCOMPARE(log.count(QStringLiteral("ERROR RVGiphyMedia::onLoaded() giphyData is null")), 1);
    QVERIFY(!cache()->hasGiphy(quint64(media.id())));
    QVERIFY(!media.isDownloaded());
}

void TestGiphyMedia::missingResourcesFailAtOnce()
{
    // The type q fills no slot, so there is no current resource. Each step must cope with that
    // null and fail before download returns, which is why no wait appears in this test.
    RVGiphyMedia media(messageOf(QStringLiteral("none"), {Size{"q", "u", "g", 1, 1, 2, 2}}),
                       rig_.context->model());
    QVERIFY(!media.currentResource());
    QVERIFY(media.fileData().isEmpty());
    LogRecorder log;
    media.download(QString());
    QVERIFY(media.isFailed());
    media.download(QString());
    QVERIFY(media.isFailed());
    QCOMPARE(log.count(QStringLiteral("ERROR RVGiphyMedia::actionLoadFromHttpUrl() url is empty")),
             1);
    media.download(QString());
    QCOMPARE(media.currentAction(), qint32(Action::FromServer));
    QVERIFY(media.isFailed());
    QVERIFY(!media.isDownloading());
    media.download(QString());
    QCOMPARE(media.queuedActions(), 0);
    QCOMPARE(media.size(), 0);
    QCOMPARE(media.downloadedBytes(), 0);
}

void TestGiphyMedia::unloadStartsAgain()
{
    const quint64 fileId = ++nextFile_;
    http_.route(QStringLiteral("/"), [](const HttpRequest&) { return HttpResponse::error(404); });
    RVGiphyMedia media(
        messageOf(QStringLiteral("unload-%1").arg(++nextGif_), messageSizes(fileId, gifA_.size())),
        rig_.context->model());
    QVERIFY(cache()->putGiphy(quint64(media.id()), gifA_));
    media.download(QString());
    QVERIFY(media.isDownloaded());

    // A further download moves on although the bytes are here; its failure
    // hides them.
    media.download(QString());
    QTRY_VERIFY_WITH_TIMEOUT(media.isFailed(), kWait);
    QVERIFY(!media.isDownloaded());
    // The bytes stay in the resource while the failed flag is set, so isDownloaded being false
    // does not mean that the memory is free.
    QVERIFY(!media.currentResource()->data.isEmpty());

    // A second GIF with its own text id, because the first one has already moved past the store
    // step.
    RVGiphyMedia other(
        messageOf(QStringLiteral("unload-%1").arg(++nextGif_), messageSizes(fileId, gifA_.size())),
        rig_.context->model());
    QVERIFY(cache()->putGiphy(quint64(other.id()), gifA_));
    other.download(QString());
    QVERIFY(other.isDownloaded());
    other.unload();
    QVERIFY(!other.isDownloaded());
    QVERIFY(!other.thumbnail());
    // unload drops the rest of the chain along with the bytes and the thumbnail. The next call
    // therefore begins with the store again and leaves three entries, where a kept queue would
    // have gone on to the web.
    QCOMPARE(other.queuedActions(), 0);
    other.download(QString());
    QCOMPARE(other.currentAction(), qint32(Action::FromCache));
    QCOMPARE(other.queuedActions(), 3);
    QVERIFY(other.isDownloaded());
}

void TestGiphyMedia::modelKeepsReplacedGifs()
{
    crv::base::RVModel* model = rig_.context->model();
    RVGiphyMedia* first = model->addGiphy(messageOf(QStringLiteral("twice"), {}));
    RVGiphyMedia* second = model->addGiphy(messageOf(QStringLiteral("twice"), {}));
    // Adding a GIF whose id is already known makes a new object and does not update the old one.
    // Lookup by text id gives the newer, while pointers to the older stay valid, as the id check
    // below shows by reading through both.
    QVERIFY(first != second);
    QCOMPARE(model->giphy(QStringLiteral("twice")), second);
    QCOMPARE(first->id(), second->id());
    QVERIFY(!model->giphy(QStringLiteral("other")));
    // Both are the model's: clear deletes them (the sanitizers see a leak or
    // a double free otherwise).
    model->clear();
    QVERIFY(!model->giphy(QStringLiteral("twice")));
}

// Supplies main with an application object, which the timers and sockets of these tests need for
// their events. The include after it brings in the meta-object code, because the Q_OBJECT class is
// declared in a source file and not in a header.
QTEST_MAIN(TestGiphyMedia)
#include "tst_giphymedia.moc"
