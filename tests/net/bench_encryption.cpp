// Message encryption on 64 KiB bodies without a socket: sendEncrypted and
// receiveEncrypted each take at most 1.3 times AES-256-IGE plus SHA-1 of
// the same plaintext. Both sides are measured in the same run on the
// connection thread; the median of several rounds is compared.

#include "app/core/aesige.h"
#include "app/core/hashing.h"
#include "app/core/numbers.h"
#include "tests/net/netrig.h"
#include "tests/server/encrypted.h"
#include "tests/tl/core/benchutil.h"
#include "tl/schema/transport/requests.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstring>
#include <vector>

using crv::net::RequestPtr;
using tl::core::TLstream;

namespace {

constexpr int kMessages = 100;
constexpr int kRounds = 7;
constexpr int kBody = 65536;
constexpr double kTarget = 1.3;

// A request whose serialised body is exactly 64 KiB.
RequestPtr bigRequest()
{
    auto object = QSharedPointer<tl::MTPTracedRequest>::create(
        tl::core::TLstring(std::string(kBody - 12, 'x')), tl::core::TLstring(std::string()));
    return RequestPtr::create(1, object, true, 5000, 1);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    crv::appClock()->start();
    QByteArray key(256, Qt::Uninitialized);
    crv::base::randomBytes(key.data(), 256);
    const crv::base::AuthKeyPtr authKey = crv::base::makeAuthKey(key.constData());

    nettest::Client client;
    client.service.setKey(authKey);
    quint64 delivered = 0;
    client.connection = std::make_unique<crv::net::Connection>(&client.session, 3);
    client.connection->impl()->setIncomingHook([&](TLstream&, quint64, qint32) { ++delivered; });
    client.connection->start();  // no endpoint: it stops in "error", its key loaded

    // What the server would send: a 64 KiB body under the key.
    testserver::ServerMessage message;
    message.msgId = Q_UINT64_C(0x0000000100000001);
    message.body = QByteArray(kBody, '\x2a');
    quint64 prefix = 0;
    const QByteArray payload =
        testserver::encryptServerMessage(key, message, testserver::MessageFault::None, &prefix);
    QByteArray packetBytes(8, '\0');
    std::memcpy(packetBytes.data(), &prefix, 8);
    packetBytes += payload;
    TLstream packet(packetBytes.constData(), quint32(packetBytes.size()));

    std::vector<qint64> sendTimes, sendBase, receiveTimes, receiveBase;
    bool ok = true;
    client.onConnectionThread([&] {
        crv::net::ConnectionImpl* impl = client.connection->impl();
        QByteArray sink;
        QBuffer out(&sink);
        out.open(QIODevice::WriteOnly);
        impl->setOutputDevice(&out);
        const int plainSize = 32 + kBody;
        QByteArray plain(plainSize, '\x11');
        QByteArray cipher(plainSize, '\0');
        quint8 digest[20];
        quint8 aesKey[32] = {1};
        quint8 iv[32] = {2};
        for (int round = 0; round < kRounds + 1; ++round) {
            std::vector<RequestPtr> requests;
            for (int i = 0; i < kMessages; ++i)
                requests.push_back(bigRequest());
            QElapsedTimer timer;

            timer.start();
            for (int i = 0; i < kMessages; ++i) {
                crv::base::sha1(plain.constData(), plainSize, digest);
                crv::base::aesIgeEncrypt(plain.constData(), cipher.data(), plainSize, aesKey, iv);
            }
            const qint64 base1 = timer.nsecsElapsed();

            timer.start();
            for (const RequestPtr& r : requests) {
                out.seek(0);
                impl->sendEncrypted(r);
            }
            const qint64 send = timer.nsecsElapsed();

            timer.start();
            for (int i = 0; i < kMessages; ++i) {
                crv::base::aesIgeDecrypt(cipher.constData(), plain.data(), plainSize, aesKey, iv);
                crv::base::sha1(plain.constData(), plainSize, digest);
            }
            const qint64 base2 = timer.nsecsElapsed();

            const quint64 before = delivered;
            timer.start();
            for (int i = 0; i < kMessages; ++i)
                impl->receiveEncrypted(packet);
            const qint64 receive = timer.nsecsElapsed();
            ok = ok && delivered - before == quint64(kMessages);

            if (round > 0) {
                sendBase.push_back(base1);
                sendTimes.push_back(send);
                receiveBase.push_back(base2);
                receiveTimes.push_back(receive);
            }
        }
        impl->setOutputDevice(nullptr);
    });
    if (!ok) {
        std::printf("encryption: a message was not delivered\n");
        return 2;
    }
    const double sendRatio = double(bench::median(sendTimes)) / double(bench::median(sendBase));
    const double receiveRatio =
        double(bench::median(receiveTimes)) / double(bench::median(receiveBase));
    std::printf("encryption: %d messages of %d bytes\n", kMessages, kBody);
    std::printf("  sendEncrypted %.2f ms, AES-IGE + SHA-1 %.2f ms, ratio %.2f (target <= %.2f)\n",
                bench::median(sendTimes) / 1e6, bench::median(sendBase) / 1e6, sendRatio, kTarget);
    std::printf(
        "  receiveEncrypted %.2f ms, AES-IGE + SHA-1 %.2f ms, ratio %.2f (target <= %.2f)\n",
        bench::median(receiveTimes) / 1e6, bench::median(receiveBase) / 1e6, receiveRatio, kTarget);
    return sendRatio <= kTarget && receiveRatio <= kTarget ? 0 : 1;
}
