// Bounded HTTP bodies against the loopback HTTP servers: the reader on its
// own (announced lengths, caps, endless bodies), then each download that
// uses it, with its own error when the body is too large.

#include "config/globalconfig.h"
#include "net/dcendpointsmanager.h"
#include "net/httploadmanager.h"
#include "net/replybody.h"
#include "net/servicelocator.h"
#include "net/timings.h"
#include "tests/support/discoveryservers.h"
#include "tests/support/logrecorder.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <zlib.h>

using crv::net::ConnectionTimings;
using crv::net::DcEndpointsManager;
using crv::net::HttpLoader;
using crv::net::ReplyBody;
using testsupport::HttpRequest;
using testsupport::HttpResponse;

namespace {

// Runs ReplyBody and the downloads built on it against loopback servers that can misstate a
// length, stream without a practical end or send an encoding that does not decode. init() puts
// routes, configuration, saved endpoints and limits back before each row, so a test changes what
// it needs afterwards and before its download starts. Results are read from the reply or loader
// directly, or, for endpoint discovery, from the log and the stored endpoints. For endless bodies
// the server's own count of streamed bytes shows that the transfer was cut off. Waits are in
// milliseconds.
constexpr int kWait = 30000;
// An endless body: far more than any cap, and than the socket buffers hold.
constexpr qint64 kEndless = qint64(256) << 20;
// What may sit in the kernel's and the server's buffers of one connection.
constexpr qint64 kInFlight = qint64(32) << 20;

QByteArray filler(qsizetype size)
{
    // Left uninitialised because the loop writes every byte; the repeating alphabet makes a cut or
    // shifted body differ from the expected one.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

HttpResponse answer(const QByteArray& body, qint64 contentLength = -1, qint64 stream = 0)
{
    HttpResponse r;
    r.body = body;
    // -1 announces the real size and -2 sends no length; other values are announced as given, even
    // when the body does not match.
    r.contentLength = contentLength;
    r.streamSize = stream;
    return r;
}

// A gzip stream of `size` zero bytes, made without holding them.
QByteArray zerosGzip(qint64 size)
{
    // Zeroed so that zlib finds null allocator pointers and uses its own allocation functions.
    z_stream zs{};
    // 31 is the largest window, 15, plus 16, which makes zlib write a gzip header and trailer
    // instead of its own.
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray buffer(1 << 16, '\0');
    QByteArray out;
    for (qint64 left = size;;) {
        const qint64 step = qMin<qint64>(left, zeros.size());
        // Reduced before deflate() runs, so the last chunk already goes in with Z_FINISH. For 1
        // GiB that is the 1024th pass; a size of 0 makes one pass and yields a valid empty stream.
        left -= step;
        // The same block of zeros is fed again on each pass. deflate() does not write to its
        // input, so casting the const away is harmless.
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        zs.avail_in = uInt(step);
        // A completely filled output buffer means more may be pending. Once space is left over,
        // the input has been used up and next_in can be set anew.
        do {
            zs.next_out = reinterpret_cast<Bytef*>(buffer.data());
            zs.avail_out = uInt(buffer.size());
            deflate(&zs, left == 0 ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer.constData(), buffer.size() - qsizetype(zs.avail_out));
        } while (zs.avail_out == 0);
        if (left == 0)
            break;
    }
    deflateEnd(&zs);
    return out;
}

}  // namespace

class TestReplyBody : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(servers_.start(&reason), qPrintable(reason));
        QVERIFY(crv::initPlatform(&environment_));
    }
    // The counterpart of initTestCase(): the overrides go first, then the platform that was set up
    // with environment_.
    void cleanupTestCase()
    {
        testsupport::DiscoveryServers::clearOverrides();
        crv::shutdownPlatform();
    }
    void init()
    {
        servers_.resetRoutes();
        servers_.installOverrides();
        servers_.setConfiguration(testsupport::deflated(configurationBytes(), true));
        // Emptied so that endpoints found after a run must come from that run and not from the row
        // before.
        crv::config::setDcEndpoints({});
        crv::config::setSavedEndpoint({});
        // The limits are global and the tests below change them; without this a cap of a few bytes
        // would carry over into the next row.
        crv::net::connectionTimings() = ConnectionTimings();
    }

    void limitDefaults()
    {
        // A fresh object, not the global one, so the defaults are checked whatever the other tests
        // have set.
        const ConnectionTimings t;
        QCOMPARE(t.endpointListBodyMaxBytes, 4 * 1024 * 1024);
        QCOMPARE(t.archiveAnswerMaxBytes, 64 * 1024);
        QCOMPARE(t.dohAnswerMaxBytes, 64 * 1024);
        QCOMPARE(t.httpLoadMaxBytes, 32 * 1024 * 1024);
    }

    void reader_data()
    {
        QTest::addColumn<qint64>("size");           // body bytes
        QTest::addColumn<qint64>("contentLength");  // -1 the size, -2 none
        QTest::addColumn<bool>("stream");           // the body streams
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<qint64>("kept");      // bytes handed over; -1: too large
        // Tells how the excess was noticed: 0 when the announced length was enough to refuse, cap
        // + 1 when the bytes had to be counted.
        QTest::addColumn<qint64>("received");  // bytes taken from the reply
        QTest::newRow("at cap") << 1000ll << -1ll << false << 1000ll << 1000ll << 1000ll;
        // The announced 1001 is over 1000, so the body is refused before a byte of it is taken.
        QTest::newRow("one over, announced") << 1001ll << -1ll << false << 1000ll << -1ll << 0ll;
        QTest::newRow("at cap, unannounced")
            << 1000ll << -2ll << false << 1000ll << 1000ll << 1000ll;
        // Without a length the reader needs one byte beyond the cap to know that the body is too
        // large, hence 1001 taken and none handed over.
        QTest::newRow("one over, unannounced")
            << 1001ll << -2ll << false << 1000ll << -1ll << 1001ll;
        // HTTP ends the body at its length: the rest is never read.
        QTest::newRow("longer than announced")
            << 1000ll << 600ll << false << 1000ll << 600ll << 600ll;
        // The announcement decides alone: the 10 bytes would fit, but 5000 were promised.
        QTest::newRow("announced over cap, short body")
            << 10ll << 5000ll << false << 1000ll << -1ll << 0ll;
        QTest::newRow("endless, unannounced")
            << kEndless << -2ll << true << 65536ll << -1ll << 65537ll;
        QTest::newRow("endless, announced") << kEndless << -1ll << true << 65536ll << -1ll << 0ll;
    }
    void reader()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, contentLength);
        QFETCH(bool, stream);
        QFETCH(qint64, cap);
        QFETCH(qint64, kept);
        QFETCH(qint64, received);
        // A streamed body is made by the server as it sends, so 256 MiB need not be held here.
        const QByteArray body = stream ? QByteArray() : filler(qsizetype(size));
        // Captured by value, because the route stays installed after this function has returned,
        // until routes are next reset.
        servers_.archive.route("/body", [=](const HttpRequest&) {
            return answer(body, contentLength, stream ? size : 0);
        });
        QNetworkReply* reply = environment_.networkAccessManager()->get(
            QNetworkRequest(QUrl(servers_.archive.baseUrl() + "/body")));
        // Attached right after get(), before the event loop runs, so no signal of the reply can be
        // missed.
        auto* collected = new ReplyBody(reply, cap);
        QCOMPARE(ReplyBody::of(reply), collected);
        qint64 downloaded = 0;
        // Keeps the highest progress seen, which is how much the access manager has read from the
        // network, whether or not the collector took it.
        connect(reply, &QNetworkReply::downloadProgress, reply,
                [&downloaded](qint64 bytes, qint64) { downloaded = qMax(downloaded, bytes); });
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // A refused body must finish the reply too; otherwise this wait would run into its limit.
        QVERIFY(finished.wait(kWait));
        const QByteArray data = collected->take();
        QCOMPARE(collected->received(), received);
        if (kept < 0) {
            QCOMPARE(collected->error(), ReplyBody::kTooLarge);
            QVERIFY(collected->exceeded());
            // An oversized body yields nothing at all, not the part that was read up to the cap.
            QVERIFY(data.isEmpty());
        } else {
            QCOMPARE(collected->error(), QNetworkReply::NoError);
            QCOMPARE(data, body.left(qsizetype(kept)));
        }
        // The reply itself buffered no more than a few read chunks.
        QVERIFY2(downloaded <= cap + 4 * ReplyBody::kReadChunk,
                 qPrintable(QString::number(downloaded)));
        // Less than 32 MiB of the 256 MiB may have left the server; the margin covers what was
        // already in buffers when the reader stopped.
        if (stream)
            QVERIFY2(servers_.archive.streamedBytes() < kInFlight,
                     qPrintable(QString::number(servers_.archive.streamedBytes())));
        delete reply;
    }

    // Each download that reads outside bytes: a body at its cap is taken, one
    // byte more or an endless one fails with the download's own error, and
    // the endless one is not read to its end.
    void downloads_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("over");  // 0 at the cap, 1 one byte over, 2 endless
        // Five kinds with three sizes each give 15 rows.
        for (const char* kind : {"dns-over-https", "endpoint list", "archive look-up",
                                 "archive snapshot", "http load"}) {
            QTest::addRow("%s, at cap", kind) << QString::fromLatin1(kind) << 0;
            QTest::addRow("%s, one over", kind) << QString::fromLatin1(kind) << 1;
            QTest::addRow("%s, endless", kind) << QString::fromLatin1(kind) << 2;
        }
    }
    void downloads()
    {
        QFETCH(QString, kind);
        QFETCH(int, over);
        ConnectionTimings& limits = crv::net::connectionTimings();
        testsupport::LogRecorder log;
        // The body at the cap; one byte more still parses where it can.
        auto serve = [over](QByteArray body, char pad) {
            // Pads the lambda's own copy. The limits below are set from the unpadded body, so this
            // is exactly one byte over the cap.
            if (over == 1)
                body.append(pad);
            return [body, over](const HttpRequest&) {
                // The endless body carries no length, so the cap has to be found by counting bytes
                // and not from the header.
                return over == 2 ? answer({}, -2, kEndless) : answer(body);
            };
        };
        testsupport::HttpServer* server = nullptr;

        if (kind == "http load") {
            const QByteArray gif = "GIF89a" + filler(5000);
            // The cap is the size of the body itself, 6 + 5000 = 5006 bytes; with the padding byte
            // 5007 are sent.
            limits.httpLoadMaxBytes = qint32(gif.size());
            servers_.archive.route("/a.gif", serve(gif, 'x'));
            server = &servers_.archive;
            int finished = 0;
            const crv::net::HttpLoaderPtr loader = crv::net::HttpLoadManager::instance()->load(
                servers_.archive.baseUrl() + "/a.gif", [] {}, [&finished] { ++finished; }, 8000);
            // The callback comes once for success and for failure alike; the loader's state tells
            // which it was.
            QTRY_COMPARE_WITH_TIMEOUT(finished, 1, kWait);
            if (over == 0) {
                QCOMPARE(loader->state(), qint32(HttpLoader::Done));
                QCOMPARE(loader->data(), gif);
            } else {
                QCOMPARE(loader->state(), qint32(HttpLoader::Failed));
                QCOMPARE(loader->errorCode(), qint32(ReplyBody::kTooLarge));
                QCOMPARE(loader->errorText(), QStringLiteral("Http body too large"));
                QVERIFY(loader->data().isEmpty());
                QVERIFY(loader->bytesReceived() <= gif.size() + 4 * ReplyBody::kReadChunk);
            }
        } else {
            const QByteArray list = testsupport::deflated(configurationBytes(), true);
            // This good list stays available from the sources that are not overridden below, which
            // is what the fallback relies on.
            servers_.setConfiguration(list);
            QString failure;
            if (kind == "dns-over-https") {
                const QByteArray doh = testsupport::dohAnswer(servers_.resolvedAddress(), 300);
                limits.dohAnswerMaxBytes = qint32(doh.size());
                // The other providers fail; the DNS server still answers.
                servers_.doh.route("/resolve", serve(doh, ' '));
                servers_.doh.route("/dns-query",
                                   [](const HttpRequest&) { return HttpResponse::error(404); });
                servers_.doh.route("/A/",
                                   [](const HttpRequest&) { return HttpResponse::error(404); });
                server = &servers_.doh;
                // 299 is QNetworkReply::UnknownContentError. brokenEncoding() expects the same
                // line, so the code in the log does not tell an oversized body from an undecodable
                // one.
                failure = "ERROR - net::ipresolver - reply failed: 299";
            } else if (kind == "endpoint list") {
                limits.endpointListBodyMaxBytes = qint32(list.size());
                // Replaces the list at the resolved address alone; when it fails, the list is
                // still found at another source.
                servers_.resolvedList.route("/endpoints/9010", serve(list, '\0'));
                server = &servers_.resolvedList;
                failure =
                    "ERROR - net::dcepmanager - loadNetworkConfiguration() network error #299";
            } else if (kind == "archive snapshot") {
                // Only its status counts: a long answer is cut short and
                // still done, and the look-up is repeated.
                const QByteArray answer = R"({"status":"pending"})";
                limits.archiveAnswerMaxBytes = qint32(answer.size());
                // The archive is reached after the direct sources have failed, so they have to be
                // put out of action first.
                failDirectSources();
                servers_.snapshot.route("/", serve(answer, ' '));
                server = &servers_.snapshot;
                failure = "createWebArchiveSnapshot()";
            } else {
                // A heading row and one capture. At the cap this leads to the archived list; over
                // it the look-up fails and no source is left.
                const QByteArray cdx = R"([["timestamp"],["20240102030405"]])";
                limits.archiveAnswerMaxBytes = qint32(cdx.size());
                failDirectSources();
                servers_.archive.route("/cdx/search/cdx", serve(cdx, ' '));
                server = &servers_.archive;
                failure =
                    "ERROR - net::dcepmanager - loadNetworkConfigurationFromWebArchive() "
                    "network error #299";
            }
            DcEndpointsManager manager;
            // Created before updateEndpoints(), so a signal sent during that call would be counted
            // as well.
            QSignalSpy updated(&manager, &DcEndpointsManager::updated);
            manager.updateEndpoints();
            // The signal also comes when no list was found, so it marks the end of the run and not
            // its success.
            QTRY_COMPARE_WITH_TIMEOUT(updated.size(), 1, kWait);
            if (kind == "archive snapshot") {
                QCOMPARE(log.count(failure), 0);
                QCOMPARE(servers_.snapshot.requests().size(), 1);
                // One look-up before the snapshot was asked for and one after it.
                QCOMPARE(servers_.archive.requests().size(), 2);
            } else {
                QCOMPARE(log.count(failure), over == 0 ? 0 : 1);
            }
            // An oversized DNS answer or list still ends with a list, thanks to the next source.
            // The archive look-up is the last chance, so it must fit its cap, and the snapshot
            // rows end without a list in all three sizes.
            const bool listTaken =
                kind == "archive look-up" ? over == 0 : kind != "archive snapshot";
            QCOMPARE(crv::config::dcEndpoints().size(), listTaken ? 2 : 0);
            QCOMPARE(log.count("failed to retrieve network configuration"), listTaken ? 0 : 1);
        }
        // `server` is the one that served the tested body; each branch above sets it.
        if (over == 2)
            QVERIFY2(server->streamedBytes() < kInFlight,
                     qPrintable(QString::number(server->streamedBytes())));
    }

    // A body sent with a content encoding that does not decode: not gzip, or
    // 1 GiB of zeros, which the access manager refuses as a bomb without
    // ending the reply. Every download ends at once with the decoding error
    // instead of waiting for its time-out.
    void brokenEncoding_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("body");
        // Built once and shared by the rows; zeros shrink about a thousandfold, so roughly 1 MiB
        // is kept in memory and sent.
        const QByteArray bomb = zerosGzip(qint64(1) << 30);
        for (const char* kind :
             {"dns-over-https", "endpoint list", "archive look-up", "http load"}) {
            QTest::addRow("%s, not gzip", kind)
                << QString::fromLatin1(kind) << QByteArray("plain text, not compressed");
            QTest::addRow("%s, bomb", kind) << QString::fromLatin1(kind) << bomb;
        }
    }
    void brokenEncoding()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, body);
        // Far longer than the wait below.
        crv::net::connectionTimings().discoveryRequest = 60000;
        auto serve = [body](const HttpRequest&) {
            HttpResponse r = answer(body);
            // The header promises gzip, so the access manager tries to decode the body itself,
            // before the download sees it.
            r.headers.append({QByteArray("Content-Encoding"), QByteArray("gzip")});
            return r;
        };
        // Far below the 60000 ms given to the requests, so finishing in time shows that the
        // decoding error ended them and not a timer.
        constexpr int kPrompt = 5000;
        testsupport::LogRecorder log;
        if (kind == "http load") {
            servers_.archive.route("/a.gif", serve);
            int finished = 0;
            const crv::net::HttpLoaderPtr loader = crv::net::HttpLoadManager::instance()->load(
                servers_.archive.baseUrl() + "/a.gif", [] {}, [&finished] { ++finished; }, 60000);
            QTRY_COMPARE_WITH_TIMEOUT(finished, 1, kPrompt);
            QCOMPARE(loader->state(), qint32(HttpLoader::Failed));
            QCOMPARE(loader->errorCode(), qint32(QNetworkReply::UnknownContentError));
            QVERIFY(loader->data().isEmpty());
            // The loader uses none of the discovery sources, so the endpoint checks below do not
            // apply to it.
            return;
        }
        servers_.setConfiguration(testsupport::deflated(configurationBytes(), true));
        QString failure;
        if (kind == "dns-over-https") {
            servers_.doh.route("/resolve", serve);
            failure = "ERROR - net::ipresolver - reply failed: 299";
        } else if (kind == "endpoint list") {
            servers_.resolvedList.route("/endpoints/9010", serve);
            failure = "ERROR - net::dcepmanager - loadNetworkConfiguration() network error #299";
        } else {
            // As in downloads(), the look-up is not reached while a direct source can deliver.
            failDirectSources();
            servers_.archive.route("/cdx/search/cdx", serve);
            failure =
                "ERROR - net::dcepmanager - loadNetworkConfigurationFromWebArchive() "
                "network error #299";
        }
        DcEndpointsManager manager;
        QSignalSpy updated(&manager, &DcEndpointsManager::updated);
        manager.updateEndpoints();
        QTRY_COMPARE_WITH_TIMEOUT(updated.size(), 1, kPrompt);
        QCOMPARE(log.count(failure), 1);
        // Confirms from the log that no request was ended by its time-out.
        QCOMPARE(log.count("timeout"), 0);
        // The next source delivered the list, except after the archive.
        QCOMPARE(crv::config::dcEndpoints().size(), kind == "archive look-up" ? 0 : 2);
    }

private:
    QByteArray configurationBytes() const
    {
        // Two entries on the same host, ports 7001 and 7002; the tests expect 2 stored endpoints
        // because of them.
        const QByteArray host = servers_.resolvedAddress().toUtf8();
        return testsupport::networkConfigurationBytes(
            {{{testsupport::kPlainEndpoint, host, 7001}},
             {{testsupport::kPlainEndpoint, host, 7002}}});
    }
    // The resolver fails at once and the default address answers 500.
    void failDirectSources()
    {
        // Overrides the resolvers after init() has installed the usual set, so it has to be called
        // from within a test.
        crv::config::setTestDnsResolvers({{QStringLiteral("x"), 7}});
        servers_.defaultList.route("/endpoints/9010",
                                   [](const HttpRequest&) { return HttpResponse::error(500); });
    }

    // Declared before environment_ and therefore destroyed after it.
    testsupport::DiscoveryServers servers_;
    // Passed to initPlatform() by address, so it has to live until shutdownPlatform(); as a member
    // it does.
    testsupport::DiscoveryEnvironment environment_;
};

QTEST_GUILESS_MAIN(TestReplyBody)
#include "tst_replybody.moc"
