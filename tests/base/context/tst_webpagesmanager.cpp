// Link previews by address and by id through the web pages manager of a real
// context, against the loopback test server.

#include "base/context/webpagesmanager.h"
#include "base/model/rvmodel.h"
#include "base/model/webpagemedia.h"
#include "tests/base/api/apirig.h"
#include "tl/schema/opengraph/requests.h"
#include "tl/schema/opengraph/webpage.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/photos.h"

#include <QTest>

using crv::base::RVWebpageMedia;
using crv::base::WebpagesManager;
using crv::base::WebpagesSubscriber;
using testserver::Reply;
using testserver::RequestRule;
using testsupport::LogRecorder;
using tl::core::TLlong;
using tl::core::TLstring;
using PagePtr = QSharedPointer<tl::opengraph::TLWebPage>;

namespace {

// Upper bound in milliseconds for the QTRY_* macros. They poll and go on as soon as the condition
// holds, so a passing test does not spend this time.
constexpr int kWait = 20000;
constexpr quint32 kByUrl = tl::opengraph::TLPGetWebPageByUrl::kTypeId;
constexpr quint32 kById = tl::opengraph::TLPGetWebPageById::kTypeId;
// loaded() and pending() spell out this same address themselves, so a change here has to be made
// in both of them too.
const QString kUrl = QStringLiteral("https://example.org/article?x=1");

// A complete page: title, description and an empty photo object in place of a picture.
PagePtr loaded(quint64 id)
{
    return QSharedPointer<tl::opengraph::TL_webPage>::create(
        TLlong(id), TLstring("Title"), QSharedPointer<tl::TL_photoEmpty>::create(),
        TLstring("https://example.org/article?x=1"), TLstring("About it"));
}

// A page the server has not finished yet: it carries the id and the address but no content. This
// is the kind of answer that makes the manager queue the id for a later request by id.
PagePtr pending(quint64 id)
{
    return QSharedPointer<tl::opengraph::TL_webPagePending>::create(
        TLlong(id), TLstring("https://example.org/article?x=1"));
}

// Serializes the page into the bytes a server rule replies with. The pointer is dereferenced, so
// it must not be null.
QByteArray answer(const PagePtr& page)
{
    return apitest::bytesOf(*page);
}

// Turns each callback into one line of text, so a single list comparison checks the kind, the
// order and the number of notifications at once. A null page is written as id 0 instead of being
// dereferenced.
class RecordingSubscriber : public WebpagesSubscriber {
public:
    void onWebpageLoaded(const QString& url, RVWebpageMedia* page) override
    {
        seen.append(QStringLiteral("loaded %1 %2").arg(url).arg(page ? page->id() : 0));
    }
    void onWebpageFailed(const QString& url) override
    {
        seen.append(QStringLiteral("failed ") + url);
    }
    void onWebpageUpdated(RVWebpageMedia* page) override
    {
        seen.append(QStringLiteral("updated %1").arg(page ? page->id() : 0));
    }
    QStringList seen;
};

// Replaces the shared timings for the length of a scope. The old values are copied in the
// initializer list, before the body overwrites them, and the destructor puts them back even when a
// failed QVERIFY returns early. Without that, short timings would leak into the tests that follow.
struct TimingsScope {
    explicit TimingsScope(qint32 check, qint32 delay) : saved(crv::base::webpagesTimings())
    {
        crv::base::webpagesTimings().check = check;
        crv::base::webpagesTimings().delay = delay;
    }
    ~TimingsScope() { crv::base::webpagesTimings() = saved; }
    crv::base::WebpagesTimings saved;
};

}  // namespace

// Qt Test runs initTestCase() and cleanupTestCase() once, and init() and cleanup() around each
// test function and each of its data rows. The rig and the two subscribers are members and live
// through all of them, so whatever a test leaves there has to be cleared between runs.
class TestWebpagesManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void defaultTimings();
    void sameUrlTwiceSendsOnce();
    void pendingPageAskedAgainOnce();
    void pushedPageBeforeTimerSendsNothing();
    void cancelledUrlHearsNothing();
    void cancelIdDropsUnusedPreview_data();
    void cancelIdDropsUnusedPreview();
    void urlErrorTellsSubscribers();
    void idErrorMarksPreviewLoaded();
    void resetCancelsEverything_data();
    void resetCancelsEverything();

private:
    // Looked up through the rig on each call instead of being stored. The rig must hold a context
    // at that moment, which is why cleanup() checks for one before using this.
    WebpagesManager* manager() { return rig_.context->webpagesManager(); }
    crv::base::RVModel* model() { return rig_.context->model(); }

    apitest::ApiRig rig_;
    RecordingSubscriber first_;
    RecordingSubscriber second_;
};

void TestWebpagesManager::initTestCase()
{
    QString reason;
    // A failure here makes Qt Test skip the test functions and print the reason.
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
}

void TestWebpagesManager::cleanupTestCase()
{
    rig_.service.tearDown();
}

void TestWebpagesManager::init()
{
    rig_.begin();
    first_.seen.clear();
    second_.seen.clear();
}

void TestWebpagesManager::cleanup()
{
    // Runs after failed tests as well, when there may be no context. Both subscribers are removed
    // whether or not the test added them.
    if (rig_.context) {
        manager()->unsubscribe(&first_);
        manager()->unsubscribe(&second_);
    }
    QVERIFY(rig_.server().faults().isEmpty());
    rig_.end();
}

void TestWebpagesManager::defaultTimings()
{
    // A freshly constructed value shows the built-in defaults, independent of what the shared
    // timings hold. The timer is then compared with the shared ones.
    const crv::base::WebpagesTimings defaults;
    QCOMPARE(defaults.check, 1000);
    QCOMPARE(defaults.delay, 6000);
    QCOMPARE(manager()->timer().interval(), crv::base::webpagesTimings().check);
    QVERIFY(manager()->timer().isSingleShot());
}

void TestWebpagesManager::sameUrlTwiceSendsOnce()
{
    constexpr quint64 kId = 0x5100000000000051ull;
    rig_.server().setRule(kByUrl, RequestRule(Reply::Answer, answer(loaded(kId)), 300));
    manager()->subscribe(&first_);
    manager()->subscribe(&second_);
    manager()->get(kUrl);
    // This call comes while the first request is still outstanding and has to join it: one arrival
    // at the server, and one line for each subscriber instead of two.
    manager()->get(kUrl);
    QVERIFY(manager()->isRequested(kUrl));
    QTRY_VERIFY_WITH_TIMEOUT(!manager()->isRequested(kUrl), kWait);

    const QList<testserver::ClientItem> asked = rig_.server().arrivals(kByUrl);
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.first().inOrganization);
    QCOMPARE(asked.first().method,
             apitest::bytesOf(tl::opengraph::TLPGetWebPageByUrl(TLstring(kUrl.toStdString()))));
    // The ids in these tests have their top bit clear, so the cast to qint64 keeps them positive.
    // Here the line ends in 5836665117072162897.
    const QString expected = QStringLiteral("loaded %1 %2").arg(kUrl).arg(qint64(kId));
    QCOMPARE(first_.seen, QStringList{expected});
    QCOMPARE(second_.seen, QStringList{expected});
    RVWebpageMedia* media = model()->webpage(qint64(kId));
    QVERIFY(media);
    QCOMPARE(int(media->state()), int(RVWebpageMedia::Loaded));
    QVERIFY(!manager()->isLoading(kId));
    QVERIFY(!manager()->timer().isActive());
}

void TestWebpagesManager::pendingPageAskedAgainOnce()
{
    // The page becomes due 600 ms after the pending answer, and the timer looks every 100 ms.
    const TimingsScope timings(100, 600);
    constexpr quint64 kId = 0x5200000000000052ull;
    rig_.server().setRule(kByUrl, RequestRule(Reply::Answer, answer(pending(kId))));
    // Still pending by id: not queued a second time.
    rig_.server().setRule(kById, RequestRule(Reply::Answer, answer(pending(kId))));
    manager()->subscribe(&first_);
    manager()->get(kUrl);
    QTRY_VERIFY_WITH_TIMEOUT(!manager()->isRequested(kUrl), kWait);
    // Started only once the answer has been handled, so it can measure slightly less than the
    // manager's own delay. The lower limit checked further down, 570, is 600 less 5 percent.
    QElapsedTimer sinceAnswer;
    sinceAnswer.start();
    QVERIFY(manager()->isDelayed(kId));
    QVERIFY(manager()->isLoading(kId));
    QVERIFY(manager()->timer().isActive());
    QVERIFY(model()->webpage(qint64(kId))->isDownloading());

    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(kById).size(), 1, kWait);
    // A coarse timer may fire up to 5 % early.
    QVERIFY2(sinceAnswer.elapsed() >= 570, qPrintable(QString::number(sinceAnswer.elapsed())));
    QTRY_VERIFY_WITH_TIMEOUT(!manager()->isLoading(kId), kWait);
    // The answer by address gives "loaded" even though the page is pending; the answer by id gives
    // "updated", also while still pending.
    QCOMPARE(first_.seen, (QStringList{QStringLiteral("loaded %1 %2").arg(kUrl).arg(qint64(kId)),
                                       QStringLiteral("updated %1").arg(qint64(kId))}));
    // A second round would need about 600 + 100 ms, so 1500 ms is long enough for a wrongly
    // repeated request to show up.
    QTest::qWait(1500);
    QCOMPARE(rig_.server().arrivals(kById).size(), 1);
    QVERIFY(!manager()->timer().isActive());
    QCOMPARE(rig_.server().arrivals(kById).first().method,
             apitest::bytesOf(tl::opengraph::TLPGetWebPageById(TLlong(kId))));
}

void TestWebpagesManager::pushedPageBeforeTimerSendsNothing()
{
    const TimingsScope timings(100, 600);
    constexpr quint64 kId = 0x5300000000000053ull;
    rig_.server().setRule(kByUrl, RequestRule(Reply::Answer, answer(pending(kId))));
    rig_.server().setRule(kById, RequestRule(Reply::Answer, answer(loaded(kId))));
    manager()->subscribe(&first_);
    manager()->get(kUrl);
    QTRY_VERIFY_WITH_TIMEOUT(!manager()->isRequested(kUrl), kWait);
    // Makes sure the id really is queued; otherwise the checks after the push would pass without
    // proving anything.
    QVERIFY(manager()->isDelayed(kId));

    // As the pushed-update handler does.
    RVWebpageMedia* media = model()->addWebpage(loaded(kId), true);
    // Must take the id off the queue. It was the only one there, so the timer has to stop as well.
    manager()->webpageUpdated(media);
    QVERIFY(!manager()->isDelayed(kId));
    QVERIFY(!manager()->isLoading(kId));
    QVERIFY(!manager()->timer().isActive());
    // Only the last line is compared, because the answer by address has already added a line of
    // its own.
    QCOMPARE(first_.seen.last(), QStringLiteral("updated %1").arg(qint64(kId)));
    QTest::qWait(1500);
    QVERIFY(rig_.server().arrivals(kById).isEmpty());
}

void TestWebpagesManager::cancelledUrlHearsNothing()
{
    constexpr quint64 kId = 0x5400000000000054ull;
    rig_.server().setRule(kByUrl, RequestRule(Reply::Answer, answer(loaded(kId)), 800));
    manager()->subscribe(&first_);
    manager()->get(kUrl);
    // Cancelling only after the request has reached the server means that the cancellation has to
    // be sent there too, naming the message id of that request.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(kByUrl).size(), 1, kWait);
    manager()->cancel(kUrl);
    QVERIFY(!manager()->isRequested(kUrl));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.dropAnswers().size(), 1, kWait);
    QCOMPARE(rig_.dropAnswers().first(), rig_.server().arrivals(kByUrl).first().msgId);
    // Leaves time for a late answer to come in. It may neither reach the subscriber nor put the
    // page into the model.
    QTest::qWait(1500);
    QVERIFY(first_.seen.isEmpty());
    QVERIFY(!model()->webpage(qint64(kId)));
    // Cancelling what is not requested does nothing.
    manager()->cancel(kUrl);
}

void TestWebpagesManager::cancelIdDropsUnusedPreview_data()
{
    QTest::addColumn<bool>("inFlight");
    QTest::newRow("request in flight") << true;
    QTest::newRow("no request") << false;
}

void TestWebpagesManager::cancelIdDropsUnusedPreview()
{
    QFETCH(bool, inFlight);
    constexpr quint64 kId = 0x5500000000000055ull;
    rig_.server().setRule(kById, RequestRule(Reply::Hold, answer(loaded(kId))));
    // The page is in the model before anything is requested, so both rows can check that
    // cancelling removes it, with or without a request to drop.
    model()->addWebpage(pending(kId), false);
    manager()->subscribe(&first_);
    if (inFlight) {
        manager()->get(kId);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.server().heldCount(), 1, kWait);
    }
    manager()->cancel(kId);
    QVERIFY(!manager()->isLoading(kId));
    QVERIFY(!model()->webpage(qint64(kId)));
    if (inFlight) {
        QTRY_COMPARE_WITH_TIMEOUT(rig_.dropAnswers().size(), 1, kWait);
        // The held answer goes out after the cancellation and must not bring the page back.
        rig_.server().releaseHeld();
        QTest::qWait(500);
    }
    QVERIFY(first_.seen.isEmpty());
    QVERIFY(!model()->webpage(qint64(kId)));
}

void TestWebpagesManager::urlErrorTellsSubscribers()
{
    rig_.server().setRule(
        kByUrl, RequestRule(Reply::Error, apitest::bytesOf(tl::TL_errorInternalServerError())));
    manager()->subscribe(&first_);
    manager()->subscribe(&second_);
    // Has to exist before the request is made, so that it sees the error being logged.
    LogRecorder log;
    manager()->get(kUrl);
    QTRY_VERIFY_WITH_TIMEOUT(!manager()->isRequested(kUrl), kWait);
    // One line in the log, although two subscribers are told of the failure.
    QCOMPARE(log.count(QStringLiteral(
                 "ERROR - webpages::manager - TLPGetWebPageByUrl Error::InternalServerError")),
             1);
    QCOMPARE(first_.seen, QStringList{QStringLiteral("failed ") + kUrl});
    QCOMPARE(second_.seen, QStringList{QStringLiteral("failed ") + kUrl});
    // A later request for the address goes out again.
    manager()->get(kUrl);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(kByUrl).size(), 2, kWait);
}

void TestWebpagesManager::idErrorMarksPreviewLoaded()
{
    constexpr quint64 kId = 0x5600000000000056ull;
    rig_.server().setRule(
        kById, RequestRule(Reply::Error, apitest::bytesOf(tl::TL_errorInternalServerError())));
    RVWebpageMedia* media = model()->addWebpage(pending(kId), false);
    manager()->subscribe(&first_);
    LogRecorder log;
    QVERIFY(!media->loaded());
    manager()->get(kId);
    // Asking again while the id is loading sends nothing new, hence the single arrival checked
    // below.
    manager()->get(kId);
    QTRY_VERIFY_WITH_TIMEOUT(!manager()->isLoading(kId), kWait);
    QCOMPARE(rig_.server().arrivals(kById).size(), 1);
    QVERIFY(media->loaded());
    QVERIFY(!media->isFailed());
    // loaded() turns true after the error while state() remains Pending, so the two cannot stand
    // in for each other.
    QCOMPARE(int(media->state()), int(RVWebpageMedia::Pending));
    QCOMPARE(log.count(QStringLiteral(
                 "ERROR - webpages::manager - TLPGetWebPageById Error::InternalServerError")),
             1);
    // Unlike an error by address, an error by id is not passed on to subscribers.
    QVERIFY(first_.seen.isEmpty());
}

void TestWebpagesManager::resetCancelsEverything_data()
{
    QTest::addColumn<bool>("throughContext");
    QTest::newRow("manager") << false;
    QTest::newRow("context reset") << true;
}

void TestWebpagesManager::resetCancelsEverything()
{
    QFETCH(bool, throughContext);
    const TimingsScope timings(100, 300);
    constexpr quint64 kId = 0x5700000000000057ull;
    constexpr quint64 kDelayed = 0x5800000000000058ull;
    const QString other = QStringLiteral("https://example.org/other");
    rig_.server().setRule(kByUrl, RequestRule(Reply::Answer, answer(pending(kDelayed)), 0, 1));
    manager()->subscribe(&first_);
    manager()->get(other);
    // The first of three kinds of work the reset has to clear: a delayed id, a request by address
    // and a request by id. The last two are held by the server so that they are still open when
    // the reset comes.
    QTRY_VERIFY_WITH_TIMEOUT(manager()->isDelayed(kDelayed), kWait);
    rig_.server().setRule(kByUrl, RequestRule(Reply::Hold, answer(loaded(kId))));
    rig_.server().setRule(kById, RequestRule(Reply::Hold, answer(loaded(kId))));
    manager()->get(kUrl);
    manager()->get(kId);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().heldCount(), 2, kWait);
    // Removes the line left by the first address, so that the later check for emptiness covers
    // only what happens after the reset.
    first_.seen.clear();

    // Both ways of resetting have to end in the same state.
    if (throughContext)
        rig_.context->reset();
    else
        manager()->reset();
    QVERIFY(!manager()->isRequested(kUrl));
    QVERIFY(!manager()->isLoading(kId));
    QVERIFY(!manager()->isLoading(kDelayed));
    QVERIFY(!manager()->timer().isActive());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.dropAnswers().size(), 2, kWait);
    // The first arrival by address was for the other page and has been answered; the last one is
    // the held request. Only the two open requests may be dropped.
    QList<quint64> asked{rig_.server().arrivals(kByUrl).last().msgId,
                         rig_.server().arrivals(kById).first().msgId};
    QList<quint64> dropped = rig_.dropAnswers();
    // Sorted because the order in which the requests are dropped does not matter, only which ones.
    std::sort(asked.begin(), asked.end());
    std::sort(dropped.begin(), dropped.end());
    QCOMPARE(dropped, asked);
    rig_.server().releaseHeld();
    // Long enough for the delayed id to have come due (300 + 100 ms) had it survived. The count of
    // one by id then shows that it was never asked for.
    QTest::qWait(800);
    QVERIFY(first_.seen.isEmpty());
    QCOMPARE(rig_.server().arrivals(kById).size(), 1);

    // The subscribers stay.
    rig_.server().setRule(kByUrl, RequestRule(Reply::Answer, answer(loaded(kId))));
    manager()->get(kUrl);
    QTRY_COMPARE_WITH_TIMEOUT(first_.seen.size(), 1, kWait);
    QCOMPARE(first_.seen.first(), QStringLiteral("loaded %1 %2").arg(kUrl).arg(qint64(kId)));
}

QTEST_MAIN(TestWebpagesManager)
#include "tst_webpagesmanager.moc"
