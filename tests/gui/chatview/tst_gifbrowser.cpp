// The GIF and sticker browser of the conversation view, signed in at the
// loopback test server that answers the GIF searches; the GIF files, made at
// run time by the ffmpeg program, come from a loopback HTTP server.

#include "tests/gui/chatview/composerrig.h"

#include "base/history/historymedia.h"
#include "base/history/historymessage.h"
#include "base/model/giphymedia.h"
#include "base/model/tltext.h"
#include "gui/chatview/emojiselector.h"
#include "gui/chatview/giphybrowser.h"
#include "gui/chatview/messageinput.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/scrollarea.h"
#include "gui/widgets/searchfield.h"
#include "gui/widgets/tabbar.h"
#include "gui/widgets/textinput.h"
#include "mmedia/mediatrack.h"
#include "tests/gui/support/guitest.h"
#include "tests/server/gifservice.h"
#include "tests/support/httpserver.h"
#include "tests/support/logrecorder.h"
#include "tests/support/mediafiles.h"
#include "tl/schema/gif/gif.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/giphy.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/photos.h"

#include <QFile>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <climits>
#include <cmath>

using chatviewtest::kWait;
using chatviewtest::Rig;
using composertest::requestOf;
using crv::base::HistoryMessage;
using crv::gui::GiphyBrowser;
using crv::gui::GiphyBrowserContent;
using crv::gui::GiphyItem;
using testserver::GifEntry;
using testserver::GifSize;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LogRecorder;

namespace {

using SearchGifs = tl::gif::TLPSearchGifs;
using SearchStickers = tl::gif::TLPSearchStickers;
using TrendingGifs = tl::gif::TLPSearchTrendingGifs;
using TrendingStickers = tl::gif::TLPSearchTrendingStickers;
using SendMessage = tl::messages::TLPSendMessage;

// Long enough to outlast the 6000 ms search time-out.
constexpr int kLateMs = 6800;
// The waits that must outlast a held answer use this: 20000 ms leaves room for the 6000 ms search
// time-out and for an answer held back for 6800 ms.
constexpr int kLongWait = 20000;

// Limit and offset of one list request as the server received it. Comparing whole lists of these
// shows the number and the order of the requests at once, so a page asked twice fails the
// comparison as a wrong offset does.
struct Page {
    qint32 limit = 0;
    qint32 offset = 0;
    bool operator==(const Page& other) const
    {
        return limit == other.limit && offset == other.offset;
    }
};

// The rig's environment with a network access manager for the GIF files.
class WebEnvironment : public rig::TestEnvironment {
public:
    QNetworkAccessManager* networkAccessManager() override { return &manager_; }

private:
    // Held by value, so it lives as long as the environment; callers get a plain pointer and must
    // not delete it.
    QNetworkAccessManager manager_;
};

// A paint device of a given ratio that keeps the size and ratio of every
// pixmap and image drawn on it.
class RecordingDevice : public QPaintDevice {
public:
    // The size is in the picture's own pixels, not in layout units. A tile 100 units wide that is
    // prepared for ratio 1.5 must therefore be recorded as 150 wide with a ratio of 1.5.
    struct Drawn {
        QSize size;
        qreal ratio = 1.0;
        bool image = false;  // else a pixmap
    };

    RecordingDevice(const QSize& size, qreal ratio) : size_(size), ratio_(ratio) {}
    ~RecordingDevice() override = default;

    // The method is const but has to return a writable engine, hence the mutable member. The
    // engine belongs to the device, so the recorded list starts empty with each new device.
    QPaintEngine* paintEngine() const override { return &engine_; }
    const QList<Drawn>& drawn() const { return engine_.drawn; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
            case PdmWidth:
                return size_.width();
            case PdmHeight:
                return size_.height();
            // The integer metric can't hold a fraction: 1.5 becomes 1 here. The scaled metric
            // below carries the real ratio as a fixed-point number, and devicePixelRatioF()
            // divides it back to 1.5. Without that case, drawing code would see a wrong ratio.
            case PdmDevicePixelRatio:
                return int(ratio_);
            case PdmDevicePixelRatioScaled:
                return int(ratio_ * devicePixelRatioFScale());
            case PdmDepth:
                return 32;
            case PdmNumColors:
                return INT_MAX;
            // This answers the queries for dots per inch, which need a plausible value above zero
            // because fonts and layouts divide by it.
            default:
                return 96;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        // Claiming all features keeps QPainter from emulating what an engine can't do. Under a
        // scaling transform it would otherwise turn a pixmap into a textured fill, and
        // drawPixmap() would record nothing.
        Engine() : QPaintEngine(AllFeatures) {}
        // QPainter becomes active only if this returns true; otherwise its draw calls are dropped
        // and the list stays empty.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        // The target and source rectangles are ignored on purpose: the tests ask how large the
        // prepared picture is, not where it lands.
        void drawPixmap(const QRectF&, const QPixmap& pixmap, const QRectF&) override
        {
            drawn.append({pixmap.size(), pixmap.devicePixelRatio(), false});
        }
        void drawImage(const QRectF&, const QImage& image, const QRectF&,
                       Qt::ImageConversionFlags) override
        {
            drawn.append({image.size(), image.devicePixelRatio(), true});
        }
        // Qt's default drawing of lines and rectangles ends up here. Leaving it empty keeps
        // backgrounds and frames out of the record, so a drawn tile counts as exactly one picture.
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        Type type() const override { return User; }

        QList<Drawn> drawn;
    };

    QSize size_;
    qreal ratio_;
    mutable Engine engine_;
};

}  // namespace

Q_DECLARE_METATYPE(Page)

namespace QTest {
// Qt Test calls this to print the values of a failed comparison, for example {20, 0}. It frees the
// result with delete[], so the text must come from qstrdup().
template <>
char* toString(const Page& page)
{
    return qstrdup(QStringLiteral("{%1, %2}").arg(page.limit).arg(page.offset).toUtf8());
}
}  // namespace QTest

class TestGifBrowser : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // Qt Test runs the slots in this order, and some tests depend on it.
    // pickerTabsLeadWithPostedOnes() expects exactly its own three posts in the conversation, so
    // the tests that send a GIF come after it, and postedTilesStayInTheGridAfterAnError() removes
    // its message again.
    void trendingPages();
    void pageUnderWayIsNotAskedAgain();
    void searchStatus_data();
    void searchStatus();
    void timeOutThenLateAnswer();
    void searchLanguage_data();
    void searchLanguage();
    void newQueryCancelsTheRunningOne();
    void repeatedAndSizelessGifsSkipped();
    void postedTilesStayInTheGridAfterAnError();
    void pickerTabsLeadWithPostedOnes();
    void rowOutOfViewStopsPlaying();
    void tilesMadeForDeviceRatio();
    void browserChoiceClearsTheComposer();
    void pickerChoiceKeepsTheComposer();
    void escapeThenQueryChangeOpensAgain();
    void otherConversationClosesTheBrowser();

private:
    // Builds a catalogue entry with two renditions, "m" at 64x48 and "x" at 128x96, each with a
    // second address whose name ends in "g". For id "t0" the "m" file is /gif/t0.gif, the path
    // form that rowOutOfViewStopsPlaying() counts.
    GifEntry entry(const QString& id) const
    {
        return {
            id,
            {GifSize{"m", url("/gif/" + id + ".gif"), url("/gif/" + id + "-g.gif"), 64, 48},
             GifSize{"x", url("/gif/" + id + "-x.gif"), url("/gif/" + id + "-xg.gif"), 128, 96}}};
    }
    // Numbers the ids from zero: prefix "t" with count 45 gives t0 to t44, so an id also tells the
    // position in the service's list.
    QList<GifEntry> entries(const QString& prefix, int count) const
    {
        QList<GifEntry> out;
        for (int i = 0; i < count; ++i)
            out.append(entry(QStringLiteral("%1%2").arg(prefix).arg(i)));
        return out;
    }
    QString url(const QString& path) const { return http_.baseUrl() + path; }
    GiphyBrowser* browser() const { return rig_.view()->giphyBrowser(); }
    GiphyBrowserContent* content() const { return browser()->content(); }
    crv::gui::MessageInput* input() const { return rig_.view()->messageInput(); }
    // Types into the composer as the user does.
    void type(const QString& text) { QTest::keyClicks(input()->textField(), text); }
    // The server's record spans the whole run, so a test passes the count it took at its start as
    // "from" and sees only its own requests. A request that can't be read as this type is left
    // out, which makes the list shorter and fails the comparison.
    template <typename Request>
    QList<Page> pages(int from = 0) const
    {
        QList<Page> out;
        const auto items = rig_.service.sessions->arrivals(Request::kTypeId);
        for (int i = from; i < items.size(); ++i) {
            const auto request = requestOf<Request>(items.at(i));
            if (request)
                out.append(Page{request->limit.value, request->offset.value});
        }
        return out;
    }
    // Whether the server has sent its answer to the request of that message
    // id and the client has acknowledged that answer.
    bool answerTakenIn(quint64 requestMsgId) const
    {
        // Two steps: find the server's message that answers the request and carries a list of
        // found GIFs, then look for that message's own id among those the client acknowledged.
        // Until the answer is sent the result is false, so callers can poll.
        const QList<quint64> acked = rig_.service.sessions->acked();
        for (const testserver::ServerItem& item : rig_.service.sessions->sent()) {
            if (item.reqMsgId == requestMsgId && item.resultId == tl::gif::TL_foundGifs::kTypeId)
                return acked.contains(item.msgId);
        }
        return false;
    }
    // The count includes the requests of earlier tests. Callers take it before they act and then
    // wait for that value plus the number of new requests.
    template <typename Request>
    int arrived() const
    {
        return int(rig_.service.sessions->arrivals(Request::kTypeId).size());
    }
    // The ids of the grid's tiles in their order.
    QList<qint64> tileIds(GiphyBrowserContent* grid) const
    {
        QList<qint64> out;
        for (int i = 0; i < grid->count(); ++i)
            out.append(qint64(grid->itemAt(i)->id()));
        return out;
    }
    static qint64 idOf(const QString& giphyId)
    {
        // The grid identifies tiles by a number made from the text id. Using the model's own
        // function keeps the expected ids in step with those of the tiles.
        return crv::base::RVGiphyMedia::mediaIdOf(giphyId);
    }
    // What the screen shows at the widget's centre belongs to it.
    static bool onTop(QWidget* widget)
    {
        QWidget* screen = widget->parentWidget();
        const QPoint centre = widget->geometry().center();
        // childAt() returns the deepest visible child at the point, usually something inside the
        // widget, so a descendant counts as well. The geometry is in the parent's coordinates, as
        // childAt() expects; without a parent the answer is false.
        QWidget* shown = screen ? screen->childAt(centre) : nullptr;
        return shown && (shown == widget || widget->isAncestorOf(shown));
    }
    GiphyItem* tile(GiphyBrowserContent* grid, int index) const
    {
        // The cast is unchecked and the index must be below the grid's count, so tests wait for
        // the count before they ask for a tile. The pointer belongs to the grid.
        return static_cast<GiphyItem*>(grid->itemAt(index));
    }
    // The whole inline query at once, so that only its last form searches.
    bool openBrowser(const QString& text)
    {
        input()->setText(text);
        // Waiting for the end of the animation matters as much as visibility: clicks, scroll
        // ranges and screenshots need the browser at its final place and size.
        return QTest::qWaitFor(
            [this] { return browser()->isVisible() && browser()->isAnimationStopped(); }, kWait);
    }
    // The GIF messages sent to the peer, as (giphy id, sticker flag).
    QStringList sentGifs() const
    {
        // Sent messages without a Giphy media are skipped, and only the id is kept. The list
        // covers the whole run, so a test that looks for its own GIF needs an id no other test
        // sends, such as "k1" or "e0".
        QStringList out;
        for (const auto& item : rig_.service.sessions->arrivals(SendMessage::kTypeId)) {
            const auto request = requestOf<SendMessage>(item);
            auto* media = request && request->content
                              ? request->content->asInputMessageContentMedia()
                              : nullptr;
            auto* giphy = media && media->media ? media->media->asInputMediaGiphy() : nullptr;
            if (giphy)
                out.append(crv::base::fromTLstring(giphy->id));
        }
        return out;
    }
    // The failure body given to failNext(). searchStatus() looks for the same error, NotFound, in
    // the log.
    QByteArray errorBody() const { return testserver::objectBytes(tl::TL_errorNotFound()); }
    static crv::base::RVGiphyMedia* giphyOf(const HistoryMessage* message)
    {
        // Null covers three cases: no message, a message without media, and media of another kind.
        // The type check is what makes the static cast below valid.
        const crv::base::HistoryMedia* media = message ? message->media() : nullptr;
        if (!media || media->type() != crv::base::HistoryMedia::Giphy)
            return nullptr;
        return static_cast<const crv::base::HistoryGiphy*>(media)->giphy();
    }
    // The conversation's newest message once the server's copy confirmed it
    // as the GIF of that id; null before.
    HistoryMessage* confirmedGif(const QString& giphyId) const
    {
        // The newest message is looked up again on each call, so this can be polled while the
        // pending message gives way to the confirmed one. The dynamic cast also covers an empty
        // conversation and a last entry of another class.
        auto* message = dynamic_cast<HistoryMessage*>(history_->lastMessage());
        if (!message || message->isPending())
            return nullptr;
        const crv::base::RVGiphyMedia* giphy = giphyOf(message);
        return giphy && giphy->giphyId() == giphyId ? message : nullptr;
    }
    // A click of the pointer on the tile, once the grid marks it hovered.
    bool clickTile(GiphyBrowserContent* grid, GiphyItem* item) const
    {
        // Tile rectangles are in the grid's coordinates, so the mouse events go to the grid and
        // not to a widget of the tile.
        const QPoint at = item->rect().center();
        // A tile scrolled out of the viewport is not in the visible region. Giving up here reports
        // that at once, before a click could land on nothing.
        if (!grid->visibleRegion().contains(at))
            return false;
        QTest::mouseMove(grid, at);
        if (!QTest::qWaitFor([grid, item] { return grid->hoveredItem() == item; }, kWait))
            return false;
        QTest::mouseClick(grid, Qt::LeftButton, {}, at);
        return true;
    }

    QTemporaryDir dir_;
    // Declared before the rig and so destroyed after it: the network manager outlives whatever in
    // the rig still uses it.
    WebEnvironment environment_;
    Rig rig_;
    testsupport::HttpServer http_;
    // Built on the rig's sessions, so it can exist only between the start and the stop of the rig.
    // That is why it is a pointer and not a plain member.
    std::unique_ptr<testserver::GifService> gifs_;
    QByteArray gif_;
    // The conversation with friend 3, owned by the model. Tests that open another one must come
    // back to it, as later tests take it for the open one.
    crv::base::History* history_ = nullptr;
};

void TestGifBrowser::initTestCase()
{
    QVERIFY(dir_.isValid());
    const QString path = dir_.filePath(QStringLiteral("a.gif"));
    // The picture is 64x48, the size the "m" renditions announce.
    QVERIFY(testsupport::makeMedia(testsupport::testPicture("64x48", 1.0, 10), path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    gif_ = file.readAll();
    // Both GIF signatures, GIF87a and GIF89a, begin with these four bytes. The check stops the run
    // here if the program wrote something else, instead of letting each tile test time out.
    QVERIFY(gif_.startsWith("GIF8"));
    // The files come from the loopback address, so a proxy set on the machine must not get between
    // the tiles and the server.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    QVERIFY(http_.listen(QHostAddress::LocalHost));
    // The handler captures its own copy, which shares the data, and so doesn't depend on this
    // object.
    const QByteArray body = gif_;
    // One handler answers for the paths below /gif/ with the same bytes, so entries can be
    // invented freely without making a file for each id.
    http_.route(QStringLiteral("/gif/"), [body](const HttpRequest&) {
        HttpResponse r;
        r.contentType = "image/gif";
        r.body = body;
        return r;
    });
    QString reason;
    QVERIFY2(composertest::startInForeground(rig_, &reason), qPrintable(reason));
    // The context exists only after the rig has started, and it is set before the environment is
    // installed so that nobody finds the environment without it.
    environment_.active = rig_.context();
    rig::installEnvironment(&environment_);
    gifs_ = std::make_unique<testserver::GifService>(*rig_.service.sessions);
    // Sent GIFs come back with the renditions of the catalogue.
    rig_.updates->setMediaFiler(
        [gifs = gifs_.get()](tl::TLInputMedia& media) { return gifs->filedMedia(media); });
    history_ = rig_.openAndSettle(rig_.friendWith(3));
    QVERIFY(history_);
}

void TestGifBrowser::cleanupTestCase()
{
    // The filer holds a bare pointer to the GIF service, so it has to go before the service does.
    // The service in turn goes before the rig whose sessions it uses.
    rig_.updates->setMediaFiler({});
    gifs_.reset();
    composertest::stop(rig_);
}

void TestGifBrowser::init()
{
    // Other programs may share the display: shown and raised is enough here.
    rig_.window()->showNormal();
    rig_.window()->activateWindow();
    // Tests leave their lists and delays behind, for example the 6800 ms hold of
    // timeOutThenLateAnswer(). This call is the only reset between tests, so a test sets up its
    // own lists after it.
    gifs_->clear();
}

void TestGifBrowser::cleanup()
{
    // Emptying the composer removes the query, and that closes the browser. Qt Test runs this
    // after a failed test too, so the next one doesn't start with an open popup.
    input()->clear();
    QTRY_VERIFY_WITH_TIMEOUT(browser()->isHidden(), kWait);
    rig_.view()->emojiSelector()->hideDelayed(0);
    QTRY_VERIFY_WITH_TIMEOUT(rig_.view()->emojiSelector()->isHidden(), kWait);
}

void TestGifBrowser::trendingPages()
{
    // 45 entries leave five over after the three pages fetched here, 20 + 10 + 10, so the last
    // page checked is still a full one.
    gifs_->setTrending(false, entries(QStringLiteral("t"), 45));
    const int before = arrived<TrendingGifs>();
    // The trailing space with no words after it asks for the trending list instead of a search.
    QVERIFY(openBrowser(QStringLiteral("@gif ")));
    QVERIFY(rig_.view()->isGiphyBrowserVisible());
    QTRY_COMPARE_WITH_TIMEOUT(content()->count(), 20, kWait);
    QCOMPARE(content()->status(), int(GiphyBrowserContent::StatusResults));
    // Trending has no status text.
    QVERIFY(content()->emptyText().isEmpty());
    QCOMPARE(pages<TrendingGifs>(before), (QList<Page>{{20, 0}}));
    QTRY_VERIFY_WITH_TIMEOUT(tile(content(), 0)->isVisible(), kWait);
    guitest::saveScreenshot(browser(), QStringLiteral("gif-popup"));

    QScrollBar* bar = browser()->scrollArea()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // Reaching the end of the scroll range is what makes the grid ask for its next page.
    bar->setValue(bar->maximum());
    QTRY_COMPARE_WITH_TIMEOUT(content()->count(), 30, kWait);
    // The new tiles made the range longer, so the old position is no longer the end. Setting the
    // value again moves the bar and brings the third page.
    bar->setValue(bar->maximum());
    QTRY_COMPARE_WITH_TIMEOUT(content()->count(), 40, kWait);
    // The first page asks for 20 and the later ones for 10, each offset being the number of GIFs
    // already received: 0, 20, 30.
    QCOMPARE(pages<TrendingGifs>(before), (QList<Page>{{20, 0}, {10, 20}, {10, 30}}));
    QCOMPARE(tileIds(content()).first(), idOf(QStringLiteral("t0")));
    QCOMPARE(tileIds(content()).last(), idOf(QStringLiteral("t39")));
}

// Scrolling on near the end while a page is still on its way asks nothing
// more: a second request would cancel the first and leave its GIFs out.
void TestGifBrowser::pageUnderWayIsNotAskedAgain()
{
    gifs_->setTrending(false, entries(QStringLiteral("t"), 45));
    const int before = arrived<TrendingGifs>();
    QVERIFY(openBrowser(QStringLiteral("@gif ")));
    QTRY_COMPARE_WITH_TIMEOUT(content()->count(), 20, kWait);
    // Set only after the first page is in, so that it is the second page that stays under way for
    // a second.
    gifs_->setDelay(TrendingGifs::kTypeId, 1000);

    QScrollBar* bar = browser()->scrollArea()->verticalScrollBar();
    // The test steps back by one and forward again, which needs two different positions above
    // zero.
    QVERIFY(bar->maximum() > 1);
    bar->setValue(bar->maximum());
    // Two requests since the start: the first page and the one now held back. Scrolling on before
    // this one has arrived would not test a page under way.
    QTRY_COMPARE_WITH_TIMEOUT(arrived<TrendingGifs>(), before + 2, kWait);
    // A scroll bar emits nothing when it is set to the value it already has. One step back and one
    // forward give real scroll changes near the end while the answer is pending.
    bar->setValue(bar->maximum() - 1);
    bar->setValue(bar->maximum());
    QTRY_COMPARE_WITH_TIMEOUT(content()->count(), 30, kWait);
    QCOMPARE(tileIds(content()).last(), idOf(QStringLiteral("t29")));
    QCOMPARE(pages<TrendingGifs>(before), (QList<Page>{{20, 0}, {10, 20}}));

    // The next page once that one has come.
    gifs_->setDelay(TrendingGifs::kTypeId, 0);
    bar->setValue(bar->maximum());
    QTRY_COMPARE_WITH_TIMEOUT(content()->count(), 40, kWait);
    QCOMPARE(tileIds(content()).last(), idOf(QStringLiteral("t39")));
    QCOMPARE(pages<TrendingGifs>(before), (QList<Page>{{20, 0}, {10, 20}, {10, 30}}));
}

void TestGifBrowser::searchStatus_data()
{
    QTest::addColumn<bool>("fails");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    // No list is registered for the query "nothing", so this row gets an ordinary answer without
    // GIFs, not an error.
    QTest::newRow("nothing found")
        << false << int(GiphyBrowserContent::StatusNothingFound) << "No GIFs found.";
    QTest::newRow("service error")
        << true << int(GiphyBrowserContent::StatusError) << "Giphy service error.";
}

void TestGifBrowser::searchStatus()
{
    QFETCH(bool, fails);
    QFETCH(int, status);
    QFETCH(QString, text);
    if (fails)
        gifs_->failNext(SearchGifs::kTypeId, errorBody());
    // The recorder must exist before the browser opens, since opening sends the request whose
    // failure is counted below.
    LogRecorder log;
    QVERIFY(openBrowser(QStringLiteral("@gif nothing")));
    QTRY_COMPARE_WITH_TIMEOUT(content()->status(), status, kWait);
    QCOMPARE(content()->emptyText(), text);
    QVERIFY(content()->isEmpty());
    // An answer, empty or failed, has to stop the time-out; left running, it would fire later and
    // could replace the status just shown.
    QVERIFY(!content()->timeoutTimer().isActive());
    QCOMPARE(log.count(QStringLiteral("TLPSearchGifs Error::NotFound")), fails ? 1 : 0);
    guitest::saveScreenshot(browser(), QStringLiteral("gif-status-%1").arg(status));
}

// The expected course is Searching at first, Nothing found after about 6000 ms, then three tiles
// at about 6800 ms. The state in between lasts some 800 ms, and the polling wait has to catch it.
void TestGifBrowser::timeOutThenLateAnswer()
{
    gifs_->setResults(false, QStringLiteral("late"), entries(QStringLiteral("l"), 3));
    gifs_->setDelay(SearchGifs::kTypeId, kLateMs);
    QVERIFY(openBrowser(QStringLiteral("@gif late")));
    QTRY_COMPARE_WITH_TIMEOUT(content()->status(), int(GiphyBrowserContent::StatusSearching),
                              kWait);
    QCOMPARE(content()->emptyText(), QStringLiteral("Searching..."));
    QTRY_COMPARE_WITH_TIMEOUT(content()->status(), int(GiphyBrowserContent::StatusNothingFound),
                              kLongWait);
    QVERIFY(content()->isEmpty());
    // The request runs on; its answer fills the grid.
    QTRY_COMPARE_WITH_TIMEOUT(content()->count(), 3, kLongWait);
    QCOMPARE(content()->status(), int(GiphyBrowserContent::StatusResults));
}

void TestGifBrowser::searchLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("language");
    // For these two Chinese locales the region decides the language asked for, so the whole name
    // is kept; the rows for de_DE and en_US keep only the part before the underscore.
    QTest::newRow("zh_TW") << "zh_TW"
                           << "zh_TW";
    QTest::newRow("zh_CN") << "zh_CN"
                           << "zh_CN";
    QTest::newRow("de_DE") << "de_DE"
                           << "de";
    QTest::newRow("en_US") << "en_US"
                           << "en";
    // The comparison is case-sensitive: this name isn't taken for zh_TW, so it is cut at the
    // underscore like the others, and its capitals stay.
    QTest::newRow("ZH_tw") << "ZH_tw"
                           << "ZH";
}

void TestGifBrowser::searchLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, language);
    QCOMPARE(GiphyBrowserContent::searchLanguage(locale), language);
    // What the request carries for the system's locale.
    const int before = arrived<SearchGifs>();
    // This half doesn't use the row's locale. The expected language is worked out from the
    // system's own locale, so the test passes on a machine with any setting.
    QVERIFY(openBrowser(QStringLiteral("@gif words")));
    QTRY_COMPARE_WITH_TIMEOUT(arrived<SearchGifs>(), before + 1, kWait);
    const auto request =
        requestOf<SearchGifs>(rig_.service.sessions->arrivals(SearchGifs::kTypeId).last());
    // An unreadable request gives null, so this check must come before the fields are used.
    QVERIFY(request);
    QCOMPARE(crv::base::fromTLstring(request->language),
             GiphyBrowserContent::searchLanguage(QLocale::system().name()));
    QCOMPARE(crv::base::fromTLstring(request->query), QStringLiteral("words"));
}

void TestGifBrowser::newQueryCancelsTheRunningOne()
{
    // Five GIFs for the first query and four with another prefix for the second: both the count
    // and the ids tell whose answer fills the grid.
    gifs_->setResults(false, QStringLiteral("cat"), entries(QStringLiteral("c"), 5));
    gifs_->setResults(false, QStringLiteral("cats"), entries(QStringLiteral("d"), 4));
    // Holds the first answer long enough for the next key to arrive while that search is still
    // running.
    gifs_->setDelay(SearchGifs::kTypeId, 1500);
    LogRecorder log;
    const int before = arrived<SearchGifs>();
    QVERIFY(openBrowser(QStringLiteral("@gif cat")));
    QTRY_COMPARE_WITH_TIMEOUT(arrived<SearchGifs>(), before + 1, kWait);
    // The entries before this index belong to earlier tests, so the one at "before" is the search
    // for "cat". Its message id is needed later to follow its answer.
    const quint64 first = rig_.service.sessions->arrivals(SearchGifs::kTypeId).at(before).msgId;
    // A real key press this time, added to the text already there, so the query changes from "cat"
    // to "cats" as it would for a user.
    type(QStringLiteral("s"));
    QTRY_COMPARE_WITH_TIMEOUT(arrived<SearchGifs>(), before + 2, kWait);
    QCOMPARE(content()->query(), QStringLiteral("cats"));
    QCOMPARE(log.count(QStringLiteral(
                 "GiphyBrowserContent::loadMoreItems failed cancel previous search request")),
             1);
    QTRY_COMPARE_WITH_TIMEOUT(content()->count(), 4, kLongWait);
    QCOMPARE(tileIds(content()).first(), idOf(QStringLiteral("d0")));
    // The server still answers the first search; once the client has
    // taken that answer in, it has dropped it.
    QTRY_VERIFY_WITH_TIMEOUT(answerTakenIn(first), kLongWait);
    // Lets whatever the late answer may have queued run first; the checks after it would otherwise
    // pass too early.
    QCoreApplication::processEvents();
    QCOMPARE(content()->count(), 4);
    QCOMPARE(tileIds(content()).first(), idOf(QStringLiteral("d0")));
}

void TestGifBrowser::repeatedAndSizelessGifsSkipped()
{
    QList<GifEntry> list = entries(QStringLiteral("r"), 3);
    // The list is now r0, r2, r1, r2. The first r2 keeps its place and the second is dropped,
    // which gives the expected order r0, r2, r1 and not r0, r1, r2.
    list.insert(1, entry(QStringLiteral("r2")));
    // One entry has no rendition at all and the next has one of 0x0. Neither gives a tile a shape
    // to lay out, so both must leave no gap in the grid.
    list.append(GifEntry{QStringLiteral("nosize"), {}});
    list.append(GifEntry{QStringLiteral("zero"), {GifSize{"m", url("/gif/z.gif"), {}, 0, 0}}});
    gifs_->setResults(false, QStringLiteral("dup"), list);
    QVERIFY(openBrowser(QStringLiteral("@gif dup")));
    QTRY_COMPARE_WITH_TIMEOUT(content()->status(), int(GiphyBrowserContent::StatusResults), kWait);
    QCOMPARE(tileIds(content()), (QList<qint64>{idOf("r0"), idOf("r2"), idOf("r1")}));
}

// A tab whose list failed, then a tab that starts with a posted sticker:
// the answer that ends the error puts its tile into the grid, beside the
// posted one, not past the grid's right edge.
void TestGifBrowser::postedTilesStayInTheGridAfterAnError()
{
    const qint32 peer = qint32(history_->peerId().id);
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLGiphyResourceSize>> sizes;
    sizes.append(QSharedPointer<tl::TL_giphyResourceSize>::create(
        tl::core::TLstring("m"), tl::core::TLstring(url("/gif/q1.gif")),
        tl::core::TLstring(url("/gif/q1-g.gif")),
        QSharedPointer<tl::TL_fileLocation>::create(tl::core::TLlong(0), tl::core::TLint(0),
                                                    tl::core::TLlong(0)),
        tl::core::TLlong(0), tl::core::TLint(64), tl::core::TLint(64)));
    // Differs from the ids 101 to 103 used by the next test, so the two tests can't collide in the
    // model.
    const qint32 id = 201;
    const auto message = QSharedPointer<tl::TL_message>::create(
        msgrig::TLBool(false), msgrig::TLBool(false), msgrig::TLBool(false), msgrig::TLBool(false),
        msgrig::TLint(id), msgrig::senderOf(peer), msgrig::userPeer(chatviewtest::selfId),
        msgrig::TLint(chatviewtest::kNoon + id), msgrig::richText(QString()),
        QSharedPointer<tl::TL_messageMediaGiphy>::create(tl::core::TLstring("q1"),
                                                         msgrig::TLBool(true), sizes),
        msgrig::TLint(0), QSharedPointer<tl::reactions::TL_messageReactions>::create());
    QVERIFY(rig_.model()->addMessage(message, false));
    gifs_->setTrending(true, entries(QStringLiteral("qs"), 1));
    // Fails only the next trending request, the one the GIF tab makes; the sticker tab's request
    // is of another type and is answered normally.
    gifs_->failNext(TrendingGifs::kTypeId, errorBody());

    crv::gui::EmojiSelector* picker = rig_.view()->emojiSelector();
    // The GIF tab and the sticker tab share this one grid. The pointer therefore stays good across
    // the switch, and the error state of the first tab is still there when the second starts to
    // fill.
    GiphyBrowserContent* grid = picker->gifPage();
    rig_.view()->showEmojis();
    QTRY_VERIFY_WITH_TIMEOUT(picker->isVisible() && picker->isAnimationStopped(), kWait);
    QTest::mouseClick(picker->tabBar()->items().at(1), Qt::LeftButton);
    // The error must have reached the grid before the tab changes; otherwise the case under test
    // never arises.
    QTRY_COMPARE_WITH_TIMEOUT(grid->status(), int(GiphyBrowserContent::StatusError), kWait);
    QTest::mouseClick(picker->tabBar()->items().at(2), Qt::LeftButton);
    // One posted sticker, q1, plus one trending sticker, qs0.
    QTRY_COMPARE_WITH_TIMEOUT(grid->count(), 2, kWait);
    QCOMPARE(grid->status(), int(GiphyBrowserContent::StatusResults));
    QCOMPARE(tileIds(grid), (QList<qint64>{idOf("q1"), idOf("qs0")}));
    const int height = picker->scrollArea()->viewport()->height();
    for (int i = 0; i < grid->count(); ++i) {
        const QRect r = grid->itemAt(i)->rect();
        // QRect::right() is left + width - 1, so a tile that just fits a grid 300 wide ends at
        // 299. That is why the comparison is strict.
        QVERIFY2(r.left() >= 0 && r.right() < grid->width() && r.height() < height,
                 qPrintable(QStringLiteral("tile %1 at %2,%3 %4x%5 in a grid %6 wide")
                                .arg(i)
                                .arg(r.x())
                                .arg(r.y())
                                .arg(r.width())
                                .arg(r.height())
                                .arg(grid->width())));
    }
    // Takes the posted sticker away again: the next test counts the posts in the same index and
    // expects three.
    rig_.model()->deleteMessage(crv::base::MessageKey{history_->peerId(), id});
    QVERIFY(history_->mediaIndex(9).isEmpty());
}

void TestGifBrowser::pickerTabsLeadWithPostedOnes()
{
    // Two GIFs and a sticker posted in the conversation.
    const qint32 peer = qint32(history_->peerId().id);
    const auto sizesOf = [this](const QString& id) {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLGiphyResourceSize>> sizes;
        sizes.append(QSharedPointer<tl::TL_giphyResourceSize>::create(
            tl::core::TLstring("m"), tl::core::TLstring(url("/gif/" + id + ".gif")),
            tl::core::TLstring(url("/gif/" + id + "-g.gif")),
            QSharedPointer<tl::TL_fileLocation>::create(tl::core::TLlong(0), tl::core::TLint(0),
                                                        tl::core::TLlong(0)),
            tl::core::TLlong(0), tl::core::TLint(64), tl::core::TLint(48)));
        return sizes;
    };
    const QList<QPair<QString, bool>> posted = {{"p1", false}, {"s1", true}, {"p2", false}};
    // Raised before use, so the messages get the ids 101, 102 and 103, and dates that grow with
    // them.
    qint32 id = 100;
    for (const auto& [giphyId, sticker] : posted) {
        ++id;
        auto media = QSharedPointer<tl::TL_messageMediaGiphy>::create(
            tl::core::TLstring(giphyId), msgrig::TLBool(sticker), sizesOf(giphyId));
        const auto message = QSharedPointer<tl::TL_message>::create(
            msgrig::TLBool(false), msgrig::TLBool(false), msgrig::TLBool(false),
            msgrig::TLBool(false), msgrig::TLint(id), msgrig::senderOf(peer),
            msgrig::userPeer(chatviewtest::selfId), msgrig::TLint(chatviewtest::kNoon + id),
            msgrig::richText(QString()), media, msgrig::TLint(0),
            QSharedPointer<tl::reactions::TL_messageReactions>::create());
        QVERIFY(rig_.model()->addMessage(message, false));
    }
    // The index holds GIFs and stickers together; sorting them by kind is left to the two tabs
    // checked below.
    QCOMPARE(history_->mediaIndex(9).size(), 3);
    // The posted p1 is in the trending list too. The GIF tab must show it once, in its posted
    // place: two posted and three trending, less the repeat, give four tiles.
    gifs_->setTrending(false, entries(QStringLiteral("tr"), 2) + QList<GifEntry>{entry("p1")});
    gifs_->setTrending(true, entries(QStringLiteral("st"), 2));

    crv::gui::EmojiSelector* picker = rig_.view()->emojiSelector();
    QCOMPARE(picker->history(), history_);
    rig_.view()->showEmojis();
    QTRY_VERIFY_WITH_TIMEOUT(picker->isVisible() && picker->isAnimationStopped(), kWait);
    QTest::mouseClick(picker->tabBar()->items().at(1), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(picker->gifPage()->count(), 4, kWait);
    QCOMPARE(tileIds(picker->gifPage()),
             (QList<qint64>{idOf("p1"), idOf("p2"), idOf("tr0"), idOf("tr1")}));
    QTest::mouseClick(picker->tabBar()->items().at(2), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(picker->gifPage()->count(), 3, kWait);
    QCOMPARE(tileIds(picker->gifPage()), (QList<qint64>{idOf("s1"), idOf("st0"), idOf("st1")}));
    QTRY_VERIFY_WITH_TIMEOUT(tile(picker->gifPage(), 0)->isVisible(), kWait);
    guitest::saveScreenshot(picker, QStringLiteral("picker-stickers-tiles"));
}

// Follows one tile through its life: it starts, stops when scrolled out of view, drops its file
// when far above, and fetches it again when it is back.
void TestGifBrowser::rowOutOfViewStopsPlaying()
{
    gifs_->setTrending(false, entries(QStringLiteral("v"), 60));
    QVERIFY(openBrowser(QStringLiteral("@gif ")));
    QTRY_COMPARE_WITH_TIMEOUT(content()->count(), 20, kWait);
    GiphyItem* first = tile(content(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(first->isStarted(), kWait);
    QVERIFY(first->isDownloadAsked());
    QVERIFY(first->media()->isDownloaded());
    // Down: the first row stops.
    QScrollBar* bar = browser()->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QTRY_VERIFY_WITH_TIMEOUT(!first->isStarted(), kWait);
    // Page after page, until the row is more than a view height above the
    // view: then it lets its bytes go.
    const int view = browser()->scrollArea()->viewport()->height();
    // The bar's value is the top of the view in the grid's coordinates. With a tile that ends at
    // 100 and is 100 high, and a view of 300, the value has to pass 500 before this holds.
    const auto far = [&] {
        return first->rect().bottom() + first->rect().height() < bar->value() - view;
    };
    // How many pages are needed depends on the tile and view sizes, so the loop goes on until the
    // row is far enough. The limit of 60 ends it when the service has no more entries to give.
    while (!far() && content()->count() < 60) {
        const int count = content()->count();
        const int end = bar->maximum();
        bar->setValue(end);
        // Both must have grown: the count shows that the page came, the range that it was laid
        // out. Only then does the new maximum lead further down.
        QTRY_VERIFY_WITH_TIMEOUT(content()->count() > count && bar->maximum() > end, kWait);
        bar->setValue(bar->maximum());
    }
    // The loop also ends when the entries run out, so the distance is checked once more.
    QVERIFY(far());
    QTRY_VERIFY_WITH_TIMEOUT(!first->isDownloadAsked() && !first->media()->isDownloaded(), kWait);
    // Counts only the exact path of v0's "m" file, not its other addresses or the files of other
    // tiles.
    const auto fetches = [this] {
        int n = 0;
        for (const HttpRequest& request : http_.requests())
            n += request.path == QStringLiteral("/gif/v0.gif") ? 1 : 0;
        return n;
    };
    // Taken as a baseline, so the test needn't assume how often the file was fetched before; one
    // more at the end means exactly one new download.
    const int fetched = fetches();
    // Back in view it downloads its file again and starts.
    bar->setValue(0);
    QTRY_VERIFY_WITH_TIMEOUT(first->isStarted(), kLongWait);
    QVERIFY(first->media()->isDownloaded());
    QCOMPARE(fetches(), fetched + 1);
}

// At a fractional ratio a tile's picture, the first frame while it loads and
// the playing frames, is drawn in the device's pixels.
void TestGifBrowser::tilesMadeForDeviceRatio()
{
    const qreal ratio = 1.5;
    gifs_->setTrending(false, entries(QStringLiteral("r"), 4));
    QVERIFY(openBrowser(QStringLiteral("@gif ")));
    QTRY_COMPARE_WITH_TIMEOUT(content()->count(), 4, kWait);
    GiphyItem* first = tile(content(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(first->media()->isDownloaded(), kWait);
    const QRect rect = first->rect();
    // Rounded to the nearest pixel, not cut off: a tile 101 wide at ratio 1.5 needs 151.5 pixels,
    // so its picture must be 152 wide.
    const QSize device(int(std::lround(rect.width() * ratio)),
                       int(std::lround(rect.height() * ratio)));
    const auto draw = [&] {
        // The tile draws at its own place in the grid, so the device reaches from the origin to
        // the tile's far corner; the + 1 makes up for QRect's inclusive edges.
        RecordingDevice target(QSize(rect.right() + 1, rect.bottom() + 1), ratio);
        {
            // The inner block ends the painter before the record is read and before its device is
            // destroyed.
            QPainter painter(&target);
            first->draw(painter);
        }
        return target.drawn();
    };
    // The thumbnail (the file's first picture) while no frame is decoded.
    const QList<RecordingDevice::Drawn> drawn = draw();
    QCOMPARE(drawn.size(), 1);
    // A pixmap is the sign of the still thumbnail; the playing frame below arrives as an image.
    // The two checks show which of the two ways of drawing was taken.
    QVERIFY(!drawn.first().image);
    QCOMPARE(drawn.first().size, device);
    QCOMPARE(drawn.first().ratio, ratio);
    // A frame of the playing track, in the file's own size.
    const QSharedPointer<crv::mmedia::MediaTrack> track = first->mediaTrack();
    QVERIFY(track);
    // Deliberately smaller than the tile, so a frame drawn without scaling would show. For a tile
    // of 120x90 the frame is 90x67, while 180x135 must be drawn.
    QImage picture(rect.width() * 3 / 4, rect.height() * 3 / 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    track->setFrameImage(picture);
    const QList<RecordingDevice::Drawn> frame = draw();
    QCOMPARE(frame.size(), 1);
    QVERIFY(frame.first().image);
    QCOMPARE(frame.first().size, device);
    QCOMPARE(frame.first().ratio, ratio);
}

void TestGifBrowser::browserChoiceClearsTheComposer()
{
    gifs_->setResults(false, QStringLiteral("pick"), entries(QStringLiteral("k"), 2));
    QVERIFY(openBrowser(QStringLiteral("@gif pick")));
    QTRY_COMPARE_WITH_TIMEOUT(content()->count(), 2, kWait);
    // The second tile and not the first, so a choice that ignored the pointer and took the first
    // GIF would be noticed.
    GiphyItem* second = tile(content(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(second->isVisible(), kWait);
    QVERIFY(clickTile(content(), second));
    QTRY_VERIFY_WITH_TIMEOUT(input()->isEmpty(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(browser()->isHidden(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(sentGifs().contains(QStringLiteral("k1")), kWait);

    // The server's copy confirms the message, with the renditions it filed;
    // the list shows it and loads its file.
    HistoryMessage* sent = nullptr;
    // The assignment is meant: each poll stores its result, so the pointer found is there for the
    // checks below. The extra parentheses mark it as intended.
    QTRY_VERIFY_WITH_TIMEOUT((sent = confirmedGif(QStringLiteral("k1"))), kWait);
    QCOMPARE(sent->history(), history_);
    QVERIFY(sent->isOutgoing());
    QVERIFY(!sent->isFailed());
    crv::base::RVGiphyMedia* giphy = giphyOf(sent);
    // The current resource is the rendition chosen for display; it can only be there if the
    // server's copy brought the renditions filed for k1.
    QVERIFY(giphy && giphy->currentResource());
    QVERIFY(!giphy->isSticker());
    rig_.content()->scrollToMessage(sent->id(), false);
    QTRY_VERIFY_WITH_TIMEOUT(rig_.content()->isMessageVisible(sent->id()), kWait);
    QVERIFY(sent->block());
    QVERIFY(sent->height() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(giphy->isDownloaded(), kLongWait);
    guitest::saveScreenshot(rig_.view(), QStringLiteral("gif-sent-message"));
}

void TestGifBrowser::pickerChoiceKeepsTheComposer()
{
    gifs_->setTrending(false, entries(QStringLiteral("e"), 3));
    // Ordinary text and not a query, so the browser stays closed and the GIF is chosen from the
    // picker alone.
    type(QStringLiteral("keep this"));
    crv::gui::EmojiSelector* picker = rig_.view()->emojiSelector();
    rig_.view()->showEmojis();
    QTRY_VERIFY_WITH_TIMEOUT(picker->isVisible() && picker->isAnimationStopped(), kWait);
    QTest::mouseClick(picker->tabBar()->items().at(1), Qt::LeftButton);
    // After the GIFs posted in the conversation.
    QTRY_VERIFY_WITH_TIMEOUT(picker->gifPage()->itemMedia(quint64(idOf("e0"))), kWait);
    // GIFs posted by earlier tests come before the trending ones, so the position depends on what
    // ran before and has to be looked up by id.
    const int index = int(tileIds(picker->gifPage()).indexOf(idOf("e0")));
    QVERIFY(index >= 0);
    GiphyItem* chosen = tile(picker->gifPage(), index);
    QTRY_VERIFY_WITH_TIMEOUT(chosen->isVisible(), kWait);
    QVERIFY(clickTile(picker->gifPage(), chosen));
    QTRY_VERIFY_WITH_TIMEOUT(sentGifs().contains(QStringLiteral("e0")), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(picker->isHidden(), kWait);
    // The text must survive, unlike in the browser, where the composer held nothing but the query
    // that led to the choice.
    QCOMPARE(input()->text(), QStringLiteral("keep this"));
    QTRY_VERIFY_WITH_TIMEOUT(confirmedGif(QStringLiteral("e0")), kWait);
}

// Escape closes the browser and leaves the query typed; typing on in it
// opens the browser again with the new words.
void TestGifBrowser::escapeThenQueryChangeOpensAgain()
{
    // One result for "ca" and two for "cat", so the count alone tells which query the grid shows.
    gifs_->setResults(false, QStringLiteral("ca"), entries(QStringLiteral("a"), 1));
    gifs_->setResults(false, QStringLiteral("cat"), entries(QStringLiteral("c"), 2));
    QVERIFY(openBrowser(QStringLiteral("@gif ca")));
    QTRY_COMPARE_WITH_TIMEOUT(content()->count(), 1, kWait);
    QTest::keyClick(input()->textField(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(browser()->isHidden(), kWait);
    QCOMPARE(input()->text(), QStringLiteral("@gif ca"));
    // The conversation stays open.
    QCOMPARE(rig_.view()->history(), history_);

    // Also after a visit to another conversation.
    QVERIFY(rig_.openAndSettle(rig_.friendWith(2)));
    // Coming back must give the same conversation object, which the other tests go on using.
    QVERIFY(rig_.openAndSettle(history_->peer()) == history_);
    QCOMPARE(input()->text(), QStringLiteral("@gif ca"));
    // Escape closed the browser only for the time being: when the draft is restored, its query
    // opens the browser again.
    QTRY_VERIFY_WITH_TIMEOUT(browser()->isVisible() && browser()->isAnimationStopped(), kWait);
    QVERIFY(onTop(browser()));
    QTest::keyClick(input()->textField(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(browser()->isHidden(), kWait);

    // The composer now reads "@gif cat", so the query really changes; that change is what undoes
    // the second Escape.
    type(QStringLiteral("t"));
    QTRY_VERIFY_WITH_TIMEOUT(browser()->isVisible() && browser()->isAnimationStopped(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(content()->count(), 2, kWait);
    QCOMPARE(tileIds(content()).first(), idOf(QStringLiteral("c0")));
}

// The browser belongs to the conversation whose composer holds the query:
// another conversation closes it at once, and the query kept in the first
// one's draft opens it again on the way back.
void TestGifBrowser::otherConversationClosesTheBrowser()
{
    gifs_->setResults(false, QStringLiteral("ca"), entries(QStringLiteral("a"), 1));
    gifs_->setResults(false, QStringLiteral("cat"), entries(QStringLiteral("c"), 2));
    type(QStringLiteral("@gif ca"));
    QTRY_VERIFY_WITH_TIMEOUT(browser()->isVisible() && browser()->isAnimationStopped(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(content()->count(), 1, kWait);

    crv::base::History* other = rig_.openAndSettle(rig_.friendWith(2));
    QVERIFY(other);
    // Checked without waiting: the browser must already be gone when the other conversation has
    // settled, not some time later.
    QVERIFY(browser()->isHidden());
    // The other conversation has its own, empty draft; the query must not be carried over into it.
    QVERIFY(input()->text().isEmpty());

    QVERIFY(rig_.openAndSettle(history_->peer()) == history_);
    QCOMPARE(input()->text(), QStringLiteral("@gif ca"));
    QTRY_VERIFY_WITH_TIMEOUT(browser()->isVisible() && browser()->isAnimationStopped(), kWait);
    // Over the conversation, not under it.
    QVERIFY(onTop(browser()));
    // The restored query has to be editable as well: the added letter must start a new search in
    // the browser that is already open.
    type(QStringLiteral("t"));
    QTRY_COMPARE_WITH_TIMEOUT(content()->count(), 2, kWait);
    QCOMPARE(tileIds(content()).first(), idOf(QStringLiteral("c0")));
    QVERIFY(browser()->isVisible());
}

int main(int argc, char** argv)
{
    return chatviewtest::runWithWindowManager<TestGifBrowser>(argc, argv);
}
#include "tst_gifbrowser.moc"
