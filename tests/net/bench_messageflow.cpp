// The message flow without a socket: stamping and packing 20 queued 1 KiB
// requests into one container takes at most 3 times a memcpy of their
// bodies; parsing a 20-entry container into the unsolicited table at most
// 3 times copying its bytes (the queued haveResponse() that follows the
// parse is sent outside the timing). Both sides are measured in the same
// run; the median of several rounds is compared.

#include "app/core/numbers.h"
#include "net/request.h"
#include "tests/net/netrig.h"
#include "tests/server/sessions.h"
#include "tests/tl/core/benchutil.h"
#include "tl/schema/transport/requests.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWriteLocker>

#include <cstdio>
#include <cstring>
#include <vector>

namespace crv::net {

// Drops the acknowledgements a parse queued: with no link they are never
// sent, and the list would grow through every round.
class ConnectionAccess {
public:
    static void dropAcks(ConnectionImpl& c) { c.pendingAcks_.clear(); }
};

}  // namespace crv::net

using crv::net::Request;
using crv::net::RequestPtr;
using crv::net::RequestsContainer;
using tl::core::TLstream;

namespace {

constexpr int kRequests = 20;
constexpr int kBody = 1024;
constexpr int kRounds = 9;
constexpr int kPasses = 2000;
constexpr double kTarget = 3.0;

// A request whose serialised body is exactly 1 KiB.
RequestPtr request(quint64 id)
{
    auto object = QSharedPointer<tl::MTPTracedRequest>::create(
        tl::core::TLstring(std::string(kBody - 12, 'x')), tl::core::TLstring(std::string()));
    return RequestPtr::create(id, object, true, 5000, 3);
}

bool report(const char* what, qint64 measured, qint64 base)
{
    const double ratio = base > 0 ? double(measured) / double(base) : 0.0;
    std::printf("%s: %lld ns, baseline %lld ns, ratio %.2f (target <= %.1f)\n", what,
                static_cast<long long>(measured), static_cast<long long>(base), ratio, kTarget);
    return ratio <= kTarget;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    crv::appClock()->start();
    bool ok = true;

    // Stamping and packing.
    {
        QList<RequestPtr> requests;
        for (int i = 0; i < kRequests; ++i)
            requests.append(request(quint64(i + 1)));
        std::vector<char> bodies(size_t(kRequests) * kBody, 'x');
        std::vector<char> sink(bodies.size());
        std::vector<qint64> packTimes, copyTimes;
        quint64 check = 0;
        for (int round = 0; round < kRounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            for (int pass = 0; pass < kPasses; ++pass) {
                RequestsContainer container;
                container.reserve(requests.size());
                // The connection reads the clock once per container.
                const qint64 now = crv::appClock()->elapsedMs();
                qint32 n = 0;
                for (const RequestPtr& r : std::as_const(requests)) {
                    r->setIds(quint64(pass) << 32 | quint64(4 * ++n), 1, 2);
                    r->markSent(now);
                    r->setSeqNo(2 * n + 1);
                    container.add(r);
                }
                container.setIds(quint64(pass) << 32 | 0x1000, 1, 2);
                check += quint64(container.stream().size());
            }
            packTimes.push_back(timer.nsecsElapsed() / kPasses);
            timer.restart();
            for (int pass = 0; pass < kPasses; ++pass) {
                for (int i = 0; i < kRequests; ++i)
                    std::memcpy(sink.data() + size_t(i) * kBody, bodies.data() + size_t(i) * kBody,
                                kBody);
                check += quint64(quint8(sink[size_t(pass % kRequests) * kBody]));
            }
            copyTimes.push_back(timer.nsecsElapsed() / kPasses);
        }
        std::printf("(check %llu)\n", static_cast<unsigned long long>(check));
        ok &=
            report("stamp and pack 20 x 1 KiB", bench::median(packTimes), bench::median(copyTimes));
    }

    // Parsing a 20-entry container into the unsolicited table.
    {
        nettest::Client client;
        client.connection = std::make_unique<crv::net::Connection>(&client.session, 3);
        client.connection->start();  // no endpoint: it stops in "error"
        QList<testserver::ContainerEntry> entries;
        for (int i = 0; i < kRequests; ++i) {
            QByteArray body = testserver::wordBytes({0x56e0b8f4});
            body += QByteArray(kBody - 4, '\x11');
            entries.append({quint64(i + 1) * 4 + 1, quint32(2 * i + 1), body});
        }
        const QByteArray bytes = testserver::containerBody(entries);
        const TLstream container(bytes.constData(), quint32(bytes.size()));
        std::vector<qint64> parseTimes, copyTimes;
        client.onConnectionThread([&] {
            crv::net::ConnectionImpl* impl = client.connection->impl();
            crv::net::SessionData& data = client.session.data();
            std::vector<char> sink(size_t(bytes.size()));
            quint64 check = 0;
            constexpr int kParses = 500;
            for (int round = 0; round < kRounds; ++round) {
                qint64 spent = 0;
                for (int pass = 0; pass < kParses; ++pass) {
                    TLstream body = container;
                    {
                        // The queued haveResponse() goes out when the batch
                        // ends, after the parse is timed.
                        crv::net::ConnectionImpl::ResponseBatch batch(impl);
                        QElapsedTimer timer;
                        timer.start();
                        impl->preProcessMsg(body, 0x1000, 1000);
                        spent += timer.nsecsElapsed();
                    }
                    crv::net::ConnectionAccess::dropAcks(*impl);
                    QWriteLocker lock(&data.unsolicitedLock);
                    check += quint64(data.unsolicited.size());
                    data.unsolicited.clear();
                }
                parseTimes.push_back(spent / kParses);
                QElapsedTimer timer;
                timer.start();
                for (int pass = 0; pass < kParses; ++pass) {
                    std::memcpy(sink.data(), bytes.constData(), size_t(bytes.size()));
                    check += quint64(quint8(sink[size_t(pass) % sink.size()]));
                }
                copyTimes.push_back(timer.nsecsElapsed() / kParses);
            }
            std::printf("(check %llu)\n", static_cast<unsigned long long>(check));
        });
        ok &= report("parse a 20-entry container", bench::median(parseTimes),
                     bench::median(copyTimes));
        client.stop();
    }
    return ok ? 0 : 1;
}
