// A container's entries read on the connection thread, without a socket:
// unsolicited messages are views into the container's words and go into the
// table in arrival order, followed by one haveResponse(); a ResponseBatch
// holds that signal back until the outermost one ends.

#include "app/core/clock.h"
#include "net/connection.h"
#include "net/sessiondata.h"
#include "tests/net/netrig.h"
#include "tests/server/sessions.h"

#include <QCoreApplication>
#include <QReadLocker>
#include <QTest>

#include <memory>

using crv::net::ConnectionImpl;
using nettest::Client;
using tl::core::TLstream;

namespace {

constexpr quint32 kUnknownId = 0x56e0b8f4;

QByteArray entryBody(int words, quint32 fill)
{
    QList<quint32> content{kUnknownId};
    for (int i = 1; i < words; ++i)
        content.append(fill + quint32(i));
    return testserver::wordBytes(content);
}

QList<testserver::ContainerEntry> entries(quint32 fill)
{
    // Bodies below 254 bytes have a one-byte length and start inside a
    // word; the longer ones start on a word boundary.
    return {{quint64(0x100) << 32 | 4, 1, entryBody(2, fill)},
            {quint64(0x100) << 32 | 8, 3, entryBody(64, fill + 0x100)},
            {quint64(0x100) << 32 | 12, 5, entryBody(256, fill + 0x200)}};
}

// The unsolicited table's streams as bytes, emptying it.
QList<QByteArray> takeUnsolicited(crv::net::SessionData& data, QList<TLstream>* streams = nullptr)
{
    QWriteLocker lock(&data.unsolicitedLock);
    QList<QByteArray> out;
    for (const crv::net::Response& response : std::as_const(data.unsolicited)) {
        out.append(response.stream.toByteArray());
        if (streams)
            streams->append(response.stream);
    }
    data.unsolicited.clear();
    return out;
}

QList<QByteArray> bodiesOf(const QList<testserver::ContainerEntry>& list)
{
    QList<QByteArray> out;
    for (const testserver::ContainerEntry& entry : list)
        out.append(entry.body);
    return out;
}

}  // namespace

class TestContainerParse : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void entriesAreViewsInOrder();
    void batchHoldsTheSignal();

private:
    std::unique_ptr<Client> client_;
};

void TestContainerParse::initTestCase()
{
    crv::appClock()->start();
}

void TestContainerParse::init()
{
    client_ = std::make_unique<Client>();
    client_->connection = std::make_unique<crv::net::Connection>(&client_->session, 3);
    client_->connection->start();  // no endpoint: it stops in "error"
}

void TestContainerParse::cleanup()
{
    client_.reset();
}

void TestContainerParse::entriesAreViewsInOrder()
{
    const QList<testserver::ContainerEntry> list = entries(0x1000);
    const QByteArray bytes = testserver::containerBody(list);
    const TLstream container(bytes.constData(), quint32(bytes.size()));
    client_->onConnectionThread([&] {
        TLstream body = container;
        client_->connection->impl()->preProcessMsg(body, quint64(0x100) << 32 | 16, 7);
    });
    QList<TLstream> streams;
    QCOMPARE(takeUnsolicited(client_->session.data(), &streams), bodiesOf(list));
    // The entries on a word boundary read the container's own words.
    const int* first = container.constData();
    for (int i = 1; i < streams.size(); ++i) {
        const TLstream& stream = streams.at(i);
        QVERIFY(stream.constData() > first);
        QVERIFY(stream.constData() + stream.size() <= first + container.size());
        QCOMPARE(stream.readCursor(), 0);
    }
    // A write to an entry leaves the container and the other entries alone.
    for (TLstream& stream : streams)
        stream[0] = 0x7777;
    QCOMPARE(container.toByteArray(), bytes);
    QCOMPARE(takeUnsolicited(client_->session.data()), QList<QByteArray>());
    // One signal for the whole container.
    QCOMPARE(client_->session.responses, 0);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(client_->session.responses, 1);
}

void TestContainerParse::batchHoldsTheSignal()
{
    const QList<testserver::ContainerEntry> a = entries(0x1000);
    const QList<testserver::ContainerEntry> b = entries(0x5000);
    const QByteArray bytesA = testserver::containerBody(a);
    const QByteArray bytesB = testserver::containerBody(b);
    qsizetype heldEntries = -1;
    client_->onConnectionThread([&] {
        ConnectionImpl* impl = client_->connection->impl();
        {
            // Nothing arrives: no signal.
            ConnectionImpl::ResponseBatch empty(impl);
        }
        ConnectionImpl::ResponseBatch outer(impl);
        TLstream first(bytesA.constData(), quint32(bytesA.size()));
        impl->preProcessMsg(first, quint64(0x100) << 32 | 16, 7);
        {
            ConnectionImpl::ResponseBatch inner(impl);
            TLstream second(bytesB.constData(), quint32(bytesB.size()));
            impl->preProcessMsg(second, quint64(0x100) << 32 | 20, 7);
        }
        // Both containers are in the table before the signal.
        QReadLocker lock(&client_->session.data().unsolicitedLock);
        heldEntries = client_->session.data().unsolicited.size();
    });
    QCOMPARE(heldEntries, qsizetype(6));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(client_->session.responses, 1);
    QCOMPARE(takeUnsolicited(client_->session.data()), bodiesOf(a) + bodiesOf(b));
}

QTEST_GUILESS_MAIN(TestContainerParse)
#include "tst_containerparse.moc"
